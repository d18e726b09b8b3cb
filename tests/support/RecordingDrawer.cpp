/*
 * Records the drawing calls made on it and still lets the base class do the work. Each wrapper
 * opens a Scope through REC, which appends a DrawCall with the name, numbers, text, address,
 * nesting depth and pick state, and then calls the Draw3D method of the same name; IsSoftDrawer
 * alone answers by itself. Calls the base makes back into this object are recorded as well, at a
 * greater depth. Count and Calls search all depths, Names lists just the outermost calls.
 */
#include "support/RecordingDrawer.h"

#include <algorithm>

// Takes the snapshot when a wrapper is entered, before the base method runs. The record therefore
// holds the arguments and the pick state as they were at the call, and neither the result nor
// anything the base method changes.
RecordingDrawer::Scope::Scope(RecordingDrawer* d, const char* name, std::vector<double> args, const char* text,
                              const void* pointer)
    : drawer(d)
{
    DrawCall call;
    call.name = name;
    call.args = std::move(args);
    // A null text leaves the field at its default, as in a call that passes no text at all.
    if (text) call.text = text;
    // Kept as a bare address. A test may compare it with an object it knows, but reading through
    // it later needs that object to be still alive.
    call.pointer = pointer;
    // The call keeps the depth from before the increment: an outermost call stores 0, and a call
    // recorded while its base method runs stores a larger number.
    call.depth = d->depth++;
    // GetPickState must stay without a REC wrapper in this class: the wrapper would open a Scope,
    // which would call GetPickState again without end.
    call.pickObject = d->GetPickState().current.object;
    call.pickIndex = d->GetPickState().current.indexWord;
    call.pickRecording = d->GetPickState().recording;
    // Appended before the base method runs, so an outer call stands in the list ahead of the calls
    // nested in it.
    d->calls.push_back(std::move(call));
}

// Counts at every depth, so calls the base class makes through the wrappers are included. The name
// must match exactly: "Translate" does not match "TranslateV".
int RecordingDrawer::Count(const std::string& name) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const DrawCall& c) { return c.name == name; }));
}

// Returns copies in call order, so the result stays valid when further drawing makes the list
// grow. An unknown name gives an empty vector.
std::vector<DrawCall> RecordingDrawer::Calls(const std::string& name) const
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
        if (c.name == name) out.push_back(c);
    return out;
}

// Gives the outermost calls in order, with repeats kept. If A is recorded at depth 0, B at depth 1
// inside it, then C and A at depth 0, a skip list holding C gives A, A. The skip list is for calls
// a test does not care about, such as getters, which are recorded like the rest.
std::vector<std::string> RecordingDrawer::Names(const std::vector<std::string>& skip) const
{
    std::vector<std::string> out;
    for (const DrawCall& c : calls)
        if (c.depth == 0 && std::find(skip.begin(), skip.end(), c.name) == skip.end()) out.push_back(c.name);
    return out;
}

namespace {
// Turns a point into three numbers for the record. Null gives an empty list, so recording itself
// never reads through a null pointer; the wrapper still passes the null on to the base method.
std::vector<double> P3(const Point3* p)
{
    return p ? std::vector<double>{p->x, p->y, p->z} : std::vector<double>{};
}
// Widens n floats for the record, or gives an empty list for null. The array must hold at least n
// values, so each caller passes the size its own method takes: 16 for a matrix, 3 for a normal, 2
// for a texture coordinate pair.
std::vector<double> Fl(const float* f, int n)
{
    return f ? std::vector<double>(f, f + n) : std::vector<double>{};
}
} // namespace

// Opens the scope as a local variable, so it lives until the wrapper returns, past the base call
// in the return statement. __func__ supplies the bare method name, which makes the method names
// the strings tests search for. The macro is variadic because the preprocessor splits at commas
// inside braces: {x, y, z} arrives as three arguments and __VA_ARGS__ joins them again.
#define REC(...) Scope scope(this, __func__, __VA_ARGS__)

