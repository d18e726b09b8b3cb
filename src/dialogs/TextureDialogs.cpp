/*
 * Lets the user pick, load, rename and delete the project's textures and build cube maps face by
 * face. The selector finds a texture by the text of its list row, so writing that text and reading
 * it back must agree. It keeps the chosen texture and a small preview bitmap, which the paint
 * event draws again. In environment mode loading goes through the faces dialog, which can add a
 * texture to the project and fill further faces from files named alike. Edits to textures take
 * effect at once in both dialogs; only a rename waits for OK.
 */
#include "dialogs/TextureDialogs.h"

#include "app/DialogRunner.h"
#include "draw/Material.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/Strings.h"
#include "model/Bitmap.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSelectorNoneRow = " --- None ---";
constexpr const char* kSelectorCubeMapSuffix = ":(cube-map)";
constexpr const char* kSelectorNameFormat = "texture%d";

// One row per naming scheme, one column per face index. The columns must keep the order +X, -X,
// +Y, -Y, +Z, -Z, because the same index picks the image, the file name and the dialog's field.
constexpr const char* kSelectorFaceEndings[kFaceSchemeCount][TextureObject::kFaceCount] = {
    {"xpos", "xneg", "ypos", "yneg", "zpos", "zneg"},
    {"posx", "negx", "posy", "negy", "posz", "negz"},
    {"right", "left", "top", "bottom", "front", "back"},
};

// The selector's controls.
constexpr int kSelectorHeading = 1079;
// 1088 loads an image as a new texture, while 1090 loads new images into the texture already
// chosen.
constexpr int kSelectorLoadTexture = 1088, kSelectorDelete = 1089, kSelectorLoad = 1090;
constexpr int kSelectorPreparedWidth = 1004, kSelectorPreparedHeight = 1005, kSelectorName = 1006;
constexpr int kSelectorImageWidth = 1000, kSelectorImageHeight = 1001, kSelectorType = 1002, kSelectorFile = 1003;
constexpr int kSelectorInvert = 1031;

constexpr int kTexturePreviewSize = 64;
constexpr int kTexturePreviewCell = 16;

// The current project's textures by name; none without a project.
class CurrentProjectTextureLookup : public TextureLookup {
public:
    // The current project is read at each call, so a lookup never holds on to a project that has
    // since been replaced.
    TextureObject* FindTexture(const char* name) const override
    {
        return CurrentProject ? CurrentProject->FindTexture(name) : nullptr;
    }
};

std::string FormatFaceMessage(const char* format, int a, int b, int c = 0, int d = 0)
{
    // Longer texts are cut to fit the buffer. A format with only two numbers leaves c and d
    // unused, which printf formatting allows.
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// Red, green and blue of a pixel of either depth.
void TexturePixelRgb(const TBBitmap24& image, int x, int y, uint8_t rgb[3])
{
    // The two depths pack their channels in opposite order: 0x112233 gives red 0x11 at 24 bits,
    // but red 0x33 at 32 bits.
    const uint32_t p = image.GetPixel(x, y);
    if (image.bitsPerPixel == 32) {
        rgb[0] = uint8_t(p), rgb[1] = uint8_t(p >> 8), rgb[2] = uint8_t(p >> 16);
    } else {
        rgb[0] = uint8_t(p >> 16), rgb[1] = uint8_t(p >> 8), rgb[2] = uint8_t(p);
    }
}

// The image scaled (nearest pixel) into a cell of the preview.
void PaintPreviewCell(TBBitmap24& preview, const TBBitmap24* image, int left, int bottom, int width, int height)
{
    // Scaling rounds down, so the source index stays inside the image: for 256 pixels in a cell of
    // 64, the last column 63 reads 63 * 256 / 64 = 252. Without a usable image the cell is painted
    // light grey. The preview must have 24 bits per pixel, since three bytes are written for each,
    // blue first.
    for (int y = 0; y < height; y++) {
        uint8_t* row = preview.Row(bottom + y);
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3] = {0xC0, 0xC0, 0xC0};
            if (image && image->width > 0 && image->height > 0)
                TexturePixelRgb(*image, x * image->width / width, y * image->height / height, rgb);
            uint8_t* p = row + 3 * (left + x);
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
        }
    }
}

} // namespace

