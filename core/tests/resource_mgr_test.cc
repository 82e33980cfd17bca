// The packed-resource manager over hand-made tables and over a table packed
// from windres's output for a sample .rc file, checked against what windres,
// icotool and netpbm make of the same pictures.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "core/resources/resource_decode.h"
#include "core/resources/resource_mgr.h"
#include "core/resources/sys_color_bitmap.h"
#include "platform/desktop.h"
#include "platform/dialog_from_template.h"
#include "platform/dialog_template.h"
#include "platform/dialogs.h"
#include "platform/framework_dialog.h"
#include "platform/icon_image.h"
#include "platform/menu_template.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The flate payloads decode through the global PDF module set, as start-up
// leaves it.
void EnsureModules() {
  // The codec set is created once per process and kept. The global module set is made only when
  // missing, so tests that destroy and recreate it still find one.
  static CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  if (CPDF_ModuleSet::Get() == nullptr) {
    CPDF_ModuleSet::CreateGlobal();
    CPDF_ModuleSet::Get()->SetCodecModule(codecs);
  }
}

void PutLE32(Bytes* out, uint32_t value) {
  // Appends the value least significant byte first.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The index is a run of 16-byte records (identifier, type, payload offset, coded length), each a
// little-endian 32-bit word. The payload area is the coded bytes laid end to end.
class TableProvider : public CZV_ResourceProvider {
 public:
  Bytes index;
  Bytes payload;
  // When set to anything else, this word count replaces the index's real size.
  uint32_t index_words = UINT32_MAX;  // default: the index's own size

  // Adds an entry whose payload is stored as given (already coded).
  void Add(uint32_t id, uint32_t type, const Bytes& coded) {
    PutLE32(&index, id);
    PutLE32(&index, type);
    // The offset is the payload size before appending, so each entry starts where the previous one
    // ended.
    PutLE32(&index, static_cast<uint32_t>(payload.size()));
    PutLE32(&index, static_cast<uint32_t>(coded.size()));
    payload.insert(payload.end(), coded.begin(), coded.end());
  }
  const void* GetIndexData() override { return index.data(); }
  uint32_t GetIndexSize() override {
    // The size is reported in 4-byte words, so a 16-byte record counts as four.
    return index_words != UINT32_MAX ? index_words : static_cast<uint32_t>(index.size() / 4);
  }
  const void* GetData() override { return payload.data(); }
  uint32_t GetDataSize() override { return static_cast<uint32_t>(payload.size()); }
};

// One literal run per 128 bytes: a valid run-length coding without compression.
Bytes RunLengthLiterals(const Bytes& data) {
  // Each chunk of up to 128 bytes gets a header of its length minus one, and 128 closes the
  // stream. For example, {1, 2, 3} becomes {2, 1, 2, 3, 128}.
  Bytes out;
  for (size_t i = 0; i < data.size(); i += 128) {
    const size_t n = std::min<size_t>(128, data.size() - i);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(128);
  return out;
}

struct ManagerDeleter {
  // The manager is ended through its own Release, not through delete.
  void operator()(CZV_ResourceMgr* mgr) const { mgr->Release(); }
};
using Manager = std::unique_ptr<CZV_ResourceMgrEx, ManagerDeleter>;
Manager MakeManager(TableProvider* provider) {
  // Modules come first because payloads may be flate-coded. The cast reaches the extra methods the
  // tests call.
  EnsureModules();
  return Manager(static_cast<CZV_ResourceMgrEx*>(ZV_CreateResourceMgr(provider)));
}

// Copies GetLength units, so text after an embedded zero would survive.
std::u16string Text(const CZV_String16& s) { return std::u16string(s.c_str(), s.GetLength()); }

// ---- Run-length decoding

TEST(RunLength, EdgeCases) {
  struct Case {
    const char* what;
    Bytes data;
    Bytes decoded;
    int32_t answer;
  };
  // The cases pin the coding. A header from 0 to 127 copies header + 1 bytes. A header from 129 to
  // 255 repeats the next byte 257 − header times, so 0xFE gives three. 128 ends the stream. The
  // answer counts input bytes consumed, including the end marker.
  const Case cases[] = {
      {"literal, repeat, end", {0x02, 0x61, 0x62, 0x63, 0xFE, 0x78, 0x80}, {0x61, 0x62, 0x63, 0x78, 0x78, 0x78}, 7},
      {"literal cut short is zero-filled", {0x04, 0x11, 0x22}, {0x11, 0x22, 0, 0, 0}, 3},
      {"repeat without its byte repeats 0", {0x01, 0x09, 0x08, 0xFF}, {0x09, 0x08, 0, 0}, 4},
      {"data after the end marker is ignored", {0x00, 0x41, 0x80, 0x00, 0x42}, {0x41}, 3},
      {"no end marker", {0x00, 0x41}, {0x41}, 2},
  };
  for (const Case& c : cases) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(DecodeRunLength(c.data.data(), static_cast<uint32_t>(c.data.size()), &out, &size), c.answer) << c.what;
    EXPECT_EQ(Bytes(out, out + size), c.decoded) << c.what;
    // The decoder's output is released through ZV_Release, so it is allocated through the manager.
    ZV_Release(out, 0);
  }
}

TEST(RunLength, EmptyAndOversizedOutputsAreRefused) {
  Bytes cap;  // repeats of 128 bytes, one more than the cap allows
  // Each pair {0x81, 0x55} repeats 0x55 257 − 129 = 128 times. The loop adds pairs while the
  // running total is at most the cap, so the output exceeds the cap.
  for (uint32_t total = 0; total <= kZV_MaxRunLengthOutput; total += 128) cap.insert(cap.end(), {0x81, 0x55});
  Bytes at_cap = cap;
  at_cap.resize(at_cap.size() - 2);
  // The last pair is replaced by a repeat of the cap's remainder modulo 128 (header 257 minus that
  // count), so the output totals exactly the cap.
  at_cap.insert(at_cap.end(), {static_cast<uint8_t>(257 - (kZV_MaxRunLengthOutput % 128)), 0x55});
  // Empty input, a stream that ends before any output, and the oversized stream are each refused
  // with -1. Out and size are reset although they held junk before the call.
  for (const Bytes& data : {Bytes{}, Bytes{0x80, 0x00, 0x41}, cap}) {
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7;
    EXPECT_EQ(DecodeRunLength(data.data(), static_cast<uint32_t>(data.size()), &out, &size), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
  }
  uint8_t* out = nullptr;
  uint32_t size = 0;
  EXPECT_GT(DecodeRunLength(at_cap.data(), static_cast<uint32_t>(at_cap.size()), &out, &size), 0);
  EXPECT_EQ(size, kZV_MaxRunLengthOutput);
  ZV_Release(out, 0);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  // The process id keeps parallel runs from sharing files. TMPDIR is used when set.
  return std::string(dir ? dir : "/tmp") + "/zv_rle_" + std::to_string(::getpid()) + "_" + name;
}

TEST(RunLength, MatchesTheScriptDecoderOnRandomData) {
  std::mt19937 random(52);
  constexpr int kRounds = 60;
  std::vector<Bytes> inputs;
  // A single script run decodes every round. Each round appends an input path and an output path.
  std::string command = "python3 " + std::string(ZV_RESOURCE_SCRIPTS) + "/run_length.py decode";
  for (int round = 0; round < kRounds; ++round) {
    Bytes data(1 + random() % 3000);
    // Few distinct values, so that every kind of run and the end marker occur.
    const uint8_t values[] = {0x00, 0x05, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x40};
    // Mostly bytes below 127, which are literal headers. A quarter come from the list, which adds
    // end markers and repeat headers.
    for (uint8_t& b : data) b = random() % 4 == 0 ? values[random() % 8] : static_cast<uint8_t>(random() % 127);
    const std::string name = std::to_string(round);
    std::ofstream(TempPath(name.c_str()), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    command += " " + TempPath(name.c_str()) + " " + TempPath((name + ".out").c_str());
    inputs.push_back(std::move(data));
  }
  const std::string used_path = TempPath("used");
  // The script prints one consumed count per round to this file. A failing script stops the test
  // here.
  ASSERT_EQ(std::system((command + " > " + used_path).c_str()), 0);
  std::ifstream used_file(used_path);
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = std::to_string(round);
    const Bytes expected = ReadFile(TempPath((name + ".out").c_str()));
    int32_t expected_used = 0;
    used_file >> expected_used;
    const Bytes& data = inputs[round];
    uint8_t* block = nullptr;
    uint32_t size = 0;
    const int32_t used = DecodeRunLength(data.data(), static_cast<uint32_t>(data.size()), &block, &size);
    // An empty output from the script marks input the script refused, which must also give -1
    // here.
    if (expected.empty()) {
      EXPECT_EQ(used, -1) << round;
    } else {
      EXPECT_EQ(used, expected_used) << round;
      EXPECT_EQ(Bytes(block, block + size), expected) << round;
    }
    ZV_Release(block, 0);
    // Each round's two files are removed once compared.
    std::remove(TempPath(name.c_str()).c_str());
    std::remove(TempPath((name + ".out").c_str()).c_str());
  }
  std::remove(used_path.c_str());
}

TEST(Flate, NeedsThePdfModuleSet) {
  EnsureModules();
  CCodec_ModuleSet* codecs = CPDF_ModuleSet::Get()->GetCodecModule();
  const uint8_t zlib_abc[] = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
  uint8_t* out = nullptr;
  uint32_t size = 0;
  // The whole zlib stream is consumed, and the result is the three letters.
  EXPECT_EQ(DecodeFlate(zlib_abc, sizeof zlib_abc, &out, &size), static_cast<int32_t>(sizeof zlib_abc));
  EXPECT_EQ(Bytes(out, out + size), (Bytes{'a', 'b', 'c'}));
  ZV_Release(out, 0);
  CPDF_ModuleSet::DestroyGlobal();
  // Without the global module set, flate decoding gives 0 and a null block.
  EXPECT_EQ(DecodeFlate(zlib_abc, sizeof zlib_abc, &out, &size), 0);
  EXPECT_EQ(out, nullptr);
  // Recreated with the same codec set, so tests that follow find the state EnsureModules would
  // leave.
  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet::Get()->SetCodecModule(codecs);
}

// ---- The index

void CountType(uint16_t type, void* user) { static_cast<std::vector<uint16_t>*>(user)->push_back(type); }
// Collects identifiers and ignores the first argument.
void CountName(uint32_t, uint32_t id, void* user) { static_cast<std::vector<uint32_t>*>(user)->push_back(id); }

TEST(ResourceIndex, EdgeCases) {
  TableProvider three_words;
  // Twelve zero bytes are three words, less than one 16-byte record, so the index has no entries.
  three_words.index = Bytes(12, 0);
  three_words.payload = Bytes(4, 0);
  Manager empty = MakeManager(&three_words);
  std::vector<uint16_t> types;
  std::vector<uint32_t> names;
  // Find answers 0 when nothing matches. EnumNames still answers true with nothing to visit.
  EXPECT_EQ(empty->Find(0, 0), 0u);
  EXPECT_TRUE(empty->EnumNames(0, CountName, &names));
  EXPECT_EQ(empty->EnumTypes(CountType, &types), 0);
  EXPECT_TRUE(names.empty() && types.empty());

  TableProvider table;
  // Handles are assigned from 1 in the order the entries were added, so (7, 5) is handle 2.
  table.Add(7, 2, RunLengthLiterals({1, 2, 3}));
  table.Add(7, 5, Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // an empty zlib stream
  table.Add(8, 2, RunLengthLiterals({9}));
  table.Add(9, 6, Bytes{});
  Manager mgr = MakeManager(&table);
  EXPECT_EQ(mgr->Find(7, 5), 2u);
  EXPECT_EQ(mgr->Find(7, 5, nullptr), 2u);
  EXPECT_EQ(mgr->Find(7, 6), 0u);
  EXPECT_EQ(mgr->EnumTypes(CountType, &types), 0);
  // Each type is reported once, although type 2 has two entries.
  EXPECT_EQ(types, (std::vector<uint16_t>{2, 5, 6}));
  EXPECT_TRUE(mgr->EnumNames(2, CountName, &names));
  EXPECT_EQ(names, (std::vector<uint32_t>{7, 8}));

  ZV_ResourceEntry entry;
  // Handle 2 is the entry for (8, 2). Handle 4, whose payload is empty, gives no entry.
  EXPECT_TRUE(mgr->GetEntry(&entry, 2));
  EXPECT_EQ(entry.id, 8u);
  EXPECT_EQ(entry.type, 2u);
  EXPECT_FALSE(mgr->GetEntry(&entry, 4));
  EXPECT_EQ(mgr->Load(0), nullptr);
  EXPECT_FALSE(mgr->Free(nullptr));
  EXPECT_EQ(mgr->GetSize(0), 0u);
  // GetSize reports the decoded size: the coded payload of five bytes decodes to 3.
  EXPECT_EQ(mgr->GetSize(1), 3u);
  uint8_t* block = mgr->Load(1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Bytes(block, block + 3), (Bytes{1, 2, 3}));
  // Lock and Unlock make no global-memory call on the manager's blocks.
  EXPECT_EQ(mgr->Lock(block), block);
  EXPECT_EQ(mgr->Lock(nullptr), nullptr);
  EXPECT_EQ(mgr->Unlock(block), 0);
  EXPECT_TRUE(mgr->Free(block));
  // An empty payload ends the search; a decoding failure still answers true.
  uint32_t size = 0;
  EXPECT_FALSE(mgr->LoadById(9, 6, &block, &size));
  EXPECT_TRUE(mgr->LoadById(7, 5, &block, &size));
  EXPECT_EQ(block, nullptr);
}

TEST(ResourceIndex, PayloadsOutsideTheAreaAreMissing) {
  TableProvider table;
  table.Add(1, 2, RunLengthLiterals({1, 2, 3}));
  PutLE32(&table.index, 2);
  PutLE32(&table.index, 2);
  PutLE32(&table.index, 2);
  // 2 + 0xFFFFFFFF wraps to 1 in 32 bits, which would otherwise look inside the payload area.
  PutLE32(&table.index, 0xFFFFFFFF);  // offset + length wraps
  PutLE32(&table.index, 3);
  PutLE32(&table.index, 2);
  // Offset 0x10000 lies far beyond the five-byte payload area.
  PutLE32(&table.index, 0x10000);
  PutLE32(&table.index, 1);
  Manager mgr = MakeManager(&table);
  uint8_t* block = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(mgr->LoadById(1, 2, &block, &size));
  mgr->Free(block);
  EXPECT_FALSE(mgr->LoadById(2, 2, &block, &size));
  EXPECT_FALSE(mgr->LoadById(3, 2, &block, &size));
  // The bitmap loader finds the same entry missing.
  EXPECT_EQ(mgr->LoadBitmap(2), nullptr);
}

TEST(ResourceIndex, EntriesPastTheLimitAreIgnoredAndSearchesEnd) {
  TableProvider table;
  table.payload = RunLengthLiterals({1});
  const uint32_t entries = 70000;
  // All 70000 entries point at the same one-literal payload. Entries below the limit have type 2
  // and those past it type 3.
  for (uint32_t i = 0; i < entries; ++i) {
    PutLE32(&table.index, i);
    PutLE32(&table.index, i < kZV_MaxResourceEntries ? 2 : 3);
    PutLE32(&table.index, 0);
    PutLE32(&table.index, static_cast<uint32_t>(table.payload.size()));
  }
  Manager mgr = MakeManager(&table);
  // Only the first kZV_MaxResourceEntries records are read.
  EXPECT_EQ(mgr->EntryCount(), kZV_MaxResourceEntries);
  EXPECT_EQ(mgr->Find(1u << 20, 2), 0u);
  // Handles are one-based, so the last entry read is handle kZV_MaxResourceEntries.
  EXPECT_EQ(mgr->Find(kZV_MaxResourceEntries - 1, 2), kZV_MaxResourceEntries);
  // The type-3 entries past the limit are invisible to Find, EnumTypes and EnumNames alike.
  EXPECT_EQ(mgr->Find(kZV_MaxResourceEntries, 3), 0u);
  std::vector<uint16_t> types;
  mgr->EnumTypes(CountType, &types);
  EXPECT_EQ(types, (std::vector<uint16_t>{2}));
  std::vector<uint32_t> names;
  mgr->EnumNames(3, CountName, &names);
  EXPECT_TRUE(names.empty());
}

// ---- Strings and the other builders on hand-made payloads

Bytes Deflated(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  // Standard zlib compression into a buffer of compressBound size, which is then trimmed to the
  // produced length.
  compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

Bytes StringBlock(const std::vector<std::u16string>& strings) {
  // Each string is stored as a little-endian 16-bit length followed by its 16-bit units, with no
  // terminator.
  Bytes out;
  for (const std::u16string& s : strings) {
    out.push_back(static_cast<uint8_t>(s.size()));
    out.push_back(static_cast<uint8_t>(s.size() >> 8));
    for (char16_t c : s) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  return out;
}


TEST(ResourceStrings, BlocksOfSixteen) {
  // Block 3 holds identifiers 32 to 47, so index 1 is string 33.
  std::vector<std::u16string> block3(16);
  block3[1] = u"thirty-three";
  block3[2] = std::u16string(u"cut\0here", 8);
  TableProvider table;
  table.Add(3, 6, Deflated(StringBlock(block3)));
  // A block whose lengths run past its end.
  Bytes broken = StringBlock({u"a", u"b"});
  // A third length of 0x7FFF follows, with no units behind it.
  broken.push_back(0xFF);
  broken.push_back(0x7F);
  table.Add(4, 6, Deflated(broken));
  Manager mgr = MakeManager(&table);
  EXPECT_EQ(Text(mgr->LoadString(33)), u"thirty-three");
  // The embedded zero stops the string at "cut".
  EXPECT_EQ(Text(mgr->LoadString(34)), u"cut");
  EXPECT_EQ(Text(mgr->LoadString(32)), u"");
  EXPECT_EQ(Text(mgr->LoadString(16)), u"");  // block 2 is missing
  // Block 4 holds identifiers 48 to 63. String 49 is the block's "b", while 50 and 63 lie past the
  // broken length and come back empty.
  EXPECT_EQ(Text(mgr->LoadString(49)), u"b");
  EXPECT_EQ(Text(mgr->LoadString(50)), u"");
  EXPECT_EQ(Text(mgr->LoadString(63)), u"");
}

// The block a string comes from is kept for the next string: strings read
// in any order, each block's in turn, alternating between blocks, around a
// missing block and a block too large to keep, each come from their own
// block and place.
TEST(ResourceStrings, EveryOrderOfReadingGivesEachItsOwnString) {
  EnsureModules();
  const auto text = [](uint32_t id) {
    // Every third identifier lacks the suffix, so neighbouring strings differ in length.
    const std::string s = "string " + std::to_string(id) + (id % 3 ? " of its block" : "");
    return std::u16string(s.begin(), s.end());
  };
  TableProvider table;
  // Blocks 1, 2, 4 and 5 hold identifiers 0 to 31 and 48 to 79.
  for (uint32_t block : {1u, 2u, 4u, 5u}) {
    std::vector<std::u16string> strings(16);
    for (uint32_t i = 0; i < 16; ++i) strings[i] = text(16 * (block - 1) + i);
    // Block 5 is larger than a kept block: its first string is long.
    if (block == 5) strings[0] += std::u16string(40000, u'.');
    table.Add(block, 6, Deflated(StringBlock(strings)));
  }
  Manager mgr = MakeManager(&table);
  const auto want = [&](uint32_t id) {
    if (id >= 80 || (id >= 32 && id < 48)) return std::u16string();  // blocks 3 and 6 are missing
    return id == 64 ? text(64) + std::u16string(40000, u'.') : text(id);
  };
  std::vector<uint32_t> order;
  // The order runs ascending, then descending, then in groups of five that jump between blocks and
  // touch missing string 40, then 300 random picks.
  for (uint32_t id = 0; id < 96; ++id) order.push_back(id);
  for (uint32_t id = 96; id-- > 0;) order.push_back(id);
  for (uint32_t i = 0; i < 48; ++i) order.insert(order.end(), {i, i + 16, 64 + i % 16, 40, i + 48});
  std::mt19937 rng(4);
  for (int i = 0; i < 300; ++i) order.push_back(rng() % 96);
  for (const uint32_t id : order) ASSERT_EQ(Text(mgr->LoadString(id)), want(id)) << id;
}

// A payload inflates no further than its type can hold: a full string block
// (16 strings of 65,535 units) is read, one byte more is refused, and so are
// toolbars, group directories and the other types past their caps; every
// read of a refused payload gives nothing rather than inflating it again.
TEST(ResourceStrings, PayloadsInflateNoFurtherThanTheirTypeHolds) {
  EnsureModules();
  // Each string takes 2 + 65535 × 2 = 131072 bytes, and sixteen of them take 2097152.
  const Bytes full = StringBlock(std::vector<std::u16string>(16, std::u16string(65535, u'x')));
  ASSERT_EQ(full.size(), 2097152u);
  Bytes over = full;
  over.push_back(0);
  // Caps per type as the sizes pin them: 8 + 2 × 65535 bytes for type 241, 6 + 14 × 65535 for
  // types 12 and 14, and the named constants for dialogs and menus. kept says whether the payload
  // may be read.
  const struct {
    const char* what;
    uint32_t type;
    size_t decoded;
    bool kept;
  } cases[] = {
      {"string block, full", 6, full.size(), true},
      {"string block, a byte more", 6, full.size() + 1, false},
      {"toolbar, full", 241, 8 + 65535 * 2, true},
      {"toolbar, a byte more", 241, 8 + 65535 * 2 + 1, false},
      {"icon group, a byte more", 14, 6 + 65535 * 14 + 1, false},
      {"cursor group, full", 12, 6 + 65535 * 14, true},
      {"dialog template at the cap", 5, kZV_MaxRunLengthOutput, true},
      {"dialog template past the cap", 5, size_t{kZV_MaxRunLengthOutput} + 1, false},
      {"menu template at its cap", 4, kZV_MaxMenuTemplate, true},
      {"menu template a byte more", 4, size_t{kZV_MaxMenuTemplate} + 1, false},
      {"menu template of 64 MiB", 4, size_t{64} << 20, false},
  };
  TableProvider table;
  for (uint32_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    // String cases use the full or the over-full block. Every other case is c.decoded bytes of
    // value 1.
    table.Add(100 + i, c.type, Deflated(c.type == 6 ? (c.decoded == full.size() ? full : over) : Bytes(c.decoded, 1)));
  }
  Manager mgr = MakeManager(&table);
  for (uint32_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const uint32_t handle = mgr->Find(100 + i, c.type);
    ASSERT_NE(handle, 0u);
    // A refused payload reports size 0 and loads as null on every read.
    EXPECT_EQ(mgr->GetSize(handle), c.kept ? c.decoded : 0u);
    void* block = mgr->Load(handle);
    EXPECT_EQ(block != nullptr, c.kept);
    mgr->Free(block);
  }
  // String 15 of block 101 (identifier 1615): the full block's last string.
  TableProvider strings;
  // Block 101 holds identifiers 1600 to 1615, and block 102 holds 1616 to 1631.
  strings.Add(101, 6, Deflated(full));
  strings.Add(102, 6, Deflated(over));
  Manager string_mgr = MakeManager(&strings);
  EXPECT_EQ(Text(string_mgr->LoadString(1615)).size(), 65535u);
  EXPECT_EQ(Text(string_mgr->LoadString(1631)), u"");
}

// A packed bitmap: header, `table` colour entries (0x00RRGGBB), rows.
Bytes PackedDib(int32_t width, int32_t height, uint16_t bits, uint32_t clr_used, const std::vector<uint32_t>& table,
                const Bytes& rows) {
  // A 40-byte info header: size, width, height, one plane, bit count, then compression, image
  // size, two resolutions, colours used and colours important.
  Bytes out;
  PutLE32(&out, 40);
  PutLE32(&out, static_cast<uint32_t>(width));
  PutLE32(&out, static_cast<uint32_t>(height));
  out.insert(out.end(), {1, 0, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)});
  for (uint32_t v : {0u, 0u, 0u, 0u, clr_used, 0u}) PutLE32(&out, v);
  for (uint32_t rgb : table) PutLE32(&out, rgb);  // B, G, R, 0 in memory
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// The alpha byte is masked away, so only the colour is compared.
uint32_t Pixel(const platform::Bitmap* bitmap, int32_t x, int32_t y) { return bitmap->picture().At(x, y) & 0xFFFFFF; }

TEST(ResourceBitmaps, HostileHeadersGiveNull) {
  const Bytes row4(4, 0x11);
  struct Case {
    const char* what;
    Bytes packed;
  };
  // Each case is a lie the loader must catch. 8 × 4 at 4 bits needs four rows of 4 bytes, 16 bytes
  // against 12 given. An 8-bit bitmap with no colour count implies 256 entries. 2 × 2 at 32 bits
  // needs 16 bytes. Offset 0 is the header size and offset 16 is the compression field.
  const Case cases[] = {
      {"bits shorter than the rows", PackedDib(8, 4, 4, 0, std::vector<uint32_t>(16), Bytes(12, 0))},
      {"colour table past the block", PackedDib(1, 1, 8, 0, std::vector<uint32_t>(10), row4)},
      {"colour count from a huge biClrUsed", PackedDib(1, 1, 8, 0x40000000, {}, row4)},
      {"32 bits without a table, short", PackedDib(2, 2, 32, 0, {}, Bytes(12, 0))},
      {"header size beyond the block", [&] {
         Bytes b = PackedDib(1, 1, 1, 0, {0, 0xFFFFFF}, row4);
         b[0] = 0xFF;
         return b;
       }()},
      {"zero width", PackedDib(0, 1, 1, 0, {0, 0xFFFFFF}, row4)},
      {"compressed", [&] {
         Bytes b = PackedDib(1, 1, 8, 1, {0}, row4);
         b[16] = 1;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    TableProvider table;
    table.Add(1, 2, RunLengthLiterals(c.packed));
    // A toolbar resource under the same identifier, so the toolbar loader must fail on the same
    // bitmap.
    table.Add(1, 241, Deflated({1, 0, 1, 0, 1, 0, 1, 0, 5, 0}));
    Manager mgr = MakeManager(&table);
    EXPECT_EQ(mgr->LoadBitmap(1), nullptr) << c.what;
    platform::ToolBar bar;
    EXPECT_FALSE(mgr->LoadToolbar(&bar, 1)) << c.what;
  }
  // 32 bits per pixel: no colour table, the bits right after the header.
  TableProvider table;
  // A pixel at 32 bits is stored blue, green, red, unused, so 0x30, 0x20, 0x10 reads as 0x102030.
  table.Add(1, 2, RunLengthLiterals(PackedDib(1, 1, 32, 0, {}, {0x30, 0x20, 0x10, 0})));
  Manager mgr = MakeManager(&table);
  platform::BitmapHandle bitmap = mgr->LoadBitmap(1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Pixel(bitmap, 0, 0), 0x102030u);
  platform::ReleaseBitmap(bitmap);
}

// Sets the model's button colours (0x00BBGGRR): text, shadow, face, highlight.
void SetButtonColours(uint32_t text, uint32_t shadow, uint32_t face, uint32_t highlight) {
  platform::SetSystemColor(platform::SystemColor::ButtonText, text);
  platform::SetSystemColor(platform::SystemColor::ButtonShadow, shadow);
  platform::SetSystemColor(platform::SystemColor::ButtonFace, face);
  platform::SetSystemColor(platform::SystemColor::ButtonHighlight, highlight);
}

TEST(ResourceToolbar, MapsOnlyTheBitmapsOwnFirstSixteenEntries) {
  // Colours are given as 0x00BBGGRR, so the face 0x445566 shows as pixel 0x665544.
  SetButtonColours(0x010203, 0x112233, 0x445566, 0x778899);
  // Three entries only (the bits follow them directly): face grey, an
  // unmapped red, black.
  const Bytes three = PackedDib(3, 1, 4, 3, {0xC0C0C0, 0xFF0000, 0x000000}, {0x01, 0x20, 0, 0});
  // 8 bits: white at entry 3 is mapped, the same white at entry 20 is not.
  std::vector<uint32_t> table256(256, 0x123456);
  table256[3] = table256[20] = 0xFFFFFF;
  // Only the first sixteen entries are mapped: white at entry 3 becomes the highlight 0x998877,
  // while white at entry 20 stays white.
  const Bytes deep = PackedDib(2, 1, 8, 0, table256, {3, 20, 0, 0});
  struct Case {
    const Bytes& packed;
    bool mono;
    std::vector<uint32_t> expected;  // 0x00RRGGBB
  };
  // In colour mode, grey becomes the face colour and black the text colour. In mono mode, grey
  // becomes white and black stays black. Red is left as it is either way.
  const Case cases[] = {
      {three, false, {0x665544, 0xFF0000, 0x030201}},
      {three, true, {0xFFFFFF, 0xFF0000, 0x000000}},
      {deep, false, {0x998877, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    platform::BitmapHandle bitmap = ZV_LoadSysColorBitmap(c.packed.data(), c.packed.size(), c.mono);
    ASSERT_NE(bitmap, nullptr);
    for (size_t x = 0; x < c.expected.size(); ++x) EXPECT_EQ(Pixel(bitmap, static_cast<int32_t>(x), 0), c.expected[x]);
    platform::ReleaseBitmap(bitmap);
  }
  // System colours are global, so they are reset for the tests that follow.
  platform::ResetSystemColors();
}

TEST(ResourceToolbar, ItemCountIsCheckedAgainstTheBlock) {
  TableProvider table;
  table.Add(1, 241, Deflated({1, 0, 16, 0, 15, 0, 9, 0, 1, 0, 2, 0}));  // claims 9 items, holds 2
  // 16 × 15 at 4 bits: each row is 8 bytes and there are 15 rows.
  table.Add(1, 2, RunLengthLiterals(PackedDib(16, 15, 4, 0, std::vector<uint32_t>(16), Bytes(8 * 15, 0))));
  Manager mgr = MakeManager(&table);
  platform::ToolBar bar;
  EXPECT_FALSE(mgr->LoadToolbar(&bar, 1));
  // A refused load leaves the caller's bar without buttons.
  EXPECT_TRUE(bar.buttons().empty());
  EXPECT_FALSE(mgr->LoadToolbar(nullptr, 1));
}

TEST(ResourceTemplates, TruncatedTemplatesAndDirectoriesGiveNull) {
  const Bytes menu = {0, 0, 0, 0, 0x80, 0, 0x65, 0, 'A', 0, 0, 0};
  // Every prefix shorter than the whole template must be refused.
  for (size_t cut = 0; cut < menu.size(); ++cut) {
    EXPECT_EQ(platform::LoadMenuFromTemplate(menu.data(), cut), nullptr) << cut;
  }
  platform::MenuHandle whole = platform::LoadMenuFromTemplate(menu.data(), menu.size());
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->items()[0].command, 0x65u);
  platform::ReleaseMenu(whole);
  // Pop-ups nested past the limit.
  Bytes deep = {0, 0, 0, 0};
  // A hundred nested pop-up headers, deeper than the builder allows.
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {0x10, 0, 0, 0});
  EXPECT_EQ(platform::LoadMenuFromTemplate(deep.data(), deep.size()), nullptr);
  // An icon group that claims more entries than it holds.
  const Bytes group = {0, 0, 1, 0, 3, 0, 32, 32, 0, 0, 1, 0, 32, 0, 0, 1, 0, 0, 1, 0};
  TableProvider table;
  table.Add(1, 14, Deflated(group));
  // An image payload under the same identifier, so only the group's count makes the load fail.
  table.Add(1, 3, Deflated(Bytes(40, 0)));
  Manager mgr = MakeManager(&table);
  EXPECT_EQ(mgr->LoadIcon(1), nullptr);
  EXPECT_EQ(mgr->LoadCursor(1), nullptr);
}

// A menu of as many items as a template may hold is built; one item more is
// refused, and nothing of it is left behind.
TEST(ResourceTemplates, MenusHoldAtMostTheirItemCount) {
  EnsureModules();
  auto menu_of = [](uint32_t items) {
    Bytes out = {0, 0, 0, 0};
    for (uint32_t i = 1; i <= items; ++i) {
      // Each item is the same command. The last item's first byte differs so that the list closes
      // there.
      out.insert(out.end(), {static_cast<uint8_t>(i == items ? 0x80 : 0), 0, 0x65, 0, 'A', 0, 0, 0});
    }
    return out;
  };
  TableProvider table;
  table.Add(1, kZV_ResMenu, Deflated(menu_of(platform::kMaxMenuItems)));
  table.Add(2, kZV_ResMenu, Deflated(menu_of(platform::kMaxMenuItems + 1)));
  Manager mgr = MakeManager(&table);
  platform::MenuHandle full = mgr->LoadMenu(1);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->items().size(), platform::kMaxMenuItems);
  platform::ReleaseMenu(full);
  EXPECT_EQ(mgr->LoadMenu(2), nullptr);
  // No menu is left alive, so the refused build released whatever it had made.
  EXPECT_EQ(platform::LiveMenuCount(), 0u);
}

// A PNG of one IHDR chunk (and an empty IDAT) claiming the given size.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Each chunk is a big-endian length, the four-letter kind, the data, and a CRC32 over kind and
  // data.
  auto chunk = [&](const char* kind, const Bytes& data) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    Bytes body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  };
  Bytes ihdr;
  // Width and height are written big-endian, followed by the fixed header fields.
  for (uint32_t v : {width, height}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", Deflated({}));
  chunk("IEND", {});
  return out;
}

TEST(ResourceTemplates, HostileIconImagesGiveNull) {
  Bytes odd_height = PackedDib(2, 3, 1, 0, {0, 0xFFFFFF}, Bytes(4, 0));  // one row and no mask
  Bytes no_mask = PackedDib(2, 2, 24, 0, {}, Bytes(4, 0));
  Bytes negative = PackedDib(2, -2, 24, 0, {}, Bytes(16, 0));
  // Too large a PNG, a PNG with no pixel data, bitmaps whose height, bit count or sign the loader
  // rejects, and two bytes of nothing.
  const Bytes cases[] = {PngHeader(100000, 100000), PngHeader(2, 2), odd_height, no_mask, negative, Bytes{1, 2}};
  for (const Bytes& image : cases) {
    EXPECT_EQ(platform::CreateIconFromResource(image.data(), image.size()), nullptr);
    EXPECT_EQ(platform::CreateCursorFromResource(image.data(), image.size()), nullptr);
  }
  // Every refused image released what it had made.
  EXPECT_EQ(platform::LiveIconCount(), 0u);
}

// ---- The sample table windres made

std::string Sample(const char* name) { return std::string(ZV_SAMPLE_RESOURCES) + "/" + name; }

class SampleTable : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_.index = ReadFile(Sample("sample.index"));
    provider_.payload = ReadFile(Sample("sample.payload"));
    ASSERT_FALSE(provider_.index.empty());
    mgr_ = MakeManager(&provider_);
  }
  TableProvider provider_;
  // Declared after the provider, so it is destroyed first, while the data the manager was made
  // from still exists.
  Manager mgr_;
};

// The resources of a .res file by (type, identifier), read here apart from
// the packing script.
std::map<std::pair<uint32_t, uint32_t>, Bytes> ReadRes(const Bytes& res) {
  std::map<std::pair<uint32_t, uint32_t>, Bytes> out;
  // Little-endian readers over the whole file, taking the offset from the record start.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(res[at] | res[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t pos = 0;
  while (pos + 8 <= res.size()) {
    // Each record opens with its data size and header size. The type and name follow, each as
    // 0xFFFF and a number. Records of size 0 are skipped.
    const uint32_t size = u32(pos), header = u32(pos + 4);
    // Only numeric types and names (0xFFFF, number) occur in the sample.
    if (size != 0 && u16(pos + 8) == 0xFFFF && u16(pos + 12) == 0xFFFF) {
      // The key is (type, name). The data starts after the header.
      out[{u16(pos + 10), u16(pos + 14)}] = Bytes(res.begin() + pos + header, res.begin() + pos + header + size);
    }
    // The next record starts on a 4-byte boundary: for example, pos 0, header 32 and size 6 give
    // 38, which rounds up to 40.
    pos = (pos + header + size + 3) & ~size_t{3};
  }
  return out;
}

TEST_F(SampleTable, DecodedPayloadsAreWindresBytes) {
  const auto resources = ReadRes(ReadFile(Sample("sample.res")));
  ASSERT_EQ(resources.size(), mgr_->EntryCount());
  for (const auto& [key, bytes] : resources) {
    // Find takes identifier then type, the reverse of the map's key order.
    const uint32_t handle = mgr_->Find(key.second, key.first);
    ASSERT_NE(handle, 0u) << key.first << "/" << key.second;
    uint8_t* block = mgr_->Load(handle);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + mgr_->GetSize(handle)), bytes) << key.first << "/" << key.second;
    mgr_->Free(block);
  }
}

// A netpbm picture (P6, or P7 with alpha) as 0xAARRGGBB, clear pixels 0.
platform::Picture ReadNetpbm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic, word;
  file >> magic;
  platform::Picture picture;
  int32_t depth = 3, maxval = 255;
  if (magic == "P6") {
    // P6 has three numbers after the magic. Otherwise key words are read until ENDHDR.
    file >> picture.width >> picture.height >> maxval;
  } else {
    while (file >> word && word != "ENDHDR") {
      if (word == "WIDTH") file >> picture.width;
      if (word == "HEIGHT") file >> picture.height;
      if (word == "DEPTH") file >> depth;
      if (word == "MAXVAL") file >> maxval;
    }
  }
  // Skips the single whitespace byte between the header and the pixels.
  file.get();
  for (int32_t i = 0; i < picture.width * picture.height; ++i) {
    // Alpha defaults to opaque, so three-byte pixels come out fully opaque. Depth bytes are read
    // per pixel, assuming a maxval of 255.
    uint8_t p[4] = {0, 0, 0, 255};
    file.read(reinterpret_cast<char*>(p), depth);
    const uint32_t argb = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    // Fully transparent pixels become 0, so their colour never counts as a difference.
    picture.pixels.push_back(p[3] == 0 ? 0 : argb);
  }
  return picture;
}

