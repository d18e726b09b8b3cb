// The object editor. Its modelling state lives with the views (Edit3DState); this
// class is what the graphics window switches to and what draws the object's views.
#pragma once

#include "edit/Edit3DState.h"
#include "edit/EditKx.h"
#include "edit/StandInEditor.h"

class Edit3D : public StandInEditor, public Edit3DHost {
public:
    Edit3D();

    int32_t GetKind() const override { return EDITOR_KIND_OBJECT; }
    // The state follows the project too: it must never keep a closed one.
    void SetOwner(Project* owner) override;
    void Activate() override;
    void Deactivate() override;
    // The unlit pass of a wireframe pane and the lit pass of a shaded one
    // (Edit3DDraw.cpp).
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override;
    // The knife's dashed line from its start to the pointer, over everything.
    void DrawKnifeRubberLine(Draw3D* drawer);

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

private:
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    // The tool's labels in the pane's 2D overlay.
    void DrawCadAnnotations(Draw3D* drawer, ViewPane* pane);
};
