// The normals of a large mesh are computed in parts on several threads; the
// parts must give exactly what one thread gives, whatever the mesh holds.
#include "foundation/Parallel.h"
#include "support/MeshFixtures.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Every array and count the normals pass writes, byte for byte.
std::string Snapshot(const SimpleSolid& m)
{
    std::string bytes;
    auto add = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    for (int v : {m.pointCount, m.edgeCount, m.faceCount, m.indexCount, m.normalCount, m.binormalCount})
        add(&v, sizeof v);
    add(m.normals.get(), sizeof(Point3) * size_t(m.normalCount));
    add(m.binormals.get(), sizeof(Point3) * size_t(m.binormalCount));
    add(m.indexPool.get(), sizeof(int32_t) * size_t(m.indexCount));
    add(m.faces.get(), sizeof(SSFace) * size_t(m.faceCount));
    add(m.edges.get(), sizeof(SSEdge) * size_t(m.edgeCount));
    return bytes;
}

// A bumpy grid with creases, a hole, triangles, a face wound against its
// neighbours and texture coordinates, so that points have one group, many,
// or faces left out.
std::unique_ptr<SimpleSolid> BumpyGrid(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) {
            mesh->AddPoint(Point3{float(i), float(j), float((i * 7 + j * 3) % 5) * 0.4f});
            mesh->AddTexCoord(Point2{float(i) / float(side), float(j) / float(side)});
        }
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            const int p = j * (side + 1) + i, q = p + side + 1;
            if (i == 3 && j == 4) continue; // a hole
            mesh->OpenFace(0, FACE_HAS_TEXCOORDS);
            std::vector<int> corners = {p, q, q + 1, p + 1};
            if ((i + j) % 9 == 0) corners = {p, q, q + 1};          // a triangle
            if (i == 5 && j == 5) corners = {p + 1, q + 1, q, p};   // wound the other way
            for (int c : corners) {
                theFaceBuilder.currentTexCoord = c;
                mesh->VertexN(c);
            }
            mesh->CloseFace();
        }
    for (int e = 1; e < mesh->edgeCount; e += 13) mesh->edges[e].flags |= EDGE_CREASED;
    return mesh;
}

class MeshNormalsParallel : public MeshTest {
protected:
    void TearDown() override
    {
        SetParallelWorkers(0);
        MeshTest::TearDown();
    }
};

TEST_F(MeshNormalsParallel, PartsGiveWhatOneThreadGives)
{
    for (bool binormals : {false, true}) {
        for (int side : {3, 40}) {
            SCOPED_TRACE(testing::Message() << side << (binormals ? " with binormals" : ""));
            std::string expected;
            for (int workers : {1, 3, 8}) {
                SetParallelWorkers(workers);
                auto mesh = BumpyGrid(side);
                mesh->smoothingAngle = 40.0f;
                mesh->ComputeNormals(binormals);
                const std::string got = Snapshot(*mesh);
                if (workers == 1) expected = got;
                else EXPECT_TRUE(got == expected) << workers << " workers"; // (too long to print)
            }
        }
    }
}

// A cone of many triangles round one apex, its rim points shared by few
// faces, and a face that comes to one point twice: points whose faces are
// gathered from several parts in any order, many or repeated.
std::unique_ptr<SimpleSolid> Cone(int sides)
{
    auto mesh = std::make_unique<SimpleSolid>();
    const int apex = mesh->AddPoint(Point3{0.0f, 0.0f, 1.0f});
    for (int k = 0; k < sides; k++) {
        const float angle = 6.2831853f * float(k) / float(sides);
        mesh->AddPoint(Point3{std::cos(angle), std::sin(angle), float(k % 3) * 0.1f});
    }
    for (int k = 0; k < sides; k++) {
        mesh->OpenFace(0, 0);
        for (int c : {apex, 1 + k, 1 + (k + 1) % sides}) mesh->VertexN(c);
        mesh->CloseFace();
    }
    mesh->OpenFace(0, 0);
    for (int c : {1, 3, 1, 5}) mesh->VertexN(c);
    mesh->CloseFace();
    return mesh;
}

TEST_F(MeshNormalsParallel, PointsOfManyFacesGiveWhatOneThreadGives)
{
    for (int sides : {5, 17, 300}) {
        SCOPED_TRACE(sides);
        std::string expected;
        for (int workers : {1, 3, 8}) {
            SetParallelWorkers(workers);
            auto mesh = Cone(sides);
            mesh->ComputeNormals();
            const std::string got = Snapshot(*mesh);
            if (workers == 1) expected = got;
            else EXPECT_TRUE(got == expected) << workers << " workers";
        }
    }
}

