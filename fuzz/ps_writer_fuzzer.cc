// The PostScript page writer driven by a run of drawing calls read from the
// input: paths, clips, strokes, matrices and glyph origins with any float
// (NaN and infinity included), images of every format, states saved and
// restored in any order. The text stays what a printer can read: every
// number is a finite decimal, and "Q" never pops more states than "q"
// pushed. Input: a byte per call, then the call's parameters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/module_set.h"
#include "graphics/dib.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"
#include "graphics/ps_page_writer.h"

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

void Require(bool ok) {
  if (!ok) std::abort();
}

// A byte taken modulo 14 picks one of these formats for each bitmap.
constexpr int32_t kFormats[] = {ZV_FMT_RGB1,   ZV_FMT_RGB8,   ZV_FMT_RGB24,  ZV_FMT_RGB32,   ZV_FMT_MASK1,
                                ZV_FMT_MASK8,  ZV_FMT_RGB8A,  ZV_FMT_RGB24A, ZV_FMT_ARGB32,  ZV_FMT_CMYK1,
                                ZV_FMT_CMYK8,  ZV_FMT_CMYK32, ZV_FMT_CMYK8A, ZV_FMT_CMYK32A};

// Reads past the end give 0, so every call always gets all its parameters and short inputs just
// run out into zeros.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Big-endian: the bytes 12 34 56 78 give 0x12345678.
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  // Small whole numbers mostly, any float bits sometimes.
  float Float() {
    const uint8_t kind = Byte();
    if (kind < 200) return static_cast<float>(static_cast<int8_t>(Byte())) * (kind % 4 + 1);
    const uint32_t bits = Word();
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
  }
  // The elements of a braced initializer are evaluated left to right, so the six floats are read
  // in order.
  CZV_Transform Matrix() { return CZV_Transform{Float(), Float(), Float(), Float(), Float(), Float()}; }
};

