// The Figure menu's Import and Export, driven through the file picker and
// message boxes of the headless back end.
#include "edit/figure/FigureEditorFixture.h"

#include "anim/skeleton/NamedObjectCom.h"
#include "app/FilePaths.h"
#include "dialogs/DocumentDialogs.h"
#include "draw/Material.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "platform/Constants.h"
#include "projectfile/ProjectFile.h"

#include <fstream>
#include <sstream>

namespace {

class FigureImportExportTest : public FigureEditorTest {
protected:
    void SetUp() override
    {
        FigureEditorTest::SetUp();
        folder = MakeTempFolder();
        savedImportFolder = GetImportDirectory();
        // The writer takes the objects a figure needs from the current project.
        savedCurrent = CurrentProject;
        CurrentProject = &project;
    }
    void TearDown() override
    {
        CurrentProject = savedCurrent;
        SetImportDirectory(savedImportFolder.c_str());
        FigureEditorTest::TearDown();
    }
    // Picks the path in the next picker, then runs the command.
    void Run(int32_t command, const std::string& path)
    {
        plat::Headless().QueuePick(path);
        Command(command);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
    // "block" with a material of its own, placed on "upper" as a named object
    // in painted mode: weighted by upper and lower, its first point half on
    // each.
    NamedObjectCom* AddSkinnedBlock()
    {
        auto* block = new Object("block");
        block->AddMaterial(std::make_unique<Material>("blockred"));
        auto* cube = new CubeCom();
        cube->SetName("cube");
        cube->SetSize(4, 4, 4);
        block->AddComponent(cube);
        EXPECT_TRUE(project.AddObject(block));
        NamedObjectCom* named = PlaceObject(upper, block);
        named->AddWeightedByBone(upper);
        named->AddWeightedByBone(lower);
        named->SetSkinningMode(SKINNING_PAINTED);
        WeightTable* table = named->FindWeightTable("cube");
        EXPECT_NE(table, nullptr);
        if (table) {
            table->weights[0] = table->weights[1] = 0.5f;
            table->bones[0] = 0;
            table->bones[1] = 1;
        }
        return named;
    }
    int FigureCount(Project& p) const
    {
        int n = 0;
        for (NamedItem* i = p.figures.first; i; i = i->next) n++;
        return n;
    }
    std::string LastBox() { return Boxes().empty() ? "" : Boxes().back().text; }

    std::string folder, savedImportFolder;
    Project* savedCurrent = nullptr;
};

}  // namespace

TEST_F(FigureImportExportTest, AFigureWithItsObjectComesBackWithTheSameBytes)
{
    AddSkinnedBlock();
    ASSERT_TRUE(project.RenameFigure(figure, "robot"));
    Answer(plat::IDYES);  // with the objects
    Run(CMD_FIGURE_EXPORT, Path("robot.vqm"));
    ASSERT_FALSE(FileBytes(Path("robot.vqm")).empty());
    EXPECT_EQ(GetImportDirectory(), folder + "/");

    // Into an empty project: its automatically made figure gives way.
    Project target;
    CurrentProject = &target;
    graphics->SetProject(&target);
    frame->SetEditMode(EDIT_FIGURE, true);
    ASSERT_EQ(editor->project, &target);
    ASSERT_NE(editor->figure, nullptr);
    ASSERT_TRUE(editor->figure->untouched);
    Answer(plat::IDYES);  // import the objects as well
    Run(CMD_FIGURE_IMPORT, Path("robot.vqm"));
    ASSERT_EQ(FigureCount(target), 1);
    auto* robot = static_cast<Figure*>(target.figures.first);
    EXPECT_STREQ(robot->GetName(), "robot");
    EXPECT_EQ(editor->figure, robot);
    ASSERT_NE(robot->FindBone("upper"), nullptr);
    ASSERT_NE(robot->FindBone("lower"), nullptr);
    auto* block = static_cast<Object*>(target.objects.Find("block"));
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block->FindMaterial("blockred"), nullptr);
    auto* skin = dynamic_cast<NamedObjectCom*>(robot->FindBone("upper")->components);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->object, block);
    ASSERT_NE(skin->FindWeightTable("cube"), nullptr);
    EXPECT_FLOAT_EQ(skin->FindWeightTable("cube")->weights[1], 0.5f);
    EXPECT_EQ(skin->FindWeightTable("cube")->bones[1], 1);

    Answer(plat::IDYES);
    Run(CMD_FIGURE_EXPORT, Path("again.vqm"));
    EXPECT_EQ(FileBytes(Path("again.vqm")), FileBytes(Path("robot.vqm")));
    graphics->SetProject(&project);
    CurrentProject = &project;
}

