/*
 * Tests the graphics module's pixel-format conversions: ZV_ConvertBuffer over each source and
 * target pairing, bitmap ConvertFormat and CloneConvert, palette reduction to 8-bit indexed
 * output, and ZV_ColourToArgb. The fixture creates the graphics module, links it to a codec module
 * set and loads a CMYK ICC profile from disk. Transform then builds colour transforms between
 * built-in sRGB, built-in grey and that profile. Sources are filled with reproducible
 * pseudo-random bytes. Each expected value is recomputed independently, by Expected for plain
 * conversion or by running the same transform on one pixel for colour-managed output, and helpers
 * such as ColourAt and Handles restate the converter's rules so results can be checked pixel by
 * pixel.
 */
#include "graphics/convert.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "codec/icc_module.h"
#include "codec/module_set.h"
#include "core/tests/heap_fault.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/palette_builder.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;
using Bytes = std::vector<uint8_t>;

// SetUp reads this file and fails the test when it is missing or empty, so every test in the
// fixture needs the profile installed at this path.
constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// One linear congruential step on the caller's state, so a given seed always yields the same
// sequence. The low 8 bits of the new state are dropped and the remaining 24 returned; callers
// that cast to a byte therefore keep bits 8 to 15 of the state.
uint32_t Random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// A failed Create is reported as a non-fatal failure, and the bitmap is still returned to the
// caller.
Bitmap Make(int32_t width, int32_t height, int32_t format) {
  Bitmap bitmap(new CZV_DIBitmap);
  EXPECT_TRUE(bitmap->Create(width, height, format));
  return bitmap;
}

// A bitmap of random bytes, with a random palette when asked.
Bitmap RandomBitmap(int32_t width, int32_t height, int32_t format, bool palette, uint32_t seed) {
  // Each row is filled up to the full pitch, padding included, from one seed threaded through all
  // rows and then through the palette.
  Bitmap bitmap = Make(width, height, format);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t i = 0; i < bitmap->GetPitch(); ++i)
      bitmap->GetWritableScanline(y)[i] = static_cast<uint8_t>(Random(seed));
  // RGB palette entries get 0xFF in the top byte so they are opaque; CMYK entries are stored as
  // drawn, since all four bytes are ink values.
  if (palette) {
    for (int32_t i = 0; i < bitmap->GetPaletteSize(); ++i) {
      const uint32_t word = Random(seed);
      bitmap->SetPaletteColour(i, ZV_FormatIsCmyk(format) ? word : 0xFF000000u | word);
    }
  }
  return bitmap;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, which
// SetUp rejects.
Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The graphics module linked to a codec set with its ICC module, and cached
// transforms between built-in sRGB, built-in grey and the press CMYK profile.
class ConvertTest : public ::testing::Test {
 protected:
  // Order matters here: the graphics module is created before its codec module is set, and the ICC
  // module is then taken from the set that now backs it.
  void SetUp() override {
    CZV_GraphicsModule::Create();
    codecs_ = CCodec_ModuleSet::Create();
    CZV_GraphicsModule::Get()->SetCodecModule(codecs_);
    icc_ = codecs_->GetIccModule();
    press_ = ReadFile(kPressProfile);
    ASSERT_FALSE(press_.empty()) << kPressProfile;
  }
  // Destroys the graphics module before the codec set it was linked to.
  void TearDown() override {
    CZV_GraphicsModule::Destroy();
    CCodec_ModuleSet::Destroy(codecs_);
  }

  // A transform from the source family (CMYK or RGB) to a target layout of
  // 1 (grey), 3 (B, G, R) or 4 (C, M, Y, K) bytes.
  IccTransform* Transform(bool cmyk_source, int target_bytes) {
    // Built-in profiles carry no bytes. The grey one takes 2.2 in its last field, which the sRGB
    // one leaves at zero, and the press profile points at the loaded bytes with their size.
    const IccProfileDescription srgb{kIccFamilySrgb, kIccSourceBuiltIn, 0, nullptr, 0, 0};
    const IccProfileDescription grey{kIccFamilyGray, kIccSourceBuiltIn, 0, nullptr, 0, 2.2};
    const IccProfileDescription press{0, kIccSourceBytes, 0, press_.data(), static_cast<uint32_t>(press_.size()), 0};
    // The target size picks the output profile: 1 gives grey, 3 gives sRGB and any other value the
    // press CMYK profile. The source is either press CMYK or sRGB, so grey is never an input.
    const IccProfileDescription& output = target_bytes == 1 ? grey : target_bytes == 3 ? srgb : press;
    IccTransform* transform = icc_->CreateTransform(cmyk_source ? &press : &srgb, &output, nullptr, 0, 0, 0, 0);
    // A null transform is only a non-fatal failure, and the caller still receives it.
    EXPECT_NE(transform, nullptr);
    return transform;
  }

  // One pixel through the transform.
  Bytes TranslatePixel(IccTransform* transform, const Bytes& in, int out_bytes) {
    // The output is sized from the caller's byte count. The final argument of 1 translates a
    // single pixel.
    Bytes out(out_bytes);
    icc_->TranslateScanline(transform, out.data(), in.data(), 1);
    return out;
  }

  // Created in SetUp and destroyed in TearDown, so it lives exactly as long as one test.
  CCodec_ModuleSet* codecs_ = nullptr;
  // Taken from codecs_, so it is only usable while that set exists.
  ICodec_IccModule* icc_ = nullptr;
  // The press description built in Transform points into this vector's storage.
  Bytes press_;
};

