/*
 * Checks what a scene background draws in its image, panorama and cube map modes. Most tests draw
 * into a recording drawer and compare the logged vertices, texture coordinates and state with
 * values worked out by hand. The last two draw into a bitmap through the GDI drawer and count or
 * scan pixels, which also covers projection and clipping to the picture. A mode flag has to be set
 * before Draw, and the cube map is looked up by name among the current project's textures.
 */
#include "draw/soft/Draw3DGDI.h"
#include "draw/DrawerRoles.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/ProjectTexture.h"
#include "model/SceneBackground.h"
#include "render/Renderer.h"
#include "support/RecordingDrawer.h"
#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds on the project fixture because the cube map lookup needs a current project, which the
// fixture closes after the test.
class Background : public ProjectTest {
protected:
    // The vertices and texture coordinates of the polygons drawn, in order.
    std::vector<std::vector<double>> Vertices() const
    {
        std::vector<std::vector<double>> out;
        for (const DrawCall& c : drawer.calls)
            if (c.name == "VertexV") out.push_back(c.args);
        return out;
    }
    // The name selects the kind of coordinate: "TexCoord2" for the flat image, "TexCoord3" for the
    // cube map.
    std::vector<std::vector<double>> TexCoords(const char* name) const
    {
        std::vector<std::vector<double>> out;
        for (const DrawCall& c : drawer.calls)
            if (c.name == name) out.push_back(c.args);
        return out;
    }

    SceneBackground background;
    BackgroundCamera camera;
    RecordingDrawer drawer;
};

void ExpectPoint(const std::vector<double>& got, double x, double y, double z, double tolerance = 1e-2)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_GE(got.size(), 3u);
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

} // namespace

