// Copy and paste through the clipboard's exchange format, text and bitmaps,
// with the simulated host's archives and the platform's clipboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/clipboard_exchange.h"
#include "pagewright/shell/module.h"
#include "pagewright/shell/page_geometry.h"
#include "pagewright/shell/tests/shell_fixture.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Path;
using testing::Text;

// A filled square with a 1-unit line: its box lies on whole points.
std::unique_ptr<hostsim::PageObject> Square(float left, float bottom, float side) {
  // Moves to (left, bottom), draws three sides and closes; std::to_string writes six decimals,
  // such as "20.000000".
  std::string d = "M " + std::to_string(left) + " " + std::to_string(bottom) + " L " + std::to_string(left + side) +
                  " " + std::to_string(bottom) + " L " + std::to_string(left + side) + " " +
                  std::to_string(bottom + side) + " L " + std::to_string(left) + " " + std::to_string(bottom + side) +
                  " Z";
  auto object = Path(d, 0);
  return object;
}

// The clipboard is reset at both ends, and the live global memory count taken in SetUp must match
// at TearDown, after the reset, so every test frees the blocks it makes.
class ClipboardExchangeTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    platform::Clipboard::System().Reset();
    blocks_ = platform::LiveGlobalMemoryCount();
  }
  void TearDown() override {
    platform::Clipboard::System().Reset();
    EXPECT_EQ(platform::LiveGlobalMemoryCount(), blocks_);
    ShellTest::TearDown();
  }

  ZPD_Document Document() const { return testing::Handle<ZPD_Document>(document_->handle()); }
  // Sets the page view, clears the selection, then adds each object in order.
  void Select(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) {
    App().SetCurrentPageView(view, false);
    App().ClearSelection(false);
    for (ZPD_PageObject object : objects) App().AddToSelection(object, false);
  }
  static HostPageRect BoxOf(ZPD_PageObject object) {
    HostPageRect box{};
    HostPageObjectGetBBox(&box, object);
    return box;
  }
  // Puts text as another program does: the clipboard emptied first.
  static void PutText(const std::u16string& text) {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    ASSERT_TRUE(clipboard.Open(nullptr));
    clipboard.Empty();
    // The block holds the terminating null: (size + 1) × 2 bytes.
    clipboard.SetData(platform::kClipboardUnicodeText,
                      platform::GlobalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t)));
    clipboard.Close();
  }
  static void PutExchange(const std::vector<uint8_t>& bytes) {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    ASSERT_TRUE(clipboard.Open(nullptr));
    clipboard.Empty();
    clipboard.SetData(ExchangeFormat(), platform::GlobalBlockOf(bytes.data(), bytes.size()));
    clipboard.Close();
  }
  // Copies the whole exchange block; empty when there is none or it can't be locked.
  static std::vector<uint8_t> ExchangeBytes() {
    platform::Clipboard& clipboard = platform::Clipboard::System();
    EXPECT_TRUE(clipboard.Open(nullptr));
    auto* block = static_cast<platform::com::HGLOBAL>(clipboard.GetData(ExchangeFormat()));
    std::vector<uint8_t> bytes;
    if (const auto* p = static_cast<const uint8_t*>(platform::LockGlobalMemory(block))) {
      bytes.assign(p, p + platform::GlobalMemorySize(block));
      platform::UnlockGlobalMemory(block);
    }
    clipboard.Close();
    return bytes;
  }
  // Puts a square on the page, loads the plug-in and copies the square.
  ZPD_PageObject LoadAndCopySquare(hostsim::Page* page) {
    // The square spans (20, 30) to (40, 50) in page space.
    const ZPD_PageObject square = Put(page, Square(20, 30, 20));
    Load();
    Select(PageView(page), {square});
    CopySelectionToClipboard(&App());
    return square;
  }
  std::vector<std::u16string> UndoTitles() const {
    std::vector<std::u16string> titles;
    for (const auto& step : document_->undo.steps()) titles.push_back(step.title);
    return titles;
  }

  size_t blocks_ = 0;
};

