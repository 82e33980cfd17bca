#include "hostsim/dialog_log.h"

namespace hostsim {

bool DialogLog::FeedModal(platform::Dialog& dialog) {
  if (feeder_ && feeder_(dialog)) return true;
  starved_ = true;
  return false;
}

void DialogLog::OnDialogClosing(const platform::Dialog& dialog) {
  DialogRecord record;
  record.template_id = dialog.template_id();
  record.caption = dialog.caption();
  record.kind = dialog.kind();
  record.result = dialog.result();
  record.cancelled_at_script_end = starved_;
  starved_ = false;
  for (const auto& control : dialog.controls()) {
    record.controls.push_back(DialogControlRecord{control->id(), control->text(), control->visible(),
                                                  control->enabled(), control->checked(), control->selected(),
                                                  control->position(), control->kind()});
  }
  records_.push_back(std::move(record));
}

}  // namespace hostsim
