// A drawer that records every call made on it, in order, and then runs the
// base body, so the state a test reads is the base's. Calls that the base
// makes on itself (SetColour3f ending in SetColourBytes) are recorded too,
// one level deeper.
#pragma once

#include "draw/Draw3D.h"

#include <string>
#include <vector>

// One entry of the flat list that RecordingDrawer keeps. Nesting is not stored as a tree: a call
// made inside another follows it with a larger depth, so SetColour3f at depth 0 is followed by
// SetColourBytes at depth 1. Results are not kept, so a test that needs one must take it from the
// call itself.
struct DrawCall {
    std::string name;
    // A double holds every int, uint32_t and float exactly, so nothing is rounded on the way in. A
    // float argument keeps its float value though: 0.1f reads back as about 0.1000000015 and does
    // not equal the literal 0.1, while 0.5f equals 0.5.
    std::vector<double> args;  // numbers, points as their coordinates
    // Owns its characters, so it can still be read after the caller's buffer has changed or gone.
    std::string text;          // a text argument
    // Only the address is kept, and nothing is owned. The object may be gone when the test looks,
    // so compare the pointer rather than read through it.
    const void* pointer = nullptr;  // the first pointer argument
    // Lets a test tell what the code under test asked for from what the base did to carry it out.
    int depth = 0;             // 0 for a call from outside the drawer
    // The drawer's pick record when the call was made.
    const void* pickObject = nullptr;
    // The record is taken before the base body runs, so a call that itself changes the pick record
    // shows the old values here, and the next entry the new ones.
    int pickIndex = 0;
    bool pickRecording = false;
};

// Recording rests on virtual dispatch: a call the base makes on itself lands in the override here,
// which is how nested calls are seen. A virtual method of Draw3D without an override in this class
// would run unrecorded, so one added there needs its counterpart here. The override keyword turns
// a changed base signature into a compile error instead of a silent gap.
class RecordingDrawer : public Draw3D {
public:
    // Virtual calls made while the base is being constructed do not reach the overrides, so a new
    // drawer starts with an empty list.
    explicit RecordingDrawer(void* backEndValue = nullptr) : Draw3D(backEndValue) {}

    // Grows until ClearCalls. A reference to an entry may dangle after the next recorded call,
    // because the vector can move its storage.
    std::vector<DrawCall> calls;
    // Answer of IsSoftDrawer (and so of DrawsBackSides).
    bool soft = false;

    // Drops the entries only; soft, the nesting depth and the base's state stay. A test can
    // therefore set the drawer up, clear, and then look at just the calls of the step it checks.
    void ClearCalls() { calls.clear(); }
    int Count(const std::string& name) const;
    // Returns copies, which stay valid after further drawing or ClearCalls.
    std::vector<DrawCall> Calls(const std::string& name) const;
    // The names of the calls from outside, in order; names in skip are left out.
    std::vector<std::string> Names(const std::vector<std::string>& skip = {}) const;
    // Gives direct access to the base's state. Writing through it adds no entry to calls, so a
    // test can prepare a state without disturbing the record.
    State& MutableState() { return st; }

    // DrawBase
    DeviceContext SetDeviceContext(DeviceContext dc) override;
    void RestorePen() override;
    plat::Window* SetParentWindow(plat::Window* child, plat::Window* parent) override;
    // Queries are recorded like commands, so code that merely asks once more changes the list. The
    // skip argument of Names keeps such calls out of a comparison.
    bool IsInitialised() override;
    DeviceContext BeginPaint(plat::Window* window) override;
    int EndPaint(plat::Window* window) override;
    DeviceContext BeginDraw(plat::Window* window) override;
    int EndDraw(plat::Window* window) override;
    void Flush() override;
    int SetViewport(int left, int bottom, int right, int top) override;
    int Reserved0() override;
    const char* GetInfoString(int which) override;

    // Frame and back end
    bool Reserved1(int value) override;
    void Release() override;
    int Reserved2(int value) override;
    void Clear(uint32_t colour, bool clearColour, bool clearDepth) override;
    void BeginFrame(const FrameView* pane) override;
    void EndFrame() override;
    void BeginUnlitFrame(const FrameView* pane) override;
    void EndUnlitFrame() override;
    void Begin2D(int left, int bottom, int right, int top) override;
    void End2D() override;
    void SwapBuffers() override;
    void EnableAlphaBlend() override;
    bool QueryRasteriser() override;
    bool HasShaderSupport() override;
    bool HasMultisample() override;
    int GetMaxSamples() override;
    void ReadExtensions() override;
    void CreateRenderers() override;
    ScanlineBase* SetEngine(ScanlineBase* rasteriser) override;
    ScanlineBase* GetRasteriser() override;
    void SetAttributes(const AttributeTree* attributes) override;

