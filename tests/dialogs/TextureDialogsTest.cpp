// The texture selector, the cube-map face dialog, the texture-mode dialog and
// the surface-textures dialog run headless by a script of the user's
// actions, with small image files written for each test; and their callers,
// the material dialog's texture buttons and the environment dialog's
// cube-map button.
#include "DialogScriptFixture.h"
#include "anim/scene/Scene.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/SceneDialogs.h"
#include "dialogs/TextureDialogs.h"
#include "dialogs/TextureModeDialog.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Drawing2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class TextureDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        folder = MakeTempFolder();
        saved = CurrentProject;
        project = std::make_unique<Project>();
        CurrentProject = project.get();
    }
    void TearDown() override
    {
        CurrentProject = saved;
        project.reset();
        DialogScriptTest::TearDown();
    }

    // A BMP file of the size in the test's folder; its path.
    std::string WriteImage(const std::string& name, int width, int height)
    {
        TBBitmap24 image(width, height);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(WriteFileBMP(image, path, 0));
        return path;
    }
    ProjectTexture* AddTexture(const char* name, int bits = 24, bool cube = false)
    {
        auto image = std::make_unique<TBBitmap24>(4, 4, nullptr, bits);
        auto object = cube ? std::make_unique<TextureObject>(name, std::move(image), 0)
                           : std::make_unique<TextureObject>(name, std::move(image));
        auto* texture = new ProjectTexture(std::move(object));
        texture->fileNames[0] = std::string(name) + ".bmp";
        EXPECT_TRUE(project->AddTexture(texture));
        return texture;
    }
    // An object whose material uses the texture in its diffuse channel.
    Material* UseInObject(const char* texture)
    {
        auto* object = new Object("user");
        EXPECT_TRUE(project->AddObject(object));
        auto material = std::make_unique<Material>("painted");
        material->front->SetTextureName(CHANNEL_DIFFUSE, texture);
        Material* m = material.get();
        object->AddMaterial(std::move(material));
        project->ResolveTextures();
        return m;
    }
    // Selects the list row of that text, as a click on it would.
    static DialogAction SelectRow(int list, const std::string& text)
    {
        return DialogAction::Run([list, text](plat::Dialog& d) {
            const int row = d.FindRowExact(list, -1, text);
            ASSERT_GE(row, 0) << text;
            std::string why;
            ASSERT_TRUE(d.Perform(DialogAction::Select(list, row), &why)) << why;
        });
    }
    static std::vector<std::string> Rows(int list)
    {
        plat::Dialog* d = plat::RunningDialogs().back();
        std::vector<std::string> rows;
        for (int i = 0; i < d->RowCount(list); i++) {
            std::string text;
            d->GetRow(list, i, &text);
            rows.push_back(text);
        }
        return rows;
    }
    static std::string GetText(int id) { return plat::RunningDialogs().back()->GetText(id); }
    static bool Enabled(int id) { return plat::RunningDialogs().back()->IsEnabled(id); }

    std::string folder;
    Project* saved = nullptr;
    std::unique_ptr<Project> project;
};

} // namespace

