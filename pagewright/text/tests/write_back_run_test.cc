// What ending an edit writes back, as a person edits real page text in the
// host: characters outside the run font's encoding, text sized by its text
// matrix, the cost of a long edit in the host's undo history, and glyphs
// without a Unicode value.
#include <cmath>
#include <string>
#include <vector>

#include "hostsim/fonts.h"
#include "pagewright/path/tests/plugin_host.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of 400 x 300 at zoom 1: device (x, y) is page (x - 10, 310 - y).
std::string Page(const std::string& objects, const std::string& fonts = "{}") {
  return R"({"fonts": )" + fonts + R"(, "pages": [{"width": 400, "height": 300, "objects": [)" + objects + "]}]}";
}
std::string DeviceAt(float x, float y) {
  return std::to_string(static_cast<int>(std::lround(x + 10))) + " " +
         std::to_string(static_cast<int>(std::lround(310 - y)));
}
constexpr char kClickOutside[] = "down 380 300\nup 380 300\n";

class WriteBackRunTest : public PlugInHostTest {
 protected:
  const std::vector<hostsim::MessageBoxRecord>& Boxes() const { return host_->message_boxes().shown(); }
  // The middle of an object's box on the page, as a device point.
  std::string Middle(const json& object) const {
    const json& box = object["bbox"];
    return DeviceAt((box[0].get<float>() + box[2].get<float>()) / 2, (box[1].get<float>() + box[3].get<float>()) / 2);
  }
};

// ---- Characters the run's font cannot encode

TEST_F(WriteBackRunTest, TypedCharactersGoThroughTheEncodingOrToAFaceThatShowsThem) {
  // The punctuation first, while the typing font is still the text's own.
  const std::string typed = "€5 “quoted” ‘x’ – — done… Αθήνα";
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " + typed + "\n" +
      kClickOutside);
  EXPECT_EQ(AllText(), "Mix:" + typed);
  EXPECT_THAT(Boxes(), IsEmpty());
  const std::vector<json> texts = TextObjects();
  ASSERT_EQ(texts.size(), 2u);
  // One run in the text's own font, one in a face with Greek after it; "Mix:"
  // is written once, where it was.
  EXPECT_EQ(texts[0]["text"].get<std::string>().rfind("Mix:", 0), 0u);
  EXPECT_EQ(AllText().find("Mix:", 1), std::string::npos);
  EXPECT_FLOAT_EQ(texts[0]["matrix"][4].get<float>(), 40);
  EXPECT_NE(texts[1]["font"], "Helvetica");
  const json greek = texts[1];
  // The WinAnsi characters keep the Helvetica of the text, with their codes.
  std::vector<int> codes;
  for (const json& text : texts) {
    if (text["font"] != "Helvetica") continue;
    for (const json& item : text["items"]) codes.push_back(item[0].get<int>());
  }
  for (const int code : {0x80, 0x93, 0x94, 0x91, 0x92, 0x96, 0x97, 0x85}) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  }
  EXPECT_EQ(UndoList().back(), "Edit Text object");
  // While editing, the Greek has its width: a click over where it is
  // written lies inside the edit.
  TearDown();
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " + typed + "\n");
  const std::string over = Middle(greek);
  Run("down " + over + "\nup " + over + "\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
}

TEST_F(WriteBackRunTest, EveryScriptAndSignAFaceShowsIsWrittenAtTheEndOfAnyLine) {
  // Cyrillic and Arabic fall back on the system faces of their charsets;
  // mathematical signs and dingbats on the standard symbol faces or a
  // system face; a Symbol line's own encoding holds Greek.
  const std::string typed = "Привет مرحبا x ≤ 5 ≠ ∞ √2 ✓ ★ € “q” Αθήνα 中文 ≥≈∑♥№ℓ שלום Ğş Việt Łódź かな 한국";
  struct Line {
    const char* font;
    const char* items;
    const char* text;
  };
  const Line lines[] = {
      {"Helvetica", nullptr, "Mix:"},
      {"Times-Roman", nullptr, "Mix:"},
      {"Arial", nullptr, "Mix:"},
      {"Courier", nullptr, "Mix:"},
      {"Symbol", "[[97, 0], [98, 0]]", "αβ"},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.font);
    const std::string content = line.items != nullptr ? std::string(R"("items": )") + line.items
                                                      : std::string(R"("text": ")") + line.text + "\"";
    Start(Page(R"({"type": "text", )" + content + R"(, "font": ")" + line.font +
               R"(", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    const json before = Objects();
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " +
        (line.items != nullptr ? "γδ" : "") + typed + "\n" + kClickOutside);
    EXPECT_EQ(AllText(), line.text + std::string(line.items != nullptr ? "γδ" : "") + typed);
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_THAT(host_->errors(), IsEmpty());
    // The line's own characters stay in its font, with what it can show.
    EXPECT_EQ(TextObjects()[0]["font"], line.font);
    EXPECT_EQ(TextObjects()[0]["text"].get<std::string>().rfind(line.text, 0), 0u);
    ASSERT_THAT(UndoList(), ElementsAre("Edit Text object"));
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, ALineWrittenAsSeveralRunsIsEditedWholeAgain) {
  // "Mix:" in Helvetica and the Cyrillic in a face that has it: the line's
  // next edit, opened on either run, holds both, and what is typed at its
  // end lands after the last one, never on it.
  for (const size_t clicked : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(clicked);
    Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype Привет\n" +
        kClickOutside);
    ASSERT_EQ(TextObjects().size(), 2u);
    const json split = Objects();
    // Opened and closed without a change: both runs come back as they were.
    Run("dblclick " + Middle(TextObjects()[clicked]) + "\n");
    ASSERT_EQ(ActiveTool(), "Pagewright_TextTool");
    EXPECT_THAT(TextObjects(), IsEmpty());
    Run(kClickOutside);
    EXPECT_EQ(Objects(), split);
    Run("dblclick " + Middle(TextObjects()[clicked]) + "\nkey End\ntype XYZ\nkey Home\ntype >\n" + kClickOutside);
    EXPECT_EQ(AllText(), ">Mix:ПриветXYZ");
    // Each run starts where the one before it ends.
    const std::vector<json> texts = TextObjects();
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_NEAR(texts[i]["bbox"][0].get<float>(), texts[i - 1]["bbox"][2].get<float>(), 0.5) << i;
      EXPECT_FLOAT_EQ(texts[i]["matrix"][5].get<float>(), texts[0]["matrix"][5].get<float>());
    }
    EXPECT_THAT(UndoList(), ElementsAre("Edit Text object", "Edit Text object"));
    Run("undo\n");
    EXPECT_EQ(Objects(), split);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, PastedCyrillicLinesAreKept) {
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey End\nclipboard text Привет мир\\nsecond\nkey V ctrl\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix:Привет мирsecond");
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(WriteBackRunTest, AScriptNoInstalledFaceShowsIsLeftOutWithTheMessage) {
  // No face of this machine has Thai: it is told, not written as something else.
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype aไทยb\n" +
      kClickOutside);
  EXPECT_EQ(AllText(), "Mix:ab");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"Some characters could not be shown by any font and were left out.");
}

