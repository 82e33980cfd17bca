#include "graphics/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/tests/heap_fault.h"
#include "graphics/font_face.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::CountingFile;
using oracle::Bytes;

class GlyphCacheTest : public font_test::ModuleTest {
 protected:
  CZV_GlyphCacheStore* Store() { return CZV_GraphicsModule::Get()->GetGlyphCacheStore(); }
  static ZV_SubstRecord* Record(uint32_t system_font_value, int32_t weight = 0) {
    ZV_SubstRecord* record = new ZV_SubstRecord;
    if (!record) return nullptr;  // no memory
    record->system_font_value = system_font_value;
    record->weight = weight;
    return record;
  }
};

TEST_F(GlyphCacheTest, StoreIsMadeOnceAndGoesWithTheModule) {
  CZV_GlyphCacheStore* store = Store();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(Store(), store);
  CZV_FontFace* face = new CZV_FontFace;
  face->SetFace(StandardFace(4), false);
  EXPECT_NE(store->GetFaceCache(face), nullptr);
  // The face goes before the module, whose destruction purges every cache
  // left (the leak checker sees the rest); a new module makes a new store.
  store->ReleaseFaceCache(face);
  EXPECT_EQ(store->GetCount(face), 1);
  FT_Face handle = face->GetFace();
  face->SetExternal(true);
  delete face;
  DoneFace(handle);
  CZV_GraphicsModule::Destroy();
  CZV_GraphicsModule::Create();
  EXPECT_NE(CZV_GraphicsModule::Get()->GetGlyphCacheStore(), nullptr);
}

// Counts start at 2; releasing moves them; Purge keeps counts of 2 or more.
TEST_F(GlyphCacheTest, CountsAndPurge) {
  CZV_GlyphCacheStore* store = Store();
  CZV_FontFace a, b;
  a.SetFace(StandardFace(4), false);
  b.SetFace(StandardFace(8), false);
  CZV_FaceGlyphCache* cache = store->GetFaceCache(&a);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetFaceHandle(), a.GetFace());
  EXPECT_EQ(store->GetCount(&a), 2);
  EXPECT_EQ(store->GetFaceCache(&a), cache);
  EXPECT_EQ(store->GetCount(&a), 3);
  ASSERT_NE(store->GetFaceCache(&b), nullptr);
  { ZV_FaceCacheHolder holder(store, &b); }
  EXPECT_EQ(store->GetCount(&b), 1);
  store->ReleaseFaceCache(&a);
  EXPECT_EQ(store->GetCount(&a), 2);
  EXPECT_TRUE(store->Purge(false));
  EXPECT_EQ(store->GetCount(&a), 2);  // kept
  EXPECT_EQ(store->GetCount(&b), 0);  // gone
  EXPECT_TRUE(store->Purge(true));
  EXPECT_EQ(store->GetCount(&a), 0);
}

TEST_F(GlyphCacheTest, PurgeGivesUpWhileTheStoreIsBusy) {
  CZV_GlyphCacheStore* store = Store();
  CZV_FontFace face;
  face.SetFace(StandardFace(4), false);
  ASSERT_NE(store->GetFaceCache(&face), nullptr);
  store->ReleaseFaceCache(&face);
  store->ReleaseFaceCache(&face);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    store->GetLock()->Lock();
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    store->GetLock()->Unlock();
  });
  while (stage != 1) std::this_thread::yield();
  EXPECT_FALSE(store->Purge(false));
  stage = 2;
  holder.join();
  EXPECT_TRUE(store->Purge(false));
  EXPECT_EQ(store->GetCount(&face), 0);
}

// Faces without a FreeType face share a cache by their record's system font
// value; such a cache gives no outlines.
TEST_F(GlyphCacheTest, FacesWithoutFontProgramAreKeyedByTheirRecord) {
  CZV_GlyphCacheStore* store = Store();
  CZV_FontFace a, b, c, none;
  a.SetSubstRecord(Record(7));
  b.SetSubstRecord(Record(7));
  c.SetSubstRecord(Record(8));
  CZV_FaceGlyphCache* cache = store->GetFaceCache(&a);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetFaceHandle(), nullptr);
  EXPECT_EQ(store->GetFaceCache(&b), cache);
  EXPECT_EQ(store->GetCount(&a), 3);
  EXPECT_NE(store->GetFaceCache(&c), cache);
  EXPECT_NE(store->GetFaceCache(&none), nullptr);
  EXPECT_EQ(cache->GetGlyphPath(&a, 36, 0), nullptr);
  EXPECT_EQ(cache->GetOutlineCount(), 0);
}

