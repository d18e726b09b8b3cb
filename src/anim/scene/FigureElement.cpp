/*
 * Puts a shared figure into a scene. The element knows the figure by pointer and by name, and
 * poses and draws a clone of its own, the instance, so elements using the same figure do not
 * disturb each other. Tracks act on the clone through channels: a channel name is matched to
 * apply, get and set functions, which write joint angles, IK goals and locks, or morph weights.
 * Evaluate applies the tracks, places the clone, then solves IK. Whenever the clone is dropped,
 * the joint controllers holding its bones are unbound first, and they are bound again once a new
 * clone exists.
 */
#include "anim/scene/FigureElement.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/LayerTable.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/ComponentDrawOptions.h"
#include "model/LightParameters.h"
#include "model/Object.h"
#include "model/Project.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

EFigure* AsFigure(Element* e) { return static_cast<EFigure*>(e); }

// ---- Joint channels: the user field is the bound bone of the instance ----

template <char Axis>
void ApplyJoint(Element*, void* user, TrackVariable* t, int32_t frame)
{
    // The user field is null while no bone is bound, for example after the instance was dropped,
    // and the track then has no effect.
    if (user) static_cast<Bone*>(user)->SetJointAngle(Axis, t->GetFloatValue(frame));
}
template <char Axis>
void GetJoint(Element*, void* user, ChannelValue* v)
{
    // The type is set before the bone is tested, so a caller learns it even for an unbound
    // channel; the number is then left as it was.
    v->type = CT_FLOAT;
    if (!user) return;
    const JointDOF* dof = static_cast<Bone*>(user)->GetJointDOF(Axis);
    // A bone without this degree of freedom reads as 0.
    v->number = dof ? dof->angle : 0.0f;
}
template <char Axis>
void SetJoint(Element*, void* user, const ChannelValue& v)
{
    if (user) static_cast<Bone*>(user)->SetJointAngle(Axis, v.number);
}

// ---- IK channels: the chain named by the controller's own short name ----

IKChain* ChainOf(Element* e, void* user, TrackVariable* t)
{
    EFigure* f = AsFigure(e);
    const char* chain = ChannelTargetName(user, t);
    return f->instance && chain ? f->instance->FindIKChain(chain) : nullptr;
}

// One IK channel: the chain's field, the track's reader of its type and the
// value record's member.
template <auto Field, auto Read>
void ApplyIK(Element* e, void* u, TrackVariable* t, int32_t frame)
{
    if (IKChain* c = ChainOf(e, u, t)) c->*Field = (t->*Read)(frame);
}
template <auto Field, auto Value, int32_t Type>
void GetIK(Element* e, void* u, ChannelValue* v)
{
    using Stored = std::remove_reference_t<decltype(v->*Value)>;
    // The type is set whether or not the chain exists; without one the value is the default of the
    // member's type, so the caller does not read a stale record.
    v->type = Type;
    IKChain* c = ChainOf(e, u, nullptr);
    v->*Value = c ? Stored(c->*Field) : Stored{};
}
template <auto Field, auto Value>
void SetIK(Element* e, void* u, const ChannelValue& v)
{
    if (IKChain* c = ChainOf(e, u, nullptr)) c->*Field = v.*Value;
}

// ---- Morph channels ----

void ApplyFigureMorph(Element* e, void* user, TrackVariable* t, int32_t frame)
{
    EFigure* f = AsFigure(e);
    const float weight = t->GetFloatValue(frame);
    const char* target = ChannelTargetName(user, t);
    // A weight of 0 adds nothing, so the walk over the bones is skipped. The target must also be
    // in the list gathered from the present instance, which filters out controllers whose target
    // has gone.
    if (weight == 0.0f || !target || !f->morphTargets.Find(target) || !f->instance || !f->instance->root) return;
    MorphTargetWeight w{target, weight};
    f->instance->root->ForEachComponentArgs(&ComRec::ApplyMorphTarget, nullptr, &w);
}


// What a channel name resolves to: the value type and the three functions working on it. Callers
// take one of the functions through a pointer to member, see Answer.
struct FigureChannel {
    int32_t type = 0;
    ChannelApply apply = nullptr;
    ChannelGet get = nullptr;
    ChannelSet set = nullptr;
};

// Base leaves the name to the Element class. None means the name has the form of a joint channel
// but is malformed, so Element is not asked.
enum class Lookup { Base, Found, None };

