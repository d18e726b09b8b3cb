/*
 * Draws a lit sphere as a preview of a material and runs two modal dialogs that edit its texture
 * channels. The surface dialog shows a percentage and a texture name per channel, and its buttons
 * lead to the texture selector or to the mode dialog for one channel. The mode dialog keeps its
 * settings in members beside a copy of the opening ones; View writes the current set into the
 * channel so that the sphere can show it, and the run function finally writes one of the two sets.
 * Both dialogs work directly on the caller's MaterialProperties, whose texture pointers are
 * resolved again after names change or the selector has run.
 */
#include "dialogs/TextureModeDialog.h"

#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/TextureDialogs.h"
#include "draw/Material.h"
#include "foundation/Strings.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "platform/Dialog.h"

#include <algorithm>
#include <cmath>

namespace {

// Odd, so that one pixel lies exactly in the middle: the centre is 32 and the radius 31, which
// leaves a rim of one pixel.
constexpr int kMaterialPreviewSize = 65;

// Blend mode d: 1062 + d; alpha mode a: 1065 + a.
constexpr int kModeFirstBlend = 1062, kModeFirstAlpha = 1065;
constexpr int kModeAlphaGroup = 1050;
constexpr int kModeRepeatU = 1031, kModeRepeatV = 1032;
constexpr int kModeView = 1088;

struct PreviewRgb {
    float r = 0, g = 0, b = 0;
};

PreviewRgb PreviewColour(const ColorRGBA& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

// A cube map is looked up by direction and any other texture by u and v, so callers pass both.
TextureColour SamplePreviewTexture(const TextureObject* t, float u, float v, float nx, float ny, float nz)
{
    return t->cubeMap ? SampleTextureCubeNearest(t, nx, ny, nz) : SampleTextureUV(t, u, v);
}

// The colour after the channel's texture is laid over it.
PreviewRgb BlendPreviewChannel(const PreviewRgb& colour, const TextureChannel& channel, const TextureColour& t)
{
    // The blend mode gives the full-strength result, then k mixes it with the colour before. With
    // colour 0.8, texture 0.5 and 50 percent, darken gives 0.4 and then 0.6; lighten is capped at
    // 1.0 and gives 0.9.
    const PreviewRgb tex{t.red, t.green, t.blue};
    PreviewRgb blended = tex;
    if (channel.blendMode == BLEND_DARKEN) blended = {colour.r * tex.r, colour.g * tex.g, colour.b * tex.b};
    else if (channel.blendMode == BLEND_LIGHTEN)
        blended = {std::min(1.0f, colour.r + tex.r), std::min(1.0f, colour.g + tex.g),
                   std::min(1.0f, colour.b + tex.b)};
    float k = std::clamp(channel.percent, 0, 100) / 100.0f;
    // Only the layer mode weakens the blend by the texel's alpha. The final mode acts on the whole
    // sphere's opacity instead, through textureAlpha in RenderMaterialPreview.
    if (channel.alphaMode == ALPHA_LAYER) k *= t.alpha;
    return {colour.r + (blended.r - colour.r) * k, colour.g + (blended.g - colour.g) * k,
            colour.b + (blended.b - colour.b) * k};
}

} // namespace

// True when the texture's alpha is to replace the material's: the final mode is chosen and image 0
// has 32 bits. A missing texture or image gives false.
bool ChannelAlphaActive(int32_t alphaMode, const TextureObject* texture)
{
    const TBBitmap24* image = texture ? texture->GetImage(0) : nullptr;
    return alphaMode == ALPHA_FINAL && image && image->bitsPerPixel == 32;
}

// Works out each pixel by itself: the sphere's normal from the pixel position, the four material
// colours with their textures laid over, the lighting, the reflected environment, and last the mix
// with the dialog's face colour.
std::unique_ptr<TBBitmap24> RenderMaterialPreview(const MaterialProperties& s)
{
    auto image = std::make_unique<TBBitmap24>(kMaterialPreviewSize, kMaterialPreviewSize);
    const float radius = 0.5f * (kMaterialPreviewSize - 3), centre = 0.5f * (kMaterialPreviewSize - 1);
    const float lx = -0.45f, ly = 0.55f, lz = 0.70f;
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    // The half vector between the unit light direction and the view direction (0, 0, 1), hence the
    // 1 added to z. It is not yet unit length; the highlight divides by hl.
    const float hx = lx / ll, hy = ly / ll, hz = lz / ll + 1.0f;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    // The face colour holds red in its lowest byte, then green, then blue.
    const PreviewRgb face{(kDialogFaceColour & 0xFF) / 255.0f, ((kDialogFaceColour >> 8) & 0xFF) / 255.0f,
                   ((kDialogFaceColour >> 16) & 0xFF) / 255.0f};
    const TextureChannel& environment = s.channels[CHANNEL_ENVIRONMENT];
    for (int y = 0; y < kMaterialPreviewSize; y++) {
        uint8_t* row = image->Row(y);
        for (int x = 0; x < kMaterialPreviewSize; x++) {
            // The normal's x and y, from -1 to 1 across the sphere. Pixel (0, 0) gives -32/31 for
            // both, so d is about 2.13 and the pixel keeps the face colour.
            const float nx = (x - centre) / radius, ny = (y - centre) / radius;
            const float d = nx * nx + ny * ny;
            PreviewRgb out = face;
            if (d <= 1.0f) {
                const float nz = std::sqrt(1.0f - d);
                // nz is never negative here, so the angle stays within a quarter turn either way
                // and u runs from 0.25 to 0.75: the visible half shows the middle half of the
                // texture. v covers 0 to 1.
                const float u = 0.5f + std::atan2(nx, nz) / float(2 * M_PI);
                const float v = 0.5f + std::asin(std::clamp(ny, -1.0f, 1.0f)) / float(M_PI);
                // Indexed by channel number below, so the order must match the channel constants
                // from CHANNEL_AMBIENT to CHANNEL_EMISSIVE.
                PreviewRgb colours[4] = {PreviewColour(s.ambientColor), PreviewColour(s.diffuseColor),
                                  PreviewColour(s.specularColor), PreviewColour(s.emissiveColor)};
                float alpha = s.diffuseColor.a / 255.0f;
                for (int c = CHANNEL_AMBIENT; c <= CHANNEL_EMISSIVE; c++) {
                    const TextureChannel& channel = s.channels[c];
                    if (!channel.inUse || !channel.texture) continue;
                    const TextureColour t = SamplePreviewTexture(channel.texture, u, v, nx, ny, nz);
                    colours[c] = BlendPreviewChannel(colours[c], channel, t);
                    // The texel's alpha takes the place of the diffuse colour's alpha; the two are
                    // not multiplied.
                    if (c == CHANNEL_DIFFUSE && channel.textureAlpha) alpha = t.alpha;
                }
                const float lambert = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / ll);
                // The exponent is at least 1 because pow(0, 0) is 1, which would put a full
                // highlight on the parts turned away from it.
                const float spec =
                    std::pow(std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl), std::max(1.0f, s.phongSize));
                auto shade = [&](float PreviewRgb::*part) {
                    return colours[0].*part * s.ambientFactor + colours[1].*part * s.diffuseFactor * lambert +
                           colours[2].*part * s.specularFactor * s.brilliance * spec +
                           colours[3].*part * s.emissiveFactor;
                };
                PreviewRgb lit{shade(&PreviewRgb::r), shade(&PreviewRgb::g), shade(&PreviewRgb::b)};
                if (environment.inUse && environment.texture) {
                    // The view direction (0, 0, 1) reflected about the normal.
                    const float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
                    // A flat texture is read by the reflection's x and y moved from -1..1 to 0..1.
                    // The sphere's middle reflects (0, 0, 1) and reads (0.5, 0.5).
                    const TextureColour t = SamplePreviewTexture(environment.texture, 0.5f + rx * 0.5f, 0.5f + ry * 0.5f, rx, ry, rz);
                    const float k = std::clamp(environment.percent, 0, 100) / 100.0f;
                    // The environment is added on top whatever its blend and alpha modes; sums
                    // above 1 are cut off in the mix below.
                    lit = {lit.r + t.red * k, lit.g + t.green * k, lit.b + t.blue * k};
                }
                alpha = std::clamp(alpha, 0.0f, 1.0f);
                out = {face.r + (std::min(lit.r, 1.0f) - face.r) * alpha,
                       face.g + (std::min(lit.g, 1.0f) - face.g) * alpha,
                       face.b + (std::min(lit.b, 1.0f) - face.b) * alpha};
            }
            uint8_t* p = row + 3 * x;
            // Pixels are stored as blue, green, red.
            p[0] = uint8_t(std::clamp(out.b, 0.0f, 1.0f) * 255.0f);
            p[1] = uint8_t(std::clamp(out.g, 0.0f, 1.0f) * 255.0f);
            p[2] = uint8_t(std::clamp(out.r, 0.0f, 1.0f) * 255.0f);
        }
    }
    return image;
}