// A source pixel as the converter sees it: a grey level (palette-less 1- and
// 8-bit sources), an RGB colour or a CMYK colour; a CMYK pixel of a 32-bit
// source turns grey from its black alone.
struct SourceColour {
  // Only as many bytes of v as the kind needs are set; ColourAt value-initialises the struct, so
  // unused ones stay zero.
  enum Kind { kGrey, kRgb, kCmyk } kind;
  uint8_t v[4];  // grey; R, G, B; or C, M, Y, K
  // Set only for 24- and 32-bit sources. Expected uses it to turn a 32-bit CMYK pixel grey from
  // its black channel alone.
  bool true_colour;
};

// For 1-bit sources the bit is taken most significant first, so x = 10 reads bit 5 of byte 1.
// Without a palette, a 1-bit index becomes grey 0 or 255 and an 8-bit index is used as the grey
// level. With a palette, the entry is split from its most significant byte down into R, G, B (its
// low 24 bits) or into C, M, Y, K.
SourceColour ColourAt(const CZV_DIBSource& source, int32_t x, int32_t y) {
  const uint8_t* row = source.GetScanline(y);
  SourceColour colour{};
  const int32_t bpp = source.GetBPP();
  if (bpp == 1 || bpp == 8) {
    const int32_t index = bpp == 1 ? row[x / 8] >> (7 - x % 8) & 1 : row[x];
    if (!source.GetPalette()) {
      colour.kind = SourceColour::kGrey;
      colour.v[0] = static_cast<uint8_t>(bpp == 1 ? index * 255 : index);
      return colour;
    }
    const uint32_t word = source.GetPaletteColour(index);
    colour.kind = source.IsCmyk() ? SourceColour::kCmyk : SourceColour::kRgb;
    const int channels = source.IsCmyk() ? 4 : 3;
    for (int i = 0; i < channels; ++i) colour.v[i] = static_cast<uint8_t>(word >> (8 * (channels - 1 - i)));
    return colour;
  }
  // For 24- and 32-bit sources, x * bpp / 8 is the byte offset: x = 3 at 32 bpp starts at byte 12.
  // RGB pixels are stored B, G, R, so they are reversed into v, while CMYK pixels are copied in
  // stored order.
  const uint8_t* p = row + x * bpp / 8;
  colour.true_colour = true;
  if (source.IsCmyk()) {
    colour.kind = SourceColour::kCmyk;
    std::memcpy(colour.v, p, 4);
  } else {
    colour.kind = SourceColour::kRgb;
    colour.v[0] = p[2];
    colour.v[1] = p[1];
    colour.v[2] = p[0];
  }
  return colour;
}

// What the converter must write for a colour, without colour management: a
// grey byte, B, G, R or C, M, Y, K.
Bytes Expected(const SourceColour& colour, int target_bytes) {
  // A grey level going to a CMYK target becomes black ink alone, so grey 200 gives K = 55 with no
  // C, M or Y.
  uint8_t r = 0, g = 0, b = 0;
  switch (colour.kind) {
    case SourceColour::kGrey:
      if (target_bytes == 4) return {0, 0, 0, static_cast<uint8_t>(255 - colour.v[0])};
      r = g = b = colour.v[0];
      break;
    case SourceColour::kRgb:
      r = colour.v[0], g = colour.v[1], b = colour.v[2];
      break;
    case SourceColour::kCmyk:
      if (target_bytes == 4) return Bytes(colour.v, colour.v + 4);
      // For a grey target, a 32-bit CMYK pixel is converted with C, M and Y zeroed so that only K
      // counts; palette CMYK colours use all four channels.
      if (target_bytes == 1 && colour.true_colour)
        Codec_CmykToRgb(0, 0, 0, colour.v[3], r, g, b);
      else
        Codec_CmykToRgb(colour.v[0], colour.v[1], colour.v[2], colour.v[3], r, g, b);
      break;
  }
  // Integer luma with weights 30, 59 and 11, truncated: R 100, G 200, B 50 gives (3000 + 11800 +
  // 550) / 100 = 153. RGB targets are written B, G, R.
  if (target_bytes == 1) return {static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100)};
  return {b, g, r};
}

// The colour's bytes as a transform reads them: B, G, R or C, M, Y, K.
Bytes TransformInput(const SourceColour& colour) {
  // RGB colours are put back into the B, G, R memory order of a 24-bit pixel.
  if (colour.kind == SourceColour::kCmyk) return Bytes(colour.v, colour.v + 4);
  return {colour.v[2], colour.v[1], colour.v[0]};
}

// One source case: a format and whether it carries a palette. The name is used only in trace
// messages.
struct SourceKind {
  const char* name;
  int32_t format;
  bool palette;
};

// Palette-less 1-bit CMYK is read as grey by ColourAt and by Handles, like the palette-less RGB
// and mask formats.
const SourceKind kSources[] = {
    {"RGB1", ZV_FMT_RGB1, false},   {"RGB1+palette", ZV_FMT_RGB1, true}, {"CMYK1", ZV_FMT_CMYK1, false},
    {"CMYK1+palette", ZV_FMT_CMYK1, true}, {"MASK1", ZV_FMT_MASK1, false}, {"RGB8", ZV_FMT_RGB8, false},
    {"RGB8+palette", ZV_FMT_RGB8, true}, {"CMYK8+palette", ZV_FMT_CMYK8, true}, {"MASK8", ZV_FMT_MASK8, false},
    {"RGB24", ZV_FMT_RGB24, false}, {"RGB24A", ZV_FMT_RGB24A, false}, {"RGB32", ZV_FMT_RGB32, false},
    {"ARGB32", ZV_FMT_ARGB32, false}, {"CMYK32", ZV_FMT_CMYK32, false},
};

