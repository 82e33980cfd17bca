/*
 * Plays the system's modal dialogs from queues of answers filled in advance. Each run records its
 * request, then takes the oldest queued answer; with no answer left it fails as a cancelled dialog
 * would. A file answer first replays its check-box ticks through the caller's hook, then its path
 * is checked against the caller's buffer sizes. Message boxes go to one process-wide handler, or
 * else take the first button of their type.
 */
#include "platform/common_dialogs.h"

#include <algorithm>

namespace platform {

CommonDialogs& CommonDialogs::System() {
  static CommonDialogs dialogs;
  return dialogs;
}

bool CommonDialogs::RunFileDialog(const FileDialogRequest& request, FileDialogResult* result) {
  file_requests_.push_back(request);
  file_requests_.back().on_check = nullptr;  // the caller's hook does not outlive the call
  *result = FileDialogResult{};
  // The request is already recorded here, so a test sees what the dialog was asked even when no
  // answer was queued.
  if (file_answers_.empty()) return false;
  FileDialogAnswer answer = std::move(file_answers_.front());
  file_answers_.pop_front();
  std::vector<int32_t> checked;
  for (int32_t control : answer.ticks) {
    // Each tick toggles its box. With a hook that accepts all, ticks {5, 5, 7} go {5}, then {},
    // then {7}. A refused tick leaves the box as it was.
    const bool was = std::find(checked.begin(), checked.end(), control) != checked.end();
    // A tick on a ticked box clears it.
    if (request.on_check && !request.on_check(control, !was)) continue;
    if (was) {
      checked.erase(std::find(checked.begin(), checked.end(), control));
    } else {
      checked.push_back(control);
    }
  }
  // The ticks are replayed before the OK check, so the hook sees them even when the person then
  // cancels.
  if (!answer.ok || answer.path.empty()) return false;
  // name_capacity counts the terminating null: a 10-unit path needs a capacity of at least 11.
  if (answer.path.size() + 1 > request.name_capacity) return false;
  const size_t slash = answer.path.find_last_of(u"/\\");
  result->path = answer.path;
  result->title = slash == std::u16string::npos ? answer.path : answer.path.substr(slash + 1);
  // A title_capacity of 0 keeps the whole title. Otherwise the title is cut to capacity minus 1:
  // "report.txt" with capacity 5 becomes "repo".
  if (request.title_capacity != 0 && result->title.size() + 1 > request.title_capacity) {
    result->title.resize(request.title_capacity - 1);
  }
  result->checked = std::move(checked);
  return true;
}

bool CommonDialogs::RunColourDialog(WindowHandle /*owner*/, uint32_t* colour) {
  colour_requests_.push_back(*colour);
  if (colour_answers_.empty()) return false;
  const ColourDialogAnswer answer = colour_answers_.front();
  colour_answers_.pop_front();
  if (!answer.ok) return false;
  *colour = answer.colour & 0xFFFFFF;
  return true;
}

void CommonDialogs::Reset() {
  file_answers_.clear();
  colour_answers_.clear();
  file_requests_.clear();
  colour_requests_.clear();
}

namespace {
MessageBoxHandler& CurrentMessageBoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { CurrentMessageBoxHandler() = std::move(handler); }

int32_t ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& caption, uint32_t type) {
  if (const MessageBoxHandler& handler = CurrentMessageBoxHandler()) return handler(owner, text, caption, type);
  // The first button: OK, Abort, Yes, Yes, Retry, Cancel (types 0 to 6).
  static const int32_t kFirst[] = {1, 1, 3, 6, 6, 4, 2};
  // The low four bits pick the button set; a set above 6 answers 1.
  const uint32_t buttons = type & 0xF;
  return buttons < 7 ? kFirst[buttons] : 1;
}

std::u16string FileFilterFromBars(const std::u16string& bars) {
  std::u16string filter = bars;
  // "Desc|*.a|" becomes "Desc\0*.a\0", so the trailing bar supplies the filter's final null.
  std::replace(filter.begin(), filter.end(), u'|', u'\0');
  return filter;
}

}  // namespace platform