// The four sides of a pyramid, each a fan of many flat triangles round the
// apex: the apex has one normal for each side whatever the number of faces
// there, through pairs of faces tried one by one or found by their edges.
TEST_F(MeshNormalsParallel, AnApexOfManyFacesHasANormalForEachFlatSide)
{
    const Point3 corners[4] = {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    const float r = 1.0f / std::sqrt(2.0f);
    const Point3 sides[4] = {{r, 0, r}, {0, r, r}, {-r, 0, r}, {0, -r, r}};
    for (int perSide : {3, 40, 2500}) {
        SCOPED_TRACE(perSide);
        auto mesh = std::make_unique<SimpleSolid>();
        const int apex = mesh->AddPoint(Point3{0.0f, 0.0f, 1.0f});
        for (int s = 0; s < 4; s++)
            for (int k = 0; k < perSide; k++) {
                const float t = float(k) / float(perSide);
                const Point3 &a = corners[s], &b = corners[(s + 1) % 4];
                mesh->AddPoint(Point3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f});
            }
        const int rim = 4 * perSide;
        for (int k = 0; k < rim; k++) {
            mesh->OpenFace(0, 0);
            for (int c : {apex, 1 + k, 1 + (k + 1) % rim}) mesh->VertexN(c);
            mesh->CloseFace();
        }
        mesh->smoothingAngle = 40.0f;
        mesh->ComputeNormals();
        std::set<int32_t> apexNormals;
        for (int f = 0; f < mesh->faceCount; f++) {
            const int32_t n = mesh->indexPool[size_t(mesh->faces[f].normalBase)];
            apexNormals.insert(n);
            // Square to its side, whichever way the mesh's winding faces.
            const Point3& v = mesh->normals[size_t(n)];
            const Point3& side = sides[f / perSide];
            ASSERT_NEAR(std::fabs(v.x * side.x + v.y * side.y + v.z * side.z), 1.0f, 1e-4f) << f;
        }
        EXPECT_EQ(apexNormals.size(), 4u);
    }
}

TEST_F(MeshNormalsParallel, DamagedRunsGiveWhatOneThreadGives)
{
    // Corners naming no edge and a face of two corners leave faces out of
    // their points' fans; normal runs laid over each other make the corners
    // written last win.
    for (bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "overlapping runs" : "faces left out");
        std::string expected;
        size_t messages = 0;
        for (int workers : {1, 4}) {
            SetParallelWorkers(workers);
            const size_t before = Boxes().size();
            auto mesh = BumpyGrid(20);
            mesh->ComputeNormals();
            mesh->indexPool[mesh->faces[7].faceBase + 1] = 0;
            mesh->faces[9].edgeCount = 2;
            if (overlapping) mesh->faces[12].normalBase = mesh->faces[11].normalBase;
            mesh->ComputeNormals();
            const std::string got = Snapshot(*mesh);
            if (workers == 1) {
                expected = got;
                messages = Boxes().size() - before;
                EXPECT_GT(messages, 0u); // the faces left out are told of
            } else {
                EXPECT_TRUE(got == expected);
                EXPECT_EQ(Boxes().size() - before, messages);
            }
        }
    }
}

}  // namespace

namespace {

// Each face's own normal: whether it has one, its slot and the vector there.
std::string FaceNormals(const SimpleSolid& m)
{
    std::string bytes;
    for (int f = 0; f < m.faceCount; f++) {
        const SSFace& face = m.faces[f];
        const bool has = (face.flags & FACE_HAS_FACE_NORMAL) != 0;
        bytes.append(has ? "+" : "-");
        if (!has) continue;
        bytes.append(reinterpret_cast<const char*>(&face.normalIndex), sizeof face.normalIndex);
        bytes.append(reinterpret_cast<const char*>(&m.normals[face.normalIndex]), sizeof(Point3));
    }
    return bytes;
}

// The whole pass makes the face normals while it reads the corners, on
// several threads; they must be those the face-by-face pass makes, in the
// same slots, also where faces without one (a corner naming no edge, two
// corners) leave the slots to be renumbered.
TEST_F(MeshNormalsParallel, WholePassFaceNormalsAreThoseOfTheFaceByFacePass)
{
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        auto make = [damaged] {
            auto mesh = BumpyGrid(40);
            if (damaged) {
                mesh->indexPool[mesh->faces[7].faceBase + 1] = 0;
                mesh->faces[9].edgeCount = 2;
            }
            return mesh;
        };
        auto byFace = make();
        byFace->ComputeFaceNormals();
        const std::string expected = FaceNormals(*byFace);
        for (int workers : {1, 4}) {
            SetParallelWorkers(workers);
            auto whole = make();
            whole->ComputeNormals();
            EXPECT_TRUE(FaceNormals(*whole) == expected) << workers << " workers";
        }
    }
}

}  // namespace
