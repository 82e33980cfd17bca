// The image editor in a host without a ribbon, with the real plug-in
// (libpagewright.so): the toolbar "EditorImage", the Edit > TouchUp items,
// the "Edit" toolbar's button, the host's toolbars hidden and given back
// around an edit, the host commands that stay allowed while it runs, and what
// the plug-in takes back when it goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "hostsim/ops.h"
#include "hostsim/ui_use.h"
#include "pagewright/image/module_toolbar.h"
#include "pagewright/image/image_module.h"
#include "pagewright/path/tests/plugin_host.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using json = nlohmann::ordered_json;

// Host commands carried by the host's own items and buttons.
constexpr char kHost[] = R"({"ui": "classic",
  "menus": {
    "File": [{"name": "NewDocument", "command": 46010, "items": [
                {"name": "Blank", "command": 46011},
                {"name": "More", "command": 46014, "items": [{"name": "Scanner", "command": 46012}]}]},
             {"name": "Close", "command": 46013}],
    "Edit": [{"name": "Undo", "command": 46001}, {"name": "Redo", "command": 46002},
             {"name": "Copy", "command": 46003}, {"name": "TouchUp", "items": ["EditObject"]}]},
  "toolbars": {
    "Edit": [{"name": "Undo", "command": 46021}, {"name": "Redo", "command": 46022},
             {"name": "Cut", "command": 46023}],
    "Convert": [{"name": "FromFile", "command": 46031}, {"name": "From Multiple Files", "command": 46032},
                {"name": "Create From Blank Page", "command": 46033},
                {"name": "Create From Clipboard", "command": 46034},
                {"name": "CreateFromScanner", "command": 46035}, {"name": "Other", "command": 46036}],
    "View": ["Zoom"]}})";

// A 20 x 20 grey picture on a 300 x 300 page; a double click at (150, 150)
// opens it in the editor.
std::string Document(const std::string& host = kHost) {
  std::string rows;
  for (int y = 0; y < 20; ++y) {
    rows += y == 0 ? "[" : ",[";
    for (int x = 0; x < 20; ++x) rows += x == 0 ? "8421504" : ",8421504";
    rows += "]";
  }
  return R"({"host": )" + host + R"(, "pages": [{"width": 300, "height": 300, "objects": [
    {"type": "image", "format": 24, "pixels": [)" +
         rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})";
}
constexpr char kOpenImage[] = "tool Pagewright_SelectTool\ndblclick 150 150";

class ClassicToolbarTest : public testing::PlugInHostTest {
 protected:
  const hostsim::Toolbar* Toolbar(const std::string& name) const { return host_->classic_ui().FindToolbar(name); }
  json ToolbarJson(const std::string& name) const {
    for (const json& toolbar : hostsim::ToolbarsToJson(*host_)) {
      if (toolbar["name"] == name) return toolbar;
    }
    return nullptr;
  }
  std::map<std::string, bool> Shown() const {
    std::map<std::string, bool> shown;
    for (const auto& toolbar : host_->classic_ui().toolbars()) shown[toolbar->name] = toolbar->shown;
    return shown;
  }
  static const ImageCommandRecord* Record(const hostsim::UiCommand& command) {
    return static_cast<const ImageCommandRecord*>(command.data());
  }
  // The view pane's filter during an edit: 1 when it disables the command.
  int Filter(int32_t command) {
    const ViewPaneCallbacks& pane = host_->registries().image_editing.view_panes.at(0);
    int32_t enabled = -1;
    const uintptr_t state =
        host_->handles().Add(hostsim::HandleKind::CommandState, &enabled, hostsim::HandleOwner::Host, "command state");
    const int answer = pane.OnCommand(pane.owner, reinterpret_cast<ZPD_Document>(document_->handle()), command, -1,
                                      reinterpret_cast<ZPD_CommandState>(state));
    host_->handles().Destroy(state);
    EXPECT_EQ(enabled, answer == 1 ? 0 : -1) << command;
    return answer;
  }
  json TouchUpJson() const {
    for (const json& menu : hostsim::MenusToJson(*host_)) {
      for (const json& item : menu["items"]) {
        if (item["name"] == "TouchUp") return item["items"];
      }
    }
    return nullptr;
  }
  size_t Events(const std::string& text) const {
    return static_cast<size_t>(std::count(host_->events().begin(), host_->events().end(), text));
  }
};

