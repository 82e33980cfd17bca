/*
 * Caches FreeType faces made from font data, so every request for the same face shares one, and
 * serves the built-in font programs or their overrides. Single faces are keyed by face name,
 * weight and italic, and collections by size and checksum, both in one string map whose entries
 * count the faces handed out. ReleaseFace finds an entry by scanning for the face, and frees its
 * faces and data once the count reaches zero. FreeType allocates through the core memory manager
 * with failure allowed, and the library is made lazily under the graphics module's font lock.
 * Cache lookups and reference changes run under the repository's own lock; where both locks are
 * needed, the font lock is taken inside it.
 */
#include "graphics/font_repository.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include "core/byte_order.h"
#include "graphics/font_mapper.h"
#include "graphics/font_programs.h"
#include "graphics/glyph_cache.h"
#include "graphics/graphics_module.h"

namespace {

// A size of zero or less answers null without calling the memory manager.
void* FreeTypeAllocate(FT_Memory, long size) {
  return size > 0 ? ZV_AllocateBytes(static_cast<size_t>(size), ZV_ALLOC_MAY_FAIL) : nullptr;
}

// The block's current size, which FreeType passes, is not needed: the core reallocation gets only
// the block and the new size.
void* FreeTypeReallocate(FT_Memory, long, long new_size, void* block) {
  return new_size > 0 ? ZV_ReallocateBytes(block, static_cast<size_t>(new_size), ZV_ALLOC_MAY_FAIL) : nullptr;
}

void FreeTypeFree(FT_Memory, void* block) { ZV_Release(block, 0); }

// The fields are in FT_MemoryRec_ order: no user pointer, then allocate, free and reallocate. This
// one record serves every library made here.
FT_MemoryRec_ g_freetype_memory = {nullptr, FreeTypeAllocate, FreeTypeFree, FreeTypeReallocate};

// The kind of a cached entry, which decides whether its face or its slots hold the FreeType faces.
enum : int32_t { kSingleFace = 1, kCollection = 2 };

}  // namespace

FT_Memory ZV_GetFreeTypeMemory() { return &g_freetype_memory; }

CZV_LockObject* ZV_GetFontLock() {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  return module ? module->GetFontLock() : nullptr;
}

// The face count may claim more offsets than the data holds, so the loop also stops at room.
// Example: a size of 20 gives a room of 2, so with a count of 5 only the offsets at bytes 12 and
// 16 are compared. A miss answers 0, the same as a match on the first face.
int32_t ZV_CollectionFaceIndex(const uint8_t* data, uint32_t size, uint32_t face_offset) {
  if (!data || size < 12) return 0;
  const uint32_t count = ZV_LoadBigEndian32(data + 8);
  // Only the offsets that lie wholly within the data are read.
  const uint32_t room = (size - 12) / 4;
  for (uint32_t i = 0; i < count && i < room; ++i) {
    if (ZV_LoadBigEndian32(data + 12 + 4 * i) == face_offset) return static_cast<int32_t>(i);
  }
  return 0;
}

// Allocated raw by the core memory manager and zeroed by assignment from CachedFace{} before use.
// data belongs to the entry and must outlive every face made from it, because FreeType reads it in
// place. references counts the faces handed out and not yet released; for a collection, one count
// covers the faces of all its slots.
struct CZV_FontRepository::CachedFace {
  int32_t kind;
  // A single face.
  bool italic;
  int32_t weight;
  FT_Face face;
  // A collection: one face per index, made on demand.
  FT_Face slots[kCollectionFaceSlots];
  uint8_t* data;
  uint32_t size;
  int32_t references;
};

CZV_FontRepository::CZV_FontRepository() : mapper_(new CZV_FontMapper(this)) {}

void CZV_FontRepository::SetSystemFontInfo(IZV_SystemFontInfo* info) {
  // Without a mapper (it could not be allocated) nobody would release it.
  if (mapper_) mapper_->SetSystemFontInfo(info);
  else if (info) info->Release();
}

// Entries are freed whatever their reference counts, and the library only after them, so no face
// outlives its library.
CZV_FontRepository::~CZV_FontRepository() {
  // The mapper goes first: its faces come from the library below.
  delete mapper_;
  mapper_ = nullptr;
  ZV_Position position = face_cache_.GetStartPosition();
  while (position) {
    CZV_String8 key;
    void* value = nullptr;
    position = face_cache_.GetNextAssoc(position, key, value);
    FreeEntry(static_cast<CachedFace*>(value));
  }
  face_cache_.RemoveAll();
  if (library_) {
    CZV_LockGuard guard(ZV_GetFontLock());
    FT_Done_Library(library_);
    library_ = nullptr;
  }
}

