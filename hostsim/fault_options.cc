/*
 * Reads the "faults" object of a document file into counts and supplies the faults themselves: an
 * empty undo step pushed after an edit ended or changing nothing, and an image pixel altered with
 * no step. FaultsAroundAction wraps one action. Its constructor notes the active document and
 * whether an edit is open, and its destructor, after the action, checks that the document is still
 * open and asks the host's faults whether to inject each kind.
 */
#include "hostsim/fault_options.h"

#include <memory>
#include <utility>
#include <variant>

#include "hostsim/document.h"
#include "hostsim/host.h"
#include "hostsim/page_images.h"

namespace hostsim {
namespace {

// Serves as Undo, Redo and Release of the empty steps, which have nothing to restore or free.
void DoNothing(void* /*item*/) {}

}  // namespace

bool FaultOptions::Read(const nlohmann::ordered_json& file, std::string* error) {
  // A file that is not an object, or has no "faults", leaves every count unchanged and succeeds.
  if (!file.is_object() || !file.contains("faults")) return true;
  const auto& faults = file.at("faults");
  if (!faults.is_object()) {
    *error = "faults: must be an object";
    return false;
  }
  // Maps each accepted key to its count; an unknown key fails rather than being ignored.
  const std::pair<const char*, int64_t*> fields[] = {
      {"undoIgnored", &counts_.undo_ignored},   {"redoIgnored", &counts_.redo_ignored},
      {"typedDropped", &counts_.typed_dropped}, {"typedTwice", &counts_.typed_twice},
      {"strayStep", &counts_.stray_step},
      {"pixelLeft", &counts_.pixel_left},       {"pixelChanged", &counts_.pixel_changed},
      {"panePixelLeft", &counts_.pane_pixel_left}, {"noopStep", &counts_.noop_step}};
  for (const auto& [key, value] : faults.items()) {
    int64_t* target = nullptr;
    for (const auto& [name, field] : fields) {
      if (key == name) target = field;
    }
    if (target == nullptr) {
      *error = "faults." + key + ": no such fault";
      return false;
    }
    // Values like 1.5 or -1 fail before storing, but counts read from earlier keys stay set.
    if (!value.is_number_integer() || value.get<int64_t>() < 0) {
      *error = "faults." + key + ": must be a whole number, 0 or more";
      return false;
    }
    *target = value.get<int64_t>();
  }
  return true;
}

// When this is false the guard's constructor skips all setup, so the action runs with no faults.
bool FaultOptions::any() const {
  return counts_.undo_ignored != 0 || counts_.redo_ignored != 0 || counts_.typed_dropped != 0 ||
         counts_.typed_twice != 0 ||
         counts_.stray_step != 0 || counts_.pixel_left != 0 || counts_.pixel_changed != 0 ||
         counts_.pane_pixel_left != 0 || counts_.noop_step != 0;
}

// Only the first image with pixels is changed; false when no page holds one.
bool ChangeFirstImagePixel(Document* document) {
  for (const auto& page : document->pages()) {
    for (const auto& slot : page->slots()) {
      auto* data = std::get_if<ImageData>(&slot.object->data);
      if (data == nullptr || !data->image || data->image->bitmap.pixels.empty()) continue;
      // Pixels are shared by copies and replaced, never changed in place.
      auto changed = std::make_shared<PageImage>(*data->image);
      // Flipping the low bit always makes a difference, e.g. 0x80 becomes 0x81.
      changed->bitmap.pixels[0] ^= 0x01;
      data->image = std::move(changed);
      return true;
    }
  }
  return false;
}

namespace {

void PushEmptyStep(Document* document, const char16_t* title, int32_t flag) {
  UndoItemCallbacks record{};
  record.size = sizeof record;
  record.Undo = &DoNothing;
  record.Redo = &DoNothing;
  record.Release = &DoNothing;
  document->undo.Push(title, flag, record);
}

}  // namespace

void PushStrayEditStep(Host* host, Document* document) {
  host->Event("fault: a step of the edit pushed after it ended");
  PushEmptyStep(document, u"Stray step", UndoList::kPassingFlag);
}

void PushNoopStep(Host* host, Document* document) {
  host->Event("fault: a step that changes nothing");
  PushEmptyStep(document, u"No-op step", 0);
}

FaultsAroundAction::FaultsAroundAction(Host* host, const std::string& verb)
    : host_(host), press_(verb == "down" || verb == "drag" || verb == "click" || verb == "dblclick") {
  if (!host_->faults().any()) return;
  document_ = host_->active_document();
  // An edit counts as open while the document has a callback; a null callback afterwards means it
  // ended during the action.
  edit_open_ = document_ != nullptr && document_->document_callback != nullptr;
}

FaultsAroundAction::~FaultsAroundAction() {
  // Null when no fault is set or no document was active, so nothing is injected.
  if (document_ == nullptr) return;
  // The document may have closed during the action.
  bool open = false;
  for (const auto& each : host_->documents()) open = open || each.get() == document_;
  if (!open) return;
  if (edit_open_ && document_->document_callback == nullptr && host_->faults().StrayStep()) {
    PushStrayEditStep(host_, document_);
  }
  if (press_ && host_->faults().NoopStep()) PushNoopStep(host_, document_);
  if (press_ && host_->faults().PixelChanged() && ChangeFirstImagePixel(document_)) {
    host_->Event("fault: a pixel changed with no step");
  }
}

}  // namespace hostsim
