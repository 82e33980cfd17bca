// Resources of a module, written as data and compiled into it: string tables,
// cursors, bitmaps, typed binary resources (PNG images) and menus, found by
// number. Loading follows the rules callers rely on: a string is copied into
// the caller's buffer, cut at capacity - 1 and terminated; every load of a
// cursor, bitmap or menu makes a new object that the caller releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/user_objects.h"

namespace platform {

struct StringResource {
  uint32_t id;
  const char16_t* text;
};

// A picture drawn as rows of characters, one pixel each; the palette maps a
// character to 0xAARRGGBB. Characters not in the palette are clear.
struct PaletteEntry {
  char key;
  uint32_t argb;
};
struct PictureData {
  int32_t width;
  int32_t height;
  const char* const* rows;
  const PaletteEntry* palette;
  size_t palette_size;
};

struct CursorResource {
  uint32_t id;
  PictureData picture;
  Point hot_spot;
};

struct BitmapResource {
  uint32_t id;
  PictureData picture;
};

struct IconResource {
  uint32_t id;
  PictureData picture;
};

// Bytes of a resource of a named type ("PNG").
struct BinaryResource {
  const char* type;
  uint32_t id;
  const unsigned char* data;
  size_t size;
};

// A menu as a flat list: each entry's depth places it (0 for the menu bar's
// pop-ups, 1 for their items, ...). A pop-up holds the entries of the next
// depth that follow it.
struct MenuTemplateItem {
  int32_t depth;
  MenuItemKind kind;
  uint32_t command;
  const char16_t* text;
};
struct MenuResource {
  uint32_t id;
  const MenuTemplateItem* items;
  size_t count;
};

struct ResourceModule {
  const char* name;
  const StringResource* strings;
  size_t string_count;
  const CursorResource* cursors;
  size_t cursor_count;
  const BitmapResource* bitmaps;
  size_t bitmap_count;
  const BinaryResource* binaries;
  size_t binary_count;
  const MenuResource* menus;
  size_t menu_count;
  const IconResource* icons = nullptr;
  size_t icon_count = 0;
};
using ModuleHandle = const ResourceModule*;

enum class ResourceKind { String, Cursor, Bitmap, Binary, Menu };

// Copies string `id` into the buffer: at most capacity - 1 units and a
// terminating zero. Answers the units copied; 0 when the string is missing
// or the buffer has no room.
int32_t LoadStringResource(ModuleHandle module, uint32_t id, char16_t* buffer, int32_t capacity);
// Null when missing.
CursorHandle LoadCursorResource(ModuleHandle module, uint32_t id);
BitmapHandle LoadBitmapResource(ModuleHandle module, uint32_t id);
MenuHandle LoadMenuResource(ModuleHandle module, uint32_t id);
// The resource's bytes, which live as long as the module; null when missing.
const BinaryResource* FindBinaryResource(ModuleHandle module, const char* type, uint32_t id);

// How often a resource was loaded (found, for binary ones): tests read it to
// see what a cache saves.
size_t ResourceLoadCount(ModuleHandle module, ResourceKind kind, uint32_t id);

// The picture a resource describes.
Picture MakePicture(const PictureData& data);

}  // namespace platform
