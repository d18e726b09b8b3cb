/*
 * Owns the view panes and one editor for each mode, and decides which editor and pane are current.
 * SetEditMode switches editors, LayOutPanes divides the window among one to four panes, and
 * KxWinProc picks the pane under a press before passing events to the current editor. Drawing has
 * two routes: Draw renders the panes with hover and selection optionally left out for DrawOverlays
 * to add, and PaintWindow answers a paint event directly. The current pane can be null, in which
 * case only editors that do without one receive events.
 */
#include "edit/base/GraphicsWindow.h"
#include "mesh/MeshDraw.h"

#include "app/AppState.h"
#include "app/GuiColors.h"
#include "app/FrameWindow.h"
#include "app/MainProcedure.h"
#include "app/MenuBars.h"
#include "app/ShellState.h"
#include "app/StatusWindow.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "edit/preview/Edit2D.h"
#include "edit/object/Edit3D.h"
#include "edit/preview/EditBrowser.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/HoverItem.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/preview/EditTitle.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/Project.h"

#include <algorithm>

// Set by the constructor and cleared by the destructor, so code reaching the window through it has
// to allow for null.
GraphicsWindow* theGraphicsWindow = nullptr;
// True only while DrawViews is drawing pane 0.
bool DrawingFirstPane = false;

GraphicsWindow::GraphicsWindow(plat::Window* window, TopLevelWindow* ownerWindow) : GraphicsArea(window, ownerWindow)
{
    // Set before the panes and editors are made, so it is already valid while their constructors
    // run.
    theGraphicsWindow = this;
    const int32_t types[kPaneCount] = {VIEW_FRONT, VIEW_LEFT, VIEW_TOP, VIEW_PERSPECTIVE};
    for (int i = 0; i < kPaneCount; i++) {
        panes[i] = std::make_unique<ViewPane>(std::make_unique<ViewWindowObject>(window, ownerWindow));
        panes[i]->shading = theDefaultPaneShading;
        panes[i]->SetViewType(types[i]);
    }
    paneCount = 1;
    editMode = EDIT_TITLE;
    viewLayout = 0;
    currentPane = panes[0].get();
    titleEditor = std::make_unique<EditTitle>();
    previewEditor = std::make_unique<EditPreview>();
    objectEditor = std::make_unique<Edit3D>();
    editor2D = std::make_unique<Edit2D>();
    browserEditor = std::make_unique<EditBrowser>();
    figureEditor = std::make_unique<EditFigure>();
    sequenceEditor = std::make_unique<EditSequence>();
    sceneEditor = std::make_unique<EditScene>();
    // The title editor is made current without Activate, and the panes get their editor pointer
    // only in SetEditMode. This is why that function lets the title mode through even when it is
    // already the mode.
    currentEditor = titleEditor.get();
}

GraphicsWindow::~GraphicsWindow()
{
    // The plain pointers go first, so nothing reached during the teardown finds a dying pane or
    // editor through them. The panes follow before the editors, because they point at an editor.
    currentPane = nullptr;
    currentEditor = nullptr;
    for (auto& pane : panes) pane.reset();
    titleEditor.reset();
    previewEditor.reset();
    objectEditor.reset();
    editor2D.reset();
    browserEditor.reset();
    figureEditor.reset();
    sequenceEditor.reset();
    sceneEditor.reset();
    // A window made later may have taken the pointer over; it is then left alone.
    if (theGraphicsWindow == this) theGraphicsWindow = nullptr;
}

ViewPane* GraphicsWindow::GetPane(int index) const
{
    // Checked against the number of panes that exist, not the number shown, so a pane hidden by
    // the layout can be returned.
    return index >= 0 && index < kPaneCount ? panes[index].get() : nullptr;
}

// Hidden panes are found too; null or a pane of another window gives -1.
int32_t GraphicsWindow::PaneIndex(const ViewPane* pane) const
{
    for (int i = 0; i < kPaneCount; i++)
        if (pane && panes[i].get() == pane) return i;
    return -1;
}

