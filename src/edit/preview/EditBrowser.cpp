/*
 * Runs the object browser: it shows one object in the view panes, lets the pointer move those
 * views, renders thumbnails and imports model files. The member browsed is the object shown;
 * SetObject normally changes it, storing the panes' views in the old object and loading those of
 * the new one. HandleCommand chooses the object or starts an import, and hands commands it does
 * not know to EditKx. The tool buttons are built here and lent to the frame's tool column, so the
 * column must let go of them before they are freed.
 */
#include "edit/preview/EditBrowser.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/ItemMenus.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "app/WinEvent.h"
#include "draw/Draw3D.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"
#include "edit/object/Edit3DState.h"
#include "formats/ImportExport.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "foundation/ProgramSwitches.h"
#include "model/Bitmap.h"
#include "model/EditingSettings.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"
#include "platform/Menu.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

const char* const kBrowserImportFilter =
    "3D Studio (*.3ds)|*.3ds|Lightwave (*.lwo)|*.lwo|Wavefront (*.obj)|*.obj|Any (*.*)|*.*";
int32_t BrowserImportFilterIndex = 1;

namespace {

// The one mode in which MouseDown runs the view drags and SelectTool insists on a view tool. It is
// also an index into toolPerMode.
constexpr int32_t kBrowserMode = 2;

bool IsViewTool(int32_t tool)
{
    return tool == EditBrowser::TOOL_MOVE_VIEW || tool == EditBrowser::TOOL_ROTATE_VIEW ||
           tool == EditBrowser::TOOL_ZOOM_VIEW;
}

} // namespace

EditBrowser::EditBrowser()
{
    viewLayout = LAYOUT_FOUR;
    // Fills the slot that SetMode reads when it enters the browser mode.
    toolPerMode[kBrowserMode] = TOOL_MOVE_VIEW;
}

EditBrowser::~EditBrowser()
{
    // The tool column may still point at this editor's buttons, which are freed next. The
    // comparison leaves another editor's list in place.
    if (ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr)
        if (tools->buttons == buttons) tools->buttons = nullptr;
    FreeToolButtonList(buttons);
}

BrowserWindow* EditBrowser::Pane() const { return theFrame ? theFrame->browser() : nullptr; }

void EditBrowser::SetOwner(Project* owner)
{
    // The views of the object shown are stored back into it while it is
    // still the old project's.
    SetObject(nullptr);
    project = owner;
}

// ------------------------------------------------------------ activation, toolbar, tools

void EditBrowser::Activate()
{
    EnterMode();
    InstallMenuBar(theMenus.BarFor(EDIT_BROWSER));
    EditableScreen* remembered = project ? project->currentObject : nullptr;
    if (remembered) remembered->DeselectAll();
    // Forced, so that the mode is set up again even if it is already the current one. While no
    // buttons exist its InstallToolbar does nothing; ShowToolbar then builds and installs them.
    SetMode(kBrowserMode, true);
    ShowToolbar(int32_t(theSettings.colorScheme));
    if (theFrame) theFrame->SetTitle("Object Browser: ", "");
    // With no object browsed while the layout changes, a later SetObject has no old object into
    // which it could store the views of the rearranged panes.
    SetObject(nullptr);
    if (theGraphicsWindow) theGraphicsWindow->SetViewLayout(viewLayout);
    if (theFrame) {
        theFrame->SetViewLayout(viewLayout);
        theFrame->RedrawAll();
    }
    if (BrowserWindow* pane = Pane()) {
        pane->SyncProjectThumbnails(this);
        pane->LoadDiskThumbnails(this);
        pane->Update();
    }
    // The Disk folder's first object may have been shown meanwhile; the
    // project's current object is what the browser opens on.
    SetObject(remembered);
    ShowStatusTexts("", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = 0;
        status->frameShown = false;
    }
}

void EditBrowser::SetMode(int32_t newMode, int32_t force)
{
    if (newMode == mode && !force) return;
    toolPushed = false;
    // The tool is filed under the old mode before mode changes, and the new mode's tool is read
    // back below. A forced call with the same mode therefore keeps the current tool. The mask
    // keeps the index within 0 to 3.
    toolPerMode[mode & 3] = tool;
    mode = newMode;
    if (BrowserWindow* pane = Pane()) pane->SyncProjectThumbnails(this);
    InstallToolbar();
    tool = toolPerMode[mode & 3];
    SelectTool(tool, true);
}

