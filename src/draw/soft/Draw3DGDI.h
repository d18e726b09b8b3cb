// Draw3DGDI: the drawer of role 2 and the one through which the software
// renderers receive a scene. Matrices, lights, materials, colours and
// polygons go to an attached rasteriser, which shades them; lines, the 2D
// overlay, text and images it draws itself into its bound 2D context.
//
// The device context it binds is a plat::DrawingContext (window pictures come
// from the platform; BeginImage binds an image). Window y runs downwards, so
// the drawer flips y with the surface height of its construction value.
#pragma once

#include "draw/Draw3DSoft.h"
#include "platform/Drawing2D.h"

#include <memory>
#include <optional>

class Draw3DGDI : public Draw3DSoft {
public:
    static constexpr int kFontSlots = 10;

    // value: points to an int32 holding the surface height in pixels. The
    // off-screen buffer of the window is not kept: drawing always goes to the
    // front, so the window and make-buffer arguments only bind nothing here.
    Draw3DGDI(void* value, plat::Window* window = nullptr, bool makeBuffer = false);
    ~Draw3DGDI() override;

    // Draws into the image (its rows as they are stored) until EndImage, the
    // rasteriser's frames too; the surface height should be the image's
    // height. Answers the context.
    DeviceContext BeginImage(TBBitmap24* image);
    void EndImage();

    // --- DrawBase ---
    DeviceContext SetDeviceContext(DeviceContext dc) override;
    void RestorePen() override;
    DeviceContext BeginPaint(plat::Window* window) override;
    DeviceContext BeginDraw(plat::Window* window) override;
    void Flush() override {}

    // --- Frame ---
    void BeginFrame(const FrameView* pane) override;
    void EndFrame() override;
    void Begin2D(int left, int bottom, int right, int top) override;
    void End2D() override {}
    // Makes the "Scanline" renderer over a new engine and appends it to the
    // renderer list; the engine becomes the rasteriser when there is none.
    void CreateRenderers() override;
    ScanlineBase* SetEngine(ScanlineBase* rasteriser) override;
    bool CanRenderOnThread() override;
    ScanlineBase* GetRasteriser() override { return rasteriser; }
    bool QueryRasteriser() override { return rasteriser != nullptr; }
    void SetAttributes(const AttributeTree* attributes) override;
    bool SetDrawToFront(bool front) override;

    // --- State handed to the rasteriser as well ---
    void SetupLighting(int mode) override;
    void SetAmbient(float level) override;
    void SetLightLevel(float level) override;
    void EndLighting() override;
    bool SetTwoSidedColour(bool on) override;
    void SetDepthEpsilon(float epsilon) override;
    bool SetRasterSurfaceFlag(bool on) override;
    bool SetBackgroundFlag(bool on) override;
    bool SetCastShadows(bool on) override;
    bool SetReceiveShadows(bool on) override;
    int SetTextureUnitMode(int mode) override;
    bool SetPolygonFlag(bool on) override;
    void SetCullFace(bool bothSides) override;
    void CullFrontOneSided() override;
    bool SetFog(bool on) override;
    void SelectRasteriserLight(int light) override;
    bool TracesOwnShadows() override;
    bool TakesWholeMeshes() override;
    void SetLight(float x, float y, float z, const LightParameters* light) override;
    void SetMaterialBoth(const MaterialProperties* properties) override;
    void SetMaterialBack(const MaterialProperties* properties) override;
    void ApplyMaterial(const Material* material) override;

    // --- Colours ---
    void SetColourBytes(int r, int g, int b) override;

    // --- Objects and primitives, forwarded ---
    void BeginObject(void* item) override;
    void EndObject() override;
    bool BeginMeshBlock(void* item, int pass) override;
    void EndMeshBlock() override;
    void BeginMesh(const void* mesh) override;
    void EndMesh() override;
    void Begin(int kind) override;
    void NormalV(const float* n) override;
    void BinormalV(const float* b) override;
    void NormalV2(const float* n) override;
    void TexCoord3(float s, float t, float r) override;
    void TexCoord3V(const float* str) override;
    void TexCoord2(float s, float t) override;
    void TexCoord2V(const float* st) override;
    void Vertex4(const Point3* p, float w) override;
    void Vertex4Alt(float x, float y, float z, float w) override;
    void Vertex4V(const float* p) override;
    void Vertex(float x, float y, float z) override;
    void VertexV(const Point3* p) override;
    void End() override;

    // --- Lines ---
    void MoveTo(float x, float y, float z) override;
    void LineTo(float x, float y, float z) override;
    void Line2DPoints(int x, int y) override;

    // --- 2D overlay, images and text ---
    void CopyToScreen(int, int, int, int) override {}
    void MoveTo2D(int x, int y) override;
    void LineTo2D(int x, int y) override;
    void FrameRect2D(int x0, int y0, int x1, int y1) override;
    void Rect2D(const DrawRect& r) override;
    void FillRect2D(int x0, int y0, int x1, int y1) override;
    void FillRect2DAlt(const DrawRect& r) override;
    void DrawImage(const TBBitmap24* image, int width, int height) override;
    void DrawImageAlt(const TBBitmap* image, bool makeList) override;
    void SetRasterPos2D(int x, int y) override;
    void DrawText(const char* text) override;
    int GetTextExtent(const char* text) override;
    int CreateFont(const char* typeface, int height, int width, int weight, int style) override;
    bool SelectFont(int slot) override;
    bool StoreFont(int slot) override;
    void SetClipRect(const DrawRect& r) override;

    plat::DrawingContext* Context() const { return static_cast<plat::DrawingContext*>(base.deviceContext); }
    // The surface height the drawer flips y with.
    int SurfaceHeight() const;

private:
    void MakePenAndBrush();
    // The font of the current slot into the bound context.
    void SelectCurrentFont();
    void CopyMatrixToRasteriser();

    ScanlineBase* rasteriser = nullptr;
    bool textSetUp = false;
    bool textColourChanged = false;
    std::optional<plat::LogicalFont> fonts[kFontSlots];
    bool penCreated = false, brushCreated = false;
    plat::Paint fillBrush;        // the current fill brush
    plat::Paint displacedPen, displacedBrush;
    bool haveDisplaced = false;
    int rasterX = 0, rasterY = 0;
    std::unique_ptr<plat::DrawingContext> imageContext;
    TBBitmap24* boundImage = nullptr;
};
