/*
 * Tests of the JPEG module, run on three sources: the test-data files, pictures made here, and
 * reference output from djpeg, cjpeg and exiftool run through oracle::Run in a scratch folder. The
 * helpers DecodeAll, DecodeInOneCall and DecodeProgressively each build their own
 * CCodec_JpegModule, decode one buffer and give back plain structs, so tests only compare values.
 * JpegTable says how each file in the jpg test folder must behave, and the real-files test fails
 * on any file missing from it. Further tests cover row access in and out of order, scaling,
 * fed-in-pieces decoding, encoding, metadata segments and the limits on hostile sizes and scan
 * counts.
 */
#include "codec/jpeg_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/image_attributes.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_support.h"
#include "codec/scanline_decoder.h"
#include "codec/tests/image_oracle.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"
#include "core/tests/oracle_tools.h"
#include "graphics/dib.h"
#include "testdata/testdata.h"

namespace {

using codec_test::Bytes;

// The result of one decode. When created is false the decoder was refused and every other field
// keeps its default, which the kNoDecoder checks rely on.
struct Decoded {
  bool created = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  int32_t rows_read = 0;  // rows before the first null one
  Bytes pixels;           // rows of width * components bytes
  bool ordered = false;   // SetPixelOrder's answer
};

// The rows from GetScanline, or (`into`) written by ReadScanlineInto; in
// `order` when one is given and the decoder gives it.
Decoded DecodeAll(const Bytes& data, bool transform = true, int32_t scale = 1, bool into = false,
                  const CodecPixelOrder* order = nullptr) {
  // Each call makes its own module and decoder, so no state carries over between calls. Zero
  // width, height and components leave them to the file; the test below shows that asking for more
  // than the file has is refused.
  CCodec_JpegModule module;
  Decoded out;
  ICodec_ScanlineDecoder* decoder =
      module.CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), 0, 0, 0, transform);
  if (!decoder) return out;
  out.created = true;
  // The order is set before any size change or row read. A refused order is recorded as false and
  // the rows stay in the file's own layout.
  if (order) out.ordered = decoder->SetPixelOrder(*order);
  if (scale > 1) {
    // The request is rounded up, e.g. a width of 75 at scale 2 asks for (75 + 1) / 2 = 38. The
    // output size is then read back from the decoder rather than taken from the request.
    decoder->SetOutputSize((decoder->GetOutputWidth() + scale - 1) / scale,
                           (decoder->GetOutputHeight() + scale - 1) / scale);
  }
  out.width = decoder->GetOutputWidth();
  out.height = decoder->GetOutputHeight();
  out.components = decoder->GetComponentCount();
  // e.g. 40 pixels of RGB give 120 bytes a row. With a pixel order, components is read after
  // SetPixelOrder, so kBgra rows hold 4 bytes a pixel.
  const size_t row_bytes = static_cast<size_t>(out.width) * out.components;
  Bytes buffer(row_bytes);
  for (int32_t y = 0; y < out.height; ++y) {
    // A false from ReadScanlineInto becomes a null row, so both ways of reading stop at the same
    // row and can be compared.
    const uint8_t* row = into ? (decoder->ReadScanlineInto(y, buffer.data()) ? buffer.data() : nullptr)
                              : decoder->GetScanline(y);
    // The first failing row ends the read. rows_read then counts only the good rows, which is what
    // the kRowsFail entries check against the height.
    if (!row) break;
    out.pixels.insert(out.pixels.end(), row, row + row_bytes);
    ++out.rows_read;
  }
  // The decoder is released through CCodec_JpegDecoder, the type the module's decoder is cast to.
  static_cast<CCodec_JpegDecoder*>(decoder)->Release();
  return out;
}

// Every row asked of the decoder by one ReadScanlinesInto call, in `order`,
// into an image kept bottom up with two bytes of padding a row: the rows top
// down without the padding, and whether the call succeeded.
struct OneCall {
  bool ok = false;
  Bytes pixels;
};
// The negative pitch puts row y at top - y * pitch, so the top row ends up last in memory. e.g.
// with 3 rows and a pitch of 122, row 0 sits at byte 244, row 1 at 122 and row 2 at 0.
OneCall DecodeInOneCall(const Bytes& data, CodecPixelOrder order) {
  CCodec_JpegModule module;
  OneCall out;
  ICodec_ScanlineDecoder* decoder =
      module.CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), 0, 0, 0, true);
  if (!decoder) return out;
  // When the order is refused, as for CMYK, ok stays false and pixels stays empty.
  if (decoder->SetPixelOrder(order)) {
    const int32_t height = decoder->GetOutputHeight();
    const size_t row_bytes = static_cast<size_t>(decoder->GetOutputWidth()) * decoder->GetComponentCount();
    const auto pitch = static_cast<ptrdiff_t>(row_bytes + 2);
    // The 0xEE fill marks the two padding bytes of each row, so the check below catches any write
    // past row_bytes.
    Bytes image(static_cast<size_t>(pitch) * height, 0xEE);
    // With a height of zero there is no last row, and top stays at the start of the empty image.
    uint8_t* top = height ? image.data() + (height - 1) * pitch : image.data();
    out.ok = decoder->ReadScanlinesInto(0, height, top, -pitch);
    // Rows are read back only after a successful call; on failure the image's contents are not
    // checked.
    for (int32_t y = 0; out.ok && y < height; ++y) {
      const uint8_t* row = top - y * pitch;
      out.pixels.insert(out.pixels.end(), row, row + row_bytes);
      // The padding is left alone.
      EXPECT_TRUE(row[row_bytes] == 0xEE && row[row_bytes + 1] == 0xEE) << y;
    }
  }
  static_cast<CCodec_JpegDecoder*>(decoder)->Release();
  return out;
}

// Grey or RGB rows in blue, green, red (, alpha 255) order.
Bytes InOrder(const Decoded& decoded, CodecPixelOrder order) {
  // Builds the expected ordered bytes from a plain decode. A grey sample is repeated three times
  // and RGB is reversed, e.g. grey 0x40 gives 40 40 40 (and FF for kBgra). Only 1 or 3 components
  // reach here, because the callers skip CMYK.
  Bytes out;
  const size_t pixels = decoded.pixels.size() / static_cast<size_t>(decoded.components);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &decoded.pixels[i * decoded.components];
    const uint8_t red = p[0], green = decoded.components == 3 ? p[1] : p[0], blue = decoded.components == 3 ? p[2] : p[0];
    out.insert(out.end(), {blue, green, red});
    if (order == CodecPixelOrder::kBgra) out.push_back(255);
  }
  return out;
}

// A binary PNM (P5 or P6) as djpeg writes it.
image_oracle::Image ReadPnm(const Bytes& file) {
  image_oracle::Image image;
  size_t at = 0;
  // Each call skips whitespace, then takes characters up to the next whitespace; std::stoul below
  // throws when the width or height field is not a number.
  auto word = [&]() {
    while (at < file.size() && std::isspace(file[at])) ++at;
    std::string text;
    while (at < file.size() && !std::isspace(file[at])) text += static_cast<char>(file[at++]);
    return text;
  };
  const std::string magic = word();
  // An unknown magic gives 0 channels, which makes ok false below.
  image.channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  image.width = static_cast<uint32_t>(std::stoul(word()));
  image.height = static_cast<uint32_t>(std::stoul(word()));
  // The maximum sample value is read and discarded.
  word();
  // Skips the single whitespace byte between the header and the samples.
  ++at;
  image.row_bytes = image.width * image.channels;
  image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  // The rest of the file must be exactly width * channels * height bytes: a short or padded file
  // is not ok.
  image.ok = image.channels && image.pixels.size() == image.row_bytes * image.height;
  return image;
}

