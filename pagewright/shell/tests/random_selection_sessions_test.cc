// Random sessions of a person selecting on two pages (through an Undo under a
// held press too), nudging, copy-dragging and using the clipboard, with every
// action's own undo and redo checked and no step left that changes nothing.
#include "pagewright/path/tests/random_person.h"

namespace pagewright::testing {
namespace {

TEST_F(RandomPersonTest, SelectionSessionsOnTwoPagesKeepEveryStepAndEveryStepChangesSomething) {
  PlaySeeds(RandomPerson::Mix::Shell, {1, 2, 3, 5, 8, 13, 21, 34});
}

}  // namespace
}  // namespace pagewright::testing
