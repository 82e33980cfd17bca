/*
 * Drives any Ops implementation through one fixed series of GDI calls and renders each call's
 * return value, and after each drawing step the whole 12 x 10 target as rows of hex, into a single
 * string, so two implementations can be compared as text. DibInfo builds the bitmap headers and
 * Picture the 4 x 4 source in either row order; Transcript uses both for plain blits, stretches
 * and a mask, then for clipping. The clip steps depend on their order: state set by
 * SelectClipRect, SaveDC and IntersectClipRect carries into each later step until RestoreDC and
 * the final null selection undo it.
 */
#include "platform/tests/conformance/gdi_conformance.h"

#include <cstdio>
#include <cstring>

namespace gdi_conformance {

// Only size, width, height, plane count and bit depth are set; every other header field stays
// zero. Palette entries are copied in the machine's byte order, so on a little-endian host
// 0x00RRGGBB lands as the blue, green, red and reserved bytes of a colour table entry.
std::vector<uint8_t> DibInfo(int32_t width, int32_t height, int32_t bpp, const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> info(40 + 4 * palette.size(), 0);
  const uint32_t size = 40;
  const uint16_t planes = 1, bits = static_cast<uint16_t>(bpp);
  std::memcpy(info.data(), &size, 4);
  std::memcpy(info.data() + 4, &width, 4);
  std::memcpy(info.data() + 8, &height, 4);
  std::memcpy(info.data() + 12, &planes, 2);
  std::memcpy(info.data() + 14, &bits, 2);
  for (size_t i = 0; i < palette.size(); ++i) std::memcpy(info.data() + 40 + 4 * i, &palette[i], 4);
  return info;
}

namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086;

// A 4 x 4 24-bit picture, each pixel its own colour (row r, column c: red
// 0x10 * (r + 1), green 0x20 * (c + 1), blue 0x40), stored top-down or
// bottom-up.
std::vector<uint8_t> Picture(bool top_down) {
  // Each stored row is four pixels of three bytes, twelve bytes, already a multiple of four, so
  // rows need no padding.
  std::vector<uint8_t> bits(4 * 12, 0);
  for (int r = 0; r < 4; ++r) {
    // Bottom-up storage puts picture row 3 first.
    const int stored = top_down ? r : 3 - r;
    for (int c = 0; c < 4; ++c) {
      uint8_t* p = bits.data() + stored * 12 + 3 * c;
      // Bytes go blue, green, red: row 1, column 2 holds 40 60 20 and reads back as 206040.
      p[0] = 0x40;
      p[1] = static_cast<uint8_t>(0x20 * (c + 1));
      p[2] = static_cast<uint8_t>(0x10 * (r + 1));
    }
  }
  return bits;
}

std::string Hex(uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

std::string Pixels(Ops& ops) {
  std::string text;
  for (int32_t y = 0; y < kHeight; ++y) {
    text += "  ";
    // Each row starts with two spaces, and its pixels are separated by one.
    for (int32_t x = 0; x < kWidth; ++x) text += (x ? " " : "") + Hex(ops.Pixel(x, y), 6);
    text += "\n";
  }
  return text;
}

std::string BoxText(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
         std::to_string(b.bottom);
}

// The box is read after the call fills it: the operands of + are not sequenced.
std::string ClipBoxLine(Ops& ops) {
  Box box{};
  const int32_t kind = ops.GetClipBox(&box);
  return "GetClipBox = " + std::to_string(kind) + " " + BoxText(box) + "\n";
}

}  // namespace

std::string Transcript(Ops& ops) {
  std::string out;
  const std::vector<uint8_t> top_down = Picture(true), bottom_up = Picture(false);
  const std::vector<uint8_t> info_td = DibInfo(4, -4, 24), info_bu = DibInfo(4, 4, 24);
  struct Blit {
    const char* name;
    bool top_down;
    int32_t x, y, w, h, sx, sy;
  };
  // Destination origin and size, then source origin; each row is drawn once by SetDIBitsToDevice
  // over all four scan lines and once by StretchDIBits at the same size, on a fresh white target
  // each time, in both row orders.
  const Blit blits[] = {
      {"whole", false, 1, 1, 4, 4, 0, 0},
      {"whole", true, 1, 1, 4, 4, 0, 0},
      {"origin 1,1 size 2x2", false, 6, 2, 2, 2, 1, 1},
      {"origin 1,1 size 2x2", true, 6, 2, 2, 2, 1, 1},
      {"origin 2,0 size 2x3", false, 0, 6, 2, 3, 2, 0},
      {"origin 2,0 size 2x3", true, 0, 6, 2, 3, 2, 0},
  };
  for (const Blit& b : blits) {
    ops.Clear(0xFFFFFF);
    const int32_t lines = ops.SetDIBitsToDevice(b.x, b.y, b.w, b.h, b.sx, b.sy, 0, 4,
                                                (b.top_down ? top_down : bottom_up).data(),
                                                (b.top_down ? info_td : info_bu).data());
    out += std::string("SetDIBitsToDevice ") + b.name + (b.top_down ? " top-down" : " bottom-up") + " = " +
           std::to_string(lines) + "\n" + Pixels(ops);
    ops.Clear(0xFFFFFF);
    const int32_t rows = ops.StretchDIBits(b.x, b.y, b.w, b.h, b.sx, b.sy, b.w, b.h,
                                           (b.top_down ? top_down : bottom_up).data(),
                                           (b.top_down ? info_td : info_bu).data(), kSrcCopy);
    out += std::string("StretchDIBits 1:1 ") + b.name + (b.top_down ? " top-down" : " bottom-up") + " = " +
           std::to_string(rows) + "\n" + Pixels(ops);
  }
  struct Stretch {
    const char* name;
    bool top_down;
    int32_t x, y, w, h, sx, sy, sw, sh;
    uint32_t rop;
  };
  // Here destination and source sizes differ; a negative width or height mirrors, and "three to
  // one and a half" stretches a 2 x 4 source to 3 x 6. The grey background makes SRCAND and
  // SRCPAINT results differ from a plain copy.
  const Stretch stretches[] = {
      {"twice", false, 1, 1, 8, 8, 0, 0, 4, 4, kSrcCopy},
      {"twice", true, 1, 1, 8, 8, 0, 0, 4, 4, kSrcCopy},
      {"mirrored in x", false, 6, 1, -4, 4, 0, 0, 4, 4, kSrcCopy},
      {"mirrored in x", true, 6, 1, -4, 4, 0, 0, 4, 4, kSrcCopy},
      {"mirrored in y", false, 1, 6, 4, -4, 0, 0, 4, 4, kSrcCopy},
      {"mirrored in y", true, 1, 6, 4, -4, 0, 0, 4, 4, kSrcCopy},
      {"three to one and a half", false, 0, 0, 3, 6, 1, 0, 2, 4, kSrcCopy},
      {"SRCAND", false, 1, 1, 4, 4, 0, 0, 4, 4, kSrcAnd},
      {"SRCPAINT", true, 1, 1, 4, 4, 0, 0, 4, 4, kSrcPaint},
  };
  for (const Stretch& s : stretches) {
    ops.Clear(0x808080);
    const int32_t rows = ops.StretchDIBits(s.x, s.y, s.w, s.h, s.sx, s.sy, s.sw, s.sh,
                                           (s.top_down ? top_down : bottom_up).data(),
                                           (s.top_down ? info_td : info_bu).data(), s.rop);
    out += std::string("StretchDIBits ") + s.name + (s.top_down ? " top-down" : " bottom-up") + " = " +
           std::to_string(rows) + "\n" + Pixels(ops);
  }
  // A 1-bit mask through a two-colour table, as masks are painted.
  const uint8_t mask[4 * 4] = {0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 0, 0xF0, 0, 0, 0};
  ops.Clear(0xFFFFFF);
  const std::vector<uint8_t> mask_and = DibInfo(4, -4, 1, {0xFFFFFF, 0});
  const std::vector<uint8_t> mask_paint = DibInfo(4, -4, 1, {0, 0x0000FF});
  // The AND pass blackens the set pixels and leaves the rest white; the OR pass then paints the
  // second table's colour onto just those black pixels, both passes doubled in size at 2,2.
  int32_t a = ops.StretchDIBits(2, 2, 8, 8, 0, 0, 4, 4, mask, mask_and.data(), kSrcAnd);
  int32_t b = ops.StretchDIBits(2, 2, 8, 8, 0, 0, 4, 4, mask, mask_paint.data(), kSrcPaint);
  out += "mask SRCAND then SRCPAINT = " + std::to_string(a) + "," + std::to_string(b) + "\n" + Pixels(ops);

  // Clip regions.
  out += ClipBoxLine(ops);
  const Box outer{1, 1, 11, 9};
  out += "SelectClipRgn 1,1,11,9 = " + std::to_string(ops.SelectClipRect(&outer)) + "\n";
  out += "SaveDC = " + std::to_string(ops.SaveDC()) + "\n";
  // Intersected with the 1,1,11,9 clip this leaves 3,1,8,5, and the fill below changes only that
  // part.
  out += "IntersectClipRect 3,0,8,5 = " + std::to_string(ops.IntersectClipRect(3, 0, 8, 5)) + "\n";
  out += ClipBoxLine(ops);
  ops.Clear(0xFFFFFF);
  ops.FillRect(Box{0, 0, 12, 10}, 0x0000FF);
  out += "FillRect inside the clip\n" + Pixels(ops);
  out += "SaveDC = " + std::to_string(ops.SaveDC()) + "\n";
  // Disjoint from the current clip, so this leaves an empty one.
  out += "IntersectClipRect 20,20,30,30 = " + std::to_string(ops.IntersectClipRect(20, 20, 30, 30)) + "\n";
  out += ClipBoxLine(ops);
  // Goes back to the state saved by the second SaveDC; RestoreDC 1 then returns to the one saved
  // by the first, holding only 1,1,11,9.
  out += "RestoreDC -1 = " + std::to_string(ops.RestoreDC(-1)) + "\n";
  out += ClipBoxLine(ops);
  out += "RestoreDC 1 = " + std::to_string(ops.RestoreDC(1)) + "\n";
  out += ClipBoxLine(ops);
  out += "RegionData";
  for (const Box& r : ops.GetRegionData()) out += " " + BoxText(r);
  out += "\n";
  // Made after both saved states have been restored.
  out += "RestoreDC -1 = " + std::to_string(ops.RestoreDC(-1)) + "\n";
  ops.Clear(0xFFFFFF);
  // The whole picture stretched over the target while 1,1,11,9 still clips it.
  const int32_t clipped = ops.StretchDIBits(0, 0, 12, 10, 0, 0, 4, 4, top_down.data(), info_td.data(), kSrcCopy);
  out += "StretchDIBits in the clip = " + std::to_string(clipped) + "\n" + Pixels(ops);
  // Null removes the clip; the box that follows is read with none.
  out += "SelectClipRgn null = " + std::to_string(ops.SelectClipRect(nullptr)) + "\n";
  out += ClipBoxLine(ops);
  return out;
}

}  // namespace gdi_conformance