// Fills the record only when it returns Found. Joint names are tested first, then morph names,
// then the four IK prefixes; a null name goes to the base class like any other unknown one.
Lookup LookUpChannel(const char* name, FigureChannel* out)
{
    if (!name) return Lookup::Base;
    if (std::strncmp(name, "joint.", 6) == 0) {
        char axis = 0;
        // Only the axis letter matters here. Which bone is meant comes from the user field at run
        // time, so the name is not checked against the figure's bones.
        if (!ParseJointChannelName(name, nullptr, &axis)) return Lookup::None;
        switch (axis) {
        case 'X': *out = {CT_FLOAT, ApplyJoint<'X'>, GetJoint<'X'>, SetJoint<'X'>}; return Lookup::Found;
        case 'Y': *out = {CT_FLOAT, ApplyJoint<'Y'>, GetJoint<'Y'>, SetJoint<'Y'>}; return Lookup::Found;
        case 'Z': *out = {CT_FLOAT, ApplyJoint<'Z'>, GetJoint<'Z'>, SetJoint<'Z'>}; return Lookup::Found;
        default: return Lookup::None;
        }
    }
    if (ParseMorphChannelName(name)) {
        *out = {CT_FLOAT, ApplyFigureMorph, GetNothing, SetNothing};
        return Lookup::Found;
    }
    // One row per IK prefix. The member pointers below are compile-time constants because they
    // serve as template arguments, giving each row its own set of functions.
    struct IKRow {
        const char* prefix;
        FigureChannel channel;
    };
    constexpr auto pos = &IKChain::goalPosition;
    constexpr auto dir = &IKChain::goalOrientation;
    constexpr auto act = &IKChain::lockPosition;
    constexpr auto dac = &IKChain::lockOrientation;
    static const IKRow rows[] = {
        {"ikpos",
         {CT_POINT3, ApplyIK<pos, &TrackVariable::GetPointValue>,
          GetIK<pos, &ChannelValue::point, CT_POINT3>, SetIK<pos, &ChannelValue::point>}},
        {"ikdir",
         {CT_ROTATION, ApplyIK<dir, &TrackVariable::GetRotationValue>,
          GetIK<dir, &ChannelValue::rotation, CT_ROTATION>, SetIK<dir, &ChannelValue::rotation>}},
        {"ikact",
         {CT_BOOL, ApplyIK<act, &TrackVariable::GetBoolValue>,
          GetIK<act, &ChannelValue::flag, CT_BOOL>, SetIK<act, &ChannelValue::flag>}},
        {"ikdac",
         {CT_BOOL, ApplyIK<dac, &TrackVariable::GetBoolValue>,
          GetIK<dac, &ChannelValue::flag, CT_BOOL>, SetIK<dac, &ChannelValue::flag>}},
    };
    // The order of the rows does not matter: a prefix matches only with a dot right after it, so
    // no name fits two rows.
    for (const IKRow& r : rows)
        if (ParseIKChannelName(name, r.prefix)) {
            *out = r.channel;
            return Lookup::Found;
        }
    return Lookup::Base;
}

// Shared by the four channel queries. The field argument selects which function of the record is
// returned, and the base call runs only for names not recognised here.
template <typename Out, typename Base>
bool Answer(const char* name, int32_t* type, Out* out, Out FigureChannel::*field, Base base)
{
    FigureChannel c;
    switch (LookUpChannel(name, &c)) {
    case Lookup::Found:
        if (type) *type = c.type;
        *out = c.*field;
        return true;
    // The output is cleared but the type is left untouched, so callers must go by the return
    // value.
    case Lookup::None:
        *out = nullptr;
        return false;
    case Lookup::Base:
        break;
    }
    return base();
}

// Whether a component of the figure's bones shows another object than the
// one given that has a target of that name.
bool OtherObjectHasTarget(Figure* figure, Object* object, const char* target)
{
    if (!figure || !figure->root || !target) return false;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, figure->root, false);
    for (Bone* b : bones)
        for (ComRec* c = b->components; c; c = c->NextComponent()) {
            // Components of other kinds show no named object and are passed over, as are those
            // whose object has not been resolved.
            auto* named = dynamic_cast<NamedObjectCom*>(c);
            if (named && named->object && named->object != object && named->object->FindMorphTarget(target))
                return true;
        }
    return false;
}

// Falls back to the current project while the element is in no scene or its scene has no project.
// The result may still be null, so callers test it.
Project* ProjectOf(const Element* e)
{
    return e->scene && e->scene->project ? e->scene->project : CurrentProject;
}

} // namespace

