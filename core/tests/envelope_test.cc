/*
 * Exercises envelope decryption along three roads: the store road, where certificates and keys
 * come from files in a system store folder named MY; the PFX road, where a PKCS #12 file supplies
 * the key; and the vendor road through two shared libraries loaded from a configured folder.
 * CountingCrypto sits between the code under test and the platform's message calls, recording each
 * handle given out and returned, and TearDown fails any test that leaves one open. Certificates
 * and envelopes are made once per suite with the openssl command line. Each test gets a fresh
 * store folder, a cleared library folder and a fresh counter.
 */
#include "core/envelope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/tests/oracle_tools.h"
#include "platform/codepage.h"
#include "platform/message_crypto.h"
#include "platform/shared_library.h"

namespace {

using oracle::Bytes;

// The system's message calls with every handle counted: each must go back
// exactly once, and imports must keep keys in memory.
class CountingCrypto final : public platform::MessageCrypto {
 public:
  // The inner object is not owned; every call is forwarded to it after counting.
  explicit CountingCrypto(platform::MessageCrypto* inner) : inner_(inner) {}

  platform::CertStore* OpenSystemStore(std::string_view name) override {
    ++system_stores;
    // Only non-null handles are recorded, so a failed open needs no close.
    return Track(inner_->OpenSystemStore(name), &stores_);
  }
  platform::CertStore* ImportPfx(const uint8_t* data, size_t size, std::u16string_view password,
                                 uint32_t flags) override {
    // Keeps the flags of the last import for tests that check key persistence.
    pfx_flags = flags;
    return Track(inner_->ImportPfx(data, size, password, flags), &stores_);
  }
  bool CloseStore(platform::CertStore* store, platform::StoreCloseMode mode) override {
    // Untracked before forwarding, so a store closed twice or never opened counts as unknown
    // whatever the inner close returns.
    Untrack(store, &stores_);
    if (mode == platform::StoreCloseMode::Force) ++forced_closes;
    return inner_->CloseStore(store, mode);
  }
  platform::CryptMessage* OpenToDecode() override { return Track(inner_->OpenToDecode(), &messages_); }
  bool UpdateMessage(platform::CryptMessage* m, const uint8_t* d, size_t s, bool f) override {
    return inner_->UpdateMessage(m, d, s, f);
  }
  bool GetRecipientCount(platform::CryptMessage* m, uint32_t* c) override { return inner_->GetRecipientCount(m, c); }
  bool GetRecipientInfo(platform::CryptMessage* m, uint32_t i, uint8_t* d, uint32_t* s) override {
    return inner_->GetRecipientInfo(m, i, d, s);
  }
  bool GetContent(platform::CryptMessage* m, uint8_t* d, uint32_t* s) override {
    // Records the capacity offered before the inner call can replace *s with the size written.
    content_capacity = *s;
    return inner_->GetContent(m, d, s);
  }
  bool DecryptMessage(platform::CryptMessage* m, platform::PrivateKey* k, uint32_t i) override {
    ++decrypts;
    return inner_->DecryptMessage(m, k, i);
  }
  bool CloseMessage(platform::CryptMessage* m) override {
    Untrack(m, &messages_);
    return inner_->CloseMessage(m);
  }
  platform::CertContext* GetSubjectCertificate(platform::CertStore* s, const uint8_t* d, uint32_t n) override {
    return Track(inner_->GetSubjectCertificate(s, d, n), &certificates_);
  }
  bool FreeCertificate(platform::CertContext* c) override {
    Untrack(c, &certificates_);
    return inner_->FreeCertificate(c);
  }
  platform::PrivateKey* AcquirePrivateKey(platform::CertContext* c) override {
    return Track(inner_->AcquirePrivateKey(c), &keys_);
  }
  void FreePrivateKey(platform::PrivateKey* k) override {
    // A null key is ignored rather than counted as unknown, unlike the other release calls.
    if (!k) return;
    Untrack(k, &keys_);
    inner_->FreePrivateKey(k);
  }

