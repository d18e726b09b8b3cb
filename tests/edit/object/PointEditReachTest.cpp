// What Point Edit reaches beyond plain top-level meshes: members of groups,
// path knots, subdivision cages in shaded views; and what the Cut Faces tool
// and the modifier cage show while the user works.
#include "edit/base/EditorPaneFixture.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "edit/base/GraphicsWindow.h"
#include "model/CustomDrawControl.h"
#include "edit/object/CutFacesTool.h"
#include "model/GroupCom.h"
#include "model/ModifierCom.h"
#include "model/PathCom.h"
#include "support/MeshFixtures.h"

#include <string>
#include <vector>

namespace {

Point3 At(const SimpleSolid& mesh, int n)
{
    Point3 p;
    mesh.GetPoint(n, p);
    return p;
}

// Point Edit on the front pane at 50 pixels a unit, the origin in the middle.
class PointEditReach : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        savedKinds = ElementKinds;
        savedGui = theGuiOptions;
        savedFacing = Facing;
        ElementKinds = ElementKindSwitches{};
        Facing.selectBackFacing = Facing.selectFrontFacing = 1;
        editor->SetMode(MODE_POINT_EDIT, 0);
        pane->SetViewSize(16.0f);
        pane->shading = 0;
        pane->UpdateMatrices();
    }
    void TearDown() override
    {
        ElementKinds = savedKinds;
        theGuiOptions = savedGui;
        Facing = savedFacing;
        EditorPaneTest::TearDown();
    }
    std::pair<int, int> At50(const Point3& p) const
    {
        return {static_cast<int>(std::lround(400 + p.x * 50.0f)), static_cast<int>(std::lround(300 + p.y * 50.0f))};
    }
    GroupCom* Group(std::initializer_list<ComRec*> members)
    {
        auto* group = new GroupCom;
        group->SetName("group");
        object.AddComponent(group);
        for (ComRec* m : members) object.MoveComponentIntoGroup(m, group);
        group->UpdateBounds();
        return group;
    }

    ElementKindSwitches savedKinds;
    GUISettings savedGui;
    FacingOptions savedFacing;
};

// A group hands every visible member mesh to the tools that collect meshes,
// nested groups included; hidden members and hidden groups hand nothing.
TEST_F(PointEditReach, GroupsHandOverTheirMembersMeshes)
{
    MeshCom* first = AddMesh(MakeGrid(1, 1));
    MeshCom* second = AddMesh(MakeCube(), true);
    MeshCom* inner = AddMesh(MakeGrid(2, 1));
    MeshCom* hidden = AddMesh(MakeGrid(1, 1));
    MeshCom* loose = AddMesh(MakeGrid(1, 1));
    hidden->hidden = true;
    GroupCom* nested = Group({inner, hidden});
    GroupCom* outer = Group({first, second, nested});
    (void)loose;

    EXPECT_EQ(outer->IsVisibleOfKind(SHAPE_MESH), 2);
    EXPECT_EQ(outer->IsVisibleOfKind(SHAPE_SUBDIVISION), 1);
    EXPECT_EQ(outer->IsVisibleOfKind(SHAPE_GROUP), 1) << "the group itself";
    ComRec* visible[4] = {};
    int visibleCount = 0;
    outer->CollectVisible(visible, &visibleCount, SHAPE_MESH);
    EXPECT_EQ(visibleCount, 2);
    EXPECT_EQ(visible[1], inner) << "members, not the group";

    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> owners;
    ASSERT_EQ(object.CollectEditableMeshes(meshes, owners), 4);
    EXPECT_EQ(owners, (std::vector<ComRec*>{loose, first, second, inner}));
    EXPECT_EQ(meshes[2], second->mesh.get());

    outer->hidden = true;
    EXPECT_EQ(object.CollectEditableMeshes(meshes, owners), 1);
}

// Selecting and moving a point of a mesh inside a group: one step, undone.
TEST_F(PointEditReach, PointsOfAGroupMemberAreSelectedAndMoved)
{
    MeshCom* grid = AddMesh(MakeGrid(2, 2));
    Group({grid});
    object.DeselectAll();
    const auto [px, py] = At50({1, 1, 0});
    ASSERT_EQ(editor->ClickSelectPoints(pane, px, py, 1, true), 1);
    ASSERT_TRUE(grid->mesh->IsPointSelected(4));

    object.undoEnabled = true;
    Script(px, py, 50, 0);
    ASSERT_EQ(editor->StartMovePoints(pane, px, py, 1, true), 1);
    EXPECT_NEAR(At(*grid->mesh, 4).x, 2.0f, 1e-4f);
    EXPECT_NEAR(At(*grid->mesh, 0).x, 0.0f, 1e-4f) << "an unselected point stays";
    EXPECT_EQ(NewestStep(), "move points");
    editor->UndoRedoCommand(false);
    EXPECT_NEAR(At(*grid->mesh, 4).x, 1.0f, 1e-4f);
}

