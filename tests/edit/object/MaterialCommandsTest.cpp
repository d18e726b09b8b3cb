// The object editor's material commands (copy, paste, delete unreferenced,
// apply, Texture UV) and the Texture UV tool's drags.
#include "edit/base/EditorPaneFixture.h"

#include "app/MaterialPane.h"
#include "app/MouseDrag.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "edit/object/TexturePlacementTool.h"
#include "model/UndoMaterial.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/Clipboard.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "mesh/TexGen.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/Input.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using plat::DialogAction;

// Flattens the linked list in list order and keeps duplicates, so comparing against {"brick"} also
// proves there is no second entry of that name. A null head gives an empty vector.
std::vector<std::string> Names(const Material* head)
{
    std::vector<std::string> out;
    for (const Material* m = head; m; m = m->next) out.push_back(m->name);
    return out;
}

// The name of the newest closed step, "(open)" inside one.
std::string NewestStepName(const Object& object)
{
    // The cast below holds only for a checkpoint, so any other record, and an empty list, is
    // answered with "(open)" first.
    UndoObj* current = object.undoList ? object.undoList->current : nullptr;
    if (!current || !current->IsCheckpoint()) return "(open)";
    return static_cast<UndoCheckpoint*>(current)->name;
}

// The object editor on a 800 x 600 front pane, 10 pixels a unit, editing an
// object of the current project.
class MaterialCommands : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        project.currentObject = &object;
        project.editedScreen = &object;
        project.editorMode = EDITOR_OBJECT;
        // CurrentProject is a global, so its old value is kept before it is overwritten and
        // TearDown puts it back for the tests that follow.
        keptProject = CurrentProject;
        CurrentProject = &project;
        editor->project = &project;
        theMaterialUndoServices.Install(&recording);
        // The vector is static and outlives a single test, so notices left by the test before are
        // dropped here.
        notices.clear();
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture. It has to be taken out while it still exists,
        // or the global services would point at a destroyed object.
        theMaterialUndoServices.Install(nullptr);
        // The clipboard is shared by the tests as well. The empty-clipboard test holds in any
        // order only because each test clears it on the way out.
        SetMaterialClipboard(nullptr);
        editor->project = nullptr;
        CurrentProject = keptProject;
        project.currentObject = project.editedScreen = nullptr;
        EditorPaneTest::TearDown();
    }
    MeshCom* AddMeshBox(const char* name, bool selected = true)
    {
        // The rebuild comes before the move, so that the box receives a finished mesh. After the
        // move the box owns it and the temporary shape can go.
        TestShape shape(SHAPE_CUBE, 1.0f);
        shape.RebuildIfNeeded();
        auto* box = new MeshCom();
        box->SetName(name);
        box->mesh = std::move(shape.mesh);
        object.AddComponent(box);
        if (selected) box->Select();
        return box;
    }
    // Has to be called before the command: the dialog runs inside the command and takes its
    // actions from this queue.
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }
    // Fills the message queue with a whole drag in advance, because MouseDown follows the drag
    // itself and returns only when it is over. The caller gives y counted upward, while window
    // messages count it downward, hence the flip: with a graphicsHeight of 600, y 300 is posted as
    // 299.
    void PostDrag(uint32_t move, uint32_t up, uintptr_t held, int x, int y, int dx, int dy)
    {
        auto post = [&](uint32_t m, int px, int py) {
            plat::PostMessage(graphics->GetHwnd(), m, held, plat::MakeLParam(px, frame->graphicsHeight - 1 - py));
        };
        // Multiplying before dividing makes the last step land exactly on the end point: a dx of
        // -100 gives -25, -50, -75 and -100. The release is then posted at the same place.
        for (int step = 1; step <= 4; step++) post(move, x + dx * step / 4, y + dy * step / 4);
        post(up, x + dx, y + dy);
    }
    // Hands the command straight to the material handler and returns its answer. The parameter
    // travels in the event's extra field, which is how an apply command carries its ticket.
    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return editor->HandleMaterialCommand(id, &event);
    }

    // Static because the nested recorder has no pointer to the fixture that holds it.
    static inline std::vector<int32_t> notices;
    // Tells what the steps send the pane; draws nothing.
    struct RecordingNotices : MaterialUndoServices {
        void NotifyMaterialPane(int32_t p) override { notices.push_back(p); }
    } recording;
    Project project;
    Project* keptProject = nullptr;
};

