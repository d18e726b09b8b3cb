/*
 * Gives targets, cameras and lights what sets them apart from a plain element: markers in the
 * scene, edit dialogs, bounds, saved states and extra animated channels. Drawing starts with
 * BeginDraw, draws the marker with clay off, takes the element's scale out again and ends in
 * FinishDraw, which draws the children and pops the matrix; once BeginDraw succeeds, FinishDraw
 * must be reached. Channel lookups try a kind's own rows before Element's table. A camera also
 * passes its eye, aim and field of view to the project's viewpoints, and a light keeps a packed
 * colour and its light parameters in step.
 */
#include "anim/scene/ElementKinds.h"

#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewProjection.h"
#include "draw/Widget.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "draw/EditKxDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSetupPass = 30;
// The pick mode in which a camera's handles register themselves; see DrawControl.
constexpr int32_t kPickCameraControl = 15;
// Lights use the marker numbers 2 to 4, from MarkerKind.
constexpr int kCameraMarker = 1;
constexpr int kTargetMarker = 5;

// Row r of the rotation matrix of q: the local axis r in world space.
Point3 AxisOf(const Quaternion& q, int r)
{
    Float4x4 m;
    q.ToMatrix(m);
    return {m.At(r, 0), m.At(r, 1), m.At(r, 2)};
}

// The marker is shown while cameras are shown and the element's layer is
// visible; in an element pick an element on a locked layer shows none.
bool MarkerShown(Element* e)
{
    if (!ShowCamera || !e->scene) return false;
    if (!e->scene->IsLayerVisible(e->layer)) return false;
    if (theDrawers.pickMode == kPickElements && e->scene->IsLayerLocked(e->layer)) return false;
    return true;
}

// The pane's clay flag is off while markers draw, so they keep their colours.
class ClayOff {
public:
    // The context is remembered at construction, so the destructor restores the same one even if
    // the scene's drawing view changes meanwhile. Without a scene or view nothing is touched.
    explicit ClayOff(Element* e) : context(e->scene ? e->scene->drawingView : nullptr)
    {
        // The old flag has to be saved before it is cleared; the comma keeps that order.
        if (context) saved = context->clay, context->clay = false;
    }
    ~ClayOff()
    {
        if (context) context->clay = saved;
    }

private:
    PassContext* context;
    bool saved = false;
};

// "Show Path" only while cameras show, for the duration of BeginDraw.
bool BeginDrawWithCameraPaths(Element* e, Draw3D* drawer, bool skipInvisible, int32_t pass)
{
    // The setting is global, so it is put back right after BeginDraw, whatever that returned,
    // before children or other elements draw.
    const bool savedPath = EditKxDisplay.showPath;
    EditKxDisplay.showPath = savedPath && ShowCamera;
    const bool begun = e->BeginDraw(drawer, skipInvisible, pass);
    EditKxDisplay.showPath = savedPath;
    return begun;
}

// The mesh is drawn in passes other than setup. The selection box needs the final pass, bounding
// boxes switched on, and an element that is highlighted or selected.
void DrawMarker(Element* e, Draw3D* drawer, int kind, bool skipInvisible, int32_t pass)
{
    if (pass != kSetupPass)
        if (SimpleSolid* mesh = GetMarkerMesh(kind)) mesh->Draw(drawer, skipInvisible ? 1 : 0, pass, false);
    if (pass == kFinalPass && theSceneViews->BoundingBoxes() && (e->highlighted || e->selected))
        DrawMarkerSelectionBox(drawer, kind, e->highlighted);
}

// Steps after the element's own drawing: children unscaled, pick record
// cleared in an element pick, matrix popped.
void FinishDraw(Element* e, Draw3D* drawer, int mode, int pass)
{
    // The children draw before the matrix is popped, so they are placed relative to this element.
    for (Element* child = e->firstChild; child; child = child->NextSibling()) child->Draw(drawer, mode, pass);
    if (theDrawers.pickMode == kPickElements) {
        drawer->CurrentPick().Clear();
        drawer->SetPickRecording(false);
    }
    drawer->PopMatrix();
}