// The last four targets fall to the default branch of Handles, so ZV_ConvertBuffer is expected to
// refuse them.
const int32_t kTargets[] = {ZV_FMT_MASK8,  ZV_FMT_RGB8,   ZV_FMT_RGB8A,  ZV_FMT_RGB24, ZV_FMT_RGB24A,
                            ZV_FMT_RGB32,  ZV_FMT_ARGB32, ZV_FMT_CMYK8,  ZV_FMT_CMYK8A, ZV_FMT_CMYK32,
                            ZV_FMT_CMYK32A, ZV_FMT_RGB1,  ZV_FMT_MASK1,  ZV_FMT_CMYK1,  0x418};

// Whether the converter handles the pair, by the rows of its dispatch.
bool Handles(const SourceKind& source, int32_t target, bool icc) {
  // cmyk_colours means the pixels carry real CMYK, either through a CMYK palette or as 32-bit
  // CMYK. rgb_colours is any other palette or any source of 24 bits or more. Palette-less 1- and
  // 8-bit sources are in neither group and are treated as grey.
  const int32_t bpp = ZV_FormatBpp(source.format);
  const bool cmyk_colours = ZV_FormatIsCmyk(source.format) && (source.palette || bpp == 32);
  const bool rgb_colours = !cmyk_colours && (source.palette || bpp >= 24);
  switch (target) {
    case ZV_FMT_MASK8:
    case ZV_FMT_RGB24:
    case ZV_FMT_RGB24A:
    case ZV_FMT_RGB32:
    case ZV_FMT_ARGB32:
      return true;
    case ZV_FMT_RGB8:
    case ZV_FMT_RGB8A:
      // RGB8 and RGB8A refuse only palette-less 1-bit sources. Grey 8-bit bytes are copied, and
      // other sources are remapped or reduced to a palette.
      return !(bpp == 1 && !source.palette);
    case ZV_FMT_CMYK8:
    case ZV_FMT_CMYK8A:
      // CMYK8 refuses palette-less 1-bit and 32-bit CMYK sources. RGB colours need a transform,
      // while grey and CMYK palettes do not.
      if (bpp == 1 && !source.palette) return false;
      if (bpp == 32 && cmyk_colours) return false;
      return rgb_colours ? icc : true;
    case ZV_FMT_CMYK32:
    case ZV_FMT_CMYK32A:
      // CMYK32 accepts every source except RGB colours without a transform; for example, RGB24
      // fails when icc is false.
      return rgb_colours ? icc : true;
    default:
      return false;
  }
}

