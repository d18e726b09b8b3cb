// The generated program texts, read as text: their opening lines, the values
// printed into them and the unit numbering the vertex and fragment texts share.

#include "draw/Draw3D.h"
#include "draw/Shader.h"
#include "foundation/Attribute.h"
#include "draw/Material.h"
#include "model/TextureObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

namespace {

// A drawer with a chosen number of texture units for programs.
class UnitDrawer : public Draw3D {
public:
    // Fewer than eight units lets a test see which channels lose theirs.
    explicit UnitDrawer(int units = 8) : units(units) {}
    int GetTextureUnitCountOf(int) override { return units; }
    int units;
};

// The order is relied on: tests take values up to GLSL_FRAGMENT as the GLSL pair, and the hash
// table below is indexed by these values.
enum Generator { GLSL_VERTEX, GLSL_FRAGMENT, ARB_VERTEX, ARB_FRAGMENT };

// Builds a new drawer and a new shader on each call, so a test may change its material and
// generate again without meeting earlier text. No GL context is involved. The text is returned by
// value because the shader ends with the call, and the two checks count against the calling test.
std::string Generate(Generator g, const Material& m, int units = 8)
{
    UnitDrawer drawer(units);
    std::unique_ptr<Shader> s;
    switch (g) {
    case GLSL_VERTEX: s = std::make_unique<VertexShaderGLSL>(0); break;
    case GLSL_FRAGMENT: s = std::make_unique<FragmentShaderGLSL>(0); break;
    case ARB_VERTEX: s = std::make_unique<VertexShaderARB>(0); break;
    case ARB_FRAGMENT: s = std::make_unique<FragmentShaderARB>(0); break;
    }
    s->GenerateProgram(&drawer, m.front.get(), &m);
    EXPECT_FALSE(s->needsGeneration);
    EXPECT_FALSE(s->failed);
    return s->programText;
}

// Matches anywhere in the text, not whole lines. Where the end of a line matters, the caller
// includes the newline.
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

// The weight may be negative or above 100, and the tests use both. The environment tests pass a
// texture because its type decides between a flat and a cube sampler; the other channels are
// tested without one.
void UseChannel(MaterialProperties& p, int channel, int percent, TextureObject* texture = nullptr)
{
    p.channels[channel].inUse = true;
    p.channels[channel].percent = percent;
    p.channels[channel].texture = texture;
}

} // namespace

TEST(ShaderText, OpeningLinesOfEveryText)
{
    struct Case {
        Generator generator;
        const char* name;
        const char* opening;
    };
    // An empty name drops the heading comment, except that the ARB vertex text keeps a lone #
    // line. The ARB texts must begin with their !! header, so there the name comes after it.
    const Case cases[] = {
        {GLSL_VERTEX, "", "varying vec3 surfacePosition;\nvarying vec3 normal;\nvarying vec2 texCoord0;\n"},
        {GLSL_VERTEX, "brass", "// glsl vertex shader, material \"brass\"\n\nvarying vec3 surfacePosition;\n"},
        {GLSL_FRAGMENT, "", "uniform int numLights;\nuniform int lightKind[8];\n"},
        {GLSL_FRAGMENT, "brass", "// glsl fragment shader, material \"brass\"\n\nuniform int numLights;\n"},
        {ARB_VERTEX, "", "!!ARBvp1.0\n#\nTEMP R0, R1, R2, R3;\n"},
        {ARB_VERTEX, "brass", "!!ARBvp1.0\n#\n# fragment shader, material: brass\n#\nTEMP R0, R1, R2, R3;\n"},
        {ARB_FRAGMENT, "", "!!ARBfp1.0\nTEMP R0, R1, R2, R3, R4, R5, R6;\n"},
        {ARB_FRAGMENT, "brass", "!!ARBfp1.0\n# fragment shader, material: brass\n#\nTEMP R0, R1, R2, R3, R4, R5, R6;\n"},
    };
    for (const Case& c : cases) {
        Material m(c.name);
        std::string text = Generate(c.generator, m);
        // Comparing the cut-off beginning, rather than searching, proves that nothing comes before
        // it and prints the actual text on failure.
        EXPECT_EQ(text.substr(0, std::strlen(c.opening)), c.opening) << c.generator << " '" << c.name << "'";
    }
}

