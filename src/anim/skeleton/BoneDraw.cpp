// Bone drawing: each bone draws its body and joint sphere, its owned objects
// and, when selected, the editing overlays (joint limits, local axes,
// influence capsules, the track ball and the IK handles), then its children
// from its tip. The same routine serves the picking passes: every pickable
// thing first names itself in the drawer's pick record.
#include "anim/skeleton/Bone.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/LocalAxes.h"
#include "draw/SelectionBox.h"
#include "draw/TrackBall.h"
#include "draw/ViewProjection.h"
#include "foundation/LayerTable.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "draw/Material.h"

#include <algorithm>
#include <cmath>

// Draws a tree of bones by recursion, under switches held in this one shared state, which
// Bone::Draw reads for each bone and nothing here changes. A bone first settles what is visible,
// then draws in its rest frame, its posed frame and finally at its tip, where its children begin.
// Pass 0 carries the solid shapes and the last pass the overlays, while owned objects and children
// are visited in whatever pass comes in. The helpers give the matrix back as they found it, since
// the next step and the children build on it.
FigureDisplayState FigureDisplay;

namespace {

constexpr double kRadians = M_PI / 180.0;

// Packed 0x00BBGGRR colours of the axes.
constexpr uint32_t kGreen = 0x00FF00, kBlue = 0xFF0000, kMagenta = 0xFF00FF;

// The values index BoneMaterialSet::materials directly, so their order must match the order in
// which a set stores its materials.
enum BoneMaterialRole : int { BONE_NORMAL = 0, BONE_HOVER = 1, BONE_SELECTED = 2, BONE_IK = 3, BONE_WEIGHTS = 4 };

Material* BoneMaterial(const Bone* bone, int role)
{
    // A figure's own set wins over the shared one. With neither set, or with an empty slot, the
    // result is null, and PutMaterial passes that on so the mesh gets the default.
    const BoneMaterialSet* set = bone->figure && bone->figure->boneMaterials ? bone->figure->boneMaterials
                                                                              : theBoneMaterials;
    return set ? set->materials[role].get() : nullptr;
}

Material* DefaultMaterial(int slot) { return theDefaultMaterials ? theDefaultMaterials->GetMaterial(slot) : nullptr; }

// The material into slot 0 (a null one is reported and replaced by the
// default), the caches marked for rebuild. The marks are drawn with the same
// material frame after frame: their draw arrays are kept while it stays.
void PutMaterial(SimpleSolid* mesh, Material* material)
{
    if (mesh->materialCount == 0) mesh->ReserveMaterials(0);
    // The early return needs a non-null material. A null one goes through SetMaterialN and a
    // rebuild on each call, because slot 0 then holds the default and never compares equal to
    // null.
    if (material && mesh->GetMaterialN(0) == material) return;
    mesh->SetMaterialN(0, material);
    mesh->InvalidateGeometry();
}

// A marker mesh drawn with one material; its draw-selected state is put back.
void DrawWithMaterial(Draw3D* drawer, SimpleSolid* mesh, Material* material, bool selected, int mode,
                      bool highlighted)
{
    if (!mesh) return;
    // The marker meshes are reused from bone to bone, so a selected bone must not leave its state
    // behind for the next one.
    const bool saved = mesh->drawSelected != 0;
    mesh->SetDrawSelected(selected);
    PutMaterial(mesh, material);
    mesh->Draw(drawer, mode, 0, highlighted);
    mesh->SetDrawSelected(saved);
}

void NameInPick(Draw3D* drawer, void* item, int part)
{
    // Recording stays on after this returns. The caller draws the named item and then switches
    // recording off, or later geometry would be picked under this name.
    PickHit& pick = drawer->CurrentPick();
    pick.object = item;
    pick.indexWord = part;
    drawer->SetPickRecording(true);
}

// The point at angle a (degrees) on an axis's limit circle.
Point3 ArcPoint(char axis, double degrees, float r)
{
    // Angles run right-handed about the axis. X starts on +Y and reaches +Z at 90 degrees, Z
    // starts on +Y and reaches -X, and Y starts on +Z and reaches +X. With r = 20, 'Z' at 90 gives
    // (-20, 0, 0).
    const float c = float(std::cos(degrees * kRadians)) * r, s = float(std::sin(degrees * kRadians)) * r;
    switch (axis) {
    case 'X': return {0, c, s};
    case 'Z': return {-s, c, 0};
    default: return {s, 0, c};
    }
}

float ViewLineWidth() { return theDrawers.lineWidth; }

ViewProjection* CurrentView(Draw3D* drawer)
{
    PassContext* context = drawer->GetPass();
    return context ? context->view : nullptr;
}

// The world length of one pixel to the right of the point; 1 without a view.
float PixelSize(const ViewProjection* view, const Point3& p)
{
    if (!view) return 1.0f;
    // The point is projected, shifted one pixel right on the screen and brought back; the distance
    // it moved is the pixel's length at that depth. A point that can't be projected falls back to
    // 1, like a missing view.
    float s[3];
    if (!view->WorldToScreen(p, s)) return 1.0f;
    Point3 moved = p;
    view->ScreenToWorld(moved, s[0] + 1.0f, s[1]);
    return (moved - p).Length();
}

// The figure element's placement while the figure stands in a scene.
float ElementScale(const Bone* bone)
{
    // The scale can come back as 0, so a caller that divides by it must replace 0 first, as
    // DrawIKHandles does.
    return bone->figure && bone->figure->shownInScene ? bone->figure->sceneScale : 1.0f;
}

}  // namespace

