// Draw3D: the one drawer interface every view, overlay, thumbnail, picking pass
// and software render draws through. DrawBase carries the window binding;
// Draw3D adds frame set-up, its own copy of the matrices, render state, lights,
// texture units, colours, primitives, projection, point marks, 2D overlay,
// images and text.
//
// Every operation is virtual and has a safe base body: it keeps the value in
// the base's state, computes from that state, forwards to another operation,
// or does nothing and answers a fixed result. A back end overrides what it
// draws and inherits the rest, so every operation is valid on every drawer.
//
// Conventions:
// - Matrices are 16 floats stored column by column with the translation in
//   elements 12..14 (the memory layout of Float4x4). Matrix operations multiply
//   on the right of the current matrix, as fixed-function GL does.
// - Packed colours are 0x00BBGGRR (red in the low byte), 0xAABBGGRR with alpha.
// - A float colour component becomes a byte by ×255, truncation toward zero
//   and clamping to 0..255.
// - 2D overlay coordinates are integer pixels with y counted from the bottom.
#pragma once

#include "draw/PickHit.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
struct Window;
}

class AttributeTree;
class EditableScreen;
struct LightParameters;
class Material;
class MaterialProperties;
class ScanlineBase;
class TBBitmap;
class TBBitmap24;
class ViewProjection;

// The program's own primitive kinds (not the platform's).
enum DrawPrimitive : int {
    DRAW_POINTS = 0x101,
    DRAW_LINES = 0x102,  // pairs of vertices
    DRAW_POLYGON = 0x103,
    DRAW_TRIANGLES = 0x104,
    DRAW_TRIANGLE_STRIP = 0x105,
    DRAW_QUADS = 0x106,
};

// Whatever a back end draws into (a 2D context, a GL window). Opaque here.
using DeviceContext = void*;

// What a view pane tells the drawer when a frame begins: its pixel rectangle
// (right and top included), its scale, the distance to its near plane and
// whether it is a perspective view.
struct FrameView {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float scale = 200.0f;
    float nearDistance = 10.0f;
    bool perspective = false;
};

// One of the drawer's shading techniques: the fixed-function materials (kind
// 0) or a kind of shader programs (2 ARB programs, 3 GLSL).
struct ShadingTechnique {
    const char* name = "";
    bool shaderPrograms = false;
    int kind = 0;
};

// The record a view hands the drawer for its passes; draw routines read their
// display settings through Draw3D::GetPass.
struct PassContext {
    ViewProjection* view = nullptr;
    EditableScreen* drawnDocument = nullptr;
    EditableScreen* editedDocument = nullptr;
    bool clay = false;              // surfaces in the modelling-clay material
    bool materialOverride = false;  // the draw arrays' material override
    bool render = false;            // a render's own frame, not a window's pane
    int32_t renderViewType = 0;     // in a render, the type of the view rendered
    // The drawer's own passes (bit p for pass p) anything of the drawn
    // document needs, as the document's DrawPrePass found them for this
    // drawer; DrawInPasses neither sets up nor draws the others. Pass 0 and
    // the first and last passes are always drawn.
    uint32_t passes = ~0u;
};

// Lists of DrawArrayLists that its lender may hold only while a drawer keeps
// a copy of them: bits (1 << kind) of DrawArrayLists::dropped.
enum DrawListKind {
    DRAW_LIST_POSITIONS,
    DRAW_LIST_NORMALS,
    DRAW_LIST_TEXCOORDS,
    DRAW_LIST_BINORMALS,
    DRAW_LIST_LINES,
    DRAW_LIST_TRIANGLES,
};

// What lends lists that it may drop once a drawer keeps copies of them (a
// mesh's draw cache, whose lists the GL drawer keeps in buffer objects): the
// lists are made again from their source when a drawer asks for them.
class DrawListSource {
public:
    virtual ~DrawListSource() = default;
    // Makes the dropped lists of the mask (bits 1 << DrawListKind) again,
    // entry for entry as they were, and lends them in the lists it lent last
    // (the pointers there change; the versions do not).
    virtual void RestoreLists(uint32_t kinds) = 0;
    // A drawer keeps copies of the lists of the mask at the versions lent:
    // the source may drop its own (it answers them from RestoreLists).
    virtual void ListsCopied(uint32_t kinds) = 0;
};

