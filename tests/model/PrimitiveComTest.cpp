/*
 * Checks the sphere, cube and cylinder components at the level the editor uses them: building a
 * mesh from parameters, clamping, cloning, scaling by a matrix and editing through a dialog. A
 * component holds its parameters, a rebuild flag and a cached mesh; a setter that changes a value
 * raises the flag, and RebuildIfNeeded turns the parameters into a mesh and lowers it. Scaling
 * also reads the grid globals, and both scaling and dialogs leave their steps in an UndoList,
 * which the tests inspect through its current and head pointers. The fixture answers dialogs with
 * a callback and restores the grid globals after each test.
 */
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/SphereCom.h"

#include "dialogs/DialogLauncher.h"
#include "model/EditingSettings.h"
#include "mesh/SimpleSolid.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Grid snapping off and no dialog answering unless a test sets one.
class PrimitiveCom : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        GridSnap = false;
        GridSpacing = 1.0f;
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, and the grid values are globals that
        // outlive it, so both are reset before the fixture is destroyed.
        SetDialogResponder({});
        GridSnap = false;
        GridSpacing = 1.0f;
        ComponentTest::TearDown();
    }

    // Plays the user: records the template, lets the test change the subject
    // as the dialog would, then presses the button.
    void AnswerDialog(int button, std::function<void(void*)> edit = {})
    {
        // The callback copies button and edit, so it stays valid after AnswerDialog returns and
        // keeps answering until another call replaces it. Without an edit it leaves the subject
        // unchanged.
        SetDialogResponder([this, button, edit](const char* name, void* subject) {
            shownTemplates.push_back(name);
            if (edit) edit(subject);
            return button;
        });
    }

    static Float4x4 Scale(float x, float y, float z)
    {
        // A default Float4x4 is the identity, so writing the diagonal is enough for a pure scale.
        Float4x4 m;
        m.At(0, 0) = x;
        m.At(1, 1) = y;
        m.At(2, 2) = z;
        return m;
    }

    std::vector<std::string> shownTemplates;
};

// The corner count tells face types apart: on a default cylinder the caps have 12 corners and the
// sides have 4.
int CountFacesWithCorners(const SimpleSolid& mesh, int corners)
{
    int count = 0;
    for (int f = 0; f < mesh.faceCount; f++)
        if (mesh.GetFaceEdgeCount(f) == corners) count++;
    return count;
}

