// The prompts of the object editor's commands run headless by a script of the
// user's actions: what they show when they open, what OK hands back, what
// they refuse (the dialog staying open), and that Cancel changes nothing.
#include "dialogs/DialogLauncher.h"
#include "DialogScriptFixture.h"
#include "dialogs/MeshElementDialogs.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "mesh/EdgeSharpness.h"
#include "mesh/SimpleSolid.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class CommandDialogs : public DialogScriptTest {};

DialogAction Type(int id, const char* text) { return DialogAction::TypeText(id, text); }
DialogAction Press(int id) { return DialogAction::PressButton(id); }

} // namespace

TEST_F(CommandDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    struct Template {
        const char* name;
        const char* caption;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"EditInteger", "Enter a Number", {1000, 1079}},
        {"Edit_X_Y_Z", nullptr, {1000, 1001, 1002, 1079}},
        {"EditScale", "Scale Editor", {1000}},
        {"EditSmooth", nullptr, {1000}},
        {"EditFlatten", nullptr, {1062, 1063, 1064, 1065}},
        {"SelectByMaterial", "Selection by Material", {1054, 1088, 1031}},
        {"EditMorphTarget", "Morph Target Editor", {1000, 1079, 1054}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        ASSERT_NE(found, nullptr) << t.name;
        if (t.caption) {
            EXPECT_EQ(found->caption, t.caption);
        }
        for (int id : std::vector<int>{1, 2, 3}) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

// Each one-value prompt: the script typed, the result, the value handed back
// (the start value when nothing is) and the messages shown on the way.
TEST_F(CommandDialogs, NumberPromptsAcceptRefuseAndKeepTheirValue)
{
    struct Case {
        const char* name;
        std::function<int(float&)> run; // runs the prompt on the value
        float start;
        std::vector<DialogAction> script;
        int result;
        float value;
        std::vector<std::string> messages;
    };
    auto sides = [](float& v) {
        int32_t n = static_cast<int32_t>(v);
        const int r = RunIntegerDialog(n);
        v = static_cast<float>(n);
        return r;
    };
    auto merge = [](float& v) { return RunFloatDialog(v); };
    auto scale = [](float& v) { return RunScaleDialog(v); };
    auto smooth = [](float& v) {
        SmoothDialogRequest request;
        request.tension = v;
        const int r = RunSmoothDialog(request);
        v = request.tension;
        return r;
    };
    auto flatten = [](float& v) {
        int32_t axis = static_cast<int32_t>(v);
        const int r = RunEditFlattenDialog(axis);
        v = static_cast<float>(axis);
        return r;
    };
    const std::vector<Case> cases = {
        {"sides 2 and 101 refused, 100 taken", sides, 5,
         {Type(1000, "2"), Press(1), Type(1000, "101"), Press(1), Type(1000, "100"), Press(1)}, DIALOG_OK, 100,
         {"Value out of range: 3 to 100", "Value out of range: 3 to 100"}},
        {"sides 3 taken", sides, 5, {Type(1000, "3"), Press(1)}, DIALOG_OK, 3, {}},
        {"sides empty refused", sides, 5, {Type(1000, ""), Press(1), Press(2)}, DIALOG_CANCEL, 5,
         {"Bad integer value"}},
        {"merge empty refused", merge, 1, {Type(1000, ""), Press(1), Press(2)}, DIALOG_CANCEL, 1, {"Bad float value"}},
        {"merge 12abc is 12", merge, 1, {Type(1000, "12abc"), Press(1)}, DIALOG_OK, 12, {}},
        {"scale 0 refused, 0.01 taken", scale, 1, {Type(1000, "0"), Press(1), Type(1000, "0.01"), Press(1)},
         DIALOG_OK, 0.01f, {"scale value: out of range: 0.01 to 100"}},
        {"scale 100 taken", scale, 1, {Type(1000, "100"), Press(1)}, DIALOG_OK, 100, {}},
        {"scale cancelled", scale, 2, {Type(1000, "3"), Press(2)}, DIALOG_CANCEL, 2, {}},
        {"smooth malformed refused", smooth, 0, {Type(1000, "abc"), Press(1), Type(1000, "0.25"), Press(1)},
         DIALOG_OK, 0.25f, {"tension: malformed number"}},
        {"flatten Y", flatten, 3, {DialogAction::SetCheck(1063), Press(1)}, DIALOG_OK, 1, {}},
        {"flatten an unknown code opens on Normal", flatten, 9, {Press(1)}, DIALOG_OK, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::Headless().shownBoxes.clear();
        Script(c.script);
        float value = c.start;
        EXPECT_EQ(c.run(value), c.result);
        ExpectScriptDone();
        EXPECT_FLOAT_EQ(value, c.result == DIALOG_OK ? c.value : c.start);
        EXPECT_EQ(Messages(), c.messages);
    }
    // What opened: the sides prompt's label and value, the flatten's Normal.
    Script({Press(2)});
    int32_t n = 7;
    RunIntegerDialog(n);
    EXPECT_EQ(Opened(1079), "Number of Sides:");
    EXPECT_EQ(Opened(1000), "7");
    EXPECT_EQ(Shown().caption, "Enter a Number");
    Script({Press(2)});
    float distance = 0.5f;
    RunFloatDialog(distance);
    EXPECT_EQ(Opened(1079), "Maximum Merge Distance");
    EXPECT_EQ(Opened(1000), "0.500");
}

// The rotation checks every axis against -360..360 (an empty field is 0);
// the move takes any numbers but refuses an empty field without a word.
// Reset after a refusal shows the values the dialog opened with.
TEST_F(CommandDialogs, RotationAndMovePromptsReadThreeAxes)
{
    VectorDialogRequest rotation;
    rotation.title = "Rotation Editor";
    rotation.caption = "Rotation Parameters";
    rotation.labels[0] = "pitch value (x-axis)";
    rotation.labels[1] = "yaw value (y-axis)";
    rotation.labels[2] = "roll value (z-axis)";
    rotation.limited = true;
    rotation.minimum = -360.0f;
    rotation.maximum = 360.0f;
    Script({Type(1000, "361"), Press(1), Press(3), Type(1000, "360"), Type(1001, ""), Type(1002, "-45.5"),
            Press(1)});
    EXPECT_EQ(RunEditXYZDialog(rotation), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"pitch value (x-axis): out of range: -360 to 360"});
    EXPECT_EQ(rotation.values[0], 360.0f);
    EXPECT_EQ(rotation.values[1], 0.0f);
    EXPECT_EQ(rotation.values[2], -45.5f);
    EXPECT_EQ(Opened(1079), "Rotation Parameters");
    EXPECT_EQ(Opened(1000), "0.000");
    EXPECT_EQ(Closed(1001), "");

    VectorDialogRequest move;
    move.title = "Move Editor";
    move.caption = "Move Parameters";
    plat::Headless().shownBoxes.clear();
    Script({Type(1000, "1e4"), Type(1001, ""), Press(1), Press(3), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1000), "0.000") << "Reset shows what the dialog opened with";
                EXPECT_EQ(plat::GetWindowText(d.GetWindow()), "Move Editor");
            }),
            Type(1000, "1e4"), Type(1001, "-2"), Press(1)});
    EXPECT_EQ(RunEditXYZDialog(move), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(move.values[0], 10000.0f);
    EXPECT_EQ(move.values[1], -2.0f);

    Script({Type(1000, "5"), Press(2)});
    EXPECT_EQ(RunEditXYZDialog(move), DIALOG_CANCEL);
    EXPECT_EQ(move.values[0], 10000.0f);
}