// A click on a knot of a path selects that knot (button 1 alone, button 3
// adding, button 2 removing) and the hover lights it.
TEST_F(PointEditReach, AClickOnAKnotSelectsIt)
{
    auto* path = new PathCom();
    path->SetName("path");
    path->AddKnot(0, {-2, -1, 0});
    path->AddKnot(0, {0, 1, 0});
    path->AddKnot(0, {2, -1, 0});
    path->RecomputeSplines(-1);
    object.AddComponent(path);
    path->Select();
    Bezier* spline = path->GetSpline(0);
    auto selected = [&] {
        std::vector<int> out;
        for (int k = 0; k < spline->knotCount; k++)
            if (spline->knots[size_t(k)].selected) out.push_back(k);
        return out;
    };
    struct Case {
        const char* name;
        Point3 at;
        int button;
        std::vector<int> knots;
    } cases[] = {
        {"the middle knot", {0, 1, 0}, 1, {1}},
        {"button 1 replaces it", {2, -1, 0}, 1, {2}},
        {"button 3 adds", {-2, -1, 0}, 3, {0, 2}},
        {"button 2 removes", {-2, -1, 0}, 2, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = At50(c.at);
        ASSERT_EQ(editor->ClickSelectPoints(pane, x, y, c.button, true), 1);
        EXPECT_EQ(selected(), c.knots);
    }

    PickIdentity knot;
    knot.SetSplineElement(PICK_KNOT, spline, path, 1);
    EXPECT_FALSE(knot.IsSelected());
    EXPECT_TRUE(knot.Highlight());
    EXPECT_TRUE(spline->knots[1].highlighted);
    EXPECT_FALSE(knot.Highlight()) << "no change the second time";
    EXPECT_TRUE(knot.Unhighlight());
    PickIdentity beyond;
    beyond.SetSplineElement(PICK_KNOT, spline, path, 99);
    EXPECT_FALSE(beyond.Select(false));
    EXPECT_FALSE(beyond.Highlight());
}

// In a shaded view whose display options hide mesh points and outlines, the
// cage of a subdivision surface still has its points and edges picked.
TEST_F(PointEditReach, SubdivisionCagePointsAndEdgesArePickedInShadedViews)
{
    MeshCom* cage = AddMesh(MakeGrid(2, 2), true);
    SimpleSolid* mesh = cage->mesh.get();
    theGuiOptions.smoothPoints = theGuiOptions.smoothOutline = false;
    theGuiOptions.flatPoints = theGuiOptions.flatOutline = false;
    for (int shading : {1, 2}) {
        SCOPED_TRACE(shading);
        pane->shading = shading;
        mesh->DeselectAllPoints();
        mesh->DeselectAllEdges();
        auto [x, y] = At50({2, 2, 0});
        ASSERT_EQ(editor->ClickSelectPoints(pane, x, y, 1, true), 1);
        EXPECT_TRUE(mesh->IsPointSelected(8)) << "a corner point";
        std::tie(x, y) = At50({0.5f, 0, 0});
        ASSERT_EQ(editor->ClickSelectPoints(pane, x, y, 1, true), 1);
        EXPECT_TRUE(mesh->IsEdgeSelected(mesh->FindEdge(0, 1))) << "the bottom edge";
        EXPECT_EQ(PickSavedSelectPoints, true) << "put back after the pick";
    }
}

// A modifier with nothing bound shows its cage as lines in shaded views too.
TEST_F(PointEditReach, AModifierCageIsDrawnInEveryShading)
{
    auto* modifier = new ModifierCom();
    object.AddComponent(modifier);
    editor->SetMode(MODE_EDIT, 0);
    for (int shading : {0, 1, 2}) {
        SCOPED_TRACE(shading);
        pane->shading = shading;
        screen.ClearCalls();
        if (shading == 0)
            editor->DrawView(&screen, pane);
        else
            editor->DrawViewOverlayPass(&screen, pane);
        int lines = 0;
        for (const DrawCall& c : screen.calls)
            if (c.pointer == nullptr && (c.name == "LineToV" || c.name == "LineTo" || c.name == "DrawMesh"))
                lines++;
        EXPECT_GE(lines, 40) << "at least one call a cage side";
    }
}

// Each view's passes draw with a pass context of the view's own: once the
// view is drawn, the drawer hands out none (it handed out the view's gone
// context before, which a later draw outside any pass would read).
TEST_F(PointEditReach, TheDrawerHandsOutNoPassOnceAViewIsDrawn)
{
    AddMesh(MakeGrid(2, 2));
    PassContext outer;
    screen.SetupPass(&outer, 0, 0);
    for (int shading : {0, 2}) {
        SCOPED_TRACE(shading);
        pane->shading = shading;
        if (shading == 0)
            editor->DrawView(&screen, pane);
        else
            editor->DrawViewOverlayPass(&screen, pane);
        EXPECT_EQ(screen.GetPass(), &outer) << "the context it had before the view";
    }
    screen.SetupPass(nullptr, 0, 0);
    editor->DrawView(&screen, pane);
    EXPECT_EQ(screen.GetPass(), nullptr);
}

// A control that counts the views it is drawn in.
struct CountingControl : CustomDrawControl {
    void DrawInView(Draw3D*, ViewProjection* view) override { views.push_back(view); }
    std::vector<ViewProjection*> views;
};

// The cut faces drag installs its control on the document for the length of
// the drag; the document draws it after itself, but not in a pick.
TEST_F(PointEditReach, TheCutControlIsDrawnWhileTheCutIsDragged)
{
    AddMesh(MakeGrid(2, 2));
    CountingControl counting;
    object.customDrawControl = &counting;
    editor->DrawViewOverlayPass(&screen, pane);
    EXPECT_EQ(counting.views, std::vector<ViewProjection*>{pane});
    PickIdentity none;
    editor->PickMeshElement(pane, 400, 300, &none);
    EXPECT_EQ(counting.views.size(), 1u) << "a pick does not draw it";
    object.customDrawControl = nullptr;

    PointCutFaces3DCB cb;
    cb.Setup(editor, pane, &object, PickIdentity{}, false);
    cb.Press(300, 300);
    cb.Drag(500, 300);
    ASSERT_NE(cb.control, nullptr);
    EXPECT_EQ(object.customDrawControl, cb.control.get());
    EXPECT_NEAR(cb.cutGeometry.start.x, -2.0f, 1e-3f);
    EXPECT_NEAR(cb.cutGeometry.end.x, 2.0f, 1e-3f);
    cb.Finish();
    EXPECT_EQ(object.customDrawControl, nullptr);
    EXPECT_EQ(cb.control, nullptr);
    cb.CutAndFinish(nullptr, false);
}

// In the view dragged in: a red line from start to end with the depth test
// off; elsewhere an orange half-transparent band along the viewing rays.
TEST_F(PointEditReach, TheCutControlDrawsTheLineHereAndTheBandElsewhere)
{
    CutGeometry g;
    g.start = {-1, 0, 0};
    g.end = {1, 0, 0};
    g.startRay = g.endRay = {0, 0, -1};
    CBDrawCutControl control(&g);

    screen.ClearCalls();
    control.DrawInView(&screen, pane);
    EXPECT_EQ(screen.Names({"SetLineWidth"}),
              (std::vector<std::string>{"SetDepthTest", "SetColourBytes", "MoveToV", "LineToV", "SetDepthTest"}));
    EXPECT_EQ(screen.Calls("SetColourBytes")[0].args, (std::vector<double>{255, 0, 0}));
    EXPECT_EQ(screen.Calls("MoveToV")[0].args, (std::vector<double>{-1, 0, 0}));
    EXPECT_EQ(screen.Calls("LineToV")[0].args, (std::vector<double>{1, 0, 0}));

    ViewPane other;
    screen.ClearCalls();
    control.DrawInView(&screen, &other);
    EXPECT_EQ(screen.Names(), (std::vector<std::string>{"GetBlend", "SetBlend", "SetColourRGBA", "Begin", "VertexV", "VertexV",
                                                        "VertexV", "VertexV", "End", "SetBlend"}));
    EXPECT_EQ(screen.Calls("SetColourRGBA")[0].args, (std::vector<double>{255, 132, 0, 128}));
    const std::vector<DrawCall> corners = screen.Calls("VertexV");
    EXPECT_EQ(corners[0].args, (std::vector<double>{-1, 0, 200}));
    EXPECT_EQ(corners[1].args, (std::vector<double>{-1, 0, -1000}));
    EXPECT_EQ(corners[2].args, (std::vector<double>{1, 0, -1000}));
    EXPECT_EQ(corners[3].args, (std::vector<double>{1, 0, 200}));
    EXPECT_EQ(screen.Calls("SetBlend")[1].args, (std::vector<double>{0})) << "blending put back";
}

} // namespace
