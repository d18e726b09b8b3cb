// SceneBackground: what a scene shows behind its objects in camera views and
// renderings: an image stretched over the camera's view, a panorama (an image
// on a sphere segment) or a cube map, each drawn through Draw3D with its own
// materials, one for the GL drawer and one for the software drawers.
#pragma once

#include "foundation/Math3D.h"

#include <memory>
#include <string>

class Draw3D;
class MaterialProperties;
class TBBitmap24;
class TextureObject;

// What the background needs of the camera it is drawn for.
struct BackgroundCamera {
    Point3 position;          // world position
    Quaternion orientation;   // world orientation; the camera looks along its +Z row
    float scale = 1.0f;
    float fieldOfView = 60.0f;  // degrees
    float imageAspect = 0.75f;  // rendered image height / width
};

class SceneBackground {
public:
    static constexpr int kColumns = 72;  // panorama grid cells across
    static constexpr int kRows = 36;     // and up

    SceneBackground();
    ~SceneBackground();
    SceneBackground(const SceneBackground&) = delete;
    SceneBackground& operator=(const SceneBackground&) = delete;

    void SetImageName(const char* name);
    void SetCubeMapName(const char* name);
    // Installs the image (taken; null removes it) as the texture "Background Image".
    void SetImage(std::unique_ptr<TBBitmap24> image);
    // The current project's texture of the cube-map name when it is a cube map.
    void ResolveCubeMap();
    // Draws the mode that is set (image before panorama before cube map).
    void Draw(Draw3D* drawer, const BackgroundCamera& camera);

    // Grid point (i, j) of the panorama around position, and its v coordinate.
    Point3 PanoramaPoint(const Point3& position, int i, int j) const;
    float PanoramaV(int j) const;

    float longitudeMin = -90.0f, longitudeMax = 90.0f;
    float latitudeMin = -30.0f, latitudeMax = 30.0f;
    std::string imageFile;
    std::string cubeMapName;
    std::unique_ptr<TextureObject> imageTexture;
    TextureObject* cubeMapTexture = nullptr;  // not owned
    std::unique_ptr<MaterialProperties> viewMaterial;
    std::unique_ptr<MaterialProperties> renderMaterial;
    bool image = false;
    bool panorama = false;
    bool cubeMap = false;
    bool cubeMapPending = false;
    bool lambert = false;

private:
    // The texture into the view material's diffuse and the render material's
    // emissive channel under the name; null clears both channels' textures.
    void InstallTexture(TextureObject* texture, const char* name);
    void DrawImagePolygon(Draw3D* drawer, const BackgroundCamera& camera);
    void DrawPanorama(Draw3D* drawer, const BackgroundCamera& camera);
    void DrawCube(Draw3D* drawer, const BackgroundCamera& camera);
};
