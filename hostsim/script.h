// The action script of `hostsim run`: what a person does between loading the
// document and closing the host, one action a line (see hostsim/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace hostsim {

struct ScriptAction {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  // The line after the action's name, as written (for actions whose last
  // argument is the rest of the line).
  std::string text;
};

// The device coordinates a script's pointer actions take lie within
// +-kMostDeviceCoordinate.
constexpr int32_t kMostDeviceCoordinate = 100000;

// Checks every line before anything runs: unknown actions and wrong
// arguments are reported with their line number.
bool ParseScript(const std::string& text, std::vector<ScriptAction>* actions, std::string* error);

// Performs the actions in order on the active document; stops with *error at
// the first action the host cannot perform.
bool RunScript(const std::vector<ScriptAction>& actions, Host* host, std::string* error);

}  // namespace hostsim
