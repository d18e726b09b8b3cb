// The statements that act on the program itself: refresh (redraw every
// pane), view (the current pane's view or the layout), renderer (the current
// renderer) and render (the preview image), with their builders.
#pragma once

#include "script/ScriptCommands.h"

class RefreshCommand : public ScriptCommand {
public:
    bool Execute(ScriptObject* script) override;
};

class ViewCommand : public ScriptCommand {
public:
    explicit ViewCommand(SCExpr* name) : name(name) {}
    ~ViewCommand() override { delete name; }
    bool Execute(ScriptObject* script) override;

    SCExpr* name;
    int32_t viewType = 0;
};

// A renderer name no renderer has is a script error ("unknown renderer")
// that ends the run.
class RendererCommand : public ScriptCommand {
public:
    explicit RendererCommand(SCExpr* name) : name(name) {}
    ~RendererCommand() override { delete name; }
    bool Execute(ScriptObject* script) override;

    bool found = false;
    int32_t rendererIndex = -1;
    SCExpr* name;
};

class RenderCommand : public ScriptCommand {
public:
    bool Execute(ScriptObject* script) override;
};

// Builders from a parsed argument list (null-terminated; the entries they use
// are taken). Every extra argument reports "too many parameters".
ScriptCommand* MakeRefreshCommand(ScriptObject* script, SCExpr** arguments);
ScriptCommand* MakeRenderCommand(ScriptObject* script, SCExpr** arguments);
ScriptCommand* MakeViewCommand(ScriptObject* script, SCExpr** arguments, bool failed);
ScriptCommand* MakeRendererCommand(ScriptObject* script, SCExpr** arguments, bool failed);
