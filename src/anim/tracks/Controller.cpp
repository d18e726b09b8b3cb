/*
 * Gives one channel of an element its value at a frame, either from a key curve or from a script
 * that may read other channels. SetExpression compiles a script, refuses one that leads back to
 * its own element and links the elements it reads; after that the value getters use the script
 * while ExpressionUsable holds and the track otherwise. RunExpression is the only way into a
 * script: it first binds the inputs, which calls the getters of other controllers and so can
 * recurse. Snapshots copy a channel's curve, value, lock and expression and put them back by
 * channel name. The list functions follow the next links to apply, select, resize, mark, sort and
 * link controllers.
 */
#include "anim/tracks/Controller.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"

#include "foundation/FormatNumber.h"
#include "foundation/Messages.h"
#include "model/Project.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

Installed<ControllerScripts> theControllerScripts;
Installed<ControllerKeyDialogs> theControllerKeyDialogs;

Controller::Controller(const char* name, Element* element, int32_t type, ChannelApply apply, ChannelGet get,
                       ChannelSet set)
    : element(element), channelType(type), apply(apply), get(get), set(set)
{
    // The track has to exist before Init, which writes its length, owner and name.
    track = std::make_unique<TrackVariable>(CK_CURVE, type);
    Init(name);
}

Controller::Controller(const char* name, Element* element, int32_t type, ChannelApply apply, ChannelGet get,
                       ChannelSet set, Bone* bone, int32_t axis)
    : element(element), channelType(type), apply(apply), get(get), set(set), isBoneJoint(true), bone(bone),
      axis(axis)
{
    track = std::make_unique<TrackVarBone>(bone, axis);
    Init(name);
}

// Shared tail of both constructors. The channel starts one frame long, so that frame 0 exists
// before the first key is set.
void Controller::Init(const char* name)
{
    fullName = name ? name : "";
    track->ResizeFrameFlags(1);
    if (track->length != 1) {
        track->length = 1;
        track->changed = true;
    }
    track->owner = this;
    // SetNames writes to the track and to the row, so both must be in place before it is called.
    listNode = std::make_unique<ItemListNode>();
    SetNames(name);
}

Controller::~Controller() = default;

// Stores the full name alone. The NamedItem name is a separate copy, which is why SetNames and
// RenameBone call NamedItem::SetName as well. The returned pointer lasts until the full name next
// changes.
const char* Controller::SetName(const char* text)
{
    fullName = text ? text : "";
    return fullName.c_str();
}

void Controller::SetNames(const char* text)
{
    SetName(text);
    NamedItem::SetName(text);
    const char* dot = std::strchr(fullName.c_str(), '.');
    // Only the first dot counts: "joint.arm-X" gives "arm-X" and "a.b.c" gives "b.c". A name
    // without a dot, or with nothing after it as in "abc.", is kept whole, so the short name is
    // empty only when the full name is.
    shortName = dot && dot[1] ? std::string(dot + 1) : fullName;
    track->name = shortName;
    listNode->SetLabel(shortName.c_str());
}

// For a joint channel the arguments are bone names and the axis letter is added here; for other
// channels newName is the complete channel name.
bool Controller::RenameBone(const char* oldName, const char* newName)
{
    if (isBoneJoint) {
        // The axis is held as a character code: bone "arm" with axis 'X' gives "joint.arm-X".
        const std::string joint = std::string("joint.") + (newName ? newName : "") + "-" + char(axis);
        SetName(joint.c_str());
        NamedItem::SetName(joint.c_str());
        // Skips the six characters of "joint.".
        shortName = joint.substr(6);
        listNode->SetLabel(shortName.c_str());
        if (hasExpression) {
            const std::string letter(1, char(axis));
            // Expression text spells names as identifiers, so the text to look for is "arm_X" and
            // not "arm-X". The script is compiled again only if the text really changes.
            RenameJointReferences(ExpressionIdentifier(std::string(oldName ? oldName : "") + "-" + letter).c_str(),
                                  ExpressionIdentifier(std::string(newName ? newName : "") + "-" + letter).c_str());
        }
    } else {
        SetName(newName);
        NamedItem::SetName(newName);
        listNode->SetLabel(newName);
    }
    return true;
}

// True only when the controller was not selected before, which lets SelectControllers count the
// new selections. The row has its own flag and is marked as changed only when that flag flips.
bool Controller::Select()
{
    const bool was = selected;
    selected = true;
    if (!listNode->selected) listNode->changed = true;
    listNode->selected = true;
    return !was;
}

int32_t Controller::Deselect()
{
    int32_t count = selected ? 1 : 0;
    selected = false;
    if (track->pointCurve) count += int32_t(track->pointCurve->DeselectAllKnots());
    if (listNode->selected) {
        listNode->selected = false;
        listNode->changed = true;
        count++;
    }
    return count;
}

void Controller::SetPointKey(int32_t frame, const Point3& value) { track->SetPointKey(frame, value, true); }

void Controller::SetRotationKey(int32_t frame, const Quaternion& value) { track->SetRotationKey(frame, value); }

void Controller::SetBoolKey(int32_t frame, int32_t value) { track->SetBoolKey(frame, value); }

