/*
 * Keeps one figure's keyed bone angles in step with the timeline and the figure. The owned joint
 * angle list is the source: BuildTrackTree sorts it and relinks the track chain and the rows from
 * it. The chain points at tracks the angles own, so deleting an angle or replacing its track calls
 * for a rebuild. Moving to a frame sends track values to the bones through ApplyJointAngles, after
 * which PoseFigure refreshes what hangs on them. Range edits change curves through
 * ForEachCurveTrack and flag the tracks instead of recomputing them.
 */
#include "anim/scene/Sequence.h"

#include "anim/curves/Knots.h"
#include "anim/scene/Clipboards.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"
#include "foundation/Messages.h"
#include "model/Project.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A null track is accepted and simply is not a joint track.
bool IsBoneJointTrack(const Track* t) { return t && t->GetControllerKind() == CK_JOINT_ANGLE; }

// The keys of a curve whose frames lie in first..last.
int32_t CountKeysIn(const BezierBase& curve, int32_t first, int32_t last)
{
    // Both ends count, so a range of one frame, such as 12..12, finds a key on frame 12.
    int32_t count = 0;
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const int32_t f = curve.GetKnotFrame(i);
        if (f >= first && f <= last) count++;
    }
    return count;
}

std::string Format(const char* format, const std::string& a, const std::string& b)
{
    // The format must take exactly two strings. Text beyond 1023 characters is cut, and the result
    // still ends properly.
    char text[1024];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

} // namespace

Sequence::Sequence(const char* sequenceName) : EditableScreen(sequenceName)
{
    // The base constructor has stored the name by now; the track and the row each get their own
    // label from it.
    sequenceTrack.name = name;
    itemRow.SetLabel(name.c_str());
    itemRow.expanded = true;
    // frameCount is still 0 and playLast -1 here, so this call sets the play range to 0..39. It
    // also reaches theSceneWindows, which must exist before a sequence is made.
    SetFrameCount(40);
}

Sequence::~Sequence()
{
    // The history may hold copies of the joint angles; it goes with the base.
    DeleteJointAngles(jointAngles);
    jointAngles = nullptr;
}

const char* Sequence::SetName(const char* text)
{
    // The base goes first, because the track and the row take the name it stored and not the raw
    // text.
    EditableScreen::SetName(text);
    sequenceTrack.name = name;
    itemRow.SetLabel(name.c_str());
    return name.c_str();
}

void Sequence::GetFrameRange(int32_t* first, int32_t* last)
{
    if (first) *first = playFirst;
    if (last) *last = playLast;
}

bool Sequence::GetKeyRange(int32_t* first, int32_t* last)
{
    // Without a selection both values come out as -1; the result tells the two cases apart.
    if (first) *first = selectedFirst;
    if (last) *last = selectedLast;
    return selectedFirst >= 0;
}

void Sequence::KeyRange(int32_t* first, int32_t* last) const
{
    // With nothing selected and the current frame at 12, the range is 12..12. Both pointers must
    // be valid.
    if (selectedFirst >= 0) {
        *first = selectedFirst, *last = selectedLast;
    } else {
        *first = *last = currentFrame;
    }
}

// Adds up what f returns, so the meaning of the total (keys or tracks) is the callback's choice.
// The callback must not delete the joint angle, since its next link is read afterwards.
template <typename F>
int32_t Sequence::ForEachCurveTrack(bool all, F f)
{
    int32_t count = 0;
    for (JointAngle* j = jointAngles; j; j = j->next) {
        TrackVarBone* t = j->track.get();
        if (!t || !t->pointCurve || (!all && !t->selected)) continue;
        count += f(j, *t, *t->pointCurve);
    }
    return count;
}

// ---- Frames ----

