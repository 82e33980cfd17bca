// Ownership of host objects the plug-in made (paths, graphic states, render
// devices...), held by a type: the object goes back through its Destroy
// operation on every way out of the scope that made it.
//
//   HostOwned<HostPathDestroy> path(HostPathNew());
//   HostPathSetPointCount(path.get(), 4);
#pragma once

#include <memory>
#include <type_traits>

template <auto kDestroy>
struct HostDestroyer {
  template <class Opaque>
  void operator()(Opaque* object) const {
    kDestroy(object);
  }
};

// The handle type is the Destroy operation's one parameter.
template <class Fn>
struct HostDestroyParameter;
template <class H>
struct HostDestroyParameter<void (*)(H)> {
  using type = std::remove_pointer_t<H>;
};

template <auto kDestroy>
using HostOwned = std::unique_ptr<typename HostDestroyParameter<decltype(kDestroy)>::type, HostDestroyer<kDestroy>>;
