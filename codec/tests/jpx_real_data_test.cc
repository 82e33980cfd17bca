// The JPEG 2000 module on the real files of the shared test data, each
// against the reference its README pairs with it: the upstream reference
// images (read with libpng and libtiff), OpenJPEG's own outputs, or
// opj_decompress run here on the file's bare code-stream for raw samples.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/tests/image_oracle.h"
#include "codec/tests/jpx_test_support.h"
#include "core/tests/oracle_tools.h"
#include "testdata/testdata.h"

namespace {

using jpx_test::Bytes;

// One reference image reduced to interleaved 8-bit samples, so Difference can compare it byte for
// byte with our decode; ok stays false whenever reading or converting failed, and the test asserts
// on it before any comparison.
struct Reference {
  bool ok = false;
  uint32_t width = 0, height = 0, channels = 0;
  Bytes pixels;  // interleaved, 8 bits
};

Reference FromPng(const std::string& relative) {
  const image_oracle::Image image = image_oracle::Read(testdata::Read(relative));
  Reference out;
  // Anything but 8 bits a sample is left not ok, since Difference compares bytes directly and a
  // 16-bit reference would not line up with our 8-bit output.
  if (!image.ok || image.bit_depth != 8) return out;
  out.ok = true;
  out.width = image.width;
  out.height = image.height;
  out.channels = static_cast<uint32_t>(image.channels);
  out.pixels = image.pixels;
  return out;
}

// An 8-bit contiguous TIFF (the CMYK references), row by row.
Reference FromTiff(const std::string& relative) {
  Reference out;
  // Silences libtiff's warnings for these files; real errors still show up as a failed TIFFOpen or
  // TIFFReadScanline.
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(testdata::Path(relative).c_str(), "r");
  if (!tiff) return out;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &out.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &out.height);
  // TIFFGetFieldDefaulted supplies libtiff's defaults when a tag is absent, so a file without
  // BitsPerSample reads as 1 bit and is refused by the check below.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  out.channels = samples;
  Bytes row(static_cast<size_t>(TIFFScanlineSize(tiff)));
  // A scanline of exactly width x samples bytes means contiguous 8-bit samples with no padding;
  // any other layout is refused rather than misread. For example, a 50-pixel CMYK row must be 200
  // bytes.
  bool ok = bits == 8 && row.size() == out.width * static_cast<size_t>(samples);
  for (uint32_t y = 0; ok && y < out.height; ++y) {
    // A failed read ends the loop with ok false; that row is still appended, but out.ok takes ok,
    // so the partial pixels are never compared.
    ok = TIFFReadScanline(tiff, row.data(), y, 0) >= 0;
    out.pixels.insert(out.pixels.end(), row.begin(), row.end());
  }
  TIFFClose(tiff);
  out.ok = ok;
  return out;
}

// opj_decompress on the file's bare code-stream, so that no colour box turns
// the samples into RGB: every component's 8-bit samples.
Reference RawSamplesOf(const Bytes& file, uint32_t width, uint32_t height, uint32_t components) {
  oracle::ScratchFolder folder;
  oracle::WriteFile(folder / "c.j2k", jpx_test::CodestreamOf(file));
  Reference out;
  // -upsample brings sub-sampled components to full size, so every plane holds width x height
  // samples, as the count passed to ReadOpjRaw expects.
  if (!oracle::Run("opj_decompress -upsample -i " + (folder / "c.j2k") + " -o " + (folder / "c.raw") +
                   " > /dev/null 2>&1")) {
    return out;
  }
  const size_t pixels = static_cast<size_t>(width) * height;
  // The widths and heights come from our own decode, so for raw cases only this sample count
  // checks the sizes; an empty result is treated as failure below.
  const std::vector<int32_t> planes = jpx_test::ReadOpjRaw(oracle::ReadFile(folder / "c.raw"), pixels * components, 8,
                                                           false);
  if (planes.empty()) return out;
  out.ok = true;
  out.width = width;
  out.height = height;
  out.channels = components;
  out.pixels.resize(pixels * components);
  // Interleaves the planes into Decode's layout: sample i of component c moves from c x pixels + i
  // to i x components + c. With 4 components and 100 pixels, component 2 of pixel 5 goes from 205
  // to 22.
  for (size_t c = 0; c < components; ++c) {
    for (size_t i = 0; i < pixels; ++i) out.pixels[i * components + c] = static_cast<uint8_t>(planes[c * pixels + i]);
  }
  return out;
}

// How strictly a case is judged: kWithin5 lets the largest difference reach 5, every other mode
// must reach 0 after its own adjustment.
enum class Compare { kExact, kWithin5, kFourBits, kSkipLastThree };