// ---- The bone and its subtree --------------------------------------------------------

void Bone::Draw(Draw3D* drawer, int mode, int pass)
{
    if (!drawer) return;
    const FigureDisplayState& show = FigureDisplay;
    const int pickKind = theDrawers.pickMode;
    const float L = length, d = diameter;

    // 1. The pane draws bones without its clay; the parent's frame is current.
    const bool drawnSelected = selected || EditKxDisplay.inheritedSelection;
    // Clay is put back at step 9, before the owned objects and the children, so those see the
    // caller's setting and only this bone's own shapes and overlays go without it.
    PassContext* context = drawer->GetPass();
    const bool savedClay = context && context->clay;
    if (context) context->clay = false;
    // The matching PopMatrix is the last statement. A return added between the two would leave the
    // stack unbalanced for the siblings.
    drawer->PushMatrix();
    drawer->MultQuaternion(orientation);

    // 2, 3. What is visible.
    bool layerPasses = true;
    const EditableScreen* edited = context ? context->editedDocument : nullptr;
    // Layers count for bones only with global layers on or while a figure document is being
    // edited. Once they count, a bone with no figure or no table is treated as hidden.
    if (show.globalLayers || (edited && const_cast<EditableScreen*>(edited)->GetScreenKind() == SCREEN_FIGURE)) {
        const LayerTable* table = figure ? figure->GetLayerTable() : nullptr;
        layerPasses = table && table->IsVisible(GetLayer());
    }
    // A hidden bone still turns the frame and visits its children, so hiding one doesn't hide its
    // subtree. With jointSpherePick on and showBones off, the joint sphere is drawn without the
    // body.
    const bool bonesVisible = (show.showBones || show.jointSpherePick) && layerPasses && !hidden;
    // Owned objects drop out of the handle and hover picks entirely, and take part in a bone pick
    // only while the IK controls are shown.
    const bool objectsVisible = show.showObjects && pickKind != kPickBoneHandles && pickKind != kPickBoneHover &&
                                (pickKind != kPickBones || show.showIKControls);

    // 4. Limits and local axes in the rest frame.
    const bool overlay = pass == kLastDrawPass && drawnSelected && bonesVisible &&
                         (show.showAxis || show.influenceDisplay || show.trackBallTool || pickedAxis != ' ');
    // This must come before the joint turns below: limits are measured from the rest pose, and
    // DrawJointLimits applies the turns itself, axis by axis.
    if (overlay && pickKind == 0 && (show.showAxis || pickedAxis != ' ')) {
        DrawJointLimits(drawer, pickedAxis, 20.0f);
        if (show.showAxis) DrawLocalAxes(drawer, kGreen, kBlue, kMagenta, 20.0f);
    }

    // 5. The joint turns, right-handed, in joint order.
    if (dofX.enabled) drawer->Rotate(dofX.angle * kRadians, 'X');
    if (dofZ.enabled) drawer->Rotate(dofZ.angle * kRadians, 'Z');
    if (dofY.enabled) drawer->Rotate(dofY.angle * kRadians, 'Y');

    // 6. Track ball and influence capsules.
    if (overlay) {
        // A picked axis shows its limits instead of the ball. The ball is drawn in the hover pick
        // too, unlike the capsules below.
        if (show.trackBallTool && !inactive && pickedAxis == ' ' && (pickKind == 0 || pickKind == kPickBoneHover))
            DrawTrackBall(drawer);
        if (show.influenceDisplay && pickKind != kPickBoneHover) {
            // Passing the current index word back in changes only the object named; the part stays
            // as it was.
            if (pickKind == kPickBones) NameInPick(drawer, this, drawer->CurrentPick().indexWord);
            drawer->SetColourBytes(255, 255, 0);
            // Offsets are fractions of the bone's length, while the radii are passed as they are.
            // A length of 50 with an end offset of 0.9 puts that end at y = 45.
            DrawInfluenceCapsule(drawer, influence.baseOffset * L, influence.endOffset * L, influence.baseInner,
                                 influence.endInner, 0);
            drawer->SetColourBytes(255, 127, 0);
            DrawInfluenceCapsule(drawer, influence.baseOffset * L, influence.endOffset * L, influence.baseOuter,
                                 influence.endOuter, 1);
            if (pickKind == kPickBones) drawer->SetPickRecording(false);
        }
    }

    // 7. Body and joint sphere.
    if (pass == 0 && bonesVisible) {
        if (pickKind == kPickBones) NameInPick(drawer, this, 0);
        // Weight display draws with shader programs off, so the plain material colours show. The
        // setter returns the earlier state, which is restored once the shapes and the box are
        // done.
        const bool savedShaders = show.weightDisplay ? drawer->SetShaderPrograms(false) : false;
        Material* material;
        // The first match wins: IK highlight, then weight display, then hover, then selection. A
        // hovered bone that is also selected therefore gets the hover material.
        if (ikHighlighted) {
            material = BoneMaterial(this, BONE_IK);
        } else if (show.weightDisplay) {
            material = BoneMaterial(this, BONE_WEIGHTS);
            // Bones that use the same set share this material, so each writes its own colour into
            // it just before drawing. Moving the write elsewhere would give bones each other's
            // colours.
            if (material && material->front) {
                // Ambient and emissive fully opaque, the diffuse alpha kept.
                MaterialProperties& p = *material->front;
                const float r = color[0] / 255.0f, g = color[1] / 255.0f, b = color[2] / 255.0f;
                p.SetAmbientColor(r, g, b);
                p.SetDiffuseColor(r, g, b);
                p.SetEmissiveColor(r, g, b);
            }
        } else if (highlighted) {
            material = BoneMaterial(this, BONE_HOVER);
        } else if (drawnSelected || show.jointSpherePick) {
            material = BoneMaterial(this, BONE_SELECTED);
        } else {
            material = BoneMaterial(this, BONE_NORMAL);
        }
        const bool shapeSelected = drawnSelected || show.jointSpherePick;
        if (show.showBones) {
            // Part words tell the hits on one bone apart: 1 is the body, 2 the joint sphere, and 0
            // is put back afterwards.
            drawer->CurrentPick().indexWord = 1;
            DrawWithMaterial(drawer, BoneShape(), material, shapeSelected, mode, highlighted);
        }
        drawer->CurrentPick().indexWord = 2;
        // The root has no length to cross, so its sphere sits at its base. The opposite move after
        // the draw returns to the base, where the box and the IK handles expect to start.
        if (!isRoot) drawer->Translate(0, L, 0);
        DrawWithMaterial(drawer, JointShape(), material, shapeSelected, mode, highlighted);
        if (!isRoot) drawer->Translate(0, -L, 0);
        drawer->CurrentPick().indexWord = 0;
        if (show.weightDisplay) {
            // The weight material shows the bone's colour rather than its selection, so a box
            // marks a selected bone. With L = 40 and d = 4 it spans (-6, -4, -6) to (6, 44, 6);
            // the min and max against 0 keep low below high even for negative sizes.
            if (drawnSelected) {
                const Point3 low{std::min(0.0f, -1.5f * d), std::min(0.0f, -0.1f * L), std::min(0.0f, -1.5f * d)};
                const Point3 high{std::max(0.0f, 1.5f * d), std::max(0.0f, 1.1f * L), std::max(0.0f, 1.5f * d)};
                DrawSelectionBox(drawer, low, high, Diagnostics.useManualBackground ? 0x00F0F0u : 0xFFFFFFu);
            }
            drawer->SetShaderPrograms(savedShaders);
        }
        // The bone's name ends with its shapes: what follows names itself.
        // A pick that named something else (a whole figure element) goes on.
        if (pickKind == kPickBones) drawer->SetPickRecording(false);
    }

    // 8. The IK handles of the chain ending here.
    if ((pass == 0 || pass == kLastDrawPass) && show.showIKControls && ikChain && (bonesVisible || objectsVisible)) {
        const bool naming = pickKind == kPickBones || pickKind == kPickBoneHover;
        if (naming) NameInPick(drawer, this, 0);
        // Pass 0 draws the end handle, unless the chain is temporary. The last pass draws the
        // target with depth testing off, so bones can't cover it; the axes need a selected chain,
        // while a lock is enough for the target itself.
        if (pass == 0) {
            DrawIKHandles(drawer, mode, 0, !ikChain->temporary, false, false);
        } else {
            const bool depth = drawer->SetDepthTest(false);
            DrawIKHandles(drawer, mode, kLastDrawPass, false, ikChain->selected,
                          ikChain->selected || ikChain->lockPosition || ikChain->lockOrientation);
            drawer->SetDepthTest(depth);
        }
        drawer->CurrentPick().indexWord = 0;
        if (naming) drawer->SetPickRecording(false);
    }

    // 9.
    if (context) context->clay = savedClay;

    // 10. The owned objects, stippled over shaded bones.
    if (objectsVisible) {
        // Unlike bones, objects are checked against the layer table in each case, so a bone
        // without a figure or a table draws none of them.
        const LayerTable* table = figure ? figure->GetLayerTable() : nullptr;
        const bool naming = pickKind == kPickBoneComponents || pickKind == kPickBones;
        for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) {
            if (!table || !table->IsVisible(c->GetLayer())) continue;
            // A bone pick names an owned object as an object hit (kind word 3).
            if (naming) NameInPick(drawer, c, pickKind == kPickBones ? 3 : 0);
            const bool stipple = show.showBones && mode != 0;
            if (stipple) drawer->SetPolygonStipple(true);
            const bool savedShaders = show.weightDisplay ? drawer->SetShaderPrograms(false) : false;
            c->Draw(drawer, mode, pass);
            if (show.weightDisplay) drawer->SetShaderPrograms(savedShaders);
            if (stipple) drawer->SetPolygonStipple(false);
        }
        // Clearing the record keeps the last object's name from being carried into the children
        // drawn next.
        if (naming) {
            drawer->CurrentPick().Clear();
            drawer->SetPickRecording(false);
        }
    }

    // 11. The children start at this bone's tip.
    if (!isRoot) drawer->Translate(0, L, 0);
    // Each child pushes and pops its own frame, so siblings start from the same tip. The joint
    // turns above are still in force, which is how a parent's pose carries its children.
    for (Bone* child = firstChild; child; child = child->NextBone()) child->Draw(drawer, mode, pass);
    drawer->PopMatrix();
}

