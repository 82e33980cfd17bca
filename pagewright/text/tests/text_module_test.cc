// The text module with the real plug-in, as a person uses it: its tools and
// the "Add Text" command, editing page text in place from the select tool,
// keys, the context menu with spelling suggestions, the clipboard, and what
// ending an edit writes back with its one undo step.
#include <hb.h>

#include <cmath>
#include <string>
#include <vector>

#include "hostsim/ui_use.h"
#include "pagewright/path/tests/plugin_host.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"

namespace pagewright::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page of 300 x 200 at zoom 1: device (x, y) is page (x - 10, 210 - y).
std::string Page(const std::string& objects, const std::string& host = "{}") {
  return R"({"host": )" + host + R"(, "pages": [{"width": 300, "height": 200, "objects": [)" + objects + "]}]}";
}
// "Hello" in 12-point Helvetica with its origin at page (40, 100): device
// (50, 110), the line reaching to about x = 80.
std::string Hello(const std::string& extra = "") {
  return R"({"type": "text", "text": "Hello", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 100])" +
         extra + "}";
}
constexpr char kEditHello[] = "tool Pagewright_SelectTool\ndblclick 60 106\n";
constexpr char kClickOutside[] = "down 250 190\nup 250 190\n";

class TextModuleTest : public PlugInHostTest {
 protected:
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const json& object : Objects()) {
      if (object["type"] == "text") texts.push_back(object["text"].get<std::string>());
    }
    return texts;
  }
  const hostsim::PopupMenuRecord& LastMenu() const { return host_->popup_menus().shown().back(); }
  static std::vector<std::u16string> MenuTexts(const hostsim::PopupMenuRecord& menu) {
    std::vector<std::u16string> texts;
    for (const auto& item : menu.items) texts.push_back(item.kind == platform::MenuItemKind::Separator ? u"-" : item.text);
    return texts;
  }
  static bool Grey(const hostsim::PopupMenuRecord& menu, uint32_t command) {
    for (const auto& item : menu.items) {
      if (item.command == command) return item.grayed;
    }
    return true;
  }
  std::u16string ClipboardText() const {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    if (!clipboard.Open(nullptr)) return u"";
    auto* block = static_cast<platform::com::HGLOBAL>(clipboard.GetData(platform::kClipboardUnicodeText));
    std::u16string text = block != nullptr ? platform::GlobalBlockText(block) : u"";
    clipboard.Close();
    return text;
  }
};

// ---- Registration and the "Add Text" command

TEST_F(TextModuleTest, RegistersBothToolsTheSelectionHandlerAndThePageViewHandler) {
  Start(Page(""));
  const hostsim::Tool* text = host_->registries().FindRegisteredTool("Pagewright_TextTool");
  const hostsim::Tool* add = host_->registries().FindRegisteredTool("Pagewright_AddTextTool");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(text->callbacks.size, 23 * sizeof(void*));
  EXPECT_EQ(text->selection_handler, "SelectTextObject");
  EXPECT_NE(text->callbacks.OnKeyDown, nullptr);
  EXPECT_NE(text->callbacks.OnChar, nullptr);
  EXPECT_NE(text->callbacks.OnContextMenu, nullptr);
  EXPECT_EQ(add->selection_handler, "");
  bool found = false;
  for (const auto& handler : host_->registries().selection_handlers) {
    if (handler.name != "SelectTextObject") continue;
    found = true;
    EXPECT_EQ(handler.callbacks.size, 24 * sizeof(void*));
    EXPECT_NE(handler.callbacks.SelectNone, nullptr);
  }
  EXPECT_TRUE(found);
}

TEST_F(TextModuleTest, AddTextFollowsASeparatorInTheEditPanelAndPicksTheAddTextTool) {
  Start(Page(""));
  const json ribbon = hostsim::RibbonToJson(*host_);
  std::vector<std::string> names;
  json add_text;
  for (const json& category : ribbon["categories"]) {
    if (category["name"] != "Ribbon_Category_Edit") continue;
    for (const json& panel : category["panels"]) {
      if (panel["name"] != "Edit_Panel_EDIT") continue;
      EXPECT_EQ(panel["title"], "Add New Object");
      for (const json& element : panel["elements"]) {
        names.push_back(element["name"]);
        if (element["name"] == "Add Text") add_text = element;
      }
    }
  }
  // The path module's gallery comes after the text module's button.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Separator_AddObject");
  EXPECT_EQ(names[1], "Add Text");
  EXPECT_EQ(add_text["label"], "Add Text");
  EXPECT_EQ(add_text["title"], "Add Text Object");
  EXPECT_EQ(add_text["tooltip"], "Add new text object to current page");
  EXPECT_EQ(add_text["smallImage"], json::array({16, 16}));
  EXPECT_EQ(add_text["enabled"], true);
  EXPECT_EQ(add_text["checked"], false);
  Run("ribbon \"Add Text\"\n");
  EXPECT_EQ(ActiveTool(), "Pagewright_AddTextTool");
  EXPECT_EQ(hostsim::RibbonToJson(*host_)["categories"][1]["panels"][0]["elements"][1]["checked"], true);
}

