// The host's side of the plug-in's dialogs: who plays the person while a
// modal dialog or popup runs (the script's next lines, through a feeder the
// script runner sets), and a record of every dialog as it closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace hostsim {

struct DialogControlRecord {
  int32_t id = 0;
  std::u16string text;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  int32_t selected = -1;  // drop-down lists
  int32_t position = 0;   // track bars
  platform::ControlKind kind = platform::ControlKind::Label;
  std::vector<std::u16string> items;  // drop-down lists
};

struct DialogRecord {
  uint32_t template_id = 0;
  std::u16string caption;
  platform::DialogKind kind = platform::DialogKind::Modal;
  std::vector<DialogControlRecord> controls;
  intptr_t result = 0;
  // The script ended while it was open, which cancelled it.
  bool cancelled_at_script_end = false;
};

// What the host answers the plug-in's questions about the person's setting:
// the interface language and the restrictions (the document's "host" section).
struct InterfaceSettings {
  int32_t ui_language = 0;
  bool commands_restricted = false;
  bool document_restricted = false;
};

// One request to open a page region in the host's separate editor.
struct RegionEditorOpening {
  int32_t page = 0;  // 1-based
  float left = 0, bottom = 0, right = 0, top = 0;
  uint32_t time = 0;  // the virtual clock when it came
};

class DialogLog : public platform::DialogHost {
 public:
  InterfaceSettings& settings() { return settings_; }
  std::vector<RegionEditorOpening>& region_editor_openings() { return openings_; }

  // Plays the person's next gesture on the dialog; false when there is none.
  using Feeder = std::function<bool(platform::Dialog& dialog)>;
  void SetFeeder(Feeder feeder) { feeder_ = std::move(feeder); }

  // The dialog's controls and their states as they stand now.
  static DialogRecord RecordOf(const platform::Dialog& dialog);

  bool FeedModal(platform::Dialog& dialog) override;
  void OnDialogClosing(const platform::Dialog& dialog) override;

  const std::vector<DialogRecord>& records() const { return records_; }

 private:
  Feeder feeder_;
  InterfaceSettings settings_;
  std::vector<RegionEditorOpening> openings_;
  bool starved_ = false;
  std::vector<DialogRecord> records_;
};

}  // namespace hostsim
