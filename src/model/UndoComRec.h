// Undo records of component edits: the common component state (placements,
// layer, material name), the base and pivot of moves and rotations, a whole
// mesh, a texture-coordinate generator, and the group's own record.
//
// Each record is built from the component before the change (the constructor
// copies the before state into the after state too), takes the after state
// from the CaptureAfter its editor calls once the change is made, and is then
// appended to the document's UndoList, which owns it. Undo installs the
// before state, Redo the after state. size holds the bytes the record reports
// to the list, by a fixed formula per record.
#pragma once

#include "model/ComRec.h"
#include "model/UndoList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SimpleSolid;
struct TexGen;

// The byte estimate of a mesh copy whose arrays are as long as their counts.
int32_t EstimateMeshBytes(const SimpleSolid* mesh);

// Looks the component's material up again after its name came back: the
// object's own materials (through the component's owner), then the project's.
void ResolveComponentMaterials(ComRec* component, Project* project);

// Base and pivot placements, layer and material name. Size 148 plus the
// lengths of both names.
class UndoEditComRec : public UndoObj {
public:
    explicit UndoEditComRec(ComRec* component);

    const char* GetName() const override { return "Edit ComRec"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    // Placements and layer after the edit; the material names are kept only
    // when the name changed, else both are dropped and Undo leaves the
    // material alone.
    virtual void CaptureAfter(ComRec* component);

    ComRec* component;  // not owned
    Placement baseBefore, baseAfter;
    Placement pivotBefore, pivotAfter;
    std::optional<std::string> materialNameBefore, materialNameAfter;
    int32_t layerBefore = 0, layerAfter = 0;

protected:
    void Restore(const Placement& basePlacement, const Placement& pivotPlacement, int32_t layerIndex,
                 const std::optional<std::string>& materialName, Project* project);
};

// The group's record: the common state only, always 148 bytes.
class UndoEditGroupCom : public UndoEditComRec {
public:
    explicit UndoEditGroupCom(ComRec* group);
    const char* GetName() const override { return "Edit GroupCom"; }
};

// Base origin and orientation, scale and pivot of moves and rotations.
class UndoSetComProperties : public UndoObj {
public:
    explicit UndoSetComProperties(ComRec* component);

    const char* GetName() const override { return "Shape Properties"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    void CaptureAfter(ComRec* component);

    ComRec* component;  // not owned
    Point3 baseOriginBefore, baseOriginAfter;
    Quaternion baseOrientationBefore, baseOrientationAfter;
    float scaleBefore = 1.0f, scaleAfter = 1.0f;
    Placement pivotBefore, pivotAfter;

private:
    void Restore(const Point3& origin, const Quaternion& orientation, float scale, const Placement& pivotPlacement);
};

// A whole mesh: the copy made at construction comes back on Undo; the meshes
// change hands without copying, the component owning the installed one.
class UndoEditSimpleSolid : public UndoObj {
public:
    UndoEditSimpleSolid(ComRec* component, const SimpleSolid* mesh);

    const char* GetName() const override { return "Edit SimpleSolid"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    ComRec* component;  // not owned
    std::unique_ptr<SimpleSolid> meshBefore;
    std::unique_ptr<SimpleSolid> meshAfter;
};

// Copies of the generator before and after (either may be absent).
class UndoEditTexGen : public UndoObj {
public:
    UndoEditTexGen(ComRec* component, const TexGen* before, const TexGen* after);
    ~UndoEditTexGen() override;

    const char* GetName() const override { return "Edit EditTexGen"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    ComRec* component;  // not owned
    std::unique_ptr<TexGen> texGenBefore;
    std::unique_ptr<TexGen> texGenAfter;
};
