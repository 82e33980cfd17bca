#include "codec/module_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/basic_module.h"
#include "codec/flate_module.h"
#include "codec/pdf_module_set.h"
#include "core/tests/heap_fault.h"

namespace {

// Records the blocks the global manager hands out and takes back, in order.
class HeapLog {
 public:
  HeapLog() {
    observer_ = {Allocated, AllocatedDebug, Reallocated, ReallocatedDebug, Released};
    ZV_GetHeapManager()->observer = &observer_;
    current_ = this;
  }
  ~HeapLog() {
    ZV_GetHeapManager()->observer = nullptr;
    current_ = nullptr;
  }
  HeapLog(const HeapLog&) = delete;
  HeapLog& operator=(const HeapLog&) = delete;

  // Positions in the release log (-1 when absent).
  int ReleaseIndex(const void* block) const {
    auto it = std::find(released.begin(), released.end(), block);
    return it == released.end() ? -1 : static_cast<int>(it - released.begin());
  }

  std::vector<const void*> allocated;
  std::vector<const void*> released;

 private:
  static void Allocated(ZV_HeapManager*, void* block, size_t, uint32_t) {
    if (block) current_->allocated.push_back(block);
  }
  static void AllocatedDebug(ZV_HeapManager* m, void* block, size_t size, uint32_t flags, const char*, int) {
    Allocated(m, block, size, flags);
  }
  static void Reallocated(ZV_HeapManager*, void*, void*, size_t, uint32_t) {}
  static void ReallocatedDebug(ZV_HeapManager*, void*, void*, size_t, uint32_t, const char*, int) {}
  static void Released(ZV_HeapManager*, void* block, uint32_t) { current_->released.push_back(block); }

  static inline HeapLog* current_ = nullptr;
  ZV_HeapObserver observer_;
};

TEST(CodecModuleSetTest, HoldsTheModulesBuiltSoFar) {
  CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->GetBasicModule(), nullptr);
  EXPECT_NE(set->GetFlateModule(), nullptr);
  // The modules still to be built answer null; the spare member is null.
  EXPECT_EQ(set->GetFaxModule(), nullptr);
  EXPECT_EQ(set->GetJpegModule(), nullptr);
  EXPECT_EQ(set->GetJpxModule(), nullptr);
  EXPECT_EQ(set->GetJbig2Module(), nullptr);
  EXPECT_EQ(set->GetIccModule(), nullptr);
  EXPECT_EQ(set->GetPngModule(), nullptr);
  EXPECT_EQ(set->GetGifModule(), nullptr);
  EXPECT_EQ(set->GetBmpModule(), nullptr);
  EXPECT_EQ(set->GetTiffModule(), nullptr);
  EXPECT_EQ(set->GetSpare(), nullptr);
  // The modules work through their interfaces.
  const uint8_t byte = 7;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(set->GetBasicModule()->RunLengthEncode(&byte, 1, &out, &size));
  EXPECT_EQ(size, 3u);
  ZV_Release(out, 0);

  // Destroyed through their virtual destructors: Basic before Flate, the set last.
  const void* basic = set->GetBasicModule();
  const void* flate = set->GetFlateModule();
  HeapLog log;
  CCodec_ModuleSet::Destroy(set);
  EXPECT_EQ(log.released, (std::vector<const void*>{basic, flate, set}));
  CCodec_ModuleSet::Destroy(nullptr);
}

TEST(CodecModuleSetTest, FailedAllocations) {
  ScopedHeapFault heap;
  heap.FailAfter(0);
  EXPECT_EQ(CCodec_ModuleSet::Create(), nullptr);
  // A module that cannot be allocated stays null.
  heap.FailAfter(1);
  CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetBasicModule(), nullptr);
  EXPECT_NE(set->GetFlateModule(), nullptr);
  CCodec_ModuleSet::Destroy(set);
  EXPECT_EQ(heap.allocations - heap.failures, heap.releases);
}

TEST(PdfModuleSetTest, GlobalLifetime) {
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
  CPDF_ModuleSet::DestroyGlobal();  // none: nothing happens
  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet* set = CPDF_ModuleSet::Get();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetCodecModule(), nullptr);
  EXPECT_NE(set->GetPageModule(), nullptr);
  EXPECT_NE(set->GetRenderModule(), nullptr);
  EXPECT_NE(set->GetDebugModule(), nullptr);
  EXPECT_EQ(set->GetHeapManager(), ZV_GetHeapManager());
  EXPECT_EQ(set->GetFileBufferSize(), 512);
  EXPECT_EQ(set->GetPageModule()->GetPageData(), nullptr);

  // The codec link is the start-up's; destroying the set leaves it alone.
  CCodec_ModuleSet* codecs = CCodec_ModuleSet::Create();
  set->SetCodecModule(codecs);
  ASSERT_NE(CPDF_ModuleSet::Get()->GetCodecModule()->GetFlateModule(), nullptr);
  const void* page = set->GetPageModule();
  const void* render = set->GetRenderModule();
  const void* debug = set->GetDebugModule();
  HeapLog log;
  CPDF_ModuleSet::DestroyGlobal();
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
  EXPECT_LT(log.ReleaseIndex(page), log.ReleaseIndex(render));
  EXPECT_LT(log.ReleaseIndex(render), log.ReleaseIndex(debug));
  EXPECT_LT(log.ReleaseIndex(debug), log.ReleaseIndex(set));
  EXPECT_EQ(log.ReleaseIndex(codecs), -1);
  CCodec_ModuleSet::Destroy(codecs);
}

TEST(PdfModuleSetTest, FailedAllocationLeavesTheSlotEmpty) {
  ScopedHeapFault heap;
  heap.FailAfter(0);
  CPDF_ModuleSet::CreateGlobal();
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
}

}  // namespace
