// Bone drawing through a recording drawer: joint-limit arcs, the joint
// sphere and body, the drawn pose against the bone transforms, owned objects,
// IK handles and the state every draw leaves behind.
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/TrackBall.h"
#include "draw/ViewProjection.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/SimpleSolid.h"
#include "model/EditableScreen.h"
#include "model/GlobalData.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Records, for every mesh drawn, the mesh, the current matrix and the pick
// record, and every line with the pick part it was drawn under.
class MeshRecorder : public RecordingDrawer {
public:
    // One entry for each BeginMesh call. The matrix is a copy, so later changes to the drawer's
    // state do not alter it; the two pointers are there to be compared by identity.
    struct MeshDraw {
        const void* mesh;
        Float4x4 matrix;
        const void* pickObject;
        int pickIndex;
        bool recording;
    };
    // The end points are those handed to MoveToV and LineToV, before any matrix is applied, so
    // tests can compare them with lengths in units.
    struct Line {
        Point3 a, b;  // model space
        int pickIndex;
    };
    // The base class runs first; the matrix and the pick state are then read as they stand when
    // the mesh begins.
    void BeginMesh(const void* mesh) override
    {
        RecordingDrawer::BeginMesh(mesh);
        meshes.push_back({mesh, GetState().modelView, CurrentPick().object, CurrentPick().indexWord,
                          GetPickState().recording});
    }
    void MoveToV(const Point3* p) override
    {
        RecordingDrawer::MoveToV(p);
        pen = *p;
    }
    // The pen moves to the end of each line, so a strip is stored as joined segments: a move to A
    // and lines to B and C give A-B and B-C.
    void LineToV(const Point3* p) override
    {
        RecordingDrawer::LineToV(p);
        lines.push_back({pen, *p, CurrentPick().indexWord});
        pen = *p;
    }
    int MeshCount(const void* mesh) const
    {
        int n = 0;
        for (const MeshDraw& d : meshes) n += d.mesh == mesh;
        return n;
    }
    std::vector<MeshDraw> meshes;
    std::vector<Line> lines;
    Point3 pen;
};

// A figure root -> arm (length 10) with GlobalData's bone materials, a pane
// of 10 pixels per unit and clean display switches.
class BoneDraw : public ComponentTest {
protected:
    // The display switches are globals that other tests may have changed, so they are reset before
    // anything is built. GlobalData comes before the figure because the bones use its materials.
    void SetUp() override
    {
        ComponentTest::SetUp();
        FigureDisplay = FigureDisplayState{};
        EditKxDisplay = EditKxDisplayState{};
        theGuiOptions.transparentFaces = false;
        global = std::make_unique<GlobalData>();
        figure = std::make_unique<Figure>("fig");
        arm = new Bone("arm");
        figure->RegisterBone(arm);
        figure->root->AddChild(arm);
        arm->SetLength(10.0f);
        // The diagonal of 10 makes one unit ten pixels, and the origin falls on pixel (100, 100).
        // The pixel sizes expected by the tests below depend on this scale.
        pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = 10.0f;
        pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = 100.0f;
        context.view = &pane;
        context.drawnDocument = context.editedDocument = figure.get();
        drawer.SetupPass(&context, 1, 0);
        ViewProjection::SetupDrawer(&pane, &drawer, 0);
    }
    // The figure goes before GlobalData, the reverse of SetUp, so that the materials outlive the
    // bones that use them.
    void TearDown() override
    {
        figure.reset();
        global.reset();
        FigureDisplay = FigureDisplayState{};
        EditKxDisplay = EditKxDisplayState{};
        theGuiOptions = GUISettings{};
        ComponentTest::TearDown();
    }
    // The drawer and the figure must be given the same mode and pass, so both calls are kept
    // together here.
    void DrawPass(int mode, int pass)
    {
        drawer.SetupPass(&context, mode, pass);
        figure->Draw(&drawer, mode, pass);
    }
    void DrawAllPasses(int mode)
    {
        for (int pass : {kFirstDrawPass, 0, kLastDrawPass}) DrawPass(mode, pass);
    }
    // Builds a chain of a single bone, with arm as both its first and its last. The chain is
    // prepared after it has been added, since PrepareIKChains is called on the figure.
    IKChain* AddChain()
    {
        auto* chain = new IKChain();
        chain->SetBones(figure.get(), arm, arm, false);
        figure->AddIKChain(chain);
        figure->PrepareIKChains();
        return chain;
    }