TEST_F(ClassicToolbarTest, TheEditorToolbarHoldsItsTwentyEightEntriesInOrder) {
  Start(Document());
  struct Entry {
    const char* name;
    const char* label;
    const char* tooltip;
    int32_t command;  // 0: a separator
    bool drop_down;
  };
  const Entry kEntries[] = {
      {"Image_Clipboard_Save", "Save to File ...", "Save to File ...", 74, false},
      {"Image_Clipboard_Copy", "Copy", "Copy", 71, false},
      {"Image_Clipboard_Paste", "Paste", "Paste", 72, false},
      {"Spearate5", "", "", 0, false},
      {"Image_Tools_Color", "Set Paint Color", "Set paint color", 2, false},
      {"Image_Tools_Select", "Rectangular Marquee",
       "Draw rectangular selection or move selection outline . Use Ctrl for additional options .", 1, false},
      {"Image_Tools_Magic", "Magic Wand",
       "Click to select adjacent pixels of similar color or move selection outline. Use Ctrl for additional "
       "options.",
       4, true},
      {"Image_Tools_Pipette", "Eyedropper",
       "Click image to choose new foreground color. Use Ctrl for additional options.", 5, false},
      {"Image_Tools_Slice", "Cut Out", "Cut Out", 13, false},
      {"Image_Tools_ColorFill", "Paint Bucket", "Click on desired image area to fill with foreground color.", 9,
       false},
      {"Image_Tools_Brush16", "Brush", "Click and drag to paint using foreground color.", 6, false},
      {"Image_Tools_Stamp", "Clone Stamp", "Click and drag to create duplicate. Use Ctrl for additional options.",
       7, false},
      {"Image_Tools_Eraser", "Eraser", "Click and drag to erase to background color.", 10, false},
      {"Image_Tools_BandAid", "Spot Healing Brush",
       "Ctrl-click to define a source, and then click and drag to paint.", 14, false},
      {"Image_Tools_Dodge", "Dodge", "Click and drag to lighten.", 15, false},
      {"Image_Tools_Darken", "Burn", "Click and drag to darken.", 11, false},
      {"Spearate2", "", "", 0, false},
      {"Image_Images_Replace", "Replace", "Replace", 42, false},
      {"Image_Images_FlipHori", "Flip Horizontally", "Flip Horizontally", 43, false},
      {"Image_Images_FlipVert", "Flip Vertically", "Flip Vertically", 44, false},
      {"Spearate4", "", "", 0, false},
      {"Image_Filter_Filter", "Filter", "Filter", 61, true},
      {"Image_Tools_Brush", "Set Brush Attribute", "Set brush tools attribute", 3, true},
      {"Spearate3", "", "", 0, false},
      {"Image_Other_ShowTaskPanel", "Hide Function Panel", "Hide Function Panel", 101, false},
      {"Spearate1", "", "", 0, false},
      {"Image_Close_Close", "Exit without Saving", "Close image editor without saving", 31, false},
      {"Image_Close_Apply", "Save and Exit", "Save and close image editor", 32, false},
  };
  const json toolbar = ToolbarJson("EditorImage");
  ASSERT_FALSE(toolbar.is_null());
  EXPECT_EQ(toolbar["title"], "Image Editor");
  EXPECT_EQ(toolbar["shownTitle"], "Image Edit&or");
  EXPECT_EQ(toolbar["shown"], false);  // until an edit starts
  EXPECT_EQ(toolbar["madeByPlugIn"], true);
  const hostsim::Toolbar* model = Toolbar("EditorImage");
  ASSERT_EQ(model->buttons.size(), std::size(kEntries));
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    const Entry& entry = kEntries[i];
    const json& button = toolbar["buttons"][i];
    const hostsim::UiCommand& command = model->buttons[i]->command;
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(button["name"], entry.name);
    EXPECT_EQ(button["label"], entry.label);
    EXPECT_EQ(button["tooltip"], entry.tooltip);
    if (entry.command == 0) {
      EXPECT_EQ(button["separator"], true);
      EXPECT_EQ(command.data(), nullptr);
      continue;
    }
    EXPECT_EQ(button["image"], json({24, 24}));
    ASSERT_NE(Record(command), nullptr);
    EXPECT_EQ(Record(command)->command, entry.command);
    EXPECT_NE(Record(command)->module, nullptr);
    EXPECT_NE(Record(command)->toolbar, nullptr);
    EXPECT_NE(command.execute, nullptr);
    EXPECT_NE(command.enabled, nullptr);
    EXPECT_NE(command.checked, nullptr);
    EXPECT_EQ(command.drop_down != nullptr, entry.drop_down);
  }
}