TEST_F(WriteBackRunTest, PastedTextKeepsEveryCharacterAFontCanShow) {
  Start(Page(""));
  Run("tool Pagewright_SelectTool\ndown 100 100\nup 100 100\nclipboard text Price €5 “quoted” Αθήνα\ncommand paste\n");
  EXPECT_EQ(AllText(), "Price €5 “quoted” Αθήνα");
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(WriteBackRunTest, WhatNoFaceCanShowIsLeftOutAndThePersonToldOnce) {
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  // A character beyond the first plane that no installed face has, twice.
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype a🥺b🥺c\n" +
      kClickOutside);
  EXPECT_EQ(AllText(), "Mix:abc");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"Some characters could not be shown by any font and were left out.");
  EXPECT_EQ(UndoList().back(), "Edit Text object");
}

TEST_F(WriteBackRunTest, CharactersBeyondTheFirstPlaneAreWrittenWholeInAFaceThatShowsThem) {
  // Typed as a person's keyboard sends them, one unit at a time; the emoji
  // sits in an installed system face, the other one in none.
  struct Case {
    const char* font;
    const char* typed;
    const char* written;
    size_t boxes;
  };
  const Case cases[] = {
      {"Helvetica", "a😀b", "a😀b", 0},
      {"Times-Roman", "😀😀", "😀😀", 0},
      {"Courier", "x😀🥺y", "x😀y", 1},
      // Only a face beyond the broad system ones has the mathematical
      // letter; none has the CJK ideograph.
      {"Helvetica", "x😀𝑥y", "x😀𝑥y", 0},
      {"Times-Roman", "😀𠀀z", "😀z", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start(Page(std::string(R"({"type": "text", "text": "Mix:", "font": ")") + c.font +
               R"(", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    const json before = Objects();
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " + c.typed + "\n" +
        kClickOutside);
    EXPECT_EQ(AllText(), std::string("Mix:") + c.written);
    EXPECT_EQ(Boxes().size(), c.boxes);
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_EQ(TextObjects()[0]["font"], c.font);
    // The emoji is one two-byte code of a composite run, not two halves.
    bool composite = false;
    for (const json& text : TextObjects()) {
      if (text["text"].get<std::string>().find("😀") == std::string::npos) continue;
      EXPECT_EQ(text["font"]["type"], "composite");
      composite = true;
    }
    EXPECT_TRUE(composite);
    const json after = Objects();
    ASSERT_THAT(UndoList(), ElementsAre("Edit Text object"));
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    Run("redo\n");
    EXPECT_EQ(Objects(), after);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, ACharacterOnlyABoldFaceShowsIsWrittenInThatFace) {
  // Of this machine's faces only bold files have U+1D7CA: the family's
  // regular face lacks it, the styled one is taken.
  Start(Page(R"({"type": "text", "text": "Mix", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype a𝟊b\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mixa𝟊b");
  EXPECT_THAT(Boxes(), IsEmpty());
  bool styled = false;
  for (const json& text : TextObjects()) {
    if (text["text"].get<std::string>().find("𝟊") == std::string::npos) continue;
    ASSERT_TRUE(text["font"].is_object());
    styled = text["font"]["base"].get<std::string>().find("Bold") != std::string::npos;
  }
  EXPECT_TRUE(styled);
}

TEST_F(WriteBackRunTest, BackspaceTakesACharacterBeyondTheFirstPlaneWholeAndUndoGivesItBack) {
  const std::string text = R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})";
  Start(Page(text));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype a😀b\nkey Left\nkey Backspace\n" +
      kClickOutside);
  EXPECT_EQ(AllText(), "Mix:ab");
  EXPECT_THAT(Boxes(), IsEmpty());
  TearDown();
  Start(Page(text));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey End\ntype a😀b\nkey Left\nkey Backspace\nkey Z ctrl\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix:a😀b");
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(WriteBackRunTest, ACharacterBeyondTheFirstPlaneIsTypedAsOneStepAndUndoneWhole) {
  // Each way of undoing in the edit: the host's Edit > Undo, Ctrl+Z and the
  // edit's context menu. Keys after the undo act on the text as it was, and
  // nobody is told of a character left out.
  const char* const undos[] = {"undo\n", "key Z ctrl\n", "choose 32848\nrdown 60 105\nrup 60 105\n"};
  const std::string text = R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})";
  for (const char* typed : {"\U0001D465", "\U0001F600"}) {
    for (const char* undo : undos) {
      SCOPED_TRACE(std::string(typed) + " " + undo);
      Start(Page(text));
      const json before = Objects();
      Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\n");
      const size_t steps = UndoList().size();
      Run(std::string("type ") + typed + "\n");
      // One step in the host's history while the edit is open.
      EXPECT_EQ(UndoList().size(), steps + 1);
      Run(undo);
      Run(kClickOutside);
      EXPECT_EQ(Objects(), before);
      EXPECT_THAT(Boxes(), IsEmpty());
      EXPECT_THAT(UndoList(), IsEmpty());
      // Undone, then the caret steps back and the character before it goes.
      Run("dblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " + typed + "\n" + undo +
          "key Left\nkey Left shift\nkey Delete\ntype Q\n" + kClickOutside);
      EXPECT_EQ(AllText(), "MiQ:");
      EXPECT_THAT(Boxes(), IsEmpty());
      // Redo after the undo gives the character back whole.
      Run("dblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype " + typed + "\n" + undo + "key Z ctrl shift\n" +
          kClickOutside);
      EXPECT_EQ(AllText(), std::string("MiQ:") + typed);
      EXPECT_THAT(Boxes(), IsEmpty());
      EXPECT_THAT(UndoList(), ElementsAre("Edit Text object", "Edit Text object"));
      TearDown();
    }
  }
  // Pasted, one undo takes the paste back whole. Typed over a character in
  // overwrite mode, the character taken is a step of its own, as for any
  // typed character: the first undo takes the pair back whole, the second
  // gives back what it replaced.
  struct Case {
    const char* keys;
    const char* written;
  };
  const Case cases[] = {
      {"clipboard text a\U0001F600\nkey V ctrl\nkey Z ctrl\n", "Mix:"},
      {"key Home\ninsertmode on\ntype \U0001F600\n", "\U0001F600ix:"},
      {"key Home\ninsertmode on\ntype \U0001F600\nkey Z ctrl\n", "ix:"},
      {"key Home\ninsertmode on\ntype \U0001F600\nkey Z ctrl\nkey Z ctrl\n", "Mix:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(Page(text));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\n" + c.keys + kClickOutside);
    EXPECT_EQ(AllText(), c.written);
    EXPECT_THAT(Boxes(), IsEmpty());
    TearDown();
  }
}

