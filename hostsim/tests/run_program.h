// Runs the hostsim program as a person does, in a scratch folder of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

// How long a run may take before it is stopped: a run that hangs (a mend
// reverted, a loop that never ends) fails its test instead of holding it.
inline constexpr int kProgramSeconds = 240;

// Runs the program as a person does; a run stopped at the time limit gives
// code 124 and says so in its standard error.
inline Outcome RunProgram(const std::vector<std::string>& args, const TempDir& dir) {
  std::string command = "timeout -k 10 " + std::to_string(kProgramSeconds) + " " + HOSTSIM_EXE;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + dir.Path("stdout") + "' 2> '" + dir.Path("stderr") + "'";
  const int status = std::system(command.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.Path("stdout")), slurp(dir.Path("stderr"))};
  if (outcome.code == 124 || outcome.code == 137) {
    outcome.err += "\n(stopped after " + std::to_string(kProgramSeconds) + " s)";
  }
  return outcome;
}

// The picture decoded by netpbm's pngtopnm, not by our own reader: 0xRRGGBB
// of a pixel, or -1 outside it or when the file does not decode.
class DecodedPicture {
 public:
  DecodedPicture(const std::string& png, const TempDir& dir) {
    const std::string ppm = dir.Path("picture.ppm");
    if (std::system(("pngtopnm '" + png + "' > '" + ppm + "' 2> /dev/null").c_str()) != 0) return;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> width_ >> height_ >> max;
    in.get();
    if (magic != "P6" || max != 255 || width_ <= 0 || height_ <= 0) return;
    rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
    in.read(reinterpret_cast<char*>(rgb_.data()), static_cast<std::streamsize>(rgb_.size()));
    if (!in) rgb_.clear();
  }
  bool ok() const { return !rgb_.empty(); }
  int32_t At(int x, int y) const {
    if (!ok() || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    const uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgb_;
};

}  // namespace hostsim
