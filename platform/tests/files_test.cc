// Whole-file reading and writing, and the file handle, against what a
// hostile or unusual path can be: pipes, devices, folders, huge files,
// read-only files and links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// What is no regular file is never replaced: a device takes the bytes, a
// pipe's reader gets them, a descriptor named by /dev/fd takes them at its
// own place, and a folder or a pipe nobody reads fails the write.
TEST_F(FilesTest, WritesGoThroughDevicesPipesAndDescriptorsWithoutReplacingThem) {
  std::string error;
  // A node of the null device where the test may make one (as root).
  if (::mknod(File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    ASSERT_TRUE(WriteFileAtomically(File("null"), "discarded", &error)) << error;
    struct stat st;
    ASSERT_EQ(::lstat(File("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }

  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  const int reader = ::open(File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteFileAtomically(File("fifo"), "through the pipe", &error)) << error;
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 16);
  EXPECT_STREQ(got, "through the pipe");
  ::close(reader);
  bool written = true;
  ASSERT_TRUE(FinishesAlone(File("fifo"), [&] { written = WriteFileAtomically(File("fifo"), "unread", &error); }));
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("no process reads the pipe"), std::string::npos) << error;
  struct stat st;
  ASSERT_EQ(::lstat(File("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A file open for appending, named by its descriptor: added to, not replaced.
  Put("log", "before\n");
  struct stat before;
  ASSERT_EQ(::stat(File("log").c_str(), &before), 0);
  const int log = ::open(File("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  ASSERT_TRUE(WriteFileAtomically("/dev/fd/" + std::to_string(log), "after\n", &error)) << error;
  ::close(log);
  EXPECT_EQ(Get("log"), "before\nafter\n");
  struct stat after;
  ASSERT_EQ(::stat(File("log").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A pipe whose reader has gone: the write fails instead of ending the
  // process with SIGPIPE.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  EXPECT_FALSE(WriteFileAtomically("/dev/fd/" + std::to_string(ends[1]), "lost", &error));
  EXPECT_NE(error.find("the reading end was closed"), std::string::npos) << error;
  ::close(ends[1]);

  ASSERT_EQ(::mkdir(File("folder").c_str(), 0700), 0);
  EXPECT_FALSE(WriteFileAtomically(File("folder"), "x", &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST_F(FilesTest, FilesAreComparedAsFilesNotAsSpellings) {
  Put("one", "1");
  Put("two", "1");
  ASSERT_EQ(::mkdir(File("sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("one", File("link").c_str()), 0);
  ASSERT_EQ(::link(File("one").c_str(), File("hard").c_str()), 0);
  EXPECT_TRUE(IsSameFile(File("one"), File("one")));
  EXPECT_TRUE(IsSameFile(File("one"), File("link")));
  EXPECT_TRUE(IsSameFile(File("one"), File("hard")));
  EXPECT_TRUE(IsSameFile(File("one"), File("sub/../one")));
  EXPECT_FALSE(IsSameFile(File("one"), File("two")));
  EXPECT_FALSE(IsSameFile(File("missing"), File("missing")));

  std::string error;
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(CheckRegularFile(File("one"), &error));
  EXPECT_TRUE(CheckRegularFile(File("missing"), &error));
  EXPECT_FALSE(CheckRegularFile(File("fifo"), &error));
  EXPECT_EQ(error, File("fifo") + " is not a regular file");
  EXPECT_FALSE(CheckRegularFile(File("sub"), &error));
}

}  // namespace
}  // namespace platform
