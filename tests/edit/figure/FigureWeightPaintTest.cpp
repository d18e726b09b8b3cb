// The Multi-bone Skin tool: the walk from object to mode to bone, weight
// painting against values worked out by hand, and the capsule handles.
#include "edit/figure/FigureEditorFixture.h"

#include "anim/skeleton/NamedObjectCom.h"
#include "edit/figure/FigureWeightPaint.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "platform/Constants.h"
#include "support/ComponentFixtures.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A named object on "upper" whose object holds a box of size 4 around
// (0, 5, 0) of the figure (x -2..2, y 3..7, z -2..2) and a part "far" of
// loose points placed to test the clip test. The pane draws lines, so the
// box is picked on its edges.
class FigureWeightPaintTest : public FigureEditorTest {
protected:
    void SetUp() override
    {
        FigureEditorTest::SetUp();
        source = new Object("block");
        ASSERT_TRUE(project.AddObject(source));
        auto* box = new CubeCom();
        box->SetName("box");
        box->SetSize(4, 4, 4);
        Placement at;
        at.origin = {0, 5, 0};
        box->SetBase(at);
        source->AddComponent(box);
        auto* loose = new TestShape(SHAPE_MESH, 1.0f);
        loose->SetName("far");
        loose->mesh = std::make_unique<SimpleSolid>();
        loose->mesh->AddPoint({-2, 3, 1000});   // behind the eye
        loose->mesh->AddPoint({-40.5f, 3, 0});  // left of the pane, at pixel x -5
        loose->rebuild = 0;
        source->AddComponent(loose);
        named = PlaceObject(upper, source);
        project.ResolveMaterials();
        editor->RecomputeFigure();
        editor->SelectTool(FIGURE_TOOL_MULTI_BONE_SKIN, 1);
    }
    void TearDown() override
    {
        WeightBrushStrength = 0.1f;
        WeightBrushRadius = 25.0f;
        FigureEditorTest::TearDown();
    }

    InstanceMesh& Part(const char* name)
    {
        for (auto& i : named->instances)
            if (i->name == name) return *i;
        ADD_FAILURE() << "no instance " << name;
        return *named->instances.at(0);
    }
    // The weight of the bone of that index at a point.
    static float WeightOf(const InstanceMesh& m, int point, int32_t bone)
    {
        float sum = 0.0f;
        for (int k = 0; k < 4; k++)
            if (m.pointBones[size_t(4 * point + k)] == bone) sum += m.pointWeights[size_t(4 * point + k)];
        return sum;
    }
    // Whether a box point sits at figure x -2, y 3 (the corner the brush
    // paints in the tests below).
    bool PaintedCorner(int point)
    {
        Point3 p;
        Part("box").baseMesh->GetPoint(point, p);
        return std::fabs(p.x + 2) < 1e-4f && std::fabs(p.y + 5 - 3) < 1e-4f;
    }
    // Mode question answered No (asked only on first use), then a right
    // click on "lower".
    void ChoosePaintedWeightsOnLower()
    {
        if (named->skinningMode == SKINNING_NONE) Answer(plat::IDNO);
        const auto [bx, by] = Pixel({2, 5, 0});
        if (editor->weightObject != named) editor->StartMultiBoneSkin(pane, bx, by, 1);
        ASSERT_EQ(named->skinningMode, SKINNING_PAINTED);
        const auto [lx, ly] = Pixel({0, 15, 0});
        editor->StartMultiBoneSkin(pane, lx, ly, 3);
        ASSERT_EQ(editor->weightBone, lower);
    }
    // A left press at (x, y), moves through the points, released at the last.
    void Paint(int x, int y, std::initializer_list<std::pair<int, int>> points)
    {
        Path(points);
        editor->StartMultiBoneSkin(pane, x, y, 1);
    }
    std::vector<float> AllWeights()
    {
        std::vector<float> all;
        for (auto& i : named->instances) all.insert(all.end(), i->pointWeights.begin(), i->pointWeights.end());
        for (auto& t : named->weightTables) all.insert(all.end(), t->weights.begin(), t->weights.end());
        return all;
    }

    Object* source = nullptr;
    NamedObjectCom* named = nullptr;
};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// ---- The walk --------------------------------------------------------------------------------

