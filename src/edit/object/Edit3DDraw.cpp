// The object editor's views: the object with the knife's line, the grid and
// the axes in 3D, then the view's labels, the rubber band, the rotate guide
// and the current tool's annotations in the pane's 2D overlay.
#include "edit/object/Edit3D.h"

#include "edit/base/GraphicsWindow.h"
#include "app/GraphicsArea.h"
#include "app/MouseDrag.h"
#include "edit/base/HoverItem.h"
#include "app/GuiColors.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/Material.h"
#include "draw/ViewLabels.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKxViews.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/SelectionDimensions.h"

#include <utility>

namespace {

constexpr uint32_t kArcRotateGuideColour = 0x00C000;  // green
constexpr uint32_t kTextureGuideColour = 0x00FFFF;    // yellow
constexpr uint32_t kKnifeOnTargetColour = 0x0084FF;   // orange
constexpr uint32_t kKnifeColour = 0x00FFFF;           // yellow
// The selection is drawn apart while it holds at most one element in this
// many of the meshes' points, edges and faces, or at most this many. On a
// grid of 10^6 quads in four views a sixteenth (a quarter of the faces, or
// of the points) still drew in a fifth to a third of the time of the full
// draw; an eighth took as long as it.
constexpr int64_t kSelectionApartShare = 16;
constexpr int64_t kSelectionApartAlways = 4096;

// Which labels the current tool shows: the selected knots of paths while
// paths are drawn or their knots picked, the selected points and edges of
// meshes while Point Edit's mesh tools pick points or edges, and otherwise
// the size of the selected component.
struct AnnotationKinds {
    bool knots = false;
    bool points = false;
};

AnnotationKinds AnnotationsFor(int32_t mode, int32_t tool, int32_t selectMask)
{
    AnnotationKinds kinds;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    kinds.knots = (mode == MODE_EDIT && (tool == ToolStraightPath || tool == ToolCurvedPath)) ||
                  (pointEdit && (tool == ToolSelect || tool == ToolDragSelect || tool == ToolMove));
    switch (tool) {
    case ToolSelect: case ToolDragSelect: case ToolMove: case ToolRotate: case ToolNonUniformScale: case ToolScale:
    case ToolAddEdge: case ToolSlide:
        kinds.points = pointEdit && (selectMask & 3) != 0;
        break;
    default: break;
    }
    return kinds;
}

}  // namespace

int32_t Edit3D::EffectiveShading(const ViewPane* pane) const
{
    if (mode == MODE_AXIS || mode == MODE_POINT_EDIT) {
        for (int32_t i = 0; i < 4; ++i)
            if (styleChosenInMode[i] && pane && GetViewPane(i) == pane) return pane->shading;
        return theObjectEditorDisplay.effectiveDrawStyle;
    }
    return EditKx::EffectiveShading(pane);
}

void Edit3D::PaneShadingChosen(const ViewPane* pane)
{
    for (int32_t i = 0; i < 4; ++i)
        if (pane && GetViewPane(i) == pane) styleChosenInMode[i] = true;
}

void Edit3D::DrawView(Draw3D* drawer, ViewPane* pane)
{
    DrawPane(drawer, pane, false);
}

void Edit3D::DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane)
{
    DrawPane(drawer, pane, true);
}

namespace {

// The pane follows the object editor's stored view and hands the drawer its
// matrices and the workspace's drawing options; its frame begins, lit or
// not. Answers the depth range to put back at the frame's end.
std::pair<float, float> BeginPaneFrame(Draw3D* drawer, ViewPane* pane, const Project* project, bool lit)
{
    theViewPanes.editingMode = EDIT_OBJECT;
    pane->UpdateMatrices();
    pane->SetupDrawer(drawer, theViewOptions.workspace);
    const std::pair<float, float> saved{drawer->GetState().perspectiveNear, drawer->GetState().perspectiveFar};
    if (project) drawer->SetDepthRange(project->nearClip, project->farClip);
    const FrameView frame = pane->GetFrameView();
    if (lit)
        drawer->BeginFrame(&frame);
    else
        drawer->BeginUnlitFrame(&frame);
    return saved;
}

} // namespace

