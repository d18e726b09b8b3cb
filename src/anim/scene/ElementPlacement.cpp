// Where an element is and which way it faces: the evaluation passes, the four
// orientation modes, roll levelling, world transforms, bounds, the start of
// drawing and the shadow draw lists.
#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"

#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "model/LightParameters.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales v to unit length by sqrt(1 / squared length), the reciprocal in
// double precision; false for a vector too short to have a direction.
bool ScaleToUnit(Point3& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The negated comparison also turns away a NaN length, which a plain "less than" test would
    // let through. As an example, (0, 3, 4) has squared length 25, so k is 0.2 and the result is
    // (0, 0.6, 0.8).
    if (!(squared > 1e-20f)) return false;
    const float k = float(std::sqrt(1.0 / double(squared)));
    v = {v.x * k, v.y * k, v.z * k};
    return true;
}

// The rotation carrying local z onto d with local y up, w negated as the
// element code stores it. False, leaving out alone, for a zero or vertical
// direction, which has no such rotation.
bool LookRotation(Point3 d, Quaternion& out)
{
    if (!ScaleToUnit(d)) return false;
    // A vertical d is parallel to the up vector, so this product is zero and the next line gives
    // up. For d = (0, 0, 1), s is (1, 0, 0) and u is (0, 1, 0), which makes the matrix the
    // identity.
    Point3 s = Cross(Point3{0.0f, 1.0f, 0.0f}, d);
    if (!ScaleToUnit(s)) return false;
    // d and s are already unit length and perpendicular, so u needs no scaling of its own.
    const Point3 u = Cross(d, s);
    Float4x4 m;
    m.At(0, 0) = s.x, m.At(0, 1) = u.x, m.At(0, 2) = d.x;
    m.At(1, 0) = s.y, m.At(1, 1) = u.y, m.At(1, 2) = d.y;
    m.At(2, 0) = s.z, m.At(2, 1) = u.z, m.At(2, 2) = d.z;
    Quaternion q;
    if (!q.FromMatrix(m)) return false;
    q.w = -q.w;
    out = q;
    return true;
}

Quaternion Product(const Quaternion& a, const Quaternion& b)
{
    Quaternion out;
    return a.Multiply(out, b);
}

} // namespace

// Builds the world turn from a base (target, parent or path direction), puts the element's own
// orientation on top, levels the roll if asked, and then stores it both in world terms and
// relative to the parent. The parent's and target's transforms are read as they stand now, so they
// must be evaluated first for the result to belong to this frame.
void Element::EvaluatePosition(int32_t frame)
{
    Quaternion w;
    if (target) {
        if (facesTarget) {
            // When the target lies at the same point, or straight above or below, there is no look
            // rotation and w stays as constructed.
            LookRotation(target->GetWorldPosition() - GetWorldPosition(), w);
        } else {
            Point3 p;
            target->GetWorldTransform(p, w);
        }
    } else {
        if (parent) w = parent->GetOrientation();
        Controller* path = facesPath ? FindController("position") : nullptr;
        if (path && path->track->pointCurve && path->track->pointCurve->knotCount > 0) {
            Point3 d;
            path->track->pointCurve->GetDirectionAtFrame(d, frame);
            Quaternion along;
            // A path standing still or moving straight up keeps the parent's turn.
            if (LookRotation(d, along)) w = along;
        }
    }
    w = Product(w, orientation);
    // Only the facing direction survives: the rotation is rebuilt from where local z points, with
    // y kept up. An element facing straight up or down cannot be levelled and keeps its roll.
    if (!rollEnabled) LookRotation(Rotated(w, {0.0f, 0.0f, 1.0f}), w);
    worldOrientation = w;
    if (parent) {
        Point3 p;
        Quaternion q;
        parent->GetWorldTransform(p, q);
        // Taking the parent's turn out here is what lets GetWorldTransform multiply it back in and
        // arrive at w again.
        relativeOrientation = Product(q.Inverse(), w);
    } else {
        relativeOrientation = w;
    }
}

void Element::GetWorldTransform(Point3& outPosition, Quaternion& outOrientation)
{
    if (!parent) {
        outPosition = position;
        outOrientation = orientation;
        return;
    }
    Point3 p;
    Quaternion q;
    parent->GetWorldTransform(p, q);
    // The offset is turned by the parent but not scaled: with an unturned parent at (10, 0, 0), a
    // child at (1, 0, 0) comes out at (11, 0, 0) whatever the parent's scale.
    outPosition = p + Rotated(q, position);
    outOrientation = Product(q, relativeOrientation);
}

Point3 Element::GetWorldPosition()
{
    Point3 p;
    Quaternion q;
    GetWorldTransform(p, q);
    return p;
}

// Uses the stored worldOrientation, so the element must have been evaluated since it last turned.
// The scale is uniform, so applying it after the turn gives the same point as before it.
Point3 Element::LocalToWorld(const Point3& local)
{
    const Point3 turned = Rotated(worldOrientation, local);
    return GetWorldPosition() + Point3{turned.x * scale, turned.y * scale, turned.z * scale};
}

Quaternion Element::RotateByWorldOrientation(const Quaternion& q) const { return Product(worldOrientation, q); }

