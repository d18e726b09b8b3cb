#include "model/SelectionDimensions.h"

#include "draw/ViewOverlays.h"
#include "model/Object.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

TEST(DimensionLabels, NothingWithoutOneSelectedComponentInAnOrthographicPane)
{
    RecordingDrawer drawer;
    OverlayPane pane;
    pane.rect = {0, 0, 400, 300};
    DimensionContext none;
    DrawViewReadouts(&none, &drawer, pane);
    pane.perspective = true;
    DrawViewReadouts(&none, &drawer, pane);
    EXPECT_TRUE(drawer.calls.empty());
}

namespace {

class SelectionDimensions : public ComponentTest {
protected:
    // A front view 400 x 300 pixels, 2 pixels a unit, the origin in the middle.
    OverlayPane FrontPane()
    {
        OverlayPane pane;
        pane.rect = {0, 0, 400, 300};
        pane.viewType = 0;
        pane.projection.m[0] = pane.projection.m[5] = 0.01f;
        pane.viewportScale = 200.0f;
        pane.viewportOffset = {200.0f, 150.0f};
        return pane;
    }

    Object object{"object01"};
    RecordingDrawer drawer;
};

} // namespace

TEST_F(SelectionDimensions, OneSelectedComponentGetsBothDimensions)
{
    auto* shape = new TestShape(SHAPE_SPHERE, 10.0f);
    object.AddComponent(shape);
    shape->selected = true;
    DimensionContext context;
    context.object = &object;
    DrawViewReadouts(&context, &drawer, FrontPane());
    EXPECT_EQ(context.selected, shape);
    // Four arrowheads, and both sizes ("20" across and up) among the texts.
    EXPECT_EQ(drawer.Count("Begin"), 4);
    int twenties = 0;
    for (const DrawCall& c : drawer.Calls("DrawBitmapAlt")) twenties += c.text == "20";
    EXPECT_EQ(twenties, 4);  // each text with its shadow

    // With a second one selected nothing is drawn.
    auto* other = new TestShape(SHAPE_SPHERE, 1.0f);
    object.AddComponent(other);
    other->selected = true;
    drawer.ClearCalls();
    DrawViewReadouts(&context, &drawer, FrontPane());
    EXPECT_EQ(context.count, 2);
    EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(SelectionDimensions, TheDimensionsStandWhereThePlacementPutsTheComponent)
{
    // A box 20 wide moved to x = 50 and y = -30: its edges read 40 and 60
    // across and -40 and -20 up, and its extension lines follow it.
    auto* shape = new TestShape(SHAPE_SPHERE, 10.0f);
    object.AddComponent(shape);
    shape->selected = true;
    shape->base.origin = {50.0f, -30.0f, 0.0f};
    DimensionContext context;
    context.object = &object;
    DrawViewReadouts(&context, &drawer, FrontPane());
    auto shown = [&](const char* text) {
        for (const DrawCall& c : drawer.Calls("DrawBitmapAlt"))
            if (c.text == text) return true;
        return false;
    };
    for (const char* text : {"X = 40", "X = 60", "Y = -40", "Y = -20", "20"}) EXPECT_TRUE(shown(text)) << text;
    EXPECT_FALSE(shown("X = -10"));
}
