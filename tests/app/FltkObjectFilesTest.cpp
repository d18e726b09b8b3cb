// The Object menu's Import and Export in the running program, driven as a
// user drives them: the menu bar's Object menu, the toolkit's picker with its
// type list. An OBJ with its material library and texture comes in in place
// of the empty starting object, and goes out as binary STL, text STL, OBJ,
// 3D Studio and C source; assimp reads the first four with the model's
// counts and gcc compiles the last. Screenshots go to KX_SCREENSHOT_DIR when
// it is set.
#include "FltkShellFixture.h"

#include "app/FilePaths.h"
#include "model/ComRec.h"
#include "support/RunTool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class FltkObjectFiles : public FltkShellTest {
protected:
    void SetUp() override
    {
        FltkShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        folder = MakeTempFolder();
    }
    void TearDown() override
    {
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        FltkShellTest::TearDown();
    }
    std::string folder;
};

} // namespace

TEST_F(FltkObjectFiles, ImportAnOBJAndExportItInEveryType)
{
    std::ofstream(folder + "/model.mtl") << "newmtl brick\nKd 0.8 0.3 0.2\nmap_Kd brick.bmp\n";
    std::ofstream(folder + "/model.obj") << "mtllib model.mtl\no box\n"
                                            "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                            "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl brick\n"
                                            "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
                                            "f 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n";
    std::filesystem::copy_file(KX_TEST_DATA_DIR "/backdrop.bmp", folder + "/brick.bmp");
    ASSERT_TRUE(StartProgram());
    SetImportDirectory((folder + "/").c_str());  // where the pickers open
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    auto imported = [&] { return CurrentProject && CurrentProject->objects.Find("model") != nullptr; };
    ASSERT_TRUE(PickThroughMenu("j", "i", "Pick a File:", "model.obj", "object-files-1-import", imported));
    Screenshot("object-files-2-imported");
    // The empty starting object gave way; the model is edited, selected.
    EXPECT_EQ(CurrentProject->objects.Count(), 1);
    auto* editor = dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->object, CurrentProject->objects.Find("model"));
    ComRec* box = static_cast<Object*>(editor->object)->FirstComponent();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->selected);

    // Each export offers the type chosen last: the moves in the list from
    // 3D Studio, the first, to STL (Binary), the seventh, then on to STL
    // (ASCII), Wavefront, 3D Studio and C source.
    const struct {
        const char* file;
        int move;
    } exports[] = {{"binary.stl", 6}, {"text.stl", -1}, {"out.obj", -4}, {"out.3ds", -1}, {"out.c", 3}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        const std::string path = folder + "/" + e.file;
        const std::string shot = std::string("object-files-3-export-") + e.file;
        EXPECT_TRUE(PickThroughMenu("j", "e", "Export", e.file, shot.c_str(),
                                    [&] { return std::filesystem::exists(path); }, PickerFileType("Export", e.move)));
    }
    for (const char* file : {"binary.stl", "text.stl", "out.obj", "out.3ds"})
        EXPECT_EQ(AssimpMeshAndFaceCounts(folder + "/" + file), "1 12") << file;
    std::filesystem::copy_file(KX_TEST_DATA_DIR "/formats/KestrixExport.h", folder + "/KestrixExport.h");
    EXPECT_EQ(RunTool("cd '" + folder + "' && gcc -std=c11 -Wall -Werror -c out.c && echo compiled", true),
              "compiled\n");
}
