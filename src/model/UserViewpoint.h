// A user viewpoint: a named view the user stored in the project, with the
// camera it shows. The view record itself belongs to the editor framework.
#pragma once

#include "model/ViewParams.h"
#include "foundation/NamedItem.h"

#include <cstdint>

class ProjectedView;

class UserViewpoint : public NamedItem {
public:
    UserViewpoint(const char* name, const ViewParams& params) : NamedItem(name), view(params) {}
    // The pane's eye, centre, up and size, and its field of view through the
    // clamp; the view type and the flags stay.
    void SetFromPane(const ProjectedView* pane);

    ViewParams view;
    int32_t index = 0;  // position in name order among the project's viewpoints
};