// The material rows: the default, " -- new --", then the project's and the
// object's materials sorted; OK hands back the chosen one.
TEST_F(CommandDialogs, SelectByMaterialHandsBackTheChosenMaterial)
{
    DefaultMaterials defaults;
    Object object{"o"};
    object.AddMaterial(std::make_unique<Material>("red"));
    object.AddMaterial(std::make_unique<Material>("blue"));
    Material* red = object.FindMaterial("red");

    SelectByMaterialRequest request;
    request.object = &object;
    Script({DialogAction::Select(1054, 3), DialogAction::SetCheck(1031), Press(1)});
    EXPECT_EQ(RunSelectByMaterialDialog(request), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Shown().Opened(1054)->rows,
              (std::vector<std::string>{" -- default --", " -- new --", "blue", "red"}));
    EXPECT_EQ(Shown().Opened(1054)->selection, 0);
    EXPECT_EQ(request.material, red);
    EXPECT_TRUE(request.addToSelection);

    // Untouched, and with " -- new --": the default material, replacing.
    for (int row : {0, 1}) {
        SelectByMaterialRequest again;
        again.object = &object;
        Script({DialogAction::Select(1054, row), Press(1)});
        EXPECT_EQ(RunSelectByMaterialDialog(again), DIALOG_OK);
        EXPECT_EQ(again.material, defaults.GetMaterial(MATERIAL_DEFAULT)) << row;
        EXPECT_FALSE(again.addToSelection);
    }
    // "..." on " -- new --" makes a material of the object's, which the rows
    // then show chosen.
    SelectByMaterialRequest made;
    made.object = &object;
    Script({DialogAction::Select(1054, 1), Press(1088), Press(1), Press(1)});
    EXPECT_EQ(RunSelectByMaterialDialog(made), DIALOG_OK);
    ExpectScriptDone();
    ASSERT_NE(object.FindMaterial("material01"), nullptr);
    EXPECT_EQ(made.material, object.FindMaterial("material01"));

    SelectByMaterialRequest cancelled;
    Script({DialogAction::Select(1054, 3), Press(2)});
    EXPECT_EQ(RunSelectByMaterialDialog(cancelled), DIALOG_CANCEL);
    EXPECT_EQ(cancelled.material, nullptr);
}

