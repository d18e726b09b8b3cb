// Entry point of the test executables that link the whole program: the tests
// run on the headless back end, with the shell's services and the components'
// dialogs installed as start-up installs them.
#include "app/AppState.h"
#include "app/ShellServices.h"
#include "dialogs/ModelDialogs.h"
#include "program/Startup.h"
#include "support/Headless.h"
#include "support/ProcessState.h"

int main(int argc, char** argv)
{
    return RunTestMain(argc, argv, [] {
        InstallShellServices();
        // Components open their real dialogs, as in the program.
        InstallModelDialogs();
        // Unhandled events reach the main procedure, the material pane its dialog.
        InstallProgramTop();
        theShellStateReset = [] { theFrame = nullptr; };
    });
}
