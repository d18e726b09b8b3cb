/*
 * Fills view records and converts between view names, option words and option flags. Reset
 * overrides the member defaults by view type, while SetSize and SetFOV limit the values given to
 * them; SetFromPane takes a pane's size and angle through both. The shared theViewOptions gets
 * fixed words in its constructor, ApplySettings later replaces its workspace and output records,
 * and PackViewOptions without an argument turns the output record back into a word.
 */
#include "model/ViewParams.h"

#include "model/ProjectedView.h"
#include "model/UserViewpoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ViewOptionSets theViewOptions;

void ViewParams::SetFOV(float degrees)
{
    // NaN compares false both ways: it becomes the lower limit.
    fov = degrees > 170.0f ? 170.0f : degrees >= 1.0f ? degrees : 1.0f;
    // The limits keep the half angle within 0.5 to 85 degrees, so the tangent is neither zero nor
    // near its pole. At 90 degrees the cotangent is 1, at 170 about 0.087.
    fovCot = static_cast<float>(1.0 / std::tan(fov * 0.5 * kDegreesToRadians));
}

float SanitizeViewSize(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : kDefaultViewSize;
}

void ViewParams::SetSize(float value)
{
    size = SanitizeViewSize(value);
}

namespace {

// (0, 0, 1) scaled, and (0, 1, 0), turned by -30 degrees about x and then
// about y: the three-quarter view from the front, right and above.
void OrthoPlacement(float distance, Point3* eye, Point3* up)
{
    // Up becomes about (-0.25, 0.87, -0.43), still square to the eye direction because both take
    // the same rotation.
    const float s = 0.5f, c = static_cast<float>(std::sqrt(3.0) / 2.0);
    auto turn = [&](Point3 p) {
        Point3 q{p.x, p.y * c + p.z * s, -p.y * s + p.z * c};        // about x
        return Point3{q.x * c + q.z * s, q.y, -q.x * s + q.z * c};   // about y
    };
    *eye = turn({0.0f, 0.0f, distance});
    *up = turn({0.0f, 1.0f, 0.0f});
}

// Indexed by view type, so the order must follow the ViewType values.
const char* const kViewTypeNames[16] = {
    "Front", "Left",  "Right", "Back",  "Top",     "Bottom",      "Ortho",    "User1",
    "User2", "User3", "User4", "Special", "Perspective", "Left Eye", "Right Eye", "Camera",
};

}  // namespace

void ViewParams::Reset(int32_t mode, int32_t type)
{
    const float d = 200.0f;
    *this = ViewParams{};
    viewType = type;
    displayFlag = true;
    switch (type) {
    case VIEW_LEFT:
    case VIEW_USER3: eyepoint = {d, 0, 0}; break;
    case VIEW_RIGHT: eyepoint = {-d, 0, 0}; break;
    case VIEW_BACK:
        eyepoint = {0, 0, -d};
        displayFlag = false;
        break;
    case VIEW_TOP:
    case VIEW_USER2:
        eyepoint = {0, d, 0};
        up = {0, 0, -1};
        break;
    case VIEW_BOTTOM:
        eyepoint = {0, -d, 0};
        up = {0, 0, 1};
        break;
    case VIEW_ORTHO:
    case VIEW_USER4: OrthoPlacement(d, &eyepoint, &up); break;
    case VIEW_FRONT: eyepoint = {0, 0, d}; break;
    case VIEW_PERSPECTIVE:
    case VIEW_LEFT_EYE:
    case VIEW_RIGHT_EYE:
    // These keep the default eyepoint (150, 50, 200) and up.
    case VIEW_CAMERA: break;
    default:  // User1, Special and the unused types
        eyepoint = {0, 0, d};
        displayFlag = false;
        break;
    }
    if (type >= VIEW_PERSPECTIVE && type <= VIEW_CAMERA) {
        size = 1.0f;
        perspective = true;
        camera = type == VIEW_CAMERA;
    } else {
        size = mode == 6 ? 800.0f : 200.0f;
    }
}

