/*
 * Shows a project object in a scene by name and morphs it separately for each element. objectName
 * is the lasting reference, ResolveReference turns it into the object pointer, and RefreshInstance
 * clones the object when it has morph targets. Evaluate brings that clone up to date and then runs
 * the controllers, whose morph channels end in ApplyObjectMorph and change only the clone.
 * Drawing, bounds and silhouettes read through Source. Code that changes the object pointer must
 * also drop the instance, or the old object's shape would stay on show.
 */
#include "anim/scene/ObjectElement.h"

#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "foundation/Messages.h"
#include "model/ComRec.h"
#include "model/ComponentDrawOptions.h"
#include "model/LightParameters.h"
#include "model/Object.h"
#include "model/Project.h"

#include <cstring>

namespace {

// Acts on the instance only, never on the shared object, and does nothing when there is no
// instance or the target is unknown. A weight of 0 returns before any component is touched, so it
// takes back nothing an earlier call applied.
void ApplyObjectMorph(Element* e, void* user, TrackVariable* t, int32_t frame)
{
    auto* element = static_cast<EObject*>(e);
    const float weight = t->GetFloatValue(frame);
    const char* name = ChannelTargetName(user, t);
    if (weight == 0.0f || !element->instance || !name || !element->instance->FindMorphTarget(name)) return;
    MorphTargetWeight w{name, weight};
    ForEachComRecArgs(element->instance->FirstComponent(), &ComRec::ApplyMorphTarget, element->instance.get(), &w);
}


} // namespace

const char* ParseMorphChannelName(const char* channel)
{
    // sizeof counts the terminating null, so n is 6. "morph.Smile" gives "Smile", a pointer into
    // the argument that lives no longer than it does, while "morph." alone gives null.
    const size_t n = sizeof kMorphPrefix - 1;
    if (!channel || std::strncmp(channel, kMorphPrefix, n) != 0 || channel[n] == '\0') return nullptr;
    return channel + n;
}

const char* ChannelTargetName(void* user, TrackVariable* track)
{
    // The cast is unchecked, so the owner must be a Controller. Tracks of joint angles have a
    // JointAngle as owner and must not be passed here without a user pointer.
    auto* c = static_cast<Controller*>(user ? user : track ? track->owner : nullptr);
    return c ? c->shortName.c_str() : nullptr;
}

void BindMorphControllerNames(Element* element)
{
    for (Controller* c = element->controllers; c; c = c->Next())
        if (ParseMorphChannelName(c->fullName.c_str())) c->userField = c;
}

int32_t KeyElementMorphChannels(Element* e, int32_t frame, bool onlySelected, bool onlyEditable)
{
    int32_t count = 0;
    for (Controller* c = e->controllers; c; c = c->Next()) {
        if (!ParseMorphChannelName(c->fullName.c_str())) continue;
        if ((onlySelected && !c->selected) || (onlyEditable && !e->IsEditable())) continue;
        // Opened before the key is set and kept until the end of this pass of the loop, so the
        // edit falls inside the scope.
        ControllerEditScope undo(e, c->fullName.c_str());
        if (c->channelType != CT_FLOAT) continue;
        TrackVariable& t = *c->track;
        // The key takes the value the channel already has at this frame, from the expression if
        // there is one and otherwise from the track's own curve.
        t.SetKey(frame, c->hasExpression ? c->EvalFloatExpression(frame) : t.GetFloatValue(frame), true);
        count++;
    }
    return count;
}

void AskAboutReference(const char* format, const char* what, const char* where, bool* keepAsking)
{
    if (!keepAsking || !*keepAsking) return;
    // Names of any length: the text is put together as a string.
    std::string text;
    const std::string args[2] = {what ? what : "", where ? where : ""};
    int next = 0;
    for (const char* p = format; *p; p++) {
        // Only the first two "%s" are replaced; any other percent sign is copied as it stands.
        // Inserted names are not scanned again, so a name containing "%s" stays literal.
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            text += args[next++];
            p++;
        } else {
            text += *p;
        }
    }
    if (AskOKCancel(text.c_str()) != 1) *keepAsking = false;
}

// ---- EObject ----

EObject::EObject(const char* name) : Element(ELEMENT_OBJECT), objectName(name ? name : "") { SetName(name); }

EObject::~EObject() = default;

// The instance comes first because only it carries this element's morphs.
Object* EObject::Source() const { return instance ? instance.get() : object; }

// Kept out of the header, where Object is only forward-declared and could not be deleted.
void EObject::DropInstance() { instance.reset(); }

