/*
 * Builds the image editor's undo records and hands them to the host's undo list. A pixel record
 * keeps rectangles of the working image as a before and an after snapshot. Each snapshot lives in
 * memory, or in a temporary file once it is larger than kSnapshotMemoryLimit. SwapInBefore and
 * SwapInAfter trade a snapshot for the pixels the image holds now, so every undo or redo leaves
 * the opposite snapshot behind. A pixel record acts only while IsCurrent ties it to the running
 * edit and the view's image. A page record owns host bitmaps and a copy of the page object, and
 * writes a new image into the object at its index on the page.
 */
#include "pagewright/image/image_undo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "pagewright/image/image_module.h"
#include "pagewright/image/image_object.h"
#include "pagewright/image/bitmap_view.h"
#include "pagewright/image/image_object_modify.h"
#include "platform/temp_files.h"

namespace pagewright {
namespace {

// Names taken by another process are skipped; past this many the folder is
// given up on.
constexpr int kMaxNameTries = 1000;

// Shared by every record in the process and never reset, so each name tried carries a new number,
// including the names that turned out to be taken.
int g_temp_counter = 0;
// Set and cleared only through KeepReleased. While it is non-null, Release collects records here
// instead of deleting them.
std::vector<CIEModuleUndo*>* g_kept_releases = nullptr;
// A function-local static, so the override exists before any test sets it. An empty value means
// StoreSnapshot asks the platform for its temp folder.
std::u16string& TempFolderOverride() {
  static std::u16string folder;
  return folder;
}

// The titles as the plug-in's own strings hold them, for a process whose
// translation cannot be opened.
constexpr const char16_t* kDefaultTitles[] = {
    u"Erase Image", u"Delete Region", u"Color Fill", u"Brush", u"Spothealing", u"Dodge", u"Burn",
    u"Clone Stamp", u"Flip Vertically", u"Flip Horizontally", nullptr, u"Filter Vivfy", u"Filter Greyen",
    u"Filter Softness", u"Filter Sharpen", u"Filter Binarize", u"Filter Convex", u"Filter Concave",
    u"Filter Opposite", u"Filter Deceptivecolor", u"Filter Dodge", u"Adjust Red Color", u"Adjust Green Color",
    u"Adjust Blue Color", u"Paste", u"Edit Image"};

// The host calls back with the void pointer that PushImageUndo stored after casting the record to
// IEModuleUndoItem*. Casting it back to that same type reaches the record's overrides.
void UndoTrampoline(void* item) { static_cast<IEModuleUndoItem*>(item)->Undo(); }
void RedoTrampoline(void* item) { static_cast<IEModuleUndoItem*>(item)->Redo(); }
void ReleaseTrampoline(void* item) { static_cast<IEModuleUndoItem*>(item)->Release(); }

// The rectangle inside the image; empty when nothing of it is.
HostDeviceRect ClipToImage(const CIE_ImageObject& image, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Each edge is cut to the image on its own. For example, (-10, 5, 120, 60) on a 100×50 image
  // becomes (0, 5, 100, 50). A rectangle that inverts or collapses becomes all zeros, so RectBytes
  // gives 0 for it.
  HostDeviceRect r{std::max(left, 0), std::max(top, 0), std::min(right, image.GetWidth()),
                   std::min(bottom, image.GetHeight())};
  if (r.right <= r.left || r.bottom <= r.top) return HostDeviceRect{0, 0, 0, 0};
  return r;
}

// Bytes of the rectangle's rows at the format's pixel size; -1 when they do
// not fit an int.
int64_t RectBytes(const HostDeviceRect& r, int32_t format) {
  // The product is taken in 64 bits before the comparison. For example, 100×45 pixels at 4 bytes
  // give 18000. A rectangle of 40000×40000 at 4 bytes gives 6.4e9, so the function answers -1, and
  // callers treat -1 like an empty rectangle.
  const int64_t bytes = int64_t{r.right - r.left} * (r.bottom - r.top) * BytesPerPixel(format);
  return bytes > INT32_MAX ? -1 : bytes;
}

// Creates a fresh file through MakeSnapshotFile and writes all the bytes in one call. A short
// write closes and deletes the file and empties the name, so a snapshot never points at a partial
// file.
bool WriteAll(const std::u16string& folder, const uint8_t* bytes, int32_t size, std::u16string* name) {
  platform::FileHandle file;
  *name = MakeSnapshotFile(folder, &file);
  if (name->empty()) return false;
  if (file.Write(bytes, static_cast<size_t>(size)) == static_cast<size_t>(size)) return true;
  file.Close();
  platform::RemoveFile(*name);
  name->clear();
  return false;
}

// The page's object at the index from the bottom; null past its objects.
ZPD_PageObject ObjectAt(ZPD_Page page, int32_t index) {
  // Walks the page from its head, counting objects from 0. For example, index 2 is the third
  // object met. A negative index or a null page gives null without walking.
  if (page == nullptr || index < 0) return nullptr;
  ZPD_Position position = HostPageGetHeadPosition(page);
  for (int32_t i = 0; position != nullptr; ++i) {
    const ZPD_PageObject object = HostPageGetNextObject(page, &position);
    if (i == index) return object;
  }
  return nullptr;
}

}  // namespace

// The title's text number lies at a different offset on each side of kind 10. For example, kind 3
// (Brush) gives 7116 and kind 11 (Vivify) gives 7123. Kind 10 and any kind outside 0–25 give 0,
// which PushImageUndo skips.
int32_t ImageUndoTitleId(int32_t kind) {
  if (kind >= kImageUndoErase && kind <= kImageUndoFlipHorizontal) return 7113 + kind;
  if (kind >= kImageUndoVivify && kind <= kImageUndoEditImage) return 7112 + kind;
  return 0;
}

// CreateNew fails on a name that already exists, so a name taken by another file costs one try and
// one counter step. After kMaxNameTries failures the empty name reports that nothing was made, and
// `file` stays unopened.
std::u16string MakeSnapshotFile(const std::u16string& folder, platform::FileHandle* file) {
  for (int tries = 0; tries < kMaxNameTries; ++tries) {
    const std::string number = std::to_string(g_temp_counter++);
    std::u16string name = folder + kSnapshotFilePrefix + std::u16string(number.begin(), number.end()) + u".tmp";
    if (file->OpenWide(name, platform::FileOpenMode::CreateNew, platform::FileShare::None)) return name;
  }
  return std::u16string();
}

void CIEModuleUndo::SetTempFolderForTesting(const std::u16string& folder) { TempFolderOverride() = folder; }

// The serials are copied here, when the record is made. A null module or view leaves its serial at
// 0, and a zero edit serial makes IsCurrent answer false for the record's whole life.
CIEModuleUndo::CIEModuleUndo(CIE_ImageObject* /*before_copy*/, CIE_ImageObject* /*working*/, CIEModule* module,
                             CIE_ImageView* view)
    : view_(view),
      module_(module),
      edit_serial_(module != nullptr ? module->edit_serial() : 0),
      image_serial_(view != nullptr ? view->image_serial() : 0) {}

// Freeing both snapshots also deletes any temporary file they wrote. A record that is never
// released therefore leaves its files on disk.
CIEModuleUndo::~CIEModuleUndo() {
  FreeSnapshot(&before_);
  FreeSnapshot(&after_);
}

// Switches the record to page mode, so Undo and Redo use only the page members below and skip the
// pixel snapshots. Each reset takes ownership of the handle passed in and destroys whatever the
// slot held before.
void CIEModuleUndo::SetPageRecord(ZPD_Image image, int32_t object_index, ZPD_DocView doc_view, ZPD_PageView page_view,
                                  ZPD_PageObject before_object, ZPD_Bitmap before, ZPD_Bitmap before_mask,
                                  ZPD_Bitmap after, ZPD_Bitmap after_mask) {
  mode_ = kImageUndoPage;
  image_ = image;
  object_index_ = object_index;
  doc_view_ = doc_view;
  page_view_ = page_view;
  before_object_.reset(before_object);
  before_bitmap_.reset(before);
  before_mask_.reset(before_mask);
  after_bitmap_.reset(after);
  after_mask_.reset(after_mask);
}

// Puts a snapshot back to its empty state, with valid false and no buffer, file, mask or
// rectangle. Removing the file here is what keeps temporary files from outliving their record.
void CIEModuleUndo::FreeSnapshot(ImageSnapshot* snapshot) {
  snapshot->buffer.reset();
  if (!snapshot->file.empty()) platform::RemoveFile(snapshot->file);
  snapshot->file.clear();
  snapshot->size = 0;
  snapshot->rect = HostDeviceRect{0, 0, 0, 0};
  snapshot->valid = false;
  snapshot->mask.clear();
}

// A null or non-positive input leaves the old snapshot untouched. Otherwise the snapshot is freed
// first, and size and rect are set before any storage is tried. If neither the file nor the memory
// copy can be made, those fields stay set while valid stays false.
void CIEModuleUndo::StoreSnapshot(const uint8_t* bytes, int32_t size, const HostDeviceRect& rect, int32_t which) {
  if (bytes == nullptr || size <= 0) return;
  ImageSnapshot& snapshot = Snapshot(which);
  FreeSnapshot(&snapshot);
  snapshot.size = size;
  snapshot.rect = rect;
  if (size > kSnapshotMemoryLimit) {
    // A copy, so falling back to the system folder never changes the test override.
    std::u16string folder = TempFolderOverride();
    if (folder.empty()) platform::GetTempFolder(&folder);
    if (!folder.empty() && WriteAll(folder, bytes, size, &snapshot.file)) {
      snapshot.valid = true;
      return;
    }
    // Without its file the snapshot stays in memory, or holds nothing.
  }
  snapshot.buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (snapshot.buffer == nullptr) return;
  std::memcpy(snapshot.buffer.get(), bytes, static_cast<size_t>(size));
  snapshot.valid = true;
}

// Always returns a fresh copy the caller owns, so the stored snapshot survives loading and can be
// loaded again. The memory buffer is preferred. Only a snapshot without one is read from its file,
// and that read must return exactly `size` bytes.
std::unique_ptr<uint8_t[]> CIEModuleUndo::LoadSnapshot(int32_t which) const {
  const ImageSnapshot& snapshot = Snapshot(which);
  if (!snapshot.valid || snapshot.size <= 0) return nullptr;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[static_cast<size_t>(snapshot.size)]);
  if (out == nullptr) return nullptr;
  if (snapshot.buffer != nullptr) {
    std::memcpy(out.get(), snapshot.buffer.get(), static_cast<size_t>(snapshot.size));
    return out;
  }
  platform::FileHandle file;
  if (!file.OpenWide(snapshot.file, platform::FileOpenMode::ReadOnly, platform::FileShare::None)) return nullptr;
  // A file cut short (or grown) since it was written restores nothing.
  if (file.GetSize() != snapshot.size) return nullptr;
  if (file.Read(out.get(), static_cast<size_t>(snapshot.size)) != static_cast<size_t>(snapshot.size)) return nullptr;
  return out;
}

