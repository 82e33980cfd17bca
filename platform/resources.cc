/*
 * Finds resources by number in a module's compiled tables and turns them into objects: MakePicture
 * fills an ARGB pixel grid from character rows, and BuildMenu turns a flat list of menu entries
 * into nested menus. Each lookup first bumps a process-wide counter keyed by module, kind and
 * number; the count rises even when the resource is missing. ResourceLoadCount reads that counter
 * back.
 */
#include "platform/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace platform {
namespace {

using LoadKey = std::tuple<ModuleHandle, ResourceKind, uint32_t>;

std::map<LoadKey, size_t>& LoadCounts() {
  // One map for the whole process, created on first use. Binary resources of different types that
  // share an id also share one count.
  static std::map<LoadKey, size_t> counts;
  return counts;
}

void CountLoad(ModuleHandle module, ResourceKind kind, uint32_t id) { ++LoadCounts()[LoadKey{module, kind, id}]; }

template <class T>
const T* FindById(const T* items, size_t count, uint32_t id) {
  for (size_t i = 0; i < count; ++i) {
    if (items[i].id == id) return &items[i];
  }
  return nullptr;
}

// Builds the pop-up of the entries at `depth` from *next on.
void BuildMenu(const MenuResource& resource, size_t* next, int32_t depth, Menu* menu) {
  // Consumes entries while they sit at `depth`, so the first entry at any other depth hands
  // control back to the caller's level. Example with depths 0 File, 1 Open, 1 Exit, 0 Edit: File's
  // pop-up takes Open and Exit, stops at Edit, and the top level then takes Edit.
  while (*next < resource.count && resource.items[*next].depth == depth) {
    const MenuTemplateItem& entry = resource.items[(*next)++];
    MenuItem item;
    item.kind = entry.kind;
    item.command = entry.command;
    if (entry.text != nullptr) item.text = entry.text;
    if (entry.kind == MenuItemKind::Popup) {
      item.popup = std::make_unique<Menu>();
      // Shares `next` with the recursion, so the entries taken by the pop-up are skipped at this
      // level.
      BuildMenu(resource, next, depth + 1, item.popup.get());
    }
    menu->items().push_back(std::move(item));
  }
}

}  // namespace

Picture MakePicture(const PictureData& data) {
  Picture picture{data.width, data.height, {}};
  // Starts every pixel at 0, so characters not in the palette, and columns past the end of a short
  // row, stay clear.
  picture.pixels.assign(static_cast<size_t>(data.width) * static_cast<size_t>(data.height), 0u);
  for (int32_t y = 0; y < data.height; ++y) {
    const char* row = data.rows[y];
    const size_t length = std::strlen(row);
    // A row longer than `width` is cut at `width`.
    for (int32_t x = 0; x < data.width && static_cast<size_t>(x) < length; ++x) {
      for (size_t p = 0; p < data.palette_size; ++p) {
        // The palette is searched to its end, so when a key appears twice the later entry's colour
        // wins.
        if (data.palette[p].key == row[x]) {
          picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(data.width) + static_cast<size_t>(x)] =
              data.palette[p].argb;
        }
      }
    }
  }
  return picture;
}

int32_t LoadStringResource(ModuleHandle module, uint32_t id, char16_t* buffer, int32_t capacity) {
  if (module == nullptr || buffer == nullptr || capacity <= 0) return 0;
  CountLoad(module, ResourceKind::String, id);
  const StringResource* resource = FindById(module->strings, module->string_count, id);
  if (resource == nullptr) {
    buffer[0] = u'\0';
    return 0;
  }
  const size_t length = std::char_traits<char16_t>::length(resource->text);
  // Leaves room for the terminator. With capacity 1, copied is 0 and the buffer holds only the
  // zero.
  const size_t copied = std::min(length, static_cast<size_t>(capacity) - 1);
  std::char_traits<char16_t>::copy(buffer, resource->text, copied);
  buffer[copied] = u'\0';
  return static_cast<int32_t>(copied);
}

CursorHandle LoadCursorResource(ModuleHandle module, uint32_t id) {
  if (module == nullptr) return nullptr;
  CountLoad(module, ResourceKind::Cursor, id);
  const CursorResource* resource = FindById(module->cursors, module->cursor_count, id);
  if (resource == nullptr) return nullptr;
  // The caller owns the new cursor, as with every load of a bitmap or menu.
  return new Cursor(MakePicture(resource->picture), resource->hot_spot, false);
}

BitmapHandle LoadBitmapResource(ModuleHandle module, uint32_t id) {
  if (module == nullptr) return nullptr;
  CountLoad(module, ResourceKind::Bitmap, id);
  const BitmapResource* resource = FindById(module->bitmaps, module->bitmap_count, id);
  if (resource == nullptr) return nullptr;
  return new Bitmap(MakePicture(resource->picture));
}

MenuHandle LoadMenuResource(ModuleHandle module, uint32_t id) {
  if (module == nullptr) return nullptr;
  CountLoad(module, ResourceKind::Menu, id);
  const MenuResource* resource = FindById(module->menus, module->menu_count, id);
  if (resource == nullptr) return nullptr;
  auto menu = std::make_unique<Menu>();
  size_t next = 0;
  BuildMenu(*resource, &next, 0, menu.get());
  // Ownership of the finished menu passes to the caller.
  return menu.release();
}

const BinaryResource* FindBinaryResource(ModuleHandle module, const char* type, uint32_t id) {
  if (module == nullptr || type == nullptr) return nullptr;
  CountLoad(module, ResourceKind::Binary, id);
  for (size_t i = 0; i < module->binary_count; ++i) {
    const BinaryResource& resource = module->binaries[i];
    // Both the number and the type string must match, and the type is compared case-sensitively.
    if (resource.id == id && std::strcmp(resource.type, type) == 0) return &resource;
  }
  return nullptr;
}

size_t ResourceLoadCount(ModuleHandle module, ResourceKind kind, uint32_t id) {
  auto it = LoadCounts().find(LoadKey{module, kind, id});
  return it == LoadCounts().end() ? 0 : it->second;
}

}  // namespace platform
