// The component property dialogs, run headless by a script of the user's
// actions: each template holds what its procedure uses, the fields show the
// component, a field edits it live when it loses the focus, OK checks and
// keeps, Cancel puts back what was shown at opening, and an OK through the
// component's EditProperties is one undo step.
#include "anim/curves/Bezier.h"
#include "DialogScriptFixture.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/EditUVDialog.h"
#include "dialogs/GroupComDialog.h"
#include "dialogs/ImageDialog.h"
#include "dialogs/MeshDialogs.h"
#include "dialogs/ModifierComDialog.h"
#include "dialogs/NamedComDialog.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "dialogs/PathComDialog.h"
#include "dialogs/PrimitiveDialogs.h"
#include "dialogs/TextComDialog.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentContainer.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/GroupCom.h"
#include "model/ImageCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Modifier.h"
#include "model/Object.h"
#include "model/ModifierCom.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "mesh/TexGen.h"
#include "model/TextCom.h"
#include "model/UndoList.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Plays scripted user actions through each component dialog and checks the component while the
// dialog is open and after it closes. Each test queues its actions with Script and then calls a
// Run...Dialog function, which consumes them and returns the closing code. While steps sit between
// actions and look at the live component or the open dialog. After the return, Opened and Closed
// give a field's text at opening and at closing, Messages gives the boxes shown, and
// ExpectScriptDone checks that the script was used up.
class ComponentDialogs : public DialogScriptTest {};

} // namespace

