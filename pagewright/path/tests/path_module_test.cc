// The path module as the host sees it, loaded with the real plug-in
// (libpagewright.so): what it registers, the tables' words, its ribbon
// gallery or classic menu item and toolbars, and what a person's clicks on
// them do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hostsim/document_json.h"
#include "hostsim/host.h"
#include "hostsim/script.h"
#include "hostsim/ui_use.h"
#include "pagewright/host/host_records.h"

namespace pagewright {
namespace {

using hostsim::Host;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::ordered_json;

class PathModuleTest : public ::testing::Test {
 protected:
  // A host set up by the document's "host" section, with a document of two
  // pages and the real plug-in loaded.
  void Start(const std::string& host_section = "{}") {
    const json file = json::parse(R"({"host": )" + host_section +
                                  R"(, "pages": [{"width": 300, "height": 200, "objects": []}, {"width": 300, "height": 200, "objects": []}]})");
    std::string error;
    host_.reset();  // one host at a time
    hostsim::HostOptions options;
    ASSERT_TRUE(hostsim::ReadHostOptions(file, &options, &error)) << error;
    host_ = std::make_unique<Host>(options);
    ASSERT_TRUE(hostsim::ApplyHostSettings(file, host_.get(), &error)) << error;
    ASSERT_TRUE(host_->LoadPlugIn(PAGEWRIGHT_PLUGIN)) << ::testing::PrintToString(host_->errors());
    ASSERT_TRUE(hostsim::LoadDocument(file, "d", host_.get(), &document_, &error)) << error;
    host_->SetActiveDocument(document_);
  }
  void TearDown() override {
    if (host_ && host_->plugin_state() == hostsim::PlugInState::Initialised) Unload();
  }
  // Unloads the plug-in, which must leave no fault and nothing behind.
  void Unload() {
    host_->UnloadPlugIn();
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_THAT(host_->handles().LivePlugInHandles(), IsEmpty());
  }
  // Performs script actions; false with the reason when one is refused.
  bool Run(const std::string& script, std::string* why = nullptr) {
    std::vector<hostsim::ScriptAction> actions;
    std::string error;
    if (!hostsim::ParseScript(script, &actions, &error) || !hostsim::RunScript(actions, host_.get(), &error)) {
      if (why != nullptr) *why = error;
      return false;
    }
    return true;
  }
  std::string ActiveTool() const { return host_->active_tool() != nullptr ? host_->active_tool()->name : ""; }
  const hostsim::Tool* Tool(const std::string& name) const { return host_->registries().FindRegisteredTool(name); }
  hostsim::RibbonElement* Gallery() const {
    const std::vector<hostsim::RibbonElement*> found = host_->ribbon().FindElements("Button_Shapes");
    return found.size() == 1 ? found.front() : nullptr;
  }
  hostsim::Toolbar* Toolbar(const std::string& name) const { return host_->classic_ui().FindToolbar(name); }
  // The shell's own classic items, buttons and toolbar: left out, as these
  // tests watch the module's.
  static bool IsShells(const std::string& name) {
    static const std::set<std::string> kNames = {
        "EditObject", "Shear",   "Clip",       "NoSepreator", "ShapeFormat", "ClipSepreator", "EditClip",
        "ClearClip",  "Ellipse", "RRectangle", "Polygon",     "Curve",       "Drawing",       "Rectangle"};
    return kNames.count(name) != 0 || name.rfind("Edit_Panel_", 0) == 0 || name.rfind("ShapeFMT_", 0) == 0;
  }
  static std::vector<std::string> Names(const hostsim::Toolbar& toolbar) {
    std::vector<std::string> names;
    for (const auto& button : toolbar.buttons) {
      if (!IsShells(button->name)) names.push_back(button->name);
    }
    return names;
  }
  static std::vector<std::string> Names(const hostsim::Menu& menu) {
    std::vector<std::string> names;
    for (const auto& item : menu.items) {
      if (!IsShells(item->name)) names.push_back(item->name);
    }
    return names;
  }
  size_t ModuleToolbarCount() const {
    size_t count = 0;
    for (const auto& toolbar : host_->classic_ui().toolbars()) count += IsShells(toolbar->name) ? 0 : 1;
    return count;
  }
  hostsim::Menu* TouchUp() const {
    hostsim::Menu* edit = host_->classic_ui().FindMenu("Edit");
    for (const auto& item : edit->items) {
      if (item->name == "TouchUp") return item->sub_menu.get();
    }
    return nullptr;
  }
  bool Checked(const hostsim::UiCommand& command) { return hostsim::IsCommandChecked(*host_, command); }
  size_t CountEvents(const std::string& text) const {
    return static_cast<size_t>(std::count(host_->events().begin(), host_->events().end(), text));
  }

