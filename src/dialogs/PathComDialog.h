// The path's property dialog ("EditPathCom", "Path Editor"): the common
// settings, whether the first spline is closed (1062 "Open", 1063 "Closed")
// and whether the path may be extended (1031), edited live.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

class PathCom;

class PathComDialog : public BaseComRecDialog {
public:
    explicit PathComDialog(PathCom* path);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;
    bool HasMaterial() override { return false; }
    bool HasStatistics() override { return false; }

    PathCom* path;
    bool closed = false, savedClosed = false;
    bool extendable = false, savedExtendable = false;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunPathComDialog(PathCom* path);
