// The shell's services for the editing modules: IApp, implemented once by
// CAppEx, which the shell makes at start-up and hands to every module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/page_state.h"
#include "pagewright/shell/timer.h"
#include "pagewright/shell/tip.h"
#include "pagewright/shell/undo_items.h"
#include "platform/resources.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr int32_t kCursorCount = 12;
// IApp::GetCursor's index to the plug-in's cursor resource.
inline constexpr uint32_t kCursorResourceIds[kCursorCount] = {1012, 1007, 1008, 1013, 1014, 1015,
                                                              1006, 1016, 1009, 1010, 1011, 1017};

class IApp {
 public:
  virtual platform::ModuleHandle GetResourceInstance() = 0;
  // The cursor of the table, loaded on first use; null outside 0 to 11.
  virtual platform::CursorHandle GetCursor(int32_t index) = 0;
  // The caller owns the bitmap; null when missing.
  virtual ZPD_Bitmap LoadPngBitmap(uint32_t id) = 0;
  virtual platform::BitmapHandle LoadBitmapResource(uint32_t id) = 0;
  // Writes the text into *out and answers it.
  virtual const std::u16string& LoadString(std::u16string* out, uint32_t id) = 0;
  virtual platform::MenuHandle LoadMenuResource(uint32_t id) = 0;
  virtual ZPD_PageObject GetTargetObject() = 0;
  virtual ZPD_PageView GetTargetPageView() = 0;
  virtual const DevicePoint& GetTargetPoint(DevicePoint* out) = 0;
  virtual IDragMark* GetDragMark() = 0;
  virtual void SetTargetPageView(ZPD_PageView view) = 0;
  virtual void SetTargetPoint(DevicePoint point) = 0;
  virtual void SetTargetObject(ZPD_PageObject object) = 0;
  virtual ITip* GetTip(ZPD_Window window) = 0;
  virtual IPageState* CreatePageState(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) = 0;
  virtual IUndoItem* CreateUndoItem(ZPD_PageView view, IPageState* before, IPageState* after) = 0;
  virtual int32_t PushUndoItem(ZPD_Document document, const char16_t* title, IUndoItem* item) = 0;
  virtual IUndoItem* CreateGroupUndoItem(const std::vector<IUndoItem*>& items) = 0;
  virtual void SelectObject(ZPD_PageObject object) = 0;
  virtual void BeginPageUpdate(ZPD_PageView view) = 0;
  virtual void EndPageUpdate() = 0;
  virtual ITimer* CreateTimer(TimerCallback callback, void* user_data) = 0;
  virtual float GetObjectFontHeight(ZPD_PageObject object) = 0;
  virtual const std::u16string& GetObjectFontName(std::u16string* out, ZPD_PageObject object) = 0;
  virtual ZPD_Font FindDocumentFont(ZPD_PdfDocument document, const std::u16string& name) = 0;
  virtual const std::u16string& GetFontDisplayName(std::u16string* out, ZPD_Font font) = 0;
  virtual ~IApp() = default;
};

class CAppEx : public IApp {
 public:
  explicit CAppEx(CPagewrightApp* app) : app_(app) {}
  // Releases every cached cursor.
  ~CAppEx() override;
  CAppEx(const CAppEx&) = delete;
  CAppEx& operator=(const CAppEx&) = delete;

  platform::ModuleHandle GetResourceInstance() override;
  platform::CursorHandle GetCursor(int32_t index) override;
  ZPD_Bitmap LoadPngBitmap(uint32_t id) override;
  platform::BitmapHandle LoadBitmapResource(uint32_t id) override;
  const std::u16string& LoadString(std::u16string* out, uint32_t id) override;
  platform::MenuHandle LoadMenuResource(uint32_t id) override;
  ZPD_PageObject GetTargetObject() override { return target_object_; }
  ZPD_PageView GetTargetPageView() override { return target_page_view_; }
  const DevicePoint& GetTargetPoint(DevicePoint* out) override;
  IDragMark* GetDragMark() override;
  void SetTargetPageView(ZPD_PageView view) override { target_page_view_ = view; }
  void SetTargetPoint(DevicePoint point) override { target_point_ = point; }
  void SetTargetObject(ZPD_PageObject object) override;
  ITip* GetTip(ZPD_Window window) override;
  IPageState* CreatePageState(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) override;
  IUndoItem* CreateUndoItem(ZPD_PageView view, IPageState* before, IPageState* after) override;
  int32_t PushUndoItem(ZPD_Document document, const char16_t* title, IUndoItem* item) override;
  IUndoItem* CreateGroupUndoItem(const std::vector<IUndoItem*>& items) override;
  void SelectObject(ZPD_PageObject object) override;
  // Keeps the page view's display state as the host gives it.
  void BeginPageUpdate(ZPD_PageView view) override;
  // Gives the kept state back when the page view is still open; always
  // clears what was kept.
  void EndPageUpdate() override;
  ITimer* CreateTimer(TimerCallback callback, void* user_data) override;
  float GetObjectFontHeight(ZPD_PageObject object) override;
  const std::u16string& GetObjectFontName(std::u16string* out, ZPD_PageObject object) override;
  ZPD_Font FindDocumentFont(ZPD_PdfDocument document, const std::u16string& name) override;
  const std::u16string& GetFontDisplayName(std::u16string* out, ZPD_Font font) override;

  // The edit target as the shell sets it before switching to a module's tool.
  void SetEditTarget(ZPD_PageView view, ZPD_PageObject object, DevicePoint point);
  // Lets go of the target's page object and page view.
  void ForgetEditTarget();
  bool page_update_pending() const { return page_update_.pending; }

 private:
  CPagewrightApp* app_;
  platform::CursorHandle cursors_[kCursorCount] = {};
  ZPD_PageObject target_object_ = nullptr;
  ZPD_PageView target_page_view_ = nullptr;
  DevicePoint target_point_{0, 0};
  struct PageUpdate {
    bool pending = false;
    ZPD_PageView page_view = nullptr;
    int32_t saved = 0;
    std::vector<float> values;
  } page_update_;
};

// Whether the page view is one of a view of an open document.
bool IsPageViewAlive(ZPD_PageView view);

}  // namespace pagewright
