/*
 * Tests the clipboard model against the system clipboard's rules: registered formats, which window
 * may open it, who owns a block after each put, formats offered by conversion, injected failures
 * and DIB reading. The fixture resets the shared clipboard before and after each test. After the
 * final reset it compares live global memory blocks and bitmaps with the counts taken at the
 * start, so a block the clipboard kept but never freed, or one a test forgot, fails the test.
 */
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/global_memory.h"

namespace platform {
namespace {

com::HGLOBAL BlockOfText(const std::u16string& text) {
  // Two bytes per unit plus the terminator: "hello" takes (5 + 1) * 2 = 12 bytes.
  com::HGLOBAL block = AllocGlobalMemory((text.size() + 1) * 2);
  std::memcpy(LockGlobalMemory(block), text.c_str(), (text.size() + 1) * 2);
  UnlockGlobalMemory(block);
  return block;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clipboard::System() returns one shared object, so an earlier test's state is cleared before
    // the counts are taken.
    clipboard.Reset();
    blocks_before = LiveGlobalMemoryCount();
    bitmaps_before = LiveBitmapCount();
    WindowCreateParams params;
    params.class_name = desktop.RegisterWindowClass(WindowClass{});
    params.rect = Rect{0, 0, 100, 100};
    window = desktop.Create(params, nullptr);
    other = desktop.Create(params, nullptr);
  }
  void TearDown() override {
    clipboard.Reset();
    EXPECT_EQ(LiveGlobalMemoryCount(), blocks_before);
    EXPECT_EQ(LiveBitmapCount(), bitmaps_before);
  }

  Desktop desktop;
  Clipboard& clipboard = Clipboard::System();
  WindowHandle window = nullptr;
  WindowHandle other = nullptr;
  size_t blocks_before = 0;
  size_t bitmaps_before = 0;
};

TEST_F(ClipboardTest, RegisteredFormatsShareANumberAcrossCase) {
  const uint32_t a = clipboard.RegisterFormat(u"Zelvo PageObject Exchange v6.1");
  // Registered numbers fall in 0xC000..0xFFFF, and names match without regard to case; the first
  // spelling is the one kept.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(clipboard.RegisterFormat(u"ZELVO PAGEOBJECT EXCHANGE V6.1"), a);
  EXPECT_NE(clipboard.RegisterFormat(u"Another format"), a);
  EXPECT_EQ(clipboard.FormatName(a), u"Zelvo PageObject Exchange v6.1");
  EXPECT_EQ(clipboard.FormatByName(u"CF_UNICODETEXT"), kClipboardUnicodeText);
  EXPECT_EQ(clipboard.FormatByName(u"zelvo pageobject exchange v6.1"), a);
  // An empty name and a 256-unit name are both refused with 0.
  EXPECT_EQ(clipboard.RegisterFormat(u""), 0u);
  EXPECT_EQ(clipboard.RegisterFormat(std::u16string(256, u'x')), 0u);
}

TEST_F(ClipboardTest, DataMovesOnlyWhileOpenAndBelongsToTheClipboard) {
  com::HGLOBAL block = BlockOfText(u"hello");
  // A put without Open fails and leaves the block with the caller, so the same block can still be
  // put below.
  EXPECT_EQ(clipboard.SetData(kClipboardUnicodeText, block), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrorClipboardNotOpen);
  ASSERT_TRUE(clipboard.Open(window));
  EXPECT_FALSE(clipboard.Open(other));  // held by another window
  EXPECT_EQ(clipboard.SetData(kClipboardUnicodeText, block), block);
  // A second put of the format frees the first block.
  EXPECT_NE(clipboard.SetData(kClipboardUnicodeText, BlockOfText(u"world")), nullptr);
  EXPECT_TRUE(clipboard.Close());
  EXPECT_FALSE(clipboard.Close());

  EXPECT_TRUE(clipboard.IsFormatAvailable(kClipboardUnicodeText));
  EXPECT_TRUE(clipboard.IsFormatAvailable(kClipboardText));  // offered from the Unicode text
  EXPECT_FALSE(clipboard.IsFormatAvailable(kClipboardBitmap));
  // Availability can be asked while the clipboard is closed, but data is handed out only while it
  // is open.
  EXPECT_EQ(clipboard.GetData(kClipboardUnicodeText), nullptr);  // closed
  ASSERT_TRUE(clipboard.Open(other));
  auto* text = static_cast<const char16_t*>(LockGlobalMemory(
      static_cast<com::HGLOBAL>(clipboard.GetData(kClipboardUnicodeText))));
  EXPECT_EQ(std::u16string(text), u"world");
  auto* ansi = static_cast<const char*>(LockGlobalMemory(static_cast<com::HGLOBAL>(clipboard.GetData(kClipboardText))));
  EXPECT_STREQ(ansi, "world");
  // Only the format actually put is listed, not the derived text format; its size is the 12 bytes
  // of "world" with its terminator.
  EXPECT_EQ(clipboard.Formats(), std::vector<uint32_t>{kClipboardUnicodeText});
  EXPECT_EQ(clipboard.DataSize(kClipboardUnicodeText), 12u);
  // Emptying frees every format, offered ones included.
  EXPECT_TRUE(clipboard.Empty());
  EXPECT_FALSE(clipboard.IsFormatAvailable(kClipboardUnicodeText));
  EXPECT_EQ(clipboard.GetData(kClipboardText), nullptr);
  EXPECT_TRUE(clipboard.Close());
}

TEST_F(ClipboardTest, InjectedFailuresLeaveTheDataWithTheCaller) {
  // RefuseOpens(1) fails only the next open; the one after it succeeds.
  clipboard.RefuseOpens(1);
  EXPECT_FALSE(clipboard.Open(window));
  EXPECT_EQ(GetLastErrorCode(), kErrorAccessDenied);
  EXPECT_EQ(SystemErrorText(GetLastErrorCode()), u"Access is denied.\r\n");
  ASSERT_TRUE(clipboard.Open(window));
  clipboard.RefusePuts(1);
  com::HGLOBAL block = BlockOfText(u"kept");
  EXPECT_EQ(clipboard.SetData(kClipboardUnicodeText, block), nullptr);
  // After the refused put nothing is offered, and freeing the block below keeps TearDown's count
  // even.
  EXPECT_EQ(GetLastErrorCode(), kErrorNotEnoughMemory);
  EXPECT_FALSE(clipboard.IsFormatAvailable(kClipboardUnicodeText));
  FreeGlobalMemory(block);  // still the caller's
  EXPECT_TRUE(clipboard.Close());
  // A dead window cannot open it.
  desktop.Destroy(other);
  EXPECT_FALSE(clipboard.Open(other));
  EXPECT_EQ(GetLastErrorCode(), kErrorInvalidWindowHandle);
}

TEST_F(ClipboardTest, BitmapsAreOfferedAsDibsAndBack) {
  Picture picture;
  picture.width = 3;
  picture.height = 2;
  picture.pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u, 0xFF405060u, 0xFF708090u};
  ASSERT_TRUE(clipboard.Open(window));
  // The bitmap is handed over with new; TearDown's bitmap count shows that the clipboard releases
  // it.
  ASSERT_NE(clipboard.SetData(kClipboardBitmap, new Bitmap(picture)), nullptr);
  auto* dib = static_cast<com::HGLOBAL>(clipboard.GetData(kClipboardDib));
  ASSERT_NE(dib, nullptr);
  // 24-bit rows of 9 bytes padded to 12, bottom up.
  EXPECT_EQ(GlobalMemorySize(dib), 40u + 2 * 12);
  Picture back;
  ASSERT_TRUE(DibToPicture(static_cast<const uint8_t*>(LockGlobalMemory(dib)), GlobalMemorySize(dib), &back));
  UnlockGlobalMemory(dib);
  EXPECT_EQ(back.pixels, picture.pixels);