// Bounds exist only while cameras are shown, matching what can be seen. On false the box has not
// been filled in here. The mesh is made for this call and freed on return.
bool MarkerBounds(int kind, float scale, float box[6], const Float4x4& matrix)
{
    if (!ShowCamera) return false;
    std::unique_ptr<SimpleSolid> mesh = MakeMarkerMesh(kind);
    if (!mesh) return false;
    if (scale != 1.0f) {
        Float4x4 scaled;
        // Sets the scale on the three axes; the other cells keep what a default Float4x4 holds.
        scaled.At(0, 0) = scaled.At(1, 1) = scaled.At(2, 2) = scale;
        Float4x4::Multiply(scaled, scaled, matrix);
        return mesh->BoundsUnderMatrix(box, scaled, false);
    }
    return mesh->BoundsUnderMatrix(box, matrix, false);
}

void Line(Draw3D* d, float x0, float y0, float z0, float x1, float y1, float z1)
{
    d->MoveTo(x0, y0, z0);
    d->LineTo(x1, y1, z1);
}

// Channel rows of a kind, looked up before the base table.
struct KindChannel {
    // A row with the name of a base channel would hide that channel, as these rows are searched
    // first.
    const char* name;
    int32_t type;
    ChannelApply apply;
    ChannelGet get;
    ChannelSet set;
};

// The row count is deduced from the array, so a table can grow without a change here.
template <size_t N>
const KindChannel* FindKindChannel(const KindChannel (&rows)[N], const char* name)
{
    if (!name) return nullptr;
    for (const KindChannel& c : rows)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// The casts to Camera are unchecked. They hold because these callbacks are handed out by Camera's
// own lookups.
void ApplyFov(Element* e, void*, TrackVariable* t, int32_t frame) { static_cast<Camera*>(e)->fieldOfView = t->GetFloatValue(frame); }
void GetFov(Element* e, void*, ChannelValue* v)
{
    v->type = CT_FLOAT;
    v->number = static_cast<Camera*>(e)->fieldOfView;
}
void SetFov(Element* e, void*, const ChannelValue& v) { static_cast<Camera*>(e)->fieldOfView = v.number; }
void ApplyActive(Element* e, void*, TrackVariable* t, int32_t frame) { static_cast<Camera*>(e)->active = t->GetBoolValue(frame); }
void GetActive(Element* e, void*, ChannelValue* v)
{
    v->type = CT_BOOL;
    v->flag = static_cast<Camera*>(e)->active ? 1 : 0;
}
void SetActive(Element* e, void*, const ChannelValue& v) { static_cast<Camera*>(e)->active = v.flag != 0; }

constexpr KindChannel kCameraChannels[] = {
    {"fov", CT_FLOAT, ApplyFov, GetFov, SetFov},
    {"active", CT_BOOL, ApplyActive, GetActive, SetActive},
};

// A colour travels as a point: x, y and z are red, green and blue on a scale of 0 to 255.
void ApplyColor(Element* e, void*, TrackVariable* t, int32_t frame)
{
    const Point3 p = t->GetPointValue(frame);
    static_cast<Light*>(e)->SetColorRGB(p.x, p.y, p.z);
}
void GetColor(Element* e, void*, ChannelValue* v)
{
    const Light* l = static_cast<Light*>(e);
    v->type = CT_POINT3;
    // Read back from the packed bytes, so fractions are lost: a red set to 127.9 comes back as
    // 127.
    v->point = {float(l->Red()), float(l->Green()), float(l->Blue())};
}
void SetColor(Element* e, void*, const ChannelValue& v) { static_cast<Light*>(e)->SetColorRGB(v.point.x, v.point.y, v.point.z); }

constexpr KindChannel kLightChannels[] = {
    {"color", CT_POINT3, ApplyColor, GetColor, SetColor},
};

// One search for the three callbacks: field says which member of the row to return. The base
// lookup runs only when the kind has no such row, and it then fills in out and type itself.
template <size_t N, typename Out, typename Base>
bool LookUp(const KindChannel (&rows)[N], const char* name, int32_t* type, Out* out, Out KindChannel::*field,
            Base base)
{
    if (const KindChannel* c = FindKindChannel(rows, name)) {
        if (type) *type = c->type;
        *out = c->*field;
        return true;
    }
    return base();
}

// The camera's channel controller of the name, made (keyed at frame 0 with
// the current value) when missing; the scene rebuilds its rows then.
Controller* FindOrMakeController(Element* e, const char* name)
{
    // A controller found is returned as it is. For a missing one the current value is read first
    // and becomes the key at frame 0, so callers must write the camera's field after this call.
    if (Controller* c = e->FindController(name)) return c;
    ChannelGet get = nullptr;
    int32_t type = 0;
    if (!e->GetChannelGetter(name, &type, &get)) return nullptr;
    ChannelValue current;
    get(e, nullptr, &current);
    Controller* c = e->NewChannelController(name, false, nullptr, 0);
    if (!c) return nullptr;
    // Frame 0 must exist before it can hold the initial key.
    if (c->track->length < 1) {
        c->track->SetLength(1);
        c->track->changed = true;
    }
    c->SetInitialKey(current);
    c->track->parent = e->summaryTrack.get();
    c->MarkKeyFrame(0);
    if (e->scene) e->scene->RebuildTrackRows();
    return c;
}

} // namespace

