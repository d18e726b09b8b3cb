// The Multi-bone Skin tool: choosing the object and its skinning mode, the
// bones that deform it, the capsule handle drag and the weight brush.
#include "edit/figure/FigureWeightPaint.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "edit/base/DragCallback.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/ViewPane.h"
#include "foundation/Messages.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>

namespace {

// Matrices, binding, morph offsets, skins and subdivisions from the root.
void ReskinWhole(Figure* figure) { UndoRefreshFigure(figure, 2, 6); }

// Only the skins deformed again: the skeleton and the binding stay.
void ReskinDeformed(Figure* figure) { UndoRefreshFigure(figure, 4, 6); }

}  // namespace

// Zero radii, an inner radius above its outer one and NaN all fail. The offsets are not tested
// here; the limits of their drag bound them instead.
bool IsValidInfluence(const BoneInfluence& c)
{
    return c.baseInner > 0.0f && c.baseInner <= c.baseOuter && c.endInner > 0.0f && c.endInner <= c.endOuter;
}

// ---- The capsule handle drag ---------------------------------------------------------------

bool ArrowBoneInfluenceFigCB::Setup(EditFigure* e, ViewPane* v, Figure* f, Bone* b, int32_t which)
{
    editor = e;
    view = v;
    figure = f;
    bone = b;
    part = which;
    if (!bone || !view) return false;
    lengthFactor = bone->length;
    // The drag edits this copy and WriteCapsule carries it to the bone, so a refused shape does
    // not reach the bone.
    capsule = bone->influence;
    if (!ProjectBone(1e-3f)) return false;
    // Kept unflipped, because Begin negates screenDirection for the base radii and must start from
    // the same value each time.
    boneDirection = screenDirection;
    return true;
}

// Points parameter at the one field of capsule that the drag changes and sets the range it may
// take. Setup must have returned true first, as several limits come from the copied capsule.
void ArrowBoneInfluenceFigCB::Begin(int b)
{
    TrackMouseDownCB::Begin(b);
    screenDirection = boneDirection;
    limitAbove = false;
    upperLimit = 0.0f;
    switch (part) {
    case INFLUENCE_BASE_OUTER:
        parameter = &capsule.baseOuter;
        lowerLimit = capsule.baseInner + 0.1f;
        // The base radii grow away from the tip, so moving against the bone's direction on the
        // screen must raise the value.
        screenDirection = -boneDirection;
        break;
    case INFLUENCE_END_INNER:
        parameter = &capsule.endInner;
        lowerLimit = 0.01f;
        upperLimit = capsule.endOuter;
        limitAbove = true;
        break;
    case INFLUENCE_END_OUTER:
        parameter = &capsule.endOuter;
        lowerLimit = capsule.endInner + 0.1f;
        break;
    case INFLUENCE_BASE_OFFSET:
    case INFLUENCE_END_OFFSET: {
        const bool base = part == INFLUENCE_BASE_OFFSET;
        parameter = base ? &capsule.baseOffset : &capsule.endOffset;
        // Offsets are fractions of the bone's length, so lengthFactor becomes 1. The two ranges
        // meet at 0.5, which keeps the base offset from passing the end offset.
        lowerLimit = base ? -0.5f : 0.5f;
        upperLimit = base ? 0.5f : 1.5f;
        limitAbove = true;
        lengthFactor = 1.0f;
        break;
    }
    default:  // the base inner radius
        parameter = &capsule.baseInner;
        lowerLimit = 0.01f;
        upperLimit = capsule.baseOuter;
        limitAbove = true;
        screenDirection = -boneDirection;
        break;
    }
    startValue = currentValue = *parameter;
}

void ArrowBoneInfluenceFigCB::WriteCapsule()
{
    if (!bone || !IsValidInfluence(capsule)) return;
    bone->influence = capsule;
    // Set after the copy, which would otherwise overwrite the flag with the capsule's own.
    bone->influence.edited = 1;
}

void ArrowBoneInfluenceFigCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!parameter || !(screenLength > 0.0f)) return;
    // Counted from the value at the press, so returning there restores it. For a bone of length 2
    // that is 100 pixels long on the screen, 25 pixels along it add 25 * 2 / 100 = 0.5 to a radius
    // and 0.25 to an offset.
    float value = startValue + Along(static_cast<float>(deltaX), static_cast<float>(deltaY)) * lengthFactor / screenLength;
    value = std::max(value, lowerLimit);
    if (limitAbove) value = std::min(value, upperLimit);
    if (value == currentValue) return;
    currentValue = *parameter = value;
    WriteCapsule();
    ReskinWhole(figure);
    RedrawViewsNow();
}

