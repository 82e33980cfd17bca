// The image editor's exchange over the simulated host: the clipboard's DIBs,
// BMP files read back by Pillow and netpbm, image files of the shared test
// data opened to the pixels and resolutions their references give.
#include "pagewright/image/image_exchange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/script.h"
#include "pagewright/image/new_image_dialog.h"
#include "pagewright/image/pixel_exchange.h"
#include "pagewright/image/tests/command_output.h"
#include "pagewright/image/tests/image_fixture.h"
#include "platform/clipboard.h"
#include "platform/common_dialogs.h"
#include "platform/global_memory.h"
#include "platform/unicode.h"
#include "testdata/testdata.h"

namespace pagewright {
namespace {

using platform::Clipboard;
using platform::CommonDialogs;
using platform::FileDialogAnswer;

// Converts the UTF-8 path the tests build into the UTF-16 the dialogs take; a failed conversion is
// recorded as a non-fatal failure, and whatever the output holds is still returned.
std::u16string Wide(const std::string& s) {
  std::u16string out;
  EXPECT_TRUE(platform::Utf8ToUtf16(s, &out));
  return out;
}

using testing::ReadCommand;
using testing::ReadFile;

bool HavePillow() {
  // The static keeps the probe to one shell run per process, so every test that needs Pillow
  // reuses the first answer.
  static const bool have = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  return have;
}
// When the CI variable is set, a missing Pillow fails the test instead of skipping it; FAIL()
// returns, so the skip is only reached outside CI. The do-while(0) makes the macro one statement.
#define NEED_PILLOW()                                                          \
  do {                                                                         \
    if (!HavePillow()) {                                                       \
      if (std::getenv("CI") != nullptr) FAIL() << "python3-pil missing";       \
      GTEST_SKIP() << "python3-pil missing";                                   \
    }                                                                          \
  } while (0)

// Pillow's red, green, blue of an image file, top row first.
std::vector<uint8_t> PillowRgb(const std::string& path) {
  // The path is quoted for the shell, and Pillow writes raw bytes to stdout with no header. That
  // is three bytes a pixel and width times three a row, so the result compares byte for byte with
  // a swapped Bgr().
  const std::string out = ReadCommand(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; "
      "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" + path + "'");
  return std::vector<uint8_t>(out.begin(), out.end());
}

// The clipboard and the common dialogs are process-wide, so both are reset before and after each
// test. That way no clipboard block or queued dialog answer from one test reaches the next.
// folder_ is a fresh directory each time.
class ImageExchangeTest : public testing::ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    Clipboard::System().Reset();
    CommonDialogs::System().Reset();
    folder_ = ::testing::TempDir() + "image_exchange_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, which is why it is given the string's own buffer; the
    // assertion stops the test before anything writes into an unmade folder.
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
  }
  void TearDown() override {
    Clipboard::System().Reset();
    CommonDialogs::System().Reset();
    std::system(("rm -rf '" + folder_ + "'").c_str());
    ImageTest::TearDown();
  }

