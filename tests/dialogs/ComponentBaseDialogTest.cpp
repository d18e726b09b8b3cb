// What every component dialog shares: values shown but not edited keep every
// digit, the location and orientation edit live and come back on Cancel and
// Reset, OK checks the common fields, a name is only ever taken by an OK
// whose checks all passed, and the material combo box acts on OK alone.
#include "DialogScriptFixture.h"
#include "MaterialDialogDoubles.h"
#include "dialogs/ImageDialog.h"
#include "dialogs/ModifierComDialog.h"
#include "dialogs/PrimitiveDialogs.h"
#include "draw/Material.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/ImageCom.h"
#include "model/Modifier.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SphereCom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class ComponentBaseDialog : public DialogScriptTest {};

const Point3 kLocation{1.23456f, 123.4567f, -0.000123456f};

Quaternion Turned()
{
    Quaternion q{0.1234567f, -0.2345678f, 0.3456789f, 0.0f};
    q.w = std::sqrt(1.0f - q.x * q.x - q.y * q.y - q.z * q.z);
    return q;
}

// Selects the combo box row with the text.
DialogAction ChooseMaterial(const std::string& text)
{
    return DialogAction::Run([text](plat::Dialog& d) {
        for (int r = 0; r < d.RowCount(1054); r++) {
            std::string row;
            if (d.GetRow(1054, r, &row) && row == text) d.SetSelection(1054, r);
        }
    });
}

std::string ChosenMaterial()
{
    plat::Dialog* d = plat::RunningDialogs().back();
    std::string row;
    d->GetRow(1054, d->GetSelection(1054), &row);
    return row;
}

void ExpectSameQuaternion(const Quaternion& a, const Quaternion& b, const std::string& where)
{
    EXPECT_EQ(a.x, b.x) << where;
    EXPECT_EQ(a.y, b.y) << where;
    EXPECT_EQ(a.z, b.z) << where;
    EXPECT_EQ(a.w, b.w) << where;
}

} // namespace

// Opening a dialog and ending it without typing anything must not round a
// number to its field's precision, whichever way it ends.
TEST_F(ComponentBaseDialog, ValuesShownButNotEditedKeepEveryDigit)
{
    SphereCom sphere;
    sphere.diameter = 1.23456f;
    CubeCom cube;
    cube.size[1] = 0.1234567f;
    CylinderCom cylinder;
    cylinder.length = 123.4567f;
    cylinder.topDiameter = 0.0123456f;
    ImageCom image;
    image.width = 12.3456f;
    image.alpha = 0.123456f;
    ModifierCom modifier;
    modifier.SetModifier(CreateModifier(FindModifierKind("twist")));
    ASSERT_TRUE(modifier.modifier->SetParameter(1, 12.34567f));
    struct Kind {
        const char* name;
        ComRec* component;
        std::function<int()> run;
        std::function<void(const std::string&)> expectOwn;
    };
    const std::vector<Kind> kinds = {
        {"sphere", &sphere, [&] { return RunSphereDialog(&sphere); },
         [&](const std::string& w) { EXPECT_EQ(sphere.diameter, 1.23456f) << w; }},
        {"cube", &cube, [&] { return RunCubeDialog(&cube); },
         [&](const std::string& w) { EXPECT_EQ(cube.size[1], 0.1234567f) << w; }},
        {"cylinder", &cylinder, [&] { return RunCylinderDialog(&cylinder); },
         [&](const std::string& w) {
             EXPECT_EQ(cylinder.length, 123.4567f) << w;
             EXPECT_EQ(cylinder.topDiameter, 0.0123456f) << w;
         }},
        {"image", &image, [&] { return RunImageDialog(&image); },
         [&](const std::string& w) {
             EXPECT_EQ(image.width, 12.3456f) << w;
             EXPECT_EQ(image.alpha, 0.123456f) << w;
         }},
        {"modifier", &modifier, [&] { return RunModifierComDialog(&modifier); },
         [&](const std::string& w) { EXPECT_EQ(modifier.modifier->GetParameter(1), 12.34567f) << w; }},
    };
    struct Ending {
        const char* name;
        std::vector<DialogAction> actions;
        int result;
    };
    const std::vector<Ending> endings = {
        {"Cancel", {DialogAction::PressButton(2)}, DIALOG_CANCEL},
        {"OK", {DialogAction::PressButton(1)}, DIALOG_OK},
        {"Reset, OK", {DialogAction::PressButton(3), DialogAction::PressButton(1)}, DIALOG_OK},
        {"Reset, Cancel", {DialogAction::PressButton(3), DialogAction::PressButton(2)}, DIALOG_CANCEL},
        // A field visited and left as it was is no edit either.
        {"Tab through, OK",
         {DialogAction::FocusOn(1118), DialogAction::FocusOn(1128), DialogAction::FocusOn(1000),
          DialogAction::PressButton(1)},
         DIALOG_OK},
    };
    for (const Kind& kind : kinds) {
        kind.component->SetName(kind.name);
        for (const Ending& ending : endings) {
            const std::string where = std::string(kind.name) + ", " + ending.name;
            kind.component->base.origin = kLocation;
            kind.component->base.orientation = Turned();
            Script(ending.actions);
            EXPECT_EQ(kind.run(), ending.result) << where;
            ExpectScriptDone();
            EXPECT_EQ(kind.component->base.origin.x, kLocation.x) << where;
            EXPECT_EQ(kind.component->base.origin.y, kLocation.y) << where;
            EXPECT_EQ(kind.component->base.origin.z, kLocation.z) << where;
            ExpectSameQuaternion(kind.component->base.orientation, Turned(), where);
            kind.expectOwn(where);
        }
        EXPECT_TRUE(Messages().empty()) << kind.name;
    }
}

