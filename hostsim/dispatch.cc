/*
 * Builds the host's operation table once from the ZPD_HOST_OPERATIONS catalogue and answers
 * lookups by category and selector. Each entry's function is an ops:: operation wrapped in a
 * noexcept guard, which reports any exception through the current host and returns a
 * value-initialised result. Lookups go through a hash map that is built on first use and points
 * into the table.
 */
#include "hostsim/dispatch.h"

#include <exception>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "hostsim/host.h"
#include "hostsim/ops.h"

namespace hostsim {
namespace {

// Every operation is entered through a guard: nothing the host throws may
// reach the plug-in, which gets the operation's 0 instead.
template <auto kOperation, class Signature>
struct Guard;

// The specialisation unpacks the catalogue signature, so Call takes exactly the operation's
// parameters and returns its type.
template <auto kOperation, class R, class... A>
struct Guard<kOperation, R(A...)> {
  static R Call(A... args) noexcept {
    try {
      return kOperation(args...);
    } catch (const std::exception& e) {
      if (Host* host = Host::Current()) host->Error(std::string("host operation failed: ") + e.what());
    } catch (...) {
      if (Host* host = Host::Current()) host->Error("host operation failed");
    }
    return R();
  }
};

// The static_cast selects the ops:: function matching the catalogue signature and turns it into a
// pointer usable as a template argument.
#define HOSTSIM_OPERATION_INFO(name, category, selector, signature) \
  OperationInfo{category, selector, #name,                          \
                reinterpret_cast<HostFunction>(                     \
                    &Guard<static_cast<std::add_pointer_t<signature>>(&ops::name), signature>::Call)},

const std::vector<OperationInfo> kOperations = {ZPD_HOST_OPERATIONS(HOSTSIM_OPERATION_INFO)};
#undef HOSTSIM_OPERATION_INFO

// Category in the high 32 bits and selector in the low, so distinct pairs never collide; category
// 2 with selector 5 gives 0x0000000200000005.
uint64_t Key(uint32_t category, uint32_t selector) { return (static_cast<uint64_t>(category) << 32) | selector; }

const std::unordered_map<uint64_t, const OperationInfo*>& Index() {
  static const std::unordered_map<uint64_t, const OperationInfo*> index = [] {
    std::unordered_map<uint64_t, const OperationInfo*> map;
    // emplace keeps the first entry if the catalogue lists a pair twice.
    for (const OperationInfo& info : kOperations) map.emplace(Key(info.category, info.selector), &info);
    return map;
  }();
  return index;
}

}  // namespace

const OperationInfo* FindOperation(uint32_t category, uint32_t selector) {
  const auto& index = Index();
  auto it = index.find(Key(category, selector));
  return it == index.end() ? nullptr : it->second;
}

const std::vector<OperationInfo>& AllOperations() { return kOperations; }

}  // namespace hostsim
