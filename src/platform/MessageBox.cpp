/*
 * Hands boxes to the current back end, turning dead owners into null and null strings into empty
 * ones.
 */
#include "platform/MessageBox.h"

#include "platform/Backend.h"

namespace plat {

int MessageBox(Window* owner, const char* text, const char* caption, uint32_t style)
{
    return CurrentBackend().ShowMessageBox(IsWindow(owner) ? owner : nullptr, text ? text : "", caption ? caption : "", style);
}

} // namespace plat
