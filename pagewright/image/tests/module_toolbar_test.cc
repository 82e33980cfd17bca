// The image editor's ribbon category and command procedures, with the real
// plug-in in the simulated host: the tree the host holds against the
// editor's tables, what the procedures answer, and a person's use of the
// tools, the paint colour and the brush attributes.
#include "pagewright/image/module_toolbar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/ribbon.h"
#include "pagewright/path/tests/plugin_host.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;

// Converts the host's UTF-16 strings to UTF-8, so they compare against the narrow literals below
// and print readably when an expectation fails.
std::string Utf8(const std::u16string& text) { return platform::Utf8FromUtf16(text); }

// A 20 x 20 grey picture on a page: a double click with the select tool at
// (150, 150) opens it in the editor.
std::string PictureDocument(const std::string& fields = "") {
  // Builds 20 rows of 20 equal values, each row in brackets and joined by commas, giving the 20 x
  // 20 pixel array that the image object's "pixels" field takes.
  std::string rows;
  for (int y = 0; y < 20; ++y) {
    rows += y == 0 ? "[" : ",[";
    for (int x = 0; x < 20; ++x) rows += x == 0 ? "8421504" : ",8421504";
    rows += "]";
  }
  // The fields are spliced in straight after the opening brace, so a non-empty value must end with
  // a comma. For example, R"("readOnly": true, )" yields {"readOnly": true, "pages": ...}, and the
  // empty default yields {"pages": ...}.
  return R"({)" + fields + R"("pages": [{"width": 300, "height": 300, "objects": [
    {"type": "image", "format": 24, "pixels": [)" +
         rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})";
}

// SetUp starts a fresh host on the picture document for every test. Tests that need the editor
// call Open first, because the category, tool options and brush dialog only come alive while the
// image tool is active.
class ImageRibbonTest : public testing::PlugInHostTest {
 protected:
  void SetUp() override { Start(PictureDocument()); }
  void Open() {
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  }
  hostsim::RibbonCategory* Category() const { return host_->ribbon().FindCategory("Ribbon_Category_Image"); }
  // Returns an element only when exactly one element in the whole ribbon has that name. No match,
  // or a name found twice, gives nullptr.
  hostsim::RibbonElement* Element(const std::string& name) const {
    const std::vector<hostsim::RibbonElement*> found = host_->ribbon().FindElements(name);
    return found.size() == 1 ? found[0] : nullptr;
  }
  // The command's data is the plug-in's ImageCommandRecord. Only elements the plug-in built carry
  // one; the separator row's data is null.
  static const ImageCommandRecord* Record(const hostsim::RibbonElement& element) {
    return static_cast<const ImageCommandRecord*>(element.command.data());
  }
  // Both helpers ask the host to run the element's procedures now, so they report the plug-in's
  // current answer rather than a stored state.
  bool Enabled(const std::string& name) { return hostsim::IsCommandEnabled(*host_, Element(name)->command); }
  bool Checked(const std::string& name) { return hostsim::IsCommandChecked(*host_, Element(name)->command); }
  // The names of the category's tool elements that show checked.
  std::vector<std::string> CheckedTools() {
    std::vector<std::string> out;
    for (hostsim::RibbonElement* element : hostsim::AllElements(*Category()->FindPanel("Ribbon_Panel_Image_Tools"))) {
      if (hostsim::IsCommandChecked(*host_, element->command)) out.push_back(element->name);
    }
    return out;
  }
  // Reaches the plug-in's toolbar object through the record of the first "Image_Tools_Brush"
  // element, so it only works after Start has built the ribbon.
  CIEModuleToolbar* Toolbar() const { return Record(*host_->ribbon().FindElements("Image_Tools_Brush")[0])->toolbar; }
};

// One row per ribbon element, in tree order. A kind 11 row has empty text and a zero command and
// carries no record; command is the number the element's record must hold.
struct ElementRow {
  const char* panel;
  int32_t kind;
  const char* name;
  const char* label;
  const char* title;
  const char* tooltip;
  int32_t command;
};

