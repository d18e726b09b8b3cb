// The example scripts shipped with the program (resources/scripts), each
// installed from its file and run as a user runs it.
#include "ObjectEditorScripts.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "app/Settings.h"
#include "script/ExampleScripts.h"
#include "script/ScriptRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using ExampleScripts = ObjectEditorScripts;

// An empty name yields the folder itself, with its trailing slash, which is how the copy test
// below lists the shipped files.
std::string Example(const char* name) { return std::string(KX_TEST_DATA_DIR) + "/../../resources/scripts/" + name; }

TEST_F(ExampleScripts, TheSpiralStairCommandBuildsTwelveBoxes)
{
    InstallScript(Example("SpiralStair.vqs").c_str());
    ASSERT_EQ(theCommandScripts.records.size(), 1u) << Console();
    ScriptObject& stair = *theCommandScripts.records[0]->script;
    // Counted beforehand so that the check is on the one component the command adds, whatever the
    // object already holds.
    const int before = CountComponents(*CurrentObject());
    ASSERT_TRUE(stair.RunQueued()) << Console();
    ASSERT_EQ(CountComponents(*CurrentObject()), before + 1);
    auto* made = dynamic_cast<MeshCom*>(LastComponent(*CurrentObject()));
    ASSERT_TRUE(made && made->mesh);
    // The boxes share no corners: 12 boxes of 8 points and 6 faces give 96 points and 72 faces.
    EXPECT_EQ(made->mesh->pointCount, 12 * 8);
    EXPECT_EQ(made->mesh->faceCount, 12 * 6);
    // The registry is a global and the tests here expect exact record counts, so each one empties
    // what it filled.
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
    // The counts go up and down so that a rebuild has to both shrink and grow the mesh.
    // Neighbouring tiles share corners: n = 4 gives 16 faces on a 5 x 5 grid of 25 points.
    for (int32_t n : {4, 1, 9}) {
        count->value = n;
        // The value is assigned straight to the parameter, so the test raises the rebuild flag
        // itself before asking for the solid.
        shape.rebuild = 1;
        SimpleSolid* built = shape.RebuildIfNeeded();
        ASSERT_NE(built, nullptr) << Console();
        EXPECT_EQ(built->faceCount, n * n);
        EXPECT_EQ(built->pointCount, (n + 1) * (n + 1));
        Point3 far;
        // The last point lies at the far edge, so its x equals the size, 10, for every tile count;
        // the tolerance absorbs rounding of the tile steps.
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
    // The three points differ in x and y, so a wrong order or swapped coordinates would change the
    // text compared below.
    for (const Point3& p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 2, 0}}) solid->AddPoint(p);
    solid->OpenFace(0, 0);
    for (int corner = 0; corner < 3; corner++) solid->VertexN(corner);
    solid->CloseFace();
    // release() leaves solid null, so it must not be used after this line.
    mesh->SetMesh(solid.release());
    CurrentObject()->AddComponent(mesh);
    const std::string out = MakeTempFolder() + "/points.txt";
    ASSERT_TRUE(RunExportPlugIn(out.c_str(), theExportPlugInScripts.records[0]->script.get())) << Console();
    std::ifstream written(out);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n1.000000 2.000000 0.000000\n");
    ClearScriptRegistry(theExportPlugInScripts);
}