  std::unique_ptr<Host> host_;
  hostsim::Document* document_ = nullptr;
};

constexpr char kClassic[] = R"({"ui": "classic",
    "menus": {"Edit": ["Undo", {"name": "TouchUp", "items": ["AddText", "AddImageFromFile", "EditPath"]}]},
    "toolbars": {"Edit": ["Select", "AddNewText", "AddNewImage", "Crop"]}})";

// ---- What the module registers and the words of its tables

int CallOwner(const void* table, size_t word, void* owner) { return RecordCallback<int (*)(void*)>(table, word)(owner); }
int CallMouse(const void* table, size_t word, void* owner) {
  return RecordCallback<ToolMouseFn>(table, word)(owner, nullptr, 0, 0, 0);
}
int CallKey(const void* table, size_t word, void* owner) {
  return RecordCallback<ToolKeyFn>(table, word)(owner, 65, 1, 0);
}

// The words of a table that are not zero.
std::vector<size_t> FilledWords(const void* table, size_t words) {
  std::vector<size_t> filled;
  for (size_t word = 2; word < words; ++word) {
    if (RecordWord(table, word) != 0) filled.push_back(word);
  }
  return filled;
}

TEST_F(PathModuleTest, RegistersThreeToolsTwoHandlersAndTheirWords) {
  Start();
  const hostsim::Tool* path = Tool("Pagewright_PathTool");
  const hostsim::Tool* clip = Tool("Pagewright_ClipPathTool");
  const hostsim::Tool* draw = Tool("Pagewright_DrawPathTool");
  ASSERT_TRUE(path && clip && draw);
  EXPECT_EQ(path->selection_handler, "Pagewright_SelectPathTool");
  EXPECT_EQ(clip->selection_handler, "Pagewright_SelectPathTool");
  EXPECT_EQ(draw->selection_handler, "");
  EXPECT_EQ(path->object_handler, "");

  void* module = path->callbacks.owner;
  ASSERT_NE(module, nullptr);
  for (const hostsim::Tool* tool : {path, clip, draw}) {
    SCOPED_TRACE(tool->name);
    const ToolCallbacks& t = tool->callbacks;
    EXPECT_EQ(RecordWord(&t, 0), 23 * sizeof(void*));  // 92 bytes in a 32-bit build
    EXPECT_EQ(t.owner, module);
    EXPECT_EQ(FilledWords(&t, 23).size(), 21u);  // every word from 2 to 22
    EXPECT_EQ(CallOwner(&t, 2, module), 1);
    EXPECT_EQ(CallOwner(&t, 3, module), 1);
    EXPECT_EQ(CallOwner(&t, 10, module), 1);  // an editable document is open
    for (size_t word : {6, 7, 8}) EXPECT_EQ(CallKey(&t, word, module), 0) << word;
    for (size_t word : {11, 12, 14, 16}) EXPECT_EQ(CallMouse(&t, word, module), 1) << word;
    for (size_t word : {17, 18, 19, 20, 21, 22}) EXPECT_EQ(CallOwner(&t, word, module), 0) << word;
  }
  // The clip-path tool is the path tool with its own activation.
  for (size_t word = 0; word < 23; ++word) {
    if (word != 4) {
      EXPECT_EQ(RecordWord(&path->callbacks, word), RecordWord(&clip->callbacks, word)) << word;
    }
  }
  EXPECT_NE(RecordWord(&path->callbacks, 4), RecordWord(&clip->callbacks, 4));
  EXPECT_EQ(CallMouse(&path->callbacks, 13, module), 1);   // double click: nothing to finish
  EXPECT_EQ(CallMouse(&draw->callbacks, 13, module), 1);   // double click finishes a shape
  EXPECT_EQ(CallMouse(&draw->callbacks, 15, module), 0);   // the right button does nothing
  EXPECT_NE(RecordWord(&path->callbacks, 15), RecordWord(&draw->callbacks, 15));

  // The page-view handler: drawing, document changes and view changes.
  const auto& page_views = host_->registries().page_view_handlers;
  const auto own = std::find_if(page_views.begin(), page_views.end(), [&](const auto& h) { return h.owner == module; });
  ASSERT_NE(own, page_views.end());
  EXPECT_EQ(RecordWord(&*own, 0), 41 * sizeof(void*));  // 164 bytes
  EXPECT_THAT(FilledWords(&*own, 41), ElementsAre(4, 5, 6, 8, 16, 17, 19, 21));
  EXPECT_EQ(RecordWord(&*own, 6), RecordWord(&*own, 8));
  EXPECT_EQ(RecordWord(&*own, 17), RecordWord(&*own, 21));

  // The selection handler: its name and the Delete key.
  const auto& selections = host_->registries().selection_handlers;
  const auto selection = std::find_if(selections.begin(), selections.end(),
                                      [](const auto& h) { return h.name == "Pagewright_SelectPathTool"; });
  ASSERT_NE(selection, selections.end());
  EXPECT_EQ(RecordWord(&selection->callbacks, 0), 24 * sizeof(void*));  // 96 bytes
  EXPECT_EQ(selection->callbacks.owner, module);
  EXPECT_THAT(FilledWords(&selection->callbacks, 24), ElementsAre(2, 18));
  EXPECT_EQ(selection->callbacks.OnKeyDown(module, nullptr, 1, 46, 0), 0);  // nothing under the pointer
}

