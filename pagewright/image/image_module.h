// The image editing module: its object, made once at the plug-in's start-up,
// registers the editor's view pane "ImageEditorView", the tool
// "Pagewright_ImageTool", a page-view handler and an application-event
// handler. Activating the tool edits the shell's target image object in the
// pane's view; applying writes the working image back with one undo step.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/shell/module.h"
#include "pagewright/shell/service_object.h"

namespace pagewright {

class CIE_ImageObject;
class CIE_ImageView;
class CIEModuleToolbar;

inline constexpr char kImageToolName[] = "Pagewright_ImageTool";
inline constexpr char kImageViewPaneName[] = "ImageEditorView";
inline constexpr char kImagePanelName[] = "IE_ImageEditor";

// Texts of the module's resources used by the module itself.
enum : int32_t {
  kTextPanelTitle = 6970,
  kTextPanelCaption = 6971,
  kTextSavePrompt = 7021,
  kTextAddNewImage = 7138,
  kTextNotEnoughMemory = 7168,
};

// Zoom limits of the editor's view.
inline constexpr double kImageZoomMax = 64.0;
inline constexpr double kImageZoomMin = 0.0833;
inline constexpr double kImageZoomStep = 0.2;

class CIEModuleLanguage {
 public:
  explicit CIEModuleLanguage(ZPD_Language handle) : handle_(handle) {}
  ~CIEModuleLanguage();
  CIEModuleLanguage(const CIEModuleLanguage&) = delete;
  CIEModuleLanguage& operator=(const CIEModuleLanguage&) = delete;

  // The translated text of the plug-in's string; empty when it has none.
  std::u16string GetString(int32_t id) const;
  int TranslateDialog(platform::WindowHandle dialog, int32_t template_number) const;
  int TranslateMenu(ZPD_NativeMenu menu, int32_t menu_number) const;

 private:
  ZPD_Language handle_;
};

// Made on the first call; null when it cannot be made.
CIEModuleLanguage* GetImageModuleLanguage();

// Number fields in the user's language: German, French and Italian (49014,
// 49016, 49029) write a decimal comma. Each answers whether it replaced
// anything.
int DecimalCommaToPoint(std::u16string* text);
int DecimalPointToComma(std::u16string* text);
double TextToNumber(const std::u16string& text);
// digits < 0: "%f"; > 0: that many decimals; 0: the value truncated.
std::u16string NumberToText(double value, int32_t digits);

// The document callback while an image is edited (data: the module): the
// host calls it before it saves or closes the document and before it undoes
// or redoes a page step under the editor, which then ends the edit, asking
// first when there are unsaved changes.
void ImageDocumentCallback(void* data);

// The zoom one step up or down, clamped to the view's limits.
double StepImageZoom(double factor, bool up);

class CIEModule : public IModule {
 public:
  explicit CIEModule(IApp* app);
  CIEModule(const CIEModule&) = delete;
  CIEModule& operator=(const CIEModule&) = delete;

  // The toolbar, the pane, the tool, the page-view handler, then the
  // application events, whose registration answers the result.
  int Init();

  // ---- IModule
  void Release() override;
  void OnToolRequest(const char* /*tool_name*/, int32_t /*kind*/) override {}
  void CreateTextObjects(ZPD_PageView, const char16_t*, std::vector<ZPD_PageObject>*) override {}
  ZPD_PageObject InsertAtPoint(ZPD_PageView view, HostPagePoint point, int32_t rotation,
                               platform::BitmapHandle bitmap) override;
  ~CIEModule() override;

  // ---- The edit
  int BeginImageEditing();
  int CloseImageEditing(int prompt);
  int ApplyImageToPage(CIE_ImageObject* image_object);
  int EndImageEditing();
  // Ends the edit by switching to the select tool: with `prompt` unsaved
  // changes are offered to be written back first, else they are dropped.
  void LeaveImageEditing(int prompt);
  // While LeaveImageEditing switches tools: the tool's deactivation must not
  // ask again.
  bool leaving() const { return leaving_; }
  void ResetEditState();
  void SwitchDocumentView(ZPD_Document document, int entering);

