/*
 * Checks an image component from creation through mesh building, scaling, bounds, drawing, cloning
 * and its property dialog. The tests set the component's public fields directly, call one
 * operation and look at the fields, mesh or material it leaves behind. Material settings are read
 * after RebuildIfNeeded, which carries the component's alpha and transparency into the material's
 * front properties. Drawing goes to recording drawers, so calls are counted and no pixels are
 * compared. Grid settings, the dialog responder and the clay material are global state that has to
 * be put back after use.
 */
#include "model/ImageCom.h"

#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "model/EditingSettings.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/TextureObject.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ImageComponent : public ComponentTest {
protected:
    void TearDown() override
    {
        // A responder may capture a test's locals by reference, so it must not outlive the test
        // body.
        SetDialogResponder({});
        GridSnap = false;
        GridSpacing = 1.0f;
        ComponentTest::TearDown();
    }
};

// A drawer with two textured passes that notes whether its lights were
// switched off and which clay setting each material was applied under.
class ImageDrawer : public RecordingDrawer {
public:
    int GetPassCount(int shadingMode) override { return shadingMode == 2 ? 2 : 1; }
    void SwitchOffLights() override { lightsOff++; }
    void ApplyMaterial(const Material* material) override
    {
        // Noted before the base class records the call, so the value is the clay setting at the
        // moment of applying. Null materials add no entry, and a missing pass counts as no clay.
        if (material) appliedUnderClay.push_back(GetPass() && GetPass()->clay);
        RecordingDrawer::ApplyMaterial(material);
    }

    int lightsOff = 0;
    std::vector<bool> appliedUnderClay;
};

TEST_F(ImageComponent, NewImage)
{
    ImageCom image;
    EXPECT_EQ(image.kind, SHAPE_IMAGE);
    EXPECT_STREQ(image.GetClassName(), "ImageCom");
    EXPECT_STREQ(image.GetKindName(), "image");
    EXPECT_EQ(image.width, 100.0f);
    EXPECT_EQ(image.height, 75.0f);
    EXPECT_EQ(image.alpha, 1.0f);
    EXPECT_EQ(image.transparent, 0);
    EXPECT_TRUE(image.fileName.empty());
    ASSERT_NE(image.imageMaterial, nullptr);
    EXPECT_EQ(image.imageMaterial->name, "*** Image ***");
    ASSERT_NE(image.texture, nullptr);
    EXPECT_EQ(image.texture->GetImage(0), nullptr);
    EXPECT_EQ(image.material, &defaultMaterial);

    float box[6];
    // A fatal check, because box is uninitialised until the call succeeds.
    ASSERT_TRUE(image.GetMeshBounds(box));
    // Half of 100 by 75 on each side of the origin. The z range has thickness here although the
    // rectangle itself is flat; GetBoundsUnderMatrix below reports z as 0.
    const float expected[6] = {-50, -37.5f, -2.1875f, 50, 37.5f, 2.1875f};
    for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(box[k], expected[k]) << k;
}

TEST_F(ImageComponent, BuildsOneTexturedRectangleInTheImageMaterial)
{
    ImageCom image;
    image.width = 4.0f;
    image.height = 2.0f;
    SimpleSolid* mesh = image.RebuildIfNeeded();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(image.rebuild, 0);
    ASSERT_EQ(mesh->materialCount, 2);
    EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
    EXPECT_EQ(mesh->GetMaterialN(1), image.imageMaterial.get());
    ASSERT_EQ(mesh->faceCount, 1);
    // Face materials are indices into the mesh's own list: slot 0 holds the default material and
    // slot 1 the picture's.
    EXPECT_EQ(mesh->GetFaceMaterial(0), 1);
    EXPECT_TRUE(mesh->GetFaceFlags(0) & FACE_HAS_TEXCOORDS);
    // A 4 by 2 picture centred on the origin in the z = 0 plane, starting at the lower left and
    // going up first. Texture coordinates take the same order, so (0, 0) belongs to the lower left
    // corner.
    const Point3 corners[4] = {{-2, -1, 0}, {-2, 1, 0}, {2, 1, 0}, {2, -1, 0}};
    const Point2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; k++) {
        Point3 p;
        Point2 uv;
        mesh->GetPoint(mesh->GetFacePoint(0, k), p);
        mesh->GetTexCoord(mesh->GetFaceCornerTexCoord(0, k), uv);
        EXPECT_EQ(p, corners[k]) << k;
        EXPECT_EQ(uv, uvs[k]) << k;
    }
    for (int e = 1; e < mesh->edgeCount; e++) EXPECT_EQ(mesh->edges[e].flags & EDGE_KIND, 0u) << e;
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(ImageComponent, TransparencyFollowsTheImagesAlpha)
{
    struct Case {
        uint8_t transparent;
        int bits;  // 0: no image
        int32_t alphaMode;
        bool textureAlpha;
    };
    // The transparent flag alone selects ALPHA_FINAL, with or without an image. The texture's own
    // alpha is used only if the flag is set and the image has 32 bits.
    const Case cases[] = {
        {0, 32, ALPHA_NONE, false}, {1, 32, ALPHA_FINAL, true}, {1, 24, ALPHA_FINAL, false}, {1, 0, ALPHA_FINAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.transparent) << " " << c.bits);
        ImageCom image;
        image.transparent = c.transparent;
        image.alpha = 0.5f;
        if (c.bits) image.texture->SetImage(std::make_unique<TBBitmap24>(4, 4, nullptr, c.bits), 0);
        image.RebuildIfNeeded();
        const MaterialProperties& front = *image.imageMaterial->front;
        const TextureChannel& channel = front.channels[CHANNEL_DIFFUSE];
        EXPECT_TRUE(channel.inUse);
        EXPECT_EQ(channel.textureName, "NoName");
        EXPECT_EQ(channel.texture, image.texture.get());
        EXPECT_EQ(channel.percent, 100);
        EXPECT_EQ(channel.alphaMode, c.alphaMode);
        EXPECT_EQ(channel.textureAlpha, c.textureAlpha);
        // 0.5 of 255 is 127.5, cut to 127. The component's alpha reaches the material even when
        // transparent is 0.
        EXPECT_EQ(front.GetAlpha(), 127);
    }
}

