// The property panel as the host shows it: a pane beside the document view
// where the plug-in's pages are child dialogs. The panel asks the provider
// which pages to offer (page word 6), creates each offered page's window in
// the pane (word 10) once, refreshes it (word 7) and brings one forward.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "hostsim/host.h"
#include "hostsim/script.h"

namespace hostsim {

// Shows the pane with the page of that id in front (empty: the first offered
// page in registration order). False with the reason when the named page is
// not offered.
bool ShowPropertyPane(Host& host, int32_t provider_id, const std::string& page_id, std::string* why);
void HidePropertyPane(Host& host);
// The pane's page again: the front page when still offered, else the first
// offered one, refreshed; nothing while the pane is hidden.
void RefreshPropertyPane(Host& host, int32_t provider_id);
// Destroys the pane's window (after the plug-in's pages are gone).
void DestroyPropertyPane(Host& host);
// The pane's window, null when it was never shown or is hidden.
platform::WindowHandle ShownPropertyPane(Host& host);

// The script's `panel show|hide|page NAME`.
bool CheckPanelAction(const ScriptAction& action, std::string* why);
bool RunPanelAction(const ScriptAction& action, Host* host, std::string* why);

// The page in front with its controls, null when none shows.
nlohmann::ordered_json ShownPropertyPageToJson(Host& host);

}  // namespace hostsim
