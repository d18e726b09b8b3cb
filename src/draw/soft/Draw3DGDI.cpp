/*
 * Passes a scene on to an attached software rasteriser and draws lines, overlay, text and images
 * straight into a bound 2D context. BeginFrame loads the engine with the view and frame settings,
 * the scene calls fill it, and EndFrame has it render. The rasteriser pointer is borrowed and may
 * be null, and the engine's share of the work is then skipped. The drawing side shares one colour,
 * raster position and font table, and needs SetDeviceContext to have bound a context. Line and
 * overlay y values run upwards and are flipped with SurfaceHeight just before they reach the
 * context.
 */
#include "draw/soft/Draw3DGDI.h"

#include "model/GuiFonts.h"
#include "draw/DrawerRoles.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "draw/soft/QelRenderer.h"
#include "draw/soft/ScanlineRenderer.h"
#include "foundation/ProgramSwitches.h"
#include "qel/QelScanline.h"
#include "render/ScanlineLight.h"
#include "render/Scanline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Multiplies the vector by the upper 3×3 of the matrix and normalises it
// unless it is too short to have a direction.
void TransformDirection(const float* m, const float* v, float* out)
{
    // The result is built in a local array, so out may be the same array as v. Elements 0, 4 and 8
    // of the matrix feed x, which means it is stored column by column and its translation in 12 to
    // 14 is left out.
    float r[3];
    for (int i = 0; i < 3; i++) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2];
    const float lengthSquared = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    // The test is on the squared length, so vectors of about 0.001 or shorter are written out
    // unscaled, which also avoids a division by zero.
    if (lengthSquared > 0.000001f) {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        for (float& c : r) c *= scale;
    }
    std::memcpy(out, r, sizeof r);
}

void CopyMatrixCallback(const float* matrix, void* user)
{
    // The cast is only valid because the callback is registered with a ScanlineBase pointer, not
    // one to a derived engine; keep it so at each registration.
    auto* engine = static_cast<ScanlineBase*>(user);
    if (engine) std::memcpy(engine->modelView, matrix, sizeof engine->modelView);
}

bool Swap(bool& field, bool value)
{
    bool previous = field;
    field = value;
    return previous;
}

} // namespace

Draw3DGDI::Draw3DGDI(void* value, plat::Window*, bool) : Draw3DSoft(value)
{
    // Slot 1 holds the system font and is current.
    fonts[1] = plat::LogicalFont{"Arial", -16, 0, 700};
    st.currentFont = 1;
    fillBrush = {false, 0};
}

Draw3DGDI::~Draw3DGDI()
{
    // The callback is removed only if it is ours, so one that somebody else installed stays in
    // place.
    if (st.matrixChanged == CopyMatrixCallback) SetMatrixChangedCallback(nullptr, nullptr);
    // This has to happen while imageContext still exists, because SetDeviceContext selects a plain
    // pen and brush into the context it leaves.
    if (imageContext && base.deviceContext == imageContext.get()) SetDeviceContext(nullptr);
}

int Draw3DGDI::SurfaceHeight() const
{
    // The height is read through the pointer on every call, so a new value there takes effect at
    // once, and the integer must outlive the drawer. Without the pointer the bound context's
    // height is used, or 0 when nothing is bound.
    if (base.backEndValue) return *static_cast<const int32_t*>(base.backEndValue);
    plat::DrawingContext* dc = Context();
    return dc ? dc->Height() : 0;
}

// --- Binding ---------------------------------------------------------------------------

DeviceContext Draw3DGDI::SetDeviceContext(DeviceContext dc)
{
    // Binding the same context again skips the clean-up and keeps the paints recorded as
    // displaced. After RestorePen the created flags are clear, so the restored pen and brush are
    // not replaced here.
    plat::DrawingContext* old = Context();
    if (old && old != dc) {
        // Our own pen and brush never stay behind in a context we leave.
        if (penCreated) old->SelectPen({false, 0});
        if (brushCreated) old->SelectBrush({false, 0});
        penCreated = brushCreated = false;
        // Forgetting the displaced paints makes MakePenAndBrush record those of the next context
        // instead of carrying over the old one's.
        haveDisplaced = false;
    }
    base.deviceContext = dc;
    // Alignment, transparency and text colour belong to the context, so DrawText has to set them
    // again in the new one.
    textSetUp = false;
    if (dc) {
        MakePenAndBrush();
        // The screen role overwrites pixels and the GDI role inverts them with Xor; under other
        // roles the context keeps the raster operation it came with.
        if (theDrawers.role == ROLE_SCREEN)
            Context()->SetRasterOp(plat::RasterOp::Copy);
        else if (theDrawers.role == ROLE_GDI)
            Context()->SetRasterOp(plat::RasterOp::Xor);
    }
    return dc;
}