void Controller::SetInitialKey(const ChannelValue& value)
{
    switch (value.type) {
    case CT_POINT3:
        SetPointKey(0, value.point);
        break;
    case CT_FLOAT:
        track->SetKey(0, value.number, true);
        break;
    case CT_BOOL:
        SetBoolKey(0, value.flag);
        break;
    case CT_ROTATION:
        SetRotationKey(0, value.rotation);
        break;
    default:
        break;
    }
}

void Controller::MarkKeyFrame(int32_t frame)
{
    // The parent row carries the bit too. A track that is not linked under a parent has null here
    // and only marks itself.
    for (Track* row : {static_cast<Track*>(track.get()), track->parent}) {
        // Each row is tested against its own length and flag bytes, since the two rows may differ
        // in extent. A frame outside a row is skipped; the row is not lengthened.
        if (!row || frame < 0 || frame >= row->length || size_t(frame) >= row->frameFlags.size()) continue;
        // A bit already set leaves changed alone, so marking the same frame twice does not flag
        // the row again.
        if (row->frameFlags[size_t(frame)] & FRAME_KEY) continue;
        row->frameFlags[size_t(frame)] |= FRAME_KEY;
        row->changed = true;
    }
}

int32_t Controller::EditKey(Scene* scene, int32_t frame)
{
    // The key dialog changes the channel while it runs (Add Key, Delete Key,
    // the expression switch). The channel's state before it is kept: on OK
    // it becomes the undo record of a recording scene, on anything else it
    // is put back at once, so that the curve and the undo history agree.
    UndoList* list = scene ? scene->RecordingList() : nullptr;
    // Must be made before the dialog runs, because it holds the state to return to. Without a
    // scene or an element there is no record, and the dialog's changes stay whatever its result
    // is.
    std::unique_ptr<UndoEditController> record;
    if (scene && element) record = std::make_unique<UndoEditController>(scene, element, this, fullName.c_str());
    Element* owner = element;
    const bool vectors = channelType == CT_POINT3 || channelType == CT_ROTATION;
    const int32_t result =
        theControllerKeyDialogs->Run(vectors ? "EditKeyPoint3" : "EditKeyFloat", owner, scene, this, frame);
    if (!record) return result;
    if (result == 1) {
        // When the scene is not recording, the confirmed change stays and the record is simply
        // dropped.
        if (list) {
            record->CaptureAfter();
            list->Add(std::move(record));
        }
    } else {
        // Restored by the channel's name: nothing of this object is read
        // after it.
        record->TakeBack();
    }
    return result;
}

// track->curve is a plain pointer to whichever typed curve the track owns, so it must be set again
// each time the owner changes. A null curve leaves it null, which CountStoredKeys reads as no
// keys. The type is passed in because a Bezier serves both point3 and float channels.
void Controller::SetBezier(std::unique_ptr<Bezier> curve, int32_t type)
{
    track->rotationCurve.reset();
    track->boolCurve.reset();
    track->pointCurve = std::move(curve);
    track->curve = track->pointCurve.get();
    track->needsRecompute = true;
    channelType = type;
}

// Unlike SetBezier this leaves channelType alone, and SetBezierB does the same: the value getters
// go by channelType, so the channel must already be of the matching type.
void Controller::SetBezierQ(std::unique_ptr<BezierQ> curve)
{
    track->pointCurve.reset();
    track->boolCurve.reset();
    track->rotationCurve = std::move(curve);
    track->curve = track->rotationCurve.get();
    track->needsRecompute = true;
}

void Controller::SetBezierB(std::unique_ptr<BezierB> curve)
{
    track->pointCurve.reset();
    track->rotationCurve.reset();
    track->boolCurve = std::move(curve);
    track->curve = track->boolCurve.get();
    track->needsRecompute = true;
}

// The old track is destroyed here, so row chains that hold its address, such as the one from
// LinkControllerTrackRows, have to be linked again afterwards. A null replacement changes nothing.
void Controller::ReplaceTrack(std::unique_ptr<TrackVariable> replacement)
{
    if (!replacement) return;
    // The owner must point to this controller again, as Init did for the first track.
    replacement->owner = this;
    replacement->clickCommand = track->clickCommand;
    replacement->doubleClickCommand = track->doubleClickCommand;
    replacement->hasOpenValue = hasOpenValue;
    replacement->openValue = openValue;
    track = std::move(replacement);
}

void Controller::AddSequenceRange(int32_t start, int32_t end)
{
    // Only an exact repeat is dropped. Overlapping ranges such as (0, 10) and (5, 15) are both
    // kept, and each is removed by its own pair of ends.
    for (const SequenceRange& r : sequenceRanges)
        if (r.start == start && r.end == end) return;
    sequenceRanges.insert(sequenceRanges.begin(), SequenceRange{start, end});
}

bool Controller::RemoveSequenceRange(int32_t start, int32_t end)
{
    auto it = std::find_if(sequenceRanges.begin(), sequenceRanges.end(),
                           [&](const SequenceRange& r) { return r.start == start && r.end == end; });
    if (it == sequenceRanges.end()) return false;
    sequenceRanges.erase(it);
    return true;
}

