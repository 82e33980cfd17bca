// Decryption of PKCS #7 enveloped-data messages addressed to a certificate of
// the user, by two roads:
// - the vendor's pair of crypto libraries, "jrsysCryptoDll.dll" and
//   "jrsysMSCryptoDll.dll", loaded by name from the crypto-library folder;
//   when both load, the second one's "DecodeRSAP7EnvelopedData" decides and
//   nothing else is tried;
// - the system's message calls (platform/message_crypto.h) with the user's
//   store "MY", or with a store imported from a PKCS #12 file and password.
//
// The vendor libraries load only from a folder set with
// ZV_SetCryptoDllFolder, and only when it is absolute; without one that
// road is skipped, so no library is ever looked for in the current folder.
//
// The output size is in and out: the caller's buffer capacity going in, the
// bytes written coming out. A vendor result larger than the capacity is
// refused; on the store roads the content is read with a capacity of at most
// ZV_ENVELOPE_CONTENT_LIMIT bytes, and a larger content makes that recipient
// fail. Any missing library, entry point, store, recipient or key gives false.
#pragma once

#include <cstdint>

#include "core/stream.h"
#include "core/string16.h"
#include "core/string_view.h"

namespace platform {
class MessageCrypto;
struct CryptMessage;
struct CertStore;
}  // namespace platform

// The largest content the store roads read.
constexpr uint32_t ZV_ENVELOPE_CONTENT_LIMIT = 24;

// The vendor libraries' entry points.
using ZV_DecodeEnvelopeRoutine = int32_t (*)(const uint8_t* message, int32_t size, uint8_t** result,
                                            int32_t* result_size);
using ZV_CryptoFreeRoutine = void (*)(void* block);

struct ZV_EnvelopeLoader {
  platform::MessageCrypto* library = nullptr;  // the system's message calls, once loaded
  platform::CryptMessage* message = nullptr;
  platform::CertStore* store = nullptr;

  // All three null, without closing anything.
  void Clear();
  // Closes the open message and store (each once) and sets them null; the
  // library stays.
  void Close();
};

// The crypto-library folder: empty until set (the system never sets it).
CZV_String16 ZV_GetCryptoDllFolder();
// An empty or relative folder clears it.
void ZV_SetCryptoDllFolder(CZV_String16View folder);

// ZV_DecryptEnvelope on a cleared loader, closed afterwards.
bool ZV_DecryptEnvelopeWithDlls(const uint8_t* message, uint32_t size, uint8_t* output, uint32_t* output_size);
// The vendor road when both libraries load from the folder, else the store
// "MY". The loader keeps the open message and store for Close.
bool ZV_DecryptEnvelope(ZV_EnvelopeLoader* loader, const uint8_t* message, uint32_t size, uint8_t* output,
                        uint32_t* output_size);
// Imports the PKCS #12 file (read whole from the stream) with the password
// (text in the system code page) into a store held in memory only, decrypts
// from it, and closes everything.
bool ZV_DecryptEnvelopeWithPfx(IZV_FileRead* pfx_file, CZV_String8View password, const uint8_t* message,
                               uint32_t size, uint8_t* output, uint32_t* output_size);