// In the browser mode a request for anything but a view tool falls back to the current tool, or to
// Move View if that is no view tool either. Asking for TOOL_FRAME_VIEW while Rotate View is
// current thus leaves Rotate View on. Force repeats the whole selection for an unchanged tool and
// also redraws the toolbar.
void EditBrowser::SelectTool(int32_t newTool, int32_t force)
{
    if (newTool == tool && !force) return;
    // 1. The object editor's text tool is not this editor's.
    theObjectEditorDisplay.textTool = false;
    // 2. Only the view tools.
    if (mode == kBrowserMode && !IsViewTool(newTool)) newTool = IsViewTool(tool) ? tool : int32_t(TOOL_MOVE_VIEW);
    // 3. The column shows it.
    tool = newTool;
    if (theFrame) theFrame->Relayout();
    UpdateToolRadio();
    if (force && theFrame) theFrame->DrawToolbarWindow();
    if (theFrame && theFrame->GetHwnd()) plat::InvalidateWindow(theFrame->GetHwnd());
}

void EditBrowser::UpdateToolRadio()
{
    UpdateToolbarButtons();
    int32_t command = CMD_TOOL_MOVE;
    switch (tool) {
    case TOOL_MOVE_VIEW: command = CMD_TOOL_MOVE; break;
    case TOOL_ROTATE_VIEW: command = CMD_TOOL_ROTATE; break;
    case TOOL_ZOOM_VIEW: command = CMD_TOOL_NON_UNIFORM_SCALE; break;
    case TOOL_FRAME_VIEW: command = CMD_VIEW_FRAME; break;
    case TOOL_FRAME_ALL_VIEWS: command = CMD_VIEW_FRAME_ALL; break;
    // A tool with no button here beeps and leaves command at its first value, so Move View shows
    // as pressed.
    default:
        if (OS() && OS()->utils) OS()->utils->Beep(2000, 100);
        break;
    }
    // The frame commands lie outside the radio range: all three stay up.
    if (ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr)
        tools->SetRadio(CMD_TOOL_MOVE, CMD_TOOL_NON_UNIFORM_SCALE, command, 0);
    UpdateToolbarButtons();
}

void EditBrowser::ShowToolbar(int32_t scheme)
{
    const int32_t large = theSettings.largeToolbarButtons ? 1 : 0;
    // The button list is kept between calls and rebuilt only when the colour scheme or the button
    // size differs from what it was built with. The column drops its pointer before the old list
    // is freed.
    if (scheme != builtScheme || large != builtLarge) {
        if (ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr)
            if (tools->buttons == buttons) tools->buttons = nullptr;
        FreeToolButtonList(buttons);
        buttons = nullptr;
        builtScheme = scheme;
        builtLarge = large;
    }
    if (!buttons) BuildToolbar();
    toolbarScheme = scheme;
    toolbarLarge = large;
    if (BrowserWindow* pane = Pane()) pane->SyncProjectThumbnails(this);
    InstallToolbar();
    UpdateToolRadio();
}

void EditBrowser::BuildToolbar()
{
    const bool large = theSettings.largeToolbarButtons;
    const int32_t side = large ? 45 : 30;
    const int32_t gap = GuiColor(GC_FLAG_FLAT) == 0 ? 1 : 0;
    const int32_t sizeClass = large ? 3 : 2;
    // Two buttons and the gap between them: 2 * 30 + 1 = 61 for small buttons, 2 * 45 + 1 = 91 for
    // large ones, and one less when the flat flag removes the gap.
    toolColumnWidth = 2 * side + gap;
    // A temporary toolbar that serves only to lay out the buttons. TakeButtons takes the list out
    // of it before it goes out of scope.
    ToolbarWindow builder(nullptr, nullptr, 0);
    builder.wrapWidth = toolColumnWidth;
    int32_t x = 0, y = 5;
    builder.AddRadioButton(&x, &y, CMD_TOOL_MOVE, 4, "Move View", sizeClass);
    builder.AddRadioButton(&x, &y, CMD_TOOL_ROTATE, 5, "Rotate View", sizeClass);
    builder.AddRadioButton(&x, &y, CMD_TOOL_NON_UNIFORM_SCALE, 6, "Zoom View", sizeClass);
    // A row left half full still takes its height.
    if (x != 0) y += side + gap;
    y += 10;
    int32_t px = 0, py = y;
    builder.AddPushButton(&px, &py, CMD_VIEW_FRAME, 0, 47, "Frame View  <f>", sizeClass);
    // Set outright, whatever the first call did to px and py, so that both frame buttons share a
    // row: the second starts at 31 for small buttons with a gap.
    px = side + gap, py = y;
    builder.AddPushButton(&px, &py, CMD_VIEW_FRAME_ALL, 0, 48, "Frame All Views  <Ctrl+Sh+F>", sizeClass);
    buttons = builder.TakeButtons();
}

