// The image editor's view over the simulated host: a child window of a
// document view's window with a blank image attached, driven by the mouse
// and keys as a person drives it.
#include "pagewright/image/image_view.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/handles.h"
#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object_modify.h"
#include "pagewright/image/image_undo.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/image/tests/image_fixture.h"
#include "platform/device_context.h"
#include "platform/unicode.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;

// A 0x00BBGGRR colour of image pixel (x, y) of the test pattern.
platform::ColorRef PatternColor(int32_t x, int32_t y) {
  // Channels wrap modulo 256, so each image pixel of the pattern has its own colour for any test
  // size used here. Blue is always 0x80.
  return platform::MakeColorRef(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), 0x80);
}

// The module's texts the view's records and messages are named with.
constexpr platform::StringResource kTexts[] = {
    {6951, u"Use Ctrl+click to define a source point for the clone stamp."},
    {6952, u"Use Ctrl+click to define a source point for the spot healing brush."},
    {7113, u"Erase Image"}, {7115, u"Color Fill"}, {7116, u"Brush"}, {7117, u"Spot Healing Brush"},
    {7118, u"Dodge"},       {7119, u"Burn"},       {7120, u"Clone Stamp"},
};
// Only the string table is filled. The other resource tables are null with zero counts.
const platform::ResourceModule kResources{"image view test", kTexts, std::size(kTexts), nullptr, 0, nullptr, 0,
                                          nullptr, 0, nullptr, 0};

// The service object as far as the module's texts need it.
class TextsOnlyApp : public IApp {
 public:
  // The module's texts, and so the undo titles and messages, come from kResources. The remaining
  // overrides answer with null, zero or their out argument as given.
  platform::ModuleHandle GetResourceInstance() override { return &kResources; }
  platform::CursorHandle GetCursor(int32_t) override { return nullptr; }
  ZPD_Bitmap LoadPngBitmap(uint32_t) override { return nullptr; }
  platform::BitmapHandle LoadBitmapResource(uint32_t) override { return nullptr; }
  const std::u16string& LoadString(std::u16string* out, uint32_t) override { return *out; }
  platform::MenuHandle LoadMenuResource(uint32_t) override { return nullptr; }
  ZPD_PageObject GetTargetObject() override { return nullptr; }
  ZPD_PageView GetTargetPageView() override { return nullptr; }
  const DevicePoint& GetTargetPoint(DevicePoint* out) override { return *out; }
  IDragMark* GetDragMark() override { return nullptr; }
  void SetTargetPageView(ZPD_PageView) override {}
  void SetTargetPoint(DevicePoint) override {}
  void SetTargetObject(ZPD_PageObject) override {}
  ITip* GetTip(ZPD_Window) override { return nullptr; }
  IPageState* CreatePageState(ZPD_PageView, const std::vector<ZPD_PageObject>&) override { return nullptr; }
  IUndoItem* CreateUndoItem(ZPD_PageView, IPageState*, IPageState*) override { return nullptr; }
  int32_t PushUndoItem(ZPD_Document, const char16_t*, IUndoItem*) override { return 0; }
  IUndoItem* CreateGroupUndoItem(const std::vector<IUndoItem*>&) override { return nullptr; }
  void SelectObject(ZPD_PageObject) override {}
  void BeginPageUpdate(ZPD_PageView) override {}
  void EndPageUpdate() override {}
  ITimer* CreateTimer(TimerCallback, void*) override { return nullptr; }
  float GetObjectFontHeight(ZPD_PageObject) override { return 0; }
  const std::u16string& GetObjectFontName(std::u16string* out, ZPD_PageObject) override { return *out; }
  ZPD_Font FindDocumentFont(ZPD_PdfDocument, const std::u16string&) override { return nullptr; }
  const std::u16string& GetFontDisplayName(std::u16string* out, ZPD_Font) override { return *out; }
};

