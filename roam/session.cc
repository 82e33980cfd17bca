#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/action_steps.h"
#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/page_images.h"
#include "hostsim/pane_pictures.h"
#include "hostsim/script.h"
#include "platform/unicode.h"
#include "roam/person.h"
#include "roam/roam.h"

namespace roam {
namespace {

// Exit codes of a session's child process; anything else is a crash.
constexpr int kPassed = 0;
constexpr int kFailed = 42;

std::u32string Utf32(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(c));
  return text;
}

Outcome Failure(std::string kind, std::string detail) {
  std::replace(detail.begin(), detail.end(), '\n', ' ');
  if (detail.size() > 600) detail = detail.substr(0, 600) + "...";
  Outcome outcome;
  outcome.failed = true;
  outcome.kind = std::move(kind);
  outcome.detail = std::move(detail);
  return outcome;
}

json Pages(const hostsim::Document& document) { return hostsim::SeenPages(document); }

// How often each character stands in the pages' texts (forms' too).
void CountCharacters(const json& objects, std::map<char32_t, size_t>* counts) {
  for (const json& object : objects) {
    if (object.value("type", "") == "form" && object.contains("objects")) CountCharacters(object["objects"], counts);
    if (object.value("type", "") != "text" || !object.contains("text")) continue;
    for (const char32_t c : Utf32(object["text"].get<std::string>())) ++(*counts)[c];
  }
}

std::map<char32_t, size_t> Characters(const json& pages) {
  std::map<char32_t, size_t> counts;
  for (const json& objects : pages) CountCharacters(objects, &counts);
  return counts;
}

// The lines of a group through the one a script error names ("script line
// N: ..."): a refused line may have acted before it was refused (an "undo 4"
// that undid two steps, an undo with nothing left that ended an edit first),
// so a replay needs it; the lines after it never ran. The whole group when
// the error names none.
std::string LinesThrough(const std::string& group, const std::string& error) {
  const std::string prefix = "script line ";
  if (error.rfind(prefix, 0) != 0) return group;
  const long line = std::strtol(error.c_str() + prefix.size(), nullptr, 10);
  size_t end = 0;
  for (long n = 1; n <= line && end < group.size(); ++n) {
    const size_t next = group.find('\n', end);
    end = next == std::string::npos ? group.size() : next + 1;
  }
  return line < 1 ? group : group.substr(0, end);
}

// A live session: the host, the plug-in loaded, the document open with an
// undo list deep enough to keep every step.
class Live {
 public:
  Outcome Open(const std::string& plugin, const json& file) {
    std::string error;
    hostsim::HostOptions options;
    if (!hostsim::ReadHostOptions(file, &options, &error)) return Failure("document", error);
    host_ = std::make_unique<hostsim::Host>(options);
    host_->message_boxes().set_blind_answers(true);
    if (!hostsim::ApplyHostSettings(file, host_.get(), &error)) return Failure("document", error);
    if (!host_->LoadPlugIn(plugin)) return Failure("fault", "the plug-in did not load: " + Errors());
    if (!hostsim::LoadDocument(file, "roam.json", host_.get(), &document_, &error) ||
        !hostsim::DecodePageImages(document_, ".", &error)) {
      return Failure("document", error);
    }
    host_->SetActiveDocument(document_);
    document_->undo.set_depth(1000000);
    original_ = Pages(*document_);
    return Faults("loading");
  }

  hostsim::Host* host() { return host_.get(); }
  // The actions that recorded a step, and those whose steps were checked.
  int recorded() const { return static_cast<int>(recorded_.size()); }
  int checked() const { return static_cast<int>(checked_.size()); }

