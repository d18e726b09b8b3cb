/*
 * Turns a mouse drag into a change of one component's TexGen and reprojects its texture
 * coordinates as the pointer moves. Begin puts clones in place of the candidates' meshes and keeps
 * the originals, Drag works out workingTexGen afresh from startTexGen, and Finish puts the
 * originals back. Apply then projects the last placement onto them, so it has to follow Finish;
 * before it, the result would go to clones that are about to be deleted.
 */
#include "edit/object/TexturePlacementTool.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/DragCallback.h"
#include "edit/object/Edit3D.h"
#include "model/UndoComRec.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <cmath>
#include <numbers>

std::vector<ComRec*> TextureCandidates(Object* object, bool allFaces, int32_t* meshCount)
{
    std::vector<ComRec*> out;
    if (meshCount) *meshCount = 0;
    if (!object) return out;
    ComRec* list = object->FirstComponent();
    auto count = [&](int32_t kind, int mode) {
        int n = 0;
        for (ComRec* c = list; c; c = c->NextComponent()) n += c->IsSelectableOfKind(kind, mode, false);
        return n;
    };
    auto collect = [&](int32_t kind, int mode, bool includeUnselected, int n) {
        if (n <= 0) return;
        const size_t at = out.size();
        // CollectSelectedComRecs gets room for n pointers and one spare; the second resize drops
        // the spare and any unused slots. With 2 entries and n = 3 the vector grows to 6, and 3
        // found trim it to 5.
        out.resize(at + static_cast<size_t>(n) + 1, nullptr);
        const int got = CollectSelectedComRecs(list, out.data() + at, kind, mode, includeUnselected);
        out.resize(at + static_cast<size_t>(std::clamp(got, 0, n)));
    };
    if (allFaces) {
        const int meshes = count(SHAPE_MESH, 0);
        collect(SHAPE_MESH, 0, false, meshes);
        if (meshCount) *meshCount = static_cast<int32_t>(out.size());
        collect(SHAPE_SUBDIVISION, 0, false, count(SHAPE_SUBDIVISION, 0));
    } else {
        int n = 0;
        for (ComRec* c = list; c; c = c->NextComponent()) n += c->IsSelectableOfKind(0, 4, true);
        collect(0, 4, true, n);
    }
    return out;
}

TextureUV3DCB::TextureUV3DCB()
{
    Reset();
    workingTexGen.Reset();
    startTexGen.Reset();
}

TextureUV3DCB::~TextureUV3DCB()
{
    // A drag that never reached Finish still gives the components their meshes.
    Finish();
    ReleaseBuffers();
}

// Clearing workingMeshes does not delete the clones it points to, so Finish has to run first.
void TextureUV3DCB::ReleaseBuffers()
{
    candidates.clear();
    savedMeshes.clear();
    workingMeshes.clear();
    target = nullptr;
    candidateCount = meshCandidateCount = 0;
}

void TextureUV3DCB::Begin(int b)
{
    TrackMouseDownCB::Begin(b);
    // A callback used again first gives back the meshes of its previous drag, before the lists are
    // overwritten.
    Finish();
    ReleaseBuffers();
    candidates = TextureCandidates(object, allFaces, &meshCandidateCount);
    candidateCount = static_cast<int32_t>(candidates.size());
    savedMeshes.assign(candidates.size(), nullptr);
    workingMeshes.assign(candidates.size(), nullptr);
    startTexGen.Reset();
    objectRotation.SetIdentity();
    objectRotationInverse.SetIdentity();
    generatorFrame.SetIdentity();
    generatorFrameTransposed.SetIdentity();
    viewRotation.SetIdentity();
    if (view) view->GetInverseRotation(viewRotation);
    for (size_t i = 0; i < candidates.size(); i++) {
        ComRec* c = candidates[i];
        if (!c) continue;
        if (!target && c->SupportsTexGen() && c->HasTexGen()) {
            target = c;
            c->GetTexGen(&startTexGen);
            Quaternion q;
            c->GetGlobalOrientation(q);
            q.ToMatrix(objectRotation);
            q.Inverse().ToMatrix(objectRotationInverse);
            generatorFrame = startTexGen.frame;
            generatorFrame.Transpose(generatorFrameTransposed);
        }
        if (c->mesh) {
            // Held as a bare pointer while the clone is shown. A component without a mesh keeps
            // null in both lists, and Finish skips it.
            savedMeshes[i] = c->mesh.get();
            workingMeshes[i] = c->mesh->Clone().release();
            c->SetMeshPointer(workingMeshes[i]);
        }
    }
    workingTexGen = startTexGen;
}

