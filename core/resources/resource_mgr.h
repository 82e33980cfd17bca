// The packed-resource manager: a program's Windows resources packed in a table
// of its own (an index of 16-byte entries and a payload area that a provider
// hands over), found by identifier and type, decoded (run-length for bitmaps,
// flate for the rest) and built into the platform's objects.
//
// Index entry, little-endian: identifier, type (the Windows resource type, or
// 241 for toolbars), payload offset from the start of the payload area, and
// payload length, 32 bits each. Entries past the 65535th are ignored.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/memory.h"
#include "core/string16.h"
#include "platform/accelerator_table.h"
#include "platform/framework_dialog.h"
#include "platform/toolbar.h"
#include "platform/user_objects.h"

// The resource types the manager knows.
enum : uint32_t {
  kZV_ResCursor = 1,
  kZV_ResBitmap = 2,
  kZV_ResIcon = 3,
  kZV_ResMenu = 4,
  kZV_ResDialog = 5,
  kZV_ResString = 6,
  kZV_ResAccelerator = 9,
  kZV_ResGroupCursor = 12,
  kZV_ResGroupIcon = 14,
  kZV_ResToolbar = 241,
};

// Entries an index may hold; the rest are never searched.
inline constexpr uint32_t kZV_MaxResourceEntries = 65535;

// Implemented by the program that carries the table. The manager reads the
// four values once; both areas must outlive it unchanged.
class CZV_ResourceProvider {
 public:
  virtual const void* GetIndexData() = 0;
  virtual uint32_t GetIndexSize() = 0;  // in 32-bit words
  virtual const void* GetData() = 0;
  virtual uint32_t GetDataSize() = 0;  // in bytes

 protected:
  ~CZV_ResourceProvider() = default;
};

struct ZV_ResourceEntry {
  uint32_t id = 0;
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

using ZV_EnumNamesCallback = void (*)(uint32_t type, uint32_t id, void* user);
using ZV_EnumTypesCallback = void (*)(uint16_t type, void* user);

// The interface with its defaults: every operation finds nothing.
class CZV_ResourceMgr : public CZV_Object {
 public:
  virtual ~CZV_ResourceMgr() = default;
  // Deletes the manager; null is allowed.
  virtual void Release();
  virtual int32_t Reserved(void*, void*, void*, void*) { return 0; }
  virtual bool EnumNames(uint32_t, ZV_EnumNamesCallback, void*) { return false; }
  virtual int32_t EnumTypes(ZV_EnumTypesCallback, void*) { return 0; }
  virtual uint32_t Find(uint32_t, uint32_t) { return 0; }
  virtual uint32_t Find(uint32_t, uint32_t, void*) { return 0; }
  virtual uint8_t* Load(uint32_t) { return nullptr; }
  virtual void* Lock(void*) { return nullptr; }
  virtual int32_t Unlock(void*) { return 0; }
  virtual bool Free(void*) { return false; }
  virtual uint32_t GetSize(uint32_t) { return 0; }
  // Each builder comes as a pair: the first passes its arguments on to the
  // second.
  virtual platform::BitmapHandle LoadBitmap(uint32_t) { return nullptr; }
  virtual platform::BitmapHandle BuildBitmap(uint32_t) { return nullptr; }
  virtual platform::CursorHandle LoadCursor(uint32_t) { return nullptr; }
  virtual platform::CursorHandle BuildCursor(uint32_t) { return nullptr; }
  virtual platform::IconHandle LoadIcon(uint32_t) { return nullptr; }
  virtual platform::IconHandle BuildIcon(uint32_t) { return nullptr; }
  virtual platform::MenuHandle LoadMenu(uint32_t) { return nullptr; }
  virtual platform::MenuHandle BuildMenu(uint32_t) { return nullptr; }
  virtual CZV_String16 LoadString(uint32_t) { return CZV_String16(); }
  virtual CZV_String16 BuildString(uint32_t) { return CZV_String16(); }
  virtual bool LoadToolbar(platform::ToolBar*, uint32_t) { return false; }
  virtual bool BuildToolbar(platform::ToolBar*, uint32_t) { return false; }
  virtual uint8_t* CreateDialogFromTemplate(platform::FrameworkDialog*, uint32_t, platform::WindowHandle) {
    return nullptr;
  }
  virtual uint8_t* BuildDialogFromTemplate(platform::FrameworkDialog*, uint32_t, platform::WindowHandle) {
    return nullptr;
  }
  virtual bool CreateModelessDialog(platform::FrameworkDialog*, uint32_t, platform::WindowHandle) { return false; }
  virtual bool BuildModelessDialog(platform::FrameworkDialog*, uint32_t, platform::WindowHandle) { return false; }
  virtual platform::AcceleratorHandle LoadAccelerators(uint32_t) { return nullptr; }
  virtual platform::AcceleratorHandle BuildAccelerators(uint32_t) { return nullptr; }
};

class CZV_ResourceMgrEx : public CZV_ResourceMgr {
 public:
  explicit CZV_ResourceMgrEx(CZV_ResourceProvider* provider);
  ~CZV_ResourceMgrEx() override;

