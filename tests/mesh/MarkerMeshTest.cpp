/*
 * Checks the marker meshes of kinds 1 to 17 against a table of expected counts, materials and
 * smoothing angles, and tests their geometry by measuring closedness, volume and distances from
 * the origin. Further tests cover the sharing of meshes and materials, the byte lists that faces
 * are built from, the resizing calls and the selection box. GetMarkerMesh hands out one shared
 * mesh per kind, whereas MakeMarkerMesh builds a new one that can be altered freely, so the
 * resizing tests use the latter. Shared meshes and the diagnostic switches outlive a single test,
 * which is why the fixture resets both afterwards.
 */
#include "foundation/ProgramSwitches.h"
#include "mesh/MarkerMeshes.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <map>
#include <set>

namespace {

class MarkerMeshTest : public MeshTest {
protected:
    void TearDown() override
    {
        // Shared meshes are released and the switches restored before the base class tears down
        // its own set-up. Without the reset, the manual background set by the colour test would
        // carry over into later tests.
        FreeMarkerMeshes();
        Diagnostics = DiagnosticSwitches{};
        MeshTest::TearDown();
    }
};

// Faces by their corner count.
std::map<int, int> FaceSizes(const SimpleSolid& mesh)
{
    std::map<int, int> sizes;
    for (int f = 0; f < mesh.faceCount; f++) sizes[mesh.faces[f].edgeCount]++;
    return sizes;
}

// The enclosed volume by the divergence theorem with the mesh's own face
// normals: positive when they point out of the solid.
double Volume(SimpleSolid& mesh)
{
    // Each face counts as a pyramid with its tip at the origin: area times signed height over
    // three. The summed cross products have twice the face's area as their length, and the sign
    // comes from the normal alone, so an inward normal subtracts. A cube of side 2 about the
    // origin gives 4 * 1 / 3 for each of six faces, 8 in all. Faces without a normal add nothing.
    double volume = 0.0;
    for (int f = 0; f < mesh.faceCount; f++) {
        Point3 normal, centre, newell;
        if (!mesh.GetFaceNormal(f, normal)) continue;
        const int n = mesh.faces[f].edgeCount;
        for (int k = 0; k < n; k++) {
            const Point3 a = mesh.points[mesh.GetFacePoint(f, k)];
            const Point3 b = mesh.points[mesh.GetFacePoint(f, (k + 1) % n)];
            centre += a;
            newell += Cross(a, b);
        }
        centre /= float(n);
        volume += newell.Length() / 2.0 * Dot(normal, centre) / 3.0;
    }
    return volume;
}

// Every edge is used by exactly two faces, once in each direction.
bool Closed(const SimpleSolid& mesh)
{
    // Faces store signed edge numbers, negative when they run an edge backwards, so the pair
    // counts forward and backward uses. A border edge gives {1, 0} and two faces running the same
    // way give {2, 0}; both fail. An edge without faces fails too, since looking it up creates {0,
    // 0}.
    std::map<int, std::pair<int, int>> uses;
    for (int f = 0; f < mesh.faceCount; f++)
        for (int k = 0; k < mesh.faces[f].edgeCount; k++) {
            const int e = mesh.indexPool[mesh.faces[f].faceBase + k];
            (e > 0 ? uses[e].first : uses[-e].second)++;
        }
    for (int e = 1; e < mesh.edgeCount; e++)
        if (uses[e] != std::pair{1, 1}) return false;
    return true;
}

struct KindCase {
    int kind;
    int points;
    std::map<int, int> faceSizes;
    std::vector<const char*> slots;  // material names by slot; empty: the default material
    float smoothing;
    bool closed;
};

// Face sizes map a corner count to a number of faces: {4, 10} means ten quads. In a closed mesh
// they also fix the edge count, which helps when checking a row: kind 17 has (12 * 5 + 20 * 6) / 2
// = 90 edges, and 60 - 90 + 32 = 2, as for any simple closed solid.
const KindCase kKinds[] = {
    {1, 16, {{4, 10}}, {"Camera Blue", "Medium Gray"}, 45, false},
    {2, 12, {{4, 6}, {6, 2}}, {"Light Gray", "Light Yellow", "Med Dark Gray"}, 45, true},
    {3, 44, {{4, 36}, {6, 2}}, {"Light Yellow2", "Light Gray2", "Dark Gray"}, 45, true},
    {4, 20, {{4, 8}, {6, 2}}, {"Light Gray", "Light Yellow", "Med Dark Gray"}, 45, false},
    {5, 8, {{4, 6}}, {"Target Blue"}, 45, true},
    {6, 5, {{3, 4}, {4, 1}}, {"Bone Blue"}, 45, true},
    {7, 6, {{3, 8}}, {"Bone Blue"}, 15, true},
    {8, 86, {{3, 24}, {4, 72}}, {"Bone Blue"}, 45, true},
    {9, 4, {{3, 4}}, {}, 45, true},
    {10, 8, {{4, 6}}, {}, 45, true},
    {11, 6, {{3, 8}}, {}, 45, true},
    {12, 20, {{5, 12}}, {}, 45, true},
    {13, 12, {{3, 20}}, {}, 30, true},
    {14, 12, {{5, 12}}, {}, 45, true},
    {15, 32, {{3, 60}}, {}, 45, true},
    {16, 132, {{3, 60}, {6, 20}}, {"Deep Red", "Light Blue"}, 45, false},
    {17, 60, {{5, 12}, {6, 20}}, {"Deep Red", "Light Blue"}, 30, true},
};

} // namespace

