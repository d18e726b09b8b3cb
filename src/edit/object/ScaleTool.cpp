// The Scale and Non-Uniform Scale tools of the object editor's Edit mode.
#include "edit/object/ScaleTool.h"

#include "app/AppState.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ImageCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/ParametericPlugInCom.h"
#include "model/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Previews a scale on the selected components during a drag, then performs it for real once the
// drag is committed. StartDrag sorts components by kind: modifiers, images and plug-in shapes have
// their start values saved and are rewritten at each step, while the others get a pointer to a
// preview matrix and keep their own data untouched. Finish puts the start state back before Apply
// runs, so the real scaling begins from unscaled components. scaleMatrix and scaleFactors carry
// the last step's result from Drag to Apply, so the buffers must not be released in between.
ParametericPlugInCom* AsPlugIn(ComRec* c)
{
    return c && c->kind == SHAPE_PLUGIN ? dynamic_cast<ParametericPlugInCom*>(c) : nullptr;
}

// The preview of an ordinary component: the scale about its pivot point,
// along the view's screen axes, in the component's own frame.
Float4x4 PreviewMatrix(const ComRec* c, const Float4x4& scale)
{
    // The factors are put in front of the product one at a time, so the code reads from the last
    // transformation back to the first. With an identity scale they cancel in pairs and the
    // preview changes nothing. The base origin plays no part, just the orientation and the pivot
    // point.
    const Quaternion b = c->base.orientation;
    const Point3 p = c->pivot.origin;
    Float4x4 rb, rbInverse;
    b.ToMatrix(rb);
    b.Inverse().ToMatrix(rbInverse);
    // Adds a move that takes place before whatever the matrix already does, which is why the
    // offset passes through its first three rows.
    auto preTranslate = [](Float4x4& m, const Point3& t) {
        for (int col = 0; col < 4; col++)
            m.At(3, col) += t.x * m.At(0, col) + t.y * m.At(1, col) + t.z * m.At(2, col);
    };
    Float4x4 m;
    m = Float4x4::Multiply(rb, m);
    preTranslate(m, p);
    m = Float4x4::Multiply(rbInverse, m);
    m = Float4x4::Multiply(scale, m);
    m = Float4x4::Multiply(rb, m);
    preTranslate(m, p * -1.0f);
    m = Float4x4::Multiply(rbInverse, m);
    return m;
}

} // namespace

float ScaleFactorOf(float exponent, bool gridSnap, float gridSpacing)
{
    // The clamp keeps the unsnapped factor between about 0.05 and 20.1, and an exponential is
    // positive, so a drag cannot mirror or flatten a shape.
    float factor = std::exp(std::clamp(exponent, -3.0f, 3.0f));
    if (gridSnap) {
        const float step = gridSpacing * 0.1f;
        // A spacing of 1 gives steps of 0.1, so a factor of 0.05 ends at 0.1 instead of reaching
        // zero. A spacing too small to make a usable step leaves the factor unsnapped.
        if (step >= 1e-6f) factor = std::max(SnapToStep(factor, step), step);
    }
    return factor;
}

std::string FormatScaleFactor(float v)
{
    char text[64];
    if (!std::isfinite(v)) return "0";
    // From 0.999 up the text has four significant digits, so 20.0855 shows as 20.09. Smaller
    // factors have four decimals, so 0.05 shows as 0.0500.
    if (v >= 0.999f || v <= -0.999f) std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    else if (v > -0.00045f && v < 0.00045f) return "0";
    else std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
    return text;
}

ArrowScale3DCB::~ArrowScale3DCB()
{
    // Never leave a component pointing at the previews freed here.
    for (int i = 0; i < componentCount; i++)
        if (components[i]->extraMatrix == &previewMatrices[i]) components[i]->extraMatrix = nullptr;
    ArrowScale3DCB::ReleaseBuffers();
}

bool ArrowScale3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, ComRec* about, PickIdentity* picked)
{
    Attach(owner, pane, about);
    object = edited;
    pick = picked;
    return true;
}

void ArrowScale3DCB::ReleaseBuffers()
{
    // Apply needs this matrix, so releasing comes after it. The preview matrices cleared below
    // must no longer be pointed to by a component.
    scaleMatrix.SetIdentity();
    previewMatrices.clear();
    startWidths.clear();
    startHeights.clear();
    startBases.clear();
    startPivots.clear();
    parameterCounts.clear();
    startParameters.clear();
    Edit3DCB::ReleaseBuffers();
}