// The category as the editor's tables lay it out, panel by panel.
constexpr ElementRow kRibbonRows[] = {
    {"Ribbon_Panel_Image_Clipboard", 0, "Image_Clipboard_Save", "Save to File", "Save to File ...", "Save to File ...", 74},
    {"Ribbon_Panel_Image_Clipboard", 0, "Image_Clipboard_Copy", "Copy", "Copy", "Copy", 71},
    {"Ribbon_Panel_Image_Clipboard", 0, "Image_Clipboard_Paste", "Paste", "Paste", "Paste", 72},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Select", "Select", "Rectangular Marquee",
     "Draw rectangular selection or move selection outline . Use Ctrl for additional options .", 1},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_BandAid", "", "Spot Healing Brush",
     "Ctrl-click to define a source, and then click and drag to paint.", 14},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Brush16", "", "Brush", "Click and drag to paint using foreground color.", 6},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Darken", "", "Burn", "Click and drag to darken.", 11},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Dodge", "", "Dodge", "Click and drag to lighten.", 15},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Eraser", "", "Eraser", "Click and drag to erase to background color.", 10},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Magic", "", "Magic Wand",
     "Click to select adjacent pixels of similar color or move selection outline. Use Ctrl for additional options.", 4},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Pipette", "", "Eyedropper",
     "Click image to choose new foreground color. Use Ctrl for additional options.", 5},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Polygonal", "", "Polygonal Lasso",
     "Click to set a selection segment point. Use Ctrl for additional.", 8},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Round", "", "Lasso",
     "Draw freeform selection or move selection outline. Use Ctrl for additional options.", 12},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Slice", "", "Cut Out", "Cut Out", 13},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_ColorFill", "", "Paint Bucket",
     "Click on desired image area to fill with foreground color.", 9},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Stamp", "", "Clone Stamp",
     "Click and drag to create duplicate. Use Ctrl for additional options.", 7},
    {"Ribbon_Panel_Image_Tools", 11, "", "", "", "", 0},
    {"Ribbon_Panel_Image_Tools", 9, "Image_Tools_Color", "Color", "Set Paint Color", "Set paint color", 2},
    {"Ribbon_Panel_Image_Tools", 0, "Image_Tools_Brush", "Brush", "Set Brush Attribute", "Set brush tools attribute", 3},
    {"Ribbon_Panel_Image_Filter", 7, "Image_Filter_Filter", "", "", "", 61},
    {"Ribbon_Panel_Image_Images", 0, "Image_Images_Replace", "Replace", "Replace", "Replace", 42},
    {"Ribbon_Panel_Image_Images", 0, "Image_Images_FlipHori", "Flip Horizontally", "Flip Horizontally",
     "Flip Horizontally", 43},
    {"Ribbon_Panel_Image_Images", 0, "Image_Images_FlipVert", "Flip Vertically", "Flip Vertically", "Flip Vertically",
     44},
    {"Ribbon_Panel_Image_View", 0, "Image_Other_ShowTaskPanel", "Hide Function Panel", "", "", 101},
    {"Ribbon_Panel_Image_Close", 0, "Image_Close_Apply", "Apply Changes", "Save and Exit", "Save and close image editor",
     32},
    {"Ribbon_Panel_Image_Close", 0, "Image_Close_Close", "Exit Image Editor", "Exit without Saving",
     "Close image editor without saving", 31},
};

