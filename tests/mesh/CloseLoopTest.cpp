// Closing the short loop of open edges that a new edge completes, in a
// mirrored mesh: the image of the loop is closed and linked as well.
#include "support/TopologyFixtures.h"

#include <string>

namespace {

using CloseLoop = MeshTest;

// The mirrored fixture (points 0..7, faces right, left and across) with an
// open triangle's worth of edges added on each side of the mirror plane, as
// the knife leaves them: the loop completed by the edge the case names.
struct MirroredLoopCase {
    std::string name;
    // Adds edges to the fixture and returns the edge that completes the loop.
    int (*build)(SimpleSolid& mesh);
    int facesMade;          // 0, 1 (its own image) or 2 (a face and its image)
    std::vector<int> loop;  // the corners of the first new face, in any order
    std::vector<int> image; // those of its mirror face, empty when its own
};

TEST_F(CloseLoop, MirroredLoopsAreClosedWithTheirImages)
{
    const MirroredLoopCase cases[] = {
        {"a loop on the modelled side and its image",
         [](SimpleSolid& m) {
             const int p = m.AddMirroredPoint(Point3{2, 1, 0}); // 8, twin 9
             m.AddMirroredEdge(4, p);
             return m.AddMirroredEdge(p, 1);
         },
         2, {1, 4, 8}, {2, 5, 9}},
        {"a loop across the plane is its own image",
         [](SimpleSolid& m) {
             const int p = m.AddMirroredPoint(Point3{0, 3, 0}); // 8, on the axis
             m.AddMirroredEdge(7, p);
             return m.AddMirroredEdge(6, p);
         },
         1, {6, 7, 8}, {}},
        {"an image edge missing: nothing is closed",
         [](SimpleSolid& m) {
             const int p = m.AddMirroredPoint(Point3{2, 1, 0});
             m.AddMirroredEdge(4, p);
             return m.AddEdge(p, 1);
         },
         0, {}, {}},
    };
    for (const MirroredLoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = MakeMirroredMesh();
        const int edge = c.build(*mesh);
        ASSERT_NE(edge, 0);
        const int faces = mesh->faceCount;
        EXPECT_EQ(mesh->CloseLoopAtEdge(edge, 0), c.facesMade > 0 ? 1 : 0);
        ASSERT_EQ(mesh->faceCount, faces + c.facesMade);
        EXPECT_EQ(Problems(*mesh), 0);
        if (c.facesMade == 0) continue;
        const int face = FindFaceWithCorners(*mesh, c.loop);
        ASSERT_GE(face, faces);
        if (c.image.empty()) {
            EXPECT_EQ(mesh->FaceMirror(face), face);
        } else {
            const int image = FindFaceWithCorners(*mesh, c.image);
            ASSERT_GE(image, faces);
            EXPECT_EQ(mesh->FaceMirror(face), image);
            EXPECT_EQ(mesh->FaceMirror(image), face);
            EXPECT_TRUE(mesh->FacesAreMirrors(face, image));
        }
        EXPECT_EQ(mesh->FixNormals(), 0) << "the new faces are wound with their neighbours";
    }
}

} // namespace