void ExpectSamePicture(const platform::Picture& got, const platform::Picture& expected, const std::string& what) {
  // Sizes must match before pixels are compared one by one.
  ASSERT_EQ(got.width, expected.width) << what;
  ASSERT_EQ(got.height, expected.height) << what;
  int32_t differing = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != expected.pixels[i];
  EXPECT_EQ(differing, 0) << what;
}

TEST_F(SampleTable, BitmapsAreThePixelsNetpbmReads) {
  for (const auto& [id, name] : std::vector<std::pair<uint32_t, std::string>>{
           {1, "mono"}, {2, "vga"}, {3, "ramp"}, {300, "toolbar"}}) {
    platform::BitmapHandle bitmap = mgr_->LoadBitmap(id);
    ASSERT_NE(bitmap, nullptr) << name;
    ExpectSamePicture(bitmap->picture(), ReadNetpbm(Sample((name + ".ppm").c_str())), name);
    platform::ReleaseBitmap(bitmap);
  }
  // No bitmap 4 exists. After the loop no bitmap is left alive.
  EXPECT_EQ(mgr_->LoadBitmap(4), nullptr);
  EXPECT_EQ(platform::LiveBitmapCount(), 0u);
}

TEST_F(SampleTable, IconsAndCursorsAreThePicturesIcotoolPacked) {
  // One image each at 1, 4, 8, 24 and 32 bits, a PNG image, and a group of
  // four from which the 32 x 32 image of 32 bits is chosen.
  for (const auto& [id, name] : std::vector<std::pair<uint32_t, std::string>>{{10, "icon1"},
                                                                               {11, "icon4"},
                                                                               {12, "icon8"},
                                                                               {13, "icon24"},
                                                                               {14, "icon32_32"},
                                                                               {15, "icon32_48"},
                                                                               {16, "icon32_32"}}) {
    platform::IconHandle icon = mgr_->LoadIcon(id);
    ASSERT_NE(icon, nullptr) << name;
    ExpectSamePicture(icon->picture(), ReadNetpbm(Sample((name + ".pam").c_str())), name);
    platform::ReleaseIcon(icon);
  }
  EXPECT_EQ(platform::LiveIconCount(), 0u);
  platform::CursorHandle cursor = mgr_->LoadCursor(20);
  ASSERT_NE(cursor, nullptr);
  ExpectSamePicture(cursor->picture(), ReadNetpbm(Sample("pointer.pam")), "pointer");
  EXPECT_EQ(cursor->hot_spot(), (platform::Point{2, 3}));
  platform::ReleaseCursor(cursor);
  // Icons and cursors are separate types: neither loader finds the other's identifier.
  EXPECT_EQ(mgr_->LoadIcon(20), nullptr);
  EXPECT_EQ(mgr_->LoadCursor(10), nullptr);
}

