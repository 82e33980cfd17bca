/*
 * Writes a PostScript page. Start sends a prolog of short operator names once, and End closes it
 * with the matching restore. Each drawing method builds its text in a CZV_TextBuffer8 and writes
 * it only when it is complete. The writer caches what it has already sent (stroke style, colour, a
 * stack of clip boxes, and Type 3 fonts) and drops those caches wherever a grestore or the end
 * makes the printer's state differ from them. Paths become m/l/c/h text. Images are converted,
 * compressed where that helps (G4, JPEG, flate or run length), ASCII85-encoded and sent after an
 * image header. Glyphs become procedures of Type 3 fonts with 256 codes each. Init must come
 * before any other call.
 */
#include "graphics/ps_page_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <zlib.h>

#include "codec/basic_module.h"
#include "codec/fax_module.h"
#include "codec/flate_module.h"
#include "codec/icc_module.h"
#include "codec/jpeg_module.h"
#include "codec/module_set.h"
#include "core/memory.h"
#include "graphics/dib.h"
#include "graphics/font_face.h"
#include "graphics/glyph_cache.h"
#include "graphics/graphics_module.h"

// Binds one- and two-letter names to operators so path and state text stays short; it opens with
// save, which End's restore closes.
const char kZV_PSProlog[] =
    "\nsave\n"
    "/im/initmatrix load def\n"
    "/n/newpath load def/m/moveto load def/l/lineto load def/c/curveto load def/h/closepath load def\n"
    "/f/fill load def/F/eofill load def/s/stroke load def/W/clip load def/W*/eoclip load def\n"
    "/rg/setrgbcolor load def/k/setcmykcolor load def\n"
    "/J/setlinecap load def/j/setlinejoin load def/w/setlinewidth load def/M/setmiterlimit load def/d/setdash "
    "load def\n"
    "/q/gsave load def/Q/grestore load def/iM/imagemask load def\n"
    "/Tj/show load def/Ff/findfont load def/Fs/scalefont load def/Sf/setfont load def\n"
    "/cm/concat load def/Cm/currentmatrix load def/mx/matrix load def/sm/setmatrix load def\n";

// A Type 3 font dictionary with every code mapped to .notdef and a CharProcs dictionary that
// FindGlyph later fills. BuildGlyph runs the procedure named by the code and falls back to
// .notdef. The dictionary is left on the stack for "exch definefont".
const char kZV_PSType3Header[] =
    "8 dict begin/FontType 3 def/FontMatrix[1 0 0 1 0 0]def\n"
    "/FontBBox[0 0 0 0]def/Encoding 256 array def 0 1 255{Encoding exch/.notdef put}for\n"
    "/CharProcs 1 dict def CharProcs begin/.notdef {} def end\n"
    "/BuildGlyph{1 0 -10 -10 10 10 setcachedevice exch/CharProcs get exch 2 copy known not{pop/.notdef}if get "
    "exec}bind def\n"
    "/BuildChar{1 index/Encoding get exch get 1 index/BuildGlyph get exec}bind def\n"
    "currentdict end\n";

namespace {

using Bitmap = std::unique_ptr<CZV_DIBitmap, ZV_BitmapDeleter>;

// A buffer of the core memory manager, released at the end of the scope.
struct CodecBuffer {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ~CodecBuffer() { ZV_Release(data, 0); }
};

// Images whose raw data would exceed this many bytes are refused before any buffer is made.
constexpr int64_t kMaxImageBytes = 0x7FFFFFFF;

// Null when there is no graphics module or no codec module.
CCodec_ModuleSet* Codecs() {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  return module ? module->GetCodecModule() : nullptr;
}

bool Finite(float v) { return std::isfinite(v); }

bool FiniteMatrix(const CZV_Transform& m) {
  return Finite(m.a) && Finite(m.b) && Finite(m.c) && Finite(m.d) && Finite(m.e) && Finite(m.f);
}

// Whether every entry has a number text: the text rounds through a signed
// 32-bit integer, and an image under a larger entry is one no interpreter
// can be trusted to run.
bool WritableMatrix(const CZV_Transform& m) {
  // 2147483648 is 2^31, the first magnitude outside the signed 32-bit range.
  auto fits = [](float v) { return std::isfinite(v) && std::fabs(v) < 2147483648.0f; };
  return fits(m.a) && fits(m.b) && fits(m.c) && fits(m.d) && fits(m.e) && fits(m.f);
}

void AppendMatrix(CZV_TextBuffer8& text, const CZV_Transform& m) {
  // The six entries are separated by spaces, to sit inside "[ ]cm".
  text << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.e << " " << m.f;
}

// The fill alpha of a colour: the alpha flag's when it marks a CMYK word,
// else the colour's top byte.
int32_t FillAlpha(uint32_t colour, uint32_t alpha_flag) {
  return ZV_AlphaFlagIsCmyk(alpha_flag) ? static_cast<int32_t>(alpha_flag & 0xFF) : static_cast<int32_t>(colour >> 24);
}
// For CMYK, the stroke alpha sits in bits 16 to 23 of the alpha flag and the fill alpha in the low
// byte, so one flag can make the fill clear and the stroke opaque.
int32_t StrokeAlpha(uint32_t colour, uint32_t alpha_flag) {
  return ZV_AlphaFlagIsCmyk(alpha_flag) ? static_cast<int32_t>(alpha_flag >> 16 & 0xFF)
                                        : static_cast<int32_t>(colour >> 24);
}

// Reverses the byte order: 0x11223344 becomes 0x44332211. Copied into bytes on a little-endian
// machine, this puts the colour's top byte first.
uint32_t ByteSwap(uint32_t v) { return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24); }