// The lists a mesh draw cache lends the drawer for DrawMesh: per-vertex
// attributes and three index lists. Absent lists are null; texCoords and
// binormals may be absent, in which case DrawMesh sends none. A list the
// source dropped is null too, its bit set in dropped: a drawer with no copy
// of it at its version asks the source for it (RestoreLists) before reading.
struct DrawArrayLists {
    int32_t vertexCount = 0;
    const Point3* positions = nullptr;
    const Point3* normals = nullptr;
    const Point2* texCoords = nullptr;
    const Point3* binormals = nullptr;
    const uint32_t* pointColours = nullptr;  // packed, one per vertex
    const uint32_t* lineColours = nullptr;   // packed, one per vertex
    // Lines in runs of one colour, in place of lineColours: run r covers the
    // line index entries from lineRunEnds[r - 1] (0 for the first) to
    // lineRunEnds[r] and is drawn in lineRunColours[r] (packed).
    const int32_t* lineRunEnds = nullptr;
    const uint32_t* lineRunColours = nullptr;
    int32_t lineRunCount = 0;
    const int32_t* pointIndices = nullptr;
    int32_t pointIndexCount = 0;
    const int32_t* lineIndices = nullptr;
    int32_t lineIndexCount = 0;
    const int32_t* triangleIndices = nullptr;
    int32_t triangleIndexCount = 0;
    // Entries of normals, texCoords and binormals (0: vertexCount).
    int32_t attributeCount = 0;
    // The record that lends the lists, and the versions of what they hold. A
    // drawer may keep copies of an owner's lists (GL buffer objects) and send
    // a list again only when its version changes; version 0, or no owner,
    // means the list is read where it lies at every draw. Versions come from
    // NewDrawArraysVersion, so one never names two different contents.
    const void* owner = nullptr;
    uint64_t vertexVersion = 0;  // positions, normals, texCoords, binormals
    uint64_t indexVersion = 0;   // point, line and triangle indices
    uint64_t colourVersion = 0;  // point and line colours
    // +1 or -1 when the triangles close a surface (each edge walked once each
    // way) around a positive or negative volume, 0 for any other mesh; with
    // the positions' bounds it lets a drawer leave out the back faces such a
    // surface hides, wherever no clipping plane can open it.
    int32_t closedSurface = 0;
    Point3 boundsMin, boundsMax;
    // Lists dropped by the source (bits 1 << DrawListKind), and the source.
    uint32_t dropped = 0;
    DrawListSource* source = nullptr;

    // Whether the list of the kind is dropped.
    bool Dropped(DrawListKind kind) const { return (dropped >> kind) & 1u; }
    // Asks the source for the dropped lists of the mask; true when none of
    // them is missing any more.
    bool Restore(uint32_t kinds) const
    {
        kinds &= dropped;
        if (kinds && source) source->RestoreLists(kinds);
        return (kinds & dropped) == 0;
    }
};

// A version number for DrawArrayLists never handed out before (any thread).
uint64_t NewDrawArraysVersion();
// The owner's lists are gone: every drawer drops its copies of them (they
// are freed the next time the drawer's context is current). Any thread.
void ForgetDrawArrays(const void* owner);

// Left, bottom, right, top in pixels, all four edges included.
struct DrawRect {
    int32_t left = 0, bottom = 0, right = 0, top = 0;
};

// Called after every operation that changes the current model-view matrix,
// with the new matrix (16 floats) and the user value.
using MatrixChangedCallback = void (*)(const float* matrix, void* user);

// The window binding and device context. Only Draw3D derives from it.
// A text in the built-in bitmap font, for Draw3D::DrawBitmapTexts: the pen
// position it starts from, its colour as SetColourAlt takes it, and whether
// it reads upward.
struct BitmapText {
    int x = 0, y = 0;
    uint32_t colour = 0;
    bool vertical = false;
    const char* text = nullptr;
};

