// The scene editor's variant of the joint drag and its press handler.
#include "edit/scene/SceneRotateJoint.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/UndoFigure.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/figure/FigureRotateBone.h"
#include "edit/base/HoverItem.h"
#include "edit/figure/JointAxisKeyer.h"
#include "edit/base/PickIdentity.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "foundation/Trace.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <memory>

namespace {


}  // namespace

// The element's placement as a row-vector matrix: scale, then its world
// orientation, then its world position.
Float4x4 ElementPlacementMatrix(Element* element)
{
    // No scene or bone is needed here, just the element. ArrowRotateJointSceneCB::Setup keeps the
    // result as dragMatrix for the whole drag.
    Float4x4 m;
    element->GetOrientation().ToMatrix(m);
    // The scale goes into the upper 3x3 part alone. The position is written afterwards, so it
    // stays unscaled: at scale 2 an element at x = 5 still has 5 in row 3.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) m.At(r, c) *= element->scale;
    const Point3 p = element->GetWorldPosition();
    m.At(3, 0) = p.x;
    m.At(3, 1) = p.y;
    m.At(3, 2) = p.z;
    return m;
}

// ---- The keyers of one bone -------------------------------------------------------------------

BoneAxisKeyers::BoneAxisKeyers() = default;
BoneAxisKeyers::~BoneAxisKeyers() = default;

void BoneAxisKeyers::Begin(EFigure* element, Bone* bone, bool animate, int32_t frameCount, int32_t frame)
{
    // Assigning a new keyer destroys the one before it without finishing it, so a drag in progress
    // has to go through Finish first.
    for (int i = 0; i < 3; i++) {
        keyer[i] = std::make_unique<JointAxisKeyer>();
        keyer[i]->Begin(element, bone, kJointAxes[i], animate, frameCount, frame);
        angle[i] = keyer[i]->angle;
    }
}

void BoneAxisKeyers::SetAngles(float x, float y, float z)
{
    const float wanted[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
        // The angle is kept as asked for, before snapping, and also for an axis whose keyer is
        // missing or inactive. The keyer below gets the snapped value, so the two can differ.
        angle[i] = wanted[i];
        if (keyer[i] && keyer[i]->Active()) keyer[i]->SetAngle(SnapAngle(wanted[i]));
    }
}

void BoneAxisKeyers::Finish(UndoList* undoList, bool commit)
{
    for (auto& k : keyer)
        if (k) k->Finish(undoList, commit);
}

void BoneAxisKeyers::Free()
{
    for (auto& k : keyer) k.reset();
}

// ---- The drag -------------------------------------------------------------------------------

ArrowRotateJointSceneCB::ArrowRotateJointSceneCB() = default;
// The child records are raw allocations, so they are released here; the keyers would go with their
// member anyway.
ArrowRotateJointSceneCB::~ArrowRotateJointSceneCB() { FreeKeyers(); }

void ArrowRotateJointSceneCB::FreeKeyers()
{
    FreeChildBoneData();
    keyers.Free();
}

bool ArrowRotateJointSceneCB::Setup(EditScene* e, ViewPane* v, Scene* s, EFigure* el, Figure* f, Bone* b,
                                    int32_t mode, bool animated)
{
    // The base is set up first. The fields after it are what ChildBoneDataScene::Init reads from
    // the drag (sceneEditor, element, frameCount, currentFrame), so they must be filled before a
    // child record is initialised.
    ArrowRotateJointKxCB::Setup(e, v, f, b, mode, false, false, false, animated);
    sceneEditor = e;
    element = el;
    scene = s;
    // Drops keyers and child records left from an earlier Setup of the same object.
    FreeKeyers();
    frameCount = s ? s->GetFrameCount() : 0;
    currentFrame = s ? s->GetCurrentFrame() : 0;
    if (el && b) keyers.Begin(el, b, animated, frameCount, currentFrame);
    if (el) {
        dragRotation = el->GetOrientation();
        dragMatrix = ElementPlacementMatrix(el);
    }
    return true;
}

ChildBoneDataKx** ArrowRotateJointSceneCB::AllocChildBoneData(int32_t count)
{
    // The base drag handles its children through ChildBoneDataKx pointers; allocating the scene
    // type here is what sends their Init, Apply and Finish to the keyer versions. FreeKeyers
    // releases them through FreeChildBoneData.
    auto** records = new ChildBoneDataKx*[count];
    for (int32_t i = 0; i < count; i++) records[i] = new ChildBoneDataScene;
    return records;
}

void ArrowRotateJointSceneCB::AimAtTarget()
{
    if (!bone) return;
    Point3 w = target - base;
    // Taken before Normalize reduces w to a bare direction.
    currentLength = w.Length();
    w.Normalize();
    Point3 s = tipStart - base;
    s.Normalize();
    // The turn goes from the bone's direction at the start to the direction of the target. It is
    // applied to startOrientation rather than to the last step's result, so steps do not add up.
    const Quaternion q = JointTurn(s, w, QuaternionProduct(framedParent, restCopy));
    newOrientation = QuaternionProduct(startOrientation, q.Inverse());
    // A quaternion and its negation are the same rotation. The one on the start's side is kept: a
    // dot product of -0.9 becomes 0.9.
    if (newOrientation.Dot(startOrientation) < 0.0f)
        newOrientation = {-newOrientation.x, -newOrientation.y, -newOrientation.z, -newOrientation.w};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    UnitQuaternion(newOrientation).ToAnglesXZY(x, y, z);
    keyers.SetAngles(x, y, z);
}

void ArrowRotateJointSceneCB::RefreshPose()
{
    // Evaluates the whole tree from the root, at the frame the scene shows now rather than the one
    // stored at Setup.
    if (scene) Element::EvaluateTreeAtFrame(scene->root, scene->GetCurrentFrame());
}

