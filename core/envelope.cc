/*
 * Decrypts enveloped messages through a vendor library pair from the configured folder, or else
 * through the system message calls over a certificate store, either the user's store or one
 * imported from a PKCS #12 file. The folder is one process-wide string under one lock, and readers
 * take a copy. The store road needs a loader whose library and store are already set, and it
 * leaves the open message in the loader, so callers end with Close.
 */
#include "core/envelope.h"

#include "core/lock.h"
#include "core/memory.h"
#include "platform/message_crypto.h"
#include "platform/shared_library.h"

namespace {

// Both libraries must load from the folder, but only the second one is ever called.
const char16_t kFirstLibrary[] = u"jrsysCryptoDll.dll";
const char16_t kSecondLibrary[] = u"jrsysMSCryptoDll.dll";

// A function-local static is built on first use, so the lock exists before any caller reads or
// sets the folder.
CZV_LockObject& FolderLock() {
  static CZV_LockObject lock;
  return lock;
}

CZV_String16& FolderSetting() {
  static CZV_String16 folder;
  return folder;
}

// Core memory that is wiped before it goes back.
class SecretBuffer {
 public:
  // A zero size allocates nothing and get() answers null, which callers treat as failure.
  explicit SecretBuffer(size_t size)
      : size_(size), bytes_(size ? static_cast<uint8_t*>(ZV_Allocate(size, 1, 0)) : nullptr) {}
  // Zeroing before release keeps recipient info and file bytes from lingering in freed memory.
  ~SecretBuffer() {
    if (bytes_) ZV_FillAligned(bytes_, 0, size_);
    ZV_Release(bytes_, 0);
  }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  uint8_t* get() const { return bytes_; }

 private:
  size_t size_;
  uint8_t* bytes_;
};

// Both libraries are loaded: the second one decodes, and its result decides.
bool DecryptWithVendor(const platform::SharedLibrary& decoder, const uint8_t* message, uint32_t size,
                       uint8_t* output, uint32_t* output_size) {
  auto decode = reinterpret_cast<ZV_DecodeEnvelopeRoutine>(decoder.GetSymbol("DecodeRSAP7EnvelopedData"));
  auto release = reinterpret_cast<ZV_CryptoFreeRoutine>(decoder.GetSymbol("CryptoFree"));
  // The routine takes an int32 size, so anything above 0x7FFFFFFF would turn negative in the cast.
  if (!decode || !release || size > 0x7FFFFFFF) return false;
  uint8_t* result = nullptr;
  int32_t result_size = 0;
  const int32_t status = decode(message, static_cast<int32_t>(size), &result, &result_size);
  bool ok = false;
  // A result is taken only on status 0 and only when it fits. With capacity 16 and a 20-byte
  // result, nothing is copied, the size stays 16 and the answer is false.
  if (status == 0 && result && result_size > 0 && static_cast<uint32_t>(result_size) <= *output_size) {
    ZV_CopyAligned(output, result, static_cast<size_t>(result_size));
    *output_size = static_cast<uint32_t>(result_size);
    ok = true;
  }
  // The library allocated the result, so its own free routine releases it, whether it was accepted
  // or not.
  if (result) release(result);
  return ok;
}

// The loader holds the library and an open store.
bool DecryptFromStore(ZV_EnvelopeLoader* loader, const uint8_t* message, uint32_t size, uint8_t* output,
                      uint32_t* output_size) {
  platform::MessageCrypto* crypto = loader->library;
  // The message is kept in the loader so the caller's Close ends it, whichever path returns.
  loader->message = crypto->OpenToDecode();
  if (!loader->message || !crypto->UpdateMessage(loader->message, message, size, true)) return false;
  uint32_t count = 0;
  if (!crypto->GetRecipientCount(loader->message, &count)) return false;
  // Recipients are tried in order. Any failure moves on to the next one, and the first recipient
  // that yields content wins.
  for (uint32_t index = 0; index < count; ++index) {
    uint32_t info_size = 0;
    // The first call, with no buffer, only asks for the size.
    if (!crypto->GetRecipientInfo(loader->message, index, nullptr, &info_size) || info_size == 0) continue;
    SecretBuffer info(info_size);
    if (!info.get() || !crypto->GetRecipientInfo(loader->message, index, info.get(), &info_size)) continue;
    // Only a recipient whose certificate is in the loader's store can go further.
    platform::CertContext* certificate = crypto->GetSubjectCertificate(loader->store, info.get(), info_size);
    if (!certificate) continue;
    platform::PrivateKey* key = crypto->AcquirePrivateKey(certificate);
    bool ok = false;
    if (key && crypto->DecryptMessage(loader->message, key, index)) {
      // A capacity of 100 becomes ZV_ENVELOPE_CONTENT_LIMIT, and a larger content makes GetContent
      // fail for this recipient.
      uint32_t content_size = *output_size < ZV_ENVELOPE_CONTENT_LIMIT ? *output_size : ZV_ENVELOPE_CONTENT_LIMIT;
      ok = crypto->GetContent(loader->message, output, &content_size);
      if (ok) *output_size = content_size;
    }
    // The key and certificate are freed on every pass, before returning or moving on.
    crypto->FreePrivateKey(key);
    crypto->FreeCertificate(certificate);
    if (ok) return true;
  }
  return false;
}

}  // namespace

