// The scene-wide dialogs run headless by a script of the user's actions:
// what OK stores in the scene and the project, what it refuses, and that
// Cancel stores nothing.
#include "DialogScriptFixture.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/SceneDialogs.h"
#include "dialogs/SoundDialogs.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Drawing2D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Plays user scripts against the environment, lighting, sound format, movie size, controller and
// phoneme track dialogs and compares what is left behind. A test fills in the project or scene,
// queues its actions with Script, and then calls the dialog's Run function, which plays them and
// returns DIALOG_OK or DIALOG_CANCEL. The script has to be queued before that call. Afterwards the
// test reads the boxes raised, the control states at opening and closing, and the stored values.
// Boxes add up over the runs of one test, so tables compare counts. The first test runs no dialog
// and looks up the templates by control number.
class SceneDialogs : public DialogScriptTest {
protected:
    // The base fixture is set up first, since the tests rely on its script state. The object goes
    // into the project before the scene is built on that project, so elements made from face refer
    // to an object the project already lists.
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        face = new Object("face");
        project.objects.Insert(face);
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
    }
    void TearDown() override
    {
        // The scene holds a pointer to the project, so it goes while the project and the base
        // fixture's state still exist.
        scene.reset();
        DialogScriptTest::TearDown();
    }
    // Gives an empty text when no box was raised, because back() on an empty vector is undefined.
    std::string LastMessage() { return Boxes().empty() ? "" : Boxes().back().text; }
    // Switches undo on for the scene and makes its list on the first call; a later call returns
    // the same list. The reference is good for as long as the scene keeps that list, so it must
    // not be used after TearDown.
    UndoList& Recording()
    {
        scene->undoEnabled = true;
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        return *scene->undoList;
    }

    // Declared before the scene, so that it is destroyed after it.
    Project project;
    // A plain pointer to the object handed to project.objects; the fixture does not delete it.
    Object* face = nullptr;
    std::unique_ptr<Scene> scene;
};

} // namespace