void Draw3DGDI::MakePenAndBrush()
{
    plat::DrawingContext* dc = Context();
    if (!dc) return;
    // Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF. The masks keep a
    // component outside 0 to 255 from spilling into its neighbour.
    const uint32_t colour = uint32_t(st.colourR & 0xFF) | uint32_t(st.colourG & 0xFF) << 8 |
                            uint32_t(st.colourB & 0xFF) << 16;
    plat::Paint previousPen = dc->SelectPen({false, colour});
    plat::Paint previousBrush = dc->SelectBrush({false, colour});
    // Only the first selection meets the context's own paints. Later colour changes would displace
    // our own pen and brush, and recording those would make RestorePen put back the wrong ones.
    if (!haveDisplaced) {
        displacedPen = previousPen;
        displacedBrush = previousBrush;
        haveDisplaced = true;
    }
    penCreated = brushCreated = true;
    fillBrush = {false, colour};
}

void Draw3DGDI::RestorePen()
{
    // The displaced paints are put back once; a second call finds haveDisplaced false and selects
    // nothing.
    plat::DrawingContext* dc = Context();
    if (dc && haveDisplaced) {
        dc->SelectPen(displacedPen);
        dc->SelectBrush(displacedBrush);
    }
    haveDisplaced = false;
    penCreated = brushCreated = false;
}

DeviceContext Draw3DGDI::BeginPaint(plat::Window* window)
{
    DeviceContext dc = SetDeviceContext(plat::GetWindowContext(window));
    base.paintedWindow = window;
    return dc;
}

DeviceContext Draw3DGDI::BeginDraw(plat::Window* window)
{
    DeviceContext dc = SetDeviceContext(plat::GetWindowContext(window));
    base.paintedWindow = window;
    return dc;
}

DeviceContext Draw3DGDI::BeginImage(TBBitmap24* image)
{
    // A null or empty image leaves the present binding untouched. Otherwise the context works on
    // the image's own pixel buffer, so the image must stay alive and its buffer must not be
    // reallocated before EndImage.
    if (!image || image->pixels.empty()) return nullptr;
    plat::PixelRows rows{image->pixels.data(), image->width, image->height, image->bitsPerPixel, image->RowSize()};
    auto context = std::make_unique<plat::DrawingContext>(rows);
    // Assigning to imageContext destroys the previous image context, so that one is unbound first
    // if it is still current.
    if (base.deviceContext == imageContext.get()) SetDeviceContext(nullptr);
    imageContext = std::move(context);
    // The image is remembered so that SetEngine can hand it to an engine attached later.
    boundImage = image;
    if (rasteriser) rasteriser->SetTarget(image);
    return SetDeviceContext(imageContext.get());
}

void Draw3DGDI::EndImage()
{
    if (!imageContext) return;
    // Another context may have been bound since BeginImage; it then stays bound and only the image
    // context is dropped. The pen is restored before unbinding, and both come before the reset
    // that frees the context.
    if (base.deviceContext == imageContext.get()) {
        RestorePen();
        SetDeviceContext(nullptr);
    }
    imageContext.reset();
    if (rasteriser && boundImage) rasteriser->SetTarget(nullptr);
    boundImage = nullptr;
}

bool Draw3DGDI::SetDrawToFront(bool)
{
    // Drawing always goes to the front: there is no off-screen buffer to switch to.
    return true;
}

// --- Frame -------------------------------------------------------------------------------

