// What scenes and their elements ask of the parts of the program above them:
// the timeline windows (track window, sound window, time slider, status
// window), the views being drawn (their type, preferences and the camera they
// look through), the scene editor's state and the element dialogs. Each seam
// is installed by the part that answers it; every base body does what a
// scene does with none installed.
#pragma once

#include "foundation/Installed.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class EditableScreen;
class Element;
class ItemListNode;
class Project;
class Track;
struct PassContext;
class ViewProjection;
class Widget;
struct ViewParams;

// The windows that show a scene's or a sequence's frames. They show one
// document at a time (the edited one): each call names the document it is
// about, and a document they do not show keeps its frames to itself, so one
// document's length never limits another's. The base shows no document.
class SceneWindows {
public:
    virtual ~SceneWindows() = default;

    // The document's frame count and play range changed: the track window,
    // sound window and time slider take them when they show it.
    virtual void SetFrameCount(EditableScreen* document, int32_t count, int32_t playFirst, int32_t playLast)
    {
        (void)document, (void)count, (void)playFirst, (void)playLast;
    }
    // The frame limited to the document's own frames (0 without any); the
    // windows that show the document move there.
    virtual int32_t MoveToFrame(EditableScreen* document, int32_t frame);
    // The status window's frame and selected range, when it shows the document.
    virtual void ShowFrame(EditableScreen* document, int32_t frame, int32_t first, int32_t last)
    {
        (void)document, (void)frame, (void)first, (void)last;
    }
    virtual void ShowRange(EditableScreen* document, int32_t first, int32_t last)
    {
        (void)document, (void)first, (void)last;
    }
    // The graphics, track, graph, slider, sound, status and floating windows.
    virtual void InvalidateAll() {}
    // The Scene menu from its ninth entry on lists the project's scenes again.
    virtual void RebuildSceneMenu(Project* project) { (void)project; }
    // The track window shows a sequence's rows, when it shows the document:
    // its summary track as the root of the track rows and its item row as
    // the root of the labels, redrawn.
    virtual void ShowTrackTree(EditableScreen* document, Track* root, ItemListNode* labels)
    {
        (void)document, (void)root, (void)labels;
    }
    virtual void UpdateEditorCaption() {}
    // The track window's label column, its rectangle (left, bottom, width,
    // height), and its vertical scroll bar for the content height: answers
    // the scroll offset and whether the bar shows.
    virtual int32_t LabelWidth();
    virtual void GetTrackRect(int32_t* left, int32_t* bottom, int32_t* width, int32_t* height);
    virtual int32_t SetContentHeight(int32_t contentHeight, int32_t visibleHeight, bool* barShown);

    int32_t contentHeight = 0;
    int32_t scrollOffset = 0;
};
extern Installed<SceneWindows> theSceneWindows;

// A document's selected frame range set and shown in the status window:
// first > last clears it (both -1). Whether the arguments differed from it.
bool StoreSelectedFrameRange(EditableScreen* document, int32_t* selectedFirst, int32_t* selectedLast, int32_t first,
                             int32_t last);

// Whether a scene or sequence (what: "scene" or "sequence") may be count
// frames long, at most kMaxFrameCount; when not, the user is told why and the
// command asking for it does nothing.
bool FrameCountAllowed(int64_t count, const char* what);

// The scene editor's tools, as SceneViews::CurrentTool numbers them.
enum SceneTool : int32_t {
    SCENE_TOOL_NONE = -1,  // no scene tool: another editor, or Scene/Viewpoint
    SCENE_TOOL_SELECT = 0,
    SCENE_TOOL_DRAG_SELECT = 1,
    SCENE_TOOL_MOVE = 2,  // Move View in Scene/Viewpoint
    SCENE_TOOL_ROTATE = 3,  // Rotate View in Scene/Viewpoint
    SCENE_TOOL_ZOOM_VIEW = 5,
    SCENE_TOOL_SCALE = 6,
    SCENE_TOOL_EDIT_PATH = 8,
    SCENE_TOOL_ROTATE_BONE = 13,
    SCENE_TOOL_ROTATE_JOINTS = 17,
    SCENE_TOOL_INVERSE_KINEMATICS = 24,
};
// Rotate Bone, Rotate Joints and Inverse Kinematics: the tools that pose bones.
inline bool IsSceneBoneTool(int32_t tool)
{
    return tool == SCENE_TOOL_ROTATE_BONE || tool == SCENE_TOOL_ROTATE_JOINTS || tool == SCENE_TOOL_INVERSE_KINEMATICS;
}

// What a scene reads of the view it is drawn in and of the editor.
class SceneViews {
public:
    virtual ~SceneViews() = default;

    // The view type (13 Left Eye, 14 Right Eye, 15 Camera, ...); 12
    // (perspective) in the base.
    virtual int32_t ViewType(PassContext* view) { return (void)view, 12; }
    virtual bool FogPreference(PassContext* view) { return (void)view, false; }
    virtual bool ShadowsPreference(PassContext* view) { return (void)view, false; }
    // The camera element the pane looks through, or null.
    virtual Element* LooksThrough(PassContext* view) { return (void)view, nullptr; }
    // The graphics window's current view set (1..7) and its panes' matrices
    // recomputed after a camera moved.
    virtual int32_t CurrentViewSet() { return 1; }
    virtual void UpdatePanes() {}
    // "&Use Default Lighting", the "Bounding Boxes" setting, the manual
    // background option, the scene editor's current tool (a SceneTool).
    virtual bool UseDefaultLighting() { return false; }
    virtual bool BoundingBoxes() { return false; }
    virtual bool ManualBackground() { return false; }
    virtual int32_t CurrentTool() { return SCENE_TOOL_SELECT; }
    // The world distance one pixel spans at the point in the view.
    virtual float PixelSize(PassContext* view, const Point3& at) { return (void)view, (void)at, 1.0f; }
    // The output image's height / width.
    virtual float OutputAspect() { return 0.75f; }
    // The eye-to-point-of-interest distance of the view.
    virtual float InterestDistance(PassContext* view) { return (void)view, 500.0f; }
};
extern Installed<SceneViews> theSceneViews;

// The element dialogs ("EditTarget", "EditCamera", "EditLight"); the base
// opens nothing and answers 0; the camera control made for new cameras.
class ElementDialogs {
public:
    virtual ~ElementDialogs() = default;
    virtual int32_t Run(const char* templateName, Element* element)
    {
        return (void)templateName, (void)element, 0;
    }
    // The on-screen control a new camera owns (the editors' camera control);
    // the base makes the plain widget.
    virtual std::unique_ptr<Widget> MakeCameraControl();
};
extern Installed<ElementDialogs> theElementDialogs;

// "Show Bones  <B>" and the bone-pick state; "Show Camera  <C>" and the axes
// are the editing settings' ShowCamera and ShowAxes.
struct SceneDisplayState {
    bool showBones = true;
    // Set while a bone pass picks.
    bool bonePick = false;
};
extern SceneDisplayState SceneDisplay;
