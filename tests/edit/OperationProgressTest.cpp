// Long mesh operations report progress and stop on request, leaving the mesh
// exactly as it was and no undo step behind.
#include "foundation/OperationProgress.h"

#include "mesh/DragOperation.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what an operation reports; answers "stop" from the given step on.
class RecordingProgress : public OperationProgress {
public:
    void Begin(const char* name, int64_t count) override
    {
        begun++;
        text = name;
        total = count;
    }
    bool Step(int64_t done) override
    {
        steps.push_back(done);
        // A negative cancelAtStep lets the operation run through. With 3, the third report makes
        // steps.size() equal 3, so 3 < 3 fails and the answer is stop; the stopping step itself is
        // recorded.
        return cancelAtStep < 0 || static_cast<int>(steps.size()) < cancelAtStep;
    }
    void End() override { ended++; }

    int cancelAtStep = -1;
    int begun = 0, ended = 0;
    std::string text;
    int64_t total = 0;
    std::vector<int64_t> steps;
};

// Puts the recorder in place of the installed progress object and lowers threshold and stride, so
// that a 400-face grid is big enough to report and does so often. TearDown puts all three back,
// since they are program-wide.
class OperationProgressTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        previous = theOperationProgress.Install(&progress);
        theProgressThreshold = 50;
        theProgressStride = 8;
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so it has to be uninstalled before the fixture
        // is destroyed, or the global would keep a dangling pointer.
        theOperationProgress.Install(previous);
        theProgressThreshold = savedThreshold;
        theProgressStride = savedStride;
        ComponentTest::TearDown();
    }

    RecordingProgress progress;
    OperationProgress* previous = nullptr;
    // Read when the fixture is constructed, which is before SetUp() overwrites both globals.
    const int64_t savedThreshold = theProgressThreshold, savedStride = theProgressStride;
};

// A selection of faces (the lower half), an edge and a point on a 20 x 20
// grid (400 faces).
std::unique_ptr<SimpleSolid> SelectedGrid()
{
    auto grid = MakeGrid(20, 20);
    for (int f = 0; f < 200; f++) grid->SelectFace(f);
    grid->SelectEdgeBetween(1, 22);
    grid->SelectPoint(5);
    return grid;
}

void ExpectSameMesh(const SimpleSolid& before, const SimpleSolid& now)
{
    EXPECT_TRUE(now.SameModelAs(before));
    // Every array and flag, selection included.
    EXPECT_EQ(DescribeMeshDifference(before, now), "");
}

// Runs each operation twice through MeshDrag, once to the end and once stopped at the third
// report, and compares the component with a clone taken beforehand.
TEST_F(OperationProgressTest, FaceOperationsReportProgressAndACancelKeepsTheMesh)
{
    const struct {
        const char* name;
        MeshDragOperation operation;
    } operations[] = {{"extrude", &SimpleSolid::ExtrudeFaces}, {"bevel", &SimpleSolid::Bevel}};
    for (const auto& row : operations) {
        SCOPED_TRACE(row.name);
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(cancel ? "cancelled" : "run through");
            // Assigned in place, so the pointer installed in SetUp() stays valid while the counts
            // start again from zero.
            progress = RecordingProgress{};
            progress.cancelAtStep = cancel ? 3 : -1;
            FakeDragComponent component(SelectedGrid());
            const auto before = component.own->Clone();
            // Kept to tell the original mesh object from an equal copy: after a cancel the
            // component must still hold this very pointer.
            SimpleSolid* own = component.own.get();

            MeshDrag drag(row.operation);
            const int started = drag.Start({&component});
            EXPECT_EQ(progress.begun, 1);
            EXPECT_EQ(progress.ended, 1);
            // The total counts all 20 x 20 faces, not just the 200 selected ones.
            EXPECT_EQ(progress.total, 400);
            ASSERT_GE(progress.steps.size(), 3u);
            for (size_t i = 1; i < progress.steps.size(); i++) EXPECT_GT(progress.steps[i], progress.steps[i - 1]);
            // Called after a cancelled start too, where it must neither change the mesh nor add an
            // undo entry.
            drag.Commit();
            if (cancel) {
                EXPECT_EQ(progress.steps.size(), 3u); // stopped at once
                EXPECT_EQ(started, 0);
                EXPECT_EQ(component.shown, nullptr);
                EXPECT_EQ(component.own.get(), own);
                EXPECT_TRUE(component.undo.empty());
                ExpectSameMesh(*before, *component.own);
            } else {
                EXPECT_EQ(started, 1);
                EXPECT_EQ(component.undo.size(), 1u);
                EXPECT_NE(component.own->faceCount, before->faceCount);
            }
        }
    }
}

TEST_F(OperationProgressTest, SmallMeshesRunWithoutProgress)
{
    // Far above the grid's 400 faces, so the extrusion must finish without a single Begin or Step.
    theProgressThreshold = 100000;
    FakeDragComponent component(SelectedGrid());
    MeshDrag drag(&SimpleSolid::ExtrudeFaces);
    EXPECT_EQ(drag.Start({&component}), 1);
    drag.Commit();
    EXPECT_EQ(progress.begun, 0);
    EXPECT_TRUE(progress.steps.empty());
}

// Moves and deselects points one by one, as a command that changes the mesh
// in place while it runs.
int ShiftPoints(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    for (int i = 0; i < mesh->pointCount; i++) {
        // A stop at point i returns with the points before i already moved and deselected, so the
        // mesh is left half changed. ApplyMeshOperation has to put it back and answer 0, which the
        // cancelled run below checks.
        if (!ProgressTick()) return i;
        Point3 p;
        mesh->GetPoint(i, p);
        p.z += 1.0f;
        mesh->SetPoint(i, p);
        mesh->DeselectPoint(i);
    }
    return mesh->pointCount;
}

// Gives the member function the four-parameter form that ApplyMeshOperation takes; the three
// numbers are unused.
int SpinQuads(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t) { return mesh->SpinQuads(); }

TEST_F(OperationProgressTest, MeshCommandsReportProgressAndACancelKeepsTheMeshWithoutUndo)
{
    const struct {
        const char* name;
        SSMeshOperation operation;
    } commands[] = {{"shift points", ShiftPoints}, {"spin quads", SpinQuads}};
    for (const auto& row : commands) {
        SCOPED_TRACE(row.name);
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(cancel ? "cancelled" : "run through");
            progress = RecordingProgress{};
            progress.cancelAtStep = cancel ? 3 : -1;
            MeshCom com;
            com.SetMesh(SelectedGrid().release());
            com.Select();
            const auto before = com.mesh->Clone();
            UndoList list;
            list.Begin(row.name);
            const int changed = com.ApplyMeshOperation(row.operation, 0, 0, &list);
            const bool recorded = list.End();
            EXPECT_EQ(progress.begun, 1);
            EXPECT_EQ(progress.ended, 1);
            EXPECT_FALSE(progress.steps.empty());
            if (cancel) {
                EXPECT_EQ(changed, 0);
                EXPECT_FALSE(recorded);
                // No entry follows the list's head, so the opened step left nothing behind.
                EXPECT_EQ(list.head->next, nullptr);
                ExpectSameMesh(*before, *com.mesh);
            } else {
                EXPECT_GE(changed, 1);
                EXPECT_TRUE(recorded);
                EXPECT_FALSE(com.mesh->SameModelAs(*before));
            }
        }
    }
}

} // namespace
