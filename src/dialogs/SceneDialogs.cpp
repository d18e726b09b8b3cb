/*
 * Runs the scene editor's dialogs for the environment, lighting, film size and frame rate, sound
 * format and controllers. The first four work on copies: constructor or launcher fills the held
 * values, Fill or Refresh shows them, Read checks the fields and takes them over, and the values
 * go to the scene or project once LaunchDialog answers OK. Controller edits instead change the
 * element as each button is pressed and are recorded for undo if the scene provides a recording
 * list. The clip distances and the film dialog's default button also take effect at once.
 */
#include "dialogs/SceneDialogs.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/tracks/ChannelValue.h"
#include "anim/tracks/Controller.h"
#include "app/DialogRunner.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/SoundDialogs.h"
#include "dialogs/TextureDialogs.h"
#include "dialogs/NameDialogs.h"
#include "foundation/Messages.h"
#include "foundation/Strings.h"
#include "model/Bitmap.h"
#include "model/Project.h"
#include "model/TextureObject.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// ---- Environment ----

namespace {

// The controls the fog switch enables, its colour button among them.
constexpr int kFogControls[] = {1000, 1001, 1002, 1089, 1033};
// The buttons that pick the background and the fog colour.
constexpr int kPickBackgroundColour = 1088, kPickFogColour = 1089;

} // namespace

// Copies the scene's values, so that nothing reaches the scene before Store. The opening names are
// kept beside the working ones: Reset brings them back, and Store compares with them to see
// whether a name changed. A null scene leaves the members at their defaults.
EnvironmentDialog::EnvironmentDialog(Scene* scene) : BaseDialog("EditEnvironment"), scene(scene)
{
    SetPositionGroup(theDialogPositions.general);
    if (!scene) return;
    backgroundColour = scene->backgroundColour;
    fogColour = scene->fogColour;
    fogPercent = scene->fogPercent;
    fogStart = scene->fogStart;
    fogEnd = scene->fogEnd;
    fogOn = scene->fogOn;
    fogRadial = scene->fogRadial;
    groundGrid = scene->groundGrid;
    shadowBias = scene->shadowBias;
    const SceneBackground& b = scene->background;
    image = b.image;
    panorama = b.panorama;
    cubeMap = b.cubeMap;
    lambert = b.lambert;
    left = b.longitudeMin;
    right = b.longitudeMax;
    low = b.latitudeMin;
    high = b.latitudeMax;
    openingImageName = imageName = b.imageFile;
    openingCubeMapName = cubeMapName = b.cubeMapName;
}

EnvironmentDialog::~EnvironmentDialog() = default;

void EnvironmentDialog::DrawSwatches() const
{
    auto draw = [this](int control, uint32_t c) {
        DrawControlFrame(control, true);
        DrawColorSwatch(control, c);
    };
    draw(1103, backgroundColour);
    draw(1104, fogColour);
}

// Writes the held values into the controls, replacing anything typed but not yet read, and enables
// the controls that the chosen kind uses. While opening, the swatches are left to the paint event.
void EnvironmentDialog::Refresh(bool opening) const
{
    SetCheck(1031, groundGrid);
    SetCheck(1032, fogOn);
    SetCheck(1033, fogRadial);
    SetFloatText(1000, 0, 0, fogStart);
    SetFloatText(1001, 0, 0, fogEnd);
    SetIntText(1002, fogPercent);
    SetFloatText(1003, 4, 0, shadowBias);
    SetControlText(1004, imageName.c_str());
    SetFloatText(1005, 1, 0, left);
    SetFloatText(1006, 1, 0, right);
    SetFloatText(1007, 1, 0, low);
    SetFloatText(1008, 1, 0, high);
    SetControlText(1009, cubeMapName.c_str());
    for (int id : kFogControls) EnableControl(id, fogOn);
    // Image and panorama share the name field and the button that loads a file; only the panorama
    // has angles and box 1034.
    EnableControl(1004, image || panorama);
    EnableControl(1090, image || panorama);
    for (int id : {1005, 1006, 1007, 1008, 1034}) EnableControl(id, panorama);
    SetCheck(1034, lambert);
    EnableControl(1009, cubeMap);
    // One radio is checked even if several flags are set: panorama goes before image, image before
    // cube map, and 1062 stands for none of them.
    const int kind = panorama ? 1064 : image ? 1063 : cubeMap ? 1065 : 1062;
    for (int id = 1062; id <= 1065; id++) SetCheck(id, id == kind);
    if (!opening) DrawSwatches();
}