// Checks the category's own fields, then its six panels in order, then each element against
// kRibbonRows by position. Order and panel membership must both match the table.
TEST_F(ImageRibbonTest, TheCategoryHoldsTheSixPanelsAndEveryElementOfTheTables) {
  hostsim::RibbonCategory* category = Category();
  ASSERT_NE(category, nullptr);
  EXPECT_FALSE(category->shown);  // until an edit starts
  EXPECT_EQ(category->context, 232);
  EXPECT_EQ(Utf8(category->title), "Image");
  EXPECT_EQ(Utf8(category->caption), "Image Editor");
  EXPECT_EQ(category->key_tip, "W");
  std::vector<std::pair<std::string, std::string>> panels;
  std::vector<const hostsim::RibbonElement*> elements;
  for (const auto& panel : category->panels) {
    panels.emplace_back(panel->name, Utf8(panel->title));
    for (const auto& element : panel->elements) elements.push_back(element.get());
  }
  EXPECT_THAT(panels, ElementsAre(std::pair<std::string, std::string>{"Ribbon_Panel_Image_Clipboard", "Clipboard"},
                                  std::pair<std::string, std::string>{"Ribbon_Panel_Image_Tools", "Tools"},
                                  std::pair<std::string, std::string>{"Ribbon_Panel_Image_Filter", "Filter"},
                                  std::pair<std::string, std::string>{"Ribbon_Panel_Image_Images", "Images"},
                                  std::pair<std::string, std::string>{"Ribbon_Panel_Image_View", "View"},
                                  std::pair<std::string, std::string>{"Ribbon_Panel_Image_Close", "Close"}));
  // Asserted before the loop so that indexing kRibbonRows by the element's position can never run
  // past the table.
  ASSERT_EQ(elements.size(), std::size(kRibbonRows));
  for (size_t i = 0; i < elements.size(); ++i) {
    const ElementRow& row = kRibbonRows[i];
    const hostsim::RibbonElement& e = *elements[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(e.panel->name, row.panel);
    EXPECT_EQ(e.kind, row.kind);
    EXPECT_EQ(e.name, row.name);
    EXPECT_EQ(Utf8(e.label), row.label);
    EXPECT_EQ(Utf8(e.title), row.title);
    EXPECT_EQ(Utf8(e.tooltip), row.tooltip);
    // A kind 11 element has no record, so the record, key tip and procedure checks do not apply to
    // it.
    if (row.kind == 11) {
      EXPECT_EQ(e.command.data(), nullptr);
      continue;
    }
    ASSERT_NE(Record(e), nullptr);
    EXPECT_EQ(Record(e)->command, row.command);
    // Every element with a command carries the key tip "1".
    EXPECT_EQ(Utf8(e.key_tip), "1");
    EXPECT_NE(e.command.execute, nullptr);
    EXPECT_NE(e.command.enabled, nullptr);
    EXPECT_NE(e.command.checked, nullptr);
  }
  // Only the Brush element opens a drop-down: the brush attributes.
  for (const hostsim::RibbonElement* e : elements) {
    EXPECT_EQ(e->command.drop_down != nullptr, e->name == "Image_Tools_Brush") << e->name;
  }
}

// Item i's data must equal i, 0 to 9, so an item's position in the gallery is the filter number it
// passes on; "Binarize", for example, is at 5 and carries 5.
TEST_F(ImageRibbonTest, TheFilterGalleryHoldsTenItemsWhoseDataIsTheFilterIndex) {
  const hostsim::RibbonElement* gallery = Element("Image_Filter_Filter");
  ASSERT_NE(gallery, nullptr);
  ASSERT_EQ(gallery->groups.size(), 1u);
  EXPECT_EQ(gallery->groups[0].name, "Image_Filter_Group_Filter");
  std::vector<std::string> texts;
  for (size_t i = 0; i < gallery->groups[0].items.size(); ++i) {
    texts.push_back(Utf8(gallery->groups[0].items[i].text));
    EXPECT_EQ(gallery->groups[0].items[i].data, static_cast<int32_t>(i));
  }
  EXPECT_THAT(texts, ElementsAre("Dodge", "Vivify", "Greyen", "Softness", "Sharpen", "Binarize", "Convex", "Concave",
                                 "Opposite", "Deceptive Color"));
}

// Checks the colour picker's grid of 10 columns of 18 x 18 boxes, its two palettes in order, and
// that "Automatic" is off while its label is still set.
TEST_F(ImageRibbonTest, TheColourButtonIsSetUpAndTheToggleHasItsSecondImageSlot) {
  const hostsim::RibbonElement* color = Element("Image_Tools_Color");
  ASSERT_NE(color, nullptr);
  const hostsim::RibbonElement::ColorSetup& setup = color->color_setup;
  EXPECT_EQ(setup.columns, 10);
  EXPECT_EQ(setup.box_width, 18);
  EXPECT_EQ(setup.box_height, 18);
  ASSERT_EQ(setup.palettes.size(), 2u);
  EXPECT_EQ(setup.palettes[0].first, "main");
  EXPECT_EQ(Utf8(setup.palettes[0].second), "Theme Colors");
  EXPECT_EQ(setup.palettes[1].first, "std");
  EXPECT_EQ(Utf8(setup.palettes[1].second), "Standard Colors");
  EXPECT_FALSE(setup.automatic);
  EXPECT_EQ(Utf8(setup.automatic_label), "Automatic");
  EXPECT_EQ(Utf8(setup.more_label), "&More Colors...");
  // The paint colour's swatches (black at first) and the style the colour
  // setting gives.
  EXPECT_EQ(color->large_image.width, 32);
  EXPECT_EQ(color->small_image.width, 16);
  EXPECT_EQ(color->style, 1);
}

// The plug-in adds "Edit_Insert_Images" to the host's Edit category, right after the "Add Text"
// element, and gives it two children.
TEST_F(ImageRibbonTest, AddImagesFollowsAddTextInTheEditPanelWithItsTwoChildren) {
  const hostsim::RibbonPanel* panel =
      host_->ribbon().FindCategory("Ribbon_Category_Edit")->FindPanel("Edit_Panel_EDIT");
  ASSERT_NE(panel, nullptr);
  std::vector<std::string> names;
  for (const auto& element : panel->elements) names.push_back(element->name);
  const auto add_text = std::find(names.begin(), names.end(), "Add Text");
  ASSERT_NE(add_text, names.end());
  // Asserted so that reading the element after "Add Text" stays inside the list.
  ASSERT_NE(add_text + 1, names.end());
  EXPECT_EQ(*(add_text + 1), "Edit_Insert_Images");
  const hostsim::RibbonElement* button = Element("Edit_Insert_Images");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Utf8(button->label), "Add Images");
  EXPECT_EQ(Utf8(button->title), "Add Image Object");
  EXPECT_EQ(Utf8(button->tooltip), "Add image object to current page");
  // The parent carries command 104 but no execute or checked procedure: only its enabled state is
  // asked. Its children, 102 and 103, do the inserting.
  EXPECT_EQ(Record(*button)->command, 104);
  EXPECT_EQ(button->command.execute, nullptr);
  EXPECT_EQ(button->command.checked, nullptr);
  EXPECT_NE(button->command.enabled, nullptr);
  ASSERT_EQ(button->children.size(), 2u);
  const struct {
    const char* name;
    const char* label;
    const char* title;
    const char* tooltip;
    int32_t command;
  } kChildren[] = {
      {"Edit_Insert_Images_NewImage", "&New Image Object", "Add New Image Object",
       "Add a new image object to current page", 102},
      {"Edit_Insert_Images_FromFile", "Image Object From &File", "Add Image Object From File",
       "Load an existing image from disk and add it to current page", 103},
  };
  for (size_t i = 0; i < 2; ++i) {
    const hostsim::RibbonElement& child = *button->children[i];
    EXPECT_EQ(child.name, kChildren[i].name);
    EXPECT_EQ(Utf8(child.label), kChildren[i].label);
    EXPECT_EQ(Utf8(child.title), kChildren[i].title);
    EXPECT_EQ(Utf8(child.tooltip), kChildren[i].tooltip);
    EXPECT_EQ(Record(child)->command, kChildren[i].command);
  }
}