// Runs djpeg with the given options into a scratch folder and reads back its PNM. A failed run
// gives a default-built Image; ExpectSamePixels asserts on ok.
image_oracle::Image Djpeg(const std::string& path, const std::string& options = "") {
  oracle::ScratchFolder folder;
  if (!oracle::Run("djpeg " + options + " -pnm -outfile '" + (folder / "out.pnm") + "' '" + path + "' 2>/dev/null")) {
    return {};
  }
  return ReadPnm(oracle::ReadFile(folder / "out.pnm"));
}

// Size, component count and row count are asserted first, so the pixel comparison only runs on
// buffers of the same shape. A decode cut short fails on rows_read.
void ExpectSamePixels(const Decoded& decoded, const image_oracle::Image& reference, const std::string& name) {
  ASSERT_TRUE(reference.ok) << name;
  ASSERT_EQ(static_cast<uint32_t>(decoded.width), reference.width) << name;
  ASSERT_EQ(static_cast<uint32_t>(decoded.height), reference.height) << name;
  ASSERT_EQ(decoded.components, reference.channels) << name;
  ASSERT_EQ(decoded.rows_read, decoded.height) << name;
  EXPECT_TRUE(decoded.pixels == reference.pixels) << name;
}

// Skips entries starting with a dot (".", ".." and hidden files) and the reference images, then
// sorts so the test visits files in a fixed order. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.' && name.find(".djpeg.png") == std::string::npos) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// How a test file must behave when decoded, as looked up in JpegTable.
enum class Expect {
  kReference,  // the same pixels as <name>.djpeg.png
  kNaiveCmyk,  // CMYK whose c * k / 255 ... are djpeg's RGB
  kNoDecoder,  // refused at set-up, header read fails too
  kRowsFail,   // set up, but rows fail part-way
};

// Built once on first use. The real-files test also checks that the number of files compared
// equals the table's size, so an entry without a file fails too.
const std::map<std::string, Expect>& JpegTable() {
  static const std::map<std::string, Expect> table = {
      {"12-bit-progressive.jpg", Expect::kNoDecoder},
      {"12-bit.jpg", Expect::kNoDecoder},
      {"buggie-cmyk.jpg", Expect::kNaiveCmyk},
      {"clusterfuzz-testcase-minimized-FuzzJPEGLoader-5874221639335936", Expect::kNoDecoder},
      {"gradient_empty_icc.jpg", Expect::kReference},
      {"grayscale_app14.jpg", Expect::kReference},
      {"grayscale_mcu.jpg", Expect::kReference},
      {"non_ascii_app.jpg", Expect::kReference},
      {"odd-restart.jpg", Expect::kReference},
      {"oss-fuzz-testcase-59785.jpg", Expect::kNoDecoder},
      {"oss-fuzz-testcase-62584.jpg", Expect::kNoDecoder},
      {"oss-fuzz-testcase-63815.jpg", Expect::kRowsFail},
      {"random_bytes_between_segments.jpg", Expect::kReference},
      {"rgb24.jpg", Expect::kReference},
      {"rgb_components.jpg", Expect::kReference},
      {"several_scans.jpg", Expect::kReference},
      {"several_scans_odd_number_mcu.jpg", Expect::kReference},
      {"spectral_selection.jpg", Expect::kReference},
      {"successive_approximation.jpg", Expect::kReference},
      {"ycck-1111.jpg", Expect::kNaiveCmyk},
      {"ycck-2111.jpg", Expect::kNaiveCmyk},
      {"ycck-2112.jpg", Expect::kNaiveCmyk},
  };
  return table;
}

// For each file: a plain decode, an in-place decode, ordered decodes and one-call decodes must all
// agree, and then the file's Expect case is checked against the reference or LoadInfo.
TEST(JpegRealFilesTest, EveryFileDecodesAsTheReferenceSays) {
  ZV_REQUIRE_TESTDATA();
  const std::vector<std::string> files = FilesOf(testdata::Path("jpg"));
  int compared = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    auto it = JpegTable().find(name);
    // ASSERT ends the whole test at the first unknown file, so new test data needs an entry first.
    ASSERT_NE(it, JpegTable().end()) << "a file the table does not know";
    const Bytes data = testdata::Read("jpg/" + name);
    const Decoded decoded = DecodeAll(data);
    // Rows decoded in place are the same rows, and fail where they fail.
    const Decoded in_place = DecodeAll(data, true, 1, true);
    EXPECT_EQ(in_place.pixels, decoded.pixels);
    EXPECT_EQ(in_place.rows_read, decoded.rows_read);
    // Rows asked in a caller's order are the same pixels, and fail where
    // they fail; CMYK is left to the caller.
    for (const CodecPixelOrder order : {CodecPixelOrder::kBgr, CodecPixelOrder::kBgra}) {
      const Decoded ordered = DecodeAll(data, true, 1, true, &order);
      // For a file without a decoder, DecodeAll returns before SetPixelOrder, so ordered stays
      // false there too.
      if (!decoded.created || decoded.components == 4) {
        EXPECT_FALSE(ordered.ordered);
        continue;
      }
      ASSERT_TRUE(ordered.ordered);
      // kBgra adds an alpha byte, giving 4 components; kBgr gives 3.
      EXPECT_EQ(ordered.components, order == CodecPixelOrder::kBgra ? 4 : 3);
      EXPECT_EQ(ordered.rows_read, decoded.rows_read);
      EXPECT_TRUE(ordered.pixels == InOrder(decoded, order));
      // All rows by one call (as decode_image and hostsim read them): the
      // same pixels, or a failure where a row fails.
      const OneCall whole = DecodeInOneCall(data, order);
      // The single call must succeed exactly when every row decoded on its own, and fail when any
      // row fails.
      EXPECT_EQ(whole.ok, decoded.rows_read == decoded.height);
      if (whole.ok) {
        EXPECT_TRUE(whole.pixels == ordered.pixels);
      }
    }
    CCodec_JpegModule module;
    int32_t width = 0, height = 0, components = 0, bits = 0;
    bool transformed = false;
    // LoadInfo reads the header separately from the decoder; the profile and attribute outputs are
    // not asked for here.
    const bool info = module.LoadInfo(data.data(), static_cast<uint32_t>(data.size()), &width, &height, &components,
                                      &bits, &transformed, nullptr, nullptr, nullptr);
    switch (it->second) {
      case Expect::kReference: {
        // Drops the four characters of ".jpg", e.g. "rgb24.jpg" becomes "rgb24.djpeg.png". Only
        // kReference entries get here.
        const std::string reference = name.substr(0, name.size() - 4) + ".djpeg.png";
        ExpectSamePixels(decoded, image_oracle::Read(testdata::Read("jpg/" + reference)), name);
        EXPECT_TRUE(info);
        EXPECT_EQ(width, decoded.width);
        // Every reference file is 8 bits a sample; the 12-bit files are in the kNoDecoder group.
        EXPECT_EQ(bits, 8);
        break;
      }
      case Expect::kNaiveCmyk: {
        ASSERT_EQ(decoded.components, 4);
        ASSERT_EQ(decoded.rows_read, decoded.height);
        const image_oracle::Image rgb = Djpeg(testdata::Path("jpg/" + name));
        ASSERT_TRUE(rgb.ok);
        // djpeg's output holds 3 bytes a pixel against the decoder's 4, so both must cover the
        // same number of pixels.
        ASSERT_EQ(rgb.pixels.size() / 3, decoded.pixels.size() / 4);
        int mismatches = 0;
        for (size_t i = 0; i < rgb.pixels.size() / 3; ++i) {
          const uint8_t* cmyk = &decoded.pixels[i * 4];
          for (int c = 0; c < 3; ++c) {
            // e.g. c = 200 and k = 128 give 200 * 128 / 255 = 100.39, rounded to 100.
            const int expected = static_cast<int>(cmyk[c] * cmyk[3] / 255.0 + 0.5);
            mismatches += expected != rgb.pixels[i * 3 + c];
          }
        }
        EXPECT_EQ(mismatches, 0);
        // All four are Adobe YCCK.
        EXPECT_TRUE(info && transformed && components == 4);
        break;
      }
      case Expect::kNoDecoder:
        EXPECT_FALSE(decoded.created);
        EXPECT_FALSE(info);
        break;
      case Expect::kRowsFail:
        EXPECT_TRUE(decoded.created);
        EXPECT_LT(decoded.rows_read, decoded.height);
        break;
    }
    ++compared;
  }
  // An equal count shows every table entry was found on disk and checked.
  EXPECT_EQ(compared, static_cast<int>(JpegTable().size()));
  std::printf("[ jpg files compared: %d ]\n", compared);
}