TEST_F(ClipboardExchangeTest, PastesInTheSameViewStepTenPixelsDownAndRight) {
  hostsim::Page* page = AddPage(200, 100);
  const ZPD_PageObject square = LoadAndCopySquare(page);
  EXPECT_TRUE(platform::Clipboard::System().IsFormatAvailable(ExchangeFormat()));
  EXPECT_EQ(CanPasteFromClipboard(&App()), 1);

  // Each paste steps ten pixels on from the previous one, not from the original.
  PasteFromClipboard(&App(), Document());
  PasteFromClipboard(&App(), Document());
  const std::vector<ZPD_PageObject> objects = Objects(page);
  ASSERT_EQ(objects.size(), 3u);
  // Zoom 1: ten device pixels are ten points; down on screen is down the page.
  const HostPageRect first = BoxOf(objects[1]);
  const HostPageRect second = BoxOf(objects[2]);
  // The original's left is 20 and top 50; the first copy sits at (30, 40) and the second at (40,
  // 30).
  EXPECT_FLOAT_EQ(first.left, 30);
  EXPECT_FLOAT_EQ(first.top, 40);
  EXPECT_FLOAT_EQ(first.right - first.left, 20);
  EXPECT_FLOAT_EQ(second.left, 40);
  EXPECT_FLOAT_EQ(second.top, 30);
  EXPECT_EQ(App().selection, std::vector<ZPD_PageObject>{objects[2]});
  // The same object, moved by (10, -10) page units.
  auto json = nlohmann::json::parse(ObjectsJson(page));
  // The original "M 20 30 ..." moved by (10, -10).
  EXPECT_EQ(json[1]["path"], "M 30 20 L 50 20 L 50 40 L 30 40 Z");
  json[0].erase("path"), json[0].erase("bbox"), json[1].erase("path"), json[1].erase("bbox");
  // With path and bbox removed, every other property of the copy equals the original's.
  EXPECT_EQ(json[0], json[1]);

  EXPECT_THAT(UndoTitles(), ElementsAre(u"Paste Objects", u"Paste Objects"));
  // Each paste is its own undo step: the first undo removes the second copy, the next removes the
  // first.
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(Objects(page).size(), 2u);
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_EQ(Objects(page), std::vector<ZPD_PageObject>{square});
}

TEST_F(ClipboardExchangeTest, PasteIntoAnotherPageCentresAndTurnsTheCopies) {
  hostsim::Page* page = AddPage(200, 100);
  // The second page is 300 × 300, turned 90 degrees.
  hostsim::Page* turned = document_->AddPage(300, 300, 90);
  const ZPD_PageObject square = Put(page, Square(20, 30, 20));
  const ZPD_PageObject wide = Put(page, Square(50, 30, 10));
  Load();
  Select(PageView(page), {square, wide});
  CopySelectionToClipboard(&App());
  // The turned page shown at the top makes it the document's current page view.
  view_->ScrollTo(0, static_cast<float>(HostPageView(turned)->layout_y));
  ASSERT_EQ(HostDocViewGetCurrentPageView(HostDocGetCurrentView(Document())), PageView(turned));
  PasteFromClipboard(&App(), Document());

  const ZPD_PageView target = PageView(turned);
  EXPECT_EQ(App().current_page_view, target);
  ASSERT_EQ(Objects(turned).size(), 2u);
  // The two copies span x 20 to 60 and y 30 to 50, a box 40 by 20, which must be centred on the
  // page within one pixel.
  const HostDeviceRect shown = App().GetSelectionDeviceBox();
  HostDeviceRect page_box{};
  HostPageViewGetDeviceRect(target, &page_box);
  EXPECT_NEAR((shown.left + shown.right) / 2.0, (page_box.left + page_box.right) / 2.0, 1.0);
  EXPECT_NEAR((shown.top + shown.bottom) / 2.0, (page_box.top + page_box.bottom) / 2.0, 1.0);
  // 40 wide and 20 high on the unturned page: the same on the turned screen.
  EXPECT_EQ(shown.right - shown.left, 40);
  EXPECT_EQ(shown.bottom - shown.top, 20);
  EXPECT_EQ(GetPageViewRotation(target), 90);
}

