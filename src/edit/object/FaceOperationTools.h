// The Point Edit tools that change a mesh's topology once and then size the
// change by dragging: extrude faces, extrude connected faces, peak, bevel,
// bump, inset, shell, slide points and extrude edges. The mesh layer builds
// the new topology when the drag starts (MeshDrag); the callback turns the
// pointer's travel into one amount and hands it on; the starter keeps the
// result as one named undo step or puts the source meshes back.
#pragma once

#include "edit/base/DragCallback.h"
#include "mesh/DragOperation.h"

#include <memory>
#include <string>

class SSEditorCB;
class UndoList;

// What one face-operation tool hands the drag: the operation, how pointer
// travel becomes an amount, the read-out, when a drag is kept and its step.
struct FaceOperationSetup {
    MeshDragOperation operation;
    float amountScale = 1.0f;     // world units per view width
    bool byViewSize = false;      // times the view's width in world units
    bool byDepth = false;         // times the depth of the world origin
    const char* label = nullptr;  // the read-out's label; null shows none
    bool flag = false;            // every record's mode flag
    bool needsAmount = false;     // a drag ending at amount 0 is put back
    const char* undoName = "";
    bool shell = false;           // no Ctrl or fast-select handling
    ComRec* pickedComponent = nullptr;  // only this one is operated on
    SSEditorCB* slide = nullptr;
    const char* progressText = nullptr;  // names the building of a large mesh in the status line
};

// The status read-out of an amount: "0" when it is not finite or its size is
// below 0.00045, "%.4g" from 0.999 up, else "%.4f".
std::string FormatFaceOperationAmount(float amount);

class PointSSEditor3DCB : public Edit3DCB {
public:
    PointSSEditor3DCB() = default;
    ~PointSSEditor3DCB() override;

    // amountScale is world units per view width; the view's width in world
    // units and the depth of the world origin may multiply it.
    void Setup(Edit3D* owner, ViewPane* pane, Object* edited, PickIdentity* picked, MeshDragOperation op,
               bool multiplyByViewSize, bool multiplyByDepth, float scale, bool flag);
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    void ReleaseBuffers() override;
    // Keeps the result; with an undo list each edited component gets an
    // "Edit Mesh" record holding its source mesh, else the sources are freed.
    void Commit(UndoList* undoList);
    // Every edited component shows its source mesh again.
    void Revert();

    // The amount of a pointer at (x, y), snapped to the grid while snapping.
    float AmountAt(int x, int y);
    int RecordCount() const { return drag ? drag->GetRecordCount() : 0; }
    float RecordAmount(int i) const;

    const char* progressText = nullptr;  // the drag's, while it builds a large mesh
    const char* readoutLabel = nullptr;  // null: no label
    bool showReadout = false;
    PickIdentity* pick = nullptr;
    MeshDragOperation operation;
    SSEditorCB* slideCallback = nullptr;  // not owned
    float amountScale = 1.0f;
    bool pickedOnly = false;
    ComRec* pickedComponent = nullptr;
    float unitsPerPixel = 0.0f;
    float lastAmount = 0.0f;
    bool operationFlag = false;
    std::unique_ptr<MeshDrag> drag;  // from the first drag event on

private:
    void ShowReadout();
};
