// Writing a whole file under a UTF-16 path as the file dialogs give it:
// only a regular file is replaced, whole and in one step; whatever else the
// name holds (a pipe, a folder, a link to either) is left as it is, and no
// folder is made for it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/unicode.h"

namespace platform {
namespace {

class RegularFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zvregular-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  std::string Get(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Write(const std::string& name, std::string* error) const {
    return WriteRegularFileAtomically(Utf16FromUtf8(File(name)), "new", error);
  }
  mode_t Kind(const std::string& name) const {
    struct stat st {};
    return ::lstat(File(name).c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  }

  std::string folder_;
};

TEST_F(RegularFileWriteTest, OnlyARegularFileOrAMissingOneInAFolderIsWritten) {
  std::ofstream(File("mine"), std::ios::binary) << "old";
  ASSERT_EQ(::chmod(File("mine").c_str(), 0640), 0);
  ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(File("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("pipe", File("to-pipe").c_str()), 0);
  ASSERT_EQ(::symlink("mine", File("to-mine").c_str()), 0);
  const struct {
    const char* name;
    bool written;
    mode_t kind;  // what the name holds afterwards
  } cases[] = {
      {"mine", true, S_IFREG},   {"new", true, S_IFREG},     {"pipe", false, S_IFIFO},
      {"folder", false, S_IFDIR}, {"to-pipe", false, S_IFLNK}, {"missing/x", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(Write(c.name, &error), c.written) << error;
    EXPECT_EQ(c.written, error.empty()) << error;
    EXPECT_EQ(Kind(c.name), c.kind);
    if (c.written) {
      EXPECT_EQ(Get(c.name), "new");
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(File("mine").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Kind("missing"), 0u);
  EXPECT_EQ(Kind("to-pipe"), static_cast<mode_t>(S_IFLNK));

  // Through a link to a regular file, that file; a Windows-style path names
  // the same file.
  ASSERT_TRUE(WriteRegularFileAtomically(Utf16FromUtf8(File("to-mine")), "linked", nullptr));
  EXPECT_EQ(Kind("to-mine"), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(Get("mine"), "linked");
  std::string windows = File("folder\\inside");
  ASSERT_TRUE(WriteRegularFileAtomically(Utf16FromUtf8(windows), "inside", nullptr));
  EXPECT_EQ(Get("folder/inside"), "inside");
  // Nothing is left beside what was written.
  EXPECT_EQ(std::system(("test $(ls -A '" + folder_ + "' | wc -l) -eq 6").c_str()), 0);
}

}  // namespace
}  // namespace platform
