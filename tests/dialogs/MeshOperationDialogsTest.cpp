// The lathe, extrude and mirror dialogs run headless by a script of the
// user's actions: the defaults they show for each kind of component, what OK
// hands back, and the entries they refuse.
#include "dialogs/DialogLauncher.h"
#include "DialogScriptFixture.h"
#include "dialogs/MeshOperationDialogs.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "model/TextCom.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Runs the lathe, extrude and mirror dialogs by script and compares three things: the controls as
// they stood when the dialog opened, the same controls when it closed, and the values written to
// the caller's variables. Each test queues its actions before the call and looks at the recorded
// dialog after it, because the call returns only once a button has ended the dialog. The output
// variables start with values no dialog would give, such as '?' or -1, so that a result left
// unwritten shows up.
class MeshOperationDialogs : public DialogScriptTest {
protected:
    const plat::ControlSnapshot& Opened(int id)
    {
        const plat::ControlSnapshot* c = Shown().Opened(id);
        EXPECT_NE(c, nullptr) << id;
        // A function that returns a value cannot use ASSERT, so a missing control is reported and
        // an empty snapshot stands in. It is static because a reference to it is returned.
        static const plat::ControlSnapshot none;
        return c ? *c : none;
    }
    const plat::ControlSnapshot& Closed(int id)
    {
        const plat::ControlSnapshot* c = Shown().Closed(id);
        EXPECT_NE(c, nullptr) << id;
        static const plat::ControlSnapshot none;
        return c ? *c : none;
    }
};

// Builds a path of one spline with three knots at a right angle. The closed flag is set before the
// splines are recomputed, so the recomputed shape takes it into account.
std::unique_ptr<PathCom> MakePath(bool closed)
{
    auto path = std::make_unique<PathCom>();
    for (Point3 p : {Point3{0, 0, 0}, Point3{4, 0, 0}, Point3{4, 4, 0}}) path->AddKnot(0, p);
    path->splines[0]->SetClosed(closed);
    path->RecomputeSplines(-1);
    return path;
}

} // namespace

// Id 1, the OK button, is tested apart from the lists because every template must have it.
TEST_F(MeshOperationDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"EditLathe", {1000, 1031, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1069, 1070, 2, 3}},
        {"EditExtrude", {1000, 1001, 1002, 1031, 1032, 1033, 1034, 1062, 1063, 1064, 1065, 2, 3}},
        {"EditMirror", {1000, 1062, 1063, 1064, 2, 3}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        ASSERT_NE(found, nullptr) << t.name;
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

TEST_F(MeshOperationDialogs, LatheHandsBackItsChoicesAndClampsTheSections)
{
    // None of these is a possible result, so the checks below prove that OK wrote all four.
    char axis = '?';
    int32_t start = -1, end = -1, sections = -1;
    // The choices are three radio groups, and the result follows from the place in the group: 1066
    // is one after the default 1065 and gives start 1, 1070 is two after 1068 and gives end 2.
    Script({DialogAction::SetCheck(1063), DialogAction::SetCheck(1066), DialogAction::SetCheck(1070),
            DialogAction::TypeText(1000, "40"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunLatheDialog(nullptr, nullptr, axis, start, end, sections), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1000).text, "12");
    EXPECT_EQ(Opened(1062).check, 1);
    EXPECT_EQ(Opened(1065).check, 1);
    EXPECT_EQ(Opened(1068).check, 1);
    EXPECT_EQ(Opened(1031).check, 1);
    EXPECT_EQ(axis, 'Y');
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    // 40 is over the limit of 32 and is cut to it, just as 2 is raised to 3 in the next run.
    EXPECT_EQ(sections, 32);
    EXPECT_EQ(Closed(1000).text, "32") << "the clamped count is written back";

    Script({DialogAction::TypeText(1000, "2"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunLatheDialog(nullptr, nullptr, axis, start, end, sections), DIALOG_OK);
    EXPECT_EQ(sections, 3);
    EXPECT_EQ(axis, 'X') << "each run starts from the defaults";
    // Clamping is silent: neither 40 nor 2 brought up a box. Only text that is no number does, as
    // the loop below shows.
    EXPECT_TRUE(Boxes().empty());

    // No number: the message, the held count back in the field, still open.
    for (const char* typed : {"abc", ""}) {
        SCOPED_TRACE(typed);
        // 7 is neither the default 12 nor a limit, so finding it again after Cancel shows that the
        // variable was not touched.
        sections = 7;
        Script({DialogAction::TypeText(1000, typed), DialogAction::PressButton(1),
                DialogAction::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), "12"); }),
                DialogAction::PressButton(2)});
        EXPECT_EQ(RunLatheDialog(nullptr, nullptr, axis, start, end, sections), DIALOG_CANCEL);
        ExpectScriptDone();
        EXPECT_EQ(sections, 7) << "Cancel writes nothing back";
        EXPECT_EQ(Boxes().back().text, "sections: malformed or invalid number\n(range is 3 to 32)");
    }
}