// Lends the list to the tool column while this editor remains its owner, which is why the
// destructor and ShowToolbar take the pointer back before freeing. Without a column or a list
// nothing changes.
void EditBrowser::InstallToolbar()
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    if (!tools || !buttons) return;
    tools->buttons = buttons;
    tools->wrapWidth = toolColumnWidth;
    tools->scroll = 0;
    tools->rightClicksAllowed = false;
    tools->Layout();
}

// ------------------------------------------------------------ the browsed object

void EditBrowser::SetObject(EditableScreen* object)
{
    // Without a graphics window the count is 0: no views are copied either way, but browsed still
    // changes.
    const int32_t panes = theGraphicsWindow ? theGraphicsWindow->paneCount : 0;
    // 1. The views shown go back into the object shown so far.
    if (auto* before = dynamic_cast<Object*>(browsed)) {
        for (int32_t i = 0; i < panes; i++) {
            ViewPane* pane = GetViewPane(i);
            // A missing pane gives -1, which the range test rejects together with types that have
            // no slot in viewpoints. Views are filed by type and not by pane, so of two panes with
            // the same type the later one is kept.
            const int32_t type = pane ? pane->view.viewType : -1;
            if (type >= 0 && type < Object::kViewpointCount) before->viewpoints[size_t(type)] = pane->view;
        }
    }
    // 2. The new one.
    browsed = object;
    // 3. The caption, while the browser is the editor shown.
    if (theGraphicsWindow && theGraphicsWindow->currentEditor == this) UpdateCaption();
    // 4. Its stored views in the panes (and in the user views they show).
    auto* shown = dynamic_cast<Object*>(object);
    if (!shown) return;
    for (int32_t i = 0; i < panes; i++) {
        ViewPane* pane = GetViewPane(i);
        if (!pane) continue;
        const int32_t type = pane->view.viewType;
        // A type without a slot of its own borrows the view in slot 0.
        const ViewParams& stored = shown->viewpoints[size_t(type >= 0 && type < Object::kViewpointCount ? type : 0)];
        // The pane's own type stays: a Top pane keeps showing from the top.
        ViewParams next = stored;
        next.viewType = type;
        pane->SetView(next);
        // A pane can be bound to a named user viewpoint of the project. That viewpoint takes over
        // the pane's new view, or it would go on holding the previous one.
        if (const char* bound = GetUserViewName(i))
            if (project)
                if (auto* user = static_cast<UserViewpoint*>(project->userViewpoints.Find(bound)))
                    user->SetFromPane(pane);
        pane->UpdateMatrices();
    }
}

void EditBrowser::UpdateCaption()
{
    if (theFrame) theFrame->SetTitle("Object Browser: ", browsed ? browsed->GetName() : "");
    redrawStatus = true;
}

// ------------------------------------------------------------ drawing

void EditBrowser::DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass)
{
    // Serves both the wire and the shaded pass. Each kind of frame has its own closing call, so
    // shadedPass must select the same pair at both ends. The view overlay and the 2D marks are
    // drawn after the frame is closed.
    if (!drawer || !pane) return;
    const bool current = theGraphicsWindow && theGraphicsWindow->currentPane == pane;
    pane->UpdateMatrices();
    pane->SetupDrawer(drawer, theViewOptions.workspace);
    const FrameView frame = pane->GetFrameView();
    if (shadedPass) drawer->BeginFrame(&frame);
    else drawer->BeginUnlitFrame(&frame);
    drawer->Clear(ViewBackgroundColour(), true, true);
    // The wire pass draws the grid before the object, the shaded pass after it.
    if (!shadedPass && theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, GridSpacing);
    if (browsed) {
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = context.editedDocument = browsed;
        context.clay = pane->clay;
        if (shadedPass) {
            browsed->DrawPrePass(drawer);
            context.passes = browsed->PreparedPasses(drawer);
        }
        browsed->DrawInPasses(drawer, &context, shadedPass ? EffectiveShading(pane) : 0);
    }
    if (shadedPass && theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, GridSpacing);
    // The rotate guide has two forms, and UseOriginalArcRotate picks one: this object inside the
    // 3D frame, or the flat circle drawn between Begin2D and End2D. Both appear in the current
    // pane only.
    if (current && widgetMode && UseOriginalArcRotate) pane->DrawOverlayObject(drawer);
    if (shadedPass) drawer->EndFrame();
    else drawer->EndUnlitFrame();
    DrawViewOverlay(drawer, pane);
    if (!current) return;
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    if (pane->rubberBandVisible) {
        int32_t band[4];
        pane->GetRubberBandRect(band);
        drawer->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
    }
    if (widgetMode && !UseOriginalArcRotate) pane->DrawArcRotateCircle(drawer, 0xC000);
    drawer->End2D();
}