// Whether two 0x00RRGGBB pixels differ by at most one step a channel (the
// blend formulas round weights of 255 down by one).
::testing::AssertionResult Near(uint32_t a, uint32_t b) {
  // Compares the three low bytes one at a time. For example, 0x102030 and 0x112030 are near, but
  // 0x102030 and 0x122030 fail.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return ::testing::AssertionFailure() << std::hex << a << " and " << b;
  }
  return ::testing::AssertionSuccess();
}

class ImageViewTest : public testing::ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // The module gives the records their titles.
    module_ = CreateImageModule(&app_);
    ASSERT_NE(module_, nullptr);
    options_ = std::make_unique<CIE_ImageToolOption>();
    // A US Letter sized page (612 × 792) in one view at zoom 1. The image view is created as a
    // child of that view's window.
    document_ = host_.NewDocument("view");
    document_->AddPage(612, 792, 0);
    hostsim::DocView* view = document_->AddView(1.0f, 0.0f);
    doc_view_ = hostsim::ToHandle<ZPD_DocView>(view->handle());
    parent_ = view->window();
  }
  void TearDown() override {
    // The view goes first because it holds a pointer to options_ from SetTools. The module is
    // released after both.
    view_.reset();
    options_.reset();
    if (module_ != nullptr) module_->Release();
    ImageTest::TearDown();
  }

  // A view of the client size with a width x height pattern image attached.
  void MakeView(int32_t client_width, int32_t client_height, int32_t width, int32_t height) {
    // Assigning view_ destroys any view from an earlier MakeView call in the same test.
    view_ = std::make_unique<CIE_ImageView>(nullptr);
    ASSERT_TRUE(view_->Create(parent_, platform::Rect{0, 0, client_width, client_height}));
    view_->SetTools(options_.get(), nullptr);
    auto image = std::make_unique<CIE_ImageObject>();
    ASSERT_EQ(image->CreateBlank(width, height, kFormatRgb, nullptr, 0), 1);
    for (int32_t y = 0; y < height; ++y) {
      std::vector<uint8_t> row;
      for (int32_t x = 0; x < width; ++x) {
        const platform::ColorRef c = PatternColor(x, y);
        // Scanlines are written in blue, green, red byte order, taken from the 0x00BBGGRR pattern
        // colour.
        row.insert(row.end(), {platform::BlueOf(c), platform::GreenOf(c), platform::RedOf(c)});
      }
      HostBitmapSetScanline(image->bitmap(), y, row.data());
    }
    // AttachImage returning 1 means the view now owns the image, so the unique_ptr lets go of it
    // without deleting.
    ASSERT_EQ(view_->AttachImage(image.get(), doc_view_), 1);
    image.release();
    desktop().Show(view_->window(), platform::Visibility::Shown);
    // Zoom 1 is set after showing, so every test starts from a painted view at 1:1.
    view_->SetZoom(1.0, 1);
  }

  platform::Desktop& desktop() { return host_.desktop(); }
  platform::ColorRef Shown(int32_t x, int32_t y) {
    // Pending paints are flushed first, so the surface reflects every message sent so far. With no
    // surface the result is 0xFFFFFFFF, whose high byte no 0x00BBGGRR colour has.
    desktop().PaintPending();
    const platform::Surface* surface = desktop().SurfaceOf(view_->window());
    return surface != nullptr ? surface->ColorAt(x, y) : 0xFFFFFFFF;
  }
  // Loaded reads the image as attached. Working reads the image the tools paint on. Both return
  // host pixels in 0x00RRGGBB order.
  uint32_t Loaded(int32_t x, int32_t y) { return HostBitmapGetPixel(view_->loaded_image()->bitmap(), x, y); }
  uint32_t Working(int32_t x, int32_t y) { return HostBitmapGetPixel(view_->working_image()->image->bitmap(), x, y); }

  // Client points of the view's window.
  void Down(int32_t x, int32_t y, uint32_t keys = 0) { desktop().SendLButtonDown(view_->window(), {x, y}, keys); }
  // Moves are sent with the left button held, as during a drag.
  void Move(int32_t x, int32_t y) { desktop().SendMouseMove(view_->window(), {x, y}, platform::kMouseLeftButton); }
  void Up(int32_t x, int32_t y) { desktop().SendLButtonUp(view_->window(), {x, y}, 0); }
  // A stroke is a press, one move to the midpoint (integer halves, so (10, 10) to (30, 30) passes
  // (20, 20)), a move to the end, and a release.
  void Stroke(platform::Point from, platform::Point to) {
    Down(from.x, from.y);
    Move((from.x + to.x) / 2, (from.y + to.y) / 2);
    Move(to.x, to.y);
    Up(to.x, to.y);
  }
  std::vector<std::string> UndoTitles() const {
    std::vector<std::string> titles;
    // One title per undo step of the document, oldest first.
    for (const auto& step : document_->undo.steps()) titles.push_back(platform::Utf8FromUtf16(step.title));
    return titles;
  }

  TextsOnlyApp app_;
  IModule* module_ = nullptr;
  std::unique_ptr<CIE_ImageToolOption> options_;
  hostsim::Document* document_ = nullptr;
  ZPD_DocView doc_view_ = nullptr;
  platform::WindowHandle parent_ = nullptr;
  std::unique_ptr<CIE_ImageView> view_;
};

