// Glyph outlines cached per face, and the store that shares the face caches
// between their users, counted by user.
//
// Locks: the store's lock guards its maps and counts, each face cache's lock
// its outlines; an outline is made inside the cache's lock and takes the
// graphics module's font lock for FreeType (cache lock, then font lock).
#pragma once

#include <cstdint>

#include "core/lock.h"
#include "core/memory.h"
#include "core/pointer_map.h"
#include "core/string_map.h"

typedef struct FT_FaceRec_* FT_Face;
class CZV_FontFace;
class CZV_Path;

class CZV_FaceGlyphCache : public CZV_Object {
 public:
  // face: the FreeType face, null for a face without one (which gets no
  // outlines here).
  explicit CZV_FaceGlyphCache(FT_Face face) : face_(face) {}
  ~CZV_FaceGlyphCache();
  CZV_FaceGlyphCache(const CZV_FaceGlyphCache&) = delete;
  CZV_FaceGlyphCache& operator=(const CZV_FaceGlyphCache&) = delete;

  // The glyph's outline for the face's substitution record, the face's
  // writing direction and the width, made on first request and kept (also
  // when there is none, so a failing glyph is loaded once). Null without a
  // face handle, for glyph index -1 (0xFFFFFFFF), or when the glyph has no
  // outline. The path stays the cache's.
  const CZV_Path* GetGlyphPath(CZV_FontFace* face, uint32_t glyph_index, int32_t width);

  FT_Face GetFaceHandle() const { return face_; }
  int32_t GetOutlineCount() const { return outlines_.GetCount(); }
  // Takes over an object deleted with the cache.
  void SetOwnedObject(CZV_Object* object);

 private:
  CZV_LockObject lock_;
  FT_Face face_;
  // Size key to a CZV_PointerMap of glyph bitmaps (each a CZV_DIBitmap);
  // nothing adds to it yet, the destructor empties it.
  CZV_String8Map bitmap_maps_{10};
  // Outline key (every field of it, see glyph_cache.cc) to an owned CZV_Path
  // or null.
  CZV_String8Map outlines_{10};
  CZV_Object* owned_ = nullptr;
};

class CZV_GlyphCacheStore : public CZV_Object {
 public:
  CZV_GlyphCacheStore() = default;
  ~CZV_GlyphCacheStore();
  CZV_GlyphCacheStore(const CZV_GlyphCacheStore&) = delete;
  CZV_GlyphCacheStore& operator=(const CZV_GlyphCacheStore&) = delete;

  // The face's cache with one more user; a new cache starts with a count of
  // 2. Faces with a FreeType face are keyed by it, the others by their
  // substitution record's system font value. Null when no storage can be had.
  CZV_FaceGlyphCache* GetFaceCache(CZV_FontFace* face);
  // One user fewer; nothing is freed here.
  void ReleaseFaceCache(CZV_FontFace* face);
  // Destroys the caches whose count is below 2 (every cache with `all`).
  // Gives up, answering false, when the store's lock is busy.
  bool Purge(bool all);
  // Destroys the cache of a FreeType face that is being released, whatever
  // its count: a face made later at the same address must not find it.
  void ForgetFace(FT_Face face);

  // The count of the face's cache, 0 when it has none (for tests).
  int32_t GetCount(CZV_FontFace* face);
  CZV_LockObject* GetLock() { return &lock_; }

 private:
  struct Entry {
    CZV_FaceGlyphCache* cache;
    int32_t count;
  };

  CZV_PointerMap& MapFor(CZV_FontFace* face, uintptr_t* key);
  void PurgeMap(CZV_PointerMap& map, bool all);

  CZV_LockObject lock_;
  CZV_PointerMap faces_{10};       // key: the FreeType face
  CZV_PointerMap face_names_{10};  // key: the record's system font value
};

// Holds a face's cache for the length of a scope: the end releases it.
class ZV_FaceCacheHolder {
 public:
  ZV_FaceCacheHolder(CZV_GlyphCacheStore* store, CZV_FontFace* face) : store_(store), face_(face) {}
  ~ZV_FaceCacheHolder() {
    if (store_ && face_) store_->ReleaseFaceCache(face_);
  }
  ZV_FaceCacheHolder(const ZV_FaceCacheHolder&) = delete;
  ZV_FaceCacheHolder& operator=(const ZV_FaceCacheHolder&) = delete;

 private:
  CZV_GlyphCacheStore* store_;
  CZV_FontFace* face_;
};

// CZV_GlyphCacheStore::ForgetFace on the graphics module's store, when there
// are a module and a store.
void ZV_ForgetFaceCache(FT_Face face);
