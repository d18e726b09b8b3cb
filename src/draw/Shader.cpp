/*
 * Builds shader program text, spreads a material's texture channels over the available texture
 * units, and holds GL names until they can be deleted. The program kind, set at construction or by
 * BeginGeneration, decides whether AssignTextureUnits follows its GLSL or its ARB rules, so it
 * must be set first. Released names enter one of two shared queues, for materials through the hook
 * that InstallShaderServices sets, and stay there until DrainShaderDeletionQueues passes them to
 * the caller's delete functions or the queues are cleared.
 */
#include "draw/Shader.h"

#include "draw/Draw3D.h"
#include "foundation/VArray.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

const char* const kImageMaterialName = "*** Image ***";

// --- Text builder ----------------------------------------------------------------

void ShaderText::Appendf(const char* format, ...)
{
    // Numbers always print with a '.', whatever the user's locale.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // uselocale switches the calling thread only and returns the locale to put back at the end. If
    // newlocale failed, the current locale stays in force.
    locale_t previous = cLocale ? uselocale(cLocale) : nullptr;

    char buffer[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminator, so 255 characters still fit the
    // buffer, while 256 take the second pass with an exact-size string.
    if (length >= 0 && length < int(sizeof buffer)) {
        text_.append(buffer, length);
    } else if (length > 0) {
        std::string big(size_t(length) + 1, '\0');
        // The first pass used up the argument list, so it has to be started again.
        va_start(args, format);
        std::vsnprintf(big.data(), big.size(), format, args);
        va_end(args);
        big.resize(size_t(length));
        text_ += big;
    }
    if (previous) uselocale(previous);
}

void ShaderText::Comment(const char* lines)
{
    text_ += "#\n";
    text_ += lines;
    text_ += "#\n";
}

std::string ProgramTextName(const std::string& name)
{
    std::string safe = name;
    for (char& c : safe) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) c = '?';
    }
    return safe;
}

// --- Shader ----------------------------------------------------------------------

Shader::Shader(int32_t kind, uint32_t id) : glId(id), programKind(kind) {}

Shader::~Shader() = default;

bool Shader::SetupState(Draw3D*, ShaderPrograms*, uint32_t)
{
    return true;
}

void Shader::BeginGeneration(int32_t kind)
{
    programKind = kind;
    programText.clear();
    needsGeneration = false;
    failed = false;
}

namespace {

float Clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

float Percent(const MaterialProperties* p, int channel)
{
    return float(p->channels[channel].percent) / 100.0f;
}

} // namespace