class DrawBase {
public:
    struct BaseState {
        DrawRect viewport{0, 0, 400, 300};
        void* backEndValue = nullptr;  // GDI: points to an int32 surface height
        DeviceContext deviceContext = nullptr;
        plat::Window* paintedWindow = nullptr;
        bool initialised = false;
    };

    explicit DrawBase(void* backEndValue);
    DrawBase(const DrawBase&) = delete;
    DrawBase& operator=(const DrawBase&) = delete;
    virtual ~DrawBase();

    virtual DeviceContext SetDeviceContext(DeviceContext dc);
    virtual void RestorePen();
    // Moves the child under the parent; answers the previous parent.
    virtual plat::Window* SetParentWindow(plat::Window* child, plat::Window* parent);
    virtual bool IsInitialised();
    virtual DeviceContext BeginPaint(plat::Window* window);
    virtual int EndPaint(plat::Window* window);
    virtual DeviceContext BeginDraw(plat::Window* window);
    virtual int EndDraw(plat::Window* window);
    virtual void Flush();
    // Also sets the clip rectangle to the same four values. Answers top.
    virtual int SetViewport(int left, int bottom, int right, int top);
    virtual int Reserved0();
    // 1 "Software", 2 "0.0", 3 "", anything else "Tarnwick".
    virtual const char* GetInfoString(int which);

    const BaseState& GetBaseState() const { return base; }
    // Where the device reads the window's extent: an int32 height followed by
    // the width and the rectangle (a window object attaching the device points
    // it at its own). Answers the previous source.
    void* SetExtentSource(void* value)
    {
        void* previous = base.backEndValue;
        base.backEndValue = value;
        return previous;
    }

protected:
    BaseState base;
    // Set together with the viewport, and to the pick rectangle during picking.
    DrawRect clip{0, 0, 400, 300};
};

class Draw3D : public DrawBase {
public:
    static constexpr int kMatrixStackDepth = 32;
    static constexpr int kTextureUnitLimit = 8;

    // Every value a drawer keeps for its back ends, with its default.
    struct State {
        int32_t screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
        Float4x4 screenMatrix;      // view coordinates to window pixels and depth
        Float4x4 modelView;         // the current matrix
        Float4x4 viewMatrix;        // the pane's model-view as set up for the view
        Float4x4 projection;
        std::vector<Float4x4> matrixStack;  // 32 entries
        int32_t stackDepth = 0;
        MatrixChangedCallback matrixChanged = nullptr;
        void* matrixChangedUser = nullptr;
        float perspectiveNear = 10.0f, perspectiveFar = 10000.0f;
        float orthoNear = -2500.0f, orthoFar = 2500.0f;
        bool offScreen = false;  // drawing goes into the back buffer
        bool lighting = false;
        bool polygonStipple = false;
        bool lineStipple = false;
        int32_t lineStipplePattern = 0xFFFF;
        int32_t lineStippleFactor = 1;
        // 0 off, 1 two-dimensional, 2 cube map, 3 cube map in eye space.
        int32_t textureUnitModes[kTextureUnitLimit] = {};
        int32_t textureUnitCounts[2] = {1, 1};
        int32_t currentTextureUnit = 0;
        bool rasterSurface = false;
        bool perspective = false;
        bool blend = false;
        bool twoSidedColour = false;
        bool castShadows = false;
        bool receiveShadows = false;
        bool background = false;
        bool fog = false;
        bool depthWrite = true;
        bool depthTest = true;
        bool depthPassOnEqual = false;  // a fragment as near as the stored depth passes too
        bool keepFrameDepth = false;    // KeepFrame keeps the depth with the colour
        bool colorMaterial = false;
        bool polygonOffset = false;
        int32_t polygonMode = 0;  // 0 filled, non-zero lines
        float pointSize = 1.0f, lineWidth = 1.0f, depthEpsilon = 0.001f;
        float lightLevel = 1.0f, ambientLevel = 0.2f;
        int32_t programKind = 0;
        float fogStart = 500.0f, fogEnd = 1000.0f;
        float fogColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float fogDensity = 0.0f;
        bool fogOption = false;
        // Eye-space z limits of perspective projection (negative in front).
        double nearLimit = -1.0, divideLimit = -0.5;
        double focal = 1.0;         // 1 / tan(fov / 2)
        double fieldOfView = 90.0;  // degrees
        Point3 workPoints[3];       // scratch of the soft back ends
        int32_t lastWindowX = 0, lastWindowY = 0;
        DrawRect overlay{0, 0, 2048, 2048};
        int32_t pass = 0;
        PassContext* passContext = nullptr;
        bool rendering = false;
        bool twoD = false;
        int32_t penX = 0, penY = 0;
        int32_t colourR = 0, colourG = 0, colourB = 0;
        int32_t backR = 0, backG = 0, backB = 0;
        int32_t currentFont = -1;
        int32_t frameCount = 0;
        // The view of the last BeginFrame, so that a drawing outside the
        // views' own redraws can begin a frame on the same view.
        FrameView frameView;
        bool hasFrameView = false;
    };