  // Run from TearDown: every set must be empty and no release may have missed its handle.
  void ExpectAllReturned() const {
    EXPECT_TRUE(stores_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(certificates_.empty());
    EXPECT_TRUE(keys_.empty());
    EXPECT_EQ(unknown_handles, 0);
  }

  int system_stores = 0;
  int forced_closes = 0;
  int decrypts = 0;
  int unknown_handles = 0;  // handed back twice, or never handed out
  uint32_t pfx_flags = 0;
  uint32_t content_capacity = 0;

 private:
  template <typename T>
  T* Track(T* handle, std::set<const void*>* live) {
    if (handle) live->insert(handle);
    return handle;
  }
  void Untrack(const void* handle, std::set<const void*>* live) {
    // erase returns 0 when the handle is not live, which covers both a second release and a handle
    // never handed out.
    if (live->erase(handle) == 0) ++unknown_handles;
  }

  platform::MessageCrypto* inner_;
  // One set per handle kind, keyed by address, so the same address in two kinds is tracked
  // separately.
  std::set<const void*> stores_, messages_, certificates_, keys_;
};

// One of the fake vendor libraries, held open so that its counts stay.
class FakeVendor {
 public:
  // A failed load leaves the symbol pointers null. SetMode, Decodes and Frees call through them
  // unchecked, so callers check IsLoaded first.
  explicit FakeVendor(const std::string& folder) {
    library_.Load(std::u16string(folder.begin(), folder.end()), u"jrsysMSCryptoDll.dll");
    set_mode_ = reinterpret_cast<void (*)(int)>(library_.GetSymbol("FakeVendorSetMode"));
    counts_ = reinterpret_cast<void (*)(int*, int*)>(library_.GetSymbol("FakeVendorCounts"));
  }
  bool IsLoaded() const { return set_mode_ && counts_; }
  void SetMode(int mode) { set_mode_(mode); }
  int Decodes() const { return Counts().first; }
  int Frees() const { return Counts().second; }

 private:
  // Both counters come from one call into the library.
  std::pair<int, int> Counts() const {
    int decodes = 0, frees = 0;
    counts_(&decodes, &frees);
    return {decodes, frees};
  }