void TextureUV3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);

    float a = float(x0 - x), b = float(y0 - y), c = 0.0f;
    switch (guideZone) {
    case 1: b = 0.0f; break;
    case 2: a = 0.0f; break;
    case 3:
        if (button == 1 || button == 3) {
            c = a;
            a = b = 0.0f;
        } else if (button == 2) {
            b = a;
        }
        break;
    default: break;
    }
    // Built from the press state at each event, so offsets do not add up from one event to the
    // next.
    workingTexGen = startTexGen;
    if (button == 2) {
        // Each unit of travel changes the factor by 0.005: a = 100 gives 1.5 and divides scaleU by
        // 1.5. At a = -200 the factor is about 0, and the replacement by 0.01 keeps the division
        // finite.
        float fu = 1.0f + 0.005f * a, fv = 1.0f + 0.005f * b;
        if (std::fabs(fu) < 0.01f) fu = 0.01f;
        if (std::fabs(fv) < 0.01f) fv = 0.01f;
        workingTexGen.scaleU = startTexGen.scaleU / fu;
        workingTexGen.scaleV = startTexGen.scaleV / fv;
    } else if (button == 3) {
        const Point3 p = startTexGen.centre;
        Point3 moved = p;
        if (view) {
            if (guideZone == 3) view->DragPoint(moved, 0.0f, c, 3);
            else view->DragPoint(moved, a, b, 1);
        }
        // The shift made by DragPoint is turned into the component's axes and subtracted, so the
        // centre moves against it; without a view the shift is zero.
        const Point3 d = objectRotationInverse.TransformVector(moved - p);
        workingTexGen.centre = startTexGen.centre - d;
    } else {
        Point3 axis;
        float angle = 0.0f;
        bool turn = true;
        if (a == 0.0f && b == 0.0f) {
            if (c == 0.0f) turn = false;
            axis = Point3{0.0f, 0.0f, -1.0f};
            angle = c;
        } else {
            float na = a, nb = b;
            const float l2 = a * a + b * b;
            if (l2 > 1e-20f) {
                const float l = std::sqrt(l2);
                na /= l;
                nb /= l;
            }
            // The axis lies at right angles to the drag, and the drag's length counts as degrees:
            // a = 30, b = 40 gives the axis (-0.8, 0.6, 0) and an angle of 50.
            axis = Point3{-nb, na, 0.0f};
            const float al2 = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
            if (al2 > 1e-20f) {
                const float l = std::sqrt(al2);
                axis = Point3{axis.x / l, axis.y / l, axis.z / l};
            }
            angle = std::sqrt(l2);
        }
        if (turn) {
            // The axis goes from the view's axes to the world's, then the component's, then the
            // generator's, so the order of these steps is fixed.
            axis = viewRotation.TransformVector(axis);
            axis = objectRotationInverse.TransformVector(axis);
            axis = generatorFrameTransposed.TransformVector(axis);
            workingTexGen.Rotate(axis, angle * std::numbers::pi_v<float> / 180.0f);
        }
    }
    if (object) {
        workingTexGen.UpdateMatrices();
        if (target) {
            target->ProjectTextureCoordinates(&workingTexGen, object, nullptr, allFaces ? 1 : 0);
            target->SetTexGen(&workingTexGen);
        }
    }
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

void TextureUV3DCB::Finish()
{
    for (size_t i = 0; i < savedMeshes.size(); i++) {
        if (!savedMeshes[i]) continue;
        // The component gets its original back before the clone is deleted, or it would point at
        // freed memory.
        if (i < candidates.size() && candidates[i]) candidates[i]->SetMeshPointer(savedMeshes[i]);
        delete workingMeshes[i];
        workingMeshes[i] = nullptr;
        savedMeshes[i] = nullptr;
    }
    if (target) target->SetTexGen(&startTexGen);
}

void TextureUV3DCB::Apply(UndoList* list)
{
    if (target && target->SupportsTexGen()) {
        target->ProjectTextureCoordinates(&workingTexGen, object, list, allFaces ? 1 : 0);
        target->SetTexGen(&workingTexGen);
        if (list) list->Add(std::make_unique<UndoEditTexGen>(target, &startTexGen, &workingTexGen));
    }
    // Clearing target and savedMeshes leaves the destructor's Finish nothing to do; otherwise it
    // would set startTexGen over the placement just applied.
    ReleaseBuffers();
}

int32_t Edit3D::StartTextureUV(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pointEdit)
{
    TextureUV3DCB cb;
    cb.editor = this;
    cb.view = pane;
    cb.object = state.object;
    cb.guideZone = pane ? pane->HitArcRotateGuide(x, y) : 0;
    cb.allFaces = !pointEdit;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    // After a release outside, or a press without a drag, Apply is skipped and the start placement
    // stands.
    if (inside && cb.started) {
        BeginUndo("edit texture coords");
        cb.Apply(state.object ? state.object->GetActiveUndoList() : nullptr);
        SetScreenFlag(true);
        EndUndo();
    }
    redrawViews = true;
    return 1;
}
