// A scene drawn by the GL drawer off screen: a selected camera, a selected
// spotlight, an infinite light, two targets and the ground grid, once in a
// perspective view and once through the camera with fog. Both pictures are
// written as PNGs that another tool reads.
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/DrawerRoles.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ImageFiles.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/ProjectedView.h"

#include "draw/OffscreenDrawerTest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Draws scenes into a small off-screen picture and judges them by their pixels: by counting an
// exact colour, or by comparing a picture with an element hidden against one with it shown. A test
// builds its project and scene, resolves the figure references, evaluates the scene at frame 0 and
// then calls Draw, which takes the view type from the views member. Draw leaves its pane in
// lastPane, and PixelOf projects through that pane, so its answers hold for the latest view drawn.
// The FigureDisplay switches are global and are put back after the drawings that change them.
constexpr int kWidth = 400, kHeight = 300;

// Supplies the scene's answers about the view being drawn. For a camera view both fields have to
// be set: the type, and the camera that is looked through.
class PictureViews : public SceneViews {
public:
    int32_t ViewType(PassContext*) override { return type; }
    bool FogPreference(PassContext*) override { return true; }
    Element* LooksThrough(PassContext*) override { return through; }

    int32_t type = VIEW_PERSPECTIVE;
    Element* through = nullptr;
};

class ScenePicture : public OffscreenDrawerTest {
protected:
    ScenePicture() : OffscreenDrawerTest(kWidth, kHeight) {}

