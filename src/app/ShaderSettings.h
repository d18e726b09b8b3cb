// The view preferences' shader choices as the OpenGL drawer sees them.
#pragma once

class Draw3D;

// Gives the drawer the workspace options' "use shaders" flag (EnableShaders)
// and their language, GLSL when "prefer GLSL" is on, else ARB programs
// (SelectShaderLanguage). Start-up calls it once the drawer has read its
// extensions, and the view preferences again after OK. Null does nothing.
void ApplyShaderSettings(Draw3D* drawer);
