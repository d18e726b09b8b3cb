// Every dialog of the texture, colour and material, environment and
// lighting, output, sound and lip-sync, view and program settings families
// opened through its launcher, headless: painted, Reset pressed where it has
// one, then OK (and Escape if OK left it open), and once more only Escaped.
// Whatever control id its procedure asked for on the way must be in its
// template: an id the template lacks is a control the user never sees.
#include "DialogScriptFixture.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/sound/SoundList.h"
#include "app/Settings.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/FrameSpecDialogs.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/SceneDialogs.h"
#include "dialogs/SoundDialogs.h"
#include "dialogs/TextureDialogs.h"
#include "dialogs/TextureModeDialog.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "draw/Material.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/Trace.h"
#include "model/EditingSettings.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "platform/DialogTemplate.h"
#include "render/FrameSpec.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Opens the launchers of a table twice each and compares the control ids their procedures asked
// for with the dialog templates. The first pass works the dialog through to OK, the second queues
// no actions at all. The launchers work on program-wide settings and OK is pressed in them, so the
// fixture copies those globals before a test and writes them back afterwards. The project is a
// fixture member and stays alive until the global pointer to it has been replaced.
class DialogProcedureIds : public DialogScriptTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the saving and restoring happen
        // while the headless set-up is in place.
        DialogScriptTest::SetUp();
        savedSettings = theSettings;
        savedOptions = theGuiOptions;
        savedGrid = ProgramGridSettings;
        savedGhosts = theGhostSettings;
        savedTrace = theTraceSettings;
        savedProject = ProjectSettings;
        savedOutput = OutputImageSpec;
        savedMovie = MovieImageSpec;
        savedCurrent = CurrentProject;
        CurrentProject = &project;
        const std::string folder = MakeTempFolder();
        // This must follow the copy of theSettings above, or TearDown would restore the temporary
        // folder in place of the user's own. Both halves of each entry get the same path.
        for (SettingsFolder* f : {&theSettings.working, &theSettings.texture, &theSettings.import, &theSettings.image,
                                  &theSettings.script, &theSettings.autoSave, &theSettings.sound})
            *f = {folder, folder};
    }
    void TearDown() override
    {
        // googletest calls TearDown even when an ASSERT has left the test body early, so the
        // globals are put back in that case as well. The pointer has to go back before the project
        // member is destroyed.
        CurrentProject = savedCurrent;
        theSettings = savedSettings;
        theGuiOptions = savedOptions;
        ProgramGridSettings = savedGrid;
        theGhostSettings = savedGhosts;
        theTraceSettings = savedTrace;
        ProjectSettings = savedProject;
        OutputImageSpec = savedOutput;
        MovieImageSpec = savedMovie;
        DialogScriptTest::TearDown();
    }

    AppSettings savedSettings;
    GUISettings savedOptions;
    GridSettings savedGrid;
    GhostSettings savedGhosts;
    TraceSettings savedTrace;
    ProjectSettingValues savedProject;
    FrameSpec savedOutput, savedMovie;
    Project* savedCurrent = nullptr;
    Project project;
};

} // namespace