TEST_F(ImageViewTest, ThePictureSitsCentredOnGreyAtLeastFiftyFromTheCornerAndSamplesNearest) {
  struct Case {
    int32_t client_width, client_height, width, height;
    double zoom;
    platform::Point top_left;
  } cases[] = {
      {300, 200, 40, 30, 1.0, {130, 85}},
      {300, 200, 40, 30, 2.0, {110, 70}},
      // The picture at least the client size less 100: (50, 50).
      {140, 130, 40, 30, 1.0, {50, 50}},
      {120, 100, 40, 30, 2.0, {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.client_width << "x" << c.client_height << " zoom " << c.zoom);
    MakeView(c.client_width, c.client_height, c.width, c.height);
    view_->SetZoom(c.zoom, 1);
    const int32_t z = static_cast<int32_t>(c.zoom);
    // A 40 × 30 image at zoom 2 in a 300 × 200 client is 80 × 60, centred at ((300 - 80) / 2, (200
    // - 60) / 2) = (110, 70). With 120 × 100 the centring would give (20, 20), which is held at
    // the 50 minimum.
    EXPECT_EQ(view_->picture(), (platform::Rect{c.top_left.x, c.top_left.y, c.top_left.x + c.width * z,
                                                c.top_left.y + c.height * z}));
    // Every third image pixel is sampled along the diagonal of its zoom × zoom block. Points past
    // the client edge, such as x = 130 in the 120-wide case, are skipped.
    for (int32_t y = 0; y < c.height; y += 3) {
      for (int32_t x = 0; x < c.width; x += 3) {
        for (int32_t d = 0; d < z; ++d) {
          const int32_t vx = c.top_left.x + x * z + d, vy = c.top_left.y + y * z + d;
          if (vx >= c.client_width || vy >= c.client_height) continue;
          ASSERT_EQ(Shown(vx, vy), PatternColor(x, y)) << x << "," << y;
        }
      }
    }
    // The pixels just left of and above the picture, and the client corner, are the grey
    // background.
    EXPECT_EQ(Shown(c.top_left.x - 1, c.top_left.y), kImageViewBackground);
    EXPECT_EQ(Shown(c.top_left.x, c.top_left.y - 1), kImageViewBackground);
    EXPECT_EQ(Shown(0, 0), kImageViewBackground);
  }
}

TEST_F(ImageViewTest, TheScrollRangeIsThePicturePlusAHundredAndScrollingMovesThePicture) {
  MakeView(200, 150, 300, 200);
  // A 300 × 200 image does not fit a 200 × 150 client, so it sits at the 50 margin. The scroll
  // total is the picture plus 100 on each axis: 400 × 300.
  EXPECT_EQ(view_->picture(), (platform::Rect{50, 50, 350, 250}));
  const platform::ScrollSizes sizes = desktop().GetScrollSizes(view_->window());
  EXPECT_EQ(sizes.total, (platform::Size{400, 300}));
  EXPECT_EQ(sizes.page, (platform::Size{200, 150}));
  desktop().SendScroll(view_->window(), platform::ScrollBar::Horizontal, platform::ScrollCode::ThumbPosition, 60);
  // The thumb moves 60 horizontally. A wheel step of -120 scrolls 15 down, giving (60, 15).
  desktop().SendMouseWheel(view_->window(), {5, 5}, -120, 0);
  EXPECT_EQ(view_->scroll_position(), (platform::Point{60, 15}));
  // Client (0, 0) now shows view point (60, 15): image pixel (10, 0) lies at client (0, 35).
  EXPECT_EQ(Shown(0, 35), PatternColor(10, 0));
  EXPECT_EQ(Shown(0, 34), kImageViewBackground);
}

TEST_F(ImageViewTest, ViewAndImagePointsMapThroughTheZoom) {
  MakeView(400, 400, 100, 100);
  view_->SetZoom(0.5, 1);
  const platform::Rect p = view_->picture();
  EXPECT_EQ(p.Width(), 50);
  // At zoom 0.5 a 100-pixel image is 50 view pixels wide. View offset 25 maps to image 50 and
  // back.
  EXPECT_EQ(view_->ViewToImage({p.left + 25, p.top + 25}), (platform::Point{50, 50}));
  EXPECT_EQ(view_->ImageToView({50, 50}), (platform::Point{p.left + 25, p.top + 25}));
  // Both axes are clamped: x to the left edge, y to the bottom edge.
  EXPECT_EQ(view_->ClampToPicture({p.left - 9, p.bottom + 9}), (platform::Point{p.left, p.bottom}));
}

TEST_F(ImageViewTest, TheZoomIsHeldWithinItsLimitsAndThePictureKeepsAPixel) {
  MakeView(300, 300, 1, 1);
  struct Case {
    double asked, kept;
  } cases[] = {{1000.0, 64.0}, {0.0, 0.0833}, {-3.0, 0.0833}, {std::numeric_limits<double>::quiet_NaN(), 0.0833},
               {std::numeric_limits<double>::infinity(), 64.0}, {2.5, 2.5}};
  for (const Case& c : cases) {
    view_->SetZoom(c.asked, 0);
    EXPECT_EQ(view_->zoom(), c.kept) << c.asked;
    // At the minimum zoom a 1 × 1 image still covers at least one view pixel, so it can be
    // clicked.
    EXPECT_GE(view_->picture().Width(), 1);
    EXPECT_GE(view_->picture().Height(), 1);
    // A click on the picture maps into the image.
    const platform::Point image = view_->ViewToImage({view_->picture().left, view_->picture().top});
    EXPECT_EQ(image, (platform::Point{0, 0}));
  }
  // The loop ends at 2.5, so ZoomIn starts from 2.5. The test expects 2.7.
  view_->ZoomIn();
  EXPECT_DOUBLE_EQ(view_->zoom(), 2.7);
  view_->SetZoom(64, 0);
  // ZoomIn at 64 stays at 64.
  view_->ZoomIn();
  EXPECT_EQ(view_->zoom(), 64.0);
}

TEST_F(ImageViewTest, AWideImageAtTheLargestZoomStaysInsideTheCoordinateRange) {
  MakeView(300, 300, 40000, 1);
  view_->SetZoom(64, 0);
  const platform::Rect p = view_->picture();
  EXPECT_GT(p.right, p.left);
  // 40000 × 64 = 2560000 view pixels. The check is done in 64-bit arithmetic so the test itself
  // cannot overflow.
  EXPECT_EQ(int64_t{p.right} - p.left, int64_t{40000} * 64);
  // The last view column of the picture still maps back to the last image column, and that column
  // maps forward exactly.
  EXPECT_EQ(view_->ViewToImage({p.right - 1, p.top}).x, 39999);
  EXPECT_EQ(view_->ImageToView({39999, 0}).x, p.left + 39999 * 64);
}

TEST_F(ImageViewTest, AnImageThatCannotBeSwappedInLeavesTheViewAsItWas) {
  MakeView(300, 300, 40, 30);
  const uint32_t pixel = Working(7, 5);
  CIE_ImageObject empty;  // no bitmap
  // An image without a bitmap is rejected with 0. The working image, its width and its pixels stay
  // as they were.
  EXPECT_EQ(view_->SwapInImage(&empty, doc_view_), 0);
  ASSERT_NE(view_->working_image(), nullptr);
  EXPECT_EQ(view_->image_width(), 40);
  EXPECT_EQ(Working(7, 5), pixel);
}

TEST_F(ImageViewTest, ABrushStrokeIsOneUndoStepAndItsSnapshotsSwapThePixels) {
  MakeView(300, 300, 60, 60);
  options_->current_tool = kToolBrush;
  // paint_color is 0x00BBGGRR, so 0x0000FF is red. Host pixels put red in bits 16 to 23, hence the
  // shift by 16.
  options_->paint_color = 0x0000FF;  // red
  const platform::Rect p = view_->picture();
  const uint32_t before = Loaded(20, 20);
  Stroke({p.left + 10, p.top + 10}, {p.left + 30, p.top + 30});
  const uint32_t painted = Working(20, 20);
  EXPECT_NE(painted, before);
  EXPECT_GT(painted >> 16, before >> 16);  // redder (host pixels 0x00RRGGBB)
  // The shown colour is built from the host pixel's red, green and blue bytes, taken low byte
  // each.
  EXPECT_EQ(Shown(p.left + 20, p.top + 20), platform::MakeColorRef(painted >> 16, painted >> 8, painted));
  ASSERT_THAT(UndoTitles(), ElementsAre("Brush"));
  // The stroke leaves no dirty area behind, and the whole stroke is one step titled Brush.
  EXPECT_TRUE(view_->dirty_rect().IsEmpty());
  EXPECT_EQ(view_->IsModified(), 1);

  // The host's undo record holds the module item, which is cast down to the snapshot record.
  auto* record = static_cast<CIEModuleUndo*>(static_cast<IEModuleUndoItem*>(document_->undo.steps()[0].record.item));
  // Applying the undo snapshot clears the modified flag and puts the loaded colour back on screen.
  // Redo restores the painted pixel.
  view_->ApplyUndoSnapshot(record);
  EXPECT_EQ(view_->IsModified(), 0);
  EXPECT_EQ(Shown(p.left + 20, p.top + 20), platform::MakeColorRef(before >> 16, before >> 8, before));
  view_->ApplyRedoSnapshot(record);
  EXPECT_EQ(Working(20, 20), painted);
  // The next stroke starts from the redone pixels.
  EXPECT_EQ(HostBitmapGetPixel(view_->working_image()->image->bitmap(), 20, 20), painted);
}

TEST_F(ImageViewTest, StrokesWithinASelectionPaintOnlyWhenTheyStartInsideIt) {
  MakeView(300, 300, 60, 60);
  options_->current_tool = kToolBrush;
  options_->paint_color = 0x00FF00;
  CIE_ImageSelection* sel = view_->selection();
  // The selection is the rectangle (20, 20)-(40, 40), active once its mask is rebuilt.
  sel->rectangle->SetFromRect(HostDeviceRect{20, 20, 40, 40}, 0, 0);
  sel->SetRectangle();
  sel->RebuildMask(1);
  ASSERT_EQ(sel->active, 1);
  const platform::Rect p = view_->picture();
  // Starts outside: nothing, and no step.
  Stroke({p.left + 10, p.top + 30}, {p.left + 50, p.top + 30});
  EXPECT_EQ(view_->IsModified(), 0);
  EXPECT_TRUE(document_->undo.steps().empty());
  // Starts inside: only selected pixels change.
  Stroke({p.left + 30, p.top + 30}, {p.left + 55, p.top + 30});
  // From inside, (30, 30) changes. (45, 30) lies on the stroke but outside the selection, and (30,
  // 45) lies off both, so neither changes.
  EXPECT_NE(Working(30, 30), Loaded(30, 30));
  EXPECT_EQ(Working(45, 30), Loaded(45, 30));
  EXPECT_EQ(Working(30, 45), Loaded(30, 45));
  EXPECT_THAT(UndoTitles(), ElementsAre("Brush"));
}

TEST_F(ImageViewTest, AStrokeThatChangesNothingAndTheEyedropperRecordNoStep) {
  MakeView(300, 300, 20, 20);
  const platform::Rect p = view_->picture();
  // Drawing a selection answers the button-up but changes no pixel.
  options_->current_tool = kToolRectMarquee;
  Stroke({p.left + 5, p.top + 5}, {p.left + 15, p.top + 12});
  ASSERT_EQ(view_->selection()->active, 1);
  EXPECT_TRUE(document_->undo.steps().empty());
  view_->selection()->Clear();
  // Burning grey darkens it: one step.
  view_->working_image()->image->Fill(0x808080, nullptr);
  view_->RefreshStrokeCopies();
  options_->current_tool = kToolBurn;
  Stroke({p.left + 5, p.top + 5}, {p.left + 15, p.top + 12});
  // Burning darkens: the low channel of 0x808080 drops below 0x80.
  EXPECT_LT(Working(10, 8) & 0xFF, 0x80u);
  EXPECT_THAT(UndoTitles(), ElementsAre("Burn"));

  options_->current_tool = kToolEyedropper;
  options_->paint_color = 0;
  Down(p.left + 1, p.top + 1);
  Up(p.left + 1, p.top + 1);
  // The eyedropper sets paint_color to the pixel and pushes no step. 0x808080 reads the same in
  // either channel order.
  EXPECT_EQ(static_cast<platform::ColorRef>(options_->paint_color), 0x808080u);
  EXPECT_THAT(UndoTitles(), ElementsAre("Burn"));
}

TEST_F(ImageViewTest, CloneStampTakesItsSourceFromCtrlClickAndAlignedKeepsTheFirstOffset) {
  MakeView(300, 300, 60, 60);
  options_->current_tool = kToolCloneStamp;
  const platform::Rect p = view_->picture();
  auto at = [&](int32_t x, int32_t y) { return platform::Point{p.left + x, p.top + y}; };
  // Without a source: the message, nothing painted.
  host_.message_boxes().QueueAnswer(1);
  Down(at(40, 40).x, at(40, 40).y);
  Up(at(40, 40).x, at(40, 40).y);
  EXPECT_TRUE(document_->undo.steps().empty());
  EXPECT_EQ(host_.message_boxes().shown().size(), 1u);

  for (const bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "aligned" : "not aligned");
    // Each mode starts from a fresh view, so no source is carried over from the run before.
    MakeView(300, 300, 60, 60);
    options_->clone_stamp_aligned = aligned ? 1 : 0;
    // Ctrl+click sets the source at (10, 10) and paints nothing.
    desktop().SetFocus(view_->window());
    desktop().SendKeyDown(17, 0);
    // A press with the control flag sets the source point at (10, 10) and leaves the image
    // unmodified.
    Down(at(10, 10).x, at(10, 10).y, platform::kMouseControl);
    Up(at(10, 10).x, at(10, 10).y);
    desktop().SendKeyUp(17, 0);
    EXPECT_EQ(view_->IsModified(), 0);
    // First stroke at (30, 10): offset (20, 0), pixel (30, 10) takes (10, 10).
    Down(at(30, 10).x, at(30, 10).y);
    Up(at(30, 10).x, at(30, 10).y);
    // The first stroke fixes the offset from source to stroke start at (20, 0). Near allows a
    // difference of one step per channel from blend rounding.
    EXPECT_TRUE(Near(Working(30, 10), Loaded(10, 10)));
    // Second stroke at (30, 40): aligned keeps (20, 0) and samples (10, 40);
    // otherwise it starts at the source again.
    Down(at(30, 40).x, at(30, 40).y);
    Up(at(30, 40).x, at(30, 40).y);
    // Aligned keeps the (20, 0) offset, so (30, 40) samples (10, 40). Otherwise each stroke starts
    // at the source again and samples (10, 10).
    const platform::Point sampled = aligned ? platform::Point{10, 40} : platform::Point{10, 10};
    EXPECT_TRUE(Near(Working(30, 40), Loaded(sampled.x, sampled.y)));
    // Far from what the other rule would sample.
    EXPECT_FALSE(Near(Working(30, 40), Loaded(aligned ? 10 : 10, aligned ? 10 : 40)));
  }
}