TEST_F(ClassicToolbarTest, TheTouchUpItemsFollowAddNewTextAndTheEditToolbarButtonFollowsItsButton) {
  Start(Document());
  // The text module puts its separator and "AddNewText" last; "AddNewImage"
  // follows it, and "AddImageFromFile", inserted after that and again at 0,
  // ends first, once. (The path module's item comes in at 1 after them.)
  const json touch_up = TouchUpJson();
  std::vector<std::string> names;
  for (const json& item : touch_up) names.push_back(item["name"]);
  EXPECT_THAT(names, ElementsAre("AddImageFromFile", "AddNewPath", "EditObject", "TextSepreator", "AddNewText",
                                 "AddNewImage"));
  EXPECT_EQ(touch_up[0]["caption"], "Image Object From &File");
  EXPECT_EQ(touch_up[0]["image"], json({16, 16}));
  EXPECT_EQ(touch_up[5]["caption"], "&New Image Object");
  EXPECT_EQ(touch_up[5]["image"], json({16, 16}));
  const hostsim::Menu& sub = *host_->classic_ui().FindMenu("Edit")->items[3]->sub_menu;
  EXPECT_EQ(Record(sub.items[0]->command)->command, 103);
  EXPECT_EQ(Record(sub.items[5]->command)->command, 102);
  for (const size_t i : {size_t{0}, size_t{5}}) {
    EXPECT_NE(sub.items[i]->command.execute, nullptr);
    EXPECT_NE(sub.items[i]->command.enabled, nullptr);
    EXPECT_NE(sub.items[i]->command.checked, nullptr);
  }

  std::vector<std::string> buttons;
  const json edit_toolbar = ToolbarJson("Edit");
  for (const json& button : edit_toolbar["buttons"]) buttons.push_back(button["name"]);
  const size_t text = std::find(buttons.begin(), buttons.end(), "AddNewText") - buttons.begin();
  ASSERT_LT(text + 1, buttons.size());
  EXPECT_EQ(buttons[text + 1], "AddNewImage");
  const json& button = edit_toolbar["buttons"][text + 1];
  EXPECT_EQ(button["label"], "Add Images");
  EXPECT_EQ(button["tooltip"], "Add Image Object");
  EXPECT_EQ(button["image"], json({24, 24}));
  EXPECT_EQ(button["hostOwned"], true);
  const hostsim::UiCommand& command = Toolbar("Edit")->buttons[text + 1]->command;
  EXPECT_EQ(Record(command)->command, 104);
  EXPECT_EQ(command.execute, nullptr);
  EXPECT_NE(command.drop_down, nullptr);
}

