/*
 * Greys and checks menu items to suit the editor passed in. The shared states are set first, then
 * a switch on the editor's kind adjusts the menus that belong to it, and last the render command
 * is greyed if a render is running. Without an editor the work ends after the shared states.
 */
#include "edit/base/EditorMenus.h"

#include "app/AppState.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "edit/object/Edit3D.h"
#include "edit/base/EditKx.h"
#include "foundation/CommandIds.h"
#include "model/Object.h"
#include "platform/Menu.h"
#include "render/RenderDriver.h"

namespace {

void Enable(plat::Menu* menu, uint32_t item, bool on)
{
    // A null menu is skipped, so callers can pass the handles in theMenus without checking them.
    if (menu) plat::EnableMenuItem(menu, item, plat::MF_BYCOMMAND | (on ? plat::MF_ENABLED : plat::MF_GRAYED));
}

} // namespace

void UpdateEditorMenus(EditKx* editor)
{
    UpdateMenuStates();
    if (!editor) return;
    switch (editor->GetKind()) {
    case EDITOR_KIND_TITLE: DisableTitleMenuItems(); break;
    case EDITOR_KIND_PREVIEW:
        Enable(theMenus.file, CMD_FILE_PRINT_PREVIEW, false);
        UpdateRenderMenu(theMenus.previewRender);
        break;
    case EDITOR_KIND_BROWSER:
        Enable(theMenus.file, CMD_FILE_PRINT_PREVIEW, false);
        CheckShadingMenu(theMenus.browserView);
        break;
    case EDITOR_KIND_OBJECT:
        // The cast gives null for an editor that reports this kind but is not an Edit3D; its menus
        // are then left alone.
        if (auto* objects = dynamic_cast<Edit3D*>(editor)) {
            const auto* object = static_cast<const Object*>(objects->object);
            // The project in the object editor's state wins; the base editor's project fills in
            // when that one is null.
            UpdateObjectEditorMenus(objects->state.project ? objects->state.project : editor->project,
                                    objects->state.mode, objects->SelectionMask(),
                                    object && object->GetCurrentMorphTarget() != nullptr);
        }
        break;
    case EDITOR_KIND_FIGURE:
        UpdateEditMenu(theMenus.figure.edit, 0);
        UpdateRenderMenu(theMenus.figure.render);
        CheckShadingMenu(theMenus.figure.view);
        break;
    case EDITOR_KIND_SEQUENCE: UpdateSequenceMenus(ScenePlaybackRunning); break;
    case EDITOR_KIND_SCENE:
        // The scene's elements are not selectable or copied yet.
        UpdateSceneMenus(editor->project, ScenePlaybackRunning, false, false);
        break;
    default: break;
    }
    // A render writes into the preview's images until it ends: no second one.
    if (RenderInProgress())
        if (plat::Menu* bar = theMenus.installedBar) Enable(bar, CMD_RENDER_IMAGE, false);
}