// Splits from the end, so a bone name may itself contain dashes: "joint.up-arm-Y" gives the bone
// "up-arm" and the axis 'Y'. Either output may be null. The axis character is not checked here;
// LookUpChannel turns down anything but X, Y and Z.
bool ParseJointChannelName(const char* channel, std::string* bonePart, char* axis)
{
    if (!channel || std::strncmp(channel, "joint.", 6) != 0) return false;
    const char* rest = channel + 6;
    const size_t n = std::strlen(rest);
    // Three characters are the least that holds a name, a dash and an axis: "joint.-X" leaves
    // "-X", of length 2, and is refused.
    if (n < 3 || rest[n - 2] != '-') return false;
    if (bonePart) bonePart->assign(rest, n - 2);
    if (axis) *axis = rest[n - 1];
    return true;
}

// Returns the part after the dot, as "Leg" for "ikpos.Leg" and "ikpos". The result points into the
// channel string and lives no longer than it does. "ikpos." yields an empty string, not null.
const char* ParseIKChannelName(const char* channel, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (!channel || std::strncmp(channel, prefix, n) != 0 || channel[n] != '.') return nullptr;
    return channel + n + 1;
}

// ---- EFigure ----

EFigure::EFigure(Figure* f) : Element(ELEMENT_FIGURE), figure(f), figureName(f ? f->GetName() : "")
{
    receivesShadows = castsShadows = true;
}

// Takes the figure by name only; ResolveFigureReference looks it up in a project and makes the
// instance.
EFigure::EFigure(const char* elementName, const char* figName) : Element(ELEMENT_FIGURE), figureName(figName ? figName : "")
{
    SetName(elementName);
    receivesShadows = castsShadows = true;
}

EFigure::~EFigure()
{
    // The controllers belong to the base class and outlive this body, so their bone pointers are
    // cleared before the bones are destroyed.
    UnbindJointControllers();
    instance.reset();
}

// Copies the names and the two shadow flags. The copy has no instance until its figure is resolved
// by name, and the caller receives it as a plain pointer.
EFigure* EFigure::Clone()
{
    auto* copy = new EFigure(GetName(), figureName.c_str());
    copy->SetFlag2(castsShadows);
    copy->SetFlag1(receivesShadows);
    return copy;
}

void EFigure::UnbindJointControllers()
{
    for (Controller* c = controllers; c; c = c->Next()) {
        // Other controllers keep their user field: BindIKControllers makes that of an IK
        // controller point at the controller itself, which does not depend on the instance.
        if (!c->isBoneJoint) continue;
        c->bone = nullptr;
        c->userField = nullptr;
        c->track->SetBone(nullptr);
    }
}

// The order matters: unbinding must come before the bones are freed. The morph target list was
// gathered from this instance, so it goes too, and RefreshInstance fills it again.
void EFigure::DropInstance()
{
    UnbindJointControllers();
    instance.reset();
    morphTargets.DeleteAll();
}

void EFigure::SetFigure(Figure* newFigure)
{
    if (newFigure == figure) return;
    figureName = newFigure ? newFigure->GetName() : "";
    figure = newFigure;
    DropInstance();
    RefreshInstance();
    BindJointControllers();
}

// Makes the instance if there is none or if the figure has changed since it was cloned; otherwise
// it does nothing, so it is cheap to call often. Without a figure an existing instance is left
// alone.
void EFigure::RefreshInstance()
{
    if (!figure) return;
    // The counter was copied from the figure when the clone was made, so any difference means the
    // clone is out of date.
    if (instance && instanceCounter != figure->changeCounter) DropInstance();
    if (instance) return;
    instance.reset(figure->Clone());
    instance->shownInScene = true;
    instance->sceneElement = static_cast<Element*>(this);
    // References are resolved before the morph targets are collected below, because the names come
    // from the components and the objects they show.
    if (Project* p = ProjectOf(this)) instance->ResolveObjectReferences(p);
    instance->UpdateBoneMatrices();
    instance->PrepareIKChains();
    instance->BeginEditMorphTarget();
    if (instance->root && instance->HoldsComponents())
        instance->root->ForEachComponentArgs(&ComRec::CollectMorphTargetNames, nullptr, &morphTargets);
    instanceCounter = figure->changeCounter;
    PlaceInstance();
    // A new clone has new bones: the controllers must be pointed at them, and the element's bone
    // marks, kept by name, must be applied again.
    BindJointControllers();
    ApplyBoneFlags();
}

