// The host's ribbon and classic menus and toolbars as a plug-in fills them
// through the host operations, the person's clicks on them (script
// actions), what the result shows of them; and the host services the path
// module needs: preferences, document callbacks, translations, strings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"
#include "hostsim/tests/test_plugin.h"
#include "hostsim/ui_use.h"
#include "pagewright/host/host_calls.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using json = nlohmann::ordered_json;

// What the plug-in's procedures saw, in order.
std::vector<std::string>& Journal() {
  // A function-local static, so every test in the process shares one journal; the fixture's
  // constructor empties it, and tests read it to see which procedures the host called and in what
  // order.
  static std::vector<std::string> journal;
  return journal;
}
// Client data: a name the procedures write down.
struct Named {
  // The host holds this through a void pointer and the procedures below cast it back, so any
  // client data handed to them must be a Named.
  std::string name;
};
// Records a click that reached the plug-in; a refused click (disabled element, hidden toolbar,
// missing item) leaves no entry.
void Execute(void* data) { Journal().push_back("run " + static_cast<Named*>(data)->name); }
// Answers 0 when the name holds "off" anywhere, so an element wired with "second off" is disabled.
int Enabled(void* data) { return static_cast<Named*>(data)->name.find("off") == std::string::npos ? 1 : 0; }
// Answers 1 when the name holds "on" anywhere: "first on" and "in mine on" read as checked, "first
// again" does not.
int Checked(void* data) { return static_cast<Named*>(data)->name.find("on") != std::string::npos ? 1 : 0; }
// The deleter passed with the client data; each call shows up as "free NAME", which is how the
// tests see when and how often the host releases data.
void Free(void* data) {
  Journal().push_back("free " + static_cast<Named*>(data)->name);
  // Deleted after the journal entry, since the entry reads the name from the object.
  delete static_cast<Named*>(data);
}
// Document callbacks get a Named owned by the test itself, so this one records but never deletes.
void OnDocument(void* data) { Journal().push_back("document " + static_cast<Named*>(data)->name); }

class UserInterfaceTest : public ::testing::Test {
 protected:
  // Clears what an earlier test left in the shared journal.
  UserInterfaceTest() { Journal().clear(); }
  // Each call makes a fresh host, replacing any earlier one, with one document of one page and one
  // view. The document is made active before the plug-in loads, so HostAppGetActiveDocument
  // answers it.
  void Load(HostOptions options = {}) {
    host_ = std::make_unique<Host>(options);
    document_ = host_->NewDocument("d");
    document_->AddPage(200, 100, 0);
    document_->AddView(1, 0);
    host_->SetActiveDocument(document_);
    // A fatal assertion in a helper returns only from the helper, so the calling test goes on with
    // whatever was loaded.
    ASSERT_TRUE(host_->LoadPlugIn(&TestPlugIn::Main));
  }
  // The plug-in's holdings are released here, so frees and leak reports reach the journal and
  // errors() only after this call.
  void Unload() { host_->UnloadPlugIn(); }
  // Because of the &&, a parse failure runs no action; *why holds the message of whichever step
  // failed.
  bool Run(const std::string& script, std::string* why) {
    std::vector<ScriptAction> actions;
    return ParseScript(script, &actions, why) && RunScript(actions, host_.get(), why);
  }
  // Adds the panel anew on each call, and a second call in the same host answers nullptr because
  // the name is taken. Tests that need the panel again look it up with
  // HostRibbonCategoryFindPanel.
  ZPD_RibbonPanel EditPanel() {
    ZPD_RibbonCategory edit = HostRibbonBarFindCategory(HostAppGetRibbonBar(), "Ribbon_Category_Edit");
    return HostRibbonCategoryAddPanel(edit, "Edit_Panel_EDIT", u"Edit", nullptr);
  }
  // A button with named client data and the three procedures.
  static void Wire(ZPD_RibbonElement element, const std::string& name) {
    // Calling Wire again on the same element replaces the client data, and the host frees the old
    // data with Free at that moment.
    HostRibbonElementSetClientData(element, new Named{name}, &Free);
    HostRibbonElementSetExecuteProc(element, &Execute);
    HostRibbonElementSetEnabledProc(element, &Enabled);
    HostRibbonElementSetCheckedProc(element, &Checked);
  }

