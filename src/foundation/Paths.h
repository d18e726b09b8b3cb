// Cutting and joining paths. Backslash and slash both count as separators, so
// paths written on other machines cut the same way. A colon counts only as the
// drive of a path that begins with a letter and a colon ("C:robot.vqm"): on this
// system a colon is an ordinary character of a file name.
#pragma once

#include <string>

// Folder (with its trailing separator, empty when none), name without extension,
// and extension without its dot (empty when none). The extension is what follows
// the last dot after the last separator. Any output may be null. A null path
// gives three empty texts and false.
bool SplitPath(const char* path, std::string* folder, std::string* name, std::string* extension);
// The folder part with its trailing separator, or "." when the path has none.
std::string GetFileDirectory(const char* path);
// The file name without folder and extension.
std::string GetFileBaseName(const char* path);
// The path with its extension replaced: the folder, the name, then "." and the
// extension (a dot alone for an empty extension; nothing for a null one). A
// folder that is only a drive ("C:") gets a backslash after it.
std::string ChangeFileExtension(const char* path, const char* extension);

// Whether the folder is written the Windows way (a drive, or backslashes and no
// slash): joining a name to it then takes a backslash, otherwise a slash.
bool IsWindowsStylePath(const std::string& path);
// The folder and a name joined by the separator the folder's style takes (none
// when the folder already ends in one). An empty folder gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name);