  platform::SharedLibrary library_;
  void (*set_mode_)(int) = nullptr;
  void (*counts_)(int*, int*) = nullptr;
};

// Widens each byte to one UTF-16 unit, so only ASCII paths come through unchanged.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Certificates, keys, PKCS #12 files and envelopes made by the openssl
// command line once for the suite.
class EnvelopeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder lives on the heap until TearDownTestSuite so every test reads the same files.
    // Each name gets a self-signed RSA-2048 certificate and an unencrypted key (-nodes).
    files_ = new oracle::ScratchFolder;
    const oracle::ScratchFolder& f = *files_;
    for (const char* name : {"alice", "bob", "carol"}) {
      const std::string base = f / name;
      ASSERT_TRUE(oracle::Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + std::string(name) +
                              " -keyout '" + base + ".key' -out '" + base + ".crt' 2>/dev/null"));
    }
    // Bob's certificate and key in one PEM file; Carol's as DER files.
    ASSERT_TRUE(oracle::Run("cat '" + (f / "bob.crt") + "' '" + (f / "bob.key") + "' > '" + (f / "bob.pem") + "'"));
    ASSERT_TRUE(oracle::Run("openssl x509 -in '" + (f / "carol.crt") + "' -outform DER -out '" + (f / "carol.der") + "'"));
    ASSERT_TRUE(oracle::Run("openssl pkey -in '" + (f / "carol.key") + "' -outform DER -out '" + (f / "carol.key.der") + "'"));
    // bob.p12 holds Bob's key and certificate under the password secret.
    ASSERT_TRUE(oracle::Run("openssl pkcs12 -export -inkey '" + (f / "bob.key") + "' -in '" + (f / "bob.crt") +
                            "' -passout pass:secret -out '" + (f / "bob.p12") + "'"));
    // A password outside ASCII, written in UTF-8 here and in code page 1252
    // by the caller.
    ASSERT_TRUE(oracle::Run("openssl pkcs12 -export -inkey '" + (f / "bob.key") + "' -in '" + (f / "bob.crt") +
                            "' -passout 'pass:p\xc3\xa4ssword' -out '" + (f / "bob-umlaut.p12") + "'"));
    // Fixed seeds keep the contents the same on every run: 24 bytes fits the content limit, 25
    // exceeds it by one, and 10 is below it.
    content24_ = oracle::Random(24, 1);
    content25_ = oracle::Random(25, 2);
    content10_ = oracle::Random(10, 3);
    // Recipients are pasted inside quotes after the folder path, so "alice.crt' '<bob path>"
    // closes the first argument and opens a second: Alice is the first recipient and Bob the
    // second.
    Encrypt(content24_, "alice.crt' '" + (f / "bob.crt"), "to-alice-bob");
    Encrypt(content10_, "alice.crt' '" + (f / "bob.crt"), "short-to-alice-bob");
    Encrypt(content25_, "bob.crt", "long-to-bob");
    Encrypt(content24_, "carol.crt", "to-carol");
    // -keyid names the recipient by subject key identifier instead of issuer and serial number.
    Encrypt(content24_, "carol.crt", "keyid-to-carol", "-keyid");
    // The same envelope naming AES-256 key wrap with padding as its content
    // cipher: OpenSSL decrypts that to nothing and calls it a success.
    Bytes wrapped = oracle::ReadFile(f / "to-carol");
    const Bytes cbc = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A};
    // The assertion stops setup if the sequence is absent. Only its last byte, index 10, changes,
    // so lengths stay the same and the file still parses as DER.
    const auto at = std::search(wrapped.begin(), wrapped.end(), cbc.begin(), cbc.end());
    ASSERT_NE(at, wrapped.end());
    at[10] = 0x30;
    oracle::WriteFile(f / "wrap-to-carol", wrapped);
  }
  static void TearDownTestSuite() {
    // The pointer is cleared so nothing reaches the deleted folder object.
    delete files_;
    files_ = nullptr;
  }

  static void Encrypt(const Bytes& content, const std::string& recipients, const std::string& name,
                      const std::string& options = "") {
    const oracle::ScratchFolder& f = *files_;
    // Every call overwrites the one content file before openssl reads it, so calls must run one
    // after another.
    oracle::WriteFile(f / "content", content);
    ASSERT_TRUE(oracle::Run("openssl cms -encrypt -binary -aes256 " + options + " -outform DER -in '" +
                            (f / "content") + "' -out '" + (f / name) + "' '" + f.path() + "/" + recipients + "'"));
  }

  void SetUp() override {
    // The wrapper is installed globally so the code under test reaches the message calls only
    // through it. The store folder is new per test, so no test sees another's files, and the
    // library folder is emptied so the vendor road is off unless a test sets it.
    counting_ = std::make_unique<CountingCrypto>(platform::LoadMessageCrypto());
    platform::InstallMessageCrypto(counting_.get());
    stores_ = std::make_unique<oracle::ScratchFolder>();
    ASSERT_TRUE(oracle::Run("mkdir '" + (*stores_ / "MY") + "'"));
    platform::SetSystemStoreFolder(stores_->path());
    ZV_SetCryptoDllFolder(CZV_String16View());
  }
  void TearDown() override {
    // Checked before uninstalling, while the counts still belong to this test.
    counting_->ExpectAllReturned();
    platform::InstallMessageCrypto(nullptr);
    platform::SetSystemStoreFolder("");
    ZV_SetCryptoDllFolder(CZV_String16View());
  }

  // Copies the suite's files into the store "MY".
  void Store(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // A name missing from the suite's files stops the test.
      ASSERT_TRUE(oracle::Run("cp '" + (*files_ / name) + "' '" + (*stores_ / "MY") + "/'"));
    }
  }

  struct Result {
    bool ok;
    Bytes output;
  };

  // Decrypts into an exact-size heap buffer of the capacity (ASan sees any
  // write past it); the bytes reported as written.
  static Result Decrypt(const std::string& envelope, uint32_t capacity = 64) {
    const Bytes message = oracle::ReadFile(*files_ / envelope);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity]);
    // 0xEE marks untouched bytes; on failure the whole buffer is returned so tests can see whether
    // anything was written.
    std::fill(buffer.get(), buffer.get() + capacity, 0xEE);
    // size goes in as the capacity and comes back as the count written.
    uint32_t size = capacity;
    const bool ok = ZV_DecryptEnvelopeWithDlls(message.data(), static_cast<uint32_t>(message.size()),
                                               buffer.get(), &size);
    return {ok, ok ? Bytes(buffer.get(), buffer.get() + size) : Bytes(buffer.get(), buffer.get() + capacity)};
  }

  static Result DecryptWithPfx(const std::string& pfx, const std::string& password, const std::string& envelope) {
    IZV_FileRead* file = ZV_CreateFileRead((*files_ / pfx).c_str());
    // A null reader fails the test and returns not ok; otherwise the reader is released once the
    // call returns.
    EXPECT_NE(file, nullptr);
    if (!file) return {false, {}};
    const Bytes message = oracle::ReadFile(*files_ / envelope);
    uint8_t buffer[64];
    uint32_t size = sizeof buffer;
    // The password goes in as its raw bytes with an explicit length, with no conversion here.
    const bool ok = ZV_DecryptEnvelopeWithPfx(
        file, CZV_String8View(password.data(), static_cast<int32_t>(password.size())), message.data(),
        static_cast<uint32_t>(message.size()), buffer, &size);
    file->Release();
    // Unlike Decrypt, a failure returns no bytes.
    return {ok, ok ? Bytes(buffer, buffer + size) : Bytes()};
  }

  static void UseVendorFolder(const std::string& variant) {
    const std::string folder = std::string(ZV_VENDOR_FAKES) + "/" + variant;
    const std::u16string wide = Wide(folder);
    ZV_SetCryptoDllFolder(CZV_String16View(wide.data(), static_cast<int32_t>(wide.size())));
    // The folder is absolute, under ZV_VENDOR_FAKES. The length check shows it was accepted, since
    // rejected folders read back empty.
    ASSERT_EQ(ZV_GetCryptoDllFolder().GetLength(), static_cast<int32_t>(wide.size()));
  }

  static oracle::ScratchFolder* files_;
  static Bytes content24_, content25_, content10_;
  std::unique_ptr<CountingCrypto> counting_;
  std::unique_ptr<oracle::ScratchFolder> stores_;
};

