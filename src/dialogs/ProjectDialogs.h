// Dialogs on the project as a whole: its clip distances ("EditEnvironmentAdv")
// and its description
// ("ProjectDescription"). Each holds what it edits while it runs; the
// launcher stores it on OK.
#pragma once

#include "app/BaseDialog.h"

#include <string>

class Project;

// The near and far clip distances of the project.
class EnvironmentDialogAdv : public BaseDialog {
public:
    explicit EnvironmentDialogAdv(Project* project);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Read();  // false after a message; near and far are then unchanged

    Project* project = nullptr;
    float nearClip = 50.0f;
    float farClip = 10000.0f;
};

class ProjectDescriptionDialog : public BaseDialog {
public:
    explicit ProjectDescriptionDialog(Project* project);
    int32_t HandleEvent(WinEvent* event) override;

    Project* project = nullptr;
    std::string description;  // the text confirmed with OK
};

// On OK the project's clip distances change.
int RunEnvironmentDialogAdv(Project* project);
// On OK the project's description is replaced.
int RunProjectDescriptionDialog(Project* project);
