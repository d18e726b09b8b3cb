// The scene-wide dialogs the scene editor opens: a scene's environment
// (background, fog, ground grid, shadow bias), the global lighting levels,
// the movie image size and frame rate, the project's sound format and a
// scene's controllers. Each dialog holds the values it edits while it runs;
// its launcher fills them, runs it (LaunchDialog, so a test's responder may
// stand in for the user and change the held values) and stores them on OK.
// Every launcher answers the run result: 1 OK, 2 Cancel, 0 when ten dialogs
// are open already.
#pragma once

#include "app/BaseDialog.h"
#include "model/RenderImageSize.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AttributeTree;
class TBBitmap24;
class Controller;
class Element;
class Project;
class Scene;

// "EditEnvironment": the scene's background (solid colour, image, panorama
// or cube-map texture), ground grid, fog and shadow bias. Colours are packed
// 0x00BBGGRR. The held values are copied from the scene when it opens and
// stored only by an accepted OK; its Advanced button changes the scene's
// clip distances at once.
class EnvironmentDialog : public BaseDialog {
public:
    explicit EnvironmentDialog(Scene* scene);
    ~EnvironmentDialog() override;
    int32_t HandleEvent(WinEvent* event) override;
    // The controls from the held values; the swatches too unless opening.
    void Refresh(bool opening) const;
    void DrawSwatches() const;
    // Reads the fields in order; false after the first refusal (its message
    // shown), with nothing of the held values that the caller stores changed.
    bool Read();
    // The scene and its background take the held values.
    void Store();
    void LoadImage();
    // The selector in environment-map mode; a cube map chosen there becomes
    // the working cube-map name.
    void PickCubeMap();

    Scene* scene = nullptr;
    uint32_t backgroundColour = 0;
    uint32_t fogColour = 0;
    int32_t fogPercent = 100;
    float fogStart = 500.0f, fogEnd = 1000.0f;
    bool fogOn = false, fogRadial = false, groundGrid = true;
    bool image = false, panorama = false, cubeMap = false, lambert = false;
    float shadowBias = 0.001f;
    float left = -90.0f, right = 90.0f, low = -30.0f, high = 30.0f;
    std::string openingImageName, imageName;
    std::string openingCubeMapName, cubeMapName;
    std::unique_ptr<TBBitmap24> loadedImage;
};

// "EditLighting": the project's global and ambient intensities and the
// scene's own pair with its "Use Project Settings" switch.
class LightingDialog : public BaseDialog {
public:
    LightingDialog(Project* project, Scene* scene);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Read();  // false after a message; the held values are then unchanged

    Project* project = nullptr;
    Scene* scene = nullptr;
    float projectIntensity = 1.0f, projectAmbient = 0.2f;
    float sceneIntensity = 1.0f, sceneAmbient = 0.2f;
    bool useProject = true;
};

// "EditMovieImageSize": the project's movie image size with its aspect
// ratio, frame rate and playback limit, on a working copy of the size record.
// Presets and aspect choices act at once on the copy; the width, height and
// aspect fields are read when they lose the focus (and on OK).
class EditMovieImageSizeDialog : public BaseDialog {
public:
    EditMovieImageSizeDialog(Project* project, RenderImageSize* record);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The aspect choice the size record shows: "Other Fixed Aspect:" for one
    // of the user's own, "Automatic" for a free one, else the listed one the
    // size lies within half a pixel of.
    void ChooseAspect();
    // 1004 as a rate of 1..60; on failure its message, the last valid rate
    // shown again and the focus kept there.
    bool ReadFrameRate(int32_t* rate);
    // Width or height from its field (16..4096); false when unreadable.
    bool ReadSide(int control);
    // 1002 or 1003 under its name; the aspect saved on focus comes back
    // after a refusal.
    bool ReadAspectField(int control, float* value);
    bool Read();

    enum AspectChoice { kAutomatic, kOtherAspect, kFourThree, kSixteenNine, kWidescreen, kPanorama };

    Project* project = nullptr;
    RenderImageSize* record = nullptr;
    RenderImageSize size;  // the working copy
    int32_t frameRate = 30;
    bool limitPlayback = true;
    float savedAspectX = 0.0f, savedAspectY = 0.0f;
    int aspectChoice = kFourThree;
    int32_t lastValidRate = 30;
    bool otherRate = false;
};

// "EditSoundSpec": a sound format (channels 1 or 2, 8 or 16 bits, a rate of
// 8000..48000 samples a second).
class EditSoundSpecDialog : public BaseDialog {
public:
    EditSoundSpecDialog();
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // A listed rate checks its radio and empties the field; any other checks
    // "Other" and shows it there.
    void ShowSampleRate(int32_t rate) const;
    bool Read();

    int32_t channels = 1;
    int32_t bitsPerSample = 16;
    int32_t sampleRate = 22050;
};

// "EditController": the elements of a scene ("world" first) and the
// controllers of one of them. New, Delete and a type radio change the
// element's controllers at once, each recorded in the undo step the caller
// opened; OK and Cancel only close.
class EditControllerDialog : public BaseDialog {
public:
    EditControllerDialog(Scene* scene, Element* element);
    int32_t HandleEvent(WinEvent* event) override;
    void FillElements();
    void FillControllers();
    void UpdateTypeButtons() const;
    void NewController();
    void DeleteController();
    // A controller made here that no channel takes is made again, empty, of
    // the type.
    void ChangeType(int32_t type);

    Scene* scene = nullptr;
    Element* element = nullptr;  // the element whose controllers are listed
    std::vector<Element*> elements;
    Controller* controller = nullptr;
    std::vector<Controller*> controllers;
    bool madeUserController = false;
};

// On OK the scene and its background take the values.
int RunEnvironmentDialog(Scene* scene);
// The near and far clip distances of the scene (which then has its own) or,
// without a scene, of the project; changed only on OK.
int RunEnvironmentDialogAdv(Scene* scene, Project* project);
// On OK the project's and the scene's lighting records take the values.
int RunLightingDialog(Project* project, Scene* scene);
// On OK the record, the project's frame rate and its playback flag are
// replaced (the caller resizes the movie's frame spec).
int RunEditMovieImageSizeDialog(Project* project, RenderImageSize* record);
// Starts from the project's sound format; on OK with a changed value the
// project takes it and *changed is set, else cleared.
int RunEditSoundSpecDialog(Project* project, bool* changed);
// A null *element starts on "world"; on OK *element is the element shown last.
int RunEditControllerDialog(Scene* scene, Element** element);

// The names the scene editor calls them by.
int RunControllersDialog(Scene* scene, Element** element);
int RunUserAttributesDialog(AttributeTree* attributes, const char* kind, const char* owner);
int RunMovieImageSizeDialog(Project* project);
int RunSoundSettingsDialog(Project* project, bool* changed);
// The lip-sync track of a figure or object element (null: none chosen yet).
int RunAddPhonemeTrackDialog(Project* project, Scene* scene, Element* element);