// Each view set up as DrawPane sets it up, without clearing, so that what
// draw(view, shading, context) draws lands on the kept picture at the
// depths the whole view drew, passing where it meets them.
template <typename DrawInView> void Edit3D::ForEachPaneOverKeptPicture(Draw3D* drawer, DrawInView&& draw)
{
    for (int32_t i = 0; i < theGraphicsWindow->paneCount; i++) {
        ViewPane* pane = theGraphicsWindow->panes[i].get();
        if (!pane) continue;
        const int32_t shading = EffectiveShading(pane);
        const auto [savedNear, savedFar] = BeginPaneFrame(drawer, pane, project, shading != 0);
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = context.editedDocument = object;
        context.clay = pane->clay;
        const bool savedPointsShown = theMeshDrawFlags.pointsShown;
        theMeshDrawFlags.pointsShown = true;
        const bool equalPasses = drawer->SetDepthPassOnEqual(true);
        draw(i, shading, context);
        drawer->SetDepthPassOnEqual(equalPasses);
        theMeshDrawFlags.pointsShown = savedPointsShown;
        drawer->SetDepthRange(savedNear, savedFar);
    }
}

void Edit3D::DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass)
{
    if (!drawer || !pane) return;
    const bool current = theGraphicsWindow && theGraphicsWindow->currentPane == pane;
    // widgetMode is the editor base's view navigation toggle (Arc Rotate).
    const bool navigating = widgetMode;

    const auto [savedNear, savedFar] = BeginPaneFrame(drawer, pane, project, shadedPass);
    drawer->Clear(ViewBackgroundColour(), true, true);
    // Drawn for keeping with the selection or the hover highlight apart, the
    // view marks the pixels its point markers win (see MeshSelectionOverlay).
    const bool markerMarks = theMeshDrawFlags.MarkersMarked() &&
                             drawer->SetMarkerMarks(Draw3D::MarkerMarks::clearMarks);

    if (current && navigating) pane->DrawPOIMarker(drawer);
    if (object) {
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = context.editedDocument = object;
        context.clay = pane->clay;
        if (shadedPass) {
            object->DrawPrePass(drawer);
            context.passes = object->PreparedPasses(drawer);
        }
        // Point Edit mode shows the meshes' points.
        const bool savedPointsShown = theMeshDrawFlags.pointsShown;
        theMeshDrawFlags.pointsShown = mode == MODE_POINT_EDIT;
        object->DrawInPasses(drawer, &context, EffectiveShading(pane));
        theMeshDrawFlags.pointsShown = savedPointsShown;
    }
    // The axes would hide the point-of-interest marker while navigating.
    if (!shadedPass && ShowAxes && !(current && navigating)) DrawAxes(drawer);
    if (state.knife.active) DrawKnifeRubberLine(drawer);
    if (theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, GridSpacing);
    if (current && navigating && UseOriginalArcRotate) pane->DrawOverlayObject(drawer);

    if (shadedPass)
        drawer->EndFrame();
    else
        drawer->EndUnlitFrame();
    drawer->SetDepthRange(savedNear, savedFar);

    // The shared overlay brackets its own 2D drawing; the tool guides follow in theirs.
    DrawViewOverlay(drawer, pane);
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    if (current) {
        // While the band is an overlay of its own, the frame draws it over the kept views.
        if (pane->rubberBandVisible && !theGraphicsWindow->overlaysApart) {
            int32_t band[4];
            pane->GetRubberBandRect(band);
            drawer->SetColourAlt(GuiColor(GC_HIGHLIGHT_TEXT));
            drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
        }
        if (navigating && !UseOriginalArcRotate)
            pane->DrawArcRotateCircle(drawer, kArcRotateGuideColour);
        else if (!navigating && theObjectEditorDisplay.textureUV)
            pane->DrawArcRotateCircle(drawer, kTextureGuideColour);
    }
    if (CadAnnotations) DrawCadAnnotations(drawer, pane);
    drawer->End2D();
    if (markerMarks) drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
}

