// Scripts that build, read and edit meshes in a headless object editor: the
// building protocol, the failure values of the readers, the setters that
// keep faces within the mesh's slots, conversions, and the tridata readers.
#include "ObjectEditorScripts.h"

#include "draw/Material.h"
#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "script/ScriptRegistry.h"
#include "script/ScriptExpr.h"
#include "script/ScriptParser.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "model/UndoList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using MeshScripts = ObjectEditorScripts;

// A quad on a new mesh component, each step's result kept.
const char kQuad[] = "shape $m; int $p0, $p1, $p2, $p3, $f, $c;\n"
                     "$m = mesh (); $m.Open ();\n"
                     "$p0 = $m.AddPoint ((0, 0, 0)); $p1 = $m.AddPoint ((1, 0, 0));\n"
                     "$p2 = $m.AddPoint ((1, 1, 0)); $p3 = $m.AddPoint ((0, 1, 0));\n"
                     "$f = $m.OpenFace (0, 0); $m.VertexN (0); $m.VertexN (1); $m.VertexN (2); $m.VertexN (3);\n"
                     "$m.CloseFace (); $c = $m.Close ();\n";

// Checks the quad from both sides: the script's own readers must report the same mesh that the C++
// component holds. The rows appended to kQuad can use its variables, since both are compiled as
// one text.
TEST_F(MeshScripts, AMenuScriptBuildsAQuadOnANewMeshComponent)
{
    // Cleared first, so that the check at the end shows the script run itself marked the object as
    // modified.
    CurrentObject()->modified = false;
    // The count is compared with this one, so the test doesn't depend on how many components the
    // object starts with.
    const int before = CountComponents(*CurrentObject());
    ScriptObject s;
    ASSERT_TRUE(RunMenuScript(s, std::string(kQuad) +
                                     "int $faces, $edges, $sides, $point, $mats;\n"
                                     "$faces = $m.GetNumFaces (); $edges = $m.GetNumEdges ();\n"
                                     "$sides = $m.GetNumSides (0); $point = $m.GetFacePointIndex (0, 2);\n"
                                     "$mats = $m.RemoveUnusedMaterials ();"))
        << Console();
    ASSERT_EQ(CountComponents(*CurrentObject()), before + 1);
    // The cast gives null if the last component is of another class, which the assertion below
    // catches before the mesh is touched.
    auto* made = dynamic_cast<MeshCom*>(LastComponent(*CurrentObject()));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->mesh, nullptr);
    EXPECT_EQ(made->mesh->pointCount, 4);
    EXPECT_EQ(made->mesh->faceCount, 1);
    // Point and face indices start at 0. `$edges` is 4, one for each side of the quad, so the
    // reserved edge 0 is not part of the count.
    const struct {
        const char* name;
        int32_t value;
    } results[] = {{"$p0", 0}, {"$p1", 1}, {"$p2", 2}, {"$p3", 3},     {"$f", 0},     {"$c", 1},
                   {"$faces", 1}, {"$edges", 4}, {"$sides", 4}, {"$point", 2}, {"$mats", 1}};
    for (const auto& r : results) EXPECT_EQ(Int(s, r.name), r.value) << r.name;
    EXPECT_TRUE(CurrentObject()->modified);
}

