#include "codec/fax_row_decoder.h"

#include <cstring>

#include "codec/fax_module.h"
#include "codec/fax_tables.h"
#include "core/memory.h"

namespace {

// ---- Lookup tables, built at compile time from the code tables ----

enum : uint8_t { kInvalid = 0, kTerminating, kMakeUp, kSubTable };

struct RunEntry {
  uint16_t value;  // the run, or the first entry of the subtable
  uint8_t length;
  uint8_t kind;
};

// A two-level table: codes of up to kRootBits bits resolve in the root; longer
// ones go through a subtable of the following kSubBits bits.
template <int kRootBits, int kSubBits, int kSubTables>
struct RunTable {
  RunEntry root[1 << kRootBits];
  RunEntry sub[kSubTables << kSubBits];
};

template <int kRootBits, int kSubBits, int kSubTables>
constexpr RunTable<kRootBits, kSubBits, kSubTables> BuildRunTable(const FaxRunCode (&codes)[kFaxRunCodeCount]) {
  RunTable<kRootBits, kSubBits, kSubTables> table{};
  int subtables = 0;
  for (const FaxRunCode& code : codes) {
    const RunEntry entry{code.run, code.length, code.run < 64 ? kTerminating : kMakeUp};
    if (code.length <= kRootBits) {
      const int spare = kRootBits - code.length;
      for (int i = 0; i < (1 << spare); ++i) table.root[(code.bits << spare) | i] = entry;
      continue;
    }
    const int extra = code.length - kRootBits;
    RunEntry& link = table.root[code.bits >> extra];
    if (link.kind != kSubTable) link = {static_cast<uint16_t>((subtables++) << kSubBits), 0, kSubTable};
    const int spare = kSubBits - extra;
    const int rest = code.bits & ((1 << extra) - 1);
    for (int i = 0; i < (1 << spare); ++i) table.sub[link.value + ((rest << spare) | i)] = entry;
  }
  return table;
}

// White codes longer than 9 bits are the extended make-up codes (two 9-bit
// prefixes); black codes longer than 8 bits share seven 8-bit prefixes.
constexpr int kWhiteRoot = 9;
constexpr int kBlackRoot = 8;
constexpr auto kWhiteTable = BuildRunTable<kWhiteRoot, kFaxWhiteMaxLength - kWhiteRoot, 2>(kFaxWhiteCodes);
constexpr auto kBlackTable = BuildRunTable<kBlackRoot, kFaxBlackMaxLength - kBlackRoot, 7>(kFaxBlackCodes);

struct ModeEntry {
  FaxMode mode;
  uint8_t length;
};

struct ModeTable {
  ModeEntry entries[128];  // indexed by the next 7 bits
};

constexpr ModeTable BuildModeTable() {
  ModeTable table{};
  for (int mode = 0; mode <= static_cast<int>(FaxMode::kEol); ++mode) {
    const FaxModeCode code = kFaxModeCodes[mode];
    const int spare = 7 - code.length;
    for (int i = 0; i < (1 << spare); ++i) {
      table.entries[(code.bits << spare) | i] = {static_cast<FaxMode>(mode), code.length};
    }
  }
  return table;
}

constexpr ModeTable kModeTable = BuildModeTable();

// ---- Reading bits ----

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The 64 bits from `position` on, the first in the top bit; at least 57 of
// them are the data's (or zeros past its end). `position` is at most the end.
inline uint64_t Peek(const FaxBits& bits, int64_t position) {
  const uint64_t byte = static_cast<uint64_t>(position) >> 3;
  uint64_t word;
  if (byte + 8 <= bits.size) {
    word = LoadBigEndian64(bits.data + byte);
  } else {
    word = 0;
    int shift = 56;
    for (uint64_t i = byte; i < bits.size; ++i, shift -= 8) word |= static_cast<uint64_t>(bits.data[i]) << shift;
  }
  return word << (position & 7);
}

// The position of the next 1 bit, or -1 when only zeros are left.
int64_t FindOneBit(const FaxBits& bits, int64_t position) {
  while (position < bits.end) {
    const uint64_t word = Peek(bits, position);
    if (word != 0) return position + __builtin_clzll(word);  // zeros past the end: always inside
    position += 57;
  }
  return -1;
}

template <bool kBlack>
inline RunEntry LookUpRun(uint64_t word) {
  if (kBlack) {
    RunEntry entry = kBlackTable.root[word >> (64 - kBlackRoot)];
    if (entry.kind == kSubTable) {
      entry = kBlackTable.sub[entry.value + ((word << kBlackRoot) >> (64 - (kFaxBlackMaxLength - kBlackRoot)))];
    }
    return entry;
  }
  RunEntry entry = kWhiteTable.root[word >> (64 - kWhiteRoot)];
  if (entry.kind == kSubTable) {
    entry = kWhiteTable.sub[entry.value + ((word << kWhiteRoot) >> (64 - (kFaxWhiteMaxLength - kWhiteRoot)))];
  }
  return entry;
}

template <bool kBlack>
inline int32_t ReadRun(const FaxBits& bits, int64_t* position, int32_t limit) {
  constexpr int kMaxLength = kBlack ? kFaxBlackMaxLength : kFaxWhiteMaxLength;
  int64_t pos = *position;
  int32_t run = 0;
  for (;;) {
    const RunEntry entry = LookUpRun<kBlack>(Peek(bits, pos));
    if (entry.kind == kInvalid) {
      // Read a bit at a time, every bit up to the longest code length is
      // taken before the code is found to match nothing.
      *position = pos + kMaxLength > bits.end ? bits.end : pos + kMaxLength;
      return -1;
    }
    pos += entry.length;
    if (pos > bits.end) {
      *position = bits.end;
      return -1;
    }
    run = entry.value >= limit - run ? limit : run + entry.value;
    if (entry.kind == kTerminating) {
      *position = pos;
      return run;
    }
  }
}

// Appends a change; one at the same column as the last cancels it (a run of
// no pixels changes nothing).
inline void PushChange(int32_t* changes, int32_t& count, int32_t column) {
  if (count > 0 && changes[count - 1] == column) {
    --count;
  } else {
    changes[count++] = column;
  }
}

// Ends a row: a black run still open was filled up to a0, so it closes there
// (at the width it stays open). Then the sentinels.
inline int32_t FinishRow(int32_t* changes, int32_t count, int32_t a0, int32_t width) {
  if ((count & 1) != 0 && a0 < width) PushChange(changes, count, a0);
  for (int32_t i = 0; i < kFaxChangeSentinels; ++i) changes[count + i] = width;
  return count;
}

}  // namespace

