// Undo records of the image editor. A pixel record keeps only the changed
// rectangle of the working image, before or after the change, in memory up to
// 5 MB and in a temporary file above that; the page record of a write-back
// keeps the whole page bitmaps (and masks) before and after. Once pushed the
// host owns a record and releases it exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"
#include "pagewright/image/image_view.h"
#include "platform/file_handle.h"

namespace pagewright {

class CIE_ImageObject;
class CIE_ImageView;
class CIEModule;

// The page object type of an image.
inline constexpr int32_t kImagePageObject = 3;
// Snapshots above this many bytes go to a temporary file.
inline constexpr int32_t kSnapshotMemoryLimit = 0x500000;
inline constexpr char16_t kSnapshotFilePrefix[] = u"ZelvoImageEditorTempData_";

enum : int32_t {
  kImageUndoPage = 0,
  kImageUndoPixels = 1,
};
// The flags the records are pushed with: the write-back's page step, and a
// step of the open editor, which leaves the host's list when the edit ends.
enum : int32_t {
  kPageStepFlag = 0,
  kEditorStepFlag = 2,
  // A step of the open editor handed back undone: the next one to redo.
  kEditorUndoneStepFlag = 3,
};
// CaptureRect's and RestoreRect's choice of snapshot.
enum : int32_t {
  kSnapshotAfter = 0,
  kSnapshotBefore = 1,
};

// Kinds of change, each with its title text (kind + 7113; kind 10 has none
// and from 11 on the text is kind + 7112).
enum : int32_t {
  kImageUndoErase = 0,
  kImageUndoCutOut = 1,
  kImageUndoColorFill = 2,
  kImageUndoBrush = 3,
  kImageUndoSpotHealing = 4,
  kImageUndoDodge = 5,
  kImageUndoBurn = 6,
  kImageUndoCloneStamp = 7,
  kImageUndoFlipVertical = 8,
  kImageUndoFlipHorizontal = 9,
  kImageUndoVivify = 11,
  kImageUndoGreyen = 12,
  kImageUndoSoftness = 13,
  kImageUndoSharpen = 14,
  kImageUndoBinarize = 15,
  kImageUndoConvex = 16,
  kImageUndoConcave = 17,
  kImageUndoOpposite = 18,
  kImageUndoDeceptiveColor = 19,
  kImageUndoDodgeFilter = 20,
  kImageUndoAdjustRed = 21,
  kImageUndoAdjustGreen = 22,
  kImageUndoAdjustBlue = 23,
  kImageUndoPaste = 24,
  kImageUndoEditImage = 25,
};
// The title's text number of a kind; 0 for a kind without one.
int32_t ImageUndoTitleId(int32_t kind);

class IEModuleUndoItem {
 public:
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IEModuleUndoItem() = default;
};

struct ImageSnapshot {
  std::unique_ptr<uint8_t[]> buffer;
  std::u16string file;  // empty: none
  int32_t size = 0;
  HostDeviceRect rect{0, 0, 0, 0};
  // False when the bytes could be kept neither in memory nor in the file:
  // such a snapshot restores nothing.
  bool valid = false;
  // The soft mask's bytes of the rectangle, rows top first; empty for an
  // image without one. A flip turns the mask with the pixels.
  std::vector<uint8_t> mask;
};

class CIEModuleUndo : public IEModuleUndoItem, public ImageViewSnapshots {
 public:
  // A pixel record of the module's current edit in the view.
  CIEModuleUndo(CIE_ImageObject* before_copy, CIE_ImageObject* working, CIEModule* module, CIE_ImageView* view);
  CIEModuleUndo(const CIEModuleUndo&) = delete;
  CIEModuleUndo& operator=(const CIEModuleUndo&) = delete;

  // Makes the record a page record of a write-back: the image it put on the
  // page, the object's place in its page (from the bottom), a copy of the
  // object as it was before (in no page; its image is the one undo puts
  // back) and copies of the bitmaps and masks before and after. The record
  // owns the copies; without the object's copy undo writes `before` back.
  void SetPageRecord(ZPD_Image image, int32_t object_index, ZPD_DocView doc_view, ZPD_PageView page_view,
                     ZPD_PageObject before_object, ZPD_Bitmap before, ZPD_Bitmap before_mask, ZPD_Bitmap after,
                     ZPD_Bitmap after_mask);

