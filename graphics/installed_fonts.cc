/*
 * Registers the faces of provider font files in the mapper's map and picks one for a request. A
 * scan reads each file's header, splits a collection into its faces, and builds for each face a
 * record of family, style, code-page bits and, for SFNT faces, the raw table directory. Records
 * are keyed by all their fields, so a rescan drops duplicates. A choice scores every record, and
 * the winner's FreeType face is opened on first use and stays open until FreeInstalledFonts closes
 * it.
 */
#include "graphics/installed_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/byte_order.h"
#include "graphics/font_face.h"
#include "graphics/font_mapper.h"
#include "graphics/font_names.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"

namespace {

// A collection's faces beyond this many are not added: each face opens the
// file with FreeType, so a hostile count must not buy unbounded work.
constexpr uint32_t kMaxCollectionFaces = 256;
// Table tags, compared with the first big-endian word of each 16-byte directory entry.
constexpr uint32_t kTagOs2 = 0x4F532F32;
constexpr uint32_t kTagName = 0x6E616D65;

}  // namespace

// Charsets with a matching enum bit get it (128 gives ZV_CPBIT_JAPANESE, 2 gives ZV_CPBIT_SYMBOL);
// any charset not listed falls to ZV_CPBIT_LATIN_DEFAULT, so the lookup never returns 0.
uint32_t ZV_CharsetToCodePageBit(int32_t charset) {
  switch (charset) {
    case 128: return 0x20000;
    case 129: return 0x80000;
    case 134: return 0x40000;
    case 136: return 0x100000;
    case 161: return 0x8;
    case 162: return 0x10;
    case 177: return 0x20;
    case 178: return 0x40;
    case 186: return 0x80;
    case 222: return 0x10000;
    case 238: return 0x2;
    case 2: return 0x80000000;
    default: return 0x200000;
  }
}

// Fields are joined with no separators, with the charset bits printed as a signed integer, so a
// bit set at 0x80000000 prints as a negative number.
CZV_String8 ZV_InstalledFontKey(const ZV_InstalledFont& font) {
  CZV_String8 key(font.family);
  key += font.table_directory;
  key += CZV_String8::FromInteger(static_cast<int32_t>(font.charset_bits));
  key += CZV_String8::FromInteger(font.face_offset);
  key += CZV_String8::FromInteger(font.file_size);
  key += font.italic ? 'I' : 'N';
  key += CZV_String8::FromInteger(font.weight);
  key += CZV_String8::FromInteger(static_cast<int32_t>(font.fixed_pitch));
  return key;
}

CZV_String8 ZV_ReadTableDirectory(IZV_FileRead* file, int32_t face_offset, uint32_t count) {
  // The sums are done in 64 bits, so a large offset or count cannot wrap; for example, 10 entries
  // at offset 0 need the file to hold 12 + 160 = 172 bytes.
  const int64_t start = int64_t{face_offset} + 12;
  const int64_t bytes = int64_t{count} * 16;
  if (!file || count == 0 || face_offset < 0 || start + bytes > file->GetSize()) return CZV_String8();
  CZV_String8 directory;
  char* buffer = directory.GetBuffer(static_cast<int32_t>(bytes));
  if (!buffer) return CZV_String8();
  const bool read = file->ReadBlockAt(buffer, static_cast<int32_t>(start), static_cast<size_t>(bytes));
  // A failed read leaves the string empty, which callers take as no directory.
  directory.ReleaseBuffer(read ? static_cast<int32_t>(bytes) : 0);
  return directory;
}