void Draw3DGDI::BeginFrame(const FrameView* pane)
{
    Draw3D::BeginFrame(pane);
    if (!pane) return;
    if (rasteriser) {
        rasteriser->Environment(st.viewMatrix.m, st.projection.m, pane->x0, pane->y0, pane->x1 - 1, pane->y1 - 1);
    }
    LoadMatrix(st.viewMatrix.m);
    if (rasteriser) {
        double aspect = 0.75;
        // A pane without width or height keeps 0.75. Otherwise height is divided by width: x from
        // 0 to 799 and y from 0 to 599 give 600 / 800 = 0.75.
        if (pane->x1 != pane->x0 && pane->y1 != pane->y0)
            aspect = double(pane->y1 - pane->y0 + 1) / double(pane->x1 - pane->x0 + 1);
        const double s = pane->scale;
        rasteriser->viewScale = float(s);
        if (pane->perspective) {
            // The scale applies at the focal distance and is shrunk to the near plane by similar
            // triangles. Near 1, scale 10 and focal 50 give e = 0.2, so x runs from -0.2 to 0.2
            // and, at aspect 0.75, y from -0.15 to 0.15.
            const double n = st.perspectiveNear, e = n * s / st.focal;
            rasteriser->SetFrustum(float(-e), float(e), float(-e * aspect), float(e * aspect), st.perspectiveNear,
                                   st.perspectiveFar);
        } else {
            // With no perspective the scale is the full width: scale 10 gives x from -5 to 5.
            const double half = s / 2.0;
            rasteriser->SetOrtho(float(-half), float(half), float(-half * aspect), float(half * aspect),
                                 st.orthoNear, st.orthoFar);
        }
        // Between the frame's set-up and its first primitive.
        if (rasteriser->antialiasWanted) rasteriser->SetAntialias(true);
        rasteriser->fieldOfView = float(st.fieldOfView);
        rasteriser->blending = st.blend;
        rasteriser->textures = theDrawers.showTextures;
        rasteriser->shadows = ShowShadows;
        // LoadMatrix ran before the callback was installed, so the current matrix is copied by
        // hand here; later changes reach the engine through the callback.
        std::memcpy(rasteriser->modelView, st.modelView.m, sizeof rasteriser->modelView);
        SetMatrixChangedCallback(CopyMatrixCallback, rasteriser);
    }
}

void Draw3DGDI::EndFrame()
{
    if (rasteriser) {
        // Rendering happens here, after all primitives have been passed on, and must come before
        // the engine's own EndFrame.
        rasteriser->RenderFrame();
        rasteriser->EndFrame();
    }
    // Outside a frame, matrix changes no longer write into the engine.
    if (st.matrixChanged == CopyMatrixCallback) SetMatrixChangedCallback(nullptr, nullptr);
}

void Draw3DGDI::Begin2D(int left, int bottom, int right, int top)
{
    // End2D does nothing, so this clip stays in force until another one is set.
    SetClipRect({left, bottom, right, top});
}

void Draw3DGDI::CreateRenderers()
{
    auto engine = std::make_unique<Scanline>();
    // The plain pointer is taken before the move, since the renderer owns the engine afterwards
    // and the drawer only borrows it.
    ScanlineBase* made = engine.get();
    RegisterRenderer(new ScanlineRenderer("Scanline", this, std::move(engine)));
    RegisterRenderer(new QelRenderer("QEL Ray Tracer", this, std::make_unique<QelScanline>()));
    // An engine attached earlier is kept. The ray tracer's engine is never attached here.
    if (!rasteriser) SetEngine(made);
}

ScanlineBase* Draw3DGDI::SetEngine(ScanlineBase* engine)
{
    if (engine && boundImage) engine->SetTarget(boundImage);
    // The comparison needs the old rasteriser, so it comes before the assignment. Without this
    // step a change of engine in mid-frame would leave the callback writing into the old one.
    // Per-frame values such as the frustum and blending reach the new engine at the next
    // BeginFrame.
    if (st.matrixChanged == CopyMatrixCallback && st.matrixChangedUser == rasteriser)
        SetMatrixChangedCallback(engine ? CopyMatrixCallback : nullptr, engine);
    rasteriser = engine;
    return engine;
}

bool Draw3DGDI::CanRenderOnThread() { return rasteriser && rasteriser->IsRenderEngine(); }

void Draw3DGDI::SetAttributes(const AttributeTree* attributes)
{
    if (rasteriser) rasteriser->SetAttributes(attributes);
}

// --- State handed to the rasteriser ---------------------------------------------------------

void Draw3DGDI::SetupLighting(int mode)
{
    if (rasteriser) rasteriser->lightingSetup = mode;
}

void Draw3DGDI::SetAmbient(float level)
{
    Draw3D::SetAmbient(level);
    if (rasteriser) rasteriser->ambientLevel = level;
}

void Draw3DGDI::SetLightLevel(float level)
{
    Draw3D::SetLightLevel(level);
    if (rasteriser) rasteriser->lightLevel = level;
}

