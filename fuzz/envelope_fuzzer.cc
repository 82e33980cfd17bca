// The envelope decryption roads on hostile files: the certificate-store reader
// (PEM blocks, DER certificates and keys in the store "MY"), the PKCS #12
// import and the PKCS #7 enveloped-data reader, through ZV_DecryptEnvelope and
// ZV_DecryptEnvelopeWithPfx. No crash, leak or write past the caller's
// exact-size buffer; a success reports at most the capacity and the content
// limit.
//
// Input: one flags byte (bit 0 the store road, bit 1 the PKCS #12 road with
// the password "secret", bits 2-3 the output capacity), then three parts, each
// a 16-bit little-endian length and its bytes: two files of the store and the
// PKCS #12 file; the rest is the message. fuzz/envelope_fuzzer_seeds.sh makes
// the seeds from certificates, keys and envelopes of the openssl command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/envelope.h"
#include "core/memory_stream.h"
#include "platform/message_crypto.h"

namespace {

// The store "MY" with two files, for one run: libFuzzer ends without running
// exit handlers, so nothing may outlive the run.
class ScratchStore {
 public:
  ScratchStore(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
    char name[] = "/tmp/zv_envelope_fuzz_XXXXXX";
    if (!mkdtemp(name)) std::abort();
    base_ = name;
    if (mkdir((base_ + "/MY").c_str(), 0700) != 0) std::abort();
    Write("/MY/a", a, a_size);
    Write("/MY/b", b, b_size);
    platform::SetSystemStoreFolder(base_);
  }
  ~ScratchStore() {
    platform::SetSystemStoreFolder("");
    for (const char* file : {"/MY/a", "/MY/b"}) std::remove((base_ + file).c_str());
    rmdir((base_ + "/MY").c_str());
    rmdir(base_.c_str());
  }

 private:
  void Write(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen((base_ + name).c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
  }

  std::string base_;
};

// The next length-prefixed part; false when the input ends first.
bool TakePart(const uint8_t*& data, size_t& size, const uint8_t** part, size_t* length) {
  if (size < 2) return false;
  const size_t wanted = data[0] | data[1] << 8;
  data += 2;
  size -= 2;
  *length = wanted < size ? wanted : size;
  *part = data;
  data += *length;
  size -= *length;
  return true;
}

void CheckResult(bool ok, uint32_t capacity, uint32_t written) {
  if (ok && (written == 0 || written > capacity || written > ZV_ENVELOPE_CONTENT_LIMIT)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32768) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  const uint8_t* store_a = nullptr;
  const uint8_t* store_b = nullptr;
  const uint8_t* pfx = nullptr;
  size_t store_a_size = 0, store_b_size = 0, pfx_size = 0;
  if (!TakePart(data, size, &store_a, &store_a_size) || !TakePart(data, size, &store_b, &store_b_size) ||
      !TakePart(data, size, &pfx, &pfx_size)) {
    return 0;
  }
  const uint8_t* message = data;
  const auto message_size = static_cast<uint32_t>(size);
  static const uint32_t kCapacities[] = {64, 1, 23, 24};
  const uint32_t capacity = kCapacities[(flags >> 2) & 3];
  const std::unique_ptr<uint8_t[]> output(new uint8_t[capacity]);

  if (flags & 1) {
    ScratchStore store(store_a, store_a_size, store_b, store_b_size);
    uint32_t written = capacity;
    CheckResult(ZV_DecryptEnvelopeWithDlls(message, message_size, output.get(), &written), capacity, written);
  }
  if ((flags & 2) && pfx_size > 0) {
    // The stream reads the fuzzer's bytes in place.
    IZV_MemoryStream* file = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(pfx), pfx_size, false);
    if (!file) return 0;
    uint32_t written = capacity;
    const bool ok = ZV_DecryptEnvelopeWithPfx(file, CZV_String8View("secret"), message, message_size, output.get(),
                                              &written);
    file->Release();
    CheckResult(ok, capacity, written);
  }
  return 0;
}
