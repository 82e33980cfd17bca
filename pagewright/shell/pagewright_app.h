// The plug-in's one application object: the shell's shared state. Every shell
// callback receives it as the owner word of its table.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/module.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/pointer_set.h"
#include "platform/user_objects.h"

namespace pagewright {

class CAppEx;
class CPW_DragMark;
class FieldTyping;
class CPW_PageState;
class CPropertyPage;
class CTip;
class IDragMark;
class ITip;

class CPagewrightApp {
 public:
  CPagewrightApp();
  ~CPagewrightApp();
  CPagewrightApp(const CPagewrightApp&) = delete;
  CPagewrightApp& operator=(const CPagewrightApp&) = delete;

  // ---- Selection, in order of selection, without duplicates, of objects of
  // the current page view's page that IsSelectablePageObject accepts. Redraws
  // are skipped without a current page view.
  int32_t GetSelectionCount() const;
  // None when the index is negative or not below the count.
  ZPD_PageObject GetSelectedObject(int32_t index) const;
  bool IsSelected(ZPD_PageObject object) const;
  // Appends the object unless it is selected already or may not be; with
  // redraw, redraws its device box grown by 1.
  void AddToSelection(ZPD_PageObject object, bool redraw);
  // AddToSelection without redraw for many objects in a row. It keeps the
  // selection in a hash set, so selecting every object of a large page takes
  // time in line with the objects, not with their square. Nothing else may
  // change the selection while one is in use.
  class SelectionAdder {
   public:
    explicit SelectionAdder(CPagewrightApp* app);
    void Add(ZPD_PageObject object);

   private:
    CPagewrightApp* app_;
    PointerSet selected_;
  };
  // Removes every occurrence; with redraw, redraws the box for each.
  void RemoveFromSelection(ZPD_PageObject object, bool redraw);
  // With redraw and a selection, redraws the whole views.
  void ClearSelection(bool redraw);
  // The page-object type every selected object shares (1 text to 5 form), -1
  // when they differ or nothing is selected.
  int32_t GetSelectionType() const;
  // Union of the selected objects' device boxes in the current page view.
  HostDeviceRect GetSelectionDeviceBox() const;
  // Union of their page boxes; `box` unchanged when nothing is selected.
  HostPageRect GetSelectionPageBox(const HostPageRect& box) const;

  // ---- Focus, hover, current page view, edit target
  void SetFocusObject(ZPD_PageObject object, bool redraw);
  ZPD_PageObject GetFocusObject() const { return focus_object; }
  // Invalidates the hover frames (the boxes grown by 4) of the new pair and
  // then of the old one, each when both its parts are set.
  void SetHoverObject(ZPD_PageView view, ZPD_PageObject object);
  ZPD_PageView GetHoverPageView() const { return hover_page_view; }
  ZPD_PageObject GetHoverObject() const { return hover_object; }
  // Another page view empties the selection (the focus too) and becomes the document's
  // current selection holder.
  void SetCurrentPageView(ZPD_PageView view, bool redraw);
  // Writes the service object's edit target (the object, page view and
  // device point a module's tool starts from).
  void SetEditTarget(ZPD_PageView view, ZPD_PageObject object, DevicePoint point);

  // ---- After every change of the selection: the format controls, the shape
  // toolbar, the property panel and, with show_category 1, the ribbon.
  void OnSelectionChanged(int32_t show_category);

  // ---- The "before" state of a live preview.
  void HoldPageState();
  void DropHeldPageState();
  CPW_PageState* GetHeldPageState() const { return held_page_state_.get(); }
  // Drops the held snapshot, hides and deletes the tip, deletes the drag mark.
  void ResetTransientState();

  // ---- The property field being typed, recorded as one step as it ends.
  FieldTyping& field_typing() { return *field_typing_; }

  // ---- Objects taken out of a page and not put back (by undo and redo, by
  // moving to another page) are the plug-in's to free. They leave the
  // selection, the focus and the hover at once, and are freed once nothing
  // else here refers to them (the edit target, the preview). Snapshots hold
  // clones of their own and never an object of a page, so they hold nothing
  // retired.
  void RetireObject(ZPD_PageObject object);
  int32_t CountRetiredObjects() const { return static_cast<int32_t>(retired_.size()); }
  // At shut-down: lets go of every page object and page view the state
  // refers to, drops the held snapshot and frees every retired object.
  void ForgetPageObjects();
  // Frees the retired objects nothing refers to any more.
  void FreeRetiredObjects();

  // ---- Service object, feedback objects, resources and caches
  // Made at start-up before the modules, deleted at shut-down after them.
  void CreateServiceObject();
  void DeleteServiceObject();
  CAppEx* GetServiceObject() const { return service_.get(); }
  // The drag mark, made on first use.
  IDragMark* GetDragMark();
  void DeleteDragMark();
  // The tip of that window: a tip of another window is hidden and deleted
  // (its window destroyed) and a new one made.
  ITip* GetTip(ZPD_Window window);
  // Hides and deletes the tip.
  void DeleteTip();
  CTip* tip() const { return tip_.get(); }
  // Text of one of the plug-in's string resources; empty when it has none.
  std::u16string LoadResourceString(uint32_t id) const;
  // The rotation grip's icon (PNG 1031), loaded on first use and kept.
  ZPD_Bitmap GetPageViewIcon();
  // The colour buttons' "no colour" bitmap (1160) or its disabled form
  // (1161), loaded on first use and kept.
  enum class PropertyBitmap { Normal, Disabled };
  platform::BitmapHandle GetPropertyBitmap(PropertyBitmap which);
  // Frees the two cached property bitmaps (loaded again on the next use).
  void FreePropertyBitmaps();
  // Frees the cached icon and bitmaps.
  void FreeCachedPictures();
  // Fonts found for each PDF document, by name.
  void SetDocumentFont(ZPD_PdfDocument document, const std::u16string& name, ZPD_Font font);
  ZPD_Font FindDocumentFont(ZPD_PdfDocument document, const std::u16string& name) const;
  void DropDocumentFonts(ZPD_PdfDocument document);
  void DropAllDocumentFonts() { font_maps_.clear(); }

