/*
 * Gives the dialogs the undo list of whichever editor is current when they ask, or null when there
 * is no window, editor or list, or no step is open.
 */
#include "edit/base/EditorUndoSource.h"

#include "app/BaseDialog.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "model/UndoList.h"

namespace {

class EditorUndoSource : public OpenUndoListSource {
public:
    UndoList* OpenList() override
    {
        EditKx* editor = theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr;
        UndoList* list = editor ? editor->GetUndoList() : nullptr;
        return list && list->open ? list : nullptr;
    }
};

} // namespace

void InstallEditorUndoSource()
{
    static EditorUndoSource source;
    theOpenUndoList.Install(&source);
}
