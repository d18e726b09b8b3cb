/*
 * Checks how a project stores, looks up, resets and copies its editor views, and how it keeps its
 * named user viewpoints. View sets are numbered from 1 but stored from 0, so set n is viewSets[n -
 * 1]. Most tests build a new project through the fixture, which closes it again afterwards. The
 * last one works on a single view record and needs no project.
 */
#include "ProjectTestSupport.h"

#include "model/UserViewpoint.h"

#include <gtest/gtest.h>

namespace {

// Compares within 1e-3 because the expected positions are written as rounded decimals. The label
// names the failing case when a loop calls this many times.
void ExpectPoint(const Point3& p, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
    EXPECT_NEAR(p.z, z, 1e-3f) << what;
}

}  // namespace

// The accepted index range is narrower than the storage. Set 1 holds 22 records yet accepts only 0
// to 14, while sets 6 and 7 accept up to 15, and set 2 has a single record.
TEST_F(ProjectTest, ViewSetsHaveTheirSizesAndIndexLimits)
{
    Project* p = NewProject("p");
    struct Case {
        int set, index;
        bool valid;
    } cases[] = {
        {1, 0, true},   {1, 14, true},  {1, 15, false}, {2, 0, true},  {2, 1, false},
        {3, 12, true},  {3, 13, false}, {4, 14, true},  {5, 15, false}, {6, 15, true},
        {7, 15, true},  {7, 16, false}, {1, -1, false}, {0, 0, false},  {8, 0, false},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy that is never dereferenced, so a failed lookup passes only if
        // GetViewpoint writes null itself.
        ViewParams* view = reinterpret_cast<ViewParams*>(1);
        EXPECT_EQ(p->GetViewpoint(&view, c.set, c.index), c.valid) << c.set << "/" << c.index;
        EXPECT_EQ(view != nullptr, c.valid) << c.set << "/" << c.index;
        if (view) {
            EXPECT_EQ(view, &p->viewSets[c.set - 1][c.index]);
        }
    }
    for (int set = 1; set <= kViewSetCount; set++)
        EXPECT_EQ(p->viewSets[set - 1].size(), set == 2 ? 1u : 22u) << set;
}

TEST_F(ProjectTest, DefaultViewsArePlacedByType)
{
    Project* p = NewProject("p");
    // The slanted eye of VIEW_ORTHO is still 200 from the centre: 86.6025, 100 and 150 squared add
    // up to 40000. Its up vector has length 1 and is perpendicular to that direction. Type 21 is
    // the last of the 22 records and takes the front placement without being displayed.
    struct Case {
        int type;
        Point3 eye, up;
        float size;  // in the object editor
        bool perspective, camera, display;
    } cases[] = {
        {VIEW_FRONT, {0, 0, 200}, {0, 1, 0}, 200, false, false, true},
        {VIEW_LEFT, {200, 0, 0}, {0, 1, 0}, 200, false, false, true},
        {VIEW_RIGHT, {-200, 0, 0}, {0, 1, 0}, 200, false, false, true},
        {VIEW_BACK, {0, 0, -200}, {0, 1, 0}, 200, false, false, false},
        {VIEW_TOP, {0, 200, 0}, {0, 0, -1}, 200, false, false, true},
        {VIEW_BOTTOM, {0, -200, 0}, {0, 0, 1}, 200, false, false, true},
        {VIEW_ORTHO, {86.6025f, 100, 150}, {-0.25f, 0.866025f, -0.433013f}, 200, false, false, true},
        {VIEW_USER1, {0, 0, 200}, {0, 1, 0}, 200, false, false, false},
        {VIEW_USER2, {0, 200, 0}, {0, 0, -1}, 200, false, false, true},
        {VIEW_USER3, {200, 0, 0}, {0, 1, 0}, 200, false, false, true},
        {VIEW_USER4, {86.6025f, 100, 150}, {-0.25f, 0.866025f, -0.433013f}, 200, false, false, true},
        {VIEW_SPECIAL, {0, 0, 200}, {0, 1, 0}, 200, false, false, false},
        {VIEW_PERSPECTIVE, {150, 50, 200}, {0, 1, 0}, 1, true, false, true},
        {VIEW_RIGHT_EYE, {150, 50, 200}, {0, 1, 0}, 1, true, false, true},
        {VIEW_CAMERA, {150, 50, 200}, {0, 1, 0}, 1, true, true, true},
        {21, {0, 0, 200}, {0, 1, 0}, 200, false, false, false},
    };
    for (const Case& c : cases) {
        // Reads the storage directly, because GetViewpoint would refuse the types above 14 in this
        // set.
        const ViewParams& v = p->viewSets[EDITOR_OBJECT - 1][c.type];
        std::string what = "type " + std::to_string(c.type);
        EXPECT_EQ(v.viewType, c.type) << what;
        ExpectPoint(v.eyepoint, c.eye.x, c.eye.y, c.eye.z, what);
        ExpectPoint(v.up, c.up.x, c.up.y, c.up.z, what);
        ExpectPoint(v.center, 0, 0, 0, what);
        EXPECT_EQ(v.size, c.size) << what;
        EXPECT_EQ(v.perspective, c.perspective) << what;
        EXPECT_EQ(v.camera, c.camera) << what;
        EXPECT_EQ(v.displayFlag, c.display) << what;
        EXPECT_TRUE(v.fourthFlag) << what;
        EXPECT_EQ(v.fov, 60.0f) << what;
        // The cotangent of half the field of view: cot(60 / 2) = 1.7320508.
        EXPECT_NEAR(v.fovCot, 1.7320508f, 1e-5f) << what;
        EXPECT_EQ(v.znear, -1.0f) << what;
        EXPECT_EQ(v.zfar, -1000.0f) << what;
    }
    // The scene editor sees more; the 2D editor keeps a constructed record.
    EXPECT_EQ(p->viewSets[EDITOR_SCENE - 1][VIEW_FRONT].size, 800.0f);
    // The editor's scale applies to parallel views only; a perspective view has size 1 in both
    // editors.
    EXPECT_EQ(p->viewSets[EDITOR_SCENE - 1][VIEW_PERSPECTIVE].size, 1.0f);
    const ViewParams& flat = p->viewSets[EDITOR_2D - 1][0];
    ExpectPoint(flat.eyepoint, 150, 50, 200, "2D");
    EXPECT_FALSE(flat.displayFlag);

    // A changed record comes back with a reset; other set numbers do nothing.
    p->viewSets[0][VIEW_TOP].size = 5;
    p->ResetViewSet(1);
    EXPECT_EQ(p->viewSets[0][VIEW_TOP].size, 200.0f);
    // Sets 0 and 8 lie just outside 1 to 7, and would index viewSets at -1 and 7 if they were not
    // turned away.
    p->ResetViewSet(0);
    p->ResetViewSet(8);
}

