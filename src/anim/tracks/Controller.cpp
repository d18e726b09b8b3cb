#include "anim/tracks/Controller.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"

#include <algorithm>
#include <cstring>

Installed<ControllerScripts> theControllerScripts;
Installed<ControllerKeyDialogs> theControllerKeyDialogs;

Controller::Controller(const char* name, Element* element, int32_t type, ChannelApply apply, ChannelGet get,
                       ChannelSet set)
    : element(element), channelType(type), apply(apply), get(get), set(set)
{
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

void Controller::Init(const char* name)
{
    fullName = name ? name : "";
    track->ResizeFrameFlags(1);
    if (track->length != 1) {
        track->length = 1;
        track->changed = true;
    }
    track->owner = this;
    listNode = std::make_unique<ItemListNode>();
    SetNames(name);
}

Controller::~Controller() = default;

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
    shortName = dot && dot[1] ? std::string(dot + 1) : fullName;
    track->name = shortName;
    listNode->SetLabel(shortName.c_str());
}

bool Controller::RenameBone(const char* oldName, const char* newName)
{
    (void)oldName;
    if (isBoneJoint) {
        const std::string joint = std::string("joint.") + (newName ? newName : "") + "-" + char(axis);
        SetName(joint.c_str());
        NamedItem::SetName(joint.c_str());
        shortName = joint.substr(6);
        listNode->SetLabel(shortName.c_str());
        // Expressions name joints by identifiers; renaming them in the text
        // comes with the expression language.
    } else {
        SetName(newName);
        NamedItem::SetName(newName);
        listNode->SetLabel(newName);
    }
    return true;
}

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
    for (Track* row : {static_cast<Track*>(track.get()), track->parent}) {
        if (!row || frame < 0 || frame >= row->length || size_t(frame) >= row->frameFlags.size()) continue;
        if (row->frameFlags[size_t(frame)] & FRAME_KEY) continue;
        row->frameFlags[size_t(frame)] |= FRAME_KEY;
        row->changed = true;
    }
}

int32_t Controller::EditKey(Scene* scene, int32_t frame)
{
    // A recording scene keeps the channel as it was; the record goes on the
    // list only when the dialog changed something.
    UndoList* list = scene ? scene->RecordingList() : nullptr;
    std::unique_ptr<UndoEditController> record;
    if (list) record = std::make_unique<UndoEditController>(scene, element, this, fullName.c_str());
    Element* owner = element;
    const bool vectors = channelType == CT_POINT3 || channelType == CT_ROTATION;
    const int32_t result =
        theControllerKeyDialogs->Run(vectors ? "EditKeyPoint3" : "EditKeyFloat", owner, scene, this, frame);
    if (record && result == 1) {
        record->CaptureAfter();
        list->Add(std::move(record));
    }
    return result;
}

void Controller::SetBezier(std::unique_ptr<Bezier> curve, int32_t type)
{
    track->rotationCurve.reset();
    track->boolCurve.reset();
    track->pointCurve = std::move(curve);
    track->curve = track->pointCurve.get();
    track->needsRecompute = true;
    channelType = type;
}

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

void Controller::ReplaceTrack(std::unique_ptr<TrackVariable> replacement)
{
    if (!replacement) return;
    replacement->owner = this;
    replacement->clickCommand = track->clickCommand;
    replacement->doubleClickCommand = track->doubleClickCommand;
    replacement->hasOpenValue = hasOpenValue;
    replacement->openValue = openValue;
    track = std::move(replacement);
}

void Controller::AddSequenceRange(int32_t start, int32_t end)
{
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
    int32_t count = 0;
    for (int32_t i = 0; i < curve->knotCount; i++) {
        const int32_t f = curve->GetKnotFrame(i);
        const bool inRange = std::any_of(sequenceRanges.begin(), sequenceRanges.end(),
                                         [&](const SequenceRange& r) { return f >= r.start && f <= r.end; });
        if (!inRange) count++;
    }
    return count;
}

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
    if (hasExpression) {
        snapshot->hasExpression = true;
        snapshot->expressionText = expressionText;
    }
    return snapshot;
}

float Controller::EvalFloatExpression(int32_t) { return 0.0f; }
Point3 Controller::EvalPointExpression(int32_t) { return Point3(); }
Quaternion Controller::EvalRotationExpression(int32_t) { return Quaternion(); }
int32_t Controller::EvalBoolExpression(int32_t) { return 0; }

bool Controller::GetPointValue(int32_t frame, Point3& out)
{
    if (channelType != CT_POINT3) return false;
    track->Recompute();
    out = track->GetPointValue(frame);
    return true;
}

bool Controller::GetRotationValue(int32_t frame, Quaternion& out)
{
    if (channelType != CT_ROTATION) return false;
    track->Recompute();
    out = track->GetRotationValue(frame);
    return true;
}