void Edit3D::DrawKnifeRubberLine(Draw3D* drawer)
{
    if (!drawer) return;
    const KnifeState& knife = state.knife;
    const bool depthTest = drawer->SetDepthTest(false);
    drawer->SetColourAlt(knife.targetValid ? kKnifeOnTargetColour : kKnifeColour);
    drawer->SetLineWidth(theDrawers.lineWidth);
    drawer->SetLineStipplePattern(0x0F0F, 1);
    const bool stipple = drawer->SetLineStipple(true);
    drawer->MoveToV(&knife.startPosition);
    drawer->LineToV(&knife.rubberEnd);
    drawer->SetLineStipple(stipple);
    drawer->SetLineWidth(1.0f);
    drawer->Begin(DRAW_POINTS);
    drawer->VertexV(&knife.startPosition);
    drawer->VertexV(&knife.rubberEnd);
    drawer->End();
    drawer->SetDepthTest(depthTest);
}

void Edit3D::DrawCadAnnotations(Draw3D* drawer, ViewPane* pane)
{
    Object* edited = state.object;
    if (!edited) return;
    const AnnotationKinds kinds = AnnotationsFor(mode, tool, ComponentSelectMask());
    if (kinds.knots)
        for (ComRec* c = edited->FirstComponent(); c; c = c->NextComponent())
            if (auto* path = dynamic_cast<PathCom*>(c); path && c->kind == SHAPE_PATH)
                path->DrawSelectedKnotLabels(drawer, pane);
    if (kinds.points)
        for (ComRec* c = edited->FirstComponent(); c; c = c->NextComponent())
            if (c->kind != SHAPE_PATH && c->CountSelectedPoints() > 0) c->DrawLabels(drawer, pane);
    if (kinds.knots || kinds.points) return;
    DimensionContext readouts;
    readouts.object = edited;
    OverlayPane overlay;
    pane->GetOverlayPane(overlay);
    DrawViewReadouts(&readouts, drawer, overlay);
    state.alignTool.Draw(drawer, pane);
}

// --- The hover highlight drawn apart ----------------------------------------------------

bool Edit3D::DrawsHoverApart() const
{
    const bool meshHover = FastSelect ? state.hoverMeshFast : state.hoverMeshNormal;
    if (mode != MODE_POINT_EDIT || !meshHover || widgetMode || !state.object || tool == ToolTopoKnife) return false;
    // The highlight is drawn from the views' draw caches, as they draw it.
    if (!Diagnostics.drawCaches || !theMeshCacheDrawing.wireframe || theMeshDrawFlags.perMaterialFaces) return false;
    // Labels of selected points take the highlight's colour: while any show,
    // the views are drawn again with them.
    if (CadAnnotations && AnnotationsFor(mode, tool, ComponentSelectMask()).points)
        for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent())
            if (c->kind != SHAPE_PATH && c->CountSelectedPoints() > 0) return false;
    // A drag draws the views at every step anyway.
    if (theMouseDrag.running) return false;
    if (!theGraphicsWindow) return false;
    bool anyShaded = false, shadedMarkers = false;
    for (int32_t i = 0; i < theGraphicsWindow->paneCount; i++) {
        const int32_t shading = EffectiveShading(theGraphicsWindow->panes[i].get());
        if (shading < 0 || shading > 2) return false;
        anyShaded = anyShaded || shading != 0;
        shadedMarkers = shadedMarkers || (shading == 1 && theGuiOptions.flatPoints) ||
                        (shading == 2 && theGuiOptions.smoothPoints);
    }
    if (!anyShaded) return true;
    // Over flat and smooth views: a lit face lands on the kept picture only
    // where nothing seen through it blended in, and a lit marker only where
    // the kept draw marked that a marker won the pixel. Other kinds of
    // components draw meshes of their own, whose markers are not followed.
    if (!theMeshCacheDrawing.shaded) return false;
    if (shadedMarkers) {
        const Draw3D* views = ViewBackEnd();
        if (!views || !views->KeepsMarkerMarks()) return false;
    }
    auto opaque = [](const Material* material) { return !material || !material->transparent; };
    if (!opaque(theMeshMaterialDefaults.activeFaces) || !opaque(theMeshMaterialDefaults.defaultMaterial)) return false;
    for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent()) {
        if (c->kind != SHAPE_MESH) return false;
        if (!c->mesh) continue;
        const SimpleSolid& m = *c->mesh;
        for (int32_t k = 0; k < m.materialCount; k++)
            if (!opaque(m.materials[k])) return false;
    }
    return true;
}

