/*
 * Parses the JP2 box structure and the JPEG 2000 code-stream headers from a seekable compressed
 * source, checking sizes before a decoder is given the data. Jpx_ReadJp2Boxes checks the
 * signature, walks the top-level boxes, reads the first 'jp2h' into JpxHeaderInfo and stops at the
 * first 'jp2c', returning its offset. Jpx_ReadSizeMarker reads the image and tile grid and the
 * components at that offset, and Jpx_CheckCodingStyles uses that result to count tiles, precincts,
 * code-blocks and packets from the coding-style markers against JpxLimits. Each function builds
 * its own Reader, which measures the source's length up front; malformed data throws JpxKitError,
 * while data that ends early mostly gives false or ends the scan.
 */
#include "platform/jpx/jpx_boxes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

// Compared byte for byte with the first 12 bytes of the source; a shorter source gives false and a
// different one throws.
const uint8_t kJpx_Jp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

namespace {

// Packs a four-character box name into the big-endian word that a box header holds, so
// BoxType("jp2h") equals Big32 of that header's type bytes; being constexpr, it folds at compile
// time.
constexpr uint32_t BoxType(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

// Big-endian reads with no bounds check; callers only index into buffers they have already filled
// to that length.
uint32_t Big16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }

// Random access to the source's bytes.
class Reader {
 public:
  // The length is taken once through GetLength, which reads the whole source to count it, so every
  // Reader built costs a full pass; a source that cannot seek reports -1 and is refused here.
  explicit Reader(kdu_compressed_source* source) : source_(source), length_(source->GetLength()) {
    if (length_ < 0) throw JpxKitError("the compressed source is not seekable");
  }
  int64_t length() const { return length_; }
  // Exactly `count` bytes at `offset`; false when the data ends first.
  bool ReadAt(int64_t offset, uint8_t* out, int32_t count) {
    // The range is checked before seeking; with offset within 0..length_, length_ - offset is
    // non-negative and the comparison cannot overflow.
    if (offset < 0 || offset > length_ || count > length_ - offset) return false;
    if (!source_->Seek(offset)) return false;
    int32_t done = 0;
    // Read may return fewer bytes than asked, so it loops; a zero or negative return means the
    // source ended or failed.
    while (done < count) {
      const int32_t got = source_->Read(out + done, count - done);
      if (got <= 0) return false;
      done += got;
    }
    return true;
  }

 private:
  kdu_compressed_source* source_;
  int64_t length_;
};

struct Box {
  uint32_t type = 0;
  int64_t content = 0;  // offset of the contents
  int64_t end = 0;      // offset after the box
};

// On kEnded the box's type and content are set only when the first 8 header bytes were read, and
// end is never set.
enum class BoxRead { kDone, kEnded, kNone };

// The box at `offset` within a parent ending at `limit`. kEnded when the data
// ends inside its header or contents; kNone at the parent's end.
BoxRead ReadBox(Reader& reader, int64_t offset, int64_t limit, Box* box) {
  if (offset >= limit) return BoxRead::kNone;
  uint8_t header[16];
  if (limit - offset < 8 || !reader.ReadAt(offset, header, 8)) return BoxRead::kEnded;
  const uint32_t length = Big32(header);
  box->type = Big32(header + 4);
  // The 32-bit length counts the whole box with its header: 1 means a 64-bit length follows, 0
  // means the box runs to the parent's end; e.g. length 20 at offset 100 gives content 108 and end
  // 120.
  uint64_t whole = length;
  box->content = offset + 8;
  if (length == 1) {
    if (limit - offset < 16 || !reader.ReadAt(offset + 8, header + 8, 8)) return BoxRead::kEnded;
    whole = static_cast<uint64_t>(Big32(header + 8)) << 32 | Big32(header + 12);
    box->content = offset + 16;
    if (whole < 16) throw JpxKitError("a JP2 box is shorter than its header");
  } else if (length == 0) {
    whole = static_cast<uint64_t>(limit - offset);  // to the end
  } else if (length < 8) {
    throw JpxKitError("a JP2 box is shorter than its header");
  }
  if (whole > static_cast<uint64_t>(limit - offset)) {
    // A box that reaches past its parent is malformed; past the data, cut short.
    if (limit < reader.length()) throw JpxKitError("a JP2 box reaches past the box holding it");
    return BoxRead::kEnded;
  }
  box->end = offset + static_cast<int64_t>(whole);
  return BoxRead::kDone;
}

// Reads at most at_most bytes from the start of the contents, so callers can take a fixed prefix
// of a large box; callers must check the box size before indexing, because a smaller box yields
// fewer bytes, and a failed read throws rather than returning short data.
std::vector<uint8_t> Contents(Reader& reader, const Box& box, int64_t at_most) {
  const int64_t size = box.end - box.content < at_most ? box.end - box.content : at_most;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!reader.ReadAt(box.content, bytes.data(), static_cast<int32_t>(size))) {
    throw JpxKitError("a JP2 box cannot be read");
  }
  return bytes;
}