EditKx* GraphicsWindow::GetEditor(int mode) const
{
    switch (mode) {
    case EDIT_OBJECT: return objectEditor.get();
    case EDIT_2D: return editor2D.get();
    case EDIT_BROWSER: return browserEditor.get();
    case EDIT_FIGURE: return figureEditor.get();
    case EDIT_SEQUENCE: return sequenceEditor.get();
    case EDIT_SCENE: return sceneEditor.get();
    case EDIT_PREVIEW: return previewEditor.get();
    // Unknown modes fall back to the title editor, so the result is not null while the window is
    // alive.
    default: return titleEditor.get();
    }
}

void GraphicsWindow::SetEditMode(int mode, bool force)
{
    if (mode == editMode && mode != EDIT_TITLE && !force) return;
    // The old editor is deactivated while it is still current. The new one is activated only after
    // the mode and the panes point to it, so its activation can rely on both.
    if (currentEditor) currentEditor->Deactivate();
    currentEditor = GetEditor(mode);
    editMode = mode;
    // The editors that draw their own views select the project's view set
    // now, not at their first drawing: what their activation evaluates (the
    // scene's camera writing its stored views) must reach their set.
    if (mode == EDIT_OBJECT || mode == EDIT_FIGURE || mode == EDIT_SCENE) theViewPanes.editingMode = mode;
    for (auto& pane : panes) pane->editor = currentEditor;
    currentEditor->Activate();
    InstallMenuBar(theMenus.BarFor(mode));
}

void GraphicsWindow::SetProject(Project* project)
{
    for (auto& pane : panes) pane->project = project;
    // All the editors get the project, not just the current one, so a later mode switch finds it
    // in place.
    EditKx* editors[] = {titleEditor.get(),   previewEditor.get(),  objectEditor.get(),   editor2D.get(),
                         browserEditor.get(), figureEditor.get(),   sequenceEditor.get(), sceneEditor.get()};
    for (EditKx* editor : editors) editor->SetOwner(project);
}

void GraphicsWindow::ClearDocuments()
{
    // Must run while the documents still exist, since the editors let go of them here.
    objectEditor->SetObject(nullptr);
    // The project is told to drop its edited screen before the figure editor's own pointers are
    // cleared further down.
    if (figureEditor->project) figureEditor->project->SetEditedScreen(nullptr);
    figureEditor->SetStatusLeft("%s", "");
    figureEditor->SetStatusRight("%s", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = 0;
        status->frameShown = false;
    }
    // The project's documents are going: nothing the figure editor names may
    // be reached again.
    figureEditor->hover->Clear();
    figureEditor->weightBone = nullptr;
    figureEditor->weightObject = nullptr;
    figureEditor->figure = nullptr;
    if (editMode == EDIT_FIGURE && theFrame) theFrame->SetTitleText("Figure: ");
    sequenceEditor->SetSequence(nullptr);
    sceneEditor->SetScene(nullptr);
}

void GraphicsWindow::UpdateEditorCaption()
{
    if (currentEditor) currentEditor->UpdateCaption();
}

void GraphicsWindow::UpdateEditorToolbarButtons()
{
    if (currentEditor) currentEditor->UpdateToolbarButtons();
}

void GraphicsWindow::ClearEditorHover()
{
    if (!currentEditor) return;
    currentEditor->ClearHover();
    currentEditor->ClearHighlight();
}

bool GraphicsWindow::EditorShowsPreview() const { return currentEditor && currentEditor->GetPreviewFlag(); }

Clipboard* GraphicsWindow::EditorClipboard() const { return currentEditor ? currentEditor->GetClipboard() : nullptr; }

Project* GraphicsWindow::EditorProject() const { return currentEditor ? currentEditor->project : nullptr; }

EditableScreen* GraphicsWindow::EditorScreen() const { return currentEditor ? currentEditor->GetScreen() : nullptr; }