// Checks the fields in order and stops at the first that fails. Everything goes into locals first
// and reaches the members only after the last check, so a refused OK leaves the held values as
// they were.
bool EnvironmentDialog::Read()
{
    // 1. The fog, read only while it is on.
    const bool on = IsChecked(1032);
    // With the fog off these keep the held values, and whatever stands in the fog fields is
    // neither checked nor taken over.
    double start = fogStart, end = fogEnd;
    int32_t percent = fogPercent;
    if (on) {
        if (ReadFloatChecked(1000, &start, true, "fog start", 0.01f, 1000000.0f) != 0) return false;
        if (ReadFloatChecked(1001, &end, true, "fog end", 0.01f, 1000000.0f) != 0) return false;
        if (start >= end) {
            ShowMessage("Fog start must be less that fog end.");
            return false;
        }
        // A number out of range is clamped and shown clamped, not refused.
        if (ReadIntegerInRange(1002, &percent, 0, 100) < 0) {
            ShowMessage("Max percent must be an integer between 0 and 100.");
            return false;
        }
    }
    // 2. - 5. The kind and what it uses.
    const bool readImage = IsChecked(1063), readPanorama = IsChecked(1064), readCubeMap = IsChecked(1065);
    std::string readImageName = imageName, readCubeMapName = cubeMapName;
    // A name is read only for the kind that uses it, so the other kind's held name survives a
    // change of kind.
    if (readImage || readPanorama) readImageName = TrimString(GetControlText(1004).c_str());
    double l = left, r = right, lo = low, hi = high;
    if (readPanorama) {
        if (ReadFloatChecked(1005, &l, true, "left angle", -360.0f, 360.0f) != 0) return false;
        if (ReadFloatChecked(1006, &r, true, "right angle", -360.0f, 360.0f) != 0) return false;
        if (l >= r) {
            ShowMessage("Left angle must be less that right angle");
            return false;
        }
        // More than a full turn is recentred to exactly one.
        if (r - l > 360.0) {
            // For -200 to 300 the middle is 50 and the result -130 to 230. The middle is cut to
            // whole degrees, so the new angles are whole numbers, and they still lie within the
            // -360 to 360 that the fields accept.
            const int32_t middle = static_cast<int32_t>((l + r) * 0.5);
            l = middle - 180.0;
            r = l + 360.0;
        }
        if (ReadFloatChecked(1007, &lo, true, "low angle", -90.0f, 90.0f) != 0) return false;
        if (ReadFloatChecked(1008, &hi, true, "high angle", -90.0f, 90.0f) != 0) return false;
    }
    if (readCubeMap) readCubeMapName = TrimString(GetControlText(1009).c_str());
    // 6. The shadow bias.
    double bias = shadowBias;
    if (ReadFloatChecked(1003, &bias, true, "shadow bias", 0.0f, 0.01f) != 0) return false;

    fogOn = on;
    if (on) {
        fogStart = static_cast<float>(start);
        fogEnd = static_cast<float>(end);
        fogPercent = percent;
        fogRadial = IsChecked(1033);
    }
    image = readImage;
    panorama = readPanorama;
    cubeMap = readCubeMap;
    imageName = readImageName;
    cubeMapName = readCubeMapName;
    if (readPanorama) {
        left = static_cast<float>(l);
        right = static_cast<float>(r);
        low = static_cast<float>(lo);
        high = static_cast<float>(hi);
        lambert = IsChecked(1034);
    }
    groundGrid = IsChecked(1031);
    shadowBias = static_cast<float>(bias);
    return true;
}

// Runs after the dialog has closed with OK, when Read has already checked the values, and needs a
// scene. Fog details are written only while the fog is on, so switching it off keeps the scene's
// earlier distances for later use.
void EnvironmentDialog::Store()
{
    scene->backgroundColour = backgroundColour;
    scene->fogColour = fogColour;
    scene->fogOn = fogOn;
    scene->groundGrid = groundGrid;
    scene->shadowBias = shadowBias;
    if (fogOn) {
        scene->fogStart = fogStart;
        scene->fogEnd = fogEnd;
        scene->fogPercent = fogPercent;
        scene->fogRadial = fogRadial;
    }
    // Values of a kind not chosen stay in the background untouched.
    SceneBackground& b = scene->background;
    b.image = image;
    b.panorama = panorama;
    b.cubeMap = cubeMap;
    if (image || panorama) {
        // The name is set only if it differs from the one at opening. A bitmap is held only after
        // LoadImage; its ownership passes to the background here, while one that no chosen kind
        // uses is released with the dialog.
        if (imageName != openingImageName) b.SetImageName(imageName.c_str());
        if (loadedImage) b.SetImage(std::move(loadedImage));
    }
    if (cubeMap) {
        if (cubeMapName != openingCubeMapName) b.SetCubeMapName(cubeMapName.c_str());
        // Set on each OK with a cube map chosen, even when the name has not changed.
        b.cubeMapPending = true;
    }
    if (panorama) {
        b.longitudeMin = left;
        b.longitudeMax = right;
        b.latitudeMin = low;
        b.latitudeMax = high;
        b.lambert = lambert;
    }
}

// Asks for a picture and holds it with its path until Store. When no picture comes back, the name
// and a bitmap loaded earlier stay as they are.
void EnvironmentDialog::LoadImage()
{
    std::string path;
    std::unique_ptr<TBBitmap24> read = ChooseImageFile(path);
    if (!read) return;
    imageName = path;
    SetControlText(1004, path.c_str());
    loadedImage = std::move(read);
}

// Accepts only a texture flagged as a cube map; another one is refused with a message and the held
// name stays. The dialog keeps the name and not the pointer, so it does not rely on the texture
// object afterwards.
void EnvironmentDialog::PickCubeMap()
{
    TextureObject* chosen = nullptr;
    if (RunGetTextureDialog(&chosen, true) != DIALOG_OK || !chosen) return;
    if (!chosen->cubeMap) {
        ShowMessage2("Must select a cubemap texture:", chosen->name.c_str());
        return;
    }
    cubeMapName = chosen->name;
    Refresh(false);
}