// Rebuilds the channel-to-unit tables from scratch: it works out each channel's weight and whether
// it is wanted, then hands out units in a fixed order until they run out. Without a drawer the
// limit is 0 and no channel gets a unit.
void Shader::AssignTextureUnits(Draw3D* drawer, const MaterialProperties* p)
{
    const bool glsl = programKind == PROGRAM_VERTEX_GLSL || programKind == PROGRAM_FRAGMENT_GLSL;
    const int limit = drawer ? std::min(drawer->GetTextureUnitCountOf(glsl ? PROGRAM_FRAGMENT_GLSL
                                                                            : PROGRAM_FRAGMENT_ARB),
                                        kUnitCount)
                             : 0;
    unitCount = 0;
    for (int u = 0; u < kUnitCount; u++) unitChannel[u] = -1;
    for (int c = 0; c < kTextureChannelCount; c++) {
        channelWeight[c] = 0.0f;
        channelUnit[c] = 0;
        channelUsed[c] = false;
    }

    const bool lock = p->lockAmbientToDiffuse;
    const float ka = p->ambientFactor, kd = p->diffuseFactor, ks = p->specularFactor, ke = p->emissiveFactor;
    auto inUse = [&](int c) { return p->channels[c].inUse; };

    float weight[kTextureChannelCount];
    bool wants[kTextureChannelCount];
    const int* order;
    if (glsl) {
        weight[CHANNEL_AMBIENT] = lock ? 0.0f : Clamp(Percent(p, CHANNEL_AMBIENT), 0.0f, 1.0f);
        weight[CHANNEL_DIFFUSE] = Clamp(Percent(p, CHANNEL_DIFFUSE), 0.0f, 1.0f);
        weight[CHANNEL_SPECULAR] = Clamp(Percent(p, CHANNEL_SPECULAR), 0.0f, 1.0f);
        weight[CHANNEL_EMISSIVE] = Clamp(Percent(p, CHANNEL_EMISSIVE), 0.0f, 1.0f);
        weight[CHANNEL_TRANSPARENCY] = Clamp(Percent(p, CHANNEL_TRANSPARENCY), 0.0f, 1.0f);
        // Dividing by 0.3 makes 30 percent, the bump channel's initial strength, a weight of 1;
        // 100 percent gives about 3.33, and negative strengths keep their sign.
        weight[CHANNEL_BUMPMAP] = Clamp(Percent(p, CHANNEL_BUMPMAP), -1.0f, 1.0f) / 0.3f;
        weight[CHANNEL_ENVIRONMENT] = Clamp(Percent(p, CHANNEL_ENVIRONMENT), 0.0f, 1.0f);
        weight[CHANNEL_NORMALMAP] = Clamp(Percent(p, CHANNEL_NORMALMAP), -1.0f, 1.0f);
        // With the lock on, the ambient channel is never wanted, so the diffuse texture is still
        // needed when only the ambient factor is nonzero.
        wants[CHANNEL_DIFFUSE] = inUse(CHANNEL_DIFFUSE) && weight[CHANNEL_DIFFUSE] > 0 && (kd != 0 || (lock && ka != 0));
        wants[CHANNEL_AMBIENT] = inUse(CHANNEL_AMBIENT) && !lock && weight[CHANNEL_AMBIENT] > 0 && ka != 0;
        wants[CHANNEL_SPECULAR] = inUse(CHANNEL_SPECULAR) && weight[CHANNEL_SPECULAR] > 0 && ks != 0;
        wants[CHANNEL_EMISSIVE] = inUse(CHANNEL_EMISSIVE) && weight[CHANNEL_EMISSIVE] > 0 && ke != 0;
        wants[CHANNEL_TRANSPARENCY] = inUse(CHANNEL_TRANSPARENCY) && weight[CHANNEL_TRANSPARENCY] > 0;
        wants[CHANNEL_BUMPMAP] = inUse(CHANNEL_BUMPMAP) && weight[CHANNEL_BUMPMAP] != 0;
        wants[CHANNEL_NORMALMAP] = inUse(CHANNEL_NORMALMAP) && weight[CHANNEL_NORMALMAP] != 0;
        wants[CHANNEL_ENVIRONMENT] = inUse(CHANNEL_ENVIRONMENT) && weight[CHANNEL_ENVIRONMENT] > 0;
        // Order is priority: when units are short, the channels at the end lose theirs first, here
        // environment, then the normal map.
        static const int kGLSLOrder[kTextureChannelCount] = {1, 0, 2, 3, 4, 5, 7, 6};
        order = kGLSLOrder;
    } else {
        for (int c = 0; c < kTextureChannelCount; c++) weight[c] = Percent(p, c);
        weight[CHANNEL_DIFFUSE] = Clamp(weight[CHANNEL_DIFFUSE], 0.0f, 1.0f);
        // Same scale as in the GLSL branch, 30 percent giving 1, but without clamping.
        weight[CHANNEL_BUMPMAP] = float(p->channels[CHANNEL_BUMPMAP].percent) / 30.0f;
        wants[CHANNEL_AMBIENT] = inUse(CHANNEL_AMBIENT) && !lock && weight[CHANNEL_AMBIENT] != 0;
        wants[CHANNEL_DIFFUSE] = inUse(CHANNEL_DIFFUSE) && kd != 0 && weight[CHANNEL_DIFFUSE] != 0;
        wants[CHANNEL_TRANSPARENCY] = p->transparent && inUse(CHANNEL_TRANSPARENCY) && weight[CHANNEL_TRANSPARENCY] != 0;
        for (int c : {CHANNEL_ENVIRONMENT, CHANNEL_SPECULAR, CHANNEL_EMISSIVE, CHANNEL_BUMPMAP, CHANNEL_NORMALMAP})
            wants[c] = inUse(c) && weight[c] != 0;
        static const int kARBOrder[kTextureChannelCount] = {0, 1, 4, 6, 2, 3, 5, 7};
        order = kARBOrder;
    }

    for (int i = 0; i < kTextureChannelCount; i++) {
        int c = order[i];
        // A channel left out keeps weight 0 and unit 0. Unit 0 is also a real unit, so channelUsed
        // tells the two apart. With two units and diffuse, specular and bump wanted in GLSL,
        // diffuse gets 0, specular 1 and bump none.
        if (!wants[c] || unitCount >= limit) continue;
        channelWeight[c] = weight[c];
        channelUnit[c] = unitCount;
        channelUsed[c] = true;
        unitChannel[unitCount] = c;
        unitCount++;
    }
}

// --- Deletion queues -------------------------------------------------------------

namespace {

// Function-local statics, so a queue is constructed on first use, even if that comes during
// another file's static initialisation.
VArray<uint32_t>& Queue(int kind)
{
    static VArray<uint32_t> shaders, programs;
    return kind == 0 ? shaders : programs;
}

} // namespace

void QueueShaderDeletion(uint32_t name, int kind)
{
    // Name 0 stands for no GL object and is ignored; each nonzero kind counts as a program.
    if (name) Queue(kind == 0 ? 0 : 1).Push(name);
}

void DrainShaderDeletionQueues(void (*deleteShader)(uint32_t), void (*deleteProgram)(uint32_t))
{
    for (int kind = 0; kind < 2; kind++) {
        VArray<uint32_t>& queue = Queue(kind);
        void (*remove)(uint32_t) = kind == 0 ? deleteShader : deleteProgram;
        while (queue.count > 0) {
            // The name leaves the queue before the call, last queued first. With a null delete
            // function the names are discarded, and the queue still ends up empty.
            uint32_t name = queue.data[--queue.count];
            if (remove) remove(name);
        }
    }
}

// Forgets the queued names without deleting anything in GL.
void ClearShaderDeletionQueues()
{
    Queue(0).count = 0;
    Queue(1).count = 0;
}

int QueuedShaderDeletionCount(int kind)
{
    return Queue(kind == 0 ? 0 : 1).count;
}

void InstallShaderServices()
{
    theMaterialServices.queueGLDeletion = QueueShaderDeletion;
}