// DrawBase
DeviceContext RecordingDrawer::SetDeviceContext(DeviceContext dc) { REC({}, nullptr, dc); return Draw3D::SetDeviceContext(dc); }
// The Draw3D:: qualifier in this and the following wrappers is essential: without it the method
// would call itself and record without end.
void RecordingDrawer::RestorePen() { REC({}); Draw3D::RestorePen(); }
// Only the child is recorded; the parent cannot be read back from the call.
plat::Window* RecordingDrawer::SetParentWindow(plat::Window* child, plat::Window* parent) { REC({}, nullptr, child); return Draw3D::SetParentWindow(child, parent); }
bool RecordingDrawer::IsInitialised() { REC({}); return Draw3D::IsInitialised(); }
DeviceContext RecordingDrawer::BeginPaint(plat::Window* w) { REC({}, nullptr, w); return Draw3D::BeginPaint(w); }
int RecordingDrawer::EndPaint(plat::Window* w) { REC({}, nullptr, w); return Draw3D::EndPaint(w); }
DeviceContext RecordingDrawer::BeginDraw(plat::Window* w) { REC({}, nullptr, w); return Draw3D::BeginDraw(w); }
int RecordingDrawer::EndDraw(plat::Window* w) { REC({}, nullptr, w); return Draw3D::EndDraw(w); }
void RecordingDrawer::Flush() { REC({}); Draw3D::Flush(); }
// The casts are needed because a braced list refuses the narrowing conversion from an int variable
// to double. Floats widen without loss, so the wrappers that take floats list them bare.
int RecordingDrawer::SetViewport(int l, int b, int r, int t) { REC({double(l), double(b), double(r), double(t)}); return Draw3D::SetViewport(l, b, r, t); }
int RecordingDrawer::Reserved0() { REC({}); return Draw3D::Reserved0(); }
const char* RecordingDrawer::GetInfoString(int which) { REC({double(which)}); return Draw3D::GetInfoString(which); }

// Frame and back end
bool RecordingDrawer::Reserved1(int v) { REC({double(v)}); return Draw3D::Reserved1(v); }
void RecordingDrawer::Release() { REC({}); Draw3D::Release(); }
int RecordingDrawer::Reserved2(int v) { REC({double(v)}); return Draw3D::Reserved2(v); }
// The flags become 1 or 0 after the colour: Clear(0, true, false) is recorded as 0, 1, 0.
void RecordingDrawer::Clear(uint32_t c, bool cc, bool cd) { REC({double(c), double(cc), double(cd)}); Draw3D::Clear(c, cc, cd); }
// The frame view is recorded by address only, so a null pane looks the same as a call that has no
// pointer argument.
void RecordingDrawer::BeginFrame(const FrameView* pane) { REC({}, nullptr, pane); Draw3D::BeginFrame(pane); }
void RecordingDrawer::EndFrame() { REC({}); Draw3D::EndFrame(); }
void RecordingDrawer::BeginUnlitFrame(const FrameView* pane) { REC({}, nullptr, pane); Draw3D::BeginUnlitFrame(pane); }
void RecordingDrawer::EndUnlitFrame() { REC({}); Draw3D::EndUnlitFrame(); }
void RecordingDrawer::Begin2D(int l, int b, int r, int t) { REC({double(l), double(b), double(r), double(t)}); Draw3D::Begin2D(l, b, r, t); }
void RecordingDrawer::End2D() { REC({}); Draw3D::End2D(); }
void RecordingDrawer::SwapBuffers() { REC({}); Draw3D::SwapBuffers(); }
void RecordingDrawer::EnableAlphaBlend() { REC({}); Draw3D::EnableAlphaBlend(); }
bool RecordingDrawer::QueryRasteriser() { REC({}); return Draw3D::QueryRasteriser(); }
bool RecordingDrawer::HasShaderSupport() { REC({}); return Draw3D::HasShaderSupport(); }
bool RecordingDrawer::HasMultisample() { REC({}); return Draw3D::HasMultisample(); }
int RecordingDrawer::GetMaxSamples() { REC({}); return Draw3D::GetMaxSamples(); }
void RecordingDrawer::ReadExtensions() { REC({}); Draw3D::ReadExtensions(); }
void RecordingDrawer::CreateRenderers() { REC({}); Draw3D::CreateRenderers(); }
ScanlineBase* RecordingDrawer::SetEngine(ScanlineBase* r) { REC({}, nullptr, r); return Draw3D::SetEngine(r); }
ScanlineBase* RecordingDrawer::GetRasteriser() { REC({}); return Draw3D::GetRasteriser(); }
void RecordingDrawer::SetAttributes(const AttributeTree* a) { REC({}, nullptr, a); Draw3D::SetAttributes(a); }