// ---- Paste ----

TEST_F(MaterialCommands, PasteWithAnEmptyClipboardOnlyTellsSo)
{
    // The command counts as handled even though nothing is pasted. With current still equal to
    // head, no undo step was left behind.
    EXPECT_EQ(Command(CMD_EDIT_PASTE_SPECIAL), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "error: IDM_EDIT_PASTE_SPECIAL - No material on clipboard");
    EXPECT_EQ(object.undoList->current, object.undoList->head);
}

// A pasted global material whose name is taken replaces the old one; Undo
// must bring the old one back, not leave the name missing.
TEST_F(MaterialCommands, PasteOverAGlobalNameIsUndoneToTheOriginal)
{
    auto* old = new Material("brick");
    old->front->diffuseColor = {10, 20, 30, 255};
    AddMaterialToList(project.globalMaterials, old);
    Material copied("brick");
    copied.front->diffuseColor = {200, 100, 50, 255};
    SetMaterialClipboard(&copied);
    // Points the pane at the project's global materials instead of the object's own.
    frame->materials()->objectList = false;

    // The dialog refuses a taken name, so the add is driven directly.
    editor->BeginUndo("paste material");
    // A clone goes into the list, since the material named copied is a local of this test.
    editor->AddPastedMaterial(copied.Clone(), true, false, "");
    editor->EndUndo();
    ASSERT_EQ(Names(project.globalMaterials), std::vector<std::string>{"brick"});
    EXPECT_EQ(project.globalMaterials->front->diffuseColor.r, 200);

    ASSERT_TRUE(object.undoList->Undo(&project));
    ASSERT_EQ(Names(project.globalMaterials), std::vector<std::string>{"brick"});
    EXPECT_EQ(project.globalMaterials->front->diffuseColor.r, 10);
    ASSERT_TRUE(object.undoList->Redo(&project));
    ASSERT_EQ(Names(project.globalMaterials), std::vector<std::string>{"brick"});
    EXPECT_EQ(project.globalMaterials->front->diffuseColor.r, 200);
    // Removing the old material and adding the new one form a single step, so nothing is left to
    // redo after the first Redo.
    EXPECT_FALSE(object.undoList->Redo(&project));
}

TEST_F(MaterialCommands, PasteIntoTheObjectAndCancel)
{
    Material copied("glass");
    SetMaterialClipboard(&copied);
    frame->materials()->objectList = true;
    // Button 2 cancels and button 1, used further down, accepts. The cancelled round runs first,
    // so the list is still empty when it is checked.
    Script({DialogAction::PressButton(2)});
    Command(CMD_EDIT_PASTE_SPECIAL);
    EXPECT_TRUE(Names(object.GetMaterials()).empty());

    Script({DialogAction::PressButton(1)});
    Command(CMD_EDIT_PASTE_SPECIAL);
    EXPECT_EQ(Names(object.GetMaterials()), std::vector<std::string>{"glass"});
    ASSERT_TRUE(object.undoList->Undo(&project));
    EXPECT_TRUE(Names(object.GetMaterials()).empty());
}

// ---- Undo of a global add tells the pane ----