void ArrowRotateJointSceneCB::Finish(UndoList* undoList, bool commit)
{
    keyers.Finish(undoList, commit);
    if (commit && undoList && bone && currentLength != startLength)
        undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, currentLength));
    // The children are finished before RefreshPose, so that the evaluation sees their final or
    // restored angles, and before FreeKeyers, which frees the records used here.
    for (int32_t i = 0; i < childCount; i++) children[i]->Finish(undoList, commit);
    RefreshPose();
    if (bone) bone->pickedAxis = ' ';
    FreeKeyers();
}

// ---- The child records ------------------------------------------------------------------------

bool ChildBoneDataScene::Init(ArrowRotateJointKxCB* d, Figure* f, Bone* b, bool isRoot, bool stretch,
                              bool keepTips, bool editRest, bool animated)
{
    ChildBoneDataKx::Init(d, f, b, isRoot, stretch, keepTips, editRest, animated);
    // The base passes its own type. The cast fails for a drag that is not a scene's, and the
    // record then keeps its base data but gets no keyers.
    auto* sceneDrag = dynamic_cast<ArrowRotateJointSceneCB*>(d);
    if (!sceneDrag || !sceneDrag->sceneEditor || !b) return false;
    editor = sceneDrag->sceneEditor;
    animate = animated;
    keyers.Begin(sceneDrag->element, b, animated, sceneDrag->frameCount, sceneDrag->currentFrame);
    return true;
}

void ChildBoneDataScene::Apply()
{
    if (!bone) return;
    if (bone->length != length) bone->SetLength(length);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    UnitQuaternion(jointRotation).ToAnglesXZY(x, y, z);
    DebugPrint("joint drag child %s: %f %f %f %f\n", bone->GetName(), jointRotation.x, jointRotation.y,
               jointRotation.z, jointRotation.w);
    keyers.SetAngles(x, y, z);
}

void ChildBoneDataScene::Finish(UndoList* undoList, bool commit)
{
    // Comes before the bone check, so the keyers are ended even for a record without a bone.
    keyers.Finish(undoList, commit);
    if (!bone) return;
    // A cancel puts the start length back without comparing; a commit records a length step only
    // when the length differs.
    if (!commit) bone->SetLength(startLength);
    else if (undoList && length != startLength)
        undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, length));
    keyers.Free();
}

// ---- The press -----------------------------------------------------------------------------

int32_t EditScene::StartRotateJoint(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectElement(pane, x, y, button, pressed);
    if (!scene) return 0;

    // The highlighted bone wins, so the press acts on what the user sees marked; picking at the
    // cursor is the fallback.
    Bone* bone = hover && hover->identity.kind == PICK_BONE ? hover->identity.bone : nullptr;
    if (!bone) scene->PickBone(pane, x, y, nullptr, &bone, nullptr);
    if (!bone) {
        // Button 3 on empty space leaves the selection as it is.
        if (button != 3) scene->DeselectAll();
        redrawViews = true;
        return 0;
    }
    // A joint angle is relative to a parent, so a root or parentless bone starts no drag and its
    // selection stays unchanged.
    if (bone->isRoot || !bone->parent) {
        redrawViews = true;
        return 0;
    }
    Figure* figure = bone->figure;
    auto* element = figure ? dynamic_cast<EFigure*>(static_cast<Element*>(figure->sceneElement)) : nullptr;
    if (element && !scene->Holds(element)) element = nullptr;
    PickIdentity pick;
    pick.MakeBone(PICK_BONE, bone, 0);
    const int32_t action = button == 2 ? 2 : button == 3 ? 3 : 1;

    Bone* concerned = bone;
    // A drag needs a bone that is already selected, or FastSelect, and an editable figure element
    // of this scene. Otherwise the press just selects.
    if ((!bone->selected && !FastSelect) || !element || !element->IsEditable()) {
        SelectPickedItem(action, pick);
    } else {
        ArrowRotateJointSceneCB cb;
        cb.Setup(this, pane, scene, element, figure, bone, BoneDragCoordinateMode(), animate);
        cb.pick = &pick;
        cb.selectMode = bone->selected ? 0 : 1;
        // Base and tip are taken through the element's placement before the projection test. If
        // the test fails, RunPaneDrag is not called and inside is false.
        const bool inside = JointDragCanProject(pane, cb.dragMatrix.TransformPoint(cb.basePoint),
                                                cb.dragMatrix.TransformPoint(cb.tipPoint)) &&
                            RunPaneDrag(&cb, pane, x, y, button);
        if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
            // The keyers and child records add their undo entries inside Finish, so it has to run
            // between BeginUndo and EndUndo.
            BeginUndo("rotate joint");
            cb.Finish(GetUndoList(), true);
            EndUndo();
            SetScreenFlag(true);
        } else {
            // A cancel and a plain click both end here: the pose is put back first, then the
            // pressed bone is selected.
            cb.Finish(nullptr, false);
            SelectPickedItem(action, pick);
        }
        pick.Unhighlight();
        ClearHighlight();
        bool gotIK = false;
        // Looks again at the last cursor position, since the pose or the cursor may have moved.
        // The cast gives null for a hit that is not a bone, and the hover and the controller
        // selection below are then skipped.
        concerned = figure ? dynamic_cast<Bone*>(figure->PickBoneOrIKHandle(pane, cb.currentX, cb.currentY, &gotIK))
                           : nullptr;
        if (concerned) {
            PickIdentity under;
            under.MakeBone(PICK_BONE, concerned, 0);
            SetHover(under);
        }
    }
    if (element && concerned) element->SelectJointControllers(concerned, concerned->selected, ' ');
    RefreshSceneTimelineWindows();
    redrawTrack = redrawViews = true;
    return 1;
}