// An override, when one is set, wins over the compiled-in program. Indexes 14 and 15 are the
// substitute programs rather than standard fonts.
bool CZV_FontRepository::GetStandardFontData(int32_t index, const uint8_t** data, uint32_t* size) const {
  if (index < 0 || index >= kStandardFontCount) return false;
  if (overrides_[index].data) {
    *data = overrides_[index].data;
    *size = overrides_[index].size;
  } else {
    *data = kZV_FontProgramData[index].bytes;
    *size = kZV_FontProgramData[index].size;
  }
  return true;
}

bool CZV_FontRepository::SetStandardFontOverride(int32_t index, const uint8_t* data, uint32_t size) {
  if (index < 0 || index >= kStandardFontCount) return false;
  overrides_[index].data = data;
  // A cleared slot also drops its size, so no stale size stays behind a null pointer.
  overrides_[index].size = data ? size : 0;
  return true;
}

bool CZV_FontRepository::HasStandardFontOverride(int32_t index) const {
  return index >= 0 && index < kStandardFontCount && overrides_[index].data;
}

// Nothing is locked here: callers hold the font lock, so the library is made at most once.
FT_Library CZV_FontRepository::GetLibraryLocked() {
  if (!library_) {
    FT_Library library = nullptr;
    if (FT_New_Library(ZV_GetFreeTypeMemory(), &library) != 0) return nullptr;
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    library_ = library;
  }
  return library_;
}

