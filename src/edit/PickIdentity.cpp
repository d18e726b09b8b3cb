/*
 * Fills in and compares records of what a pick has hit. Each setter first resets the whole record,
 * so no pointer from an earlier pick survives, then stores the fields its kind needs and returns a
 * copy. Equals depends on the kind to know which pointers count.
 */
#include "edit/PickIdentity.h"

PickIdentity PickIdentity::SetNothing()
{
    *this = PickIdentity{};
    return *this;
}

PickIdentity PickIdentity::SetMeshElement(int32_t k, SimpleSolid* m, int32_t i)
{
    *this = PickIdentity{};
    mesh = m, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::SetSplineElement(int32_t k, Bezier* s, ComRec* c, int32_t i)
{
    *this = PickIdentity{};
    spline = s, component = c, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::SetComponent(ComRec* c)
{
    *this = PickIdentity{};
    component = c, kind = PICK_COMPONENT;
    return *this;
}

PickIdentity PickIdentity::MakeBone(int32_t k, Bone* b, int32_t i)
{
    *this = PickIdentity{};
    bone = b, kind = k, index = i;
    return *this;
}

PickIdentity PickIdentity::SetWidgetPart(Widget* w, int32_t part, int32_t segment)
{
    *this = PickIdentity{};
    widget = w, kind = PICK_WIDGET_PART, index = part, extra = segment;
    return *this;
}

PickIdentity PickIdentity::Assign(const PickIdentity& other)
{
    *this = other;
    return *this;
}

bool PickIdentity::Equals(const PickIdentity& o) const
{
    // Kind, index and extra must match first, so the switch only has to compare the owners.
    if (kind != o.kind || index != o.index || extra != o.extra) return false;
    switch (kind) {
    case PICK_COMPONENT: return component == o.component;
    case PICK_KNOT:
    // The same segment index on the same spline still differs when the components differ.
    case PICK_SEGMENT: return spline == o.spline && component == o.component;
    case PICK_BONE:
    case PICK_TRACKBALL_PART:
    case PICK_BONE_HANDLE: return bone == o.bone;
    // An element part keeps its element in `element`: comparing meshes would
    // make the parts of any two elements equal.
    case PICK_ELEMENT:
    case PICK_ELEMENT_PART: return element == o.element;
    case PICK_WIDGET_PART: return widget == o.widget;
    // The remaining kinds, including that of a reset record, are told apart by mesh.
    default: return mesh == o.mesh;
    }
}
