/*
 * Exercises CZV_String8 through fixed cases and a long randomized run: strings that own no block
 * when empty, copy-on-write sharing, growth without slack, index clamping in edits and substrings,
 * search and comparison, direct buffer access, arguments that point into the string's own text,
 * failed allocations, and lengths beyond the int range. ScopedHeapFault counts heap calls, records
 * requested sizes and reports, and can make the next request fail. The differential run replays
 * random operations on both CZV_String8 and std::string and demands identical text after every
 * step. Copies set aside along the way must keep their old text.
 */
#include "core/string8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/tests/heap_fault.h"

namespace {

std::string Text(const CZV_String8& s) { return std::string(s.c_str(), static_cast<size_t>(s.GetLength())); }

TEST(String8Test, EmptyStringsHoldNoBlock) {
  // Null pointers, zero lengths and empty views all give a string without a block: c_str() still
  // yields "", GetView() has a null pointer and GetAt(0) returns 0. A byte pointer with length -1
  // also gives empty, even for "ab", so -1 is not a request to measure there.
  const CZV_String8 cases[] = {CZV_String8(), CZV_String8(""), CZV_String8(static_cast<const char*>(nullptr), -1), CZV_String8("abc", 0),
                               CZV_String8(static_cast<const uint8_t*>(nullptr), 5),
                               CZV_String8(reinterpret_cast<const uint8_t*>("ab"), -1), CZV_String8(CZV_String8View()),
                               CZV_String8(CZV_String8View(), CZV_String8View(""))};
  for (const CZV_String8& s : cases) {
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.GetView().GetPtr(), nullptr);
    EXPECT_EQ(s.GetAt(0), 0);
  }
  // The length cuts the text to "abc", and two views are joined in order.
  EXPECT_EQ(CZV_String8("abcdef", 3), "abc");
  EXPECT_EQ(CZV_String8(CZV_String8View("ab"), CZV_String8View("cd")), "abcd");
}

TEST(String8Test, CopiesShareUntilChanged) {
  // The copy shares the one block until SetAt gives it a private block.
  CZV_String8 source("hello world");
  CZV_String8 copy = source;
  EXPECT_EQ(copy.c_str(), source.c_str());  // one block
  copy.SetAt(0, 'J');
  EXPECT_EQ(source, "hello world");
  EXPECT_EQ(copy, "Jello world");
  EXPECT_NE(copy.c_str(), source.c_str());
  // The private block is sized to exactly the length, with no spare room.
  EXPECT_EQ(copy.GetCapacity(), copy.GetLength());

  // Every change of a shared string leaves the other alone.
  using Change = void (*)(CZV_String8&);
  // This covers writes through GetBuffer and AssignCopy too. Each change ends with the shared
  // string on a block of its own.
  const Change changes[] = {
      [](CZV_String8& s) { s.AppendChar('!'); },  [](CZV_String8& s) { s.Insert(2, '-'); },
      [](CZV_String8& s) { s.Delete(1, 2); },     [](CZV_String8& s) { s.Remove('l'); },
      [](CZV_String8& s) { s.Replace("o", "0"); }, [](CZV_String8& s) { s.MakeLower(); },
      [](CZV_String8& s) { s.GetBuffer(40)[0] = 'X'; s.ReleaseBuffer(); },
      [](CZV_String8& s) { s.AssignCopy(3, "xyz"); }, [](CZV_String8& s) { s.SetAt(3, 'Q'); },
  };
  for (Change change : changes) {
    CZV_String8 original("Hello World");
    CZV_String8 shared = original;
    change(shared);
    EXPECT_EQ(original, "Hello World");
    EXPECT_NE(shared.c_str(), original.c_str());
  }
}

