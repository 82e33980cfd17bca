// Where `hostsim run` writes, as a person names it: a device or a pipe is
// written through and stays what it is, "-" is the standard output, a
// read-only file is left alone, and an output that is one of the run's
// inputs is refused, however its path is spelt.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/run_command.h"
#include "hostsim/tests/run_program.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;
using ::testing::HasSubstr;

constexpr char kOutputsDocument[] =
    R"({"pages": [{"width": 200, "height": 200, "objects": [{"type": "path", "path": "M 10 10 L 90 90"}]}]})";

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t KindOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Runs `hostsim run --plugin PLUGIN ARGS` through the shell in the folder,
// with what comes before and after it on the line; cut off after a minute,
// so that a program waiting on a pipe fails the test instead of hanging it.
Outcome RunInFolder(const TempDir& dir, const std::string& args, const std::string& before = "",
                    const std::string& after = "") {
  const std::string line = "cd '" + dir.Path("") + "' || exit 1; " + before + "timeout -k 5 60 '" + HOSTSIM_EXE +
                           "' run --plugin '" + PAGEWRIGHT_PLUGIN + "' " + args + " > stdout 2> stderr" + after;
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(dir.Path("stdout")), FileText(dir.Path("stderr"))};
}

TEST(RunOutputsTest, AnOutputThatIsAnInputIsRefusedHoweverSpelt) {
  TempDir dir;
  const std::string doc = dir.Write("doc.json", kOutputsDocument);
  const std::string script = dir.Write("script.txt", "tool Pagewright_SelectTool\n");
  ASSERT_EQ(::symlink("doc.json", dir.Path("link.json").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0700), 0);
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--doc doc.json --out link.json", "--out link.json is the document doc.json"},
      {"--doc doc.json --script script.txt --out sub/../script.txt", "sub/../script.txt is the script script.txt"},
      {"--doc doc.json --out r.json --png ./doc.json", "--png ./doc.json is the document doc.json"},
      {"--doc doc.json --out r.json --script " + dir.Write("snap.txt", "snapshot " + dir.Path("sub/../link.json")),
       "script line 1: " + dir.Path("sub/../link.json") + " is the document doc.json"},
      {"--doc doc.json --out r.json --script " +
           dir.Write("clip.txt", "clipboard text hello\nclipboard get link.json CF_UNICODETEXT\n"),
       "script line 2: link.json is the document doc.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome run = RunInFolder(dir, c.args);
    EXPECT_EQ(run.code, kRunBadInput);
    EXPECT_THAT(run.err, HasSubstr(c.message + " this run reads: an output never replaces an input"));
    EXPECT_EQ(FileText(doc), kOutputsDocument);
    EXPECT_EQ(FileText(script), "tool Pagewright_SelectTool\n");
    EXPECT_EQ(KindOf(dir.Path("link.json")), S_IFLNK);
  }

  // A page image written with --images into the document's own folder
  // would replace the picture it was read from.
  const std::string ppm("P6\n1 1\n255\n\x10\x20\x30", 14);
  std::ofstream(dir.Path("page1-object1.png"), std::ios::binary) << ppm;
  dir.Write("image.json", R"({"pages": [{"width": 50, "height": 50, "objects": [
      {"type": "image", "pixels": "page1-object1.png", "matrix": [10, 0, 0, 10, 5, 5]}]}]})");
  const Outcome images = RunInFolder(dir, "--doc image.json --out r.json --images .");
  EXPECT_EQ(images.code, kRunBadInput);
  EXPECT_THAT(images.err, HasSubstr("is the page image ./page1-object1.png this run reads"));
  EXPECT_EQ(FileText(dir.Path("page1-object1.png")), ppm);
}

