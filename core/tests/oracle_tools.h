// Helpers of the tests that check against outside tools (the openssl and
// coreutils command lines, Python): a scratch folder, whole files, commands,
// hex text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace oracle {

using Bytes = std::vector<uint8_t>;

// A fresh folder under /tmp, removed with the holder.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/zv_oracle_XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the command through the shell, its output silenced unless asked for;
// true on exit status 0.
inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The command's standard output.
inline std::string Capture(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int code = pclose(pipe);
  if (status) *status = code;
  return out;
}

// Runs Python over the case lines: the checker defines check(words), true
// when the line's words hold; every line must.
inline void ExpectPythonAgrees(const char* checker, const std::string& cases, int count) {
  static const char kDriver[] =
      "\nimport sys\n"
      "checked = bad = 0\n"
      "for line in open(sys.argv[1]):\n"
      "    checked += 1\n"
      "    if not check(line.split()):\n"
      "        bad += 1\n"
      "        if bad <= 10: print('MISMATCH', line.strip())\n"
      "print('checked', checked, 'bad', bad)\n";
  ScratchFolder folder;
  WriteText(folder / "cases", cases);
  WriteText(folder / "check.py", std::string(checker) + kDriver);
  int status = -1;
  const std::string report = Capture("python3 '" + (folder / "check.py") + "' '" + (folder / "cases") + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(report.find("checked " + std::to_string(count) + " bad 0"), std::string::npos) << report;
}

inline Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline std::string ToHex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

// Hex digits, any other characters (colons, white space) skipped.
inline Bytes FromHex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

}  // namespace oracle