int32_t FaxReadRun(const FaxBits& bits, int64_t* position, bool black, int32_t limit) {
  return black ? ReadRun<true>(bits, position, limit) : ReadRun<false>(bits, position, limit);
}

bool FaxSkipEol(const FaxBits& bits, int64_t* position) {
  const int64_t one = FindOneBit(bits, *position);
  if (one < 0 || one - *position < 11) return false;
  *position = one + 1;
  return true;
}

int32_t FaxDecode1DRow(const FaxBits& bits, int64_t* position, int32_t width, int32_t* changes, bool* coded) {
  int32_t count = 0;
  int32_t a0 = 0;
  bool black = false;
  if (coded) *coded = false;
  for (;;) {
    const int32_t run = black ? ReadRun<true>(bits, position, width - a0) : ReadRun<false>(bits, position, width - a0);
    if (run < 0) {
      // Past the bad code, on to the next 1 bit, which ends the row.
      const int64_t one = FindOneBit(bits, *position);
      *position = one < 0 ? bits.end : one + 1;
      break;
    }
    if (coded) *coded = true;
    a0 += run;
    if (a0 >= width) break;
    PushChange(changes, count, a0);
    black = !black;
  }
  return FinishRow(changes, count, a0, width);
}

int32_t FaxDecode2DRow(const FaxBits& bits, int64_t* position, int32_t width, const int32_t* reference,
                       int32_t* changes, bool* coded) {
  bool whole = false;  // a mode was decoded whole
  int32_t count = 0;
  int32_t a0 = -1;
  int32_t colour = 0;  // 0 white, 1 black; always count & 1 while a0 < width
  int32_t b = 0;       // index of b1 in the reference list
  int64_t pos = *position;
  while (a0 < width) {
    const int64_t start = pos;
    const ModeEntry mode = kModeTable.entries[Peek(bits, pos) >> 57];
    pos += mode.length;
    if (pos > bits.end) {
      pos = bits.end;
      break;
    }
    // b1: the first change right of a0 to the colour opposite the current one
    // (even entries change to black); b2 the change after it.
    while (b > 0 && reference[b - 1] > a0) --b;
    while (reference[b] <= a0) ++b;
    b += (b & 1) ^ colour;
    const int32_t b1 = reference[b];
    const int32_t b2 = reference[b + 1];
    const FaxMode m = mode.mode;
    if (m <= FaxMode::kVerticalR3 || m == FaxMode::kPass) whole = true;
    if (m <= FaxMode::kVerticalR3) {
      const int64_t a1 = static_cast<int64_t>(b1) + static_cast<int32_t>(m) - 3;  // b1 may be the width
      if (a1 < 0 || a1 < a0) break;  // would move backwards
      if (a1 >= width) {
        a0 = width;
        break;
      }
      PushChange(changes, count, static_cast<int32_t>(a1));
      a0 = static_cast<int32_t>(a1);
      colour ^= 1;
    } else if (m == FaxMode::kHorizontal) {
      const int32_t from = a0 < 0 ? 0 : a0;
      const int32_t run1 = colour ? ReadRun<true>(bits, &pos, width - from) : ReadRun<false>(bits, &pos, width - from);
      if (run1 < 0) break;
      const int32_t a1 = from + run1;
      const int32_t run2 = colour ? ReadRun<false>(bits, &pos, width - a1) : ReadRun<true>(bits, &pos, width - a1);
      if (run2 < 0) break;
      whole = true;
      const int32_t a2 = a1 + run2;
      if (a1 < width) PushChange(changes, count, a1);
      if (a2 < width) PushChange(changes, count, a2);
      a0 = a2;
    } else if (m == FaxMode::kPass) {
      a0 = b2;
    } else if (m == FaxMode::kExtension) {
      pos += 3;
      if (pos > bits.end) {
        pos = bits.end;
        break;
      }
      whole = true;
    } else {  // EOL
      pos = start + 12 > bits.end ? bits.end : start + 12;
      break;
    }
  }
  *position = pos;
  if (coded) *coded = whole;
  return FinishRow(changes, count, a0, width);
}

