// The XML reader against expat, each building a tree of the same content
// (names as bytes, attribute values and texts as UTF-16), on a generated 2 MB
// document shaped like a language file: sections of a few thousand
// <Item id=".." text=".."/> elements. The ciphers are in crypto_bench.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_pair.h"
#include "core/xml_node.h"

namespace {

// Built once, on the first call, as a function-local static. BM_XmlParse, BM_ExpatParse and
// BM_XmlParseRatio all parse these same bytes.
const std::string& Document() {
  static const std::string document = [] {
    // The fixed seed makes the document identical on every run, so timings from different runs
    // stay comparable.
    std::mt19937 rng(7);
    static const char* const words[] = {"Open", "file", "Save", "as", "PDF", "Combine", "supported", "files",
                                        "Fichier", "\xC3\xA9l\xC3\xA9ment", "\xE6\x96\x87\xE4\xBB\xB6", "&amp;",
                                        "&lt;b&gt;", "Convert", "to", "in"};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language name=\"English\" version=\"12\">\n";
    int id = 0;
    // Both loops test the size, so generation stops at the first item past 2,000,000 bytes,
    // possibly in mid-section. That section is still closed and the root is closed, so the
    // document stays well-formed and ends slightly over 2 MB.
    for (int section = 0; out.size() < 2000000; ++section) {
      out += " <Section name=\"Section" + std::to_string(section) + "\">\n";
      for (int item = 0; item < 3000 && out.size() < 2000000; ++item) {
        std::string text;
        // Each text is 1 to 6 words (1 + rng() % 6), joined by single spaces. Some table entries
        // are entity references or non-ASCII UTF-8, so both parsers must decode them into
        // attribute values.
        for (size_t n = 1 + rng() % 6; n > 0; --n) text += std::string(text.empty() ? "" : " ") + words[rng() % 16];
        // Ids count up from 1 across every section and never restart.
        out += "  <Item id=\"" + std::to_string(++id) + "\" text=\"" + text + "\"/>\n";
      }
      out += " </Section>\n";
    }
    return out + "</Language>\n";
  }();
  return document;
}

void BM_XmlParse(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    // Parsing and deleting inside the loop puts both tree construction and destruction in the
    // timed cost.
    CXML_Node* root = CXML_Node::Parse(document.data(), document.size());
    benchmark::DoNotOptimize(root);
    delete root;
  }
  // Document size times iterations, so the report gives throughput in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

// One element of 200,000 distinct attributes, then each name again: the
// reader's attribute matching (its tests count the comparisons; the time is
// here).
void BM_XmlManyAttributes(benchmark::State& state) {
  // The second round repeats every name a0 to a199999 with the value '1', giving 400,000
  // attributes on one element.
  static const std::string document = [] {
    std::string text = "<a";
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 200000; ++i) text += " a" + std::to_string(i) + "='" + std::to_string(round) + "'";
    }
    return text + "/>";
  }();
  for (auto _ : state) {
    CXML_Node* root = CXML_Node::Parse(document.data(), document.size());
    // Only a tree of exactly 200,000 attributes passes. A null root or any other count stops the
    // benchmark with an error instead of timing a wrong tree.
    if (!root || root->GetAttributes().GetCount() != 200000) state.SkipWithError("wrong tree");
    delete root;
  }
  // Both rounds count, so each parse handles 400,000 attributes.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 400000);
}
BENCHMARK(BM_XmlManyAttributes)->Unit(benchmark::kMillisecond);

// The expat side: the same tree in standard containers.
struct Node {
  // The element name exactly as expat reports it. SameTree rebuilds prefix:tag from our tree to
  // compare with it.
  std::string name;
  std::vector<std::pair<std::string, std::u16string>> attributes;
  std::vector<std::unique_ptr<Node>> elements;
  // Trimmed, non-blank text runs in document order. Their position relative to the child elements
  // is not recorded.
  std::vector<std::u16string> texts;
  // A non-owning back pointer, which End uses to climb after a closing tag.
  Node* parent = nullptr;
};

// The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two, below
// 0xF0 three, otherwise four. For example, 0xE2 0x82 0xAC gives (2<<12)|(2<<6)|0x2C = 0x20AC.
void AppendUtf16(std::u16string& out, const char* s, size_t length) {
  for (size_t i = 0; i < length;) {
    const auto b = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if (b < 0xE0) {
      cp = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      i += 2;
    } else if (b < 0xF0) {
      cp = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      i += 3;
    } else {
      cp = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      i += 4;
    }
    // A code point above 0xFFFF becomes a surrogate pair. For example, 0x1F600 - 0x10000 = 0xF600;
    // the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
}

// Start adds a node under current and descends into it, and End climbs back to the parent. Text
// only accumulates into pending, because expat may split one run of character data across several
// calls.
struct ExpatBuilder {
  std::unique_ptr<Node> root;
  Node* current = nullptr;
  std::string pending;

  // Flush runs before every start and end tag, so pending holds exactly the text between two tags.
  // Whitespace-only runs, such as the indentation, are dropped; other runs are trimmed at both
  // ends. Text seen while there is no current node is discarded.
  void Flush() {
    size_t begin = pending.find_first_not_of(" \t\r\n");
    if (current && begin != std::string::npos) {
      const size_t end = pending.find_last_not_of(" \t\r\n") + 1;
      std::u16string text;
      AppendUtf16(text, pending.data() + begin, end - begin);
      current->texts.push_back(std::move(text));
    }
    pending.clear();
  }
  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<ExpatBuilder*>(data);
    self->Flush();
    auto node = std::make_unique<Node>();
    node->name = name;
    // Expat's array alternates name and value and ends at a null name.
    for (const XML_Char** a = attributes; *a; a += 2) {
      std::u16string value;
      AppendUtf16(value, a[1], std::char_traits<char>::length(a[1]));
      node->attributes.emplace_back(a[0], std::move(value));
    }
    // The raw pointer is taken before ownership moves into the parent or into root.
    Node* raw = node.get();
    raw->parent = self->current;
    if (self->current) {
      self->current->elements.push_back(std::move(node));
    } else {
      self->root = std::move(node);
    }
    self->current = raw;
  }
  static void End(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatBuilder*>(data);
    self->Flush();
    // Closing the root element sets current back to null.
    self->current = self->current->parent;
  }
  static void Text(void* data, const XML_Char* text, int length) {
    static_cast<ExpatBuilder*>(data)->pending.append(text, static_cast<size_t>(length));
  }
};

