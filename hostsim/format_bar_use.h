// A person's use of the format bar and the opacity control, and what the
// result file shows of them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

// `format CONTROL VALUE`: the person uses one control of the format bar,
// which calls the registered client's word for it (hostsim/README.md).
bool CheckFormatAction(const ScriptAction& action, std::string* why);
bool RunFormatAction(const ScriptAction& action, Host* host, std::string* why);
// `opacity PERCENT`: the opacity control's word 3.
bool CheckOpacityAction(const ScriptAction& action, std::string* why);
bool RunOpacityAction(const ScriptAction& action, Host* host, std::string* why);

// The result's "formatBar" and "opacityControl".
nlohmann::ordered_json FormatBarToJson(Host& host);
nlohmann::ordered_json OpacityControlToJson(Host& host);

}  // namespace hostsim