    std::unique_ptr<GlobalData> global;
    std::unique_ptr<Figure> figure;
    Bone* arm = nullptr;
    ViewProjection pane;
    PassContext context;
    MeshRecorder drawer;
};

// The point at a given angle on a circle about an axis. Angle zero lies on +Y for the X and Z axes
// and on +Z for the Y axis, and positive angles turn right-handed: X at 90 degrees with radius 20
// gives (0, 0, 20).
Point3 ArcPoint(char axis, double degrees, float r)
{
    const double a = degrees * M_PI / 180.0;
    const float c = float(std::cos(a)) * r, s = float(std::sin(a)) * r;
    return axis == 'X' ? Point3{0, c, s} : axis == 'Z' ? Point3{-s, c, 0} : Point3{s, 0, c};
}

bool Near(const Point3& a, const Point3& b, float tolerance = 1e-3f) { return (a - b).Length() < tolerance; }

// Draws the arcs of one joint for three kinds of limit and rebuilds outline and ticks from the
// recorded lines. Limits of 20 to 500 span 480 degrees, so the arc is cut to 180 on either side of
// the middle, 260, which gives 80 to 440.
TEST_F(BoneDraw, JointLimitArcsFollowTheLimits)
{
    struct Case {
        float min, max;
        bool unlimited;
        int lo, hi, firstStep;
        std::vector<int> ticks;
    };
    std::vector<int> wideTicks;
    // The multiples of 30 between 80 and 440 run from 90 to 420, twelve ticks in all.
    for (int a = 90; a <= 420; a += 30) wideTicks.push_back(a);
    const Case cases[] = {
        {20, 500, false, 80, 440, 80, wideTicks},  // span over 360: centred on 260
        {-3, 3, false, -3, 3, 0, {0}},
        {0, 0, true, -180, 180, -180, {-180, -150, -120, -90, -60, -30, 0, 30, 60, 90, 120, 150}},
    };
    const Point3 origin{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        JointDOF dof;
        dof.enabled = true;
        dof.unlimited = c.unlimited;
        dof.minAngle = c.min, dof.maxAngle = c.max;
        arm->SetJointDOFX(dof);
        drawer.lines.clear();
        arm->DrawJointLimits(&drawer, ' ', 20.0f);
        // The outline: from the origin (limited only) to lo, the 5-degree
        // steps, hi, back to the origin (limited only).
        std::vector<Point3> outline, ticks;
        // Sorts the lines by where they start. The first one from the origin finds the outline
        // empty and supplies its first point; a later one is the current angle's line and ends the
        // scan. Repeated points are dropped so that outline[1] is a real step.
        for (const auto& l : drawer.lines) {
            if (l.b.Length() < 0.5f) continue;  // back to the origin
            // Ticks start at radius 17, three units inside the arc of radius 20, which tells them
            // from the outline's own lines.
            if (std::fabs(l.a.Length() - 17.0f) < 1e-3f) ticks.push_back(l.b);
            else if (Near(l.a, origin) && !outline.empty()) break;  // the current angle's line
            else if (outline.empty() || !Near(outline.back(), l.b)) outline.push_back(l.b);
        }
        // An assertion, because outline[1] is read below and a short outline would be indexed past
        // its end.
        ASSERT_GT(outline.size(), 2u);
        EXPECT_TRUE(Near(outline.front(), ArcPoint('X', c.lo, 20.0f)));
        EXPECT_TRUE(Near(outline.back(), ArcPoint('X', c.hi, 20.0f)));
        // The steps fall on multiples of 5. From -3 the first is 0; from 80, already a multiple,
        // it is 85.
        EXPECT_TRUE(Near(outline[1], ArcPoint('X', c.firstStep == c.lo ? c.lo + 5 : c.firstStep, 20.0f)));
        // The sizes must agree before the loop indexes both lists. The unlimited case ends at 150
        // because 180 would repeat the tick at -180.
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (size_t i = 0; i < ticks.size(); i++) EXPECT_TRUE(Near(ticks[i], ArcPoint('X', c.ticks[i], 20.0f))) << i;
        // Radii at the ends only when limited: the limited arcs draw the
        // start radius and the current angle's line, unlimited ones only the
        // latter.
        int radiiFromOrigin = 0;
        for (const auto& l : drawer.lines)
            if (Near(l.a, origin) && std::fabs(l.b.Length() - 20.0f) < 1e-3f) radiiFromOrigin++;
        EXPECT_EQ(radiiFromOrigin, c.unlimited ? 1 : 2);
    }
}

