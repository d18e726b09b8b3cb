// The figure's bone tools (deleting, mirroring, giving bones objects,
// spheres and cylinders, the chains of a moved bone) and its picking through
// the picking drawer.
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewProjection.h"
#include "draw/pick/Pick3DGDI.h"
#include "model/GlobalData.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the subtree as nested text, depth first and in sibling order, so one string comparison
// checks parentage and order together. The fixture's bones give root(spine(chest(neck
// arm(hand)))).
std::string Tree(const Bone* b)
{
    std::string s = b->name;
    if (b->firstChild) {
        s += "(";
        for (const Bone* c = b->firstChild; c; c = static_cast<const Bone*>(c->next))
            s += Tree(c) + (c->next ? " " : "");
        s += ")";
    }
    return s;
}

// Joins the chain names in list order, so a test sees both which chains survive and whether their
// order held. A figure without chains gives an empty string.
std::string Chains(const Figure& f)
{
    std::string s;
    for (const IKChain* c = f.ikChains; c; c = static_cast<const IKChain*>(c->next))
        s += (s.empty() ? "" : " ") + c->name;
    return s;
}

// root -> spine -> chest -> (neck, arm -> hand); undo recording on.
class FigureTools : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        FigureDisplay = FigureDisplayState{};
        // The GlobalData is made before the figure and freed after it in TearDown, so it exists
        // for the figure's whole life.
        global = std::make_unique<GlobalData>();
        figure = std::make_unique<Figure>("fig");
        figure->undoList = std::make_unique<UndoList>();
        // The bones below are added outside any Begin/End step, so a test's first Undo reverts the
        // test's own step and leaves this skeleton standing.
        figure->undoEnabled = true;
        spine = Add(figure->root, "spine");
        chest = Add(spine, "chest");
        neck = Add(chest, "neck");
        arm = Add(chest, "arm");
        hand = Add(arm, "hand");
    }
    void TearDown() override
    {
        figure.reset();
        global.reset();
        FigureDisplay = FigureDisplayState{};
        ComponentTest::TearDown();
    }
    // The bone is registered with the figure before it is linked under its parent. The returned
    // pointer is for access; the fixture does not delete it.
    Bone* Add(Bone* parent, const char* name)
    {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        return b;
    }
    // The chain gets its start and end bones before it joins the figure's list, and from then on
    // it belongs to the figure.
    IKChain* Chain(const char* name, Bone* start, Bone* end)
    {
        auto* c = new IKChain(name);
        c->SetBones(figure.get(), start, end, false);
        figure->AddIKChain(c);
        return c;
    }
    UndoList& Undo() { return *figure->undoList; }
    // Wraps the call in one named undo step, so a single Undo reverts everything that run changed.
    template <typename F>
    void Step(const char* name, F run)
    {
        Undo().Begin(name);
        run();
        Undo().End();
    }

    std::unique_ptr<GlobalData> global;
    std::unique_ptr<Figure> figure;
    // Shortcuts into the figure's tree, not owned here; they dangle once TearDown resets the
    // figure.
    Bone *spine, *chest, *neck, *arm, *hand;
};

TEST_F(FigureTools, DeletingBonesMovesTheirChildrenUpAndUndoes)
{
    // tail follows chest under spine, so the result shows where the orphans land. Putting them in
    // chest's old place would give spine(neck arm(hand) tail) instead.
    Add(spine, "tail");
    const std::string before = Tree(figure->root);
    chest->selected = 1;
    int removed = 0;
    Step("Delete", [&] { removed = figure->DeleteSelectedBones(); });
    EXPECT_EQ(removed, 1);
    // Both children, in order, after the parent's own.
    EXPECT_EQ(Tree(figure->root), "root(spine(tail neck arm(hand)))");
    EXPECT_EQ(figure->FindBone("chest"), nullptr);
    Undo().Undo(nullptr);
    EXPECT_EQ(Tree(figure->root), before);

    // A bone and its selected child: the grandchildren go to the survivor.
    figure->DeselectAll();
    // chest was deleted and brought back above, so this write relies on undo restoring the same
    // Bone object and not a copy.
    arm->selected = chest->selected = 1;
    Step("Delete", [&] { removed = figure->DeleteSelectedBones(); });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(Tree(figure->root), "root(spine(tail neck hand))");
    Undo().Undo(nullptr);
    EXPECT_EQ(Tree(figure->root), before);
}