TEST_F(FigureWeightPaintTest, TheFirstClickAsksForTheModeAndAddsTheOwnerBone)
{
    struct Case {
        int answer;
        int32_t mode;
        const char* step;
        bool weights, influences;
    } cases[] = {{plat::IDYES, SKINNING_INFLUENCE, "add bone influence", false, true},
                 {plat::IDNO, SKINNING_PAINTED, "add weighted bone", true, false}};
    const auto [x, y] = Pixel({2, 5, 0});
    for (const Case& c : cases) {
        Answer(c.answer);
        editor->StartMultiBoneSkin(pane, x, y, 1);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().text, "Do you want to use bone influences on this object?\n\n"
                                       "Yes: Bone Influences,  No: Painted Weights");
        EXPECT_EQ(named->skinningMode, c.mode);
        EXPECT_EQ(named->WeightedByCount(), 1);
        EXPECT_TRUE(named->IsWeightedByBone(upper));
        EXPECT_EQ(editor->weightObject, named);
        EXPECT_EQ(NewestStep(), c.step);
        EXPECT_EQ(FigureDisplay.weightDisplay, c.weights);
        EXPECT_EQ(FigureDisplay.influenceDisplay, c.influences);
        Command(CMD_EDIT_UNDO);
        EXPECT_EQ(named->skinningMode, SKINNING_NONE);
        EXPECT_EQ(named->WeightedByCount(), 0);
        editor->ClearHighlight();
    }
}

TEST_F(FigureWeightPaintTest, ARightClickAddsABoneOnceAndMakesItThePaintedBone)
{
    ChoosePaintedWeightsOnLower();
    EXPECT_TRUE(named->IsWeightedByBone(lower));
    EXPECT_EQ(NewestStep(), "add weighted bone");
    EXPECT_EQ(frame->GetStatusWindow()->leftText, "Bone: lower");
    const int steps = StepCount();
    const auto [lx, ly] = Pixel({0, 15, 0});
    editor->StartMultiBoneSkin(pane, lx, ly, 3);
    EXPECT_EQ(named->WeightedByCount(), 2);
    EXPECT_EQ(StepCount(), steps);
    EXPECT_TRUE(editor->brushShown);
}

TEST_F(FigureWeightPaintTest, OnlyNamedObjectsAreTaken)
{
    CylinderCom* tube = AddCylinder(lower, "tube");
    tube->selected = 0;
    tube->diameter = tube->topDiameter = 4.0f;
    tube->SetLength(6.0f);
    tube->RebuildIfNeeded();
    editor->RecomputeFigure();
    const auto [x, y] = Pixel({1, 13, 0});
    const int steps = StepCount();
    editor->StartMultiBoneSkin(pane, x, y, 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Only Objects from the Object Editor can use bone weights");
    EXPECT_EQ(editor->weightObject, nullptr);
    EXPECT_FALSE(tube->selected);
    EXPECT_EQ(StepCount(), steps);
}

TEST_F(FigureWeightPaintTest, InInfluenceModeABoneIsAddedOnlyWhenTheUserAgrees)
{
    Answer(plat::IDYES);
    const auto [x, y] = Pixel({2, 5, 0});
    editor->StartMultiBoneSkin(pane, x, y, 1);
    ASSERT_EQ(named->skinningMode, SKINNING_INFLUENCE);
    const auto [lx, ly] = Pixel({0, 15, 0});
    for (int answer : {plat::IDNO, plat::IDYES}) {
        figure->DeselectAll();
        Answer(answer);
        editor->StartMultiBoneSkin(pane, lx, ly, 1);
        EXPECT_EQ(Boxes().back().text, "This bone is not currently influencing the selected Object.\n"
                                       "Do you want to allow it to do so?\n\nlower");
        EXPECT_EQ(named->IsWeightedByBone(lower), answer == plat::IDYES);
        EXPECT_TRUE(upper->selected);  // the deforming bones are selected either way
    }
    EXPECT_EQ(NewestStep(), "add bone influence");
}

// ---- Painting --------------------------------------------------------------------------------

// Strength 0.1 and radius 25: the brush ends on the corner at pixel
// (380, 330) coming from 25 pixels below, so only the two points of that
// corner (z -2 and 2) are inside it.
TEST_F(FigureWeightPaintTest, PaintingAddsTheTravelledAmountAndMergesIt)
{
    ChoosePaintedWeightsOnLower();
    const auto [cx, cy] = Pixel({-2, 3, 0});
    ASSERT_EQ(cx, 380);
    ASSERT_EQ(cy, 330);
    const std::vector<float> before = AllWeights();
    struct Case {
        float strength;
        std::vector<int> steps;  // pixel rows of the motion events
        float painted;           // the painted bone's weight afterwards
    } cases[] = {
        {0.1f, {330}, 0.1f},
        {0.1f, {310, 315, 320, 325, 330}, 1.0f - std::pow(0.98f, 5.0f)},
        {1.0f, {330}, 1.0f},
    };
    for (const Case& c : cases) {
        // Undo starts the tool over from the object.
        ChoosePaintedWeightsOnLower();
        WeightBrushStrength = c.strength;
        for (int row : c.steps) Post(plat::WM_MOUSEMOVE, cx, row);
        Post(plat::WM_LBUTTONUP, cx, c.steps.back());
        editor->StartMultiBoneSkin(pane, cx, 305, 1);
        const InstanceMesh& box = Part("box");
        int paintedPoints = 0;
        for (int i = 0; i < box.pointCount; i++) {
            const bool inside = PaintedCorner(i);
            paintedPoints += inside;
            EXPECT_NEAR(WeightOf(box, i, 1), inside ? c.painted : 0.0f, 1e-5f) << i;
            EXPECT_NEAR(WeightOf(box, i, 0), inside ? 1.0f - c.painted : 1.0f, 1e-5f) << i;
            if (inside && c.painted == 1.0f) {
                // The painted bone alone, in the first entry.
                EXPECT_EQ(box.pointBones[size_t(4 * i)], 1);
                EXPECT_EQ(box.pointWeights[size_t(4 * i) + 1], 0.0f);
            }
        }
        EXPECT_EQ(paintedPoints, 2);
        EXPECT_EQ(NewestStep(), "edit bone weights");
        // The table the file keeps holds what the instance holds.
        const WeightTable* table = named->FindWeightTable("box");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->weights, box.pointWeights);
        Command(CMD_EDIT_UNDO);
        EXPECT_TRUE(SameBits(AllWeights(), before)) << c.strength;
    }
}

