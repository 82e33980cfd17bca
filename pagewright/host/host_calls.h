// The plug-in's side of the host operations: one wrapper per catalogue entry,
// named as the operation (HostToolCreate, HostAppPushUndoItem...). Each call
// fetches the entry point through the host accessor and calls it at once; the
// pointer is never kept. Before binding, or when the host does not offer the
// operation, a call does nothing and answers 0 or a null handle.
#pragma once

#include <cstdint>

#include "pagewright/host/host_binding.h"
#include "pagewright/host/host_operations.h"

namespace pagewright::host {

template <uint32_t kCategory, uint32_t kSelector, class Signature>
struct HostCall;

template <uint32_t kCategory, uint32_t kSelector, class R, class... A>
struct HostCall<kCategory, kSelector, R(A...)> {
  static R Call(A... args) {
    HostFunction entry = GetHostFunction(kCategory, kSelector);
    if (entry == nullptr) return R();
    return reinterpret_cast<R (*)(A...)>(entry)(args...);
  }
};

}  // namespace pagewright::host

#define ZPD_HOST_WRAPPER(name, category, selector, signature) \
  inline constexpr auto name = &::pagewright::host::HostCall<category, selector, signature>::Call;
ZPD_HOST_OPERATIONS(ZPD_HOST_WRAPPER)
#undef ZPD_HOST_WRAPPER