TEST_F(FigureTools, DeletingABoneRemovesEveryChainEndingThereAndRebuildsThoseThrough)
{
    // arm is the end of one chain, the start of another and an inner bone of the third. The first
    // two lose an endpoint and go; "through" keeps spine and hand and can be rebuilt without arm.
    Chain("ends", spine, arm);
    Chain("starts", arm, hand);
    IKChain* through = Chain("through", spine, hand);
    Chain("elsewhere", spine, neck);
    figure->PrepareIKChains();
    arm->selected = 1;
    Step("Delete", [&] { figure->DeleteSelectedBones(); });
    EXPECT_EQ(Chains(*figure), "through elsewhere");
    // Joints hold plain bone pointers, so an entry left for arm would refer to a bone that is no
    // longer in the tree.
    for (const IKChain* c = figure->ikChains; c; c = static_cast<const IKChain*>(c->next))
        for (int i = 0; i < c->jointCount; i++) EXPECT_NE(c->joints[size_t(i)].bone, arm) << c->name;
    std::vector<Bone*> walk = through->WalkBones();
    EXPECT_EQ(std::count(walk.begin(), walk.end(), arm), 0);
    // "starts" also ended at hand, so removing it must not clear hand's link to the surviving
    // chain.
    EXPECT_EQ(hand->ikChain, through);
    Undo().Undo(nullptr);
    EXPECT_NE(figure->FindIKChain("ends"), nullptr);
    EXPECT_NE(figure->FindIKChain("starts"), nullptr);
}

TEST_F(FigureTools, DeletingWithoutUndoTakesTheComponentsAlong)
{
    figure->undoEnabled = false;
    auto* shape = new TestShape(SHAPE_SPHERE, 1.0f);
    shape->SetName("ball");
    // The bone takes the shape over. After the deletion below the test looks it up by name and
    // does not touch the pointer again.
    arm->AddComponent(shape);
    ASSERT_EQ(figure->FindComponent("ball"), shape);
    arm->selected = 1;
    EXPECT_EQ(figure->DeleteSelectedBones(), 1);
    EXPECT_EQ(figure->FindComponent("ball"), nullptr);
    // The name is free again.
    auto* again = new TestShape(SHAPE_SPHERE, 1.0f);
    again->SetName("ball");
    hand->AddComponent(again);
    EXPECT_STREQ(again->GetName(), "ball");
}

TEST_F(FigureTools, MirroringCopiesSelectedSubtreesBesideThem)
{
    JointDOF y;
    y.enabled = true;
    // The limits are lopsided so that a plain copy, or a negation that forgets to swap the ends,
    // gives a different range from the one expected.
    y.minAngle = -20, y.maxAngle = 50, y.defaultAngle = 5;
    arm->SetJointDOFY(y);
    arm->SetJointAngle('Y', 30);
    arm->SetOrientation(Turn({0, 0, 1}, -60.0f));
    arm->selected = hand->selected = 1;
    spine->selected = 0;
    int made = 0;
    Step("Mirror", [&] { made = figure->MirrorSelectedBones(); });
    // hand is selected too, but it lies inside arm's subtree and is copied with it, so the count
    // is one subtree and not two bones.
    EXPECT_EQ(made, 1);
    ASSERT_EQ(Tree(figure->root), "root(spine(chest(neck arm(hand) bone01(bone02))))");
    Bone* copy = figure->FindBone("bone01");
    // Mirroring reverses the sense of the Y angle: -20..50 is negated and its ends swap to
    // -50..20, and 30 becomes -30. The default angle is carried over unchanged.
    EXPECT_FLOAT_EQ(copy->dofY.minAngle, -50);
    EXPECT_FLOAT_EQ(copy->dofY.maxAngle, 20);
    EXPECT_FLOAT_EQ(copy->dofY.angle, -30);
    EXPECT_FLOAT_EQ(copy->dofY.defaultAngle, 5);
    EXPECT_TRUE(copy->selected && copy->firstChild->selected);
    // The copy's tip is the arm's mirrored in x.
    Point3 a, c;
    // With both Y angles at zero, the comparison rests on the mirrored orientation alone.
    arm->SetJointAngle('Y', 0), copy->SetJointAngle('Y', 0);
    Bone::GetTipPosition(&a, arm);
    Bone::GetTipPosition(&c, copy);
    EXPECT_NEAR(c.x, -a.x, 1e-4f);
    EXPECT_NEAR(c.y, a.y, 1e-4f);
    Undo().Undo(nullptr);
    EXPECT_EQ(Tree(figure->root), "root(spine(chest(neck arm(hand))))");

    // A selected child of the root lands beside it, under the root.
    figure->DeselectAll();
    spine->selected = 1;
    figure->MirrorSelectedBones();
    // spine was the root's one child, so a second child can only be the copy.
    EXPECT_EQ(figure->root->firstChild->next != nullptr, true);
}

TEST_F(FigureTools, ObjectsGoToTheFirstSelectedBoneSpheresToEach)
{
    Object object("box");
    arm->selected = hand->selected = 1;
    EXPECT_EQ(figure->AddObjectToSelectedBones(&object), 1);
    ASSERT_NE(arm->components, nullptr);
    EXPECT_EQ(hand->components, nullptr);
    EXPECT_EQ(static_cast<NamedObjectCom*>(arm->components)->object, &object);

    figure->DeselectAll();
    arm->selected = hand->selected = 1;
    // One sphere on the stack is passed for several bones, so it acts as a pattern: the bones need
    // copies of their own, and none may end up owning this one.
    SphereCom sphere;
    sphere.SetName("sphere");
    EXPECT_EQ(figure->ForEachSelectedBone(figure->root, Figure::AddSphereToBone, &sphere), 2);
    EXPECT_NE(hand->components, nullptr);
    EXPECT_NE(arm->components->next, nullptr);
    // Serving a bone also deselects it. That is why the next call visits just the root and neck
    // and counts one.
    EXPECT_FALSE(arm->selected || hand->selected);

    // The root owns nothing: refused, the others still served.
    figure->root->selected = neck->selected = 1;
    EXPECT_EQ(figure->ForEachSelectedBone(figure->root, Figure::AddSphereToBone, &sphere), 1);
    EXPECT_EQ(figure->root->components, nullptr);
}

