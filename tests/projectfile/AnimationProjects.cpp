/*
 * Builds sample animation projects in code and turns figures, scenes and sequences into plain
 * text, so that a test can compare documents before and after a save as strings. The builders fill
 * a project in dependency order: materials, objects and figures first, then a scene whose names
 * are resolved to pointers once its elements exist. The dumps walk the same linked lists in stored
 * order, so a changed order shows up as a difference just as a changed value does. AddStage works
 * on a project with or without the "walker" figure, which is how the two project makers share it.
 */
#include "AnimationProjects.h"

#include "model/ProjectTestSupport.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/tracks/Controller.h"
#include "draw/Material.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "projectfile/SceneChunks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace animfixture {

// The format must hold exactly one conversion for a double, since that is the one argument passed.
// Text past 63 characters is cut off by snprintf rather than overrunning the buffer.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Puts a space before each value and none after, so callers can join it straight onto a label:
// {12, 1.5} gives " 12 1.5". Four significant digits hide small rounding from a trip through the
// file, as 23.333 and 23.331 both print as 23.33. A negative zero prints as -0 and so does differ
// from 0.
std::string Numbers(std::initializer_list<float> values)
{
    std::string text;
    for (float v : values) text += " " + Format("%.4g", v);
    return text;
}

// What the file carries of a figure, one line per item.
std::string Dump(Figure* figure)
{
    std::string out = "figure " + figure->name + " folder " + figure->GetFolder() + "\n";
    for (Material* m = figure->materials; m; m = m->next) out += "material " + m->name + "\n";
    std::vector<Bone*> bones;
    // Bones come out in the order CollectBones gives them. The tree shape is compared through the
    // parent names, with "-" for a bone that has no parent.
    Bone::CollectBones(bones, figure->root, false);
    for (Bone* b : bones) {
        out += "bone " + b->name + " parent " + (b->parent ? b->parent->name : "-") + " folder " + b->folder +
               " size" + Numbers({b->length, b->diameter}) + " orientation" +
               Numbers({b->orientation.x, b->orientation.y, b->orientation.z, b->orientation.w}) + " locked " +
               std::to_string(b->locked) + " layer " + std::to_string(b->layer) + "\n";
        // The first entry spells out std::pair because it fixes the element type of the list; the
        // other braces convert to it. A disabled axis leaves no line, so its angles do not take
        // part in the comparison.
        for (auto [axis, d] : {std::pair{'X', &b->dofX}, {'Y', &b->dofY}, {'Z', &b->dofZ}})
            if (d->enabled)
                out += std::string("  dof ") + axis + Numbers({d->minAngle, d->defaultAngle, d->maxAngle}) +
                       (d->locked ? " locked" : "") + (d->unlimited ? " unlimited" : "") + "\n";
        // Influence numbers count once they have been edited; otherwise they are left out, and a
        // difference in them goes unnoticed.
        const BoneInfluence& i = b->influence;
        if (i.edited)
            out += "  influence" + Numbers({i.baseOffset, i.baseInner, i.baseOuter, i.endOffset, i.endInner, i.endOuter}) + "\n";
        for (ComRec* c = b->components; c; c = static_cast<ComRec*>(c->next)) {
            out += std::string("  ") + c->GetKindName() + " " + c->name + " material " + c->materialName + "\n";
            // The kind decides which downcast is valid, so it is tested before each cast. Kinds
            // other than the sphere and the named object get the common line alone.
            if (c->kind == SHAPE_SPHERE) out += "    diameter" + Numbers({static_cast<SphereCom*>(c)->diameter}) + "\n";
            if (c->kind != SHAPE_NAMED) continue;
            auto* n = static_cast<NamedObjectCom*>(c);
            out += "    object " + n->objectName + " scale" + Numbers({n->scale}) + " mode " +
                   std::to_string(n->skinningMode) + "\n";
            for (const std::string& w : n->weightedByNames) out += "    weightedby " + w + "\n";
            // A table has four slots per point, with slot k of point p at index 4 * p + k. Slots
            // of zero weight are skipped, so a bone number left in an unused slot cannot make two
            // dumps differ. Point 5 of the table built in MakeFigureProject prints as " 1:0.750
            // 0:0.250".
            for (const auto& t : n->weightTables) {
                out += "    weights " + t->meshName;
                for (int32_t p = 0; p < t->Count(); p++)
                    for (int k = 0; k < 4; k++)
                        if (t->weights[size_t(4 * p + k)] > 0)
                            out += " " + std::to_string(t->bones[size_t(4 * p + k)]) + ":" +
                                   Format("%.3f", t->weights[size_t(4 * p + k)]);
                out += "\n";
            }
        }
    }
    // Both end bones are read without a test, so a chain must have had its bones set before its
    // figure is dumped.
    for (IKChain* c = figure->ikChains; c; c = static_cast<IKChain*>(c->next))
        out += "ikchain " + c->name + " " + c->startBone->name + " " + c->endBone->name + " offset" +
               Numbers({c->handleOffset.x, c->handleOffset.y, c->handleOffset.z}) + " rotate " +
               std::to_string(c->rotateChildren) + " scale" + Numbers({c->scaleFactor}) + " solver " +
               std::to_string(c->solverKind) + "\n";
    return out;
}