// There may be no current pane, as in the modes laid out without one; -1 then stands for no
// shading.
int32_t GraphicsWindow::PaneShading() const { return currentPane ? currentPane->shading : -1; }

bool GraphicsWindow::PaneClay() const { return currentPane && currentPane->clay; }

void GraphicsWindow::Update()
{
    // With a frame, drawing goes through it; the window draws itself only when there is none.
    if (theFrame)
        theFrame->DrawGraphicsWindows(0);
    else
        DrawGraphicsWindows();
}

ViewPane* GraphicsWindow::FindViewAt(int x, int y) const
{
    if (!ContainsPoint(x, y)) return nullptr;
    // Only the panes shown are tested, the last one first. A point on the free pixel between two
    // panes gives null.
    for (int i = paneCount - 1; i >= 0; i--)
        if (panes[i]->window && panes[i]->window->ContainsPoint(x, y)) return panes[i].get();
    return nullptr;
}

// ---- Pane layout ----

void GraphicsWindow::SetRect(int x, int y, int w, int h)
{
    // The last two arguments are the right and top edges here, not a size, hence the subtraction.
    SetSize(w - x, h - y);
    LayOutPanes(x, y, w, h);
}

// Works in two stages: first the pane count, the view types and the current pane are chosen from
// mode and layout, then the rectangles are given out. The view types are applied at the very end,
// to the shown panes alone.
void GraphicsWindow::LayOutPanes(int x, int y, int w, int h)
{
    int32_t types[kPaneCount] = {0, 0, 0, 0};
    if (editMode < EDIT_OBJECT || editMode > EDIT_PREVIEW) {
        paneCount = 1;
        // These modes have no current pane, so KxWinProc sends them events only if their editor
        // does not need one.
        currentPane = nullptr;
        types[0] = viewLayout;
    } else if (editMode == EDIT_PREVIEW) {
        paneCount = 1;
        // The preview takes over the view type and clay setting of the pane that was current. They
        // are read before pane 0 becomes the current one, or they would be lost.
        if (currentPane) {
            types[0] = currentPane->view.viewType;
            panes[0]->clay = currentPane->clay;
        } else {
            types[0] = viewLayout;
            panes[0]->clay = false;
        }
        currentPane = panes[0].get();
    } else {
        EditKx* editor = currentEditor;
        // The editor's own pane choice: its current pane index answers from
        // this window's current pane, which is being chosen here.
        const int32_t index = editor ? editor->currentPane : 0;
        auto userName = [&](int i) {
            const char* text = editor ? editor->GetUserViewName(i) : nullptr;
            return std::string(text ? text : "");
        };
        if (viewLayout == LAYOUT_STEREO) {
            paneCount = 2;
            // For crossed viewing the right eye's picture goes in the left pane, and the other way
            // round for parallel viewing.
            types[0] = theGuiOptions.stereoCrossed ? VIEW_RIGHT_EYE : VIEW_LEFT_EYE;
            types[1] = theGuiOptions.stereoCrossed ? VIEW_LEFT_EYE : VIEW_RIGHT_EYE;
            currentPane = panes[0].get();
        } else if (viewLayout >= LAYOUT_TWO && viewLayout <= LAYOUT_FOUR) {
            paneCount = viewLayout == LAYOUT_TWO ? 2 : viewLayout == LAYOUT_THREE ? 3 : 4;
            for (int i = 0; i < paneCount; i++) types[i] = editor ? editor->GetPaneViewType(i) : 0;
            for (int i = 0; i < kPaneCount; i++) panes[i]->name = userName(i);
            // The editor may remember a pane this layout does not have, such as index 3 with two
            // panes; pane 0 is then chosen.
            currentPane = panes[index >= 0 && index < paneCount ? index : 0].get();
        } else {
            paneCount = 1;
            // The single pane shows the view the editor had chosen: with index 2, pane 0 takes on
            // the type and name of view 2.
            const int32_t i = index >= 0 && index <= 3 ? index : 0;
            types[0] = editor ? editor->GetPaneViewType(i) : 0;
            panes[0]->name = userName(i);
            currentPane = panes[0].get();
        }
    }

    // One pixel stays free between neighbouring panes.
    const int mx = x + w / 2, my = y + h / 2;
    auto place = [&](int i, int left, int bottom, int pw, int ph) {
        ViewPane* pane = panes[i].get();
        pane->left = left;
        pane->bottom = bottom;
        if (pane->window) {
            // The pane and its window must have the same origin, since hit tests ask the window
            // while drawing uses the pane.
            pane->window->left = left;
            pane->window->bottom = bottom;
        }
        pane->SetPaneSize(pw, ph);
    };
    switch (paneCount) {
    case 1: place(0, x, y, w, h); break;
    case 2:
        place(0, x, y, mx - x, h);
        place(1, mx + 1, y, w - mx - 1, h);
        break;
    case 3: {
        // The large pane takes two thirds: with x = 0 and w = 900 it is 600 wide, and the two at
        // the right start at 601 with width 299.
        const int tx = x + 2 * w / 3;
        place(0, x, y, tx - x, h);
        place(1, tx + 1, my + 1, w - tx - 1, h - my - 1);
        place(2, tx + 1, y, w - tx - 1, my - y);
        break;
    }
    default:
        if (viewLayout == LAYOUT_ONE_AND_THREE) {
            // w / 4 + w / 2 is not the same as 3 * w / 4 in whole numbers: for w = 803 it gives
            // 601 instead of 602. DrawViewSeparators uses the same form, and both must change
            // together or the line leaves its gap.
            const int qx = x + w / 4 + w / 2, ty = y + h / 3, uy = y + 2 * h / 3;
            place(0, x, y, qx - x, h);
            place(1, qx + 1, uy + 1, w - qx - 1, h - uy - 1);
            place(2, qx + 1, ty + 1, w - qx - 1, uy - ty - 1);
            place(3, qx + 1, y, w - qx - 1, ty - y);
        } else {
            place(0, x, my + 1, mx - x, h - my - 1);
            place(1, mx + 1, my + 1, w - mx - 1, h - my - 1);
            place(2, x, y, mx - x, my - y);
            place(3, mx + 1, y, w - mx - 1, my - y);
        }
        break;
    }
    for (int i = 0; i < paneCount; i++) panes[i]->SetViewType(types[i]);
}

