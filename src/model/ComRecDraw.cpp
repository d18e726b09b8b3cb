// Drawing a component: layer and pick rules, the base transform and pivot
// axes, and the passes of its mesh (outline, surfaces, selection box).
#include "model/ComRec.h"

#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/LocalAxes.h"
#include "draw/SelectionBox.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "mesh/TexGen.h"

namespace {

constexpr uint32_t kHighlightColour = kMeshOrange;  // (255, 132, 0)
constexpr uint32_t kWhite = 0xFFFFFF;
// Red sits in the low byte, so 0x00FFFF is full red and green without blue; writing these values
// as RRGGBB would swap red and blue.
constexpr uint32_t kYellow = 0x00FFFF;              // (255, 255, 0)
constexpr uint32_t kManualBackgroundYellow = 0x00F0F0;  // (240, 240, 0)

// The overlay options of the flat (1) and smooth (2) pass kinds.
bool OverlayOn(int passKind)
{
    if (passKind == 1) return theGuiOptions.flatOutline || theGuiOptions.flatPoints;
    if (passKind == 2) return theGuiOptions.smoothOutline || theGuiOptions.smoothPoints;
    return false;
}

} // namespace

// Layer rules apply only while the edited document is an object screen, but the layers come from
// the drawn document, which need not be the same one. Without a drawer or a pass, drawn is null
// and ruled false, so Shows() answers true and Locked() false.
PassLayers::PassLayers(Draw3D* drawer)
{
    PassContext* context = drawer ? drawer->GetPass() : nullptr;
    drawn = context ? context->drawnDocument : nullptr;
    ruled = context && context->editedDocument && context->editedDocument->GetScreenKind() == SCREEN_OBJECT;
}

bool PassLayers::Shows(int32_t layer) const
{
    if (!ruled) return true;
    const LayerTable* table = drawn ? drawn->GetLayerTable() : nullptr;
    // Once the rules apply, a missing layer table hides the component.
    return table && table->IsVisible(layer);
}

bool PassLayers::Locked(int32_t layer) const { return ruled && drawn && drawn->IsLayerLocked(layer); }

void ComRec::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer) return;
    const PassLayers layers(drawer);
    if (hidden || !layers.Shows(GetLayer())) return;

    RebuildIfNeeded();
    // The option is global, so it is saved here and put back at the end; otherwise one non-mesh
    // component would turn selected faces off for whatever draws next.
    const bool savedShowSelectedFaces = theComponentDrawOptions.showSelectedFaces;
    if (kind != SHAPE_MESH) theComponentDrawOptions.showSelectedFaces = false;

    // A true result leaves one matrix pushed, which PopMatrix() below takes off; a false one has
    // pushed nothing.
    if (DrawSetup(drawer, passKind)) {
        const int mode = theDrawers.pickMode;
        const bool onLockedLayer = layers.Locked(GetLayer());
        bool pickItemSet = false;
        bool skip = false;
        if (mode == kPickComponents) {
            if (BeginComponentPick(drawer, this, kind)) {
                pickItemSet = true;
                // On a locked layer the pick still begins and ends, but nothing is drawn in
                // between, so the component gains no hits.
                skip = onLockedLayer;
            }
        } else if (mode == kPickPoints || mode == kPickEdges || mode == kPickFaces) {
            skip = onLockedLayer;
        }
        if (!skip) {
            // EndItem() runs even when BeginItem() answers false and the pass is left out.
            if (drawer->BeginItem(this, pass)) DrawPass(drawer, passKind, pass, mesh.get(), nullptr);
            drawer->EndItem();
        }
        if (pickItemSet) EndComponentPick(drawer);
        drawer->PopMatrix();
    }
    theComponentDrawOptions.showSelectedFaces = savedShowSelectedFaces;
}

