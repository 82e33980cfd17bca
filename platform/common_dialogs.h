// The system's common dialogs that a plug-in opens on its own: choosing a
// file to open or save, and choosing a colour. They are modal, so the person's
// answers are queued before the gesture that opens them, one for each dialog,
// and a dialog that finds no answer is cancelled as a person closing it
// would. Every request is kept, so a test can read what a dialog was asked
// to show.
//
// An open or save dialog follows the system's rules that callers rely on: the
// filter is pairs of a description and a pattern list, each ended by a null
// unit; a chosen name longer than the caller's buffer (name_capacity units
// with the terminating null) fails the dialog as the system does. A child
// template's check boxes are ticked by the answer one by one; the caller's
// hook sees each tick and may put the box back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace platform {

// The OFN_ flags the callers pass.
enum : uint32_t {
  kFileOverwritePrompt = 0x2,
  kFileHideReadOnly = 0x4,
  kFileExtensionDifferent = 0x400,
  kFilePathMustExist = 0x800,
  kFileMustExist = 0x1000,
};

enum class FileDialogKind { kOpen, kSave };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  WindowHandle owner = nullptr;
  std::u16string filter;  // "Desc\0*.a;*.b\0...\0"
  uint32_t filter_index = 0;
  uint32_t flags = 0;
  std::u16string default_extension;
  size_t name_capacity = 0;   // units of the name buffer, its null included
  size_t title_capacity = 0;  // units of the title buffer; 0 for none
  int32_t child_template = 0;
  // Sees a child template's check box ticked (checked true) or cleared and
  // answers whether the new state stands.
  std::function<bool(int32_t control, bool checked)> on_check;
};

struct FileDialogResult {
  std::u16string path;
  std::u16string title;  // the name without its folder
  std::vector<int32_t> checked;  // the child template's boxes left ticked
};

// What the person does with the next file dialog.
struct FileDialogAnswer {
  bool ok = false;
  std::u16string path;
  std::vector<int32_t> ticks;  // child check boxes ticked, in order
};

// What the person does with the next colour dialog.
struct ColourDialogAnswer {
  bool ok = false;
  uint32_t colour = 0;  // 0x00BBGGRR
};

class CommonDialogs {
 public:
  // The process's dialogs.
  static CommonDialogs& System();

  void QueueFileAnswer(FileDialogAnswer answer) { file_answers_.push_back(std::move(answer)); }
  void QueueColourAnswer(ColourDialogAnswer answer) { colour_answers_.push_back(answer); }
  size_t pending_file_answers() const { return file_answers_.size(); }
  size_t pending_colour_answers() const { return colour_answers_.size(); }

  // GetOpenFileNameW / GetSaveFileNameW: false after Cancel, without an
  // answer, or for a name the buffer cannot hold.
  bool RunFileDialog(const FileDialogRequest& request, FileDialogResult* result);
  // ChooseColorW with the colour it starts at: false after Cancel or without
  // an answer; OK writes the chosen colour.
  bool RunColourDialog(WindowHandle owner, uint32_t* colour);

  const std::vector<FileDialogRequest>& file_requests() const { return file_requests_; }
  const std::vector<uint32_t>& colour_requests() const { return colour_requests_; }
  // Drops the answers and the requests.
  void Reset();

 private:
  std::deque<FileDialogAnswer> file_answers_;
  std::deque<ColourDialogAnswer> colour_answers_;
  std::vector<FileDialogRequest> file_requests_;
  std::vector<uint32_t> colour_requests_;
};

// MessageBoxW of a program's own window (not through its host): the
// process's handler answers it; without one the box takes its first button
// (IDOK for MB_OK and MB_OKCANCEL) as a person pressing Enter would.
using MessageBoxHandler =
    std::function<int32_t(WindowHandle owner, const std::u16string& text, const std::u16string& caption, uint32_t type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
int32_t ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& caption, uint32_t type);

// The system's filter from the "|" form resources keep it in ("Desc|*.a|"):
// each "|" becomes a null unit.
std::u16string FileFilterFromBars(const std::u16string& bars);

}  // namespace platform
