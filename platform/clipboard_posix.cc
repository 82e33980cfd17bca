/*
 * Keeps the process clipboard in memory. entries_ holds one Entry per format, each owning either a
 * global memory block or a bitmap, and every read and write checks the open state. A put replaces
 * its own format and drops every synthesized entry, so a later request builds its conversion from
 * the current data. GetData makes a missing text or bitmap conversion on first request through
 * Synthesize and stores it as a synthesized entry. Registered names get numbers from 0xC000 upward
 * and are matched with case folding, and free helpers convert bitmaps to and from 24- or 32-bit
 * DIBs.
 */
#include "platform/clipboard.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/case_fold.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"

namespace platform {
namespace {

// The last error is kept per thread, so one thread's failure does not overwrite another thread's
// error.
thread_local uint32_t last_error = kErrorSuccess;

constexpr size_t kMostFormatName = 255;
// Largest DIB width, and largest height in either row order, that DibToPicture accepts.
constexpr int32_t kMostDibSide = 16384;
// Size of the BITMAPINFOHEADER that is written out, and the smallest header size that is read.
constexpr size_t kDibHeaderSize = 40;

struct StandardFormat {
  uint32_t format;
  const char16_t* name;
};
// FormatByName matches these names exactly, with case mattering, unlike registered names.
constexpr StandardFormat kStandardFormats[] = {
    {kClipboardText, u"CF_TEXT"},
    {kClipboardBitmap, u"CF_BITMAP"},
    {kClipboardDib, u"CF_DIB"},
    {kClipboardUnicodeText, u"CF_UNICODETEXT"},
};

void PutLE32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutLE16(std::vector<uint8_t>* out, size_t at, uint16_t value) {
  (*out)[at] = static_cast<uint8_t>(value);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Reads little-endian unit pairs and stops at the first zero unit or at the block's end. A
// trailing odd byte is ignored: a 7-byte block without a zero gives 3 units. A block that cannot
// be locked gives empty text.
std::u16string GlobalBlockText(com::HGLOBAL block) {
  const size_t size = GlobalMemorySize(block);
  const auto* units = static_cast<const uint8_t*>(LockGlobalMemory(block));
  if (units == nullptr) return {};
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const auto c = static_cast<char16_t>(units[i] | units[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  UnlockGlobalMemory(block);
  return text;
}

com::HGLOBAL GlobalBlockOf(const void* bytes, size_t size) {
  com::HGLOBAL block = AllocGlobalMemory(size);
  if (block == nullptr) return nullptr;
  // A zero-size block is still allocated but nothing is copied, so bytes may be null in that case.
  if (size != 0) {
    std::memcpy(LockGlobalMemory(block), bytes, size);
    UnlockGlobalMemory(block);
  }
  return block;
}

uint32_t GetLastErrorCode() { return last_error; }
void SetLastErrorCode(uint32_t error) { last_error = error; }

// Only the values listed have text; any other, kErrorClipboardFormatNotFound included, gives an
// empty string.
std::u16string SystemErrorText(uint32_t error) {
  switch (error) {
    case kErrorSuccess: return u"The operation completed successfully.\r\n";
    case kErrorAccessDenied: return u"Access is denied.\r\n";
    case kErrorNotEnoughMemory: return u"Not enough memory resources are available to process this command.\r\n";
    case kErrorInvalidParameter: return u"The parameter is incorrect.\r\n";
    case kErrorInvalidWindowHandle: return u"Invalid window handle.\r\n";
    case kErrorClipboardNotOpen: return u"Thread does not have a clipboard open.\r\n";
    default: return {};
  }
}

Clipboard& Clipboard::System() {
  // Made on first call and shared by every caller in the process.
  static Clipboard clipboard;
  return clipboard;
}

Clipboard::Clipboard() = default;
Clipboard::~Clipboard() { FreeAll(); }

uint32_t Clipboard::RegisterFormat(const std::u16string& name) {
  if (name.empty() || name.size() > kMostFormatName) {
    SetLastErrorCode(kErrorInvalidParameter);
    return 0;
  }
  // A name already registered, in any case, returns its number before the range check.
  // Re-registering therefore still works after the numbers run out at 0xFFFF.
  for (const auto& [format, known] : registered_) {
    if (EqualsIgnoreCase(known, name)) return format;
  }
  if (next_format_ > 0xFFFF) {
    SetLastErrorCode(kErrorNotEnoughMemory);
    return 0;
  }
  registered_[next_format_] = name;
  return next_format_++;
}

std::u16string Clipboard::FormatName(uint32_t format) const {
  const auto it = registered_.find(format);
  return it == registered_.end() ? std::u16string() : it->second;
}

uint32_t Clipboard::FormatByName(const std::u16string& name) const {
  for (const StandardFormat& standard : kStandardFormats) {
    if (name == standard.name) return standard.format;
  }
  for (const auto& [format, known] : registered_) {
    if (EqualsIgnoreCase(known, name)) return format;
  }
  return 0;
}

bool Clipboard::Open(WindowHandle owner) {
  // A pending test refusal is used up before any other check, even for a window that is not alive.
  // The same window, or null twice, may open an already open clipboard again.
  if (refused_opens_ > 0) {
    --refused_opens_;
    SetLastErrorCode(open_error_);
    return false;
  }
  if (owner != nullptr && !Desktop::Current().IsAlive(owner)) {
    SetLastErrorCode(kErrorInvalidWindowHandle);
    return false;
  }
  if (open_ && open_window_ != owner) {
    SetLastErrorCode(kErrorAccessDenied);
    return false;
  }
  open_ = true;
  open_window_ = owner;
  return true;
}

bool Clipboard::Close() {
  if (!open_) {
    SetLastErrorCode(kErrorClipboardNotOpen);
    return false;
  }
  open_ = false;
  open_window_ = nullptr;
  return true;
}

bool Clipboard::Empty() {
  if (!open_) {
    SetLastErrorCode(kErrorClipboardNotOpen);
    return false;
  }
  FreeAll();
  // Whichever window opened the clipboard, null included, becomes its owner.
  owner_ = open_window_;
  return true;
}

void* Clipboard::SetData(uint32_t format, void* data) {
  if (!open_) {
    SetLastErrorCode(kErrorClipboardNotOpen);
    return nullptr;
  }
  if (format == 0 || data == nullptr) {
    SetLastErrorCode(kErrorInvalidParameter);
    return nullptr;
  }
  // The refusal comes after argument checks, so a bad put does not use one up, and a refused put
  // leaves the data with the caller.
  if (refused_puts_ > 0) {
    --refused_puts_;
    SetLastErrorCode(put_error_);
    return nullptr;
  }
  Entry entry{format};
  if (format == kClipboardBitmap) {
    entry.bitmap = static_cast<BitmapHandle>(data);
  } else {
    entry.block = static_cast<com::HGLOBAL>(data);
  }
  // A put replaces the format and every conversion offered from the old data.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].format == format || entries_[i].synthesized) {
      FreeEntry(&entries_[i]);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Appended at the end, so Formats keeps put order and a replaced format moves to the end.
  entries_.push_back(entry);
  return data;
}

void* Clipboard::GetData(uint32_t format) {
  if (!open_) {
    SetLastErrorCode(kErrorClipboardNotOpen);
    return nullptr;
  }
  if (Find(format) == nullptr && !Synthesize(format)) {
    SetLastErrorCode(kErrorClipboardFormatNotFound);
    return nullptr;
  }
  // Synthesize appends to entries_, so the entry is looked up again rather than reused.
  const Entry* entry = Find(format);
  return format == kClipboardBitmap ? static_cast<void*>(entry->bitmap) : static_cast<void*>(entry->block);
}

bool Clipboard::IsFormatAvailable(uint32_t format) const {
  // A conversion that is offered but not yet made counts as available, and no opening is needed.
  return Find(format) != nullptr || OfferedFrom(format) != 0;
}

std::vector<uint32_t> Clipboard::Formats() const {
  std::vector<uint32_t> formats;
  for (const Entry& entry : entries_) {
    if (!entry.synthesized) formats.push_back(entry.format);
  }
  return formats;
}

// Measures a bitmap by building its DIB. A conversion that has not been made yet gives 0.
size_t Clipboard::DataSize(uint32_t format) const {
  const Entry* entry = Find(format);
  if (entry == nullptr) return 0;
  if (entry->bitmap != nullptr) return BitmapToDib(*entry->bitmap).size();
  return GlobalMemorySize(entry->block);
}

void Clipboard::RefuseOpens(int count, uint32_t error) {
  // The count replaces any refusals still pending instead of adding to them.
  refused_opens_ = count;
  open_error_ = error;
}

void Clipboard::RefusePuts(int count, uint32_t error) {
  refused_puts_ = count;
  put_error_ = error;
}

// Registrations and next_format_ survive, as do the refusal error values; only the refusal counts
// are cleared.
void Clipboard::Reset() {
  FreeAll();
  open_ = false;
  open_window_ = nullptr;
  owner_ = nullptr;
  refused_opens_ = 0;
  refused_puts_ = 0;
}

Clipboard::Entry* Clipboard::Find(uint32_t format) {
  for (Entry& entry : entries_) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

const Clipboard::Entry* Clipboard::Find(uint32_t format) const {
  return const_cast<Clipboard*>(this)->Find(format);
}

// Clears both handles so the entry holds nothing left to free.
void Clipboard::FreeEntry(Entry* entry) {
  if (entry->bitmap != nullptr) ReleaseBitmap(entry->bitmap);
  if (entry->block != nullptr) FreeGlobalMemory(entry->block);
  entry->bitmap = nullptr;
  entry->block = nullptr;
}

void Clipboard::FreeAll() {
  for (Entry& entry : entries_) FreeEntry(&entry);
  entries_.clear();
}

// Only a put entry can be a source, never a synthesized one, so conversions are not chained. The
// pairs are text with Unicode text, and DIB with bitmap.
uint32_t Clipboard::OfferedFrom(uint32_t format) const {
  const auto put = [this](uint32_t source) {
    const Entry* entry = Find(source);
    return entry != nullptr && !entry->synthesized;
  };
  switch (format) {
    case kClipboardText: return put(kClipboardUnicodeText) ? uint32_t{kClipboardUnicodeText} : 0u;
    case kClipboardUnicodeText: return put(kClipboardText) ? uint32_t{kClipboardText} : 0u;
    case kClipboardDib: return put(kClipboardBitmap) ? uint32_t{kClipboardBitmap} : 0u;
    case kClipboardBitmap: return put(kClipboardDib) ? uint32_t{kClipboardDib} : 0u;
    default: return 0;
  }
}

// The conversions the system offers, made once on first request.
bool Clipboard::Synthesize(uint32_t format) {
  // OfferedFrom has already confirmed the source exists, so the Find below cannot be null.
  const uint32_t source = OfferedFrom(format);
  if (source == 0) return false;
  const Entry& from = *Find(source);
  Entry made{format};
  made.synthesized = true;
  if (format == kClipboardText) {
    // Unicode text becomes bytes in the ANSI code page, stored with one terminating zero byte.
    std::string bytes = Utf16ToAnsi(GlobalBlockText(from.block));
    made.block = GlobalBlockOf(bytes.c_str(), bytes.size() + 1);
  } else if (format == kClipboardUnicodeText) {
    const size_t size = GlobalMemorySize(from.block);
    const auto* bytes = static_cast<const char*>(LockGlobalMemory(from.block));
    // strnlen keeps the read within the block when it has no terminating zero.
    std::u16string text = bytes == nullptr ? std::u16string() : AnsiToUtf16(std::string(bytes, strnlen(bytes, size)));
    if (bytes != nullptr) UnlockGlobalMemory(from.block);
    made.block = GlobalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
  } else if (format == kClipboardDib) {
    const std::vector<uint8_t> dib = BitmapToDib(*from.bitmap);
    made.block = GlobalBlockOf(dib.data(), dib.size());
  } else {
    const size_t size = GlobalMemorySize(from.block);
    const auto* bytes = static_cast<const uint8_t*>(LockGlobalMemory(from.block));
    Picture picture;
    // A DIB this layer cannot read gives no bitmap, and the conversion then fails.
    const bool read = bytes != nullptr && DibToPicture(bytes, size, &picture);
    if (bytes != nullptr) UnlockGlobalMemory(from.block);
    if (read) made.bitmap = new Bitmap(std::move(picture));
  }
  // A failed conversion or allocation adds nothing, and GetData then reports that the format was
  // not found.
  if (made.block == nullptr && made.bitmap == nullptr) return false;
  entries_.push_back(made);
  return true;
}

std::vector<uint8_t> BitmapToDib(const Bitmap& bitmap) {
  const Picture& picture = bitmap.picture();
  // A 24-bit bitmap stays at 24 bits; every other depth is written as 32 bits.
  const int32_t bits = bitmap.bits_per_pixel() == 24 ? 24 : 32;
  // Rows are padded to a multiple of 4 bytes: a width of 3 at 24 bits is 9 bytes, rounded up to
  // 12.
  const size_t stride = (static_cast<size_t>(picture.width) * static_cast<size_t>(bits) / 8 + 3) & ~size_t{3};
  std::vector<uint8_t> dib(kDibHeaderSize + stride * static_cast<size_t>(picture.height));
  PutLE32(&dib, 0, kDibHeaderSize);
  PutLE32(&dib, 4, static_cast<uint32_t>(picture.width));
  PutLE32(&dib, 8, static_cast<uint32_t>(picture.height));  // bottom-up rows
  PutLE16(&dib, 12, 1);
  PutLE16(&dib, 14, static_cast<uint16_t>(bits));
  // Compression at offset 16 and the fields after offset 24 stay zero from the vector's
  // initialisation.
  PutLE32(&dib, 20, static_cast<uint32_t>(stride * static_cast<size_t>(picture.height)));
  for (int32_t y = 0; y < picture.height; ++y) {
    // Picture row y is stored as DIB row height - 1 - y, because the positive height marks
    // bottom-up rows.
    uint8_t* row = dib.data() + kDibHeaderSize + stride * static_cast<size_t>(picture.height - 1 - y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t argb = picture.At(x, y);
      uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
      // Bytes go blue, green, red, then alpha, taken from the low byte of the ARGB value upward.
      p[0] = static_cast<uint8_t>(argb);
      p[1] = static_cast<uint8_t>(argb >> 8);
      p[2] = static_cast<uint8_t>(argb >> 16);
      if (bits == 32) p[3] = static_cast<uint8_t>(argb >> 24);
    }
  }
  return dib;
}

bool DibToPicture(const uint8_t* data, size_t size, Picture* out) {
  if (data == nullptr || size < kDibHeaderSize) return false;
  const uint32_t header = GetLE32(data);
  const auto width = static_cast<int32_t>(GetLE32(data + 4));
  const auto height = static_cast<int32_t>(GetLE32(data + 8));
  const uint16_t bits = GetLE16(data + 14);
  const uint32_t compression = GetLE32(data + 16);
  // Pixel data is read directly after the header, at the offset the header states, with no colour
  // table. Only uncompressed, single-plane data passes.
  if (header < kDibHeaderSize || header > size || GetLE16(data + 12) != 1 || compression != 0) return false;
  if ((bits != 24 && bits != 32) || width <= 0 || width > kMostDibSide || height == 0 || height < -kMostDibSide ||
      height > kMostDibSide) {
    return false;
  }
  const bool bottom_up = height > 0;
  // A negative height marks top-down rows.
  const int32_t rows = bottom_up ? height : -height;
  const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
  // The header is already known to fit within size, so the subtraction cannot wrap, and dividing
  // avoids overflow. Example: width 3 at 24 bits gives a stride of 12, so 64 bytes with a 40-byte
  // header hold 2 rows.
  if ((size - header) / stride < static_cast<size_t>(rows)) return false;
  Picture picture;
  picture.width = width;
  picture.height = rows;
  picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = data + header + stride * static_cast<size_t>(bottom_up ? rows - 1 - y : y);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
      // 24-bit pixels are made fully opaque.
      const uint32_t alpha = bits == 32 ? p[3] : 0xFF;
      picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          alpha << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  }
  // Rows of 32 bits whose fourth byte is never set carry no alpha: opaque.
  if (bits == 32 && std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p >> 24 == 0; })) {
    for (uint32_t& p : picture.pixels) p |= 0xFF000000u;
  }
  *out = std::move(picture);
  return true;
}

}  // namespace platform
