// Temporary files as the system names them: in the user's temporary folder,
// a prefix, hexadecimal digits and ".tmp" ("zel1A2F.tmp").
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The user's temporary folder with a trailing separator, whole however long;
// false when it cannot be told.
bool GetTempFolder(std::u16string* folder);

// Creates a new empty file named by the prefix (its first three units), a
// hexadecimal number and ".tmp" in the folder, exclusively (never an existing
// file, never through a link), readable and writable by the user only, and
// gives its full path. False when the folder is missing or not writable, or
// no name is free.
bool CreateTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string* path);

// Deletes the file; false when it cannot.
bool RemoveFile(std::u16string_view path);

}  // namespace platform
