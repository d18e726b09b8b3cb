// Figure: the skeleton document. A tree of bones under one root bone "root",
// the components the bones carry, the IK chains defined on the bones and the
// figure's own materials. Three name trees own the bones, the components and
// the chains; names are unique within each tree, and a missing or taken name
// becomes the first free "bone%02d", kind name plus two digits, or
// "IKchain%02d" as each registry says.
#pragma once

#include "anim/skeleton/Bone.h"
#include "model/EditableScreen.h"

#include <string>
#include <vector>

class BoneMaterialSet;
class ComRec;
class CylinderCom;
class IKChain;
class Object;
class SphereCom;
class TextureObject;
class ViewProjection;
struct DrawRect;
struct PickHit;

class Figure : public EditableScreen {
public:
    // The root bone "root" in the bone-name tree, a fresh layer table, the
    // program's bone materials.
    explicit Figure(const char* name = nullptr);
    // Materials, then chains, components and bones.
    ~Figure() override;

    // ---- The document ----
    int GetScreenKind() override;
    const char* GetClassName() override;
    // Bones (recursively, with their components) and chains deselected; the
    // number of changes.
    int DeselectAll() override;
    int CountSelectable(int mode) override;
    int CountHidden() override;
    Animatable* GetItems() override;
    Material* FindMaterial(const char* name) override;
    Material* GetMaterials() override;
    int32_t AddMaterial(std::unique_ptr<Material> material) override;
    void RemoveMaterial(const char* name) override;
    // The figure's own material of that name and the components' references.
    int32_t RenameMaterial(const char* oldName, const char* newName) override;
    bool RenameOwnMaterial(const char* oldName, const char* newName) override;
    void RenameUsedMaterials(const MaterialRenames& renames) override;
    // References follow a project material's new name unless the figure has
    // a material of the old name.
    int GlobalMaterialRenamed(Project* project, const char* oldName, const char* newName) override;
    int GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2) override;
    int CheckRenderRebuild() override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project* project) override;
    void ResolveObjectReferences(Project* project) override;
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project* project) override;
    void RenameObjectReference(Project* project, const char* oldName, const char* newName) override;
    int ReportMissingReferences(bool* keepAsking) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    // Named objects whose object the project lacks are deleted.
    void DropDanglingObjectReferences(Project* project) override;

    // ---- Copies ----
    // The bones (unique names) with their components, and the chains; not
    // the root's own components, not the materials.
    Figure* Clone();
    void CopyBoneSizesFrom(const Figure* other);

    // ---- Bones ----
    std::string NewBoneName() const;
    // Named (when empty or taken), entered in the bone-name tree, coloured
    // (unless the caller colours the figure itself once it has added all);
    // not linked to a parent.
    void RegisterBone(Bone* bone, bool colour = true);
    Bone* FindBone(const char* name) const;
    // Refused with a message when the name is taken (its own name too).
    bool RenameBone(Project* project, Bone* bone, const char* newName);
    // aboveReference: newBone goes between the reference and its parent
    // (refused for the root); else between the reference and its children.
    // Undo steps go to the list when one is given. False when refused.
    bool InsertBone(Bone* reference, Bone* newBone, bool aboveReference, UndoList* undo);
    // Only for a bone without children (a bone just added); false for a bone
    // with children or for the root. The bone is deleted.
    bool DeleteBone(Bone* bone);
    // Takes a bone out of the tree and the registry without deleting it
    // (weights of it removed, colours reassigned).
    void DetachBone(Bone* bone);
    int ForEachBone(Bone::BoneFunction function, void* a, void* b);
    // The distinct non-empty folder names, sorted.
    std::vector<std::string> CollectBoneFolders();
    int CountBones();
    int CountSelectedBones();
    Bone* FindFirstSelectedBone();
    Bone* GetFirstSelectedBone();

    // ---- IK chains ----
    std::string NewIKChainName() const;
    void AddIKChain(IKChain* chain);
    // Taken out and deleted.
    void RemoveIKChain(IKChain* chain);
    // Taken out of the tree and the list, not deleted.
    void DetachIKChain(IKChain* chain);
    IKChain* FindIKChain(const char* name) const;
    bool RenameIKChain(IKChain* chain, const char* newName);
    // Each end bone records the first chain that ends there; each chain's
    // joint list is rebuilt.
    void PrepareIKChains();
    int CollectSelectedIKChains(std::vector<IKChain*>& chains, std::vector<Bone*>& endBones, int max);

    // ---- Picking (FigureTools.cpp) ----
    // Each draws the figure in passes through the picking drawer set up for
    // the pane and leaves the drawer, the display switches and the pick mode
    // as it found them. Null (kind and part 0) when nothing was hit.
    // Bones, their parts and IK handles in a 9x9 box; with preferSelected a
    // selected item wins.
    Animatable* PickBone(ViewProjection* pane, int x, int y, bool preferSelected);
    // The bone whose IK handle is under the pointer; null while Show Bones
    // is off.
    Animatable* PickIKHandle(ViewProjection* pane, int x, int y);
    // An IK handle first (gotIK true, also when nothing was hit), else a bone
    // with the selected ones preferred (gotIK false).
    Animatable* PickBoneOrIKHandle(ViewProjection* pane, int x, int y, bool* gotIK);
    // A bone's influence handle: part 0..5 as the capsules number them.
    Animatable* PickBonePart(ViewProjection* pane, int x, int y, int* part);
    // A 3x3 box, widened to 9x9 when it misses; an owned object or IK handle
    // (kind 3 or 4) wins over a bone. kind is the hit's kind word.
    Animatable* PickBoneOrObject(ViewProjection* pane, int x, int y, int* kind);
    // An owned object, drawn without bones.
    Animatable* PickObject(ViewProjection* pane, int x, int y);
    // Every owned object in the rectangle that is neither hidden nor locked.
    std::vector<Animatable*> PickObjectsInRect(ViewProjection* pane, const DrawRect& rect);
    // Over the current hit list: an object hit (kind word 3 or 4) beats any
    // other, kind 4 beats kind 3, otherwise the nearer hit wins.
    static Animatable* ChooseBoneOrObjectHit(Draw3D* drawer, int* kind);
    // The hit a bone-or-object pick takes among hits not skipped: object hits
    // (kinds 3 and 4) before bone hits, kind 4 before 3, else the larger
    // depth; null when none is left.
    static PickHit* BestBoneOrObjectHit(PickHit* hits, int count);

    // ---- Bone tools (FigureTools.cpp) ----
    // On the active undo list when there is one.
    int DeleteSelectedBones();
    int DeleteSelectedComponents();
    using SelectedBoneFunction = int (*)(Figure* figure, Bone* bone, void* arg);
    // The function on each selected bone of the chain and its descendants,
    // the root refused with a message; the number of calls.
    int ForEachSelectedBone(Bone* chain, SelectedBoneFunction function, void* arg);
    // arg: the Object, the SphereCom or the CylinderCom template.
    static int AddObjectToBone(Figure* figure, Bone* bone, void* object);
    static int AddSphereToBone(Figure* figure, Bone* bone, void* sphere);
    static int AddCylinderToBone(Figure* figure, Bone* bone, void* cylinder);
    // The object to the first selected bone only (the others are deselected).
    int AddObjectToSelectedBones(Object* object);
    // A template edited in its dialog, then a copy to every selected bone;
    // nothing when the dialog is cancelled.
    int AddSphereToSelectedBones();
    int AddCylinderToSelectedBones();
    // Each selected bone's selected subtree copied beside it, mirrored in X;
    // the number of top-level copies.
    int MirrorSelectedBones();
    // The end bones of the active chains that moving the bone affects;
    // noneBelow when none of them lies above it. False when there are none.
    bool CollectIKChainsForBone(Bone* moved, std::vector<Bone*>& ends, bool* noneBelow);
    // Figure::ForEachBone callbacks of the sequence and scene editors.
    static int SetBoneInactive(Bone* bone, void* ignored, void* active);
    static int FindFirstActiveBone(Bone* bone, void* found, void* ignored);
    static int FindFirstSelectedBoneCB(Bone* bone, void* found, void* ignored);

    // ---- Selection, visibility, materials ----
    int HideSelected();
    int UnhideAll();
    int SetMaterialOfSelected(Material* material);
    int CountMaterialsUsingTexture(const TextureObject* texture);

    // ---- Components ----
    ComRec* FindComponent(const char* name) const;
    // Whether any bone carries a component: the component names own every
    // one, so a figure without them skips the walks that visit components.
    bool HoldsComponents() const { return componentNames.root != nullptr; }

    // ---- Transforms and skins ----
    // Rest pose from the root, then every bone's named objects bound.
    void UpdateBoneMatrices();
    // Skins posed again: morph offsets cleared, then skinned and subdivided.
    int RefreshSkins();
    void ClearMorphTargetOffsets();
    void BeginEditMorphTarget();
    // The named objects that carry the target (of any object) renew their
    // copies of it at their next update; how many will.
    int MarkMorphTargetChanged(const char* name);
    void DrawBoundingBox(Draw3D* drawer, bool selected);

    BoneMaterialSet* boneMaterials = nullptr;
    NameTree boneNames;       // owns the bones
    NameTree componentNames;  // owns the bone-owned components
    NameTree ikChainNames;    // owns the chains
    IKChain* ikChains = nullptr;  // in the order added, through next
    Material* materials = nullptr;
    Bone* root = nullptr;
    bool allSelected = false;
    bool shownInScene = false;
    void* sceneElement = nullptr;  // the figure element posing it
    // Where the figure element that poses the figure stands in the world
    // while shownInScene: the element sets them before it draws or solves.
    Point3 scenePosition;
    Quaternion sceneOrientation;
    float sceneScale = 1.0f;
};
