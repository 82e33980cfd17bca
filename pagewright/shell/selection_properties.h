// Property changes on the selected objects, one property at a time (line
// style, dash, colours, text spacing and scale, render mode, opacity, font
// size, the page box, clip removal), each one undo step; and the values all
// selected objects share, which the controls show. A colour or opacity
// control moved without committing makes previews that record nothing; the
// committing change then records one step from before the first preview.
#pragma once

#include <cstdint>
#include <vector>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/color_value.h"

namespace pagewright {

class CPagewrightApp;

// refresh 1: the property panel is refreshed when shown; commit 0: a preview.
void SetLineWidth(CPagewrightApp* app, float width, int32_t refresh);
void SetLineJoin(CPagewrightApp* app, int32_t join, int32_t refresh);
void SetLineCap(CPagewrightApp* app, int32_t cap, int32_t refresh);
void SetMiterLimit(CPagewrightApp* app, float limit, int32_t refresh);
void SetDashArray(CPagewrightApp* app, const std::vector<float>& dashes, int32_t refresh);
// A preset 0 to 6; other indices do nothing.
void SetDashStyle(CPagewrightApp* app, int32_t style, int32_t refresh);
void SetStrokeColor(CPagewrightApp* app, int32_t enable, int32_t model, float c1, float c2, float c3, float c4,
                    int32_t refresh, int32_t commit);
void SetFillColor(CPagewrightApp* app, int32_t enable, int32_t model, float c1, float c2, float c3, float c4,
                  int32_t refresh, int32_t commit);
void SetCharSpace(CPagewrightApp* app, float space, int32_t refresh);
void SetWordSpace(CPagewrightApp* app, float space, int32_t refresh);
void SetHorzScale(CPagewrightApp* app, int32_t percent, int32_t refresh);
void SetTextRenderMode(CPagewrightApp* app, int32_t mode, int32_t refresh);
void SetFontSize(CPagewrightApp* app, float size, int32_t refresh);
// 0 to 255.
void SetOpacity(CPagewrightApp* app, int32_t opacity, int32_t refresh, int32_t commit);
// The General page's edits: the object alone to a new page box; the left
// keeps the width, the bottom the height, the width the left edge, the
// height the bottom edge.
void SetObjectPageBox(CPagewrightApp* app, ZPD_PageObject object, const HostPageRect& box);
void SetObjectLeft(CPagewrightApp* app, ZPD_PageObject object, float x);
void SetObjectBottom(CPagewrightApp* app, ZPD_PageObject object, float y);
void SetObjectWidth(CPagewrightApp* app, ZPD_PageObject object, float width);
void SetObjectHeight(CPagewrightApp* app, ZPD_PageObject object, float height);
void RemoveClipPaths(CPagewrightApp* app);

// ---- Values the selected objects share; -1 (0 where noted) when they
// differ or nothing is selected.
float GetCommonLineWidth(const CPagewrightApp& app);
float GetCommonMiterLimit(const CPagewrightApp& app);
int32_t GetCommonLineJoin(const CPagewrightApp& app);
int32_t GetCommonLineCap(const CPagewrightApp& app);
// Appends the shared entries; nothing when the patterns differ.
void GetCommonDashArray(const CPagewrightApp& app, std::vector<float>* dashes);
// The preset of the shared pattern, -1 for another pattern, 0 when mixed.
int32_t GetCommonDashStyle(const CPagewrightApp& app);
// 1 when all agree (has_color 0 for none or a pattern), else 0.
int32_t GetCommonStrokeColor(const CPagewrightApp& app, int32_t* has_color, ColorValue* color);
int32_t GetCommonFillColor(const CPagewrightApp& app, int32_t* has_color, ColorValue* color);
int32_t GetCommonStrokeColorRef(const CPagewrightApp& app, int32_t* has_color, int32_t* model, COLORREF* color);
int32_t GetCommonFillColorRef(const CPagewrightApp& app, int32_t* has_color, int32_t* model, COLORREF* color);
int32_t GetCommonFillRGB(const CPagewrightApp& app, int32_t* has_color, COLORREF* color);
float GetCommonCharSpace(const CPagewrightApp& app);
float GetCommonWordSpace(const CPagewrightApp& app);
int32_t GetCommonHorzScale(const CPagewrightApp& app);
int32_t GetCommonTextRenderMode(const CPagewrightApp& app);
int32_t GetCommonOpacity(const CPagewrightApp& app);
float GetCommonFontHeight(const CPagewrightApp& app);
// 0 when mixed.
int32_t GetCommonClosedPath(const CPagewrightApp& app);

// ---- Dash patterns
// The preset whose entries equal the list exactly (an empty list is 0), else -1.
int32_t DashStyleFromArray(const std::vector<float>& dashes);
// The entries of preset 0 to 6; empty for others.
std::vector<float> DashPreset(int32_t style);
// Appends the count and each entry truncated toward zero, as little-endian
// 32-bit integers.
void SerializeDashArray(const std::vector<float>& dashes, std::vector<uint8_t>* bytes);

}  // namespace pagewright