  // Runs one group; a refused action is the person's (a disabled button, a
  // dialog key with no dialog open) and ends the group there, a host fault is
  // the plug-in's. *ran gets the group's lines through the refused one, what
  // really played.
  Outcome Run(const std::string& group, std::string* ran = nullptr, const Checks& checks = {}) {
    if (ran != nullptr) *ran = group;
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    if (!hostsim::ParseScript(group, &actions, &error)) return Failure("script", error);
    bool moves_history = false;
    for (const auto& action : actions) {
      moves_history = moves_history || action.verb == "undo" || action.verb == "redo" || action.verb == "close";
    }
    // The first quiet moment is where the first action's steps begin.
    if (checks.each_action && !quiet_.valid && Quiet()) NoteQuiet(Look());
    const uint64_t pushes_before = document_->undo.pushes();
    // The characters a typed text must bring onto the pages, checked only
    // when the click before the typing left a text edit open: the select
    // tool limited to images or shapes, or a double click beside every text,
    // opens none.
    const std::string marker = "# roam typed ";
    const size_t at = group.find(marker);
    const auto first = [&](const char* verb) {
      const auto it = std::find_if(actions.begin(), actions.end(), [&](const auto& a) { return a.verb == verb; });
      return static_cast<size_t>(it - actions.begin());
    };
    const size_t typing = at != std::string::npos ? first("type") : actions.size();
    // A close ends the document and every step with it: the property is
    // checked on the document as it stood just before.
    const size_t closing = first("close");
    std::map<char32_t, size_t> before;
    if (at != std::string::npos) before = Characters(Pages(*document_));
    // An edit open before the group ends in it and may bring characters of
    // its own onto the pages.
    const bool edit_before = document_->document_callback != nullptr;
    // The group runs in pieces: up to the typing, to learn whether the
    // click before it opened a text edit, and up to the close.
    std::vector<size_t> cuts;
    for (const size_t cut : {typing, closing}) {
      if (cut > 0 && cut < actions.size()) cuts.push_back(cut);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(actions.size());
    bool ok = true, editing = false;
    size_t from = 0;
    for (const size_t to : cuts) {
      if (!ok || to <= from) continue;
      if (from == closing && Open()) {
        if (Outcome property = Property(); property.failed) return property;
      }
      if (from == typing) {
        const hostsim::Tool* tool = host_->active_tool();
        editing = tool != nullptr && tool->name == "Pagewright_TextTool";
      }
      ok = hostsim::RunScript({actions.begin() + static_cast<std::ptrdiff_t>(from),
                               actions.begin() + static_cast<std::ptrdiff_t>(to)},
                              host_.get(), &error);
      from = to;
    }
    if (!ok && ran != nullptr) *ran = LinesThrough(group, error);
    if (!Open()) closed_ = true;
    if (Outcome fault = Faults(group); fault.failed) return fault;
    // An answer is for a question of its own action: left queued it would
    // reach a later box of another kind.
    host_->message_boxes().DropPendingAnswers();
    if (Outcome stray = StraySteps(); stray.failed) return stray;
    ++groups_;
    if (checks.each_action) {
      if (Outcome step = QuietSteps(moves_history, pushes_before); step.failed) return step;
    }
    if (at == std::string::npos || closed_ || !ok) return {};
    const std::string typed = group.substr(at + marker.size(), group.find('\n', at) - at - marker.size());
    if (!editing) {
      ++typed_unchecked_;
      return {};
    }
    ++typed_checked_;
    // Typed over (the Insert key toggled), the characters after the caret
    // may go, a wrapped line's first among them: only the typed ones must
    // come. Inserted with no other edit ending, the pages hold exactly what
    // they held and the typed.
    const bool overwrite = host_->desktop().IsKeyToggled(platform::VirtualKey::Insert);
    const bool exact = !overwrite && !edit_before;
    std::map<char32_t, size_t> want = overwrite ? std::map<char32_t, size_t>() : before;
    for (const char32_t c : Utf32(typed)) ++want[c];
    const std::map<char32_t, size_t> got = Characters(Pages(*document_));
    for (const auto& [c, count] : want) {
      const auto it = got.find(c);
      const size_t held = it == got.end() ? 0 : it->second;
      if (held < count || (exact && held != count)) {
        return Failure("typed", "typed \"" + typed + "\" but the pages hold " + std::to_string(held) + " of U+" +
                                    Hex(c) + " (" + std::to_string(count) + " wanted)");
      }
    }
    if (exact) {
      for (const auto& [c, count] : got) {
        if (want.count(c) == 0) {
          return Failure("typed", "typed \"" + typed + "\" but the pages hold " + std::to_string(count) + " of U+" +
                                      Hex(c) + " (0 wanted)");
        }
      }
    }
    return {};
  }

  // The property: the open edits end as the host ends its work; then every
  // step done, undone one at a time, changes the pages and all together give
  // the loaded pages; redone, each gives back what its undo took away.
  Outcome Property() {
    host_->EndOpenEdits(document_, "ending the session with");
    if (Outcome fault = Faults("ending the edits"); fault.failed) return fault;
    if (Outcome stray = StraySteps(); stray.failed) return stray;
    NoteRecorded();
    // The steps done at the end: steps past them (undone, in the redo
    // branch) are not part of the end state.
    return Verdict(hostsim::CheckActionSteps(host_.get(), document_, hostsim::PagesSight(document_), original_,
                                             Pages(*document_), document_->undo.done_count(), "the session"));
  }

  // The property on the document still open (a closed one had it checked
  // just before its close); the plug-in leaves nothing behind.
  Outcome Check() {
    if (!closed_ && Open()) {
      if (Outcome property = Property(); property.failed) return property;
    }
    host_->UnloadPlugIn();
    if (Outcome fault = Faults("unloading"); fault.failed) return fault;
    const auto left = host_->handles().LivePlugInHandles();
    if (!left.empty()) return Failure("handles", std::to_string(left.size()) + " handles left at the plug-in's exit");
    Outcome passed;
    if (typed_unchecked_ > 0) {
      passed.note = std::to_string(typed_unchecked_) + " of " + std::to_string(typed_checked_ + typed_unchecked_) +
                    " typed texts unchecked: their click opened no text edit";
    }
    return passed;
  }

 private:
  // A moment at which every change the person sees is a step of the host's
  // list: the document open, no button held, and no edit open or the image
  // editor's, which shows its changes in its picture as it makes them. A
  // text edit, a path or clip session and a shape being drawn take their
  // object off the page, or show it only as drawn over the page, until they
  // end.
  bool Quiet() const {
    return Open() && host_->mouse_buttons() == 0 &&
           (document_->document_callback == nullptr || ImageEditorShown());
  }
  bool ImageEditorShown() const {
    return host_->registries().image_editing.ShownPane(document_->handle()) != nullptr;
  }
  // What the person sees: the pages, and the pictures an image editor shows
  // (its own pixels, not what is drawn over them).
  struct Seen {
    json pages;
    std::vector<hostsim::PanePicture> pictures;
  };
  Seen Look() { return Seen{Pages(*document_), hostsim::PaintPanePictures(host_.get(), document_)}; }
  static std::string Differs(const Seen& want, const Seen& got) {
    if (want.pages != got.pages) return hostsim::PagesDifference(want.pages, got.pages);
    if (want.pictures != got.pictures) {
      return "the image editor's " + hostsim::PanePicturesDifference(want.pictures, got.pictures);
    }
    return "";
  }
  static Outcome Verdict(const hostsim::StepsFault& fault) {
    return fault ? Failure(fault.kind, fault.detail) : Outcome();
  }

  // A quiet moment: what it showed, the steps done then, the serial of the
  // last of them (0 for none) and the edit open then (its number, 0 for
  // none).
  struct Moment {
    bool valid = false;
    Seen seen;
    size_t done = 0;
    uint64_t below = 0;
    uint64_t edit = 0;
  };
  uint64_t EditNow() const { return document_->document_callback != nullptr ? document_->edits_begun : 0; }
  uint64_t SerialBelow(size_t done) const { return done > 0 ? document_->undo.steps()[done - 1].serial : 0; }
  void NoteQuiet(Seen seen) {
    const size_t done = document_->undo.done_count();
    quiet_ = Moment{true, std::move(seen), done, SerialBelow(done), EditNow()};
    if (quiet_.edit == 0) settled_ = quiet_;
  }
  // Whether the steps done now are those done at the moment and more, of
  // the same edit: the steps added are the span's own.
  bool Spans(const Moment& from) const {
    const size_t done = document_->undo.done_count();
    if (!from.valid || from.edit != EditNow() || done < from.done || SerialBelow(from.done) != from.below) return false;
    // In an edit, a page step's undo would end it first.
    const auto& steps = document_->undo.steps();
    for (size_t i = from.done; i < done && from.edit != 0; ++i) {
      if (steps[i].flag != hostsim::UndoList::kPassingFlag) return false;
    }
    return true;
  }
  // The steps done now that the checker has not seen before: the actions
  // that pushed them recorded a step.
  void NoteRecorded() {
    const auto& steps = document_->undo.steps();
    for (size_t i = 0; i < document_->undo.done_count(); ++i) {
      const auto owner = owners_.find(steps[i].serial);
      if (owner != owners_.end()) recorded_.insert(owner->second);
    }
  }
  // At each quiet moment, the steps added since the last one (that of the
  // same edit, else the last with no edit open) undo to what it showed and
  // redo to what shows now, each changing something; with no step added
  // and no edit open at either, nothing changed. An undo or redo of the
  // person's leaves no span of an action's own steps: then, inside an edit,
  // every step of the edit undoes to what it showed at its first quiet
  // moment, when it had no step yet.
  Outcome QuietSteps(bool moved_history, uint64_t pushes_before) {
    if (moved_history || !Open()) {
      quiet_.valid = settled_.valid = false;
      history_moved_in_edit_ = history_moved_in_edit_ || moved_history;
    }
    if (!Open()) return {};
    for (uint64_t serial = pushes_before + 1; serial <= document_->undo.pushes(); ++serial) owners_[serial] = groups_;
    if (!Quiet()) return {};
    Seen now = Look();
    NoteRecorded();
    const size_t done = document_->undo.done_count();
    const uint64_t edit = EditNow();
    if (edit != 0 && edit_begin_.edit != edit) {
      const auto& steps = document_->undo.steps();
      const bool fresh = std::none_of(steps.begin(), steps.end(), [](const hostsim::UndoList::Step& step) {
        return step.flag == hostsim::UndoList::kPassingFlag || step.flag == hostsim::UndoList::kPassingUndoneFlag;
      });
      edit_begin_ = Moment{fresh, now, done, SerialBelow(done), edit};
    }
    const Moment* from = nullptr;
    std::string whose = "an action";
    if (Spans(quiet_)) {
      from = &quiet_;
    } else if (edit == 0 && Spans(settled_)) {
      from = &settled_;
    } else if (edit != 0 && history_moved_in_edit_ && Spans(edit_begin_)) {
      from = &edit_begin_;
      whose = "the edit";
    }
    history_moved_in_edit_ = false;
    Outcome outcome;
    if (from != nullptr && (done > from->done || edit == 0)) {
      const hostsim::Sight<Seen> sight{[this] { return Look(); }, &Differs};
      outcome = Verdict(hostsim::CheckActionSteps(host_.get(), document_, sight, from->seen, now, done - from->done,
                                                  whose));
      const auto& steps = document_->undo.steps();
      for (size_t i = from->done; i < done && !outcome.failed; ++i) {
        const auto owner = owners_.find(steps[i].serial);
        if (owner != owners_.end()) checked_.insert(owner->second);
      }
    }
    NoteQuiet(std::move(now));
    return outcome;
  }
  // An edit's passing steps leave the list as the edit ends: one there with
  // no edit open was pushed after its edit ended, and cut the redo branch.
  Outcome StraySteps() const {
    if (!Open() || document_->document_callback != nullptr) return {};
    for (const auto& step : document_->undo.steps()) {
      if (step.flag == hostsim::UndoList::kPassingFlag) {
        return Failure("stray", "a step of an edit (\"" + platform::Utf8FromUtf16(step.title) +
                                    "\") was pushed after the edit ended");
      }
    }
    return {};
  }
  bool Open() const {
    for (const auto& each : host_->documents()) {
      if (each.get() == document_) return true;
    }
    return false;
  }
  std::string Errors() const {
    std::string all;
    for (const std::string& e : host_->errors()) all += (all.empty() ? "" : "; ") + e;
    return all;
  }
  Outcome Faults(const std::string& during) const {
    if (host_->errors().empty()) return {};
    return Failure("fault", Errors() + " (after: " + during + ")");
  }

  std::unique_ptr<hostsim::Host> host_;
  hostsim::Document* document_ = nullptr;
  json original_;
  bool closed_ = false;
  // The last quiet moment, the last with no edit open, and the first of the
  // open edit (valid when the edit had no step yet); whether the person
  // undid or redid in the edit since its last quiet moment.
  Moment quiet_, settled_, edit_begin_;
  bool history_moved_in_edit_ = false;
  // The groups run; the group that pushed each step, by its serial; the
  // groups whose steps were done at a quiet moment, and those whose steps a
  // span's check undid and redid.
  int groups_ = 0;
  std::map<uint64_t, int> owners_;
  std::set<int> recorded_, checked_;
  // Typed texts checked, and those whose click opened no text edit.
  int typed_checked_ = 0, typed_unchecked_ = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sanitizer's summary line, else the report's first line naming an error.
std::string CrashSummary(const std::string& report) {
  std::istringstream lines(report);
  std::string line, first;
  while (std::getline(lines, line)) {
    if (line.rfind("SUMMARY:", 0) == 0) return line;
    if (first.empty() && (line.find("ERROR:") != std::string::npos || line.find("runtime error") != std::string::npos)) {
      first = line;
    }
  }
  return first;
}

// The part of an outcome that names the fault, not where it lay.
std::string Signature(const Outcome& outcome) {
  std::string detail = outcome.detail;
  if (outcome.kind == "crash") {
    // "SUMMARY: AddressSanitizer: heap-use-after-free file:line in F"
    std::istringstream words(detail);
    std::string word, kind;
    words >> word >> word >> kind;
    return kind;
  }
  if (outcome.kind == "fault") return detail.substr(0, std::min<size_t>(detail.find_first_of("0123456789("), 60));
  // Undo and redo: the kind of object and the fields that differ, not where
  // on the page it stands; a typed text: the character that went missing.
  const auto between = [&](const std::string& open, char close) {
    const size_t from = detail.find(open);
    if (from == std::string::npos) return std::string();
    const size_t start = from + open.size();
    return detail.substr(start, detail.find(close, start) - start);
  };
  if (outcome.kind == "undo" || outcome.kind == "redo") {
    // Which undo or redo of the walk it was changes as the session shrinks.
    const std::string what = detail.rfind("an action's", 0) == 0 ? detail.substr(0, 24) : "";
    return what + (detail.find("page ") != std::string::npos ? between("[", ']') : detail.substr(0, 60));
  }
  if (outcome.kind == "typed") return between(" of ", ' ');
  if (outcome.kind == "unrecorded") return between("[", ']');
  if (outcome.kind == "stray" || outcome.kind == "empty") return between("(\"", '"');
  return "";
}

Outcome Counted(Outcome outcome, const Live& live) {
  outcome.recorded = live.recorded();
  outcome.checked = live.checked();
  return outcome;
}

}  // namespace

const std::vector<std::string>& Modules() {
  static const std::vector<std::string> modules = {"shell", "text", "path", "image"};
  return modules;
}

bool IsModule(const std::string& name) {
  return std::find(Modules().begin(), Modules().end(), name) != Modules().end();
}

Outcome PlaySession(const std::string& plugin, const json& document, const std::string& module, uint64_t seed,
                    int count, const Sink& sink, const Checks& checks) {
  Live live;
  if (Outcome opened = live.Open(plugin, document); opened.failed) return opened;
  Person person(live.host(), module, seed);
  for (int i = 0; i < count; ++i) {
    // Now and then the session ends by closing the document.
    std::string group = i + 1 == count && seed % 16 == 0 ? "close\n" : person.Next();
    if (i + 1 == count) group += person.LetGo();
    sink(group, false);
    std::string ran;
    const Outcome outcome = live.Run(group, &ran, checks);
    if (ran != group) sink(ran, true);
    if (outcome.failed) return Counted(outcome, live);
  }
  return Counted(live.Check(), live);
}

Outcome ReplaySession(const std::string& plugin, const json& document, const Groups& groups, const Sink& sink,
                      const Checks& checks) {
  Live live;
  if (Outcome opened = live.Open(plugin, document); opened.failed) return opened;
  for (const std::string& group : groups) {
    if (sink) sink(group, false);
    std::string ran;
    const Outcome outcome = live.Run(group, &ran, checks);
    if (sink && ran != group) sink(ran, true);
    if (outcome.failed) return Counted(outcome, live);
  }
  return Counted(live.Check(), live);
}

Outcome Isolated(const std::function<Outcome(const Sink& sink)>& play,
                 Groups* groups) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/roam-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return Failure("setup", "no temporary folder");
  const std::string script = folder + "/groups", outcome_file = folder + "/outcome", report = folder + "/stderr";
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  if (child < 0) return Failure("setup", "fork failed");
  if (child == 0) {
    const int err = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = open("/dev/null", O_WRONLY);
    if (err >= 0) dup2(err, 2);
    if (out >= 0) dup2(out, 1);
    const int groups_fd = open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    // Each group as its length and bytes, written before it runs; "=" before
    // the length replaces the group before.
    const auto sink = [groups_fd](const std::string& group, bool replaces_last) {
      const std::string record = (replaces_last ? "=" : "") + std::to_string(group.size()) + "\n" + group;
      if (write(groups_fd, record.data(), record.size()) < 0) _exit(3);
    };
    const Outcome outcome = play(sink);
    std::ofstream(outcome_file) << outcome.kind << "\n" << outcome.detail << "\n" << outcome.note << "\n"
                                << outcome.recorded << " " << outcome.checked << "\n";
    std::exit(outcome.failed ? kFailed : kPassed);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (groups != nullptr) {
    groups->clear();
    const std::string records = ReadAll(script);
    size_t at = 0;
    while (at < records.size()) {
      const size_t line = records.find('\n', at);
      if (line == std::string::npos) break;
      const bool replaces = records[at] == '=';
      const size_t size = std::stoul(records.substr(at + (replaces ? 1 : 0), line - at));
      if (replaces && !groups->empty()) groups->pop_back();
      groups->push_back(records.substr(line + 1, size));
      at = line + 1 + size;
    }
  }
  Outcome outcome;
  const std::string crash = CrashSummary(ReadAll(report));
  if (WIFEXITED(status) && (WEXITSTATUS(status) == kPassed || WEXITSTATUS(status) == kFailed)) {
    std::istringstream lines(ReadAll(outcome_file));
    std::getline(lines, outcome.kind);
    std::getline(lines, outcome.detail);
    std::getline(lines, outcome.note);
    lines >> outcome.recorded >> outcome.checked;
    outcome.failed = WEXITSTATUS(status) == kFailed;
    // A sanitizer report that let the process go on still fails it.
    if (!outcome.failed && !crash.empty()) outcome = Failure("crash", crash);
  } else {
    outcome = Failure("crash", !crash.empty()     ? crash
                               : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                     : "exit " + std::to_string(WEXITSTATUS(status)));
  }
  for (const std::string& file : {script, outcome_file, report}) std::remove(file.c_str());
  rmdir(folder.c_str());
  return outcome;
}

namespace {

bool FailsAlike(const Outcome& outcome, const Outcome& failure) {
  return outcome.failed && outcome.kind == failure.kind && Signature(outcome) == Signature(failure);
}

}  // namespace

void Shrink(const std::string& plugin, const Outcome& failure, json* document, Groups* groups, int budget,
            const Checks& checks) {
  int trials = 0;
  const auto fails = [&](const json& d, const Groups& g) {
    if (trials++ >= budget) return false;
    const Outcome o = Isolated([&](const auto&) { return ReplaySession(plugin, d, g, nullptr, checks); }, nullptr);
    return FailsAlike(o, failure);
  };
  // Groups: drop runs of them, halving the run while nothing can go.
  for (size_t chunk = std::max<size_t>(1, groups->size() / 2); chunk >= 1 && trials < budget; chunk /= 2) {
    for (size_t at = 0; at < groups->size() && trials < budget;) {
      Groups fewer(*groups);
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(at),
                  fewer.begin() + static_cast<std::ptrdiff_t>(std::min(groups->size(), at + chunk)));
      if (fails(*document, fewer)) {
        *groups = std::move(fewer);
      } else {
        at += chunk;
      }
    }
    if (chunk == 1) break;
  }
  // The document: drop objects, last page first.
  for (size_t p = (*document)["pages"].size(); p-- > 0 && trials < budget;) {
    for (size_t i = (*document)["pages"][p]["objects"].size(); i-- > 0 && trials < budget;) {
      json fewer = *document;
      fewer["pages"][p]["objects"].erase(i);
      if (fails(fewer, *groups)) *document = std::move(fewer);
    }
  }
  // Lines within the groups left.
  for (size_t g = 0; g < groups->size() && trials < budget; ++g) {
    std::vector<std::string> lines;
    std::istringstream in((*groups)[g]);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A typed text's expectation holds for its whole group only.
    if ((*groups)[g].find("# roam typed ") != std::string::npos) continue;
    for (size_t l = lines.size(); l-- > 0 && lines.size() > 1 && trials < budget;) {
      std::vector<std::string> kept(lines);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(l));
      std::string text;
      for (const std::string& line : kept) text += line + "\n";
      Groups fewer(*groups);
      fewer[g] = text;
      if (fails(*document, fewer)) {
        lines = std::move(kept);
        *groups = std::move(fewer);
      }
    }
  }
}

