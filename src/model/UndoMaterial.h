// Undo records of the material lists: a material added to or deleted from the
// project's global list or the edited object's or figure's own list, and a
// material edited in place. Each keeps its own copies of the materials; the
// materials in the lists always belong to the lists.
#pragma once

#include "foundation/Installed.h"
#include "foundation/CommandIds.h"
#include "model/UndoList.h"

#include <cstdint>
#include <memory>

class Material;

// Owner kinds of a local material.
constexpr int32_t kMaterialOwnerObject = 1;
constexpr int32_t kMaterialOwnerFigure = 4;

// What the records ask of the project, the frame and the material pane as
// they replay. The base does the project's own work on its documents and
// draws nothing; the material pane installs the one that redraws and tells
// the pane.
class MaterialUndoServices {
public:
    virtual ~MaterialUndoServices() = default;
    virtual void ResolveMaterials(Project* project);
    virtual void RenameGlobalMaterial(Project* project, const char* oldName, const char* newName);
    // material may be null: nothing to update.
    virtual void UpdateEditedScreenMaterial(Project* project, Material* material, int32_t ownerKind);
    // The drawing clay follows the global material "clay" (null: none).
    virtual void SetModelingClay(Project* project, Material* clay);
    virtual void NotifyMaterialPane(int32_t parameter) { (void)parameter; }
    virtual void DrawGraphicsWindows() {}
    virtual void DrawMaterialWindow() {}
};
extern Installed<MaterialUndoServices> theMaterialUndoServices;

// Shared by the add and delete records: the material leaves its list, or a
// fresh copy of the saved one goes back.
// A material entering or leaving a list; the two records below differ only
// in which way Redo goes.
class UndoMaterialListChange : public UndoObj {
public:
    UndoMaterialListChange(const Material* material, int32_t local, int32_t ownerKind, bool redoRemoves);
    ~UndoMaterialListChange() override;

    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    int32_t undone = 0;
    std::unique_ptr<Material> saved;
    int32_t local;
    int32_t ownerKind;

protected:
    void RemoveFromList(Project* project);
    void PutBack(Project* project);

private:
    void Move(bool remove, Project* project);
    bool redoRemoves;
};

class UndoAddMaterial : public UndoMaterialListChange {
public:
    // Size 672.
    UndoAddMaterial(const Material* added, int32_t local, int32_t ownerKind, int32_t position);

    const char* GetName() const override { return "AddMaterial"; }

    int32_t position;  // kept, not read
};

class UndoDeleteMaterial : public UndoMaterialListChange {
public:
    // Size 668.
    UndoDeleteMaterial(const Material* deleted, int32_t local, int32_t ownerKind);

    const char* GetName() const override { return "DeleteMaterial"; }
};

class UndoEditMaterial : public UndoObj {
public:
    // Size 144.
    UndoEditMaterial(const Material* before, const Material* after, bool nameChanged, bool local, int32_t ownerKind,
                     int32_t position);
    ~UndoEditMaterial() override;

    const char* GetName() const override { return "EditMaterial"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    std::unique_ptr<Material> materialBefore, materialAfter;
    int32_t undone = 0;
    uint8_t local;
    uint8_t nameChanged;
    int32_t ownerKind;
    int32_t position;

private:
    // The list's material named like `from` takes the surfaces and name of `to`.
    void Apply(Project* project, const Material& from, const Material& to);
};
