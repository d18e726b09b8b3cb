// The view record every pane, stored view and user viewpoint is made of, the
// view types with their names, and the packed display options of each kind
// of drawing.
//
// Points are row vectors (p' = p · M). A view looks from `eyepoint` at
// `center`; `up` need be neither unit length nor square to the view direction.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

// View types; 12..15 are perspective. 16..21 exist in the projects' view sets
// but no editor shows them.
enum ViewType : int32_t {
    VIEW_FRONT = 0,
    VIEW_LEFT = 1,
    VIEW_RIGHT = 2,
    VIEW_BACK = 3,
    VIEW_TOP = 4,
    VIEW_BOTTOM = 5,
    VIEW_ORTHO = 6,
    VIEW_USER1 = 7,
    VIEW_USER2 = 8,
    VIEW_USER3 = 9,
    VIEW_USER4 = 10,
    VIEW_SPECIAL = 11,  // views read from a project file
    VIEW_PERSPECTIVE = 12,
    VIEW_LEFT_EYE = 13,
    VIEW_RIGHT_EYE = 14,
    VIEW_CAMERA = 15,
};

// The width of an orthographic view when nothing sensible is stored.
constexpr float kDefaultViewSize = 200.0f;

struct ViewParams {
    int32_t viewType = VIEW_FRONT;
    // Orthographic views: the visible width in world units. Perspective views:
    // 1. Camera views: the aspect-fit factor of the pane.
    float size = kDefaultViewSize;
    Point3 center{0.0f, 0.0f, 0.0f};  // point of interest
    Point3 eyepoint{150.0f, 50.0f, 200.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
    float fov = 60.0f;         // horizontal, degrees, always within 1..170
    float fovCot = 1.7320508f; // 1 / tan(fov / 2), kept with fov
    // Eye-space depth limit: in perspective drawing, points with z above it
    // are not projected when labels and symbols are placed.
    float znear = -1.0f;
    float zfar = -1000.0f;
    bool perspective = false;
    bool camera = false;  // looks through a scene camera
    bool thirdFlag = false;
    bool fourthFlag = true;
    bool displayFlag = false;  // set by Reset except for a few types

    // Clamped to 1..170 degrees, with its cotangent.
    void SetFOV(float degrees);
    // A size that is not a finite positive number becomes the default 200: a
    // zero size would divide by zero in every mapping of the pane.
    void SetSize(float value);
    // Copies every field; answers the copy.
    ViewParams Assign(const ViewParams& other)
    {
        *this = other;
        return *this;
    }
    // The preset placement of a view type for an editing mode; the scene
    // editor (mode 6) gives orthographic views the width 800 instead of 200.
    void Reset(int32_t mode, int32_t type);
};

// A size as a view may keep it: a non-finite or non-positive one gives 200.
float SanitizeViewSize(float size);

// "Front" .. "Camera" for 0..15, "Unknown" for anything else.
const char* ViewTypeName(int32_t type);
// Exact, case-sensitive match with a type name other than "Special" (which
// names no view a user may pick); true with the type on a match.
bool ViewTypeFromName(const char* name, int32_t* viewType);
// The script's lower-case word for a view type (0 to 15) or a view layout
// (16 to 21), compared exactly ("front", "1+3", ...); false, the code
// untouched, for any other word.
bool ParseViewName(const char* name, int32_t* code);

// The display options of one kind of drawing.
struct ViewOptions {
    bool textures = false;
    bool mipMaps = false;
    bool transparency = false;
    bool shadows = false;
    bool antiAliased = false;
    bool option5 = false;  // stored and handed on; changes no drawing
    bool fog = false;
    bool backside = false;
    bool useShaders = false;
    bool preferGLSL = true;
    int32_t shading = 0;  // 0 lines, 1 flat, 2 smooth
    int32_t samplesPerPixel = 1;

    // The packed word: bits 4-7 shading (0x20 flat, 0x30 smooth, anything
    // else lines), 9 textures, 10 mip maps, 11 transparency, 12 shadows,
    // 13 anti-aliased, 14 option5, 15 fog, 16 backside, 17 shaders. Other
    // bits are ignored; preferGLSL and samplesPerPixel are left as they are.
    void Unpack(uint32_t word);

    bool operator==(const ViewOptions&) const = default;
};

// The word of a record as the output settings store it: backside sets bits 16
// and 17 together and useShaders is not packed, so a word read back has
// useShaders equal to backside.
uint32_t PackViewOptions(const ViewOptions& options);

// The five program-wide option records, each unpacked at start-up from its
// fixed word with preferGLSL on and one sample per pixel.
struct ViewOptionSets {
    ViewOptions workspace;     // the editing panes (0x730)
    ViewOptions picking;       // redrawing a pane through the pick drawer (0x100)
    ViewOptions output;        // GL renders of images and previews (0x10330)
    ViewOptions thumbnail;     // browser thumbnails (0xF30)
    ViewOptions materialPane;  // the material pane's previews (0x12F30)
    // The drawing switches: the first eight flags of the record a pane was
    // last set up with.
    ViewOptions drawing;

    ViewOptionSets();
    // Start-up's second step: the workspace record from "OpenGL.Settings"
    // (default 0x18F30) with shadows cleared, the output record from
    // "Rendering.Settings" (default 0x9A00) with backside set.
    void ApplySettings(uint32_t openGLSettings, uint32_t renderingSettings);
};
extern ViewOptionSets theViewOptions;

// The output record packed for "Rendering.Settings".
uint32_t PackViewOptions();
