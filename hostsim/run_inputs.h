// The files a run reads (the document, the script, the plug-in, the page
// images' files): an output that is one of them is refused, not written
// over, whatever its spelling.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace hostsim {

class RunInputs {
 public:
  void Add(std::string what, std::string path) { inputs_.emplace_back(std::move(what), std::move(path)); }

  // False, with *why naming the input, when the path is one of them.
  bool MayWrite(const std::string& path, std::string* why) const {
    for (const auto& [what, input] : inputs_) {
      if (!platform::IsSameFile(path, input)) continue;
      *why = path + " is the " + what + " " + input + " this run reads: an output never replaces an input";
      return false;
    }
    return true;
  }

 private:
  std::vector<std::pair<std::string, std::string>> inputs_;
};

}  // namespace hostsim
