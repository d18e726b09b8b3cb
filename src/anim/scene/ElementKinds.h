// The three plain element kinds: a target (a bare placeable point, and the
// root "world" of every scene), a camera (what the camera and eye views and
// the renderers look through) and a light (the lighting of the views, the
// renderers and the shadow passes).
#pragma once

#include "anim/scene/Element.h"
#include "model/LightParameters.h"

#include <memory>

class Widget;

class Target : public Element {
public:
    Target() : Element(ELEMENT_TARGET) {}

    const char* GetKindName() override { return "target"; }
    const char* GetClassName() override { return "Target"; }
    void Draw(Draw3D* drawer, int mode, int pass) override;
    int32_t Edit(void* window, int32_t a, int32_t b, int32_t c) override;
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected) override;
    // A new target with the base defaults.
    Target* Clone() override { return new Target; }
};

// The camera control's state: three handle parts numbered 7, 8 and 9.
struct CameraControlState {
    float radius = 0.0f;
    bool changed = false;
    void* owner = nullptr;
    int32_t pickKind = 0;
    bool highlight[3] = {false, false, false};
    bool active[3] = {false, false, false};
};

class Camera : public Element {
public:
    Camera();
    ~Camera() override;

    const char* GetKindName() override { return "camera"; }
    const char* GetClassName() override { return "Camera"; }
    void Draw(Draw3D* drawer, int mode, int pass) override;
    int32_t Edit(void* window, int32_t a, int32_t b, int32_t c) override;
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected) override;
    bool SetOption(int32_t part, bool flag) override;
    bool GetOption(int32_t part) override;
    bool SetWidgetPartActive(int32_t part, bool flag);
    bool IsWidgetPartActive(int32_t part);
    bool FindChannel(const char* name, int32_t* type) override;
    bool GetChannelApplier(const char* name, int32_t* type, ChannelApply* out) override;
    bool GetChannelGetter(const char* name, int32_t* type, ChannelGet* out) override;
    bool GetChannelSetter(const char* name, int32_t* type, ChannelSet* out) override;
    std::unique_ptr<ElementTempState> MakeTempState() override;
    // Copies the field of view and the number (not the active flag).
    Camera* Clone() override;

    // Writes the camera into the current project's stored views of the
    // current view set and has the panes recompute.
    void UpdateViews();
    // Sets the field of view; a "fov" controller's keys move by the change.
    void SetFieldOfView(float degrees);
    void KeyFieldOfView(int32_t frame, float degrees);
    void KeyActiveAtStart();

    std::unique_ptr<Widget> control;
    CameraControlState controlState;
    float fieldOfView = 60.0f;
    int32_t cameraNumber = 0;
    bool active = false;

private:
    void DrawFrustum(Draw3D* drawer);
    void DrawControl(Draw3D* drawer);
};

class CameraTempState : public ElementTempState {
public:
    explicit CameraTempState(Camera* camera);
    bool Restore(Scene* scene, Element* element) override;

    float fieldOfView = 60.0f;
    bool active = false;
};

class Light : public Element {
public:
    Light();

    const char* GetKindName() override { return "light"; }
    const char* GetClassName() override { return "Light"; }
    void Evaluate(int32_t frame) override;
    void EvaluatePosition(int32_t frame) override;
    void Draw(Draw3D* drawer, int mode, int pass) override;
    int32_t Edit(void* window, int32_t a, int32_t b, int32_t c) override;
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected) override;
    bool SetFlag2(bool flag) override;
    bool FindChannel(const char* name, int32_t* type) override;
    bool GetChannelApplier(const char* name, int32_t* type, ChannelApply* out) override;
    bool GetChannelGetter(const char* name, int32_t* type, ChannelGet* out) override;
    bool GetChannelSetter(const char* name, int32_t* type, ChannelSet* out) override;
    float GetChannelScale(const char* name) override;
    std::unique_ptr<ElementTempState> MakeTempState() override;
    LightParameters* GetLightParameters() override { return &parameters; }
    void SetLightNumber(int32_t number) override { lightIndex = number, parameters.lastValue = number; }
    int32_t GetLightNumber() override { return lightIndex; }
    // Copies the index, the parameters (the direction made unit) and the colour.
    Light* Clone() override;

    // Red in bits 0-7, green 8-15, blue 16-23; all four bytes stored. A light
    // with a "color" controller tells that the next evaluation overrides it.
    void SetColor(uint32_t packed);
    // Components truncated and clamped to 0..255; alpha 255.
    void SetColorRGB(float red, float green, float blue);
    uint8_t Red() const { return uint8_t(color & 0xFF); }
    uint8_t Green() const { return uint8_t((color >> 8) & 0xFF); }
    uint8_t Blue() const { return uint8_t((color >> 16) & 0xFF); }
    // The marker kind of the light's kind.
    int MarkerKind() const;

    LightParameters parameters;
    int32_t lightIndex = 0;
    uint32_t color = 0xFFCCCCCC;

private:
    void DrawRange(Draw3D* drawer);
};

class LightTempState : public ElementTempState {
public:
    explicit LightTempState(Light* light);
    bool Restore(Scene* scene, Element* element) override;

    LightParameters parameters;
};
