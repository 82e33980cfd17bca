// The host's drawing, stream, image and view-state operations as a plug-in
// calls them, with the faults it reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"
#include "platform/device_context.h"
#include "testdata/testdata.h"

namespace hostsim {
namespace {

using hostsim_test::TestPlugIn;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class DrawingOperationsTest : public ::testing::Test {
 protected:
  // Two pages so that PageView(1) exists; the document is made active and given a view before the
  // plug-in loads.
  void SetUp() override {
    host_.SetCallTracing(true);
    document_ = host_.NewDocument("d");
    page_ = document_->AddPage(200, 100, 0);
    document_->AddPage(200, 100, 0);
    view_ = document_->AddView(1, 0);
    host_.SetActiveDocument(document_);
    ASSERT_TRUE(host_.LoadPlugIn(&TestPlugIn::Main));
  }
  // Turns the host's page view handle into the plug-in's opaque type; index must name an existing
  // page view, 0 or 1 in this fixture.
  ZPD_PageView PageView(int index) const {
    return reinterpret_cast<ZPD_PageView>(view_->page_views()[static_cast<size_t>(index)]->handle());
  }

  TestPlugIn plugin_;
  Host host_;
  Document* document_ = nullptr;
  hostsim::Page* page_ = nullptr;
  DocView* view_ = nullptr;
};

TEST_F(DrawingOperationsTest, PathsAndStatesThePlugInMakesAreItsToGiveBack) {
  const ZPD_Path path = HostPathNew();
  HostPathSetPointCount(path, 2);
  HostPathSetPoint(path, 1, 3, 4, 2);
  HostPathAppendRect(path, 0, 0, 10, 5);
  // Two points from SetPointCount plus five from the rectangle make 7.
  ASSERT_EQ(HostPathGetPointCount(path), 7);
  HostPathPoint point{};
  HostPathGetPoint(&point, path, 0);
  EXPECT_EQ(point.flag, 6);  // grown with move-to points at (0, 0)
  HostPathGetPoint(&point, path, 6);
  EXPECT_EQ(point.flag, 3);  // the rectangle's figure is closed
  // Index 7 is one past the last point, so this call is reported as a fault, like cap 3 and the
  // second destroy below.
  HostPathSetPoint(path, 7, 0, 0, 2);
  HostPathSetPointCount(path, 0);
  EXPECT_EQ(HostPathGetPointCount(path), 0);

  const ZPD_GraphState state = HostGraphStateNew();
  HostGraphStateSetLineCap(state, 3);
  HostGraphStateDestroy(state);
  HostGraphStateDestroy(state);
  // The errors come in the order the faults happened, with the undestroyed path reported last, at
  // unload.
  host_.UnloadPlugIn();  // the path is still the plug-in's
  EXPECT_THAT(host_.errors(), ElementsAre(Eq("HostPathSetPoint: index 7 of 7 points"),
                                          Eq("HostGraphStateSetLineCap: cap 3"), HasSubstr("HostGraphStateDestroy"),
                                          Eq("the plug-in left a handle it had to give back: path")));
}

// A page-view handler of the test plug-in that draws one square through a
// render device when the host paints the view.
void DrawSquare(void* /*owner*/, ZPD_DocView /*view*/, ZPD_DeviceContext dc) {
  // Everything made here is destroyed before returning, so the painting test expects no errors at
  // unload.
  const ZPD_RenderDevice device = HostWindowsDeviceNew(dc);
  const ZPD_Path path = HostPathNew();
  HostPathAppendRect(path, 10, 10, 20, 20);
  const ZPD_GraphState state = HostGraphStateNew();
  // Fill 0xFF00FF00 over 10..20 on both axes: the test finds green at (15, 15) and white at (25,
  // 25).
  HostRenderDrawPath(device, path, HostMatrixRecord{1, 0, 0, 1, 0, 0}, state, 0xFF00FF00, 0, 1, 0, 0, 0);
  HostGraphStateDestroy(state);
  HostPathDestroy(path);
  HostWindowsDeviceDestroy(device);
}

TEST_F(DrawingOperationsTest, PaintingAViewLetsThePageViewHandlersDrawOnItsWindow) {
  PageViewHandlerCallbacks handler{};
  handler.size = sizeof handler;
  handler.owner = this;
  handler.OnDrawDocView = &DrawSquare;
  HostAppRegisterPageViewHandler(&handler);
  // The handler registered above is called during the paint and draws on the surface of the view's
  // window.
  ASSERT_TRUE(host_.PaintDocView(view_));
  const platform::Surface* surface = host_.desktop().SurfaceOf(view_->window());
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->ColorAt(15, 15), platform::MakeColorRef(0, 0xFF, 0));
  EXPECT_EQ(surface->ColorAt(25, 25), platform::MakeColorRef(0xFF, 0xFF, 0xFF));
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(DrawingOperationsTest, RenderDevicesDrawPathsOnTheDeviceContextThroughTheMatrix) {
  std::unique_ptr<platform::Surface> surface = platform::Surface::Create(40, 40);
  platform::DeviceContext dc(surface.get());
  dc.FillSolidRect(platform::Rect{0, 0, 40, 40}, 0xFFFFFF);
  const ZPD_RenderDevice device = HostWindowsDeviceNew(reinterpret_cast<ZPD_DeviceContext>(&dc));
  const ZPD_Path path = HostPathNew();
  HostPathAppendRect(path, 0, 0, 10, 10);
  const ZPD_GraphState state = HostGraphStateNew();
  // Scaled by 2 and moved by (5, 5): the square covers (5, 5) to (25, 25).
  EXPECT_EQ(HostRenderDrawPath(device, path, HostMatrixRecord{2, 0, 0, 2, 5, 5}, state, 0xFF0000FF, 0, 2, 0, 0, 0), 1);
  EXPECT_EQ(surface->ColorAt(15, 15), platform::MakeColorRef(0, 0, 0xFF));
  // (30, 30) lies outside the scaled square and keeps the white background.
  EXPECT_EQ(surface->ColorAt(30, 30), 0xFFFFFFu);
  ASSERT_EQ(host_.render_calls().size(), 1u);
  // The rectangle reaches the device as five points.
  EXPECT_EQ(host_.render_calls()[0].points.size(), 5u);
  EXPECT_EQ(host_.render_calls()[0].matrix.a, 2);
  // The line width is the path's own, scaled with it.
  EXPECT_EQ(dc.calls().back(), "DrawPath 5 points fill 0xFF0000FF winding stroke 0x00000000 width 2 cap butt join miter");

  // Fill mode 5 is not accepted: the call returns 0 and reports the fault.
  EXPECT_EQ(HostRenderDrawPath(device, path, HostMatrixRecord{1, 0, 0, 1, 0, 0}, state, 0, 0, 5, 0, 0, 0), 0);
  HostGraphStateDestroy(state);
  HostPathDestroy(path);
  HostWindowsDeviceDestroy(device);
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("HostRenderDrawPath: fill mode 5")));
}

