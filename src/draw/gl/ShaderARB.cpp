// ARB vertex and fragment program texts. The fragment program lights with the
// two default directional lights, whose eye-space directions the drawer keeps
// in program environment parameters 0 and 1; their colours are those of GL
// lights 0 and 1 as they stand, plus the light-model ambient.

#include "draw/Shader.h"

#include "draw/Draw3D.h"
#include "draw/gl/ShaderColour.h"

#include <algorithm>

namespace {

// An unnamed material adds nothing. Callers must write the !!ARB line first, because a program
// string has to begin with it.
void Header(ShaderText& t, const Material* material)
{
    if (!material || material->name.empty()) return;
    t.Append("# fragment shader, material: ");
    t.Append(ProgramTextName(material->name));
    t.Append("\n");
    t.Append("#\n");
}

} // namespace

// --- Vertex program ----------------------------------------------------------------

void VertexShaderARB::GenerateProgram(Draw3D* drawer, const MaterialProperties* p, const Material* material)
{
    BeginGeneration(PROGRAM_VERTEX_ARB);
    // The reads of channelUsed and channelUnit below rely on this call, so it stays ahead of them.
    AssignTextureUnits(drawer, p);
    const bool bump = channelUsed[CHANNEL_BUMPMAP], env = channelUsed[CHANNEL_ENVIRONMENT];
    const int unit = channelUnit[CHANNEL_ENVIRONMENT];

    ShaderText t;
    t.Append("!!ARBvp1.0\n");
    t.Append("#\n");
    Header(t, material);
    t.Append("TEMP R0, R1, R2, R3;\n");
    t.Append("TEMP normal;\n");
    if (env) {
        t.Append("TEMP eyeDir, reflect, reflectEye;\n");
        t.Append("PARAM consts = { 2.0, 1.0, 0.5, 0.0 };\n");
    }
    if (bump) t.Append("PARAM consts2 = { 0.0001, 0.0, 0.0, 0.0 };\n");

    t.Comment("# Transform position by modelview projection matrix:\n");
    t.Append("DP4 result.position.x, vertex.position, state.matrix.mvp.row[0];\n");
    t.Append("DP4 result.position.y, vertex.position, state.matrix.mvp.row[1];\n");
    t.Append("DP4 result.position.z, vertex.position, state.matrix.mvp.row[2];\n");
    t.Append("DP4 result.position.w, vertex.position, state.matrix.mvp.row[3];\n");

    // The normal is not brought to unit length here; the fragment program does that after
    // interpolation, which would shorten it anyway.
    t.Comment("# Transform normal by inverse transpose modelview matrix:\n");
    t.Append("DP3 normal.x, vertex.normal, state.matrix.modelview.invtrans.row[0];\n");
    t.Append("DP3 normal.y, vertex.normal, state.matrix.modelview.invtrans.row[1];\n");
    t.Append("DP3 normal.z, vertex.normal, state.matrix.modelview.invtrans.row[2];\n");

    if (env) {
        t.Comment("# Compute reflection map vector:\n");
        // Negating the whole position, w included, also negates the translation. The result is the
        // vector from the vertex to the eye, which sits at the origin of eye space.
        t.Append("DP4 eyeDir.x, -vertex.position, state.matrix.modelview.row[0];\n");
        t.Append("DP4 eyeDir.y, -vertex.position, state.matrix.modelview.row[1];\n");
        t.Append("DP4 eyeDir.z, -vertex.position, state.matrix.modelview.row[2];\n");
        // Computes 2(N.E)N - E. With N = (0,0,1) and E = (0,0,5) the dot product is 5, doubled to
        // 10, and (0,0,10) - (0,0,5) leaves (0,0,5), which normalises to (0,0,1): straight back at
        // the viewer.
        t.Append("DP3 R0.w, normal, eyeDir;\n");
        t.Append("MUL R0.w, R0.w, consts.x;\n");
        t.Append("MAD R0.xyz, normal, R0.w, -eyeDir;\n");
        t.Append("DP3 R0.w, R0, R0;\n");
        t.Append("RSQ R0.w, R0.w;\n");
        t.Append("MUL reflect.xyz, R0, R0.w;\n");
        t.Comment("# Rotate reflection vector to view orientation:\n");
        // The texture matrix of the environment unit supplies the rotation. Three-component
        // products leave its translation out, as suits a direction.
        t.Appendf("DP3 reflectEye.x, reflect, state.matrix.texture[%d].row[0];\n", unit);
        t.Appendf("DP3 reflectEye.y, reflect, state.matrix.texture[%d].row[1];\n", unit);
        t.Appendf("DP3 reflectEye.z, reflect, state.matrix.texture[%d].row[2];\n", unit);
        t.Comment("# Output: texcoord[4] = reflection vector:\n");
        t.Append("MOV result.texcoord[4].xyz, reflectEye;\n");
    }

    if (!bump) {
        t.Comment("# Output: texcoord[1] = normal:\n");
        t.Append("MOV result.texcoord[1].xyz, normal;\n");
    } else {
        t.Comment("# Transform bumpmap coord (in texcoord[1]) by inverse transpose of\n"
                  "# modelview matrix and normalize it:\n");
        t.Append("DP3 R2.x, vertex.texcoord[1], state.matrix.modelview.invtrans.row[0];\n");
        t.Append("DP3 R2.y, vertex.texcoord[1], state.matrix.modelview.invtrans.row[1];\n");
        t.Append("DP3 R2.z, vertex.texcoord[1], state.matrix.modelview.invtrans.row[2];\n");
        t.Append("DP3 R2.w, R2, R2;\n");
        t.Append("RSQ R2.w, R2.w;\n");
        t.Append("MUL R2.xyz, R2, R2.w;\n");
        t.Comment("# Tangent = |normal X binormal|:\n");
        // The two swizzled products form the cross product normal x binormal. For normal (0,0,1)
        // and binormal (0,1,0) the tangent is (-1,0,0). Swapping the operands would turn its sign
        // and mirror the bumps along one axis.
        t.Append("MUL R3.xyz, normal.yzxx, R2.zxyx;\n");
        t.Append("MAD R3.xyz, normal.zxyz, -R2.yzxx, R3;\n");
        t.Append("DP3 R3.w, R3, R3;\n");
        // If normal and binormal are parallel the product is zero and RSQ would have no finite
        // answer. The floor of 0.0001 gives a factor of 100, and the tangent simply stays zero.
        t.Append("MAX R3.w, R3.w, consts2.x;\n");
        t.Append("RSQ R3.w, R3.w;\n");
        t.Append("MUL R3.xyz, R3, R3.w;\n");
        // The fragment program's BumpMap step reads these three sets in exactly this arrangement,
        // so the two programs must change together.
        t.Comment("# Output: texcoord[1] = normal, texcoord[2] = binormal, texcoord[3] = tangent:\n");
        t.Append("MOV result.texcoord[1].xyz, normal;\n");
        t.Append("MOV result.texcoord[2].xyz, R2;\n");
        t.Append("MOV result.texcoord[3].xyz, R3;\n");
    }

    t.Comment("# Pass texcoord[0] through unchanged:\n");
    t.Append("MOV result.texcoord[0], vertex.texcoord[0];\n");
    t.Comment("# Pass diffuse color through unchanged:\n");
    t.Append("MOV result.color, vertex.color;\n");
    t.Append("END\n");
    programText = t.Take();
}

