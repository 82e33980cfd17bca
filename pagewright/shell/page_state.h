// Page-state snapshots: copies of page objects with their indices in the
// page's object list (counted from the bottom-most object), from which undo
// records put objects back where they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;

class IPageState {
 public:
  // Deletes the snapshot.
  virtual void Release() = 0;

 protected:
  virtual ~IPageState() = default;
};

class CPW_PageState : public IPageState {
 public:
  struct Entry {
    ZPD_PageObject clone;  // owned by the entry; in no page
    int32_t index;
  };

  CPW_PageState() = default;
  // The selected objects of the application object's current page view.
  explicit CPW_PageState(const CPagewrightApp& app);
  // The given objects of the page view's page.
  CPW_PageState(ZPD_PageView view, const std::vector<ZPD_PageObject>& objects);
  // Destroys every clone it still holds.
  ~CPW_PageState() override;
  CPW_PageState(const CPW_PageState&) = delete;
  CPW_PageState& operator=(const CPW_PageState&) = delete;

  void Release() override;

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // An index outside the list answers an entry without a clone and index -1.
  Entry GetEntry(int32_t index) const;
  // Empties the list without destroying the clones.
  void DetachAll() { entries_.clear(); }
  // Appends the other snapshot's entries in its order and empties it.
  void TakeAll(CPW_PageState* other);
  // False when the host refused to clone an object the page holds: the
  // snapshot could not put that object back.
  bool Complete() const { return refused_clones_ == 0; }
  // False when some object asked for lies in another page or in none: a
  // change of it could not be put back from this snapshot.
  bool HoldsAll() const { return missing_ == 0; }

 private:
  // Objects the page does not hold get no entry; the entries end sorted by
  // index, one per index.
  void Capture(ZPD_Page page, const std::vector<ZPD_PageObject>& objects);

  std::vector<Entry> entries_;
  int32_t refused_clones_ = 0;
  size_t missing_ = 0;
};

// The smallest left and largest top of the clones' boxes; (0, 0) when empty.
HostPagePoint SnapshotTopLeft(const CPW_PageState& snapshot);
// Whether some clone is or holds a text object.
bool SnapshotHasText(const CPW_PageState& snapshot);

}  // namespace pagewright