int32_t EnvironmentDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FocusControl(1000);
        Refresh(true);
        return 0;
    case WE_PAINT:
        DrawSwatches();
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case 1062:
        case 1063:
        case 1064:
        case 1065:
            // Setting all three flags from the same code clears the ones not chosen; 1062 clears
            // them all. The scene's own flags wait for Store.
            image = event->code == 1063;
            panorama = event->code == 1064;
            cubeMap = event->code == 1065;
            Refresh(false);
            return 0;
        case 1032:
            // The held flag changes only on OK.
            for (int id : kFogControls) EnableControl(id, IsChecked(1032));
            return 0;
        case kPickBackgroundColour:
        case kPickFogColour:
            // The colour dialog edits the held colour in place. Read does not touch the colours,
            // so they go from here straight to Store.
            if (RunColorDialog(event->code == kPickBackgroundColour ? &backgroundColour : &fogColour) == DIALOG_OK)
                DrawSwatches();
            return 0;
        case 1090:
            LoadImage();
            return 0;
        case 1091:
            // Distances confirmed there go into the scene at once; Store does not handle them, and
            // Cancel here does not take them back.
            RunEnvironmentDialogAdv(scene, nullptr);
            return 0;
        case 1092:
            PickCubeMap();
            return 0;
        case kOK:
            if (Read()) EndModalDialog(this, kOK);
            return 1;
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            imageName = openingImageName;
            cubeMapName = openingCubeMapName;
            // The bitmap belongs to the name just dropped. If it were kept, Store would put it
            // into the background under the opening name.
            loadedImage.reset();
            Refresh(false);
            return 1;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunEnvironmentDialog(Scene* scene)
{
    if (!scene) return DIALOG_CANCEL;
    EnvironmentDialog dialog(scene);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) dialog.Store();
    return result;
}

// Edits the scene's clip planes, or the project's when there is no scene. If both are given, the
// project is not used.
int RunEnvironmentDialogAdv(Scene* scene, Project* project)
{
    if (!scene) return RunEnvironmentDialogAdv(project);
    // The dialog holds the scene's own distances while it runs.
    EnvironmentDialogAdv dialog(nullptr);
    dialog.nearClip = scene->nearPlane;
    dialog.farClip = scene->farPlane;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    scene->nearPlane = dialog.nearClip;
    scene->farPlane = dialog.farClip;
    // Raised on each OK, also when neither distance was altered.
    scene->clipPlanesSet = true;
    return result;
}

// ---- Lighting ----

LightingDialog::LightingDialog(Project* project, Scene* scene)
    : BaseDialog("EditLighting"), project(project), scene(scene)
{
    SetPositionGroup(theDialogPositions.general);
    if (project) {
        projectIntensity = project->lighting.intensity;
        projectAmbient = project->lighting.ambientIntensity;
    }
    if (scene) {
        sceneIntensity = scene->lighting.lightLevel;
        sceneAmbient = scene->lighting.ambientLevel;
        useProject = scene->lighting.useProjectDefault;
    }
}

// The scene's own pair stays visible but disabled while the project's lighting is used.
void LightingDialog::Fill() const
{
    SetFloatText(1000, 3, 0, projectIntensity);
    SetFloatText(1001, 3, 0, projectAmbient);
    SetFloatText(1002, 3, 0, sceneIntensity);
    SetFloatText(1003, 3, 0, sceneAmbient);
    SetCheck(1031, useProject);
    EnableControl(1002, !useProject);
    EnableControl(1003, !useProject);
}

bool LightingDialog::Read()
{
    // The scene's pair is range-tested also while disabled.
    double values[4] = {projectIntensity, projectAmbient, sceneIntensity, sceneAmbient};
    const char* labels[4] = {"project intensity", "project ambienty", "scene intensity", "scene ambienty"};
    // Field, value and label match by position: i = 2 reads field 1002 into values[2], the scene
    // intensity. The members change only after all four fields have passed, so one bad entry
    // leaves every held level alone.
    for (int i = 0; i < 4; i++)
        if (ReadFloatChecked(1000 + i, &values[i], true, labels[i], 0.0f, 10.0f) != 0) return false;
    projectIntensity = static_cast<float>(values[0]);
    projectAmbient = static_cast<float>(values[1]);
    sceneIntensity = static_cast<float>(values[2]);
    sceneAmbient = static_cast<float>(values[3]);
    useProject = IsChecked(1031);
    return true;
}

int32_t LightingDialog::HandleEvent(WinEvent* event)
{
    // The click only opens or closes the scene's two fields. The held flag follows when Read looks
    // at the box.
    if (IsCommand(event, 1031)) {
        EnableControl(1002, !IsChecked(1031));
        EnableControl(1003, !IsChecked(1031));
        return 0;
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, 1000);
}

int RunLightingDialog(Project* project, Scene* scene)
{
    if (!project || !scene) return DIALOG_CANCEL;
    LightingDialog dialog(project, scene);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    project->lighting.intensity = dialog.projectIntensity;
    project->lighting.ambientIntensity = dialog.projectAmbient;
    // The scene's pair is stored even when the project's lighting is chosen, so its own levels are
    // there when the box is cleared again.
    scene->lighting.lightLevel = dialog.sceneIntensity;
    scene->lighting.ambientLevel = dialog.sceneAmbient;
    scene->lighting.useProjectDefault = dialog.useProject;
    return result;
}

// ---- Movie image size ----