// ---- The ribbon

TEST_F(PathModuleTest, TheShapesGalleryJoinsTheEditPanel) {
  Start(R"({"ribbon": {"Ribbon_Category_Home": [], "Ribbon_Category_Edit": ["Edit_Panel_Other", "Edit_Panel_EDIT"]}})");
  hostsim::RibbonElement* gallery = Gallery();
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(gallery->panel->name, "Edit_Panel_EDIT");
  EXPECT_EQ(gallery->panel->title, u"");  // the host's own panel, found
  EXPECT_EQ(gallery->kind, kRibbonElementGallery);
  EXPECT_EQ(gallery->label, u"Add Shapes");
  EXPECT_EQ(gallery->title, u"Add Shape Objects");
  EXPECT_EQ(gallery->tooltip, u"Add new shapes object to current page");
  EXPECT_EQ(gallery->small_image.width, 16);
  EXPECT_EQ(gallery->small_image.height, 16);
  EXPECT_FALSE(gallery->large_image.present());
  EXPECT_EQ(gallery->mode, 3);
  EXPECT_EQ(gallery->columns, 1);
  ASSERT_EQ(gallery->groups.size(), 1u);
  const hostsim::RibbonItemGroup& group = gallery->groups[0];
  EXPECT_EQ(group.name, "Button_Shapes_Group");
  EXPECT_EQ(group.label, u"");
  EXPECT_EQ(group.strip.width, 216);
  EXPECT_EQ(group.strip.height, 24);
  EXPECT_EQ(group.item_width, 24);
  EXPECT_EQ(group.items.size(), 9u);
  // Without a free procedure: the client data is the module itself.
  ASSERT_TRUE(gallery->command.client_data);
  EXPECT_EQ(gallery->command.client_data->free, nullptr);
  EXPECT_EQ(gallery->command.data(), Tool("Pagewright_DrawPathTool")->callbacks.owner);
  Unload();
  // Only the shell's four type-filter items and the image editor's 28
  // command records have data to free.
  EXPECT_EQ(CountEvents("client data freed"), 4u + 28u);
}