// Feeds the data in random pieces, handing the unconsumed bytes back ahead of
// each new piece, as a caller receiving a download would.
struct ChunkedFeed {
  // Holds references, so the module and data must outlive the feed. offset is the next byte of
  // data not yet fed, and pending keeps the bytes last given to FeedInput alive in the struct
  // between feeds.
  CCodec_JpegModule& module;
  CCodec_JpegProgressive* context;
  const Bytes& data;
  std::mt19937 random;
  size_t offset = 0;
  Bytes pending;

  // Returns false once all data has been fed, which ends the caller's retry loops. Each piece is 1
  // to 700 bytes, capped by what is left; e.g. with 30 bytes unconsumed and a piece of 500,
  // FeedInput gets 530 bytes.
  bool FeedMore() {
    if (offset >= data.size()) return false;
    const size_t piece = std::min<size_t>(1 + random() % 700, data.size() - offset);
    const uint8_t* left = nullptr;
    const uint32_t count = module.GetAvailableInput(context, &left);
    // left points into the buffer fed last, so it is copied into next before pending is replaced.
    Bytes next(left, left + count);
    next.insert(next.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                data.begin() + static_cast<std::ptrdiff_t>(offset + piece));
    offset += piece;
    pending.swap(next);
    module.FeedInput(context, pending.data(), static_cast<uint32_t>(pending.size()));
    return true;
  }
};

// The seed fixes the piece sizes, so a seed always gives the same chunking. The header, the scan
// start and every row are retried after feeding more until they succeed or the data runs out.
Decoded DecodeProgressively(const Bytes& data, uint32_t seed) {
  CCodec_JpegModule module;
  Decoded out;
  CCodec_JpegProgressive* context = module.StartProgressive();
  if (!context) return out;
  ChunkedFeed feed{module, context, data, std::mt19937(seed), 0, {}};
  int32_t result = kCodecJpegNeedMoreInput;
  // Loops while the header needs more input and there is more to give; an error, success or the
  // end of the data ends it.
  while ((result = module.ReadHeader(context, &out.width, &out.height, &out.components, nullptr)) ==
             kCodecJpegNeedMoreInput &&
         feed.FeedMore()) {
  }
  if (result == kCodecJpegHeaderDone) {
    out.created = true;
    // StartScanline returns 0 while it cannot start yet; each retry feeds one more piece.
    while (!module.StartScanline(context, 1) && feed.FeedMore()) {
    }
    std::vector<uint8_t> row(static_cast<size_t>(out.width) * out.components);
    while (out.rows_read < out.height) {
      if (module.ReadScanline(context, row.data())) {
        out.pixels.insert(out.pixels.end(), row.begin(), row.end());
        ++out.rows_read;
      } else if (!feed.FeedMore()) {
        break;
      }
    }
  }
  // Called on every path once a context exists, whether the header failed or the rows ran short.
  module.FinishProgressive(context);
  return out;
}

// Only kReference files have a reference image. Seed 0 is checked against djpeg's pixels, and
// seeds 1 to 3 against seed 0.
TEST(JpegProgressiveTest, RandomChunksGiveTheSameImageAsOneFeed) {
  ZV_REQUIRE_TESTDATA();
  for (const auto& [name, expect] : JpegTable()) {
    if (expect != Expect::kReference) continue;
    SCOPED_TRACE(name);
    const Bytes data = testdata::Read("jpg/" + name);
    const Decoded whole = DecodeProgressively(data, 0);  // seed 0 still chunks; compare to the reference too
    const image_oracle::Image reference =
        image_oracle::Read(testdata::Read("jpg/" + name.substr(0, name.size() - 4) + ".djpeg.png"));
    ExpectSamePixels(whole, reference, name);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const Decoded chunked = DecodeProgressively(data, seed);
      EXPECT_EQ(chunked.pixels, whole.pixels);
    }
  }
}


// A photo-like picture: gradients with a little noise, B, G, R per pixel.
std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter> MakePicture(int32_t width, int32_t height, int32_t format) {
  // Fixed seed 7, so each call with the same arguments gives the same picture. e.g. byte x = 4 of
  // row 0 in a 3-byte format is (12 + 0 + 60) / 2 = 36 plus 0 to 4 noise; larger sums wrap in the
  // uint8_t cast. Gives null when Create fails.
  std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter> bitmap(new CZV_DIBitmap);
  if (!bitmap->Create(width, height, format)) return nullptr;
  std::mt19937 random(7);
  const int32_t bytes = ZV_FormatBpp(format) / 8;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetWritableScanline(y);
    for (int32_t x = 0; x < width * bytes; ++x) {
      row[x] = static_cast<uint8_t>((x * 3 + y * 5 + (x % bytes) * 60) / 2 + random() % 5);
    }
  }
  return bitmap;
}

// Gives empty Bytes when the module refuses the encode. An empty profile is passed as null, and
// the module's output buffer goes through codec_test::Take to come back as Bytes.
Bytes Encode(const CZV_DIBSource* bitmap, int32_t quality = 75, const Bytes& icc = {},
             const CCodec_ImageAttributes* attributes = nullptr) {
  CCodec_JpegModule module;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  if (!module.Encode(bitmap, &out, &size, quality, icc.empty() ? nullptr : icc.data(),
                     static_cast<uint32_t>(icc.size()), attributes)) {
    return {};
  }
  return codec_test::Take(out, size);
}