namespace {

// The movie image size dialog's controls.
enum : int {
    // Fill walks the radios from kAspect43 to kAspectAuto and from kRate24 to kRateOther, and the
    // presets are found by their distance from kFirstPreset, so each of these groups must keep
    // consecutive ids.
    kMovieWidth = 1000, kMovieHeight = 1001, kAspectXField = 1002, kAspectYField = 1003, kRateField = 1004,
    kLimitPlayback = 1031, kAspect43 = 1062, kAspect169 = 1063, kAspect185 = 1064, kAspect235 = 1065,
    kAspectOther = 1066, kAspectAuto = 1067, kRate24 = 1068, kRate25 = 1069, kRate30 = 1070, kRateOther = 1071,
    kFirstPreset = 1088, kLastPreset = 1096, kSetAsDefault = 1097,
};

// The size one preset button sets, with the aspect choice it belongs to. The choice is stored here
// and not worked out from the size, so a click needs no ratio comparison.
struct SizePreset {
    int32_t width, height;
    int choice;
};
// 1088 .. 1096 in order.
constexpr SizePreset kSizePresets[] = {
    {320, 240, EditMovieImageSizeDialog::kFourThree},    {400, 300, EditMovieImageSizeDialog::kFourThree},
    {640, 480, EditMovieImageSizeDialog::kFourThree},    {400, 225, EditMovieImageSizeDialog::kSixteenNine},
    {640, 360, EditMovieImageSizeDialog::kSixteenNine},  {960, 540, EditMovieImageSizeDialog::kSixteenNine},
    {1024, 576, EditMovieImageSizeDialog::kSixteenNine}, {1280, 720, EditMovieImageSizeDialog::kSixteenNine},
    {1920, 1080, EditMovieImageSizeDialog::kSixteenNine},
};

// Ties an aspect choice to its radio and its ratio x : y. Showing the choice, recognising a size
// and handling a click on a radio all use this one table.
struct ListedAspect {
    int choice;
    int radio;
    float x, y;
};
constexpr ListedAspect kListedAspects[] = {
    {EditMovieImageSizeDialog::kFourThree, kAspect43, 4.0f, 3.0f},
    {EditMovieImageSizeDialog::kSixteenNine, kAspect169, 16.0f, 9.0f},
    {EditMovieImageSizeDialog::kWidescreen, kAspect185, 1.85f, 1.0f},
    {EditMovieImageSizeDialog::kPanorama, kAspect235, 2.35f, 1.0f},
};

// The automatic choice has no ratio and therefore no row in the table. A choice found in neither
// place falls to the "Other" radio.
int AspectRadio(int choice)
{
    if (choice == EditMovieImageSizeDialog::kAutomatic) return kAspectAuto;
    for (const ListedAspect& a : kListedAspects)
        if (a.choice == choice) return a.radio;
    return kAspectOther;
}

// Tells whether a rate has a radio of its own; other rates need the rate field.
bool ListedRate(int32_t rate) { return rate == 24 || rate == 25 || rate == 30; }

} // namespace

// Takes copies of the record and the project's playback settings, then works out which radios
// describe them. The opening rate also becomes the last valid one, which is put back if a bad rate
// is typed.
EditMovieImageSizeDialog::EditMovieImageSizeDialog(Project* project, RenderImageSize* record)
    : BaseDialog("EditMovieImageSize"), project(project), record(record)
{
    SetPositionGroup(theDialogPositions.general);
    if (record) size = *record;
    if (project) {
        frameRate = project->frameRate;
        limitPlayback = project->limitPlayback;
    }
    lastValidRate = frameRate;
    otherRate = !ListedRate(frameRate);
    ChooseAspect();
}

// Derives the aspect choice from the held size. A custom aspect comes first, then an unlocked size
// counts as automatic, and a locked one is compared with the listed ratios; if none fits it ends
// as kOtherAspect.
void EditMovieImageSizeDialog::ChooseAspect()
{
    if (size.customAspect) {
        aspectChoice = kOtherAspect;
        return;
    }
    if (!size.locked) {
        aspectChoice = kAutomatic;
        return;
    }
    aspectChoice = kOtherAspect;
    // Width and height are whole numbers, so a size may miss its ratio by up to half a pixel per
    // side. For 400 x 225 the bounds are 399.5 / 225.5 = 1.772 and 400.5 / 224.5 = 1.784: 4:3
    // (1.333) lies outside, 16:9 (1.778) inside.
    const double low = (size.width - 0.5) / (size.height + 0.5), high = (size.width + 0.5) / (size.height - 0.5);
    for (const ListedAspect& a : kListedAspects) {
        const double ratio = double(a.x) / a.y;
        if (ratio >= low && ratio <= high) {
            aspectChoice = a.choice;
            return;
        }
    }
}

void EditMovieImageSizeDialog::Fill() const
{
    SetIntText(kMovieWidth, size.width);
    SetIntText(kMovieHeight, size.height);
    SetFloatText(kAspectXField, 3, 0, size.aspectX);
    SetFloatText(kAspectYField, 3, 0, size.aspectY);
    // The ratio can be typed only for a custom aspect; otherwise the fields just show the held
    // one.
    EnableControl(kAspectXField, size.customAspect);
    EnableControl(kAspectYField, size.customAspect);
    const int aspectRadio = AspectRadio(aspectChoice);
    for (int id = kAspect43; id <= kAspectAuto; id++) SetCheck(id, id == aspectRadio);
    // A set otherRate keeps "Other" checked even for a listed number: 25 typed there does not jump
    // to the 25 radio, and the field stays open.
    const int rateRadio = otherRate || !ListedRate(frameRate) ? kRateOther
                          : frameRate == 24                   ? kRate24
                          : frameRate == 25                   ? kRate25
                                                              : kRate30;
    for (int id = kRate24; id <= kRateOther; id++) SetCheck(id, id == rateRadio);
    EnableControl(kRateField, rateRadio == kRateOther);
    SetCheck(kLimitPlayback, limitPlayback);
    SetIntText(kRateField, frameRate);
}

