/*
 * Draws a scene's background around the camera as a flat picture, a panorama or a cube, in that
 * order of preference. The picture's texture is owned here, while the cube map is borrowed from
 * the current project's texture list and looked up when a draw needs it. Draw puts the chosen
 * texture into the materials, picks the material for the kind of drawer, sets the drawing state,
 * and hands over to one of three shape methods, which rely on that state. Each shape is placed
 * from the camera's position, so it moves along with the camera.
 */
#include "model/SceneBackground.h"

#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"

#include <cmath>

namespace {

constexpr int kViewChannel = CHANNEL_DIFFUSE;
constexpr int kRenderChannel = CHANNEL_EMISSIVE;

void ClearInherit(MaterialProperties& m)
{
    m.inherit[INHERIT_ALPHA] = false;
    m.inherit[INHERIT_AMBIENT_FACTOR] = false;
    m.inherit[INHERIT_DIFFUSE_FACTOR] = false;
    m.inherit[INHERIT_SPECULAR_FACTOR] = false;
    m.inherit[INHERIT_EMISSIVE_FACTOR] = false;
}

void SetChannelTexture(MaterialProperties& m, int n, TextureObject* texture, const char* name)
{
    // The channel only borrows the texture, so whoever owns it must clear the channel before
    // destroying it. Clearing leaves the channel's name and inUse as they were.
    TextureChannel& channel = m.channels[n];
    channel.texture = texture;
    if (texture) {
        const TBBitmap24* face = texture->GetImage(0);
        // Alpha counts only when the channel's mode asks for it and the first face has 32 bits per
        // pixel; a texture without that image gets none.
        channel.textureAlpha = channel.alphaMode == ALPHA_FINAL && face && face->bitsPerPixel == 32;
        channel.textureName = name;
        channel.inUse = true;
    } else {
        channel.textureAlpha = false;
    }
    m.UpdateTransparency();
}

// Corners of the cube faces by their signs of x, y, z (0 minus, 1 plus).
constexpr int kCubeFaces[6][4][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
};

} // namespace

SceneBackground::SceneBackground()
    : viewMaterial(std::make_unique<MaterialProperties>()), renderMaterial(std::make_unique<MaterialProperties>())
{
    // Two materials carry the same background for two kinds of drawer: this one through the
    // diffuse channel with only the ambient factor on, the other through the emissive channel with
    // only the emissive factor on.
    MaterialProperties& v = *viewMaterial;
    v.diffuseColor = {255, 0, 255, 255};
    v.ambientFactor = 1.0f;
    v.diffuseFactor = v.specularFactor = v.emissiveFactor = 0.0f;
    ClearInherit(v);
    v.channels[kViewChannel].blendMode = BLEND_DECAL;

    MaterialProperties& r = *renderMaterial;
    r.diffuseColor = {255, 255, 0, 255};
    r.emissiveFactor = 1.0f;
    r.ambientFactor = r.diffuseFactor = r.specularFactor = 0.0f;
    ClearInherit(r);
    r.channels[kRenderChannel].blendMode = BLEND_DECAL;
}

SceneBackground::~SceneBackground() = default;

void SceneBackground::SetImageName(const char* name)
{
    imageFile = name ? name : "";
}

void SceneBackground::SetCubeMapName(const char* name)
{
    cubeMapName = name ? name : "";
}

void SceneBackground::InstallTexture(TextureObject* texture, const char* name)
{
    // Both materials get the texture, so Draw can pick either one without further setup.
    SetChannelTexture(*viewMaterial, kViewChannel, texture, name);
    SetChannelTexture(*renderMaterial, kRenderChannel, texture, name);
}

void SceneBackground::SetImage(std::unique_ptr<TBBitmap24> picture)
{
    // The channels never point at a texture that is gone.
    InstallTexture(nullptr, nullptr);
    imageTexture.reset();
    // A null picture thus removes the background image.
    if (!picture) return;
    // The picture moves into the texture object, which this background owns; the channels get only
    // a plain pointer to it.
    imageTexture = std::make_unique<TextureObject>("Background Image", std::move(picture));
    InstallTexture(imageTexture.get(), "Background Image");
}

