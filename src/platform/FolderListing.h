// Listing a folder's files as a file search does: by a name pattern, in
// place of the system's find-first / find-next calls.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The names of a folder's files (regular files, links to them followed)
// whose names match the pattern as a file search does: '*' any run of
// characters, '?' one, letters alike in either case. Sorted by name. A
// missing folder lists nothing and is no failure; false, with the system's
// error (errno) in *error, when the folder cannot be read.
bool ListFolderFiles(const char* folder, const char* pattern, std::vector<std::string>* names, int* error);
// Whether the name matches such a pattern.
bool NameMatchesPattern(const char* name, const char* pattern);

} // namespace plat
