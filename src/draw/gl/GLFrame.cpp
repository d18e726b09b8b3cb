// The GL drawer's frame set-up, render state, lights, materials, texture
// units and drawing passes.
#include "draw/gl/Draw3DOpenGL.h"

#include "foundation/Messages.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/GLEntryPoints.h"
#include "draw/gl/ShaderPrograms.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "model/TextureObject.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <cmath>

// Turns the drawer's requests into OpenGL calls and keeps a copy of the GL state in st, so that
// many setters can skip a call that changes nothing and hand back the old value for the caller to
// restore. BeginFrame comes first: it loads the pane's rectangle, depth rules, matrices and the
// two default lights, which SetLight may then replace. For a mesh, SetupPass picks culling,
// blending and lighting, and ApplyMaterial sends colours and texture units for the faces that
// culling leaves visible. The lightingSetUp flag ties lights and materials together: methods that
// change material colours clear it, which makes the next SetupLighting send its defaults again.
// EndFrame flushes, and SwapBuffers shows the picture.
bool Draw3DOpenGL::mipmapOption = false;
bool Draw3DOpenGL::localViewer = true;

namespace {

// A one-pixel checkerboard: rows alternate 0x55555555 and 0xAAAAAAAA.
struct StipplePattern {
    // 32 rows of 32 bits, four bytes to a row, the size glPolygonStipple reads.
    GLubyte bytes[128];
    StipplePattern()
    {
        // 0x55 is 01010101 and 0xAA is 10101010, so a set bit has clear neighbours beside, above
        // and below it, and half of the pixels pass.
        for (int row = 0; row < 32; row++)
            for (int i = 0; i < 4; i++) bytes[row * 4 + i] = (row & 1) ? 0xAA : 0x55;
    }
};
const StipplePattern kStipple;

const GLfloat kLightAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kLight1Diffuse[4] = {1.0f, 1.0f, 0.7f, 1.0f};
// A fourth component of 0 makes a light directional: x, y and z point towards it, and distance
// plays no part. Light 1 shines from exactly the opposite side, with a yellowish diffuse colour.
const GLfloat kLight0Position[4] = {1.0f, 1.5f, 2.0f, 0.0f};
const GLfloat kLight1Position[4] = {-1.0f, -1.5f, -2.0f, 0.0f};

const GLfloat kDefaultAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
const GLfloat kDefaultDiffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat kNoEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat kShinySpecular[4] = {0.3f, 0.3f, 0.3f, 0.3f};
const GLfloat kDullSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// Ambient and diffuse colour for a mesh drawn without a material record.
const GLfloat kNoneAmbientDiffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};

void Normalise(float v[3])
{
    const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A vector shorter than about 1e-10 keeps its value, which avoids a division by zero; callers
    // cannot count on unit length for such input.
    if (l2 <= 1e-20f) return;
    const float l = std::sqrt(l2);
    v[0] /= l, v[1] /= l, v[2] /= l;
}

GLenum Face(unsigned face)
{
    return face;  // GL_FRONT, GL_BACK or GL_FRONT_AND_BACK
}

// Sampling of the bound cube map: clamped at the seams, mipmapped minification.
void SetCubeMapParameters()
{
    // These settings belong to the texture object bound at the moment, so the cube map has to be
    // bound before this is called.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter reads mipmap levels: a cube map without its full set of levels counts as
    // incomplete, and the GL then draws as if it were not there.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

} // namespace

// --- Frame ---------------------------------------------------------------------------

