#include "pagewright/text/text_records.h"

namespace pagewright {
namespace {

// Into the target's own record, or into one made by copy construction (which
// resets the character properties a CVTSecProps embeds). Nothing without a
// source record.
template <class T>
void CopyRecordInto(std::unique_ptr<T>& target, const std::unique_ptr<T>& source) {
  if (!source) return;
  if (target) {
    *target = *source;
  } else {
    target = std::make_unique<T>(*source);
  }
}

}  // namespace

CVTWordInfo::CVTWordInfo(char16_t word, int32_t word_charset, const CVTWordProps* word_props)
    : character(word), charset(word_charset) {
  if (word_props) props = std::make_unique<CVTWordProps>(*word_props);
}

CVTWordInfo::CVTWordInfo(const CVTWordInfo& other) { *this = other; }

CVTWordInfo& CVTWordInfo::operator=(const CVTWordInfo& other) {
  if (this == &other) return *this;
  CopyRecordInto(props, other.props);
  character = other.character;
  charset = other.charset;
  rotated = other.rotated;
  whole = other.whole;
  return *this;
}

int32_t CLines::Add(const CVTLineInfo& info) {
  if (count_ == lines_.GetSize()) {
    auto line = std::make_unique<CLine>();
    line->info = info;
    lines_.Add(std::move(line));
  } else {
    lines_.GetAt(count_)->info = info;
  }
  return count_++;
}

void CLines::Clear() {
  if (lines_.GetSize() > count_) lines_.RemoveRange(count_, lines_.GetSize() - 1);
}

CVTSectionInfo& CVTSectionInfo::operator=(const CVTSectionInfo& other) {
  if (this == &other) return *this;
  CopyRecordInto(sec_props, other.sec_props);
  CopyRecordInto(word_props, other.word_props);
  rect = other.rect;
  line_count = other.line_count;
  return *this;
}

}  // namespace pagewright
