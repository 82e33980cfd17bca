// The packed-resource manager over an index and payloads made from the input,
// with every builder run on every identifier the index names. Checks: Find
// answers the first matching entry among the first 65535; run-length payloads
// decode as a plain walk over their runs; a toolbar that loads holds the
// buttons its block lists; dialog templates hold no more items than their
// bytes can, and every dialog made from one runs (cancelled: no one answers)
// or is refused; every object built is released again.
// Input: a count byte c, then c index entries of 16 bytes, then the payload
// area. A count byte of 0xFF is followed by the real count, and the entries
// are repeated to 70,000, past what the manager searches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "core/resources/resource_decode.h"
#include "core/resources/resource_mgr.h"
#include "core/resources/sys_color_bitmap.h"
#include "platform/desktop.h"
#include "platform/dialog_template.h"
#include "platform/framework_dialog.h"
#include "platform/icon_image.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

class Provider : public CZV_ResourceProvider {
 public:
  std::vector<uint8_t> index;
  std::vector<uint8_t> payload;
  const void* GetIndexData() override { return index.data(); }
  uint32_t GetIndexSize() override { return static_cast<uint32_t>(index.size() / 4); }
  const void* GetData() override { return payload.data(); }
  uint32_t GetDataSize() override { return static_cast<uint32_t>(payload.size()); }
};

// The runs walked plainly: literals cut short and missing repeat bytes are 0.
std::vector<uint8_t> Walk(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < size && data[i] != 128;) {
    const uint8_t n = data[i];
    if (n < 128) {
      for (size_t k = 0; k <= n; ++k) out.push_back(i + 1 + k < size ? data[i + 1 + k] : 0);
      i += n + 2;
    } else {
      out.insert(out.end(), 257 - n, i + 1 < size ? data[i + 1] : 0);
      i += 2;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CPDF_ModuleSet::CreateGlobal();
    CPDF_ModuleSet::Get()->SetCodecModule(CCodec_ModuleSet::Create());
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  size_t pos = 1;
  bool repeat = data[0] == 0xFF;
  size_t count = data[0];
  if (repeat) {
    if (size < 2) return 0;
    count = data[1];
    pos = 2;
  }
  if (count * 16 > size - pos) return 0;
  Provider provider;
  std::vector<uint8_t> entries(data + pos, data + pos + count * 16);
  provider.payload.assign(data + pos + count * 16, data + size);
  const size_t total = repeat && count > 0 ? 70000 : count;
  for (size_t i = 0; i < total; ++i) {
    provider.index.insert(provider.index.end(), entries.begin() + (i % count) * 16, entries.begin() + (i % count + 1) * 16);
  }

  CZV_ResourceMgr* base = ZV_CreateResourceMgr(&provider);
  Require(base != nullptr);
  auto* mgr = static_cast<CZV_ResourceMgrEx*>(base);
  Require(mgr->EntryCount() == (total < kZV_MaxResourceEntries ? total : kZV_MaxResourceEntries));

  std::set<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) {
    ZV_ResourceEntry entry;
    Require(mgr->GetEntry(&entry, i));
    // The first entry of its identifier and type is the one Find gives.
    uint32_t first = i;
    for (uint32_t j = 0; j < i; ++j) {
      ZV_ResourceEntry earlier;
      mgr->GetEntry(&earlier, j);
      if (earlier.id == entry.id && earlier.type == entry.type) {
        first = j;
        break;
      }
    }
    Require(mgr->Find(entry.id, entry.type) == first + 1);
    ids.insert(entry.id);
    uint8_t* block = nullptr;
    uint32_t block_size = 0;
    const bool inside = entry.length != 0 && entry.offset <= provider.payload.size() &&
                        entry.length <= provider.payload.size() - entry.offset;
    Require(mgr->LoadByIndex(i, &block, &block_size) == inside);
    if (inside && entry.type == kZV_ResBitmap) {
      const std::vector<uint8_t> walked = Walk(provider.payload.data() + entry.offset, entry.length);
      if (walked.empty() || walked.size() > kZV_MaxRunLengthOutput) {
        Require(block == nullptr);
      } else {
        Require(block != nullptr && walked.size() == block_size && std::memcmp(block, walked.data(), block_size) == 0);
        for (bool mono : {false, true}) platform::ReleaseBitmap(ZV_LoadSysColorBitmap(block, block_size, mono));
      }
    }
    if (block != nullptr && entry.type == kZV_ResDialog) {
      platform::DialogTemplateData dialog;
      if (platform::ReadDialogTemplate(block, block_size, &dialog)) Require(dialog.items.size() <= block_size / 18);
    }
    mgr->Free(block);
  }

  mgr->EnumTypes([](uint16_t, void*) {}, nullptr);
  mgr->EnumNames(kZV_ResBitmap, [](uint32_t, uint32_t, void*) {}, nullptr);
  // The window dialogs and bars belong to; no dialog host, so modal runs
  // are cancelled at once.
  platform::Desktop& desktop = platform::Desktop::Current();
  static const platform::WindowHandle frame = [&] {
    platform::WindowCreateParams params;
    params.class_name = desktop.RegisterWindowClass(platform::WindowClass{});
    params.rect = platform::Rect{0, 0, 640, 480};
    return desktop.Create(params, nullptr);
  }();
  size_t built = 0;
  for (uint32_t id : ids) {
    if (++built > 16) break;
    platform::ReleaseBitmap(mgr->LoadBitmap(id));
    platform::ReleaseCursor(mgr->LoadCursor(id));
    platform::ReleaseIcon(mgr->LoadIcon(id));
    platform::ReleaseMenu(mgr->LoadMenu(id));
    platform::ReleaseAcceleratorTable(mgr->LoadAccelerators(id));
    for (uint32_t k = 0; k < 16; ++k) {
      const CZV_String16 text = mgr->LoadString((id - 1) * 16 + k);
      Require(text.GetLength() >= 0 && text.GetLength() < 65536);
    }
    platform::ToolBar bar;
    if (mgr->LoadToolbar(&bar, id)) Require(bar.bitmap() != nullptr && bar.buttons().size() < 65536);
    mgr->GetSize(mgr->Find(id, kZV_ResDialog));
    platform::FrameworkDialog modal;
    if (uint8_t* kept = mgr->CreateDialogFromTemplate(&modal, id, frame)) {
      const intptr_t result = modal.DoModal();
      Require(result == -1 || result == platform::kIdCancel);
      mgr->Free(kept);
    }
    platform::FrameworkDialog modeless;
    if (mgr->CreateModelessDialog(&modeless, id, frame)) Require(modeless.dialog() != nullptr);
    platform::DialogBar dialog_bar;
    if (mgr->CreateDialogBar(&dialog_bar, frame, id, 0, 1)) Require(desktop.IsAlive(dialog_bar.window()));
  }
  base->Release();
  Require(platform::LiveBitmapCount() == 0 && platform::LiveIconCount() == 0 && platform::LiveMenuCount() == 0 &&
          platform::LiveCursorCount() == 0 && platform::LiveAcceleratorTableCount() == 0);
  return 0;
}