// setlinecap and setlinejoin take 0 to 2; anything else is drawn round, as
// the GDI pens draw it.
int32_t CapOrJoin(int32_t value) { return value == 0 || value == 2 ? value : 1; }

// setdash refuses negative lengths and an array of zeros: such dashes are
// drawn solid.
bool DashesUsable(const CZV_StrokeStyle& style) {
  // With no dash array, dashes are written as an empty array, which strokes solid.
  if (style.dash_count <= 0 || !style.dash_array) return false;
  bool any = false;
  for (int32_t i = 0; i < style.dash_count; ++i) {
    // A NaN, infinite or negative length makes the whole pattern solid.
    if (!Finite(style.dash_array[i]) || style.dash_array[i] < 0) return false;
    any = any || style.dash_array[i] > 0;
  }
  // False when every length is zero.
  return any;
}

}  // namespace

CZV_PSPageWriter::~CZV_PSPageWriter() {
  // The font records are owned here as raw pointers.
  for (FontRecord* record : fonts_) delete record;
}

void CZV_PSPageWriter::Init(IZV_PSOutput* output, int32_t level, int32_t width, int32_t height, bool cmyk) {
  output_ = output;
  level_ = level;
  cmyk_ = cmyk;
  width_ = width;
  height_ = height;
  // The clip box starts as the whole page.
  clip_box_ = CZV_IntRect{0, 0, width, height};
  started_ = false;
}

void CZV_PSPageWriter::Write(const CZV_TextBuffer8& text) {
  // A text cut short by exhausted memory would corrupt the page.
  if (output_ && !text.HasFailed() && text.GetSize() > 0)
    output_->WriteBlock(reinterpret_cast<const char*>(text.GetBuffer()), text.GetSize());
}

void CZV_PSPageWriter::Write(const char* text) {
  // A length of -1 tells WriteBlock to measure the NUL-terminated text.
  if (output_) output_->WriteBlock(text, -1);
}

// Every drawing method calls this, so the prolog always precedes the first text; later calls write
// nothing.
bool CZV_PSPageWriter::Start() {
  if (!started_) {
    Write(kZV_PSProlog);
    started_ = true;
  }
  return true;
}

void CZV_PSPageWriter::End() {
  // Without a started page there is nothing to restore.
  if (!started_) return;
  Write("\nrestore\n");
  started_ = false;
  // The restore takes back every saved state, clip and colour since the
  // prolog: a page started again starts from nothing.
  clip_stack_.clear();
  clip_box_ = CZV_IntRect{0, 0, width_, height_};
  stroke_valid_ = false;
  colour_valid_ = false;
  // So are the Type 3 fonts: they are defined again when used again.
  for (FontRecord* record : fonts_) delete record;
  fonts_.clear();
}

void CZV_PSPageWriter::SaveState() {
  // "q" is the prolog's name for gsave.
  Start();
  Write("q\n");
  // The clip-box stack mirrors the printer's gsave stack, one entry for each "q".
  clip_stack_.push_back(clip_box_);
}

void CZV_PSPageWriter::RestoreState(bool keep_saved) {
  // A restore without a matching save writes nothing, so every "Q" pairs with a "q" from
  // SaveState.
  if (clip_stack_.empty()) return;
  // With keep_saved, the state is restored and saved again at once, so the stack top stays for the
  // next restore.
  Write(keep_saved ? "Q\nq\n" : "Q\n");
  // After grestore, the printer's stroke and colour are whatever they were at the save, which the
  // caches do not know.
  stroke_valid_ = false;
  colour_valid_ = false;
  clip_box_ = clip_stack_.back();
  if (!keep_saved) clip_stack_.pop_back();
}

// Appends the path as text, with the matrix applied to each point. It returns false at the first
// non-finite coordinate, leaving a partial text that callers discard.
bool CZV_PSPageWriter::AppendPath(CZV_TextBuffer8& text, const CZV_Path* path, const CZV_Transform* matrix) {
  const int32_t count = path ? path->GetPointCount() : 0;
  const ZV_PathPoint* points = count ? path->GetPoints() : nullptr;
  bool have_point = false;
  auto append_point = [&](int32_t i) {
    float x = points[i].x, y = points[i].y;
    if (matrix) matrix->TransformPoint(x, y);
    if (!Finite(x) || !Finite(y)) return false;
    text << x << " " << y;
    return true;
  };
  for (int32_t i = 0; i < count; ++i) {
    const int32_t type = points[i].flags & ZV_PT_TYPE;
    bool ok = true;
    // A figure must start with a move: a printer has no current point to
    // draw a line or curve from.
    if (type == ZV_PT_MOVETO || !have_point) {
      ok = append_point(i);
      text << " m ";
      // A first point that is a closing line-to gives "m h", a closed figure of one point.
      if (ok && type == ZV_PT_LINETO && (points[i].flags & ZV_PT_CLOSEFIGURE)) text << "h ";
      // A curve with no current point: its first point becomes the move, and its other two points
      // are skipped.
      if (type == ZV_PT_BEZIERTO) i += 2;
      have_point = true;
    } else if (type == ZV_PT_LINETO) {
      ok = append_point(i);
      text << ((points[i].flags & ZV_PT_CLOSEFIGURE) ? " l h " : " l ");
    } else {
      // A curve whose last points are missing is dropped.
      if (i + 2 >= count) break;
      // Each of the three points needs a finite transform, and the close flag is read on the end
      // point.
      ok = append_point(i);
      text << " ";
      ok = ok && append_point(i + 1);
      text << " ";
      ok = ok && append_point(i + 2);
      text << ((points[i + 2].flags & ZV_PT_CLOSEFIGURE) ? " c h\n" : " c\n");
      i += 2;
    }
    // Any bad coordinate rejects the whole path, not only its figure.
    if (!ok) return false;
  }
  return true;
}

