/*
 * Edits a light's kind, colour, radii, angles and shadow settings in two nested dialogs. The first
 * works on copies of the light's parameters and colour, which ApplyToElement carries back to the
 * light. The advanced dialog copies those parameters once more into its own fields, and Store
 * writes them back after OK, so its changes reach the light only through the first dialog's
 * ApplyToElement. The colour swatch is painted by hand, so code that changes the colour has to
 * redraw it as well.
 */
#include "dialogs/LightDialogs.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/tracks/Track.h"
#include "app/DialogRunner.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"

#include <algorithm>

// ---- Light ----

void LightDialog::LoadFromLight(Light* l, const ElementDialogContext& ctx)
{
    light = l;
    parameters.Assign(l->parameters);
    colour[0] = l->Red();
    colour[1] = l->Green();
    colour[2] = l->Blue();
    colour[3] = 255;
    BaseLocationDialog::LoadFromElement(l, ctx);
    colourAnimated = ChannelAnimated("color", 0);
}

void LightDialog::SaveState()
{
    // The colour saved here is the baseline ApplyToElement compares with to tell whether the user
    // changed it.
    ElementDialog::SaveState();
    std::copy(colour, colour + 4, savedColour);
}

void LightDialog::DrawSwatch() const
{
    DrawControlFrame(1103, true);
    // Red goes into the low byte, then green, then blue: 255, 128, 0 packs to 0x0080FF.
    DrawColorSwatch(1103, uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16);
}

void LightDialog::FillControls()
{
    ElementDialog::FillControls();
    // A colour that already has animation can be edited only while animate is on, because the edit
    // is then stored as a key. A constant colour can be edited in both cases.
    colourEditable = !colourAnimated || animate;
    for (int id : {1010, 1011, 1012, 1092}) EnableControl(id, colourEditable);
    for (int k = 0; k < 3; k++) SetCheck(1066 + k, parameters.kind == k);
    SetColorFields(colour[0], colour[1], colour[2]);
}

bool LightDialog::ReadControls(bool quiet)
{
    // The fields are read into a temporary, so a malformed number leaves the current colour and
    // kind untouched. With quiet set the failure is reported only through the result.
    uint8_t read[4] = {0, 0, 0, 255};
    if (ReadColorFields(&read[0], &read[1], &read[2], &read[3]) != 0) {
        if (!quiet) ShowMessage("Color: malformed number");
        return false;
    }
    std::copy(read, read + 4, colour);
    // Buttons 1066 to 1068 stand for kinds 0 to 2, the same order FillControls uses. Kind 0 is
    // also the answer when neither 1067 nor 1068 is checked.
    parameters.kind = IsChecked(1068) ? 2 : IsChecked(1067) ? 1 : 0;
    return ElementDialog::ReadControls(quiet);
}

void LightDialog::ApplyToElement()
{
    ElementDialog::ApplyToElement();
    light->SetVisibilityValue(true);
    light->parameters.Assign(parameters);
    // Only the three colour components count. Without this test an OK that left the colour alone
    // would still add a key or overwrite the constant colour.
    const bool changed = !std::equal(colour, colour + 3, savedColour);
    if (!colourEditable || !changed) return;
    // With animate on, the colour becomes a key at the current frame, even on a channel that had
    // none, and the track rows are rebuilt to match. Otherwise it replaces the constant colour,
    // packed as in DrawSwatch with the top byte set to 255.
    if (animate && scene) {
        KeyPoint3AtCurrentFrame("color", Point3{float(colour[0]), float(colour[1]), float(colour[2])});
        scene->RebuildTrackRows();
    } else {
        light->SetColor(uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 | 0xFF000000u);
    }
}