    // Matrices
    float* GetModelViewMatrix(float* out) override;
    float* GetProjectionMatrix(float* out) override;
    int SetScreenRect(int x, int y, int width, int height) override;
    float* BuildScreenMatrix(float* out, double left, double right, double bottom, double top, double nearZ,
                             double farZ) override;
    void LoadIdentity() override;
    void LoadMatrix(const float* m) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void MultMatrixArray(const float* m) override;
    void Scale(double x, double y, double z) override;
    void Translate(float x, float y, float z) override;
    void TranslateV(const Point3* t) override;
    void Rotate(double angle, char axis) override;
    void MultQuaternion(const Quaternion& q) override;
    int GetGlobalDrawFlags() override;

    // Lighting and render state
    void SetupLighting(int mode) override;
    float GetAmbient() override;
    float GetLightLevel() override;
    void SetAmbient(float level) override;
    void SetLightLevel(float level) override;
    void EndLighting() override;
    void SetCullFace(bool bothSides) override;
    void CullFrontOneSided() override;
    bool SetDrawToFront(bool front) override;
    bool SetDepthWrite(bool on) override;
    bool SetDepthTest(bool on) override;
    bool SetLighting(bool on) override;
    bool SetPolygonStipple(bool on) override;
    bool SetLineStipple(bool on) override;
    int SetLineStipplePattern(int pattern, int factor) override;
    void SetLineWidth(float width) override;
    float GetLineWidth() override;
    bool SetRasterSurfaceFlag(bool on) override;
    bool SetFog(bool on) override;
    bool SetBackgroundFlag(bool on) override;
    bool SetPolygonOffset(bool on) override;
    int SetWireframe(int polygonMode) override;
    bool SetSmoothShading(bool on) override;
    bool SetColorMaterial(bool on) override;

    // Shader programs
    int GetProgramKindCount() override;
    int GetProgramKindIndex() override;
    const char* GetMaterialPassName() override;
    int GetCurrentProgramKind() override;
    bool ClearMaterialKind(int value) override;
    bool SetShaderPrograms(bool on) override;
    bool UseProgramKind(bool on) override;
    bool SelectProgramKind(int kind) override;
    bool LoadShaderProgram(int kind, int id, const char* text) override;
    bool CheckProgram(int value, int count) override;
    bool DeleteProgram(int value, int programId) override;

    // Fog, blending and switches
    void SetFogRange(float start, float end) override;
    int SetFogColour(uint32_t colour) override;
    int SetFogDensityPercent(int percent) override;
    bool SetFogOption(bool on) override;
    bool SetBlend(bool on) override;
    bool GetBlend() override;
    bool SetTwoSidedColour(bool on) override;
    bool SetCastShadows(bool on) override;
    bool SetReceiveShadows(bool on) override;
    void SelectRasteriserLight(int light) override;
    void SetDepthEpsilon(float epsilon) override;
    bool IsDrawingToFront() override;

    // Lights, materials and texture units
    void SetLight(float x, float y, float z, const LightParameters* light) override;
    void SetMaterialBoth(const MaterialProperties* properties) override;
    void SetMaterialBack(const MaterialProperties* properties) override;
    void ApplyMaterial(const Material* material) override;
    void SelectTextureUnit(int unit) override;
    int GetCurrentTextureUnit() override;
    int SetTextureUnitMode(int mode) override;
    int GetTextureUnitMode(int unit) override;
    int DisableTextureUnits() override;
    void BindTexture(uint32_t texture) override;
    void SetTextureMode(int blendMode, int alphaMode) override;
    // The new id is not in the entry; only the fact and the place of the call are.
    uint32_t GenTexture() override;
    void DeleteTexture(uint32_t id) override;
    int GetTextureUnitCountOf(int programKind) override;
    int GetTextureUnitCount() override;

