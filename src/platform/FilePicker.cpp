/*
 * Forwards a picker request to the current back end, passing null for an owner that IsWindow does
 * not accept.
 */
#include "platform/FilePicker.h"

#include "platform/Backend.h"

namespace plat {

std::string PickFile(PickMode mode, Window* owner, const char* title, const char* filter, const char* initialFolder,
                     int32_t* filterIndex)
{
    return CurrentBackend().PickFile(mode, IsWindow(owner) ? owner : nullptr, title, filter, initialFolder, filterIndex);
}

} // namespace plat
