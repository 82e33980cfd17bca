// The calling thread's locale, switched to the system default for the
// lifetime of the object and restored afterwards.
#pragma once

namespace platform {

class ScopedSystemLocale {
 public:
  ScopedSystemLocale();
  ~ScopedSystemLocale();
  ScopedSystemLocale(const ScopedSystemLocale&) = delete;
  ScopedSystemLocale& operator=(const ScopedSystemLocale&) = delete;

 private:
  void* previous_;
};

}  // namespace platform