TEST_F(DialogProcedureIds, EveryTemplateHoldsTheIdsItsProcedureAsksFor)
{
    // A project with a textured material, a scene with a sound reference and
    // an object element with a lip-sync track.
    auto* wood = new ProjectTexture(std::make_unique<TextureObject>("wood", std::make_unique<TBBitmap24>(4, 4)));
    ASSERT_TRUE(project.AddTexture(wood));
    Material material("paint");
    // The channel gets both the texture's name and a raw pointer to it. The texture belongs to the
    // project's entry, and the project outlives this local material.
    material.front->SetTextureName(CHANNEL_DIFFUSE, "wood");
    material.front->channels[CHANNEL_DIFFUSE].texture = wood->texture.get();
    auto* face = new Object("face");
    face->AddMorphTarget(new MorphTarget("a"));
    project.objects.Insert(face);
    // The scene is a local that is given the project but is not added to it, so rows that need
    // both pass them separately.
    Scene scene(&project, "s");
    scene.SetFrameCount(100);
    // The pointer is kept because the EDITSOUNDREF row opens its dialog on this same reference.
    auto* reference = new SoundEl("voice", 10, 24);
    scene.AddSoundRef(reference);
    // Both lip-sync rows work on this one element, and its track is added before either of them
    // runs.
    EObject* element = scene.AddObjectElement(face);
    element->hasPhonemeTrack = true;
    scene.AddPhonemeTrack(element);
    Object document("doc");

    struct Launcher {
        // The name serves twice: it finds the template, and it must equal the name recorded for
        // the dialog that the launcher opened.
        const char* templateName;
        std::function<void()> run;
    };
    // The launchers' results are dropped, since only the recorded ids matter here. Output
    // variables declared inside a lambda start afresh on each call, so the colour is 0x102030 in
    // both passes. Settings held in globals carry over from the OK pass to the second one.
    const std::vector<Launcher> launchers = {
        {"GetTexture", [] { TextureObject* t = nullptr; RunGetTextureDialog(&t, false); }},
        {"EditEnvironmentMapFiles", [&] { TextureObject* t = nullptr; RunEditEnvironmentMapFilesDialog(&project, &t); }},
        {"EditTextureMode", [&] { RunEditTextureModeDialog(material.front.get(), &material.front->channels[CHANNEL_DIFFUSE]); }},
        {"EditSurfaceTextures", [&] { RunSurfaceTexturesDialog(material.front.get()); }},
        {"EditColor", [] { uint32_t colour = 0x102030; RunColorDialog(&colour); }},
        {"EditMaterialAdvanced", [&] {
             bool renamed = false;
             std::string old;
             RunMaterialDialog(&material, &renamed, &old, nullptr, nullptr);
         }},
        {"EditEnvironment", [&] { RunEnvironmentDialog(&scene); }},
        {"EditEnvironmentAdv", [&] { RunEnvironmentDialogAdv(&scene, &project); }},
        {"EditLighting", [&] { RunLightingDialog(&project, &scene); }},
        {"EditFrameSpec", [] { RunFrameSpecDialog(OutputImageSpec); }},
        {"EditMovieSpec", [] { RunFrameSpecDialog(MovieImageSpec); }},
        {"EditFileImageSpec", [] { RunFileImageSpecDialog(); }},
        {"EditMovieImageSize", [&] { RunMovieImageSizeDialog(&project); }},
        {"EditSoundSpec", [&] { bool changed = false; RunEditSoundSpecDialog(&project, &changed); }},
        {"EDITSOUNDREF", [&] { bool remove = false; RunEditSoundRefDialog(&project, reference, &scene, &remove); }},
        {"EDITADDPHONEMETRACK", [&] { RunEditAddPhonemeTrackDialog(&project, &scene, element); }},
        {"EDITPHONEMETRACK", [&] {
             PhonemeRef* made = nullptr;
             RunEditPhonemeTrackDialog(&project, &scene, element, &made, 20);
         }},
        {"EditViewport", [] { RunEditViewportDialog(); }},
        {"EditLayers", [&] { RunEditLayersDialog(nullptr, nullptr, &document); }},
        {"EditGhostSettings", [] { RunGhostSettingsDialog(); }},
        {"EditGridSettings", [] { RunGridSettingsDialog(); }},
        {"ShowObjectInfo", [&] { RunObjectInfoDialog(face); }},
        {"EDITITEMLIST", [&] { RunItemListDialog(&scene); }},
        {"Configuration", [] { RunConfigurationDialog(); }},
        {"ConfigureGUI", [] { RunConfigureGUIDialog(nullptr); }},
        {"EditTraceLog", [] { RunTraceLogDialog(); }},
        {"EDITAAFILTER", [] { RunAAFilterDialog(); }},
        {"CONFIGUREQELAA", [] { int32_t samples = 4, method = 0; RunConfigureQelAADialog(&samples, &method); }},
        {"EDITRENDERER", [] { RunPickRendererDialog(); }},
    };
    for (const Launcher& l : launchers) {
        // Adds the template name to each failure reported in this iteration, so the checks below
        // need not print it.
        SCOPED_TRACE(l.templateName);
        const plat::DialogTemplate* found = plat::FindDialogTemplate(l.templateName);
        // The pointer is dereferenced just below, so a missing template has to stop the test here.
        ASSERT_NE(found, nullptr);
        std::vector<DialogAction> ok = {DialogAction::Repaint()};
        // Button 3 is scripted only where the template holds it, and ahead of button 1 because OK
        // may end the dialog. A template with it gets three actions, one without it gets two.
        if (found->Find(3)) ok.push_back(DialogAction::PressButton(3));
        ok.push_back(DialogAction::PressButton(1));
        // The empty second script leaves it to the back end to end the dialog, which covers the
        // way out without OK.
        for (const std::vector<DialogAction>& actions : {ok, std::vector<DialogAction>{}}) {
            // Without the clearing, front() below would keep returning the record of the very
            // first launcher.
            plat::Headless().shownDialogs.clear();
            Script(actions);
            l.run();
            ExpectScriptDone();
            // front() on an empty vector is undefined, so this check has to be an ASSERT.
            ASSERT_FALSE(plat::Headless().shownDialogs.empty());
            // Records stand in the order the dialogs opened. The first one is the launcher's own,
            // even if a button opened another dialog on top of it.
            const auto& shown = plat::Headless().shownDialogs.front();
            EXPECT_EQ(shown.templateName, l.templateName);
            // OK and Cancel are asked for by Enter and Escape, whether or not
            // the dialog shows the buttons.
            std::vector<int> unknown;
            // Asked ids of 2 and 1054, for example, would leave 1054 to be reported.
            for (int id : shown.unknownIds)
                if (id != 1 && id != 2) unknown.push_back(id);
            // Comparing with an empty vector, and not just testing for emptiness, makes a failure
            // print the offending ids.
            EXPECT_EQ(unknown, std::vector<int>{});
        }
    }
}