// Returns the bare pointer so that the next bone can be hung from it, as the neck is from the
// spine. The parent must not be null; a figure's own root serves for the first bone.
Bone* AddBone(Figure* figure, Bone* parent, const char* name, float length)
{
    auto* bone = new Bone(name);
    figure->RegisterBone(bone);
    parent->AddChild(bone);
    bone->SetLength(length);
    return bone;
}

// Turns the axis on as well as filling it in, and without that Dump would print nothing for it.
// The angles go minimum, default, maximum: Dof(-45, 10, 45, true) is a locked axis from -45 to 45
// with a default of 10.
JointDOF Dof(float minimum, float standard, float maximum, bool locked, bool unlimited)
{
    JointDOF d;
    d.minAngle = minimum;
    d.defaultAngle = standard;
    d.maxAngle = maximum;
    d.enabled = true;
    d.locked = locked;
    d.unlimited = unlimited;
    return d;
}

// Gives the same text as Numbers with one value, without going through a list. At four significant
// digits even a number with an exponent fits well within 32 characters.
std::string N(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, " %.4g", v);
    return text;
}

// The parts run x, y, z, with w last for a quaternion, so the rotation that turns nothing reads "
// 0 0 0 1".
std::string P(const Point3& p) { return N(p.x) + N(p.y) + N(p.z); }
std::string Q(const Quaternion& q) { return N(q.x) + N(q.y) + N(q.z) + N(q.w); }

// Returns an empty string for a controller with nothing to save, so callers can append the result
// without a test. The three curve kinds are checked independently, and keys follow in knot order.
// The track itself must exist, as it is read at once.
std::string DumpController(Controller* c)
{
    // Channels an element makes for itself, holding nothing, are not the file's.
    if (c->track->CountKeys() == 0 && !c->hasOpenValue && !c->hasExpression && !c->locked && !c->valueOnly) return "";
    // The expression goes in as it stands, line ends included, so the controller line of "$scale =
    // 2.0;\r\n" breaks inside its brackets. The open value is printed when its flag is set,
    // whatever number the field holds otherwise.
    std::string out = "  controller " + c->fullName + " type " + std::to_string(c->channelType) +
                      (c->locked ? " locked" : "") + (c->valueOnly ? " user" : "") +
                      (c->hasExpression ? " expression[" + c->expressionText + "]" : "") +
                      (c->hasOpenValue ? " open" + N(c->openValue) : "") + "\n";
    TrackVariable* t = c->track.get();
    if (t->pointCurve)
        for (int32_t i = 0; i < t->pointCurve->knotCount; i++) {
            const PKnot& k = t->pointCurve->knots[size_t(i)];
            out += "    key " + std::to_string(k.frame) + P(k.value) + " " + KnotModeLetter(k.mode) + "\n";
        }
    if (t->boolCurve)
        for (int32_t i = 0; i < t->boolCurve->knotCount; i++)
            out += "    key " + std::to_string(t->boolCurve->knots[size_t(i)].frame) + " " +
                   std::to_string(t->boolCurve->knots[size_t(i)].value) + "\n";
    if (t->rotationCurve)
        for (int32_t i = 0; i < t->rotationCurve->knotCount; i++)
            out += "    key " + std::to_string(t->rotationCurve->knots[size_t(i)].frame) +
                   Q(t->rotationCurve->knots[size_t(i)].value) + "\n";
    return out;
}

