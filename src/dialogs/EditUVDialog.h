// The texture-coordinate dialog ("EditUV"): whether a component's generator
// is on and which projection it uses; it can fit the generator to the
// component as a view sees it.
#pragma once

#include "app/BaseDialog.h"
#include "mesh/TexGen.h"

class ComRec;
class ViewProjection;
struct TexGen;

class EditUVDialog : public BaseDialog {
public:
    EditUVDialog(ViewProjection* view, ComRec* component, const TexGen& generator);
    int32_t HandleEvent(WinEvent* event) override;
    // Ticks the mode's button and enables the four while generation is on.
    void Show() const;
    // Resets the working generator and fits it to the component as seen.
    void Fit();

    ViewProjection* view;
    ComRec* component;
    TexGen working;
};

// view may be null. On 1 the generator holds the edited one; otherwise it is
// untouched.
int RunEditUVDialog(ViewProjection* view, ComRec* component, TexGen* generator);
