// Undo records of changes to page objects, and their hand-over to the
// document's undo list. A record is built after the change is done, pushed
// once, and then belongs to the host, which calls Undo and Redo any number of
// times and Release exactly once.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_state.h"

namespace pagewright {

class CPagewrightApp;

// What the service object hands to the modules for a record; it has no
// operations of its own.
class IUndoItem {
 protected:
  virtual ~IUndoItem() = default;
};

class IPWUndoItem {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Deletes the record (a group: its members first).
  virtual void Release() = 0;

 protected:
  virtual ~IPWUndoItem() = default;
};

// The record behind a handle, and the handle of a record; null for null.
IPWUndoItem* UndoRecordOf(IUndoItem* item);
IUndoItem* UndoHandleOf(IPWUndoItem* record);

enum : int32_t {
  kUndoModeAdded = 0,    // state B holds the objects added
  kUndoModeRemoved = 1,  // state A holds the objects removed
  kUndoModeChanged = 2,  // state A before, state B after
};

class CPWUndoItem : public IPWUndoItem, public IUndoItem {
 public:
  // Takes every entry of the snapshots given (either may be null); the
  // caller keeps and deletes the emptied snapshots.
  CPWUndoItem(CPagewrightApp* app, ZPD_PageView view, CPW_PageState* before, CPW_PageState* after, int32_t mode);

  void Undo() override;
  void Redo() override;
  void Release() override { delete this; }

  const CPW_PageState& state_a() const { return state_a_; }
  const CPW_PageState& state_b() const { return state_b_; }
  int32_t mode() const { return mode_; }

 private:
  ~CPWUndoItem() override = default;
  void Replay(bool undo);

  CPagewrightApp* app_;
  ZPD_PageView view_;
  CPW_PageState state_a_;
  CPW_PageState state_b_;
  int32_t mode_;
};

// Several records as one step; the group owns its members.
class CPWGroupUndoItem : public IPWUndoItem, public IUndoItem {
 public:
  CPWGroupUndoItem() = default;
  // Appends a member; a null member is skipped.
  void Append(IPWUndoItem* member);
  int32_t Count() const { return static_cast<int32_t>(members_.size()); }

  // Undo runs the members from the last to the first, Redo from the first.
  void Undo() override;
  void Redo() override;
  void Release() override;

 private:
  ~CPWGroupUndoItem() override = default;

  std::vector<IPWUndoItem*> members_;
};

// One object's move in the stacking order: the object as it was when the
// record was made (for its maker; undo and redo find objects by index) and
// its index before and after the move.
struct PosUndoEntry {
  ZPD_PageObject object;
  int32_t old_index;
  int32_t new_index;
};

enum : int32_t {
  kStackingDown = 0,  // the objects went to the bottom of the page
  kStackingUp = 1,    // the objects went to the top
};

class CPWPosUndoItem : public IPWUndoItem, public IUndoItem {
 public:
  // Takes the entries, ordered by old index.
  CPWPosUndoItem(CPagewrightApp* app, ZPD_PageView view, std::vector<PosUndoEntry> entries, int32_t direction);

  void Undo() override;
  void Redo() override;
  void Release() override { delete this; }
  // Tells this kind of record from the others.
  virtual int32_t IsPosUndoItem() const { return 1; }

 private:
  ~CPWPosUndoItem() override = default;
  // Moves each object from its index in one column to its index in the other.
  void Replay(bool undo);

  CPagewrightApp* app_;
  ZPD_PageView view_;
  std::vector<PosUndoEntry> entries_;
  int32_t direction_;
};

// Hands the record to the document's undo list with its title. The host owns
// it from then on; when the host refuses it, it is released here. Answers the
// host's answer.
int32_t PushUndoItem(ZPD_Document document, const char16_t* title, IPWUndoItem* record);

// ---- Steps of undo and redo
// The position of the object at the index; 0 outside the page's objects.
ZPD_Position GetPagePositionAt(ZPD_Page page, int32_t index);
// Scrolls the page view's document view to the point of its page (to the
// page without one) unless the page view is visible already.
void ScrollPageViewIntoView(ZPD_PageView view, const HostPagePoint* point);
// Inserts a clone of each entry's clone at its index, lowest first, and with
// `select` selects the new objects.
void InsertSnapshotObjects(CPagewrightApp* app, ZPD_PageView view, const CPW_PageState& snapshot, bool select);
// Takes out the objects at the entries' indices, highest first; each goes
// to the application object to be freed once nothing refers to it.
void RemoveSnapshotObjects(ZPD_PageView view, const CPW_PageState& snapshot);
void ReplaceSnapshotObjects(CPagewrightApp* app, ZPD_PageView view, const CPW_PageState& old_snapshot,
                            const CPW_PageState& new_snapshot, bool select);
// HostDocViewRefresh on every view of the page view's document.
void RefreshAllDocumentViews(ZPD_PageView view);

}  // namespace pagewright
