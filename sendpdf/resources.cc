/*
 * Holds the extension's fallback menu texts and its two 16 by 16 menu images in a static resource
 * module. Its address is answered as the instance handle. Each image is 16 rows of 16 characters,
 * and each character picks a colour from the shared palette, so every character used in a row
 * needs a palette entry.
 */
#include "sendpdf/resources.h"

namespace sendpdf {
namespace {

const platform::StringResource kStrings[] = {
    {IDS_CONVERT_TO_PDF, u"Convert to PDF in Zelvo KestravPDF"},
    {IDS_COMBINE_FILES, u"Combine supported files in Zelvo KestravPDF..."},
};

// Menu images, 16 by 16: a page with a red band, and two pages combined.
const platform::PaletteEntry kPalette[] = {
    {'.', 0xFFF0F0F0}, {'k', 0xFF404040}, {'w', 0xFFFFFFFF}, {'r', 0xFFC8281E}};
constexpr size_t kPaletteSize = sizeof kPalette / sizeof kPalette[0];

const char* const kConvertRows[] = {
    "................", "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwwwwwwwkwk...",
    "..kwwwwwwwkkkk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..krrrrrrrrrrk..",
    "..krwwrwwrwwrk..", "..krrrrrrrrrrk..", "..kwwwwwwwwwwk..", "..kwkkkkkkkkwk..",
    "..kwwwwwwwwwwk..", "..kwkkkkkkkkwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..",
};

const char* const kCombineRows[] = {
    "................", "kkkkkkkk........", "kwwwwwwk........", "kwkkkkwk........",
    "kwwwwwwk........", "kwkkkkkkkkkkk...", "kwwwwkwwwwwwkk..", "kwkkkkwrrrrwkwk.",
    "kwwwwkwrrrrwkkkk", "kkkkkkwwwwwwwwwk", ".....kwkkkkkkkwk", ".....kwwwwwwwwwk",
    ".....kwkkkkkkkwk", ".....kwwwwwwwwwk", ".....kwwwwwwwwwk", ".....kkkkkkkkkkk",
};

// Both images share one palette, and each width and height must match the row length and row count
// above.
const platform::BitmapResource kBitmaps[] = {
    {IDB_CONVERT_TO_PDF, {16, 16, kConvertRows, kPalette, kPaletteSize}},
    {IDB_COMBINE_FILES, {16, 16, kCombineRows, kPalette, kPaletteSize}},
};

const platform::ResourceModule kModule = {
    "sendpdf", kStrings, sizeof kStrings / sizeof kStrings[0], nullptr, 0, kBitmaps,
    sizeof kBitmaps / sizeof kBitmaps[0], nullptr, 0, nullptr, 0};

}  // namespace

// The module is a static table, so the handle stays valid for the whole run.
platform::ModuleInstance SendpdfInstance() { return &kModule; }

}  // namespace sendpdf
