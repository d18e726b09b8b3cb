/*
 * Holds the clipboard material as an owned clone; a pointer fetched earlier dies when it is set
 * again.
 */
#include "model/Clipboard.h"

#include "draw/Material.h"

#include <memory>

namespace {
std::unique_ptr<Material> theMaterialClipboard;
}

void SetMaterialClipboard(const Material* material)
{
    theMaterialClipboard = material ? material->Clone() : nullptr;
}

const Material* GetClipboardMaterial() { return theMaterialClipboard.get(); }