int32_t Controller::CountStoredKeys() const
{
    const BezierBase* curve = track->curve;
    if (!curve) return 0;
    // Without ranges no key can be excluded, so the knot count is the answer.
    if (sequenceRanges.empty()) return curve->knotCount;
    // The keys' frames walked along the segments (GetKnotFrame per key would
    // walk them from the start each time).
    int32_t count = 0;
    int32_t f = curve->startFrame;
    for (int32_t i = 0; i < curve->knotCount; i++) {
        // A segment's length counts the frames of both its keys, hence the minus one: with
        // startFrame 0 and a first segmentLength of 11, the second key is at frame 10. A range (5,
        // 10) would then leave only the first of those two keys counted.
        if (i > 0) f += curve->GetKnot(i - 1)->segmentLength - 1;
        const bool inRange = std::any_of(sequenceRanges.begin(), sequenceRanges.end(),
                                         [&](const SequenceRange& r) { return f >= r.start && f <= r.end; });
        if (!inRange) count++;
    }
    return count;
}

// The curves are copied, not shared, so later edits of the channel cannot reach the snapshot. The
// value at frame 0 is kept beside the curve because Restore needs it when there is no curve to put
// back.
std::unique_ptr<ControllerSnapshot> Controller::TakeSnapshot()
{
    auto snapshot = std::make_unique<ControllerSnapshot>(fullName.c_str(), set);
    ChannelValue& v = snapshot->value;
    v.type = channelType;
    snapshot->locked = locked;
    switch (channelType) {
    case CT_POINT3:
        if (track->pointCurve) snapshot->pointCurve = std::make_unique<Bezier>(*track->pointCurve);
        v.point = track->GetPointValue(0);
        break;
    case CT_FLOAT:
        if (track->pointCurve) snapshot->pointCurve = std::make_unique<Bezier>(*track->pointCurve);
        // An open value takes the place of the value at frame 0. Restore writes the number back
        // into openValue, so the flag and the number must be saved together.
        if (hasOpenValue) {
            v.number = openValue;
            snapshot->hasOpenValue = true;
        } else {
            v.number = track->GetFloatValue(0);
        }
        break;
    case CT_BOOL:
        if (track->boolCurve) snapshot->boolCurve = std::make_unique<BezierB>(*track->boolCurve);
        v.flag = track->GetBoolValue(0) ? 1 : 0;
        break;
    case CT_ROTATION:
        if (track->rotationCurve) snapshot->rotationCurve = std::make_unique<BezierQ>(*track->rotationCurve);
        v.rotation = track->GetRotationValue(0);
        break;
    default:
        break;
    }
    // Only the text is saved; Restore compiles it again through SetExpression. A text that did not
    // compile is kept too, since hasExpression is true for it as well.
    if (hasExpression) {
        snapshot->hasExpression = true;
        snapshot->expressionText = expressionText;
    }
    return snapshot;
}

