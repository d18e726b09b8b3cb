// Shader family: GPU programs generated as text from a material's front
// properties and cached in the properties' drawing-object slots (3 ARB vertex,
// 4 ARB fragment, 5 GLSL vertex, 6 GLSL fragment). A program is generated once
// and regenerated only after the material's drawing objects were freed.
//
// Generation is pure text: it reads the properties, the material's name and
// attributes and the drawer's texture-unit limits, and touches no GL state.
// Binding and per-draw state live in draw/gl/ShaderPrograms.
#pragma once

#include "draw/Material.h"

#include <cstdint>
#include <string>
#include <vector>

class Draw3D;
class ShaderPrograms;

// Program kinds, as stored in every program object and passed to the loader.
enum ShaderProgramKind : int32_t {
    PROGRAM_VERTEX_NV = 1,
    PROGRAM_FRAGMENT_NV = 2,
    PROGRAM_VERTEX_ARB = 3,
    PROGRAM_FRAGMENT_ARB = 4,
    PROGRAM_VERTEX_GLSL = 5,
    PROGRAM_FRAGMENT_GLSL = 6,
};

// The drawing-object slots of MaterialProperties the programs live in.
enum ShaderSlot : int {
    SHADER_SLOT_VERTEX_ARB = 3,
    SHADER_SLOT_FRAGMENT_ARB = 4,
    SHADER_SLOT_VERTEX_GLSL = 5,
    SHADER_SLOT_FRAGMENT_GLSL = 6,
};

// A program text built by appending lines. It grows as needed, so no line and
// no text is ever cut short.
class ShaderText {
public:
    void Append(const char* text) { text_ += text; }
    void Append(const std::string& text) { text_ += text; }
    // Formats under the "C" numeric locale, so the text is the same byte for
    // byte wherever it is generated.
    void Appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "#\n", the lines, "#\n" (the ARB texts' comment blocks).
    void Comment(const char* lines);
    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// A material name as it may appear inside program text: every byte outside
// 32..126 becomes '?', so a name can never end a comment line and inject code.
std::string ProgramTextName(const std::string& name);

// The name of the built-in material that draws images unlit.
extern const char* const kImageMaterialName;  // "*** Image ***"

class Shader : public MaterialDrawObject {
public:
    static constexpr int kUnitCount = 8;

    Shader(int32_t kind, uint32_t glId);
    ~Shader() override;

    virtual const char* GetKindName() const = 0;
    // Builds the program text for the properties; the material (may be null)
    // gives its name and attributes. Clears the needs-generation and failed flags.
    virtual void GenerateProgram(Draw3D* drawer, const MaterialProperties* properties,
                                 const Material* material) = 0;
    // Per-draw state (textures of the units, uniforms). True does nothing here.
    virtual bool SetupState(Draw3D* drawer, ShaderPrograms* programs, uint32_t glslProgram);

    uint32_t GetGLName() const override { return glId; }

    // The channel-to-unit table of this object's program family (ARB for kinds
    // 3 and 4, GLSL for 5 and 6). The vertex and fragment objects of a material
    // compute the same table, so both texts number the units alike. Fills the
    // unit count, the channel of each unit and the three per-channel tables.
    void AssignTextureUnits(Draw3D* drawer, const MaterialProperties* properties);

    std::string programText;  // empty until generated
    uint32_t glId = 0;        // ARB program id or GLSL shader object
    int32_t programKind = 0;
    bool needsGeneration = true;
    bool failed = true;
    int32_t unitCount = 0;
    int32_t unitChannel[kUnitCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float channelWeight[kTextureChannelCount] = {};
    int32_t channelUnit[kTextureChannelCount] = {};
    bool channelUsed[kTextureChannelCount] = {};
    std::vector<std::string> samplerNames;  // GLSL fragment objects only, one per unit

protected:
    // Starts a generation: the kind, no text, flags cleared.
    void BeginGeneration(int32_t kind);
};

class VertexShader : public Shader {
public:
    using Shader::Shader;
};

class FragmentShader : public Shader {
public:
    FragmentShader(int32_t kind, uint32_t glId) : Shader(kind, glId) {}
    // Binds the units' textures, sets the blending flag and (GLSL) the
    // sampler, light and view uniforms. False when a unit's texture has no GL
    // name: that unit and every later one are off. A sampler the linked
    // program never reads only turns its own unit off.
    bool SetupState(Draw3D* drawer, ShaderPrograms* programs, uint32_t glslProgram) override;

    const MaterialProperties* properties = nullptr;  // generated for; not owned
    bool blending = false;
};

class VertexShaderARB : public VertexShader {
public:
    explicit VertexShaderARB(uint32_t id) : VertexShader(PROGRAM_VERTEX_ARB, id) {}
    const char* GetKindName() const override { return "VertexARB"; }
    void GenerateProgram(Draw3D* drawer, const MaterialProperties* properties, const Material* material) override;
};

class FragmentShaderARB : public FragmentShader {
public:
    explicit FragmentShaderARB(uint32_t id) : FragmentShader(PROGRAM_FRAGMENT_ARB, id) {}
    const char* GetKindName() const override { return "FragmentARB"; }
    void GenerateProgram(Draw3D* drawer, const MaterialProperties* properties, const Material* material) override;
};

class VertexShaderGLSL : public VertexShader {
public:
    explicit VertexShaderGLSL(uint32_t id) : VertexShader(PROGRAM_VERTEX_GLSL, id) {}
    const char* GetKindName() const override { return "VertexGLSL"; }
    void GenerateProgram(Draw3D* drawer, const MaterialProperties* properties, const Material* material) override;
};

class FragmentShaderGLSL : public FragmentShader {
public:
    explicit FragmentShaderGLSL(uint32_t id) : FragmentShader(PROGRAM_FRAGMENT_GLSL, id) {}
    const char* GetKindName() const override { return "FragmentGLSL"; }
    void GenerateProgram(Draw3D* drawer, const MaterialProperties* properties, const Material* material) override;
};

// --- Program-wide deletion queues ----------------------------------------------
// GL names freed while no context may be current wait here until the GL
// drawer drains them at its next BeginDraw.
void QueueShaderDeletion(uint32_t name, int kind);  // kind 0 shader object, 1 GLSL program
// Hands every queued name to the matching deleter, last queued first, and
// empties both queues. A null deleter just drops its names.
void DrainShaderDeletionQueues(void (*deleteShader)(uint32_t), void (*deleteProgram)(uint32_t));
// Empties both queues without deleting (the drawer's destructor).
void ClearShaderDeletionQueues();
int QueuedShaderDeletionCount(int kind);
// Lets freed materials queue their programs' GL names here. Called at start-up.
void InstallShaderServices();