ComRec* Edit3D::HoverMeshComponent(const PickIdentity& identity) const
{
    if (!state.object || !identity.mesh || identity.kind < PICK_POINT || identity.kind > PICK_FACE) return nullptr;
    for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent())
        if (c->kind == SHAPE_MESH && c->mesh.get() == identity.mesh) return c;
    return nullptr;
}

void Edit3D::ShowHoverInMeshes(bool shown)
{
    if (!hover->highlighted || !HoverMeshComponent(hover->identity)) return;
    if (shown)
        hover->identity.Highlight();
    else
        hover->identity.Unhighlight();
}

void Edit3D::DrawHoverOverlay(Draw3D* drawer)
{
    if (!drawer || !hover->highlighted || !theGraphicsWindow || !state.object) return;
    ComRec* lit = HoverMeshComponent(hover->identity);
    MeshElementList elements;
    if (!lit || !hover->identity.GetHighlightedElements(elements)) return;
    const bool outline[3] = {false, theGuiOptions.flatOutline, theGuiOptions.smoothOutline};
    const bool markers[3] = {true, theGuiOptions.flatPoints, theGuiOptions.smoothPoints};
    // The highlight, made once for the views of each shading: the lit
    // mesh's, last, after those of the meshes drawn before it, whose markers
    // may share pixels with its lit ones.
    std::vector<SelectionOverlay> shadedOverlays[3];
    auto overlaysFor = [&](int32_t shading) -> std::vector<SelectionOverlay>& {
        std::vector<SelectionOverlay>& made = shadedOverlays[shading];
        if (!made.empty()) return made;
        for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent()) {
            if (c->kind != SHAPE_MESH || !c->mesh) continue;
            // The flat views draw through the faceted cache, the others
            // through the smooth one.
            MeshDrawArrays* cache = shading == 1 ? c->mesh->facetedCache.get() : c->mesh->smoothCache.get();
            if (cache) {
                made.push_back(SelectionOverlay{c, shading, {}});
                const MeshElementList& drawn = c == lit ? elements : MeshElementList{};
                if (shading == 0)
                    made.back().overlay.BuildWireHover(*cache, drawn);
                else
                    made.back().overlay.BuildShadedHover(*cache, drawn, outline[shading], markers[shading]);
            }
            if (c == lit) break;
        }
        if (made.empty() || made.back().component != lit) made.clear();
        return made;
    };
    // The views share one frame's end, so that the driver flushes the few
    // lines and points once rather than once a view.
    bool anyShaded = false;
    ForEachPaneOverKeptPicture(drawer, [&](int32_t i, int32_t shading, PassContext& context) {
        anyShaded = anyShaded || shading != 0;
        if (shading == 0) {
            drawer->SetupPass(&context, 0, 0);
            DrawWireHover(drawer, i, elements, overlaysFor(0));
        } else {
            DrawShadedHover(drawer, i, context, shading, outline[shading], markers[shading], overlaysFor(shading));
        }
    });
    if (anyShaded)
        drawer->EndFrame();
    else
        drawer->EndUnlitFrame();
}

