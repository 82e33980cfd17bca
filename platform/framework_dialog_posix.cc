/*
 * Backs the framework dialog and dialog bar with the dialog model and the current desktop. A modal
 * dialog keeps only the template pointer until DoModal reads it, while CreateIndirect reads it at
 * once. Both go through Make, which replaces any earlier Dialog with one built from the template,
 * with this object as its handler. Registered class groups are one process-wide bit set.
 */
#include "platform/framework_dialog.h"

#include "platform/desktop.h"
#include "platform/dialog_from_template.h"

namespace platform {
namespace {

uint32_t g_registered_classes = 0;

}  // namespace

FrameworkDialog::FrameworkDialog(uint32_t template_id, WindowHandle parent)
    : template_id_(template_id), parent_(parent) {}

FrameworkDialog::~FrameworkDialog() = default;

bool FrameworkDialog::InitModalIndirect(const uint8_t* data, size_t size, WindowHandle parent) {
  // A parent given to the constructor is kept; this one fills in only when none was.
  if (parent_ == nullptr) parent_ = parent;
  modal_template_ = data;
  modal_template_size_ = size;
  return true;
}

intptr_t FrameworkDialog::DoModal() {
  DialogTemplateData read;
  if (modal_template_ == nullptr || !ReadDialogTemplate(modal_template_, modal_template_size_, &read)) return -1;
  Make(read);
  return dialog_->RunModal(parent_);
}

void FrameworkDialog::Make(const DialogTemplateData& read) {
  dialog_.reset();  // a dialog made before closes first
  window_style_ = read.style;
  dialog_ = std::make_unique<Dialog>(DialogTemplateFromData(read, template_id_), this);
}

bool FrameworkDialog::CreateIndirect(const uint8_t* data, size_t size, WindowHandle parent) {
  DialogTemplateData read;
  if (!ReadDialogTemplate(data, size, &read)) return false;
  Make(read);
  // Unlike InitModalIndirect, the parent given here always replaces the kept one.
  parent_ = parent;
  Desktop& desktop = Desktop::Current();
  const DialogBaseUnits base = dialog_->base_units();
  // The template's x and y are dialog units, turned into pixels with the new dialog's base units.
  const Point offset{DluToPixelsX(read.x, base), DluToPixelsY(read.y, base)};
  bool made = false;
  if ((read.style & kWindowChild) != 0) {
    made = dialog_->CreateChild(parent, offset);
  } else {
    // A popup's place is in its owner's client area.
    const Point origin = desktop.IsAlive(parent) ? desktop.ClientToScreen(parent, Point{0, 0}) : Point{0, 0};
    // Only a style holding every caption bit gets the modal frame; anything else is framed as a
    // popup.
    const DialogKind frame = (read.style & kWindowCaption) == kWindowCaption ? DialogKind::Modal : DialogKind::Popup;
    made = dialog_->CreateModeless(parent, Point{origin.x + offset.x, origin.y + offset.y}, frame);
  }
  if (!made) return false;
  // The window is hidden after creation unless the template's style includes the visible bit.
  if ((read.style & kWindowVisible) == 0) desktop.Show(dialog_->window(), Visibility::Hidden);
  return true;
}

// Groups accumulate and are never cleared, so registering one twice changes nothing.
void RegisterFrameworkClasses(uint32_t groups) { g_registered_classes |= groups; }
uint32_t RegisteredFrameworkClasses() { return g_registered_classes; }

bool DialogBar::PreCreateWindow(CreateStruct&) { return true; }

bool DialogBar::ExecuteDlgInit(uint32_t) { return true; }

bool DialogBar::SetWindowPos(const Rect& rect, uint32_t flags) {
  Desktop& desktop = Desktop::Current();
  Dialog* bar = dialog();
  if (bar == nullptr || !desktop.IsAlive(bar->window())) return false;
  const Rect old = desktop.WindowRect(bar->window());
  Rect placed = old;
  // Moves without resizing: old (10,10,110,60) with rect left 50 and top 20 becomes
  // (50,20,150,70).
  if ((flags & kNoMove) == 0) placed = placed.Offset(rect.left - old.left, rect.top - old.top);
  if ((flags & kNoSize) == 0) {
    placed.right = placed.left + rect.Width();
    placed.bottom = placed.top + rect.Height();
    bar->Resize(Size{rect.Width(), rect.Height()});
  }
  desktop.SetPlacement(bar->window(), ZOrder::Unchanged, placed, PlacementFlags::None);
  if ((flags & kShowWindow) != 0) desktop.Show(bar->window(), Visibility::Shown);
  // With both the show and hide flags set the bar ends hidden, since hiding comes last.
  if ((flags & kHideWindow) != 0) desktop.Show(bar->window(), Visibility::Hidden);
  return true;
}

}  // namespace platform