// ---- Target ----

void Target::Draw(Draw3D* drawer, int mode, int pass)
{
    // A nonzero mode asks for invisible parts to be skipped.
    const bool skipInvisible = mode != 0;
    // On failure the matrix is not popped and the children are not drawn.
    if (!BeginDraw(drawer, skipInvisible, pass)) return;
    // The root has no marker, but its children are drawn all the same.
    if (MarkerShown(this) && !isRoot) {
        ClayOff clay(this);
        DrawMarker(this, drawer, kTargetMarker, skipInvisible, pass);
    }
    // Takes the element's scale out again before the children draw: a scale of 2 is undone by 0.5.
    // A scale of 0 is left alone, as it can't be inverted.
    if (scale != 1.0f && scale != 0.0f) drawer->Scale(1.0 / scale, 1.0 / scale, 1.0 / scale);
    FinishDraw(this, drawer, mode, pass);
}

// Gives 1 only when the dialog ran with result 1; other results become 0.
int32_t Target::Edit(void*, int32_t, int32_t, int32_t) { return theElementDialogs->Run("EditTarget", this) == 1; }

bool Target::GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool, bool)
{
    if (isRoot) return false;
    return MarkerBounds(kTargetMarker, scale, box, matrix);
}

// ---- Camera ----

Camera::Camera() : Element(ELEMENT_CAMERA), control(theElementDialogs->MakeCameraControl())
{
    // With roll off, UpdateViews keeps the world's y axis as up.
    rollEnabled = false;
}

Camera::~Camera() = default;

// Copies the camera's number and field of view; the fields shared with other elements are not
// copied here. The constructor makes the new camera its own control.
Camera* Camera::Clone()
{
    auto* c = new Camera;
    c->fieldOfView = fieldOfView;
    c->cameraNumber = cameraNumber;
    return c;
}

int32_t Camera::Edit(void*, int32_t, int32_t, int32_t) { return theElementDialogs->Run("EditCamera", this) == 1; }

bool Camera::GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool, bool)
{
    return MarkerBounds(kCameraMarker, scale, box, matrix);
}

// The handle parts are numbered 7 to 9 and stored at 0 to 2, so part 8 is highlight[1]. Returns
// whether the flag changed; the control is told in either case.
bool Camera::SetOption(int32_t part, bool flag)
{
    if (part < 7 || part > 9) return false;
    bool& h = controlState.highlight[part - 7];
    const bool changed = h != flag;
    h = flag;
    if (control) control->SetPartFlag(part, flag);
    return changed;
}

// The range test comes first and guards the array index.
bool Camera::GetOption(int32_t part) { return part >= 7 && part <= 9 && controlState.highlight[part - 7]; }

// Works as SetOption does, but on the active flags, which are kept here and not passed to the
// control.
bool Camera::SetWidgetPartActive(int32_t part, bool flag)
{
    if (part < 7 || part > 9) return false;
    bool& a = controlState.active[part - 7];
    const bool changed = a != flag;
    a = flag;
    return changed;
}

bool Camera::IsWidgetPartActive(int32_t part) { return part >= 7 && part <= 9 && controlState.active[part - 7]; }

