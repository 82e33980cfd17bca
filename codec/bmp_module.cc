#include "codec/bmp_module.h"

#include <climits>
#include <cstring>
#include <new>

#include "codec/image_attributes.h"
#include "codec/progressive_input.h"

namespace {

enum Result { kFailed = 0, kDone = 1, kMoreInput = 2 };
enum DecodeState { kFinished = 0, kHeader = 1, kPalette = 2, kSeek = 3, kPixels = 4 };
enum Compression { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

constexpr uint32_t kMaxHeaderSize = 124;
constexpr uint64_t kMaxRowBytes = 64u << 20;
constexpr uint64_t kRleBaseBudget = 64u << 20;
constexpr uint64_t kRleBudgetPerByte = 64u << 10;

constexpr char kCorrupt[] = "The Bmp File Is Corrupt";
constexpr char kCorruptOrUnsupported[] = "The Bmp File Is Corrupt Or Not Supported";

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// One channel of a bit-field pixel, from its mask's lowest bit and width,
// scaled to 8 bits: a narrow field by repeating its bits (so that its
// largest value is 255 and the 5- and 6-bit fields come out as other readers
// give them), a wide one by its top 8 bits.
struct BitField {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t width = 0;

  // False for a mask whose bits are not contiguous or lie beyond `bits`.
  bool Set(uint32_t new_mask, uint32_t bits) {
    mask = new_mask;
    shift = width = 0;
    if (!mask) return true;
    if (bits < 32 && mask >> bits) return false;
    while (!(mask >> shift & 1)) ++shift;
    while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
    return width == 32 || (mask >> shift) == (1u << width) - 1;
  }
  uint8_t Get(uint32_t word) const {
    if (!width) return 0;
    const uint32_t value = (word & mask) >> shift;
    if (width >= 8) return static_cast<uint8_t>(value >> (width - 8));
    uint32_t out = 0;
    for (int32_t at = 8 - static_cast<int32_t>(width); at > -static_cast<int32_t>(width);
         at -= static_cast<int32_t>(width)) {
      out |= at >= 0 ? value << at : value >> -at;
    }
    return static_cast<uint8_t>(out);
  }
};

}  // namespace

struct CCodec_BmpContext {
  CCodec_BmpModule* module = nullptr;
  void* caller = nullptr;
  CCodec_ProgressiveInput input;
  int state = kHeader;
  bool done = false;

  uint32_t file_size = 0;
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t compression = 0;
  int32_t components = 0;
  uint32_t source_row_bytes = 0;
  uint32_t row_bytes = 0;
  uint8_t* row_buffer = nullptr;
  uint16_t bits = 0;
  uint32_t colours_used = 0;
  bool top_down = false;
  bool core_header = false;
  int32_t palette_entries = 0;
  uint32_t* palette = nullptr;
  int32_t rows_done = 0;
  int32_t x_per_metre = 0;
  int32_t y_per_metre = 0;
  BitField red, green, blue, alpha;
  // Red, green, blue and alpha bit-field masks; from the header when it
  // holds them.
  uint32_t masks[4] = {};
  bool header_masks = false;
  // The delivered rows' fourth byte is alpha: the header has an alpha mask.
  bool has_alpha = false;
  // 32-bit pixels whose masks are blue, green, red (and alpha) bytes from the
  // lowest up, the layout delivered: rows go out as stored.
  bool stored_layout = false;
  uint32_t column = 0;
  // RLE work done and pixel data read, for the budget.
  uint64_t rle_work = 0;
  uint64_t rle_input = 0;