TEST_F(TextureDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"GetTexture", {1079, 1021, 1088, 1089, 1004, 1005, 1006, 1031, 1000, 1001, 1002, 1003, 1090, 1099, 2, 3}},
        {"EditEnvironmentMapFiles", {1088, 1089, 1090, 1091, 1092, 1093, 1000, 1001, 1002, 1003, 1004, 1005, 2, 3}},
        {"EditTextureMode", {1062, 1063, 1064, 1050, 1065, 1066, 1067, 1031, 1032, 1088, 1099, 2, 3}},
        {"EditSurfaceTextures", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
                                 1014, 1015, 1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1098,
                                 1100, 1102, 2, 3}},
        {"EditMaterialAdvanced", {1093, 1094, 1095, 1096, 1097}},
        {"EditEnvironment", {1009, 1092}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        ASSERT_NE(found, nullptr) << t.name;
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

TEST_F(TextureDialogs, FaceFileNamesFollowTheThreeSchemes)
{
    struct Case {
        const char* name;
        int face;
        int scheme;
        const char* cubeMap;
    } cases[] = {
        {"sky_xpos", 0, 0, "sky"},  {"sky_negx", 1, 1, "sky"},    {"cubeleft", 1, 2, "cube"},
        {"negz", 5, -1, "negz"},    {"_xpos", 0, 0, "_"},         {"skyxpos", 1, -1, "skyxpos"},
        {"a_bottom", 3, 2, "a"},    {"sky_posz", 4, 1, "sky"},    {"xpos", 0, -1, "xpos"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchFaceScheme(c.name, c.face), c.scheme) << c.name;
        EXPECT_EQ(CubeMapNameFromFace(c.name, c.scheme, c.face), c.cubeMap) << c.name;
    }
}

// A loaded texture whose name is taken gets the first free "texture%d"; a
// cube map is listed with ":(cube-map)" and choosing its row chooses it.
TEST_F(TextureDialogs, SelectorLoadsUnderAFreeNameAndListsCubeMaps)
{
    AddTexture("wood");
    ProjectTexture* env = AddTexture("env", 24, true);
    const std::string file = WriteImage("wood.bmp", 8, 4);
    plat::Headless().QueuePick(file);
    std::vector<std::string> rows;
    Script({DialogAction::PressButton(1088), While([&] { rows = Rows(1021); }), SelectRow(1021, "env:(cube-map)"),
            DialogAction::PressButton(1)});
    TextureObject* chosen = nullptr;
    EXPECT_EQ(RunGetTextureDialog(&chosen, false), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{" --- None ---", "CHECKS", "env:(cube-map)", "texture0", "wood"}));
    EXPECT_EQ(chosen, env->texture.get());
    TextureObject* loaded = project->FindTexture("texture0");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetImage(0)->width, 8);
    auto* listed = static_cast<ProjectTexture*>(project->textures.Find("texture0"));
    EXPECT_EQ(listed->fileNames[0], file);
}

// The fields of a choice: sizes, type, file, and the built-in texture's
// buttons disabled.
TEST_F(TextureDialogs, SelectorShowsTheFactsOfTheChoice)
{
    AddTexture("glass", 32);
    std::vector<std::string> glass, checks;
    bool builtInDeletable = true;
    Script({SelectRow(1021, "glass"),
            While([&] { glass = {GetText(1000), GetText(1001), GetText(1002), GetText(1003), GetText(1006)}; }),
            SelectRow(1021, "CHECKS"), While([&] {
                checks = {GetText(1003), GetText(1004)};
                builtInDeletable = Enabled(1089) || Enabled(1090);
            }),
            DialogAction::PressButton(2)});
    TextureObject* chosen = nullptr;
    EXPECT_EQ(RunGetTextureDialog(&chosen, true), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1079), "Environment Map");
    EXPECT_EQ(glass, (std::vector<std::string>{"4", "4", "RGBA", "glass.bmp", "glass"}));
    EXPECT_EQ(checks, (std::vector<std::string>{"<< Built In >>", "64"}));
    EXPECT_FALSE(builtInDeletable);
}

// Deleting a texture that materials use asks first; after deleting, OK needs
// a new selection. A scene background naming it counts as a reference too.
TEST_F(TextureDialogs, SelectorDeleteAsksAboutReferencesAndOkNeedsANewChoice)
{
    AddTexture("wood");
    Material* painted = UseInObject("wood");
    ASSERT_EQ(painted->front->channels[CHANNEL_DIFFUSE].texture, project->FindTexture("wood"));
    Answer(plat::IDNO);
    Answer(plat::IDYES);
    Script({SelectRow(1021, "wood"), DialogAction::PressButton(1089), DialogAction::PressButton(1089),
            DialogAction::PressButton(1), SelectRow(1021, " --- None ---"), DialogAction::PressButton(1)});
    TextureObject unlisted(false);
    TextureObject* chosen = &unlisted;
    EXPECT_EQ(RunGetTextureDialog(&chosen, false), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "There are references to this texture.\n\nDo you want to delete it anyway?",
                              "There are references to this texture.\n\nDo you want to delete it anyway?",
                              "Selection required"}));
    EXPECT_EQ(project->FindTexture("wood"), nullptr);
    EXPECT_EQ(painted->front->channels[CHANNEL_DIFFUSE].texture, nullptr);

    // Only a background names this one.
    ProjectTexture* sky = AddTexture("sky", 24, true);
    auto* scene = new Scene(project.get(), "s");
    ASSERT_TRUE(project->AddScene(scene));
    EXPECT_EQ(project->CountTextureReferences(sky->texture.get()), 0);
    scene->background.SetCubeMapName("sky");
    EXPECT_EQ(project->CountTextureReferences(sky->texture.get()), 1);
}

