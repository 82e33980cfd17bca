// The page-view handler: after the host has painted a document view, the
// select tool's frames, grips, centre mark, hover frame, drag preview and
// drag mark are drawn over it; document and view changes reset the
// selection.
#pragma once

#include <cstdint>

#include "pagewright/host/host_records.h"
#include "pagewright/host/host_types.h"
#include "pagewright/shell/page_geometry.h"
#include "platform/device_context.h"

namespace pagewright {

class CPagewrightApp;

// The handler's callbacks (owner: the application object).
intptr_t SelectionView_FollowDocument(void* owner, ZPD_Document document);
int SelectionView_DocumentReset(void* owner, ZPD_Document document);
intptr_t SelectionView_DocumentResetIfActive(void* owner, ZPD_Document document);
intptr_t SelectionView_DocumentResetWithFormatBar(void* owner, ZPD_Document document);
void SelectionView_Draw(void* owner, ZPD_DocView view, ZPD_DeviceContext dc);
void SelectionView_Reset(void* owner);

// Colours of the drawing (0x00BBGGRR), and what hover frames and the centre
// mark are XORed with.
inline constexpr platform::ColorRef kSelectionColor = 0xAD6D2E;
inline constexpr platform::ColorRef kMarkXor = 0xAA8866;
// The preview's colours (0xAARRGGBB), those of the drag mark.
inline constexpr uint32_t kPreviewOutline = 0xFF759DB8;
inline constexpr uint32_t kPreviewArea = 0x329BC5CE;
inline constexpr uint32_t kPreviewShadingArea = 0x7D759DB8;

// A frame (hollow, with a solid pen of that width, 0 meaning 1) or a grip
// (filled) over the rectangle, round as an ellipse; a filled round mark also
// has a black dot in its middle. A rectangle without width or height is
// widened by a pixel on both sides first.
enum class Fill { Hollow, Filled };
enum class Shape { Square, Round };
void DrawFrameOrGrip(platform::DeviceContext& dc, const HostDeviceRect& rect, platform::ColorRef color, Fill fill,
                     int32_t pen_width, Shape shape);
void DrawDashedLine(platform::DeviceContext& dc, DevicePoint from, DevicePoint to, platform::ColorRef color,
                    int32_t pen_width);

// Draws the object as it would look after the page-space matrix `t`, on the
// device context through the display matrix `d` of the page view it goes to.
void DrawObjectPreview(ZPD_PageObject object, const HostMatrixRecord& t, ZPD_DeviceContext dc,
                       const HostMatrixRecord& d);

}  // namespace pagewright