  int Fail(const char* text) {
    module->SetError(text);
    state = kFinished;
    return kFailed;
  }
  int NeedInput() {
    input.Restart();
    return kMoreInput;
  }
  int ReadFileHeader();
  int ReadPalette();
  int ReadUncompressed();
  int ReadRle();
  // Delivers the row buffer as the next row; false past the last row or the
  // RLE budget (the error text then set).
  bool Deliver();
  void ClearRow() { std::memset(row_buffer, 0, row_bytes); }
};

bool Codec_BmpHasAlpha(const CCodec_BmpContext* context) { return context && context->has_alpha; }

void CCodec_BmpModule::SetError(const char* text) { Codec_SetErrorText(last_error_, text); }

CCodec_BmpContext* CCodec_BmpModule::Start(void* context) {
  void* block = ZV_Allocate(1, sizeof(CCodec_BmpContext), ZV_ALLOC_MAY_FAIL);
  if (!block) return nullptr;
  auto* bmp = new (block) CCodec_BmpContext;
  bmp->module = this;
  bmp->caller = context;
  return bmp;
}

void CCodec_BmpModule::Finish(CCodec_BmpContext* context) {
  if (!context) return;
  ZV_Release(context->row_buffer, 0);
  ZV_Release(context->palette, 0);
  context->~CCodec_BmpContext();
  ZV_Release(context, 0);
}

uint32_t CCodec_BmpModule::GetAvailableInput(CCodec_BmpContext* context, const uint8_t** data) {
  if (data) *data = context->input.AvailableData();
  return context->input.Available();
}

void CCodec_BmpModule::FeedInput(CCodec_BmpContext* context, const uint8_t* data, uint32_t size) {
  context->input.Feed(data, size);
}

int CCodec_BmpContext::ReadFileHeader() {
  const uint8_t* file_header = input.Read(14);
  if (!file_header) return NeedInput();
  if (Word(file_header) != 0x4D42) return Fail("Not A Bmp Image");
  const uint8_t* size_bytes = input.Read(4);
  if (!size_bytes) return NeedInput();
  const uint32_t size = Dword(size_bytes);
  if (size != 12 && (size < 40 || size > kMaxHeaderSize)) return Fail("Unsupported Bmp File");
  const uint8_t* header = input.Read(size - 4);
  if (!header) return NeedInput();
  header -= 4;
  int64_t new_width = 0;
  int64_t new_height = 0;
  uint32_t new_compression = 0;
  uint32_t used = 0;
  uint16_t new_bits = 0;
  if (size == 12) {
    new_width = Word(header + 4);
    new_height = Word(header + 6);
    new_bits = Word(header + 10);
  } else {
    new_width = static_cast<int32_t>(Dword(header + 4));
    new_height = static_cast<int32_t>(Dword(header + 8));
    new_bits = Word(header + 14);
    new_compression = Dword(header + 16);
    x_per_metre = static_cast<int32_t>(Dword(header + 24));
    y_per_metre = static_cast<int32_t>(Dword(header + 28));
    used = Dword(header + 32);
    // Longer headers (V4, V5 and their kin) extend the 40-byte one field by
    // field: the same compression, colour count and palette after the
    // header, with bit-field masks inside the header (red, green, blue, and
    // alpha from 56 bytes on). Only those sizes carry masks: the 64-byte
    // OS/2 header's compression 3 means something else.
    if (size > 40) {
      const bool masks_inside = size == 52 || size == 56 || size == 108 || size == 124;
      if (Word(header + 12) != 1 || (new_compression == kBitFields && !masks_inside)) {
        return Fail("Unsupported Bmp File");
      }
    }
    header_masks = size > 40 && new_compression == kBitFields;
    if (header_masks) {
      for (int i = 0; i < 3; ++i) masks[i] = Dword(header + 40 + 4 * i);
      masks[3] = size >= 56 ? Dword(header + 52) : 0;
    }
  }
  if (new_height == INT_MIN) return Fail(kCorrupt);
  top_down = new_height < 0;
  if (top_down) new_height = -new_height;
  if (new_bits != 32 && new_bits != 1 && new_bits != 4 && new_bits != 8 && new_bits != 16 && new_bits != 24) {
    return Fail(kCorrupt);
  }
  if (new_bits < 32 && used > (1ull << new_bits)) return Fail(kCorrupt);
  if (new_width <= 0 || new_compression > kBitFields) return Fail(kCorrupt);
  // Each run-length form belongs to one depth.
  if ((new_compression == kRle8 && new_bits != 8) || (new_compression == kRle4 && new_bits != 4)) {
    return Fail(kCorrupt);
  }
  const uint64_t source_bytes = (static_cast<uint64_t>(new_bits) * new_width + 31) / 32 * 4;
  // 16-bit pixels with alpha go out as blue, green, red, alpha. An alpha
  // mask that is no run of bits inside the pixel is left unused, as it was
  // before alpha was delivered.
  BitField alpha_field;
  const bool alpha_mask = header_masks && masks[3] != 0 && new_compression == kBitFields &&
                          alpha_field.Set(masks[3], new_bits == 16 ? 16 : 32);
  const int delivered_bits = new_bits <= 8 ? 8 : new_bits <= 24 && !(new_bits == 16 && alpha_mask) ? 24 : 32;
  const uint64_t delivered_bytes = (static_cast<uint64_t>(delivered_bits) * new_width + 31) / 32 * 4;
  if (delivered_bytes > kMaxRowBytes) return Fail(kCorrupt);
  row_buffer = static_cast<uint8_t*>(ZV_Allocate(1, static_cast<size_t>(delivered_bytes), ZV_ALLOC_MAY_FAIL));
  if (!row_buffer) return Fail("Out Of Memory");
  std::memset(row_buffer, 0, static_cast<size_t>(delivered_bytes));
  input.Commit();
  file_size = Dword(file_header + 2);
  data_offset = Dword(file_header + 10);
  header_size = size;
  core_header = size == 12;
  width = static_cast<int32_t>(new_width);
  height = static_cast<int32_t>(new_height);
  bits = new_bits;
  compression = new_compression;
  colours_used = used;
  components = delivered_bits / 8;
  has_alpha = alpha_mask && (new_bits == 16 || new_bits == 32);
  source_row_bytes = static_cast<uint32_t>(source_bytes);
  row_bytes = static_cast<uint32_t>(delivered_bytes);
  state = kPalette;
  return kDone;
}

int CCodec_BmpContext::ReadPalette() {
  uint64_t expected = 14ull + header_size;
  if (compression == kBitFields) {
    if (bits != 16 && bits != 32) return Fail(kCorrupt);
    if (!header_masks) {
      const uint8_t* stored = input.Read(12);
      if (!stored) return NeedInput();
      for (int i = 0; i < 3; ++i) masks[i] = Dword(stored + 4 * i);
      masks[3] = 0;
      expected += 12;
    }
    const uint32_t r = masks[0], g = masks[1], b = masks[2], a = masks[3];
    if ((r & g) || (r & b) || (g & b) || (a & (r | g | b))) return Fail("The Bitfield Bmp File Is Corrupt");
    // Each mask is one run of bits inside the pixel.
    if (!red.Set(r, bits) || !green.Set(g, bits) || !blue.Set(b, bits) || !alpha.Set(has_alpha ? a : 0, bits)) {
      return Fail("The Bitfield Bmp File Is Corrupt");
    }
    stored_layout = bits == 32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF && (a == 0xFF000000 || !a);
  } else if (bits == 16) {
    red.Set(0x7C00, 16);
    green.Set(0x03E0, 16);
    blue.Set(0x001F, 16);
  } else if (bits < 16) {
    const uint32_t entries = colours_used ? colours_used : 1u << bits;
    const uint32_t entry_size = core_header ? 3 : 4;
    const uint8_t* bytes = input.Read(entries * entry_size);
    if (!bytes) return NeedInput();
    palette = static_cast<uint32_t*>(ZV_Allocate(entries, sizeof(uint32_t), ZV_ALLOC_MAY_FAIL));
    if (!palette) return Fail("Out Of Memory");
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* entry = bytes + i * entry_size;
      palette[i] = entry[0] | entry[1] << 8 | entry[2] << 16 | (entry_size == 4 ? static_cast<uint32_t>(entry[3]) << 24 : 0);
    }
    palette_entries = static_cast<int32_t>(entries);
    expected += static_cast<uint64_t>(entries) * entry_size;
  }
  input.Commit();
  if (data_offset < expected) data_offset = static_cast<uint32_t>(expected);
  state = kSeek;
  return kDone;
}

