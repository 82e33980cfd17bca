/*
 * Draws the select tool's overlay on a document view after the host has painted it, and clears
 * selection state when a document or view changes. SelectionView_Draw runs only while the select
 * tool is active and only for the document's current view. In that view it draws, in order, a
 * frame for each selected object (the focus object also gets grips, a rotation icon, a centre mark
 * and a dashed line), a hover frame, the drag preview through its page view's display matrix, and
 * the drag mark. These steps read shared CPagewrightApp state: current_page_view, selection,
 * focus_object, hover_object with hover_page_view, preview, and the drag mark. The other callbacks
 * answer the active tool's handle while another tool is active; otherwise they follow the
 * document's current page view or reset through ResetSelection and ResetDocument.
 */
#include "pagewright/shell/selection_view.h"

#include <optional>
#include <vector>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/drag_mark.h"
#include "pagewright/shell/object_grips.h"
#include "pagewright/shell/page_objects.h"
#include "pagewright/shell/pagewright_app.h"
#include "pagewright/shell/select_tool.h"
#include "pagewright/text/text_preview.h"

namespace pagewright {
namespace {

// Offset from a point to the icon's top-left corner, so an icon 2 × kIconHalf pixels across is
// centred on the rotation grip.
constexpr int32_t kIconHalf = 8;
// The centre mark spans the box centre ± 3 pixels: a centre at (50, 40) gives the box {47, 37, 53,
// 43}.
constexpr int32_t kCentreMarkHalf = 3;
constexpr platform::ColorRef kBlack = 0;

// The owner handed to every callback is cast to the application object without a check.
CPagewrightApp* AppOf(void* owner) { return static_cast<CPagewrightApp*>(owner); }

// Copies the host rectangle edge by edge; no normalising, so a flipped rectangle stays flipped.
platform::Rect ToRect(const HostDeviceRect& r) { return platform::Rect{r.left, r.top, r.right, r.bottom}; }

// What words 4, 6 and 8 answer while the select tool is not active.
intptr_t ToolHandleWord() { return reinterpret_cast<intptr_t>(HostAppGetActiveTool()); }

// A null page view belongs to no view; otherwise it belongs when the host reports `view` as its
// doc view.
bool BelongsTo(ZPD_PageView page_view, ZPD_DocView view) {
  return page_view != nullptr && HostPageViewGetDocView(page_view) == view;
}

// Clears, in this order, the gesture, the current page view, the focus object, the hover object
// with its page view, the transient state and the property bitmaps.
void ResetSelection(CPagewrightApp* app) {
  // A nudge or drag running in the view ends with it, before its page view goes.
  app->AbandonGesture();
  app->SetCurrentPageView(nullptr, true);
  app->SetFocusObject(nullptr, true);
  app->SetHoverObject(nullptr, nullptr);
  app->ResetTransientState();
  app->FreePropertyBitmaps();
}

// The selection is cleared first, then the fonts held for the host document's PDF document are
// dropped.
void ResetDocument(CPagewrightApp* app, ZPD_Document document) {
  ResetSelection(app);
  app->DropDocumentFonts(HostDocGetPdfDoc(document));
}

// The rotation icon centred on the point, drawn by the host.
void DrawRotationIcon(CPagewrightApp* app, ZPD_DeviceContext dc, DevicePoint centre) {
  // A missing icon or a failed render device draws nothing; the caller still counts the rotation
  // grip as shown, so the centre mark and dashed line appear without the icon.
  const ZPD_Bitmap icon = app->GetPageViewIcon();
  if (icon == nullptr) return;
  // A render device is wrapped around the device context for this one bitmap and destroyed before
  // returning.
  const ZPD_RenderDevice device = HostWindowsDeviceNew(dc);
  if (device == nullptr) return;
  HostRenderDrawBitmap(device, icon, centre.x - kIconHalf, centre.y - kIconHalf, 0);
  HostWindowsDeviceDestroy(device);
}

// Frame of a selected object; the focus object's grips, centre mark and the
// dashed line to its rotation grip, leaving out what would fall on a
// neighbouring page view.
// `area`: the part of the view being painted, when frames wholly outside it
// may be left out (a select-all on a full page repaints small areas too).
void DrawSelectedObject(CPagewrightApp* app, ZPD_DocView view, ZPD_DeviceContext dc_handle, ZPD_PageObject object,
                        const std::optional<HostDeviceRect>& area) {
  // The handle is the platform device context itself, reinterpreted.
  platform::DeviceContext& dc = *reinterpret_cast<platform::DeviceContext*>(dc_handle);
  // The box and grips come from the app's current page view, not from `view`; the caller only gets
  // here when that page view belongs to `view`.
  const ZPD_PageView page_view = app->current_page_view;
  const HostDeviceRect box = GetObjectDeviceBox(page_view, object);
  // The focus object's grips and rotation mark reach past its frame.
  if (area && object != app->focus_object &&
      !DeviceBoxesOverlap(InflateDeviceBox(NormalizeDeviceBox(box), 2), *area)) {
    // Culling only applies to non-focus objects and only when an area is given: a box {10, 10, 20,
    // 20} inflated by 2 is {8, 8, 22, 22}, which misses an area starting at x = 30, so it is left
    // out.
    return;
  }
  // Every selected object gets a hollow square frame with a 1-pixel pen in the selection colour;
  // only the focus object goes on.
  DrawFrameOrGrip(dc, box, kSelectionColor, Fill::Hollow, 1, Shape::Square);
  if (object != app->focus_object) return;

  std::vector<HostDeviceRect> grips;
  GetObjectGrips(page_view, object, &grips);
  bool rotation_shown = false;
  DevicePoint rotation_centre{0, 0};
  // A grip whose centre lies over another page view is skipped; a centre over no page view at all
  // (null) is still drawn.
  for (size_t i = 0; i < grips.size(); ++i) {
    const DevicePoint centre = DeviceBoxCentre(grips[i]);
    const ZPD_PageView under = HostDocViewGetPageViewAtPoint(view, centre.x, centre.y);
    if (under != nullptr && under != page_view) continue;
    // Grip i is compared as number i + 2 against kGripRotation; the matching grip becomes the
    // icon, every other one a filled square.
    if (static_cast<int32_t>(i) + 2 == kGripRotation) {
      DrawRotationIcon(app, dc_handle, centre);
      rotation_shown = true;
      rotation_centre = centre;
    } else {
      DrawFrameOrGrip(dc, grips[i], kSelectionColor, Fill::Filled, 1, Shape::Square);
    }
  }
  // When the rotation grip was skipped, no centre mark or dashed line is drawn either.
  if (!rotation_shown) return;
  const DevicePoint centre = DeviceBoxCentre(box);
  const HostDeviceRect mark{centre.x - kCentreMarkHalf, centre.y - kCentreMarkHalf, centre.x + kCentreMarkHalf,
                            centre.y + kCentreMarkHalf};
  // XORing the object's fill colour with kMarkXor gives a mark colour that follows the fill; the
  // round filled shape also gets the black centre dot from DrawFrameOrGrip.
  DrawFrameOrGrip(dc, mark, GetObjectFillRGB(object) ^ kMarkXor, Fill::Filled, 1, Shape::Round);
  // The dashed line joins the frame's centre to the rotation grip's centre and leaves the dash pen
  // selected.
  DrawDashedLine(dc, centre, rotation_centre, kSelectionColor, 1);
}

// A closed figure over the box: (left, bottom) up to (left, top), across,
// down and back.
ZPD_Path NewBoxPath(const HostPageRect& box) {
  // Null when the host cannot make a path; otherwise five points, the last closing back to the
  // first corner.
  const ZPD_Path path = HostPathNew();
  if (path == nullptr) return nullptr;
  const HostPathPoint points[5] = {{box.left, box.bottom, kDragPointMoveTo},
                                   {box.left, box.top, kDragPointLineTo},
                                   {box.right, box.top, kDragPointLineTo},
                                   {box.right, box.bottom, kDragPointLineTo},
                                   {box.left, box.bottom, kDragPointLineToClose}};
  // The count is set before the points are written by index 0 to 4.
  HostPathSetPointCount(path, 5);
  for (int32_t i = 0; i < 5; ++i) HostPathSetPoint(path, i, points[i].x, points[i].y, points[i].flag);
  return path;
}

// Callers pass one of `area` and `outline` as 0, drawing fill and outline in separate passes; the
// path lives only for this call.
void DrawBoxPath(ZPD_RenderDevice device, const HostPageRect& box, const HostMatrixRecord& m, ZPD_GraphState state,
                 uint32_t area, uint32_t outline) {
  const ZPD_Path path = NewBoxPath(box);
  if (path == nullptr) return;
  // Filled with the winding rule, then destroyed whether or not the host drew anything.
  HostRenderDrawPath(device, path, m, state, area, outline, kFillModeWinding, 0, 0, 0);
  HostPathDestroy(path);
}

// Each sub-path of the object's clip path is intersected into the device's clip through `c`, page
// space to device; a sub-path whose path object can't be made is skipped, leaving the clip wider.
void ClipToObjectClipPath(ZPD_RenderDevice device, ZPD_PageObject object, const HostMatrixRecord& c) {
  if (HostPageObjectHasClipPath(object) == 0) return;
  const ZPD_ClipPath clip = HostPageObjectGetClipPath(object);
  if (clip == nullptr) return;
  const int32_t count = HostClipPathCountPaths(clip);
  for (int32_t i = 0; i < count; ++i) {
    const ZPD_Path path = HostPathNew();
    if (path == nullptr) continue;
    HostClipPathGetPath(clip, i, path);
    HostRenderClipPath(device, path, c, 1);
    HostPathDestroy(path);
  }
}

// The device clip is narrowed to the path's device box before drawing; DrawObjectPreview's save
// and restore of the render state undo it.
void DrawPathPreview(ZPD_RenderDevice device, ZPD_PageObject object, const HostMatrixRecord& m,
                     ZPD_GraphState state) {
  const ZPD_Path path = HostPathObjectGetPath(object);
  if (path == nullptr) return;
  HostPageRect bounds{0, 0, 0, 0};
  HostPathGetBoundingBox(&bounds, path);
  HostPageRect mapped{0, 0, 0, 0};
  // The path's page-space bounding box goes through `m`, the full object-to-device matrix.
  HostMatrixTransformRect(&mapped, m, bounds);
  // In device space the box's "bottom" is its upper edge.
  const HostDeviceRect clip = InflateDeviceBox(HostDeviceRect{TruncateToInt(mapped.left), TruncateToInt(mapped.bottom),
                                                              TruncateToInt(mapped.right), TruncateToInt(mapped.top)},
                                               1);
  // Truncated coordinates can cut up to a pixel off the edge; the 1-pixel inflation keeps the
  // outline inside the clip.
  HostRenderSetClipRect(device, &clip);
  // The object's own fill mode is used, unlike the box previews, which always use winding.
  HostRenderDrawPath(device, path, m, state, kPreviewArea, kPreviewOutline, HostPathObjectGetFillMode(object), 1, 0,
                     0);
}

}  // namespace

// ---- Drawing helpers

void DrawFrameOrGrip(platform::DeviceContext& dc, const HostDeviceRect& rect, platform::ColorRef color, Fill fill,
                     int32_t pen_width, Shape shape) {
  // A rectangle with no width or height is widened by a pixel on each side: left = right = 5
  // becomes 4 to 6, so a flat box still shows.
  HostDeviceRect r = rect;
  if (r.left == r.right) r.left -= 1, r.right += 1;
  if (r.top == r.bottom) r.top -= 1, r.bottom += 1;
  const platform::Rect area = ToRect(r);
  if (fill == Fill::Hollow) {
    // A width of 0 or less is drawn as 1.
    dc.SelectPen(platform::PenStyle::Solid, pen_width > 0 ? pen_width : 1, color);
    // The null brush leaves the inside unpainted, so only the outline shows.
    dc.SelectNullBrush();
    if (shape == Shape::Round) {
      dc.DrawEllipse(area);
    } else {
      dc.DrawRectangle(area);
    }
    return;
  }
  if (shape == Shape::Square) {
    // A filled square is painted with no pen, exactly the rectangle's pixels.
    dc.FillSolidRect(area, color);
    return;
  }
  // The outline is the device context's current pen.
  dc.SelectSolidBrush(color);
  dc.DrawEllipse(area);
  // A 2 × 2 black dot is painted over the ellipse's centre, taken from the widened rectangle.
  const DevicePoint centre = DeviceBoxCentre(r);
  dc.FillSolidRect(platform::Rect{centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1}, kBlack);
}

void DrawDashedLine(platform::DeviceContext& dc, DevicePoint from, DevicePoint to, platform::ColorRef color,
                    int32_t pen_width) {
  // The dash pen stays selected in the device context after the line.
  dc.SelectPen(platform::PenStyle::Dash, pen_width, color);
  dc.MoveTo(platform::Point{from.x, from.y});
  dc.LineTo(platform::Point{to.x, to.y});
}

// Nothing is drawn when no render device can be made; otherwise the device's state is saved so the
// clips set below are undone at the end.
void DrawObjectPreview(ZPD_PageObject object, const HostMatrixRecord& t, ZPD_DeviceContext dc,
                       const HostMatrixRecord& d) {
  const ZPD_RenderDevice device = HostWindowsDeviceNew(dc);
  if (device == nullptr) return;
  HostRenderSaveState(device);
  // The clip path is in page space, so it goes through t then d, without the object's own matrix.
  ClipToObjectClipPath(device, object, ConcatMatrices(t, d));

  const int32_t type = HostPageObjectGetType(object);
  const ZPD_GraphState state = HostGraphStateNew();
  // Width 0 draws the thinnest line the device can show.
  HostGraphStateSetLineWidth(state, 0);
  // A shading's state has only its width set.
  if (type != kPageObjectShading) {
    HostGraphStateSetLineCap(state, kLineCapSquare);
    HostGraphStateSetLineJoin(state, kLineJoinMiter);
  }
  // The object's matrix, then the move `t`, then the display matrix `d`; path, image and form
  // previews use this chain.
  const HostMatrixRecord m = ConcatMatrices(ConcatMatrices(GetObjectMatrix(object), t), d);
  switch (type) {
    case kPageObjectText: {
      CTextObjectDraw preview(object);
      // Text is drawn through its own edit-to-page matrix rather than the object matrix, then the
      // same t and d.
      preview.Draw(device, ConcatMatrices(ConcatMatrices(preview.GetEditToPageMatrix(), t), d));
      break;
    }
    case kPageObjectPath: DrawPathPreview(device, object, m, state); break;
    case kPageObjectImage: {
      // An image fills the unit square of its own matrix, so that square through `m` gives its
      // outline and then its translucent area.
      const HostPageRect unit{0, 0, 1, 1};
      DrawBoxPath(device, unit, m, state, 0, kPreviewOutline);
      DrawBoxPath(device, unit, m, state, kPreviewArea, 0);
      break;
    }
    case kPageObjectForm: {
      HostPageRect box{0, 0, 0, 0};
      // Without form content the box stays {0, 0, 0, 0}; only an outline is drawn.
      if (const ZPD_FormContent content = HostFormObjectGetContent(object)) HostFormContentGetBBox(&box, content);
      DrawBoxPath(device, box, m, state, 0, kPreviewOutline);
      break;
    }
    case kPageObjectShading: {
      // Its page box, moved as the object: no matrix of its own.
      HostPageRect box{0, 0, 0, 0};
      HostPageObjectGetBBox(&box, object);
      // The page box is already in page space, so only t and d apply; the shading area colour is
      // painted first, the outline over it.
      const HostMatrixRecord td = ConcatMatrices(t, d);
      DrawBoxPath(device, box, td, state, kPreviewShadingArea, 0);
      DrawBoxPath(device, box, td, state, 0, kPreviewOutline);
      break;
    }
    default: break;
  }
  // The graph state is freed and the render state restored, dropping the clip path and any clip
  // rectangle set for the path preview.
  HostGraphStateDestroy(state);
  HostRenderRestoreState(device, 1);
  HostWindowsDeviceDestroy(device);
}

// ---- The handler

void SelectionView_Draw(void* owner, ZPD_DocView view, ZPD_DeviceContext dc) {
  // Nothing is drawn for a null device context, while another tool is active, or for a view that
  // is not its document's current view.
  CPagewrightApp* app = AppOf(owner);
  if (!IsSelectToolActive(*app) || dc == nullptr) return;
  if (HostDocGetCurrentView(HostDocViewGetDocument(view)) != view) return;

  if (BelongsTo(app->current_page_view, view)) {
    // The loop reads a copy of the selection vector.
    const std::vector<ZPD_PageObject> selected = app->selection;
    // A recorded paint lists every frame's call, as tests read it.
    const platform::DeviceContext& device = *reinterpret_cast<const platform::DeviceContext*>(dc);
    // When the device context records its calls, no area is set and no frame is culled; otherwise
    // its clip box limits which frames are drawn.
    std::optional<HostDeviceRect> area;
    if (!device.recording()) {
      const platform::Rect clip = device.ClipBox();
      area = HostDeviceRect{clip.left, clip.top, clip.right, clip.bottom};
    }
    for (ZPD_PageObject object : selected) DrawSelectedObject(app, view, dc, object, area);
  }

  // A hover frame is drawn only for an object that is neither the focus nor selected, on a page
  // view of this view, in its stroke colour XOR kMarkXor.
  const ZPD_PageObject hover = app->hover_object;
  if (hover != nullptr && hover != app->focus_object && BelongsTo(app->hover_page_view, view) &&
      !app->IsSelected(hover)) {
    DrawFrameOrGrip(*reinterpret_cast<platform::DeviceContext*>(dc), GetObjectDeviceBox(app->hover_page_view, hover),
                    GetObjectStrokeRGB(hover) ^ kMarkXor, Fill::Hollow, 1, Shape::Square);
  }

  // The preview goes through its own page view's display matrix, left at identity if the host
  // fills nothing in.
  const CPagewrightApp::Preview preview = app->preview;
  if (preview.object != nullptr && BelongsTo(preview.page_view, view)) {
    HostMatrixRecord display = kIdentityMatrix;
    HostPageViewGetDisplayMatrix(&display, preview.page_view);
    DrawObjectPreview(preview.object, preview.matrix, dc, display);
  }

  // The drag mark is drawn last, over everything else, when its page view belongs to this view.
  IDragMark* mark = app->GetDragMark();
  if (BelongsTo(mark->GetPageView(), view)) mark->Draw(dc);
}

// While another tool is active it answers that tool's handle; otherwise the current page view
// follows the document's current view, left unchanged when there is no current view, and answers
// 0.
intptr_t SelectionView_FollowDocument(void* owner, ZPD_Document document) {
  CPagewrightApp* app = AppOf(owner);
  if (!IsSelectToolActive(*app)) return ToolHandleWord();
  if (const ZPD_DocView view = HostDocGetCurrentView(document)) {
    app->SetCurrentPageView(HostDocViewGetCurrentPageView(view), true);
  }
  return 0;
}

// Resets regardless of which tool is active.
int SelectionView_DocumentReset(void* owner, ZPD_Document document) {
  ResetDocument(AppOf(owner), document);
  return 0;
}

// Resets only while the select tool is active; otherwise the active tool's handle is returned and
// nothing changes.
intptr_t SelectionView_DocumentResetIfActive(void* owner, ZPD_Document document) {
  CPagewrightApp* app = AppOf(owner);
  if (!IsSelectToolActive(*app)) return ToolHandleWord();
  ResetDocument(app, document);
  return 0;
}

// In ribbon mode the format bar is hidden before the reset; the other paths do the same as the
// tool-checked reset.
intptr_t SelectionView_DocumentResetWithFormatBar(void* owner, ZPD_Document document) {
  CPagewrightApp* app = AppOf(owner);
  if (!IsSelectToolActive(*app)) return ToolHandleWord();
  if (HostAppIsRibbonMode() != 0) {
    if (ZPD_FormatBar bar = HostFormatBarGet()) HostFormatBarShow(bar, 0, 0);
  }
  ResetDocument(app, document);
  return 0;
}

// Clears the selection state only; document fonts are kept.
void SelectionView_Reset(void* owner) { ResetSelection(AppOf(owner)); }

}  // namespace pagewright
