// The image module as the host sees it, loaded with the real plug-in
// (libpagewright.so): what it registers and the words of its tables, the
// pane's wheel and command filter outside an edit, a start without an image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "hostsim/geometry.h"
#include "pagewright/host/host_records.h"
#include "pagewright/path/tests/plugin_host.h"

namespace pagewright {
namespace {

class ImageModuleTest : public testing::PlugInHostTest {
 protected:
  void SetUp() override {
    Start(R"({"host": {}, "pages": [{"width": 612, "height": 792, "objects": [
      {"type": "image", "width": 4, "height": 4}]}]})");
  }
  hostsim::ImageEditing& Editing() { return host_->registries().image_editing; }
  const ViewPaneCallbacks& Pane() { return Editing().view_panes.at(0); }
  ZPD_Document Document() { return reinterpret_cast<ZPD_Document>(document_->handle()); }
};

TEST_F(ImageModuleTest, RegistersThePaneTheToolAndItsHandlersWithTheirWords) {
  ASSERT_EQ(Editing().view_panes.size(), 1u);
  const ViewPaneCallbacks& pane = Pane();
  EXPECT_EQ(pane.size, 18 * sizeof(void*));
  EXPECT_STREQ(pane.GetName(pane.owner), "ImageEditorView");
  EXPECT_EQ(pane.Reserved8(pane.owner), 0);
  EXPECT_EQ(pane.Reserved13(pane.owner), 0);
  for (const auto* word : {reinterpret_cast<const void*>(pane.CreateWindow), reinterpret_cast<const void*>(pane.OnCommand),
                           reinterpret_cast<const void*>(pane.Move), reinterpret_cast<const void*>(pane.OnZoom),
                           reinterpret_cast<const void*>(pane.Show), reinterpret_cast<const void*>(pane.Focus),
                           reinterpret_cast<const void*>(pane.OnMouseWheel), reinterpret_cast<const void*>(pane.Reserved4_5[0]),
                           reinterpret_cast<const void*>(pane.Reserved4_5[1]), reinterpret_cast<const void*>(pane.Reserved10),
                           reinterpret_cast<const void*>(pane.Reserved12), reinterpret_cast<const void*>(pane.Reserved14),
                           reinterpret_cast<const void*>(pane.Reserved17)}) {
    EXPECT_NE(word, nullptr);
  }

  const hostsim::Tool* tool = host_->registries().FindRegisteredTool("Pagewright_ImageTool");
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->callbacks.size, 23 * sizeof(void*));
  EXPECT_EQ(tool->callbacks.Reserved2(tool->callbacks.owner), 1);
  EXPECT_EQ(tool->callbacks.Reserved3(nullptr), 0);
  EXPECT_EQ(tool->callbacks.IsAvailable(tool->callbacks.owner), 1);
  EXPECT_NE(tool->callbacks.OnActivate, nullptr);
  EXPECT_NE(tool->callbacks.OnDeactivate, nullptr);

  // The module's page-view handler: close, query and about-to-save.
  const auto& handlers = host_->registries().page_view_handlers;
  const bool found = std::any_of(handlers.begin(), handlers.end(), [&](const PageViewHandlerCallbacks& h) {
    return h.owner == pane.owner && h.OnDocumentWillClose != nullptr && h.OnDocumentQuerySave != nullptr &&
           h.OnDocumentAboutToSave != nullptr && h.OnDocumentPagesChanged != nullptr && h.OnDrawDocView != nullptr;
  });
  EXPECT_TRUE(found);
  const auto& events = host_->registries().app_event_handlers;
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const AppEventCallbacks& e) {
    return e.owner == pane.owner && e.OnObjectDestroying != nullptr;
  }));
  // No side panel until an edit starts.
  EXPECT_TRUE(Editing().panels.empty());
}

TEST_F(ImageModuleTest, OutsideAnEditTheWheelAndCommandsAreLeftToTheHost) {
  const ViewPaneCallbacks& pane = Pane();
  EXPECT_EQ(pane.OnMouseWheel(pane.owner, Document(), 0, 120), 0);
  EXPECT_EQ(pane.OnMouseWheel(pane.owner, Document(), 8, 120), 0);  // no view
  int32_t enabled = 1;
  auto* state = reinterpret_cast<ZPD_CommandState>(&enabled);
  for (int32_t command : {46000, 2220, 2223, 2224, 1213}) {
    EXPECT_EQ(pane.OnCommand(pane.owner, Document(), command, -1, state), 0) << command;
    EXPECT_EQ(pane.OnCommand(pane.owner, Document(), command, 0, state), 0) << command;
  }
  EXPECT_EQ(enabled, 1);
}