TEST(String8Test, GrowthIsExact) {
  ScopedHeapFault heap;
  CZV_String8 s;
  // Capacity follows the length exactly, 1, 2, ... 20, so each append costs one heap call.
  for (int i = 0; i < 20; ++i) {
    const int before = heap.allocations + heap.reallocations;
    s.AppendChar(static_cast<char>('a' + i));
    EXPECT_EQ(heap.allocations + heap.reallocations, before + 1);  // no slack: every append grows
    EXPECT_EQ(s.GetCapacity(), i + 1);
  }
  EXPECT_EQ(heap.sizes.back(), 20u + 13u);  // capacity + 13 bytes
  EXPECT_EQ(s, "abcdefghijklmnopqrst");
  // GetBuffer(100) raises capacity to 100. ReleaseBuffer(5) cuts the text to "abcde" but keeps the
  // block, so five more bytes fit without a heap call.
  s.GetBuffer(100);
  EXPECT_EQ(s.GetCapacity(), 100);
  s.ReleaseBuffer(5);
  const int before = heap.allocations + heap.reallocations;
  s.AppendText("12345");  // room left: appended in place
  EXPECT_EQ(heap.allocations + heap.reallocations, before);
  EXPECT_EQ(s, "abcde12345");
}

TEST(String8Test, EditingRules) {
  struct Case {
    const char* text;
    int32_t index, count;
    const char* after;
    int32_t result;
  };
  // Delete moves a negative index to 0, clamps the count to what remains, and does nothing for a
  // zero count or an index at or past the end. It returns the resulting length: "abc" with index
  // -3 and count 1 drops 'a' and returns 2, and a count of INT32_MAX from index 1 leaves "a".
  const Case deletes[] = {
      {"abcdef", 2, 100, "ab", 2}, {"abc", -3, 1, "bc", 2},  {"abc", 1, 0, "abc", 3},
      {"abc", 3, 1, "abc", 3},     {"abc", 0, 3, "", 0},     {"", 0, 1, "", 0},
      {"abcdef", 1, 2, "adef", 4}, {"abc", 1, INT32_MAX, "a", 1},
  };
  for (const Case& c : deletes) {
    CZV_String8 s(c.text);
    EXPECT_EQ(s.Delete(c.index, c.count), c.result) << c.text << " " << c.index << " " << c.count;
    EXPECT_EQ(s, c.after);
  }
  struct ReplaceCase {
    const char* text;
    const char* from;
    const char* to;
    const char* after;
    int32_t count;
  };
  // Replace scans left to right and resumes after each match, so matches never overlap: "aaa" with
  // "aa" has one match and becomes "aa". Inserted text is not rescanned, so "x" to "xx" doubles
  // each x once. An empty search text, or one longer than the string, counts 0.
  const ReplaceCase replaces[] = {
      {"aaaa", "aa", "b", "bb", 2}, {"aaa", "a", "", "", 3},          {"abc", "", "x", "abc", 0},
      {"", "a", "x", "", 0},        {"abcabc", "bc", "XYZ", "aXYZaXYZ", 2}, {"abc", "abcd", "x", "abc", 0},
      {"aaa", "aa", "a", "aa", 1},  {"xaxa", "x", "xx", "xxaxxa", 2},
  };
  for (const ReplaceCase& c : replaces) {
    CZV_String8 s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(s, c.after) << c.text;
  }
  CZV_String8 s("hello");
  // Remove returns how many bytes it dropped.
  EXPECT_EQ(s.Remove('l'), 2);
  EXPECT_EQ(s, "heo");
  EXPECT_EQ(s.Remove('z'), 0);
  // Insert clamps the index into 0..length and returns the new length: -5 puts '<' first (4), 99
  // puts '>' last (5), and 2 lands inside (6).
  EXPECT_EQ(s.Insert(-5, '<'), 4);
  EXPECT_EQ(s.Insert(99, '>'), 5);
  EXPECT_EQ(s.Insert(2, '|'), 6);
  EXPECT_EQ(s, "<h|eo>");
  CZV_String8 empty;
  // On an empty string any index clamps to 0.
  EXPECT_EQ(empty.Insert(3, 'x'), 1);
  EXPECT_EQ(empty, "x");
  CZV_String8 mixed("MiXeD 123 \xC4");
  mixed.MakeLower();
  EXPECT_EQ(mixed, "mixed 123 \xC4");  // the C locale folds ASCII only
  // SetAt with an index outside 0..length-1 changes nothing. Here the length is 6, so both calls
  // are out of range.
  s.SetAt(-1, 'x');
  s.SetAt(6, 'x');
  EXPECT_EQ(s, "<h|eo>");
}