// A 'resc' or 'resd' box: grid points per metre; false when malformed.
bool ReadResolution(Reader& reader, const Box& box, JpxResolution* resolution) {
  // Exactly ten bytes: vertical numerator and denominator, horizontal numerator and denominator as
  // 16-bit words, then one signed exponent each; the value is n / d × 10^e, so 7200/254 with
  // exponent 2 gives about 2834.6.
  if (box.end - box.content != 10) return false;
  const std::vector<uint8_t> b = Contents(reader, box, 10);
  const uint32_t vn = Big16(&b[0]), vd = Big16(&b[2]), hn = Big16(&b[4]), hd = Big16(&b[6]);
  // Zero terms are refused, which rules out dividing by zero and a zero resolution.
  if (vn == 0 || vd == 0 || hn == 0 || hd == 0) return false;
  const auto ve = static_cast<int8_t>(b[8]);
  const auto he = static_cast<int8_t>(b[9]);
  resolution->vertical = vn / static_cast<double>(vd) * std::pow(10.0, ve);
  resolution->horizontal = hn / static_cast<double>(hd) * std::pow(10.0, he);
  return true;
}

// The boxes inside 'jp2h'; false when the data ends first.
bool ReadHeaderBox(Reader& reader, const Box& header, JpxHeaderInfo* info) {
  int64_t offset = header.content;
  // Only the first colour box with an enumerated space sets colour_space; later ones are read and
  // ignored.
  bool colour_seen = false;
  for (;;) {
    Box box;
    const BoxRead read = ReadBox(reader, offset, header.end, &box);
    if (read == BoxRead::kNone) return true;
    if (read == BoxRead::kEnded) return false;
    const int64_t size = box.end - box.content;
    if (box.type == BoxType("colr")) {
      if (size < 3) throw JpxKitError("a colour box is too short");
      // Up to 7 bytes are read; b[0] is the method, and the word at bytes 3 to 6 is taken only
      // after the size is checked to be at least 7, so a shorter box of method 1 throws.
      const std::vector<uint8_t> b = Contents(reader, box, 7);
      // The first colour box with an enumerated space names it.
      if (b[0] == 1 && !colour_seen) {
        if (size < 7) throw JpxKitError("a colour box is too short");
        // The top bit is cleared so the value stays non-negative as an int32_t.
        info->colour_space = static_cast<int32_t>(Big32(&b[3]) & 0x7FFFFFFF);
        colour_seen = true;
      }
    } else if (box.type == BoxType("pclr")) {
      if (size < 3) throw JpxKitError("a palette box is too short");
      const std::vector<uint8_t> b = Contents(reader, box, 3);
      info->has_palette = true;
      // Only the palette's presence and its third byte, the column count, are kept.
      info->palette_columns = b[2];
    } else if (box.type == BoxType("cmap")) {
      info->has_component_mapping = true;
      // Each mapping entry is 4 bytes, so a 12-byte box maps 3 channels; a remainder is dropped by
      // the division.
      info->mapped_channels = static_cast<int32_t>(size / 4);
    } else if (box.type == BoxType("cdef")) {
      info->has_channel_definition = true;
    } else if (box.type == BoxType("res ")) {
      // The resolution box holds its own sub-boxes, walked with the same ReadBox bounded by its
      // end; unknown ones are skipped, and a later 'resd' or 'resc' overwrites an earlier one.
      int64_t inner = box.content;
      Box resolution;
      BoxRead got;
      while ((got = ReadBox(reader, inner, box.end, &resolution)) == BoxRead::kDone) {
        if (resolution.type == BoxType("resd")) {
          info->has_display_resolution = ReadResolution(reader, resolution, &info->display_resolution);
        } else if (resolution.type == BoxType("resc")) {
          info->has_capture_resolution = ReadResolution(reader, resolution, &info->capture_resolution);
        }
        inner = resolution.end;
      }
      // kNone ends the sub-box walk normally, while a sub-box cut short makes the whole header
      // unreadable.
      if (got == BoxRead::kEnded) return false;
    }
    // A box is at least 8 bytes or runs to the limit, so offset grows every turn and the walk ends
    // with kNone.
    offset = box.end;
  }
}