// ---- Joint limits ----------------------------------------------------------------------

void DrawJointAngleArrow(Draw3D* drawer, char axis, float degrees, float radius)
{
    if (!drawer) return;
    const Point3 D = ArcPoint(axis, degrees, radius);
    // N is D turned by a quarter within the plane of the circle and has the same length, so it
    // spreads the arrow head sideways at any angle.
    const float c = float(std::cos(degrees * kRadians)) * radius, s = float(std::sin(degrees * kRadians)) * radius;
    const Point3 N = axis == 'X' ? Point3{0, s, -c} : axis == 'Y' ? Point3{-c, 0, s} : Point3{c, s, 0};
    // Five dashes, each a tenth of the radius long. At radius 20 they cover 2-4, 6-8, 10-12, 14-16
    // and 18-20.
    for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
        const Point3 a = D * t, b = D * (t + 0.1f);
        drawer->MoveToV(&a);
        drawer->LineToV(&b);
    }
    // The head lies outside the circle: at radius 20 the tip is at 25 and the barbs at 22, each
    // 1.6 to the side. Ending on the tip again closes the triangle.
    const Point3 start = D, tip = D * 1.25f, left = D * 1.1f + N * 0.08f, right = D * 1.1f - N * 0.08f;
    drawer->MoveToV(&start);
    drawer->LineToV(&tip);
    drawer->LineToV(&left);
    drawer->LineToV(&right);
    drawer->LineToV(&tip);
}

