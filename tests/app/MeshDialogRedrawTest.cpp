// The mesh dialog on a mesh of 10^5 faces in the object editor's frame: a
// live edit draws the views once per change and a field left as it was draws
// nothing; Cancel draws once more to show the mesh put back.
#include "ShellFixture.h"

#include "app/EditMode.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MeshDialogs.h"
#include "draw/DrawerRoles.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "platform/Dialog.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <vector>

using plat::DialogAction;

namespace {

class MeshDialogRedraws : public ShellTest {};

} // namespace

TEST_F(MeshDialogRedraws, ALiveEditDrawsTheViewsOncePerChange)
{
    FrameWindow* frame = Build(1000, 700);
    frame->SetEditMode(EDIT_OBJECT, true);
    RecordingDrawer drawer;
    SetScreenDrawer(&drawer);
    theDrawers.openGLDrawing = true;
    const DialogResponder saved = SetDialogResponder(nullptr);
    MeshCom mesh;
    mesh.SetName("big");
    mesh.SetMeshPointer(MakeGrid(317, 316).release());
    ASSERT_GE(mesh.mesh->faceCount, 100000);
    const float angle = mesh.smoothAngle;

    int before = 0;
    std::vector<int> draws;
    auto count = [&] {
        return DialogAction::Run([&](plat::Dialog&) { draws.push_back(frame->graphicsRedraws - before); });
    };
    auto tab = [](int id, const char* text) {
        return std::vector<DialogAction>{DialogAction::TypeText(id, text), DialogAction::FocusOn(1000)};
    };
    // The dialog opens with the focus in the angle field: leaving it redraws
    // too, so the count starts once the focus stands elsewhere.
    std::vector<DialogAction> script = {
        DialogAction::FocusOn(1000), DialogAction::Run([&](plat::Dialog&) { before = frame->graphicsRedraws; })};
    for (const auto& step : {tab(1001, "45"), tab(1118, "5"), tab(1001, "45"), tab(1127, "0"), tab(1001, "60")}) {
        script.insert(script.end(), step.begin(), step.end());
        script.push_back(count());
    }
    script.push_back(DialogAction::PressButton(2));
    plat::Headless().QueueDialogActions(script);
    EXPECT_EQ(RunMeshDialog(&mesh), DIALOG_CANCEL);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    // The angle, the location, the angle again as it was (leaving the angle
    // field redraws, changed or not), an orientation as shown (nothing),
    // another angle: one redraw each.
    EXPECT_EQ(draws, (std::vector<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(frame->graphicsRedraws - before, 5) << "Cancel shows the mesh put back";
    EXPECT_EQ(mesh.smoothAngle, angle);
    SetDialogResponder(saved);
    SetScreenDrawer(nullptr);
}