void Draw3DOpenGL::Clear(uint32_t colour, bool clearColour, bool clearDepth)
{
    glClearDepth(0.0);
    // Red sits in the low byte, then green, then blue: 0x000000FF clears to pure red. The top byte
    // is ignored and the cleared alpha is 0.
    glClearColor((colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f, 0.0f);
    GLbitfield mask = 0;
    if (clearColour) mask |= GL_COLOR_BUFFER_BIT;
    if (clearDepth) mask |= GL_DEPTH_BUFFER_BIT;
    // A pane's own clear, the first of its frame: the first pane's clears
    // the whole surface at once, and a later pane's to the same colour finds
    // its rectangle cleared already. Only with every channel and the depth
    // written, as a clear through the scissor writes them.
    const auto pane = std::find_if(panesToClear.begin(), panesToClear.end(), [&](const DrawRect& r) {
        // The match needs the scissor BeginFrame set. Begin2D and SetClipRect reset
        // scissorOfFrame, so a clear inside their smaller rectangles is never taken for the pane's
        // own.
        return scissorOfFrame && r.left == frameScissor.left && r.bottom == frameScissor.bottom &&
               r.right == frameScissor.right && r.top == frameScissor.top;
    });
    // A pane counts as first when it heads the list and no other has been taken off. Should the
    // second of three clear before the first, the list drops to 2 against a total of 3, and each
    // pane then clears its own rectangle this frame.
    if (pane != panesToClear.end()) {
        // Nothing drawn in any pane yet.
        const bool first = !panesWholeCleared && pane == panesToClear.begin() && panesToClear.size() == panesTotal;
        // Taken off whatever happens next, so a second clear of the same pane, made after
        // something was drawn in it, goes through the ordinary glClear below.
        panesToClear.erase(pane);
        GLboolean colourWrites[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE}, depthWrites = GL_FALSE;
        // The write masks are asked of the GL just for a clear of both colour and depth; for a
        // partial clear they stay false, which rules out both shortcuts.
        if (clearColour && clearDepth) {
            glGetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        }
        const bool whole = colourWrites[0] && colourWrites[1] && colourWrites[2] && colourWrites[3] && depthWrites;
        if (whole && first) {
            // glClear obeys the scissor, so it is lifted for this one call to reach the other
            // panes and put back at once for the drawing that follows.
            glDisable(GL_SCISSOR_TEST);
            glClear(mask);
            glEnable(GL_SCISSOR_TEST);
            panesWholeCleared = true;
            panesColour = colour;
            return;
        }
        // The whole packed value is compared. A pane with another colour falls through and clears
        // its own rectangle over the shared one.
        if (whole && panesWholeCleared && colour == panesColour) {
            paneClearsLeftOut++;
            return;
        }
    }
    if (mask) glClear(mask);
}

void Draw3DOpenGL::BeginPanes(const DrawRect* panes, int count)
{
    // A negative count gives an empty list. The rectangles must equal those later handed to
    // BeginFrame, since Clear looks for an exact match of all four edges.
    panesToClear.assign(panes, panes + std::max(count, 0));
    panesTotal = panesToClear.size();
    panesWholeCleared = false;
}

void Draw3DOpenGL::EndPanes()
{
    // With the list empty, Clear finds no pane and goes back to plain clearing.
    panesToClear.clear();
    panesWholeCleared = false;
}

void Draw3DOpenGL::BeginFrame(const FrameView* pane)
{
    Draw3D::BeginFrame(pane);
    SettleHiddenCull();
    frameContext = plat::GLContextSerial(plat::CurrentGLContext());
    // Without a pane, the default values of FrameView give the rectangle and the projection kind.
    FrameView view;
    if (pane) view = *pane;
    glEnable(GL_SCISSOR_TEST);
    // The GL takes a corner and a size, while the view holds two corners: x0 = 100 and x1 = 500
    // give a width of 400.
    glScissor(view.x0, view.y0, view.x1 - view.x0, view.y1 - view.y0);
    frameScissor = {view.x0, view.y0, view.x1, view.y1};
    scissorOfFrame = true;
    SetDrawToFront(!st.offScreen);
    // Nearer points get larger depth: Clear writes 0.
    glDepthFunc(GL_GREATER);
    // The depth function was just sent directly, so the flag is brought into line;
    // SetDepthPassOnEqual would otherwise skip a call that is needed.
    st.depthPassOnEqual = false;
    // The GL clamps both values to 0..1, so the near plane maps to 1 and the far plane to 0. This
    // reversal is what GL_GREATER and the clear to 0 rely on.
    glDepthRange(100.0, -100.0);
    glEnable(GL_DEPTH_TEST);
    st.depthTest = true;
    glPolygonStipple(kStipple.bytes);
    glViewport(view.x0, view.y0, view.x1 - view.x0, view.y1 - view.y0);
    stippleFrame[0] = view.x0, stippleFrame[1] = view.y0, stippleFrame[2] = view.x1, stippleFrame[3] = view.y1;
    // The stencil copy of the stipple belongs to one frame's rectangle, so BeginStencilStipple has
    // to build it anew on first use.
    stippleMaskReady = false;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(st.projection.m);
    glMatrixMode(GL_MODELVIEW);
    // Loaded before the lights below, because the GL multiplies a light's position by the
    // model-view matrix current when the position is sent.
    glLoadMatrixf(st.modelView.m);

    programs->ResetLights();
    lightingSetUp = false;  // the context may be another one
    SetupLighting(3);

    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kWhite);
    glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
    // A cutoff of 180 means no cone; it also undoes a spot that SetLight may have left on this
    // light.
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
    glLightfv(GL_LIGHT1, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, kWhite);
    glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180.0f);
    // ARB programs get the two light directions in eye space as parameters 0 and 1. The loop
    // repeats the GL's own transform: w is 0, so the matrix's translation drops out and its upper
    // 3x3 part is enough.
    if (st.programKind == SHADING_ARB) {
        const GLfloat* positions[2] = {kLight0Position, kLight1Position};
        const float* m = st.modelView.m;
        for (int i = 0; i < 2; i++) {
            float v[3] = {positions[i][0], positions[i][1], positions[i][2]};
            // Light 0, (1, 1.5, 2), has length 2.69 and becomes about (0.37, 0.56, 0.74). The
            // result is normalised again after the matrix, which may carry a scale.
            Normalise(v);
            float e[3] = {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
                          m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
            Normalise(e);
            std::copy(e, e + 3, defaultLightEye[i]);
            if (entry->ProgramEnvParameter4fARB)
                entry->ProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, i, e[0], e[1], e[2], 0.0f);
        }
    }
    glEnable(GL_LIGHTING);
    st.lighting = true;
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // Lights that SetLight enabled in an earlier frame would otherwise go on shining in this one.
    for (int i = 2; i < kLightLimit; i++) glDisable(GL_LIGHT0 + i);

    // The model-view matrix may scale, which would stretch the normals and change the brightness;
    // the GL brings them back to unit length.
    glEnable(GL_NORMALIZE);
    // Front faces run clockwise here, the reverse of the GL's default. Culling and two-sided
    // materials both depend on it.
    glFrontFace(GL_CW);
    SetFog(false);
    // With a parallel projection the viewing direction is the same all over, so the costlier
    // per-vertex direction is asked for in perspective alone.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer && view.perspective ? GL_TRUE : GL_FALSE);
    EnableAlphaBlend();
}

void Draw3DOpenGL::EndFrame()
{
    SetFog(false);
    SettleHiddenCull();
    frameContext = 0;
    // Starts the queued commands without waiting for them to finish.
    glFlush();
}

void Draw3DOpenGL::BeginUnlitFrame(const FrameView* pane)
{
    BeginFrame(pane);
    // Has to follow BeginFrame, which switches lighting on.
    SetLighting(false);
}

void Draw3DOpenGL::EndUnlitFrame()
{
    EndFrame();
}

// Sets up overlay drawing in window pixels. Depth test, lighting, culling and textures go off, and
// their flags in st are written to match.
void Draw3DOpenGL::Begin2D(int left, int bottom, int right, int top)
{
    st.twoD = true;
    scissorOfFrame = false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The half-pixel shift puts whole coordinates on pixel centres: with left = 0 and right = 800,
    // x = 0 lands at 0.5 in the window, the middle of the first pixel.
    glOrtho(left - 0.5, right - 0.5, bottom - 0.5, top - 0.5, -10000.0, 10000.0);
    glViewport(left, bottom, right - left, top - bottom);
    glScissor(left, bottom, right - left, top - bottom);
    glEnable(GL_SCISSOR_TEST);
    st.overlay = {left, bottom, right, top};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetDrawToFront(!st.offScreen);
    glDisable(GL_DEPTH_TEST);
    st.depthTest = false;
    glDisable(GL_LIGHTING);
    SettleHiddenCull();
    glDisable(GL_CULL_FACE);
    // Neither side is culled now, so ApplyMaterial will send the materials of both.
    backCulled = frontCulled = 0;
    DisableTextureUnits();
    st.lighting = false;
    SetTextureUnitMode(0);
}