class Checker final : public IZV_PSOutput {
 public:
  // A negative length means the text is NUL-terminated.
  void WriteBlock(const char* text, int32_t length) override {
    text_.append(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  }
  // Release does nothing, because the checker lives on the stack and outlives the writer.
  void Release() override {}
  // Splits the text at spaces, newlines and PostScript delimiters and scans token by token,
  // tracking the q/Q depth. Consecutive delimiters give empty tokens, which match nothing.
  void Check() const {
    int depth = 0;
    size_t at = 0;
    while (at < text_.size()) {
      // Image data runs from the operator's line to "~>": no tokens there.
      if (text_.compare(at, 11, "colorimage\n") == 0 || text_.compare(at, 3, "iM\n") == 0) {
        const size_t data_end = text_.find("~>", at);
        Require(data_end != std::string::npos);
        at = data_end + 2;
        continue;
      }
      const size_t end = text_.find_first_of(" \n[]{}<>/", at);
      const std::string token = text_.substr(at, (end == std::string::npos ? text_.size() : end) - at);
      if (token == "q") ++depth;
      if (token == "Q" && --depth < 0) Fail("Q without q", at);
      if (token.find("nan") != std::string::npos || token.find("inf") != std::string::npos) Fail(token.c_str(), at);
      // Steps past the delimiter, or to the end when none is left.
      at = end == std::string::npos ? text_.size() : end + 1;
    }
  }
  std::string text_;

 private:
  [[noreturn]] void Fail(const char* what, size_t at) const {
    // Prints up to 200 characters before the offending offset and 60 after it.
    std::fprintf(stderr, "%s at %zu: ...%s\n", what, at, text_.substr(at > 200 ? at - 200 : 0, 260).c_str());
    std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The codec and graphics modules are created once per process and shared by all inputs.
  static CCodec_ModuleSet* codecs = [] {
    CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
    CZV_GraphicsModule::Create();
    CZV_GraphicsModule::Get()->SetCodecModule(set);
    return set;
  }();
  (void)codecs;
  Reader in{data, size};
  Checker out;
  {
    CZV_PSPageWriter writer;
    // The first byte modulo 4 and a flag bit set up the writer, with a fixed page of 1000 by 1000.
    writer.Init(&out, in.Byte() % 4, 1000, 1000, in.Byte() & 1);
    // At most 64 calls, which bounds the run time whatever the input size.
    for (int calls = 0; calls < 64 && in.More(); ++calls) {
      // Every call reads the same block (path, stroke style, matrix, colour) before the switch,
      // whatever the op. This keeps the input layout fixed, and each op then reads its own extra
      // bytes.
      const uint8_t op = in.Byte();
      CZV_Path path;
      // Up to 23 points, each with two floats and a three-bit flag.
      const int32_t points = in.Byte() % 24;
      path.SetPointCount(points);
      for (int32_t i = 0; i < points; ++i) path.SetPoint(i, in.Float(), in.Float(), in.Byte() & 7);
      CZV_StrokeStyle style;
      style.line_cap = static_cast<int8_t>(in.Byte());
      style.line_join = static_cast<int8_t>(in.Byte());
      style.line_width = in.Float();
      style.miter_limit = in.Float();
      const int32_t dashes = in.Byte() % 4;
      style.SetDashCount(dashes);
      for (int32_t i = 0; i < dashes; ++i) style.dash_array[i] = in.Float();
      style.dash_phase = in.Float();
      const CZV_Transform matrix = in.Matrix();
      const bool with_matrix = in.Byte() & 1;
      const uint32_t colour = in.Word(), alpha_flag = in.Word();
      // Op values 8 modulo 9 land in default and call End in the middle of the run.
      switch (op % 9) {
        case 0: writer.SaveState(); break;
        case 1: writer.RestoreState(in.Byte() & 1); break;
        case 2: writer.SetClipPathFill(&path, with_matrix ? &matrix : nullptr, in.Byte()); break;
        case 3: writer.SetClipPathStroke(&path, with_matrix ? &matrix : nullptr, &style); break;
        case 4:
          writer.DrawPath(&path, with_matrix ? &matrix : nullptr, (in.Byte() & 1) ? &style : nullptr, colour,
                          in.Word(), in.Byte(), alpha_flag, nullptr);
          break;
        case 5:
        case 6: {
          const int32_t width = in.Byte() % 40 + 1, height = in.Byte() % 40 + 1;
          const int32_t format = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
          Bitmap bitmap(new CZV_DIBitmap);
          // A bitmap that cannot be created skips the call.
          if (!bitmap->Create(width, height, format)) break;
          for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = bitmap->GetWritableScanline(y);
            // Fills the whole pitch, including any padding bytes past the pixels.
            for (int32_t x = 0; x < bitmap->GetPitch(); ++x) row[x] = in.Byte();
          }
          // Op 5 draws through the matrix, optionally as JPEG. Op 6 stretches to four arbitrary
          // signed words.
          if (op % 9 == 5)
            writer.DrawBitmap(bitmap.get(), colour, &matrix, in.Byte() & 1 ? ZV_PS_JPEG_IMAGES : 0, alpha_flag, nullptr);
          else
            writer.StretchDIBits(bitmap.get(), colour, static_cast<int32_t>(in.Word()), static_cast<int32_t>(in.Word()),
                                 static_cast<int32_t>(in.Word()), static_cast<int32_t>(in.Word()), 0, alpha_flag,
                                 nullptr);
          break;
        }
        case 7: {
          // Zero to seven glyphs, each with fuzzed origins and adjustment.
          std::vector<ZV_GlyphPos> run(in.Byte() % 8);
          for (ZV_GlyphPos& g : run) {
            g.glyph_index = in.Byte();
            g.origin_x = in.Float();
            g.origin_y = in.Float();
            g.adjust = in.Byte() & 1;
            g.adjust_a = in.Float();
          }
          writer.DrawText(static_cast<int32_t>(run.size()), run.data(), nullptr, nullptr,
                          with_matrix ? &matrix : nullptr, in.Float(), colour, alpha_flag, nullptr);
          break;
        }
        default: writer.End(); break;
      }
    }
    // End runs again after the loop, even if an op already called it.
    writer.End();
  }
  // Checked after the writer's scope closes, so any text written when the writer is destroyed is
  // checked too.
  out.Check();
  return 0;
}