// Ceiling division for b > 0: CeilDiv(1000, 256) is 4. Its callers pass values below 2^32, so a +
// b - 1 does not wrap.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

// Seeks to 0, reads to the end in 64 KiB chunks to count the bytes, then restores the position; -1
// when the source cannot seek, its position is unknown, or restoring it fails.
int64_t kdu_compressed_source::GetLength() {
  if (!(GetCapabilities() & kJpxSourceSeekable)) return -1;
  const int64_t position = GetPosition();
  if (position < 0 || !Seek(0)) return -1;
  int64_t length = 0;
  std::vector<uint8_t> scratch(1 << 16);
  for (int32_t got; (got = Read(scratch.data(), static_cast<int32_t>(scratch.size()))) > 0;) length += got;
  return Seek(position) ? length : -1;
}

// Seeks relative to the current position; negative counts and sums past INT64_MAX are refused.
bool kdu_compressed_source::Skip(int64_t count) {
  const int64_t position = GetPosition();
  if (position < 0 || count < 0 || count > INT64_MAX - position) return false;
  return Seek(position + count);
}

bool Jpx_ReadJp2Boxes(kdu_compressed_source* source, JpxHeaderInfo* info) {
  Reader reader(source);
  *info = JpxHeaderInfo();
  uint8_t signature[12];
  if (!reader.ReadAt(0, signature, 12)) return false;
  if (std::memcmp(signature, kJpx_Jp2Signature, 12) != 0) throw JpxKitError("not a JP2 family file");
  // Only the first header box is read, and a code-stream box before it throws.
  bool header_seen = false;
  int64_t offset = 12;
  // Top-level boxes are walked from just past the 12-byte signature, bounded by the data's length.
  for (;;) {
    Box box;
    const BoxRead read = ReadBox(reader, offset, reader.length(), &box);
    if (read != BoxRead::kDone) {
      // A code-stream box cut short is still found: its data is OpenJPEG's to judge.
      if (read == BoxRead::kEnded && box.type == BoxType("jp2c") && header_seen) {
        // Only the offset is set here; codestream_length keeps the value it was reset to.
        info->codestream_offset = box.content;
        return true;
      }
      return false;
    }
    if (box.type == BoxType("jp2h")) {
      if (!header_seen) {
        if (!ReadHeaderBox(reader, box, info)) return false;
        header_seen = true;
      }
    } else if (box.type == BoxType("jp2c")) {
      if (!header_seen) throw JpxKitError("the code-stream comes before the JP2 header box");
      info->codestream_offset = box.content;
      info->codestream_length = box.end - box.content;
      return true;
    }
    offset = box.end;
  }
}