// Reads a rate from 1 to 60. On failure it shows a message, puts the last valid rate back into the
// field, returns the focus there and leaves *rate alone. On success the number becomes the new
// fallback.
bool EditMovieImageSizeDialog::ReadFrameRate(int32_t* rate)
{
    int32_t value = 0;
    const char* problem = nullptr;
    // problem may point into this buffer, so it has to live until the message has been shown.
    char range[64];
    if (ReadInteger(kRateField, &value) != 0) {
        problem = "frame rate: malformed number";
    } else if (value < 1 || value > 60) {
        std::snprintf(range, sizeof range, "frame rate must be between %d and %d", 1, 60);
        problem = range;
    }
    if (problem) {
        ShowMessage(problem);
        SetIntText(kRateField, lastValidRate);
        FocusControl(kRateField);
        return false;
    }
    *rate = lastValidRate = value;
    return true;
}

// Reads the width or height field into the held size. False means that the entry was refused; a
// field that still shows the held number counts as read.
bool EditMovieImageSizeDialog::ReadSide(int control)
{
    int32_t value = control == kMovieWidth ? size.width : size.height;
    // A side shown as it is held was not typed: the other side may have
    // followed it below the smallest size a user may type.
    if (GetControlText(control) == std::to_string(value)) return true;
    if (ReadIntegerInRange(control, &value, 16, 4096) < 0) return false;
    // Different text can still give the held number, and then the size is not set again.
    if (control == kMovieWidth && value != size.width) size.SetWidth(value);
    if (control == kMovieHeight && value != size.height) size.SetHeight(value);
    return true;
}

// Reads one half of the ratio into *value. A refused entry puts the saved ratio back into both
// *value and the field, so savedAspectX and savedAspectY must be filled before this is called.
bool EditMovieImageSizeDialog::ReadAspectField(int control, float* value)
{
    double read = *value;
    const bool isX = control == kAspectXField;
    if (ReadFloatChecked(control, &read, true, isX ? "X aspect ratio" : "Y aspect ratio", 0.1f, 4096.0f) != 0) {
        *value = isX ? savedAspectX : savedAspectY;
        SetFloatText(control, 3, 0, *value);
        return false;
    }
    *value = static_cast<float>(read);
    return true;
}

bool EditMovieImageSizeDialog::Read()
{
    // Leaving a size field for OK reads it as leaving it for another would.
    if (!ReadSide(kMovieWidth)) return false;
    // Setting the width may have moved the height. Without this line the field's old text would
    // differ from size.height, be taken for a typed number and set the height back. The width is
    // shown again below for the same reason.
    SetIntText(kMovieHeight, size.height);
    if (!ReadSide(kMovieHeight)) return false;
    SetIntText(kMovieWidth, size.width);
    // -1 means that none of the three listed rates is checked; only then is the rate field read,
    // and it can still refuse OK.
    int32_t rate = IsChecked(kRate24) ? 24 : IsChecked(kRate25) ? 25 : IsChecked(kRate30) ? 30 : -1;
    if (rate < 0 && !ReadFrameRate(&rate)) return false;
    frameRate = rate;
    limitPlayback = IsChecked(kLimitPlayback);
    return true;
}

