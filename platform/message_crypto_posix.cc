// The message calls over OpenSSL: CMS for enveloped data, PKCS #12 for
// imported stores, PEM and DER files for the system stores.
#include <dirent.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/message_crypto.h"
#include "platform/shared_library.h"
#include "platform/unicode.h"

namespace platform {

// An in-memory store in which each certificate is paired with its matching key, or with null. The
// store owns one reference to each and releases them when it is deleted.
struct CertStore {
  struct Entry {
    X509* certificate;
    EVP_PKEY* key;  // null when the store holds none for it
  };
  std::vector<Entry> entries;

  ~CertStore() {
    for (Entry& entry : entries) {
      X509_free(entry.certificate);
      EVP_PKEY_free(entry.key);
    }
  }
};

// A certificate handed out by GetSubjectCertificate. It holds its own references to the
// certificate and its key, so it outlives its store.
struct CertContext {
  X509* certificate;
  EVP_PKEY* key;
};

// One reference of its own to a key, taken by AcquirePrivateKey and released by FreePrivateKey.
struct PrivateKey {
  EVP_PKEY* key;
};

// A message being decoded. input gathers every piece until the final one is parsed into cms, and
// complete then refuses further pieces. content is filled only by a successful decrypt, which also
// sets decrypted.
struct CryptMessage {
  std::vector<uint8_t> input;
  CMS_ContentInfo* cms = nullptr;
  std::vector<uint8_t> content;
  bool decrypted = false;
  bool complete = false;