// Appends to the caller's string, parent before children, recursing once per level of the tree.
// Depth is not indented; the parent name on the element's line shows where it hangs.
void DumpElement(Element* e, std::string& out)
{
    // The three mode flags are digits side by side, so "010" is an element that faces its target
    // and does nothing else. The target comes from the resolved pointer and not from the stored
    // name, so a reference that was not bound shows as "-".
    out += std::string(e->GetKindName()) + " " + e->name + " parent " + (e->parent ? e->parent->name : "-") +
           " folder " + e->folder + " at" + P(e->position) + Q(e->orientation) + " modes " +
           std::to_string(e->facesPath) + std::to_string(e->facesTarget) + std::to_string(e->orientsLikeTarget) +
           " target " + (e->target ? e->target->name : "-") + " roll " + std::to_string(e->rollEnabled) +
           " scale" + N(e->scale) + " visible " + std::to_string(e->visible) + " locked " +
           std::to_string(e->locked) + " layer " + std::to_string(e->layer) + "\n";
    if (e->kind == ELEMENT_OBJECT || e->kind == ELEMENT_FIGURE)
        out += "  instances " +
               (e->kind == ELEMENT_OBJECT ? static_cast<EObject*>(e)->objectName : static_cast<EFigure*>(e)->figureName) +
               " shadows " + std::to_string(e->castsShadows) + std::to_string(e->receivesShadows) + "\n";
    // "bound" tells that the reference points at a sequence and does not merely carry its name, so
    // a read project matches a built one when that link was made again.
    if (e->kind == ELEMENT_FIGURE)
        for (const auto& r : static_cast<EFigure*>(e)->sequenceReferences)
            out += "  sequence " + r->name + " " + std::to_string(r->start) + ".." + std::to_string(r->end) +
                   (r->sequence ? " bound" : " unbound") + "\n";
    if (e->kind == ELEMENT_CAMERA) {
        auto* c = static_cast<Camera*>(e);
        out += "  fov" + N(c->fieldOfView) + " number " + std::to_string(c->cameraNumber) + "\n";
    }
    if (e->kind == ELEMENT_LIGHT) {
        auto* l = static_cast<Light*>(e);
        const LightParameters& p = l->parameters;
        out += "  light " + std::to_string(p.kind) + N(p.intensity) + " colour " + std::to_string(l->Red()) + " " +
               std::to_string(l->Green()) + " " + std::to_string(l->Blue()) + " radii" + N(p.innerRadius) +
               N(p.outerRadius) + " angles" + N(p.spotInnerAngle) + N(p.spotOuterAngle) + " shadow " +
               std::to_string(p.castShadow) + std::to_string(p.rayTracedShadow) + std::to_string(p.soft) +
               std::to_string(p.monteCarlo) + " " + std::to_string(p.percentShadow) + N(p.softSize) + " " +
               std::to_string(p.minSamples) + " " + std::to_string(p.maxSamples) + "\n";
    }
    // Empty channels come back as empty strings and vanish here, so it does not matter which
    // channels an element made for itself.
    for (Controller* c = e->controllers; c; c = c->Next()) out += DumpController(c);
    if (e->hasPhonemeTrack) out += "  phonemetrack\n";
    for (PhonemeRef* r = e->phonemes.First(); r; r = r->Next())
        out += "    phoneme " + r->name + " " + std::to_string(r->frame) + " " + std::to_string(r->length) + " " +
               std::to_string(r->lead) + " " + std::to_string(r->tail) + N(r->value) + N(r->endValue) + "\n";
    for (Element* child = e->firstChild; child; child = child->NextSibling()) DumpElement(child, out);
}

