// The element's channels: the channel table and its callbacks, creating,
// finding and deleting controllers, snapshots, keyed setters, keying at a
// frame, frame insertion and deletion, and copying keys.
#include "anim/scene/Clipboards.h"
#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"

#include "foundation/Messages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Each channel in the table below has three callbacks: apply writes the track's value at a frame
// to the element, get reads the element into a ChannelValue and set writes such a value back.
// Position goes through SetPositionValue and not SetPosition, because SetPosition also shifts the
// keys of the position controller and would alter the very track being read.
void ApplyPosition(Element* e, void*, TrackVariable* t, int32_t frame) { e->SetPositionValue(t->GetPointValue(frame)); }
void GetPosition(Element* e, void*, ChannelValue* v)
{
    // The type tells a reader which member of the value holds the data, so the two are set
    // together.
    v->type = CT_POINT3;
    v->point = e->position;
}
void SetPosition(Element* e, void*, const ChannelValue& v) { e->SetPositionValue(v.point); }

void ApplyScale(Element* e, void*, TrackVariable* t, int32_t frame) { e->scale = t->GetFloatValue(frame); }
void GetScale(Element* e, void*, ChannelValue* v)
{
    v->type = CT_FLOAT;
    v->number = e->scale;
}
void SetScale(Element* e, void*, const ChannelValue& v) { e->scale = v.number; }

void ApplyVisibility(Element* e, void*, TrackVariable* t, int32_t frame) { e->SetVisibilityValue(t->GetBoolValue(frame)); }
void GetVisibility(Element* e, void*, ChannelValue* v)
{
    v->type = CT_BOOL;
    v->flag = e->visible ? 1 : 0;
}
void SetVisibility(Element* e, void*, const ChannelValue& v) { e->SetVisibilityValue(v.flag != 0); }

void ApplyOrientation(Element* e, void*, TrackVariable* t, int32_t frame)
{
    e->SetOrientationValue2(t->GetRotationValue(frame));
}
void GetOrientation(Element* e, void*, ChannelValue* v)
{
    v->type = CT_ROTATION;
    v->rotation = e->orientation;
}
void SetOrientation(Element* e, void*, const ChannelValue& v) { e->SetOrientationValue2(v.rotation); }

void ApplyRoll(Element* e, void*, TrackVariable* t, int32_t frame) { e->rollEnabled = t->GetBoolValue(frame); }
void GetRoll(Element* e, void*, ChannelValue* v)
{
    v->type = CT_BOOL;
    v->flag = e->rollEnabled ? 1 : 0;
}
void SetRoll(Element* e, void*, const ChannelValue& v) { e->rollEnabled = v.flag != 0; }

// Ties a channel's name to its type and callbacks. The type must agree with what get stores and
// with the track getter that apply calls; nothing checks this.
struct BaseChannel {
    const char* name;
    int32_t type;
    ChannelApply apply;
    ChannelGet get;
    ChannelSet set;
};

// Names are compared exactly, upper and lower case included. A name without a row here is unknown
// to Element, and HandCurveToChannel then makes a user channel for it.
constexpr BaseChannel kBaseChannels[] = {
    {"position", CT_POINT3, ApplyPosition, GetPosition, SetPosition},
    {"scale", CT_FLOAT, ApplyScale, GetScale, SetScale},
    {"visibility", CT_BOOL, ApplyVisibility, GetVisibility, SetVisibility},
    {"orientation", CT_ROTATION, ApplyOrientation, GetOrientation, SetOrientation},
    {"roll", CT_BOOL, ApplyRoll, GetRoll, SetRoll},
};

// The result points into the constant table, so it stays valid and nobody frees it. A null name
// finds nothing.
const BaseChannel* FindBaseChannel(const char* name)
{
    if (!name) return nullptr;
    for (const BaseChannel& c : kBaseChannels)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

} // namespace

// Used for morph controllers, which have an applier but no single element field to read or write.
// GetNothing leaves the value as the caller set it up.
void GetNothing(Element*, void*, ChannelValue*) {}
void SetNothing(Element*, void*, const ChannelValue&) {}