TEST_F(ClassicToolbarTest, AnEditShowsOnlyTheEditorToolbarAndItsEndGivesBackEveryOther) {
  Start(Document());
  const std::map<std::string, bool> before = Shown();
  ASSERT_EQ(before.at("EditorImage"), false);
  ASSERT_EQ(before.at("View"), true);
  // One of the plug-in's toolbars is hidden before the edit and stays so.
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& t) { return !t.second; }));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Run(kOpenImage);
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    for (const auto& [name, shown] : Shown()) EXPECT_EQ(shown, name == "EditorImage") << name;
    EXPECT_EQ(Events("toolbar activated \"EditorImage\""), static_cast<size_t>(round + 1));
    Run("tool Pagewright_SelectTool");
    EXPECT_EQ(Shown(), before);
  }
}

TEST_F(ClassicToolbarTest, ThePanelToggleFollowsTheSidePanel) {
  Start(Document());
  const hostsim::ToolButton* toggle = Toolbar("EditorImage")->buttons[24].get();
  ASSERT_EQ(toggle->name, "Image_Other_ShowTaskPanel");
  const std::vector<uint8_t> shown_picture = toggle->image.pixels;  // 1145, as built
  Run(kOpenImage);
  ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  EXPECT_EQ(toggle->label, u"Hide Function Panel");
  EXPECT_EQ(toggle->image.pixels, shown_picture);
  // The host hides the panel: the toggle offers to show it, with the other
  // picture; shown again, it offers to hide it.
  hostsim::ops::HostAppShowPanel("IE_ImageEditor", 0);
  EXPECT_EQ(toggle->label, u"Show Function Panel");
  EXPECT_EQ(toggle->tooltip, u"Show Function Panel");
  EXPECT_EQ(toggle->image.width, 24);
  EXPECT_NE(toggle->image.pixels, shown_picture);
  hostsim::ops::HostAppShowPanel("IE_ImageEditor", 1);
  EXPECT_EQ(toggle->label, u"Hide Function Panel");
  EXPECT_EQ(toggle->image.pixels, shown_picture);
  Run("tool Pagewright_SelectTool");
}

TEST_F(ClassicToolbarTest, AToolbarTheHostDropsDuringAnEditIsNotTouchedAtItsEnd) {
  Start(Document());
  Run(kOpenImage);
  ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  host_->classic_ui().ReleaseToolbar(*host_, host_->classic_ui().FindToolbar("View"));
  Run("tool Pagewright_SelectTool");
  // The others come back; no stale handle was used (the fixture's teardown
  // checks the host's faults).
  EXPECT_EQ(Toolbar("Edit")->shown, true);
  EXPECT_EQ(Toolbar("EditorImage")->shown, false);
}

TEST_F(ClassicToolbarTest, DuringAnEditTheHostsUndoNewAndCreateCommandsStayAllowed) {
  Start(Document());
  Run(kOpenImage);
  ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  // Allowed: Edit > Undo and Redo, the Edit toolbar's Undo and Redo, File >
  // NewDocument and the items of its submenus without a submenu, the Convert
  // toolbar's five create buttons.
  for (const int32_t command : {46001, 46002, 46021, 46022, 46010, 46011, 46012, 46031, 46032, 46033, 46034, 46035}) {
    EXPECT_EQ(Filter(command), 0) << command;
  }
  // Disabled: the rest of the host's elements, and a submenu's own item.
  for (const int32_t command : {46003, 46013, 46014, 46023, 46036, 46099}) EXPECT_EQ(Filter(command), 1) << command;
}