void Sequence::SetFrameCount(int32_t count)
{
    // The playLast test lets the first call through while the play range is still unset.
    if (count == frameCount && playLast >= 0) return;
    if (count < 1) {
        frameCount = 0;
        selectedFirst = selectedLast = -1;
        sequenceTrack.SetLength(1);
        SetJointAngleTrackLengths(jointAngles, 1);
        return;
    }
    // No key may lie past the last frame a key can have: the sequence stops there.
    const int32_t n = std::min(count, kMaxFrameCount);
    // Compares with the old last frame, so it must run before frameCount changes. The start goes
    // back to 0 as well: at 40 frames, play range 10..39 becomes 0..59 when the count grows to 60.
    if (playLast < 0 || playLast == frameCount - 1) playFirst = 0, playLast = n - 1;
    frameCount = n;
    // A selection that would start on or past the last frame is dropped. At 20 frames, 18..25
    // becomes 18..19 but 19..25 is cleared. An empty selection (-1, -1) passes both tests
    // unchanged.
    if (selectedFirst >= n - 1) {
        selectedFirst = selectedLast = -1;
    } else if (selectedLast >= n) {
        selectedLast = n - 1;
    }
    // Reached by a play range that ended before the old last frame. Cutting 40 frames to 20 turns
    // 25..30 into 18..19, so two frames remain; with a single frame both ends become 0.
    if (playLast >= n) {
        playLast = n - 1;
        if (playFirst >= n - 1) playFirst = std::max(n - 2, 0);
    }
    sequenceTrack.SetLength(n);
    SetJointAngleTrackLengths(jointAngles, n);
    // The windows hear of the new count only after the ranges and track lengths fit it.
    theSceneWindows->SetFrameCount(this, n, playFirst, playLast);
    theSceneWindows->InvalidateAll();
}

bool Sequence::SetSelectedFrameRange(int32_t first, int32_t last)
{
    return StoreSelectedFrameRange(this, &selectedFirst, &selectedLast, first, last);
}

void Sequence::SetCurrentFrame(int32_t frame, int32_t mode, bool force)
{
    // The frame that MoveToFrame returns is the one compared and stored, not the argument.
    const int32_t f = theSceneWindows->MoveToFrame(this, frame);
    // Force poses the figure again on the same frame, for use when the angles have changed but the
    // frame has not.
    if (f == currentFrame && !force) return;
    currentFrame = f;
    theSceneWindows->ShowFrame(this, f, selectedFirst, selectedLast);
    // The bones must take their angles before PoseFigure updates the objects and skins that depend
    // on them.
    ApplyJointAngles(jointAngles, f);
    PoseFigure();
    if (mode == 2) return;
    theSceneWindows->InvalidateAll();
}

// ---- Selection and the figure's document operations ----

int Sequence::DeselectAll()
{
    // Only the flag is cleared here; the row and the track follow at the next
    // SyncTrackRowSelection.
    const int was = sequenceRowSelected ? 1 : 0;
    sequenceRowSelected = false;
    return was + (figure ? figure->DeselectAll() : 0);
}

int Sequence::CountSelectable(int)
{
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    return ForEachCurveTrack(false, [&](JointAngle*, TrackVarBone&, Bezier& c) { return CountKeysIn(c, first, last); });
}

Animatable* Sequence::GetItems() { return figure ? figure->GetItems() : nullptr; }

void Sequence::RecomputeTracks()
{
    for (JointAngle* j = jointAngles; j; j = j->next)
        if (j->track) j->track->Recompute();
}

int Sequence::GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2)
{
    if (figure) return figure->GetBounds(box, matrix, mode, flag1, flag2);
    // The box must have room for six floats; without a figure they are all set to zero.
    std::fill(box, box + 6, 0.0f);
    return 0;
}

int Sequence::CheckRenderRebuild() { return figure ? figure->CheckRenderRebuild() : 0; }

void Sequence::Draw(Draw3D* drawer, int shadingMode, int pass)
{
    if (figure) figure->Draw(drawer, shadingMode, pass);
}

// ---- References ----

void Sequence::ResolveFigureReferences(Project* project)
{
    auto* found = project ? static_cast<Figure*>(project->figures.Find(figureName.c_str())) : nullptr;
    // A figure that is not found is passed on as null. SetFigure then leaves figureName alone, so
    // a later call can still find the figure by name.
    SetFigure(found);
    if (found) BindJointAngles(jointAngles, found);
}

void Sequence::RenameFigureReference(Project* project, const char* oldName, const char* newName)
{
    // Matches by name, even when no figure is bound. The lookup uses the new name, so the project
    // must already list the figure under it; the joint angles are not bound again here.
    if (!oldName || figureName != oldName) return;
    figureName = newName ? newName : "";
    figure = project ? static_cast<Figure*>(project->figures.Find(figureName.c_str())) : nullptr;
}