void CIEModuleUndo::CaptureRect(const CIE_ImageObject* image, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, int32_t which) {
  // Copies only the clipped rectangle, row by row and without the image's pitch padding. The
  // stored rows are therefore exactly width×pixel bytes each, and RestoreRect relies on that
  // layout.
  if (image == nullptr || image->bitmap() == nullptr || image->GetBuffer() == nullptr) return;
  const HostDeviceRect r = ClipToImage(*image, left, top, right, bottom);
  const int64_t size = RectBytes(r, image->GetFormat());
  if (size <= 0) return;
  // For example, a rectangle 30 pixels wide at 4 bytes a pixel gives 120-byte rows, placed one
  // after another in `bytes`.
  const int32_t row_bytes = (r.right - r.left) * BytesPerPixel(image->GetFormat());
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (bytes == nullptr) return;
  const uint8_t* source = image->GetBuffer();
  const int64_t pitch = image->GetPitch();
  const int32_t pixel = BytesPerPixel(image->GetFormat());
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(bytes.get() + int64_t{y - r.top} * row_bytes, source + y * pitch + int64_t{r.left} * pixel,
                static_cast<size_t>(row_bytes));
  }
  // Pixels are stored before the mask is looked at. An image whose mask does not have 1 byte a
  // pixel, or is smaller than the rectangle, keeps the pixels with an empty mask.
  StoreSnapshot(bytes.get(), static_cast<int32_t>(size), r, which);
  const BitmapView mask = ViewOfBitmap(image->mask());
  if (mask.buffer == nullptr || ImageBytesPerPixel(mask.format) != 1 || r.right > mask.width || r.bottom > mask.height) {
    return;
  }
  // The soft mask is taken from the same clipped rectangle at 1 byte a pixel, so its rows have the
  // rectangle's width.
  std::vector<uint8_t>& kept = Snapshot(which).mask;
  const auto width = static_cast<size_t>(r.right - r.left);
  kept.resize(width * static_cast<size_t>(r.bottom - r.top));
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(kept.data() + static_cast<size_t>(y - r.top) * width,
                mask.buffer + static_cast<int64_t>(y) * mask.pitch + r.left, width);
  }
}