// One file, the reference to judge it against and the colour space Decode must report; a file may
// appear twice with different references.
struct Case {
  const char* file;
  const char* reference;  // a file of the folder, or "raw" for RawSamplesOf
  Compare compare;
  uint32_t colour_space;
};

// The largest difference, -1 when the sizes differ. kFourBits compares with
// the reference rounded to 4 bits; kSkipLastThree leaves out the last three
// pixels of the last row.
int Difference(const jpx_test::Decoded& ours, const Reference& reference, Compare compare) {
  // Any mismatch in size, channel count or byte count gives -1, which the caller's EXPECT_GE
  // reports separately from a pixel difference.
  if (ours.width != reference.width || ours.height != reference.height || ours.channels != reference.channels ||
      ours.pixels.size() != reference.pixels.size()) {
    return -1;
  }
  size_t count = ours.pixels.size();
  // Three whole pixels are dropped from the end; with 4 channels that is the last 12 bytes.
  if (compare == Compare::kSkipLastThree) count -= 3 * ours.channels;
  int largest = 0;
  for (size_t i = 0; i < count; ++i) {
    int expected = reference.pixels[i];
    // Snaps the reference to the nearest of the 16 multiples of 17 that 4-bit samples scale to:
    // 100 becomes (100 + 8) / 17 = 6, times 17 = 102, while 255 stays 255.
    if (compare == Compare::kFourBits) expected = (expected + 8) / 17 * 17;
    // Both operands are promoted to int before subtracting, so the difference can go negative and
    // std::abs gives its size.
    largest = std::max(largest, std::abs(ours.pixels[i] - expected));
  }
  return largest;
}