void Draw3DGDI::EndLighting()
{
    // SetAmbient only stores a level in the engine; ApplyAmbient is called here, so the level must
    // be set before lighting ends.
    if (rasteriser) rasteriser->ApplyAmbient();
}

bool Draw3DGDI::SetTwoSidedColour(bool on)
{
    Draw3D::SetTwoSidedColour(on);
    if (rasteriser) rasteriser->twoSidedColour = on;
    return on;
}

void Draw3DGDI::SetDepthEpsilon(float epsilon)
{
    Draw3D::SetDepthEpsilon(epsilon);
    if (rasteriser) rasteriser->depthEpsilon = epsilon;
}

bool Draw3DGDI::SetRasterSurfaceFlag(bool on)
{
    if (rasteriser) rasteriser->rasterSurface = on;
    return Draw3D::SetRasterSurfaceFlag(on);
}

bool Draw3DGDI::SetBackgroundFlag(bool on)
{
    // The engine's flag slots are used by index: 0 for receiving shadows, 1 for casting them, 3
    // for shadow-volume faces and 4 for the background.
    if (rasteriser) rasteriser->primitiveFlags[4] = on;
    return Draw3D::SetBackgroundFlag(on);
}

bool Draw3DGDI::SetCastShadows(bool on)
{
    if (rasteriser) rasteriser->primitiveFlags[1] = on;
    return Draw3D::SetCastShadows(on);
}

bool Draw3DGDI::SetReceiveShadows(bool on)
{
    if (rasteriser) rasteriser->primitiveFlags[0] = on;
    return Draw3D::SetReceiveShadows(on);
}

int Draw3DGDI::SetTextureUnitMode(int mode)
{
    // The engine holds a single mode, so only that of unit 0 is passed on; the base is told about
    // every unit.
    if (rasteriser && st.currentTextureUnit == 0) rasteriser->textureUnitMode = mode;
    return Draw3D::SetTextureUnitMode(mode);
}

bool Draw3DGDI::SetPolygonFlag(bool on)
{
    // The primitive begun last is a face of a shadow volume: the engine
    // counts it for the current light instead of drawing it. Begin clears it.
    if (rasteriser) rasteriser->polygonFlag = rasteriser->primitiveFlags[3] = on;
    return on;
}

void Draw3DGDI::SetCullFace(bool bothSides)
{
    // Each call replaces the whole word, so the last one wins, including the 1 written by
    // CullFrontOneSided.
    if (rasteriser) rasteriser->cullWord = bothSides ? 256 : 257;
}

void Draw3DGDI::CullFrontOneSided()
{
    if (rasteriser) rasteriser->cullWord = 1;
}

bool Draw3DGDI::SetFog(bool on)
{
    const bool previous = Swap(st.fog, on);
    if (!rasteriser) return previous;
    rasteriser->fog = on;
    // The fog values are copied only when fog is switched on, so a change made while it is on
    // needs another SetFog(true) to reach the engine. Density is limited for the engine alone: 1.5
    // arrives as 1, while st keeps 1.5.
    if (on) {
        rasteriser->fogStart = st.fogStart;
        rasteriser->fogEnd = st.fogEnd;
        rasteriser->SetFogColour(st.fogColour[0], st.fogColour[1], st.fogColour[2], st.fogColour[3]);
        rasteriser->fogDensity = std::clamp(st.fogDensity, 0.0f, 1.0f);
        rasteriser->radialFog = st.fogOption;
    }
    return previous;
}

void Draw3DGDI::SelectRasteriserLight(int light)
{
    // Shadow-volume faces drawn next count for this light; a negative number
    // (or one no light of the frame has) selects none.
    if (!rasteriser) return;
    // Clearing first means that a negative or unmatched number leaves no light selected.
    rasteriser->currentLight = nullptr;
    if (light < 0) return;
    for (ScanlineLight* l = rasteriser->lights; l; l = l->next)
        if (l->lightId == light) {
            rasteriser->currentLight = l->source;
            return;
        }
}

bool Draw3DGDI::TracesOwnShadows() { return rasteriser && rasteriser->TracesOwnShadows(); }
bool Draw3DGDI::TakesWholeMeshes() { return rasteriser && rasteriser->TakesWholeMeshes(); }

void Draw3DGDI::SetLight(float x, float y, float z, const LightParameters* light)
{
    if (rasteriser) rasteriser->AddLight(x, y, z, light);
}

