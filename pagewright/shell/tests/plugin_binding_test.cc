// The plug-in as the host loads it: the real libpagewright.so, bound by the
// simulated host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/plugin_library.h"

namespace pagewright {
namespace {

using hostsim::Host;
using hostsim::HostOptions;
using hostsim::PlugInLibrary;
using hostsim::UserInterfaceMode;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Returns, in their original order, the lines that contain `needle` anywhere, not just at the
// start; it returns an empty vector when none match. The tests use it to pick single kinds of
// entry out of the host's event log.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& needle) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The shared object's dynamic table must define exactly one symbol, so everything else the library
// holds stays hidden from the host.
TEST(PlugInLibraryTest, ExportsOnlyPlugInMain) {
  // The dynamic symbol table as binutils reads it.
  FILE* pipe = popen(("nm -D --defined-only '" + std::string(PAGEWRIGHT_PLUGIN) + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    // The name is the last space-separated field. For "0000000000001234 T PlugInMain\n" the last
    // space is at index 18 and the last character that is not a newline is at 28, so the substring
    // starts at 19 with length 28 - 18 = 10, giving "PlugInMain". A line with no space gives npos,
    // and npos + 1 wraps to 0, which keeps the whole trimmed line.
    const size_t name = text.find_last_of(' ');
    symbols.push_back(text.substr(name + 1, text.find_last_not_of("\r\n") - name));
  }
  // A non-zero status means nm failed, and the names read so far could not be trusted as the full
  // table.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_THAT(symbols, ElementsAre("PlugInMain"));
}

// Words of a set-up table that must not be touched.
void TrapHandshake(PlugInHandshakeFn) { ADD_FAILURE() << "set-up word 2 was called"; }
// The trap words record a non-fatal failure and still return, so one test run reports every word
// that the refused set-up touched.
const HostAccessor* TrapAccessor() {
  ADD_FAILURE() << "set-up word 3 was called";
  return nullptr;
}
ZPD_PlugIn TrapPlugInId(const HostSetupTable*) {
  ADD_FAILURE() << "set-up word 4 was called";
  return nullptr;
}
void TrapVersion(uint32_t) { ADD_FAILURE() << "set-up word 5 was called"; }

// Words of a set-up table that keep what they are given.
PlugInHandshakeFn g_handshake = nullptr;
// Keeps the handshake in the global `g_handshake`, which the test reads after the accepted set-up;
// only the `keeping` table stores it.
void KeepHandshake(PlugInHandshakeFn handshake) { g_handshake = handshake; }
// This accessor resolves no host function: every lookup returns null.
HostFunction NoOperation(uint32_t, uint32_t, ZPD_PlugIn) { return nullptr; }
// The first word is the record's own size, then the lookup function.
const HostAccessor kNoOperations{sizeof(HostAccessor), &NoOperation};
const HostAccessor* GiveAccessor() { return &kNoOperations; }
// Any non-null handle will do as the plug-in id here.
ZPD_PlugIn GivePlugInId(const HostSetupTable*) { return reinterpret_cast<ZPD_PlugIn>(uintptr_t{5}); }
void IgnoreVersion(uint32_t) {}

// A set-up call for a version other than 0x10000 returns 0 before calling any word of the table.
// The handshake that a good set-up hands over refuses a wrong version and leaves the record
// untouched.
TEST(PlugInEntryTest, OtherInterfaceVersionsAreRefusedWithoutTouchingTheHost) {
  PlugInLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open(PAGEWRIGHT_PLUGIN, &error)) << error;
  uint32_t version = 0;
  PlugInSetupFn setup = nullptr;
  // PlugInMain returns 1 and writes both the interface version and the set-up function.
  ASSERT_EQ(library.main()(&version, &setup), 1);
  EXPECT_EQ(version, 0x10000u);
  ASSERT_NE(setup, nullptr);

  // Word 0 is the table size and word 1 is zero; words 2 to 5 follow in the order the trap
  // messages number them.
  const HostSetupTable traps{sizeof(HostSetupTable), 0, &TrapHandshake, &TrapAccessor, &TrapPlugInId, &TrapVersion};
  // One version above the accepted one and one below it; any trap reached would fail the test.
  EXPECT_EQ(setup(0x10001, &traps), 0);
  EXPECT_EQ(setup(0xFFFF, &traps), 0);

  const HostSetupTable keeping{sizeof(HostSetupTable), 0, &KeepHandshake, &GiveAccessor, &GivePlugInId, &IgnoreVersion};
  ASSERT_EQ(setup(0x10000, &keeping), 1);
  ASSERT_NE(g_handshake, nullptr);
  PlugInInfoRecord info{};
  EXPECT_EQ(g_handshake(0x10001, &info), 0);
  EXPECT_EQ(info.name, nullptr);
  EXPECT_EQ(info.init, nullptr);
  EXPECT_EQ(info.exit, nullptr);
  // The same record, now with the matching version, gets the name and both the init and exit
  // callbacks.
  EXPECT_EQ(g_handshake(0x10000, &info), 1);
  EXPECT_STREQ(info.name, "ZelvoInnerPluginPagewright");
  EXPECT_NE(info.init, nullptr);
  EXPECT_NE(info.exit, nullptr);
}

// Each Load builds a fresh Host with call tracing on, so its event log also names every host call
// that the plug-in makes. Unload needs a prior successful Load, and it checks that shutting down
// left no errors and no plug-in handle alive.
class LoadedPlugInTest : public ::testing::Test {
 protected:
  void Load(HostOptions options = {}) {
    host_ = std::make_unique<Host>(options);
    host_->SetCallTracing(true);
    // Prints the host's collected errors when binding fails.
    ASSERT_TRUE(host_->LoadPlugIn(PAGEWRIGHT_PLUGIN)) << ::testing::PrintToString(host_->errors());
  }
  void Unload() {
    host_->UnloadPlugIn();
    EXPECT_THAT(host_->errors(), IsEmpty());
    EXPECT_THAT(host_->handles().LivePlugInHandles(), IsEmpty());
  }

