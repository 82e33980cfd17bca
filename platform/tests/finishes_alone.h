// For tests that hand a pipe where a file is expected: a call that would wait
// for the pipe's writer must fail the test, not hang it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace platform {

// Runs the call on a thread. A call still blocked after a while (in opening
// the pipe, waiting for a writer) is let go by opening the pipe's other end,
// and counts as a failure rather than a hang.
template <typename Call>
bool FinishesAlone(const std::string& fifo, Call call) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  if (writer >= 0) ::close(writer);
  done.wait();
  return false;
}

}  // namespace platform
