/*
 * Implements the packed-resource manager over a provider's index and payload area. The constructor
 * reads the index once, caps the entry count and maps each identifier-and-type pair to its first
 * position. Find hands out that position plus one, so 0 can mean none; Load, LoadById and the
 * builders subtract the one again before calling LoadByIndex. LoadByIndex bounds-checks the entry
 * against the payload area and decodes it into a block the caller owns: run-length for bitmaps,
 * flate under a per-type cap for everything else. The builders wrap that block in Block so it is
 * released on every return path, except the modal dialog template, which goes back to the caller.
 * BuildString alone keeps state between calls: the last small string block, behind a mutex.
 */
#include "core/resources/resource_mgr.h"

#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/resources/dialog_bar.h"
#include "core/resources/resource_decode.h"
#include "core/resources/sys_color_bitmap.h"
#include "platform/byte_reader.h"
#include "platform/icon_image.h"
#include "platform/menu_template.h"
#include "platform/packed_dib.h"

namespace {

// Each index entry is four little-endian 32-bit fields, so position i starts at byte 16 * i.
constexpr uint32_t kEntryBytes = 16;

// Assembles the value byte by byte, so the result does not depend on host byte order or on the
// alignment of p.
uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Puts the identifier in the high 32 bits and the type in the low 32 bits, so no two pairs share a
// key. For example, id 7 with type 2 gives 0x0000000700000002.
uint64_t Key(uint32_t id, uint32_t type) { return uint64_t{id} << 32 | type; }

// A decoded block, freed when it goes out of scope.
struct BlockDeleter {
  void operator()(uint8_t* block) const { ZV_Release(block, 0); }
};
using Block = std::unique_ptr<uint8_t, BlockDeleter>;

}  // namespace

void CZV_ResourceMgr::Release() { delete this; }

CZV_ResourceMgrEx::CZV_ResourceMgrEx(CZV_ResourceProvider* provider)
    : index_(static_cast<const uint8_t*>(provider->GetIndexData())),
      data_(static_cast<const uint8_t*>(provider->GetData())),
      index_words_(provider->GetIndexSize()),
      data_size_(provider->GetDataSize()) {
  // Counted in 32 bits: a 16-bit counter would wrap and search for ever.
  const uint32_t entries = index_ != nullptr ? index_words_ / 4 : 0;
  // Example: 300,000 index words give 75,000 entries, which are capped to 65535. A trailing
  // partial entry is dropped because the division rounds down.
  count_ = entries < kZV_MaxResourceEntries ? entries : kZV_MaxResourceEntries;
  // Reserving count_ buckets up front keeps the map from rehashing while the entries go in.
  first_.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) {
    ZV_ResourceEntry entry;
    GetEntry(&entry, i);
    // emplace does nothing when the key is already present, so a later duplicate never replaces
    // the first position.
    first_.emplace(Key(entry.id, entry.type), i);  // keeps the earliest
  }
}

CZV_ResourceMgrEx::~CZV_ResourceMgrEx() {
  if (held_ != nullptr) ZV_Release(held_, 0);
}

bool CZV_ResourceMgrEx::GetEntry(ZV_ResourceEntry* entry, uint32_t position) const {
  if (position >= count_) return false;
  // The offset is computed in size_t so it cannot wrap. Because position is below count_, and
  // count_ is at most a quarter of the index words, all 16 bytes lie inside the index.
  const uint8_t* p = index_ + size_t{position} * kEntryBytes;
  entry->id = ReadLE32(p);
  entry->type = ReadLE32(p + 4);
  entry->offset = ReadLE32(p + 8);
  entry->length = ReadLE32(p + 12);
  return true;
}

bool CZV_ResourceMgrEx::LoadByIndex(uint32_t position, uint8_t** block, uint32_t* size) const {
  *block = nullptr;
  *size = 0;
  ZV_ResourceEntry entry;
  if (data_ == nullptr || !GetEntry(&entry, position) || entry.length == 0) return false;
  // The provider vouches for its payloads, but a table is data: one that
  // points outside its area is treated as missing.
  if (entry.offset > data_size_ || entry.length > data_size_ - entry.offset) return false;
  const uint8_t* payload = data_ + entry.offset;
  if (entry.type == kZV_ResBitmap) {
    // The decoders' answers are not checked. A failed decode leaves *block null while this
    // function still returns true, so callers must test the block rather than the return value.
    DecodeRunLength(payload, entry.length, block, size);
  } else {
    // The cap depends on the entry's type. A menu stops at a megabyte, while most other types may
    // reach kZV_MaxRunLengthOutput.
    DecodeFlate(payload, entry.length, block, size, ZV_MaxPayloadSize(entry.type));
  }
  return true;
}