    explicit Draw3D(void* backEndValue = nullptr);
    ~Draw3D() override;

    // --- Frame and back end -------------------------------------------------
    virtual bool Reserved1(int value);
    virtual void Release();
    virtual int Reserved2(int value);
    virtual void Clear(uint32_t colour, bool clearColour, bool clearDepth);
    // The panes drawn next, each of which clears its own rectangle (colour
    // and depth) in its frame before drawing in it, and nothing drawn before
    // them that must stay: a back end may clear the whole surface at the
    // first pane's clear and leave out the clears of the others to the same
    // colour. EndPanes ends it.
    virtual void BeginPanes(const DrawRect* panes, int count) { (void)panes, (void)count; }
    virtual void EndPanes() {}
    // Builds the projection matrix of the pane; back ends call it first.
    virtual void BeginFrame(const FrameView* pane);
    virtual void EndFrame();
    virtual void BeginUnlitFrame(const FrameView* pane);
    virtual void EndUnlitFrame();
    virtual void Begin2D(int left, int bottom, int right, int top);
    virtual void End2D();
    virtual void SwapBuffers();
    // The views' last picture kept apart from what is drawn over it, so that a
    // step of a rubber band or of the hover highlight redraws only that:
    // KeepFrame copies the back buffer's colour over the rectangle, and its
    // depth while KeepDepthWithFrame is on (the highlight is depth-tested, a
    // band is not); RestoreFrame puts back what was kept (false when nothing
    // of that size is kept, and the caller draws in full); DropKeptFrame
    // forgets it. A back end that cannot read back keeps nothing.
    void KeepDepthWithFrame(bool on) { st.keepFrameDepth = on; }
    virtual bool KeepFrame(int left, int bottom, int right, int top);
    virtual bool RestoreFrame(int left, int bottom, int right, int top);
    virtual void DropKeptFrame();
    // Which point marker each pixel of a view shows, told apart from the
    // lines and faces it meets at one depth, so that the markers of a later
    // selection land exactly where a full draw puts them. While a view is
    // drawn for keeping: clearMarks once it is cleared, markWinners while its
    // markers are drawn (a marker fragment that passes marks its pixel),
    // unmarkWinners for all that follows them (a fragment that passes
    // unmarks it), marksOff at the view's end. Over the kept picture:
    // firstMarkerWins, under which a marker fragment shows only on a marked
    // pixel at exactly its stored depth, and only the first to get there (as
    // in the full draw, the first of equal depth keeps the pixel), then
    // marksOff. Also over it: unmarkedOnly, under which anything draws only
    // where no marker won, then marksOff. False, changing nothing, where the
    // back end has no stencil to keep the marks in.
    enum class MarkerMarks { clearMarks, markWinners, unmarkWinners, firstMarkerWins, unmarkedOnly, marksOff };
    virtual bool SetMarkerMarks(MarkerMarks step);
    virtual bool KeepsMarkerMarks() const;
    virtual void EnableAlphaBlend();
    virtual bool QueryRasteriser();
    virtual bool HasShaderSupport();
    virtual bool HasMultisample();
    virtual int GetMaxSamples();
    virtual void ReadExtensions();
    virtual void CreateRenderers();
    // Makes the software engine the one that receives the geometry.
    virtual ScanlineBase* SetEngine(ScanlineBase* rasteriser);
    // Whether a render may draw through this drawer off the GUI thread:
    // false unless the back end's engine is a render engine.
    virtual bool CanRenderOnThread();
    virtual ScanlineBase* GetRasteriser();
    // A render hands the drawn document's attributes on; the software back
    // end gives them to its engine, which reads its options from them. The
    // tree must live until the frame ends.
    virtual void SetAttributes(const AttributeTree* attributes);