// With bones hidden and sphere picking on, the joint sphere is drawn without the bone's body; with
// the default switches both are drawn.
TEST_F(BoneDraw, JointSpherePickingDrawsSpheresOnly)
{
    FigureDisplay.showBones = false;
    FigureDisplay.jointSpherePick = true;
    DrawPass(1, 0);
    EXPECT_EQ(drawer.MeshCount(arm->boneShape.get()), 0);
    EXPECT_EQ(drawer.MeshCount(arm->jointShape.get()), 1);
    FigureDisplay = FigureDisplayState{};
    // The recorder keeps adding to its list, so the first draw must be cleared before the second
    // is counted.
    drawer.meshes.clear();
    DrawPass(1, 0);
    EXPECT_EQ(drawer.MeshCount(arm->boneShape.get()), 1);
    EXPECT_EQ(drawer.MeshCount(arm->jointShape.get()), 1);
}

TEST_F(BoneDraw, DrawnPoseMatchesTheBoneTransforms)
{
    // The root's sphere stays at its base and its children start there; each
    // bone's sphere sits at its posed tip.
    Bone* hand = new Bone("hand");
    figure->RegisterBone(hand);
    arm->AddChild(hand);
    hand->SetLength(4.0f);
    // All three axes are enabled without limits, so that the angles set below are not held back by
    // a joint limit.
    for (char axis : {'X', 'Y', 'Z'}) {
        JointDOF dof;
        dof.enabled = true;
        dof.unlimited = true;
        if (axis == 'X') arm->SetJointDOFX(dof), hand->SetJointDOFX(dof);
        if (axis == 'Y') arm->SetJointDOFY(dof), hand->SetJointDOFY(dof);
        if (axis == 'Z') arm->SetJointDOFZ(dof), hand->SetJointDOFZ(dof);
    }
    arm->SetOrientation(Turn({0, 0, 1}, 30.0f));
    // Three poses turn about one axis each, and the last mixes all three, which also exposes a
    // wrong order of rotations.
    const float angles[][3] = {{35, 0, 0}, {0, 50, 0}, {0, 0, -40}, {20, 70, 10}};
    pane.modelView.SetIdentity();
    for (const auto& a : angles) {
        SCOPED_TRACE(a[0] + a[1] + a[2]);
        arm->SetJointAngle('X', a[0]), arm->SetJointAngle('Y', a[1]), arm->SetJointAngle('Z', a[2]);
        // The hand gets the same angles moved on by one axis, so the two bones turn about
        // different axes: in the first pose the arm turns 35 degrees about X and the hand 35 about
        // Y.
        hand->SetJointAngle('X', a[2]), hand->SetJointAngle('Y', a[0]), hand->SetJointAngle('Z', a[1]);
        drawer.meshes.clear();
        // With an identity view the recorded matrix holds the bone's own transform, and its
        // elements 12 to 14 are the position to compare.
        drawer.SetViewMatrix(Float4x4{});
        DrawPass(1, 0);
        for (const auto& d : drawer.meshes) {
            const Float4x4& m = d.matrix;
            const Point3 at{m.m[12], m.m[13], m.m[14]};
            Point3 expected;
            // Meshes are recognised by their address. The root's sphere is expected at the origin,
            // the others at their bone's tip, and the hand's body at its base.
            if (d.mesh == figure->root->jointShape.get()) expected = {0, 0, 0};
            else if (d.mesh == arm->jointShape.get()) Bone::GetTipPosition(&expected, arm);
            else if (d.mesh == hand->jointShape.get()) Bone::GetTipPosition(&expected, hand);
            else if (d.mesh == hand->boneShape.get()) Bone::GetBasePosition(&expected, hand);
            else continue;
            EXPECT_TRUE(Near(at, expected)) << at.x << " " << at.y << " " << at.z << " / " << expected.x << " "
                                            << expected.y << " " << expected.z;
        }
    }
}

