// Files as the shell asks for them: the file pickers, the program-wide folders
// that start them, whole-file reading and writing, and two folder scans.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Pickers ----

enum PickFileMode { PICK_OPEN = 0, PICK_SAVE = 1, PICK_FOLDER = 2 };

// Asks the user for a file or a folder; the chosen path, or empty when the user
// cancels or the picker fails (nothing is reported). mode: PICK_OPEN (the file
// must exist), PICK_SAVE (asks before replacing a file of the name, the
// default extension added; No shows the picker again), PICK_FOLDER (always titled
// "Pick a Directory:", owned by the frame, starting in the home folder); any
// other mode gives empty at once. filter: "name|patterns|name|patterns" with
// patterns joined by ';' (null: "Any (*.*)|*.*"). A saved name typed without an
// extension gets the default extension, when one is given. filterIndex (may be
// null): the 1-based type shown first, 0 for the first; receives the type chosen.
// title: null gives "Pick a File:".
std::string PickFile(const char* filter, const char* defaultExtension, int mode, int32_t* filterIndex,
                     const char* initialFolder, const char* title);

// ---- Program-wide folders ----

// The import (and export), image and scripts folders that start the pickers
// (the current folders of the settings); "." until set. A null or empty folder is stored as ".".
const std::string& SetImportDirectory(const char* folder);
void SetImageDirectory(const char* folder);
void SetScriptDirectory(const char* folder);
const std::string& GetImportDirectory();
const std::string& GetImageDirectory();
const std::string& GetScriptDirectory();
// The project folder: where project pickers start; each recent file moves it.
void SetWorkingDirectory(const char* folder);
const std::string& GetWorkingDirectory();
// A path that names a folder, unchanged; a bare name put into the image folder
// ("." when that is empty), keeping its extension.
std::string ResolveImagePath(const char* path);

// ---- Whole files ----

// Reads the regular file into *buffer (which stays terminated by a zero byte);
// the number of bytes read. -2 when the path names no regular file, -1 when it
// cannot be opened. A read cut short keeps what was read; when nothing could be
// read of a file that has a size, "Error reading file" is shown with the path,
// the buffer is emptied and the result is -2.
int ReadWholeFile(const char* path, std::string* buffer);
// Writes the text as bytes in place of the file: to a new file beside it that
// replaces it only once every byte is on the disk, so a failed write leaves the
// old file as it was. The text's length; -1 when the new file cannot be made;
// -2 after "Error writing file" with the path when the text could not all be
// written.
int WriteWholeFile(const char* path, std::string_view text);

// ---- Folder scans ----

// The names of the folder's "*.3ds" files (the extension in any case), sorted,
// and their count. None gives 0 silently; a folder that does not exist gives 0
// after "Bad directory name specified", any other failure 0 after "Unknown error".
int ListModelFiles(const char* folder, std::vector<std::string>* names);

struct SubfolderEntry {
    std::string name;
    bool flag = true;
};

// The subfolders of a folder whose names match a pattern ('*' any run, '?' one
// character, letters in any case), in the order the folder lists them, without
// "." and "..".
struct SubfolderList {
    std::string folder;
    std::string pattern = "*";
    std::vector<SubfolderEntry> entries;

    void Append(const std::string& name, bool flag) { entries.push_back(SubfolderEntry{name, flag}); }
    int Count() const { return static_cast<int>(entries.size()); }
};
// Fills the list afresh; its count (0 when none match or the folder cannot be read).
int ListSubfolders(SubfolderList* list);

// Whether the name matches the wildcard pattern, letters compared in any case.
bool MatchesWildcard(const char* name, const char* pattern);