void BM_ExpatParse(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    ExpatBuilder builder;
    // A fresh parser each iteration, so parser creation and freeing are timed along with the
    // parse.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, ExpatBuilder::Start, ExpatBuilder::End);
    XML_SetCharacterDataHandler(parser, ExpatBuilder::Text);
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) != XML_STATUS_OK) {
      state.SkipWithError("expat refused the document");
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(builder.root.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);

// Whether our tree holds what expat's does: each element's qualified name,
// its attributes (names and values, in order), its texts and its elements,
// in document order, all the way down.
bool SameTree(const CXML_Node* ours, const Node* theirs) {
  // The null checks hand "" to the string constructor when the prefix or tag has no pointer. The
  // qualified name is prefix:tag, or just tag when there is no prefix.
  std::string name(ours->GetPrefix().GetPtr() ? ours->GetPrefix().GetPtr() : "",
                   static_cast<size_t>(ours->GetPrefix().GetLength()));
  if (!name.empty()) name += ':';
  name.append(ours->GetTag().GetPtr() ? ours->GetTag().GetPtr() : "", static_cast<size_t>(ours->GetTag().GetLength()));
  if (name != theirs->name) return false;
  const CXML_AttrList& attributes = ours->GetAttributes();
  if (static_cast<size_t>(attributes.GetCount()) != theirs->attributes.size()) return false;
  for (int32_t i = 0; i < attributes.GetCount(); ++i) {
    const CXML_Attribute* a = attributes.GetAt(i);
    std::string qualified(a->prefix.GetBytes(), static_cast<size_t>(a->prefix.GetLength()));
    if (!qualified.empty()) qualified += ':';
    qualified.append(a->name.GetBytes(), static_cast<size_t>(a->name.GetLength()));
    const auto& [their_name, their_value] = theirs->attributes[static_cast<size_t>(i)];
    if (qualified != their_name || std::u16string(a->value.GetWide(), static_cast<size_t>(a->value.GetLength())) != their_value) {
      return false;
    }
  }
  size_t element = 0, text = 0;
  // Our children mix elements and texts in one index range. Each is matched against the next
  // unused entry of the same kind in theirs, so only the order within each kind is checked.
  for (int32_t i = 0; i < ours->CountChildren(); ++i) {
    if (const CXML_Node* child = ours->GetElement(i)) {
      if (element >= theirs->elements.size() || !SameTree(child, theirs->elements[element++].get())) return false;
    } else {
      const CZV_String16View content = ours->GetContentView(i);
      if (text >= theirs->texts.size() ||
          std::u16string(content.GetPtr() ? content.GetPtr() : u"", static_cast<size_t>(content.GetLength())) !=
              theirs->texts[text++]) {
        return false;
      }
    }
  }
  // Both lists must be used up, so extra elements or texts on expat's side also fail.
  return element == theirs->elements.size() && text == theirs->texts.size();
}

// Both in one process through the shared pairing, each tree freed within its
// side's time; the two trees of the untimed round are compared first, whole.
void BM_XmlParseRatio(benchmark::State& state) {
  const std::string& document = Document();
  CXML_Node* ours_tree = nullptr;
  std::unique_ptr<Node> their_tree;
  // While keep is true, each side keeps its tree instead of freeing it. The same callback clears
  // keep, so every later round frees its tree inside its own side's time.
  bool keep = true;
  PairOptions options;
  options.same = [&] {
    keep = false;
    // A missing tree on either side counts as a difference. Both trees are freed here so neither
    // stays alive during the timed rounds.
    const bool same = ours_tree && their_tree && SameTree(ours_tree, their_tree.get());
    delete ours_tree;
    ours_tree = nullptr;
    their_tree.reset();
    return same;
  };
  options.mismatch = "the trees differ";
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     CXML_Node* root = CXML_Node::Parse(document.data(), document.size());
                     benchmark::DoNotOptimize(root);
                     if (keep) {
                       ours_tree = root;
                     } else {
                       delete root;
                     }
                   }},
          PairSide{"expat",
                   [&] {
                     ExpatBuilder builder;
                     XML_Parser parser = XML_ParserCreate("UTF-8");
                     XML_SetUserData(parser, &builder);
                     XML_SetElementHandler(parser, ExpatBuilder::Start, ExpatBuilder::End);
                     XML_SetCharacterDataHandler(parser, ExpatBuilder::Text);
                     XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1);
                     XML_ParserFree(parser);
                     // Moving the root out before builder goes out of scope keeps the tree.
                     // Otherwise builder destroys it here, inside expat's time.
                     if (keep) their_tree = std::move(builder.root);
                   }},
          options);
}
BENCHMARK(BM_XmlParseRatio)->Unit(benchmark::kMillisecond);

}  // namespace

// BENCHMARK_MAIN supplies main, which runs the registered benchmarks.
BENCHMARK_MAIN();
