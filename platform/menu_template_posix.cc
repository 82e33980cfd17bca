/*
 * Parses a binary menu template into a Menu tree. LoadMenuFromTemplate reads the version and the
 * header offset, seeks to the first item, and then hands the reader to the standard or the
 * extended recursive reader. Each reader appends items to its menu until an item carries its
 * form's end flag, and recurses into a new child Menu for each pop-up. One item counter is shared
 * across all levels, and the depth grows by one for each pop-up. On any failure the partly built
 * tree is dropped through the unique_ptrs that own it.
 */
#include "platform/menu_template.h"

#include <memory>
#include <utility>

#include "platform/byte_reader.h"

namespace platform {
namespace {

// Flags of standard items and kinds of extended ones, with the system's values.
constexpr uint16_t kGrayed = 0x0001;
constexpr uint16_t kChecked = 0x0008;
constexpr uint16_t kPopup = 0x0010;
constexpr uint16_t kEnd = 0x0080;
constexpr uint32_t kSeparator = 0x0800;
constexpr uint16_t kExPopup = 0x01;
constexpr uint16_t kExEnd = 0x80;
constexpr uint32_t kExStateGrayed = 0x0003;
constexpr uint32_t kExStateChecked = 0x0008;

bool ReadStandard(ByteReader& reader, Menu* menu, int32_t depth, uint32_t* items) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    // The count rises before each item is read, so the template fails at its 65536th item. A
    // reader that has already failed stops the loop before another item is read.
    if (++*items > kMaxMenuItems || !reader.ok()) return false;
    const uint16_t flags = reader.U16();
    MenuItem item;
    // In the standard form pop-ups carry no command, so the command field is read only for other
    // items.
    if (!(flags & kPopup)) item.command = reader.U16();
    if (!reader.Text16(&item.text)) return false;
    item.grayed = (flags & kGrayed) != 0;
    item.checked = (flags & kChecked) != 0;
    if (flags & kPopup) {
      item.kind = MenuItemKind::Popup;
      item.popup = std::make_unique<Menu>();
      if (!ReadStandard(reader, item.popup.get(), depth + 1, items)) return false;
    } else if ((flags & kSeparator) || (item.command == 0 && item.text.empty())) {
      // The resource compiler writes a separator as an empty item without a command.
      item.kind = MenuItemKind::Separator;
    }
    menu->items().push_back(std::move(item));
    // A pop-up's flags are read before its children, and its end flag closes this level only after
    // those children are done.
    if (flags & kEnd) return true;
  }
}

bool ReadExtended(ByteReader& reader, Menu* menu, int32_t depth, uint32_t* items) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    if (++*items > kMaxMenuItems || !reader.ok()) return false;
    const uint32_t type = reader.U32();
    const uint32_t state = reader.U32();
    const uint32_t id = reader.U32();
    const uint16_t kind = reader.U16();
    MenuItem item;
    // In the extended form padding follows each text, so the next field starts on a 4-byte
    // boundary.
    if (!reader.Text16(&item.text) || !reader.Align(4)) return false;
    item.grayed = (state & kExStateGrayed) != 0;
    item.checked = (state & kExStateChecked) != 0;
    if (kind & kExPopup) {
      reader.U32();  // help identifier
      item.kind = MenuItemKind::Popup;
      item.popup = std::make_unique<Menu>();
      if (!ReadExtended(reader, item.popup.get(), depth + 1, items)) return false;
    } else if (type & kSeparator) {
      item.kind = MenuItemKind::Separator;
    } else {
      // Only command items keep the identifier; separators and pop-ups leave command at its
      // default.
      item.command = id;
    }
    menu->items().push_back(std::move(item));
    if (kind & kExEnd) return true;
  }
}

}  // namespace

MenuHandle LoadMenuFromTemplate(const uint8_t* data, size_t size) {
  if (data == nullptr) return nullptr;
  ByteReader reader(data, size);
  const uint16_t version = reader.U16();
  const uint16_t offset = reader.U16();
  // The offset counts bytes after the 4-byte header, so an offset of 0 puts the first item at byte
  // 4. Versions above 1 are refused.
  if (!reader.ok() || version > 1 || !reader.Seek(4 + size_t{offset})) return nullptr;
  auto menu = std::make_unique<Menu>();
  uint32_t items = 0;
  const bool read =
      version == 0 ? ReadStandard(reader, menu.get(), 0, &items) : ReadExtended(reader, menu.get(), 0, &items);
  // Also refuses a template whose last field ran past the end, even when the reader returned true.
  if (!read || !reader.ok()) return nullptr;
  return menu.release();
}

}  // namespace platform