// Must agree with the three lookups below: a name found here has to have its callbacks there.
bool Camera::FindChannel(const char* name, int32_t* type)
{
    if (const KindChannel* c = FindKindChannel(kCameraChannels, name)) {
        if (type) *type = c->type;
        return true;
    }
    return Element::FindChannel(name, type);
}

bool Camera::GetChannelApplier(const char* name, int32_t* type, ChannelApply* out)
{
    return LookUp(kCameraChannels, name, type, out, &KindChannel::apply,
                  [&] { return Element::GetChannelApplier(name, type, out); });
}

bool Camera::GetChannelGetter(const char* name, int32_t* type, ChannelGet* out)
{
    return LookUp(kCameraChannels, name, type, out, &KindChannel::get,
                  [&] { return Element::GetChannelGetter(name, type, out); });
}

bool Camera::GetChannelSetter(const char* name, int32_t* type, ChannelSet* out)
{
    return LookUp(kCameraChannels, name, type, out, &KindChannel::set,
                  [&] { return Element::GetChannelSetter(name, type, out); });
}

std::unique_ptr<ElementTempState> Camera::MakeTempState() { return std::make_unique<CameraTempState>(this); }

CameraTempState::CameraTempState(Camera* camera)
    : ElementTempState(camera), fieldOfView(camera->fieldOfView), active(camera->active)
{
}

// The element must be a camera, as the cast is unchecked. The base part is restored first, then
// the two camera fields.
bool CameraTempState::Restore(Scene* scene, Element* element)
{
    ElementTempState::Restore(scene, element);
    auto* c = static_cast<Camera*>(element);
    c->fieldOfView = fieldOfView;
    c->active = active;
    return true;
}

// Copies the camera's placement and lens into the viewpoints of the current view set, then has the
// panes updated. Without a project it does nothing.
void Camera::UpdateViews()
{
    Project* project = CurrentProject;
    if (!project) return;
    const Point3 eye = GetWorldPosition();
    Point3 at;
    if (facesTarget && target)
        at = target->GetWorldPosition();
    else {
        // With no target to face, the aim is a point 500 units along the camera's own z axis: an
        // eye at the origin looking along z aims at (0, 0, 500).
        const Point3 z = AxisOf(worldOrientation, 2);
        at = {eye.x + 500.0f * z.x, eye.y + 500.0f * z.y, eye.z + 500.0f * z.z};
    }
    // Keeps the half angle between 0.5 and 85 degrees, so the tangent is neither zero nor near its
    // pole. The camera's own field is not changed.
    const float fov = std::clamp(fieldOfView, 1.0f, 170.0f);
    // Dividing by 360 halves the angle while turning it into radians: 90 degrees gives tan 45, so
    // the cotangent is 1.
    const float cot = float(1.0 / std::tan(double(fov) * M_PI / 360.0));
    const Point3 up = rollEnabled ? AxisOf(worldOrientation, 1) : Point3{0.0f, 1.0f, 0.0f};
    const int32_t set = theSceneViews->CurrentViewSet();
    // The viewpoints differ only in where they stand. Both eyes share the camera's centre, so
    // their lines of sight meet there.
    const auto place = [&](ViewParams* v, const Point3& from) {
        v->eyepoint = from;
        v->center = at;
        v->up = up;
        v->fov = fov;
        v->fovCot = cot;
    };
    ViewParams* v = nullptr;
    if ((set == 6 || set == 7) && project->GetViewpoint(&v, set, VIEW_CAMERA)) place(v, eye);
    if (set == 1 || set == 4 || set == 5 || set == 6 || set == 7) {
        Point3 h{at.x - eye.x, 0.0f, at.z - eye.z};
        const float squared = h.x * h.x + h.z * h.z;
        // Looking straight up or down leaves almost no horizontal direction. It is then not
        // normalised, which avoids a division by zero, and the two eyes practically coincide.
        if (squared > 1e-20f) {
            const float k = 1.0f / std::sqrt(squared);
            h = {h.x * k, 0.0f, h.z * k};
        }
        // Left is the side to the left of the line of sight seen from above.
        const Point3 s{-h.z * 10.0f, 0.0f, h.x * 10.0f};
        // Looking along z, h is (0, 0, 1) and s is (-10, 0, 0): the left eye stands at x + 10, the
        // right at x - 10, so they are 20 units apart.
        if (project->GetViewpoint(&v, set, VIEW_LEFT_EYE)) place(v, {eye.x - s.x, eye.y, eye.z - s.z});
        if (project->GetViewpoint(&v, set, VIEW_RIGHT_EYE)) place(v, {eye.x + s.x, eye.y, eye.z + s.z});
    }
    theSceneViews->UpdatePanes();
}