const char* FaceNameEnding(int scheme, int face)
{
    // Out of range gives an empty ending. Callers rely on this for scheme -1, where nothing is
    // then cut from the name.
    if (scheme < 0 || scheme >= kFaceSchemeCount || face < 0 || face >= TextureObject::kFaceCount) return "";
    return kSelectorFaceEndings[scheme][face];
}

int MatchFaceScheme(const std::string& name, int face)
{
    // The first scheme that fits wins, and case counts. The ending must be shorter than the name
    // so that a stem remains: for face 0 "sky_posx" gives scheme 1, but "posx" alone gives -1.
    for (int scheme = 0; scheme < kFaceSchemeCount; scheme++) {
        const std::string ending = FaceNameEnding(scheme, face);
        if (ending.empty() || ending.size() >= name.size()) continue;
        if (name.compare(name.size() - ending.size(), ending.size(), ending) == 0) return scheme;
    }
    return -1;
}

std::string CubeMapNameFromFace(const std::string& name, int scheme, int face)
{
    // With scheme 1 and face 0, "sky_posx" loses "posx" and then the underscore, leaving "sky". A
    // stem that is only "_" is kept, so the result does not become empty.
    if (scheme < 0) return name;
    std::string stem = name.substr(0, name.size() - std::string(FaceNameEnding(scheme, face)).size());
    if (stem.size() >= 2 && stem.back() == '_') stem.pop_back();
    return stem;
}

void ResolveChannelTexture(TextureChannel* channel)
{
    if (channel) channel->ResolveTexture(CurrentProjectTextureLookup());
}

void ResolveSurfaceTextures(MaterialProperties* surface)
{
    if (surface) surface->ResolveTextures(CurrentProjectTextureLookup());
}

std::string TextureListText(const ProjectTexture& texture)
{
    return texture.IsCubeMap() ? texture.name + kSelectorCubeMapSuffix : texture.name;
}