  TestPlugIn plugin_;
  // Stays null until Load; Run and Unload need it set.
  std::unique_ptr<Host> host_;
  Document* document_ = nullptr;
};

// Quoted words keep blanks and "#", an unquoted "#" starts a comment, and "" gives one empty
// argument.
TEST(ScriptWordsTest, QuotedWordsHoldBlanksAndHashes) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("menu \"Edit\" \"Add Text\" \"a # b\"  # a comment\nribbon \"\"\n", &actions, &error))
      << error;
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_THAT(actions[0].args, ElementsAre("Edit", "Add Text", "a # b"));
  EXPECT_THAT(actions[1].args, ElementsAre(""));
  EXPECT_FALSE(ParseScript("\n ribbon \"Button_Shapes\n", &actions, &error));
  EXPECT_EQ(error, "script line 2: a quoted word is not closed");
  // A gallery's item must be a whole number, so "x" is refused at parse time.
  EXPECT_FALSE(ParseScript("gallery Button_Shapes x", &actions, &error));
  EXPECT_THAT(error, HasSubstr("whole number"));
}

TEST_F(UserInterfaceTest, RibbonElementsTheirClicksAndTheirClientData) {
  Load();
  ZPD_RibbonPanel panel = EditPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(EditPanel(), nullptr);  // a second panel of that name is refused
  // Index -1 appends; elements[0] of the JSON below confirms Second's place.
  ZPD_RibbonElement first = HostRibbonPanelAddElement(panel, 0, "First", u"First", -1);
  ZPD_RibbonElement off = HostRibbonPanelAddElement(panel, 0, "Second", u"Second", 0);  // in front
  Wire(first, "first on");
  Wire(off, "second off");
  EXPECT_EQ(HostRibbonPanelFindElement(panel, "Second"), off);
  // A plain button is no gallery, so both calls answer nullptr; for a gallery element both answer
  // the element itself.
  EXPECT_EQ(HostRibbonGalleryFromElement(first), nullptr);
  EXPECT_EQ(HostRibbonElementResolve(first), nullptr);

  std::string why;
  ASSERT_TRUE(Run("ribbon First", &why)) << why;
  // Second's Enabled answers 0, so the click fails without calling Execute; only "run first on"
  // reaches the journal.
  EXPECT_FALSE(Run("ribbon Second", &why));
  EXPECT_THAT(why, HasSubstr("\"Second\" is disabled"));
  EXPECT_FALSE(Run("ribbon Third", &why));
  EXPECT_THAT(Journal(), ElementsAre("run first on"));

  // The same name in another panel must be told apart by its path.
  ZPD_RibbonPanel other =
      HostRibbonCategoryAddPanel(HostRibbonBarFindCategory(HostAppGetRibbonBar(), "Ribbon_Category_Home"), "Home_P",
                                 u"", nullptr);
  Wire(HostRibbonPanelAddElement(other, 0, "First", u"", -1), "home");
  // Once two panels hold "First", the bare name is ambiguous and the click is refused until the
  // full path picks one.
  EXPECT_FALSE(Run("ribbon First", &why));
  EXPECT_THAT(why, HasSubstr("use CATEGORY/PANEL/NAME"));
  ASSERT_TRUE(Run("ribbon Ribbon_Category_Home/Home_P/First", &why)) << why;

  // Replacing client data frees the old; a copy sharing it frees it once.
  Wire(first, "first again");
  // Reaches into the host's own model, not the host calls, so that a second element shares First's
  // command object together with its client data.
  RibbonElement* copy = host_->ribbon().AddElement(host_->ribbon().FindCategory("Ribbon_Category_Home")->panels[0].get(),
                                                   0, "Copy", u"", -1);
  copy->command = host_->ribbon().FindElements("Ribbon_Category_Edit/Edit_Panel_EDIT/First")[0]->command;

  const json ribbon = RibbonToJson(*host_);
  // categories[1] is the Edit category here, and its elements run Second, then First.
  const json& edit_panel = ribbon["categories"][1]["panels"][0];
  EXPECT_EQ(edit_panel["name"], "Edit_Panel_EDIT");
  EXPECT_EQ(edit_panel["elements"][0]["name"], "Second");
  EXPECT_EQ(edit_panel["elements"][0]["enabled"], false);
  // First's data is now "first again", which holds no "on", so Checked answers 0.
  EXPECT_EQ(edit_panel["elements"][1]["checked"], false);  // "first again"
  Unload();
  // "free first on" comes from the rewiring before Unload and the rest come at Unload; "free first
  // again" appears once although First and Copy share that command.
  EXPECT_THAT(Journal(), ElementsAre("run first on", "run home", "free first on", "free home", "free second off",
                                     "free first again"));
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(UserInterfaceTest, GalleriesHoldGroupsAndASelection) {
  Load();
  // Kind 7 makes an element that the gallery calls accept, as the next two lines show, while kind
  // 0 gives a plain button.
  ZPD_RibbonElement gallery = HostRibbonPanelAddElement(EditPanel(), 7, "G", u"", -1);
  EXPECT_EQ(HostRibbonGalleryFromElement(gallery), gallery);
  EXPECT_EQ(HostRibbonElementResolve(gallery), gallery);
  HostRibbonGallerySetMode(gallery, 3);
  HostRibbonGallerySetColumns(gallery, 1);
  // No strip: a group without items.
  EXPECT_EQ(HostRibbonGalleryAddGroup(gallery, "Empty", u"", nullptr, 24), 1);
  EXPECT_EQ(HostRibbonGalleryAddGroup(gallery, "Bad", u"", nullptr, 0), 0);
  // Puts a group of three items into the model directly, since a group added without a strip has
  // none.
  host_->ribbon().FindElements("G")[0]->groups.push_back(RibbonItemGroup{"Three", u"", {}, 24, {{}, {}, {}}});
  Wire(gallery, "gallery");

  ZPD_ByteString group = HostByteStringNew();
  int32_t item = 7;
  // Without a selection it answers 0 and writes -1, overwriting the 7 the test put there.
  EXPECT_EQ(HostRibbonGalleryGetSelection(gallery, group, &item), 0);
  EXPECT_EQ(item, -1);
  std::string why;
  // With no group named, the first group is meant, and Empty has no items.
  EXPECT_FALSE(Run("gallery G 0", &why));  // its first group has no item 0
  EXPECT_THAT(why, HasSubstr("no item 0"));
  // No group is named Four, so this fails too.
  EXPECT_FALSE(Run("gallery G 0 Four", &why));
  // Item 2 is the last of Three's three items; this is the only click in the test that runs
  // Execute.
  ASSERT_TRUE(Run("gallery G 2 Three", &why)) << why;
  EXPECT_EQ(HostRibbonGalleryGetSelection(gallery, group, &item), 1);
  EXPECT_EQ(item, 2);
  HostByteStringDestroy(group);

  // Gallery operations on another kind of element are faults.
  ZPD_RibbonPanel panel =
      HostRibbonCategoryFindPanel(HostRibbonBarFindCategory(HostAppGetRibbonBar(), "Ribbon_Category_Edit"),
                                  "Edit_Panel_EDIT");
  // Gallery calls on a plain button, and an unknown kind, are recorded in errors() in call order
  // instead of stopping the test.
  HostRibbonGallerySetMode(HostRibbonPanelAddElement(panel, 0, "B", u"", -1), 1);
  EXPECT_EQ(HostRibbonPanelAddElement(panel, 5, "Unknown", u"", -1), nullptr);
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("item width 0"), HasSubstr("is not a gallery"),
                                           HasSubstr("unknown element kind 5")));
  EXPECT_EQ(Journal(), std::vector<std::string>{"run gallery"});
}

