// Hostile font data through the font repository's collection reader and face
// cache, a face opened over a file, and the glyph outlines of whatever loads.
// The collection reader answers an index whose header slot lies within the
// data and holds the offset (or 0); every outline has points within the
// allowed count, each figure starting with a move, and the close bit on its
// last point. Input: the font data (a font file, a collection or anything);
// its last 8 bytes also choose the face offset, the substitution record
// (slant, weight, the multiple-master flag, charset, writing direction) and
// the width.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/byte_order.h"
#include "core/memory_stream.h"
#include "graphics/font_face.h"
#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

struct Params {
  uint32_t offset;
  int32_t angle, weight, width, charset;
  uint32_t flags;
  bool vertical;
};

Params ReadParams(const uint8_t* data, size_t size) {
  uint8_t tail[8] = {};
  const size_t n = size < 8 ? size : 8;
  std::memcpy(tail + 8 - n, data + size - n, n);
  Params p;
  p.offset = ZV_LoadBigEndian32(tail) & 0xFFFF;  // within a header's reach
  p.angle = static_cast<int8_t>(tail[4]);
  p.weight = tail[5] * 8;
  p.width = tail[6] * 8;
  p.flags = tail[7] & 1 ? ZV_SUBST_MULTIPLE_MASTER : 0;
  p.charset = tail[7] & 2 ? ZV_CHARSET_SHIFTJIS : 0;
  p.vertical = (tail[7] & 4) != 0;
  return p;
}

void CheckPath(const CZV_Path* path) {
  if (!path) return;
  const int32_t count = path->GetPointCount();
  Require(count > 0);
  const ZV_PathPoint* points = path->GetPoints();
  Require((points[0].flags & ZV_PT_TYPE) == ZV_PT_MOVETO);
  Require(points[count - 1].flags & ZV_PT_CLOSEFIGURE);
  for (int32_t i = 0; i < count; ++i) {
    Require(std::isfinite(points[i].x) && std::isfinite(points[i].y));
    if ((points[i].flags & ZV_PT_TYPE) == ZV_PT_MOVETO && i > 0) Require(points[i - 1].flags & ZV_PT_CLOSEFIGURE);
  }
}

// A few glyphs of the face, each twice through its face cache.
void Outlines(CZV_FontFace& face, const Params& p) {
  ZV_SubstRecord* record = new ZV_SubstRecord;
  record->italic_angle = p.angle;
  record->weight = p.weight;
  record->flags = p.flags;
  record->charset = p.charset;
  face.SetSubstRecord(record);
  face.SetVertical(p.vertical);
  CZV_GlyphCacheStore* store = CZV_GraphicsModule::Get()->GetGlyphCacheStore();
  CZV_FaceGlyphCache* cache = store->GetFaceCache(&face);
  Require(cache != nullptr);
  ZV_FaceCacheHolder holder(store, &face);
  const uint32_t glyphs = static_cast<uint32_t>(face.GetFace()->num_glyphs);
  for (uint32_t glyph = 0; glyph < 12 && glyph <= glyphs; ++glyph) {
    const CZV_Path* path = cache->GetGlyphPath(&face, glyph, p.width);
    CheckPath(path);
    Require(cache->GetGlyphPath(&face, glyph, p.width) == path);
  }
  std::unique_ptr<CZV_Path> last(face.GetGlyphPath(glyphs ? glyphs - 1 : 0, p.width));
  CheckPath(last.get());
}

void Run(const uint8_t* data, size_t size) {
  const Params p = ReadParams(data, size);
  const uint32_t size32 = static_cast<uint32_t>(size);
  const int32_t index = ZV_CollectionFaceIndex(data, size32, p.offset);
  Require(index >= 0);
  if (index > 0) {
    Require(12 + 4 * static_cast<size_t>(index) + 4 <= size);
    Require(ZV_LoadBigEndian32(data + 12 + 4 * index) == p.offset);
  }
  CZV_FontRepository* repository = CZV_GraphicsModule::Get()->GetFontRepository();
  uint8_t* copy = static_cast<uint8_t*>(ZV_Allocate(size, 1, ZV_ALLOC_MAY_FAIL));
  if (!copy) return;
  std::memcpy(copy, data, size);
  FT_Face face = nullptr;
  if (size >= 4 && std::memcmp(data, "ttcf", 4) == 0) {
    face = repository->AddCachedCollection(size32, 1, copy, p.offset);
    if (index >= CZV_FontRepository::kCollectionFaceSlots) Require(face == nullptr);
  } else {
    face = repository->AddCachedFace("Fuzz", p.weight, p.angle != 0, copy, size32, 0);
  }
  if (face) {
    CZV_FontFace cached;
    cached.SetFace(face, true);
    Outlines(cached, p);
  }
  // The same data opened through a stream.
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data), size, false);
  if (!stream) return;
  {
    CZV_FontFace opened;
    if (opened.LoadFromFile(stream)) {
      opened.IsItalic();
      opened.IsBold();
      opened.GetFamilyName();
      Outlines(opened, p);
    }
  }
  stream->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  // A module per input: a collection whose face would not load stays cached
  // by design, and must not pile up from input to input.
  CZV_GraphicsModule::Create();
  if (CZV_GraphicsModule::Get()) Run(data, size);
  CZV_GraphicsModule::Destroy();
  return 0;
}