TEST_F(MarkerMeshTest, EveryKindHasItsCountsMaterialsAndOutwardFaces)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        SimpleSolid* mesh = GetMarkerMesh(c.kind);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->pointCount, c.points);
        EXPECT_EQ(FaceSizes(*mesh), c.faceSizes);
        EXPECT_EQ(Problems(*mesh), 0);
        EXPECT_FLOAT_EQ(mesh->smoothingAngle, c.smoothing);
        if (c.slots.empty()) {
            ASSERT_EQ(mesh->materialCount, 1);
            EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
        } else {
            // A wrong count has to end the test here, because the loop below asks for a material
            // in every expected slot.
            ASSERT_EQ(mesh->materialCount, int(c.slots.size()));
            for (size_t s = 0; s < c.slots.size(); s++) EXPECT_EQ(mesh->GetMaterialN(int(s))->name, c.slots[s]);
        }
        EXPECT_EQ(Closed(*mesh), c.closed);
        // The camera's lens and the spot's barn doors are open sheets.
        if (c.kind != 1 && c.kind != 4) {
            EXPECT_GT(Volume(*mesh), 0.0);
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MarkerMeshTest, FacesAreSplitBetweenTheMaterialsAsDescribed)
{
    auto perSlot = [](SimpleSolid* mesh) {
        // Missing keys start at zero, so slots and sizes appear only when a face uses them, and an
        // unexpected slot breaks the comparison. The parts add up to the table's totals: kind 3
        // has 24 + 6 + 6 = 36 quads.
        std::map<int, std::map<int, int>> out;  // slot -> corner count -> faces
        for (int f = 0; f < mesh->faceCount; f++) out[mesh->faces[f].material][mesh->faces[f].edgeCount]++;
        return out;
    };
    using Split = std::map<int, std::map<int, int>>;
    EXPECT_EQ(perSlot(GetMarkerMesh(3)), (Split{{0, {{4, 24}, {6, 1}}}, {1, {{4, 6}, {6, 1}}}, {2, {{4, 6}}}}));
    EXPECT_EQ(perSlot(GetMarkerMesh(16)), (Split{{0, {{6, 20}}}, {1, {{3, 60}}}}));
    EXPECT_EQ(perSlot(GetMarkerMesh(17)), (Split{{0, {{6, 20}}}, {1, {{5, 12}}}}));
    EXPECT_EQ(perSlot(GetMarkerMesh(2)), (Split{{0, {{4, 6}}}, {1, {{6, 1}}}, {2, {{6, 1}}}}));
    // The lens of the camera and the barn doors show their backs.
    SimpleSolid* camera = GetMarkerMesh(1);
    int showBack = 0;
    for (int f = 0; f < camera->faceCount; f++)
        if (camera->faces[f].flags & FACE_SHOW_BACK) showBack++;
    EXPECT_EQ(showBack, 4);
}