// The menu as text: one line per item, indented by depth.
void Describe(const platform::Menu& menu, int depth, std::string* out) {
  for (const platform::MenuItem& item : menu.items()) {
    *out += std::string(2 * depth, ' ');
    if (item.kind == platform::MenuItemKind::Separator) {
      *out += "-\n";
      continue;
    }
    *out += std::string(item.text.begin(), item.text.end());
    // Only commands print an identifier. Pop-ups print their items below at one level deeper.
    if (item.kind == platform::MenuItemKind::Command) *out += " " + std::to_string(item.command);
    if (item.grayed) *out += " grayed";
    if (item.checked) *out += " checked";
    *out += "\n";
    if (item.popup) Describe(*item.popup, depth + 1, out);
  }
}

TEST_F(SampleTable, MenusAreWhatTheRcFileSays) {
  const std::pair<uint32_t, const char*> cases[] = {
      {100,
       "&File\n  &Open 101\n  -\n  &Recent\n    First 111\n    Second 112 checked\n  E&xit 102 grayed\n&Help 103\n"},
      {200, "&Edit\n  &Copy 201\n  -\n  More\n    &Paste 202 grayed\n&View 203 checked\n"},
  };
  for (const auto& [id, expected] : cases) {
    platform::MenuHandle menu = mgr_->LoadMenu(id);
    ASSERT_NE(menu, nullptr) << id;
    std::string text;
    Describe(*menu, 0, &text);
    EXPECT_EQ(text, expected);
    platform::ReleaseMenu(menu);
  }
  EXPECT_EQ(platform::LiveMenuCount(), 0u);
  // 101 is a command inside menu 100, not a menu of its own.
  EXPECT_EQ(mgr_->LoadMenu(101), nullptr);
}

