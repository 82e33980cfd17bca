// The GIF module against the reference frames of the GIF suite and against
// the indices giflib reads from the same files, with hand-made files for the
// edge cases (their pixels are the oracle).
#include "codec/gif_module.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codec/gif_frames.h"
#include "codec/tests/image_oracle.h"
#include "testdata/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file through a GIF frame reader, handing it `piece` bytes at a time. A piece of
// 0 becomes size + 1, which is larger than the data, so the file arrives in one call. The result
// holds the frames, the screen size and the error text, which stays empty on success.
CCodec_GifImage ReadGif(const Bytes& data, uint32_t piece = 0) {
  CCodec_GifModule module;
  CCodec_GifFrameReader reader;
  const auto size = static_cast<uint32_t>(data.size());
  return reader.Read(&module, data.data(), size, piece ? piece : size + 1);
}

// giflib's frames: indices in display order.
struct GiflibFrame {
  // The frame rectangle from giflib's image descriptor. `indices` holds width * height palette
  // indices.
  int left, top, width, height;
  Bytes indices;
};

// giflib's read callback. UserData points at the buffer and the current read offset. It copies at
// most what remains, so near the end it returns fewer bytes than asked, and 0 once the data is
// used up, and it advances the offset by the count.
int ReadMemory(GifFileType* gif, GifByteType* out, int size) {
  auto* cursor = static_cast<std::pair<const Bytes*, size_t>*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(size), cursor->first->size() - cursor->second);
  std::memcpy(out, cursor->first->data() + cursor->second, count);
  cursor->second += count;
  return static_cast<int>(count);
}