TEST_F(MarkerMeshTest, SizesFollowTheDescriptions)
{
    auto radii = [](SimpleSolid* mesh) {
        // Rounding to hundredths merges float noise, so a single entry means that all points lie
        // at one distance from the origin. Kind 15 has two, 0.53 and 2.80.
        std::set<int> r;  // hundredths
        for (int i = 0; i < mesh->pointCount; i++) r.insert(int(std::lround(mesh->points[i].Length() * 100)));
        return r;
    };
    EXPECT_EQ(radii(GetMarkerMesh(9)), (std::set<int>{100}));
    EXPECT_EQ(radii(GetMarkerMesh(12)), (std::set<int>{107}));
    EXPECT_EQ(radii(GetMarkerMesh(13)), (std::set<int>{118}));
    EXPECT_EQ(radii(GetMarkerMesh(14)), (std::set<int>{118}));
    EXPECT_EQ(radii(GetMarkerMesh(15)), (std::set<int>{53, 280}));
    EXPECT_EQ(radii(GetMarkerMesh(17)), (std::set<int>{100}));
    EXPECT_EQ(radii(GetMarkerMesh(8)), (std::set<int>{200}));
    SimpleSolid* bulb = GetMarkerMesh(3);
    EXPECT_NEAR(bulb->boundsMin.z, -28.3f, 1e-4f);
    EXPECT_NEAR(bulb->boundsMax.z, 12.0f, 1e-4f);
    EXPECT_NEAR(bulb->boundsMax.x - bulb->boundsMin.x, 27.0f, 1e-4f);
}

TEST_F(MarkerMeshTest, SharedMeshesAreBuiltOnceAndCopiesAreNew)
{
    SimpleSolid* first = GetMarkerMesh(5);
    EXPECT_EQ(GetMarkerMesh(5), first);
    auto copy = MakeMarkerMesh(5);
    auto other = MakeMarkerMesh(5);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), first);
    EXPECT_NE(copy.get(), other.get());
    // These lie just outside the valid range of 1 to 17, or below zero; both functions answer with
    // null.
    for (int kind : {0, 18, -1}) {
        EXPECT_EQ(GetMarkerMesh(kind), nullptr);
        EXPECT_EQ(MakeMarkerMesh(kind), nullptr);
    }
    // Only the shared light bulbs carry the triangle-data flag.
    EXPECT_EQ(GetMarkerMesh(3)->triangleDataFlag, 1);
    EXPECT_EQ(GetMarkerMesh(4)->triangleDataFlag, 1);
    EXPECT_EQ(GetMarkerMesh(2)->triangleDataFlag, 0);
    EXPECT_EQ(MakeMarkerMesh(3)->triangleDataFlag, 0);
}

TEST_F(MarkerMeshTest, MaterialsAreMadeOncePerName)
{
    SimpleSolid* spot = GetMarkerMesh(4);
    SimpleSolid* infinite = GetMarkerMesh(2);
    for (int slot = 0; slot < 3; slot++) EXPECT_EQ(infinite->GetMaterialN(slot), spot->GetMaterialN(slot));

    // The spot mesh above must be built first, as it registers this name. The record's differing
    // values are then ignored: the colour stays 247, 247, 227 instead of becoming 1, 2, 3.
    const MarkerMaterialRecord record{"Light Yellow", 1, 2, 3, 255, 10, 10, 10, 5.0f, 10};
    Material* yellow = GetMarkerMaterial(record);  // the first record of the name decided
    EXPECT_EQ(yellow, spot->GetMaterialN(1));
    const MaterialProperties& p = *yellow->front;
    EXPECT_EQ(p.diffuseColor, (ColorRGBA{247, 247, 227, 255}));
    EXPECT_EQ(p.ambientColor, (ColorRGBA{247, 247, 227, 255}));
    EXPECT_FLOAT_EQ(p.ambientFactor, 0.0f);
    EXPECT_FLOAT_EQ(p.diffuseFactor, 0.2f);
    EXPECT_FLOAT_EQ(p.specularFactor, 0.0f);
    EXPECT_FLOAT_EQ(p.emissiveFactor, 0.8f);
    EXPECT_FALSE(p.phongSizeAboveOne);
    for (int i = INHERIT_AMBIENT_FACTOR; i <= INHERIT_EMISSIVE_FACTOR; i++) EXPECT_FALSE(p.inherit[i]);
    EXPECT_FALSE(p.inherit[INHERIT_PHONG_SIZE]);
    EXPECT_TRUE(p.inherit[INHERIT_ALPHA]);
    EXPECT_TRUE(yellow->sampleOutOfDate);

    const MarkerMaterialRecord glass{"Test Glass", 10, 20, 30, 128, 20, 50, 30, 32.0f, 0};
    Material* seeThrough = GetMarkerMaterial(glass);
    // An alpha of 128 must mark both the front properties and the material itself as transparent.
    EXPECT_EQ(seeThrough->front->diffuseColor.a, 128);
    EXPECT_TRUE(seeThrough->front->transparent);
    EXPECT_TRUE(seeThrough->front->phongSizeAboveOne);
    EXPECT_TRUE(seeThrough->transparent);
}