TEST_F(ClipboardExchangeTest, TheExchangeFormatBeatsTextLeftByAnotherProgram) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject square = Put(page, Square(20, 30, 20));
  Load();
  PutText(u"from elsewhere");
  Select(PageView(page), {square});
  CopySelectionToClipboard(&App());
  // Copy does not empty the clipboard: the text stays beside the objects.
  EXPECT_TRUE(platform::Clipboard::System().IsFormatAvailable(platform::kClipboardUnicodeText));
  // Only one object is added, from the exchange data, not a text object as well.
  PasteFromClipboard(&App(), Document());
  EXPECT_EQ(Objects(page).size(), 2u);

  // Text alone goes to the text module, which makes one text object of it:
  // placed, selected and recorded as a paste.
  PutText(u"from elsewhere");
  EXPECT_EQ(CanPasteFromClipboard(&App()), 1);
  PasteFromClipboard(&App(), Document());
  EXPECT_EQ(Objects(page).size(), 3u);
  EXPECT_EQ(App().selection.size(), 1u);
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Paste Objects", u"Paste Objects"));
}

TEST_F(ClipboardExchangeTest, APastePointOutsideThePageGoesToItsTopLeft) {
  hostsim::Page* page = AddPage(200, 100);
  LoadAndCopySquare(page);
  const ZPD_PageView view = PageView(page);
  // A point far outside the page is clamped so the copy's top-left lands on the page's top-left
  // corner.
  App().paste_point = DevicePoint{-500, 5000};
  PasteFromClipboard(&App(), Document());
  HostDeviceRect page_box{};
  HostPageViewGetDeviceRect(view, &page_box);
  const HostDeviceRect shown = GetObjectDeviceBox(view, Objects(page).back());
  EXPECT_EQ(shown.left, page_box.left);
  EXPECT_EQ(shown.top, page_box.top);
  // After the paste the stored point moves on by ten pixels each way.
  EXPECT_EQ(App().paste_point.x, page_box.left + 10);
  EXPECT_EQ(App().paste_point.y, page_box.top + 10);
  EXPECT_EQ(GetPastePoint(&App(), view).x, page_box.left + 10);
  // A stored point of (0, 0) counts as unset: the page's centre is used instead.
  App().paste_point = DevicePoint{0, 0};
  EXPECT_EQ(GetPastePoint(&App(), view).x, (page_box.left + page_box.right) / 2);
}

// Exchange data that other programs could put: a header written item by
// item through a host archive.
struct Blob {
  // The header holds seven items in order: page view, count, rotation and the four box sides;
  // `items` caps how many are written, and `object` appends one page object after them.
  int32_t count = 1;
  int32_t rotation = 0;
  float box[4] = {0, 0, 10, 10};
  int items = 7;  // header items written, of 7
  bool object = false;
};

std::vector<uint8_t> WriteBlob(const Blob& blob, ZPD_PageView view, ZPD_PageObject object) {
  const ZPD_Archive archive = HostArchiveNew(0);
  int written = 0;
  // Each call counts one item and permits only the first `items` of them.
  auto more = [&] { return written++ < blob.items; };
  if (more()) HostArchiveWritePageView(archive, view);
  if (more()) HostArchiveWriteInt(archive, blob.count);
  if (more()) HostArchiveWriteInt(archive, blob.rotation);
  for (float side : blob.box) {
    if (more()) HostArchiveWriteFloat(archive, side);
  }
  if (blob.object) HostArchiveWriteObject(archive, object);
  const uint8_t* bytes = HostArchiveGetBuffer(archive);
  std::vector<uint8_t> out(bytes, bytes + HostArchiveGetLength(archive));
  HostArchiveRelease(archive);
  return out;
}

