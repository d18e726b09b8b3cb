// Every property dialog of the object editor opened in the running program
// from where a user opens it: a double click on a component of each kind, on
// a path's knot and segment, on a point, an edge and a face in Point Edit, and
// the commands of the Build and Edit menus. Each dialog must come up on the
// screen; with KX_SCREENSHOT_DIR set it is photographed, then cancelled.
#include "FltkShellFixture.h"

#include "anim/curves/Bezier.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "app/EditMode.h"
#include "edit/figure/EditFigure.h"
#include "model/GroupCom.h"
#include "model/Modifier.h"
#include "model/ModifierCom.h"
#include "model/ParametericPlugInCom.h"
#include "model/PlugInShapes.h"
#include "dialogs/MeshDialogs.h"
#include "edit/object/Edit3D.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "model/ImageCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "model/TextCom.h"
#include "platform/DialogTemplate.h"
#include "support/MeshFixtures.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kPartsProject = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "parts"
  textcom { name { "sign" } base { origin { (20 -50 0) } orientation { (0 0 0 1) } } string { L"Ok" } typeface { "Sans" } size { 40 } }
}
)";

class FltkPropertyDialogs : public FltkShellTest {
protected:
    // Runs the user's xdotool words (the double click, or nothing when the
    // command opens the dialog), waits for the dialog of the template,
    // photographs it and presses its Cancel: true when it came up.
    bool Photograph(const char* templateName, const char* shot, const std::string& opening,
                    const std::function<void()>& command = nullptr)
    {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(templateName);
        if (!t) return false;
        const std::string seen = marks + "/" + shot;
        std::filesystem::remove(seen);
        ScriptedUser user(300, (opening.empty() ? "" : opening + " && ") + FindWindowWithCaption(t->caption.c_str()) +
                                   " >/dev/null && touch '" + seen + "' && sleep 0.8 && " + ScreenshotCommand(shot) +
                                   " && " + FindWindowWithCaption(t->caption.c_str()) +
                                   ClickOnControl(templateName, 2));
        if (command) command();
        PumpFor(30000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(400);
        return std::filesystem::exists(seen);
    }
    // Double-clicks the world point with the component the only one selected.
    bool DoubleClickOn(ComRec* component, const Point3& at, const char* templateName, const char* shot)
    {
        if (component) {
            object->DeselectAll();
            component->Select();
        }
        theFrame->DrawGraphicsWindows(0);
        PumpFor(300);
        return Photograph(templateName, shot,
                          "xdotool mousemove " + At(at) + " sleep 0.3 click --repeat 2 --delay 80 1");
    }
    bool Command(int id, const char* templateName, const char* shot)
    {
        return Photograph(templateName, shot, "",
                          [id] { plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, id, 0); });
    }
    // Puts the component where the test double-clicks and hides the one before.
    template <typename T> T* Add(T* component)
    {
        if (shown) shown->hidden = 1;
        component->SetName(("part" + std::to_string(++added)).c_str());
        object->AddComponent(component);
        shown = component;
        return component;
    }

    Object* object = nullptr;
    ComRec* shown = nullptr;
    int added = 0;
    std::string marks;
};

} // namespace

