// JointAngle: one animated joint axis of a bone in a sequence, the keys of
// its rotation in degrees held by a joint-angle track. A sequence keeps a
// singly linked list of them in display order; a figure element lists them
// for a while to make its joint controllers.
//
// The free functions below work on such a list, given by its first record.
#pragma once

#include "model/ItemListNode.h"

#include <cstdint>
#include <memory>
#include <string>

class Bone;
class Figure;
class Track;
class TrackVarBone;

class JointAngle {
public:
    // The row is labelled "<bone name>-<axis letter>"; no track yet.
    JointAngle(const char* boneName, Bone* bone, char axisLetter);
    ~JointAngle();
    JointAngle(const JointAngle&) = delete;
    JointAngle& operator=(const JointAngle&) = delete;

    JointAngle* next = nullptr;
    std::string boneName;
    char axisLetter;
    uint8_t flag = 0;
    std::unique_ptr<TrackVarBone> track;
    ItemListNode row;
    Bone* bone;
    float defaultAngle = 0.0f;  // used while the track holds no keys
};

// Frees every record of the list with its track and row.
void DeleteJointAngles(JointAngle* list);
// Owns a list while it is built or walked, so that a step running out of
// memory frees it.
struct JointAngleListDelete {
    void operator()(JointAngle* list) const { DeleteJointAngles(list); }
};
using JointAngleList = std::unique_ptr<JointAngle, JointAngleListDelete>;
// A deep copy: names, letters, bones, flags, default angles and copies of
// the tracks (bound to the same bones). Null for an empty list.
JointAngle* CopyJointAngleList(const JointAngle* list);
// Every track gets max(count, 1) frames.
void SetJointAngleTrackLengths(JointAngle* list, int32_t count);
// Links the tracks through their next links in list order; the first track
// (null when no record has one).
Track* LinkJointAngleTracks(JointAngle* list);
// Each record takes the bone of its name from the figure (none without a
// figure or when missing) and hands it to its track.
void BindJointAngles(JointAngle* list, Figure* figure);
// Poses the bound bones at the frame: a bone joint track with keys gives
// the angle, one without keys the record's default angle. Expression tracks
// and tracks of another kind are skipped.
void ApplyJointAngles(JointAngle* list, int32_t frame);
// The first record of the bone (byte-wise equal name) and axis, or null.
JointAngle* FindJointAngleInList(JointAngle* list, const char* boneName, char axisLetter);
// Bound bones by folder, then name, then axis letter; a record without a
// bone compares equal to any other.
int CompareJointAngles(const JointAngle* a, const JointAngle* b);
// Sorts the list (stable) and relinks it; lists of 0 or 1 stay.
void SortJointAngles(JointAngle** list);
// Each row reset and appended as the last child of the parent row.
void AppendJointAngleRows(ItemListNode* parent, JointAngle* list);
// Each track takes its row's vertical extent, the left edge and width, and
// its row's expanded and hidden flags.
void LayoutJointAngleRows(JointAngle* list, int32_t left, int32_t width);
// Selection follows the bones, the unbound mark follows a missing bone or a
// disabled axis, in the tracks and the rows; each track's owner becomes its
// record. How many flags changed.
int32_t SyncJointAngleRows(JointAngle* list);
