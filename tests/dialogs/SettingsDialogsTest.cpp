// The settings dialogs' own procedures, driven headless by a script of user
// actions (no responder): what they show when they open, what their OK
// refuses and what it stores.
#include "foundation/ProgramSwitches.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "DialogScriptFixture.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "edit/base/EditKx.h"
#include "model/EditingSettings.h"
#include "foundation/Trace.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class SettingsDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        savedSettings = theSettings;
        savedOptions = theGuiOptions;
        savedGrid = ProgramGridSettings;
        savedGhosts = theGhostSettings;
        savedTrace = theTraceSettings;
        savedSnap = GridSnap;
    }
    void TearDown() override
    {
        theSettings = savedSettings;
        theGuiOptions = savedOptions;
        ProgramGridSettings = savedGrid;
        theGhostSettings = savedGhosts;
        theTraceSettings = savedTrace;
        GridSnap = savedSnap;
        DialogScriptTest::TearDown();
    }

    // Whether the script ran through with every action possible.

    AppSettings savedSettings;
    GUISettings savedOptions;
    GridSettings savedGrid;
    GhostSettings savedGhosts;
    TraceSettings savedTrace;
    bool savedSnap = false;
};

} // namespace

// Every template the dialogs run is built in, has OK, and holds each
// control id its procedure fills.
TEST_F(SettingsDialogs, TemplatesHoldTheirControls)
{
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"ConfigureGUI", {1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 2, 3}},
        {"EDITITEMLIST", {1001, 1021, 2, 3}},
        {"EditViewport", {1000, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1042, 1043, 1044, 1045, 1062, 1063, 1064, 1065, 1066, 1086, 2, 3}},
        {"EditEnvironmentAdv", {1000, 1001, 2, 3}},
        {"EditGhostSettings", {1000, 1001, 1062, 1063, 2, 3}},
        {"EditGridSettings", {1000, 1001, 1002, 1003, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1062, 1063, 2, 3}},
        {"ShowObjectInfo", {1079, 1080, 1081, 1082, 1083}},
        {"EditLayers", {1079, 1031, 1038, 1039, 1046, 1062, 1069, 2, 3}},
        {"EditMaterialAdvanced", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1031, 1032, 1033, 1090, 1091, 1092, 1103, 1106, 2, 3}},
        {"ProjectDescription", {1000, 2, 3}},
        {"EDITAAFILTER", {1062, 1063, 1064, 1065, 2}},
        {"EDITRENDERER", {1062, 1067, 2}},
        {"EditTraceLog", {1000, 1001, 1002, 1003, 1004, 1031, 1032, 1033, 1038, 1039, 1040, 2, 3}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        ASSERT_NE(found, nullptr) << t.name;
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

// Layers take effect with each click; Cancel puts the opening values back.
TEST_F(SettingsDialogs, LayerClicksApplyAtOnceAndCancelRestores)
{
    Object object;
    LayerTable* table = object.GetLayerTable();
    ASSERT_NE(table, nullptr);
    table->SetLockedMask(1 << 5);
    bool hiddenWhileOpen = false;
    Script({DialogAction::SetCheck(1034, false),
            DialogAction::Run([&](plat::Dialog&) { hiddenWhileOpen = !table->IsVisible(3); }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditLayersDialog(nullptr, nullptr, &object), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_TRUE(table->IsVisible(3));
    // What the dialog showed: every layer visible, layer 5 locked, layer 0 the default.
    EXPECT_EQ(Shown().Opened(1034)->check, 1);
    EXPECT_EQ(Shown().Opened(1044)->check, 1);
    EXPECT_EQ(Shown().Opened(1043)->check, 0);
    EXPECT_EQ(Shown().Opened(1062)->check, 1);

    Script({DialogAction::SetCheck(1034, false), DialogAction::SetCheck(1064), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditLayersDialog(nullptr, nullptr, &object), DIALOG_OK);
    EXPECT_FALSE(table->IsVisible(3));
    EXPECT_EQ(table->defaultLayer, 2);
}

// The ghost dialog refuses what the sequence editor cannot draw and keeps
// its settings until an OK passes.
TEST_F(SettingsDialogs, GhostSettingsRefuseBadNumbers)
{
    theGhostSettings = GhostSettings{};
    struct Case {
        bool fixedStep;
        const char* step;
        const char* count;
        const char* message;  // null: accepted
        int focused;          // the field refused
    };
    const Case cases[] = {
        {true, "0", "3", "bad step size", 1000},
        {true, "101", "3", "bad step size", 1000},
        {true, "x", "3", "step size: malformed number", 1000},
        {true, "5", "11", "bad count: valid values are 1 to 10", 1001},
        {true, "5", "", "count: malformed number", 1001},
        {true, "5", "99999999999", "count: malformed number", 1001},  // not wrapped round to another number
        {true, "-99999999999", "3", "step size: malformed number", 1000},
        {false, "junk", "2", nullptr, 0},  // the step is not read for key frames
        {true, "100", "10", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " / " + c.count);
        const GhostSettings before = theGhostSettings;
        const size_t boxes = Boxes().size();
        int focused = 0;
        std::vector<DialogAction> script = {DialogAction::SetCheck(c.fixedStep ? 1063 : 1062),
                                            DialogAction::TypeText(1000, c.step), DialogAction::TypeText(1001, c.count),
                                            DialogAction::FocusOn(1062), DialogAction::PressButton(1)};
        if (c.message) script.push_back(While([&] { focused = FocusedId(); }));
        Script(script);
        const int result = RunGhostSettingsDialog();
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);  // stayed open until the script ran out
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(focused, c.focused);
            EXPECT_EQ(theGhostSettings.step, before.step);
            EXPECT_EQ(theGhostSettings.count, before.count);
            EXPECT_EQ(theGhostSettings.keyFrames, before.keyFrames);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(Boxes().size(), boxes);
            EXPECT_EQ(theGhostSettings.keyFrames, !c.fixedStep);
        }
    }
    EXPECT_EQ(theGhostSettings.step, 100);
    EXPECT_EQ(theGhostSettings.count, 10);
}

// Spacings are checked with a message only where they count; a number not
// in use is still taken, but only inside its range. A refused OK applies
// nothing (so Cancel has nothing to take back); the project's grid record
// follows an accepted OK.
TEST_F(SettingsDialogs, GridChecksOnlyTheFieldsInUse)
{
    Project project;
    Project* const savedProject = CurrentProject;
    CurrentProject = &project;
    ProgramGridSettings = GridSettings{};
    GridSnap = false;

    // Auto: a spacing of 0 is passed over without a word, the old one kept;
    // one in range is taken.
    Script({DialogAction::SetCheck(1062), DialogAction::TypeText(1000, "0"), DialogAction::TypeText(1001, "25"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunGridSettingsDialog(), DIALOG_OK);
    EXPECT_EQ(ProgramGridSettings.objectSpacing, 10.0f);
    EXPECT_EQ(ProgramGridSettings.sceneSpacing, 25.0f);
    EXPECT_EQ(project.objectGridSpacing, 10.0f);
    EXPECT_TRUE(Boxes().empty());
    // The dialog showed the numbers it was given.
    EXPECT_EQ(Shown().Opened(1000)->text, "10");
    EXPECT_EQ(Shown().Opened(1003)->text, "5");

    // Fixed: 0 is out of range; the dialog stays open on the field and
    // nothing is applied, not even the boxes, before or after Cancel.
    int focused = 0;
    bool snapWhileOpen = true;
    Script({DialogAction::SetCheck(1063), DialogAction::TypeText(1000, "0"), DialogAction::SetCheck(1033),
            DialogAction::PressButton(1), While([&] {
                focused = FocusedId();
                snapWhileOpen = GridSnap;
            }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunGridSettingsDialog(), DIALOG_CANCEL);
    ExpectScriptDone();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "object grid size: out of range: 0.001 to 1e+06");
    EXPECT_EQ(focused, 1000);
    EXPECT_FALSE(snapWhileOpen);
    EXPECT_FALSE(GridSnap);
    EXPECT_TRUE(ProgramGridSettings.autoSpacing);
    EXPECT_EQ(ProgramGridSettings.objectSpacing, 10.0f);
    EXPECT_TRUE(project.gridAuto);

    // A snap angle of 90 is taken; 90.5 is refused only while angle snapping
    // is on, and with it off is passed over.
    Script({DialogAction::SetCheck(1034), DialogAction::TypeText(1003, "90"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunGridSettingsDialog(), DIALOG_OK);
    EXPECT_FLOAT_EQ(AngleSnapping.angleStep, 90.0f);
    Script({DialogAction::SetCheck(1034, false), DialogAction::TypeText(1003, "90.5"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunGridSettingsDialog(), DIALOG_OK);
    EXPECT_FLOAT_EQ(AngleSnapping.angleStep, 90.0f);
    EXPECT_EQ(Boxes().size(), 1u);
    Script({DialogAction::SetCheck(1034), DialogAction::TypeText(1003, "90.5"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunGridSettingsDialog(), DIALOG_CANCEL);
    EXPECT_EQ(Boxes().back().text, "grid snap angle: out of range: 0 to 90");
    AngleSnapping = AngleSnapSettings{};
    CurrentProject = savedProject;
}

// Each check of the grid dialog's OK with its message and the field that
// then has the focus: every number is checked while it is in use.
TEST_F(SettingsDialogs, GridChecksFocusTheirField)
{
    Project project;
    Project* const savedProject = CurrentProject;
    CurrentProject = &project;
    using A = DialogAction;
    const struct {
        int inUse;  // the radio or box that puts the field in use
        int field;
        const char* typed;
        const char* message;
    } cases[] = {
        {1063, 1000, "x", "object grid size: malformed number"},
        {1063, 1000, "0", "object grid size: out of range: 0.001 to 1e+06"},
        {1063, 1001, "y", "scene grid size: malformed number"},
        {1063, 1001, "2e6", "scene grid size: out of range: 0.001 to 1e+06"},
        {1033, 1002, "z", "grid snap size: malformed number"},
        {1033, 1002, "0", "grid snap size: out of range: 0.001 to 1e+06"},
        {1034, 1003, "q", "grid snap angle: malformed number"},
        {1034, 1003, "90.5", "grid snap angle: out of range: 0 to 90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramGridSettings = GridSettings{};
        int focused = 0;
        Script({A::SetCheck(c.inUse), A::TypeText(c.field, c.typed), A::FocusOn(1031), A::PressButton(1),
                While([&] { focused = FocusedId(); }), A::PressButton(2)});
        const size_t boxes = Boxes().size();
        EXPECT_EQ(RunGridSettingsDialog(), DIALOG_CANCEL);
        ExpectScriptDone();
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, c.message);
        EXPECT_EQ(focused, c.field);
        EXPECT_TRUE(ProgramGridSettings.autoSpacing) << "nothing applied";
    }
    AngleSnapping = AngleSnapSettings{};
    CurrentProject = savedProject;
}

// Each field of the trace log, read in order: its message, its focus, and
// nothing stored.
TEST_F(SettingsDialogs, TraceLogChecksFocusTheirField)
{
    theTraceSettings = TraceSettings{};
    const struct {
        int field;
        const char* message;
    } cases[] = {{1000, "Trace Level: malformed number"},
                 {1001, "X-Min: malformed number"},
                 {1002, "X-Max: malformed number"},
                 {1003, "Y-Min: malformed number"},
                 {1004, "Y-Max: malformed number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        int focused = 0;
        Script({DialogAction::TypeText(1000, "3"), DialogAction::TypeText(c.field, "*"), DialogAction::FocusOn(1031),
                DialogAction::PressButton(1), While([&] { focused = FocusedId(); }), DialogAction::PressButton(2)});
        EXPECT_EQ(RunTraceLogDialog(), DIALOG_CANCEL);
        ExpectScriptDone();
        EXPECT_EQ(Boxes().back().text, c.message);
        EXPECT_EQ(focused, c.field);
        EXPECT_EQ(theTraceSettings.level, 0);
    }
}

// Clip distances: near below far, far at most 100000 times near.
TEST_F(SettingsDialogs, ClipDistances)
{
    Project project;
    struct Case {
        const char *zNear, *zFar;
        const char* message;
        int focused;  // a refused reading focuses its field; a comparison leaves the focus on OK
    };
    const Case cases[] = {
        {"1", "100001", "zFar cannot be larget than 1.0e5 times zNear.", 1},
        {"500", "500", "zNear must be less that zFar.", 1},
        {"0.001", "100", "zNear: out of range: 0.01 to 1e+05", 1000},
        {"abc", "100", "zNear: malformed number", 1000},
        {"1", "5", "zFar: out of range: 10 to 1e+06", 1001},
        {"1", "100000", nullptr, 0},
        {"0.01", "10", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zNear) + " " + c.zFar);
        const float nearBefore = project.nearClip;
        const size_t boxes = Boxes().size();
        int focused = 0;
        std::vector<DialogAction> script = {DialogAction::TypeText(1000, c.zNear), DialogAction::TypeText(1001, c.zFar),
                                            DialogAction::FocusOn(1), DialogAction::PressButton(1)};
        if (c.message) script.push_back(While([&] { focused = FocusedId(); }));
        Script(script);
        const int result = RunEnvironmentDialogAdv(&project);
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(focused, c.focused);
            EXPECT_EQ(project.nearClip, nearBefore);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(project.nearClip, std::stof(c.zNear));
            EXPECT_EQ(project.farClip, std::stof(c.zFar));
        }
    }
}

// The trace log: an empty field is refused; tracing needs a level of 1.
TEST_F(SettingsDialogs, TraceLog)
{
    theTraceSettings = TraceSettings{};
    const int32_t savedFlags = TraceFlags;
    Script({DialogAction::TypeText(1000, ""), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTraceLogDialog(), DIALOG_CANCEL);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Trace Level: malformed number"});
    EXPECT_EQ(Shown().Opened(1001)->text, "-1");

    Script({DialogAction::SetCheck(1032), DialogAction::SetCheck(1036), DialogAction::TypeText(1000, "0"),
            DialogAction::TypeText(1001, "12"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTraceLogDialog(), DIALOG_OK);
    EXPECT_EQ(theTraceSettings.categories, 8);
    EXPECT_EQ(theTraceSettings.xMin, 12);
    EXPECT_FALSE(theTraceSettings.tracing);
    EXPECT_EQ(TraceFlags & 3, TRACE_FILE);
    Script({DialogAction::TypeText(1000, "2"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTraceLogDialog(), DIALOG_OK);
    EXPECT_TRUE(theTraceSettings.tracing);
    TraceFlags = savedFlags;
}

// The user-interface dialog: clicks act at once, Show Progress waits for
// OK, and Cancel puts everything back.
TEST_F(SettingsDialogs, ConfigureGUIClicksActAtOnce)
{
    theGuiOptions.ShowGrid = true;
    theSettings.guiSettings |= GUI_SHOW_GRID;
    theSettings.guiSettings &= ~GUI_HIDE_RENDER_PROGRESS;
    bool gridOffWhileOpen = false;
    bool progressHiddenWhileOpen = true;
    Script({DialogAction::SetCheck(1031, false), DialogAction::SetCheck(1042, false),
            DialogAction::Run([&](plat::Dialog&) {
                gridOffWhileOpen = !theGuiOptions.ShowGrid;
                progressHiddenWhileOpen = theSettings.guiSettings & GUI_HIDE_RENDER_PROGRESS;
            }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunConfigureGUIDialog(nullptr), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(gridOffWhileOpen);
    EXPECT_FALSE(progressHiddenWhileOpen);
    EXPECT_TRUE(theGuiOptions.ShowGrid);
    EXPECT_FALSE(theSettings.guiSettings & GUI_HIDE_RENDER_PROGRESS);

    Script({DialogAction::SetCheck(1042, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigureGUIDialog(nullptr), DIALOG_OK);
    EXPECT_TRUE(theSettings.guiSettings & GUI_HIDE_RENDER_PROGRESS);
}

// Statistics: the title and the counts as the user reads them.
TEST_F(SettingsDialogs, ObjectInfoTexts)
{
    struct Case {
        int32_t count, bytes;
        const char *countText, *bytesText;
    };
    const Case cases[] = {
        {0, 999, "0", "999 bytes"},
        {1234, 1000, "1,234", "1.00K bytes"},
        {1234567, 12345, "1,234,567", "12.3K bytes"},
        {100, 123456, "100", "123K bytes"},
        {5, 999999, "5", "1.00M bytes"},
        {5, -1000, "5", "-1.00K bytes"},
    };
    for (const Case& c : cases) {
        ObjectInfoDialog dialog;
        dialog.className = "Object";
        dialog.name = "Box";
        dialog.counters.points = c.count;
        dialog.counters.bytes = c.bytes;
        Script({DialogAction::PressButton(1)});
        EXPECT_EQ(LaunchDialog(dialog), DIALOG_OK);
        EXPECT_EQ(Shown().Opened(1079)->text, "Object: \"Box\"");
        EXPECT_EQ(Shown().Opened(1080)->text, c.countText);
        EXPECT_EQ(Shown().Opened(1083)->text, c.bytesText);
    }
}

// Items of the same name keep their own rows in the sorted list.
TEST_F(SettingsDialogs, ItemListPairsRowsWithItems)
{
    Object object;
    MeshCom* coms[3] = {new MeshCom, new MeshCom, new MeshCom};
    const char* names[3] = {"twin", "alpha", "twin"};
    // Named after joining: the object would make the names unique.
    for (int i = 0; i < 3; i++) {
        object.AddComponent(coms[i]);
        coms[i]->SetName(names[i]);
    }
    coms[2]->SetSelected(true);
    int shownSelection = -1;
    std::vector<std::string> rows;
    // OK as shown keeps the selected twin, not its namesake.
    Script({DialogAction::Run([&](plat::Dialog& d) {
                shownSelection = d.GetSelection(1021);
                for (int r = 0; r < d.RowCount(1021); r++) {
                    std::string text;
                    d.GetRow(1021, r, &text);
                    rows.push_back(text);
                }
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunItemListDialog(&object), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{"alpha", "twin", "twin"}));
    EXPECT_GE(shownSelection, 1);
    EXPECT_TRUE(coms[2]->IsSelected());
    EXPECT_FALSE(coms[0]->IsSelected());
    EXPECT_FALSE(coms[1]->IsSelected());

    Script({DialogAction::Select(1021, 0), DialogAction::PressButton(1)});
    EXPECT_EQ(RunItemListDialog(&object), DIALOG_OK);
    EXPECT_TRUE(coms[1]->IsSelected());
    EXPECT_FALSE(coms[2]->IsSelected());
    // Cancel changes nothing.
    Script({DialogAction::Select(1021, 2), DialogAction::PressButton(2)});
    EXPECT_EQ(RunItemListDialog(&object), DIALOG_CANCEL);
    EXPECT_TRUE(coms[1]->IsSelected());
}

// A scene's item list holds every element, children too, the world left
// out; OK selects the chosen one.
TEST_F(SettingsDialogs, ItemListOfASceneListsItsElements)
{
    Project project;
    Scene scene(&project, "yard");
    auto* cam = new Target;
    cam->SetName("post");
    scene.AddElement(cam);
    auto* child = new Target;
    child->SetName("Flag");
    scene.AddElement(child);
    child->SetParent(cam);
    auto* last = new Target;
    last->SetName("anchor");
    scene.AddElement(last);
    std::vector<std::string> rows;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                for (int r = 0; r < d.RowCount(1021); r++) {
                    std::string text;
                    d.GetRow(1021, r, &text);
                    rows.push_back(text);
                }
            }),
            DialogAction::Select(1021, 1), DialogAction::PressButton(1)});
    EXPECT_EQ(RunItemListDialog(&scene), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{"anchor", "Flag", "post"}));
    EXPECT_TRUE(child->IsSelected());
    EXPECT_FALSE(cam->IsSelected());
}

// With three renderers the other three radios are hidden; radio 3 chooses
// the third.
TEST_F(SettingsDialogs, PickRendererShowsTheInstalledOnes)
{
    PickRendererDialog dialog;
    dialog.names = {"Scanline", "QEL Ray Tracer", "OpenGL"};
    Script({DialogAction::SetCheck(1064), DialogAction::PressButton(1)});
    EXPECT_EQ(LaunchDialog(dialog), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(dialog.current, 2);
    EXPECT_EQ(Shown().Opened(1063)->text, "QEL Ray Tracer");
    EXPECT_TRUE(Shown().Opened(1064)->shown);
    EXPECT_FALSE(Shown().Opened(1065)->shown);
    EXPECT_FALSE(Shown().Opened(1067)->shown);
}

namespace {

// A drawer that offers four samples per pixel and shaders.
class MultisampleDrawer : public Draw3D {
public:
    bool HasMultisample() override { return true; }
    int GetMaxSamples() override { return 4; }
    bool HasShaderSupport() override { return true; }
};

} // namespace

// The sample count is kept inside what the drawer offers and written back;
// without multisampling it is never stored.
TEST_F(SettingsDialogs, ViewportSampleCount)
{
    const ViewOptionSets savedViews = theViewOptions;
    const int32_t savedShading = theDefaultPaneShading;
    Draw3D* const savedDrawer = theDrawers.current;
    MultisampleDrawer drawer;
    struct Case {
        bool multisampling;
        const char* typed;
        bool antiAliased;
        int result, count;
        const char* shown;    // the field when the dialog ended
        const char* message;  // or null
    };
    const Case cases[] = {
        {true, "0", true, DIALOG_OK, 1, "1", nullptr},
        {true, "9", true, DIALOG_OK, 4, "4", nullptr},
        {true, "3", true, DIALOG_OK, 3, "3", nullptr},
        {true, "abc", true, DIALOG_CANCEL, 2, "2", "samples: malformed number"},
        {true, "", false, DIALOG_OK, 1, "2", nullptr},
        {false, "3", false, DIALOG_OK, 2, "3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        theDrawers.current = c.multisampling ? &drawer : nullptr;
        theViewOptions.workspace.samplesPerPixel = 2;
        theViewOptions.workspace.antiAliased = false;
        const size_t boxes = Boxes().size();
        std::vector<DialogAction> script = {DialogAction::SetCheck(1064)};
        if (c.multisampling) script.push_back(DialogAction::SetCheck(1034, c.antiAliased));
        if (c.multisampling) script.push_back(DialogAction::TypeText(1000, c.typed));
        script.push_back(DialogAction::FocusOn(1031));
        script.push_back(DialogAction::PressButton(1));
        int focused = 0;
        if (c.message) script.push_back(While([&] { focused = FocusedId(); }));
        Script(script);
        EXPECT_EQ(RunEditViewportDialog(), c.result);
        EXPECT_EQ(theViewOptions.workspace.samplesPerPixel, c.count);
        if (c.multisampling) {
            EXPECT_EQ(Shown().Closed(1000)->text, c.shown);
        }
        EXPECT_EQ(Shown().Opened(1034)->enabled, c.multisampling);
        EXPECT_EQ(Shown().Opened(1045)->enabled, c.multisampling);
        if (c.message) {
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(focused, 1000);
        } else {
            EXPECT_EQ(Boxes().size(), boxes);
        }
        if (c.result == DIALOG_OK) {
            EXPECT_EQ(theDefaultPaneShading, 2);
        }
    }
    theDrawers.current = savedDrawer;
    theViewOptions = savedViews;
    theDefaultPaneShading = savedShading;
}

// The material editor: a name must be given and not taken by another
// material of the list; the factor fields set or inherit their values.
TEST_F(SettingsDialogs, MaterialNameAndFactors)
{
    auto other = std::make_unique<Material>("steel");
    auto edited = std::make_unique<Material>("clay");
    edited->next = other.get();
    Script({DialogAction::TypeText(1000, "  "), DialogAction::PressButton(1), DialogAction::TypeText(1000, "steel"),
            DialogAction::PressButton(1), DialogAction::TypeText(1000, " brick "), DialogAction::TypeText(1001, "0.5"),
            DialogAction::TypeText(1002, "*"), DialogAction::PressButton(1)});
    bool renamed = false;
    std::string oldName;
    EXPECT_EQ(RunMaterialDialog(edited.get(), &renamed, &oldName, nullptr, edited.get()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Missing or bad name", "Another material already has this name:\n\nsteel"}));
    EXPECT_EQ(Shown().Opened(1000)->text, "clay");
    EXPECT_TRUE(renamed);
    EXPECT_EQ(oldName, "clay");
    EXPECT_EQ(edited->name, "brick");
    EXPECT_FLOAT_EQ(edited->front->ambientFactor, 0.5f);
    EXPECT_FALSE(edited->front->inherit[INHERIT_AMBIENT_FACTOR]);
    EXPECT_TRUE(edited->front->inherit[INHERIT_DIFFUSE_FACTOR]);
    edited->next = nullptr;
}