// The rename waits for OK, is trimmed, and refuses an empty or taken name.
TEST_F(TextureDialogs, SelectorRenameIsTrimmedAndRefusesEmptyNames)
{
    ProjectTexture* wood = AddTexture("wood");
    AddTexture("oak");
    Script({SelectRow(1021, "wood"), DialogAction::TypeText(1006, "   "), DialogAction::PressButton(1),
            While([&] { EXPECT_EQ(FocusedId(), 1006); }), DialogAction::TypeText(1006, " oak "),
            DialogAction::PressButton(1), DialogAction::TypeText(1006, "  pine "), DialogAction::PressButton(1)});
    TextureObject* chosen = nullptr;
    EXPECT_EQ(RunGetTextureDialog(&chosen, false), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Missing or bad name", "Name already taken\n\noak"}));
    EXPECT_EQ(wood->name, "pine");
    EXPECT_EQ(wood->texture->name, "pine");
    EXPECT_EQ(project->FindTexture("pine"), chosen);
}

// A face file of a naming scheme names the cube map by its stem and brings
// the five other faces of its folder; a name of no scheme loads that face.
TEST_F(TextureDialogs, FaceFilesOfASchemeBringTheirSiblings)
{
    struct Case {
        const char* sub;
        std::vector<std::string> files;  // written, 4 by 4
        int face;                        // the file picked is files[0]
        const char* name;
        int facesLoaded;
    } cases[] = {
        {"a", {"sky_xpos", "sky_xneg", "sky_ypos", "sky_yneg", "sky_zpos", "sky_zneg"}, 0, "sky", 6},
        {"b", {"cubeleft", "cuberight", "cubetop", "cubebottom", "cubefront", "cubeback"}, 1, "cube", 6},
        {"c", {"negz", "posx", "posy"}, 5, "negz", 1},
        {"d", {"sky_posy", "sky_negy"}, 2, "sky", 2},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder + "/" + c.sub);
        std::string picked;
        for (const std::string& f : c.files) {
            const std::string path = WriteImage(std::string(c.sub) + "/" + f + ".bmp", 4, 4);
            if (picked.empty()) picked = path;
        }
        plat::Headless().QueuePick(picked);
        Script({DialogAction::PressButton(1088 + c.face), DialogAction::PressButton(1)});
        TextureObject* cube = nullptr;
        EXPECT_EQ(RunEditEnvironmentMapFilesDialog(project.get(), &cube), DIALOG_OK) << c.sub;
        ExpectScriptDone();
        ASSERT_NE(cube, nullptr) << c.sub;
        EXPECT_TRUE(cube->cubeMap);
        ProjectTexture* listed = ListedTexture(*project, cube);
        ASSERT_NE(listed, nullptr);
        // A taken stem ("sky" twice) gets a free name.
        if (std::string(c.sub) == "d") EXPECT_EQ(cube->name, "texture0");
        else EXPECT_EQ(cube->name, c.name) << c.sub;
        int loaded = 0;
        for (const std::string& file : listed->fileNames) loaded += !file.empty();
        EXPECT_EQ(loaded, c.facesLoaded) << c.sub;
        EXPECT_EQ(listed->fileNames[c.face], picked);
        EXPECT_EQ(Closed(1000 + c.face), picked);
    }
}

