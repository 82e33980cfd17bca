// The script's clipboard actions: what other programs put on the clipboard or
// take from it while the person works in the host (see hostsim/README.md),
// and the clipboard as the result reports it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

// clipboard text TEXT | put FILE FORMAT | get FILE FORMAT | clear
bool CheckClipboardAction(const ScriptAction& action, std::string* why);
bool RunClipboardAction(const ScriptAction& action, Host* host, std::string* why);

// The formats on the clipboard with their sizes in bytes, in the order put,
// and its Unicode text (null without one).
nlohmann::ordered_json ClipboardToJson();

}  // namespace hostsim