void CZV_PSPageWriter::OutputPath(const CZV_Path* path, const CZV_Transform* matrix) {
  CZV_TextBuffer8 text;
  // Nothing is written for a path with a non-finite point.
  if (AppendPath(text, path, matrix)) Write(text);
}

bool CZV_PSPageWriter::SetClipPathFill(const CZV_Path* path, const CZV_Transform* matrix, int32_t fill_mode) {
  // The matrix is applied to the points in the text itself, so the clip path is written in the
  // current space.
  if (matrix && !FiniteMatrix(*matrix)) return false;
  CZV_TextBuffer8 text;
  if (!AppendPath(text, path, matrix)) return false;
  Start();
  CZV_FloatBox box = path ? path->GetBoundingBox() : CZV_FloatBox{};
  if (matrix) box.Transform(*matrix);
  // The tracked box is cut by the path's box (control points included) after the matrix. Example:
  // clip box (0, 0, 600, 800) and path box (100, 100, 700, 200) give (100, 100, 600, 200).
  clip_box_.Intersect(box.GetOuterRect());
  // Fill mode 2 clips by the nonzero rule ("W"); any other value clips by even-odd ("W*"). The "n"
  // then clears the path.
  text << ((fill_mode & 3) == 2 ? "W n\n" : "W* n\n");
  Write(text);
  return true;
}

bool CZV_PSPageWriter::SetClipPathStroke(const CZV_Path* path, const CZV_Transform* matrix,
                                         const CZV_StrokeStyle* style) {
  if (matrix && !FiniteMatrix(*matrix)) return false;
  CZV_TextBuffer8 text;
  // The path goes untransformed, and the matrix is concatenated in PostScript instead, so it also
  // scales the line width and dashes. "mx Cm" saves the current matrix, and "sm" puts it back
  // after the clip.
  if (!AppendPath(text, path, nullptr)) return false;
  // A default style: width 1, miter limit 10, butt caps, no dashes.
  const CZV_StrokeStyle plain;
  if (!style) style = &plain;
  Start();
  // The stroke parameters are written before the path, so they are in force when strokepath runs.
  SetGraphState(style);
  CZV_TextBuffer8 head;
  if (matrix) {
    head << "mx Cm [";
    AppendMatrix(head, *matrix);
    head << "]cm ";
  }
  head.AppendBlock(text.GetBuffer(), text.GetSize());
  // The stroke box holds square caps and miter points of the full width, then goes through the
  // matrix, as in the fill case.
  CZV_FloatBox box = path ? path->GetBoundingBoxForStroke(style->line_width, style->miter_limit) : CZV_FloatBox{};
  if (matrix) box.Transform(*matrix);
  clip_box_.Intersect(box.GetOuterRect());
  head << (matrix ? "strokepath W n sm\n" : "strokepath W n\n");
  Write(head);
  return true;
}

// Writes only the parameters that differ from the cached stroke_; after a restore or a new page,
// stroke_valid_ is false and every parameter is written.
void CZV_PSPageWriter::SetGraphState(const CZV_StrokeStyle* style) {
  if (!style) return;
  Start();
  CZV_TextBuffer8 text;
  const bool all = !stroke_valid_;
  const int32_t cap = CapOrJoin(style->line_cap), join = CapOrJoin(style->line_join);
  if (all || cap != CapOrJoin(stroke_.line_cap)) text << cap << " J\n";
  // Dashes count as changed when the count, the phase or any length differs; with two null arrays
  // the count alone decides.
  const bool dashes_changed =
      all || style->dash_count != stroke_.dash_count || style->dash_phase != stroke_.dash_phase ||
      (style->dash_count > 0 &&
       (!style->dash_array || !stroke_.dash_array ||
        std::memcmp(style->dash_array, stroke_.dash_array, sizeof(float) * style->dash_count) != 0));
  if (dashes_changed) {
    text << "[";
    // An unusable pattern is written as "[]", which is solid; the cache still keeps the pattern as
    // given, so the same pattern is not written again.
    if (DashesUsable(*style)) {
      for (int32_t i = 0; i < style->dash_count; ++i) text << style->dash_array[i] << " ";
    }
    text << "]" << style->dash_phase << " d\n";
  }
  if (all || join != CapOrJoin(stroke_.line_join)) text << join << " j\n";
  if (all || style->line_width != stroke_.line_width) text << style->line_width << " w\n";
  // setmiterlimit refuses limits below 1.
  if (all || style->miter_limit != stroke_.miter_limit)
    text << (style->miter_limit >= 1 ? style->miter_limit : 1.0f) << " M\n";
  // CopyFrom gives stroke_ its own dash copy, so the caller's style may be freed afterwards.
  stroke_.CopyFrom(*style);
  stroke_valid_ = true;
  Write(text);
}