TEST_F(ConvertTest, EveryDispatchRow) {
  const int32_t width = 13, height = 4;
  // The 9x3 window at (3, 1) lies inside the 13x4 source but not at its origin, so source offsets
  // are exercised; columns 0 to 2 and 12 are never read.
  const int32_t left = 3, top = 1, window_width = 9, window_height = 3;
  for (const SourceKind& kind : kSources) {
    // The seed mixes format and palette flag, so each source case has its own reproducible pixels.
    const Bitmap source = RandomBitmap(width, height, kind.format, kind.palette, kind.format * 7 + kind.palette);
    const bool cmyk_source = ZV_FormatIsCmyk(kind.format) && (kind.palette || ZV_FormatBpp(kind.format) == 32);
    for (int32_t target : kTargets) {
      const int32_t target_bpp = ZV_FormatBpp(target);
      // Every 8-bit target except MASK8 is indexed. target_bytes is what Expected and the
      // transforms produce: 1 for MASK8, 4 for CMYK targets and 3 for the rest, including RGB8,
      // whose palette entries are built from B, G, R.
      const bool indexed = target_bpp == 8 && target != ZV_FMT_MASK8;
      const int target_bytes = target == ZV_FMT_MASK8 ? 1 : ZV_FormatIsCmyk(target) ? 4 : 3;
      for (bool with_icc : {false, true}) {
        SCOPED_TRACE(testing::Message() << kind.name << " to " << std::hex << target << (with_icc ? " with ICC" : ""));
        IccTransform* transform = with_icc ? Transform(cmyk_source, target_bytes) : nullptr;
        // The pitch rounds each row up to a multiple of 4 bytes: 9 pixels at 24 bpp is 216 bits,
        // so (216 + 31) / 32 * 4 = 28. The 0xA5 fill shows which bytes the converter leaves alone.
        const int32_t pitch = (target_bpp * window_width + 31) / 32 * 4;
        Bytes dest(static_cast<size_t>(pitch) * window_height, 0xA5);
        uint32_t* palette = nullptr;
        const bool ok = ZV_ConvertBuffer(target, dest.data(), pitch, window_width, window_height, source.get(), left,
                                         top, palette, transform);
        // Takes ownership of any palette handed back through the reference, so it is released on
        // each exit path, including the fatal assertions below.
        std::unique_ptr<uint32_t, void (*)(uint32_t*)> owned(palette, [](uint32_t* p) { ZV_Release(p, 0); });
        // The converter's acceptance must match Handles exactly; after a refusal nothing more is
        // checked.
        ASSERT_EQ(ok, Handles(kind, target, with_icc));
        if (!ok) continue;
        // An indexed target yields a palette unless the source is 8-bit without a palette, whose
        // grey bytes are copied as indices.
        EXPECT_EQ(palette != nullptr, indexed && !(ZV_FormatBpp(kind.format) == 8 && !kind.palette));
        // A transform is used only for colours: palettes and true colour.
        const bool translated = with_icc && (kind.palette || ZV_FormatBpp(kind.format) >= 24);
        for (int32_t y = 0; y < window_height; ++y) {
          for (int32_t x = 0; x < window_width; ++x) {
            const SourceColour colour = ColourAt(*source, left + x, top + y);
            // The pixel's output position: x bytes in for 8-bit targets, 3x for 24-bit and 4x for
            // 32-bit.
            const uint8_t* out = dest.data() + y * pitch + x * target_bpp / 8;
            if (indexed) {
              if (!palette) {
                ASSERT_EQ(out[0], colour.v[0]);  // grey bytes copied
                continue;
              }
              const uint32_t entry = palette[out[0]];
              if (colour.true_colour) {
                // Palette reduction: checked in its own tests; the entry is opaque
                // (RGB) and the pixel maps into the palette.
                if (target == ZV_FMT_RGB8 && !with_icc && colour.kind == SourceColour::kRgb) {
                  ASSERT_EQ(entry >> 24, 0xFFu);
                }
                continue;
              }
              // Indices copied; the entry in the target's family.
              const int32_t index = ZV_FormatBpp(kind.format) == 1
                                        ? source->GetScanline(top + y)[(left + x) / 8] >> (7 - (left + x) % 8) & 1
                                        : source->GetScanline(top + y)[left + x];
              // The output byte must be the source index itself, read with the same
              // most-significant-first bit order as ColourAt.
              ASSERT_EQ(out[0], index);
              // The expected colour comes from the same transform when colours are translated,
              // otherwise from Expected.
              Bytes want = translated ? TranslatePixel(transform, TransformInput(colour), target_bytes)
                                      : Expected(colour, target_bytes);
              uint32_t word;
              // CMYK entries pack C, M, Y, K from the most significant byte down. RGB palettes
              // copied without a transform keep the source entry, top byte included. Every other
              // entry is opaque, with R placed in bits 16 to 23 from want's B, G, R order.
              if (target_bytes == 4) {
                word = static_cast<uint32_t>(want[0]) << 24 | want[1] << 16 | want[2] << 8 | want[3];
              } else if (!translated && colour.kind == SourceColour::kRgb) {
                word = source->GetPaletteColour(index);  // the source palette as it is
              } else {
                word = 0xFF000000u | want[2] << 16 | want[1] << 8 | want[0];
              }
              ASSERT_EQ(entry, word) << x << "," << y;
              continue;
            }
            // Only the colour bytes are compared here; byte 3 of 32-bit RGB targets is checked
            // next.
            const Bytes want = translated ? TranslatePixel(transform, TransformInput(colour), target_bytes)
                                          : Expected(colour, target_bytes);
            ASSERT_EQ(Bytes(out, out + target_bytes), want) << x << "," << y;
            // 32-bit RGB targets keep byte 3.
            if (target_bpp == 32 && target_bytes == 3) {
              ASSERT_EQ(out[3], 0xA5);
            }
          }
        }
      }
    }
  }
}

// Each window breaks a bound of the 8x8 source: a negative left or top, a window running past the
// right or bottom edge (5 + 4 > 8), a zero width, or a negative height. The last case uses the
// largest int32_t width, which exceeds the source and would overflow if added to left 1 in 32-bit
// arithmetic.
TEST_F(ConvertTest, WindowOutsideTheSourceFails) {
  const Bitmap source = RandomBitmap(8, 8, ZV_FMT_RGB24, false, 1);
  // The 64-byte pitch is wide enough for every window here, so only the window itself can cause a
  // refusal.
  Bytes dest(64 * 8);
  uint32_t* palette = nullptr;
  const struct {
    int32_t left, top, width, height;
  } windows[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {5, 0, 4, 4}, {0, 5, 4, 4}, {0, 0, 0, 4}, {0, 0, 4, -1},
                 {1, 0, 0x7FFFFFFF, 1}};
  for (const auto& w : windows) {
    EXPECT_FALSE(ZV_ConvertBuffer(ZV_FMT_RGB32, dest.data(), 64, w.width, w.height, source.get(), w.left, w.top,
                                  palette, nullptr))
        << w.left << "," << w.top << " " << w.width << "x" << w.height;
  }
}

// pixman's blits of the same pixels (PIXMAN_OP_SRC) give the RGB
// conversions byte for byte.
struct PixmanCase {
  int32_t source_format;
  pixman_format_code_t pixman_source;
  int32_t target_format;
  pixman_format_code_t pixman_target;
};

