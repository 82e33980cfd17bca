// Loading a page image into the image object: JBIG2 images (the filter a name
// or an array) through the host's progressive load, every other image at
// once, checked against the reference decodings beside the real files.
#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "hostsim/document_json.h"
#include "hostsim/page_images.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/tests/image_fixture.h"
#include "testdata/testdata.h"

namespace pagewright {
namespace {

using ImageLoadTest = testing::ImageTest;

class PageImageLoad : public ImageLoadTest {
 protected:
  // Tracing is on from construction, so Calls() and CallsSince() see every host call a load makes.
  PageImageLoad() { host_.SetCallTracing(true); }
  // The image of the first object of a one-page document holding `object`.
  ZPD_Image ImageOf(const std::string& object) {
    // Wraps the object in a 100 x 100 one-page document, so the object's image is the only one the
    // host holds.
    const std::string text = R"({"pages": [{"width": 100, "height": 100, "objects": [)" + object + "]}]}";
    std::string error;
    hostsim::Document* document = nullptr;
    EXPECT_TRUE(hostsim::LoadDocument(nlohmann::ordered_json::parse(text), "d", &host_, &document, &error)) << error;
    // A failed load has already failed the check above; returning null keeps the pages from being
    // read.
    if (document == nullptr) return nullptr;
    EXPECT_TRUE(hostsim::DecodePageImages(document, "", &error)) << error;
    // The one object sits in the first slot of the first page.
    hostsim::PageObject* first = document->pages()[0]->objects().slots().front().object.get();
    return HostImageObjectGetImage(
        hostsim::ToHandle<ZPD_PageObject>(first->GiveHandle(&host_.handles(), hostsim::HandleOwner::Host)));
  }
  // Counts every traced call since construction, so tests compare a count taken before a load with
  // one taken after.
  size_t Calls(const char* name) const { return std::count(host_.calls().begin(), host_.calls().end(), name); }
  // A 24-bit bitmap's colours, read a row at a time.
  static std::vector<uint32_t> Colours(ZPD_Bitmap bitmap) {
    std::vector<uint32_t> out;
    const int32_t width = HostBitmapGetWidth(bitmap);
    const int32_t height = HostBitmapGetHeight(bitmap);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = HostBitmapGetScanline(bitmap, y);
      for (int32_t x = 0; x < width; ++x) {
        // Each scanline holds blue, green and red in that order: the bytes 0x10, 0x20, 0x30 give
        // 0x302010.
        out.push_back(uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x]);
      }
    }
    return out;
  }
};

// A raw PBM's pixels as 24-bit colours (1 is black); empty when it is not one.
std::vector<uint32_t> PbmColours(const std::vector<uint8_t>& file, int32_t* width, int32_t* height) {
  std::string header(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
  int w = 0, h = 0, used = 0;
  // %n records how far the header reached: "P4 3 2" followed by a newline gives used 6, and the +1
  // below steps over that newline to the first row at byte 7.
  if (std::sscanf(header.c_str(), "P4 %d %d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0) return {};
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
  const size_t row = (static_cast<size_t>(w) + 7) / 8;
  const size_t start = static_cast<size_t>(used) + 1;
  // A file shorter than its header promises counts as not a PBM, so the caller sees an empty
  // result.
  if (file.size() < start + row * static_cast<size_t>(h)) return {};
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Bits run from the most significant one: x = 9 reads bit 6 of the row's second byte.
      const bool black = (file[start + static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
      out.push_back(black ? 0 : 0xFFFFFF);
    }
  }
  *width = w;
  *height = h;
  return out;
}

std::vector<std::string> Jbig2Files() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(testdata::Path("jbig2").c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Only names longer than the suffix count, so a bare ".jbig2" is skipped.
      if (name.size() > 6 && name.compare(name.size() - 6, 6, ".jbig2") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order; sorting keeps the traced file order the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PageImageLoad, Jbig2ImagesLoadProgressivelyAndEqualTheirReferences) {
  ZV_REQUIRE_TESTDATA();
  const std::vector<std::string> names = Jbig2Files();
  // A missing or partial data set fails here instead of passing over too few files.
  ASSERT_GE(names.size(), 80u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string stem = name.substr(0, name.size() - 6);
    // A file of several pages: the module decodes the first.
    const std::string reference = stem == "annex-h" ? "jbig2/annex-h.page1.pbm" : "jbig2/" + stem + ".pbm";
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> expected = PbmColours(testdata::Read(reference), &width, &height);
    ASSERT_FALSE(expected.empty());
    // Taking the position before the load limits the count below to this file's own calls.
    const size_t calls_before = host_.call_position();
    ZPD_Image image = ImageOf(R"({"type": "image", "pixels": ")" + testdata::Path("jbig2/" + name) +
                              R"(", "filter": ["FlateDecode", "JBIG2Decode"]})");
    ASSERT_NE(image, nullptr);
    CIE_ImageObject object;
    ASSERT_EQ(object.LoadImageBitmap(image), 1);
    const std::vector<std::string> calls = host_.CallsSince(calls_before);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "HostImageStartLoadBitmap"), 1);
    ASSERT_EQ(object.GetWidth(), width);
    ASSERT_EQ(object.GetHeight(), height);
    EXPECT_EQ(object.GetFormat(), 24);
    EXPECT_EQ(object.mask(), nullptr);
    EXPECT_TRUE(Colours(object.bitmap()) == expected);
  }
}