// Shifts the whole fov curve, as SetPosition does for positions: from 40 to 50 degrees the keys
// gain 10. The difference must be taken before the field is overwritten.
void Camera::SetFieldOfView(float degrees)
{
    if (Controller* c = FindController("fov")) {
        ControllerEditScope undo(this, "fov");
        c->track->OffsetKeys(degrees - fieldOfView);
        c->track->Recompute();
    }
    fieldOfView = degrees;
}

// Sets one key and leaves the others. On a camera without a fov curve the old value is first keyed
// at frame 0. If no controller can be made, the field of view stays as it was.
void Camera::KeyFieldOfView(int32_t frame, float degrees)
{
    ControllerEditScope undo(this, "fov");
    Controller* c = FindOrMakeController(this, "fov");
    if (!c) return;
    if (frame >= c->track->length) c->track->SetLength(frame + 1);
    c->track->SetKey(frame, degrees, true);
    c->MarkKeyFrame(frame);
    fieldOfView = degrees;
}

// Makes the camera active from frame 0. A controller made here first holds the present flag at
// that frame, and the key set below replaces it.
void Camera::KeyActiveAtStart()
{
    ControllerEditScope undo(this, "active");
    Controller* c = FindOrMakeController(this, "active");
    if (!c) return;
    // A controller that already existed may have an empty track, which FindOrMakeController does
    // not lengthen.
    if (c->track->length < 1) {
        c->track->SetLength(1);
        c->track->changed = true;
    }
    c->SetBoolKey(0, 1);
    c->MarkKeyFrame(0);
    active = true;
}

void Camera::Draw(Draw3D* drawer, int mode, int pass)
{
    const bool skipInvisible = mode != 0;
    if (!BeginDrawWithCameraPaths(this, drawer, skipInvisible, pass)) return;
    bool showMarker = MarkerShown(this);
    {
        // The block ends before FinishDraw, so the children draw with the pane's clay flag
        // restored.
        ClayOff clay(this);
        PassContext* view = scene ? scene->drawingView : nullptr;
        // The camera a pane looks through would stand in its own picture, so its marker is left
        // out.
        if (view && theSceneViews->LooksThrough(view) == this) {
            showMarker = false;
        } else if (view && view->view && theSceneViews->ViewType(view) == VIEW_CAMERA) {
            // A camera at the pane's eye is not drawn.
            const Point3 p = GetWorldPosition();
            // Takes the camera's position into the pane's view space, where the eye is the origin.
            // The test is on the squared distance, so 0.1 means closer than about 0.32 units.
            const Float4x4& m = view->view->modelView;
            const float x = p.x * m.At(0, 0) + p.y * m.At(1, 0) + p.z * m.At(2, 0) + m.At(3, 0);
            const float y = p.x * m.At(0, 1) + p.y * m.At(1, 1) + p.z * m.At(2, 1) + m.At(3, 1);
            const float z = p.x * m.At(0, 2) + p.y * m.At(1, 2) + p.z * m.At(2, 2) + m.At(3, 2);
            if (x * x + y * y + z * z < 0.1f) showMarker = false;
        }
        if (showMarker) DrawMarker(this, drawer, kCameraMarker, skipInvisible, pass);
        // Done before the frustum and handles, so their sizes don't depend on the camera's scale.
        if (scale != 1.0f && scale != 0.0f) drawer->Scale(1.0 / scale, 1.0 / scale, 1.0 / scale);
        if (pass == kFinalPass && showMarker && selected) {
            const float savedWidth = drawer->GetLineWidth();
            drawer->SetLineWidth(theDrawers.lineWidth);
            DrawFrustum(drawer);
            if (theSceneViews->CurrentTool() == SCENE_TOOL_MOVE) DrawControl(drawer);
            // The width goes back as a whole number: 1.5 returns as 1.
            drawer->SetLineWidth(float(int(savedWidth)));
        }
    }
    FinishDraw(this, drawer, mode, pass);
}