// Restores only where three rectangles overlap: the rectangle asked for, the rectangle the
// snapshot was taken from, and the image as it is now. A snapshot whose size no longer matches its
// own rectangle at the image's current format restores nothing.
void CIEModuleUndo::RestoreRect(CIE_ImageObject* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                int32_t which) {
  if (image == nullptr || image->bitmap() == nullptr || image->GetBuffer() == nullptr) return;
  const ImageSnapshot& snapshot = Snapshot(which);
  // The rows are laid out by the rectangle they were captured from.
  const HostDeviceRect& from = snapshot.rect;
  const int32_t pixel = BytesPerPixel(image->GetFormat());
  if (RectBytes(from, image->GetFormat()) != snapshot.size) return;
  std::unique_ptr<uint8_t[]> bytes = LoadSnapshot(which);
  if (bytes == nullptr) return;
  // Only the part inside the asked rectangle and the image as it is now.
  const HostDeviceRect to = ClipToImage(*image, std::max(left, from.left), std::max(top, from.top),
                                        std::min(right, from.right), std::min(bottom, from.bottom));
  // Only the width is checked here, because ClipToImage already turns any empty result into all
  // zeros.
  if (to.right <= to.left) return;
  // A source row keeps the captured width even when the target is narrower. For example, with a
  // capture at left 10 and width 30 and a target starting at left 15, each row is read from offset
  // 5 pixels within its 30-pixel row.
  const int32_t from_row = (from.right - from.left) * pixel;
  const int32_t row_bytes = (to.right - to.left) * pixel;
  uint8_t* target = image->GetBuffer();
  const int64_t pitch = image->GetPitch();
  for (int32_t y = to.top; y < to.bottom; ++y) {
    std::memcpy(target + y * pitch + int64_t{to.left} * pixel,
                bytes.get() + int64_t{y - from.top} * from_row + int64_t{to.left - from.left} * pixel,
                static_cast<size_t>(row_bytes));
  }
  const BitmapView mask = ViewOfBitmap(image->mask());
  const auto from_width = static_cast<size_t>(from.right - from.left);
  // The mask is written back only when the kept bytes match the captured rectangle exactly. A
  // capture that stored no mask leaves the image's mask as it is.
  if (mask.buffer == nullptr || ImageBytesPerPixel(mask.format) != 1 || to.right > mask.width ||
      to.bottom > mask.height || snapshot.mask.size() != from_width * static_cast<size_t>(from.bottom - from.top)) {
    return;
  }
  for (int32_t y = to.top; y < to.bottom; ++y) {
    std::memcpy(mask.buffer + static_cast<int64_t>(y) * mask.pitch + to.left,
                snapshot.mask.data() + static_cast<size_t>(y - from.top) * from_width + (to.left - from.left),
                static_cast<size_t>(to.right - to.left));
  }
}

