/*
 * Runs the back end's font picker on a copy, so a cancelled pick leaves *choice untouched.
 */
#include "platform/FontPicker.h"

#include "platform/Backend.h"

namespace plat {

bool ChooseFont(Window* owner, FontChoice* choice)
{
    if (!choice) return false;
    FontChoice picked = *choice;
    if (!CurrentBackend().ChooseFont(IsWindow(owner) ? owner : nullptr, &picked)) return false;
    *choice = picked;
    return true;
}

} // namespace plat
