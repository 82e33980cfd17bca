/*
 * Chooses the MessageCrypto in use and keeps the store-folder setting. A replacement, swapped
 * atomically, overrides the build's own implementation. A folder set by the program, guarded by a
 * lock, overrides the environment variable.
 */
#include "platform/message_crypto.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/lock.h"

namespace platform {

// The build's own implementation (message_crypto_posix.cc or _win32.cc).
MessageCrypto* SystemMessageCrypto();

namespace {

std::atomic<MessageCrypto*> g_replacement{nullptr};

// The lock and the setting are function-local statics, so each is built on its first use, even
// from another static's initializer.
Mutex& FolderLock() {
  static Mutex lock;
  return lock;
}

std::string& FolderSetting() {
  static std::string folder;
  return folder;
}

}  // namespace

MessageCrypto* LoadMessageCrypto() {
  MessageCrypto* replacement = g_replacement.load();
  return replacement ? replacement : SystemMessageCrypto();
}

MessageCrypto* InstallMessageCrypto(MessageCrypto* replacement) { return g_replacement.exchange(replacement); }

void SetSystemStoreFolder(const std::string& folder) {
  std::lock_guard<Mutex> hold(FolderLock());
  FolderSetting() = folder;
}

std::string GetSystemStoreFolder() {
  {
    std::lock_guard<Mutex> hold(FolderLock());
    // The set folder is read under the lock and returned as a copy. When none is set, the
    // environment is read outside the lock.
    if (!FolderSetting().empty()) return FolderSetting();
  }
  const char* from_environment = std::getenv("ZV_CERT_STORE_DIR");
  return from_environment ? from_environment : "";
}

}  // namespace platform
