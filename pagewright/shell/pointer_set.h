// A set of pointers in one flat table: a gesture over a large page asks one
// of thousands of objects at a time, and a node per member (an allocation
// and a cache miss each) costs more than the look-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pagewright {

class PointerSet {
 public:
  PointerSet() = default;
  // Room for `count` members without growing.
  explicit PointerSet(size_t count) { Reserve(count); }

  void Reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    if (capacity > slots_.size()) Rehash(capacity);
  }
  bool Contains(const void* pointer) const {
    if (pointer == nullptr || slots_.empty()) return false;
    return slots_[Find(pointer)] == pointer;
  }
  // False when it was a member already; null is never one.
  bool Insert(const void* pointer) {
    if (pointer == nullptr) return false;
    if (2 * (size_ + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
    const size_t at = Find(pointer);
    if (slots_[at] == pointer) return false;
    slots_[at] = pointer;
    ++size_;
    return true;
  }
  size_t size() const { return size_; }

 private:
  // The member's slot, or the empty one it would take (linear probing; the
  // table is at most half full, so one is always found).
  size_t Find(const void* pointer) const {
    const size_t mask = slots_.size() - 1;
    // Objects sit on aligned addresses: the multiply spreads the high bits.
    size_t at = static_cast<size_t>((reinterpret_cast<uintptr_t>(pointer) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (slots_[at] != nullptr && slots_[at] != pointer) at = (at + 1) & mask;
    return at;
  }
  void Rehash(size_t capacity) {
    std::vector<const void*> old(capacity, nullptr);
    old.swap(slots_);
    for (const void* pointer : old) {
      if (pointer != nullptr) slots_[Find(pointer)] = pointer;
    }
  }

  std::vector<const void*> slots_;  // null: empty; the size a power of two
  size_t size_ = 0;
};

}  // namespace pagewright
