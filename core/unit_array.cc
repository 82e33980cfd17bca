/*
 * Keeps count units of a fixed byte size in one block from the allocator hooks, and grows that
 * block with spare room. SetSize is the only place storage is allocated, grown or released, and
 * InsertSpaceAt and Add grow through it. RemoveAt only shifts units down and lowers the count, so
 * bytes past the count can be stale until SetSize zeroes them again.
 */
#include "core/unit_array.h"

#include <cstring>
#include <functional>

namespace {

// This is a byte cap for one block, and the count limit is this divided by the unit size: units of
// 8 bytes allow 0x2000000.
constexpr int32_t kMaxUnitBytes = 0x10000000;

}  // namespace

// A negative unit size is also replaced by 4.
CZV_UnitArray::CZV_UnitArray(int32_t unit_size, ZV_AllocatorHooks* hooks)
    : hooks_(hooks), unit_size_(unit_size > kMaxUnitBytes || unit_size < 0 ? 4 : unit_size) {}

CZV_UnitArray::~CZV_UnitArray() { ZV_ReleaseWith(data_, hooks_); }

int32_t CZV_UnitArray::GetLimit() const { return unit_size_ ? kMaxUnitBytes / unit_size_ : 0; }

bool CZV_UnitArray::SetSize(int32_t new_count, int32_t grow_step) {
  // A refused count leaves the array as it was: emptying it would lose the
  // caller's data over a request it can still recover from.
  if (new_count < 0 || new_count > GetLimit()) return false;
  if (grow_step >= 0) grow_step_ = grow_step;
  const size_t unit = static_cast<size_t>(unit_size_);
  // Zero also resets the capacity, so the next growth starts with an exact-size block.
  if (new_count == 0) {
    ZV_ReleaseWith(data_, hooks_);
    data_ = nullptr;
    count_ = capacity_ = 0;
    return true;
  }
  if (!data_) {
    auto* block = static_cast<uint8_t*>(ZV_AllocateWith(static_cast<size_t>(new_count) * unit, hooks_));
    if (!block) return false;
    std::memset(block, 0, static_cast<size_t>(new_count) * unit);
    data_ = block;
    count_ = capacity_ = new_count;
    return true;
  }
  // Within capacity only the count moves, and units between the old and new count are zeroed
  // again, since RemoveAt may have left old bytes there.
  if (new_count <= capacity_) {
    if (new_count > count_) std::memset(data_ + count_ * unit, 0, static_cast<size_t>(new_count - count_) * unit);
    count_ = new_count;
    return true;
  }
  // The automatic step is an eighth of the current count, kept within 4..1024: count 100 gives 12,
  // so capacity 100 becomes 112, and count 20000 gives 1024.
  int32_t step = grow_step_;
  if (step == 0) {
    step = count_ / 8;
    if (step < 4) step = 4;
    if (step > 1024) step = 1024;
  }
  // Computed wide; the spare room never takes the capacity past the limit.
  int64_t new_capacity = int64_t{capacity_} + step;
  if (new_capacity > GetLimit()) new_capacity = GetLimit();
  // A request beyond the spare room gets exactly its count, so capacity 112 asked for 150 becomes
  // 150.
  if (new_capacity < new_count) new_capacity = new_count;
  auto* block =
      static_cast<uint8_t*>(ZV_ReallocateWith(data_, static_cast<size_t>(new_capacity) * unit, hooks_));
  if (!block) return false;
  data_ = block;
  // Zeroes both the units gained and the spare room, from the old count to the new capacity.
  std::memset(data_ + count_ * unit, 0, static_cast<size_t>(new_capacity - count_) * unit);
  count_ = new_count;
  capacity_ = static_cast<int32_t>(new_capacity);
  return true;
}

void* CZV_UnitArray::InsertSpaceAt(int32_t index, int32_t count) {
  if (index < 0 || count <= 0) return nullptr;
  const size_t unit = static_cast<size_t>(unit_size_);
  const int32_t old_count = count_;
  if (index >= old_count) {
    // The sum is checked in 64 bits before narrowing, so an index near the int range cannot wrap
    // into a small accepted count.
    const int64_t end = int64_t{index} + count;
    if (end > GetLimit() || !SetSize(static_cast<int32_t>(end))) return nullptr;
    return data_ + index * unit;
  }
  const int64_t total = int64_t{old_count} + count;
  if (total > GetLimit() || !SetSize(static_cast<int32_t>(total))) return nullptr;
  uint8_t* at = data_ + index * unit;
  // With count 5 and two units inserted at 1, units 1..4 move to 3..6 and units 1..2 are zeroed.
  std::memmove(at + count * unit, at, static_cast<size_t>(old_count - index) * unit);
  std::memset(at, 0, static_cast<size_t>(count) * unit);
  return at;
}

bool CZV_UnitArray::RemoveAt(int32_t index, int32_t count) {
  // Wide arithmetic: index + count may pass the int range.
  if (index < 0 || count <= 0 || int64_t{index} + count > count_) return false;
  const size_t unit = static_cast<size_t>(unit_size_);
  const int32_t tail = count_ - index - count;
  // With count 10, removing 3 at 2 moves units 5..9 down to 2..6 and leaves count 7.
  if (tail) std::memmove(data_ + index * unit, data_ + (index + count) * unit, static_cast<size_t>(tail) * unit);
  count_ -= count;
  return true;
}

bool CZV_UnitArray::Add(const void* unit) {
  if (count_ < capacity_) {
    ++count_;
  } else {
    // The unit may be one of this array's own, which growing can move.
    const auto* source = static_cast<const uint8_t*>(unit);
    // std::less gives a total order over pointers, so this test is defined even when unit points
    // outside the block.
    const bool inside = data_ && std::less_equal<const uint8_t*>()(data_, source) &&
                        std::less<const uint8_t*>()(source, data_ + static_cast<size_t>(count_) * unit_size_);
    const size_t offset = inside ? static_cast<size_t>(source - data_) : 0;
    if (!SetSize(count_ + 1 > GetLimit() ? -1 : count_ + 1)) return false;
    // Growth may have moved the block, so the source is found again by its offset.
    if (inside) unit = data_ + offset;
  }
  // Both paths have already raised the count, so the new unit is the last one.
  std::memcpy(data_ + static_cast<size_t>(count_ - 1) * static_cast<size_t>(unit_size_), unit,
              static_cast<size_t>(unit_size_));
  return true;
}

void* CZV_UnitArray::GetDataPtr(int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  return data_ + static_cast<size_t>(index) * static_cast<size_t>(unit_size_);
}