// --- Fragment program --------------------------------------------------------------

namespace {

// The fragment program of one material, written step by step: the values the
// steps print, taken from the properties and the units the shader assigned,
// and the text so far.
struct FragmentTextARB {
    FragmentTextARB(const FragmentShaderARB& shader, const MaterialProperties* p, const Material* material);
    // The format must hold exactly four floating-point conversions, filled with red, green, blue
    // and w in that order.
    void param4(const char* format, const ShaderRGB& c, float w) { t.Appendf(format, c.r, c.g, c.b, w); }

    void Opening();
    void Parameters();
    void FragmentNormal();
    void BumpMap();
    void ReflectedVector();
    void Lights();
    void Samples();
    void Alpha();
    void DiffuseComments();
    void DiffuseFactor();
    void Ambient();
    void Transparency();
    void Specular();
    void Emissive();
    void Environment();

    const Material* material;
    // Points into the shader instead of copying, so this object must not outlive it.
    const int32_t* channelUnit; // the shader's
    bool blending;
    // Values of the record.
    ShaderRGB A, D, S, E;
    float alpha, ka, kd, ks, ke, brilliance, phong;
    bool lock;
    int blendMode, alphaMode;
    bool ambUsed, difUsed, alphaUsed, envUsed, specUsed, emUsed, bumpUsed;
    // Texture weights of the channels. A weight of 1 or more leaves the texture alone in charge;
    // between 0 and 1 it shares with the constant colour.
    float aW, dW, tW, envW, sW, eW, bW;
    // The colour terms: their constant parts and texture weights.
    bool ambientPresent;
    ShaderRGB AK;
    float aKw = 0;
    // DK is the diffuse colour times its factor. DR is the part of it that remains beside a
    // diffuse texture.
    ShaderRGB DK, DR;
    float alphaConstant;
    // The first tells whether a constant colour takes part, the second whether the term is written
    // at all. A texture can make the term present without a constant.
    bool specularConstant, specularPresent;
    ShaderRGB SK;
    float sKw = 0;
    bool emissiveConstant, emissivePresent;
    ShaderRGB EK;
    float eKw;