// User channels have no field in the element. NewUserController marks their controllers valueOnly,
// and these callbacks just report a call that reaches them all the same.
void ApplyElementUserNA(Element*, void*, TrackVariable*, int32_t) { ShowMessage("ApplyElementUserNA() shouldn't be called"); }
void GetElementUserNA(Element*, void*, ChannelValue*) { ShowMessage("GetElementUserNA() shouldn't be called"); }
void SetElementUserNA(Element*, void*, const ChannelValue&) { ShowMessage("SetElementUserNA() shouldn't be called"); }

// The type is optional and is written on success alone, so a caller's own default survives an
// unknown name.
bool Element::FindChannel(const char* name, int32_t* type)
{
    const BaseChannel* c = FindBaseChannel(name);
    if (c && type) *type = c->type;
    return c != nullptr;
}

// Unlike the type, out is written in both cases: an unknown name sets it to null. Camera and Light
// search their own rows first and come here for the rest. The getter and setter lookups below keep
// the same contract.
bool Element::GetChannelApplier(const char* name, int32_t* type, ChannelApply* out)
{
    const BaseChannel* c = FindBaseChannel(name);
    if (c && type) *type = c->type;
    *out = c ? c->apply : nullptr;
    return c != nullptr;
}

bool Element::GetChannelGetter(const char* name, int32_t* type, ChannelGet* out)
{
    const BaseChannel* c = FindBaseChannel(name);
    if (c && type) *type = c->type;
    *out = c ? c->get : nullptr;
    return c != nullptr;
}

bool Element::GetChannelSetter(const char* name, int32_t* type, ChannelSet* out)
{
    const BaseChannel* c = FindBaseChannel(name);
    if (c && type) *type = c->type;
    *out = c ? c->set : nullptr;
    return c != nullptr;
}

// The plain factor for a controller's scale; Light answers 255 for its color channel instead.
float Element::GetChannelScale(const char*) { return 1.0f; }

// Returns true only for "scale", whose default of 1 differs from a cleared value. For other names
// the caller gets an empty value carrying the type it passed in, and false.
bool Element::GetChannelDefault(const char* name, ChannelValue* out, int32_t type)
{
    *out = ChannelValue();
    if (name && std::strcmp(name, "scale") == 0) {
        out->type = CT_FLOAT;
        out->number = 1.0f;
        return true;
    }
    out->type = type;
    return false;
}

// Makes a controller and links it at the end of the element's list. A controller of the same name
// is deleted first, so pointers to it are dead after this call. When an index is passed, it
// replaces the list searches and must describe this same list on entry; it is kept up to date on
// the way out.
Controller* Element::CreateController(const char* name, int32_t type, ChannelApply apply, ChannelGet get,
                                      ChannelSet set, bool isJoint, Bone* bone, int32_t axis,
                                      ControllerIndex* index)
{
    if (Controller* old = index ? index->Find(name ? name : "") : FindController(name)) {
        RemoveController(old);
        // The index may still hold the deleted controller. It must be rebuilt before Last() is
        // asked below, or the new one could be linked behind freed memory.
        if (index) index->Rebuild(controllers);
    }
    Controller* c = isJoint ? new Controller(name, this, type, apply, get, set, bone, axis)
                            : new Controller(name, this, type, apply, get, set);
    // Without an index, or with an index that has no last controller, the general append is used;
    // it also covers an empty list.
    if (Controller* last = index ? index->Last() : nullptr) {
        c->next = nullptr;
        last->next = c;
    } else {
        AppendToItemChain(controllers, c);
    }
    if (index) index->ListAppended(c);
    controllersChanged = true;
    // Outside a scene there is no frame count to take over, so the track keeps the length it was
    // constructed with. The scene is told last, when the controller is linked and sized.
    if (scene) {
        c->frameCount = SceneFrameCount();
        c->track->SetLength(c->frameCount);
        c->valuesChanged = true;
        scene->ControllerAdded(this, c);
    }
    return c;
}