// ---- Texture mode ----

EditTextureModeDialog::EditTextureModeDialog(MaterialProperties* surface, TextureChannel* channel)
    : BaseDialog("EditTextureMode"), surface(surface), channel(channel)
{
    SetPositionGroup(theDialogPositions.surfaceTextures);
    if (!channel) return;
    texture = channel->texture;
    // Clamped so that one of the three buttons matches. The opening copy is clamped too, so that
    // is what ApplyOpening writes back.
    blendMode = openingBlendMode = std::clamp<int32_t>(channel->blendMode, BLEND_DECAL, BLEND_LIGHTEN);
    alphaMode = openingAlphaMode = std::clamp<int32_t>(channel->alphaMode, ALPHA_NONE, ALPHA_FINAL);
    repeatU = openingRepeatU = channel->repeatU;
    repeatV = openingRepeatV = channel->repeatV;
}

EditTextureModeDialog::~EditTextureModeDialog() = default;

// Shows the members, which hold the opening settings until ReadSettings has run. The alpha
// controls are enabled only for a 32-bit image.
void EditTextureModeDialog::ShowSettings() const
{
    for (int m = 0; m < 3; m++) SetCheck(kModeFirstBlend + m, m == blendMode);
    const TBBitmap24* image = texture ? texture->GetImage(0) : nullptr;
    const bool withAlpha = image && image->bitsPerPixel == 32;
    EnableControl(kModeAlphaGroup, withAlpha);
    for (int m = 0; m < 3; m++) {
        EnableControl(kModeFirstAlpha + m, withAlpha);
        SetCheck(kModeFirstAlpha + m, m == alphaMode);
    }
    SetCheck(kModeRepeatU, repeatU);
    SetCheck(kModeRepeatV, repeatV);
    // The repeat boxes are for display only, though ReadSettings still reads them back.
    EnableControl(kModeRepeatU, false);
    EnableControl(kModeRepeatV, false);
}