  // A DIB put by another program is offered as a bitmap.
  const std::vector<uint8_t> bytes = BitmapToDib(Bitmap(picture));
  com::HGLOBAL block = AllocGlobalMemory(bytes.size());
  std::memcpy(LockGlobalMemory(block), bytes.data(), bytes.size());
  UnlockGlobalMemory(block);
  ASSERT_TRUE(clipboard.Empty());
  ASSERT_NE(clipboard.SetData(kClipboardDib, block), nullptr);
  auto* bitmap = static_cast<BitmapHandle>(clipboard.GetData(kClipboardBitmap));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->picture().pixels, picture.pixels);
  EXPECT_TRUE(clipboard.Close());
}

TEST(DibReading, RefusesWhatItCannotHold) {
  Picture picture;
  picture.width = 1;
  picture.height = 1;
  picture.pixels = {0xFF000000u};
  const std::vector<uint8_t> good = BitmapToDib(Bitmap(picture));
  Picture out;
  ASSERT_TRUE(DibToPicture(good.data(), good.size(), &out));
  // Each copy of the good DIB has one little-endian 32-bit header field overwritten at the given
  // byte offset.
  auto mutated = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  // In the header's layout these are a huge width, a height of INT32_MIN, a zero width,
  // compression 1, an oversized header size, and a height of 2 rows with bytes for only 1.
  for (const auto& bytes : {mutated(4, 0x7FFFFFFF), mutated(8, 0x80000000u), mutated(4, 0), mutated(16, 1),
                            mutated(0, 0xFFFFFFF0u), mutated(8, 2)}) {
    EXPECT_FALSE(DibToPicture(bytes.data(), bytes.size(), &out));
  }
  // One byte short of the pixel data, and 39 bytes (one short of the header), are refused too.
  EXPECT_FALSE(DibToPicture(good.data(), good.size() - 1, &out));
  EXPECT_FALSE(DibToPicture(good.data(), 39, &out));
}

}  // namespace
}  // namespace platform
