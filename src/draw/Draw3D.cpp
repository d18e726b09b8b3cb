// Draw3D: window binding, frame set-up, matrices, render state, shader and fog
// switches, lights and texture units. Colours, primitives, projection and the
// 2D overlay are in Draw3DPrimitives.cpp, picking in DrawPicking.cpp.
#include "draw/Draw3D.h"

#include "draw/DrawerRoles.h"
#include "draw/Material.h"
#include "platform/Backend.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// out = a × b, all column-major. out may be a or b.
void MultiplyColumnMajor(float* out, const float* a, const float* b)
{
    // The product is built in r and copied at the end, because writing straight into out would
    // overwrite elements of a or b that later sums still read. MultMatrixArray and MultQuaternion
    // pass the current matrix as both out and a.
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            // a[k * 4 + row] walks along one row of a while b[c * 4 + k] walks down column c of b.
            for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

// The matrix glOrtho builds, column-major.
Float4x4 OrthoMatrix(double l, double r, double b, double t, double n, double f)
{
    Float4x4 m;
    std::fill(std::begin(m.m), std::end(m.m), 0.0f);
    // Each pair of planes must differ, since nothing here guards the divisions. With l = -100 and
    // r = 100 this element is 0.01, so x = 100 lands on 1, the right edge of clip space.
    m.m[0] = float(2.0 / (r - l));
    m.m[5] = float(2.0 / (t - b));
    m.m[10] = float(-2.0 / (f - n));
    m.m[12] = float(-(r + l) / (r - l));
    m.m[13] = float(-(t + b) / (t - b));
    m.m[14] = float(-(f + n) / (f - n));
    m.m[15] = 1.0f;
    return m;
}

// The matrix glFrustum builds, column-major.
Float4x4 FrustumMatrix(double l, double r, double b, double t, double n, double f)
{
    Float4x4 m;
    std::fill(std::begin(m.m), std::end(m.m), 0.0f);
    m.m[0] = float(2.0 * n / (r - l));
    m.m[5] = float(2.0 * n / (t - b));
    m.m[8] = float((r + l) / (r - l));
    m.m[9] = float((t + b) / (t - b));
    m.m[10] = float(-(f + n) / (f - n));
    // Makes the clip w equal to -z, so a point in front of the eye (negative z) gets a positive w
    // to divide by. Element 15 stays 0 from the fill above.
    m.m[11] = -1.0f;
    m.m[14] = float(-2.0 * f * n / (f - n));
    return m;
}

// Answers the old value so that a switch can be put back: keep the answer of SetDepthTest(false),
// draw, then pass it to SetDepthTest again.
bool Swap(bool& field, bool value)
{
    bool previous = field;
    field = value;
    return previous;
}

} // namespace

// --- DrawBase -----------------------------------------------------------------

DrawBase::DrawBase(void* backEndValue)
{
    // Only the pointer is kept; the base neither copies nor frees what it points to, so that must
    // outlive its use by the drawer.
    base.backEndValue = backEndValue;
}

DrawBase::~DrawBase() = default;

DeviceContext DrawBase::SetDeviceContext(DeviceContext dc)
{
    // The answer is the new context, not the previous one, so a caller that wants to restore the
    // old one must read it from GetBaseState first.
    base.deviceContext = dc;
    return dc;
}

void DrawBase::RestorePen() {}

plat::Window* DrawBase::SetParentWindow(plat::Window* child, plat::Window* parent)
{
    if (!child || !plat::IsWindow(child)) return nullptr;
    plat::Window* previous = child->parent;
    if (parent == previous) return previous;
    // Top-level windows are listed by the window system itself; only a move
    // between two parents can be made through the records.
    if (!previous || !parent || !plat::IsWindow(parent)) return previous;
    // The walk starts at the new parent itself, so making a window its own parent is refused as
    // well as moving it below one of its descendants. Either would turn the parent chain into a
    // loop.
    for (plat::Window* p = parent; p; p = p->parent)
        if (p == child) return previous;  // would make the child its own ancestor
    auto& siblings = previous->children;
    // The child leaves the old list before it joins the new one, so it is never listed twice. It
    // goes to the end of the new parent's children.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    parent->children.push_back(child);
    child->parent = parent;
    // Told last, when both child lists and the parent pointer agree, so the back end sees the
    // finished move.
    plat::CurrentBackend().WindowChanged(child);
    return previous;
}

