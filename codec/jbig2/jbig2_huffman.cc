/*
 * Builds JBIG2 Huffman code tables and decodes single values with them. The fifteen standard
 * tables are constant line arrays, each wrapped with its line count and out-of-band flag.
 * CreateStandard copies a table's lines into a module-allocated array through AddLine, which grows
 * it as needed, and then has JBig2_AssignPrefixCodes give each line its code. CreateFromSegment
 * parses a tables segment into the same form, setting valid only when every line was read. Decode
 * reads one bit at a time, looking for a line with that length and code, then reads that line's
 * range bits to form the value.
 */
#include "codec/jbig2/jbig2_huffman.h"

#include <cstring>

namespace {

// T.88 Annex B, Tables B.1 to B.15 (PREFLEN, RANGELEN, RANGELOW). Lines
// with prefix length 0 are placeholders for a range line the table lacks.
const JBig2TableLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}};
const JBig2TableLine kB2[] = {{1, 0, 0}, {2, 0, 1},   {3, 0, 2},   {4, 3, 3},
                              {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}};
const JBig2TableLine kB3[] = {{8, 8, -256}, {1, 0, 0},   {2, 0, 1},      {3, 0, 2},   {4, 3, 3},
                              {5, 6, 11},   {8, 32, -257}, {7, 32, 75}, {6, 0, 0}};
const JBig2TableLine kB4[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {0, 32, -1}, {5, 32, 76}};
const JBig2TableLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},      {3, 0, 3},
                              {4, 3, 4},    {5, 6, 12}, {7, 32, -256}, {6, 32, 76}};
const JBig2TableLine kB6[] = {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256},   {5, 6, -128},
                              {5, 5, -64},    {4, 5, -32},   {2, 7, 0},    {3, 7, 128},    {3, 8, 256},
                              {4, 9, 512},    {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}};
const JBig2TableLine kB7[] = {{4, 9, -1024}, {3, 8, -512}, {4, 7, -256},  {5, 6, -128},   {5, 5, -64},
                              {4, 5, -32},   {4, 5, 0},    {5, 5, 32},    {5, 6, 64},     {4, 7, 128},
                              {3, 8, 256},   {3, 9, 512},  {3, 10, 1024}, {5, 32, -1025}, {5, 32, 2048}};
const JBig2TableLine kB8[] = {{8, 3, -15}, {9, 1, -7},  {8, 1, -5},   {9, 0, -3},   {7, 0, -2},   {4, 0, -1},
                              {2, 1, 0},   {5, 0, 2},   {6, 0, 3},    {3, 4, 4},    {6, 1, 20},   {4, 4, 22},
                              {4, 5, 38},  {5, 6, 70},  {5, 7, 134},  {6, 7, 262},  {7, 8, 390},  {6, 10, 646},
                              {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}};
const JBig2TableLine kB9[] = {{8, 4, -31}, {9, 2, -15}, {8, 2, -11},  {9, 1, -7},   {7, 1, -5},    {4, 1, -3},
                              {3, 1, -1},  {3, 1, 1},   {5, 1, 3},    {6, 1, 5},    {3, 5, 7},     {6, 2, 39},
                              {4, 5, 43},  {4, 6, 75},  {5, 7, 139},  {5, 8, 267},  {6, 8, 523},   {7, 9, 779},
                              {6, 11, 1291}, {9, 32, -32}, {9, 32, 3339}, {2, 0, 0}};
const JBig2TableLine kB10[] = {{7, 4, -21}, {8, 0, -5},  {7, 0, -4},   {5, 0, -3},   {2, 2, -2},    {5, 0, 2},
                               {6, 0, 3},   {7, 0, 4},   {8, 0, 5},    {2, 6, 6},    {5, 5, 70},    {6, 5, 102},
                               {6, 6, 134}, {6, 7, 198}, {6, 8, 326},  {6, 9, 582},  {6, 10, 1094}, {7, 11, 2118},
                               {8, 32, -22}, {8, 32, 4166}, {2, 0, 0}};
const JBig2TableLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},   {5, 2, 9},   {6, 2, 13},
                               {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77},  {0, 32, 0},  {7, 32, 141}};
const JBig2TableLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},   {6, 1, 8},   {7, 0, 10},
                               {7, 1, 11}, {7, 2, 13}, {7, 3, 17}, {7, 4, 25}, {8, 5, 41},  {0, 32, 0},  {8, 32, 73}};
