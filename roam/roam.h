// Random person's sessions over the whole plug-in in the simulated host: a
// document that looks like a real page, a few hundred actions drawn from what
// the plug-in registers and shows (tools, ribbon, menus, toolbars, its menu
// tables, the format bar, property pages, keys, clipboard, host commands),
// each allowed at any moment, then one property: no host fault, every step
// done, undone one at a time, changes the pages and all of them give the
// loaded page, redoing them gives the end state. A failing session is
// shrunk to a short document and script.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostsim/action_steps.h"

namespace roam {

using json = nlohmann::ordered_json;

// The parts of the plug-in a session leans on; every session still draws
// from the whole vocabulary.
const std::vector<std::string>& Modules();
bool IsModule(const std::string& name);

// The built-in documents, by name.
const std::vector<std::string>& DocumentNames();
json MakeDocument(const std::string& name);
// The documents a module's sessions pick from.
std::vector<std::string> DocumentsFor(const std::string& module);

struct Outcome {
  bool failed = false;
  // "fault", "refused", "undo", "redo", "empty", "unrecorded", "typed",
  // "stray", "crash", "handles"
  std::string kind;
  std::string detail;  // one line
  std::string note;    // one line: what a passing session left unchecked
  // With each action checked: the actions whose steps were done at a quiet
  // moment, and those among them whose own steps were undone and redone.
  int recorded = 0, checked = 0;
};

// A session's script: groups of script lines, each one person's action (a
// modal dialog's lines stay in the group that opened it).
using Groups = std::vector<std::string>;

// Takes a group before it runs (so that a crash leaves the script behind),
// and again, replacing it, when a refused line cut it short: what it hands
// out is what really played, the refused line included (it may have acted
// before it was refused), so `roam replay` plays it again; `hostsim run`
// stops at that line.
using Sink = std::function<void(const std::string& group, bool replaces_last)>;

// Checks beyond the property, which a module's own tests ask for.
struct Checks {
  // At each quiet moment (no button held, and no edit open or one that
  // shows its changes as it makes them: an image, path, clip or shape
  // edit's, not a text edit's) the steps added since the last one, undone
  // one at a time, each change what the person sees and together give what
  // it showed, and redone give back what shows now; with no step added and
  // no edit open, nothing changed (hostsim::CheckActionSteps).
  bool each_action = false;
  // Faults filed and not yet mended that a module's sessions may meet:
  // PlayOrExplain passes a session that fails only so.
  std::vector<hostsim::ExpectedFault> expected;
};

// Plays `count` actions drawn from the seed over the document in this
// process, handing each group to `sink`, and checks the property.
Outcome PlaySession(const std::string& plugin, const json& document, const std::string& module, uint64_t seed,
                    int count, const Sink& sink, const Checks& checks = {});
// Runs fixed groups, then checks the property; `sink`, when given, takes the
// groups as they ran.
Outcome ReplaySession(const std::string& plugin, const json& document, const Groups& groups,
                      const Sink& sink = nullptr, const Checks& checks = {});

// Runs `play` in a child process: a crash or a sanitizer report there is an
// outcome of kind "crash" with the report's summary line. Groups the child
// handed out before it ended are put in *groups.
Outcome Isolated(const std::function<Outcome(const Sink& sink)>& play,
                 Groups* groups);

// Drops groups, lines and document objects while the session still fails
// the same way; `budget` trials at most.
void Shrink(const std::string& plugin, const Outcome& failure, json* document, Groups* groups, int budget,
            const Checks& checks = {});

// Shrinks a failing session (Shrink) and replays the shrunk one to put in
// *groups what ran of it. A shrunk session that no longer fails the same way
// gives way to the one given, replayed likewise: the case written is always
// the smallest one seen failing. Answers the outcome of the replay kept.
Outcome ShrinkCase(const std::string& plugin, const Outcome& failure, json* document, Groups* groups, int budget,
                   const Checks& checks = {});

// A session of the seed played in a child process and, when it fails,
// shrunk within `budget` trials: "" when it passed, else the outcome, the
// shrunk document and the script, to be kept as a regression case.
std::string PlayOrExplain(const std::string& plugin, const json& document, const std::string& module, uint64_t seed,
                          int count, const Checks& checks = {}, int budget = 150);

// A script file: the groups, each ended by a line "#-" (a comment for
// `hostsim run`, which takes the same file).
std::string GroupsToScript(const Groups& groups);
Groups ScriptToGroups(const std::string& script);

}  // namespace roam