int32_t LightDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // Setting the frame the scene is already on makes it take up the change without moving in
    // time.
    auto refreshScene = [this] {
        if (!scene) return;
        scene->SetCurrentFrame(scene->GetCurrentFrame());
        scene->RebuildTrackRows();
    };
    switch (event->kind) {
    case WE_INIT_DIALOG:
        InitControls(1055);
        FocusControl(1000);
        FillControls();
        return 0;
    case WE_PAINT:
        DrawSwatch();
        return 0;
    case WE_CONTROL_BLUR:
        // A component leaving its field: clamped and written back; text that
        // is no number becomes "0" and keeps the focus.
        if (event->code >= 1010 && event->code <= 1012) {
            int32_t value = 0;
            // A negative result means no number was read, and the stored component stays. Typing
            // 300 into 1011 gives 255, which goes to colour[1], the green part, so the cast to a
            // byte loses nothing.
            if (ReadIntegerInRange(event->code, &value, 0, 255) >= 0) {
                colour[event->code - 1010] = static_cast<uint8_t>(value);
                DrawSwatch();
            }
            return 0;
        }
        break;
    case WE_COMMAND:
        switch (event->code) {
        case 1066:
        case 1067:
        case 1068:
            parameters.kind = event->code - 1066;
            FillControls();
            DrawSwatch();
            refreshScene();
            return 0;
        case 1088:
            EditPoint3ChannelKeys("position", position, positionAnimated, positionEditable);
            break;
        case 1089:
            EditOrientationKeys(orientation, orientationAnimated, orientationEditable);
            break;
        case 1090:
            EditBoolChannelKeys("roll", roll, rollAnimated, rollEditable);
            break;
        case 1092:
            // The picker works on the colour as the fields show it now.
            if (colourEditable) {
                // If the fields do not read, the picker starts from the last stored colour
                // instead.
                uint8_t shown[4] = {colour[0], colour[1], colour[2], 255};
                if (ReadColorFields(&shown[0], &shown[1], &shown[2], &shown[3]) == 0)
                    std::copy(shown, shown + 3, colour);
                if (RunColorDialog(&colour[0], &colour[1], &colour[2]) == DIALOG_OK) {
                    SetColorFields(colour[0], colour[1], colour[2]);
                    DrawSwatch();
                }
            }
            return 0;
        case 1093: {
            // The key editor works on floats, so the colour goes out as a point and comes back
            // through a clamp. The clamp must precede the cast, since converting an out-of-range
            // float to a byte is undefined; 254.9 becomes 254.
            Point3 value{float(colour[0]), float(colour[1]), float(colour[2])};
            EditPoint3ChannelKeys("color", value, colourAnimated, colourEditable);
            const float parts[3] = {value.x, value.y, value.z};
            for (int i = 0; i < 3; i++) colour[i] = static_cast<uint8_t>(std::clamp(parts[i], 0.0f, 255.0f));
            colour[3] = 255;
            DrawSwatch();
            break;
        }
        case 1094:
            // The advanced dialog gets this dialog's working copy, not the light's own parameters.
            // It can change the kind too, which is why the FillControls after the switch is needed
            // to update the kind buttons.
            RunLightAdvancedDialog(scene, &parameters);
            DrawSwatch();
            break;
        default: {
            // A negative result means the shared handler did not take the command, and it goes on
            // to the default handling.
            const int32_t result = HandleCommonEvent(event);
            if (result >= 0) {
                if (event->code == kReset) DrawSwatch();
                return result;
            }
            return DefaultDialogEvent(event);
        }
        }
        // Reached by the commands that break out of the inner switch, the key editors and the
        // advanced dialog, since they may have changed values or whether a channel is animated.
        FillControls();
        refreshScene();
        return 0;
    default:
        break;
    }
    return ElementDialog::HandleEvent(event);
}

int RunLightDialog(Light* light, const ElementDialogContext& context)
{
    if (!light) return DIALOG_CANCEL;
    LightDialog dialog;
    dialog.LoadFromLight(light, context);
    return LaunchDialog(dialog);
}

// ---- Advanced ----

