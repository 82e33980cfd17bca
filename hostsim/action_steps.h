// The property each action of a person's session keeps, which roam's
// sessions and the modules' random tests check alike: the steps an action
// recorded, undone one at a time, each change what the person sees and
// together give back what was there before the action; redone one at a
// time, each gives back what its undo took away. An action that recorded no
// step changed nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace hostsim {

class Document;
class Host;

// A broken property, in a line; no kind when it holds.
struct StepsFault {
  // "unrecorded": a change without a step; "undo", "redo": the steps did
  // not give back what they should; "empty": a step whose undo changed
  // nothing; "refused", "fault", or the verb when the host's undo or redo
  // was refused, made a host fault or moved no step.
  std::string kind;
  std::string detail;
  explicit operator bool() const { return !kind.empty(); }
};

// A fault filed and not yet mended that a random test meets: its kind and
// words its detail holds. Such a fault is reported, not failed.
struct ExpectedFault {
  std::string kind;
  std::string words;
};
bool IsExpected(const StepsFault& fault, const std::vector<ExpectedFault>& expected);

// What the person sees of the document, as a checker looks at it.
template <class Seen>
struct Sight {
  std::function<Seen()> look;
  // "" when the two are alike, else where they differ, in a line.
  std::function<std::string(const Seen& want, const Seen& got)> differs;
};

// The pages as the person sees them: every page's objects as the document
// file writes them (image pixels there as their hashes, so that an undo
// must give them back exactly).
nlohmann::ordered_json SeenPages(const Document& document);
// Where two such differ, in a line: "" when alike; else the first object
// that differs, "page P object I [TYPE FIELDS]: want ... got ...", the
// fields those that differ ("+TYPE" for an object gained, "-TYPE" for one
// lost).
std::string PagesDifference(const nlohmann::ordered_json& want, const nlohmann::ordered_json& got);
Sight<nlohmann::ordered_json> PagesSight(const Document* document);

// The host's Undo (or Redo) of one step, as the person takes it.
StepsFault TakeStep(Host* host, Document* document, bool undo);
// The title of the document's step at `index` (oldest first), in UTF-8.
std::string StepTitle(const Document& document, size_t index);

// The last `count` steps done on the document, recorded by one action
// (`whose`, e.g. "an action") that began at `before` and left `after`, the
// document showing `after` now. The steps are left done (when the host
// redoes them).
template <class Seen>
StepsFault CheckActionSteps(Host* host, Document* document, const Sight<Seen>& sight, const Seen& before,
                            const Seen& after, size_t count, const std::string& whose);

// ---- Implementation

std::string StepsDetail(const std::string& whose, const std::string& what);
size_t DoneSteps(const Document& document);

template <class Seen>
StepsFault CheckActionSteps(Host* host, Document* document, const Sight<Seen>& sight, const Seen& before,
                            const Seen& after, size_t count, const std::string& whose) {
  if (count == 0) {
    if (const std::string differs = sight.differs(before, after); !differs.empty()) {
      return {"unrecorded", whose + " recorded no step, yet changed: " + differs};
    }
    return {};
  }
  const size_t done = DoneSteps(*document);
  // What each undo left: seen[k] after k of them. The steps are redone
  // before any verdict, so that a session checked on goes on from where
  // the action left it.
  std::vector<Seen> seen{after};
  for (size_t k = 1; k <= count; ++k) {
    if (StepsFault fault = TakeStep(host, document, true)) return fault;
    seen.push_back(sight.look());
  }
  StepsFault redone;
  for (size_t k = 1; k <= count; ++k) {
    if (StepsFault fault = TakeStep(host, document, false)) return fault;
    const std::string differs = sight.differs(seen[count - k], sight.look());
    if (!differs.empty() && !redone) {
      redone = {"redo", StepsDetail(whose, "steps redone (redo " + std::to_string(k) + " of " +
                                               std::to_string(count) + "): " + differs)};
    }
  }
  if (const std::string differs = sight.differs(before, seen[count]); !differs.empty()) {
    return {"undo", StepsDetail(whose, "steps undone: " + differs)};
  }
  for (size_t k = 1; k <= count; ++k) {
    if (!sight.differs(seen[k - 1], seen[k]).empty()) continue;
    return {"empty", StepsDetail(whose, "step " + std::to_string(count - k + 1) + " of " + std::to_string(count) +
                                            " (\"" + StepTitle(*document, done - k) +
                                            "\") changed nothing when undone")};
  }
  return redone;
}

}  // namespace hostsim