bool DrawBase::IsInitialised()
{
    return base.initialised;
}

// Until the platform hands out 2D contexts, a window's record stands for its
// device context.
DeviceContext DrawBase::BeginPaint(plat::Window* window)
{
    DeviceContext dc = SetDeviceContext(static_cast<DeviceContext>(window));
    base.paintedWindow = window;
    return dc;
}

int DrawBase::EndPaint(plat::Window*)
{
    // The pen goes back while the context is still set, so an override of RestorePen can still use
    // that context.
    RestorePen();
    SetDeviceContext(nullptr);
    base.paintedWindow = nullptr;
    return 1;
}

DeviceContext DrawBase::BeginDraw(plat::Window* window)
{
    DeviceContext dc = SetDeviceContext(static_cast<DeviceContext>(window));
    base.paintedWindow = window;
    return dc;
}

int DrawBase::EndDraw(plat::Window*)
{
    // Same order as in EndPaint, but paintedWindow is left naming the window that was drawn last.
    RestorePen();
    SetDeviceContext(nullptr);
    return 1;
}

void DrawBase::Flush() {}

int DrawBase::SetViewport(int left, int bottom, int right, int top)
{
    base.viewport = {left, bottom, right, top};
    // Replaces whatever clip was in force, so a narrower clip or a pick rectangle has to be set
    // after the viewport.
    clip = base.viewport;
    return top;
}

int DrawBase::Reserved0()
{
    return 0;
}

const char* DrawBase::GetInfoString(int which)
{
    switch (which) {
    case 1: return "Software";
    case 2: return "0.0";
    case 3: return "";
    default: return "Tarnwick";
    }
}

// --- Draw3D: construction and frame ----------------------------------------------

Draw3D::Draw3D(void* backEndValue) : DrawBase(backEndValue), materialState(std::make_unique<MaterialProperties>())
{
    // The stack gets its full size once, so PushMatrix and PopMatrix only move an index and never
    // allocate.
    st.matrixStack.resize(kMatrixStackDepth);
}

Draw3D::~Draw3D() = default;

bool Draw3D::Reserved1(int)
{
    return true;
}

void Draw3D::Release() {}

int Draw3D::Reserved2(int)
{
    return 0;
}

void Draw3D::Clear(uint32_t, bool, bool) {}

// Turns the pane into the projection matrix. The focal factor, depth range and ortho limits are
// read here, so a change to them shows only from the next BeginFrame. A null pane leaves the
// projection and the remembered view as they were.
void Draw3D::BeginFrame(const FrameView* pane)
{
    if (!pane) return;
    // The pane is copied, so the caller's record need not outlive the call.
    st.frameView = *pane;
    st.hasFrameView = true;
    // Height over width, used when the pane is a single pixel wide or high, as an empty default
    // pane is.
    double aspect = 0.75;
    // The right and top edges belong to the pane, hence the + 1: x 0..399 and y 0..299 give 300 /
    // 400 = 0.75.
    if (pane->x1 != pane->x0 && pane->y1 != pane->y0)
        aspect = double(pane->y1 - pane->y0 + 1) / double(pane->x1 - pane->x0 + 1);
    double scale = pane->scale;
    if (!pane->perspective) {
        // In a parallel view the scale is the width shown, half of it on each side of the centre;
        // the height follows from the aspect.
        double half = scale / 2.0;
        // The depth range widens with the scale and never falls below the stored limits. With the
        // defaults, a scale of 200 keeps -2500..2500, while a scale of 4000 gives -4000..4000.
        double n = std::min(-scale, double(st.orthoNear));
        double f = std::max(scale, double(st.orthoFar));
        st.projection = OrthoMatrix(-half, half, -half * aspect, half * aspect, n, f);
        return;
    }
    // The nearer of the drawer's and the pane's near distances wins. Both must be above zero, or
    // the frustum collapses.
    double n = std::min(double(st.perspectiveNear), double(pane->nearDistance));
    // The far plane is at least 50000 away: the default 10000 is raised to 50000, while 60000 is
    // kept.
    double f = st.perspectiveFar <= 50000.0f ? 50000.0 : double(st.perspectiveFar);
    // The half-width grows with n, so n cancels in the x and y scaling and moving the near plane
    // doesn't change the picture's size. With focal 1 and scale 2, element 0 is 0.5 for any n.
    double e = n * scale;
    double focal = st.focal;
    st.projection = FrustumMatrix(-e / focal, e / focal, -e * aspect / focal, e * aspect / focal, n, f);
}

