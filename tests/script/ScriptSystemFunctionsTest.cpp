// The system functions from script text: time and frame by the current
// document, debug, version, the controller-only GetAttribute functions and the
// GUI axis switches as the editors apply them.
#include "ScriptTrees.h"

#include "../anim/CurveTestSupport.h"
#include "script/ScriptBuiltins.h"

#include "anim/scene/Scene.h"
#include "app/FrameWindow.h"
#include "edit/base/StandInEditor.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "model/Object.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// An editor of the base commands alone: where the axis commands land.
class AxisEditor : public StandInEditor {
public:
    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    void Activate() override {}
    void Deactivate() override {}
};

// A test compiles its own ScriptObject here and reads results back by variable name. IntVar and
// FloatVar pass the found symbol straight on to be read, so the name must be one that the script
// text declares, with its $ sign.
class SystemFunctions : public ScriptTest {
protected:
    void TearDown() override
    {
        // The tests point these at objects on their own stack, which are gone by the time TearDown
        // runs. They are cleared first so that the base teardown meets no dangling document.
        project.editedScreen = project.currentScene = nullptr;
        ScriptTest::TearDown();
    }
    bool CompileAndRun(ScriptObject& s, const char* text)
    {
        // Empties the captured output, so that a Console() call after this one shows only what
        // this compile and run printed.
        Console();
        // A failed compile ends here with false and nothing runs; the reason is still waiting in
        // Console().
        if (!s.CompileString(text)) return false;
        return s.Run();
    }
    int32_t IntVar(ScriptObject& s, const char* name) { return IntOf(s.FindVariable(name)); }
    float FloatVar(ScriptObject& s, const char* name) { return FloatOf(s.FindVariable(name)); }
};

TEST_F(SystemFunctions, TimeAndFrameFollowTheCurrentDocument)
{
    Object object("o");
    Scene scene(&project, "s");
    // The times in the table follow from this frame: 48 / 24 is 2 seconds and 48 / 48 is 1 second.
    scene.currentFrame = 48;
    const struct {
        EditableScreen* document;
        int32_t frameRate;
        int32_t frame;
        float time;
    } rows[] = {
        {&object, 24, 0, 0.0f},  // an object has no time
        {&scene, 24, 48, 2.0f},
        {&scene, 0, 48, 2.0f},   // no rate: 24 frames a second
        {&scene, 48, 48, 1.0f},
    };
    for (const auto& row : rows) {
        project.editedScreen = row.document;
        // The scene stays the current scene even in the object's row, where frame 0 and time 0 are
        // still expected. So it is the edited screen that decides, not the current scene.
        project.currentScene = &scene;
        project.frameRate = row.frameRate;
        ScriptObject s;
        ASSERT_TRUE(CompileAndRun(s, "int $f; float $t; $f = frame (); $t = time;")) << Console();
        EXPECT_EQ(IntVar(s, "$f"), row.frame);
        EXPECT_FLOAT_EQ(FloatVar(s, "$t"), row.time);
    }
}

TEST_F(SystemFunctions, DebugVersionAndTheirConstant)
{
    ScriptObject s;
    ASSERT_TRUE(CompileAndRun(s, "int $old, $none, $v, $same; string $text;\n"
                                 "$old = debug (2);\n"
                                 "$none = debug (-1);\n"
                                 "$v = VERSION; $text = version (); $same = $text == \"1.01 Build 1.01.1395\";\n"));
    EXPECT_EQ(IntVar(s, "$old"), 0);
    EXPECT_EQ(IntVar(s, "$none"), 0);
    EXPECT_EQ(IntVar(s, "$v"), 100);
    // The script compares the strings itself, so the outcome can be read back as a plain int.
    EXPECT_EQ(IntVar(s, "$same"), 1);
    // From the call on, each statement is printed before it runs; -1 left
    // the level at 2.
    const std::string console = Console();
    EXPECT_EQ(console.find("2: "), std::string::npos) << console;
    EXPECT_NE(console.find("3: "), std::string::npos) << console;
    EXPECT_NE(console.find("4: "), std::string::npos) << console;
}

