// EditableScreen: the base of the four documents an editor edits (object,
// figure, sequence, scene). It gives each a name, a place in its project's
// lists and menus, a modified flag and change counter, user attributes, a
// folder for grouping in the item menus, a layer table and an undo history,
// and the operations through which the project, the editors, the drawing code
// and the project file treat every document alike. The base answers each
// operation a document may leave out with "nothing there".
#pragma once

#include "foundation/Attribute.h"
#include "foundation/NamedItem.h"
#include "foundation/LayerTable.h"
#include "model/UndoList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Animatable;
class CustomDrawControl;
class Draw3D;
class Material;
class MaterialRenames;
class Project;
class SceneBackground;
struct Float4x4;
struct PassContext;
struct StatisticsCounters;

// Screen kinds.
enum ScreenKind : int {
    SCREEN_OBJECT = 0,
    SCREEN_FIGURE = 1,
    SCREEN_SEQUENCE = 2,
    SCREEN_SCENE = 3,
};

// Passes every document draws around the drawer's own ones.
constexpr int kFirstDrawPass = 30;
constexpr int kLastDrawPass = 31;

class EditableScreen : public NamedItem {
public:
    // A copy of the name (empty for null), an empty history that records
    // nothing until an editor enables it, no layer table, no folder.
    explicit EditableScreen(const char* name = nullptr);
    // Frees attributes, layer table, folder and both histories with all their
    // records.
    ~EditableScreen() override;

    virtual int GetScreenKind() = 0;  // a ScreenKind
    virtual const char* GetClassName() = 0;

    // A true flag counts a change, ends the untouched state and marks the
    // current project modified.
    virtual void SetModified(bool flag);
    virtual void ClearModified();

    // Frames of the documents that have a timeline; none in the base.
    virtual int32_t GetFrameCount();
    virtual void SetFrameRange(int32_t first, int32_t last);
    virtual void GetFrameRange(int32_t* first, int32_t* last);

    // How many were selected before.
    virtual int DeselectAll() = 0;
    // The selected things of a selection mode (0: the selected items that are
    // neither hidden nor locked).
    virtual int CountSelectable(int mode);
    virtual int CountHidden();
    // The first item of the document's item tree (an Animatable sibling chain).
    virtual Animatable* GetItems() = 0;
    // The frame shown; documents without a timeline stay at 0.
    virtual void SetCurrentFrame(int32_t frame);
    virtual int32_t GetCurrentFrame();
    // The first item of a second list, when the document keeps one.
    virtual Animatable* GetItems2();
    // The selected key range; false, with both 0, when there is none.
    virtual bool GetKeyRange(int32_t* first, int32_t* last);
    // The key range when there is one (true), else the whole timeline from
    // frame 0 (false).
    virtual bool GetPlayRange(int32_t* first, int32_t* last);
    virtual void RecomputeTracks();
    virtual int UpdateTracks();
    // Shows the document's frame count and range in the frame's time slider.
    virtual void UpdateTimeSlider();
    // Zeroes the four counters; a document adds the statistics of its items.
    virtual void AddStatistics(StatisticsCounters* counters);

    // The document's own materials.
    virtual Material* FindMaterial(const char* name);
    virtual Material* GetMaterials();
    // The background a scene shows behind its objects; null for the other kinds.
    virtual SceneBackground* GetBackground();
    // Takes the material; answers its position in the document's chain. A
    // document without materials destroys it and answers 0.
    virtual int32_t AddMaterial(std::unique_ptr<Material> material);
    virtual void RemoveMaterial(const char* name);
    virtual int32_t RenameMaterial(const char* oldName, const char* newName);
    // RenameMaterial in halves, for renaming many at once: the document's own
    // material of the old name takes the new one (answers whether there was
    // one), and the names the components use follow the renames as
    // RenameMaterial's for each in turn would have them.
    virtual bool RenameOwnMaterial(const char* oldName, const char* newName);
    virtual void RenameUsedMaterials(const MaterialRenames& renames);
    // A project material changed its name; answers how many references followed.
    virtual int GlobalMaterialRenamed(Project* project, const char* oldName, const char* newName);