TEST(String8Test, Substrings) {
  const CZV_String8 s("abcdef");
  // A negative start moves to 0 with the count kept, so Mid(-2, 3) is "abc". A negative count or a
  // start at the end gives empty, and a count past the end stops there. When the result is the
  // whole string, the same block is returned, as the pointer checks for Mid, Left and Right show.
  EXPECT_EQ(s.Mid(2, 10), "cdef");
  EXPECT_EQ(s.Mid(0, 6).c_str(), s.c_str());  // whole string: shared
  EXPECT_EQ(s.Mid(-2, 3), "abc");
  EXPECT_EQ(s.Mid(2, -1), "");
  EXPECT_EQ(s.Mid(6, 1), "");
  EXPECT_EQ(s.Mid(3), "def");
  EXPECT_EQ(s.Mid(-1), "abcdef");
  EXPECT_EQ(s.Mid(1, INT32_MAX), "bcdef");
  EXPECT_EQ(s.Left(2), "ab");
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Left(6).c_str(), s.c_str());
  EXPECT_EQ(s.Right(2), "ef");
  EXPECT_EQ(s.Right(99).c_str(), s.c_str());
  EXPECT_EQ(CZV_String8().Mid(0, 3), "");
}

TEST(String8Test, SearchingAndComparing) {
  const CZV_String8 s("abcabc");
  // Find searches from the given start. A start at or past the length, or a negative start,
  // returns -1, unlike Mid's clamping.
  EXPECT_EQ(s.Find('c'), 2);
  EXPECT_EQ(s.Find('c', 3), 5);
  EXPECT_EQ(s.Find('a', 6), -1);
  EXPECT_EQ(s.Find('a', -1), -1);
  EXPECT_EQ(s.ReverseFind('a'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);
  // FindText returns -1 for an empty needle even at a valid start, where the wide string's
  // FindText returns the start. A start at the length also gives -1.
  EXPECT_EQ(s.FindText("bc"), 1);
  EXPECT_EQ(s.FindText("bc", 2), 4);
  EXPECT_EQ(s.FindText("", 0), -1);
  EXPECT_EQ(s.FindText("c", 6), -1);
  EXPECT_EQ(s.FindText("a", 7), -1);
  EXPECT_EQ(s.FindText("abcabcd"), -1);
  const char block[] = "xxabxabc";
  // ZV_FindBytes searches a counted block and returns a pointer to the first full match: "abc" at
  // offset 5, past the partial "ab" at 2. An empty needle, or one longer than the block, gives
  // null.
  EXPECT_EQ(ZV_FindBytes(block, 8, "abc", 3), block + 5);
  EXPECT_EQ(ZV_FindBytes(block, 8, "", 0), nullptr);
  EXPECT_EQ(ZV_FindBytes(block, 2, "xxa", 3), nullptr);

  struct Case {
    const char* a;
    const char* b;
    int compare;
  };
  // Compare returns exactly -1, 0 or 1, treats bytes as unsigned so 0xFF sorts after 'a', and
  // orders a prefix before the longer string.
  const Case cases[] = {{"", "", 0},       {"", "a", -1},      {"a", "", 1},     {"abc", "abd", -1},
                        {"abc", "ab", 1},  {"ab", "abc", -1},  {"\xFF", "a", 1}, {"abc", "abc", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CZV_String8(c.a).Compare(c.b), c.compare) << c.a << " " << c.b;
    EXPECT_EQ(CZV_String8(c.a).EqualView(c.b), c.compare == 0);
  }
  EXPECT_TRUE(CZV_String8("Hello").EqualNoCase("hELLO"));
  EXPECT_FALSE(CZV_String8("Hello").EqualNoCase("hELL"));
  EXPECT_FALSE(CZV_String8("\xC4").EqualNoCase("\xE4"));  // only A..Z fold
  // A null text counts as empty.
  EXPECT_TRUE(CZV_String8().EqualText(nullptr));
  EXPECT_TRUE(CZV_String8("x").NotEqualText("y"));
  EXPECT_EQ(CZV_String8("ab") + "cd" + 'e', "abcde");
}

TEST(String8Test, BufferAccess) {
  CZV_String8 s;
  // GetBuffer(0) on a string without a block returns null. GetBuffer(10) allocates a block whose
  // text is empty, and the length stays 0 until ReleaseBuffer.
  EXPECT_EQ(s.GetBuffer(0), nullptr);
  char* buffer = s.GetBuffer(10);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(s.GetLength(), 0);
  std::strcpy(buffer, "written");
  // Releasing without a length, or with -1, measures up to the first zero byte.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "written");
  EXPECT_EQ(s.GetCapacity(), 10);
  // GetBuffer(0) on a string that has a block returns the existing buffer, so a zero written at 3
  // cuts the text to "wri".
  s.GetBuffer(0)[3] = 0;
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s, "wri");
  // A length past the capacity is clamped; an unterminated buffer stops there too.
  std::memset(s.GetBuffer(4), 'z', 10);
  s.ReleaseBuffer(1000);
  EXPECT_EQ(s, "zzzzzzzzzz");
  std::memset(s.GetBuffer(4), 'y', 10);
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s, "yyyyyyyyyy");
  // Releasing with length 0 leaves no block: capacity drops to 0.
  s.GetBuffer(1);
  s.ReleaseBuffer(0);
  EXPECT_EQ(s.GetCapacity(), 0);
}