TEST_F(SampleTable, StringsToolbarAndAccelerators) {
  const std::pair<uint32_t, std::u16string> strings[] = {
      {1, u"one"}, {2, u"two"}, {15, u"fifteen"}, {16, u"sixteen"}, {33, u"thirty-three"},
      {34, u"caf\u00e9"}, {40, u""}, {3, u""}, {1000, u""},
  };
  for (const auto& [id, text] : strings) EXPECT_EQ(Text(mgr_->LoadString(id)), text) << id;

  SetButtonColours(0x000080, 0x404040, 0xE0E0E0, 0xFAFAFA);
  platform::ToolBar bar;
  ASSERT_TRUE(mgr_->LoadToolbar(&bar, 300));
  // Colours are reset right after loading, which suffices because the mapping happens when the
  // toolbar is loaded.
  platform::ResetSystemColors();
  // The 0 in the list is a separator.
  EXPECT_EQ(bar.buttons(), (std::vector<uint32_t>{1001, 1002, 0, 1003, 1004}));
  EXPECT_EQ(bar.button_size(), (platform::Size{23, 22}));
  EXPECT_EQ(bar.image_size(), (platform::Size{16, 15}));
  ASSERT_NE(bar.bitmap(), nullptr);
  platform::Picture expected = ReadNetpbm(Sample("toolbar.ppm"));
  // The picture's standard colours are replaced by the button colours set above, turned from
  // 0x00BBGGRR into opaque 0xAARRGGBB. For example, text 0x000080 becomes 0xFF800000.
  const std::map<uint32_t, uint32_t> mapped = {
      {0xFF000000, 0xFF800000}, {0xFF808080, 0xFF404040}, {0xFFC0C0C0, 0xFFE0E0E0}, {0xFFFFFFFF, 0xFFFAFAFA}};
  for (uint32_t& pixel : expected.pixels) {
    if (mapped.count(pixel)) pixel = mapped.at(pixel);
  }
  ExpectSamePicture(bar.bitmap()->picture(), expected, "toolbar");
  EXPECT_FALSE(mgr_->LoadToolbar(&bar, 301));

  platform::AcceleratorHandle accelerators = mgr_->LoadAccelerators(400);
  ASSERT_NE(accelerators, nullptr);
  // The table exists but has no entries. Identifier 401 has no table at all.
  EXPECT_TRUE(accelerators->entries().empty());
  platform::ReleaseAcceleratorTable(accelerators);
  EXPECT_EQ(mgr_->LoadAccelerators(401), nullptr);
}

