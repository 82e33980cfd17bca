// The core runtime against the standard library: byte strings (copy, append,
// search, format), number text, the memory manager, unit arrays, the hash maps
// and UTF-8 decoding (against ICU).
//
// The maps keep 16 buckets whatever their count, and the pointer map's hash
// ((key & 0xFFFF) * 1313 + (key >> 16), high half added) spreads real heap
// pointers unevenly over them: with 16384 keys from malloc a lookup walks
// chains of up to 1,366 associations (the Map* entries report the
// longest and the mean chain). They keep pace with std::unordered_map up to a
// few dozen keys and fall behind linearly beyond.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <zlib.h>


#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "bench/bench_pair.h"
#include "core/memory.h"
#include "core/number.h"
#include "core/pointer_map.h"
#include "core/resources/resource_mgr.h"
#include "core/string8.h"
#include "core/string_map.h"
#include "core/unit_array.h"
#include "core/utf8.h"

namespace {

// Random letters of "needle" (so partial matches are frequent) with no
// "needle" among them, then the needle at the end: a search reads it all.
std::string Haystack(size_t length) {
  std::mt19937 rng(1);
  std::string text(length, ' ');
  for (char& c : text) c = "nedl"[rng() % 4];  // the first letter is frequent
  for (size_t at = text.find("needle"); at != std::string::npos; at = text.find("needle")) text[at + 5] = 'd';
  return text + "needle";
}

// Copying shares the block; std::string copies the bytes.
void BM_String8Copy(benchmark::State& state) {
  const CZV_String8 source(std::string(static_cast<size_t>(state.range(0)), 'x').c_str());
  for (auto _ : state) {
    CZV_String8 copy = source;
    benchmark::DoNotOptimize(copy.c_str());
  }
}
BENCHMARK(BM_String8Copy)->Arg(16)->Arg(1024);

void BM_StdStringCopy(benchmark::State& state) {
  const std::string source(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    std::string copy = source;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopy)->Arg(16)->Arg(1024);

// One byte at a time: the byte string grows by exactly one each time.
void BM_String8AppendChar(benchmark::State& state) {
  for (auto _ : state) {
    CZV_String8 s;
    for (int64_t i = 0; i < state.range(0); ++i) s.AppendChar('a');
    benchmark::DoNotOptimize(s.c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_String8AppendChar)->Arg(100)->Arg(10000);

void BM_StdStringAppendChar(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int64_t i = 0; i < state.range(0); ++i) s.push_back('a');
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdStringAppendChar)->Arg(100)->Arg(10000);

void BM_String8AppendText(benchmark::State& state) {
  const std::string chunk(64, 'c');
  for (auto _ : state) {
    CZV_String8 s;
    for (int i = 0; i < 100; ++i) s.AppendText(chunk.c_str());
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_String8AppendText);

void BM_StdStringAppendText(benchmark::State& state) {
  const std::string chunk(64, 'c');
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 100; ++i) s += chunk.c_str();
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_StdStringAppendText);

// Bytes processed are the bytes searched: up to the end of the needle.
void BM_String8FindText(benchmark::State& state) {
  const CZV_String8 text(Haystack(static_cast<size_t>(state.range(0))).c_str());
  int32_t at = -1;
  for (auto _ : state) benchmark::DoNotOptimize(at = text.FindText("needle"));
  if (at != state.range(0)) state.SkipWithError("the needle was found elsewhere");
  state.SetBytesProcessed(state.iterations() * (state.range(0) + 6));
  state.counters["searched_bytes"] = static_cast<double>(at + 6);
}
BENCHMARK(BM_String8FindText)->Arg(1 << 16);

void BM_StdStringFind(benchmark::State& state) {
  const std::string text = Haystack(static_cast<size_t>(state.range(0)));
  size_t at = 0;
  for (auto _ : state) benchmark::DoNotOptimize(at = text.find("needle"));
  if (at != static_cast<size_t>(state.range(0))) state.SkipWithError("the needle was found elsewhere");
  state.SetBytesProcessed(state.iterations() * (state.range(0) + 6));
  state.counters["searched_bytes"] = static_cast<double>(at + 6);
}
BENCHMARK(BM_StdStringFind)->Arg(1 << 16);

void BM_String8Format(benchmark::State& state) {
  CZV_String8 s;
  for (auto _ : state) {
    s.Format("%d:%s:%.3f:%08X", 12345, "name", 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_String8Format);

void BM_Snprintf(benchmark::State& state) {
  char buffer[64];
  for (auto _ : state) {
    std::snprintf(buffer, sizeof buffer, "%d:%s:%.3f:%08X", 12345, "name", 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Snprintf);

void BM_FloatToText(benchmark::State& state) {
  char text[ZV_FLOAT_TEXT_SIZE];
  float value = 0.001f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZV_FloatToText(value, text));
    value = value * 1.0001f + 0.37f;
    if (value > 1e6f) value = 0.001f;
  }
}
BENCHMARK(BM_FloatToText);

void BM_SnprintfFloat(benchmark::State& state) {
  char text[32];
  float value = 0.001f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%g", double(value)));
    value = value * 1.0001f + 0.37f;
    if (value > 1e6f) value = 0.001f;
  }
}
BENCHMARK(BM_SnprintfFloat);

void BM_AllocateRelease(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = ZV_Allocate(size, 1, 0);
    benchmark::DoNotOptimize(block);
    ZV_Release(block, 0);
  }
}
BENCHMARK(BM_AllocateRelease)->Arg(16)->Arg(4096);

void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::malloc(size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096);

// Appending one unit at a time: the array grows by an eighth of its count
// (at most 1024 units), the vector doubles. Both on the same heap, one that
// keeps what is freed (no mmap, no trimming): by default glibc maps the
// vector's large blocks afresh each time (its doublings jump past the mmap
// threshold) while the array's small steps reuse the heap, and the first
// touch of fresh pages would decide the comparison.
struct WarmHeap {
  WarmHeap() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  ~WarmHeap() {
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
  }
};

void BM_UnitArrayAdd(benchmark::State& state) {
  WarmHeap heap;
  for (auto _ : state) {
    CZV_ArrayOf<int32_t> array;
    for (int32_t i = 0; i < state.range(0); ++i) array.Add(i);
    benchmark::DoNotOptimize(array.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnitArrayAdd)->Arg(1000)->Arg(100000)->Arg(1000000);

void BM_VectorPushBack(benchmark::State& state) {
  WarmHeap heap;
  for (auto _ : state) {
    std::vector<int32_t> array;
    for (int32_t i = 0; i < state.range(0); ++i) array.push_back(i);
    benchmark::DoNotOptimize(array.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VectorPushBack)->Arg(1000)->Arg(100000)->Arg(1000000);

// Real heap pointers: the addresses of `count` blocks of 40 bytes from malloc,
// as the maps hold object pointers. The blocks stay allocated meanwhile.
struct PointerKeys {
  std::vector<uintptr_t> keys;
  explicit PointerKeys(int64_t count) {
    for (int64_t i = 0; i < count; ++i) keys.push_back(reinterpret_cast<uintptr_t>(std::malloc(40)));
  }
  ~PointerKeys() {
    for (uintptr_t key : keys) std::free(reinterpret_cast<void*>(key));
  }
};

// The chains the keys make in a map's buckets: the longest and the mean
// length a lookup walks.
template <typename Keys, typename Hash>
void ReportChains(benchmark::State& state, const Keys& keys, uint32_t buckets, Hash hash) {
  std::vector<double> chain(buckets, 0);
  for (const auto& key : keys) chain[hash(key) % buckets] += 1;
  double longest = 0, walked = 0;
  for (double length : chain) {
    longest = std::max(longest, length);
    walked += length * (length + 1) / 2;  // a lookup of the k-th key walks k links
  }
  state.counters["longest_chain"] = longest;
  state.counters["mean_walk"] = keys.empty() ? 0 : walked / static_cast<double>(keys.size());
}

// Insert every key, then look each up once.
void BM_MapPointerInsertLookup(benchmark::State& state) {
  const PointerKeys pointers(state.range(0));
  const std::vector<uintptr_t>& keys = pointers.keys;
  ReportChains(state, keys, CZV_PointerMap().GetBucketCount(), CZV_PointerMap::HashKey);
  for (auto _ : state) {
    CZV_PointerMap map;
    for (uintptr_t key : keys) map.SetAt(key, reinterpret_cast<void*>(key));
    void* value = nullptr;
    for (uintptr_t key : keys) benchmark::DoNotOptimize(map.Lookup(key, value));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapPointerInsertLookup)->Arg(16)->Arg(256)->Arg(4096)->Arg(16384);

void BM_MapStdPointerInsertLookup(benchmark::State& state) {
  const PointerKeys pointers(state.range(0));
  const std::vector<uintptr_t>& keys = pointers.keys;
  for (auto _ : state) {
    std::unordered_map<uintptr_t, void*> map;
    for (uintptr_t key : keys) map[key] = reinterpret_cast<void*>(key);
    for (uintptr_t key : keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapStdPointerInsertLookup)->Arg(16)->Arg(256)->Arg(4096)->Arg(16384);

std::vector<std::string> StringKeys(int64_t count) {
  std::vector<std::string> keys;
  for (int64_t i = 0; i < count; ++i) keys.push_back("/Resource" + std::to_string(i * 7919));
  return keys;
}

void BM_MapStringInsertLookup(benchmark::State& state) {
  const std::vector<std::string> keys = StringKeys(state.range(0));
  ReportChains(state, keys, CZV_String8Map().GetBucketCount(),
               [](const std::string& key) { return CZV_String8Map::HashKey(CZV_String8View(key.c_str())); });
  for (auto _ : state) {
    CZV_String8Map map;
    for (const std::string& key : keys) map.SetAt(key.c_str(), nullptr);
    void* value = nullptr;
    for (const std::string& key : keys) benchmark::DoNotOptimize(map.Lookup(key.c_str(), value));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapStringInsertLookup)->Arg(16)->Arg(256)->Arg(4096);

void BM_MapStdStringInsertLookup(benchmark::State& state) {
  const std::vector<std::string> keys = StringKeys(state.range(0));
  for (auto _ : state) {
    std::unordered_map<std::string, void*> map;
    for (const std::string& key : keys) map[key] = nullptr;
    for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapStdStringInsertLookup)->Arg(16)->Arg(256)->Arg(4096);

// 100 MB of UTF-8: mostly ASCII with Latin, CJK and astral characters mixed in,
// as in real documents.
const std::string& Utf8Corpus() {
  static const std::string corpus = [] {
    std::mt19937 rng(9);
    std::string text;
    text.reserve(100 << 20);
    const char* pieces[] = {"The quick brown fox jumps over the lazy dog. ", "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ",
                            "\xF0\x9F\x98\x80", "<Strings id=\"12\">Convert</Strings>\n"};
    while (text.size() < (100u << 20)) text += pieces[rng() % 8 < 5 ? 0 : 1 + rng() % 4];
    return text;
  }();
  return corpus;
}

// The steady state on both sides: the output is allocated and touched before
// the clock runs (our decoder keeps its buffer across Clear; ICU writes into
// a buffer made and filled beforehand), so neither side times the first
// touch of 200 MB.
void BM_UTF8Decode(benchmark::State& state) {
  const std::string& corpus = Utf8Corpus();
  ZV_UTF8Decoder decoder;
  decoder.InputBytes(reinterpret_cast<const uint8_t*>(corpus.data()), corpus.size());
  for (auto _ : state) {
    decoder.Clear();
    decoder.InputBytes(reinterpret_cast<const uint8_t*>(corpus.data()), corpus.size());
    benchmark::DoNotOptimize(decoder.GetResult().GetPtr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_UTF8Decode)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same into a wide string: decoding, then the copy into an exact block,
// both fresh memory each time (no peer; the cost of the first touch shows
// here).
void BM_UTF8DecodeString(benchmark::State& state) {
  const std::string& corpus = Utf8Corpus();
  for (auto _ : state) {
    const CZV_String16 text = CZV_String16::FromUTF8(corpus.data(), static_cast<int32_t>(corpus.size()));
    benchmark::DoNotOptimize(text.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_UTF8DecodeString)->Unit(benchmark::kMillisecond);

void BM_UTF8DecodeIcu(benchmark::State& state) {
  const std::string& corpus = Utf8Corpus();
  std::u16string output(corpus.size(), u'\0');
  for (auto _ : state) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(output.data(), static_cast<int32_t>(output.size()), &length, corpus.data(),
                         static_cast<int32_t>(corpus.size()), 0xFFFD, nullptr, &error);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_UTF8DecodeIcu)->Unit(benchmark::kMillisecond)->MinTime(2);

// A string table of 10,000 identifiers (625 blocks of 16), packed as the
// resource manager reads it; the peer inflates a string's whole block for
// each string, as the manager once did (it now keeps the last block).
class StringTable : public CZV_ResourceProvider {
 public:
  static constexpr uint32_t kStrings = 10000;
  StringTable() {
    for (uint32_t block = 0; block < kStrings / 16; ++block) {
      std::vector<uint8_t> raw;
      for (uint32_t i = 0; i < 16; ++i) {
        const std::string text = "Resource string " + std::to_string(block * 16 + i) + ": Open the selected item";
        raw.push_back(static_cast<uint8_t>(text.size()));
        raw.push_back(0);
        for (char c : text) raw.insert(raw.end(), {static_cast<uint8_t>(c), 0});
      }
      uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
      std::vector<uint8_t> packed(packed_size);
      compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
      for (uint32_t v : {block + 1, 6u, static_cast<uint32_t>(payload_.size()), static_cast<uint32_t>(packed_size)}) {
        for (int k = 0; k < 4; ++k) index_.push_back(static_cast<uint8_t>(v >> (8 * k)));
      }
      blocks_.push_back({payload_.size(), packed_size, raw.size()});
      payload_.insert(payload_.end(), packed.begin(), packed.begin() + packed_size);
    }
  }
  const void* GetIndexData() override { return index_.data(); }
  uint32_t GetIndexSize() override { return static_cast<uint32_t>(index_.size() / 4); }
  const void* GetData() override { return payload_.data(); }
  uint32_t GetDataSize() override { return static_cast<uint32_t>(payload_.size()); }

  // What the peer does for one identifier: uncompress its block.
  size_t Uncompress(uint32_t id, std::vector<uint8_t>* out) const {
    const Block& block = blocks_[id / 16];
    out->resize(block.raw);
    uLongf size = block.raw;
    uncompress(out->data(), &size, payload_.data() + block.offset, static_cast<uLong>(block.packed));
    return size;
  }

 private:
  struct Block {
    size_t offset, packed, raw;
  };
  std::vector<uint8_t> index_, payload_;
  std::vector<Block> blocks_;
};

// Both through the shared pairing; before the clock, every string ours gives
// is the one its block holds (16 strings a block, each a 16-bit length and
// its units), unit for unit.
void BM_LoadStringRatio(benchmark::State& state) {
  static CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  if (CPDF_ModuleSet::Get() == nullptr) {
    CPDF_ModuleSet::CreateGlobal();
    CPDF_ModuleSet::Get()->SetCodecModule(codecs);
  }
  StringTable table;
  CZV_ResourceMgr* mgr = ZV_CreateResourceMgr(&table);
  std::vector<uint8_t> out;
  std::vector<CZV_String16> ours(StringTable::kStrings);
  PairOptions options;
  options.same = [&] {
    for (uint32_t id = 0; id < StringTable::kStrings; ++id) {
      table.Uncompress(id, &out);
      std::u16string want;
      size_t at = 0;
      for (uint32_t k = 0; k <= id % 16 && at + 2 <= out.size(); ++k) {
        const size_t units = out[at] | out[at + 1] << 8;
        want.clear();
        for (size_t i = 0; i < units && at + 3 + 2 * i < out.size(); ++i) {
          want.push_back(static_cast<char16_t>(out[at + 2 + 2 * i] | out[at + 3 + 2 * i] << 8));
        }
        at += 2 + 2 * units;
      }
      const CZV_String16& got = ours[id];
      if (std::u16string(got.c_str(), static_cast<size_t>(got.GetLength())) != want) return false;
    }
    return true;
  };
  options.mismatch = "a string is not the one its block holds";
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     for (uint32_t id = 0; id < StringTable::kStrings; ++id) ours[id] = mgr->LoadString(id);
                   }},
          PairSide{"uncompress",
                   [&] {
                     size_t bytes = 0;
                     for (uint32_t id = 0; id < StringTable::kStrings; ++id) bytes += table.Uncompress(id, &out);
                     benchmark::DoNotOptimize(bytes);
                   }},
          options);
  mgr->Release();
}
BENCHMARK(BM_LoadStringRatio)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