const JBig2TableLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},   {3, 3, 7},   {6, 1, 15},
                               {6, 2, 17}, {6, 3, 21}, {6, 4, 29}, {6, 5, 45}, {7, 6, 77},  {0, 32, 0},  {7, 32, 141}};
// kB14 has prefix length 0 at both range-line positions, so those lines get no code and it decodes
// only the five values -2 to 2.
const JBig2TableLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}, {0, 32, -3}, {0, 32, 3}};
const JBig2TableLine kB15[] = {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2},    {3, 0, -1},  {1, 0, 0}, {3, 0, 1},
                               {4, 0, 2},   {5, 1, 3},  {6, 2, 5},  {7, 4, 9},     {7, 32, -25}, {7, 32, 25}};

// N is deduced from the array, so a table's count always matches its line array.
template <size_t N>
constexpr JBig2StandardTable Table(const JBig2TableLine (&lines)[N], bool htoob) {
  return {lines, static_cast<uint32_t>(N), htoob};
}

// Index is the table number minus one; only B.2, B.3, B.8, B.9 and B.10 have an out-of-band line
// last.
const JBig2StandardTable kStandardTables[15] = {
    Table(kB1, false),  Table(kB2, true),   Table(kB3, true),   Table(kB4, false),  Table(kB5, false),
    Table(kB6, false),  Table(kB7, false),  Table(kB8, true),   Table(kB9, true),   Table(kB10, true),
    Table(kB11, false), Table(kB12, false), Table(kB13, false), Table(kB14, false), Table(kB15, false),
};

}  // namespace

const JBig2StandardTable& JBig2_GetStandardTable(int32_t number) {
  // A number outside 1 to 15 falls back to table B.1, which keeps the index inside the array.
  if (number < 1 || number > 15) number = 1;
  return kStandardTables[number - 1];
}

void CJBig2_CodeTable::Release() {
  // Resetting lines and count makes a later call, such as the destructor's after an explicit
  // Release, do nothing.
  if (lines) GetModule()->Free(lines);
  lines = nullptr;
  count = 0;
}

bool CJBig2_CodeTable::AddLine(int32_t preflen, int32_t rangelen, int32_t rangelow, uint32_t* capacity) {
  if (count == *capacity) {
    // Capacity starts at 16 lines and then doubles (16, 32, 64, ...).
    const uint32_t grown = *capacity < 16 ? 16 : *capacity * 2;
    // Comparing against the quotient keeps grown times sizeof(Line) under 0x7FFFFFFF bytes without
    // overflowing the multiplication.
    if (grown > (0x7FFFFFFFu / sizeof(Line))) return false;
    void* block = GetModule()->Reallocate(lines, static_cast<size_t>(grown) * sizeof(Line));
    // On failure capacity keeps its old value, and count is not advanced.
    if (!block) return false;
    lines = static_cast<Line*>(block);
    *capacity = grown;
  }
  // The code stays 0 until JBig2_AssignPrefixCodes runs over the finished table.
  lines[count++] = Line{preflen, rangelen, rangelow, 0};
  return true;
}

CJBig2_CodeTable* CJBig2_CodeTable::CreateStandard(CJBig2_Module* module, const JBig2TableLine* source,
                                                   uint32_t count, bool htoob) {
  CJBig2_CodeTable* table = JBig2_New<CJBig2_CodeTable>(module);
  if (!table) return nullptr;
  table->HTOOB = htoob;
  uint32_t capacity = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const JBig2TableLine& line = source[i];
    // Placeholder lines (prefix length 0) pass this check; they get no code and never match in
    // Decode.
    if (line.PREFLEN < 0 || line.PREFLEN > kMaxPrefixLength ||
        !table->AddLine(line.PREFLEN, line.RANGELEN, line.RANGELOW, &capacity)) {
      // The destructor calls Release, which also frees any lines already copied.
      Destroy(table);
      return nullptr;
    }
  }
  JBig2_AssignPrefixCodes(table->lines, table->count);
  table->valid = true;
  return table;
}

CJBig2_CodeTable* CJBig2_CodeTable::CreateStandard(CJBig2_Module* module, int32_t number) {
  const JBig2StandardTable& standard = JBig2_GetStandardTable(number);
  return CreateStandard(module, standard.lines, standard.count, standard.HTOOB);
}

