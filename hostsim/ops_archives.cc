// Host archives: bytes that carry numbers, page views and page objects from
// one place to another (the clipboard between page views and documents).
//
// The encoding is hostsim's own: the four bytes "HSA1", then items, each a
// tag byte and its value: 'I' a 32-bit integer, 'F' a 32-bit float (both
// little-endian), 'V' a page view as an identity (this process's session and
// the view's handle, 8 bytes each), 'O' an object as a 32-bit length and that
// many bytes of its document-file JSON. The bytes may come from another
// program, so reading checks every tag and length against the bytes left and
// reads objects as the document file is read (forms nest at most 32 deep). A
// page view read back is only ever the live view that wrote it, in this
// process, or none: the identity is compared, never used as a handle.
#include <cstring>
#include <random>

#include "hostsim/document_json.h"
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {
namespace {

constexpr char kMagic[4] = {'H', 'S', 'A', '1'};
constexpr uint8_t kTagInt = 'I';
constexpr uint8_t kTagFloat = 'F';
constexpr uint8_t kTagPageView = 'V';
constexpr uint8_t kTagObject = 'O';

struct Archive : PlugInObject {
  std::vector<uint8_t> bytes;
  bool reading = false;
  size_t at = 0;  // the next byte to read
  // The fonts of the document read into: text objects read name its fonts.
  std::shared_ptr<const FontTable> fonts;
};

// Tells this process's page views from those of another run that wrote the
// same handle numbers.
uint64_t Session() {
  static const uint64_t session = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
  }();
  return session;
}

Archive* ResolveArchive(ZPD_Archive handle, bool reading, const char* op) {
  Host& host = CurrentHost();
  auto* archive = host.Resolve<Archive>(handle, HandleKind::Archive, op);
  if (archive != nullptr && archive->reading != reading) {
    host.Error(std::string(op) + (reading ? ": the archive was made for writing" : ": the archive is open for reading"));
    return nullptr;
  }
  return archive;
}

void PutBytes(Archive* archive, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  archive->bytes.insert(archive->bytes.end(), p, p + count);
}

void PutU32(Archive* archive, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  PutBytes(archive, bytes, 4);
}

void PutU64(Archive* archive, uint64_t value) {
  PutU32(archive, static_cast<uint32_t>(value));
  PutU32(archive, static_cast<uint32_t>(value >> 32));
}

// The archive may grow no further than its length can say.
bool HasRoom(const Archive& archive, size_t more) {
  return more <= static_cast<size_t>(INT32_MAX) && archive.bytes.size() <= static_cast<size_t>(INT32_MAX) - more;
}

bool Take(Archive* archive, void* out, size_t count) {
  if (archive->bytes.size() - archive->at < count) return false;
  std::memcpy(out, archive->bytes.data() + archive->at, count);
  archive->at += count;
  return true;
}

bool TakeU32(Archive* archive, uint32_t* out) {
  uint8_t b[4];
  if (!Take(archive, b, 4)) return false;
  *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool TakeU64(Archive* archive, uint64_t* out) {
  uint32_t low = 0, high = 0;
  if (!TakeU32(archive, &low) || !TakeU32(archive, &high)) return false;
  *out = static_cast<uint64_t>(high) << 32 | low;
  return true;
}

// Reads the tag of the next item; a different tag leaves the archive where
// it was and fails.
bool TakeTag(Archive* archive, uint8_t tag) {
  if (archive->at >= archive->bytes.size() || archive->bytes[archive->at] != tag) return false;
  ++archive->at;
  return true;
}

PageView* LivePageView(uintptr_t handle) {
  for (const auto& document : CurrentHost().documents()) {
    for (const auto& view : document->views()) {
      for (const auto& page_view : view->page_views()) {
        if (page_view->handle() == handle) return page_view.get();
      }
    }
  }
  return nullptr;
}

}  // namespace

ZPD_Archive HostArchiveNew(int32_t /*flags*/) {
  auto archive = std::make_unique<Archive>();
  PutBytes(archive.get(), kMagic, sizeof kMagic);
  Archive* target = archive.get();
  return ToHandle<ZPD_Archive>(
      CurrentHost().AddPlugInObject(HandleKind::Archive, std::move(archive), target, "archive"));
}

void HostArchiveRelease(ZPD_Archive archive) {
  if (ResolveArchive(archive, false, "HostArchiveRelease") == nullptr) return;
  DestroyMade<Archive>(archive, HandleKind::Archive, "HostArchiveRelease");
}

int HostArchiveWriteInt(ZPD_Archive handle, int32_t value) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveWriteInt");
  if (archive == nullptr || !HasRoom(*archive, 5)) return 0;
  PutBytes(archive, &kTagInt, 1);
  PutU32(archive, static_cast<uint32_t>(value));
  return 1;
}

int HostArchiveWriteFloat(ZPD_Archive handle, float value) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveWriteFloat");
  if (archive == nullptr || !HasRoom(*archive, 5)) return 0;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  PutBytes(archive, &kTagFloat, 1);
  PutU32(archive, bits);
  return 1;
}