// The segments of a JPEG up to its first scan: (marker, data).
std::vector<std::pair<int, Bytes>> Segments(const Bytes& jpeg) {
  // Starts after the two SOI bytes. Each segment's big-endian length counts its own two bytes, so
  // its data is length - 2 bytes from at + 4 and the next marker is at at + 2 + length. e.g. a
  // length of 16 at offset 2 gives data bytes 6 to 19 and the next marker at 20. Stops after the
  // first scan header or at a byte that is not 0xFF.
  std::vector<std::pair<int, Bytes>> segments;
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    const int marker = jpeg[at + 1];
    const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    segments.emplace_back(marker, Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                        jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)));
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return segments;
}

// Damaged and misused input: junk ahead of the start, a missing end marker, inputs too short to
// hold an image, and bad arguments to CreateDecoder.
TEST(JpegDecoderTest, JunkBeforeTheStartAndAMissingEnd) {
  auto picture = MakePicture(40, 24, ZV_FMT_RGB24);
  const Bytes jpeg = Encode(picture.get());
  ASSERT_FALSE(jpeg.empty());
  const Decoded plain = DecodeAll(jpeg);
  ASSERT_EQ(plain.rows_read, 24);

  // Five junk bytes go ahead of the real start; the decode must equal the plain one.
  Bytes junk = {0x00, 0xFF, 0x12, 0xD8, 0xFF};
  junk.insert(junk.end(), jpeg.begin(), jpeg.end());
  EXPECT_EQ(DecodeAll(junk).pixels, plain.pixels);

  // Without FF D9 the decoder reads the data as if its last two bytes were
  // FF D9, and leaves the caller's bytes alone.
  for (size_t cut : {size_t{2}, size_t{200}}) {
    // A cut of 2 removes only the end marker, while a cut of 200 also removes scan data. In both
    // cases patched overwrites the two bytes that are now last.
    const Bytes cut_off(jpeg.begin(), jpeg.end() - static_cast<std::ptrdiff_t>(cut));
    // A copy kept to check that decoding leaves the caller's buffer unchanged.
    const Bytes before = cut_off;
    Bytes patched = cut_off;
    patched[patched.size() - 2] = 0xFF;
    patched[patched.size() - 1] = 0xD9;
    const Decoded decoded = DecodeAll(cut_off);
    EXPECT_EQ(cut_off, before);
    EXPECT_EQ(decoded.pixels, DecodeAll(patched).pixels);
    // All 24 rows still come back, even with 200 bytes missing.
    EXPECT_EQ(decoded.rows_read, 24);
  }
  // Too short to hold an image: refused, nothing read past the byte.
  for (const Bytes& tiny : {Bytes{0xFF}, Bytes{0xFF, 0xD8}, Bytes{0xFF, 0xD8, 0xFF}}) {
    EXPECT_FALSE(DecodeAll(tiny).created);
  }
  CCodec_JpegModule module;
  // Null data and zero size are both refused.
  EXPECT_EQ(module.CreateDecoder(nullptr, 10, 0, 0, 0, true), nullptr);
  EXPECT_EQ(module.CreateDecoder(jpeg.data(), 0, 0, 0, 0, true), nullptr);
  // Wider or more components than the file has: refused.
  EXPECT_EQ(module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 41, 0, 0, true), nullptr);
  // 41 is one wider than the 40-pixel image, and 4 components is one more than its 3.
  EXPECT_EQ(module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0, 0, 4, true), nullptr);
}

// Rows in place mixed with GetScanline, backwards (a restart), with a row
// cache (a copy) and out of range.
TEST(JpegDecoderTest, RowsInPlaceMixWithGetScanline) {
  auto picture = MakePicture(40, 24, ZV_FMT_RGB24);
  const Bytes jpeg = Encode(picture.get());
  const Decoded plain = DecodeAll(jpeg);
  ASSERT_EQ(plain.rows_read, 24);
  // 120 bytes is one row of 40 RGB pixels.
  auto row_of = [&](int32_t y) { return Bytes(plain.pixels.begin() + y * 120, plain.pixels.begin() + (y + 1) * 120); };
  CCodec_JpegModule module;
  auto* decoder = static_cast<CCodec_JpegDecoder*>(
      module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0, 0, 0, true));
  ASSERT_NE(decoder, nullptr);
  Bytes row(120);
  // Going from 5 back to 3 and from 3 back to 0 moves backwards, which the test's comment calls a
  // restart; 23 jumps forward past unread rows.
  for (int32_t y : {0, 1, 2, 5, 3, 0, 23}) {
    ASSERT_TRUE(decoder->ReadScanlineInto(y, row.data())) << y;
    EXPECT_EQ(row, row_of(y)) << y;
    const uint8_t* again = decoder->GetScanline(y);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, again + 120), row_of(y)) << y;
  }
  // 24 is one past the last row and -1 is before the first; both fail.
  EXPECT_FALSE(decoder->ReadScanlineInto(24, row.data()));
  EXPECT_FALSE(decoder->ReadScanlineInto(-1, row.data()));
  // Asking for the same size again is accepted; once all rows are read, the cache holds all 24.
  ASSERT_TRUE(decoder->SetOutputSize(40, 24));
  for (int32_t y = 0; y < 24; ++y) {
    ASSERT_TRUE(decoder->ReadScanlineInto(y, row.data()));
    EXPECT_EQ(row, row_of(y)) << y;
  }
  EXPECT_EQ(decoder->GetCachedRowCount(), 24);
  // Asked for another order part-way, with cached rows: every row comes again
  // from the decoding, in the new order.
  ASSERT_TRUE(decoder->SetPixelOrder(CodecPixelOrder::kBgr));
  // The order change empties the cache.
  EXPECT_EQ(decoder->GetCachedRowCount(), 0);
  for (int32_t y : {7, 0, 23}) {
    ASSERT_TRUE(decoder->ReadScanlineInto(y, row.data())) << y;
    const Bytes plain_row = row_of(y);
    for (int32_t x = 0; x < 40; ++x) {
      // Blue and red trade places while green stays; e.g. a plain pixel R, G, B is read back as B,
      // G, R.
      ASSERT_EQ(row[3 * x], plain_row[3 * x + 2]);
      ASSERT_EQ(row[3 * x + 2], plain_row[3 * x]);
    }
  }
  decoder->Release();
}