void Edit3D::DrawWireHover(Draw3D* drawer, int32_t view, const MeshElementList& elements,
                           std::vector<SelectionOverlay>& overlays)
{
    if (overlays.empty()) return;
    SelectionOverlay& lit = overlays.back();
    // The lit lines with those they meet, then the lit faces' fill, as the
    // display draws them.
    MeshElementList faces, points;
    faces.faces = elements.faces;
    points.points = elements.points;
    if (lit.component->DrawSetup(drawer, 1)) {
        drawer->SetLineWidth(theGuiOptions.WireWidth());
        lit.overlay.DrawOutline(drawer);
        drawer->SetLineWidth(1.0f);
        lit.component->mesh->DrawWireHighlight(drawer, faces);
        drawer->PopMatrix();
    }
    // The lit markers where the kept draw marked a marker's win, the first
    // of equal depth taking a pixel, with those near them; a back end that
    // keeps no marks draws them over all.
    if (!lit.overlay.HasSelectedPoints()) return;
    MeshSelectionOverlay::MarkerCells cells;
    cells.Begin(drawer);
    if (lit.component->DrawSetup(drawer, 1)) {
        lit.overlay.MarkSelectedCells(drawer, cells);
        drawer->PopMatrix();
    }
    if (!cells.any) return;
    if (!drawer->SetMarkerMarks(Draw3D::MarkerMarks::firstMarkerWins)) {
        if (lit.component->DrawSetup(drawer, 1)) {
            lit.component->mesh->DrawWireHighlight(drawer, points);
            drawer->PopMatrix();
        }
        return;
    }
    for (size_t k = 0; k < overlays.size(); k++) {
        if (!overlays[k].component->DrawSetup(drawer, 1)) continue;
        overlays[k].overlay.DrawMarkers(drawer, view, cells, k + 1 < overlays.size());
        drawer->PopMatrix();
    }
    drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
}

void Edit3D::DrawShadedHover(Draw3D* drawer, int32_t view, PassContext& context, int32_t shading, bool outline,
                             bool markers, std::vector<SelectionOverlay>& overlays)
{
    if (overlays.empty()) return;
    SelectionOverlay& lit = overlays.back();
    // The lit faces in each pass their material draws in, the last pass
    // first, pushed back as the display pushes them behind its outline and
    // markers; then, set up for the overlay pass, the outline's lines.
    const bool pushedBack = outline || markers;
    if (lit.component->DrawSetup(drawer, shading)) {
        for (int pass = drawer->GetPassCount(shading) - 1; pass >= 0; pass--) {
            drawer->SetupPass(&context, shading, pass);
            if (pushedBack) drawer->SetPolygonOffset(true);
            SetupMeshLighting(drawer, shading);
            lit.overlay.DrawShadedFaces(drawer, pass);
            if (pushedBack) drawer->SetPolygonOffset(false);
        }
        if (pushedBack) drawer->SetupPass(&context, shading, kFirstDrawPass);
        if (outline) {
            drawer->UseMaterial(theMeshDisplayMaterials.black);
            drawer->SetLineWidth(theGuiOptions.WireWidth());
            lit.overlay.DrawOutline(drawer);
            drawer->SetLineWidth(1.0f);
        }
        drawer->PopMatrix();
    }
    // The lit markers where the kept draw marked a marker's win, the first
    // of equal depth taking a pixel: with them those near them in the view,
    // of every mesh drawn up to the lit one.
    if (!markers || !lit.overlay.HasSelectedPoints()) return;
    MeshSelectionOverlay::MarkerCells cells;
    cells.Begin(drawer);
    if (lit.component->DrawSetup(drawer, shading)) {
        lit.overlay.MarkSelectedCells(drawer, cells);
        drawer->PopMatrix();
    }
    if (!cells.any || !drawer->SetMarkerMarks(Draw3D::MarkerMarks::firstMarkerWins)) return;
    for (size_t k = 0; k < overlays.size(); k++) {
        if (!overlays[k].component->DrawSetup(drawer, shading)) continue;
        overlays[k].overlay.DrawMarkers(drawer, view, cells, k + 1 < overlays.size());
        drawer->PopMatrix();
    }
    drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
}

// --- The selection drawn apart ----------------------------------------------------------