TEST_F(UserInterfaceTest, ClassicItemsAndButtonsTheirPlacesAndOwners) {
  Load(HostOptions{UserInterfaceMode::Classic});
  ClassicUi& ui = host_->classic_ui();
  // The host-owned menu and toolbar are made through the host's own model, so the plug-in finds
  // them by name.
  Menu* edit = ui.AddMenu("Edit");
  ui.AddItem(edit, "A");
  ui.AddItem(edit, "B");
  Toolbar* tools = ui.AddToolbar("Tools");
  tools->shown = true;
  ui.AddButton(tools, "Host");

  ZPD_Menu edit_menu = HostMenuBarFindMenu(HostAppGetMenuBar(), "Edit");
  ZPD_MenuItem item = HostMenuItemNew("Mine", u"&Mine", nullptr, 0, 0);
  HostMenuItemSetClientData(item, new Named{"item"}, &Free);
  HostMenuItemSetExecuteProc(item, &Execute);
  EXPECT_EQ(HostMenuGetItemIndex(edit_menu, item), -1);
  EXPECT_EQ(HostMenuGetItemIndex(edit_menu, nullptr), -1);
  // Edit holds A and B, so index 1 places Mine between them.
  ASSERT_EQ(HostMenuInsertItem(edit_menu, item, 1), 1);
  EXPECT_EQ(HostMenuGetItemIndex(edit_menu, item), 1);
  // It goes to the end (index 2), and the count stays 3.
  ASSERT_EQ(HostMenuInsertItem(edit_menu, item, -1), 1);  // inserted again: it moves
  EXPECT_EQ(HostMenuGetItemIndex(edit_menu, item), 2);
  EXPECT_EQ(edit->items.size(), 3u);

  ZPD_Toolbar mine = HostToolbarNew("MyBar", u"My Bar");
  EXPECT_EQ(HostToolbarNew("Tools", u""), nullptr);  // the host's name
  HostToolbarSetTitle(mine, u"&My Bar");
  ZPD_ToolButton in_mine = HostToolButtonNew("InMine", 0);
  ZPD_ToolButton in_host = HostToolButtonNew("InHost", 0);
  // Kind 1 makes a separator, which the script cannot click (below).
  ZPD_ToolButton separator = HostToolButtonNew("Sep", 1);
  HostToolButtonSetClientData(in_mine, new Named{"in mine on"}, &Free);
  HostToolButtonSetCheckedProc(in_mine, &Checked);
  HostToolButtonSetClientData(in_host, new Named{"in host"}, &Free);
  HostToolButtonSetExecuteProc(in_host, &Execute);
  // Both buttons are inserted at 0, so the separator ends up first and InMine second, which
  // buttons[1] below reads.
  HostToolbarInsertButton(mine, in_mine, 0);
  HostToolbarInsertButton(mine, separator, 0);
  HostToolbarInsertButton(HostAppGetToolbarByName("Tools"), in_host, 0);
  // Ownership follows the toolbar a button goes into: InMine sits in the plug-in's bar, InHost in
  // the host's Tools.
  EXPECT_EQ(HostToolButtonIsHostOwned(in_mine), 0);
  EXPECT_EQ(HostToolButtonIsHostOwned(in_host), 1);
  EXPECT_EQ(HostToolButtonIsHostOwned(HostToolbarFindButton(HostAppGetToolbarByName("Tools"), "Host")), 1);

  std::string why;
  // MyBar was never shown, so its buttons cannot be clicked yet.
  EXPECT_FALSE(Run("button MyBar InMine", &why));
  EXPECT_THAT(why, HasSubstr("hidden"));
  HostToolbarShow(mine);
  EXPECT_FALSE(Run("button MyBar Sep", &why));
  EXPECT_THAT(why, HasSubstr("separator"));
  // The two lines run in order, giving "run in host" before "run item".
  ASSERT_TRUE(Run("button Tools InHost\nmenu Edit Mine", &why)) << why;
  EXPECT_FALSE(Run("menu Edit Mine Deeper", &why));
  EXPECT_THAT(why, HasSubstr("no submenu"));
  // Classic mode has no ribbon at all.
  EXPECT_FALSE(Run("ribbon X", &why));
  EXPECT_THAT(why, HasSubstr("no ribbon"));

  const json toolbars = ToolbarsToJson(*host_);
  // toolbars[0] is the host's Tools, and the title keeps its "&" as given.
  EXPECT_EQ(toolbars[1]["name"], "MyBar");
  EXPECT_EQ(toolbars[1]["shownTitle"], "&My Bar");
  EXPECT_EQ(toolbars[1]["buttons"][1]["checked"], true);
  // Mine, moved to index 2, is reported as host-owned because it sits in the host's Edit menu.
  EXPECT_EQ(MenusToJson(*host_)[0]["items"][2]["owner"], "host");

  // The plug-in releases its toolbar (with its buttons); the host frees its
  // own holdings before the exit.
  HostToolbarRelease(mine);
  // Releasing MyBar freed InMine's data at once; the separator had none.
  EXPECT_THAT(Journal(), ElementsAre("run in host", "run item", "free in mine on"));
  Unload();
  // The item and InHost, placed in the host's menu and toolbar, are freed only at Unload.
  EXPECT_THAT(Journal(), ElementsAre("run in host", "run item", "free in mine on", "free item", "free in host"));
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(UserInterfaceTest, WhatThePlugInNeverPlacesIsReportedAsLeft) {
  Load(HostOptions{UserInterfaceMode::Classic});
  // Made but never placed or released, like the toolbar and the open language below; Unload
  // reports each one as left, in this order.
  HostMenuItemNew("Stray", u"", nullptr, 0, 0);
  HostToolbarNew("StrayBar", u"");
  HostLanguageOpen(reinterpret_cast<ZPD_ResourceModule>(uintptr_t{1}));
  Unload();
  EXPECT_THAT(host_->errors(),
              ElementsAre(HasSubstr("menu item Stray"), HasSubstr("toolbar StrayBar"), HasSubstr("language")));
}

TEST_F(UserInterfaceTest, NoProcedureIsCalledOnceThePlugInIsGone) {
  Load();
  ZPD_RibbonElement element = HostRibbonPanelAddElement(EditPanel(), 0, "E", u"", -1);
  HostRibbonElementSetEnabledProc(element, &Enabled);
  RibbonElement* kept = host_->ribbon().FindElements("E")[0];
  Unload();
  // After Unload the host refuses to call into the plug-in: the query answers false and records an
  // "outside its run" error instead of calling Enabled.
  EXPECT_FALSE(IsCommandEnabled(*host_, kept->command));
  EXPECT_THAT(host_->errors(), ElementsAre(HasSubstr("outside its run")));
}

TEST_F(UserInterfaceTest, PreferencesAreReadByTypeAndListedInOrder) {
  Load();
  Preferences& preferences = host_->preferences();
  preferences.Set("Cosmarel", "PathWidth", int32_t{-3});
  preferences.Set("Cosmarel", "PathStyle", std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0});
  preferences.Set("Cosmarel", "TextFont", std::u16string(u"Arial"));
  // Values are read by type: the integer comes back, while a string entry or an absent one answers
  // 0.
  EXPECT_EQ(HostAppGetProfileInt("Cosmarel", "PathWidth"), -3);
  EXPECT_EQ(HostAppGetProfileInt("Cosmarel", "TextFont"), 0);
  EXPECT_EQ(HostAppGetProfileInt("Cosmarel", "Absent"), 0);

  int32_t size = 0;
  // A null buffer asks only for the size: the call answers 1 and the whole 12 bytes.
  EXPECT_EQ(HostAppGetProfileBinary("Cosmarel", "PathStyle", nullptr, &size), 1);
  EXPECT_EQ(size, 12);
  uint8_t buffer[8] = {};
  // Too small a buffer gets the first 8 bytes and the whole size in *size; buffer[4] is the fifth
  // stored byte.
  size = 8;  // too small: what fits, and the whole size
  EXPECT_EQ(HostAppGetProfileBinary("Cosmarel", "PathStyle", buffer, &size), 1);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(buffer[4], 3);
  size = 8;
  // An integer entry is not a binary one: the call answers 0 and sets *size to 0.
  EXPECT_EQ(HostAppGetProfileBinary("Cosmarel", "PathWidth", buffer, &size), 0);
  EXPECT_EQ(size, 0);

  // Entries are counted per section and listed in the order they were set, so index 2 is TextFont
  // and index 3 is past the end.
  EXPECT_EQ(HostAppGetProfileCount("Cosmarel"), 3);
  EXPECT_EQ(HostAppGetProfileCount("Absent"), 0);
  ZPD_WideString name = HostWideStringNew();
  ASSERT_EQ(HostAppGetProfileEntry("Cosmarel", 2, name), 1);
  EXPECT_EQ(std::u16string(HostWideStringGetText(name)), u"TextFont");
  EXPECT_EQ(HostAppGetProfileEntry("Cosmarel", 3, name), 0);
  HostWideStringDestroy(name);
  Unload();
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(UserInterfaceTest, TheDocumentCallbackRunsOnceBeforeTheDocumentCloses) {
  Load();
  Named first{"first"}, second{"second"};
  const ZPD_Document document = HostAppGetActiveDocument();
  ASSERT_EQ(HostAppSetDocumentCallback(document, &OnDocument, &first), 1);
  // A second call for the same document replaces the first callback and its data rather than
  // adding one.
  ASSERT_EQ(HostAppSetDocumentCallback(document, &OnDocument, &second), 1);  // replaces
  Document* other = host_->NewDocument("other");
  // The other document's callback is set and then cleared, so it never runs.
  HostAppSetDocumentCallback(reinterpret_cast<ZPD_Document>(other->handle()), &OnDocument, &first);
  HostAppClearDocumentCallback(reinterpret_cast<ZPD_Document>(other->handle()));
  Unload();
  // Only the active document's callback ran, once, with the last data given.
  EXPECT_THAT(Journal(), ElementsAre("document second"));
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST(RibbonDocumentTest, TheDocumentDeclaresCategoriesAndPanels) {
  Host host;
  std::string error;
  const json file = json::parse(R"({"host": {"ribbon": {"Ribbon_Category_Home": ["Home_Panel_Edit"],
                                                        "Ribbon_Category_Edit": ["Edit_Panel_EDIT", "Edit_Panel_X"]}}})");
  // nlohmann's ordered_json keeps the keys in file order, and the categories come out in that
  // order.
  ASSERT_TRUE(ApplyHostSettings(file, &host, &error)) << error;
  std::vector<std::string> names;
  for (const auto& category : host.ribbon().categories()) {
    names.push_back(category->name);
    for (const auto& panel : category->panels) names.push_back("  " + panel->name);
  }
  // The format bar's category stays, last.
  EXPECT_THAT(names, ElementsAre("Ribbon_Category_Home", "  Home_Panel_Edit", "Ribbon_Category_Edit",
                                 "  Edit_Panel_EDIT", "  Edit_Panel_X", "Ribbon_Category_Format"));
  // The first declared category becomes the active one.
  EXPECT_EQ(host.ribbon().active_category()->name, "Ribbon_Category_Home");
  // An array, a string for panels and a non-string panel name are each refused with the same
  // message; the host from the successful call is reused.
  for (const char* bad : {R"({"host": {"ribbon": ["A"]}})", R"({"host": {"ribbon": {"A": "P"}}})",
                          R"({"host": {"ribbon": {"A": [1]}}})"}) {
    EXPECT_FALSE(ApplyHostSettings(json::parse(bad), &host, &error)) << bad;
    EXPECT_THAT(error, HasSubstr("host.ribbon: must be an object of categories")) << bad;
  }
}

}  // namespace
}  // namespace hostsim