CJBig2_CodeTable* CJBig2_CodeTable::CreateFromSegment(CJBig2_Module* module, CJBig2_BitReader* reader) {
  CJBig2_CodeTable* table = JBig2_New<CJBig2_CodeTable>(module);
  if (!table) return nullptr;
  // T.88 B.2.
  uint8_t flags = 0;
  uint32_t low_bits = 0;
  uint32_t high_bits = 0;
  // A short segment returns the table with valid still false, so the caller must check IsValid.
  if (reader->ReadByte(&flags) != 0 || reader->ReadInteger(&low_bits) != 0 ||
      reader->ReadInteger(&high_bits) != 0) {
    return table;
  }
  table->HTOOB = flags & 1;
  // Bits 1-3 hold HTPS minus one and bits 4-6 hold HTRS minus one; for example, flags 0x23 give
  // HTOOB 1, htps 2 and htrs 3.
  const uint32_t htps = ((flags >> 1) & 7) + 1;
  const uint32_t htrs = ((flags >> 4) & 7) + 1;
  const auto htlow = static_cast<int32_t>(low_bits);
  const auto hthigh = static_cast<int32_t>(high_bits);
  uint32_t capacity = 0;
  // Reads one prefix length; false at the end of the data or past the limit.
  auto prefix = [&](uint32_t* value) {
    // htps can reach 8 bits, so prefix values up to 255 can be read; any value above 32 fails
    // here.
    return reader->ReadBits(htps, value) == 0 && *value <= static_cast<uint32_t>(kMaxPrefixLength);
  };
  // CURRANGELOW grows by at least 1 a line, in 64 bits so it cannot wrap;
  // every line reads bits, so the end of the data ends the loop.
  int64_t current = htlow;
  do {
    uint32_t preflen = 0;
    uint32_t rangelen = 0;
    if (!prefix(&preflen) || reader->ReadBits(htrs, &rangelen) != 0) return table;
    if (!table->AddLine(static_cast<int32_t>(preflen), static_cast<int32_t>(rangelen),
                        static_cast<int32_t>(current), &capacity)) {
      return table;
    }
    // rangelen can reach 255, and % 32 keeps the shift in range; rangelen 3 adds 8 and rangelen 33
    // adds 2.
    current += int64_t{1} << (rangelen % 32);
  } while (current < hthigh);
  uint32_t preflen = 0;
  // Lower range line: HTLOW - 1, wrapping at the bottom of the 32-bit range.
  if (!prefix(&preflen) ||
      !table->AddLine(static_cast<int32_t>(preflen), 32, static_cast<int32_t>(static_cast<uint32_t>(htlow) - 1u),
                      &capacity)) {
    return table;
  }
  if (!prefix(&preflen) || !table->AddLine(static_cast<int32_t>(preflen), 32, hthigh, &capacity)) return table;
  // The out-of-band line goes last and has no range bits, matching LowerRangeIndex's count - 3.
  if (table->HTOOB) {
    if (!prefix(&preflen) || !table->AddLine(static_cast<int32_t>(preflen), 0, 0, &capacity)) return table;
  }
  // Codes can only be assigned once every line's prefix length is known.
  JBig2_AssignPrefixCodes(table->lines, table->count);
  table->valid = true;
  return table;
}

int32_t CJBig2_CodeTableReader::Decode(const CJBig2_CodeTable* table, int32_t* value) {
  // The code is built most significant bit first; it is 64 bits wide because assigned codes may be
  // wider than their length.
  uint64_t code = 0;
  for (int32_t length = 1; length <= CJBig2_CodeTable::kMaxPrefixLength; ++length) {
    uint32_t bit = 0;
    if (reader_->ReadBit(&bit) != 0) return -1;
    code = (code << 1) | bit;
    // Every line is scanned at each length, so a value costs up to 32 passes over the table.
    for (uint32_t i = 0; i < table->count; ++i) {
      const CJBig2_CodeTable::Line& line = table->lines[i];
      if (line.PREFLEN != length || line.code != code) continue;
      // An out-of-band result reads no range bits and leaves *value untouched.
      if (table->HTOOB && i == table->count - 1) return 1;
      uint32_t offset = 0;
      if (reader_->ReadBits(static_cast<uint32_t>(line.RANGELEN), &offset) != 0) return -1;
      // Only the lower range line subtracts its offset; in B.3 that is index 6 ({8, 32, -257}), so
      // offset 5 yields -262.
      const int64_t result = static_cast<int64_t>(i) == table->LowerRangeIndex()
                                 ? static_cast<int64_t>(line.RANGELOW) - offset
                                 : static_cast<int64_t>(line.RANGELOW) + offset;
      *value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
      return 0;
    }
  }
  // No prefix is longer than 32 bits: nothing can match any more.
  return -1;
}
