// The select tool's client of the host's format bar and opacity control:
// changes made in them go to the selected objects, and after every
// selection or property change the bar, the ribbon's line-width list and
// line-style gallery and the opacity control show the selection's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"

namespace pagewright {

class CPagewrightApp;
class IApp;

// The two client records the select tool registers when it is activated.
void FillFormatBarCallbacks(CPagewrightApp* app, FormatBarCallbacks* table);
void FillOpacityControlCallbacks(CPagewrightApp* app, OpacityControlCallbacks* table);

void UpdateFormatControls(CPagewrightApp* app);
// Shows the font in the bar, adding a family the list lacks; answers
// whether the system has the face (item 7's state), 0 without a bar.
int32_t SelectFormatBarFont(CPagewrightApp* app, const std::u16string& name);
void RememberFormatBarFont(CPagewrightApp* app, const std::u16string& name);
// The same on a given bar for any client: the family the list lacks is
// added to it and appended to *added, the client's list of added names.
int32_t ShowFontInBar(ZPD_FormatBar bar, const std::u16string& name, std::vector<std::u16string>* added);
void ShowValueRangeMessage(CPagewrightApp* app, double low, double high);
// The same over a window, for another client of the bar.
void ShowValueRangeMessage(IApp* service, ZPD_Window window, double low, double high);
// Ribbon mode only: the line-width list's and line-style gallery's item.
void SelectLineWidthItem(int32_t index);
void SelectLineStyleItem(int32_t index);

// The callbacks, by word.
void FormatBarClient_OnFontName(void* owner, const char16_t* name);
void FormatBarClient_OnFontSize(void* owner, float size);
void FormatBarClient_OnTextColor(void* owner, uint32_t color);
void FormatBarClient_OnStrokeColor(void* owner, uint32_t color, float none);
void FormatBarClient_OnFillColor(void* owner, uint32_t color, float none);
void FormatBarClient_OnBold(void* owner, float bold);
void FormatBarClient_OnItalic(void* owner, float italic);
void FormatBarClient_OnCharSpace(void* owner, float space);
void FormatBarClient_OnHorzScale(void* owner, int32_t percent);
void FormatBarClient_OnWordSpace(void* owner, float space);
void FormatBarClient_OnAlign(void* owner, int32_t how);
void FormatBarClient_OnCenter(void* owner, int32_t how);
void FormatBarClient_OnDistribute(void* owner, int32_t how);
int FormatBarClient_IsArrangeEnabled(void* owner, int32_t kind, int32_t* enabled);
int FormatBarClient_IsEnabled(void* owner, int32_t* enabled);
void OpacityClient_OnOpacity(void* owner, int32_t percent);

}  // namespace pagewright
