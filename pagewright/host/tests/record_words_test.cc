// Every word of every record both sides exchange, against the word numbers
// the host interface documents, written out here on their own: the plug-in
// and the simulated host share the record declarations, so two swapped
// fields would go unseen by everything else.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "pagewright/host/host_records.h"
#include "pagewright/host/plugin_binding.h"

namespace {

// One field as the test sees it. Its offset and size come from the declaration through the macro
// below, while its word is written by hand from the interface, so any drift between the two shows
// up as a mismatch.
struct Field {
  const char* name;
  size_t offset;  // offsetof in the record
  size_t bytes;   // sizeof the field
  size_t word;    // its first word, as documented
};

// The fields must sit at their documented words and, together, cover every
// word of the record once.
void ExpectWords(const char* record, size_t size, size_t words, const std::vector<Field>& fields) {
  // Many records share one test, so this tags every failure below with the record's name.
  SCOPED_TRACE(record);
  // The record must be exactly its word count of pointers, so an extra field or trailing padding
  // fails here. Measuring in pointer sizes keeps the check valid on 32-bit and 64-bit builds: 23
  // words is 184 bytes on 64-bit and 92 bytes on 32-bit.
  EXPECT_EQ(size, words * sizeof(void*));
  std::vector<int> covered(words, 0);
  for (const Field& f : fields) {
    // A field documented at word 6 must sit at byte 48 on a 64-bit build; the offset is compared,
    // not the declaration order.
    EXPECT_EQ(f.offset, f.word * sizeof(void*)) << f.name << " is not at word " << f.word;
    // A field of several words claims each of them. Reserved9_15 at word 9 spans 56 bytes on a
    // 64-bit build and covers words 9 through 15. A field smaller than a word divides to zero and
    // claims nothing, so its word stays uncovered and fails below.
    for (size_t w = 0; w < f.bytes / sizeof(void*); ++w) {
      // Keeps a field that runs past the record's end from writing outside the vector; that case
      // already fails the size or offset check.
      if (f.word + w < words) ++covered[f.word + w];
    }
  }
  // Exactly one claim per word. A 0 means no listed field covers the word, for example a field
  // left out of the list. A 2 means two listed fields claim the same word.
  for (size_t w = 0; w < words; ++w) EXPECT_EQ(covered[w], 1) << "word " << w;
}

// Builds a Field from the member's stringized name, its offsetof and its sizeof. Record::name
// works inside sizeof because sizeof does not evaluate its operand, so no object is needed.
#define ZPD_FIELD(Record, name, word) Field{#name, offsetof(Record, name), sizeof(Record::name), word}

TEST(RecordWordsTest, HandlerTablesKeepTheDocumentedWords) {
  ExpectWords("ToolCallbacks", sizeof(ToolCallbacks), 23,
              {ZPD_FIELD(ToolCallbacks, size, 0),           ZPD_FIELD(ToolCallbacks, owner, 1),
               ZPD_FIELD(ToolCallbacks, Reserved2, 2),      ZPD_FIELD(ToolCallbacks, Reserved3, 3),
               ZPD_FIELD(ToolCallbacks, OnActivate, 4),     ZPD_FIELD(ToolCallbacks, OnDeactivate, 5),
               ZPD_FIELD(ToolCallbacks, OnKeyDown, 6),      ZPD_FIELD(ToolCallbacks, OnKeyUp, 7),
               ZPD_FIELD(ToolCallbacks, OnChar, 8),         ZPD_FIELD(ToolCallbacks, Reserved9, 9),
               ZPD_FIELD(ToolCallbacks, IsAvailable, 10),   ZPD_FIELD(ToolCallbacks, OnLButtonDown, 11),
               ZPD_FIELD(ToolCallbacks, OnLButtonUp, 12),   ZPD_FIELD(ToolCallbacks, OnLButtonDblClk, 13),
               ZPD_FIELD(ToolCallbacks, OnMouseMove, 14),   ZPD_FIELD(ToolCallbacks, OnRButtonDown, 15),
               ZPD_FIELD(ToolCallbacks, OnContextMenu, 16), ZPD_FIELD(ToolCallbacks, Reserved17, 17),
               ZPD_FIELD(ToolCallbacks, IsBusy, 18),        ZPD_FIELD(ToolCallbacks, Reserved19, 19),
               ZPD_FIELD(ToolCallbacks, IsTracking, 20),    ZPD_FIELD(ToolCallbacks, Reserved21, 21),
               ZPD_FIELD(ToolCallbacks, Reserved22, 22)});
  // Fourteen single-word fields with no multi-word gaps, so a wrong word number shows as both an
  // offset failure and a coverage failure.
  ExpectWords("ObjectHandlerCallbacks", sizeof(ObjectHandlerCallbacks), 14,
              {ZPD_FIELD(ObjectHandlerCallbacks, size, 0),           ZPD_FIELD(ObjectHandlerCallbacks, owner, 1),
               ZPD_FIELD(ObjectHandlerCallbacks, GetName, 2),        ZPD_FIELD(ObjectHandlerCallbacks, FindAt, 3),
               ZPD_FIELD(ObjectHandlerCallbacks, OnLButtonDown, 4),  ZPD_FIELD(ObjectHandlerCallbacks, OnLButtonUp, 5),
               ZPD_FIELD(ObjectHandlerCallbacks, OnLButtonDblClk, 6), ZPD_FIELD(ObjectHandlerCallbacks, OnMouseMove, 7),
               ZPD_FIELD(ObjectHandlerCallbacks, OnRButtonDown, 8),  ZPD_FIELD(ObjectHandlerCallbacks, OnRButtonUp, 9),
               ZPD_FIELD(ObjectHandlerCallbacks, IsTracking, 10),    ZPD_FIELD(ObjectHandlerCallbacks, HideTip, 11),
               ZPD_FIELD(ObjectHandlerCallbacks, Reserved12, 12),    ZPD_FIELD(ObjectHandlerCallbacks, Reserved13, 13)});
  // These names mirror ObjectHandlerCallbacks but sit one word later. Two reserved words at 3 and
  // 4 push OnLButtonDown to word 5 instead of 4, so the two records cannot share a layout.
  ExpectWords("CaptureHandlerCallbacks", sizeof(CaptureHandlerCallbacks), 12,
              {ZPD_FIELD(CaptureHandlerCallbacks, size, 0), ZPD_FIELD(CaptureHandlerCallbacks, owner, 1),
               ZPD_FIELD(CaptureHandlerCallbacks, GetName, 2), ZPD_FIELD(CaptureHandlerCallbacks, Reserved3, 3),
               ZPD_FIELD(CaptureHandlerCallbacks, Reserved4, 4), ZPD_FIELD(CaptureHandlerCallbacks, OnLButtonDown, 5),
               ZPD_FIELD(CaptureHandlerCallbacks, OnLButtonUp, 6),
               ZPD_FIELD(CaptureHandlerCallbacks, OnLButtonDblClk, 7),
               ZPD_FIELD(CaptureHandlerCallbacks, OnMouseMove, 8), ZPD_FIELD(CaptureHandlerCallbacks, OnRButtonDown, 9),
               ZPD_FIELD(CaptureHandlerCallbacks, OnRButtonUp, 10), ZPD_FIELD(CaptureHandlerCallbacks, IsTracking, 11)});
  // Words 13 to 17 are listed as five separate single-word fields, so each must be exactly one
  // word wide.
  ExpectWords(
      "SelectionHandlerCallbacks", sizeof(SelectionHandlerCallbacks), 24,
      {ZPD_FIELD(SelectionHandlerCallbacks, size, 0),          ZPD_FIELD(SelectionHandlerCallbacks, owner, 1),
       ZPD_FIELD(SelectionHandlerCallbacks, GetName, 2),       ZPD_FIELD(SelectionHandlerCallbacks, CanSelectAll, 3),
       ZPD_FIELD(SelectionHandlerCallbacks, SelectAll, 4),     ZPD_FIELD(SelectionHandlerCallbacks, CanDelete, 5),
       ZPD_FIELD(SelectionHandlerCallbacks, Delete, 6),        ZPD_FIELD(SelectionHandlerCallbacks, CanCopy, 7),
       ZPD_FIELD(SelectionHandlerCallbacks, Copy, 8),          ZPD_FIELD(SelectionHandlerCallbacks, CanCut, 9),
       ZPD_FIELD(SelectionHandlerCallbacks, Cut, 10),          ZPD_FIELD(SelectionHandlerCallbacks, CanPaste, 11),
       ZPD_FIELD(SelectionHandlerCallbacks, Paste, 12),        ZPD_FIELD(SelectionHandlerCallbacks, Reserved13, 13),
       ZPD_FIELD(SelectionHandlerCallbacks, Reserved14, 14),   ZPD_FIELD(SelectionHandlerCallbacks, Reserved15, 15),
       ZPD_FIELD(SelectionHandlerCallbacks, Reserved16, 16),   ZPD_FIELD(SelectionHandlerCallbacks, Reserved17, 17),
       ZPD_FIELD(SelectionHandlerCallbacks, OnKeyDown, 18),    ZPD_FIELD(SelectionHandlerCallbacks, OnKeyUp, 19),
       ZPD_FIELD(SelectionHandlerCallbacks, Reserved20, 20),   ZPD_FIELD(SelectionHandlerCallbacks, IsBusy, 21),
       ZPD_FIELD(SelectionHandlerCallbacks, CanSelectNone, 22), ZPD_FIELD(SelectionHandlerCallbacks, SelectNone, 23)});
  // Four multi-word fields fill the gaps: 2 to 3, 9 to 15, 22 to 34 and 36 to 39. Counting 2 + 2 +
  // 5 + 7 + 6 + 13 + 1 + 4 + 1 gives the 41 words, so each span's size must match its documented
  // width exactly.
  ExpectWords("PageViewHandlerCallbacks", sizeof(PageViewHandlerCallbacks), 41,
              {ZPD_FIELD(PageViewHandlerCallbacks, size, 0),
               ZPD_FIELD(PageViewHandlerCallbacks, owner, 1),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved2_3, 2),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentActivated, 4),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentWillClose, 5),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentWillSave, 6),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved7, 7),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentPagesChanged, 8),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved9_15, 9),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDrawDocView, 16),
               ZPD_FIELD(PageViewHandlerCallbacks, OnPageViewsChanged, 17),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved18, 18),
               ZPD_FIELD(PageViewHandlerCallbacks, OnZoomChanged, 19),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved20, 20),
               ZPD_FIELD(PageViewHandlerCallbacks, OnRotationChanged, 21),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved22_34, 22),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentQuerySave, 35),
               ZPD_FIELD(PageViewHandlerCallbacks, Reserved36_39, 36),
               ZPD_FIELD(PageViewHandlerCallbacks, OnDocumentAboutToSave, 40)});
  // Two spans carry most of the record: words 2 to 5 and 7 to 16. Together with the four single
  // words, that makes 2 + 4 + 1 + 10 + 1 = 18.
  ExpectWords("AppEventCallbacks", sizeof(AppEventCallbacks), 18,
              {ZPD_FIELD(AppEventCallbacks, size, 0), ZPD_FIELD(AppEventCallbacks, owner, 1),
               ZPD_FIELD(AppEventCallbacks, Reserved2_5, 2), ZPD_FIELD(AppEventCallbacks, OnObjectDestroying, 6),
               ZPD_FIELD(AppEventCallbacks, Reserved7_16, 7), ZPD_FIELD(AppEventCallbacks, OnUserInterfaceReady, 17)});
}