TEST_F(TextModuleTest, ClassicModeAddsTheMenuItemAndTheButtonAfterSpellCheckOrLast) {
  const std::string menus = R"("menus": {"Edit": [{"name": "TouchUp", "items": ["AddImageFromFile"]}]})";
  for (const bool spell_check : {true, false}) {
    SCOPED_TRACE(spell_check);
    const std::string buttons = spell_check ? R"(["Undo", "SpellCheck", "Find"])" : R"(["Undo", "Find"])";
    Start(Page("", R"({"ui": "classic", )" + menus + R"(, "toolbars": {"Edit": )" + buttons + "}}"));
    std::vector<std::string> toolbar;
    for (const json& bar : hostsim::ToolbarsToJson(*host_)) {
      if (bar["name"] != "Edit") continue;
      for (const json& button : bar["buttons"]) {
        toolbar.push_back(button["name"]);
        if (button["name"] == "AddNewText") {
          EXPECT_EQ(button["label"], "Add Text");
          EXPECT_EQ(button["tooltip"], "Add Text Object");
          EXPECT_EQ(button["image"], json::array({24, 24}));
        }
      }
    }
    if (spell_check) {
      EXPECT_THAT(toolbar, ElementsAre("Undo", "SpellCheck", "AddNewText", "AddNewImage", "AddNewPath", "Find",
                                       "EditObject"));
    } else {
      EXPECT_THAT(toolbar, ElementsAre("Undo", "Find", "AddNewText", "AddNewImage", "AddNewPath", "EditObject"));
    }
    std::vector<std::string> items;
    for (const json& menu : hostsim::MenusToJson(*host_)) {
      for (const json& item : menu["items"]) {
        if (item["name"] != "TouchUp") continue;
        for (const json& sub : item["items"]) items.push_back(sub["name"]);
      }
    }
    // The image module's "AddImageFromFile" goes first and its "AddNewImage"
    // follows "AddNewText".
    EXPECT_THAT(items, ElementsAre("AddImageFromFile", "AddNewPath", "AddImageFromFile", "TextSepreator", "AddNewText",
                                   "AddNewImage"));
    Run("menu Edit TouchUp AddNewText\n");
    EXPECT_EQ(ActiveTool(), "Pagewright_AddTextTool");
    TearDown();
  }
}

// ---- The road: double click, type, click outside, one undo step

TEST_F(TextModuleTest, TypedTextIsWrittenBackAsOneUndoStepThatGivesBackTheDocument) {
  Start(Page(Hello() + R"(, {"type": "path", "path": "M 0 0 L 10 10", "lineWidth": 2})"));
  const json before = Objects();
  Run(kEditHello);
  EXPECT_EQ(ActiveTool(), "Pagewright_TextTool");
  // While editing, the module draws the text; the page holds the rest.
  EXPECT_EQ(Objects().size(), 1u);
  Run("key End\ntype , world\n");
  Run(kClickOutside);
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  const json after = Objects();
  ASSERT_EQ(after.size(), 2u);
  // The written object takes the source's place under the path.
  EXPECT_EQ(after[0]["text"], "Hello, world");
  EXPECT_EQ(after[0]["font"], "Helvetica");
  EXPECT_EQ(after[0]["matrix"], before[0]["matrix"]);
  EXPECT_EQ(after[1]["type"], "path");
  const std::vector<std::string> undo = UndoList();
  ASSERT_FALSE(undo.empty());
  EXPECT_EQ(undo.back(), "Edit Text object");
  // The edit's own steps left the list with it: one step for the edit.
  EXPECT_EQ(undo.size(), 1u);
  Run("undo\n");
  EXPECT_EQ(Objects(), before);
  Run("redo\n");
  EXPECT_EQ(Objects(), after);
}