TEST_F(ImageViewTest, CtrlDragInsideASelectionLiftsMovesAndPlacesThePixels) {
  MakeView(300, 300, 40, 40);
  options_->current_tool = kToolRectMarquee;
  options_->background_color = 0xFFFFFF;
  const platform::Rect p = view_->picture();
  // Draw the rectangle (5, 5) - (15, 15).
  Stroke({p.left + 5, p.top + 5}, {p.left + 15, p.top + 15});
  ASSERT_EQ(view_->selection()->active, 1);
  // An active selection starts the marching ants timer.
  EXPECT_TRUE(desktop().HasWindowTimer(view_->window(), kMarchingAntsTimer));
  const uint32_t lifted = Working(6, 6);
  // Ctrl+drag it by (20, 0).
  desktop().SetFocus(view_->window());
  desktop().SendKeyDown(17, 0);
  Down(p.left + 6, p.top + 6, platform::kMouseControl);
  // The pixels are lifted by the move, not by the press.
  EXPECT_EQ(view_->floating_selection(), nullptr);
  Move(p.left + 16, p.top + 6);
  ASSERT_NE(view_->floating_selection(), nullptr);
  Move(p.left + 26, p.top + 6);
  Up(p.left + 26, p.top + 6);
  desktop().SendKeyUp(17, 0);
  // Lifting fills the hole with background_color, white here. The pixels travel 20 to the right,
  // and the move is one undo step.
  EXPECT_EQ(Working(6, 6), 0xFFFFFFu);   // the background colour in its place
  EXPECT_TRUE(Near(Working(26, 6), lifted));
  ASSERT_EQ(document_->undo.steps().size(), 1u);
  // A click outside the selection places them.
  Down(p.left + 38, p.top + 38);
  Up(p.left + 38, p.top + 38);
  EXPECT_EQ(view_->floating_selection(), nullptr);
  EXPECT_TRUE(Near(Working(26, 6), lifted));
}