void Bone::DrawJointLimits(Draw3D* drawer, char axis, float r)
{
    if (!drawer) return;
    drawer->SetLineWidth(ViewLineWidth());
    drawer->PushMatrix();
    struct Axis {
        char letter;
        const JointDOF* dof;
        uint8_t red, green, blue;
    };
    // Same order as the joint turns in Bone::Draw. Each axis is drawn in the frame left by the
    // ones before it.
    const Axis order[3] = {{'X', &dofX, 0, 255, 0}, {'Z', &dofZ, 255, 0, 255}, {'Y', &dofY, 0, 0, 255}};
    const Point3 origin{0, 0, 0};
    for (const Axis& a : order) {
        const JointDOF& dof = *a.dof;
        if (!dof.enabled) continue;
        // A space asks for the limits of each enabled axis, a letter for one alone. The arrow and
        // the turn after this block happen either way, since later axes depend on the turn.
        if (axis == ' ' || axis == a.letter) {
            int lo, hi;
            if (dof.unlimited) {
                lo = -180, hi = 180;
            } else {
                lo = int(dof.minAngle), hi = int(dof.maxAngle);
                // A range wider than one turn is cut to 360 degrees about its middle, so the arc
                // doesn't overlap itself. For example, -300 to 200 has its middle at -50 and
                // becomes -230 to 130.
                if (hi - lo > 360) {
                    const int c = (lo + hi) / 2;
                    lo = c - 180, hi = c + 180;
                }
            }
            drawer->SetColourBytes(a.red, a.green, a.blue);
            // The rim points are collected while the outline is drawn, so the translucent fill
            // below can reuse exactly the same edge.
            std::vector<Point3> kept;
            const Point3 first = ArcPoint(a.letter, lo, r);
            if (!dof.unlimited) {
                drawer->MoveToV(&origin);
                drawer->LineToV(&first);
            } else {
                drawer->MoveToV(&first);
            }
            kept.push_back(first);
            // Steps fall on multiples of 5, so the 30-degree ticks are hit whatever the lower
            // limit is: from -47 the first is -45. The exact upper limit is added after the loop.
            for (int deg = (lo / 5) * 5; deg < hi; deg += 5) {
                const Point3 p = ArcPoint(a.letter, deg, r);
                drawer->LineToV(&p);
                kept.push_back(p);
                if (deg % 30 == 0) {
                    const Point3 inner = p * 0.85f;
                    // The tick runs from the inside out and ends on p, so the next arc segment
                    // carries on from the rim without another move.
                    drawer->MoveToV(&inner);
                    drawer->LineToV(&p);
                }
            }
            const Point3 last = ArcPoint(a.letter, hi, r);
            drawer->LineToV(&last);
            kept.push_back(last);
            if (!dof.unlimited) drawer->LineToV(&origin);
            else drawer->MoveToV(&origin);
            // This spoke shows the current angle; the dashed arrow further down shows the default
            // one.
            const Point3 current = ArcPoint(a.letter, dof.angle, r);
            drawer->MoveToV(&origin);
            drawer->LineToV(&current);
            if (theGuiOptions.transparentFaces) {
                const bool blend = drawer->SetBlend(true);
                // With depth writes off, the faint fan doesn't hide what is drawn behind it later.
                const bool depthWrite = drawer->SetDepthWrite(false);
                drawer->SetCullFace(false);
                drawer->SetColour4f(a.red / 255.0f, a.green / 255.0f, a.blue / 255.0f, 0.15f);
                drawer->Begin(DRAW_POLYGON);
                drawer->VertexV(&origin);
                for (const Point3& p : kept) drawer->VertexV(&p);
                drawer->End();
                drawer->SetBlend(blend);
                drawer->SetDepthWrite(depthWrite);
                // Back to the opaque colour, because the arrow below sets none of its own.
                drawer->SetColourBytes(a.red, a.green, a.blue);
            }
        }
        DrawJointAngleArrow(drawer, a.letter, dof.defaultAngle, r);
        // Applied even when this axis was not asked for, so the next axis is drawn in the properly
        // turned frame.
        drawer->Rotate(dof.angle * kRadians, a.letter);
    }
    drawer->PopMatrix();
    drawer->SetLineWidth(1.0f);
}