// Reads raw bytes, so copies are compared exactly; a file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program carries every file of resources/scripts and writes each whole
// into a new folder; a file of the user's of the same name (or a link, even
// a dangling one) is never written over, and a second copy adds nothing.
TEST_F(ExampleScripts, TheExamplesAreCopiedNeverOverAUsersFile)
{
    namespace fs = std::filesystem;
    int shipped = 0;
    // Adds 1 for a regular file and 0 for anything else, so subfolders do not count.
    for (const auto& entry : fs::directory_iterator(Example(""))) shipped += entry.is_regular_file();
    ASSERT_EQ(kExampleScriptFileCount, shipped);

    // Two missing levels, so the copy has to create the parent folder as well.
    const std::string folder = MakeTempFolder() + "/new/scripts";
    EXPECT_EQ(CopyExampleScripts(folder), shipped);
    for (const auto& entry : fs::directory_iterator(Example("")))
        EXPECT_EQ(ReadAll(folder + "/" + entry.path().filename().string()), ReadAll(entry.path().string()))
            << entry.path();
    // The result counts files written, not files present, hence 0 when every name is already
    // taken.
    EXPECT_EQ(CopyExampleScripts(folder), 0);

    const std::string mine = MakeTempFolder();
    std::ofstream(mine + "/Tiles.vqs") << "my own tiles\n";
    // The link's target does not exist. An existence test that follows links would call this name
    // free, and writing through it would create gone.vqs.
    fs::create_symlink(mine + "/gone.vqs", mine + "/SpiralStair.vqs");
    // Two names are taken, Tiles.vqs and SpiralStair.vqs, so all but two files are written.
    EXPECT_EQ(CopyExampleScripts(mine), shipped - 2);
    EXPECT_EQ(ReadAll(mine + "/Tiles.vqs"), "my own tiles\n");
    EXPECT_TRUE(fs::is_symlink(mine + "/SpiralStair.vqs"));
    EXPECT_FALSE(fs::exists(mine + "/gone.vqs"));
    // rfind with position 0 matches only at the start of the name, so npos means that the name
    // does not begin with .kx.
    for (const auto& entry : fs::directory_iterator(mine))
        EXPECT_EQ(entry.path().filename().string().rfind(".kx", 0), std::string::npos) << "no temporary left";

    // A regular file stands where the folder should be; -1 keeps this failure apart from 0,
    // nothing to write.
    std::ofstream(mine + "/afile") << "x";
    EXPECT_EQ(CopyExampleScripts(mine + "/afile"), -1);
}

// Only the first start sets up the scripts folder, in the settings folder,
// and only when the user has configured none; the examples there run.
TEST_F(ExampleScripts, TheFirstStartMakesAScriptsFolderHoldingTheExamples)
{
    const std::string config = MakeTempFolder() + "/config";
    const char* saved = std::getenv("KESTRIX_CONFIG_DIR");
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards saved
    // serves only to tell an unset variable from an empty one.
    const std::string savedDir = saved ? saved : "";
    setenv("KESTRIX_CONFIG_DIR", config.c_str(), 1);
    const SettingsFolder savedFolder = theSettings.script;
    const uint32_t savedSession = theSettings.sessionNumber;

    // The folder setting would qualify here, so the session number alone must stop the set-up.
    theSettings.sessionNumber = 2;
    theSettings.script = {".", "."};
    SetUpScriptsFolderOnFirstStart();
    EXPECT_EQ(theSettings.script.configured, ".") << "a later start changes nothing";
    EXPECT_FALSE(std::filesystem::exists(config + "/scripts"));

    // Now the session qualifies and the configured folder alone must stop it.
    theSettings.sessionNumber = 1;
    theSettings.script = {"/elsewhere", "/elsewhere"};
    SetUpScriptsFolderOnFirstStart();
    EXPECT_EQ(theSettings.script.configured, "/elsewhere") << "a configured folder is the user's";

    theSettings.script = {".", "."};
    SetUpScriptsFolderOnFirstStart();
    EXPECT_EQ(theSettings.script.configured, config + "/scripts");
    EXPECT_EQ(theSettings.script.current, config + "/scripts");
    // One script of each kind: the mesh plug-in, the command and the export plug-in checked next.
    EXPECT_EQ(InstallScriptsDirectory(), 3) << "three installable scripts";
    EXPECT_NE(FindMeshPlugInScript("Tiles"), nullptr) << Console();
    EXPECT_EQ(theCommandScripts.records.size(), 1u);
    EXPECT_EQ(theExportPlugInScripts.records.size(), 1u);
    ClearScriptRegistries();

    // Settings and environment outlive the test, so both are put back; a variable that was unset
    // is removed rather than left empty.
    theSettings.script = savedFolder;
    theSettings.sessionNumber = savedSession;
    if (saved)
        setenv("KESTRIX_CONFIG_DIR", savedDir.c_str(), 1);
    else
        unsetenv("KESTRIX_CONFIG_DIR");
}

} // namespace