// With no edit running, every editor command reports disabled. The three insert commands are
// enabled on this document but not on one that cannot be written.
TEST_F(ImageRibbonTest, OutsideAnEditOnlyTheInsertCommandsAreEnabledAndOnlyOnAWritableDocument) {
  for (const ElementRow& row : kRibbonRows) {
    // The separator row has an empty name and no procedures, so it is skipped.
    if (row.kind != 11) {
      EXPECT_FALSE(Enabled(row.name)) << row.name;
    }
  }
  for (const char* name : {"Edit_Insert_Images", "Edit_Insert_Images_NewImage", "Edit_Insert_Images_FromFile"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  // Each loop restarts the host on a document carrying one of these fields; the test expects
  // either field alone to disable all three insert commands.
  for (const std::string fields : {R"("readOnly": true, )", R"("permissions": 4294967287, )"}) {
    SCOPED_TRACE(fields);
    Start(PictureDocument(fields));
    for (const char* name : {"Edit_Insert_Images", "Edit_Insert_Images_NewImage", "Edit_Insert_Images_FromFile"}) {
      EXPECT_FALSE(Enabled(name)) << name;
    }
  }
}

// After Open, running each tool's command must leave exactly that tool checked. The Brush
// element's enabled state then follows the table, and Cut Out stays enabled under every tool.
TEST_F(ImageRibbonTest, EachToolCommandChecksItsElementAndTheBrushAttributesFollowTheTool) {
  Open();
  ASSERT_TRUE(Category()->shown);
  EXPECT_EQ(host_->ribbon().active_category(), Category());
  // The tool options start with the Brush.
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Brush16"));
  // Command element, and whether the brush-attribute element is usable with
  // its tool (the Eraser's case depends on its mode).
  const struct {
    const char* element;
    bool brush_attributes;
  } kTools[] = {
      {"Image_Tools_Select", false},    {"Image_Tools_BandAid", false}, {"Image_Tools_Brush16", true},
      {"Image_Tools_Darken", true},     {"Image_Tools_Dodge", true},    {"Image_Tools_Magic", false},
      {"Image_Tools_Pipette", false},   {"Image_Tools_Polygonal", false}, {"Image_Tools_Round", false},
      {"Image_Tools_ColorFill", false}, {"Image_Tools_Stamp", true},
  };
  for (const auto& tool : kTools) {
    SCOPED_TRACE(tool.element);
    // "ribbon X" runs element X's execute procedure, just as a click on it would.
    Run(std::string("ribbon ") + tool.element);
    EXPECT_THAT(CheckedTools(), ElementsAre(tool.element));
    EXPECT_EQ(Enabled("Image_Tools_Brush"), tool.brush_attributes);
    EXPECT_TRUE(Enabled("Image_Tools_Slice"));
  }
  Run("ribbon Image_Tools_Eraser");
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Eraser"));
  // With the brush attribute flag at 0 the Eraser disables the Brush element; setting it to 1
  // enables it.
  EXPECT_FALSE(Enabled("Image_Tools_Brush"));  // Block mode
  Toolbar()->set_brush_attribute_flag(1);
  EXPECT_TRUE(Enabled("Image_Tools_Brush"));  // Brush or Pencil mode
  // Restored to 0, so the checks that follow run in the state the Eraser command left.
  Toolbar()->set_brush_attribute_flag(0);
  // The other commands are never checked.
  for (const char* name : {"Image_Tools_Slice", "Image_Tools_Color", "Image_Tools_Brush", "Image_Filter_Filter",
                           "Image_Close_Apply", "Image_Other_ShowTaskPanel"}) {
    // None of these elements picks a tool, so their checked procedures must answer false even
    // while a tool is active.
    EXPECT_FALSE(Checked(name)) << name;
  }
}

// Running the current tool's command again must leave the update log empty and previous_tool
// unchanged. Only a real change, here Brush to Magic Wand, logs updates, making Magic Wand current
// and keeping Brush as previous.
TEST_F(ImageRibbonTest, ChoosingTheCurrentToolRedrawsAndSendsNothing) {
  Open();
  platform::Desktop& desktop = host_->desktop();
  desktop.ClearUpdateLog();
  Run("ribbon Image_Tools_Brush16");  // the current tool
  EXPECT_TRUE(desktop.update_log().empty());
  EXPECT_EQ(Toolbar()->tool_options()->previous_tool, kToolBrush);
  Run("ribbon Image_Tools_Magic");
  EXPECT_FALSE(desktop.update_log().empty());
  EXPECT_EQ(Toolbar()->tool_options()->current_tool, kToolMagicWand);
  EXPECT_EQ(Toolbar()->tool_options()->previous_tool, kToolBrush);
}

TEST_F(ImageRibbonTest, TheSelectionDropDownChecksTheLastChoiceEvenAfterAnotherToolWasPicked) {
  Open();
  // The ribbon gives the Magic Wand no drop-down; the classic toolbar's
  // button has it, with the same procedure.
  Element("Image_Tools_Magic")->command.drop_down = &ImageButtonDropDownProc;
  // The popup's answer is scripted ahead of the drop-down that shows it; "cancel" dismisses the
  // menu without choosing anything.
  Run("choose cancel\ndropdown Image_Tools_Magic");
  const auto& shown = host_->popup_menus().shown();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 3u);
  for (const auto& item : shown[0].items) EXPECT_FALSE(item.checked);
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Brush16"));  // dismissed: nothing chosen

  Run("choose 32808\ndropdown Image_Tools_Magic");
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Round"));
  Run("ribbon Image_Tools_Magic\nchoose cancel\ndropdown Image_Tools_Magic");
  // shown() keeps every popup opened so far, so the third drop-down's menu is at index 2.
  ASSERT_EQ(shown.size(), 3u);
  std::vector<bool> checks;
  for (const auto& item : shown[2].items) checks.push_back(item.checked);
  // Although Magic Wand is the current tool after its ribbon command, the menu still checks its
  // third item, the Lasso chosen last.
  EXPECT_THAT(checks, ElementsAre(false, false, true));  // "&Lasso"
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Magic"));
  // A different choice switches tools again, this time to the Polygonal Lasso.
  Run("choose 32807\ndropdown Image_Tools_Magic");
  EXPECT_THAT(CheckedTools(), ElementsAre("Image_Tools_Polygonal"));
}

TEST_F(ImageRibbonTest, APickedColourBecomesThePaintColourAndOpaqueSwatches) {
  Open();
  Run("colorbutton Image_Tools_Color 336699");
  // The typed "336699" is stored in reverse byte order: the bytes 33 66 99 become the paint colour
  // 0x996633. The element's colour holds the same value.
  EXPECT_EQ(Toolbar()->tool_options()->paint_color, 0x996633);
  const hostsim::RibbonElement* color = Element("Image_Tools_Color");
  EXPECT_EQ(color->color, 0x996633u);
  for (const hostsim::UiImage* swatch : {&color->large_image, &color->small_image}) {
    ASSERT_TRUE(swatch->present());
    EXPECT_EQ(swatch->format, 544);
    // Four bytes per pixel; every pixel of both swatches must be the opaque picked colour.
    ASSERT_EQ(swatch->pixels.size(), static_cast<size_t>(swatch->width * swatch->height * 4));
    for (size_t i = 0; i < swatch->pixels.size(); i += 4) {
      // 0xFF336699 as the bytes of a little-endian pixel.
      ASSERT_THAT(std::vector<uint8_t>(swatch->pixels.begin() + i, swatch->pixels.begin() + i + 4),
                  ElementsAre(0x99, 0x66, 0x33, 0xFF));
    }
  }
  // A colour the Eyedropper picks shows on the element too.
  Run("ribbon Image_Tools_Pipette\ndown 395 295\nup 395 295");
  EXPECT_EQ(Toolbar()->tool_options()->paint_color, 0x808080);
  EXPECT_EQ(color->color, 0x808080u);
}

TEST_F(ImageRibbonTest, TheBrushAttributesReuseOneWindowAtEveryOpening) {
  Open();
  hostsim::RibbonElement* brush = Element("Image_Tools_Brush");
  // No window exists before the first drop-down; opening it creates the dialog and hands its
  // window to the element.
  EXPECT_EQ(brush->drop_down_window, 0u);
  Run("dropdown Image_Tools_Brush");
  const uintptr_t first = brush->drop_down_window;
  ASSERT_NE(first, 0u);
  ASSERT_NE(Toolbar()->brush_dialog(), nullptr);
  // Counts the windows that share the dialog window's parent, so the next two openings can be
  // shown to add none.
  const size_t windows = host_->desktop().ChildrenOf(platform::Desktop::Current().ParentOf(
                                                         reinterpret_cast<platform::WindowHandle>(first)))
                             .size();
  Run("dropdown Image_Tools_Brush\ndropdown Image_Tools_Brush");
  // Later openings must hand back the same window, still alive, rather than making another.
  EXPECT_EQ(brush->drop_down_window, first);
  EXPECT_TRUE(host_->desktop().IsAlive(reinterpret_cast<platform::WindowHandle>(first)));
  EXPECT_EQ(host_->desktop()
                .ChildrenOf(host_->desktop().ParentOf(reinterpret_cast<platform::WindowHandle>(first)))
                .size(),
            windows);
}

TEST_F(ImageRibbonTest, TheToggleFollowsTheSidePanelAndTheCloseCommandsEndTheEdit) {
  Open();
  const hostsim::RibbonElement* toggle = Element("Image_Other_ShowTaskPanel");
  // While the side panel shows, the toggle offers "Hide" with style 1. Each run of its command
  // flips both the text and the style.
  EXPECT_EQ(Utf8(toggle->description), "Hide Function Panel");
  EXPECT_EQ(toggle->style, 1);
  Run("ribbon Image_Other_ShowTaskPanel");
  EXPECT_EQ(Utf8(toggle->description), "Show Function Panel");
  EXPECT_EQ(toggle->style, 0);
  Run("ribbon Image_Other_ShowTaskPanel");
  EXPECT_EQ(Utf8(toggle->description), "Hide Function Panel");
  EXPECT_EQ(toggle->style, 1);
  // The drag paints a stroke, and Apply ends the edit with a single "Edit Image" undo step and
  // hides the category.
  Run("drag 392 292 408 308\nribbon Image_Close_Apply");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
  EXPECT_FALSE(Category()->shown);

  // Close drops the stroke without asking.
  Open();
  // A second edit ended by Close ends without asking: no message box appears, and the undo list
  // still holds only the first edit.
  Run("drag 392 292 408 308\nribbon Image_Close_Close");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_FALSE(Category()->shown);
  EXPECT_THAT(UndoList(), ElementsAre("Edit Image"));
  EXPECT_TRUE(host_->message_boxes().shown().empty());
}

TEST_F(ImageRibbonTest, NewImageObjectPutsABlankImageOnThePageAndEditsIt) {
  const size_t objects = Objects().size();
  // Cancelling the size dialog must leave the page and the undo list untouched.
  Run("ribbon Edit_Insert_Images_NewImage\ndlg cancel");
  EXPECT_EQ(Objects().size(), objects);
  EXPECT_TRUE(UndoList().empty());

  // The values typed into the two dialog fields become the new image's width, 40, and height, 30.
  // One "Add New Image" undo step is recorded and the editor opens on the new image.
  Run("ribbon Edit_Insert_Images_NewImage\ndlg type 6801 40\ndlg type 6802 30\ndlg ok");
  ASSERT_EQ(Objects().size(), objects + 1);
  const testing::json added = Objects().back();
  EXPECT_EQ(added["type"], "image");
  EXPECT_EQ(added["width"], 40);
  EXPECT_EQ(added["height"], 30);
  EXPECT_THAT(UndoList(), ElementsAre("Add New Image"));
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");  // the new image is edited at once
  EXPECT_TRUE(Category()->shown);
}

TEST_F(ImageRibbonTest, ImageObjectFromFileAddsTheFilesPictureAndCancelAddsNothing) {
  // A 3 x 2 24-bit BMP, rows bottom-up, each padded to 4 bytes.
  const std::string path = ::testing::TempDir() + "ribbon_insert.bmp";
  const unsigned char bmp[] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // info header
      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,                       // bottom row, padded
      255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0};                // top row, padded
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bmp, 1, sizeof(bmp), file), sizeof(bmp));
  std::fclose(file);
  const size_t objects = Objects().size();
  const std::string tool = ActiveTool();
  // Cancelling the file dialog adds nothing and leaves the active tool as it was.
  Run("filedialog cancel\nribbon Edit_Insert_Images_FromFile");
  EXPECT_EQ(Objects().size(), objects);
  EXPECT_EQ(ActiveTool(), tool);

  Run("filedialog " + path + "\nribbon Edit_Insert_Images_FromFile");
  std::remove(path.c_str());
  ASSERT_EQ(Objects().size(), objects + 1);
  // The object's size, 3 x 2, comes from the width and height in the bitmap's info header.
  EXPECT_EQ(Objects().back()["width"], 3);
  EXPECT_EQ(Objects().back()["height"], 2);
  EXPECT_THAT(UndoList(), ElementsAre("Add New Image"));
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");
}

}  // namespace
}  // namespace pagewright
