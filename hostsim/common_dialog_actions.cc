/*
 * Turns "filedialog" and "colordialog" lines into answers queued for the system's common dialogs,
 * to be used when a plug-in later opens one. The Check functions only validate the words. The Run
 * functions build and queue the answer, and always return true.
 */
#include "hostsim/common_dialog_actions.h"

#include <cstdlib>

#include "platform/common_dialogs.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

// The check box of the image open dialog's child template that `compress`
// ticks.
constexpr int32_t kCompressBox = 6257;

}  // namespace

bool ParseColour(const std::string& text, uint32_t* colour) {
  // Exactly six hex digits are allowed, which rules out a sign or blanks that strtoul would
  // otherwise take.
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const auto rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  return true;
}

bool CheckFileDialogAction(const ScriptAction& action, std::string* why) {
  const bool cancel = action.args[0] == "cancel";
  // "cancel" must stand alone. A path may be followed only by "compress", and it must convert to
  // UTF-16.
  if ((cancel && action.args.size() == 1) ||
      (!cancel && (action.args.size() == 1 || action.args[1] == "compress"))) {
    std::u16string path;
    if (cancel || platform::Utf8ToUtf16(action.args[0], &path)) return true;
  }
  *why = "usage: filedialog PATH [compress]|cancel";
  return false;
}

bool RunFileDialogAction(const ScriptAction& action, Host*, std::string*) {
  platform::FileDialogAnswer answer;
  if (action.args[0] != "cancel") {
    answer.ok = true;
    platform::Utf8ToUtf16(action.args[0], &answer.path);
    // By the check above, any second word is "compress", so it ticks the box.
    if (action.args.size() > 1) answer.ticks.push_back(kCompressBox);
  }
  platform::CommonDialogs::System().QueueFileAnswer(std::move(answer));
  return true;
}

bool CheckColourDialogAction(const ScriptAction& action, std::string* why) {
  uint32_t colour = 0;
  if (action.args[0] == "cancel" || ParseColour(action.args[0], &colour)) return true;
  *why = "usage: colordialog RRGGBB|cancel";
  return false;
}

bool RunColourDialogAction(const ScriptAction& action, Host*, std::string*) {
  platform::ColourDialogAnswer answer;
  // "cancel" fails to parse, which leaves ok false.
  answer.ok = ParseColour(action.args[0], &answer.colour);
  platform::CommonDialogs::System().QueueColourAnswer(answer);
  return true;
}

}  // namespace hostsim