// Makes a controller for a channel the element knows. The three lookups run before anything is
// created, so an unknown name returns null and leaves an existing controller alone.
Controller* Element::NewChannelController(const char* name, bool isJoint, Bone* bone, int32_t axis,
                                          ControllerIndex* index)
{
    int32_t type = 0, ignored = 0;
    ChannelApply apply = nullptr;
    ChannelGet get = nullptr;
    ChannelSet set = nullptr;
    if (!GetChannelApplier(name, &type, &apply) || !GetChannelGetter(name, &ignored, &get) ||
        !GetChannelSetter(name, &ignored, &set))
        return nullptr;
    Controller* c = CreateController(name, type, apply, get, set, isJoint, bone, axis, index);
    c->scale = GetChannelScale(name);
    return c;
}

// For names the channel tables don't know: the caller supplies the type, and the value lives in
// the controller alone, with no element field behind it.
Controller* Element::NewUserController(const char* name, int32_t type, ControllerIndex* index)
{
    Controller* c = CreateController(name, type, ApplyElementUserNA, GetElementUserNA, SetElementUserNA, false,
                                     nullptr, 0, index);
    c->scale = 1.0f;
    c->valueOnly = true;
    return c;
}

// Target "smile" gives the channel "morph.smile". Kinds other than objects and figures, or an
// element without a morph applier, get null.
Controller* Element::NewMorphController(const char* targetName, int32_t elementKind)
{
    ChannelApply apply = GetMorphApplier();
    if ((elementKind != ELEMENT_OBJECT && elementKind != ELEMENT_FIGURE) || !apply) return nullptr;
    // Names of any length: "morph." and the target's name.
    const std::string channel = std::string("morph.") + (targetName ? targetName : "");
    return CreateController(channel.c_str(), CT_FLOAT, apply, GetNothing, SetNothing, false, nullptr, 0);
}

// Unlinks and deletes, so the caller must not touch the pointer afterwards; a loop over the list
// has to fetch the next controller first, as DeleteKeysInRange does. The scene's track rows are
// not rebuilt here, which DeleteController adds.
void Element::RemoveController(Controller* controller)
{
    controller->RemoveFromList(&controllers);
    controllersChanged = true;
    // Its row may still be linked among the rows: they must be made again.
    treeVersion++;
    delete controller;
}

// Returns false when there was no such controller, and then the rows are left as they are.
bool Element::DeleteController(const char* name)
{
    Controller* c = FindController(name);
    if (!c) return false;
    RemoveController(c);
    if (scene) scene->RebuildTrackRows();
    return true;
}

// Three cases: a controller gives its own snapshot; a known channel without one gives the
// element's current value with the setter that can write it back; an unknown name gives a snapshot
// with no setter, which records just the name. Null comes back only when a known channel lacks a
// getter or setter.
std::unique_ptr<ControllerSnapshot> Element::SaveControllerSnapshot(const char* name)
{
    if (Controller* c = FindController(name)) return c->TakeSnapshot();
    int32_t type = 0;
    if (!FindChannel(name, &type)) return std::make_unique<ControllerSnapshot>(name, nullptr);
    ChannelGet get = nullptr;
    ChannelSet set = nullptr;
    if (!GetChannelGetter(name, &type, &get) || !GetChannelSetter(name, &type, &set)) return nullptr;
    auto snapshot = std::make_unique<ControllerSnapshot>(name, set);
    get(this, nullptr, &snapshot->value);
    return snapshot;
}

// A channel without a controller counts as unlocked.
bool Element::IsChannelLocked(const char* name)
{
    Controller* c = FindController(name);
    return c && c->locked;
}

// The curve still belongs to the track. Null means either no controller or a track without a
// curve.
BezierBase* Element::GetChannelCurve(const char* name)
{
    Controller* c = FindController(name);
    return c ? c->track->curve : nullptr;
}

namespace {

// Hands a curve to the channel's controller (made for it when missing: a
// table channel, else a user channel of the type); no curve deletes the
// controller. give stores the curve in a controller.
template <typename Curve, typename Give>
void HandCurveToChannel(Element* e, const char* name, std::unique_ptr<Curve> curve, int32_t type, Give give)
{
    // Opened before the controller is looked up, so the scope spans a controller being made,
    // changed or deleted below, and closes on whichever return is taken.
    ControllerEditScope undo(e, name);
    if (Controller* c = e->FindController(name)) {
        if (curve)
            give(c, std::move(curve));
        else
            e->DeleteController(name);
        return;
    }
    // No controller and no curve: there is nothing to delete, and none should be made.
    if (!curve) return;
    Controller* made = e->FindChannel(name, nullptr) ? e->NewChannelController(name, false, nullptr, 0)
                                                     : e->NewUserController(name, type);
    if (made)
        give(made, std::move(curve));
    else
        ShowMessage2("Can't find controller:", name);
}

} // namespace

