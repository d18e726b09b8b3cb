// The texture, colour and material, environment and lighting, output, sound
// and lip-sync, view and program settings dialogs opened in the running
// program on a real X display, each from where a user opens it: the menu
// command of its editor (sent as the menu sends it), or the button of the
// dialog that opens it. A person beside the program waits for each dialog
// by its caption, clicks the button that opens the next where there is one,
// and closes them again with Escape. With KX_SCREENSHOT_DIR set, each dialog
// window is photographed there ("sheet-<name>.png") for the contact sheet.
#include "FltkShellFixture.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/sound/SoundList.h"
#include "app/SoundWindow.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "edit/preview/EditPreview.h"
#include "program/Startup.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One dialog on the way: its caption and template, the shot's name (none:
// no shot) and the control clicked to open the next dialog (0: none).
struct SheetStep {
    const char* caption;
    const char* templateName;
    const char* shot;
    int click;
};

class FltkSettingsDialogSheet : public FltkShellTest {
protected:
    // Runs the trigger (which returns when the dialogs are closed) while the
    // user walks the steps; true when every dialog showed.
    bool Walk(const std::function<void()>& trigger, const std::vector<SheetStep>& steps)
    {
        const std::string marker = MakeTempFolder() + "/walked";
        const char* dir = std::getenv("KX_SCREENSHOT_DIR");
        std::string script = "sleep 0.3";
        for (size_t i = 0; i < steps.size(); i++) {
            const SheetStep& s = steps[i];
            const std::string w = "$w" + std::to_string(i);
            script += " && w" + std::to_string(i) + "=$(" + FindWindowWithCaption(s.caption) + " | head -1) && [ -n \"" +
                      w + "\" ] && sleep 0.6";
            if (s.shot && dir && *dir)
                script += std::string(" && import -window ") + w + " '" + dir + "/sheet-" + s.shot + ".png'";
            if (s.click) {
                std::string click = ClickOnControl(s.templateName, s.click);
                const size_t at = click.find("%1");
                if (at != std::string::npos) click.replace(at, 2, w);
                script += " && xdotool" + click;
            }
        }
        script += " && touch '" + marker + "'";
        // Closed from the innermost out, the pointer in each (with no window
        // manager the window under the pointer has the keyboard).
        for (size_t i = steps.size(); i-- > 0;) {
            const std::string w = "$w" + std::to_string(i);
            script += "; [ -n \"" + w + "\" ] && xdotool mousemove --window " + w +
                      " --sync 6 6 key Escape; sleep 0.5";
        }
        ScriptedUser user(0, script, 40000);
        trigger();
        PumpFor(20000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(200);
        return std::filesystem::exists(marker);
    }
    static std::function<void()> Command(int32_t command)
    {
        return [command] { plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, command, 0); };
    }
};

} // namespace