int32_t EditMovieImageSizeDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FocusControl(kMovieWidth);
        Fill();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_CONTROL_FOCUS:
        // Saved before the user types, this is the ratio ReadAspectField goes back to when it
        // refuses the entry.
        if (event->code == kAspectXField || event->code == kAspectYField) {
            savedAspectX = size.aspectX;
            savedAspectY = size.aspectY;
        }
        return 0;
    case WE_CONTROL_BLUR:
        switch (event->code) {
        case kMovieWidth:
        case kMovieHeight:
            // Fill runs only after a good entry, to show a side that followed the other.
            if (ReadSide(event->code)) Fill();
            return 0;
        case kAspectXField:
        case kAspectYField: {
            // The pointer leads straight into size, so a good entry is already held when Update
            // runs. Update is called only for a locked size.
            float* value = event->code == kAspectXField ? &size.aspectX : &size.aspectY;
            if (ReadAspectField(event->code, value)) {
                if (size.locked) size.Update();
                Fill();
            }
            return 0;
        }
        // The rate field is read by OK and by "Other:" only: a message on
        // leaving it would come before the OK that left it.
        default: return 0;
        }
    case WE_COMMAND:
        break;
    default:
        return DefaultDialogEvent(event);
    }
    const int id = event->code;
    if (id >= kFirstPreset && id <= kLastPreset) {
        // The rows of the table must match ids 1088 to 1096 one for one: id 1092 gives row 4,
        // which is 640 x 360 at 16:9.
        const SizePreset& preset = kSizePresets[id - kFirstPreset];
        size.locked = true;
        size.SetSize(preset.width, preset.height);
        size.customAspect = false;
        aspectChoice = preset.choice;
        Fill();
        return 1;
    }
    for (const ListedAspect& a : kListedAspects) {
        if (id != a.radio) continue;
        size.locked = true;
        size.SetAspect(a.x, a.y);
        // A listed ratio ends a custom one, so Fill closes the two aspect fields.
        size.customAspect = false;
        aspectChoice = a.choice;
        Fill();
        return 1;
    }
    switch (id) {
    case kAspectOther: {
        // Both halves go through locals, so a bad Y does not leave a new X behind. After a refused
        // X the Y field is not read at all. In either case Fill then shows what is really held.
        float x = size.aspectX, y = size.aspectY;
        savedAspectX = x;
        savedAspectY = y;
        if (ReadAspectField(kAspectXField, &x) && ReadAspectField(kAspectYField, &y)) {
            size.SetAspect(x, y);
            size.locked = true;
            size.customAspect = true;
            aspectChoice = kOtherAspect;
        }
        Fill();
        return 1;
    }
    case kAspectAuto:
        // An automatic aspect is simply an unlocked size without a custom ratio, the same state
        // that ChooseAspect recognises.
        size.locked = false;
        size.customAspect = false;
        aspectChoice = kAutomatic;
        Fill();
        return 1;
    case kRate24:
    case kRate25:
    case kRate30:
        frameRate = id == kRate24 ? 24 : id == kRate25 ? 25 : 30;
        lastValidRate = frameRate;
        otherRate = false;
        Fill();
        return 1;
    case kRateOther: {
        int32_t rate = frameRate;
        // A refused number keeps the held rate, yet "Other" becomes the choice all the same, so
        // the field is open for another try.
        if (ReadFrameRate(&rate)) frameRate = rate;
        otherRate = true;
        Fill();
        return 1;
    }
    case kLimitPlayback:
        limitPlayback = IsChecked(kLimitPlayback);
        return 1;
    case kSetAsDefault:
        // Written at once and not taken back by Cancel. The rate is the held one, so a number
        // typed under "Other" but not yet read is not part of it.
        ProjectSettings.frameRate = frameRate;
        ProjectSettings.limitPlayback = IsChecked(kLimitPlayback);
        return 1;
    case kOK:
        if (Read()) EndModalDialog(this, kOK);
        return 1;
    case kCancel:
        EndModalDialog(this, kCancel);
        return 1;
    case kReset:
        if (record) size = *record;
        if (project) {
            frameRate = project->frameRate;
            limitPlayback = project->limitPlayback;
        }
        lastValidRate = frameRate;
        Fill();
        return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunEditMovieImageSizeDialog(Project* project, RenderImageSize* record)
{
    if (!project || !record) return DIALOG_CANCEL;
    EditMovieImageSizeDialog dialog(project, record);
    const int result = LaunchDialog(dialog);
    // The record and the project have not been touched while the dialog ran, so a result other
    // than OK needs nothing undone.
    if (result != DIALOG_OK) return result;
    *record = dialog.size;
    project->frameRate = std::clamp(dialog.frameRate, 1, 60);
    project->limitPlayback = dialog.limitPlayback;
    return result;
}

// ---- Sound format ----

namespace {

// A rate's position gives its radio, 1062 plus the index, so the order must follow the dialog, and
// the loops below count on six entries.
constexpr int32_t kListedRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
// This is the id of the radio after the six listed ones, not a rate.
constexpr int kOtherRate = 1068;

} // namespace

EditSoundSpecDialog::EditSoundSpecDialog() : BaseDialog("EditSoundSpec")
{
    SetPositionGroup(theDialogPositions.general);
}

// Checks the radio of a listed rate, or else "Other": 44100 has index 4 and gives radio 1066. The
// field holds a number only under "Other"; otherwise it is emptied and disabled.
void EditSoundSpecDialog::ShowSampleRate(int32_t rate) const
{
    int checked = kOtherRate;
    for (int i = 0; i < 6; i++)
        if (kListedRates[i] == rate) checked = 1062 + i;
    for (int id = 1062; id <= kOtherRate; id++) SetCheck(id, id == checked);
    EnableControl(1000, checked == kOtherRate);
    if (checked == kOtherRate) SetIntText(1000, rate);
    else SetControlText(1000, "");
}

void EditSoundSpecDialog::Fill() const
{
    ShowSampleRate(sampleRate);
    // Each pair has just two choices. A channel count other than 1 shows as the second radio and
    // is read back as 2; a sample size other than 8 is likewise read back as 16.
    SetCheck(1069, channels == 1);
    SetCheck(1070, channels != 1);
    SetCheck(1071, bitsPerSample == 8);
    SetCheck(1072, bitsPerSample != 8);
}

// Takes the format from the radios. A rate under "Other" is limited to 8000 to 48000 instead of
// being refused; one that cannot be read returns the focus to the field and leaves the held format
// unchanged.
bool EditSoundSpecDialog::Read()
{
    int32_t rate = -1;
    for (int i = 0; i < 6; i++)
        if (IsChecked(1062 + i)) rate = kListedRates[i];
    if (rate < 0) {
        if (ReadInteger(1000, &rate) != 0) {
            FocusControl(1000);
            return false;
        }
        rate = std::clamp(rate, 8000, 48000);
    }
    sampleRate = rate;
    channels = IsChecked(1069) ? 1 : 2;
    bitsPerSample = IsChecked(1071) ? 8 : 16;
    return true;
}

int32_t EditSoundSpecDialog::HandleEvent(WinEvent* event)
{
    // A click on a rate radio does not change sampleRate, which Read takes from the radios later.
    // Choosing "Other" offers the held rate as a number to start from.
    if (event && event->kind == WE_COMMAND && event->code >= 1062 && event->code <= kOtherRate) {
        const bool other = event->code == kOtherRate;
        EnableControl(1000, other);
        if (other) SetIntText(1000, sampleRate);
        else SetControlText(1000, "");
        return 0;
    }
    // Leaving the field: a number out of range is written back limited, and
    // a listed rate typed there moves to its radio.
    if (event && event->kind == WE_CONTROL_BLUR && event->code == 1000 && IsChecked(kOtherRate)) {
        int32_t rate = 0;
        if (ReadInteger(1000, &rate) != 0) {
            ShowMessage("sample rate: invalid number");
            FocusControl(1000);
            return 0;
        }
        // 96000 becomes 48000, which is listed, so ShowSampleRate moves the check to radio 1067
        // and empties the field. 5000 becomes 8000, which is not listed, and stays under "Other".
        rate = std::clamp(rate, 8000, 48000);
        sampleRate = rate;
        ShowSampleRate(rate);
        return 0;
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, kOK);
}

int RunEditSoundSpecDialog(Project* project, bool* changed)
{
    // Cleared before the first return, so the caller also gets a definite answer on Cancel or
    // without a project.
    if (changed) *changed = false;
    if (!project) return DIALOG_CANCEL;
    EditSoundSpecDialog dialog;
    // A project with 0 channels leaves the dialog at its own defaults. Read yields 1 or 2
    // channels, so OK then counts as a change even if the user altered nothing.
    if (project->channels != 0) {
        dialog.channels = project->channels;
        dialog.bitsPerSample = project->bitsPerSample;
        dialog.sampleRate = project->sampleRate;
    }
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    if (dialog.channels != project->channels || dialog.bitsPerSample != project->bitsPerSample ||
        dialog.sampleRate != project->sampleRate) {
        project->SetSoundSpec(dialog.bitsPerSample, dialog.channels, dialog.sampleRate);
        if (changed) *changed = true;
    }
    return result;
}

// ---- Controllers ----

EditControllerDialog::EditControllerDialog(Scene* scene, Element* element)
    : BaseDialog("EditController"), scene(scene), element(element)
{
    SetPositionGroup(theDialogPositions.general);
    if (!scene) return;
    elements.push_back(scene->root);
    // The walkers skip the root, which heads the list.
    const int32_t count = Element::CountKindInTree(scene->root, 0);
    if (count > 0) {
        // The tree is counted first so that the collector gets an array of the right size.
        // Resizing to the collected number afterwards drops entries that were not filled.
        std::vector<Element*> found(static_cast<size_t>(count));
        int32_t collected = 0;
        Element::CollectKindInTree(scene->root, found.data(), &collected, count, 0);
        found.resize(static_cast<size_t>(std::clamp(collected, 0, count)));
        elements.insert(elements.end(), found.begin(), found.end());
    }
    // The parameter hides the member of the same name, hence this->. With no element given, the
    // root is chosen.
    if (!this->element) this->element = scene->root;
}

// Each row carries the element's index in elements as its data, since a row number says nothing
// about the position there. A null entry gets no row, but the indices of the others do not shift.
void EditControllerDialog::FillElements()
{
    ResetComboBox(1054);
    int selected = -1;
    for (size_t i = 0; i < elements.size(); i++) {
        if (!elements[i]) continue;
        const int row = AddComboString(1054, elements[i]->GetName());
        SetComboItemData(1054, row, static_cast<uint32_t>(i));
    }
    // The rows are sorted: the element's row is found through its index.
    for (int row = 0; row < static_cast<int>(elements.size()); row++) {
        uint32_t index = 0;
        if (GetComboItemData(1054, row, &index) && index < elements.size() && elements[index] == element) selected = row;
    }
    SetComboSelection(1054, selected);
}

// Rebuilds the list for the chosen element. The selected controller is kept if the element still
// has it; otherwise the first one is taken, or none. The search compares pointers only, so a
// controller that is gone is not read through.
void EditControllerDialog::FillControllers()
{
    ResetComboBox(1055);
    controllers.clear();
    for (Controller* c = element ? element->controllers : nullptr; c; c = c->Next()) controllers.push_back(c);
    if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end())
        controller = controllers.empty() ? nullptr : controllers.front();
    int selected = -1;
    for (size_t i = 0; i < controllers.size(); i++) {
        const int row = AddComboString(1055, controllers[i]->shortName.c_str());
        SetComboItemData(1055, row, static_cast<uint32_t>(i));
    }
    for (int row = 0; row < static_cast<int>(controllers.size()); row++) {
        uint32_t index = 0;
        if (GetComboItemData(1055, row, &index) && index < controllers.size() && controllers[index] == controller)
            selected = row;
    }
    SetComboSelection(1055, selected);
}

