// The plug-in shape's own side of a build, with a builder double standing in
// for the script language: what it keeps of a run, the marker cube and the
// two messages, subdivision by level, frame updates and the scalings.
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/MeshCom.h"
#include "model/ParametericPlugInCom.h"
#include "model/PlugInShapes.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a flat grid of `cells` x `cells` quads for the plug-in "Grid"; an
// unset `installed` plays a script that was never installed or renamed away,
// an unset `returns` a run that leaves no shape in its return variable.
class GridBuilder : public PlugInShapeBuilder {
public:
    bool HasScript(const char* name) override { return installed && std::string(name) == "Grid"; }
    PlugInRun RunScript(ParametericPlugInCom* shape, std::unique_ptr<MeshCom> start) override
    {
        PlugInRun run;
        run.found = HasScript(shape->plugInName.c_str());
        run.animated = animated;
        runs++;
        newFlags.push_back(shape->newShape != 0);
        startMaterials.push_back(start->mesh ? start->mesh->GetMaterialNameN(0) : "");
        if (returns) run.mesh = MakeGrid(cells, cells);
        return run;
    }
    bool installed = true, returns = true, animated = false;
    int cells = 2, runs = 0;
    std::vector<bool> newFlags;
    std::vector<std::string> startMaterials;
};

class PlugInShape : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        saved = thePlugInShapeBuilder.Install(&builder);
    }
    void TearDown() override
    {
        thePlugInShapeBuilder.Install(saved);
        theRenderingFlag = false;
        GridSnap = false;
        HeadlessTest::TearDown();
    }
    static FloatParameter Float(const char* name, float value, float low, float high, int32_t flags)
    {
        FloatParameter p(name);
        p.minimum = low;
        p.maximum = high;
        p.value = value;
        p.flags |= flags;
        return p;
    }
    GridBuilder builder;
    PlugInShapeBuilder* saved = nullptr;
};

} // namespace

TEST_F(PlugInShape, KeepsTheRunsMeshAndSubdividesItOnlyWhenAsked)
{
    ParametericPlugInCom shape("Grid");
    shape.SetName("g");
    shape.materialName = "steel";
    shape.newShape = 1;
    shape.AddParameter(Float("size", 10, 1, 1000, PARAMETER_SCALE));
    // Default settings: the script's mesh, no subdivided one.
    SimpleSolid* built = shape.RebuildIfNeeded();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built, shape.mesh.get());
    EXPECT_EQ(built->faceCount, 4);
    EXPECT_EQ(shape.subdivided, nullptr);
    EXPECT_EQ(builder.startMaterials, std::vector<std::string>{"steel"}) << "the run starts with the shape's material";
    EXPECT_EQ(builder.newFlags, std::vector<bool>{true});
    EXPECT_EQ(shape.newShape, 0) << "only the first build hands the script a new shape";
    EXPECT_EQ(shape.GetParameter(0)->flags & PARAMETER_FRESH, 0);
    EXPECT_TRUE(Boxes().empty());
    // Built once: a second call uses what is there.
    shape.RebuildIfNeeded();
    EXPECT_EQ(builder.runs, 1);

    // Subdivide on with working level 0: nothing while editing, one level
    // while rendering (render level 1).
    shape.subdivide = 1;
    shape.rebuild = 1;
    SimpleSolid* editing = shape.RebuildIfNeeded();
    EXPECT_EQ(editing, shape.mesh.get());
    EXPECT_EQ(shape.subdivided, nullptr);
    theRenderingFlag = true;
    shape.rebuild = 1;
    SimpleSolid* smooth = shape.RebuildIfNeeded();
    ASSERT_NE(shape.subdivided, nullptr);
    EXPECT_EQ(smooth, shape.subdivided.get());
    EXPECT_EQ(smooth->faceCount, 16);
    EXPECT_EQ(shape.mesh->faceCount, 4) << "the script's mesh stays as it came";
}

TEST_F(PlugInShape, AMissingScriptOrAMissingResultIsToldOncePerShape)
{
    // Never installed: the 2 x 2 x 2 marker cube, one message naming plug-in and shape.
    builder.installed = false;
    ParametericPlugInCom lost("Grid");
    lost.SetName("floor");
    lost.Build();
    lost.Build();
    ASSERT_NE(lost.mesh, nullptr);
    EXPECT_EQ(lost.mesh->pointCount, 8);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to locate script for Parameteric Plug-in:\n\nGrid\n\nused to build:\n\nfloor");
    EXPECT_EQ(builder.runs, 0);

    // Built, then the script renamed away: the mesh it had stays, and a shape
    // told once is not told again.
    builder.installed = true;
    ParametericPlugInCom shape("Grid");
    shape.SetName("tiles");
    shape.Build();
    ASSERT_EQ(shape.mesh->faceCount, 4);
    builder.installed = false;
    shape.Build();
    EXPECT_EQ(shape.mesh->faceCount, 4);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].text.find("used to build:\n\ntiles"), std::string::npos);

    // A run that returns no shape: the marker cube, one message.
    builder.installed = true;
    builder.returns = false;
    ParametericPlugInCom broken("Grid");
    broken.SetName("b");
    broken.Build();
    broken.Build();
    EXPECT_EQ(broken.mesh->pointCount, 8);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].text, "Parameteric Plug-in:\n\nGrid\n\nfailed to return a mesh used to build:\n\nb");
}

