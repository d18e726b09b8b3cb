/*
 * Lets the user choose a picture through a replaceable picker function and returns it loaded as a
 * new image. The last folder and filter index live in the shared ImageFiles settings. The path is
 * cleared first and set only after a successful load, so cancelling or failing yields null with an
 * empty path.
 */
#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "foundation/Paths.h"
#include "platform/FilePicker.h"

namespace {
std::string PlatformPicker(const char* title, const char* filter, const char* folder, int32_t* filterIndex)
{
    return plat::ChooseOpenFile(nullptr, title, filter, folder, filterIndex);
}
} // namespace

ImageFilePicker ImageChooserPickFile = PlatformPicker;

namespace {

const char kImageFilter[] =
    "Any Image (*.bmp,*.gif,*.jpg,*.png)|*.bmp;*.gif;*.jpg;*.png|"
    "BitMap (*.bmp)|*.bmp|"
    "GIF (*.gif)|*.gif|"
    "Jpg (*.jpg)|*.jpg|"
    "Png (*.png)|*.png|"
    "Any (*.*)|*.*";

} // namespace

std::unique_ptr<TBBitmap24> ChooseImageFile(std::string& path)
{
    path.clear();
    if (!ImageChooserPickFile) return nullptr;
    std::string picked =
        ImageChooserPickFile("Pick a File:", kImageFilter, ImageFiles.imageFolder.c_str(), &ImageFiles.filterIndex);
    if (picked.empty()) return nullptr;

    auto image = std::make_unique<TBBitmap24>(1, 1, nullptr, 32);
    std::string folder, name, extension;
    SplitPath(picked.c_str(), &folder, &name, &extension);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    // The choice goes by the lower-cased extension, not the content: "JPG" passes as "jpg", but
    // "jpeg" is refused even under the Any filter.
    if (extension != "bmp" && extension != "gif" && extension != "jpg" && extension != "png") {
        ShowMessage2("Unknown file type:", extension.c_str());
        return nullptr;
    }
    if (!ReadImageFile(*image, picked)) {
        ShowMessage2("File failed to load:", picked.c_str());
        return nullptr;
    }
    path = picked;
    // A bare file name has no folder part, so "." is remembered instead.
    ImageFiles.imageFolder = folder.empty() ? "." : folder;
    return image;
}