void CZV_PSPageWriter::AppendColour(CZV_TextBuffer8& text, uint32_t colour, uint32_t alpha_flag,
                                    IccTransform* icc) {
  // Without ICC, the colour's space is set by the alpha flag; with ICC, the result is in the
  // writer's space.
  bool cmyk = ZV_AlphaFlagIsCmyk(alpha_flag);
  CCodec_ModuleSet* codecs = Codecs();
  ICodec_IccModule* icc_module = codecs ? codecs->GetIccModule() : nullptr;
  if (icc && icc_module) {
    // A CMYK word is byte-swapped so its first byte is C when handed to TranslateScanline.
    uint32_t word = cmyk ? ByteSwap(colour) : colour;
    uint8_t in[4], out[4] = {0, 0, 0, 0};
    std::memcpy(in, &word, 4);
    icc_module->TranslateScanline(icc, out, in, 1);
    cmyk = cmyk_;
    // The CMYK bytes go from top to bottom as C, M, Y, K. For RGB, out[2] becomes red and out[0]
    // blue, with alpha 0xFF.
    colour = cmyk ? static_cast<uint32_t>(out[0]) << 24 | out[1] << 16 | out[2] << 8 | out[3]
                  : 0xFF000000u | out[2] << 16 | out[1] << 8 | out[0];
  }
  // The cache is used only for a colour in the writer's own space.
  if (cmyk == cmyk_ && colour_valid_ && colour == last_colour_) return;
  // Each byte is scaled to 0 through 1. Example: RGB 0xFF336699 gives "0.2 0.4 0.6 rg".
  if (cmyk) {
    text << (colour >> 24) / 255.0 << " " << (colour >> 16 & 0xFF) / 255.0 << " " << (colour >> 8 & 0xFF) / 255.0
         << " " << (colour & 0xFF) / 255.0 << " k\n";
  } else {
    text << (colour >> 16 & 0xFF) / 255.0 << " " << (colour >> 8 & 0xFF) / 255.0 << " " << (colour & 0xFF) / 255.0
         << " rg\n";
  }
  // A colour of the other space leaves the printer's colour other than the
  // cached word: the next colour must be written whatever it is.
  colour_valid_ = cmyk == cmyk_;
  last_colour_ = colour;
}

void CZV_PSPageWriter::SetColour(uint32_t colour, uint32_t alpha_flag, IccTransform* icc) {
  Start();
  CZV_TextBuffer8 text;
  AppendColour(text, colour, alpha_flag, icc);
  Write(text);
}

bool CZV_PSPageWriter::DrawPath(const CZV_Path* path, const CZV_Transform* matrix, const CZV_StrokeStyle* style,
                                uint32_t fill_colour, uint32_t stroke_colour, int32_t fill_mode, uint32_t alpha_flag,
                                IccTransform* icc) {
  const int32_t fill_alpha = FillAlpha(fill_colour, alpha_flag);
  const int32_t stroke_alpha = StrokeAlpha(stroke_colour, alpha_flag);
  // PostScript here has no transparency: a partly transparent fill or stroke refuses the whole
  // path.
  if ((fill_alpha != 0 && fill_alpha != 255) || (stroke_alpha != 0 && stroke_alpha != 255)) return false;
  // Nothing visible to draw is answered false.
  if (fill_alpha == 0 && stroke_alpha == 0) return false;
  if (matrix && !FiniteMatrix(*matrix)) return false;
  // A stroke needs an opaque colour and a style; a fill needs fill mode 1 or 2 and an opaque
  // colour.
  const bool stroking = stroke_alpha == 255 && style;
  const bool filling = ((fill_mode & 3) == 1 || (fill_mode & 3) == 2) && fill_alpha == 255;
  CZV_TextBuffer8 path_text;
  // When stroking, the fill of the same text also runs under the concatenated matrix, so the path
  // is written untransformed in both cases.
  if (!AppendPath(path_text, path, stroking ? nullptr : matrix)) return false;
  Start();
  if (stroking) SetGraphState(style);
  CZV_TextBuffer8 text;
  if (stroking && matrix) {
    text << "mx Cm [";
    AppendMatrix(text, *matrix);
    text << "]cm ";
  }
  text.AppendBlock(path_text.GetBuffer(), path_text.GetSize());
  if (filling) {
    AppendColour(text, fill_colour, alpha_flag, icc);
    // Mode 2 fills by the nonzero rule, and mode 1 by even-odd.
    const char* op = (fill_mode & 3) == 2 ? "f" : "F";
    if (!stroking) {
      text << op << "\n";
      Write(text);
      return true;
    }
    // fill clears the current path; wrapping it in "q ... Q" brings the path back for the stroke
    // that follows.
    text << "q " << op << " Q ";
  }
  if (stroking) {
    AppendColour(text, stroke_colour, alpha_flag, icc);
    // "sm" restores the matrix that "mx Cm" saved before the concatenation.
    text << (matrix ? "s sm" : "s");
  }
  text << "\n";
  Write(text);
  return true;
}

