/*
 * Keeps a document's undo steps in one vector with a cursor, done_: the steps before it are done
 * and the steps from it on form the redo branch. Every removal takes the step out of the vector
 * first and only then hands it to Invoke with Call::Release, and busy_ counts the invocations that
 * are running.
 */
#include "hostsim/undo_list.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace hostsim {

// With no invoker set nothing is called, but the caller has already removed the step from the
// list.
void UndoList::Invoke(Step step, Call call) {
  if (!invoker_) return;
  ++busy_;
  invoker_(step, call);
  --busy_;
}

void UndoList::set_depth(size_t depth) {
  // A depth of 0 becomes 1, and passing steps are not counted: with depth 2 and steps A, P
  // (passing), B, C, only A is released, leaving P, B, C.
  depth_ = depth == 0 ? 1 : depth;
  size_t kept = 0;
  for (const Step& step : steps_) kept += step.flag != kPassingFlag ? 1 : 0;
  while (kept > depth_) {
    const auto oldest = std::find_if(steps_.begin(), steps_.end(),
                                     [](const Step& step) { return step.flag != kPassingFlag; });
    const size_t index = static_cast<size_t>(oldest - steps_.begin());
    Step dropped = std::move(*oldest);
    steps_.erase(oldest);
    // Removing a done step moves the cursor back, so done_ still marks the same boundary.
    if (index < done_) --done_;
    --kept;
    Invoke(std::move(dropped), Call::Release);
  }
}

void UndoList::DropPassingSteps() {
  for (size_t i = steps_.size(); i-- > 0;) {
    // Walking back from the end keeps the lower indices valid after an erase; the size check
    // covers a release callback that shrank the list.
    if (i >= steps_.size() || steps_[i].flag != kPassingFlag) continue;
    Step dropped = std::move(steps_[i]);
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < done_) --done_;
    Invoke(std::move(dropped), Call::Release);
  }
}

void UndoList::Push(std::u16string title, int32_t flag, const UndoItemCallbacks& record) {
  if (flag == kPassingUndoneFlag) {
    // Placed at done_ with done_ unchanged, the step becomes the next redo and nothing is cut.
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(done_), Step{std::move(title), kPassingFlag, record, ++pushes_});
    return;
  }
  // Each step leaves the list before its release runs, so a callback that
  // looks at the list never sees a released record.
  while (steps_.size() > done_) {
    Step dropped = std::move(steps_.back());
    steps_.pop_back();
    Invoke(std::move(dropped), Call::Release);
  }
  steps_.push_back(Step{std::move(title), flag, record, ++pushes_});
  done_ = steps_.size();
  set_depth(depth_);
}

bool UndoList::Undo() {
  if (!CanUndo()) return false;
  --done_;
  Invoke(steps_[done_], Call::Undo);
  return true;
}

bool UndoList::Redo() {
  if (!CanRedo()) return false;
  ++done_;
  Invoke(steps_[done_ - 1], Call::Redo);
  return true;
}

void UndoList::Close() {
  while (!steps_.empty()) {
    Step step = std::move(steps_.back());
    steps_.pop_back();
    Invoke(std::move(step), Call::Release);
  }
  done_ = 0;
}

}  // namespace hostsim
