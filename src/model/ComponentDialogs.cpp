#include "model/ComponentDialogs.h"

namespace {

// Set up before any other static initialiser runs, so the pointer is never null.
ComponentDialogs cancelling;

} // namespace

constinit ComponentDialogs* theComponentDialogs = &cancelling;

ComponentDialogs* InstallComponentDialogs(ComponentDialogs* dialogs)
{
    ComponentDialogs* previous = theComponentDialogs;
    theComponentDialogs = dialogs ? dialogs : &cancelling;
    return previous;
}