// ------------------------------------------------------------ pointer

int32_t EditBrowser::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pane) return 1;
    // The view-name label opens the view pop-up (the base's dispatch); any
    // other press there does nothing.
    if (pane->HitViewLabel(x, y)) return 1;
    // Widget mode comes before the tool: the base class handles the press, and the selected view
    // tool is not used.
    if (widgetMode) return EditKx::MouseDown(pane, x, y, button, pressed);
    if (mode != kBrowserMode) return 1;
    switch (tool) {
    case TOOL_MOVE_VIEW: DragMoveView(pane, x, y, button, pressed); break;
    case TOOL_ROTATE_VIEW: DragRotateView(pane, x, y, button, pressed); break;
    case TOOL_ZOOM_VIEW: DragZoomView(pane, x, y, button, pressed); break;
    default: break;
    }
    return 1;
}

// ------------------------------------------------------------ thumbnails

std::unique_ptr<TBBitmap24> EditBrowser::RenderThumbnail(Object* object, const ViewParams* view)
{
    // 1. The output: 90 x 67 over the scheme's button face.
    FrameSpec spec(0);
    spec.SetSize(kThumbnailWidth, kThumbnailHeight);
    spec.thumbnail = true;
    spec.background = GuiColor(GC_BUTTON_FACE);
    // 2. The object shown while it renders.
    EditableScreen* rememberedObject = browsed;
    // Set directly and not through SetObject, which would store and reload the panes' views and
    // change the caption. The steps below must all run on to the end, where browsed is put back; a
    // return in between would leave the thumbnail's object as the one shown.
    browsed = object;
    // 3. The first renderer, whichever is current.
    Renderer* const rememberedRenderer = CurrentRenderer;
    const int32_t rememberedIndex = CurrentRendererIndex;
    // An empty renderer list leaves the current renderer in use, which may be null; the test
    // before Install covers that.
    if (Renderer** first = RendererListAt(0); first && *first) {
        CurrentRenderer = *first;
        CurrentRendererIndex = 0;
    }
    // 4. One frame, here and now.
    std::unique_ptr<TBBitmap24> image;
    Renderer* renderer = CurrentRenderer;
    if (!renderer || !renderer->Install(&spec)) {
        // The function carries on with a null image, so that the renderer and the object are still
        // restored.
        ShowMessage2("Renderer::Install() failed:", renderer ? renderer->name.c_str() : "");
    } else {
        const ViewParams thumbnailView = view ? *view : object->viewpoints[VIEW_FRONT];
        RenderImages images;
        // The picture is taken only when the render succeeded and produced a colour image;
        // otherwise the caller gets null.
        if (LaunchRender(project, nullptr, object, &spec, &thumbnailView, &theViewOptions.thumbnail, &images, 0, false,
                         false) &&
            images.colour())
            image = std::move(images.slot[0]);
        // Pairs with the Install that succeeded, whether or not the render gave a picture.
        renderer->End();
    }
    // 5. The current renderer as it was.
    if (rememberedIndex >= 0 && RendererListAt(rememberedIndex)) {
        CurrentRenderer = rememberedRenderer;
        CurrentRendererIndex = rememberedIndex;
    }
    // 7. The object shown before.
    browsed = rememberedObject;
    return image;
}

// ------------------------------------------------------------ commands

