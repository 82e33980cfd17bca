// Page images with pixels: the files the host reads (checked against netpbm's
// own tools), hostile files and fields, painting through the matrix, the
// result's digests, and `hostsim run --images` read back by pngtopnm.
#include "hostsim/page_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/sha.h"
#include "hostsim/bitmap_formats.h"
#include "hostsim/document_json.h"
#include "hostsim/page_rendering.h"
#include "hostsim/tests/run_program.h"
#include "platform/device_context.h"
#include "testdata/testdata.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// A literal with the zero bytes it holds.
template <size_t N>
std::string Raw(const char (&text)[N]) {
  // N - 1 drops the literal's closing zero, and the length-taking constructor keeps the zero bytes
  // inside it that a plain const char* would stop at. For example, Raw("P4\n10
  // 2\n\xC0\x40\x00\x00") is 12 bytes long.
  return std::string(text, N - 1);
}

// Each char is copied as one uint8_t, so '\xFF' becomes 255 rather than a negative value.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Reads the whole file as binary; a file that cannot be opened gives an empty vector, because both
// iterators then meet at once.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every pixel as it shows, 0xAARRGGBB.
std::vector<uint32_t> Shown(const HostBitmap& bitmap) {
  std::vector<uint32_t> out;
  // Rows lie pitch bytes apart, and the pitch comes from BitmapPitch for the bitmap's format and
  // width, so row y starts at pitch * y and the top row is listed first.
  const size_t pitch = static_cast<size_t>(BitmapPitch(bitmap.format, bitmap.width));
  for (int32_t y = 0; y < bitmap.height; ++y) {
    for (int32_t x = 0; x < bitmap.width; ++x) {
      out.push_back(BitmapPixelArgb(bitmap, bitmap.pixels.data() + pitch * static_cast<size_t>(y), x));
    }
  }
  return out;
}

// Runs a netpbm tool over `input`, answering what it wrote.
std::vector<uint8_t> Netpbm(const std::string& tool, const std::vector<uint8_t>& input, const TempDir& dir) {
  // Both scratch files are reused by every call in the same folder. The tool string is pasted into
  // the shell line, so it may carry arguments such as "pngtopnm -alpha".
  const std::string in = dir.Path("in"), out = dir.Path("out");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                            static_cast<std::streamsize>(input.size()));
  // A tool that fails or is missing gives an empty vector; the callers assert on that instead of
  // comparing garbage.
  if (std::system((tool + " < '" + in + "' > '" + out + "' 2>/dev/null").c_str()) != 0) return {};
  return ReadAll(out);
}