TEST_F(SystemFunctions, GetAttributeBelongsToControllerExpressionsAndSharesRecords)
{
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"float $x; $x = GetAttributeFloat (\"a\", \"scale\");", "function can only be called from controller script"},
        {"quaternion $q; $q = GetAttributeQuaternion (\"a\", \"turn\");",
         "function can only be called from controller script"},
    };
    for (const auto& row : refused) {
        ScriptObject s;
        // A plain ScriptObject is no controller script, so the call is already refused by the
        // compiler and there is nothing to run.
        EXPECT_FALSE(s.CompileString(row.text)) << row.text;
        EXPECT_NE(Console().find(row.message), std::string::npos) << row.text;
    }

    std::unique_ptr<ScriptObject> c(NewControllerScript());
    // The name is given without the $ sign and before compiling: the text assigns $u without
    // declaring it.
    ASSERT_TRUE(c->SetControllerName("u", ControllerScript::RESULT_INT));
    ASSERT_TRUE(c->CompileString("$u = GetAttributeInt (\"a\", \"on\") + GetAttributeInt (\"a\", \"on\") +\n"
                                 "     GetAttributeInt (\"b\", \"on\");"))
        << Console();
    // Three calls name only two different pairs, a/on and b/on. The repeated pair shares a record,
    // and the records are numbered by first use, so a/on is 0 and b/on is 1.
    ASSERT_EQ(c->CountReferences(), 2);
    EXPECT_STREQ(c->GetReferenceElement(0), "a");
    EXPECT_STREQ(c->GetReferenceChannel(0), "on");
    EXPECT_EQ(c->GetReferenceType(0), ControllerScript::TYPE_INT);
    ChannelValue on;
    on.type = CT_BOOL;
    on.flag = 1;
    // The expression does not fetch attributes by itself in this test: the caller fills each
    // record between compiling and running. A bool channel with flag 1 counts as the int 1.
    c->SetReferenceValue(0, on, ControllerScript::RESULT_INT);
    c->SetReferenceValue(1, on, ControllerScript::RESULT_INT);
    ASSERT_TRUE(c->Run()) << Console();
    // Record 0 serves both calls on a/on and record 1 the call on b/on, which gives 1 + 1 + 1.
    EXPECT_EQ(c->GetIntResult(), 3);

    // Names held in variables are no names: each is refused.
    std::unique_ptr<ScriptObject> d(NewControllerScript());
    ASSERT_TRUE(d->SetControllerName("u", ControllerScript::RESULT_FLOAT));
    Console();
    EXPECT_FALSE(d->CompileString("string $e; $e = \"a\"; $u = GetAttributeFloat ($e, $e);"));
    const std::string listing = Console();
    EXPECT_NE(listing.find("parameter name must be constant"), std::string::npos) << listing;
    // A refused call must leave no half-made record behind for a caller to fill.
    EXPECT_EQ(d->CountReferences(), 0);
}

// The obsolete directive is told on the console once in a program run,
// however many expressions use it.
TEST_F(SystemFunctions, TheObsoleteReferencesNoticeComesOnce)
{
    Console();
    for (int i = 0; i < 3; i++) NoteObsoleteReferencesDirective();
    const std::string console = Console();
    // At most one notice, not exactly one: if something earlier in the same process already caused
    // it, nothing is printed here.
    EXPECT_LE(console.size(), std::string("#references is obsolete\n").size()) << console;
    EXPECT_FALSE(NoteObsoleteReferencesDirective());
    EXPECT_TRUE(Boxes().empty());
}

