// Scripts that add and change the components of the object being edited: the
// shape-adding functions with their argument rules, the data members by
// kind, the object-mode rule, the failure values of null shapes, and when a
// change marks the object modified and refreshes the caption.
#include "ObjectEditorScripts.h"

#include "../anim/CurveTestSupport.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/Scene.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/GroupCom.h"
#include "model/PathCom.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentContainer.h"
#include "model/MeshCom.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ShapeScripts = ObjectEditorScripts;

// Every row adds one shape through a menu script and compares the component that was made with the
// columns of its own kind; the zeros in the other kind's columns are fillers and are not compared.
TEST_F(ShapeScripts, AddedShapesTakeTheirArgumentsWithinTheComponentsLimits)
{
    // Default-built components supply the expected values for arguments that are left out, so
    // these rows follow the component's own defaults instead of repeating them.
    const CubeCom defaults;
    const CylinderCom cylinderDefaults;
    // Out-of-range arguments show the limits: cube (-1, 500) ends with size 0 and 100 divisions.
    // In cylinder (-3, -1) the diameter becomes 0, while the refused length leaves the default
    // length in place.
    const struct {
        const char* call;
        float size, divisions;     // cube
        float diameter, length;    // cylinder
    } cases[] = {
        {"cube ()", defaults.size[0], float(defaults.divisions[0]), 0, 0},
        {"cube (5)", 5, float(defaults.divisions[0]), 0, 0},
        {"cube (-1, 500)", 0, 100, 0, 0},
        {"cylinder ()", 0, 0, 2, 10},
        {"cylinder (-3, -1)", 0, 0, 0, cylinderDefaults.length},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // Shapes from earlier rows stay in the object, so the count is taken anew in each pass and
        // only the growth by one is checked.
        const int before = CountComponents(*CurrentObject());
        ASSERT_TRUE(RunMenuScript(s, std::string("shape $s; $s = ") + c.call + ";")) << c.call << Console();
        // This has to hold before LastComponent is used, since otherwise the last component could
        // be one that an earlier row left behind.
        ASSERT_EQ(CountComponents(*CurrentObject()), before + 1) << c.call;
        ComRec* made = LastComponent(*CurrentObject());
        EXPECT_EQ(Shape(s, "$s"), made) << c.call;
        // The type of the component that was made selects which columns of the row apply.
        if (auto* cube = dynamic_cast<CubeCom*>(made)) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(cube->size[axis], c.size) << c.call;
                EXPECT_EQ(cube->divisions[axis], c.divisions) << c.call;
            }
        } else {
            auto* cylinder = dynamic_cast<CylinderCom*>(made);
            ASSERT_NE(cylinder, nullptr) << c.call;
            EXPECT_EQ(cylinder->diameter, c.diameter) << c.call;
            // The single diameter argument sets both ends, so both are compared with the same
            // column.
            EXPECT_EQ(cylinder->topDiameter, c.diameter) << c.call;
            EXPECT_EQ(cylinder->length, c.length) << c.call;
        }
    }
}

// The refusal comes from CompileString, so these scripts never get as far as running. The message
// begins with the name of the script kind, which is what tells the three refusals apart.
TEST_F(ShapeScripts, OnlyPlainAndCommandScriptsMayAddShapes)
{
    const struct {
        std::string head;
        const char* kindName;
    } cases[] = {
        {"#plugin (\"object\", \"mesh\", \"Ball\");\n#return ($r);\nshape $r;\n", "Parameteric Plug-in"},
        {"#plugin (\"object\", \"export\", \"Ball\", \".txt\");\n", "Object Export Plug-in"},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // The result is dropped on purpose: the call empties the text gathered so far, so the
        // search below sees only what this compile printed.
        Console();
        EXPECT_FALSE(s.CompileString((c.head + "shape $b; $b = sphere (2.0);").c_str()));
        EXPECT_NE(Console().find(std::string(c.kindName) + " Scripts cannot create new shapes"), std::string::npos)
            << c.kindName;
    }
    // A controller expression gets its kind from NewControllerScript and not from a #plugin line,
    // so it cannot be a row of the table above.
    std::unique_ptr<ScriptObject> controller(NewControllerScript());
    Console();
    EXPECT_FALSE(controller->CompileString("shape $b; $b = sphere (2.0);"));
    EXPECT_NE(Console().find("Controller Expression Scripts cannot create new shapes"), std::string::npos);
}

