#include "hostsim/script.h"

#include <cstdlib>
#include <sstream>

#include "hostsim/message_boxes.h"

namespace hostsim {
namespace {

// One action: its name, how many arguments it takes, and what it does.
struct ActionSpec {
  const char* verb;
  size_t min_args;
  size_t max_args;
  const char* usage;
  // Checks the arguments before anything runs.
  bool (*check)(const ScriptAction& action, std::string* why);
  bool (*run)(const ScriptAction& action, Host* host, std::string* why);
};

bool ParseCount(const std::string& text, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < 1 || value > 10000) return false;
  *out = static_cast<int>(value);
  return true;
}

bool ParseAnswer(const std::string& text, int32_t* out) {
  static const struct {
    const char* name;
    int32_t answer;
  } kNames[] = {{"ok", kAnswerOk},       {"cancel", kAnswerCancel},     {"abort", kAnswerAbort},
                {"retry", kAnswerRetry}, {"ignore", kAnswerIgnore},     {"yes", kAnswerYes},
                {"no", kAnswerNo},       {"tryagain", kAnswerTryAgain}, {"continue", kAnswerContinue}};
  for (const auto& name : kNames) {
    if (text == name.name) {
      *out = name.answer;
      return true;
    }
  }
  int count = 0;
  if (!ParseCount(text, &count)) return false;
  *out = count;
  return true;
}

bool CheckCount(const ScriptAction& action, std::string* why) {
  int count = 0;
  if (action.args.empty() || ParseCount(action.args[0], &count)) return true;
  *why = "the count must be a whole number from 1 to 10000";
  return false;
}

bool CheckAnswer(const ScriptAction& action, std::string* why) {
  int32_t answer = 0;
  if (ParseAnswer(action.args[0], &answer)) return true;
  *why = "unknown answer \"" + action.args[0] + "\"";
  return false;
}

bool RunAnswer(const ScriptAction& action, Host* host, std::string*) {
  int32_t answer = 0;
  ParseAnswer(action.args[0], &answer);
  host->message_boxes().QueueAnswer(answer);
  return true;
}

bool RunUndoOrRedo(const ScriptAction& action, Host* host, std::string* why) {
  int count = 1;
  if (!action.args.empty()) ParseCount(action.args[0], &count);
  Document* document = host->active_document();
  if (document == nullptr) {
    *why = "no document is open";
    return false;
  }
  const bool undo = action.verb == "undo";
  for (int i = 0; i < count; ++i) {
    if (!(undo ? host->Undo(document) : host->Redo(document))) {
      *why = undo ? "nothing left to undo" : "nothing left to redo";
      return false;
    }
  }
  return true;
}

// Adding an action is one line here and its two functions above.
constexpr ActionSpec kActions[] = {
    {"answer", 1, 1, "answer ok|cancel|yes|no|abort|retry|ignore|tryagain|continue|N", &CheckAnswer, &RunAnswer},
    {"undo", 0, 1, "undo [count]", &CheckCount, &RunUndoOrRedo},
    {"redo", 0, 1, "redo [count]", &CheckCount, &RunUndoOrRedo},
};

const ActionSpec* FindAction(const std::string& verb) {
  for (const ActionSpec& spec : kActions) {
    if (verb == spec.verb) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptAction>* actions, std::string* error) {
  actions->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    ScriptAction action;
    action.line = number;
    if (!(words >> action.verb)) continue;
    for (std::string word; words >> word;) action.args.push_back(word);
    const ActionSpec* spec = FindAction(action.verb);
    const std::string where = "script line " + std::to_string(number) + ": ";
    if (spec == nullptr) {
      *error = where + "unknown action \"" + action.verb + "\"";
      return false;
    }
    std::string why;
    if (action.args.size() < spec->min_args || action.args.size() > spec->max_args) {
      *error = where + "usage: " + spec->usage;
      return false;
    }
    if (!spec->check(action, &why)) {
      *error = where + why;
      return false;
    }
    actions->push_back(std::move(action));
  }
  return true;
}

bool RunScript(const std::vector<ScriptAction>& actions, Host* host, std::string* error) {
  for (const ScriptAction& action : actions) {
    const ActionSpec* spec = FindAction(action.verb);
    std::string why;
    host->Event("script line " + std::to_string(action.line) + ": " + action.verb);
    if (spec == nullptr || !spec->run(action, host, &why)) {
      *error = "script line " + std::to_string(action.line) + ": " + (spec == nullptr ? "unknown action" : why);
      return false;
    }
  }
  return true;
}

}  // namespace hostsim