// Matrices
float* RecordingDrawer::GetModelViewMatrix(float* out) { REC({}); return Draw3D::GetModelViewMatrix(out); }
// The output buffer is left out of the record here and in the other matrix getters, as it holds
// nothing meaningful before the base method has filled it.
float* RecordingDrawer::GetProjectionMatrix(float* out) { REC({}); return Draw3D::GetProjectionMatrix(out); }
int RecordingDrawer::SetScreenRect(int x, int y, int w, int h) { REC({double(x), double(y), double(w), double(h)}); return Draw3D::SetScreenRect(x, y, w, h); }
// Records the six bounds in parameter order, left, right, bottom, top, near, far, and not the
// buffer. This differs from the left, bottom, right, top order of SetViewport.
float* RecordingDrawer::BuildScreenMatrix(float* out, double l, double r, double b, double t, double n, double f) { REC({l, r, b, t, n, f}); return Draw3D::BuildScreenMatrix(out, l, r, b, t, n, f); }
void RecordingDrawer::LoadIdentity() { REC({}); Draw3D::LoadIdentity(); }
// All 16 values are copied in memory order, so the record stays right when the caller reuses its
// matrix afterwards.
void RecordingDrawer::LoadMatrix(const float* m) { REC(Fl(m, 16)); Draw3D::LoadMatrix(m); }
void RecordingDrawer::PushMatrix() { REC({}); Draw3D::PushMatrix(); }
void RecordingDrawer::PopMatrix() { REC({}); Draw3D::PopMatrix(); }
void RecordingDrawer::MultMatrixArray(const float* m) { REC(Fl(m, 16)); Draw3D::MultMatrixArray(m); }
void RecordingDrawer::Scale(double x, double y, double z) { REC({x, y, z}); Draw3D::Scale(x, y, z); }
void RecordingDrawer::Translate(float x, float y, float z) { REC({x, y, z}); Draw3D::Translate(x, y, z); }
// Records the same three numbers as Translate but under its own name, so a test has to search for
// the form the drawing code uses. The same goes for the other pairs with a V form.
void RecordingDrawer::TranslateV(const Point3* t) { REC(P3(t)); Draw3D::TranslateV(t); }
// The axis letter is stored as its character code: Rotate(90, 'x') is recorded as 90, 120.
void RecordingDrawer::Rotate(double a, char axis) { REC({a, double(axis)}); Draw3D::Rotate(a, axis); }
// The components are recorded in the order x, y, z, w, with the scalar part last.
void RecordingDrawer::MultQuaternion(const Quaternion& q) { REC({q.x, q.y, q.z, q.w}); Draw3D::MultQuaternion(q); }
int RecordingDrawer::GetGlobalDrawFlags() { REC({}); return Draw3D::GetGlobalDrawFlags(); }

