// The packed-resource manager's demonstration: reads a resource table (an
// index file and a payload file, as a program would carry them), prints its
// strings and menus through the manager and writes its first bitmap and icon
// as PNG pictures.
//   resource_demo INDEX PAYLOAD OUTDIR
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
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
  // platform::ReadWholeFile reads the whole file up to kMostTableBytes. Its result picks the
  // message: a missing file gets its own wording, and any other failure prints the reason the
  // reader gave.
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
  // Reports the index length in 4-byte units, not in 16-byte entries. A 32-byte index, which holds
  // two entries, gives 8.
  uint32_t GetIndexSize() override { return static_cast<uint32_t>(index_.size() / 4); }
  const void* GetData() override { return payload_.data(); }
  uint32_t GetDataSize() override { return static_cast<uint32_t>(payload_.size()); }

 private:
  std::vector<uint8_t> index_, payload_;
};

std::string Utf8(const std::u16string& text) {
  // Goes through CZV_String16 to reach its UTF-8 encoder; the length is passed explicitly rather
  // than found by a terminator.
  return CZV_String16(text.c_str(), static_cast<int32_t>(text.size())).UTF8Encode().c_str();
}

void PrintMenu(const platform::Menu& menu, int depth) {
  for (const platform::MenuItem& item : menu.items()) {
    // Indents two spaces per level plus two: top-level items get 2 spaces, a popup's items get 4.
    std::printf("%*s", 2 * depth + 2, "");
    if (item.kind == platform::MenuItemKind::Separator) {
      std::printf("----\n");
      continue;
    }
    std::printf("%s", Utf8(item.text).c_str());
    // Only command items print their command number; grayed and checked flags are printed for
    // every non-separator item.
    if (item.kind == platform::MenuItemKind::Command) std::printf("  (command %u)", item.command);
    std::printf("%s%s\n", item.grayed ? " grayed" : "", item.checked ? " checked" : "");
    // Recurses into a popup one level deeper, so nested menus print as an indented tree.
    if (item.popup) PrintMenu(*item.popup, depth + 1);
  }
}

// Writes the picture as an output is written; false with the cause printed.
bool WritePng(const platform::Picture& picture, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba;
  // Turns each ARGB word into R, G, B, A bytes for PNG_FORMAT_RGBA. For example, 0x80FF2010
  // becomes FF 20 10 80.
  for (uint32_t argb : picture.pixels) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
  }
  png_alloc_size_t size = 0;
  std::string bytes, error;
  // The first call passes no buffer and only learns the encoded size. The second call fills a
  // buffer of that size, and the resize afterwards trims it to the size actually written.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) != 0;
  if (ok) {
    bytes.resize(size);
    ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
    bytes.resize(size);
  }
  // image.message is read before png_image_free releases the image's state.
  if (!ok) error = std::string("cannot encode ") + path + ": " + image.message;
  png_image_free(&image);
  // The file is written only when encoding succeeded, so an encoding error is kept and printed
  // instead of a write error.
  ok = ok && platform::WriteFileAtomically(path, bytes, &error);
  if (!ok) std::fprintf(stderr, "resource_demo: %s\n", error.c_str());
  return ok;
}

// A table is data: every entry's payload must lie inside the payload file
// and decode. False, with the faults printed (the first few), when one does
// not; nothing of such a table is shown.
bool CheckTable(CZV_ResourceMgrEx* mgr, const char* index_file, const char* payload_file, size_t payload_size) {
  int faults = 0;
  for (uint32_t i = 0; i < mgr->EntryCount(); ++i) {
    ZV_ResourceEntry entry;
    mgr->GetEntry(&entry, i);
    std::string fault;
    uint8_t* block = nullptr;
    uint32_t size = 0;
    // Checks the length against the room left after the offset instead of adding offset and
    // length, so a huge length cannot wrap around. With a 100-byte payload, offset 90 and length
    // 20 fail because 20 > 10. A zero length also counts as a fault.
    if (entry.length == 0 || entry.offset > payload_size || entry.length > payload_size - entry.offset) {
      fault = "its " + std::to_string(entry.length) + " bytes at " + std::to_string(entry.offset) + " lie outside " +
              payload_file + " (" + std::to_string(payload_size) + " bytes)";
    } else if (!mgr->LoadByIndex(i, &block, &size) || block == nullptr) {
      fault = "its payload in " + std::string(payload_file) + " does not decode";
    }
    // The decoded block is freed whether or not the entry is faulty.
    if (block != nullptr) mgr->Free(block);
    if (fault.empty()) continue;
    // Only the first three faults are printed; the total is printed afterwards when there were
    // more.
    if (++faults <= 3) {
      std::fprintf(stderr, "resource_demo: %s entry %u (identifier %u, type %u): %s\n", index_file, i, entry.id,
                   entry.type, fault.c_str());
    }
  }
  if (faults > 3) std::fprintf(stderr, "resource_demo: %d entries in all are damaged\n", faults);
  return faults == 0;
}

