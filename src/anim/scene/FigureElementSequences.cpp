// Sequences placed on a figure element. A placed sequence is not played when
// the scene is evaluated: its keys are written into the element's joint
// channels, shifted by its start frame, and each joint channel remembers the
// frame ranges that came from sequences. From then on the keys belong to the
// channels; removing the reference keeps them unless asked otherwise.
#include "anim/scene/FigureElement.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <algorithm>
#include <vector>

namespace {

// A joint angle can exist with no track, no curve or an empty curve. Such a joint writes no keys,
// records no range and never makes a reference count as animating its bone.
bool HasKeys(const JointAngle* j) { return j->track && j->track->curve && j->track->curve->knotCount > 0; }

// start + frame count - 1, worked out in 64 bits and ending at the last frame
// a key may have: the keys a placement would put past it are not placed (the
// file could not hold them).
int32_t ReferenceEnd(const SequenceReference& r)
{
    // An unbound reference covers one frame, so start <= end still holds for the overlap tests.
    if (!r.sequence) return r.start;
    // Start 100 with 30 frames ends at 129. The upper limit is the larger of the start and
    // kLastKeyFrame, so capping the end never pulls it below the start, even for a start past the
    // last key frame.
    const int64_t end = int64_t(r.start) + r.sequence->frameCount - 1;
    return static_cast<int32_t>(std::min<int64_t>(end, std::max(r.start, kLastKeyFrame)));
}

// Null when there is no project, no name or no item of that name, and also when the item found is
// not a Sequence. Callers store the null as "unbound".
Sequence* FindProjectSequence(Project* project, const std::string& name)
{
    if (!project || name.empty()) return nullptr;
    return dynamic_cast<Sequence*>(project->sequences.Find(name.c_str()));
}

// Both ends are inclusive: a range 10..20 overlaps 20..30 but not 21..30. This reads the ranges
// recorded on the channel, not the reference list.
bool Overlaps(const Controller* c, int32_t first, int32_t last)
{
    return std::any_of(c->sequenceRanges.begin(), c->sequenceRanges.end(),
                       [&](const SequenceRange& r) { return r.start <= last && first <= r.end; });
}

// An element record around a change of the reference list while the scene
// records undo; nothing otherwise.
class ElementEditScope {
public:
    // The record is made before the change and takes the state after it when the scope ends, so
    // the whole change must happen while the scope lives.
    explicit ElementEditScope(EFigure* e) : element(e)
    {
        list = e->scene ? e->scene->RecordingList() : nullptr;
        if (list) record = std::make_unique<UndoEditElement>(e->scene, e);
    }
    ~ElementEditScope()
    {
        if (!record) return;
        record->CaptureAfter(element);
        list->Add(std::move(record));
    }
    ElementEditScope(const ElementEditScope&) = delete;
    ElementEditScope& operator=(const ElementEditScope&) = delete;

private:
    EFigure* element;
    UndoList* list = nullptr;
    std::unique_ptr<UndoEditElement> record;
};

} // namespace

// The list owns the reference; the returned pointer holds until the reference is removed or an
// undo record is restored. Inserting in front makes FindSequenceReference meet the newest
// placement first.
SequenceReference* EFigure::AddSequenceReference(Sequence* sequence, int32_t start)
{
    auto reference = std::make_unique<SequenceReference>();
    reference->sequence = sequence;
    if (sequence) reference->name = sequence->GetName();
    reference->start = start;
    reference->end = ReferenceEnd(*reference);
    sequenceReferences.insert(sequenceReferences.begin(), std::move(reference));
    return sequenceReferences.front().get();
}

// Channels are looked up by name, and a missing one is made even for a joint without keys. Only
// joints with keys go on to record a range and place keys.
void EFigure::ApplySequenceReference(SequenceReference* reference, bool refresh)
{
    if (!reference || !reference->sequence) return;
    ControllerIndex index(controllers);
    for (JointAngle* j = reference->sequence->jointAngles; j; j = j->next) {
        const std::string name = MakeJointChannelName(j->boneName.c_str(), j->axisLetter);
        Controller* c = index.Find(name);
        if (!c) c = NewChannelController(name.c_str(), true, j->bone, j->axisLetter, &index);
        if (!c) continue;
        c->angleChannel = true;
        if (c->track->pointCurve) c->track->pointCurve->angle = true;
        if (!HasKeys(j)) continue;
        const int32_t end = ReferenceEnd(*reference);
        c->AddSequenceRange(reference->start, end);
        const int32_t k = j->track->curve->knotCount;
        // Sized to the curve's knot count, the most keys the call can return; only the first "got"
        // entries are used afterwards.
        std::vector<int32_t> frames(static_cast<size_t>(k));
        std::vector<float> values(static_cast<size_t>(k));
        const int32_t got = j->track->GetFloatKeys(0, INT32_MAX, frames.data(), values.data());
        for (int32_t i = 0; i < got; i++) {
            // With start 100 and end 129, a key at 29 lands on 129 and is written, while one at 30
            // would land on 130 and is skipped. The sum is made in 64 bits so that a late start
            // cannot overflow before the range test.
            const int64_t placed = int64_t(frames[size_t(i)]) + reference->start;
            // Only the keys inside the placement's range are its own.
            if (placed < reference->start || placed > end) continue;
            const int32_t f = static_cast<int32_t>(placed);
            // The refreshing pass walks the same frames but writes no values; it relies on an
            // earlier pass having placed the keys.
            if (refresh) {
                c->track->RefreshKeyAt(f);
            } else {
                c->track->SetKey(f, values[size_t(i)], false);
                c->MarkKeyFrame(f);
            }
        }
        c->track->changed = c->track->needsRecompute = true;
    }
}

