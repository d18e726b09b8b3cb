// Long mesh operations report progress and stop on request, leaving the mesh
// exactly as it was and no undo step behind.
#include "foundation/OperationProgress.h"

#include "mesh/DragOperation.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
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
    // Calls are counted rather than flagged, so a test can tell one Begin from two; text and total
    // keep the values of the latest call.
    void Begin(const char* name, int64_t count) override
    {
        begun++;
        text = name;
        total = count;
    }
    bool Step(int64_t done) override
    {
        steps.push_back(done);
        // The report is stored before the answer is worked out, so size() is already 1 on the
        // first call. With cancelAtStep 3 the answers are true, true, false, and steps ends with
        // exactly three entries if the operation obeys. A negative cancelAtStep never stops
        // anything.
        return cancelAtStep < 0 || static_cast<int>(steps.size()) < cancelAtStep;
    }
    void End() override { ended++; }

    int cancelAtStep = -1;
    int begun = 0, ended = 0;
    std::string text;
    int64_t total = 0;
    std::vector<int64_t> steps;
};

// Routes the global progress reporting into a recorder for the length of one test and puts the
// globals back afterwards.
class OperationProgressTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Install hands back the reporter that was active until now; it is kept so that TearDown
        // can reinstate it.
        previous = theOperationProgress.Install(&progress);
        // Low enough for the 400 faces of SelectedGrid to be reported; with 100000 instead, the
        // same grid reports nothing.
        theProgressThreshold = 50;
        theProgressStride = 8;
    }
    void TearDown() override
    {
        // This has to happen while the fixture still exists, as the recorder is a member of it and
        // the global would otherwise point at a destroyed object.
        theOperationProgress.Install(previous);
        theProgressThreshold = savedThreshold;
        theProgressStride = savedStride;
        ComponentTest::TearDown();
    }

    RecordingProgress progress;
    OperationProgress* previous = nullptr;
    // Initialised when the fixture is constructed, which is before SetUp overwrites both globals.
    const int64_t savedThreshold = theProgressThreshold, savedStride = theProgressStride;
};

// A selection of faces (the lower half), an edge and a point on a 20 x 20
// grid (400 faces).
std::unique_ptr<SimpleSolid> SelectedGrid()
{
    auto grid = MakeGrid(20, 20);
    for (int f = 0; f < 200; f++) grid->SelectFace(f);
    // Faces, an edge and a point are all selected, so a restore that loses one kind of selection
    // shows up in ExpectSameMesh.
    grid->SelectEdgeBetween(1, 22);
    grid->SelectPoint(5);
    return grid;
}

// Compares the models first, then everything else through a text that is empty when nothing
// differs; on a failure that text says what does.
void ExpectSameMesh(const SimpleSolid& before, const SimpleSolid& now)
{
    EXPECT_TRUE(now.SameModelAs(before));
    // Every array and flag, selection included.
    EXPECT_EQ(DescribeMeshDifference(before, now), "");
}

TEST_F(OperationProgressTest, FaceOperationsReportProgressAndACancelKeepsTheMesh)
{
    const struct {
        const char* name;
        MeshDragOperation operation;
        const char* text;
    } operations[] = {{"extrude", &SimpleSolid::ExtrudeFaces, "Extruding faces"},
                      {"bevel", &SimpleSolid::Bevel, "Bevelling"}};
    for (const auto& row : operations) {
        SCOPED_TRACE(row.name);
        // Both runs start from a fresh grid, so the cancelled one cannot influence the full one.
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(cancel ? "cancelled" : "run through");
            // Assigning resets the counters in place. The recorder keeps its address, so it stays
            // installed.
            progress = RecordingProgress{};
            progress.cancelAtStep = cancel ? 3 : -1;
            FakeDragComponent component(SelectedGrid());
            // The copy is taken before Start and serves as the reference. The raw pointer below
            // checks something else: after a cancel the component must hold the very same mesh
            // object, not an equal one put in its place.
            const auto before = component.own->Clone();
            SimpleSolid* own = component.own.get();

            MeshDrag drag(row.operation, 0, nullptr, row.text);
            const int started = drag.Start({&component});
            // These checks come before Commit, so all the reporting they see was done by Start.
            EXPECT_EQ(progress.text, row.text);
            EXPECT_EQ(progress.begun, 1);
            EXPECT_EQ(progress.ended, 1);
            EXPECT_EQ(progress.total, 400);
            ASSERT_GE(progress.steps.size(), 3u);
            // Progress must rise strictly; a repeated value fails as well.
            for (size_t i = 1; i < progress.steps.size(); i++) EXPECT_GT(progress.steps[i], progress.steps[i - 1]);
            // Commit is called after a cancelled Start too, where it must neither change the mesh
            // nor add an undo step.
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
    // Far above the grid's 400 faces, so the operation runs to its end without even a Begin.
    // TearDown restores the value.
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
        // A false tick means stop. Returning here leaves points 0 to i - 1 already moved and
        // deselected, so the mesh is half changed and it is up to ApplyMeshOperation to put it
        // back.
        if (!ProgressTick()) return i;
        Point3 p;
        mesh->GetPoint(i, p);
        p.z += 1.0f;
        mesh->SetPoint(i, p);
        // The selection is changed along with the positions, so a restore has to bring back both.
        mesh->DeselectPoint(i);
    }
    return mesh->pointCount;
}

