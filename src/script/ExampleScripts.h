// The example scripts shipped with the program (resources/scripts/, packed
// into the program when it is built): a menu command, a mesh plug-in, an
// export plug-in and a controller expression. A new user finds them in the
// scripts folder.
#pragma once

#include <cstdint>
#include <string>

struct ExampleScriptFile {
    const char* name;  // the file name, "SpiralStair.vqs"
    const char* text;
};
extern const ExampleScriptFile kExampleScriptFiles[];
extern const int kExampleScriptFileCount;

// Writes each example into the folder (made when missing) under its own
// name, whole or not at all, and never over anything already of that name:
// a user's own file of that name stays as it is. The number written; -1 when
// the folder cannot be made.
int32_t CopyExampleScripts(const std::string& folder);

// The first start of the program: when no scripts folder is configured (it
// is "."), the scripts folder becomes "scripts" in the settings folder, and
// the examples are copied into it. Nothing is done on later starts, so an
// example the user deleted stays deleted.
void SetUpScriptsFolderOnFirstStart();
