// Script actions of text editing and of whole documents: typing, the Insert
// toggle, zoom, rotation, saving and closing.
#pragma once

#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

// type TEXT: one character event per UTF-16 unit of the rest of the line.
bool CheckType(const ScriptAction& action, std::string* why);
bool RunType(const ScriptAction& action, Host* host, std::string* why);
// insertmode on|off
bool CheckInsertMode(const ScriptAction& action, std::string* why);
bool RunInsertMode(const ScriptAction& action, Host* host, std::string* why);
// zoom Z (0.01 to 64), rotate R (0, 90, 180 or 270)
bool CheckZoom(const ScriptAction& action, std::string* why);
bool RunZoom(const ScriptAction& action, Host* host, std::string* why);
bool CheckRotate(const ScriptAction& action, std::string* why);
bool RunRotate(const ScriptAction& action, Host* host, std::string* why);
// save, close: the active document
bool RunSave(const ScriptAction& action, Host* host, std::string* why);
bool RunClose(const ScriptAction& action, Host* host, std::string* why);

}  // namespace hostsim