TEST_F(BoneDraw, OwnedObjectsStippledInShadedViewsAndSkippedByBonePicks)
{
    auto* shape = new TestShape(SHAPE_SPHERE, 1.0f);
    arm->AddComponent(shape);
    // Counts the calls that switch stippling on; those with a zero argument switch it off and are
    // left out.
    const auto stipples = [&] {
        int n = 0;
        for (const auto& c : drawer.Calls("SetPolygonStipple")) n += !c.args.empty() && c.args[0] != 0.0;
        return n;
    };
    DrawPass(1, 0);
    EXPECT_EQ(stipples(), 1);
    drawer.ClearCalls();
    DrawPass(0, 0);
    EXPECT_EQ(stipples(), 0);

    // A bone pick reaches owned objects only with the IK controls shown, and
    // names them as object hits.
    const auto namedShape = [&] {
        int n = 0;
        for (const auto& d : drawer.meshes) n += d.pickObject == shape && d.pickIndex == 3 && d.recording;
        return n;
    };
    // The pick mode is global and this fixture's own SetUp and TearDown do not set it, so the test
    // puts it back to 0 at the end.
    theDrawers.pickMode = kPickBones;
    drawer.meshes.clear();
    DrawPass(1, 0);
    EXPECT_EQ(namedShape(), 0);
    FigureDisplay.showIKControls = true;
    drawer.meshes.clear();
    DrawPass(1, 0);
    EXPECT_GT(namedShape(), 0);
    theDrawers.pickMode = 0;
}

TEST_F(BoneDraw, IKTargetAxesHaveAFixedPixelLength)
{
    IKChain* chain = AddChain();
    chain->selected = true;
    FigureDisplay.showIKControls = true;
    arm->selected = 1;
    // 10 pixels per unit: 50 pixels are 5 units, 60 pixels 6.
    const std::pair<int, float> cases[] = {{300, 5.0f}, {800, 5.0f}, {1040, 5.5f}, {1280, 6.0f}, {3000, 6.0f}};
    for (const auto& [height, reach] : cases) {
        SCOPED_TRACE(height);
        pane.top = pane.bottom + height;
        drawer.lines.clear();
        DrawPass(1, kLastDrawPass);
        int axes = 0;
        for (const auto& l : drawer.lines)
            if (l.pickIndex >= 5 && l.pickIndex <= 7) {
                // Each axis is one line running to both sides of the target, so its reach is half
                // its length.
                EXPECT_NEAR((l.b - l.a).Length() / 2.0f, reach, 1e-3f);
                axes++;
            }
        EXPECT_EQ(axes, 3);
    }
}

TEST_F(BoneDraw, GoalMarkerOnlyWhenTheTipIsAwayFromTheTarget)
{
    IKChain* chain = AddChain();
    chain->active = true;
    chain->lockPosition = true;
    FigureDisplay.showIKControls = true;
    Point3 tip;
    Bone::GetTipPosition(&tip, arm);
    // The goal marker is recognised by its dashed line: each call that turns line stippling on
    // counts once.
    const auto dashedLines = [&] {
        int n = 0;
        for (const auto& c : drawer.Calls("SetLineStipple")) n += !c.args.empty() && c.args[0] != 0.0;
        return n;
    };
    // One pixel is 0.1 units: 0.25 is within three pixels, 2 is not.
    for (const auto& [offset, expected] : {std::pair{0.25f, 0}, std::pair{2.0f, 1}}) {
        chain->target = tip + Point3{offset, 0, 0};
        // Calls pile up from draw to draw, so the near case must not be counted again in the far
        // one.
        drawer.ClearCalls();
        DrawPass(1, kLastDrawPass);
        EXPECT_EQ(dashedLines(), expected) << offset;
    }
}

