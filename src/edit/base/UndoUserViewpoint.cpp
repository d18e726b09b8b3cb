/*
 * Takes back or repeats the adding or deleting of a named user view in the project. Both
 * directions rest on the project's add and delete calls, and the panes rebind last, once the list
 * of views has changed.
 */
#include "edit/base/UndoUserViewpoint.h"

#include "app/AppState.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/EditKx.h"
#include "model/Project.h"

namespace {

// The panes bound to a view that came or went follow it at once.
void RebindPanes()
{
    if (theGraphicsWindow && theGraphicsWindow->currentEditor) theGraphicsWindow->currentEditor->RebindUserViews();
}

} // namespace

UndoUserViewpoint::UndoUserViewpoint(bool adding, const char* name, const ViewParams& view)
    : adding(adding), name(name ? name : ""), view(view)
{
    size = int32_t(sizeof(*this) + this->name.size());
}

void UndoUserViewpoint::SetReplaced(const ViewParams& old)
{
    replaced = true;
    oldView = old;
}

int32_t UndoUserViewpoint::Undo(Project* project)
{
    if (!project) return 0;
    // A deletion is undone by adding the saved view again; a replacing addition by adding the old
    // view under the same name.
    if (!adding) project->AddUserViewpoint(view, name.c_str());
    else if (replaced) project->AddUserViewpoint(oldView, name.c_str());
    else project->DeleteUserViewpoint(name.c_str());
    RebindPanes();
    return 1;
}

int32_t UndoUserViewpoint::Redo(Project* project)
{
    if (!project) return 0;
    if (adding) project->AddUserViewpoint(view, name.c_str());
    else project->DeleteUserViewpoint(name.c_str());
    RebindPanes();
    return 1;
}
