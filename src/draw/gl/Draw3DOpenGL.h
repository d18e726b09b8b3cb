// Draw3DOpenGL: the drawer of the editing views, previews and OpenGL renderer
// frames, over fixed-function OpenGL plus extension entry points. Every
// operation expects the program's rendering context to be current (between
// BeginPaint/BeginDraw and EndPaint/EndDraw, or made current by the caller).
//
// Draw3D keeps its own copy of the matrices (SetScreenRect, LoadIdentity,
// LoadMatrix act on it); PushMatrix, Translate, Rotate and their kind act on
// the GL matrix stack only.
#pragma once

#include "draw/Draw3D.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {
struct GLContext;
}

struct GLEntryPoints;
class ShaderPrograms;

// Shading kinds: how materials are drawn.
enum ShadingKind : int {
    SHADING_MATERIALS = 0,  // fixed-function materials and texture environments
    SHADING_NV = 1,         // recognised, never listed
    SHADING_ARB = 2,
    SHADING_GLSL = 3,
};

class Draw3DOpenGL : public Draw3D {
public:
    static constexpr int kFontSlots = 10;
    static constexpr int kLightLimit = 8;

    // The rendering context every paint makes current (program-wide).
    static plat::GLContext* renderingContext;
    // Trace lines of start-up go through DebugPrint while this is set.
    static bool startupTrace;
    // Program-wide options: mipmapped minification (bit 10 of the GL
    // settings) and local-viewer lighting in perspective views.
    static bool mipmapOption;
    static bool localViewer;

    // A pixel format number for the window's surface with that many samples
    // per pixel, or -1. Off-screen surfaces have one sample only.
    static int ChoosePixelFormat(DeviceContext dc, plat::Window* owner, int samples);
    // A new context of the format (not made current), or null with a message.
    static plat::GLContext* CreateContext(int pixelFormat, DeviceContext dc);

    Draw3DOpenGL(void* backEndValue, plat::Window* window);
    ~Draw3DOpenGL() override;

    // --- Context, capabilities and shading kinds -------------------------------
    DeviceContext BeginPaint(plat::Window* window) override;
    int EndPaint(plat::Window* window) override;
    DeviceContext BeginDraw(plat::Window* window) override;
    int EndDraw(plat::Window* window) override;
    void Flush() override;
    const char* GetInfoString(int which) override;
    void Release() override;
    bool HasShaderSupport() override;
    bool HasMultisample() override;
    int GetMaxSamples() override;
    void ReadExtensions() override;
    void CreateRenderers() override;
    int GetProgramKindCount() override;
    int GetProgramKindIndex() override;
    const char* GetMaterialPassName() override;
    int GetCurrentProgramKind() override;
    bool ClearMaterialKind(int index) override;
    bool UseProgramKind(bool on) override;
    bool SelectProgramKind(int kind) override;

