// A stand-in for the vendor's crypto libraries in the envelope tests: built
// under both library names, and once without its decoder. The tests steer it
// and read its counts through the two Fake... entry points.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_mode = 0;
int g_decodes = 0;
int g_frees = 0;

}  // namespace

// 0: succeed with "vendor-result"; 1: fail; 2: succeed with 4096 bytes.
FAKE_EXPORT void FakeVendorSetMode(int mode) { g_mode = mode; }

FAKE_EXPORT void FakeVendorCounts(int* decodes, int* frees) {
  *decodes = g_decodes;
  *frees = g_frees;
}

#ifndef ZV_FAKE_VENDOR_WITHOUT_DECODER
FAKE_EXPORT int32_t DecodeRSAP7EnvelopedData(const uint8_t* message, int32_t size, uint8_t** result,
                                             int32_t* result_size) {
  ++g_decodes;
  if (!message || size <= 0 || g_mode == 1) return 1;
  const char kText[] = "vendor-result";
  const size_t length = g_mode == 2 ? 4096 : sizeof kText - 1;
  auto* out = static_cast<uint8_t*>(std::malloc(length));
  if (!out) return 1;
  if (g_mode == 2) {
    std::memset(out, 'x', length);
  } else {
    std::memcpy(out, kText, length);
  }
  *result = out;
  *result_size = static_cast<int32_t>(length);
  return 0;
}
#endif

FAKE_EXPORT void CryptoFree(void* block) {
  ++g_frees;
  std::free(block);
}