void EFigure::ApplySettingsToFigure()
{
    if (!instance) return;
    PlaceInstance();
    ApplyBoneFlags();
    if (Project* p = ProjectOf(this)) instance->ResolveObjectReferences(p);
    if (instance->root) Bone::UpdateObjectReferences(instance->root);
}

// Copies the element's placement into the instance. It must be called again after the element
// moves, since the instance keeps its own values.
void EFigure::PlaceInstance()
{
    if (!instance) return;
    instance->scenePosition = GetWorldPosition();
    instance->sceneOrientation = worldOrientation;
    instance->sceneScale = scale;
}

void EFigure::RenameFigureReference(Project* project, const char* oldName, const char* newName)
{
    if (!oldName || figureName != oldName) return;
    figureName = newName ? newName : "";
    // If the project has no figure of the new name, or there is no project, the pointer becomes
    // null and the element is left without an instance, keeping just the name.
    figure = project ? static_cast<Figure*>(project->figures.Find(figureName.c_str())) : nullptr;
    DropInstance();
    RefreshInstance();
}

void EFigure::MarkMaterialsUsed(bool force)
{
    if (!instance || !instance->root) return;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, instance->root, false);
    for (Bone* b : bones) Animatable::TreeMarkMaterialsUsed(b->components, force);
}

int EFigure::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    // Compared with the shared figure by address; the clone is never what others refer to.
    if (!referenced || referenced != figure) return 0;
    AskAboutReference("Reference to Figure \"%s\"\nin Scene \"%s\"", figureName.c_str(), GetName(), ask);
    return 1;
}

uint32_t EFigure::GetDrawPasses(Draw3D* drawer, bool which, int option)
{
    const uint32_t passes =
        instance && instance->root ? Animatable::TreeGetDrawPasses(instance->root, drawer, which, option) : 0;
    // The result is also kept per value of the flag, and is 0 without an instance, so no passes
    // remain from an earlier one.
    drawPasses[which ? 1 : 0] = passes;
    return passes;
}

void EFigure::Evaluate(int32_t frame)
{
    if (instance) {
        Bone::UpdateObjectReferences(instance->root);
        // Bone sizes are taken from the shared figure at each evaluation, before joints and IK are
        // worked out on them.
        if (figure) instance->CopyBoneSizesFrom(figure);
    }
    // The order is needed: controllers set the joint angles and the IK goals, EvaluatePosition
    // moves the element, and SolveIK then converts the world goals using that new placement.
    ApplyControllers(controllers, frame);
    EvaluatePosition(frame);
    PlaceInstance();
    SolveIK();
}

// Solves the chains of the instance for the present goals. It works on joint angles already set by
// the controllers, so it has to run after them.
void EFigure::SolveIK()
{
    if (!instance || !instance->root) return;
    std::vector<Bone*> ends;
    if (!instance->CollectIKChainsForBone(instance->root, ends, nullptr)) return;
    // Goals are given in the world: into the figure's space by the inverse
    // of the element's placement.
    const Point3 at = GetWorldPosition();
    const Quaternion back = worldOrientation.Inverse();
    // A scale of 0 would divide by zero below and is taken as 1.
    const float s = scale != 0.0f ? scale : 1.0f;
    for (Bone* end : ends) {
        IKChain* chain = end->ikChain;
        // A drag may have put a temporary chain in place of the bone's own.
        if (chain && chain->temporary)
            for (chain = instance->ikChains; chain && chain->endBone != end;)
                chain = static_cast<IKChain*>(chain->next);
        // A chain whose target is on is being dragged: the drag solves it.
        if (!chain || chain->active) continue;
        // World to figure space: take off the position, undo the rotation, divide by the scale.
        // With the element at (4,0,0), unrotated and at scale 2, a goal at (10,0,0) becomes
        // (6,0,0) and then the target (3,0,0).
        Point3 local = chain->goalPosition - at;
        back.RotateVector(local);
        chain->Reset();
        chain->target = local / s;
        chain->Solve();
    }
}