// What the file carries of a scene.
std::string Dump(Scene* s)
{
    const SceneBackground& b = s->background;
    std::string out = "scene " + s->name + " folder " + s->GetFolder() + " frames " +
                      std::to_string(s->GetFrameCount()) + " grid " + std::to_string(s->groundGrid) + " bias" +
                      N(s->shadowBias) + " background " + std::to_string(s->backgroundColour) + "\n";
    out += "image " + b.imageFile + " " + std::to_string(b.image) + std::to_string(b.panorama) +
           std::to_string(b.cubeMap) + std::to_string(b.lambert) + N(b.longitudeMin) + N(b.longitudeMax) +
           N(b.latitudeMin) + N(b.latitudeMax) + " cube " + b.cubeMapName + "\n";
    out += "fog " + std::to_string(s->fogOn) + " " + std::to_string(s->fogColour) + N(s->fogStart) + N(s->fogEnd) +
           " " + std::to_string(s->fogPercent) + " " + std::to_string(s->fogRadial) + " clip " +
           std::to_string(s->clipPlanesSet) + N(s->nearPlane) + N(s->farPlane) + " lighting" +
           N(s->lighting.lightLevel) + N(s->lighting.ambientLevel) + " " +
           std::to_string(s->lighting.useProjectDefault) + "\n";
    // The root is dumped like any other element, which is how controllers on the scene's root,
    // such as "wind", get into the text.
    DumpElement(s->root, out);
    for (SoundEl* r = s->soundList.First(); r; r = SoundList::Next(r))
        out += "soundref " + r->name + " " + r->soundName + " " + std::to_string(r->startFrame) + "\n";
    return out;
}

// What the file carries of a sequence: its joint angles with keys.
std::string Dump(Sequence* q)
{
    // The figure is named through the bound pointer, so a sequence that knows its figure by name
    // alone prints "-".
    std::string out = "sequence " + q->name + " figure " + (q->figure ? q->figure->name : "-") + " frames " +
                      std::to_string(q->GetFrameCount()) + "\n";
    for (JointAngle* a = q->jointAngles; a; a = a->next) {
        // A joint angle without a track, a curve or a key is skipped, so making unused joint
        // angles does not change the dump.
        const Bezier* curve = a->track ? a->track->pointCurve.get() : nullptr;
        if (!curve || curve->knotCount == 0) continue;
        out += "  joint " + a->boneName + " " + a->axisLetter + " length " + std::to_string(a->track->length) + "\n";
        // A joint key is a single angle, held in x of the point knot; y and z are not printed.
        for (int32_t i = 0; i < curve->knotCount; i++)
            out += "    key " + std::to_string(curve->knots[size_t(i)].frame) + N(curve->knots[size_t(i)].value.x) +
                   " " + KnotModeLetter(curve->knots[size_t(i)].mode) + "\n";
    }
    return out;
}

// Looks for the channel before making it, so a channel the element already has is reused and not
// doubled under the same name.
Controller* Channel(Element* e, const char* name)
{
    Controller* c = e->FindController(name);
    if (!c) c = e->NewChannelController(name, false, nullptr, 0);
    return c;
}