// Several rows a call: from where the decoding stands, from a row it is not
// at (a restart), through a row cache, at a reduced size, and ranges that
// leave the image.
TEST(JpegDecoderTest, SeveralRowsACall) {
  auto picture = MakePicture(40, 38, ZV_FMT_RGB24);
  const Bytes jpeg = Encode(picture.get());
  const Decoded plain = DecodeAll(jpeg);
  ASSERT_EQ(plain.rows_read, 38);
  // Slices rows first .. first + count - 1 out of a plain decode, using that decode's own row
  // size.
  auto rows_of = [&](const Decoded& d, int32_t first, int32_t count) {
    const size_t row_bytes = static_cast<size_t>(d.width) * d.components;
    return Bytes(d.pixels.begin() + first * row_bytes, d.pixels.begin() + (first + count) * row_bytes);
  };
  CCodec_JpegModule module;
  auto* decoder = static_cast<CCodec_JpegDecoder*>(
      module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0, 0, 0, true));
  ASSERT_NE(decoder, nullptr);
  Bytes rows(120 * 38);
  struct Range {
    int32_t first, count;
  } ranges[] = {{0, 3}, {3, 20}, {23, 15}, {10, 5}, {15, 1}, {2, 36}};
  for (const Range& r : ranges) {
    ASSERT_TRUE(decoder->ReadScanlinesInto(r.first, r.count, rows.data(), 120)) << r.first;
    EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 120 * r.count), rows_of(plain, r.first, r.count)) << r.first;
  }
  // Ranges past either end, or of a negative count, write nothing.
  std::fill(rows.begin(), rows.end(), 0xEE);
  // {30, 9} ends one row past the image; {1, INT32_MAX} has a count so large that first + count
  // passes the int32 range.
  for (const Range& r : {Range{30, 9}, Range{-1, 2}, Range{0, -1}, Range{38, 1}, Range{1, INT32_MAX}}) {
    EXPECT_FALSE(decoder->ReadScanlinesInto(r.first, r.count, rows.data(), 120)) << r.first;
  }
  // An empty range at the end is accepted. The check after it shows that neither it nor any
  // refused range wrote a byte.
  EXPECT_TRUE(decoder->ReadScanlinesInto(38, 0, rows.data(), 120));
  EXPECT_EQ(rows, Bytes(rows.size(), 0xEE));
  // With a row cache the rows are copies of the cached ones.
  ASSERT_TRUE(decoder->SetOutputSize(40, 38));
  ASSERT_TRUE(decoder->ReadScanlinesInto(0, 38, rows.data(), 120));
  EXPECT_EQ(rows, plain.pixels);
  EXPECT_EQ(decoder->GetCachedRowCount(), 38);
  // Halved: 20 x 19, as GetScanline gives them.
  decoder->SetOutputSize(20, 19);
  // Drops the rows cached at full size before reading at the new size.
  decoder->DropRowCache();
  // Scale 2 of 40 x 38 is (40 + 1) / 2 = 20 by (38 + 1) / 2 = 19, the size set just above.
  const Decoded halved = DecodeAll(jpeg, true, 2);
  ASSERT_EQ(decoder->GetOutputHeight(), 19);
  // 60 bytes is a row of 20 RGB pixels.
  ASSERT_TRUE(decoder->ReadScanlinesInto(0, 19, rows.data(), 60));
  EXPECT_EQ(Bytes(rows.begin(), rows.begin() + 60 * 19), halved.pixels);
  decoder->Release();
}

TEST(JpegDecoderTest, DownScaleFactors) {
  struct Case {
    int32_t width, height, expected;
  } cases[] = {{300, 300, 1}, {150, 150, 2}, {100, 100, 2}, {75, 75, 4}, {60, 60, 4},
               {30, 30, 8},   {1, 1, 8},     {0, 0, 8},     {0, 100, 2}, {300, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CCodec_JpegDecoder::DownScaleFactor(300, 300, c.width, c.height), c.expected)
        << c.width << " x " << c.height;
  }
}

// Compares rows at scales 1/2, 1/4 and 1/8 with djpeg's at the same scale, and checks that the
// same rows in kBgra order match InOrder.
TEST(JpegDecoderTest, ScaledRowsAreDjpegs) {
  ZV_REQUIRE_TESTDATA();
  const std::string name = "jpg/several_scans_odd_number_mcu.jpg";
  const Bytes data = testdata::Read(name);
  for (int32_t scale : {2, 4, 8}) {
    SCOPED_TRACE(scale);
    const Decoded decoded = DecodeAll(data, true, scale);
    ExpectSamePixels(decoded, Djpeg(testdata::Path(name), "-scale 1/" + std::to_string(scale)), name);
    const CodecPixelOrder order = CodecPixelOrder::kBgra;
    const Decoded ordered = DecodeAll(data, true, scale, false, &order);
    EXPECT_TRUE(ordered.ordered && ordered.pixels == InOrder(decoded, order));
  }
  // A request of zero size asks for the smallest output; then back to full
  // size, which restarts the decoding.
  CCodec_JpegModule module;
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), 0, 0, 0, true);
  ASSERT_NE(decoder, nullptr);
  decoder->SetOutputSize(0, 0);
  // The file is 600 pixels wide, so the smallest output is 600 / 8 = 75.
  EXPECT_EQ(decoder->GetOutputWidth(), 75);
  // Row 74 is the last of 75 rows.
  ASSERT_NE(decoder->GetScanline(74), nullptr);
  decoder->SetOutputSize(600, 600);
  const uint8_t* row = decoder->GetScanline(0);
  ASSERT_NE(row, nullptr);
  const Decoded full = DecodeAll(data);
  // 1800 bytes is the first full-size row: 600 pixels of 3 bytes.
  EXPECT_EQ(Bytes(row, row + 1800), Bytes(full.pixels.begin(), full.pixels.begin() + 1800));
  EXPECT_GT(decoder->GetSourceOffset(), 0);
  static_cast<CCodec_JpegDecoder*>(decoder)->Release();
}

// A first feed of 100 bytes cannot complete the header; a later feed must, even when a segment
// skip spans both feeds. Garbage gives a lasting error.
TEST(JpegProgressiveTest, HeaderFromTheFirstHundredBytesNeedsMore) {
  auto picture = MakePicture(64, 48, ZV_FMT_RGB24);
  // A 3000-byte profile is far longer than the 100 bytes fed first.
  const Bytes icc(3000, 0x5A);
  const Bytes jpeg = Encode(picture.get(), 75, icc);  // the profile puts the frame header past 100 bytes
  CCodec_JpegModule module;
  CCodec_JpegProgressive* context = module.StartProgressive();
  ASSERT_NE(context, nullptr);
  module.FeedInput(context, jpeg.data(), 100);
  int32_t width = 0, height = 0, components = 0;
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &components, nullptr), kCodecJpegNeedMoreInput);
  // The skip of the long ICC segment goes past the first input: its rest is
  // taken off the front of the next.
  module.FeedInput(context, jpeg.data() + 100, static_cast<uint32_t>(jpeg.size() - 100));
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &components, nullptr), kCodecJpegHeaderDone);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(components, 3);
  module.FinishProgressive(context);

  // Garbage is an error, and stays one.
  context = module.StartProgressive();
  const Bytes garbage(64, 0x33);
  module.FeedInput(context, garbage.data(), static_cast<uint32_t>(garbage.size()));
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &components, nullptr), kCodecJpegHeaderError);
  // A second ReadHeader gives the same error rather than trying again.
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &components, nullptr), kCodecJpegHeaderError);
  // The scan cannot start after a header error either.
  EXPECT_EQ(module.StartScanline(context, 1), 0);
  module.FinishProgressive(context);
}

