// Host operations of page images: the image of an image object, its
// dictionary's names and arrays, and its pixels loaded at once or through the
// progressive load (the only one JBIG2 images take).
#include <memory>

#include "hostsim/ops.h"
#include "hostsim/ops_support.h"
#include "hostsim/page_images.h"

namespace hostsim::ops {
namespace {

// Serves a plug-in's calls on page images and the PDF objects around them. Each call first
// resolves its handles through the current host and answers null or 0 when a handle fails to
// resolve. Names reach the plug-in by being written into byte-string handles, and references are
// followed one hop before a dictionary or array is read. Pixels come out two ways:
// HostImageLoadBitmap registers new bitmaps at once, while HostImageStartLoadBitmap stages a
// bitmap and mask in the host's per-image load state, which HostImageGetLoadedBitmap and
// HostImageGetLoadedMask then hand over once each.
constexpr int32_t kMostAssignedBytes = 1 << 20;

ImageData* ResolveImage(ZPD_Image handle, const char* op) {
  return CurrentHost().Resolve<ImageData>(handle, HandleKind::Image, op);
}

PdfObject* DirectObject(ZPD_PdfObject handle, const char* op) {
  PdfObject* object = CurrentHost().Resolve<PdfObject>(handle, HandleKind::PdfObject, op);
  // Follows a reference once to its target; any other object, and null, come back as they are.
  return object != nullptr && object->kind == PdfObject::Kind::Reference ? object->target : object;
}

std::string* ResolveString(ZPD_ByteString handle, const char* op) {
  return CurrentHost().Resolve<std::string>(handle, HandleKind::ByteString, op);
}

// The name of a PDF object into a byte string; false for another object.
int WriteName(const PdfObject* object, ZPD_ByteString out, const char* op) {
  std::string* text = ResolveString(out, op);
  // The byte string is resolved before the object is checked, so a bad output handle is reported
  // even when the object is not a name; on failure the string keeps its old bytes.
  if (object == nullptr || text == nullptr || object->kind != PdfObject::Kind::Name) return 0;
  *text = object->name;
  return 1;
}

ZPD_Bitmap HandOver(const HostBitmap& bitmap) {
  // Builds a new HostBitmap from the source's fields and registers it, leaving the source with the
  // image so the same pixels can be handed over again on a later call.
  auto copy = std::make_unique<HostBitmap>();
  copy->width = bitmap.width;
  copy->height = bitmap.height;
  copy->format = bitmap.format;
  copy->pixels = bitmap.pixels;
  copy->palette = bitmap.palette;
  return AddBitmap(std::move(copy));
}

}  // namespace

// ---- Byte strings

void HostByteStringAssign(ZPD_ByteString string_handle, const char* bytes, int32_t length) {
  const char* op = "HostByteStringAssign";
  std::string* text = ResolveString(string_handle, op);
  if (text == nullptr) return;
  // Accepted lengths run from 0 to 1048576, and a null buffer is allowed only with length 0; on
  // refusal the string keeps its previous contents.
  if (length < 0 || length > kMostAssignedBytes || (length > 0 && bytes == nullptr)) {
    CurrentHost().Error(std::string(op) + ": " + std::to_string(length) + " bytes from " +
                        (bytes == nullptr ? "nowhere" : "a buffer"));
    return;
  }
  // With bytes null and length 0, zero bytes are taken from a literal, so the string becomes empty
  // without the caller's pointer being read.
  text->assign(bytes != nullptr ? bytes : "", static_cast<size_t>(length));
}

int HostByteStringEqual(ZPD_ByteString a, ZPD_ByteString b) {
  const std::string* left = ResolveString(a, "HostByteStringEqual");
  const std::string* right = ResolveString(b, "HostByteStringEqual");
  // A handle that fails to resolve makes the answer 0, so two bad handles never compare equal.
  return left != nullptr && right != nullptr && *left == *right ? 1 : 0;
}

// ---- PDF objects

ZPD_PdfObject HostPdfDictGetElement(ZPD_PdfObject dict, const char* key) {
  const char* op = "HostPdfDictGetElement";
  PdfObject* object = DirectObject(dict, op);
  if (object == nullptr || !CheckName(key, op) || object->kind != PdfObject::Kind::Dictionary) return nullptr;
  // Linear scan in entry order: with duplicate keys the first wins, and the value's handle is
  // returned without following a reference.
  for (const auto& [name, value] : object->entries) {
    if (name == key) return ToHandle<ZPD_PdfObject>(value->handle);
  }
  return nullptr;
}

int32_t HostPdfObjectGetType(ZPD_PdfObject object_handle) {
  PdfObject* object = CurrentHost().Resolve<PdfObject>(object_handle, HandleKind::PdfObject, "HostPdfObjectGetType");
  if (object == nullptr) return 0;
  // The handle is not made direct here, so a reference reports its own code; both dictionary kinds
  // share one code, and an unresolved handle or an unlisted kind gives 0.
  switch (object->kind) {
    case PdfObject::Kind::Name: return 4;
    case PdfObject::Kind::Array: return 5;
    case PdfObject::Kind::Dictionary:
    case PdfObject::Kind::FontDictionary: return 6;
    case PdfObject::Kind::Reference: return 9;
  }
  return 0;
}

int HostPdfObjectGetName(ZPD_PdfObject object, ZPD_ByteString out) {
  return WriteName(DirectObject(object, "HostPdfObjectGetName"), out, "HostPdfObjectGetName");
}

int32_t HostPdfArrayGetCount(ZPD_PdfObject array) {
  PdfObject* object = DirectObject(array, "HostPdfArrayGetCount");
  return object != nullptr && object->kind == PdfObject::Kind::Array ? static_cast<int32_t>(object->items.size())
                                                                       : 0;
}

int HostPdfArrayGetName(ZPD_PdfObject array, int32_t index, ZPD_ByteString out) {
  const char* op = "HostPdfArrayGetName";
  PdfObject* object = DirectObject(array, op);
  // A negative index, or one at or past the count, returns 0 before any item is read.
  if (object == nullptr || object->kind != PdfObject::Kind::Array || index < 0 ||
      static_cast<size_t>(index) >= object->items.size()) {
    return 0;
  }
  PdfObject* item = object->items[static_cast<size_t>(index)];
  // An item that is a reference is followed once, as the array itself was.
  if (item != nullptr && item->kind == PdfObject::Kind::Reference) item = item->target;
  return WriteName(item, out, op);
}

// ---- Page images

ZPD_Image HostImageObjectGetImage(ZPD_PageObject object_handle) {
  PageObject* object = ResolveObject(object_handle, "HostImageObjectGetImage");
  if (object == nullptr || object->type() != ObjectType::Image) return nullptr;
  // The handle names the object's ImageData part, registered through PartHandle in the host's
  // handle table.
  return ToHandle<ZPD_Image>(
      object->PartHandle(&CurrentHost().handles(), HandleKind::Image, &std::get<ImageData>(object->data)));
}

ZPD_PdfObject HostImageGetDict(ZPD_Image image_handle) {
  ImageData* image = ResolveImage(image_handle, "HostImageGetDict");
  if (image == nullptr) return nullptr;
  PdfObject* dictionary = CurrentHost().page_images().Dictionary(FromHandle(image_handle), image->image.get());
  return ToHandle<ZPD_PdfObject>(dictionary->handle);
}

ZPD_Bitmap HostImageLoadBitmap(ZPD_Image image_handle, ZPD_Bitmap* mask, int32_t* load_value) {
  const char* op = "HostImageLoadBitmap";
  ImageData* image = ResolveImage(image_handle, op);
  // Both out pointers are checked before either is written; from here on they are reset to null
  // and 0 even when no bitmap follows.
  if (image == nullptr || !CheckOut(mask, op) || !CheckOut(load_value, op)) return nullptr;
  *mask = nullptr;
  *load_value = 0;
  const PageImage* pixels = image->image.get();
  // JBIG2 images are refused here and must go through HostImageStartLoadBitmap; an image with no
  // pixels or a width of 0 also gives null.
  if (pixels == nullptr || pixels->bitmap.width <= 0 || pixels->HasFilter("JBIG2Decode")) return nullptr;
  ZPD_Bitmap bitmap = HandOver(pixels->bitmap);
  // The mask is handed over only when the bitmap itself was registered.
  if (bitmap != nullptr && pixels->mask) *mask = HandOver(*pixels->mask);
  return bitmap;
}

int HostImageStartLoadBitmap(ZPD_Image image_handle, int32_t option1, int32_t option2, int32_t option3,
                             int32_t option4, int32_t option5) {
  const char* op = "HostImageStartLoadBitmap";
  Host& host = CurrentHost();
  ImageData* image = ResolveImage(image_handle, op);
  if (image == nullptr) return 0;
  // The OR is 0 only when every option is 0, so any nonzero option is refused.
  if ((option1 | option2 | option3 | option4 | option5) != 0) {
    host.Error(std::string(op) + ": options other than 0");
    return 0;
  }
  PageImageStore::Loaded& loaded = host.page_images().loaded(FromHandle(image_handle));
  // Clearing the staged state first keeps an earlier load's bitmap or mask from being handed over
  // after this call fails.
  loaded = PageImageStore::Loaded{};
  const PageImage* pixels = image->image.get();
  if (pixels == nullptr || pixels->bitmap.width <= 0) return 0;
  loaded.bitmap = std::make_unique<HostBitmap>();
  if (!pixels->jbig2.empty()) {
    // A failed decode clears the state again, so both getters return null for this image.
    if (!DecodeJbig2Progressively(pixels->jbig2, loaded.bitmap.get())) {
      loaded = PageImageStore::Loaded{};
      return 0;
    }
  } else {
    loaded.bitmap->width = pixels->bitmap.width;
    loaded.bitmap->height = pixels->bitmap.height;
    loaded.bitmap->format = pixels->bitmap.format;
    loaded.bitmap->pixels = pixels->bitmap.pixels;
    loaded.bitmap->palette = pixels->bitmap.palette;
  }
  if (pixels->mask) loaded.mask = std::make_unique<HostBitmap>(*pixels->mask);
  return 1;
}

ZPD_Bitmap HostImageGetLoadedBitmap(ZPD_Image image_handle) {
  if (ResolveImage(image_handle, "HostImageGetLoadedBitmap") == nullptr) return nullptr;
  std::unique_ptr<HostBitmap>& bitmap = CurrentHost().page_images().loaded(FromHandle(image_handle)).bitmap;
  // Moving out empties the stored pointer, so a second call before another start returns null; the
  // mask getter below works the same way.
  return bitmap ? AddBitmap(std::move(bitmap)) : nullptr;
}

ZPD_Bitmap HostImageGetLoadedMask(ZPD_Image image_handle) {
  if (ResolveImage(image_handle, "HostImageGetLoadedMask") == nullptr) return nullptr;
  std::unique_ptr<HostBitmap>& mask = CurrentHost().page_images().loaded(FromHandle(image_handle)).mask;
  return mask ? AddBitmap(std::move(mask)) : nullptr;
}

int32_t HostImageGetMatteColor(ZPD_Image image_handle) {
  // Resolves only so that a bad handle is reported; every image answers 0.
  ResolveImage(image_handle, "HostImageGetMatteColor");
  return 0;
}

}  // namespace hostsim::ops