// The caller gets the project and has to close it with CloseProject. The names matter to AddStage,
// which looks up the figure "walker" and needs its bone "spine" with the X and Z axes on.
Project* MakeFigureProject()
{
    Project* p = NewProject("walker");
    auto* paint = new Material("paint");
    paint->front->diffuseColor = {200, 10, 20, 255};
    p->AddGlobalMaterial(paint);
    auto* arm = new Object("arm");
    auto* box = new CubeCom;
    box->SetName("box");
    box->SetSize(2, 6, 2);
    box->SetMaterialName("paint");
    arm->AddComponent(box);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(p->AddObject(arm));

    auto* f = new Figure("walker");
    f->SetFolder("people");
    auto* skin = new Material("skin");
    skin->front->diffuseColor = {230, 190, 160, 255};
    f->AddMaterial(std::unique_ptr<Material>(skin));
    Bone* root = f->root;
    root->SetLength(4);
    Bone* spine = AddBone(f, root, "spine", 12);
    spine->SetFolder("torso");
    // The three axes differ on purpose of coverage: X is a plain range, Y is locked with a default
    // other than zero, and Z is unlimited, so both suffixes in the dump are used.
    spine->SetJointDOFX(Dof(-90, 0, 90));
    spine->SetJointDOFY(Dof(-45, 10, 45, true));
    spine->SetJointDOFZ(Dof(0, 5, 0, false, true));
    spine->SetDiameter(1.5f);
    Bone* neck = AddBone(f, spine, "neck", 3);
    // This quaternion has unit length, as 0.36 + 0.64 = 1, so normalising it leaves the numbers as
    // they are apart from rounding.
    neck->SetOrientation({0, 0.6f, 0, 0.8f});
    neck->SetLocked(true);
    neck->SetLayer(2);
    // The six numbers all differ, so two of them swapped on the way through the file would show.
    // At both ends the inner radius stays below the outer one.
    BoneInfluence wide;
    wide.baseInner = 1;
    wide.baseOuter = 2.5f;
    wide.endInner = 0.5f;
    wide.endOuter = 1.25f;
    wide.baseOffset = 0.1f;
    wide.endOffset = 0.9f;
    EXPECT_TRUE(neck->SetInfluence(wide));
    Bone* leg = AddBone(f, root, "leg", 9);
    leg->SetFolder("legs");
    Bone* foot = AddBone(f, leg, "foot", 3);
    foot->SetJointDOFX(Dof(-30, 0, 60, true, false));

    auto* head = new SphereCom;
    head->SetName("head");
    head->diameter = 5;
    head->SetMaterialName("skin");
    neck->AddComponent(head);
    auto* sleeve = new NamedObjectCom;
    // The component refers to the object by its name, "arm", which was added to the project above.
    sleeve->objectName = "arm";
    sleeve->SetName("sleeve");
    sleeve->SetScale(1.5f);
    spine->AddComponent(sleeve);
    sleeve->AddWeightedByBone(spine);
    sleeve->AddWeightedByBone(neck);
    sleeve->skinningMode = SKINNING_PAINTED;
    auto table = std::make_unique<WeightTable>();
    table->meshName = "box";
    table->Resize(8);
    // Points 0 to 3 hang wholly on one bone, number 0 for even points and 1 for odd. Points 4 to 7
    // add a second slot with the other bone, and 0.75 + 0.25 keeps the sum at 1. For point 5 that
    // is slot 20 with bone 1 and slot 21 with bone 0. The slots not written here keep what Resize
    // put there.
    for (int32_t i = 0; i < 8; i++) {
        table->bones[size_t(4 * i)] = i % 2;
        table->weights[size_t(4 * i)] = i < 4 ? 1.0f : 0.75f;
        if (i >= 4) {
            table->bones[size_t(4 * i + 1)] = 1 - i % 2;
            table->weights[size_t(4 * i + 1)] = 0.25f;
        }
    }
    sleeve->weightTables.push_back(std::move(table));
    // Uses the same object as the sleeve, but with the influence mode, no weight table and no name
    // set here.
    auto* hips = new NamedObjectCom;
    hips->objectName = "arm";
    leg->AddComponent(hips);
    hips->AddWeightedByBone(leg);
    hips->skinningMode = SKINNING_INFLUENCE;

    auto* reach = new IKChain("reach");
    // In both chains the start bone is the parent of the end bone: spine to neck here, leg to foot
    // below.
    reach->SetBones(f, spine, neck, false);
    reach->handleOffset = {0, 5, 0};
    reach->SetSolverKind(IK_SOLVER_MONTE_CARLO);
    reach->rotateChildren = true;
    f->AddIKChain(reach);
    auto* step = new IKChain("step");
    step->SetBones(f, leg, foot, false);
    step->scaleFactor = 2;
    step->SetSolverKind(IK_SOLVER_JACOBIAN_INVERSE);
    f->AddIKChain(step);
    // The figure is handed over last, when its bones, components and chains are all in place.
    EXPECT_TRUE(p->AddFigure(f));
    return p;
}