int Sequence::ReportMissingReferences(bool* keepAsking)
{
    if (figure) return 0;
    // Any answer but 1 clears the flag, so a caller passing the same flag along asks no further
    // questions. A null flag reports without asking.
    if (keepAsking && *keepAsking) {
        const std::string text = Format("Missing Figure \"%s\"\nin Sequence \"%s\"", figureName, name);
        if (AskOKCancel(text.c_str()) != 1) *keepAsking = false;
    }
    return 1;
}

int Sequence::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    // Compares the bound item itself, not its name, so a sequence whose figure is unresolved
    // counts no reference.
    if (!figure || figure != referenced) return 0;
    if (ask && *ask) {
        const std::string text = Format("Figure \"%s\"\nis used by Sequence \"%s\"", figureName, name);
        if (AskOKCancel(text.c_str()) != 1) *ask = false;
    }
    return 1;
}

// ---- The figure and the joint angles ----

void Sequence::SetFigure(Figure* newFigure)
{
    // Merges the figure's axes into the existing list; a null figure or one without a root adds
    // nothing, yet binding and pruning still run.
    if (newFigure && newFigure->root) {
        JointAngle* last = jointAngles;
        while (last && last->next) last = last->next;
        // The fresh list belongs to this loop: each entry is either deleted or handed to
        // jointAngles.
        for (JointAngle* fresh = newFigure->root->AppendJointAngles(nullptr, nullptr); fresh;) {
            JointAngle* following = fresh->next;
            // Detached first, so that appending one entry does not bring the rest of the fresh
            // list with it.
            fresh->next = nullptr;
            // The existing joint angle wins over the fresh one, which keeps its keys.
            if (FindJointAngleInList(jointAngles, fresh->boneName.c_str(), fresh->axisLetter)) {
                delete fresh;
            } else {
                if (last) last->next = fresh;
                else jointAngles = fresh;
                last = fresh;
            }
            fresh = following;
        }
    }
    // Binding must come before pruning, which judges each joint angle by its bone.
    BindJointAngles(jointAngles, newFigure);
    PruneJointAngles();
    figure = newFigure;
    BuildTrackTree();
    // Fresh tracks have to take the sequence's length too.
    SetJointAngleTrackLengths(jointAngles, frameCount);
    if (newFigure) figureName = newFigure->name;
    ItemListNode::SetTreeLines(&itemRow, true, 0, 0);
    SyncTrackRowSelection();
}

void Sequence::PruneJointAngles()
{
    bool deleted = false;
    // Walks by the address of the link, so the head is removed like any other entry. After a
    // removal the link stays put, as it already leads to the next one.
    for (JointAngle** link = &jointAngles; *link;) {
        JointAngle* j = *link;
        const JointDOF* record = nullptr;
        // The record stays null without a bone or with a letter other than X, Y or Z; such an
        // angle then counts as unbound.
        if (j->bone && (j->axisLetter == 'X' || j->axisLetter == 'Y' || j->axisLetter == 'Z'))
            record = j->axisLetter == 'X' ? &j->bone->dofX : j->axisLetter == 'Y' ? &j->bone->dofY : &j->bone->dofZ;
        const bool bound = record && record->enabled;
        if (bound || (j->track && j->track->CountKeys() > 0)) {
            link = &j->next;
            continue;
        }
        *link = j->next;
        delete j;
        deleted = true;
    }
    // The track chain still points at tracks that were deleted with their angles, so it must be
    // relinked.
    if (deleted) BuildTrackTree();
}

JointAngle* Sequence::FindJointAngle(const char* boneName, char axisLetter)
{
    return FindJointAngleInList(jointAngles, boneName, axisLetter);
}

JointAngle* Sequence::CopyJointAngles() const { return CopyJointAngleList(jointAngles); }