void EFigure::Draw(Draw3D* drawer, int mode, int pass)
{
    // When this fails, neither the figure nor its child elements are drawn, and the matrix is not
    // popped.
    if (!BeginDraw(drawer, mode != 0, pass)) return;
    bool drawable = !hidden && (!scene || scene->IsLayerVisible(layer));
    // Elements on a locked layer stay visible but cannot be picked, so they are left out of the
    // pick drawing alone.
    if (theDrawers.pickMode == kPickElements && scene && scene->IsLayerLocked(layer)) drawable = false;
    if (drawable && instance) {
        // These options are global. They are turned off so that the instance's components do not
        // draw their own boxes and axes, and must be put back before the children are drawn.
        ComponentDrawOptions& options = theComponentDrawOptions;
        const bool savedBoxes = options.boundingBoxes, savedAxis = options.showAxis;
        options.boundingBoxes = options.showAxis = false;
        PlaceInstance();
        instance->Draw(drawer, mode, pass);
        // While a bone tool poses the figure, its bones show what is picked.
        if (pass == kFinalPass && savedBoxes && !IsSceneBoneTool(theSceneViews->CurrentTool()) &&
            (highlighted || selected))
            instance->DrawBoundingBox(drawer, highlighted);
        options.boundingBoxes = savedBoxes;
        options.showAxis = savedAxis;
    }
    // Children are drawn even if this element is hidden or on an invisible layer; each one tests
    // its own state.
    for (Element* child = firstChild; child; child = child->NextSibling()) child->Draw(drawer, mode, pass);
    if (theDrawers.pickMode == kPickElements) {
        drawer->CurrentPick().Clear();
        drawer->SetPickRecording(false);
    }
    // There is no return between BeginDraw and here. One added in between would leave the matrix
    // stack unbalanced.
    drawer->PopMatrix();
}

void EFigure::CheckRenderRebuild(int32_t, int32_t)
{
    if (instance && instance->root) instance->root->CheckRenderRebuild(nullptr, nullptr);
}

int32_t EFigure::Edit(void*, int32_t, int32_t, int32_t)
{
    // The dialog works on this element directly, so the old pointer is kept to tell whether
    // another figure was chosen. The instance is remade only then; any result but 1 reports no
    // change.
    Figure* before = figure;
    if (theElementDialogs->Run("EditEFigure", this) != 1) return 0;
    if (figure != before) {
        DropInstance();
        RefreshInstance();
        BindJointControllers();
    }
    return 1;
}

bool EFigure::GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool)
{
    return instance && instance->GetBounds(box, &matrix, 0, skipHidden ? 1 : 0, 0) > 0;
}

void EFigure::RefreshInstanceObjects()
{
    if (instance) Bone::UpdateObjectReferences(instance->root);
}

void EFigure::SkinInstance()
{
    if (instance) Bone::SkinOwnedObjects(instance->root);
}

void EFigure::FinishInstanceMeshes()
{
    if (instance) Bone::SubdivideOwnedObjects(instance->root);
}

void EFigure::ResetInstanceMorphs()
{
    if (!instance || !instance->root) return;
    // With targets present the offsets of the last frame are cleared, so that the weights of the
    // next one do not add to them.
    if (morphTargets.first) {
        instance->ClearMorphTargetOffsets();
        return;
    }
    // Without targets nothing was morphed: the skinned copies are kept and
    // skinned again in place rather than made anew every frame; only the
    // subdivided surfaces made from them are made again.
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, instance->root, false);
    for (Bone* b : bones)
        for (ComRec* c = b->components; c; c = c->NextComponent())
            if (auto* named = dynamic_cast<NamedObjectCom*>(c))
                for (auto& mesh : named->instances) mesh->subdividedMesh.reset();
}

// Returns how many items changed state, counting the base element's result, the instance as a
// whole and its bones.
int32_t EFigure::SetSelectedTree(bool on, bool children, bool keys)
{
    const int32_t n = Element::SetSelectedTree(on, children, keys);
    if (!instance) return n;
    int32_t own = 0;
    if (on) {
        // Counted only if the instance was not yet wholly selected. Bones are visited only when
        // children are asked for, whereas deselecting clears the whole instance in any case.
        own += instance->allSelected ? 0 : 1;
        instance->allSelected = true;
        if (children && instance->root) {
            std::vector<Bone*> bones;
            Bone::CollectBones(bones, instance->root, false);
            for (Bone* b : bones) own += b->SetSelected(true, false, true);
        }
    } else {
        own += instance->DeselectAll();
    }
    return n + own;
}

int32_t EFigure::MarkReferenceChanged(Project* project)
{
    // The figure is looked up by name in the project asked about: an import
    // marks what the scene uses in the file it comes from.
    if (!project) return 0;
    int32_t count = 0;
    if (auto* named = figureName.empty() ? nullptr : project->figures.Find(figureName.c_str())) {
        named->tag = 1;
        count++;
    }
    for (auto& r : sequenceReferences) {
        NamedItem* sequence = r->name.empty() ? nullptr : project->sequences.Find(r->name.c_str());
        if (!sequence) continue;
        sequence->tag = 1;
        count++;
    }
    return count;
}