// Lighting and render state
void RecordingDrawer::SetupLighting(int mode) { REC({double(mode)}); Draw3D::SetupLighting(mode); }
// Getters are recorded too and so turn up in Names unless the test skips them.
float RecordingDrawer::GetAmbient() { REC({}); return Draw3D::GetAmbient(); }
float RecordingDrawer::GetLightLevel() { REC({}); return Draw3D::GetLightLevel(); }
// A float keeps its float value when widened: 0.1f is recorded as about 0.100000001, which is not
// equal to the double 0.1. Tests compare with 0.1f or within a tolerance.
void RecordingDrawer::SetAmbient(float l) { REC({l}); Draw3D::SetAmbient(l); }
void RecordingDrawer::SetLightLevel(float l) { REC({l}); Draw3D::SetLightLevel(l); }
void RecordingDrawer::EndLighting() { REC({}); Draw3D::EndLighting(); }
void RecordingDrawer::SetCullFace(bool both) { REC({double(both)}); Draw3D::SetCullFace(both); }
void RecordingDrawer::CullFrontOneSided() { REC({}); Draw3D::CullFrontOneSided(); }
bool RecordingDrawer::SetDrawToFront(bool on) { REC({double(on)}); return Draw3D::SetDrawToFront(on); }
bool RecordingDrawer::SetDepthWrite(bool on) { REC({double(on)}); return Draw3D::SetDepthWrite(on); }
bool RecordingDrawer::SetDepthTest(bool on) { REC({double(on)}); return Draw3D::SetDepthTest(on); }
bool RecordingDrawer::SetLighting(bool on) { REC({double(on)}); return Draw3D::SetLighting(on); }
bool RecordingDrawer::SetPolygonStipple(bool on) { REC({double(on)}); return Draw3D::SetPolygonStipple(on); }
bool RecordingDrawer::SetLineStipple(bool on) { REC({double(on)}); return Draw3D::SetLineStipple(on); }
int RecordingDrawer::SetLineStipplePattern(int p, int f) { REC({double(p), double(f)}); return Draw3D::SetLineStipplePattern(p, f); }
void RecordingDrawer::SetLineWidth(float w) { REC({w}); Draw3D::SetLineWidth(w); }
float RecordingDrawer::GetLineWidth() { REC({}); return Draw3D::GetLineWidth(); }
bool RecordingDrawer::SetRasterSurfaceFlag(bool on) { REC({double(on)}); return Draw3D::SetRasterSurfaceFlag(on); }
bool RecordingDrawer::SetFog(bool on) { REC({double(on)}); return Draw3D::SetFog(on); }
bool RecordingDrawer::SetBackgroundFlag(bool on) { REC({double(on)}); return Draw3D::SetBackgroundFlag(on); }
bool RecordingDrawer::SetPolygonOffset(bool on) { REC({double(on)}); return Draw3D::SetPolygonOffset(on); }
int RecordingDrawer::SetWireframe(int mode) { REC({double(mode)}); return Draw3D::SetWireframe(mode); }
bool RecordingDrawer::SetSmoothShading(bool on) { REC({double(on)}); return Draw3D::SetSmoothShading(on); }
bool RecordingDrawer::SetColorMaterial(bool on) { REC({double(on)}); return Draw3D::SetColorMaterial(on); }

// Shader programs
int RecordingDrawer::GetProgramKindCount() { REC({}); return Draw3D::GetProgramKindCount(); }
int RecordingDrawer::GetProgramKindIndex() { REC({}); return Draw3D::GetProgramKindIndex(); }
const char* RecordingDrawer::GetMaterialPassName() { REC({}); return Draw3D::GetMaterialPassName(); }
int RecordingDrawer::GetCurrentProgramKind() { REC({}); return Draw3D::GetCurrentProgramKind(); }
bool RecordingDrawer::ClearMaterialKind(int v) { REC({double(v)}); return Draw3D::ClearMaterialKind(v); }
bool RecordingDrawer::SetShaderPrograms(bool on) { REC({double(on)}); return Draw3D::SetShaderPrograms(on); }
bool RecordingDrawer::UseProgramKind(bool on) { REC({double(on)}); return Draw3D::UseProgramKind(on); }
bool RecordingDrawer::SelectProgramKind(int k) { REC({double(k)}); return Draw3D::SelectProgramKind(k); }
// The program text goes into the text field and the two numbers into the arguments, so a test can
// check which text was loaded for which kind and id.
bool RecordingDrawer::LoadShaderProgram(int k, int id, const char* text) { REC({double(k), double(id)}, text); return Draw3D::LoadShaderProgram(k, id, text); }
bool RecordingDrawer::CheckProgram(int v, int c) { REC({double(v), double(c)}); return Draw3D::CheckProgram(v, c); }
bool RecordingDrawer::DeleteProgram(int v, int id) { REC({double(v), double(id)}); return Draw3D::DeleteProgram(v, id); }