// The plug-in's side of a read stream over bytes it holds.
struct Bytes {
  std::vector<uint8_t> data;
  // Makes every read fail, to see what the host does with a refused read.
  bool fail_reads = false;
  // Counts ReleaseBytes calls; each test expects exactly one per stream.
  int releases = 0;
};

int ReadBytes(void* p, void* buffer, uint32_t offset, uint32_t count) {
  auto* bytes = static_cast<Bytes*>(p);
  // Checking offset before subtracting keeps size minus offset from wrapping; a read is all or
  // nothing, 1 or 0.
  if (bytes->fail_reads || offset > bytes->data.size() || count > bytes->data.size() - offset) return 0;
  std::memcpy(buffer, bytes->data.data() + offset, count);
  return 1;
}
uint32_t SizeOfBytes(void* p) { return static_cast<uint32_t>(static_cast<Bytes*>(p)->data.size()); }
void ReleaseBytes(void* p) { ++static_cast<Bytes*>(p)->releases; }

// Builds a stream over the bytes, decodes it and releases the stream at once; the bitmap stays the
// plug-in's to destroy.
ZPD_Bitmap LoadImage(Bytes* bytes) {
  FileReadCallbacks callbacks{sizeof(FileReadCallbacks), bytes, &ReadBytes, &SizeOfBytes, &ReleaseBytes};
  const ZPD_FileRead stream = HostFileReadCreate(callbacks);
  const ZPD_Bitmap bitmap = HostBitmapLoadImage(stream);
  HostFileReadRelease(stream);
  return bitmap;
}

// Reads a four-byte big-endian number; in a PNG the 8-byte signature, 4-byte length and 4-byte
// type put IHDR's width at 16 and height at 20.
uint32_t BigEndian(const std::vector<uint8_t>& data, size_t at) {
  return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) | data[at + 3];
}

TEST_F(DrawingOperationsTest, ImagesAreDecodedFromRealPngFilesReadThroughTheStream) {
  ZV_REQUIRE_TESTDATA();
  for (const char* name : {"png/pngsuite/basn0g01.png", "png/pngsuite/basn3p08.png", "png/pngsuite/basn6a16.png",
                           "png/buggie.png"}) {
    SCOPED_TRACE(name);
    Bytes bytes{testdata::Read(name)};
    ASSERT_GT(bytes.data.size(), 24u);
    const ZPD_Bitmap bitmap = LoadImage(&bytes);
    ASSERT_NE(bitmap, nullptr);
    const auto* image = host_.FindPlugInObjectAs<HostBitmap>(FromHandle(bitmap));
    ASSERT_NE(image, nullptr);
    // The size the file's IHDR chunk gives.
    EXPECT_EQ(static_cast<uint32_t>(image->width), BigEndian(bytes.data, 16));
    EXPECT_EQ(static_cast<uint32_t>(image->height), BigEndian(bytes.data, 20));
    // Whatever the file's bit depth or colour type, the host keeps four bytes per pixel.
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width) * image->height * 4);
    EXPECT_EQ(bytes.releases, 1);
    HostBitmapDestroy(bitmap);
  }
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), IsEmpty());
}

