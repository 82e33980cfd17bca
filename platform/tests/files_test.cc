// Whole-file reading and writing, and the file handle, against what a
// hostile or unusual path can be: pipes, devices, folders, huge files,
// read-only files and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file_handle.h"
#include "platform/files.h"
#include "platform/tests/finishes_alone.h"

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zvfiles-test-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
};

TEST_F(FilesTest, ReadWholeFileTakesOnlyRegularFilesWithinTheLimit) {
  Put("ten", "0123456789");
  Put("empty", "");
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint64_t limit;
    ReadResult result;
    std::string bytes;  // or a part of the error
  };
  const Case cases[] = {
      {File("ten"), 10, ReadResult::Ok, "0123456789"},
      {File("ten"), 9, ReadResult::Failed, "larger than 9 bytes"},
      {File("empty"), 0, ReadResult::Ok, ""},
      {File("missing"), 10, ReadResult::Missing, ""},
      {folder_, 1 << 20, ReadResult::Failed, "not a regular file"},
      {"/dev/null", 1 << 20, ReadResult::Failed, "not a regular file"},
      {"/dev/zero", 1 << 20, ReadResult::Failed, "not a regular file"},
      {File("fifo"), 1 << 20, ReadResult::Failed, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
    std::string bytes = "stale";
    std::string error;
    ReadResult result = ReadResult::Ok;
    ASSERT_TRUE(FinishesAlone(File("fifo"), [&] { result = ReadWholeFile(c.path, c.limit, &bytes, &error); }));
    EXPECT_EQ(result, c.result);
    if (c.result == ReadResult::Failed) {
      EXPECT_NE(error.find(c.bytes), std::string::npos) << error;
      EXPECT_TRUE(bytes.empty());
    } else {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

// The core's files (and the language files read through them) open no pipe:
// on Windows a file never waits for a writer.
TEST_F(FilesTest, AFileHandleRefusesPipes) {
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  for (FileOpenMode mode : {FileOpenMode::ReadOnly, FileOpenMode::ReadWrite}) {
    FileHandle file;
    bool opened = true;
    ASSERT_TRUE(FinishesAlone(File("fifo"), [&] { opened = file.Open(File("fifo"), mode); }));
    EXPECT_FALSE(opened);
  }
  Put("plain", "x");
  FileHandle file;
  ASSERT_TRUE(file.Open(File("plain"), FileOpenMode::ReadOnly, FileShare::None));
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'x');
}

TEST_F(FilesTest, WritesReplaceNoReadOnlyFileAndFollowLinks) {
  Put("locked", "old");
  ASSERT_EQ(::chmod(File("locked").c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(MayReplaceFile(File("locked")));
  EXPECT_FALSE(WriteFileAtomically(File("locked"), "new", &error));
  EXPECT_EQ(Get("locked"), "old");
  EXPECT_TRUE(MayReplaceFile(File("missing")));

  ASSERT_EQ(::mkdir(File("real").c_str(), 0700), 0);
  Put("real/target", "old");
  ASSERT_EQ(::symlink("real/target", File("link").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(File("link"), "new", &error)) << error;
  struct stat st;
  ASSERT_EQ(::lstat(File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get("real/target"), "new");
  // Through a link to a read-only file: refused as well.
  ASSERT_EQ(::chmod(File("real/target").c_str(), 0444), 0);
  EXPECT_FALSE(WriteFileAtomically(File("link"), "newer", &error));
  EXPECT_EQ(Get("real/target"), "new");
}

}  // namespace
}  // namespace platform