TEST_F(ConvertTest, RgbConversionsMatchPixman) {
  // Each case pairs one of our formats with the pixman format of the same byte layout. RGB8 with a
  // palette is read by pixman as c8 through its indexed colour table.
  const PixmanCase cases[] = {
      {ZV_FMT_RGB24, PIXMAN_r8g8b8, ZV_FMT_RGB32, PIXMAN_x8r8g8b8},
      {ZV_FMT_RGB24, PIXMAN_r8g8b8, ZV_FMT_ARGB32, PIXMAN_a8r8g8b8},
      {ZV_FMT_RGB32, PIXMAN_x8r8g8b8, ZV_FMT_RGB24, PIXMAN_r8g8b8},
      {ZV_FMT_ARGB32, PIXMAN_a8r8g8b8, ZV_FMT_RGB24, PIXMAN_r8g8b8},
      {ZV_FMT_RGB32, PIXMAN_x8r8g8b8, ZV_FMT_ARGB32, PIXMAN_a8r8g8b8},
      {ZV_FMT_RGB8, PIXMAN_c8, ZV_FMT_RGB24, PIXMAN_r8g8b8},
      {ZV_FMT_RGB8, PIXMAN_c8, ZV_FMT_ARGB32, PIXMAN_a8r8g8b8},
  };
  // 259 pixels make 24-bit rows 777 bytes long, so only row_bytes is compared and any row padding
  // is skipped.
  const int32_t width = 259, height = 17;
  for (const PixmanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.source_format << " to " << c.target_format);
    const bool indexed = ZV_FormatBpp(c.source_format) == 8;
    // Only the 8-bit source gets a random palette. Its 256 entries are copied unchanged into
    // pixman's table.
    Bitmap source = RandomBitmap(width, height, c.source_format, indexed, c.source_format + c.target_format);
    pixman_indexed_t colours{};
    if (indexed) {
      for (int i = 0; i < 256; ++i) colours.rgba[i] = source->GetPaletteColour(i);
    }
    // Ours: the 32-bit target keeps byte 3, which ConvertFormat fills with 255.
    Bitmap ours = Make(width, height, c.target_format);
    if (ZV_FormatBpp(c.target_format) == 32) std::memset(ours->GetPixelBuffer(), 0xFF, ours->GetPitch() * height);
    uint32_t* palette = nullptr;
    ASSERT_TRUE(ZV_ConvertBuffer(c.target_format, ours->GetPixelBuffer(), ours->GetPitch(), width, height,
                                 source.get(), 0, 0, palette, nullptr));
    Bitmap theirs = Make(width, height, c.target_format);
    // pixman wraps the existing buffers without copying, with each bitmap's pitch as its stride;
    // the cast only meets its uint32_t pointer type.
    pixman_image_t* src = pixman_image_create_bits(c.pixman_source, width, height,
                                                   reinterpret_cast<uint32_t*>(source->GetPixelBuffer()),
                                                   source->GetPitch());
    if (indexed) pixman_image_set_indexed(src, &colours);
    pixman_image_t* dst = pixman_image_create_bits(c.pixman_target, width, height,
                                                   reinterpret_cast<uint32_t*>(theirs->GetPixelBuffer()),
                                                   theirs->GetPitch());
    // PIXMAN_OP_SRC overwrites the destination with the source converted to the destination
    // format, with no blending.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    const int32_t row_bytes = width * ZV_FormatBpp(c.target_format) / 8;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* a = ours->GetScanline(y);
      const uint8_t* b = theirs->GetScanline(y);
      for (int32_t i = 0; i < row_bytes; ++i) {
        // x8r8g8b8's padding byte is pixman's to fill.
        if (c.pixman_target == PIXMAN_x8r8g8b8 && i % 4 == 3) continue;
        ASSERT_EQ(a[i], b[i]) << "row " << y << " byte " << i;
      }
    }
  }
}

// Palette reduction ------------------------------------------------------

// A 24-bit bitmap of the given B, G, R pixels in one row.
Bitmap RowOf(const std::vector<uint32_t>& rgb) {
  // Each value is 0xRRGGBB and is stored B, G, R, so 0x563412 writes 0x12, 0x34, 0x56.
  Bitmap bitmap = Make(static_cast<int32_t>(rgb.size()), 1, ZV_FMT_RGB24);
  for (size_t i = 0; i < rgb.size(); ++i) {
    uint8_t* p = bitmap->GetWritableScanline(0) + 3 * i;
    p[0] = static_cast<uint8_t>(rgb[i]);
    p[1] = static_cast<uint8_t>(rgb[i] >> 8);
    p[2] = static_cast<uint8_t>(rgb[i] >> 16);
  }
  return bitmap;
}

// One palette index per pixel, plus the palette: empty when none is handed back, otherwise all 256
// entries.
struct Reduced {
  Bytes indices;
  std::vector<uint32_t> palette;
};

// Reduces the whole source to RGB8 with the pitch equal to the width, one byte per pixel, then
// copies the palette and releases it.
Reduced Reduce(const CZV_DIBSource& source) {
  Reduced result;
  result.indices.resize(source.GetWidth() * source.GetHeight());
  uint32_t* palette = nullptr;
  EXPECT_TRUE(ZV_ConvertBuffer(ZV_FMT_RGB8, result.indices.data(), source.GetWidth(), source.GetWidth(),
                               source.GetHeight(), &source, 0, 0, palette, nullptr));
  if (palette) result.palette.assign(palette, palette + 256);
  ZV_Release(palette, 0);
  return result;
}