  // A 24-bit working image of distinct pixels in a modifier.
  static std::unique_ptr<CIE_ImageObjectModify> Picture(int32_t width, int32_t height, uint32_t seed) {
    // A fixed seed gives the same pixels on every run. Each 32-bit draw is cut to its low byte,
    // one draw per channel byte.
    std::mt19937 random(seed);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(size_t(width) * 3));
    for (auto& row : rows) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(random());
    }
    OwnedBitmap bitmap(Make(width, height, kFormatRgb, rows));
    auto modifier = std::make_unique<CIE_ImageObjectModify>();
    modifier->image = std::make_unique<CIE_ImageObject>();
    // SetBitmap must report 1, or the modifier holds no usable image for the copy and save calls
    // below.
    EXPECT_EQ(modifier->image->SetBitmap(bitmap.get(), nullptr, 0), 1);
    return modifier;
  }
  // Blue, green, red of an image's pixels in x, y order (alpha dropped).
  static std::vector<uint8_t> Bgr(const CIE_ImageObject& image, int32_t left = 0, int32_t top = 0, int32_t right = -1,
                                  int32_t bottom = -1) {
    // A negative right or bottom means the image's full extent, so Bgr(image) covers every pixel.
    if (right < 0) right = image.GetWidth();
    if (bottom < 0) bottom = image.GetHeight();
    // Only the first three bytes of each pixel are copied, so ARGB and RGB images of the same
    // colours give equal vectors.
    const int32_t bpp = image.GetFormat() == kFormatArgb ? 4 : 3;
    std::vector<uint8_t> out;
    for (int32_t y = top; y < bottom; ++y) {
      // Rows are reached through the pitch rather than width times bytes per pixel, because a row
      // in the buffer may carry padding past its last pixel.
      const uint8_t* row = image.GetBuffer() + static_cast<ptrdiff_t>(image.GetPitch()) * y;
      for (int32_t x = left; x < right; ++x) out.insert(out.end(), row + x * bpp, row + x * bpp + 3);
    }
    return out;
  }
  // A rectangle selected on a width x height image, with its floating mask.
  static bool SelectRectangle(CIE_ImageSelection* selection, int32_t width, int32_t height, const SelectionBox& box) {
    // The order matters: parts before mask, and the rectangle set before SetRectangle and
    // RebuildMask. Success means the selection came out active with a floating mask.
    selection->CreateParts();
    if (!selection->CreateMask(width, height)) return false;
    selection->rectangle->SetFromRect(box, 0, 0);
    selection->SetRectangle();
    selection->RebuildMask(1);
    return selection->active != 0 && selection->floating_mask != nullptr;
  }
  // Returns an empty vector when the clipboard holds no DIB. Otherwise it copies the whole global
  // block, its size as the memory reports it.
  static std::vector<uint8_t> ClipboardDib() {
    platform::OpenClipboard open(nullptr);
    auto* block = static_cast<platform::com::HGLOBAL>(Clipboard::System().GetData(platform::kClipboardDib));
    if (block == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(platform::LockGlobalMemory(block));
    std::vector<uint8_t> dib(bytes, bytes + platform::GlobalMemorySize(block));
    platform::UnlockGlobalMemory(block);
    return dib;
  }
  static void PutDib(const std::vector<uint8_t>& dib) {
    platform::OpenClipboard open(nullptr);
    // Emptying first leaves the DIB as the clipboard's only content for the paste under test.
    Clipboard::System().Empty();
    Clipboard::System().SetData(platform::kClipboardDib, platform::GlobalBlockOf(dib.data(), dib.size()));
  }
  // Queues one accepted answer for the next file dialog. ticks lists the dialog controls to report
  // as checked, such as kControlCompressImage; a dialog with no queued answer acts as cancelled.
  void Answer(const std::string& path, std::vector<int32_t> ticks = {}) {
    CommonDialogs::System().QueueFileAnswer(FileDialogAnswer{true, Wide(path), std::move(ticks)});
  }

  std::string folder_;
};

TEST(ImageResolution, DotsPerInchFromTheFilesUnits) {
  // Expected dots per inch for each unit. Per centimetre, 38 × 2.54 = 96.52 gives 96. Per metre,
  // 3780 / 39.37 ≈ 96.01 gives 96, and 11811 gives 300. Unit 0, a result below 1 (20 per metre ≈
  // 0.5), a zero or negative value, and INT32_MAX per centimetre all give 96. 5 per centimetre
  // gives 12.7, truncated to 12.
  struct Case {
    int32_t x, y, unit, h, v;
  } const cases[] = {
      {300, 200, 1, 300, 200},  // per inch
      {38, 38, 2, 96, 96},      // per centimetre
      {3780, 11811, 3, 96, 300},  // per metre, truncated
      {72, 72, 0, 96, 96},      // no unit
      {72, 72, 7, 72, 72},      // a unit the editor does not know keeps the values
      {20, 39, 3, 96, 96},      // below 1 after the division
      {0, -5, 1, 96, 96},
      {INT32_MAX, 5, 2, 96, 12},
  };
  for (const Case& c : cases) {
    int32_t h = 0, v = 0;
    ResolutionInDpi(c.x, c.y, c.unit, &h, &v);
    // The input value and unit go with the failure so the failing case can be told apart.
    EXPECT_EQ(h, c.h) << c.x << " " << c.unit;
    EXPECT_EQ(v, c.v) << c.y << " " << c.unit;
  }
}