// Filled in SetUpTestSuite and shared by every test of the suite.
oracle::ScratchFolder* EnvelopeTest::files_ = nullptr;
Bytes EnvelopeTest::content24_;
Bytes EnvelopeTest::content25_;
Bytes EnvelopeTest::content10_;

TEST_F(EnvelopeTest, StoreRoadDecryptsForTheFirstRecipientWithAKey) {
  Store({"alice.crt", "alice.key"});
  Result r = Decrypt("to-alice-bob");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.output, content24_);
  // One decrypt means Alice's key, the first recipient's, was used without trying Bob. With a
  // 64-byte buffer, the capacity offered for the content is the envelope limit rather than the
  // buffer size.
  EXPECT_EQ(counting_->decrypts, 1);
  EXPECT_EQ(counting_->content_capacity, ZV_ENVELOPE_CONTENT_LIMIT);
}

// Alice is the first recipient; her certificate without its key, or no
// certificate at all, moves on to Bob (kept as one PEM file of both).
TEST_F(EnvelopeTest, FirstRecipientWithoutKeyFallsToTheSecond) {
  // Alice's certificate alone gives no key, so the single decrypt uses Bob's key from bob.pem.
  Store({"alice.crt", "bob.pem"});
  Result r = Decrypt("to-alice-bob");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.output, content24_);
  EXPECT_EQ(counting_->decrypts, 1);
  // With Alice's certificate gone, the first recipient matches nothing in the store.
  ASSERT_TRUE(oracle::Run("rm '" + (*stores_ / "MY/alice.crt") + "'"));
  r = Decrypt("short-to-alice-bob");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.output, content10_);
}

// DER files, and a recipient named by subject key identifier.
TEST_F(EnvelopeTest, DerFilesAndKeyIdentifiers) {
  Store({"carol.der", "carol.key.der"});
  EXPECT_EQ(Decrypt("to-carol").output, content24_);
  // The second envelope names Carol by subject key identifier, so the lookup must match that form
  // too.
  EXPECT_EQ(Decrypt("keyid-to-carol").output, content24_);
}

TEST_F(EnvelopeTest, KeyWrapAsContentCipherIsRefused) {
  Store({"carol.der", "carol.key.der"});
  EXPECT_FALSE(Decrypt("wrap-to-carol").ok);
  // The refusal leaves nothing behind: the plain envelope to Carol still decrypts from the same
  // store.
  EXPECT_EQ(Decrypt("to-carol").output, content24_);
}

TEST_F(EnvelopeTest, NoKeyNoStoreNoMessage) {
  Store({"carol.der", "carol.key.der", "alice.crt"});
  // The store holds Carol's key and only Alice's certificate, so no recipient of this envelope has
  // a key.
  EXPECT_FALSE(Decrypt("to-alice-bob").ok);
  // A store folder that does not exist gives false.
  platform::SetSystemStoreFolder(*stores_ / "nowhere");
  EXPECT_FALSE(Decrypt("to-carol").ok);
  platform::SetSystemStoreFolder(stores_->path());
  // Not an envelope: a certificate, and garbage.
  const Bytes certificate = oracle::ReadFile(*files_ / "carol.der");
  uint8_t out[24];
  uint32_t size = sizeof out;
  // A DER certificate and 300 random bytes both fail to parse as an envelope.
  EXPECT_FALSE(ZV_DecryptEnvelopeWithDlls(certificate.data(), static_cast<uint32_t>(certificate.size()), out, &size));
  const Bytes garbage = oracle::Random(300, 5);
  EXPECT_FALSE(ZV_DecryptEnvelopeWithDlls(garbage.data(), static_cast<uint32_t>(garbage.size()), out, &size));
}

