// Prints the GDI transcript of the system's GDI.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/tests/conformance/gdi_conformance.h"

namespace {

using gdi_conformance::Box;

class SystemGdi : public gdi_conformance::Ops {
 public:
  // A memory context with a 32-bit DIB section selected; the negative height makes it top-down, so
  // bits_[y * width + x] is row y from the top. The object it replaced is kept in old_ so it can
  // be reselected before the section is deleted, and COLORONCOLOR matches the stretch mode the
  // series assumes.
  SystemGdi() {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = gdi_conformance::kWidth;
    info.bmiHeader.biHeight = -gdi_conformance::kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    SetStretchBltMode(dc_, COLORONCOLOR);
  }
  ~SystemGdi() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear(uint32_t rgb) override {
    // GdiFlush first, so drawing GDI may still be batching lands before the bits are written or
    // read directly.
    GdiFlush();
    for (int i = 0; i < gdi_conformance::kWidth * gdi_conformance::kHeight; ++i) bits_[i] = rgb;
  }
  uint32_t Pixel(int32_t x, int32_t y) override {
    GdiFlush();
    // The top byte of each 32-bit pixel is masked off, leaving 0x00RRGGBB.
    return bits_[y * gdi_conformance::kWidth + x] & 0xFFFFFF;
  }
  int32_t SetDIBitsToDevice(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t start,
                            int32_t lines, const void* bits, const void* info) override {
    return ::SetDIBitsToDevice(dc_, x, y, w, h, sx, sy, start, lines, bits, static_cast<const BITMAPINFO*>(info),
                               DIB_RGB_COLORS);
  }
  int32_t StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                        const void* bits, const void* info, uint32_t rop) override {
    return ::StretchDIBits(dc_, x, y, w, h, sx, sy, sw, sh, bits, static_cast<const BITMAPINFO*>(info),
                           DIB_RGB_COLORS, rop);
  }
  int32_t IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return ::IntersectClipRect(dc_, l, t, r, b);
  }
  int32_t SelectClipRect(const Box* box) override {
    // SelectClipRgn takes a copy of the region, so the temporary one is deleted straight away.
    if (!box) return SelectClipRgn(dc_, nullptr);
    HRGN region = CreateRectRgn(box->left, box->top, box->right, box->bottom);
    const int kind = SelectClipRgn(dc_, region);
    DeleteObject(region);
    return kind;
  }
  int32_t SaveDC() override { return ::SaveDC(dc_); }
  // BOOL success becomes 1 and failure 0 for the transcript.
  int32_t RestoreDC(int32_t level) override { return ::RestoreDC(dc_, level) ? 1 : 0; }
  int32_t GetClipBox(Box* box) override {
    RECT r{};
    const int kind = ::GetClipBox(dc_, &r);
    *box = Box{r.left, r.top, r.right, r.bottom};
    return kind;
  }
  std::vector<Box> GetRegionData() override {
    std::vector<Box> boxes;
    // GetClipRgn needs an existing region to copy into and returns 1 only when a clip region is
    // selected, so no clip gives an empty list; the first GetRegionData call only asks for the
    // size.
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    if (GetClipRgn(dc_, region) == 1) {
      const DWORD size = ::GetRegionData(region, 0, nullptr);
      std::vector<char> data(size);
      auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
      if (size && ::GetRegionData(region, size, rgn)) {
        const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
        for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
          boxes.push_back(Box{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
      }
    }
    DeleteObject(region);
    return boxes;
  }
  void FillRect(const Box& box, uint32_t colorref) override {
    HBRUSH brush = CreateSolidBrush(colorref);
    RECT r{box.left, box.top, box.right, box.bottom};
    ::FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

}  // namespace

int main() {
  SystemGdi gdi;
  const std::string transcript = gdi_conformance::Transcript(gdi);
  std::fwrite(transcript.data(), 1, transcript.size(), stdout);
  return 0;
}