    // Colours and passes
    void SetColourRGB(uint32_t packed) override;
    void SetColourAlt(uint32_t packed) override;
    void SetColourBytes(int r, int g, int b) override;
    void SetColourRGBA(int r, int g, int b, int a) override;
    void SetColour4f(float r, float g, float b, float a) override;
    // One outside call leaves at least two entries, this one at depth 0 and SetColourBytes at
    // depth 1. Names lists only the first.
    void SetColour3f(float r, float g, float b) override;
    void SetBackMaterialRGB(uint32_t packed) override;
    void SetFrontMaterialColour(float r, float g, float b, float a) override;
    void SetBackMaterialColour(float r, float g, float b, float a) override;
    int GetMaterialPassMask(const Material* material, int flags) override;
    int GetPassCount(int shadingMode) override;
    int SetupPass(PassContext* context, int shadingMode, int pass) override;
    PassContext* GetPass() override;

    // Mesh arrays and primitives
    int DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end) override;
    void BeginObject(void* item) override;
    void EndObject() override;
    bool BeginMeshBlock(void* item, int pass) override;
    void EndMeshBlock() override;
    void BeginMesh(const void* mesh) override;
    void EndMesh() override;
    void MoveToV(const Point3* p) override;
    void MoveTo(float x, float y, float z) override;
    void LineToV(const Point3* p) override;
    void LineTo(float x, float y, float z) override;
    void Begin(int kind) override;
    bool SetPolygonFlag(bool on) override;
    void NormalV(const float* n) override;
    void BinormalV(const float* b) override;
    void NormalV2(const float* n) override;
    void TexCoord3(float s, float t, float r) override;
    void TexCoord3V(const float* st) override;
    void TexCoord2(float s, float t) override;
    void TexCoord2V(const float* st) override;
    void Vertex4(const Point3* p, float w) override;
    void Vertex4Alt(float x, float y, float z, float w) override;
    void Vertex4V(const float* p) override;
    void Vertex(float x, float y, float z) override;
    // The point is flattened into args, so the point (1, 2, 3) reads as 1, 2, 3, just as with
    // Vertex. The entry's name tells the two forms apart.
    void VertexV(const Point3* p) override;
    void End() override;

    // Projection and marks
    bool Project(const Point3& p, float* out) override;
    void DrawPointMark(int x, int y) override;
    void DrawPointMark2(int x, int y) override;
    void DrawPointMark3(int x, int y) override;
    void DrawPointMark4(int x, int y) override;
    void DrawPointMark5(int x, int y) override;
    void DrawMarker3D(float x, float y, float z) override;
    void DrawMarker3DAlt(float x, float y, float z) override;

    // 2D overlay, images and text
    void CopyToScreen(int left, int bottom, int right, int top) override;
    // Answers from soft, so a test chooses the path of the drawing code by setting that field
    // before it draws.
    bool IsSoftDrawer() override;
    void MoveTo2D(int x, int y) override;
    void LineTo2D(int x, int y) override;
    void FrameRect2D(int x0, int y0, int x1, int y1) override;
    void Rect2D(const DrawRect& r) override;
    void FillRect2D(int x0, int y0, int x1, int y1) override;
    void FillRect2DAlt(const DrawRect& r) override;
    void DrawImage(const TBBitmap24* image, int width, int height) override;
    void DrawImageAlt(const TBBitmap* image, bool makeList) override;
    void SetPointSize(float size) override;
    float GetPointSize() override;
    void SetRasterPos2D(int x, int y) override;
    void DrawText(const char* text) override;
    int GetTextExtent(const char* text) override;
    int CreateFont(const char* typeface, int height, int width, int weight, int style) override;
    bool SelectFont(int slot) override;
    bool StoreFont(int slot) override;
    int GetCurrentFont() override;
    bool DrawBitmap(int width, int height, const uint8_t* rows) override;
    int DrawBitmapAlt(const char* text, bool vertical) override;
    void SetClipRect(const DrawRect& r) override;

private:
    // Records the call and holds the nesting depth until the scope ends.
    class Scope {
    public:
        // The entry takes the depth as it was before this call raised it. From 0, SetColour3f is
        // recorded with 0 and raises it to 1; the SetColourBytes inside is recorded with 1 and
        // raises it to 2; the two destructors bring it back to 0.
        Scope(RecordingDrawer* d, const char* name, std::vector<double> args, const char* text = nullptr,
              const void* pointer = nullptr);
        // Runs on every way out, and after a returned base call has been evaluated. The Scope must
        // be a named local: a temporary would end before the base body ran, and nested calls would
        // look like outside ones. A copy would lower the depth twice.
        ~Scope() { drawer->depth--; }

    private:
        // Not owned; the Scope lives inside one of this drawer's own methods and so ends before
        // it.
        RecordingDrawer* drawer;
    };
    // The number of Scopes now open, 0 between outside calls.
    int depth = 0;
};