JpxCodestreamInfo Jpx_ReadSizeMarker(kdu_compressed_source* source, int64_t offset, const JpxLimits& limits) {
  Reader reader(source);
  // The fixed 42 bytes: two marker words that open the code-stream and its size marker, the
  // marker's length, a word not used here, eight 32-bit grid values and the component count.
  uint8_t head[42];
  if (!reader.ReadAt(offset, head, 42)) throw JpxKitError("the code-stream ends inside its size marker");
  if (Big16(head) != 0xFF4F || Big16(head + 2) != 0xFF51) throw JpxKitError("no code-stream starts here");
  // The marker's length covers 38 fixed bytes plus 3 per component, 47 for three components, so
  // any other value means count and length disagree.
  const uint32_t marker_length = Big16(head + 4);
  const uint32_t components = Big16(head + 40);
  if (components < 1 || components > 16384 || marker_length != 38 + 3 * components) {
    throw JpxKitError("the code-stream's size marker is malformed");
  }
  JpxCodestreamInfo info;
  // image_x1 and image_y1 are the grid's far edge and image_x0 and image_y0 its offset; the check
  // below needs a non-empty image and a first tile that starts at or before the image offset and
  // reaches past it.
  info.image_x1 = Big32(head + 8);
  info.image_y1 = Big32(head + 12);
  info.image_x0 = Big32(head + 16);
  info.image_y0 = Big32(head + 20);
  info.tile_width = Big32(head + 24);
  info.tile_height = Big32(head + 28);
  info.tile_x0 = Big32(head + 32);
  info.tile_y0 = Big32(head + 36);
  if (info.image_x0 >= info.image_x1 || info.image_y0 >= info.image_y1 || info.tile_width == 0 ||
      info.tile_height == 0 || info.tile_x0 > info.image_x0 || info.tile_y0 > info.image_y0 ||
      uint64_t{info.tile_x0} + info.tile_width <= info.image_x0 ||
      uint64_t{info.tile_y0} + info.tile_height <= info.image_y0) {
    throw JpxKitError("the code-stream's image or tile grid is malformed");
  }
  std::vector<uint8_t> entries(3 * components);
  if (!reader.ReadAt(offset + 42, entries.data(), static_cast<int32_t>(entries.size()))) {
    throw JpxKitError("the code-stream ends inside its size marker");
  }
  // With image_x1 1000, tile_x0 0 and tile width 256 this gives 4 tiles across.
  info.tiles_across = CeilDiv(uint64_t{info.image_x1} - info.tile_x0, info.tile_width);
  info.tiles_down = CeilDiv(uint64_t{info.image_y1} - info.tile_y0, info.tile_height);
  const uint64_t tiles = info.tiles_across * info.tiles_down;
  // Tiles and tile-components are both bounded before any per-component work.
  if (tiles > limits.max_tiles || tiles * components > limits.max_tile_components) {
    throw JpxKitError("the code-stream has more tiles than the kit sets up");
  }
  for (uint32_t c = 0; c < components; ++c) {
    JpxComponentInfo component;
    // Each component has 3 bytes: precision minus one in the low 7 bits with the sign in the top
    // bit, then horizontal and vertical sub-sampling; 0x07 is unsigned 8-bit and 0x8F signed
    // 16-bit.
    component.precision = (entries[3 * c] & 0x7F) + 1;
    component.is_signed = (entries[3 * c] & 0x80) != 0;
    component.sub_x = entries[3 * c + 1];
    component.sub_y = entries[3 * c + 2];
    if (component.precision > 38 || component.sub_x == 0 || component.sub_y == 0) {
      throw JpxKitError("a code-stream component is malformed");
    }
    // A sub-sampled component spans ceil(x1/sub) - ceil(x0/sub) samples: x0 0, x1 1001 and sub 2
    // give 501 across.
    const uint64_t across = CeilDiv(info.image_x1, component.sub_x) - CeilDiv(info.image_x0, component.sub_x);
    const uint64_t down = CeilDiv(info.image_y1, component.sub_y) - CeilDiv(info.image_y0, component.sub_y);
    // Each factor is below 2^32, so the product cannot wrap.
    info.samples += across * down;
    // The running total is checked after each component, so an oversized image throws before the
    // rest are read.
    if (info.samples > limits.max_samples) throw JpxKitError("the image has more samples than the kit decodes");
    info.components.push_back(component);
  }
  return info;
}

