// The path module linked into the test with the shell: shape requests, the
// module's release, and a module made for a service object whose pictures
// fail to load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hostsim/ui_model.h"
#include "pagewright/path/path_module.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Handle;

class PathBindingTest : public testing::ShellTest {
 protected:
  explicit PathBindingTest(hostsim::HostOptions options = {}) : ShellTest(options) {}
  void SetUp() override {
    AddPage();
    Load();
  }
  CPAModule* Module() const { return dynamic_cast<CPAModule*>(App().path_module); }
  std::string ActiveTool() const { return host_.active_tool() != nullptr ? host_.active_tool()->name : ""; }
  void Activate(const char* name) { host_.ActivateTool(host_.registries().FindRegisteredTool(name)); }
};

TEST_F(PathBindingTest, OnlyTheDrawPathToolNameByteForByteSelectsAShape) {
  CPAModule* module = Module();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->shape_kind(), kNoShape);
  for (const char* other : {"Pagewright_PathTool", "pagewright_drawpathtool", "Pagewright_DrawPathTool ", ""}) {
    module->OnToolRequest(other, 3);
    EXPECT_EQ(module->shape_kind(), kNoShape) << other;
    EXPECT_EQ(ActiveTool(), "") << other;
  }
  module->OnToolRequest(nullptr, 3);
  EXPECT_EQ(module->shape_kind(), kNoShape);

  // Kinds 1 to 8 stay; any other becomes a line.
  struct Case {
    int32_t asked, kept;
  } cases[] = {{3, 3}, {8, 8}, {1, 1}, {0, 0}, {9, 0}, {-1, 0}, {12, 0}};
  for (const Case& c : cases) {
    module->OnToolRequest("Pagewright_DrawPathTool", c.asked);
    EXPECT_EQ(module->shape_kind(), c.kept) << c.asked;
    EXPECT_EQ(ActiveTool(), "Pagewright_DrawPathTool");
    const HostMatrixRecord& m = module->drawing_matrix();
    EXPECT_TRUE(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0);
  }
  EXPECT_EQ(module->previous_path_tool(), nullptr);
}

TEST_F(PathBindingTest, AShapeChosenFromAPathToolRemembersThatTool) {
  CPAModule* module = Module();
  hostsim::Page* page = document_->pages()[0].get();
  App().SetEditTarget(PageView(page), Put(page, testing::Image(10, 10, 50, 50)), DevicePoint{20, 20});
  Activate("Pagewright_ClipPathTool");
  module->OnToolRequest("Pagewright_DrawPathTool", 1);
  EXPECT_EQ(module->previous_path_tool(), module->clip_path_tool());
  EXPECT_TRUE(module->IsFromPathTool());
  EXPECT_EQ(module->page_update(), 1);  // 0 only while the tools change
  // Choosing another shape while drawing keeps it.
  module->OnToolRequest("Pagewright_DrawPathTool", 2);
  EXPECT_EQ(module->previous_path_tool(), module->clip_path_tool());
  // From any other tool it is forgotten, and from a path tool that edits
  // nothing (an image is no path) too.
  Activate("Pagewright_SelectTool");
  module->OnToolRequest("Pagewright_DrawPathTool", 2);
  EXPECT_FALSE(module->IsFromPathTool());
  Activate("Pagewright_PathTool");
  module->OnToolRequest("Pagewright_DrawPathTool", 2);
  EXPECT_FALSE(module->IsFromPathTool());
}

TEST_F(PathBindingTest, TheRightButtonAndAnotherDocumentLeaveForTheSelectTool) {
  CPAModule* module = Module();
  const hostsim::Tool* path_tool = host_.registries().FindRegisteredTool("Pagewright_PathTool");
  ASSERT_NE(path_tool, nullptr);
  host_.ribbon().ShowFormatBar(true);
  Activate("Pagewright_PathTool");
  EXPECT_EQ(path_tool->callbacks.OnRButtonDown(module, PageView(document_->pages()[0].get()), 0, 5, 5), 1);
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_FALSE(host_.ribbon().format_bar().shown);

  // The page-view handler's word 4 when another document comes forward.
  Activate("Pagewright_DrawPathTool");
  const auto& handlers = host_.registries().page_view_handlers;
  const auto own = std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) { return h.owner == module; });
  ASSERT_NE(own, handlers.end());
  EXPECT_EQ(own->OnDocumentActivated(module, Handle<ZPD_Document>(document_->handle())), 1);
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  // Repainting with a module tool active draws nothing yet and asks nothing wrong.
  Activate("Pagewright_DrawPathTool");
  EXPECT_TRUE(host_.PaintDocView(view_));
}