TEST(JpxRealDataTest, EveryFileAgainstItsReference) {
  ZV_REQUIRE_TESTDATA();
  const Case cases[] = {
      {"buggie-gray.jpf", "buggie-gray.noicc.png", Compare::kExact, 0},
      {"cmyk-small-icc.jpf", "cmyk-small-icc.opj.tif", Compare::kExact, 12},
      {"jasper-rgba-u8-cbstyle-01-bypass-finer-layers.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-01-bypass-layers.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-01-bypass.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-02-resetprob.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-04-termall-layers.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-04-termall.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-06-resetprob-termall.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-16-pterm.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-32-segsym.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-59-all-but-termall.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-rgba-u8-cbstyle-63-all.jp2", "ref.png", Compare::kExact, 16},
      {"jasper-tile4x2-res5.jp2", "ref.png", Compare::kExact, 16},
      {"kakadu-lossless-cmyk-u8-prog1-layers1-res6.jp2", "ref-cmyk.tif", Compare::kSkipLastThree, 12},
      {"kakadu-lossless-cmyk-u8-prog1-layers1-res6.jp2", "kakadu-lossless-cmyk-u8-prog1-layers1-res6.opj.tif",
       Compare::kExact, 12},
      {"kakadu-lossless-cmyka-u8-prog1-layers1-res6.jp2", "raw", Compare::kExact, 12},
      {"kakadu-lossless-gray-alpha-u8-prog1-layers1-res6.jp2", "ref-gray-alpha.png", Compare::kExact, 17},
      {"kakadu-lossless-gray-u8-prog1-layers1-res6.jp2", "ref-gray.png", Compare::kExact, 17},
      {"kakadu-lossless-lab-alpha-u8-prog1-layers1-res6.jp2", "raw", Compare::kExact, 14},
      {"kakadu-lossless-lab-u8-prog1-layers1-res6.jp2", "raw", Compare::kExact, 14},
      {"kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2", "ref-rgb.png", Compare::kExact, 16},
      {"kakadu-lossless-rgba-u8-prog1-layers1-res6-mct.jp2", "ref.png", Compare::kExact, 16},
      {"kakadu-lossy-rgba-u8-prog0-layers1-res6-mct.jp2", "ref.png", Compare::kWithin5, 0},
      {"openjpeg-lossless-RGN.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-indexed-u8-rgb-u8.jp2", "ref-indexed.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u4.jp2", "ref.png", Compare::kFourBits, 16},
      {"openjpeg-lossless-rgba-u8-PLT.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog0-EPH-empty-packets.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog0-EPH.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog0-SOP.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog0-tile4x2-cblk4x16-tp3-layers3-res2.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog1-tile4x2-cblk4x16-tp3-layers3-res2.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog2-tile4x2-cblk4x16-tp3-layers3-res2.jp2", "ref.png", Compare::kExact, 16},
      {"openjpeg-lossless-rgba-u8-prog4-tile4x2-cblk4x16-tp3-layers3-res2.jp2", "ref.png", Compare::kExact, 16},
  };
  // Every file checked is recorded here; the directory walk at the end uses it to find files in
  // the folder that no case covers.
  std::set<std::string> compared;
  for (const Case& with : cases) {
    SCOPED_TRACE(with.file);
    const Bytes file = testdata::Read(std::string("jpeg2000/") + with.file);
    ASSERT_FALSE(file.empty());
    const jpx_test::Decoded ours = jpx_test::Decode(file);
    ASSERT_TRUE(ours.opened);
    ASSERT_EQ(ours.result, 1);
    EXPECT_EQ(ours.colour_space, with.colour_space);
    const std::string name = with.reference;
    // "raw" picks opj_decompress's component samples, a .tif suffix picks libtiff, and every other
    // name is read as a PNG.
    const Reference reference = name == "raw" ? RawSamplesOf(file, ours.width, ours.height, ours.components)
                                : name.size() > 4 && name.compare(name.size() - 4, 4, ".tif") == 0
                                    ? FromTiff("jpeg2000/" + name)
                                    : FromPng("jpeg2000/" + name);
    ASSERT_TRUE(reference.ok) << name;
    const int difference = Difference(ours, reference, with.compare);
    EXPECT_GE(difference, 0) << "sizes differ from " << name;
    // Only kWithin5 allows a nonzero difference; a -1 from a size mismatch passes here but has
    // already failed the check above.
    EXPECT_LE(difference, with.compare == Compare::kWithin5 ? 5 : 0) << name;

    // With the whole code-stream asked for, every component is a channel.
    const jpx_test::Decoded whole = jpx_test::Decode(file, true);
    ASSERT_EQ(whole.result, 1);
    EXPECT_EQ(whole.channels, whole.components);
    // With as many channels as components no palette was expanded, so the whole-code-stream decode
    // must match the normal one byte for byte.
    if (ours.channels == ours.components) {
      EXPECT_EQ(whole.pixels, ours.pixels);
    } else {
      // A palette image: each index stands for one colour of the expanded decode.
      ASSERT_EQ(whole.channels, 1u);
      // Maps each index to the first colour seen with it; emplace keeps that first entry, so a
      // later pixel with the same index but another colour fails the assertion.
      std::map<uint8_t, Bytes> colours;
      for (size_t i = 0; i < whole.pixels.size(); ++i) {
        const Bytes colour(ours.pixels.begin() + static_cast<std::ptrdiff_t>(i * ours.channels),
                           ours.pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * ours.channels));
        const auto found = colours.emplace(whole.pixels[i], colour);
        ASSERT_EQ(found.first->second, colour) << "index " << int(whole.pixels[i]);
      }
    }
    compared.insert(with.file);
  }

  // The three-by-two palette image's six pixels.
  const Bytes small = testdata::Read("jpeg2000/indexed-small.jp2");
  const jpx_test::Decoded palette = jpx_test::Decode(small);
  ASSERT_EQ(palette.result, 1);
  EXPECT_EQ(palette.components, 1u);
  EXPECT_EQ(palette.channels, 3u);
  // Three bytes a pixel, row by row: red, green, blue, then cyan, magenta, yellow.
  EXPECT_EQ(palette.pixels, Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
  const jpx_test::Decoded indices = jpx_test::Decode(small, true);
  ASSERT_EQ(indices.result, 1);
  EXPECT_EQ(indices.channels, 1u);
  // Asked for the whole code-stream, the decode gives one index channel, and its six pixels use
  // six distinct indices, one for each colour above.
  EXPECT_EQ(std::set<uint8_t>(indices.pixels.begin(), indices.pixels.end()).size(), 6u);
  compared.insert("indexed-small.jp2");

  // A tile-part index past the tile-part count fails cleanly: refused when
  // opened, or decoded to white and answered 0.
  for (bool whole : {false, true}) {
    const jpx_test::Decoded overflow =
        jpx_test::Decode(testdata::Read("jpeg2000/openjpeg-lossless-rgba-u8-prog0-tile-part-index-overflow.jp2"), whole);
    // Both outcomes count as clean: a refused open gets no further check, while an opened decoder
    // must answer 0 and leave every byte at 0xFF.
    if (overflow.opened) {
      EXPECT_EQ(overflow.result, 0);
      EXPECT_EQ(overflow.pixels, Bytes(overflow.pixels.size(), 0xFF));
    }
  }
  compared.insert("openjpeg-lossless-rgba-u8-prog0-tile-part-index-overflow.jp2");

  // No file of the folder goes unchecked.
  for (const auto& entry : std::filesystem::directory_iterator(testdata::Path("jpeg2000"))) {
    // Only JPEG 2000 extensions are checked; the .png and .tif references in the same folder are
    // skipped, and names are matched without their folder.
    const std::string extension = entry.path().extension().string();
    if (extension == ".jp2" || extension == ".jpf" || extension == ".j2k" || extension == ".jpx") {
      EXPECT_TRUE(compared.count(entry.path().filename().string())) << entry.path().filename() << " not compared";
    }
  }
}

}  // namespace