// ---- Event routing ----

int32_t GraphicsWindow::KxWinProc(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_PAINT: PaintWindow(); return 0;
    case WE_BUTTON_DOWN: {
        const int px = event->code, py = static_cast<int>(event->extra);
        ViewPane* hit = nullptr;
        for (int i = paneCount - 1; i >= 0 && !hit; i--)
            if (panes[i]->window && panes[i]->window->ContainsPoint(px, py)) hit = panes[i].get();
        // A press in the current pane, or outside every pane, changes no focus and goes on to the
        // normal routing below.
        if (!hit || hit == currentPane) break;
        currentPane = hit;
        if (currentEditor) {
            hit->UpdateOverlayTrackBall();
            // The editor keeps its own pane index, which LayOutPanes reads, so it has to be told
            // of the change.
            currentEditor->SetCurrentViewIndex(PaneIndex(hit));
            Update();
        }
        // Without Fast Focus the press only chooses the pane.
        if (!theGuiOptions.fastFocus)
            return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
        break;
    }
    case WE_MOUSE_MOVE:
        if (theFrame) theFrame->UpdateSplitterHover(event->window, event->code + originX, static_cast<int>(event->extra) + originY);
        // The pointer's leave, for the editor to let go of what it lit.
        if (!leaveTrackingArmed && hwnd)
            if (OScontainer* os = OS()) leaveTrackingArmed = os->utils->TrackMouseLeave(hwnd);
        break;
    case WE_MOUSE_LEAVE: leaveTrackingArmed = false; break;
    default: break;
    }
    // Mouse moves and leaves arrive here as well after their handling above. An editor that needs
    // a pane is passed over while none is current.
    if (currentEditor && (currentPane || !currentEditor->NeedsCurrentView()))
        return currentEditor->HandleCommand(event, currentPane);
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