bool CZV_ResourceMgrEx::LoadById(uint32_t id, uint32_t type, uint8_t** block, uint32_t* size) const {
  *block = nullptr;
  *size = 0;
  // Without a payload area no search is made and the handle stays 0.
  const uint32_t handle = data_ != nullptr ? FirstPosition(id, type) : 0;
  // Find's positions are 1-based, so handle 3 reads entry 2.
  return handle != 0 && LoadByIndex(handle - 1, block, size);
}

bool CZV_ResourceMgrEx::EnumNames(uint32_t type, ZV_EnumNamesCallback callback, void* user) {
  for (uint32_t i = 0; i < count_; ++i) {
    ZV_ResourceEntry entry;
    GetEntry(&entry, i);
    if (entry.type == type) callback(entry.type, entry.id, user);
  }
  return true;
}

int32_t CZV_ResourceMgrEx::EnumTypes(ZV_EnumTypesCallback callback, void* user) {
  // A set keeps a full index linear; a pairwise look-back would be quadratic.
  std::unordered_set<uint32_t> seen;
  for (uint32_t i = 0; i < count_; ++i) {
    ZV_ResourceEntry entry;
    GetEntry(&entry, i);
    // insert reports true in .second only the first time a type is seen. Each distinct type is
    // therefore reported once, in order of first appearance, and narrowed to 16 bits for the
    // callback.
    if (seen.insert(entry.type).second) callback(static_cast<uint16_t>(entry.type), user);
  }
  return 0;
}

uint32_t CZV_ResourceMgrEx::FirstPosition(uint32_t id, uint32_t type) const {
  const auto found = first_.find(Key(id, type));
  // Adds 1 so that a match at position 0 can still be told apart from not found.
  return found != first_.end() ? found->second + 1 : 0;
}

uint32_t CZV_ResourceMgrEx::Find(uint32_t id, uint32_t type) { return FirstPosition(id, type); }

// The third argument is ignored.
uint32_t CZV_ResourceMgrEx::Find(uint32_t id, uint32_t type, void*) { return Find(id, type); }

uint8_t* CZV_ResourceMgrEx::Load(uint32_t handle) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  // Handle 0 is Find's not-found answer and loads nothing. A handle past the entries makes
  // LoadByIndex fail, and the block stays null.
  if (handle != 0) LoadByIndex(handle - 1, &block, &size);
  return block;
}

bool CZV_ResourceMgrEx::Free(void* block) {
  if (block == nullptr) return false;
  ZV_Release(block, 0);
  return true;
}

uint32_t CZV_ResourceMgrEx::GetSize(uint32_t handle) {
  uint8_t* block = nullptr;
  uint32_t size = 0;
  // The size is learned by decoding the whole payload and releasing the block at once, so each
  // call costs a full decode.
  if (handle == 0 || !LoadByIndex(handle - 1, &block, &size)) return 0;
  ZV_Release(block, 0);
  // A payload whose decoding failed reports 0, even though LoadByIndex returned true.
  return block != nullptr ? size : 0;
}

platform::BitmapHandle CZV_ResourceMgrEx::BuildBitmap(uint32_t id) {
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResBitmap, &raw, &size);
  // Block takes ownership of the decoded payload, so it is released whether the header check fails
  // or the bitmap is built.
  const Block block(raw);
  platform::DibHeader header;
  if (raw == nullptr || !platform::ReadDibHeader(raw, size, &header)) return nullptr;
  // The bits follow the bitmap's own colour table; both must lie in the block.
  const uint64_t bits = header.header_size + uint64_t{platform::DibColourCount(header)} * 4;
  // Example: a 40-byte header with 256 colours puts the bits at 40 + 1024 = 1064, so a 1000-byte
  // block is refused. The 64-bit sum cannot wrap even for a huge colour count.
  if (bits > size) return nullptr;
  // The header and colour table go in as the bitmap's info and the rest of the block as its
  // pixels. The block is released after the platform call returns.
  return platform::CreateBitmapFromDib(raw, bits, raw + bits, size - bits);
}