TEST_F(PageImageLoad, TheFilterDecidesTheLoadAsANameOrAnArray) {
  // A 1-bit row of three pixels whose palette maps index 0 to white and 1 to black, giving
  // 0xFFFFFF, 0, 0.
  const std::string rows = R"("format": 1, "palette": [4294967295, 4278190080], "pixels": [[0, 1, 1]])";
  struct Case {
    const char* filter;
    bool progressive;
  } cases[] = {
      {R"("JBIG2Decode")", true},
      {R"(["JBIG2Decode"])", true},
      {R"(["FlateDecode", "JBIG2Decode"])", true},
      {R"("FlateDecode")", false},
      {R"(["FlateDecode", "DCTDecode"])", false},
      {R"([])", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ZPD_Image image = ImageOf(R"({"type": "image", )" + rows + R"(, "filter": )" + c.filter + "}");
    const size_t at_once = Calls("HostImageLoadBitmap");
    const size_t progressive = Calls("HostImageStartLoadBitmap");
    CIE_ImageObject object;
    ASSERT_EQ(object.LoadImageBitmap(image), 1);
    // JBIG2Decode, whether as the name or as an array entry, takes the progressive load; any other
    // filter, an empty array or null loads at once.
    EXPECT_EQ(Calls("HostImageStartLoadBitmap") - progressive, c.progressive ? 1u : 0u);
    EXPECT_EQ(Calls("HostImageLoadBitmap") - at_once, c.progressive ? 0u : 1u);
    EXPECT_EQ(Pixels(object.bitmap()), (std::vector<uint32_t>{0xFFFFFF, 0, 0}));
  }
}

TEST_F(PageImageLoad, ArgbLoadsAsRgbWithItsAlphaAsTheMaskAndAGivenMaskStays) {
  ZPD_Image argb =
      ImageOf(R"({"type": "image", "format": 544, "pixels": [[4278190335, 2164195328]], "filter": "FlateDecode"})");
  CIE_ImageObject object;
  ASSERT_EQ(object.LoadImageBitmap(argb), 1);
  EXPECT_EQ(object.GetFormat(), 24);
  EXPECT_EQ(Pixels(object.bitmap()), (std::vector<uint32_t>{0x0000FF, 0xFF0000}));
  ASSERT_NE(object.mask(), nullptr);
  EXPECT_EQ(Pixels(object.mask()), (std::vector<uint32_t>{0xFF, 0x80}));

  // A 24-bit image with its own mask keeps that mask's values unchanged, 7 and 200.
  ZPD_Image masked = ImageOf(R"({"type": "image", "format": 24, "pixels": [[16711680, 255]], "mask": [[7, 200]]})");
  CIE_ImageObject second;
  ASSERT_EQ(second.LoadImageBitmap(masked), 1);
  EXPECT_EQ(Pixels(second.bitmap()), (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
  ASSERT_NE(second.mask(), nullptr);
  EXPECT_EQ(Pixels(second.mask()), (std::vector<uint32_t>{7, 200}));
}

TEST_F(PageImageLoad, NoImageOrNoPixelsLoadsNothing) {
  CIE_ImageObject object;
  EXPECT_EQ(object.LoadImageBitmap(nullptr), 0);
  // Width and height without pixels give no bitmap, and the at-once load returns 0.
  EXPECT_EQ(object.LoadImageBitmap(ImageOf(R"({"type": "image", "width": 4, "height": 3})")), 0);
  EXPECT_EQ(object.bitmap(), nullptr);
  // A JBIG2 image without pixels fails the progressive load.
  EXPECT_EQ(object.LoadImageBitmap(ImageOf(R"({"type": "image", "width": 4, "height": 3, "filter": "JBIG2Decode"})")),
            0);
}

}  // namespace
}  // namespace pagewright
