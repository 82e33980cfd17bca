// "Save to File" of the image editor as a person reaches it, over what the
// chosen name holds: a file of the person's on a full file system, things
// that are no regular file, and a file with room for the picture. The real
// plug-in runs in the simulated host, driven by script actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pagewright/image/tests/command_output.h"
#include "pagewright/image/tests/image_page_fixture.h"

namespace pagewright {
namespace {

using ImageSaveFileTest = testing::ImagePageTest;
using testing::ReadFile;

// "Save to File" over what cannot take the picture leaves it as it was and
// says so; over a person's file with room it replaces the file whole,
// keeping its permissions.
TEST_F(ImageSaveFileTest, ASaveThatFailsKeepsWhatTheNameHeldAndSaysSo) {
  std::string folder = ::testing::TempDir() + "image_save_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string file = folder + "/mine.bmp";
  const std::vector<uint8_t> mine(40000, 7);
  const auto write_mine = [&] {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mine.data(), 1, mine.size(), f);
    std::fclose(f);
    chmod(file.c_str(), 0640);
  };
  const auto save = [&](const std::string& path) { Run("filedialog " + path + "\nribbon Image_Clipboard_Save"); };
  const auto kind = [](const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  };
  Load();
  Open();
  size_t boxes = 0;
  const std::u16string not_saved = u"The picture could not be saved; the file is left as it was.";

  {
    SCOPED_TRACE("a full file system");
    write_mine();
    // Files of this process may grow to 1000 bytes only: the picture's
    // 3654 do not fit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    save(file);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(ReadFile(file), mine);
    ASSERT_EQ(Boxes().size(), ++boxes);
    EXPECT_EQ(Boxes().back().text, not_saved);
  }
  const struct {
    const char* name;
    int (*make)(const std::string& path);
    mode_t kind;
  } others[] = {
      {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }, S_IFIFO},
      {"a link to a pipe",
       [](const std::string& p) -> int {
         return mkfifo((p + ".pipe").c_str(), 0600) != 0 ? -1 : symlink((p + ".pipe").c_str(), p.c_str());
       },
       S_IFLNK},
      {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0700); }, S_IFDIR},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    const std::string path = folder + "/other.bmp";
    ASSERT_EQ(other.make(path), 0);
    save(path);
    EXPECT_EQ(kind(path), other.kind);
    ASSERT_EQ(Boxes().size(), ++boxes);
    EXPECT_EQ(Boxes().back().text, not_saved);
    std::remove(path.c_str());
    std::remove((path + ".pipe").c_str());
  }
  {
    SCOPED_TRACE("room for it");
    save(file);
    const std::vector<uint8_t> saved = ReadFile(file);
    ASSERT_EQ(saved.size(), 54u + 120 * 30);
    EXPECT_EQ(saved[0], 'B');
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Boxes().size(), boxes);
  }
  {
    SCOPED_TRACE("a new file");
    // A new file gets what any new file gets under the person's mask.
    const mode_t old_mask = umask(027);
    const std::string fresh = folder + "/new.bmp";
    save(fresh);
    umask(old_mask);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Boxes().size(), boxes);
    std::remove(fresh.c_str());
  }
  std::remove(file.c_str());
  EXPECT_EQ(rmdir(folder.c_str()), 0) << "nothing left beside the file";
}

}  // namespace
}  // namespace pagewright