std::string Describe(const platform::TemplateName& name) {
  switch (name.kind) {
    case platform::TemplateName::Kind::None: return "-";
    case platform::TemplateName::Kind::Ordinal: return "#" + std::to_string(name.ordinal);
    case platform::TemplateName::Kind::Text: return std::string(name.text.begin(), name.text.end());
  }
  return "";
}

// The dialog as text: its frame, then one line per control.
std::string Describe(const platform::DialogTemplateData& d) {
  std::ostringstream out;
  out << (d.extended ? "ex " : "") << std::hex << d.style << "/" << d.ex_style << std::dec << " " << d.x << "," << d.y
      << "," << d.cx << "," << d.cy << " menu " << Describe(d.menu) << " class " << Describe(d.class_name) << " \""
      << std::string(d.title.begin(), d.title.end()) << "\" font " << d.point_size << " "
      << std::string(d.face.begin(), d.face.end()) << " " << d.weight << " " << d.italic << " " << int{d.charset}
      << "\n";
  for (const platform::DialogItemData& item : d.items) {
    out << "  " << item.id << " " << Describe(item.class_name) << " \"" << Describe(item.title) << "\" " << std::hex
        << item.style << std::dec << " " << item.x << "," << item.y << "," << item.cx << "," << item.cy << "\n";
  }
  return out.str();
}