void ArrowBoneInfluenceFigCB::Complete(UndoList* list, bool commit)
{
    if (!parameter || !bone) return;
    *parameter = startValue;
    if (commit) {
        WriteCapsule();
        // The record takes its before-state from the bone when it is built, so WriteCapsule has
        // just put the starting shape back; the final shape is written afterwards and taken by
        // CaptureAfter. Swapping these steps would record the wrong state.
        auto record = std::make_unique<UndoEditBone>(figure, bone);
        *parameter = currentValue;
        WriteCapsule();
        record->CaptureAfter(bone, false);
        if (list) list->Add(std::move(record));
    } else {
        WriteCapsule();
        if (editor) editor->SetStatusRight("%s", "");
    }
    ReskinWhole(figure);
}

// ---- The weight brush ----------------------------------------------------------------------

ArrowBonePaintWeightFigCB::ArrowBonePaintWeightFigCB(EditFigure* e, ViewPane* v, Figure* f, Bone* painted,
                                                     NamedObjectCom* named, Bone* owner, float brushStrength,
                                                     float brushRadius)
    : editor(e), view(v), figure(f), weightBone(painted), object(named), ownerBone(owner),
      strength(brushStrength), radius(brushRadius)
{
}

ArrowBonePaintWeightFigCB::~ArrowBonePaintWeightFigCB() { FreeBuffers(); }

// The vectors hold borrowed pointers, so clearing them frees no mesh or weight data. The undo
// record is owned and goes with them, so Complete must use it before calling this.
void ArrowBonePaintWeightFigCB::FreeBuffers()
{
    pointCounts.clear();
    meshes.clear();
    paintValues.clear();
    meshMatrices.clear();
    meshCount = 0;
    undoRecord.reset();
}

// Fills four parallel arrays in which entry m describes the same mesh. Unlike FreeBuffers it keeps
// undoRecord, so Drag can call it in mid-stroke.
void ArrowBonePaintWeightFigCB::TakeMeshes()
{
    pointCounts.clear();
    meshes.clear();
    paintValues.clear();
    meshMatrices.clear();
    const Float4x4 owner = ownerBone ? ownerBone->GetMatrix() : Float4x4{};
    for (const PaintData& d : object->GetPaintData()) {
        // The smaller count keeps PaintPoints inside both the mesh's points and the display
        // values; a missing mesh counts as 0.
        pointCounts.push_back(d.mesh ? std::min(d.pointCount, d.mesh->pointCount) : 0);
        meshes.push_back(d.mesh);
        paintValues.push_back(d.displayValues);
        meshMatrices.push_back(Float4x4::Multiply(d.toOwner, owner));
    }
    meshCount = static_cast<int32_t>(meshes.size());
}

void ArrowBonePaintWeightFigCB::StartDrag(int, int)
{
    FreeBuffers();
    if (!object || !weightBone) return;
    object->SetWeightDisplayBone(true, weightBone);
    // A bone outside the deforming bones has nothing to paint: no step.
    if (object->displayBone < 0 || object->instances.empty()) return;
    TakeMeshes();
    // Made before the first dab, so it holds the weights to go back to. While it is null, Drag
    // paints nothing and the stroke is not committed.
    undoRecord = std::make_unique<UndoEditBoneWeights>(figure, weightBone, object);
}

// Projects each point to the window and adds amount to those inside the brush circle, the same
// from centre to rim. Only clipping is tested, not depth, so points hidden behind nearer ones are
// painted too. Returns the number of points touched.
int32_t ArrowBonePaintWeightFigCB::PaintPoints(float x, float y, float amount)
{
    if (!view) return 0;
    const float r2 = radius * radius;
    const Float4x4 toClip = Float4x4::Multiply(view->modelView, view->projection);
    const float offsetX = view->centerX + static_cast<float>(view->left);
    const float offsetY = view->centerY + static_cast<float>(view->bottom);
    int32_t painted = 0;
    for (int32_t m = 0; m < meshCount; ++m) {
        float* values = paintValues[static_cast<size_t>(m)];
        const SimpleSolid* mesh = meshes[static_cast<size_t>(m)];
        if (!values || !mesh) continue;
        const Float4x4 whole = Float4x4::Multiply(meshMatrices[static_cast<size_t>(m)], toClip);
        const float* a = whole.m;
        const int32_t count = pointCounts[static_cast<size_t>(m)];
        for (int32_t i = 0; i < count; ++i) {
            const Point3& p = mesh->points[i];
            const float cx = p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12];
            const float cy = p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13];
            const float cz = p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14];
            const float cw = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
            // Points outside the view volume are skipped before the division by cw, which could be
            // zero for them.
            if (ComputeClipOutcode(cx, cy, cz, cw) != 0) continue;
            // After the division, visible coordinates run from -1 to 1. With halfWidth 400 and
            // offsetX 500, a value of 0.5 lands at window x 700.
            const float dx = cx / cw * view->halfWidth + offsetX - x;
            const float dy = cy / cw * view->halfHeight + offsetY - y;
            if (dx * dx + dy * dy >= r2) continue;
            values[i] = std::min(values[i] + amount, 1.0f);
            painted++;
        }
    }
    return painted;
}