TEST_F(MaterialCommands, UndoingAGlobalAddSendsThePaneItsCommand)
{
    // The recorder from SetUp has to go, since this test wants the notice to reach the real pane.
    theMaterialUndoServices.Install(nullptr);
    ConnectMaterialPane();
    MaterialWindow* materials = frame->materials();
    materials->objectList = true;
    materials->fileSelection = 3;
    Material copied("glass");
    SetMaterialClipboard(&copied);
    materials->objectList = false;
    Script({DialogAction::PressButton(1)});
    Command(CMD_EDIT_PASTE_SPECIAL);
    // Switched to the object list, with row 3 still chosen, so that both values checked after the
    // undo must have been changed by the notice and cannot pass by having been right already.
    materials->objectList = true;
    ASSERT_TRUE(object.undoList->Undo(&project));
    // 0x1FFFF: the File list, no row.
    EXPECT_FALSE(materials->objectList);
    EXPECT_EQ(materials->fileSelection, 0);
    EXPECT_TRUE(Names(project.globalMaterials).empty());
}

// ---- Delete unreferenced ----

TEST_F(MaterialCommands, DeleteUnreferencedMaterials)
{
    MeshCom* box = AddMeshBox("box");
    object.AddMaterial(std::make_unique<Material>("used"));
    object.AddMaterial(std::make_unique<Material>("spare1"));
    object.AddMaterial(std::make_unique<Material>("spare2"));
    // The box refers to one of the three materials, which leaves exactly two for the command to
    // count.
    box->SetMaterial(object.FindMaterial("used"), nullptr, false);

    Answer(plat::IDNO);
    Command(CMD_EDIT_DELETE_UNREFERENCED_MATERIALS);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("There are 2 unreferenced materials"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("Do you want to delete them?"), std::string::npos);
    EXPECT_EQ(Names(object.GetMaterials()).size(), 3u);

    Answer(plat::IDYES);
    // Both spare materials go in one step: a single Undo takes the list from one back to three.
    Command(CMD_EDIT_DELETE_UNREFERENCED_MATERIALS);
    EXPECT_EQ(Names(object.GetMaterials()), std::vector<std::string>{"used"});
    ASSERT_TRUE(object.undoList->Undo(&project));
    EXPECT_EQ(Names(object.GetMaterials()).size(), 3u);

    // With every material in use nothing is asked.
    ASSERT_TRUE(object.undoList->Redo(&project));
    // Boxes() still holds the two earlier questions, so the test compares the count before and
    // after and does not expect zero.
    const size_t asked = Boxes().size();
    Command(CMD_EDIT_DELETE_UNREFERENCED_MATERIALS);
    EXPECT_EQ(Boxes().size(), asked);
}

// ---- Apply ----

TEST_F(MaterialCommands, ApplyLooksTheMaterialUpWhenHandled)
{
    MeshCom* box = AddMeshBox("box");
    object.AddMaterial(std::make_unique<Material>("red"));
    // The ticket stands for an offer and not for a material pointer. The handler finds the
    // material by name when the command arrives, so a material deleted in between is simply not
    // found.
    const intptr_t ticket = OfferAppliedMaterial(false, "red");
    EXPECT_EQ(Command(CMD_APPLY_MATERIAL, ticket), 1);
    ASSERT_NE(box->material, nullptr);
    EXPECT_EQ(box->material->name, "red");
    EXPECT_EQ(NewestStepName(object), "apply material");

    // Deleted between the press and the command: nothing is applied, nothing
    // dangles.
    object.AddMaterial(std::make_unique<Material>("blue"));
    const intptr_t stale = OfferAppliedMaterial(false, "blue");
    object.RemoveMaterial("blue");
    Material* before = box->material;
    Command(CMD_APPLY_MATERIAL, stale);
    EXPECT_EQ(box->material, before);
    // An old ticket names nothing.
    object.AddMaterial(std::make_unique<Material>("green"));
    box->SetMaterial(object.FindMaterial("green"), nullptr, false);
    // "red" is still in the object, but the later offer of "blue" has replaced this ticket. The
    // box was given green first, so a wrongly honoured ticket would show.
    Command(CMD_APPLY_MATERIAL, ticket);
    EXPECT_EQ(box->material->name, "green");
}

// ---- Texture UV command ----