TEST_F(ImageComponent, ScalingSnapsWidthAndHeightToTheGrid)
{
    GridSnap = true;
    GridSpacing = 10.0f;
    // Each pair is the size before and after. With a spacing of 10, 14 goes down to 10 and the
    // halfway 15 goes up to 20; 3 would round to 0 but is held at one grid step, so a picture
    // cannot collapse.
    const float cases[][2] = {{14, 10}, {15, 20}, {3, 10}};
    for (const auto& c : cases) {
        ImageCom image;
        image.Select();
        image.width = c[0];
        image.height = c[0];
        Float4x4 m;  // the scale is 1: only the snapping acts
        EXPECT_EQ(image.ScaleSelected(m, nullptr), 1);
        EXPECT_EQ(image.width, c[1]) << c[0];
        EXPECT_EQ(image.height, c[1]) << c[0];
        EXPECT_EQ(image.rebuild, 1);
    }

    // The shape transform takes its own factors and does not snap.
    ImageCom image;
    image.Select();
    // Snapping is still on with spacing 10, which would turn 33 into 30. The matrix is the
    // identity, so 100 * 0.33 and 75 * 2 come from the two factors.
    EXPECT_EQ(image.TransformShape(Float4x4{}, 0.33f, 2.0f, 0, nullptr), 1);
    EXPECT_FLOAT_EQ(image.width, 33.0f);
    EXPECT_EQ(image.height, 150.0f);

    image.Deselect();
    EXPECT_EQ(image.ScaleSelected(Float4x4{}, nullptr), 0);
    EXPECT_EQ(image.TransformShape(Float4x4{}, 2, 2, 0, nullptr), 0);
    EXPECT_FLOAT_EQ(image.width, 33.0f);
}

TEST_F(ImageComponent, BoundsUnderAMatrix)
{
    ImageCom image;
    image.Select();
    float box[6];
    // A picture has no elements to select.
    EXPECT_EQ(image.GetBoundsUnderMatrix(box, nullptr, true, true, true), 0);

    Float4x4 m;
    // Element 12 is the x translation: -50 and 50 become -40 and 60.
    m.m[12] = 10.0f;
    ASSERT_EQ(image.GetBoundsUnderMatrix(box, &m, true, true, false), 1);
    const float expected[6] = {-40, -37.5f, 0, 60, 37.5f, 0};
    for (int k = 0; k < 6; k++) EXPECT_EQ(box[k], expected[k]) << k;

    image.Deselect();
    // The component stays deselected from here on. The last call below still returns 1, so with
    // the second flag off selection does not matter.
    EXPECT_EQ(image.GetBoundsUnderMatrix(box, nullptr, false, true, false), 0);
    image.hidden = 1;
    EXPECT_EQ(image.GetBoundsUnderMatrix(box, nullptr, true, false, false), 0);
    // Only the component's own hidden flag counts, not its layer's.
    image.hidden = 0;
    image.layerHidden = 1;
    EXPECT_EQ(image.GetBoundsUnderMatrix(box, nullptr, true, false, false), 1);
}