TEST_F(ImageViewTest, ThePolygonClosesNearItsFirstVertexOrOnADoubleClick) {
  for (const bool double_click : {false, true}) {
    SCOPED_TRACE(double_click ? "double click" : "near the first vertex");
    MakeView(300, 300, 60, 60);
    options_->current_tool = kToolPolygonLasso;
    const platform::Rect p = view_->picture();
    for (platform::Point v : {platform::Point{10, 10}, platform::Point{40, 10}, platform::Point{40, 40}}) {
      Down(p.left + v.x, p.top + v.y);
      Up(p.left + v.x, p.top + v.y);
    }
    // Three vertices leave the polygon open, so no selection yet.
    EXPECT_EQ(view_->selection()->active, 0);
    if (double_click) {
      // The click at (10, 40) adds a fourth vertex, and the double click there closes the polygon.
      Down(p.left + 10, p.top + 40);
      Up(p.left + 10, p.top + 40);
      desktop().SendLButtonDblClk(view_->window(), {p.left + 10, p.top + 40}, 0);
      Up(p.left + 10, p.top + 40);
    } else {
      // 3 pixels from (10, 10) closes.
      Down(p.left + 12, p.top + 12);
      Up(p.left + 12, p.top + 12);
    }
    ASSERT_EQ(view_->selection()->active, 1);
    // (35, 15) lies inside the closed shape, and (5, 50) outside it.
    EXPECT_NE(view_->selection()->MaskValue(35, 15), 0);
    EXPECT_EQ(view_->selection()->MaskValue(5, 50), 0);
  }
}