FT_Face CZV_FontRepository::LoadFaceFromMemory(const uint8_t* data, uint32_t size, int32_t face_index) {
  // The size must fit FT_Long, which is 32 bits on Windows; hence the 0x7FFFFFFF bound.
  if (!data || size == 0 || size > 0x7FFFFFFF || face_index < 0) return nullptr;
  CZV_LockGuard guard(ZV_GetFontLock());
  FT_Library library = GetLibraryLocked();
  if (!library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), face_index, &face) != 0) return nullptr;
  // A face whose pixel size cannot be set is dropped rather than answered half made.
  if (FT_Set_Pixel_Sizes(face, 64, 64) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

CZV_String8 CZV_FontRepository::FaceKey(CZV_String8View face_name, int32_t weight, bool italic) {
  CZV_String8 key(face_name);
  key += ',';
  key += CZV_String8::FromInteger(weight);
  key += italic ? 'I' : 'N';
  return key;
}

// Example: a size of 1000 and a checksum of 43981 give "1000:43981". Values above INT32_MAX print
// as negative numbers, but each value still maps to exactly one key.
CZV_String8 CZV_FontRepository::CollectionKey(uint32_t collection_size, uint32_t checksum) {
  CZV_String8 key;
  key.Format("%d:%d", static_cast<int32_t>(collection_size), static_cast<int32_t>(checksum));
  return key;
}

// The faces are done before the data is released, because FreeType reads that data in place. The
// font lock covers only the FreeType calls.
void CZV_FontRepository::FreeEntry(CachedFace* entry) {
  if (!entry) return;
  {
    CZV_LockGuard guard(ZV_GetFontLock());
    if (entry->kind == kSingleFace) {
      if (entry->face) FT_Done_Face(entry->face);
    } else {
      for (FT_Face face : entry->slots)
        if (face) FT_Done_Face(face);
    }
  }
  ZV_Release(entry->data, 0);
  ZV_Release(entry, 0);
}

FT_Face CZV_FontRepository::FindCachedFace(CZV_String8View face_name, int32_t weight, bool italic,
                                           const uint8_t** data) {
  const CZV_String8 key = FaceKey(face_name, weight, italic);
  CZV_LockGuard guard(&lock_);
  void* value = nullptr;
  if (!face_cache_.Lookup(key, value)) return nullptr;
  CachedFace* entry = static_cast<CachedFace*>(value);
  if (data) *data = entry->data;
  // The reference is added under the repository lock, so a concurrent ReleaseFace cannot free the
  // entry between the lookup and the increment.
  ++entry->references;
  return entry->face;
}

FT_Face CZV_FontRepository::AddCachedFace(CZV_String8View face_name, int32_t weight, bool italic, uint8_t* data,
                                          uint32_t size, int32_t face_index) {
  // An allocation failure still releases data, because the repository owns it from this call on.
  CachedFace* entry = static_cast<CachedFace*>(ZV_Allocate(1, sizeof(CachedFace), ZV_ALLOC_MAY_FAIL));
  if (!entry) {
    ZV_Release(data, 0);
    return nullptr;
  }
  *entry = CachedFace{};
  entry->kind = kSingleFace;
  entry->italic = italic;
  entry->weight = weight;
  entry->data = data;
  entry->size = size;
  entry->references = 1;
  // The face is loaded before the repository lock is taken, so two requests for one key may both
  // load it; the lookup below settles which entry is kept.
  entry->face = LoadFaceFromMemory(data, size, face_index);
  if (!entry->face) {
    FreeEntry(entry);
    return nullptr;
  }
  const CZV_String8 key = FaceKey(face_name, weight, italic);
  CZV_LockGuard guard(&lock_);
  void* existing = nullptr;
  if (face_cache_.Lookup(key, existing)) {
    // Another request cached this face first, and its callers hold it: the
    // existing entry serves this request too, the new one goes.
    CachedFace* kept = static_cast<CachedFace*>(existing);
    ++kept->references;
    // Freed with the repository lock held; FreeEntry then takes the font lock, the same order as
    // everywhere else.
    FreeEntry(entry);
    return kept->face;
  }
  if (!face_cache_.SetAt(key, entry)) {
    FreeEntry(entry);
    return nullptr;
  }
  return entry->face;
}

FT_Face CZV_FontRepository::CollectionFace(CachedFace* entry, uint32_t face_offset) {
  // An offset that matches no face gives index 0. A failed load leaves the slot empty, so a later
  // request tries again.
  const int32_t index = ZV_CollectionFaceIndex(entry->data, entry->size, face_offset);
  if (index >= kCollectionFaceSlots) return nullptr;
  if (!entry->slots[index]) entry->slots[index] = LoadFaceFromMemory(entry->data, entry->size, index);
  return entry->slots[index];
}

FT_Face CZV_FontRepository::FindCachedCollectionFace(uint32_t collection_size, uint32_t checksum,
                                                     uint32_t face_offset, const uint8_t** data) {
  const CZV_String8 key = CollectionKey(collection_size, checksum);
  CZV_LockGuard guard(&lock_);
  void* value = nullptr;
  if (!face_cache_.Lookup(key, value)) return nullptr;
  CachedFace* entry = static_cast<CachedFace*>(value);
  if (data) *data = entry->data;
  // A missing slot is loaded here, with the repository lock held.
  FT_Face face = CollectionFace(entry, face_offset);
  // Only a face handed out is released later, so only it counts.
  if (face) ++entry->references;
  return face;
}

FT_Face CZV_FontRepository::AddCachedCollection(uint32_t collection_size, uint32_t checksum, uint8_t* data,
                                                uint32_t face_offset) {
  const CZV_String8 key = CollectionKey(collection_size, checksum);
  // Unlike AddCachedFace, the whole insertion runs under the repository lock, including the first
  // face load.
  CZV_LockGuard guard(&lock_);
  void* existing = nullptr;
  if (face_cache_.Lookup(key, existing)) {
    // Cached by another request meanwhile: its data serves, this copy goes.
    ZV_Release(data, 0);
    CachedFace* kept = static_cast<CachedFace*>(existing);
    FT_Face face = CollectionFace(kept, face_offset);
    if (face) ++kept->references;
    return face;
  }
  CachedFace* entry = static_cast<CachedFace*>(ZV_Allocate(1, sizeof(CachedFace), ZV_ALLOC_MAY_FAIL));
  if (!entry) {
    ZV_Release(data, 0);
    return nullptr;
  }
  *entry = CachedFace{};
  entry->kind = kCollection;
  entry->data = data;
  // The data's length is taken to be the collection size from the key.
  entry->size = collection_size;
  entry->references = 1;
  if (!face_cache_.SetAt(key, entry)) {
    FreeEntry(entry);
    return nullptr;
  }
  return CollectionFace(entry, face_offset);
}

// A linear scan of every entry. key receives the map key of each entry visited, so on a match it
// holds that entry's own key.
CZV_FontRepository::CachedFace* CZV_FontRepository::FindEntry(FT_Face face, CZV_String8* key) {
  ZV_Position position = face_cache_.GetStartPosition();
  while (position) {
    void* value = nullptr;
    position = face_cache_.GetNextAssoc(position, *key, value);
    CachedFace* entry = static_cast<CachedFace*>(value);
    if (entry->kind == kSingleFace) {
      if (entry->face == face) return entry;
    } else {
      for (FT_Face slot : entry->slots)
        if (slot == face) return entry;
    }
  }
  return nullptr;
}

void CZV_FontRepository::ReleaseFace(FT_Face face) {
  // A null face returns here, so FindEntry never matches it against an empty collection slot.
  if (!face) return;
  CZV_LockGuard guard(&lock_);
  CZV_String8 key;
  CachedFace* entry = FindEntry(face, &key);
  if (!entry || --entry->references > 0) return;
  face_cache_.RemoveKey(key);
  if (entry->kind == kSingleFace) {
    // ZV_ForgetFaceCache is told of each face before FreeEntry destroys it.
    ZV_ForgetFaceCache(entry->face);
  } else {
    for (FT_Face slot : entry->slots) ZV_ForgetFaceCache(slot);
  }
  FreeEntry(entry);
}

// Answers the count of the entry holding the face; all faces of one collection share that count.
int32_t CZV_FontRepository::GetFaceReferenceCount(FT_Face face) {
  CZV_LockGuard guard(&lock_);
  CZV_String8 key;
  CachedFace* entry = FindEntry(face, &key);
  return entry ? entry->references : 0;
}
