#include "anim/scene/JointAngle.h"

#include "anim/tracks/TrackVariable.h"

JointAngle::JointAngle(const char* name, Bone* b, char letter)
    : boneName(name ? name : ""), axisLetter(letter), row((boneName + "-" + letter).c_str()), bone(b)
{
}

JointAngle::~JointAngle() = default;

void DeleteJointAngles(JointAngle* list)
{
    while (list) {
        JointAngle* next = list->next;
        delete list;
        list = next;
    }
}
