// The example scripts shipped with the program (resources/scripts), each
// installed from its file and run as a user runs it.
#include "ObjectEditorScripts.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "script/ScriptRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using ExampleScripts = ObjectEditorScripts;

std::string Example(const char* name) { return std::string(KX_TEST_DATA_DIR) + "/../../resources/scripts/" + name; }

TEST_F(ExampleScripts, TheSpiralStairCommandBuildsTwelveBoxes)
{
    InstallScript(Example("SpiralStair.vqs").c_str());
    ASSERT_EQ(theCommandScripts.records.size(), 1u) << Console();
    ScriptObject& stair = *theCommandScripts.records[0]->script;
    const int before = CountComponents(*CurrentObject());
    ASSERT_TRUE(stair.RunQueued()) << Console();
    ASSERT_EQ(CountComponents(*CurrentObject()), before + 1);
    auto* made = dynamic_cast<MeshCom*>(LastComponent(*CurrentObject()));
    ASSERT_TRUE(made && made->mesh);
    EXPECT_EQ(made->mesh->pointCount, 12 * 8);
    EXPECT_EQ(made->mesh->faceCount, 12 * 6);
    ClearScriptRegistry(theCommandScripts);
}

TEST_F(ExampleScripts, TheTilesPlugInHasItsButtonAndFollowsItsParameters)
{
    InstallScript(Example("Tiles.vqs").c_str());
    ScriptObject* tiles = FindMeshPlugInScript("Tiles");
    ASSERT_NE(tiles, nullptr) << Console();
    ASSERT_NE(tiles->button, nullptr);
    EXPECT_EQ(tiles->button->width, 8);
    EXPECT_EQ(tiles->button->height, 8);
    tiles->ResetParameters();
    ParametericPlugInCom shape("Tiles");
    for (const auto& p : tiles->parameters) shape.AddParameter(*p);
    auto* count = dynamic_cast<IntParameter*>(shape.FindParameter("tiles"));
    auto* size = dynamic_cast<FloatParameter*>(shape.FindParameter("size"));
    ASSERT_TRUE(count && size);
    EXPECT_TRUE(size->flags & PARAMETER_SCALE);
    EXPECT_FLOAT_EQ(size->value, 10.0f);
    for (int32_t n : {4, 1, 9}) {
        count->value = n;
        shape.rebuild = 1;
        SimpleSolid* built = shape.RebuildIfNeeded();
        ASSERT_NE(built, nullptr) << Console();
        EXPECT_EQ(built->faceCount, n * n);
        EXPECT_EQ(built->pointCount, (n + 1) * (n + 1));
        Point3 far;
        ASSERT_TRUE(built->GetPoint(built->pointCount - 1, far));
        EXPECT_NEAR(far.x, size->value, 1e-4f) << "the panel spans its size";
    }
    ClearScriptRegistry(theMeshPlugInScripts);
}

TEST_F(ExampleScripts, ThePointListExportWritesTheObjectsPointsInOrder)
{
    InstallScript(Example("PointList.vqs").c_str());
    ASSERT_EQ(theExportPlugInScripts.records.size(), 1u) << Console();
    auto* mesh = new MeshCom;
    auto solid = std::make_unique<SimpleSolid>();
    for (const Point3& p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 2, 0}}) solid->AddPoint(p);
    solid->OpenFace(0, 0);
    for (int corner = 0; corner < 3; corner++) solid->VertexN(corner);
    solid->CloseFace();
    mesh->SetMesh(solid.release());
    CurrentObject()->AddComponent(mesh);
    const std::string out = MakeTempFolder() + "/points.txt";
    ASSERT_TRUE(RunExportPlugIn(out.c_str(), theExportPlugInScripts.records[0]->script.get())) << Console();
    std::ifstream written(out);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n1.000000 2.000000 0.000000\n");
    ClearScriptRegistry(theExportPlugInScripts);
}

} // namespace