TEST_F(FltkSettingsDialogSheet, EveryDialogOpensFromWhereTheUserOpensIt)
{
    InstallProgramServices();  // as main does: the sound window's dialogs among them
    ASSERT_TRUE(StartProgram());
    Object* box = nullptr;
    Scene* scene = OpenBoxAndNewScene(20, &box);
    ASSERT_NE(scene, nullptr);
    Project* project = CurrentProject;
    scene->SetFrameCount(60);
    EObject* element = scene->AddObjectElement(box);
    ASSERT_NE(element, nullptr);
    element->hasPhonemeTrack = true;
    scene->AddPhonemeTrack(element);
    auto* voice = new SoundEl("voice", 30, project->frameRate);
    ASSERT_TRUE(scene->AddSoundRef(voice));

    struct Walked {
        const char* what;
        std::function<void()> trigger;
        std::vector<SheetStep> steps;
    };
    // The object editor's dialogs.
    const std::vector<Walked> objectEditor = {
        {"material and texture selector",
         Command(CMD_EDIT_DEFAULT_MATERIAL),
         {{"Material Editor", "EditMaterialAdvanced", "material", 1094},
          {"Texture Selector", "GetTexture", "texture-selector", 0}}},
        {"surface textures and texture mode",
         Command(CMD_EDIT_DEFAULT_MATERIAL),
         {{"Material Editor", "EditMaterialAdvanced", nullptr, 1093},
          {"Surface Texture Editor", "EditSurfaceTextures", "surface-textures", 1089},
          {"Texture Mode Selector", "EditTextureMode", "texture-mode", 0}}},
        {"viewport", Command(CMD_VIEW_PREFERENCES), {{"Viewport Preferences Editor", "EditViewport", "viewport", 0}}},
        {"clip distances", Command(CMD_VIEW_Z_LIMITS),
         {{"Advanced Environment Editor", "EditEnvironmentAdv", "clip-distances", 0}}},
        {"layers", Command(CMD_OPTIONS_LAYERS), {{"Layer Properties", "EditLayers", "layers", 0}}},
        {"ghosts", Command(CMD_OPTIONS_GHOST_SETTINGS), {{"Ghost Settings", "EditGhostSettings", "ghosts", 0}}},
        {"grid", Command(CMD_OPTIONS_GRID), {{"Grid Settings", "EditGridSettings", "grid", 0}}},
        {"statistics", Command(CMD_OPTIONS_INFO), {{"Object Statistics", "ShowObjectInfo", "statistics", 0}}},
        {"item list", Command(CMD_ITEM_LIST), {{"Item List", "EDITITEMLIST", "item-list", 0}}},
        {"user interface", Command(CMD_FILE_CONFIGURE_UI),
         {{"Configure User Interface", "ConfigureGUI", "user-interface", 0}}},
        {"configuration", Command(CMD_FILE_CONFIGURE), {{"Configuration", "Configuration", "configuration", 0}}},
        {"trace log", Command(CMD_DEBUG_TRACE_LOG), {{"Trace Log Settings", "EditTraceLog", "trace-log", 0}}},
        {"renderer", Command(CMD_RENDER_RENDERER), {{"Renderer", "EDITRENDERER", "renderer", 0}}},
        {"scanline anti-aliasing", Command(CMD_RENDER_AA_SETUP), {{"AA Filter", "EDITAAFILTER", "aa-filter", 0}}},
        // "AA Setup ..." opens it while the ray tracer is the current
        // renderer; the program installs no ray tracer yet, so it is opened
        // the way that renderer's set-up opens it.
        {"ray-tracer anti-aliasing",
         [] {
             int32_t samples = 16, method = 3;
             RunConfigureQelAADialog(&samples, &method);
         },
         {{"Qel AA Configuration", "CONFIGUREQELAA", "qel-aa", 0}}},
        {"still image output and its colour", Command(CMD_RENDER_IMAGE),
         {{"Output Settings", "EditFrameSpec", "output-still", 1088}, {"Color Editor", "EditColor", "colour", 0}}},
    };
    for (const Walked& w : objectEditor) {
        SCOPED_TRACE(w.what);
        EXPECT_TRUE(Walk(w.trigger, w.steps));
    }

    // The scene editor's.
    ASSERT_NE(EnterSceneEditor(scene), nullptr);
    const std::vector<Walked> sceneEditor = {
        {"environment and its colour", Command(CMD_SCENE_ENVIRONMENT),
         {{"Environment Editor", "EditEnvironment", "environment", 1088}, {"Color Editor", "EditColor", nullptr, 0}}},
        {"cube maps", Command(CMD_SCENE_ENVIRONMENT),
         {{"Environment Editor", "EditEnvironment", nullptr, 1092},
          {"Texture Selector", "GetTexture", "texture-selector-env", 1088},
          {"Environment Map Images", "EditEnvironmentMapFiles", "cube-map-faces", 0}}},
        {"lighting", Command(CMD_SCENE_LIGHTING), {{"Global Lighting Paramters", "EditLighting", "lighting", 0}}},
        {"movie image size", Command(CMD_SCENE_MOVIE_IMAGE_SIZE),
         {{"Movie Image Size", "EditMovieImageSize", "movie-image-size", 0}}},
        {"sound format", Command(CMD_SCENE_SOUND_SETTINGS), {{"Sound Format", "EditSoundSpec", "sound-format", 0}}},
        {"sound reference", Command(CMD_BUILD_ADD_SOUND), {{"Sound Editor", "EDITSOUNDREF", "sound-reference", 0}}},
        {"phoneme track", Command(CMD_EDIT_PHONEME_TRACK),
         {{"Phoneme Track Editor", "EDITADDPHONEMETRACK", "phoneme-track", 0}}},
        // What a double click in the sound window's phoneme row runs.
        {"phoneme", [&] { EditPhonemeTrackStep(scene, element, 10, nullptr); },
         {{"Phoneme Editor", "EDITPHONEMETRACK", "phoneme", 0}}},
        {"movie output", Command(CMD_RENDER_MOVIE), {{"Movie Parameters", "EditMovieSpec", "output-movie", 0}}},
    };
    for (const Walked& w : sceneEditor) {
        SCOPED_TRACE(w.what);
        EXPECT_TRUE(Walk(w.trigger, w.steps));
    }

    // The image preview's save: a still rendered first (Return takes the
    // output settings), then Save asks for the image file's settings.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(500);
    ScriptedUser render(0, FindWindowWithCaption("Output Settings") +
                               " >/dev/null && sleep 0.5 && xdotool search --onlyvisible --name '^Output Settings$' "
                               "mousemove --window %1 --sync 6 6 key Return");
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_RENDER_IMAGE, 0);
    PumpFor(20000, [&] {
        auto* preview = dynamic_cast<EditPreview*>(theGraphicsWindow->currentEditor);
        return render.Ran() && preview && preview->CurrentImage() && preview->state == PREVIEW_IDLE;
    });
    render.Finish();
    auto* preview = dynamic_cast<EditPreview*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->CurrentImage(), nullptr);
    EXPECT_TRUE(Walk(Command(CMD_PREVIEW_SAVE), {{"Image File Parameters", "EditFileImageSpec", "output-file", 0}}));
}