int32_t EFigure::ClearSelectionTree(bool keepSelf)
{
    const int32_t own = instance ? instance->DeselectAll() : 0;
    return own + Element::ClearSelectionTree(keepSelf);
}

// Clears the pointer and the instance first, so that an empty name, a missing project or an
// unknown figure leaves nothing of the former figure behind.
void EFigure::ResolveFigureReference(Project* project)
{
    figure = nullptr;
    DropInstance();
    if (figureName.empty() || !project) return;
    figure = static_cast<Figure*>(project->figures.Find(figureName.c_str()));
    if (!figure) return;
    RefreshInstance();
    // Must follow RefreshInstance, which fills the morph target list read by
    // EnsureMorphControllers. RefreshInstance has already bound the controllers that existed; the
    // binding below takes in those added here.
    EnsureJointControllers();
    EnsureMorphControllers();
    BindJointControllers();
}

void EFigure::BindIKControllers(Project*)
{
    if (instance) instance->PrepareIKChains();
    if (figure) {
        bool removed = false;
        // The next controller is read before the current one may be removed.
        for (Controller* c = controllers, *next = nullptr; c; c = next) {
            next = c->Next();
            const char* chain = ParseIKChannelName(c->fullName.c_str(), "ikpos");
            if (!chain) chain = ParseIKChannelName(c->fullName.c_str(), "ikact");
            // Looked up in the shared figure, not in the instance, so a controller goes only when
            // the figure itself has no such chain.
            if (chain && !figure->FindIKChain(chain)) {
                RemoveController(c);
                removed = true;
            }
        }
        if (removed && scene) scene->RebuildTrackRows();
    }
    // IK controllers find their chain by their own short name.
    for (Controller* c = controllers; c; c = c->Next())
        for (const char* prefix : {"ikpos", "ikdir", "ikact", "ikdac"})
            if (ParseIKChannelName(c->fullName.c_str(), prefix)) c->userField = c;
}

int32_t EFigure::ReportMissingReference(bool* keepAsking)
{
    // Each missing document under the element's own name, as an object
    // element tells its missing object.
    int32_t count = 0;
    // Counts one for a missing figure and one for each unresolved sequence: no figure and two
    // missing sequences give 3.
    if (!figure) {
        AskAboutReference("Missing Figure \"%s\"\nin Element \"%s\"", figureName.c_str(), GetName(), keepAsking);
        count++;
    }
    for (const auto& r : sequenceReferences) {
        if (r->sequence) continue;
        AskAboutReference("Missing Sequence \"%s\"\nin Element \"%s\"", r->name.c_str(), GetName(), keepAsking);
        count++;
    }
    return count;
}

bool EFigure::IsReferenceMissing(Project* project)
{
    return !project || !project->figures.Find(figureName.c_str());
}

// Moves the entry, the controllers and the phonemes from the old target name to the new one. The
// result counts renamed entries and controllers, not phonemes: one of each of the first two gives
// 2.
int32_t EFigure::RenameMorphTargetReference(Object* object, const char* oldName, const char* newName)
{
    if (!figure || !oldName || !newName) return 0;
    // Copies are taken because the arguments might point into the very names that are changed
    // below.
    const std::string from = oldName, to = newName;
    // The entry of the new name is shared with another object: it stays.
    if (OtherObjectHasTarget(figure, object, to.c_str())) return 0;
    // A controller of the new name drives a target that no longer exists: it
    // goes, and the old name's controller takes its place.
    DeleteController((kMorphPrefix + to).c_str());
    int32_t result = 0;
    if (NamedItem* entry = morphTargets.Find(from.c_str()))
        if (morphTargets.Rename(entry, to.c_str())) result++;
    for (Controller* c = controllers; c; c = c->Next())
        if (c->fullName == kMorphPrefix + from) {
            c->SetNames((kMorphPrefix + to).c_str());
            result++;
        }
    // The controllers' names have changed, so whatever was bound to the old ones is bound anew.
    BindMorphControllerNames(this);
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (from == r->GetName()) r->SetName(to.c_str());
    if (result && scene) scene->RebuildTrackRows();
    return result;
}

int32_t EFigure::DeleteMorphTargetReference(Object* object, const char* targetName)
{
    // While another object of the figure has a target of this name, the controller still drives
    // that one and is kept.
    if (!figure || !targetName || OtherObjectHasTarget(figure, object, targetName)) return 0;
    return DeleteController((kMorphPrefix + std::string(targetName)).c_str()) ? 1 : 0;
}