// Load gives a plain texture one image and a cube map its faces, whichever
// mode the selector runs in: faces never land on a plain texture.
TEST_F(TextureDialogs, SelectorLoadFollowsTheKindOfTheChoice)
{
    struct Case {
        const char* name;
        bool envMode;
        bool cube;
        std::vector<const char*> dialogs;  // shown, in the order they opened
    } cases[] = {
        {"plain, environment mode", true, false, {"GetTexture"}},
        {"plain, texture mode", false, false, {"GetTexture"}},
        {"cube, texture mode", false, true, {"GetTexture", "EditEnvironmentMapFiles"}},
        {"cube, environment mode", true, true, {"GetTexture", "EditEnvironmentMapFiles"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "t" + std::to_string(n++);
        ProjectTexture* texture = AddTexture(name.c_str(), 24, c.cube);
        // A cube map's faces keep the size its first face set.
        const int side = c.cube ? 4 : 8;
        const std::string file = WriteImage(name + "new.bmp", side, side);
        plat::Headless().QueuePick(file);
        plat::Headless().shownDialogs.clear();
        std::vector<DialogAction> actions = {SelectRow(1021, TextureListText(*texture)), DialogAction::PressButton(1090)};
        // The face dialog takes the file as the right face and its OK.
        if (c.cube) actions.insert(actions.end(), {DialogAction::PressButton(1088), DialogAction::PressButton(1)});
        actions.push_back(DialogAction::PressButton(2));
        Script(actions);
        TextureObject* chosen = nullptr;
        EXPECT_EQ(RunGetTextureDialog(&chosen, c.envMode), DIALOG_CANCEL);
        ExpectScriptDone();
        std::vector<const char*> shown;
        for (const auto& d : plat::Headless().shownDialogs) shown.push_back(d.templateName.c_str());
        ASSERT_EQ(shown.size(), c.dialogs.size());
        for (size_t i = 0; i < shown.size(); i++) EXPECT_STREQ(shown[i], c.dialogs[i]);
        EXPECT_EQ(texture->texture->cubeMap, c.cube);
        EXPECT_EQ(texture->fileNames[0], file);
        ASSERT_NE(texture->texture->GetImage(0), nullptr);
        EXPECT_EQ(texture->texture->GetImage(0)->width, side);
        if (!c.cube) {
            for (int face = 1; face < TextureObject::kFaceCount; face++)
                EXPECT_EQ(texture->texture->GetImage(face), nullptr) << face;
        }
    }
    // The face dialog itself refuses a plain texture.
    TextureObject* plain = project->FindTexture("t0");
    plat::Headless().shownDialogs.clear();
    EXPECT_EQ(RunEditEnvironmentMapFilesDialog(project.get(), &plain), DIALOG_CANCEL);
    EXPECT_TRUE(plat::Headless().shownDialogs.empty());
}

// Faces must be square and of one size; a refused one sets no face size.
TEST_F(TextureDialogs, FaceImagesMustBeSquareAndOfOneSize)
{
    const std::string wide = WriteImage("wide.bmp", 300, 200);
    const std::string small = WriteImage("small.bmp", 4, 4);
    const std::string big = WriteImage("big.bmp", 8, 8);
    for (const std::string& file : {wide, small, big}) plat::Headless().QueuePick(file);
    int32_t sizeAfterWide = -1;
    Script({DialogAction::PressButton(1088), While([&] {
                auto* dialog = static_cast<EditEnvironmentMapFilesDialog*>(theDialogStack.currentDialog);
                sizeAfterWide = dialog->faceWidth;
            }),
            DialogAction::PressButton(1088), DialogAction::PressButton(1089), DialogAction::PressButton(2)});
    TextureObject* cube = nullptr;
    EXPECT_EQ(RunEditEnvironmentMapFilesDialog(project.get(), &cube), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(sizeAfterWide, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Environment map images must be square.\n\nThis image is 300 by 200.",
                              "All environment map images must be the same size.\n\nThis image is 8 by 8 and the "
                              "others are 4 by 4."}));
    // The cube map made by the accepted face stays, though the dialog was cancelled.
    auto* small_ = static_cast<ProjectTexture*>(project->textures.Find("small"));
    ASSERT_NE(small_, nullptr);
    EXPECT_EQ(small_->fileNames[0], small);
    EXPECT_TRUE(small_->fileNames[1].empty());
}
