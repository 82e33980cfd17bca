/*
 * Creates and releases the user-interface objects: cursors, the application icon, bitmaps and
 * menus. Process-wide counters are raised by each constructor and lowered by each destructor. The
 * stock cursors are function-local statics built from 16 x 16 character patterns and flagged as
 * stock, so they are not counted and ReleaseCursor leaves them alone. Other objects are freed by
 * their Release function; menus own their popups through the item's popup pointer.
 */
#include "platform/user_objects.h"

#include <utility>

namespace platform {
namespace {

// Plain counters, raised by each constructor and lowered by each destructor; the Live*Count
// functions return them.
size_t live_cursors = 0;
size_t live_bitmaps = 0;
size_t live_menus = 0;

// A 16 x 16 picture from rows of '#' (black), 'o' (white) and '.' (clear).
Picture FromRows(const char* const (&rows)[16]) {
  Picture picture{16, 16, {}};
  picture.pixels.reserve(256);
  for (const char* row : rows) {
    for (int x = 0; x < 16; ++x) {
      // Pixels keep alpha in the top byte: opaque black, opaque white, or 0 for clear.
      picture.pixels.push_back(row[x] == '#' ? 0xFF000000u : row[x] == 'o' ? 0xFFFFFFFFu : 0u);
    }
  }
  return picture;
}

constexpr const char* kArrowRows[16] = {
    "#...............", "##..............", "#o#.............", "#oo#............",
    "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
    "#ooooooo#.......", "#oooo#####......", "#oo#oo#.........", "#o#.#oo#........",
    "##..#oo#........", "#....#oo#.......", ".....#oo#.......", "......##........",
};
constexpr const char* kIBeamRows[16] = {
    "....###.###.....", "......#.#.......", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", "......#.#.......", "....###.###.....",
};
constexpr const char* kCrossRows[16] = {
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", "###############.",
    ".......#........", ".......#........", ".......#........", ".......#........",
    ".......#........", ".......#........", ".......#........", "................",
};
constexpr const char* kApplicationRows[16] = {
    "################", "#oooooooooooooo#", "################", "#oooooooooooooo#",
    "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#",
    "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#",
    "#oooooooooooooo#", "#oooooooooooooo#", "#oooooooooooooo#", "################",
};

}  // namespace

Cursor::Cursor(Picture picture, Point hot_spot, bool stock)
    : picture_(std::move(picture)), hot_spot_(hot_spot), stock_(stock) {
  if (!stock_) ++live_cursors;
}

Cursor::~Cursor() {
  if (!stock_) --live_cursors;
}

CursorHandle StockCursor(StockCursorId id) {
  // Each picture is built on the first call and then lives until the process ends. The stock flag
  // keeps it out of the live count and out of ReleaseCursor.
  static Cursor arrow(FromRows(kArrowRows), Point{0, 0}, true);
  static Cursor ibeam(FromRows(kIBeamRows), Point{7, 8}, true);
  static Cursor cross(FromRows(kCrossRows), Point{7, 7}, true);
  switch (id) {
    case StockCursorId::Arrow: return &arrow;
    case StockCursorId::IBeam: return &ibeam;
    case StockCursorId::Cross: return &cross;
  }
  // Reached only for a value outside the enum's cases, which falls back to the arrow.
  return &arrow;
}

void ReleaseCursor(CursorHandle cursor) {
  // Null is ignored. A stock cursor is never deleted, since it is a static object.
  if (cursor != nullptr && !cursor->stock()) delete cursor;
}

size_t LiveCursorCount() { return live_cursors; }

IconHandle StockApplicationIcon() {
  static const Icon icon(FromRows(kApplicationRows));
  return &icon;
}

Bitmap::Bitmap(Picture picture) : picture_(std::move(picture)), bits_per_pixel_(24) {
  for (uint32_t pixel : picture_.pixels) {
    // Any pixel whose top byte is not 0xFF makes the bitmap 32-bit. A picture with a clear pixel
    // (value 0) therefore counts as 32-bit, and a fully opaque one stays 24-bit.
    if ((pixel >> 24) != 0xFF) bits_per_pixel_ = 32;
  }
  ++live_bitmaps;
}
Bitmap::~Bitmap() { --live_bitmaps; }

void ReleaseBitmap(BitmapHandle bitmap) { delete bitmap; }
size_t LiveBitmapCount() { return live_bitmaps; }

Menu::Menu() { ++live_menus; }
Menu::~Menu() { --live_menus; }

Menu* Menu::PopupAt(int32_t position) const {
  // Out-of-range positions give null, and so does an item that has no popup.
  if (position < 0 || position >= Count()) return nullptr;
  return items_[static_cast<size_t>(position)].popup.get();
}

void Menu::InsertAt(int32_t position, MenuItem item) {
  // A negative position, or one at or past the end, appends the item.
  const auto at = position < 0 || position >= Count() ? items_.end() : items_.begin() + position;
  items_.insert(at, std::move(item));
}

MenuItem* Menu::FindCommand(uint32_t command) {
  for (MenuItem& item : items_) {
    // Depth first: each item is checked and its popup searched before the next item, so the first
    // match in menu order wins.
    if (item.kind == MenuItemKind::Command && item.command == command) return &item;
    if (item.popup != nullptr) {
      if (MenuItem* found = item.popup->FindCommand(command)) return found;
    }
  }
  return nullptr;
}

void ReleaseMenu(MenuHandle menu) { delete menu; }
size_t LiveMenuCount() { return live_menus; }

}  // namespace platform
