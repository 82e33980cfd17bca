/*
 * Gives CheckActionSteps in the header what it needs: a view of the pages to compare, a one-line
 * account of how two views differ, and single undo or redo steps taken through the host. SeenPages
 * reads each page's objects from the document's JSON form. PagesDifference names the first object
 * that differs, and Fields sums up which keys changed. TakeStep runs a one-line script and judges
 * the result by the host's errors and by whether the done-step count moved.
 */
#include "hostsim/action_steps.h"

#include <algorithm>
#include <vector>

#include "hostsim/document.h"
#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"
#include "platform/unicode.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// What differs in one object: its type and the names of the fields that
// differ, so that two faults touching different things are told apart.
std::string Fields(const json& want, const json& got, size_t i) {
  // PagesDifference passes an i below the larger size, so only one side can run out. The other
  // side's object is then gained ("+TYPE") or lost ("-TYPE").
  if (i >= want.size()) return "+" + got[i].value("type", "");
  if (i >= got.size()) return "-" + want[i].value("type", "");
  const json& a = want[i];
  const json& b = got[i];
  std::string fields = a.value("type", "");
  if (b.value("type", "") != fields) return fields + ">" + b.value("type", "");
  // Keys of want that got lacks or holds with another value, then keys only got has. For want
  // {type:text,x:1} and got {type:text,x:2,y:0}, the result is "text x y".
  for (const auto& [key, value] : a.items()) {
    if (!b.contains(key) || b[key] != value) fields += " " + key;
  }
  for (const auto& [key, value] : b.items()) {
    if (!a.contains(key)) fields += " " + key;
  }
  return fields;
}

}  // namespace

json SeenPages(const Document& document) {
  json pages = json::array();
  const json file = DocumentToJson(document);
  for (const auto& page : file["pages"]) pages.push_back(page["objects"]);
  return pages;
}

std::string PagesDifference(const json& want, const json& got) {
  if (want == got) return "";
  for (size_t p = 0; p < std::max(want.size(), got.size()); ++p) {
    // This is reached only after every earlier page has matched.
    if (p >= want.size() || p >= got.size()) return "the number of pages differs";
    const json& a = want[p];
    const json& b = got[p];
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
      // A missing object prints as "(none)", and each side is cut to 250 characters to keep the
      // line short.
      const std::string sa = i < a.size() ? a[i].dump() : "(none)";
      const std::string sb = i < b.size() ? b[i].dump() : "(none)";
      return "page " + std::to_string(p) + " object " + std::to_string(i) + " [" + Fields(a, b, i) +
             "]: want " + sa.substr(0, 250) + " got " + sb.substr(0, 250);
    }
  }
  return "the pages differ";
}

Sight<json> PagesSight(const Document* document) {
  // The lambda keeps the pointer, not a copy, so the document must outlive the Sight, and each
  // look reads it afresh.
  return Sight<json>{[document] { return SeenPages(*document); }, &PagesDifference};
}

StepsFault TakeStep(Host* host, Document* document, bool undo) {
  const std::string verb = undo ? "undo" : "redo";
  std::vector<ScriptAction> actions;
  std::string error;
  // The step goes through the script parser and runner, as a script line "undo" or "redo" would.
  ParseScript(verb + "\n", &actions, &error);
  const size_t done = document->undo.done_count();
  if (!RunScript(actions, host, &error)) return {"refused", verb + ": " + error};
  if (!host->errors().empty()) {
    std::string all;
    for (const std::string& each : host->errors()) all += (all.empty() ? "" : "; ") + each;
    return {"fault", all + " (after: " + verb + ")"};
  }
  // A run that succeeded but moved no step gets the verb itself as its kind.
  if (document->undo.done_count() == done) return {verb, "the host's " + verb + " moved no step"};
  return {};
}

std::string StepTitle(const Document& document, size_t index) {
  const auto& steps = document.undo.steps();
  return index < steps.size() ? platform::Utf8FromUtf16(steps[index].title) : std::string();
}

bool IsExpected(const StepsFault& fault, const std::vector<ExpectedFault>& expected) {
  return std::any_of(expected.begin(), expected.end(), [&](const ExpectedFault& each) {
    // A fault is expected when the kinds match and the words occur anywhere in the detail. Empty
    // words match every detail of that kind.
    return fault.kind == each.kind && fault.detail.find(each.words) != std::string::npos;
  });
}

std::string StepsDetail(const std::string& whose, const std::string& what) { return whose + "'s " + what; }

// This lives here so that the template in the header needs only the forward-declared Document.
size_t DoneSteps(const Document& document) { return document.undo.done_count(); }

}  // namespace hostsim
