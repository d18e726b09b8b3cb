// The GL drawer's program state: the per-material program cache, loading,
// binding and per-draw state of the generated programs, and the deletion of
// freed GLSL names. The GL drawer owns one and forwards its BindMaterialPrograms,
// BindProgram, LoadShaderProgram and SetShaderPrograms to it; it reports its
// scene lights with ResetLights / AddLight and drains the program-wide
// deletion queues of Shader.h through it at BeginDraw.
//
// The extension entry points are the drawer's (GLEntryPoints.h), looked up
// once per context; core GL is called directly, as the drawer does.
#pragma once

#include <cstdint>

class Draw3D;
class Material;
class MaterialProperties;
struct GLEntryPoints;

// One scene light as the GLSL fragment programs read it.
struct ShaderLight {
    int32_t kind = 0;  // 0 directional, 1 point, 2 spot
    float falloffA = 0.0f, falloffB = 0.0f;
};

class ShaderPrograms {
public:
    static constexpr int kMaxLights = 8;

    // The drawer whose shading kind, texture units and blending the programs
    // use, and the entry points they call through (the drawer's table); not
    // owned, both outlive the programs.
    ShaderPrograms(Draw3D* drawer, const GLEntryPoints& entry);
    ~ShaderPrograms();
    ShaderPrograms(const ShaderPrograms&) = delete;
    ShaderPrograms& operator=(const ShaderPrograms&) = delete;

    // Takes up the table once it is looked up for the current context. A
    // capability is on when the caller found its extension listed and the
    // table holds every entry point it needs. Answers whether anything usable
    // was found.
    bool UseEntryPoints(bool arbVertexListed, bool arbFragmentListed, bool glslListed);

    // Makes sure the material's two programs exist, are generated and loaded,
    // binds them and sets their per-draw state. False: draw the material with
    // fixed-function state. The programs are cached in the properties' slots.
    bool BindMaterialPrograms(MaterialProperties* properties, const Material* material);
    // For callers that hold the record as const: the cache lives in the record
    // all the same.
    bool BindMaterialPrograms(const MaterialProperties* properties, const Material* material)
    {
        return BindMaterialPrograms(const_cast<MaterialProperties*>(properties), material);
    }
    // Binds (id >= 1) or unbinds (id < 1) a program of a kind; GLSL kinds
    // attach the shader to the program.
    bool BindProgram(uint32_t glslProgram, int kind, int id);
    bool LoadShaderProgram(int kind, int id, const char* text);
    // Answers the previous switch.
    bool SetShaderPrograms(bool on);
    // Deletes every queued shader and program name (the context is current).
    void DrainDeletionQueues();

    void ResetLights() { lightsAdded = 0; }
    // Counts every light; the first eight are kept.
    void AddLight(int32_t kind, float falloffA, float falloffB);

    const GLEntryPoints& GL() const { return gl; }
    Draw3D* GetDrawer() const { return drawer; }

    struct BoundProgram {
        int32_t kind = 0;
        int32_t id = 0;
        uint32_t glslProgram = 0;
        bool bound = false;
    };

    bool arbVertexPrograms = false;
    bool arbFragmentPrograms = false;
    bool glsl = false;
    int32_t nextARBProgramId = 1;
    BoundProgram boundVertex, boundFragment;
    uint32_t currentGLSLProgram = 0;
    bool enabled = false;  // shader programs switched on
    int32_t lightsAdded = 0;
    ShaderLight lights[kMaxLights];
    int32_t generations = 0;  // program texts generated so far

private:
    void UnbindTargets(bool fragment);

    Draw3D* drawer;
    const GLEntryPoints& gl;
};

// The line of an ARB program error: the newlines among the first
// position - 1 characters of the text (a position past the end counts them all).
int ProgramErrorLine(const char* text, int position);