// ---- Track ball ----------------------------------------------------------------------------

void Bone::DrawTrackBall(Draw3D* drawer)
{
    if (!drawer) return;
    TrackBall* trackBall = Ball();
    ViewProjection* view = CurrentView(drawer);
    drawer->SetLineWidth(ViewLineWidth());
    drawer->PushMatrix();
    Quaternion q;
    GetJointOrientation(&q, this, ' ');
    Point3 p;
    GetBasePosition(&p, this);
    float e = 1.0f;
    // Inside a scene the orientation and position are carried over to the figure's placement, so
    // the pixel size is measured where the ball really stands. A scale of 0 counts as 1, as it is
    // divided by below.
    if (figure && figure->shownInScene) {
        Quaternion placed;
        figure->sceneOrientation.Multiply(placed, q);
        q = placed;
        p += figure->scenePosition;
        e = figure->sceneScale != 0.0f ? figure->sceneScale : 1.0f;
    }
    const float s = PixelSize(view, p);
    const int H = view ? view->Height() : 0;
    // The ball's diameter in pixels: 100 for views under 500 high, then a fifth of the height up
    // to 200. A height of 800 gives 160, and from 1000 on it stays at 200.
    float pixels = H < 500 ? 100.0f : float(std::min(H / 5, 200));
    if (Diagnostics.useManualBackground) pixels *= 0.667f;
    // Half the diameter, turned from pixels into the figure's units. With s = 0.02, e = 2 and 160
    // pixels the radius is 0.8.
    const float radius = s / e * pixels * 0.5f;
    const uint32_t colours[3] = {kGreen, kBlue, kMagenta};
    for (int i = 0; i < 3; i++) trackBall->rings[i].colour = trackBall->handles[i].colour = colours[i];
    trackBall->SetSize(radius);
    // The ball is drawn in the bone's posed frame: that frame is its
    // reference, and its rings follow the rotation coordinate system.
    trackBall->SetReferenceOrientation(q);
    // Object coordinates align the rings with the posed bone, and screen coordinates turn them to
    // the viewer. In other cases, including screen coordinates without a view, rings keeps its
    // default value.
    Quaternion rings;
    if (CoordinateSystem == COORDINATES_OBJECT) {
        rings = q;
    } else if (CoordinateSystem == COORDINATES_SCREEN && view) {
        Float4x4 eye;
        view->GetInverseRotation(eye);
        rings.FromMatrix(eye);
    }
    trackBall->SetOrientation(rings);
    // Comes last because it works with the size, reference and ring orientation set above.
    trackBall->DrawAndDrag(drawer, view);
    drawer->PopMatrix();
    drawer->SetLineWidth(1.0f);
}