  ~CryptMessage() { CMS_ContentInfo_free(cms); }
};

namespace {

// A certificate or key file of the store is a few kilobytes; a bundle of
// many stays far below this.
constexpr uint64_t kMaxStoreFileBytes = 4u << 20;

// The DER length octets of a length.
void AppendLength(std::vector<uint8_t>* out, size_t length) {
  // Below 128 the short form is used, so a length of 5 is the single byte 0x05.
  if (length < 0x80) {
    out->push_back(static_cast<uint8_t>(length));
    return;
  }
  uint8_t bytes[sizeof(size_t)];
  int count = 0;
  // In the long form the bytes are gathered least significant first and written back reversed
  // after the count byte, so 300 (0x012C) becomes 0x82 0x01 0x2C.
  for (size_t rest = length; rest > 0; rest >>= 8) bytes[count++] = static_cast<uint8_t>(rest);
  out->push_back(static_cast<uint8_t>(0x80 | count));
  while (count > 0) out->push_back(bytes[--count]);
}

// IssuerAndSerialNumber (RFC 5652 10.2.4): SEQUENCE { Name, INTEGER }.
std::vector<uint8_t> IssuerAndSerial(X509_NAME* issuer, const ASN1_INTEGER* serial) {
  std::vector<uint8_t> out;
  unsigned char* name = nullptr;
  unsigned char* number = nullptr;
  const int name_length = i2d_X509_NAME(issuer, &name);
  const int number_length = i2d_ASN1_INTEGER(serial, &number);
  // When either part fails to encode the result stays empty. GetRecipientInfo then fails, and
  // GetSubjectCertificate finds no match.
  if (name_length > 0 && number_length > 0) {
    // 0x30 is the SEQUENCE tag. Its length covers the two encodings exactly as i2d wrote them.
    out.push_back(0x30);
    AppendLength(&out, static_cast<size_t>(name_length) + static_cast<size_t>(number_length));
    out.insert(out.end(), name, name + name_length);
    out.insert(out.end(), number, number + number_length);
  }
  OPENSSL_free(name);
  OPENSSL_free(number);
  return out;
}

// SubjectKeyIdentifier as a recipient names it: [0] IMPLICIT OCTET STRING.
std::vector<uint8_t> KeyIdentifier(const ASN1_OCTET_STRING* id) {
  std::vector<uint8_t> out;
  // The implicit [0] tag replaces the OCTET STRING tag, so a 20-byte identifier becomes 0x80 0x14
  // followed by its 20 bytes.
  out.push_back(0x80);
  AppendLength(&out, static_cast<size_t>(ASN1_STRING_length(id)));
  const unsigned char* bytes = ASN1_STRING_get0_data(id);
  out.insert(out.end(), bytes, bytes + ASN1_STRING_length(id));
  return out;
}

// Serves both size queries and copies. With null data it only reports the size. With a buffer that
// is too small it reports the size needed and fails. Otherwise it copies the bytes and sets the
// size copied. A null size, or content beyond 32 bits, fails.
bool CopyOut(const std::vector<uint8_t>& bytes, uint8_t* data, uint32_t* size) {
  if (!size || bytes.size() > UINT32_MAX) return false;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (!data) {
    *size = needed;
    return true;
  }
  if (*size < needed) {
    *size = needed;
    return false;
  }
  if (needed > 0) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return true;
}

// Steps into (or, with skip, over) the next element when it has the tag and
// class wanted; definite lengths only, as i2d writes them.
bool TakeElement(const unsigned char** p, long* remaining, int tag, int tag_class, bool skip = false) {
  const unsigned char* start = *p;
  long length = 0;
  int found_tag = 0, found_class = 0;
  // ASN1_get_object sets 0x80 on error and returns 0x21 for a constructed element of indefinite
  // length, which this walk cannot measure; either one stops the walk.
  const int info = ASN1_get_object(p, &length, &found_tag, &found_class, *remaining);
  if ((info & 0x80) || info == 0x21 || found_tag != tag || found_class != tag_class) return false;
  *remaining = skip ? *remaining - (*p - start) - length : length;
  if (skip) *p += length;
  // A negative remainder means the element claimed more bytes than its parent holds.
  return *remaining >= 0;
}

// Key-wrap ciphers are no content encryption: OpenSSL's streaming decryption
// runs them to an empty content and reports success. Real content ciphers
// (and any this walk cannot place, which OpenSSL then judges) pass.
bool ContentCipherStreams(CMS_ContentInfo* cms) {
  unsigned char* der = nullptr;
  const int size = i2d_CMS_ContentInfo(cms, &der);
  // A message that cannot be encoded counts as not streamable, so DecryptMessage fails.
  if (size <= 0) return false;
  const unsigned char* p = der;
  long remaining = size;
  bool wrap = false;
  // ContentInfo { type, [0] EnvelopedData { version, [0] originator OPTIONAL,
  // recipients, EncryptedContentInfo { type, AlgorithmIdentifier { OID ...
  if (TakeElement(&p, &remaining, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) &&
      TakeElement(&p, &remaining, V_ASN1_OBJECT, V_ASN1_UNIVERSAL, true) &&
      TakeElement(&p, &remaining, 0, V_ASN1_CONTEXT_SPECIFIC) &&
      TakeElement(&p, &remaining, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) &&
      TakeElement(&p, &remaining, V_ASN1_INTEGER, V_ASN1_UNIVERSAL, true)) {
    // The originator info is optional. The walk tries to skip it on a copy of the position and
    // keeps the copy only when the element was there.
    const unsigned char* q = p;
    long rest = remaining;
    if (TakeElement(&q, &rest, 0, V_ASN1_CONTEXT_SPECIFIC, true)) {
      p = q;
      remaining = rest;
    }
    // The assignment in the condition below only records where the algorithm OID starts inside the
    // AlgorithmIdentifier; it is always true. Before that the condition skips the recipient set,
    // enters EncryptedContentInfo and skips its content type.
    const unsigned char* oid = nullptr;
    if (TakeElement(&p, &remaining, V_ASN1_SET, V_ASN1_UNIVERSAL, true) &&
        TakeElement(&p, &remaining, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) &&
        TakeElement(&p, &remaining, V_ASN1_OBJECT, V_ASN1_UNIVERSAL, true) &&
        TakeElement(&p, &remaining, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL) && (oid = p) != nullptr) {
      ASN1_OBJECT* algorithm = d2i_ASN1_OBJECT(nullptr, &oid, remaining);
      const EVP_CIPHER* cipher = algorithm ? EVP_get_cipherbyobj(algorithm) : nullptr;
      // Only a cipher that OpenSSL knows and reports in wrap mode marks the message. An OID it
      // does not know leaves wrap false.
      wrap = cipher && EVP_CIPHER_mode(cipher) == EVP_CIPH_WRAP_MODE;
      ASN1_OBJECT_free(algorithm);
    }
  }
  OPENSSL_free(der);
  return !wrap;
}

// Null for a message not yet parsed, for an index past the end, or for a recipient that is not key
// transport. So GetRecipientInfo and DecryptMessage both refuse the other kinds.
CMS_RecipientInfo* RecipientAt(CryptMessage* message, uint32_t index) {
  if (!message || !message->cms) return nullptr;
  STACK_OF(CMS_RecipientInfo)* recipients = CMS_get0_RecipientInfos(message->cms);
  if (!recipients || index >= static_cast<uint32_t>(sk_CMS_RecipientInfo_num(recipients))) return nullptr;
  CMS_RecipientInfo* recipient = sk_CMS_RecipientInfo_value(recipients, static_cast<int>(index));
  return recipient && CMS_RecipientInfo_type(recipient) == CMS_RECIPINFO_TRANS ? recipient : nullptr;
}

// Pairs each certificate with the key that matches it.
void AddEntries(CertStore* store, std::vector<X509*>* certificates, std::vector<EVP_PKEY*>* keys) {
  // Each certificate takes the first key that matches it, with a reference of its own, so one key
  // can serve several certificates. The list's own key references are dropped afterwards, which
  // frees unmatched keys. The certificates' references move into the store as they are.
  for (X509* certificate : *certificates) {
    EVP_PKEY* match = nullptr;
    for (EVP_PKEY* key : *keys) {
      if (X509_check_private_key(certificate, key) == 1) {
        EVP_PKEY_up_ref(key);
        match = key;
        break;
      }
    }
    store->entries.push_back({certificate, match});
  }
  for (EVP_PKEY* key : *keys) EVP_PKEY_free(key);
  certificates->clear();
  keys->clear();
  ERR_clear_error();  // the mismatches
}

// Encrypted PEM keys are not for this store: no password is ever asked for.
int NoPassword(char*, int, int, void*) { return -1; }

// The certificates and keys of one file: PEM blocks of any number, else one
// DER certificate or key.
void ReadStoreFile(const std::string& bytes, std::vector<X509*>* certificates, std::vector<EVP_PKEY*>* keys) {
  // Empty files, and files too large for the int length that BIO_new_mem_buf takes, add nothing.
  if (bytes.empty() || bytes.size() > INT_MAX) return;
  // Counted before the PEM passes, so the DER fallback runs only when this file added nothing.
  const size_t before = certificates->size() + keys->size();
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  // The buffer is read twice because each PEM reader passes over blocks of other kinds: the first
  // pass takes the certificates, the second the keys. The loop also ends when the memory BIO could
  // not be made.
  while (bio) {
    X509* certificate = PEM_read_bio_X509(bio, nullptr, NoPassword, nullptr);
    if (!certificate) break;
    certificates->push_back(certificate);
  }
  BIO_free(bio);
  bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  while (bio) {
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, NoPassword, nullptr);
    if (!key) break;
    keys->push_back(key);
  }
  BIO_free(bio);
  // A file without PEM blocks is tried as one DER certificate and then as one DER key. p is reset
  // so that the key parse starts again from the first byte.
  if (certificates->size() + keys->size() == before) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (X509* certificate = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))) {
      certificates->push_back(certificate);
    } else {
      p = reinterpret_cast<const unsigned char*>(bytes.data());
      if (EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(bytes.size()))) keys->push_back(key);
    }
  }
  // Clears the errors the PEM readers leave when they run out of blocks, and those from the DER
  // attempts.
  ERR_clear_error();
}