// ---- Drawing ----

void GraphicsWindow::DrawViewSeparators(Draw3D* drawer)
{
    // A single pane has no neighbour and so no separator.
    if (!drawer || paneCount <= 1) return;
    drawer->Begin2D(left, bottom, right, top);
    drawer->SetColourAlt(0);
    const int w = right - left, h = top - bottom;
    if (viewLayout == LAYOUT_ONE_AND_THREE) {
        // Repeats the integer arithmetic of LayOutPanes so that the lines fall on the pixels left
        // free there.
        const int qx = left + w / 4 + w / 2;
        drawer->MoveTo2D(qx, top);
        drawer->LineTo2D(qx, bottom - 1);
        drawer->MoveTo2D(qx, bottom + 2 * h / 3);
        drawer->LineTo2D(right, bottom + 2 * h / 3);
        drawer->MoveTo2D(qx, bottom + h / 3);
        drawer->LineTo2D(right, bottom + h / 3);
    } else {
        const int sx = viewLayout == LAYOUT_THREE ? left + 2 * w / 3 : (left + right) / 2;
        drawer->MoveTo2D(sx, top);
        drawer->LineTo2D(sx, bottom - 1);
        if (paneCount > 2) {
            // Across the whole width; the large pane of three covers its part.
            const int sy = (bottom + top) / 2;
            drawer->MoveTo2D(right, sy);
            drawer->LineTo2D(left - 1, sy);
        }
    }
    drawer->End2D();
}

void GraphicsWindow::DrawViews(Draw3D* drawer)
{
    // Raised for pane 0 alone and lowered before the others are drawn, so code run from Draw can
    // tell the first pane apart.
    DrawingFirstPane = true;
    panes[0]->Draw(currentEditor);
    DrawingFirstPane = false;
    for (int i = 1; i < paneCount; i++) panes[i]->Draw(currentEditor);
    (void)drawer;
}


bool GraphicsWindow::OverlaysApart() const
{
    // Decides whether DrawGraphicsWindows follows the views with DrawOverlays: either the window's
    // own flag or the editor's wish is enough.
    return overlaysApart ||
           (currentEditor && (currentEditor->DrawsHoverApart() || currentEditor->DrawsSelectionApart()));
}

void GraphicsWindow::Draw(Draw3D* drawer, int)
{
    // Leaving here is harmless because no shared flag has been changed yet; from the next steps
    // on, the end of the function must be reached to restore them.
    if (!drawer) return;
    // The hover highlight is drawn over the views' kept picture, not in it.
    EditKx* hoverApart = currentEditor && currentEditor->DrawsHoverApart() ? currentEditor : nullptr;
    if (hoverApart) hoverApart->ShowHoverInMeshes(false);
    // So is the selection of mesh elements.
    const bool selectionApart = currentEditor && currentEditor->DrawsSelectionApart();
    // A mark of zero means the selection is drawn with the meshes as usual; any other value is
    // handed to the mesh drawing through the shared flags.
    const uint32_t apartMark = currentEditor ? currentEditor->BeginSelectionApart(selectionApart) : 0;
    // These flags are shared with other mesh drawing, so their values are saved here and put back
    // after the frame.
    const uint32_t savedApart = theMeshDrawFlags.selectionApart;
    const bool savedMarks = theMeshDrawFlags.markMarkers;
    theMeshDrawFlags.selectionApart = apartMark;
    theMeshDrawFlags.markMarkers = hoverApart != nullptr;
    // The highlight and the selection are depth-tested against the kept
    // views; a band alone is not.
    drawer->KeepDepthWithFrame(hoverApart != nullptr || apartMark != 0);
    const FrameView first = panes[0]->GetFrameView();
    drawer->BeginFrame(&first);
    // Each pane clears its rectangle first; the separators lie between the
    // panes, so they go after them and the panes may be cleared at once.
    DrawRect rects[kPaneCount];
    // The limit keeps the loop inside rects, whatever paneCount holds.
    const int count = std::clamp(paneCount, 0, kPaneCount);
    for (int i = 0; i < count; i++) {
        const FrameView view = panes[i]->GetFrameView();
        rects[i] = {view.x0, view.y0, view.x1, view.y1};
    }
    drawer->BeginPanes(rects, count);
    DrawViews(drawer);
    drawer->EndPanes();
    drawer->EndFrame();
    DrawViewSeparators(drawer);
    theMeshDrawFlags.selectionApart = savedApart;
    theMeshDrawFlags.markMarkers = savedMarks;
    // Pairs with the call that hid the hover above, so other drawing shows it again.
    if (hoverApart) hoverApart->ShowHoverInMeshes(true);
}