void Draw3DGDI::SetMaterialBoth(const MaterialProperties* properties)
{
    if (rasteriser) rasteriser->SetFrontMaterial(properties);
}

void Draw3DGDI::SetMaterialBack(const MaterialProperties* properties)
{
    if (rasteriser) rasteriser->SetBackMaterial(properties);
}

void Draw3DGDI::ApplyMaterial(const Material* material)
{
    // No material clears both sides, so nothing of the previous one carries over to the next
    // object.
    if (!material) {
        SetTwoSidedColour(false);
        SetMaterialBoth(nullptr);
        SetMaterialBack(nullptr);
        return;
    }
    SetTwoSidedColour(material->hasBack);
    SetMaterialBoth(material->front.get());
    // hasBack decides, not the pointer: a back material that is present but switched off is not
    // passed on.
    SetMaterialBack(material->hasBack ? material->back.get() : nullptr);
}

// --- Colours ------------------------------------------------------------------------------------

void Draw3DGDI::SetColourBytes(int r, int g, int b)
{
    // The comparison must precede the base call, which updates the stored colour. An unchanged
    // colour keeps its pen, and with no context bound SetDeviceContext makes the pen later from
    // the stored colour.
    const bool differs = r != st.colourR || g != st.colourG || b != st.colourB;
    Draw3D::SetColourBytes(r, g, b);
    if (differs && Context()) MakePenAndBrush();
    textColourChanged = true;
    if (rasteriser)
        rasteriser->frontColour = uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
}

// --- Objects and primitives ---------------------------------------------------------------------

void Draw3DGDI::BeginObject(void* item)
{
    if (rasteriser) rasteriser->BeginObject(item);
}

void Draw3DGDI::EndObject()
{
    if (rasteriser) rasteriser->EndObject();
}

bool Draw3DGDI::BeginMeshBlock(void* item, int pass)
{
    return rasteriser ? rasteriser->BeginComponent(item, pass) : true;
}

void Draw3DGDI::EndMeshBlock()
{
    if (rasteriser) rasteriser->EndComponent();
}

void Draw3DGDI::BeginMesh(const void* mesh)
{
    if (rasteriser) rasteriser->AddMesh(mesh);
}

void Draw3DGDI::EndMesh()
{
    if (rasteriser) rasteriser->EndMesh();
}

void Draw3DGDI::Begin(int kind)
{
    if (rasteriser) rasteriser->Begin(kind);
}

void Draw3DGDI::NormalV(const float* n)
{
    // The normal is transformed at once with the engine's current matrix, so the matrix must be
    // set before the normal is given. A later matrix change does not alter it.
    if (rasteriser && n) TransformDirection(rasteriser->modelView, n, rasteriser->normal);
}

void Draw3DGDI::BinormalV(const float* b)
{
    // The binormal is kept in the engine's tangent field, while NormalV2 fills thirdVector.
    if (rasteriser && b) TransformDirection(rasteriser->modelView, b, rasteriser->tangent);
}

void Draw3DGDI::NormalV2(const float* n)
{
    if (rasteriser && n) TransformDirection(rasteriser->modelView, n, rasteriser->thirdVector);
}

void Draw3DGDI::TexCoord3(float s, float t, float r)
{
    if (!rasteriser) return;
    rasteriser->texCoord[0] = s;
    rasteriser->texCoord[1] = t;
    rasteriser->texCoord[2] = r;
}

void Draw3DGDI::TexCoord3V(const float* str)
{
    if (str) TexCoord3(str[0], str[1], str[2]);
}

void Draw3DGDI::TexCoord2(float s, float t)
{
    // The third coordinate is set to 0 so that one left by an earlier TexCoord3 cannot carry over.
    TexCoord3(s, t, 0.0f);
}

void Draw3DGDI::TexCoord2V(const float* v)
{
    if (v) TexCoord3(v[0], v[1], 0.0f);
}

void Draw3DGDI::Vertex4(const Point3* p, float w)
{
    if (p) Vertex4Alt(p->x, p->y, p->z, w);
}

void Draw3DGDI::Vertex4Alt(float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    if (rasteriser) rasteriser->Vertex4V(v);
}

void Draw3DGDI::Vertex4V(const float* p)
{
    if (rasteriser && p) rasteriser->Vertex4V(p);
}

void Draw3DGDI::Vertex(float x, float y, float z)
{
    if (rasteriser) rasteriser->Vertex(x, y, z);
}