TEST(RecordWordsTest, ViewPaneAndPanelRecordsKeepTheirWords) {
  // Reserved4_5 covers two words, so OnCommand lands on word 6.
  ExpectWords("ViewPaneCallbacks", sizeof(ViewPaneCallbacks), 18,
              {ZPD_FIELD(ViewPaneCallbacks, size, 0), ZPD_FIELD(ViewPaneCallbacks, owner, 1),
               ZPD_FIELD(ViewPaneCallbacks, CreateWindow, 2), ZPD_FIELD(ViewPaneCallbacks, GetName, 3),
               ZPD_FIELD(ViewPaneCallbacks, Reserved4_5, 4), ZPD_FIELD(ViewPaneCallbacks, OnCommand, 6),
               ZPD_FIELD(ViewPaneCallbacks, Move, 7), ZPD_FIELD(ViewPaneCallbacks, Reserved8, 8),
               ZPD_FIELD(ViewPaneCallbacks, OnZoom, 9), ZPD_FIELD(ViewPaneCallbacks, Reserved10, 10),
               ZPD_FIELD(ViewPaneCallbacks, Show, 11), ZPD_FIELD(ViewPaneCallbacks, Reserved12, 12),
               ZPD_FIELD(ViewPaneCallbacks, Reserved13, 13), ZPD_FIELD(ViewPaneCallbacks, Reserved14, 14),
               ZPD_FIELD(ViewPaneCallbacks, Focus, 15), ZPD_FIELD(ViewPaneCallbacks, OnMouseWheel, 16),
               ZPD_FIELD(ViewPaneCallbacks, Reserved17, 17)});
  // Here Create sits at word 6 and Resize at 9, with reserved words 7 and 8 between them.
  ExpectWords("PanelCallbacks", sizeof(PanelCallbacks), 12,
              {ZPD_FIELD(PanelCallbacks, size, 0), ZPD_FIELD(PanelCallbacks, owner, 1),
               ZPD_FIELD(PanelCallbacks, GetName, 2), ZPD_FIELD(PanelCallbacks, GetTitle, 3),
               ZPD_FIELD(PanelCallbacks, GetCaption, 4), ZPD_FIELD(PanelCallbacks, Reserved5, 5),
               ZPD_FIELD(PanelCallbacks, Create, 6), ZPD_FIELD(PanelCallbacks, Reserved7, 7),
               ZPD_FIELD(PanelCallbacks, Reserved8, 8), ZPD_FIELD(PanelCallbacks, Resize, 9), ZPD_FIELD(PanelCallbacks, Destroy, 10),
               ZPD_FIELD(PanelCallbacks, Enable, 11)});
}