std::vector<std::string> EFigure::GetMorphTargetNames()
{
    std::vector<std::string> names;
    for (MorphTarget* t = morphTargets.FirstTarget(); t; t = t->NextTarget()) names.push_back(t->GetName());
    return names;
}

// Numbers the targets from 0 in list order and returns their count. The numbers hold until the
// list is changed or refilled.
int32_t EFigure::IndexMorphTargets()
{
    int32_t n = 0;
    for (MorphTarget* t = morphTargets.FirstTarget(); t; t = t->NextTarget()) t->number = n++;
    return n;
}

void EFigure::EnsureMorphControllers()
{
    // Looking names up in the index avoids walking the controller list for each target; only
    // targets without a controller get one, so repeated calls add no duplicates.
    ControllerIndex index(controllers);
    for (MorphTarget* t = morphTargets.FirstTarget(); t; t = t->NextTarget()) {
        const std::string channel = kMorphPrefix + std::string(t->GetName());
        if (!index.Find(channel))
            CreateController(channel.c_str(), CT_FLOAT, ApplyFigureMorph, GetNothing, SetNothing, false, nullptr, 0,
                             &index);
    }
}

int32_t EFigure::CreateMorphControllers()
{
    EnsureMorphControllers();
    BindMorphControllerNames(this);
    return 0;
}

int32_t EFigure::KeyMorphChannels(int32_t frame, bool onlySelected, bool onlyEditable)
{
    // With only selected channels to key, no controllers are created: the missing ones could not
    // be selected.
    if (!onlySelected) EnsureMorphControllers();
    BindMorphControllerNames(this);
    return KeyElementMorphChannels(this, frame, onlySelected, onlyEditable);
}

// Copies the shared figure's layer masks into the instance, which has a table of its own. The
// object parts are linked again even if the figure has no table.
void EFigure::SyncInstanceLayers()
{
    if (!instance) return;
    if (LayerTable* from = figure ? figure->GetLayerTable() : nullptr) {
        if (!instance->GetLayerTable()) instance->SetLayerTable(std::make_unique<LayerTable>());
        LayerTable* to = instance->GetLayerTable();
        to->SetUsedMask(from->usedMask);
        to->SetLockedMask(from->lockedMask);
        to->SetVisibleMask(from->visibleMask);
        // A default layer outside the table is not taken over, and the instance keeps its previous
        // one.
        if (from->defaultLayer < LayerTable::kLayerCount) to->defaultLayer = from->defaultLayer;
    }
    Bone::RelinkObjectParts(instance->root);
}

bool EFigure::FindChannel(const char* channel, int32_t* type)
{
    // Only the answer and the type are wanted; the function pointer is needed by Answer and
    // discarded.
    ChannelApply ignored = nullptr;
    return Answer(channel, type, &ignored, &FigureChannel::apply, [&] { return Element::FindChannel(channel, type); });
}

bool EFigure::GetChannelApplier(const char* channel, int32_t* type, ChannelApply* out)
{
    return Answer(channel, type, out, &FigureChannel::apply,
                  [&] { return Element::GetChannelApplier(channel, type, out); });
}

bool EFigure::GetChannelGetter(const char* channel, int32_t* type, ChannelGet* out)
{
    return Answer(channel, type, out, &FigureChannel::get,
                  [&] { return Element::GetChannelGetter(channel, type, out); });
}

bool EFigure::GetChannelSetter(const char* channel, int32_t* type, ChannelSet* out)
{
    return Answer(channel, type, out, &FigureChannel::set,
                  [&] { return Element::GetChannelSetter(channel, type, out); });
}

ChannelApply EFigure::GetMorphApplier() { return ApplyFigureMorph; }

NamedItem* EFigure::FindSubItem(const char* chainName)
{
    return instance ? instance->FindIKChain(chainName) : nullptr;
}

// With neither flag set all chains are returned. Otherwise a chain qualifies if one of its locks
// is on and the matching flag is set: a chain locking just its position is left out when only
// direction goals are asked for. The pointers belong to the instance and end with it.
std::vector<IKChain*> EFigure::CollectIKChains(bool withPositionGoal, bool withDirectionGoal)
{
    std::vector<IKChain*> chains;
    if (!instance) return chains;
    for (IKChain* c = instance->ikChains; c; c = static_cast<IKChain*>(c->next)) {
        const bool all = !withPositionGoal && !withDirectionGoal;
        if (all || (c->lockPosition && withPositionGoal) || (c->lockOrientation && withDirectionGoal))
            chains.push_back(c);
    }
    return chains;
}