// Carries over the object pointer and the object's current name only. The copy starts without an
// instance, which RefreshInstance makes for it, and belongs to the caller.
EObject* EObject::Clone()
{
    if (!object) return nullptr;
    auto* copy = new EObject("");
    copy->object = object;
    copy->objectName = object->GetName();
    return copy;
}

// Does not look the name up: the element stays unbound until ResolveReference runs, even if the
// project has such an object.
void EObject::SetObjectName(const char* text)
{
    objectName = text ? text : "";
    object = nullptr;
    DropInstance();
}

void EObject::SetObject(Object* newObject)
{
    // Setting the same object again keeps the instance and the morphs applied to it.
    if (newObject == object) return;
    objectName = newObject ? newObject->GetName() : "";
    object = newObject;
    DropInstance();
    RefreshInstance();
}

void EObject::RenameObjectReference(Project* project, const char* oldName, const char* newName)
{
    if (!oldName || objectName != oldName) return;
    objectName = newName ? newName : "";
    // Looks up the new name, so the project's object must already carry it when this is called;
    // otherwise the element ends up unbound.
    object = project ? static_cast<Object*>(project->objects.Find(objectName.c_str())) : nullptr;
    DropInstance();
    RefreshInstance();
}

void EObject::MarkMaterialsUsed(bool force)
{
    if (object) Animatable::TreeMarkMaterialsUsed(object->GetItems(), force);
}

int EObject::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    // Compares pointers, not names, so an element that has not been resolved counts as no
    // reference.
    if (!referenced || referenced != object) return 0;
    AskAboutReference("Reference to Object \"%s\"\nin Scene \"%s\"", objectName.c_str(), GetName(), ask);
    return 1;
}

uint32_t EObject::GetDrawPasses(Draw3D* drawer, bool which, int option)
{
    Object* source = Source();
    const uint32_t passes = source ? Animatable::TreeGetDrawPasses(source->GetItems(), drawer, which, option) : 0;
    // Stored even without a source, so that a 0 replaces the passes of an earlier object.
    drawPasses[which ? 1 : 0] = passes;
    return passes;
}

void EObject::Evaluate(int32_t frame)
{
    if (!object) return;
    ComRec* first = object->FirstComponent();
    // Animated plug-in shapes change the object itself: the instance copies it again.
    int32_t f = frame;
    // The second call runs only if at least one component reports itself animated. RefreshInstance
    // then clones again only if the object's change counter has moved.
    if (ForEachComRecArgs(first, &ComRec::IsAnimated, &f, nullptr) > 0 &&
        ForEachComRecArgs(first, &ComRec::UpdateForFrame, &f, nullptr) > 0)
        RefreshInstance();
    // Must follow the refresh: morphs applied before it would be lost with the dropped instance.
    ApplyControllers(controllers, frame);
    EvaluatePosition(frame);
}

void EObject::Draw(Draw3D* drawer, int mode, int pass)
{
    const bool skipInvisible = mode != 0;
    // The PopMatrix at the end belongs to a successful BeginDraw, so this early return must not
    // pop.
    if (!BeginDraw(drawer, skipInvisible, pass)) return;
    Object* source = Source();
    bool drawable = scene ? scene->IsLayerVisible(layer) : true;
    // A hidden layer, or a locked one while picking elements, leaves out only this element's own
    // object; the children are still drawn below.
    if (theDrawers.pickMode == kPickElements && scene && scene->IsLayerLocked(layer)) drawable = false;
    if (source && drawable) {
        const bool savedBoxes = theComponentDrawOptions.boundingBoxes;
        // These options are global, so each is saved and put back. Boxes are off while the source
        // draws, and the one selection box is drawn afterwards, in the final pass only.
        theComponentDrawOptions.boundingBoxes = false;
        const bool savedInherited = EditKxDisplay.inheritedSelection;
        const bool savedAsSelected = theComponentDrawOptions.drawAsSelected;
        // Combined with the saved value, so a selection inherited from outside is not lost. The
        // old value returns before the children are drawn, so they do not inherit this element's
        // own selection.
        EditKxDisplay.inheritedSelection = savedInherited || selected;
        theComponentDrawOptions.drawAsSelected = savedAsSelected || selected;
        const bool savedCasts = drawer->SetCastShadows(castsShadows);
        const bool savedReceives = drawer->SetReceiveShadows(receivesShadows);
        drawer->BeginObject(source);
        source->Draw(drawer, mode, pass);
        drawer->EndObject();
        drawer->SetCastShadows(savedCasts);
        drawer->SetReceiveShadows(savedReceives);
        if (pass == kFinalPass && savedBoxes && (EditKxDisplay.inheritedSelection || highlighted))
            source->DrawSelectionBox(highlighted);
        EditKxDisplay.inheritedSelection = savedInherited;
        theComponentDrawOptions.drawAsSelected = savedAsSelected;
        theComponentDrawOptions.boundingBoxes = savedBoxes;
    }
    // Cancels this element's scale for its children: a scale of 4 is followed by one of 0.25. Zero
    // is left out because it has no reciprocal.
    if (scale != 1.0f && scale != 0.0f) drawer->Scale(1.0 / scale, 1.0 / scale, 1.0 / scale);
    for (Element* child = firstChild; child; child = child->NextSibling()) child->Draw(drawer, mode, pass);
    // Comes after the children, so that picks are still recorded while they draw.
    if (theDrawers.pickMode == kPickElements) {
        drawer->CurrentPick().Clear();
        drawer->SetPickRecording(false);
    }
    drawer->PopMatrix();
}