const char* ViewTypeName(int32_t type)
{
    return type >= 0 && type < 16 ? kViewTypeNames[type] : "Unknown";
}

bool ViewTypeFromName(const char* name, int32_t* viewType)
{
    if (!name) return false;
    for (int32_t type = 0; type < 16; type++) {
        // "Special" stays in the table for ViewTypeName, so it has to be skipped here.
        if (type == VIEW_SPECIAL || std::strcmp(name, kViewTypeNames[type]) != 0) continue;
        if (viewType) *viewType = type;
        return true;
    }
    return false;
}

bool ParseViewName(const char* name, int32_t* code)
{
    static const struct {
        const char* word;
        int32_t code;
    } kWords[] = {
        {"front", 0},  {"left", 1},         {"right", 2},   {"back", 3},   {"top", 4},
        {"bottom", 5}, {"ortho", 6},        {"user1", 7},   {"user2", 8},  {"user3", 9},
        {"user4", 10}, {"perspective", 12}, {"camera", 15}, {"one", 16},   {"stereo", 17},
        {"two", 18},   {"three", 19},       {"1+3", 20},    {"all", 21},
    };
    if (!name) return false;
    for (const auto& w : kWords) {
        if (std::strcmp(name, w.word) != 0) continue;
        // A null code only asks whether the word is known.
        if (code) *code = w.code;
        return true;
    }
    return false;
}

void UserViewpoint::SetFromPane(const ProjectedView* pane)
{
    if (!pane) return;
    view.eyepoint = pane->view.eyepoint;
    view.center = pane->view.center;
    view.up = pane->view.up;
    // Size and angle pass through the setters, so the cotangent is computed afresh instead of
    // being copied.
    view.SetSize(pane->view.size);
    view.SetFOV(pane->view.fov);
}

// --- Option words ---------------------------------------------------------------------

void ViewOptions::Unpack(uint32_t word)
{
    // For 0x730 this leaves 0x30, smooth; of the remaining 0x700, bit 8 is ignored and bits 9 and
    // 10 turn on textures and mip maps.
    const uint32_t s = word & 0xF0;
    shading = s == 0x20 ? 1 : s == 0x30 ? 2 : 0;
    textures = word & (1u << 9);
    mipMaps = word & (1u << 10);
    transparency = word & (1u << 11);
    shadows = word & (1u << 12);
    antiAliased = word & (1u << 13);
    option5 = word & (1u << 14);
    fog = word & (1u << 15);
    backside = word & (1u << 16);
    useShaders = word & (1u << 17);
}

uint32_t PackViewOptions(const ViewOptions& o)
{
    uint32_t word = o.shading == 1 ? 0x20 : o.shading == 2 ? 0x30 : 0;
    // The order matters: entry i goes to bit 9 + i, from textures at 9 to fog at 15, matching
    // Unpack.
    const bool bits[7] = {o.textures, o.mipMaps, o.transparency, o.shadows, o.antiAliased, o.option5, o.fog};
    for (int i = 0; i < 7; i++)
        if (bits[i]) word |= 1u << (9 + i);
    // Smooth shading with textures and backside packs to 0x30 + 0x200 + 0x30000 = 0x30230.
    if (o.backside) word |= 0x30000;
    return word;
}

uint32_t PackViewOptions()
{
    return PackViewOptions(theViewOptions.output);
}

ViewOptionSets::ViewOptionSets()
{
    workspace.Unpack(0x730);
    picking.Unpack(0x100);
    output.Unpack(0x10330);
    thumbnail.Unpack(0xF30);
    materialPane.Unpack(0x12F30);
}

void ViewOptionSets::ApplySettings(uint32_t openGLSettings, uint32_t renderingSettings)
{
    workspace.Unpack(openGLSettings);
    // Must follow Unpack, which would otherwise set the flag again from bit 12; the same holds for
    // backside below.
    workspace.shadows = false;
    output.Unpack(renderingSettings);
    output.backside = true;
}