// The switches change when the editor handles the posted command: switching
// one on leaves it the only one; switching one off turns that one off.
TEST_F(SystemFunctions, TheGuiAxisSwitchesPostWhatTheEditorApplies)
{
    FrameCommands().clear();
    plat::RegisterClass("Kestrix", RecordingFrameProc);
    auto frame = std::make_unique<FrameWindow>(
        plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
    theFrame = frame.get();
    AxisEditor editor;
    ViewPane pane;
    // Each row gives the switches before, the script, and the switches after. The last row reads Z
    // as 0 and assigns 0 + 1, which switches Z on and so leaves it alone.
    const struct {
        bool x, y, z;
        const char* text;
        bool afterX, afterY, afterZ;
    } rows[] = {
        {true, true, true, "GUI.Xenabled = 1;", true, true, true},     // already on: nothing posted
        {false, true, true, "GUI.Xenabled = 1;", true, false, false},  // X alone
        {true, true, true, "GUI.Xenabled = 0;", false, true, true},    // X off, the others kept
        {true, false, true, "GUI.Yenabled = 0;", true, false, true},
        {true, true, false, "int $z; $z = GUI.Zenabled; GUI.Zenabled = $z + 1;", false, false, true},
    };
    for (const auto& row : rows) {
        AxisEnabledX = row.x;
        AxisEnabledY = row.y;
        AxisEnabledZ = row.z;
        // Drops what earlier rows recorded, since the loop below hands every command in the list
        // to the editor.
        FrameCommands().clear();
        ScriptObject s;
        ASSERT_TRUE(CompileAndRun(s, row.text)) << row.text << Console();
        // Nothing changes during the run.
        EXPECT_EQ(AxisEnabledX, row.x);
        // The assignment only posts a command. The queue has to be drained before the recorded
        // commands can be passed to the editor, which is what finally changes the switches.
        DrainQueue();
        for (uintptr_t command : FrameCommands()) editor.HandleBaseCommand(int32_t(command), 0, &pane);
        EXPECT_EQ(AxisEnabledX, row.afterX) << row.text;
        EXPECT_EQ(AxisEnabledY, row.afterY) << row.text;
        EXPECT_EQ(AxisEnabledZ, row.afterZ) << row.text;
    }
    // The list still holds the last row's commands: one assignment posts one command at most.
    EXPECT_TRUE(FrameCommands().size() <= 1);
    // A controller expression reaches no window.
    std::unique_ptr<ScriptObject> c(NewControllerScript());
    ASSERT_TRUE(c->SetControllerName("u", ControllerScript::RESULT_INT));
    EXPECT_FALSE(c->CompileString("$u = GUI.Xenabled;"));
    // theFrame points at a window owned by this test, and the axis switches are globals. Both are
    // put back so that later tests start without a frame and with all axes on.
    theFrame = nullptr;
    AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
}

// A spline value reads its curve by arc length; a null one gives the
// defaults.
TEST_F(SystemFunctions, SplineMembersReadTheCurveAndANullSplineGivesDefaults)
{
    const char* text = "spline $s; float $length; point3 $p, $t; quaternion $q;\n"
                       "$length = $s.GetLength (); $p = $s.Eval (0.625); $t = $s.GetTangent (0.625);\n"
                       "$q = $s.Orientation (0.5);";
    ScriptObject s;
    ASSERT_TRUE(CompileAndRun(s, text)) << Console();
    EXPECT_EQ(FloatVar(s, "$length"), 0.0f);
    // The quaternion is kept as four float words with w last, so the expected default is the
    // identity, 0 0 0 1.
    const uint32_t* q = s.FindVariable("$q")->value;
    float w = 0;
    std::memcpy(&w, &q[3], sizeof w);
    EXPECT_EQ(w, 1.0f);
    // Joining the raw bits with OR gives 0 only if x, y and z are each exactly +0; a negative zero
    // would show its sign bit.
    EXPECT_EQ(q[0] | q[1] | q[2], 0u);

    Bezier path;
    // Two straight legs of 10 and 30 units make a length of 40, with the corner a quarter of the
    // way along.
    BuildOutline(path, {{0, 0, 0}, {10, 0, 0}, {10, 30, 0}}, KnotMode::Corner, false);
    ScriptObject r;
    ASSERT_TRUE(r.CompileString("spline $s; float $length; point3 $p, $t;\n"
                                "$length = $s.GetLength (); $p = $s.Eval (0.625); $t = $s.GetTangent (0.625);"))
        << Console();
    // The run is taken apart here instead of calling Run(), because the spline handle must be put
    // into $s after the execution is set up and before the first statement reads it.
    ASSERT_TRUE(r.InitExecution(true));
    r.project = &project;
    r.BindProject();
    ScriptValue handle;
    handle.SetHandle(ST_SPLINE, &path);
    std::memcpy(r.FindVariable("$s")->value, handle.payload, sizeof handle.payload);
    while (r.CanStep()) r.Step();
    EXPECT_EQ(r.errorCount, 0) << Console();
    EXPECT_NEAR(FloatVar(r, "$length"), 40.0f, 1e-3f);
    const uint32_t* p = r.FindVariable("$p")->value;
    float y = 0;
    std::memcpy(&y, &p[1], sizeof y);
    // 0.625 of 40 is 25 units: 10 along the first leg and 15 up the second, so y is 15.
    EXPECT_NEAR(y, 15.0f, 1e-3f);
    r.ExitExecution();
}

} // namespace
