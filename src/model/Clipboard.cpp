#include "model/Clipboard.h"

#include "draw/Material.h"

#include <memory>

KeyframeClipboard* theKeyframeClipboard = nullptr;

namespace {
std::unique_ptr<Material> theMaterialClipboard;
}

void CopyMaterialToClipboard(const Material* material)
{
    theMaterialClipboard = material ? material->Clone() : nullptr;
}

const Material* GetClipboardMaterial() { return theMaterialClipboard.get(); }
