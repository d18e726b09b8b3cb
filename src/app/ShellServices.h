// The shell's side of the services the layers below it declare (the frame
// window and its status line, the settings they read, the render's message
// pumps, the triangulation's viewer): each lower layer answers safely until
// these are installed.
#pragma once

// Installs them all; start-up calls it once before the frame exists, the tests'
// main before any test. Calling it again changes nothing.
void InstallShellServices();
