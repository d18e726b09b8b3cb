// The texture selector ("GetTexture") and the cube-map face dialog
// ("EditEnvironmentMapFiles").
//
// The selector lists the current project's textures, shows the facts and a
// small picture of the one picked, loads new textures from image files,
// replaces a texture's image, deletes, renames (on OK) and inverts textures.
// Everything but the rename reaches the project at once; Cancel takes
// nothing back. In environment-map mode new textures are cube maps made
// through the face dialog, which takes six square face images of one size and
// finds the other five faces of a set by their file names.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class MaterialProperties;
class Project;
class ProjectTexture;
class TBBitmap24;
class TextureObject;
struct TextureChannel;

// The three face-naming schemes ("xpos", "posx", "right" for face 0 ...):
// the ending of a face's file name (without extension) in a scheme.
constexpr int kFaceSchemeCount = 3;
const char* FaceNameEnding(int scheme, int face);
// The first scheme whose ending for the face is shorter than the name and
// ends it; -1 when none does.
int MatchFaceScheme(const std::string& name, int face);
// The cube map's name for a face file's name: without the scheme's ending,
// and without a "_" left before it when something remains before that.
std::string CubeMapNameFromFace(const std::string& name, int scheme, int face);

// The selector's row text: a cube map's name followed by ":(cube-map)", any
// other texture's name.
std::string TextureListText(const ProjectTexture& texture);
// The project's texture of a row text (":(cube-map)" taken off), or null.
ProjectTexture* TextureOfListText(const Project& project, const std::string& text);
// The project's entry of a texture, or null.
ProjectTexture* ListedTexture(const Project& project, const TextureObject* texture);
// The built-in texture, which cannot be deleted or reloaded.
bool IsBuiltInTexture(const ProjectTexture& texture);

// Resolves against the current project's textures (none without a project):
// a channel, or every channel of a surface. A copy of a surface holds its
// textures by pointer, so it is resolved again after the selector ran: the
// user may have deleted one there.
void ResolveChannelTexture(TextureChannel* channel);
void ResolveSurfaceTextures(MaterialProperties* surface);

// A small picture of a texture: face 0 scaled into 64 by 64 pixels, or a
// cube map's six faces unfolded as a cross in 64 by 48 (16 pixels a face).
// Always 24 bits.
std::unique_ptr<TBBitmap24> RenderTexturePreview(const TextureObject& texture);

// Draws an image into a dialog's owner-drawn area with its lower-left corner
// at (x, y) of the dialog's client area, y counted up from the bottom; the
// rest of the area is cleared in the face colour. Nothing when the area is
// not shown.
void DrawDialogPreview(const BaseDialog& dialog, int area, const TBBitmap24* image, int x, int y);

class GetTextureDialog : public BaseDialog {
public:
    static constexpr int kList = 1021;
    static constexpr int kPreviewArea = 1099;
    // Where the preview's lower-left corner lies in the client area.
    static constexpr int kPreviewX = 161, kPreviewY = 144;

    GetTextureDialog(Project* project, bool envMode, bool invert);
    int32_t HandleEvent(WinEvent* event) override;

    // " --- None ---" and the row texts of the project's textures.
    void FillList() const;
    // The selected row's texture into choice (null for none); false without
    // a selected row or when the row names no texture.
    bool ReadChoice();
    // The fields of the choice; the preview is drawn when asked.
    void ShowChoice(bool draw);
    void DrawPreview() const;
    void LoadTexture();
    void ReloadChoice();
    void DeleteChoice();

    Project* project = nullptr;
    ProjectTexture* choice = nullptr;
    bool envMode = false;
    bool invert = false;
    std::unique_ptr<TBBitmap24> preview;  // of the choice
    std::string typedName;  // the name field as OK read it
};

// 1 OK, 2 Cancel, 0 when no further dialog can be opened. *texture receives
// the last choice (null for " --- None ---"); callers use it after OK only.
// The texture passed in is not preselected: only its invert flag is shown.
int RunGetTextureDialog(TextureObject** texture, bool envMode);

class EditEnvironmentMapFilesDialog : public BaseDialog {
public:
    // Face f has the button 1088 + f and the file field 1000 + f.
    static constexpr int kFirstFaceButton = 1088;
    static constexpr int kFirstFaceField = 1000;

    EditEnvironmentMapFilesDialog(Project* project, ProjectTexture* texture);
    int32_t HandleEvent(WinEvent* event) override;
    void ShowFields();
    // Asks for the face's image file, then looks for the rest of its set.
    void PickFace(int face);
    // Checks the image (square, and the size of the faces before) and puts it
    // at the face, making the cube map on the first one; false after a
    // message, the image deleted.
    bool AddFaceImage(std::unique_ptr<TBBitmap24> image, const std::string& path, const std::string& name,
                      int face);

    Project* project = nullptr;
    ProjectTexture* texture = nullptr;
    int32_t faceWidth = 0, faceHeight = 0;
};

// On OK *texture receives the cube map (made on the first face image when it
// was null). A cube map made here stays in the project whatever the result.
// A texture that is not a cube map is refused (Cancel, nothing shown).
int RunEditEnvironmentMapFilesDialog(Project* project, TextureObject** texture);