LightAdvancedDialog::LightAdvancedDialog(Scene* scene, LightParameters* parameters)
    : BaseDialog("EditLightAdvanced"), scene(scene), parameters(parameters)
{
    SetPositionGroup(theDialogPositions.general);
    if (!parameters) return;
    kind = parameters->kind;
    // Distances and angles the kind does not use show their defaults.
    if (kind == LIGHT_LOCAL || kind == LIGHT_SPOT) {
        innerRadius = parameters->innerRadius;
        outerRadius = parameters->outerRadius;
    }
    if (kind == LIGHT_SPOT) {
        innerAngle = parameters->spotInnerAngle;
        outerAngle = parameters->spotOuterAngle;
    }
    castShadow = parameters->castShadow;
    rayTraced = parameters->rayTracedShadow;
    percentDark = parameters->percentShadow;
    soft = parameters->soft;
    softSize = parameters->softSize;
    monteCarlo = parameters->monteCarlo;
    minSamples = parameters->minSamples;
    maxSamples = parameters->maxSamples;
}

void LightAdvancedDialog::Fill() const
{
    // Button 1062 + k stands for kind k, while Read and the lines below use the named constants.
    // The two agree only while LIGHT_INFINITE, LIGHT_LOCAL and LIGHT_SPOT are 0, 1 and 2.
    for (int k = 0; k < 3; k++) SetCheck(1062 + k, kind == k);
    SetCheck(1065, !rayTraced);
    SetCheck(1066, rayTraced);
    SetIntText(1004, percentDark);
    SetFloatText(1000, 3, 0, innerRadius);
    SetFloatText(1001, 3, 0, outerRadius);
    SetFloatText(1002, 3, 0, innerAngle);
    SetFloatText(1003, 3, 0, outerAngle);
    EnableControl(1000, kind != LIGHT_INFINITE);
    EnableControl(1001, kind != LIGHT_INFINITE);
    EnableControl(1002, kind == LIGHT_SPOT);
    EnableControl(1003, kind == LIGHT_SPOT);
    SetCheck(1031, castShadow);
    SetFloatText(1005, 3, 0, softSize);
    SetCheck(1032, soft);
    SetCheck(1067, !monteCarlo);
    SetCheck(1068, monteCarlo);
    SetIntText(1006, minSamples);
    SetIntText(1007, maxSamples);
    for (int id : {1065, 1066, 1004}) EnableControl(id, castShadow);
    // The shadow controls form a chain: casting enables the shadow type and percentage, ray
    // tracing enables the soft box, and soft enables the size and sampling controls. Casting with
    // ray tracing but without soft leaves 1032 enabled and 1005 disabled.
    const bool rays = castShadow && rayTraced;
    EnableControl(1032, rays);
    for (int id : {1005, 1067, 1068, 1006, 1007}) EnableControl(id, rays && soft);
}

