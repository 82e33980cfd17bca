// What the paired benchmarks read of each side: this thread's processor time
// (on a shared, loaded machine the wall clock also counts the time others
// took) and the pages first touched (minor faults) so far.
#pragma once

#include <sys/resource.h>

#include <ctime>

inline double BenchThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline long BenchMinorFaults() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