// The type serves twice: it picks the type of a user channel that has to be made, and it goes to
// SetBezier with the curve. The rotation and bool versions below have a fixed type.
void Element::SetControllerBezier(const char* name, std::unique_ptr<Bezier> curve, int32_t type)
{
    HandCurveToChannel(this, name, std::move(curve), type,
                       [type](Controller* c, std::unique_ptr<Bezier> k) { c->SetBezier(std::move(k), type); });
}

void Element::SetControllerBezierQ(const char* name, std::unique_ptr<BezierQ> curve)
{
    HandCurveToChannel(this, name, std::move(curve), CT_ROTATION,
                       [](Controller* c, std::unique_ptr<BezierQ> k) { c->SetBezierQ(std::move(k)); });
}

void Element::SetControllerBezierB(const char* name, std::unique_ptr<BezierB> curve)
{
    HandCurveToChannel(this, name, std::move(curve), CT_BOOL,
                       [](Controller* c, std::unique_ptr<BezierB> k) { c->SetBezierB(std::move(k)); });
}

// Gives a whole track to the channel, or removes its controller when the track is null. Ownership
// passes in with the call, so on an unknown name the track is destroyed after the message. No undo
// scope is opened here.
void Element::SetChannelTrack(const char* name, std::unique_ptr<TrackVariable> track, ControllerIndex* index)
{
    // The track takes the scene's length but at least one frame, so a frame count of 0 still
    // leaves room for frame 0.
    if (track) track->SetLength(std::max(SceneFrameCount(), 1));
    Controller* c = index ? index->Find(name ? name : "") : FindController(name);
    if (!c) {
        if (!track) return;
        // The kind of track decides the kind of controller. A joint is made with no bone and '?'
        // for its axis, other channels with axis 0.
        const bool joint = track->kind == CK_JOINT_ANGLE;
        c = NewChannelController(name, joint, nullptr, joint ? '?' : 0, index);
        if (!c) {
            ShowMessage2("Can't find controller:", name);
            return;
        }
    } else if (!track) {
        RemoveController(c);
        // The index would otherwise still find the controller just deleted.
        if (index) index->Rebuild(controllers);
        return;
    }
    c->ReplaceTrack(std::move(track));
}

void Element::SetChannelOpenValue(const char* name, bool isJoint, float value, ControllerIndex* index)
{
    Controller* c = index ? index->Find(name ? name : "") : FindController(name);
    if (!c) c = NewChannelController(name, isJoint, nullptr, isJoint ? '?' : 0, index);
    if (!c) {
        ShowMessage2("Can't find controller:", name);
        return;
    }
    c->openValue = value;
    // The flag is separate from the value, so an open value of 0 counts too. DeleteKeysInRange
    // keeps a controller that has one, even without keys.
    c->hasOpenValue = true;
}

// Moves the element together with its animation: the position keys shift by the same offset, so
// the path keeps its shape. Going from x = 1 to x = 4 adds 3 to the keys' x. The offset needs the
// old position, which is why the field is written last.
void Element::SetPosition(const Point3& p)
{
    if (Controller* c = FindController("position")) {
        ControllerEditScope undo(this, "position");
        c->track->OffsetPointKeys(p - position);
    }
    position = p;
}

