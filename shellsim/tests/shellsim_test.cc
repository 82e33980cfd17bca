// The program shellsim, run as a person runs it, on a registry file of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Exit status and the merged stdout and stderr of one run; the status is -1 when the program did
// not exit normally.
struct Outcome {
  int status;
  std::string out;
};

class ShellsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/shellsim_test.XXXXXX";
    folder_ = mkdtemp(pattern);
    // The module is a symlink two levels down; the tests later write the program the handler
    // starts into inst/, one level above the module's folder.
    module_ = folder_ + "/inst/ext/libsendpdf.so";
    std::system(("mkdir -p " + folder_ + "/inst/ext " + folder_ + "/tmp").c_str());
    ASSERT_EQ(::symlink(SENDPDF_LIBRARY, module_.c_str()), 0);
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

  Outcome Shellsim(const std::string& args) {
    // Each run gets the temp folder as working directory, its own registry file and TMPDIR, so
    // runs share state only through registry.reg; 2>&1 brings error text into out.
    const std::string command = "cd " + folder_ + " && ZV_REGISTRY_FILE=" + folder_ + "/registry.reg TMPDIR=" +
                                folder_ + "/tmp " + SHELLSIM_EXE + " " + args + " 2>&1";
    Outcome run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  std::string folder_;
  std::string module_;
};

TEST_F(ShellsimTest, RegistersShowsAndInvokesTheMenu) {
  // Before registration the menu command exits 1; the same check after unregister shows the
  // registration is gone.
  EXPECT_EQ(Shellsim("menu inst/ext/libsendpdf.so a.txt").status, 1);  // not registered yet
  Outcome run = Shellsim("register inst/ext/libsendpdf.so");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "DllRegisterServer: 0x00000000\n");

  run = Shellsim("menu inst/ext/libsendpdf.so report.PDF notes.txt archive.zip");
  EXPECT_EQ(run.status, 0);
  // 0x00000004 is printed for QueryContextMenu yet the exit status is 0, since Succeeded accepts
  // it; the three items sit at offsets 1 to 3, ids 101 to 103.
  EXPECT_EQ(run.out,
            "handler Zelvo_ConvertToPDF {C5269811-4A29-4818-A4BB-111F9FC63A5F}, threading model Apartment\n"
            "Initialize: 0x00000000\n"
            "QueryContextMenu: 0x00000004\n"
            "  0  id 101 (offset 1)  separator\n"
            "  1  id 102 (offset 2)  \"Convert to PDF in Zelvo KestravPDF\"  bitmap 16x16, 24 bits, both check states\n"
            "  2  id 103 (offset 3)  \"Combine supported files in Zelvo KestravPDF...\"  bitmap 16x16, 24 bits, both "
            "check states\n");

  // The script writes its arguments one per line to record.part and then renames it, so the poll
  // below never reads a half-written record.
  std::ofstream(folder_ + "/inst/Zelvo KestravPDF.exe")
      << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << folder_ << "/record.part\nmv " << folder_ << "/record.part "
      << folder_ << "/record\n";
  std::system(("chmod +x '" + folder_ + "/inst/Zelvo KestravPDF.exe'").c_str());
  // Offset 3 is the combine item, so the first recorded argument is -combinetopdf and the second a
  // file under the run's TMPDIR.
  run = Shellsim("invoke inst/ext/libsendpdf.so 3 report.PDF notes.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("InvokeCommand(3): 0x00000000\n"), std::string::npos) << run.out;
  // InvokeCommand can return before the program has written its record, so the test polls for up
  // to 20 seconds for the renamed file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (access((folder_ + "/record").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream record(folder_ + "/record");
  std::string line;
  std::getline(record, line);
  EXPECT_EQ(line, "-combinetopdf");
  std::getline(record, line);
  // folder_.size() + 8 covers the folder and "/tmp/zel", eight characters, so only the start of
  // the file's name is checked.
  EXPECT_EQ(line.substr(0, folder_.size() + 8), folder_ + "/tmp/zel");

  // A verb the handler does not know prints 0x80070057 and exits 1.
  run = Shellsim("invoke inst/ext/libsendpdf.so convert report.PDF");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("InvokeCommand(convert): 0x80070057\n"), std::string::npos) << run.out;

  EXPECT_EQ(Shellsim("unregister inst/ext/libsendpdf.so").out, "DllUnregisterServer: 0x00000000\n");
  EXPECT_EQ(Shellsim("menu inst/ext/libsendpdf.so a.txt").status, 1);
  // After the machine-wide entries are removed, a per-user registration alone brings the menu
  // back.
  EXPECT_EQ(Shellsim("register --user inst/ext/libsendpdf.so").out, "DllInstall(TRUE, \"user\"): 0x00000000\n");
  EXPECT_EQ(Shellsim("menu inst/ext/libsendpdf.so a.txt").status, 0);
  EXPECT_EQ(Shellsim("unregister --user inst/ext/libsendpdf.so").status, 0);
}