TEST(JpegEncoderTest, QualitySeventyFiveMatchesCjpeg) {
  oracle::ScratchFolder folder;
  // 24-bit, 32-bit and 8-bit grey bitmaps are each encoded here and by cjpeg at quality 75.
  for (int32_t format : {ZV_FMT_RGB24, ZV_FMT_RGB32, ZV_FMT_RGB8}) {
    SCOPED_TRACE(format);
    auto picture = MakePicture(97, 61, format);
    const Bytes ours = Encode(picture.get());
    ASSERT_FALSE(ours.empty());
    // The same samples as a PNM for cjpeg: R, G, B from B, G, R (, x).
    const bool grey = format == ZV_FMT_RGB8;
    // The PNM header uses a maximum sample value of 255; P5 is grey and P6 is RGB.
    std::string pnm = std::string(grey ? "P5" : "P6") + "\n97 61\n255\n";
    const int32_t bytes = ZV_FormatBpp(format) / 8;
    for (int32_t y = 0; y < 61; ++y) {
      const uint8_t* row = picture->GetScanline(y);
      for (int32_t x = 0; x < 97; ++x) {
        const uint8_t* pixel = row + x * bytes;
        if (grey) {
          pnm += static_cast<char>(pixel[0]);
        } else {
          pnm += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0])};
        }
      }
    }
    oracle::WriteText(folder / "in.pnm", pnm);
    ASSERT_TRUE(oracle::Run("cjpeg -quality 75 -outfile '" + (folder / "ref.jpg") + "' '" + (folder / "in.pnm") + "'"));
    // Decoded pixels are compared rather than file bytes, so only the image data must agree.
    const Decoded mine = DecodeAll(ours);
    const Decoded theirs = DecodeAll(oracle::ReadFile(folder / "ref.jpg"));
    ASSERT_EQ(mine.rows_read, 61);
    EXPECT_EQ(mine.pixels, theirs.pixels);
  }
  // Palettes and 1-bit bitmaps are refused.
  auto bits = MakePicture(8, 8, ZV_FMT_RGB8);
  // A palette makes the 8-bit bitmap a palette image, which the encoder refuses.
  bits->BuildDefaultPalette();
  EXPECT_TRUE(Encode(bits.get()).empty());
  CZV_DIBitmap one_bit;
  ASSERT_TRUE(one_bit.Create(8, 8, ZV_FMT_MASK1));
  EXPECT_TRUE(Encode(&one_bit).empty());
}

TEST(JpegEncoderTest, CmykIsStoredInvertedAndReadBack) {
  auto picture = MakePicture(16, 16, ZV_FMT_CMYK32);
  // Quality 100 keeps the loss small enough for the limit of 8 below.
  const Bytes jpeg = Encode(picture.get(), 100);
  const Decoded decoded = DecodeAll(jpeg);
  ASSERT_EQ(decoded.components, 4);
  ASSERT_EQ(decoded.rows_read, 16);
  int worst = 0;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t i = 0; i < 64; ++i) {
      // A row is 64 bytes, 16 pixels of 4; each decoded byte is inverted back before the
      // comparison.
      const int stored = 255 - decoded.pixels[static_cast<size_t>(y) * 64 + i];
      worst = std::max(worst, std::abs(stored - picture->GetScanline(y)[i]));
    }
  }
  EXPECT_LE(worst, 8);
}

TEST(JpegMetadataTest, AuthorTimeDensityIccAndExifRoundTrip) {
  auto picture = MakePicture(32, 32, ZV_FMT_RGB24);
  CCodec_ImageExtras extras;
  // A big-endian Exif TIFF structure with one ImageDescription entry.
  const std::string description = "written by the codec tests";
  Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x0E, 0, 2, 0, 0, 0,
                static_cast<uint8_t>(description.size() + 1), 0, 0, 0, 26, 0, 0, 0, 0};
  // The description text and its ending zero follow the fixed bytes above.
  exif.insert(exif.end(), description.begin(), description.end());
  exif.push_back(0);
  // The Exif bytes are copied into a block from ZV_Allocate for SetExifBlock.
  auto* block = static_cast<uint8_t*>(ZV_Allocate(exif.size(), 1, 0));
  std::memcpy(block, exif.data(), exif.size());
  extras.SetExifBlock(block, static_cast<uint32_t>(exif.size()));
  CCodec_ImageAttributes written;
  written.x_resolution = 300;
  written.y_resolution = 150;
  written.resolution_unit = kCodecUnitInch;
  // 304 characters are written; the check below reads back only the first 255.
  written.author = CZV_String8(std::string(300, 'a').append("tail").c_str());
  // 20 bytes copies the 19 characters and their ending zero.
  std::memcpy(written.time, "2024:05:06 07:08:09", 20);
  written.extras = &extras;
  // The profile comes from test data, so the test needs it from here on.
  ZV_REQUIRE_TESTDATA();
  const Bytes icc = testdata::Read("icc/extracted/icc-v4.jpg.icc");
  const Bytes jpeg = Encode(picture.get(), 90, icc, &written);
  ASSERT_FALSE(jpeg.empty());

  // The author record: L = 255, the first 255 bytes, 20, then the time.
  Bytes app3;
  for (const auto& [marker, data] : Segments(jpeg)) {
    if (marker == 0xE3) app3 = data;
  }
  // 277 bytes: a length byte of 255, the 255 author bytes, a length byte of 20, then 20 time bytes
  // with the zero. The time's length byte is at index 1 + 255 = 256.
  ASSERT_EQ(app3.size(), 1u + 255 + 1 + 20);
  EXPECT_EQ(app3[0], 255);
  EXPECT_EQ(app3[256], 20);
  // Bytes 257 to 275 are the 19 characters without the zero.
  EXPECT_EQ(std::string(app3.begin() + 257, app3.begin() + 276), "2024:05:06 07:08:09");

  CCodec_JpegModule module;
  CCodec_ImageExtras read_extras;
  CCodec_ImageAttributes read;
  read.extras = &read_extras;
  uint8_t* profile = nullptr;
  uint32_t profile_size = 0;
  int32_t width = 0, height = 0, components = 0, bits = 0;
  bool transformed = false;
  ASSERT_TRUE(module.LoadInfo(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &width, &height, &components, &bits,
                              &transformed, &profile, &profile_size, &read));
  EXPECT_EQ(codec_test::Take(profile, profile_size), icc);
  EXPECT_EQ(read.author, CZV_String8(std::string(255, 'a').c_str()));
  EXPECT_STREQ(read.time, "2024:05:06 07:08:09");
  EXPECT_EQ(read.x_resolution, 300);
  EXPECT_EQ(read.y_resolution, 150);
  EXPECT_EQ(read.resolution_unit, kCodecUnitInch);
  ASSERT_EQ(read_extras.GetExifSize(), exif.size());
  EXPECT_EQ(Bytes(read_extras.GetExifData(), read_extras.GetExifData() + exif.size()), exif);
  // An RGB encode is read back as transformed.
  EXPECT_TRUE(transformed);

  // exiftool reads the same.
  oracle::ScratchFolder folder;
  oracle::WriteFile(folder / "meta.jpg", jpeg);
  // Each tag's value comes out on its own line, in the order asked for.
  const std::string tags = oracle::Capture(
      "exiftool -s -s -s -JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit -EXIF:ImageDescription "
      "-ICC_Profile:ProfileDescription '" + (folder / "meta.jpg") + "'");
  EXPECT_EQ(tags, "300\n150\ninches\n" + description + "\nsRGB built-in\n");
}