TEST_F(WriteBackRunTest, NoCaretOrSelectionEdgeRestsInsideACharacterBeyondTheFirstPlane) {
  // "a😀b" is typed after "Mix:" (the caret at its end, "Mix:a" five
  // characters from the start); each case moves, selects or deletes as a
  // person does, then types. The emoji is never split: kept whole or gone
  // whole, and nobody is told of a character left out.
  const std::string right5 = "key Home\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n";
  struct Case {
    std::string keys;
    const char* typed;
    const char* written;
  };
  const Case cases[] = {
      {"key Left\nkey Left\n", "X", "Mix:aX😀b"},
      {right5 + "key Right\n", "X", "Mix:a😀Xb"},
      {"key Left ctrl\nkey Left ctrl\n", "X", "Mix:aX😀b"},
      {right5 + "key Right ctrl\n", "X", "Mix:a😀Xb"},
      {"key Left\nkey Left shift\n", "X", "Mix:aXb"},
      {right5 + "key Right shift\n", "X", "Mix:aXb"},
      {"key Left\nkey Left shift\nkey Home\n", "X", "Mix:aX😀b"},
      {right5 + "key Right shift\nkey End\n", "X", "Mix:a😀Xb"},
      {right5 + "key Delete\n", "X", "Mix:aXb"},
      // Undo puts the character back whole, the caret after it.
      {right5 + "key Delete\nkey Delete\nkey Z ctrl\n", "X", "Mix:abX"},
      {right5 + "key Delete\nkey Z ctrl\n", "X", "Mix:a😀Xb"},
      {"key Left\nkey Left\nkey Delete\nkey Z ctrl\nkey Z ctrl shift\n", "", "Mix:ab"},
      // Overwrite takes the whole character, and a typed one replaces one.
      {right5 + "insertmode on\n", "X", "Mix:aXb"},
      {"key Home\nkey Right\nkey Right\nkey Right\nkey Right\ninsertmode on\n", "😃", "Mix:😃😀b"},
      {"key Left\nclipboard text 😃\nkey V ctrl\nkey Left\n", "X", "Mix:a😀X😃b"},
  };
  const std::string text = R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(Page(text));
    const json before = Objects();
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype a😀b\n" + c.keys +
        (*c.typed != 0 ? std::string("type ") + c.typed + "\n" : std::string()) + kClickOutside);
    EXPECT_EQ(AllText(), c.written);
    EXPECT_THAT(Boxes(), IsEmpty());
    ASSERT_THAT(UndoList(), ElementsAre("Edit Text object"));
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, AClickOnACharacterBeyondTheFirstPlanePutsTheCaretBesideItWhole) {
  // The page's own emoji, in a composite face; the lines above give where
  // its glyph begins and ends.
  const std::string fonts = R"({"E": {"base": "DejaVu Sans", "type": "composite"}})";
  const std::string page =
      Page(R"({"type": "text", "text": "a", "font": "E", "size": 16, "matrix": [1, 0, 0, 1, 40, 260]},
              {"type": "text", "text": "a😀", "font": "E", "size": 16, "matrix": [1, 0, 0, 1, 40, 230]},
              {"type": "text", "text": "a😀b", "font": "E", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})",
           fonts);
  Start(page);
  const float left = Objects()[0]["bbox"][2].get<float>();
  const float right = Objects()[1]["bbox"][2].get<float>();
  ASSERT_GT(right - left, 8.0f);
  TearDown();
  struct Case {
    float along;  // of the glyph's width
    const char* keys;
    const char* written;
  };
  const Case cases[] = {
      {0.25f, "type X\n", "aX😀b"},
      {0.75f, "type X\n", "a😀Xb"},
      {0.75f, "key Backspace\n", "ab"},
      // Dragged from inside the glyph to beyond it: the selection holds it whole.
      {0.4f, "", "aXb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.along);
    Start(page);
    const json before = Objects();
    const std::string at = DeviceAt(left + (right - left) * c.along, 205);
    std::string script = "tool Pagewright_SelectTool\ndblclick " + Middle(Objects()[2]) + "\n";
    if (*c.keys != 0) {
      script += "down " + at + "\nup " + at + "\n" + c.keys;
    } else {
      script += "drag " + at + " " + DeviceAt(left + (right - left) * 0.6f, 205) + "\ntype X\n";
    }
    Run(script + kClickOutside);
    EXPECT_EQ(TextObjects()[2]["text"], std::string(c.written));
    EXPECT_THAT(Boxes(), IsEmpty());
    Run("undo\n");
    EXPECT_EQ(Objects(), before);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, AFontChangeOnASelectionKeepsACharacterBeyondTheFirstPlaneWholeInAFaceThatShowsIt) {
  // Shift+Left twice from the end selects "😀b" (once only its second half
  // before); the new font shows "b" but not the emoji.
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  const json before = Objects();
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey End\ntype a😀b\nkey Left shift\nkey Left shift\nformat font Arial\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix:a😀b");
  EXPECT_THAT(Boxes(), IsEmpty());
  bool composite = false;
  for (const json& object : TextObjects()) {
    const std::string written = object["text"].get<std::string>();
    if (written.find("😀") != std::string::npos) composite = object["font"]["type"] == "composite";
    if (written.find('b') != std::string::npos) {
      EXPECT_EQ(object["font"]["base"], "Arial");
    }
  }
  EXPECT_TRUE(composite);
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
  TearDown();
  // A size likewise.
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey End\ntype a😀b\nkey Left shift\nkey Left shift\nformat size 36\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix:a😀b");
  EXPECT_THAT(Boxes(), IsEmpty());
  for (const json& object : TextObjects()) {
    if (object["text"].get<std::string>().find("😀") != std::string::npos) {
      EXPECT_EQ(object["size"], 36);
    }
  }
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
}

TEST_F(WriteBackRunTest, ACharacterBeyondTheFirstPlaneTakesItsWidthWhileEditing) {
  // Typed between "Mix" and "End": "End" stays in its own run, written where
  // the edit laid it out, after the emoji's glyph and not over it.
  Start(Page(R"({"type": "text", "text": "MixEnd", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey Home\nkey Right\nkey Right\nkey Right\ntype 😀\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix😀End");
  const std::vector<json> texts = TextObjects();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1]["text"], "😀");
  EXPECT_GT(texts[1]["bbox"][2].get<float>() - texts[1]["bbox"][0].get<float>(), 8.0f);
  EXPECT_NEAR(texts[2]["matrix"][4].get<float>(), texts[1]["bbox"][2].get<float>(), 0.01f);
  EXPECT_NEAR(texts[1]["matrix"][4].get<float>(), texts[0]["bbox"][2].get<float>(), 0.01f);
}