TEST_F(PlugInShape, AnAnimatedShapeRebuildsOncePerNewFrame)
{
    ParametericPlugInCom still("Grid");
    still.Build();
    int32_t frame = 5;
    EXPECT_EQ(still.IsAnimated(nullptr, nullptr), 0);
    EXPECT_EQ(still.UpdateForFrame(&frame, nullptr), 0) << "a script without the animated flag never rebuilds";

    builder.animated = true;
    ParametericPlugInCom moving("Grid");
    moving.Build();
    EXPECT_EQ(moving.IsAnimated(nullptr, nullptr), 1);
    const int before = builder.runs;
    EXPECT_EQ(moving.UpdateForFrame(&frame, nullptr), 1);
    EXPECT_EQ(moving.UpdateForFrame(&frame, nullptr), 0);
    EXPECT_EQ(builder.runs, before + 1);
    builder.installed = false;
    frame = 6;
    EXPECT_EQ(moving.UpdateForFrame(&frame, nullptr), 0) << "no rebuild once the script is gone";
}

// Scaling follows the parameters' flags, snapped and clamped after each
// factor; a plain float and an int parameter stay.
TEST_F(PlugInShape, ScalingsFollowTheParametersFlags)
{
    ParametericPlugInCom shape("Grid");
    shape.AddParameter(Float("size", 10, 1, 15, PARAMETER_SCALE));
    shape.AddParameter(Float("width", 10, 1, 1000, PARAMETER_SCALE));
    shape.AddParameter(Float("plate", 2, 0, 1000, PARAMETER_SCALE_X | PARAMETER_SCALE_Y));
    shape.AddParameter(Float("plain", 3, 0, 1000, 0));
    IntParameter cells("cells");
    cells.minimum = 1;
    cells.maximum = 64;
    cells.value = 4;
    shape.AddParameter(cells);
    auto value = [&](int i) { return static_cast<FloatParameter*>(shape.GetParameter(i))->value; };

    Float4x4 doubled;
    doubled.SetIdentity();
    doubled.At(0, 0) = doubled.At(1, 1) = doubled.At(2, 2) = 2;
    EXPECT_EQ(shape.ScaleSelected(doubled, nullptr), 0) << "only a selected shape scales";
    shape.Select();
    shape.rebuild = 0;
    UndoList undo;
    undo.Begin("scale");
    EXPECT_EQ(shape.ScaleSelected(doubled, &undo), 1);
    undo.End();
    EXPECT_FLOAT_EQ(value(0), 15) << "clamped to its maximum";
    EXPECT_FLOAT_EQ(value(1), 20);
    EXPECT_FLOAT_EQ(value(2), 2) << "follows only the axis scalings";
    EXPECT_FLOAT_EQ(value(3), 3);
    EXPECT_EQ(static_cast<IntParameter*>(shape.GetParameter(4))->value, 4);
    EXPECT_EQ(shape.rebuild, 1);

    Float4x4 stretch;
    stretch.SetIdentity();
    stretch.At(0, 0) = 2;
    stretch.At(1, 1) = 3;
    EXPECT_EQ(shape.TransformShape(stretch, 0, 0, 0, nullptr), 1);
    EXPECT_FLOAT_EQ(value(2), 12) << "both axis flags: scaled twice";
    EXPECT_FLOAT_EQ(value(1), 20);

    // Undo of the uniform scaling gives every value back as it was before it.
    undo.Undo(nullptr);
    EXPECT_FLOAT_EQ(value(0), 10);
    EXPECT_FLOAT_EQ(value(1), 10);
    EXPECT_FLOAT_EQ(value(2), 2);

    // Grid snapping rounds each scaled value to the step.
    GridSnap = true;
    GridSpacing = 4;
    EXPECT_EQ(shape.ScaleSelected(doubled, nullptr), 1);
    EXPECT_FLOAT_EQ(value(1), 20);
    stretch.At(0, 0) = 1.3f;
    stretch.At(1, 1) = 1;
    shape.TransformShape(stretch, 0, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(value(2), 4) << "2.6 is less than a step: one step";
    stretch.At(0, 0) = 3.9f;
    shape.TransformShape(stretch, 0, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(value(2), 16) << "15.6 snaps to 16";
}