TEST(String8Test, OwnTextAsArgument) {
  CZV_String8 s("abc");
  // Each call here takes text that points into s itself. The results show it is read correctly
  // both when the block is reallocated and when, after GetBuffer(20), the text is extended in
  // place.
  s.AppendString(s);
  EXPECT_EQ(s, "abcabc");
  s.AppendView(CZV_String8View(s.c_str() + 1, 4));  // reallocation moves the source
  EXPECT_EQ(s, "abcabcbcab");
  // Offset 2, three bytes of "abcabcbcab" is "cab".
  s.AssignView(CZV_String8View(s.c_str() + 2, 3));
  EXPECT_EQ(s, "cab");
  s.GetBuffer(20);
  s.ReleaseBuffer();
  s.AppendView(CZV_String8View(s.c_str(), 2));  // in place
  EXPECT_EQ(s, "cabca");
  // Both texts lie inside s. Each "c" in "cabca" becomes "ab": two matches, giving "abababa".
  EXPECT_EQ(s.Replace(CZV_String8View(s.c_str(), 1), CZV_String8View(s.c_str() + 1, 2)), 2);
  EXPECT_EQ(s, "abababa");
  s.Load(s.c_str() + 1, 3);
  EXPECT_EQ(s, "bab");
  // Assigning s to itself through a reference keeps the text.
  const CZV_String8& alias = s;
  s = alias;
  EXPECT_EQ(s, "bab");
}

TEST(String8Test, FailedAllocationsFollowTheRules) {
  ScopedHeapFault heap;
  CZV_String8 s("start");
  // FailAfter(0) makes the next heap request fail.
  heap.FailAfter(0);
  s.AppendText(" more");
  EXPECT_TRUE(s.IsEmpty());  // a failed append leaves the string empty

  s = "abcd";
  CZV_String8 shared = s;
  heap.FailAfter(0);
  // A failed Replace keeps the text. An Insert or SetAt that needs a private copy leaves shared
  // empty, and s keeps "abcd" in each case.
  EXPECT_EQ(shared.Replace("b", "xyz"), 0);  // unchanged
  EXPECT_EQ(shared, "abcd");
  heap.FailAfter(0);
  EXPECT_EQ(shared.Insert(1, 'q'), 0);
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_EQ(s, "abcd");
  shared = s;
  heap.FailAfter(0);
  shared.SetAt(0, 'z');  // the private copy failed
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_EQ(s, "abcd");
  shared = s;
  heap.FailAfter(0);
  EXPECT_EQ(shared.Delete(0, 1), 0);
  heap.FailAfter(0);
  EXPECT_EQ(shared.GetBuffer(50), nullptr);  // unchanged
  heap.FailAfter(0);
  // Construction under a failed request gives an empty string.
  EXPECT_EQ(CZV_String8("new"), "");
  s.Empty();
  heap.FailAfter(0);
  EXPECT_FALSE(s.Format("%d", 5));
  EXPECT_TRUE(s.IsEmpty());
  // reports must equal failures, so each failed request was reported once.
  EXPECT_EQ(heap.reports, heap.failures);
}