TEST_F(ImageModuleTest, TheToolWithoutATargetImageGoesBackToTheSelectTool) {
  Run("tool Pagewright_ImageTool");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  // Nothing of an edit was started: no pane switch, no state swapped, no panel.
  EXPECT_EQ(Editing().documents[document_->handle()].view_pane, 0);
  EXPECT_EQ(Editing().layout_state, 0);
  EXPECT_TRUE(Editing().panels.empty());
}

TEST_F(ImageModuleTest, UnloadingWithdrawsThePane) {
  host_->UnloadPlugIn();
  EXPECT_THAT(host_->errors(), ::testing::IsEmpty());
  EXPECT_FALSE(Editing().pane_registered.at(0));
}

// An edit with the real view: a 20 x 20 grey picture on a page, opened by a
// double click with the select tool; the view shows it at zoom 1 centred in
// the 800 x 600 window, so the picture lies at (390, 290)-(410, 310).
class ImageEditTest : public ImageModuleTest {
 protected:
  void SetUp() override {
    Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": )" + GreyRows() + R"(, "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
    original_ = Sha();
  }
  // 20 x 20 pixels of grey 0x808080, as the document file writes rows.
  static std::string GreyRows() {
    std::string rows = "[";
    for (int y = 0; y < 20; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int x = 0; x < 20; ++x) rows += x == 0 ? "8421504" : ",8421504";
      rows += "]";
    }
    return rows + "]";
  }
  // The view's background.
  static constexpr platform::ColorRef kGrey = 0xC8C8C8;
  std::string Sha() const { return Objects()[0].value("sha256", ""); }
  void OpenAndPaint() {
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    Run("drag 392 292 408 308");
  }
  const std::vector<hostsim::MessageBoxRecord>& Boxes() { return host_->message_boxes().shown(); }
  // The editor's window in the document view's: the child of control id 2343.
  platform::WindowHandle ViewWindow() {
    platform::Desktop& desktop = host_->desktop();
    for (platform::WindowHandle child : desktop.ChildrenOf(document_->current_view()->window())) {
      if (desktop.ControlId(child) == 2343) return child;
    }
    return nullptr;
  }
  std::string original_;
};

TEST_F(ImageEditTest, APaintedImageIsWrittenBackOnSaveWithOneStepThatUndoesAndRedoes) {
  OpenAndPaint();
  EXPECT_THAT(UndoList(), ::testing::ElementsAre("Brush"));
  EXPECT_EQ(Sha(), original_);  // the page keeps its image until written back
  Run("answer yes\nsave");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The image has been modified. Do you want to save it?");
  EXPECT_EQ(Boxes()[0].type, 52u);
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  // The stroke's own step went with the edit: one step for the whole edit.
  EXPECT_THAT(UndoList(), ::testing::ElementsAre("Edit Image"));
  const std::string edited = Sha();
  EXPECT_NE(edited, original_);
  EXPECT_EQ(Objects()[0]["matrix"].dump(), "[200.0,0.0,0.0,200.0,50.0,50.0]");
  EXPECT_EQ(Objects()[0]["format"], 24);
  Run("undo");
  EXPECT_EQ(Sha(), original_);
  Run("redo");
  EXPECT_EQ(Sha(), edited);
}

TEST_F(ImageEditTest, TheSidePanelOpensInItsDockedWindowWithTheEditAndHidesAfter) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  const auto found = Editing().panel_windows.find("IE_ImageEditor");
  ASSERT_NE(found, Editing().panel_windows.end());
  platform::Desktop& desktop = host_->desktop();
  const auto dock = reinterpret_cast<platform::WindowHandle>(found->second);
  EXPECT_TRUE(desktop.IsShown(dock));
  const std::vector<platform::WindowHandle> children = desktop.ChildrenOf(dock);
  ASSERT_EQ(children.size(), 1u);  // the panel dialog, fitted to the dock
  EXPECT_TRUE(desktop.IsShown(children[0]));
  EXPECT_EQ(desktop.ClientRect(children[0]).Width(), desktop.ClientRect(dock).Width());
  Run("tool Pagewright_SelectTool");
  EXPECT_FALSE(desktop.IsShown(dock));
}