TEST_F(ClassicToolbarTest, LeavingReleasesTheEditorsEntriesButNotWhatTheHostHolds) {
  Start(Document());
  // A button of the host's own in the editor's toolbar.
  hostsim::ToolButton* host_button =
      host_->classic_ui().AddButton(const_cast<hostsim::Toolbar*>(Toolbar("EditorImage")), "HostButton");
  ASSERT_TRUE(host_button->host_owned);
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ::testing::IsEmpty());
  std::vector<std::string> released;
  for (const std::string& event : host_->events()) {
    if (event.rfind("toolbar button released ", 0) == 0) released.push_back(event.substr(24));
  }
  // Last to first; the host's button is left to the toolbar's release.
  const std::vector<std::string> expected = {
      "\"Image_Close_Apply\"", "\"Image_Close_Close\"", "\"Spearate1\"", "\"Image_Other_ShowTaskPanel\"",
      "\"Spearate3\"", "\"Image_Tools_Brush\"", "\"Image_Filter_Filter\"", "\"Spearate4\"",
      "\"Image_Images_FlipVert\"", "\"Image_Images_FlipHori\"", "\"Image_Images_Replace\"", "\"Spearate2\"",
      "\"Image_Tools_Darken\"", "\"Image_Tools_Dodge\"", "\"Image_Tools_BandAid\"", "\"Image_Tools_Eraser\"",
      "\"Image_Tools_Stamp\"", "\"Image_Tools_Brush16\"", "\"Image_Tools_ColorFill\"", "\"Image_Tools_Slice\"",
      "\"Image_Tools_Pipette\"", "\"Image_Tools_Magic\"", "\"Image_Tools_Select\"", "\"Image_Tools_Color\"",
      "\"Spearate5\"", "\"Image_Clipboard_Paste\"", "\"Image_Clipboard_Copy\"", "\"Image_Clipboard_Save\""};
  // Other modules release buttons of their own before and after.
  const auto first = std::find(released.begin(), released.end(), expected.front());
  ASSERT_NE(first, released.end());
  EXPECT_THAT(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
              ElementsAreArray(expected));
  EXPECT_EQ(std::count(released.begin(), released.end(), "\"HostButton\""), 0);
  EXPECT_EQ(Events("toolbar released \"EditorImage\""), 1u);
  EXPECT_EQ(Events("menu item released \"AddNewImage\""), 1u);
  EXPECT_EQ(Events("menu item released \"AddImageFromFile\""), 1u);
  // The "Edit" toolbar's button stays with the host, which frees its record.
  EXPECT_EQ(std::count(released.begin(), released.end(), "\"AddNewImage\""), 0);
  EXPECT_THAT(host_->handles().LivePlugInHandles(), ::testing::IsEmpty());
}

// The text module always puts "AddNewText" into a TouchUp menu it finds; the
// case without it is built again in the shell linked into the test.
class InProcessClassicTest : public testing::ShellTest {
 protected:
  InProcessClassicTest() : ShellTest(hostsim::HostOptions{hostsim::UserInterfaceMode::Classic}) {}
};

TEST_F(InProcessClassicTest, WithoutAddNewTextTheItemsGoFirst) {
  hostsim::ClassicUi& ui = host_.classic_ui();
  hostsim::Menu* touch_up = ui.AddSubMenu(ui.AddItem(ui.AddMenu("Edit"), "TouchUp"));
  ui.AddItem(touch_up, "EditObject");
  AddPage();
  Load();
  CIEModuleToolbar* toolbar = GetImageModule()->toolbar();
  ASSERT_NE(toolbar, nullptr);
  toolbar->ReleaseClassicUI();
  HostMenuItemRelease(HostMenuFindItem(testing::Handle<ZPD_Menu>(touch_up->handle), "AddNewText"));
  toolbar->BuildClassicUI();
  std::vector<std::string> names;
  for (const auto& item : touch_up->items) names.push_back(item->name);
  // "AddNewImage" at 0, "AddImageFromFile" at 1 and then at 0.
  EXPECT_THAT(names, ElementsAre("AddImageFromFile", "AddNewImage", "AddNewPath", "EditObject", "TextSepreator"));
}

}  // namespace
}  // namespace pagewright
