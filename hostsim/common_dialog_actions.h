// The script's answers to the system dialogs a plug-in opens on its own:
// `filedialog PATH [compress]|cancel` and `colordialog RRGGBB|cancel`, queued
// before the gesture that opens the dialog, like `answer`.
#pragma once

#include <cstdint>
#include <string>

#include "hostsim/script.h"

namespace hostsim {

class Host;

// RRGGBB as the system's 0x00BBGGRR; false for anything else.
bool ParseColour(const std::string& text, uint32_t* colour);

bool CheckFileDialogAction(const ScriptAction& action, std::string* why);
bool RunFileDialogAction(const ScriptAction& action, Host* host, std::string* why);
bool CheckColourDialogAction(const ScriptAction& action, std::string* why);
bool RunColourDialogAction(const ScriptAction& action, Host* host, std::string* why);

}  // namespace hostsim