// For the PBM case the format is P4, 10 by 2, so each row takes 2 bytes. 0xC0 is 11000000, which
// makes pixels 0 and 1 black (1 is black in PBM), and 0x40 makes pixel 9 black. The second row,
// 0x00 0x00, is all white.
TEST(PageImageFilesTest, RawAndPlainNetpbmReadAlikeAndAsTheyShow) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string raw;
    int32_t format;
    std::vector<uint32_t> shown;
  } cases[] = {
      {"PBM", Raw("P4\n10 2\n\xC0\x40\x00\x00"), 1,
       {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF}},
      {"PGM", Raw("P5\n# a comment\n3 1\n255\n\x00\x80\xFF"), 8, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
      {"PPM", Raw("P6 2 1 255\n\xFF\x00\x00\x01\x02\x03"), 24, {0xFFFF0000, 0xFF010203}},
      {"16-bit PGM", Raw("P5 2 1 65535\n\xFF\xFF\x80\x00"), 8, {0xFFFFFFFF, 0xFF808080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageImage raw;
    std::string error;
    ASSERT_TRUE(DecodeImageBytes(Bytes(c.raw), &raw, &error)) << error;
    EXPECT_EQ(raw.bitmap.format, c.format);
    EXPECT_EQ(Shown(raw.bitmap), c.shown);
    // pnmtoplainpnm rewrites the same picture in netpbm's ASCII form, so decoding both forms must
    // show identical pixels.
    const std::vector<uint8_t> plain = Netpbm("pnmtoplainpnm", Bytes(c.raw), dir);
    ASSERT_FALSE(plain.empty());
    PageImage from_plain;
    ASSERT_TRUE(DecodeImageBytes(plain, &from_plain, &error)) << error;
    EXPECT_EQ(Shown(from_plain.bitmap), c.shown);
  }
}

TEST(PageImageFilesTest, HostileFilesFailCleanly) {
  std::vector<uint8_t> jbig2;
  // The JBIG2 case needs the test data. Without it the bytes stay empty and the case is skipped
  // below; with it, only the first 40 bytes are kept.
  if (testdata::Present()) {
    jbig2 = testdata::Read("jbig2/bitmap.jbig2");
    jbig2.resize(std::min<size_t>(jbig2.size(), 40));
  }
  const std::pair<const char*, std::string> cases[] = {
      {"nothing known", "GIF89a"},
      {"PPM short of its raster", Raw("P6 2 2 255\n\x01\x02\x03")},
      {"PBM short of its raster", Raw("P4 9 3\n\xFF\xFF")},
      {"plain PGM short", "P2 2 2 255 1 2 3"},
      {"maximum 0", "P5 1 1 0\n\x01"},
      {"maximum past 16 bits", "P5 1 1 65536\n\x01\x01"},
      {"a size past the host's", "P4 4000000 4000000\n"},
      {"a size past 32 bits", "P4 99999999999 1\n"},
      {"no size", "P5\n"},
      {"PNG signature, no chunks", Raw("\x89PNG\r\n\x1A\n")},
      {"JBIG2 cut short", std::string(jbig2.begin(), jbig2.end())},
  };
  // Every cut of sound files decodes or fails; none reads past what it holds.
  for (const std::string& whole : {Raw("P6 3 2 255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12"),
                                   Raw("P4 9 2\n\xFF\x80\x00\x00"), std::string("P3 1 2 9 1 2 3 4 5 6"),
                                   std::string("P1 3 1 0 1 1"), Raw("P5 2 1 65535\n\xFF\xFF\x80\x00")}) {
    // Every prefix from 0 bytes up to one short of the whole file is tried. A prefix that happens
    // to decode is allowed; a failure must always say why.
    for (size_t size = 0; size < whole.size(); ++size) {
      PageImage image;
      std::string error;
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      if (!DecodeImageBytes(cut, &image, &error)) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
  for (const auto& [what, bytes] : cases) {
    // Only the JBIG2 case can be empty, when no test data is present.
    if (bytes.empty()) continue;
    SCOPED_TRACE(what);
    PageImage image;
    std::string error;
    // Each case must be refused with a message, including headers whose sizes would overflow or
    // exceed the host's limits, and a PNG with no chunks.
    EXPECT_FALSE(DecodeImageBytes(Bytes(bytes), &image, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PageImageFilesTest, MalformedFieldsAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("format": 7, "pixels": [[1]])", "format"},
      {R"("pixels": [[1]])", "format"},
      {R"("format": 8, "pixels": [[1, 2], [3]])", "pixels"},
      {R"("format": 8, "pixels": [[256]])", "pixels"},
      {R"("format": 1, "pixels": [[2]])", "pixels"},
      {R"("format": 8, "pixels": [[-1]])", "pixels"},
      {R"("format": 8, "pixels": [])", "pixels"},
      {R"("format": 8, "pixels": "")", "pixels"},
      {R"("format": 8, "pixels": [[1]], "palette": [1, "x"])", "palette"},
      {R"("format": 8, "pixels": [[1]], "filter": 3)", "filter"},
      {R"("format": 8, "pixels": [[1]], "filter": [3])", "filter"},
      {R"("format": 8, "pixels": [[1, 2]], "mask": [[1]])", "mask"},
      {R"("format": 8, "pixels": [[1, 2]], "width": 3)", "width"},
  };
  // Each case puts one image object with the given fields on a 10 by 10 page; loading must fail,
  // and the error must name the offending field. Both a missing format and the unknown format 7
  // must name "format".
  for (const auto& [fields, field] : cases) {
    SCOPED_TRACE(fields);
    Host host;
    Document* document = nullptr;
    std::string error;
    const std::string text =
        R"({"pages": [{"width": 10, "height": 10, "objects": [{"type": "image", )" + std::string(fields) + "}]}]}";
    EXPECT_FALSE(LoadDocument(json::parse(text), "d", &host, &document, &error));
    EXPECT_NE(error.find(field), std::string::npos) << error;
  }
}

// The format 24 pixel values are 0xRRGGBB in decimal: 16711680 is 0xFF0000 and 65280 is 0x00FF00.
// The first matrix maps the unit square to page x and y 10 to 30.
TEST(PageImagePaintTest, PixelsPaintThroughTheMatrixWithMaskAndOpacity) {
  // 2 x 2: red, green over blue, white; the mask hides the white pixel.
  Host host;
  Document* document = nullptr;
  std::string error;
  const json file = json::parse(R"({"pages": [{"width": 40, "height": 40, "objects": [
      {"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]], "mask": [[255, 255], [255, 0]],
       "matrix": [20, 0, 0, 20, 10, 10]},
      {"type": "image", "format": 24, "pixels": [[0]], "opacity": 0.5, "matrix": [4, 0, 0, 4, 0, 0]}]}]})");
  ASSERT_TRUE(LoadDocument(file, "d", &host, &document, &error)) << error;
  auto surface = platform::Surface::Create(40, 40);
  // Only the low 24 bits are compared below, so the background reads as 0xFFFF00.
  surface->Fill(0xFFFFFF00);
  platform::DeviceContext dc(surface.get());
  const Matrix to_device{1, 0, 0, -1, 0, 40};  // page y up, device y down
  // Slots are painted in order from the bottom, so a later object paints over an earlier one.
  for (const ObjectList::Slot& slot : document->pages()[0]->objects().slots()) {
    RenderObject(*slot.object, to_device, dc);
  }
  // The image's first row lies at the top of its square.
  EXPECT_EQ(surface->PixelAt(15, 15) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(surface->PixelAt(25, 15) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(surface->PixelAt(15, 25) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(surface->PixelAt(25, 25) & 0xFFFFFF, 0xFFFF00u);  // masked out: the background
  EXPECT_EQ(surface->PixelAt(5, 5) & 0xFFFFFF, 0xFFFF00u);    // outside every image
  // The second image's matrix covers page 0 to 4, which is device y 36 to 40, so (2,38) is inside
  // it.
  const uint32_t half = surface->PixelAt(2, 38) & 0xFFFFFF;   // black at half opacity over yellow
  EXPECT_NEAR(static_cast<int>(half >> 16), 0x80, 1);
  EXPECT_EQ(half & 0xFF, 0u);
}

TEST(PageImageResultTest, Jbig2ImagesGiveTheDigestOfTheirReferenceRows) {
  ZV_REQUIRE_TESTDATA();
  // The and-xnor composites are pages whose row ends a decoder may leave set.
  for (const char* name : {"bitmap", "bitmap-composite-and-xnor", "bitmap-composite-and-xnor-refine"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> pbm = testdata::Read(std::string("jbig2/") + name + ".pbm");
    // The header "P4\n399 400\n" is exactly 11 bytes, so the digest covers only the packed rows. A
    // 399-pixel row takes 50 bytes, which leaves one spare bit at each row's end.
    ASSERT_EQ(std::string(pbm.begin(), pbm.begin() + 11), "P4\n399 400\n");
    uint8_t digest[32];
    ZV_SHA256_Digest(pbm.data() + 11, pbm.size() - 11, digest);
    char hex[65];
    // Each snprintf call writes two lowercase digits and a zero, so the last call's zero lands in
    // hex[64].
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);

    ImageData data;
    data.image = std::make_shared<PageImage>();
    std::string error;
    ASSERT_TRUE(DecodeImageBytes(testdata::Read(std::string("jbig2/") + name + ".jbig2"), data.image.get(), &error))
        << error;
    json out;
    // Two decode paths must agree with the reference rows: the sha256 that PageImageToJson
    // reports, and the bitmap from DecodeJbig2Progressively.
    PageImageToJson(data, &out);
    EXPECT_EQ(out["format"], 1);
    EXPECT_EQ(out["sha256"], std::string(hex, 64));
    HostBitmap progressive;
    ASSERT_TRUE(DecodeJbig2Progressively(data.image->jbig2, &progressive));
    EXPECT_EQ(BitmapSha256(progressive), std::string(hex, 64));
  }
}

TEST(PageImageRunTest, ImagesAreWrittenAsPngFilesThatPngtopnmReadsBack) {
  TempDir dir;
  // The length is given because the pixels hold zero bytes: 11 header bytes plus 2 * 2 * 3 pixel
  // bytes makes 23.
  const std::string ppm("P6\n2 2\n255\n\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30", 23);
  std::ofstream(dir.Path("picture.ppm"), std::ios::binary) << ppm;
  const std::string pgm("P5\n3 1\n255\n\x00\x80\xFF", 14);
  std::ofstream(dir.Path("grey.pgm"), std::ios::binary) << pgm;
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 100, "height": 100, "objects": [
      {"type": "image", "pixels": "picture.ppm", "matrix": [40, 0, 0, 40, 10, 10]},
      {"type": "path", "path": "M 0 0 L 5 5"},
      {"type": "image", "pixels": "grey.pgm", "mask": [[255, 128, 0]], "matrix": [30, 0, 0, 10, 60, 60]}]}]})");
  std::system(("mkdir -p '" + dir.Path("images") + "'").c_str());
  // Image files are named by 1-based page and object numbers, and the path counts as object 2, so
  // the images are object1 and object3.
  const Outcome run = RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--out", dir.Path("out.json"),
                                  "--images", dir.Path("images")},
                                 dir);
  ASSERT_EQ(run.code, 0) << run.err;
  // RGB pictures read back byte for byte; the masked one keeps its colours.
  EXPECT_EQ(Netpbm("pngtopnm", ReadAll(dir.Path("images/page1-object1.png")), dir), Bytes(ppm));
  const std::vector<uint8_t> grey = Netpbm("pngtopnm", ReadAll(dir.Path("images/page1-object3.png")), dir);
  PageImage read_back, source;
  std::string error;
  ASSERT_TRUE(DecodeImageBytes(grey, &read_back, &error)) << error;
  ASSERT_TRUE(DecodeImageBytes(Bytes(pgm), &source, &error)) << error;
  // The grey picture is compared by the pixels it shows, not byte for byte.
  EXPECT_EQ(Shown(read_back.bitmap), Shown(source.bitmap));
  // With -alpha, pngtopnm writes the alpha as a PGM, so its last three bytes are the mask row 255,
  // 128, 0.
  const std::vector<uint8_t> alpha = Netpbm("pngtopnm -alpha", ReadAll(dir.Path("images/page1-object3.png")), dir);
  ASSERT_GE(alpha.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(alpha.end() - 3, alpha.end()), (std::vector<uint8_t>{255, 128, 0}));

  std::ifstream result(dir.Path("out.json"));
  const json out = json::parse(result);
  // Object indexes here are 0-based: objects[0] is the PPM, objects[2] the masked PGM.
  const json& objects = out["document"]["pages"][0]["objects"];
  EXPECT_EQ(objects[0]["format"], 24);
  EXPECT_EQ(objects[0]["width"], 2);
  EXPECT_EQ(objects[2]["format"], 8);
  EXPECT_TRUE(objects[2].contains("maskSha256"));

  // A file that is not there stops the run before the script.
  const Outcome missing = RunProgram(
      {"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc",
       dir.Write("bad.json", R"({"pages": [{"width": 9, "height": 9, "objects": [{"type": "image", "pixels": "no.png"}]}]})"),
       "--out", dir.Path("bad-out.json")},
      dir);
  // Exit code 2 comes with an error that names the JSON path of the missing pixels file.
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("pages[0].objects[0].pixels"), std::string::npos) << missing.err;
}