TEST_F(SceneDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    // One dialog template by its resource name, with the control numbers that must be found in it.
    // Control 1, the OK button, is left out of the lists because the loop looks for it in each
    // template.
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    // A control added to one of these dialogs needs its number here too, or its absence from the
    // template goes unnoticed by this test.
    const std::vector<Template> templates = {
        {"EditEnvironment", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1031, 1032, 1033, 1034,
                             1062, 1063, 1064, 1065, 1088, 1089, 1090, 1091, 1103, 1104, 2, 3}},
        {"EditLighting", {1000, 1001, 1002, 1003, 1031, 2, 3}},
        {"EditMovieImageSize", {1000, 1001, 1002, 1003, 1004, 1031, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1069,
                                1070, 1071, 1088, 1096, 1097, 2, 3}},
        {"EditSoundSpec", {1000, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1069, 1070, 1071, 1072, 2, 3}},
        {"EditController", {1054, 1055, 1062, 1063, 1064, 1065, 1088, 1089, 2, 3}},
        {"EDITADDPHONEMETRACK", {1079, 1054, 1088, 1089, 2, 3}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        // Stops the test when a template is missing, as found is used right after. The lookups
        // below are EXPECTs, so one run reports the missing controls of a template together.
        ASSERT_NE(found, nullptr) << t.name;
        EXPECT_NE(found->Find(1), nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

// The refusals of OK, in the order the fields are read; the fog fields are
// read only while fog is on, and a fog percentage out of range is clamped.
TEST_F(SceneDialogs, EnvironmentRefusesInOrderAndStoresOnOk)
{
    // Fog starts off so that the first OK gets as far as the shadow bias without reading the fog
    // fields. The script checks 1032 afterwards, and from then on start, end and percentage are
    // read as well.
    scene->fogOn = false;
    scene->background.imageFile = "old.png";
    // A kind chosen first: choosing one shows the held values again.
    Script({DialogAction::SetCheck(1064), DialogAction::TypeText(1003, "0.02"), DialogAction::PressButton(1),
            DialogAction::TypeText(1003, "0.002"), DialogAction::SetCheck(1032),
            DialogAction::TypeText(1000, "900"), DialogAction::TypeText(1001, "800"), DialogAction::PressButton(1),
            DialogAction::TypeText(1000, "100"), DialogAction::TypeText(1002, "150"),
            DialogAction::TypeText(1005, "10"), DialogAction::TypeText(1006, "-10"),
            DialogAction::PressButton(1), DialogAction::TypeText(1005, "-300"), DialogAction::TypeText(1006, "300"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunEnvironmentDialog(scene.get()), DIALOG_OK);
    ExpectScriptDone();
    // Four presses of OK give three refusals: bias 0.02 is above 0.01, fog start 900 is beyond end
    // 800, and left angle 10 is right of -10. The fourth finds 0.002, 100 to 800 and -300 to 300
    // and closes the dialog.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"shadow bias: out of range: 0 to 0.01",
                                                    "Fog start must be less that fog end.",
                                                    "Left angle must be less that right angle"}));
    // The 150 typed was cut to 100 and written back into the field, without a box.
    EXPECT_EQ(Closed(1002), "100");
    EXPECT_TRUE(scene->fogOn);
    EXPECT_FLOAT_EQ(scene->fogStart, 100.0f);
    EXPECT_EQ(scene->fogPercent, 100);
    EXPECT_FLOAT_EQ(scene->shadowBias, 0.002f);
    EXPECT_TRUE(scene->background.panorama);
    // -300 to 300 spans 600 degrees, more than a turn, so it shrinks to 360 degrees about its
    // middle, 0.
    EXPECT_FLOAT_EQ(scene->background.longitudeMin, -180.0f);  // recentred to one turn
    EXPECT_FLOAT_EQ(scene->background.longitudeMax, 180.0f);
    // Choosing the panorama without loading a picture leaves the file name the scene had.
    EXPECT_EQ(scene->background.imageFile, "old.png");
}

// Cancel stores nothing, but the clip distances set through Advanced stay.
TEST_F(SceneDialogs, EnvironmentCancelKeepsTheSceneButNotItsClipDistances)
{
    // Button 1091 opens a second dialog on top, so the next two texts and the first press of 1 go
    // to that one, where 1000 and 1001 are the clip distances. The final press of 2 cancels the
    // environment dialog itself.
    Script({DialogAction::SetCheck(1065), DialogAction::TypeText(1009, " sky "), DialogAction::PressButton(1091),
            DialogAction::TypeText(1000, "5"), DialogAction::TypeText(1001, "5000"), DialogAction::PressButton(1),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunEnvironmentDialog(scene.get()), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_FALSE(scene->background.cubeMap);
    EXPECT_TRUE(scene->clipPlanesSet);
    EXPECT_FLOAT_EQ(scene->nearPlane, 5.0f);

    // The same cube map choice, this time ended with OK. The blanks around the name are stripped
    // before it is stored, and the scene is marked as still having to look the map up.
    Script({DialogAction::SetCheck(1065), DialogAction::TypeText(1009, " sky "), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEnvironmentDialog(scene.get()), DIALOG_OK);
    EXPECT_TRUE(scene->background.cubeMap);
    EXPECT_EQ(scene->background.cubeMapName, "sky");
    EXPECT_TRUE(scene->background.cubeMapPending);
}

// The colour buttons pick through the colour editor: the swatch shows the
// colour at once, Reset keeps it, OK stores it. With fog off, OK reads none
// of the fog fields (malformed text and all) and keeps the scene's fog values,
// but stores the fog colour; the fog's button is enabled with the fog.
TEST_F(SceneDialogs, EnvironmentColourButtonsAndFogOff)
{
    // The fog values differ from what the script types or unchecks later, so a field read by
    // mistake would show up in the checks at the end.
    scene->fogOn = false;
    scene->fogStart = 120.0f;
    scene->fogEnd = 900.0f;
    scene->fogPercent = 40;
    scene->fogRadial = true;
    scene->backgroundColour = 0x000000;
    scene->fogColour = 0x000000;
    // Reads the pixel at the centre of a swatch, away from its border. Without a drawing context
    // it gives 0xFFFFFFFF, which matches no colour expected here, so a missing swatch fails the
    // test.
    auto middle = [](plat::Dialog& d, int id) {
        plat::DrawingContext* dc = plat::GetWindowContext(d.ControlWindow(id));
        return dc ? dc->GetPixel(dc->Width() / 2, dc->Height() / 2) : 0xFFFFFFFFu;
    };
    // Each starts at a value the checks below reject, so a script step that did not run cannot
    // pass for a right result.
    uint32_t background = 0, afterReset = 0;
    bool fogButtonAtOpen = true, fogButtonOn = false;
    // After button 1088 or 1089 the actions go to the colour editor until its OK, and
    // FocusOn(1008) leaves the field just typed into. Fog is switched on midway because 1089 is
    // disabled without it. The bad texts go in while the fog fields are live, and fog is switched
    // off again just before the last OK.
    Script({DialogAction::Run([&](plat::Dialog& d) { fogButtonAtOpen = d.IsEnabled(1089); }),
            DialogAction::PressButton(1088), DialogAction::TypeText(1010, "255"), DialogAction::FocusOn(1008),
            DialogAction::PressButton(1), DialogAction::Run([&](plat::Dialog& d) { background = middle(d, 1103); }),
            DialogAction::PressButton(3), DialogAction::Run([&](plat::Dialog& d) { afterReset = middle(d, 1103); }),
            DialogAction::SetCheck(1032), DialogAction::Run([&](plat::Dialog& d) { fogButtonOn = d.IsEnabled(1089); }),
            DialogAction::PressButton(1089), DialogAction::TypeText(1009, "64"), DialogAction::FocusOn(1008),
            DialogAction::PressButton(1), DialogAction::TypeText(1000, "abc"), DialogAction::TypeText(1001, "x"),
            DialogAction::TypeText(1002, "?"), DialogAction::SetCheck(1033, false),
            DialogAction::SetCheck(1032, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEnvironmentDialog(scene.get()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(fogButtonAtOpen);
    EXPECT_TRUE(fogButtonOn);
    EXPECT_EQ(background, 0xFF0000u);
    EXPECT_EQ(afterReset, 0xFF0000u) << "Reset keeps a colour picked";
    // 255 typed into the editor's field 1010 lands in the top of the three colour bytes, 0xFF0000.
    // For the fog, 64 typed into 1009 is 0x40 in the middle byte, 0x004000.
    EXPECT_EQ(scene->backgroundColour, 0xFF0000u);
    EXPECT_EQ(scene->fogColour, 0x004000u);
    EXPECT_FALSE(scene->fogOn);
    EXPECT_FLOAT_EQ(scene->fogStart, 120.0f);
    EXPECT_FLOAT_EQ(scene->fogEnd, 900.0f);
    EXPECT_EQ(scene->fogPercent, 40);
    EXPECT_TRUE(scene->fogRadial);
}

// The remaining checks of the environment's OK, each with its message, and
// what an accepted one stores.
TEST_F(SceneDialogs, EnvironmentChecksTable)
{
    // A case with a message expects a refusal and has no check. A case without one must supply a
    // check, because the loop calls it and calling an empty std::function throws.
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
        const char* message;
        std::function<void()> check;
    };
    // Gives the scene the name that the last case types again, so that case really stores an
    // unchanged cube map.
    scene->background.cubeMap = true;
    scene->background.cubeMapName = "sky";
    const std::vector<Case> cases = {
        {"fog start 0.005", {DialogAction::SetCheck(1032), DialogAction::TypeText(1000, "0.005")},
         "fog start: out of range: 0.01 to 1e+06", nullptr},
        {"fog start = end", {DialogAction::SetCheck(1032), DialogAction::TypeText(1000, "500"),
                             DialogAction::TypeText(1001, "500")},
         "Fog start must be less that fog end.", nullptr},
        {"panorama -350 to 100",
         {DialogAction::SetCheck(1064), DialogAction::TypeText(1005, "-350"), DialogAction::TypeText(1006, "100")},
         nullptr,
         [this] {
             // -350 to 100 spans 450 degrees about -125, and 180 to either side of that gives -305
             // and 55.
             EXPECT_FLOAT_EQ(scene->background.longitudeMin, -305.0f);
             EXPECT_FLOAT_EQ(scene->background.longitudeMax, 55.0f);
         }},
        {"panorama -190.5 to 181",
         {DialogAction::SetCheck(1064), DialogAction::TypeText(1005, "-190.5"), DialogAction::TypeText(1006, "181")},
         nullptr,
         [this] {
             // -190.5 to 181 spans 371.5 degrees about -4.75, but the stored range is centred on
             // the whole degree -4: -4 - 180 = -184 and -4 + 180 = 176. Centring on the exact
             // middle would give -184.75 and 175.25.
             EXPECT_FLOAT_EQ(scene->background.longitudeMin, -184.0f);
             EXPECT_FLOAT_EQ(scene->background.longitudeMax, 176.0f);
         }},
        {"the same cube map again", {DialogAction::SetCheck(1065), DialogAction::TypeText(1009, "sky")}, nullptr,
         [this] {
             EXPECT_EQ(scene->background.cubeMapName, "sky");
             EXPECT_TRUE(scene->background.cubeMapPending) << "looked up again all the same";
         }},
    };
    // The scene is not rebuilt between cases, so an accepted case leaves its background for the
    // next one. The cases therefore set the kind they test themselves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each run, so that a true value afterwards comes from this run's OK.
        scene->background.cubeMapPending = false;
        const size_t boxes = Boxes().size();
        std::vector<DialogAction> script = c.actions;
        script.push_back(DialogAction::PressButton(1));
        // A refusal leaves the dialog open, so the script needs a Cancel to end it; an accepted OK
        // has already closed it.
        if (c.message) script.push_back(DialogAction::PressButton(2));
        Script(script);
        const int result = RunEnvironmentDialog(scene.get());
        ExpectScriptDone();
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            // An ASSERT, because the next line takes the last box and needs one to be there.
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(Boxes().size(), boxes);
            c.check();
        }
    }
}

// An image loaded and then not handed on (Cancel, or OK with another kind)
// is freed with the dialog; LeakSanitizer would report it otherwise.
TEST_F(SceneDialogs, EnvironmentImageLoadedButNotTakenIsFreed)
{
    // Static, so that the picker lambda below can use it without a capture.
    static std::string path;
    path = testing::TempDir() + "environment_load.bmp";
    TBBitmap24 image(4, 4);
    // Checked before the picker is replaced, so a failed write leaves the test with the real
    // picker still in place.
    ASSERT_TRUE(WriteFileBMP(image, path, 0.0f));
    const ImageFilePicker savedPicker = ImageChooserPickFile;
    // Stands in for the file chooser and returns the path at once, so that the load button can run
    // without a window to answer.
    ImageChooserPickFile = [](const char*, const char*, const char*, int32_t*) { return path; };
    // 2 ends with Cancel and 1 with OK. The same numbers serve as the button to press and as the
    // result to expect.
    for (int ending : {2, 1}) {
        SCOPED_TRACE(ending);
        // Chooses the image kind, loads the file with 1090, then moves to kind 1062. With OK the
        // loaded image is thus no longer the chosen background, and with Cancel it is dropped in
        // any case.
        Script({DialogAction::SetCheck(1063), DialogAction::PressButton(1090), DialogAction::SetCheck(1062),
                DialogAction::PressButton(ending)});
        EXPECT_EQ(RunEnvironmentDialog(scene.get()), ending);
        ExpectScriptDone();
        // The path in the field shows that the load took place; without it the test would have no
        // image to free.
        EXPECT_EQ(Closed(1004), path);
        EXPECT_EQ(scene->background.imageFile, "");
    }
    // The picker is a global, so later tests would get this path if it were not put back.
    ImageChooserPickFile = savedPicker;
    std::remove(path.c_str());
}

// OK writes both lighting records; a refused field keeps the dialog open with
// nothing stored; Cancel stores nothing.
TEST_F(SceneDialogs, LightingStoresOnOkOnly)
{
    // The 11 is refused and the dialog stays open for 0.5. Unchecking 1031 gives the scene its own
    // levels, which enables field 1002 for the 2 typed next; the Run step checks that before the
    // typing.
    Script({DialogAction::TypeText(1001, "11"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "0.5"), DialogAction::SetCheck(1031, false),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_TRUE(d.IsEnabled(1002)); }),
            DialogAction::TypeText(1002, "2"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunLightingDialog(&project, scene.get()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1000), "1");
    EXPECT_EQ(Opened(1001), "0.200");
    EXPECT_EQ(Shown().Opened(1002)->enabled, false);  // the scene uses the project's levels
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "project ambienty: out of range: 0 to 10");
    // One OK fills two records: field 1001 goes to the project's lighting, field 1002 to the
    // scene's.
    EXPECT_FLOAT_EQ(project.lighting.ambientIntensity, 0.5f);
    EXPECT_FLOAT_EQ(scene->lighting.lightLevel, 2.0f);
    EXPECT_FALSE(scene->lighting.useProjectDefault);

    // A second run on the values just stored. The 3 typed must not reach the project, whose
    // intensity is still the 1 it opened with.
    Script({DialogAction::TypeText(1000, "3"), DialogAction::PressButton(2)});
    EXPECT_EQ(RunLightingDialog(&project, scene.get()), DIALOG_CANCEL);
    EXPECT_FLOAT_EQ(project.lighting.intensity, 1.0f);
}

// The intensities' upper bound: 10 is taken, 10.5 refused with the label.
TEST_F(SceneDialogs, LightingBoundIsTen)
{
    Script({DialogAction::TypeText(1000, "10.5"), DialogAction::PressButton(1), DialogAction::TypeText(1000, "10"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunLightingDialog(&project, scene.get()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"project intensity: out of range: 0 to 10"});
    EXPECT_FLOAT_EQ(project.lighting.intensity, 10.0f);
}

// Runs the format dialog through both of its entry functions. OK on an untouched dialog reports no
// change, and a changed rate, channel count and sample size are stored together with the change
// reported.
TEST_F(SceneDialogs, SoundFormatAppliesOnlyAChange)
{
    project.channels = 1;
    project.bitsPerSample = 16;
    project.sampleRate = 22050;
    // Starts true, so that the false expected below has to be written by the dialog.
    bool changed = true;
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditSoundSpecDialog(&project, &changed), DIALOG_OK);
    EXPECT_FALSE(changed);
    EXPECT_EQ(Shown().Opened(1063)->check, 1);
    // The rate field is disabled when 22050 comes up, which is why the next script checks 1068
    // before typing into 1000.
    EXPECT_EQ(Shown().Opened(1000)->enabled, false);

    // A listed rate typed into "Other" moves to its radio; 5000 is limited.
    Script({DialogAction::SetCheck(1068), DialogAction::FocusOn(1000), DialogAction::TypeText(1000, "44100"),
            DialogAction::FocusOn(1070),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetCheck(1066), 1); }),
            DialogAction::SetCheck(1068), DialogAction::FocusOn(1000), DialogAction::TypeText(1000, "5000"),
            DialogAction::FocusOn(1070),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), "8000"); }),
            DialogAction::SetCheck(1070), DialogAction::SetCheck(1071), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSoundSettingsDialog(&project, &changed), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_TRUE(changed);
    // The 5000 typed was raised to 8000 when the field lost the focus, and OK stores the raised
    // value.
    EXPECT_EQ(project.sampleRate, 8000);
    EXPECT_EQ(project.channels, 2);
    EXPECT_EQ(project.bitsPerSample, 8);
}

// The sound format's two checks on the "Other" rate: leaving the field
// with no number says so and keeps the focus there; OK (Enter, the field
// still focused) with no number keeps the dialog open on the field without
// a word.
TEST_F(SceneDialogs, SoundFormatRateChecksKeepTheFocusOnTheField)
{
    project.sampleRate = 22050;
    // 0 is not the number of the rate field, so a callback that did not run fails the comparison
    // with 1000.
    int focusedAfterLeaving = 0, focusedAfterOk = 0;
    // Moving to 1070 with "abc" in the field raises the box and puts the focus back. Enter then
    // acts as OK while the same text is still there, and Escape ends the run, since neither
    // attempt closed the dialog.
    Script({DialogAction::SetCheck(1068), DialogAction::FocusOn(1000), DialogAction::TypeText(1000, "abc"),
            DialogAction::FocusOn(1070), While([&] { focusedAfterLeaving = FocusedId(); }),
            DialogAction::PressEnter(), While([&] { focusedAfterOk = FocusedId(); }), DialogAction::PressEscape()});
    bool changed = true;
    EXPECT_EQ(RunEditSoundSpecDialog(&project, &changed), DIALOG_CANCEL);
    ExpectScriptDone();
    // One message for two failed attempts: leaving the field reports the bad number, Enter does
    // not.
    EXPECT_EQ(Messages(), std::vector<std::string>{"sample rate: invalid number"});
    EXPECT_EQ(focusedAfterLeaving, 1000);
    EXPECT_EQ(focusedAfterOk, 1000);
    EXPECT_FALSE(changed);
    EXPECT_EQ(project.sampleRate, 22050);
}

// Width and rate are treated differently on OK: a width of 10 is raised to 16 without a box, while
// a rate of 61 is refused and the dialog waits for another.
TEST_F(SceneDialogs, MovieImageSizeClampsAndChecksTheRate)
{
    project.film.width = 400;
    project.film.height = 300;
    // Not one of the listed rates, so the dialog has to open with the free rate chosen and 15 in
    // its field.
    project.frameRate = 15;
    Script({DialogAction::TypeText(1000, "10"), DialogAction::TypeText(1004, "61"), DialogAction::PressButton(1),
            DialogAction::TypeText(1004, "12"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunMovieImageSizeDialog(&project), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Shown().Opened(1071)->check, 1);  // 15 is no listed rate
    EXPECT_EQ(Opened(1004), "15");
    EXPECT_EQ(Messages(), std::vector<std::string>{"frame rate must be between 1 and 60"});
    EXPECT_EQ(project.film.width, 16);
    EXPECT_EQ(project.frameRate, 12);
}

// The movie image size: a preset chooses its aspect, a new width moves the
// height through a fixed aspect or the aspect through a free one, a width
// below the smallest is written back as it, and the frame rate's refusals
// keep the dialog open. "Set As Default" writes the program's defaults.
TEST_F(SceneDialogs, MovieImageSizeAspectsAndRates)
{
    using A = DialogAction;
    // As in the environment table, a message stands for a refusal, and a case without one needs a
    // check to call.
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
        const char* message;
        std::function<void()> check;
    };
    // The "set as default" case writes to this global, so it is copied here and put back after the
    // loop.
    const ProjectSettingValues savedDefaults = ProjectSettings;
    // FocusOn after a typed size makes the field lose the focus, which is when the other fields
    // are worked out. At 4:3 a width of 800 gives 800 * 3 / 4 = 600.
    const std::vector<Case> cases = {
        {"1920x1080", {A::PressButton(1096), A::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetCheck(1063), 1); })},
         nullptr,
         [this] {
             EXPECT_EQ(project.film.width, 1920);
             EXPECT_EQ(project.film.height, 1080);
             EXPECT_FLOAT_EQ(project.film.aspectX, 16.0f);
             EXPECT_FLOAT_EQ(project.film.aspectY, 9.0f);
         }},
        {"800 at 4:3",
         {A::TypeText(1000, "800"), A::FocusOn(1001),
          A::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1001), "600"); })},
         nullptr, [this] { EXPECT_EQ(project.film.height, 600); }},
        {"width 10", {A::TypeText(1000, "10"), A::FocusOn(1001),
                      A::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), "16"); })},
         nullptr, [this] { EXPECT_EQ(project.film.width, 16); }},
        {"automatic", {A::SetCheck(1067), A::TypeText(1000, "600"), A::FocusOn(1001)}, nullptr,
         [this] {
             // The aspect is free here, so the new width of 600 leaves the height at 300 and the
             // aspect follows as 600 / 300 = 2.
             EXPECT_FALSE(project.film.aspectSet);
             EXPECT_EQ(project.film.height, 300);
             EXPECT_FLOAT_EQ(project.film.aspectX / project.film.aspectY, 2.0f);
         }},
        {"other aspect 2:1", {A::SetCheck(1066), A::TypeText(1002, "2"), A::TypeText(1003, "1"), A::FocusOn(1000)}, nullptr,
         [this] {
             // The aspect typed is held fixed and the height follows the unchanged width: 400 * 1
             // / 2 = 200.
             EXPECT_TRUE(project.film.aspectSet && project.film.lock);
             EXPECT_EQ(project.film.height, 200);
         }},
        {"rate abc", {A::SetCheck(1071), A::TypeText(1004, "abc")}, "frame rate: malformed number", nullptr},
        {"rate 61", {A::SetCheck(1071), A::TypeText(1004, "61")}, "frame rate must be between 1 and 60", nullptr},
        {"set as default", {A::SetCheck(1068), A::SetCheck(1031, false), A::PressButton(1097)}, nullptr,
         [this] {
             // Button 1097 writes the chosen rate and the cleared 1031 to the defaults. The OK
             // added by the loop then stores the same rate in the project.
             EXPECT_EQ(ProjectSettings.frameRate, 24);
             EXPECT_FALSE(ProjectSettings.limitPlayback);
             EXPECT_EQ(project.frameRate, 24);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from 400 by 300 at 4:3 and 30 frames a second. The sums above
        // depend on this, and an accepted size would otherwise carry over into the next case.
        project.film = RenderImageSize{400, 300, 4.0f, 3.0f, true, false};
        project.frameRate = 30;
        const size_t boxes = Boxes().size();
        std::vector<DialogAction> script = c.actions;
        script.push_back(A::PressButton(1));
        if (c.message) script.push_back(A::PressButton(2));
        Script(script);
        const int result = RunMovieImageSizeDialog(&project);
        ExpectScriptDone();
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
            // The refused rate must not reach the project, which keeps the 30 set before the run.
            EXPECT_EQ(project.frameRate, 30);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(Boxes().size(), boxes);
            c.check();
        }
    }
    ProjectSettings = savedDefaults;
}

