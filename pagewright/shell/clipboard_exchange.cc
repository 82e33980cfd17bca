#include "pagewright/shell/clipboard_exchange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/property_provider.h"
#include "pagewright/shell/undo_items.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"

namespace pagewright {
namespace {

// Pasted objects step this far right and down from the last paste.
constexpr int32_t kPasteStep = 10;
// A stored box beyond this in page units is not one a page holds.
constexpr float kMostBoxCoordinate = 1e6f;

constexpr uint32_t kMessageIconInformation = 64;  // MB_ICONINFORMATION

using ReadArchive = HostOwned<HostArchiveCloseRead>;
using WriteArchive = HostOwned<HostArchiveRelease>;

platform::WindowHandle WindowOf(ZPD_PageView view) {
  return reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(view));
}

using platform::OpenClipboard;

bool InRect(const HostDeviceRect& rect, DevicePoint point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

int32_t Half(int64_t value) { return static_cast<int32_t>(value / 2); }

// The page's rectangle on screen.
HostDeviceRect PageDeviceBox(ZPD_PageView view) {
  HostPageRect page{0, 0, 0, 0};
  HostPageViewGetPageRect(view, &page);
  HostDeviceRect box{0, 0, 0, 0};
  HostPageViewPageRectToDevice(view, &page, &box);
  return NormalizeDeviceBox(box);
}

DevicePoint IntoPage(DevicePoint point, const HostDeviceRect& page) {
  return InRect(page, point) ? point : DevicePoint{page.left, page.top};
}

DevicePoint NextPastePoint(DevicePoint point) {
  return DevicePoint{static_cast<int32_t>(std::min<int64_t>(int64_t{point.x} + kPasteStep, INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(int64_t{point.y} + kPasteStep, INT32_MAX))};
}

HostPagePoint DeviceToPage(ZPD_PageView view, DevicePoint point) {
  HostPagePoint page{0, 0};
  HostPageViewDeviceToPagePoint(&page, view, point.x, point.y);
  return page;
}

// How every paste ends: one "Paste Objects" step for what arrived, the page
// regenerated and marked changed, the views redrawn, the next paste point.
void FinishPaste(CPagewrightApp* app, ZPD_PageView view, std::unique_ptr<CPW_PageState> before,
                 const std::vector<ZPD_PageObject>& pasted, bool invalidate, DevicePoint used) {
  app->OnSelectionChanged(0);
  auto after = std::make_unique<CPW_PageState>(view, pasted);
  const ZPD_Document document = HostPageViewGetDocument(view);
  auto* record = new (std::nothrow) CPWUndoItem(app, view, before.get(), after.get(), kUndoModeAdded);
  const std::u16string title = app->LoadResourceString(kPasteObjectsTitle);
  PushUndoItem(document, title.c_str(), record);
  if (invalidate) HostPageViewInvalidate(view);
  HostPageGenerateContent(HostPageViewGetPage(view));
  HostDocSetChanged(document);
  RefreshDocumentViews(view, nullptr);
  app->paste_point = NextPastePoint(used);
  RefreshPropertyPanel();
}

// The header of the exchange data, read whole before anything changes.
struct ExchangeHeader {
  ZPD_PageView source = nullptr;
  int32_t count = 0;
  int32_t rotation = 0;
  HostPageRect box{0, 0, 0, 0};
};

bool SaneCoordinate(float value) { return std::isfinite(value) && std::fabs(value) <= kMostBoxCoordinate; }

bool ReadHeader(ZPD_Archive archive, ExchangeHeader* header) {
  HostPageRect& b = header->box;
  if (HostArchiveReadPageView(archive, &header->source) == 0 || HostArchiveReadInt(archive, &header->count) == 0 ||
      HostArchiveReadInt(archive, &header->rotation) == 0 || HostArchiveReadFloat(archive, &b.left) == 0 ||
      HostArchiveReadFloat(archive, &b.bottom) == 0 || HostArchiveReadFloat(archive, &b.right) == 0 ||
      HostArchiveReadFloat(archive, &b.top) == 0) {
    return false;
  }
  // Views turn by quarter turns; a count below 0 or a box that is no box on
  // a page is not what a copy writes.
  const int64_t rotation = header->rotation;
  if (header->count < 0 || rotation < 0 || rotation > 359 || rotation % 90 != 0) return false;
  return SaneCoordinate(b.left) && SaneCoordinate(b.bottom) && SaneCoordinate(b.right) && SaneCoordinate(b.top) &&
         b.left <= b.right && b.bottom <= b.top;
}

// The corner that receives the turned box's lower-left corner so that the
// point is the corner shown at the top left of the view; width and height
// are the turned box's.
HostPagePoint LowerLeftTarget(HostPagePoint p, int32_t rotation, float width, float height) {
  switch (rotation) {
    case 90: return HostPagePoint{p.x, p.y};
    case 180: return HostPagePoint{p.x - width, p.y};
    case 270: return HostPagePoint{p.x - width, p.y - height};
    default: return HostPagePoint{p.x, p.y - height};
  }
}

// The matrix that places new text objects at a page point, turned to read
// upright in the view.
HostMatrixRecord UprightAt(HostPagePoint p, int32_t rotation) {
  switch (rotation) {
    case 90: return HostMatrixRecord{0, 1, -1, 0, p.x, p.y};
    case 180: return HostMatrixRecord{-1, 0, 0, -1, p.x, p.y};
    case 270: return HostMatrixRecord{0, -1, 1, 0, p.x, p.y};
    default: return HostMatrixRecord{1, 0, 0, 1, p.x, p.y};
  }
}

void ShowSystemError(ZPD_PageView view, uint32_t error) {
  const std::u16string text = platform::SystemErrorText(error);
  HostUIMessageBox(text.c_str(), kMessageIconInformation, u"", 0, HostPageViewGetWindow(view));
}

}  // namespace

uint32_t ExchangeFormat() { return platform::Clipboard::System().RegisterFormat(kExchangeFormatName); }

void CopySelectionToClipboard(CPagewrightApp* app) {
  const ZPD_PageView view = app->current_page_view;
  if (view == nullptr || app->selection.empty()) return;
  WriteArchive archive(HostArchiveNew(0));
  if (archive == nullptr) return;
  OpenClipboard clipboard(WindowOf(view));
  if (!clipboard.is_open()) return;
  // The clipboard is not emptied: what other programs left in other formats
  // stays beside the objects.
  const HostPageRect box = app->GetSelectionPageBox(HostPageRect{0, 0, 0, 0});
  HostArchiveWritePageView(archive.get(), view);
  HostArchiveWriteInt(archive.get(), app->GetSelectionCount());
  HostArchiveWriteInt(archive.get(), GetPageViewRotation(view));
  HostArchiveWriteFloat(archive.get(), box.left);
  HostArchiveWriteFloat(archive.get(), box.bottom);
  HostArchiveWriteFloat(archive.get(), box.right);
  HostArchiveWriteFloat(archive.get(), box.top);
  // An object that cannot be written is left out; the count stays.
  for (ZPD_PageObject object : app->selection) HostArchiveWriteObject(archive.get(), object);

  const int32_t length = HostArchiveGetLength(archive.get());
  const uint8_t* bytes = HostArchiveGetBuffer(archive.get());
  if (bytes == nullptr || length <= 0) return;
  platform::com::HGLOBAL block = platform::AllocGlobalMemory(static_cast<size_t>(length));
  if (block == nullptr) return;
  std::memcpy(platform::LockGlobalMemory(block), bytes, static_cast<size_t>(length));
  platform::UnlockGlobalMemory(block);
  if (platform::Clipboard::System().SetData(ExchangeFormat(), block) == nullptr) {
    // Refused, the block is still ours.
    platform::FreeGlobalMemory(block);
    const uint32_t error = platform::GetLastErrorCode();
    if (error != 0) ShowSystemError(view, error);
  }
}

int32_t CanPasteFromClipboard(CPagewrightApp* /*app*/) {
  const platform::Clipboard& clipboard = platform::Clipboard::System();
  return clipboard.IsFormatAvailable(ExchangeFormat()) || clipboard.IsFormatAvailable(platform::kClipboardUnicodeText) ||
                 clipboard.IsFormatAvailable(platform::kClipboardBitmap)
             ? 1
             : 0;
}

void PasteFromClipboard(CPagewrightApp* app, ZPD_Document document) {
  const ZPD_PageView view = document != nullptr ? HostDocViewGetCurrentPageView(HostDocGetCurrentView(document))
                                                 : nullptr;
  if (view != nullptr && view != app->current_page_view) app->SetCurrentPageView(view, true);
  app->ClearSelection(true);
  app->OnSelectionChanged(0);
  if (view == nullptr) return;
  platform::Clipboard& clipboard = platform::Clipboard::System();

  // The formats in order of preference, the clipboard opened for each; the
  // data is copied out before the clipboard closes.
  {
    std::vector<uint8_t> data;
    {
      OpenClipboard open(WindowOf(view));
      auto* block = open.is_open() ? static_cast<platform::com::HGLOBAL>(clipboard.GetData(ExchangeFormat())) : nullptr;
      if (const auto* bytes = static_cast<const uint8_t*>(platform::LockGlobalMemory(block))) {
        data.assign(bytes, bytes + platform::GlobalMemorySize(block));
        platform::UnlockGlobalMemory(block);
      }
    }
    if (!data.empty()) return ReadPageObjectExchange(app, view, data.data(), data.size());
  }
  {
    std::u16string text;
    bool found = false;
    {
      OpenClipboard open(WindowOf(view));
      auto* block = open.is_open() ? static_cast<platform::com::HGLOBAL>(clipboard.GetData(platform::kClipboardUnicodeText))
                                   : nullptr;
      if (block != nullptr) {
        found = true;
        text = platform::GlobalBlockText(block);
      }
    }
    if (found) {
      if (!text.empty()) PasteText(app, view, text);
      return;
    }
  }
  OpenClipboard open(WindowOf(view));
  if (!open.is_open()) return;
  if (auto* bitmap = static_cast<platform::BitmapHandle>(clipboard.GetData(platform::kClipboardBitmap))) {
    PasteBitmap(app, view, bitmap);
  }
}

void ReadPageObjectExchange(CPagewrightApp* app, ZPD_PageView view, const uint8_t* data, size_t size) {
  if (view == nullptr || data == nullptr || size > static_cast<size_t>(INT32_MAX)) return;
  const ZPD_Page page = HostPageViewGetPage(view);
  ReadArchive archive(HostArchiveOpenRead(page, data, static_cast<int32_t>(size)));
  if (archive == nullptr) return;
  ExchangeHeader header;
  if (!ReadHeader(archive.get(), &header)) return;
  const HostPageRect& box = header.box;

  // The copies keep the turn they had on the source's screen: turned by the
  // difference of the views' rotations, the box is H wide and W high in page
  // space when that difference is a quarter turn.
  const int32_t rotation = GetPageViewRotation(view);
  const int32_t turn = ((rotation - header.rotation) % 360 + 360) % 360;
  const bool quarter = turn == 90 || turn == 270;
  const float width = quarter ? box.top - box.bottom : box.right - box.left;
  const float height = quarter ? box.right - box.left : box.top - box.bottom;

  const HostDeviceRect page_box = PageDeviceBox(view);
  DevicePoint target{app->paste_point.x, app->paste_point.y};
  if (target.x == 0 && target.y == 0) {
    if (header.source == view) {
      HostDeviceRect shown{0, 0, 0, 0};
      HostPageViewPageRectToDevice(view, &box, &shown);
      shown = NormalizeDeviceBox(shown);
      target = NextPastePoint(DevicePoint{shown.left, shown.top});
    } else {
      // Centred as the copies will show: the turned box's size on screen.
      const HostPageRect turned{0, 0, width, height};
      HostDeviceRect shown{0, 0, 0, 0};
      HostPageViewPageRectToDevice(view, &turned, &shown);
      shown = NormalizeDeviceBox(shown);
      target.x = Half(int64_t{page_box.left} + page_box.right) - Half(int64_t{shown.right} - shown.left);
      target.y = Half(int64_t{page_box.top} + page_box.bottom) - Half(int64_t{shown.bottom} - shown.top);
    }
  }
  target = IntoPage(target, page_box);
  const HostPagePoint corner = LowerLeftTarget(DeviceToPage(view, target), rotation, width, height);
  const HostMatrixRecord matrix = BoxToPointMatrix(box, corner, turn);

  auto before = std::make_unique<CPW_PageState>(*app);
  std::vector<ZPD_PageObject> pasted;
  bool has_text = false;
  for (int32_t i = 0; i < header.count; ++i) {
    ZPD_PageObject read = nullptr;
    // The data ends before the count does: what arrived is pasted.
    if (HostArchiveReadObject(archive.get(), &read) == 0) break;
    if (read == nullptr) continue;
    if (const ZPD_PageObject clone = ClonePageObject(read)) {
      HostPageInsertObject(page, HostPageGetTailPosition(page), clone);
      TransformPageObject(clone, matrix);
      app->AddToSelection(clone, false);
      pasted.push_back(clone);
      has_text = has_text || ContainsTextObject(clone) != 0;
    }
    HostPageObjectDestroy(read);
  }
  // Nothing arrived: nothing changed, nothing to record.
  if (pasted.empty()) return;
  FinishPaste(app, view, std::move(before), pasted, has_text, target);
}

DevicePoint GetPastePoint(CPagewrightApp* app, ZPD_PageView view) {
  const HostDeviceRect page_box = PageDeviceBox(view);
  DevicePoint point = app->paste_point;
  if (point.x == 0 && point.y == 0) {
    point = DevicePoint{Half(int64_t{page_box.left} + page_box.right), Half(int64_t{page_box.top} + page_box.bottom)};
  }
  return IntoPage(point, page_box);
}

void PasteText(CPagewrightApp* app, ZPD_PageView view, const std::u16string& text) {
  // No text module, no text objects: nothing to paste or record.
  if (view == nullptr || app->text_module == nullptr || text.empty()) return;
  const DevicePoint target = GetPastePoint(app, view);
  const HostMatrixRecord matrix = UprightAt(DeviceToPage(view, target), GetPageViewRotation(view));
  auto before = std::make_unique<CPW_PageState>(*app);
  std::vector<ZPD_PageObject> made;
  app->text_module->CreateTextObjects(view, text.c_str(), &made);
  std::vector<ZPD_PageObject> pasted;
  for (ZPD_PageObject object : made) {
    if (object == nullptr) continue;
    TransformPageObject(object, matrix);
    app->AddToSelection(object, false);
    pasted.push_back(object);
  }
  if (pasted.empty()) return;
  FinishPaste(app, view, std::move(before), pasted, true, target);
}

void PasteBitmap(CPagewrightApp* app, ZPD_PageView view, platform::BitmapHandle bitmap) {
  if (view == nullptr || bitmap == nullptr || app->image_module == nullptr) return;
  const DevicePoint target = GetPastePoint(app, view);
  auto before = std::make_unique<CPW_PageState>(*app);
  const ZPD_PageObject object =
      app->image_module->InsertAtPoint(view, DeviceToPage(view, target), GetPageViewRotation(view), bitmap);
  // The module inserted nothing: nothing to select or record.
  if (object == nullptr) return;
  app->AddToSelection(object, false);
  FinishPaste(app, view, std::move(before), {object}, false, target);
}

}  // namespace pagewright