// Finds the channel's controller for the keyed setters, or makes it, and makes sure the track
// reaches the frame. Callers must change the element only afterwards, since a new controller gets
// the present value at frame 0. Keying B at frame 10 on an element standing at A thus gives A at 0
// and B at 10.
Controller* Element::KeyedController(const char* name, int32_t frame)
{
    Controller* c = FindController(name);
    if (!c) {
        ChannelValue current;
        ChannelGet get = nullptr;
        int32_t type = 0;
        if (!GetChannelGetter(name, &type, &get)) return nullptr;
        get(this, nullptr, &current);
        c = NewChannelController(name, false, nullptr, 0);
        if (!c) return nullptr;
        // The value before the change becomes the key at frame 0.
        c->track->SetLength(std::max(c->track->length, 1));
        c->SetInitialKey(current);
        c->track->changed = c->track->needsRecompute = true;
        // The new track is hung under the element's summary track before frame 0 is marked.
        c->track->parent = summaryTrack.get();
        c->MarkKeyFrame(0);
    }
    TrackVariable& t = *c->track;
    // Lengths count frames from 0, so a key at frame 10 in a track of length 10 needs length 11.
    if (frame >= t.length) t.SetLength(std::max(frame + 1, 1));
    return c;
}

// The pattern of the keyed setters: open undo, get the controller, set and mark the key, then
// write the element. When no controller can be had, the element still takes the value, without a
// key.
void Element::SetPositionKeyed(int32_t frame, const Point3& p)
{
    ControllerEditScope undo(this, "position");
    if (Controller* c = KeyedController("position", frame)) {
        c->SetPointKey(frame, p);
        c->MarkKeyFrame(frame);
    }
    SetPositionValue(p);
}

void Element::SetVisibilityKeyed(int32_t frame, bool on)
{
    ControllerEditScope undo(this, "visibility");
    if (Controller* c = KeyedController("visibility", frame)) {
        c->SetBoolKey(frame, on ? 1 : 0);
        c->MarkKeyFrame(frame);
    }
    SetVisibilityValue(on);
}

void Element::SetScaleKeyed(int32_t frame, float value)
{
    ControllerEditScope undo(this, "scale");
    if (Controller* c = KeyedController("scale", frame)) {
        c->track->SetKey(frame, value, true);
        c->MarkKeyFrame(frame);
    }
    scale = value;
}

void Element::SetOrientationKeyed(int32_t frame, const Quaternion& q)
{
    ControllerEditScope undo(this, "orientation");
    if (Controller* c = KeyedController("orientation", frame)) {
        c->SetRotationKey(frame, q);
        c->MarkKeyFrame(frame);
    }
    SetOrientationValue(q);
}

// Keys the position at the frame with the value the controller already yields there, not with the
// element's current position. With onlySelected a missing controller is refused, as it can't be
// selected. False means no key was set.
bool Element::SetupPositionController(int32_t frame, bool onlySelected, bool onlyEditable)
{
    Controller* c = FindController("position");
    if (!c) {
        if (onlySelected) return false;
        c = NewChannelController("position", false, nullptr, 0);
        if (!c) return false;
    } else if (onlySelected && !c->selected) {
        return false;
    }
    if (onlyEditable && !IsEditable()) return false;
    Point3 value;
    if (!c->GetPointValue(frame, value)) return false;
    c->SetPointKey(frame, value);
    return true;
}

// Sets a key on the channels that pass the filters, holding the value they have at the frame, and
// returns how many were set. Channels of other types, and points or rotations that yield no value,
// are not counted.
int32_t Element::KeyAllChannels(int32_t frame, bool onlySelected, bool onlyEditable)
{
    int32_t count = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if ((onlySelected && !c->selected) || (onlyEditable && !IsEditable())) continue;
        TrackVariable& t = *c->track;
        switch (c->channelType) {
        case CT_POINT3: {
            Point3 p;
            if (c->GetPointValue(frame, p)) {
                c->SetPointKey(frame, p);
                count++;
            }
            break;
        }
        case CT_FLOAT:
            // A channel driven by an expression is keyed with the expression's result, since the
            // curve's own value is not what it shows. The bool case does the same.
            t.SetKey(frame, c->hasExpression ? c->EvalFloatExpression(frame) : t.GetFloatValue(frame), true);
            count++;
            break;
        case CT_BOOL:
            c->SetBoolKey(frame, (c->hasExpression ? c->EvalBoolExpression(frame) != 0 : t.GetBoolValue(frame)) ? 1 : 0);
            count++;
            break;
        case CT_ROTATION: {
            Quaternion q;
            if (c->GetRotationValue(frame, q)) {
                c->SetRotationKey(frame, q);
                count++;
            }
            break;
        }
        default:
            break;
        }
    }
    return count;
}