TEST_F(MaterialCommands, TextureUVAsksPerCandidate)
{
    MeshCom* first = AddMeshBox("first");
    MeshCom* second = AddMeshBox("second");
    // Both boxes are selected and lack a generator, so each raises its own question. The answers
    // are used up in order: No for the first box, Yes for the second, which then becomes the
    // tool's target.
    Answer(plat::IDNO);
    Answer(plat::IDYES);
    Command(CMD_TOOL_TEXTURE_UV);
    EXPECT_FALSE(first->HasTexGen());
    EXPECT_TRUE(second->HasTexGen());
    EXPECT_EQ(editor->tool, ToolTextureUV);
    EXPECT_EQ(editor->texGenTarget, second);
    ASSERT_TRUE(object.undoList->Undo(&project));
    EXPECT_FALSE(second->HasTexGen());

    // Nothing suitable selected: back to the Select tool.
    first->Deselect();
    second->Deselect();
    Command(CMD_TOOL_TEXTURE_UV);
    EXPECT_EQ(editor->tool, ToolSelect);
}

// ---- The Texture UV tool ----

class TextureUVTool : public MaterialCommands {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the box is added to the object it prepares.
        MaterialCommands::SetUp();
        box = AddMeshBox("box");
        TexGen generator;
        TexGen::FitToComponent(box, Float4x4{}, &generator);
        generator.scaleU = generator.scaleV = 4.0f;
        generator.enabled = true;
        // The scales were changed after the fit, so the matrices must be brought up to date before
        // the generator is stored and used to project the coordinates.
        generator.UpdateMatrices();
        box->SetTexGen(&generator);
        box->ProjectTextureCoordinates(&generator, &object, nullptr, 1);
        editor->SelectTool(ToolTextureUV, true);
        // The tests ask HitArcRotateGuide for zones, so the guide is laid out here, after the tool
        // is chosen.
        pane->LayOutArcRotateGuide();
    }
    // Returns copies, so a list taken before a drag stays as it was while the mesh changes.
    std::vector<Point2> TexCoords() const
    {
        std::vector<Point2> out;
        for (int i = 0; i < box->mesh->texCoordCount; i++) {
            Point2 uv;
            box->mesh->GetTexCoord(i, uv);
            out.push_back(uv);
        }
        return out;
    }
    TexGen Generator()
    {
        TexGen g;
        box->GetTexGen(&g);
        return g;
    }
    MeshCom* box = nullptr;
};