void EditTextureModeDialog::ReadSettings()
{
    for (int m = 0; m < 3; m++) {
        if (IsChecked(kModeFirstBlend + m)) blendMode = m;
        if (IsChecked(kModeFirstAlpha + m)) alphaMode = m;
    }
    repeatU = IsChecked(kModeRepeatU);
    repeatV = IsChecked(kModeRepeatV);
}

// textureAlpha is derived afresh from the mode and the channel's present texture, so it must be
// written together with alphaMode.
void EditTextureModeDialog::ApplyCurrent() const
{
    if (!channel) return;
    channel->blendMode = blendMode;
    channel->alphaMode = alphaMode;
    channel->textureAlpha = ChannelAlphaActive(alphaMode, channel->texture);
    channel->repeatU = repeatU;
    channel->repeatV = repeatV;
}

// Takes back what View wrote into the channel.
void EditTextureModeDialog::ApplyOpening() const
{
    if (!channel) return;
    channel->blendMode = openingBlendMode;
    channel->alphaMode = openingAlphaMode;
    channel->textureAlpha = ChannelAlphaActive(openingAlphaMode, channel->texture);
    channel->repeatU = openingRepeatU;
    channel->repeatV = openingRepeatV;
}

void EditTextureModeDialog::DrawPreview()
{
    // The rendered sphere is kept, so a repaint only copies it; View sets rebuild to have it
    // rendered again.
    if ((rebuild || !preview) && surface) {
        preview = RenderMaterialPreview(*surface);
        rebuild = false;
    }
    DrawDialogPreview(*this, kPreviewArea, preview.get(), kPreviewX, kPreviewY);
}

int32_t EditTextureModeDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        ShowSettings();
        return 0;
    case WE_PAINT:
        DrawPreview();
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kModeView:
            rebuild = true;
            // The order matters: the renderer reads the surface, so the settings must reach the
            // channel before drawing. They show only if the channel belongs to that surface.
            ReadSettings();
            ApplyCurrent();
            DrawPreview();
            return 0;
        case kOK:
            // OK just fills the members; RunEditTextureModeDialog writes them to the channel once
            // the dialog has returned.
            EndModalDialog(this, kOK);
            ReadSettings();
            return 1;
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            ShowSettings();
            DrawPreview();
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