TEST_F(SampleTable, DialogTemplatesAreWhatTheRcFileSays) {
  const std::pair<uint32_t, const char*> cases[] = {
      {500,
       "80c80040/0 0,0,180,90 menu - class - \"Sample\" font 8 MS Shell Dlg 0 0 0\n"
       "  65535 #130 \"Name:\" 50020000 7,9,30,8\n"
       "  501 #129 \"-\" 50810000 40,7,120,12\n"
       "  1 #128 \"OK\" 50010001 40,70,50,14\n"
       "  2 #128 \"Cancel\" 50010000 100,70,50,14\n"},
      {501,
       "ex 80c80040/80 0,0,200,80 menu - class - \"Extended\" font 9 Segoe UI 400 0 1\n"
       "  510 #128 \"Remember\" 50010002 7,7,80,10\n"
       "  511 MSCTLS_TRACKBAR32 \"-\" 50010000 7,25,150,15\n"  // the compiler writes class names in capitals
       "  1 #128 \"OK\" 50010001 140,60,50,14\n"},
  };
  for (const auto& [id, expected] : cases) {
    const uint32_t handle = mgr_->Find(id, kZV_ResDialog);
    uint8_t* block = mgr_->Load(handle);
    ASSERT_NE(block, nullptr);
    platform::DialogTemplateData dialog;
    const uint32_t size = mgr_->GetSize(handle);
    ASSERT_TRUE(platform::ReadDialogTemplate(block, size, &dialog));
    EXPECT_EQ(Describe(dialog), expected);
    // Every shorter block ends early.
    for (uint32_t cut = 0; cut < size; ++cut) {
      EXPECT_FALSE(platform::ReadDialogTemplate(block, cut, &dialog)) << id << " cut at " << cut;
    }
    mgr_->Free(block);
  }
}

}  // namespace