TEST_F(ImageViewTest, RubberBandsInvertWhatTheyCrossAndGoWhenDrawnAgain) {
  // Bands are drawn by inverting the 24 colour bits, so drawing one twice restores the pixels.
  const auto inverted = [](platform::ColorRef c) { return ~c & 0xFFFFFF; };
  MakeView(300, 300, 60, 60);
  const platform::Rect p = view_->picture();
  options_->current_tool = kToolRectMarquee;
  Down(p.left + 10, p.top + 10);
  Move(p.left + 40, p.top + 30);
  // The dotted band starts on at its top-left corner.
  EXPECT_EQ(Shown(p.left + 10, p.top + 10), inverted(PatternColor(10, 10)));
  EXPECT_EQ(Shown(p.left + 36, p.top + 10), inverted(PatternColor(36, 10)));  // three on, three off
  EXPECT_EQ(Shown(p.left + 25, p.top + 20), PatternColor(25, 20));  // inside: untouched
  // The band shrinks to end at (30, 20). x = 36 now lies beyond it, so the old band there is
  // erased by drawing it again.
  Move(p.left + 30, p.top + 20);
  EXPECT_EQ(Shown(p.left + 36, p.top + 10), PatternColor(36, 10));  // the old band is gone
  EXPECT_EQ(Shown(p.left + 10, p.top + 10), inverted(PatternColor(10, 10)));
  Up(p.left + 30, p.top + 20);
  ASSERT_EQ(view_->selection()->active, 1);
  // After release the band is gone, and (12, 10) shows its own colour.
  EXPECT_EQ(Shown(p.left + 12, p.top + 10), PatternColor(12, 10));  // no band after the drag
  // The next drag, outside the selection, starts a band of its own.
  Down(p.left + 50, p.top + 50);
  Move(p.left + 55, p.top + 55);
  EXPECT_EQ(Shown(p.left + 12, p.top + 10), PatternColor(12, 10));
  EXPECT_EQ(Shown(p.left + 50, p.top + 50), inverted(PatternColor(50, 50)));
  Up(p.left + 55, p.top + 55);

  // The fresh view has the same sizes, so p still locates its picture.
  MakeView(300, 300, 60, 60);
  options_->current_tool = kToolPolygonLasso;
  Down(p.left + 10, p.top + 10);
  Up(p.left + 10, p.top + 10);
  // The rubber line from the first vertex to the cursor crosses (30, 10). Moving to (10, 50)
  // erases it and draws the new line through (10, 30).
  Move(p.left + 50, p.top + 10);
  EXPECT_EQ(Shown(p.left + 30, p.top + 10), inverted(PatternColor(30, 10)));
  Move(p.left + 10, p.top + 50);
  EXPECT_EQ(Shown(p.left + 30, p.top + 10), PatternColor(30, 10));
  EXPECT_EQ(Shown(p.left + 10, p.top + 30), inverted(PatternColor(10, 30)));
}

