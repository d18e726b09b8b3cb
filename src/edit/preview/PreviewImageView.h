// The preview editor's page layout: where a print preview draws the page and
// the image inside its margins. Pixels of the pane's 2D overlay, y upwards.
#pragma once

#include "draw/Draw3D.h"

#include <cstdint>

struct PreviewPageLayout {
    double scale = 0.0;  // pane pixels per inch of paper
    DrawRect page;
    DrawRect image;
    // The margin guides: two x positions and two y positions.
    int32_t marginLeft = 0, marginRight = 0, marginBottom = 0, marginTop = 0;
};

// The page of paperWidth x paperHeight inches (margins in inches: left,
// right, top, bottom) fitted into the pane with a 10-pixel border on the
// axis that limits it and centred on the other; the image of imageWidth x
// imageHeight fitted into the printable area. A paper without size is
// taken as the default paper.
PreviewPageLayout LayoutPreviewPage(const DrawRect& pane, double paperWidth, double paperHeight, double left,
                                    double right, double top, double bottom, int32_t imageWidth, int32_t imageHeight);
