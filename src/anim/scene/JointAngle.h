// JointAngle: one animated joint axis of a bone in a sequence, the keys of
// its rotation in degrees held by a joint-angle track. A sequence keeps a
// singly linked list of them in display order; a figure element lists them
// for a while to make its joint controllers.
#pragma once

#include "model/ItemListNode.h"

#include <cstdint>
#include <memory>
#include <string>

class Bone;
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