int CCodec_BmpModule::ReadHeader(CCodec_BmpContext* context, int32_t* width, int32_t* height, bool* top_down,
                                 int32_t* components, int32_t* palette_entries, const uint32_t** palette,
                                 CCodec_ImageAttributes* attributes) {
  while (context->state == kHeader || context->state == kPalette) {
    const int result = context->state == kHeader ? context->ReadFileHeader() : context->ReadPalette();
    if (result != kDone) return result;
  }
  if (context->state == kFinished && !context->done) return kFailed;
  if (width) *width = context->width;
  if (height) *height = context->height;
  if (top_down) *top_down = context->top_down;
  if (components) *components = context->components;
  if (palette_entries) *palette_entries = context->palette_entries;
  if (palette) *palette = context->palette;
  if (attributes) {
    attributes->resolution_unit = kCodecUnitMetre;
    attributes->x_resolution = context->x_per_metre;
    attributes->y_resolution = context->y_per_metre;
    attributes->compression = static_cast<int32_t>(context->compression);
  }
  return kDone;
}

bool CCodec_BmpContext::Deliver() {
  if (rows_done >= height) {
    Fail(kCorrupt);
    return false;
  }
  if (compression == kRle8 || compression == kRle4) {
    rle_work += row_bytes;
    if (rle_work > kRleBaseBudget + kRleBudgetPerByte * rle_input) {
      Fail(kCorruptOrUnsupported);
      return false;
    }
  }
  module->row_callback(caller, top_down ? rows_done : height - 1 - rows_done, row_buffer);
  ++rows_done;
  return true;
}

