// The dialogs a double click on a mesh element opens in Point Edit mode:
// "EditPointProperties" moves one point (and steps between points),
// "EditEdgeProperties" sets one edge's sharpness, "EditFaceProperties" shows
// one face. None records an undo step: the object editor does, from the
// result.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Math3D.h"

#include <string>

class ComRec;
class Object;
class SimpleSolid;

class EditPointPropertiesDialog : public BaseDialog {
public:
    EditPointPropertiesDialog(ComRec* component, SimpleSolid* mesh, int32_t point);
    int32_t HandleEvent(WinEvent* event) override;

    ComRec* component; // for its name; not owned
    SimpleSolid* mesh; // not owned
    int32_t point;
    Point3 position;   // the current point's position
    Point3 shown;      // the position as the fields last showed it
    bool changed = false;

private:
    void Fill();
    // Applies what the fields hold when it differs from what they showed;
    // false, with "Bad value(s) for point", when they do not read.
    bool ApplyFields();
    void Load(int32_t index);
};

class EditEdgePropertiesDialog : public BaseDialog {
public:
    // Single mode (no object): the mesh and its signed edge number, with
    // "-" and "+" stepping between edges. Multiple mode (an object, no mesh):
    // the code is given to the selected edges of all the object's components.
    EditEdgePropertiesDialog(Object* object, SimpleSolid* mesh, int32_t edge);
    int32_t HandleEvent(WinEvent* event) override;

    Object* object;    // multiple mode; not owned
    SimpleSolid* mesh; // single mode; not owned
    bool single;
    int32_t edge;
    int32_t code = 0;  // the edge property code (EdgeSharpness.h)
    bool wasSelected = false;
    bool changed = false; // an edge was changed while stepping between edges

private:
    void Fill();
    // The code the radio buttons and the level give; false with a message.
    bool ReadEdgeProperty(int32_t& out);
    void Highlight(bool on);
    // Leaves the current edge (keeping a changed code) for another one.
    void SelectEdge(int32_t other);
};

class EditFacePropertiesDialog : public BaseDialog {
public:
    EditFacePropertiesDialog(SimpleSolid* mesh, int32_t face);
    int32_t HandleEvent(WinEvent* event) override;

    int32_t face;
    int32_t edgeCount = 0;
    std::string kind;
    std::string materialName;
};

// 1 when OK was pressed or a point was moved while the dialog was open (the
// mesh holds the changes), else the run result.
int RunEditPointPropertiesDialog(ComRec* component, SimpleSolid* mesh, int32_t point);
// Single mode: 1 after OK, with the edge's code written, or when an edge was
// changed while stepping between edges.
int RunEditEdgePropertiesDialog(SimpleSolid* mesh, int32_t edge);
// Multiple mode: on OK every selected edge of the object's components takes
// the code.
int RunEditEdgePropertiesDialog(Object* object);
// The run result; nothing changes.
int RunEditFacePropertiesDialog(SimpleSolid* mesh, int32_t face);
