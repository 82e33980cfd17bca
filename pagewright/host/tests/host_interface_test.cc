#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_operations.h"
#include "pagewright/host/host_records.h"
#include "pagewright/host/host_stubs.h"

namespace {

struct CatalogueEntry {
  const char* name;
  uint32_t category;
  uint32_t selector;
};

#define CATALOGUE_ENTRY(operation, category, selector, signature) CatalogueEntry{#operation, category, selector},
const CatalogueEntry kCatalogue[] = {ZPD_HOST_OPERATIONS(CATALOGUE_ENTRY)};
#undef CATALOGUE_ENTRY

// Pairs the host documents for the operations of the catalogue.
const CatalogueEntry kDocumentedPairs[] = {
    {"HostBitmapDestroy", 2, 2},
    {"HostToolCreate", 19, 0},
    {"HostToolSetSelectionHandlerName", 19, 4},
    {"HostAppGetToolbarByName", 20, 7},
    {"HostAppGetMenuBar", 20, 8},
    {"HostAppRegisterTool", 20, 10},
    {"HostAppGetToolByName", 20, 11},
    {"HostAppGetActiveDocument", 20, 24},
    {"HostAppRegisterPageViewHandler", 20, 26},
    {"HostAppPushUndoItem", 20, 37},
    {"HostAppRegisterSelectionHandler", 20, 40},
    {"HostAppIsRibbonMode", 20, 61},
    {"HostToolButtonRelease", 23, 1},
    {"HostToolbarRelease", 24, 2},
    {"HostToolbarCountButtons", 24, 4},
    {"HostToolbarGetButton", 24, 5},
    {"HostDocIsReadOnly", 26, 46},
    {"HostDocCheckPermission", 26, 66},
    {"HostMenuBarFindMenu", 27, 2},
    {"HostMenuFindItem", 28, 4},
    {"HostMenuItemRelease", 29, 1},
    {"HostMenuItemGetSubMenu", 29, 2},
    {"HostUIMessageBox", 30, 3},
    {"HostPageGetHeadPosition", 73, 6},
    {"HostPageGetNextObject", 73, 8},
    {"HostPageGetObjectAt", 73, 10},
    {"HostPageObjectGetType", 82, 11},
    {"HostMatrixInverse", 1, 2},
    {"HostMatrixTransformPoint", 1, 3},
    {"HostMatrixConcat", 1, 5},
    {"HostMatrixTransformDistance", 1, 15},
    {"HostAppGetRibbonBar", 20, 81},
    {"HostToolbarShow", 24, 11},
    {"HostDocSetChanged", 26, 8},
    {"HostDocCountViews", 26, 22},
    {"HostDocGetView", 26, 23},
    {"HostDocSetSelection", 26, 28},
    {"HostDocViewRefresh", 31, 23},
    {"HostDocViewInvalidateRect", 31, 24},
    {"HostPageViewGetDocument", 32, 0},
    {"HostPageViewGetDocView", 32, 1},
    {"HostPageViewGetPage", 32, 2},
    {"HostPageViewGetDisplayMatrix", 32, 5},
    {"HostPageViewPageRectToDevice", 32, 9},
    {"HostPageViewGetWindow", 32, 14},
    {"HostPageViewInvalidate", 32, 15},
    {"HostPageGetTailPosition", 73, 7},
    {"HostPageInsertObject", 73, 15},
    {"HostPageRemoveObject", 73, 16},
    {"HostPageGenerateContent", 73, 38},
    {"HostPathGetPointCount", 76, 2},
    {"HostPathGetPoint", 76, 6},
    {"HostColorStateSetStrokeColor", 78, 5},
    {"HostGraphStateSetLineWidth", 81, 14},
    {"HostPageObjectDestroy", 82, 1},
    {"HostPageObjectGetBBox", 82, 10},
    {"HostPageObjectGetGraphState", 82, 13},
    {"HostPageObjectGetColorState", 82, 14},
    {"HostPageObjectHasClipPath", 82, 23},
    {"HostPathObjectCalcBoundingBox", 84, 4},
    {"HostPathObjectGetMatrix", 84, 5},
    {"HostPathObjectSetMatrix", 84, 6},
    {"HostPathObjectGetPath", 84, 7},
    {"HostColorSpaceGetStock", 107, 0},
    {"HostRibbonBarGetActiveCategory", 151, 18},
    {"HostRibbonBarSetActiveCategory", 151, 20},
    {"HostFormatBarGet", 170, 0},
    {"HostFormatBarShow", 170, 37},
    {"HostFormatBarSetTitle", 170, 49},
    {"HostFormatBarActivate", 170, 50},
};

TEST(HostCatalogueTest, DocumentedPairsAreKeptAndOurOwnStayClearOfThem) {
  for (const CatalogueEntry& entry : kCatalogue) {
    const CatalogueEntry* documented = nullptr;
    for (const CatalogueEntry& pair : kDocumentedPairs) {
      if (std::strcmp(pair.name, entry.name) == 0) documented = &pair;
    }
    if (documented != nullptr) {
      EXPECT_EQ(entry.category, documented->category) << entry.name;
      EXPECT_EQ(entry.selector, documented->selector) << entry.name;
    } else {
      // Our numbers: selectors from 100 in a documented category, or a
      // category of our own from 200.
      EXPECT_TRUE(entry.selector >= 100 || entry.category >= 200) << entry.name;
    }
  }
}

// A host whose accessor records every request.
std::vector<std::string>& Requests() {
  static std::vector<std::string> requests;
  return requests;
}
int FakeIsRibbonMode() { return 7; }
HostFunction FakeGet(uint32_t category, uint32_t selector, ZPD_PlugIn plugin) {
  Requests().push_back(std::to_string(category) + "/" + std::to_string(selector) + " for " +
                       std::to_string(reinterpret_cast<uintptr_t>(plugin)));
  return category == 20 && selector == 61 ? reinterpret_cast<HostFunction>(&FakeIsRibbonMode) : nullptr;
}

TEST(HostCallsTest, EveryCallFetchesItsOperationAnewAndMissingOnesAnswerZero) {
  EXPECT_EQ(HostAppIsRibbonMode(), 0);  // not bound yet
  const HostAccessor accessor{sizeof(HostAccessor), &FakeGet};
  pagewright::host::BindHost(&accessor, reinterpret_cast<ZPD_PlugIn>(uintptr_t{42}));
  EXPECT_EQ(HostAppIsRibbonMode(), 7);
  EXPECT_EQ(HostAppIsRibbonMode(), 7);
  EXPECT_EQ(HostAppGetToolByName("x"), nullptr);  // the host offers no such operation
  EXPECT_THAT(Requests(), ::testing::ElementsAre("20/61 for 42", "20/61 for 42", "20/11 for 42"));
  pagewright::host::BindHost(nullptr, nullptr);
}

TEST(HostStubsTest, SharedStubsFitEverySlotType) {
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
  ToolCallbacks table{};
  table.size = sizeof table;
  table.owner = &table;
  table.IsTracking = kStubReturns1;
  EXPECT_EQ(RecordWord(&table, 0), 23 * sizeof(void*));
  EXPECT_EQ(RecordWord(&table, 1), reinterpret_cast<uintptr_t>(&table));
  EXPECT_EQ(RecordCallback<int (*)(void*)>(&table, 20)(nullptr), 1);
  for (size_t word = 2; word < 23; ++word) {
    if (word != 20) {
      EXPECT_EQ(RecordWord(&table, word), 0u) << word;
    }
  }
}

}  // namespace