void Controller::RunValueOnlyExpression(int32_t frame)
{
    userValue.type = channelType;
    userValue.number = EvalFloatExpression(frame);
}

void Controller::ClearExpression()
{
    expressionText.clear();
    expressionScript.reset();
    hasExpression = false;
    expressionCompiled = false;
    track->expressionController = nullptr;
    track->expression = false;
}

ControllerSnapshot::ControllerSnapshot(const char* name, ChannelSet set) : name(name ? name : ""), set(set)
{
    value.type = CT_POINT3;
}

bool ControllerSnapshot::Restore(void*, Element* e, void* user)
{
    if (Controller* c = e->FindController(name.c_str())) c->locked = locked;
    auto putValueBack = [&] {
        if (set) set(e, user, value);
    };
    switch (value.type) {
    case CT_POINT3:
        if (pointCurve) {
            e->SetControllerBezier(name.c_str(), std::make_unique<Bezier>(*pointCurve), CT_POINT3);
        } else {
            putValueBack();
            e->SetControllerBezier(name.c_str(), nullptr, CT_POINT3);
        }
        break;
    case CT_FLOAT:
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
        if (hasExpression) {
            // Setting an expression compiles it; without the language the
            // text is kept and the channel reads its curve.
            c->expressionText = expressionText;
            c->hasExpression = true;
        } else {
            c->ClearExpression();
        }
    }
    return true;
}

Controller* FindController(Controller* list, const char* fullName)
{
    for (Controller* c = list; c; c = c->Next())
        if (c->fullName == (fullName ? fullName : "")) return c;
    return nullptr;
}

void ApplyControllers(Controller* list, int32_t frame)
{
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
        c->valuesChanged = true;
    }
    return frames;
}

void RefreshControllerTracks(Controller* list)
{
    for (Controller* c = list; c; c = c->Next()) {
        c->track->hasOpenValue = c->hasOpenValue;
        c->track->openValue = c->openValue;
        c->track->Recompute();
    }
}

void MarkControllerRanges(Controller* list)
{
    for (Controller* c = list; c; c = c->Next()) {
        TrackVariable& t = *c->track;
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
            if (r.start == r.end) {
                mark(r.start, FRAME_RANGE_SINGLE);
                continue;
            }
            mark(r.start, FRAME_RANGE_START);
            mark(r.end, FRAME_RANGE_END);
            for (int32_t f = std::max(r.start + 1, 0); f < r.end; f++) mark(f, FRAME_RANGE_INSIDE);
        }
    }
}

void SortJointControllers(Controller** head)
{
    std::vector<Controller*> joints, others;
    for (Controller* c = *head; c; c = c->Next()) (c->isBoneJoint && c->bone ? joints : others).push_back(c);
    if (joints.size() < 2) return;
    std::stable_sort(joints.begin(), joints.end(), [](const Controller* a, const Controller* b) {
        if (const int f = std::strcmp(BoneFolder(a->bone), BoneFolder(b->bone))) return f < 0;
        if (const int n = std::strcmp(a->bone->name.c_str(), b->bone->name.c_str())) return n < 0;
        return a->axis < b->axis;
    });
    joints.insert(joints.end(), others.begin(), others.end());
    for (size_t i = 0; i < joints.size(); i++) joints[i]->next = i + 1 < joints.size() ? joints[i + 1] : nullptr;
    *head = joints.front();
}

namespace {

// The group of a joint controller's bone, or null.
ChannelGroup* GroupOf(const Controller* c, std::vector<std::unique_ptr<ChannelGroup>>* groups)
{
    if (!c->isBoneJoint || !c->bone || !groups) return nullptr;
    const int32_t index = BoneRowGroup(c->bone);
    return index >= 0 && size_t(index) < groups->size() ? (*groups)[size_t(index)].get() : nullptr;
}

} // namespace

Track* LinkControllerTrackRows(Controller* list, Track* rows, Track* parent,
                               std::vector<std::unique_ptr<ChannelGroup>>* groups)
{
    for (Controller* c = list; c; c = c->Next()) {
        Track* t = c->track.get();
        if (ChannelGroup* group = GroupOf(c, groups)) {
            t->next = group->track.next;
            group->track.next = t;
            t->parent = &group->track;
        } else {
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
        c->listNode->ResetLinks();
        ChannelGroup* group = GroupOf(c, groups);
        (group ? &group->itemRow : parent)->AppendChild(c->listNode.get());
    }
}

int32_t BoneRowGroup(const Bone* bone) { return bone ? bone->rowGroup : -1; }

const char* BoneFolder(const Bone* bone) { return bone ? bone->folder.c_str() : ""; }