TEST_F(WriteBackRunTest, ACharacterBeyondTheFirstPlaneWiderThanTheRoomLeftKeepsItsHalvesOnOneLine) {
  // Near the page's right edge every character wraps alone onto a line.
  Start(Page(R"({"type": "text", "text": "M", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 385, 200]})"));
  const json before = Objects();
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype 😀a😀\n" + kClickOutside);
  EXPECT_EQ(AllText(), "M😀a😀");
  EXPECT_THAT(Boxes(), IsEmpty());
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
}

TEST_F(WriteBackRunTest, ACharacterBeyondTheFirstPlaneTakesOneEmDownAVerticalLine) {
  // Down a vertical line each character takes an em: the emoji's run, then
  // the mathematical letter's, each start where the one before ends, not
  // an em further down.
  const std::string fonts = R"({"V": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"}})";
  Start(Page(R"({"type": "text", "text": "中文", "font": "V", "size": 16, "matrix": [1, 0, 0, 1, 100, 250]})", fonts));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype 😀x𝑥y\n" + kClickOutside);
  EXPECT_EQ(AllText(), "中文😀x𝑥y");
  EXPECT_THAT(Boxes(), IsEmpty());
  const std::vector<json> texts = TextObjects();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1]["text"], "😀x");
  for (size_t i = 1; i < texts.size(); ++i) {
    EXPECT_NEAR(texts[i]["matrix"][5].get<float>(), texts[i - 1]["bbox"][1].get<float>(), 0.01f) << i;
  }
}