// What each member does on the kinds it belongs to, and the messages for the
// kinds it does not.
TEST_F(ShapeScripts, KindMembersReadAndWriteTheirKindsAndRefuseOthers)
{
    // A row with a null message makes no claim about the console, and a null check becomes an
    // empty std::function that the loop skips. The first row gives $d the value 9 before the
    // refused read, so a read that left the old value behind would show up as 9 instead of 0.
    const struct {
        const char* text;
        bool ok;
        const char* message;
        std::function<void(ScriptObject&)> check;
    } cases[] = {
        {"shape $c; float $d; $c = cylinder (); $d = 9; $d = $c.diameter;", false,
         "'diameter' is not a readable member of cylinder", [](ScriptObject& s) { EXPECT_EQ(Float(s, "$d"), 0.0f); }},
        {"shape $c; $c = cylinder (); $c.diameter = 4;", true, nullptr,
         [](ScriptObject& s) {
             auto* y = static_cast<CylinderCom*>(Shape(s, "$c"));
             // One write to the member reaches both ends of the cylinder, as the creation argument
             // does.
             EXPECT_EQ(y->diameter, 4.0f);
             EXPECT_EQ(y->topDiameter, 4.0f);
         }},
        {"shape $c; $c = cube (); $c.CapEnd = 0;", false, "'CapEnd' not a member of cube", nullptr},
        {"shape $c; $c = cube (); $c.diameter = 1;", false, "'diameter' not a member of cube", nullptr},
        {"shape $c; int $a, $b; $c = cube (); $c.layer = 12; $a = $c.layer; $c.layer = -4; $b = $c.layer;", true,
         nullptr,
         [](ScriptObject& s) {
             // Layers are held to the range 0 to 7 and not refused: 12 is stored as 7 and -4 as 0,
             // and the script still succeeds.
             EXPECT_EQ(Int(s, "$a"), 7);
             EXPECT_EQ(Int(s, "$b"), 0);
         }},
        {"shape $c; float $x; $c = cube (); $c.ysize = 3; $x = $c.xsize;", true, nullptr,
         [](ScriptObject& s) {
             auto* cube = static_cast<CubeCom*>(Shape(s, "$c"));
             // ysize is entry 1 of the size array. Writing it leaves entry 0 alone, which the next
             // line shows by comparing $x with the size of an untouched cube.
             EXPECT_EQ(cube->size[1], 3.0f);
             EXPECT_EQ(Float(s, "$x"), CubeCom().size[0]);
         }},
        {"shape $c; $c = cylinder (); $c.xsize = 3;", false, "cube.xsize is only allowed for cube shapes", nullptr},
        {"shape $n, $s; int $k, $c; $k = 5; $k = $n.GetKind (); $s = cube (); $c = $s.GetKind ();", true, nullptr,
         [](ScriptObject& s) {
             // $k held 5 before the call, so the 0 is the answer for a null shape and not a
             // leftover value.
             EXPECT_EQ(Int(s, "$k"), 0);
             EXPECT_EQ(Int(s, "$c"), 1002);
         }},
        // A shape that is not a group has no children: the array is emptied.
        {"shape $c, $a[2]; int $n, $size; $c = cube (); $a[0] = $c; $a[1] = $c; $n = 9;\n"
         "$n = $c.GetShapes ($a); $size = $a.size;",
         true, nullptr,
         [](ScriptObject& s) {
             // $n was 9 and the array had two entries before the call, so both zeros are its
             // doing.
             EXPECT_EQ(Int(s, "$n"), 0);
             EXPECT_EQ(Int(s, "$size"), 0);
         }},
        {"shape $c; int $n; $c = cube (); $n = $c.GetShapes ($c);", false, "GetShapes(): array parameter expected",
         nullptr},
        // The readers of a null shape give zeros, the identity and "".
        {"shape $n; point3 $p, $lo; quaternion $q; string $name; $p = (1, 2, 3); $q = (1, 1, 1, 1);\n"
         "$name = \"x\"; $p = $n.loc; $lo = $n.bboxLo; $q = $n.orientation; $name = $n.name;",
         true, nullptr,
         [](ScriptObject& s) {
             // $p and $q start with non-zero components, so these values prove that the reads from
             // the null shape did overwrite them. The identity has its 1 in component 3, the last
             // one.
             EXPECT_EQ(Float(s, "$p", 0), 0.0f);
             EXPECT_EQ(Float(s, "$p", 2), 0.0f);
             EXPECT_EQ(Float(s, "$q", 0), 0.0f);
             EXPECT_EQ(Float(s, "$q", 3), 1.0f);
             EXPECT_EQ(String(s, "$name"), "");
         }},
        // A zero quaternion has no direction: the identity is stored.
        {"shape $c; $c = cube (); $c.orientation = (0.0, 0.0, 0.0, 0.0);", true, nullptr,
         [](ScriptObject& s) {
             const Quaternion q = Shape(s, "$c")->GetBase().orientation;
             EXPECT_EQ(q.x, 0.0f);
             EXPECT_EQ(q.w, 1.0f);
         }},
        {"shape $c; point3 $lo, $hi; float4x4 $m, $n; $c = cube (2); $c.loc = (1, 2, 3); $lo = $c.bboxLo;\n"
         "$hi = $c.bboxHi; $m = $c.GetGlobalTransform (); $n = $c.GetGlobalNormalTransform ();",
         true, nullptr,
         [](ScriptObject& s) {
             // The box is in the shape's own space: a cube of size 2 spans -1 to 1 on each axis
             // even though loc is (1, 2, 3). With the location added, the low x would be 0 and the
             // high z 4.
             EXPECT_EQ(Float(s, "$lo", 0), -1.0f);
             EXPECT_EQ(Float(s, "$hi", 2), 1.0f);
             // Element 13 is the y part of the translation, here 2 from loc. The normal transform
             // has 0 in the same place, because normals turn with the shape but do not move with
             // it.
             EXPECT_EQ(Float(s, "$m", 13), 2.0f);
             EXPECT_EQ(Float(s, "$n", 13), 0.0f);
             EXPECT_EQ(Float(s, "$n", 15), 1.0f);
         }},
        {"shape $c; $c = cube (); $c.orientation = (0.0, 0.0, 2.0, 0.0); $c.loc = (1, 2, 3);", true, nullptr,
         [](ScriptObject& s) {
             const Placement base = Shape(s, "$c")->GetBase();
             // The quaternion is normalised when stored: (0, 0, 2, 0) has length 2, so z becomes
             // 1. The later write to loc goes into the same placement and leaves the orientation
             // as it is.
             EXPECT_EQ(base.orientation.z, 1.0f);
             EXPECT_EQ(base.origin.y, 2.0f);
         }},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // An EXPECT and not an ASSERT, so one failing row does not keep the remaining rows from
        // running.
        EXPECT_EQ(RunMenuScript(s, c.text), c.ok) << c.text;
        // The text is kept in a string because it is needed twice, for the search and for the
        // failure output, and reading the console empties it.
        const std::string console = Console();
        if (c.message) {
            EXPECT_NE(console.find(c.message), std::string::npos) << c.text << "\n" << console;
        }
        if (c.check) c.check(s);
    }
}

