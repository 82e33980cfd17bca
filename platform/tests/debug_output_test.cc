// The debug output's file (ZV_DEBUG_OUTPUT): lines appended to a file, and a
// pipe never waited on.
#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/tests/finishes_alone.h"

namespace platform {
namespace {

// Each test gets a fresh folder under /tmp, and TearDown removes the folder with everything in it,
// including the fifo.
class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zvdebug-test-XXXXXX";
    // mkdtemp fills in the XXXXXX of the writable array in place and returns that same array;
    // folder_ copies it before the array goes out of scope.
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    ::unsetenv("ZV_DEBUG_OUTPUT");
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string folder_;
};

TEST_F(DebugOutputTest, LinesAreAppendedAndAPipeIsNotWaitedOn) {
  const std::string log = folder_ + "/debug.log";
  ::setenv("ZV_DEBUG_OUTPUT", log.c_str(), 1);
  WriteDebugOutput(u"first");
  WriteDebugOutput(u"second");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "first\nsecond\n");

  const std::string fifo = folder_ + "/fifo";
  // The fifo has no reader, so a blocking open or write on it would wait forever; the writes below
  // must return without one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("ZV_DEBUG_OUTPUT", fifo.c_str(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(FinishesAlone(fifo, [] {
    WriteDebugOutput(u"lost");
    WriteDebugOutput(u"lost too");
  }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The failure is reported once on stderr, with the variable's name and the path as a prefix.
  EXPECT_NE(said.find("ZV_DEBUG_OUTPUT: " + fifo + ": "), std::string::npos) << said;
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  // The path is still a fifo afterwards, so the output did not replace it with a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace platform
