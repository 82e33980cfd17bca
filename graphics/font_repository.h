// The graphics engine's store of font programs: the FreeType library, the
// cache of faces made from system font data (shared by every request for the
// same face and released by reference count), and the sixteen built-in font
// programs with their override slots.
//
// Locks: the repository's lock guards the face cache; the graphics module's
// font lock guards FreeType's face creation and release and the creation of
// the library. Where both are held, the repository's is taken first.
#pragma once

#include <cstdint>

#include "core/lock.h"
#include "core/memory.h"
#include "core/string_map.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_MemoryRec_* FT_Memory;

class CZV_FontMapper;
class IZV_SystemFontInfo;

// FreeType's allocator: the core memory manager, failure allowed (FreeType
// reports it as its own error).
FT_Memory ZV_GetFreeTypeMemory();

// The graphics module's font lock, or null when there is no module (then
// nothing is serialised).
CZV_LockObject* ZV_GetFontLock();

// The index of the face whose table directory starts at face_offset in a font
// collection of `size` bytes: the face count is the big-endian number at bytes
// 8-11 and the offsets follow from byte 12; every read is bounded by the size.
// No offset matches (or the header is cut short): 0.
int32_t ZV_CollectionFaceIndex(const uint8_t* data, uint32_t size, uint32_t face_offset);

class CZV_FontRepository : public CZV_Object {
 public:
  static constexpr int32_t kStandardFontCount = 16;
  // A collection entry keeps this many faces; a face of a higher index is
  // never made.
  static constexpr int32_t kCollectionFaceSlots = 16;

  CZV_FontRepository();
  ~CZV_FontRepository();
  CZV_FontRepository(const CZV_FontRepository&) = delete;
  CZV_FontRepository& operator=(const CZV_FontRepository&) = delete;

  CZV_FontMapper* GetFontMapper() const { return mapper_; }
  // Hands the system font info to the mapper (which owns it from here).
  void SetSystemFontInfo(IZV_SystemFontInfo* info);

  // The program of a built-in font (0-15): its override when one is set,
  // else the built-in one. False above 15 (and below 0).
  bool GetStandardFontData(int32_t index, const uint8_t** data, uint32_t* size) const;
  // Replaces built-in program `index` by data the caller keeps alive; null
  // data empties the slot. False for an index outside 0-15.
  bool SetStandardFontOverride(int32_t index, const uint8_t* data, uint32_t size);
  bool HasStandardFontOverride(int32_t index) const;

  // A face of the data (not copied: it must outlive the face) at a pixel
  // size of 64 x 64; null when FreeType refuses it.
  FT_Face LoadFaceFromMemory(const uint8_t* data, uint32_t size, int32_t face_index);

  // A cached single face: its data, one more reference, the face; null when
  // absent.
  FT_Face FindCachedFace(CZV_String8View face_name, int32_t weight, bool italic, const uint8_t** data);
  // Caches a face of `data` (allocated by the core memory manager; the
  // repository owns it from here on, also on failure) with one reference.
  // When another request cached the same key first, the existing face gains
  // the reference and is the answer, and the new one is dropped.
  FT_Face AddCachedFace(CZV_String8View face_name, int32_t weight, bool italic, uint8_t* data, uint32_t size,
                        int32_t face_index);
  // A face of a cached collection: the face whose table directory is at
  // face_offset (face 0 when none is), made on first request. One more
  // reference when a face is answered.
  FT_Face FindCachedCollectionFace(uint32_t collection_size, uint32_t checksum, uint32_t face_offset,
                                   const uint8_t** data);
  // Caches a collection (owning `data` as above) with one reference and
  // answers its face for face_offset. A face that cannot be made answers null
  // and the entry stays for a later retry.
  FT_Face AddCachedCollection(uint32_t collection_size, uint32_t checksum, uint8_t* data, uint32_t face_offset);
  // One reference fewer for the entry that holds the face; at none its faces
  // and data are released. A null face, or one the cache does not hold, does
  // nothing.
  void ReleaseFace(FT_Face face);

  // The FreeType library, made on first use. The caller holds the font lock.
  FT_Library GetLibraryLocked();

  // The entry's reference count, 0 when the face is not cached (for tests).
  int32_t GetFaceReferenceCount(FT_Face face);

 private:
  struct CachedFace;

  static CZV_String8 FaceKey(CZV_String8View face_name, int32_t weight, bool italic);
  static CZV_String8 CollectionKey(uint32_t collection_size, uint32_t checksum);
  // Releases the entry's faces under the font lock, then its data and itself.
  static void FreeEntry(CachedFace* entry);
  // The face of a collection entry for face_offset, loaded into its slot when
  // empty; null for an index past the slots or a failed load. The repository
  // lock is held.
  FT_Face CollectionFace(CachedFace* entry, uint32_t face_offset);
  // The entry holding the face, with its key; null when none does. The
  // repository lock is held.
  CachedFace* FindEntry(FT_Face face, CZV_String8* key);

  CZV_LockObject lock_;
  // Made by the constructor, its repository pointing back.
  CZV_FontMapper* mapper_ = nullptr;
  CZV_String8Map face_cache_{10};
  FT_Library library_ = nullptr;
  struct {
    const uint8_t* data;
    uint32_t size;
  } overrides_[kStandardFontCount] = {};
};