TEST_F(ConvertTest, PaletteReductionPins) {
  // Pins the bucket key of one colour, so any change to how the key is packed shows up here.
  EXPECT_EQ(CZV_PaletteBuilder::Key(0x12, 0x34, 0x56), 0x531);
  // Three colours: by falling frequency, then opaque black; colours of one
  // bucket share its lower corner.
  Reduced three = Reduce(*RowOf({0x563412, 0x10F0A0, 0x5F3F1F, 0x10F0A0, 0x10F0A0, 0x10F0A0, 0x000000}));
  ASSERT_EQ(three.palette.size(), 256u);
  EXPECT_EQ(three.palette[0], 0xFF10F0A0u);
  EXPECT_EQ(three.palette[1], 0xFF503010u);
  EXPECT_EQ(three.palette[2], 0xFF000000u);
  for (int i = 3; i < 256; ++i) ASSERT_EQ(three.palette[i], 0xFF000000u) << i;
  EXPECT_EQ(three.indices, (Bytes{1, 0, 1, 0, 0, 0, 2}));
  // Equal counts keep the quicksort's order: A and B once, C twice give C, B, A
  // (a stable sort would give C, A, B).
  Reduced ties = Reduce(*RowOf({0x100000, 0x200000, 0x300000, 0x300000}));
  EXPECT_EQ(ties.palette[0], 0xFF300000u);
  EXPECT_EQ(ties.palette[1], 0xFF200000u);
  EXPECT_EQ(ties.palette[2], 0xFF100000u);
  // The histogram covers the whole bitmap, the indices only the window.
  Bitmap two_rows = Make(2, 2, ZV_FMT_RGB32);
  two_rows->Clear(0xFF0000F0);
  two_rows->GetWritableScanline(1)[0] = 0x20;
  Bytes index(1);
  uint32_t* palette = nullptr;
  ASSERT_TRUE(ZV_ConvertBuffer(ZV_FMT_RGB8A, index.data(), 4, 1, 1, two_rows.get(), 0, 1, palette, nullptr));
  EXPECT_EQ(palette[0], 0xFF0000F0u);
  EXPECT_EQ(palette[1], 0xFF000020u);
  EXPECT_EQ(index[0], 1);
  ZV_Release(palette, 0);
}

TEST_F(ConvertTest, PaletteReductionMapsRareColoursToTheNearestEntry) {
  // 256 buckets twice each, then 40 more once: those take the nearest entry.
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 256; ++i) {
    const uint32_t colour = static_cast<uint32_t>((i & 15) << 20 | (i >> 4) << 12);  // R and G nibbles
    pixels.push_back(colour);
    pixels.push_back(colour);
  }
  // Each extra differs from the grid only in blue, which is 0x80, 0x90 or 0xA0. Its bucket is seen
  // once, so it loses to the 256 buckets seen twice and must map to an existing entry.
  for (int i = 0; i < 40; ++i) pixels.push_back(static_cast<uint32_t>((i % 16) << 20 | 0x000080 | (i / 16) << 4));
  Reduced reduced = Reduce(*RowOf(pixels));
  for (size_t i = 0; i < 512; ++i) {
    // Frequent pixels must land on their own bucket corner, that is, the colour with each low
    // nibble cleared.
    const uint32_t corner = 0xFF000000u | (pixels[i] & 0xF0F0F0);
    ASSERT_EQ(reduced.palette[reduced.indices[i]], corner) << i;
  }
  for (size_t i = 512; i < pixels.size(); ++i) {
    const uint32_t corner = pixels[i] & 0xF0F0F0;
    // Squared RGB distance from the extra's bucket corner. The search below keeps the first
    // minimal entry, since best moves only on a strict improvement.
    auto distance = [corner](uint32_t entry) {
      int d = 0;
      for (int shift : {16, 8, 0}) {
        const int x = static_cast<int>(corner >> shift & 0xFF) - static_cast<int>(entry >> shift & 0xFF);
        d += x * x;
      }
      return d;
    };
    int best = 0;
    for (int j = 1; j < 256; ++j)
      if (distance(reduced.palette[j]) < distance(reduced.palette[best])) best = j;
    ASSERT_EQ(reduced.indices[i], best) << i;
  }
}

// In-place and copying conversion ----------------------------------------

struct Snapshot {
  // Holds format, pitch, buffer address, palette and mask pointers, and a copy of the pixel bytes.
  // Equality therefore means nothing was reallocated, swapped or rewritten.
  explicit Snapshot(const CZV_DIBitmap& bitmap)
      : format(bitmap.GetFormat()),
        pitch(bitmap.GetPitch()),
        buffer(bitmap.GetPixelBuffer()),
        palette(bitmap.GetPalette()),
        mask(bitmap.GetAlphaMask()),
        bytes(bitmap.GetPixelBuffer(), bitmap.GetPixelBuffer() + bitmap.GetPitch() * bitmap.GetHeight()) {}
  bool operator==(const Snapshot& o) const {
    return format == o.format && pitch == o.pitch && buffer == o.buffer && palette == o.palette && mask == o.mask &&
           bytes == o.bytes;
  }
  int32_t format, pitch;
  const uint8_t* buffer;
  const uint32_t* palette;
  const CZV_DIBitmap* mask;
  Bytes bytes;
};

