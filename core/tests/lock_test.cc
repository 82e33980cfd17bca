/*
 * Tests the recursive critical section, both the C-style ZV_Lock functions and the CZV_LockObject
 * and CZV_LockGuard wrappers over them. Whether a section is held is checked from a second thread
 * by a try-enter, since the holding thread can always re-enter. Null sections are accepted and
 * ignored by every call, and a guard reports whether it actually took the lock.
 */
#include "core/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Whether another thread can take the section right now.
bool OtherThreadCanEnter(ZV_CriticalSection* section) {
  int entered = 0;
  // The probe runs on a fresh thread that is joined, so any entry it makes is left before the
  // caller goes on.
  std::thread([&] {
    entered = ZV_LockTryEnter(section);
    if (entered) ZV_LockLeave(section);
  }).join();
  return entered != 0;
}

TEST(LockTest, SectionIsRecursiveAndExcludesOtherThreads) {
  CZV_LockObject lock;
  ZV_CriticalSection* section = lock.GetSection();
  EXPECT_TRUE(OtherThreadCanEnter(section));
  {
    CZV_LockGuard outer(&lock);
    CZV_LockGuard inner(section);  // re-entry by the holder
    EXPECT_TRUE(inner.IsLocked());
    // TryLock also succeeds for the holder; the matching Unlock leaves only the two guards' levels
    // held.
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
    EXPECT_FALSE(OtherThreadCanEnter(section));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));  // every level left
}

TEST(LockTest, TryGuardHoldsOnlyWhatItGot) {
  CZV_LockObject lock;
  lock.Lock();
  std::thread([&] {
    // Try mode fails while the main thread holds the lock, and a guard that got nothing must not
    // leave the section when destroyed.
    CZV_LockGuard attempt(&lock, ZV_LockMode::Try);
    EXPECT_FALSE(attempt.IsLocked());
  }).join();
  lock.Unlock();
  std::thread([&] {
    CZV_LockGuard attempt(&lock, ZV_LockMode::Try);
    EXPECT_TRUE(attempt.IsLocked());
  }).join();
  // The section is free again once the successful try guard is destroyed, so it left exactly what
  // it entered.
  EXPECT_TRUE(OtherThreadCanEnter(lock.GetSection()));
}

TEST(LockTest, NullSectionsAreIgnored) {
  EXPECT_FALSE(ZV_LockInit(nullptr));
  ZV_LockEnter(nullptr);
  ZV_LockLeave(nullptr);
  ZV_LockDelete(nullptr);
  ZV_LockDestroy(nullptr);
  EXPECT_EQ(ZV_LockTryEnter(nullptr), 0);
  CZV_LockGuard guard(static_cast<ZV_CriticalSection*>(nullptr));
  EXPECT_FALSE(guard.IsLocked());
  CZV_LockGuard try_guard(static_cast<CZV_LockObject*>(nullptr), ZV_LockMode::Try);
  EXPECT_FALSE(try_guard.IsLocked());
}

TEST(LockTest, GuardSerialisesWriters) {
  ZV_CriticalSection section;
  ASSERT_TRUE(ZV_LockInit(&section));
  int64_t counter = 0;  // deliberately not atomic: the lock is what protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CZV_LockGuard guard(&section);
        // The nested guard re-enters on the same thread; four threads of 20000 increments reach
        // 80000 only if no increments interleave.
        CZV_LockGuard again(&section);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  ZV_LockDestroy(&section);
}

}  // namespace
