// Random sessions of a person drawing, editing and clipping paths, with every
// action's own undo and redo checked and no step left that changes nothing.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "pagewright/path/tests/random_person.h"

namespace pagewright::testing {
namespace {

TEST_F(RandomPersonTest, PathSessionsKeepEveryStepAndEveryStepChangesSomething) {
  PlaySeeds(RandomPerson::Mix::Path, {1, 2, 3, 5, 8, 13, 21, 34});
}

// Replays a failing session's script (the file REPLAY_SCRIPT names, its
// actions between "#" lines) and names what broke the property at its end.
TEST_F(RandomPersonTest, DISABLED_Replay) {
  const char* file = std::getenv("REPLAY_SCRIPT");
  if (file == nullptr) GTEST_SKIP() << "REPLAY_SCRIPT names no script";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::cout << "FOUND:" << Replay(text.str()) << "\n";
}
}  // namespace
}  // namespace pagewright::testing