void ArrowBonePaintWeightFigCB::Reskin() { ReskinDeformed(figure); }

void ArrowBonePaintWeightFigCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (editor) {
        editor->cursorX = x;
        editor->cursorY = y;
    }
    if (!undoRecord || !(radius > 0.0f)) return;
    const float travel = std::hypot(static_cast<float>(x - previousX), static_cast<float>(y - previousY));
    // Paint depends on the distance travelled, not on the number of events: strength 0.5, radius
    // 20 and a move of 10 pixels add 0.25, and two moves of 5 add the same to a point under both.
    // A still pointer adds nothing.
    const float amount = strength * travel / radius;
    if (PaintPoints(static_cast<float>(x), static_cast<float>(y), amount) > 0) {
        object->changed = 1;
        // Must run before Reskin, or the skins would be deformed with the weights from before this
        // dab.
        object->ApplyPaintedWeights();
        Reskin();
        // The skinned meshes may have been made anew.
        TakeMeshes();
    }
    RedrawViewsNow();
}

void ArrowBonePaintWeightFigCB::Complete(UndoList* list, bool commit)
{
    if (object) object->SetWeightDisplayBone(false, nullptr);
    if (undoRecord && object) {
        if (commit) {
            int32_t bytes = 0;
            undoRecord->weightsAfter = object->CopyWeightTables(&bytes);
            undoRecord->size += bytes;
            if (list) list->Add(std::move(undoRecord));
        } else {
            object->RestoreWeightTables(&undoRecord->weightsBefore);
        }
    }
    Reskin();
    FreeBuffers();
}

// ---- The tool --------------------------------------------------------------------------------

namespace {

const char kNotANamedObject[] = "Only Objects from the Object Editor can use bone weights";

// Runs one of the tool's drags: committed as one named step when it moved,
// ended inside and has something to record; put back otherwise.
template <typename SkinDrag, typename Recordable>
void RunSkinDrag(EditFigure* editor, SkinDrag* cb, ViewPane* pane, int32_t x, int32_t y, int32_t button,
                 const char* stepName, Recordable recordable)
{
    const bool inside = RunPaneDrag(cb, pane, x, y, button);
    // recordable is asked only after a committed outcome, and either path calls Complete once, so
    // a stroke with nothing to record is still put back.
    if (OutcomeOf(inside, *cb) == DragOutcome::Committed && recordable()) {
        editor->BeginUndo(stepName);
        cb->Complete(editor->figure->GetActiveUndoList(), true);
        editor->EndUndo();
        editor->SetScreenFlag(true);
    } else {
        cb->Complete(nullptr, false);
    }
}

}  // namespace