TEST(RecordWordsTest, PanelBarAndUndoRecordsKeepTheDocumentedWords) {
  ExpectWords("PropertyProviderCallbacks", sizeof(PropertyProviderCallbacks), 12,
              {ZPD_FIELD(PropertyProviderCallbacks, size, 0), ZPD_FIELD(PropertyProviderCallbacks, owner, 1),
               ZPD_FIELD(PropertyProviderCallbacks, GetDocument, 2),
               ZPD_FIELD(PropertyProviderCallbacks, CountObjects, 3),
               ZPD_FIELD(PropertyProviderCallbacks, GetObject, 4),
               ZPD_FIELD(PropertyProviderCallbacks, GetTypeNames, 5),
               ZPD_FIELD(PropertyProviderCallbacks, Reserved6, 6), ZPD_FIELD(PropertyProviderCallbacks, Reserved7, 7),
               ZPD_FIELD(PropertyProviderCallbacks, CanEdit, 8), ZPD_FIELD(PropertyProviderCallbacks, GetTitle, 9),
               ZPD_FIELD(PropertyProviderCallbacks, Reserved10, 10),
               ZPD_FIELD(PropertyProviderCallbacks, Reserved11, 11)});
  // A three-word record whose only callback, Release, follows size and owner.
  ExpectWords("PropertyProviderRelease", sizeof(PropertyProviderRelease), 3,
              {ZPD_FIELD(PropertyProviderRelease, size, 0), ZPD_FIELD(PropertyProviderRelease, owner, 1),
               ZPD_FIELD(PropertyProviderRelease, Release, 2)});
  ExpectWords("PropertyPageCallbacks", sizeof(PropertyPageCallbacks), 13,
              {ZPD_FIELD(PropertyPageCallbacks, size, 0),          ZPD_FIELD(PropertyPageCallbacks, owner, 1),
               ZPD_FIELD(PropertyPageCallbacks, Reserved2, 2),     ZPD_FIELD(PropertyPageCallbacks, GetTitle, 3),
               ZPD_FIELD(PropertyPageCallbacks, GetId, 4),         ZPD_FIELD(PropertyPageCallbacks, Reserved5, 5),
               ZPD_FIELD(PropertyPageCallbacks, IsApplicable, 6),  ZPD_FIELD(PropertyPageCallbacks, Refresh, 7),
               ZPD_FIELD(PropertyPageCallbacks, GetWindow, 8),     ZPD_FIELD(PropertyPageCallbacks, Reserved9, 9),
               ZPD_FIELD(PropertyPageCallbacks, Create, 10),       ZPD_FIELD(PropertyPageCallbacks, Reserved11, 11),
               ZPD_FIELD(PropertyPageCallbacks, Reserved12, 12)});
  // Reserved17_18 spans two words, so OnWordSpace is at 19, not 18.
  ExpectWords("FormatBarCallbacks", sizeof(FormatBarCallbacks), 26,
              {ZPD_FIELD(FormatBarCallbacks, size, 0),           ZPD_FIELD(FormatBarCallbacks, owner, 1),
               ZPD_FIELD(FormatBarCallbacks, OnFontName, 2),     ZPD_FIELD(FormatBarCallbacks, OnFontSize, 3),
               ZPD_FIELD(FormatBarCallbacks, OnTextColor, 4),    ZPD_FIELD(FormatBarCallbacks, OnStrokeColor, 5),
               ZPD_FIELD(FormatBarCallbacks, OnFillColor, 6),    ZPD_FIELD(FormatBarCallbacks, OnBold, 7),
               ZPD_FIELD(FormatBarCallbacks, OnItalic, 8),       ZPD_FIELD(FormatBarCallbacks, OnTextAlign, 9),
               ZPD_FIELD(FormatBarCallbacks, OnCharSpace, 10),   ZPD_FIELD(FormatBarCallbacks, OnHorzScale, 11),
               ZPD_FIELD(FormatBarCallbacks, OnLineSpacing, 12), ZPD_FIELD(FormatBarCallbacks, OnUnderline, 13),
               ZPD_FIELD(FormatBarCallbacks, OnStrikeOut, 14),   ZPD_FIELD(FormatBarCallbacks, OnSuperscript, 15),
               ZPD_FIELD(FormatBarCallbacks, OnSubscript, 16),   ZPD_FIELD(FormatBarCallbacks, Reserved17_18, 17),
               ZPD_FIELD(FormatBarCallbacks, OnWordSpace, 19),
               ZPD_FIELD(FormatBarCallbacks, OnAlign, 20),       ZPD_FIELD(FormatBarCallbacks, OnCenter, 21),
               ZPD_FIELD(FormatBarCallbacks, OnDistribute, 22),  ZPD_FIELD(FormatBarCallbacks, IsArrangeEnabled, 23),
               ZPD_FIELD(FormatBarCallbacks, IsEnabled24, 24),   ZPD_FIELD(FormatBarCallbacks, IsEnabled25, 25)});
  ExpectWords("OpacityControlCallbacks", sizeof(OpacityControlCallbacks), 6,
              {ZPD_FIELD(OpacityControlCallbacks, size, 0), ZPD_FIELD(OpacityControlCallbacks, owner, 1),
               ZPD_FIELD(OpacityControlCallbacks, Reserved2, 2), ZPD_FIELD(OpacityControlCallbacks, OnOpacity, 3),
               ZPD_FIELD(OpacityControlCallbacks, Reserved4, 4), ZPD_FIELD(OpacityControlCallbacks, Reserved5, 5)});
  // Word 1 is item rather than owner, but it must still fill exactly one word.
  ExpectWords("UndoItemCallbacks", sizeof(UndoItemCallbacks), 5,
              {ZPD_FIELD(UndoItemCallbacks, size, 0), ZPD_FIELD(UndoItemCallbacks, item, 1),
               ZPD_FIELD(UndoItemCallbacks, Undo, 2), ZPD_FIELD(UndoItemCallbacks, Redo, 3),
               ZPD_FIELD(UndoItemCallbacks, Release, 4)});
  // Word 1 here is data; the three callbacks follow at 2, 3 and 4.
  ExpectWords("FileReadCallbacks", sizeof(FileReadCallbacks), 5,
              {ZPD_FIELD(FileReadCallbacks, size, 0), ZPD_FIELD(FileReadCallbacks, data, 1),
               ZPD_FIELD(FileReadCallbacks, Read, 2), ZPD_FIELD(FileReadCallbacks, GetSize, 3),
               ZPD_FIELD(FileReadCallbacks, Release, 4)});
}