  // ---- Pointer state of the select tool and the object handler.
  // The rectangle the select tool drags over empty page area; all zero while
  // none is open.
  struct RectangleSelection {
    int32_t open = 0;
    ZPD_PageView page_view = nullptr;
    DevicePoint start{0, 0};
    HostDeviceRect rect{0, 0, 0, 0};  // normalised
  };
  RectangleSelection rectangle;
  void SetRectanglePageView(ZPD_PageView view) { rectangle.page_view = view; }
  // A press on an object and the drag that may follow.
  int32_t left_button_down = 0;
  int32_t right_button_down = 0;
  int32_t dragging = 0;
  // 1 the body (a move), 2 to 9 the resize grips, 10 the rotation grip.
  int32_t drag_grip = 1;
  DevicePoint down_point{0, 0};
  // The point of the previous drag move (zero at button-down, not set by the
  // first move), the offset the move feedback last showed, and the point of
  // the previous mouse move.
  DevicePoint last_drag_point{0, 0};
  DevicePoint last_move_offset{0, 0};
  DevicePoint last_mouse_point{0, 0};
  // Set while an arrow key nudges the selection; the distance in page units
  // it has reached.
  int32_t key_nudge = 0;
  float nudge_distance = 0;
  // The arrow key (37 to 40) that started the nudge, and whether Ctrl was
  // held at its last key-down (the nudge then resizes).
  uint32_t nudge_key = 0;
  int32_t nudge_resize = 0;
  // The document whose mouse capture a press or a nudge took; none while no
  // gesture holds one.
  ZPD_Document capture_document = nullptr;
  void TakeGestureCapture(ZPD_Document document, ZPD_PageObject object);
  void ReleaseGestureCapture();
  // Ends a press, drag or nudge that something else cut short (a zoom, a
  // view rotation, a tool change): its capture goes back and nothing of it
  // is applied.
  void AbandonGesture();
  bool GestureRuns() const {
    return left_button_down != 0 || right_button_down != 0 || dragging != 0 || key_nudge != 0;
  }
  // While one object is dragged, the page-view drawing shows it through this
  // matrix (page space to the page space of `page_view`).
  struct Preview {
    ZPD_PageView page_view = nullptr;
    ZPD_PageObject object = nullptr;
    HostMatrixRecord matrix{1, 0, 0, 1, 0, 0};
  };
  Preview preview;
  void SetPreview(ZPD_PageView view, ZPD_PageObject object, const HostMatrixRecord& matrix);
  void ClearPreview() { preview = Preview{}; }

  // ---- State, as the shell's parts read it.
  // The select tool made at start-up.
  ZPD_Tool select_tool = nullptr;
  // Kind of object the select tool picks: 0 before its first activation, -1
  // all, 1 text, 2 shape, 3 image.
  int32_t type_filter = 0;
  // The page view that holds the selection, and the selection itself; change
  // them through the operations above.
  ZPD_PageView current_page_view = nullptr;
  std::vector<ZPD_PageObject> selection;
  ZPD_PageObject focus_object = nullptr;
  ZPD_PageView hover_page_view = nullptr;
  ZPD_PageObject hover_object = nullptr;
  // Device point of the next paste; (0, 0) again when the page view changes.
  DevicePoint paste_point{0, 0};
  // The ribbon category shown before the format bar was brought forward.
  ZPD_RibbonCategory saved_ribbon_category = nullptr;
  // Font names the plug-in added to the host's format bar.
  std::vector<std::u16string> added_font_names;

  // Editing modules in creation order (text, image, path), and each one's slot.
  std::vector<IModule*> modules;
  IModule* text_module = nullptr;
  IModule* image_module = nullptr;
  IModule* path_module = nullptr;

  // The property pages, general, path, text and image, made at start-up.
  std::array<std::unique_ptr<CPropertyPage>, 4> property_pages;

  // Cached icon of page views, loaded on first use.
  ZPD_Bitmap page_view_icon = nullptr;
  // Cached "no colour" bitmaps of the property pages.
  platform::BitmapHandle property_bitmap = nullptr;
  platform::BitmapHandle property_bitmap_disabled = nullptr;

 private:
  void InvalidateHoverFrame(ZPD_PageView view, ZPD_PageObject object);
  void RedrawObject(ZPD_PageObject object);
  bool RefersTo(ZPD_PageObject object) const;

  std::unique_ptr<CPW_PageState> held_page_state_;
  std::unique_ptr<FieldTyping> field_typing_;
  std::unique_ptr<CAppEx> service_;
  std::unique_ptr<CPW_DragMark> drag_mark_;
  std::unique_ptr<CTip> tip_;
  std::vector<ZPD_PageObject> retired_;
  // Inner maps are made on demand with 10 buckets.
  std::map<ZPD_PdfDocument, std::unordered_map<std::u16string, ZPD_Font>> font_maps_;
};

// The application object, a static object of the plug-in.
CPagewrightApp& App();

}  // namespace pagewright