TEST(JpegMetadataTest, IccChunking) {
  auto picture = MakePicture(8, 8, ZV_FMT_RGB24);
  // Exactly one chunk's worth: a full chunk and an empty one, both counting 2.
  const Bytes icc = oracle::Random(65519, 3);
  const Bytes jpeg = Encode(picture.get(), 75, icc);
  std::vector<Bytes> chunks;
  for (const auto& [marker, data] : Segments(jpeg)) {
    if (marker == 0xE2) chunks.push_back(data);
  }
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].size(), 14u + 65519);
  EXPECT_EQ(chunks[1].size(), 14u);
  // Byte 12 is the chunk's sequence number and byte 13 the chunk count.
  EXPECT_EQ(chunks[0][12], 1);
  EXPECT_EQ(chunks[1][12], 2);
  EXPECT_EQ(chunks[0][13], 2);
  EXPECT_EQ(chunks[1][13], 2);
  CCodec_JpegModule module;
  uint8_t* profile = nullptr;
  uint32_t size = 0;
  // Only the profile is asked for; every other output is null.
  ASSERT_TRUE(module.LoadInfo(jpeg.data(), static_cast<uint32_t>(jpeg.size()), nullptr, nullptr, nullptr, nullptr,
                              nullptr, &profile, &size, nullptr));
  EXPECT_EQ(codec_test::Take(profile, size), icc);

  // 255 chunks are too many: the profile is left out, the image written.
  const Bytes huge(255u * 65519u, 1);
  const Bytes without = Encode(picture.get(), 75, huge);
  ASSERT_FALSE(without.empty());
  for (const auto& segment : Segments(without)) EXPECT_NE(segment.first, 0xE2);
  EXPECT_EQ(DecodeAll(without).rows_read, 8);
}