// Files made to break decoders: each gives a bitmap or none, and nothing worse.
TEST_F(DrawingOperationsTest, HostileFilesAreSurvived) {
  ZV_REQUIRE_TESTDATA();
  std::vector<std::string> names = {"png/oss-fuzz-testcase-62371.png", "png/oss-fuzz-testcase-63052.png"};
  // Every file in the crashers folder is added under its testdata-relative name.
  for (const auto& entry : std::filesystem::directory_iterator(testdata::Path("png/libpng-testpngs/crashers"))) {
    names.push_back("png/libpng-testpngs/crashers/" + entry.path().filename().string());
  }
  for (const std::string& name : names) {
    Bytes bytes{testdata::Read(name)};
    // Either outcome is accepted, but a bitmap that comes back is destroyed so unloading reports
    // no leak.
    if (const ZPD_Bitmap bitmap = LoadImage(&bytes)) HostBitmapDestroy(bitmap);
    EXPECT_EQ(bytes.releases, 1) << name;
  }
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(DrawingOperationsTest, BadImagesAndFailedReadsGiveNoBitmap) {
  // Four failures follow: bytes with no PNG signature, a signature and IHDR header cut off before
  // the header's data, a stream whose reads fail, and an empty stream.
  Bytes garbage{std::vector<uint8_t>(100, 0x42)};
  EXPECT_EQ(LoadImage(&garbage), nullptr);
  Bytes truncated{std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}};
  EXPECT_EQ(LoadImage(&truncated), nullptr);
  Bytes refusing{std::vector<uint8_t>(100, 0), true};
  EXPECT_EQ(LoadImage(&refusing), nullptr);
  // The failed read is recorded with answer 0.
  EXPECT_EQ(host_.file_reads().back().answer, 0);
  Bytes empty;
  EXPECT_EQ(LoadImage(&empty), nullptr);
  // Each stream is released once, even when decoding fails.
  EXPECT_EQ(garbage.releases + truncated.releases + refusing.releases + empty.releases, 4);
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(DrawingOperationsTest, TheSavedViewStateShowsThePageAsItWas) {
  view_->ScrollTo(0, 60);
  const ZPD_PageView second = PageView(1);
  const float origin_y = view_->page_views()[1]->origin_y;
  int32_t saved = -1;
  int32_t count = 0;
  // With no buffer the call gives the count needed to size values; the second call fills them.
  ASSERT_EQ(HostPageViewSaveState(second, &saved, nullptr, &count), 1);
  std::vector<float> values(static_cast<size_t>(count));
  ASSERT_EQ(HostPageViewSaveState(second, &saved, values.data(), &count), 1);
  EXPECT_EQ(saved, 0);

  // Zoom, rotation and scroll all change, so restoring must bring each of them back.
  view_->SetZoom(2);
  view_->SetRotation(90);
  view_->ScrollTo(0, 0);
  HostDocViewRestoreState(HostPageViewGetDocView(second), 1, saved, values.data(), count);
  EXPECT_EQ(view_->zoom(), 1);
  EXPECT_EQ(view_->rotation(), 0);
  EXPECT_EQ(view_->page_views()[1]->origin_y, origin_y);

  // Restoring with a count of 1, fewer values than were saved, is reported as a fault.
  HostDocViewRestoreState(HostPageViewGetDocView(second), 1, saved, values.data(), 1);
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), ElementsAre(HasSubstr("HostDocViewRestoreState: 1 values")));
}

TEST_F(DrawingOperationsTest, DocumentsAndTheirPageViewsAreCountedAndFoundByIndex) {
  Document* other = host_.NewDocument("other");
  EXPECT_EQ(HostAppCountDocuments(), 2);
  EXPECT_EQ(HostAppGetDocumentByIndex(1), reinterpret_cast<ZPD_Document>(other->handle()));
  // Indices past the last document or below 0 give null.
  EXPECT_EQ(HostAppGetDocumentByIndex(2), nullptr);
  EXPECT_EQ(HostAppGetDocumentByIndex(-1), nullptr);
  const ZPD_DocView view = HostDocGetView(HostAppGetDocumentByIndex(0), 0);
  EXPECT_EQ(HostDocViewCountPageViews(view), 2);
  EXPECT_EQ(HostDocViewGetPageView(view, 1), PageView(1));
  // Page view index 2 is past the two pages and gives null.
  EXPECT_EQ(HostDocViewGetPageView(view, 2), nullptr);
  // The view's window is a live window of the host's desktop.
  const auto window = reinterpret_cast<platform::WindowHandle>(HostPageViewGetWindow(PageView(0)));
  EXPECT_TRUE(host_.desktop().IsAlive(window));
  EXPECT_EQ(host_.desktop().ClientRect(window), (platform::Rect{0, 0, 800, 600}));
  host_.UnloadPlugIn();
  EXPECT_THAT(host_.errors(), IsEmpty());
  EXPECT_FALSE(host_.desktop().IsAlive(window));  // closed with its document
}

}  // namespace
}  // namespace hostsim
