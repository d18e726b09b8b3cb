/*
 * Checks the undo records of the sphere, cube and cylinder components. A record takes its before
 * values when it is built and its after values in CaptureAfter, and it joins the list only if the
 * two differ. Undo and Redo write the values back into the component and mark it for rebuilding.
 * The cases cover what each kind restores, what it leaves alone and how it treats values out of
 * range.
 */
#include "model/UndoEditPrimitives.h"

#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/SphereCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using PrimitiveRecords = ComponentTest;

// Runs one recorded edit as the editors do: the record is built before the
// change, completes after it and goes to the list.
template <class Record, class Component, class Edit>
void RecordEdit(UndoList& list, Component& component, Edit edit)
{
    // Begin and End make the record one step of the list, which list.Undo can then take back.
    // AppendIfChanged takes over the record, so it must not be used after that call.
    list.Begin("edit");
    auto record = std::make_unique<Record>(&component);
    edit(component);
    record->CaptureAfter(&component);
    AppendIfChanged(&list, std::move(record));
    list.End();
}

TEST_F(PrimitiveRecords, NamesAndSizes)
{
    SphereCom sphere;
    CubeCom cube;
    CylinderCom cylinder;
    sphere.materialName = "a much longer name";  // the kinds' sizes replace the base's
    UndoEditSphere s(&sphere);
    UndoEditCube c(&cube);
    UndoEditCylinder y(&cylinder);
    EXPECT_STREQ(s.GetName(), "Edit SphereCom");
    EXPECT_STREQ(c.GetName(), "Edit CubeCom");
    EXPECT_STREQ(y.GetName(), "Edit CylinderCom");
    EXPECT_EQ(s.size, 188);
    EXPECT_EQ(c.size, 196);
    EXPECT_EQ(y.size, 204);
}

TEST_F(PrimitiveRecords, SphereUndoRestoresOnlyTheCountsOfItsMode)
{
    SphereCom sphere;
    sphere.SetGeodesic(1);
    sphere.SetGeodesicLevel(2);
    UndoList list;
    RecordEdit<UndoEditSphere>(list, sphere, [](SphereCom& s) {
        s.diameter = 6.0f;
        s.SetGeodesicLevel(5);
    });
    // Counts of the other mode changed by a later, unrecorded edit stay.
    sphere.SetLongitudeDivisions(20);
    // Uses up the pending rebuild, so that the flag of 1 expected after the undo is the undo's
    // own.
    sphere.RebuildIfNeeded();

    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(sphere.diameter, 10.0f);
    EXPECT_EQ(sphere.geodesicLevel, 2);
    EXPECT_EQ(sphere.longitudeDivisions, 20);
    EXPECT_EQ(sphere.rebuild, 1);
    // 18 points fit level 2: an octahedron with its edges split in two has 6 corners and 12 edge
    // midpoints.
    EXPECT_EQ(sphere.RebuildIfNeeded()->pointCount, 18);

    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(sphere.diameter, 6.0f);
    EXPECT_EQ(sphere.geodesicLevel, 5);
}

TEST_F(PrimitiveRecords, SphereSwitchOfModeIsUndone)
{
    // A value other than 0 or 1 builds longitude/latitude and is restored as such.
    SphereCom sphere;
    sphere.SetGeodesic(2);
    sphere.SetLongitudeDivisions(6);
    UndoList list;
    RecordEdit<UndoEditSphere>(list, sphere, [](SphereCom& s) {
        s.SetGeodesic(1);
        s.SetGeodesicLevel(3);
        s.diameter = 2.0f;
    });
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(sphere.geodesic, 2);
    EXPECT_EQ(sphere.diameter, 10.0f);
    EXPECT_EQ(sphere.longitudeDivisions, 6);
    // Two poles and seven rings of 6 points, 44 in all, so the sphere is built by longitude and
    // latitude again.
    EXPECT_EQ(sphere.RebuildIfNeeded()->pointCount, 2 + 6 * 7);
}

