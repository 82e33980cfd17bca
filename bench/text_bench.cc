// The variable-text engine over a provider of fixed metrics (every character
// 5 wide at size 10, a plate 400 wide: 80 characters a line).
//
// RearrangeAll of 1,000, 10,000 and 100,000 characters, as one paragraph and
// as paragraphs of 80, each beside ICU's line-break iterator walking the
// same text through the shared pairing: the nearest peer for finding break
// positions (the engine also measures and places every word). Its rows carry
// the ICU walk's CPU time (icu_ms) and the ratio of CPU times (x_icu).
//
// A keystroke (InsertWord and RearrangePart of the touched range) at the
// start, middle and end of a 10,000-character paragraph and in the first of
// 1,000 paragraphs; SearchWordPlace and WordPlaceToWordIndex over 1,000
// paragraphs.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <unicode/ubrk.h>

#include <ctime>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_heap.h"
#include "bench/bench_pair.h"
#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/text/tests/host_font_map.h"
#include "pagewright/text/text_edit.h"
#include "pagewright/text/variable_text.h"

namespace pagewright {
namespace {

class FixedProvider : public IPDF_VariableText_Provider {
 public:
  int32_t GetCharWidth(int32_t, char32_t, int32_t) override { return 500; }
  int32_t GetTypeAscent(int32_t) override { return 800; }
  int32_t GetTypeDescent(int32_t) override { return -200; }
  int32_t GetWordFontIndex(char32_t, int32_t, int32_t font_index) override { return font_index < 0 ? 0 : font_index; }
  int32_t IsLatinWord(char16_t word) override { return IsLatinWordChar(word) ? 1 : 0; }
  int32_t GetDefaultFontIndex() override { return 0; }
  int32_t IsVerticalFont(int32_t) override { return 0; }
};

FixedProvider provider;

// Words of 1 to 9 letters with now and then a digit run or punctuation,
// split into paragraphs of `paragraph` characters when it is not 0.
std::vector<std::u16string> Paragraphs(size_t characters, size_t paragraph) {
  std::mt19937 rng(17);
  std::u16string text;
  while (text.size() < characters) {
    const uint32_t kind = rng() % 20;
    if (kind == 0) {
      text += u"(";
    } else if (kind == 1) {
      text += u"1984";
    }
    for (uint32_t n = 1 + rng() % 9; n > 0; --n) text += static_cast<char16_t>(u'a' + rng() % 26);
    if (kind == 0) text += u")";
    if (kind == 2) text += u",";
    if (kind == 3) text += u".";
    text += u' ';
  }
  text.resize(characters);
  if (paragraph == 0) return {text};
  std::vector<std::u16string> paragraphs;
  for (size_t at = 0; at < text.size(); at += paragraph) paragraphs.push_back(text.substr(at, paragraph));
  return paragraphs;
}

std::unique_ptr<CPDF_VariableText> Engine(const std::vector<std::u16string>& paragraphs) {
  auto vt = std::make_unique<CPDF_VariableText>();
  vt->SetProvider(&provider);
  vt->font_size = 10;
  vt->multi_line = 1;
  vt->auto_wrap = 1;
  vt->SetPlateRect(CVTFloatRect{0, 400, 0, 0});
  vt->Initialize(nullptr, nullptr);
  CVTWordPlace place = vt->GetBeginWordPlace();
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    if (p > 0) place = vt->InsertSection(place, nullptr, nullptr);
    for (char16_t c : paragraphs[p]) place = vt->InsertWord(place, c, 0, nullptr);
  }
  vt->RearrangeAll();
  return vt;
}

// The same text for ICU: paragraphs joined by line feeds.
std::u16string Joined(const std::vector<std::u16string>& paragraphs) {
  std::u16string text;
  for (size_t p = 0; p < paragraphs.size(); ++p) text += (p ? u"\n" : u"") + paragraphs[p];
  return text;
}

struct IcuWalker {
  IcuWalker() {
    UErrorCode status = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_LINE, "en_US", nullptr, 0, &status);
    if (U_FAILURE(status)) iterator = nullptr;
  }
  ~IcuWalker() {
    if (iterator) ubrk_close(iterator);
  }
  int32_t Walk(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator, text.data(), static_cast<int32_t>(text.size()), &status);
    int32_t breaks = 0;
    for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) ++breaks;
    return breaks;
  }
  UBreakIterator* iterator = nullptr;
};