void Draw3D::EndFrame() {}
// An ordinary frame with lighting off: a back end without a pair of its own
// still sets the frame up (its projection, the rasteriser's view).
void Draw3D::BeginUnlitFrame(const FrameView* pane)
{
    BeginFrame(pane);
    // Comes after BeginFrame so that lighting ends up off even if a back end's frame set-up
    // switches it on.
    SetLighting(false);
}

void Draw3D::EndUnlitFrame()
{
    // The lighting switch that BeginUnlitFrame turned off is not turned on again here.
    EndFrame();
}

void Draw3D::Begin2D(int left, int bottom, int right, int top)
{
    st.overlay = {left, bottom, right, top};
    st.twoD = true;
}

void Draw3D::End2D()
{
    st.twoD = false;
}

void Draw3D::SwapBuffers()
{
    st.frameCount++;
}

void Draw3D::EnableAlphaBlend() {}
bool Draw3D::QueryRasteriser() { return false; }
bool Draw3D::HasShaderSupport() { return false; }
bool Draw3D::HasMultisample() { return false; }
int Draw3D::GetMaxSamples() { return 1; }
void Draw3D::ReadExtensions() {}
void Draw3D::CreateRenderers() {}
// The base answers the engine it was given without keeping it, so its GetRasteriser still answers
// null.
ScanlineBase* Draw3D::SetEngine(ScanlineBase* rasteriser) { return rasteriser; }
bool Draw3D::CanRenderOnThread() { return false; }
ScanlineBase* Draw3D::GetRasteriser() { return nullptr; }
void Draw3D::SetAttributes(const AttributeTree*) {}

// --- Matrices ---------------------------------------------------------------------

float* Draw3D::GetModelViewMatrix(float* out)
{
    std::memcpy(out, st.modelView.m, sizeof st.modelView.m);
    return out;
}

float* Draw3D::GetProjectionMatrix(float* out)
{
    std::memcpy(out, st.projection.m, sizeof st.projection.m);
    return out;
}

int Draw3D::SetScreenRect(int x, int y, int width, int height)
{
    st.screenX = x;
    st.screenY = y;
    st.screenWidth = width;
    st.screenHeight = height;
    return height;
}

// Uses the rectangle last given to SetScreenRect, so that call must come first. The result goes
// only to out, which needs room for 16 floats; SetScreenMatrix is what stores it. Opposite sides
// of the box must differ.
float* Draw3D::BuildScreenMatrix(float* out, double left, double right, double bottom, double top, double nearZ,
                                 double farZ)
{
    std::fill(out, out + 16, 0.0f);
    double sx = st.screenWidth / (right - left);
    double sy = st.screenHeight / (top - bottom);
    double sz = 1000.0 / (farZ - nearZ);
    out[0] = float(sx);
    // Puts left on screenX. With screenX 10, width 400 and a box from -100 to 100, sx is 2 and
    // this offset is 210, so x = -100 lands on 10 and x = 100 on 410.
    out[12] = float(st.screenX - sx * left);
    out[5] = float(sy);
    out[13] = float(st.screenY - sy * bottom);
    out[10] = float(sz);
    // Brings nearZ to depth 0, and so farZ to 1000.
    out[14] = float(-sz * nearZ);
    out[15] = 1.0f;
    return out;
}

void Draw3D::MatrixChanged()
{
    // The callback gets a pointer to the live matrix, not a copy, so it must copy the values if it
    // keeps them beyond the call.
    if (st.matrixChanged) st.matrixChanged(st.modelView.m, st.matrixChangedUser);
}

void Draw3D::LoadIdentity()
{
    st.modelView.SetIdentity();
}

void Draw3D::LoadMatrix(const float* m)
{
    std::memcpy(st.modelView.m, m, sizeof st.modelView.m);
}

void Draw3D::PushMatrix()
{
    // A push dropped here isn't counted, so its matching pop takes the matrix of the push before
    // it. Nesting must stay within the depth for pushes and pops to pair up.
    if (st.stackDepth >= kMatrixStackDepth) return;
    st.matrixStack[st.stackDepth++] = st.modelView;
}

void Draw3D::PopMatrix()
{
    if (st.stackDepth <= 0) return;
    // stackDepth is the index of the next free entry, so the last one saved lies just below it.
    // Leaving the current matrix by push needs no callback, but this return to an older one does.
    st.modelView = st.matrixStack[--st.stackDepth];
    MatrixChanged();
}

