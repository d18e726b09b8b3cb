/*
 * Connects the object editor to its modelling state and the application frame. The state keeps the
 * object, mode and tool between activations: activating copies them into the editor, leaving
 * writes mode and tool back before the state shuts down. A document change goes to the state, the
 * editor and the project alike.
 */
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "app/DynamicMenus.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "edit/base/ViewPane.h"
#include "model/Object.h"
#include "draw/Draw3D.h"
#include "edit/base/EditKxViews.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "render/Renderer.h"

Edit3D::Edit3D() {
    primitiveKind = 12;
    theMorphTargetNotices.Install(&morphNotices);
}

void Edit3D::SetOwner(Project* owner)
{
    EditKx::SetOwner(owner);
    state.project = owner;
}

void Edit3D::Activate()
{
    EnterMode();
    // Must run before the three copies below, which take whatever object, mode and tool the state
    // holds once activated.
    state.Activate(project, false);
    object = state.object;
    mode = state.mode;
    tool = state.tool;
    LaunchRenderDisplayFlag = true;
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
    UpdateCaption();
    RebuildUserViewMenu(object);
}

void Edit3D::Deactivate()
{
    // Leaving clears the history, which can free the hovered component.
    ClearHighlight();
    state.lastHoverX = state.lastHoverY = -1;
    // The state keeps each mode's last tool for the next activation.
    state.mode = mode;
    state.tool = tool;
    state.Deactivate(false);
    LeaveMode();
}

void Edit3D::SetObject(EditableScreen* document)
{
    // The cast yields null for a null document or one that is not an Object.
    state.SetObject(dynamic_cast<Object*>(document));
    object = document;
    // With a null document the project keeps its current object.
    if (project && document) project->currentObject = document;
    SetStatusLeft("%s", "");
    SetStatusRight("%s", "");
    UpdateCaption();
    // View > User offers Add and Delete Viewpoint and the project's viewpoints.
    RebuildUserViewMenu(document);
}

void Edit3D::UpdateCaption() { state.UpdateCaption(); }

void Edit3D::SetScreenFlag(bool flag)
{
    SetDocumentFlag(object, flag);
}

void Edit3D::SetCaption(const std::string& caption)
{
    if (theFrame) theFrame->SetTitleText(caption.c_str());
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) status->title = caption;
    redrawStatus = true;
}

void Edit3D::SetStatusTexts(const char* left, const char* right)
{
    // Text goes through "%s" so that a percent sign in it is not read as a format; null shows as
    // empty.
    SetStatusLeft("%s", left ? left : "");
    SetStatusRight("%s", right ? right : "");
}

int32_t Edit3D::EditingMode() { return theGraphicsWindow ? theGraphicsWindow->editMode : EDIT_OBJECT; }

ViewPane* Edit3D::CurrentPane() { return GetViewPane(GetCurrentPaneIndex()); }