bool Edit3D::DrawsSelectionApart() const
{
    if (mode != MODE_POINT_EDIT || widgetMode || !state.object || tool == ToolTopoKnife) return false;
    if (!Diagnostics.drawCaches || !theMeshCacheDrawing.wireframe || theMeshDrawFlags.perMaterialFaces) return false;
    // See-through faces blend in drawing order; labels and readouts follow
    // the selection.
    if (theGuiOptions.transparentFaces || CadAnnotations) return false;
    // A drag draws the views at every step anyway, but for a band's, whose
    // steps draw over the views it keeps.
    if (!theGraphicsWindow || (theMouseDrag.running && !theGraphicsWindow->overlaysApart)) return false;
    bool anyShaded = false;
    for (int32_t i = 0; i < theGraphicsWindow->paneCount; i++) {
        const int32_t shading = EffectiveShading(theGraphicsWindow->panes[i].get());
        if (shading < 0 || shading > 2) return false;
        anyShaded = anyShaded || shading != 0;
    }
    if (anyShaded && !theMeshCacheDrawing.shaded) return false;
    // Other kinds draw cages, knots or meshes of their own from the
    // selection. In the flat and smooth views, see-through materials blend
    // over the selected faces drawn before them.
    auto opaque = [](const Material* material) { return !material || !material->transparent; };
    if (anyShaded && !opaque(theMeshMaterialDefaults.selectedFaces)) return false;
    for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent()) {
        if (c->kind != SHAPE_MESH) return false;
        if (!anyShaded || !c->mesh) continue;
        const SimpleSolid& m = *c->mesh;
        for (int32_t k = 0; k < m.materialCount; k++)
            if (!opaque(m.materials[k])) return false;
        if (!opaque(theMeshMaterialDefaults.defaultMaterial)) return false;
    }
    return true;
}

bool Edit3D::SelectionFitsApart() const
{
    // Drawn apart, each selected element and the lines around it are sent
    // from memory in every view: past a small share of the meshes that costs
    // more than drawing the views with the selection in them. Selected
    // points' markers show over the kept picture only where the kept draw
    // marked a marker's win, in the views' stencil.
    int64_t selected = 0, total = 0;
    bool points = false;
    for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent()) {
        if (!c->mesh) continue;
        const SimpleSolid& m = *c->mesh;
        const int32_t selectedPoints = m.CountSelectedPoints();
        points = points || selectedPoints > 0;
        selected += selectedPoints;
        total += int64_t(m.pointCount) + m.edgeCount + m.faceCount;
        selected += m.CountSelectedEdges();
        for (int f = 0; f < m.faceCount; f++) selected += (m.faces[f].flags & FACE_SELECTED) != 0;
    }
    if (points) {
        const Draw3D* views = ViewBackEnd();
        if (!views || !views->KeepsMarkerMarks()) return false;
    }
    return selected <= kSelectionApartAlways || selected * kSelectionApartShare <= total;
}

uint32_t Edit3D::BeginSelectionApart(bool apart)
{
    static uint32_t frames = 0;
    selectionOverlays.clear();
    selectionKeptHoverApart = apart && DrawsHoverApart();
    if (!apart || !SelectionFitsApart()) return selectionKeptApart = 0;
    if (++frames == 0) frames = 1;
    return selectionKeptApart = frames;
}

