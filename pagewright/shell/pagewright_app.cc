#include "pagewright/shell/pagewright_app.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/string_table.h"

namespace pagewright {

int32_t CPagewrightApp::GetSelectionCount() const { return static_cast<int32_t>(selection.size()); }

ZPD_PageObject CPagewrightApp::GetSelectedObject(int32_t index) const {
  if (index < 0 || index >= GetSelectionCount()) return nullptr;
  return selection[static_cast<size_t>(index)];
}

bool CPagewrightApp::IsSelected(ZPD_PageObject object) const {
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
    if (*it == object) return true;
  }
  return false;
}

int32_t CPagewrightApp::GetSelectionType() const {
  if (selection.empty()) return -1;
  const int32_t type = HostPageObjectGetType(selection.front());
  for (size_t i = 1; i < selection.size(); ++i) {
    if (HostPageObjectGetType(selection[i]) != type) return -1;
  }
  return type;
}

std::u16string CPagewrightApp::LoadResourceString(uint32_t id) const {
  const char16_t* text = FindStringResource(id);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

CPagewrightApp& App() {
  static CPagewrightApp app;
  return app;
}

}  // namespace pagewright