void Sequence::RestoreJointAngles(const JointAngle* saved)
{
    // Saved entries without a counterpart are skipped, and joint angles that were not saved keep
    // their state. The saved list is only read and stays with the caller.
    for (const JointAngle* s = saved; s; s = s->next) {
        JointAngle* j = FindJointAngle(s->boneName.c_str(), s->axisLetter);
        if (!j) continue;
        if (s->track) {
            j->track = std::make_unique<TrackVarBone>(*s->track);
            // The copy must refer to the bone this joint angle is bound to now, not the one known
            // when the record was made.
            j->track->SetBone(j->bone);
        }
        j->defaultAngle = s->defaultAngle;
    }
    // The frame count may have changed since the copy was taken.
    SetJointAngleTrackLengths(jointAngles, frameCount);
    // Replacing tracks left the chain pointing at the old ones; this relinks it, and may prune
    // restored angles that hold no keys.
    if (figure) SetFigure(figure);
    RebuildTrackRows();
    LayoutTrackRows();
    for (JointAngle* j = jointAngles; j; j = j->next)
        if (j->track) j->track->needsRecompute = true;
    RecomputeTracks();
    // Runs after the recompute so that the bones, and then the skins, get the restored values.
    ApplyJointAngles(jointAngles, currentFrame);
    SkinFigure();
}

// ---- Rows ----

void Sequence::BuildTrackTree()
{
    // Kept across ResetLinks, so a rebuild leaves the row's expansion and selection as they were.
    const bool expanded = itemRow.expanded;
    const bool selectedRow = itemRow.selected;
    itemRow.ResetLinks();
    itemRow.expanded = expanded;
    itemRow.selected = selectedRow;
    // Sorting comes first because the rows and the track chain are both built from the list and
    // must share its order. The head may change, hence the address.
    SortJointAngles(&jointAngles);
    AppendJointAngleRows(&itemRow, jointAngles);
    sequenceTrack.next = nullptr;
    sequenceTrack.firstChild = LinkJointAngleTracks(jointAngles);
    for (Track* t = sequenceTrack.firstChild; t; t = t->next) t->parent = &sequenceTrack;
}

void Sequence::LayoutTrackRows()
{
    int32_t frameLeft = 0, windowWidth = 0;
    // Fills in the left edge and width that the joint angle rows are then laid out with.
    LayoutTimelineRoot(itemRow, sequenceTrack, &frameLeft, &windowWidth);
    LayoutJointAngleRows(jointAngles, frameLeft, windowWidth);
}

void Sequence::ShowInTrackWindow() { theSceneWindows->ShowTrackTree(this, &sequenceTrack, &itemRow); }

void Sequence::RebuildTrackRows()
{
    // The chain must be current before the loop below walks it.
    BuildTrackTree();
    sequenceTrack.RebuildKeyFlags();
    for (Track* t = sequenceTrack.firstChild; t; t = t->next) t->RebuildKeyFlags();
    BuildTrackTree();
}

int32_t Sequence::SyncTrackRowSelection()
{
    int32_t count = 0;
    // sequenceRowSelected is the master; the track and the row hold copies that are corrected
    // here, each change adding one to the count.
    if (sequenceTrack.SetSelected(sequenceRowSelected, false)) count++;
    if (itemRow.selected != sequenceRowSelected) {
        itemRow.selected = sequenceRowSelected;
        itemRow.changed = true;
        count++;
    }
    count += SyncJointAngleRows(jointAngles);
    count += sequenceTrack.SetSelectionRange(selectedFirst, selectedLast);
    return count;
}

void LayoutSequenceTrackRowsHook(EditableScreen* document)
{
    // The kind check is what makes the cast valid.
    if (document && document->GetScreenKind() == SCREEN_SEQUENCE) static_cast<Sequence*>(document)->LayoutTrackRows();
}

// ---- Keys ----

int32_t Sequence::KeyAllJointAngles(bool all)
{
    int32_t count = 0;
    // Walks the chain and not the list, so it relies on BuildTrackTree having run since the last
    // change to the angles.
    for (Track* t = sequenceTrack.firstChild; t; t = t->next) {
        if (!IsBoneJointTrack(t) || (!all && !t->selected)) continue;
        t->SetKey(currentFrame, t->GetFloatValue(currentFrame), true);
        count++;
    }
    // Left until all keys are set, so the chain is not relinked while the loop walks it.
    RebuildTrackRows();
    return count;
}

bool Sequence::DeleteJointKey(Track* track, int32_t frame)
{
    if (!IsBoneJointTrack(track) || !track->IsKeyFrame(frame)) return false;
    track->DeleteKey(frame);
    // The curve is evaluated again before the key marks are refreshed. No pruning happens here: an
    // unbound angle that loses its last key stays until PruneJointAngles next runs.
    track->Recompute();
    sequenceTrack.RebuildKeyFlags();
    for (Track* t = sequenceTrack.firstChild; t; t = t->next) t->RebuildKeyFlags();
    return true;
}