// Position and scale carry their keys along; orientation keys are left as they are. The scale keys
// are multiplied by the ratio, so going from 2 to 3 multiplies them by 1.5, and a present scale of
// 0 uses 1 to avoid dividing by zero. The ratio must be taken before scale is overwritten.
void Element::CopyPlacementFrom(Element* other)
{
    SetPosition(other->position);
    SetOrientationValue(other->orientation);
    if (Controller* c = FindController("scale")) c->track->ScaleKeys(scale == 0.0f ? 1.0f : other->scale / scale);
    scale = other->scale;
    layer = std::clamp(other->layer, 0, 7);
    SetFolder(other->folder.c_str());
}

// Works on selected controllers and returns the number of keys removed; sequence references
// removed on the way are not counted.
int32_t Element::DeleteKeysInRange(int32_t first, int32_t last)
{
    int32_t count = 0;
    for (Controller* c = controllers, *following = nullptr; c; c = following) {
        // Fetched now because the controller may be deleted at the end of this pass.
        following = c->Next();
        if (!c->selected) continue;
        if (void* reference = FindSequenceReferenceAt(c->fullName.c_str(), first, last))
            RemoveSequenceReference(reference, true);
        BezierBase* curve = c->track->curve;
        if (!curve) continue;
        count += curve->DeleteKeysInRange(first, last);
        // Set before the removal test, after which the controller may be gone. A figure's
        // controllers stay even when empty.
        c->track->changed = c->track->needsRecompute = true;
        // A controller goes only when nothing drives it any more: no key, no
        // expression and no open value.
        if (curve->knotCount == 0 && kind != ELEMENT_FIGURE && !c->hasExpression && !c->hasOpenValue)
            RemoveController(c);
    }
    return count;
}

namespace {

// Moves the ranges that start at or after the frame by delta with the keys;
// a deletion drops the ranges inside the deleted span and trims those that
// overlap it.
void ShiftRanges(Controller* c, int32_t at, int32_t delta)
{
    std::vector<SequenceRange> kept;
    for (SequenceRange r : c->sequenceRanges) {
        if (delta < 0) {
            // Deleting 5 frames at 10 gives delta -5 and gapEnd 14.
            const int32_t gapEnd = at - delta - 1; // last deleted frame
            if (r.start >= at && r.end <= gapEnd) continue;
            if (r.start >= at) {
                // A range 12 to 20 loses frames 12 to 14. Its start would shift to 7 and is held
                // at 10, its end moves to 15, and the six frames left over are 10 to 15.
                r.start = std::max(r.start + delta, at);
                r.end += delta;
            } else if (r.end >= at) {
                // A range 5 to 20 spans the gap and becomes 5 to 15; a range 5 to 12 ends inside
                // it and is cut to 5 to 9.
                r.end = r.end > gapEnd ? r.end + delta : at - 1;
            }
        } else if (r.start >= at) {
            // Inserting 5 frames at 10 moves a range 10 to 20 to 15 to 25, while a range 5 to 12
            // grows to 5 to 17.
            r.start += delta;
            r.end += delta;
        } else if (r.end >= at) {
            r.end += delta;  // a range holding the frame grows with it
        }
        kept.push_back(r);
    }
    c->sequenceRanges = kept;
}

} // namespace

// Returns the number of curves changed. A controller without a curve still has its sequence ranges
// moved, but is not counted.
int32_t Element::InsertFrames(int32_t at, int32_t count, bool allChannels)
{
    int32_t changed = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!allChannels && !c->selected) continue;
        // Placements were settled by their owner before the keys move.
        ShiftRanges(c, at, count);
        BezierBase* curve = c->track->curve;
        if (!curve) continue;
        curve->InsertFrames(at, count);
        // Keys pushed past the scene's last frame go (the scene's undo keeps them).
        if (scene) curve->DeleteKeysInRange(SceneFrameCount(), INT32_MAX);
        c->track->changed = c->track->needsRecompute = true;
        changed++;
    }
    return changed;
}