  // The rows of the rectangle (clipped to the image) as the chosen snapshot.
  void CaptureRect(const CIE_ImageObject* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t which);
  // Writes the chosen snapshot back into the same rectangle, only the part
  // inside the image; nothing when the snapshot is invalid or short.
  void RestoreRect(CIE_ImageObject* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t which);
  // Keeps the bytes: in memory up to kSnapshotMemoryLimit, else in a new
  // temporary file (kept in memory when the file cannot be written).
  void StoreSnapshot(const uint8_t* bytes, int32_t size, const HostDeviceRect& rect, int32_t which);
  // A copy of the snapshot's bytes; null when it holds none or its file
  // cannot be read whole.
  std::unique_ptr<uint8_t[]> LoadSnapshot(int32_t which) const;
  static void FreeSnapshot(ImageSnapshot* snapshot);

  // The pixel undo and redo on the working image: the current pixels of the
  // snapshot's rectangle become the other snapshot, the snapshot goes back
  // into the image and is freed.
  void SwapInBefore(CIE_ImageObject* working) override;
  void SwapInAfter(CIE_ImageObject* working) override;
  platform::Rect BeforeRect() const override { return ToRect(before_.rect); }
  platform::Rect AfterRect() const override { return ToRect(after_.rect); }

  // ---- IEModuleUndoItem
  void Undo() override;
  void Redo() override;
  void Release() override;

  // While `into` is set the records the host lets go are put there, newest
  // first as the host drops them, instead of freed: the editor hands back
  // the ones it keeps (null ends it).
  static void KeepReleased(std::vector<CIEModuleUndo*>* into);
  // The kind it was pushed as, and whether it stands done.
  int32_t kind() const { return kind_; }
  void set_kind(int32_t kind) { kind_ = kind; }
  bool done() const { return done_; }
  // Whether the before snapshot holds the whole image as it is now.
  bool BeforeIsWhole(const CIE_ImageObject& image) const;

  // Whether the record still belongs to the running edit, its view and the
  // image the view held when it was made.
  bool IsCurrent() const;

  int32_t mode() const { return mode_; }
  const ImageSnapshot& before() const { return before_; }
  const ImageSnapshot& after() const { return after_; }
  CIE_ImageView* view() const { return view_; }

  // The folder temporary snapshots go to; empty: the system's. For tests.
  static void SetTempFolderForTesting(const std::u16string& folder);

 private:
  ~CIEModuleUndo() override;
  static platform::Rect ToRect(const HostDeviceRect& r) { return {r.left, r.top, r.right, r.bottom}; }
  ImageSnapshot& Snapshot(int32_t which) { return which == kSnapshotBefore ? before_ : after_; }
  const ImageSnapshot& Snapshot(int32_t which) const { return which == kSnapshotBefore ? before_ : after_; }
  // The object the record acts on as the page holds it now; null when its
  // place holds no image object.
  ZPD_PageObject TargetObject() const;
  void PutPageBitmap(ZPD_Bitmap bitmap, ZPD_Bitmap mask);
  void PutPageImage(ZPD_PageObject object, ZPD_Image image);

  int32_t mode_ = kImageUndoPixels;
  HostOwned<HostPageObjectDestroy> before_object_;
  HostOwned<HostBitmapDestroy> before_bitmap_;
  HostOwned<HostBitmapDestroy> after_bitmap_;
  HostOwned<HostBitmapDestroy> before_mask_;
  HostOwned<HostBitmapDestroy> after_mask_;
  ZPD_Image image_ = nullptr;
  int32_t object_index_ = -1;
  ImageSnapshot before_;
  ImageSnapshot after_;
  ZPD_DocView doc_view_ = nullptr;
  ZPD_PageView page_view_ = nullptr;
  CIE_ImageView* view_ = nullptr;
  CIEModule* module_ = nullptr;
  uint64_t edit_serial_ = 0;
  uint64_t image_serial_ = 0;
  int32_t kind_ = -1;
  bool done_ = true;
};

// A new temporary file "ZelvoImageEditorTempData_<n>.tmp" in the folder,
// created exclusively (never over an existing file or a link, user only) and
// left open in `file`, with the process's counter advanced past names taken;
// empty when none could be made.
std::u16string MakeSnapshotFile(const std::u16string& folder, platform::FileHandle* file);

// Hands the record to the document's undo list with its kind's title; flag
// kEditorStepFlag for pixel records, kPageStepFlag for the page record. A kind without a title, or a
// record the host refuses, is released here. Answers whether it was pushed.
int PushImageUndo(ZPD_Document document, int32_t kind, CIEModuleUndo* record, int32_t flag);

}  // namespace pagewright
