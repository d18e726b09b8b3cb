// The scene on a drawer: per-view background, fog, lighting and shadows
// around the pass loop, the elements and the ground grid in each pass, the
// picks of the scene editor's tools, and the guarantee of a camera with the
// cameras' "active" channels.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/Material.h"
#include "draw/ViewOverlays.h"
#include "draw/ViewProjection.h"
#include "mesh/CheckerFloor.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/ViewParams.h"

#include <algorithm>
#include <memory>

namespace {

// Pick kinds handed to BeginPick and held in theDrawers.pickMode during the pick's draw. With
// kPickParts the callers read the hit's indexWord as the part; with kPickWhole they use only the
// object.
constexpr int32_t kPickParts = 7;
constexpr int32_t kPickWhole = 8;

// Gates two things in DrawInPasses: only these views get the background, and only these hide the
// camera objects.
bool IsCameraOrEye(int32_t type) { return type == VIEW_CAMERA || type == VIEW_LEFT_EYE || type == VIEW_RIGHT_EYE; }

// The program's grid spacing in scenes.
float CurrentGridSpacing() { return ProgramGridSettings.sceneSpacing; }

// A pick on the picking drawer: made current, set up for the view, begun, the
// scene drawn, and the previous drawer back at the end.
class PickPass {
public:
    // Construction already performs the first pick, so the hits can be read as soon as the object
    // exists. They are read from the picking drawer, so take what you need from them before this
    // object goes out of scope.
    PickPass(Scene* scene, ViewProjection* view, int32_t kind, int32_t x, int32_t y, int32_t margin,
             int32_t capacity)
        : scene(scene), view(view), kind(kind), x(x), y(y), capacity(capacity)
    {
        // The role has to change before Run, because RunRect draws on theDrawers.current.
        savedRole = SetDrawerRole(ROLE_PICKING);
        Run(margin);
    }
    ~PickPass()
    {
        theDrawers.pickMode = 0;
        SetDrawerRole(savedRole);
    }
    // A copy would reset the pick mode and restore the drawer role a second time, so copying is
    // ruled out.
    PickPass(const PickPass&) = delete;
    PickPass& operator=(const PickPass&) = delete;

    // The margin is in each direction from the point: x = 100 with margin 4 gives a rectangle from
    // 96 to 104. Callers use a second Run with a larger margin to retry a missed pick.
    void Run(int32_t margin) { RunRect({x - margin, y - margin, x + margin, y + margin}); }
    void RunRect(DrawRect rect)
    {
        // With no current drawer nothing is picked, which is why callers test Drawer() before
        // walking the hits.
        Draw3D* drawer = theDrawers.current;
        if (!drawer) return;
        ViewProjection::SetupDrawer(view, drawer, 0);
        BeginPick(kind, x, y, capacity, rect);
        // Left set after the draw, so it still holds while the caller evaluates the hits; the
        // destructor clears it.
        theDrawers.pickMode = kind;
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = view;
        context.drawnDocument = scene;
        // The pick goes through the same DrawInPasses as a visible draw, with the view's shading
        // as the mode, or 0 without a view.
        scene->DrawInPasses(drawer, &context, view ? view->shading : 0);
    }
    Draw3D* Drawer() const { return theDrawers.current; }

private:
    Scene* scene;
    ViewProjection* view;
    int32_t kind, x, y, capacity;
    int savedRole = 0;
};

// Hits on hidden or locked items, by their own flags or their layer's.
bool Unusable(Scene* scene, const PickHit& hit)
{
    auto* item = static_cast<Animatable*>(hit.object);
    // A hit that carries no object counts as unusable too, so the flags below are never read
    // through a null pointer.
    if (!item) return true;
    return item->hidden || item->locked || scene->IsLayerLocked(item->layer) || !scene->IsLayerVisible(item->layer);
}

// Marks hits in place and leaves their count and order alone, so it has to run after the draw and
// before the best hit is chosen. With skipSelected, items that are already selected are marked as
// well.
void SkipUnusable(Scene* scene, Draw3D* drawer, bool skipSelected)
{
    PickHit* hits = drawer->GetPickHits();
    for (int i = 0; i < drawer->GetPickHitCount(); i++) {
        auto* item = static_cast<Animatable*>(hits[i].object);
        if (Unusable(scene, hits[i]) || (skipSelected && item && item->selected)) hits[i].skip = 1;
    }
}

} // namespace