CZV_String8 ZV_ReadSfntTable(IZV_FileRead* file, const CZV_String8& directory, uint32_t tag) {
  const auto* entries = reinterpret_cast<const uint8_t*>(directory.c_str());
  // Only whole 16-byte entries are looked at, and the first entry with the tag wins: tag at byte
  // 0, offset at byte 8, length at byte 12.
  for (int32_t at = 0; at + 16 <= directory.GetLength(); at += 16) {
    if (ZV_LoadBigEndian32(entries + at) != tag) continue;
    const uint32_t offset = ZV_LoadBigEndian32(entries + at + 8);
    const uint32_t length = ZV_LoadBigEndian32(entries + at + 12);
    const int64_t size = file->GetSize();
    // The bound is written as length > size - offset, after offset <= size is checked, so the sum
    // is never formed and cannot overflow.
    if (length == 0 || offset > size || length > size - offset) return CZV_String8();
    CZV_String8 table;
    char* buffer = table.GetBuffer(static_cast<int32_t>(length));
    if (!buffer) return CZV_String8();
    const bool read = file->ReadBlockAt(buffer, static_cast<int32_t>(offset), length);
    table.ReleaseBuffer(read ? static_cast<int32_t>(length) : 0);
    return table;
  }
  return CZV_String8();
}

// Each charmap's encoding ORs in one bit, and encodings not listed add none, so the result can be
// 0; a null face also gives 0.
uint32_t ZV_CharsetBitsFromCharmaps(FT_Face face) {
  uint32_t bits = 0;
  for (int i = 0; face && i < face->num_charmaps; ++i) {
    switch (face->charmaps[i]->encoding) {
      case FT_ENCODING_WANSUNG:
      case FT_ENCODING_JOHAB: bits |= 0x80000; break;
      case FT_ENCODING_BIG5: bits |= 0x100000; break;
      case FT_ENCODING_PRC: bits |= 0x40000; break;
      case FT_ENCODING_SJIS: bits |= 0x20000; break;
      case FT_ENCODING_MS_SYMBOL: bits |= 0x80000000; break;
      case FT_ENCODING_ADOBE_STANDARD:
      case FT_ENCODING_ADOBE_EXPERT:
      case FT_ENCODING_ADOBE_CUSTOM:
      case FT_ENCODING_ADOBE_LATIN_1: bits |= 0x200000; break;
      default: break;
    }
  }
  return bits;
}

void CZV_FontMapper::SetFontFileProvider(IZV_FontFileProvider* provider) {
  CZV_LockGuard guard(this);
  provider_ = provider;
  // A zero count makes the next RefreshFontFiles scan the new provider whatever its file count.
  provider_count_ = 0;
}

bool CZV_FontMapper::RefreshFontFiles() {
  if (!provider_) return false;
  CZV_LockGuard guard(this);
  const int32_t count = provider_->GetFileCount();
  // A scan happens at first use or when the provider's count has grown; rescanning adds every file
  // again and relies on duplicate keys being dropped, and a shrinking count only lowers the stored
  // count.
  if (provider_count_ == 0 || count > provider_count_) ScanFontFiles();
  provider_count_ = count;
  return true;
}

void CZV_FontMapper::ScanFontFiles() {
  const int32_t count = provider_->GetFileCount();
  for (int32_t i = 0; i < count; ++i) {
    if (IZV_FileRead* file = provider_->GetFile(i)) AddFontFile(file);
  }
}

void CZV_FontMapper::AddFontFile(IZV_FileRead* file) {
  uint8_t header[12];
  if (!file || !file->ReadBlockAt(header, 0, sizeof header)) return;
  const int32_t size = file->GetSize();
  // A first word other than 0x74746366 means a single face at offset 0; otherwise the word at byte
  // 8 is taken as a face count, with big-endian 4-byte face offsets from byte 12.
  if (ZV_LoadBigEndian32(header) != 0x74746366) {
    AddInstalledFont(file, size, 0);
    return;
  }
  // The offsets follow the header; only those within the file are read,
  // and they are read where they lie, whatever the file's position.
  uint32_t count = ZV_LoadBigEndian32(header + 8);
  // The count is cut to what fits between byte 12 and the end of the file; for example, a 20-byte
  // file allows 2 offsets whatever the header claims.
  const uint32_t room = static_cast<uint32_t>((size - 12) / 4);
  if (count > room) count = room;
  if (count > kMaxCollectionFaces) count = kMaxCollectionFaces;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t offset[4];
    // A failed offset read ends the whole collection; an offset that does not fit in int32 skips
    // only that face.
    if (!file->ReadBlockAt(offset, static_cast<int32_t>(12 + 4 * i), 4)) return;
    const uint32_t face_offset = ZV_LoadBigEndian32(offset);
    if (face_offset > 0x7FFFFFFF) continue;
    AddInstalledFont(file, size, static_cast<int32_t>(face_offset));
  }
}