void EditControllerDialog::UpdateTypeButtons() const
{
    // The radios in channel-type order: 1063 point, 1062 float, 1064 bool,
    // 1065 rotation.
    static constexpr int kRadioOfType[4] = {1063, 1062, 1064, 1065};
    // With no controller the float radio is shown and the delete button is disabled.
    const int32_t type = controller ? controller->channelType : CT_FLOAT;
    EnableControl(1089, controller != nullptr);
    for (int t = 0; t < 4; t++) {
        SetCheck(kRadioOfType[t], t == type);
        // The flag belongs to the dialog and not to the selected controller, so the radios may be
        // enabled for one whose type cannot change. ChangeType tests for that.
        EnableControl(kRadioOfType[t], madeUserController);
    }
}

// Makes a controller under a typed name. If the element has a channel of that name, the controller
// is made for the channel; any other name becomes a user controller, which starts as float and can
// be changed with the radios. An empty or existing name makes nothing.
void EditControllerDialog::NewController()
{
    std::string typed;
    if (RunNameDialog("Controller Name?", typed, true) != DIALOG_OK) return;
    const std::string name = typed;
    if (name.empty() || !element) return;
    UndoList* undo = scene->RecordingList();
    if (element->FindController(name.c_str())) {
        ShowMessage2("Controller already exists", name.c_str());
        return;
    }
    // The record is built before the change, completed by CaptureAfter once the controller exists,
    // and only then handed to the list. Without a recording list there is no record, and if no
    // controller was made the record is dropped.
    std::unique_ptr<UndoEditController> record;
    if (undo) record = std::make_unique<UndoEditController>(scene, element, nullptr, name.c_str());
    int32_t type = 0;
    Controller* made = nullptr;
    if (element->FindChannel(name.c_str(), &type)) {
        made = element->NewChannelController(name.c_str(), false, nullptr, 0);
        // A new scale channel starts at its neutral value.
        if (made && name == "scale") {
            // Number and point are both set to 1, so the key is neutral whether the scale is held
            // as one number or as three.
            ChannelValue one;
            one.type = made->channelType;
            one.number = 1.0f;
            one.point = Point3{1, 1, 1};
            made->SetInitialKey(one);
        }
    } else {
        made = element->NewUserController(name.c_str(), CT_FLOAT);
        madeUserController = made != nullptr;
    }
    if (made) {
        // Set before FillControllers runs, which then finds the new controller in the list and
        // selects it.
        controller = made;
        if (record) {
            record->CaptureAfter();
            undo->Add(std::move(record));
        }
        FillControllers();
    }
    UpdateTypeButtons();
}