bool LightAdvancedDialog::Read()
{
    const int32_t readKind = IsChecked(1064) ? LIGHT_SPOT : IsChecked(1063) ? LIGHT_LOCAL : LIGHT_INFINITE;
    // Everything is read into locals that start from the current fields and is stored only at the
    // end. A refusal therefore changes nothing, and values skipped for this kind keep what they
    // had.
    double inner = innerRadius, outer = outerRadius, innerA = innerAngle, outerA = outerAngle;
    if (readKind != LIGHT_INFINITE) {
        if (ReadFloatChecked(1000, &inner, true, "inner radius out of range", 0.0f, 1000000.0f) != 0) return false;
        if (ReadFloatChecked(1001, &outer, true, "outer radius out of range", 0.0f, 1000000.0f) != 0) return false;
        // Equal radii pass: 10 and 10 are accepted, 10 and 9.9 are refused. The angles follow the
        // same rule.
        if (inner > outer) {
            ShowMessage("outer radius must be greater than inner radius");
            return false;
        }
    }
    if (readKind == LIGHT_SPOT) {
        if (ReadFloatChecked(1002, &innerA, true, "inner angle out of range", 0.0f, 90.0f) != 0) return false;
        if (ReadFloatChecked(1003, &outerA, true, "outer angle out of range", 0.0f, 90.0f) != 0) return false;
        if (innerA > outerA) {
            ShowMessage("outer angle must be greater than inner angle");
            return false;
        }
    }
    int32_t percent = 0;
    if (ReadInteger(1004, &percent) != 0) {
        ShowMessage("malformed number in percent shadow");
        FocusControl(1004);
        return false;
    }
    const bool casts = IsChecked(1031);
    const bool rays = !IsChecked(1065);
    double size = softSize;
    int32_t least = minSamples, most = maxSamples;
    // The soft flag follows each click on 1032 in HandleEvent, so the field can be tested here
    // without reading the box. The monteCarlo flag is kept up to date in the same way.
    if (soft) {
        if (ReadFloatChecked(1005, &size, true, "soft size cannot be negative", 0.0f, 1000000.0f) != 0) return false;
        if (ReadIntegerInRange(1006, &least, 1, 10) < 0) {
            ShowMessage("min samples: malformed number");
            return false;
        }
        if (ReadIntegerInRange(1007, &most, 1, 100) < 0) {
            ShowMessage("max samples: malformed number");
            return false;
        }
        // The two ranges overlap, so each number can be valid alone and the pair still wrong: a
        // minimum of 8 with a maximum of 5 is refused.
        if (most < least) {
            ShowMessage("max samples cannot be less than min samples");
            FocusControl(1007);
            return false;
        }
    }
    kind = readKind;
    innerRadius = static_cast<float>(inner);
    outerRadius = static_cast<float>(outer);
    innerAngle = static_cast<float>(innerA);
    outerAngle = static_cast<float>(outerA);
    // An out-of-range percentage is pulled in rather than refused: 150 becomes 100 and -5 becomes
    // 0.
    percentDark = std::clamp(percent, 0, 100);
    castShadow = casts;
    rayTraced = rays;
    softSize = static_cast<float>(size);
    minSamples = least;
    maxSamples = most;
    return true;
}

void LightAdvancedDialog::Store() const
{
    parameters->kind = kind;
    // Only values the chosen kind uses are written. The constructor shows defaults for the others,
    // and storing those would wipe the radii or angles still held in the parameters: a spot light
    // turned local keeps its angles.
    if (kind != LIGHT_INFINITE) {
        parameters->innerRadius = innerRadius;
        parameters->outerRadius = outerRadius;
    }
    if (kind == LIGHT_SPOT) {
        parameters->SetSpotInnerAngle(innerAngle);
        parameters->SetSpotOuterAngle(outerAngle);
    }
    parameters->rayTracedShadow = rayTraced;
    parameters->percentShadow = percentDark;
    parameters->castShadow = castShadow;
    parameters->soft = soft;
    // With soft off, the size, sampling method and sample counts in the parameters stay as they
    // were.
    if (!soft) return;
    parameters->softSize = softSize;
    parameters->monteCarlo = monteCarlo;
    parameters->minSamples = minSamples;
    parameters->maxSamples = maxSamples;
}

int32_t LightAdvancedDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND) {
        const int id = event->code;
        bool handled = true;
        // Clicks change only this dialog's fields, never the caller's parameters. Fill then has to
        // run again because each of these choices can enable or disable other controls.
        if (id >= 1062 && id <= 1064) kind = id - 1062;
        else if (id == 1065 || id == 1066) rayTraced = id == 1066;
        else if (id == 1067 || id == 1068) monteCarlo = id == 1068;
        else if (id == 1031) castShadow = IsChecked(1031);
        else if (id == 1032) soft = IsChecked(1032);
        else handled = false;
        if (handled) {
            Fill();
            if (scene) {
                scene->SetCurrentFrame(scene->GetCurrentFrame());
                scene->RebuildTrackRows();
            }
            return 0;
        }
    }
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, 1000);
}

int RunLightAdvancedDialog(Scene* scene, LightParameters* parameters)
{
    if (!parameters) return DIALOG_CANCEL;
    LightAdvancedDialog dialog(scene, parameters);
    const int result = LaunchDialog(dialog);
    // Store runs only after OK, so any other result leaves the caller's parameters untouched. They
    // are written through the pointer, which must stay valid until the dialog has closed.
    if (result == DIALOG_OK) dialog.Store();
    return result;
}
