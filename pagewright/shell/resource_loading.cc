/*
 * Loads the plug-in's own resources for the shell. LoadWideString retries a string load with a
 * doubled buffer while the loaded text fills it. LoadPngResource wraps a PNG resource's bytes in a
 * PngResourceStream on its own stack and gives the host a read stream whose callbacks read from
 * that struct. It releases the stream before returning, so the struct outlives the host's reads.
 */
#include "pagewright/shell/resource_loading.h"

#include <cstring>
#include <limits>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/plugin_resources.h"

namespace pagewright {
namespace {

// The starting capacity in UTF-16 units, also passed as the first load's limit.
constexpr int32_t kFirstCapacity = 512;

// Nothing to free: the stream struct lives on LoadPngResource's stack and its bytes belong to the
// resource.
void PngResourceRelease(void* /*stream*/) {}

}  // namespace

std::u16string LoadWideString(platform::ModuleHandle module, uint32_t id) {
  std::vector<char16_t> buffer(kFirstCapacity);
  int32_t length = platform::LoadStringResource(module, id, buffer.data(), kFirstCapacity);
  // A text that fills the buffer may have been cut: load it again, larger.
  while (length >= static_cast<int32_t>(buffer.size()) - 1 &&
         buffer.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) {
    buffer.resize(buffer.size() * 2);
    length = platform::LoadStringResource(module, id, buffer.data(), static_cast<int32_t>(buffer.size()));
  }
  return std::u16string(buffer.data(), static_cast<size_t>(length));
}

int PngResourceRead(void* stream, void* buffer, uint32_t offset, uint32_t count) {
  const auto* png = static_cast<const PngResourceStream*>(stream);
  // Testing count against size - offset, rather than offset + count against size, keeps the sum
  // from wrapping: with size 100, offset 90 and count 20, 20 > 10 answers 0.
  if (png == nullptr || buffer == nullptr || offset > png->size || count > png->size - offset) return 0;
  std::memcpy(buffer, png->data + offset, count);
  return 1;
}

uint32_t PngResourceSize(void* stream) {
  const auto* png = static_cast<const PngResourceStream*>(stream);
  return png != nullptr ? png->size : 0;
}

ZPD_Bitmap LoadPngResource(uint32_t id) {
  const platform::BinaryResource* resource = platform::FindBinaryResource(PlugInResources(), "PNG", id);
  // The stream's size field is 32-bit, so a larger resource cannot be described and gives null.
  if (resource == nullptr || resource->size > std::numeric_limits<uint32_t>::max()) return nullptr;
  PngResourceStream png{resource->data, static_cast<uint32_t>(resource->size)};
  FileReadCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.data = &png;
  callbacks.Read = &PngResourceRead;
  callbacks.GetSize = &PngResourceSize;
  callbacks.Release = &PngResourceRelease;
  const ZPD_FileRead stream = HostFileReadCreate(callbacks);
  if (stream == nullptr) return nullptr;
  const ZPD_Bitmap bitmap = HostBitmapLoadImage(stream);
  // The stream is released once decoding returns, before png goes out of scope.
  HostFileReadRelease(stream);
  return bitmap;
}

}  // namespace pagewright