// After its release the module is gone, but the host still holds what it
// gave: tables and client data naming it. None of them may reach it.
TEST_F(PathBindingTest, NothingTheHostKeepsReachesTheReleasedModule) {
  CPAModule* module = Module();
  hostsim::RibbonElement* gallery = host_.ribbon().FindElements("Button_Shapes").at(0);
  const auto handlers = host_.registries().page_view_handlers;
  const auto selections = host_.registries().selection_handlers;
  ASSERT_TRUE(hostsim::IsCommandEnabled(host_, gallery->command));
  gallery->selected_group = 0;
  gallery->selected_item = 4;

  // Only the path module leaves the shell's list; the text module stays.
  auto& modules = App().modules;
  modules.erase(std::remove(modules.begin(), modules.end(), App().path_module), modules.end());
  App().path_module = nullptr;
  module->Release();
  // Its three tools went with it.
  for (const char* name : {"Pagewright_PathTool", "Pagewright_ClipPathTool", "Pagewright_DrawPathTool"}) {
    EXPECT_EQ(host_.registries().FindRegisteredTool(name), nullptr) << name;
  }
  // The select tool, the text module's two and the image module's stay.
  EXPECT_EQ(host_.registries().tools.size(), 4u);

  // The gallery's procedures answer without the module (ASan sees any read).
  EXPECT_TRUE(hostsim::IsCommandEnabled(host_, gallery->command));
  EXPECT_FALSE(hostsim::IsCommandChecked(host_, gallery->command));
  hostsim::RunCommand(host_, gallery->command);
  EXPECT_EQ(ActiveTool(), "");
  // So do the page-view and selection handlers it registered.
  for (const PageViewHandlerCallbacks& handler : handlers) {
    if (handler.owner != module) continue;
    const size_t calls = host_.call_position();
    EXPECT_EQ(handler.OnDocumentActivated(handler.owner, Handle<ZPD_Document>(document_->handle())), 1);
    handler.OnZoomChanged(handler.owner);
    handler.OnDrawDocView(handler.owner, Handle<ZPD_DocView>(view_->handle()), nullptr);
    EXPECT_EQ(host_.call_position(), calls);
  }
  for (const auto& selection : selections) {
    if (selection.callbacks.owner == module) {
      EXPECT_EQ(selection.callbacks.OnKeyDown(module, nullptr, 1, 46, 0), 0);
    }
  }
}

// A service object whose pictures of some numbers do not load.
class PicturelessService : public CAppEx {
 public:
  PicturelessService(CPagewrightApp* app, std::set<uint32_t> missing) : CAppEx(app), missing_(std::move(missing)) {}
  ZPD_Bitmap LoadPngBitmap(uint32_t id) override { return missing_.count(id) != 0 ? nullptr : CAppEx::LoadPngBitmap(id); }

 private:
  std::set<uint32_t> missing_;
};

class ClassicPathBindingTest : public PathBindingTest {
 protected:
  ClassicPathBindingTest() : PathBindingTest(hostsim::HostOptions{hostsim::UserInterfaceMode::Classic}) {
    hostsim::ClassicUi& ui = host_.classic_ui();
    ui.AddSubMenu(ui.AddItem(ui.AddMenu("Edit"), "TouchUp"));
    ui.AddButton(ui.AddToolbar("Edit"), "AddNewText");
  }
  static std::vector<std::string> Names(const hostsim::Toolbar& toolbar) {
    std::vector<std::string> names;
    for (const auto& button : toolbar.buttons) names.push_back(button->name);
    return names;
  }
};

TEST_F(ClassicPathBindingTest, AButtonWhosePictureFailsIsLeftOutAndTheOthersKeepTheirOrder) {
  // The shell's own module first goes, with its toolbar and items.
  for (IModule* module : App().modules) module->Release();
  App().modules.clear();
  App().path_module = nullptr;
  ASSERT_EQ(host_.classic_ui().FindToolbar("Shape"), nullptr);

  // The shell's own classic items stay; the module must leave nothing else.
  const auto shells = host_.handles().LivePlugInHandles();
  PicturelessService service(&App(), {1146, 1168});
  IModule* module = CreatePathModule(&service);
  ASSERT_NE(module, nullptr);
  const hostsim::Toolbar* shape = host_.classic_ui().FindToolbar("Shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_THAT(Names(*shape), ElementsAre("Shape_Line", "Shape_Rectangle", "Shape_Ellipse", "Shape_RoundRectangle",
                                         "Shape_Polyline", "Shape_Bezier", "Shape_CloseCurve", "Shape_FreeCurve"));
  // The "Edit" toolbar's button has no picture either: it is not made (the
  // first module's stays with the host).
  // (The text module's own "AddNewText" button and the shell's "EditObject" stay.)
  EXPECT_THAT(Names(*host_.classic_ui().FindToolbar("Edit")),
              ElementsAre("AddNewText", "AddNewImage", "AddNewPath", "AddNewText", "EditObject"));
  module->Release();
  EXPECT_EQ(host_.classic_ui().FindToolbar("Shape"), nullptr);
  EXPECT_EQ(host_.handles().LivePlugInHandles(), shells);
}

TEST_F(ClassicPathBindingTest, TheHostsButtonAnswersWithoutTheReleasedModule) {
  // The module's button, among the text module's and the shell's.
  const auto& buttons = host_.classic_ui().FindToolbar("Edit")->buttons;
  auto found = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b->name == "AddNewPath"; });
  ASSERT_NE(found, buttons.end());
  hostsim::ToolButton* add = found->get();
  ASSERT_EQ(add->name, "AddNewPath");
  CPAModule* module = Module();
  // Only the path module leaves the shell's list; the text module stays.
  auto& modules = App().modules;
  modules.erase(std::remove(modules.begin(), modules.end(), App().path_module), modules.end());
  App().path_module = nullptr;
  module->Release();
  EXPECT_FALSE(hostsim::IsCommandChecked(host_, add->command));
  hostsim::RunCommand(host_, add->command);
  EXPECT_EQ(ActiveTool(), "");
}

}  // namespace
}  // namespace pagewright