bool ComRec::DrawSetup(Draw3D* drawer, int passKind)
{
    // Edge and face picking reach mesh and subdivision components only, and
    // the groups that may hold them.
    const int mode = theDrawers.pickMode;
    if ((mode == kPickEdges || mode == kPickFaces) && kind != SHAPE_MESH && kind != SHAPE_SUBDIVISION &&
        kind != SHAPE_GROUP)
        return false;

    drawer->PushMatrix();
    // The calls run from the outermost transform to the innermost: the shape is scaled first, then
    // turned, then put through the extra matrix and last moved to its origin. Reordering them
    // changes where the component appears.
    drawer->TranslateVector(base.origin);
    if (extraMatrix && !PivotDragActive) drawer->MultMatrixArray(extraMatrix->m);
    drawer->MultMatrix(base.orientation);
    const float scale = GetScale();
    if (scale != 1.0f) drawer->Scale(scale, scale, scale);

    const ComponentDrawOptions& options = theComponentDrawOptions;
    if (passKind == 0 && (selected || options.drawAsSelected) && options.showAxis && !DrawingRender(drawer)) {
        // The axes get a matrix level of their own, because the caller goes on to draw the mesh
        // under the base transform, which the pivot must not shift.
        drawer->PushMatrix();
        drawer->TranslateVector(pivot.origin);
        drawer->MultMatrix(pivot.orientation);
        if (extraMatrix && PivotDragActive) drawer->MultMatrixArray(extraMatrix->m);
        DrawLocalAxes(drawer, 0x0000FF, 0x00FF00, 0xFF0000, 10.0f);
        drawer->PopMatrix();
    }
    return true;
}

void ComRec::DrawPass(Draw3D* drawer, int passKind, int pass, SimpleSolid* drawnMesh, const uint32_t* vertexColours)
{
    const ComponentDrawOptions& options = theComponentDrawOptions;
    const bool render = DrawingRender(drawer);
    const bool drawnSelected = (selected || options.drawAsSelected) && !render;
    const bool highlighted = highlight && !render;

    if (pass == kFirstDrawPass) {
        if (drawnMesh && passKind != 0) drawnMesh->NoteShadedApart(passKind);
        if (drawnMesh && !drawer->DrawsBackSides() && OverlayOn(passKind) && !render)
            drawnMesh->Draw(drawer, passKind, 30, false);
        return;
    }

    if (pass == kLastDrawPass) {
        if (render) return;
        if (drawnMesh && passKind != 0 && ((drawnSelected && options.boundingBoxes) || highlighted)) {
            uint32_t colour;
            // The order of the tests decides: highlight wins over the manual background, and that
            // over the kind. The raw flag is enough here, as a render has already returned.
            if (highlight)
                colour = kHighlightColour;
            else if (Diagnostics.useManualBackground)
                colour = kManualBackgroundYellow;
            else if (kind == SHAPE_MESH || kind == SHAPE_MODIFIER || kind == SHAPE_SUBDIVISION)
                colour = kWhite;
            else
                colour = kYellow;
            DrawSelectionBox(drawer, drawnMesh->boundsMin, drawnMesh->boundsMax, colour);
        }
        if (options.showTexGen && showTexGen && HasTexGen()) {
            TexGen generator;
            GetTexGen(&generator);
            generator.DrawGizmo(drawer);
        }
        return;
    }

    // Shifting a 32-bit 1 by a negative count or by 32 or more is undefined, so such passes stop
    // here.
    if (!drawnMesh || pass < 0 || pass >= 32) return;
    drawnMesh->SetDrawSelected(drawnSelected);
    const uint32_t bit = 1u << pass;
    if (drawer->DrawsBackSides()) {
        if (drawPasses[1] & bit) drawnMesh->Draw(drawer, passKind, pass, false);
        return;
    }
    uint32_t mask = drawPasses[0];
    // Mask 1 leaves only pass 0. Pass 3, for example, has bit 8, and 8 & 1 is 0, so kind 0 and
    // point-coloured drawing happen once, not once for each pass set in drawPasses.
    if ((drawnSelected && selected && vertexColours) || passKind == 0) mask = 1;
    if (!(mask & bit)) return;
    const bool offset = OverlayOn(passKind) && !render;
    // The offset shifts filled polygons in depth so that outlines and points lying on them are not
    // lost. It is drawer state, hence the reset after drawing.
    if (offset) drawer->SetPolygonOffset(true);
    if (vertexColours && selected && !render) {
        if (pass == 0) {
            if (passKind == 0)
                drawnMesh->DrawEdgesWithPointColours(drawer, vertexColours);
            else
                drawnMesh->DrawFacesWithPointColours(drawer, vertexColours);
        }
    } else {
        drawnMesh->Draw(drawer, passKind, pass, highlighted);
    }
    if (offset) drawer->SetPolygonOffset(false);
}
