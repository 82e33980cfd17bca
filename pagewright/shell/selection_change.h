// The frame every change of the selected objects runs in: a snapshot of the
// selection before, the change through the host, the page content made
// again, the document marked changed and its views redrawn, a snapshot after
// and one undo step from the two.
#pragma once

#include <cstdint>
#include <functional>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;
class CPW_PageState;

enum class Recording {
  // One step from the snapshot taken here.
  Step,
  // One step from the held preview snapshot when there is one (else the one
  // taken here); the held snapshot is dropped.
  HeldStep,
  // No step: the first preview holds the state before it.
  Preview,
};

// Whether two copies of an object agree in what a change may touch.
using SameObject = std::function<bool(ZPD_PageObject a, ZPD_PageObject b)>;

// Whether some object of `after` differs by `same` from its copy (the one
// at its index) in `before`.
bool SnapshotsDiffer(const CPW_PageState& before, const CPW_PageState& after, const SameObject& same);

// Runs `change` on the current page view. Answers false, and changes
// nothing, without a current page view, or when a step is to be recorded and
// the host refused a copy of some object for its "before" state (its undo
// could not put that object back).
bool ChangeSelection(CPagewrightApp* app, uint32_t title, Recording recording,
                     const std::function<void(ZPD_PageView)>& change);
// The same for a change that may set what the objects already have: with
// every selected object the same by `same` as before the change, nothing is
// redrawn or recorded, and the answer is false; the committing step of a
// preview records none when the objects are back as the preview found them.
bool ChangeSelection(CPagewrightApp* app, uint32_t title, Recording recording,
                     const std::function<void(ZPD_PageView)>& change, const SameObject& same);

// One step as above for a change that may find nothing to do: `change`
// answers whether it changed anything, and only then is the page made again,
// the document marked changed, its views redrawn and the step recorded.
// Answers what `change` answered; false, without running it, where
// ChangeSelection changes nothing.
bool ChangeSelectionIfChanged(CPagewrightApp* app, uint32_t title, const std::function<bool(ZPD_PageView)>& change);

// The format bar shows the selection's common font height after a change
// when it exists and only text objects are selected.
void ShowSelectionFontSize(const CPagewrightApp& app);

}  // namespace pagewright
