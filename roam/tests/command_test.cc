// The roam program as a person runs it: what it refuses before any session
// plays, and the list of sessions expected to fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/roam-command-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Ran {
  int code;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cut off after two minutes, so that a roam waiting on a pipe fails the
// test instead of hanging it.
Ran Roam(const std::vector<std::string>& args, const Scratch& dir, const std::string& environment = "") {
  std::string command = environment + " timeout -k 5 120 " + ROAM_EXE;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + dir.Path("stdout") + "' 2> '" + dir.Path("stderr") + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir.Path("stdout")), Slurp(dir.Path("stderr"))};
}

size_t Entries(const std::string& folder) {
  std::error_code error;
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::end(it);
       ++it) {
    ++count;
  }
  return count;
}

// Each is refused with exit 2 before a session plays, and writes no case.
TEST(RoamCommandTest, RefusesBadArgumentsBeforePlaying) {
  Scratch dir;
  const std::string plugin = PAGEWRIGHT_PLUGIN, out = dir.Path("found");
  const std::string file = dir.Write("a-file", "x");
  const std::string doc = dir.Write("doc.json", R"({"pages": [{"width": 100, "height": 100, "objects": []}]})");
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> cases = {
      {"play", "--plugin", plugin, "--seeds", "1", "--eachh", "1", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "abc", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1,", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "3-1", "--out", out},
      {"play", "--plugin", plugin, "--seconds", "nan", "--out", out},
      {"play", "--plugin", plugin, "--seconds", "-1", "--out", out},
      {"play", "--plugin", plugin, "--seconds", "inf", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--count", "0", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--count", "5x", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--each", "2", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--seeds", "2", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--expected", dir.Path("none"), "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--expected", file, "--out", out},
      {"play", "--plugin", dir.Path("no-such-plugin.so"), "--seeds", "1-12", "--out", out},
      {"play", "--plugin", file, "--seeds", "1-12", "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--count", "5", "--out", file},
      {"replay", "--plugin", plugin, "--doc", file, "--script", file, "--seeds", "1"},
      {"replay", "--plugin", dir.Path("no-such-plugin.so"), "--doc", doc, "--script", file},
      {"docs", file},
      // Pipes are refused, not waited on; a log that cannot be written is
      // refused before the sessions' work would be lost.
      {"play", "--plugin", plugin, "--seeds", "1", "--doc", fifo, "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--expected", fifo, "--out", out},
      {"replay", "--plugin", plugin, "--doc", doc, "--script", fifo},
      {"play", "--plugin", plugin, "--seeds", "1", "--log", dir.Path("no/such/folder/log"), "--out", out},
      {"play", "--plugin", plugin, "--seeds", "1", "--log", fifo, "--out", out},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += " '" + arg + "'";
    SCOPED_TRACE(line);
    const Ran run = Roam(args, dir);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("seed"))) << "a session played";
    EXPECT_EQ(Entries(out), 0u);
  }
  EXPECT_EQ(Slurp(file), "x");
}

// A session known to fail, listed with words of its failure's detail, fails
// as expected: reported, not written as a case, the run passing. Failing
// another way (another kind, or words its detail lacks), or not listed, it
// fails the run and its case is written.
TEST(RoamCommandTest, ASessionExpectedToFailPassesTheRun) {
  Scratch dir;
  // The host flips a pixel of the picture at the first press: undoing every
  // step cannot give the loaded picture back.
  const std::string doc = dir.Write("doc.json", R"({"faults": {"pixelChanged": 1}, "pages": [{"width": 300,
      "height": 300, "objects": [{"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]],
      "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
  const std::vector<std::string> play = {"play",  "--plugin", PAGEWRIGHT_PLUGIN, "--module", "shell", "--seeds",
                                         "1",     "--count",  "60",              "--shrink", "0",     "--doc",
                                         doc};
  const auto with = [&](const std::string& out, const std::string& expected) {
    std::vector<std::string> args = play;
    args.insert(args.end(), {"--out", dir.Path(out)});
    if (!expected.empty()) args.insert(args.end(), {"--expected", dir.Write(out + ".expected", expected)});
    return Roam(args, dir);
  };
  const Ran listed = with("listed", "# faults filed and not yet mended\nshell 1 undo object 0 [image pixels\n");
  EXPECT_EQ(listed.code, 0) << listed.out << listed.err;
  EXPECT_THAT(listed.out, ::testing::HasSubstr("FAILED as expected (object 0 [image pixels) undo: the session's steps "
                                               "undone: page 0 object 0"));
  EXPECT_EQ(Entries(dir.Path("listed")), 0u);

  for (const auto& [out, expected] :
       {std::pair<std::string, std::string>{"other-kind", "shell 1 redo object 0 [image pixels\n"},
        {"other-words", "shell 1 undo a pixel the host changed\n"},
        {"other-seed", "shell 2 undo object 0 [image pixels\n"},
        {"unlisted", ""}}) {
    SCOPED_TRACE(out);
    const Ran run = with(out, expected);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_THAT(run.out, ::testing::HasSubstr("FAILED undo: "));
    EXPECT_TRUE(std::filesystem::exists(dir.Path(out + "/shell-1/script")));
  }
}

// A case whose folder cannot be made (a file of the person's has its name)
// goes to a folder of its own in the temporary folder, said so; the file
// stays and the seeds after it are played.
TEST(RoamCommandTest, ACaseThatCannotGoToItsFolderGoesElsewhereAndTheRunGoesOn) {
  Scratch dir;
  const std::string doc = dir.Write("doc.json", R"({"faults": {"pixelChanged": 1}, "pages": [{"width": 300,
      "height": 300, "objects": [{"type": "image", "format": 24, "pixels": [[16711680, 65280], [255, 16777215]],
      "matrix": [200, 0, 0, 200, 50, 50]}]}]})");
  std::filesystem::create_directories(dir.Path("found"));
  const std::string mine = dir.Write("found/shell-1", "my notes");
  std::filesystem::create_directories(dir.Path("temp"));
  const Ran run = Roam({"play", "--plugin", PAGEWRIGHT_PLUGIN, "--module", "shell", "--seeds", "1-2", "--count", "60",
                        "--shrink", "0", "--doc", doc, "--out", dir.Path("found"), "--log", dir.Path("sessions.log")},
                       dir, "TMPDIR='" + dir.Path("temp") + "'");
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_EQ(Slurp(mine), "my notes");
  EXPECT_THAT(run.err, ::testing::HasSubstr("cannot write the case into " + mine + ": " + mine + " is not a folder"));
  EXPECT_THAT(run.err, ::testing::HasSubstr("the case went to " + dir.Path("temp/roam-shell-1-")));
  EXPECT_THAT(run.out, ::testing::HasSubstr("shell seed 2 "));
  size_t cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("temp"))) {
    EXPECT_TRUE(std::filesystem::exists(entry.path() / "script"));
    ++cases;
  }
  EXPECT_EQ(cases, 1u);
  EXPECT_THAT(Slurp(dir.Path("sessions.log")), ::testing::HasSubstr("# shell seed 2 "));
}

}  // namespace