void Edit3D::DrawSelectionOverlay(Draw3D* drawer)
{
    if (!drawer || !theGraphicsWindow || !state.object || selectionKeptApart == 0) return;
    // What the views draw each mesh as: the wire display (0), the flat (1)
    // and the smooth (2) one, with the outline and markers the user shows
    // over them.
    bool shown[3] = {false, false, false};
    for (int32_t i = 0; i < theGraphicsWindow->paneCount; i++) {
        const int32_t shading = EffectiveShading(theGraphicsWindow->panes[i].get());
        if (shading >= 0 && shading <= 2) shown[shading] = true;
    }
    const bool outline[3] = {false, theGuiOptions.flatOutline, theGuiOptions.smoothOutline};
    const bool markers[3] = {true, theGuiOptions.flatPoints, theGuiOptions.smoothPoints};
    // Each mesh's overlays are made once for the four views, and kept for
    // the hover steps until the selection or the views change.
    if (selectionOverlaysFor != selectionKeptApart) {
        selectionOverlays.clear();
        for (ComRec* c = state.object->FirstComponent(); c; c = c->NextComponent()) {
            if (c->kind != SHAPE_MESH || !c->mesh) continue;
            for (int shading = 0; shading <= 2; shading++) {
                if (!shown[shading]) continue;
                // The flat views draw through the faceted cache, the others
                // through the smooth one.
                MeshDrawArrays* cache = shading == 1 ? c->mesh->facetedCache.get() : c->mesh->smoothCache.get();
                if (!cache) continue;
                SelectionOverlay drawn{c, shading, {}};
                if (shading == 0)
                    drawn.overlay.Build(*cache, selectionKeptApart);
                else
                    drawn.overlay.BuildShaded(*cache, selectionKeptApart, outline[shading], markers[shading],
                                              selectionKeptHoverApart);
                // Kept with nothing to draw too: its markers may share pixels
                // with a later mesh's selected ones.
                if (drawn.overlay.Drawn()) selectionOverlays.push_back(std::move(drawn));
            }
        }
        selectionOverlaysFor = selectionKeptApart;
    }
    if (selectionOverlays.empty()) return;
    // The views share one frame's end.
    ForEachPaneOverKeptPicture(drawer, [&](int32_t i, int32_t shading, PassContext& context) {
        auto forEachOverlay = [&](auto&& draw) {
            for (SelectionOverlay& drawn : selectionOverlays) {
                if (drawn.shading != shading || !drawn.component->DrawSetup(drawer, shading == 0 ? 1 : shading))
                    continue;
                draw(drawn.overlay);
                drawer->PopMatrix();
            }
        };
        if (shading == 0) {
            drawer->SetupPass(&context, 0, 0);
            forEachOverlay([&](MeshSelectionOverlay& overlay) {
                drawer->SetLineWidth(theGuiOptions.WireWidth());
                overlay.DrawLinesAndFaces(drawer);
                drawer->SetLineWidth(1.0f);
            });
        } else {
            // The faces in each pass their material draws in, the last pass
            // first (of two faces of one depth the earlier pass's keeps the
            // pixel), pushed back as the display pushes them behind its
            // outline and markers.
            const bool pushedBack = outline[shading] || markers[shading];
            for (int pass = drawer->GetPassCount(shading) - 1; pass >= 0; pass--) {
                drawer->SetupPass(&context, shading, pass);
                forEachOverlay([&](MeshSelectionOverlay& overlay) {
                    if (pushedBack) drawer->SetPolygonOffset(true);
                    SetupMeshLighting(drawer, shading);
                    overlay.DrawShadedFaces(drawer, pass);
                    if (pushedBack) drawer->SetPolygonOffset(false);
                });
            }
            if (pushedBack) drawer->SetupPass(&context, shading, kFirstDrawPass);
            if (outline[shading])
                forEachOverlay([&](MeshSelectionOverlay& overlay) {
                    drawer->UseMaterial(theMeshDisplayMaterials.black);
                    drawer->SetLineWidth(theGuiOptions.WireWidth());
                    overlay.DrawOutline(drawer);
                    drawer->SetLineWidth(1.0f);
                });
        }
        // The markers of every mesh in drawing order, the first of equal
        // depth taking a pixel: those near a selected marker in the view, of
        // each mesh up to the last with selected points.
        if (shading == 0 || markers[shading]) {
            MeshSelectionOverlay::MarkerCells cells;
            cells.Begin(drawer);
            size_t lastWithPoints = 0;
            for (size_t k = 0; k < selectionOverlays.size(); k++)
                if (selectionOverlays[k].shading == shading && selectionOverlays[k].overlay.HasSelectedPoints())
                    lastWithPoints = k + 1;
            forEachOverlay([&](MeshSelectionOverlay& overlay) { overlay.MarkSelectedCells(drawer, cells); });
            if (cells.any && drawer->SetMarkerMarks(Draw3D::MarkerMarks::firstMarkerWins)) {
                for (size_t k = 0; k < lastWithPoints; k++) {
                    SelectionOverlay& drawn = selectionOverlays[k];
                    if (drawn.shading != shading || !drawn.component->DrawSetup(drawer, shading == 0 ? 1 : shading))
                        continue;
                    drawn.overlay.DrawMarkers(drawer, i, cells, k + 1 < lastWithPoints);
                    drawer->PopMatrix();
                }
                drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
            }
        }
    });
    drawer->EndFrame();
}

void Edit3D::SelectionChanged()
{
    selectionOverlaysFor = 0;
    if (selectionKeptApart != 0 && DrawsSelectionApart() && SelectionFitsApart())
        redrawHighlight = true;
    else
        redrawViews = true;
}
