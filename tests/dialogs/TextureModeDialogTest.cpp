// The texture-mode and surface-textures dialogs, the previews' places, and
// the callers of the texture dialogs: the material dialog's texture buttons
// and the environment dialog's cube-map button. Run headless by a script of
// the user's actions.
#include "DialogScriptFixture.h"
#include "anim/scene/Scene.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/SceneDialogs.h"
#include "dialogs/TextureDialogs.h"
#include "dialogs/TextureModeDialog.h"
#include "draw/Draw3D.h"
#include "draw/Material.h"
#include "draw/soft/Draw3DGDI.h"
#include "model/Bitmap.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class TextureModes : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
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
    // A 4 by 4 texture of one colour (red, green, blue) in the project.
    TextureObject* AddTexture(const char* name, int bits, bool cube = false, uint8_t red = 200)
    {
        auto image = std::make_unique<TBBitmap24>(4, 4, nullptr, bits);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) {
                uint8_t* p = image->Row(y) + x * (bits / 8);
                // 24 bits: blue, green, red; 32 bits: red, green, blue, alpha.
                if (bits == 32) p[0] = red, p[1] = 40, p[2] = 90, p[3] = 128;
                else p[0] = 90, p[1] = 40, p[2] = red;
            }
        auto object = cube ? std::make_unique<TextureObject>(name, std::move(image), 0)
                           : std::make_unique<TextureObject>(name, std::move(image));
        TextureObject* t = object.get();
        EXPECT_TRUE(project->AddTexture(new ProjectTexture(std::move(object))));
        return t;
    }
    // The surface with the texture in the channel, resolved.
    void UseTexture(MaterialProperties& surface, int channel, const char* name)
    {
        surface.SetTextureName(channel, name);
        ResolveSurfaceTextures(&surface);
    }
    static bool Enabled(int id) { return plat::RunningDialogs().back()->IsEnabled(id); }
    static bool Checked(int id) { return plat::RunningDialogs().back()->GetCheck(id) != 0; }
    static std::string GetText(int id) { return plat::RunningDialogs().back()->GetText(id); }

    Project* saved = nullptr;
    std::unique_ptr<Project> project;
    MaterialProperties surface;
};

// The preview image of the running dialog lies with its lower-left corner at
// (x, y) of the client area, inside the owner-drawn area: every pixel of it
// shows there. Answers the number of pixels that differ (-1 when outside).
int PreviewMismatches(const TBBitmap24& image, int area, int x, int y)
{
    BaseDialog* dialog = theDialogStack.currentDialog;
    plat::Dialog* d = plat::RunningDialogs().back();
    int left = 0, bottom = 0, right = 0, top = 0;
    if (!dialog->GetControlBounds(area, &left, &bottom, &right, &top)) return -1;
    if (x < left || y < bottom || x + image.width > right || y + image.height > top) return -1;
    plat::DrawingContext* dc = plat::GetWindowContext(d->ControlWindow(area));
    int wrong = 0;
    for (int row = 0; row < image.height; row++)
        for (int column = 0; column < image.width; column++) {
            const uint32_t p = image.GetPixel(column, row);  // 0xFFRRGGBB
            const uint32_t expected = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
            const int ay = y - bottom + row;
            wrong += dc->GetPixel(x - left + column, dc->Height() - 1 - ay) != expected;
        }
    return wrong;
}

} // namespace

// Without a 32-bit texture the alpha group is disabled and OK leaves the
// alpha-active flag clear even with the alpha mode final; Repeat U and V
// cannot be changed and are written back as they were.
TEST_F(TextureModes, AlphaModeNeedsA32BitTexture)
{
    AddTexture("flat", 24);
    AddTexture("glass", 32);
    struct Case {
        const char* texture;  // null: no texture
        bool alphaEnabled;
        bool alphaActive;
    } cases[] = {{"flat", false, false}, {nullptr, false, false}, {"glass", true, true}};
    for (const Case& c : cases) {
        TextureChannel& channel = surface.channels[CHANNEL_DIFFUSE];
        UseTexture(surface, CHANNEL_DIFFUSE, c.texture);
        channel.alphaMode = ALPHA_FINAL;
        channel.textureAlpha = true;
        channel.repeatU = false;
        channel.repeatV = true;
        bool groupEnabled = !c.alphaEnabled, finalEnabled = !c.alphaEnabled, repeatEnabled = true;
        Script({While([&] {
                    groupEnabled = Enabled(1050);
                    finalEnabled = Enabled(1067);
                    repeatEnabled = Enabled(1031) || Enabled(1032);
                }),
                DialogAction::PressButton(1)});
        EXPECT_EQ(RunEditTextureModeDialog(&surface, &channel), DIALOG_OK);
        ExpectScriptDone();
        const char* name = c.texture ? c.texture : "none";
        EXPECT_EQ(groupEnabled, c.alphaEnabled) << name;
        EXPECT_EQ(finalEnabled, c.alphaEnabled) << name;
        EXPECT_FALSE(repeatEnabled);
        EXPECT_EQ(Opened(1067), "Final");
        EXPECT_EQ(channel.alphaMode, ALPHA_FINAL);
        EXPECT_EQ(channel.textureAlpha, c.alphaActive) << name;
        EXPECT_FALSE(channel.repeatU);
        EXPECT_TRUE(channel.repeatV);
    }
}