size_t FaxChangeCapacity(int32_t width, const FaxBits& bits) {
  const int64_t most = bits.end < width ? bits.end : width;
  return static_cast<size_t>(most) + 1 + kFaxChangeSentinels;
}

void FaxSetWhite(int32_t* changes, int32_t width) {
  for (int32_t i = 0; i < kFaxChangeSentinels; ++i) changes[i] = width;
}

void FaxFillBlack(uint8_t* row, int32_t start, int32_t end) {
  if (start >= end) return;
  const int32_t first = start >> 3;
  const int32_t last = (end - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (start & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    row[first] &= static_cast<uint8_t>(~(head & tail));
    return;
  }
  row[first] &= static_cast<uint8_t>(~head);
  if (last > first + 1) std::memset(row + first + 1, 0, static_cast<size_t>(last - first - 1));
  row[last] &= static_cast<uint8_t>(~tail);
}

void FaxRenderRow(const int32_t* changes, int32_t count, int32_t width, uint8_t* row, size_t bytes) {
  std::memset(row, 0xFF, bytes);
  for (int32_t i = 0; i < count; i += 2) FaxFillBlack(row, changes[i], i + 1 < count ? changes[i + 1] : width);
}

FaxChangeRows::~FaxChangeRows() {
  ZV_Release(reference_, 0);
  ZV_Release(current_, 0);
}

bool FaxChangeRows::Allocate(int32_t width, size_t capacity) {
  reference_ = static_cast<int32_t*>(ZV_Allocate(capacity, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
  current_ = static_cast<int32_t*>(ZV_Allocate(capacity, sizeof(int32_t), ZV_ALLOC_MAY_FAIL));
  width_ = width;
  if (!reference_ || !current_) return false;
  ResetReference();
  return true;
}

void FaxChangeRows::Advance(int32_t count) {
  int32_t* previous = reference_;
  reference_ = current_;
  current_ = previous;
  reference_count_ = count;
}

void FaxChangeRows::ResetReference() {
  FaxSetWhite(reference_, width_);
  reference_count_ = 0;
}

bool FaxG4Decode(const uint8_t* src, uint32_t src_size, int64_t* bit_position, uint8_t* dest, int width, int height,
                 int pitch) {
  if (!bit_position || !dest || (!src && src_size != 0) || width <= 0 || height < 0 || pitch < 0) return false;
  const FaxBits bits(src, src_size);
  if (*bit_position < 0 || *bit_position > bits.end) return false;
  const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  const size_t stride = pitch == 0 ? row_bytes : static_cast<size_t>(pitch);
  if (stride < row_bytes) return false;
  if (height == 0) return true;
  FaxChangeRows rows;
  if (!rows.Allocate(width, FaxChangeCapacity(width, bits))) return false;
  int64_t position = *bit_position;
  for (int row = 0; row < height; ++row) {
    const int32_t count = FaxDecode2DRow(bits, &position, width, rows.reference(), rows.current());
    FaxRenderRow(rows.current(), count, width, dest + static_cast<size_t>(row) * stride, row_bytes);
    rows.Advance(count);
  }
  *bit_position = position;
  return true;
}