// The pixels of the before rectangle that the image holds now become the after snapshot, and only
// then is the before snapshot written in. Freeing it afterwards leaves the record holding only
// after, which is what the next redo needs.
void CIEModuleUndo::SwapInBefore(CIE_ImageObject* working) {
  const HostDeviceRect r = before_.rect;
  CaptureRect(working, r.left, r.top, r.right, r.bottom, kSnapshotAfter);
  RestoreRect(working, r.left, r.top, r.right, r.bottom, kSnapshotBefore);
  FreeSnapshot(&before_);
}

// This mirrors SwapInBefore. The current pixels of the after rectangle become the before snapshot,
// so a later undo has them again.
void CIEModuleUndo::SwapInAfter(CIE_ImageObject* working) {
  const HostDeviceRect r = after_.rect;
  CaptureRect(working, r.left, r.top, r.right, r.bottom, kSnapshotBefore);
  RestoreRect(working, r.left, r.top, r.right, r.bottom, kSnapshotAfter);
  FreeSnapshot(&after_);
}

// Page records never count as current. A pixel record counts only while its module is still live,
// is on the same edit, shows the same view, and the view still holds the image it held when the
// record was made. SwapInImage raises the view's image serial, which retires older records.
bool CIEModuleUndo::IsCurrent() const {
  if (mode_ != kImageUndoPixels || edit_serial_ == 0) return false;
  CIEModule* module = CIEModule::Live(module_);
  return module != nullptr && module->edit_serial() == edit_serial_ && module->GetImageView() == view_ &&
         view_->image_serial() == image_serial_;
}

