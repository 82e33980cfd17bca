/*
 * Builds logical fonts from descriptions after normalizing the face name, and keeps one
 * process-wide count of live fonts. Each constructor raises the count, each destructor lowers it,
 * and LiveLogicalFonts reports it.
 */
#include "platform/logical_font.h"

#include <atomic>

namespace platform {
namespace {

// Changed atomically, so fonts made and deleted at the same time still leave an exact count.
std::atomic<int32_t> g_live_fonts{0};

}  // namespace

bool LogicalFontDescription::operator==(const LogicalFontDescription& other) const {
  return height == other.height && width == other.width && escapement == other.escapement &&
         orientation == other.orientation && weight == other.weight && italic == other.italic &&
         underline == other.underline && strike_out == other.strike_out && charset == other.charset &&
         out_precision == other.out_precision && clip_precision == other.clip_precision &&
         quality == other.quality && pitch_and_family == other.pitch_and_family && face_name == other.face_name;
}

std::unique_ptr<LogicalFont> LogicalFont::Create(const LogicalFontDescription& description) {
  LogicalFontDescription made = description;
  // The cut at the first zero runs before the length cut. u"Arial\0xyz" becomes u"Arial", and a
  // 40-character name keeps its first 31 characters.
  const size_t end = made.face_name.find(u'\0');
  if (end != std::u16string::npos) made.face_name.resize(end);
  if (made.face_name.size() > kLogFontFaceSize - 1) made.face_name.resize(kLogFontFaceSize - 1);
  // The check comes after both cuts, so a name that starts with a zero is refused as well.
  if (made.face_name.empty()) return nullptr;
  return std::unique_ptr<LogicalFont>(new LogicalFont(made));
}

LogicalFont::LogicalFont(const LogicalFontDescription& description) : description_(description) {
  g_live_fonts.fetch_add(1);
}

LogicalFont::~LogicalFont() { g_live_fonts.fetch_sub(1); }

int32_t LiveLogicalFonts() { return g_live_fonts.load(); }

}  // namespace platform