// Each row runs after the quad; its message (if any) is a script error.
TEST_F(MeshScripts, ReadersAndSettersGiveTheirFailureValuesAndKeepFacesInRange)
{
    const struct {
        const char* text;
        bool ok;
        const char* message;
        // Left null in rows where the error message is the whole result. The loop tests it before
        // calling, as calling an empty std::function throws.
        std::function<void(ScriptObject&, SimpleSolid&)> check;
    } cases[] = {
        {"$m.Open (); $m.Open ();", false, "shape.Open() called with HasOpenShape == true", nullptr},
        {"$m.Close ();", false, "shape.Close() called with HasOpenShape == false", nullptr},
        {"point3 $n, $b, $p; $p = (4, 4, 4); $n = $m.GetNormal (-1); $b = $m.GetBinormal (-1);"
         "$p = $m.GetPoint (-1);",
         true, nullptr,
         [](ScriptObject& s, SimpleSolid&) {
             EXPECT_EQ(Float(s, "$n", 1), 1.0f);
             EXPECT_EQ(Float(s, "$b", 0), 1.0f);
             // `$p` was set to (4, 4, 4) beforehand, so a sum of 0 shows that the failed read
             // stored a zero point instead of leaving the variable alone.
             EXPECT_EQ(Float(s, "$p", 0) + Float(s, "$p", 1) + Float(s, "$p", 2), 0.0f);
         }},
        // Edge 0 is reserved by the mesh, never a real edge.
        {"int $old, $e; $old = $m.SetEdgeSelected (0, 1); $e = $m.GetEdgeSelected (0);", true, nullptr,
         [](ScriptObject& s, SimpleSolid&) { EXPECT_EQ(Int(s, "$e"), 0); }},
        {"int $a, $b; $a = $m.SetEdgeSharpness (1, 12); $b = $m.SetEdgeSharpness (2, -1);", true, nullptr,
         [](ScriptObject& s, SimpleSolid& mesh) {
             EXPECT_EQ(Int(s, "$a"), 1);
             // The requested 12 ends up as 7 in the level bits: too large a sharpness is lowered,
             // not refused.
             EXPECT_EQ((mesh.edges[1].flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT, 7u);
             // A sharpness of -1 is stored as the crease flag rather than as a level.
             EXPECT_NE(mesh.edges[2].flags & EDGE_CREASED, 0u);
         }},
        // Faces keep material and texture-coordinate indices the mesh has.
        {"int $t, $g, $k; $m.Open (); $f = $m.OpenFace (5, FACE_HAS_TEXCOORDS); $m.VertexN (0); $m.VertexN (1);"
         "$m.VertexN (2); $m.CloseFace (); $m.Close (); $g = $m.GetFaceMaterialIndex ($f);"
         "$k = $m.GetFaceHasTexCoords ($f);",
         true, nullptr,
         [](ScriptObject& s, SimpleSolid&) {
             // The face was opened with material 5, and index 0 was stored in its place.
             EXPECT_EQ(Int(s, "$g"), 0);
             EXPECT_EQ(Int(s, "$k"), 0) << "no coordinates to name";
         }},
        {"int $t, $r, $i; $m.Open (); $t = $m.AddTexCoord ((0.5, 0.5)); $f = $m.OpenFace (0, FACE_HAS_TEXCOORDS);"
         "$r = $m.TexCoordN (3); $m.VertexN (0); $m.VertexN (1); $m.VertexN (2); $m.CloseFace (); $m.Close ();"
         "$i = $m.GetFaceTexCoordIndex ($f, 2);",
         true, nullptr,
         [](ScriptObject& s, SimpleSolid&) {
             // The mesh has a single coordinate, index 0, so naming index 3 is refused with -1.
             // The face can still be finished, and its corners keep index 0, as the next check
             // shows for corner 2.
             EXPECT_EQ(Int(s, "$r"), -1);
             EXPECT_EQ(Int(s, "$i"), 0);
         }},
        {"int $before, $old, $has, $i, $off, $none;\n"
         "$before = $m.SetFaceHasTexCoords (0, 1); $has = $m.GetFaceHasTexCoords (0);\n"
         "$m.Open (); $m.AddTexCoord ((0.5, 0.5)); $m.Close ();\n"
         "$old = $m.SetFaceHasTexCoords (0, 1); $has = $m.GetFaceHasTexCoords (0);"
         "$i = $m.GetFaceTexCoordIndex (0, 3);\n"
         "$off = $m.SetFaceHasTexCoords (0, 0); $none = $m.GetFaceTexCoordIndex (0, 3);",
         true, nullptr,
         [](ScriptObject& s, SimpleSolid&) {
             // The setter returns the state before the call. `$old` comes from the second call,
             // made after a coordinate was added, so 0 means the first call had left the flag off.
             EXPECT_EQ(Int(s, "$old"), 0) << "refused while the mesh had no coordinates";
             EXPECT_EQ(Int(s, "$has"), 1);
             EXPECT_EQ(Int(s, "$i"), 0);
             // Switching the flag off returns 1, the state it had until then.
             EXPECT_EQ(Int(s, "$off"), 1);
             // With the flag off the face has no coordinate list, and the reader answers -3
             // instead of an index.
             EXPECT_EQ(Int(s, "$none"), -3);
         }},
        {"shape $q; $q = cube (); $q.Open ();", false, "'Open()' is only allowed for mesh shapes", nullptr},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // EXPECT, so that one bad row doesn't hide the rest. A failing run is normal here, and
        // c.ok says which result the row wants.
        EXPECT_EQ(RunMenuScript(s, std::string(kQuad) + c.text), c.ok) << c.text;
        const std::string console = Console();
        if (c.message) {
            EXPECT_NE(console.find(c.message), std::string::npos) << c.text << "\n" << console;
        }
        // Looked up even after a script error: kQuad has already run by then, so `$m` must still
        // hold the mesh. The static_cast relies on `$m` coming from mesh ().
        auto* made = static_cast<MeshCom*>(Shape(s, "$m"));
        EXPECT_NE(made, nullptr) << c.text;
        if (made && c.check) c.check(s, *made->mesh);
    }
}

TEST_F(MeshScripts, ABadCornerPointShowsTheMeshMessageAndAnOpenFaceHasNoNormalList)
{
    ScriptObject s;
    // VertexN (5) names a point that doesn't exist, as only 0 to 2 were added. The script carries
    // on with three good corners, so the bad call must leave the open face usable.
    // GetFaceNormalIndex is called before Close on purpose.
    ASSERT_TRUE(RunMenuScript(s, "shape $m; int $v, $n;\n"
                                 "$m = mesh (); $m.Open (); $m.AddPoint ((0, 0, 0)); $m.AddPoint ((1, 0, 0));\n"
                                 "$m.AddPoint ((0, 1, 0)); $m.OpenFace (0, 0); $v = $m.VertexN (5);\n"
                                 "$m.VertexN (0); $m.VertexN (1); $m.VertexN (2); $m.CloseFace ();\n"
                                 "$n = $m.GetFaceNormalIndex (0, 0); $m.Close ();"))
        << Console();
    EXPECT_EQ(Int(s, "$v"), -1);
    // Has to be fatal, because the next line reads the first box. Exactly one box also means the
    // good corners raised none.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "SimpleSolid::VertexN: Bad point index");
    // The face was opened without flags, so it has no normal list; -3 is the same answer the
    // texture coordinate reader gives for a missing list.
    EXPECT_EQ(Int(s, "$n"), -3);
}

TEST_F(MeshScripts, SetMaterialOnACubeTakesOnlySlotZero)
{
    Material red("red");
    ScriptObject s;
    // The script never assigns `$red`. The callback puts the handle of the local material into the
    // variable, so that SetMaterial has a real material to work with.
    ASSERT_TRUE(StepMenuScript(s, "shape $c; material $red; int $bad, $good;\n"
                                  "$c = cube (); $bad = $c.SetMaterial (2, $red); $good = $c.SetMaterial (0, $red);",
                               [&](ScriptObject& run) {
                                   ScriptValue v;
                                   v.SetHandle(ST_MATERIAL, &red);
                                   PlaceValue(run, "$red", v);
                               }))
        << Console();
    // Slot 2 is refused with -1 and the run still succeeds. The accepted call returns the slot, 0.
    EXPECT_EQ(Int(s, "$bad"), -1);
    EXPECT_EQ(Int(s, "$good"), 0);
    EXPECT_EQ(Shape(s, "$c")->material, &red);
    Shape(s, "$c")->material = nullptr; // red ends with the test
}

TEST_F(MeshScripts, ConvertToMeshClearsEveryVariableThatHeldTheOldShape)
{
    ScriptObject s;
    // The old shape is held in a plain variable, in a copy and in an array element, as clearing
    // has to reach all three. `$ka` is set to 7 first, so the 0 checked below must come from
    // calling GetKind on the emptied element.
    ASSERT_TRUE(RunMenuScript(s, "shape $c, $d, $a[2], $m; int $k, $ka;\n"
                                 "$c = cube (); $d = $c; $a[1] = $c; $m = $c.ConvertToMesh (); $k = $m.GetKind ();"
                                 "$ka = 7; $ka = $a[1].GetKind ();"))
        << Console();
    EXPECT_EQ(Shape(s, "$c"), nullptr);
    EXPECT_EQ(Shape(s, "$d"), nullptr);
    EXPECT_EQ(Int(s, "$ka"), 0);
    EXPECT_EQ(Int(s, "$k"), 1003);
    // The converted shape stands as the last component of the object, and `$m` refers to that very
    // component.
    EXPECT_EQ(LastComponent(*CurrentObject()), Shape(s, "$m"));
}

// A conversion deletes components, possibly the plug-in shape whose build
// is running: scripts of the invariant kinds may not call it.
TEST_F(MeshScripts, InvariantScriptsMayNotConvert)
{
    for (const char* call : {"ConvertToMesh", "ConvertToSubdivided"}) {
        ScriptObject s;
        // Empties the console, so that the message found below belongs to this call's compile and
        // not to the previous round.
        Console();
        // The `#plugin` line is what makes this an invariant script. The refusal comes from the
        // compiler, so the script is never run and needs no shape in `$r`.
        EXPECT_FALSE(s.CompileString((std::string("#plugin (\"object\", \"mesh\", \"Tri\");\n#return ($r);\n"
                                                  "shape $r, $n;\n$n = $r.") +
                                      call + " ();")
                                         .c_str()));
        EXPECT_NE(Console().find(std::string("cannot call function '") + call + "()' in invariant script"),
                  std::string::npos);
    }
}

TEST_F(MeshScripts, TriangleDataReadsATriangulatedCopyAndRefusesOtherValues)
{
    ScriptObject s;
    // Four points and two triangles give six indices, 0 to 5. GetIndex (5) is thus the last valid
    // read and GetIndex (6) the first one past the end. GetPoint (-1) only has to leave the run
    // successful.
    ASSERT_TRUE(RunMenuScript(s, std::string(kQuad) +
                                     "tridata $t; int $n, $tris, $i, $bad; point3 $p;\n"
                                     "$t = $m.GetTriangleData (); $n = $t.GetNumPoints ();"
                                     "$tris = $t.GetNumTriangles (); $i = $t.GetIndex (5); $bad = $t.GetIndex (6);"
                                     "$p = $t.GetPoint (-1);"))
        << Console();
    EXPECT_EQ(Int(s, "$n"), 4);
    EXPECT_EQ(Int(s, "$tris"), 2);
    // Which corner comes last depends on how the quad is split, so only the range 0 to 3 is
    // required.
    EXPECT_GE(Int(s, "$i"), 0);
    EXPECT_LT(Int(s, "$i"), 4);
    EXPECT_EQ(Int(s, "$bad"), 0);
    EXPECT_TRUE(s.triangleData.empty()) << "freed when the run ended";

    // A tridata reader handed a meshdata value.
    auto* triData = static_cast<SCStruct*>(BuiltinStructs().Find("tridata"));
    ASSERT_NE(triData, nullptr);
    // The reader is fetched from the struct and invoked directly below, which lets the test pass
    // it an operand of a type it doesn't expect.
    SCMemberData* reader = triData->FindMember("GetNumTriangles");
    ScriptValue meshData;
    meshData.SetHandle(ST_MESHDATA, Shape(s, "$m"));
    SCConst operand(meshData);
    ScriptObject r;
    // The direct call needs a script that is set up for execution: InitExecution comes first, then
    // the project is bound, and ExitExecution closes it after the call.
    ASSERT_TRUE(r.InitExecution(false));
    r.project = CurrentProject;
    r.BindProject();
    ScriptValue result;
    Console();
    reader->invokeFun(&operand, &r, nullptr, &result, reader->index, 0);
    r.ExitExecution();
    // A value of the wrong type gives 0 and a console message, not a count taken from the mesh.
    EXPECT_EQ(result.Int(), 0);
    EXPECT_NE(Console().find("GetNumTriangles() called with non-meshdata"), std::string::npos);
}

TEST_F(MeshScripts, MeshDataSharesTheReadersAndSelection)
{
    ScriptObject s;
    // The point is selected through `$d` and read back through `$m`, so the test fails if the
    // meshdata works on a copy of the mesh. DeselectPoints returns how many points it cleared,
    // here 1.
    ASSERT_TRUE(RunMenuScript(s, std::string(kQuad) +
                                     "meshdata $d; int $n, $old, $sel, $count;\n"
                                     "$d = $m.GetMeshData (); $n = $d.GetNumPoints ();"
                                     "$old = $d.SetPointSelected (2, 1); $sel = $m.GetPointSelected (2);"
                                     "$count = $d.DeselectPoints ();"))
        << Console();
    EXPECT_EQ(Int(s, "$n"), 4);
    EXPECT_EQ(Int(s, "$old"), 0);
    EXPECT_EQ(Int(s, "$sel"), 1);
    EXPECT_EQ(Int(s, "$count"), 1);
}

// A script's edits record no undo step, so the records before them would
// point at what the script changed or deleted: the history is emptied.
TEST_F(MeshScripts, AScriptThatDeletesAComponentLeavesNoUndoStepPointingAtIt)
{
    Object* object = CurrentObject();
    EditKx* editor = theGraphicsWindow->currentEditor;
    auto* cube = new CubeCom;
    // The cube is added inside a recorded step, so the history really holds a record pointing at
    // it before the script runs. The assertion on EndUndo makes sure of that.
    editor->BeginUndo("add cube");
    object->AddComponent(cube);
    ASSERT_TRUE(editor->EndUndo());
    ScriptObject s;
    // The conversion deletes the cube, so the local pointer must not be used after this run.
    ASSERT_TRUE(StepMenuScript(s, "shape $c, $m; $m = $c.ConvertToMesh ();",
                               [&](ScriptObject& run) { PlaceShape(run, "$c", cube); }))
        << Console();
    ASSERT_NE(Shape(s, "$m"), nullptr);
    // The text is still there to be found because the Console() after the assertion is evaluated
    // only when that assertion fails.
    EXPECT_NE(Console().find("undo history was cleared"), std::string::npos);
    EXPECT_FALSE(object->undoList->Undo(CurrentProject)) << "nothing left to take back";
    // The converted mesh is still in place, so the refused undo changed nothing.
    EXPECT_EQ(LastComponent(*object), Shape(s, "$m"));

    // A run that starts from an empty history says nothing.
    ScriptObject t;
    // The first run left the history empty, and the Console() call above took its message, so the
    // next check sees output of this run only.
    ASSERT_TRUE(RunMenuScript(t, "shape $c; $c = cube ();")) << Console();
    EXPECT_EQ(Console().find("undo history was cleared"), std::string::npos);
    EXPECT_FALSE(object->undoList->Undo(CurrentProject));
}

// The plug-in shape's builder runs an installed mesh plug-in that builds a
// grid of quads with the mesh members; a shape the user just added is new
// for its first build only (the script adds a marker point then).
TEST_F(MeshScripts, APlugInShapeBuildsItsGridThroughTheMeshMembers)
{
    auto* grid = new ScriptObject;
    // Points are added row by row, n + 1 to a row, so point (i, j) has index i * (n + 1) + j. With
    // n = 3, the cell i = 1, j = 2 uses the corners 6, 7, 11 and 10, going round the quad.
    ASSERT_TRUE(grid->CompileString(
        "#plugin (\"object\", \"mesh\", \"Grid\");\n#parameter (\"cells\", int, 4, 1, 64);\n#return ($g);\n"
        "shape $g; int $n, $i, $j;\n$n = parameter (\"cells\");\n$g.Open ();\n"
        "for ($i = 0; $i <= $n; $i++) for ($j = 0; $j <= $n; $j++) $g.AddPoint (($i, 0, $j));\n"
        "for ($i = 0; $i < $n; $i++) for ($j = 0; $j < $n; $j++) {\n"
        "  $g.OpenFace (0, 0); $g.VertexN ($i * ($n + 1) + $j); $g.VertexN ($i * ($n + 1) + $j + 1);\n"
        "  $g.VertexN (($i + 1) * ($n + 1) + $j + 1); $g.VertexN (($i + 1) * ($n + 1) + $j); $g.CloseFace ();\n"
        "}\n"
        "if ($g.GetIsNew ()) $g.AddPoint ((0, 5, 0));\n$g.Close ();"))
        << Console();
    ASSERT_TRUE(RegisterScript(grid, "Grid", SCRIPT_PARAMETRIC_MESH));
    // The name must match the one given to RegisterScript, as it is the only link between this
    // shape and the script.
    ParametericPlugInCom shape("Grid");
    IntParameter cells("cells");
    cells.minimum = 1;
    cells.maximum = 64;
    // Differs from the script's default of 4, so the counts below show that the shape's own
    // parameter value reached the script.
    cells.value = 3;
    shape.AddParameter(cells);
    shape.newShape = 1;
    SimpleSolid* built = shape.RebuildIfNeeded();
    ASSERT_NE(built, nullptr);
    // 3 * 3 cells, one face each.
    EXPECT_EQ(built->faceCount, 9);
    EXPECT_EQ(built->pointCount, 16 + 1) << "new: the marker point";
    // Asks for a second build. The test doesn't touch newShape again, so the marker point can only
    // disappear if the first build ended the new state.
    shape.rebuild = 1;
    built = shape.RebuildIfNeeded();
    // 4 * 4 grid points. A total of 17 would mean the shape still counted as new, and a larger one
    // that points of the first build were kept.
    EXPECT_EQ(built->pointCount, 16);
    // The registry is global, so the Grid plug-in is removed before other tests run.
    ClearScriptRegistry(theMeshPlugInScripts);
}

} // namespace