TEST_F(ClipboardExchangeTest, MalformedExchangeDataChangesNothing) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject square = Put(page, Square(20, 30, 20));
  Load();
  const ZPD_PageView view = PageView(page);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Negative or huge counts, rotations 45, INT_MIN and 360, NaN, infinite, huge or reversed boxes,
  // short or missing headers, empty and three-byte data: each must leave the page, the undo list
  // and the handles as they were.
  std::vector<std::vector<uint8_t>> blobs = {
      WriteBlob(Blob{.count = -1, .object = true}, view, square),
      WriteBlob(Blob{.count = INT32_MAX}, view, square),
      WriteBlob(Blob{.rotation = 45, .object = true}, view, square),
      WriteBlob(Blob{.rotation = INT_MIN, .object = true}, view, square),
      WriteBlob(Blob{.rotation = 360, .object = true}, view, square),
      WriteBlob(Blob{.box = {nan, 0, 10, 10}, .object = true}, view, square),
      WriteBlob(Blob{.box = {0, 0, inf, 10}, .object = true}, view, square),
      WriteBlob(Blob{.box = {0, 0, 1e30f, 10}, .object = true}, view, square),
      WriteBlob(Blob{.box = {10, 0, 0, 10}, .object = true}, view, square),
      WriteBlob(Blob{.items = 6, .object = true}, view, square),
      WriteBlob(Blob{.items = 0}, view, square),
      {},
      {'H', 'S', 'A'},
  };
  // A true copy cut short: its object does not arrive whole.
  std::vector<uint8_t> whole = WriteBlob(Blob{.object = true}, view, square);
  // Five bytes off the end cut into the serialized object.
  whole.resize(whole.size() - 5);
  blobs.push_back(whole);
  const std::string objects_before = ObjectsJson(page);
  for (size_t i = 0; i < blobs.size(); ++i) {
    SCOPED_TRACE(i);
    PutExchange(blobs[i]);
    Select(view, {square});
    PasteFromClipboard(&App(), Document());
    EXPECT_EQ(ObjectsJson(page), objects_before);
    EXPECT_THAT(UndoTitles(), IsEmpty());
    EXPECT_EQ(host_.loose_object_count(), 0u);
    EXPECT_THAT(host_.handles().LivePlugInHandles(), IsEmpty());
  }
  EXPECT_THAT(host_.errors(), IsEmpty());
}

TEST_F(ClipboardExchangeTest, ACountPastTheDataPastesWhatArrived) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject square = Put(page, Square(20, 30, 20));
  Load();
  const ZPD_PageView view = PageView(page);
  // A valid header and one whole object with a count of INT32_MAX: the one object is pasted and
  // recorded as one step.
  PutExchange(WriteBlob(Blob{.count = INT32_MAX, .box = {20, 30, 40, 50}, .object = true}, view,
                        square));
  PasteFromClipboard(&App(), Document());
  EXPECT_EQ(Objects(page).size(), 2u);
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Paste Objects"));
}

TEST_F(ClipboardExchangeTest, ACopyTheClipboardRefusesLeavesNothingBehind) {
  hostsim::Page* page = AddPage();
  const ZPD_PageObject square = Put(page, Square(20, 30, 20));
  Load();
  Select(PageView(page), {square});
  platform::Clipboard& clipboard = platform::Clipboard::System();

  // A clipboard another program holds: nothing is put and nothing said.
  clipboard.RefuseOpens(1);
  // The first open is refused: nothing is put, no message is shown, no plug-in handle is left.
  CopySelectionToClipboard(&App());
  EXPECT_FALSE(clipboard.IsFormatAvailable(ExchangeFormat()));
  EXPECT_THAT(host_.message_boxes().shown(), IsEmpty());
  EXPECT_THAT(host_.handles().LivePlugInHandles(), IsEmpty());

  // A put refused for memory: the system's text is shown, the block freed.
  clipboard.RefusePuts(1);
  CopySelectionToClipboard(&App());
  EXPECT_FALSE(clipboard.IsFormatAvailable(ExchangeFormat()));
  ASSERT_EQ(host_.message_boxes().shown().size(), 1u);
  EXPECT_EQ(host_.message_boxes().shown()[0].text,
            u"Not enough memory resources are available to process this command.\r\n");
  // The message type is checked as the number the host receives.
  EXPECT_EQ(host_.message_boxes().shown()[0].type, 64u);
  // After the refused put the clipboard is closed and the block count is back to where SetUp left
  // it.
  EXPECT_FALSE(clipboard.is_open());
  EXPECT_EQ(platform::LiveGlobalMemoryCount(), blocks_);

  // Nothing selected: nothing put.
  App().ClearSelection(false);
  CopySelectionToClipboard(&App());
  EXPECT_FALSE(clipboard.IsFormatAvailable(ExchangeFormat()));
}