struct Ids {
  std::vector<uint32_t> ids;
};
// Callback for EnumNames. It ignores its first argument and appends each identifier to the Ids
// passed as user data.
void Collect(uint32_t, uint32_t id, void* user) { static_cast<Ids*>(user)->ids.push_back(id); }

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] = "usage: resource_demo INDEX PAYLOAD OUTDIR\n";
  // Exit codes: 0 for help, 2 for a wrong argument count, 1 for every other failure.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string out = argv[3];
  struct stat folder;
  // The output folder is checked before any table is read, so a bad OUTDIR fails early.
  if (::stat(out.c_str(), &folder) != 0) {
    std::fprintf(stderr, "resource_demo: %s: %s\n", out.c_str(), errno == ENOENT ? "no such folder" : std::strerror(errno));
    return 1;
  }
  if (!S_ISDIR(folder.st_mode)) {
    std::fprintf(stderr, "resource_demo: %s is not a folder\n", out.c_str());
    return 1;
  }
  std::vector<uint8_t> index, payload;
  if (!ReadTableFile(argv[1], &index) || !ReadTableFile(argv[2], &payload)) return 1;
  // The index must be non-empty and hold whole 16-byte entries; 40 bytes, for example, is refused.
  if (index.empty() || index.size() % 16 != 0) {
    std::fprintf(stderr, "resource_demo: %s holds %zu bytes, not a whole number of 16-byte index entries\n", argv[1],
                 index.size());
    return 1;
  }
  // The size is taken before the payload vector is moved into the table.
  const size_t payload_size = payload.size();
  FileTable table(std::move(index), std::move(payload));
  // The codec set is registered with the global module set before the manager is created. Every
  // exit path tears these down in reverse order: manager, global set, codecs.
  CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet::Get()->SetCodecModule(codecs);
  auto* mgr = static_cast<CZV_ResourceMgrEx*>(ZV_CreateResourceMgr(&table));
  if (!CheckTable(mgr, argv[1], argv[2], payload_size)) {
    mgr->Release();
    CPDF_ModuleSet::DestroyGlobal();
    CCodec_ModuleSet::Destroy(codecs);
    return 1;
  }
  std::printf("%u entries\n", mgr->EntryCount());

  Ids blocks;
  mgr->EnumNames(kZV_ResString, Collect, &blocks);
  std::printf("strings:\n");
  for (uint32_t block : blocks.ids) {
    // String block b covers identifiers (b-1)*16 through b*16-1; block 1 gives 0 to 15 and block 3
    // gives 32 to 47.
    for (uint32_t id = (block - 1) * 16; id < block * 16; ++id) {
      const CZV_String16 text = mgr->LoadString(id);
      // Empty strings, which include unused slots in a block, are not printed.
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
  Ids bitmaps, icons;
  mgr->EnumNames(kZV_ResBitmap, Collect, &bitmaps);
  mgr->EnumNames(kZV_ResGroupIcon, Collect, &icons);
  // Only the first bitmap and the first icon found are written. A failure to build or write either
  // sets status 1, but the run still continues to the end.
  if (!bitmaps.ids.empty()) {
    platform::BitmapHandle bitmap = mgr->LoadBitmap(bitmaps.ids[0]);
    const std::string path = out + "/bitmap-" + std::to_string(bitmaps.ids[0]) + ".png";
    if (!bitmap) std::fprintf(stderr, "resource_demo: bitmap %u cannot be built from the table\n", bitmaps.ids[0]);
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
    if (!icon) std::fprintf(stderr, "resource_demo: icon %u cannot be built from the table\n", icons.ids[0]);
    if (icon && WritePng(icon->picture(), path)) {
      std::printf("icon %u: %d x %d (the standard size chosen) -> %s\n", icons.ids[0], icon->picture().width,
                  icon->picture().height, path.c_str());
    } else {
      status = 1;
    }
    platform::ReleaseIcon(icon);
  }
  // Same teardown order as the failure path after CheckTable.
  mgr->Release();
  CPDF_ModuleSet::DestroyGlobal();
  CCodec_ModuleSet::Destroy(codecs);
  return status;
}
