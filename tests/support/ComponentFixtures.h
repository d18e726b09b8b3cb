// A stand-in component kind for the component tests, and a test base with a
// default material and clean drawing switches.
#pragma once

#include "model/ComRec.h"
#include "support/MeshFixtures.h"

#include <string>
#include <vector>

// Builds a box from -half to +half on every axis the first time it is built
// (and again after its mesh is dropped); counts its builds.
class TestShape : public ThreeDCom {
public:
    explicit TestShape(int32_t shapeKind = SHAPE_SPHERE, float halfExtent = 1.0f);

    const char* GetClassName() override { return "TestShape"; }
    const char* GetKindName() override { return "testshape"; }
    TestShape* Clone() override;
    void Build() override;

    float half;
    int builds = 0;
};

class ComponentTest : public MeshTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Placements compared coordinate by coordinate within tolerance; an
// orientation matches its negation, which is the same rotation.
::testing::AssertionResult PlacementNear(const Placement& a, const Placement& b, float tolerance = 1e-4f);
// A unit rotation about an axis by an angle in degrees.
Quaternion Turn(const Point3& axis, float degrees);

// ---- Transform edits shared by the undo tests of shape components ----

struct ComponentEdit {
    const char* name;
    std::function<int(ComRec&, UndoList*)> run;
};
// "scale" (x doubled by ScaleSelected), "shape" (y tripled by TransformShape)
// and "points" (moved 1 along z by TransformPoints with allPoints).
std::vector<ComponentEdit> TransformEdits(bool allPoints);

// The names of the records of the object's newest undo step, oldest first.
std::vector<std::string> LastStepRecords(const class Object& object);