void EObject::CheckRenderRebuild(int32_t a, int32_t b)
{
    if (Object* source = Source()) {
        int32_t args[2] = {a, b};
        ForEachComRecArgs(source->FirstComponent(), &ComRec::CheckRenderRebuild, &args[0], &args[1]);
    }
}

int32_t EObject::Edit(void*, int32_t, int32_t, int32_t) { return theElementDialogs->Run("EditEObject", this) == 1; }

int32_t EObject::KeyMorphChannels(int32_t frame, bool onlySelected, bool onlyEditable)
{
    return KeyElementMorphChannels(this, frame, onlySelected, onlyEditable);
}

bool EObject::GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool)
{
    // The last parameter is ignored. Without a source the box is left untouched and the result is
    // false.
    Object* source = Source();
    if (!source) return false;
    return source->GetBounds(box, &matrix, 0, skipHidden ? 1 : 0, 0) > 0;
}

void EObject::RefreshInstance()
{
    if (!object) return;
    // The counter tells whether the clone is out of date: with 7 stored and 8 in the object, the
    // clone is dropped, made again, and 8 is stored. With equal counters it stays, along with its
    // morphs.
    if (instance && instanceCounter != object->changeCounter) DropInstance();
    // An object without morph targets gets no instance, and Source falls back to the shared
    // object.
    if (instance || !object->FirstMorphTarget()) return;
    instance = object->Clone();
    ForEachComRec(instance->FirstComponent(), &ComRec::BeginEditMorphTarget);
    instanceCounter = object->changeCounter;
    instance->ResolveMaterials(scene && scene->project ? scene->project : CurrentProject);
}

void EObject::ResetInstanceMorphs()
{
    if (instance) ForEachComRec(instance->FirstComponent(), &ComRec::ClearMorphTargetOffsets);
}

int32_t EObject::MarkReferenceChanged(Project*)
{
    if (!object) return 0;
    // The tag is set on the shared object, while each element showing it returns 1, so a sum over
    // elements counts references and not objects.
    object->tag = 1;
    return 1;
}

int32_t EObject::ClearSelectionTree(bool keepSelf)
{
    // Deselects in the shared object, so the effect reaches every element that shows it.
    const int32_t own = object ? object->DeselectAll() : 0;
    return own + Element::ClearSelectionTree(keepSelf);
}

void EObject::ResolveReference(Project* project)
{
    Object* found = nullptr;
    if (!objectName.empty() && project) found = static_cast<Object*>(project->objects.Find(objectName.c_str()));
    // A copy of an object that is gone, or another one, must not be shown.
    if (found != object) DropInstance();
    // Makes no new instance; RefreshInstance has to follow before the morph channels have
    // something to act on.
    object = found;
}

int32_t EObject::ReportMissingReference(bool* keepAsking)
{
    if (object) return 0;
    if (keepAsking && *keepAsking) {
        const std::string text = "Missing Object \"" + objectName + "\"\nin Element \"" + name + "\"";
        if (AskOKCancel(text.c_str()) != 1) *keepAsking = false;
    }
    // Counted even when the question is no longer asked, so a total stays right after the user
    // cancels.
    return 1;
}

bool EObject::IsReferenceMissing(Project* project)
{
    // Asks the project by name instead of testing the object pointer, so the answer does not
    // depend on an earlier ResolveReference.
    return !project || !project->objects.Find(objectName.c_str());
}

NameTree* EObject::GetMorphTargetTree() { return object ? object->morphTargets.get() : nullptr; }