TEST_F(ImageExchangeTest, CopiedImagePastesBackAndPillowReadsTheBlock) {
  NEED_PILLOW();
  auto picture = Picture(7, 5, 1);
  CopyImageToClipboard(*picture, nullptr, 0);
  const std::vector<uint8_t> dib = ClipboardDib();
  ASSERT_FALSE(dib.empty());
  // The block as a BMP file: its 14-byte file header, then the block.
  std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  // Offset 54 is the 14-byte file header plus a 40-byte info header, so it assumes the copied
  // block has that header and no colour table. The file size field is left zero.
  file.insert(file.end(), dib.begin(), dib.end());
  const std::string path = folder_ + "/copied.bmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
  std::vector<uint8_t> rgb = Bgr(*picture->image);
  // Bgr gives blue, green, red; swapping the first and third byte of each pixel gives Pillow's
  // red, green, blue order.
  for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  EXPECT_EQ(PillowRgb(path), rgb);

  std::unique_ptr<CIE_ImageObject> pasted = PasteImageFromClipboard();
  ASSERT_NE(pasted, nullptr);
  // A paste always yields ARGB here; Bgr drops the alpha, so the comparison with the 24-bit source
  // still holds.
  EXPECT_EQ(pasted->GetFormat(), kFormatArgb);
  EXPECT_EQ(Bgr(*pasted), Bgr(*picture->image));
}

TEST_F(ImageExchangeTest, SelectionCopiesItsBoxCutAtTheImageAndTheFloatingMaskGivesWhite) {
  auto picture = Picture(8, 6, 2);
  CIE_ImageSelection selection;
  ASSERT_TRUE(SelectRectangle(&selection, 8, 6, SelectionBox{2, 1, 6, 4}));
  CopyImageToClipboard(*picture, &selection, 0);
  std::unique_ptr<CIE_ImageObject> pasted = PasteImageFromClipboard();
  ASSERT_NE(pasted, nullptr);
  // The box is left, top, right, bottom with right and bottom excluded: 6 − 2 = 4 wide and 4 − 1 =
  // 3 high.
  EXPECT_EQ(pasted->GetWidth(), 4);
  EXPECT_EQ(pasted->GetHeight(), 3);
  EXPECT_EQ(Bgr(*pasted), Bgr(*picture->image, 2, 1, 6, 4));

  // A floating selection: the modifier holds the lifted pixels; where its
  // floating mask is empty (a corner) the block is white.
  std::unique_ptr<CIE_ImageObjectModify> floating;
  ASSERT_EQ(picture->LiftSelection(&floating, &selection, 0xFFFFFF, 0), 1);
  // Clearing the mask's first byte empties its top-left pixel, the corner the expected block turns
  // white.
  selection.floating_mask->GetBuffer()[0] = 0;
  CopyImageToClipboard(*floating, &selection, 1);
  pasted = PasteImageFromClipboard();
  ASSERT_NE(pasted, nullptr);
  std::vector<uint8_t> expected = Bgr(*picture->image, 2, 1, 6, 4);
  // Only the first pixel, the emptied corner, becomes white (255, 255, 255); the rest are the
  // lifted pixels unchanged.
  expected[0] = expected[1] = expected[2] = 255;
  EXPECT_EQ(Bgr(*pasted), expected);

  // A box wholly beside the image gives nothing: the clipboard keeps its data.
  selection.origin_x = 8;
  // With origin_x at 8, the image's width, the box lies wholly right of the picture. The copy
  // writes nothing, and the 4-wide block from before is still there to paste.
  CopyImageToClipboard(*picture, &selection, 0);
  ASSERT_NE(PasteImageFromClipboard(), nullptr);
  EXPECT_EQ(PasteImageFromClipboard()->GetWidth(), 4);
}

