/*
 * Connects the subsystems at start-up and keeps the state of the modifier keys up to date from the
 * messages the loop takes.
 */
#include "app/Startup.h"

#include "app/AppState.h"

#include "draw/Shader.h"
#include "mesh/MeshDrawArrays.h"
#include "model/TextureObject.h"
#include "platform/FileAccess.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

void InstallProgramServices()
{
    // A save past the file-size limit must fail and say so, not end the
    // program with the unsaved work.
    plat::IgnoreFileSizeSignal();
    plat::KeepFreedMemoryForReuse();
    InstallTextureMaterialServices();
    InstallShaderServices();
    InstallProjectFileWriter();
    InstallMeshArrayDrawing();
}

bool FilterKeyMessage(const plat::Message& msg)
{
    bool untranslated = false;
    // Null for a key that is not a modifier, which leaves the state as it is.
    auto flag = [](int vk) -> bool* {
        return vk == plat::VK_SHIFT ? &KeyState.shift : vk == plat::VK_CONTROL ? &KeyState.ctrl
                                 : vk == plat::VK_MENU  ? &KeyState.alt
                                                        : nullptr;
    };
    const int vk = static_cast<int>(msg.wParam);
    switch (msg.message) {
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN:
        if (bool* f = flag(vk)) *f = true;
        untranslated = vk >= plat::VK_NUMPAD0 && vk <= plat::VK_NUMPAD9;
        break;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
        if (bool* f = flag(vk)) *f = false;
        break;
    case plat::WM_KILLFOCUS:
        // Once the focus is gone the key-up goes to another window, so a modifier still held would
        // stay marked as down.
        KeyState.shift = KeyState.ctrl = KeyState.alt = false;
        break;
    default: break;
    }
    // Derived anew after each message, so releasing either key clears it.
    KeyState.ctrlAndShift = KeyState.ctrl && KeyState.shift;
    return untranslated;
}