TEST_F(FigureWeightPaintTest, PaintingAPointWithFourTakenEntriesReplacesTheWeakest)
{
    ChoosePaintedWeightsOnLower();
    // Three more deforming bones: indices 2, 3 and 4.
    for (const char* name : {"b2", "b3", "b4"}) named->AddWeightedByBone(AddBone(figure->root, name, 2.0f));
    editor->RecomputeFigure();
    InstanceMesh& box = Part("box");
    for (int i = 0; i < box.pointCount; i++) {
        const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        const int32_t b[4] = {0, 2, 3, 4};
        std::copy_n(w, 4, &box.pointWeights[size_t(4 * i)]);
        std::copy_n(b, 4, &box.pointBones[size_t(4 * i)]);
    }
    named->FindWeightTable("box")->weights = box.pointWeights;
    named->FindWeightTable("box")->bones = box.pointBones;
    WeightBrushStrength = 0.1f;
    Paint(380, 305, {{380, 330}});
    // Each weight times 0.9, bone 4 (0.09) gives way to the painted 0.1, then
    // the four rescaled by their sum 0.91.
    const float expected[4] = {0.36f / 0.91f, 0.27f / 0.91f, 0.18f / 0.91f, 0.1f / 0.91f};
    const int32_t bones[4] = {0, 2, 3, 1};
    for (int i = 0; i < box.pointCount; i++) {
        if (!PaintedCorner(i)) continue;
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(box.pointBones[size_t(4 * i + k)], bones[k]) << i << " " << k;
            EXPECT_NEAR(box.pointWeights[size_t(4 * i + k)], expected[k], 1e-5f) << i << " " << k;
        }
    }
}

TEST_F(FigureWeightPaintTest, PointsOutsideTheViewOrBehindTheEyeAreNeverPainted)
{
    ChoosePaintedWeightsOnLower();
    WeightBrushStrength = 1.0f;
    const InstanceMesh& loose = Part("far");
    // Left of the pane: 15 pixels from the brush, still outside the view.
    Paint(10, 305, {{10, 330}});
    EXPECT_EQ(WeightOf(loose, 1, 1), 0.0f);
    EXPECT_EQ(WeightOf(loose, 1, 0), 1.0f);

    // A perspective eye halfway between the corner (-2, 3, 0) and the loose
    // point (-2, 3, 1000): both fall on the middle of the pane, the loose
    // one behind the eye.
    pane->SetViewType(VIEW_PERSPECTIVE);
    pane->SetCenter({-2, 3, 0});
    pane->SetEye({-2, 3, 500});
    pane->UpdateMatrices();
    const auto [cx, cy] = Pixel({-2, 3, 0});
    Paint(cx, cy - 25, {{cx, cy}});
    int painted = 0;
    for (int i = 0; i < Part("box").pointCount; i++) painted += WeightOf(Part("box"), i, 1) == 1.0f;
    EXPECT_GE(painted, 1);
    EXPECT_EQ(WeightOf(loose, 0, 1), 0.0f);
}

TEST_F(FigureWeightPaintTest, AClickOrAReleaseOutsideChangesNothing)
{
    ChoosePaintedWeightsOnLower();
    const std::vector<float> before = AllWeights();
    const int steps = StepCount();
    Post(plat::WM_LBUTTONUP, 380, 330);  // a click without motion
    editor->StartMultiBoneSkin(pane, 380, 330, 1);
    EXPECT_TRUE(SameBits(AllWeights(), before));
    Script(380, 305, 0, 25, true);  // painted, then released outside
    editor->StartMultiBoneSkin(pane, 380, 305, 1);
    EXPECT_TRUE(SameBits(AllWeights(), before));
    EXPECT_EQ(StepCount(), steps);
    EXPECT_EQ(named->displayBone, -1);
}

