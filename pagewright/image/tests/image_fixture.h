// A simulated host with a plug-in bound to it, so that the image editor's
// Host... calls reach it; and the numpy oracle of expected masks.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/tests/test_plugin.h"
#include "pagewright/host/host_calls.h"

namespace pagewright::testing {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host_.LoadPlugIn(&hostsim_test::TestPlugIn::Main)); }
  void TearDown() override {
    host_.UnloadPlugIn();
    EXPECT_TRUE(host_.errors().empty()) << ::testing::PrintToString(host_.errors());
  }
  // A new bitmap of the format holding the rows' bytes.
  static ZPD_Bitmap Make(int32_t width, int32_t height, int32_t format,
                         const std::vector<std::vector<uint8_t>>& rows = {}) {
    ZPD_Bitmap bitmap = HostBitmapNew();
    EXPECT_EQ(HostBitmapCreate(bitmap, width, height, format), 1);
    for (size_t y = 0; y < rows.size(); ++y) HostBitmapSetScanline(bitmap, static_cast<int32_t>(y), rows[y].data());
    return bitmap;
  }
  // Every pixel's stored value, row by row.
  static std::vector<uint32_t> Pixels(ZPD_Bitmap bitmap) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < HostBitmapGetHeight(bitmap); ++y) {
      for (int32_t x = 0; x < HostBitmapGetWidth(bitmap); ++x) out.push_back(HostBitmapGetPixel(bitmap, x, y));
    }
    return out;
  }

  hostsim_test::TestPlugIn plugin_;
  hostsim::Host host_;
};

// Answers of the numpy oracle (tests/mask_oracle.py), one line of integers a
// request; empty when it cannot run.
inline std::vector<std::vector<long>> AskOracle(const std::vector<std::string>& requests) {
  // A file of its own: ctest runs the oracle's tests side by side.
  std::string input = ::testing::TempDir() + "mask_oracle_XXXXXX";
  const int fd = mkstemp(input.data());
  std::vector<std::vector<long>> answers;
  if (fd < 0) return answers;
  if (FILE* file = fdopen(fd, "w")) {
    for (const std::string& r : requests) std::fprintf(file, "%s\n", r.c_str());
    std::fclose(file);
  } else {
    close(fd);
  }
  const std::string command = "/usr/bin/python3 '" + std::string(ZV_MASK_ORACLE) + "' < '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answers;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    std::istringstream words(line);
    answers.emplace_back();
    for (long v; words >> v;) answers.back().push_back(v);
    line.clear();
  }
  pclose(pipe);
  std::remove(input.c_str());
  return answers;
}

}  // namespace pagewright::testing