namespace {

// The image the group directory of `group_type` chooses for the standard
// size, decoded; null when either entry is missing.
Block LoadChosenImage(const CZV_ResourceMgrEx& mgr, uint32_t id, uint32_t group_type, uint32_t image_type,
                      platform::IconKind kind, uint32_t* size) {
  uint8_t* group = nullptr;
  uint32_t group_size = 0;
  // The group directory is needed only to choose an image identifier, so its block is released
  // when this function returns.
  mgr.LoadById(id, group_type, &group, &group_size);
  const Block group_block(group);
  if (group == nullptr) return Block();
  // The directory picks the entry for the requested kind. That entry's identifier is then looked
  // up as a resource of image_type.
  const uint16_t image_id = platform::LookupIconIdFromDirectory(group, group_size, kind);
  uint8_t* image = nullptr;
  mgr.LoadById(image_id, image_type, &image, size);
  return Block(image);
}

}  // namespace

platform::CursorHandle CZV_ResourceMgrEx::BuildCursor(uint32_t id) {
  uint32_t size = 0;
  const Block image =
      LoadChosenImage(*this, id, kZV_ResGroupCursor, kZV_ResCursor, platform::IconKind::Cursor, &size);
  // A missing group or image gives null without calling the platform.
  return image ? platform::CreateCursorFromResource(image.get(), size) : nullptr;
}

platform::IconHandle CZV_ResourceMgrEx::BuildIcon(uint32_t id) {
  uint32_t size = 0;
  const Block image = LoadChosenImage(*this, id, kZV_ResGroupIcon, kZV_ResIcon, platform::IconKind::Icon, &size);
  return image ? platform::CreateIconFromResource(image.get(), size) : nullptr;
}

platform::MenuHandle CZV_ResourceMgrEx::BuildMenu(uint32_t id) {
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResMenu, &raw, &size);
  const Block block(raw);
  // The template is released on return, after LoadMenuFromTemplate has built the menu from it.
  return raw != nullptr ? platform::LoadMenuFromTemplate(raw, size) : nullptr;
}

CZV_String16 CZV_ResourceMgrEx::BuildString(uint32_t id) {
  // Strings are packed sixteen to a block, and the block's identifier is id / 16 + 1. For example,
  // string 35 lives in block 3, at index 35 % 16 = 3.
  const uint32_t position = data_ != nullptr ? FirstPosition(id / 16 + 1, kZV_ResString) : 0;
  if (position == 0) return CZV_String16();
  // Every call may read or replace the cached block and its position, so both are accessed only
  // under this lock.
  const std::lock_guard<std::mutex> hold(string_block_lock_);
  // Only a different block is inflated; further strings from the same block reuse string_block_.
  if (position != string_block_position_) {
    uint8_t* raw = nullptr;
    uint32_t size = 0;
    LoadByIndex(position - 1, &raw, &size);
    const Block block(raw);
    if (raw == nullptr) return CZV_String16();
    // A block larger than kStringBlockKept is read straight from the temporary block and not
    // cached, so the previously cached block stays in place.
    if (size > kStringBlockKept) return StringOfBlock(raw, size, id);
    // The bytes are copied before Block releases the decoded memory at the end of this scope.
    string_block_.assign(raw, raw + size);
    string_block_position_ = position;
  }
  return StringOfBlock(string_block_.data(), static_cast<uint32_t>(string_block_.size()), id);
}

CZV_String16 CZV_ResourceMgrEx::StringOfBlock(const uint8_t* raw, uint32_t size, uint32_t id) {
  platform::ByteReader reader(raw, size);
  // Each earlier string is a 16-bit unit count followed by that many 2-byte units, so skipping id
  // % 16 of them lands on the wanted count. For example, id 35 skips three strings. The loop stops
  // early once the reader fails.
  for (uint32_t skip = id % 16; skip > 0 && reader.ok(); --skip) reader.Skip(size_t{reader.U16()} * 2);
  const uint16_t length = reader.U16();
  const uint8_t* units = reader.Take(size_t{length} * 2);
  // Any read past the end of the block, in the skips or in the text, makes the reader fail and the
  // result empty.
  if (!reader.ok()) return CZV_String16();
  // The text ends at its first zero unit, as a zero-terminated copy would.
  int32_t used = 0;
  while (used < length && (units[2 * used] | units[2 * used + 1]) != 0) ++used;
  CZV_String16 text;
  // A length of 0 or a leading zero unit returns an empty string without asking for a buffer. A
  // buffer that cannot be obtained also gives the empty string.
  char16_t* buffer = used > 0 ? text.GetBuffer(used) : nullptr;
  if (buffer == nullptr) return text;
  // Units are little-endian: bytes 0x41 then 0x00 give U+0041.
  for (int32_t i = 0; i < used; ++i) buffer[i] = static_cast<char16_t>(units[2 * i] | units[2 * i + 1] << 8);
  text.ReleaseBuffer(used);
  return text;
}