TEST_F(ComponentDialogs, EveryTemplateTheProceduresOpenHoldsTheirControls)
{
    // Ids asked of each component template: 1000 is the name, 1118 to 1120 the location, 1127 to
    // 1129 the angles and 1117 the layer. Buttons 1 and 2 close with OK and Cancel. The tests
    // below address the controls by these numbers, so renumbering a template breaks them too.
    const std::vector<int> common = {1000, 1118, 1119, 1120, 1127, 1128, 1129, 1117, 1, 2, 3};
    // 1054 is the material combo box and 1088 the button beside it; they are enabled and disabled
    // together.
    const std::vector<int> material = {1054, 1088};
    const std::vector<int> statistics = {1123, 1121, 1122, 1124};
    // The flags say which shared groups a template has besides the common ids, and own lists the
    // rest. EditNamedCom is the one entry with a material but no statistics.
    struct Template {
        const char* name;
        bool hasMaterial, hasStatistics;
        std::vector<int> own;
    };
    const std::vector<Template> templates = {
        {"EditSphere", true, true, {1004, 1005, 1006, 1007, 1051, 1052}},
        {"EditCube", true, true, {1001, 1002, 1003, 1004, 1005, 1006}},
        {"EditCylinder", true, true, {1004, 1005, 1006, 1007, 1008, 1031, 1032}},
        {"EditParametericPlugIn", true, true, {1001, 1017, 1018, 1031, 1032, 1079, 1007, 1016, 1107, 1116}},
        {"EditMesh", true, true, {1001, 1031}},
        {"EditSubdivision", true, true, {1001, 1031, 1005, 1006}},
        {"EditImage", false, false, {1005, 1006, 1007, 1088, 1130, 1131}},
        {"EditPathCom", false, false, {1031, 1062, 1063}},
        {"EditTextCom", false, false, {1001, 1002, 1031, 1032, 1033, 1088}},
        {"EditGroupCom", true, true, {}},
        {"EditNamedCom", true, false, {1031, 1062, 1063, 1136}},
        {"EditModifier", false, false, {1001, 1002, 1003, 1004, 1080, 1081, 1082, 1088}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        // A missing template must stop the test here, because found is dereferenced for each id
        // below.
        ASSERT_NE(found, nullptr) << t.name;
        std::vector<int> ids = common;
        if (t.hasMaterial) ids.insert(ids.end(), material.begin(), material.end());
        if (t.hasStatistics) ids.insert(ids.end(), statistics.begin(), statistics.end());
        ids.insert(ids.end(), t.own.begin(), t.own.end());
        // EXPECT, not ASSERT, so one run names each missing control of each template instead of
        // stopping at the first.
        for (int id : ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " lacks " << id;
        // The image, text and modifier dialogs use 1088 for a button of their
        // own; without a combo box there must be none.
        if (!t.hasMaterial) {
            EXPECT_EQ(found->Find(1054), nullptr) << t.name;
        }
        if (!t.hasStatistics) {
            // The point count stands in for the whole statistics group here; the other three ids
            // are not looked up.
            EXPECT_EQ(found->Find(1123), nullptr) << t.name;
        }
    }
    // These templates do not share the common ids, so each is checked against a full list of its
    // own, buttons included.
    const std::vector<std::pair<const char*, std::vector<int>>> others = {
        {"EditUV", {1031, 1062, 1063, 1064, 1065, 1088, 1, 2, 3}},
        {"EditObject", {1133, 1054, 1, 2, 3}},
        {"EditFigure", {1133, 1054, 1, 2, 3}},
        {"EditSequence", {1133, 1054, 1001, 1002, 1003, 1088, 1, 2, 3}},
    };
    for (const auto& [name, ids] : others) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(name);
        ASSERT_NE(found, nullptr) << name;
        for (int id : ids) EXPECT_NE(found->Find(id), nullptr) << name << " lacks " << id;
    }
}

// Every launcher shows its template, filled from its component, and Cancel
// comes back as 2.
TEST_F(ComponentDialogs, EachDialogOpensOnItsComponent)
{
    SphereCom sphere;
    CubeCom cube;
    CylinderCom cylinder;
    MeshCom mesh;
    // release() gives up the fixture's ownership, so SetMesh receives a raw pointer that no local
    // object here will delete.
    mesh.SetMesh(MakeCube().release());
    SubDivisionCom surface;
    ImageCom image;
    PathCom path;
    TextCom text;
    GroupCom group;
    ModifierCom modifier;
    modifier.SetModifier(CreateModifier(FindModifierKind("twist")));
    // The ComRec pointer lets one loop body set the name, origin and layer whatever the
    // component's type. The run functions capture the locals above by reference, so a case must
    // not outlive them.
    struct Case {
        const char* templateName;
        ComRec* component;
        std::function<int()> run;
    };
    const std::vector<Case> cases = {
        {"EditSphere", &sphere, [&] { return RunSphereDialog(&sphere); }},
        {"EditCube", &cube, [&] { return RunCubeDialog(&cube); }},
        {"EditCylinder", &cylinder, [&] { return RunCylinderDialog(&cylinder); }},
        {"EditMesh", &mesh, [&] { return RunMeshDialog(&mesh); }},
        {"EditSubdivision", &surface, [&] { return RunSubDivisionDialog(&surface); }},
        {"EditImage", &image, [&] { return RunImageDialog(&image); }},
        {"EditPathCom", &path, [&] { return RunPathComDialog(&path); }},
        {"EditTextCom", &text, [&] { return RunTextComDialog(nullptr, &text); }},
        {"EditGroupCom", &group, [&] { return RunGroupComDialog(&group); }},
        {"EditModifier", &modifier, [&] { return RunModifierComDialog(&modifier); }},
    };
    for (const Case& c : cases) {
        c.component->SetName((std::string("the ") + c.templateName).c_str());
        // These three numbers are exact in binary, so the texts expected below do not hang on
        // rounding.
        c.component->base.origin = {1.5f, -2.0f, 0.25f};
        c.component->layer = 3;
        Script({DialogAction::PressButton(2)});
        EXPECT_EQ(c.run(), DIALOG_CANCEL) << c.templateName;
        EXPECT_EQ(Shown().templateName, c.templateName);
        EXPECT_EQ(Opened(1000), std::string("the ") + c.templateName) << c.templateName;
        // The number of decimals follows the value: 1.5 shows one, -2 none and 0.25 three. A
        // change to the dialogs' number formatting shows up here for ten dialogs at once.
        EXPECT_EQ(Opened(1118) + " " + Opened(1119) + " " + Opened(1120), "1.5 -2 0.250") << c.templateName;
        EXPECT_EQ(Opened(1117), "3") << c.templateName;
        EXPECT_FLOAT_EQ(c.component->base.origin.x, 1.5f) << c.templateName;
        // Checked inside the loop, so that an action left over from one dialog is not played into
        // the next.
        ExpectScriptDone();
    }
    // The mesh's statistics are counted; the cube mesh has 8 points.
    Script({DialogAction::PressButton(2)});
    RunMeshDialog(&mesh);
    EXPECT_EQ(Opened(1123), "8");
    // 6 is the number of the cube's sides; split into triangles they would count 12.
    EXPECT_EQ(Opened(1122), "6");
}

TEST_F(ComponentDialogs, CommonFieldsEditLiveAndCancelPutsBackWhatWasShown)
{
    SphereCom sphere;
    sphere.SetName("ball");
    // x and y carry more digits than a short field text is likely to keep. If the dialog wrote a
    // shown text back without an edit, the exact comparisons below would notice the lost digits.
    sphere.base.origin = {1.23456f, 123.4567f, 0.0f};
    // Tab out of x moves the sphere at once, y untouched keeps every digit;
    // a malformed y changes nothing. Cancel then puts back the values the
    // sphere had at opening.
    Script(TypeAndTab(1118, "7") +
           std::vector<DialogAction>{While([&] { EXPECT_FLOAT_EQ(sphere.base.origin.x, 7.0f); })} +
           TypeAndTab(1119, "abc") +
           std::vector<DialogAction>{While([&] { EXPECT_EQ(sphere.base.origin.y, 123.4567f); })} +
           std::vector<DialogAction>{DialogAction::PressButton(2)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL);
    ExpectScriptDone();
    // A malformed number is dropped silently when the focus leaves the field; the complaint
    // belongs to OK, which this run never presses.
    EXPECT_TRUE(Messages().empty());
    // EXPECT_EQ rather than EXPECT_FLOAT_EQ: Cancel has to restore the stored value itself, not
    // one parsed back from the field's text.
    EXPECT_EQ(sphere.base.origin.x, 1.23456f);
    EXPECT_EQ(sphere.base.origin.y, 123.4567f);

    // OK with the malformed field shows its message and stays open; a layer
    // of 12 becomes 7; a new name is taken on OK.
    Script({DialogAction::TypeText(1119, "abc"), DialogAction::PressButton(1), DialogAction::TypeText(1119, "2"),
            DialogAction::TypeText(1117, "12"), DialogAction::TypeText(1000, "globe"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_OK);
    ExpectScriptDone();
    // Exactly one message for two presses of OK: the first is refused for "abc", the second
    // passes. The layer of 12 is corrected without a word.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Bad value in location"});
    EXPECT_FLOAT_EQ(sphere.base.origin.y, 2.0f);
    EXPECT_EQ(sphere.layer, 7);
    // The layer field is rewritten with the corrected value, unlike the cylinder's division field,
    // which still shows the typed number at closing.
    EXPECT_EQ(Closed(1117), "7");
    EXPECT_STREQ(sphere.GetName(), "globe");

    // An orientation typed as the angles shown leaves the quaternion alone;
    // 90 degrees about z turns it.
    sphere.base.orientation = Quaternion{0, 0, 0, -1};
    // A quaternion with w = -1 is the same rotation as one with w = 1, so the angles are 0 either
    // way. Had the dialog rebuilt it from those angles the sign could flip, which the check on w
    // would catch. The second edit, 90, has no change of focus after it, so OK itself must read
    // the field.
    Script({DialogAction::TypeText(1129, "0"), DialogAction::FocusOn(1000),
            While([&] { EXPECT_EQ(sphere.base.orientation.w, -1.0f); }), DialogAction::TypeText(1129, "90"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_OK);
    // A turn of 90 degrees about z has z = sin(45 degrees) = 0.7071. The absolute value is taken
    // because both signs of a quaternion mean the same turn.
    EXPECT_NEAR(std::abs(sphere.base.orientation.z), 0.7071f, 1e-4f);
}

TEST_F(ComponentDialogs, NamesMustBeWellFormedAndUniqueInTheObject)
{
    ComponentContainer container;
    auto* a = new CubeCom();
    auto* b = new CubeCom();
    // The container finds its components by name, so each gets its name before it is inserted.
    a->SetName("a");
    b->SetName("b");
    ASSERT_TRUE(container.components.Insert(a));
    ASSERT_TRUE(container.components.Insert(b));
    // RunCubeDialog receives just the component, so the owner link is its way to the container and
    // to the names already in use there.
    a->owner = b->owner = &container;
    // The first OK meets the sibling's name, the second a blank one. Neither may reach the
    // component, although button 3 is pressed before Cancel.
    Script({DialogAction::TypeText(1000, "b"), DialogAction::PressButton(1), DialogAction::TypeText(1000, " "),
            DialogAction::PressButton(1), DialogAction::PressButton(3), DialogAction::PressButton(2)});
    EXPECT_EQ(RunCubeDialog(a), DIALOG_CANCEL);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Name already taken", "Malformed name"}));
    EXPECT_STREQ(a->GetName(), "a");
    // Its own name is accepted; a free one renames it in the tree.
    Script({DialogAction::PressButton(1)});
    // A look-up of "a" finds the component being edited, and that must not count as a clash.
    EXPECT_EQ(RunCubeDialog(a), DIALOG_OK);
    Script({DialogAction::TypeText(1000, "c"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCubeDialog(a), DIALOG_OK);
    // The rename has to move the component within the container as well: the new name must find it
    // and the old one must find nothing. Changing the name alone would leave it filed under the
    // old one.
    EXPECT_EQ(container.components.Find("c"), a);
    EXPECT_EQ(container.components.Find("a"), nullptr);
    // The owner links were set by hand, so they are taken back by hand before the container goes
    // out of scope.
    a->owner = b->owner = nullptr;
}

TEST_F(ComponentDialogs, SphereSwitchesDivisionModesAndChecksTheLevelOnOk)
{
    SphereCom sphere;
    sphere.SetName("s");
    // The check buttons act at once: 1051 turns on the geodesic sphere and gives it level 3, 1052
    // returns to longitude and latitude. A typed number waits until the focus leaves its field,
    // which is why FocusOn follows each TypeText.
    Script({DialogAction::SetCheck(1051),
            While([&] {
                EXPECT_EQ(sphere.geodesic, 1);
                EXPECT_EQ(sphere.geodesicLevel, 3);
            }),
            DialogAction::SetCheck(1052), While([&] {
                // The geodesic mode does not leave its level behind as a division count: going
                // back gives 12 by 8 again.
                EXPECT_EQ(sphere.longitudeDivisions, 12);
                EXPECT_EQ(sphere.latitudeDivisions, 8);
            }),
            DialogAction::SetCheck(1051), DialogAction::TypeText(1005, "7"), DialogAction::FocusOn(1004),
            While([&] { EXPECT_EQ(sphere.geodesicLevel, 7); }), DialogAction::TypeText(1004, "4"),
            DialogAction::FocusOn(1000), While([&] { EXPECT_FLOAT_EQ(sphere.diameter, 4.0f); }),
            DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL);
    ExpectScriptDone();
    // 7 is the first level above the range. The live edit let it through to the sphere unclamped,
    // so OK is the place where the range is enforced; the cube below already corrects a 0 live.
    EXPECT_EQ(Messages(), std::vector<std::string>{"GeoDivisions must be between 1 and 6"});
    // Cancel puts back the longitude/latitude sphere shown at opening.
    EXPECT_EQ(sphere.geodesic, 0);
    // Level 0 goes with the longitude and latitude sphere. The While steps saw 3 and then 7, so
    // Cancel must restore the level as well as the mode.
    EXPECT_EQ(sphere.geodesicLevel, 0);
    EXPECT_FLOAT_EQ(sphere.diameter, 10.0f);
    EXPECT_EQ(Opened(1006), "12");
    // The geodesic field opens empty rather than as "0" while the sphere is not geodesic.
    EXPECT_EQ(Opened(1005), "");
}

TEST_F(ComponentDialogs, CubeAndCylinderRefuseOrCorrectTheirCounts)
{
    CubeCom cube;
    cube.SetName("c");
    // A division of 0 gives the cube 1 at once while the field keeps 0; OK
    // refuses it; a malformed x with a y of 500 names only the y.
    Script(TypeAndTab(1001, "0") + std::vector<DialogAction>{While([&] { EXPECT_EQ(cube.divisions[0], 1); }),
                                                             DialogAction::PressButton(1),
                                                             DialogAction::TypeText(1001, "x"),
                                                             DialogAction::TypeText(1003, "500"),
                                                             DialogAction::PressButton(1),
                                                             While([&] {
                                                                 // The focus has to land on the field the refusal is
                                                                 // about. 1001 holds "x" at this moment, so a focus
                                                                 // there would mean that the malformed field was
                                                                 // blamed instead of the 500.
                                                                 EXPECT_EQ(plat::RunningDialogs().back()->FocusedId(),
                                                                           1003);
                                                             }),
                                                             DialogAction::TypeText(1001, "2"),
                                                             DialogAction::TypeText(1003, "3"),
                                                             DialogAction::TypeText(1006, "4.5"),
                                                             DialogAction::PressButton(1)});
    EXPECT_EQ(RunCubeDialog(&cube), DIALOG_OK);
    ExpectScriptDone();
    // The first text answers the 0 in field 1001, the second the 500 in 1003. The "x" adds no
    // message, and as both texts are alike, the focus check in the script tells which field was
    // meant.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Divisions must be between 1 and 100",
                                                    "Divisions must be between 1 and 100"}));
    EXPECT_EQ(cube.divisions[0], 2);
    // Field 1003, not 1002, belongs to divisions[1]: the ids do not run in the order of the axes.
    // Field 1006, by contrast, is size[2].
    EXPECT_EQ(cube.divisions[1], 3);
    EXPECT_FLOAT_EQ(cube.size[2], 4.5f);

    CylinderCom cylinder;
    cylinder.SetName("cyl");
    // None of the typed values is followed by a change of focus of its own, and both are out of
    // range, yet this OK closes the dialog: the cylinder corrects these two fields where the cube
    // refuses.
    Script({DialogAction::TypeText(1007, "150"), DialogAction::TypeText(1004, "-2"), DialogAction::SetCheck(1031, false),
            While([&] { EXPECT_EQ(cylinder.capStart, 0); }), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCylinderDialog(&cylinder), DIALOG_OK);
    ExpectScriptDone();
    // back() is used because the cube's two messages are still in the list; boxes add up over the
    // runs of a test until shownBoxes is cleared.
    EXPECT_EQ(Messages().back(), "Latitude divisions too large - set to 100");
    EXPECT_EQ(cylinder.latitudeDivisions, 100);
    // A diameter of -2 is raised to 0, so 0 is a value the cylinder accepts, while a length of 0
    // is refused below.
    EXPECT_EQ(cylinder.diameter, 0.0f);
    EXPECT_EQ(cylinder.capStart, 0);
    // The field is not rewritten: the cylinder holds 100 while the text still says 150.
    EXPECT_EQ(Closed(1007), "150");

    Script({DialogAction::TypeText(1008, "0"), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunCylinderDialog(&cylinder), DIALOG_CANCEL);
    EXPECT_EQ(Messages().back(), "Bad length");
    // The refused 0 did not stay in the cylinder; after Cancel it has the length it opened with.
    EXPECT_FLOAT_EQ(cylinder.length, 1.0f);

    // A cylinder stored with 150 is told so as its dialog opens, and Cancel
    // leaves it as it was.
    cylinder.latitudeDivisions = 150;
    // Cleared so that the exact comparison below sees this run's message alone.
    plat::Headless().shownBoxes.clear();
    Script({DialogAction::PressButton(2)});
    EXPECT_EQ(RunCylinderDialog(&cylinder), DIALOG_CANCEL);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Latitude divisions too large - set to 100"});
    // The warning at opening is given without storing the correction, so looking at a component
    // and cancelling does not alter it.
    EXPECT_EQ(cylinder.latitudeDivisions, 150);
}

TEST_F(ComponentDialogs, MeshAndSubdivisionCheckAngleAndLevels)
{
    MeshCom mesh;
    mesh.SetName("m");
    mesh.SetMesh(MakeCube().release());
    mesh.mirrored = true;
    // Leaving the field limits the mesh to 180 while the text stays 200. OK reads the text again
    // and so refuses it, although the mesh itself is already within range; 30 then passes.
    Script({DialogAction::TypeText(1001, "200"), DialogAction::FocusOn(1000),
            While([&] { EXPECT_FLOAT_EQ(mesh.smoothAngle, 180.0f); }), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "30"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunMeshDialog(&mesh), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Smooth angle: must be between 0 and 180"});
    EXPECT_FLOAT_EQ(mesh.smoothAngle, 30.0f);
    EXPECT_EQ(Shown().Opened(1031)->check, 1);
    // The mirrored flag set above is shown as a tick that the user cannot change here.
    EXPECT_FALSE(Shown().Opened(1031)->enabled);

    SubDivisionCom surface;
    surface.SetName("s");
    // Enter keeps the focus in the field: OK reads "x" and puts back the level.
    Script({DialogAction::TypeText(1005, "x"), DialogAction::PressEnter(),
            While([&] { EXPECT_EQ(plat::RunningDialogs().back()->GetText(1005), "2"); }),
            DialogAction::TypeText(1005, "9"), DialogAction::TypeText(1006, "1"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSubDivisionDialog(&surface), DIALOG_OK);
    ExpectScriptDone();
    // Still the message for "x", so the 9 typed afterwards was lowered to 4 without one. A
    // malformed level is refused, a level out of range is corrected.
    EXPECT_EQ(Messages().back(), "Working divisions: malformed number");
    EXPECT_EQ(surface.workingLevel, 4);
    EXPECT_EQ(surface.renderLevel, 1);
}

TEST_F(ComponentDialogs, PathClosesOnlyItsFirstSpline)
{
    // Two splines of three knots each, both open, so that closing one can be told from closing
    // both.
    Bezier one, two;
    for (Bezier* s : {&one, &two})
        for (const Point3& p : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}}) s->AddKnot(p);
    Bezier* splines[] = {&one, &two};
    PathCom path(splines, 2);
    path.SetName("p");
    // 1062 and 1063 are the open and closed choices, and 1031 is Extendable. The choice acts on
    // the spline at once, before OK.
    Script({DialogAction::SetCheck(1063), While([&] { EXPECT_TRUE(path.splines[0]->closed); }),
            DialogAction::SetCheck(1031, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunPathComDialog(&path), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Shown().Opened(1062)->check, 1);
    EXPECT_TRUE(path.splines[0]->closed);
    EXPECT_FALSE(path.splines[1]->closed);
    EXPECT_EQ(path.Extendable, 0);
    // Cancel opens it again.
    Script({DialogAction::SetCheck(1062), DialogAction::PressButton(2)});
    EXPECT_EQ(RunPathComDialog(&path), DIALOG_CANCEL);
    // Closed was the state at opening, so Cancel undoes the tick on 1062 and the spline ends
    // closed.
    EXPECT_TRUE(path.splines[0]->closed);

    // The list and its count are separate fields and have to be emptied together.
    PathCom empty;
    empty.splines.clear();
    empty.splineCount = 0;
    empty.SetName("e");
    // With no spline there is no first one to close, so ticking 1063 must do no harm and OK must
    // still work. Such a path opens with the open choice ticked.
    Script({DialogAction::SetCheck(1063), DialogAction::PressButton(1)});
    EXPECT_EQ(RunPathComDialog(&empty), DIALOG_OK);
    EXPECT_EQ(Shown().Opened(1062)->check, 1);
}

TEST_F(ComponentDialogs, TextSizeBoldAndTheProjectDefaultFont)
{
    Project project;
    // Starts false so that ticking DefaultFont makes a change that Cancel then has to take back.
    project.defaultFontSet = false;
    TextCom text;
    text.SetName("t");
    text.typeface = "Arial";
    text.size = 100;
    // 5 typed and tabbed gives the text 10 while the field keeps 5; OK then
    // refuses it. Ticking DefaultFont sets the project's, Cancel takes it back.
    Script(TypeAndTab(1002, "5") + std::vector<DialogAction>{
                                       While([&] { EXPECT_EQ(text.size, 10); }),
                                       DialogAction::PressButton(1),
                                       DialogAction::SetCheck(1033),
                                       While([&] { EXPECT_TRUE(project.defaultFontSet); }),
                                       DialogAction::PressButton(2),
                                   });
    // The dialog edits two objects live, the text and the project, and Cancel must restore both.
    // The checks below look at one field of each.
    EXPECT_EQ(RunTextComDialog(&project, &text), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Size must be >= 10"});
    EXPECT_EQ(text.size, 100);
    EXPECT_FALSE(project.defaultFontSet);
    EXPECT_EQ(Opened(1001), "Arial");

    // With the font as the project's default, Bold unticks DefaultFont.
    project.defaultFontSet = true;
    // The default is given the text's own typeface and size, which is why DefaultFont opens
    // ticked. Bold then makes the two differ, and the tick goes.
    project.typeface = "Arial";
    project.fontSize = 100;
    project.bold = project.italic = false;
    Script({While([] { EXPECT_EQ(plat::RunningDialogs().back()->GetCheck(1033), 1); }), DialogAction::SetCheck(1031),
            While([] { EXPECT_EQ(plat::RunningDialogs().back()->GetCheck(1033), 0); }),
            DialogAction::TypeText(1002, "240"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTextComDialog(&project, &text), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(text.bold, 1);
    // 240 is typed without leaving the field, so OK alone carries it into the text.
    EXPECT_EQ(text.size, 240);

    // A size stored below 10 is told as the dialog opens; Cancel keeps it.
    text.size = 5;
    plat::Headless().shownBoxes.clear();
    Script({DialogAction::PressButton(2)});
    EXPECT_EQ(RunTextComDialog(&project, &text), DIALOG_CANCEL);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Size must be >= 10"});
    // The stored 5 survives, although the same 5 typed into the field would have given the text
    // 10: the limit applies to edits, not to opening.
    EXPECT_EQ(text.size, 5);
}

TEST_F(ComponentDialogs, GroupGivesItsMembersTheChosenMaterial)
{
    ComponentContainer container;
    // Materials form a linked list, here red and then blue. The order is the reverse of the
    // alphabet, so the rows checked below prove that the dialog sorts them.
    container.materials = new Material("red");
    container.materials->next = new Material("blue");
    auto* a = new CubeCom();
    auto* b = new CubeCom();
    a->SetName("a");
    b->SetName("b");
    a->SetMaterialName("red");
    b->SetMaterialName("red");
    GroupCom group;
    group.SetName("g");
    group.owner = &container;
    // The members are a chain through next, a and then b, with parentGroup pointing back. The
    // group dialog works over this chain, so it is built before the dialog runs.
    group.members = a;
    a->next = b;
    a->parentGroup = b->parentGroup = &group;
    // Both members are red, so the combo box opens on that row. Select then takes row 2: rows 0
    // and 1 are the fixed entries, and blue comes first of the sorted names.
    Script({While([] {
                plat::Dialog* d = plat::RunningDialogs().back();
                std::string row;
                d->GetRow(1054, d->GetSelection(1054), &row);
                EXPECT_EQ(row, "red");
            }),
            DialogAction::Select(1054, 2), DialogAction::PressButton(1)});
    EXPECT_EQ(RunGroupComDialog(&group), DIALOG_OK);
    ExpectScriptDone();
    // Rows: default, new, then blue and red in order.
    EXPECT_EQ(Shown().Opened(1054)->rows, (std::vector<std::string>{" -- default --", " -- new --", "blue", "red"}));
    EXPECT_EQ(a->materialName, "blue");
    EXPECT_EQ(b->materialName, "blue");

    // Members of two materials: the combo box and its button are disabled.
    b->SetMaterialName("red");
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunGroupComDialog(&group), DIALOG_OK);
    EXPECT_FALSE(Shown().Opened(1054)->enabled);
    EXPECT_FALSE(Shown().Opened(1088)->enabled);
    // With the combo box disabled OK has no choice to hand on. Were the members painted alike
    // anyway, a could lose its blue.
    EXPECT_EQ(a->materialName, "blue");
    // The group lets go of its members and they are unlinked from each other before they are
    // deleted, so that nothing can follow a pointer to a deleted component when the group is
    // destroyed later.
    group.members = nullptr;
    a->next = nullptr;
    a->parentGroup = b->parentGroup = nullptr;
    delete a;
    delete b;
    group.owner = nullptr;
    // The head moves on before its material is deleted, because next cannot be read afterwards.
    // The loop ends with materials null, so the container is left without a pointer to freed
    // memory.
    while (Material* m = container.materials) {
        container.materials = m->next;
        delete m;
    }
}

// Ticking "Enable Skinning" gives bone influences at once while both mode
// buttons stay disabled until the dialog opens again; a malformed scale
// keeps the dialog open without a word. An empty group offers the default.
TEST_F(ComponentDialogs, NamedObjectSkinningScaleAndAnEmptyGroup)
{
    NamedObjectCom named;
    named.SetName("n");
    // The mode changes at the tick, but the two mode buttons are set up when the dialog opens, so
    // in this run they are still disabled.
    Script({DialogAction::SetCheck(1031), While([&] {
                EXPECT_EQ(named.skinningMode, SKINNING_INFLUENCE);
                EXPECT_FALSE(plat::RunningDialogs().back()->IsEnabled(1062));
                EXPECT_FALSE(plat::RunningDialogs().back()->IsEnabled(1063));
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunNamedComDialog(&named), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(named.skinningMode, SKINNING_INFLUENCE);
    // The focus on 1136 is the sole sign of the refusal, and it is why the script can go on to
    // press Cancel in a dialog that is still open.
    Script({DialogAction::TypeText(1136, "abc"), DialogAction::PressButton(1),
            While([] { EXPECT_EQ(FocusedId(), 1136); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunNamedComDialog(&named), DIALOG_CANCEL);
    ExpectScriptDone();
    // This opening finds skinning already on, so the mode button is enabled from the start.
    EXPECT_TRUE(Shown().Opened(1062)->enabled);
    EXPECT_TRUE(Messages().empty());

    GroupCom group;
    group.SetName("g");
    // A group without members has no material in common, yet it is not treated like one with mixed
    // materials: the combo box stays enabled and stands on the default row.
    Script({While([] {
                plat::Dialog* d = plat::RunningDialogs().back();
                std::string row;
                d->GetRow(1054, d->GetSelection(1054), &row);
                EXPECT_EQ(row, " -- default --");
                EXPECT_TRUE(d->IsEnabled(1054));
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunGroupComDialog(&group), DIALOG_OK);
    ExpectScriptDone();
}

TEST_F(ComponentDialogs, ModifierShowsItsParametersAndClampsThem)
{
    ModifierCom c;
    c.SetName("m");
    c.SetModifier(CreateModifier(FindModifierKind("taper")));
    Modifier* m = c.modifier.get();
    const int count = m->GetParameterCount();
    // Parameters are counted from 1, and parameter 1 is read next, so there must be at least one.
    ASSERT_GE(count, 1);
    const float maximum = m->GetParameterMax(1);
    // Going 1000 above whatever maximum the modifier reports puts the number out of range without
    // writing the taper's limits into the test.
    Script(TypeAndTab(1001, std::to_string(maximum + 1000)) +
           std::vector<DialogAction>{While([&] { EXPECT_FLOAT_EQ(c.modifier->GetParameter(1), maximum); }),
                                     DialogAction::PressButton(1)});
    EXPECT_EQ(RunModifierComDialog(&c), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1004), m->GetTypeName());
    EXPECT_EQ(Opened(1080), m->GetParameterName(1));
    // The dialog has three parameter rows, 1080 to 1082, and shows as many as the modifier uses.
    // With two parameters, i = 0 and 1 are shown and i = 2 is hidden.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Shown().Opened(1080 + i)->shown, i < count) << i;
    EXPECT_FLOAT_EQ(c.modifier->GetParameter(1), maximum);

    Script({DialogAction::TypeText(1001, "zz"), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunModifierComDialog(&c), DIALOG_CANCEL);
    // The message is put together from the parameter's own name, so the test asks the modifier for
    // it instead of fixing a text.
    EXPECT_EQ(Messages().back(), std::string("Bad ") + m->GetParameterName(1) + " value");
}

// "Change" swaps the modifier for one of the picked kind at once (the views
// show it); Cancel puts back a modifier of the opening kind with the values
// it had when the dialog opened, not the new kind's defaults.
TEST_F(ComponentDialogs, ModifierChangedThenCancelledComesBackAsItWas)
{
    ModifierCom c;
    c.SetName("m");
    c.SetModifier(CreateModifier(FindModifierKind("taper")));
    const int taper = c.modifier->GetKindId();
    const int count = c.modifier->GetParameterCount();
    ASSERT_GE(count, 1);
    const float low = c.modifier->GetParameterMin(1), high = c.modifier->GetParameterMax(1);
    // A quarter of the way into the range, for example 2 in a range of 0 to 8, is meant to differ
    // from a default, so that a modifier restored with mere defaults does not pass.
    const float opening = low + (high - low) * 0.25f;
    c.modifier->SetParameter(1, opening);
    // Parameters count from 1 and this vector from 0, hence before[i - 1] in the comparison at the
    // end.
    std::vector<float> before;
    for (int i = 1; i <= count; i++) before.push_back(c.modifier->GetParameter(i));
    // Filled in by the While step, which runs after the picker has closed and before Cancel; by
    // the time the dialog returns, the picked kind is gone again. The first press of button 1
    // answers the picker, the press of 2 the modifier dialog.
    int changedKind = 0;
    // The picker's sorted rows: bend, skew, swell, taper, twist.
    Script({DialogAction::PressButton(1088), DialogAction::Select(1021, 4), DialogAction::PressButton(1),
            While([&] { changedKind = c.modifier->GetKindId(); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunModifierComDialog(&c), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(changedKind, FindModifierKind("twist")) << "Change applies the picked kind at once";
    ASSERT_NE(c.modifier, nullptr);
    // The kind is compared rather than the pointer, because the modifier that comes back need not
    // be the same object.
    EXPECT_EQ(c.modifier->GetKindId(), taper);
    // The count must match before the loop, which indexes before with it.
    ASSERT_EQ(c.modifier->GetParameterCount(), count);
    for (int i = 1; i <= count; i++) EXPECT_FLOAT_EQ(c.modifier->GetParameter(i), before[i - 1]) << i;
}

TEST_F(ComponentDialogs, ImageSizeAndAlphaAreKeptInRange)
{
    ImageCom image;
    image.SetName("ref");
    // The tab after each value makes it live: a width of 0.5 is raised to 1 and an alpha of 5 is
    // lowered to 1 before OK is pressed.
    Script(TypeAndTab(1006, "0.5") + TypeAndTab(1130, "5") +
           std::vector<DialogAction>{While([&] {
                                         EXPECT_EQ(image.width, 1.0f);
                                         EXPECT_EQ(image.alpha, 1.0f);
                                     }),
                                     DialogAction::SetCheck(1131), DialogAction::PressButton(1)});
    EXPECT_EQ(RunImageDialog(&image), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1006), "100.00");
    EXPECT_EQ(image.width, 1.0f);
    EXPECT_EQ(Closed(1130), "5") << "the field keeps what was typed";
    // OK reads the 5 still standing in the field, so it has to apply the limit a second time;
    // otherwise it would overwrite the corrected alpha.
    EXPECT_EQ(image.alpha, 1.0f) << "OK keeps the alpha in 0..1 as the live edit does";
    EXPECT_EQ(image.transparent, 1);
}

TEST_F(ComponentDialogs, EditPropertiesRecordsOneUndoStepOnlyOnOk)
{
    SphereCom sphere;
    sphere.SetName("s");
    UndoList undo;
    // The diameter really changes during this run, since the focus leaves the field. Cancel must
    // therefore both restore the sphere and record nothing.
    Script({DialogAction::TypeText(1004, "3"), DialogAction::FocusOn(1000), DialogAction::PressButton(2)});
    EXPECT_EQ(sphere.EditProperties(&undo), 0);
    // An undo list whose current entry is its head holds no step to take back.
    EXPECT_EQ(undo.current, undo.head);
    EXPECT_FLOAT_EQ(sphere.diameter, 10.0f);

    Script({DialogAction::TypeText(1004, "3"), DialogAction::PressButton(1)});
    // EditProperties adds its record to the step that the caller opens with Begin and closes with
    // End, so the caller decides what one undo covers.
    undo.Begin("Properties");
    EXPECT_EQ(sphere.EditProperties(&undo), 1);
    // Must hold before the next line reads the name through current.
    ASSERT_NE(undo.current, undo.head);
    EXPECT_STREQ(undo.current->GetName(), "Edit SphereCom");
    undo.End();
    EXPECT_FLOAT_EQ(sphere.diameter, 3.0f);
    // The record has to carry the values from before and after the dialog: undo brings back 10 and
    // redo gives 3 again.
    undo.Undo(nullptr);
    EXPECT_FLOAT_EQ(sphere.diameter, 10.0f);
    undo.Redo(nullptr);
    EXPECT_FLOAT_EQ(sphere.diameter, 3.0f);
}

TEST_F(ComponentDialogs, TextureCoordinateDialogRefitsAndHandsBackOnOk)
{
    CubeCom cube;
    cube.SetName("c");
    TexGen generator;
    // Mode 2 with the generator switched off: the dialog opens with 1064 ticked, but disabled
    // until Enable is set.
    generator.mode = 2;
    generator.enabled = false;
    // Ticking Enable refits (planar); a projection chosen is taken on OK.
    Script({While([] { EXPECT_FALSE(plat::RunningDialogs().back()->IsEnabled(1064)); }), DialogAction::SetCheck(1031),
            While([] { EXPECT_EQ(plat::RunningDialogs().back()->GetCheck(1062), 1); }),
            DialogAction::SetCheck(1063), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditUVDialog(nullptr, &cube, &generator), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Shown().Opened(1064)->check, 1);
    EXPECT_TRUE(generator.enabled);
    // The starting mode was 2 and ticking Enable chose 1062, so a 1 here can come from the last
    // choice, 1063.
    EXPECT_EQ(generator.mode, 1);

    // 1088 is pressed before Cancel, so whatever it changes in the dialog must not reach the
    // generator; the copy shows what it held before.
    const TexGen before = generator;
    Script({DialogAction::PressButton(1088), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditUVDialog(nullptr, &cube, &generator), DIALOG_CANCEL);
    EXPECT_EQ(generator.mode, before.mode);
}

TEST_F(ComponentDialogs, ObjectDialogRefusesATakenNameAndOffersTheFolders)
{
    // RunObjectDialog gets no project as an argument, so the test swaps the global one. It is put
    // back at the end, because the local project dies with the test.
    Project* const saved = CurrentProject;
    Project project;
    CurrentProject = &project;
    auto* a = new Object("a");
    auto* b = new Object("b");
    b->SetFolder("props");
    ASSERT_TRUE(project.AddObject(a));
    ASSERT_TRUE(project.AddObject(b));
    // An imported object whose name clashes: "a" is refused, "c" in the
    // folder "props" is handed back.
    Object imported("a");
    std::string name;
    // Empty means the folder was not changed. A plain string could not say so, since the first row
    // of the list is itself an empty folder name.
    std::optional<std::string> folder;
    Script({DialogAction::PressButton(1), DialogAction::TypeText(1133, "c"), DialogAction::Select(1054, 2),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunObjectDialog(&imported, &name, &folder), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Object name already taken"});
    // Row 2 is "props", the folder of object b and the one folder in the project; the two rows
    // before it are fixed entries.
    EXPECT_EQ(Shown().Opened(1054)->rows, (std::vector<std::string>{"", " --- new ---", "props"}));
    EXPECT_EQ(Opened(1133), "a");
    EXPECT_EQ(name, "c");
    EXPECT_EQ(folder, std::optional<std::string>("props"));
    // Unchanged fields hand back nothing.
    Script({DialogAction::PressButton(1)});
    // b keeps its own name without a clash. name and folder still hold "c" and "props" from the
    // run before, so the dialog has to clear both to report that nothing changed.
    EXPECT_EQ(RunObjectDialog(b, &name, &folder), DIALOG_OK);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(folder.has_value());
    CurrentProject = saved;
}