const char* CZV_PSPageWriter::CompressData(std::vector<uint8_t>& data) const {
  // Data under 1024 bytes stays raw, as does data without codecs.
  if (data.size() < 1024) return nullptr;
  CCodec_ModuleSet* codecs = Codecs();
  if (!codecs) return nullptr;
  CodecBuffer encoded;
  const char* filter = nullptr;
  const auto size = static_cast<uint32_t>(data.size());
  // Level 3 and above uses flate; lower levels use run length.
  if (level_ >= 3) {
    ICodec_FlateModule* flate = codecs->GetFlateModule();
    if (flate && flate->Encode(data.data(), size, &encoded.data, &encoded.size)) filter = "/FlateDecode filter ";
  } else {
    ICodec_BasicModule* basic = codecs->GetBasicModule();
    if (basic && basic->RunLengthEncode(data.data(), size, &encoded.data, &encoded.size))
      filter = "/RunLengthDecode filter ";
  }
  // The encoded data is kept only when strictly smaller: 5000 bytes packed to 4800 are kept, while
  // 5100 leaves the data raw and returns null.
  if (!filter || !encoded.data || encoded.size >= size) return nullptr;
  data.assign(encoded.data, encoded.data + encoded.size);
  return filter;
}

namespace {

// What a flate stream of an image's rows gave.
enum class Deflated { kSmaller, kNotSmaller, kNoRow };

// The image's rows through one deflate stream, row by row, its output
// straight into ASCII85: neither the rows nor the packed data are held
// whole. Gives up (kNotSmaller) as soon as the packed data reaches the rows'
// size, where the rows go raw, and when zlib fails, as the whole-buffer
// encoder's failure leaves the rows raw.
template <typename Rows>
Deflated DeflateRows(ICodec_FlateModule* flate, const Rows& row_at, int32_t height, size_t row_bytes,
                     CCodec_Ascii85Stream& text) {
  // Without a deflate context the rows go raw.
  void* context = flate->CreateDeflateContext();
  if (!context) return Deflated::kNotSmaller;
  // The raw size in 64 bits; the packed data must stay below it.
  const uint64_t total = uint64_t{row_bytes} * static_cast<uint64_t>(height);
  // Each step's output goes through this 64 KiB chunk into the ASCII85 text.
  std::vector<uint8_t> chunk(1 << 16);
  uint64_t packed = 0;
  Deflated result = Deflated::kSmaller;
  // One step's output into the text; false to stop.
  auto step = [&](bool finish, int32_t* status) {
    // room goes in as the chunk's size and comes back as the bytes produced.
    uint32_t room = static_cast<uint32_t>(chunk.size());
    *status = flate->DeflateStep(context, chunk.data(), &room, finish);
    packed += room;
    // Z_BUF_ERROR only means no progress could be made, so it does not stop the stream.
    if ((*status != Z_OK && *status != Z_STREAM_END && *status != Z_BUF_ERROR) || packed >= total ||
        !text.Append(chunk.data(), room)) {
      result = Deflated::kNotSmaller;
      return false;
    }
    return true;
  };
  int32_t status = Z_OK;
  // A missing row stops the loop and is reported as kNoRow, which fails the image instead of
  // sending raw rows.
  for (int32_t y = 0; y < height && result == Deflated::kSmaller; ++y) {
    const uint8_t* row = row_at(y);
    if (!row) {
      result = Deflated::kNoRow;
      break;
    }
    // The row pointer is used before row_at is called again, as a 3-component row lives in one
    // shared buffer.
    flate->SetDeflateInput(context, row, static_cast<uint32_t>(row_bytes));
    // zlib stops early only when the output is full.
    while (step(false, &status) && flate->GetDeflateOutputSpace(context) == 0) {
    }
  }
  if (result == Deflated::kSmaller) {
    // The finishing steps run until zlib reports the end of the stream, with every step's output
    // appended.
    while (step(true, &status) && status != Z_STREAM_END) {
    }
  }
  // The context is destroyed on every path once it is made.
  flate->DestroyDeflateContext(context);
  return result;
}

}  // namespace

// Encodes the image's rows into the ASCII85 text, each row holding components bytes per pixel, and
// sets *filter to the decode filter when a compression was kept.
bool CZV_PSPageWriter::EncodeRows(const CZV_DIBSource* image, int32_t components, const char** filter,
                                  CCodec_Ascii85Stream& text) const {
  *filter = nullptr;
  const int32_t width = image->GetWidth(), height = image->GetHeight();
  const size_t row_bytes = static_cast<size_t>(components) * width;
  const uint64_t total = uint64_t{row_bytes} * static_cast<uint64_t>(height);
  // The swap buffer is needed only for 3-byte pixels.
  std::vector<uint8_t> swapped(components == 3 ? row_bytes : 0);
  // 3-byte pixels are stored last byte first and are reordered for colorimage. Example: bytes 10,
  // 20, 30 become 30, 20, 10.
  auto row_at = [&](int32_t y) -> const uint8_t* {
    const uint8_t* row = image->GetScanline(y);
    if (!row || components != 3) return row;
    uint8_t* out = swapped.data();
    for (int32_t x = 0; x < width; ++x, row += 3, out += 3) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
    }
    return swapped.data();
  };
  CCodec_ModuleSet* codecs = Codecs();
  ICodec_FlateModule* flate = codecs && level_ >= 3 ? codecs->GetFlateModule() : nullptr;
  // Flate is tried only at level 3 and above and only from 1024 raw bytes.
  if (flate && total >= 1024) {
    text.Reserve(total);
    switch (DeflateRows(flate, row_at, height, row_bytes, text)) {
      case Deflated::kSmaller:
        *filter = "/FlateDecode filter ";
        return text.Finish();
      case Deflated::kNoRow:
        return false;
      case Deflated::kNotSmaller:
        // The partial deflate text is discarded, and the rows go raw below.
        text.Reset();
        break;
    }
  } else if (level_ < 3 && total >= 1024) {
    // RunLength needs the whole data.
    std::vector<uint8_t> data(static_cast<size_t>(total));
    // Rows are copied into one buffer, with row y at offset y * row_bytes.
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = row_at(y);
      if (!row) return false;
      std::memcpy(data.data() + y * row_bytes, row, row_bytes);
    }
    *filter = CompressData(data);
    // CompressData leaves the data raw and the filter null when packing does not make it smaller.
    return text.Append(data.data(), data.size()) && text.Finish();
  }
  // Reached for small images, at level 3 without a flate module, or when deflate did not make the
  // data smaller.
  text.Reserve(total);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = row_at(y);
    if (!row || !text.Append(row, row_bytes)) return false;
  }
  return text.Finish();
}