    // --- Matrices (column-major, 16 floats) -----------------------------------
    virtual float* GetModelViewMatrix(float* out);
    virtual float* GetProjectionMatrix(float* out);
    virtual int SetScreenRect(int x, int y, int width, int height);
    // Maps the box onto the screen rectangle; depth runs 0..1000 across it.
    virtual float* BuildScreenMatrix(float* out, double left, double right, double bottom, double top,
                                     double nearZ, double farZ);
    virtual void LoadIdentity();
    virtual void LoadMatrix(const float* m);
    // Ignored when 32 matrices are stacked.
    virtual void PushMatrix();
    // Ignored when the stack is empty.
    virtual void PopMatrix();
    virtual void MultMatrixArray(const float* m);
    virtual void Scale(double x, double y, double z);
    virtual void Translate(float x, float y, float z);
    virtual void TranslateV(const Point3* t);
    // Radians; axis 'X', 'Y' or 'Z' in either case, any other letter changes nothing.
    virtual void Rotate(double angle, char axis);
    virtual void MultQuaternion(const Quaternion& q);
    // Bit 0: the program-wide draw flag, bit 1: the show-textures display flag.
    virtual int GetGlobalDrawFlags();

    // --- Lighting and render state (switches answer the previous value) ----
    virtual void SetupLighting(int mode);
    virtual float GetAmbient();
    virtual float GetLightLevel();
    virtual void SetAmbient(float level);
    virtual void SetLightLevel(float level);
    virtual void EndLighting();
    // false culls back faces, true draws both sides.
    virtual void SetCullFace(bool bothSides);
    virtual void CullFrontOneSided();
    virtual bool SetDrawToFront(bool front);
    virtual bool SetDepthWrite(bool on);
    virtual bool SetDepthTest(bool on);
    // Lets a fragment exactly as near as what is stored pass the depth test,
    // so that an element drawn again over a kept picture shows where it showed
    // before; every frame begins with it off. Answers the previous setting.
    virtual bool SetDepthPassOnEqual(bool on);
    virtual bool SetLighting(bool on);
    virtual bool SetPolygonStipple(bool on);
    virtual bool SetLineStipple(bool on);
    // Stores the pattern and max(factor, 1); answers the stored factor.
    virtual int SetLineStipplePattern(int pattern, int factor);
    virtual void SetLineWidth(float width);
    virtual float GetLineWidth();
    virtual bool SetRasterSurfaceFlag(bool on);
    virtual bool SetFog(bool on);
    virtual bool SetBackgroundFlag(bool on);
    virtual bool SetPolygonOffset(bool on);
    virtual int SetWireframe(int polygonMode);
    virtual bool SetSmoothShading(bool on);
    virtual bool SetColorMaterial(bool on);

    // --- Shader programs (meaningful in the GL drawer only) -----------------
    virtual int GetProgramKindCount();
    virtual int GetProgramKindIndex();
    virtual const char* GetMaterialPassName();
    virtual int GetCurrentProgramKind();
    virtual bool ClearMaterialKind(int value);
    virtual bool SetShaderPrograms(bool on);
    virtual bool UseProgramKind(bool on);
    virtual bool SelectProgramKind(int kind);
    virtual bool LoadShaderProgram(int kind, int id, const char* text);
    virtual bool CheckProgram(int value, int count);
    virtual bool DeleteProgram(int value, int programId);
    // What the settings choose: shader programs on (the preferred kind, when
    // the drawer has any) or off, and the preferred kind (2 ARB programs,
    // 3 GLSL; false when the drawer lacks it). Both take effect at the next
    // BeginDraw.
    bool EnableShaders(bool on) { return UseProgramKind(on); }
    bool SelectShaderLanguage(int kind) { return SelectProgramKind(kind); }
    // The techniques are the program kinds in the drawer's order; the current
    // one is the kind in use.
    ShadingTechnique GetShadingTechnique();
    // Selects the next technique, the first after the last; answers it.
    ShadingTechnique StepShadingTechnique();

