/*
 * Replays one series of registry calls on the in-memory TreeRegistry and on a FileRegistry in a
 * fresh directory. Each transcript must equal the recorded one exactly, and the tree must leave no
 * handles open.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/registry_file.h"
#include "platform/registry_tree.h"
#include "platform/tests/conformance/registry_conformance.h"

namespace platform {
namespace {

// The stand-in stores answer the recorded series as the system registry did.
TEST(RegistryConformance, StandInStoresMatchTheSystemRegistry) {
  // Binary mode keeps the recorded line endings for the exact comparison.
  std::ifstream in(std::string(ZV_SOURCE_DIR) + "/platform/tests/conformance/registry_transcript.txt", std::ios::binary);
  ASSERT_TRUE(in) << "recorded transcript missing";
  std::stringstream recorded;
  recorded << in.rdbuf();

  TreeRegistry tree;
  EXPECT_EQ(RegistryTranscript(tree, kCurrentUser, u"Software\\ZelvoConformance"), recorded.str());
  EXPECT_EQ(tree.OpenHandleCount(), 0u);

  // mkdtemp fills in the X's and creates the directory, so the file store starts empty.
  char dir[] = "/tmp/zvreg-conformance-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string error;
  auto file = FileRegistry::Open(std::string(dir) + "/r.reg", &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(RegistryTranscript(*file, kCurrentUser, u"Software\\ZelvoConformance"), recorded.str());
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
}  // namespace platform