// Pixels that carry their own alpha (format 544) keep it in the written PNG,
// times the mask where there is one, as the page paints them; netpbm reads
// the colours and the alpha back.
TEST(PageImageRunTest, ImagesWithAlphaAreWrittenWithIt) {
  TempDir dir;
  // The format 544 values are 0xAARRGGBB. 2164195328 is 0x80FF0000 (alpha 128, red), 16777215 is
  // 0x00FFFFFF (alpha 0, white), 4278255360 is 0xFF00FF00 and 1073742079 is 0x400000FF (alpha 64).
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 100, "height": 100, "objects": [
      {"type": "image", "format": 544, "pixels": [[2164195328, 16777215], [4278255360, 1073742079]],
       "matrix": [40, 0, 0, 40, 10, 10]},
      {"type": "image", "format": 544, "pixels": [[2164195328, 16777215], [4278255360, 1073742079]],
       "mask": [[128, 255], [255, 0]], "matrix": [40, 0, 0, 40, 50, 50]}]}]})");
  const Outcome run = RunProgram({"run", "--plugin", PAGEWRIGHT_PLUGIN, "--doc", doc, "--out", dir.Path("out.json"),
                                  "--images", dir.Path("images")},
                                 dir);
  ASSERT_EQ(run.code, 0) << run.err;
  // The colours come back in full even where alpha is 0.
  const std::vector<uint8_t> colours = Bytes(Raw("P6\n2 2\n255\n\xFF\0\0\xFF\xFF\xFF\0\xFF\0\0\0\xFF"));
  struct Case {
    const char* file;
    std::vector<uint8_t> alpha;
  } cases[] = {{"images/page1-object1.png", {128, 0, 255, 64}}, {"images/page1-object2.png", {64, 0, 255, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> png = ReadAll(dir.Path(c.file));
    EXPECT_EQ(Netpbm("pngtopnm", png, dir), colours);
    const std::vector<uint8_t> alpha = Netpbm("pngtopnm -alpha", png, dir);
    ASSERT_GE(alpha.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(alpha.end() - 4, alpha.end()), c.alpha);
  }
}


}  // namespace
}  // namespace hostsim
