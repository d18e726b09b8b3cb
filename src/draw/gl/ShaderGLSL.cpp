// GLSL program texts of the fixed-function-era language (no version line):
// the scene lights and materials set through fixed-function state reach the
// shaders through the built-in gl_ variables.

#include "draw/Shader.h"

#include "draw/Draw3D.h"
#include "draw/gl/ShaderColour.h"
#include "foundation/Attribute.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <string>

namespace {

// Guards both a null material and an empty name, so callers may pass either; the texts then simply
// lack their heading line.
bool HasName(const Material* material)
{
    return material && !material->name.empty();
}

// The varyings the vertex text writes and the fragment text reads, from one
// list so that the two stages always agree.
void AppendVaryings(ShaderText& t, bool tangents, bool reflection)
{
    t.Append("varying vec3 surfacePosition;\n");
    t.Append("varying vec3 normal;\n");
    // Both callers pass the same two conditions, bump or normal map for the tangents and
    // environment for the reflection. If one caller changed its condition alone, the fragment text
    // could read a varying that the vertex text never declares.
    if (tangents) {
        t.Append("varying vec3 binormal;\n");
        t.Append("varying vec3 tangent;\n");
    }
    t.Append("varying vec2 texCoord0;\n");
    if (reflection) t.Append("varying vec3 texCoordReflect;\n");
}

} // namespace

// --- Vertex shader -----------------------------------------------------------------

void VertexShaderGLSL::GenerateProgram(Draw3D* drawer, const MaterialProperties* p, const Material* material)
{
    BeginGeneration(PROGRAM_VERTEX_GLSL);
    // Units are assigned before the channel flags and the environment unit are read, since the
    // text below is shaped by them.
    AssignTextureUnits(drawer, p);
    const bool bump = channelUsed[CHANNEL_BUMPMAP], normalMap = channelUsed[CHANNEL_NORMALMAP];
    const bool env = channelUsed[CHANNEL_ENVIRONMENT];
    const int unit = channelUnit[CHANNEL_ENVIRONMENT];

    ShaderText t;
    if (HasName(material)) {
        t.Appendf("// glsl vertex shader, material \"%s\"\n", ProgramTextName(material->name).c_str());
        t.Append("\n");
    }
    AppendVaryings(t, bump || normalMap, env);
    // Declared outside the shared list because the fragment text does not read it. GLSL lets a
    // vertex shader write a varying that the fragment stage leaves undeclared, but not the
    // reverse.
    t.Append("varying vec4 color0;\n");
    t.Append("\n");
    t.Append("void main()\n");
    t.Append("{\n");
    if (env) {
        // The local named reflect hides the GLSL built-in function of that name inside main, so
        // the reflection is written out by hand further down.
        t.Append("    vec4 eyeDir, reflect, reflectEye;\n");
        t.Append("\n");
    }
    // Written first because the reflection and tangent code below read normal back and count on
    // its unit length.
    t.Append("    normal = normalize(gl_NormalMatrix*gl_Normal);\n");
    // ftransform yields the same position as the fixed-function pipeline, so geometry drawn both
    // ways lands on equal depths.
    t.Append("    gl_Position = ftransform(); // gl_ModelViewProjectionMatrix*gl_Vertex;\n");
    t.Append("    surfacePosition = vec3(gl_ModelViewMatrix*gl_Vertex);\n");
    if (env) {
        t.Append("\n");
        t.Append("    // Compute reflection map vector:\n");
        t.Append("\n");
        // In eye space the viewer sits at the origin, so the negated position points from the
        // surface to the eye.
        t.Append("    eyeDir = -gl_ModelViewMatrix*gl_Vertex;\n");
        // Mirrors the eye direction about the normal as 2(N.E)N - E. With N = (0, 0, 1) and E =
        // (1, 0, 1) the dot product is 1, giving (-1, 0, 1) before normalising. The w of 0 marks a
        // direction, so a translation in the texture matrix has no effect on it.
        t.Append("    reflect = vec4(normalize(normal*(dot(normal, eyeDir.xyz)*2.0) - eyeDir.xyz), 0.0);\n");
        t.Append("\n");
        t.Append("    // Rotate reflection vector to view orientation:\n");
        t.Append("\n");
        // The unit number is printed into the text as a literal. The rotation must therefore be
        // loaded into the texture matrix of that same unit, and a change of unit needs a newly
        // generated text.
        t.Appendf("    reflectEye = gl_TextureMatrix[%d]*reflect;\n", unit);
        t.Append("    texCoordReflect = reflectEye.xyz;\n");
    }
    if (bump || normalMap) {
        t.Append("\n");
        t.Append("    // binormal[World] = || binormal[Object]*inverseTranspose(ModelView) ||\n");
        t.Append("    // tangent =         || normal X binormal ||\n");
        t.Append("\n");
        // The binormal arrives in the second texture coordinate set, so geometry drawn with a bump
        // or normal map has to supply it there.
        t.Append("    binormal = normalize(gl_NormalMatrix*gl_MultiTexCoord1.xyz);\n");
        t.Append("//  tangent = normalize(cross(normal, binormal)); // Can divide by zero\n");
        t.Append("    tangent = cross(normal, binormal);\n");
        // The floor keeps the divisor above zero when normal and binormal are parallel: the cross
        // product is then the zero vector, the factor is 1/sqrt(0.0001) = 100, and the tangent
        // stays zero instead of becoming undefined.
        t.Append("    tangent = inversesqrt(max(length(tangent), 0.0001))*tangent;\n");
    }
    t.Append("    texCoord0 = gl_MultiTexCoord0.st;\n");
    t.Append("    color0 = gl_Color;\n");
    t.Append("}\n");
    programText = t.Take();
}