// Mixes each of the three low bytes separately, with fogPercent as the weight of the fog colour.
// At 25 percent, a fog byte of 200 over a colour byte of 100 gives (200 * 25 + 100 * 75) / 100 =
// 125. The top byte of the result is zero, whatever the input had there.
uint32_t Scene::BlendFogColor(uint32_t colour) const
{
    const int32_t p = fogPercent;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t c = int32_t((colour >> shift) & 0xFF), f = int32_t((fogColour >> shift) & 0xFF);
        out |= uint32_t((f * p + c * (100 - p)) / 100 & 0xFF) << shift;
    }
    return out;
}

// Everything temporary is set up before EditableScreen::DrawInPasses and put back after it: light
// level, ambient, ShowCamera and ShowAxes. drawingView is valid only during this call and is null
// again afterwards, so do not add an early return below this point without restoring them.
void Scene::DrawInPasses(Draw3D* drawer, PassContext* context, int mode)
{
    if (!drawer) return;
    drawingView = context;
    const float savedLight = drawer->GetLightLevel(), savedAmbient = drawer->GetAmbient();
    const int32_t viewType = context ? theSceneViews->ViewType(context) : VIEW_PERSPECTIVE;
    if (mode == 1 || mode == 2) {
        // The camera's values matter only to the background. Without an active camera, the
        // BackgroundCamera keeps its defaults apart from the image aspect.
        if ((background.image || background.panorama || background.cubeMap) && IsCameraOrEye(viewType)) {
            BackgroundCamera camera;
            if (Camera* c = GetActiveCamera()) {
                camera.position = c->GetWorldPosition();
                camera.orientation = c->GetOrientation();
                camera.scale = c->scale;
                camera.fieldOfView = c->fieldOfView;
            }
            camera.imageAspect = theSceneViews->OutputAspect();
            background.Draw(drawer, camera);
        }
        if (viewType == VIEW_CAMERA && fogOn && theSceneViews->FogPreference(context)) {
            drawer->SetFogRange(fogStart, fogEnd);
            // The fog colour gets a full top byte here, whatever fogColour holds there.
            drawer->SetFogColour(fogColour | 0xFF000000u);
            drawer->SetFogDensityPercent(fogPercent);
            drawer->SetFogOption(fogRadial);
            drawer->SetFog(true);
        }
        float light = lighting.lightLevel, ambient = lighting.ambientLevel;
        // The project's lighting replaces both values together, and only if there is a project;
        // otherwise the scene's own values stay.
        if (lighting.useProjectDefault && project)
            light = project->lighting.intensity, ambient = project->lighting.ambientIntensity;
        drawer->SetLightLevel(light);
        drawer->SetAmbient(ambient);
        // The scene's lights are set up only when the views are not asking for default lighting.
        if (!theSceneViews->UseDefaultLighting()) Element::SetupLightsInTree(drawer, root);
    }
    // The floor mesh is kept between draws and made again only when it is missing or the spacing
    // differs from the one it was made with. Comparing the floats exactly works because
    // groundGridSpacing is a plain copy of the setting.
    if (groundGrid && (!groundGridMesh || groundGridSpacing != CurrentGridSpacing())) {
        // The floor's cells are the grid spacing's.
        const float savedCell = theGridOptions.floorCellSize;
        // The cell size is a shared option, so it is swapped just for the making of the mesh and
        // then put back for its other users.
        theGridOptions.floorCellSize = CurrentGridSpacing();
        groundGridMesh = MakeCheckerFloor(gridMaterials[0].get(), gridMaterials[1].get());
        theGridOptions.floorCellSize = savedCell;
        groundGridSpacing = CurrentGridSpacing();
    }
    const bool savedCamera = ShowCamera, savedAxes = ShowAxes;
    if (IsCameraOrEye(viewType)) ShowCamera = false;
    // Axes can only be turned off here, never on: they stay shown if they already were and bones
    // are shown too.
    ShowAxes = ShowAxes && SceneDisplay.showBones;
    drawer->SetDepthEpsilon(shadowBias);
    EditableScreen::DrawInPasses(drawer, context, mode);
    // An engine tracing its own shadows has no use for the volumes; the
    // lights stay dirty, so the next engine that wants them builds them.
    if (context && theSceneViews->ShadowsPreference(context) && (mode == 1 || mode == 2) &&
        !drawer->TracesOwnShadows()) {
        // The lists are built once per change and reused by later draws. Every element first gets
        // lists for lightCount lights, and only then is each light's shadow built over the whole
        // tree, so the allocation walk must finish before the loop. A number with no light behind
        // it is passed over.
        if (lightsDirty) {
            ForEachElement(
                root,
                [](Element* e, void* count, void*) { return e->AllocShadowDrawLists(*static_cast<int32_t*>(count)), 0; },
                &lightCount, nullptr);
            for (int32_t i = 0; i < lightCount; i++)
                if (Light* l = FindLight(root, i)) Element::BuildShadowListsForLight(l, root);
            lightsDirty = false;
        }
        // The shadow lists are drawn after the base class has finished its pass loop, with the
        // last pass as their pass number.
        Animatable::TreeDrawDrawLists(root, drawer, mode, kLastDrawPass);
    }
    ShowCamera = savedCamera;
    ShowAxes = savedAxes;
    drawer->SetLightLevel(savedLight);
    drawer->SetAmbient(savedAmbient);
    drawingView = nullptr;
}