TEST_F(ConvertTest, ConvertFormat) {
  Bitmap rgb32 = RandomBitmap(5, 3, ZV_FMT_RGB32, false, 3);
  const Bytes before(rgb32->GetPixelBuffer(), rgb32->GetPixelBuffer() + 60);
  // RGB32 to ARGB32 keeps each colour byte and sets byte 3 of every pixel to 255; 60 bytes is the
  // whole 5x3 bitmap at 4 bytes per pixel.
  ASSERT_TRUE(rgb32->ConvertFormat(ZV_FMT_ARGB32));
  for (int i = 0; i < 60; ++i) ASSERT_EQ(rgb32->GetPixelBuffer()[i], i % 4 == 3 ? 0xFF : before[i]) << i;
  Bitmap grey = RandomBitmap(5, 3, ZV_FMT_RGB8, false, 4);
  const uint8_t* buffer = grey->GetPixelBuffer();
  // Grey RGB8 to MASK8 changes only the format and reuses the same pixel buffer.
  ASSERT_TRUE(grey->ConvertFormat(ZV_FMT_MASK8));
  EXPECT_EQ(grey->GetFormat(), ZV_FMT_MASK8);
  EXPECT_EQ(grey->GetPixelBuffer(), buffer);
  // To an alpha format without a mask: an opaque one.
  Bitmap rgb = RandomBitmap(5, 3, ZV_FMT_RGB24, false, 5);
  ASSERT_TRUE(rgb->ConvertFormat(ZV_FMT_RGB24A));
  ASSERT_NE(rgb->GetAlphaMask(), nullptr);
  EXPECT_EQ(rgb->GetAlphaMask()->GetScanline(2)[4], 255);
  // ARGB32 to RGB24A: the inline alpha becomes the mask; back again.
  Bitmap argb = RandomBitmap(5, 3, ZV_FMT_ARGB32, false, 6);
  // The alpha of pixel (2, 1) is byte 3 of its 4-byte group. After conversion it sits at column 2
  // of the mask, and it returns to byte 3 when converted back, which also drops the mask.
  const uint8_t alpha = argb->GetScanline(1)[4 * 2 + 3];
  ASSERT_TRUE(argb->ConvertFormat(ZV_FMT_RGB24A));
  EXPECT_EQ(argb->GetAlphaMask()->GetScanline(1)[2], alpha);
  ASSERT_TRUE(argb->ConvertFormat(ZV_FMT_ARGB32));
  EXPECT_EQ(argb->GetAlphaMask(), nullptr);
  EXPECT_EQ(argb->GetScanline(1)[4 * 2 + 3], alpha);
  // An indexed target takes the palette handed out.
  Bitmap cmyk8 = RandomBitmap(5, 3, ZV_FMT_CMYK8, true, 7);
  ASSERT_TRUE(cmyk8->ConvertFormat(ZV_FMT_RGB8));
  ASSERT_NE(cmyk8->GetPalette(), nullptr);
  EXPECT_EQ(cmyk8->GetPaletteColour(0) >> 24, 0xFFu);
}

TEST_F(ConvertTest, FailedConversionsLeaveTheBitmapIntact) {
  for (int32_t format : {ZV_FMT_RGB24, ZV_FMT_RGB8A, ZV_FMT_ARGB32, ZV_FMT_CMYK32}) {
    Bitmap bitmap = RandomBitmap(7, 3, format, format == ZV_FMT_RGB8A, 8);
    const Snapshot before(*bitmap);
    // Unsupported pairs.
    const int32_t unsupported = format == ZV_FMT_CMYK32 ? ZV_FMT_CMYK8 : ZV_FMT_CMYK32;
    for (int32_t target : {int32_t{ZV_FMT_RGB1}, int32_t{ZV_FMT_MASK1}, int32_t{0x418}, unsupported})
      EXPECT_FALSE(bitmap->ConvertFormat(target)) << std::hex << format << " to " << target;
    EXPECT_TRUE(Snapshot(*bitmap) == before) << std::hex << format;
    EXPECT_EQ(bitmap->CloneConvert(ZV_FMT_RGB1), nullptr);
    // Memory running out at each step in turn.
    for (int step = 0; step < 4; ++step) {
      ScopedHeapFault heap;
      heap.FailAfter(step);
      // RGB24 must gain a mask to reach RGB24A, and the other formats convert to RGB24. The first
      // step that succeeds ends the loop, and each failed step must leave the snapshot unchanged.
      const bool converted = bitmap->ConvertFormat(format == ZV_FMT_RGB24 ? ZV_FMT_RGB24A : ZV_FMT_RGB24);
      if (converted) break;
      EXPECT_TRUE(Snapshot(*bitmap) == before) << std::hex << format << " step " << step;
    }
  }
}