TEST_F(ImageExchangeTest, PasteRefusesMalformedBlocksAndExpandsIndexedRows) {
  // SetUp reset the clipboard, so there is no DIB and the paste gives null.
  EXPECT_EQ(PasteImageFromClipboard(), nullptr);  // nothing there
  // An 8-bit DIB with a two-colour table: the indices become their colours.
  std::vector<uint8_t> dib(40 + 8 + 4, 0);
  // The info header fields by offset: size 40 at 0, width 2 at 4, height 1 at 8, planes 1 at 12, 8
  // bits a pixel at 14, and two colours used at 32. The table follows at 40, and one row padded to
  // four bytes follows at 48, for 52 bytes in all.
  dib[0] = 40, dib[4] = 2, dib[8] = 1, dib[12] = 1, dib[14] = 8, dib[32] = 2;
  const uint8_t table[8] = {10, 20, 30, 0, 40, 50, 60, 0};
  std::copy(std::begin(table), std::end(table), dib.begin() + 40);
  // Indices 1 then 0 give colour entry 1 (blue 40, green 50, red 60) and then entry 0 (10, 20,
  // 30).
  dib[48] = 1, dib[49] = 0;
  PutDib(dib);
  std::unique_ptr<CIE_ImageObject> pasted = PasteImageFromClipboard();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(Bgr(*pasted), (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
  // Byte 3 is the first pixel's alpha, which the expansion sets opaque.
  EXPECT_EQ(pasted->GetBuffer()[3], 255);
  // The same block with a header size below 40, and cut short: refused.
  dib[0] = 39;
  // A header size of 39 is below the 40 the paste requires, so the block is refused.
  PutDib(dib);
  EXPECT_EQ(PasteImageFromClipboard(), nullptr);
  dib[0] = 40;
  // Fifty bytes leaves the 52 that one padded row needs unmet, so the cut-short block is refused.
  dib.resize(50);
  PutDib(dib);
  EXPECT_EQ(PasteImageFromClipboard(), nullptr);
}

TEST_F(ImageExchangeTest, SavedBmpReadsBackThroughPillowAndNetpbmUnderOneExtension) {
  NEED_PILLOW();
  // Five pixels at three bytes is 15, padded to a multiple of four for 16 bytes a file row. Three
  // rows give 48 pixel bytes after the 54-byte header.
  auto picture = Picture(5, 3, 3);  // 15 bytes a row in the host's bitmap, 16 in the file
  std::vector<uint8_t> rgb = Bgr(*picture->image);
  for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  struct Case {
    std::string chosen, written;
  } const cases[] = {{"plain", "plain.bmp"}, {"a.bmp", "a.bmp"}, {"b.BMP", "b.BMP"}, {"c.png", "c.png.bmp"}};
  // A chosen name without an extension gets .bmp. A .bmp in either case is kept, and any other
  // extension has .bmp added after it.
  for (const Case& c : cases) {
    Answer(folder_ + "/" + c.chosen);
    ASSERT_TRUE(SaveImageAsBmp(*picture, nullptr)) << c.chosen;
    const std::string path = folder_ + "/" + c.written;
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 16 * 3) << c.written;
    // Bytes 2 and 3 are the low half of the little-endian file size field, which must equal the
    // file's length.
    EXPECT_EQ(file[2] | file[3] << 8, 54 + 16 * 3);
    EXPECT_EQ(PillowRgb(path), rgb) << c.written;
    // bmptopnm writes a text header before the raw pixel bytes, so only the last width × height ×
    // 3 bytes are compared.
    const std::string ppm = ReadCommand("bmptopnm '" + path + "' 2>/dev/null");
    ASSERT_GE(ppm.size(), rgb.size());
    EXPECT_EQ(std::vector<uint8_t>(ppm.end() - static_cast<ptrdiff_t>(rgb.size()), ppm.end()), rgb);
  }
  const auto& requests = CommonDialogs::System().file_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].kind, platform::FileDialogKind::kSave);
  // The length 21 is given because the filter holds NUL separators. "Bitmap (*.bmp)" is 14, then a
  // NUL, "*.bmp" is 5, then a final NUL.
  EXPECT_EQ(requests[0].filter, std::u16string(u"Bitmap (*.bmp)\0*.bmp\0", 21));
  EXPECT_EQ(requests[0].name_capacity, 512u);

  // Cancel: nothing written, nothing shown. A folder that does not exist:
  // none is made, and the person is told.
  EXPECT_FALSE(SaveImageAsBmp(*picture, nullptr));
  // No answer was queued, so the dialog was cancelled and no message box appears.
  EXPECT_TRUE(host_.message_boxes().shown().empty());
  Answer(folder_ + "/missing/x");
  EXPECT_FALSE(SaveImageAsBmp(*picture, nullptr));
  // access failing with F_OK shows the missing folder was not created by the save.
  EXPECT_NE(access((folder_ + "/missing").c_str(), F_OK), 0);
  ASSERT_EQ(host_.message_boxes().shown().size(), 1u);
  EXPECT_EQ(host_.message_boxes().shown()[0].text, u"The picture could not be saved; the file is left as it was.");
}