// Reads every frame with DGifSlurp and appends one GiflibFrame per saved image, but only if the
// slurp succeeded. The handle is closed on both paths, and the result is false if opening or
// slurping failed.
bool Giflib(const Bytes& data, std::vector<GiflibFrame>* frames) {
  std::pair<const Bytes*, size_t> cursor(&data, 0);
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, ReadMemory, &error);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK;
  for (int i = 0; ok && i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    frames->push_back({d.Left, d.Top, d.Width, d.Height,
                       Bytes(image.RasterBits, image.RasterBits + static_cast<size_t>(d.Width) * d.Height)});
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// Collects the .gif files of both testdata folders as folder-relative names. They are sorted
// because directory_iterator gives no fixed order.
std::vector<std::string> GifFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"gif", "gif/gifsuite"}) {
    for (const auto& entry : std::filesystem::directory_iterator(testdata::Path(folder))) {
      if (entry.path().extension() == ".gif") files.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// These two files are expected to fail. DamagedFilesFailAsTheyShould checks their exact errors, so
// the comparison test skips them.
bool IsDamaged(const std::string& file) {
  return file.find("frames_out_of_bounds") != std::string::npos || file.find("bad_lzw_data") != std::string::npos;
}

TEST(GifModuleRealFiles, FramesMatchGiflibAndReferencesAndPieceFeeding) {
  ZV_REQUIRE_TESTDATA();
  int compared = 0;
  for (const std::string& file : GifFiles()) {
    if (IsDamaged(file)) continue;
    SCOPED_TRACE(file);
    const Bytes data = testdata::Read(file);
    const CCodec_GifImage image = ReadGif(data);
    ASSERT_EQ(image.error, "");
    std::vector<GiflibFrame> expected;
    ASSERT_TRUE(Giflib(data, &expected));
    ASSERT_EQ(image.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const CCodec_GifFrameData& frame = image.frames[i];
      EXPECT_EQ(frame.rect.left, expected[i].left);
      EXPECT_EQ(frame.rect.top, expected[i].top);
      EXPECT_EQ(frame.rect.right - frame.rect.left, expected[i].width);
      EXPECT_EQ(frame.rect.bottom - frame.rect.top, expected[i].height);
      EXPECT_TRUE(frame.indices == expected[i].indices) << "frame " << i;
      // The frame attributes must report the same left edge as the rectangle.
      EXPECT_EQ(frame.attributes.frame_left, expected[i].left);
    }
    // Byte at a time, and in uneven pieces, the same frames arrive.
    for (uint32_t piece : {1u, 7u, 300u}) {
      const CCodec_GifImage pieces = ReadGif(data, piece);
      ASSERT_EQ(pieces.error, "") << piece;
      ASSERT_EQ(pieces.frames.size(), image.frames.size());
      for (size_t i = 0; i < image.frames.size(); ++i) {
        EXPECT_TRUE(pieces.frames[i].indices == image.frames[i].indices) << "piece " << piece << " frame " << i;
        EXPECT_EQ(pieces.frames[i].row_order, image.frames[i].row_order);
      }
    }
    // The suite's references: each frame composed on the screen.
    const std::string stem = file.substr(0, file.size() - 4);
    CCodec_GifScreen screen(image.width, image.height);
    int references = 0;
    for (size_t i = 0; i < image.frames.size(); ++i) {
      // The screen accumulates frames, so frames must be added in order. Each call returns the
      // composed RGBA screen after that frame.
      const std::vector<uint8_t>& composed = screen.Add(image.frames[i]);
      // A per-frame reference "stem-i.png" is preferred. A single "stem.png" is only compared when
      // the file has just one frame.
      std::string reference = stem + "-" + std::to_string(i) + ".png";
      if (!std::filesystem::exists(testdata::Path(reference))) reference = stem + ".png";
      if (!std::filesystem::exists(testdata::Path(reference)) ||
          (image.frames.size() > 1 && reference == stem + ".png")) {
        continue;
      }
      const image_oracle::Image png = image_oracle::Read(testdata::Read(reference));
      ASSERT_TRUE(png.ok);
      ASSERT_EQ(png.width, static_cast<uint32_t>(image.width));
      ASSERT_EQ(png.height, static_cast<uint32_t>(image.height));
      int wrong = 0;
      for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
          const uint8_t* want = png.Row(y) + x * png.channels;
          // Composed pixels are RGBA, four bytes each, row-major at the PNG's width. A PNG without
          // alpha counts as opaque, and colour is compared only where the wanted alpha is nonzero,
          // so fully transparent pixels match any colour.
          const uint8_t* got = &composed[(y * png.width + x) * 4];
          const uint8_t want_alpha = png.channels == 4 ? want[3] : 255;
          if (want_alpha != got[3] || (want_alpha && std::memcmp(want, got, 3) != 0)) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << reference;
      ++references;
    }
    std::printf("compared %s: %zu frames with giflib, %d reference frames\n", file.c_str(), image.frames.size(),
                references);
    ++compared;
  }
  // More than ten files must have been compared, so a missing or nearly empty testdata folder
  // fails instead of passing with nothing checked.
  EXPECT_GT(compared, 10);
}

TEST(GifModuleRealFiles, DamagedFilesFailAsTheyShould) {
  ZV_REQUIRE_TESTDATA();
  const CCodec_GifImage outside = ReadGif(testdata::Read("gif/gifsuite/animated_transparent_loop_frames_out_of_bounds.gif"));
  EXPECT_EQ(outside.error, "scan: Image Data Out Of LSD, The File May Be Corrupt");
  // Piece 0 feeds the whole file at once and piece 1 feeds it byte by byte; both must end in the
  // same frame count and error.
  for (uint32_t piece : {0u, 1u}) {
    const CCodec_GifImage bad = ReadGif(testdata::Read("gif/gifsuite/bad_lzw_data.gif"), piece);
    // Damaged sub-block lengths of its first frame run past the end, so the
    // scan never reaches the trailer: the one frame it recorded, the last,
    // cannot be decoded.
    ASSERT_EQ(bad.frames.size(), 1u);
    EXPECT_EQ(bad.error, "frame 0: Decode Image Data Error");
  }
  std::printf("compared gif/gifsuite/animated_transparent_loop_frames_out_of_bounds.gif and "
              "gif/gifsuite/bad_lzw_data.gif: their failures\n");
}

// A GIF writer for fixtures: every pixel as a root code, the table growing as
// the decoder grows it.
class GifWriter {
 public:
  Bytes bytes;

  // Writes the signature, the screen width and height as little-endian words, and the packed
  // screen flags. Background index and aspect bytes are 0, followed by palette entries (i*60, i,
  // 255-i).
  explicit GifWriter(int width, int height, const char* signature = "GIF89a") {
    bytes.assign(signature, signature + 6);
    Word(width);
    Word(height);
    bytes.push_back(0x81);  // global palette of 4 entries
    bytes.push_back(0);
    bytes.push_back(0);
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), {uint8_t(i * 60), uint8_t(i), uint8_t(255 - i)});
  }
  // A comment extension (0x21 0xFE) whose text is written as data sub-blocks.
  void Comment(const Bytes& text) {
    bytes.insert(bytes.end(), {0x21, 0xFE});
    SubBlocks(text);
  }
  // Writes an image separator, the rectangle, a flags byte with only the interlace bit, and the
  // minimum code size, then the LZW data. The code size is written exactly as given, so tests can
  // also write sizes a decoder refuses.
  void Frame(int left, int top, int width, int height, const Bytes& pixels, bool interlaced = false,
             int code_size = 2, bool end_code = true) {
    bytes.push_back(0x2C);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    bytes.push_back(interlaced ? 0x40 : 0);
    bytes.push_back(static_cast<uint8_t>(code_size));
    SubBlocks(Codes(pixels, code_size, end_code));
  }
  void Raw(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  void Trailer() { bytes.push_back(0x3B); }

  // An LZW encoder that emits every pixel as its own root code and never uses table entries. It
  // still tracks the decoder's next free entry so the code width widens where the decoder widens.
  // A clear code starts the stream; `first_code`, when given, follows it, letting a test place a
  // non-root code first.
  static Bytes Codes(const Bytes& pixels, int code_size, bool end_code, int first_code = -1) {
    Bytes out;
    uint32_t bits = 0, count = 0;
    int width = code_size + 1;
    const int clear = 1 << code_size;
    int next = clear + 2;
    // Packs codes least-significant bit first and flushes whole bytes from the low end. For
    // example, with code size 2 (width 3), clear 4 then pixel 1 leave 0b001100 with count 6, and
    // no byte is written yet.
    auto put = [&](int code) {
      bits |= static_cast<uint32_t>(code) << count;
      count += width;
      while (count >= 8) {
        out.push_back(static_cast<uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    };
    put(clear);
    if (first_code >= 0) put(first_code);
    // A decoder adds no entry for the first code after a clear. `first` skips growth for that
    // code; with `first_code` given, that code is the first, so every pixel grows the table.
    bool first = first_code < 0;
    for (uint8_t pixel : pixels) {
      put(pixel);
      // For code size 2, `next` starts at 6 with width 3. After two growing codes `next` reaches 8
      // = 1 << 3, and the width becomes 4. Growth stops at 4096 entries and 12 bits, which is the
      // full-table case tested below.
      if (!first && next < 4096) {
        ++next;
        if (next == (1 << width) && width < 12) ++width;
      }
      first = false;
    }
    if (end_code) put(clear + 1);
    // Flushes the final partial byte, with its unused high bits zero.
    if (count) out.push_back(static_cast<uint8_t>(bits));
    return out;
  }
  // Splits data into sub-blocks of at most 255 bytes, each led by its length, and ends them with a
  // zero-length block. Empty data gives just that terminator.
  void SubBlocks(const Bytes& data) {
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      bytes.push_back(static_cast<uint8_t>(n));
      bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    bytes.push_back(0);
  }

 private:
  // Little-endian 16-bit field; values above 0xFFFF lose their high bits.
  void Word(int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
};

// A deterministic index sequence: with 4 colours, i = 0..5 gives 0, 3, 2, 1, 0, 0.
Bytes Pattern(size_t count, int colours = 4) {
  Bytes pixels(count);
  for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / 5) % colours);
  return pixels;
}

// Twelve one-pixel frames on a 4096 x 4096 screen (296 bytes): read one
// frame at a time, each frame's pixels are gone once the next arrives, the
// screen grows by one pixel a frame, and stopping early leaves the rest
// undecoded. giflib reads the same frames.
TEST(GifModule, FramesOneAtATimeOnALargeScreen) {
  const Bytes data = [] {
    std::ifstream in(testdata::FixturePath("gif/large-screen-twelve-pixels.gif"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  ASSERT_EQ(data.size(), 296u);
  std::vector<GiflibFrame> expected;
  ASSERT_TRUE(Giflib(data, &expected));
  ASSERT_EQ(expected.size(), 12u);
  for (uint32_t piece : {1u, 4096u}) {
    SCOPED_TRACE(piece);
    CCodec_GifModule module;
    CCodec_GifFrameReader reader;
    std::unique_ptr<CCodec_GifScreen> screen;
    std::vector<const CCodec_GifFrameData*> seen;
    // Called once per decoded frame. Earlier frames must have released their indices by now. Each
    // one-pixel frame adds one opaque pixel, so frame i leaves i + 1. Returning false for i = 9
    // stops reading after ten frames.
    auto each = [&](const CCodec_GifImage& image, int32_t i, const CCodec_GifFrameData& frame) {
      EXPECT_EQ(image.frames.size(), 12u);
      for (const CCodec_GifFrameData* earlier : seen) EXPECT_TRUE(earlier->indices.empty());
      seen.push_back(&frame);
      const GiflibFrame& want = expected[static_cast<size_t>(i)];
      EXPECT_EQ(frame.rect.left, want.left);
      EXPECT_EQ(frame.rect.top, want.top);
      EXPECT_EQ(frame.indices, want.indices);
      if (!screen) screen.reset(new CCodec_GifScreen(image.width, image.height));
      const std::vector<uint8_t>& shown = screen->Add(frame);
      size_t opaque = 0;
      for (size_t at = 3; at < shown.size(); at += 4) opaque += shown[at] != 0;
      EXPECT_EQ(opaque, static_cast<size_t>(i) + 1);
      // The frame's single pixel in the 4096-wide RGBA screen, which should carry its global
      // palette colour at full alpha.
      const uint8_t* pixel = &shown[(static_cast<size_t>(want.top) * 4096 + want.left) * 4];
      const uint8_t* colour = &image.global_palette[want.indices[0] * 3u];
      EXPECT_EQ(Bytes(pixel, pixel + 4), Bytes({colour[0], colour[1], colour[2], 255}));
      return i < 9;
    };
    const CCodec_GifImage image =
        reader.ReadEach(&module, data.data(), static_cast<uint32_t>(data.size()), piece, 1ull << 28, each);
    EXPECT_EQ(image.error, "");
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(image.width, 4096);
    // Frame 9 was decoded and then released; frame 10 was never decoded, because the callback
    // stopped the read.
    EXPECT_TRUE(image.frames[9].decoded);
    EXPECT_TRUE(image.frames[9].indices.empty());
    EXPECT_FALSE(image.frames[10].decoded);
  }
}

TEST(GifModule, SignaturesAndStrayBytes) {
  // Both usual signatures and one with an unexpected letter are read. The version "90a" below is
  // refused with the header error.
  for (const char* signature : {"GIF89a", "GIF87a", "GIF8xa"}) {
    GifWriter gif(4, 2, signature);
    gif.Raw({0x00, 0x17});  // stray bytes between blocks
    gif.Frame(0, 0, 4, 2, Pattern(8));
    gif.Raw({0x99});
    gif.Trailer();
    const CCodec_GifImage image = ReadGif(gif.bytes);
    EXPECT_EQ(image.error, "") << signature;
    ASSERT_EQ(image.frames.size(), 1u);
    EXPECT_EQ(image.frames[0].indices, Pattern(8));
  }
  GifWriter wrong(4, 2, "GIF90a");
  EXPECT_EQ(ReadGif(wrong.bytes).error, "header: Not A Gif Image");
}

TEST(GifModule, InterlacedRowsInPassOrderAndShortFrames) {
  // Interlaced rows come in four passes: rows 0 mod 8, 4 mod 8, 2 mod 4, then the odd rows. For
  // height 10 that gives 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9, and passes with no rows in range are
  // skipped.
  const struct {
    int height;
    std::vector<int32_t> order;
  } cases[] = {
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {1, {0}},
      {2, {0, 1}},
      {3, {0, 2, 1}},
      {4, {0, 2, 1, 3}},
      {5, {0, 4, 2, 1, 3}},
  };
  for (const auto& c : cases) {
    GifWriter gif(3, c.height);
    // Twice the frame's pixels: the excess never reaches a row.
    gif.Frame(0, 0, 3, c.height, Pattern(static_cast<size_t>(6 * c.height)), true);
    gif.Trailer();
    const CCodec_GifImage image = ReadGif(gif.bytes);
    ASSERT_EQ(image.error, "") << c.height;
    EXPECT_EQ(image.frames[0].row_order, c.order) << c.height;
  }
  // Excess data of a plain frame stops at its last row too.
  GifWriter plain(3, 2);
  // Forty indices for a 3 x 2 frame: only the first six are kept, in the two rows.
  plain.Frame(0, 0, 3, 2, Pattern(40));
  plain.Trailer();
  const CCodec_GifImage image = ReadGif(plain.bytes);
  EXPECT_EQ(image.frames[0].row_order, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(image.frames[0].indices, Pattern(6));
}

TEST(GifModule, FullTableWithoutClearAndBadCodes) {
  // 5000 pixels as root codes fill the 4096-entry table; decoding goes on.
  GifWriter full(100, 50);
  // After the first code, each root code adds an entry. The 4090 free entries (6 to 4095) are gone
  // after 4091 codes, and the remaining codes are read at 12 bits with no further growth.
  full.Frame(0, 0, 100, 50, Pattern(5000));
  full.Trailer();
  CCodec_GifImage image = ReadGif(full.bytes);
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.frames[0].indices, Pattern(5000));
  std::vector<GiflibFrame> giflib;
  ASSERT_TRUE(Giflib(full.bytes, &giflib));
  EXPECT_EQ(giflib[0].indices, Pattern(5000));

  // Code sizes 1 and 11 work; 12 and 0 fail.
  for (int code_size : {1, 8, 11}) {
    GifWriter gif(4, 1);
    gif.Frame(0, 0, 4, 1, Pattern(4, 2), false, code_size);
    gif.Trailer();
    image = ReadGif(gif.bytes);
    EXPECT_EQ(image.error, "") << code_size;
  }
  for (int code_size : {0, 12, 255}) {
    GifWriter gif(4, 1);
    gif.Frame(0, 0, 4, 1, {}, false, 2);
    // The empty frame ends with the code-size byte, one length byte, the one data byte holding
    // clear and end codes, and the terminator. Counting back 3 + 1 from the end reaches the
    // code-size byte, which is overwritten while the data stays coded at size 2.
    gif.bytes[gif.bytes.size() - 3 - GifWriter::Codes({}, 2, true).size()] = static_cast<uint8_t>(code_size);
    gif.Trailer();
    EXPECT_EQ(ReadGif(gif.bytes).error, "frame 0: Decode Image Data Error") << code_size;
  }
  // A first code that is no root refers to nothing; so does a code beyond the
  // next free one.
  for (int code : {6, 7}) {
    GifWriter gif(4, 1);
    // A raw descriptor: separator, left 0, top 0, width 4, height 1, flags 0, code size 2. With
    // code size 2 the roots are 0-3, clear is 4 and end is 5, so the next free entry is 6.
    gif.Raw({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2});
    gif.SubBlocks(GifWriter::Codes(Pattern(4), 2, true, code));
    gif.Trailer();
    EXPECT_EQ(ReadGif(gif.bytes).error, "frame 0: Decode Image Data Error") << code;
  }
  // A zero-length first data block.
  GifWriter empty(4, 1);
  // The same descriptor, followed at once by the zero-length block that ends the data.
  empty.Raw({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 0});
  empty.Trailer();
  EXPECT_EQ(ReadGif(empty.bytes).error, "frame 0: Decode Image Data Error");
}

TEST(GifModule, FramesOutsideTheScreenAndEmptyScreens) {
  GifWriter outside(4, 4);
  // Left 2 plus width 3 reaches column 5, past the 4-pixel screen width.
  outside.Frame(2, 0, 3, 1, Pattern(3));
  outside.Trailer();
  EXPECT_EQ(ReadGif(outside.bytes).error, "scan: Image Data Out Of LSD, The File May Be Corrupt");
  // A screen of width 0 holding only an empty frame.
  GifWriter none(0, 4);
  none.Frame(0, 0, 0, 0, {});
  none.Trailer();
  EXPECT_EQ(ReadGif(none.bytes).error, "scan: No Image Header Info");
}

TEST(GifModule, CommentAuthorAndTime) {
  const std::string time = "2024:01:02 03:04:05";
  // A comment record: a length byte, the author text, a marker byte, the time text and a
  // terminating zero. With "abc" this is 1 + 3 + 1 + 19 + 1 = 25 bytes.
  auto record = [&](int length_byte, const std::string& author, int marker) {
    Bytes text = {static_cast<uint8_t>(length_byte)};
    text.insert(text.end(), author.begin(), author.end());
    text.push_back(static_cast<uint8_t>(marker));
    text.insert(text.end(), time.begin(), time.end());
    text.push_back(0);
    return text;
  };
  const struct {
    Bytes comment;
    const char* author;
    const char* time;
  } cases[] = {
      {record(3, "abc", 20), "abc", "2024:01:02 03:04:05"},  // 25 bytes
      {record(0, "", 20), "", "2024:01:02 03:04:05"},
      {record(3, "abc", 21), "abc", ""},                      // no time marker
      {Bytes(21, 3), "", ""},                                 // 21 bytes: no record
      {record(200, "abc", 20), "", ""},                       // author beyond the end
  };
  for (const auto& c : cases) {
    GifWriter gif(2, 1);
    gif.Comment(c.comment);
    gif.Frame(0, 0, 2, 1, Pattern(2));
    gif.Trailer();
    const CCodec_GifImage image = ReadGif(gif.bytes);
    ASSERT_EQ(image.error, "");
    // The time is expected only when the marker is 20. A 21-byte comment, or an author length
    // running past the comment's end, leaves both fields empty.
    EXPECT_STREQ(image.frames[0].attributes.author.c_str(), c.author);
    EXPECT_STREQ(image.frames[0].attributes.time, c.time);
  }
}

}  // namespace