ProjectTexture* TextureOfListText(const Project& project, const std::string& text)
{
    // Undoes TextureListText: "sky:(cube-map)" is looked up as "sky". The suffix is cut only when
    // at least one character stands before it. Null when the project has no texture of that name.
    std::string name = text;
    const std::string suffix = kSelectorCubeMapSuffix;
    if (name.size() >= suffix.size() + 1 && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return static_cast<ProjectTexture*>(project.textures.Find(name.c_str()));
}

ProjectTexture* ListedTexture(const Project& project, const TextureObject* texture)
{
    if (!texture) return nullptr;
    // The name only finds the entry; the pointer decides. A texture object that merely shares its
    // name with one in the project counts as not listed.
    auto* listed = static_cast<ProjectTexture*>(project.textures.Find(texture->name.c_str()));
    return listed && listed->texture.get() == texture ? listed : nullptr;
}

bool IsBuiltInTexture(const ProjectTexture& texture)
{
    // Both tests are needed: a texture the user loaded from a file may bear the same name, but it
    // has a file name.
    return texture.name == kChecksTextureName && texture.fileNames[0].empty();
}

std::unique_ptr<TBBitmap24> RenderTexturePreview(const TextureObject& texture)
{
    if (!texture.cubeMap) {
        auto preview = std::make_unique<TBBitmap24>(kTexturePreviewSize, kTexturePreviewSize);
        PaintPreviewCell(*preview, texture.GetImage(0), 0, 0, kTexturePreviewSize, kTexturePreviewSize);
        return preview;
    }
    // The unfolded cube: +Y above, -X, +Z, +X, -Z across the middle, -Y below.
    struct Cell {
        // Column and row count in cells from the lower left corner, so row 2 is the top of the
        // cross.
        int face, column, row;
    };
    constexpr Cell kCells[] = {{2, 1, 2}, {1, 0, 1}, {4, 1, 1}, {0, 2, 1}, {5, 3, 1}, {3, 1, 0}};
    // Four by three cells of 16 pixels make 64 by 48. The six faces cover only half of the twelve
    // cells, so the whole bitmap is filled with grey first.
    auto preview = std::make_unique<TBBitmap24>(4 * kTexturePreviewCell, 3 * kTexturePreviewCell);
    std::fill(preview->pixels.begin(), preview->pixels.end(), uint8_t(0xC0));
    for (const Cell& c : kCells)
        PaintPreviewCell(*preview, texture.GetImage(c.face), c.column * kTexturePreviewCell, c.row * kTexturePreviewCell, kTexturePreviewCell, kTexturePreviewCell);
    return preview;
}

void DrawDialogPreview(const BaseDialog& dialog, int area, const TBBitmap24* image, int x, int y)
{
    plat::Dialog* d = dialog.RunningDialog();
    plat::Window* window = d ? d->ControlWindow(area) : nullptr;
    plat::DrawingContext* dc = window ? plat::GetWindowContext(window) : nullptr;
    int left = 0, bottom = 0, right = 0, top = 0;
    // Nothing is drawn when the dialog is not running or the area has no window, context or
    // bounds.
    if (!dc || !dialog.GetControlBounds(area, &left, &bottom, &right, &top)) return;
    const int H = dc->Height();
    dc->SelectPen(plat::Paint{true, 0});
    dc->ClearClip();
    // The area is cleared even without an image, so the preview of an earlier choice disappears.
    dc->FillRect(0, 0, dc->Width(), H, plat::Paint{false, kDialogFaceColour});
    if (image && image->bitsPerPixel == 24) {
        plat::PixelRows rows;
        rows.bits = const_cast<uint8_t*>(image->pixels.data());
        rows.width = image->width;
        rows.height = image->height;
        rows.bitsPerPixel = 24;
        rows.pitch = image->RowSize();
        // The position is given in the dialog's coordinates, measured from below, and is first
        // made relative to the area. The drawing call counts from the top, so y is turned over:
        // height 100, ay 10 and an image 64 high give 100 - 10 - 64 = 26.
        const int ax = x - left, ay = y - bottom;
        dc->DrawPicture(rows, ax, H - ay - image->height, image->width, image->height);
    }
    plat::PresentWindowPicture(window);
}

// ---- The selector ----

GetTextureDialog::GetTextureDialog(Project* project, bool envMode, bool invert)
    : BaseDialog("GetTexture"), project(project), envMode(envMode), invert(invert)
{
    SetPositionGroup(theDialogPositions.general);
}

void GetTextureDialog::FillList() const
{
    plat::Dialog* d = RunningDialog();
    if (!d || !project) return;
    // The blank row comes first, then the textures in the project's order. ReadChoice compares row
    // texts and not positions, so rows added later at the end need no bookkeeping.
    std::vector<std::string> rows{kSelectorNoneRow};
    for (NamedItem* item = project->textures.first; item; item = item->next)
        rows.push_back(TextureListText(*static_cast<ProjectTexture*>(item)));
    d->SetRows(kList, rows);
}

bool GetTextureDialog::ReadChoice()
{
    // Cleared first, so that a failed reading leaves no earlier choice behind. True with a null
    // choice means the "None" row; false means that no row is selected or that its text names no
    // texture.
    choice = nullptr;
    plat::Dialog* d = RunningDialog();
    const int row = d ? d->GetSelection(kList) : -1;
    std::string text;
    if (row < 0 || !d->GetRow(kList, row, &text)) return false;
    if (text == kSelectorNoneRow) return true;
    choice = project ? TextureOfListText(*project, text) : nullptr;
    return choice != nullptr;
}

void GetTextureDialog::ShowChoice(bool draw)
{
    SetControlText(kSelectorHeading, envMode ? "Environment Map" : "Texture");
    const TextureObject* t = choice ? choice->texture.get() : nullptr;
    // Without a texture the fields are emptied and Delete and Load are disabled, since both act on
    // the chosen texture.
    if (!t) {
        for (int id : {kSelectorImageWidth, kSelectorImageHeight, kSelectorType, kSelectorFile, kSelectorPreparedWidth, kSelectorPreparedHeight, kSelectorName})
            SetControlText(id, "");
        EnableControl(kSelectorDelete, false);
        EnableControl(kSelectorLoad, false);
        preview.reset();
    } else {
        const TBBitmap24* image = t->GetImage(0);
        // The prepared size is stored as powers of two: an exponent of 8 shows as 256. The image
        // size below is shown as 0 for a cube map.
        SetIntText(kSelectorPreparedWidth, 1 << t->widthExponent);
        SetIntText(kSelectorPreparedHeight, 1 << t->heightExponent);
        SetControlText(kSelectorName, choice->name.c_str());
        SetIntText(kSelectorImageWidth, image && !t->cubeMap ? image->width : 0);
        SetIntText(kSelectorImageHeight, image && !t->cubeMap ? image->height : 0);
        SetControlText(kSelectorType, image && image->bitsPerPixel == 32 ? "RGBA" : "RGB");
        // The built-in texture has no file to show and can be neither deleted nor loaded anew.
        const bool builtIn = IsBuiltInTexture(*choice);
        SetControlText(kSelectorFile, builtIn ? "<< Built In >>" : choice->fileNames[0].c_str());
        EnableControl(kSelectorDelete, !builtIn);
        EnableControl(kSelectorLoad, !builtIn);
        preview = RenderTexturePreview(*t);
    }
    SetCheck(kSelectorInvert, invert);
    if (draw) DrawPreview();
}

void GetTextureDialog::DrawPreview() const
{
    DrawDialogPreview(*this, kPreviewArea, preview.get(), kPreviewX, kPreviewY);
}

void GetTextureDialog::LoadTexture()
{
    plat::Dialog* d = RunningDialog();
    if (envMode) {
        EditEnvironmentMapFilesDialog faces(project, nullptr);
        const int result = LaunchDialog(faces);
        // A cube map made there is the project's whatever the answer.
        invert = result == DIALOG_OK && faces.texture ? faces.texture->invert : false;
        // Null when no face was taken, in which case the project gained nothing and the list needs
        // no new row.
        if (faces.texture) {
            project->ResolveTextures();
            if (d) d->AddRow(kList, TextureListText(*faces.texture));
        }
        ShowChoice(false);
        return;
    }
    std::string path;
    std::unique_ptr<TBBitmap24> image = ChooseImageFile(path);
    if (!image) return;
    std::string name = GetFileBaseName(path.c_str());
    // An empty or taken name is replaced by a generated one, because lookups, list rows and
    // renaming all go by a texture's name.
    if (name.empty() || project->textures.Find(name.c_str()))
        name = project->textures.UniqueNameFromFormat(kSelectorNameFormat, 0);
    auto object = std::make_unique<TextureObject>(name.c_str(), std::move(image));
    object->SetFileName(path.c_str(), 0);
    auto* texture = new ProjectTexture(std::move(object));
    texture->fileNames[0] = path;
    // The project takes ownership only when it accepts the texture; after a refusal it is still
    // ours to delete.
    if (!project->AddTexture(texture)) {
        delete texture;
        return;
    }
    project->ResolveTextures();
    if (d) d->AddRow(kList, TextureListText(*texture));
}

void GetTextureDialog::ReloadChoice()
{
    if (!choice || !choice->texture) return;
    // The kind of the texture decides, not the selector's mode: a cube map
    // takes its six faces through the face dialog, a plain texture one image
    // (faces put on it would never be drawn as a cube, and a single image on
    // a cube map would break the one size its faces share).
    if (choice->texture->cubeMap) {
        // The dialog gets a local pointer, so whatever it writes there on OK leaves the choice
        // alone.
        TextureObject* cube = choice->texture.get();
        if (RunEditEnvironmentMapFilesDialog(project, &cube) != DIALOG_REFUSED) project->ResolveTextures();
        ShowChoice(true);
        return;
    }
    std::string path;
    std::unique_ptr<TBBitmap24> image = ChooseImageFile(path);
    if (!image) return;
    // The path is kept twice, in the project's entry and in the texture object, and both must
    // change together with the image.
    choice->fileNames[0] = path;
    choice->texture->SetFileName(path.c_str(), 0);
    choice->texture->SetImage(std::move(image), 0);
    project->ResolveTextures();
}

void GetTextureDialog::DeleteChoice()
{
    if (!choice) return;
    // The question is asked only while something still refers to the texture; declining leaves
    // everything as it was.
    if (project->CountTextureReferences(choice->texture.get()) > 0 &&
        !AskYesNo("There are references to this texture.", "Do you want to delete it anyway?"))
        return;
    // The order matters: the choice is dropped and the texture taken out of the project before it
    // is deleted, so that neither the refilled list nor ShowChoice meets a dangling pointer.
    ProjectTexture* gone = choice;
    choice = nullptr;
    project->RemoveTexture(gone);
    delete gone;
    FillList();
    ShowChoice(true);
}

int32_t GetTextureDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FillList();
        FocusControl(kList);
        // The dialog opens without a choice, even when the caller passed a texture; the first
        // selection in the list sets it.
        choice = nullptr;
        ShowChoice(false);
        return 0;
    case WE_PAINT:
        DrawPreview();
        return 0;
    case WE_SELECTION_CHANGED:
        if (event->code != kList) break;
        ReadChoice();
        // The check box follows the newly chosen texture; with the "None" row it goes off.
        invert = choice && choice->invert;
        ShowChoice(true);
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kSelectorInvert:
            invert = IsChecked(kSelectorInvert);
            if (choice) {
                // The flag is held by both the project's entry and its texture object, so both are
                // set. This happens at once, and Cancel does not take it back.
                choice->SetInvert(invert);
                if (choice->texture) choice->texture->SetInvert(invert);
            }
            return 0;
        case kSelectorLoadTexture:
            if (project) LoadTexture();
            return 0;
        case kSelectorLoad:
            if (project) ReloadChoice();
            return 0;
        case kSelectorDelete:
            if (project) DeleteChoice();
            return 0;
        case kOK: {
            // The list is read once more, so OK acts on the row selected now. Each refusal below
            // returns before EndModalDialog, which keeps the dialog open.
            if (!ReadChoice()) {
                ShowMessage("Selection required");
                return 1;
            }
            if (choice) {
                // A name that is only blanks would name nothing the user can pick.
                typedName = TrimString(GetControlText(kSelectorName).c_str());
                if (typedName.empty()) {
                    ShowMessage("Missing or bad name");
                    FocusControl(kSelectorName);
                    return 1;
                }
                // Keeping the texture's own name is allowed; only a different name is checked
                // against those already in the project.
                if (typedName != choice->name && project->textures.Find(typedName.c_str())) {
                    ShowMessage2("Name already taken", typedName.c_str());
                    FocusControl(kSelectorName);
                    return 1;
                }
            }
            EndModalDialog(this, kOK);
            // The new name was copied from its field before the dialog ended, so the rename no
            // longer needs the control.
            if (choice && typedName != choice->name) project->RenameTexture(choice, typedName.c_str());
            return 1;
        }
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            // Puts the chosen texture's values back into the fields, dropping a name typed but not
            // yet confirmed.
            ShowChoice(true);
            return 1;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunGetTextureDialog(TextureObject** texture, bool envMode)
{
    Project* project = CurrentProject;
    if (!project) return DIALOG_CANCEL;
    const TextureObject* given = texture ? *texture : nullptr;
    const ProjectTexture* listed = ListedTexture(*project, given);
    // For a texture of the project the entry's flag counts, for another one its own, and without a
    // texture the flag is off.
    GetTextureDialog dialog(project, envMode, listed ? listed->invert : given && given->invert);
    const int result = LaunchDialog(dialog);
    // Written whatever the result, so even after Cancel it may differ from what was passed in.
    // Callers must look at the result before using it.
    if (texture) *texture = dialog.choice ? dialog.choice->texture.get() : nullptr;
    return result;
}

// ---- The cube-map faces ----

EditEnvironmentMapFilesDialog::EditEnvironmentMapFilesDialog(Project* project, ProjectTexture* texture)
    : BaseDialog("EditEnvironmentMapFiles"), project(project), texture(texture)
{
    SetPositionGroup(theDialogPositions.general);
}

void EditEnvironmentMapFilesDialog::ShowFields()
{
    const TextureObject* t = texture ? texture->texture.get() : nullptr;
    for (int f = 0; f < TextureObject::kFaceCount; f++) {
        std::string file;
        if (texture) file = texture->fileNames[f];
        // The entry's own path comes first; the texture object's file name is used only where that
        // is empty.
        if (file.empty() && t && t->source) file = t->GetFileName(f);
        SetControlText(kFirstFaceField + f, file.c_str());
    }
    // The common face size is taken from the first face that has an image, and only while none is
    // known yet. AddFaceImage measures later images against it.
    if (!t || faceWidth != 0 || !t->cubeMap) return;
    for (int f = 0; f < TextureObject::kFaceCount; f++)
        if (const TBBitmap24* image = t->GetImage(f)) {
            faceWidth = image->width;
            faceHeight = image->height;
            return;
        }
}

bool EditEnvironmentMapFilesDialog::AddFaceImage(std::unique_ptr<TBBitmap24> image, const std::string& path,
                                                 const std::string& name, int face)
{
    if (!image || !project || face < 0 || face >= TextureObject::kFaceCount) return false;
    // The size is copied now because the image is moved away further down.
    const int w = image->width, h = image->height;
    // The first image sets the size for the rest: after a face of 256 by 256, one of 128 by 128 is
    // refused. A size of 0 means that no face is known yet.
    if (faceWidth != 0 && (w != faceWidth || h != faceHeight)) {
        ShowMessage2("All environment map images must be the same size.",
                     FormatFaceMessage("This image is %d by %d and the others are %d by %d.", w, h, faceWidth, faceHeight)
                         .c_str());
        return false;
    }
    if (w != h) {
        ShowMessage2("Environment map images must be square.", FormatFaceMessage("This image is %d by %d.", w, h).c_str());
        return false;
    }
    if (faceWidth == 0) {
        faceWidth = w;
        faceHeight = h;
    }
    // The first face creates the texture and adds it to the project straight away; later ones only
    // set their image on it. The member is set only after the project has accepted the texture, so
    // it never points to a deleted one.
    if (!texture) {
        std::string unique = name;
        if (unique.empty() || project->textures.Find(unique.c_str()))
            unique = project->textures.UniqueNameFromFormat(kSelectorNameFormat, 0);
        auto* made = new ProjectTexture(std::make_unique<TextureObject>(unique.c_str(), std::move(image), face));
        if (!project->AddTexture(made)) {
            delete made;
            return false;
        }
        project->ResolveTextures();
        texture = made;
    } else if (texture->texture) {
        texture->texture->SetImage(std::move(image), face);
    }
    texture->fileNames[face] = path;
    if (texture->texture) texture->texture->SetFileName(path.c_str(), face);
    return true;
}

void EditEnvironmentMapFilesDialog::PickFace(int face)
{
    std::string path;
    std::unique_ptr<TBBitmap24> image = ChooseImageFile(path);
    if (!image) return;
    std::string folder, name, extension;
    SplitPath(path.c_str(), &folder, &name, &extension);
    // For "night_posx" picked as face 0 the scheme is 1, the texture name "night" and the prefix
    // the folder plus "night_". The other faces are then sought as "night_negx", "night_posy" and
    // so on, with the same extension.
    const int scheme = MatchFaceScheme(name, face);
    const std::string textureName = CubeMapNameFromFace(name, scheme, face);
    const std::string prefix =
        folder + name.substr(0, name.size() - std::string(FaceNameEnding(scheme, face)).size());
    if (AddFaceImage(std::move(image), path, textureName, face) && scheme >= 0) {
        for (int g = 0; g < TextureObject::kFaceCount; g++) {
            // Faces that already have a file are left alone, among them the one just picked, so
            // the search only fills gaps.
            if (!texture || !texture->fileNames[g].empty()) continue;
            std::string sibling = prefix + FaceNameEnding(scheme, g) + "." + extension;
            std::unique_ptr<TBBitmap24> found = LoadTextureImage(sibling, folder, true);
            // A file that is not found just leaves its face empty, and the search goes on with the
            // next one.
            if (found) AddFaceImage(std::move(found), sibling, textureName, g);
        }
    }
    ShowFields();
}

int32_t EditEnvironmentMapFilesDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        // The size is forgotten at opening so that ShowFields takes it from the texture being
        // edited.
        faceWidth = faceHeight = 0;
        ShowFields();
        return 0;
    }
    if (event->kind == WE_COMMAND) {
        // The six face buttons have consecutive numbers, so the distance from the first is the
        // face index. Other commands fall outside the range and go to the switch.
        const int face = event->code - kFirstFaceButton;
        if (face >= 0 && face < TextureObject::kFaceCount) {
            PickFace(face);
            return 0;
        }
        switch (event->code) {
        // Both answers only close the dialog, because picked faces are already on the texture; the
        // caller tells them apart by the result.
        case kOK:
        case kCancel:
            EndModalDialog(this, event->code);
            return 1;
        case kReset:
            ShowFields();
            return 1;
        default:
            break;
        }
    }
    return DefaultDialogEvent(event);
}

int RunEditEnvironmentMapFilesDialog(Project* project, TextureObject** texture)
{
    if (!project) return DIALOG_CANCEL;
    // Faces go on a cube map only.
    if (texture && *texture && !(*texture)->cubeMap) return DIALOG_CANCEL;
    // A null texture, or one that is not in the project, opens the dialog empty, and the first
    // face picked then makes a new cube map.
    EditEnvironmentMapFilesDialog dialog(project, texture ? ListedTexture(*project, *texture) : nullptr);
    const int result = LaunchDialog(dialog);
    // Only OK changes the caller's pointer, which becomes null if no face was ever taken.
    if (result == DIALOG_OK && texture) *texture = dialog.texture ? dialog.texture->texture.get() : nullptr;
    return result;
}
