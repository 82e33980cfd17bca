/*
 * Checks the path module's page services against a simulated host: where an object sits in its
 * page, taking objects out and putting them back at positions along with the redraws that follow,
 * and whether the active document may be edited. Each test gets a fresh fixture. It builds a
 * document of three equal pages, with three images on the first, one on the second and none on the
 * third. It also adds one view, makes the document active and loads the test plug-in. Teardown
 * unloads the plug-in and expects the host to have logged no errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/path/document_access.h"
#include "pagewright/host/host_calls.h"
#include "pagewright/path/page_helpers.h"

namespace pagewright {
namespace {

using hostsim::Document;
using hostsim::Host;
using hostsim::Page;
using hostsim_test::TestPlugIn;

// A page object whose data is a 1 x 1 image, enough for a slot that holds something.
std::unique_ptr<hostsim::PageObject> Image() {
  auto object = std::make_unique<hostsim::PageObject>();
  object->data = hostsim::ImageData{1, 1};
  return object;
}

class PathServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = host_.NewDocument("d");
    first_ = document_->AddPage(100, 100, 0);
    second_ = document_->AddPage(100, 100, 0);
    empty_ = document_->AddPage(100, 100, 0);
    // Each image goes after the current tail, so the first page's slots keep the order they were
    // inserted in.
    for (int i = 0; i < 3; ++i) first_->InsertAfter(first_->TailPosition(), Image());
    second_->InsertAfter(0, Image());
    document_->AddView(1, 0);
    host_.SetActiveDocument(document_);
    // An assertion here stops the test before its body runs when the plug-in fails to load.
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_THAT(host_.errors(), ::testing::ElementsAre());
  }

  // Host pointers are reinterpreted as the opaque handle types the services take.
  static ZPD_Page PageOf(const Page* page) { return reinterpret_cast<ZPD_Page>(page->handle()); }
  // Walks the page's slots from the start; the index must be below the page's object count.
  static ZPD_PageObject Object(const Page* page, int index) {
    auto it = page->slots().begin();
    std::advance(it, index);
    return reinterpret_cast<ZPD_PageObject>(it->object->handle);
  }

  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
  Page* first_ = nullptr;
  Page* second_ = nullptr;
  Page* empty_ = nullptr;
};

TEST_F(PathServicesTest, ObjectIndexCountsFromTheBottomOfItsOwnPage) {
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), Object(first_, 0)), 0);
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), Object(first_, 1)), 1);
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), Object(first_, 2)), 2);
  // An object of another page, an empty page and a null page all give -1.
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), Object(second_, 0)), -1);
  EXPECT_EQ(GetObjectIndexInPage(PageOf(empty_), Object(first_, 0)), -1);
  EXPECT_EQ(GetObjectIndexInPage(nullptr, Object(first_, 0)), -1);

  // Taking the middle object out moves the top one down.
  const ZPD_PageObject top = Object(first_, 2);
  // Remove hands the object to the test, which keeps it alive while its old index is checked.
  std::unique_ptr<hostsim::PageObject> middle = first_->Remove(std::next(first_->slots().begin())->position);
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), top), 1);
  EXPECT_EQ(GetObjectIndexInPage(PageOf(first_), reinterpret_cast<ZPD_PageObject>(middle->handle)), -1);
  first_->InsertAfter(0, std::move(middle));  // the page takes it back
}

TEST_F(PathServicesTest, ObjectsGoOutAndInAtPositionsAndTheViewsRedraw) {
  hostsim::DocView* view = document_->views().front().get();
  const ZPD_PageView page_view = reinterpret_cast<ZPD_PageView>(view->FindPageView(first_)->handle());
  const ZPD_PageObject middle = Object(first_, 1);
  ZPD_Position position = HostPageGetHeadPosition(PageOf(first_));
  // One step from the head position lands on the second slot.
  HostPageGetNextObject(PageOf(first_), &position);  // now at the middle object

  // Taken out: the caller's now; the content is generated again and the
  // document's one view redrawn whole.
  const int generated = first_->content_generations;
  // Removal returns the handle of the object taken out.
  EXPECT_EQ(RemovePageObjectAt(page_view, position), middle);
  EXPECT_EQ(first_->CountObjects(), 2);
  EXPECT_EQ(first_->content_generations, generated + 1);
  ASSERT_FALSE(view->redraws.empty());
  EXPECT_EQ(view->redraws.back().kind, hostsim::Redraw::Kind::Refresh);

  // Put back at the bottom (after no position).
  EXPECT_NE(InsertPageObjectAfter(page_view, nullptr, middle), nullptr);
  EXPECT_EQ(Object(first_, 0), middle);
  EXPECT_EQ(first_->content_generations, generated + 2);

  // A rectangle is redrawn alone while the document has one view; with two,
  // each view whole.
  const HostDeviceRect rect{1, 2, 30, 40};
  RefreshPageViewRect(page_view, &rect);
  EXPECT_EQ(view->redraws.back().kind, hostsim::Redraw::Kind::InvalidateRect);
  EXPECT_EQ(view->redraws.back().rect.right, 30);
  // With a second view, the rectangle is no longer redrawn alone; each view is refreshed whole
  // instead.
  hostsim::DocView* second = document_->AddView(2, 0);
  RefreshPageViewRect(page_view, &rect);
  EXPECT_EQ(view->redraws.back().kind, hostsim::Redraw::Kind::Refresh);
  EXPECT_EQ(second->redraws.back().kind, hostsim::Redraw::Kind::Refresh);
  // Without a page view there is nothing to redraw.
  const size_t redraws = view->redraws.size();
  RefreshPageViewRect(nullptr, nullptr);
  EXPECT_EQ(view->redraws.size(), redraws);
}

TEST_F(PathServicesTest, ActiveDocumentIsEditableWhenWritableAndContentsMayChange) {
  // Each case gives the read-only flag, the permission bits and the expected result, 1 or 0.
  struct Case {
    bool read_only;
    uint32_t permissions;
    int expected;
  } cases[] = {
      {false, 0xFFFFFFFF, 1},
      {false, kPermissionModifyContents, 1},
      {true, 0xFFFFFFFF, 0},
      {false, 0xFFFFFFFF & ~kPermissionModifyContents, 0},
  };
  // Every case sets both fields, so no case depends on the one before it.
  for (const Case& c : cases) {
    document_->read_only = c.read_only;
    document_->permissions = c.permissions;
    EXPECT_EQ(CanEditActiveDocument(nullptr), c.expected) << c.read_only << " " << c.permissions;
  }
  // With no active document the answer is 0.
  host_.SetActiveDocument(nullptr);
  EXPECT_EQ(CanEditActiveDocument(nullptr), 0);
}

}  // namespace
}  // namespace pagewright