// The content is read with a capacity of at most 24 bytes, and never more
// than the caller's buffer holds.
TEST_F(EnvelopeTest, ContentIsBoundedByLimitAndCapacity) {
  Store({"bob.pem"});
  // 25 bytes exceed the limit even though the buffer holds 100.
  EXPECT_FALSE(Decrypt("long-to-bob", 100).ok);
  const Result small = Decrypt("to-alice-bob", 16);
  // 24 bytes do not fit in 16. The call fails, the buffer keeps all its 0xEE bytes, and the
  // capacity offered is 16, the smaller of buffer and limit.
  EXPECT_FALSE(small.ok);
  EXPECT_EQ(small.output, Bytes(16, 0xEE));
  EXPECT_EQ(counting_->content_capacity, 16u);
  const Result exact = Decrypt("to-alice-bob", 24);
  // 24 bytes fill a 24-byte buffer exactly.
  EXPECT_TRUE(exact.ok);
  EXPECT_EQ(exact.output, content24_);
}

TEST_F(EnvelopeTest, PfxRoadKeepsKeysInMemoryAndClosesOnce) {
  // No Store call: the PFX road needs nothing in MY.
  Result r = DecryptWithPfx("bob.p12", "secret", "to-alice-bob");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.output, content24_);
  // The import is asked not to persist keys, the imported store gets one forced close, no system
  // store is opened, and MY stays empty.
  EXPECT_TRUE(counting_->pfx_flags & platform::kPfxNoPersistKey);
  EXPECT_EQ(counting_->forced_closes, 1);
  EXPECT_EQ(counting_->system_stores, 0);
  EXPECT_EQ(oracle::Capture("ls -A '" + stores_->path() + "/MY'"), "");  // nothing written to the store

  // A wrong password fails, and so does an envelope whose only recipient is Carol.
  EXPECT_FALSE(DecryptWithPfx("bob.p12", "wrong", "to-alice-bob").ok);
  EXPECT_FALSE(DecryptWithPfx("bob.p12", "secret", "to-carol").ok);
  // The password arrives in the system code page (1252 here).
  platform::SetAnsiCodePage(1252);
  // The code page 1252 bytes decrypt. The UTF-8 bytes of the same password, read as code page
  // 1252, make a different password and fail.
  EXPECT_EQ(DecryptWithPfx("bob-umlaut.p12", "p\xe4ssword", "to-alice-bob").output, content24_);
  EXPECT_FALSE(DecryptWithPfx("bob-umlaut.p12", "p\xc3\xa4ssword", "to-alice-bob").ok);
}

// With both libraries in the folder, the second one's decoder decides:
// success, failure and an oversize result, none followed by the store road.
TEST_F(EnvelopeTest, VendorRoadDecidesWhenBothLibrariesLoad) {
  // Alice's key is in the store, so the store road could succeed; every result below comes from
  // the library instead.
  Store({"alice.crt", "alice.key"});
  UseVendorFolder("both");
  FakeVendor vendor(std::string(ZV_VENDOR_FAKES) + "/both");
  ASSERT_TRUE(vendor.IsLoaded());
  // Mode 0 gives a fixed successful result, mode 1 a failure, and mode 2 a result larger than the
  // buffer.
  vendor.SetMode(0);
  Result r = Decrypt("to-alice-bob");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "vendor-result");
  vendor.SetMode(1);
  EXPECT_FALSE(Decrypt("to-alice-bob").ok);
  vendor.SetMode(2);
  r = Decrypt("to-alice-bob", 64);
  EXPECT_FALSE(r.ok);
  // The oversize result leaves all 64 bytes untouched.
  EXPECT_EQ(r.output, Bytes(64, 0xEE));
  EXPECT_EQ(vendor.Decodes(), 3);
  EXPECT_EQ(vendor.Frees(), 2);  // each result handed back, the failure gave none
  // No system store was opened, so none of the three calls fell back to the store road.
  EXPECT_EQ(counting_->system_stores, 0);

  // Both loaded but the second lacks its decoder: false, still no fallback.
  UseVendorFolder("no_decoder");
  EXPECT_FALSE(Decrypt("to-alice-bob").ok);
  EXPECT_EQ(counting_->system_stores, 0);
}