void Draw3D::MultMatrixArray(const float* m)
{
    // Multiplying on the right means that m acts on a point before the transformations already in
    // the matrix.
    MultiplyColumnMajor(st.modelView.m, st.modelView.m, m);
    MatrixChanged();
}

void Draw3D::Scale(double x, double y, double z)
{
    const double s[3] = {x, y, z};
    // Scales the three axis columns and leaves the translation column alone, so the scaling is
    // about the current origin and not the view's.
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 4; r++) st.modelView.m[c * 4 + r] = float(st.modelView.m[c * 4 + r] * s[c]);
    MatrixChanged();
}

void Draw3D::Translate(float x, float y, float z)
{
    float* m = st.modelView.m;
    // The shift is measured along the current axes: after Scale(2, 2, 2) on an identity matrix,
    // Translate(5, 0, 0) adds 10 to element 12. Row 3 is skipped, which relies on its being 0, 0,
    // 0, 1.
    for (int r = 0; r < 3; r++) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
    MatrixChanged();
}

void Draw3D::TranslateV(const Point3* t)
{
    // A null vector moves nothing, and the callback is not run either.
    if (!t) return;
    Translate(t->x, t->y, t->z);
}

void Draw3D::Rotate(double angle, char axis)
{
    int a, b;  // the two columns that turn: a' = c·a + s·b, b' = c·b − s·a
    double sign = 1.0;
    switch (axis) {
    case 'X': case 'x': a = 1; b = 2; break;
    case 'Y': case 'y': a = 0; b = 2; sign = -1.0; break;  // a' = c·a − s·b
    case 'Z': case 'z': a = 0; b = 1; break;
    default:
        // The matrix stays as it is for an unknown letter, yet the callback still runs.
        MatrixChanged();
        return;
    }
    // Flipping the sine for Y lets one pair of formulas serve all three axes, each turning
    // counter-clockwise seen from its positive end. A quarter turn about Z takes x to y, and one
    // about Y takes z to x.
    double c = std::cos(angle), s = std::sin(angle) * sign;
    float* m = st.modelView.m;
    for (int r = 0; r < 3; r++) {
        // Both old values are read before either column is written, since each new column needs
        // both.
        double ca = m[a * 4 + r], cb = m[b * 4 + r];
        m[a * 4 + r] = float(c * ca + s * cb);
        m[b * 4 + r] = float(c * cb - s * ca);
    }
    MatrixChanged();
}

void Draw3D::MultQuaternion(const Quaternion& q)
{
    Float4x4 r;
    q.ToMatrix(r);
    MultiplyColumnMajor(st.modelView.m, st.modelView.m, r.m);
    MatrixChanged();
}

int Draw3D::GetGlobalDrawFlags()
{
    return (theDrawers.globalDrawFlag ? 1 : 0) | (theDrawers.showTextures ? 2 : 0);
}

void Draw3D::SetFieldOfView(double degrees)
{
    // Keeps the focal factor finite and above zero: its cotangent has no value at 0 degrees and
    // reaches 0 at 180, where BeginFrame would divide by it.
    degrees = std::clamp(degrees, 0.01, 170.0);
    st.fieldOfView = degrees;
    // Half the angle in radians, so 90 degrees gives a quarter of pi and a focal factor of 1.
    double a = degrees * M_PI / 360.0;
    st.focal = std::cos(a) / std::sin(a);
}

void Draw3D::SetMatrixChangedCallback(MatrixChangedCallback callback, void* user)
{
    // A null callback turns the notification off, as MatrixChanged tests for it.
    st.matrixChanged = callback;
    st.matrixChangedUser = user;
}

void Draw3D::SetPerspectiveLimits(double nearLimit, double divideLimit)
{
    st.nearLimit = nearLimit;
    st.divideLimit = divideLimit;
}

// --- Lighting and render state ---------------------------------------------------

void Draw3D::SetupLighting(int) {}
float Draw3D::GetAmbient() { return st.ambientLevel; }
float Draw3D::GetLightLevel() { return st.lightLevel; }
void Draw3D::SetAmbient(float level) { st.ambientLevel = level; }
void Draw3D::SetLightLevel(float level) { st.lightLevel = level; }
void Draw3D::EndLighting() {}
void Draw3D::SetCullFace(bool) {}
void Draw3D::CullFrontOneSided() {}

