/*
 * Keeps the per-axis rotation records of a sequence as a singly linked list and carries their
 * angles to the bones. BindJointAngles looks each bone up by name, and ApplyJointAngles,
 * CompareJointAngles and SyncJointAngleRows then work through that pointer, so a list has to be
 * bound again when the figure changes. The list owns its records, and each record owns its track
 * and row; the track chain and the row tree only point into them.
 */
#include "anim/scene/JointAngle.h"

#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"

#include <algorithm>
#include <vector>

// The label is built from boneName, which works because boneName is declared ahead of row and
// members are initialised in declaration order.
JointAngle::JointAngle(const char* name, Bone* b, char letter)
    : boneName(name ? name : ""), axisLetter(letter), row((boneName + "-" + letter).c_str()), bone(b)
{
}

// Defined here because the header only forward-declares TrackVarBone, and the unique_ptr needs the
// full type to delete it.
JointAngle::~JointAngle() = default;

void DeleteJointAngles(JointAngle* list)
{
    while (list) {
        JointAngle* next = list->next;
        delete list;
        list = next;
    }
}

JointAngle* CopyJointAngleList(const JointAngle* list)
{
    // Owns the copies linked so far, so an exception from a later allocation frees them; the
    // record in progress is held by its own unique_ptr until it is released into the chain.
    JointAngleList head;
    JointAngle* last = nullptr;
    for (const JointAngle* j = list; j; j = j->next) {
        auto copy = std::make_unique<JointAngle>(j->boneName.c_str(), j->bone, j->axisLetter);
        copy->flag = j->flag;
        copy->defaultAngle = j->defaultAngle;
        if (j->track) {
            copy->track = std::make_unique<TrackVarBone>(*j->track);
            copy->track->SetBone(j->bone);
            copy->track->SetLength(j->track->length);
        }
        JointAngle* linked = copy.release();
        if (last) last->next = linked;
        else head.reset(linked);
        last = linked;
    }
    return head.release();
}

void SetJointAngleTrackLengths(JointAngle* list, int32_t count)
{
    const int32_t n = std::max(count, 1);
    for (JointAngle* j = list; j; j = j->next)
        if (j->track) j->track->SetLength(n);
}

Track* LinkJointAngleTracks(JointAngle* list)
{
    Track* first = nullptr;
    Track* last = nullptr;
    for (JointAngle* j = list; j; j = j->next) {
        if (!j->track) continue;
        // Clears the link of an earlier chaining, so the last track ends the chain. A track has
        // one next link and can therefore be in only one such chain.
        j->track->next = nullptr;
        if (last) last->next = j->track.get();
        else first = j->track.get();
        last = j->track.get();
    }
    return first;
}

void BindJointAngles(JointAngle* list, Figure* figure)
{
    for (JointAngle* j = list; j; j = j->next) {
        j->bone = figure ? figure->FindBone(j->boneName.c_str()) : nullptr;
        if (j->track) j->track->SetBone(j->bone);
    }
}

namespace {

// Any letter other than Y or Z yields the X record, which is why AxisEnabled tests the letter
// first. The bone must not be null.
JointDOF& AxisRecord(Bone* bone, char axis)
{
    return axis == 'Y' ? bone->dofY : axis == 'Z' ? bone->dofZ : bone->dofX;
}

bool AxisEnabled(Bone* bone, char axis)
{
    return bone && (axis == 'X' || axis == 'Y' || axis == 'Z') && AxisRecord(bone, axis).enabled;
}

} // namespace

void ApplyJointAngles(JointAngle* list, int32_t frame)
{
    for (JointAngle* j = list; j; j = j->next) {
        TrackVarBone* t = j->track.get();
        if (!t || t->GetControllerKind() != CK_JOINT_ANGLE || !j->bone) continue;
        const float angle = t->CountKeys() > 0 ? t->GetFloatValue(frame) : j->defaultAngle;
        // Records are applied in list order, so of two that drive the same axis the later one
        // wins.
        AxisRecord(j->bone, j->axisLetter).angle = angle;
    }
}

JointAngle* FindJointAngleInList(JointAngle* list, const char* boneName, char axisLetter)
{
    if (!boneName) return nullptr;
    for (JointAngle* j = list; j; j = j->next)
        if (j->axisLetter == axisLetter && j->boneName == boneName) return j;
    return nullptr;
}

int CompareJointAngles(const JointAngle* a, const JointAngle* b)
{
    if (!a->bone || !b->bone) return 0;
    if (int c = a->bone->folder.compare(b->bone->folder)) return c < 0 ? -1 : 1;
    if (int c = a->bone->name.compare(b->bone->name)) return c < 0 ? -1 : 1;
    return a->axisLetter < b->axisLetter ? -1 : a->axisLetter > b->axisLetter ? 1 : 0;
}

void SortJointAngles(JointAngle** list)
{
    if (!list || !*list || !(*list)->next) return;
    std::vector<JointAngle*> records;
    for (JointAngle* j = *list; j; j = j->next) records.push_back(j);
    // Records without a bone compare equal to every other, which is no strict
    // order; an insertion sort keeps them where they stand relative to the
    // records they were compared with and never reads out of range.
    for (size_t i = 1; i < records.size(); i++) {
        JointAngle* held = records[i];
        size_t k = i;
        // The strict comparison stops at equal records and so keeps the sort stable. For one bone
        // with the letters Z, X, Y, X passes Z, then Y passes Z and stops at X: X, Y, Z.
        while (k > 0 && CompareJointAngles(held, records[k - 1]) < 0) {
            records[k] = records[k - 1];
            k--;
        }
        records[k] = held;
    }
    for (size_t i = 0; i + 1 < records.size(); i++) records[i]->next = records[i + 1];
    // The new last record may still point to its old successor. With A, B sorted to B, A, the old
    // link from A to B would close a loop.
    records.back()->next = nullptr;
    *list = records.front();
}

void AppendJointAngleRows(ItemListNode* parent, JointAngle* list)
{
    for (JointAngle* j = list; j; j = j->next) {
        j->row.ResetLinks();
        // The row is a member of the record, so the pointer handed to the parent is valid only
        // while the record lives.
        parent->AppendChild(&j->row);
    }
}

void LayoutJointAngleRows(JointAngle* list, int32_t left, int32_t width)
{
    for (JointAngle* j = list; j; j = j->next) {
        if (!j->track) continue;
        // Reads the row's top and bottom, so the rows must have been laid out before. The third
        // value is the width itself, not a right edge.
        j->track->rowRect = {left, j->row.bottom, width, j->row.top};
        j->track->expanded = j->row.expanded;
        j->track->hidden = j->row.hidden;
    }
}

int32_t SyncJointAngleRows(JointAngle* list)
{
    int32_t count = 0;
    for (JointAngle* j = list; j; j = j->next) {
        const bool on = j->bone && j->bone->IsSelected();
        const bool unbound = !AxisEnabled(j->bone, j->axisLetter);
        if (j->track) {
            // Track and row count separately: a newly selected bone can add 2 for one record.
            // Changes of the unbound mark are not counted.
            if (j->track->SetSelected(on, false)) count++;
            j->track->unbound = unbound;
            j->track->owner = j;
        }
        if (j->row.selected != on) {
            j->row.selected = on;
            j->row.changed = true;
            count++;
        }
        j->row.unbound = unbound;
    }
    return count;
}
