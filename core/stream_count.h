// The reference count of a stream, changed under the stream's own lock.
#pragma once

#include <cstdint>

#include "core/lock.h"

class CZV_StreamCount {
 public:
  void Add(CZV_LockObject& lock) {
    CZV_LockGuard guard(&lock);
    ++count_;
  }
  // True for the release that drops the last reference; the caller then
  // destroys the stream, after the lock has been left.
  bool Drop(CZV_LockObject& lock) {
    CZV_LockGuard guard(&lock);
    return --count_ == 0;
  }

 private:
  int32_t count_ = 1;  // a stream is born with one reference
};
