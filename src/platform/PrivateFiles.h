// Files that only this process writes and reads back: a fresh folder that
// only the user can enter, files created in it that were never there before.
// Nothing another user put in a shared temporary folder is ever read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace plat {

// A new folder (mode 0700) under base (the system's temporary folder when
// base is empty or not a folder); its path, or empty when none can be made.
std::string MakePrivateFolder(const std::string& base);
// Writes the bytes to a new file (mode 0600); false when anything is already
// at the path or not every byte reached the file.
bool WriteNewFile(const std::string& path, const void* data, size_t size);
// Opens the user's own file at path for writing from its start, replacing what
// it held, or makes it (mode 0600): never through a symbolic link, never
// anything but a regular file the user owns, and never waiting on a pipe.
// Null otherwise.
FILE* OpenOwnFileForWriting(const char* path);
// Removes the folder with the files in it (not sub-folders).
void RemovePrivateFolder(const std::string& folder);

} // namespace plat
