// A mutual-exclusion lock for the platform layer and its users. The Windows
// build's runtime (the win32 thread model) has no std::mutex; this one is a
// critical section there and a std::mutex elsewhere. It meets the standard's
// Lockable requirements, so std::lock_guard and std::unique_lock take it.
#pragma once

#if !defined(_WIN32)
#include <mutex>
#endif

namespace platform {

class Mutex {
 public:
#if defined(_WIN32)
  Mutex();
  ~Mutex();
  void lock();
  void unlock();
  bool try_lock();
#else
  Mutex() = default;
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }
#endif
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

 private:
#if defined(_WIN32)
  // Room for a CRITICAL_SECTION, without the system headers here.
  alignas(void*) unsigned char section_[40];
#else
  std::mutex mutex_;
#endif
};

}  // namespace platform