// "world" heads the element list; OK hands back the element shown last.
TEST_F(SceneDialogs, ControllerDialogListsTheElementsAndTheirControllers)
{
    EObject* box = scene->AddObjectElement(face);
    box->NewUserController("glow", CT_FLOAT);
    // Null on the way in, which makes the dialog open on "world".
    Element* shown = nullptr;
    std::vector<std::string> rows;
    // The rows are copied out while the dialog is open, because its list cannot be read after the
    // run. Row 0 is "face", so selecting it moves from "world" to the element that has the
    // controller.
    Script({DialogAction::Run([&](plat::Dialog& d) {
                for (int r = 0; r < d.RowCount(1054); r++) {
                    std::string text;
                    d.GetRow(1054, r, &text);
                    rows.push_back(text);
                }
                EXPECT_EQ(d.GetSelection(1054), d.FindRowExact(1054, -1, "world"));
                EXPECT_FALSE(d.IsEnabled(1089));  // "world" has no controller
            }),
            DialogAction::Select(1054, 0),
            DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(d.RowCount(1055), 1);
                EXPECT_TRUE(d.IsEnabled(1089));
                EXPECT_EQ(d.GetCheck(1062), 1);  // a float
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunControllersDialog(scene.get(), &shown), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{"face", "world"}));
    EXPECT_EQ(shown, box);
}

