/*
 * Tests the resource loader against one module built from constant tables. It covers strings,
 * cursors, bitmaps, binary blobs and menus. The cases check how a string is cut to fit a caller's
 * buffer, and that each cursor, bitmap or menu load makes a new object that the caller must
 * release. They also check that an unknown id or a null module gives nothing. The live-object
 * counters are read before and after each load so that leaked objects show up.
 */
#include "platform/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

namespace platform {
namespace {

// Id 2 is present but zero-length, while id 3 is absent; the string test expects both to answer 0.
constexpr StringResource kStrings[] = {{1, u"Hello"}, {2, u""}};
constexpr PaletteEntry kPalette[] = {{'#', 0xFF000000u}, {'o', 0xFFFFFFFFu}};
// The third row holds one character, fewer than the picture's width of 2, so its second pixel has
// no character behind it.
constexpr const char* kRows[] = {"#o", "o#", "#"};
// Cursor 10 is a 2 x 3 picture built from the rows above, with its hot spot at (1, 2).
constexpr CursorResource kCursors[] = {{10, PictureData{2, 3, kRows, kPalette, std::size(kPalette)}, {1, 2}}};
constexpr BitmapResource kBitmaps[] = {{20, PictureData{2, 3, kRows, kPalette, std::size(kPalette)}}};
constexpr unsigned char kBytes[] = {1, 2, 3};
constexpr BinaryResource kBinaries[] = {{"PNG", 30, kBytes, sizeof kBytes}};
// The first field is the nesting depth. Items at depth 1 after a depth-0 popup belong to that
// popup, and the depth-2 item belongs to the depth-1 popup "Recent".
constexpr MenuTemplateItem kMenu[] = {
    {0, MenuItemKind::Popup, 0, u"File"},   {1, MenuItemKind::Command, 100, u"&Open"},
    {1, MenuItemKind::Popup, 0, u"Recent"}, {2, MenuItemKind::Command, 101, u"a.pdf"},
    {1, MenuItemKind::Separator, 0, nullptr}, {1, MenuItemKind::Command, 102, u"E&xit"},
    {0, MenuItemKind::Popup, 0, u"Edit"},   {1, MenuItemKind::Command, 200, u"&Undo"},
};
constexpr MenuResource kMenus[] = {{40, kMenu, std::size(kMenu)}};
constexpr ResourceModule kModule{"test",    kStrings,  std::size(kStrings),  kCursors, std::size(kCursors),
                                 kBitmaps,  std::size(kBitmaps), kBinaries, std::size(kBinaries), kMenus,
                                 std::size(kMenus)};

TEST(ResourcesTest, StringsAreCutAtCapacityLessOneAndTerminated) {
  struct Case {
    uint32_t id;
    int32_t capacity;
    int32_t answer;
    std::u16string text;
  };
  // Capacity counts the terminator. Capacity 5 keeps 4 units ("Hell") and answers 4; capacity 1
  // keeps only the terminator and answers 0. Capacity 0 writes nothing, so the buffer still reads
  // "?".
  const Case kCases[] = {
      {1, 16, 5, u"Hello"}, {1, 6, 5, u"Hello"}, {1, 5, 4, u"Hell"}, {1, 1, 0, u""},
      {2, 16, 0, u""},      {3, 16, 0, u""},     {1, 0, 0, u"?"},
  };
  for (const Case& c : kCases) {
    // The buffer starts as the string "?", so a call that writes nothing leaves "?" visible
    // instead of an empty string.
    char16_t buffer[16] = {u'?', 0};
    EXPECT_EQ(LoadStringResource(&kModule, c.id, buffer, c.capacity), c.answer) << c.id << " " << c.capacity;
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id << " " << c.capacity;
  }
}

TEST(ResourcesTest, EachLoadMakesAnObjectTheCallerReleases) {
  const size_t cursors = LiveCursorCount();
  const size_t before = ResourceLoadCount(&kModule, ResourceKind::Cursor, 10);
  CursorHandle a = LoadCursorResource(&kModule, 10);
  CursorHandle b = LoadCursorResource(&kModule, 10);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(ResourceLoadCount(&kModule, ResourceKind::Cursor, 10), before + 2);
  EXPECT_EQ(LiveCursorCount(), cursors + 2);
  EXPECT_EQ(a->hot_spot(), (Point{1, 2}));
  // At(x, y): row 0 is "#o", and x = 1 is 'o', which is opaque white.
  EXPECT_EQ(a->picture().At(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(a->picture().At(1, 2), 0u);  // past the end of a short row: clear
  ReleaseCursor(a);
  ReleaseCursor(b);
  // Stock cursors are not counted, so releasing one must leave the live count where the two
  // releases above put it.
  ReleaseCursor(StockCursor(StockCursorId::Arrow));  // stock cursors stay
  EXPECT_EQ(LiveCursorCount(), cursors);
  EXPECT_EQ(LoadCursorResource(&kModule, 11), nullptr);

  BitmapHandle bitmap = LoadBitmapResource(&kModule, 20);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->size(), (Size{2, 3}));
  ReleaseBitmap(bitmap);
  EXPECT_EQ(LoadBitmapResource(&kModule, 21), nullptr);

  const BinaryResource* png = FindBinaryResource(&kModule, "PNG", 30);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->size, 3u);
  EXPECT_EQ(FindBinaryResource(&kModule, "GIF", 30), nullptr);
  EXPECT_EQ(FindBinaryResource(nullptr, "PNG", 30), nullptr);
}

TEST(ResourcesTest, MenusAreBuiltWithTheirPopups) {
  const size_t menus = LiveMenuCount();
  MenuHandle menu = LoadMenuResource(&kModule, 40);
  ASSERT_NE(menu, nullptr);
  // The top level holds the two depth-0 popups; the File popup holds Open, Recent, the separator
  // and Exit.
  ASSERT_EQ(menu->Count(), 2);
  const Menu* file = menu->PopupAt(0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Count(), 4);
  EXPECT_EQ(file->items()[0].text, u"&Open");
  ASSERT_NE(file->PopupAt(1), nullptr);
  EXPECT_EQ(file->PopupAt(1)->items()[0].command, 101u);
  EXPECT_EQ(file->items()[2].kind, MenuItemKind::Separator);
  EXPECT_EQ(menu->PopupAt(1)->items()[0].text, u"&Undo");
  // Command 101 sits two levels down, inside Recent, so the search must descend into nested
  // popups.
  ASSERT_NE(menu->FindCommand(101), nullptr);
  EXPECT_EQ(menu->FindCommand(101)->text, u"a.pdf");
  EXPECT_EQ(menu->FindCommand(999), nullptr);
  ReleaseMenu(menu);
  EXPECT_EQ(LiveMenuCount(), menus);
  EXPECT_EQ(LoadMenuResource(&kModule, 41), nullptr);
}

}  // namespace
}  // namespace platform
