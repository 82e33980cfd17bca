// A failed allocation leaves the text as it was: every operation is run with
// the first, second, third... allocation failing until it succeeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "pagewright/text/tests/vt_fixture.h"

namespace {

// Allocations left before one fails; -1: none fails.
int64_t allocations_left = -1;
// Set by operator new when it throws, so a run can tell whether it met a failure at all.
bool allocation_failed = false;

}  // namespace

// The whole test program allocates through these; they fail only while armed.
void* operator new(std::size_t size) {
  // At zero the counter stays at zero, so this allocation and every later one fail until the
  // counter is reset.
  if (allocations_left == 0) {
    allocation_failed = true;
    throw std::bad_alloc();
  }
  // A negative count is never decremented, so -1 lets every allocation through.
  if (allocations_left > 0) --allocations_left;
  // A size of 0 asks for 1 byte, so a null from malloc can only mean real exhaustion.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The nothrow form goes through the counting operator new, so it sees the same failures but
// returns null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Every block comes from malloc, so each form of delete frees it with free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace pagewright {
namespace testing {
namespace {

// text is both the starting content and what a failed run must leave behind.
struct Operation {
  const char* name;
  std::u16string text;
  CVTWordPlace input;  // what a refusal returns
  std::function<CVTWordPlace(CPDF_VariableText&)> run;
};

TEST(AllocationFailureTest, LeavesTheTextAsItWas) {
  const std::u16string two = u"abcdefgh\r\nxyz";
  const std::u16string three = u"abcdefgh\r\nmid\r\nxyz";
  const Operation operations[] = {
      {"insert a word", two, {0, 0, 3}, [](CPDF_VariableText& vt) {
         return vt.InsertWord(CVTWordPlace(0, 0, 3), u'Q', 0, nullptr);
       }},
      {"insert a break", two, {0, 0, 3}, [](CPDF_VariableText& vt) {
         return vt.InsertSection(CVTWordPlace(0, 0, 3), nullptr, nullptr);
       }},
      {"backspace a break", two, {1, 0, -1}, [](CPDF_VariableText& vt) {
         return vt.BackspaceWord(CVTWordPlace(1, 0, -1));
       }},
      {"delete a break", two, {0, 0, 7}, [](CPDF_VariableText& vt) {
         return vt.DeleteWord(CVTWordPlace(0, 0, 7));
       }},
      {"delete a range", three, {0, 0, 3}, [](CPDF_VariableText& vt) {
         return vt.DeleteWords(CVTWordRange(CVTWordPlace(0, 0, 3), CVTWordPlace(2, 0, 0)));
       }},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // fail_at is the number of allocations allowed before one fails. Each pass builds a fresh
    // text, so a failed run cannot affect the next one, and the loop ends at the first run that
    // meets no failure.
    for (int64_t fail_at = 0;; ++fail_at) {
      // This bounds the loop: an operation still failing after 100 allowed allocations fails the
      // test.
      ASSERT_LT(fail_at, 100);
      FixedProvider provider;
      CPDF_VariableText vt;
      vt.SetProvider(&provider);
      vt.font_size = 10;
      vt.multi_line = 1;
      vt.Initialize(nullptr, nullptr);
      AppendText(vt, op.text);
      vt.RearrangeAll();
      allocation_failed = false;
      // Armed only around the operation, so the setup's allocations are never counted.
      allocations_left = fail_at;
      const CVTWordPlace result = op.run(vt);
      // Disarmed at once, so the assertions below can allocate.
      allocations_left = -1;
      if (!allocation_failed) {
        EXPECT_NE(TextOf(vt), op.text);
        // A run with fail_at 0 that meets no failure made no allocations, so nothing here was
        // tested.
        EXPECT_GT(fail_at, 0) << "the operation allocates nothing";
        break;
      }
      // A failure must leave the text untouched and return the input place.
      EXPECT_EQ(TextOf(vt), op.text) << "allocation " << fail_at;
      EXPECT_EQ(result, op.input);
      vt.RearrangeAll();
      // After a fresh layout, the engine's word count must still match the flat index of its end
      // place.
      EXPECT_EQ(vt.GetTotalWords(), vt.WordPlaceToWordIndex(vt.GetEndWordPlace()));
    }
  }
}

TEST(AllocationFailureTest, InitialisationAndLayout) {
  FixedProvider provider;
  for (int64_t fail_at = 0;; ++fail_at) {
    ASSERT_LT(fail_at, 100);
    CPDF_VariableText vt;
    vt.SetProvider(&provider);
    allocation_failed = false;
    allocations_left = fail_at;
    vt.Initialize(nullptr, nullptr);
    allocations_left = -1;
    if (!allocation_failed) {
      EXPECT_EQ(vt.IsInitialized(), 1);
      break;
    }
    // An Initialize that fails leaves the text uninitialised and without sections.
    EXPECT_EQ(vt.IsInitialized(), 0);
    EXPECT_EQ(vt.GetSections().GetSize(), 0);
  }

  // A layout that runs out of memory keeps the words; the next one lays
  // them out whole.
  for (int64_t fail_at = 0;; ++fail_at) {
    ASSERT_LT(fail_at, 100);
    CPDF_VariableText vt;
    vt.SetProvider(&provider);
    vt.font_size = 10;
    vt.auto_wrap = 1;
    vt.multi_line = 1;
    // The narrow plate forces the letters to wrap over several lines.
    vt.SetPlateRect(CVTFloatRect{0, 20, 0, 0});
    vt.Initialize(nullptr, nullptr);
    AppendText(vt, u"abcdefghijklmnopqrstuvwxyz\r\nabcdefghijklmnopqrstuvwxyz");
    allocation_failed = false;
    allocations_left = fail_at;
    vt.RearrangeAll();
    allocations_left = -1;
    EXPECT_EQ(TextOf(vt), u"abcdefghijklmnopqrstuvwxyz\r\nabcdefghijklmnopqrstuvwxyz");
    // A second layout with no failures must lay out the same words completely, whatever the first
    // layout managed.
    vt.RearrangeAll();
    EXPECT_EQ(LinesOf(vt, 1).size(), 7u);
    EXPECT_EQ(vt.WordPlaceToWordIndex(vt.GetEndWordPlace()), 53);
    // The check runs before the exit, so the run that met no failure is tested too.
    if (!allocation_failed) break;
  }

  CPDF_VariableText vt;
  // With no allocations left, GetIterator must return null rather than throw; once the counter is
  // disarmed it must return an iterator.
  allocations_left = 0;
  EXPECT_EQ(vt.GetIterator(), nullptr);
  allocations_left = -1;
  EXPECT_NE(vt.GetIterator(), nullptr);
}

}  // namespace
}  // namespace testing
}  // namespace pagewright
