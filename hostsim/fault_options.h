// Faults the host makes on purpose when a document asks for them (its
// "faults" object), so that a checker of sessions can be seen to catch each
// kind of fault it exists for. Every fault is off unless asked for; none is
// anything a real host does.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hostsim {

class Document;
class Host;

class FaultOptions {
 public:
  // Each a count from 1: the Nth event of its kind goes wrong; 0 for never.
  struct Counts {
    int64_t undo_ignored = 0;    // the Nth undo the host runs never reaches the step's record
    int64_t redo_ignored = 0;    // likewise the Nth redo
    int64_t typed_dropped = 0;   // the Nth character typed is lost
    int64_t typed_twice = 0;     // the Nth character typed comes twice
    int64_t stray_step = 0;      // as the Nth edit ends, a step of that edit is pushed after it
    int64_t pixel_left = 0;      // after the Nth undo, a pixel of the first image stays changed
    int64_t pixel_changed = 0;   // the Nth button press changes a pixel of the first image, with no step
    // after the Nth undo while the document shows a view pane (an image
    // editor's), the pane's first picture shows one pixel changed
    int64_t pane_pixel_left = 0;
    int64_t noop_step = 0;  // the Nth button press pushes a page step whose undo and redo do nothing
  };

  // Reads the file's "faults" object, if any; false with *error naming the
  // field for a malformed one.
  bool Read(const nlohmann::ordered_json& file, std::string* error);
  const Counts& counts() const { return counts_; }
  bool any() const;

  // Each notes one event of its kind and answers whether it is the one to
  // go wrong.
  bool UndoIgnored() { return Hit(counts_.undo_ignored, &undos_); }
  bool RedoIgnored() { return Hit(counts_.redo_ignored, &redos_); }
  bool PixelLeft() { return Hit(counts_.pixel_left, &undos_left_); }
  // Both count the same characters.
  bool TypedDropped() { return Hit(counts_.typed_dropped, &typed_); }
  bool TypedTwice() const { return typed_ == counts_.typed_twice; }
  bool StrayStep() { return Hit(counts_.stray_step, &edits_ended_); }
  bool PixelChanged() { return Hit(counts_.pixel_changed, &presses_); }
  bool NoopStep() { return Hit(counts_.noop_step, &noop_presses_); }
  bool PanePixelLeft() { return pane_pixel_shown_ = pane_pixel_shown_ || Hit(counts_.pane_pixel_left, &pane_undos_); }
  // Since that undo.
  bool PanePixelShown() const { return pane_pixel_shown_; }

 private:
  static bool Hit(int64_t at, int64_t* seen) { return ++*seen == at; }

  Counts counts_;
  int64_t undos_ = 0, redos_ = 0, undos_left_ = 0, typed_ = 0, edits_ended_ = 0, presses_ = 0, pane_undos_ = 0,
          noop_presses_ = 0;
  bool pane_pixel_shown_ = false;
};

// What the faults do to the host's state.
// A pixel of the first image on the document's pages, changed (its pixels
// replaced by a copy with one byte flipped); false when there is none.
bool ChangeFirstImagePixel(Document* document);
// A step of an edit pushed on the document after the edit ended: a record
// whose undo and redo do nothing.
void PushStrayEditStep(Host* host, Document* document);
// A page step whose undo and redo do nothing; pushed after an undo, it cuts
// the redo branch.
void PushNoopStep(Host* host, Document* document);

// Around each action a script runs: notes whether the active document had an
// edit open before, and after it makes the faults due.
class FaultsAroundAction {
 public:
  FaultsAroundAction(Host* host, const std::string& verb);
  ~FaultsAroundAction();
  FaultsAroundAction(const FaultsAroundAction&) = delete;
  FaultsAroundAction& operator=(const FaultsAroundAction&) = delete;

 private:
  Host* host_;
  Document* document_ = nullptr;
  bool press_ = false;
  bool edit_open_ = false;
};

}  // namespace hostsim
