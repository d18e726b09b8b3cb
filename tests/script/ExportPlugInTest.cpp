// Object > Export with an export plug-in installed from a script file: the
// plug-in writes every point of every shape of the edited object, whatever
// its kind (through each shape's built mesh).
#include "ObjectEditorScripts.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/ScriptRegistry.h"

#include <fstream>
#include <iterator>

namespace {

constexpr const char* kPoints = R"(#plugin ("object", "export", "Points", ".pts");
#file ($f, "text");
#return ($r);
file $f;
object $o;
shape $s[0];
meshdata $m;
point3 $p;
int $r, $i, $k, $n;
$o = project.curObject;
$n = $o.GetShapes ($s);
for ($i = 0; $i < $n; $i++) {
  $m = $s[$i].GetMeshData ();
  for ($k = 0; $k < $m.GetNumPoints (); $k++) {
    $p = $m.GetPoint ($k);
    $f.print ("%f %f %f\n", $p.x, $p.y, $p.z);
  }
}
$r = 1;
)";

using ExportPlugIns = ObjectEditorScripts;

} // namespace

TEST_F(ExportPlugIns, ObjectExportWritesThePointsOfEveryShape)
{
    const std::string folder = MakeTempFolder();
    const std::string script = folder + "/points.vqs";
    std::ofstream(script) << kPoints;
    InstallScript(script.c_str());
    ASSERT_EQ(theExportPlugInScripts.records.size(), 1u) << Console();

    Object* object = CurrentObject();
    ASSERT_NE(object, nullptr);
    auto* mesh = new MeshCom;
    auto solid = std::make_unique<SimpleSolid>();
    for (const Point3& p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 2, 0}, Point3{0, 2, 0.5f}}) solid->AddPoint(p);
    solid->OpenFace(0, 0);
    for (int corner = 0; corner < 4; corner++) solid->VertexN(corner);
    solid->CloseFace();
    mesh->SetMesh(solid.release());
    object->AddComponent(mesh);

    const std::string out = folder + "/robot.pts";
    // The plug-in's type follows the seven built-in ones (3D Studio,
    // Wavefront, Vertex, C source, Kestrix, STL text and binary).
    plat::Headless().QueuePick(out, 8);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_OBJECT_EXPORT, 0);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ASSERT_FALSE(plat::Headless().shownPickers.empty());
    EXPECT_NE(plat::Headless().shownPickers.back().filter.find("Points:plug-in"), std::string::npos);
    std::ifstream written(out);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n"
                    "1.000000 2.000000 0.000000\n0.000000 2.000000 0.500000\n")
        << Console();
    ClearScriptRegistry(theExportPlugInScripts);
}
