/*
 * Draws each axis as one connected line: the shaft to the tip, then around the head and back to
 * the tip.
 */
#include "draw/LocalAxes.h"

#include "draw/DrawerRoles.h"

void DrawLocalAxes(Draw3D* drawer, uint32_t xColour, uint32_t yColour, uint32_t zColour, float length)
{
    if (!drawer) return;
    // A length of 10 puts the head's base at 8, reaching 1 to either side. The x and y heads lie
    // in the xy plane, the z head in the xz plane.
    const float l = length, head = 0.8f * length, w = 0.1f * length;
    drawer->SetLineWidth(theDrawers.lineWidth);

    drawer->SetColourAlt(xColour);
    drawer->MoveTo(0.0f, 0.0f, 0.0f);
    drawer->LineTo(l, 0.0f, 0.0f);
    drawer->LineTo(head, -w, 0.0f);
    drawer->LineTo(head, w, 0.0f);
    drawer->LineTo(l, 0.0f, 0.0f);

    drawer->SetColourAlt(yColour);
    drawer->MoveTo(0.0f, 0.0f, 0.0f);
    drawer->LineTo(0.0f, l, 0.0f);
    drawer->LineTo(-w, head, 0.0f);
    drawer->LineTo(w, head, 0.0f);
    drawer->LineTo(0.0f, l, 0.0f);

    drawer->SetColourAlt(zColour);
    drawer->MoveTo(0.0f, 0.0f, 0.0f);
    drawer->LineTo(0.0f, 0.0f, l);
    drawer->LineTo(-w, 0.0f, head);
    drawer->LineTo(w, 0.0f, head);
    drawer->LineTo(0.0f, 0.0f, l);

    drawer->SetLineWidth(1.0f);
}