  // The edit's view, else the one of the edit's document or of the active
  // document; null without one.
  CIE_ImageView* GetImageView();
  // Called by the pane's create callback and when a view's window goes.
  void AddView(ZPD_Document document, CIE_ImageView* view);
  // A view for the document over the pane window, owned by the module.
  CIE_ImageView* MakeView(ZPD_Document document, platform::WindowHandle pane);
  void DropView(CIE_ImageView* view);

  IApp* app() const { return app_; }
  int32_t editing() const { return editing_; }
  // Unique per edit in the process; 0 while none runs. Undo records of the
  // working image act only within the edit that made them.
  uint64_t edit_serial() const { return editing_ != 0 ? edit_serial_ : 0; }
  ZPD_PageObject target_object() const { return target_object_; }
  ZPD_PageView target_page_view() const { return target_page_view_; }
  ZPD_Document document() const { return document_; }
  ZPD_DocView doc_view() const { return doc_view_; }
  ZPD_Tool image_tool() const { return image_tool_; }
  int32_t pane_value() const { return pane_value_; }
  CIEModuleToolbar* toolbar() const { return toolbar_.get(); }

  // The module a callback's owner word names, while it lives; null after
  // Release. The pointer is compared, never read.
  static CIEModule* Live(const void* module);

 private:
  void RegisterImageViewPane();
  void RegisterImageTool();
  void RegisterPageViewHandler();
  int RegisterAppEventHandler();
  void RegisterSidePanel();

  int32_t editing_ = 0;
  bool leaving_ = false;
  IApp* app_;
  ZPD_PageObject target_object_ = nullptr;
  ZPD_PageView target_page_view_ = nullptr;
  ZPD_Document document_ = nullptr;
  ZPD_DocView doc_view_ = nullptr;
  ZPD_Tool image_tool_ = nullptr;
  ZPD_Image image_ = nullptr;
  CIE_ImageView* image_view_ = nullptr;
  std::map<ZPD_Document, CIE_ImageView*> view_map_;
  std::vector<std::unique_ptr<CIE_ImageView>> views_;
  int32_t pane_value_ = 0;
  int32_t saved_view_pane_ = 0;
  std::unique_ptr<CIEModuleToolbar> toolbar_;
  int32_t saved_layout_state_ = 0;
  int32_t saved_frame_state_ = 0;
  uint64_t edit_serial_ = 0;
  // The page image as the edit found it, or as its last write-back left it:
  // the "before" of the next write-back's undo step, whatever Replace did to
  // the view since.
  HostOwned<HostBitmapDestroy> edit_start_bitmap_;
  HostOwned<HostBitmapDestroy> edit_start_mask_;
};

// Stores the service object and answers the module after its start-up; null
// when it cannot be made.
IModule* CreateImageModule(IApp* app);
// The process's module; made on the first call with the stored service
// object, null when it cannot be.
CIEModule* GetImageModule();

// A new image object on top of the page view's page from the bitmap and
// optional mask (the host copies both; they stay the caller's), placed with
// its lower left at (x, y) and turned by the rotation (0, 90, 180, 270;
// anything else is 0). Null when the host gives no object.
ZPD_PageObject CreateImageObjectOnPage(ZPD_Bitmap bitmap, ZPD_Bitmap mask, ZPD_PageView page_view,
                                       ZPD_Document document, float x, float y, int32_t rotation,
                                       int32_t x_resolution, int32_t y_resolution, int32_t storage);
// The image object's pixels as a new object at the top left of the active
// document's current page, with an "Add New Image" undo step.
ZPD_PageObject InsertImageObject(CIE_ImageObject* image, int32_t x_resolution, int32_t y_resolution,
                                 int32_t storage);

}  // namespace pagewright