TEST_F(ImageExchangeTest, SavedSelectionIsItsBoxCutToTheImage) {
  auto picture = Picture(8, 6, 4);
  CIE_ImageSelection selection;
  ASSERT_TRUE(SelectRectangle(&selection, 8, 6, SelectionBox{5, 2, 8, 6}));
  Answer(folder_ + "/part.bmp");
  ASSERT_TRUE(SaveImageAsBmp(*picture, &selection));
  const std::vector<uint8_t> file = ReadFile(folder_ + "/part.bmp");
  // The box is 3 × 4. Nine bytes a row padded to 12, times 4 rows, after the 54-byte header.
  ASSERT_EQ(file.size(), 54u + 12 * 4);
  // Byte 18 is the low byte of the width field, 3.
  EXPECT_EQ(file[18], 3);
  // The height at bytes 22–25 is read as a signed 32-bit value; −4 marks rows stored top row
  // first. The top byte is widened to unsigned before the shift so it does not shift into an int's
  // sign bit.
  EXPECT_EQ(static_cast<int32_t>(file[22] | file[23] << 8 | file[24] << 16 | uint32_t(file[25]) << 24), -4);
  const std::vector<uint8_t> expected = Bgr(*picture->image, 5, 2, 8, 6);
  for (int32_t y = 0; y < 4; ++y) {
    // Only the nine pixel bytes of each row are compared, skipping the three padding bytes. With
    // the file top-down, file row y is image row 2 + y.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54 + y * 12, file.begin() + 54 + y * 12 + 9),
              std::vector<uint8_t>(expected.begin() + y * 9, expected.begin() + y * 9 + 9));
  }
}