// Fog, blending and switches
void RecordingDrawer::SetFogRange(float s, float e) { REC({s, e}); Draw3D::SetFogRange(s, e); }
// A packed colour is one number. A double holds every 32-bit integer exactly, so comparing it with
// the original value is exact.
int RecordingDrawer::SetFogColour(uint32_t c) { REC({double(c)}); return Draw3D::SetFogColour(c); }
int RecordingDrawer::SetFogDensityPercent(int p) { REC({double(p)}); return Draw3D::SetFogDensityPercent(p); }
bool RecordingDrawer::SetFogOption(bool on) { REC({double(on)}); return Draw3D::SetFogOption(on); }
bool RecordingDrawer::SetBlend(bool on) { REC({double(on)}); return Draw3D::SetBlend(on); }
bool RecordingDrawer::GetBlend() { REC({}); return Draw3D::GetBlend(); }
bool RecordingDrawer::SetTwoSidedColour(bool on) { REC({double(on)}); return Draw3D::SetTwoSidedColour(on); }
bool RecordingDrawer::SetCastShadows(bool on) { REC({double(on)}); return Draw3D::SetCastShadows(on); }
bool RecordingDrawer::SetReceiveShadows(bool on) { REC({double(on)}); return Draw3D::SetReceiveShadows(on); }
void RecordingDrawer::SelectRasteriserLight(int l) { REC({double(l)}); Draw3D::SelectRasteriserLight(l); }
void RecordingDrawer::SetDepthEpsilon(float e) { REC({e}); Draw3D::SetDepthEpsilon(e); }
bool RecordingDrawer::IsDrawingToFront() { REC({}); return Draw3D::IsDrawingToFront(); }

// Lights, materials and texture units
void RecordingDrawer::SetLight(float x, float y, float z, const LightParameters* l) { REC({x, y, z}, nullptr, l); Draw3D::SetLight(x, y, z, l); }
// The properties are recorded by address, not by content. Changes the caller makes to the same
// object between two calls do not show in the records.
void RecordingDrawer::SetMaterialBoth(const MaterialProperties* p) { REC({}, nullptr, p); Draw3D::SetMaterialBoth(p); }
void RecordingDrawer::SetMaterialBack(const MaterialProperties* p) { REC({}, nullptr, p); Draw3D::SetMaterialBack(p); }
void RecordingDrawer::ApplyMaterial(const Material* m) { REC({}, nullptr, m); Draw3D::ApplyMaterial(m); }
void RecordingDrawer::SelectTextureUnit(int u) { REC({double(u)}); Draw3D::SelectTextureUnit(u); }
int RecordingDrawer::GetCurrentTextureUnit() { REC({}); return Draw3D::GetCurrentTextureUnit(); }
int RecordingDrawer::SetTextureUnitMode(int m) { REC({double(m)}); return Draw3D::SetTextureUnitMode(m); }
int RecordingDrawer::GetTextureUnitMode(int u) { REC({double(u)}); return Draw3D::GetTextureUnitMode(u); }
int RecordingDrawer::DisableTextureUnits() { REC({}); return Draw3D::DisableTextureUnits(); }
void RecordingDrawer::BindTexture(uint32_t t) { REC({double(t)}); Draw3D::BindTexture(t); }
void RecordingDrawer::SetTextureMode(int b, int a) { REC({double(b), double(a)}); Draw3D::SetTextureMode(b, a); }
uint32_t RecordingDrawer::GenTexture() { REC({}); return Draw3D::GenTexture(); }
void RecordingDrawer::DeleteTexture(uint32_t id) { REC({double(id)}); Draw3D::DeleteTexture(id); }
int RecordingDrawer::GetTextureUnitCountOf(int k) { REC({double(k)}); return Draw3D::GetTextureUnitCountOf(k); }
int RecordingDrawer::GetTextureUnitCount() { REC({}); return Draw3D::GetTextureUnitCount(); }