// Switches on the overlays together and draws in five pick modes and two view modes, checking
// after each that the matrix stack is level, picking is off and the shared meshes are no longer
// marked as selected.
TEST_F(BoneDraw, EveryPathLeavesTheDrawerAndMeshesAsTheyWere)
{
    IKChain* chain = AddChain();
    chain->active = chain->selected = chain->lockPosition = true;
    // The target is at least 20 units from the tip of the 10-unit arm, far beyond three pixels, so
    // the goal marker is drawn as well.
    chain->target = {30, 0, 0};
    arm->AddComponent(new TestShape(SHAPE_SPHERE, 1.0f));
    arm->selected = 1;
    JointDOF dof;
    dof.enabled = true;
    dof.minAngle = -30, dof.maxAngle = 60;
    arm->SetJointDOFX(dof);
    arm->SetJointDOFZ(dof);
    FigureDisplay.showAxis = FigureDisplay.showIKControls = FigureDisplay.influenceDisplay = true;
    FigureDisplay.trackBallTool = FigureDisplay.weightDisplay = true;
    theGuiOptions.transparentFaces = true;
    // Set to true so that a draw which turns it off for its own meshes and fails to restore it is
    // noticed.
    context.clay = true;
    for (int pickMode : {0, kPickBoneComponents, kPickBones, kPickBoneHandles, kPickBoneHover}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(pickMode * 10 + mode);
            theDrawers.pickMode = pickMode;
            DrawAllPasses(mode);
            EXPECT_EQ(drawer.GetState().stackDepth, 0);
            EXPECT_TRUE(context.clay);
            EXPECT_FALSE(drawer.GetPickState().recording);
            for (Bone* b : {figure->root, arm}) {
                EXPECT_EQ(b->boneShape->drawSelected, 0);
                EXPECT_EQ(b->JointShape()->drawSelected, 0);
            }
        }
    }
    theDrawers.pickMode = 0;
    // The overlays were drawn: the track ball's size follows the pane.
    EXPECT_GT(arm->trackBall->size, 0.0f);
}

// The markers are drawn with the same materials frame after frame: their
// draw arrays stay built (a draw without the arrays shows whether the one
// before marked them for a rebuild); a change of selection marks them.
TEST_F(BoneDraw, MarkersKeepTheirDrawArraysFromDrawToDraw)
{
    DrawAllPasses(2);
    // The switch is global, so it is turned back on right after the one draw that needs it off.
    Diagnostics.drawCaches = false;
    DrawAllPasses(2);
    Diagnostics.drawCaches = true;
    for (Bone* b : {figure->root, arm}) {
        EXPECT_EQ(b->boneShape->smoothCacheStale, 0) << b->GetName();
        EXPECT_EQ(b->jointShape->smoothCacheStale, 0) << b->GetName();
    }
    arm->SetSelected(true, false, false);
    EXPECT_EQ(arm->boneShape->smoothCacheStale, 1);
}

TEST_F(BoneDraw, TrackBallRadiusIsAFixedNumberOfPixels)
{
    arm->selected = 1;
    FigureDisplay.trackBallTool = true;
    // Radius in pixels: 50 below 500 pixels, H / 10 up to 100.
    for (const auto& [height, pixels] : {std::pair{300, 50.0f}, std::pair{1000, 100.0f}, std::pair{3000, 100.0f}}) {
        pane.top = pane.bottom + height;
        DrawPass(1, kLastDrawPass);
        EXPECT_NEAR(arm->trackBall->size, pixels / 10.0f, 1e-3f) << height;
    }
}

}  // namespace