int HostArchiveWriteObject(ZPD_Archive handle, ZPD_PageObject object_handle) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveWriteObject");
  PageObject* object = ResolveObject(object_handle, "HostArchiveWriteObject");
  if (archive == nullptr || object == nullptr) return 0;
  // The whole object: an image's pixels and mask go as rows.
  const std::string text = PageObjectToJson(*object, ImageRows::Inline).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!HasRoom(*archive, 5 + text.size())) return 0;
  PutBytes(archive, &kTagObject, 1);
  PutU32(archive, static_cast<uint32_t>(text.size()));
  PutBytes(archive, text.data(), text.size());
  return 1;
}

int HostArchiveWritePageView(ZPD_Archive handle, ZPD_PageView view) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveWritePageView");
  if (archive == nullptr || CurrentHost().Resolve<PageView>(view, HandleKind::PageView, "HostArchiveWritePageView") ==
                                nullptr) {
    return 0;
  }
  if (!HasRoom(*archive, 17)) return 0;
  PutBytes(archive, &kTagPageView, 1);
  PutU64(archive, Session());
  PutU64(archive, FromHandle(view));
  return 1;
}

int32_t HostArchiveGetLength(ZPD_Archive handle) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveGetLength");
  return archive != nullptr ? static_cast<int32_t>(archive->bytes.size()) : 0;
}

const uint8_t* HostArchiveGetBuffer(ZPD_Archive handle) {
  Archive* archive = ResolveArchive(handle, false, "HostArchiveGetBuffer");
  return archive != nullptr ? archive->bytes.data() : nullptr;
}

ZPD_Archive HostArchiveOpenRead(ZPD_Page page, const uint8_t* data, int32_t size) {
  Host& host = CurrentHost();
  const Page* target_page = host.Resolve<Page>(page, HandleKind::Page, "HostArchiveOpenRead");
  if (target_page == nullptr) return nullptr;
  if (size < static_cast<int32_t>(sizeof kMagic) || data == nullptr ||
      std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    return nullptr;
  }
  auto archive = std::make_unique<Archive>();
  archive->bytes.assign(data, data + size);
  archive->reading = true;
  archive->at = sizeof kMagic;
  archive->fonts = target_page->document()->fonts;
  Archive* target = archive.get();
  return ToHandle<ZPD_Archive>(host.AddPlugInObject(HandleKind::Archive, std::move(archive), target, "read archive"));
}

int HostArchiveReadInt(ZPD_Archive handle, int32_t* out) {
  Archive* archive = ResolveArchive(handle, true, "HostArchiveReadInt");
  if (archive == nullptr || !CheckOut(out, "HostArchiveReadInt")) return 0;
  uint32_t value = 0;
  const size_t at = archive->at;
  if (!TakeTag(archive, kTagInt) || !TakeU32(archive, &value)) {
    archive->at = at;
    return 0;
  }
  *out = static_cast<int32_t>(value);
  return 1;
}

int HostArchiveReadFloat(ZPD_Archive handle, float* out) {
  Archive* archive = ResolveArchive(handle, true, "HostArchiveReadFloat");
  if (archive == nullptr || !CheckOut(out, "HostArchiveReadFloat")) return 0;
  uint32_t bits = 0;
  const size_t at = archive->at;
  if (!TakeTag(archive, kTagFloat) || !TakeU32(archive, &bits)) {
    archive->at = at;
    return 0;
  }
  std::memcpy(out, &bits, 4);
  return 1;
}

int HostArchiveReadObject(ZPD_Archive handle, ZPD_PageObject* out) {
  Archive* archive = ResolveArchive(handle, true, "HostArchiveReadObject");
  if (archive == nullptr || !CheckOut(out, "HostArchiveReadObject")) return 0;
  *out = nullptr;
  uint32_t length = 0;
  const size_t at = archive->at;
  if (!TakeTag(archive, kTagObject) || !TakeU32(archive, &length) || archive->bytes.size() - archive->at < length) {
    archive->at = at;
    return 0;
  }
  const auto* text = reinterpret_cast<const char*>(archive->bytes.data() + archive->at);
  archive->at += length;
  // An entry that does not describe an object is read past: no object.
  const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, text + length, nullptr, false);
  std::unique_ptr<PageObject> object;
  std::string error;
  if (value.is_discarded() || !PageObjectFromJson(value, &object, &error, archive->fonts)) {
    CurrentHost().Event("HostArchiveReadObject: an entry that is not an object");
    return 1;
  }
  AttachFontTable(object.get(), archive->fonts);
  *out = ToHandle<ZPD_PageObject>(CurrentHost().AddLooseObject(std::move(object)));
  return 1;
}

int HostArchiveReadPageView(ZPD_Archive handle, ZPD_PageView* out) {
  Archive* archive = ResolveArchive(handle, true, "HostArchiveReadPageView");
  if (archive == nullptr || !CheckOut(out, "HostArchiveReadPageView")) return 0;
  uint64_t session = 0, view = 0;
  const size_t at = archive->at;
  if (!TakeTag(archive, kTagPageView) || !TakeU64(archive, &session) || !TakeU64(archive, &view)) {
    archive->at = at;
    return 0;
  }
  PageView* live = session == Session() ? LivePageView(static_cast<uintptr_t>(view)) : nullptr;
  *out = live != nullptr ? ToHandle<ZPD_PageView>(live->handle()) : nullptr;
  return 1;
}

void HostArchiveCloseRead(ZPD_Archive archive) {
  if (ResolveArchive(archive, true, "HostArchiveCloseRead") == nullptr) return;
  DestroyMade<Archive>(archive, HandleKind::Archive, "HostArchiveCloseRead");
}

}  // namespace hostsim::ops