void Element::ResolveTarget(Element* root)
{
    Element* found = hasTargetName ? FindElementByName(root, targetName.c_str()) : nullptr;
    // The scene clears pointers to elements it removes before destroying
    // them, so an old target here is alive or already cleared.
    if (target) Animatable::RemoveDependency(target, "position", this, "orientation");
    target = found;
    if (target) Animatable::AddDependency(target, "position", this, "orientation");
    for (Controller* c = controllers; c; c = c->Next())
        if (c->ExpressionUsable()) AddExpressionDependencies(c, scene, this);
}

void Element::EvaluateTreeAtFrame(Element* first, int32_t frame)
{
    // A scene's whole tree: the scene's plan runs the same passes in the
    // same order without walking the tree again.
    if (first && first->scene && first == first->scene->root && !first->NextSibling()) {
        first->scene->EvaluateTree(frame);
        return;
    }
    EvaluateTreeWalked(first, frame);
}

// Each pass covers the whole tree, parents before children, before the next one starts. Skinning
// therefore sees every element already evaluated, and the morph reset cannot wipe out what the
// evaluation sets.
void Element::EvaluateTreeWalked(Element* first, int32_t frame)
{
    struct Pass {
        static void Each(Element* chain, void (Element::*step)())
        {
            for (Element* e = chain; e; e = e->NextSibling()) {
                (e->*step)();
                Each(e->firstChild, step);
            }
        }
    };
    Pass::Each(first, &Element::ResetInstanceMorphs);
    Animatable::TreeEvaluate(first, frame);
    Pass::Each(first, &Element::SkinInstance);
    Pass::Each(first, &Element::FinishInstanceMeshes);
}

// The result tells whether anything was found rather than how many elements: a child's whole
// subtree adds one. A parent with a box and two boxed leaf children returns 2. When it returns 0
// the box is all zeros.
int32_t Element::GetBoundsInTree(Element* first, const Float4x4* parentMatrix, float box[6], bool skipHidden,
                                 bool onlySelected)
{
    std::fill(box, box + 6, 0.0f);
    bool any = false;
    int32_t count = 0;
    const Float4x4 identity;
    for (Element* e = first; e; e = e->NextSibling()) {
        // Scale, then the turn Rp, then the position, inside the parent's frame.
        Float4x4 frame;
        if (e->scale != 1.0f) frame.At(0, 0) = frame.At(1, 1) = frame.At(2, 2) = e->scale;
        Float4x4 turn;
        e->relativeOrientation.ToMatrix(turn);
        Float4x4::Multiply(frame, frame, turn);
        Float4x4 move;
        move.At(3, 0) = e->position.x, move.At(3, 1) = e->position.y, move.At(3, 2) = e->position.z;
        Float4x4::Multiply(frame, frame, move);
        Float4x4::Multiply(frame, frame, parentMatrix ? *parentMatrix : identity);

        float own[6];
        // The tests guard only the element's own box; children of a hidden or unselected element
        // are still visited below.
        if ((e->selected || !onlySelected) && (!e->hidden || !skipHidden) &&
            e->GetBoundsUnderMatrix(own, frame, skipHidden, onlySelected)) {
            MergeBox(box, own, any);
            count++;
        }
        float children[6];
        if (GetBoundsInTree(e->firstChild, &frame, children, skipHidden, onlySelected) > 0) {
            MergeBox(box, children, any);
            count++;
        }
    }
    return count;
}

// On true a matrix has been pushed and the caller must pop it after drawing; on false nothing was
// pushed and there must be no pop.
bool Element::BeginDraw(Draw3D* drawer, bool skipInvisible, int32_t pass)
{
    if (hidden || (!visible && skipInvisible)) return false;
    drawer->PushMatrix();
    if (theDrawers.pickMode == kPickElements) {
        drawer->CurrentPick().object = this;
        drawer->SetPickRecording(true);
    }
    const bool drawnSelected = selected || EditKxDisplay.inheritedSelection;
    // The path is drawn before the element's own translation because its knots are positions in
    // the parent's space.
    if (EditKxDisplay.showPath && drawnSelected && pass == kFinalPass) {
        if (Controller* path = FindController("position")) {
            if (Bezier* curve = path->track->pointCurve.get()) {
                for (int32_t i = 0; i < curve->knotCount; i++)
                    curve->knots[size_t(i)].Draw(drawer, selected, selected, highlighted, false, false, curve);
            }
        }
    }
    if (EditKxDisplay.showOrientationCurves && selected && pass == kFinalPass) {
        Controller* turns = FindController("orientation");
        if (turns && turns->track->rotationCurve) {
            const BezierQ& curve = *turns->track->rotationCurve;
            curve.DrawAxisTrace(drawer, {-225.0f, 1.0f, 0.0f}, 'X', orientation);
            curve.DrawAxisTrace(drawer, {0.0f, 1.0f, 0.0f}, 'Y', orientation);
            curve.DrawAxisTrace(drawer, {225.0f, 1.0f, 0.0f}, 'Z', orientation);
        }
    }
    drawer->Translate(position.x, position.y, position.z);
    drawer->MultMatrix(relativeOrientation);
    if (scale != 1.0f) drawer->Scale(scale, scale, scale);
    if (!skipInvisible) {
        if (drawnSelected)
            drawer->SetColourBytes(255, 255, 255);
        else
            drawer->SetColourBytes(0, 0, 0);
    }
    drawer->SetCastShadows(castsShadows);
    drawer->SetReceiveShadows(receivesShadows);
    return true;
}