TEST_F(ImageEditTest, TheHostsPanelsShownBeforeTheEditAreHiddenDuringItAndShownAfter) {
  Start(R"({"host": {"panels": {"Bookmarks": true, "Pages": false, "Layers": true}}, "pages": [
    {"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": )" + GreyRows() + R"(, "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
  auto shown = [&] {
    std::string names;
    for (const auto& panel : Editing().host_panels) names += panel->visible ? panel->name + " " : "";
    return names;
  };
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(Editing().layout_state, 1);
  EXPECT_EQ(Editing().frame_state, 1);
  Run("tool Pagewright_SelectTool");
  EXPECT_EQ(shown(), "Bookmarks Layers ");
  EXPECT_EQ(Editing().layout_state, 0);
  EXPECT_EQ(Editing().frame_state, 0);
}

TEST_F(ImageEditTest, AnsweringNoOrAnUnchangedImageWritesNothing) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150\nsave");
  EXPECT_TRUE(Boxes().empty());  // unchanged: nothing asked
  EXPECT_EQ(Sha(), original_);
  OpenAndPaint();
  Run("answer no\nsave");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Sha(), original_);
  EXPECT_THAT(UndoList(), ::testing::IsEmpty());
}

TEST_F(ImageEditTest, TheWheelAndTheZoomCommandsStayWithinTheLimits) {
  OpenAndPaint();
  const ViewPaneCallbacks& pane = Pane();
  int32_t enabled = -1;
  const uintptr_t handle = host_->handles().Add(hostsim::HandleKind::CommandState, &enabled,
                                                hostsim::HandleOwner::Host, "command state");
  auto* state = reinterpret_cast<ZPD_CommandState>(handle);
  pane.OnZoom(pane.owner, Document(), 63.9, 1);
  EXPECT_EQ(pane.OnMouseWheel(pane.owner, Document(), 8, 120), 1);
  EXPECT_EQ(pane.OnCommand(pane.owner, Document(), 2223, -1, state), 1);
  EXPECT_EQ(enabled, 0);  // at 64
  EXPECT_EQ(pane.OnCommand(pane.owner, Document(), 2224, -1, state), 1);
  EXPECT_EQ(enabled, 1);
  pane.OnZoom(pane.owner, Document(), 0.2, 1);
  EXPECT_EQ(pane.OnMouseWheel(pane.owner, Document(), 8, static_cast<int32_t>(0xFF88)), 1);  // -120
  EXPECT_EQ(pane.OnCommand(pane.owner, Document(), 2224, -1, state), 1);
  EXPECT_EQ(enabled, 0);  // at 0.0833
  EXPECT_EQ(pane.OnMouseWheel(pane.owner, Document(), 0, 120), 0);  // no Ctrl: the host's
  EXPECT_EQ(pane.OnCommand(pane.owner, Document(), 2223, 0, state), 1);
  EXPECT_EQ(pane.OnCommand(pane.owner, Document(), 2224, -1, state), 1);
  EXPECT_EQ(enabled, 1);
  host_->handles().Destroy(handle);
}

TEST_F(ImageEditTest, ASecondEditOnTheDocumentReusesItsView) {
  OpenAndPaint();
  Run("answer no\ntool Pagewright_SelectTool\ndblclick 150 150");
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");
  EXPECT_EQ(Editing().documents[document_->handle()].panes_made.size(), 1u);
  // The unapplied stroke of the first edit is gone; a new one paints again.
  Run("drag 392 292 408 308\nanswer yes\nsave");
  EXPECT_NE(Sha(), original_);
}

// The events of the host's numbered commands and of the wheel, in order.
std::vector<std::string> InputEvents(const hostsim::Host& host) {
  std::vector<std::string> out;
  for (const std::string& event : host.events()) {
    if (event.rfind("command ", 0) == 0 || event.rfind("wheel ", 0) == 0) out.push_back(event);
  }
  return out;
}

TEST_F(ImageEditTest, TheWheelAndTheHostsZoomCommandsReachTheEditorThroughItsPane) {
  OpenAndPaint();
  // The view reports every zoom it takes to the host's frame.
  Run("zoom 63.9\nwheel 120 ctrl");
  EXPECT_EQ(Editing().frame_zoom, 64.0);
  Run("command 2223\nzoom 0.2\nwheel -120 ctrl\ncommand 2224");
  EXPECT_DOUBLE_EQ(Editing().frame_zoom, 0.0833);
  // Without Ctrl the pane leaves the wheel to the view's window under the
  // pointer, which scrolls and keeps its zoom.
  Run("wheel 120\ncommand 2223");
  EXPECT_DOUBLE_EQ(Editing().frame_zoom, 0.0833 + 0.2);
  EXPECT_THAT(InputEvents(*host_),
              ::testing::ElementsAre("wheel 120: taken by the view pane", "command 2223: disabled by the view pane",
                                     "wheel -120: taken by the view pane", "command 2224: disabled by the view pane",
                                     "wheel 120: to the window under the pointer",
                                     "command 2223: ran in the view pane"));
}