// Sends data in pieces of at most 2^30 bytes, so each length fits WriteBlock's int32_t. Example:
// 2.5 GiB goes as 1, 1 and 0.5 GiB.
void CZV_PSPageWriter::WriteData(const uint8_t* text, size_t size) {
  if (!output_) return;
  // Blocks are written in pieces a signed length can carry.
  size_t at = 0;
  while (at < size) {
    const size_t piece = std::min<size_t>(size - at, 0x40000000);
    output_->WriteBlock(reinterpret_cast<const char*>(text + at), static_cast<int32_t>(piece));
    at += piece;
  }
}

bool CZV_PSPageWriter::DrawBitmap(const CZV_DIBSource* bitmap, uint32_t colour, const CZV_Transform* matrix,
                                  uint32_t flags, uint32_t alpha_flag, IccTransform* icc) {
  // The matrix must be finite, with entries below 2^31.
  if (!bitmap || !matrix || !WritableMatrix(*matrix)) return false;
  // A matrix that collapses the image to a line or point draws nothing and is success.
  if ((matrix->a == 0 && matrix->b == 0) || (matrix->c == 0 && matrix->d == 0)) return true;
  if (bitmap->HasAlpha()) return false;
  const bool mask = bitmap->IsAlphaMask();
  // A mask is drawn only when 1-bit and fully opaque.
  if (mask && (FillAlpha(colour, alpha_flag) < 255 || bitmap->GetBPP() != 1)) return false;
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width <= 0 || height <= 0) return false;

  // The data is made whole (compressed, then ASCII85) before any text, so a
  // failure leaves nothing of the image on the page.
  std::vector<uint8_t> data;
  CCodec_Ascii85Stream ascii85;
  bool ascii85_made = false;
  const char* filter = nullptr;
  int32_t components = 0;
  bool g4 = false;
  CCodec_ModuleSet* codecs = Codecs();
  // ASCII85 is the codecs' encoding: without them there is no image text.
  if (!codecs || !codecs->GetBasicModule()) return false;
  // A 1-bit image without a palette is sent packed, 8 pixels per byte: a width of 10 gives 2 bytes
  // per row.
  if (bitmap->GetBPP() == 1 && !bitmap->GetPalette()) {
    const int64_t row_bytes = (int64_t{width} + 7) / 8;
    if (row_bytes * height > kMaxImageBytes) return false;
    data.resize(static_cast<size_t>(row_bytes * height));
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bitmap->GetScanline(y);
      if (!row) return false;
      std::memcpy(data.data() + y * row_bytes, row, static_cast<size_t>(row_bytes));
    }
    ICodec_FaxModule* fax = codecs ? codecs->GetFaxModule() : nullptr;
    // G4 is tried only above 128 pixels; when it fails, the packed rows go as they are.
    if (int64_t{width} * height > 128 && fax) {
      CodecBuffer encoded;
      if (fax->EncodeG4(data.data(), width, height, static_cast<int32_t>(row_bytes), &encoded.data, &encoded.size) &&
          encoded.data) {
        data.assign(encoded.data, encoded.data + encoded.size);
        g4 = true;
      }
    }
  } else {
    // Converts when needed. With ICC, the target is the writer's space; otherwise 32-bit RGB and
    // palette images of 1 or 8 bits become 24-bit RGB, and CMYK palette images become 32-bit CMYK.
    const int32_t format = bitmap->GetFormat();
    int32_t target = 0;
    if (icc) target = cmyk_ ? ZV_FMT_CMYK32 : ZV_FMT_RGB24;
    else if (format == ZV_FMT_RGB32 || ((format == ZV_FMT_RGB1 || format == ZV_FMT_RGB8) && bitmap->GetPalette()))
      target = ZV_FMT_RGB24;
    else if ((format == ZV_FMT_CMYK1 || format == ZV_FMT_CMYK8) && bitmap->GetPalette())
      target = ZV_FMT_CMYK32;
    Bitmap converted;
    const CZV_DIBSource* image = bitmap;
    if (target) {
      converted.reset(bitmap->CloneConvert(target, nullptr, icc));
      if (!converted) return false;
      image = converted.get();
    }
    // 8, 24 and 32 bits give 1, 3 and 4 components; other depths are refused.
    components = image->GetBPP() / 8;
    if (components != 1 && components != 3 && components != 4) return false;
    if (int64_t{components} * width * height > kMaxImageBytes) return false;
    ICodec_JpegModule* jpeg = codecs ? codecs->GetJpegModule() : nullptr;
    if ((flags & ZV_PS_JPEG_IMAGES) && jpeg) {
      CodecBuffer encoded;
      // JPEG at quality 75, used only when ZV_PS_JPEG_IMAGES is set.
      if (jpeg->Encode(image, &encoded.data, &encoded.size, 75, nullptr, 0, nullptr) && encoded.data) {
        data.assign(encoded.data, encoded.data + encoded.size);
        filter = "/DCTDecode filter ";
      }
    }
    // Without a JPEG encoder (or when it fails) the rows go as they are.
    if (!filter) {
      if (!EncodeRows(image, components, &filter, ascii85)) return false;
      ascii85_made = true;
    }
  }
  // The 1-bit and JPEG data are encoded to ASCII85 here; EncodeRows has already encoded the other
  // data.
  if (!ascii85_made && !(ascii85.Append(data.data(), data.size()) && ascii85.Finish())) return false;
  CodecBuffer encoded;
  // Detach hands the ASCII85 buffer to CodecBuffer, which releases it at the end of the scope.
  encoded.data = ascii85.Detach(&encoded.size);
  if (!encoded.data) return false;
  // The raw copy is freed before the text is sent.
  data.clear();
  data.shrink_to_fit();

  Start();
  CZV_TextBuffer8 text;
  text << "q\n";
  // components stays 0 only on the 1-bit path.
  if (components == 0 && mask) {
    AppendColour(text, colour, alpha_flag, icc);
    // The image mask paints with the colour inside its own q: what follows
    // cannot rely on it.
    colour_valid_ = false;
  }
  text << "[";
  AppendMatrix(text, *matrix);
  // The image's unit square is mapped onto the page by the matrix.
  text << "]cm " << width << " " << height;
  if (components == 0) {
    // The image matrix [w 0 0 -h 0 h] puts the first row at the top of the unit square. A mask
    // goes to imagemask with "true" polarity; any other 1-bit image goes to colorimage with one
    // 1-bit component.
    text << (mask ? " true[" : " 1[") << width << " 0 0 -" << height << " 0 " << height
         << "]currentfile/ASCII85Decode filter ";
    // K -1 selects pure two-dimensional coding, which matches EncodeG4; Columns and Rows give the
    // image's size.
    if (g4) text << "<</K -1/EndOfBlock false/Columns " << width << "/Rows " << height << ">>/CCITTFaxDecode filter ";
    text << (mask ? "iM\n" : "false 1 colorimage\n");
  } else {
    text << " 8[" << width << " 0 0 -" << height << " 0 " << height << "]"
         << "currentfile/ASCII85Decode filter ";
    if (filter) text << filter;
    text << "false " << components << " colorimage\n";
  }
  // The header, then the data, then the closing "Q". The data is read by currentfile, so nothing
  // may come between them.
  Write(text);
  WriteData(encoded.data, encoded.size);
  Write("\nQ\n");
  return true;
}