    ShaderText t;
};

// Works out each number before any text is written, so that the declarations in Parameters and the
// instructions after them rest on the same decisions.
FragmentTextARB::FragmentTextARB(const FragmentShaderARB& shader, const MaterialProperties* p, const Material* material)
    : material(material), channelUnit(shader.channelUnit), blending(shader.blending)
{
    const bool* const channelUsed = shader.channelUsed;
    const float* const channelWeight = shader.channelWeight;
    A = ShaderColourOf(p->ambientColor);
    D = ShaderColourOf(p->diffuseColor), S = ShaderColourOf(p->specularColor), E = ShaderColourOf(p->emissiveColor);
    alpha = p->diffuseColor.a / 255.0f;
    ka = p->ambientFactor, kd = p->diffuseFactor, ks = p->specularFactor, ke = p->emissiveFactor;
    brilliance = p->brilliance, phong = p->phongSize;
    lock = p->lockAmbientToDiffuse;
    blendMode = p->channels[CHANNEL_DIFFUSE].blendMode;
    alphaMode = p->channels[CHANNEL_DIFFUSE].alphaMode;
    ambUsed = channelUsed[CHANNEL_AMBIENT], difUsed = channelUsed[CHANNEL_DIFFUSE];
    alphaUsed = channelUsed[CHANNEL_TRANSPARENCY], envUsed = channelUsed[CHANNEL_ENVIRONMENT];
    specUsed = channelUsed[CHANNEL_SPECULAR], emUsed = channelUsed[CHANNEL_EMISSIVE];
    bumpUsed = channelUsed[CHANNEL_BUMPMAP];
    aW = channelWeight[CHANNEL_AMBIENT], dW = channelWeight[CHANNEL_DIFFUSE];
    tW = channelWeight[CHANNEL_TRANSPARENCY], envW = channelWeight[CHANNEL_ENVIRONMENT];
    sW = channelWeight[CHANNEL_SPECULAR], eW = channelWeight[CHANNEL_EMISSIVE];
    bW = channelWeight[CHANNEL_BUMPMAP];
    // A locked ambient takes the diffuse colour but keeps its own factor ka. This has to come
    // before AK is derived from A.
    if (lock) A = D;

    // Ambient.
    ambientPresent = ka > 0 && A.AnyPositive();
    AK = ambientPresent ? A * ka : A;
    if (ambUsed) {
        ambientPresent = true;
        // Texture and constant share the factor: with ka = 0.8 and aW = 0.25 the texture is scaled
        // by 0.2 and the constant by 0.6.
        aKw = aW * ka;
        if (aW >= 1)
            AK = {};
        else if (aW > 0)
            AK = AK * (1 - aW);
    }

    // Diffuse.
    DK = D * kd;
    DR = DK;
    if (difUsed) {
        // With kd = 0.8 and dW = 0.25, DK is 0.8 D and DR is 0.6 D; the missing 0.2 is the
        // texture's scale, printed as the w of dColorW.
        DR = dW >= 1 ? ShaderRGB{} : DK * (1 - dW);
        // A locked ambient follows the diffuse texture too, so its scale and constant part are
        // split by the diffuse weight, not the ambient one.
        if (lock) {
            aKw = dW * ka;
            if (dW >= 1)
                AK = {};
            else if (dW > 0)
                AK = AK * (1 - dW);
        }
    }

    // Transparency.
    alphaConstant = alpha;
    // The constant share of alpha: an alpha of 0.8 with a texture weight of 0.25 leaves 0.6. The
    // Alpha step adds the weighted texture to it.
    if (alphaUsed) alphaConstant = tW >= 1 ? 0.0f : (tW > 0 ? (1 - tW) * alpha : alpha);

    // Specular.
    specularConstant = ks > 0 && S.AnyPositive();
    specularPresent = specularConstant;
    SK = specularConstant ? S * ks : S;
    if (specUsed) {
        specularPresent = true;
        sKw = sW * ks;
        // At full weight the texture replaces the constant, and clearing the flag makes Specular
        // write a plain multiplication.
        if (sW >= 1) {
            specularConstant = false;
            SK = {};
        } else if (sW > 0) {
            SK = SK * (1 - sW);
        }
    }

    // Emissive.
    emissiveConstant = ke > 0 && E.AnyPositive();
    emissivePresent = emissiveConstant;
    EK = emissiveConstant ? E * ke : E;
    eKw = phong;
    if (emUsed) {
        emissivePresent = true;
        eKw = eW * ke;
        // The same rule as for specular: at full weight no constant is left to add, and Emissive
        // picks its instructions by the flag.
        if (eW >= 1) {
            emissiveConstant = false;
            EK = {};
        } else if (eW > 0) {
            EK = EK * (1 - eW);
        }
    }
}

// Header, temporaries, light directions.
void FragmentTextARB::Opening()
{
    t.Append("!!ARBfp1.0\n");
    Header(t, material);
    t.Append("TEMP R0, R1, R2, R3, R4, R5, R6;\n");
    t.Append("PARAM light0Dir = program.env[0];\n");
    t.Append("PARAM light1Dir = program.env[1];\n");
    // The parameter exists only for a brilliance other than 1, the same test Lights makes before
    // naming it. The two tests must stay alike or the program would refer to an undeclared name.
    if (brilliance != 1) t.Appendf("PARAM args = { %.4f };\n", brilliance);
}

void FragmentTextARB::Parameters()
{
    if (ambientPresent || difUsed) param4("PARAM aColor = { %.4f, %.4f, %.4f, %.4f };\n", AK, aKw);
    // With kd = 0 DiffuseFactor writes black and reads none of these, so they are left out.
    if (kd != 0) {
        param4("PARAM dColorW = { %.4f, %.4f, %.4f, %.4f };\n", DR, dW * kd);
        param4("PARAM dColorKd = { %.4f, %.4f, %.4f, %.4f };\n", DK, kd);
        // Darkening at a partial weight multiplies the texture by the unscaled colour, because
        // dColorW.w already contains kd.
        if (blendMode == BLEND_DARKEN) param4("PARAM dColor = { %.4f, %.4f, %.4f, %.4f };\n", D, dW);
    }
    if (specularPresent) {
        param4("PARAM sColor = { %.4f, %.4f, %.4f, %.4f };\n", SK, sKw);
        t.Appendf("PARAM phongSize = { %.4f };\n", phong);
    }
    if (emissivePresent) param4("PARAM eColor = { %.4f, %.4f, %.4f, %.4f };\n", EK, eKw);
    // The x component is the constant share of alpha, y the third used to average red, green and
    // blue, and w the texture's weight.
    if (blending)
        t.Appendf("PARAM alphaColor = { %.4f, %.4f, %.4f, %.4f };\n", alphaConstant, 1.0f / 3.0f, alpha,
                  alphaUsed ? tW : 0.0f);
    if (envUsed) t.Appendf("PARAM envWeight = { %.4f, %.4f, %.4f, %.4f };\n", 1 - envW, 0.0f, 0.0f, envW);
    // Holding the weight and its double lets one MAD turn a texel from 0..1 into a signed offset:
    // with bW = 0.5 a texel of 0.75 gives 1.0 * 0.75 - 0.5 = 0.25.
    if (bumpUsed) t.Appendf("PARAM bumpMapWeight = { %.4f, %.4f, %.4f, %.4f };\n", bW, 2 * bW, 0.0f, 0.0f);
    t.Append("PARAM consts = { 0.0, 1.0, 0.5, 2.0 };\n");
    t.Append("PARAM consts2 = { 0.0001, 0.0, 0.0, 0.0 };\n");
}

void FragmentTextARB::FragmentNormal()
{
    t.Comment("# R0.xyz: Sum of diffuse energy\n"
              "# R1.xyz: Fragment normal\n"
              "# R2.xyz: Sum of specular energy\n");
    t.Comment("# Normalized fragment normal:\n");
    // Interpolating between vertices shortens the normal, so it is made unit length again for each
    // fragment. R1.w is only scratch space here.
    t.Append("MOV  R1.xyz, fragment.texcoord[1];\n");
    t.Append("DP3  R1.w, R1, R1;\n");
    t.Append("RSQ  R1.w, R1.w;\n");
    t.Append("MUL  R1.xyz, R1, R1.w;\n");
}

void FragmentTextARB::BumpMap()
{
    if (bumpUsed) {
        t.Comment("# Perturb normal by bumpmap:\n"
                  "#  nor' = |nor*Tex.x + bin*(2*Tex.z - 1) + tan*(2*Tex.y - 1)|\n");
        t.Appendf("TEX  R3, fragment.texcoord[0], texture[%d], 2D;\n", channelUnit[CHANNEL_BUMPMAP]);
        // The mask leaves R3.x as sampled, since it scales the normal and is not a signed offset.
        // The texture's z then goes with the binormal and its y with the tangent.
        t.Append("MAD  R3.yz, R3, bumpMapWeight.y, -bumpMapWeight.x;\n");
        t.Append("MUL  R1.xyz, R1, R3.x;\n");
        t.Append("MAD  R1.xyz, fragment.texcoord[2], R3.z, R1;\n");
        t.Append("MAD  R1.xyz, fragment.texcoord[3], R3.y, R1;\n");
        t.Append("DP3  R1.w, R1, R1;\n");
        t.Append("RSQ  R1.w, R1.w;\n");
        t.Append("MUL  R1.xyz, R1, R1.w;\n");
    }
}

void FragmentTextARB::ReflectedVector()
{
    // Bump mapping needs this vector even without a specular term, because Environment then looks
    // up the cube map with R3.
    if (specularPresent || bumpUsed) {
        t.Comment("# R3 = normalized reflected vector:\n"
                  "#    = |2*N*Nz - (0,0,1)| = |N*Nz - (0,0,0.5)|\n");
        // The viewer is taken to lie along +z for each fragment. Subtracting half the axis saves a
        // doubling, as the length is normalised next: N = (0.6,0,0.8) gives (0.48,0,0.14), of
        // length 0.5, and so (0.96,0,0.28).
        t.Append("MAD  R3.xyz, R1.z, R1, -consts.xxzx;\n");
        t.Append("DP3  R3.w, R3, R3;\n");
        t.Append("RSQ  R3.w, R3.w;\n");
        t.Append("MUL  R3.xyz, R3, R3.w;\n");
    }
}

// The two lights.
void FragmentTextARB::Lights()
{
    // The image material is unlit: full diffuse energy and no specular energy let its colour
    // through unshaded.
    if (material && material->name == kImageMaterialName) {
        t.Append("MOV R0, consts.y;\n");
        t.Append("MOV R2, consts.x;\n");
    } else {
        t.Comment("# Light 0:\n");
        // Saturation turns the negative cosine of a surface facing away from the light into 0.
        t.Append("DP3_SAT R1.w, R1, light0Dir;\n");
        if (brilliance != 1) {
            // Keeps the base of the power above zero, where a logarithm-based POW is delicate.
            t.Append("MAX   R1.w, R1.w, consts2.x;\n");
            t.Append("POW_SAT  R1.w, R1.w, args.x; # brilliance\n");
        }
        t.Append("MUL  R0.xyz, R1.w, state.light[0].diffuse;\n");
        if (specularPresent) {
            t.Append("DP3_SAT R1.w, R3, light0Dir;\n");
            // The exponent narrows the highlight: a cosine of 0.9 with a phong size of 20 falls to
            // about 0.12.
            t.Append("POW_SAT R1.w, R1.w, phongSize.x;\n");
            t.Append("MUL  R2.xyz, R1.w, state.light[0].specular;\n");
        }
        t.Comment("# Light 1:\n");
        t.Append("DP3_SAT R1.w, R1, light1Dir;\n");
        if (brilliance != 1) {
            t.Append("MAX   R1.w, R1.w, consts2.x;\n");
            t.Append("POW_SAT R1.w, R1.w, args.x; # brilliance\n");
        }
        // Light 0 starts the sums with MUL and light 1 adds to them with MAD, so their order
        // cannot be swapped without swapping the instructions.
        t.Append("MAD  R0.xyz, R1.w, state.light[1].diffuse, R0;\n");
        if (specularPresent) {
            t.Append("DP3_SAT R1.w, R3, light1Dir;\n");
            t.Append("POW_SAT R1.w, R1.w, phongSize.x;\n");
            t.Append("MAD  R2.xyz, R1.w, state.light[1].specular, R2;\n");
        }
    }
}

// Runs after Lights because the diffuse sample overwrites the normal in R1. R3 is left alone, as
// Environment may still need the reflected vector.
void FragmentTextARB::Samples()
{
    if (alphaUsed) t.Appendf("TEX  R5, fragment.texcoord[0], texture[%d], 2D;\n", channelUnit[CHANNEL_TRANSPARENCY]);
    if (difUsed)
        t.Appendf("TEX  R1, fragment.texcoord[0], texture[%d], 2D; # diffuse texture\n", channelUnit[CHANNEL_DIFFUSE]);
}

void FragmentTextARB::Alpha()
{
    if (blending) {
        t.Comment("# Set alpha (R0.w) to transparency percent\n");
        if (alphaUsed) {
            // The dot product with one third in each component averages the texture's colour into
            // an opacity. A grey of 0.4 at weight 0.25, with a constant share of 0.6, ends at 0.7.
            t.Append("DP3  R0.w, R5, alphaColor.y;\n");
            if (tW != 1) t.Append("MAD  R0.w, R0.w, alphaColor.w, alphaColor.x;\n");
        } else if (difUsed && alphaMode == ALPHA_FINAL) {
            // The diffuse texture's own alpha takes part here. With a texture alpha of 0.5 and a
            // constant of 0.8, darken gives 0.4 by multiplying, while the other modes take the
            // smaller, 0.5.
            t.Append(blendMode == BLEND_DARKEN    ? "MUL  R0.w, R1.w, alphaColor.x; # dTex blend: DARKEN + ALPHA_FINAL\n"
                     : blendMode == BLEND_LIGHTEN ? "MIN  R0.w, R1.w, alphaColor.x; # dTex blend: LIGHTEN + ALPHA_FINAL\n"
                                                  : "MIN  R0.w, R1.w, alphaColor.x; # dTex blend: DECAL + ALPHA_FINAL\n");
        } else {
            t.Append("MOV  R0.w, alphaColor.x;\n");
        }
    }
}

// Adds only lines starting with #, which record the chosen modes in the program text and do not
// affect the result.
void FragmentTextARB::DiffuseComments()
{
    t.Comment("# Diffuse color to R0:\n");
    if (difUsed) {
        t.Append("# dColorW.xyz = diffuse*Kd*(1 - dTex.weight), diffuse.w = dTex.weight.\n");
        t.Append(blendMode == BLEND_DARKEN    ? "# dTex.blendmode = darken\n"
                 : blendMode == BLEND_LIGHTEN ? "# dTex.blendmode = lighten\n"
                                              : "# dTex.blendmode = decal\n");
        t.Append("#\n");
        t.Append(alphaMode == ALPHA_LAYER   ? "# dTex.alphamode = layer\n"
                 : alphaMode == ALPHA_FINAL ? "# dTex.alphamode = final\n"
                                            : "# dTex.alphamode = none\n");
        t.Append("#\n");
    }
}

// Builds the surface's diffuse factor in R4 and multiplies the light sum in R0 by it. The form
// depends on the blend mode, on whether the texture has full weight and, at full weight, on the
// layer mode.
void FragmentTextARB::DiffuseFactor()
{
    if (kd == 0) {
        t.Append("MOV  R0.xyz, consts.x; # diffuse color = 0\n");
    } else {
        const bool layer = alphaMode == ALPHA_LAYER;
        if (!difUsed) {
            t.Append("MOV  R4.xyz, dColorW;\n");
        } else if (dW >= 1) {
            if (blendMode == BLEND_DARKEN) {
                if (layer) {
                    // In layer mode the texture's alpha fades its effect: the colour is multiplied
                    // by 1 + a(T - 1). A texel of 0.5 with alpha 0.4 gives a factor of 0.8, and
                    // alpha 0 leaves the colour untouched.
                    t.Append("MAD  R4.xyz, R1, R1.w, -R1.w;\n");
                    t.Append("MAD  R4.xyz, dColorKd, R4, dColorKd;\n");
                } else {
                    t.Append("MUL  R4.xyz, R1, dColorKd;\n");
                }
            } else if (blendMode == BLEND_LIGHTEN) {
                if (layer) {
                    // Lighten adds the texture to the whole constant colour, so the factor may go
                    // above 1; the layer mode first scales the texel by its alpha.
                    t.Append("MUL  R4.xyz, R1, R1.w;\n");
                    t.Append("MAD  R4.xyz, dColorKd.w, R4, dColorKd;\n");
                } else {
                    t.Append("MAD  R4.xyz, R1, dColorKd.w, dColorKd;\n");
                }
            } else {
                t.Append("MUL  R4.xyz, R1, dColorKd.w;\n");
                if (layer) {
                    // A layered decal mixes by alpha: the texture times a plus the constant times
                    // 1 - a. R5 is overwritten here, so Alpha must already have used the
                    // transparency sample held in it.
                    t.Append("MUL  R4.xyz, R4, R1.w;\n");
                    t.Append("ADD  R5.xyz, consts.y, -R1.w;\n");
                    t.Append("MAD  R4.xyz, dColorKd, R5, R4;\n");
                }
            }
        } else if (blendMode == BLEND_DARKEN) {
            // With D = 1, kd = 0.8, dW = 0.25 and a texel of 0.5, this gives 0.5 * 0.2 + 0.6 =
            // 0.7.
            t.Append("MUL  R4.xyz, R1, dColor;\n");
            t.Append("MAD  R4.xyz, R4, dColorW.w, dColorW;\n");
        } else if (blendMode == BLEND_LIGHTEN) {
            // Adds to dColorKd, the full constant, where the decal below adds to the reduced one
            // in dColorW; lightening must not take anything away from the surface colour.
            t.Append("MAD  R4.xyz, R1, dColorW.w, dColorKd;\n");
        } else {
            t.Append("MAD  R4.xyz, R1, dColorW.w, dColorW;\n");
        }
        t.Append("MUL  R0.xyz, R0, R4;\n");
    }
}

void FragmentTextARB::Ambient()
{
    if (ambientPresent) {
        t.Comment("# Add ambient color to R0:\n");
        // Sums the ambient light of both lights and of the light model in R5. The transparency
        // sample once held there is no longer needed.
        t.Append("MOV  R5, state.light[0].ambient;\n");
        t.Append("ADD  R5, R5, state.light[1].ambient;\n");
        t.Append("ADD  R5, R5, state.lightmodel.ambient;\n");
        // The locked ambient builds on R4 as DiffuseFactor left it, so this step has to follow
        // that one and nothing between them may write R4.
        if (lock && difUsed) {
            t.Append("MAD  R4.xyz, R4, aColor.w, aColor;\n");
            t.Append("MAD  R0.xyz, R4, R5, R0;\n");
        } else if (ambUsed) {
            t.Appendf("TEX  R5, fragment.texcoord[0], texture[%d], 2D; # ambient texture\n", channelUnit[CHANNEL_AMBIENT]);
            t.Append("MAD  R5.xyz, R5, aColor.w, aColor;\n");
            t.Append("ADD  R0.xyz, R0, R5;\n");
        } else {
            t.Append("MAD  R0.xyz, R5, aColor, R0;\n");
        }
    }
}

// Transparent surfaces keep their colour.
void FragmentTextARB::Transparency()
{
    if (blending) {
        t.Comment("# Reduce d+a color by factor of alpha:\n");
        // The emitted line begins with #, so it is a remark in the program and the colour is not
        // scaled by alpha.
        t.Append("### MUL  R0.xyz, R0, R0.w; ### Makes transparent surfaces too dark.\n");
    }
}

// Comes after the diffuse multiplication, so highlights keep their own colour and are not tinted
// by the surface's.
void FragmentTextARB::Specular()
{
    if (specularPresent) {
        t.Comment("# Add specular color to R0:\n");
        if (specUsed) {
            t.Appendf("TEX  R5, fragment.texcoord[0], texture[%d], 2D;\n", channelUnit[CHANNEL_SPECULAR]);
            // MAD adds the constant part to the scaled sample; without a constant part a
            // multiplication is enough.
            if (sKw != 1) t.Append(specularConstant ? "MAD  R5.xyz, R5, sColor.w, sColor;\n" : "MUL  R5.xyz, R5, sColor.w;\n");
            t.Append("MAD  R0.xyz, R2, R5, R0;\n");
        } else {
            t.Append("MAD  R0.xyz, R2, sColor, R0;\n");
        }
    }
}

// Added without any light factor, so the surface glows even where no light reaches it. R4 is free
// for the sample because Ambient was the last step to read the diffuse factor.
void FragmentTextARB::Emissive()
{
    if (emissivePresent) {
        t.Comment("# Add emissive color to R0:\n");
        if (emUsed) {
            t.Appendf("TEX  R4, fragment.texcoord[0], texture[%d], 2D;\n", channelUnit[CHANNEL_EMISSIVE]);
            if (eKw == 1) {
                t.Append("ADD  R0.xyz, R4, R0;\n");
            } else if (emissiveConstant) {
                t.Append("MAD  R4.xyz, R4, eColor.w, eColor;\n");
                t.Append("ADD  R0.xyz, R4, R0;\n");
            } else {
                t.Append("MAD  R0.xyz, R4, eColor.w, R0;\n");
            }
        } else {
            t.Append("ADD  R0.xyz, R0, eColor;\n");
        }
    }
}

void FragmentTextARB::Environment()
{
    if (envUsed) {
        t.Comment("# Blend with environment reflection R0:\n");
        // With a bump map the lookup uses the reflection found per fragment from the perturbed
        // normal; otherwise it uses the vector the vertex program put in texcoord[4].
        t.Appendf(bumpUsed ? "TEX  R4, R3, texture[%d], CUBE;\n" : "TEX  R4, fragment.texcoord[4], texture[%d], CUBE;\n",
                  channelUnit[CHANNEL_ENVIRONMENT]);
        if (envW == 1) {
            t.Append("MOV  R0.xyz, R4;\n");
        } else {
            t.Append("MUL  R0.xyz, R0, envWeight.x;\n");
            t.Append("MAD  R0.xyz, R4, envWeight.w, R0;\n");
        }
    }
}

} // namespace

