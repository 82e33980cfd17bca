// GDI objects the stand-in hands out: one a context holds selected, or one a
// saved state of it holds, is not deleted until none does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi.h"

namespace {

TEST(GdiObjectsTest, SelectedObjectsOutliveTheirDeletion) {
  // The stock objects, made at their first use, are there before counting.
  delete platform::GdiContext::CreateMemory();
  platform::DeleteGdiObject(platform::GdiPen::Create(1, 0));
  const int32_t live = platform::LiveGdiObjects();
  std::unique_ptr<platform::GdiContext> first(platform::GdiContext::CreateMemory());
  std::unique_ptr<platform::GdiContext> second(platform::GdiContext::CreateMemory());
  platform::GdiPen* pen = platform::GdiPen::Create(2, 0x123456);
  platform::GdiPen* first_old = first->SelectPen(pen);
  platform::GdiPen* second_old = second->SelectPen(pen);
  first->SaveDC();
  first->SelectPen(first_old);
  // Held by the second context and by the first's saved state.
  EXPECT_FALSE(platform::DeleteGdiObject(pen));
  second->SelectPen(second_old);
  EXPECT_FALSE(platform::DeleteGdiObject(pen));
  // Restored, the first context holds it again; selected twice over, it
  // stays held until the last selection goes.
  ASSERT_TRUE(first->RestoreDC(-1));
  EXPECT_EQ(first->SelectPen(pen), pen);
  EXPECT_FALSE(platform::DeleteGdiObject(pen));
  first->SelectPen(first_old);
  EXPECT_TRUE(platform::DeleteGdiObject(pen));
  EXPECT_FALSE(platform::DeleteGdiObject(pen));  // no longer an object

  // A context that ends lets go of what it and its saved states held.
  platform::GdiBrush* brush = platform::GdiBrush::CreateSolid(0x654321);
  first->SelectBrush(brush);
  first->SaveDC();
  first.reset();
  EXPECT_TRUE(platform::DeleteGdiObject(brush));
  second.reset();
  EXPECT_EQ(platform::LiveGdiObjects(), live);
}

}  // namespace
