// The image editor's pictures among the plug-in's PNG resources: every id its
// two builds load decodes through the host to a picture of the size its place
// needs, and no id is held twice.
#include <iterator>
#include <set>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/plugin_resources.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using testing::ShellTest;

class ImagePngResourcesTest : public ShellTest {
 protected:
  void SetUp() override {
    AddPage(200, 100);
    Load();
    app_ = App().GetServiceObject();
    ASSERT_NE(app_, nullptr);
  }
  IApp* app_ = nullptr;
};

struct IdRange {
  uint32_t first;
  uint32_t last;
  int32_t side;  // square pictures
};

// Ribbon: large 32, small and panel pictures 16, gallery items 64. Classic:
// toolbar buttons 24, menu items 16.
constexpr IdRange kRibbon[] = {
    {1040, 1040, 16}, {1041, 1041, 32}, {1042, 1043, 16}, {1044, 1045, 32}, {1046, 1052, 16},
    {1054, 1059, 16}, {1060, 1060, 32}, {1074, 1075, 16}, {1077, 1086, 64}, {1135, 1135, 16},
    {1136, 1137, 32}, {1139, 1140, 16}, {1179, 1179, 16}, {1189, 1191, 16}};
constexpr IdRange kClassic[] = {{1103, 1120, 24}, {1122, 1123, 24}, {1125, 1126, 24}, {1134, 1134, 24},
                                {1141, 1141, 24}, {1142, 1143, 16}, {1144, 1145, 24}, {1187, 1187, 24}};

TEST_F(ImagePngResourcesTest, EveryPictureOfBothBuildsDecodesAtItsSize) {
  // Answers how many pictures the table names.
  auto check = [&](const IdRange* ranges, size_t count) {
    size_t pictures = 0;
    for (const IdRange& range : std::vector<IdRange>(ranges, ranges + count)) {
      for (uint32_t id = range.first; id <= range.last; ++id, ++pictures) {
        ZPD_Bitmap bitmap = app_->LoadPngBitmap(id);
        EXPECT_NE(bitmap, nullptr) << id;
        if (bitmap == nullptr) continue;
        EXPECT_EQ(HostBitmapGetWidth(bitmap), range.side) << id;
        EXPECT_EQ(HostBitmapGetHeight(bitmap), range.side) << id;
        HostBitmapDestroy(bitmap);
      }
    }
    return pictures;
  };
  const size_t ribbon = check(kRibbon, std::size(kRibbon));
  const size_t classic = check(kClassic, std::size(kClassic));
  EXPECT_EQ(ribbon, 41u);
  EXPECT_EQ(classic, 29u);
}

TEST(PlugInPngResourcesTest, NoIdIsHeldTwice) {
  std::set<uint32_t> ids;
  for (size_t i = 0; i < kPngResourceCount; ++i) EXPECT_TRUE(ids.insert(kPngResources[i].id).second) << kPngResources[i].id;
  for (size_t i = 0; i < kImagePngResourceCount; ++i) {
    EXPECT_TRUE(ids.insert(kImagePngResources[i].id).second) << kImagePngResources[i].id;
    // The plug-in's module finds each through its one table.
    const platform::BinaryResource* found = platform::FindBinaryResource(PlugInResources(), "PNG", kImagePngResources[i].id);
    ASSERT_NE(found, nullptr) << kImagePngResources[i].id;
    EXPECT_EQ(found->data, kImagePngResources[i].data);
  }
}

}  // namespace
}  // namespace pagewright