// --- Fragment shader ---------------------------------------------------------------

namespace {

// The fragment text of one material, written step by step: the values the
// steps print, taken from the properties and the units the shader assigned,
// and the text so far.
struct FragmentTextGLSL {
    FragmentTextGLSL(const FragmentShaderGLSL& shader, const MaterialProperties* p, const Material* material);
    // The format must hold exactly three float conversions, taken in red, green, blue order.
    void rgb(const char* format, const ShaderRGB& c) { t.Appendf(format, c.r, c.g, c.b); }

    // Each step appends to t, and several rely on GLSL variables that an earlier step declared or
    // filled, so the call order in GenerateProgram is part of the contract.
    void Header();
    void Samplers();
    void Varyings();
    void LightFunctions();
    void SphericalMapping();
    void Declarations();
    void Normal();
    void Lighting();
    void Samples();
    void Alpha();
    void DiffuseModes();
    void DiffuseAndAmbient();
    void Specular();
    void Emissive();
    void Environment();
    void FinalColour();
    void Diagnostic();

    // Borrowed from the caller and possibly null; it is read again by Header, after construction.
    const Material* material;
    // Values of the record.
    ShaderRGB A, D, S, E;
    // The factors and weights are printed into the text as numbers, so a change to any of them in
    // the properties needs a new text.
    float alpha, ka, kd, ks, ke, phong, brilliance;
    bool lock;
    bool ambUsed, difUsed, specUsed, emUsed, alphaUsed, bump, normalMap, env;
    float aW, dW, sW, eW, tW, bW, nW, envW;
    int blendMode, alphaMode;
    bool cube, flip, image;
    // Colour terms.
    ShaderRGB AK, Aw;
    // The present flags decide whether a term is declared, computed and added at the end. The
    // constant flags tell whether the plain material colour contributes beside a texture.
    bool ambientPresent, ambientConstant;
    ShaderRGB DK;
    bool diffusePresent;
    ShaderRGB SK;
    bool specularConstant, specularPresent;
    ShaderRGB EK;
    bool emissiveConstant, emissivePresent;
    // The diagnostic output a "finalColor" attribute asks for.
    std::string finalColor;
    bool hasFinalColor = false;