TEST_F(FltkPropertyDialogs, EveryDialogOpensWhereTheUserOpensIt)
{
    ASSERT_TRUE(StartProgram());
    marks = MakeTempFolder();
    ASSERT_NE(OpenInObjectEditor(kPartsProject, "parts.vqm"), nullptr);
    Edit3D* editor = ObjectEditorInFrontView();
    ASSERT_NE(editor, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->UpdateMatrices();
    object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* text = dynamic_cast<TextCom*>(object->container.components.Find("sign"));
    ASSERT_NE(text, nullptr);
    shown = text;
    object->DeselectAll();
    text->Select();
    EXPECT_TRUE(DoubleClickOn(text, {22.2f, -34.6f, 0}, "EditTextCom", "dialog-text"));

    auto* sphere = Add(new SphereCom());
    sphere->diameter = 40;
    EXPECT_TRUE(DoubleClickOn(sphere, {0, 0, 0}, "EditSphere", "dialog-sphere"));
    auto* cube = Add(new CubeCom());
    cube->SetSize(40, 40, 40);
    EXPECT_TRUE(DoubleClickOn(cube, {0, 0, 0}, "EditCube", "dialog-cube"));
    auto* cylinder = Add(new CylinderCom());
    cylinder->diameter = cylinder->topDiameter = 30;
    cylinder->SetLength(40);
    EXPECT_TRUE(DoubleClickOn(cylinder, {0, 20, 0}, "EditCylinder", "dialog-cylinder"));
    auto* image = Add(new ImageCom());
    image->width = image->height = 60;
    EXPECT_TRUE(DoubleClickOn(image, {0, 0, 0}, "EditImage", "dialog-image"));

    auto* mesh = Add(new MeshCom());
    std::unique_ptr<SimpleSolid> box = MakeCube();
    for (int p = 0; p < box->pointCount; p++) box->points[p] = box->points[p] * 40.0f;
    box->ComputeBounds();
    mesh->SetMeshPointer(box.release());
    EXPECT_TRUE(DoubleClickOn(mesh, {0, 0, 0}, "EditMesh", "dialog-mesh"));
    // The mesh selected: Build > Mirror and Smooth.
    EXPECT_TRUE(Command(CMD_BUILD_MIRROR_IMAGE, "EditMirror", "dialog-mirror"));
    EXPECT_TRUE(Command(CMD_BUILD_SMOOTH_OBJECT, "EditSmooth", "dialog-smooth"));
    EXPECT_TRUE(Command(CMD_BUILD_EXTRUDE, "EditExtrude", "dialog-extrude"));

    // Point Edit on the mesh: a point, an edge and a face.
    const FacingOptions savedFacing = Facing;
    const MeshDrawFlags savedFlags = theMeshDrawFlags;
    Facing.selectBackFacing = Facing.selectFrontFacing = 1;
    theMeshDrawFlags.pointsShown = true;
    editor->SetMode(MODE_POINT_EDIT, 1);
    editor->SelectTool(ToolSelect, 1);
    SimpleSolid* solid = mesh->mesh.get();
    Point3 corner, end;
    SetComponentSelectMask(1);
    ASSERT_TRUE(solid->GetPoint(0, corner));
    EXPECT_TRUE(DoubleClickOn(nullptr, corner, "EditPointProperties", "dialog-point"));
    SetComponentSelectMask(2);
    ASSERT_TRUE(solid->GetPoint(solid->edges[1].p, corner));
    ASSERT_TRUE(solid->GetPoint(solid->edges[1].q, end));
    EXPECT_TRUE(DoubleClickOn(nullptr, (corner + end) * 0.5f, "EditEdgeProperties", "dialog-edge"));
    SetComponentSelectMask(4);
    EXPECT_TRUE(DoubleClickOn(nullptr, {0, 0, 0}, "EditFaceProperties", "dialog-face"));
    EXPECT_TRUE(Command(CMD_SELECT_BY_MATERIAL, "SelectByMaterial", "dialog-select-by-material"));
    mesh->mesh->SelectAllFaces();
    EXPECT_TRUE(Command(CMD_EDIT_FLATTEN, "EditFlatten", "dialog-flatten"));
    SetComponentSelectMask(7);
    Facing = savedFacing;
    theMeshDrawFlags = savedFlags;

    // A path: its dialog in Edit mode; its knots and segments with a path tool.
    editor->SetMode(MODE_EDIT, 1);
    editor->SelectTool(ToolSelect, 1);
    auto* path = Add(new PathCom());
    path->AddKnot(0, {-40, 0, 0});
    path->AddKnot(0, {40, 0, 0});
    path->RecomputeSplines(-1);
    EXPECT_TRUE(DoubleClickOn(path, {0, 0, 0}, "EditPathCom", "dialog-path"));
    EXPECT_TRUE(Command(CMD_BUILD_LATHE, "EditLathe", "dialog-lathe"));
    editor->SelectTool(ToolStraightPath, 1);
    EXPECT_TRUE(DoubleClickOn(path, {40, 0, 0}, "EditKnot", "dialog-knot"));
    EXPECT_TRUE(DoubleClickOn(path, {-10, 0, 0}, "EditKnotSegment", "dialog-segment"));
    editor->SelectTool(ToolSelect, 1);

    // A group of two cubes, a modifier, and a plug-in shape whose script is
    // not installed (it stands as the 2 x 2 x 2 marker cube, told once).
    auto* group = Add(new GroupCom());
    for (float x : {-15.0f, 15.0f}) {
        auto* member = new CubeCom();
        member->SetSize(20, 20, 20);
        member->base.origin = {x, 0, 0};
        object->AddComponent(member);
        object->MoveComponentIntoGroup(member, group);
    }
    EXPECT_TRUE(DoubleClickOn(group, {15, 0, 0}, "EditGroupCom", "dialog-group"));
    auto* modifier = Add(new ModifierCom());
    modifier->SetModifier(CreateModifier(FindModifierKind("taper")));
    modifier->SetDiameter(40);
    modifier->SetLength(40);
    EXPECT_TRUE(DoubleClickOn(modifier, {0, 0, 0}, "EditModifier", "dialog-modifier"));
    // The plug-in's script stands in a builder of the test's: a flat quad.
    class QuadBuilder : public PlugInShapeBuilder {
    public:
        bool HasScript(const char*) override { return true; }
        PlugInRun RunScript(ParametericPlugInCom*, std::unique_ptr<MeshCom>) override
        {
            PlugInRun run;
            run.found = true;
            run.mesh = MakeGrid(1, 1);
            for (int p = 0; p < run.mesh->pointCount; p++) run.mesh->points[p] = run.mesh->points[p] * 40.0f;
            run.mesh->ComputeBounds();
            return run;
        }
    } quads;
    PlugInShapeBuilder* savedBuilder = thePlugInShapeBuilder.Install(&quads);
    auto* plugIn = Add(new ParametericPlugInCom("gear"));
    IntParameter teeth("teeth");
    teeth.minimum = 3;
    teeth.maximum = 64;
    teeth.value = 12;
    plugIn->AddParameter(teeth);
    plugIn->RebuildIfNeeded();
    EXPECT_TRUE(DoubleClickOn(plugIn, {0, 0, 0}, "EditParametericPlugIn", "dialog-plugin"));
    object->DeleteComponent(plugIn);
    thePlugInShapeBuilder.Install(savedBuilder);
}

// A figure's named object (an instance of another object on a bone): its
// dialog opens on a double click in the figure editor.
TEST_F(FltkPropertyDialogs, TheNamedObjectDialogOpensInTheFigureEditor)
{
    constexpr const char* kSleeve = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "box"
  cube { name { "cube" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 10 10 10 } }
}
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      namedobject { "box" name { "sleeve" } }
    }
  }
}
)";
    ASSERT_TRUE(StartProgram());
    marks = MakeTempFolder();
    ASSERT_NE(OpenInObjectEditor(kSleeve, "sleeve.vqm"), nullptr);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_FIGURE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditFigure*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Bone* upper = editor->figure ? editor->figure->FindBone("upper") : nullptr;
    ASSERT_NE(upper, nullptr);
    auto* sleeve = dynamic_cast<NamedObjectCom*>(upper->components);
    ASSERT_NE(sleeve, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(80.0f);
    pane->SetCenter({0, 0, 0});
    pane->SetEye({0, 0, 500});
    pane->UpdateMatrices();
    sleeve->Select();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    EXPECT_TRUE(Photograph("EditNamedCom", "dialog-named-object",
                           "xdotool mousemove " + At({3.5f, -3.5f, 0}) + " sleep 0.3 click --repeat 2 --delay 80 1"));
}

