// Certificate stores, private keys and enveloped (PKCS #7 / CMS) messages,
// shaped after the system's cryptographic message calls: open a store (the
// user's system store by name, or one imported from a PKCS #12 file), open a
// message to decode, feed it, read its recipients, find the certificate that
// a recipient names, take its private key, decrypt for that recipient and
// read the content.
//
// Every handle is the caller's until it hands it back: a store with
// CloseStore, a message with CloseMessage, a certificate with
// FreeCertificate, a key with FreePrivateKey, each exactly once. A
// certificate or key stays usable after its store is closed.
//
// Here the work is done by OpenSSL's CMS and PKCS #12 routines. A system store
// is a folder of certificates and private keys (PEM or DER, any file names):
// <store folder>/<store name>/, the store folder coming from the environment
// variable ZV_CERT_STORE_DIR unless a program sets it. Keys are held in memory
// only; nothing is written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct CertStore;
struct CryptMessage;
struct CertContext;
struct PrivateKey;

enum class StoreCloseMode {
  Normal,
  Force,  // also when certificates taken from it are still held
};

// Import flags of a PKCS #12 file.
constexpr uint32_t kPfxExportable = 1;    // keys may be exported again
constexpr uint32_t kPfxNoPersistKey = 2;  // keys stay in memory (required here)

class MessageCrypto {
 public:
  virtual ~MessageCrypto() = default;

  // The user's store of that name ("MY"); null when it does not exist.
  virtual CertStore* OpenSystemStore(std::string_view name) = 0;
  // A store holding the certificates and keys of a PKCS #12 file; null for a
  // wrong password, a malformed file, or flags without kPfxNoPersistKey.
  virtual CertStore* ImportPfx(const uint8_t* data, size_t size, std::u16string_view password, uint32_t flags) = 0;
  virtual bool CloseStore(CertStore* store, StoreCloseMode mode) = 0;

  virtual CryptMessage* OpenToDecode() = 0;
  // Appends the bytes; the final piece parses the whole (DER or BER) message,
  // which must be enveloped data.
  virtual bool UpdateMessage(CryptMessage* message, const uint8_t* data, size_t size, bool final) = 0;
  virtual bool GetRecipientCount(CryptMessage* message, uint32_t* count) = 0;
  // The recipient's identifier as GetSubjectCertificate takes it (the DER of
  // the issuer and serial number, or of a [0] subject key identifier). With
  // null data the size; otherwise false when *size is too small (it then
  // holds the size needed). False for a recipient that is not key transport.
  virtual bool GetRecipientInfo(CryptMessage* message, uint32_t index, uint8_t* data, uint32_t* size) = 0;
  // The decrypted content, by the same size rules; false before a decrypt.
  virtual bool GetContent(CryptMessage* message, uint8_t* data, uint32_t* size) = 0;
  virtual bool DecryptMessage(CryptMessage* message, PrivateKey* key, uint32_t recipient_index) = 0;
  virtual bool CloseMessage(CryptMessage* message) = 0;

  // The store's certificate that the identifier names; null when none.
  virtual CertContext* GetSubjectCertificate(CertStore* store, const uint8_t* identifier, uint32_t size) = 0;
  virtual bool FreeCertificate(CertContext* certificate) = 0;
  // The private key that belongs to the certificate; null when the store has none.
  virtual PrivateKey* AcquirePrivateKey(CertContext* certificate) = 0;
  virtual void FreePrivateKey(PrivateKey* key) = 0;
};

// The installed replacement, else the system's implementation; null where
// the build has none.
MessageCrypto* LoadMessageCrypto();
// Installs a replacement for the tests (null restores the system's); the
// previous one.
MessageCrypto* InstallMessageCrypto(MessageCrypto* replacement);

// The folder of the system stores: the one set here, else ZV_CERT_STORE_DIR,
// else none (no system store opens). An empty folder clears the setting.
void SetSystemStoreFolder(const std::string& folder);
std::string GetSystemStoreFolder();

}  // namespace platform