TEST(ShaderText, NameBytesOutsidePrintableCannotInjectLines)
{
    Material plain("x");
    // The name is printed inside a one-line comment. A newline passed through would end that
    // comment and turn the rest of the name into program code.
    Material evil("x\nvoid main() {}\r\x7f\xe9");
    for (Generator g : {GLSL_VERTEX, GLSL_FRAGMENT, ARB_VERTEX, ARB_FRAGMENT}) {
        std::string a = Generate(g, plain), b = Generate(g, evil);
        // An equal number of newlines shows that the name added no line. Each replaced byte
        // becomes one question mark: one for the newline, then three for the carriage return, 0x7f
        // and 0xe9.
        EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), std::count(b.begin(), b.end(), '\n')) << g;
        EXPECT_TRUE(Has(b, "x?void main() {}???")) << g;
    }
    // Space and ~ are the two ends of the printable range and stay; the tab and 0x1f lie below it
    // and are replaced.
    EXPECT_EQ(ProgramTextName("a\tb~ \x1f"), "a?b~ ?");
}

// The text grows as needed: a name far longer than any fixed buffer is kept
// whole and the program still ends properly.
TEST(ShaderText, LongNamesAreKeptWhole)
{
    const std::string name(20000, 'n');
    Material m(name.c_str());
    for (Generator g : {GLSL_VERTEX, GLSL_FRAGMENT, ARB_VERTEX, ARB_FRAGMENT}) {
        std::string text = Generate(g, m);
        // The GLSL heading closes the name with a quote, the ARB one ends the line straight after
        // it. Looking for that ending as well shows that the name was not cut short.
        EXPECT_TRUE(Has(text, name + (g <= GLSL_FRAGMENT ? "\"\n" : "\n"))) << g;
        EXPECT_TRUE(text.ends_with(g <= GLSL_FRAGMENT ? "}\n" : "END\n")) << g;
    }
}

TEST(ShaderText, PlainMaterialARBFragment)
{
    Material m("");
    std::string text = Generate(ARB_FRAGMENT, m);
    EXPECT_TRUE(Has(text, "PARAM aColor = {"));
    EXPECT_TRUE(Has(text, "PARAM dColorW = { 0.6149, 0.6149, 0.6149, 0.0000 };\n"));
    EXPECT_TRUE(Has(text, "PARAM dColorKd = { 0.6149, 0.6149, 0.6149, 0.7000 };\n"));
    // Steps the material does not need are left out of the text altogether, not written with
    // neutral values.
    EXPECT_FALSE(Has(text, "brilliance"));
    EXPECT_FALSE(Has(text, "R0.w"));
    // The order of these lines matters: the light sum in R0 is multiplied by the diffuse colour
    // before the ambient part is added. The other way round, the ambient light would be tinted by
    // the diffuse colour too.
    const char* tail = "MOV  R4.xyz, dColorW;\nMUL  R0.xyz, R0, R4;\n#\n# Add ambient color to R0:\n#\n"
                       "MOV  R5, state.light[0].ambient;\nADD  R5, R5, state.light[1].ambient;\n"
                       "ADD  R5, R5, state.lightmodel.ambient;\nMAD  R0.xyz, R5, aColor, R0;\n";
    EXPECT_TRUE(Has(text, tail));

    // The default specular colour is white, so the plain record carries a highlight.
    EXPECT_TRUE(Has(text, "PARAM phongSize = { 32.0000 };\n"));
    EXPECT_TRUE(text.ends_with("MAD  R0.xyz, R2, sColor, R0;\nMOV  result.color, R0;\nEND\n"));

    // A zero factor wins over a texture at full weight: the diffuse part becomes a constant zero,
    // and neither its colour nor its texture appears in the text.
    m.front->diffuseFactor = 0;
    UseChannel(*m.front, CHANNEL_DIFFUSE, 100);
    text = Generate(ARB_FRAGMENT, m);
    EXPECT_TRUE(Has(text, "MOV  R0.xyz, consts.x; # diffuse color = 0\n"));
    EXPECT_FALSE(Has(text, "dColorW"));
    EXPECT_FALSE(Has(text, "diffuse texture"));
}

