/*
 * Exercises the file and memory streams. File streams are opened by narrow or UTF-16 path and
 * tested for open flags, ranges, offset writes and the signed 32-bit size limit. Memory streams,
 * in their consecutive and chunked kinds, are checked against a vector model, at 64 KiB chunk
 * seams, with hostile offsets, failed allocations, caller-owned blocks and concurrent use.
 * FileStreamTest gives each test a fresh scratch folder. Allocator hooks and the global heap
 * manager's observer are swapped in to count allocations and releases, and the observer is
 * restored on scope exit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/tests/heap_fault.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is i*7 + i/256, cut to 8 bits, so the bytes do not repeat every 256. For example, i = 0
// gives 0 while i = 256 gives 1793, which is 0x01, so a read from a wrong offset is likely to
// mismatch.
Bytes Pattern(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return out;
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array, not a pointer to
    // a literal.
    char name[] = "/tmp/zv_stream_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  // Removes the whole scratch folder through the shell, with the path single-quoted.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

TEST_F(FileStreamTest, OpenFlags) {
  // Each of a missing path, a null path and a folder must make the open return null.
  EXPECT_EQ(ZV_CreateFileRead(Path("missing").c_str()), nullptr);
  EXPECT_EQ(ZV_CreateFileRead(nullptr), nullptr);
  EXPECT_EQ(ZV_CreateFileRead(dir_.c_str()), nullptr);  // a folder is no file

  WriteFile("existing", Pattern(100));
  // The test expects this to cut the 100-byte file to 0 bytes, with each later WriteBlock adding
  // after the last.
  IZV_FileWrite* write = ZV_CreateFileWrite(Path("existing").c_str());  // truncates
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->GetSize(), 0);
  EXPECT_TRUE(write->WriteBlock("abc", 3));
  EXPECT_TRUE(write->WriteBlock("de", 2));  // appends
  EXPECT_TRUE(write->Flush());
  write->Release();
  EXPECT_EQ(ReadFile("existing"), Bytes({'a', 'b', 'c', 'd', 'e'}));

  // Flags 0: opens an existing file as it is, creates a missing one.
  IZV_FileStream* stream = ZV_CreateFileStream(Path("existing").c_str(), 0);
  // The 5 bytes written above are kept, not truncated.
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 5);
  stream->Release();
  stream = ZV_CreateFileStream(Path("new").c_str(), 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 0);
  stream->Release();
  EXPECT_EQ(access(Path("new").c_str(), F_OK), 0);

  // Wide paths are UTF-16; backslashes separate folders.
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  WriteFile("sub/\xC3\xA9t\xC3\xA9.txt", Pattern(3));
  // dir_ is widened byte by byte, which works because the mkdtemp name is ASCII. The file was
  // created above under the UTF-8 spelling of the same name.
  const std::u16string wide = std::u16string(dir_.begin(), dir_.end()) + u"\\sub\\\u00E9t\u00E9.txt";
  IZV_FileRead* read = ZV_CreateFileReadW(wide.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetSize(), 3);
  read->Release();
  // 0xD800 is a high surrogate followed by 'x', not by a low surrogate, so the path cannot be
  // converted and nothing opens.
  const char16_t lone_surrogate[] = {u'/', 0xD800, u'x', 0};
  EXPECT_EQ(ZV_CreateFileReadW(lone_surrogate), nullptr);
}

TEST_F(FileStreamTest, Ranges) {
  const Bytes data = Pattern(1000);
  WriteFile("f", data);
  IZV_FileRead* read = ZV_CreateFileRead(Path("f").c_str());
  ASSERT_NE(read, nullptr);
  // A range needs a non-negative offset and length and must end inside the file: 990 + 11 = 1001 >
  // 1000.
  EXPECT_FALSE(read->SetRange(-1, 10));
  EXPECT_FALSE(read->SetRange(990, 11));
  EXPECT_FALSE(read->SetRange(10, -1));
  ASSERT_TRUE(read->SetRange(100, 50));
  EXPECT_EQ(read->GetSize(), 50);
  EXPECT_EQ(read->GetPosition(), 0);
  uint8_t buffer[80];
  // Sequential reads stop at the range end, so 80 bytes asked gives the 50 left.
  ASSERT_EQ(read->ReadBlock(buffer, 80), 50u);
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 100, 50));
  EXPECT_TRUE(read->IsEOF());
  EXPECT_EQ(read->ReadBlock(buffer, 80), 0u);
  // ReadBlockAt offsets count from the range start: 40 + 20 = 60 passes the 50-byte range, while
  // 40 + 10 reads file bytes 140 to 149.
  EXPECT_FALSE(read->ReadBlockAt(buffer, 40, 20));
  EXPECT_FALSE(read->ReadBlockAt(buffer, -5, 10));
  ASSERT_TRUE(read->ReadBlockAt(buffer, 40, 10));
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 140, 10));
  read->ClearRange();
  EXPECT_EQ(read->GetSize(), 1000);
  // After clearing, the position is in whole-file terms: the 50-byte read from offset 100 left it
  // at 150.
  EXPECT_EQ(read->GetPosition(), 150);  // the file position stays
  // A read that would end past the file leaves the caller's buffer partly
  // unset, so it fails.
  EXPECT_FALSE(read->ReadBlockAt(buffer, 990, 20));
  // An offset equal to the size fails even for one byte; at 390, 980 + 20 ends exactly at 1000 and
  // is allowed.
  EXPECT_FALSE(read->ReadBlockAt(buffer, 1000, 1));
  EXPECT_TRUE(read->ReadBlockAt(buffer, 980, 20));
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 980, 20));
  read->Release();
}

TEST_F(FileStreamTest, WritesAtOffsetsAndThroughARange) {
  IZV_FileStream* stream = ZV_CreateFileStream(Path("w").c_str(), ZV_FILE_CREATE);
  ASSERT_NE(stream, nullptr);
  const Bytes data = Pattern(300);
  ASSERT_TRUE(stream->WriteBlockAt(data.data(), 0, 300));
  // The 100-byte gap from 300 to 399 must read as zero, which is checked below at byte 350.
  ASSERT_TRUE(stream->WriteBlockAt("xyz", 400, 3));  // extends the file
  EXPECT_EQ(stream->GetSize(), 403);
  ASSERT_TRUE(stream->SetRange(100, 50));
  // Offset 0 inside the range 100..149 lands on file byte 100.
  ASSERT_TRUE(stream->WriteBlockAt("AB", 0, 2));  // at 100
  EXPECT_FALSE(stream->WriteBlockAt("AB", -1, 2));
  // Nothing may end past the signed 32-bit range.
  stream->ClearRange();
  // The write would end at INT32_MAX + 1, so it is refused and the size stays 403.
  EXPECT_FALSE(stream->WriteBlockAt("AB", INT32_MAX - 1, 2));
  EXPECT_EQ(stream->GetSize(), 403);
  stream->Release();
  const Bytes file = ReadFile("w");
  ASSERT_EQ(file.size(), 403u);
  EXPECT_EQ(file[100], 'A');
  EXPECT_EQ(file[101], 'B');
  EXPECT_EQ(file[350], 0);
  EXPECT_EQ(file[402], 'z');
}

// Sizes past the signed 32-bit range are refused, not reported by their low
// 32 bits (5 GiB would read as 1 GiB). Sparse files take no room.
TEST_F(FileStreamTest, FilesPastTwoGigabytesAreRefused) {
  struct Case {
    int64_t size;
    bool opens;
  };
  // A file of exactly INT32_MAX bytes opens. One byte more, or 5 GiB, must not open.
  for (const Case& c : {Case{INT32_MAX, true}, Case{int64_t{INT32_MAX} + 1, false}, Case{int64_t{5} << 30, false}}) {
    const std::string path = Path("sparse");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file of the wanted size without writing data.
    ASSERT_EQ(ftruncate(fd, c.size), 0);
    close(fd);
    // Both the read-only and the read-write open are checked against each size.
    for (uint32_t flags : {ZV_FILE_READ_ONLY, 0u}) {
      IZV_FileStream* stream = ZV_CreateFileStream(path.c_str(), flags);
      EXPECT_EQ(stream != nullptr, c.opens) << c.size;
      if (stream) {
        EXPECT_EQ(stream->GetSize(), INT32_MAX);
        uint8_t last = 1;
        // The last byte, inside the sparse hole, reads as 0. A write at INT32_MAX would end at
        // 2^31 and fails.
        EXPECT_TRUE(stream->ReadBlockAt(&last, INT32_MAX - 1, 1));
        EXPECT_EQ(last, 0);
        EXPECT_FALSE(stream->WriteBlockAt("x", INT32_MAX, 1));
        stream->Release();
      }
    }
  }
}

// Counts what goes through a set of hooks.
struct CountingHooks {
  // Starts from a copy of the default hooks and replaces only allocate and release. The lambdas
  // capture nothing, so they convert to plain function pointers and must cast the hooks pointer
  // back to reach the counters.
  CountingHooks() {
    hooks = *ZV_GetDefaultHooks();
    hooks.allocate = [](ZV_AllocatorHooks* h, size_t size) {
      ++reinterpret_cast<CountingHooks*>(h)->allocations;
      return ZV_HookAllocate(h, size);
    };
    hooks.release = [](ZV_AllocatorHooks* h, void* block) {
      ++reinterpret_cast<CountingHooks*>(h)->releases;
      ZV_HookRelease(h, block);
    };
  }
  ZV_AllocatorHooks hooks;  // first, so the record's address is the object's
  int allocations = 0;
  int releases = 0;
};

TEST_F(FileStreamTest, RetainAndReleaseThroughHooks) {
  CountingHooks counting;
  WriteFile("r", Pattern(10));
  IZV_FileStream* stream = ZV_CreateFileStream(Path("r").c_str(), ZV_FILE_READ_ONLY, &counting.hooks);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(counting.allocations, 2);  // the file access and the stream
  EXPECT_EQ(stream->Retain(), stream);
  stream->Release();
  // One Retain and one Release balance, so the stream is still alive and nothing has been
  // released.
  EXPECT_EQ(counting.releases, 0);
  // The writing part releases the same object.
  static_cast<IZV_FileWrite*>(stream)->Release();
  EXPECT_EQ(counting.releases, 2);
  // A failed open gives its file access back.
  EXPECT_EQ(ZV_CreateFileStream(Path("missing").c_str(), ZV_FILE_READ_ONLY, &counting.hooks), nullptr);
  EXPECT_EQ(counting.allocations, counting.releases);
}

// Random writes (with gaps), appends and reads against a vector, for both
// kinds; the chunked one with its 64 KiB seams.
TEST(MemoryStreamTest, BothKindsAgainstAModel) {
  // Each kind gets its own fixed seed, so a failure can be replayed.
  for (bool consecutive : {true, false}) {
    IZV_MemoryStream* stream = ZV_CreateMemoryStream(consecutive);
    ASSERT_NE(stream, nullptr);
    std::mt19937 rng(consecutive ? 1 : 2);
    Bytes model;
    for (int step = 0; step < 400; ++step) {
      const size_t size = 1 + rng() % 20000;
      // Only the first size bytes are used; adding step just shifts the content from step to step.
      const Bytes data = Pattern(size + step);
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {
        // The offset may be up to 29,999 bytes past the end, so writes leave gaps, which the model
        // fills with zeros.
        const auto offset = static_cast<int32_t>(rng() % (model.size() + 30000));
        ASSERT_TRUE(stream->WriteBlockAt(data.data(), offset, size));
        if (model.size() < offset + size) model.resize(offset + size, 0);
        std::memcpy(model.data() + offset, data.data(), size);
        EXPECT_EQ(stream->GetPosition(), static_cast<int32_t>(offset + size));
      } else if (kind == 1) {
        ASSERT_TRUE(stream->WriteBlock(data.data(), size));
        // The model adds WriteBlock data at the end, whatever position earlier reads or offset
        // writes left.
        model.insert(model.end(), data.begin(), data.begin() + static_cast<long>(size));
      } else if (!model.empty()) {
        const auto offset = static_cast<int32_t>(rng() % model.size());
        Bytes got(size, 0xEE);
        if (kind == 2) {
          // ReadBlockAt is all or nothing: if offset + size passes the end it fails, and the
          // buffer is not compared.
          const bool fits = offset + size <= model.size();
          ASSERT_EQ(stream->ReadBlockAt(got.data(), offset, size), fits);
          if (fits) {
            EXPECT_EQ(0, std::memcmp(got.data(), model.data() + offset, size));
          }
        } else {
          // The one-byte read puts the position at offset + 1. ReadBlock then returns what is
          // left, up to size: with a size of 100 and an offset of 99 that is 0 bytes.
          ASSERT_TRUE(stream->ReadBlockAt(got.data(), offset, 1));
          const size_t expected = std::min(size, model.size() - offset - 1);
          ASSERT_EQ(stream->ReadBlock(got.data(), size), expected);
          EXPECT_EQ(0, std::memcmp(got.data(), model.data() + offset + 1, expected));
        }
      }
      // The size is checked after every step, so a wrong growth shows at the step that caused it.
      ASSERT_EQ(stream->GetSize(), static_cast<int32_t>(model.size()));
    }
    Bytes all(model.size());
    ASSERT_TRUE(stream->ReadBlockAt(all.data(), 0, all.size()));
    EXPECT_EQ(all, model);
    if (consecutive) {
      // Only the consecutive kind has one contiguous buffer that matches the model byte for byte.
      EXPECT_EQ(0, std::memcmp(stream->GetBuffer(), model.data(), model.size()));
    }
    stream->Release();
  }
}

TEST(MemoryStreamTest, SizesAndSeams) {
  // The cast reaches the capacity, grow-size and size-estimate calls, which the interface does not
  // declare.
  auto* chunked = static_cast<CZV_MemoryStream*>(ZV_CreateMemoryStream(false));
  const Bytes data = Pattern(0x10001);
  ASSERT_TRUE(chunked->WriteBlockAt(data.data(), 0, data.size()));
  EXPECT_EQ(chunked->GetSize(), 0x10001);
  // 0x10001 bytes need a second 64 KiB chunk for the one byte past the seam.
  EXPECT_EQ(chunked->GetCapacity(), 0x20000);
  // Across the seam: the nine bytes up to the end, whole or sequentially.
  uint8_t buffer[16];
  // 0xFFF8 + 16 = 0x10008 passes the end at 0x10001. The 9-byte read ends exactly at the end and
  // crosses the seam at 0x10000.
  EXPECT_FALSE(chunked->ReadBlockAt(buffer, 0xFFF8, 16));
  ASSERT_TRUE(chunked->ReadBlockAt(buffer, 0xFFF8, 9));
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 0xFFF8, 9));
  // The range 0xFFF0..0x10000 straddles the seam, so the 16-byte sequential read spans both
  // chunks.
  ASSERT_TRUE(chunked->SetRange(0xFFF0, 0x11));
  ASSERT_EQ(chunked->ReadBlock(buffer, 16), 16u);
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 0xFFF0, 16));
  EXPECT_EQ(chunked->GetFlags(), ZV_MEMORY_OWNED);
  chunked->EstimateSize(0, 100);  // has chunks: the grow size stays
  EXPECT_EQ(chunked->GetGrowSize(), 0x10000);
  chunked->Release();

  auto* consecutive = static_cast<CZV_MemoryStream*>(ZV_CreateMemoryStream(true));
  ASSERT_TRUE(consecutive->WriteBlockAt("0123456789", 0, 10));
  EXPECT_EQ(consecutive->GetCapacity(), 0x10000);
  // The test expects a grow size of 4096 after this estimate. The one-byte write at 0x10000, just
  // past the capacity, then grows it by one step to 0x11000.
  consecutive->EstimateSize(100, 1000);
  EXPECT_EQ(consecutive->GetGrowSize(), 4096);
  ASSERT_TRUE(consecutive->WriteBlockAt("x", 0x10000, 1));
  EXPECT_EQ(consecutive->GetCapacity(), 0x11000);
  consecutive->Release();
}

// Negative, past-the-end and wrapping offsets are refused; bytes between the
// old size and a later write read as zero, never as old heap contents.
TEST(MemoryStreamTest, HostileOffsetsAndGaps) {
  for (bool consecutive : {true, false}) {
    IZV_MemoryStream* stream = ZV_CreateMemoryStream(consecutive);
    ASSERT_TRUE(stream->WriteBlock("abcd", 4));
    uint8_t buffer[8];
    struct Case {
      int32_t offset;
      size_t size;
    };
    // The bad reads are a negative offset, INT32_MIN, 2 + 3 > 4, an offset at the end, INT32_MAX,
    // a SIZE_MAX size whose end would wrap, and a zero size, which is also refused.
    const Case reads[] = {{-1, 2}, {INT32_MIN, 4}, {2, 3}, {4, 1}, {INT32_MAX, 1}, {1, SIZE_MAX}, {0, 0}};
    for (const Case& c : reads) EXPECT_FALSE(stream->ReadBlockAt(buffer, c.offset, c.size)) << c.offset;
    // INT32_MAX - 2 + 4 would pass the signed 32-bit range.
    const Case writes[] = {{-1, 2}, {INT32_MIN, 4}, {INT32_MAX, 1}, {INT32_MAX - 2, 4}, {1, SIZE_MAX}, {0, 0}};
    for (const Case& c : writes) EXPECT_FALSE(stream->WriteBlockAt("wxyz", c.offset, c.size)) << c.offset;
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_FALSE(stream->SetRange(2, INT32_MAX));

    // Dirty the heap, then write past the end.
    std::vector<Bytes> junk;
    // Freed blocks filled with 0xAB make stale heap bytes likely in any memory the stream gets
    // next, so a gap not zeroed would show.
    for (int i = 0; i < 16; ++i) junk.emplace_back(0x20000, 0xAB);
    junk.clear();
    ASSERT_TRUE(stream->WriteBlockAt("z", 100000, 1));
    Bytes all(100001);
    ASSERT_TRUE(stream->ReadBlockAt(all.data(), 0, all.size()));
    for (size_t i = 4; i < 100000; ++i) ASSERT_EQ(all[i], 0) << i;
    stream->Release();
  }
}

TEST(MemoryStreamTest, FailedGrowthKeepsTheData) {
  // The fault guard covers both kinds, and FailAfter re-arms it for each.
  ScopedHeapFault heap;
  for (bool consecutive : {true, false}) {
    IZV_MemoryStream* stream = ZV_CreateMemoryStream(consecutive);
    const Bytes data = Pattern(0x18000);
    ASSERT_TRUE(stream->WriteBlock(data.data(), 0x8000));
    // With no allocations allowed, the growth needed for 0x18000 more bytes fails.
    heap.FailAfter(0);
    EXPECT_FALSE(stream->WriteBlock(data.data(), data.size()));
    // The failed write leaves no partial data: the size stays 0x8000, and nothing past it can be
    // read.
    EXPECT_EQ(stream->GetSize(), 0x8000);
    Bytes back(0x8000);
    ASSERT_TRUE(stream->ReadBlockAt(back.data(), 0, back.size()));
    EXPECT_EQ(0, std::memcmp(back.data(), data.data(), back.size()));
    EXPECT_FALSE(stream->ReadBlockAt(back.data(), 0x8000, 1));
    ASSERT_TRUE(stream->WriteBlock(data.data(), data.size()));  // and recovers
    // 0x8000 + 0x18000 = 0x20000.
    EXPECT_EQ(stream->GetSize(), 0x20000);
    stream->Release();
  }
}

// Records the blocks the global manager releases.
struct ReleaseWatch {
  ReleaseWatch() {
    // The unused callbacks get no-op bodies. The released callback captures nothing, so it records
    // into a function-local static rather than into this object.
    observer.allocated = [](ZV_HeapManager*, void*, size_t, uint32_t) {};
    observer.allocated_debug = [](ZV_HeapManager*, void*, size_t, uint32_t, const char*, int) {};
    observer.reallocated = [](ZV_HeapManager*, void*, void*, size_t, uint32_t) {};
    observer.reallocated_debug = [](ZV_HeapManager*, void*, void*, size_t, uint32_t, const char*, int) {};
    observer.released = [](ZV_HeapManager*, void* block, uint32_t) { Released().push_back(block); };
    // The previous observer is saved here and put back by the destructor.
    saved = ZV_GetHeapManager()->observer;
    ZV_GetHeapManager()->observer = &observer;
    Released().clear();
  }
  ~ReleaseWatch() { ZV_GetHeapManager()->observer = saved; }
  static std::vector<void*>& Released() {
    static std::vector<void*> released;
    return released;
  }
  bool WasReleased(void* block) const {
    return std::find(Released().begin(), Released().end(), block) != Released().end();
  }
  ZV_HeapObserver observer = {};
  ZV_HeapObserver* saved;
};

TEST(MemoryStreamTest, CallerDataAttachAndDetach) {
  // Not taken over: the caller's block is written in place but never
  // reallocated or released.
  uint8_t caller[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
  // Passing false keeps the caller's 8-byte block owned by the caller.
  IZV_MemoryStream* stream = ZV_CreateMemoryStreamOver(caller, sizeof caller, false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 8);
  ASSERT_TRUE(stream->WriteBlockAt("A", 0, 1));
  EXPECT_EQ(caller[0], 'A');
  ASSERT_TRUE(stream->WriteBlock("tail", 4));
  // Growing past 8 bytes moves the data into a stream-owned block. The caller's block keeps its
  // own last byte.
  EXPECT_NE(stream->GetBuffer(), caller);
  EXPECT_EQ(0, std::memcmp(stream->GetBuffer(), "A2345678tail", 12));
  EXPECT_EQ(caller[7], '8');

  // Attaching releases the blocks the stream owned.
  ReleaseWatch watch;
  // This is the stream-owned block that attaching must release.
  uint8_t* own = stream->GetBuffer();
  auto* data = static_cast<uint8_t*>(ZV_Allocate(5, 1, 0));
  std::memcpy(data, "hello", 5);
  // Passing true hands data to the stream. It is attached at size 5 with the position at 0.
  stream->AttachBuffer(data, 5, true);
  EXPECT_TRUE(watch.WasReleased(own));
  EXPECT_EQ(stream->GetSize(), 5);
  EXPECT_EQ(stream->GetPosition(), 0);
  stream->AttachBuffer(data, 5, true);  // the same block again stays
  EXPECT_FALSE(watch.WasReleased(data));
  // Detaching gives the block back unreleased and leaves an empty chunked stream, so the caller
  // frees data itself.
  stream->DetachBuffer();
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_FALSE(stream->IsConsecutive());
  EXPECT_EQ(0, std::memcmp(data, "hello", 5));
  ZV_Release(data, 0);
  stream->AttachBuffer(caller, 8, false);  // chunked now: ignored
  EXPECT_EQ(stream->GetSize(), 0);
  stream->Release();
  // A null block with a nonzero size is refused, as is a size of 2^31, which passes the signed
  // 32-bit range.
  EXPECT_EQ(ZV_CreateMemoryStreamOver(nullptr, 1, false), nullptr);
  EXPECT_EQ(ZV_CreateMemoryStreamOver(caller, size_t{1} << 31, false), nullptr);
}

TEST(MemoryStreamTest, RangeNarrowsReads) {
  IZV_MemoryStream* stream = ZV_CreateMemoryStream(false);
  const Bytes data = Pattern(1000);
  ASSERT_TRUE(stream->WriteBlock(data.data(), data.size()));
  // Memory ranges act like file ranges: sequential reads stop at the range end, and ReadBlockAt
  // offsets count from the range start.
  ASSERT_TRUE(stream->SetRange(100, 50));
  uint8_t buffer[80];
  EXPECT_EQ(stream->ReadBlock(buffer, 80), 50u);
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 100, 50));
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_FALSE(stream->ReadBlockAt(buffer, 40, 20));
  EXPECT_FALSE(stream->ReadBlockAt(buffer, -10, 5));
  ASSERT_TRUE(stream->ReadBlockAt(buffer, 40, 10));
  EXPECT_EQ(0, std::memcmp(buffer, data.data() + 140, 10));
  stream->Release();
}

// Four threads append and read one stream; every append lands whole.
TEST(MemoryStreamTest, SharedBetweenThreads) {
  IZV_MemoryStream* stream = ZV_CreateMemoryStream(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([stream, t] {
      // Each thread holds its own reference. The creator's reference keeps the stream alive until
      // after the joins.
      IZV_FileStream* mine = stream->Retain();
      uint8_t record[64];
      std::memset(record, 'a' + t, sizeof record);
      for (int i = 0; i < 500; ++i) {
        mine->WriteBlock(record, sizeof record);
        uint8_t peek[64];
        mine->ReadBlockAt(peek, 0, sizeof peek);
      }
      mine->Release();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 4 threads × 500 records × 64 bytes = 128,000.
  ASSERT_EQ(stream->GetSize(), 4 * 500 * 64);
  Bytes all(static_cast<size_t>(stream->GetSize()));
  ASSERT_TRUE(stream->ReadBlockAt(all.data(), 0, all.size()));
  // Each 64-byte slot must hold one letter throughout. That holds only if no two appends
  // interleave and each one starts on a 64-byte boundary.
  for (size_t at = 0; at < all.size(); at += 64) {
    ASSERT_EQ(std::count(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + 64), all[at]), 64);
  }
  stream->Release();
}

}  // namespace
