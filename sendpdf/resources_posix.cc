/*
 * Gives the extension its resources on POSIX builds. The menu texts and images sit in a static
 * module shaped like the one in resources.cc, with the texts taken from the shared ZV_TEXT_
 * macros. The two registry scripts are the compiled tables that sendpdf_module.cc defines. Nothing
 * is loaded at run time, so the script holder goes unused here.
 */
#include "sendpdf/resources.h"

#include "sendpdf/sendpdf_module.h"

namespace sendpdf {
namespace {

// The empty u"" prefix turns each narrow literal the macro expands to into a UTF-16 literal by
// concatenation.
const platform::StringResource kStrings[] = {
    {IDS_CONVERT_TO_PDF, u"" ZV_TEXT_CONVERT_TO_PDF},
    {IDS_COMBINE_FILES, u"" ZV_TEXT_COMBINE_FILES},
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

const platform::BitmapResource kBitmaps[] = {
    {IDB_CONVERT_TO_PDF, {16, 16, kConvertRows, kPalette, kPaletteSize}},
    {IDB_COMBINE_FILES, {16, 16, kCombineRows, kPalette, kPaletteSize}},
};

const platform::ResourceModule kModule = {
    "sendpdf", kStrings, sizeof kStrings / sizeof kStrings[0], nullptr, 0, kBitmaps,
    sizeof kBitmaps / sizeof kBitmaps[0], nullptr, 0, nullptr, 0};

}  // namespace

platform::ModuleInstance SendpdfInstance() { return &kModule; }

bool GetRegistryScript(uint32_t id, platform::LoadedRegistryScript*, platform::RegistryScript* script) {
  // Only the class script and the application id script exist; any other id answers false and
  // leaves the script untouched.
  if (id != ZV_IDR_CLASS_SCRIPT && id != ZV_IDR_APPID_SCRIPT) return false;
  *script = id == ZV_IDR_CLASS_SCRIPT ? kClassScript : kAppIdScript;
  return true;
}

}  // namespace sendpdf
