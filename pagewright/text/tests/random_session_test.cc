// Random person's sessions over pages of text, played by the random-session
// driver (roam) through the real plug-in: texts opened with a double click
// or placed with the add-text tool, typing in many scripts (the characters
// typed must reach the pages), the format bar, the text editor's menus and
// ribbon, the clipboard, the host's undo and redo mid-edit. No host fault;
// undoing every step gives the loaded pages, each redo the pages its undo
// started from. A failure is shrunk to a script.
#include <gtest/gtest.h>

#include <string>

#include "roam/roam.h"

namespace pagewright {
namespace {

TEST(TextRandomSessionTest, TypedTextArrivesAndEveryStepUndoesAndRedoes) {
  // Simple fonts in three encodings, composite CJK across and down, turned
  // and mirrored text, the classic menus.
  for (const char* name : {"letter", "cjk", "rotated", "classic"}) {
    for (const uint64_t seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
      EXPECT_EQ(roam::PlayOrExplain(PAGEWRIGHT_PLUGIN, roam::MakeDocument(name), "text", seed, 200), "");
    }
  }
}

}  // namespace
}  // namespace pagewright