void Draw3DGDI::VertexV(const Point3* p)
{
    if (rasteriser && p) rasteriser->VertexV(p);
}

void Draw3DGDI::End()
{
    if (rasteriser) rasteriser->End();
}

// --- Lines -----------------------------------------------------------------------------------------

void Draw3DGDI::MoveTo(float x, float y, float z)
{
    SoftPoint p = TransformPoint(x, y, z, PerspectiveConstant());
    KeepWorkPoints({x, y, z}, p);
    last = p;
    // A zero count makes the next emitted point a move instead of a line, which starts a new
    // polyline. A start point with a non-zero clip code emits nothing and is only remembered for
    // LineTo.
    emitted = 0;
    if (p.code == 0) Line2DPoints(p.x, p.y);
}

void Draw3DGDI::LineTo(float x, float y, float z)
{
    SoftPoint p = TransformPoint(x, y, z, PerspectiveConstant());
    KeepWorkPoints({x, y, z}, p);
    // Two points with clip code 0 need no clipping. Otherwise a parallel view clips the projected
    // segment in 2D, while a perspective one goes through ClipNearSegment.
    if (last.code == 0 && p.code == 0)
        Line2DPoints(p.x, p.y);
    else if (!st.perspective)
        ClipSegment(last.code, last.x, last.y, p.code, p.x, p.y);
    else
        ClipNearSegment(p);
    // This comes last because the clipping above still needs the previous end point.
    last = p;
}

void Draw3DGDI::Line2DPoints(int x, int y)
{
    plat::DrawingContext* dc = Context();
    if (!dc) return;
    // Pixel rows are flipped with height - y - 1: at height 600, y 0 becomes row 599 and y 599
    // becomes row 0. The last emitted y is kept unflipped.
    const int wy = SurfaceHeight() - y - 1;
    if (emitted == 0)
        dc->MoveTo(x, wy);
    else
        dc->LineTo(x, wy);
    emitted++;
    lastEmittedX = x;
    lastEmittedY = y;
}

// --- 2D overlay, images and text ---------------------------------------------------------------------

void Draw3DGDI::MoveTo2D(int x, int y)
{
    // This moves the same context position that MoveTo and LineTo use, so an overlay call between
    // them breaks the polyline.
    if (plat::DrawingContext* dc = Context()) dc->MoveTo(x, SurfaceHeight() - y - 1);
}

void Draw3DGDI::LineTo2D(int x, int y)
{
    if (plat::DrawingContext* dc = Context()) dc->LineTo(x, SurfaceHeight() - y - 1);
}

void Draw3DGDI::FrameRect2D(int x0, int y0, int x1, int y1)
{
    MoveTo2D(x0, y0);
    LineTo2D(x1, y0);
    LineTo2D(x1, y1);
    LineTo2D(x0, y1);
    LineTo2D(x0, y0);
}

void Draw3DGDI::Rect2D(const DrawRect& r)
{
    FrameRect2D(r.left, r.bottom, r.right, r.top);
}

void Draw3DGDI::FillRect2D(int x0, int y0, int x1, int y1)
{
    plat::DrawingContext* dc = Context();
    if (!dc) return;
    const int h = SurfaceHeight();
    // Edges are flipped as h - y, without the extra 1 used for pixel rows: at height 600, y 10 and
    // 30 become 590 and 570.
    dc->FillRect(x0, h - y0, x1, h - y1, fillBrush);
}

void Draw3DGDI::FillRect2DAlt(const DrawRect& r)
{
    FillRect2D(r.left, r.bottom, r.right, r.top);
}

void Draw3DGDI::DrawImage(const TBBitmap24* image, int width, int height)
{
    plat::DrawingContext* dc = Context();
    if (!dc || !image || image->pixels.empty() || width <= 0 || height <= 0) return;
    plat::PixelRows rows{const_cast<uint8_t*>(image->pixels.data()), image->width, image->height,
                         image->bitsPerPixel, image->RowSize()};
    // A buffer shorter than its rows claim is refused, since drawing would read past its end.
    if (image->pixels.size() < rows.pitch * size_t(image->height)) return;
    // The context may be in Xor mode, which would mix the picture with what lies beneath, so Copy
    // is set for this one call.
    const plat::RasterOp saved = dc->SetRasterOp(plat::RasterOp::Copy);
    // The raster position is the picture's lower left corner: at height 600, raster y 100 and
    // picture height 50 give a top of 450.
    dc->DrawPicture(rows, rasterX, SurfaceHeight() - rasterY - height, width, height);
    dc->SetRasterOp(saved);
}

