// Animatable: the base of everything a user places, selects, hides, locks, puts
// on layers, links and animates (components, bones, scene elements). Items form
// trees: an item's children are a sibling chain through the NamedItem next
// links, returned by GetChildren. The Tree* walkers apply one operation to a
// whole sibling chain and everything below it, each item before its children.
#pragma once

#include "foundation/Attribute.h"
#include "foundation/NamedItem.h"

#include <cstdint>
#include <string>

class Animatable;
class Draw3D;
class Material;
class Project;
struct LayerTable;

// Four counters filled by AddStatistics; the caller zeroes them first.
struct StatisticsCounters {
    int32_t points = 0;
    int32_t edges = 0;
    int32_t faces = 0;
    int32_t bytes = 0;
};

// "dependent's channel depends on source's channel". One record sits in both
// the source's dependents chain and the dependent's sources chain.
struct DependencyLink {
    Animatable* source = nullptr;
    Animatable* dependent = nullptr;
    std::string sourceChannel;
    std::string dependentChannel;
    DependencyLink* nextInDependents = nullptr;  // the source's chain
    DependencyLink* nextInSources = nullptr;     // the dependent's chain
};

class Animatable : public NamedItem {
public:
    // A member operation for ForEachInTree; a and b are passed on unchanged.
    using TreeCallback = int (Animatable::*)(void* a, void* b);
    using ItemFunction = int (*)(Animatable* item);

    explicit Animatable(const char* name = nullptr);
    // Removes every dependency link from both items' chains first.
    ~Animatable() override;

    // The tree.
    virtual Animatable* GetChildren();
    virtual Animatable* GetParent();

    virtual const char* GetClassName() = 0;
    virtual const char* GetKindName() = 0;
    virtual Animatable* Clone() = 0;

    // Operations that the base leaves to its kinds.
    virtual void AddStatistics(StatisticsCounters* counters);
    virtual void ResolveObjectReferences(Project* project);
    virtual void ResolveMaterials(Material* projectMaterials, Material* ownerMaterials);
    virtual void RenameObjectReference(Project* project, const char* oldName, const char* newName);
    virtual void RenameFigureReference(Project* project, const char* oldName, const char* newName);
    virtual void RenameSequenceReference(Project* project, const char* oldName, const char* newName);
    virtual void RenameElementReference(Project* project, const char* oldName, const char* newName);
    virtual void MarkMaterialsUsed(bool force);
    // References to a document or material; while *ask is true a kind may ask
    // the user about each one and clears *ask when told to stop.
    virtual int CountObjectReferences(NamedItem* referenced, bool* ask);
    virtual int CountMaterialReferences(Material* material, bool* ask);
    virtual void MaterialDeleted(const char* materialName);