// ---- Dialogs from templates

const char* KindName(platform::ControlKind kind) {
  switch (kind) {
    case platform::ControlKind::Edit: return "edit";
    case platform::ControlKind::Label: return "label";
    case platform::ControlKind::Picture: return "picture";
    case platform::ControlKind::PushButton: return "push";
    case platform::ControlKind::DefaultButton: return "default";
    case platform::ControlKind::OwnerDrawButton: return "owner-draw";
    case platform::ControlKind::CheckBox: return "check";
    case platform::ControlKind::DropDownList: return "list";
    case platform::ControlKind::TrackBar: return "track";
  }
  return "?";
}

// The model's template as text: its frame, then one line per control.
std::string Describe(const platform::DialogTemplate& t) {
  std::ostringstream out;
  out << t.id << " \"" << std::string(t.caption.begin(), t.caption.end()) << "\" " << t.font_face << " "
      << t.font_points << " " << t.width << "x" << t.height << "\n";
  for (const platform::ControlTemplate& c : t.controls) {
    out << "  " << c.id << " " << KindName(c.kind) << " " << std::hex << c.style << std::dec << " " << c.x << ","
        << c.y << "," << c.width << "," << c.height << " \"" << std::string(c.text.begin(), c.text.end()) << "\"\n";
  }
  return out.str();
}

TEST_F(SampleTable, DialogTemplatesMapToTheModel) {
  const std::pair<uint32_t, const char*> cases[] = {
      {500,
       "500 \"Sample\" MS Shell Dlg 8 180x90\n"
       "  65535 label 0 7,9,30,8 \"Name:\"\n"
       "  501 edit 0 40,7,120,12 \"\"\n"
       "  1 default 0 40,70,50,14 \"OK\"\n"
       "  2 push 0 100,70,50,14 \"Cancel\"\n"},
      {501,
       "501 \"Extended\" Segoe UI 9 200x80\n"
       "  510 check 0 7,7,80,10 \"Remember\"\n"
       "  511 track 0 7,25,150,15 \"\"\n"
       "  1 default 0 140,60,50,14 \"OK\"\n"},
      {502,
       "502 \"\" MS Shell Dlg 8 160x24\n"
       "  520 label 100 2,6,24,8 \"Zoom:\"\n"
       "  521 list 1000 28,4,40,60 \"\"\n"
       "  522 edit 70 70,4,20,12 \"\"\n"
       "  523 picture 0 92,4,20,8 \"Fit\"\n"
       "  524 push 1 92,14,20,8 \"Hidden\"\n"
       "  525 picture 2 114,2,20,20 \"\"\n"
       "  526 label 200 136,6,0,8 \"%\"\n"  // a negative width is none
       "  527 owner-draw 0 136,14,20,8 \"Own\"\n"},
  };
  for (const auto& [id, expected] : cases) {
    const uint32_t handle = mgr_->Find(id, kZV_ResDialog);
    uint8_t* block = mgr_->Load(handle);
    ASSERT_NE(block, nullptr) << id;
    platform::DialogTemplate t;
    ASSERT_TRUE(platform::BuildDialogTemplate(block, mgr_->GetSize(handle), id, &t));
    EXPECT_EQ(Describe(t), expected);
    mgr_->Free(block);
  }
}

// Plays the person in modal runs: each gesture once, then nothing (which
// cancels).
class Person : public platform::DialogHost {
 public:
  std::vector<std::function<void(platform::Dialog&)>> gestures;
  bool FeedModal(platform::Dialog& dialog) override {
    // Once the gestures are used up, FeedModal answers false, which ends the run as cancelled.
    if (next_ >= gestures.size()) return false;
    gestures[next_++](dialog);
    return true;
  }

 private:
  size_t next_ = 0;
};

class SampleDialogs : public SampleTable {
 protected:
  void SetUp() override {
    SampleTable::SetUp();
    platform::WindowCreateParams params;
    params.class_name = desktop_.RegisterWindowClass(platform::WindowClass{});
    params.visibility = platform::Visibility::Shown;
    // A shown frame window to parent the dialogs and bars.
    params.rect = platform::Rect{100, 100, 700, 500};
    frame_ = desktop_.Create(params, nullptr);
    // Modal runs take their input from person_ until TearDown removes it.
    platform::SetDialogHost(&person_);
  }
  void TearDown() override { platform::SetDialogHost(nullptr); }

  platform::Desktop desktop_;
  platform::WindowHandle frame_ = nullptr;
  Person person_;
};

// Records what the framework hands a dialog.
class NameDialog : public platform::FrameworkDialog {
 public:
  using FrameworkDialog::FrameworkDialog;
  int inits = 0;
  void OnInitDialog(platform::Dialog& dialog) override {
    ++inits;
    // The initial text goes into the control with identifier 501, if the template has one.
    if (platform::Control* name = dialog.Find(501)) name->SetText(u"initial");
  }
};

TEST_F(SampleDialogs, ModalRunOfTheKeptTemplate) {
  NameDialog dialog;
  // The loaded template block is returned, and the caller frees it after the run. The dialog is
  // only built when DoModal runs.
  uint8_t* block = mgr_->CreateDialogFromTemplate(&dialog, 500, frame_);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(dialog.parent(), frame_);
  EXPECT_EQ(dialog.dialog(), nullptr);  // read by the run, not before
  person_.gestures = {[](platform::Dialog& d) { d.TypeText(501, u"Ada"); },
                      [](platform::Dialog& d) { d.PressEnter(); }};
  // Typing into control 501 and then pressing Enter ends the run with kIdOk.
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(mgr_->Free(block));
  ASSERT_NE(dialog.dialog(), nullptr);
  EXPECT_EQ(dialog.inits, 1);
  EXPECT_EQ(dialog.dialog()->Find(501)->text(), u"Ada");
  EXPECT_EQ(dialog.dialog()->caption(), u"Sample");
  EXPECT_FALSE(dialog.dialog()->is_open());
  // A parent the dialog has already is kept.
  platform::WindowCreateParams params;
  params.class_name = desktop_.RegisterWindowClass(platform::WindowClass{});
  params.rect = platform::Rect{0, 0, 10, 10};
  platform::WindowHandle other = desktop_.Create(params, nullptr);
  // This dialog is constructed with other as its parent.
  NameDialog owned(0, other);
  block = mgr_->CreateDialogFromTemplate(&owned, 500, frame_);
  EXPECT_EQ(owned.parent(), other);
  EXPECT_EQ(owned.DoModal(), platform::kIdCancel);  // no one answers
  mgr_->Free(block);
  // A missing template or a null dialog gives no block.
  EXPECT_EQ(mgr_->CreateDialogFromTemplate(&owned, 499, frame_), nullptr);
  EXPECT_EQ(mgr_->CreateDialogFromTemplate(nullptr, 500, frame_), nullptr);
  // Without a template a run cannot start.
  NameDialog empty;
  EXPECT_EQ(empty.DoModal(), -1);
}

TEST_F(SampleDialogs, ModelessDialogIsCreatedFromTheTemplate) {
  NameDialog dialog;
  ASSERT_TRUE(mgr_->CreateModelessDialog(&dialog, 501, frame_));
  platform::Dialog* made = dialog.dialog();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->is_open());
  EXPECT_EQ(dialog.inits, 1);
  // The frame is the modeless dialog's owner, not its parent.
  EXPECT_EQ(desktop_.OwnerOf(made->window()), frame_);
  // The template's style has no WS_VISIBLE: created hidden, as the system does.
  EXPECT_FALSE(desktop_.IsShown(made->window()));
  EXPECT_EQ(made->Find(511)->kind(), platform::ControlKind::TrackBar);
  EXPECT_TRUE(made->SetCheck(510, true));
  EXPECT_TRUE(made->Find(510)->checked());
  // The dialog keeps the template's own window style.
  EXPECT_EQ(dialog.window_style(), 0x80C80040u);
  made->Close();
  // A missing template or a null dialog makes creation fail.
  EXPECT_FALSE(mgr_->CreateModelessDialog(&dialog, 499, frame_));
  EXPECT_FALSE(mgr_->CreateModelessDialog(nullptr, 501, frame_));
}

