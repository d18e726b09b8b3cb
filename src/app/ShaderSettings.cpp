/*
 * Copies the workspace options' shader choices into a drawer as they stand at the call, so a later
 * change needs another call.
 */
#include "app/ShaderSettings.h"

#include "draw/Draw3D.h"
#include "model/ViewParams.h"

namespace {

constexpr int kArbPrograms = 2;
constexpr int kGlsl = 3;

} // namespace

void ApplyShaderSettings(Draw3D* drawer)
{
    if (!drawer) return;
    const ViewOptions& workspace = theViewOptions.workspace;
    drawer->EnableShaders(workspace.useShaders);
    drawer->SelectShaderLanguage(workspace.preferGLSL ? kGlsl : kArbPrograms);
}