void EFigure::ApplySequences()
{
    // With placements at 0..29 and 30..59, the tangent at 29 depends on the key at 30, so one loop
    // doing both steps would compute it too early. The list runs newest first, so the oldest
    // placement is written last.
    for (auto& r : sequenceReferences)
        ApplySequenceReference(r.get(), false);
    for (auto& r : sequenceReferences)
        ApplySequenceReference(r.get(), true);
}

void EFigure::ResolveSequenceReferences(Project* project)
{
    for (auto& r : sequenceReferences) {
        // Without a name there is nothing to look up, so the reference keeps the sequence pointer
        // it has.
        if (r->name.empty()) continue;
        r->sequence = FindProjectSequence(project, r->name);
        // The end depends on the frame count of the sequence just bound; if none was found it
        // falls back to the start, and the apply call below returns at once.
        r->end = ReferenceEnd(*r);
        ApplySequenceReference(r.get(), false);
    }
    for (auto& r : sequenceReferences)
        ApplySequenceReference(r.get(), true);
    // Channels made while writing were given the joint angle's own bone. Binding points them at
    // the instance's bone of that name and sets their axis and row commands.
    if (instance) BindJointControllers();
}

// The sequence is looked up under the new name, so the project must already hold it under that
// name, or the reference becomes unbound. Keys, recorded ranges and the end stay as they are.
void EFigure::RenameSequenceReference(Project* project, const char* oldName, const char* newName)
{
    if (!oldName) return;
    for (auto& r : sequenceReferences) {
        if (r->name != oldName) continue;
        r->name = newName ? newName : "";
        r->sequence = FindProjectSequence(project, r->name);
    }
}

SequenceReference* EFigure::FindSequenceReference(const char* channel, int32_t first, int32_t last)
{
    const std::string name = channel ? channel : "";
    // "joint." and "-X" around the bone's name, of any length.
    if (name.size() <= 8) return nullptr;
    // The name is cut by position: "joint.Spine-X" has 13 characters, so 5 are taken from offset
    // 6, giving "Spine".
    const std::string bonePart = name.substr(6, name.size() - 8);
    for (auto& r : sequenceReferences) {
        // For a reference over 10..20, an insertion point passed as first 10, last 9 is not
        // inside, since inserting there only pushes the placement along; 11 up to 20 are inside.
        const bool inFrames =
            first == last + 1 ? (r->start < first && first <= r->end) : (first <= r->end && r->start <= last);
        if (!inFrames || !r->sequence) continue;
        // Only the bone is compared, not the axis: a sequence that keys just the Y axis of a bone
        // is also found through the bone's X channel.
        for (JointAngle* j = r->sequence->jointAngles; j; j = j->next)
            if (j->boneName == bonePart && HasKeys(j)) return r.get();
    }
    return nullptr;
}

void EFigure::RemoveSequenceReference(void* reference, bool deleteKeys)
{
    RemoveSequenceReference(static_cast<SequenceReference*>(reference), deleteKeys);
}

// The pointer is only compared with the list's entries, never read before a match, so null or an
// unknown pointer gives false.
bool EFigure::RemoveSequenceReference(SequenceReference* reference, bool deleteKeys)
{
    auto at = std::find_if(sequenceReferences.begin(), sequenceReferences.end(),
                           [&](const std::unique_ptr<SequenceReference>& r) { return r.get() == reference; });
    if (at == sequenceReferences.end()) return false;
    // Taken out of the list but kept alive to the end of the method, because its sequence and
    // range are still needed below. After the return the caller's pointer is dangling.
    std::unique_ptr<SequenceReference> owned = std::move(*at);
    sequenceReferences.erase(at);
    // Without a sequence there are no joint angles to lead to the channels, so their keys and
    // ranges are left alone.
    if (!owned->sequence) return true;
    const ControllerIndex index(controllers);
    for (JointAngle* j = owned->sequence->jointAngles; j; j = j->next) {
        if (!HasKeys(j)) continue;
        Controller* c = index.Find(MakeJointChannelName(j->boneName.c_str(), j->axisLetter));
        if (!c) continue;
        // Deletion goes by frame, not by origin: keys set by hand within the range go as well.
        if (deleteKeys && c->track->curve) {
            c->track->curve->DeleteKeysInRange(owned->start, owned->end);
            c->track->changed = c->track->needsRecompute = true;
        }
        c->RemoveSequenceRange(owned->start, owned->end);
    }
    return true;
}

