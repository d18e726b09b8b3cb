// ProjectedView: a view record laid on a pixel rectangle, with the projection
// built from the two: what a pane of the editors shows and what the renderer
// draws an image through. The record and the rectangle are the view's; the
// matrices follow them at each ComputeMatrices.
#pragma once

#include "draw/Draw3D.h"
#include "draw/ViewProjection.h"
#include "model/ViewParams.h"

class EditableScreen;

// The output image's aspect (width / height) a camera view fits when nothing
// says otherwise: 400 x 300 pixels.
constexpr double kDefaultOutputAspect = 400.0 / 300.0;

class ProjectedView : public ViewProjection {
public:
    // The view is the Front preset of the object editor.
    ProjectedView();
    ProjectedView(const ProjectedView&) = default;
    ProjectedView& operator=(const ProjectedView&) = default;
    virtual ~ProjectedView();

    // Builds from the view record and the rectangle: modelView (the look-at),
    // projection, the pixel matrix (width / k pixels a unit about the point of
    // interest, k the view's size), the half sizes and what the drawers and
    // pickers read. A size the mappings would divide by becomes 200 first; a
    // camera view's size becomes the factor that fits an image of the output
    // aspect (width / height) into the rectangle, a perspective view's 1.
    void ComputeMatrices(double outputAspect = kDefaultOutputAspect);

    // Copies the options' drawing switches, the line width and point size of
    // the thick-lines option, the viewport (DrawerViewport), the matrices and
    // the perspective data into the drawer.
    void SetupDrawer(Draw3D* drawer, const ViewOptions& options);
    using ViewProjection::SetupDrawer;
    // Frames the document's contents (only its selected components, or only
    // their selected elements, when asked): the
    // point of interest, eye and size change so that the contents' box, seen
    // through the current matrices, fills the rectangle; the caller rebuilds
    // the matrices. False, the view as it was, when nothing changed.
    bool FrameContents(EditableScreen* document, int selectedComponents, int selectedElements);
    // The view as a drawer's BeginFrame wants it.
    FrameView GetFrameView() const;
    // The rectangle (right and top excluded) a drawer's viewport covers: the
    // view's own; a pane with a window object of its own answers the window's.
    virtual DrawRect DrawerViewport() const;

    ViewParams view;
    float viewDistance = 50.0f;  // the last perspective frame's distance
};
