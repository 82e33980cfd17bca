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
// the pipe, a reader waiting for a writer or a writer for a reader) is let
// go by opening the pipe's other end, and counts as a failure rather than a
// hang.
template <typename Call>
bool FinishesAlone(const std::string& fifo, Call call) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  // Kept open until the call ends, so that a writer let go can write.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  done.wait();
  if (reader >= 0) ::close(reader);
  return false;
}

}  // namespace platform