TEST(String8Test, LengthsPastTheIntRangeAreRefused) {
  ScopedHeapFault heap;
  // 1 MiB of "a", each replaced by 4 KiB: 4 GiB, which must not wrap into a small block.
  CZV_String8 big;
  // Writes 1 MiB (1048576 bytes) of 'a' straight into the buffer.
  std::memset(big.GetBuffer(1 << 20), 'a', 1 << 20);
  big.ReleaseBuffer(1 << 20);
  const std::string long_text(4096, 'b');
  heap.sizes.clear();
  // The result would be 1048576 * 4096 = 4294967296 bytes, past INT32_MAX. Replace returns 0,
  // keeps the length, asks the heap for nothing and makes one report.
  EXPECT_EQ(big.Replace("a", long_text.c_str()), 0);
  EXPECT_EQ(big.GetLength(), 1 << 20);
  EXPECT_TRUE(heap.sizes.empty());  // refused before the heap
  EXPECT_EQ(heap.reports, 1);

  // Appending or joining past INT32_MAX: refused before a byte is read.
  const char tiny[] = "xy";
  // Adding INT32_MAX bytes to a 1 MiB string passes the range. The string ends empty, and a second
  // report is made.
  big.ConcatInPlace(INT32_MAX, tiny);
  EXPECT_TRUE(big.IsEmpty());
  EXPECT_EQ(heap.reports, 2);
  // Joining views of 3 and INT32_MAX bytes is refused the same way, adding a report.
  CZV_String8 joined(CZV_String8View("abc"), CZV_String8View(tiny, INT32_MAX));
  EXPECT_TRUE(joined.IsEmpty());
  CZV_String8 shared("abc"), other = shared;
  heap.sizes.clear();
  // 3 + (INT32_MAX - 1) passes the range too. shared ends empty with no heap request while other
  // keeps "abc", and the count reaches 4.
  shared.ConcatInPlace(INT32_MAX - 1, tiny);
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_EQ(other, "abc");
  EXPECT_TRUE(heap.sizes.empty());
  EXPECT_EQ(heap.reports, 4);
}