// ---- Influence capsules --------------------------------------------------------------------

void Bone::DrawInfluenceCapsule(Draw3D* drawer, float y0, float y1, float r0, float r1, int which)
{
    if (!drawer) return;
    // Cosines and sines at 45-degree steps; the ninth entry repeats the first to close the rings.
    static const float c[9] = {1, 0.707f, 0, -0.707f, -1, -0.707f, 0, 0.707f, 1};
    static const float s[9] = {0, 0.707f, 1, 0.707f, 0, -0.707f, -1, -0.707f, 0};
    for (int k = 0; k < 8; k++) {
        // Each of the eight profile lines runs from the lower pole to the upper one, rounding the
        // caps in 30-degree steps (0.5 and 0.866). With y0 = 0 and r0 = 4 it starts at y = -4,
        // widens to 2 at -3.464 and 3.464 at -2, and reaches the full 4 at 0.
        const float x0 = c[k] * r0, z0 = s[k] * r0, x1 = c[k] * r1, z1 = s[k] * r1;
        drawer->MoveTo(0, y0 - r0, 0);
        drawer->LineTo(0.5f * x0, y0 - 0.866f * r0, 0.5f * z0);
        drawer->LineTo(0.866f * x0, y0 - 0.5f * r0, 0.866f * z0);
        drawer->LineTo(x0, y0, z0);
        drawer->LineTo(x1, y1, z1);
        drawer->LineTo(0.866f * x1, y1 + 0.5f * r1, 0.866f * z1);
        drawer->LineTo(0.5f * x1, y1 + 0.866f * r1, 0.5f * z1);
        drawer->LineTo(0, y1 + r1, 0);
    }
    for (const auto& [y, r] : {std::pair{y0, r0}, std::pair{y1, r1}}) {
        drawer->MoveTo(r, y, 0);
        for (int k = 1; k <= 8; k++) drawer->LineTo(c[k] * r, y, s[k] * r);
    }
    // The marks are drawn in each mode but named only in the handle pick. Each one resets the
    // record afterwards, so its name can't stick to the next.
    const bool picking = theDrawers.pickMode == kPickBoneHandles;
    auto mark = [&](float y, int part) {
        if (picking) NameInPick(drawer, this, part);
        drawer->DrawMarker3D(0, y, 0);
        if (picking) {
            drawer->CurrentPick() = PickHit{};
            drawer->SetPickRecording(false);
        }
    };
    // Part words: the inner capsule (which = 0) names its poles 0 and 2, the outer one 1 and 3.
    // The two centres, 4 and 5, are marked with the inner capsule only, as Bone::Draw gives both
    // the same offsets.
    mark(y0 - r0, which);
    mark(y1 + r1, which + 2);
    if (which == 0) {
        mark(y0, 4);
        mark(y1, 5);
    }
}

