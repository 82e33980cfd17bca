// A document's undo list. It owns the pushed records: it calls their undo and
// redo any number of times and their release exactly once, when a record is
// dropped (a new push cuts the redo branch, the list is trimmed to its depth,
// or the list is closed with its document).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pagewright/host/host_records.h"

namespace hostsim {

class UndoList {
 public:
  enum class Call { Undo, Redo, Release };
  // Steps pushed with this flag are an open editor's passing steps: they do
  // not count towards the depth, and they leave the list when the editor
  // closes (DropPassingSteps).
  static constexpr int32_t kPassingFlag = 2;
  // A passing step that comes undone: an editor that took a step back on
  // its own hands it over so that the host's Redo finds it. It joins the
  // head of the redo branch, cutting nothing, and is kept as a passing step.
  static constexpr int32_t kPassingUndoneFlag = 3;
  struct Step {
    std::u16string title;
    int32_t flag;
    UndoItemCallbacks record;
    // Which push made it, counted from 1 over the list's life: a checker
    // tells by it whether the steps it saw are still the ones there.
    uint64_t serial = 0;
  };

  // Runs one callback of a step's record; the host routes it so that nothing
  // reaches a plug-in that is gone.
  using Invoker = std::function<void(const Step& step, Call call)>;

  UndoList() = default;
  UndoList(const UndoList&) = delete;
  UndoList& operator=(const UndoList&) = delete;

  void set_invoker(Invoker invoker) { invoker_ = std::move(invoker); }
  // Most steps kept; older ones are released as new ones come.
  void set_depth(size_t depth);
  size_t depth() const { return depth_; }

  // Drops the redo branch (newest first), appends the step and trims the
  // oldest steps beyond the depth; a step with kPassingUndoneFlag instead
  // becomes the next one to redo.
  void Push(std::u16string title, int32_t flag, const UndoItemCallbacks& record);
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // Each answers false, calling nothing, when there is no step to take.
  bool Undo();
  bool Redo();
  // Releases the passing steps, done or not, newest first; the others stay
  // in their order.
  void DropPassingSteps();
  // Releases every step, newest first, and empties the list.
  void Close();

  // Steps oldest first; the first done_count() of them are done.
  const std::vector<Step>& steps() const { return steps_; }
  size_t done_count() const { return done_; }
  // The serial the next push gets, less one: the pushes so far.
  uint64_t pushes() const { return pushes_; }
  bool busy() const { return busy_ > 0; }

 private:
  // Takes the step by value: a callback may change the list.
  void Invoke(Step step, Call call);

  std::vector<Step> steps_;
  size_t done_ = 0;
  uint64_t pushes_ = 0;
  size_t depth_ = 100;
  int busy_ = 0;
  Invoker invoker_;
};

}  // namespace hostsim