    // --- Frame set-up, lights, materials, textures and passes ------------------
    void Clear(uint32_t colour, bool clearColour, bool clearDepth) override;
    // A clear through the scissor costs a software driver a drawn
    // rectangle, where one clear of the whole surface costs next to nothing.
    void BeginPanes(const DrawRect* panes, int count) override;
    void EndPanes() override;
    // Pane clears left out since the drawer was made: the surface was
    // cleared to their colour already.
    int64_t GetPaneClearsLeftOut() const { return paneClearsLeftOut; }
    void BeginFrame(const FrameView* pane) override;
    void EndFrame() override;
    void BeginUnlitFrame(const FrameView* pane) override;
    void EndUnlitFrame() override;
    void Begin2D(int left, int bottom, int right, int top) override;
    void End2D() override;
    void SwapBuffers() override;
    void EnableAlphaBlend() override;
    void SetupLighting(int mode) override;
    void SetAmbient(float level) override;
    void SetCullFace(bool bothSides) override;
    void CullFrontOneSided() override;
    bool SetDrawToFront(bool front) override;
    bool SetDepthWrite(bool on) override;
    bool SetDepthPassOnEqual(bool on) override;
    bool SetDepthTest(bool on) override;
    bool SetLighting(bool on) override;
    bool SetPolygonStipple(bool on) override;
    bool SetLineStipple(bool on) override;
    int SetLineStipplePattern(int pattern, int factor) override;
    void SetLineWidth(float width) override;
    bool SetFog(bool on) override;
    bool SetPolygonOffset(bool on) override;
    int SetWireframe(int polygonMode) override;
    bool SetSmoothShading(bool on) override;
    bool SetColorMaterial(bool on) override;
    bool SetBlend(bool on) override;
    bool SetTwoSidedColour(bool on) override;
    void SetLight(float x, float y, float z, const LightParameters* light) override;
    // Disables the GL lights of the scene lights set since BeginFrame; the
    // count stays, so a later SetLight takes the next light. The two default
    // editor lights of a frame without scene lights stay on.
    void SwitchOffLights() override;
    void SetMaterialBoth(const MaterialProperties* properties) override;
    void SetMaterialBack(const MaterialProperties* properties) override;
    void ApplyMaterial(const Material* material) override;
    void SelectTextureUnit(int unit) override;
    int SetTextureUnitMode(int mode) override;
    void BindTexture(uint32_t texture) override;
    // The texture object form the material code uses: null or without a GL
    // name unbinds.
    void BindTextureObject(const class TextureObject* texture);
    void SetTextureMode(int blendMode, int alphaMode) override;
    uint32_t GenTexture() override;
    void DeleteTexture(uint32_t id) override;
    void SetColourRGB(uint32_t packed) override;
    void SetColourAlt(uint32_t packed) override;
    void SetColourBytes(int r, int g, int b) override;
    void SetColourRGBA(int r, int g, int b, int a) override;
    void SetColour4f(float r, float g, float b, float a) override;
    void SetColour3f(float r, float g, float b) override;
    void SetBackMaterialRGB(uint32_t packed) override;
    void SetFrontMaterialColour(float r, float g, float b, float a) override;
    void SetBackMaterialColour(float r, float g, float b, float a) override;
    int GetMaterialPassMask(const Material* material, int flags) override;
    int GetPassCount(int shadingMode) override;
    int SetupPass(PassContext* context, int shadingMode, int pass) override;
    void SetClipRect(const DrawRect& r) override;

    // --- Shader programs (the bodies live in ShaderPrograms) ---------------------
    bool SetShaderPrograms(bool on) override;
    bool LoadShaderProgram(int kind, int id, const char* text) override;
    bool DeleteProgram(int value, int programId) override;
    // Makes sure the material's two programs exist, binds them and sets their
    // per-draw state; false means the material draws without programs.
    bool BindMaterialPrograms(const MaterialProperties* properties, const Material* material);
    // Binds (id >= 1) or unbinds a program of a kind; GLSL kinds attach the
    // shader to the GLSL program.
    bool BindProgram(uint32_t glslProgram, int kind, int id);
    // The program cache, binding and scene-light table the materials draw with.
    ShaderPrograms& Programs() { return *programs; }
    // The drawer's extension entry points; the program code calls through them too.
    const GLEntryPoints& EntryPoints() const { return *entry; }

