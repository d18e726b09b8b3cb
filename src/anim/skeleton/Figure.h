// Figure: the document of a skeleton of bones with components on them. Only
// what the named objects on its bones read lives here so far: the bones found
// by name, the component-name tree (which owns the components) and the layer
// table.
#pragma once

#include "anim/skeleton/Bone.h"
#include "model/EditableScreen.h"

#include <memory>
#include <vector>

class ComRec;

class Figure : public EditableScreen {
public:
    // An empty figure with a fresh layer table.
    explicit Figure(const char* name = nullptr);
    ~Figure() override;

    int GetScreenKind() override;
    const char* GetClassName() override;
    int DeselectAll() override;
    Animatable* GetItems() override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project* project) override;
    void ResolveObjectReferences(Project* project) override;
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project* project) override;
    int ReportMissingReferences(bool* keepAsking) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    void DropDanglingObjectReferences(Project* project) override;

    // Takes the bone; returns it.
    Bone* AddBone(std::unique_ptr<Bone> bone);
    // The bone of that name, or null.
    Bone* FindBone(const char* name) const;
    // Gives the component a name unique in the figure and hands it to the
    // component-name tree, which owns it.
    void AddComponent(ComRec* component);
    ComRec* FindComponent(const char* name) const;

    std::vector<std::unique_ptr<Bone>> bones;
    NameTree components;
};