// A machine-wide registration after a per-user one is the machine's own: it
// outlives the per-user one's removal.
TEST_F(ShellsimTest, MachineRegistrationAfterAPerUserOneStays) {
  EXPECT_EQ(Shellsim("register --user inst/ext/libsendpdf.so").status, 0);
  EXPECT_EQ(Shellsim("register inst/ext/libsendpdf.so").status, 0);
  std::ifstream in(folder_ + "/registry.reg");
  std::stringstream registry;
  registry << in.rdbuf();
  EXPECT_NE(registry.str().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{C5269811-4A29-4818-A4BB-111F9FC63A5F}"
                                "\\InprocServer32]"),
            std::string::npos)
      << registry.str();
  // Removing the per-user entries must leave the machine-wide ones, so the menu still shows the
  // convert item.
  EXPECT_EQ(Shellsim("unregister --user inst/ext/libsendpdf.so").status, 0);
  const Outcome run = Shellsim("menu inst/ext/libsendpdf.so a.txt");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Convert to PDF"), std::string::npos) << run.out;
}

// A Linux name that is not UTF-8 cannot be handed on as a Windows name: such
// a file is left out of the selection, and only the others are counted.
TEST_F(ShellsimTest, NamesThatAreNotUtf8AreLeftOut) {
  ASSERT_EQ(Shellsim("register inst/ext/libsendpdf.so").status, 0);
  // The byte \xE9 on its own is not valid UTF-8; the shell command below rebuilds the same name
  // with printf's octal escape 351.
  std::ofstream(folder_ + "/caf\xE9.txt") << "x";
  Outcome run = Shellsim("menu inst/ext/libsendpdf.so \"$(printf 'caf\\351.txt')\"");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("left out of the selection"), std::string::npos) << run.out;
  // With its only file left out, Initialize reports 0x80070057, yet the menu query still succeeds
  // and the run exits 0.
  EXPECT_NE(run.out.find("Initialize: 0x80070057\nQueryContextMenu: 0x00000000\n"), std::string::npos) << run.out;

  // This script copies its second argument, the list file, to list.part and renames it to list.
  std::ofstream(folder_ + "/inst/Zelvo KestravPDF.exe")
      << "#!/bin/sh\ncp \"$2\" " << folder_ << "/list.part\nmv " << folder_ << "/list.part " << folder_ << "/list\n";
  std::system(("chmod +x '" + folder_ + "/inst/Zelvo KestravPDF.exe'").c_str());
  // Offset 2 is the convert item; the name that is not UTF-8 is dropped, so plain.txt alone should
  // reach the list.
  run = Shellsim("invoke inst/ext/libsendpdf.so 2 \"$(printf 'caf\\351.txt')\" plain.txt");
  EXPECT_NE(run.out.find("InvokeCommand(2): 0x00000000\n"), std::string::npos) << run.out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (access((folder_ + "/list").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream list(folder_ + "/list", std::ios::binary);
  std::stringstream bytes;
  bytes << list.rdbuf();
  std::string expected;
  // Each ASCII character of the path is followed by a zero byte, as UTF-16 little-endian spells
  // it, so "/t" becomes '/', 0, 't', 0; no terminator is expected.
  for (char c : folder_ + "/plain.txt") expected += std::string{c, '\0'};
  EXPECT_EQ(bytes.str(), expected);
}

TEST_F(ShellsimTest, RefusesWhatItCannotDo) {
  // Usage errors exit 2 and load failures 1: a bare register, an unknown flag, menu with no file
  // and invoke with no file all stop before anything is loaded.
  EXPECT_EQ(Shellsim("").status, 2);
  EXPECT_EQ(Shellsim("register").status, 2);
  EXPECT_EQ(Shellsim("register --all x.so").status, 2);
  EXPECT_EQ(Shellsim("menu x.so").status, 2);
  EXPECT_EQ(Shellsim("invoke x.so 2").status, 2);
  const Outcome run = Shellsim("register missing.so");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("cannot load"), std::string::npos);
}

}  // namespace
