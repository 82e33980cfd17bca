// `hostsim run`: loads a plug-in, opens a document, performs a script and
// writes the resulting document with a log of what the plug-in did.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "hostsim/host.h"

namespace hostsim {

struct RunOptions {
  std::string plugin;  // the plug-in's shared library
  std::string doc;     // the document file
  std::string script;  // the action script; empty for none
  std::string out;     // where the result goes
  std::string png;     // where the picture of the view goes; empty for none
  std::string images;  // the folder the page images go to as PNG files; empty for none
};

// Exit codes of `hostsim run`.
inline constexpr int kRunClean = 0;         // the plug-in did nothing wrong
inline constexpr int kRunPlugInFaults = 1;  // the host reported faults of the plug-in
inline constexpr int kRunBadInput = 2;      // a file could not be read, parsed or written

int RunHostsim(const RunOptions& options, std::ostream& out, std::ostream& err);

// What the plug-in registered, as the result file lists it.
nlohmann::ordered_json RegistrationsToJson(Host& host);
// A readable summary of the registrations, as `hostsim run` prints it.
std::string DescribeRegistrations(Host& host);

}  // namespace hostsim