TEST_F(TextureUVTool, MiddleDragInsideTheCircleScalesU)
{
    const std::vector<Point2> before = TexCoords();
    // The expected factors fit 200 / (200 - dx): -100 gives 200/300, so scaleU goes from 4 to
    // about 2.67, and 100 gives 200/100, so it goes to 8.
    struct Case {
        int dx;
        float factor;  // of scaleU
    } cases[] = {{-100, 2.0f / 3.0f}, {100, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        // Each case starts with an empty list, so the step name and the Undo below belong to this
        // drag alone.
        object.undoList->Clear();
        // Kept to check that the box still has its own mesh object after the drag, with only the
        // contents changed.
        const SimpleSolid* own = box->mesh.get();
        // Zone 0 is the inside of the circle. The press is at the middle of the 800 x 600 pane.
        ASSERT_EQ(pane->HitArcRotateGuide(400, 300), 0);
        PostDrag(plat::WM_MOUSEMOVE, plat::WM_MBUTTONUP, plat::MK_MBUTTON, 400, 300, c.dx, 0);
        EXPECT_EQ(editor->MouseDown(pane, 400, 300, 2, true), 1);
        EXPECT_NEAR(Generator().scaleU, 4.0f * c.factor, 1e-3f);
        EXPECT_NEAR(Generator().scaleV, 4.0f, 1e-4f);
        EXPECT_EQ(box->mesh.get(), own);
        EXPECT_EQ(NewestStepName(object), "edit texture coords");
        EXPECT_NE(TexCoords(), before);

        ASSERT_TRUE(object.undoList->Undo(&project));
        EXPECT_NEAR(Generator().scaleU, 4.0f, 1e-4f);
        EXPECT_EQ(TexCoords(), before);
    }
}

TEST_F(TextureUVTool, ReleaseOutsideOrAClickChangesNothing)
{
    const std::vector<Point2> before = TexCoords();
    const SimpleSolid* own = box->mesh.get();
    // 400 + 500 is 900, beyond the pane's 800 pixels, so the release falls outside and the drag is
    // dropped. The second drag never leaves the press point.
    PostDrag(plat::WM_MOUSEMOVE, plat::WM_MBUTTONUP, plat::MK_MBUTTON, 400, 300, 500, 0);
    editor->MouseDown(pane, 400, 300, 2, true);
    PostDrag(plat::WM_MOUSEMOVE, plat::WM_MBUTTONUP, plat::MK_MBUTTON, 400, 300, 0, 0);
    editor->MouseDown(pane, 400, 300, 2, true);
    EXPECT_NEAR(Generator().scaleU, 4.0f, 1e-5f);
    EXPECT_EQ(box->mesh.get(), own);
    EXPECT_EQ(TexCoords(), before);
    EXPECT_EQ(object.undoList->current, object.undoList->head);
}

// The drag's steps, straight on the callback: each starts from the press.
TEST_F(TextureUVTool, DragStepsByZoneAndButton)
{
    // Zones: 0 inside the circle, 1 the side handle, 2 the top handle, 3 outside. With 200 / (200
    // - d), a d of -100 divides the scale by 1.5, and 198 gives 200/2, so 4 becomes 400. Outside
    // the circle only dx counts: the dy of 50 leaves no trace in the result.
    struct Case {
        const char* name;
        int zone, button, dx, dy;
        float scaleU, scaleV;
    } cases[] = {
        {"side handle: only u", 1, 2, -100, -100, 4.0f / 1.5f, 4.0f},
        {"top handle: only v", 2, 2, -100, -100, 4.0f, 4.0f / 1.5f},
        {"outside: both alike", 3, 2, -100, 50, 4.0f / 1.5f, 4.0f / 1.5f},
        {"198 to the right: a hundredfold", 0, 2, 198, 0, 400.0f, 4.0f},
        {"back at the press: as at the press", 0, 2, 0, 0, 4.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureUV3DCB cb;
        cb.editor = editor;
        cb.view = pane;
        cb.object = &object;
        cb.guideZone = c.zone;
        cb.Begin(c.button);
        cb.Press(400, 300);
        // A detour before the real position. If steps added up instead of starting from the press,
        // its 37 and 11 pixels would show in the scales.
        cb.Drag(400 + 37, 300 + 11);
        cb.Drag(400 + c.dx, 300 + c.dy);
        EXPECT_NEAR(cb.workingTexGen.scaleU, c.scaleU, 1e-2f);
        EXPECT_NEAR(cb.workingTexGen.scaleV, c.scaleV, 1e-2f);
        cb.Finish();
        // The drag changed only workingTexGen. The box's own generator is still at 4 after Finish.
        EXPECT_NEAR(Generator().scaleU, 4.0f, 1e-5f);
    }
}

TEST_F(TextureUVTool, LeftDragOutsideTurnsAboutTheViewDirection)
{
    TextureUV3DCB cb;
    cb.editor = editor;
    cb.view = pane;
    cb.object = &object;
    cb.guideZone = 3;
    cb.Begin(1);
    cb.Press(400, 300);
    // 90 pixels give the right angle checked below, which is one degree a pixel.
    cb.Drag(400 - 90, 300 + 40);  // vertical motion does nothing outside
    const Point3 up = cb.workingTexGen.up;
    const Point3 start = cb.startTexGen.up;
    EXPECT_NEAR(up.x * start.x + up.y * start.y + up.z * start.z, 0.0f, 1e-3f);  // a right angle
    // The front view looks along z, so a turn about that direction leaves the z part of forward
    // alone.
    EXPECT_NEAR(cb.workingTexGen.forward.z, cb.startTexGen.forward.z, 1e-3f);
    cb.Finish();
}

} // namespace