// Colours and passes
void RecordingDrawer::SetColourRGB(uint32_t c) { REC({double(c)}); Draw3D::SetColourRGB(c); }
// The colour is not split into channels: 0xFF8040 is recorded as the single number 16744512.
void RecordingDrawer::SetColourAlt(uint32_t c) { REC({double(c)}); Draw3D::SetColourAlt(c); }
void RecordingDrawer::SetColourBytes(int r, int g, int b) { REC({double(r), double(g), double(b)}); Draw3D::SetColourBytes(r, g, b); }
void RecordingDrawer::SetColourRGBA(int r, int g, int b, int a) { REC({double(r), double(g), double(b), double(a)}); Draw3D::SetColourRGBA(r, g, b, a); }
// The values are recorded as given, without scaling, so this form and the integer form of one
// colour leave different numbers.
void RecordingDrawer::SetColour4f(float r, float g, float b, float a) { REC({r, g, b, a}); Draw3D::SetColour4f(r, g, b, a); }
void RecordingDrawer::SetColour3f(float r, float g, float b) { REC({r, g, b}); Draw3D::SetColour3f(r, g, b); }
void RecordingDrawer::SetBackMaterialRGB(uint32_t c) { REC({double(c)}); Draw3D::SetBackMaterialRGB(c); }
void RecordingDrawer::SetFrontMaterialColour(float r, float g, float b, float a) { REC({r, g, b, a}); Draw3D::SetFrontMaterialColour(r, g, b, a); }
void RecordingDrawer::SetBackMaterialColour(float r, float g, float b, float a) { REC({r, g, b, a}); Draw3D::SetBackMaterialColour(r, g, b, a); }
int RecordingDrawer::GetMaterialPassMask(const Material* m, int f) { REC({double(f)}, nullptr, m); return Draw3D::GetMaterialPassMask(m, f); }
int RecordingDrawer::GetPassCount(int mode) { REC({double(mode)}); return Draw3D::GetPassCount(mode); }
// The arguments are mode and then pass; the context is in the pointer field, although it comes
// first in the parameter list.
int RecordingDrawer::SetupPass(PassContext* c, int mode, int pass) { REC({double(mode), double(pass)}, nullptr, c); return Draw3D::SetupPass(c, mode, pass); }
PassContext* RecordingDrawer::GetPass() { REC({}); return Draw3D::GetPass(); }

