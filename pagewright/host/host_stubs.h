// The shared stubs that fill handler-table words without work: a callback that
// does nothing, one that returns 0 and one that returns 1.
//
// Each stub converts to whatever callback type the slot has, so a slot is
// always called through its own signature:
//   table.OnKeyDown = kStubReturns0;
//   table.Reserved9 = kStubDoesNothing;
#pragma once

namespace host_stub {

template <class R, class... A>
using Fn = R (*)(A...);

template <int kValue>
struct Returns {
  template <class R, class... A>
  static R Call(A...) {
    return static_cast<R>(kValue);
  }
  template <class R, class... A>
  operator Fn<R, A...>() const {
    return &Call<R, A...>;
  }
};

struct DoesNothing {
  template <class... A>
  static void Call(A...) {}
  template <class... A>
  operator Fn<void, A...>() const {
    return &Call<A...>;
  }
};

}  // namespace host_stub

inline constexpr host_stub::Returns<0> kStubReturns0{};
inline constexpr host_stub::Returns<1> kStubReturns1{};
inline constexpr host_stub::DoesNothing kStubDoesNothing{};
