// Huffman decoding for JBIG2 (T.88 Annex B): code tables from the standard
// tables B.1 to B.15 or from a tables segment, prefix code assignment, and
// the decoding of one value.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_module_interface.h"

// One table line as given: prefix length, range length, range low.
struct JBig2TableLine {
  int32_t PREFLEN;
  int32_t RANGELEN;
  int32_t RANGELOW;
};

// A standard table as held: its lines in the standard's order, the lower
// range line at count - 2 (count - 3 with HTOOB), the upper range line after
// it and the out-of-band line last. Tables without a lower (B.14: or upper)
// range line of their own carry a placeholder with prefix length 0 there.
struct JBig2StandardTable {
  const JBig2TableLine* lines;
  uint32_t count;
  bool HTOOB;
};
// Table B.`number` (1 to 15).
const JBig2StandardTable& JBig2_GetStandardTable(int32_t number);

class CJBig2_CodeTable : public CJBig2_Object {
 public:
  // The longest prefix a table may have: a longer one is refused.
  static constexpr int32_t kMaxPrefixLength = 32;

  struct Line {
    int32_t PREFLEN;
    int32_t RANGELEN;
    int32_t RANGELOW;
    uint64_t code;  // assigned prefix code; one that does not fit PREFLEN bits never matches
  };

  // A table of the given lines, prefix codes assigned; null when memory runs
  // out or a prefix length is outside 0 .. kMaxPrefixLength.
  static CJBig2_CodeTable* CreateStandard(CJBig2_Module* module, const JBig2TableLine* lines, uint32_t count,
                                          bool htoob);
  static CJBig2_CodeTable* CreateStandard(CJBig2_Module* module, int32_t number);
  // Parses a tables segment at the reader; null when memory runs out, else a
  // table whose valid flag says whether the segment was whole and sound.
  static CJBig2_CodeTable* CreateFromSegment(CJBig2_Module* module, CJBig2_BitReader* reader);
  static void Destroy(CJBig2_CodeTable* table) { JBig2_Free(table); }

  explicit CJBig2_CodeTable(CJBig2_Module* module) : CJBig2_Object(module) {}
  ~CJBig2_CodeTable() { Release(); }
  CJBig2_CodeTable(const CJBig2_CodeTable&) = delete;
  CJBig2_CodeTable& operator=(const CJBig2_CodeTable&) = delete;

  void Release();
  bool IsValid() const { return valid; }
  // Where the lower range line is, -1 when the table is too short to have one.
  int64_t LowerRangeIndex() const { return static_cast<int64_t>(count) - (HTOOB ? 3 : 2); }

  bool HTOOB = false;
  uint32_t count = 0;
  Line* lines = nullptr;
  bool valid = false;

 private:
  bool AddLine(int32_t preflen, int32_t rangelen, int32_t rangelow, uint32_t* capacity);
};

// T.88 B.3: codes in order of length, then of line, for lines of length 1 and
// up; lines of length 0 get none. `Line` has an int32_t PREFLEN and a
// uint64_t code (table lines, symbol ID codes).
template <class Line>
void JBig2_AssignPrefixCodes(Line* lines, uint32_t count) {
  constexpr int32_t kMax = CJBig2_CodeTable::kMaxPrefixLength;
  uint64_t lencount[kMax + 1] = {};
  int32_t longest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t length = lines[i].PREFLEN;
    if (length > 0 && length <= kMax) {
      ++lencount[length];
      if (length > longest) longest = length;
    }
  }
  // Oversubscribed lengths give codes wider than their length; 64 bits hold
  // them (at most 2^32 lines times 2^32), and such lines can never match.
  uint64_t firstcode = 0;
  for (int32_t length = 1; length <= longest; ++length) {
    firstcode = (firstcode + lencount[length - 1]) << 1;
    if (lencount[length] == 0) continue;
    uint64_t code = firstcode;
    for (uint32_t i = 0; i < count; ++i) {
      if (lines[i].PREFLEN == length) lines[i].code = code++;
    }
  }
}

class CJBig2_CodeTableReader : public CJBig2_Object {
 public:
  CJBig2_CodeTableReader(CJBig2_Module* module, CJBig2_BitReader* reader) : CJBig2_Object(module), reader_(reader) {}
  // 0 with the value, 1 for out-of-band, -1 when the data ends first (or no
  // line can match any more). Values past 32 bits wrap explicitly.
  int32_t Decode(const CJBig2_CodeTable* table, int32_t* value);

 private:
  CJBig2_BitReader* reader_;
};

// The standard tables one segment uses, each built on first use and freed
// with the set.
class CJBig2_StandardTables {
 public:
  explicit CJBig2_StandardTables(CJBig2_Module* module) : module_(module) {}
  ~CJBig2_StandardTables() {
    for (CJBig2_CodeTable* table : tables_) CJBig2_CodeTable::Destroy(table);
  }
  CJBig2_StandardTables(const CJBig2_StandardTables&) = delete;
  CJBig2_StandardTables& operator=(const CJBig2_StandardTables&) = delete;

  // Table B.`number` (1 to 15), or null when memory runs out.
  const CJBig2_CodeTable* Get(int32_t number) {
    CJBig2_CodeTable*& table = tables_[number - 1];
    if (!table) table = CJBig2_CodeTable::CreateStandard(module_, number);
    return table;
  }

 private:
  CJBig2_Module* module_;
  CJBig2_CodeTable* tables_[15] = {};
};