TEST_F(ProjectTest, CopyViewToUserSlotNeedsBothIndicesValid)
{
    Project* p = NewProject("p");
    for (int i = VIEW_FRONT; i <= VIEW_BACK; i++) {
        // The x coordinate carries the source index, so a copy taken from the wrong view shows up.
        // The copy takes the eyepoint but must carry the type of its own slot, not that of the
        // source.
        p->viewSets[0][i].eyepoint = {float(i), 1, 2};
        p->CopyViewToUserSlot(1, i);
        const ViewParams& user = p->viewSets[0][i + VIEW_USER1];
        EXPECT_EQ(user.viewType, i + VIEW_USER1);
        EXPECT_EQ(user.eyepoint.x, float(i));
    }
    p->viewSets[1][0].size = 9;
    p->CopyViewToUserSlot(2, 0);  // the 2D set has no User1
    // Source 8 is within set 1's limit of 14, but the target 8 + 7 = 15 is not, so checking the
    // source alone would not be enough.
    p->CopyViewToUserSlot(1, 8);  // User2 + 7 is beyond the editor's types
    EXPECT_EQ(p->viewSets[0][15].viewType, VIEW_CAMERA);
}

TEST_F(ProjectTest, UserViewpointsKeepTheirIndexInNameOrder)
{
    Project* p = NewProject("p");
    EXPECT_EQ(p->MakeUserViewpointName(), "view01");
    ViewParams view;
    view.size = 10;
    // Added in reverse order on purpose: "view02" is alone at first and moves to index 1 when
    // "view01" is put before it.
    UserViewpoint* second = p->AddUserViewpoint(view, "view02");
    UserViewpoint* first = p->AddUserViewpoint(view, "view01");
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(second->index, 1);
    // The name uses the lowest free number. With 01 and 02 taken it is 03, and once "view01" is
    // deleted it is 01 again.
    EXPECT_EQ(p->MakeUserViewpointName(), "view03");
    EXPECT_EQ(p->CountUserViewpoints(), 2);

    // The same name overwrites the view and keeps the index.
    view.size = 42;
    // Returning the same object means that pointers to a viewpoint survive an overwrite.
    EXPECT_EQ(p->AddUserViewpoint(view, "view02"), second);
    EXPECT_EQ(second->view.size, 42.0f);
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(p->CountUserViewpoints(), 2);

    UserViewpoint* listed[4] = {};
    EXPECT_EQ(p->GetUserViewpoints(listed, 4), 2);
    EXPECT_EQ(listed[0], first);
    EXPECT_EQ(listed[1], second);
    // The second argument caps the output, and the result is the number written, here 1 of 2.
    EXPECT_EQ(p->GetUserViewpoints(listed, 1), 1);
    EXPECT_EQ(p->FindUserViewpointByIndex(1), second);
    EXPECT_EQ(p->FindUserViewpointByIndex(2), nullptr);

    EXPECT_TRUE(p->DeleteUserViewpoint("view01"));
    EXPECT_FALSE(p->DeleteUserViewpoint("view01"));
    // Deletion closes the gap, so an index is a position and not a lasting identifier.
    EXPECT_EQ(second->index, 0);
    EXPECT_EQ(p->MakeUserViewpointName(), "view01");
    EXPECT_EQ(p->userViewpoints.first, second);
}

TEST(ViewParams, ResetTakesTheEditorsScaleAndTheTypesPlacement)
{
    // One record is reset again and again, so each Reset must replace the size left by the one
    // before: 800, 200, then 1.
    ViewParams v;
    v.Reset(6, VIEW_TOP);
    EXPECT_EQ(v.size, 800.0f);
    v.Reset(1, VIEW_TOP);
    EXPECT_EQ(v.size, 200.0f);
    v.Reset(6, VIEW_PERSPECTIVE);
    EXPECT_EQ(v.size, 1.0f);
    v.Reset(1, 40);  // unknown types look from the front
    ExpectPoint(v.eyepoint, 0, 0, 200, "40");
    // The unknown number is kept as the type although the placement falls back to the front view.
    EXPECT_EQ(v.viewType, 40);
}