// Use this only on a loader that holds nothing open, since open handles would be lost rather than
// closed.
void ZV_EnvelopeLoader::Clear() {
  library = nullptr;
  message = nullptr;
  store = nullptr;
}

void ZV_EnvelopeLoader::Close() {
  if (!library) return;
  if (message) library->CloseMessage(message);
  if (store) library->CloseStore(store, platform::StoreCloseMode::Normal);
  message = nullptr;
  store = nullptr;
}

CZV_String16 ZV_GetCryptoDllFolder() {
  // The copy is made under the lock, so a later set does not change what the caller holds.
  CZV_LockGuard hold(&FolderLock());
  return CZV_String16(FolderSetting().GetView());  // a block of its own
}

void ZV_SetCryptoDllFolder(CZV_String16View folder) {
  // The check runs before the lock is taken. A relative folder such as "lib" clears the setting.
  const bool usable = platform::IsAbsolutePath(std::u16string_view(folder.GetPtr(), folder.GetLength()));
  CZV_LockGuard hold(&FolderLock());
  if (usable) {
    FolderSetting() = folder;
  } else {
    FolderSetting().Empty();
  }
}

bool ZV_DecryptEnvelopeWithDlls(const uint8_t* message, uint32_t size, uint8_t* output, uint32_t* output_size) {
  ZV_EnvelopeLoader loader;
  loader.Clear();
  const bool ok = ZV_DecryptEnvelope(&loader, message, size, output, output_size);
  loader.Close();
  return ok;
}

bool ZV_DecryptEnvelope(ZV_EnvelopeLoader* loader, const uint8_t* message, uint32_t size, uint8_t* output,
                        uint32_t* output_size) {
  if (!loader || !message || size == 0 || !output || !output_size || *output_size == 0) return false;
  const CZV_String16 folder = ZV_GetCryptoDllFolder();
  if (!folder.IsEmpty()) {
    const std::u16string_view where(folder.c_str(), static_cast<size_t>(folder.GetLength()));
    platform::SharedLibrary first, second;
    first.Load(where, kFirstLibrary);
    second.Load(where, kSecondLibrary);
    // When both libraries load, the vendor answer is final, even when it is false, and the store
    // road is not tried.
    if (first.IsLoaded() && second.IsLoaded()) return DecryptWithVendor(second, message, size, output, output_size);
    // Whichever loaded goes again; the store road follows.
  }
  loader->library = platform::LoadMessageCrypto();
  if (!loader->library) return false;
  // The library and store go into the loader, where Close finds them.
  loader->store = loader->library->OpenSystemStore("MY");
  if (!loader->store) return false;
  return DecryptFromStore(loader, message, size, output, output_size);
}

bool ZV_DecryptEnvelopeWithPfx(IZV_FileRead* pfx_file, CZV_String8View password, const uint8_t* message,
                               uint32_t size, uint8_t* output, uint32_t* output_size) {
  if (!pfx_file || !message || size == 0 || !output || !output_size || *output_size == 0) return false;
  ZV_EnvelopeLoader loader;
  loader.Clear();
  loader.library = platform::LoadMessageCrypto();
  if (!loader.library) return false;
  const int32_t file_size = pfx_file->GetSize();
  if (file_size <= 0) return false;
  SecretBuffer file(static_cast<size_t>(file_size));
  if (!file.get() || !pfx_file->ReadBlockAt(file.get(), 0, static_cast<size_t>(file_size))) return false;
  // The password is widened from the system code page for the import.
  CZV_String16 wide = CZV_String16::FromLocal(password.GetPtr(), password.GetLength());
  loader.store = loader.library->ImportPfx(
      file.get(), static_cast<size_t>(file_size),
      std::u16string_view(wide.c_str(), static_cast<size_t>(wide.GetLength())),
      platform::kPfxExportable | platform::kPfxNoPersistKey);
  // The wide password is zeroed, two bytes per unit, whether or not the import succeeded.
  if (char16_t* units = wide.GetBuffer(0)) ZV_FillAligned(units, 0, static_cast<size_t>(wide.GetLength()) * 2);
  if (!loader.store) return false;
  const bool ok = DecryptFromStore(&loader, message, size, output, output_size);
  // The imported store goes with its keys, once; Close then has only the message.
  loader.library->CloseStore(loader.store, platform::StoreCloseMode::Force);
  // The store is nulled so Close does not close it a second time.
  loader.store = nullptr;
  loader.Close();
  return ok;
}