bool CZV_ResourceMgrEx::BuildToolbar(platform::ToolBar* toolbar, uint32_t id) {
  if (toolbar == nullptr) return false;
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResToolbar, &raw, &size);
  const Block block(raw);
  platform::ByteReader reader(raw, size);
  reader.U16();  // version
  const uint16_t width = reader.U16();
  const uint16_t height = reader.U16();
  const uint16_t count = reader.U16();
  // The vector is sized and filled from the count before anything is validated. The reader's state
  // and the block are checked once, after the loop.
  std::vector<uint32_t> commands(count);
  for (uint32_t& command : commands) command = reader.U16();
  if (raw == nullptr || !reader.ok()) return false;
  if (!toolbar->SetButtons(commands.data(), count)) return false;
  // Buttons are 7 pixels larger than their images in each direction, so 16-by-15 images give
  // 23-by-22 buttons.
  toolbar->SetSizes(platform::Size{width + 7, height + 7}, platform::Size{width, height});
  uint8_t* bitmap_raw = nullptr;
  uint32_t bitmap_size = 0;
  // The toolbar's image is the bitmap resource that has the same identifier as the toolbar.
  LoadById(id, kZV_ResBitmap, &bitmap_raw, &bitmap_size);
  const Block bitmap_block(bitmap_raw);
  // Passing false maps the image's greys, black and white to the system button colours rather than
  // producing the monochrome form.
  platform::BitmapHandle bitmap = ZV_LoadSysColorBitmap(bitmap_raw, bitmap_size, false);
  if (toolbar->SetBitmap(bitmap)) return true;
  // When the toolbar does not take the bitmap, it is released here; only a successful SetBitmap
  // passes ownership.
  platform::ReleaseBitmap(bitmap);
  return false;
}

platform::AcceleratorHandle CZV_ResourceMgrEx::BuildAccelerators(uint32_t id) {
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResAccelerator, &raw, &size);
  const Block block(raw);
  // The entries stay out of the table, as before: only its presence counts.
  return raw != nullptr ? platform::CreateAcceleratorTable(nullptr, 0) : nullptr;
}

uint8_t* CZV_ResourceMgrEx::BuildDialogFromTemplate(platform::FrameworkDialog* dialog, uint32_t id,
                                                    platform::WindowHandle parent) {
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResDialog, &raw, &size);
  // Without a dialog, the loaded template is released at once.
  if (raw == nullptr || dialog == nullptr) {
    ZV_Release(raw, 0);
    return nullptr;
  }
  dialog->InitModalIndirect(raw, size, parent);
  // The template is returned to the caller without a Block around it. The caller must keep it for
  // the modal run and then free it with Free.
  return raw;
}

bool CZV_ResourceMgrEx::BuildModelessDialog(platform::FrameworkDialog* dialog, uint32_t id,
                                            platform::WindowHandle parent) {
  uint8_t* raw = nullptr;
  uint32_t size = 0;
  LoadById(id, kZV_ResDialog, &raw, &size);
  const Block block(raw);
  // The template is released on return, after CreateIndirect has answered.
  return raw != nullptr && dialog != nullptr && dialog->CreateIndirect(raw, size, parent);
}

bool CZV_ResourceMgrEx::BuildDialogBar(platform::DialogBar* bar, platform::WindowHandle parent, uint32_t template_id,
                                       uint32_t style, uint32_t control_id) {
  // Built on the caller's bar itself: a byte copy of the bar into a
  // temporary and back would copy a live object's insides.
  return bar != nullptr && CDialogBarEx::CreateFromPacked(bar, this, parent, template_id, style, control_id);
}

CZV_ResourceMgr* ZV_CreateResourceMgr(CZV_ResourceProvider* provider) {
  // A null provider gives null rather than a manager over nothing.
  if (provider == nullptr) return nullptr;
  return new CZV_ResourceMgrEx(provider);
}
