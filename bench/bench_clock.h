// What the paired benchmarks read of each side: this thread's processor time
// (on a shared, loaded machine the wall clock also counts the time others
// took) and the pages first touched (minor faults) so far.
#pragma once

#include <sys/resource.h>

#include <ctime>

inline long long BenchThreadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double BenchThreadSeconds() { return static_cast<double>(BenchThreadNanoseconds()) * 1e-9; }

inline long BenchMinorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
