// Whole-file helpers of the platform layer.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);

// Writes the bytes to a temporary file in the same folder (created if needed),
// syncs it and renames it over the path: a reader sees the old file or the new
// one, never a mix. An existing file keeps its permission bits.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Creates the folder and its parents (mode 0700 for new ones).
bool MakeDirectories(const std::string& path, std::string* error);

}  // namespace platform