int32_t EditFigure::StartMultiBoneSkin(ViewPane* pane, int32_t x, int32_t y, int32_t button)
{
    if (!figure || !pane || (button != 1 && button != 3)) return 0;
    if (weightObject && weightObject->hidden) {
        ClearHighlight();
        FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
    }
    brushShown = false;
    auto* named = dynamic_cast<NamedObjectCom*>(weightObject);
    if (!named) return SelectSkinObject(pane, x, y, nullptr);

    if (named->skinningMode == SKINNING_PAINTED) {
        // Button 3 picks a bone at any time; button 1 does so only until there is one, and paints
        // from then on.
        if (button == 3 || !weightBone) {
            Bone* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, false));
            if (!bone) {
                if (!weightBone && button == 1) return SelectSkinObject(pane, x, y, nullptr);
                brushShown = weightBone != nullptr;
                cursorX = x;
                cursorY = y;
                return 1;
            }
            // A stroke needs the bone among those that deform the object, as StartDrag refuses the
            // others, so a new bone is added before it becomes the one to paint.
            if (!named->IsWeightedByBone(bone)) {
                AllowBoneInfluence(named, bone, SKINNING_PAINTED, "add weighted bone");
                bone->SetSelected(true, false, false);
                figure->UpdateBoneMatrices();
                RecomputeFigure();
                SetScreenFlag(true);
                redrawViews = true;
            }
            if (SetWeightBone(bone)) redrawViews = true;
            SetStatusLeft("Bone: %s", bone->GetName());
            redrawStatus = true;
            cursorX = x;
            cursorY = y;
            brushShown = true;
            return 1;
        }
        // The left button with a bone to paint: another object starts over.
        auto* picked = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y));
        if (picked && picked != weightObject) return SelectSkinObject(pane, x, y, picked);
        Bone* owner = Bone::FindComponentOwner(figure->root, named);
        ArrowBonePaintWeightFigCB cb(this, pane, figure, weightBone, named, owner, WeightBrushStrength,
                                     WeightBrushRadius);
        cursorX = x;
        cursorY = y;
        brushShown = true;
        // Only a drag that made a before-state has anything to commit.
        RunSkinDrag(this, &cb, pane, x, y, button, "edit bone weights", [&cb] { return cb.undoRecord != nullptr; });
        redrawViews = true;
        return 1;
    }

    if (named->skinningMode == SKINNING_INFLUENCE) {
        // The capsule handles are tried before the bones, so a handle lying over a bone is dragged
        // instead of choosing the bone. If Setup fails, the press is still used up.
        int part = 0;
        if (Bone* bone = dynamic_cast<Bone*>(figure->PickBonePart(pane, x, y, &part))) {
            ArrowBoneInfluenceFigCB cb;
            if (cb.Setup(this, pane, figure, bone, part))
                RunSkinDrag(this, &cb, pane, x, y, button, "edit bone influence", [] { return true; });
            redrawViews = true;
            return 1;
        }
        Bone* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, false));
        if (!bone) return SelectSkinObject(pane, x, y, nullptr);
        // The tests run from left to right, so the question appears only for a bone that neither
        // owns the object nor deforms it yet. After a no, SelectWeightBones still runs.
        if (bone != Bone::FindComponentOwner(figure->root, named) && !named->IsWeightedByBone(bone) &&
            AskYesNo("This bone is not currently influencing the selected Object.\nDo you want to allow it to do so?",
                     bone->GetName())) {
            AllowBoneInfluence(named, bone, SKINNING_INFLUENCE, "add bone influence");
            bone->SetSelected(true, false, false);
            figure->UpdateBoneMatrices();
            RecomputeFigure();
            SetScreenFlag(true);
        }
        named->SelectWeightBones();
        redrawViews = true;
    }
    return 1;
}

int32_t EditFigure::SelectSkinObject(ViewPane* pane, int32_t x, int32_t y, ComRec* picked)
{
    SetStatusLeft("%s", "");
    redrawStatus = true;
    if (!picked) picked = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y));
    if (!picked) {
        figure->DeselectAll();
        ClearHighlight();
        FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
        redrawViews = true;
        return 1;
    }
    auto* named = dynamic_cast<NamedObjectCom*>(picked);
    // This returns before anything is deselected, so the earlier selection and weight object stay.
    if (!named) {
        ShowMessage(kNotANamedObject);
        return 1;
    }
    figure->DeselectAll();
    named->Select();
    Bone* owner = Bone::FindComponentOwner(figure->root, named);
    SetWeightObject(named);
    // Cleared because the bone to paint was chosen for the earlier object; with none set, the next
    // left press in painted mode tries to pick one.
    SetWeightBone(nullptr);
    if (named->skinningMode == SKINNING_NONE) {
        const bool influences =
            AskYesNo("Do you want to use bone influences on this object?", "Yes: Bone Influences,  No: Painted Weights");
        if (influences) AllowBoneInfluence(named, owner, SKINNING_INFLUENCE, "add bone influence");
        else AllowBoneInfluence(named, owner, SKINNING_PAINTED, "add weighted bone");
        RecomputeFigure();
        SetScreenFlag(true);
    }
    // skinningMode is read again, since an object without one may just have been given a mode by
    // AllowBoneInfluence. The two display flags are set as opposites, so one display replaces the
    // other.
    if (named->skinningMode == SKINNING_PAINTED) {
        SetStatusLeft("%s", "Right mouse button selects bone");
        FigureDisplay.weightDisplay = true;
        FigureDisplay.influenceDisplay = false;
    } else if (named->skinningMode == SKINNING_INFLUENCE) {
        named->SelectWeightBones();
        FigureDisplay.influenceDisplay = true;
        FigureDisplay.weightDisplay = false;
    }
    redrawViews = true;
    return 1;
}