TEST_F(PathModuleTest, WithoutTheEditPanelTheModuleAddsIt) {
  Start();
  hostsim::RibbonElement* gallery = Gallery();
  ASSERT_NE(gallery, nullptr);
  EXPECT_EQ(gallery->panel->name, "Edit_Panel_EDIT");
  EXPECT_EQ(gallery->panel->title, u"Add New Object");
  EXPECT_EQ(gallery->panel->category->name, "Ribbon_Category_Edit");
}

TEST_F(PathModuleTest, WithoutTheEditCategoryThereIsNoGallery) {
  Start(R"({"ribbon": {"Ribbon_Category_Home": ["Home_Panel_Edit"]}})");
  EXPECT_EQ(Gallery(), nullptr);
  EXPECT_THAT(host_->errors(), IsEmpty());
}

TEST_F(PathModuleTest, PickingAGalleryItemDrawsThatShapeAndChecksTheGallery) {
  Start();
  hostsim::RibbonElement* gallery = Gallery();
  ASSERT_NE(gallery, nullptr);
  EXPECT_FALSE(Checked(gallery->command));
  ASSERT_TRUE(Run("gallery Button_Shapes 3"));
  EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  EXPECT_EQ(gallery->selected_item, 3);
  EXPECT_TRUE(Checked(gallery->command));
  // Another item selected without running: the module still draws kind 3.
  gallery->selected_item = 5;
  EXPECT_FALSE(Checked(gallery->command));
  ASSERT_TRUE(Run("gallery Button_Shapes 5 Button_Shapes_Group"));
  EXPECT_TRUE(Checked(gallery->command));
  ASSERT_TRUE(Run("tool Pagewright_SelectTool"));
  EXPECT_FALSE(Checked(gallery->command));
  // A read-only document disables it; picking is refused.
  document_->read_only = true;
  std::string why;
  EXPECT_FALSE(Run("gallery Button_Shapes 1", &why));
  EXPECT_THAT(why, ::testing::HasSubstr("disabled"));
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
}

// ---- The classic menus and toolbars