// With a count of one or more, the old lists are always replaced by empty ones, list i serving
// light number i. Zero leaves no lists, and DrawDrawLists then returns at once.
void Element::AllocShadowDrawLists(int32_t count)
{
    if (count != int32_t(shadowLists.size())) shadowLists.clear();
    if (count < 1) return;
    shadowLists.clear();
    for (int32_t i = 0; i < count; i++) {
        shadowLists.push_back(std::make_unique<ShapeDrawList>());
        shadowLists.back()->lightIndex = i;
    }
}

void Element::DrawDrawLists(Draw3D* drawer, int mode, int pass)
{
    if (shadowLists.empty()) return;
    // BeginDraw applies only the element's local transform, so the parent's world transform goes
    // underneath it first.
    if (parent) {
        drawer->PushMatrix();
        Point3 p;
        Quaternion q;
        parent->GetWorldTransform(p, q);
        drawer->Translate(p.x, p.y, p.z);
        drawer->MultMatrix(q);
    }
    if (BeginDraw(drawer, mode != 0, pass)) {
        const bool picking = theDrawers.pickMode == kPickElements;
        // Replaces the hit that BeginDraw has just pointed at this element, so that the shadow
        // volumes are not recorded under it.
        if (picking) drawer->CurrentPick() = PickHit();
        // Each list's faces count for its own light in a scanline engine.
        for (auto& list : shadowLists) {
            drawer->SelectRasteriserLight(list->lightIndex);
            list->DrawShadowVolumes(*drawer);
        }
        drawer->SelectRasteriserLight(-1);
        if (picking) drawer->CurrentPick() = PickHit();
        drawer->PopMatrix();
    }
    // Stands outside the block above because the parent's matrix was pushed even when BeginDraw
    // refused.
    if (parent) drawer->PopMatrix();
}

int32_t Element::NumberLights(Element* element, int32_t* counter)
{
    // Numbers run on from the caller's counter in visiting order: starting at 0, a light, an
    // object and a light give 0 and 1 and leave the counter at 2.
    if (element->GetLightParameters()) element->SetLightNumber((*counter)++);
    return 0;
}

void Element::BuildShadowListsForLight(Element* light, Element* first)
{
    const LightParameters* p = light ? light->GetLightParameters() : nullptr;
    if (!p || !p->castShadow || p->soft) return;
    if (p->kind != LIGHT_INFINITE && p->kind != LIGHT_LOCAL && p->kind != LIGHT_SPOT) return;
    const bool directional = p->kind == LIGHT_INFINITE;
    const Point3 lightPosition = light->GetWorldPosition();
    for (Element* e = first; e; e = e->NextSibling()) {
        if ((e->kind == ELEMENT_OBJECT || e->kind == ELEMENT_FIGURE) && e->castsShadows) {
            Point3 local;
            if (directional) {
                // Toward the light, in the element's frame.
                local = Rotated(e->worldOrientation.Inverse(), -p->direction);
            } else {
                // The volume is built in the element's unscaled space, so the offset to the light
                // is turned back and divided by the scale. A light at (0, 10, 0) over an unturned
                // element at (0, 4, 0) with scale 2 gives (0, 3, 0). A zero scale skips the
                // division.
                local = Rotated(e->worldOrientation.Inverse(), lightPosition - e->GetWorldPosition());
                if (e->scale != 0.0f) local = {local.x / e->scale, local.y / e->scale, local.z / e->scale};
            }
            e->BuildShadowList(local, directional, light->GetLightNumber());
        }
        // Children are visited even when their parent casts no shadow itself.
        BuildShadowListsForLight(light, e->firstChild);
    }
}

void Element::SetupLightsInTree(Draw3D* drawer, Element* first)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        SetupLightsInTree(drawer, e->firstChild);
        if (LightParameters* p = e->GetLightParameters()) {
            const Point3 at = e->GetWorldPosition();
            // The parameters keep a pointer into the element, so whoever holds them after SetLight
            // depends on the element staying alive.
            p->attributes = &e->attributes;
            drawer->SetLight(at.x, at.y, at.z, p);
        }
    }
}

int32_t Element::CallCheckRenderRebuild(Element* element)
{
    element->CheckRenderRebuild(0, 0);
    return 1;
}

int32_t Element::SortJointControllersIfChanged(Element* element, void*, bool onlyChanged)
{
    if (element->kind != ELEMENT_OBJECT && element->kind != ELEMENT_FIGURE) return 0;
    // Passing onlyChanged as false forces the sort even when the flag is clear; either way the
    // flag ends up clear.
    if (element->controllersChanged || !onlyChanged) {
        SortJointControllers(&element->controllers);
        element->controllersChanged = false;
    }
    return 0;
}
