// The script's dialog gestures (`dlg [TEMPLATE] VERB ...`, see
// hostsim/README.md) and the dialogs and preferences as the result reports
// them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

bool CheckDialogAction(const ScriptAction& action, std::string* why);
bool RunDialogAction(const ScriptAction& action, Host* host, std::string* why);

// Whether an action may run while a modal dialog or popup is open.
bool AllowedInsideDialog(const std::string& verb);

// Each dialog as it closed: template, caption, kind, its controls' texts and
// states, the result.
nlohmann::ordered_json DialogsToJson(Host& host);
// Controls as the result lists them: id, kind, text, visibility, enabled
// state, and per kind the check, the selection and items, or the position.
nlohmann::ordered_json ControlsToJson(const std::vector<DialogControlRecord>& controls);
// The host's preference sections: each key with its number, text or bytes
// (as hex).
nlohmann::ordered_json PreferencesToJson(Host& host);

}  // namespace hostsim