int CCodec_BmpContext::ReadUncompressed() {
  while (rows_done < height) {
    const uint8_t* source = input.Read(source_row_bytes);
    if (!source) return NeedInput();
    switch (bits) {
      case 1:
        for (int32_t x = 0; x < width; ++x) row_buffer[x] = source[x >> 3] >> (7 - (x & 7)) & 1;
        break;
      case 4:
        for (int32_t x = 0; x < width; ++x) row_buffer[x] = x & 1 ? source[x >> 1] & 0x0F : source[x >> 1] >> 4;
        break;
      case 16:
      case 32:
        if (compression == kBitFields || bits == 16) {
          if (stored_layout) {
            std::memcpy(row_buffer, source, source_row_bytes);
            // Without an alpha mask the fourth byte is unused: opaque.
            if (!has_alpha) {
              for (int32_t x = 0; x < width; ++x) row_buffer[4 * x + 3] = 0xFF;
            }
            break;
          }
          const int32_t step = components;
          for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = bits == 16 ? Word(source + 2 * x) : Dword(source + 4 * x);
            uint8_t* out = row_buffer + step * x;
            out[0] = blue.Get(pixel);
            out[1] = green.Get(pixel);
            out[2] = red.Get(pixel);
            if (step == 4) out[3] = has_alpha ? alpha.Get(pixel) : 0xFF;
          }
          break;
        }
        std::memcpy(row_buffer, source, source_row_bytes);
        break;
      default: std::memcpy(row_buffer, source, source_row_bytes); break;
    }
    input.Commit();
    if (!Deliver()) return kFailed;
  }
  state = kFinished;
  done = true;
  return kDone;
}

int CCodec_BmpContext::ReadRle() {
  const bool four = compression == kRle4;
  for (;;) {
    const uint8_t* pair = input.Read(2);
    if (!pair) return NeedInput();
    // Runs may fill the row's padding, as encoders that work on whole stored
    // rows write them.
    const uint32_t room = row_bytes - column;
    if (pair[0]) {
      uint32_t count = pair[0];
      if (count > room) {
        // A 4-bit run that reaches past the row's padding by less than the
        // stored row is cut at the row's end.
        if (!four || source_row_bytes < (count + 1) / 2 + column / 2) return Fail(kCorrupt);
        count = room;
      }
      for (uint32_t i = 0; i < count; ++i) {
        row_buffer[column + i] = four ? (i & 1 ? pair[1] & 0x0F : pair[1] >> 4) : pair[1];
      }
      column += count;
    } else if (pair[1] == 0) {
      if (!Deliver()) return kFailed;
      ClearRow();
      column = 0;
    } else if (pair[1] == 1) {
      input.Commit();
      rle_input += 2;
      if (rows_done < height && !Deliver()) return kFailed;
      state = kFinished;
      done = true;
      return kDone;
    } else if (pair[1] == 2) {
      const uint8_t* delta = input.Read(2);
      if (!delta) return NeedInput();
      const uint32_t dx = delta[0], dy = delta[1];
      if (column + dx > row_bytes || static_cast<int64_t>(rows_done) + dy >= height) {
        return Fail(kCorruptOrUnsupported);
      }
      rle_input += 2;
      if (dy) {
        // The row decoded so far goes out as it stands; the rows jumped over
        // are blank, and so is the row the delta lands on up to its column.
        if (!Deliver()) return kFailed;
        for (uint32_t i = 1; i < dy; ++i) {
          ClearRow();
          if (!Deliver()) return kFailed;
        }
        ClearRow();
      }
      column += dx;
    } else {
      uint32_t count = pair[1];
      const uint32_t data_bytes = four ? (count + 1) / 2 : count;
      const uint8_t* data = input.Read((data_bytes + 1) & ~1u);
      if (!data) return NeedInput();
      if (count > room) {
        if (!four || source_row_bytes < (count + 1) / 2 + column / 2) return Fail(kCorrupt);
        count = room;
      }
      for (uint32_t i = 0; i < count; ++i) {
        row_buffer[column + i] = four ? (i & 1 ? data[i >> 1] & 0x0F : data[i >> 1] >> 4) : data[i];
      }
      column += count;
      rle_input += (data_bytes + 1) & ~1u;
    }
    rle_input += 2;
    input.Commit();
  }
}

int CCodec_BmpModule::LoadImage(CCodec_BmpContext* context) {
  if (context->done) return kDone;
  if (context->state == kHeader || context->state == kPalette) {
    const int result = ReadHeader(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (result != kDone) return result;
  }
  if (context->state == kSeek) {
    context->input.Drop();
    if (!seek_callback || !row_callback || !seek_callback(context->caller, context->data_offset)) {
      return context->Fail("The Bmp File Is Corrupt, Unexpected Stream Offset");
    }
    context->rows_done = 0;
    context->state = kPixels;
  }
  if (context->state != kPixels) return kFailed;
  switch (context->compression) {
    case kNone:
    case kBitFields: return context->ReadUncompressed();
    case kRle8:
    case kRle4: return context->ReadRle();
    default: return context->Fail("Any Uncontrol Error");
  }
}