// Draws over the finished views, from the bottom up: selection, hover highlight, then the rubber
// band, so the band is never hidden by the others.
void GraphicsWindow::DrawOverlays(Draw3D* drawer)
{
    if (!drawer) return;
    // The selection under the hover highlight, as the meshes colour them,
    // whenever the views were drawn without it.
    if (currentEditor) currentEditor->DrawSelectionOverlay(drawer);
    if (currentEditor && currentEditor->DrawsHoverApart()) currentEditor->DrawHoverOverlay(drawer);
    ViewPane* pane = currentPane;
    // The band belongs to the current pane alone, and its 2D drawing is set up on that pane's
    // rectangle.
    if (!pane || !pane->rubberBandVisible) return;
    int32_t band[4];
    pane->GetRubberBandRect(band);
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    drawer->SetColourAlt(GuiColor(GC_HIGHLIGHT_TEXT));
    drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
    drawer->End2D();
}

void GraphicsWindow::DrawGraphicsWindows()
{
    Draw3D* drawer = ViewBackEnd();
    if (!drawer) return;
    BeginDrawing(drawer, "..\\src\\WindowObject", __LINE__, "GraphicsWindow::DrawGraphicsWindows");
    drawer->BeginDraw(hwnd);
    Draw(drawer, 0);
    // Comes before EndDraw, so the overlays are part of the same drawing as the views.
    if (OverlaysApart()) DrawOverlays(drawer);
    // No picture of these views is kept to draw a later selection over.
    if (currentEditor) currentEditor->BeginSelectionApart(false);
    drawer->EndDraw(hwnd);
    EndDrawing("..\\src\\WindowObject", __LINE__, "GraphicsWindow::DrawGraphicsWindows");
}

void GraphicsWindow::PaintWindow()
{
    const bool printPreview = editMode == EDIT_PREVIEW && previewEditor->printPreview;
    // The GDI drawer serves only the print preview, and only if it exists; otherwise the normal
    // back end paints.
    Draw3D* drawer = printPreview && theDrawers.gdiDrawer ? theDrawers.gdiDrawer : ViewBackEnd();
    if (!drawer) return;
    BeginDrawing(drawer, "..\\src\\WindowObject", __LINE__, "GraphicsWindow::KxWinProc");
    drawer->BeginPaint(hwnd);
    // The back buffer; the swap below shows it.
    drawer->SetDrawToFront(false);
    // Separators and panes both go to the back buffer before the swap, so they appear together.
    // This route does not pass through Draw and so changes no mesh flags and adds no overlays.
    DrawViewSeparators(drawer);
    DrawViews(drawer);
    drawer->SwapBuffers();
    drawer->EndPaint(hwnd);
    EndDrawing("..\\src\\WindowObject", __LINE__, "GraphicsWindow::KxWinProc");
    TraceFirstFrame();
    if (editMode == EDIT_OBJECT) TraceFirstEditorFrame(false);
}