    // --- Fog, blending and switches -----------------------------------------
    virtual void SetFogRange(float start, float end);
    // 0xAABBGGRR; each byte / 255 into the fog colour. Answers the blue byte.
    virtual int SetFogColour(uint32_t colour);
    // Density = percent / 100 within 0..1. Answers percent.
    virtual int SetFogDensityPercent(int percent);
    virtual bool SetFogOption(bool on);
    virtual bool SetBlend(bool on);
    virtual bool GetBlend();
    virtual bool SetTwoSidedColour(bool on);
    virtual bool SetCastShadows(bool on);
    virtual bool SetReceiveShadows(bool on);
    virtual void SelectRasteriserLight(int light);
    // True when the engine drawn into traces its own shadows, so the scene
    // need not build or draw shadow volumes for it.
    virtual bool TracesOwnShadows();
    // True when the engine drawn into takes each mesh whole (BeginMesh), so
    // the mesh need not send its faces one by one.
    virtual bool TakesWholeMeshes();
    virtual void SetDepthEpsilon(float epsilon);
    virtual bool IsDrawingToFront();

    // --- Lights, materials and texture units -------------------------------
    virtual void SetLight(float x, float y, float z, const LightParameters* light);
    // Switches off every light the drawer holds, keeping the current light
    // index. The base holds none.
    virtual void SwitchOffLights() {}
    virtual void SetMaterialBoth(const MaterialProperties* properties);
    virtual void SetMaterialBack(const MaterialProperties* properties);
    virtual void ApplyMaterial(const Material* material);
    // Ignored outside 0..GetTextureUnitCount()-1.
    virtual void SelectTextureUnit(int unit);
    virtual int GetCurrentTextureUnit();
    // Mode of the current unit.
    virtual int SetTextureUnitMode(int mode);
    // The mode of the unit asked for; 0 outside 0..7.
    virtual int GetTextureUnitMode(int unit);
    // Turns every unit with a mode off; answers the current unit.
    virtual int DisableTextureUnits();
    virtual void BindTexture(uint32_t texture);
    virtual void SetTextureMode(int blendMode, int alphaMode);
    virtual uint32_t GenTexture();
    virtual void DeleteTexture(uint32_t id);
    virtual int GetTextureUnitCountOf(int programKind);
    virtual int GetTextureUnitCount();

    // --- Colours ----------------------------------------------------------------
    virtual void SetColourRGB(uint32_t packed);
    virtual void SetColourAlt(uint32_t packed);
    // The one colour operation a back end must implement; the others end here.
    virtual void SetColourBytes(int r, int g, int b);
    virtual void SetColourRGBA(int r, int g, int b, int a);
    virtual void SetColour4f(float r, float g, float b, float a);
    virtual void SetColour3f(float r, float g, float b);
    virtual void SetBackMaterialRGB(uint32_t packed);
    virtual void SetFrontMaterialColour(float r, float g, float b, float a);
    virtual void SetBackMaterialColour(float r, float g, float b, float a);
    // Bit n set: the material draws in pass n.
    virtual int GetMaterialPassMask(const Material* material, int flags);
    virtual int GetPassCount(int shadingMode);
    virtual int SetupPass(PassContext* context, int shadingMode, int pass);
    virtual PassContext* GetPass();
    // Held beside a pass context that is a local of the drawing code: when
    // the passes end, the drawer hands out again the context it had before
    // (none, or an outer view's) instead of one that has gone.
    class PassScope {
    public:
        explicit PassScope(Draw3D* drawer) : drawer(drawer), saved(drawer ? drawer->st.passContext : nullptr) {}
        ~PassScope()
        {
            if (drawer) drawer->st.passContext = saved;
        }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        Draw3D* drawer;
        PassContext* saved;
    };
    // Set by the render driver while a document draws itself into a render:
    // what the editors draw to work with (selection boxes and colours, pivot
    // axes, outlines, points and cages over the surfaces, the hover
    // highlight) stays out of the picture.
    void SetRendering(bool on) { st.rendering = on; }
    bool Rendering() const { return st.rendering; }

