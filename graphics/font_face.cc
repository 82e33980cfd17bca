/*
 * Wraps one FreeType face opened from an IZV_FileRead through a custom stream, and answers style
 * and family queries from it. LoadFromFile builds the stream, opens the face under the shared font
 * lock and keeps both. The destructor undoes this: it finishes the face or hands it back to the
 * repository before freeing the stream the face reads through. Each face takes a serial number
 * from one counter shared by all faces. A substitution record or font data buffer, once set, is
 * owned and released by the face.
 */
#include "graphics/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <atomic>
#include <cstring>

#include "graphics/font_repository.h"
#include "graphics/glyph_cache.h"
#include "graphics/graphics_module.h"

namespace {

CZV_FontRepository* Repository() {
  CZV_GraphicsModule* module = CZV_GraphicsModule::Get();
  return module ? module->GetFontRepository() : nullptr;
}

}  // namespace

unsigned long FontStream_Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // FreeType treats a zero count as a seek and expects 0 on success.
  if (count == 0) return 0;
  IZV_FileRead* file = static_cast<IZV_FileRead*>(stream->descriptor.pointer);
  // Offsets above 0x7FFFFFFF do not fit the int32_t the file takes, so the read fails.
  if (!file || offset > 0x7FFFFFFF) return 0;
  // A read that does not fully succeed is reported as 0 bytes.
  return file->ReadBlockAt(buffer, static_cast<int32_t>(offset), count) ? count : 0;
}

// FreeType's close hook does nothing, because the stream does not own the file.
void ZV_EmptyRoutine(FT_Stream) {}

CZV_FontFace::CZV_FontFace() {
  static std::atomic<uint64_t> next_serial{1};
  // Relaxed ordering is enough because only the uniqueness of the number matters; the first face
  // gets 1.
  serial_ = next_serial.fetch_add(1, std::memory_order_relaxed);
}

CZV_FontFace::~CZV_FontFace() {
  delete subst_record_;
  subst_record_ = nullptr;
  if (external_) {
    // The buffer belongs to the external font handler.
    data_buffer_.DetachBuffer();
  } else if (face_) {
    // A face owned here or not held in the repository cache has its glyph caches forgotten and is
    // then finished under the font lock.
    if (own_face_ || !cached_face_) {
      ZV_ForgetFaceCache(face_);
      CZV_LockGuard guard(ZV_GetFontLock());
      FT_Done_Face(face_);
    } else if (CZV_FontRepository* repository = Repository()) {
      repository->ReleaseFace(face_);
    }
  }
  face_ = nullptr;
  // The stream is released only after the face that reads through it is gone.
  ZV_Release(stream_, 0);
  ZV_Release(font_data_, 0);
}

void CZV_FontFace::SetSubstRecord(ZV_SubstRecord* record) {
  // The guard stops re-setting the same record from deleting it.
  if (record == subst_record_) return;
  delete subst_record_;
  subst_record_ = record;
}

void CZV_FontFace::SetFontData(uint8_t* data) {
  if (data == font_data_) return;
  ZV_Release(font_data_, 0);
  font_data_ = data;
}

FT_Stream CZV_FontFace::OpenStream(IZV_FileRead* file) {
  const int32_t size = file->GetSize();
  if (size <= 0) return nullptr;
  FT_Stream stream = static_cast<FT_Stream>(ZV_Allocate(1, sizeof(FT_StreamRec), ZV_ALLOC_MAY_FAIL));
  if (!stream) return nullptr;
  std::memset(stream, 0, sizeof(FT_StreamRec));
  // A null base makes FreeType read through the read callback.
  stream->base = nullptr;
  stream->size = static_cast<unsigned long>(size);
  stream->pos = 0;
  stream->descriptor.pointer = file;
  stream->read = FontStream_Read;
  stream->close = ZV_EmptyRoutine;
  return stream;
}

bool CZV_FontFace::LoadFromFile(IZV_FileRead* file) {
  CZV_FontRepository* repository = Repository();
  // A face that is already loaded is never replaced.
  if (!file || !repository || face_) return false;
  CZV_LockGuard guard(ZV_GetFontLock());
  FT_Library library = repository->GetLibraryLocked();
  if (!library) return false;
  FT_Stream stream = OpenStream(file);
  if (!stream) return false;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, 0, &face) != 0) {
    // The stream is kept only when the face opened.
    ZV_Release(stream, 0);
    return false;
  }
  face_ = face;
  stream_ = stream;
  // A width of 0 takes the height, giving a 64-pixel em square.
  FT_Set_Pixel_Sizes(face_, 0, 64);
  return true;
}

bool CZV_FontFace::IsSfnt() const { return face_ && FT_IS_SFNT(face_); }

bool CZV_FontFace::IsItalic() const {
  if (!face_) return false;
  if (face_->style_flags & FT_STYLE_FLAG_ITALIC) return true;
  // Example: the style name "Bold Italic", lowercased, contains "italic".
  if (!face_->style_name) return false;
  CZV_String8 style(face_->style_name);
  style.MakeLower();
  return style.FindText("italic") >= 0;
}

bool CZV_FontFace::IsBold() const { return face_ && (face_->style_flags & FT_STYLE_FLAG_BOLD); }

bool CZV_FontFace::IsFixedWidth() const { return face_ && FT_IS_FIXED_WIDTH(face_); }

CZV_String8 CZV_FontFace::GetFamilyName() const {
  if (face_) return CZV_String8(face_->family_name);
  // Without a face, the substitution record's family is used, and with neither the result is an
  // empty string.
  if (subst_record_) return subst_record_->family;
  return CZV_String8();
}