int32_t EObject::RenameMorphTargetReference(Object* target, const char* oldName, const char* newName)
{
    if (!target || target != object || !oldName || !newName) return 0;
    const std::string from = oldName, to = newName;  // the names may be the target's own
    // A controller of the new name drives a target that no longer exists: it
    // goes, and the old name's controller takes its place.
    DeleteController((kMorphPrefix + to).c_str());
    int32_t renamed = 0;
    for (Controller* c = controllers; c; c = c->Next())
        if (c->fullName == kMorphPrefix + from) {
            c->SetNames((kMorphPrefix + to).c_str());
            renamed++;
        }
    // Controllers are recognised by the prefix of their full name, so the user fields are bound
    // again once the names have changed.
    BindMorphControllerNames(this);
    // Phonemes name their target by the bare name, without the prefix. They are not part of the
    // returned count.
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next())
        if (from == r->GetName()) r->SetName(to.c_str());
    // The copy still knows the target by its old name.
    DropInstance();
    RefreshInstance();
    if (renamed && scene) scene->RebuildTrackRows();
    return renamed;
}

int32_t EObject::DeleteMorphTargetReference(Object* target, const char* targetName)
{
    if (!target || target != object || !targetName) return 0;
    return DeleteController((kMorphPrefix + std::string(targetName)).c_str()) ? 1 : 0;
}

std::vector<std::string> EObject::GetMorphTargetNames()
{
    std::vector<std::string> names;
    if (object)
        for (MorphTarget* t = object->FirstMorphTarget(); t; t = t->NextTarget()) names.push_back(t->GetName());
    return names;
}

int32_t EObject::IndexMorphTargets()
{
    int32_t n = 0;
    // Numbers follow list order from 0, so three targets get 0, 1 and 2 and the result is 3.
    if (object)
        for (MorphTarget* t = object->FirstMorphTarget(); t; t = t->NextTarget()) t->number = n++;
    return n;
}

int32_t EObject::CreateMorphControllers()
{
    if (!object) return 0;
    for (MorphTarget* t = object->FirstMorphTarget(); t; t = t->NextTarget()) {
        const std::string channel = kMorphPrefix + std::string(t->GetName());
        // Only missing controllers are created, so existing ones keep their keys and repeated
        // calls add no duplicates.
        if (!FindController(channel.c_str()))
            CreateController(channel.c_str(), CT_FLOAT, ApplyObjectMorph, GetNothing, SetNothing, false, nullptr, 0);
    }
    // Gives the new controllers their user field, from which ApplyObjectMorph learns the target's
    // name. The result is 0 even when controllers were created.
    BindMorphControllerNames(this);
    return 0;
}

bool EObject::FindChannel(const char* channel, int32_t* type)
{
    // Accepts any name after the prefix, whether or not the object has such a target;
    // ApplyObjectMorph checks that when the channel is applied.
    if (ParseMorphChannelName(channel)) {
        if (type) *type = CT_FLOAT;
        return true;
    }
    return Element::FindChannel(channel, type);
}

bool EObject::GetChannelApplier(const char* channel, int32_t* type, ChannelApply* out)
{
    if (!ParseMorphChannelName(channel)) return Element::GetChannelApplier(channel, type, out);
    if (type) *type = CT_FLOAT;
    *out = ApplyObjectMorph;
    return true;
}

bool EObject::GetChannelGetter(const char* channel, int32_t* type, ChannelGet* out)
{
    if (!ParseMorphChannelName(channel)) return Element::GetChannelGetter(channel, type, out);
    if (type) *type = CT_FLOAT;
    *out = GetNothing;
    return true;
}

bool EObject::GetChannelSetter(const char* channel, int32_t* type, ChannelSet* out)
{
    if (!ParseMorphChannelName(channel)) return Element::GetChannelSetter(channel, type, out);
    if (type) *type = CT_FLOAT;
    *out = SetNothing;
    return true;
}

ChannelApply EObject::GetMorphApplier() { return ApplyObjectMorph; }

void EObject::BuildShadowList(const Point3& light, bool directional, int32_t index)
{
    if (index < 0 || index >= int32_t(shadowLists.size())) return;
    ShapeDrawList& list = *shadowLists[size_t(index)];
    // Emptied before the source is looked at, so an unbound element leaves no silhouettes of an
    // earlier object.
    list.Clear();
    Object* source = Source();
    if (!source) return;
    // The builders only ask whether the light sweeps from a point.
    LightParameters kind;
    kind.kind = directional ? LIGHT_INFINITE : LIGHT_LOCAL;
    source->BuildSilhouettes(&list, Float4x4{}, light, &kind);
}
