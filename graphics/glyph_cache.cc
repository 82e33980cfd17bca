/*
 * Caches glyph outlines per font face, keyed by glyph index and substitution variant, and keeps a
 * store that shares these face caches between users with a use count. GetGlyphPath builds its key
 * outside the lock, then looks it up under the cache's lock, and asks the face for an outline only
 * on a miss. The store puts each cache in one of two pointer maps, chosen by MapFor. GetFaceCache
 * raises an entry's count and ReleaseFaceCache lowers it without freeing. Purge frees entries
 * below 2, and ForgetFace frees a FreeType face's cache whatever its count.
 */
#include "graphics/glyph_cache.h"

#include <cstring>

#include "graphics/dib.h"
#include "graphics/font_face.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"

namespace {

constexpr uint32_t kOutlineBuckets = 1021;

// The outline key: the glyph index, and with a substitution record the
// width / 16, the writing direction, the italic angle / 2 and the weight / 16
// (outlines that differ by less share one), each field whole, so no two
// glyphs or variants share a key.
struct OutlineKey {
  // Four bytes of glyph index, four of width, one of direction, four of angle and four of weight.
  // Example: widths 992 to 1007 all store 62, an angle of -12 stores -6, and a weight of 700
  // stores 43.
  uint8_t bytes[17];
  int32_t length;

  // Copies the value's four bytes unaligned at that offset, in native byte order.
  void Put(int32_t at, int32_t value) { std::memcpy(bytes + at, &value, 4); }
  // Only the first length bytes count, so a 4-byte key never equals a 17-byte one.
  CZV_String8View View() const { return CZV_String8View(reinterpret_cast<const char*>(bytes), length); }
};

OutlineKey MakeOutlineKey(const CZV_FontFace& face, uint32_t glyph_index, int32_t width) {
  OutlineKey key;
  key.Put(0, static_cast<int32_t>(glyph_index));
  key.length = 4;
  if (const ZV_SubstRecord* record = face.GetSubstRecord()) {
    key.Put(4, width / 16);
    key.bytes[8] = face.IsVertical() ? 1 : 0;
    key.Put(9, record->italic_angle / 2);
    key.Put(13, record->weight / 16);
    key.length = 17;
  }
  return key;
}

// Each stored value is a path or null; deleting null does nothing.
void DeleteOutlines(CZV_String8Map& map) {
  ZV_Position position = map.GetStartPosition();
  while (position) {
    CZV_String8 key;
    void* value = nullptr;
    position = map.GetNextAssoc(position, key, value);
    delete static_cast<CZV_Path*>(value);
  }
  map.RemoveAll();
}

}  // namespace

CZV_FaceGlyphCache::~CZV_FaceGlyphCache() {
  ZV_Position position = bitmap_maps_.GetStartPosition();
  while (position) {
    CZV_String8 key;
    void* value = nullptr;
    position = bitmap_maps_.GetNextAssoc(position, key, value);
    // Each inner map is destroyed in place, then its block goes back through ZV_Release.
    CZV_PointerMap* bitmaps = static_cast<CZV_PointerMap*>(value);
    ZV_Position inner = bitmaps->GetStartPosition();
    while (inner) {
      uintptr_t glyph = 0;
      void* bitmap = nullptr;
      inner = bitmaps->GetNextAssoc(inner, glyph, bitmap);
      delete static_cast<CZV_DIBitmap*>(bitmap);
    }
    bitmaps->~CZV_PointerMap();
    ZV_Release(bitmaps, 0);
  }
  bitmap_maps_.RemoveAll();
  DeleteOutlines(outlines_);
  delete owned_;
}

void CZV_FaceGlyphCache::SetOwnedObject(CZV_Object* object) {
  // Passing the current object again keeps it; any other object deletes the previous one first.
  if (object == owned_) return;
  delete owned_;
  owned_ = object;
}

const CZV_Path* CZV_FaceGlyphCache::GetGlyphPath(CZV_FontFace* face, uint32_t glyph_index, int32_t width) {
  if (!face_ || !face || glyph_index == 0xFFFFFFFF) return nullptr;
  const OutlineKey key = MakeOutlineKey(*face, glyph_index, width);
  CZV_LockGuard guard(&lock_);
  void* value = nullptr;
  // A found key returns its value even when null, so a glyph without an outline is not loaded
  // again.
  if (outlines_.Lookup(key.View(), value)) return static_cast<const CZV_Path*>(value);
  // A face's outlines run into thousands: more buckets than a map's 16 keep
  // the chains short (the map releases them only when it is emptied).
  if (!outlines_.HasBuckets()) outlines_.InitHashTable(kOutlineBuckets, true);
  CZV_Path* path = face->GetGlyphPath(glyph_index, width);
  // When the key cannot be stored, the path is deleted and the next request tries again.
  if (!outlines_.SetAt(key.View(), path)) {
    delete path;
    return nullptr;
  }
  return path;
}

