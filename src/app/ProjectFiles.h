// Opening, saving and closing whole projects from the shell (File menu, recent
// entries, dropped files, command line), the two recent lists, and the
// command line's arguments and options.
#pragma once

#include <string>
#include <vector>

class Project;
class EditableScreen;

// Opens a project file (or a model file as a new project) as the new current
// project. False, with a message, when nothing could be read; the current
// project then stays as it was.
bool OpenProjectFile(const char* path);
// Writes the current project to its own path; false (with "Cannot write
// project file.") when it has none or the write failed. A file without write
// permission, or one written by someone else since the project read or saved
// it, is replaced only when the user says Yes (false otherwise, nothing
// written). Running out of memory fails the save with a message; the project
// stays open and modified.
bool SaveProject();
// Asks for a path and writes the current project there; false when the user
// cancelled or the write failed.
bool SaveProjectAs();
// Saves every open project that has changes: one with a path as SaveProject
// does, one without through a picker titled with its name, as SaveProjectAs
// does. A save that fails or is cancelled leaves that project modified and
// goes on with the next. The number saved.
int SaveAllProjects();
enum CloseAnswer { CLOSE_SAVED = 1, CLOSE_DISCARDED = 0, CLOSE_CANCELLED = 2 };
// Closes the current project, asking to save a changed one. A save that
// fails or is cancelled keeps the project open and answers CLOSE_CANCELLED.
int CloseCurrentProject();

// Adds to the recent files (theRecentFiles), takes its folder as the working folder, writes
// the settings and refreshes the File menu's entries.
void AddRecentFile(const char* path);
void RemoveRecentFile(int index);

// The scripts run in this session (not kept between runs): full path and the
// menu name (file name without folder and extension), entry 0 the most recent.
struct RecentScriptList {
    std::vector<std::string> paths;
    std::vector<std::string> names;
};
extern RecentScriptList theRecentScripts;
void AddRecentScript(const char* path);

// The working folder a path's recent entry leaves: the part before its last
// '\', or up to and including a ':' met first; '/' paths: the part before the
// last '/'. Empty when the path has no folder (the working folder then stays).
std::string WorkingFolderOf(const char* path);

// The arguments after the program (theCommandLine): pass 0 reads the
// options, pass 1 opens the project files and imports the model files.
void ParseCommandLine(int pass);
