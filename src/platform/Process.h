// The running program and the programs it starts: its own path, the current
// folder, and helper tools run without a shell.
#pragma once

#include <string>
#include <vector>

namespace plat {

// The absolute path of the running program's file (from /proc/self/exe);
// empty when it cannot be read.
std::string GetProgramPath();

// Makes the folder the process's current folder; false (and no change) when
// that fails.
bool SetCurrentFolder(const char* path);

// The first executable file of that name in the folders of $PATH (a name with
// a '/' is taken as it is); empty when there is none.
std::string FindProgram(const char* name);

// Runs the program found by FindProgram with the arguments (no shell, so no
// character of them is interpreted), its output discarded, and waits for it:
// its exit status, or -1 when it is not installed, could not be started or was
// killed.
int RunProgram(const char* name, const std::vector<std::string>& arguments);

// Starts the program found by FindProgram with the arguments (no shell) and
// does not wait for it: it runs on in a session of its own, its output
// discarded, and no zombie is left behind. False when it is not installed or
// could not be started.
bool StartProgram(const char* name, const std::vector<std::string>& arguments);

} // namespace plat
