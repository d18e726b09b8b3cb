/*
 * Runs the statements that redraw the panes, switch the view, choose the renderer and render the
 * preview, and builds their nodes from parsed arguments. A builder reports and deletes surplus
 * arguments, then moves the name expression, if there is one, into the command, whose destructor
 * frees it. Names are evaluated at each execution, so an unknown one fails when the statement
 * runs. The renderer choice is left in the program's current-renderer globals, not in the script.
 */
#include "script/ScriptProgramCommands.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/preview/EditPreview.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "model/ViewParams.h"
#include "render/Renderer.h"
#include "script/ScriptModelAccess.h"
#include "script/ScriptObject.h"

#include <memory>

namespace {

void DropExtraArguments(ScriptObject* script, SCExpr** arguments)
{
    // Each slot is nulled as its expression is deleted, so the list's owner cannot free it again.
    // A null list is accepted; two surplus entries give two errors.
    for (SCExpr** a = arguments; a && *a; ++a) {
        ScriptError(script, "too many parameters");
        delete *a;
        *a = nullptr;
    }
}

} // namespace

bool RefreshCommand::Execute(ScriptObject*)
{
    if (theFrame) theFrame->RedrawAll();
    return true;
}

bool ViewCommand::Execute(ScriptObject* script)
{
    if (name) {
        ScriptValue v;
        name->Eval(script, &v);
        if (v.type != ST_STRING) {
            ScriptError(script, "string value expected");
            v.Release();
            return false;
        }
        int32_t code = 0;
        const bool known = ParseViewName(v.String(), &code);
        v.Release();
        if (!known) {
            ScriptError(script, "unknown view");
            return false;
        }
        // Stored only once the name is known; a command without a name keeps the initial 0.
        viewType = code;
    }
    if (EditKx* editor = ScriptCurrentEditor()) editor->SetCurrentViewType(viewType, true);
    return true;
}

bool RendererCommand::Execute(ScriptObject* script)
{
    // The same node may run repeatedly, as in a loop, so the last search's outcome is cleared
    // first.
    found = false;
    rendererIndex = -1;
    ScriptValue v;
    name->Eval(script, &v);
    const char* wanted = v.type == ST_STRING ? v.String() : nullptr;
    // A value that is not a string leaves wanted null and skips the search, ending as an unknown
    // renderer. Empty entries are passed over but still count: a match in the third slot gives
    // index 2 even if the second is null.
    for (size_t i = 0; wanted && i < RendererList.size(); ++i) {
        if (RendererList[i] && RendererList[i]->name == wanted) {
            found = true;
            rendererIndex = static_cast<int32_t>(i);
            break;
        }
    }
    if (!found) {
        // Counted, so that the run ends as failed rather than as done.
        ScriptError(script, "unknown renderer");
        v.Release();
        return false;
    }
    CurrentRenderer = RendererList[static_cast<size_t>(rendererIndex)];
    CurrentRendererIndex = rendererIndex;
    v.Release();
    return true;
}

ScriptCommand* MakeRefreshCommand(ScriptObject* script, SCExpr** arguments)
{
    DropExtraArguments(script, arguments);
    return new RefreshCommand;
}

ScriptCommand* MakeRenderCommand(ScriptObject* script, SCExpr** arguments)
{
    DropExtraArguments(script, arguments);
    return new RenderCommand;
}

// The name argument is taken out of the list only once the command holding
// it exists: a failure before that leaves it with the caller's list.
ScriptCommand* MakeViewCommand(ScriptObject* script, SCExpr** arguments, bool failed)
{
    const bool named = !failed && arguments && arguments[0];
    // Stepping past the first entry is valid only because named proves it is not the terminator.
    if (named) DropExtraArguments(script, arguments + 1);
    ScriptCommand* command = new ViewCommand(named ? arguments[0] : nullptr);
    if (named) arguments[0] = nullptr;
    return command;
}

ScriptCommand* MakeRendererCommand(ScriptObject* script, SCExpr** arguments, bool failed)
{
    const bool named = !failed && arguments && arguments[0];
    if (named) {
        if (arguments[0]->type != ST_STRING) ScriptError(script, "string expected");
        DropExtraArguments(script, arguments + 1);
        ScriptCommand* command = new RendererCommand(arguments[0]);
        arguments[0] = nullptr;
        return command;
    }
    // The constant stays owned here until the command exists, so a throwing allocation cannot leak
    // it.
    std::unique_ptr<SCExpr> empty(SCConst::MakeString(""));
    ScriptCommand* command = new RendererCommand(empty.get());
    empty.release();
    return command;
}

bool RenderCommand::Execute(ScriptObject* script)
{
    if (script->bound && script->project) UpdateProjectAfterScript(script->project);
    EditKx* editor = ScriptCurrentEditor();
    if (editor && editor->GetKind() != EDITOR_KIND_PREVIEW) editor->StartRenderPreview(false, 0);
    // The current editor is fetched again because starting the preview may have replaced the one
    // read above.
    auto* preview = dynamic_cast<EditPreview*>(ScriptCurrentEditor());
    if (!preview) {
        ScriptInternalError(script, "failed to enter EDIT_PREVIEW mode.");
        return true;
    }
    // The render runs on its thread; the window messages it posts are pumped
    // while the statement waits.
    while (preview->IsRendering()) {
        if (OS() && OS()->utils) {
            OS()->utils->Sleep(10);
            OS()->utils->PumpMessages();
        }
    }
    if (preview->result != 1) {
        // The images are cloned before Finish is called on the preview; an empty slot stores null.
        for (int i = 0; i < 2; ++i) {
            TBBitmap24* image = preview->Slot(i);
            script->renderedImages[i] = image ? image->Clone() : nullptr;
        }
    }
    if (theFrame) theFrame->RedrawAll();
    preview->Finish();
    return true;
}