namespace {

bool IsIdentifierChar(char c)
{
    // The cast is needed because isalnum is undefined for negative char values. '$' counts as part
    // of a word here, so a caller that wants to stop at the next reference must test for it
    // itself.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// The scene whose elements an expression reads: its element's, else the
// current project's current scene.
Scene* ExpressionScene(const Element* element)
{
    if (element && element->scene) return element->scene;
    EditableScreen* screen = CurrentProject ? CurrentProject->currentScene : nullptr;
    // The current screen may be of another kind, so the kind is checked before the cast.
    return screen && screen->GetScreenKind() == SCREEN_SCENE ? static_cast<Scene*>(screen) : nullptr;
}

Element* SceneElement(Scene* scene, const char* name)
{
    return scene && scene->root ? Element::FindElementByName(scene->root, name) : nullptr;
}

// The channel type a reference of the script type reads.
int32_t WantedChannelType(int32_t scriptType)
{
    switch (scriptType) {
    case ControllerScript::TYPE_INT: return CT_BOOL;
    case ControllerScript::TYPE_FLOAT3: return CT_POINT3;
    case ControllerScript::TYPE_QUATERNION: return CT_ROTATION;
    default: return CT_FLOAT;
    }
}

// The kind SetReferenceValue takes for a channel type.
int32_t ReferenceKind(int32_t channelType)
{
    switch (channelType) {
    case CT_BOOL: return ControllerScript::RESULT_INT;
    case CT_POINT3: return ControllerScript::RESULT_FLOAT3;
    case CT_ROTATION: return ControllerScript::RESULT_QUATERNION;
    default: return ControllerScript::RESULT_FLOAT;
    }
}

// The result type an expression is compiled for.
int32_t ResultType(int32_t channelType) { return ReferenceKind(channelType); }

// A value brought into [-360, 360) when it lies beyond a whole turn either way.
float WrapAngle(float v)
{
    if (v <= 360.0f && v >= -360.0f) return v;
    // Shifts the angle by one turn, takes the remainder over two turns and shifts back: 450
    // becomes 810, then 90, then -270. 360 itself never gets here, because the test above returns
    // it unchanged.
    float r = std::fmod(v + 360.0f, 720.0f);
    // fmod keeps the sign of its first operand: -450 gives -90, which becomes 630 here and 270 at
    // the end.
    if (r < 0.0f) r += 720.0f;
    return r - 360.0f;
}

// Zero numbers read "0.0", as the expression language wants a float literal.
std::string ExpressionNumber(float v) { return v == 0.0f ? std::string("0.0") : FormatNumber(5, v); }

} // namespace

// The dot is kept so that "joint.arm-X" reads "joint.arm_X" with its prefix intact. The mapping is
// not one to one: "arm-X" and "arm_X" give the same identifier.
std::string ExpressionIdentifier(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') c = '_';
    return out;
}

bool Controller::RunExpression(int32_t frame)
{
    // The evaluating flag ends mutual reads. If A reads B and B reads A, binding A's inputs
    // evaluates B, whose own binding asks A again; that inner call stops here, and B goes on with
    // a zero value for A.
    if (!ExpressionUsable() || evaluating) return false;
    evaluating = true;
    // Done while the flag is set, because binding is the step that can come back to this
    // controller.
    BindExpressionInputs(frame);
    expressionScript->SetEvaluationFrame(frame);
    expressionScript->Run();
    evaluating = false;
    return true;
}

bool Controller::EvalFloatExpression(float& out, int32_t frame)
{
    // Cleared before the run, so that every failure leaves a defined value. The overloads that
    // return the value alone, and the value getters, ignore the result and rely on this.
    out = 0.0f;
    if (!RunExpression(frame)) return false;
    const ControllerScript& s = *expressionScript;
    // A script whose result is not a float counts as 0, yet the call still succeeds.
    out = s.GetResultType() == ControllerScript::TYPE_FLOAT ? scale * s.GetFloatResult() : 0.0f;
    // Wrapped after scaling, because the scaled number is the angle: a result of 225 with scale 2
    // is 450 and comes out as -270.
    if (angleChannel) out = WrapAngle(out);
    return true;
}

bool Controller::EvalPointExpression(Point3& out, int32_t frame)
{
    out = Point3();
    if (!RunExpression(frame)) return false;
    const Point3 p = expressionScript->GetFloat3Result();
    out = {scale * p.x, scale * p.y, scale * p.z};
    return true;
}

bool Controller::EvalRotationExpression(Quaternion& out, int32_t frame)
{
    out = Quaternion();
    if (!RunExpression(frame)) return false;
    out = expressionScript->GetQuaternionResult();
    return true;
}

bool Controller::EvalBoolExpression(int32_t& out, int32_t frame)
{
    out = 0;
    if (!RunExpression(frame)) return false;
    const ControllerScript& s = *expressionScript;
    out = s.GetResultType() == ControllerScript::TYPE_INT ? s.GetIntResult() : 0;
    return true;
}

float Controller::EvalFloatExpression(int32_t frame)
{
    float v = 0.0f;
    EvalFloatExpression(v, frame);
    return v;
}

Point3 Controller::EvalPointExpression(int32_t frame)
{
    Point3 v;
    EvalPointExpression(v, frame);
    return v;
}

Quaternion Controller::EvalRotationExpression(int32_t frame)
{
    Quaternion v;
    EvalRotationExpression(v, frame);
    return v;
}

int32_t Controller::EvalBoolExpression(int32_t frame)
{
    int32_t v = 0;
    EvalBoolExpression(v, frame);
    return v;
}

bool Controller::GetPointValue(int32_t frame, Point3& out)
{
    if (channelType != CT_POINT3) return false;
    if (ExpressionUsable()) {
        // The result is ignored on purpose: the type matches, so the answer is true even when the
        // run was refused, and out then holds the zero point. The other three getters work the
        // same way.
        EvalPointExpression(out, frame);
        return true;
    }
    // The curve setters only raise needsRecompute, so the track is brought up to date before it is
    // read.
    track->Recompute();
    out = track->GetPointValue(frame);
    return true;
}

bool Controller::GetRotationValue(int32_t frame, Quaternion& out)
{
    if (channelType != CT_ROTATION) return false;
    if (ExpressionUsable()) {
        EvalRotationExpression(out, frame);
        return true;
    }
    track->Recompute();
    out = track->GetRotationValue(frame);
    return true;
}

bool Controller::GetFloatValue(int32_t frame, float& out)
{
    if (channelType != CT_FLOAT) return false;
    if (ExpressionUsable()) {
        EvalFloatExpression(out, frame);
        return true;
    }
    track->Recompute();
    out = track->GetFloatValue(frame);
    return true;
}

bool Controller::GetBoolValue(int32_t frame, int32_t& out)
{
    if (channelType != CT_BOOL) return false;
    if (ExpressionUsable()) {
        EvalBoolExpression(out, frame);
        return true;
    }
    track->Recompute();
    out = track->GetBoolValue(frame) ? 1 : 0;
    return true;
}

void Controller::GetValueRange(Point3& minimum, Point3& maximum)
{
    if (!ExpressionUsable()) {
        // Cleared first because the bounds are only filled in when there is a point curve.
        minimum = maximum = Point3();
        track->Recompute();
        if (track->pointCurve) track->pointCurve->GetValueBounds(minimum, maximum);
        return;
    }
    // SetExpression and SetControllersFrameCount raise this flag. Code that changes frameCount in
    // another way must raise it too, or the old range is returned.
    if (!valuesChanged) {
        minimum = rangeMin;
        maximum = rangeMax;
        return;
    }
    valueCache.assign(size_t(std::max(frameCount, 0)), Point3());
    rangeMin = rangeMax = Point3();
    for (int32_t f = 0; f < frameCount; f++) {
        Point3 v;
        // A float uses the x component alone, so y and z of the range stay 0.
        if (channelType == CT_FLOAT)
            v = {EvalFloatExpression(f), 0.0f, 0.0f};
        else
            EvalPointExpression(v, f);
        valueCache[size_t(f)] = v;
        for (int k = 0; k < 3; k++) {
            // Frame 0 seeds both bounds. Starting from the zeros set above would be wrong for
            // values from 5 to 9, whose minimum would come out as 0.
            rangeMin[k] = f == 0 ? v[k] : std::min(rangeMin[k], v[k]);
            rangeMax[k] = f == 0 ? v[k] : std::max(rangeMax[k], v[k]);
        }
    }
    valuesChanged = false;
    minimum = rangeMin;
    maximum = rangeMax;
}

// Asks each source in turn: a missing element gives zero, a controller gives its value at the
// frame, and otherwise the element's own getter gives its present value. Reading a controller may
// run its expression, which binds its inputs in the same way.
bool Controller::BindExpressionInputs(int32_t frame)
{
    if (!expressionScript) return true;
    ControllerScript& script = *expressionScript;
    Scene* scene = ExpressionScene(element);
    for (int32_t i = 0; i < script.CountReferences(); i++) {
        const int32_t wanted = WantedChannelType(script.GetReferenceType(i));
        const char* channel = script.GetReferenceChannel(i);
        ChannelValue v;
        v.type = wanted;
        Element* source = SceneElement(scene, script.GetReferenceElement(i));
        if (!source) {
            // A missing element reads the zero of the kind (the identity rotation).
            script.SetReferenceValue(i, v, ReferenceKind(wanted));
            continue;
        }
        if (Controller* c = source->FindController(channel)) {
            bool got = false;
            switch (wanted) {
            case CT_BOOL: got = c->GetBoolValue(frame, v.flag); break;
            case CT_POINT3: got = c->GetPointValue(frame, v.point); break;
            case CT_ROTATION: got = c->GetRotationValue(frame, v.rotation); break;
            default: got = c->GetFloatValue(frame, v.number); break;
            }
            // A controller of another type leaves the reference's value as it was. The element's
            // getter is not tried then, as a controller takes precedence over it.
            if (got) script.SetReferenceValue(i, v, ReferenceKind(wanted));
            continue;
        }
        int32_t type = -1;
        ChannelGet get = nullptr;
        // The type is compared before the call, so a getter of another type is not run.
        if (!source->GetChannelGetter(channel, &type, &get) || !get || type != wanted) continue;
        ChannelValue got;
        got.type = type;
        get(source, nullptr, &got);
        // Checked again because the getter receives the whole value and can change its type.
        if (got.type == wanted) script.SetReferenceValue(i, got, ReferenceKind(wanted));
    }
    return true;
}

// Nothing reaches the element: the result stays in userValue, without the scale and the angle
// wrapping of EvalFloatExpression. If the run is refused, userValue keeps its last value.
bool Controller::RunValueOnlyExpression(int32_t frame)
{
    if (!RunExpression(frame)) return false;
    const ControllerScript& s = *expressionScript;
    switch (channelType) {
    case CT_POINT3: userValue.point = s.GetFloat3Result(); break;
    case CT_FLOAT: userValue.number = s.GetFloatResult(); break;
    case CT_BOOL: userValue.flag = s.GetIntResult() != 0 ? 1 : 0; break;
    case CT_ROTATION: userValue.rotation = s.GetQuaternionResult(); break;
    default: break;
    }
    userValue.type = channelType;
    return true;
}

bool Controller::CheckExpressionDependencies()
{
    Scene* scene = element ? element->scene : nullptr;
    // Without a scene tree there is nothing to search, so the expression passes.
    if (!scene || !scene->root || !hasExpression || !expressionScript) return true;
    const ControllerScript& script = *expressionScript;
    for (int32_t i = 0; i < script.CountReferences(); i++) {
        const char* referred = script.GetReferenceElement(i);
        Element* found = SceneElement(scene, referred);
        if (!found) continue;
        // Dependencies are held per element, so reading another channel of the same element
        // already counts as a cycle.
        bool cycle = found == element;
        if (!cycle) {
            // The reset covers the whole tree, this element included, so it has to come before the
            // mark. It is repeated for each reference because the previous search may have left
            // marks. With the element marked as being visited, a search from the source that leads
            // back to it shows a cycle: if B already reads A, an expression on A that reads B is
            // refused.
            Animatable::ForEachInTree(scene->root, &Animatable::ResetVisitState, nullptr, nullptr);
            element->visitState = 1;
            cycle = found->HasCircularDependency();
        }
        if (cycle) {
            const std::string detail = element->name + " to " + referred;
            ShowMessage2("Script dependency causes a circular reference in:", detail.c_str());
            return false;
        }
    }
    return true;
}

// Finds the links through the script's own references, so it must run while the old script still
// exists.
void Controller::RemoveExpressionDependencies()
{
    if (!expressionScript || !element) return;
    Scene* scene = element->scene;
    const ControllerScript& script = *expressionScript;
    for (int32_t i = 0; i < script.CountReferences(); i++)
        if (Element* source = SceneElement(scene, script.GetReferenceElement(i)))
            Animatable::RemoveDependency(source, script.GetReferenceChannel(i), element, fullName.c_str());
}

bool Controller::SetExpression(const char* text, int32_t* errorLine)
{
    // Comes before the reset below, since the references are read from the script being replaced.
    RemoveExpressionDependencies();
    expressionScript.reset();
    // The text argument is read only after this, so it must not point into expressionText;
    // RenameJointReferences passes a separate string for that reason.
    expressionText.clear();
    expressionCompiled = false;
    valuesChanged = true;
    if (!text) {
        hasExpression = false;
        track->expressionController = nullptr;
        track->expression = false;
        return true;
    }
    hasExpression = true;
    expressionText = text;
    expressionScript = theControllerScripts->MakeControllerScript();
    // Name and result type are given to the script before it compiles. If no script could be made,
    // or it rejects them, the expression stays uncompiled.
    if (expressionScript && expressionScript->SetControllerName(fullName.c_str(), ResultType(channelType)))
        expressionCompiled = expressionScript->CompileString(expressionText.c_str());
    if (expressionCompiled) {
        track->expressionController = this;
        if (errorLine) *errorLine = -1;
        if (CheckExpressionDependencies()) {
            track->expression = true;
            // Linked at once, so that a second expression reading this
            // element back is refused by its own check.
            if (element) AddExpressionDependencies(this, element->scene, element);
            return true;
        }
        // A cycle makes a text that compiled unusable. ExpressionUsable is then false and the
        // curve drives the channel, while the text and hasExpression remain.
        expressionCompiled = false;
    }
    track->expressionController = nullptr;
    track->expression = false;
    if (errorLine) *errorLine = expressionScript ? expressionScript->errorLine : 1;
    return false;
}

// A float channel "fov" with value 0 gives "$fov = 0.0;", and "position" at the origin gives
// "$position = (0.0, 0.0, 0.0);". The pointer returned is into expressionText and lasts until the
// expression changes.
const char* Controller::MakeDefaultExpression(const ChannelValue& v)
{
    std::string text = "$" + ExpressionIdentifier(fullName) + " = ";
    switch (v.type) {
    case CT_POINT3:
        if (v.point.x == 0.0f && v.point.y == 0.0f && v.point.z == 0.0f)
            text += "(0.0, 0.0, 0.0)";
        else
            text += "(" + FormatNumber(5, v.point.x) + ", " + FormatNumber(5, v.point.y) + ", " +
                    FormatNumber(5, v.point.z) + ")";
        break;
    case CT_FLOAT: text += ExpressionNumber(v.number); break;
    case CT_BOOL: text += v.flag != 0 ? "1" : "0"; break;
    case CT_ROTATION: text += "(0.0, 0.0, 0.0, 1.0)"; break;
    default: break;
    }
    text += ";";
    return SetExpression(text.c_str(), nullptr) ? expressionText.c_str() : nullptr;
}

void Controller::RenameJointReferences(const char* oldText, const char* newText)
{
    const std::string from = oldText ? oldText : "", to = newText ? newText : "";
    // An empty old name would match every "$joint." reference.
    if (from.empty() || expressionText.empty()) return;
    static const std::string kJoint = "$joint.";
    const std::string& in = expressionText;
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    // Copies the text from left to right and swaps only complete names. With arm_X renamed to
    // leg_X, "$joint.arm_X.y" becomes "$joint.leg_X.y", as a dot ends the name, while
    // "$joint.arm_X2" is copied unchanged.
    while (i < in.size()) {
        if (in[i] != '$') {
            out += in[i++];
            continue;
        }
        const size_t name = i + kJoint.size();
        // The prefix test must come first: once it holds, name lies within the text or at its end,
        // where compare is still allowed. Past the end compare would throw.
        if (in.compare(i, kJoint.size(), kJoint) == 0 && in.compare(name, from.size(), from) == 0 &&
            (name + from.size() >= in.size() || !IsIdentifierChar(in[name + from.size()]))) {
            out += kJoint + to;
            i = name + from.size();
            continue;
        }
        // Any other "$" word is copied whole.
        out += in[i++];
        while (i < in.size() && IsIdentifierChar(in[i]) && in[i] != '$') out += in[i++];
    }
    // Unchanged text is not compiled again.
    if (out == in) return;
    // The script names the channels it reads: compile the new text.
    if (hasExpression) SetExpression(out.c_str(), nullptr);
    else expressionText = out;
}

void Controller::ClearExpression() { SetExpression(nullptr, nullptr); }

void AddExpressionDependencies(Controller* controller, Scene* scene, Element* dependent)
{
    if (!controller || !controller->expressionScript || !dependent) return;
    const ControllerScript& script = *controller->expressionScript;
    for (int32_t i = 0; i < script.CountReferences(); i++) {
        const char* elementName = script.GetReferenceElement(i);
        const char* channel = script.GetReferenceChannel(i);
        // A reference without an element or channel name has nothing to link. A named element that
        // is not in the tree is passed over below, so no link is made for it.
        if (!elementName || !*elementName || !channel || !*channel) continue;
        if (Element* source = SceneElement(scene, elementName))
            Animatable::AddDependency(source, channel, dependent, controller->fullName.c_str());
    }
}

ControllerSnapshot::ControllerSnapshot(const char* name, ChannelSet set) : name(name ? name : ""), set(set)
{
    value.type = CT_POINT3;
}

bool ControllerSnapshot::Restore(void*, Element* e, void* user)
{
    // Controllers are looked up by name at each step and not held, because the curve calls on the
    // element can create or remove them.
    if (Controller* c = e->FindController(name.c_str())) c->locked = locked;
    auto putValueBack = [&] {
        if (set) set(e, user, value);
    };
    switch (value.type) {
    case CT_POINT3:
        if (pointCurve) {
            // Hands over a copy, so the snapshot keeps its own curve and can be restored more than
            // once.
            e->SetControllerBezier(name.c_str(), std::make_unique<Bezier>(*pointCurve), CT_POINT3);
        } else {
            // The value goes to the element before the empty curve is set, so the channel is left
            // with the saved value.
            putValueBack();
            e->SetControllerBezier(name.c_str(), nullptr, CT_POINT3);
        }
        break;
    case CT_FLOAT:
        // A float is put back even when there is a curve, unlike the other types.
        putValueBack();
        if (Controller* c = e->FindController(name.c_str())) {
            c->hasOpenValue = hasOpenValue;
            c->openValue = value.number;
        }
        e->SetControllerBezier(name.c_str(), pointCurve ? std::make_unique<Bezier>(*pointCurve) : nullptr, CT_FLOAT);
        break;
    case CT_BOOL:
        if (!boolCurve) putValueBack();
        e->SetControllerBezierB(name.c_str(), boolCurve ? std::make_unique<BezierB>(*boolCurve) : nullptr);
        break;
    case CT_ROTATION:
        if (!rotationCurve) putValueBack();
        e->SetControllerBezierQ(name.c_str(), rotationCurve ? std::make_unique<BezierQ>(*rotationCurve) : nullptr);
        break;
    default:
        break;
    }
    if (Controller* c = e->FindController(name.c_str())) {
        // Comes last, when the controller has its final curve. Null also removes an expression
        // that was added after the snapshot.
        c->SetExpression(hasExpression ? expressionText.c_str() : nullptr, nullptr);
    }
    return true;
}

Controller* FindController(Controller* list, const char* fullName)
{
    for (Controller* c = list; c; c = c->Next())
        if (c->fullName == (fullName ? fullName : "")) return c;
    // A null name is treated as the empty name, so it can still match a controller that has one.
    return nullptr;
}

void ControllerIndex::Rebuild(Controller* list)
{
    byName.clear();
    last = nullptr;
    for (Controller* c = list; c; c = c->Next()) {
        byName.emplace(c->fullName, c);  // the first of a name stays
        last = c;
    }
}

Controller* ControllerIndex::Find(const std::string& fullName) const
{
    // The keys are copies of the names taken when each controller was added, so one renamed since
    // is still found under its old name until Rebuild.
    const auto at = byName.find(fullName);
    return at == byName.end() ? nullptr : at->second;
}

void ControllerIndex::ListAppended(Controller* c)
{
    // With a repeated name the earlier controller stays in the map, as in a walk from the front,
    // but last moves on all the same.
    byName.emplace(c->fullName, c);
    last = c;
}

void ApplyControllers(Controller* list, int32_t frame)
{
    // The next link is read after the callback returns, so apply must not delete the controller it
    // is called for. Value-only controllers only run their script and do not call apply.
    for (Controller* c = list; c; c = c->Next()) {
        if (c->valueOnly)
            c->RunValueOnlyExpression(frame);
        else if (c->apply)
            c->apply(c->element, c->userField, c->track.get(), frame);
    }
}

int32_t SelectControllers(Controller* list)
{
    int32_t count = 0;
    for (Controller* c = list; c; c = c->Next()) count += c->Select() ? 1 : 0;
    return count;
}

int32_t DeselectControllers(Controller* list)
{
    int32_t count = 0;
    for (Controller* c = list; c; c = c->Next()) count += c->Deselect();
    return count;
}

int32_t SetControllersFrameCount(Controller* list, int32_t frames)
{
    for (Controller* c = list; c; c = c->Next()) {
        c->frameCount = frames;
        c->track->SetLength(frames);
        // The cached range covers frames 0 to frameCount - 1, so a new count makes it stale.
        c->valuesChanged = true;
    }
    return frames;
}

void RefreshControllerTracks(Controller* list)
{
    for (Controller* c = list; c; c = c->Next()) {
        // The controller holds the open value that counts and the track only a copy, which is
        // refreshed before Recompute uses it.
        c->track->hasOpenValue = c->hasOpenValue;
        c->track->openValue = c->openValue;
        c->track->Recompute();
    }
}

void MarkControllerRanges(Controller* list)
{
    for (Controller* c = list; c; c = c->Next()) {
        TrackVariable& t = *c->track;
        // Bits are added to the byte, so key marks and marks of overlapping ranges on the same
        // frame are kept. A frame past the end lengthens the track first.
        auto mark = [&t](int32_t frame, uint8_t bits) {
            // Frames before 0 have no byte.
            if (frame < 0) return;
            if (frame >= t.length) {
                t.SetLength(frame + 1);
                t.changed = true;
                t.clearBackground = true;
            }
            if (size_t(frame) < t.frameFlags.size()) t.frameFlags[size_t(frame)] |= bits;
        };
        for (const SequenceRange& r : c->sequenceRanges) {
            // A one-frame range has its own mark instead of a start and an end on the same frame.
            if (r.start == r.end) {
                mark(r.start, FRAME_RANGE_SINGLE);
                continue;
            }
            mark(r.start, FRAME_RANGE_START);
            mark(r.end, FRAME_RANGE_END);
            // Range 3 to 6 has its start on 3, its end on 6 and the inside mark on 4 and 5.
            // Marking the end first has already lengthened the track, and starting at 0 or later
            // spares the loop over negative frames.
            for (int32_t f = std::max(r.start + 1, 0); f < r.end; f++) mark(f, FRAME_RANGE_INSIDE);
        }
    }
}

void SortJointControllers(Controller** head)
{
    std::vector<Controller*> joints, others;
    // A joint controller without a bone goes with the others, as the comparison below reads the
    // bone.
    for (Controller* c = *head; c; c = c->Next()) (c->isBoneJoint && c->bone ? joints : others).push_back(c);
    if (joints.size() < 2) return;
    std::stable_sort(joints.begin(), joints.end(), [](const Controller* a, const Controller* b) {
        // Folder first, then bone name, then axis by character code, so X, Y and Z of one bone
        // stand together in that order.
        if (const int f = std::strcmp(BoneFolder(a->bone), BoneFolder(b->bone))) return f < 0;
        if (const int n = std::strcmp(a->bone->name.c_str(), b->bone->name.c_str())) return n < 0;
        return a->axis < b->axis;
    });
    joints.insert(joints.end(), others.begin(), others.end());
    // Every next link is written again, and the last one is ended with null. A ControllerIndex
    // over this list needs Rebuild afterwards, because its last controller may be another one now.
    for (size_t i = 0; i < joints.size(); i++) joints[i]->next = i + 1 < joints.size() ? joints[i + 1] : nullptr;
    *head = joints.front();
}

namespace {

// The group of a joint controller's bone, or null.
ChannelGroup* GroupOf(const Controller* c, std::vector<std::unique_ptr<ChannelGroup>>* groups)
{
    if (!c->isBoneJoint || !c->bone || !groups) return nullptr;
    const int32_t index = BoneRowGroup(c->bone);
    // An index outside the groups, or an empty entry, gives null, and the callers then treat the
    // controller like one without a group.
    return index >= 0 && size_t(index) < groups->size() ? (*groups)[size_t(index)].get() : nullptr;
}

} // namespace

Track* LinkControllerTrackRows(Controller* list, Track* rows, Track* parent,
                               std::vector<std::unique_ptr<ChannelGroup>>* groups)
{
    for (Controller* c = list; c; c = c->Next()) {
        Track* t = c->track.get();
        if (ChannelGroup* group = GroupOf(c, groups)) {
            // Inserted directly after the group's row, so later controllers come before earlier
            // ones. The group's links must be fresh: adding a track that already follows its group
            // would close the chain into a loop.
            t->next = group->track.next;
            group->track.next = t;
            t->parent = &group->track;
        } else {
            // Put in front, which reverses the list: controllers A and B before a row R give B, A,
            // R, and B is returned.
            t->next = rows;
            t->parent = parent;
            rows = t;
        }
    }
    return rows;
}

void LinkControllerListNodes(Controller* list, ItemListNode* parent, std::vector<std::unique_ptr<ChannelGroup>>* groups)
{
    for (Controller* c = list; c; c = c->Next()) {
        // The row may still be linked into an earlier tree, so its links are cleared first. Rows
        // are appended and so keep the list's order, unlike the tracks above.
        c->listNode->ResetLinks();
        ChannelGroup* group = GroupOf(c, groups);
        (group ? &group->itemRow : parent)->AppendChild(c->listNode.get());
    }
}

int32_t BoneRowGroup(const Bone* bone) { return bone ? bone->rowGroup : -1; }

// The pointer is into the bone's own string, so it is good only while the bone and its folder stay
// unchanged. A null bone reads as the empty folder.
const char* BoneFolder(const Bone* bone) { return bone ? bone->folder.c_str() : ""; }