void Draw3DGDI::DrawImageAlt(const TBBitmap* image, bool)
{
    if (!image || image->width <= 0 || image->height <= 0) return;
    if (const auto* full = dynamic_cast<const TBBitmap24*>(image)) {
        DrawImage(full, full->width, full->height);
        return;
    }
    // Pictures that are neither TBBitmap24 nor one bit deep are silently left out.
    if (image->bitsPerPixel != 1) return;
    // A one-bit picture is drawn in its palette colours.
    TBBitmap24 expanded(image->width, image->height, nullptr, 24);
    for (int y = 0; y < image->height; y++) {
        uint8_t* row = expanded.Row(y);
        for (int x = 0; x < image->width; x++) {
            const uint32_t c = image->GetPixel(x, y);  // 0x..RRGGBB
            // Blue is stored first: colour 0xFF8000 becomes the bytes 00, 80, FF.
            row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    DrawImage(&expanded, expanded.width, expanded.height);
}

void Draw3DGDI::SetRasterPos2D(int x, int y)
{
    // Images and text share this position and neither advances it, so it must be set again for
    // each item.
    rasterX = x;
    rasterY = y;
}

void Draw3DGDI::DrawText(const char* text)
{
    plat::DrawingContext* dc = Context();
    if (!dc || !text) return;
    if (!textSetUp) {
        dc->SetTextAlign(plat::TextAlign::BaselineLeft);
        dc->SetTransparentText(true);
        // A newly bound context does not have our text colour yet, so it is sent even if the
        // colour has not changed.
        textColourChanged = true;
        textSetUp = true;
    }
    if (textColourChanged) {
        dc->SetTextColour(uint32_t(st.colourR & 0xFF) | uint32_t(st.colourG & 0xFF) << 8 |
                          uint32_t(st.colourB & 0xFF) << 16);
        textColourChanged = false;
    }
    SelectCurrentFont();
    const plat::RasterOp saved = dc->SetRasterOp(plat::RasterOp::Copy);
    dc->TextOut(rasterX, SurfaceHeight() - rasterY - 1, text);
    dc->SetRasterOp(saved);
}

void Draw3DGDI::SelectCurrentFont()
{
    plat::DrawingContext* dc = Context();
    const int slot = st.currentFont;
    // An empty slot leaves the context's font as it is. Selecting before each use also covers a
    // context bound after SelectFont was called.
    if (dc && slot >= 0 && slot < kFontSlots && fonts[slot]) dc->SelectFont(*fonts[slot]);
}

int Draw3DGDI::GetTextExtent(const char* text)
{
    plat::DrawingContext* dc = Context();
    if (!dc || !text) return 0;
    SelectCurrentFont();
    plat::TextExtent extent;
    return dc->TextExtent(text, &extent) ? extent.width : 0;
}

int Draw3DGDI::CreateFont(const char* typeface, int height, int width, int weight, int style)
{
    // Slot 0 is a holding place. The new font becomes current through StoreFont(3) and then
    // SelectFont(3), for example.
    fonts[0] = MakeGuiFont(typeface, height, width, weight, style);
    return 1;
}

bool Draw3DGDI::SelectFont(int slot)
{
    // A refused slot leaves the current font unchanged. A valid one is recorded even with no
    // context bound.
    if (slot < 0 || slot >= kFontSlots || !fonts[slot]) return false;
    st.currentFont = slot;
    if (plat::DrawingContext* dc = Context()) dc->SelectFont(*fonts[slot]);
    return true;
}

bool Draw3DGDI::StoreFont(int slot)
{
    if (slot < 0 || slot >= kFontSlots || !fonts[0]) return false;
    if (slot != 0) {
        // The font moves out of slot 0, so a second StoreFont fails until CreateFont has run
        // again.
        fonts[slot] = fonts[0];
        fonts[0].reset();
    }
    return true;
}

void Draw3DGDI::SetClipRect(const DrawRect& r)
{
    plat::DrawingContext* dc = Context();
    // With no context bound, the stored overlay rectangle is left unchanged too.
    if (!dc) return;
    st.overlay = r;
    const int h = SurfaceHeight();
    dc->SetClip(r.left, h - r.bottom, r.right, h - r.top);
}