void Draw3DOpenGL::End2D()
{
    // Just the flag changes. Projection, viewport, scissor and the switches stay as Begin2D left
    // them until BeginFrame sets them for a 3D view.
    st.twoD = false;
}

void Draw3DOpenGL::SwapBuffers()
{
    st.frameCount++;
    plat::SwapGLBuffers(renderingContext);
}

void Draw3DOpenGL::EnableAlphaBlend()
{
    // Sends what st.blend holds without comparing, so it can switch blending off as well as on.
    // BeginFrame uses it to bring the GL into line with the flag.
    if (st.blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

// --- Lighting and switches ------------------------------------------------------------

void Draw3DOpenGL::SetupLighting(int mode)
{
    // Modes 1 and 3 have highlights; other modes get black specular and zero shininess.
    const bool shiny = mode == 1 || mode == 3;
    // Stored before the early return, because MaterialColours reads the mode to decide on
    // highlights even when nothing is sent here.
    lightingMode = mode;
    // Each mesh sets this up for every pass it is drawn in; what is set
    // already is not sent again.
    if (lightingSetUp && lightingShiny == shiny && lightingAmbient == st.ambientLevel &&
        lightingTwoSided == st.twoSidedColour)
        return;
    const float a = st.ambientLevel;
    const GLfloat ambient[4] = {a, a, a, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Off: the material below is set in full.
    glDisable(GL_COLOR_MATERIAL);
    // Names what glColor will drive once SetColorMaterial enables tracking: with two-sided colours
    // the front alone, so the back keeps its own material.
    glColorMaterial(st.twoSidedColour ? GL_FRONT : GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kDefaultAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDefaultDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kNoEmission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shiny ? kShinySpecular : kDullSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shiny ? 32.0f : 0.0f);
    // Separate specular is part of the GL from 1.2 on: version 1.4 gives 14, which passes, and 1.1
    // gives 11, which needs the extension. Highlights are then added after texturing, so a dark
    // texture does not dim them.
    if (caps.separateSpecular || majorVersion * 10 + minorVersion >= 12)
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // The values stored from here on are the key compared at the top. A new input to this method
    // needs a place in both, or its change would go unsent.
    lightingSetUp = true;
    lightingShiny = shiny;
    lightingAmbient = st.ambientLevel;
    lightingTwoSided = st.twoSidedColour;
}

void Draw3DOpenGL::SetAmbient(float level)
{
    // The level goes out at once, but the cleared flag also makes the next SetupLighting resend
    // its default material.
    lightingSetUp = false;
    st.ambientLevel = level;
    const GLfloat ambient[4] = {level, level, level, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// True means that both sides are drawn, so culling goes off; false hides the back faces.
void Draw3DOpenGL::SetCullFace(bool bothSides)
{
    SettleHiddenCull();
    if (bothSides) {
        glDisable(GL_CULL_FACE);
        backCulled = frontCulled = 0;
    } else {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        // These two flags tell ApplyMaterial which side is hidden and needs no material.
        backCulled = 1, frontCulled = 0;
    }
}

void Draw3DOpenGL::CullFrontOneSided()
{
    SettleHiddenCull();
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    // With two-sided lighting off, the back faces left visible are lit with the front material and
    // the normals as given. SetTwoSidedColour(true) turns it on again.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    frontCulled = 1, backCulled = 0;
}

// The argument is ignored and the result is always false. The draw buffer is sent once, while
// drawBuffer is still 0.
bool Draw3DOpenGL::SetDrawToFront(bool)
{
    // Every view draws into the back buffer; CopyToScreen shows it.
    if (drawBuffer == 0) {
        glDrawBuffer(GL_BACK);
        drawBuffer = GL_BACK;
    }
    return false;
}

bool Draw3DOpenGL::SetDepthWrite(bool on)
{
    // Returns the former setting so that a caller can change it for a while and put it back; the
    // switches below follow the same pattern.
    const bool old = st.depthWrite;
    if (on != old) glDepthMask(on ? GL_TRUE : GL_FALSE);
    st.depthWrite = on;
    return old;
}

bool Draw3DOpenGL::SetDepthPassOnEqual(bool on)
{
    const bool old = st.depthPassOnEqual;
    // Passing on equal depth lets the same geometry be drawn again over itself, as its second
    // fragments have exactly the stored depth.
    if (on != old) glDepthFunc(on ? GL_GEQUAL : GL_GREATER);
    st.depthPassOnEqual = on;
    return old;
}

bool Draw3DOpenGL::SetDepthTest(bool on)
{
    const bool old = st.depthTest;
    // Sent even when the flag already agrees, unlike the depth-write and depth-function switches
    // above.
    on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    st.depthTest = on;
    return old;
}

namespace {
// Compares with the flag, not with the GL. Code that enables or disables one of these directly
// must write the flag too, as BeginFrame does for lighting, or a later call may be skipped.
bool Switch(bool& flag, bool on, GLenum cap)
{
    const bool old = flag;
    if (on != old) on ? glEnable(cap) : glDisable(cap);
    flag = on;
    return old;
}
} // namespace

bool Draw3DOpenGL::SetLighting(bool on) { return Switch(st.lighting, on, GL_LIGHTING); }
bool Draw3DOpenGL::SetPolygonStipple(bool on) { return Switch(st.polygonStipple, on, GL_POLYGON_STIPPLE); }
bool Draw3DOpenGL::SetLineStipple(bool on) { return Switch(st.lineStipple, on, GL_LINE_STIPPLE); }
bool Draw3DOpenGL::SetColorMaterial(bool on)
{
    // Colours may now change the material.
    lightingSetUp = false;
    return Switch(st.colorMaterial, on, GL_COLOR_MATERIAL);
}

// Replaces the driver's polygon stipple by a stencil test against the same pattern. A true result
// leaves an attribute group pushed, so it must be paired with EndStencilStipple; after false
// nothing has changed and the driver's stipple goes on working.
bool Draw3DOpenGL::BeginStencilStipple()
{
    if (!st.polygonStipple || stencilBits <= 0) return false;
    const int x0 = stippleFrame[0], y0 = stippleFrame[1];
    const int width = stippleFrame[2] - x0, rows = stippleFrame[3] - y0;
    if (width <= 0 || rows <= 0) return false;
    if (!stippleMaskReady) {
        // The pattern goes into the stencil's bit 0 over the frame's
        // rectangle: the bit cleared there, then one rectangle over it drawn
        // through the driver's own stipple (window-anchored as the pattern
        // is), writing that bit alone; the higher bits hold the marker marks
        // (SetMarkerMarks). One polygon costs nothing on the driver's slow
        // path, where reading the pattern's bytes in would cost a pass over
        // the frame on this thread.
        SettleHiddenCull();
        // The bound program is not among the attributes pushed below, so it is asked for and put
        // back by hand.
        GLint program = 0;
        if (caps.glsl) glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program) entry->UseProgram(0);
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT | GL_SCISSOR_BIT |
                     GL_STENCIL_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
        // Nothing but the stipple and the rectangle decides which pixels
        // take the bit.
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        for (int plane = 0; plane < 6; plane++) glDisable(GL_CLIP_PLANE0 + plane);
        if (caps.arbVertexPrograms || caps.nvVertexPrograms) glDisable(GL_VERTEX_PROGRAM_ARB);
        if (caps.arbFragmentPrograms) glDisable(GL_FRAGMENT_PROGRAM_ARB);
        if (caps.nvFragmentPrograms) glDisable(GL_FRAGMENT_PROGRAM_NV);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, width, rows);
        glViewport(x0, y0, width, rows);
        // The mask holds for glClear as well as for drawing, which keeps the marker bits intact
        // through both.
        glStencilMask(0x01);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        // All three outcomes write the reference value 1, so a pixel gets the bit wherever the
        // stipple lets the rectangle through.
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glEnable(GL_POLYGON_STIPPLE);
        glMatrixMode(GL_PROJECTION);
        // The attribute stack saves the matrix mode but not the matrices, so both are pushed on
        // their own stacks.
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // With both matrices at identity, -1..1 fills the viewport, which was just set to the
        // frame's rectangle.
        glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
        drawCalls++;
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
        if (program) entry->UseProgram(static_cast<GLuint>(program));
        stippleMaskReady = true;
    }
    // Off while the stencil does its work. The pushed stencil group does not cover this switch, so
    // EndStencilStipple turns it on again itself.
    glDisable(GL_POLYGON_STIPPLE);
    glPushAttrib(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    // Compares bit 0 alone: a pixel holding 0x81, stippled and marked by a marker, still passes.
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    return true;
}

void Draw3DOpenGL::EndStencilStipple()
{
    glPopAttrib();
    glEnable(GL_POLYGON_STIPPLE);
}

namespace {

// The stencil bits of the marker marks, above the stipple's bit 0: a marker
// won the pixel; a marker drawn over the kept picture took it.
constexpr GLuint kMarkerWon = 0x80, kMarkerTook = 0x40;

} // namespace

// Each step sets the stencil for one stage of marker drawing. The GL is changed directly and st is
// left alone, so marksOff can restore the depth state from it.
bool Draw3DOpenGL::SetMarkerMarks(MarkerMarks step)
{
    // The won mark is bit 7, so eight stencil bits are needed. False tells the caller that no
    // marks are available.
    if (stencilBits < 8) return false;
    stencilForMarks = step != MarkerMarks::clearMarks && step != MarkerMarks::marksOff;
    auto clearBits = [](GLuint bits) {
        // Inside the view's scissor only.
        glStencilMask(bits);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    };
    switch (step) {
    case MarkerMarks::clearMarks:
        clearBits(kMarkerWon | kMarkerTook);
        // The mask is opened again, since a narrow one would also limit later stencil clears.
        glStencilMask(~0u);
        break;
    case MarkerMarks::markWinners:
    case MarkerMarks::unmarkWinners:
        // Passing the depth test (or with none) writes the mark's bit.
        glEnable(GL_STENCIL_TEST);
        // GL_REPLACE writes the reference through the mask: 0x80 sets the won bit, 0 removes it,
        // and the other bits keep their values.
        glStencilFunc(GL_ALWAYS, step == MarkerMarks::markWinners ? kMarkerWon : 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(kMarkerWon);
        break;
    case MarkerMarks::firstMarkerWins:
        // Marked and still free, at exactly the kept depth (no fragment
        // lies nearer than the pixel's winner); the first to pass takes it.
        glEnable(GL_STENCIL_TEST);
        // Under the mask 0xC0, a pixel holding 0x80 or 0x81 is won and free and passes; 0xC0 is
        // already taken and fails.
        glStencilFunc(GL_EQUAL, kMarkerWon, kMarkerWon | kMarkerTook);
        // Inverting through the mask 0x40 turns 0x80 into 0xC0, so the next marker at this pixel
        // fails the test above.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        glStencilMask(kMarkerTook);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_GEQUAL);
        glDepthMask(GL_FALSE);
        break;
    case MarkerMarks::unmarkedOnly:
        glEnable(GL_STENCIL_TEST);
        // Tests the won bit alone, so a value of 0x01 passes and 0x80 fails.
        glStencilFunc(GL_EQUAL, 0, kMarkerWon);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
        break;
    case MarkerMarks::marksOff:
        // What firstMarkerWins took is given back for the next frame over
        // the same kept picture.
        clearBits(kMarkerTook);
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(~0u);
        // Depth test, function and writes go back to what st records, undoing the direct changes
        // of firstMarkerWins.
        st.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(st.depthPassOnEqual ? GL_GEQUAL : GL_GREATER);
        glDepthMask(st.depthWrite ? GL_TRUE : GL_FALSE);
        break;
    }
    return true;
}

int Draw3DOpenGL::SetLineStipplePattern(int pattern, int factor)
{
    // The stored factor is the raised one, so a request for 0 is held as 1. The value returned is
    // the factor in force, not the former one.
    if (pattern == st.lineStipplePattern && factor == st.lineStippleFactor) return st.lineStippleFactor;
    st.lineStipplePattern = pattern;
    st.lineStippleFactor = std::max(factor, 1);
    glLineStipple(st.lineStippleFactor, static_cast<GLushort>(pattern & 0xFFFF));
    return st.lineStippleFactor;
}

void Draw3DOpenGL::SetLineWidth(float width)
{
    if (width != st.lineWidth) glLineWidth(width);
    st.lineWidth = width;
}

bool Draw3DOpenGL::SetFog(bool on)
{
    const bool old = st.fog;
    // Range and colour are sent at the moment fog goes on; a change to them while it is on shows
    // after it has been switched off and on again.
    if (on != old) {
        if (on) {
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, st.fogStart);
            glFogf(GL_FOG_END, st.fogEnd);
            glFogfv(GL_FOG_COLOR, st.fogColour);
            glEnable(GL_FOG);
        } else {
            glDisable(GL_FOG);
        }
    }
    st.fog = on;
    return old;
}

bool Draw3DOpenGL::SetPolygonOffset(bool on)
{
    const bool old = st.polygonOffset;
    if (on != old) {
        if (on) {
            // Larger depth is nearer here, so a negative offset pushes filled polygons away from
            // the viewer, and lines drawn along them win the depth test.
            glPolygonOffset(-1.0f, -1.0f);
            glEnable(GL_POLYGON_OFFSET_FILL);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    st.polygonOffset = on;
    return old;
}

int Draw3DOpenGL::SetWireframe(int polygonMode)
{
    const int old = st.polygonMode;
    // Zero fills the polygons and other values draw their outlines, on both faces.
    if (polygonMode != old) glPolygonMode(GL_FRONT_AND_BACK, polygonMode ? GL_LINE : GL_FILL);
    st.polygonMode = polygonMode;
    return old;
}

bool Draw3DOpenGL::SetSmoothShading(bool on)
{
    const bool old = smoothShading;
    if (on != old) glShadeModel(on ? GL_SMOOTH : GL_FLAT);
    smoothShading = on;
    return old;
}

bool Draw3DOpenGL::SetBlend(bool on)
{
    const bool old = st.blend;
    if (on != old) {
        if (on) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
            // SetTextureMode may have left the alpha test on for a cut-out texture, so it goes off
            // together with blending.
            glDisable(GL_ALPHA_TEST);
        }
    }
    st.blend = on;
    return old;
}

bool Draw3DOpenGL::SetTwoSidedColour(bool on)
{
    lightingSetUp = false;
    const bool old = st.twoSidedColour;
    // Sent without comparing, because CullFrontOneSided changes the two-sided light model without
    // touching this flag.
    glColorMaterial(on ? GL_FRONT : GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? GL_TRUE : GL_FALSE);
    st.twoSidedColour = on;
    return old;
}

void Draw3DOpenGL::SetClipRect(const DrawRect& r)
{
    st.overlay = r;
    // From here Clear treats a clear as partial, even if the rectangle happens to equal a pane.
    scissorOfFrame = false;
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

// --- Lights ---------------------------------------------------------------------------

void Draw3DOpenGL::SetLight(float x, float y, float z, const LightParameters* light)
{
    // The count of lights added so far picks the GL light: the first takes GL_LIGHT0, the second
    // GL_LIGHT1.
    const int n = programs->lightsAdded;
    // The programs' light table: 0 directional, 1 point, 2 spot with its falloffs.
    int32_t kind = 0;
    float falloffA = 0.0f, falloffB = 0.0f;
    if (light && n < kLightLimit) {
        const GLenum id = GL_LIGHT0 + n;
        // Level and intensity scale all the colours: a level of 1 and an intensity of 0.5 give an
        // ambient of 0.15. The ambient part stays grey whatever the light's colour.
        const float k = st.lightLevel * light->intensity;
        const GLfloat ambient[4] = {0.3f * k, 0.3f * k, 0.3f * k, 1.0f};
        const GLfloat colour[4] = {light->color.r * k, light->color.g * k, light->color.b * k, 1.0f};
        GLfloat position[4];
        if (light->kind == LIGHT_LOCAL || light->kind == LIGHT_SPOT) {
            // A fourth component of 1 places the light at the point given. The other kinds use the
            // record's direction with 0 there, and x, y and z are not read.
            position[0] = x, position[1] = y, position[2] = z, position[3] = 1.0f;
            kind = light->kind == LIGHT_SPOT ? 2 : 1;
            falloffA = light->kind == LIGHT_SPOT ? light->falloffA : 0.0f;
            falloffB = light->kind == LIGHT_SPOT ? light->falloffB : 0.0f;
        } else {
            position[0] = light->direction.x, position[1] = light->direction.y, position[2] = light->direction.z;
            position[3] = 0.0f;
        }
        glLightfv(id, GL_AMBIENT, ambient);
        glLightfv(id, GL_DIFFUSE, colour);
        glLightfv(id, GL_SPECULAR, colour);
        glLightfv(id, GL_POSITION, position);
        if (light->kind == LIGHT_SPOT) {
            glLightf(id, GL_SPOT_CUTOFF, light->spotOuterAngle);
            const GLfloat direction[3] = {light->direction.x, light->direction.y, light->direction.z};
            glLightfv(id, GL_SPOT_DIRECTION, direction);
            // A zero inner angle would divide by zero; the GL takes exponents up to 128.
            const float ratio = light->spotInnerAngle > 0.0f ? light->spotOuterAngle / light->spotInnerAngle : 1.0f;
            // The exponent is the cube of outer over inner: 30 over 20 gives 3.375, while 60 over
            // 10 gives 216 and is held at 128. Equal angles give 1, a nearly even cone.
            glLightf(id, GL_SPOT_EXPONENT, std::min(ratio * ratio * ratio, 128.0f));
        } else {
            // Removes the cone of a spot that used this GL light before.
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        }
        // A constant below 1 brightens point and spot lights, by up to 1 / 0.75 = 1.33;
        // directional lights are not attenuated.
        glLightf(id, GL_CONSTANT_ATTENUATION, 0.75f);
        glEnable(id);
        // The first light has overwritten default light 0, so default light 1 goes off too. A
        // second light will enable it again with values of its own.
        if (n == 0) glDisable(GL_LIGHT1);
    }
    // Reached for a null light and for those past the limit as well: they get no GL light but
    // still enter the table, a null one as directional.
    programs->AddLight(kind, falloffA, falloffB);
}

void Draw3DOpenGL::SwitchOffLights()
{
    // The table's count can exceed the limit, hence the smaller of the two. When no light was
    // added nothing is switched off, and the default pair stays on.
    const int held = std::min(static_cast<int>(programs->lightsAdded), static_cast<int>(kLightLimit));
    for (int n = 0; n < held; n++) glDisable(GL_LIGHT0 + n);
}

// --- Materials ------------------------------------------------------------------------

namespace {

// The colour values a material draws with: the record's own, with the
// inherited ones taken from the drawer's defaults (the record is left as is).
struct Effective {
    float ambientFactor, diffuseFactor, specularFactor, emissiveFactor, phongSize;
    uint8_t alpha;
};

Effective Resolve(const MaterialProperties& p, const MaterialProperties& defaults)
{
    // Starts from the record's own values; each inherit flag that is set then swaps one of them
    // for the default. Colours other than the diffuse alpha are not inherited here.
    Effective e{p.ambientFactor, p.diffuseFactor, p.specularFactor, p.emissiveFactor, p.phongSize, p.diffuseColor.a};
    if (p.inherit[INHERIT_ALPHA]) e.alpha = defaults.diffuseColor.a;
    if (p.inherit[INHERIT_AMBIENT_FACTOR]) e.ambientFactor = defaults.ambientFactor;
    if (p.inherit[INHERIT_DIFFUSE_FACTOR]) e.diffuseFactor = defaults.diffuseFactor;
    if (p.inherit[INHERIT_SPECULAR_FACTOR]) e.specularFactor = defaults.specularFactor;
    if (p.inherit[INHERIT_EMISSIVE_FACTOR]) e.emissiveFactor = defaults.emissiveFactor;
    if (p.inherit[INHERIT_PHONG_SIZE]) e.phongSize = defaults.phongSize;
    return e;
}

void Scaled(const ColorRGBA& c, float factor, float alpha, GLfloat out[4])
{
    // Byte channels become fractions after scaling: 200 with a factor of 0.5 gives 0.39. The alpha
    // is passed in ready and is not scaled.
    out[0] = c.r * factor / 255.0f;
    out[1] = c.g * factor / 255.0f;
    out[2] = c.b * factor / 255.0f;
    out[3] = alpha;
}

const TextureObject* UsableTexture(const TextureChannel& channel)
{
    const TextureObject* t = channel.texture;
    // A texture object without a GL name has nothing to bind and counts as no texture.
    return t && t->glName != 0 ? t : nullptr;
}

} // namespace

void Draw3DOpenGL::MaterialColours(const MaterialProperties* properties, unsigned face)
{
    lightingSetUp = false;
    const GLenum f = Face(face);
    if (!properties) {
        glMaterialfv(f, GL_EMISSION, kNoEmission);
        glMaterialfv(f, GL_AMBIENT, kNoneAmbientDiffuse);
        glMaterialfv(f, GL_DIFFUSE, kNoneAmbientDiffuse);
        glMaterialfv(f, GL_SPECULAR, kShinySpecular);
        glMaterialf(f, GL_SHININESS, 32.0f);
        // Red is the low byte, so this is 80, 144, 208, a light blue; SetColourRGB ignores the top
        // byte.
        SetColourRGB(0xFFD09050);
        return;
    }
    const Effective e = Resolve(*properties, *materialState);
    const float alpha = e.alpha / 255.0f;
    GLfloat ambient[4], diffuse[4], specular[4], emission[4];
    Scaled(properties->ambientColor, e.ambientFactor, properties->ambientColor.a / 255.0f, ambient);
    // The GL takes the alpha of a lit fragment from the diffuse material, so the resolved alpha,
    // inherited or not, goes here; the other colours carry their own.
    Scaled(properties->diffuseColor, e.diffuseFactor, alpha, diffuse);
    Scaled(properties->specularColor, e.specularFactor, properties->specularColor.a / 255.0f, specular);
    Scaled(properties->emissiveColor, e.emissiveFactor, properties->emissiveColor.a / 255.0f, emission);
    // There is one current colour for both faces. It follows the front, and setting the back alone
    // must not replace it.
    if (face != GL_BACK) SetColour4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    glMaterialfv(f, GL_AMBIENT, ambient);
    glMaterialfv(f, GL_DIFFUSE, diffuse);
    if (lightingMode == 1 || lightingMode == 3) {
        glMaterialfv(f, GL_SPECULAR, specular);
        // The GL rejects a shininess outside 0..128 with an error and keeps the old value.
        glMaterialf(f, GL_SHININESS, std::clamp(e.phongSize, 0.0f, 128.0f));
    } else {
        glMaterialfv(f, GL_SPECULAR, kDullSpecular);
        glMaterialf(f, GL_SHININESS, 0.0f);
    }
    glMaterialfv(f, GL_EMISSION, emission);
}

void Draw3DOpenGL::MaterialTextures(const MaterialProperties* properties, unsigned face)
{
    const int units = GetTextureUnitCount();
    const TextureObject* diffuse = nullptr;
    const TextureObject* environment = nullptr;
    if (theDrawers.showTextures && properties) {
        diffuse = UsableTexture(properties->channels[CHANNEL_DIFFUSE]);
        environment = UsableTexture(properties->channels[CHANNEL_ENVIRONMENT]);
    }

    // Which unit the environment map goes to. The fixed-function case puts it
    // on unit 1 beside the diffuse texture on unit 0, and leaves it out when
    // there is only one unit.
    int envUnit;
    if (AreShaderProgramsEnabled() && HasShaderSupport()) {
        if (st.programKind != SHADING_MATERIALS) {
            envUnit = 3;
        } else {
            envUnit = 0;
            // Here both maps would use unit 0, and the diffuse texture takes precedence.
            if (diffuse) environment = nullptr;
        }
    } else {
        envUnit = 1;
    }
    if (envUnit >= units) environment = nullptr;
    // Holds -1 when no environment map is in use, whether it was missing, displaced by the diffuse
    // texture or short of a unit.
    environmentUnit = environment ? envUnit : -1;

    bool used[kTextureUnitLimit] = {};
    if (diffuse) {
        SelectTextureUnit(0);
        SetTextureUnitMode(1);
        BindTextureObject(diffuse);
        used[0] = true;
        const TextureChannel& channel = properties->channels[CHANNEL_DIFFUSE];
        if (channel.blendMode == BLEND_DECAL && channel.alphaMode == ALPHA_NONE) {
            const Effective e = Resolve(*properties, *materialState);
            // The texture supplies the colour, so the material becomes a plain grey of the diffuse
            // factor, or white for toon. Multiplying by the real diffuse colour would tint the
            // texture.
            const float k = properties->toon ? 1.0f : e.diffuseFactor;
            const float a = properties->diffuseColor.a / 255.0f;
            if (face == GL_FRONT) SetFrontMaterialColour(k, k, k, a);
            else if (face == GL_BACK) SetBackMaterialColour(k, k, k, a);
            else {
                SetBackMaterialColour(k, k, k, a);
                SetFrontMaterialColour(k, k, k, a);
            }
        }
        // Follows the binding, which sets the unit to GL_MODULATE and would undo the mode chosen
        // here.
        SetTextureMode(channel.blendMode, channel.alphaMode);
        SetRasterSurfaceFlag(properties->channels[CHANNEL_BUMPMAP].inUse);
    }
    if (environment) {
        SelectTextureUnit(envUnit);
        SetTextureUnitMode(3);
        BindTextureObject(environment);
        used[envUnit] = true;
        // Without cube maps the environment is looked up as a sphere map, which needs just the S
        // and T coordinates.
        const GLint mode = caps.cubeMaps ? GL_REFLECTION_MAP : GL_SPHERE_MAP;
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
        if (caps.cubeMaps) glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        // Again after the binding, because BindTextureObject leaves GL_MODULATE behind for a cube
        // map.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        SetRasterSurfaceFlag(false);
    }
    // The units left are switched off, the last of them left selected; one
    // already off is only passed over, not selected and switched off again
    // (a call to the driver each, for every mesh drawn).
    int last = -1;
    for (int unit = 0; unit < units && unit < kTextureUnitLimit; unit++) {
        if (used[unit]) continue;
        // Noted before the skip, so the last free unit is known even when it is already off. With
        // four units and a diffuse texture, the first mesh switches off 1 to 3; the next merely
        // selects unit 3.
        last = unit;
        if (st.textureUnitModes[unit] == 0) continue;
        SelectTextureUnit(unit);
        SetTextureUnitMode(0);
    }
    if (last >= 0) {
        secondUnitInUse = false;
        if (st.currentTextureUnit != last) SelectTextureUnit(last);
    }
    if (AreShaderProgramsEnabled() && st.programKind != SHADING_MATERIALS && !diffuse && !environment) {
        // No texture was set, so SetTextureMode did not run, and an alpha test from the previous
        // mesh could still be on.
        glDisable(GL_ALPHA_TEST);
        SetRasterSurfaceFlag(false);
    }
}

void Draw3DOpenGL::SetMaterialBoth(const MaterialProperties* properties)
{
    // Colours go first: MaterialTextures may replace the ambient and diffuse colour with grey for
    // a decal texture.
    MaterialColours(properties, GL_FRONT_AND_BACK);
    MaterialTextures(properties, GL_FRONT_AND_BACK);
}

void Draw3DOpenGL::SetMaterialBack(const MaterialProperties* properties)
{
    MaterialColours(properties, GL_BACK);
    MaterialTextures(properties, GL_BACK);
}

void Draw3DOpenGL::ApplyMaterial(const Material* material)
{
    if (!material) {
        SetTwoSidedColour(false);
        SetMaterialBoth(nullptr);
        return;
    }
    if (material->hasBack && material->back) {
        SetTwoSidedColour(true);
        // The front's values go to both faces and the back's then overwrite GL_BACK, so the order
        // counts. In a pass that culls one side, that side's material is skipped.
        if (!frontCulled) SetMaterialBoth(material->front.get());
        if (!backCulled) SetMaterialBack(material->back.get());
        return;
    }
    SetTwoSidedColour(false);
    if (AreShaderProgramsEnabled() && st.programKind != SHADING_MATERIALS &&
        BindMaterialPrograms(material->front.get(), material))
        return;
    SetMaterialBoth(material->front.get());
}

// --- Texture units ----------------------------------------------------------------------

void Draw3DOpenGL::SelectTextureUnit(int unit)
{
    if (unit < 0 || unit >= GetTextureUnitCount() || unit >= kTextureUnitLimit) return;
    st.currentTextureUnit = unit;
    // Where the entry point is absent the unit is still recorded, but no call is made.
    if (entry->ActiveTexture) entry->ActiveTexture(GL_TEXTURE0 + unit);
}

// Sets the selected unit: 0 off, 1 a plain 2D texture, 2 a cube map with the texture matrix at
// identity, 3 a cube map with the reflection matrix. It returns the new mode, not the former one
// as the switches do.
int Draw3DOpenGL::SetTextureUnitMode(int mode)
{
    const int unit = st.currentTextureUnit;
    const int old = st.textureUnitModes[unit];
    if (old != mode) {
        if (old == 1) {
            glDisable(GL_TEXTURE_2D);
        } else if ((old == 2 || old == 3) && caps.cubeMaps) {
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            glMatrixMode(GL_TEXTURE);
            // The reflection matrix must not stay behind, or it would turn the coordinates of the
            // next 2D texture on this unit.
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    st.textureUnitModes[unit] = mode;
    secondUnitInUse = false;
    if (mode == 1) {
        // Sent even when the mode is unchanged, since the texture environment may have been
        // altered for the previous material.
        glEnable(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapOption ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else if (mode == 2 || mode == 3) {
        if (caps.cubeMaps) {
            glEnable(GL_TEXTURE_CUBE_MAP);
            SetCubeMapParameters();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glMatrixMode(GL_TEXTURE);
        if (mode == 2) {
            glLoadIdentity();
        } else {
            // Reflection vectors turned back from eye space into the view's orientation.
            const float* m = st.modelView.m;
            // The transposed matrix undoes a pure rotation: the loop puts m[1] into t[4] and m[4]
            // into t[1].
            GLfloat t[16];
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) t[c * 4 + r] = m[r * 4 + c];
            glLoadMatrixf(t);
        }
        // Other code here expects the model-view matrix to be the one selected.
        glMatrixMode(GL_MODELVIEW);
    }
    return mode;
}

void Draw3DOpenGL::BindTexture(uint32_t texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Where both targets are enabled on a unit the GL prefers the cube map, so an old one is
    // unbound from under a 2D texture.
    if (caps.cubeMaps) glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (texture) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void Draw3DOpenGL::BindTextureObject(const TextureObject* texture)
{
    if (!texture || texture->glName == 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (caps.cubeMaps) glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return;
    }
    if (texture->cubeMap) {
        glBindTexture(GL_TEXTURE_2D, 0);
        // Without cube map support nothing stays bound, and the mesh is drawn untextured.
        if (caps.cubeMaps) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, texture->glName);
            SetCubeMapParameters();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    BindTexture(texture->NameForDrawing());
}

void Draw3DOpenGL::SetTextureMode(int blendMode, int alphaMode)
{
    secondUnitInUse = false;
    if (alphaMode == ALPHA_FINAL) {
        // Drops fragments that are practically clear, with a byte alpha of 0 or 1, so they leave
        // no depth behind.
        glAlphaFunc(GL_GREATER, 1.0f / 255.0f);
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // Lightening adds the texture to the colour; where the GL cannot add, it falls back to
    // multiplying.
    const GLint env = blendMode == BLEND_LIGHTEN && caps.textureEnvAdd ? GL_ADD : GL_MODULATE;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
}

uint32_t Draw3DOpenGL::GenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void Draw3DOpenGL::DeleteTexture(uint32_t id)
{
    const GLuint name = id;
    // The GL silently ignores the name 0, so an id that was never generated does no harm.
    glDeleteTextures(1, &name);
}

// --- Colours ------------------------------------------------------------------------------

void Draw3DOpenGL::SetColourRGB(uint32_t packed)
{
    // The packed order is red, green, blue from the low byte up: 0x00FF8000 gives 0, 128, 255.
    SetColourBytes(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

void Draw3DOpenGL::SetColourAlt(uint32_t packed)
{
    SetColourRGB(packed);
}

void Draw3DOpenGL::SetColourBytes(int r, int g, int b)
{
    // Components are expected in 0..255: the casts below wrap, so 256 would draw as 0 while st
    // keeps 256.
    st.colourR = r, st.colourG = g, st.colourB = b;
    glColor3ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b));
}

void Draw3DOpenGL::SetColourRGBA(int r, int g, int b, int a)
{
    // The alpha goes to the GL but is not kept in st.
    st.colourR = r, st.colourG = g, st.colourB = b;
    glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b), static_cast<GLubyte>(a));
}

void Draw3DOpenGL::SetColour4f(float r, float g, float b, float a)
{
    // st holds bytes for every way of setting a colour, while the GL gets the unrounded values.
    st.colourR = ColourByte(r), st.colourG = ColourByte(g), st.colourB = ColourByte(b);
    glColor4f(r, g, b, a);
}

void Draw3DOpenGL::SetColour3f(float r, float g, float b)
{
    st.colourR = ColourByte(r), st.colourG = ColourByte(g), st.colourB = ColourByte(b);
    glColor3f(r, g, b);
}

void Draw3DOpenGL::SetBackMaterialRGB(uint32_t packed)
{
    lightingSetUp = false;
    st.backR = packed & 0xFF, st.backG = (packed >> 8) & 0xFF, st.backB = (packed >> 16) & 0xFF;
    const GLfloat c[4] = {st.backR / 255.0f, st.backG / 255.0f, st.backB / 255.0f, 1.0f};
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

void Draw3DOpenGL::SetFrontMaterialColour(float r, float g, float b, float a)
{
    lightingSetUp = false;
    const GLfloat c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c);
}

void Draw3DOpenGL::SetBackMaterialColour(float r, float g, float b, float a)
{
    lightingSetUp = false;
    const GLfloat c[4] = {r, g, b, a};
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

// --- Passes -----------------------------------------------------------------------------------

int Draw3DOpenGL::GetMaterialPassMask(const Material* material, int flags)
{
    if (!material) return 1;
    // Bits stand for pass numbers: 24 is 8 + 16, passes 3 and 4. Those blend the back faces first
    // and the front faces over them.
    if (material->transparent && (flags & 1)) return 24;
    // 6 is 2 + 4, passes 1 and 2: back faces, then front faces, each with its own material and no
    // blending. A result of 1 is pass 0 alone, with both sides drawn at once.
    if (material->hasBack) return 6;
    return 1;
}

int Draw3DOpenGL::GetPassCount(int shadingMode)
{
    // Passes 0 to 4 exist for the lit modes; a mesh takes part in those its pass mask names.
    return shadingMode == 1 || shadingMode == 2 ? 5 : 1;
}

int Draw3DOpenGL::SetupPass(PassContext* context, int shadingMode, int pass)
{
    st.passContext = context;
    st.pass = pass;
    // Modes other than 1 and 2 have a single unlit pass without textures, programs or culling,
    // whatever pass number is given.
    if (shadingMode != 1 && shadingMode != 2) {
        SetLighting(false);
        SetBlend(false);
        DisableTextureUnits();
        SetSmoothShading(true);
        SetCullFace(true);
        SetShaderPrograms(false);
        return pass;
    }
    // Mode 1 shades flat and mode 2 smoothly.
    SetSmoothShading(shadingMode == 2);
    switch (pass) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        SetLighting(true);
        // Passes 3 and 4 are the transparent ones.
        SetBlend(pass >= 3);
        SetShaderPrograms(true);
        // Culling is set before the material is applied, because ApplyMaterial reads the flags
        // written here to choose a side.
        if (pass == 0) SetCullFace(true);
        else if (pass == 1 || pass == 3) CullFrontOneSided();
        else SetCullFace(false);
        break;
    case 30:
    case 31:
        SetLighting(false);
        SetBlend(false);
        DisableTextureUnits();
        SetShaderPrograms(false);
        SetCullFace(true);
        break;
    default:
        // The culling, lighting and blending of the previous pass stay in force, and the bad
        // number is still returned.
        ShowMessage("Bad pass to Draw3DOpenGL::SetupPass");
        break;
    }
    return pass;
}