TEST(ImageToolTablesTest, UndoKindsAndCursors) {
  struct Case {
    int32_t tool, kind, cursor;
  } cases[] = {{0, 4, 6210}, {1, 4, 6214}, {4, 4, 6211}, {5, 4, 6213}, {6, 0, 6207}, {8, 3, 6207},
               {9, 2, 6212}, {10, 4, 6207}, {11, 7, 6207}, {12, 5, 6207}, {13, 6, 6207}, {15, -1, 6209},
               {2, -1, 0},   {3, -1, 0},    {7, -1, 0},    {14, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ImageToolUndoKind(c.tool), c.kind) << c.tool;
    EXPECT_EQ(ImageToolCursor(c.tool, 2, false, false), c.cursor) << c.tool;
  }
  // The second argument, and the two flags, change the cursor for some tools, as the last four
  // checks show.
  EXPECT_EQ(ImageToolCursor(kToolEraser, 0, false, false), 6208);
  EXPECT_EQ(ImageToolCursor(kToolLasso, 2, true, false), 6223);
  EXPECT_EQ(ImageToolCursor(kToolCloneStamp, 2, false, true), 6225);
  EXPECT_EQ(ImageToolCursor(kToolSpotHealing, 2, false, true), 6225);
}

}  // namespace
}  // namespace pagewright