int32_t Sequence::DeleteSelectedKeys()
{
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    return ForEachCurveTrack(false, [&](JointAngle*, TrackVarBone& t, Bezier& c) {
        const int32_t n = c.DeleteKeysInRange(first, last);
        // Tracks that lost no key are not flagged.
        if (n) t.changed = t.needsRecompute = true;
        return n;
    });
}

void Sequence::CopyKeys(KeyframeClipboard* clipboard)
{
    if (!clipboard) return;
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    bool started = false;
    ForEachCurveTrack(false, [&](JointAngle*, TrackVarBone& t, Bezier& c) {
        std::unique_ptr<Bezier> copy = c.CopyKeys(first, last);
        // The name must hold a bone name, one separator and the axis letter, so anything under two
        // characters is skipped.
        if (!copy || t.name.size() < 2) return 0;
        if (!started) {
            clipboard->Clear();
            clipboard->startNewCopy = false;
            clipboard->source = this;
            // Both ends count: frames 10..14 give a span of 5, a lone current frame a span of 1.
            clipboard->span = last - first + 1;
            started = true;
        }
        // Drops the separator and the letter: of a name of seven characters, the first five are
        // the bone and the last is the axis.
        const std::string bone = t.name.substr(0, t.name.size() - 2);
        clipboard->AddTrack(std::move(copy), CT_FLOAT, "", bone.c_str(), t.name.back());
        return 1;
    });
}

void Sequence::PasteKeys(KeyframeClipboard* clipboard)
{
    if (!clipboard || frameCount < 1) return;
    const int32_t start = currentFrame;
    // A span of 5 pasted at frame 30 ends at 34, but at 31 when the sequence has 32 frames.
    const int32_t end = std::min(start + clipboard->span - 1, frameCount - 1);
    bool pasted = false;
    for (int32_t i = 0; i < clipboard->trackCount; i++) {
        Bezier* source = clipboard->GetFloatTrack(i);
        if (!source) continue;
        JointAngle* j = FindJointAngleInList(jointAngles, clipboard->channelNames[size_t(i)].c_str(),
                                             clipboard->axisLetters[size_t(i)]);
        // Paste does not create curves; a joint angle without one is passed over.
        if (!j || !j->track || !j->track->pointCurve) continue;
        j->track->pointCurve->PasteKeys(*source, start, end);
        j->track->changed = j->track->needsRecompute = true;
        pasted = true;
    }
    if (pasted) RebuildTrackRows();
}

int32_t Sequence::InsertFrames(int32_t at, int32_t count, bool all)
{
    // The sequence's own frame count stays the same. With 40 frames, a key pushed from 38 to 43 is
    // past the last frame, 39, and is deleted.
    return ForEachCurveTrack(all, [&](JointAngle*, TrackVarBone& t, Bezier& c) {
        c.InsertFrames(at, count);
        // Keys pushed past the last frame go; the sequence keeps no undo of them.
        c.DeleteKeysInRange(frameCount, INT32_MAX);
        t.changed = t.needsRecompute = true;
        return 1;
    });
}

int32_t Sequence::DeleteFrames(int32_t at, int32_t count, bool all)
{
    return ForEachCurveTrack(all, [&](JointAngle*, TrackVarBone& t, Bezier& c) {
        c.DeleteFrames(at, count);
        // Each visited track is flagged and counted, whether or not it had keys to move.
        t.changed = t.needsRecompute = true;
        return 1;
    });
}

// ---- The figure's pose ----

int32_t Sequence::SkinFigure()
{
    if (!figure || !figure->root) return 0;
    Bone::SkinOwnedObjects(figure->root);
    return 1;
}

int32_t Sequence::PoseFigure()
{
    if (!figure || !figure->root) return 0;
    // The objects are updated before the skins are refreshed, and the result adds up both counts.
    int32_t count = Bone::UpdateObjectReferences(figure->root);
    count += figure->RefreshSkins();
    return count;
}

bool Sequence::GetFirstActiveBone(Bone** out)
{
    Bone* found = nullptr;
    if (figure) figure->ForEachBone(&Figure::FindFirstActiveBone, &found, nullptr);
    // Written even when nothing is found, so the caller gets null and not a stale pointer.
    if (out) *out = found;
    return found != nullptr;
}