TEST_F(FigureTools, ChainsAMovedBoneDragsAlong)
{
    IKChain* c = Chain("reach", chest, hand);
    c->lockPosition = true;
    std::vector<Bone*> ends;
    // Starts as the opposite of the first expected value, so a call that left it unwritten would
    // fail the check.
    bool noneBelow = false;
    EXPECT_TRUE(figure->CollectIKChainsForBone(spine, ends, &noneBelow));
    EXPECT_EQ(ends, std::vector<Bone*>{hand});
    EXPECT_TRUE(noneBelow);
    // Moving a bone below the end bone: the end is above it.
    Bone* finger = Add(hand, "finger");
    EXPECT_TRUE(figure->CollectIKChainsForBone(finger, ends, &noneBelow));
    EXPECT_FALSE(noneBelow);
    // Without the position lock the chain no longer holds its end in place, so moving spine has no
    // chain to report.
    c->lockPosition = false;
    EXPECT_FALSE(figure->CollectIKChainsForBone(spine, ends, &noneBelow));
}

// Picking through the run's picking drawer: a pane of 10 pixels per unit
// with the origin at pixel (100, 100); bones stand along +y.
class FigurePicking : public FigureTools {
protected:
    void SetUp() override
    {
        FigureTools::SetUp();
        saved = theDrawers;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        // The role is chosen after the drawer pointers are set, so that the current drawer is this
        // fixture's screen.
        SetDrawerRole(ROLE_SCREEN);
        // The diagonal scales by 10 and elements 12 and 13 shift by 100, so the point (0, 5) lands
        // on pixel (100, 150). Y is not flipped: larger y means a larger pixel row.
        pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = 10.0f;
        pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = 100.0f;
        pane.shading = 0;
    }
    void TearDown() override
    {
        // screen and picker are members of the fixture, so the global must stop pointing at them
        // before they are destroyed.
        theDrawers = saved;
        FigureTools::TearDown();
    }
    DrawerGlobals saved;
    RecordingDrawer screen;
    Pick3DGDI picker;
    ViewProjection pane;
};

TEST_F(FigurePicking, BoneOrObjectPrefersTheObjectAndWidensOnAMiss)
{
    FigureDisplay.showIKControls = true;
    // spine only, thin, along +y from the origin: pixels x = 100, y 100..200.
    for (Bone* b : {figure->root, chest, neck, arm, hand}) b->hidden = 1;
    // 0.01 units is a tenth of a pixel, so the size of the pick box decides a hit, not the bone's
    // width.
    spine->SetDiameter(0.01f);
    int kind = -1;
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 100, 150, &kind), spine);
    EXPECT_NE(kind, 3);
    // 3 pixels off: the 3x3 box misses, the 9x9 one hits.
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 103, 150, &kind), spine);
    // The 9x9 box reaches 4 pixels to each side, so 6 pixels off misses at both sizes, and the
    // kind is written as 0.
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 106, 150, &kind), nullptr);
    EXPECT_EQ(kind, 0);

    // A box of +-5 at the spine's base: its top edge crosses the spine's
    // body at (100, 150).
    auto* shape = new TestShape(SHAPE_SPHERE, 5.0f);
    spine->AddComponent(shape);
    // The box covers pixels 50 to 150 both ways, so bone and object are both under the cursor here
    // and the object wins.
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 100, 150, &kind), shape);
    EXPECT_EQ(kind, 3);
    // Without the IK controls a bone pick leaves owned objects out.
    FigureDisplay.showIKControls = false;
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 100, 150, &kind), spine);
    // This pixel is on the box's right edge and 50 pixels from the spine, so a hit could only come
    // from the object.
    EXPECT_EQ(figure->PickBoneOrObject(&pane, 150, 120, &kind), nullptr);
    // The drawer and switches are back.
    EXPECT_EQ(theDrawers.current, &screen);
    EXPECT_EQ(theDrawers.pickMode, 0);
}

TEST_F(FigurePicking, ObjectPickDrawsNoBonesAndRestoresTheSwitches)
{
    auto* shape = new TestShape(SHAPE_SPHERE, 1.0f);
    spine->AddComponent(shape);
    // The shape spans pixels 90 to 110, so this is its right edge.
    EXPECT_EQ(figure->PickObject(&pane, 110, 100), shape);
    EXPECT_EQ(figure->PickObject(&pane, 100, 160), nullptr);  // the spine's body only
    EXPECT_TRUE(FigureDisplay.showBones);
    // The same pixel does find the spine when bones are picked, which shows that the miss above
    // comes from leaving bones out.
    EXPECT_EQ(figure->PickBone(&pane, 100, 160, false), spine);
}

}  // namespace
