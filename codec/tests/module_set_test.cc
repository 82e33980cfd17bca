/*
 * Tests the codec module set and the PDF module set by watching the heap rather than the objects.
 * HeapLog records every release, so the order in which Destroy frees the modules can be compared.
 * ScopedHeapFault counts allocations and can fail a chosen one, which shows that an allocation
 * failure leaves only that slot null. The PDF set is a global reached through static Get, so its
 * tests create and destroy it themselves and end with no set left.
 */
#include "codec/module_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "codec/basic_module.h"
#include "codec/bmp_module.h"
#include "codec/gif_module.h"
#include "codec/fax_module.h"
#include "codec/flate_module.h"
#include "codec/jpeg_module.h"
#include "codec/png_module.h"
#include "codec/pdf_module_set.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"

namespace {

using codec_test::HeapLog;

TEST(CodecModuleSetTest, HoldsTheModulesBuiltSoFar) {
  CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->GetBasicModule(), nullptr);
  EXPECT_NE(set->GetFaxModule(), nullptr);
  EXPECT_NE(set->GetFlateModule(), nullptr);
  EXPECT_NE(set->GetJbig2Module(), nullptr);
  EXPECT_NE(set->GetIccModule(), nullptr);
  EXPECT_NE(set->GetJpegModule(), nullptr);
  EXPECT_NE(set->GetJpxModule(), nullptr);
  ASSERT_NE(set->GetPngModule(), nullptr);
  EXPECT_STREQ(set->GetPngModule()->GetLastError(), "");
  ASSERT_NE(set->GetGifModule(), nullptr);
  EXPECT_STREQ(set->GetGifModule()->GetLastError(), "");
  ASSERT_NE(set->GetBmpModule(), nullptr);
  EXPECT_STREQ(set->GetBmpModule()->GetLastError(), "");
  // The spare member is null.
  EXPECT_NE(set->GetTiffModule(), nullptr);
  EXPECT_EQ(set->GetSpare(), nullptr);
  // The modules work through their interfaces.
  const uint8_t byte = 7;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  // A single byte run-length encodes to three bytes, in a buffer the caller gives back with
  // ZV_Release.
  ASSERT_TRUE(set->GetBasicModule()->RunLengthEncode(&byte, 1, &out, &size));
  EXPECT_EQ(size, 3u);
  ZV_Release(out, 0);

  // Destroyed through their virtual destructors: Basic, Fax, JPEG, Flate,
  // ICC, JBIG2, TIFF, PNG, GIF, BMP, the set last (the ICC module also frees its Little CMS
  // context).
  const std::vector<const void*> objects = {set->GetBasicModule(), set->GetFaxModule(), set->GetJpegModule(),
                                            set->GetFlateModule(), set->GetIccModule(), set->GetJbig2Module(),
                                            set->GetTiffModule(),  set->GetPngModule(),   set->GetGifModule(),   set->GetBmpModule(),
                                            set};
  // The log starts only now, so it holds just the releases made by Destroy. The filter keeps the
  // module blocks and the set, in release order, and drops any inner blocks the modules free on
  // the way.
  HeapLog log;
  CCodec_ModuleSet::Destroy(set);
  std::vector<const void*> released;
  std::copy_if(log.released.begin(), log.released.end(), std::back_inserter(released), [&](const void* block) {
    return std::find(objects.begin(), objects.end(), block) != objects.end();
  });
  EXPECT_EQ(released, objects);
  // Destroy takes null and does nothing.
  CCodec_ModuleSet::Destroy(nullptr);
}

TEST(CodecModuleSetTest, FailedAllocations) {
  ScopedHeapFault heap;
  // FailAfter(0) fails the very first allocation, the set's own, so Create gives null rather than
  // a partly built set.
  heap.FailAfter(0);
  EXPECT_EQ(CCodec_ModuleSet::Create(), nullptr);
  // A module that cannot be allocated stays null.
  heap.FailAfter(1);
  // The set's block succeeds and only the next allocation, the basic module's, fails. The fax and
  // flate modules are still made, as the next checks show.
  CCodec_ModuleSet* set = CCodec_ModuleSet::Create();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetBasicModule(), nullptr);
  EXPECT_NE(set->GetFaxModule(), nullptr);
  EXPECT_NE(set->GetFlateModule(), nullptr);
  CCodec_ModuleSet::Destroy(set);
  // Every allocation that succeeded is released again, so the null slot leaves nothing behind.
  EXPECT_EQ(heap.allocations - heap.failures, heap.releases);
}

TEST(PdfModuleSetTest, GlobalLifetime) {
  // No set exists before CreateGlobal.
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
  CPDF_ModuleSet::DestroyGlobal();  // none: nothing happens
  CPDF_ModuleSet::CreateGlobal();
  CPDF_ModuleSet* set = CPDF_ModuleSet::Get();
  ASSERT_NE(set, nullptr);
  // CreateGlobal makes the page, render and debug modules but leaves the codec slot empty.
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
  // The releases come in the order page, render, debug, then the set. The codec set never appears,
  // so the caller destroys it afterwards.
  CPDF_ModuleSet::DestroyGlobal();
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
  EXPECT_LT(HeapLog::IndexOf(log.released, page), HeapLog::IndexOf(log.released, render));
  EXPECT_LT(HeapLog::IndexOf(log.released, render), HeapLog::IndexOf(log.released, debug));
  EXPECT_LT(HeapLog::IndexOf(log.released, debug), HeapLog::IndexOf(log.released, set));
  EXPECT_EQ(HeapLog::IndexOf(log.released, codecs), -1);
  CCodec_ModuleSet::Destroy(codecs);
}

TEST(PdfModuleSetTest, FailedAllocationLeavesTheSlotEmpty) {
  ScopedHeapFault heap;
  // With the first allocation failing, CreateGlobal leaves Get returning null.
  heap.FailAfter(0);
  CPDF_ModuleSet::CreateGlobal();
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
}

}  // namespace