// Stand-in modules: text objects and images put on top of the page, as the
// text and image modules put them.
class FakeModule : public IModule {
 public:
  void Release() override {}
  void OnToolRequest(const char*, int32_t) override {}
  void CreateTextObjects(ZPD_PageView view, const char16_t* text, std::vector<ZPD_PageObject>* objects) override {
    texts.push_back(text);
    // Each text gives one new object at the top of the page, and the text is kept for the test to
    // read.
    objects->push_back(PutOnTop(view, kPageObjectText));
  }
  ZPD_PageObject InsertAtPoint(ZPD_PageView view, HostPagePoint point, int32_t, platform::BitmapHandle) override {
    points.push_back(point);
    // With insert_images false the point is still recorded but no object is made.
    if (!insert_images) return nullptr;
    const ZPD_PageObject image = PutOnTop(view, kPageObjectImage);
    // The new image is moved to the requested page point.
    TransformPageObject(image, TranslationMatrix(point.x, point.y));
    return image;
  }
  static ZPD_PageObject PutOnTop(ZPD_PageView view, int32_t type) {
    const ZPD_Page page = HostPageViewGetPage(view);
    const ZPD_PageObject object = HostPageObjectNew(type);
    // Inserted at the tail of the page's object list, on top of the rest.
    HostPageInsertObject(page, HostPageGetTailPosition(page), object);
    return object;
  }
  std::vector<std::u16string> texts;
  std::vector<HostPagePoint> points;
  bool insert_images = true;
};

TEST_F(ClipboardExchangeTest, TextGoesToTheTextModuleAndReadsUprightInATurnedView) {
  hostsim::Page* turned = document_->AddPage(200, 100, 90);
  Load();
  FakeModule module;
  App().text_module = &module;
  PutText(u"two\r\nlines");
  PasteFromClipboard(&App(), Document());
  App().text_module = nullptr;
  EXPECT_THAT(module.texts, ElementsAre(u"two\r\nlines"));
  ASSERT_EQ(Objects(turned).size(), 1u);
  // At the page's centre on screen, turned a quarter so that it reads upright.
  const hostsim::PageObject* text = ObjectOf(Objects(turned)[0]);
  EXPECT_FLOAT_EQ(text->matrix.a, 0);
  EXPECT_FLOAT_EQ(text->matrix.b, 1);
  EXPECT_FLOAT_EQ(text->matrix.c, -1);
  // The translation is the page's centre, (100, 50) on a page of 200 × 100; a = 0, b = 1, c = -1
  // is the quarter turn.
  EXPECT_FLOAT_EQ(text->matrix.e, 100);
  EXPECT_FLOAT_EQ(text->matrix.f, 50);
  EXPECT_EQ(App().selection, Objects(turned));
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Paste Objects"));
  ASSERT_TRUE(host_.Undo(document_));
  EXPECT_THAT(Objects(turned), IsEmpty());
}

TEST_F(ClipboardExchangeTest, ABitmapTheImageModuleDoesNotInsertIsNotSelectedOrRecorded) {
  hostsim::Page* page = AddPage(200, 100);
  Load();
  FakeModule module;
  App().image_module = &module;
  platform::Clipboard& clipboard = platform::Clipboard::System();
  ASSERT_TRUE(clipboard.Open(nullptr));
  platform::Picture picture;
  picture.width = picture.height = 1;
  // A single pixel is enough for the clipboard to offer a bitmap.
  picture.pixels = {0xFF0000FFu};
  clipboard.SetData(platform::kClipboardBitmap, new platform::Bitmap(picture));
  clipboard.Close();

  module.insert_images = false;
  PasteFromClipboard(&App(), Document());
  EXPECT_THAT(App().selection, IsEmpty());
  EXPECT_THAT(UndoTitles(), IsEmpty());
  module.insert_images = true;
  PasteFromClipboard(&App(), Document());
  App().image_module = nullptr;
  // Both pastes reach the module, even the first, which made no image.
  ASSERT_EQ(module.points.size(), 2u);
  // The page's centre: (100, 50) on a page of 200 x 100.
  EXPECT_FLOAT_EQ(module.points[0].x, 100);
  EXPECT_FLOAT_EQ(module.points[0].y, 50);
  EXPECT_EQ(App().selection, Objects(page));
  EXPECT_THAT(UndoTitles(), ElementsAre(u"Paste Objects"));
}

}  // namespace
}  // namespace pagewright