// Mesh arrays and primitives
int RecordingDrawer::DrawMesh(const DrawArrayLists* a, int k, int f, int e) { REC({double(k), double(f), double(e)}, nullptr, a); return Draw3D::DrawMesh(a, k, f, e); }
void RecordingDrawer::BeginObject(void* item) { REC({}, nullptr, item); Draw3D::BeginObject(item); }
void RecordingDrawer::EndObject() { REC({}); Draw3D::EndObject(); }
// The item is known by its address and the pass by its number, so a test can tell the passes over
// one item apart.
bool RecordingDrawer::BeginMeshBlock(void* item, int pass) { REC({double(pass)}, nullptr, item); return Draw3D::BeginMeshBlock(item, pass); }
void RecordingDrawer::EndMeshBlock() { REC({}); Draw3D::EndMeshBlock(); }
void RecordingDrawer::BeginMesh(const void* mesh) { REC({}, nullptr, mesh); Draw3D::BeginMesh(mesh); }
void RecordingDrawer::EndMesh() { REC({}); Draw3D::EndMesh(); }
void RecordingDrawer::MoveToV(const Point3* p) { REC(P3(p)); Draw3D::MoveToV(p); }
void RecordingDrawer::MoveTo(float x, float y, float z) { REC({x, y, z}); Draw3D::MoveTo(x, y, z); }
void RecordingDrawer::LineToV(const Point3* p) { REC(P3(p)); Draw3D::LineToV(p); }
void RecordingDrawer::LineTo(float x, float y, float z) { REC({x, y, z}); Draw3D::LineTo(x, y, z); }
void RecordingDrawer::Begin(int kind) { REC({double(kind)}); Draw3D::Begin(kind); }
bool RecordingDrawer::SetPolygonFlag(bool on) { REC({double(on)}); return Draw3D::SetPolygonFlag(on); }
void RecordingDrawer::NormalV(const float* n) { REC(Fl(n, 3)); Draw3D::NormalV(n); }
void RecordingDrawer::BinormalV(const float* b) { REC(Fl(b, 3)); Draw3D::BinormalV(b); }
void RecordingDrawer::NormalV2(const float* n) { REC(Fl(n, 3)); Draw3D::NormalV2(n); }
void RecordingDrawer::TexCoord3(float s, float t, float r) { REC({s, t, r}); Draw3D::TexCoord3(s, t, r); }
void RecordingDrawer::TexCoord3V(const float* v) { REC(Fl(v, 3)); Draw3D::TexCoord3V(v); }
void RecordingDrawer::TexCoord2(float s, float t) { REC({s, t}); Draw3D::TexCoord2(s, t); }
// Reads two values, not the three of TexCoord3V: the caller's array may end after the second.
void RecordingDrawer::TexCoord2V(const float* v) { REC(Fl(v, 2)); Draw3D::TexCoord2V(v); }
// The list is built before REC because w has to be appended to the point's numbers. A point (1, 2,
// 3) with w = 1 is recorded as 1, 2, 3, 1; a null point leaves w alone in the list.
void RecordingDrawer::Vertex4(const Point3* p, float w) { std::vector<double> a = P3(p); a.push_back(w); REC(a); Draw3D::Vertex4(p, w); }
void RecordingDrawer::Vertex4Alt(float x, float y, float z, float w) { REC({x, y, z, w}); Draw3D::Vertex4Alt(x, y, z, w); }
// Here w is the fourth float of the caller's array, so all four must be readable.
void RecordingDrawer::Vertex4V(const float* p) { REC(Fl(p, 4)); Draw3D::Vertex4V(p); }
void RecordingDrawer::Vertex(float x, float y, float z) { REC({x, y, z}); Draw3D::Vertex(x, y, z); }
void RecordingDrawer::VertexV(const Point3* p) { REC(P3(p)); Draw3D::VertexV(p); }
void RecordingDrawer::End() { REC({}); Draw3D::End(); }

// Projection and marks
bool RecordingDrawer::Project(const Point3& p, float* out) { REC({p.x, p.y, p.z}); return Draw3D::Project(p, out); }
void RecordingDrawer::DrawPointMark(int x, int y) { REC({double(x), double(y)}); Draw3D::DrawPointMark(x, y); }
void RecordingDrawer::DrawPointMark2(int x, int y) { REC({double(x), double(y)}); Draw3D::DrawPointMark2(x, y); }
void RecordingDrawer::DrawPointMark3(int x, int y) { REC({double(x), double(y)}); Draw3D::DrawPointMark3(x, y); }
void RecordingDrawer::DrawPointMark4(int x, int y) { REC({double(x), double(y)}); Draw3D::DrawPointMark4(x, y); }
void RecordingDrawer::DrawPointMark5(int x, int y) { REC({double(x), double(y)}); Draw3D::DrawPointMark5(x, y); }
void RecordingDrawer::DrawMarker3D(float x, float y, float z) { REC({x, y, z}); Draw3D::DrawMarker3D(x, y, z); }
void RecordingDrawer::DrawMarker3DAlt(float x, float y, float z) { REC({x, y, z}); Draw3D::DrawMarker3DAlt(x, y, z); }