// A group hands out its members in order; a path its splines.
TEST_F(ShapeScripts, GroupsGiveTheirMembersAndPathsTheirSplines)
{
    // This first script only provides real components. The grouping is done through the object
    // itself, and a second script then reads the result.
    ScriptObject s;
    ASSERT_TRUE(RunMenuScript(s, "shape $a, $b; $a = cube (); $b = cylinder ();")) << Console();
    Object* object = CurrentObject();
    // Anything else still selected would be grouped as well, and the count of 2 below would no
    // longer hold.
    object->DeselectAll();
    Shape(s, "$a")->Select();
    Shape(s, "$b")->Select();
    ASSERT_EQ(object->GroupSelected(), 2);
    ComRec* group = LastComponent(*object);
    ASSERT_EQ(group->kind, SHAPE_GROUP);
    Bezier outline;
    // Corner knots give straight pieces, and the outline stays open: 10 along x and then 30 along
    // y, which makes the length of 40 expected at the end.
    BuildOutline(outline, {{0, 0, 0}, {10, 0, 0}, {10, 30, 0}}, KnotMode::Corner, false);
    Bezier* curves[] = {&outline};
    auto* path = new PathCom(curves, 1);
    object->AddComponent(path);

    // The new script has variables of its own, so the callback places the group and the path in $g
    // and $p before the statements use them. $members is declared with one entry, yet $members[1]
    // is read afterwards, so GetShapes has to resize the array to the number of members.
    ScriptObject r;
    ASSERT_TRUE(StepMenuScript(r,
                               "shape $g, $p, $members[1]; int $n, $kind, $second, $splines; spline $s; float $length;\n"
                               "$n = $g.GetShapes ($members); $kind = $g.GetKind (); $second = $members[1].GetKind ();\n"
                               "$splines = $p.GetNumSplines (); $s = $p.GetSpline (0); $length = $s.GetLength ();",
                               [&](ScriptObject& run) {
                                   PlaceShape(run, "$g", group);
                                   PlaceShape(run, "$p", path);
                               }))
        << Console();
    EXPECT_EQ(Int(r, "$n"), 2);
    EXPECT_EQ(Int(r, "$kind"), 1011);
    // The second member is the cylinder, as $a, the cube, was both created and selected first.
    EXPECT_EQ(Int(r, "$second"), 1004);
    EXPECT_EQ(Int(r, "$splines"), 1);
    EXPECT_NEAR(Float(r, "$length"), 40.0f, 1e-3f);
}