void EditControllerDialog::DeleteController()
{
    if (!controller || !element) return;
    const std::string shortName = controller->shortName;
    if (!AskYesNo("Are you sure you want to delete:", shortName.c_str())) return;
    // Recorded, so that the caller's step takes the deletion back with the rest.
    UndoList* undo = scene->RecordingList();
    // A copy is taken because the controller that supplies the name is about to be deleted.
    const std::string name = controller->GetName();
    std::unique_ptr<UndoEditController> record;
    if (undo) record = std::make_unique<UndoEditController>(scene, element, controller, name.c_str());
    element->DeleteController(name.c_str());
    if (record) {
        record->CaptureAfter();
        undo->Add(std::move(record));
    }
    // The old pointer must not be used after the deletion. The head of the element's list is null
    // when no controller is left.
    controller = element->controllers;
    FillControllers();
    UpdateTypeButtons();
}

// Changes a type by deleting the controller and making a user controller of the same name, so
// pointers to the old one no longer hold. It applies only to a valueOnly controller, once this
// dialog has made a user controller; otherwise the radios are just set back to the real type.
void EditControllerDialog::ChangeType(int32_t type)
{
    if (!madeUserController || !controller || !controller->valueOnly || !element) {
        UpdateTypeButtons();
        return;
    }
    const std::string name = controller->GetName();
    UndoList* undo = scene->RecordingList();
    std::unique_ptr<UndoEditController> record;
    // One record spans the deletion and the new controller, so that both are taken back together.
    if (undo) record = std::make_unique<UndoEditController>(scene, element, controller, name.c_str());
    element->DeleteController(name.c_str());
    controller = element->NewUserController(name.c_str(), type);
    if (record) {
        record->CaptureAfter();
        undo->Add(std::move(record));
    }
    FillControllers();
    UpdateTypeButtons();
}

int32_t EditControllerDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        FillElements();
        FocusControl(1054);
        // An element outside the list matches no row, so its controllers are not listed either.
        if (std::find(elements.begin(), elements.end(), element) != elements.end()) FillControllers();
        UpdateTypeButtons();
        return 0;
    }
    if (event->kind == WE_SELECTION_CHANGED && (event->code == 1054 || event->code == 1055)) {
        uint32_t index = 0;
        const int row = GetComboSelection(event->code);
        if (event->code == 1054) {
            if (GetComboItemData(1054, row, &index) && index < elements.size()) element = elements[index];
            // The controllers depend on the element, so they are listed again; a controller of the
            // previous element is not found there and gives way to the first one.
            FillControllers();
        } else if (GetComboItemData(1055, row, &index) && index < controllers.size()) {
            controller = controllers[index];
        }
        UpdateTypeButtons();
        return 0;
    }
    if (event->kind == WE_PAINT) return 0;
    if (event->kind == WE_COMMAND) {
        // The radios in the order of the channel types they stand for.
        static constexpr int32_t kTypeOfRadio[4] = {CT_FLOAT, CT_POINT3, CT_BOOL, CT_ROTATION};
        switch (event->code) {
        case 1088: NewController(); return 0;
        case 1089: DeleteController(); return 0;
        case 1062:
        case 1063:
        case 1064:
        // The table reverses kRadioOfType in UpdateTypeButtons: 1063 has index 1 and gives the
        // point type. The two must change together.
        case 1065: ChangeType(kTypeOfRadio[event->code - 1062]); return 0;
        case kReset: UpdateTypeButtons(); return 1;
        default: break;
        }
    }
    // Every change is made as its button is pressed: OK and Cancel only close.
    return DefaultDialogEvent(event);
}

int RunEditControllerDialog(Scene* scene, Element** element)
{
    if (!scene) return DIALOG_CANCEL;
    EditControllerDialog dialog(scene, element ? *element : nullptr);
    const int result = LaunchDialog(dialog);
    // Only OK hands the chosen element back to the caller. Controllers made or deleted meanwhile
    // are in the element already, whatever the answer.
    if (result == DIALOG_OK && element) *element = dialog.element;
    return result;
}

// ---- The scene editor's names ----

int RunControllersDialog(Scene* scene, Element** element) { return RunEditControllerDialog(scene, element); }

int RunUserAttributesDialog(AttributeTree* attributes, const char* kind, const char* owner)
{
    return RunEditUserAttributeDialog(attributes, kind, owner);
}

// Edits the project's own film record. Without a project the record is null too, and the answer is
// Cancel.
int RunMovieImageSizeDialog(Project* project)
{
    return RunEditMovieImageSizeDialog(project, project ? &project->film : nullptr);
}

int RunSoundSettingsDialog(Project* project, bool* changed) { return RunEditSoundSpecDialog(project, changed); }

int RunAddPhonemeTrackDialog(Project* project, Scene* scene, Element* element)
{
    return RunEditAddPhonemeTrackDialog(project, scene, element);
}