void CZV_FontMapper::AddInstalledFont(IZV_FileRead* file, int32_t file_size, int32_t face_offset) {
  CZV_FontFace reader;
  if (!reader.LoadFromFile(file)) return;
  ZV_InstalledFont* font = new ZV_InstalledFont;
  font->file = file;
  font->file_size = file_size;
  font->italic = reader.IsItalic() ? 1 : 0;
  font->weight = reader.IsBold() ? 700 : 400;
  font->fixed_pitch = reader.IsFixedWidth() ? 1 : 0;
  // SFNT faces take their names and bits from their own tables; other faces take them from
  // FreeType's face record.
  if (reader.IsSfnt()) {
    uint8_t header[12];
    if (face_offset < 0 || !file->ReadBlockAt(header, face_offset, sizeof header)) {
      delete font;
      return;
    }
    // The 16-bit table count at byte 4 of the face header sizes the directory; a face without a
    // readable directory is dropped.
    font->table_directory = ZV_ReadTableDirectory(file, face_offset, ZV_LoadBigEndian16(header + 4));
    if (font->table_directory.IsEmpty()) {
      delete font;
      return;
    }
    const CZV_String8 names = ZV_ReadSfntTable(file, font->table_directory, kTagName);
    const auto* name_bytes = reinterpret_cast<const uint8_t*>(names.c_str());
    // Name record 1 gives the family and record 2 the style; for example, "Sans" with "Bold"
    // becomes "Sans Bold", while "Regular" adds nothing.
    font->family = ZV_FindNameRecord(name_bytes, static_cast<uint32_t>(names.GetLength()), 1);
    if (font->family.IsEmpty()) font->family = "Untitled";
    const CZV_String8 style = ZV_FindNameRecord(name_bytes, static_cast<uint32_t>(names.GetLength()), 2);
    if (!style.IsEmpty() && style != CZV_String8View("Regular")) {
      font->family += ' ';
      font->family += style;
    }
    font->face_offset = face_offset;
    const CZV_String8 os2 = ZV_ReadSfntTable(file, font->table_directory, kTagOs2);
    // The table must be longer than 85 bytes, which covers the 32-bit code-page word at byte 78.
    if (os2.GetLength() > 85) {
      const uint32_t range = ZV_LoadBigEndian32(reinterpret_cast<const uint8_t*>(os2.c_str()) + 78);
      // The listed bits are kept as they are; 0x80000 or 0x200000 in the table both become
      // 0x80000, and bit 0x80000000 is kept. An empty result falls back to the Latin default bit.
      uint32_t bits = range & (0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x10000 | 0x20000 | 0x40000 | 0x100000);
      if (range & (0x80000 | 0x200000)) bits |= 0x80000;
      bits |= range & 0x80000000;
      font->charset_bits = bits ? bits : 0x200000;
    } else {
      font->charset_bits = ZV_CharsetBitsFromCharmaps(reader.GetFace());
    }
  } else {
    FT_Face face = reader.GetFace();
    font->family = face->family_name && *face->family_name ? face->family_name : "Untitled";
    if (face->style_name && *face->style_name && CZV_String8View(face->style_name) != CZV_String8View("Regular")) {
      font->family += ' ';
      font->family += face->style_name;
    }
    font->face_offset = 0;
    font->charset_bits = ZV_CharsetBitsFromCharmaps(face);
  }
  const CZV_String8 key = ZV_InstalledFontKey(*font);
  void* existing = nullptr;
  // A record whose key is already present, or that the map refuses, is deleted, so the map owns
  // every record it holds.
  if (installed_fonts_.Lookup(key, existing) || !installed_fonts_.SetAt(key, font)) delete font;
}