    ShaderText t;
};

// Reads everything the steps need from the shader and the properties, so the shader must have its
// texture units assigned already. The derived terms are computed in dependency order: the lock
// replaces the ambient colour first, and the products and flags follow from the result.
FragmentTextGLSL::FragmentTextGLSL(const FragmentShaderGLSL& shader, const MaterialProperties* p,
                                   const Material* material)
    : material(material)
{
    const bool* const channelUsed = shader.channelUsed;
    const float* const channelWeight = shader.channelWeight;
    A = ShaderColourOf(p->ambientColor), D = ShaderColourOf(p->diffuseColor);
    S = ShaderColourOf(p->specularColor), E = ShaderColourOf(p->emissiveColor);
    alpha = p->diffuseColor.a / 255.0f;
    ka = p->ambientFactor, kd = p->diffuseFactor, ks = p->specularFactor, ke = p->emissiveFactor;
    phong = p->phongSize;
    // This becomes the exponent on the diffuse cosine. A property of 0 turns into 0.0001 and one
    // of 20000 into 10000, while exactly 1 lets Lighting leave out the power altogether.
    brilliance = std::clamp(p->brilliance, 0.0001f, 10000.0f);
    lock = p->lockAmbientToDiffuse;
    // Must happen before AK and ambientPresent are worked out, so that both follow the diffuse
    // colour while the lock is on.
    if (lock) A = D;

    ambUsed = channelUsed[CHANNEL_AMBIENT], difUsed = channelUsed[CHANNEL_DIFFUSE];
    specUsed = channelUsed[CHANNEL_SPECULAR], emUsed = channelUsed[CHANNEL_EMISSIVE];
    alphaUsed = channelUsed[CHANNEL_TRANSPARENCY], bump = channelUsed[CHANNEL_BUMPMAP];
    normalMap = channelUsed[CHANNEL_NORMALMAP], env = channelUsed[CHANNEL_ENVIRONMENT];
    aW = channelWeight[CHANNEL_AMBIENT], dW = channelWeight[CHANNEL_DIFFUSE];
    sW = channelWeight[CHANNEL_SPECULAR], eW = channelWeight[CHANNEL_EMISSIVE];
    tW = channelWeight[CHANNEL_TRANSPARENCY], bW = channelWeight[CHANNEL_BUMPMAP];
    nW = channelWeight[CHANNEL_NORMALMAP], envW = channelWeight[CHANNEL_ENVIRONMENT];
    blendMode = p->channels[CHANNEL_DIFFUSE].blendMode;
    alphaMode = p->channels[CHANNEL_DIFFUSE].alphaMode;
    const TextureObject* envTexture = p->channels[CHANNEL_ENVIRONMENT].texture;
    // With no texture object in the environment channel this is false, which selects the
    // two-dimensional path if the channel is in use.
    cube = envTexture && envTexture->cubeMap;
    flip = p->flipU;
    // The image material is recognised by name alone; Lighting then gives it full white diffuse
    // light instead of looping over the lights.
    image = material && material->name == kImageMaterialName;

    // Colour terms.
    AK = A * ka;
    // The share of the plain ambient colour left over by the texture weight: with AK at 0.4 and a
    // weight of 0.75, 0.1 remains.
    Aw = AK * (1.0f - aW);
    // A zero factor removes the term even if a texture is bound, and a black colour removes it
    // unless there is a texture. With ka = 0.3, black and no texture, acolor never appears in the
    // text.
    ambientPresent = ka != 0 && (A.AnyPositive() || ambUsed);
    // The locked path writes acolor, which is declared only when the ambient term is present, so
    // the lock has to fall together with it.
    if (!ambientPresent) lock = false;
    ambientConstant = ambientPresent && !(ambUsed && aW >= 1);
    DK = D * kd;
    diffusePresent = (kd != 0 && (D.AnyPositive() || difUsed)) || (ka != 0 && lock && difUsed);
    SK = S * ks;
    // Unlike the ambient test, the weight counts here whether or not a texture is used, so an
    // untextured specular colour shows up only while its channel weight is below 1. The emissive
    // test works the same way.
    specularConstant = ks != 0 && S.AnyNonZero() && sW < 1;
    specularPresent = specularConstant || specUsed;
    EK = E * ke;
    emissiveConstant = ke != 0 && E.AnyNonZero() && eW < 1;
    emissivePresent = emissiveConstant || emUsed;

    if (material && material->attributes) {
        const Attribute* a = material->attributes->FindAttribute("finalColor");
        // An attribute of another type is ignored, so stringValue is read only where the type says
        // it is a string.
        if (a && a->type == ATTR_STRING) {
            hasFinalColor = true;
            finalColor = a->stringValue;
        }
    }
}

// Header and light uniforms.
void FragmentTextGLSL::Header()
{
    if (HasName(material)) {
        t.Appendf("// glsl fragment shader, material \"%s\"\n", ProgramTextName(material->name).c_str());
        t.Append("\n");
    }
    t.Append("uniform int numLights;\n");
    // The arrays hold eight entries and the light loop indexes them up to numLights, so whoever
    // sets that uniform must keep it at 8 or below.
    t.Append("uniform int lightKind[8];\n");
    t.Append("uniform float lightFalloffA[8];\n");
    t.Append("uniform float lightFalloffB[8];\n");
}

// The names declared here must match the table in the fragment GenerateProgram, which is where
// samplerNames is filled from. A sampler is declared exactly when its channel is in use, and the
// later steps test the same flags before sampling.
void FragmentTextGLSL::Samplers()
{
    if (difUsed) t.Append("uniform sampler2D diffuseSampler;\n");
    if (ambUsed) t.Append("uniform sampler2D ambientSampler;\n");
    if (specUsed) t.Append("uniform sampler2D specularSampler;\n");
    if (emUsed) t.Append("uniform sampler2D emissiveSampler;\n");
    if (alphaUsed) t.Append("uniform sampler2D alphaSampler;\n");
    if (bump) t.Append("uniform sampler2D bumpMapSampler;\n");
    if (normalMap) t.Append("uniform sampler2D normalMapSampler;\n");
    if (env) {
        if (cube) {
            t.Append("uniform samplerCube environmentSampler;\n");
        } else {
            t.Append("uniform sampler2D environmentSampler;\n");
            // The mapping of a flat environment map depends on the view, so these uniforms exist
            // only on that path; a cube map is looked up by direction alone.
            t.Append("uniform mat4 viewMatrix;\n");
            t.Append("uniform vec4 viewHalfAngle;\n");
        }
    }
}

// Varyings. The screen direction is a local of main: nothing
// interpolates it, and a fragment shader may not assign a varying.
void FragmentTextGLSL::Varyings()
{
    AppendVaryings(t, bump || normalMap, env);
    t.Append("\n");
}

// Light functions.
void FragmentTextGLSL::LightFunctions()
{
    t.Append("float PointLightAttenuation(in int lightNo, in vec3 dirToLight, in float distance)\n");
    t.Append("{\n");
    t.Append("    float attenuation;\n");
    t.Append("\n");
    // The standard OpenGL falloff. With constant 1, linear 0, quadratic 0.25 and a distance of 2,
    // the result is 1/(1 + 0 + 1) = 0.5.
    t.Append("    attenuation = 1.0/(gl_LightSource[lightNo].constantAttenuation +\n");
    t.Append("                       gl_LightSource[lightNo].linearAttenuation*distance +\n");
    t.Append("                       gl_LightSource[lightNo].quadraticAttenuation*distance*distance);\n");
    t.Append("    return attenuation;\n");
    t.Append("}\n");
    t.Append("\n");
    t.Append("float KxSpotLightAttenuation(in int lightNo, in vec3 dirToLight, in float distance)\n");
    t.Append("{\n");
    t.Append("    float attenuation, spotAttenuation;\n");
    t.Append("    float spotDot;\n");
    t.Append("\n");
    // dirToLight runs from the surface to the light while the spot direction runs away from the
    // light, hence the minus sign: a point on the axis of the cone gets a cosine of 1.
    t.Append("    spotDot = -dot(dirToLight, gl_LightSource[lightNo].spotDirection);\n");
    // The two uniforms turn the cosine into a linear ramp, which smoothstep clamps and eases. With
    // A = 5 and B = -4, a cosine of 1 gives full light, 0.9 gives 0.5, and 0.8 or less gives none.
    t.Append("    attenuation = smoothstep(0.0, 1.0, lightFalloffA[lightNo]*spotDot + lightFalloffB[lightNo]);\n");
    t.Append("    return attenuation;\n");
    t.Append("}\n");
    t.Append("\n");
}

// Spherical mapping of a two-dimensional environment map.
void FragmentTextGLSL::SphericalMapping()
{
    if (env && !cube) {
        t.Append("vec2 NormalToSpherical(vec3 normal)\n");
        t.Append("{\n");
        t.Append("    vec2 uv;\n");
        t.Append("    float PI = 3.1415926;\n");
        t.Append("\n");
        // Longitude and latitude are scaled to the 0 to 1 range of a texture. The direction (0, 0,
        // 1) lands in the middle at (0.5, 0.5), and y = 1 reaches the top edge at v = 1. The
        // argument must have unit length, because asin is undefined beyond 1.
        t.Append("    uv.x = atan(normal.x, normal.z)/(2.0*PI) + 0.5;\n");
        t.Append("    uv.y = asin(normal.y)/PI + 0.5;\n");
        t.Append("    return uv;\n");
        t.Append("}\n");
        t.Append("\n");
    }
}

// Opens main, which GenerateProgram closes after the last step. What is declared here follows the
// same flags that the later steps test, so a new use of a variable needs its condition widened
// here too.
void FragmentTextGLSL::Declarations()
{
    t.Append("void main()\n");
    t.Append("{\n");
    // dcolor is present in every text, so the optional names carry their own commas. Ambient and
    // emissive without specular gives "vec3 acolor, dcolor, ecolor;".
    t.Appendf("    vec3 %sdcolor%s%s;\n", ambientPresent ? "acolor, " : "", specularPresent ? ", scolor" : "",
              emissivePresent ? ", ecolor" : "");
    t.Append("    vec3 lightAmbient, lightDiffuse, lightSpecular;\n");
    t.Append("    vec3 nNormal, vecToLight, dirToLight;\n");
    if (hasFinalColor) {
        t.Append("    vec3 theNormal;\n");
        t.Append("    float temp;\n");
    }
    t.Append("    vec3 reflectedNormal;\n");
    if (ambUsed) t.Append("    vec4 aTexture;\n");
    if (difUsed) t.Append("    vec4 dTexture;\n");
    if (specUsed) t.Append("    vec4 sTexture;\n");
    if (emUsed) t.Append("    vec4 eTexture;\n");
    if (bump) t.Append("    vec4 bumpTexture;\n");
    if (normalMap) t.Append("    vec4 normalTexture;\n");
    if (env) {
        t.Append("    vec4 envTexture;\n");
        if (!cube) t.Append("    vec2 envTextureUV;\n");
    }
    if (alphaUsed) t.Append("    vec4 alphaTexture;\n");
    t.Append("    float alpha;\n");
    t.Appendf("    float attenuation, nDotL, %s, powerFactor, distance;\n", "rDotL");
    // Only the light loop uses the counter, and the image material has no loop.
    if (!image) t.Append("    int lightNo;\n");
    t.Append("\n");
}

// Normal. The interpolated binormal and tangent are read-only here, so
// their normalised forms are locals of the same names.
void FragmentTextGLSL::Normal()
{
    t.Append("    nNormal = normalize(normal);\n");
    // Kept before any map perturbs the normal, so the "normal" diagnostic shows the interpolated
    // surface normal.
    if (hasFinalColor) t.Append("    theNormal = nNormal;\n");
    if (bump || normalMap) {
        // In GLSL a name comes into scope after its initialiser, so the right-hand side still
        // reads the varying. The locals stand at the top level of main and stay visible to
        // Diagnostic.
        t.Append("    vec3 binormal = normalize(binormal);\n");
        t.Append("    vec3 tangent = normalize(tangent);\n");
        if (bump) {
            t.Append("\n");
            t.Append("    // Perturb normal by bumpmap:\n");
            t.Append("    //    normal' = || normal*Tex.x + binormal*(2*Tex.z - 1)*weight + tangent*(2*Tex.y - 1)*weight ||\n");
            t.Append("\n");
            t.Append("    bumpTexture = texture2D(bumpMapSampler, texCoord0);\n");
            t.Append("    nNormal = normalize(nNormal*bumpTexture.x +\n");
            // Folds the weight into the expansion from 0..1 to -1..1. A weight of 0.5 prints
            // 1.000*z - 0.500, so a texel value of 0.5 gives no tilt and a value of 1 gives 0.5.
            t.Appendf("                        binormal*(%5.3f*bumpTexture.z - %5.3f) +\n", 2 * bW, bW);
            t.Appendf("                        tangent*(%5.3f*bumpTexture.y - %5.3f));\n", 2 * bW, bW);
        }
        // Runs after the bump map and starts from its result, so when both channels are used the
        // two perturbations add up.
        if (normalMap) {
            if (nW < 1) {
                t.Append("\n");
                t.Append("    // Perturb normal by normalmap:\n");
                t.Append("    //    normal' = || (normal*Tex.z + binormal*(2*Tex.y - 1) - tangent*(2*Tex.x - 1))*weight +\n");
                t.Append("    //                  normal*(1.0 - weight) ||\n");
                t.Append("\n");
                t.Append("    normalTexture = texture2D(normalMapSampler, texCoord0);\n");
                t.Append("    nNormal = (nNormal*normalTexture.z +\n");
                t.Append("               binormal*(2.0*normalTexture.y - 1.0) -\n");
                // Blends the mapped normal with the one before it in a single assignment, so both
                // uses of nNormal on the right see the old value. A weight of 0.25 prints factors
                // of 0.250 and 0.750.
                t.Appendf("               tangent*(2.0*normalTexture.x - 1.0))*%5.3f + nNormal*%5.3f;\n", nW, 1 - nW);
            } else {
                t.Append("\n");
                t.Append("    // Perturb normal by normalmap:\n");
                t.Append("    //    normal' = || normal*Tex.z + binormal*(2*Tex.y - 1) - tangent*(2*Tex.x - 1) ||\n");
                t.Append("\n");
                t.Append("    normalTexture = texture2D(normalMapSampler, texCoord0);\n");
                t.Append("    nNormal = nNormal*normalTexture.z +\n");
                t.Append(flip ? "              binormal*(1.0 - 2.0*normalTexture.y) -\n"
                              : "              binormal*(2.0*normalTexture.y - 1.0) -\n");
                t.Append("              tangent*(2.0*normalTexture.x - 1.0);\n");
            }
            // Neither form above keeps unit length, and the light dot products need it.
            t.Append("    nNormal = normalize(nNormal);\n");
        }
    }
}

void FragmentTextGLSL::Lighting()
{
    // Reflects the view axis (0, 0, 1) about the normal: N*N.z - (0, 0, 0.5) is half of 2(N.V)N -
    // V, and normalising removes the half. N = (0.6, 0, 0.8) gives (0.48, 0, 0.14), which becomes
    // (0.96, 0, 0.28). The specular term uses it, and so does the environment lookup of
    // bump-mapped materials.
    t.Append("    reflectedNormal = normalize(nNormal*nNormal.z - vec3(0.0, 0.0, 0.5));\n");
    // The sums start from the global ambient light, so a surface that no light reaches still
    // receives that.
    t.Append("    lightAmbient = vec3(gl_LightModel.ambient);\n");
    t.Append("    lightDiffuse = vec3(0.0, 0.0, 0.0);\n");
    t.Append("    lightSpecular = vec3(0.0, 0.0, 0.0);\n");
    if (image) {
        // White light makes dcolor equal the material's own diffuse result, so an image is shown
        // without shading.
        t.Append("    lightDiffuse = vec3(1.0, 1.0, 1.0);\n");
    } else {
        t.Append("    for (lightNo = 0; lightNo < numLights; lightNo++) {\n");
        // By OpenGL convention a position with w of 0 is a direction to a light at infinity, so
        // there is no distance to attenuate by.
        t.Append("        if (gl_LightSource[lightNo].position.w == 0.0) {\n");
        t.Append("            dirToLight = normalize(vec3(gl_LightSource[lightNo].position));\n");
        t.Append("            attenuation = 1.0;\n");
        t.Append("        } else {\n");
        t.Append("            vecToLight = vec3(gl_LightSource[lightNo].position) - surfacePosition;\n");
        t.Append("            distance = length(vecToLight);\n");
        t.Append("            dirToLight = normalize(vecToLight);\n");
        // A cutoff of 180 is OpenGL's value for a light without a cone; other values take the spot
        // function.
        t.Append("            if (gl_LightSource[lightNo].spotCutoff == 180.0) {\n");
        t.Append("                attenuation = PointLightAttenuation(lightNo, dirToLight, distance);\n");
        t.Append("            } else {\n");
        t.Append("                attenuation = KxSpotLightAttenuation(lightNo, dirToLight, distance);\n");
        t.Append("            }\n");
        t.Append("            dirToLight = normalize(vecToLight);\n");
        t.Append("        }\n");
        t.Append("        nDotL = max(0.0, dot(nNormal, dirToLight));\n");
        // An exponent above 1 tightens the diffuse falloff: with 2, a cosine of 0.5 becomes 0.25.
        if (brilliance != 1) t.Appendf("        nDotL = pow(nDotL, %5.3f);\n", brilliance);
        t.Append("        powerFactor = 0.0;\n");
        t.Append("        rDotL = max(0.0, dot(reflectedNormal, dirToLight));\n");
        // GLSL leaves pow undefined for a base of 0 with an exponent of 0 or less, so surfaces
        // facing away from the highlight keep the 0 set above.
        t.Append("        if (rDotL > 0.0)\n");
        t.Appendf("            powerFactor = pow(rDotL, %5.3f);\n", phong);
        // Ambient light fades with the attenuation but does not depend on the angle of the
        // surface.
        t.Append("        lightAmbient += vec3(gl_LightSource[lightNo].ambient)*attenuation;\n");
        t.Append("        lightDiffuse += vec3(gl_LightSource[lightNo].diffuse)*nDotL*attenuation;\n");
        t.Append("        lightSpecular += vec3(gl_LightSource[lightNo].specular)*powerFactor*attenuation;\n");
        t.Append("    }\n");
    }
}

// These two textures are fetched ahead of the colour steps because Alpha already needs them; the
// ambient, specular, emissive and environment textures are fetched in the steps that use them.
void FragmentTextGLSL::Samples()
{
    if (alphaUsed) t.Append("    alphaTexture = texture2D(alphaSampler, texCoord0);\n");
    if (difUsed) t.Append("    dTexture = texture2D(diffuseSampler, texCoord0);\n");
}

void FragmentTextGLSL::Alpha()
{
    // The first source that applies wins: the transparency texture, then the alpha of the diffuse
    // texture in final mode, then the material's own alpha. The transparency texture counts by the
    // average of its colour channels. With a weight of 0.5 and a material alpha of 0.8, a white
    // texel gives about 0.5 + 0.4 = 0.9.
    if (alphaUsed) {
        if (tW < 1)
            t.Appendf("    alpha = dot(alphaTexture.rgb, vec3(0.3333, 0.3333, 0.3333))*%6.4f + %6.4f;\n", tW,
                      (1 - tW) * alpha);
        else
            t.Append("    alpha = dot(alphaTexture.rgb, vec3(0.3333, 0.3333, 0.3333));\n");
    } else if (difUsed && alphaMode == ALPHA_FINAL) {
        // Darken multiplies the two alphas, while the other modes take the smaller. A texel alpha
        // of 0.5 and a material alpha of 0.6 give 0.3 in the first case and 0.5 in the second.
        if (blendMode == BLEND_DARKEN)
            t.Appendf("    alpha = dTexture.a*%6.4f;           // dTex blend: DARKEN + ALPHA_FINAL\n", alpha);
        else if (blendMode == BLEND_LIGHTEN)
            t.Appendf("    alpha = min(dTexture.a, %6.4f);     // dTex blend: LIGHTEN + ALPHA_FINAL\n", alpha);
        else
            t.Appendf("    alpha = min(dTexture.a, %6.4f);     // dTex blend: DECAL + ALPHA_FINAL\n", alpha);
    } else {
        t.Appendf("    alpha = %6.4f;\n", alpha);
    }
}

// Diffuse texture modes.
void FragmentTextGLSL::DiffuseModes()
{
    // Emits GLSL comments only, recording which modes shaped the lines that follow; the colour
    // itself is not affected.
    if (difUsed) {
        t.Append(blendMode == BLEND_DARKEN    ? "    // dTex.blendmode = darken\n"
                 : blendMode == BLEND_LIGHTEN ? "    // dTex.blendmode = lighten\n"
                                              : "    // dTex.blendmode = decal\n");
        t.Append(alphaMode == ALPHA_LAYER   ? "    // dTex.alphamode = layer\n"
                 : alphaMode == ALPHA_FINAL ? "    // dTex.alphamode = final\n"
                                            : "    // dTex.alphamode = none\n");
    }
}

// Diffuse and ambient.
void FragmentTextGLSL::DiffuseAndAmbient()
{
    // The ambient term on its own, for materials without the lock. It writes nothing when the term
    // is absent, since acolor is then undeclared.
    auto ambientRun = [&] {
        if (!ambientPresent) return;
        if (!ambUsed) {
            rgb("    acolor = vec3(%6.4f, %6.4f, %6.4f)*lightAmbient;\n", AK);
            return;
        }
        t.Append("    aTexture = texture2D(ambientSampler, texCoord0);\n");
        // The texture gets the weighted part of the factor and Aw supplies the rest. At full
        // weight that rest is zero and is left out of the text.
        if (ambientConstant)
            t.Appendf("    acolor = (aTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f))*lightAmbient;\n", aW * ka, Aw.r,
                      Aw.g, Aw.b);
        else
            t.Appendf("    acolor = aTexture.rgb*%6.4f*lightAmbient;\n", ka);
    };
    // Expects dcolor to hold the plain surface colour, before factor and light. Ambient has to be
    // taken from it first, because the second line overwrites it. With dcolor 0.5, ka 0.2 and kd
    // 0.8, acolor gets 0.1 and dcolor 0.4, each times its light.
    auto lockTail = [&] {
        t.Appendf("    acolor = dcolor*%6.4f*lightAmbient;\n", ka);
        t.Appendf("    dcolor *= %6.4f*lightDiffuse;\n", kd);
    };
    auto twoColours = [&](const char* format, float k, const ShaderRGB& c) { t.Appendf(format, k, c.r, c.g, c.b); };
    const bool darken = blendMode == BLEND_DARKEN, lighten = blendMode == BLEND_LIGHTEN;
    const bool layer = alphaMode == ALPHA_LAYER;

    if (!difUsed) {
        if (diffusePresent)
            rgb("    dcolor = vec3(%6.4f, %6.4f, %6.4f)*lightDiffuse;\n", DK);
        else
            t.Append("    dcolor = vec3(0.0, 0.0, 0.0);\n");
        // The constructor made A equal to D under the lock, so AK is already the diffuse colour
        // times the ambient factor.
        if (lock)
            rgb("    acolor = vec3(%6.4f, %6.4f, %6.4f)*lightAmbient;\n", AK);
        else
            ambientRun();
    } else if (dW < 1) {
        if (darken) {
            const ShaderRGB base = lock ? D : DK;
            // The texture scales only its weighted share of the colour. With a weight of 0.25 a
            // black texel still leaves 0.75 of the base, and a white one leaves all of it.
            const ShaderRGB a = base * dW, b = base * (1 - dW);
            t.Appendf("    dcolor =  (dTexture.rgb*vec3(%6.4f, %6.4f, %6.4f) +\n"
                      "               vec3(%6.4f, %6.4f, %6.4f))*lightDiffuse;\n",
                      a.r, a.g, a.b, b.r, b.g, b.b);
        } else if (lighten) {
            // Lighten adds the weighted texture on top of the whole material colour. With a weight
            // of 0.5, a factor of 1, a texel of 0.6 and a colour of 0.4, the sum is 0.3 + 0.4 =
            // 0.7.
            if (lock)
                twoColours("    dcolor = dTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f);\n", dW, D);
            else
                twoColours("    dcolor = (dTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f))*lightDiffuse;\n", dW * kd, DK);
        } else {
            // Decal is a true blend, so the material colour is cut to the remaining weight. The
            // same numbers as for lighten give 0.3 + 0.2 = 0.5.
            if (lock)
                twoColours("    dcolor = dTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f);\n", dW, D * (1 - dW));
            else
                twoColours("    dcolor = (dTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f))*lightDiffuse;\n", dW * kd,
                           DK * (1 - dW));
        }
        if (lock)
            lockTail();
        else
            ambientRun();
    } else {
        bool tail = true;  // lock rows end with the lock tail, the others with the ambient run
        if (darken) {
            // In layer mode the texel fades towards white as its alpha falls, so a transparent
            // texel leaves the material colour unchanged. A texel of 0.2 with alpha 0.5 multiplies
            // the colour by 0.1 + 0.5 = 0.6.
            if (layer)
                rgb(lock ? "    dcolor = (dTexture.rgb*dTexture.a + (1.0 - dTexture.a))*\n"
                           "              vec3(%6.4f, %6.4f, %6.4f);\n"
                         : "    dcolor = (dTexture.rgb*dTexture.a + (1.0 - dTexture.a))*\n"
                           "              vec3(%6.4f, %6.4f, %6.4f)*lightDiffuse;\n",
                    lock ? D : DK);
            else
                rgb(lock ? "    dcolor = dTexture.rgb*vec3(%6.4f, %6.4f, %6.4f);\n"
                         : "    dcolor = dTexture.rgb*vec3(%6.4f, %6.4f, %6.4f)*lightDiffuse;\n",
                    lock ? D : DK);
        } else if (lighten) {
            // Here the texel is scaled by its alpha before it is added, so a transparent texel
            // adds nothing.
            if (layer && lock)
                rgb("    dcolor = dTexture.rgb*dTexture.a + vec3(%6.4f, %6.4f, %6.4f);\n", D);
            else if (layer)
                twoColours("    dcolor = (dTexture.rgb*(dTexture.a*%6.4f) +\n"
                           "              vec3(%6.4f, %6.4f, %6.4f))*lightDiffuse;\n",
                           kd, DK);
            else if (lock)
                rgb("    dcolor = dTexture.rgb + vec3(%6.4f, %6.4f, %6.4f);\n", D);
            else
                twoColours("    dcolor = (dTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f))*lightDiffuse;\n", kd, DK);
        } else {
            // Layered decal lays the texture over the material colour: an alpha of 0.25 shows a
            // quarter texture and three quarters material.
            if (layer && lock) {
                rgb("    dcolor = (dTexture.rgb*dTexture.a + vec3(%6.4f, %6.4f, %6.4f)*(1.0 - dTexture.a));\n", D);
            } else if (layer) {
                t.Appendf("    dcolor = (dTexture.rgb*dTexture.a + vec3(%6.4f, %6.4f, %6.4f)*(1.0 - dTexture.a))*\n"
                          "             %6.4f*lightDiffuse;\n",
                          D.r, D.g, D.b, kd);
            } else {
                // Without the layer mode a full-weight decal replaces the material colour, so D
                // does not appear in the text.
                t.Appendf("    dcolor = dTexture.rgb*%6.4f*lightDiffuse;\n", kd);
                if (lock) {
                    // dcolor already contains its factor and light at this point, so the ambient
                    // term is taken from the texture directly and the lock tail must be skipped;
                    // it would apply both a second time.
                    t.Appendf("    acolor = dTexture.rgb*%6.4f*lightAmbient;\n", ka);
                    tail = false;
                }
            }
        }
        if (lock) {
            if (tail) lockTail();
        } else {
            ambientRun();
        }
    }
}

void FragmentTextGLSL::Specular()
{
    if (specularPresent) {
        if (specUsed) {
            t.Append("    sTexture = texture2D(specularSampler, texCoord0);\n");
            if (specularConstant) {
                // SK already contains ks, so only the remaining weight is applied. With a white
                // colour, ks = 0.8 and a weight of 0.25, the texture gets 0.2 and the constant
                // 0.6, and a white texel adds up to 0.8.
                const ShaderRGB c = SK * (1 - sW);
                t.Appendf("    scolor = (sTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f))*lightSpecular;\n", sW * ks,
                          c.r, c.g, c.b);
            } else {
                t.Appendf("    scolor = sTexture.rgb*%6.4f*lightSpecular;\n", ks);
            }
        } else {
            rgb("    scolor = vec3(%6.4f, %6.4f, %6.4f)*lightSpecular;\n", SK);
        }
    }
}

// Weighted like the specular term but multiplied by no light sum, so the surface keeps this colour
// in the dark.
void FragmentTextGLSL::Emissive()
{
    if (emissivePresent) {
        if (emUsed) {
            t.Append("    eTexture = texture2D(emissiveSampler, texCoord0);\n");
            if (emissiveConstant) {
                const ShaderRGB c = EK * (1 - eW);
                t.Appendf("    ecolor = eTexture.rgb*%6.4f + vec3(%6.4f, %6.4f, %6.4f);\n", eW * ke, c.r, c.g, c.b);
            } else {
                t.Appendf("    ecolor = eTexture.rgb*%6.4f;\n", ke);
            }
        } else {
            rgb("    ecolor = vec3(%6.4f, %6.4f, %6.4f);\n", EK);
        }
    }
}

void FragmentTextGLSL::Environment()
{
    if (env) {
        if (cube) {
            // texCoordReflect was computed per vertex from the unperturbed normal. A bump map
            // would not show in the reflection, so the per-pixel vector is used instead.
            t.Append(bump ? "    envTexture = textureCube(environmentSampler, reflectedNormal);\n"
                          : "    envTexture = textureCube(environmentSampler, texCoordReflect);\n");
        } else {
            t.Append(bump ? "    vec3 envVector = reflectedNormal;\n" : "    vec3 envVector = texCoordReflect;\n");
            t.Append("    vec3 screenDir = viewHalfAngle.xyz;\n");
            // Mirrors the vector in the plane at right angles to screenDir, which must have unit
            // length for this form to hold. With screenDir = (0, 0, 1), the vector (0.6, 0, 0.8)
            // becomes (0.6, 0, -0.8).
            t.Append("    envVector = envVector - 2.0*dot(envVector, screenDir)*screenDir;\n");
            t.Append("    envTextureUV = NormalToSpherical(normalize(envVector));\n");
            t.Append("    envTexture = texture2D(environmentSampler, envTextureUV);\n");
        }
    }
}

// Final colour.
void FragmentTextGLSL::FinalColour()
{
    // These pieces depend on the same flags as the declarations, so an absent term drops out of
    // the sum together with its operator.
    const char* plusA = ambientPresent ? "acolor + " : "";
    const char* plusS = specularPresent ? " + scolor" : "";
    const char* plusE = emissivePresent ? " + ecolor" : "";
    // A weight of 0.25 keeps three quarters of the lit sum and adds a quarter of the reflection;
    // the emissive term is added outside the mix, so the reflection never dims it. At a weight of
    // exactly 1 the lit terms would cancel out, so the branch below omits them.
    if (env && envW != 1)
        t.Appendf("    gl_FragColor = vec4(mix(%sdcolor%s, envTexture.rgb, %5.3f)%s, %s);\n", plusA, plusS, envW, plusE,
                  "alpha");
    else if (env)
        t.Appendf("    gl_FragColor = vec4(envTexture.rgb%s, %s);\n", plusE, "alpha");
    else
        t.Appendf("    gl_FragColor = vec4(%sdcolor%s%s, %s);\n", plusA, plusS, plusE, "alpha");
}

// Diagnostic output.
void FragmentTextGLSL::Diagnostic()
{
    // Overwrites the colour just assigned, so it has to come last. Names that need a map also test
    // that its channel is in use, because their variables are undeclared otherwise; a name that
    // matches nothing leaves the normal output in place.
    if (hasFinalColor) {
        const std::string& f = finalColor;
        if (f == "normal") {
            // Moves each component from -1..1 to the displayable 0..1, so a normal facing the
            // viewer appears as (0.5, 0.5, 1).
            t.Append("    gl_FragColor = vec4((theNormal + 1.0)*0.5, 1.0);\n");
        } else if (f == "texCoord0") {
            t.Append("    gl_FragColor = vec4(texCoord0, 0.0, 1.0);\n");
        } else if (f == "depth") {
            // Red is the fourth root of the depth, green the square root and blue the depth
            // itself, which spreads small depths over a visible range. A depth of 0.0625 gives
            // (0.5, 0.25, 0.0625).
            t.Append("    temp = sqrt(gl_FragCoord.z);\n");
            t.Append("    gl_FragColor = vec4(sqrt(temp), temp, gl_FragCoord.z, 1.0);\n");
        } else if (f == "reflectedNormal") {
            t.Append("    gl_FragColor = vec4((reflectedNormal + 1.0)*0.5, 1.0);\n");
        } else if (f == "binormal" && (bump || normalMap)) {
            t.Append("    gl_FragColor = vec4((binormal + 1.0)*0.5, 1.0);\n");
        } else if (f == "tangent" && (bump || normalMap)) {
            t.Append("    gl_FragColor = vec4((tangent + 1.0)*0.5, 1.0);\n");
        } else if (f == "diffuseTexture" && difUsed) {
            t.Append("    gl_FragColor = vec4(dTexture.rgb, 1.0);\n");
        } else if (f == "alphaTexture" && alphaUsed) {
            t.Append("    gl_FragColor = vec4(alphaTexture.rgb, 1.0);\n");
        } else if (f == "normalTexture" && normalMap) {
            t.Append("    gl_FragColor = vec4((normalTexture.rgb + 1.0)*0.5, 1.0);\n");
        }
    }
}

} // namespace