// Files of the shared test data through the open dialog: the pixels of each
// reference (Pillow reading it) and the dots per inch the oracle derives from
// the file's own resolution fields.
TEST_F(ImageExchangeTest, OpenedFilesGiveTheirReferencesPixelsAndResolutions) {
  ZV_REQUIRE_TESTDATA();
  NEED_PILLOW();
  struct Case {
    const char* file;
    const char* reference;  // null: the file itself
  } const cases[] = {
      {"bmp/bitmap.bmp", nullptr},
      {"bmp/top-down.bmp", nullptr},
      {"png/exif.png", nullptr},
      {"png/pngsuite/basn3p04.png", nullptr},
      {"png/pngsuite/basn0g01.png", nullptr},
      {"png/pngsuite/basn6a08.png", nullptr},
      {"jpg/rgb24.jpg", "jpg/rgb24.djpeg.png"},
      {"jpg/grayscale_mcu.jpg", "jpg/grayscale_mcu.djpeg.png"},
      {"gif/gifsuite/animated_loop.gif", "gif/gifsuite/animated_loop-0.png"},
      {"tiff/generated/rose-rgb-lzw.tif", "tiff/generated/rose-rgb-lzw.ppm"},
      {"tiff/generated/gray8-lzw.tif", "tiff/generated/gray8-lzw.pgm"},
      {"tiff/deflate.tiff", "tiff/deflate.ref.tif"},
  };
  // The oracle writes the reference's pixels there as red, green, blue, alpha, four bytes a pixel.
  const std::string raw = folder_ + "/reference.rgba";
  for (const Case& c : cases) {
    const std::string file = testdata::Path(c.file);
    const std::string reference = testdata::Path(c.reference != nullptr ? c.reference : c.file);
    // The oracle prints width, height and both resolutions on stdout, which the stream reads in
    // that order.
    std::istringstream told(ReadCommand("/usr/bin/python3 '" + std::string(ZV_SOURCE_DIR) +
                                        "/pagewright/image/tests/image_file_oracle.py' '" +
                                        file + "' '" + reference + "' '" + raw + "'"));
    int32_t width = 0, height = 0, dpi_x = 0, dpi_y = 0;
    ASSERT_TRUE(told >> width >> height >> dpi_x >> dpi_y) << c.file;
    const std::vector<uint8_t> rgba = ReadFile(raw);

    Answer(file);
    // compress starts at −1 so the check below shows the open set it; without the checkbox ticked
    // it must become 0.
    int32_t compress = -1, h = 0, v = 0;
    std::unique_ptr<CIE_ImageObject> image = OpenImageFile(nullptr, &compress, &h, &v);
    ASSERT_NE(image, nullptr) << c.file;
    EXPECT_EQ(compress, 0);
    EXPECT_EQ(h, dpi_x) << c.file;
    EXPECT_EQ(v, dpi_y) << c.file;
    ASSERT_EQ(image->GetWidth(), width) << c.file;
    ASSERT_EQ(image->GetHeight(), height) << c.file;
    // Every file, the alpha PNG and grey images included, must open as 24-bit RGB.
    ASSERT_EQ(image->GetFormat(), kFormatRgb) << c.file;
    const std::vector<uint8_t> ours = Bgr(*image);
    size_t differ = 0;
    // The walk takes three of our bytes against four of the oracle's, and stops at whichever
    // buffer ends first.
    for (size_t i = 0, p = 0; p + 3 < rgba.size() && i + 2 < ours.size(); i += 3, p += 4) {
      // Fully transparent pixels keep whatever colour their decoder gives.
      if (rgba[p + 3] == 0) continue;
      // Our blue, green, red are matched against the oracle's bytes 2, 1, 0; one pixel counts once
      // however many of its channels differ.
      differ += ours[i] != rgba[p + 2] || ours[i + 1] != rgba[p + 1] || ours[i + 2] != rgba[p];
    }
    EXPECT_EQ(differ, 0u) << c.file;
  }
  EXPECT_TRUE(host_.message_boxes().shown().empty());
}

TEST_F(ImageExchangeTest, CompressAsksFirstAndUnreadableFilesSayNotEnoughMemory) {
  ZV_REQUIRE_TESTDATA();
  const std::string bmp = testdata::Path("bmp/bitmap.bmp");
  int32_t compress = -1, h = 0, v = 0;
  // Cancel in the warning puts the box back; OK keeps it.
  host_.message_boxes().QueueAnswer(2);
  Answer(bmp, {kControlCompressImage});
  ASSERT_NE(OpenImageFile(nullptr, &compress, &h, &v), nullptr);
  EXPECT_EQ(compress, 0);
  host_.message_boxes().QueueAnswer(1);
  Answer(bmp, {kControlCompressImage});
  ASSERT_NE(OpenImageFile(nullptr, &compress, &h, &v), nullptr);
  EXPECT_EQ(compress, 1);
  ASSERT_EQ(host_.message_boxes().shown().size(), 2u);
  EXPECT_EQ(host_.message_boxes().shown()[0].caption, u"Warning");
  // Type 1 is the OK and Cancel button pair of the warning box.
  EXPECT_EQ(host_.message_boxes().shown()[0].type, 1u);
  const auto& request = CommonDialogs::System().file_requests().back();
  EXPECT_EQ(request.child_template, kTemplateOpenImageChild);
  // The first 21 characters are the first filter name and its NUL separator.
  EXPECT_EQ(request.filter.substr(0, 21), std::u16string(u"All Supported Images\0", 21));

  // An icon is not decoded; neither is a file that is not there, nor text.
  const std::string text = folder_ + "/text.png";
  std::ofstream(text) << "not an image";
  const std::string icon = folder_ + "/x.ico";
  std::ofstream(icon, std::ios::binary).write("\0\0\1\0\1\0\20\20\0\0\1\0\40\0", 14);
  // An icon file, a missing path and text named .png each give null, and each shows the same
  // message with type 48, the exclamation icon.
  for (const std::string& path : {icon, folder_ + "/absent.bmp", text}) {
    Answer(path);
    EXPECT_EQ(OpenImageFile(nullptr, &compress, &h, &v), nullptr) << path;
    EXPECT_EQ(host_.message_boxes().shown().back().text, u"not enough memory!");
    EXPECT_EQ(host_.message_boxes().shown().back().type, 48u);
  }
  // Cancel shows nothing.
  const size_t shown = host_.message_boxes().shown().size();
  // No answer is queued, so the dialog is cancelled and no further message box appears.
  EXPECT_EQ(OpenImageFile(nullptr, &compress, &h, &v), nullptr);
  EXPECT_EQ(host_.message_boxes().shown().size(), shown);
}

