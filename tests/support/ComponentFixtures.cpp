/*
 * Supports component tests with a cube-shaped part that counts its builds, a fixture that resets
 * global drawing state around each test, and helpers for placements, rotations, transform edits
 * and undo records. The edits each take the undo list to record into, and LastStepRecords reads an
 * object's list back as names.
 */
#include "support/ComponentFixtures.h"

#include "draw/DrawerRoles.h"
#include "model/ComponentDrawOptions.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>

TestShape::TestShape(int32_t shapeKind, float halfExtent) : half(halfExtent) { kind = shapeKind; }

TestShape* TestShape::Clone()
{
    // The constructor carries kind and half, so the copy's own build count starts at 0.
    auto* copy = new TestShape(kind, half);
    CopyCommon(copy);
    return copy;
}

void TestShape::Build()
{
    // Counted before the mesh test, so a call that finds a mesh and only clears the rebuild flag
    // still counts.
    builds++;
    if (!mesh) {
        mesh = MakeCube();
        // Matches the bounds below only if MakeCube spans -1 to 1: with half 0.5, a corner at 1
        // lands on 0.5.
        for (int i = 0; i < mesh->pointCount; i++) mesh->points[i] *= half;
        mesh->boundsMin = {-half, -half, -half};
        mesh->boundsMax = {half, half, half};
        mesh->ComputeNormals();
    }
    rebuild = 0;
}

void ComponentTest::SetUp()
{
    MeshTest::SetUp();
    theComponentDrawOptions = ComponentDrawOptions{};
    PivotDragActive = false;
    theDrawers.pickMode = 0;
}

void ComponentTest::TearDown()
{
    theComponentDrawOptions = ComponentDrawOptions{};
    theDrawers.pickMode = 0;
    MeshTest::TearDown();
}

::testing::AssertionResult PlacementNear(const Placement& a, const Placement& b, float tolerance)
{
    // q and -q are the same rotation.
    const float sign = a.orientation.Dot(b.orientation) < 0.0f ? -1.0f : 1.0f;
    // Only a is flipped: (0, 0, 0, -1) against (0, 0, 0, 1) has dot product -1, so its w becomes 1
    // and matches.
    const float av[7] = {sign * a.orientation.x, sign * a.orientation.y, sign * a.orientation.z,
                         sign * a.orientation.w, a.origin.x,             a.origin.y,
                         a.origin.z};
    const float bv[7] = {b.orientation.x, b.orientation.y, b.orientation.z, b.orientation.w,
                         b.origin.x,      b.origin.y,      b.origin.z};
    for (int i = 0; i < 7; i++)
        if (std::fabs(av[i] - bv[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "value " << i << ": " << av[i] << " vs " << bv[i] << " (orientation " << a.orientation.x
                   << " " << a.orientation.y << " " << a.orientation.z << " " << a.orientation.w << ", origin "
                   << a.origin.x << " " << a.origin.y << " " << a.origin.z << ")";
    return ::testing::AssertionSuccess();
}

Quaternion Turn(const Point3& axis, float degrees)
{
    Quaternion q;
    q.SetAxisAngle(axis.Normalized(), static_cast<float>(degrees * kDegreesToRadians));
    return q;
}

std::vector<ComponentEdit> TransformEdits(bool allPoints)
{
    return {
        {"scale", [](ComRec& c, UndoList* u) {
             Float4x4 m;
             // The other entries keep their defaults, so this relies on a new Float4x4 being the
             // identity.
             m.At(0, 0) = 2;
             return c.ScaleSelected(m, u);
         }},
        {"shape", [](ComRec& c, UndoList* u) {
             Float4x4 m;
             m.At(1, 1) = 3;
             return c.TransformShape(m, 0, 0, 0, u);
         }},
        {"points", [allPoints](ComRec& c, UndoList* u) {
             Float4x4 m;
             // Row 3 holds the translation, with column 2 for z.
             m.At(3, 2) = 1;
             return c.TransformPoints(m, allPoints, nullptr, u);
         }},
    };
}

std::vector<std::string> LastStepRecords(const Object& object)
{
    std::vector<std::string> names;
    for (UndoObj* r = object.undoList->current; r && r != object.undoList->head; r = r->previous) {
        if (r->IsCheckpoint()) {
            // Checkpoints newer than the step are skipped; the first one behind a name ends it.
            // From checkpoint, A, B, checkpoint the walk collects B, A, which the reverse turns
            // into A, B.
            if (!names.empty()) break;
            continue;
        }
        names.push_back(r->GetName());
    }
    std::reverse(names.begin(), names.end());
    return names;
}