// Draws the near rectangle, the four edges to the far plane and a small cross at the distance of
// interest. It works in the camera's own space, looking along z.
void Camera::DrawFrustum(Draw3D* d)
{
    const bool lit = d->GetState().lighting;
    d->SetLighting(false);
    // The tangent of half the angle is the half width at distance 1. At 90 degrees with near 10
    // and aspect 0.75 the near rectangle reaches 10 sideways and 7.5 up and down.
    const float t = float(std::tan(double(fieldOfView) * M_PI / 360.0));
    const float a = theSceneViews->OutputAspect();
    const float n = d->GetState().perspectiveNear, f = d->GetState().perspectiveFar;
    d->SetColourRGB(0x00FF00);
    const float nx = n * t, ny = n * t * a, fx = f * t, fy = f * t * a;
    // The corners run round the rectangle, so joining each to the next, with the last back to the
    // first, closes it.
    const float cx[4] = {-1, -1, 1, 1}, cy[4] = {-1, 1, 1, -1};
    for (int i = 0; i < 4; i++) {
        const int j = (i + 1) % 4;
        Line(d, cx[i] * nx, cy[i] * ny, n, cx[j] * nx, cy[j] * ny, n);
        Line(d, cx[i] * nx, cy[i] * ny, n, cx[i] * fx, cy[i] * fy, f);
    }
    // Without a pane to ask, it uses the 500 units that UpdateViews uses for a camera with no
    // target.
    const float dist = scene && scene->drawingView ? theSceneViews->InterestDistance(scene->drawingView) : 500.0f;
    Line(d, -5, 0, dist, 5, 0, dist);
    Line(d, 0, -5, dist, 0, 5, dist);
    d->SetLighting(lit);
}

void Camera::DrawControl(Draw3D* d)
{
    const bool lit = d->GetState().lighting;
    d->SetLighting(false);
    PassContext* view = scene ? scene->drawingView : nullptr;
    // The size below is reckoned in pixels; this factor turns it into scene units at the camera,
    // so the handles keep their size on screen near or far.
    const float u = view ? theSceneViews->PixelSize(view, GetWorldPosition()) : 1.0f;
    const int32_t h = view && view->view ? view->view->Height() : 0;
    // A fifth of the pane's height, held between 100 and 200: a height of 800 gives 160, and 1000
    // or more gives 200.
    float size = h < 500 ? 100.0f : float(std::min(h / 5, 200));
    if (theSceneViews->ManualBackground()) size *= 0.667f;
    const float radius = size * u * 0.5f;
    // The control is resized only when the radius differs from the last one drawn.
    if (radius != controlState.radius) {
        controlState.radius = radius;
        controlState.changed = true;
        if (control) control->Resize(radius);
    }
    const bool controlPick = theDrawers.pickMode == kPickCameraControl;
    // The owner is set for the length of the pick pass and cleared below, so ordinary drawing
    // leaves no owner behind.
    if (controlPick) controlState.owner = this, controlState.pickKind = kPickCameraControl;
    if (control) {
        // Only in its own pass do the handles name the camera and their part.
        if (controlPick) control->SetPickOwner(kPickCameraControl, this);
        control->DrawAndDrag(d, view ? view->view : nullptr);
        if (controlPick) control->SetPickOwner(0, nullptr);
    }
    if (controlPick) controlState.owner = nullptr, controlState.pickKind = 0;
    d->SetLighting(lit);
}

// ---- Light ----

Light::Light() : Element(ELEMENT_LIGHT)
{
    // A unit quaternion for a quarter turn. A light's direction comes from its z axis, so this
    // sets where a new light points.
    orientation = Quaternion{0.70710677f, 0.0f, 0.0f, 0.70710677f};
    rollEnabled = false;
    // 204 of 255 is a brightness of 0.8 in the light parameters.
    SetColorRGB(204.0f, 204.0f, 204.0f);
}