    // The draw-pass mask for drawers that do (which) or do not draw back sides;
    // stored in drawPasses[which]. The base needs pass 0 only.
    virtual uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option);

    // Evaluation at a frame; see TreeEvaluate.
    virtual void ResetEvaluated();
    virtual void EvaluateOrdered(int32_t frame);
    virtual void AfterEvaluate();
    virtual void Evaluate(int32_t frame);

    // Layers. AddLayerToMask ORs 1 << layer into *mask unless the item is on no
    // layer. UpdateLayerState takes the locked and hidden state of the item's
    // layer from the table and returns the new layer-hidden flag. An item on no
    // layer counts as layer hidden; without a table nothing is hidden or locked.
    virtual void AddLayerToMask(uint32_t* mask);
    virtual bool UpdateLayerState(const LayerTable* table);

    virtual bool IsHidden();
    virtual bool IsLocked();
    virtual bool IsSelected();
    virtual bool SetHidden(bool flag);   // true when the flag changed
    virtual bool SetLocked(bool flag);   // the flag
    virtual bool SetSelected(bool flag); // the result of Select or Deselect
    virtual bool Select();               // true when it was not selected
    virtual bool Deselect();             // the old selected flag
    virtual int32_t GetLayer();

    virtual int CountTree();
    virtual void CollectTree(Animatable** array, int* count);

    virtual void Draw(Draw3D* drawer, int mode, int pass) = 0;
    virtual void DrawDrawLists(Draw3D* drawer, int mode, int pass);

    // Non-virtual operations.

    // Neither hidden nor locked, by its own flags or by its layer's.
    bool IsEditable() const;
    // Clamps to 0..7.
    void SetLayer(int32_t index);

    // Links dependent's channel to source's; false when the same link (same
    // items, equal channel names) exists. Loops are not checked here: ask
    // CanAddDependency first.
    static bool AddDependency(Animatable* source, const char* sourceChannel, Animatable* dependent,
                              const char* dependentChannel);
    // Unlinks and frees the matching link, if any. Always true.
    static bool RemoveDependency(Animatable* source, const char* sourceChannel, Animatable* dependent,
                                 const char* dependentChannel);
    // Depth-first search from this item over parents and sources using the
    // visit states; true when it comes back to an item on its own path.
    bool HasCircularDependency();
    // Whether this item may be made to depend on other without closing a loop.
    // tree is the sibling chain of every item whose visit state must be reset.
    bool CanAddDependency(Animatable* tree, Animatable* other);

    // Asks OK/Cancel about a missing referenced object; Cancel clears
    // *keepAsking so that the caller stops reporting.
    static void ReportMissingObject(Animatable* item, bool* keepAsking, int unused, const char* missingName);

    // Walkers over a sibling chain and everything below it.
    static int SumOverTree(Animatable* chain, ItemFunction function);
    static int ForEachInTree(Animatable* chain, TreeCallback callback, void* a, void* b);
    static void TreeAddStatistics(Animatable* chain, StatisticsCounters* counters);
    static void TreeResolveMaterials(Animatable* chain, Material* projectMaterials, Material* ownerMaterials);
    static void TreeRenameObjectReference(Animatable* chain, Project* project, const char* oldName, const char* newName);
    static void TreeRenameFigureReference(Animatable* chain, Project* project, const char* oldName, const char* newName);
    static void TreeRenameSequenceReference(Animatable* chain, Project* project, const char* oldName,
                                            const char* newName);
    static void TreeRenameElementReference(Animatable* chain, Project* project, const char* oldName,
                                           const char* newName);
    static void TreeMarkMaterialsUsed(Animatable* chain, bool force);
    static int TreeCountObjectReferences(Animatable* chain, NamedItem* referenced, bool* ask);
    static int TreeCountMaterialReferences(Animatable* chain, Material* material, bool* ask);
    static void TreeMaterialDeleted(Animatable* chain, const char* materialName);
    static uint32_t TreeGetDrawPasses(Animatable* chain, Draw3D* drawer, bool which, int option);
    static void TreeResetEvaluated(Animatable* chain);
    static void TreeEvaluateOrdered(Animatable* chain, int32_t frame);
    static void TreeAfterEvaluate(Animatable* chain);
    static void TreeDrawDrawLists(Animatable* chain, Draw3D* drawer, int mode, int pass);
    // Evaluates a whole tree at a frame: parents before children and sources
    // before dependents; items on a dependency loop are not evaluated.
    static void TreeEvaluate(Animatable* chain, int32_t frame);

    // Callbacks for ForEachInTree.
    int ResetVisitState(void* a, void* b);          // returns 1
    int AddLayerToMaskCallback(void* mask, void* b);  // a is a uint32_t*; returns 0
    int UpdateLayerStateCallback(void* table, void* b); // a is a const LayerTable*; returns 0

    Animatable* NextSibling() const { return static_cast<Animatable*>(next); }

    uint8_t hidden = 0;
    uint8_t locked = 0;
    uint8_t selected = 0;
    uint8_t layerLocked = 0;
    uint8_t layerHidden = 0;
    int32_t layer = 0;  // 0..7, or -1 for no layer
    uint8_t evaluated = 0;
    // Counts every dependency link made or freed, of any item: what walks the
    // links once and keeps the order they give knows when it is out of date.
    static uint64_t linkVersion;
    DependencyLink* sources = nullptr;     // links in which this item is the dependent
    DependencyLink* dependents = nullptr;  // links in which this item is the source
    int32_t visitState = 0;                // 0 unvisited, 1 on the search path, 2 done
    uint32_t drawPasses[2] = {1, 1};       // for drawers that draw back sides: [1]
    AttributeTree attributes;
};