TEST_F(ImageExchangeTest, ReplaceOpensOnlyANameWithADot) {
  ZV_REQUIRE_TESTDATA();
  const std::string copy = folder_ + "/bitmapbmp";
  std::system(("cp '" + testdata::Path("bmp/bitmap.bmp") + "' '" + copy + "'").c_str());
  Answer(copy);
  // The copied file's name has no dot, so it is refused without a message, even though its bytes
  // are a valid BMP.
  EXPECT_EQ(OpenImageForReplace(nullptr), nullptr);
  EXPECT_TRUE(host_.message_boxes().shown().empty());
  Answer(testdata::Path("bmp/bitmap.bmp"));
  std::unique_ptr<CIE_ImageObject> image = OpenImageForReplace(nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 399);
  const auto& request = CommonDialogs::System().file_requests().back();
  // The replace dialog needs an existing file and path and hides the read-only box.
  EXPECT_EQ(request.flags, platform::kFileMustExist | platform::kFilePathMustExist | platform::kFileHideReadOnly);
}

// The person's road through a hostsim script: the answers are queued before
// the gestures that open the dialogs.
TEST_F(ImageExchangeTest, ScriptedAnswersReachTheDialogs) {
  ZV_REQUIRE_TESTDATA();
  std::vector<hostsim::ScriptAction> actions;
  std::string error;
  // The first file dialog opens the test BMP with compress ticked and the warning answered OK. The
  // second file dialog is cancelled, and the colour dialog picks 0080FF.
  ASSERT_TRUE(hostsim::ParseScript("filedialog " + testdata::Path("bmp/bitmap.bmp") +
                                       " compress\nanswer ok\nfiledialog cancel\ncolordialog 0080FF\n",
                                   &actions, &error))
      << error;
  // Running the script queues its answers; the dialogs opened below then consume them in script
  // order.
  ASSERT_TRUE(hostsim::RunScript(actions, &host_, &error)) << error;
  int32_t compress = 0, h = 0, v = 0;
  ASSERT_NE(OpenImageFile(nullptr, &compress, &h, &v), nullptr);
  EXPECT_EQ(compress, 1);
  // 300 is the horizontal dots per inch stored in the test BMP.
  EXPECT_EQ(h, 300);
  EXPECT_EQ(OpenImageFile(nullptr, &compress, &h, &v), nullptr);
  uint32_t colour = 0xFFFFFF;
  ASSERT_TRUE(CommonDialogs::System().RunColourDialog(nullptr, &colour));
  EXPECT_EQ(colour, 0xFF8000u);  // 0x00BBGGRR of 0080FF
  // Each is refused: a file dialog with no argument, with two paths, cancel combined with
  // compress, a colour that is not hexadecimal, and a colour of five digits.
  for (const char* bad : {"filedialog\n", "filedialog a b\n", "filedialog cancel compress\n", "colordialog red\n",
                          "colordialog 12345\n"}) {
    EXPECT_FALSE(hostsim::ParseScript(bad, &actions, &error)) << bad;
  }
}

}  // namespace
}  // namespace pagewright