TEST(ShaderText, PrintedWeightsAndClamps)
{
    struct Case {
        Generator generator;
        int bumpPercent;
        float brilliance;
        const char* expected;
        const char* absent;
    };
    // At 30 percent the bump weight is 1, and a texel t becomes 2t - 1, so 0.5 gives 0 and 1.0
    // gives 1. At -30 both numbers change sign and the bumps turn inwards. The space in "- -1.000"
    // is needed, since GLSL reads two joined minus signs as a decrement. A weight of 0 removes the
    // bump texture, while a brilliance of 0 still writes its power step.
    const Case cases[] = {
        {GLSL_FRAGMENT, 30, 1.0f, "binormal*(2.000*bumpTexture.z - 1.000) +\n", "nDotL = pow"},
        {GLSL_FRAGMENT, -30, 1.0f, "tangent*(-2.000*bumpTexture.y - -1.000));\n", nullptr},
        {GLSL_FRAGMENT, 0, 0.0f, "        nDotL = pow(nDotL, 0.000);\n", "bumpTexture"},
        {ARB_FRAGMENT, 30, 2.0f, "PARAM bumpMapWeight = { 1.0000, 2.0000, 0.0000, 0.0000 };\n", nullptr},
        {ARB_FRAGMENT, 30, 2.0f, "POW_SAT  R1.w, R1.w, args.x; # brilliance\n", nullptr},
    };
    for (const Case& c : cases) {
        Material m("");
        m.front->brilliance = c.brilliance;
        UseChannel(*m.front, CHANNEL_BUMPMAP, c.bumpPercent);
        std::string text = Generate(c.generator, m);
        EXPECT_TRUE(Has(text, c.expected)) << c.expected;
        // A null entry means the row has nothing that must be missing.
        if (c.absent) {
            EXPECT_FALSE(Has(text, c.absent)) << c.absent;
        }
    }
}

TEST(ShaderText, GLSLFinalColourForms)
{
    Material m("");
    TextureObject sphere(false);
    // At 100 percent the environment is the whole colour, so none of the lit terms appear in the
    // final line.
    UseChannel(*m.front, CHANNEL_ENVIRONMENT, 100, &sphere);
    std::string text = Generate(GLSL_FRAGMENT, m);
    EXPECT_TRUE(Has(text, "    gl_FragColor = vec4(envTexture.rgb, alpha);\n"));
    // Nothing interpolates the screen direction: it is a local of main.
    EXPECT_FALSE(Has(text, "varying vec3 screenDir"));
    EXPECT_TRUE(Has(text, "    vec3 screenDir = viewHalfAngle.xyz;\n"));

    Material see("");
    // The texture's alpha is not used here: opacity is the average of its red, green and blue.
    UseChannel(*see.front, CHANNEL_TRANSPARENCY, 100);
    see.front->emissiveFactor = 0.5f;
    see.front->emissiveColor = {255, 0, 0, 255};
    text = Generate(GLSL_FRAGMENT, see);
    EXPECT_TRUE(Has(text, "    alpha = dot(alphaTexture.rgb, vec3(0.3333, 0.3333, 0.3333));\n"));
    // The factor and the colour are multiplied before printing: 0.5 times 255/255 gives 0.5000.
    EXPECT_TRUE(Has(text, "    ecolor = vec3(0.5000, 0.0000, 0.0000);\n"));
    EXPECT_TRUE(Has(text, "    gl_FragColor = vec4(acolor + dcolor + scolor + ecolor, alpha);\n"));

    // This name selects a material shown without lights: the light loop and its counter disappear
    // and the diffuse light is fixed at white.
    Material image(kImageMaterialName);
    image.attributes->Add(new Attribute("finalColor"));
    image.attributes->FindAttribute("finalColor")->SetString("depth");
    text = Generate(GLSL_FRAGMENT, image);
    EXPECT_FALSE(Has(text, "    int lightNo;\n"));
    EXPECT_FALSE(Has(text, "for (lightNo"));
    EXPECT_TRUE(Has(text, "    lightDiffuse = vec3(1.0, 1.0, 1.0);\n"));
    // The roots spread small depths over the visible range. A depth of 0.0625 gives 0.25 for temp,
    // so the pixel is 0.5 red, 0.25 green and 0.0625 blue.
    EXPECT_TRUE(text.ends_with("    temp = sqrt(gl_FragCoord.z);\n"
                               "    gl_FragColor = vec4(sqrt(temp), temp, gl_FragCoord.z, 1.0);\n}\n"));
}