// ---- IK handles ----------------------------------------------------------------------------

void Bone::DrawIKHandles(Draw3D* drawer, int mode, int pass, bool drawEndHandle, bool drawTargetAxes, bool drawTarget)
{
    IKChain* chain = ikChain;
    if (!drawer || !chain) return;
    const bool wireHighlight = mode == 0 && chain->active;

    // 2. The end handle mesh follows the bone's diameter.
    const float h = 1.5f * diameter * chain->handleScale;
    // The size is scaled into the points themselves, so a new size needs a fresh marker; scaling
    // the kept one again would compound. If no mesh can be made, the next draw tries again.
    if (!chain->handleMesh || chain->handleMeshSize != h) {
        std::unique_ptr<SimpleSolid> cube = MakeMarkerMesh(10);
        if (cube) {
            for (int i = 0; i < cube->pointCount; i++) cube->points[i] *= h;
            cube->InvalidateGeometry();
        }
        chain->handleMesh = std::move(cube);
        chain->handleMeshSize = h;
    }

    // 3. Materials.
    Material* handleMaterial = BoneMaterial(this, BONE_NORMAL);
    Material* targetMaterial = handleMaterial;
    if (chain->active) {
        handleMaterial = BoneMaterial(this, mode == 0 ? BONE_HOVER : BONE_IK);
        targetMaterial = BoneMaterial(this, BONE_IK);
    }
    // Locks override the active colour, and hover, tested last, overrides both. Both locks
    // together get their own colour.
    if (chain->lockPosition && chain->lockOrientation) targetMaterial = DefaultMaterial(MATERIAL_YELLOW);
    else if (chain->lockPosition) targetMaterial = DefaultMaterial(MATERIAL_RED);
    else if (chain->lockOrientation) targetMaterial = DefaultMaterial(MATERIAL_GREEN);
    Material* hover = BoneMaterial(this, BONE_HOVER);
    // hoveredPart uses the same numbers as the pick's part words: 3 for the end handle, 4 for the
    // target, 5 to 7 for its axes.
    if (chain->hoveredPart == 3) handleMaterial = hover;
    if (chain->hoveredPart == 4) targetMaterial = hover;

    // 4. The frame at the tip with the figure's axes.
    Float4x4 M;
    BuildMatrix(this, &M, false, ' ');
    // T is the bone's tip in the figure's coordinates, the same space in which step 8 draws the
    // line to the goal.
    const Point3 T = M.TransformPoint({0, length, 0});
    Float4x4 rotation = M;
    // Row 3 holds the translation. Clearing it leaves only the turn, whose inverse lines the tip
    // frame up with the figure's axes without moving it.
    rotation.At(3, 0) = rotation.At(3, 1) = rotation.At(3, 2) = 0.0f;
    Float4x4 inverse;
    rotation.Inverse(inverse);
    drawer->Translate(0, length, 0);
    drawer->MultMatrixArray(inverse.m);

    PickHit& pick = drawer->CurrentPick();
    // 5.
    if (drawEndHandle && chain->handleMesh) {
        // The offset is applied after the turn is undone, so it is measured along the figure's
        // axes and not the bone's.
        drawer->TranslateV(&chain->handleOffset);
        pick.indexWord = 3;
        SimpleSolid* mesh = chain->handleMesh.get();
        mesh->SetDrawSelected(chain->selected);
        PutMaterial(mesh, handleMaterial);
        mesh->Draw(drawer, mode, 0, chain->hoveredPart == 3 || wireHighlight);
        const Point3 back = -chain->handleOffset;
        drawer->TranslateV(&back);
    }

    // 6. The target and its axes, a fixed number of pixels large.
    const float e = ElementScale(this) != 0.0f ? ElementScale(this) : 1.0f;
    ViewProjection* view = CurrentView(drawer);
    Point3 worldT = T;
    if (figure && figure->shownInScene) worldT += figure->scenePosition;
    const float s = PixelSize(view, worldT);
    // Declared out here because step 8 draws the same mesh again at the goal.
    std::unique_ptr<SimpleSolid> targetMesh;
    float size = 0.0f;
    if (drawTarget || drawTargetAxes) {
        // The axes are 100 pixels long in views up to 800 high, growing to 120 at 1280. A height
        // of 1040 gives 110 pixels, so with s = 0.02 and e = 1 size, the half length, is 1.1.
        // Without a view the height counts as 800.
        const float H = std::clamp(float(view ? view->Height() : 0), 800.0f, 1280.0f);
        size = ((H - 800.0f) / 480.0f * 20.0f + 100.0f) * s * 0.5f / e;
        if (Diagnostics.useManualBackground) size *= 0.667f;
        // Built anew on each draw, since its size follows the view; the end handle, which follows
        // the bone, is kept on the chain.
        targetMesh = MakeMarkerMesh(13);
        if (targetMesh) {
            for (int i = 0; i < targetMesh->pointCount; i++) targetMesh->points[i] *= 0.2f * size;
            targetMesh->InvalidateGeometry();
        }
        if (drawTarget && targetMesh) {
            pick.indexWord = 4;
            bool lighting = false, cull = false;
            if (pass == kLastDrawPass) {
                lighting = drawer->SetLighting(true);
                drawer->SetCullFace(true);
                cull = true;
            }
            DrawWithMaterial(drawer, targetMesh.get(), targetMaterial, false, mode,
                             chain->hoveredPart == 4 || wireHighlight);
            if (pass == kLastDrawPass) {
                drawer->SetLighting(lighting);
                if (cull) drawer->SetCullFace(false);
            }
        }
        if (drawTargetAxes) {
            drawer->SetLineWidth(ViewLineWidth());
            const uint32_t colours[3] = {kGreen, kBlue, 0xFF007F};
            for (int i = 0; i < 3; i++) {
                // Each axis is a part of its own: 5 for X, 6 for Y, 7 for Z.
                pick.indexWord = 5 + i;
                drawer->SetColourRGB(chain->hoveredPart == 5 + i ? 0x0084FFu : colours[i]);
                Point3 a{0, 0, 0}, b{0, 0, 0};
                a[i] = -size, b[i] = size;
                drawer->MoveToV(&a);
                drawer->LineToV(&b);
            }
            pick.indexWord = 0;
            drawer->SetLineWidth(1.0f);
        }
    }

    // 7.
    drawer->MultMatrixArray(rotation.m);
    // Undoes the turn first and the move second, the reverse of step 4. No push guards this
    // method, and Bone::Draw goes on from the bone's base.
    drawer->Translate(0, -length, 0);

    // 8. The goal marker and the dashed line to it, unless the tip is there.
    if (drawTarget && chain->active && theDrawers.pickMode == 0 && targetMesh) {
        const Point3 G = chain->target / e;
        // Squared lengths are compared, so the limit is three pixels: with s = 0.02 the goal
        // appears only beyond a distance of 0.06.
        if ((T - chain->target).LengthSquared() > 9.0f * s * s) {
            // From the bone's base frame back to the figure's.
            Float4x4 unposed;
            M.Inverse(unposed);
            drawer->MultMatrixArray(unposed.m);
            drawer->TranslateV(&G);
            bool lighting = false;
            if (pass == kLastDrawPass) {
                lighting = drawer->SetLighting(true);
                drawer->SetCullFace(true);
            }
            DrawWithMaterial(drawer, targetMesh.get(), hover, false, mode, true);
            if (pass == kLastDrawPass) {
                drawer->SetLighting(lighting);
                drawer->SetCullFace(false);
            }
            // Steps back to the figure's origin, so that T and G can both be used as plain figure
            // coordinates for the line.
            const Point3 back = -G;
            drawer->TranslateV(&back);
            drawer->SetLineWidth(ViewLineWidth());
            // Four pixels on, four off.
            drawer->SetLineStipplePattern(0x0F0F, 1);
            const bool stipple = drawer->SetLineStipple(true);
            if (hover) drawer->ApplyMaterial(hover);
            drawer->MoveToV(&T);
            drawer->LineToV(&G);
            drawer->SetLineStipple(stipple);
            drawer->SetLineWidth(1.0f);
            // Returns from the figure's frame to the bone's, which the owned objects and children
            // drawn next rely on.
            drawer->MultMatrixArray(M.m);
        }
    }
}