// Gives the member function the signature of SSMeshOperation; the three number arguments are
// ignored.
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
            // release() gives up the unique_ptr's hold on the grid, leaving the mesh with the
            // component.
            com.SetMesh(SelectedGrid().release());
            com.Select();
            const auto before = com.mesh->Clone();
            UndoList list;
            list.Begin(row.name);
            // The name is passed twice for different ends: Begin names the undo step, while this
            // one is what the progress reports as its text.
            const int changed = com.ApplyMeshOperation(row.operation, 0, 0, &list, row.name);
            const bool recorded = list.End();
            EXPECT_EQ(progress.text, row.name);
            EXPECT_EQ(progress.begun, 1);
            EXPECT_EQ(progress.ended, 1);
            EXPECT_FALSE(progress.steps.empty());
            if (cancel) {
                // ShiftPoints itself returns the number of points it got through, yet a stopped
                // command must report 0 changes.
                EXPECT_EQ(changed, 0);
                EXPECT_FALSE(recorded);
                // No step may be linked behind the list's head, not even an empty one.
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

// Without an undo list a stopped command still puts the mesh back.
TEST_F(OperationProgressTest, AStoppedCommandWithoutUndoKeepsTheMesh)
{
    // The first report is answered with "go on" and the second with "stop".
    progress.cancelAtStep = 2;
    MeshCom com;
    com.SetMesh(SelectedGrid().release());
    const auto before = com.mesh->Clone();
    EXPECT_EQ(com.ApplyMeshOperation(ShiftPoints, 0, 0, nullptr), 0);
    // The text used when the caller passes no name.
    EXPECT_EQ(progress.text, "Editing mesh");
    ExpectSameMesh(*before, *com.mesh);
}

// The commands that split faces (subdivide, connect, cut) and the other
// placed operations report under their own names; a stop puts every mesh
// back, the one it stopped in and those done before it, and records nothing.
TEST_F(OperationProgressTest, PlacedMeshCommandsStopAndKeepEveryMesh)
{
    const struct {
        const char* name;
        Object::PlacedMeshOperation operation;
    } commands[] = {{"Subdividing faces", &SimpleSolid::SubdivideSelectedFaces},
                    {"Cutting edges", &SimpleSolid::CutSelectedEdges}};
    for (const auto& row : commands) {
        SCOPED_TRACE(row.name);
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(cancel ? "cancelled" : "run through");
            progress = RecordingProgress{};
            Object object;
            std::vector<MeshCom*> components;
            std::vector<std::unique_ptr<SimpleSolid>> before;
            for (int i = 0; i < 2; i++) {
                auto grid = SelectedGrid();
                // Adds edges 1, 4, 7 and so on to the selection, which gives the edge cutting work
                // all over the grid.
                for (int e = 1; e < grid->edgeCount; e += 3) grid->SelectEdge(e, false);
                // Cloned only once the selection is complete, since the comparison after a cancel
                // includes it.
                before.push_back(grid->Clone());
                auto* com = new MeshCom;
                com->SetMesh(grid.release());
                object.AddComponent(com);
                components.push_back(com);
            }
            // The second mesh is stopped in, after the first one changed.
            progress.cancelAtStep = cancel ? int(progress.steps.size()) + 60 : -1;
            // Undo is switched on just around the command, after the components have been added,
            // so the list's step can hold nothing but the command's own changes.
            object.undoEnabled = true;
            object.undoList->Begin(row.name);
            const int changed = object.ApplyToEditableMeshes(row.operation, 0, row.name);
            const bool recorded = object.undoList->End();
            object.undoEnabled = false;
            EXPECT_EQ(progress.text, row.name);
            EXPECT_EQ(progress.begun, 1);
            if (cancel) {
                EXPECT_EQ(changed, 0);
                EXPECT_FALSE(recorded);
                for (int i = 0; i < 2; i++) ExpectSameMesh(*before[size_t(i)], *components[size_t(i)]->mesh);
            } else {
                // The result counts meshes here, not faces or edges: both were changed.
                EXPECT_EQ(changed, 2);
                EXPECT_TRUE(recorded);
                EXPECT_FALSE(components[0]->mesh->SameModelAs(*before[0]));
            }
        }
    }
}

} // namespace
