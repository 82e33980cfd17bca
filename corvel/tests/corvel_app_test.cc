#include "corvel/corvel_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/module_set.h"
#include "codec/pdf_module_set.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"
#include "graphics/graphics_module.h"

namespace {

using codec_test::HeapLog;

void RecordStep(CorvelStep step, void* user_data) { static_cast<std::vector<CorvelStep>*>(user_data)->push_back(step); }

void ExpectNoGlobals() {
  EXPECT_EQ(CZV_GraphicsModule::Get(), nullptr);
  EXPECT_EQ(CPDF_ModuleSet::Get(), nullptr);
}

TEST(CorvelTest, StartupAndExitOrder) {
  std::vector<CorvelStep> steps;
  CCorvelApp app(RecordStep, &steps);
  HeapLog log;
  ASSERT_EQ(app.Startup(), CorvelStartup::kOk);
  CCodec_ModuleSet* codecs = app.GetCodecModuleSet();
  CZV_GraphicsModule* graphics = CZV_GraphicsModule::Get();
  CPDF_ModuleSet* pdf = CPDF_ModuleSet::Get();
  ASSERT_NE(codecs, nullptr);
  ASSERT_NE(graphics, nullptr);
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(app.GetPdfModuleSet(), pdf);
  // Both links lead to the one codec set.
  EXPECT_EQ(graphics->GetCodecModule(), codecs);
  EXPECT_EQ(pdf->GetCodecModule(), codecs);
  // Created codec set, graphics module, PDF set, as the heap saw it.
  const int codec_at = HeapLog::IndexOf(log.allocated, codecs);
  const int graphics_at = HeapLog::IndexOf(log.allocated, graphics);
  const int pdf_at = HeapLog::IndexOf(log.allocated, pdf);
  EXPECT_GE(codec_at, 0);
  EXPECT_LT(codec_at, graphics_at);
  EXPECT_LT(graphics_at, pdf_at);

  app.Exit();
  ExpectNoGlobals();
  EXPECT_EQ(app.GetCodecModuleSet(), nullptr);
  EXPECT_EQ(app.GetPdfModuleSet(), nullptr);
  // Destroyed PDF set, graphics module, codec set.
  const int pdf_gone = HeapLog::IndexOf(log.released, pdf);
  const int graphics_gone = HeapLog::IndexOf(log.released, graphics);
  const int codec_gone = HeapLog::IndexOf(log.released, codecs);
  EXPECT_GE(pdf_gone, 0);
  EXPECT_LT(pdf_gone, graphics_gone);
  EXPECT_LT(graphics_gone, codec_gone);
  // Everything allocated was given back.
  for (const void* block : log.allocated) EXPECT_GE(HeapLog::IndexOf(log.released, block), 0);
  EXPECT_EQ(steps, (std::vector<CorvelStep>{CorvelStep::kCodecModuleSetCreated, CorvelStep::kGraphicsModuleCreated,
                                            CorvelStep::kPdfModuleSetCreated, CorvelStep::kPdfModuleSetDestroyed,
                                            CorvelStep::kGraphicsModuleDestroyed,
                                            CorvelStep::kCodecModuleSetDestroyed}));
}

TEST(CorvelTest, ExitWithoutCodecSetStillDestroysTheGraphicsModule) {
  CZV_GraphicsModule::Create();
  CCorvelApp app;
  app.Exit();
  ExpectNoGlobals();
}

// Each allocation of the start-up in turn fails: the start-up ends with the
// error of the object it could not make, and the exit frees all the rest.
TEST(CorvelTest, EveryFailedAllocationEndsStartupCleanly) {
  ScopedHeapFault heap;
  int startup_allocations = 0;
  {
    CCorvelApp app;
    ASSERT_EQ(app.Startup(), CorvelStartup::kOk);
    startup_allocations = heap.allocations;
    app.Exit();
  }
  std::vector<CorvelStartup> seen;
  for (int successes = 0; successes < startup_allocations; ++successes) {
    heap.FailAfter(successes);
    const int allocations = heap.allocations;
    const int releases = heap.releases;
    const int failures = heap.failures;
    CCorvelApp app;
    const CorvelStartup result = app.Startup();
    heap.FailAfter(-1);
    app.Exit();
    ExpectNoGlobals();
    EXPECT_EQ(heap.allocations - allocations - (heap.failures - failures), heap.releases - releases) << successes;
    if (std::find(seen.begin(), seen.end(), result) == seen.end()) seen.push_back(result);
  }
  // A module that cannot be allocated is left out; the start-up goes on.
  EXPECT_EQ(seen, (std::vector<CorvelStartup>{CorvelStartup::kNoCodecModuleSet, CorvelStartup::kOk,
                                              CorvelStartup::kNoGraphicsModule, CorvelStartup::kNoPdfModuleSet}));
}

}  // namespace