int32_t EditBrowser::ImportModelFile()
{
    if (!project) return 1;
    // 1. The file.
    const std::string path = PickFile(kBrowserImportFilter, nullptr, PICK_OPEN, &BrowserImportFilterIndex,
                                      GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return 1;
    // 2. Its objects.
    Object* imported = ImportFileByExtension(path.c_str());
    if (!imported) {
        ShowMessage("Error reading file");
        return 1;
    }
    std::string folder, name, extension;
    SplitPath(path.c_str(), &folder, &name, &extension);
    // The folder is remembered only once a file in it has been read.
    SetImportDirectory(folder.c_str());
    // 3. Each into the project with its thumbnail.
    BrowserWindow* pane = Pane();
    Object* last = nullptr;
    while (imported) {
        Object* object = imported;
        // The link to the rest of the chain is saved first, because the object is then detached
        // and either joins the project or is deleted.
        imported = static_cast<Object*>(object->next);
        object->next = nullptr;
        project->MakeObjectNameUnique(object);
        if (!project->AddObject(object)) {
            // The project did not take the object, so it is freed here and the loop goes on with
            // the next one.
            delete object;
            continue;
        }
        project->SetModified(true);
        object->DeselectAll();
        object->FitViewsToContents();
        ShowStatusTexts("Rendering thumbnail...", "");
        std::unique_ptr<TBBitmap24> image = RenderThumbnail(object, &object->viewpoints[VIEW_FRONT]);
        ShowStatusTexts("", "");
        if (pane) {
            pane->project = project;
            pane->AddThumbnail(object, std::move(image), nullptr, object->GetName());
            pane->Update();
        }
        object->RecomputeNormals();
        last = object;
    }
    // If the project refused every object, the one shown so far stays.
    if (!last) return 1;
    // 4. The last one shown; the untouched empty object of an empty project
    // gives way to it.
    auto* emptyStart = dynamic_cast<Object*>(project->currentObject);
    if (emptyStart && emptyStart != last && emptyStart->untouched && project->RemoveObject(emptyStart)) {
        // Cleared before the delete, or SetObject below would store the panes' views in a freed
        // object. The thumbnails are synced while the object still exists.
        if (browsed == emptyStart) browsed = nullptr;
        if (pane) pane->SyncProjectThumbnails(this);
        delete emptyStart;
    }
    project->SelectObject(last);
    // Fitted before SetObject, which copies the object's stored views into the panes.
    last->FitViewsToContents();
    SetObject(last);
    last->DeselectAll();
    RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), project->currentObject);
    if (pane) {
        pane->SyncProjectThumbnails(this);
        pane->Update();
    }
    redrawViews = true;
    return 1;
}

int32_t EditBrowser::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    // Stays 1 for the commands handled here, even when they find no object. The branches set
    // result and do not return, so that ApplyRefreshFlags at the end is reached for each kind of
    // event.
    int32_t result = 1;
    if (event->kind == WE_COMMAND) {
        const int32_t id = event->code;
        if (id >= CMD_OBJECT_ITEM_FIRST && id <= CMD_OBJECT_ITEM_LAST) {
            if (EditableScreen* object = project ? project->FindObjectByMenuId(id) : nullptr) {
                project->SelectObject(object);
                if (auto* o = dynamic_cast<Object*>(object)) o->FitViewsToContents();
                SetObject(object);
                object->DeselectAll();
                if (theFrame) theFrame->DrawMaterialWindow();
                redrawViews = true;
            }
        } else if (id == CMD_FILE_BROWSE) {
            // The base class handles the command first; the disk thumbnails are loaded afterwards.
            result = EditKx::HandleCommand(event, pane);
            if (BrowserWindow* browser = Pane()) {
                browser->LoadDiskThumbnails(this);
                browser->Update();
            }
        } else if (id == CMD_BROWSER_SHOW_OBJECT) {
            // The command names a pane entry, looked up now: one gone since
            // the double click does nothing.
            BrowserWindow* browser = Pane();
            BrowserThumbnail* entry = browser ? browser->FindDoubleClicked(event->extra) : nullptr;
            if (entry && entry->object) SetObject(entry->object);
            redrawViews = true;
        } else if (id == CMD_OBJECT_IMPORT) {
            ImportModelFile();
        } else {
            result = EditKx::HandleCommand(event, pane);
        }
    } else if (event->kind == WE_INIT_MENU) {
        // The general menu update runs first, so that the greying of Print Preview below has the
        // last word.
        UpdateMenus();
        plat::Menu* bar = theMenus.installedBar;
        if (bar) plat::EnableMenuItem(bar, CMD_FILE_PRINT_PREVIEW, plat::MF_BYCOMMAND | plat::MF_GRAYED);
        CheckShadingMenu(theMenus.browserView);
    } else {
        result = EditKx::HandleCommand(event, pane);
    }
    ApplyRefreshFlags();
    return result;
}