TEST_F(WriteBackRunTest, EveryRunOfAVerticalLineStartsWhereTheOneBeforeItEnds) {
  // Many characters before a run in another face: the edit advances each as
  // the written font does, so no gap grows before the run. The host's own
  // box of each run says where its advance ends.
  const std::string fonts = R"({"V": {"base": "WenQuanYi Micro Hei", "type": "composite", "encoding": "Identity-V"}})";
  const char* const typed[] = {"中Բ文", "中文中文中文中文Բ文", "中文中文中ש文", "一二三四五六ბ中", "中中中中中😀中", "中中中中中𝑥中Բ"};
  for (const char* text : typed) {
    SCOPED_TRACE(text);
    Start(Page(R"({"type": "text", "text": "縦書き", "font": "V", "size": 16, "matrix": [1, 0, 0, 1, 300, 285]})",
               fonts));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End ctrl\ntype " + text + "\n" +
        kClickOutside);
    EXPECT_EQ(AllText(), std::string("縦書き") + text);
    EXPECT_THAT(Boxes(), IsEmpty());
    const std::vector<json> texts = TextObjects();
    ASSERT_GE(texts.size(), 2u);
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_NEAR(texts[i]["matrix"][5].get<float>(), texts[i - 1]["bbox"][1].get<float>(), 0.01f) << i;
    }
    TearDown();
  }
}

TEST_F(WriteBackRunTest, ARefusedWriteLeavesThePageAsItWasWithNoUndoStep) {
  // A line of the most items the host takes, turned so that it does not
  // wrap: one more character makes a run the host refuses. The host is set
  // to take 64, not the 65536 a text may hold: the same refusal, without
  // laying out and painting a line of 65536 glyphs.
  const int most = 64;
  std::string items;
  for (int i = 0; i < most; ++i) items += i == 0 ? "[65, 0]" : ", [65, 0]";
  std::string page = Page(R"({"type": "text", "items": [)" + items +
                          R"(], "font": "Helvetica", "size": 1, "matrix": [0.866, 0.5, -0.5, 0.866, 40, 100]})");
  page.insert(1, R"("host": {"mostTextItems": )" + std::to_string(most) + "}, ");
  Start(page);
  const json before = Objects();
  Run("tool Pagewright_SelectTool\ndblclick " + DeviceAt(40.5f, 100.6f) + "\nkey Home\ntype B\n" + kClickOutside);
  EXPECT_EQ(Objects(), before);
  EXPECT_THAT(UndoList(), IsEmpty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The text could not be written back; the page is left as it was.");
  // The host's refusal is the only fault, and nothing made is left behind.
  host_->UnloadPlugIn();
  ASSERT_EQ(host_->errors().size(), 1u);
  EXPECT_NE(host_->errors()[0].find("HostTextObjectSetText"), std::string::npos);
  EXPECT_THAT(host_->handles().LivePlugInHandles(), IsEmpty());
}

TEST_F(WriteBackRunTest, ALineLongerThanATextObjectHoldsGoesOnInTheNextObject) {
  // Turned, the text does not wrap: a paste makes one line of 65,537
  // characters in one format, one more than a text object holds.
  Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 12, )"
             R"("matrix": [0.866, 0.5, -0.5, 0.866, 40, 100]})"));
  std::string pasted;
  for (int i = 0; i < 65532 / 2; ++i) pasted += "ab";
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\nclipboard text " + pasted +
      "\ncommand paste\n" + kClickOutside);
  EXPECT_THAT(Boxes(), IsEmpty());
  const std::vector<json> texts = TextObjects();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]["items"].size(), 65536u);
  EXPECT_EQ(texts[0]["text"].get<std::string>() + texts[1]["text"].get<std::string>(), "Hello" + pasted);
  // The second starts where the first ends, on its line.
  const json& a = texts[0]["matrix"];
  const json& b = texts[1]["matrix"];
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b[k], a[k]);
  const double dx = b[4].get<double>() - a[4].get<double>(), dy = b[5].get<double>() - a[5].get<double>();
  // "Hello" and 65,531 of "a" and "b", each 556 thousandths of 12 points,
  // along the line's axis, to within what floats hold that far out (a
  // character is 6.7 points).
  const double advance = (722 + 556 + 222 + 222 + 556 + 65531.0 * 556) * 12 / 1000 * (0.866 * 0.866 + 0.5 * 0.5);
  EXPECT_NEAR(dx * 0.866 + dy * 0.5, advance, advance * 1e-5);
  EXPECT_NEAR(-dx * 0.5 + dy * 0.866, 0, advance * 1e-5);
  EXPECT_THAT(UndoList(), ElementsAre("Edit Text object"));
}

