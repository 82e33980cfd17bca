/*
 * Keeps the host's side of the plug-in's dialogs: a modal dialog is handed to the feeder the
 * script runner set, and each dialog is recorded as it closes. When no feeder is set, or the
 * feeder plays nothing, the log is marked starved, and the next record taken carries that mark as
 * a cancellation at script end.
 */
#include "hostsim/dialog_log.h"

namespace hostsim {

bool DialogLog::FeedModal(platform::Dialog& dialog) {
  if (feeder_ && feeder_(dialog)) return true;
  starved_ = true;
  return false;
}

DialogRecord DialogLog::RecordOf(const platform::Dialog& dialog) {
  DialogRecord record;
  record.template_id = dialog.template_id();
  record.caption = dialog.caption();
  record.kind = dialog.kind();
  record.result = dialog.result();
  for (const auto& control : dialog.controls()) {
    DialogControlRecord c{control->id(),       control->text(),     control->visible(), control->enabled(),
                          control->checked(),  control->selected(), control->position(), control->kind(), {}};
    for (const platform::ListItem& item : control->items()) c.items.push_back(item.text);
    record.controls.push_back(std::move(c));
  }
  return record;
}

void DialogLog::OnDialogClosing(const platform::Dialog& dialog) {
  DialogRecord record = RecordOf(dialog);
  record.cancelled_at_script_end = starved_;
  // The mark is cleared so that only the dialog closing after the failed feed is counted as
  // cancelled.
  starved_ = false;
  records_.push_back(std::move(record));
}

}  // namespace hostsim
