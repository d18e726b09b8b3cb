// The dialogs a double click opens on a path's knot or segment and on a mesh
// point, edge or face, run headless by a script of the user's actions: what
// they show, what OK changes and what they refuse.
#include "anim/curves/Bezier.h"
#include "DialogScriptFixture.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "dialogs/MeshElementDialogs.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class MeshElementDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        for (const Point3& p : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{20, 5, 0}}) spline.AddKnot(p);
    }
    std::string LastMessage() { return Boxes().empty() ? "" : Boxes().back().text; }

    Bezier spline;
};

} // namespace

TEST_F(MeshElementDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"EditKnot", {1000, 1001, 1002, 1062, 1063, 1089, 2, 3}},
        {"EditKnotSegment", {1000, 1062, 1063, 1088, 2, 3}},
        {"EditPointProperties", {1000, 1001, 1002, 1079, 1081, 1082, 1088, 1089, 1126, 2, 3}},
        {"EditEdgeProperties", {1000, 1062, 1063, 1064, 1080, 1081, 1088, 1089, 1125, 1126, 2, 3}},
        {"EditFaceProperties", {1079, 1080, 1081, 1082, 2}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        ASSERT_NE(found, nullptr) << t.name;
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

TEST_F(MeshElementDialogs, KnotDialogMovesChangesKindAndDeletes)
{
    PKnot* knot = spline.GetKnot(1);
    // A position the fields cannot show exactly survives an untouched OK.
    knot->value = {10.00012f, 0.0f, 0.0f};
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_OK);
    EXPECT_EQ(knot->value.x, 10.00012f);
    EXPECT_EQ(Opened(1000), "10");
    EXPECT_EQ(Shown().Opened(1062)->check, 1);

    // A typed x moves it; Corner changes its kind.
    Script({DialogAction::TypeText(1000, "1.5"), DialogAction::SetCheck(1063), DialogAction::PressButton(1)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_FLOAT_EQ(knot->value.x, 1.5f);
    EXPECT_EQ(knot->mode, KnotMode::Corner);

    // Empty fields are refused and the dialog stays; Cancel then leaves the
    // position alone.
    Script({DialogAction::TypeText(1000, ""), DialogAction::TypeText(1001, ""), DialogAction::TypeText(1002, ""),
            DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Bad value in position");
    EXPECT_FLOAT_EQ(knot->value.x, 1.5f);

    // Delete: three knots become two; two are kept.
    Script({DialogAction::PressButton(1089)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_OK);
    EXPECT_EQ(spline.knotCount, 2);
    Script({DialogAction::PressButton(1089), DialogAction::PressButton(2)});
    EXPECT_EQ(RunKnotDialog(spline.GetKnot(0), &spline), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Splines can't have less than 2 knots");
    EXPECT_EQ(spline.knotCount, 2);
}

// An OK that the fields refuse leaves the knot and its segment exactly as
// they were, and Cancel after it changes nothing either.
TEST_F(MeshElementDialogs, ARefusedOkAppliesNothing)
{
    PKnot* knot = spline.GetKnot(1);
    ASSERT_EQ(knot->mode, KnotMode::Smooth);
    const Point3 before = knot->value;
    Script({DialogAction::SetCheck(1063), DialogAction::TypeText(1000, ""), DialogAction::TypeText(1001, ""),
            DialogAction::TypeText(1002, ""), DialogAction::PressButton(1),
            While([&] { EXPECT_EQ(knot->mode, KnotMode::Smooth); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Bad value in position");
    EXPECT_EQ(knot->mode, KnotMode::Smooth);
    EXPECT_FALSE(knot->value.NotEqual(before));

    // A segment with a fixed count, "Use Default" and a malformed number.
    knot->SetUserSegmentLength(&spline, 21);
    Script({DialogAction::SetCheck(1062), DialogAction::TypeText(1000, "abc"), DialogAction::PressButton(1),
            While([&] { EXPECT_EQ(knot->userSegmentLength, 21); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunKnotSegmentDialog(knot, &spline), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "Bad number of segments");
    EXPECT_EQ(knot->userSegmentLength, 21);

    // A kind the buttons do not name opens with neither checked; OK makes a corner.
    knot->mode = KnotMode::Limit;
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunKnotDialog(knot, &spline), DIALOG_OK);
    EXPECT_EQ(Shown().Opened(1062)->check, 0);
    EXPECT_EQ(Shown().Opened(1063)->check, 0);
    EXPECT_EQ(knot->mode, KnotMode::Corner);
}

TEST_F(MeshElementDialogs, SegmentDialogFixesTheStepsOrSplits)
{
    PKnot* knot = spline.GetKnot(0);
    knot->segmentLength = 11;
    Script({DialogAction::SetCheck(1063), DialogAction::TypeText(1000, "20"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunKnotSegmentDialog(knot, &spline), DIALOG_OK);
    EXPECT_EQ(Opened(1000), "10");
    EXPECT_EQ(Shown().Opened(1062)->check, 1);
    EXPECT_EQ(knot->userSegmentLength, 21);

    Script({DialogAction::SetCheck(1063), DialogAction::TypeText(1000, "abc"), DialogAction::PressButton(1),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunKnotSegmentDialog(knot, &spline), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Bad number of segments");
    EXPECT_EQ(knot->userSegmentLength, 21);

    Script({DialogAction::SetCheck(1062), DialogAction::PressButton(1)});
    EXPECT_EQ(RunKnotSegmentDialog(knot, &spline), DIALOG_OK);
    EXPECT_EQ(knot->userSegmentLength, 0);

    Script({DialogAction::PressButton(1088)});
    EXPECT_EQ(RunKnotSegmentDialog(spline.GetKnot(0), &spline), DIALOG_OK);
    ASSERT_EQ(spline.knotCount, 4);
    EXPECT_TRUE(spline.GetKnot(1)->selected);
    ExpectScriptDone();
}

TEST_F(MeshElementDialogs, PointDialogMovesThePointAndStepsAround)
{
    std::unique_ptr<SimpleSolid> mesh = MakeCube();
    MeshCom component;
    component.SetName("box");
    const int last = mesh->pointCount - 1;
    Point3 before;
    ASSERT_TRUE(mesh->GetPoint(last, before));

    // "+" on the last point goes to point 0; its x typed there moves it.
    Script({DialogAction::PressButton(1089), DialogAction::TypeText(1000, "7.25"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditPointPropertiesDialog(&component, mesh.get(), last), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1079), "box");
    EXPECT_EQ(Opened(1126), std::to_string(last));
    EXPECT_EQ(Shown().Closed(1126)->text, "0");
    Point3 p;
    mesh->GetPoint(0, p);
    EXPECT_FLOAT_EQ(p.x, 7.25f);
    mesh->GetPoint(last, p);
    EXPECT_FALSE(p.NotEqual(before)) << "the point it started on is untouched";

    // A malformed value is refused and nothing moves; a move made before
    // Cancel (by stepping on) still counts as a change.
    Script({DialogAction::TypeText(1001, "x"), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditPointPropertiesDialog(&component, mesh.get(), 0), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Bad value(s) for point");
    Script({DialogAction::TypeText(1001, "3"), DialogAction::PressButton(1088), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditPointPropertiesDialog(&component, mesh.get(), 0), DIALOG_OK);
    mesh->GetPoint(0, p);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_EQ(Shown().Closed(1126)->text, std::to_string(last)) << "'-' on point 0 goes to the last";
    EXPECT_EQ(RunEditPointPropertiesDialog(&component, mesh.get(), mesh->pointCount), DIALOG_FAILED);

    // A coordinate tabbed away moves the point at once, and Cancel leaves it
    // moved; a point number typed there moves the dialog to that point.
    Script(TypeAndTab(1002, "-6", 1126) + std::vector<DialogAction>{While([&] {
               mesh->GetPoint(1, p);
               EXPECT_EQ(p.z, -6.0f);
           }),
                                                                    DialogAction::TypeText(1126, "2"),
                                                                    DialogAction::FocusOn(1000),
                                                                    DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditPointPropertiesDialog(&component, mesh.get(), 1), DIALOG_OK);
    ExpectScriptDone();
    mesh->GetPoint(1, p);
    EXPECT_EQ(p.z, -6.0f);
    EXPECT_EQ(Closed(1126), "2");
    // A number outside the mesh is clamped to its last point.
    Script({DialogAction::TypeText(1126, "9999"), DialogAction::FocusOn(1000), DialogAction::PressButton(2)});
    RunEditPointPropertiesDialog(&component, mesh.get(), 1);
    EXPECT_EQ(Closed(1126), std::to_string(last));
}

TEST_F(MeshElementDialogs, EdgeDialogSetsSharpnessAndFaceDialogShowsTheFace)
{
    std::unique_ptr<SimpleSolid> mesh = MakeCube();
    Script({DialogAction::SetCheck(1064), DialogAction::TypeText(1000, "8"), DialogAction::PressButton(1),
            DialogAction::TypeText(1000, "3"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(mesh.get(), 1), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(LastMessage(), "level must be 0 to 7");
    int code = -1;
    ASSERT_TRUE(mesh->GetEdgePropertyCode(1, code));
    EXPECT_EQ(code, 3 * 16 + 2);
    EXPECT_EQ(Shown().Opened(1062)->check, 1);
    EXPECT_NE(Opened(1125), "");
    Script({DialogAction::SetCheck(1063), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditEdgePropertiesDialog(mesh.get(), -1), DIALOG_OK);
    ASSERT_TRUE(mesh->GetEdgePropertyCode(1, code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(RunEditEdgePropertiesDialog(mesh.get(), 0), DIALOG_FAILED) << "edge 0 is no edge";

    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditFacePropertiesDialog(mesh.get(), 0), DIALOG_OK);
    EXPECT_EQ(Opened(1079), "0");
    EXPECT_EQ(Opened(1080), "4");
    EXPECT_EQ(Opened(1081), "normal");
}