namespace {

// A coding style (COD, or COC for one component): decomposition levels,
// code-block size exponents, precinct size exponents per resolution level.
struct CodingStyle {
  // Set only by ReadStyle, so a header without the marker leaves present false and the style is
  // not used.
  bool present = false;
  int32_t levels = 0;
  // Exponents, so 6 means 64-sample code-blocks.
  int32_t block_x = 6, block_y = 6;
  // One slot per resolution level; up to 32 decomposition levels give up to 33 levels.
  int32_t precinct_x[33] = {}, precinct_y[33] = {};
};

struct TileStyles {
  CodingStyle all;                       // COD
  std::map<uint32_t, CodingStyle> each;  // COC by component
  int32_t layers = 0;                    // 0: as the main header says
};

// SPcod or SPcoc: levels, block exponents, style, transform, precincts.
CodingStyle ReadStyle(const uint8_t* p, size_t size, bool precincts) {
  // Layout from p: levels, the block width and height codes, two bytes not used here, then one
  // precinct byte per resolution level.
  if (size < 5) throw JpxKitError("a coding style marker is too short");
  CodingStyle style;
  style.present = true;
  style.levels = p[0];
  // Block codes are stored two below the exponent, so code 4 gives 6; exponents up to 10 with a
  // sum up to 12 keep a block at most 4096 samples.
  style.block_x = (p[1] & 0x0F) + 2;
  style.block_y = (p[2] & 0x0F) + 2;
  if (style.levels > 32 || style.block_x > 10 || style.block_y > 10 || style.block_x + style.block_y > 12) {
    throw JpxKitError("a coding style is malformed");
  }
  // With precincts there must be levels + 1 bytes after the first 5, so 5 levels need 11 bytes.
  if (precincts && size < 5 + static_cast<size_t>(style.levels) + 1) {
    throw JpxKitError("a coding style marker is too short");
  }
  for (int32_t r = 0; r <= style.levels; ++r) {
    // The low nibble is the width exponent and the high nibble the height; without precinct bytes
    // every level gets 15, precincts 32768 samples wide.
    style.precinct_x[r] = precincts ? p[5 + r] & 0x0F : 15;
    style.precinct_y[r] = precincts ? p[5 + r] >> 4 : 15;
  }
  return style;
}

// The markers of one header from `at` until SOT (main header) or SOD
// (tile-part header), COD and COC read into `styles`; the offset reached, -1
// when the data ends first.
int64_t ReadHeaderMarkers(Reader& reader, int64_t at, int64_t end, uint32_t components, uint16_t stop,
                          TileStyles* styles) {
  for (;;) {
    uint8_t head[4];
    // The 4-byte marker head must fit before end; otherwise -1 tells the caller the header is cut
    // short.
    if (at + 4 > end || !reader.ReadAt(at, head, 4)) return -1;
    const uint32_t marker = Big16(head);
    // The stop marker is not skipped: its own offset is returned for the caller to continue from.
    if (marker == stop) return at;
    const uint32_t length = Big16(head + 2);
    // Every other marker has a length counting its own two bytes and its body, so the next marker
    // starts at at + 2 + length.
    if ((marker & 0xFF00) != 0xFF00 || length < 2) throw JpxKitError("a code-stream marker is malformed");
    if (at + 2 + length > end) return -1;
    // Only the two coding-style markers are read; any other marker is skipped by its length.
    if (marker == 0xFF52 || marker == 0xFF53) {
      std::vector<uint8_t> body(length - 2);
      if (!reader.ReadAt(at + 4, body.data(), static_cast<int32_t>(body.size()))) {
        throw JpxKitError("a code-stream header is cut short");
      }
      if (marker == 0xFF52) {  // COD: Scod, progression, layers, transform, SPcod
        if (body.size() < 5) throw JpxKitError("a coding style marker is too short");
        // Layers is the 16-bit word after Scod and the progression byte; bit 0 of Scod tells
        // whether precinct bytes follow the style.
        styles->layers = static_cast<int32_t>(Big16(&body[2]));
        styles->all = ReadStyle(body.data() + 5, body.size() - 5, body[0] & 1);
      } else {  // COC: component (one byte, two past 256 components), Scoc, SPcoc
        const size_t index_bytes = components > 256 ? 2 : 1;
        if (body.size() < index_bytes + 1) throw JpxKitError("a coding style marker is too short");
        const uint32_t component = index_bytes == 2 ? Big16(body.data()) : body[0];
        // A later COC for the same component replaces the earlier one.
        if (component >= components) throw JpxKitError("a coding style names no component");
        styles->each[component] =
            ReadStyle(body.data() + index_bytes + 1, body.size() - index_bytes - 1, body[index_bytes] & 1);
      }
    }
    at += 2 + length;
  }
}

// FloorDiv rounds toward minus infinity for b > 0, so FloorDiv(-3, 4) is -1 where plain division
// gives 0; CeilDivSigned mirrors it, so CeilDivSigned(5, 4) is 2.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDivSigned(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Cells of a 2^exponent grid that a span [from, to) touches.
uint64_t Cells(int64_t from, int64_t to, int32_t exponent) {
  if (to <= from) return 0;
  const int64_t cell = int64_t{1} << exponent;
  return static_cast<uint64_t>(CeilDivSigned(to, cell) - FloorDiv(from, cell));
}

}  // namespace

