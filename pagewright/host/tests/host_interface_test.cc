/*
 * Tests that the host operation catalogue, the call wrappers, the shared stubs and the record word
 * readers agree with the host interface. The catalogue is built from the ZPD_HOST_OPERATIONS list
 * and checked three ways: against hand-written documented pairs, against the ranges kept for the
 * plug-in's own numbers, and for duplicates. The call test binds a fake accessor that logs each
 * request, then unbinds it. It relies on nothing being bound when it starts, and it leaves nothing
 * bound for the tests after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_operations.h"
#include "pagewright/host/host_records.h"
#include "pagewright/host/host_stubs.h"

namespace {

// One catalogue row: an operation name and its category and selector pair. Both the generated
// kCatalogue and the hand-written kDocumentedPairs use it, so the two can be compared row by row.
struct CatalogueEntry {
  const char* name;
  uint32_t category;
  uint32_t selector;
};

// Turns each operation of the list into one row, stringizing the operation for its name and
// dropping the signature. The trailing comma lets the expansions follow one another inside the
// brace list below.
#define CATALOGUE_ENTRY(operation, category, selector, signature) CatalogueEntry{#operation, category, selector},
const CatalogueEntry kCatalogue[] = {ZPD_HOST_OPERATIONS(CATALOGUE_ENTRY)};
#undef CATALOGUE_ENTRY

// Every pair the host documents for an operation the plug-in uses: all of
// them must be in the catalogue with exactly these numbers.
const CatalogueEntry kDocumentedPairs[] = {
    {"HostMatrixInverse", 1, 2},
    {"HostMatrixTransformPoint", 1, 3},
    {"HostMatrixTransformRect", 1, 4},
    {"HostMatrixConcat", 1, 5},
    {"HostMatrixTranslate", 1, 6},
    {"HostMatrixTransformDistance", 1, 15},
    {"HostBitmapDestroy", 2, 2},
    {"HostBitmapGetScanline", 2, 9},
    {"HostBitmapClear", 2, 13},
    {"HostByteStringNew", 17, 0},
    {"HostByteStringDestroy", 17, 6},
    {"HostToolCreate", 19, 0},
    {"HostToolSetSelectionHandlerName", 19, 4},
    {"HostAppGetToolbarByName", 20, 7},
    {"HostAppGetMenuBar", 20, 8},
    {"HostAppRegisterTool", 20, 10},
    {"HostAppGetToolByName", 20, 11},
    {"HostAppSetActiveTool", 20, 14},
    {"HostAppGetActiveTool", 20, 15},
    {"HostAppGetActiveDocument", 20, 24},
    {"HostAppRegisterPageViewHandler", 20, 26},
    {"HostAppPushUndoItem", 20, 37},
    {"HostAppRegisterSelectionHandler", 20, 40},
    {"HostAppGetProfileInt", 20, 48},
    {"HostAppGetProfileBinary", 20, 49},
    {"HostAppIsRibbonMode", 20, 61},
    {"HostAppGetRibbonBar", 20, 81},
    {"HostAppSetDocumentCallback", 20, 96},
    {"HostAppClearDocumentCallback", 20, 97},
    {"HostLanguageOpen", 21, 0},
    {"HostLanguageClose", 21, 1},
    {"HostLanguageTranslateMenu", 21, 4},
    {"HostToolButtonNew", 23, 0},
    {"HostToolButtonRelease", 23, 1},
    {"HostToolButtonSetLabel", 23, 4},
    {"HostToolButtonSetTooltip", 23, 5},
    {"HostToolButtonSetImage", 23, 6},
    {"HostToolButtonIsHostOwned", 23, 7},
    {"HostToolButtonSetExecuteProc", 23, 9},
    {"HostToolButtonSetEnabledProc", 23, 10},
    {"HostToolButtonSetCheckedProc", 23, 11},
    {"HostToolButtonSetClientData", 23, 18},
    {"HostToolbarNew", 24, 0},
    {"HostToolbarRelease", 24, 2},
    {"HostToolbarCountButtons", 24, 4},
    {"HostToolbarGetButton", 24, 5},
    {"HostToolbarFindButton", 24, 8},
    {"HostToolbarInsertButton", 24, 10},
    {"HostToolbarShow", 24, 11},
    {"HostToolbarSetTitle", 24, 18},
    {"HostDocSetChanged", 26, 8},
    {"HostDocCountViews", 26, 22},
    {"HostDocGetView", 26, 23},
    {"HostDocGetCurrentView", 26, 24},
    {"HostDocSetSelection", 26, 28},
    {"HostDocIsReadOnly", 26, 46},
    {"HostDocCheckPermission", 26, 66},
    {"HostMenuBarFindMenu", 27, 2},
    {"HostMenuFindItem", 28, 4},
    {"HostMenuInsertItem", 28, 6},
    {"HostMenuGetItemIndex", 28, 8},
    {"HostMenuItemNew", 29, 0},
    {"HostMenuItemRelease", 29, 1},
    {"HostMenuItemGetSubMenu", 29, 2},
    {"HostMenuItemSetExecuteProc", 29, 13},
    {"HostMenuItemSetEnabledProc", 29, 14},
    {"HostMenuItemSetCheckedProc", 29, 15},
    {"HostMenuItemSetClientData", 29, 23},
    {"HostUIMessageBox", 30, 3},
    {"HostDocViewGetDocument", 31, 0},
    {"HostDocViewRefresh", 31, 23},
    {"HostDocViewInvalidateRect", 31, 24},
    {"HostPageViewGetDocument", 32, 0},
    {"HostPageViewGetDocView", 32, 1},
    {"HostPageViewGetPage", 32, 2},
    {"HostPageViewGetDisplayMatrix", 32, 5},
    {"HostPageViewPageRectToDevice", 32, 9},
    {"HostPageViewGetWindow", 32, 14},
    {"HostPageViewInvalidate", 32, 15},
    {"HostPageGetHeadPosition", 73, 6},
    {"HostPageGetTailPosition", 73, 7},
    {"HostPageGetNextObject", 73, 8},
    {"HostPageGetObjectAt", 73, 10},
    {"HostPageInsertObject", 73, 15},
    {"HostPageRemoveObject", 73, 16},
    {"HostPageGenerateContent", 73, 38},
    {"HostPathNew", 76, 0},
    {"HostPathDestroy", 76, 1},
    {"HostPathGetPointCount", 76, 2},
    {"HostPathGetPoint", 76, 6},
    {"HostPathGetBoundingBox", 76, 7},
    {"HostPathAppend", 76, 10},
    {"HostPathAppendRect", 76, 11},
    {"HostPathSetPointCount", 76, 13},
    {"HostPathSetPoint", 76, 14},
    {"HostClipPathAppendPath", 77, 2},
    {"HostClipPathCountPaths", 77, 4},
    {"HostClipPathGetPath", 77, 6},
    {"HostColorStateSetStrokeColor", 78, 5},
    {"HostGeneralStateSetFillAlpha", 80, 9},
    {"HostGeneralStateSetStrokeAlpha", 80, 10},
    {"HostGraphStateNew", 81, 0},
    {"HostGraphStateDestroy", 81, 1},
    {"HostGraphStateSetDashCount", 81, 2},
    {"HostGraphStateSetLineCap", 81, 8},
    {"HostGraphStateSetLineJoin", 81, 10},
    {"HostGraphStateSetMiterLimit", 81, 12},
    {"HostGraphStateSetLineWidth", 81, 14},
    {"HostGraphStateSetDashArray", 81, 17},
    {"HostPageObjectNew", 82, 0},
    {"HostPageObjectDestroy", 82, 1},
    {"HostPageObjectCalcBoundingBox", 82, 4},
    {"HostPageObjectGetBBox", 82, 10},
    {"HostPageObjectGetType", 82, 11},
    {"HostPageObjectGetClipPath", 82, 12},
    {"HostPageObjectGetGraphState", 82, 13},
    {"HostPageObjectGetColorState", 82, 14},
    {"HostPageObjectGetGeneralState", 82, 16},
    {"HostPageObjectHasClipPath", 82, 23},
    {"HostPathObjectCalcBoundingBox", 84, 4},
    {"HostPathObjectGetMatrix", 84, 5},
    {"HostPathObjectSetMatrix", 84, 6},
    {"HostPathObjectGetPath", 84, 7},
    {"HostPathObjectSetStroke", 84, 9},
    {"HostPathObjectGetFillMode", 84, 10},
    {"HostPathObjectSetFillMode", 84, 11},
    {"HostShadingObjectCalcBoundingBox", 86, 3},
    {"HostRenderDeviceDestroy", 95, 1},
    {"HostRenderGetDeviceBitmap", 95, 11},
    {"HostRenderDrawBitmap", 95, 19},
    {"HostRenderDrawPath", 95, 29},
    {"HostBitmapDeviceNew", 96, 0},
    {"HostBitmapDeviceCreate", 96, 1},
    {"HostBitmapDeviceDestroy", 96, 2},
    {"HostWindowsDeviceNew", 97, 0},
    {"HostColorSpaceGetStock", 107, 0},
    {"HostRibbonBarFindCategory", 151, 6},
    {"HostRibbonBarGetActiveCategory", 151, 18},
    {"HostRibbonBarSetActiveCategory", 151, 20},
    {"HostRibbonCategoryAddPanel", 152, 8},
    {"HostRibbonCategoryFindPanel", 152, 11},
    {"HostRibbonPanelAddElement", 153, 0},
    {"HostRibbonPanelFindElement", 153, 9},
    {"HostRibbonElementSetExecuteProc", 154, 1},
    {"HostRibbonElementSetEnabledProc", 154, 2},
    {"HostRibbonElementSetCheckedProc", 154, 3},
    {"HostRibbonElementSetClientData", 154, 7},
    {"HostRibbonElementSetTitle", 154, 13},
    {"HostRibbonElementSetTooltip", 154, 15},
    {"HostRibbonElementSetImage", 154, 19},
    {"HostRibbonElementResolve", 154, 34},
    {"HostRibbonGalleryFromElement", 162, 0},
    {"HostRibbonGalleryAddGroup", 162, 1},
    {"HostRibbonGallerySetColumns", 162, 13},
    {"HostRibbonGallerySetMode", 162, 14},
    {"HostRibbonGalleryGetSelection", 162, 16},
    {"HostFormatBarGet", 170, 0},
    {"HostFormatBarShow", 170, 37},
    {"HostFormatBarSetTitle", 170, 49},
    {"HostFormatBarActivate", 170, 50},
};

// Scans the range in order and returns the first row whose name matches exactly, or nullptr when
// none does or the range is empty. A duplicate name would hide behind its first match, which is
// why the uniqueness test compares names too.
const CatalogueEntry* FindByName(const CatalogueEntry* begin, const CatalogueEntry* end, const char* name) {
  for (const CatalogueEntry* entry = begin; entry != end; ++entry) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

TEST(HostCatalogueTest, EveryDocumentedPairIsInTheCatalogueAsDocumented) {
  // Pins the length of the hand-written list, so a row dropped from it by accident fails here
  // instead of quietly narrowing the check.
  EXPECT_EQ(std::size(kDocumentedPairs), 160u);
  for (const CatalogueEntry& pair : kDocumentedPairs) {
    const CatalogueEntry* entry = FindByName(std::begin(kCatalogue), std::end(kCatalogue), pair.name);
    // ASSERT ends the test at the first missing name, because the two checks after it read through
    // entry.
    ASSERT_NE(entry, nullptr) << pair.name << " is missing from the catalogue";
    EXPECT_EQ(entry->category, pair.category) << pair.name;
    EXPECT_EQ(entry->selector, pair.selector) << pair.name;
  }
}

TEST(HostCatalogueTest, OurOwnNumbersStayClearOfTheDocumentedOnes) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (FindByName(std::begin(kDocumentedPairs), std::end(kDocumentedPairs), entry.name) != nullptr) continue;
    // A free selector from 100 in a documented category, or a category of our own from 200.
    EXPECT_TRUE(entry.selector >= 100 || entry.category >= 200) << entry.name;
    // In the current list every documented selector is below 100 and every category below 200, so
    // the range rule above already excludes a clash. This loop still catches one if a documented
    // pair is ever added inside those ranges.
    for (const CatalogueEntry& pair : kDocumentedPairs) {
      EXPECT_FALSE(entry.category == pair.category && entry.selector == pair.selector)
          << entry.name << " takes the documented pair of " << pair.name;
    }
  }
}

TEST(HostCatalogueTest, NoTwoOperationsShareAPairOrAName) {
  // Compares each unordered pair of rows once, since j starts after i. Two rows with the same pair
  // would send two operations to one host entry.
  for (size_t i = 0; i < std::size(kCatalogue); ++i) {
    for (size_t j = i + 1; j < std::size(kCatalogue); ++j) {
      EXPECT_FALSE(kCatalogue[i].category == kCatalogue[j].category &&
                   kCatalogue[i].selector == kCatalogue[j].selector)
          << kCatalogue[i].name << " and " << kCatalogue[j].name;
      EXPECT_STRNE(kCatalogue[i].name, kCatalogue[j].name);
    }
  }
}

// A host whose accessor records every request.
std::vector<std::string>& Requests() {
  // A function-local static, so the log outlives each test and is shared by the whole binary.
  // Nothing clears it, so only one test may bind FakeGet and inspect it.
  static std::vector<std::string> requests;
  return requests;
}
int FakeIsRibbonMode() { return 7; }
HostFunction FakeGet(uint32_t category, uint32_t selector, ZPD_PlugIn plugin) {
  // Logs each request as "category/selector for id", with the plug-in handle printed as an
  // integer. With id 42, the ribbon-mode request reads "20/61 for 42".
  Requests().push_back(std::to_string(category) + "/" + std::to_string(selector) + " for " +
                       std::to_string(reinterpret_cast<uintptr_t>(plugin)));
  // Only 20/61, the documented pair of HostAppIsRibbonMode, gets a function, cast to the generic
  // HostFunction type. Every other request gets nullptr.
  return category == 20 && selector == 61 ? reinterpret_cast<HostFunction>(&FakeIsRibbonMode) : nullptr;
}

TEST(HostCallsTest, EveryCallFetchesItsOperationAnewAndMissingOnesAnswerZero) {
  // Before any accessor is bound, the call answers 0 and makes no request.
  EXPECT_EQ(HostAppIsRibbonMode(), 0);  // not bound yet
  const HostAccessor accessor{sizeof(HostAccessor), &FakeGet};
  // The accessor lives on this test's stack and later calls go through it, so it has to be unbound
  // before the test returns. EXPECT failures do not stop the test, so the unbind at the end still
  // runs.
  pagewright::host::BindHost(&accessor, reinterpret_cast<ZPD_PlugIn>(uintptr_t{42}));
  EXPECT_EQ(HostAppIsRibbonMode(), 7);
  EXPECT_EQ(HostAppIsRibbonMode(), 7);
  EXPECT_EQ(HostAppGetToolByName("x"), nullptr);  // the host offers no such operation
  // Three calls give three requests. Each ribbon-mode call asked the accessor again instead of
  // reusing the first entry, every request carried the bound id 42, and the tool lookup still
  // asked for 20/11 even though it got nothing back.
  EXPECT_THAT(Requests(), ::testing::ElementsAre("20/61 for 42", "20/61 for 42", "20/11 for 42"));
  pagewright::host::BindHost(nullptr, nullptr);
}

TEST(HostStubsTest, SharedStubsFitEverySlotType) {
  // The four slots have four different signatures, as the calls below show. The assignments
  // compile only because each shared stub converts to whatever slot type it is given. The calls
  // pass nullptr and plain numbers, and the stubs answer without needing them.
  ToolCallbacks table{};
  table.Reserved2 = kStubReturns1;
  table.OnKeyDown = kStubReturns0;
  table.OnLButtonDown = kStubReturns1;
  table.Reserved9 = kStubDoesNothing;
  EXPECT_EQ(table.Reserved2(nullptr), 1);
  EXPECT_EQ(table.OnKeyDown(nullptr, 65, 1, 0), 0);
  EXPECT_EQ(table.OnLButtonDown(nullptr, nullptr, 0, 10, 20), 1);
  table.Reserved9(nullptr);
}

TEST(HostRecordsTest, WordsAreReadByIndex) {
  // Value-initialized, so every word not set below reads zero; the loop at the end relies on that.
  ToolCallbacks table{};
  table.size = sizeof table;
  table.owner = &table;
  table.IsTracking = kStubReturns1;
  // Word 0 holds the size; ToolCallbacks is 23 words, which is 184 bytes on a 64-bit build.
  EXPECT_EQ(RecordWord(&table, 0), 23 * sizeof(void*));
  EXPECT_EQ(RecordWord(&table, 1), reinterpret_cast<uintptr_t>(&table));
  // Reads word 20 back as a function pointer of the given type and calls it. Word 20 is
  // IsTracking, so the stub's 1 comes back.
  EXPECT_EQ(RecordCallback<int (*)(void*)>(&table, 20)(nullptr), 1);
  // Every other word from 2 on must still read zero, which shows that RecordWord returns exactly
  // the word asked for and not a neighbour.
  for (size_t word = 2; word < 23; ++word) {
    if (word != 20) {
      EXPECT_EQ(RecordWord(&table, word), 0u) << word;
    }
  }
}

}  // namespace