Light* Light::Clone()
{
    auto* l = new Light;
    l->lightIndex = lightIndex;
    l->parameters.Assign(parameters);
    // The packed colour must go along with the parameters, which hold the same colour as
    // fractions.
    l->color = color;
    return l;
}

int32_t Light::Edit(void*, int32_t, int32_t, int32_t) { return theElementDialogs->Run("EditLight", this) == 1; }

// Takes a colour already packed and derives the fractions from its bytes, so the two forms agree.
void Light::SetColor(uint32_t packed)
{
    color = packed;
    parameters.color = {Red() / 255.0f, Green() / 255.0f, Blue() / 255.0f};
}

void Light::SetColorRGB(float red, float green, float blue)
{
    // The first clamp keeps the value in a range that fits an int32_t, as converting a larger
    // float is undefined. Then 127.9 becomes 127, 300 becomes 255 and -5 becomes 0.
    const auto byte = [](float v) { return uint32_t(std::clamp(int32_t(std::trunc(std::clamp(v, -1e6f, 1e6f))), 0, 255)); };
    // Red is the lowest byte and the top byte is full: 204 for all three gives 0xFFCCCCCC.
    color = byte(red) | byte(green) << 8 | byte(blue) << 16 | 0xFF000000u;
    parameters.color = {Red() / 255.0f, Green() / 255.0f, Blue() / 255.0f};
}

// Kinds other than infinite and local share marker 4. Drawing and bounds both ask here, so they
// use the same shape.
int Light::MarkerKind() const
{
    if (parameters.kind == LIGHT_INFINITE) return 2;
    if (parameters.kind == LIGHT_LOCAL) return 3;
    return 4;
}

// The controllers go first, since they may turn the light and the direction is worked out from its
// orientation.
void Light::Evaluate(int32_t frame)
{
    ApplyControllers(controllers, frame);
    EvaluatePosition(frame);
}

// The base call must come before worldOrientation is read. An infinite light stores the opposite
// of its z axis, other kinds the axis itself.
void Light::EvaluatePosition(int32_t frame)
{
    Element::EvaluatePosition(frame);
    Point3 d = AxisOf(worldOrientation, 2);
    if (parameters.kind == LIGHT_INFINITE) d = {-d.x, -d.y, -d.z};
    d.Normalize();
    parameters.direction = d;
}

// The flag is kept in the element and in the parameters, and both must match. Returns the new
// flag, not whether it changed.
bool Light::SetFlag2(bool flag)
{
    parameters.castShadow = flag;
    return castsShadows = flag;
}

bool Light::GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool, bool)
{
    return MarkerBounds(MarkerKind(), scale, box, matrix);
}

bool Light::FindChannel(const char* name, int32_t* type)
{
    if (const KindChannel* c = FindKindChannel(kLightChannels, name)) {
        if (type) *type = c->type;
        return true;
    }
    return Element::FindChannel(name, type);
}

bool Light::GetChannelApplier(const char* name, int32_t* type, ChannelApply* out)
{
    return LookUp(kLightChannels, name, type, out, &KindChannel::apply,
                  [&] { return Element::GetChannelApplier(name, type, out); });
}

bool Light::GetChannelGetter(const char* name, int32_t* type, ChannelGet* out)
{
    return LookUp(kLightChannels, name, type, out, &KindChannel::get,
                  [&] { return Element::GetChannelGetter(name, type, out); });
}

bool Light::GetChannelSetter(const char* name, int32_t* type, ChannelSet* out)
{
    return LookUp(kLightChannels, name, type, out, &KindChannel::set,
                  [&] { return Element::GetChannelSetter(name, type, out); });
}

// The color channel runs to 255 instead of 1; NewChannelController stores this factor in the
// controller.
float Light::GetChannelScale(const char* name) { return name && std::strcmp(name, "color") == 0 ? 255.0f : 1.0f; }

std::unique_ptr<ElementTempState> Light::MakeTempState() { return std::make_unique<LightTempState>(this); }

LightTempState::LightTempState(Light* light) : ElementTempState(light) { parameters.Assign(light->parameters); }

