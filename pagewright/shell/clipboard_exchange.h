// Copy and paste of page objects through the clipboard: the exchange format
// "Zelvo PageObject Exchange v6.1" (a host archive: source page view, count,
// source rotation, selection box, objects), and the plain text and bitmaps
// other programs leave there, handed to the text and image modules.
//
// The exchange data is outside data: any program can put bytes under that
// name. The reader checks the whole header before it changes anything, stops
// at the end of the data whatever count it claims, and never uses the stored
// page view but to compare it with the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"
#include "platform/user_objects.h"

namespace pagewright {

class CPagewrightApp;

inline constexpr char16_t kExchangeFormatName[] = u"Zelvo PageObject Exchange v6.1";
inline constexpr uint32_t kPasteObjectsTitle = 7145;  // "Paste Objects"

// The registered number of the exchange format.
uint32_t ExchangeFormat();

// Puts the selection on the clipboard in the exchange format, beside what
// other formats it holds. Nothing without a selection, an archive, or a
// clipboard that opens.
void CopySelectionToClipboard(CPagewrightApp* app);
// 1 when the clipboard offers the exchange format, Unicode text or a bitmap.
int32_t CanPasteFromClipboard(CPagewrightApp* app);
// Pastes into the document's current page view, which becomes current; the
// selection is emptied first and then holds what was pasted.
void PasteFromClipboard(CPagewrightApp* app, ZPD_Document document);

// The three forms of paste.
void ReadPageObjectExchange(CPagewrightApp* app, ZPD_PageView view, const uint8_t* data, size_t size);
void PasteText(CPagewrightApp* app, ZPD_PageView view, const std::u16string& text);
void PasteBitmap(CPagewrightApp* app, ZPD_PageView view, platform::BitmapHandle bitmap);
// Where a text or bitmap paste lands: the stored paste point, else the
// page's centre on screen; the page's top-left when outside the page.
DevicePoint GetPastePoint(CPagewrightApp* app, ZPD_PageView view);

}  // namespace pagewright