bool CZV_PSPageWriter::SetDIBits(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                 uint32_t alpha_flag, IccTransform* icc) {
  if (!bitmap) return false;
  const float w = static_cast<float>(bitmap->GetWidth()), h = static_cast<float>(bitmap->GetHeight());
  // The unit square maps to (left, top) through (left + w, top + h), with y flipped. Example: a
  // 100x50 bitmap at (10, 20) gives [100 0 0 -50 10 70].
  const CZV_Transform matrix{w, 0, 0, -h, static_cast<float>(left), static_cast<float>(top) + h};
  return DrawBitmap(bitmap, colour, &matrix, 0, alpha_flag, icc);
}

bool CZV_PSPageWriter::StretchDIBits(const CZV_DIBSource* bitmap, uint32_t colour, int32_t left, int32_t top,
                                     int32_t width, int32_t height, uint32_t flags, uint32_t alpha_flag,
                                     IccTransform* icc) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The same mapping at the asked size; a negative width or height mirrors the image through the
  // matrix.
  const CZV_Transform matrix{w, 0, 0, -h, static_cast<float>(left), static_cast<float>(top) + h};
  return DrawBitmap(bitmap, colour, &matrix, flags, alpha_flag, icc);
}

bool CZV_PSPageWriter::FindGlyph(CZV_FaceGlyphCache* cache, CZV_FontFace* font, const ZV_GlyphPos& glyph,
                                 int32_t& font_number, int32_t& code) {
  // Looks through every font for the same font serial, glyph index and adjust flag, with the four
  // adjust values within 0.01 when adjusted. A found glyph gives back its font number and code; a
  // new one takes the next code of the last font.
  const uint64_t serial = font ? font->GetSerial() : 0;
  const bool adjust = glyph.adjust != 0;
  for (size_t n = 0; n < fonts_.size(); ++n) {
    const FontRecord& record = *fonts_[n];
    for (int32_t i = 0; i < record.count; ++i) {
      const GlyphEntry& entry = record.entries[i];
      if (entry.font != serial || entry.glyph_index != glyph.glyph_index || (entry.adjust != 0) != adjust) continue;
      if (adjust && (std::fabs(entry.a - glyph.adjust_a) >= 0.01f || std::fabs(entry.b - glyph.adjust_b) >= 0.01f ||
                     std::fabs(entry.c - glyph.adjust_c) >= 0.01f || std::fabs(entry.d - glyph.adjust_d) >= 0.01f))
        continue;
      font_number = static_cast<int32_t>(n);
      code = i;
      return true;
    }
  }
  // A font holds at most 256 codes, since codes are written as one hex byte; a full font starts a
  // new one, /X0, /X1 and so on.
  if (fonts_.empty() || fonts_.back()->count == 256) {
    auto* record = new (std::nothrow) FontRecord;
    if (!record) return false;
    fonts_.push_back(record);
    CZV_TextBuffer8 text;
    text << kZV_PSType3Header << "/X" << static_cast<int32_t>(fonts_.size() - 1) << " exch definefont pop\n";
    Write(text);
  }
  FontRecord& record = *fonts_.back();
  font_number = static_cast<int32_t>(fonts_.size() - 1);
  code = record.count;
  // The entry is recorded before the outline is fetched, so a glyph without an outline still keeps
  // its code and later finds show nothing.
  record.entries[record.count++] =
      GlyphEntry{serial, glyph.glyph_index, glyph.adjust, glyph.adjust_a, glyph.adjust_b, glyph.adjust_c, glyph.adjust_d};

  const CZV_Path* outline = cache ? cache->GetGlyphPath(font, glyph.glyph_index, glyph.width) : nullptr;
  if (!outline) return true;
  // The outline is copied, so the adjustment never changes the cache's path.
  CZV_Path path(*outline);
  if (adjust) {
    const CZV_Transform matrix{glyph.adjust_a, glyph.adjust_b, glyph.adjust_c, glyph.adjust_d, 0, 0};
    path.Transform(&matrix);
  }
  CZV_TextBuffer8 text;
  text << "/X" << font_number << " Ff/CharProcs get begin/" << code << "{n ";
  const ZV_PathPoint* points = path.GetPoints();
  const int32_t count = path.GetPointCount();
  for (int32_t i = 0; i < count; ++i) {
    if (!Finite(points[i].x) || !Finite(points[i].y)) return true;  // no procedure: the glyph shows nothing
    const int32_t type = points[i].flags & ZV_PT_TYPE;
    if (type == ZV_PT_BEZIERTO) {
      if (i + 2 >= count) break;
      text << points[i].x << " " << points[i].y << " " << points[i + 1].x << " " << points[i + 1].y << " "
           << points[i + 2].x << " " << points[i + 2].y << " c\n";
      i += 2;
    } else {
      // The first point starts a figure even when it is not a move.
      text << points[i].x << " " << points[i].y << (type == ZV_PT_MOVETO || i == 0 ? " m\n" : " l\n");
    }
  }
  // The glyph is filled by the nonzero rule, with the prolog's "f".
  text << "f}bind def end\n/X" << font_number << " Ff/Encoding get " << code << "/" << code << " put\n";
  Write(text);
  return true;
}