TEST_F(WriteBackRunTest, TheHostsDeleteTakesTheSelectedText) {
  struct Case {
    const char* keys;
    const char* left;
  };
  const Case cases[] = {{"key Home\nkey Right shift\n", "ello"}, {"key End\nkey Left shift\nkey Left shift\n", "Hel"},
                        {"key A ctrl\n", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 200]})"));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\n" + c.keys + "command delete\n" +
        kClickOutside);
    EXPECT_EQ(AllText(), c.left);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, ARefusedWriteOfAsManyCodesAsTheSourceIsSeen) {
  // The host takes at most 5 items; the edited text has 11, as its source.
  std::string page =
      Page(R"({"type": "text", "text": "Hello world", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 200]})");
  page.insert(1, R"("host": {"mostTextItems": 5}, )");
  Start(page);
  const json before = Objects();
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\nkey Backspace\ntype X\n" +
      kClickOutside);
  EXPECT_EQ(Objects(), before);
  EXPECT_THAT(UndoList(), IsEmpty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The text could not be written back; the page is left as it was.");
  host_->UnloadPlugIn();
  ASSERT_EQ(host_->errors().size(), 1u);
  EXPECT_NE(host_->errors()[0].find("HostTextObjectSetText: 11 codes"), std::string::npos);
  EXPECT_THAT(host_->handles().LivePlugInHandles(), IsEmpty());
}

// ---- What the person did not touch

TEST_F(WriteBackRunTest, SpacingItemsAreKeptOnAnEditElsewhere) {
  struct Case {
    const char* items;
    std::vector<float> kernings;  // of the written characters, "!" last
    float x;                      // where "H" stands
  };
  const Case cases[] = {
      {"[[72, 0], [105, 0], [-1, -2000], [121, 0], [111, 0]]", {0, -2000, 0, 0, 0}, 40},
      {"[[72, 0], [105, 50], [-1, -2000], [-1, 500], [121, 0], [111, 0]]", {0, -1450, 0, 0, 0}, 40},
      {"[[-1, -3000], [72, 0], [105, 0], [121, 0], [111, 0]]", {0, 0, 0, 0, 0}, 40 + 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Start(Page(R"({"type": "text", "items": )" + std::string(c.items) +
               R"(, "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    const json before = TextObjects()[0];
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(before) + "\nkey End\ntype !\n" + kClickOutside);
    const std::vector<json> texts = TextObjects();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]["text"], "Hiyo!");
    std::vector<float> kernings;
    for (const json& item : texts[0]["items"]) kernings.push_back(item[1].get<float>());
    EXPECT_EQ(kernings, c.kernings);
    // With the kernings above, the untouched glyphs stand where they stood.
    EXPECT_NEAR(texts[0]["matrix"][4].get<float>(), c.x, 0.01);
    EXPECT_NEAR(texts[0]["matrix"][5].get<float>(), 200, 0.01);
    Run("undo\n");
    EXPECT_EQ(TextObjects()[0], before);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, LoadedCharactersKeepTheirFontWithoutAGlyphOrInk) {
  const std::string fonts =
      R"({"T1": {"base": "Times-Roman", "missing": [101]}, "T2": {"base": "Times-Roman", "embedded": true, "inkless": [101]}})";
  for (const char* font : {"T1", "T2"}) {
    SCOPED_TRACE(font);
    Start(Page(R"({"type": "text", "text": "Hello there", "font": ")" + std::string(font) +
                   R"(", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})",
               fonts));
    const json before = TextObjects()[0];
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(before) + "\nkey End\ntype !\n" + kClickOutside);
    const std::vector<json> texts = TextObjects();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]["text"], "Hello there!");
    EXPECT_EQ(texts[0]["font"], font);
    TearDown();
  }
}

// ---- Colours

TEST_F(WriteBackRunTest, UntouchedColoursKeepTheirSpaceAndComponents) {
  const char* colours[] = {"[0, 0, 0, 1]", "[0.1, 0.6, 0, 0]", "[0.5]", "[0.3, 0.3, 0.3]", "[0.2, 0.4, 0.6]"};
  for (const char* colour : colours) {
    SCOPED_TRACE(colour);
    Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 16, "fill": )" + std::string(colour) +
               R"(, "stroke": [0, 1, 0, 0], "matrix": [1, 0, 0, 1, 40, 200]})"));
    const json before = TextObjects()[0];
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(before) + "\nkey End\ntype X\n" + kClickOutside);
    ASSERT_EQ(AllText(), "HelloX");
    for (const json& text : TextObjects()) {
      EXPECT_EQ(text["fill"], before["fill"]);
      EXPECT_EQ(text["stroke"], before["stroke"]);
    }
    TearDown();
  }
}

// ---- Keys