ZPD_PageObject CIEModuleUndo::TargetObject() const {
  // Looks up the object by its place rather than keeping a pointer. A place that now holds
  // something other than an image object gives null, and the page step is then skipped.
  if (page_view_ == nullptr) return nullptr;
  // The object as the page holds it now: a later write-back gives it another
  // image, and the page's own steps put back copies of it, in its place.
  const ZPD_PageObject object = ObjectAt(HostPageViewGetPage(page_view_), object_index_);
  return object != nullptr && HostPageObjectGetType(object) == kImagePageObject ? object : nullptr;
}

void CIEModuleUndo::PutPageBitmap(ZPD_Bitmap bitmap, ZPD_Bitmap mask) {
  const ZPD_PageObject object = TargetObject();
  if (bitmap == nullptr || object == nullptr) return;
  // A new image, as the write-back gives it: copies of the object that the
  // page's steps keep share its image and keep their own pictures.
  const ZPD_PdfDocument pdf = HostDocGetPdfDoc(HostPageViewGetDocument(page_view_));
  // Each call makes a new image in the document, so copies of the object kept by other page steps
  // keep their own pictures. The bitmap and mask are handed to the host image. The middle argument
  // chosen from the bitmap's bit depth is a value the host call takes.
  const ZPD_Image image = pdf != nullptr ? HostImageNew(pdf) : nullptr;
  if (image == nullptr) return;
  HostImageSetBitmap(image, bitmap, HostBitmapGetBpp(bitmap) <= 8 ? 4 : 1, mask);
  HostPdfDocAddIndirectObject(pdf, HostImageGetStream(image));
  // Adding the image's stream as an indirect object before setting it on the object means the page
  // content generated next can refer to it.
  PutPageImage(object, image);
}

void CIEModuleUndo::PutPageImage(ZPD_PageObject object, ZPD_Image image) {
  // The page content is generated and regenerated after the object takes its image, so the page
  // draws the new picture. Only the page's device rectangle in the document view is invalidated.
  HostImageObjectSetImage(object, image);
  const ZPD_Page page = HostPageViewGetPage(page_view_);
  HostPageGenerateContent(page);
  HostPageRegenerateContent(page);
  if (doc_view_ != nullptr) {
    HostDeviceRect rect{};
    HostPageViewGetDeviceRect(page_view_, &rect);
    HostDocViewInvalidateRect(doc_view_, rect.left, rect.top, rect.right, rect.bottom);
  }
}

void CIEModuleUndo::Release() {
  // Lets the editor collect records the host drops, through KeepReleased, instead of destroying
  // them. Otherwise the record deletes itself, which is allowed because its destructor is private
  // and Release is the only way out.
  if (g_kept_releases != nullptr) return g_kept_releases->push_back(this);
  delete this;
}

void CIEModuleUndo::KeepReleased(std::vector<CIEModuleUndo*>* into) { g_kept_releases = into; }

