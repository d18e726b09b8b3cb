// "User Viewpoint": a user view added, replaced or deleted. An addition that
// replaced a view of the same name keeps the old view, so undoing it gives
// the old viewpoint back instead of deleting it.
#pragma once

#include "model/ViewParams.h"
#include "model/UndoList.h"

#include <string>

class UndoUserViewpoint : public UndoObj {
public:
    // adding: the record undoes an addition (true) or a deletion (false).
    UndoUserViewpoint(bool adding, const char* name, const ViewParams& view);

    const char* GetName() const override { return "User Viewpoint"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    // The addition replaced a view of the same name that showed `old`.
    void SetReplaced(const ViewParams& old);

    bool adding;
    std::string name;
    ViewParams view;
    bool replaced = false;
    ViewParams oldView;
};
