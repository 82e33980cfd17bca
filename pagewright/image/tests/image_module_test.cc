// The image module as the host sees it, loaded with the real plug-in
// (libpagewright.so): what it registers and the words of its tables, the
// pane's wheel and command filter outside an edit, a start without an image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    std::string rows;
    for (int y = 0; y < 20; ++y) {
      rows += y == 0 ? "[" : ",[";
      for (int x = 0; x < 20; ++x) rows += x == 0 ? "8421504" : ",8421504";
      rows += "]";
    }
    Start(R"({"host": {}, "pages": [{"width": 300, "height": 300, "objects": [
      {"type": "image", "format": 24, "pixels": [)" + rows + R"(], "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
    original_ = Sha();
  }
  std::string Sha() const { return Objects()[0].value("sha256", ""); }
  void OpenAndPaint() {
    Run("tool Pagewright_SelectTool\ndblclick 150 150");
    ASSERT_EQ(ActiveTool(), "Pagewright_ImageTool");
    Run("drag 392 292 408 308");
  }
  const std::vector<hostsim::MessageBoxRecord>& Boxes() { return host_->message_boxes().shown(); }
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
  EXPECT_THAT(UndoList(), ::testing::ElementsAre("Brush", "Edit Image"));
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

TEST_F(ImageEditTest, AnsweringNoOrAnUnchangedImageWritesNothing) {
  Run("tool Pagewright_SelectTool\ndblclick 150 150\nsave");
  EXPECT_TRUE(Boxes().empty());  // unchanged: nothing asked
  EXPECT_EQ(Sha(), original_);
  OpenAndPaint();
  Run("answer no\nsave");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Sha(), original_);
  EXPECT_THAT(UndoList(), ::testing::ElementsAre("Brush"));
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
  Run("tool Pagewright_SelectTool\ndblclick 150 150");
  EXPECT_EQ(ActiveTool(), "Pagewright_ImageTool");
  EXPECT_EQ(Editing().documents[document_->handle()].panes_made.size(), 1u);
  // The unapplied stroke of the first edit is gone; a new one paints again.
  Run("drag 392 292 408 308\nanswer yes\nsave");
  EXPECT_NE(Sha(), original_);
}

}  // namespace
}  // namespace pagewright
