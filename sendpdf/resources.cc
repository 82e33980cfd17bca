#include "sendpdf/resources.h"

namespace sendpdf {
namespace {

const platform::ModuleString kStrings[] = {
    {IDS_CONVERT_TO_PDF, u"Convert to PDF in Zelvo KestravPDF"},
    {IDS_COMBINE_FILES, u"Combine supported files in Zelvo KestravPDF..."},
};

// Menu images, 16 by 16: a page with a red band, and two pages combined.
const platform::ModulePaletteEntry kPalette[] = {
    {'.', 0xF0F0F0}, {'k', 0x404040}, {'w', 0xFFFFFF}, {'r', 0xC8281E}};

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

const platform::ModuleBitmap kBitmaps[] = {
    {IDB_CONVERT_TO_PDF, 16, 16, kConvertRows, kPalette, sizeof kPalette / sizeof kPalette[0]},
    {IDB_COMBINE_FILES, 16, 16, kCombineRows, kPalette, sizeof kPalette / sizeof kPalette[0]},
};

const platform::ModuleDefinition kModule = {kStrings, sizeof kStrings / sizeof kStrings[0], kBitmaps,
                                            sizeof kBitmaps / sizeof kBitmaps[0]};

}  // namespace

platform::ModuleInstance SendpdfInstance() { return &kModule; }

}  // namespace sendpdf