    // The box (minimum x, y, z, then maximum x, y, z) of the document's
    // contents under the matrix (null: identity); answers how many items gave
    // a box, 0 with the box zeroed when none did.
    virtual int GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2);
    // Has the items check whether their render data must be rebuilt; answers
    // how many must.
    virtual int CheckRenderRebuild();

    // Asks the drawer for the draw passes of the current project's global
    // materials, of the document's own materials and of its items, and
    // stores them as mask A for a hardware drawer, B for a software one.
    virtual void DrawPrePass(Draw3D* drawer);
    // The passes the last DrawPrePass found for a drawer of that kind (hard
    // or soft), with those of the built-in materials meshes may draw in and
    // pass 0: what a view that has just run it puts in its PassContext.
    virtual uint32_t PreparedPasses(Draw3D* drawer) const;
    // Draws the document: pass 30, the drawer's own passes from 0 (those of
    // the context's passes only), pass 31; each pass is set up on the
    // drawer before Draw.
    virtual void DrawInPasses(Draw3D* drawer, PassContext* context, int shadingMode);
    virtual void Draw(Draw3D* drawer, int shadingMode, int pass) = 0;

    virtual void ResolveMaterials(Project* project) = 0;
    virtual void ResolveObjectReferences(Project* project) = 0;
    virtual void ResolveFigureReferences(Project* project) = 0;
    virtual void ResolveSequenceReferences(Project* project) = 0;
    virtual void RenameObjectReference(Project* project, const char* oldName, const char* newName);
    virtual void RenameFigureReference(Project* project, const char* oldName, const char* newName);
    virtual void RenameSequenceReference(Project* project, const char* oldName, const char* newName);
    // Reports references whose target is missing; a document asks the user
    // about each one while *keepAsking is true and clears it when told to stop.
    virtual int ReportMissingReferences(bool* keepAsking) = 0;
    virtual int CountObjectReferences(NamedItem* referenced, bool* ask) = 0;
    virtual int CountMaterialReferences(Material* material, bool* ask) = 0;
    virtual void DropDanglingObjectReferences(Project* project) = 0;
    virtual void DropDanglingFigureReferences(Project* project);
    virtual bool HasSounds();

    // Non-virtual operations.

    // The history to record into, or null when recording is off or suspended.
    UndoList* GetActiveUndoList();
    // Sets the current history aside (kept until the document is destroyed)
    // and starts an empty one. False, with nothing changed, when one is
    // already set aside.
    bool PushUndoList();

    // Replaces (and destroys) the layer table.
    void SetLayerTable(std::unique_ptr<LayerTable> table);
    LayerTable* GetLayerTable() const { return layerTable.get(); }
    // Recomputes the used mask from the layers of every item of the tree.
    void UpdateUsedLayers();
    // Has every item of the tree take its layer's locked and visible states.
    void ApplyLayerTable();
    // False without a table or for a layer outside 0..7.
    bool IsLayerLocked(int32_t layer) const;
    bool IsLayerVisible(int32_t layer) const;
    // The layer new items go on: the table's default layer clamped to 0..7,
    // or 0 without a table.
    int32_t GetNewItemLayer() const;

    // The folder becomes the text without its leading and trailing spaces.
    void SetFolder(const char* text);
    const char* GetFolder() const { return folder.c_str(); }

    int32_t passMaskA = 1;  // draw passes the items need with a hardware drawer
    int32_t passMaskB = 1;  // the same with a software drawer
    int32_t menuId = 0;     // command id of the document's item-menu entry
    int32_t changeCounter = 0;
    bool untouched = false;  // the empty document an editor made, never changed
    bool modified = false;
    std::unique_ptr<UndoList> undoList;
    std::unique_ptr<UndoList> setAsideUndoList;
    bool undoEnabled = false;
    int32_t undoSuspended = 0;  // recording is suspended while not 0
    CustomDrawControl* customDrawControl = nullptr;  // not owned
    AttributeTree attributes;
    std::unique_ptr<LayerTable> layerTable;
    std::string folder;
    int32_t menuPosition = 0;  // inside the folder's submenu; set by the menu builder
};

// The distinct non-empty folder names of a document chain (through the next
// links), in ascending byte order. *count, when given, receives their number.
std::vector<std::string> CollectFolderNames(EditableScreen* first, int32_t* count);