// Ours beside ICU's walk through the shared pairing: `x_icu` is ours over
// ICU's processor time.
void BM_RearrangeAll(benchmark::State& state) {
  const auto paragraphs = Paragraphs(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
  auto vt = Engine(paragraphs);
  const std::u16string joined = Joined(paragraphs);
  IcuWalker walker;
  if (!walker.iterator) return state.SkipWithError("no ICU line-break iterator");
  RunPair(state, PairSide{"ours", [&] { benchmark::DoNotOptimize(vt->RearrangeAll()); }},
          PairSide{"icu", [&] { benchmark::DoNotOptimize(walker.Walk(joined)); }});
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["x_icu"] = state.counters["ratio"];
}
BENCHMARK(BM_RearrangeAll)
    ->ArgNames({"chars", "paragraph"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 80}})
    ->Unit(benchmark::kMillisecond);

void BM_IcuLineBreak(benchmark::State& state) {
  const std::u16string text =
      Joined(Paragraphs(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1))));
  IcuWalker walker;
  if (!walker.iterator) {
    state.SkipWithError("no ICU line-break iterator");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(walker.Walk(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IcuLineBreak)
    ->ArgNames({"chars", "paragraph"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 80}})
    ->Unit(benchmark::kMillisecond);

// One character typed and laid out; the backspace that undoes it is not timed.
void Keystroke(benchmark::State& state, CPDF_VariableText& vt, const CVTWordPlace& place) {
  for (auto _ : state) {
    const CVTWordPlace after = vt.InsertWord(place, u'x', 0, nullptr);
    benchmark::DoNotOptimize(vt.RearrangePart(CVTWordRange(place, after)));
    state.PauseTiming();
    vt.RearrangePart(CVTWordRange(vt.BackspaceWord(after), after));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeystrokeIn10000(benchmark::State& state) {
  auto vt = Engine(Paragraphs(10000, 0));
  Keystroke(state, *vt, vt->WordIndexToWordPlace(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(BM_KeystrokeIn10000)->ArgName("at")->Arg(0)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeInFirstOf1000(benchmark::State& state) {
  auto vt = Engine(Paragraphs(80000, 80));
  Keystroke(state, *vt, CVTWordPlace(0, 0, 39));
}
BENCHMARK(BM_KeystrokeInFirstOf1000)->Unit(benchmark::kMicrosecond);

void BM_SearchWordPlace(benchmark::State& state) {
  auto vt = Engine(Paragraphs(80000, 80));
  const CVTEditRect content = vt->GetContentRect();
  std::mt19937 rng(5);
  std::vector<CVTPoint> points(4096);
  for (CVTPoint& point : points) {
    point.x = content.left + (content.right - content.left) * static_cast<float>(rng() % 1000) / 1000.0f;
    point.y = content.bottom + (content.top - content.bottom) * static_cast<float>(rng() % 1000) / 1000.0f;
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vt->SearchWordPlace(points[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchWordPlace);

void BM_WordPlaceToWordIndex(benchmark::State& state) {
  auto vt = Engine(Paragraphs(80000, 80));
  std::mt19937 rng(6);
  std::vector<CVTWordPlace> places(4096);
  for (CVTWordPlace& place : places) place = vt->WordIndexToWordPlace(static_cast<int32_t>(rng() % 80999));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vt->WordPlaceToWordIndex(places[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WordPlaceToWordIndex);

// The simulated host with a bound plug-in, and an edit over one of its fonts.
class HostedEdit {
 public:
  HostedEdit() {
    host_.NewDocument("bench");
    host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main);
    map_ = std::make_unique<testing::HostFontMap>(
        std::vector<ZPD_Font>{reinterpret_cast<ZPD_Font>(host_.FontHandle("Helvetica"))});
    edit_.SetFontMap(map_.get());
    edit_.SetFontSize(12, 0);
    edit_.SetMultiLine(1, 0);
    edit_.SetAutoWrap(1, 0);
    edit_.SetPlateRect(CVTFloatRect{0, 400, 0, 0}, 0, 0);
    edit_.Initialize(nullptr, nullptr);
  }
  ~HostedEdit() { host_.UnloadPlugIn(); }
  CTextEdit& edit() { return edit_; }
  // Loaded without undo, as the text module loads a text object.
  void Load(const std::u16string& text) {
    edit_.EnableUndo(0);
    edit_.SetText(text, 0, nullptr, nullptr);
    edit_.EnableUndo(1);
  }

 private:
  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
  std::unique_ptr<testing::HostFontMap> map_;
  CTextEdit edit_;
};

std::u16string ParagraphText(size_t characters, size_t paragraph) {
  std::u16string text;
  const auto paragraphs = Paragraphs(characters, paragraph);
  for (size_t p = 0; p < paragraphs.size(); ++p) text += (p ? u"\r\n" : u"") + paragraphs[p];
  return text;
}

// Each iteration is one keystroke: a character typed in the middle of the
// paragraph, then (next iteration) a backspace, so it stays 2,000 long.
void BM_EditKeystrokeIn2000(benchmark::State& state) {
  HostedEdit hosted;
  CTextEdit& edit = hosted.edit();
  hosted.Load(ParagraphText(2000, 0));
  edit.SetCaret(1000);
  int64_t n = 0;
  for (auto _ : state) {
    if (n++ % 2 == 0) {
      benchmark::DoNotOptimize(edit.InsertWord(u'x', 0, nullptr, 1));
    } else {
      benchmark::DoNotOptimize(edit.Backspace());
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["records"] = edit.GetUndoList().GetItemCount();
}
BENCHMARK(BM_EditKeystrokeIn2000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Inserts recorded for undo, without layout: the undo list's own cost.
void BM_EditUndoableInserts(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto hosted = std::make_unique<HostedEdit>();
    CTextEdit& edit = hosted->edit();
    state.ResumeTiming();
    for (int64_t i = 0; i < count; ++i) edit.InsertWord(static_cast<char16_t>(u'a' + i % 26), 0, nullptr, 0);
    state.PauseTiming();
    hosted.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EditUndoableInserts)->ArgName("inserts")->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 20,000 undoable inserts over 10,000 through the shared pairing, each on a
// fresh edit made untimed, from a heap that holds no free pages, as a fresh
// process does (first touches of fresh heap pages, `n..._faults`, can cost
// more than the inserts themselves on a loaded virtual machine).
void BM_EditUndoableInsertsRatio(benchmark::State& state) {
  std::unique_ptr<HostedEdit> hosted;
  const auto side = [&](int64_t count) {
    return PairSide{"n" + std::to_string(count),
                    [&hosted, count] {
                      CTextEdit& edit = hosted->edit();
                      for (int64_t i = 0; i < count; ++i) {
                        edit.InsertWord(static_cast<char16_t>(u'a' + i % 26), 0, nullptr, 0);
                      }
                    },
                    [&hosted] {
                      hosted.reset();
                      hosted = std::make_unique<HostedEdit>();
                      malloc_trim(0);
                    }};
  };
  PairOptions options;
  options.faults = true;
  RunPair(state, side(20000), side(10000), options);
  hosted.reset();
}
BENCHMARK(BM_EditUndoableInsertsRatio)->Unit(benchmark::kMillisecond);

void BM_EditSelectAllClearUndo(benchmark::State& state) {
  HostedEdit hosted;
  CTextEdit& edit = hosted.edit();
  hosted.Load(ParagraphText(5000, 80));
  for (auto _ : state) {
    edit.SelectAll();
    benchmark::DoNotOptimize(edit.Clear());
    benchmark::DoNotOptimize(edit.Undo());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_EditSelectAllClearUndo)->Unit(benchmark::kMillisecond);

// Prose as pages carry it: sentences of common English words with commas,
// now and then a number or a name the dictionary lacks (about one word in
// forty, so the spelling marks show as often as in ordinary text).
std::string Prose(size_t characters, uint32_t seed) {
  static const char* const kWords[] = {
      "the",     "of",      "and",     "to",      "in",       "a",        "is",       "that",    "for",
      "it",      "as",      "was",     "with",    "be",       "by",       "on",       "not",     "he",
      "this",    "are",     "or",      "his",     "from",     "at",       "which",    "but",     "have",
      "an",      "had",     "they",    "you",     "were",     "their",    "one",      "all",     "we",
      "can",     "her",     "has",     "there",   "been",     "if",       "more",     "when",    "will",
      "would",   "who",     "so",      "no",      "page",     "report",   "figure",   "table",   "number",
      "between", "during",  "after",   "before",  "system",   "value",    "results",  "method",  "water",
      "country", "people",  "company", "market",  "service",  "account",  "payment",  "section", "chapter",
      "example", "however", "because", "through", "important", "different", "available", "following",
      "information", "development", "government", "department", "measured", "increase", "general",
      "public",  "office",  "letter",  "contract", "customer", "delivery", "invoice",  "quality", "annual"};
  constexpr size_t kCount = sizeof(kWords) / sizeof(kWords[0]);
  std::mt19937 rng(seed);
  std::string text;
  bool sentence_start = true;
  while (text.size() < characters) {
    std::string word;
    const uint32_t kind = rng() % 40;
    if (kind == 0) {
      for (uint32_t n = 4 + rng() % 6; n > 0; --n) word += static_cast<char>('a' + rng() % 26);
    } else if (kind == 1) {
      word = std::to_string(1 + rng() % 2025);
    } else {
      word = kWords[rng() % kCount];
    }
    if (sentence_start && word[0] >= 'a') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    sentence_start = false;
    text += word;
    const uint32_t end = rng() % 12;
    if (end == 0) {
      text += '.';
      sentence_start = true;
    } else if (end == 1) {
      text += ',';
    }
    text += ' ';
  }
  text.resize(characters);
  return text;
}

// A page as a person edits it: the text typed into, `count` characters of
// prose in Helvetica, above lines of Times, Courier and Helvetica Bold.
nlohmann::ordered_json TypedPage(size_t count) {
  auto objects = nlohmann::ordered_json::array();
  objects.push_back({{"type", "text"}, {"font", "Helvetica"}, {"size", 8}, {"matrix", {1, 0, 0, 1, 20, 780}},
                     {"text", Prose(count, 17)}});
  const char* fonts[3] = {"Times-Roman", "Courier", "Helvetica-Bold"};
  for (size_t i = 0; i < 12; ++i) {
    const std::string line = Prose(90, 100 + static_cast<uint32_t>(i));
    objects.push_back({{"type", "text"},
                       {"font", fonts[i % 3]},
                       {"size", 10},
                       {"matrix", {1, 0, 0, 1, 20, 740 - 14 * static_cast<int>(i)}},
                       {"text", line}});
  }
  return {{"pages", {{{"width", 600}, {"height", 800}, {"objects", objects}}}}};
}

// A host with the page open and the text in edit, the caret inside its
// third word, after a few keystrokes that are not timed (both sizes warm up
// alike); null when the host could not run.
struct TypingSession {
  std::unique_ptr<hostsim::Host> host;
  std::string error;
  bool Run(const std::string& script) {
    std::vector<hostsim::ScriptAction> actions;
    return hostsim::ParseScript(script, &actions, &error) && hostsim::RunScript(actions, host.get(), &error);
  }
  ~TypingSession() {
    if (!host) return;
    Run("down 590 790\nup 590 790\n");
    host->UnloadPlugIn();
  }
};

// The first line's first character: device (32, 28) at zoom 1.
constexpr char kOpenTypedText[] =
    "tool Pagewright_SelectTool\ndblclick 32 28\nkey Home\nkey Right\nkey Right\n"
    "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\ntype er\n";

std::unique_ptr<TypingSession> StartTyping(const nlohmann::ordered_json& file,
                                           const std::string& opening = kOpenTypedText) {
  auto session = std::make_unique<TypingSession>();
  hostsim::HostOptions options;
  if (!hostsim::ReadHostOptions(file, &options, &session->error)) return nullptr;
  session->host = std::make_unique<hostsim::Host>(options);
  hostsim::Host& host = *session->host;
  hostsim::Document* document = nullptr;
  if (!hostsim::ApplyHostSettings(file, &host, &session->error) || !host.LoadPlugIn(PAGEWRIGHT_PLUGIN) ||
      !hostsim::LoadDocument(file, "d", &host, &document, &session->error)) {
    return nullptr;
  }
  host.SetActiveDocument(document);
  if (!session->Run(opening)) return nullptr;
  return session;
}

// A phrase of ordinary words typed as a person types it, letters and
// spaces, one keystroke an action.
std::string PhraseKeystrokes() {
  std::string script;
  for (const char c : std::string("and the quick brown fox jumps over the lazy dog ")) {
    script += c == ' ' ? std::string("key Space\n") : std::string("type ") + c + "\n";
  }
  return script;
}

// A phrase of 48 keystrokes typed into the prose of the 65,536-character
// text over the same into the 1,024-character one (`ratio`), through the
// shared pairing: each side on a page opened and warmed up untimed, on a
// heap that keeps what it frees, the sizes alternating. A phrase rather than
// a few letters, as a person types: a letter that pushes a word to the next
// line may rewrap every line below it that the view shows, once in a while.
void BM_TypedCharacterRepaintRatio(benchmark::State& state) {
  SetHeap(Heap::kWarm);
  const auto small = TypedPage(1024), large = TypedPage(65536);
  const std::string phrase = PhraseKeystrokes();
  std::unique_ptr<TypingSession> session;
  bool typed = true;
  const auto side = [&](const nlohmann::ordered_json* file, const char* name) {
    return PairSide{name, [&] { typed = session && session->Run(phrase) && typed; },
                    [&, file] {
                      session.reset();
                      session = StartTyping(*file);
                    }};
  };
  PairOptions options;
  options.same = [&] { return typed; };
  options.mismatch = "the host could not run the typing";
  RunPair(state, side(&large, "n65536"), side(&small, "n1024"), options);
  session.reset();
  RestoreHeap();
}
BENCHMARK(BM_TypedCharacterRepaintRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

// 1,000 typed characters taken back one by one with the edit's own Ctrl+Z
// over the same with the host's Undo (`ratio`), each one action as a person
// gives it, through the shared pairing: a Ctrl+Z moves the host's list one
// step as its Undo does, whatever the edit holds. Each side on a page opened
// with the characters typed, untimed; the window shows the edited line's
// first characters, so a repaint (the same on both sides) weighs little.
void BM_CtrlZOverHostUndoRatio(benchmark::State& state) {
  constexpr int kCharacters = 1000;
  const nlohmann::ordered_json file = {
      {"pages",
       {{{"width", 600},
         {"height", 800},
         {"objects", {{{"type", "text"}, {"text", "Hello"}, {"size", 8}, {"matrix", {1, 0, 0, 1, 40, 780}}}}}}}}};
  std::string opening = "tool Pagewright_SelectTool\ndblclick 55 28\nkey End\n";
  for (int i = 0; i < kCharacters / 10; ++i) opening += "type abcdefghij\n";
  std::string ctrl_z, undo;
  for (int i = 0; i < kCharacters; ++i) {
    ctrl_z += "key Z ctrl\n";
    undo += "undo\n";
  }
  std::unique_ptr<TypingSession> session;
  bool taken_back = true;
  const auto side = [&](const std::string* script, const char* name) {
    return PairSide{name,
                    [&, script] {
                      taken_back = session && session->Run(*script) &&
                                   session->host->active_document()->undo.done_count() == 0 && taken_back;
                    },
                    [&] {
                      session.reset();
                      session = StartTyping(file, opening);
                      if (session) session->host->active_document()->current_view()->SetWindowSize(160, 40);
                    }};
  };
  PairOptions options;
  options.same = [&] { return taken_back; };
  options.mismatch = "the host could not take the typing back";
  RunPair(state, side(&ctrl_z, "ctrlz"), side(&undo, "undo"), options);
  session.reset();
}
BENCHMARK(BM_CtrlZOverHostUndoRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pagewright

BENCHMARK_MAIN();