// An outline is made once and kept; glyph -1 is never loaded; a glyph without
// an outline is remembered, so its data is read once (the file's reads show
// it).
TEST_F(GlyphCacheTest, OutlinesAreMadeOnce) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(repository_->GetStandardFontData(4, &data, &size));
  CountingFile file(Bytes(data, data + size));
  CZV_FontFace face;
  ASSERT_TRUE(face.LoadFromFile(&file));
  CZV_FaceGlyphCache* cache = Store()->GetFaceCache(&face);
  ASSERT_NE(cache, nullptr);
  ZV_FaceCacheHolder holder(Store(), &face);

  const int before = file.reads;
  EXPECT_EQ(cache->GetGlyphPath(&face, 0xFFFFFFFF, 0), nullptr);
  EXPECT_EQ(file.reads, before);
  EXPECT_EQ(cache->GetOutlineCount(), 0);

  const uint32_t space = FT_Get_Char_Index(face.GetFace(), ' ');
  EXPECT_EQ(cache->GetGlyphPath(&face, space, 0), nullptr);
  const int after_first = file.reads;
  EXPECT_GT(after_first, before);  // the charstring was read
  EXPECT_EQ(cache->GetGlyphPath(&face, space, 0), nullptr);
  EXPECT_EQ(file.reads, after_first);

  const uint32_t a = FT_Get_Char_Index(face.GetFace(), 'a');
  const CZV_Path* path = cache->GetGlyphPath(&face, a, 0);
  ASSERT_NE(path, nullptr);
  const int after_a = file.reads;
  EXPECT_EQ(cache->GetGlyphPath(&face, a, 0), path);
  EXPECT_EQ(file.reads, after_a);
  EXPECT_EQ(cache->GetOutlineCount(), 2);
}

// Two faces share a FreeType face (so a cache) but imitate different weights:
// every field of the outline key tells their outlines apart, also for glyph
// indexes of 32768 and more.
TEST_F(GlyphCacheTest, OutlineKeysDoNotCollide) {
  const Bytes bytes = oracle::ReadFile(font_test::kMicroHei);
  ASSERT_FALSE(bytes.empty());
  FT_Face shared = repository_->LoadFaceFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  ASSERT_NE(shared, nullptr);
  ASSERT_GT(shared->num_glyphs, 32768 + 100);
  CZV_FontFace regular, heavier, reference;
  regular.SetFace(shared, false);
  regular.SetOwnFace(true);
  heavier.SetFace(shared, false);
  heavier.SetExternal(true);  // the regular face releases the FreeType face
  reference.SetFace(shared, false);
  reference.SetExternal(true);
  regular.SetSubstRecord(Record(0, 400));
  heavier.SetSubstRecord(Record(0, 416));
  reference.SetSubstRecord(Record(0, 416));
  CZV_FaceGlyphCache* cache = Store()->GetFaceCache(&regular);
  ASSERT_EQ(Store()->GetFaceCache(&heavier), cache);
  for (const uint32_t glyph : {100u, 5000u}) {
    SCOPED_TRACE(glyph);
    const CZV_Path* high = cache->GetGlyphPath(&regular, glyph + 32768, 0);
    const CZV_Path* low = cache->GetGlyphPath(&heavier, glyph, 0);
    ASSERT_NE(low, nullptr);
    EXPECT_NE(low, high);
    std::unique_ptr<CZV_Path> expected(reference.GetGlyphPath(glyph, 0));
    EXPECT_EQ(font_test::CompareOutlines(font_test::FromPath(low), font_test::FromPath(expected.get()), 0), "");
  }
  // Widths a sixteenth apart share an outline.
  EXPECT_EQ(cache->GetGlyphPath(&heavier, 100, 1000), cache->GetGlyphPath(&heavier, 100, 1007));
  EXPECT_NE(cache->GetGlyphPath(&heavier, 100, 1000), cache->GetGlyphPath(&heavier, 100, 1016));
  Store()->ReleaseFaceCache(&regular);
  Store()->ReleaseFaceCache(&heavier);
}