// View applies the settings at once; Cancel gives the opening ones back,
// Reset after View shows the viewed ones and OK keeps them.
TEST_F(TextureModes, ViewAppliesCancelRestoresResetShowsTheViewedSettings)
{
    AddTexture("glass", 32);
    TextureChannel& channel = surface.channels[CHANNEL_DIFFUSE];
    UseTexture(surface, CHANNEL_DIFFUSE, "glass");
    channel.alphaMode = ALPHA_FINAL;
    channel.textureAlpha = true;

    int viewedBlend = -1;
    Script({DialogAction::SetCheck(1063), DialogAction::SetCheck(1065), DialogAction::PressButton(1088),
            While([&] { viewedBlend = channel.blendMode; }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditTextureModeDialog(&surface, &channel), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(viewedBlend, BLEND_DARKEN);
    EXPECT_EQ(channel.blendMode, BLEND_DECAL);
    EXPECT_EQ(channel.alphaMode, ALPHA_FINAL);
    EXPECT_TRUE(channel.textureAlpha);

    bool darkenShown = false, noneShown = false;
    Script({DialogAction::SetCheck(1063), DialogAction::SetCheck(1065), DialogAction::PressButton(1088),
            DialogAction::SetCheck(1064), DialogAction::PressButton(3), While([&] {
                darkenShown = Checked(1063) && !Checked(1064);
                noneShown = Checked(1065);
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditTextureModeDialog(&surface, &channel), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(darkenShown);
    EXPECT_TRUE(noneShown);
    EXPECT_EQ(channel.blendMode, BLEND_DARKEN);
    EXPECT_EQ(channel.alphaMode, ALPHA_NONE);
    EXPECT_FALSE(channel.textureAlpha);
}

// Both previews lie at their pixel positions inside their reserved areas.
TEST_F(TextureModes, PreviewsLieAtTheirPlacesInsideTheirAreas)
{
    AddTexture("glass", 32);
    UseTexture(surface, CHANNEL_DIFFUSE, "glass");
    int modeWrong = -2, selectorWrong = -2;
    Script({DialogAction::Repaint(), While([&] {
                auto* dialog = static_cast<EditTextureModeDialog*>(theDialogStack.currentDialog);
                ASSERT_NE(dialog->preview, nullptr);
                modeWrong = PreviewMismatches(*dialog->preview, EditTextureModeDialog::kPreviewArea,
                                              EditTextureModeDialog::kPreviewX, EditTextureModeDialog::kPreviewY);
            }),
            DialogAction::PressButton(2)});
    RunEditTextureModeDialog(&surface, &surface.channels[CHANNEL_DIFFUSE]);
    ExpectScriptDone();
    EXPECT_EQ(modeWrong, 0);

    Script({DialogAction::Run([](plat::Dialog& d) {
                d.Perform(DialogAction::Select(GetTextureDialog::kList, d.FindRowExact(1021, -1, "glass")));
            }),
            While([&] {
                auto* dialog = static_cast<GetTextureDialog*>(theDialogStack.currentDialog);
                ASSERT_NE(dialog->preview, nullptr);
                selectorWrong = PreviewMismatches(*dialog->preview, GetTextureDialog::kPreviewArea,
                                                  GetTextureDialog::kPreviewX, GetTextureDialog::kPreviewY);
            }),
            DialogAction::PressButton(2)});
    TextureObject* chosen = nullptr;
    RunGetTextureDialog(&chosen, false);
    ExpectScriptDone();
    EXPECT_EQ(selectorWrong, 0);
}

// The preview follows the channel: darken gives a darker sphere than decal
// of a light texture over a dark surface... and lighten a lighter one.
TEST_F(TextureModes, PreviewBlendsTheTextureByItsMode)
{
    AddTexture("red", 24, false, 250);
    surface.diffuseColor = {100, 100, 100, 255};
    UseTexture(surface, CHANNEL_DIFFUSE, "red");
    auto centreRed = [&](int32_t mode) {
        surface.channels[CHANNEL_DIFFUSE].blendMode = mode;
        return (RenderMaterialPreview(surface)->GetPixel(32, 32) >> 16) & 0xFF;
    };
    const uint32_t decal = centreRed(BLEND_DECAL), darken = centreRed(BLEND_DARKEN),
                   lighten = centreRed(BLEND_LIGHTEN);
    EXPECT_LT(darken, decal);
    EXPECT_GT(lighten, darken);
    surface.SetTextureName(CHANNEL_DIFFUSE, nullptr);
    EXPECT_LT(centreRed(BLEND_DECAL), decal);
}

// OK stores each percentage in its range; a negative one stays only on a
// channel carrying the bump-map mark. Names are trimmed and an empty one
// clears the channel.
TEST_F(TextureModes, SurfaceTexturesStoreStrengthsAndNames)
{
    AddTexture("wood", 24);
    struct Case {
        int channel;
        bool bumpMark;
        const char* typed;
        int32_t stored;
    } cases[] = {
        {CHANNEL_BUMPMAP, true, "-50", -50}, {CHANNEL_BUMPMAP, false, "-50", 0}, {CHANNEL_AMBIENT, false, "-50", 0},
        {CHANNEL_DIFFUSE, false, "150", 100}, {CHANNEL_SPECULAR, false, "abc", 40},
    };
    for (const Case& c : cases) {
        MaterialProperties edited;
        edited.channels[c.channel].bump = c.bumpMark;
        edited.channels[c.channel].percent = 40;
        UseTexture(edited, CHANNEL_EMISSIVE, "old");
        Script({DialogAction::TypeText(1000 + 2 * c.channel, c.typed), DialogAction::TypeText(1007, "   "),
                DialogAction::TypeText(1001 + 2 * CHANNEL_ENVIRONMENT, "  wood "), DialogAction::PressButton(1)});
        EXPECT_EQ(RunSurfaceTexturesDialog(&edited), DIALOG_OK);
        ExpectScriptDone();
        EXPECT_EQ(edited.channels[c.channel].percent, c.stored) << c.channel << " " << c.typed;
        EXPECT_FALSE(edited.channels[CHANNEL_EMISSIVE].inUse);
        EXPECT_EQ(edited.channels[CHANNEL_ENVIRONMENT].textureName, "wood");
        EXPECT_EQ(edited.channels[CHANNEL_ENVIRONMENT].texture, project->FindTexture("wood"));
    }
}

// A pick button fills its row's name; a mode button takes the row's name,
// resolves it and runs the mode dialog on that channel.
TEST_F(TextureModes, SurfaceTextureRowsPickAndSetModes)
{
    AddTexture("wood", 24);
    AddTexture("sky", 24, true);
    std::string envHeading;
    Script({DialogAction::PressButton(1090), DialogAction::Run([](plat::Dialog& d) {
                d.Perform(DialogAction::Select(1021, d.FindRowExact(1021, -1, "wood")));
            }),
            DialogAction::PressButton(1), DialogAction::PressButton(1100),
            While([&] { envHeading = GetText(1079); }), DialogAction::Run([](plat::Dialog& d) {
                d.Perform(DialogAction::Select(1021, d.FindRowExact(1021, -1, "sky:(cube-map)")));
            }),
            DialogAction::PressButton(1), DialogAction::PressButton(1091), DialogAction::SetCheck(1064),
            DialogAction::PressButton(1), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSurfaceTexturesDialog(&surface), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(envHeading, "Environment Map");
    EXPECT_EQ(surface.channels[CHANNEL_DIFFUSE].textureName, "wood");
    EXPECT_EQ(surface.channels[CHANNEL_DIFFUSE].blendMode, BLEND_LIGHTEN);
    EXPECT_EQ(surface.channels[CHANNEL_ENVIRONMENT].texture, project->FindTexture("sky"));
}

// The material dialog's "T" buttons set their channel's texture through the
// selector and show it; Textures opens the surface's rows.
TEST_F(TextureModes, MaterialTextureButtonsSetTheirChannels)
{
    AddTexture("wood", 24);
    Material material("paint");
    std::string shownBefore, shownAfter, textures;
    Script({While([&] { shownBefore = GetText(1095); }), DialogAction::PressButton(1095),
            DialogAction::Run([](plat::Dialog& d) {
                d.Perform(DialogAction::Select(1021, d.FindRowExact(1021, -1, "wood")));
            }),
            DialogAction::PressButton(1), While([&] { shownAfter = GetText(1095); }), DialogAction::PressButton(1093),
            While([&] { textures = GetText(1003); }), DialogAction::PressButton(2), DialogAction::PressButton(1)});
    bool renamed = false;
    std::string old;
    EXPECT_EQ(RunMaterialDialog(&material, &renamed, &old, nullptr, nullptr), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(shownBefore, "-");
    EXPECT_EQ(shownAfter, "T");
    EXPECT_EQ(textures, "wood");
    EXPECT_EQ(material.front->channels[CHANNEL_DIFFUSE].textureName, "wood");
    EXPECT_EQ(material.front->channels[CHANNEL_DIFFUSE].texture, project->FindTexture("wood"));
}

// The environment dialog's cube-map button takes only cube maps; one chosen
// again under the same name still has the background look it up again.
TEST_F(TextureModes, EnvironmentCubeMapButtonTakesCubeMapsOnly)
{
    AddTexture("wood", 24);
    AddTexture("sky", 24, true);
    Scene scene(project.get(), "s");
    scene.background.cubeMapName = "sky";
    auto pick = [](const char* row) {
        return std::vector<DialogAction>{DialogAction::PressButton(1092), DialogAction::Run([row](plat::Dialog& d) {
                                             d.Perform(DialogAction::Select(1021, d.FindRowExact(1021, -1, row)));
                                         }),
                                         DialogAction::PressButton(1)};
    };
    std::string afterWood;
    Script(pick("wood") + std::vector<DialogAction>{While([&] { afterWood = GetText(1009); })} + pick("sky:(cube-map)") +
           std::vector<DialogAction>{DialogAction::SetCheck(1065), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEnvironmentDialog(&scene), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Must select a cubemap texture:\n\nwood"}));
    EXPECT_EQ(afterWood, "sky");
    EXPECT_TRUE(scene.background.cubeMap);
    EXPECT_EQ(scene.background.cubeMapName, "sky");
    EXPECT_TRUE(scene.background.cubeMapPending);
}

// A cube map on a scene background and in the open material dialog's working
// copy is deleted from the selector; then the camera view is drawn and the
// preview rendered: neither may touch the freed texture (AddressSanitizer).
TEST_F(TextureModes, DeletingATextureInUseLeavesNoPointerToIt)
{
    TextureObject* sky = AddTexture("sky", 24, true);
    AddTexture("wood", 24);
    auto* scene = new Scene(project.get(), "s");
    ASSERT_TRUE(project->AddScene(scene));
    SceneBackground& background = scene->background;
    background.cubeMap = true;
    background.SetCubeMapName("sky");
    background.ResolveCubeMap();
    ASSERT_EQ(background.cubeMapTexture, sky);

    Material material("chrome");
    material.front->SetTextureName(CHANNEL_ENVIRONMENT, "sky");
    material.front->SetTextureName(CHANNEL_DIFFUSE, "wood");
    ResolveSurfaceTextures(material.front.get());
    Answer(plat::IDYES);
    bool previewRendered = false;
    Script({DialogAction::PressButton(1094), DialogAction::Run([](plat::Dialog& d) {
                d.Perform(DialogAction::Select(1021, d.FindRowExact(1021, -1, "sky:(cube-map)")));
            }),
            DialogAction::PressButton(1089), DialogAction::PressButton(2),
            // The surface's rows, then the diffuse channel's mode with its preview.
            DialogAction::PressButton(1093), DialogAction::PressButton(1091), DialogAction::Repaint(),
            DialogAction::PressButton(1088), While([&] {
                previewRendered = static_cast<EditTextureModeDialog*>(theDialogStack.currentDialog)->preview != nullptr;
            }),
            DialogAction::PressButton(1), DialogAction::PressButton(2), DialogAction::PressButton(2)});
    EXPECT_EQ(RunMaterialDialog(&material, nullptr, nullptr, nullptr, nullptr), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(previewRendered);
    EXPECT_EQ(project->FindTexture("sky"), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "There are references to this texture.\n\nDo you want to delete it anyway?"}));
    EXPECT_TRUE(background.cubeMapPending);

    // The camera view, rendered by the software drawer's own engine.
    int32_t height = 40;
    Draw3DGDI gdi(&height);
    TBBitmap24 picture(50, 40);
    ASSERT_NE(gdi.BeginImage(&picture), nullptr);
    gdi.CreateRenderers();
    gdi.SetFieldOfView(90.0);
    FrameView pane;
    pane.x1 = 50, pane.y1 = 40, pane.scale = 1.0f, pane.perspective = true;
    gdi.BeginFrame(&pane);
    BackgroundCamera camera;
    background.Draw(&gdi, camera);
    gdi.EndFrame();
    gdi.EndImage();
    gdi.SetEngine(nullptr);
    DeleteAllRenderers();
    EXPECT_EQ(background.cubeMapTexture, nullptr);
}