// One library alone goes back, and the store road decrypts.
TEST_F(EnvelopeTest, OneLibraryAloneFallsBackToTheStore) {
  Store({"alice.crt", "alice.key"});
  // Each variant folder holds only one of the two libraries, so the vendor road gives up and the
  // store decrypts.
  for (const char* variant : {"first_only", "second_only"}) {
    UseVendorFolder(variant);
    const Result r = Decrypt("to-alice-bob");
    EXPECT_TRUE(r.ok) << variant;
    EXPECT_EQ(r.output, content24_) << variant;
  }
  FakeVendor second(std::string(ZV_VENDOR_FAKES) + "/second_only");
  ASSERT_TRUE(second.IsLoaded());
  // The one library present was never asked to decode. Two system stores, one per variant, show
  // the store road ran each time.
  EXPECT_EQ(second.Decodes(), 0);
  EXPECT_EQ(counting_->system_stores, 2);
}

// Libraries beside the working folder are never loaded: without a folder, or
// with a relative one, the vendor road is skipped.
TEST_F(EnvelopeTest, NothingLoadsFromTheCurrentFolder) {
  Store({"alice.crt", "alice.key"});
  // Both libraries are copied to a new folder that becomes the working folder. The test's own
  // handle on the copy shows whether decryption ever called its decoder.
  oracle::ScratchFolder planted;
  const std::string both = std::string(ZV_VENDOR_FAKES) + "/both/";
  ASSERT_TRUE(oracle::Run("cp '" + both + "jrsysCryptoDll.dll' '" + both + "jrsysMSCryptoDll.dll' '" +
                          planted.path() + "/'"));
  FakeVendor vendor(planted.path());
  ASSERT_TRUE(vendor.IsLoaded());
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(planted.path().c_str()), 0);
  // Empty, dot, relative and backslash forms all leave the folder empty, so decryption goes by the
  // store.
  for (const char16_t* folder : {u"", u".", u"./", u"vendor", u".\\"}) {
    ZV_SetCryptoDllFolder(CZV_String16View(folder));
    EXPECT_TRUE(ZV_GetCryptoDllFolder().IsEmpty());
    const Result r = Decrypt("to-alice-bob");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, content24_);
  }
  // Load itself refuses an empty or dot folder and names that climb with ..; an absolute folder
  // with a plain name loads.
  platform::SharedLibrary library;
  EXPECT_FALSE(library.Load(u".", u"jrsysMSCryptoDll.dll"));
  EXPECT_FALSE(library.Load(u"", u"jrsysMSCryptoDll.dll"));
  EXPECT_FALSE(library.Load(Wide(planted.path()), u"../jrsysMSCryptoDll.dll"));
  EXPECT_FALSE(library.Load(Wide(planted.path()), u".."));
  EXPECT_TRUE(library.Load(Wide(planted.path()), u"jrsysMSCryptoDll.dll"));
  // The working folder is restored before the final count; zero decodes means no decryption
  // reached the copied library.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(vendor.Decodes(), 0);
}

// A caller's own loader keeps the open message and store until Close, which
// hands each back once.
TEST_F(EnvelopeTest, LoaderHoldsHandlesUntilClose) {
  Store({"alice.crt", "alice.key"});
  const Bytes message = oracle::ReadFile(*files_ / "to-alice-bob");
  uint8_t out[24];
  uint32_t size = sizeof out;
  ZV_EnvelopeLoader loader;
  // Clear readies the loader before its first use.
  loader.Clear();
  ASSERT_TRUE(ZV_DecryptEnvelope(&loader, message.data(), static_cast<uint32_t>(message.size()), out, &size));
  // After success the loader still owns the message and the store, so the counter sees both as
  // live until Close.
  EXPECT_NE(loader.message, nullptr);
  EXPECT_NE(loader.store, nullptr);
  loader.Close();
  EXPECT_EQ(loader.message, nullptr);
  EXPECT_EQ(loader.store, nullptr);
  // A second Close must do nothing; a repeated release would show in unknown_handles at TearDown.
  loader.Close();
}

}  // namespace