TEST_F(CommandDialogs, MorphTargetNameAndTheTargetToDeriveFrom)
{
    Object object{"o"};
    for (const char* name : {"smile", "frown"}) {
        auto t = object.NewMorphTarget();
        t->SetName(name);
        ASSERT_TRUE(object.AddMorphTarget(t.release()));
    }
    std::unique_ptr<MorphTarget> made = object.NewMorphTarget();
    made->SetName("target3");
    MorphTargetDialogRequest request;
    request.object = &object;
    request.target = made.get();

    // Blank and taken names are refused; a new name and "frown" are taken.
    Script({Type(1000, "  "), Press(1), Type(1000, "smile"), Press(1), Type(1000, " wink "),
            DialogAction::Select(1054, 1), Press(1)});
    EXPECT_EQ(RunNewMorphTargetDialog(request), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Malformed name", "Name already taken"}));
    EXPECT_EQ(Opened(1000), "target3");
    EXPECT_EQ(Shown().Opened(1054)->rows, (std::vector<std::string>{" -- none --", "frown", "smile"}));
    EXPECT_EQ(request.name, "wink");
    EXPECT_EQ(request.copyFrom, object.FindMorphTarget("frown"));

    // The proposed name kept (blanks around it) and " -- none --": nothing.
    Script({Type(1000, " target3 "), Press(1)});
    EXPECT_EQ(RunNewMorphTargetDialog(request), DIALOG_OK);
    EXPECT_EQ(request.name, "");
    EXPECT_EQ(request.copyFrom, nullptr);

    // Editing: the list is hidden; its own name is no clash; Cancel hands back nothing.
    request.target = object.FindMorphTarget("smile");
    request.name = "unchanged";
    Script({Type(1000, "grin"), Press(2)});
    EXPECT_EQ(RunEditMorphTargetDialog(request), DIALOG_CANCEL);
    EXPECT_FALSE(Shown().Opened(1054)->shown);
    EXPECT_FALSE(Shown().Opened(1079)->shown);
    EXPECT_EQ(request.name, "unchanged");
    Script({Type(1000, "grin"), Press(1)});
    EXPECT_EQ(RunEditMorphTargetDialog(request), DIALOG_OK);
    EXPECT_EQ(request.name, "grin");
    EXPECT_EQ(request.copyFrom, nullptr);
}

// The multiple-edge form: no stepping, "multiple" and "N/A"; OK gives every
// selected edge of every component the code and leaves the others alone.
TEST_F(CommandDialogs, EdgePropertiesOfAllSelectedEdges)
{
    Object object{"o"};
    std::vector<SimpleSolid*> meshes;
    for (int i = 0; i < 2; i++) {
        auto* c = new MeshCom;
        c->SetMesh(MakeCube().release());
        object.AddComponent(c);
        meshes.push_back(c->mesh.get());
        c->mesh->SelectEdge(1 + i, false);
    }
    Script({DialogAction::SetCheck(1064), Type(1000, "9"), Press(1), Type(1000, "3"), Press(1)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(&object), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"level must be 0 to 7"});
    EXPECT_EQ(Opened(1126), "multiple");
    EXPECT_EQ(Opened(1125), "N/A");
    EXPECT_EQ(Shown().Opened(1062)->check, 1) << "starts at Smooth";
    for (int id : {1088, 1089, 1126}) EXPECT_FALSE(Shown().Opened(id)->enabled) << id;
    for (int i = 0; i < 2; i++) {
        int code = -1;
        ASSERT_TRUE(meshes[i]->GetEdgePropertyCode(1 + i, code));
        EXPECT_EQ(code, 3 * 16 + EDGE_CODE_ROUNDED) << i;
        ASSERT_TRUE(meshes[i]->GetEdgePropertyCode(2 - i, code));
        EXPECT_EQ(code, EDGE_CODE_SMOOTH) << "an edge not selected in " << i;
    }
    Script({DialogAction::SetCheck(1063), Press(2)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(&object), DIALOG_CANCEL);
    int code = -1;
    meshes[0]->GetEdgePropertyCode(1, code);
    EXPECT_EQ(code, 3 * 16 + EDGE_CODE_ROUNDED) << "Cancel changes nothing";
}

// The one-edge form steps between edges: "-" on edge 1 wraps to the last; a
// code changed before stepping is kept, so even Cancel answers 1, and the
// edge's selection is as it was.
TEST_F(CommandDialogs, EdgePropertiesStepBetweenEdges)
{
    std::unique_ptr<SimpleSolid> mesh = MakeCube();
    const int last = mesh->edgeCount - 1;
    Script({DialogAction::SetCheck(1063), Press(1088), Press(2)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(mesh.get(), 1), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Closed(1126), std::to_string(last));
    int code = -1;
    ASSERT_TRUE(mesh->GetEdgePropertyCode(1, code));
    EXPECT_EQ(code, EDGE_CODE_CREASED);
    EXPECT_FALSE(mesh->IsEdgeSelected(1));
    EXPECT_FALSE(mesh->IsEdgeSelected(last));

    // "+" on the last goes to edge 1; a typed edge number moves there.
    Script({Press(1089), DialogAction::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1126), "1"); }),
            Type(1126, "5"), DialogAction::FocusOn(1000), Press(2)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(mesh.get(), last), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Closed(1126), "5");
}
