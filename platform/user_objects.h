// Objects of the user-interface stand-in that a program loads, uses and gives
// back: pictures, cursors, icons, bitmaps and menus. Each kind counts its live
// objects, so a test can see that what was loaded was also released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/ui_geometry.h"

namespace platform {

// Pixels 0xAARRGGBB (not premultiplied), the top row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

class Cursor {
 public:
  Cursor(Picture picture, Point hot_spot, bool stock);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  const Picture& picture() const { return picture_; }
  Point hot_spot() const { return hot_spot_; }
  // Stock cursors belong to the system and are never destroyed.
  bool stock() const { return stock_; }

 private:
  Picture picture_;
  Point hot_spot_;
  bool stock_;
};
using CursorHandle = Cursor*;

enum class StockCursorId { Arrow, IBeam, Cross };
CursorHandle StockCursor(StockCursorId id);
// Frees a loaded cursor; a stock cursor or null is left alone.
void ReleaseCursor(CursorHandle cursor);
size_t LiveCursorCount();

class Icon {
 public:
  explicit Icon(Picture picture) : picture_(std::move(picture)) {}
  const Picture& picture() const { return picture_; }

 private:
  Picture picture_;
};
using IconHandle = const Icon*;
// The standard application icon.
IconHandle StockApplicationIcon();

class Bitmap {
 public:
  explicit Bitmap(Picture picture);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  const Picture& picture() const { return picture_; }
  Size size() const { return Size{picture_.width, picture_.height}; }
  // The bitmap's colour depth: 24 bits for a picture that is opaque
  // throughout, 32 (with alpha) for one that is not.
  int32_t bits_per_pixel() const { return bits_per_pixel_; }

 private:
  Picture picture_;
  int32_t bits_per_pixel_;
};
using BitmapHandle = Bitmap*;
void ReleaseBitmap(BitmapHandle bitmap);
size_t LiveBitmapCount();

class Menu;

enum class MenuItemKind { Command, Separator, Popup };

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Command;
  uint32_t command = 0;  // commands only
  std::u16string text;
  bool grayed = false;
  bool checked = false;
  std::unique_ptr<Menu> popup;  // popups only
};

class Menu {
 public:
  Menu();
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  std::vector<MenuItem>& items() { return items_; }
  const std::vector<MenuItem>& items() const { return items_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The pop-up at a position, null when that item has none.
  Menu* PopupAt(int32_t position) const;
  // The first item with that command, searching pop-ups too; null when none.
  MenuItem* FindCommand(uint32_t command);
  // InsertMenu by position: before the item at the position, at the end
  // for a position past the last or a negative one.
  void InsertAt(int32_t position, MenuItem item);

 private:
  std::vector<MenuItem> items_;
};
using MenuHandle = Menu*;
// Frees a menu with its pop-ups.
void ReleaseMenu(MenuHandle menu);
size_t LiveMenuCount();

}  // namespace platform