// The mirror of InsertFrames, with the count negated for ShiftRanges. A controller emptied here
// stays in the list, unlike in DeleteKeysInRange.
int32_t Element::DeleteFrames(int32_t at, int32_t count, bool allChannels)
{
    int32_t changed = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!allChannels && !c->selected) continue;
        ShiftRanges(c, at, -count);
        BezierBase* curve = c->track->curve;
        if (!curve) continue;
        curve->DeleteFrames(at, count);
        c->track->changed = c->track->needsRecompute = true;
        changed++;
    }
    return changed;
}

void Element::CopyKeysToClipboard(KeyframeClipboard* clipboard, int32_t first, int32_t last)
{
    if (!clipboard) return;
    // Both ends belong to the range: 10 to 14 spans 5 frames.
    const int32_t span = last - first + 1;
    // Clears the clipboard at the first thing really copied, so a copy that finds nothing leaves
    // the old contents. The flag then stays down, and further controllers, or further elements,
    // add to the same copy.
    auto startCopy = [&] {
        if (!clipboard->startNewCopy) return;
        clipboard->Clear();
        clipboard->startNewCopy = false;
        clipboard->source = this;
        clipboard->span = span;
    };
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!c->selected) continue;
        TrackVariable& t = *c->track;
        std::unique_ptr<BezierBase> copy;
        switch (c->channelType) {
        case CT_POINT3:
        // Float channels keep their keys in the point curve too. The continue statements leave the
        // whole pass, so a channel without its curve also skips the phonemes below.
        case CT_FLOAT:
            if (!t.pointCurve) continue;
            copy = t.pointCurve->CopyKeys(first, last);
            break;
        case CT_BOOL:
            if (!t.boolCurve) continue;
            copy = t.boolCurve->CopyKeyRange(first, last);
            break;
        case CT_ROTATION:
            if (!t.rotationCurve) continue;
            copy = t.rotationCurve->CopyKeys(first, last);
            break;
        default:
            continue;
        }
        if (copy) {
            startCopy();
            clipboard->AddTrack(std::move(copy), c->channelType, name.c_str(), c->fullName.c_str(), 0);
        }
        if (c->channelType != CT_POINT3 && c->channelType != CT_FLOAT) continue;
        if (PhonemeRef* chain = phonemes.CloneRange(first, last, c->shortName.c_str())) {
            startCopy();
            clipboard->AddEntries(chain);
        }
    }
}

// Switches off expressions that depend on themselves through other elements, and returns how many
// controllers that hit. Without a root it climbs to the topmost parent, so names are looked up in
// the whole tree.
int32_t Element::CheckScriptDependencies(Element* root)
{
    if (!root) {
        root = this;
        while (root->parent) root = root->parent;
    }
    int32_t circular = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!c->hasExpression || !c->expressionScript) continue;
        ControllerScript& script = *c->expressionScript;
        for (int32_t i = 0; i < script.CountReferences(); i++) {
            const char* referred = script.GetReferenceElement(i);
            Element* found = Element::FindElementByName(root, referred);
            if (!found) continue;
            // An expression that refers to its own element is a cycle at once, with no walk
            // needed.
            bool cycle = found == c->element;
            if (!cycle) {
                // Marks left by an earlier search would give false hits, so the tree is reset for
                // this reference. The controller's element is then marked before the walk starts
                // at the element it refers to.
                Animatable::ForEachInTree(root, &Animatable::ResetVisitState, nullptr, nullptr);
                c->element->visitState = 1;
                cycle = found->HasCircularDependency();
            }
            if (cycle) {
                circular++;
                // Left running, the two expressions would read each other at
                // every evaluation: the text stays (and is saved), unused.
                c->RemoveExpressionDependencies();
                c->expressionCompiled = false;
                c->track->expression = false;
                c->track->expressionController = nullptr;
                const std::string detail = c->element->name + " to " + referred;
                ShowMessage2("Script dependency causes a circular reference in:", detail.c_str());
                // One cycle is enough to disable the expression, so the remaining references are
                // not looked at and the controller counts once.
                break;
            }
        }
    }
    return circular;
}