void SceneBackground::ResolveCubeMap()
{
    // Cleared before the lookup, so a name that is not found is not searched for again at each
    // draw.
    cubeMapPending = false;
    cubeMapTexture = nullptr;
    if (!CurrentProject || cubeMapName.empty()) return;
    auto* listed = static_cast<ProjectTexture*>(CurrentProject->textures.Find(cubeMapName.c_str()));
    // A listed texture that is not a cube map is ignored. The pointer is good only as long as the
    // project keeps that texture.
    if (listed && listed->IsCubeMap()) cubeMapTexture = listed->texture.get();
}

Point3 SceneBackground::PanoramaPoint(const Point3& p, int i, int j) const
{
    // On a full circle the last column reuses the first one's angle, since rounding could
    // otherwise leave a crack between the two edges.
    if (i == kColumns && longitudeMax - longitudeMin >= 359.999f) i = 0;  // the seam closes exactly
    // Longitude 0 lies towards -z and 90 towards +x, latitude 90 straight up. Longitude 90 at
    // latitude 0 gives the camera position plus 1000 in x.
    const double lon = (longitudeMin + i * (double(longitudeMax) - longitudeMin) / kColumns) * kDegreesToRadians;
    const double lat = (latitudeMin + j * (double(latitudeMax) - latitudeMin) / kRows) * kDegreesToRadians;
    return {float(p.x + 1000.0 * std::cos(lat) * std::sin(lon)), float(p.y + 1000.0 * std::sin(lat)),
            float(p.z - 1000.0 * std::cos(lat) * std::cos(lon))};
}

float SceneBackground::PanoramaV(int j) const
{
    const double f = double(j) / kRows;
    // With lambert on, rows are spaced by the sine of the latitude instead of evenly: a quarter of
    // the way up, v is 0.5 + 0.5 * sin(-45 degrees) = 0.146 instead of 0.25. Both ways give 0, 0.5
    // and 1 at the bottom, middle and top.
    return lambert ? float(0.5 + 0.5 * std::sin(M_PI * (f - 0.5))) : float(f);
}

void SceneBackground::Draw(Draw3D* drawer, const BackgroundCamera& camera)
{
    if (!drawer || !(image || panorama || cubeMap)) return;
    if (image)
        InstallTexture(imageTexture.get(), "Background Image");
    else if (!panorama && cubeMap) {
        if (cubeMapPending) ResolveCubeMap();
        InstallTexture(cubeMapTexture, "CubeMap Background");
    } else if (!panorama)
        InstallTexture(nullptr, nullptr);

    drawer->SetMaterialBoth(drawer->IsSoftDrawer() ? renderMaterial.get() : viewMaterial.get());
    drawer->SetLighting(false);
    drawer->SelectTextureUnit(0);
    // The image and the panorama share this picture. DrawCube sets its own mode, and its own
    // texture if it has one, so this binding does not matter there.
    drawer->SetTextureUnitMode(imageTexture ? 1 : 0);
    drawer->BindTexture(imageTexture ? imageTexture->NameForDrawing() : 0);
    // The background leaves no depth behind, so scene geometry drawn later is not hidden by it.
    drawer->SetDepthWrite(false);
    drawer->SetBackgroundFlag(true);
    drawer->SetColourRGBA(255, 255, 255, 255);
    drawer->SetBlend(false);

    if (image)
        DrawImagePolygon(drawer, camera);
    else if (panorama)
        DrawPanorama(drawer, camera);
    else
        DrawCube(drawer, camera);

    // These go back to fixed values, not to what the caller had. The material, colour and blending
    // stay as set above, so later drawing must set its own.
    drawer->SetLighting(true);
    drawer->SetTextureUnitMode(0);
    drawer->SetDepthWrite(true);
    drawer->SetBackgroundFlag(false);
}