bool Draw3D::SetDrawToFront(bool front)
{
    // The state holds the opposite sense, so both the argument and the answer are negated. On a
    // new drawer SetDrawToFront(false) sets offScreen and answers true, because drawing went to
    // the front until then.
    return !Swap(st.offScreen, !front);
}

bool Draw3D::SetDepthWrite(bool on) { return Swap(st.depthWrite, on); }
bool Draw3D::SetDepthTest(bool on) { return Swap(st.depthTest, on); }
bool Draw3D::SetDepthPassOnEqual(bool on) { return Swap(st.depthPassOnEqual, on); }
bool Draw3D::SetLighting(bool on) { return Swap(st.lighting, on); }
bool Draw3D::SetPolygonStipple(bool on) { return Swap(st.polygonStipple, on); }
bool Draw3D::SetLineStipple(bool on) { return Swap(st.lineStipple, on); }

int Draw3D::SetLineStipplePattern(int pattern, int factor)
{
    st.lineStipplePattern = pattern;
    st.lineStippleFactor = std::max(factor, 1);
    return st.lineStippleFactor;
}

void Draw3D::SetLineWidth(float width) { st.lineWidth = width; }
float Draw3D::GetLineWidth() { return st.lineWidth; }
bool Draw3D::SetRasterSurfaceFlag(bool on) { return Swap(st.rasterSurface, on); }
bool Draw3D::SetFog(bool on) { return Swap(st.fog, on); }
bool Draw3D::SetBackgroundFlag(bool on) { return Swap(st.background, on); }
bool Draw3D::SetPolygonOffset(bool on) { return Swap(st.polygonOffset, on); }

int Draw3D::SetWireframe(int polygonMode)
{
    int previous = st.polygonMode;
    st.polygonMode = polygonMode;
    return previous;
}

// No state is kept for smooth shading, so the answer is the argument and can't serve to restore an
// earlier setting.
bool Draw3D::SetSmoothShading(bool on) { return on; }
bool Draw3D::SetColorMaterial(bool on) { return Swap(st.colorMaterial, on); }

// --- Shader programs -------------------------------------------------------------

int Draw3D::GetProgramKindCount() { return 1; }
int Draw3D::GetProgramKindIndex() { return 0; }
const char* Draw3D::GetMaterialPassName() { return "Materials"; }
int Draw3D::GetCurrentProgramKind() { return 0; }

bool Draw3D::ClearMaterialKind(int)
{
    // The argument is ignored because the base has only kind 0. Resetting the kind also decides
    // which count GetTextureUnitCount answers.
    st.programKind = 0;
    return true;
}

bool Draw3D::SetShaderPrograms(bool) { return false; }

ShadingTechnique Draw3D::GetShadingTechnique()
{
    ShadingTechnique technique;
    technique.kind = GetCurrentProgramKind();
    technique.shaderPrograms = technique.kind != 0;
    const char* name = GetMaterialPassName();
    // A back end may answer a null name; callers of this method get an empty string instead.
    technique.name = name ? name : "";
    return technique;
}

ShadingTechnique Draw3D::StepShadingTechnique()
{
    const int count = GetProgramKindCount();
    // Wraps after the last technique: with a count of 3, index 2 goes to 0. The count test keeps a
    // back end without techniques away from a modulo by zero.
    const int next = count > 0 ? (GetProgramKindIndex() + 1) % count : 0;
    ClearMaterialKind(next);
    // A program kind also becomes the one shader programs switch back to.
    const int kind = GetCurrentProgramKind();
    // Kind 0 is not passed on, so stepping through the fixed-function materials leaves the
    // preferred shader kind as it was.
    if (kind != 0) SelectProgramKind(kind);
    // Read back after the switch, so the caller learns the technique really in use and not the one
    // asked for.
    return GetShadingTechnique();
}
bool Draw3D::UseProgramKind(bool) { return true; }
bool Draw3D::SelectProgramKind(int) { return true; }
bool Draw3D::LoadShaderProgram(int, int, const char*) { return false; }
// The base holds no programs, so the check passes only when none are counted.
bool Draw3D::CheckProgram(int, int count) { return count < 1; }
bool Draw3D::DeleteProgram(int, int) { return true; }

// --- Fog, blending and switches ----------------------------------------------------

void Draw3D::SetFogRange(float start, float end)
{
    st.fogStart = start;
    st.fogEnd = end;
}