TEST(ShaderText, LockedDecalLayerWritesLayerLineThenLockTail)
{
    Material m("");
    m.front->diffuseColor = {255, 128, 0, 255};
    m.front->SetLockAmbientDiffuse(true);
    UseChannel(*m.front, CHANNEL_DIFFUSE, 100);
    m.front->channels[CHANNEL_DIFFUSE].alphaMode = ALPHA_LAYER;
    std::string text = Generate(GLSL_FRAGMENT, m);
    // The texture's alpha mixes texel and material colour, where 128 prints as 128/255 = 0.5020.
    // The ambient line has to come before the last one, because it needs dcolor before the diffuse
    // factor and light are multiplied in.
    EXPECT_TRUE(Has(text, "    dcolor = (dTexture.rgb*dTexture.a + vec3(1.0000, 0.5020, 0.0000)*(1.0 - dTexture.a));\n"
                          "    acolor = dcolor*0.3000*lightAmbient;\n"
                          "    dcolor *= 0.7000*lightDiffuse;\n"));
}

// Both texts of a material number the texture units from one table, so the
// environment unit the vertex text reads is the one the fragment text samples.
TEST(ShaderText, VertexAndFragmentShareOneUnitTable)
{
    // Returns the first number the pattern captures, or -1 when nothing matches, so a text without
    // the lookup cannot pass for unit 0.
    auto unitIn = [](const std::string& text, const char* pattern) {
        std::smatch match;
        return std::regex_search(text, match, std::regex(pattern)) ? std::stoi(match[1]) : -1;
    };
    TextureObject cube(true);

    // GLSL: an ambient texture without ambient light takes no unit.
    Material glsl("");
    glsl.front->lockAmbientToDiffuse = false;
    glsl.front->ambientFactor = 0;
    // Both channels are in use, but the ambient one drops out, which moves the environment from
    // unit 1 to unit 0. A vertex text that still counted the ambient texture would read the wrong
    // matrix.
    UseChannel(*glsl.front, CHANNEL_AMBIENT, 100);
    UseChannel(*glsl.front, CHANNEL_ENVIRONMENT, 50, &cube);
    EXPECT_EQ(unitIn(Generate(GLSL_VERTEX, glsl), R"(gl_TextureMatrix\[(\d+)\])"), 0);
    std::string fragment = Generate(GLSL_FRAGMENT, glsl);
    EXPECT_FALSE(Has(fragment, "ambientSampler"));
    EXPECT_TRUE(Has(fragment, "uniform samplerCube environmentSampler;\n"));

    // ARB: a transparency texture on an opaque material takes no unit.
    Material arb("");
    UseChannel(*arb.front, CHANNEL_TRANSPARENCY, 100);
    UseChannel(*arb.front, CHANNEL_ENVIRONMENT, 50, &cube);
    // Both texts must skip the transparency texture. If just one of them did, the two numbers
    // would differ and the coordinates would go to the wrong unit.
    EXPECT_EQ(unitIn(Generate(ARB_VERTEX, arb), R"(state\.matrix\.texture\[(\d+)\])"), 0);
    EXPECT_EQ(unitIn(Generate(ARB_FRAGMENT, arb), R"(texture\[(\d+)\], CUBE)"), 0);

    // With two units the bump map gets none, so neither text carries a binormal.
    Material two("");
    // Units are handed out in channel order: diffuse takes 0, specular takes 1 and the bump map
    // finds none left.
    for (int c : {CHANNEL_DIFFUSE, CHANNEL_SPECULAR, CHANNEL_BUMPMAP}) UseChannel(*two.front, c, 100);
    EXPECT_FALSE(Has(Generate(GLSL_VERTEX, two, 2), "binormal"));
    std::string twoFragment = Generate(GLSL_FRAGMENT, two, 2);
    EXPECT_FALSE(Has(twoFragment, "binormal"));
    EXPECT_TRUE(Has(twoFragment, "uniform sampler2D diffuseSampler;\nuniform sampler2D specularSampler;\n"));
    // With a single unit the specular texture is dropped as well, yet the highlight is still added
    // from the plain specular colour.
    EXPECT_TRUE(Has(Generate(ARB_FRAGMENT, two, 1), "texture[0], 2D; # diffuse texture\n"));
    EXPECT_TRUE(Has(Generate(ARB_FRAGMENT, two, 1), "MAD  R0.xyz, R2, sColor, R0;\n"));
}