  std::unique_ptr<Host> host_;
};

TEST_F(LoadedPlugInTest, BindsAndRegistersInOrder) {
  Load();
  // The registrations, up to the shell's application-event handler; the
  // ribbon's elements follow them
  std::vector<std::string> registrations = host_->events();
  // (the image module registers one of its own first).
  const auto last = std::find(registrations.rbegin(), registrations.rend(),
                              "application-event handler registered (18 words)");
  ASSERT_NE(last, registrations.rend());
  registrations.erase(last.base(), registrations.end());
  // The image module's category, whose elements its own tests check against
  // its tables, and then its "Add Images" button.
  const auto image_first =
      std::find(registrations.begin(), registrations.end(), "ribbon category added \"Ribbon_Category_Image\"");
  const auto add_images = std::find(image_first, registrations.end(),
                                    "ribbon element added \"Edit_Insert_Images\" to \"Edit_Panel_EDIT\"");
  ASSERT_NE(add_images, registrations.end());
  // Counts, only within [image_first, add_images), the entries that start with the prefix; rfind
  // at position 0 is a starts-with test.
  const auto count = [&](const char* prefix) {
    return std::count_if(image_first, add_images, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("ribbon panel added"), 6);
  EXPECT_EQ(count("ribbon element added"), 26);
  // With the image module's category block removed, the expected list below begins that module at
  // its "Add Images" button.
  registrations.erase(image_first, add_images);
  // The set-up asks for the accessor and the plug-in id before it stores the handshake and reports
  // the version. After the handshake come the shell's select tool and handlers, then each module's
  // registrations in turn.
  EXPECT_THAT(
      registrations,
      ElementsAre("PlugInMain -> 1, interface 0x00010000", "set-up word 3: accessor", "set-up word 4: plug-in id",
                  "set-up word 2: handshake", "set-up word 5: version 0x02010004", "PlugInSetup -> 1",
                  "PlugInHandshake -> 1", "plug-in name \"ZelvoInnerPluginPagewright\"",
                  "tool created \"Pagewright_SelectTool\" (23 words)", "tool registered \"Pagewright_SelectTool\"",
                  "object handler registered \"PageObject\" (14 words)",
                  "tool \"Pagewright_SelectTool\" object handler \"PageObject\"",
                  "selection handler registered \"SelectPageObject\" (24 words)",
                  "tool \"Pagewright_SelectTool\" selection handler \"SelectPageObject\"",
                  "capture handler registered \"CapturePageObject\" (12 words)",
                  // The text module, then the path module, after the shell's own handlers.
                  "tool created \"Pagewright_TextTool\" (23 words)", "tool registered \"Pagewright_TextTool\"",
                  "selection handler registered \"SelectTextObject\" (24 words)",
                  "tool \"Pagewright_TextTool\" selection handler \"SelectTextObject\"",
                  "tool created \"Pagewright_AddTextTool\" (23 words)", "tool registered \"Pagewright_AddTextTool\"",
                  "page-view handler registered (41 words)",
                  "ribbon panel added \"Edit_Panel_EDIT\" to \"Ribbon_Category_Edit\"",
                  "ribbon element added \"Separator_AddObject\" to \"Edit_Panel_EDIT\"",
                  "ribbon element added \"Add Text\" to \"Edit_Panel_EDIT\"",
                  // The image module.
                  "ribbon element added \"Edit_Insert_Images\" to \"Edit_Panel_EDIT\"",
                  "view pane \"ImageEditorView\" registered (18 words)",
                  "tool created \"Pagewright_ImageTool\" (23 words)", "tool registered \"Pagewright_ImageTool\"",
                  "page-view handler registered (41 words)", "application-event handler registered (18 words)",
                  "tool created \"Pagewright_PathTool\" (23 words)", "tool registered \"Pagewright_PathTool\"",
                  "tool created \"Pagewright_ClipPathTool\" (23 words)",
                  "tool registered \"Pagewright_ClipPathTool\"",
                  "tool created \"Pagewright_DrawPathTool\" (23 words)",
                  "tool registered \"Pagewright_DrawPathTool\"", "page-view handler registered (41 words)",
                  "selection handler registered \"Pagewright_SelectPathTool\" (24 words)",
                  "tool \"Pagewright_PathTool\" selection handler \"Pagewright_SelectPathTool\"",
                  "tool \"Pagewright_ClipPathTool\" selection handler \"Pagewright_SelectPathTool\"",
                  "ribbon element added \"Button_Shapes\" to \"Edit_Panel_EDIT\"",
                  "page-view handler registered (41 words)", "property provider 99 registered (12 words)",
                  "property page added \"PageObject_General\"", "property page added \"PageObject_PathApp\"",
                  "property page added \"PageObject_TextApp\"", "property page added \"PageObject_ImageApp\"",
                  "application-event handler registered (18 words)"));
  // Init runs once during loading; the exact-list check above no longer sees it because the erase
  // dropped everything after the last application-event line.
  EXPECT_THAT(Matching(host_->events(), "PlugInInit"), ElementsAre("PlugInInit -> 1"));
  // Once the host's user interface is complete the ribbon is wired.
  EXPECT_THAT(Matching(host_->events(), "user interface ready"), ElementsAre("user interface ready -> 1"));
  // The version the host kept equals the one logged for set-up word 5.
  EXPECT_EQ(host_->plugin_version_value(), 0x02010004u);
  Unload();
  // The log outlives the unload, and the exit callback ran exactly once.
  EXPECT_THAT(Matching(host_->events(), "PlugInExit"), ElementsAre("PlugInExit -> 1"));
}

TEST_F(LoadedPlugInTest, WithoutAPropertyPanelNothingIsRegisteredThere) {
  Load(HostOptions{UserInterfaceMode::Ribbon, hostsim::PropertyPanelPresence::Absent});
  EXPECT_THAT(Matching(host_->events(), "property"), IsEmpty());
  // The image module's and the shell's.
  EXPECT_THAT(Matching(host_->events(), "application-event handler registered"), ::testing::SizeIs(2));
  Unload();
}

// What the classic user interface holds before the plug-in's shut-down: the
// items and toolbar the shell adds without a ribbon, among the host's own.
void AddClassicItems(Host* host) {
  hostsim::ClassicUi& ui = host->classic_ui();
  hostsim::Menu* edit = ui.AddMenu("Edit");
  ui.AddItem(edit, "Copy");
  // AddSubMenu hangs the new submenu on the item that AddItem has just returned.
  hostsim::Menu* objects = ui.AddSubMenu(ui.AddItem(edit, "Edit_Panel_EditPageObject"));
  for (const char* name : {"EditText", "EditImage", "EditPath"}) ui.AddItem(objects, name);
  hostsim::Menu* clip = ui.AddSubMenu(ui.AddItem(edit, "Clip"));
  for (const char* name : {"ClipA", "ClipB"}) ui.AddItem(clip, name);
  ui.AddItem(edit, "Paste");
  ui.AddButton(ui.AddToolbar("Edit"), "AddNewText");
}

TEST_F(LoadedPlugInTest, ClassicShutDownReleasesItsItemsLastToFirst) {
  Load(HostOptions{UserInterfaceMode::Classic});
  AddClassicItems(host_.get());
  Unload();
  // The opening quote in the needle restricts the match to release entries that name an item.
  std::vector<std::string> released = Matching(host_->events(), "released \"");
  // First the image module's "EditorImage" toolbar, then the path module's
  // "Shape" toolbar, each last button first.
  ASSERT_GE(released.size(), 39u);
  EXPECT_EQ(released[0], "toolbar button released \"Image_Close_Apply\"");
  EXPECT_EQ(released[27], "toolbar button released \"Image_Clipboard_Save\"");
  EXPECT_EQ(released[28], "toolbar released \"EditorImage\"");
  // After this erase the indexes restart at the "Shape" toolbar.
  released.erase(released.begin(), released.begin() + 29);
  EXPECT_EQ(released[0], "toolbar button released \"Shape_FreeCurve\"");
  EXPECT_EQ(released[8], "toolbar button released \"Shape_Line\"");
  EXPECT_EQ(released[9], "toolbar released \"Shape\"");
  released.erase(released.begin(), released.begin() + 10);
  // Each submenu's entries go last to first before their own item, and the "ShapeFormat" toolbar's
  // buttons go before the toolbar itself.
  EXPECT_THAT(released,
              ElementsAre("menu item released \"EditPath\"", "menu item released \"EditImage\"",
                          "menu item released \"EditText\"", "menu item released \"Edit_Panel_EditPageObject\"",
                          "menu item released \"ClipB\"", "menu item released \"ClipA\"", "menu item released \"Clip\"",
                          "toolbar button released \"ShapeFMT_MiterLimit\"",
                          "toolbar button released \"ShapeFMT_LineStyle\"",
                          "toolbar button released \"ShapeFMT_LineJoin\"", "toolbar button released \"ShapeFMT_LineCap\"",
                          "toolbar button released \"ShapeFMT_LineWidth\"", "toolbar released \"ShapeFormat\""));
  const hostsim::Menu* edit = host_->classic_ui().FindMenu("Edit");
  ASSERT_EQ(edit->items.size(), 2u);
  EXPECT_EQ(edit->items[0]->name, "Copy");
  EXPECT_EQ(edit->items[1]->name, "Paste");
  EXPECT_NE(host_->classic_ui().FindToolbar("Edit"), nullptr);
}

TEST_F(LoadedPlugInTest, RibbonShutDownTouchesNoMenuOrToolbar) {
  Load();
  AddClassicItems(host_.get());
  // Marks the call log's position now, so that CallsSince returns only the host calls made during
  // unloading.
  const size_t before = host_->call_position();
  Unload();
  const std::vector<std::string> at_exit = host_->CallsSince(before);
  // The select tool; the text module hands the format bar its (empty) font
  // list back and destroys its two tools; the image module withdraws its view
  // pane (its build closed the translation it opened) and destroys its tool;
  // then the path
  // module's three tools.
  EXPECT_THAT(at_exit, ElementsAre("HostAppGetToolByName", "HostToolDestroy", "HostFormatBarGet",
                                   "HostWideStringArrayNew", "HostFormatBarSetFontListStrings",
                                   "HostWideStringArrayDestroy", "HostFormatBarEnable", "HostAppIsRibbonMode",
                                   "HostToolDestroy", "HostToolDestroy", "HostAppUnregisterViewPane",
                                   "HostToolDestroy", "HostAppIsRibbonMode", "HostToolDestroy", "HostToolDestroy",
                                   "HostToolDestroy", "HostAppIsRibbonMode"));
  // In ribbon mode no classic menu item or toolbar is released, though AddClassicItems created
  // some.
  EXPECT_THAT(Matching(host_->events(), "released \""), IsEmpty());
  // Destroying the tools also empties the host's tool registry.
  EXPECT_EQ(host_->registries().FindRegisteredTool("Pagewright_SelectTool"), nullptr);
  EXPECT_TRUE(host_->registries().tools.empty());
}

TEST_F(LoadedPlugInTest, ShutDownLeavesNothingAndNoCallComesAfterTheExit) {
  Load();
  Unload();
  // Unload has already checked that the error list is empty, so the single error expected below
  // comes from this refused call.
  const size_t calls = host_->call_position();
  // The host's copies stay, but the plug-in is gone: calling one is refused.
  const auto& handler = host_->registries().object_handlers.at(0).callbacks;
  // The refusal returns null and reaches no plug-in code: the call position stays where it was.
  EXPECT_EQ(host_->CallPlugIn(handler.GetName, handler.owner), nullptr);
  EXPECT_EQ(host_->errors().size(), 1u);
  EXPECT_EQ(host_->call_position(), calls);
}

}  // namespace
}  // namespace pagewright