TEST_F(FigureWeightPaintTest, ABoneThatDoesNotDeformTheObjectPaintsNothing)
{
    ChoosePaintedWeightsOnLower();
    Bone* stranger = AddBone(figure->root, "stranger", 3.0f);
    editor->SetWeightBone(stranger);
    const std::vector<float> before = AllWeights();
    const int steps = StepCount();
    Paint(380, 305, {{380, 330}});
    EXPECT_TRUE(SameBits(AllWeights(), before));
    EXPECT_EQ(StepCount(), steps);
}

// ---- Capsule handles -------------------------------------------------------------------------

// "upper" runs from pixel (400, 300) up to (400, 400): 100 pixels for its
// length 10, so a drag of 100 pixels is 10 units of radius or one length of
// offset. Its capsule starts at 1.5 and 4 for both ends, offsets 0.25 and 0.75.
TEST_F(FigureWeightPaintTest, CapsuleHandlesStopAtTheirLimits)
{
    struct Case {
        int32_t part;
        int dy;
        float expected;
    } cases[] = {
        {INFLUENCE_BASE_INNER, -100, 4.0f},  // stops at the base outer radius
        {INFLUENCE_BASE_INNER, 100, 0.01f},
        {INFLUENCE_BASE_OUTER, 100, 1.6f},  // 0.1 above the inner radius
        {INFLUENCE_END_INNER, 100, 4.0f},
        {INFLUENCE_END_OUTER, -100, 1.6f},
        {INFLUENCE_END_OUTER, 10, 5.0f},  // follows the cursor along the bone
        {INFLUENCE_BASE_OFFSET, 100, 0.5f},
        {INFLUENCE_BASE_OFFSET, -100, -0.5f},
        {INFLUENCE_END_OFFSET, 100, 1.5f},
        {INFLUENCE_END_OFFSET, -100, 0.5f},
    };
    const BoneInfluence start = upper->influence;
    ASSERT_FLOAT_EQ(start.baseInner, 1.5f);
    for (const Case& c : cases) {
        ArrowBoneInfluenceFigCB cb;
        ASSERT_TRUE(cb.Setup(editor, pane, figure, upper, c.part));
        cb.Begin(1);
        cb.Press(400, 350);
        cb.Drag(400, 350 + c.dy);
        EXPECT_FLOAT_EQ(cb.currentValue, c.expected) << c.part << " " << c.dy;
        EXPECT_TRUE(IsValidInfluence(upper->influence));
        EXPECT_EQ(upper->influence.edited, 1);
        cb.Complete(nullptr, false);
        EXPECT_EQ(std::memcmp(&upper->influence.baseInner, &start.baseInner, 6 * sizeof(float)), 0);
    }
}

TEST_F(FigureWeightPaintTest, ACapsuleDragIsOneStepAndAnInvalidCapsuleIsNeverWritten)
{
    ArrowBoneInfluenceFigCB cb;
    ASSERT_TRUE(cb.Setup(editor, pane, figure, upper, INFLUENCE_END_OUTER));
    cb.Begin(1);
    cb.Press(400, 350);
    cb.Drag(400, 370);
    editor->BeginUndo("edit bone influence");
    cb.Complete(figure->GetActiveUndoList(), true);
    editor->EndUndo();
    EXPECT_FLOAT_EQ(upper->influence.endOuter, 6.0f);
    EXPECT_EQ(NewestStep(), "edit bone influence");
    Command(CMD_EDIT_UNDO);
    EXPECT_FLOAT_EQ(upper->influence.endOuter, 4.0f);

    // A capsule read broken (inner above outer) stays as it was.
    upper->influence.baseInner = 5.0f;
    const BoneInfluence broken = upper->influence;
    ArrowBoneInfluenceFigCB second;
    ASSERT_TRUE(second.Setup(editor, pane, figure, upper, INFLUENCE_END_OUTER));
    second.Begin(1);
    second.Press(400, 350);
    second.Drag(400, 380);
    EXPECT_EQ(std::memcmp(&upper->influence, &broken, sizeof broken), 0);
}

TEST_F(FigureWeightPaintTest, ABoneSeenEndOnCannotBeDragged)
{
    pane->SetViewType(VIEW_TOP);
    pane->SetEye({0, 500, 0});
    pane->UpdateMatrices();
    ArrowBoneInfluenceFigCB cb;
    EXPECT_FALSE(cb.Setup(editor, pane, figure, upper, INFLUENCE_END_OUTER));
}
