// The person of a random session: draws the next action from what the host
// shows now (the plug-in's registered tools, ribbon, menus, toolbars and
// property page, its own menu tables, the objects on the pages) and from what
// the person is doing (a button held, keys down, modifiers held).
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace roam {

// A device point "x y" for a script's pointer actions, rounded, shifted by
// whole pixels and held within the coordinates the host takes.
std::string DeviceCoordinates(float x, float y, int shift_x = 0, int shift_y = 0);

class Person {
 public:
  Person(hostsim::Host* host, std::string module, uint64_t seed);

  // One action: script lines ending with a line break.
  std::string Next();
  // Lets go of every button and key still held.
  std::string LetGo();

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  template <class T>
  const T& OneOf(const std::vector<T>& items) {
    return items[Pick(items.size())];
  }

  std::string Point();
  std::string Keys(bool alt);
  std::string Mouse();
  std::string Click(bool twice);
  std::string ContextMenu();
  std::string Tool();
  std::string Ribbon();
  std::string Classic();
  std::string Format();
  std::string PropertyPage();
  std::string Key();
  std::string Typing();
  std::string TypedText();
  std::string Clipboard();
  std::string History();
  std::string View();
  std::string DialogAfter();
  std::string PathEdit();
  std::string Answer();

  hostsim::Host* host_;
  std::string module_;
  std::mt19937_64 rng_;
  bool left_down_ = false;
  std::set<std::string> keys_down_, modifiers_;
  std::vector<uint32_t> menu_commands_, module_commands_, path_commands_;
  std::vector<std::string> tab_verbs_;
};

}  // namespace roam
