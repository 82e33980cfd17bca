// Hostile font files through what the font mapper reads of them: a
// provider's file (collection header and offsets, table directory, 'name'
// and 'OS/2' tables, the chosen face opened as a stream), the 'name' record
// reader on the raw bytes, and the GDI stand-in's font data of a private
// face made of the bytes (its tables by tag, the font from the face's table
// directory on, the whole collection), read back through the system font
// info with the PostScript name. Every read must stay within the data.
// Input: the font data; its last byte chooses the face index of the private
// face.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/memory_stream.h"
#include "graphics/font_mapper.h"
#include "graphics/font_names.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"
#include "graphics/installed_fonts.h"
#include "graphics/win32_font_info.h"
#include "platform/font_catalogue.h"

namespace {

class OneFile final : public IZV_FontFileProvider {
 public:
  explicit OneFile(IZV_FileRead* file) : file_(file) {}
  int32_t GetFileCount() override { return 1; }
  IZV_FileRead* GetFile(int32_t) override { return file_; }

 private:
  IZV_FileRead* file_;
};

void Run(const uint8_t* data, size_t size) {
  CZV_FontMapper* mapper = CZV_GraphicsModule::Get()->GetFontRepository()->GetFontMapper();
  for (uint16_t id : {1, 2, 6}) ZV_FindNameRecord(data, static_cast<uint32_t>(size), id);

  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(data), size, false);
  if (!stream) return;
  OneFile provider(stream);
  mapper->SetFontFileProvider(&provider);
  mapper->RefreshFontFiles();
  for (int32_t charset : {0, 2, 128, 134})
    if (ZV_InstalledFont* best = mapper->FindBestInstalledFont(400, false, charset, 0, "")) {
      if (best->family.GetLength() < 0) std::abort();
    }
  // The mapper's records and faces go with the module; the provider first.
  mapper->SetFontFileProvider(nullptr);

  platform::FontFace face;
  face.name = u"Fuzz Face";
  face.charsets = {0};
  face.index = data[size - 1] & 3;
  face.data = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  const uintptr_t handle = platform::FontCatalogue::System().AddMemoryFace(face);
  auto* info = static_cast<CWin32FontInfo*>(mapper->GetSystemFontInfo());
  int32_t exact = 0;
  if (ZV_SystemFont font = info->MapFont(400, false, 0, 0, "Fuzz Face", &exact)) {
    for (uint32_t tag : {0u, ZV_TAG_TTCF, ZV_TAG_NAME, ZV_FontTag('O', 'S', '/', '2'), ZV_FontTag('h', 'e', 'a', 'd')}) {
      const uint32_t length = info->GetFontData(font, tag, nullptr, 0);
      if (length > size) std::abort();
      std::vector<uint8_t> bytes(length ? length : 1);
      if (info->GetFontData(font, tag, bytes.data(), length) != length) std::abort();
    }
    mapper->GetPostScriptName(font);
    info->DeleteFont(font);
  }
  platform::FontCatalogue::System().RemoveMemoryFace(handle);
  stream->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  CZV_GraphicsModule::Create();
  if (CZV_GraphicsModule::Get()) Run(data, size);
  CZV_GraphicsModule::Destroy();
  return 0;
}