// A bar that records its creation structure and its initialisation.
class ZoomBar : public platform::DialogBar {
 public:
  platform::CreateStruct seen;
  bool allow = true;
  uint32_t template_at_init = 0;
  bool PreCreateWindow(platform::CreateStruct& create) override {
    seen = create;
    // Records the creation structure and answers allow, so a test can refuse the creation.
    return allow;
  }
  // Records which template the bar names while it initialises.
  void OnInitDialog(platform::Dialog&) override { template_at_init = template_name(); }
};

TEST_F(SampleDialogs, DialogBarIsCreatedOnTheCallersBar) {
  ZoomBar bar;
  const uint32_t style = 0x80000000 | 0x00401000 | 0x2000;  // outside the bar bits, and two of them
  ASSERT_TRUE(mgr_->CreateDialogBar(&bar, frame_, 502, style, 0xE805));
  // The creation ran on the caller's own object: its PreCreateWindow and its
  // dialog messages, and the window stays with it.
  EXPECT_EQ(bar.seen.class_name, "AfxControlBar100su");
  // The caller's style passes through with the child flag added.
  EXPECT_EQ(bar.seen.style, style | platform::kWindowChild);
  EXPECT_EQ(bar.seen.id, 0xE805u);
  EXPECT_EQ(bar.seen.parent, frame_);
  EXPECT_EQ(bar.template_at_init, 502u);
  // The template name is cleared once creation is over.
  EXPECT_EQ(bar.template_name(), 0u);
  EXPECT_EQ(platform::RegisteredFrameworkClasses() & 0xFC010u, 0xFC010u);
  EXPECT_EQ(bar.bar_style(), style & 0x40FFFFu);
  EXPECT_EQ(bar.control_id(), 0xE805);
  EXPECT_EQ(bar.window_style(), 0x40000040u | platform::kWindowClipSiblings);  // WS_CHILD | DS_SETFONT
  ASSERT_TRUE(desktop_.IsAlive(bar.window()));
  EXPECT_EQ(desktop_.ParentOf(bar.window()), frame_);
  EXPECT_TRUE(desktop_.IsShown(bar.window()));
  // The default size is the template's, in pixels of its font; the window
  // waits at the corner for the frame's layout.
  const platform::DialogBaseUnits base = bar.dialog()->base_units();
  // The template's 160 × 24 dialog units, converted with the dialog's own base units.
  EXPECT_EQ(bar.default_size(),
            (platform::Size{platform::DluToPixelsX(160, base), platform::DluToPixelsY(24, base)}));
  EXPECT_GT(bar.default_size().width, 160);
  // The window stays at an empty rectangle until the frame lays it out.
  EXPECT_EQ(desktop_.WindowRect(bar.window()), (platform::Rect{0, 0, 0, 0}));
  EXPECT_EQ(bar.dialog()->Find(521)->kind(), platform::ControlKind::DropDownList);

  // Refused by PreCreateWindow, or without its template: no bar (the
  // original answered true whatever happened).
  ZoomBar refused;
  refused.allow = false;
  EXPECT_FALSE(mgr_->CreateDialogBar(&refused, frame_, 502, 0, 1));
  // Neither a refused creation nor a missing template leaves a window. The template name stays 0
  // as well.
  EXPECT_EQ(refused.window(), nullptr);
  ZoomBar missing;
  EXPECT_FALSE(mgr_->CreateDialogBar(&missing, frame_, 499, 0, 1));
  EXPECT_EQ(missing.window(), nullptr);
  EXPECT_EQ(missing.template_name(), 0u);
  EXPECT_FALSE(mgr_->CreateDialogBar(nullptr, frame_, 502, 0, 1));
}

// The sample's standard template with one field changed.
Bytes Patched(Bytes t, size_t at, std::initializer_list<uint8_t> bytes) {
  // Takes the template by value, so each case patches its own copy.
  std::copy(bytes.begin(), bytes.end(), t.begin() + static_cast<std::ptrdiff_t>(at));
  return t;
}

TEST_F(SampleDialogs, HostileTemplatesGiveNoDialog) {
  const auto resources = ReadRes(ReadFile(Sample("sample.res")));
  const Bytes standard = resources.at({5, 500});
  const Bytes extended = resources.at({5, 501});
  // Standard form: style 0, extended style 4, count 8, box 10, menu 18,
  // class 20, title 22.
  Bytes unterminated(standard.begin(), standard.begin() + 22);
  unterminated.insert(unterminated.end(), {'A', 0, 'B', 0});
  Bytes extra_past_end = standard;
  // The last item's creation-data count is 0xFFFF, which claims 65535 bytes after the end.
  extra_past_end.resize(extra_past_end.size() - 2);  // the last item's creation-data count...
  extra_past_end.insert(extra_past_end.end(), {0xFF, 0xFF});  // ...claims 65535 bytes
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"65535 items in a few bytes", Patched(standard, 8, {0xFF, 0xFF})},
      {"extended, 65535 items", Patched(extended, 16, {0xFF, 0xFF})},
      {"title without its end", unterminated},
      {"creation data past the end", extra_past_end},
      {"cut inside the font", Bytes(standard.begin(), standard.begin() + 40)},
      {"empty", Bytes{}},
      {"a menu name without its end", Patched(Bytes(standard.begin(), standard.begin() + 22), 18, {'M', 0, 'N', 0})},
  };
  for (const Case& c : cases) {
    TableProvider table;
    table.Add(7, kZV_ResDialog, Deflated(c.data));
    Manager mgr = MakeManager(&table);
    NameDialog modal;
    uint8_t* block = mgr->CreateDialogFromTemplate(&modal, 7, frame_);
    // An empty payload loads no block at all. Any other payload is handed over without being read.
    if (!c.data.empty()) {
      ASSERT_NE(block, nullptr) << c.what;  // handed over unread
    }
    // The run reads the template and finds it broken, so DoModal answers -1.
    EXPECT_EQ(modal.DoModal(), -1) << c.what;
    mgr->Free(block);
    NameDialog modeless;
    // Modeless dialogs and bars read the template at once and fail immediately.
    EXPECT_FALSE(mgr->CreateModelessDialog(&modeless, 7, frame_)) << c.what;
    ZoomBar bar;
    EXPECT_FALSE(mgr->CreateDialogBar(&bar, frame_, 7, 0, 1)) << c.what;
    EXPECT_EQ(bar.window(), nullptr) << c.what;
  }
}

TEST_F(SampleDialogs, HostileSizesStillMakeADialog) {
  const auto resources = ReadRes(ReadFile(Sample("sample.res")));
  const Bytes standard = resources.at({5, 500});
  struct Case {
    const char* what;
    Bytes data;
  };
  // Box at 10: x, y, cx, cy; the point size right after the title "Sample".
  const size_t point_size = 22 + 2 * 7;
  const Case cases[] = {
      {"negative extent", Patched(standard, 14, {0x00, 0x80, 0x00, 0x80})},
      {"largest extent", Patched(standard, 14, {0xFF, 0x7F, 0xFF, 0x7F})},
      {"largest point size", Patched(standard, point_size, {0xFF, 0xFF})},
      {"point size 0", Patched(standard, point_size, {0x00, 0x00})},
  };
  for (const Case& c : cases) {
    TableProvider table;
    table.Add(7, kZV_ResDialog, Deflated(c.data));
    Manager mgr = MakeManager(&table);
    NameDialog modal;
    uint8_t* block = mgr->CreateDialogFromTemplate(&modal, 7, frame_);
    ASSERT_NE(block, nullptr) << c.what;
    // No gestures are queued, so the shown dialog is cancelled.
    EXPECT_EQ(modal.DoModal(), platform::kIdCancel) << c.what;  // shown, then cancelled
    mgr->Free(block);
    // Whatever the template's sizes, the client width is never negative.
    EXPECT_GE(modal.dialog()->client_size().width, 0) << c.what;
    NameDialog modeless;
    EXPECT_TRUE(mgr->CreateModelessDialog(&modeless, 7, frame_)) << c.what;
  }
}
