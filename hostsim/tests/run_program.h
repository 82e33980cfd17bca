// Runs the hostsim program as a person does, in a scratch folder of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hostsim {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/hostsim-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file) << text;
    return file;
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the program as a person does.
inline Outcome RunProgram(const std::vector<std::string>& args, const TempDir& dir) {
  std::string command = HOSTSIM_EXE;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + dir.Path("stdout") + "' 2> '" + dir.Path("stderr") + "'";
  const int status = std::system(command.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.Path("stdout")), slurp(dir.Path("stderr"))};
}

}  // namespace hostsim