Outcome ShrinkCase(const std::string& plugin, const Outcome& failure, json* document, Groups* groups, int budget,
                   const Checks& checks) {
  const auto replay = [&](const json& d, const Groups& g, Groups* ran) {
    return Isolated([&](const Sink& sink) { return ReplaySession(plugin, d, g, sink, checks); }, ran);
  };
  json shrunk = *document;
  Groups fewer = *groups;
  Shrink(plugin, failure, &shrunk, &fewer, budget, checks);
  Groups ran;
  Outcome again = replay(shrunk, fewer, &ran);
  if (FailsAlike(again, failure)) {
    *document = std::move(shrunk);
    *groups = std::move(ran);
    return again;
  }
  again = replay(*document, *groups, &ran);
  *groups = std::move(ran);
  return again;
}

std::string PlayOrExplain(const std::string& plugin, const json& document, const std::string& module, uint64_t seed,
                          int count, const Checks& checks, int budget) {
  Groups groups;
  const Outcome outcome = Isolated(
      [&](const Sink& sink) { return PlaySession(plugin, document, module, seed, count, sink, checks); }, &groups);
  if (!outcome.failed || hostsim::IsExpected({outcome.kind, outcome.detail}, checks.expected)) return "";
  json shrunk = document;
  const Outcome again = ShrinkCase(plugin, outcome, &shrunk, &groups, budget, checks);
  return module + " seed " + std::to_string(seed) + " " + outcome.kind + ": " + outcome.detail + "\nshrunk (" +
         (again.failed ? again.kind + ": " + again.detail : "passes alone") + "), document:\n" + shrunk.dump() +
         "\nscript:\n" + GroupsToScript(groups);
}

std::string GroupsToScript(const Groups& groups) {
  std::string script;
  for (const std::string& group : groups) script += group + "#-\n";
  return script;
}

Groups ScriptToGroups(const std::string& script) {
  Groups groups;
  std::string group;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line == "#-") {
      groups.push_back(group);
      group.clear();
    } else {
      group += line + "\n";
    }
  }
  if (group.find_first_not_of(" \t\n") != std::string::npos) groups.push_back(group);
  return groups;
}

}  // namespace roam