TEST_F(ImageComponent, UntexturedAndClayViewsStillShowThePicture)
{
    Object object("object01");
    PassContext context;
    context.drawnDocument = &object;
    context.editedDocument = &object;
    context.clay = true;
    Material clay(" -- modeling clay --");
    // The global now points at a local of this test and is cleared at the end. An ASSERT in
    // between would return early and leave it dangling.
    theMeshDisplayMaterials.clay = &clay;
    ImageDrawer drawer;
    drawer.SetupPass(&context, 0, 0);

    ImageCom image;
    image.RebuildIfNeeded();
    image.Draw(&drawer, 0, 0);
    // Drawn shaded, once per textured pass that its material draws in (pass 0).
    EXPECT_EQ(drawer.Count("BeginMesh"), 1);
    EXPECT_EQ(drawer.Count("Begin"), 1);  // the face, not wire lines
    bool imageMaterialUsed = false;
    for (const DrawCall& call : drawer.Calls("ApplyMaterial")) {
        EXPECT_NE(call.pointer, &clay);
        if (call.pointer == image.imageMaterial.get()) imageMaterialUsed = true;
    }
    EXPECT_TRUE(imageMaterialUsed);
    // Draw turns clay off while it applies materials and then restores it, as the next check
    // shows. An empty list would pass this loop, which is why imageMaterialUsed is checked first.
    for (bool underClay : drawer.appliedUnderClay) EXPECT_FALSE(underClay);
    EXPECT_TRUE(context.clay);
    EXPECT_EQ(drawer.lightsOff, 1);

    // Other passes of an untextured view draw nothing.
    drawer.ClearCalls();
    image.Draw(&drawer, 0, 1);
    EXPECT_EQ(drawer.Count("BeginMesh"), 0);
    // ClearCalls leaves this counter alone, so 2 means the second Draw switched the lights off
    // too, before drawing nothing.
    EXPECT_EQ(drawer.lightsOff, 2);
    theMeshDisplayMaterials.clay = nullptr;
}

TEST_F(ImageComponent, DrawPassesComeFromTheImageMaterial)
{
    class MaskDrawer : public RecordingDrawer {
    public:
        // 6 is binary 110, so bits 1 and 2 are set and bit 0 is clear, unlike the mask of 1
        // expected in the other slot.
        int GetMaterialPassMask(const Material* material, int) override { return material ? 6 : 0; }
    } drawer;
    ImageCom image;
    // Passing true fills drawPasses[1] and the material's passMaskB; slot 0 and passMaskA keep 1.
    EXPECT_EQ(image.GetDrawPasses(&drawer, true, 0), 6u);
    EXPECT_EQ(image.drawPasses[1], 6u);
    EXPECT_EQ(image.imageMaterial->passMaskB, 6);
    EXPECT_EQ(image.drawPasses[0], 1u);
    EXPECT_EQ(image.imageMaterial->passMaskA, 1);
}

TEST_F(ImageComponent, CloneMakesItsOwnTextureAndMaterial)
{
    ImageCom image;
    image.SetName("backdrop");
    image.SetImageFileName("front.png");
    image.width = 20.0f;
    image.alpha = 0.25f;
    image.transparent = 1;
    // Clone returns a raw pointer that the caller owns.
    std::unique_ptr<ImageCom> copy(image.Clone());
    ImageCom* c = copy.get();
    EXPECT_STREQ(c->GetName(), "backdrop");
    EXPECT_EQ(c->fileName, "front.png");
    EXPECT_EQ(c->width, 20.0f);
    EXPECT_EQ(c->height, 75.0f);
    EXPECT_EQ(c->alpha, 0.25f);
    EXPECT_EQ(c->transparent, 1);
    // The copy is marked for rebuilding, so its separate material is filled from the copied alpha
    // and transparency at the next RebuildIfNeeded.
    EXPECT_EQ(c->rebuild, 1);
    EXPECT_NE(c->texture.get(), image.texture.get());
    EXPECT_NE(c->imageMaterial.get(), image.imageMaterial.get());
}

TEST_F(ImageComponent, PropertyDialogIsRecordedWhenConfirmed)
{
    ImageCom image;
    UndoList undo;
    const char* shown = nullptr;
    // Plays the user: it changes the component through the subject pointer, then returns the
    // button pressed. Cancel must add no undo entry, so current stays at head.
    SetDialogResponder([&](const char* name, void* subject) {
        shown = name;
        static_cast<ImageCom*>(subject)->width = 50.0f;
        return int(DIALOG_CANCEL);
    });
    EXPECT_EQ(image.EditProperties(&undo), 0);
    EXPECT_STREQ(shown, "EditImage");
    EXPECT_EQ(undo.current, undo.head);

    SetDialogResponder([](const char*, void* subject) {
        static_cast<ImageCom*>(subject)->height = 10.0f;
        return int(DIALOG_OK);
    });
    EXPECT_EQ(image.EditProperties(&undo), 1);
    // Fatal, because without a new entry current is still head and there is no edit to inspect.
    ASSERT_NE(undo.current, undo.head);
    EXPECT_STREQ(undo.current->GetName(), "Edit ImageCom");
    EXPECT_EQ(undo.current->size, 176);
}

} // namespace
