// PickIdentity: names one pickable thing: a mesh point, edge or face, a spline
// knot or segment, a component, a bone or one of its parts, a scene element
// or one of its parts, or a widget part. The picking code fills one for what
// was hit; the editors keep them for hover highlighting and for the item a
// drag starts on. Every pointer is borrowed: a record never owns what it
// names and must not be used to reach a thing that is gone.
#pragma once

#include <cstdint>

class Bezier;
class Bone;
class ComRec;
class Element;
class SimpleSolid;
class Widget;
struct MeshElementList;

enum PickKind : int32_t {
    PICK_NOTHING = 0,
    PICK_POINT = 1,
    PICK_EDGE = 2,
    PICK_FACE = 3,
    PICK_KNOT = 4,
    PICK_SEGMENT = 5,
    PICK_COMPONENT = 6,
    PICK_BONE = 7,
    PICK_TRACKBALL_PART = 8,
    PICK_BONE_HANDLE = 9,
    PICK_ELEMENT = 10,
    PICK_WIDGET_PART = 11,
    PICK_ELEMENT_PART = 12,
};

struct PickIdentity {
    SimpleSolid* mesh = nullptr;   // kinds 1-3
    Bezier* spline = nullptr;      // kinds 4-5
    ComRec* component = nullptr;   // kind 6; the path owning the spline for 4-5
    Bone* bone = nullptr;          // kinds 7-9
    Element* element = nullptr;    // kinds 10 and 12
    Widget* widget = nullptr;      // kind 11
    int32_t kind = PICK_NOTHING;
    // The point, edge, face, knot or segment number; the part number of kinds
    // 8, 9, 11 and 12; 0 for a component.
    int32_t index = 0;
    // A further number some pickers set (a widget ring's segment).
    int32_t extra = 0;

    // Each setter overwrites all nine words (extra becomes 0) and answers a
    // copy. The kind is the caller's to get right: 1-3 for mesh elements, 4-5
    // for spline elements, 7-9 for bones.
    PickIdentity SetNothing();
    PickIdentity SetMeshElement(int32_t kind, SimpleSolid* mesh, int32_t index);
    PickIdentity SetSplineElement(int32_t kind, Bezier* spline, ComRec* component, int32_t index);
    PickIdentity SetComponent(ComRec* component);
    PickIdentity MakeBone(int32_t kind, Bone* bone, int32_t index);
    // A scene element (kind 10) or one of its parts (kind 12, the part in index).
    PickIdentity MakeElement(int32_t kind, Element* element, int32_t part);
    // A part of a widget with the segment under the pointer in extra.
    PickIdentity SetWidgetPart(Widget* widget, int32_t part, int32_t segment);
    // Copies all nine words, extra included.
    PickIdentity Assign(const PickIdentity& other);

    // Whether both name the same thing: kind, index and extra equal, and the
    // word that holds the kind's item the same.
    bool Equals(const PickIdentity& other) const;

    // Every field none or 0.
    void Clear() { *this = PickIdentity{}; }
    // The component, bone or element a kind 6, 7, 10 or 12 names; null for the rest.
    void* GetItem() const;
    bool IsSelected() const;
    // Selects, or deselects with deselect set; true when the selection changed.
    bool Select(bool deselect);
    // Sets or clears the hover highlight (also on a mirrored mesh's twin);
    // true when anything changed.
    bool Highlight() { return SetHighlight(true); }
    bool Unhighlight() { return SetHighlight(false); }
    // The mesh elements the highlight of a point, edge or face lights: the
    // element and its mirror twin, and an edge's end points. False (the list
    // empty) for the other kinds.
    bool GetHighlightedElements(MeshElementList& out) const;

private:
    bool SetHighlight(bool on);
};