    // --- Primitives, 2D drawing, text and images ---------------------------------
    float* GetModelViewMatrix(float* out) override;
    float* GetProjectionMatrix(float* out) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void MultMatrixArray(const float* m) override;
    void Scale(double x, double y, double z) override;
    void Translate(float x, float y, float z) override;
    void TranslateV(const Point3* t) override;
    void Rotate(double angle, char axis) override;
    void MultQuaternion(const Quaternion& q) override;
    int DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end) override;
    void ForgetArrays(const void* owner) override;
    void MoveToV(const Point3* p) override;
    void MoveTo(float x, float y, float z) override;
    void LineToV(const Point3* p) override;
    void LineTo(float x, float y, float z) override;
    void Begin(int kind) override;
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
    void VertexV(const Point3* p) override;
    void End() override;
    void DrawMarker3D(float x, float y, float z) override;
    void DrawMarker3DAlt(float x, float y, float z) override;
    void CopyToScreen(int left, int bottom, int right, int top) override;
    bool KeepFrame(int left, int bottom, int right, int top) override;
    bool RestoreFrame(int left, int bottom, int right, int top) override;
    bool SetMarkerMarks(MarkerMarks step) override;
    bool KeepsMarkerMarks() const override { return stencilBits >= 8; }
    void DropKeptFrame() override;
    void MoveTo2D(int x, int y) override;
    void LineTo2D(int x, int y) override;
    void FrameRect2D(int x0, int y0, int x1, int y1) override;
    void Rect2D(const DrawRect& r) override;
    void FillRect2D(int x0, int y0, int x1, int y1) override;
    void FillRect2DAlt(const DrawRect& r) override;
    void DrawImage(const TBBitmap24* image, int width, int height) override;
    void DrawImageAlt(const TBBitmap* image, bool makeList) override;
    void SetPointSize(float size) override;
    void SetRasterPos2D(int x, int y) override;
    void DrawText(const char* text) override;
    int GetTextExtent(const char* text) override;
    int CreateFont(const char* typeface, int height, int width, int weight, int style) override;
    bool SelectFont(int slot) override;
    bool StoreFont(int slot) override;
    bool DrawBitmap(int width, int height, const uint8_t* rows) override;
    int DrawBitmapAlt(const char* text, bool vertical) override;
    int GetBitmapAltExtent(const char* text) override;
    // In a 2D frame (Begin2D) with no texture unit or program in use, all
    // the texts in one draw of textured quads, one a glyph; elsewhere false.
    bool DrawBitmapTexts(const BitmapText* texts, int count) override;

    // --- Reading back -------------------------------------------------------------
    struct Capabilities {
        bool separateSpecular = false, textureEnvAdd = false, cubeMaps = false;
        bool nvVertexPrograms = false, nvFragmentPrograms = false;
        bool arbVertexPrograms = false, arbFragmentPrograms = false;
        bool frameBufferObjects = false, multitexture = false, glsl = false, mipmapGeneration = false;
        bool vertexBuffers = false;
    };
    const Capabilities& GetCapabilities() const { return caps; }
    int GetMajorVersion() const { return majorVersion; }
    int GetMinorVersion() const { return minorVersion; }
    int GetLightsAdded() const;
    int GetLightingMode() const { return lightingMode; }
    bool AreShaderProgramsEnabled() const;
    // The texture unit the environment map went to in the last material, -1 for none.
    int GetEnvironmentUnit() const { return environmentUnit; }
    // Calls that start a primitive or draw from arrays (glBegin, glDrawElements,
    // glCallLists, glBitmap...), counted since construction.
    int64_t GetDrawCallCount() const { return drawCalls; }
    // Lists sent into buffer objects (each list sent once until it changes),
    // counted since construction, and the buffer objects held now.
    int64_t GetListUploadCount() const { return listUploads; }
    int GetListCopyCount();
    // The bytes sent into the buffer objects held now (the driver's copies).
    int64_t GetListCopyBytes();
    // Leaves out the back faces closed surfaces hide (on unless a test
    // compares with them drawn).
    bool cullHiddenFaces = true;
    // Triangle draws that left out a hidden side, counted since construction.
    int64_t GetHiddenSideDrawCount() const { return hiddenSideDraws; }

    // Version parse and extension-name matching as ReadExtensions does them.
    static void ParseVersion(const char* version, int* major, int* minor);
    static bool HasExtension(const char* extensions, const char* name);
    // Fills the table afresh for the current context: each group of entry
    // points only where the extension list or the version offers it. Sets the
    // capabilities that depend on a group to whether all of it was found.
    static void LookUpEntryPoints(GLEntryPoints* table, const char* extensions, int major, int minor,
                                  Capabilities* caps);
    // The display-list hooks of one-bit bitmaps that ReadExtensions installs:
    // one glBitmap of the rows at the raster position, moving it nowhere.
    static uint32_t MakeBitmapList(const TBBitmap& bitmap);
    static void ReleaseBitmapList(uint32_t list);
    // The built-in font's width of a character code, -1 when it has no glyph.
    static int BuiltInGlyphWidth(int code);

    // The shading kinds for a set of capabilities, as ReadExtensions lists them.
    void ListShadingKinds();
    // The kind switch BeginDraw performs.
    void SwitchShadingKind();
    // Capabilities as ReadExtensions found them; tests set them to model a platform.
    Capabilities caps;

