// Opening project files chosen by the user (the File menu, the recent files,
// dropped files and the command line).
#pragma once

// Reads the file as the new current project; false (with "Error in reading
// file") when nothing could be read. A fresh untitled project that was current
// is closed in its favour.
bool OpenProjectFile(const char* path);