TEST_F(FigureImportExportTest, ANameThatExistsIsReplacedRenamedOrDropped)
{
    Answer(plat::IDNO);  // no objects
    Run(CMD_FIGURE_EXPORT, Path("figure.vqm"));
    AddBone(upper, "extra");  // tells the figure here from the one in the file

    // Replace: the figure of the file takes the place of the one here, and
    // the editor forgets the bone it painted before that figure goes.
    editor->SetWeightBone(upper);
    Answer(plat::IDYES);
    Run(CMD_FIGURE_IMPORT, Path("figure.vqm"));
    EXPECT_EQ(editor->weightBone, nullptr);
    ASSERT_EQ(FigureCount(project), 1);
    figure = static_cast<Figure*>(project.figures.first);
    EXPECT_EQ(figure->FindBone("extra"), nullptr);
    EXPECT_EQ(editor->figure, figure);

    struct Case {
        std::vector<std::string> names;  // the dialog's answers in turn; past them, Cancel
        int figures;
        const char* added;
    } cases[] = {
        {{}, 1, nullptr},                    // No, then Cancel: nothing added
        {{"figure01"}, 1, nullptr},          // a name still taken is asked again
        {{"figure01", "copy"}, 2, "copy"},
    };
    for (const Case& c : cases) {
        size_t asked = 0;
        SetDialogResponder([&](const char* name, void* subject) {
            EXPECT_STREQ(name, "EditFigure");
            if (asked >= c.names.size()) return asked++, DIALOG_CANCEL;
            static_cast<DocumentDialogSubject*>(subject)->name = c.names[asked++];
            return DIALOG_OK;
        });
        Figure* shown = editor->figure;
        Answer(plat::IDNO);
        Run(CMD_FIGURE_IMPORT, Path("figure.vqm"));
        EXPECT_EQ(asked, c.names.size() + (c.added ? 0 : 1));
        EXPECT_EQ(FigureCount(project), c.figures);
        if (c.added) {
            EXPECT_STREQ(editor->figure->GetName(), c.added);
        } else {
            EXPECT_EQ(editor->figure, shown);
        }
    }
}

TEST_F(FigureImportExportTest, FilesWithoutFiguresAndUnknownExtensionsChangeNothing)
{
    auto* lonely = new Object("lonely");
    ASSERT_TRUE(project.AddObject(lonely));
    ASSERT_TRUE(WriteObjectFile(lonely, Path("object.vqm").c_str()));
    const int boxes = static_cast<int>(Boxes().size());
    Run(CMD_FIGURE_IMPORT, Path("object.vqm"));
    EXPECT_EQ(LastBox(), "This file does not contain any Figures.");
    EXPECT_EQ(Boxes().back().caption, "Just so you'd know...");
    EXPECT_EQ(FigureCount(project), 1);
    EXPECT_EQ(editor->figure, figure);

    std::ofstream(Path("notes.txt")) << "text";
    Run(CMD_FIGURE_IMPORT, Path("notes.txt"));
    EXPECT_EQ(LastBox(), "Unknown file extension");

    // A damaged file: the reader's box alone says why.
    std::ofstream(Path("damaged.vqm")) << "figure { \"cut\"\n  frobnicate { 1\n";
    const size_t before = Boxes().size();
    Run(CMD_FIGURE_IMPORT, Path("damaged.vqm"));
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(LastBox().rfind("Can't read file:\n\n" + Path("damaged.vqm"), 0), 0u);
    EXPECT_EQ(FigureCount(project), 1);

    // Export: any length of extension is quoted; the folder is remembered.
    SetImportDirectory("/");
    Run(CMD_FIGURE_EXPORT, Path("noextension"));
    EXPECT_EQ(LastBox(), "Unknown file extension: \"\"");
    EXPECT_EQ(GetImportDirectory(), folder + "/");
    const std::string longExtension(300, 'q');
    Run(CMD_FIGURE_EXPORT, Path(("x." + longExtension).c_str()));
    EXPECT_EQ(LastBox(), "Unknown file extension: \"" + longExtension + "\"");

    // Capitals count as "vqm".
    Answer(plat::IDNO);
    Run(CMD_FIGURE_EXPORT, Path("LOUD.VQM"));
    EXPECT_FALSE(FileBytes(Path("LOUD.VQM")).empty());
    EXPECT_EQ(Boxes().size(), static_cast<size_t>(boxes) + 6);  // the question, nothing else

    // A 3D Studio file is written without a word; its folder is remembered.
    SetImportDirectory("/");
    const size_t boxesBefore = Boxes().size();
    Run(CMD_FIGURE_EXPORT, Path("model.3ds"));
    EXPECT_EQ(Boxes().size(), boxesBefore);
    EXPECT_FALSE(FileBytes(Path("model.3ds")).empty());
    EXPECT_EQ(GetImportDirectory(), folder + "/");
}