ZV_InstalledFont* CZV_FontMapper::FindBestInstalledFont(int32_t weight, bool italic, int32_t charset,
                                                        int32_t pitch_family, CZV_String8View name) {
  // Refreshing first means a mapper without a provider never finds a font.
  if (!RefreshFontFiles()) return nullptr;
  const uint32_t bit = ZV_CharsetToCodePageBit(charset);
  const CZV_String8 wanted = ZV_NormalizeFaceName(name);
  ZV_InstalledFont* best = nullptr;
  int32_t best_score = -1;
  ZV_Position position = installed_fonts_.GetStartPosition();
  while (position) {
    CZV_String8 key;
    void* value = nullptr;
    position = installed_fonts_.GetNextAssoc(position, key, value);
    ZV_InstalledFont* font = static_cast<ZV_InstalledFont*>(value);
    int32_t score = 0;
    // The weights are chosen so that charset (90) or name (45) each outweighs pitch, italic and
    // weight together (25 + 10 + 5 = 40). The 45 threshold below therefore needs a charset or name
    // match. Ties keep the first record in map order.
    if ((font->charset_bits & bit) == bit) score += 90;
    if (ZV_NormalizeFaceName(font->family).FindText(wanted) >= 0) score += 45;
    if ((font->fixed_pitch & 1) == static_cast<uint32_t>(pitch_family & 1)) score += 25;
    if ((font->italic != 0) == italic) score += 10;
    if (font->weight == weight) score += 5;
    if (score > best_score) {
      best = font;
      best_score = score;
    }
  }
  // A record with none of the charset, name or file is rejected; for example, a font matching only
  // pitch, italic and weight scores 40.
  if (!best || best_score < 45 || !best->file) return nullptr;
  if (!best->face) {
    CZV_LockGuard guard(ZV_GetFontLock());
    FT_Library library = repository_ ? repository_->GetLibraryLocked() : nullptr;
    const int32_t size = best->file->GetSize();
    if (!library || size <= 0) return nullptr;
    // The stream record is zeroed before use and reads through FontStream_Read from the record's
    // file; it is released here only if FreeType fails to open the face.
    FT_Stream stream = static_cast<FT_Stream>(ZV_Allocate(1, sizeof(FT_StreamRec), ZV_ALLOC_MAY_FAIL));
    if (!stream) return nullptr;
    *stream = FT_StreamRec{};
    stream->size = static_cast<unsigned long>(size);
    stream->descriptor.pointer = best->file;
    stream->read = FontStream_Read;
    stream->close = ZV_EmptyRoutine;
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(library, &args, 0, &face) != 0) {
      ZV_Release(stream, 0);
      return nullptr;
    }
    // Faces are opened at a pixel size of 64.
    FT_Set_Pixel_Sizes(face, 0, 64);
    // The face owns its stream from here: FT_Done_Face frees it.
    face->face_flags &= ~FT_FACE_FLAG_EXTERNAL_STREAM;
    best->face = face;
  }
  return best;
}

void CZV_FontMapper::FreeInstalledFonts() {
  ZV_Position position = installed_fonts_.GetStartPosition();
  while (position) {
    CZV_String8 key;
    void* value = nullptr;
    position = installed_fonts_.GetNextAssoc(position, key, value);
    ZV_InstalledFont* font = static_cast<ZV_InstalledFont*>(value);
    // Faces are closed under the same font lock that guarded their opening; closing one also frees
    // its stream, as set up in FindBestInstalledFont.
    if (font->face) {
      CZV_LockGuard guard(ZV_GetFontLock());
      FT_Done_Face(font->face);
    }
    delete font;
  }
  installed_fonts_.RemoveAll();
}
