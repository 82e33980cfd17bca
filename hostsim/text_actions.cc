/*
 * Checks and runs the script actions of typing, the Insert toggle, zoom, rotation, saving and
 * closing. Each Check function looks only at the action's words and writes a reason to *why. Each
 * Run function acts on the host, and the document actions fail with a reason when no document is
 * active. RunZoom and RunRotate parse their word again and ignore the result, so text that does
 * not parse leaves zoom 1 and rotation 0.
 */
#include "hostsim/text_actions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/unicode.h"

namespace hostsim {
namespace {

bool ParseZoom(const std::string& text, float* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // errno catches values out of range, the end check refuses trailing text such as "2x", and the
  // negated range test also refuses NaN, since every comparison with NaN is false.
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !(value >= 0.01 && value <= 64)) return false;
  *out = static_cast<float>(value);
  return true;
}

bool ParseRotation(const std::string& text, float* out) {
  // Only the exact decimal spellings pass: "90" does, "090" and "90.0" do not.
  for (int degrees : {0, 90, 180, 270}) {
    if (text == std::to_string(degrees)) {
      *out = static_cast<float>(degrees);
      return true;
    }
  }
  return false;
}

bool NeedDocument(Host* host, std::string* why) {
  if (host->active_document() != nullptr) return true;
  *why = "there is no active document";
  return false;
}

}  // namespace

bool CheckType(const ScriptAction& action, std::string* why) {
  if (!action.text.empty()) return true;
  *why = "type needs the text to type";
  return false;
}

bool RunType(const ScriptAction& action, Host* host, std::string* /*why*/) {
  // There is one event per UTF-16 unit, so a character above U+FFFF sends two; the host's faults
  // can drop a unit or send it twice.
  for (char16_t unit : platform::Utf16FromUtf8(action.text)) {
    if (host->faults().TypedDropped()) continue;
    host->SendChar(unit, 0);
    if (host->faults().TypedTwice()) host->SendChar(unit, 0);
  }
  return true;
}

bool CheckInsertMode(const ScriptAction& action, std::string* why) {
  if (action.args[0] == "on" || action.args[0] == "off") return true;
  *why = "insertmode takes on or off";
  return false;
}

bool RunInsertMode(const ScriptAction& action, Host* host, std::string* /*why*/) {
  host->desktop().SetKeyToggled(platform::VirtualKey::Insert, action.args[0] == "on");
  return true;
}

bool CheckZoom(const ScriptAction& action, std::string* why) {
  float zoom = 0;
  if (ParseZoom(action.args[0], &zoom)) return true;
  *why = "the zoom must be a number from 0.01 to 64";
  return false;
}

bool RunZoom(const ScriptAction& action, Host* host, std::string* why) {
  if (!NeedDocument(host, why)) return false;
  float zoom = 1;
  ParseZoom(action.args[0], &zoom);
  host->ZoomView(host->active_document()->current_view(), zoom);
  return true;
}

bool CheckRotate(const ScriptAction& action, std::string* why) {
  float rotation = 0;
  if (ParseRotation(action.args[0], &rotation)) return true;
  *why = "the rotation must be 0, 90, 180 or 270";
  return false;
}

bool RunRotate(const ScriptAction& action, Host* host, std::string* why) {
  if (!NeedDocument(host, why)) return false;
  float rotation = 0;
  ParseRotation(action.args[0], &rotation);
  host->RotateView(host->active_document()->current_view(), rotation);
  return true;
}

bool RunSave(const ScriptAction& /*action*/, Host* host, std::string* why) {
  if (!NeedDocument(host, why)) return false;
  host->SaveDocument(host->active_document());
  return true;
}

bool RunClose(const ScriptAction& /*action*/, Host* host, std::string* why) {
  if (!NeedDocument(host, why)) return false;
  host->CloseDocument(host->active_document());
  return true;
}

}  // namespace hostsim