TEST_F(MarkerMeshTest, AReversedListTurnsEveryFaceRound)
{
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A face starts with its corner count and ends with its point numbers, here 4 and then 0 to 3.
    // The reversing byte stands once, ahead of the faces, and turns the corners into 3, 2, 1, 0.
    const uint8_t plain[] = {4, 255, 0, 0, 1, 2, 3, kMarkerListEnd};
    const uint8_t reversed[] = {kMarkerListReversed, 4, 255, 0, 0, 1, 2, 3, kMarkerListEnd};
    auto a = BuildMarkerMesh(nullptr, 0, points, 4, plain);
    auto b = BuildMarkerMesh(nullptr, 0, points, 4, reversed);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(a->GetFacePoint(0, k), k);
        EXPECT_EQ(b->GetFacePoint(0, k), 3 - k);
    }
    EXPECT_EQ(a->faces[0].material, 0);
    EXPECT_EQ(a->GetMaterialN(0), &defaultMaterial);
}

TEST_F(MarkerMeshTest, BoneAndBallResizing)
{
    auto bone = MakeMarkerMesh(7);
    // The draw cache has to exist before the stretch, so that the stale flag checked below refers
    // to a real one.
    bone->GetSmoothDrawCache();
    bone->StretchBoneMarker(10.0f, 2.0f * 1.0f);  // length 10, diameter 1
    EXPECT_FLOAT_EQ(bone->points[0].y, 8.0f);
    EXPECT_EQ(bone->smoothCacheStale, 1);

    auto resized = MakeMarkerMesh(7);
    // Sizes 2 and 2 reproduce the table's own shape. With 1 and 3, point 1 moves to y = 3 and
    // point 2 to x = 1, y = 3 + 1 = 4, while point 0 keeps its place.
    resized->ResizeBoneMarker(2.0f, 2.0f);
    auto table = MakeMarkerMesh(7);
    for (int i = 0; i < 6; i++) EXPECT_EQ(resized->points[i], table->points[i]) << i;
    resized->ResizeBoneMarker(1.0f, 3.0f);
    EXPECT_EQ(resized->points[1], (Point3{0, 3, 0}));
    EXPECT_EQ(resized->points[2], (Point3{1, 4, 0}));
    EXPECT_EQ(resized->points[5], (Point3{0, 4, -1}));
    EXPECT_EQ(resized->points[0], table->points[0]);

    auto root = MakeMarkerMesh(6);
    root->ResizeRootBoneMarker(4.0f);
    EXPECT_EQ(root->points[0], (Point3{0, -4, 0}));
    EXPECT_EQ(root->points[1], (Point3{4, -14, 0}));

    auto ball = MakeMarkerMesh(8);
    ball->ResizeSphereMarker(3.0f);
    for (int i = 0; i < ball->pointCount; i++) EXPECT_NEAR(ball->points[i].Length(), 3.0f, 1e-5f);

    // Resizing an empty mesh touches nothing.
    SimpleSolid empty;
    empty.StretchBoneMarker(1, 1);
    empty.ResizeBoneMarker(1, 1);
    empty.ResizeRootBoneMarker(1);
    EXPECT_EQ(empty.pointCount, 0);
}

TEST_F(MarkerMeshTest, SelectionBoxColours)
{
    RecordingDrawer drawer;
    auto colourOf = [&](int kind, bool selected) {
        // Clearing first makes entry 0 the colour of this draw. The result -1 means that no colour
        // was set, as expected for kind 0, which has no mesh.
        drawer.ClearCalls();
        DrawMarkerSelectionBox(&drawer, kind, selected);
        auto colours = drawer.Calls("SetColourAlt");
        return colours.empty() ? -1.0 : colours[0].args[0];
    };
    EXPECT_EQ(colourOf(5, true), double(0x0084FF));
    EXPECT_EQ(colourOf(5, false), double(0xFFFFFF));
    Diagnostics.useManualBackground = true;
    EXPECT_EQ(colourOf(5, false), double(0x00F0F0));
    EXPECT_EQ(colourOf(0, true), -1.0);
    // Twelve edges around the target's bounds, 2 % larger.
    DrawMarkerSelectionBox(&drawer, 5, true);
    // Two outlines take one MoveTo and four LineTo each, and the four edges between them take one
    // of each: 10 + 8 = 18 calls for 8 + 4 = 12 edges.
    EXPECT_EQ(drawer.Count("MoveTo") + drawer.Count("LineTo"), 2 * 5 + 4 * 2);
    EXPECT_FLOAT_EQ(float(drawer.Calls("MoveTo")[0].args[0]), -5.2f);
}
