// Locating the real files from outside (../shared/testdata beside the checkout).
// Every test that reads them goes through here, so a user's clone without the
// folder skips them and CI, which must have it, fails instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testdata {

// The folders are the build tree's, compiled once in testdata.cc: sources that
// include this header then do not depend on where the checkout lies, and a
// clone in another folder reuses their cached objects.
std::string Dir();

inline std::string Path(const std::string& relative) { return Dir() + "/" + relative; }

bool Present();

// The file's bytes; none when it cannot be read.
std::vector<uint8_t> Read(const std::string& relative);

// Our own small fixtures, kept in the project's testdata/ folder.
std::string FixturePath(const std::string& relative);

}  // namespace testdata

// Skips the test when something it needs from outside the project (a tool,
// a system file) is missing; fails it when CI is set, where scripts/setup has
// installed every one, so a lost package cannot pass as a skipped check.
// `what` names it for the message.
#define ZV_REQUIRE(present, what)                                              \
  do {                                                                         \
    if (!(present)) {                                                          \
      if (std::getenv("CI") != nullptr) FAIL() << (what) << " missing under CI"; \
      GTEST_SKIP() << (what) << " missing";                                    \
    }                                                                          \
  } while (0)

// Skips the test when the folder is absent; fails it when CI is set.
#define ZV_REQUIRE_TESTDATA() ZV_REQUIRE(testdata::Present(), "test data folder " + testdata::Dir())
