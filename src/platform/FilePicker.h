// File pickers: open, save and folder. A filter is "name|patterns|name|patterns"
// with patterns separated by ';' ("Png (*.png)|*.png|Any (*.*)|*.*").
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace plat {

enum class PickMode { Open, Save, Folder };

// The chosen path, or empty when cancelled. filterIndex (1-based, may be null)
// gives the type shown first and receives the type chosen. A save picker
// never asks about replacing a file: its caller asks, once it knows the whole
// name (with the extension it may add).
std::string PickFile(PickMode mode, Window* owner, const char* title, const char* filter,
                     const char* initialFolder, int32_t* filterIndex);

inline std::string ChooseOpenFile(Window* owner, const char* title, const char* filter, const char* initialFolder,
                                  int32_t* filterIndex = nullptr)
{
    return PickFile(PickMode::Open, owner, title, filter, initialFolder, filterIndex);
}

// A picker as shown, kept by the headless back end.
struct FilePickRecord {
    PickMode mode = PickMode::Open;
    std::string title;
    std::string filter;
    std::string initialFolder;
    int32_t filterIndex = 0;
};

} // namespace plat
