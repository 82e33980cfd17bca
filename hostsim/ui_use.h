// A person's use of the host's ribbon, menus and toolbars: the script actions
// that click them, and what the result file shows of them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

// ---- Script actions (hostsim/README.md)
// `ribbon NAME`: runs the element's execute procedure; NAME may be
// CATEGORY/PANEL/NAME where a name is not unique.
bool RunRibbonAction(const ScriptAction& action, Host* host, std::string* why);
bool RunTabAction(const ScriptAction& action, Host* host, std::string* why);
// `gallery NAME INDEX [GROUP]`: selects the item of the group (the first by
// default), then runs the execute procedure.
bool CheckGalleryAction(const ScriptAction& action, std::string* why);
bool RunGalleryAction(const ScriptAction& action, Host* host, std::string* why);
// `list NAME INDEX [GROUP]`: the same for a list element.
bool RunListAction(const ScriptAction& action, Host* host, std::string* why);
// `dropdown TOOLBAR NAME` (a classic button's drop-down arrow) and
// `dropdown NAME` (a ribbon element's drop-down part): runs its drop-down
// procedure; the popup it opens takes the queued `choose`.
bool RunDropDownAction(const ScriptAction& action, Host* host, std::string* why);
// `colorbutton NAME RRGGBB`: the person picks the colour in a colour button,
// which runs its execute procedure.
bool CheckColorButtonAction(const ScriptAction& action, std::string* why);
bool RunColorButtonAction(const ScriptAction& action, Host* host, std::string* why);
// `menu MENU ITEM [SUBITEM]`: picks a classic menu item by names.
bool RunMenuAction(const ScriptAction& action, Host* host, std::string* why);
// `button TOOLBAR NAME`: clicks a classic toolbar button.
bool RunButtonAction(const ScriptAction& action, Host* host, std::string* why);

// ---- The result's "ribbon", "menus" and "toolbars": null where the host
// shows none. Enabled and checked states are asked of the plug-in now, so
// these are taken before its exit.
nlohmann::ordered_json RibbonToJson(Host& host);
nlohmann::ordered_json MenusToJson(Host& host);
nlohmann::ordered_json ToolbarsToJson(Host& host);

}  // namespace hostsim
