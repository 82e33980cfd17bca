// Page images with pixels: what a document's image object holds (a PNG,
// netpbm or JBIG2 file beside the document, or rows written inline), how the
// host decodes it for the plug-in, paints it through the object's matrix and
// writes it out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace platform {
class DeviceContext;
}

namespace hostsim {

struct PageImage {
  std::string file;       // as the document names it; empty for inline rows
  std::string mask_file;  // likewise for the mask
  HostBitmap bitmap;      // the decoded pixels; width 0 until decoded
  std::optional<HostBitmap> mask;  // 8-bit (264), the image's size
  std::vector<uint8_t> jbig2;      // a JBIG2 file's bytes, decoded again for each load
  // The image dictionary's /Filter: names, written as an array or as a name.
  std::vector<std::string> filters;
  bool filter_is_array = false;
  // The storage flag the plug-in last set the pixels with (HostImageSetBitmap);
  // it chooses the encoding: 4 for 8 bits a pixel or fewer, 1 otherwise.
  int32_t storage = 0;

  bool HasFilter(const std::string& name) const;
};

// Reads the pixel fields of an image object ("pixels", "format", "palette",
// "mask", "filter"); files are named only, decoded by DecodePageImages. False,
// with *error naming the field, for a malformed field.
bool ReadPageImage(const nlohmann::ordered_json& value, const std::string& path, ImageData* image,
                   std::string* error);
// How an image's pixels are written: as the document named them (a file by
// its name, rows read inline as rows), or always as rows, for bytes that
// must carry the whole image to a reader without the document's folder.
enum class ImageRows { AsNamed, Inline };
// The same fields as the document writes them, with each bitmap's format,
// size and SHA-256 ("sha256", "maskSha256").
void PageImageToJson(const ImageData& image, nlohmann::ordered_json* out, ImageRows rows = ImageRows::AsNamed);

// Decodes the files of every image of the document, named relative to
// `directory`; the image object takes the pixels' size. False, with *error,
// for a file that cannot be read or decoded, or a size that contradicts the
// object's. The paths of the files read are added to *files when given.
bool DecodePageImages(Document* document, const std::string& directory, std::string* error,
                      std::vector<std::string>* files = nullptr);
// A file's pixels by its signature: PNG (24-bit, 544 when any pixel is not
// opaque), PBM (1-bit, palette white and black), PGM (8-bit grey), PPM
// (24-bit), JBIG2 (1-bit as PBM, keeping the bytes). False for anything else
// or a malformed file.
bool DecodeImageBytes(const std::vector<uint8_t>& bytes, PageImage* image, std::string* error);
// The first page of a JBIG2 file through the codec modules' progressive
// decode, as a 1-bit bitmap with the palette white and black.
bool DecodeJbig2Progressively(const std::vector<uint8_t>& bytes, HostBitmap* out);

// Hex SHA-256 of the bitmap's rows, top first, each (width x bits + 7) / 8
// bytes (padding bits 0).
std::string BitmapSha256(const HostBitmap& bitmap);

// Paints the image's unit square through `m` (image space to device pixels),
// sampling the nearest pixel, its mask and `opacity` giving the alpha.
void PaintPageImage(platform::DeviceContext& dc, const PageImage& image, const Matrix& m, float opacity);

// Writes every page image of the document with pixels as
// DIR/page<P>-object<N>.png (page and object numbers from 1, the object's
// place in its page's list, forms walked inside): RGBA when its pixels carry
// alpha or it has a mask (the alpha times the mask, as painted), else RGB.
// False, with *error, when a file cannot be written or is one of the inputs.
bool WritePageImages(const Document& document, const std::string& directory, const RunInputs& inputs,
                     std::vector<std::string>* written, std::string* error);

// What the host keeps of each page image handed to the plug-in: its
// dictionary and a finished progressive load's results.
class PageImageStore {
 public:
  explicit PageImageStore(HandleTable* handles) : handles_(handles) {}
  PageImageStore(const PageImageStore&) = delete;
  PageImageStore& operator=(const PageImageStore&) = delete;

  // The image's dictionary, made on first need for the image handle.
  PdfObject* Dictionary(uintptr_t image_handle, const PageImage* image);
  struct Loaded {
    std::unique_ptr<HostBitmap> bitmap;
    std::unique_ptr<HostBitmap> mask;
  };
  Loaded& loaded(uintptr_t image_handle) { return loaded_[image_handle]; }

 private:
  PdfObject* NewObject(PdfObject::Kind kind, std::string label);

  HandleTable* handles_;
  std::vector<std::unique_ptr<PdfObject>> objects_;
  std::map<uintptr_t, PdfObject*> dictionaries_;
  std::map<uintptr_t, Loaded> loaded_;
};

}  // namespace hostsim