void ArrowScale3DCB::StartDrag(int, int)
{
    if (pick) SelectPickForDrag(editor, *pick);
    ReleaseBuffers();
    CollectSelection();
    const size_t size = static_cast<size_t>(componentCount) + 1;
    // Components are given addresses inside this vector further down, so it must not be resized
    // until Finish has detached them.
    previewMatrices.assign(size, Float4x4{});
    startWidths.assign(size, 0.0f);
    startHeights.assign(size, 0.0f);
    startBases.assign(size, {});
    startPivots.assign(size, {});
    parameterCounts.assign(size, 0);
    startParameters.assign(size, {});
    target = componentCount == 1 ? components[0] : nullptr;
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        if (c->kind == SHAPE_MODIFIER) {
            auto* modifier = static_cast<ModifierCom*>(c);
            // A modifier gets no preview matrix, so the first two elements of its slot are free to
            // hold the start values that Drag multiplies.
            previewMatrices[i].m[0] = modifier->diameter;
            previewMatrices[i].m[1] = modifier->length;
        } else if (c->kind == SHAPE_IMAGE) {
            auto* image = static_cast<ImageCom*>(c);
            startWidths[i] = image->width;
            startHeights[i] = image->height;
            startBases[i] = c->GetBase();
            startPivots[i] = c->GetPivot();
        } else if (ParametericPlugInCom* plugIn = AsPlugIn(c)) {
            // The uniform scale moves a plug-in shape's base and pivot as well
            // as its values: each step starts again from the saved ones.
            startBases[i] = c->GetBase();
            startPivots[i] = c->GetPivot();
            const int32_t n = plugIn->GetParameterCount();
            parameterCounts[i] = n;
            startParameters[i].assign(static_cast<size_t>(n) + 1, 0.0f);
            for (int32_t j = 0; j < n; j++) {
                // Parameters of other kinds keep a zero in their slot, which RestoreStart does not
                // write back.
                const Parameter* parameter = plugIn->GetParameter(j);
                if (parameter && parameter->kind == PARAMETER_FLOAT)
                    startParameters[i][j] = static_cast<const FloatParameter*>(parameter)->value;
            }
        } else if (!uniform && !c->HasEditablePoints()) {
            // With no preview attached, Drag skips this component, and its shape stays still until
            // the drag is applied.
            c->extraMatrix = nullptr;
        } else {
            previewMatrices[i].SetIdentity();
            c->extraMatrix = &previewMatrices[i];
        }
    }
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->redrawStatus = true;
        editor->ShowSelectedOrientation(target);
    }
}

// Runs before each step for images and plug-in shapes and once for every component from Finish.
// The flag matters just for components with a preview matrix, which must stay attached while the
// drag goes on.
void ArrowScale3DCB::RestoreStart(int i, bool detachPreview)
{
    ComRec* c = components[i];
    if (c->kind == SHAPE_MODIFIER) {
        auto* modifier = static_cast<ModifierCom*>(c);
        modifier->SetDiameter(previewMatrices[i].m[0]);
        modifier->SetLength(previewMatrices[i].m[1]);
    } else if (c->kind == SHAPE_IMAGE) {
        auto* image = static_cast<ImageCom*>(c);
        image->width = startWidths[i];
        image->height = startHeights[i];
        c->SetBase(startBases[i]);
        c->SetPivot(startPivots[i]);
        c->rebuild = 1;
    } else if (ParametericPlugInCom* plugIn = AsPlugIn(c)) {
        // The smaller count guards both the saved array and the plug-in's present list, in case
        // the number of parameters has changed since the press.
        const int32_t n = std::min(parameterCounts[i], plugIn->GetParameterCount());
        for (int32_t j = 0; j < n; j++) {
            Parameter* parameter = plugIn->GetParameter(j);
            if (parameter && parameter->kind == PARAMETER_FLOAT) {
                auto* value = static_cast<FloatParameter*>(parameter);
                value->value = std::clamp(startParameters[i][j], value->minimum, value->maximum);
            }
        }
        c->SetBase(startBases[i]);
        c->SetPivot(startPivots[i]);
        c->rebuild = 1;
    } else if (detachPreview) {
        c->extraMatrix = nullptr;
    }
}