TEST_F(TextModuleTest, AnEditLeftUnchangedPutsTheObjectBackWithoutARecord) {
  Start(Page(R"({"type": "path", "path": "M 0 0 L 10 10"}, )" + Hello() +
             R"(, {"type": "path", "path": "M 5 5 L 9 9"})"));
  const json before = Objects();
  Run(std::string(kEditHello) + "key Left\n" + kClickOutside);
  EXPECT_EQ(Objects(), before);
  EXPECT_THAT(UndoList(), IsEmpty());
}

TEST_F(TextModuleTest, TypedTextsBoxIsHarfBuzzsAdvanceAtTheSize) {
  Start(Page(R"({"type": "text", "text": "A", "font": "Helvetica", "size": 20, "matrix": [1, 0, 0, 1, 40, 100]})"));
  Run("tool Pagewright_SelectTool\ndblclick 56 106\nkey A ctrl\ntype Typewriter kerning\n");
  Run(kClickOutside);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  const std::string typed = "Typewriter kerning";
  EXPECT_EQ(objects[0]["text"], typed);

  hb_blob_t* blob = hb_blob_create_from_file("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  hb_font_set_scale(font, static_cast<int>(upem), static_cast<int>(upem));
  double advance = 0;
  for (char c : typed) {
    hb_codepoint_t glyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(c), &glyph));
    advance += hb_font_get_glyph_h_advance(font, glyph);
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  const json& box = objects[0]["bbox"];
  const double width = box[2].get<double>() - box[0].get<double>();
  EXPECT_NEAR(width, advance * 20 / upem, 0.01);
}

TEST_F(TextModuleTest, KerningItemsJoinTheCharacterBeforeAndCodesWithoutUnicodeGoBackAsTheyCame) {
  // Code 1 of a font without ToUnicode text has no Unicode value.
  Start(R"({"fonts": {"F": {"base": "Helvetica", "noToUnicode": true}}, "pages": [{"width": 300, "height": 200,
           "objects": [{"type": "text", "font": "F", "size": 12, "matrix": [1, 0, 0, 1, 40, 100],
                        "items": [[65, 0], [-1, -250], [1, 0], [66, 0]]}]}]})");
  Run("tool Pagewright_SelectTool\ndblclick 52 106\nkey End\ntype C\n");
  Run(kClickOutside);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  // The kerning item's spacing goes with the character before it; code 1 is kept.
  EXPECT_EQ(objects[0]["items"], json::parse("[[65, -250], [1, 0], [66, 0], [67, 0]]"));
}

TEST_F(TextModuleTest, StrokedTextKeepsItsRenderModeAndStrokeColour) {
  Start(Page(Hello(R"(, "renderMode": 1, "stroke": [0, 0, 1], "fill": [1, 0, 0])")));
  Run(std::string(kEditHello) + "key End\ntype !\n" + kClickOutside);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["text"], "Hello!");
  EXPECT_EQ(objects[0]["renderMode"], 1);
  EXPECT_EQ(objects[0]["stroke"], json::parse("[0, 0, 1]"));
  // Mode 1 loads no fill colour: the source's fill stays as it was.
  EXPECT_EQ(objects[0]["fill"], json::parse("[1, 0, 0]"));
}

// ---- The plate: the room to the page edge, none for turned text

TEST_F(TextModuleTest, TextWrapsAtThePageEdgeUnlessTurned) {
  // The origin lies 100 units from the right edge: a long line wraps.
  Start(Page(R"({"type": "text", "text": "a", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 200, 100]})"));
  Run("tool Pagewright_SelectTool\ndblclick 213 106\nkey End\nkey Space\ntype and a long line of typed words that will not fit\n");
  Run(kClickOutside);
  EXPECT_GE(Objects().size(), 2u);
  for (const json& object : Objects()) EXPECT_LE(object["bbox"][2].get<double>(), 300.5);
  TearDown();

  // Turned by 30 degrees there is no plate: one line, one object.
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  Start(Page(R"({"type": "text", "text": "a", "font": "Helvetica", "size": 12, "matrix": [)" + std::to_string(c) +
             ", " + std::to_string(s) + ", " + std::to_string(-s) + ", " + std::to_string(c) + R"(, 200, 100]})"));
  Run("tool Pagewright_SelectTool\ndblclick 212 108\n");
  ASSERT_EQ(ActiveTool(), "Pagewright_TextTool");
  Run("key End\nkey Space\ntype and a long line of typed words\n");
  Run(kClickOutside);
  EXPECT_EQ(Texts(), std::vector<std::string>{"a and a long line of typed words"});
}

