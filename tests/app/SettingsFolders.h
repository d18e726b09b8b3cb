// Points the settings store and the user's data, runtime and cache folders at
// fresh folders under a test's temporary folder, and puts everything back
// (the variables, the current folder and the program-wide settings) after.
#pragma once

#include "app/AutoSaveLock.h"
#include "foundation/ProgramSwitches.h"
#include "app/RecentFiles.h"
#include "app/Settings.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "model/ViewParams.h"
#include "model/Project.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The constructor saves the current folder and the old value of each variable before overriding
// it, and the destructor plays these records back. Reset is static and leaves the environment
// alone, so a test can call it midway to imitate a second program start on the same settings file.
// Variables and current folder belong to the whole process, so lifetimes of two objects must not
// overlap unless nested.
class SettingsFolders {
public:
    explicit SettingsFolders(const std::string& base) : base(base)
    {
        // With a null buffer getcwd allocates the result, hence the free; on failure savedFolder
        // stays empty and the destructor skips the chdir.
        char* here = getcwd(nullptr, 0);
        if (here) savedFolder = here;
        std::free(here);
        Set("KESTRIX_CONFIG_DIR", base + "/config");
        Set("XDG_DATA_HOME", base + "/data");
        mkdir((base + "/runtime").c_str(), 0700);
        Set("XDG_RUNTIME_DIR", base + "/runtime");
        Set("XDG_CACHE_HOME", base + "/cache");
        Reset();
    }
    ~SettingsFolders()
    {
        // Runs while the variables still name the test's folders.
        DestroyAutoSaveLock();
        Reset();
        for (auto& [name, value] : saved) {
            // The flag tells an unset variable from an empty one: {false, ""} is unset again,
            // {true, ""} is set to "".
            if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
        if (!savedFolder.empty() && chdir(savedFolder.c_str()) != 0) std::abort();
    }
    SettingsFolders(const SettingsFolders&) = delete;
    SettingsFolders& operator=(const SettingsFolders&) = delete;

    static void Reset()
    {
        theSettings = AppSettings{};
        theRecentFiles.Clear();
        ProjectSettings = ProjectSettingValues{};
        theGuiOptions = GUISettings{};
        OutlineSubdivisionMeshes = false;
        ShowShadows = false;
        DrawBackSides = false;
        theViewOptions = ViewOptionSets{};
        theDrawers.showTextures = false;
        theDrawers.globalDrawFlag = false;
        Draw3DOpenGL::mipmapOption = false;
    }

    std::string base;

private:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer from getenv.
        saved.emplace_back(name, std::make_pair(old != nullptr, std::string(old ? old : "")));
        setenv(name, value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved;
    std::string savedFolder;
};
