// The edit's iterator: the engine's walk with every position shifted by the
// edit's display offset.
#pragma once

#include "pagewright/text/edit.h"

namespace pagewright {

class CTextEdit;

// Puts the engine iterator back where it stood: the edit iterator's users
// walk the same iterator, and the control's own reads must not move them.
class IteratorKeeper {
 public:
  explicit IteratorKeeper(IPDF_VariableText_Iterator* iterator)
      : iterator_(iterator), place_(iterator ? iterator->GetAt() : CVTWordPlace()) {}
  ~IteratorKeeper() {
    if (iterator_) iterator_->SetAt(place_);
  }
  IteratorKeeper(const IteratorKeeper&) = delete;
  IteratorKeeper& operator=(const IteratorKeeper&) = delete;

 private:
  IPDF_VariableText_Iterator* iterator_;
  CVTWordPlace place_;
};

class CEdit_Iterator final : public IEditIterator {
 public:
  // Neither is owned; the engine iterator lives as long as the engine.
  CEdit_Iterator(CTextEdit* edit, IPDF_VariableText_Iterator* vt_iterator) : edit_(edit), vt_iterator_(vt_iterator) {}

  int32_t NextWord() override { return vt_iterator_->NextWord(); }
  int32_t NextLine() override { return vt_iterator_->NextLine(); }
  int32_t NextSection() override { return vt_iterator_->NextSection(); }
  int32_t PrevWord() override { return vt_iterator_->PrevWord(); }
  int32_t PrevLine() override { return vt_iterator_->PrevLine(); }
  int32_t PrevSection() override { return vt_iterator_->PrevSection(); }
  int32_t GetWord(CVTWord& word) const override;
  int32_t GetLine(CVTLine& line) const override;
  int32_t GetSection(CVTSection& section) const override;
  void SetAt(const CVTWordPlace& place) override { vt_iterator_->SetAt(place); }
  void SetAt(int32_t word_index) override { vt_iterator_->SetAt(word_index); }
  const CVTWordPlace& GetAt() const override { return vt_iterator_->GetAt(); }
  IEdit* GetEdit() const override;

 private:
  CTextEdit* edit_;
  IPDF_VariableText_Iterator* vt_iterator_;
};

}  // namespace pagewright