int EFigure::ForEachInstanceBone(int (*operation)(Bone*, void*, void*), void* a, void* b)
{
    return instance && instance->root ? instance->root->ForEachBone(operation, a, b) : 0;
}

void EFigure::GetBoneTipWorldPosition(Point3* out, const Bone* bone)
{
    // The tip comes in the figure's space and is then carried into the world by the element's
    // placement.
    Point3 tip;
    Bone::GetTipPosition(&tip, bone);
    *out = LocalToWorld(tip);
}

void EFigure::GetBoneWorldOrientation(Quaternion* out, const Bone* bone)
{
    Quaternion q;
    Bone::GetJointOrientation(&q, bone, ' ');
    *out = RotateByWorldOrientation(q);
}

// ---- Bone marks ----

bool EFigure::ToggleBoneFlag(Bone* bone)
{
    // Marks are kept by bone name rather than by pointer, so they outlast the instance and can be
    // applied to the next clone.
    auto entry = std::find_if(boneFlags.begin(), boneFlags.end(), [&](auto& f) { return f.first == bone->name; });
    if (entry == boneFlags.end()) entry = boneFlags.insert(boneFlags.end(), {bone->name, false});
    const bool old = bone->inactive;
    bone->inactive = !old;
    // The entry holds the opposite of the inactive state. An active bone has inactive false: it
    // becomes true and false is stored, from which ApplyBoneFlags later restores inactive as not
    // false, that is true.
    entry->second = old;
    return bone->inactive;
}

// Has the signature ForEachInstanceBone expects, with an EFigure as the element. A non-null value
// makes inactive bones active, null makes active ones inactive; bones already in the wanted state
// return 0, so the results can be summed as a count of changes.
int EFigure::SetBoneFlag(Bone* bone, void* element, void* value)
{
    if (!bone || !element || bone->inactive != (value != nullptr)) return 0;
    static_cast<EFigure*>(element)->ToggleBoneFlag(bone);
    return 1;
}

void EFigure::ApplyBoneFlags()
{
    if (!instance) return;
    // A mark whose bone is not in this instance is skipped but kept.
    for (const auto& [boneName, value] : boneFlags)
        if (Bone* b = instance->FindBone(boneName.c_str())) b->inactive = !value;
}

// ---- Bone groups ----

void EFigure::RebuildBoneGroups()
{
    if (!instance || !instance->root) return;
    const std::vector<std::string> folders = instance->CollectBoneFolders();
    BuildRowGroups(folders, channelGroups, 2);
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, instance->root, false);
    for (Bone* b : bones) {
        const auto at = std::find(folders.begin(), folders.end(), b->folder);
        // The group is the folder's position in the list: with folders "Arms" and "Legs", a bone
        // in "Legs" gets 1. Bones without a folder get -1.
        b->rowGroup = b->folder.empty() || at == folders.end() ? -1 : int32_t(at - folders.begin());
    }
}

int32_t EFigure::SelectBoneGroup(ChannelGroup* group, int32_t mode)
{
    if (!instance || !instance->root || !group) return 0;
    // Modes 1 and 3 select; every other mode deselects.
    const bool on = mode == 1 || mode == 3;
    int32_t count = 0;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, instance->root, false);
    for (Bone* b : bones) {
        if (b->folder != group->name) continue;
        count += group->track.SetSelected(on, false) ? 1 : 0;
        // This runs for each bone of the folder, but the row is changed and counted only at the
        // first, since the later ones find it already in the wanted state. A group without bones
        // is left untouched.
        if (group->itemRow.selected != on) {
            group->itemRow.selected = on;
            group->itemRow.changed = true;
            count++;
        }
        count += b->SetSelected(on, false, false);
        count += SelectJointControllers(b, on, ' ');
    }
    return count;
}

void EFigure::BuildShadowList(const Point3& light, bool directional, int32_t index)
{
    if (index < 0 || index >= int32_t(shadowLists.size())) return;
    ShapeDrawList& list = *shadowLists[size_t(index)];
    // Cleared before the instance is tested, so an element that has lost its figure does not keep
    // its old silhouette in the list.
    list.Clear();
    if (!instance || !instance->root) return;
    // The bones' frames as Figure::Draw places them under the element's.
    LightParameters kind;
    kind.kind = directional ? LIGHT_INFINITE : LIGHT_LOCAL;
    Bone::BuildSilhouettes(instance->root, Float4x4{}, &list, light, &kind);
}