CZV_GlyphCacheStore::~CZV_GlyphCacheStore() { Purge(true); }

CZV_PointerMap& CZV_GlyphCacheStore::MapFor(CZV_FontFace* face, uintptr_t* key) {
  if (face->GetFace()) {
    *key = reinterpret_cast<uintptr_t>(face->GetFace());
    return faces_;
  }
  // A face without a FreeType face nor a record has nothing to tell it
  // apart: it shares the key 0.
  *key = face->GetSubstRecord() ? face->GetSubstRecord()->system_font_value : 0;
  return face_names_;
}

CZV_FaceGlyphCache* CZV_GlyphCacheStore::GetFaceCache(CZV_FontFace* face) {
  if (!face) return nullptr;
  CZV_LockGuard guard(&lock_);
  uintptr_t key = 0;
  CZV_PointerMap& map = MapFor(face, &key);
  void* value = nullptr;
  if (map.Lookup(key, value)) {
    Entry* entry = static_cast<Entry*>(value);
    ++entry->count;
    return entry->cache;
  }
  Entry* entry = static_cast<Entry*>(ZV_Allocate(1, sizeof(Entry), ZV_ALLOC_MAY_FAIL));
  if (!entry) return nullptr;
  entry->cache = new CZV_FaceGlyphCache(face->GetFace());
  // Trace: a new entry is 2 after its first get, 1 after the release, and then Purge(false) frees
  // it. A second get before that purge brings it back to 2.
  entry->count = 2;
  if (!entry->cache || !map.SetAt(key, entry)) {
    delete entry->cache;
    ZV_Release(entry, 0);
    return nullptr;
  }
  return entry->cache;
}

void CZV_GlyphCacheStore::ReleaseFaceCache(CZV_FontFace* face) {
  if (!face) return;
  CZV_LockGuard guard(&lock_);
  uintptr_t key = 0;
  CZV_PointerMap& map = MapFor(face, &key);
  void* value = nullptr;
  // A face with no entry changes nothing.
  if (map.Lookup(key, value)) --static_cast<Entry*>(value)->count;
}

int32_t CZV_GlyphCacheStore::GetCount(CZV_FontFace* face) {
  CZV_LockGuard guard(&lock_);
  uintptr_t key = 0;
  CZV_PointerMap& map = MapFor(face, &key);
  void* value = nullptr;
  return map.Lookup(key, value) ? static_cast<Entry*>(value)->count : 0;
}

void CZV_GlyphCacheStore::PurgeMap(CZV_PointerMap& map, bool all) {
  ZV_Position position = map.GetStartPosition();
  while (position) {
    uintptr_t key = 0;
    void* value = nullptr;
    position = map.GetNextAssoc(position, key, value);
    Entry* entry = static_cast<Entry*>(value);
    // Entries held by a user stay at 2 or more and survive a partial purge.
    if (all || entry->count < 2) {
      delete entry->cache;
      ZV_Release(entry, 0);
      map.RemoveKey(key);
    }
  }
}

bool CZV_GlyphCacheStore::Purge(bool all) {
  // Only tries the lock: a busy store is left untouched.
  CZV_LockGuard guard(&lock_, ZV_LockMode::Try);
  if (!guard.IsLocked()) return false;
  PurgeMap(faces_, all);
  PurgeMap(face_names_, all);
  return true;
}

void CZV_GlyphCacheStore::ForgetFace(FT_Face face) {
  if (!face) return;
  CZV_LockGuard guard(&lock_);
  const uintptr_t key = reinterpret_cast<uintptr_t>(face);
  void* value = nullptr;
  // Only the FreeType-keyed map is searched; caches keyed by system font value are left alone.
  if (!faces_.Lookup(key, value)) return;
  Entry* entry = static_cast<Entry*>(value);
  delete entry->cache;
  ZV_Release(entry, 0);
  faces_.RemoveKey(key);
}

void ZV_ForgetFaceCache(FT_Face face) {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  // The store is not made for this: without one there is nothing to forget.
  if (module && module->HasGlyphCacheStore()) module->GetGlyphCacheStore()->ForgetFace(face);
}
