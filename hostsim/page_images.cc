/*
 * Turns the pixels an image object names or writes inline into host bitmaps, and takes them back
 * out as JSON rows, PNG files, painted device pixels and SHA-256 digests. ReadPageImage parses an
 * object's fields and decodes inline rows at once, while DecodePageImages later walks every page's
 * object lists, descending into forms, and fills in pixels from PNG, netpbm or JBIG2 files
 * relative to the document's folder, so file-backed images have width 0 until that second call.
 * Both paths end in DecodeOne, which also sets the object's width and height to the pixels' size.
 * WritePageImages and PaintPageImage read the decoded bitmap and its optional 8-bit mask, and
 * PageImageStore keeps per-handle dictionaries and load results for the plug-in.
 */
#include "hostsim/page_images.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "codec/jbig2/jbig2_module.h"
#include "codec/module_set.h"
#include "core/memory_stream.h"
#include "core/sha.h"
#include "hostsim/bitmap_formats.h"
#include "hostsim/geometry.h"
#include "hostsim/png_decode.h"
#include "platform/device_context.h"
#include "platform/files.h"

namespace hostsim {
namespace {

using json = nlohmann::ordered_json;

// Images as large as the host's PNG reader takes; a side as long as the
// document's image objects may have.
constexpr uint64_t kMostPixels = uint64_t{1} << 26;
// With each side at most 2^20, the product of two sides fits easily in 64 bits, so SizeFits can
// multiply before comparing with kMostPixels.
constexpr int64_t kMostSide = int64_t{1} << 20;
// Cap on the bytes read from any one image file, and on the size of a JBIG2 file handed to the
// codec module (256 MiB).
constexpr size_t kMostFileBytes = size_t{1} << 28;
// Nesting limit for forms inside forms: DecodeList and WriteList pass over a form reached at depth
// 32 or more, which also bounds their recursion.
constexpr int kDeepestForm = 32;

// Stores the message and returns false, so callers can write return Fail(...) or chain it after a
// test with ||.
bool Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// Zero or negative sides fail here, and callers rely on it: DecodePnm divides by the height only
// after MakeBitmap has passed this check.
bool SizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMostSide && height <= kMostSide &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMostPixels;
}

// A bitmap of the size and format with zeroed rows; false for a size beyond
// the host's.
bool MakeBitmap(int32_t format, int64_t width, int64_t height, HostBitmap* out) {
  if (!SizeFits(width, height)) return false;
  out->format = format;
  // The narrowing casts cannot lose value, since SizeFits held each side to 2^20.
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  // Any palette from an earlier use of *out is dropped, so callers that need one must set it after
  // this call.
  out->palette.clear();
  // Rows are BitmapPitch bytes apart and the buffer starts zeroed, so padding past the last pixel
  // of a row stays 0 unless a writer sets it.
  out->pixels.assign(static_cast<size_t>(BitmapPitch(format, out->width)) * static_cast<size_t>(height), 0);
  return true;
}

// Start of row y, found from the format's pitch; callers must keep y in [0, height).
uint8_t* Row(HostBitmap& bitmap, int32_t y) {
  return bitmap.pixels.data() + static_cast<size_t>(BitmapPitch(bitmap.format, bitmap.width)) * static_cast<size_t>(y);
}
const uint8_t* Row(const HostBitmap& bitmap, int32_t y) {
  return bitmap.pixels.data() + static_cast<size_t>(BitmapPitch(bitmap.format, bitmap.width)) * static_cast<size_t>(y);
}

// ---- Netpbm (PBM, PGM, PPM; plain and raw)

class PnmReader {
 public:
  // Holds a reference, so the byte vector must outlive the reader; reading starts at offset 2,
  // just past the two-byte magic.
  explicit PnmReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  // The next header or plain-raster number: whitespace and comments skipped.
  bool Number(uint32_t* out) {
    SkipSpace();
    if (at_ >= bytes_.size() || !IsDigit(bytes_[at_])) return false;
    // Accumulated in 64 bits so a value above 4294967295 is caught before it can wrap; such a
    // number fails rather than being truncated.
    uint64_t value = 0;
    while (at_ < bytes_.size() && IsDigit(bytes_[at_])) {
      value = value * 10 + (bytes_[at_++] - '0');
      if (value > 0xFFFFFFFFu) return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
  }
  // A plain PBM's pixel: one digit, with or without space between.
  bool Bit(uint32_t* out) {
    SkipSpace();
    // Reads exactly one digit, so a plain PBM row written as 0110 with no spaces still gives four
    // pixels.
    if (at_ >= bytes_.size() || (bytes_[at_] != '0' && bytes_[at_] != '1')) return false;
    *out = bytes_[at_++] - '0';
    return true;
  }
  // The one whitespace byte between header and raster.
  bool EndHeader() {
    // Raw formats need exactly one whitespace byte after the last header number; any further
    // whitespace would be read as raster data.
    if (at_ >= bytes_.size() || !IsSpace(bytes_[at_])) return false;
    ++at_;
    return true;
  }
  // Bytes still unread and where they begin; DecodePnm reads the raw raster from this point.
  size_t left() const { return bytes_.size() - at_; }
  const uint8_t* here() const { return bytes_.data() + at_; }

 private:
  static bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
  static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void SkipSpace() {
    while (at_ < bytes_.size()) {
      // A comment runs from # to the end of its line; the line break itself is then skipped as
      // whitespace on the next pass.
      if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
      } else if (IsSpace(bytes_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
  }

  const std::vector<uint8_t>& bytes_;
  // Header fields and the plain raster are read through this one cursor, strictly in order.
  size_t at_ = 2;
};

// The caller has checked for at least three bytes, a leading P and a digit 1 to 6, so bytes[1] is
// the kind: 1 to 3 plain, 4 to 6 raw; 1 and 4 bitmap, 2 and 5 grey, 3 and 6 colour.
bool DecodePnm(const std::vector<uint8_t>& bytes, HostBitmap* out, std::string* error) {
  const char kind = static_cast<char>(bytes[1]);
  PnmReader reader(bytes);
  uint32_t width = 0, height = 0, maxval = 1;
  if (!reader.Number(&width) || !reader.Number(&height)) return Fail(error, "a netpbm header without its size");
  const bool bitmap = kind == '1' || kind == '4';
  // PBM has no maximum value field, so maxval stays 1 for it.
  if (!bitmap && (!reader.Number(&maxval) || maxval == 0 || maxval > 65535)) {
    return Fail(error, "a netpbm header without a maximum value from 1 to 65535");
  }
  const bool raw = kind >= '4';
  if (raw && !reader.EndHeader()) return Fail(error, "a netpbm header not ended by whitespace");
  const int channels = kind == '3' || kind == '6' ? 3 : 1;
  // The host format follows the kind: 1 bit with a palette, 8-bit grey or 24-bit colour.
  const int32_t format = bitmap ? 1 : channels == 3 ? 24 : 8;
  if (!MakeBitmap(format, width, height, out)) return Fail(error, "a netpbm image of a size beyond the host's");
  if (bitmap) out->palette = {0xFFFFFFFFu, 0xFF000000u};  // 1 is black
  // Samples above 255 take two bytes each, big-endian, as the raw branch below reads them.
  const size_t sample_bytes = maxval > 255 ? 2 : 1;
  const size_t row_bytes = bitmap ? (width + 7) / 8 : static_cast<size_t>(width) * channels * sample_bytes;
  // Dividing what is left by the height, instead of multiplying row_bytes by it, cannot overflow;
  // e.g. 100 bytes left and height 10 allow rows of up to 10 bytes. Plain rasters are checked
  // while reading instead.
  if (raw && reader.left() / height < row_bytes) return Fail(error, "a netpbm raster shorter than its size");
  const uint8_t* raw_at = reader.here();
  // Maps 0..maxval onto 0..255 with rounding, clamping larger samples to maxval; e.g. maxval 1000
  // and sample 500 give (127500 + 500) / 1000 = 128.
  auto scale = [maxval](uint32_t v) { return static_cast<uint8_t>((std::min(v, maxval) * 255 + maxval / 2) / maxval); };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = Row(*out, static_cast<int32_t>(y));
    // Raw PBM rows are already packed bits, so each is copied whole; the length check above keeps
    // every copy inside the file.
    if (bitmap && raw) {
      std::memcpy(row, raw_at, row_bytes);
      // Clears the padding bits after the last pixel so digests do not depend on the file's
      // padding; e.g. width 10 gives row_bytes 2, and 0xFF00 >> 2 cut to 8 bits is 0xC0, keeping
      // two pixels.
      if (width % 8 != 0) row[row_bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
      raw_at += row_bytes;
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t samples[3] = {0, 0, 0};
      for (int c = 0; c < channels; ++c) {
        if (raw) {
          samples[c] = sample_bytes == 2 ? (uint32_t{raw_at[0]} << 8 | raw_at[1]) : raw_at[0];
          raw_at += sample_bytes;
        } else if (!(bitmap ? reader.Bit(&samples[c]) : reader.Number(&samples[c]))) {
          return Fail(error, "a plain netpbm raster shorter than its size");
        }
      }
      if (bitmap) {
        SetBitmapPixelValue(1, row, static_cast<int32_t>(x), samples[0]);
      } else if (channels == 1) {
        row[x] = scale(samples[0]);
      } else {  // blue, green, red
        row[3 * x] = scale(samples[2]);
        row[3 * x + 1] = scale(samples[1]);
        row[3 * x + 2] = scale(samples[0]);
      }
    }
  }
  return true;
}

// ---- JBIG2 through the codec modules

struct ModuleSetDeleter {
  // Lets a unique_ptr release the module set through its Destroy function rather than delete.
  void operator()(CCodec_ModuleSet* set) const { CCodec_ModuleSet::Destroy(set); }
};

// Pauses at every chance, so the decode goes through every pause point.
class PauseEveryTime : public IZV_PauseCheck {
 public:
  bool ShouldPause() override { return true; }
};

bool Jbig2Decode(const std::vector<uint8_t>& bytes, bool progressive, HostBitmap* out) {
  // Empty input and files over kMostFileBytes are refused before any module set is created.
  if (bytes.empty() || bytes.size() > kMostFileBytes) return false;
  std::unique_ptr<CCodec_ModuleSet, ModuleSetDeleter> set(CCodec_ModuleSet::Create());
  ICodec_Jbig2Module* module = set ? set->GetJbig2Module() : nullptr;
  if (module == nullptr) return false;
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(bytes.data()), bytes.size(), false);
  if (stream == nullptr) return false;
  int32_t width = 0, height = 0, pitch = 0;
  uint8_t* data = nullptr;
  bool ok = false;
  // Progressive mode starts the decode, then keeps calling ContinueDecode while the status says
  // paused; only a finished status counts as success, and the state is destroyed either way.
  if (progressive) {
    CCodec_Jbig2DecodeState* state = module->CreateDecodeState();
    if (state != nullptr) {
      PauseEveryTime pause;
      int32_t status = module->StartDecodeFile(state, stream, &width, &height, &pitch, &data, &pause, nullptr);
      while (status == JBIG2_MODULE_PAUSED) status = module->ContinueDecode(state, &pause);
      ok = status == JBIG2_MODULE_FINISHED;
      module->DestroyDecodeState(state);
    }
  } else {
    ok = module->DecodeFile(stream, &width, &height, &pitch, &data, nullptr);
  }
  // The stream is released on both paths before the result is checked.
  stream->Release();
  // The page's rows are 1 bit a pixel, 1 black; the bits past the width may be set.
  const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  // MakeBitmap comes last in the chain, so *out is left untouched when the decode or its checks
  // fail.
  ok = ok && data != nullptr && pitch > 0 && static_cast<size_t>(pitch) >= row_bytes && MakeBitmap(1, width, height, out);
  if (ok) {
    out->palette = {0xFFFFFFFFu, 0xFF000000u};
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = Row(*out, y);
      std::memcpy(row, data + static_cast<size_t>(y) * static_cast<size_t>(pitch), row_bytes);
      // Padding bits are cleared for the same reason as in raw PBM: BitmapSha256 hashes whole
      // bytes.
      if (width % 8 != 0) row[row_bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    }
  }
  // The module's buffer is released whether or not its pixels were taken.
  ZV_Release(data, 0);
  return ok;
}

bool IsJbig2File(const std::vector<uint8_t>& bytes) {
  static constexpr uint8_t kId[] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  // Shorter input fails the size test before std::equal reads, so the comparison never runs past
  // the vector.
  return bytes.size() >= sizeof kId && std::equal(std::begin(kId), std::end(kId), bytes.begin());
}

bool DecodePngImage(const std::vector<uint8_t>& bytes, HostBitmap* out, std::string* error) {
  HostBitmap argb;
  // The decoded buffer is treated as four bytes a pixel with alpha at offset 3, and labelled
  // format 544.
  if (!ops::DecodePng(bytes, &argb)) return Fail(error, "a PNG image the host cannot decode");
  argb.format = 544;
  bool opaque = true;
  // Stops at the first alpha byte below 0xFF; one such pixel keeps the whole image as 544,
  // otherwise it is converted to 24-bit.
  for (size_t i = 3; i < argb.pixels.size() && opaque; i += 4) opaque = argb.pixels[i] == 0xFF;
  if (!opaque) {
    *out = std::move(argb);
    return true;
  }
  // Fail is chained so that a failed conversion still returns false, now with a message.
  return ConvertBitmap(argb, 24, out) || Fail(error, "a PNG image the host cannot convert");
}

// A regular file only: a pipe would block the run and a folder is no image.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  std::string bytes, why;
  // Passes kMostFileBytes as the read limit and maps each of the platform's results to a message
  // or success.
  switch (platform::ReadWholeFile(path, kMostFileBytes, &bytes, &why)) {
    case platform::ReadResult::Ok: break;
    case platform::ReadResult::Missing: return Fail(error, path + " does not exist");
    case platform::ReadResult::Failed: return Fail(error, why);
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// ---- Inline rows

bool IsKnownFormat(int64_t format) {
  // The formats inline rows may declare; ReadPageImage refuses any other value.
  return format == 1 || format == 8 || format == 24 || format == 32 || format == 257 || format == 264 ||
         format == 544;
}

// Rows of pixel values as BitmapPixelValue gives them.
bool ReadRows(const json& rows, int32_t format, HostBitmap* out, std::string* what) {
  // The first row sets the width and the row count the height, so an empty list or an empty first
  // row has no size and is refused.
  if (!rows.is_array() || rows.empty() || !rows[0].is_array() || rows[0].empty()) {
    *what = "must be a file name or a list of rows of pixel values";
    return false;
  }
  if (!MakeBitmap(format, static_cast<int64_t>(rows[0].size()), static_cast<int64_t>(rows.size()), out)) {
    *what = "holds more pixels than the host's images";
    return false;
  }
  const int32_t bits = BitmapBitsPerPixel(format);
  // Largest value the format's bits can hold: 1 bit gives 1, 8 bits 255; 32 bits or more cap at
  // 0xFFFFFFFF, so the shift never reaches 64.
  const uint64_t most = bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << bits) - 1;
  for (size_t y = 0; y < rows.size(); ++y) {
    const json& row = rows[y];
    // Every row must match the first row's length; a ragged list fails at the first row that
    // differs.
    if (!row.is_array() || row.size() != static_cast<size_t>(out->width)) {
      *what = "must hold rows of one length";
      return false;
    }
    for (size_t x = 0; x < row.size(); ++x) {
      // Only non-negative JSON integers pass: negative numbers and fractions are not unsigned in
      // nlohmann::json.
      if (!row[x].is_number_unsigned() || row[x].get<uint64_t>() > most) {
        *what = "must hold pixel values from 0 to " + std::to_string(most) + " for format " + std::to_string(format);
        return false;
      }
      SetBitmapPixelValue(format, Row(*out, static_cast<int32_t>(y)), static_cast<int32_t>(x),
                          static_cast<uint32_t>(row[x].get<uint64_t>()));
    }
  }
  return true;
}

// The rows of pixel values ReadRows reads back.
json RowsToJson(const HostBitmap& bitmap) {
  // Row y lists the width's values from left to right, the shape ReadRows accepts.
  json rows = json::array();
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* row = Row(bitmap, y);
    json values = json::array();
    for (int32_t x = 0; x < bitmap.width; ++x) values.push_back(BitmapPixelValue(bitmap, row, x));
    rows.push_back(std::move(values));
  }
  return rows;
}

// Joins a JSON path and key for messages: pages[0].objects[1] and mask give
// pages[0].objects[1].mask, while an empty path gives the key alone.
std::string Field(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

bool DecodeOne(PageImage* image, ImageData* data, const std::string& directory, const std::string& where,
               std::vector<std::string>* files, std::string* error) {
  // Relative names are joined to the directory; absolute names, empty names or an empty directory
  // leave the name as it is. Each resolved path is recorded in *files when given, even if reading
  // it then fails.
  auto resolve = [&directory, files](const std::string& name) {
    std::string path = name.empty() || name[0] == '/' || directory.empty() ? name : directory + "/" + name;
    if (files != nullptr) files->push_back(path);
    return path;
  };
  // The buffer is reused for the mask file; ReadFileBytes replaces its contents.
  std::vector<uint8_t> bytes;
  if (!image->file.empty()) {
    if (!ReadFileBytes(resolve(image->file), &bytes, error) || !DecodeImageBytes(bytes, image, error)) {
      *error = where + ".pixels: " + *error;
      return false;
    }
  }
  if (!image->mask_file.empty()) {
    PageImage mask;
    if (!ReadFileBytes(resolve(image->mask_file), &bytes, error) || !DecodeImageBytes(bytes, &mask, error)) {
      *error = where + ".mask: " + *error;
      return false;
    }
    // A grey file's bytes are the coverage, a picture's grey or alpha.
    image->mask.emplace();
    // The mask is brought to format 264, one byte a pixel, which WritePng and PaintPageImage index
    // as Row(mask, y)[x].
    if (!ConvertBitmap(mask.bitmap, 264, &*image->mask)) {
      return Fail(error, where + ".mask: cannot be made an 8-bit mask");
    }
  }
  // Without decoded pixels there is no size to check or hand to the object, even when a mask
  // exists.
  if (image->bitmap.width == 0) return true;
  if (image->mask && (image->mask->width != image->bitmap.width || image->mask->height != image->bitmap.height)) {
    return Fail(error, where + ".mask: must have the image's size");
  }
  // A width or height of 0 on the object means unset; a set value must equal the decoded size, and
  // the object then takes the pixels' size.
  if ((data->width != 0 && data->width != image->bitmap.width) ||
      (data->height != 0 && data->height != image->bitmap.height)) {
    return Fail(error, where + ": \"width\" and \"height\" must be the pixels' size, " +
                           std::to_string(image->bitmap.width) + " x " + std::to_string(image->bitmap.height));
  }
  data->width = image->bitmap.width;
  data->height = image->bitmap.height;
  return true;
}

bool DecodeList(ObjectList& list, const std::string& directory, const std::string& where, int depth,
                std::vector<std::string>* files, std::string* error) {
  // index counts every slot, images or not, so a message's path names the slot's place in its
  // list.
  size_t index = 0;
  for (const ObjectList::Slot& slot : list.slots()) {
    const std::string here = where + ".objects[" + std::to_string(index++) + "]";
    // Only image objects that hold a PageImage are decoded; forms are walked and every other kind
    // is passed over.
    if (auto* data = std::get_if<ImageData>(&slot.object->data); data != nullptr && data->image) {
      if (!DecodeOne(data->image.get(), data, directory, here, files, error)) return false;
    } else if (auto* form = std::get_if<FormData>(&slot.object->data); form != nullptr && depth < kDeepestForm) {
      if (!DecodeList(*form->objects, directory, here, depth + 1, files, error)) return false;
    }
  }
  return true;
}

// RGBA when the pixels carry alpha of their own (544, and the coverage
// formats 257 and 264) or the image has a mask, which scales it as painting
// does; RGB otherwise.
bool WritePng(const std::string& path, const HostBitmap& bitmap, const HostBitmap* mask, std::string* error) {
  const bool alpha = mask != nullptr || bitmap.format == 544 || bitmap.format == 257 || bitmap.format == 264;
  const int channels = alpha ? 4 : 3;
  // Packed rows with no padding, the layout libpng's simplified API expects with a row stride of
  // 0.
  std::vector<uint8_t> rgba(static_cast<size_t>(bitmap.width) * bitmap.height * channels);
  size_t at = 0;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* row = Row(bitmap, y);
    for (int32_t x = 0; x < bitmap.width; ++x) {
      // The value is 0xAARRGGBB, so the shifts pick red, green and blue in that order.
      const uint32_t argb = BitmapPixelArgb(bitmap, row, x);
      rgba[at++] = static_cast<uint8_t>(argb >> 16);
      rgba[at++] = static_cast<uint8_t>(argb >> 8);
      rgba[at++] = static_cast<uint8_t>(argb);
      if (!alpha) continue;
      uint32_t a = argb >> 24;
      // The mask scales the alpha: 255 with a mask byte of 128 gives 255 * 128 / 255 = 128.
      if (mask != nullptr) a = a * Row(*mask, y)[x] / 255;
      rgba[at++] = static_cast<uint8_t>(a);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string bytes;
  // The first call, with a null buffer, only reports the size needed; the second writes into a
  // buffer of that size, and the final resize trims it to the bytes written.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) != 0;
  if (ok) {
    bytes.resize(size);
    ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
    bytes.resize(size);
  }
  // image.message carries libpng's text for the failure, and is copied before the image is freed.
  if (!ok) *error = std::string("cannot encode ") + path + ": " + image.message;
  png_image_free(&image);
  // The file is written only when encoding succeeded.
  return ok && platform::WriteFileAtomically(path, bytes, error);
}

void WriteList(const ObjectList& list, const std::string& directory, const std::string& prefix, size_t* number,
               int depth, const RunInputs& inputs, std::vector<std::string>* written, bool* ok, std::string* error) {
  for (const ObjectList::Slot& slot : list.slots()) {
    // The counter rises for every slot, forms and non-images included, and is shared with nested
    // calls, so objects inside a form continue the page's numbering.
    ++*number;
    if (const auto* data = std::get_if<ImageData>(&slot.object->data);
        data != nullptr && data->image && data->image->bitmap.width > 0) {
      const std::string path = directory + "/" + prefix + "-object" + std::to_string(*number) + ".png";
      // MayWrite refuses a path that is one of the run's inputs before anything is written.
      if (!inputs.MayWrite(path, error) ||
          !WritePng(path, data->image->bitmap, data->image->mask ? &*data->image->mask : nullptr, error)) {
        *ok = false;
        // The first failure stops the walk; *ok carries it out through every nested call.
        return;
      }
      written->push_back(path);
    } else if (const auto* form = std::get_if<FormData>(&slot.object->data); form != nullptr && depth < kDeepestForm) {
      WriteList(*form->objects, directory, prefix, number, depth + 1, inputs, written, ok, error);
      if (!*ok) return;
    }
  }
}

}  // namespace

bool PageImage::HasFilter(const std::string& name) const {
  return std::find(filters.begin(), filters.end(), name) != filters.end();
}

bool ReadPageImage(const json& value, const std::string& path, ImageData* data, std::string* error) {
  // A field set to null counts as absent; with none of these three present the object keeps no
  // PageImage and the call succeeds.
  const bool has_pixels = value.contains("pixels") && !value.at("pixels").is_null();
  const bool has_filter = value.contains("filter") && !value.at("filter").is_null();
  const bool has_mask = value.contains("mask") && !value.at("mask").is_null();
  if (!has_pixels && !has_filter && !has_mask) return true;
  auto image = std::make_shared<PageImage>();
  if (has_filter) {
    const json& filter = value.at("filter");
    // A single name and a list of names both end up in the vector; filter_is_array records which
    // form was read, so it is written back the same way.
    if (filter.is_string()) {
      image->filters.push_back(filter.get<std::string>());
    } else if (filter.is_array() && filter.size() <= 16) {
      image->filter_is_array = true;
      for (const json& name : filter) {
        if (!name.is_string()) return Fail(error, Field(path, "filter") + ": must be a name or a list of names");
        image->filters.push_back(name.get<std::string>());
      }
    } else {
      return Fail(error, Field(path, "filter") + ": must be a name or a list of at most 16 names");
    }
  }
  if (has_pixels) {
    const json& pixels = value.at("pixels");
    if (pixels.is_string()) {
      image->file = pixels.get<std::string>();
      if (image->file.empty()) return Fail(error, Field(path, "pixels") + ": must name a file");
    } else {
      // Inline rows need an integer format from the known list, since the rows alone do not give
      // the bits per pixel.
      if (!value.contains("format") || !value.at("format").is_number_integer() ||
          !IsKnownFormat(value.at("format").get<int64_t>())) {
        return Fail(error, Field(path, "format") + ": must be 1, 8, 24, 32, 257, 264 or 544 with rows of pixels");
      }
      std::string what;
      if (!ReadRows(pixels, static_cast<int32_t>(value.at("format").get<int64_t>()), &image->bitmap, &what)) {
        return Fail(error, Field(path, "pixels") + ": " + what);
      }
    }
  }
  // The palette is appended after ReadRows because MakeBitmap clears any palette the bitmap
  // already had.
  if (value.contains("palette") && !value.at("palette").is_null()) {
    const json& palette = value.at("palette");
    if (!palette.is_array() || palette.empty() || palette.size() > 256) {
      return Fail(error, Field(path, "palette") + ": must be a list of 1 to 256 colours 0xAARRGGBB");
    }
    for (const json& entry : palette) {
      // Each entry must fit in 32 bits, one 0xAARRGGBB colour.
      if (!entry.is_number_unsigned() || entry.get<uint64_t>() > 0xFFFFFFFFu) {
        return Fail(error, Field(path, "palette") + ": must be a list of 1 to 256 colours 0xAARRGGBB");
      }
      image->bitmap.palette.push_back(static_cast<uint32_t>(entry.get<uint64_t>()));
    }
  }
  if (has_mask) {
    const json& mask = value.at("mask");
    if (mask.is_string()) {
      image->mask_file = mask.get<std::string>();
    } else {
      std::string what;
      // Inline mask rows are read as format 264, so each value runs from 0 to 255.
      image->mask.emplace();
      if (!ReadRows(mask, 264, &*image->mask, &what)) return Fail(error, Field(path, "mask") + ": " + what);
    }
  }
  data->image = std::move(image);
  // Inline rows are decoded already; files wait for the document's folder.
  if (!data->image->file.empty() || !data->image->mask_file.empty()) return true;
  // With both file names empty DecodeOne reads no file; it only checks the sizes and sets the
  // object's width and height.
  return DecodeOne(data->image.get(), data, "", path.empty() ? "image" : path, nullptr, error);
}

void PageImageToJson(const ImageData& data, json* out, ImageRows rows) {
  if (!data.image) return;
  const PageImage& image = *data.image;
  // Rows are written when decoded pixels exist and either rows were asked for or no file name is
  // there to write instead.
  const bool pixels_inline = image.bitmap.width > 0 && (rows == ImageRows::Inline || image.file.empty());
  if (pixels_inline) {
    (*out)["pixels"] = RowsToJson(image.bitmap);
    if (!image.bitmap.palette.empty()) (*out)["palette"] = image.bitmap.palette;
  } else if (!image.file.empty()) {
    (*out)["pixels"] = image.file;
  }
  // Format and digest describe decoded pixels, so they are left out while the width is 0.
  if (image.bitmap.width > 0) {
    (*out)["format"] = image.bitmap.format;
    (*out)["sha256"] = BitmapSha256(image.bitmap);
  }
  if (image.mask && image.mask->width > 0 && (rows == ImageRows::Inline || image.mask_file.empty())) {
    (*out)["mask"] = RowsToJson(*image.mask);
  } else if (!image.mask_file.empty()) {
    (*out)["mask"] = image.mask_file;
  }
  // maskSha256 is written whenever a mask exists, even when the mask is given by file name.
  if (image.mask) (*out)["maskSha256"] = BitmapSha256(*image.mask);
  // The filter goes back as a list or a bare name, as it was read; filters[0] exists because the
  // vector is not empty.
  if (!image.filters.empty()) {
    (*out)["filter"] = image.filter_is_array ? json(image.filters) : json(image.filters[0]);
  }
}

bool DecodePageImages(Document* document, const std::string& directory, std::string* error,
                      std::vector<std::string>* files) {
  // Pages are counted from 0 in messages, e.g. pages[1].objects[3].pixels.
  size_t page_index = 0;
  for (auto& page : document->pages()) {
    if (!DecodeList(page->objects(), directory, "pages[" + std::to_string(page_index++) + "]", 0, files, error)) {
      return false;
    }
  }
  return true;
}

bool DecodeImageBytes(const std::vector<uint8_t>& bytes, PageImage* image, std::string* error) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signatures are tried in this order: PNG's eight-byte header, a netpbm magic P1 to P6, then the
  // JBIG2 id.
  if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) {
    return DecodePngImage(bytes, &image->bitmap, error);
  }
  // At least three bytes are required so DecodePnm can read bytes[1] and start its reader at
  // offset 2.
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6') {
    return DecodePnm(bytes, &image->bitmap, error);
  }
  if (IsJbig2File(bytes)) {
    // The non-progressive decode is used here, and the bytes are kept in jbig2 only after it
    // succeeds.
    if (!Jbig2Decode(bytes, false, &image->bitmap)) return Fail(error, "a JBIG2 file the JBIG2 module cannot decode");
    image->jbig2 = bytes;
    return true;
  }
  return Fail(error, "neither a PNG, a netpbm nor a JBIG2 file");
}