TEST_F(PathModuleTest, ClassicModeAddsTheMenuItemTheShapeToolbarAndTheEditButton) {
  Start(kClassic);
  EXPECT_EQ(Gallery(), nullptr);
  // The text module's separator and item come first, appended at the end;
  // the image module's "AddImageFromFile" goes first, and "AddNewPath"
  // follows it.
  EXPECT_THAT(Names(*TouchUp()), ElementsAre("AddImageFromFile", "AddNewPath", "AddText", "AddImageFromFile", "EditPath",
                                             "TextSepreator", "AddNewText", "AddNewImage"));
  const hostsim::MenuItem& item = *TouchUp()->items[1];
  EXPECT_EQ(item.caption, u"Add Sha&pes");
  EXPECT_EQ(item.image.width, 16);

  hostsim::Toolbar* shape = Toolbar("Shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(shape->made_by_plugin);
  EXPECT_FALSE(shape->shown);
  EXPECT_EQ(shape->title, u"Shape");
  EXPECT_EQ(shape->shown_title, u"&Shape");
  struct Expected {
    const char* name;
    const char16_t* label;
    const char16_t* tooltip;
  } expected[] = {
      {"Shape_Line", u"Add Line", u"Add a new line shape object"},
      {"Shape_Rectangle", u"Add Rectangle", u"Add a new rectangle shape object"},
      {"Shape_Ellipse", u"Add Ellipse", u"Add a new ellipse shape object"},
      {"Shape_RoundRectangle", u"Add Round Rectangle", u"Add a new round rectangle shape object"},
      {"Shape_Polygon", u"Add Polygon", u"Add a closed shape with line segments"},
      {"Shape_Polyline", u"Add Polyline", u"Add a opend shape with line segments"},
      {"Shape_Bezier", u"Add Bezier", u"Add a opend shape with bezier segments"},
      {"Shape_CloseCurve", u"Add Close Bezier", u"Add a closed shape with bezier segments"},
      {"Shape_FreeCurve", u"Free Paint", u"Add a shape with freeform line segments"},
  };
  ASSERT_EQ(shape->buttons.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const hostsim::ToolButton& button = *shape->buttons[i];
    EXPECT_EQ(button.name, expected[i].name);
    EXPECT_EQ(button.label, expected[i].label);
    EXPECT_EQ(button.tooltip, expected[i].tooltip);
    EXPECT_EQ(button.image.width, 24);
    EXPECT_EQ(button.image.height, 24);
    EXPECT_FALSE(button.host_owned);
  }

  hostsim::Toolbar* edit = Toolbar("Edit");
  // The image module's button follows the first "AddNewText".
  EXPECT_THAT(Names(*edit),
              ElementsAre("Select", "AddNewText", "AddNewImage", "AddNewPath", "AddNewImage", "Crop", "AddNewText"));
  const hostsim::ToolButton& add = *edit->buttons[3];
  EXPECT_EQ(add.label, u"Add Shapes");
  EXPECT_EQ(add.tooltip, u"Add new shapes object to current page");
  EXPECT_EQ(add.image.width, 24);
  EXPECT_TRUE(add.host_owned);  // handed to the host with its toolbar
}

TEST_F(PathModuleTest, AddNewPathFindsItsPlaceOrGoesFirstAndLast) {
  struct Case {
    const char* touch_up;
    const char* edit;
    std::vector<std::string> menu;
    std::vector<std::string> toolbar;
  } cases[] = {
      // The text module's entries come first: its menu item and separator
      // last in the menu, its button last in the toolbar (no "SpellCheck").
      // The image module's come next: "AddImageFromFile" first in the menu,
      // "AddNewImage" after the first "AddNewText"; the first of each of
      // these names places "AddNewPath".
      {R"(["AddImageFromFile"])", R"(["AddNewText", "X"])",
       {"AddImageFromFile", "AddNewPath", "AddImageFromFile", "TextSepreator", "AddNewText", "AddNewImage"},
       {"AddNewText", "AddNewImage", "AddNewPath", "X", "AddNewText"}},
      {R"(["A", "B"])", R"(["X", "AddNewImage", "AddNewText"])",
       {"AddImageFromFile", "AddNewPath", "A", "B", "TextSepreator", "AddNewText", "AddNewImage"},
       {"X", "AddNewImage", "AddNewPath", "AddNewText", "AddNewImage", "AddNewText"}},
      {"[]", R"(["X", "Y"])", {"AddImageFromFile", "AddNewPath", "TextSepreator", "AddNewText", "AddNewImage"},
       {"X", "Y", "AddNewText", "AddNewImage", "AddNewPath"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    Start(std::string(R"({"ui": "classic", "menus": {"Edit": [{"name": "TouchUp", "items": )") + c.touch_up +
          R"(}]}, "toolbars": {"Edit": )" + c.edit + "}}");
    EXPECT_EQ(Names(*TouchUp()), c.menu);
    EXPECT_EQ(Names(*Toolbar("Edit")), c.toolbar);
    Unload();
  }
}

TEST_F(PathModuleTest, WithoutTheirPlacesNothingIsAddedThere) {
  // No "TouchUp" submenu and no "Edit" toolbar: only the "Shape" toolbar
  // (beside the image module's "EditorImage").
  Start(R"({"ui": "classic", "menus": {"Edit": ["TouchUp"]}})");
  EXPECT_THAT(Names(*host_->classic_ui().FindMenu("Edit")), ElementsAre("TouchUp"));
  ASSERT_EQ(ModuleToolbarCount(), 2u);
  EXPECT_NE(Toolbar("EditorImage"), nullptr);
  EXPECT_EQ(Toolbar("Shape")->buttons.size(), 9u);
  Unload();
}

TEST_F(PathModuleTest, TheFirstAddNewPathShowsTheShapeToolbarAndDrawsLines) {
  Start(kClassic);
  hostsim::Toolbar* shape = Toolbar("Shape");
  std::string why;
  EXPECT_FALSE(Run("button Shape Shape_Ellipse", &why));  // hidden
  EXPECT_THAT(why, ::testing::HasSubstr("hidden"));
  ASSERT_TRUE(Run("menu Edit TouchUp AddNewPath"));
  EXPECT_TRUE(shape->shown);
  EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  EXPECT_TRUE(Checked(shape->buttons[0]->command));  // line, kind 0
  EXPECT_FALSE(Checked(TouchUp()->items[1]->command));
  // Now the toolbar's buttons pick their kinds; "AddNewPath" keeps the kind.
  ASSERT_TRUE(Run("button Shape Shape_Ellipse"));
  EXPECT_TRUE(Checked(shape->buttons[2]->command));  // ellipse, kind 3
  EXPECT_FALSE(Checked(shape->buttons[0]->command));
  ASSERT_TRUE(Run("tool Pagewright_SelectTool\nbutton Edit AddNewPath"));
  EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
  EXPECT_TRUE(Checked(shape->buttons[2]->command));
}

TEST_F(PathModuleTest, ReleaseTakesItsOwnOutAndLeavesTheHostsButton) {
  Start(kClassic);
  ASSERT_TRUE(Run("menu Edit TouchUp AddNewPath"));
  Unload();
  // The module's own: the menu item, the "Shape" toolbar's buttons from the
  // last, and the toolbar; the "Edit" toolbar's button stays.
  std::vector<std::string> released;
  for (const std::string& event : host_->events()) {
    const size_t quote = event.find("released \"");
    if (quote == std::string::npos) continue;
    const std::string name = event.substr(quote + 10, event.size() - quote - 11);
    // The image module's entries are its own tests' concern.
    const bool image_editors = name.rfind("Image_", 0) == 0 || name.rfind("Spearate", 0) == 0 ||
                               name == "EditorImage" || name == "AddNewImage" || name == "AddImageFromFile";
    if (!IsShells(name) && !image_editors) released.push_back(event);
  }
  // The text module goes first and takes out its menu item.
  ASSERT_EQ(released.size(), 12u);
  EXPECT_EQ(released[0], "menu item released \"AddNewText\"");
  EXPECT_EQ(released[1], "menu item released \"AddNewPath\"");
  EXPECT_EQ(released[2], "toolbar button released \"Shape_FreeCurve\"");
  EXPECT_EQ(released[10], "toolbar button released \"Shape_Line\"");
  EXPECT_EQ(released[11], "toolbar released \"Shape\"");
  EXPECT_THAT(Names(*TouchUp()), ElementsAre("AddText", "AddImageFromFile", "EditPath", "TextSepreator"));
  EXPECT_EQ(Toolbar("Shape"), nullptr);
  EXPECT_THAT(Names(*Toolbar("Edit")),
              ElementsAre("Select", "AddNewText", "AddNewImage", "AddNewPath", "AddNewImage", "Crop", "AddNewText"));
  // Eleven client data of the module's, each freed once: the host's two
  // before the exit, the module's nine with their buttons; beside them the
  // shell's ten (four type filters, six clip shapes) and the image module's
  // 26 (23 buttons of its toolbar, two menu items, the "Edit" toolbar's
  // button). None was freed twice (ASan).
  EXPECT_EQ(CountEvents("client data freed"), 47u);
  EXPECT_EQ(host_->registries().tools.size(), 0u);
}

TEST_F(PathModuleTest, TheResultShowsTheRibbonMenusAndToolbars) {
  Start(kClassic);
  ASSERT_TRUE(Run("menu Edit TouchUp AddNewPath"));
  const json toolbars = hostsim::ToolbarsToJson(*host_);
  // "Edit", the image module's "EditorImage", "Shape" and the shell's
  // "ShapeFormat".
  ASSERT_EQ(toolbars.size(), 4u);
  EXPECT_EQ(toolbars[2]["name"], "Shape");
  EXPECT_EQ(toolbars[2]["shown"], true);
  EXPECT_EQ(toolbars[2]["buttons"][0]["checked"], true);
  EXPECT_EQ(toolbars[2]["buttons"][0]["image"], json({24, 24}));
  EXPECT_EQ(hostsim::RibbonToJson(*host_), nullptr);
  EXPECT_EQ(hostsim::MenusToJson(*host_)[0]["items"][1]["items"][1]["caption"], "Add Sha&pes");
}

}  // namespace
}  // namespace pagewright