// Cheap checks come first: page mode, a missing buffer, a rectangle that is not exactly (0, 0,
// width, height), or a stored size that differs. Only then are the pixels loaded and compared row
// by row against the image's pitch.
bool CIEModuleUndo::BeforeIsWhole(const CIE_ImageObject& image) const {
  const HostDeviceRect& r = before_.rect;
  if (mode_ != kImageUndoPixels || image.GetBuffer() == nullptr || r.left != 0 || r.top != 0 ||
      r.right != image.GetWidth() || r.bottom != image.GetHeight() ||
      RectBytes(r, image.GetFormat()) != before_.size) {
    return false;
  }
  const std::unique_ptr<uint8_t[]> bytes = LoadSnapshot(kSnapshotBefore);
  if (bytes == nullptr) return false;
  const auto row_bytes = static_cast<size_t>(r.right) * static_cast<size_t>(BytesPerPixel(image.GetFormat()));
  for (int32_t y = 0; y < r.bottom; ++y) {
    if (std::memcmp(bytes.get() + row_bytes * static_cast<size_t>(y), image.GetBuffer() + int64_t{y} * image.GetPitch(),
                    row_bytes) != 0) {
      return false;
    }
  }
  // An image without a soft mask matches only a snapshot that kept none. An image with one matches
  // only when every mask row is equal as well.
  const BitmapView mask = ViewOfBitmap(image.mask());
  if (mask.buffer == nullptr) return before_.mask.empty();
  const auto width = static_cast<size_t>(r.right);
  if (ImageBytesPerPixel(mask.format) != 1 || before_.mask.size() != width * static_cast<size_t>(r.bottom)) {
    return false;
  }
  for (int32_t y = 0; y < r.bottom; ++y) {
    if (std::memcmp(before_.mask.data() + width * static_cast<size_t>(y), mask.buffer + int64_t{y} * mask.pitch,
                    width) != 0) {
      return false;
    }
  }
  return true;
}

void CIEModuleUndo::Undo() {
  // done_ turns false even when the record acts on nothing, so done() always follows the host's
  // last call.
  done_ = false;
  if (mode_ == kImageUndoPage) {
    // The object's own image comes back as it was, not the editor's copy of
    // its pixels: its format, palette, mask and encoding stay the page's.
    const ZPD_Image before = before_object_ != nullptr ? HostImageObjectGetImage(before_object_.get()) : nullptr;
    // A record made without a copy of the object falls back to writing the before bitmap and mask
    // as a new image.
    if (before == nullptr) return PutPageBitmap(before_bitmap_.get(), before_mask_.get());
    if (const ZPD_PageObject object = TargetObject()) PutPageImage(object, before);
    return;
  }
  // Outside the edit that made it the record has no image to act on.
  if (IsCurrent()) view_->ApplyUndoSnapshot(this);
}

void CIEModuleUndo::Redo() {
  // A page redo always writes the after bitmap as a new image, whether or not the undo used the
  // object's copy.
  done_ = true;
  if (mode_ == kImageUndoPage) return PutPageBitmap(after_bitmap_.get(), after_mask_.get());
  if (IsCurrent()) view_->ApplyRedoSnapshot(this);
}

int PushImageUndo(ZPD_Document document, int32_t kind, CIEModuleUndo* record, int32_t flag) {
  if (record == nullptr) return 0;
  // Filled once, on the first call, from the module's language. A string that is missing or empty
  // falls back to the built-in English title. Kinds whose title number is 0 get no entry and are
  // refused below.
  static std::map<int32_t, std::u16string> titles;
  if (titles.empty()) {
    CIEModuleLanguage* language = GetImageModuleLanguage();
    for (int32_t k = kImageUndoErase; k <= kImageUndoEditImage; ++k) {
      const int32_t id = ImageUndoTitleId(k);
      if (id == 0) continue;
      std::u16string title = language != nullptr ? language->GetString(id) : std::u16string();
      titles[k] = title.empty() ? kDefaultTitles[k] : title;
    }
  }
  const auto title = titles.find(kind);
  // A kind outside the table is refused. The record is released here and never reaches the host.
  if (title == titles.end()) {
    record->Release();
    return 0;
  }
  record->set_kind(kind);
  // size tells the host the layout of the struct it is given. The item pointer is the
  // IEModuleUndoItem base, which the trampolines cast back.
  UndoItemCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.item = static_cast<IEModuleUndoItem*>(record);
  callbacks.Undo = &UndoTrampoline;
  callbacks.Redo = &RedoTrampoline;
  callbacks.Release = &ReleaseTrampoline;
  const int pushed = HostAppPushUndoItem(title->second.c_str(), document, flag, &callbacks);
  // A record the host refuses is released here. Once the host accepts it, the host owns the record
  // and frees it through the Release callback.
  if (pushed == 0) record->Release();
  return pushed;
}

}  // namespace pagewright