// 2D overlay, images and text
void RecordingDrawer::CopyToScreen(int l, int b, int r, int t) { REC({double(l), double(b), double(r), double(t)}); Draw3D::CopyToScreen(l, b, r, t); }
// Answers from the recorder's own soft member and does not ask the base class, so that member
// decides which way code that queries the drawer will go. The query is recorded like any other
// call.
bool RecordingDrawer::IsSoftDrawer() { REC({}); return soft; }
void RecordingDrawer::MoveTo2D(int x, int y) { REC({double(x), double(y)}); Draw3D::MoveTo2D(x, y); }
void RecordingDrawer::LineTo2D(int x, int y) { REC({double(x), double(y)}); Draw3D::LineTo2D(x, y); }
void RecordingDrawer::FrameRect2D(int x0, int y0, int x1, int y1) { REC({double(x0), double(y0), double(x1), double(y1)}); Draw3D::FrameRect2D(x0, y0, x1, y1); }
// A rectangle is flattened to left, bottom, right, top, the order FrameRect2D and FillRect2D use
// for their two corners. SetClipRect and FillRect2DAlt record theirs in the same order.
void RecordingDrawer::Rect2D(const DrawRect& r) { REC({double(r.left), double(r.bottom), double(r.right), double(r.top)}); Draw3D::Rect2D(r); }
void RecordingDrawer::FillRect2D(int x0, int y0, int x1, int y1) { REC({double(x0), double(y0), double(x1), double(y1)}); Draw3D::FillRect2D(x0, y0, x1, y1); }
void RecordingDrawer::FillRect2DAlt(const DrawRect& r) { REC({double(r.left), double(r.bottom), double(r.right), double(r.top)}); Draw3D::FillRect2DAlt(r); }
// Only the size and the address of the image are recorded, never its pixels.
void RecordingDrawer::DrawImage(const TBBitmap24* image, int w, int h) { REC({double(w), double(h)}, nullptr, image); Draw3D::DrawImage(image, w, h); }
void RecordingDrawer::DrawImageAlt(const TBBitmap* image, bool list) { REC({double(list)}, nullptr, image); Draw3D::DrawImageAlt(image, list); }
void RecordingDrawer::SetPointSize(float s) { REC({s}); Draw3D::SetPointSize(s); }
float RecordingDrawer::GetPointSize() { REC({}); return Draw3D::GetPointSize(); }
void RecordingDrawer::SetRasterPos2D(int x, int y) { REC({double(x), double(y)}); Draw3D::SetRasterPos2D(x, y); }
// The string is in the text field and the argument list stays empty; tests that look for drawn
// words read text, not args.
void RecordingDrawer::DrawText(const char* text) { REC({}, text); Draw3D::DrawText(text); }
int RecordingDrawer::GetTextExtent(const char* text) { REC({}, text); return Draw3D::GetTextExtent(text); }
// The face name goes into the text field, and the numbers follow as height, width, weight, style.
int RecordingDrawer::CreateFont(const char* face, int h, int w, int weight, int style) { REC({double(h), double(w), double(weight), double(style)}, face); return Draw3D::CreateFont(face, h, w, weight, style); }
bool RecordingDrawer::SelectFont(int slot) { REC({double(slot)}); return Draw3D::SelectFont(slot); }
bool RecordingDrawer::StoreFont(int slot) { REC({double(slot)}); return Draw3D::StoreFont(slot); }
int RecordingDrawer::GetCurrentFont() { REC({}); return Draw3D::GetCurrentFont(); }
// The rows are recorded by address. A test that wants the bits has to read them while the caller's
// buffer still exists.
bool RecordingDrawer::DrawBitmap(int w, int h, const uint8_t* rows) { REC({double(w), double(h)}, nullptr, rows); return Draw3D::DrawBitmap(w, h, rows); }
int RecordingDrawer::DrawBitmapAlt(const char* text, bool vertical) { REC({double(vertical)}, text); return Draw3D::DrawBitmapAlt(text, vertical); }
void RecordingDrawer::SetClipRect(const DrawRect& r) { REC({double(r.left), double(r.bottom), double(r.right), double(r.top)}); Draw3D::SetClipRect(r); }