TEST_F(WriteBackRunTest, OverwriteReplacesCharactersOfTheLineButNeverItsBreak) {
  struct Case {
    const char* keys;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // At the end of the first line the typed characters are added.
      {"key Up\nkey End\ninsertmode on\ntype XY\n", {"abXY", "cd"}},
      // Within a line they replace, and past its end they are added.
      {"key Up\nkey Home\ninsertmode on\ntype XYZ\n", {"XYZ", "cd"}},
      // At the end of the text too.
      {"insertmode on\ntype XY\n", {"ab", "cdXY"}},
      // Over a selection only what is selected goes; the next character stays.
      {"key Up\nkey Home\nkey Right shift\ninsertmode on\ntype X\n", {"Xb", "cd"}},
      {"key Home\nkey Right shift\nkey Right shift\ninsertmode on\ntype XY\n", {"ab", "XY"}},
      {"key Up\nkey Home\nkey Right shift\ninsertmode on\ntype XY\n", {"XY", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(Page(R"({"type": "text", "text": "ab", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\nkey Return\ntype cd\n" +
        c.keys + kClickOutside);
    std::vector<std::string> lines;
    for (const json& text : TextObjects()) lines.push_back(text["text"]);
    EXPECT_EQ(lines, c.lines);
    TearDown();
  }
}

TEST_F(WriteBackRunTest, TabIsNoTextAndAPastedTabIsASpace) {
  Start(Page(R"({"type": "text", "text": "Mix:", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) +
      "\nkey End\ntype a\nkey Tab\ntype b\nclipboard text c\td\nkey V ctrl\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Mix:abc d");
  EXPECT_THAT(Boxes(), IsEmpty());
}

// ---- Text sized by its text matrix

TEST_F(WriteBackRunTest, TextSizedByItsMatrixIsEditedOverItsGlyphsAndNewLinesGoBelow) {
  struct Case {
    const char* name;
    float size;
    float tm[4];
    float m[6];
  };
  const Case cases[] = {
      {"by its text matrix", 1, {20, 0, 0, 20}, {1, 0, 0, 1, 40, 220}},
      {"by its size", 20, {1, 0, 0, 1}, {1, 0, 0, 1, 40, 220}},
      {"by both", 4, {5, 0, 0, 5}, {1, 0, 0, 1, 40, 220}},
      {"turned", 1, {0, 20, -20, 0}, {1, 0, 0, 1, 200, 60}},
      {"mirrored", 1, {-20, 0, 0, 20}, {1, 0, 0, 1, 360, 220}},
      {"turned by its object", 2, {10, 0, 0, 10}, {0.866f, 0.5f, -0.5f, 0.866f, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = [](const float* v, int n) {
      std::string out;
      for (int i = 0; i < n; ++i) out += (i ? ", " : "") + std::to_string(v[i]);
      return "[" + out + "]";
    };
    Start(Page(R"({"type": "text", "text": "Scaled text", "font": "Helvetica", "size": )" + std::to_string(c.size) +
               R"(, "textMatrix": )" + list(c.tm, 4) + R"(, "matrix": )" + list(c.m, 6) + "}"));
    const json before = TextObjects()[0];
    // Text to page, as drawn: the size, the text matrix, the object's matrix.
    const float a = c.tm[0] * c.m[0] + c.tm[1] * c.m[2], b = c.tm[0] * c.m[1] + c.tm[1] * c.m[3];
    const float cc = c.tm[2] * c.m[0] + c.tm[3] * c.m[2], d = c.tm[2] * c.m[1] + c.tm[3] * c.m[3];
    auto on_page = [&](float x, float y) {
      return DeviceAt(c.m[4] + c.size * (x * a + y * cc), c.m[5] + c.size * (x * b + y * d));
    };
    Run("tool Pagewright_SelectTool\ndblclick " + on_page(1.5f, 0.3f) + "\n");
    ASSERT_EQ(ActiveTool(), "Pagewright_TextTool");
    // A click on the glyphs near the line's end lies inside the edit.
    Run("down " + on_page(4.5f, 0.3f) + "\nup " + on_page(4.5f, 0.3f) + "\n");
    ASSERT_EQ(ActiveTool(), "Pagewright_TextTool");
    Run(std::string("key End\nkey Return\ntype Line two\n") + kClickOutside);
    const std::vector<json> texts = TextObjects();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]["text"], "Scaled text");
    EXPECT_EQ(texts[1]["text"], "Line two");
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(texts[0]["bbox"][i].get<float>(), before["bbox"][i].get<float>(), 0.05);
    // The second line's origin, in text units from the first's: straight
    // below it, one line apart.
    const float dx = texts[1]["matrix"][4].get<float>() - texts[0]["matrix"][4].get<float>();
    const float dy = texts[1]["matrix"][5].get<float>() - texts[0]["matrix"][5].get<float>();
    const float det = a * d - b * cc;
    const float u = (dx * d - dy * cc) / det / c.size;
    const float v = (dy * a - dx * b) / det / c.size;
    EXPECT_NEAR(u, 0, 0.02);
    EXPECT_GT(v, -1.5);
    EXPECT_LT(v, -0.8);
    TearDown();
  }
}

// ---- The host's undo history

TEST_F(WriteBackRunTest, ALongEditCostsTheHistoryOneStep) {
  Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 200]})"));
  const json before = Objects();
  const std::string at = Middle(TextObjects()[0]);
  Run("tool Pagewright_SelectTool\ndown " + at + "\nup " + at + "\n");
  const json box = TextObjects()[0]["bbox"];
  Run("drag " + at + " " + DeviceAt((box[0].get<float>() + box[2].get<float>()) / 2,
                                    (box[1].get<float>() + box[3].get<float>()) / 2 - 40) + "\n");
  const json moved = Objects();
  ASSERT_NE(moved, before);
  Run("dblclick " + Middle(TextObjects()[0]) + "\nkey End\n");
  const std::string typed(120, 'x');
  Run("type " + typed + "\n");
  // Inside the open edit, undo takes back one keystroke at a time.
  Run("undo 2\n");
  Run(kClickOutside);
  EXPECT_EQ(AllText(), "Hello" + typed.substr(2));
  EXPECT_THAT(UndoList(), ElementsAre("Move Objects", "Edit Text object"));
  Run("undo\n");
  EXPECT_EQ(Objects(), moved);
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
}

TEST_F(WriteBackRunTest, TheHostsUndoActsAfterUndoInsideTheEdit) {
  Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 200]})"));
  const json before = Objects();
  const std::string at = Middle(TextObjects()[0]);
  Run("tool Pagewright_SelectTool\ndown " + at + "\nup " + at + "\n");
  const json box = TextObjects()[0]["bbox"];
  Run("drag " + at + " " + DeviceAt((box[0].get<float>() + box[2].get<float>()) / 2,
                                    (box[1].get<float>() + box[3].get<float>()) / 2 - 40) + "\n");
  const json moved = Objects();
  const std::string edit = "dblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype abc\n";
  // Every keystroke taken back inside the edit: the host's Undo moves the
  // text back at once.
  Run(edit + "key Z ctrl\nkey Z ctrl\nkey Z ctrl\nundo\n");
  EXPECT_EQ(Objects(), before);
  // One taken back inside, one by the host; its Redo and the edit's own
  // redo give them again.
  Run("redo\n" + edit + "key Z ctrl\nundo\n");
  Run(kClickOutside);
  EXPECT_EQ(AllText(), "Helloa");
  Run("undo\n");
  EXPECT_EQ(Objects(), moved);
  Run(edit + "key Z ctrl\nkey Z ctrl\nkey Z ctrl shift\nundo\nredo\nkey Z ctrl shift\n" + kClickOutside);
  EXPECT_EQ(AllText(), "Helloabc");
  EXPECT_THAT(UndoList(), ElementsAre("Move Objects", "Edit Text object"));
}