bool CZV_PSPageWriter::DrawText(int32_t count, const ZV_GlyphPos* glyphs, CZV_FontFace* font,
                                CZV_GlyphCacheStore* store, const CZV_Transform* matrix, float font_size,
                                uint32_t colour, uint32_t alpha_flag, IccTransform* icc) {
  // Only fully opaque text is drawn.
  if (FillAlpha(colour, alpha_flag) != 255) return false;
  const CZV_Transform identity;
  if (!matrix) matrix = &identity;
  if (!FiniteMatrix(*matrix) || !Finite(font_size) || count < 0 || (count > 0 && !glyphs)) return false;
  // A collapsing matrix shows nothing and is success.
  if ((matrix->a == 0 && matrix->b == 0) || (matrix->c == 0 && matrix->d == 0)) return true;
  for (int32_t i = 0; i < count; ++i) {
    const ZV_GlyphPos& g = glyphs[i];
    if (!Finite(g.origin_x) || !Finite(g.origin_y) ||
        (g.adjust && (!Finite(g.adjust_a) || !Finite(g.adjust_b) || !Finite(g.adjust_c) || !Finite(g.adjust_d))))
      return false;
  }
  Start();
  // The colour is written before the text buffer, so it precedes the glyphs.
  SetColour(colour, alpha_flag, icc);
  CZV_TextBuffer8 text;
  // The matrix is concatenated inside "q ... Q", so it ends with the run.
  text << "q[";
  AppendMatrix(text, *matrix);
  text << "]cm\n";
  // With no store given, the graphics module's store is used.
  if (!store) {
    CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
    store = module ? module->GetGlyphCacheStore() : nullptr;
  }
  CZV_FaceGlyphCache* cache = store && font ? store->GetFaceCache(font) : nullptr;
  ZV_FaceCacheHolder holder(cache ? store : nullptr, font);
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t number = 0, code = 0;
    // FindGlyph writes font definitions straight away, while the show text waits in text, so every
    // font is defined before it is used.
    if (!FindGlyph(cache, font, glyphs[i], number, code)) break;
    // setfont is written only when the font changes between glyphs.
    if (number != previous) {
      text << "/X" << number << " Ff " << font_size << " Fs Sf ";
      previous = number;
    }
    char hex[8];
    // The code is 0 to 255, written as two hex digits: 10 becomes <0A>.
    std::snprintf(hex, sizeof(hex), "<%02X>", static_cast<unsigned>(code));
    // Each glyph is shown from its own origin, set by a moveto.
    text << glyphs[i].origin_x << " " << glyphs[i].origin_y << " m" << hex << "Tj\n";
  }
  text << "Q\n";
  Write(text);
  return true;
}