void Jpx_CheckCodingStyles(kdu_compressed_source* source, int64_t offset, const JpxCodestreamInfo& info,
                           const JpxLimits& limits) {
  Reader reader(source);
  const int64_t end = reader.length();
  const auto components = static_cast<uint32_t>(info.components.size());
  TileStyles defaults;
  // offset + 2 skips the code-stream's opening marker; the main header then runs through the size
  // marker and the rest up to the first tile-part marker.
  int64_t at = ReadHeaderMarkers(reader, offset + 2, end, components, 0xFF90, &defaults);
  if (at < 0) throw JpxKitError("the code-stream's main header is cut short");
  // Without a main COD there is no default style for the tiles that lack their own.
  if (!defaults.all.present) throw JpxKitError("the code-stream's main header has no coding style");
  // Tile-part headers, from one SOT to the next by their lengths.
  const uint64_t tiles = info.tiles_across * info.tiles_down;
  // Keyed by tile index; operator[] below makes an entry even for a tile-part header with no style
  // markers, whose unset style and zero layers then fall back to the main header's.
  std::map<uint32_t, TileStyles> tile_styles;
  for (;;) {
    uint8_t sot[12];
    if (!reader.ReadAt(at, sot, 12) || Big16(sot) != 0xFF90) break;  // EOC, or the data ends
    const uint32_t tile = Big16(sot + 4);
    const uint32_t part_length = Big32(sot + 6);
    // The segment's length must be 10 and the tile index must fall inside the grid.
    if (Big16(sot + 2) != 10 || tile >= tiles) throw JpxKitError("a tile-part header is malformed");
    // A part length of 0 means the part runs to the end of the data.
    const int64_t part_end = part_length == 0 ? end : at + part_length;
    // 14 is the 12 bytes read for the tile-part marker plus the 2-byte SOD marker.
    if (part_length != 0 && part_length < 14) throw JpxKitError("a tile-part header is malformed");
    // A header cut short by the end of the data is OpenJPEG's to refuse.
    const int64_t header_end =
        ReadHeaderMarkers(reader, at + 12, part_end < end ? part_end : end, components, 0xFF93, &tile_styles[tile]);
    // The walk stops at a header cut short, at a part that runs to the end, or at one that reaches
    // the data's end; otherwise the next tile-part starts at part_end.
    if (header_end < 0 || part_length == 0 || part_end >= end) break;
    at = part_end;
  }
  uint64_t blocks = 0, packets = 0;
  for (uint64_t tile = 0; tile < tiles; ++tile) {
    const TileStyles* own = nullptr;
    const auto found = tile_styles.find(static_cast<uint32_t>(tile));
    if (found != tile_styles.end()) own = &found->second;
    // A tile uses its own layer count only when its COD set a nonzero one.
    const int32_t layers = own && own->layers ? own->layers : defaults.layers;
    // p is the column and q the row: with 4 tiles across, tile 6 is column 2, row 1.
    const uint64_t p = tile % info.tiles_across, q = tile / info.tiles_across;
    // Tile bounds on the grid are clipped to the image area, so tiles at the edges can be smaller.
    const int64_t tx0 = std::max<int64_t>(info.tile_x0 + p * info.tile_width, info.image_x0);
    const int64_t ty0 = std::max<int64_t>(info.tile_y0 + q * info.tile_height, info.image_y0);
    const int64_t tx1 = std::min<int64_t>(info.tile_x0 + (p + 1) * info.tile_width, info.image_x1);
    const int64_t ty1 = std::min<int64_t>(info.tile_y0 + (q + 1) * info.tile_height, info.image_y1);
    for (uint32_t c = 0; c < components; ++c) {
      // A tile's COC, else its COD, else the main header's COC, else its COD.
      const CodingStyle* style = &defaults.all;
      if (defaults.each.count(c)) style = &defaults.each.at(c);
      if (own && own->all.present) style = &own->all;
      if (own && own->each.count(c)) style = &own->each.at(c);
      const JpxComponentInfo& component = info.components[c];
      // Component bounds are the tile bounds divided by the sub-sampling, rounded up at both ends.
      const int64_t cx0 = CeilDivSigned(tx0, component.sub_x), cx1 = CeilDivSigned(tx1, component.sub_x);
      const int64_t cy0 = CeilDivSigned(ty0, component.sub_y), cy1 = CeilDivSigned(ty1, component.sub_y);
      for (int32_t r = 0; r <= style->levels; ++r) {
        // Resolution r is the component reduced by 2^(levels - r): r = 0 is the smallest and r =
        // levels full size.
        const int32_t scale = style->levels - r;
        const int64_t rx0 = CeilDivSigned(cx0, int64_t{1} << scale), rx1 = CeilDivSigned(cx1, int64_t{1} << scale);
        const int64_t ry0 = CeilDivSigned(cy0, int64_t{1} << scale), ry1 = CeilDivSigned(cy1, int64_t{1} << scale);
        const uint64_t precincts =
            Cells(rx0, rx1, style->precinct_x[r]) * Cells(ry0, ry1, style->precinct_y[r]);
        // Code-blocks never cross a precinct, whose size in a sub-band of
        // the levels above the lowest is half the resolution's.
        const int32_t in_band = r > 0 ? 1 : 0;
        // E.g. a block exponent of 6 with a precinct exponent of 5 at r > 0 gives 4; the result
        // never drops below 0.
        const int32_t bx = std::max(0, std::min(style->block_x, style->precinct_x[r] - in_band));
        const int32_t by = std::max(0, std::min(style->block_y, style->precinct_y[r] - in_band));
        uint64_t level_blocks = 0;
        // Resolution 0 has a single band whose bounds equal the resolution's.
        if (r == 0) {
          level_blocks = Cells(rx0, rx1, bx) * Cells(ry0, ry1, by);
        } else {
          const int64_t half = int64_t{1} << scale;  // 2^(n-1) for bands of 2^n
          // The three bands at r > 0 are offset by half a cell in x, in y, or in both, and their
          // bounds are ceil((c - offset × 2^(n-1)) / 2^n).
          for (const auto& band : {std::pair<int, int>{1, 0}, {0, 1}, {1, 1}}) {
            const int64_t bx0 = CeilDivSigned(cx0 - band.first * half, 2 * half);
            const int64_t bx1 = CeilDivSigned(cx1 - band.first * half, 2 * half);
            const int64_t by0 = CeilDivSigned(cy0 - band.second * half, 2 * half);
            const int64_t by1 = CeilDivSigned(cy1 - band.second * half, 2 * half);
            level_blocks += Cells(bx0, bx1, bx) * Cells(by0, by1, by);
          }
        }
        // Precincts are added to the block tally too, so each precinct counts as at least one
        // piece.
        blocks += level_blocks + precincts;
        // Each precinct gives one packet per layer.
        packets += precincts * static_cast<uint64_t>(layers);
        // The limits are checked after every resolution level, so an oversized stream throws
        // before the rest is counted.
        if (blocks > limits.max_code_blocks || packets > limits.max_packets) {
          throw JpxKitError("the code-stream divides its tiles into more pieces than the kit decodes");
        }
      }
    }
  }
}