// Presses only OK for each kind, so what comes back must be exactly the defaults on show. The
// expected texts are converted to numbers and serve for both checks.
TEST_F(MeshOperationDialogs, ExtrudeDefaultsFollowTheComponentKind)
{
    std::unique_ptr<PathCom> closed = MakePath(true), open = MakePath(false);
    MeshCom mesh;
    TextCom text;
    struct Case {
        const char* what;
        ComRec* component;
        std::string length, segments;
        int texture, start, end;
        // For a text the axis buttons are disabled, yet Z stays checked and is still handed back.
        // The path axis, 1065, is enabled for paths only, whether open or closed.
        bool xyz, path;
    } cases[] = {
        {"mesh", &mesh, "20", "10", 1, 0, 0, true, false},
        {"closed path", closed.get(), "20", "10", 1, 0, 0, true, true},
        {"open path", open.get(), "20", "1", 0, 0, 0, true, true},
        {"text", &text, "5", "1", 1, 1, 1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        char axis = '?';
        float length = -1;
        int32_t segments = -1, options = -1;
        Script({DialogAction::PressButton(1)});
        EXPECT_EQ(RunExtrudeDialog(nullptr, k.component, axis, length, segments, options), DIALOG_OK);
        ExpectScriptDone();
        EXPECT_EQ(Shown().templateName, "EditExtrude");
        EXPECT_EQ(Opened(1001).text, k.length);
        EXPECT_EQ(Opened(1002).text, k.segments);
        EXPECT_EQ(Opened(1031).check, k.texture);
        EXPECT_EQ(Opened(1032).check, k.start);
        EXPECT_EQ(Opened(1033).check, k.end);
        EXPECT_EQ(Opened(1034).check, 0);
        EXPECT_EQ(Opened(1064).check, 1) << "axis Z";
        EXPECT_EQ(Opened(1062).enabled, k.xyz);
        EXPECT_EQ(Opened(1064).enabled, k.xyz);
        EXPECT_EQ(Opened(1065).enabled, k.path);
        EXPECT_EQ(axis, 'Z');
        EXPECT_EQ(length, std::stof(k.length));
        EXPECT_EQ(segments, std::stoi(k.segments));
        // The options are a bit set: texture 1, start 2, end 4. A text with all three gives 7, a
        // closed path 1 and an open path 0.
        EXPECT_EQ(options, k.texture | k.start * 2 | k.end * 4);
    }

    // Another kind opens nothing.
    GroupCom group;
    char axis = '?';
    float length = 0;
    int32_t segments = 0, options = 0;
    // The count of dialogs shown so far is compared after the call, as the return code alone would
    // not tell whether a dialog had been opened and closed.
    const size_t shown = plat::Headless().shownDialogs.size();
    EXPECT_EQ(RunExtrudeDialog(nullptr, &group, axis, length, segments, options), DIALOG_REFUSED);
    EXPECT_EQ(plat::Headless().shownDialogs.size(), shown);
    EXPECT_EQ(axis, '?');
}

// One OK gives one message at most, so four refused presses give four messages in the order
// length, then segments 0, 33 and "x". Unlike the lathe, this dialog does not clamp: 33 is refused
// and stays in the field to be corrected.
TEST_F(MeshOperationDialogs, ExtrudeRefusesBadNumbersOneAtATime)
{
    std::unique_ptr<PathCom> path = MakePath(true);
    char axis = '?';
    float length = -1;
    int32_t segments = -1, options = -1;
    // Empty length is reported before the (bad) segments; then each segment
    // count out of range; the field keeps what was typed.
    Script({DialogAction::TypeText(1001, ""), DialogAction::TypeText(1002, "0"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "7.5"), DialogAction::PressButton(1), DialogAction::TypeText(1002, "33"),
            DialogAction::PressButton(1),
            DialogAction::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1002), "33"); }),
            DialogAction::TypeText(1002, "x"), DialogAction::PressButton(1), DialogAction::TypeText(1002, "4"),
            DialogAction::SetCheck(1065), DialogAction::SetCheck(1032), DialogAction::SetCheck(1034),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunExtrudeDialog(nullptr, path.get(), axis, length, segments, options), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"length: malformed number", "segments: must be in range 1..32",
                                                    "segments: must be in range 1..32",
                                                    "segments: malformed number"}));
    EXPECT_EQ(axis, 'P');
    EXPECT_FLOAT_EQ(length, 7.5f);
    EXPECT_EQ(segments, 4);
    // 1 is the texture box, checked by default for a closed path, 2 comes from 1032 and 8 from
    // 1034, which makes 11.
    EXPECT_EQ(options, 1 | 2 | 8);
}

// The three runs share one variable. It goes in as 'Y', but the dialog opens on X, so the incoming
// value does not choose the default.
TEST_F(MeshOperationDialogs, MirrorHandsBackTheCheckedAxis)
{
    char axis = 'Y';
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunMirrorDialog(axis), DIALOG_OK);
    EXPECT_EQ(Opened(1062).check, 1);
    EXPECT_FALSE(Opened(1000).enabled);
    EXPECT_EQ(axis, 'X');
    Script({DialogAction::SetCheck(1064), DialogAction::PressButton(1)});
    EXPECT_EQ(RunMirrorDialog(axis), DIALOG_OK);
    EXPECT_EQ(axis, 'Z');
    Script({DialogAction::SetCheck(1063), DialogAction::PressButton(2)});
    EXPECT_EQ(RunMirrorDialog(axis), DIALOG_CANCEL);
    // Y was checked before Cancel, so the 'Z' of the run before shows that a cancelled dialog
    // leaves the caller's axis alone.
    EXPECT_EQ(axis, 'Z');
    ExpectScriptDone();
}