// Adds the scene "stage" and what it refers to: the object "box", the sequence "walk" and, when
// the project has none, a figure "walker". Elements refer to one another by name while they are
// being added, and the Resolve calls at the end bind those names.
void AddStage(Project* p)
{
    Scene* s = Scene::MakeNew(p, "stage");
    s->SetFolder("acts");
    s->SetFrameCount(120);
    s->groundGrid = false;
    s->shadowBias = 0.01f;
    s->backgroundColour = 0x666699;  // 153, 102, 102
    s->background.SetImageName("sky.bmp");
    s->background.panorama = true;
    s->background.lambert = true;
    s->background.longitudeMin = -120;
    s->background.latitudeMax = 45;
    s->fogOn = true;
    s->fogPercent = 99;
    // In the byte order of the background colour above, this is 48, 32, 16. Three different parts
    // make an exchange of red and blue visible.
    s->fogColour = 0x102030;
    s->fogRadial = true;
    s->clipPlanesSet = true;
    s->nearPlane = 2;
    s->farPlane = 900;
    s->lighting = {0.8f, 0.3f, false};

    auto* second = new Camera;
    second->SetName("side");
    second->cameraNumber = 2;
    second->fieldOfView = 35;
    second->SetPositionValue({300, 50, 0});
    s->AddElement(second);
    Controller* fov = Channel(second, "fov");
    // The key at frame 0 repeats the camera's own field of view, so the channel and the field
    // agree at the start.
    fov->track->SetKey(0, 35, true);
    fov->track->SetKey(60, 20, true);
    fov->locked = true;

    auto* spot = new Light;
    spot->SetName("spot");
    spot->parameters.kind = LIGHT_SPOT;
    spot->parameters.SetSpotInnerAngle(20);
    spot->parameters.SetSpotOuterAngle(35);
    spot->parameters.intensity = 1.5f;
    spot->parameters.soft = true;
    spot->parameters.softSize = 4;
    spot->parameters.monteCarlo = true;
    spot->SetFlag2(true);
    spot->SetColorRGB(250, 200, 100);
    // The target "pivot" does not exist yet. The name is enough here, since ResolveElementTargets
    // runs after all elements are added.
    spot->SetTargetName("pivot");
    spot->facesTarget = true;
    s->AddElement(spot);
    Controller* colour = Channel(spot, "color");
    // A colour key is a point with red, green and blue from 0 to 255 in its three parts. The first
    // key equals the colour set on the light.
    colour->SetPointKey(0, {250, 200, 100});
    colour->SetPointKey(30, {10, 20, 30});

    auto* bulb = new Light;
    bulb->SetName("bulb");
    bulb->parameters.kind = LIGHT_LOCAL;
    bulb->parameters.innerRadius = 40;
    bulb->parameters.outerRadius = 400;
    bulb->parameters.rayTracedShadow = true;
    bulb->parameters.percentShadow = 30;
    bulb->SetLayer(3);
    s->AddElement(bulb);

    auto* pivot = new Target;
    pivot->SetName("pivot");
    pivot->SetFolder("rig");
    pivot->SetPositionValue({0, 10, 0});
    pivot->scale = 2;
    s->AddElement(pivot);
    auto* tip = new Target;
    tip->SetName("tip");
    tip->SetOrientationValue({0, 0.6f, 0, 0.8f});
    tip->SetTargetName("pivot");
    tip->orientsLikeTarget = true;
    tip->SetLocked(true);
    s->AddElement(tip);
    // The tip moves under the pivot after both are in the scene, so the dump lists it as the
    // pivot's child. The pivot is thus both its parent and its target.
    tip->SetParent(pivot);
    Controller* turn = Channel(tip, "orientation");
    turn->SetRotationKey(0, {0, 0, 0, 1});
    turn->SetRotationKey(24, {0, 0.6f, 0, 0.8f});
    Controller* shown = Channel(tip, "visibility");
    shown->SetBoolKey(0, 1);
    shown->SetBoolKey(12, 0);
    Controller* grow = Channel(pivot, "scale");
    grow->hasExpression = true;
    grow->expressionText = "$scale = 2.0;\r\n";
    // Zero is a real open value here. The flag on the next line tells it apart from having none,
    // so both have to be set.
    grow->openValue = 0;
    grow->hasOpenValue = true;

    Controller* wind = s->root->NewUserController("wind", CT_FLOAT);
    wind->track->SetKey(10, 3, true);
    // No camera added above is given number 1, so this counts on the one a new scene brings with
    // it. The result is used without a test.
    auto* first = static_cast<Camera*>(Scene::FindCamera(s->root, 1));
    first->SetChannelOpenValue("fov", false, 40);

    // An object and a figure, placed in the scene, and a sequence of the figure.
    auto* box = new Object("box");
    box->AddComponent(new CubeCom);
    EXPECT_TRUE(p->AddObject(box));
    // A project from MakeFigureProject already has this figure. Otherwise a small one is made with
    // the part the sequence needs: a bone "spine" with its X and Z axes on.
    auto* walker = static_cast<Figure*>(p->figures.Find("walker"));
    if (!walker) {
        walker = new Figure("walker");
        auto* spine = new Bone("spine");
        walker->RegisterBone(spine);
        walker->root->AddChild(spine);
        spine->SetLength(10);
        JointDOF dof;
        dof.enabled = true;
        dof.minAngle = -45;
        dof.maxAngle = 45;
        spine->SetJointDOFX(dof);
        spine->SetJointDOFZ(dof);
        EXPECT_TRUE(p->AddFigure(walker));
    }
    auto* walk = new Sequence("walk");
    walk->figureName = "walker";
    walk->SetFrameCount(50);
    walk->SetFigure(walker);
    // SetFigure has to come first, as the joint angles looked up here belong to the figure's
    // bones. The result is used without a test, so a "spine" lacking either axis would break this.
    TrackVarBone* bend = walk->FindJointAngle("spine", 'X')->track.get();
    bend->SetKey(0, 10, true);
    bend->SetKey(20, -30, true);
    // The mode belongs to an existing knot, so the key at frame 20 is set before it.
    bend->SetKnotMode(20, KnotMode::Step, true);
    walk->FindJointAngle("spine", 'Z')->track->SetKey(5, 12, true);
    EXPECT_TRUE(p->AddSequence(walk));

    auto* prop = new EObject("box");
    prop->SetName("prop");
    prop->SetFlag2(true);
    prop->visible = false;
    s->AddElement(prop);
    prop->hasPhonemeTrack = true;
    auto* late = new PhonemeRef("AA", 20, 3);
    late->lead = 1;
    prop->phonemes.InsertSorted(late);
    // The phoneme at 20 went in before this one at 10, so the order of the list rests on
    // InsertSorted and not on the order of the calls.
    prop->phonemes.InsertSorted(new PhonemeRef("EE", 10, 2));
    s->AddPhonemeTrack(prop);
    // The first letter picks the start: "intro" begins at frame 0 and "line" at frame 30. Both
    // name the sound "voice", which this function does not add, so the references carry just the
    // name.
    for (const char* reference : {"intro", "line"}) {
        auto* sound = new SoundEl(reference, reference[0] == 'i' ? 0 : 30, p->frameRate);
        sound->SetSoundName("voice");
        s->AddSoundRef(sound);
    }
    auto* hero = new EFigure("hero", "walker");
    hero->SetFlag1(false);
    s->AddElement(hero);
    hero->SetChannelOpenValue("joint.spine-X", true, 10);

    s->SetupCameraSwitching(false);
    // From here names become pointers, which needs all elements, the object and the figure to be
    // present. The sequence is attached after the hero's figure is resolved, and ApplySequences
    // follows so that it sees the reference. Starting at 60, the walk's 50 frames fit within the
    // scene's 120.
    s->ResolveElementTargets();
    s->ResolveFigureReferences(p);
    hero->AddSequenceReference(walk, 60);
    hero->ApplySequences();
    s->ResolveObjectReferences(p);
    s->BindSoundsAndLipSync(p);
    EXPECT_TRUE(p->AddScene(s));
}

// The new project has no figure, so AddStage takes its other branch and makes the small "walker"
// with a single bone below the root. As with MakeFigureProject, the caller closes the project.
Project* MakeStageProject()
{
    Project* p = NewProject("stage");
    AddStage(p);
    return p;
}

} // namespace animfixture