TEST_F(ImageEditTest, TheHostsCommandsAreFilteredDuringTheEditAndLeftToTheHostAfter) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  // 46000: an element id outside the editor's allowed list; 1213 a blocked
  // command; 5 neither.
  Run("command 46000\ncommand 1213\ncommand 5\ntool Pagewright_SelectTool\ncommand 46000\ncommand 1213");
  EXPECT_THAT(InputEvents(*host_),
              ::testing::ElementsAre("command 46000: disabled by the view pane",
                                     "command 1213: disabled by the view pane", "command 5: no command filter took it",
                                     "command 46000: no command filter took it",
                                     "command 1213: no command filter took it"));
}

TEST_F(ImageEditTest, ThePictureLiesCentredOnTheGreyAtZoomOneAndTwo) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  platform::Desktop& desktop = host_->desktop();
  const platform::WindowHandle window = document_->current_view()->window();
  const platform::WindowHandle view = ViewWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(desktop.IsShown(view));
  EXPECT_EQ(desktop.ClientRect(view), desktop.ClientRect(window));
  // The 20 x 20 picture in the 800 x 600 client: at (390, 290) at zoom 1,
  // 40 x 40 at (380, 280) at zoom 2.
  for (const auto& [zoom, left, top, size] : {std::tuple{"1", 390, 290, 20}, std::tuple{"2", 380, 280, 40}}) {
    SCOPED_TRACE(zoom);
    Run(std::string("zoom ") + zoom);
    desktop.PaintPending();
    const std::unique_ptr<platform::Surface> seen = desktop.Snapshot(window);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->ColorAt(left, top), 0x808080u);
    EXPECT_EQ(seen->ColorAt(left + size - 1, top + size - 1), 0x808080u);
    for (const platform::Point grey : {platform::Point{left - 1, top}, platform::Point{left, top - 1},
                                       platform::Point{left + size, top + size - 1}, platform::Point{0, 0}}) {
      EXPECT_EQ(seen->ColorAt(grey.x, grey.y), kGrey) << grey.x << "," << grey.y;
    }
  }
}

TEST_F(ImageEditTest, ADestroyedPaneTakesItsViewAlong) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  const platform::WindowHandle view = ViewWindow();
  ASSERT_NE(view, nullptr);
  host_->desktop().Destroy(view);
  // Nothing reaches the dead view: the wheel and commands go to the host, the
  // next start finds no view and says so.
  Run("wheel 120 ctrl\ncommand 2223\ntool Pagewright_SelectTool\ndblclick 150 150");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"not enough memory!");
  EXPECT_EQ(Sha(), original_);
}

TEST_F(ImageEditTest, AnEditLeftUnsavedChangesNeitherThePageNorTheNextEdit) {
  OpenAndPaint();
  // Left without writing back: the stroke's step leaves with the edit.
  Run("answer no\ntool Pagewright_SelectTool");
  EXPECT_THAT(UndoList(), ::testing::IsEmpty());
  EXPECT_EQ(Sha(), original_);
  // The next edit starts from the page's pixels, so nothing is asked at the
  // save.
  Run("dblclick 150 150\nsave");
  EXPECT_EQ(ActiveTool(), "Pagewright_SelectTool");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Sha(), original_);
}

// Images placed where the editor's new images land (300 x 300 pixels at 96
// dots per inch on a 792-point page) and in a view turned by 90 degrees are
// edited and written back with their matrix kept.
TEST_F(ImageEditTest, ImagesAtTheNewImageMatrixAndInATurnedViewAreWrittenBack) {
  for (const char* turn : {"0", "90"}) {
    SCOPED_TRACE(turn);
    Start(R"({"host": {}, "pages": [{"width": 612, "height": 792, "objects": [
      {"type": "image", "format": 24, "pixels": )" + GreyRows() + R"(, "matrix": [225, 0, 0, 225, 0, 567]}]}]})");
    original_ = Sha();
    Run(std::string("rotate ") + turn + "\ntool Pagewright_SelectTool");
    hostsim::PageView& page_view = *document_->current_view()->page_views().at(0);
    float x = 0, y = 0;
    hostsim::TransformPoint(page_view.DisplayMatrix(), 112.5f, 679.5f, &x, &y);
    Run("dblclick " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    Run("drag 392 292 408 308\nanswer yes\nsave");
    EXPECT_THAT(UndoList(), ::testing::ElementsAre("Edit Image"));
    EXPECT_NE(Sha(), original_);
    EXPECT_EQ(Objects()[0]["matrix"].dump(), "[225.0,0.0,0.0,225.0,0.0,567.0]");
    Run("undo");
    EXPECT_EQ(Sha(), original_);
  }
}

}  // namespace
}  // namespace pagewright
