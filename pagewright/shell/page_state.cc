/*
 * A snapshot of chosen objects of one page. Capture finds each requested object's index with a
 * single walk, clones it and keeps the clone with that index as an Entry. The snapshot owns its
 * clones until DetachAll or TakeAll hands them on, and its destructor destroys whatever it still
 * holds. The two free functions read only the clones, never the page.
 */
#include "pagewright/shell/page_state.h"

#include <algorithm>
#include <utility>

#include "pagewright/host/host_calls.h"
#include "pagewright/path/page_helpers.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/pointer_set.h"

namespace pagewright {

CPW_PageState::CPW_PageState(const CPagewrightApp& app) {
  // Without a current page view the snapshot stays empty.
  if (app.current_page_view != nullptr) Capture(HostPageViewGetPage(app.current_page_view), app.selection);
}

CPW_PageState::CPW_PageState(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects) {
  Capture(HostPageViewGetPage(view), objects);
}

CPW_PageState::~CPW_PageState() {
  // Entries that DetachAll or TakeAll removed are no longer here, so those clones are not
  // destroyed.
  for (const Entry& entry : entries_) HostPageObjectDestroy(entry.clone);
}

// Precondition: the snapshot was made with new.
void CPW_PageState::Release() { delete this; }

void CPW_PageState::Capture(ZPD_Page page, const std::vector<ZPD_PageObject>& objects) {
  if (page == nullptr || objects.empty()) return;
  // One walk of the page finds every object's index, whatever the count;
  // each place gets one entry, in page order.
  PointerSet wanted(objects.size());
  // The set drops duplicates. For objects {A, B, A} it holds two pointers, so each page place gets
  // at most one entry.
  for (ZPD_PageObject object : objects) wanted.Insert(object);
  std::vector<std::pair<int32_t, ZPD_PageObject>> found;
  found.reserve(wanted.size());
  int32_t index = 0;
  // The walk stops once every wanted object has been found, so it need not reach the tail.
  for (ZPD_Position position = HostPageGetHeadPosition(page); position != nullptr && found.size() < wanted.size();
       ++index) {
    const ZPD_PageObject object = HostPageGetObjectAt(page, position);
    if (object != nullptr && wanted.Contains(object)) found.emplace_back(index, object);
    HostPageGetNextObject(page, &position);
  }
  // Counts unique objects the page does not hold. For {A, B, A} with only A on the page, this is 2
  // − 1 = 1.
  missing_ = wanted.size() - found.size();
  entries_.reserve(found.size());
  for (const auto& [at, object] : found) {
    const ZPD_PageObject clone = HostPageObjectClone(object);
    if (clone != nullptr) {
      entries_.push_back(Entry{clone, at});
    } else {
      ++refused_clones_;
    }
  }
}

CPW_PageState::Entry CPW_PageState::GetEntry(int32_t index) const {
  // Count() fits int32_t for any list Capture can build, since indices are int32_t.
  if (index < 0 || index >= Count()) return Entry{nullptr, -1};
  return entries_[static_cast<size_t>(index)];
}

void CPW_PageState::TakeAll(CPW_PageState* other) {
  if (other == nullptr || other == this) return;
  // Ownership of the clones moves here. Clearing the other list keeps its destructor from
  // destroying them a second time. The combined list is not sorted again.
  entries_.insert(entries_.end(), other->entries_.begin(), other->entries_.end());
  other->entries_.clear();
}

// Page y grows upward, so the top is the largest y. Boxes left 10, top 50 and left 5, top 40 give
// (5, 50).
HostPagePoint SnapshotTopLeft(const CPW_PageState& snapshot) {
  HostPagePoint top_left{0, 0};
  for (int32_t i = 0; i < snapshot.Count(); ++i) {
    HostPageRect box{0, 0, 0, 0};
    HostPageObjectGetBBox(&box, snapshot.GetEntry(i).clone);
    if (i == 0) {
      top_left = HostPagePoint{box.left, box.top};
    } else {
      top_left.x = std::min(top_left.x, box.left);
      top_left.y = std::max(top_left.y, box.top);
    }
  }
  return top_left;
}

bool SnapshotHasText(const CPW_PageState& snapshot) {
  for (int32_t i = 0; i < snapshot.Count(); ++i) {
    if (ContainsTextObject(snapshot.GetEntry(i).clone) != 0) return true;
  }
  return false;
}

}  // namespace pagewright
