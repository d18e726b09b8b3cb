// Project files open with this program: the file class "vqmfile" is a MIME
// type of the user's shared MIME database with a desktop entry that opens its
// files, all in the user's data folder ($XDG_DATA_HOME, else ~/.local/share):
//   class "vqmfile"        mime/packages/kestrix-vqmfile.xml: the type
//                          application/x-kestrix-vqmfile, "Kestrix file"
//   its open command       applications/kestrix-vqmfile.desktop, whose Exec
//                          line runs the program's absolute path with %f
//                          (through the link kestrix/kestrix when the path
//                          holds a '%': desktops refuse an entry whose
//                          program they look for as "%%" and cannot find)
//   extension ".vqm"       mime/packages/kestrix-ext-vqm.xml: *.vqm files
//                          are of the class's type (".3ds" likewise)
// After each change the tools that rebuild the user's databases
// (update-mime-database, update-desktop-database) run when they are installed.
#pragma once

#include <string>

// The user's data folder the files above go into.
std::string AssociationDataFolder();

// Whether the class ("vqmfile") or the extension (".vqm", ".3ds") is
// registered.
bool OpenClassKey(const char* name);
// Removes an extension's registration; false when it had none or it cannot be
// removed.
bool DeleteClassKey(const char* name);

// Writes the class "vqmfile".
bool RegisterFileClass();
// Writes the class's open command for the program at that absolute path;
// false when the class is not registered, the path is not absolute, holds a
// control character or names no file, or the entry cannot be written.
bool RegisterOpenCommand(const char* programPath);
// The program the open command's entry names, as written; empty when there
// is no entry or it names none.
std::string OpenCommandProgram();
// Writes the open command again for the running program when the entry
// names another one (the build tree that ran first, a copy since moved or
// removed). Never when the running program's own file is gone: the entry
// never points at a path that does not exist. True when it wrote.
bool UpdateOpenCommand();
// Makes the extension's files of the class; false when the class is not
// registered or the file cannot be written.
bool RegisterExtension(const char* className, const char* extension);
// Registers the extension for the class, or with a null class removes the
// extension's registration; tells the user when that fails.
bool SetFileAssociation(const char* className, const char* extension);
// The class the extension ".3ds" names; empty when none.
std::string Get3dsFileClass();

// The class, its open command with the running program's own path, and ".vqm".
void RegisterProjectFiles();
// The desktop entry's Exec value for the program path (quoted and escaped as
// desktop entries require), followed by " %f".
std::string DesktopExecLine(const std::string& programPath);