    // The globals are saved before they are changed, and the base class runs first because the
    // drawer handed to theDrawers has to exist by then.
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        saved = theDrawers;
        savedShowCamera = ShowCamera;
        theDrawers.screenDrawer = drawer.get();
        theDrawers.openGLDrawing = true;
        ShowCamera = true;
        theSceneViews.Install(&views);
    }
    // The globals let go of the views and the drawer before the base class tears down, so none of
    // them is left pointing at something gone.
    void TearDown() override
    {
        theSceneViews.Install(nullptr);
        ShowCamera = savedShowCamera;
        theDrawers = saved;
        OffscreenDrawerTest::TearDown();
    }

    std::unique_ptr<TBBitmap24> Draw(Scene& scene, const Point3& eye, const Point3& at, float fov)
    {
        ProjectedView& pane = lastPane;
        // A fresh pane keeps settings of the previous drawing out of this one.
        pane = ProjectedView{};
        pane.SetPaneSize(kWidth, kHeight);
        pane.view.Reset(6, views.type);
        // The eye, centre and angle follow Reset, which would otherwise overwrite them, and come
        // before ComputeMatrices, which turns them into the matrices.
        pane.view.eyepoint = eye;
        pane.view.center = at;
        pane.view.SetFOV(fov);
        pane.shading = 2;
        pane.ComputeMatrices();
        // The pane's matrices reach the drawer before the frame begins.
        ViewOptions options;
        options.shading = 2;
        options.fog = true;
        pane.SetupDrawer(drawer.get(), options);
        const FrameView frame = pane.GetFrameView();
        drawer->BeginFrame(&frame);
        // This grey is the background that the tests count and compare against.
        drawer->Clear(0x999999, true, true);
        PassContext context;
        context.view = &pane;
        context.drawnDocument = &scene;
        scene.DrawPrePass(drawer.get());
        scene.DrawInPasses(drawer.get(), &context, 2);
        drawer->EndFrame();
        // The pixels are read after EndFrame, when the drawing is finished.
        return ReadPicture();
    }

    // The picture's column and row of a world point in the last drawing.
    std::pair<int, int> PixelOf(const Point3& p) const
    {
        float x = 0, y = 0, depth = 0;
        lastPane.WorldToScreen(p, x, y, depth);
        // Rounds to the nearest pixel without clamping: a point outside the view gives coordinates
        // outside the picture.
        return {int(std::lround(x)), int(std::lround(y))};
    }
    // Packs the row's three bytes with the first one highest: 12 34 56 becomes 0x123456. The
    // coordinates aren't checked, so callers must stay within the picture.
    static uint32_t Packed(const TBBitmap24& image, int x, int y)
    {
        const uint8_t* p = image.Row(y) + 3 * x;
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    // A pixel counts on an exact match alone, so shades blended at an edge are left out.
    static int CountColour(const TBBitmap24& image, uint32_t colour)
    {
        int n = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) n += Packed(image, x, y) == colour;
        return n;
    }
    // Returns void because the ASSERT and SKIP macros return from the function they stand in.
    void Write(const TBBitmap24& image, const char* name)
    {
        // KX_PICTURE_DIR keeps the pictures for a look.
        const char* keep = std::getenv("KX_PICTURE_DIR");
        const std::string path = (keep ? std::string(keep) : MakeTempFolder()) + "/" + name;
        ASSERT_TRUE(WriteFilePNG(image, path, false, 0.0f));
        std::printf("picture: %s\n", path.c_str());
        FILE* identify = popen(("identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
        ASSERT_NE(identify, nullptr);
        char answer[64] = {};
        // One byte less than the buffer is read, so the zeroed array stays terminated.
        const size_t got = fread(answer, 1, sizeof answer - 1, identify);
        // The skip leaves this function but not the calling test, whose later checks still run.
        if (pclose(identify) != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
        // The size is written out here and must follow kWidth and kHeight.
        EXPECT_STREQ(answer, "PNG 400 300");
    }

    PictureViews views;
    // The pane of the latest Draw, kept so that PixelOf uses the same matrices as the picture.
    ProjectedView lastPane;
    DrawerGlobals saved;
    bool savedShowCamera = false;
};

TEST_F(ScenePicture, CamerasLightsAndTheGridInAPerspectiveAndACameraView)
{
    Scene scene(nullptr, "picture");
    scene.EnsureCamera();
    Camera* camera = scene.GetActiveCamera();
    camera->selected = true;
    auto* spot = new Light;
    spot->parameters.kind = LIGHT_SPOT;
    spot->parameters.innerRadius = 50.0f;
    spot->parameters.outerRadius = 180.0f;
    Quaternion down;
    // The first point has to equal the position set below, or the cone would miss its aim: from
    // there it points 80 units across and 160 down.
    down.SetLookAt({-120.0f, 160.0f, 0.0f}, {-40.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    spot->SetPositionValue({-120.0f, 160.0f, 0.0f});
    spot->SetOrientationValue(down);
    spot->selected = true;
    scene.AddElement(spot);
    scene.AddElement(new Light);
    for (const Point3& p : {Point3{60.0f, 10.0f, 40.0f}, Point3{-60.0f, 30.0f, -60.0f}}) {
        auto* t = new Target;
        t->SetPositionValue(p);
        scene.AddElement(t);
    }
    scene.fogOn = true;
    scene.fogColour = 0xFFFFFF;
    scene.fogStart = 100.0f;
    scene.fogEnd = 400.0f;
    scene.EvaluateAtFrame(0);

    views.type = VIEW_PERSPECTIVE;
    std::unique_ptr<TBBitmap24> perspective = Draw(scene, {500.0f, 400.0f, 600.0f}, {0.0f, 40.0f, 0.0f}, 45.0f);
    ASSERT_NE(perspective, nullptr);
    // The frustum and the spotlight's inner cone are pure green.
    EXPECT_GT(CountColour(*perspective, 0x00FF00), 50);
    Write(*perspective, "scene-perspective.png");

    views.type = VIEW_CAMERA;
    // Goes together with the view type above; the eye and angle passed to Draw are the camera's
    // own, so the picture is what it sees.
    views.through = camera;
    std::unique_ptr<TBBitmap24> through =
        Draw(scene, camera->GetWorldPosition(), {0.0f, 20.0f, 0.0f}, camera->fieldOfView);
    ASSERT_NE(through, nullptr);
    // No frustum of the camera looked through; the far grid fades into white.
    EXPECT_LT(CountColour(*through, 0x00FF00), CountColour(*perspective, 0x00FF00));
    Write(*through, "scene-camera-fog.png");
}

TEST_F(ScenePicture, AFigureElementPosedByItsChannelsBesideAnObjectElement)
{
    Project project;
    // The skin: a cylinder along the two bones, weighted by their influences.
    auto* pillar = new Object("pillar");
    auto* cylinder = new CylinderCom();
    // As long as the two bones together, 30 + 24, so the skin reaches from the root to the tip of
    // the lower one.
    cylinder->SetLength(54.0f);
    cylinder->topDiameter = cylinder->diameter = 6.0f;
    // The rings lie 54 / 12 = 4.5 units apart and give the side points along its length, without
    // which it could not bend at the elbow.
    cylinder->SetLatitudeDivisions(12);
    pillar->AddComponent(cylinder);
    project.objects.Insert(pillar);
    auto* crate = new Object("crate");
    auto* cube = new CubeCom();
    cube->SetSize(20.0f, 20.0f, 20.0f);
    crate->AddComponent(cube);
    project.objects.Insert(crate);

    auto* figure = new Figure("arm");
    auto* upper = new Bone("upper");
    figure->RegisterBone(upper);
    figure->root->AddChild(upper);
    auto* lower = new Bone("lower");
    figure->RegisterBone(lower);
    upper->AddChild(lower);
    upper->SetLength(30.0f), lower->SetLength(24.0f);
    upper->SetDiameter(2.0f), lower->SetDiameter(1.5f);
    JointDOF dof;
    dof.enabled = true;
    dof.minAngle = -60, dof.maxAngle = 80;
    // Both joints get X and Z, which the joint channels keyed further down rely on. The keyed
    // angles 25, -50 and 20 lie within the limits of -60 to 80.
    for (Bone* b : {upper, lower}) b->SetJointDOFX(dof), b->SetJointDOFZ(dof);
    auto* skin = new NamedObjectCom;
    skin->SetName("skin");
    // The skin knows its object by name at this point; ResolveObjectReferences finds it, which is
    // why the pillar is already in the project by then.
    skin->objectName = "pillar";
    skin->figure = figure;
    upper->AddComponent(skin);
    skin->AddWeightedByBone(upper);
    skin->AddWeightedByBone(lower);
    skin->SetSkinningMode(SKINNING_INFLUENCE);
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    project.figures.Insert(figure);
    figure->ResolveObjectReferences(&project);
    figure->UpdateBoneMatrices();

    Scene scene(&project, "elements");
    scene.EnsureCamera();
    scene.AddElement(new Light);
    EFigure* posed = scene.AddFigureElement(figure);
    posed->ResolveFigureReference(&project);
    posed->BindIKControllers(&project);
    posed->SetPositionValue({-20.0f, 0.0f, 0.0f});
    // The joint controllers are there without having been keyed first, so the result of
    // FindController is used directly.
    posed->FindController("joint.upper-Z")->track->SetKey(0, 25.0f, true);
    posed->FindController("joint.lower-Z")->track->SetKey(0, -50.0f, true);
    posed->FindController("joint.lower-X")->track->SetKey(0, 20.0f, true);
    EObject* box = scene.AddObjectElement(crate);
    box->SetPositionValue({35.0f, 10.0f, 0.0f});
    scene.EvaluateAtFrame(0);
    // The bone is looked up in the element's instance, which is where evaluating the scene puts
    // the keyed angles.
    Bone* drawnLower = posed->instance->FindBone("lower");
    EXPECT_FLOAT_EQ(drawnLower->GetJointDOF('Z')->angle, -50.0f);
    drawnLower->selected = 1;
    IKChain* drawnChain = posed->instance->FindIKChain("reach");
    drawnChain->active = drawnChain->selected = true;
    drawnChain->target = {-25, 30, 0};
    FigureDisplay.showAxis = FigureDisplay.influenceDisplay = FigureDisplay.trackBallTool = true;
    FigureDisplay.showIKControls = true;

    // The first frame after the project was made comes out empty on some
    // off-screen contexts: the picture is the second.
    Draw(scene, {120.0f, 110.0f, 260.0f}, {5.0f, 25.0f, 0.0f}, 30.0f);
    std::unique_ptr<TBBitmap24> picture = Draw(scene, {120.0f, 110.0f, 260.0f}, {5.0f, 25.0f, 0.0f}, 30.0f);
    // Reset ahead of the ASSERT, which could leave the test and pass the switches on to the next
    // one.
    FigureDisplay = FigureDisplayState{};
    ASSERT_NE(picture, nullptr);
    // Of 120000 pixels fewer than 108000 may be background, so more than 12000 must have been
    // drawn.
    EXPECT_LT(CountColour(*picture, 0x999999), kWidth * kHeight * 9 / 10);
    Write(*picture, "scene-elements.png");

    // From the front and near, without the bone markers, with and without the
    // element: the skin covers the middles of the bent bones, and nothing is
    // drawn where the cylinder would stand unbent.
    FigureDisplay.showBones = false;
    // The eye looks straight along z, so a world point's x and y map directly to column and row.
    const Point3 eye{-25.0f, 27.0f, 120.0f}, at{-25.0f, 27.0f, 0.0f};
    // The crate and the rest of the scene are in both pictures, so a pixel that differs comes from
    // the figure element.
    posed->hidden = 1;
    std::unique_ptr<TBBitmap24> without = Draw(scene, eye, at, 45.0f);
    posed->hidden = 0;
    std::unique_ptr<TBBitmap24> with = Draw(scene, eye, at, 45.0f);
    FigureDisplay = FigureDisplayState{};
    ASSERT_TRUE(without && with);
    Write(*with, "scene-skin-front.png");
    Point3 base = posed->GetWorldPosition(), elbow, hand;
    // The parent of the lower bone is the upper one, whose tip is the elbow.
    posed->GetBoneTipWorldPosition(&elbow, drawnLower->parent);
    posed->GetBoneTipWorldPosition(&hand, drawnLower);
    // Counts the differing pixels in a 5 by 5 square: 25 means fully covered, 0 untouched. At this
    // distance a unit is about 4 pixels, so the cylinder, 6 units thick, is some 24 wide and the
    // square fits inside it.
    auto differs = [&](const Point3& p) {
        const auto [x, y] = PixelOf(p);
        int n = 0;
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++)
                n += Packed(*with, x + dx, y + dy) != Packed(*without, x + dx, y + dy);
        return n;
    };
    EXPECT_EQ(differs((base + elbow) * 0.5f), 25) << "the upper bone's middle";
    EXPECT_EQ(differs((elbow + hand) * 0.5f), 25) << "the lower bone's middle";
    // Bent by 25 degrees, the upper bone passes about 8.5 units from this point (20 times the sine
    // of 25), well beyond the cylinder's radius of 3.
    EXPECT_EQ(differs(base + Point3{0.0f, 20.0f, 0.0f}), 0) << "straight up, level with the upper bone";
    // 36 is 6 units past the upper bone's 30, where an unbent lower bone would begin.
    EXPECT_EQ(differs(base + Point3{0.0f, 36.0f, 0.0f}), 0) << "straight up, level with the lower bone";
}

// An element whose joint channels hold no keys stands in its figure's rest
// pose: the bone bent by its rest angle, not straight up.
TEST_F(ScenePicture, AnUnkeyedFigureElementStandsInItsFiguresRestPose)
{
    Project project;
    auto* figure = new Figure("leg");
    project.AddFigure(figure);
    auto* thigh = new Bone("thigh");
    figure->RegisterBone(thigh);
    figure->root->AddChild(thigh);
    thigh->SetLength(40.0f);
    thigh->SetDiameter(8.0f);
    JointDOF z;
    z.enabled = true;
    z.minAngle = -90, z.maxAngle = 90;
    // The current and the default angle are both set, so the figure itself already stands in its
    // rest pose.
    z.angle = z.defaultAngle = 60.0f;
    thigh->SetJointDOFZ(z);

    Scene scene(&project, "rest");
    EFigure* element = scene.AddFigureElement(figure);
    ASSERT_NE(element, nullptr);
    element->ResolveFigureReference(&project);
    // No joint channel has a key here, and evaluating must not straighten the bone to 0.
    scene.EvaluateAtFrame(0);
    Bone* drawn = element->instance->FindBone("thigh");
    EXPECT_FLOAT_EQ(drawn->GetJointDOF('Z')->angle, 60.0f);
    // Keying keeps the pose the user sees.
    element->KeyJointChannels(0, false, false, false);
    EXPECT_FLOAT_EQ(element->FindController("joint.thigh-Z")->track->GetFloatValue(0), 60.0f);

    const Point3 eye{0.0f, 20.0f, 150.0f}, at{0.0f, 20.0f, 0.0f};
    element->hidden = 1;
    std::unique_ptr<TBBitmap24> without = Draw(scene, eye, at, 45.0f);
    element->hidden = 0;
    std::unique_ptr<TBBitmap24> with = Draw(scene, eye, at, 45.0f);
    ASSERT_TRUE(without && with);
    Write(*with, "scene-rest-pose.png");
    Point3 tip;
    element->GetBoneTipWorldPosition(&tip, drawn);
    auto differs = [&](const Point3& p) {
        const auto [x, y] = PixelOf(p);
        return Packed(*with, x, y) != Packed(*without, x, y);
    };
    // Halving the tip gives the bone's middle only because the element stands at the origin.
    EXPECT_TRUE(differs(tip * 0.5f)) << "the bent bone's middle";
    // The bone is 40 long, so upright it would cover height 30; bent by 60 degrees its tip is at
    // height 40 * 0.5 = 20.
    EXPECT_FALSE(differs({0.0f, 30.0f, 0.0f})) << "straight up";
}

// A square sheet bound with painted weights to a figure's one bone, drawn in
// the scene through the figure element: it stands where the element stands.
TEST_F(ScenePicture, AFigureElementDrawsItsSkinnedSheetWhereTheElementStands)
{
    struct Case {
        float x;  // the element's position
        bool left;  // where the sheet's pixels are expected
        const char* picture;
    };
    // The sheet runs from 0 to 40 in its own x, so the cases cover -70..-30 and 30..70. Neither
    // touches the middle of the view, which lets the other half be checked for no pixels at all.
    for (const Case& c : {Case{-70.0f, true, "scene-sheet-left.png"}, Case{30.0f, false, "scene-sheet-right.png"}}) {
        SCOPED_TRACE(c.picture);
        Project project;
        auto* sheet = new Object("sheet");
        auto* shape = new MeshCom;
        shape->SetName("sheet");
        shape->mesh = std::make_unique<SimpleSolid>();
        for (int j = 0; j <= 1; j++)
            for (int i = 0; i <= 1; i++) shape->mesh->AddPoint(Point3{40.0f * i, 40.0f * j - 20.0f, 0.0f});
        // Counter-clockwise seen from the eye on +z.
        shape->mesh->OpenFace(0, 0);
        // The points were added row by row, so 0, 1, 3, 2 walks around the rim; 0, 1, 2, 3 would
        // cross over itself.
        for (int p : {0, 1, 3, 2}) shape->mesh->VertexN(p);
        shape->mesh->CloseFace();
        sheet->AddComponent(shape);
        project.AddObject(sheet);
        sheet->ResolveMaterials(&project);

        auto* figure = new Figure("body");
        project.AddFigure(figure);
        auto* pelvis = new Bone("pelvis");
        figure->RegisterBone(pelvis);
        figure->root->AddChild(pelvis);
        pelvis->SetLength(10.0f);
        auto* skin = new NamedObjectCom;
        skin->objectName = "sheet";
        // The object is set directly beside its name, so this test does without
        // ResolveObjectReferences.
        skin->object = sheet;
        pelvis->AddComponent(skin);
        skin->AddWeightedByBone(pelvis);
        skin->SetSkinningMode(SKINNING_PAINTED);
        figure->UpdateBoneMatrices();
        figure->RefreshSkins();
        // The weight tables are asked for right after this and must exist before they can be
        // painted.
        skin->SyncWeightTables();
        ASSERT_NE(skin->GetWeightTables(), nullptr);
        // Each point has four bone slots in a row, so point 3 owns entries 12 to 15. The first
        // slot gets the full weight and the others none, keeping the sum at 1; index 0 is the
        // pelvis, the one bone the skin is weighted by.
        for (auto& table : *skin->GetWeightTables())
            for (int p = 0; p < table->Count(); p++)
                for (int k = 0; k < 4; k++) {
                    table->bones[size_t(4 * p + k)] = 0;
                    table->weights[size_t(4 * p + k)] = k == 0 ? 1.0f : 0.0f;
                }
        skin->RestoreWeightTables(nullptr);

        Scene scene(&project, "sheet");
        EFigure* element = scene.AddFigureElement(figure);
        ASSERT_NE(element, nullptr);
        element->ResolveFigureReference(&project);
        element->SetPositionValue({c.x, 0.0f, 0.0f});
        scene.EvaluateAtFrame(0);
        FigureDisplay.showBones = false;  // the sheet alone differs from the background

        views.type = VIEW_PERSPECTIVE;
        // Drawn once for nothing, as in the figure test above, because the first frame may come
        // out empty.
        Draw(scene, {0.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, 45.0f);
        std::unique_ptr<TBBitmap24> picture = Draw(scene, {0.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, 45.0f);
        FigureDisplay = FigureDisplayState{};
        ASSERT_NE(picture, nullptr);
        // The sheet spans 40 of the about 250 units across the view.
        int left = 0, right = 0;
        // The middle third is rows 100 to 199. At 1.6 pixels a unit the sheet is about 64 pixels
        // high around row 150, so it fits within them.
        for (int y = kHeight / 3; y < 2 * kHeight / 3; y++)
            for (int x = 0; x < kWidth; x++)
                if (Packed(*picture, x, y) != 0x999999) (x < kWidth / 2 ? left : right)++;
        // Works out to 1666 pixels, against roughly 64 * 64 = 4096 for the whole sheet, which
        // leaves room for small differences in drawing.
        const int enough = kWidth / 2 * kHeight / 3 / 12;
        EXPECT_GT(c.left ? left : right, enough);
        EXPECT_EQ(c.left ? right : left, 0);
        Write(*picture, c.picture);
    }
}

} // namespace