// A name already in use is refused without an error: the script succeeds and the shape keeps its
// name, but the write still counts as a change to the object.
TEST_F(ShapeScripts, ARenameToATakenNameKeepsTheOldNameAndStillMarksTheObject)
{
    ScriptObject s;
    ASSERT_TRUE(RunMenuScript(s, "shape $a, $b; $a = cube (); $b = cube ();")) << Console();
    ComRec* b = Shape(s, "$b");
    // The name is copied into a string, because comparing the component's own text with itself
    // later would prove nothing.
    const std::string bName = b->GetName();
    // Adding the two cubes has already marked the object, so the flag is cleared to let the rename
    // set it.
    CurrentObject()->modified = false;
    ScriptObject r;
    ASSERT_TRUE(StepMenuScript(r, "shape $a, $b; $b.name = $a.name;", [&](ScriptObject& run) {
        PlaceShape(run, "$a", Shape(s, "$a"));
        PlaceShape(run, "$b", b);
    })) << Console();
    EXPECT_EQ(b->GetName(), bName);
    EXPECT_TRUE(CurrentObject()->modified);

    ScriptObject t;
    ASSERT_TRUE(StepMenuScript(t, "shape $b; $b.name = \"lid\";",
                               [&](ScriptObject& run) { PlaceShape(run, "$b", b); }));
    EXPECT_STREQ(b->GetName(), "lid");
    // The container finds the shape under its new name, so its lookup has to follow a rename as
    // well as the component's own text.
    EXPECT_EQ(b->owner->components.Find("lid"), b);
}

TEST_F(ShapeScripts, OutsideObjectModeAWriteIsRefusedAndTheComponentStays)
{
    ScriptObject s;
    ASSERT_TRUE(RunMenuScript(s, "shape $c; $c = cube ();")) << Console();
    ComRec* cube = Shape(s, "$c");
    EditableScreen* object = CurrentProject->editedScreen;
    Scene scene(CurrentProject, "s");
    // A scene becomes the edited screen, which takes the project out of object mode. The checks up
    // to the restore are EXPECTs, since an early return would leave the project pointing at a
    // local that is gone.
    CurrentProject->editedScreen = &scene;
    ScriptObject r;
    EXPECT_FALSE(StepMenuScript(r, "shape $c; $c.loc = (5, 5, 5);", [&](ScriptObject& run) {
        PlaceShape(run, "$c", cube);
    }));
    CurrentProject->editedScreen = object;
    EXPECT_NE(Console().find("'shape.loc' command encountered when not in object mode"), std::string::npos);
    // The cube was created at the origin, so an x of 5 would mean that the refused write got
    // through.
    EXPECT_EQ(cube->GetBase().origin.x, 0.0f);
}

// A menu script's first change to an unmodified object refreshes the caption;
// later changes leave it, and a plug-in build marks nothing.
TEST_F(ShapeScripts, OnlyTheFirstChangeOfAMenuScriptMarksTheObjectAndRefreshesTheCaption)
{
    Object* object = CurrentObject();
    object->modified = false;
    // A caption without a star, so the star found below can only come from the refresh.
    theFrame->SetTitleText("before");
    ScriptObject s;
    ASSERT_TRUE(RunMenuScript(s, "shape $c; $c = cube ();")) << Console();
    EXPECT_TRUE(object->modified);
    EXPECT_EQ(theFrame->GetTitle().back(), '*') << theFrame->GetTitle();
    // The object is still marked from the first script. The next one makes two changes, a new cube
    // and a layer write, and a refresh by either would replace this text.
    theFrame->SetTitleText("after");
    ScriptObject r;
    ASSERT_TRUE(RunMenuScript(r, "shape $c; $c = cube (); $c.layer = 3;")) << Console();
    EXPECT_EQ(theFrame->GetTitle(), "after");

    // Cleared again, so that a mark made by the plug-in build would be seen.
    object->modified = false;
    ScriptObject plugIn;
    ASSERT_TRUE(plugIn.CompileString("#plugin (\"object\", \"mesh\", \"Tri\");\n#return ($r);\nshape $r;\n"
                                     "$r.Open (); $r.AddPoint ((0, 0, 0)); $r.AddPoint ((1, 0, 0));\n"
                                     "$r.AddPoint ((0, 1, 0)); $r.OpenFace (0, 0); $r.VertexN (0); $r.VertexN (1);\n"
                                     "$r.VertexN (2); $r.CloseFace (); $r.layer = 2; $r.Close ();"))
        << Console();
    // The plug-in builds into this local component, reached through initialShape, so it has to
    // live until Run has returned. It starts with an empty solid for the script to fill.
    MeshCom built;
    built.SetMesh(new SimpleSolid);
    plugIn.initialShape = &built;
    ASSERT_TRUE(plugIn.Run()) << Console();
    // The three corners make one face, which shows that the build did its work and that the
    // unmarked object below is not the result of a script that did nothing.
    EXPECT_EQ(built.mesh->faceCount, 1);
    EXPECT_FALSE(object->modified);
    EXPECT_EQ(theFrame->GetTitle(), "after");
}

} // namespace