// The binding header's static_asserts check only the sizes of these records, so two swapped fields
// there would still pass them; this checks each field's word.
TEST(RecordWordsTest, BindingRecordsKeepTheDocumentedWords) {
  ExpectWords("HostAccessor", sizeof(HostAccessor), 2,
              {ZPD_FIELD(HostAccessor, size, 0), ZPD_FIELD(HostAccessor, Get, 1)});
  ExpectWords("HostSetupTable", sizeof(HostSetupTable), 6,
              {ZPD_FIELD(HostSetupTable, size, 0), ZPD_FIELD(HostSetupTable, host_version, 1),
               ZPD_FIELD(HostSetupTable, TakeHandshake, 2), ZPD_FIELD(HostSetupTable, GetAccessor, 3),
               ZPD_FIELD(HostSetupTable, GetPlugInId, 4), ZPD_FIELD(HostSetupTable, TakeVersion, 5)});
  // Name at word 3, init at 6 and exit at 7, with reserved words at 2, 4 and 5 between them.
  ExpectWords("PlugInInfoRecord", sizeof(PlugInInfoRecord), 8,
              {ZPD_FIELD(PlugInInfoRecord, size, 0), ZPD_FIELD(PlugInInfoRecord, host_version, 1),
               ZPD_FIELD(PlugInInfoRecord, reserved2, 2), ZPD_FIELD(PlugInInfoRecord, name, 3),
               ZPD_FIELD(PlugInInfoRecord, reserved4, 4), ZPD_FIELD(PlugInInfoRecord, reserved5, 5),
               ZPD_FIELD(PlugInInfoRecord, init, 6), ZPD_FIELD(PlugInInfoRecord, exit, 7)});
}

#undef ZPD_FIELD

}  // namespace
