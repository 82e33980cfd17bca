// The packed-resource manager's demonstration: reads a resource table (an
// index file and a payload file, as a program would carry them), prints its
// strings and menus through the manager and writes its first bitmap and icon
// as PNG pictures.
//   resource_demo INDEX PAYLOAD OUTDIR
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "core/resources/resource_mgr.h"
#include "core/string8.h"
#include "platform/files.h"
#include "platform/icon_image.h"

namespace {

// Tables larger than this are refused: the demonstration's is a few KiB.
constexpr uint64_t kMostTableBytes = 256u << 20;

// A regular file's bytes (a folder or a pipe is refused, not waited on);
// false with the reason printed.
bool ReadTableFile(const char* path, std::vector<uint8_t>* bytes) {
  std::string text, error;
  switch (platform::ReadWholeFile(path, kMostTableBytes, &text, &error)) {
    case platform::ReadResult::Ok: bytes->assign(text.begin(), text.end()); return true;
    case platform::ReadResult::Missing: std::fprintf(stderr, "resource_demo: %s does not exist\n", path); return false;
    case platform::ReadResult::Failed: std::fprintf(stderr, "resource_demo: %s\n", error.c_str()); return false;
  }
  return false;
}

class FileTable : public CZV_ResourceProvider {
 public:
  FileTable(std::vector<uint8_t> index, std::vector<uint8_t> payload)
      : index_(std::move(index)), payload_(std::move(payload)) {}
  const void* GetIndexData() override { return index_.data(); }
  uint32_t GetIndexSize() override { return static_cast<uint32_t>(index_.size() / 4); }
  const void* GetData() override { return payload_.data(); }
  uint32_t GetDataSize() override { return static_cast<uint32_t>(payload_.size()); }

 private:
  std::vector<uint8_t> index_, payload_;
};

std::string Utf8(const std::u16string& text) {
  return CZV_String16(text.c_str(), static_cast<int32_t>(text.size())).UTF8Encode().c_str();
}

void PrintMenu(const platform::Menu& menu, int depth) {
  for (const platform::MenuItem& item : menu.items()) {
    std::printf("%*s", 2 * depth + 2, "");
    if (item.kind == platform::MenuItemKind::Separator) {
      std::printf("----\n");
      continue;
    }
    std::printf("%s", Utf8(item.text).c_str());
    if (item.kind == platform::MenuItemKind::Command) std::printf("  (command %u)", item.command);
    std::printf("%s%s\n", item.grayed ? " grayed" : "", item.checked ? " checked" : "");
    if (item.popup) PrintMenu(*item.popup, depth + 1);
  }
}

bool WritePng(const platform::Picture& picture, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba;
  for (uint32_t argb : picture.pixels) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
  }
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

struct Ids {
  std::vector<uint32_t> ids;
};
void Collect(uint32_t, uint32_t id, void* user) { static_cast<Ids*>(user)->ids.push_back(id); }

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] = "usage: resource_demo INDEX PAYLOAD OUTDIR\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<uint8_t> index, payload;
  if (!ReadTableFile(argv[1], &index) || !ReadTableFile(argv[2], &payload)) return 1;
  if (index.empty()) {
    std::fprintf(stderr, "resource_demo: %s holds no index\n", argv[1]);
    return 1;
  }
  FileTable table(std::move(index), std::move(payload));
  CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet::Get()->SetCodecModule(codecs);
  auto* mgr = static_cast<CZV_ResourceMgrEx*>(ZV_CreateResourceMgr(&table));
  std::printf("%u entries\n", mgr->EntryCount());

  Ids blocks;
  mgr->EnumNames(kZV_ResString, Collect, &blocks);
  std::printf("strings:\n");
  for (uint32_t block : blocks.ids) {
    for (uint32_t id = (block - 1) * 16; id < block * 16; ++id) {
      const CZV_String16 text = mgr->LoadString(id);
      if (text.GetLength() > 0) std::printf("  %u: %s\n", id, text.UTF8Encode().c_str());
    }
  }
  Ids menus;
  mgr->EnumNames(kZV_ResMenu, Collect, &menus);
  for (uint32_t id : menus.ids) {
    std::printf("menu %u:\n", id);
    platform::MenuHandle menu = mgr->LoadMenu(id);
    if (menu) PrintMenu(*menu, 0);
    platform::ReleaseMenu(menu);
  }
  int status = 0;
  const std::string out = argv[3];
  Ids bitmaps, icons;
  mgr->EnumNames(kZV_ResBitmap, Collect, &bitmaps);
  mgr->EnumNames(kZV_ResGroupIcon, Collect, &icons);
  if (!bitmaps.ids.empty()) {
    platform::BitmapHandle bitmap = mgr->LoadBitmap(bitmaps.ids[0]);
    const std::string path = out + "/bitmap-" + std::to_string(bitmaps.ids[0]) + ".png";
    if (bitmap && WritePng(bitmap->picture(), path)) {
      std::printf("bitmap %u: %d x %d -> %s\n", bitmaps.ids[0], bitmap->picture().width, bitmap->picture().height,
                  path.c_str());
    } else {
      status = 1;
    }
    platform::ReleaseBitmap(bitmap);
  }
  if (!icons.ids.empty()) {
    platform::IconHandle icon = mgr->LoadIcon(icons.ids[0]);
    const std::string path = out + "/icon-" + std::to_string(icons.ids[0]) + ".png";
    if (icon && WritePng(icon->picture(), path)) {
      std::printf("icon %u: %d x %d (the standard size chosen) -> %s\n", icons.ids[0], icon->picture().width,
                  icon->picture().height, path.c_str());
    } else {
      status = 1;
    }
    platform::ReleaseIcon(icon);
  }
  mgr->Release();
  CPDF_ModuleSet::DestroyGlobal();
  CCodec_ModuleSet::Destroy(codecs);
  return status;
}