// Each removal shortens the list the search runs on, which is what ends the loop. No undo record
// is opened here; the callers hold an ElementEditScope around the call.
int32_t EFigure::DetachReferences(Controller* c, int32_t first, int32_t last)
{
    int32_t removed = 0;
    while (SequenceReference* r = FindSequenceReference(c->fullName.c_str(), first, last)) {
        RemoveSequenceReference(r, false);
        removed++;
    }
    return removed;
}

bool EFigure::RemoveSequenceReferencesOfController(int32_t first, int32_t last, bool remove, Controller* controller)
{
    // The answer comes from the channel's recorded ranges; without remove this is a pure query
    // that changes nothing.
    if (!controller || !Overlaps(controller, first, last)) return false;
    if (!remove) return true;
    ElementEditScope undo(this);
    DetachReferences(controller, first, last);
    return true;
}

int32_t EFigure::RemoveSequenceReferencesInRange(int32_t first, int32_t last, bool remove, bool allChannels,
                                                 Sequence* sequence)
{
    int32_t count = 0;
    std::unique_ptr<ElementEditScope> undo;
    for (Controller* c = controllers; c; c = c->Next()) {
        if ((!allChannels && !c->selected) || !Overlaps(c, first, last)) continue;
        if (sequence) {
            // Here the axis does count: the whole channel name must match a joint of the sequence
            // that has keys.
            bool keyed = false;
            for (JointAngle* j = sequence->jointAngles; j && !keyed; j = j->next)
                keyed = HasKeys(j) && MakeJointChannelName(j->boneName.c_str(), j->axisLetter) == c->fullName;
            if (!keyed) continue;
        }
        count++;
        if (!remove) continue;
        // Opened at the first removal and shared by all later ones, so a mere count leaves no undo
        // record and a removal over many channels leaves one.
        if (!undo) undo = std::make_unique<ElementEditScope>(this);
        DetachReferences(c, first, last);
    }
    return count;
}

// An unbound reference never counts, so a change of frames does not take it off the list.
bool EFigure::WritesKeysInto(const SequenceReference& r, bool allChannels)
{
    if (!r.sequence) return false;
    const ControllerIndex index(controllers);
    for (JointAngle* j = r.sequence->jointAngles; j; j = j->next) {
        if (!HasKeys(j)) continue;
        Controller* c = index.Find(MakeJointChannelName(j->boneName.c_str(), j->axisLetter));
        if (c && (allChannels || c->selected)) return true;
    }
    return false;
}

bool EFigure::MoveReferences(int32_t at, int32_t count, bool deleting, bool allChannels)
{
    if (count <= 0) return false;
    const int32_t gapEnd = at + count - 1;  // the last deleted frame
    // A placement after the change moves whole, and every channel with it.
    auto movesWhole = [&](const SequenceReference& r) { return deleting ? r.start > gapEnd : r.start >= at; };
    const bool moved = std::any_of(sequenceReferences.begin(), sequenceReferences.end(),
                                   [&](const std::unique_ptr<SequenceReference>& r) { return movesWhole(*r); });
    // Once one placement moves, the base operation runs on every channel, so the test below must
    // look at unselected channels too.
    const bool everyChannel = allChannels || moved;
    // Collected first and changed later, because removing a reference erases from the list being
    // walked. The pointers survive that, since the list holds owning pointers and not the objects
    // themselves.
    std::vector<SequenceReference*> converted, moving;
    for (auto& r : sequenceReferences) {
        if (movesWhole(*r)) {
            moving.push_back(r.get());
            continue;
        }
        // Inserting at 50 splits 49..50 but leaves 40..49 alone. Deleting 50..59 touches 40..50
        // and 55..80, but not 40..49.
        const bool touched = deleting ? r->start <= gapEnd && at <= r->end : r->start < at && at <= r->end;
        // A placement whose keys the change splits, cuts or empties no longer
        // matches its sequence: writing the sequence again (a change of the
        // sequence, reopening the project) would put back keys at their old
        // frames. Its keys stay as ordinary keys. A placement whose keys the
        // change leaves alone stays as it is.
        if (touched && WritesKeysInto(*r, everyChannel)) converted.push_back(r.get());
    }
    // Left before the undo scope opens, so a change that concerns no reference adds no element
    // record here.
    if (converted.empty() && moving.empty()) return false;
    ElementEditScope undo(this);
    for (SequenceReference* r : converted)
        RemoveSequenceReference(r, false);
    // The channels' ranges move with their keys in the base operation.
    for (SequenceReference* r : moving) {
        // When 50..59 is deleted, the earliest moving start, 60, lands on 50, so a start never
        // drops below the first deleted frame.
        r->start += deleting ? -count : count;
        r->end = ReferenceEnd(*r);
    }
    return moved;
}