// A coordinate typed and tabbed away moves the component at once and leaves
// the other two exactly as they were; Reset and Cancel put back the exact
// originals, Reset with the dialog still open.
TEST_F(ComponentBaseDialog, LocationEditsLiveAndComesBackExactly)
{
    SphereCom sphere;
    sphere.SetName("ball");
    sphere.base.origin = kLocation;
    auto at = [&](float x, float y, float z) {
        return While([&sphere, x, y, z] {
            EXPECT_EQ(sphere.base.origin.x, x);
            EXPECT_EQ(sphere.base.origin.y, y);
            EXPECT_EQ(sphere.base.origin.z, z);
        });
    };
    Script(TypeAndTab(1118, "7") + std::vector<DialogAction>{at(7, kLocation.y, kLocation.z), DialogAction::PressButton(3),
                                                             at(kLocation.x, kLocation.y, kLocation.z)} +
           TypeAndTab(1119, "-2") +
           std::vector<DialogAction>{at(kLocation.x, -2, kLocation.z)} +
           // A cleared field counts as 0.
           TypeAndTab(1118, "") + std::vector<DialogAction>{at(0, -2, kLocation.z), DialogAction::PressButton(2)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(sphere.base.origin.x, kLocation.x);
    EXPECT_EQ(sphere.base.origin.y, kLocation.y);
    EXPECT_EQ(sphere.base.origin.z, kLocation.z);
    EXPECT_TRUE(Messages().empty());

    // Three cleared fields put the component at (0, 0, 0) on OK.
    Script({DialogAction::TypeText(1118, ""), DialogAction::TypeText(1119, ""), DialogAction::TypeText(1120, ""),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(sphere.base.origin.x, 0.0f);
    EXPECT_EQ(sphere.base.origin.y, 0.0f);
    EXPECT_EQ(sphere.base.origin.z, 0.0f);
}

// The angles as shown are the held rotation: retyping them changes nothing
// and asks for no redraw; other angles turn the component at once.
TEST_F(ComponentBaseDialog, OrientationRetypedAsShownChangesNothing)
{
    SphereCom sphere;
    sphere.SetName("ball");
    sphere.base.orientation = Turned();
    SphereDialog dialog(&sphere);
    // Without live update the pending redraw stays visible to the test.
    dialog.liveUpdate = false;
    std::vector<DialogAction> actions;
    for (int id = 1127; id <= 1129; id++)
        actions.push_back(DialogAction::Run([&dialog, id](plat::Dialog& d) {
            const std::string shown = d.GetText(id);
            d.SetText(id, shown);
        }));
    actions.push_back(DialogAction::FocusOn(1127));
    actions.push_back(DialogAction::FocusOn(1000));
    actions.push_back(While([&] {
        EXPECT_FALSE(dialog.redrawPending);
        ExpectSameQuaternion(sphere.base.orientation, Turned(), "retyped");
    }));
    actions = actions + TypeAndTab(1129, "90") + std::vector<DialogAction>{While([&] {
                  EXPECT_TRUE(dialog.redrawPending);
                  Point3 angles;
                  sphere.base.orientation.ToAnglesZXY(angles.x, angles.y, angles.z);
                  EXPECT_NEAR(angles.z, 90.0f, 1e-3f);
              }),
                                                                          DialogAction::PressButton(2)};
    Script(actions);
    EXPECT_EQ(RunComRecDialog(dialog), DIALOG_CANCEL);
    ExpectScriptDone();
    ExpectSameQuaternion(sphere.base.orientation, Turned(), "cancelled");
}

// Each check of the common fields on OK: its message (or none) and the field
// that then has the focus; a live read of a bad field changes nothing.
TEST_F(ComponentBaseDialog, OkChecksTheCommonFields)
{
    struct Case {
        const char* name;
        std::vector<DialogAction> edit;
        const char* message; // empty: refused without one
        int focus;
    };
    const std::vector<Case> cases = {
        {"malformed location", {DialogAction::TypeText(1119, "abc")}, "Bad value in location", 1119},
        {"starred location", {DialogAction::TypeText(1120, "*1")}, "Bad value in location", 1120},
        {"malformed orientation", {DialogAction::TypeText(1128, "x1")}, "Bad value in orientation", 1128},
        {"malformed layer", {DialogAction::TypeText(1117, "two")}, "", 1117},
        {"empty name", {DialogAction::TypeText(1000, "  ")}, "Malformed name", 1000},
    };
    for (const Case& c : cases) {
        SphereCom sphere;
        sphere.SetName("ball");
        sphere.base.origin = kLocation;
        sphere.layer = 2;
        Script(c.edit + std::vector<DialogAction>{DialogAction::PressButton(1), While([&] {
                                                      EXPECT_EQ(FocusedId(), c.focus) << c.name;
                                                  }),
                                                  DialogAction::PressButton(2)});
        EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL) << c.name;
        ExpectScriptDone();
        if (*c.message) EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
        else EXPECT_TRUE(Messages().empty()) << c.name;
        EXPECT_EQ(sphere.base.origin.y, kLocation.y) << c.name;
        EXPECT_EQ(sphere.layer, 2) << c.name;
        plat::Headless().shownBoxes.clear();
    }

    // "abc" tabbed away changes nothing, says nothing and keeps the focus.
    SphereCom sphere;
    sphere.SetName("ball");
    sphere.base.origin = kLocation;
    Script(TypeAndTab(1118, "abc") + std::vector<DialogAction>{While([&] {
               EXPECT_EQ(FocusedId(), 1118);
               EXPECT_EQ(sphere.base.origin.x, kLocation.x);
           }),
                                                               DialogAction::PressButton(2)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(Messages().empty());

    // The layer is clamped into 0..7 and shown so.
    for (const auto& [typed, kept] : std::vector<std::pair<const char*, int>>{{"12", 7}, {"-3", 0}, {"5", 5}}) {
        Script({DialogAction::TypeText(1117, typed), DialogAction::PressButton(1)});
        EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_OK) << typed;
        EXPECT_EQ(sphere.layer, kept) << typed;
        EXPECT_EQ(Closed(1117), std::to_string(kept)) << typed;
    }
}

// A name typed into a refused OK is dropped: neither a live change nor
// Reset nor Cancel may take it later; an OK whose checks pass does.
TEST_F(ComponentBaseDialog, ANameIsTakenOnlyByAnOkThatPasses)
{
    const std::vector<std::pair<const char*, std::vector<DialogAction>>> afterRefusal = {
        {"live change, Cancel", TypeAndTab(1004, "3") + std::vector<DialogAction>{DialogAction::PressButton(2)}},
        {"Reset, Cancel", {DialogAction::PressButton(3), DialogAction::PressButton(2)}},
        {"Cancel", {DialogAction::PressButton(2)}},
    };
    for (const auto& [name, actions] : afterRefusal) {
        SphereCom sphere;
        sphere.SetName("ball");
        Script(std::vector<DialogAction>{DialogAction::TypeText(1000, "globe"), DialogAction::TypeText(1004, "x"),
                                         DialogAction::PressButton(1)} +
               actions);
        EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_CANCEL) << name;
        ExpectScriptDone();
        EXPECT_STREQ(sphere.GetName(), "ball") << name;
        EXPECT_EQ(Messages().back(), "Bad diameter") << name;
    }
    SphereCom sphere;
    sphere.SetName("ball");
    Script({DialogAction::TypeText(1000, "globe"), DialogAction::TypeText(1004, "x"), DialogAction::PressButton(1),
            DialogAction::TypeText(1004, "4"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSphereDialog(&sphere), DIALOG_OK);
    EXPECT_STREQ(sphere.GetName(), "globe");
    EXPECT_EQ(sphere.diameter, 4.0f);
}

// The combo box changes the material on OK only; its button edits the
// chosen material or makes a new one in the object, selected in the combo
// box, and both are undone with the dialog's step.
TEST_F(ComponentBaseDialog, MaterialComboActsOnOkAndItsButtonMakesMaterials)
{
    Project* const saved = CurrentProject;
    Project project;
    CurrentProject = &project;
    auto* object = new Object("o");
    object->AddMaterial(std::make_unique<Material>("red"));
    object->AddMaterial(std::make_unique<Material>("blue"));
    auto* sphere = new SphereCom();
    sphere->SetName("ball");
    object->AddComponent(sphere);
    ASSERT_TRUE(project.AddObject(object));
    project.currentObject = object;
    project.editorMode = EDITOR_OBJECT;
    struct Case {
        const char* chosen;
        int button;
        const char* kept;
    };
    const Case cases[] = {{"blue", 2, "red"}, {"blue", 1, "blue"}, {" -- new --", 1, "red"}};
    for (const Case& c : cases) {
        sphere->SetMaterialName("red");
        Script({ChooseMaterial(c.chosen), DialogAction::PressButton(c.button)});
        RunSphereDialog(sphere);
        ExpectScriptDone();
        EXPECT_EQ(sphere->materialName, c.kept) << c.chosen << " " << c.button;
    }
    EXPECT_EQ(Shown().Opened(1054)->rows, (std::vector<std::string>{" -- default --", " -- new --", "blue", "red"}));

    // " -- new --" with "..." makes material01 in the object, chosen in the
    // combo box; then "red" renamed "crimson" stays chosen under its new name.
    sphere->SetMaterialName("red");
    MaterialDialogDouble materialDialog;
    MaterialDialogRunner* const previousDialog = theMaterialDialog.Install(&materialDialog);
    OpenListDouble open;
    OpenUndoListSource* const previousList = theOpenUndoList.Install(&open);
    Script({ChooseMaterial(" -- new --"), DialogAction::PressButton(1088),
            While([&] { EXPECT_EQ(ChosenMaterial(), "material01"); }), ChooseMaterial("red"),
            While([&] { materialDialog.newName = "crimson"; }), DialogAction::PressButton(1088),
            While([&] { EXPECT_EQ(ChosenMaterial(), "crimson"); }), ChooseMaterial("material01"),
            DialogAction::PressButton(1)});
    open.list.Begin("edit settings");
    EXPECT_EQ(sphere->EditProperties(&open.list), 1);
    open.list.End();
    ExpectScriptDone();
    // The name of a material is checked against the object's materials.
    EXPECT_EQ(materialDialog.lists, (std::vector<Material*>{object->GetMaterials(), object->GetMaterials()}));
    EXPECT_NE(object->FindMaterial("material01"), nullptr);
    EXPECT_NE(object->FindMaterial("crimson"), nullptr);
    EXPECT_EQ(sphere->materialName, "material01");
    ASSERT_TRUE(open.list.Undo(&project));
    EXPECT_EQ(object->FindMaterial("material01"), nullptr);
    EXPECT_NE(object->FindMaterial("red"), nullptr);
    EXPECT_EQ(object->FindMaterial("crimson"), nullptr);
    EXPECT_EQ(sphere->materialName, "red");
    theOpenUndoList.Install(previousList);
    theMaterialDialog.Install(previousDialog);
    CurrentProject = saved;
}