int RunEditTextureModeDialog(MaterialProperties* surface, TextureChannel* channel)
{
    if (!channel) return DIALOG_CANCEL;
    EditTextureModeDialog dialog(surface, channel);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) dialog.ApplyCurrent();
    else dialog.ApplyOpening();
    return result;
}

// ---- Surface textures ----

SurfaceTexturesDialog::SurfaceTexturesDialog(MaterialProperties* surface)
    : BaseDialog("EditSurfaceTextures"), surface(surface)
{
    SetPositionGroup(theDialogPositions.surfaceTextures);
}

// Channel i has its percentage at 1000 + 2i and its name at 1001 + 2i, so channel 2 uses 1004 and
// 1005.
void SurfaceTexturesDialog::Fill() const
{
    if (!surface) return;
    for (int i = 0; i < kTextureChannelCount; i++) {
        const TextureChannel& channel = surface->channels[i];
        SetIntText(1000 + 2 * i, channel.percent);
        SetControlText(1001 + 2 * i, channel.inUse ? channel.textureName.c_str() : "");
    }
}

// Stores the name only; callers must resolve the channel afterwards so that its texture pointer
// follows.
void SurfaceTexturesDialog::ReadChannelName(int i) const
{
    if (!surface || i < 0 || i >= kTextureChannelCount) return;
    const std::string name = TrimString(GetControlText(1001 + 2 * i).c_str());
    surface->channels[i].SetTextureName(name.c_str());
}

void SurfaceTexturesDialog::Read() const
{
    if (!surface) return;
    for (int i = 0; i < kTextureChannelCount; i++) {
        TextureChannel& channel = surface->channels[i];
        // The old percentage stays when the field cannot be read in range. Only the bump channel
        // accepts negatives, and without its bump flag -30 is stored as 0.
        int32_t percent = channel.percent;
        if (ReadIntegerInRange(1000 + 2 * i, &percent, i == CHANNEL_BUMPMAP ? -100 : 0, 100) >= 0)
            channel.percent = percent < 0 && !channel.bump ? 0 : percent;
        ReadChannelName(i);
    }
    ResolveSurfaceTextures(surface);
}

int32_t SurfaceTexturesDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        Fill();
        FocusControl(1000);
        return 0;
    }
    if (event->kind == WE_COMMAND && surface) {
        const int id = event->code;
        if (id == kOK) {
            EndModalDialog(this, kOK);
            Read();
            return 1;
        }
        if (id == kCancel) {
            EndModalDialog(this, kCancel);
            return 1;
        }
        if (id == kReset) {
            Fill();
            return 1;
        }
        // Even offsets from 1088 open the selector, odd ones the mode dialog: 1092 selects for
        // channel 2 and 1093 edits its modes. The test for id >= 1088 is needed because 1087 also
        // divides to 0.
        const int i = (id - 1088) / 2;
        if (id >= 1088 && i < kTextureChannelCount) {
            if ((id - 1088) % 2 == 0) {
                TextureObject* chosen = nullptr;
                const int result = RunGetTextureDialog(&chosen, i == CHANNEL_ENVIRONMENT);
                // The selector may have deleted a texture this surface holds.
                ResolveSurfaceTextures(surface);
                // Only the field changes here; the surface gets the name when it is next read.
                if (result == DIALOG_OK) SetControlText(1001 + 2 * i, chosen ? chosen->name.c_str() : "");
            } else if (i < kModeChannels) {
                // A name typed but not yet stored must reach the channel first, as the mode dialog
                // takes its texture from there.
                ReadChannelName(i);
                ResolveChannelTexture(&surface->channels[i]);
                RunEditTextureModeDialog(surface, &surface->channels[i]);
            }
            return 0;
        }
    }
    return DefaultDialogEvent(event);
}

// The mode buttons write to the surface at once, so it may have changed even when the result is
// Cancel.
int RunSurfaceTexturesDialog(MaterialProperties* surface)
{
    if (!surface) return DIALOG_CANCEL;
    SurfaceTexturesDialog dialog(surface);
    return LaunchDialog(dialog);
}