// Each track added or deleted is its own undo step at once; Cancel keeps it.
TEST_F(SceneDialogs, PhonemeTrackAddAndDeleteAreStepsOfTheirOwn)
{
    EObject* box = scene->AddObjectElement(face);
    // Recording has to be on before the dialog runs, or the added track would leave no step to
    // undo.
    UndoList& undo = Recording();
    // The two buttons are opposites: 1088 adds and is enabled without a track, 1089 deletes and is
    // enabled with one. The second Run step sees them swapped right after the add.
    Script({DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_TRUE(d.IsEnabled(1088));
                EXPECT_FALSE(d.IsEnabled(1089));
            }),
            DialogAction::PressButton(1088),
            DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_FALSE(d.IsEnabled(1088));
                EXPECT_TRUE(d.IsEnabled(1089));
            }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunAddPhonemeTrackDialog(&project, scene.get(), box), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(box->hasPhonemeTrack);
    EXPECT_NE(scene->FindLipSyncEntry(box), nullptr);
    // The step exists although the dialog was cancelled. Undo and Redo take the track away and
    // bring it back, which leaves one for the next run to delete.
    ASSERT_TRUE(undo.Undo(&project));
    EXPECT_FALSE(box->hasPhonemeTrack);
    ASSERT_TRUE(undo.Redo(&project));
    EXPECT_TRUE(box->hasPhonemeTrack);

    Answer(1);
    Script({DialogAction::PressButton(1089), DialogAction::PressButton(1)});
    EXPECT_EQ(RunAddPhonemeTrackDialog(&project, scene.get(), box), DIALOG_OK);
    EXPECT_FALSE(box->hasPhonemeTrack);
    EXPECT_EQ(scene->FindLipSyncEntry(box), nullptr);
    // Brings the track back with a single Undo, so the deletion is a step separate from the
    // earlier add.
    ASSERT_TRUE(undo.Undo(&project));
    EXPECT_TRUE(box->hasPhonemeTrack);

    // No element chosen: OK refuses.
    Script({DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunAddPhonemeTrackDialog(&project, scene.get(), nullptr), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Please select a sound");
}

// New makes a channel's controller (scale keyed at 1.0) or a float user
// controller whose type can change; each change is recorded in the caller's
// step, so that undoing it takes all back, the deletion too.
TEST_F(SceneDialogs, ControllerNewTypeAndDeleteAreRecorded)
{
    EObject* box = scene->AddObjectElement(face);
    UndoList& undo = Recording();
    // The caller opens the step and the dialog's changes go into it. It must stay open until the
    // dialog has returned, and End below closes it.
    undo.Begin("edit controllers");
    Element* shown = box;
    // Button 1088 asks for a name in a dialog of its own, where 1000 is the name and 1 its OK. The
    // second "scale" is refused with a box and adds nothing, so the script presses 1088 afresh for
    // "glow".
    Script({DialogAction::PressButton(1088), DialogAction::TypeText(1000, "scale"), DialogAction::PressButton(1),
            DialogAction::PressButton(1088), DialogAction::TypeText(1000, "scale"), DialogAction::PressButton(1),
            DialogAction::PressButton(1088), DialogAction::TypeText(1000, "glow"), DialogAction::PressButton(1),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_TRUE(d.IsEnabled(1063)); }),
            DialogAction::SetCheck(1063),  // Point
            DialogAction::PressButton(1089),  // deletes "glow", the one shown
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunControllersDialog(scene.get(), &shown), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Controller already exists\n\nscale",
                                                    "Are you sure you want to delete:\n\nglow"}));
    Controller* scale = box->FindController("scale");
    ASSERT_NE(scale, nullptr);
    float value = 0.0f;
    Point3 point;
    // Accepts either kind of value: if the controller gives no float at frame 0, it is read as a
    // point and its x compared instead.
    EXPECT_TRUE(scale->GetFloatValue(0, value) ? value == 1.0f : scale->GetPointValue(0, point) && point.x == 1.0f);
    EXPECT_EQ(box->FindController("glow"), nullptr);
    ASSERT_TRUE(undo.End());
    ASSERT_TRUE(undo.Undo(&project));
    // One Undo takes back the whole step, so the element is left with no controller, "scale"
    // included.
    EXPECT_EQ(box->controllers, nullptr);
}

// A new user controller starts as a float, and checking 1065 turns it into a rotation. It is
// looked up by name after the run, so the test holds no pointer from before the change.
TEST_F(SceneDialogs, ControllerTypeChangeMakesAnEmptyControllerOfTheType)
{
    EObject* box = scene->AddObjectElement(face);
    Element* shown = box;
    Script({DialogAction::PressButton(1088), DialogAction::TypeText(1000, "glow"), DialogAction::PressButton(1),
            DialogAction::SetCheck(1065), DialogAction::PressButton(1)});
    EXPECT_EQ(RunControllersDialog(scene.get(), &shown), DIALOG_OK);
    ASSERT_NE(box->FindController("glow"), nullptr);
    EXPECT_EQ(box->FindController("glow")->channelType, CT_ROTATION);
}