// When a FreeType face is released its cache goes too: a face made later at
// the same address must not be answered with the old face's outlines.
TEST_F(GlyphCacheTest, ReleasedFacesLeaveNoCacheBehind) {
  FT_Face freed = nullptr, cached_face = nullptr;
  {
    CZV_FontFace face;
    face.SetFace(StandardFace(4), false);
    freed = face.GetFace();
    ASSERT_NE(Store()->GetFaceCache(&face), nullptr);
    EXPECT_NE(Store()->GetFaceCache(&face)->GetGlyphPath(&face, 10, 0), nullptr);
  }
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  {
    CZV_FontFace face;
    cached_face = repository_->AddCachedFace("Sans", 400, false, font_test::CoreCopy(sans),
                                             static_cast<uint32_t>(sans.size()), 0);
    face.SetFace(cached_face, true);
    ASSERT_NE(Store()->GetFaceCache(&face), nullptr);
  }
  for (FT_Face gone : {freed, cached_face}) {
    CZV_FontFace stale;  // asks by the old address only
    stale.SetFace(gone, false);
    stale.SetExternal(true);
    EXPECT_EQ(Store()->GetCount(&stale), 0);
  }
}

// Every allocation of the road from font data to cached outlines may fail,
// FreeType's own included (they come from the core memory manager): each
// failure gives null somewhere, never a crash or a leak, and the road
// completes once memory is there. (The faces are CFF: FreeType 2.12 itself
// dereferences null when an allocation fails inside the first hinted load of
// a TrueType glyph, or inside FT_Get_MM_Var of a variable font.)
TEST_F(GlyphCacheTest, EveryAllocationMayFail) {
  const uint8_t* times = nullptr;
  uint32_t times_size = 0;
  ASSERT_TRUE(repository_->GetStandardFontData(8, &times, &times_size));
  const Bytes program(times, times + times_size);
  const uint8_t* builtin = nullptr;
  uint32_t builtin_size = 0;
  ASSERT_TRUE(repository_->GetStandardFontData(4, &builtin, &builtin_size));
  // A fresh module each round, so the library is made under the fault too.
  CZV_GraphicsModule::Destroy();
  int completed_at = -1;
  for (int n = 0; n < 5000 && completed_at < 0; ++n) {
    ScopedHeapFault heap;
    heap.FailAfter(n);
    CZV_GraphicsModule::Create();
    CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
    int outlines = 0;
    if (module && module->GetFontRepository()) {
      CZV_FontRepository* repository = module->GetFontRepository();
      uint8_t* copy = static_cast<uint8_t*>(ZV_Allocate(program.size(), 1, ZV_ALLOC_MAY_FAIL));
      if (copy) std::copy(program.begin(), program.end(), copy);
      FT_Face cached = copy ? repository->AddCachedFace("Times", 700, false, copy, times_size, 0) : nullptr;
      CZV_FontFace face, substitute;
      face.SetFace(cached, true);
      face.SetSubstRecord(Record(0, 700));
      substitute.SetFace(repository->LoadFaceFromMemory(builtin, builtin_size, 0), false);
      ZV_SubstRecord* record = Record(0, 700);
      if (record) record->italic_angle = -12;
      substitute.SetSubstRecord(record);
      for (CZV_FontFace* f : {&face, &substitute}) {
        CZV_GlyphCacheStore* store = module->GetGlyphCacheStore();
        CZV_FaceGlyphCache* cache = store && f->GetFace() ? store->GetFaceCache(f) : nullptr;
        if (!cache) continue;
        ZV_FaceCacheHolder holder(store, f);
        for (const char32_t code : {U'a', U'W'})
          outlines += cache->GetGlyphPath(f, FT_Get_Char_Index(f->GetFace(), code), 600) != nullptr;
      }
    }
    CZV_GraphicsModule::Destroy();
    if (heap.failures == 0) {
      EXPECT_EQ(outlines, 4);
      completed_at = n;
    }
  }
  EXPECT_GT(completed_at, 100);
  CZV_GraphicsModule::Create();  // for TearDown
}

}  // namespace