// ---- Keys and characters

TEST_F(TextModuleTest, KeysEditAsTheKeyTableSays) {
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      // Backspace over a selection removes only the selection.
      {"key Home\nkey Right shift\nkey Right shift\nkey Backspace\n", "llo"},
      {"key End\nkey Backspace\n", "Hell"},
      {"key Home\nkey Delete\n", "ello"},
      // Ctrl+Backspace gives character 127, which is not typed.
      {"key End\nkey Backspace ctrl\n", "Hello"},
      // Ctrl+Z undoes, Ctrl+Shift+Z redoes; Ctrl+Y is no edit command.
      {"key End\ntype XY\nkey Z ctrl\n", "HelloX"},
      {"key End\ntype XY\nkey Z ctrl\nkey Z ctrl shift\n", "HelloXY"},
      {"key End\ntype X\nkey Y ctrl\n", "HelloX"},
      // Return starts a paragraph: two lines, two objects.
      {"key End\nkey Return\ntype Two\n", "Hello|Two"},
      // Overwrite: typing replaces the character after the caret.
      {"insertmode on\nkey Home\ntype J\n", "Jello"},
      // Ctrl+A selects everything; typing replaces it.
      {"key A ctrl\ntype Bye\n", "Bye"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Start(Page(Hello()));
    Run(std::string(kEditHello) + c.script + kClickOutside);
    std::string joined;
    for (const std::string& text : Texts()) joined += (joined.empty() ? "" : "|") + text;
    EXPECT_EQ(joined, c.text);
    TearDown();
  }
}

TEST_F(TextModuleTest, CtrlZAndCtrlShiftZMoveTheHostsListOneStepHoweverLongTheEdit) {
  // Taking back the last of 200 typed characters runs that one step as the
  // host's Undo does: nothing leaves the list or is pushed again.
  Start(Page(Hello()));
  std::string typed;
  for (int i = 0; i < 20; ++i) typed += "type abcdefghij\n";
  Run(std::string(kEditHello) + "key End\n" + typed);
  const auto count_since = [&](size_t from, const std::string& prefix) {
    size_t n = 0;
    for (size_t i = from; i < host_->events().size(); ++i) n += host_->events()[i].rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  };
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo);
    const size_t from = host_->events().size();
    Run(redo ? "key Z ctrl shift\n" : "key Z ctrl\n");
    EXPECT_EQ(count_since(from, "undo step"), 0u);
    EXPECT_EQ(count_since(from, "undo \"Edit Text\""), redo ? 0u : 1u);
    EXPECT_EQ(count_since(from, "redo \"Edit Text\""), redo ? 1u : 0u);
  }
  Run("key Z ctrl\n");
  EXPECT_EQ(UndoList().size(), 200u);
  EXPECT_EQ(UndoList()[198], "Edit Text");
  EXPECT_EQ(UndoList()[199], "(Edit Text)");
  // The host's Redo finds the step the edit took back.
  Run(std::string("redo\n") + kClickOutside);
  EXPECT_EQ(AllText().size(), 205u);
}

TEST_F(TextModuleTest, ShiftDeleteCutsAndShiftInsertPastes) {
  Start(Page(Hello()));
  Run(std::string(kEditHello) + "key Home\nkey Right shift\nkey Right shift\nkeydown Delete shift\nkeyup Delete\n");
  EXPECT_EQ(ClipboardText(), u"He");
  Run("key End\nkeydown Insert shift\nkeyup Insert\n");
  // Ctrl+Insert does nothing.
  Run("keydown Insert ctrl\nkeyup Insert\n");
  Run(kClickOutside);
  EXPECT_EQ(Texts(), std::vector<std::string>{"lloHe"});
}

TEST_F(TextModuleTest, TheHostsClipboardCommandsGoToTheEdit) {
  Start(Page(Hello()));
  Run(std::string(kEditHello) + "command selectall\ncommand copy\n");
  EXPECT_EQ(ClipboardText(), u"Hello");
  Run("clipboard text Hi\nkey End\ncommand paste\nkey C ctrl\n");
  Run(kClickOutside);
  EXPECT_EQ(Texts(), std::vector<std::string>{"HelloHi"});
}

