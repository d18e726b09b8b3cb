// The object editor. Its modelling state lives with the views (Edit3DState); this
// class is what the graphics window switches to and what draws the object's views.
#pragma once

#include "edit/Edit3DState.h"
#include "edit/EditKx.h"
#include "edit/StandInEditor.h"

class GuiColorScheme;
class ToolButton;

class Edit3D : public StandInEditor, public Edit3DHost {
public:
    Edit3D();
    ~Edit3D() override;

    int32_t GetKind() const override { return EDITOR_KIND_OBJECT; }
    // The state follows the project too: it must never keep a closed one.
    void SetOwner(Project* owner) override;
    void Activate() override;
    void Deactivate() override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;

    EditableScreen* GetScreen() override { return object; }
    void SetScreenFlag(bool flag) override;
    // The document being edited; null leaves none open.
    void SetObject(EditableScreen* document);

    EditableScreen* object = nullptr;
    // The object, its modes, tools and selection state.
    Edit3DState state{this};

    // What the state asks of the framework.
    void SetCaption(const std::string& caption) override;
    void SetStatusTexts(const char* left, const char* right) override;
    int32_t EditingMode() override;
    ViewPane* CurrentPane() override;

    // Mode and tool commands go to the state, which installs the mode's
    // toolbar and keeps its buttons in step.
    void SetMode(int32_t newMode, int32_t flag) override;
    void SelectTool(int32_t newTool, int32_t flag) override;

    // The tool toolbars, one per mode (Edit3DToolbar.cpp).
    void ShowToolbar(int32_t scheme) override;
    void InstallToolbar(int32_t mode) override;
    void RefreshToolbarStates() override;
    void RedrawToolbar() override;
    // A new button list for the mode (0 Edit, 1 Axis, 2 Viewpoint, 3 Point Edit).
    ToolButton* BuildToolbar(int32_t mode);
    void FreeToolbars();

    ToolButton* toolbars[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t toolbarWidth = 61;
    bool toolbarsBuilt = false;
    const GuiColorScheme* builtScheme = nullptr;
    bool builtLarge = false;
    // The Morph Targets submenu and its check marks.
    void RebuildMorphTargetMenu(Object* object) override;
    void CheckMorphTargetMenu(int32_t number) override;
    // What CountSelectable counts: 0 outside Point Edit mode, else every
    // component kind.
    int32_t SelectionMask() const;
};
