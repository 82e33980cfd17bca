#include "core/resources/resource_decode.h"

#include <cstring>

#include "codec/flate_module.h"
#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "core/memory.h"
#include "core/resources/resource_mgr.h"

int32_t DecodeRunLength(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (data == nullptr) return -1;
  // First pass: the decoded size, refused above the cap (which also keeps the
  // 32-bit sum from overflowing: each run adds at most 128).
  uint32_t total = 0;
  for (uint64_t i = 0; i < length;) {
    const uint8_t n = data[i];
    if (n == 128) break;
    total += n < 128 ? n + 1u : 257u - n;
    if (total > kZV_MaxRunLengthOutput) return -1;
    i += n < 128 ? n + 2u : 2u;
  }
  if (total == 0) return -1;
  auto* block = static_cast<uint8_t*>(ZV_Allocate(total, 1, ZV_ALLOC_MAY_FAIL));
  if (block == nullptr) return -1;
  // Second pass: the runs again, filling.
  uint32_t written = 0;
  uint64_t i = 0;
  while (i < length && data[i] != 128) {
    const uint8_t n = data[i];
    if (n < 128) {
      const uint32_t run = n + 1u;
      const auto present = static_cast<uint32_t>(length - i - 1 < run ? length - i - 1 : run);
      std::memcpy(block + written, data + i + 1, present);
      std::memset(block + written + present, 0, run - present);
      written += run;
      i += run + 1;
    } else {
      const uint32_t run = 257u - n;
      std::memset(block + written, i + 1 < length ? data[i + 1] : 0, run);
      written += run;
      i += 2;
    }
  }
  *out = block;
  *out_size = total;
  const uint64_t used = i + 1;
  return static_cast<int32_t>(used < length ? used : length);
}

uint32_t ZV_MaxPayloadSize(uint32_t type) {
  switch (type) {
    case kZV_ResString:
      return 16 * (2 + 65535u * 2);
    case kZV_ResToolbar:
      return 4 * 2 + 65535u * 2;
    case kZV_ResMenu:
      return kZV_MaxMenuTemplate;
    case kZV_ResGroupCursor:
    case kZV_ResGroupIcon:
      return 6 + 65535u * 14;
    default:
      return kZV_MaxRunLengthOutput;
  }
}

int32_t DecodeFlate(const uint8_t* data, uint32_t length, uint8_t** out, uint32_t* out_size, uint32_t limit) {
  *out = nullptr;
  *out_size = 0;
  CPDF_ModuleSet* modules = CPDF_ModuleSet::Get();
  if (modules == nullptr || modules->GetCodecModule() == nullptr) return 0;
  if (modules->GetCodecModule()->GetFlateModule() == nullptr) return 0;
  // The module's DecodeToBuffer (no predictor, no estimate) with a cap of our
  // own: its interface takes none, and inflating up to its general limit
  // would let a small payload cost a gigabyte on every read.
  return Codec_FlateUncompressWhole(data, length, 0, limit, out, out_size);
}