private:
    // Copies of mesh draw lists in buffer objects, by the lists' owner: each
    // list is sent once and drawn from the copy by every view until its
    // version changes, instead of the driver copying it at every draw.
    enum ListKind { LIST_POSITIONS, LIST_NORMALS, LIST_TEXCOORDS, LIST_BINORMALS, LIST_TRIANGLES,
                    LIST_LINES, LIST_POINTS, LIST_LINE_COLOURS, LIST_POINT_COLOURS, kListKinds };
    // A run of a triangle list as the driver keeps it: from entry first up to
    // the next run's first, at offset bytes into the buffer, as 16-bit
    // indices counted from vertex base or (wide) as the list holds them.
    struct IndexRun {
        int32_t first;
        int32_t base;
        size_t offset;
        bool wide;
    };
    struct ListCopy {
        uint32_t buffer = 0;
        const void* source = nullptr;
        size_t bytes = 0;  // of the list as lent (32-bit indices)
        uint64_t version = 0;
        size_t held = 0;   // in the buffer
        // The triangle list's runs when it went in runs, else empty.
        std::vector<IndexRun> runs;
    };
    struct ListCopies {
        plat::GLContext* context = nullptr;  // where the buffers live
        ListCopy lists[kListKinds];
    };
    // The owner's copies made in the current context, or null when its lists
    // are drawn from memory (no owner, no buffer objects, no context).
    ListCopies* CopiesFor(const DrawArrayLists& arrays);
    // Binds the target to the copy of the list, sending the list first when
    // the copy is missing or of an older version. False, with the target
    // unbound, when the list is to be read from memory instead.
    // anyAddress: the lender vouches that a list of the copy's version holds
    // what the copy does wherever it lies now (data null: the list is only
    // in the copy).
    bool BindListCopy(ListCopies* copies, ListKind kind, uint32_t target, const void* data, size_t bytes,
                      uint64_t version, bool anyAddress);
    // Cuts a triangle list into runs of whole triangles whose vertices lie
    // within 65,536 of the run's least one, each index written counted from
    // that vertex (half the bytes of the list); triangles wider than that go
    // in runs of their own, as they are. False (the list goes as it is) when
    // no run is narrow, when the runs are fewer than a thousand triangles
    // long on average, or when the list holds a negative index (runs may
    // then hold the runs found before it gave up).
    static bool ShortIndexRuns(const int32_t* list, size_t count, std::vector<IndexRun>& runs,
                               std::vector<uint8_t>& packed);
    // Whether the owner's copy of the list holds the version (of bytes bytes).
    static bool HasListCopy(const ListCopies* copies, ListKind kind, size_t bytes, uint64_t version);
    // The side (GL_BACK or GL_FRONT) of a closed surface's triangles that no
    // pixel of the current state can show, or 0: the surface lies wholly in
    // front of the near plane (so the eye is outside it), nothing is culled
    // yet, and every fragment is depth-tested and written opaque, so each
    // face turned away is covered by one turned toward the eye.
    uint32_t HiddenSide(const DrawArrayLists& arrays);
    // Whether anything of the current state reads the texture coordinates of
    // the unit (0 or 1): a program of any kind, or a texture enabled there.
    // Coordinates nothing reads are neither sent nor kept in a buffer.
    bool ReadsTextureCoordinates(int unit);
    // Lines in more runs of one colour than this are drawn a colour a call.
    static constexpr int kLineRunCalls = 256;
    void DrawLineRunsByColour(const DrawArrayLists& a, const int32_t* list, int from, int to);
    // Deletes the buffers of forgotten copies that live in the current context.
    void FreeForgottenBuffers();
    // The vertex-array state the mesh draws leave in the context, so that
    // draws from the same arrays one after another (a mesh in each pane, many
    // elements of one marker) set none of it again: the arrays on, the
    // buffer bound to each target and the buffer and offset (or address)
    // each pointer reads. Valid within one frame of one context; everything
    // else that draws from arrays restores what it changes.
    struct ArrayState {
        static constexpr uint32_t kUnknownBuffer = UINT32_MAX;
        static constexpr uintptr_t kUnknownAt = UINTPTR_MAX;
        uint64_t context = 0;  // serial of the context it describes
        int8_t vertexOn = -1, normalOn = -1;  // -1: not known
        uint32_t arrayBuffer = kUnknownBuffer, elementBuffer = kUnknownBuffer;
        uint32_t positionBuffer = kUnknownBuffer, normalBuffer = kUnknownBuffer;
        uintptr_t positionAt = kUnknownAt, normalAt = kUnknownAt;
    };
    ArrayState arrayState;
    // Nothing known (of the same context): the next mesh draw sets
    // everything it uses.
    void ForgetArrayState()
    {
        const uint64_t context = arrayState.context;
        arrayState = ArrayState{};
        arrayState.context = context;
    }
    // The arrays off and no buffer bound, as drawing outside the meshes
    // expects, and nothing known.
    void ReleaseArrayState();
    void ClientArray(uint32_t array, bool on);
    void BindArrayBuffer(uint32_t target, uint32_t buffer);
    // The hidden side a mesh draw left culled (GL_FRONT or GL_BACK, 0 for
    // none) and the cull face mode it found: within a frame (BeginFrame to
    // EndFrame, in the context it began in) culling stays on for the next
    // closed surface with the same side, as a switch of culling costs the
    // driver far more than the draw of a small mesh. Whatever draws
    // polygons or sets culling settles it first.
    uint32_t hiddenCullLeft = 0;
    int32_t cullModeFound = 0;
    uint64_t frameContext = 0;  // serial of the context of the open frame, 0: none
    // Culling back as the caller set it.
    void SettleHiddenCull();
    std::mutex copiesLock;  // ForgetArrays may come from any thread
    std::unordered_map<const void*, ListCopies> listCopies;
    std::vector<std::pair<plat::GLContext*, uint32_t>> buffersToFree;
    int64_t listUploads = 0;
    int64_t hiddenSideDraws = 0;
    // BeginPanes: the panes not cleared yet, whether the whole surface was
    // cleared and to what colour, and the scissor the last BeginFrame set
    // (while no other one was set since).
    std::vector<DrawRect> panesToClear;
    size_t panesTotal = 0;
    bool panesWholeCleared = false;
    uint32_t panesColour = 0;
    DrawRect frameScissor;
    bool scissorOfFrame = false;
    int64_t paneClearsLeftOut = 0;

    // The picture KeepFrame read back, rows bottom-up, its depth values in the
    // same order, and where they came from.
    std::vector<uint8_t> keptFrame;
    std::vector<uint32_t> keptDepth;
    int keptRect[4] = {0, 0, 0, 0};

    // A display-list font's glyphs are rendered when first measured or drawn:
    // fonts made at start-up that no view draws cost nothing.
    struct GlyphSource {
        std::string typeface;
        double em = 16.0;
        int style = 0;
        uint32_t listBase = 0;                // 0 when no lists could be made
        int32_t widths[256] = {};
        uint8_t measured[256] = {}, listed[256] = {};
    };
    struct FontSlot {
        std::shared_ptr<GlyphSource> glyphs;
        uint32_t listBase = 0;
        int32_t listCount = 0;
    };
    // The built-in font's glyphs as a texture of the current context, made
    // the first time that context draws them; 0 when none could be made.
    uint32_t BitmapFontTexture();
    uint32_t bitmapFontTexture = 0;
    uint64_t bitmapFontContext = 0;  // the serial of the context it lives in
    // The quads of DrawBitmapTexts, kept for the next texts.
    std::vector<float> bitmapTextCoords;
    std::vector<uint8_t> bitmapTextColours;
    // Measures a glyph (its advance) the first time it is asked for.
    static int32_t GlyphWidth(GlyphSource& source, unsigned char code);
    // Compiles the display lists of the text's glyphs not compiled yet.
    void CompileGlyphLists(GlyphSource& source, const unsigned char* text);

    // What the last SetupLighting sent (the light model's ambient level, the
    // face colours follow, the default material shiny or dull), while no
    // material or colour-material call has changed it since.
    bool lightingSetUp = false, lightingShiny = false, lightingTwoSided = false;
    float lightingAmbient = 0.0f;
    void MaterialColours(const MaterialProperties* properties, unsigned face);
    void MaterialTextures(const MaterialProperties* properties, unsigned face);
    void Finish();
    void DiscardErrors();
    // Hands texture upload the limits and the GL calls it needs.
    void ConnectTextureUpload();
    // With polygon stipple on, triangle lists take the stipple from the
    // stencil buffer instead: the driver's stipple sends every triangle down
    // its slow path, a stencil test costs nothing there. The stencil holds the
    // same pattern in window coordinates over the frame, written at the
    // frame's first such draw. False (and nothing changed) without stencil
    // bits; GL polygon stipple then stays on.
    bool BeginStencilStipple();
    void EndStencilStipple();

    plat::Window* window;
    int32_t majorVersion = 1, minorVersion = 0;
    std::string vendor, renderer, version, extensions;
    bool contextCurrent = false;
    uint32_t fontListBase = 0x80000000u;
    std::shared_ptr<GlyphSource> fontGlyphs;  // the glyphs behind fontListBase
    FontSlot fonts[kFontSlots];
    int32_t lightingMode = 2;
    int32_t backCulled = 0, frontCulled = 0;
    int32_t drawBuffer = 0;
    bool smoothShading = true;
    bool secondUnitInUse = false;
    int32_t kindCount = 1, preferredIndex = 0, activeIndex = 0, requestedIndex = 0;
    int32_t kinds[3] = {SHADING_MATERIALS, 0, 0};
    int32_t maxTextureSize = 256, maxCubeMapSize = 256, maxSamples = 1, maxRenderbufferSize = 1024;
    // Declared before the programs, which call through it.
    std::unique_ptr<GLEntryPoints> entry;
    std::unique_ptr<ShaderPrograms> programs;
    float defaultLightEye[2][3] = {};
    int32_t environmentUnit = -1;
    int64_t drawCalls = 0;
    Point3 currentPoint;
    // The stipple in the stencil: the bits the context has, the frame's
    // rectangle (x0, y0, x1, y1 in window pixels) and whether the pattern is
    // written over it.
    int32_t stencilBits = 0;
    // The stencil test is on for the marker marks alone (SetMarkerMarks):
    // culling the hidden side of a closed surface changes no mark a drawn
    // fragment would not change too.
    bool stencilForMarks = false;
    int32_t stippleFrame[4] = {0, 0, 0, 0};
    bool stippleMaskReady = false;
};