TEST(RunOutputsTest, DevicesAndPipesAreWrittenThroughAndStay) {
  TempDir dir;
  dir.Write("doc.json", kOutputsDocument);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);

  // A reader that opens the pipe after hostsim started is waited for.
  const std::string then_wait = "; code=$?; wait; exit $code";
  const Outcome piped =
      RunInFolder(dir, "--doc doc.json --out fifo", "(sleep 1; timeout 60 cat fifo > copy) & ", then_wait);
  EXPECT_EQ(piped.code, kRunClean) << piped.err;
  EXPECT_EQ(KindOf(dir.Path("fifo")), S_IFIFO);
  EXPECT_EQ(json::parse(FileText(dir.Path("copy")))["document"]["pages"].size(), 1u);
  const Outcome picture =
      RunInFolder(dir, "--doc doc.json --out r.json --png fifo", "timeout 60 cat fifo > copy.png & ", then_wait);
  EXPECT_EQ(picture.code, kRunClean) << picture.err;
  EXPECT_EQ(FileText(dir.Path("copy.png")).substr(1, 3), "PNG");
  // Nobody reads it: the write fails, and nothing waits for ever.
  const Outcome unread = RunInFolder(dir, "--doc doc.json --out fifo");
  EXPECT_EQ(unread.code, kRunBadInput);
  EXPECT_THAT(unread.err, HasSubstr("no process reads the pipe fifo"));
  EXPECT_EQ(KindOf(dir.Path("fifo")), S_IFIFO);

  // A node of the null device where the test may make one (as root).
  if (::mknod(dir.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const Outcome device = RunInFolder(dir, "--doc doc.json --out null --png null");
    EXPECT_EQ(device.code, kRunClean) << device.err;
    EXPECT_EQ(KindOf(dir.Path("null")), S_IFCHR);
  }

  // "-": the result alone on the standard output.
  const Outcome standard = RunInFolder(dir, "--doc doc.json --out -");
  EXPECT_EQ(standard.code, kRunClean) << standard.err;
  EXPECT_EQ(json::parse(standard.out)["document"]["pages"].size(), 1u);
  // /dev/stdout: where the standard output stands, after what went before.
  const Outcome named = RunInFolder(dir, "--doc doc.json --out /dev/stdout");
  EXPECT_EQ(named.code, kRunClean) << named.err;
  ASSERT_EQ(named.out.rfind("plug-in \"", 0), 0u) << named.out.substr(0, 100);
  EXPECT_EQ(json::parse(named.out.substr(named.out.find("\n{") + 1))["document"]["pages"].size(), 1u);
  EXPECT_EQ(KindOf(dir.Path("stdout")), S_IFREG);
}

TEST(RunOutputsTest, ReadOnlyFilesAreLeftAlone) {
  TempDir dir;
  dir.Write("doc.json", R"({"pages": [{"width": 50, "height": 50, "objects": [
      {"type": "image", "format": 24, "pixels": [[255]], "matrix": [10, 0, 0, 10, 5, 5]}]}]})");
  ASSERT_EQ(::mkdir(dir.Path("images").c_str(), 0700), 0);
  for (const char* name : {"kept.json", "kept.png", "images/page1-object1.png"}) {
    dir.Write(name, "mine");
    ASSERT_EQ(::chmod(dir.Path(name).c_str(), 0444), 0);
  }
  for (const char* args : {"--doc doc.json --out kept.json", "--doc doc.json --out r.json --png kept.png",
                           "--doc doc.json --out r.json --images images"}) {
    SCOPED_TRACE(args);
    const Outcome run = RunInFolder(dir, args);
    EXPECT_EQ(run.code, kRunBadInput);
    EXPECT_THAT(run.err, HasSubstr("may not replace"));
  }
  for (const char* name : {"kept.json", "kept.png", "images/page1-object1.png"}) EXPECT_EQ(FileText(dir.Path(name)), "mine");
}

TEST(RunOutputsTest, APipeGivenAsThePlugInIsRefusedAtOnce) {
  TempDir dir;
  dir.Write("doc.json", kOutputsDocument);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  const std::string line = "cd '" + dir.Path("") + "' || exit 1; timeout -k 5 60 '" + HOSTSIM_EXE +
                           "' run --plugin fifo --doc doc.json --out r.json > stdout 2> stderr";
  const int status = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kRunPlugInFaults);
  EXPECT_THAT(FileText(dir.Path("stderr")), HasSubstr("cannot load ./fifo: not a regular file"));
}

}  // namespace
}  // namespace hostsim