bool DecodeJbig2Progressively(const std::vector<uint8_t>& bytes, HostBitmap* out) {
  return Jbig2Decode(bytes, true, out);
}

std::string BitmapSha256(const HostBitmap& bitmap) {
  ZV_SHA256Context context;
  ZV_SHA256_Start(&context);
  // Only the bytes holding pixels are hashed, not the pitch's padding bytes, so the digest does
  // not depend on the row pitch; e.g. width 10 at 1 bit hashes 2 bytes a row.
  const size_t row_bytes =
      (static_cast<size_t>(bitmap.width) * static_cast<size_t>(BitmapBitsPerPixel(bitmap.format)) + 7) / 8;
  for (int32_t y = 0; y < bitmap.height; ++y) ZV_SHA256_Update(&context, Row(bitmap, y), row_bytes);
  uint8_t digest[32];
  ZV_SHA256_Finish(&context, digest);
  // Each digest byte becomes two lowercase hex digits, high nibble first, 64 characters in all.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void PaintPageImage(platform::DeviceContext& dc, const PageImage& image, const Matrix& m, float opacity) {
  const HostBitmap& bitmap = image.bitmap;
  platform::Surface* surface = dc.surface();
  // Nothing is drawn for undecoded pixels, a context with no surface, a matrix that cannot be
  // inverted or a device box that is not finite.
  if (bitmap.width <= 0 || surface == nullptr) return;
  Matrix inverse;
  if (!Invert(m, &inverse)) return;
  const Box box = TransformBox(m, Box{0, 0, 1, 1});
  if (!std::isfinite(box.left) || !std::isfinite(box.right) || !std::isfinite(box.bottom) ||
      !std::isfinite(box.top)) {
    return;
  }
  // Only the part on the device is worked out.
  const auto clamp = [](float v, int32_t high) {
    return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(high)));
  };
  // The box is widened to whole pixels and clamped to the surface, so a square lying wholly off
  // the surface leaves an empty range and returns below.
  const int32_t left = clamp(std::floor(box.left), surface->width());
  const int32_t right = clamp(std::ceil(box.right), surface->width());
  const int32_t top = clamp(std::floor(box.bottom), surface->height());
  const int32_t bottom = clamp(std::ceil(box.top), surface->height());
  if (left >= right || top >= bottom) return;
  const float alpha_scale = std::clamp(opacity, 0.0f, 1.0f);
  // Pixels left at 0 are fully transparent, so device pixels inside the bounding box but outside a
  // rotated or skewed square draw nothing.
  std::vector<uint32_t> pixels(static_cast<size_t>(right - left) * static_cast<size_t>(bottom - top), 0);
  size_t at = 0;
  for (int32_t dy = top; dy < bottom; ++dy) {
    for (int32_t dx = left; dx < right; ++dx, ++at) {
      float u = 0, v = 0;
      // Each device pixel's centre is mapped back into image space and sampled there.
      TransformPoint(inverse, dx + 0.5f, dy + 0.5f, &u, &v);
      // u is taken in [0, 1) and v in (0, 1], so u = 1 or v = 0 falls outside instead of one pixel
      // past the last column or row.
      if (!(u >= 0 && u < 1 && v > 0 && v <= 1)) continue;
      // Image space has row 0 at its top (y = 1), as in PDF.
      const int32_t sx = std::min(static_cast<int32_t>(u * bitmap.width), bitmap.width - 1);
      // With height 4, v = 0.9 gives row (0.1 * 4) = 0 and v = 0.1 gives row 3; the min keeps
      // rounding at the edge inside the bitmap.
      const int32_t sy = std::min(static_cast<int32_t>((1 - v) * bitmap.height), bitmap.height - 1);
      uint32_t argb = BitmapPixelArgb(bitmap, Row(bitmap, sy), sx);
      uint32_t a = argb >> 24;
      // Alpha is the pixel's own, times the mask byte over 255, times the opacity, rounded: 255
      // with mask 128 and opacity 0.5 gives 128, then 64.
      if (image.mask) a = a * Row(*image.mask, sy)[sx] / 255;
      a = static_cast<uint32_t>(std::lround(static_cast<float>(a) * alpha_scale));
      // The colour bytes pass through unchanged; only the alpha byte is replaced.
      pixels[at] = (a << 24) | (argb & 0xFFFFFF);
    }
  }
  const platform::Bitmap picture(platform::Picture{right - left, bottom - top, std::move(pixels)});
  dc.DrawBitmap(platform::Point{left, top}, picture);
}