TEST_F(ConvertTest, CloneConvert) {
  Bitmap argb = RandomBitmap(6, 4, ZV_FMT_ARGB32, false, 9);
  Bitmap rgb24a(argb->CloneConvert(ZV_FMT_RGB24A));
  ASSERT_NE(rgb24a, nullptr);
  // For pixel (5, 3), the ARGB32 alpha at row byte 23 goes to the mask, and G at byte 21 goes to
  // byte 16 of the RGB24 row.
  EXPECT_EQ(rgb24a->GetAlphaMask()->GetScanline(3)[5], argb->GetScanline(3)[4 * 5 + 3]);
  EXPECT_EQ(rgb24a->GetScanline(3)[3 * 5 + 1], argb->GetScanline(3)[4 * 5 + 1]);
  Bitmap back(rgb24a->CloneConvert(ZV_FMT_ARGB32));
  ASSERT_NE(back, nullptr);
  // The round trip restores all 96 bytes, 6x4 pixels at 4 bytes each, alpha included.
  EXPECT_EQ(Bytes(back->GetPixelBuffer(), back->GetPixelBuffer() + 96),
            Bytes(argb->GetPixelBuffer(), argb->GetPixelBuffer() + 96));
  // Opaque alpha when the source has none.
  Bitmap rgb = RandomBitmap(6, 4, ZV_FMT_RGB24, false, 10);
  Bitmap opaque(rgb->CloneConvert(ZV_FMT_ARGB32));
  EXPECT_EQ(opaque->GetScanline(2)[4 * 3 + 3], 255);
  // With a clip: the window only.
  const CZV_IntRect clip{2, 1, 5, 3};
  Bitmap window(rgb->CloneConvert(ZV_FMT_RGB32, &clip));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetWidth(), 3);
  EXPECT_EQ(window->GetScanline(1)[2], rgb->GetScanline(2)[3 * 2 + 2]);
  // An indexed target keeps the palette.
  Bitmap indexed(rgb->CloneConvert(ZV_FMT_RGB8));
  ASSERT_NE(indexed, nullptr);
  EXPECT_NE(indexed->GetPalette(), nullptr);
  EXPECT_EQ(rgb->CloneConvert(ZV_FMT_CMYK32), nullptr);  // needs a transform
  IccTransform* to_cmyk = Transform(false, 4);
  Bitmap cmyk(rgb->CloneConvert(ZV_FMT_CMYK32, nullptr, to_cmyk));
  ASSERT_NE(cmyk, nullptr);
  const uint8_t* p = rgb->GetScanline(1) + 3;
  // Pixel 1 of row 1 starts at byte 3 of the RGB24 row and byte 4 of the CMYK32 row. Its stored B,
  // G, R bytes are the transform input.
  EXPECT_EQ(Bytes(cmyk->GetScanline(1) + 4, cmyk->GetScanline(1) + 8), TranslatePixel(to_cmyk, Bytes(p, p + 3), 4));
}

// Once the codec module is unset, ZV_GetIccModule gives null for the transform, and CloneConvert
// falls back to the plain CMYK-to-RGB formula, written B, G, R.
TEST_F(ConvertTest, TransformsAreIgnoredWithoutTheIccModule) {
  IccTransform* transform = Transform(true, 3);
  CZV_GraphicsModule::Get()->SetCodecModule(nullptr);
  EXPECT_EQ(ZV_GetIccModule(transform), nullptr);
  Bitmap cmyk = RandomBitmap(3, 1, ZV_FMT_CMYK32, false, 11);
  Bitmap rgb(cmyk->CloneConvert(ZV_FMT_RGB24, nullptr, transform));
  ASSERT_NE(rgb, nullptr);
  const uint8_t* c = cmyk->GetScanline(0);
  uint8_t r, g, b;
  Codec_CmykToRgb(c[0], c[1], c[2], c[3], r, g, b);
  EXPECT_EQ(Bytes(rgb->GetScanline(0), rgb->GetScanline(0) + 3), (Bytes{b, g, r}));
}

TEST_F(ConvertTest, ColourToArgb) {
  uint32_t argb = 0;
  // With a flag of 0 the colour is taken as ARGB and returned unchanged.
  ZV_ColourToArgb(argb, 0x80123456, 0, nullptr);
  EXPECT_EQ(argb, 0x80123456u);
  // CMYK: the fill alpha when the selector is set, else the stroke alpha.
  uint8_t r, g, b;
  Codec_CmykToRgb(0x10, 0x20, 0x30, 0x40, r, g, b);
  const uint32_t rgb = static_cast<uint32_t>(r << 16 | g << 8 | b);
  // 0x10203040 is read as C 0x10, M 0x20, Y 0x30 and K 0x40, matching the plain conversion above.
  // Only the alpha changes with the selector.
  ZV_ColourToArgb(argb, 0x10203040, ZV_AlphaFlag(0x80, true, 0x33, true), nullptr);
  EXPECT_EQ(argb, 0x80000000u | rgb);
  ZV_ColourToArgb(argb, 0x10203040, ZV_AlphaFlag(0x80, true, 0x33, false), nullptr);
  EXPECT_EQ(argb, 0x33000000u | rgb);
  // Through a transform: CMYK as C, M, Y, K; RGB as B, G, R.
  IccTransform* from_cmyk = Transform(true, 3);
  const Bytes cmyk_out = TranslatePixel(from_cmyk, {0x10, 0x20, 0x30, 0x40}, 3);
  // With a transform, the CMYK bytes go in as stored, and the output's B, G, R bytes are packed
  // with R in bits 16 to 23.
  ZV_ColourToArgb(argb, 0x10203040, ZV_AlphaFlag(0x80, true, 0x33, true), from_cmyk);
  EXPECT_EQ(argb, 0x80000000u | cmyk_out[2] << 16 | cmyk_out[1] << 8 | cmyk_out[0]);
  IccTransform* from_rgb = Transform(false, 3);
  // The ARGB colour 0x7F123456 enters the transform as bytes 0x56, 0x34, 0x12 and keeps its own
  // alpha, 0x7F.
  const Bytes rgb_out = TranslatePixel(from_rgb, {0x56, 0x34, 0x12}, 3);
  ZV_ColourToArgb(argb, 0x7F123456, 0, from_rgb);
  EXPECT_EQ(argb, 0x7F000000u | rgb_out[2] << 16 | rgb_out[1] << 8 | rgb_out[0]);
}

}  // namespace