void SceneBackground::DrawImagePolygon(Draw3D* drawer, const BackgroundCamera& camera)
{
    Float4x4 r;
    camera.orientation.ToMatrix(r);
    const float s = camera.scale;
    const Point3 x{r.m[0] * s, r.m[1] * s, r.m[2] * s};
    const Point3 y{r.m[4] * s, r.m[5] * s, r.m[6] * s};
    const Point3 z{r.m[8] * s, r.m[9] * s, r.m[10] * s};
    const Draw3D::State& state = drawer->GetState();
    // Halfway between the near and far distances keeps the polygon clear of both clipping planes.
    // The drawer must already hold the view's perspective data.
    const float d = (state.perspectiveNear + state.perspectiveFar) / 2.0f;
    // The field of view is the full horizontal angle in degrees: 90 gives a half width equal to d.
    // The image aspect is height over width, so 0.75 makes the half height three quarters of that.
    const float hw = d * float(std::tan(camera.fieldOfView * kDegreesToRadians / 2.0));
    const float hh = hw * camera.imageAspect;
    const Point3& p = camera.position;
    const Point3 centre = p + z * d;
    drawer->Begin(DRAW_POLYGON);
    // Seen along +z with y up, +x lies to the left, so u runs against x to keep the picture from
    // being mirrored.
    drawer->TexCoord2(1, 0);
    Point3 c = centre - x * hw - y * hh;
    drawer->VertexV(&c);
    drawer->TexCoord2(0, 0);
    c = centre + x * hw - y * hh;
    drawer->VertexV(&c);
    drawer->TexCoord2(0, 1);
    c = centre + x * hw + y * hh;
    drawer->VertexV(&c);
    drawer->TexCoord2(1, 1);
    c = centre - x * hw + y * hh;
    drawer->VertexV(&c);
    drawer->End();
}

void SceneBackground::DrawPanorama(Draw3D* drawer, const BackgroundCamera& camera)
{
    const Point3& p = camera.position;
    for (int i = 0; i < kColumns; i++) {
        // The picture's full width is spread over the longitude range, whatever its extent: a 180
        // degree panorama still runs from u = 0 to 1.
        const float u0 = float(i) / kColumns, u1 = float(i + 1) / kColumns;
        for (int j = 0; j < kRows; j++) {
            const float v0 = PanoramaV(j), v1 = PanoramaV(j + 1);
            const Point3 corners[4] = {PanoramaPoint(p, i, j), PanoramaPoint(p, i, j + 1),
                                       PanoramaPoint(p, i + 1, j + 1), PanoramaPoint(p, i + 1, j)};
            // Listed in the same order as the corners above; the two must be changed together.
            const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            drawer->Begin(DRAW_POLYGON);
            for (int k = 0; k < 4; k++) {
                drawer->TexCoord2(uv[k][0], uv[k][1]);
                drawer->VertexV(&corners[k]);
            }
            drawer->End();
        }
    }
}

void SceneBackground::DrawCube(Draw3D* drawer, const BackgroundCamera& camera)
{
    const Point3& q = camera.position;
    auto corner = [&](const int* signs) {
        return Point3{q.x + (signs[0] ? 500.0f : -500.0f), q.y + (signs[1] ? 500.0f : -500.0f),
                      q.z + (signs[2] ? 500.0f : -500.0f)};
    };
    if (cubeMapTexture) {
        drawer->SelectTextureUnit(0);
        drawer->SetTextureUnitMode(2);
        // Replaces the picture Draw bound to this unit.
        drawer->BindTexture(cubeMapTexture->glName);
        for (const auto& face : kCubeFaces) {
            drawer->Begin(DRAW_POLYGON);
            for (const auto& signs : face) {
                // The texture coordinate is the direction from the cube's centre to the corner, so
                // the lookup does not depend on the cube's size.
                drawer->TexCoord3(signs[0] ? 1.0f : -1.0f, signs[1] ? 1.0f : -1.0f, signs[2] ? 1.0f : -1.0f);
                const Point3 c = corner(signs);
                drawer->VertexV(&c);
            }
            drawer->End();
        }
        return;
    }
    // Without a cube map only the outline shows where it would be.
    drawer->SetTextureUnitMode(0);
    for (const auto& face : kCubeFaces) {
        Point3 c = corner(face[0]);
        drawer->MoveToV(&c);
        // Runs to 4 so that the last line returns to corner 0 and closes the outline.
        for (int k = 1; k <= 4; k++) {
            c = corner(face[k % 4]);
            drawer->LineToV(&c);
        }
    }
}