bool LightTempState::Restore(Scene* scene, Element* element)
{
    ElementTempState::Restore(scene, element);
    static_cast<Light*>(element)->parameters.Assign(parameters);
    return true;
}

void Light::Draw(Draw3D* drawer, int mode, int pass)
{
    const bool skipInvisible = mode != 0;
    if (!BeginDrawWithCameraPaths(this, drawer, skipInvisible, pass)) return;
    drawer->SetCastShadows(false);
    {
        ClayOff clay(this);
        const bool showMarker = MarkerShown(this);
        if (showMarker) DrawMarker(this, drawer, MarkerKind(), skipInvisible, pass);
        if (scale != 1.0f && scale != 0.0f) drawer->Scale(1.0 / scale, 1.0 / scale, 1.0 / scale);
        // The range display is the GL views' alone.
        if (pass == kFinalPass && showMarker && selected && drawer == theDrawers.screenDrawer &&
            theDrawers.openGLDrawing && theDrawers.pickMode == 0)
            DrawRange(drawer);
    }
    FinishDraw(this, drawer, mode, pass);
}

// Shows how far a selected light reaches, along its own z axis: nothing for a local light, a line
// of 1000 units for an infinite one, and an inner and outer cone for the rest.
void Light::DrawRange(Draw3D* d)
{
    if (parameters.kind == LIGHT_LOCAL) return;
    if (parameters.kind == LIGHT_INFINITE) {
        d->SetColourRGB(0x00FF00);
        Line(d, 0, 0, 0, 0, 0, 1000);
        return;
    }
    const float r1 = parameters.innerRadius, r2 = parameters.outerRadius;
    // The angles are measured from the axis to the cone's side, so they are not halved as a
    // camera's is: at 45 degrees the tangent is 1 and the circle's radius equals its distance.
    const float t1 = float(std::tan(double(parameters.spotInnerAngle) * M_PI / 180.0));
    const float t2 = float(std::tan(double(parameters.spotOuterAngle) * M_PI / 180.0));
    float c[12], s[12];
    // Twelve directions 30 degrees apart, worked out once for the circles, cone lines and fans.
    for (int i = 0; i < 12; i++) {
        const double a = double(i) / 12.0 * 2.0 * M_PI;
        c[i] = float(std::cos(a)), s[i] = float(std::sin(a));
    }
    const auto circle = [&](float at, float radius) {
        // Starts at the last point, so the loop from 0 to 11 closes the circle.
        d->MoveTo(c[11] * radius, s[11] * radius, at);
        for (int i = 0; i < 12; i++) d->LineTo(c[i] * radius, s[i] * radius, at);
    };
    const auto cone = [&](uint32_t colour, float t) {
        d->SetColourRGB(colour);
        for (int i = 0; i < 12; i++) Line(d, 0, 0, 0, c[i] * r2 * t, s[i] * r2 * t, r2);
        circle(r1, r1 * t);
        circle(r2, r2 * t);
    };
    d->SetColourRGB(0xFFFFFF);
    Line(d, 0, 0, 0, 0, 0, r2);
    cone(0x00FF00, t1);
    cone(0x008000, t2);
    const auto fan = [&](float alpha, float t) {
        d->SetColour4f(1.0f, 1.0f, 1.0f, alpha);
        d->Begin(DRAW_TRIANGLES);
        for (int i = 0; i < 12; i++) {
            // The point before i; adding 11 instead of taking 1 away keeps it from going negative,
            // so 0 pairs with 11.
            const int j = (i + 11) % 12;
            d->Vertex(0, 0, 0);
            d->Vertex(c[j] * r2 * t, s[j] * r2 * t, r2);
            d->Vertex(c[i] * r2 * t, s[i] * r2 * t, r2);
        }
        d->End();
    };
    // The see-through sides come after the lines. Depth writing is off meanwhile, so the fans
    // don't hide each other or what is drawn later behind them; its former state is put back,
    // while blending is simply switched off.
    d->SetBlend(true);
    const bool depth = d->GetState().depthWrite;
    d->SetDepthWrite(false);
    fan(0.1f, t1);
    fan(0.05f, t2);
    d->SetDepthWrite(depth);
    d->SetBlend(false);
}