void ArrowScale3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    float e[3];
    if (uniform) {
        // Travel right and up adds together, so 60 pixels right and 40 up give an exponent of 1
        // and a factor of about 2.72.
        e[0] = e[1] = e[2] = (dx + dy) * 0.01f;
    } else {
        // A disabled axis gets exponent 0, which is a factor of 1 before snapping. An enabled one
        // moves at half the uniform rate: 100 pixels give about 1.65.
        e[0] = scaleX ? dx * 0.005f : 0.0f;
        e[1] = scaleY ? dy * 0.005f : 0.0f;
        e[2] = scaleZ ? dx * 0.005f : 0.0f;  // z follows horizontal travel
    }
    for (int a = 0; a < 3; a++) scaleFactors[a] = ScaleFactorOf(e[a], GridSnap, GridSpacing);
    if (view) view->GetScreenScaleMatrix(scaleMatrix, scaleFactors[0], scaleFactors[1], scaleFactors[2]);
    else scaleMatrix.SetIdentity();
    // A translation left in the matrix would shift the components as well as scale them, and the
    // pivot point would not stay put in the preview.
    scaleMatrix.m[12] = scaleMatrix.m[13] = scaleMatrix.m[14] = 0.0f;

    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        if (c->kind == SHAPE_MODIFIER) {
            auto* modifier = static_cast<ModifierCom*>(c);
            // Multiplying the saved values, not the current ones, keeps steps from compounding.
            // The diameter follows the x factor and the length the z factor.
            modifier->SetDiameter(previewMatrices[i].m[0] * scaleFactors[0]);
            modifier->SetLength(previewMatrices[i].m[1] * scaleFactors[2]);
        } else if (c->kind == SHAPE_IMAGE) {
            // TransformShape changes the image itself, so without going back first, two steps at
            // 1.1 would add up to 1.21.
            RestoreStart(i, false);
            c->TransformShape(scaleMatrix, scaleFactors[0], scaleFactors[1], 0, nullptr);
        } else if (AsPlugIn(c)) {
            RestoreStart(i, false);
            if (uniform) c->ScaleSelected(scaleMatrix, nullptr);
            else c->TransformShape(scaleMatrix, 0.0f, 0.0f, 0, nullptr);
        } else if (c->extraMatrix == &previewMatrices[i]) {
            // Rebuilt from scratch with the step's full scale. The component's own data has not
            // changed, so its bounds have to be refreshed separately.
            previewMatrices[i] = PreviewMatrix(c, scaleMatrix);
            c->UpdateBounds();
        }
    }
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->redrawStatus = true;
    }
    if (uniform) SetStatusRightText("%s: %s", "Scale factor", FormatScaleFactor(scaleFactors[0]).c_str());
    else ShowStatusPoint("Scale factors", scaleFactors[0], scaleFactors[1], scaleFactors[2]);
    RedrawStatusNow();
    RedrawViewsNow();
}

void ArrowScale3DCB::Finish()
{
    for (int i = 0; i < componentCount; i++) RestoreStart(i, true);
}

void ArrowScale3DCB::Apply()
{
    if (object) {
        if (uniform) {
            object->ScaleSelectedComponents(scaleMatrix);
        } else {
            // The components now stand at their start state, so what they record here is the
            // placement from before the drag.
            UndoList* undo = object->GetActiveUndoList();
            for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
                c->TransformShape(scaleMatrix, scaleFactors[0], scaleFactors[1], 0, undo);
            // Normals follow in a second pass, after the whole object has its new shape.
            for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) c->RecomputeNormals(false);
        }
    }
    ReleaseBuffers();
}

int32_t Edit3D::StartScaleComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool isUniform)
{
    if (!down) return 0;
    PickIdentity pick;
    ComRec* target = nullptr;
    if (int32_t answer = 0; TakeTurningPress(pane, x, y, button, pick, target, &answer)) return answer;
    ArrowScale3DCB cb;
    cb.Setup(this, pane, state.object, target, FastSelect ? &pick : nullptr);
    // For a non-uniform scale the axes start switched off and the button picks them: the left one
    // x and y, the right one z, as far as each is enabled. A uniform drag does not read these
    // flags.
    cb.scaleX = cb.scaleY = cb.scaleZ = isUniform;
    if (button == 1) {
        cb.scaleX = AxisEnabledX;
        cb.scaleY = AxisEnabledY;
    } else if (button == 3) {
        cb.scaleZ = AxisEnabledZ;
    }
    cb.uniform = isUniform;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed:
        BeginUndo(isUniform ? "scale" : "non-uniform scale");
        cb.Apply();
        EndUndo();
        SetScreenFlag(true);
        break;
    case DragOutcome::Click:
        if (FastSelect) redrawViews = SelectPickedItemWithStatus(button, pick, 0);
        break;
    // Nothing to undo here, because Finish has already put the components back.
    case DragOutcome::Cancelled: break;
    }
    SetStatusRight("%s", "");
    redrawViews = true;
    redrawStatus = true;
    return 1;
}