int32_t EFigure::InsertFrames(int32_t at, int32_t count, bool allChannels)
{
    // References go first: taking one off removes its range from the channels by its old frames,
    // which the base operation is about to shift.
    const bool moved = MoveReferences(at, count, false, allChannels);
    return Element::InsertFrames(at, count, allChannels || moved);
}

int32_t EFigure::DeleteFrames(int32_t at, int32_t count, bool allChannels)
{
    // The same order as for inserting: the ranges of references taken off must be cleared before
    // the base operation cuts the channels.
    const bool moved = MoveReferences(at, count, true, allChannels);
    return Element::DeleteFrames(at, count, allChannels || moved);
}

int32_t EFigure::KeyJointChannels(int32_t frame, bool onlySelected, bool onlyEditable, bool onlyWithSelectedBones)
{
    // A gate for the whole element, not for single channels: it passes when the element itself or
    // at least one bone of its instance is selected.
    if (onlyWithSelectedBones && !selected && (!instance || instance->CountSelectedBones() == 0)) return 0;
    int32_t count = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if ((onlySelected && !c->selected) || (onlyEditable && !IsEditable())) continue;
        if (c->channelType != CT_FLOAT || !ParseJointChannelName(c->fullName.c_str(), nullptr, nullptr)) continue;
        ControllerEditScope record(this, c->fullName.c_str());
        if (SequenceReference* r = FindSequenceReference(c->fullName.c_str(), frame, frame)) {
            // The inner scope closes before the key is set, so the element record covers only the
            // removal. The reference leaves all channels of its sequence, not just this one.
            ElementEditScope undo(this);
            RemoveSequenceReference(r, false);
        }
        TrackVariable& t = *c->track;
        // The value is read before the key is set, so without an expression the key takes the
        // value the track already had there; with one it takes the expression's result.
        t.SetKey(frame, c->hasExpression ? c->EvalFloatExpression(frame) : t.GetFloatValue(frame), true);
        count++;
    }
    return count;
}

// ---- Undo state ----

std::unique_ptr<ElementTempState> EFigure::MakeTempState() { return std::make_unique<EFigureTempState>(this); }

EFigureTempState::EFigureTempState(EFigure* figure) : ElementTempState(figure)
{
    // Copied by value, so later changes to the list do not reach the saved state.
    for (auto& r : figure->sequenceReferences)
        references.push_back(*r);
    for (Controller* c = figure->controllers; c; c = c->Next())
        if (!c->sequenceRanges.empty()) ranges.emplace_back(c->fullName, c->sequenceRanges);
}

bool EFigureTempState::Restore(Scene* scene, Element* element)
{
    // The base state comes back first, because the ranges are then handed out by name to the
    // controllers the element has afterwards.
    const bool result = ElementTempState::Restore(scene, element);
    auto* figure = dynamic_cast<EFigure*>(element);
    if (!figure) return result;
    Project* project = scene ? scene->project : nullptr;
    // This destroys the current references, so pointers to them taken earlier are invalid after a
    // restore.
    figure->sequenceReferences.clear();
    for (const SequenceReference& saved : references) {
        auto r = std::make_unique<SequenceReference>(saved);
        // The sequence may have gone meanwhile: bind by name again.
        if (project && !r->name.empty()) {
            // If the sequence is gone, this leaves the reference unbound, and its end becomes its
            // start.
            r->sequence = FindProjectSequence(project, r->name);
            r->end = ReferenceEnd(*r);
        }
        figure->sequenceReferences.push_back(std::move(r));
    }
    // Only channels with ranges were saved, so one not found had none then; ranges recorded on it
    // since are cleared.
    for (Controller* c = figure->controllers; c; c = c->Next()) {
        auto at = std::find_if(ranges.begin(), ranges.end(), [&](const auto& p) { return p.first == c->fullName; });
        c->sequenceRanges = at == ranges.end() ? std::vector<SequenceRange>{} : at->second;
    }
    return result;
}