// The mesh dialog on a mesh of 10^5 faces: the time from the launcher's call
// until the dialog is filled (its statistics counted) and until its window
// is up and handling events. Printed for the performance notes; the bound
// here is loose enough for a sanitizer build.
TEST_F(FltkPropertyDialogs, TheMeshDialogOpensQuicklyOnALargeMesh)
{
    ASSERT_TRUE(StartProgram());
    using Clock = std::chrono::steady_clock;
    class TimedMeshDialog : public MeshDialog {
    public:
        using MeshDialog::MeshDialog;
        int32_t HandleEvent(WinEvent* event) override
        {
            const int32_t result = MeshDialog::HandleEvent(event);
            if (event && event->kind == WE_INIT_DIALOG) filled = Clock::now();
            else if (filled != Clock::time_point{} && running == Clock::time_point{}) running = Clock::now();
            return result;
        }
        Clock::time_point filled{}, running{};
    };
    MeshCom mesh;
    mesh.SetName("big");
    mesh.SetMeshPointer(MakeGrid(317, 316).release());
    ASSERT_GE(mesh.mesh->faceCount, 100000);
    const plat::DialogTemplate* t = plat::FindDialogTemplate("EditMesh");
    ASSERT_NE(t, nullptr);
    double filledMs = 0, runningMs = 0;
    for (int run = 0; run < 3; run++) {
        TimedMeshDialog dialog(&mesh);
        ScriptedUser user(0, FindWindowWithCaption(t->caption.c_str()) + " >/dev/null && sleep 0.3 && " +
                                 FindWindowWithCaption(t->caption.c_str()) + ClickOnControl("EditMesh", 2));
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(RunComRecDialog(dialog), DIALOG_CANCEL);
        user.Finish();
        auto ms = [&](Clock::time_point end) { return std::chrono::duration<double, std::milli>(end - start).count(); };
        // The best of three runs, as the other timings of the program are taken.
        if (run == 0 || ms(dialog.filled) < filledMs) filledMs = ms(dialog.filled);
        if (run == 0 || ms(dialog.running) < runningMs) runningMs = ms(dialog.running);
    }
    std::printf("mesh dialog on %d faces: filled after %.1f ms, running after %.1f ms\n", mesh.mesh->faceCount,
                filledMs, runningMs);
    RecordProperty("filled_ms", std::to_string(filledMs));
    RecordProperty("running_ms", std::to_string(runningMs));
    EXPECT_LT(runningMs, 1000.0);
}