void FragmentShaderARB::GenerateProgram(Draw3D* drawer, const MaterialProperties* p, const Material* material)
{
    BeginGeneration(PROGRAM_FRAGMENT_ARB);
    properties = p;
    // Must be set before the text object is built, because its constructor copies the flag.
    blending = p->transparent;
    // The same table as the vertex program's: the units are taken in the order
    // ambient, diffuse, transparency, environment, specular, emissive, bump map,
    // normal map, each only when the colour terms below can use it.
    AssignTextureUnits(drawer, p);

    // Built only after the units are assigned, since the constructor reads the used flags and
    // weights and the steps print the unit numbers.
    FragmentTextARB text(*this, p, material);
    // The steps share registers R0 to R5, each one reading what earlier ones left there, so this
    // order is part of the program's logic. Parameters also has to come before any instruction
    // that names its constants.
    text.Opening();
    text.Parameters();
    text.FragmentNormal();
    text.BumpMap();
    text.ReflectedVector();
    text.Lights();
    text.Samples();
    text.Alpha();
    text.DiffuseComments();
    text.DiffuseFactor();
    text.Ambient();
    text.Transparency();
    text.Specular();
    text.Emissive();
    text.Environment();
    // Moves all four components, so the alpha set in R0.w goes out together with the colour.
    text.t.Append("MOV  result.color, R0;\n");
    text.t.Append("END\n");
    programText = text.t.Take();
}