TEST_F(WriteBackRunTest, TheHostsUndoAndRedoAndTheEditsOwnInterleaveInAnyOrder) {
  // Three keystrokes; each action takes one back or gives one again, and
  // the host's list shows the edit's steps done and undone as the edit has them.
  const char* const sequences[] = {
      "key Z ctrl\nredo\n",
      "undo\nundo\nkey Z ctrl shift\nredo\n",
      "key Z ctrl\nkey Z ctrl\nredo\nundo\nundo\nkey Z ctrl shift\nredo\nredo\n",
      "undo\nkey Z ctrl\nredo\nkey Z ctrl shift\nundo\nundo\nundo\nredo\n",
      "key Z ctrl\nundo\nkey Z ctrl\nredo\nredo\nkey Z ctrl shift\n",
  };
  for (const char* sequence : sequences) {
    SCOPED_TRACE(sequence);
    Start(Page(R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]})"));
    Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype abc\n");
    int done = 3;
    std::string rest = sequence;
    while (!rest.empty()) {
      const std::string action = rest.substr(0, rest.find('\n') + 1);
      rest.erase(0, action.size());
      Run(action);
      done += action.rfind("undo", 0) == 0 || action == "key Z ctrl\n" ? -1 : 1;
      std::vector<std::string> steps(3, "(Edit Text)");
      std::fill(steps.begin(), steps.begin() + done, "Edit Text");
      EXPECT_EQ(UndoList(), steps) << action;
    }
    Run(kClickOutside);
    EXPECT_EQ(AllText(), "Hello" + std::string("abc").substr(0, static_cast<size_t>(done)));
    EXPECT_THAT(UndoList(), ElementsAre("Edit Text object"));
    TearDown();
  }
}

// ---- Glyphs without a Unicode value

TEST_F(WriteBackRunTest, GlyphsWithoutUnicodeKeepTheirFontAndCodes) {
  const std::string fonts = R"({"F1": {"base": "DejaVu Sans", "type": "composite", "noToUnicode": true}})";
  hostsim::FontDesc desc;
  desc.base = "DejaVu Sans";
  desc.kind = hostsim::FontKind::Composite;
  desc.encoding = hostsim::FontEncoding::IdentityH;
  desc.no_to_unicode = true;
  const hostsim::HostFont font(desc);
  ASSERT_NE(font.face(), nullptr);
  // A glyph the face's character map does not reach, between two that it does.
  const uint32_t h = font.CharMapToGlyph('H');
  const uint32_t i = font.CharMapToGlyph('i');
  uint32_t bare = 0;
  for (uint32_t g = 1; g < 65536 && bare == 0 && font.Glyph(g) != -1; ++g) {
    if (font.CharMapToUnicode(g).empty()) bare = g;
  }
  ASSERT_NE(h, 0u);
  ASSERT_NE(bare, 0u);
  const std::string items = "[" + std::to_string(h) + ", 0], [" + std::to_string(bare) + ", 0], [" +
                            std::to_string(i) + ", 0]";
  Start(Page(R"({"type": "text", "items": [)" + items + R"(], "font": "F1", "size": 20, "matrix": [1, 0, 0, 1, 40, 200]})",
             fonts));
  Run("tool Pagewright_SelectTool\ndblclick " + Middle(TextObjects()[0]) + "\nkey End\ntype i\n" + kClickOutside);
  const std::vector<json> texts = TextObjects();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]["font"], "F1");
  std::vector<uint32_t> codes;
  for (const json& item : texts[0]["items"]) codes.push_back(item[0].get<uint32_t>());
  EXPECT_THAT(codes, ElementsAre(h, bare, i, i));
}

}  // namespace
}  // namespace pagewright::testing