int Draw3D::SetFogColour(uint32_t colour)
{
    // Byte 0 is red and byte 3 alpha. The colour 0xFF804000 gives 0, 0.251, 0.502 and 1, and the
    // method answers 128, its blue byte.
    for (int i = 0; i < 4; i++) st.fogColour[i] = float((colour >> (8 * i)) & 0xFF) / 255.0f;
    return int((colour >> 16) & 0xFF);
}

int Draw3D::SetFogDensityPercent(int percent)
{
    if (percent >= 100)
        st.fogDensity = 1.0f;
    else if (percent <= 0)
        st.fogDensity = 0.0f;
    else
        st.fogDensity = float(percent) / 100.0f;
    // The answer is the argument before limiting: 150 stores a density of 1 but answers 150.
    return percent;
}

// This switch and the blend, two-sided colour and shadow switches below answer the value just
// stored, unlike SetFog and the others built on Swap. A caller that means to restore one must read
// the old value first, for instance with GetBlend.
bool Draw3D::SetFogOption(bool on)
{
    st.fogOption = on;
    return on;
}

bool Draw3D::SetBlend(bool on)
{
    st.blend = on;
    return on;
}

bool Draw3D::GetBlend() { return st.blend; }

bool Draw3D::SetTwoSidedColour(bool on)
{
    st.twoSidedColour = on;
    return on;
}

bool Draw3D::SetCastShadows(bool on)
{
    st.castShadows = on;
    return on;
}

bool Draw3D::SetReceiveShadows(bool on)
{
    st.receiveShadows = on;
    return on;
}

void Draw3D::SelectRasteriserLight(int) {}
bool Draw3D::TracesOwnShadows() { return false; }
bool Draw3D::TakesWholeMeshes() { return false; }
void Draw3D::SetDepthEpsilon(float epsilon) { st.depthEpsilon = epsilon; }
bool Draw3D::IsDrawingToFront() { return !st.offScreen; }

// --- Lights, materials and texture units -------------------------------------------

void Draw3D::SetLight(float, float, float, const LightParameters*) {}
void Draw3D::SetMaterialBoth(const MaterialProperties*) {}
void Draw3D::SetMaterialBack(const MaterialProperties*) {}
void Draw3D::ApplyMaterial(const Material*) {}

void Draw3D::SelectTextureUnit(int unit)
{
    // Two upper bounds are needed: the virtual count may differ between back ends, while the fixed
    // limit keeps the index within textureUnitModes. A refused unit leaves the current one
    // selected.
    if (unit >= 0 && unit < GetTextureUnitCount() && unit < kTextureUnitLimit) st.currentTextureUnit = unit;
}

int Draw3D::GetCurrentTextureUnit() { return st.currentTextureUnit; }

int Draw3D::SetTextureUnitMode(int mode)
{
    // The index needs no check because SelectTextureUnit stores only units that lie within the
    // array.
    st.textureUnitModes[st.currentTextureUnit] = mode;
    return mode;
}

int Draw3D::GetTextureUnitMode(int unit)
{
    if (unit < 0 || unit >= kTextureUnitLimit) return 0;
    return st.textureUnitModes[unit];
}

int Draw3D::DisableTextureUnits()
{
    int current = st.currentTextureUnit;
    for (int unit = 0; unit < kTextureUnitLimit; unit++) {
        if (st.textureUnitModes[unit] == 0) continue;
        // A mode can be set only for the current unit, so each one is selected first. Going
        // through the virtual calls lets a back end switch the unit off on its side too.
        SelectTextureUnit(unit);
        SetTextureUnitMode(0);
    }
    // Puts back the unit that was current on entry, so callers don't notice the walk.
    SelectTextureUnit(current);
    return current;
}

void Draw3D::BindTexture(uint32_t) {}
void Draw3D::SetTextureMode(int, int) {}
uint32_t Draw3D::GenTexture() { return 0; }
void Draw3D::DeleteTexture(uint32_t) {}

int Draw3D::GetTextureUnitCountOf(int programKind)
{
    if (programKind == 3 || programKind == 4) return st.textureUnitCounts[0];
    if (programKind == 5 || programKind == 6) return st.textureUnitCounts[1];
    return 0;
}

int Draw3D::GetTextureUnitCount()
{
    // Follows the program kind in use, so a change of kind can also change which units
    // SelectTextureUnit accepts.
    return st.programKind == 3 ? st.textureUnitCounts[1] : st.textureUnitCounts[0];
}