class OpenSslMessageCrypto final : public MessageCrypto {
 public:
  CertStore* OpenSystemStore(std::string_view name) override {
    const std::string base = GetSystemStoreFolder();
    // The name becomes one path component under the store folder, so it must pass IsPlainFileName
    // first. Without a store folder no store opens.
    if (base.empty() || !IsPlainFileName(Utf16FromUtf8(name))) return nullptr;
    const std::string folder = base + "/" + std::string(name);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    auto* store = new CertStore;
    std::vector<X509*> certificates;
    std::vector<EVP_PKEY*> keys;
    while (const dirent* entry = readdir(dir)) {
      const std::string path = folder + "/" + entry->d_name;
      struct stat st;
      // Skips entries that start with a dot, which include . and .., and anything stat does not
      // report as a regular file once links are followed.
      if (entry->d_name[0] == '.' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::string bytes;
      // Only files that ReadWholeFile returns as Ok within kMaxStoreFileBytes add to the store.
      if (ReadWholeFile(path, kMaxStoreFileBytes, &bytes, nullptr) == ReadResult::Ok) {
        ReadStoreFile(bytes, &certificates, &keys);
      }
    }
    closedir(dir);
    // Pairing runs once over the contents of every file, so a key in one file can pair with a
    // certificate from another.
    AddEntries(store, &certificates, &keys);
    // A folder that opens but holds nothing usable still gives an empty store, not null.
    return store;
  }

  CertStore* ImportPfx(const uint8_t* data, size_t size, std::u16string_view password, uint32_t flags) override {
    // The size must fit the long that d2i_PKCS12 takes. Without kPfxNoPersistKey the import is
    // refused, since keys are only ever held in memory here.
    if (!data || size == 0 || size > LONG_MAX || !(flags & kPfxNoPersistKey)) return nullptr;
    std::string utf8;
    // The password is handed to OpenSSL as UTF-8.
    if (!Utf16ToUtf8(password, &utf8)) return nullptr;
    const unsigned char* p = data;
    PKCS12* pkcs12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
    if (!pkcs12) {
      ERR_clear_error();
      return nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    const int parsed = PKCS12_parse(pkcs12, utf8.c_str(), &key, &certificate, &others);
    // The UTF-8 password copy is wiped as soon as parsing ends, whatever the result.
    OPENSSL_cleanse(utf8.data(), utf8.size());
    PKCS12_free(pkcs12);
    if (parsed != 1) {
      ERR_clear_error();
      return nullptr;
    }
    auto* store = new CertStore;
    std::vector<X509*> certificates;
    std::vector<EVP_PKEY*> keys;
    if (certificate) certificates.push_back(certificate);
    while (others && sk_X509_num(others) > 0) certificates.push_back(sk_X509_shift(others));
    sk_X509_free(others);
    if (key) keys.push_back(key);
    // The main key pairs with whichever certificate it matches, not only with the main
    // certificate.
    AddEntries(store, &certificates, &keys);
    return store;
  }

  // Both close modes delete the store at once. Certificates and keys handed out hold their own
  // references, so they stay usable.
  bool CloseStore(CertStore* store, StoreCloseMode) override {
    if (!store) return false;
    delete store;
    return true;
  }

  CryptMessage* OpenToDecode() override { return new CryptMessage; }

  // Pieces only accumulate; parsing waits for the final piece. The final piece marks the message
  // complete even when parsing then fails, so a failed message takes no more pieces.
  bool UpdateMessage(CryptMessage* message, const uint8_t* data, size_t size, bool final) override {
    if (!message || message->complete || (!data && size > 0)) return false;
    if (size > 0) message->input.insert(message->input.end(), data, data + size);
    if (!final) return true;
    message->complete = true;
    // d2i_CMS_ContentInfo takes its length as a long.
    if (message->input.size() > LONG_MAX) return false;
    const unsigned char* p = message->input.data();
    message->cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(message->input.size()));
    // A message that parses but is not enveloped data is freed and cms is left null, so the later
    // calls on it fail.
    if (!message->cms || OBJ_obj2nid(CMS_get0_type(message->cms)) != NID_pkcs7_enveloped) {
      CMS_ContentInfo_free(message->cms);
      message->cms = nullptr;
      ERR_clear_error();
      return false;
    }
    return true;
  }

  bool GetRecipientCount(CryptMessage* message, uint32_t* count) override {
    // Counts recipients of every kind, while GetRecipientInfo and DecryptMessage fail for those
    // that are not key transport.
    if (!message || !message->cms || !count) return false;
    STACK_OF(CMS_RecipientInfo)* recipients = CMS_get0_RecipientInfos(message->cms);
    if (!recipients) return false;
    *count = static_cast<uint32_t>(sk_CMS_RecipientInfo_num(recipients));
    return true;
  }

  bool GetRecipientInfo(CryptMessage* message, uint32_t index, uint8_t* data, uint32_t* size) override {
    CMS_RecipientInfo* recipient = RecipientAt(message, index);
    if (!recipient) return false;
    ASN1_OCTET_STRING* key_id = nullptr;
    X509_NAME* issuer = nullptr;
    ASN1_INTEGER* serial = nullptr;
    // A key-transport recipient names its certificate either by a key identifier or by issuer and
    // serial. Whichever one is set is encoded in the form GetSubjectCertificate compares.
    if (CMS_RecipientInfo_ktri_get0_signer_id(recipient, &key_id, &issuer, &serial) != 1) return false;
    const std::vector<uint8_t> identifier = key_id ? KeyIdentifier(key_id) : IssuerAndSerial(issuer, serial);
    return !identifier.empty() && CopyOut(identifier, data, size);
  }

  bool GetContent(CryptMessage* message, uint8_t* data, uint32_t* size) override {
    // Fails until a DecryptMessage call has succeeded; each later successful decrypt replaces the
    // content.
    return message && message->decrypted && CopyOut(message->content, data, size);
  }

  bool DecryptMessage(CryptMessage* message, PrivateKey* key, uint32_t recipient_index) override {
    CMS_RecipientInfo* recipient = RecipientAt(message, recipient_index);
    if (!recipient || !key || !key->key) return false;
    EVP_PKEY_up_ref(key->key);  // the recipient takes this reference
    // This step only recovers the content key with the recipient's private key.
    bool ok = CMS_RecipientInfo_set0_pkey(recipient, key->key) == 1 &&
              CMS_RecipientInfo_decrypt(message->cms, recipient) == 1;
    // Detaching the key releases the reference taken above, so the message keeps no hold on the
    // caller's key.
    CMS_RecipientInfo_set0_pkey(recipient, nullptr);
    // The memory buffer is made only after the content key is recovered. ContentCipherStreams runs
    // before CMS_decrypt, so a key-wrap content algorithm fails here instead of giving empty
    // content.
    BIO* out = ok ? BIO_new(BIO_s_mem()) : nullptr;
    // With the content key set, no key or certificate: decrypt the content.
    ok = out && ContentCipherStreams(message->cms) &&
         CMS_decrypt(message->cms, nullptr, nullptr, nullptr, out, CMS_BINARY) == 1;
    // Only full success replaces content and sets decrypted; a failure keeps what an earlier
    // decrypt left.
    if (ok) {
      char* bytes = nullptr;
      const long length = BIO_get_mem_data(out, &bytes);
      // A length of zero or less gives empty content.
      message->content.assign(bytes, bytes + (length > 0 ? length : 0));
      message->decrypted = true;
    }
    BIO_free(out);
    // Errors are cleared on every path, success included.
    ERR_clear_error();
    return ok;
  }

  bool CloseMessage(CryptMessage* message) override {
    if (!message) return false;
    delete message;
    return true;
  }

  CertContext* GetSubjectCertificate(CertStore* store, const uint8_t* identifier, uint32_t size) override {
    if (!store || !identifier || size == 0) return nullptr;
    const std::vector<uint8_t> wanted(identifier, identifier + size);
    for (const CertStore::Entry& entry : store->entries) {
      std::vector<uint8_t> own;
      // The first byte picks the form. 0x80 is the [0] key identifier; anything else is compared
      // as an issuer-and-serial encoding.
      if (wanted[0] == 0x80) {
        const ASN1_OCTET_STRING* id = X509_get0_subject_key_id(entry.certificate);
        // A certificate without that extension leaves own empty, and an empty own never equals the
        // non-empty identifier.
        if (id) own = KeyIdentifier(id);
      } else {
        own = IssuerAndSerial(X509_get_issuer_name(entry.certificate), X509_get0_serialNumber(entry.certificate));
      }
      // The first match wins. The context takes new references to the certificate and its key, so
      // it outlives the store.
      if (own == wanted) {
        X509_up_ref(entry.certificate);
        if (entry.key) EVP_PKEY_up_ref(entry.key);
        return new CertContext{entry.certificate, entry.key};
      }
    }
    ERR_clear_error();
    return nullptr;
  }

  bool FreeCertificate(CertContext* certificate) override {
    if (!certificate) return false;
    X509_free(certificate->certificate);
    // The key is null for a certificate stored without one, and EVP_PKEY_free ignores null.
    EVP_PKEY_free(certificate->key);
    delete certificate;
    return true;
  }

  PrivateKey* AcquirePrivateKey(CertContext* certificate) override {
    // Null when the certificate's entry had no matching key. The PrivateKey takes its own
    // reference, so it and the certificate can be freed in either order.
    if (!certificate || !certificate->key) return nullptr;
    EVP_PKEY_up_ref(certificate->key);
    return new PrivateKey{certificate->key};
  }

  void FreePrivateKey(PrivateKey* key) override {
    if (!key) return;
    EVP_PKEY_free(key->key);
    delete key;
  }
};

}  // namespace

MessageCrypto* SystemMessageCrypto() {
  // One instance for the whole process, built on the first call. The class has no data members, so
  // every caller shares it.
  static OpenSslMessageCrypto instance;
  return &instance;
}

}  // namespace platform
