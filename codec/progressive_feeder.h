// The caller's side of the progressive GIF and BMP modules for data held in
// memory: feeds it in pieces of a chosen size, feeds again what the module
// left unconsumed, and re-positions on the module's request. Used by the
// decode tool, the tests, the fuzz targets and the benchmark.
#pragma once

#include <algorithm>
#include <cstdint>

class CCodec_ProgressiveFeeder {
 public:
  CCodec_ProgressiveFeeder(const uint8_t* data, uint32_t size, uint32_t piece)
      : data_(data), size_(size), piece_(piece ? piece : 1) {}

  // Where the data last fed begins in the whole.
  uint32_t Position() const { return start_; }
  // The module dropped its input and wants the data from `position` on.
  bool Seek(uint32_t position) {
    if (position > size_) return false;
    start_ = end_ = position;
    return true;
  }
  // The last Run ended because the data ran out.
  bool Exhausted() const { return exhausted_; }
  void SetPiece(uint32_t piece) { piece_ = piece ? piece : 1; }

  // Runs `step` (a module operation) until it stops asking for input; a
  // request for input at the end of the data gives 0 (the data is cut short).
  template <typename Module, typename Context, typename Step>
  int Run(Module* module, Context* context, Step step) {
    exhausted_ = false;
    for (;;) {
      const int result = step();
      if (result != 2) return result;
      const uint8_t* left = nullptr;
      const uint32_t available = module->GetAvailableInput(context, &left);
      start_ = end_ - available;
      if (end_ >= size_) {
        exhausted_ = true;
        return 0;
      }
      end_ = end_ + std::min(piece_, size_ - end_);
      module->FeedInput(context, data_ + start_, end_ - start_);
    }
  }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t piece_;
  uint32_t start_ = 0;
  uint32_t end_ = 0;
  bool exhausted_ = false;
};