bool WritePageImages(const Document& document, const std::string& directory, const RunInputs& inputs,
                     std::vector<std::string>* written, std::string* error) {
  size_t page_number = 0;
  bool ok = true;
  for (const auto& page : document.pages()) {
    // Object numbers restart per page; WriteList raises the counter before use, so the first slot
    // is object1, just as pages start at page1.
    size_t object_number = 0;
    WriteList(page->objects(), directory, "page" + std::to_string(++page_number), &object_number, 0, inputs, written,
              &ok, error);
    if (!ok) return false;
  }
  return true;
}

PdfObject* PageImageStore::NewObject(PdfObject::Kind kind, std::string label) {
  // Each object is owned by objects_ through a unique_ptr, so the returned pointer stays valid as
  // the vector grows, for as long as the store lives.
  objects_.push_back(std::make_unique<PdfObject>());
  PdfObject* object = objects_.back().get();
  object->kind = kind;
  // The object is registered in the handle table as host-owned, under the given label.
  object->handle = handles_->Add(HandleKind::PdfObject, object, HandleOwner::Host, std::move(label));
  return object;
}

PdfObject* PageImageStore::Dictionary(uintptr_t image_handle, const PageImage* image) {
  // One dictionary per image handle: later calls return the cached one, whatever image they pass.
  auto it = dictionaries_.find(image_handle);
  if (it != dictionaries_.end()) return it->second;
  PdfObject* dictionary = NewObject(PdfObject::Kind::Dictionary, "image dictionary");
  // Without an image or any filters the dictionary is left with no entries.
  if (image != nullptr && !image->filters.empty()) {
    auto name = [this](const std::string& text) {
      PdfObject* object = NewObject(PdfObject::Kind::Name, "name /" + text);
      object->name = text;
      return object;
    };
    PdfObject* filter = nullptr;
    if (image->filter_is_array) {
      filter = NewObject(PdfObject::Kind::Array, "filter array");
      // Each filter name becomes its own Name object, so the array form adds one object per filter
      // plus the array itself.
      for (const std::string& text : image->filters) filter->items.push_back(name(text));
    } else {
      filter = name(image->filters[0]);
    }
    dictionary->entries.emplace_back("Filter", filter);
  }
  dictionaries_[image_handle] = dictionary;
  return dictionary;
}

}  // namespace hostsim