    // --- Mesh arrays and immediate primitives --------------------------------
    // Draws entries first..end-1 of the index list of the kind; answers end - first.
    virtual int DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end);
    // Drops the drawer's copies of the owner's lists (ForgetDrawArrays calls
    // it on every drawer that keeps copies); the base keeps none.
    virtual void ForgetArrays(const void* owner);
    // A drawer that keeps copies of lists lists itself (from its constructor)
    // and leaves the list first thing in its destructor.
    static void ListArrayKeeper(Draw3D* drawer, bool keeps);
    virtual void BeginObject(void* item);
    virtual void EndObject();
    virtual bool BeginMeshBlock(void* item, int pass);
    virtual void EndMeshBlock();
    virtual void BeginMesh(const void* mesh);
    virtual void EndMesh();
    virtual void MoveToV(const Point3* p);
    virtual void MoveTo(float x, float y, float z);
    virtual void LineToV(const Point3* p);
    virtual void LineTo(float x, float y, float z);
    virtual void Begin(int kind);
    virtual bool SetPolygonFlag(bool on);
    virtual void NormalV(const float* n);
    virtual void BinormalV(const float* b);
    virtual void NormalV2(const float* n);
    virtual void TexCoord3(float s, float t, float r);
    virtual void TexCoord3V(const float* st);
    virtual void TexCoord2(float s, float t);
    virtual void TexCoord2V(const float* st);
    virtual void Vertex4(const Point3* p, float w);
    virtual void Vertex4Alt(float x, float y, float z, float w);
    virtual void Vertex4V(const float* p);
    virtual void Vertex(float x, float y, float z);
    virtual void VertexV(const Point3* p);
    virtual void End();

    // --- Projection and marks -----------------------------------------------
    // Model-view, perspective divide and screen matrix. False, with out left
    // alone, for a point not in front of the eye in a perspective view.
    virtual bool Project(const Point3& p, float* out);
    virtual void DrawPointMark(int x, int y);
    virtual void DrawPointMark2(int x, int y);
    virtual void DrawPointMark3(int x, int y);
    virtual void DrawPointMark4(int x, int y);
    virtual void DrawPointMark5(int x, int y);
    virtual void DrawMarker3D(float x, float y, float z);
    virtual void DrawMarker3DAlt(float x, float y, float z);

    // --- 2D overlay, images and text ----------------------------------------
    virtual void CopyToScreen(int left, int bottom, int right, int top);
    virtual bool IsSoftDrawer();
    virtual void MoveTo2D(int x, int y);
    virtual void LineTo2D(int x, int y);
    // One segment from (x0, y0) to (x1, y1).
    void Line2D(int x0, int y0, int x1, int y1)
    {
        MoveTo2D(x0, y0);
        LineTo2D(x1, y1);
    }
    virtual void FrameRect2D(int x0, int y0, int x1, int y1);
    virtual void Rect2D(const DrawRect& r);
    virtual void FillRect2D(int x0, int y0, int x1, int y1);
    virtual void FillRect2DAlt(const DrawRect& r);
    virtual void DrawImage(const TBBitmap24* image, int width, int height);
    // One-bit bitmaps (glyphs, labels) too; a display list may stand in for the rows.
    virtual void DrawImageAlt(const TBBitmap* image, bool makeList);
    virtual void SetPointSize(float size);
    virtual float GetPointSize();
    virtual void SetRasterPos2D(int x, int y);
    virtual void DrawText(const char* text);
    virtual int GetTextExtent(const char* text);
    virtual int CreateFont(const char* typeface, int height, int width, int weight, int style);
    virtual bool SelectFont(int slot);
    virtual bool StoreFont(int slot);
    virtual int GetCurrentFont();
    virtual bool DrawBitmap(int width, int height, const uint8_t* rows);
    virtual int DrawBitmapAlt(const char* text, bool vertical);
    // The width DrawBitmapAlt gives the text; 0 for a drawer without bitmap text.
    virtual int GetBitmapAltExtent(const char* text);
    // Draws the texts in order, each as SetColourAlt(colour), MoveTo2D(x, y)
    // and DrawBitmapAlt(text, vertical) would, the same pixels, leaving the
    // last one's colour current and the pen after it. False, with nothing
    // drawn, where the drawer draws them only one at a time (the default).
    virtual bool DrawBitmapTexts(const BitmapText* texts, int count);
    virtual void SetClipRect(const DrawRect& r);

    // --- Non-virtual members ------------------------------------------------
    // Clamps to 0.01..170 degrees and sets the focal factor 1 / tan(fov / 2).
    void SetFieldOfView(double degrees);
    void SetMatrixChangedCallback(MatrixChangedCallback callback, void* user);
    // The view set-up's part of the state: the matrices it copies, the
    // perspective flag and the limits of a perspective pane.
    void SetScreenMatrix(const Float4x4& m) { st.screenMatrix = m; }
    void SetViewMatrix(const Float4x4& m) { st.viewMatrix = m; st.modelView = m; }
    void SetPerspective(bool on) { st.perspective = on; }
    void SetPerspectiveLimits(double nearLimit, double divideLimit);
    // The depth range a perspective frame is projected over (near and far
    // distances); an editor sets its project's for its views.
    void SetDepthRange(float nearZ, float farZ)
    {
        st.perspectiveNear = nearZ;
        st.perspectiveFar = farZ;
    }

    const State& GetState() const { return st; }
    const DrawRect& GetClipRect() const { return clip; }
    // The back ends' material state: a record of default values at construction.
    MaterialProperties* GetMaterialState() { return materialState.get(); }

    // The names draw routines of the mesh and component code use.
    bool DrawsBackSides() { return IsSoftDrawer(); }
    void UseMaterial(const Material* material) { ApplyMaterial(material); }
    void SetMaterialProperties(const MaterialProperties* p) { SetMaterialBoth(p); }
    int SetTextureKind(int kind) { return SetTextureUnitMode(kind); }
    int GetMaterialPasses(const Material* material, int option) { return GetMaterialPassMask(material, option); }
    bool BeginItem(void* item, int pass) { return BeginMeshBlock(item, pass); }
    void EndItem() { EndMeshBlock(); }
    void CountMesh(const void* mesh) { BeginMesh(mesh); }
    void MultMatrix(const Quaternion& q) { MultQuaternion(q); }
    void TranslateVector(const Point3& t) { TranslateV(&t); }

    // --- Picking ------------------------------------------------------------
    // The current record that draw routines fill before each pickable thing.
    PickHit& CurrentPick() { return pick.current; }
    // Hits are recorded only while recording is on.
    void SetPickRecording(bool on) { pick.recording = on; }
    // Compare the second word when looking for an earlier hit of the item.
    void SetPickCompareSecond(bool on) { pick.compareSecond = on; }
    // Hits of one item at different pixels count as one hit.
    void SetPickMergePixels(bool on) { pick.mergePixels = on; }
    // A list of that many cleared records when the capacity differs from the
    // allocated one; then the hit limit is the capacity and the count 0.
    void ReserveHits(int capacity);
    // Records the current record as a hit at the pixel (the soft back ends call it).
    void AddPickHit(const Point3& point, int px, int py);
    // Starts a picking pass on this drawer (BeginPick runs it on the current one).
    void StartPickPass(int x, int y, int capacity, DrawRect rect);
    PickHit* GetPickHits() { return pick.hits.data(); }
    int GetPickHitCount() const { return pick.hitCount; }
    const PickState& GetPickState() const { return pick; }
    // The best hit (mode 0 fewest hit pixels, 1 largest depth, 2 distance plus
    // weighted depth difference) or null; valid until the next pass.
    PickHit* ChooseBestHit(int mode, float weight);
    // Keeps the hits whose index word is 3..7, in order; answers how many.
    int FilterHits();

protected:
    // The steps of Project without the virtual call; false behind the eye.
    bool ProjectPoint(const Point3& p, float* out) const;
    // Runs the matrix-changed callback after a change of the current matrix.
    void MatrixChanged();
    static int ColourByte(float component);

    State st;
    std::unique_ptr<MaterialProperties> materialState;
    PickState pick;
};