void FragmentShaderGLSL::GenerateProgram(Draw3D* drawer, const MaterialProperties* p, const Material* material)
{
    BeginGeneration(PROGRAM_FRAGMENT_GLSL);
    // Only the pointer is kept, so the properties must outlive each later use of it through this
    // shader.
    properties = p;
    AssignTextureUnits(drawer, p);
    blending = p->transparent;

    // Indexed by channel number, so the order must follow the CHANNEL_ constants, and each name
    // must be the one Samplers declares.
    static const char* const kSamplers[kTextureChannelCount] = {
        "ambientSampler",      "diffuseSampler", "specularSampler",    "emissiveSampler",
        "alphaSampler",        "bumpMapSampler", "environmentSampler", "normalMapSampler"};
    samplerNames.clear();
    // The position in samplerNames is the texture unit: entry u names the sampler that reads from
    // unit u. Clearing the list first keeps a second generation from appending to the names of the
    // previous one.
    for (int u = 0; u < unitCount; u++) samplerNames.push_back(kSamplers[unitChannel[u]]);

    // Built only after the units are assigned, because the constructor copies the channel flags
    // and weights at once.
    FragmentTextGLSL text(*this, p, material);
    // Helper functions have to precede main, which Declarations opens. Inside it the normal is
    // needed by the lighting, the light sums by the colour terms, and all the terms by the final
    // colour.
    text.Header();
    text.Samplers();
    text.Varyings();
    text.LightFunctions();
    text.SphericalMapping();
    text.Declarations();
    text.Normal();
    text.Lighting();
    text.Samples();
    text.Alpha();
    text.DiffuseModes();
    text.DiffuseAndAmbient();
    text.Specular();
    text.Emissive();
    text.Environment();
    text.FinalColour();
    text.Diagnostic();
    // Closes the main that Declarations opened.
    text.t.Append("}\n");
    programText = text.t.Take();
}
