// How one texture channel of a surface is combined with it
// ("EditTextureMode": blend mode, alpha mode, with a preview of the surface
// that follows the settings on View), and the surface's eight channels at
// once ("EditSurfaceTextures": strength, texture name, texture selector and
// mode per channel).
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>
#include <memory>

class MaterialProperties;
class TBBitmap24;
class TextureObject;
struct TextureChannel;

// A 65-pixel sphere shaded with the surface over the dialog face colour, its
// textures applied: the ambient, diffuse, specular and emissive channels by
// their blend mode (decal replaces the colour, darken multiplies, lighten
// adds), their strength and alpha mode, and a cube map in the environment
// channel reflected. 24 bits.
std::unique_ptr<TBBitmap24> RenderMaterialPreview(const MaterialProperties& surface);

// The channel's alpha-active flag: the alpha mode is final and the texture's
// face-0 image has 32 bits a pixel.
bool ChannelAlphaActive(int32_t alphaMode, const TextureObject* texture);

class EditTextureModeDialog : public BaseDialog {
public:
    static constexpr int kPreviewArea = 1099;
    // Where the preview's lower-left corner lies in the client area.
    static constexpr int kPreviewX = 119, kPreviewY = 90;

    EditTextureModeDialog(MaterialProperties* surface, TextureChannel* channel);
    ~EditTextureModeDialog() override;
    int32_t HandleEvent(WinEvent* event) override;

    void ShowSettings() const;
    void ReadSettings();
    // The channel takes the current settings (alpha-active by the rule).
    void ApplyCurrent() const;
    void ApplyOpening() const;
    // Renders a new preview when asked to, then draws it.
    void DrawPreview();

    MaterialProperties* surface = nullptr;
    TextureChannel* channel = nullptr;
    TextureObject* texture = nullptr;  // the channel's at opening
    int32_t blendMode = 0, alphaMode = 0;
    bool repeatU = true, repeatV = true;
    int32_t openingBlendMode = 0, openingAlphaMode = 0;
    bool openingRepeatU = true, openingRepeatV = true;
    std::unique_ptr<TBBitmap24> preview;
    bool rebuild = true;
};

// On OK the channel holds the dialog's settings; otherwise those it had at
// opening. The channel's texture must be resolved by the caller.
int RunEditTextureModeDialog(MaterialProperties* surface, TextureChannel* channel);

class SurfaceTexturesDialog : public BaseDialog {
public:
    // Channel i: strength 1000 + 2i, name 1001 + 2i, selector 1088 + 2i and,
    // for channels 0 to 4, mode 1089 + 2i.
    static constexpr int kModeChannels = 5;

    explicit SurfaceTexturesDialog(MaterialProperties* surface);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    void Read() const;
    // The name field into the channel: trimmed, empty clears its texture.
    void ReadChannelName(int channel) const;

    MaterialProperties* surface = nullptr;
};

// The surface is edited in place.
int RunSurfaceTexturesDialog(MaterialProperties* surface);