uint32_t Scene::PreparedPasses(Draw3D* drawer) const
{
    uint32_t passes = EditableScreen::PreparedPasses(drawer);
    if (!drawer || !groundGrid) return passes;
    // The floor is no item, but draws in each pass with them, in the passes
    // of its two materials.
    const bool soft = drawer->IsSoftDrawer();
    // The masks are OR-ed onto those of the elements, so a pass needed by just the floor is still
    // included. A soft drawer uses passMaskB, other drawers passMaskA.
    for (const auto& material : gridMaterials)
        if (material) passes |= static_cast<uint32_t>(soft ? material->passMaskB : material->passMaskA);
    return passes;
}

// Called for one pass at a time. The floor is drawn last and takes shadows without casting any;
// its mesh is made in DrawInPasses, so a null mesh simply means no floor yet.
void Scene::Draw(Draw3D* drawer, int mode, int pass)
{
    for (Element* e = root; e; e = e->NextSibling()) e->Draw(drawer, mode, pass);
    if (groundGrid && groundGridMesh) {
        drawer->SetCastShadows(false);
        drawer->SetReceiveShadows(true);
        groundGridMesh->Draw(drawer, mode, pass, false);
    }
}

// Returns true only if a camera had to be made, so a caller can tell that the scene has changed.
// The new camera is made active and looks from the eye point at a spot 20 units above the origin.
bool Scene::EnsureCamera()
{
    if (GetActiveCamera()) return false;
    cameraSwitching = false;
    // Held until the scene takes it: setting its values allocates, and a
    // failure there (a read running out of memory) must not leak it.
    auto camera = std::make_unique<Camera>();
    const Point3 eye{150.0f, 100.0f, 200.0f};
    Quaternion q;
    q.SetLookAt(eye, {0.0f, 20.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    camera->SetPositionValue(eye);
    camera->SetOrientationValue(q);
    camera->active = true;
    // From here the scene owns the camera, and the unique_ptr no longer frees it.
    AddElement(camera.release());
    return true;
}

// Adds an "active" channel to every camera that lacks one, or with remove deletes those channels,
// and sets cameraSwitching to match. The cameras are gathered first, so the tree walk is over
// before any controller or track row changes.
void Scene::SetupCameraSwitching(bool remove)
{
    std::vector<Camera*> cameras;
    ForEachElement(
        root,
        [](Element* e, void* list, void*) {
            if (e->kind == ELEMENT_CAMERA && !e->isRoot)
                static_cast<std::vector<Camera*>*>(list)->push_back(static_cast<Camera*>(e));
            return 0;
        },
        &cameras, nullptr);
    if (!remove) {
        for (Camera* c : cameras) {
            if (c->FindController("active")) continue;
            Controller* made = c->NewChannelController("active", false, nullptr, 0);
            if (!made) continue;
            // The key at frame 0 needs a track of at least one frame.
            if (made->track->length < 1) {
                made->track->SetLength(1);
                made->track->changed = true;
            }
            // The first key repeats the camera's present state, so adding the channel does not by
            // itself change which camera is active.
            made->SetBoolKey(0, c->active ? 1 : 0);
            made->track->changed = made->track->needsRecompute = true;
        }
        cameraSwitching = true;
    } else {
        for (Camera* c : cameras)
            if (c->FindController("active")) {
                c->DeleteController("active");
                RebuildTrackRows();
            }
        cameraSwitching = false;
    }
}

// ---- Picks ----

Element* Scene::PickElement(ViewProjection* view, int32_t x, int32_t y)
{
    PickPass pick(this, view, kPickWhole, x, y, 4, 64);
    PickHit* hit = ChooseBestPickHit(1, 0.0f);
    return hit ? static_cast<Element*>(static_cast<Animatable*>(hit->object)) : nullptr;
}

bool Scene::PickElementPart(ViewProjection* view, int32_t x, int32_t y, int32_t* part, Animatable** item,
                            bool skipSelected, bool bonePass)
{
    const int32_t savedStyle = EditKxDisplay.drawStyle;
    const bool savedBones = SceneDisplay.showBones, savedBonePick = SceneDisplay.bonePick;
    // The draw style and bone settings are shared by all drawing, so they are changed for this
    // pick and restored below. A bone pass hides the normal bones and turns bonePick on instead.
    EditKxDisplay.drawStyle = 2;
    if (bonePass) SceneDisplay.showBones = false, SceneDisplay.bonePick = true;
    PickHit* hit = nullptr;
    {
        PickPass pick(this, view, kPickParts, x, y, 4, 128);
        // skipSelected counts only in a bone pass; a normal pass ignores it.
        if (Draw3D* d = pick.Drawer()) SkipUnusable(this, d, bonePass && skipSelected);
        hit = ChooseBestPickHit(1, 0.0f);
        if (hit) {
            // The hit is read inside the block, while the picking drawer is still current. After
            // it, the pointer serves only for the null test. On a miss, part and item keep the
            // caller's values.
            if (part) *part = hit->indexWord;
            if (item) *item = static_cast<Animatable*>(hit->object);
        }
    }
    EditKxDisplay.drawStyle = savedStyle;
    SceneDisplay.showBones = savedBones, SceneDisplay.bonePick = savedBonePick;
    return hit != nullptr;
}

// Picks twice at the same point, once for bones and once normally, and then decides. A normal hit
// on a selected item wins; a normal hit on an unselected item gives way to a bone hit if there is
// one. With a bone hit alone, the bone must already be selected, or the result is false.
bool Scene::PickElementPartPreferSelected(ViewProjection* view, int32_t x, int32_t y, int32_t* part,
                                          Animatable** item)
{
    int32_t bonePart = 0, normalPart = 0;
    Animatable *boneItem = nullptr, *normalItem = nullptr;
    const bool boneHit = PickElementPart(view, x, y, &bonePart, &boneItem, false, true);
    const bool normalHit = PickElementPart(view, x, y, &normalPart, &normalItem, false, false);
    if (normalHit) {
        const bool takeBone = !normalItem->selected && boneHit;
        if (part) *part = takeBone ? bonePart : normalPart;
        if (item) *item = takeBone ? boneItem : normalItem;
        return true;
    }
    if (boneHit && boneItem && boneItem->selected) {
        if (part) *part = bonePart;
        if (item) *item = boneItem;
        return true;
    }
    return false;
}

bool Scene::PickBone(ViewProjection* view, int32_t x, int32_t y, Element** figureElement, Bone** bone,
                     int32_t* hitId)
{
    // Both pointers are cleared up front, so they are null on a miss; hitId is written only on a
    // hit.
    if (figureElement) *figureElement = nullptr;
    if (bone) *bone = nullptr;
    PickPass pick(this, view, kPickBones, x, y, 1, 64);
    PickHit* hit = ChooseBestPickHit(1, 0.0f);
    if (!hit) return false;
    auto* item = static_cast<Animatable*>(hit->object);
    if (hitId) *hitId = hit->indexWord;
    // Bones belong to the instance of a figure element, which names its element.
    auto* hitBone = dynamic_cast<Bone*>(item);
    if (bone) *bone = hitBone;
    if (figureElement && hitBone && hitBone->figure && hitBone->figure->shownInScene)
        *figureElement = static_cast<Element*>(hitBone->figure->sceneElement);
    return item != nullptr;
}

// Tries a margin of 1 first for precision and widens to 4 only if that finds nothing.
Animatable* Scene::PickInMode(ViewProjection* view, int32_t x, int32_t y, int32_t kind, int32_t* part, float* depth,
                              int32_t* id)
{
    PickPass pick(this, view, kind, x, y, 1, 64);
    PickHit* hit = ChooseBestPickHit(1, 0.0f);
    if (!hit) {
        pick.Run(4);
        hit = ChooseBestPickHit(1, 0.0f);
    }
    if (!hit) return nullptr;
    Draw3D* d = pick.Drawer();
    // Looks for the closest hit on the chosen object. If the chosen hit lies at depth 0.40 and
    // another on the same object at 0.25, depth and id come from the second, while part still
    // comes from the first.
    PickHit* nearest = hit;
    for (int i = 0; d && i < d->GetPickHitCount(); i++) {
        PickHit& h = d->GetPickHits()[i];
        if (h.object == hit->object && h.hitDepth < nearest->hitDepth) nearest = &h;
    }
    if (part) *part = hit->indexWord;
    if (depth) *depth = nearest->hitDepth;
    if (id) *id = nearest->secondWord;
    return static_cast<Animatable*>(hit->object);
}

Animatable* Scene::PickIKHandle(ViewProjection* view, int32_t x, int32_t y, int32_t* hitKind)
{
    PickPass pick(this, view, kPickParts, x, y, 1, 64);
    // Each run brings its own hits, so filtering and marking have to be repeated before every
    // choice; that is why this is a lambda called after both runs.
    const auto choose = [&]() -> PickHit* {
        Draw3D* d = pick.Drawer();
        if (!d) return nullptr;
        FilterPickHits();
        SkipUnusable(this, d, false);
        return Figure::BestBoneOrObjectHit(d->GetPickHits(), d->GetPickHitCount());
    };
    PickHit* hit = choose();
    if (!hit) {
        pick.Run(4);
        hit = choose();
    }
    if (!hit) return nullptr;
    if (hitKind) *hitKind = hit->indexWord;
    return static_cast<Animatable*>(hit->object);
}

std::vector<Animatable*> Scene::PickElementsInRect(ViewProjection* view, const int32_t rect[4])
{
    std::vector<Animatable*> items;
    const int32_t cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
    PickPass pick(this, view, kPickWhole, cx, cy, 0, 128);
    // The constructor has picked only at the centre point; this second run covers the real
    // rectangle, and its hits are the ones read below.
    pick.RunRect({rect[0], rect[1], rect[2], rect[3]});
    if (Draw3D* d = pick.Drawer())
        for (int i = 0; i < d->GetPickHitCount(); i++)
            if (d->GetPickHits()[i].object) items.push_back(static_cast<Animatable*>(d->GetPickHits()[i].object));
    return items;
}
