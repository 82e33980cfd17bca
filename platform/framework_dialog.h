// The application framework's dialog and dialog bar as a resource loader
// drives them, over the dialog model: a binary template handed over for a
// modal run (kept, not copied, until the run reads it) or created at once,
// modeless; and a control bar whose window is a child dialog made from a
// template. A program derives from them and handles the dialog's messages
// through the DialogHandler it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/ui_geometry.h"

namespace platform {

class FrameworkDialog : public DialogHandler {
 public:
  // `template_id` names the dialog in the model (0 when it has none); a
  // parent given here is kept over one given with the template.
  explicit FrameworkDialog(uint32_t template_id = 0, WindowHandle parent = nullptr);
  ~FrameworkDialog() override;
  FrameworkDialog(const FrameworkDialog&) = delete;
  FrameworkDialog& operator=(const FrameworkDialog&) = delete;

  // Keeps the template for DoModal, which reads it: the caller keeps the
  // `size` bytes alive and unchanged until then. The parent is taken when the
  // dialog has none.
  bool InitModalIndirect(const uint8_t* data, size_t size, WindowHandle parent);
  // Runs the kept template modally over the parent; the run's result, or -1
  // when there is no template, it cannot be read, or the dialog cannot show.
  intptr_t DoModal();
  // Creates the dialog from the template now, modeless: a child of the parent
  // when the template's style says so, else a window the parent owns; shown
  // only when the template's style says so. The template is read at once.
  // False when it cannot be read or the window cannot be made.
  bool CreateIndirect(const uint8_t* data, size_t size, WindowHandle parent);

  // The model of the dialog once made (after a run it keeps its controls'
  // state); null before.
  Dialog* dialog() const { return dialog_.get(); }
  WindowHandle window() const { return dialog_ != nullptr ? dialog_->window() : nullptr; }
  WindowHandle parent() const { return parent_; }
  uint32_t template_id() const { return template_id_; }
  // The window style the template gave.
  uint32_t window_style() const { return window_style_; }
  void ModifyStyle(uint32_t remove, uint32_t add) { window_style_ = (window_style_ & ~remove) | add; }

 private:
  void Make(const DialogTemplateData& read);

  uint32_t template_id_;
  WindowHandle parent_;
  const uint8_t* modal_template_ = nullptr;
  size_t modal_template_size_ = 0;
  uint32_t window_style_ = 0;
  std::unique_ptr<Dialog> dialog_;
};

// The creation structure a window's creation passes through PreCreateWindow.
struct CreateStruct {
  std::string class_name;
  uint32_t style = 0;
  uint32_t id = 0;  // a child's control identifier, in the menu slot
  WindowHandle parent = nullptr;
};

// The window class of control bars, and the framework's deferred class
// groups (registered on first use).
inline constexpr char kControlBarClassName[] = "AfxControlBar100su";
enum : uint32_t {
  kFrameworkBarClasses = 0x10,           // the control-bar class
  kFrameworkCommonControlClasses = 0xFC000,  // the common controls the bars hold
};
void RegisterFrameworkClasses(uint32_t groups);
// The groups registered so far in the process.
uint32_t RegisteredFrameworkClasses();

class DialogBar : public FrameworkDialog {
 public:
  DialogBar() = default;

  // May change the creation structure; false stops the creation.
  virtual bool PreCreateWindow(CreateStruct& create);
  // Dialog initialisation data of the template: this module carries none, so
  // there is nothing to run and the answer is true.
  bool ExecuteDlgInit(uint32_t template_id);
  // Places and shows the bar's window as SetWindowPos does with these flags
  // (a move and size unless kNoMove / kNoSize).
  enum : uint32_t {
    kNoSize = 0x1,
    kNoMove = 0x2,
    kNoZOrder = 0x4,
    kNoActivate = 0x10,
    kShowWindow = 0x40,
    kHideWindow = 0x80,
  };
  bool SetWindowPos(const Rect& rect, uint32_t flags);

  uint32_t bar_style() const { return bar_style_; }
  void SetBarStyle(uint32_t style) { bar_style_ = style; }
  Size default_size() const { return default_size_; }
  void SetDefaultSize(Size size) { default_size_ = size; }
  int32_t control_id() const { return control_id_; }
  void SetDlgCtrlID(int32_t id) { control_id_ = id; }
  // The template being created (0 outside the creation).
  uint32_t template_name() const { return template_name_; }
  void SetTemplateName(uint32_t id) { template_name_ = id; }

 private:
  uint32_t bar_style_ = 0;
  Size default_size_{};
  int32_t control_id_ = 0;
  uint32_t template_name_ = 0;
};

}  // namespace platform
