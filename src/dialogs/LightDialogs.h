// The light element's dialogs: LightDialog edits its location (as every
// element dialog), its colour (the animated channel "color") and its kind;
// LightAdvancedDialog edits the kind's radii and angles and the shadow
// settings. Both work on a copy of the light's parameters, which reaches the
// light only when the light dialog is confirmed.
#pragma once

#include "dialogs/ElementDialogs.h"
#include "model/LightParameters.h"

#include <cstdint>

class Light;

// "EditLight": no Visible box and no shadow boxes.
class LightDialog : public ElementDialog {
public:
    LightDialog() : ElementDialog("EditLight") {}
    void LoadFromLight(Light* light, const ElementDialogContext& context);
    int32_t HandleEvent(WinEvent* event) override;
    void SaveState() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToElement() override;
    bool HasVisibleControl() const override { return false; }
    void DrawSwatch() const;

    Light* light = nullptr;
    LightParameters parameters;  // the working copy
    uint8_t colour[4] = {0, 0, 0, 255}, savedColour[4] = {0, 0, 0, 255};
    bool colourAnimated = false, colourEditable = true;
};

// "EditLightAdvanced": the values held while it runs; the copy takes them
// on OK.
class LightAdvancedDialog : public BaseDialog {
public:
    LightAdvancedDialog(Scene* scene, LightParameters* parameters);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Read();
    void Store() const;

    Scene* scene = nullptr;
    LightParameters* parameters = nullptr;
    int32_t kind = 0;
    float innerRadius = 50.0f, outerRadius = 500.0f;
    float innerAngle = 30.0f, outerAngle = 40.0f;
    bool castShadow = false, rayTraced = false, soft = false, monteCarlo = false;
    int32_t percentDark = 70;
    float softSize = 0.0f;
    int32_t minSamples = 3, maxSamples = 12;
};

int RunLightDialog(Light* light, const ElementDialogContext& context);
// The copy changes only on 1.
int RunLightAdvancedDialog(Scene* scene, LightParameters* parameters);