TEST_F(TextModuleTest, TheEditingColourColoursEveryTypedCharacter) {
  Start(Page(Hello(), R"({"registry": {"TouchUp\\Editing": {"Check": 1, "EditingColor": 255}}})"));
  Run(std::string(kEditHello) + "key End\nkey Return\ntype Red\n" + kClickOutside);
  const json objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_FALSE(objects[0].contains("fill"));
  EXPECT_EQ(objects[1]["text"], "Red");
  EXPECT_EQ(objects[1]["fill"], json::parse("[1, 0, 0]"));
}

// ---- Context menu and spelling

TEST_F(TextModuleTest, AMisspeltWordsSuggestionsStandAboveTheEditItemsAndReplaceIt) {
  Start(Page(R"({"type": "text", "text": "recieve", "font": "Helvetica", "size": 12, "matrix": [1, 0, 0, 1, 40, 100]})"));
  Run("tool Pagewright_SelectTool\ndblclick 60 106\n");
  Run("choose 32855\nrdown 60 106\nrup 60 106\n");
  const hostsim::PopupMenuRecord& menu = LastMenu();
  const std::vector<std::u16string> texts = MenuTexts(menu);
  ASSERT_GE(texts.size(), 10u);
  EXPECT_EQ(texts[0], u"receive");
  EXPECT_EQ(menu.items[0].command, 32855u);
  const auto undo = std::find(texts.begin(), texts.end(), u"&Undo");
  ASSERT_NE(undo, texts.end());
  EXPECT_EQ(*(undo - 1), u"-");
  EXPECT_TRUE(Grey(menu, 32848));   // nothing to undo yet
  EXPECT_FALSE(Grey(menu, 32854));  // select all
  Run(kClickOutside);
  EXPECT_EQ(Texts(), std::vector<std::string>{"receive"});
}

TEST_F(TextModuleTest, ANonWordCharacterUnderThePointerGetsNoSuggestions) {
  // Right-clicked on the emoji, or on a character of the first plane in its
  // place: no word is under the pointer, so only the edit items show, where
  // the pointer is, and the text is kept.
  const std::string page = R"({"fonts": {"D": {"base": "DejaVu Sans", "type": "composite", "encoding": "Identity-H"}},
    "pages": [{"width": 400, "height": 300, "objects": [{"type": "text", "text": "Hello \u041f\u0440\u0438\u0432\u0435\u0442 )";
  for (const char* sign : {"\U0001F600", "\u0416", "\u20ac"}) {
    SCOPED_TRACE(sign);
    Start(page + sign + R"( world", "font": "D", "size": 16, "matrix": [1, 0, 0, 1, 40, 200]}]}]})");
    const json before = Objects();
    Run("tool Pagewright_SelectTool\ndblclick 60 105\nchoose cancel\nrdown 175 105\nrup 175 105\n");
    const hostsim::PopupMenuRecord& menu = LastMenu();
    EXPECT_THAT(MenuTexts(menu), ElementsAre(u"&Undo", u"&Redo", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete",
                                             u"-", u"&Select All"));
    EXPECT_EQ(menu.position.x, 175);
    EXPECT_EQ(menu.position.y, 105);
    Run(kClickOutside);
    EXPECT_EQ(Objects(), before);
    EXPECT_THAT(UndoList(), IsEmpty());
    TearDown();
  }
}

TEST_F(TextModuleTest, AWordSpeltRightShowsOnlyTheSevenEditItemsAtThePointer) {
  Start(Page(Hello()));
  Run(std::string(kEditHello) + "choose cancel\nrdown 60 106\nrup 60 106\n");
  const hostsim::PopupMenuRecord& menu = LastMenu();
  EXPECT_THAT(MenuTexts(menu), ElementsAre(u"&Undo", u"&Redo", u"-", u"Cu&t", u"&Copy", u"&Paste", u"&Delete", u"-",
                                           u"&Select All"));
  EXPECT_EQ(menu.position.x, 60);
  EXPECT_EQ(menu.position.y, 106);
}

// ---- Ending through the host: save, close, zoom, the document callback

TEST_F(TextModuleTest, SavingOrZoomingEndsTheEditAndWritesItBack) {
  for (const char* action : {"save\n", "zoom 2\n", "rotate 90\n"}) {
    SCOPED_TRACE(action);
    Start(Page(Hello()));
    Run(std::string(kEditHello) + "key End\ntype !\n" + action);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Hello!"});
    EXPECT_EQ(UndoList().back(), "Edit Text object");
    TearDown();
  }
  // Closing the document with an edit open leaves nothing behind.
  Start(Page(Hello()));
  Run(std::string(kEditHello) + "key End\ntype !\nclose\n");
}

}  // namespace
}  // namespace pagewright::testing