TEST_F(PrimitiveRecords, CubeUndoAndRedoGoThroughTheSetters)
{
    CubeCom cube;
    cube.Select();
    cube.pivot.origin = {5, 0, 0};
    UndoList list;
    list.Begin("scale");
    Float4x4 m;
    m.At(0, 0) = 2.0f;
    ASSERT_EQ(cube.ScaleSelected(m, &list), 1);
    list.End();
    // Not recorded, yet the undo below resets it: the cube's record also writes back its
    // divisions, although the scale changed none of them.
    cube.SetDivisions(3, 3, 3);
    cube.RebuildIfNeeded();

    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(cube.size[0], 10.0f);
    EXPECT_EQ(cube.divisions[0], 1);  // the record's own before value
    EXPECT_EQ(cube.base.origin, (Point3{}));
    EXPECT_EQ(cube.pivot.origin, (Point3{5, 0, 0}));
    // The undo has dropped the mesh built above, which had the wrong size and divisions, so the
    // next rebuild has to make a new one.
    EXPECT_EQ(cube.mesh, nullptr);

    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(cube.size[0], 20.0f);
    // Base plus pivot is 0 + 5 before the scale and -5 + 10 after it, so the pivot keeps its place
    // in space while the cube doubles around it.
    EXPECT_EQ(cube.base.origin, (Point3{-5, 0, 0}));
    EXPECT_EQ(cube.pivot.origin, (Point3{10, 0, 0}));
}

TEST_F(PrimitiveRecords, CubeRecordWithoutCaptureRedoesToItsConstruction)
{
    CubeCom cube;
    cube.SetDivisions(2, 3, 4);
    // The after values start as a copy of the before values. With no CaptureAfter, Redo therefore
    // gives the 2, 3, 4 and the size of 10 found here, not the later changes.
    UndoEditCube record(&cube);
    cube.SetDivisions(7, 8, 9);
    cube.SetSize(1, 1, 1);
    record.Redo(nullptr);
    EXPECT_EQ(cube.divisions[0], 2);
    EXPECT_EQ(cube.divisions[1], 3);
    EXPECT_EQ(cube.divisions[2], 4);
    EXPECT_EQ(cube.size[0], 10.0f);
}

TEST_F(PrimitiveRecords, CylinderRestoresWithinItsLimits)
{
    CylinderCom cylinder;
    UndoEditCylinder record(&cylinder);
    // Values no dialog lets through, as a damaged record could hold them.
    record.diameterBefore = -2.0f;
    record.topDiameterBefore = 0.5f;
    record.lengthBefore = -1.0f;
    record.longitudeDivisionsBefore = 1;
    record.latitudeDivisionsBefore = 0;
    record.capEndBefore = 0;
    // Differs from the stored -1, so the check can tell that a length out of range leaves the
    // present one in place.
    cylinder.length = 4.0f;
    cylinder.RebuildIfNeeded();
    // Each value meets its own rule: the diameter of -2 becomes 0, the negative length is passed
    // over, and the divisions of 1 and 0 rise to their minimums of 3 and 1.
    record.Undo(nullptr);
    EXPECT_EQ(cylinder.diameter, 0.0f);
    EXPECT_EQ(cylinder.topDiameter, 0.5f);
    EXPECT_EQ(cylinder.length, 4.0f);
    EXPECT_EQ(cylinder.longitudeDivisions, 3);
    EXPECT_EQ(cylinder.latitudeDivisions, 1);
    EXPECT_EQ(cylinder.capEnd, 0);
    EXPECT_EQ(cylinder.rebuild, 1);
    // No start cap at diameter 0, no end cap when switched off.
    EXPECT_EQ(cylinder.RebuildIfNeeded()->faceCount, 3);
}

TEST_F(PrimitiveRecords, UnchangedEditsAreDropped)
{
    SphereCom sphere;
    UndoList list;
    RecordEdit<UndoEditSphere>(list, sphere, [](SphereCom&) {});
    EXPECT_EQ(list.current, list.head);
    // A changed layer is enough to keep the record, even with the sphere's shape untouched.
    RecordEdit<UndoEditSphere>(list, sphere, [](SphereCom& s) { s.layer = 3; });
    EXPECT_NE(list.current, list.head);

    CylinderCom cylinder;
    // A list of its own, since the first one has already moved off its head and could not show
    // whether the cylinder's record was added.
    UndoList other;
    RecordEdit<UndoEditCylinder>(other, cylinder, [](CylinderCom& c) { c.capStart = 0; });
    EXPECT_NE(other.current, other.head);
    ASSERT_TRUE(other.Undo(nullptr));
    EXPECT_EQ(cylinder.capStart, 1);
}

} // namespace
