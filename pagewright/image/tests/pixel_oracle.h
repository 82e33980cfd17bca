// Runs the numpy oracle (pixel_oracle.py) on buffers and reads what it writes.
#ifndef PAGEWRIGHT_IMAGE_TESTS_PIXEL_ORACLE_H_
#define PAGEWRIGHT_IMAGE_TESTS_PIXEL_ORACLE_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pagewright/image/pixel_simd.h"

namespace pagewright::pixel_test {

// Debian's python3-numpy belongs to the system's interpreter, which a python3
// earlier on PATH may not be.
inline const char* Python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Whether python3 with numpy is present; the oracle tests skip without it
// unless CI is set.
inline bool HaveNumpy() {
  static const bool have =
      std::system((std::string(Python()) + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0;
  return have;
}

#define PIXEL_NEED_NUMPY()                                               \
  do {                                                                   \
    if (!::pagewright::pixel_test::HaveNumpy()) {                        \
      if (std::getenv("CI") != nullptr) FAIL() << "python3-numpy missing"; \
      GTEST_SKIP() << "python3-numpy missing";                           \
    }                                                                    \
  } while (0)

// Writes the inputs one after the other, runs `op` with the JSON params and
// returns the bytes it wrote (empty on failure).
inline std::vector<uint8_t> RunOracle(const std::string& op, const std::string& params,
                                      const std::vector<std::vector<uint8_t>>& inputs) {
  char in_name[] = "/tmp/pixel_oracle_inXXXXXX";
  char out_name[] = "/tmp/pixel_oracle_outXXXXXX";
  const int in_fd = mkstemp(in_name);
  const int out_fd = mkstemp(out_name);
  if (in_fd < 0 || out_fd < 0) return {};
  close(out_fd);
  for (const auto& buf : inputs) {
    if (!buf.empty() && write(in_fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size())) {
      close(in_fd);
      return {};
    }
  }
  close(in_fd);
  const std::string command = std::string(Python()) + " " + PIXEL_ORACLE + " " + op + " '" + params +
                              "' " + in_name + " " + out_name;
  std::vector<uint8_t> out;
  if (std::system(command.c_str()) == 0) {
    std::ifstream f(out_name, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  unlink(in_name);
  unlink(out_name);
  return out;
}

// While it lives, the pixel loops take their portable paths.
struct PortablePaths {
  PortablePaths() { simd::PortableOnly() = true; }
  ~PortablePaths() { simd::PortableOnly() = false; }
  PortablePaths(const PortablePaths&) = delete;
  PortablePaths& operator=(const PortablePaths&) = delete;
};

// While it lives, the pixel loops go no further than their 128-bit paths.
struct Narrow128Paths {
  Narrow128Paths() { simd::Only128Bit() = true; }
  ~Narrow128Paths() { simd::Only128Bit() = false; }
  Narrow128Paths(const Narrow128Paths&) = delete;
  Narrow128Paths& operator=(const Narrow128Paths&) = delete;
};

// Runs f on its own vectorised paths and on the portable ones and gives both
// outcomes.
template <class F>
auto BothPaths(F f) {
  auto vectorised = f();
  PortablePaths portable;
  return std::make_pair(vectorised, f());
}

inline std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Reads four little-endian int32 values at offset.
inline std::vector<int32_t> Ints(const std::vector<uint8_t>& bytes, size_t offset, size_t n) {
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= uint32_t{bytes[offset + 4 * i + k]} << (8 * k);
    v[i] = static_cast<int32_t>(u);
  }
  return v;
}

}  // namespace pagewright::pixel_test

#endif  // PAGEWRIGHT_IMAGE_TESTS_PIXEL_ORACLE_H_