TEST_F(PrimitiveCom, NewPrimitivesBuildTheirDefaults)
{
    SphereCom sphere;
    CubeCom cube;
    CylinderCom cylinder;
    struct Case {
        ComRec* component;
        int32_t kind;
        std::string className, kindName;
        int points, normals, texCoords, faces;
    };
    // The counts follow from the default divisions. Sphere, 12 around by 8 bands: 7 inner rings of
    // 12 plus 2 poles make 86 points, and 13 * 9 = 117 normals and texture coordinates, because
    // the seam column is stored twice. Cylinder, 12 by 8: 9 rings of 12 make 108 points, 12 side
    // normals plus 2 for the caps make 14, and 96 sides plus 2 caps make 98 faces. A normal count
    // of -1 is not checked.
    const Case cases[] = {
        {&sphere, 1, "SphereCom", "sphere", 86, 117, 117, 96},
        {&cube, 2, "CubeCom", "cube", 8, -1, 8, 6},
        {&cylinder, 4, "CylinderCom", "cylinder", 108, 14, 117, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(c.component->kind, c.kind);
        EXPECT_EQ(c.component->GetClassName(), c.className);
        EXPECT_EQ(c.component->GetKindName(), c.kindName);
        EXPECT_TRUE(c.component->IsParametric());
        EXPECT_TRUE(c.component->IsThreeD());
        EXPECT_FALSE(c.component->HasTexGen());
        EXPECT_EQ(c.component->rebuild, 1);

        SimpleSolid* mesh = c.component->RebuildIfNeeded();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(c.component->rebuild, 0);
        EXPECT_EQ(mesh->pointCount, c.points);
        if (c.normals >= 0) {
            EXPECT_EQ(mesh->normalCount, c.normals);
        }
        EXPECT_EQ(mesh->texCoordCount, c.texCoords);
        EXPECT_EQ(mesh->faceCount, c.faces);
        ASSERT_GE(mesh->materialCount, 1);
        EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
        EXPECT_EQ(Problems(*mesh), 0);
        // A second request finds nothing to rebuild.
        EXPECT_EQ(c.component->RebuildIfNeeded(), mesh);
    }
    EXPECT_EQ(CountFacesWithCorners(*cylinder.mesh, 12), 2);
    for (int f = 0; f < cylinder.mesh->faceCount; f++) EXPECT_EQ(cylinder.mesh->GetFaceFlags(f), 0x06u);
}

TEST_F(PrimitiveCom, SphereBuildsTheMeshOfItsMode)
{
    SphereCom sphere;
    // Level n gives 4 * n * n + 2 points, so level 2 gives 18, which cannot be mistaken for the 86
    // points of the default longitude-latitude sphere.
    sphere.SetGeodesicLevel(2);
    sphere.SetGeodesic(1);
    EXPECT_EQ(sphere.RebuildIfNeeded()->pointCount, 18);
    // Only the value 1 selects the geodesic mesh.
    sphere.SetGeodesic(2);
    EXPECT_EQ(sphere.rebuild, 1);
    EXPECT_EQ(sphere.RebuildIfNeeded()->pointCount, 86);
    // Writing the field directly raises no flag, so it is raised by hand; otherwise
    // RebuildIfNeeded would return the old mesh. Point 0 is the bottom pole, half the diameter
    // below the centre: 4 / 2 = 2.
    sphere.diameter = 4.0f;
    sphere.rebuild = 1;
    Point3 p;
    sphere.RebuildIfNeeded()->GetPoint(0, p);
    EXPECT_EQ(p, (Point3{0, -2, 0}));
    // Setting a value it already has asks for no rebuild.
    sphere.SetLongitudeDivisions(12);
    sphere.SetLatitudeDivisions(8);
    EXPECT_EQ(sphere.rebuild, 0);
}

TEST_F(PrimitiveCom, CountsThatCannotBeBuiltAreClampedWhenBuilt)
{
    // Longitude 0 once divided by zero; latitude 1 closed two-corner faces;
    // divisions read from a file reach the cube without the setter's clamp.
    SphereCom sphere;
    sphere.SetLongitudeDivisions(0);
    sphere.SetLatitudeDivisions(1);
    EXPECT_EQ(sphere.longitudeDivisions, 0);  // kept as given
    SimpleSolid* mesh = sphere.RebuildIfNeeded();
    // 0 around is built as 3 and 1 band as 2, giving 3 * 2 = 6 faces. With two bands each face
    // touches a pole, so all six are triangles.
    EXPECT_EQ(mesh->faceCount, 6);
    EXPECT_EQ(CountFacesWithCorners(*mesh, 3), 6);
    EXPECT_EQ(Problems(*mesh), 0);

    CubeCom cube;
    // The fields can be written without raising the flag because a new component starts with it
    // raised. The build reads them as 1, 1 and 100.
    cube.divisions[0] = 0;
    cube.divisions[1] = -4;
    cube.divisions[2] = 500;
    mesh = cube.RebuildIfNeeded();
    // Each pair of axes spans two opposite sides: 1 * 1, 1 * 100 and 1 * 100 cells, doubled to
    // 402.
    EXPECT_EQ(mesh->faceCount, 2 * (1 + 100 + 100));
    EXPECT_EQ(Problems(*mesh), 0);

    CylinderCom cylinder;
    cylinder.longitudeDivisions = 0;
    cylinder.latitudeDivisions = 0;
    mesh = cylinder.RebuildIfNeeded();
    // Built as 3 around and 1 along, so there are two rings of three points.
    EXPECT_EQ(mesh->pointCount, 3 * 2);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(PrimitiveCom, SettersClampAndAskForARebuild)
{
    CubeCom cube;
    // Built first, so that the null mesh below shows that the setter dropped it.
    cube.RebuildIfNeeded();
    cube.SetDivisions(0, 150, 5);
    EXPECT_EQ(cube.divisions[0], 1);
    EXPECT_EQ(cube.divisions[1], 100);
    EXPECT_EQ(cube.divisions[2], 5);
    EXPECT_EQ(cube.mesh, nullptr);
    // The dropped mesh comes back for bounds queries too.
    float box[6];
    // The query builds the missing mesh itself and accepts a null matrix. The default cube has
    // edges of 10 centred on the origin, so the box reaches 5.
    EXPECT_EQ(cube.GetBoundsUnderMatrix(box, nullptr, false, false, false), 1);
    EXPECT_EQ(box[3], 5.0f);

    // Sizes are held between 0 and 1e6. The mesh that the bounds query just built is dropped
    // again.
    cube.SetSize(-1.0f, 2e6f, 3.0f);
    EXPECT_EQ(cube.size[0], 0.0f);
    EXPECT_EQ(cube.size[1], 1e6f);
    EXPECT_EQ(cube.size[2], 3.0f);
    EXPECT_EQ(cube.mesh, nullptr);
    EXPECT_EQ(cube.rebuild, 1);

    CylinderCom cylinder;
    cylinder.RebuildIfNeeded();
    // A length of zero or below leaves the length at 1.
    cylinder.SetLength(0.0f);
    cylinder.SetLength(-2.0f);
    cylinder.SetLongitudeDivisions(1);
    cylinder.SetLatitudeDivisions(1);
    EXPECT_EQ(cylinder.length, 1.0f);
    EXPECT_EQ(cylinder.rebuild, 1);  // 1 around became 3
    EXPECT_EQ(cylinder.longitudeDivisions, 3);
    cylinder.SetLatitudeDivisions(0);
    EXPECT_EQ(cylinder.latitudeDivisions, 1);
    // This setter enforces the lower limit of 3 but stores 150 as given. The upper limit of 100
    // applies when the mesh is built, which gives 100 points on each of 2 rings.
    cylinder.SetLongitudeDivisions(150);
    EXPECT_EQ(cylinder.longitudeDivisions, 150);
    EXPECT_EQ(cylinder.RebuildIfNeeded()->pointCount, 100 * 2);
}

TEST_F(PrimitiveCom, ClonesCarryTheCommonDataAndTheParameters)
{
    // Declared before the components that point to it, so it is destroyed after them.
    Material red("red");
    SphereCom sphere;
    sphere.SetName("ball");
    sphere.base.origin = {1, 2, 3};
    sphere.material = &red;
    sphere.materialName = "red";
    sphere.layer = 4;
    sphere.diameter = 7.0f;
    sphere.SetGeodesic(1);
    sphere.SetGeodesicLevel(3);
    // Clone returns a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<SphereCom> copy(sphere.Clone());
    SphereCom* s = copy.get();
    EXPECT_STREQ(s->GetName(), "ball");
    EXPECT_EQ(s->base.origin, (Point3{1, 2, 3}));
    // The clone shares the material pointer instead of getting its own material, and its mesh
    // build puts that same pointer into slot 0.
    EXPECT_EQ(s->material, &red);
    EXPECT_EQ(s->layer, 4);
    EXPECT_EQ(s->diameter, 7.0f);
    EXPECT_EQ(s->geodesic, 1);
    EXPECT_EQ(s->geodesicLevel, 3);
    EXPECT_EQ(s->RebuildIfNeeded()->GetMaterialN(0), &red);

    CubeCom cube;
    cube.SetSize(1, 2, 3);
    cube.SetDivisions(4, 5, 6);
    std::unique_ptr<CubeCom> cubeCopy(cube.Clone());
    CubeCom* c = cubeCopy.get();
    EXPECT_EQ(c->size[2], 3.0f);
    EXPECT_EQ(c->divisions[2], 6);

    CylinderCom cylinder;
    cylinder.topDiameter = 0.0f;
    cylinder.capStart = 0;
    cylinder.SetLength(9.0f);
    std::unique_ptr<CylinderCom> cylinderCopy(cylinder.Clone());
    CylinderCom* y = cylinderCopy.get();
    EXPECT_EQ(y->topDiameter, 0.0f);
    EXPECT_EQ(y->capStart, 0);
    EXPECT_EQ(y->length, 9.0f);
}

TEST_F(PrimitiveCom, ScalingSnapsTheSizesToTheGrid)
{
    GridSnap = true;
    GridSpacing = 4.0f;
    SphereCom sphere;
    sphere.Select();
    // A sphere has a single diameter and takes the x factor: 10 * 1.5 = 15. The factors of 9 on y
    // and z have no effect.
    EXPECT_EQ(sphere.ScaleSelected(Scale(1.5f, 9, 9), nullptr), 1);
    EXPECT_EQ(sphere.diameter, 16.0f);  // 15 + 2 = 17, 17 / 4 truncated to 4, times 4
    sphere.diameter = 3.0f;
    // Even an identity scale snaps: 3 + 2 = 5, 5 / 4 truncated to 1, times 4.
    sphere.ScaleSelected(Scale(1, 1, 1), nullptr);
    EXPECT_EQ(sphere.diameter, 4.0f);

    CubeCom cube;
    cube.Select();
    // Each size takes the factor of its own axis before snapping: 5 + 2 = 7 gives 4, 20 + 2 = 22
    // gives 20, and 13 + 2 = 15 gives 12.
    cube.ScaleSelected(Scale(0.5f, 2.0f, 1.3f), nullptr);
    EXPECT_EQ(cube.size[0], 4.0f);
    EXPECT_EQ(cube.size[1], 20.0f);
    EXPECT_EQ(cube.size[2], 12.0f);
    EXPECT_EQ(cube.rebuild, 1);

    // A cone keeps its point; every other value snaps.
    CylinderCom cone;
    cone.Select();
    cone.diameter = 3.0f;
    cone.topDiameter = 0.0f;
    cone.ScaleSelected(Scale(2, 1, 1), nullptr);
    // 3 * 2 = 6, and 6 + 2 = 8 is already a multiple of 4.
    EXPECT_EQ(cone.diameter, 8.0f);
    EXPECT_EQ(cone.topDiameter, 0.0f);
    EXPECT_EQ(cone.length, 4.0f);
    // The pointed end gets no cap, so one 12-cornered face remains.
    EXPECT_EQ(CountFacesWithCorners(*cone.RebuildIfNeeded(), 12), 1);

    // GridSpacing is still 4, but with snapping off the product is stored as it is: 1.5 * 2 = 3.
    GridSnap = false;
    CylinderCom cylinder;
    cylinder.Select();
    cylinder.diameter = 1.5f;
    cylinder.ScaleSelected(Scale(2, 1, 1), nullptr);
    EXPECT_EQ(cylinder.diameter, 3.0f);
    EXPECT_EQ(cylinder.topDiameter, 2.0f);
    EXPECT_EQ(cylinder.length, 2.0f);
}

TEST_F(PrimitiveCom, OnlySelectedEditablePrimitivesScale)
{
    // Each call starts with a fresh selected sphere and a fresh list, so one blocked state cannot
    // leak into the next. The result, the doubled diameter (10 to 20) and the undo record must
    // agree: a refused scale changes nothing and records nothing.
    auto scaled = [&](std::function<void(SphereCom&)> setUp) {
        SphereCom sphere;
        sphere.Select();
        setUp(sphere);
        UndoList undo;
        const int result = sphere.ScaleSelected(Scale(2, 2, 2), &undo);
        EXPECT_EQ(result == 1, sphere.diameter == 20.0f);
        EXPECT_EQ(result == 1, undo.current != undo.head);
        return result;
    };
    EXPECT_EQ(scaled([](SphereCom&) {}), 1);
    EXPECT_EQ(scaled([](SphereCom& s) { s.Deselect(); }), 0);
    EXPECT_EQ(scaled([](SphereCom& s) { s.hidden = 1; }), 0);
    EXPECT_EQ(scaled([](SphereCom& s) { s.locked = 1; }), 0);
    EXPECT_EQ(scaled([](SphereCom& s) { s.layerLocked = 1; }), 0);
    EXPECT_EQ(scaled([](SphereCom& s) { s.layerHidden = 1; }), 0);
}

TEST_F(PrimitiveCom, ScalingRecordsOneStepUnlessNothingChanged)
{
    CylinderCom cylinder;
    cylinder.Select();
    UndoList undo;
    EXPECT_EQ(cylinder.ScaleSelected(Scale(3, 1, 1), &undo), 1);
    ASSERT_NE(undo.current, undo.head);
    EXPECT_STREQ(undo.current->GetName(), "Edit CylinderCom");
    EXPECT_EQ(undo.current->size, 204);
    // Kept for comparison by address: if current still points here after the next call, nothing
    // was added.
    UndoObj* first = undo.current;

    // The identity with snapping off changes nothing: no record.
    EXPECT_EQ(cylinder.ScaleSelected(Float4x4{}, &undo), 1);
    // The call returned 1 all the same, so the result says that the object took part, not that it
    // changed.
    EXPECT_EQ(undo.current, first);
}

TEST_F(PrimitiveCom, PropertyDialogsAreRecordedOnlyWhenConfirmed)
{
    SphereCom sphere;
    CubeCom cube;
    CylinderCom cylinder;
    struct Case {
        ComRec* component;
        std::string templateName, recordName;
        std::function<void(void*)> edit;
    };
    const Case cases[] = {
        {&sphere, "EditSphere", "Edit SphereCom", [](void* s) { static_cast<SphereCom*>(s)->diameter = 3; }},
        {&cube, "EditCube", "Edit CubeCom", [](void* c) { static_cast<CubeCom*>(c)->SetDivisions(2, 2, 2); }},
        {&cylinder, "EditCylinder", "Edit CylinderCom",
         [](void* c) { static_cast<CylinderCom*>(c)->SetLatitudeDivisions(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        UndoList undo;
        // Cleared for each case and checked after the first call, before the later calls append
        // the same template again.
        shownTemplates.clear();
        AnswerDialog(DIALOG_CANCEL);
        EXPECT_EQ(c.component->EditProperties(&undo), 0);
        // An empty list has current equal to head.
        EXPECT_EQ(undo.current, undo.head);
        EXPECT_EQ(shownTemplates, std::vector<std::string>{c.templateName});

        // OK without a change records nothing either.
        AnswerDialog(DIALOG_OK);
        EXPECT_EQ(c.component->EditProperties(&undo), 1);
        EXPECT_EQ(undo.current, undo.head);

        // The edit runs while the dialog is up, so EditProperties finds the object already changed
        // when it decides whether to record a step.
        AnswerDialog(DIALOG_OK, c.edit);
        EXPECT_EQ(c.component->EditProperties(&undo), 1);
        ASSERT_NE(undo.current, undo.head);
        EXPECT_EQ(undo.current->GetName(), c.recordName);

        // Without a list the answer alone counts; Cancel is not a yes.
        EXPECT_EQ(c.component->EditProperties(nullptr), 1);
        AnswerDialog(DIALOG_CANCEL);
        EXPECT_EQ(c.component->EditProperties(nullptr), 0);
    }
}

} // namespace