// Splices segments (marker, data) in after the SOI of a JPEG.
Bytes WithSegments(const Bytes& jpeg, const std::vector<std::pair<int, Bytes>>& segments) {
  // Each segment gets a big-endian length of its data plus two, e.g. a 17-byte ICC chunk gives 00
  // 13. Everything is inserted between the SOI and the rest of the file.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& [marker, data] : segments) {
    const size_t length = data.size() + 2;
    out.insert(out.end(), {0xFF, static_cast<uint8_t>(marker), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length)});
    out.insert(out.end(), data.begin(), data.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(JpegMetadataTest, DamagedSegments) {
  auto picture = MakePicture(8, 8, ZV_FMT_RGB24);
  const Bytes jpeg = Encode(picture.get());
  CCodec_JpegModule module;
  struct Case {
    const char* what;
    std::vector<std::pair<int, Bytes>> segments;
    bool ok;
    std::string author;
    std::string time;
  };
  // A chunk with the 12-byte identifier and its zero, the given sequence and count, then three
  // bytes of profile data.
  auto icc_chunk = [](int sequence, int count) {
    Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, static_cast<uint8_t>(sequence),
                   static_cast<uint8_t>(count), 1, 2, 3};
    return std::make_pair(0xE2, chunk);
  };
  Bytes short_record(30, 'x');
  short_record[0] = 200;  // claims 200 author bytes in a 30-byte record
  Bytes no_time(100, 'y');
  no_time[0] = 90;  // the author fits, the time does not
  Bytes unterminated(40, 'z');
  // An author of 2 bytes leaves 37 bytes with no zero for the time. The expected time keeps 19 of
  // them, and the check on time[19] requires the zero there.
  unterminated[0] = 2;
  // ok is what LoadInfo returns. Damaged APP3 records still load, keeping what fits, while each
  // damaged ICC case fails. Chunks out of order are accepted.
  const Case cases[] = {
      {"APP3 shorter than its author", {{0xE3, short_record}}, true, "", ""},
      {"APP3 without room for the time", {{0xE3, no_time}}, true, std::string(90, 'y'), ""},
      {"APP3 time without a zero", {{0xE3, unterminated}}, true, "zz", "zzzzzzzzzzzzzzzzzzz"},
      {"ICC sequence 0", {icc_chunk(0, 1)}, false, "", ""},
      {"ICC sequence past the count", {icc_chunk(3, 2), icc_chunk(1, 2)}, false, "", ""},
      {"ICC repeated chunk", {icc_chunk(1, 2), icc_chunk(1, 2)}, false, "", ""},
      {"ICC counts differ", {icc_chunk(1, 2), icc_chunk(2, 3)}, false, "", ""},
      {"ICC chunk missing", {icc_chunk(2, 2)}, false, "", ""},
      {"ICC chunks out of order", {icc_chunk(2, 2), icc_chunk(1, 2)}, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = WithSegments(jpeg, c.segments);
    CCodec_ImageAttributes attributes;
    uint8_t* profile = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(module.LoadInfo(data.data(), static_cast<uint32_t>(data.size()), nullptr, nullptr, nullptr, nullptr,
                              nullptr, &profile, &size, &attributes),
              c.ok);
    // The profile is released after every case.
    ZV_Release(profile, 0);
    EXPECT_EQ(std::string(attributes.author.c_str()), c.author);
    // strnlen stops at 20, so the time is never read past its array.
    EXPECT_EQ(std::string(attributes.time, strnlen(attributes.time, 20)), c.time);
    EXPECT_EQ(attributes.time[19], 0);
  }
}

// A bitmap whose rows run out part-way, as a damaged source would.
class FailingSource : public CZV_DIBSource {
 public:
  // 16 x 16 at 24 bits needs 48 bytes a row, the pitch set here.
  FailingSource() {
    width_ = 16;
    height_ = 16;
    bpp_ = 24;
    pitch_ = 48;
  }
  // Rows 0 to 4 share one row of zeros; row 5 and later come back null.
  const uint8_t* GetScanline(int32_t row) const override { return row < 5 ? row_ : nullptr; }
  void ResampleScanline(int32_t, uint8_t*, int32_t, int32_t, bool, int32_t, int32_t) const override {}

 private:
  uint8_t row_[48] = {};
};

TEST(JpegEncoderTest, LibraryErrorsFailTheEncoding) {
  FailingSource failing;
  // A null row part-way through makes the whole encode fail.
  EXPECT_TRUE(Encode(&failing).empty());
  // The destination grows past its first buffer: an Exif block far larger
  // than the image.
  auto picture = MakePicture(8, 8, ZV_FMT_RGB24);
  CCodec_ImageExtras extras;
  // 3 MiB of Exif against an 8 x 8 image makes the output outgrow its first buffer.
  const Bytes exif = oracle::Random(3 * 1048576, 5);
  auto* block = static_cast<uint8_t*>(ZV_Allocate(exif.size(), 1, 0));
  std::memcpy(block, exif.data(), exif.size());
  extras.SetExifBlock(block, static_cast<uint32_t>(exif.size()));
  CCodec_ImageAttributes attributes;
  attributes.extras = &extras;
  const Bytes jpeg = Encode(picture.get(), 75, {}, &attributes);
  ASSERT_GT(jpeg.size(), exif.size());
  EXPECT_EQ(DecodeAll(jpeg).rows_read, 8);
  // When it cannot grow, the encoding fails cleanly.
  for (int successes = 2; successes < 6; ++successes) {
    ScopedHeapFault heap;
    heap.FailAfter(successes);
    EXPECT_TRUE(Encode(picture.get(), 75, {}, &attributes).empty());
  }
}

TEST(JpegEncoderTest, FirstBufferSizeStaysWithinTheLargestAllocation) {
  // 100 x 10 x 3 is 3000 bytes of samples; both expected sizes build on it, and the second adds
  // the 1000 given as the last argument.
  EXPECT_EQ(Codec_JpegFirstBufferSize(100, 10, 3, 0), 4024u);
  EXPECT_EQ(Codec_JpegFirstBufferSize(100, 10, 3, 1000), 3000u + 1000 + 5614);
  // 40000 x 40000 x 3 passes 32 bits.
  EXPECT_EQ(Codec_JpegFirstBufferSize(40000, 40000, 3, 0), ZV_MAX_ALLOCATION_SIZE);
  EXPECT_EQ(Codec_JpegFirstBufferSize(65500, 65500, 4, 0xFFFFFFFF), ZV_MAX_ALLOCATION_SIZE);
}

TEST(JpegDecoderTest, HostileSizesAndScans) {
  auto picture = MakePicture(16, 16, ZV_FMT_RGB24);
  const Bytes jpeg = Encode(picture.get());
  // The frame header with the largest size JPEG allows: refused before any
  // decoding, as its rows would pass the largest allocation.
  Bytes huge = jpeg;
  // Finds the baseline frame header; the two bytes from at + 5 hold the height and the two from at
  // + 7 the width, as the sized lambda below writes them.
  for (size_t at = 2; at + 9 < huge.size(); ++at) {
    if (huge[at] == 0xFF && huge[at + 1] == 0xC0) {
      huge[at + 5] = huge[at + 7] = 0xFF;
      huge[at + 6] = huge[at + 8] = 0xDC;
      break;
    }
  }
  EXPECT_FALSE(DecodeAll(huge).created);

  // A progressive image keeps all its coefficients: 65500 x 2700 in 4:2:0
  // needs 531 MB of them and is taken on, 65500 x 2800 would need 551 MB and
  // is refused before anything is decoded, by both readers. A baseline image
  // of that size needs none. (Set-up decodes nothing, so this is cheap.)
  oracle::ScratchFolder folder;
  // 768 bytes is 16 x 16 RGB pixels of one grey value.
  oracle::WriteText(folder / "in.ppm", "P6\n16 16\n255\n" + std::string(768, '\x40'));
  auto cjpeg = [&](const std::string& options) {
    // -sample 2x2 makes the 4:2:0 files the sizes above refer to.
    EXPECT_TRUE(oracle::Run("cjpeg " + options + " -sample 2x2 -outfile '" + (folder / "out.jpg") + "' '" +
                            (folder / "in.ppm") + "'"));
    return oracle::ReadFile(folder / "out.jpg");
  };
  // Rewrites height and width in the first baseline or progressive frame header and leaves the
  // scans as they are.
  auto sized = [](Bytes jpeg, int width, int height) {
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
      if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2)) {
        jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
        jpeg[at + 6] = static_cast<uint8_t>(height);
        jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
        jpeg[at + 8] = static_cast<uint8_t>(width);
        break;
      }
    }
    return jpeg;
  };
  const Bytes progressive = cjpeg("-progressive");
  const Bytes baseline = cjpeg("");
  CCodec_JpegModule module;
  // True when CreateDecoder accepts the file; the decoder is released at once.
  auto sets_up = [&](const Bytes& jpeg) {
    ICodec_ScanlineDecoder* decoder =
        module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0, 0, 0, true);
    if (decoder) static_cast<CCodec_JpegDecoder*>(decoder)->Release();
    return decoder != nullptr;
  };
  EXPECT_TRUE(sets_up(sized(progressive, 65500, 2700)));
  EXPECT_FALSE(sets_up(sized(progressive, 65500, 2800)));
  EXPECT_TRUE(sets_up(sized(baseline, 65500, 2800)));
  const Bytes refused = sized(progressive, 65500, 2800);
  CCodec_JpegProgressive* context = module.StartProgressive();
  module.FeedInput(context, refused.data(), static_cast<uint32_t>(refused.size()));
  int32_t width = 0, height = 0, components = 0;
  // The header itself is read and reports the full height; the refusal comes when the scan starts.
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &components, nullptr), kCodecJpegHeaderDone);
  EXPECT_EQ(height, 2800);
  // The bytes still waiting before StartScanline; the same count after it shows that no scan data
  // was consumed.
  const uint32_t waiting = module.GetAvailableInput(context, nullptr);
  EXPECT_EQ(module.StartScanline(context, 1), 0);
  EXPECT_EQ(module.GetAvailableInput(context, nullptr), waiting);  // no scan read
  module.FinishProgressive(context);

  EXPECT_TRUE(Codec_JpegImageFits(65500, 10000, 3));
  EXPECT_FALSE(Codec_JpegImageFits(65500, 32768, 1));
  EXPECT_FALSE(Codec_JpegImageFits(65500, 65500, 1));
  // A zero width does not fit.
  EXPECT_FALSE(Codec_JpegImageFits(0, 10, 3));
  // Large images get fewer scans, but never too few for a real file.
  struct Case {
    uint32_t width, height;
    int components, scans;
  } cases[] = {{16, 16, 3, kCodecJpegMaxScans},
               {4000, 3000, 3, 477},
               {16000, 16000, 1, 67},
               {65500, 65500, 4, kCodecJpegMinScans},
               {0, 0, 0, kCodecJpegMaxScans}};
  for (const Case& c : cases) {
    EXPECT_EQ(Codec_JpegScanLimit(c.width, c.height, c.components), c.scans) << c.width << " x " << c.height;
  }
}

// A progressive file whose last scan is repeated: a few repeats still
// decode, more scans than the limit stop before any row.
TEST(JpegDecoderTest, EndlessScansAreCut) {
  ZV_REQUIRE_TESTDATA();
  const Bytes file = testdata::Read("jpg/successive_approximation.jpg");
  size_t last_scan = 0;
  // Keeps the last FF DA seen, the start of the last scan.
  for (size_t at = 0; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == 0xDA) last_scan = at;
  }
  ASSERT_GT(last_scan, 0u);
  // The repeated scan runs up to, but not including, the file's last two bytes, the end marker.
  const Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(last_scan), file.end() - 2);
  auto repeated = [&](int times) {
    Bytes out(file.begin(), file.end() - 2);
    for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
  };
  const Decoded few = DecodeAll(repeated(3));
  EXPECT_EQ(few.rows_read, few.height);
  // kCodecJpegMaxScans repeats plus the file's own scans pass the limit: the decoder is created,
  // but no row comes back.
  const Decoded many = DecodeAll(repeated(kCodecJpegMaxScans));
  EXPECT_TRUE(many.created);
  EXPECT_EQ(many.rows_read, 0);
}

}  // namespace