TEST_F(Background, NoModeDrawsNothing)
{
    // Having an image is not enough: no mode flag is set, so nothing may be drawn.
    background.SetImage(std::make_unique<TBBitmap24>(4, 4));
    background.Draw(&drawer, camera);
    EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(Background, MaterialsStartAsTheirOwnColoursAndTakeTheImage)
{
    EXPECT_EQ(background.viewMaterial->diffuseColor, (ColorRGBA{255, 0, 255, 255}));
    EXPECT_EQ(background.renderMaterial->diffuseColor, (ColorRGBA{255, 255, 0, 255}));
    EXPECT_FLOAT_EQ(background.viewMaterial->ambientFactor, 1.0f);
    EXPECT_FLOAT_EQ(background.renderMaterial->emissiveFactor, 1.0f);
    EXPECT_FALSE(background.renderMaterial->inherit[INHERIT_ALPHA]);

    // Set before SetImage, so that the alpha mode and the image's depth are both known when
    // textureAlpha is decided. The view material's channel is left alone and stays false.
    background.renderMaterial->channels[CHANNEL_EMISSIVE].alphaMode = ALPHA_FINAL;
    background.SetImage(std::make_unique<TBBitmap24>(4, 4, nullptr, 32));
    // These are references, so the checks after SetImage(nullptr) see the channels as they are
    // then.
    const TextureChannel& view = background.viewMaterial->channels[CHANNEL_DIFFUSE];
    const TextureChannel& render = background.renderMaterial->channels[CHANNEL_EMISSIVE];
    ASSERT_NE(background.imageTexture, nullptr);
    EXPECT_EQ(background.imageTexture->name, "Background Image");
    EXPECT_EQ(view.texture, background.imageTexture.get());
    EXPECT_EQ(render.texture, background.imageTexture.get());
    EXPECT_EQ(view.textureName, "Background Image");
    EXPECT_TRUE(view.inUse);
    EXPECT_FALSE(view.textureAlpha);
    EXPECT_TRUE(render.textureAlpha);  // final alpha mode with a 32-bit image

    // The background owns the texture and the channels only point to it, so dropping the image
    // must clear those pointers too.
    background.SetImage(nullptr);
    EXPECT_EQ(background.imageTexture, nullptr);
    EXPECT_EQ(view.texture, nullptr);
    EXPECT_FALSE(render.textureAlpha);
    EXPECT_EQ(view.textureName, "Background Image");  // the name stays
}

TEST_F(Background, AnImageSpansTheCamerasViewAtTheMiddleDistance)
{
    background.image = true;
    background.SetImage(std::make_unique<TBBitmap24>(4, 4));
    camera.position = {10, 20, 30};
    camera.fieldOfView = 60.0f;
    // The aspect is height over width, here 0.75, so it scales the half width down to the half
    // height.
    camera.imageAspect = 480.0f / 640.0f;
    drawer.soft = true;
    background.Draw(&drawer, camera);

    // Half of the 60 degree field spans the half width: 5005 * tan 30 = 2889.6, and the half
    // height is 0.75 of that, about 2167.2. The plane stands 5005 in front of the camera along +z.
    const double hw = 5005.0 * std::tan(30.0 * M_PI / 180.0), hh = hw * 0.75;
    EXPECT_NEAR(hw, 2889.6, 0.1);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    ExpectPoint(v[0], 10 - hw, 20 - hh, 30 + 5005);
    ExpectPoint(v[1], 10 + hw, 20 - hh, 30 + 5005);
    ExpectPoint(v[2], 10 + hw, 20 + hh, 30 + 5005);
    ExpectPoint(v[3], 10 - hw, 20 + hh, 30 + 5005);
    // The first coordinate falls from 1 to 0 as x rises. Looking along +z with y up, +x is on the
    // left, so without this the image would appear mirrored.
    EXPECT_EQ(TexCoords("TexCoord2"),
              (std::vector<std::vector<double>>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(drawer.Calls("Begin").front().args[0], DRAW_POLYGON);

    // The software drawers get the render material; the drawer's state is
    // restored afterwards.
    EXPECT_EQ(drawer.Calls("SetMaterialBoth").front().pointer, background.renderMaterial.get());
    EXPECT_EQ(drawer.Calls("SetTextureUnitMode").front().args[0], 1);
    EXPECT_TRUE(drawer.GetState().depthWrite);
    EXPECT_FALSE(drawer.GetState().background);
    EXPECT_TRUE(drawer.GetState().lighting);

    // The check below reads the first recorded call, which would otherwise still be the one from
    // the software pass.
    drawer.ClearCalls();
    drawer.soft = false;
    background.Draw(&drawer, camera);
    EXPECT_EQ(drawer.Calls("SetMaterialBoth").front().pointer, background.viewMaterial.get());
}

TEST_F(Background, APanoramaIsAGridOnASphereAroundTheCamera)
{
    background.panorama = true;
    camera.position = {1, 2, 3};
    background.Draw(&drawer, camera);
    // One polygon per grid cell: 72 * 36 = 2592 polygons, with four vertices each.
    EXPECT_EQ(drawer.Count("Begin"), 72 * 36);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 72u * 36 * 4);
    // Column 0 at longitude -90, row 0 at latitude -30.
    const double c = std::cos(30.0 * M_PI / 180.0);
    // The radius is 1000, so the offset is -1000 * cos 30 = -866 in x and -1000 * sin 30 = -500 in
    // y. Longitude -90 points along -x and leaves z at the camera's 3.
    ExpectPoint(v[0], 1 - 1000 * c, 2 - 500, 3);

    // A full circle closes its seam exactly; half a circle does not.
    background.longitudeMin = -180.0f;
    background.longitudeMax = 180.0f;
    for (int j = 0; j <= 36; j += 12) {
        // Columns are bounded by 0 to 72, so 0 and 72 are the two sides of the seam. They are
        // compared exactly because the sines of -180 and 180 degrees can differ by rounding, which
        // would leave a crack.
        const Point3 a = background.PanoramaPoint(camera.position, 0, j), b = background.PanoramaPoint(camera.position, 72, j);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << j;
    }
    background.longitudeMin = -90.0f;
    background.longitudeMax = 90.0f;
    // Row 18 is the middle one, at latitude 0, and longitude 90 points along +x, giving 1 + 1000 =
    // 1001.
    const Point3 east = background.PanoramaPoint(camera.position, 72, 18);
    EXPECT_NEAR(east.x, 1001.0f, 1e-3);
    EXPECT_NEAR(east.z, 3.0f, 1e-3);
}

TEST_F(Background, LambertRowsCrowdTowardsThePoles)
{
    // Without lambert the rows are evenly spaced: 9 / 36 = 0.25.
    EXPECT_FLOAT_EQ(background.PanoramaV(9), 0.25f);
    background.lambert = true;
    EXPECT_FLOAT_EQ(background.PanoramaV(18), 0.5f);
    EXPECT_FLOAT_EQ(background.PanoramaV(0), 0.0f);
    EXPECT_NEAR(background.PanoramaV(36), 1.0f, 1e-6);
    // With lambert the ends and the middle keep their values, but the first step must be smaller
    // than the one at the equator.
    EXPECT_LT(background.PanoramaV(1) - background.PanoramaV(0), background.PanoramaV(19) - background.PanoramaV(18));
}

TEST_F(Background, ACubeMapNeedsACubeTextureOrShowsItsOutline)
{
    Project* project = NewUntitledProject();
    SetCurrentProject(project);
    project->textures.Insert(new ProjectTexture(std::make_unique<TextureObject>("plain", std::make_unique<TBBitmap24>(2, 2))));
    // Both textures have the same size; only the extra constructor argument makes this one usable
    // as a cube map.
    project->textures.Insert(new ProjectTexture(std::make_unique<TextureObject>("sky", std::make_unique<TBBitmap24>(2, 2), 0)));

    background.cubeMap = true;
    background.cubeMapPending = true;
    background.SetCubeMapName("plain");
    background.Draw(&drawer, camera);
    // The request is cleared even though the lookup failed, so a bad name is not looked up again
    // at each Draw.
    EXPECT_FALSE(background.cubeMapPending);
    EXPECT_EQ(background.cubeMapTexture, nullptr);
    EXPECT_EQ(drawer.Count("Begin"), 0);
    // The outline takes one move and four lines per face: 6 moves and 6 * 4 = 24 lines, with
    // shared edges drawn twice.
    EXPECT_EQ(drawer.Count("MoveToV"), 6);
    EXPECT_EQ(drawer.Count("LineToV"), 24);

    drawer.ClearCalls();
    background.SetCubeMapName("sky");
    // The first Draw cleared the flag, so it is set again to have the new name looked up.
    background.cubeMapPending = true;
    background.Draw(&drawer, camera);
    ASSERT_NE(background.cubeMapTexture, nullptr);
    EXPECT_EQ(background.viewMaterial->channels[CHANNEL_DIFFUSE].textureName, "CubeMap Background");
    EXPECT_EQ(drawer.Count("Begin"), 6);
    const auto coords = TexCoords("TexCoord3");
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 24u);
    ASSERT_EQ(coords.size(), 24u);
    // Each corner carries the signs of its offset from the camera.
    for (size_t k = 0; k < v.size(); k++)
        for (int axis = 0; axis < 3; axis++) EXPECT_EQ(coords[k][axis], v[k][axis] / 500.0) << k;
    // The camera is at the origin and the cube reaches 500 each way, so dividing a vertex by 500
    // gives exactly -1 or 1 without subtracting the camera.
    ExpectPoint(v[0], -500, -500, -500);
    ExpectPoint(v[3], -500, 500, -500);
}

TEST_F(Background, TheCubeOutlineIsDrawnPixelByPixelThroughTheGdiDrawer)
{
    // An orthographic view down -z, 0.04 pixels per unit about (50, 40): the
    // cube's outline is the square 30..70 by 20..60.
    int32_t height = 80;
    Draw3DGDI gdi(&height);
    TBBitmap24 picture(100, 80);
    gdi.SetViewport(0, 0, 99, 79);
    ASSERT_NE(gdi.BeginImage(&picture), nullptr);
    Float4x4 screen;
    // The cube's sides at -500 and 500 become -20 and 20 pixels. With the offsets below they land
    // at 30.5 and 70.5 across and 20.5 and 60.5 down, which truncate to 30, 70, 20 and 60.
    screen.m[0] = screen.m[5] = 0.04f;
    screen.m[12] = 50.5f;  // half a pixel so that truncation lands on whole pixels
    screen.m[13] = 40.5f;
    gdi.SetScreenMatrix(screen);
    gdi.SetViewMatrix(Float4x4{});
    background.cubeMap = true;
    background.Draw(&gdi, camera);
    gdi.EndImage();

    // The mask drops the top byte, so only the colour is compared.
    auto white = [&](int x, int y) { return (picture.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    // Stops before column 70 because the vertical loop, which includes both ends, covers that
    // corner.
    for (int x = 30; x < 70; x++) {
        EXPECT_TRUE(white(x, 20)) << x;
        EXPECT_TRUE(white(x, 60)) << x;
    }
    for (int y = 20; y <= 60; y++) {
        EXPECT_TRUE(white(30, y)) << y;
        EXPECT_TRUE(white(70, y)) << y;
    }
    int count = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 100; x++) count += white(x, y);
    // Two rows and two columns of 41 pixels share four corners: 4 * 41 - 4 = 160. The near and far
    // faces fall on the same square because the view has no perspective.
    EXPECT_EQ(count, 160);  // the square's outline and nothing else
    EXPECT_FALSE(white(50, 40));
}

TEST_F(Background, AnImageBackgroundFillsTheCamerasShareOfARenderedView)
{
    // A 90 degree view along +z (the camera's way) rendered 100 by 75 by the
    // GDI drawer's own engine; a 60 degree camera's image covers the middle.
    int32_t height = 75;
    Draw3DGDI gdi(&height);
    TBBitmap24 picture(100, 75);
    ASSERT_NE(gdi.BeginImage(&picture), nullptr);
    gdi.CreateRenderers();
    Float4x4 turned;  // half a turn about y: world +z is the eye's -z
    turned.m[0] = turned.m[10] = -1.0f;
    gdi.SetViewMatrix(turned);
    gdi.SetFieldOfView(90.0);
    FrameView pane;
    pane.x1 = 100, pane.y1 = 75, pane.scale = 1.0f, pane.perspective = true;
    gdi.BeginFrame(&pane);
    background.image = true;
    background.SetImage(std::make_unique<TBBitmap24>(4, 4));
    camera.fieldOfView = 60.0f;
    background.Draw(&gdi, camera);
    gdi.EndFrame();
    gdi.EndImage();
    // The drawer lets go of its engine before the renderers are deleted, so it holds no pointer to
    // a deleted one.
    gdi.SetEngine(nullptr);
    DeleteAllRenderers();

    // Half the width times tan 30 / tan 45 about the centre: x 21.1..78.9,
    // pixel centres 21..78; the height likewise, through the view's aspect
    // 76 / 101: y 15.9..59.1, rows 16..58.
    auto lit = [&](int x, int y) { return (picture.GetPixel(x, y) & 0xFFFFFF) != 0; };
    // A pixel is lit when its centre is inside the span: 21.5 is past 21.1 but 20.5 is not, and
    // 78.5 is still below 78.9. Comparing both ways catches a background that is too large as well
    // as one that is too small.
    for (int x = 0; x < 100; x++) EXPECT_EQ(lit(x, 37), x >= 21 && x <= 78) << x;
    for (int y = 0; y < 75; y++) EXPECT_EQ(lit(50, y), y >= 16 && y <= 58) << y;
}
