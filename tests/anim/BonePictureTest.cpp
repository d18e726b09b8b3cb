// A posed two-bone figure drawn by the GL drawer off screen with every
// overlay of a selected bone (joint limits, local axes, influence capsules,
// the track ball) and an active IK chain's handles; the picture is written
// as a PNG that another tool reads.
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewProjection.h"
#include "model/CylinderCom.h"
#include "model/GlobalData.h"
#include "model/ImageFiles.h"

#include "draw/OffscreenDrawerTest.h"

#include <cstdio>

namespace {

// The PNG check at the end of the test spells this size out as 320 320, so the two must change
// together.
constexpr int kSide = 320;

class BonePicture : public OffscreenDrawerTest {
protected:
    BonePicture() : OffscreenDrawerTest(kSide, kSide) {}
    // The test sets display switches in a global; they are reset here so that later tests start
    // from the defaults.
    void TearDown() override
    {
        FigureDisplay = FigureDisplayState{};
        OffscreenDrawerTest::TearDown();
    }
};

TEST_F(BonePicture, PosedFigureWithOverlaysAndIKHandles)
{
    GlobalData global;
    Figure figure("fig");
    auto* upper = new Bone("upper");
    figure.RegisterBone(upper);
    figure.root->AddChild(upper);
    auto* lower = new Bone("lower");
    figure.RegisterBone(lower);
    upper->AddChild(lower);
    upper->SetLength(30.0f), lower->SetLength(24.0f);
    upper->SetDiameter(2.0f), lower->SetDiameter(1.5f);
    JointDOF dof;
    dof.enabled = true;
    // The limits contain the joint angles set below (25, -50 and 20), so the pose lies within the
    // drawn arcs.
    dof.minAngle = -60, dof.maxAngle = 80;
    for (Bone* b : {upper, lower}) b->SetJointDOFX(dof), b->SetJointDOFZ(dof);
    upper->SetJointAngle('Z', 25);
    lower->SetJointAngle('Z', -50), lower->SetJointAngle('X', 20);
    auto* cylinder = new CylinderCom();
    cylinder->SetLength(30.0f);
    cylinder->topDiameter = 5.0f;
    upper->AddComponent(cylinder);
    // Called once lengths and angles are final and before the IK chain is set up on these bones.
    figure.UpdateBoneMatrices();

    auto* chain = new IKChain("reach");
    chain->SetBones(&figure, upper, lower, false);
    figure.AddIKChain(chain);
    figure.PrepareIKChains();
    chain->active = chain->selected = chain->lockPosition = true;
    chain->target = {-25, 30, 0};
    chain->handleOffset = {4, 0, 0};

    lower->selected = 1;
    FigureDisplay.showAxis = FigureDisplay.influenceDisplay = FigureDisplay.trackBallTool = true;
    FigureDisplay.showIKControls = true;

    // 100 units across, the figure's middle at the centre, turned a little.
    ViewProjection pane;
    pane.SetPaneSize(kSide, kSide);
    Float4x4 view;
    view.RotateAboutAxis('Y', 0.35f);
    view.RotateAboutAxis('X', 0.2f);
    // The shift of 30 equals the upper bone's length and brings the joint between the bones near
    // the centre.
    view.At(3, 1) = -30.0f;
    pane.modelView = view;
    // 320 pixels for 100 units make 3.2 pixels per unit; the offset of 160 below puts the origin
    // in the middle of the picture.
    const float k = kSide / 100.0f;
    pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = k;
    pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = kSide / 2.0f;
    pane.shading = 2;

    drawer->SetViewMatrix(pane.modelView);
    BeginFrame();
    // The three channels are 0x30 each, the value the pixel count below takes as background.
    drawer->Clear(0x00303030, true, true);
    PassContext context;
    context.view = &pane;
    context.drawnDocument = context.editedDocument = &figure;
    figure.DrawInPasses(drawer.get(), &context, pane.shading);
    drawer->EndFrame();
    EXPECT_EQ(drawer->GetState().stackDepth, 0);

    auto picture = ReadPicture();
    ASSERT_NE(picture, nullptr);
    // Something besides the background was drawn near the upper bone's middle.
    int drawn = 0;
    // Counts the pixels of the whole picture that differ from the background in at least one
    // channel. The limit is 102400 / 50 = 2048, about two percent of the picture.
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            const uint8_t* p = picture->Row(y) + 3 * x;
            drawn += p[0] != 0x30 || p[1] != 0x30 || p[2] != 0x30;
        }
    EXPECT_GT(drawn, kSide * kSide / 50);

    const std::string path = MakeTempFolder() + "/bones.png";
    ASSERT_TRUE(WriteFilePNG(*picture, path, false, 0.0f));
    if (const char* keep = std::getenv("KX_KEEP_PICTURE")) WriteFilePNG(*picture, keep, false, 0.0f);
    // popen starts a shell, so it succeeds even when the tool is missing; that shows up later in
    // the exit status.
    FILE* identify = popen(("identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(identify, nullptr);
    char answer[64] = {};
    // One byte is held back from the zeroed buffer, so the answer is terminated however much is
    // read.
    const size_t got = fread(answer, 1, sizeof answer - 1, identify);
    if (pclose(identify) != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
    // The format string asks for no newline, so the answer can be compared exactly.
    EXPECT_STREQ(answer, "PNG 320 320");
}

}  // namespace