  // Entries the manager searches: a quarter of the index words, at most
  // kZV_MaxResourceEntries.
  uint32_t EntryCount() const { return count_; }
  bool GetEntry(ZV_ResourceEntry* entry, uint32_t position) const;
  // Decodes the entry's payload into a new block (free with Free). False
  // without a payload area, an entry, a payload, or with a payload outside the
  // area; a decoding failure answers true with a null block.
  bool LoadByIndex(uint32_t position, uint8_t** block, uint32_t* size) const;
  // As LoadByIndex for the first entry of that identifier and type; false when
  // there is none or its payload is empty.
  bool LoadById(uint32_t id, uint32_t type, uint8_t** block, uint32_t* size) const;

  // Every entry of the type, in index order; true.
  bool EnumNames(uint32_t type, ZV_EnumNamesCallback callback, void* user) override;
  // Each distinct type once, at its first entry; 0.
  int32_t EnumTypes(ZV_EnumTypesCallback callback, void* user) override;
  // The 1-based position of the first entry of that identifier and type; 0
  // when there is none.
  uint32_t Find(uint32_t id, uint32_t type) override;
  uint32_t Find(uint32_t id, uint32_t type, void* unused) override;
  // The decoded payload of a position Find gave; null for 0.
  uint8_t* Load(uint32_t handle) override;
  // The blocks here are not global-memory handles: Lock gives its argument
  // back and Unlock does nothing.
  void* Lock(void* handle) override { return handle; }
  int32_t Unlock(void*) override { return 0; }
  bool Free(void* block) override;
  uint32_t GetSize(uint32_t handle) override;

  platform::BitmapHandle LoadBitmap(uint32_t id) override { return BuildBitmap(id); }
  platform::BitmapHandle BuildBitmap(uint32_t id) override;
  platform::CursorHandle LoadCursor(uint32_t id) override { return BuildCursor(id); }
  platform::CursorHandle BuildCursor(uint32_t id) override;
  platform::IconHandle LoadIcon(uint32_t id) override { return BuildIcon(id); }
  platform::IconHandle BuildIcon(uint32_t id) override;
  platform::MenuHandle LoadMenu(uint32_t id) override { return BuildMenu(id); }
  platform::MenuHandle BuildMenu(uint32_t id) override;
  CZV_String16 LoadString(uint32_t id) override { return BuildString(id); }
  CZV_String16 BuildString(uint32_t id) override;
  bool LoadToolbar(platform::ToolBar* toolbar, uint32_t id) override { return BuildToolbar(toolbar, id); }
  bool BuildToolbar(platform::ToolBar* toolbar, uint32_t id) override;
  // The dialog template handed to the dialog for a modal run; the caller
  // keeps the block for the run and frees it with Free. Null when missing.
  uint8_t* CreateDialogFromTemplate(platform::FrameworkDialog* dialog, uint32_t id,
                                    platform::WindowHandle parent) override {
    return BuildDialogFromTemplate(dialog, id, parent);
  }
  uint8_t* BuildDialogFromTemplate(platform::FrameworkDialog* dialog, uint32_t id,
                                   platform::WindowHandle parent) override;
  // The dialog created modeless from the template; its creation's answer.
  bool CreateModelessDialog(platform::FrameworkDialog* dialog, uint32_t id, platform::WindowHandle parent) override {
    return BuildModelessDialog(dialog, id, parent);
  }
  bool BuildModelessDialog(platform::FrameworkDialog* dialog, uint32_t id, platform::WindowHandle parent) override;
  platform::AcceleratorHandle LoadAccelerators(uint32_t id) override { return BuildAccelerators(id); }
  platform::AcceleratorHandle BuildAccelerators(uint32_t id) override;
  // Creates the bar from the template on the caller's bar object itself;
  // false when the template is missing or the creation fails.
  virtual bool CreateDialogBar(platform::DialogBar* bar, platform::WindowHandle parent, uint32_t template_id,
                               uint32_t style, uint32_t control_id) {
    return BuildDialogBar(bar, parent, template_id, style, control_id);
  }
  virtual bool BuildDialogBar(platform::DialogBar* bar, platform::WindowHandle parent, uint32_t template_id,
                              uint32_t style, uint32_t control_id);

 private:
  uint32_t FirstPosition(uint32_t id, uint32_t type) const;  // 1-based, 0: none
  // String id % 16 of an inflated string block.
  static CZV_String16 StringOfBlock(const uint8_t* raw, uint32_t size, uint32_t id);

  const uint8_t* index_;
  const uint8_t* data_;
  uint32_t index_words_;
  uint32_t data_size_;
  void* held_ = nullptr;  // freed by the destructor when set; nothing sets it
  uint32_t count_;
  // The first position of each identifier and type, made once: every builder
  // searches, and a string table is searched once per string.
  std::unordered_map<uint64_t, uint32_t> first_;
  // The string block last inflated (its position, 0 for none), kept for the
  // next string: strings are read in runs of neighbours (a menu's, a
  // dialog's), sixteen to a block, and each read inflated the whole block.
  // Blocks above kStringBlockKept bytes are inflated each time.
  static constexpr uint32_t kStringBlockKept = 1u << 16;
  std::mutex string_block_lock_;
  uint32_t string_block_position_ = 0;
  std::vector<uint8_t> string_block_;
};

// A new manager over the provider's table; null when memory is exhausted.
CZV_ResourceMgr* ZV_CreateResourceMgr(CZV_ResourceProvider* provider);