// Every text over a table of property sets drawn from a fixed sequence: each
// channel in use or not at one of several weights, the diffuse blend and
// alpha modes, a sphere or cube environment, the ambient lock, transparency,
// the factors, colours and highlights, the name kinds and the diagnostic
// outputs, on eight units and on fewer. Each generator's texts, one after
// another, hash to these numbers (FNV-1a over their bytes): a change meant
// only to rearrange the generators must leave them.
TEST(ShaderText, EveryTextOverATableOfPropertySetsStaysTheSame)
{
    // A fixed seed makes every run draw the same sets. The draws form one chain, so adding,
    // removing or moving a single call to next changes every later set and with it all four
    // hashes.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a short period, so the lowest eight are
        // dropped before the remainder is taken.
        return (state >> 8) % n;
    };
    TextureObject sphere(false), cube(true);
    // The null entry stands for no diagnostic output. The array sizes here and below must match
    // the arguments given to next when picking from them.
    const char* const outputs[] = {nullptr,      "normal",         "texCoord0",     "depth",        "reflectedNormal",
                                   "binormal",   "tangent",        "diffuseTexture", "alphaTexture", "normalTexture"};
    const int percents[] = {100, 50, 0, -30, 200};
    const float factors[] = {0.0f, 0.5f, 1.0f, 0.3f};
    // One running hash per generator, each beginning at the FNV offset basis, so that a mismatch
    // tells which generator's text changed.
    uint64_t hashes[4] = {14695981039346656037ull, 14695981039346656037ull, 14695981039346656037ull,
                          14695981039346656037ull};
    for (int set = 0; set < 600; set++) {
        const uint32_t nameKind = next(4);
        Material m(nameKind == 0 ? "" : nameKind == 1 ? "brass" : nameKind == 2 ? kImageMaterialName : "glass");
        MaterialProperties& p = *m.front;
        for (int c = 0; c < kTextureChannelCount; c++)
            if (next(3) == 0)
                UseChannel(p, c, percents[next(5)], c == CHANNEL_ENVIRONMENT ? (next(2) ? &cube : &sphere) : nullptr);
        // The modes are drawn even when the diffuse channel is off, so the number of draws here
        // does not depend on the channels.
        p.channels[CHANNEL_DIFFUSE].blendMode = int(next(3));
        p.channels[CHANNEL_DIFFUSE].alphaMode = int(next(3));
        p.lockAmbientToDiffuse = next(2) == 0;
        p.transparent = next(3) == 0;
        p.flipU = next(4) == 0;
        p.ambientFactor = factors[next(4)];
        p.diffuseFactor = factors[next(4)];
        p.specularFactor = factors[next(4)];
        p.emissiveFactor = factors[next(4)];
        auto colour = [&] {
            // Braces evaluate their items from left to right, so the four components draw in a
            // fixed order. Alpha is 255 about half the time and otherwise takes one more draw.
            return ColorRGBA{uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256)),
                             uint8_t(next(2) ? 255 : next(256))};
        };
        if (next(2)) p.ambientColor = colour();
        if (next(2)) p.diffuseColor = colour();
        // Random components would hardly ever all be zero, so black is chosen on purpose in about
        // a quarter of these cases.
        if (next(2)) p.specularColor = next(4) ? colour() : ColorRGBA{0, 0, 0, 255};
        if (next(2)) p.emissiveColor = colour();
        // Gives 0, 0.75, 1.5 or 2.25.
        p.brilliance = float(next(4)) * 0.75f;
        p.phongSize = float(next(64));
        if (const char* output = outputs[next(10)]) {
            m.attributes->Add(new Attribute("finalColor"));
            m.attributes->FindAttribute("finalColor")->SetString(output);
        }
        // About a third of the sets get one to four units, which makes channels compete for them;
        // the rest get eight.
        const int units = next(3) == 0 ? int(1 + next(4)) : 8;
        // All four generators see the same set, which makes 2400 texts over the 600 sets.
        for (Generator g : {GLSL_VERTEX, GLSL_FRAGMENT, ARB_VERTEX, ARB_FRAGMENT}) {
            const std::string text = Generate(g, m, units);
            // The byte is taken as unsigned so that a value above 127 would not spread its sign
            // into the upper bits of the hash.
            for (unsigned char byte : text) hashes[g] = (hashes[g] ^ byte) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hashes[GLSL_VERTEX], 6353273546529880580ull);
    EXPECT_EQ(hashes[GLSL_FRAGMENT], 18437346257643820368ull);
    EXPECT_EQ(hashes[ARB_VERTEX], 264355379841294488ull);
    EXPECT_EQ(hashes[ARB_FRAGMENT], 9366212685132074213ull);
}
