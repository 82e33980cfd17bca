/*
 * Reads the engine iterator's word, line and section and moves their positions from edit space to
 * display space through the edit's EditToDisplay. Moves and SetAt go straight to the engine
 * iterator, so walking this iterator moves the engine's own place as well.
 */
#include "pagewright/text/edit_iterator.h"

#include "pagewright/text/text_edit.h"

namespace pagewright {

int32_t CEdit_Iterator::GetWord(CVTWord& word) const {
  // With no word at the place, 0 comes back and `word` keeps what the engine left in it.
  if (!vt_iterator_->GetWord(word)) return 0;
  // The glyph origin stays as the engine gave it.
  word.point = edit_->EditToDisplay(word.point);
  // The box is rebuilt from two mapped opposite corners rather than mapping its size.
  const CVTPoint top_left = edit_->EditToDisplay(CVTPoint{word.box.left, word.box.top});
  const CVTPoint bottom_right = edit_->EditToDisplay(CVTPoint{word.box.right, word.box.bottom});
  word.box = CVTFloatRect{top_left.x, bottom_right.x, top_left.y, bottom_right.y};
  return 1;
}

int32_t CEdit_Iterator::GetLine(CVTLine& line) const {
  if (!vt_iterator_->GetLine(line)) return 0;
  line.point = edit_->EditToDisplay(line.point);
  return 1;
}

int32_t CEdit_Iterator::GetSection(CVTSection& section) const {
  if (!vt_iterator_->GetSection(section)) return 0;
  // Sections map their bottom-left and top-right corners.
  const CVTPoint bottom_left = edit_->EditToDisplay(CVTPoint{section.rect.left, section.rect.bottom});
  const CVTPoint top_right = edit_->EditToDisplay(CVTPoint{section.rect.right, section.rect.top});
  section.rect = CVTEditRect{bottom_left.x, top_right.x, bottom_left.y, top_right.y};
  return 1;
}

IEdit* CEdit_Iterator::GetEdit() const { return edit_; }

}  // namespace pagewright