// Long random sequences of operations against std::string as the model, with
// copies kept aside that must never see later changes.
TEST(String8Test, DifferentialAgainstStdString) {
  // A fixed seed makes every run replay the same sequence.
  std::mt19937 rng(12345);
  auto random_text = [&](int max_length) {
    std::string t(rng() % (max_length + 1), ' ');
    // Bytes include upper and lower case, 0x01 and 0xFF, so case handling and unsigned ordering
    // are exercised.
    for (char& c : t) c = "abcAB\x01\xFF"[rng() % 7];
    return t;
  };
  for (int round = 0; round < 40; ++round) {
    CZV_String8 s;
    std::string model;
    std::vector<std::pair<CZV_String8, std::string>> snapshots;
    for (int step = 0; step < 400; ++step) {
      const int32_t length = static_cast<int32_t>(model.size());
      // index runs from -1 to length+1 and count from -1 to 4, so negative and out-of-range
      // arguments come up often.
      const int32_t index = static_cast<int32_t>(rng() % (model.size() + 3)) - 1;
      const int32_t count = static_cast<int32_t>(rng() % 6) - 1;
      switch (rng() % 14) {
        case 0: {
          const std::string t = random_text(5);
          s.AppendText(t.c_str());
          model += t;
          break;
        }
        case 1: {
          const char c = "abz"[rng() % 3];
          s.AppendChar(c);
          model += c;
          break;
        }
        case 2: {
          const std::string t = random_text(8);
          s = t.c_str();
          model = t;
          break;
        }
        case 3: {
          // Mirrors Insert's clamp into 0..length, and the returned length must be one more.
          const int32_t at = index < 0 ? 0 : std::min(index, length);
          const char c = 'q';
          EXPECT_EQ(s.Insert(index, c), length + 1);
          model.insert(static_cast<size_t>(at), 1, c);
          break;
        }
        case 4: {
          // Mirrors Delete: a negative index becomes 0, and nothing happens for a count of 0 or
          // less or an index at or past the end. std::string::erase clamps the count itself.
          const int32_t at = index < 0 ? 0 : index;
          const int32_t result = s.Delete(index, count);
          if (length > 0 && count > 0 && at < length) model.erase(static_cast<size_t>(at), static_cast<size_t>(count));
          EXPECT_EQ(result, static_cast<int32_t>(model.size()));
          break;
        }
        case 5: {
          const std::string from = random_text(2), to = random_text(3);
          int expected = 0;
          // Non-overlapping matches, left to right, resuming after each match. An empty search
          // text or empty model counts nothing.
          if (!from.empty() && !model.empty()) {
            std::string out;
            size_t pos = 0;
            for (size_t hit; (hit = model.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
              out += model.substr(pos, hit - pos) + to;
              ++expected;
            }
            model = out + model.substr(pos);
          }
          EXPECT_EQ(s.Replace(from.c_str(), to.c_str()), expected);
          break;
        }
        case 6: {
          const char c = "aAb"[rng() % 3];
          const auto removed = static_cast<int32_t>(std::count(model.begin(), model.end(), c));
          model.erase(std::remove(model.begin(), model.end(), c), model.end());
          EXPECT_EQ(s.Remove(c), removed);
          break;
        }
        case 7:
          // The copy shares s's block. Later edits to s must not reach it, as the check after the
          // round shows.
          snapshots.emplace_back(s, model);
          break;
        case 8:
          if (length > 0) {
            const int32_t at = static_cast<int32_t>(rng() % model.size());
            s.SetAt(at, 'Z');
            model[static_cast<size_t>(at)] = 'Z';
          }
          break;
        case 9: {
          const int32_t start = index < 0 ? 0 : index;
          const int32_t n = count < 0 ? 0 : count;
          // A start clamped to 0 keeps its count, a negative count gives empty, and substr clamps
          // a count past the end.
          const std::string expected = start >= length ? "" : model.substr(static_cast<size_t>(start), static_cast<size_t>(n));
          EXPECT_EQ(Text(s.Mid(index, count)), expected);
          break;
        }
        case 10: {
          const std::string needle = random_text(2);
          const int32_t start = index < 0 ? 0 : index;
          // An empty needle or a start past the length gives -1. A start equal to the length lets
          // find return npos.
          const size_t hit = needle.empty() || start > length ? std::string::npos : model.find(needle, start);
          EXPECT_EQ(s.FindText(needle.c_str(), start), hit == std::string::npos ? -1 : static_cast<int32_t>(hit));
          break;
        }
        case 11:
          if (!snapshots.empty()) {
            const auto& snap = snapshots[rng() % snapshots.size()];
            s = snap.first;
            model = snap.second;
          }
          break;
        case 12: {
          // count is clamped to 0..length. When it covers the whole string both halves repeat it:
          // "abc" with count 4 becomes "abcabc".
          s = s.Left(count) + s.Right(count);
          const size_t n = static_cast<size_t>(count < 0 ? 0 : std::min(count, length));
          model = model.substr(0, n) + model.substr(model.size() - n);
          break;
        }
        case 13: {
          const std::string t = random_text(4);
          // AssignCopy takes a byte count and a pointer, and t may be empty.
          s.AssignCopy(static_cast<int32_t>(t.size()), t.data());
          model = t;
          break;
        }
      }
      ASSERT_EQ(Text(s), model) << "round " << round << " step " << step;
      // After every step the text must be zero-terminated at its length, with capacity at least
      // the length.
      ASSERT_EQ(s.c_str()[s.GetLength()], 0);
      ASSERT_GE(s.GetCapacity(), s.GetLength());
    }
    // Every copy set aside in the round must still hold the text it had when taken.
    for (const auto& snap : snapshots) EXPECT_EQ(Text(snap.first), snap.second);
  }
}

}  // namespace
