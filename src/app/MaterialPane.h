// The material pane: the 75-pixel column at the left of the views in the
// object and figure editors. It lists the materials of the edited document
// ("Object") or the project's global materials ("File") as rows of a sample
// sphere over the name, ending with a "New" row; a click selects, a double
// click edits (or creates), a drag or the wheel scrolls and "Apply" hands the
// selected material to the editor (command 922).
//
// The pane shares the frame's window: its rectangle (left, bottom, right,
// top) is in the frame's pixels with y counted up, so top is the pane's top
// edge and rows are laid out downwards from it.
#pragma once

#include "app/BaseWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/Installed.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class Draw3D;
class EditableScreen;
class Material;
class MaterialProperties;
class Project;
class TBBitmap24;
class TextureObject;
class UndoList;

// Layout of the pane, in pixels.
constexpr int32_t kMaterialHeaderHeight = 42;
constexpr int32_t kMaterialRowHeight = 92;
constexpr int32_t kMaterialSampleSize = 65;
// The command the pane's "Apply" sends to the frame.

class MaterialWindow : public WindowObject {
public:
    MaterialWindow(plat::Window* window, TopLevelWindow* owner);
    ~MaterialWindow() override;
    const char* GetClassName() const override { return "MaterialWindow"; }

    // The project shown: the one the frame set, else the current one.
    Project* GetProject() const;
    // The document whose materials the "Object" list shows; may be null.
    EditableScreen* EditedDocument() const;
    // The editor mode owning the edited document (1 object, 4 figure).
    int32_t EditorMode() const;
    // The head of the shown list (null for an empty one).
    Material* ListHead() const;

    int32_t CountMaterials();
    bool GetSelection(int32_t* row, Material** head);
    // The material at the selected row; null on the "New" row or an empty list.
    Material* GetSelectedMaterial();
    // The row at pane height y (frame pixels, y up); count is the "New" row;
    // -1 over the header or past the "New" row.
    int32_t RowAtPoint(int32_t y) const;
    // Clamped to 0 .. count * 92; answers the stored offset.
    int32_t SetScroll(int32_t offset);
    bool EnsureRowVisible(int32_t row);

    // The shown list takes the material (a global one of the same name is
    // replaced). Answers its row, -1 when it is not in the list afterwards.
    int32_t AddMaterial(Material* material);
    // Records the deletion in the undo list when there is one (never
    // appending to a missing list), then removes the material. Answers its
    // row afterwards, -1 when it is gone.
    int32_t DeleteMaterial(Material* material, UndoList* undo);
    // Edits the material at the row, or creates one for the "New" row.
    void EditMaterialAt(Material* head, int32_t row);

    void Draw(Draw3D* context, int flag) override;
    void DrawList(Draw3D* context);
    void DrawHeader(Draw3D* context, int32_t* y);
    void DrawRow(Draw3D* context, int32_t rowTop, bool selected, Material* material);
    void DrawRowByIndex(Draw3D* context, int32_t row, bool selected);

    int32_t KxWinProc(WinEvent* event) override;
    void Update() override;

    void MouseDown(int32_t x, int32_t y, int32_t button);
    void ClickList(int32_t x, int32_t y, int32_t button);
    void ClickApply();
    void DoubleClick(int32_t x, int32_t y);
    void MouseWheel(int32_t steps);

    // The sample image of a material, rendered when missing or out of date.
    const TBBitmap24* SampleOf(Material* material);

    Project* project = nullptr;
    bool objectList = true;  // false: the project's global ("File") list
    int32_t fileSelection = 0, objectSelection = 0;
    int32_t fileCount = 0, objectCount = 0;
    int32_t scroll = 0;
    int32_t paneWidth = 75;
    bool applyPressed = false;
    TopLevelWindow* frame = nullptr;

private:
    struct Sample {
        std::unique_ptr<TBBitmap24> image;
        uint32_t scheme = 0xFFFFFFFF;
    };
    // Kept by material; a material whose address is reused comes back with
    // its out-of-date flag set, so its sample is rendered again.
    std::unordered_map<const Material*, Sample> samples;
    int32_t& Selection() { return objectList ? objectSelection : fileSelection; }
};

// The material the pane asked to apply with the ticket that command 922
// carries, looked up by name in its list now; null when the ticket is not the
// latest or the material is gone.
Material* TakeAppliedMaterial(intptr_t ticket, bool* global);
// Kept for command 922: the list and name of the material to apply; answers
// the ticket to send.
intptr_t OfferAppliedMaterial(bool global, const std::string& name);

// A sphere in the material rendered by the first renderer over the scheme's
// button colour, 65 by 65 pixels; the material's sample is then up to date.
// Null, the sample left out of date, when no renderer is listed or another
// render runs. The renderer chosen by the user is current again afterwards.
std::unique_ptr<TBBitmap24> RenderMaterialSample(Material* material);
// The same sphere in a default material with the texture on its diffuse
// channel, and in a material of a copy of the properties.
std::unique_ptr<TBBitmap24> RenderTextureSample(TextureObject* texture);
std::unique_ptr<TBBitmap24> RenderPropertiesSample(const MaterialProperties& properties);

// The material dialog the pane opens on a double-clicked row: 1 on OK, with
// the material edited, renamed set when its name changed (oldName the name
// before) and, with a delete output, the user's Delete answering 1 and
// setting it; nameList is the list a new name must not clash with. The
// dialogs live above the shell: start-up installs theirs; the base shows
// nothing and answers Cancel (2).
class MaterialDialogRunner {
public:
    virtual ~MaterialDialogRunner() = default;
    virtual int Run(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                    Material* nameList);
};
extern Installed<MaterialDialogRunner> theMaterialDialog;

// Sends command 11300 with the parameter to the frame's material pane.
void NotifyMaterialPane(int32_t parameter);
// Installs the pane's hooks in the material undo records and the project.
void ConnectMaterialPane();
