/*
 * Holds the pixel operations of 24- and 32-bit images and finds the files textures are read from.
 * LoadTextureImage tries the likely places by name through ReadImageFile, which picks a reader by
 * extension. If those fail and a search is wanted, a TextureSearchIndex walks the folders once and
 * notes the paths it sees, and the candidates are read in that order. The index also remembers the
 * result for each name, so one index passed to many lookups shares both the walk and the answers.
 */
#include "model/Bitmap.h"

#include "foundation/Paths.h"

#include "model/BmpFile.h"
#include "model/ImageFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

ImageFileSettings ImageFiles;
bool TextureWarningsEnabled = true;

void SetTextureFolder(const std::string& folder)
{
    ImageFiles.textureFolder = folder.empty() ? "." : folder;
    ImageFiles.imageFolder = ImageFiles.textureFolder;
}

// ---- TBBitmap24 ----

size_t TBBitmap24::RowBytes(int32_t width, int32_t bits)
{
    size_t w = static_cast<size_t>(std::max(width, 0));
    // Adding 3 bytes and clearing the low two bits rounds up to a multiple of 4: width 1 gives 6,
    // cut to 4; width 2 gives 9, cut to 8; width 3 gives 12.
    return bits == 24 ? ((w + 1) * 3) & ~static_cast<size_t>(3) : 4 * w;
}

TBBitmap24::TBBitmap24(int32_t w, int32_t h, const uint8_t* source, int32_t bits)
{
    width = std::max(w, 1);
    height = std::max(h, 1);
    bitsPerPixel = bits == 24 ? 24 : 32;
    header = std::make_unique<BitmapInfoHeader>();
    header->width = width;
    header->height = height;
    header->bitCount = static_cast<uint16_t>(bitsPerPixel);
    // RowSize reads width and bitsPerPixel, so both must be set by now. A given source must hold
    // this many bytes, row padding included.
    size_t bytes = RowSize() * static_cast<size_t>(height);
    if (source)
        pixels.assign(source, source + bytes);
    else
        pixels.assign(bytes, 0);
}

std::unique_ptr<TBBitmap24> TBBitmap24::Clone() const
{
    // The copy starts without a display list, so the two images do not share one.
    auto copy = std::make_unique<TBBitmap24>(width, height, pixels.data(), bitsPerPixel);
    if (header) *copy->header = *header; // keeps the resolution too
    return copy;
}

bool TBBitmap24::CopyPixelsFrom(const TBBitmap24& source, int32_t w, int32_t h)
{
    if (w < 1 || h < 1) return false;
    // Both images start at the bottom-left pixel, so clipping the size is enough and no offsets
    // are needed.
    w = std::min({w, width, source.width});
    h = std::min({h, height, source.height});
    const int32_t srcStep = source.bitsPerPixel / 8;
    const int32_t dstStep = bitsPerPixel / 8;
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* s = source.Row(y);
        uint8_t* d = Row(y);
        // At equal depth the pixel bytes are copied as they are, alpha included; the row padding
        // is left alone.
        if (srcStep == dstStep) {
            std::memcpy(d, s, static_cast<size_t>(w) * dstStep);
            continue;
        }
        for (int32_t x = 0; x < w; x++, s += srcStep, d += dstStep) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (dstStep == 4) d[3] = 255;
        }
    }
    return true;
}

void TBBitmap24::FlipVertical()
{
    const size_t rowSize = RowSize();
    // With an odd height the middle row stays: of 5 rows, 0 and 4 then 1 and 3 change places.
    for (int32_t r = 0; r < height / 2; r++) std::swap_ranges(Row(r), Row(r) + rowSize, Row(height - 1 - r));
}

void TBBitmap24::SetPixelRow(const uint8_t* source, int32_t first, int32_t last, int32_t row)
{
    // A range partly outside is refused as a whole, not clipped. With first above last the loop
    // below writes nothing.
    if (row < 0 || row >= height || first < 0 || first >= width || last < 0 || last >= width) return;
    const int32_t step = bitsPerPixel / 8;
    uint8_t* d = Row(row) + static_cast<size_t>(first) * step;
    // Source pixels are 4 bytes wide at either depth. Alpha is the last byte, so copying 3 bytes
    // drops it.
    for (int32_t x = first; x <= last; x++, source += 4, d += step) std::memcpy(d, source, step);
}

void TBBitmap24::SetRowFromAlpha(const uint8_t* source, int32_t first, int32_t last, int32_t row)
{
    if (row < 0 || row >= height || first < 0 || first >= width || last < 0 || last >= width) return;
    const int32_t step = bitsPerPixel / 8;
    uint8_t* d = Row(row) + static_cast<size_t>(first) * step;
    for (int32_t x = first; x <= last; x++, source += 4, d += step) {
        // Alpha 255 becomes black and alpha 0 white.
        uint8_t grey = static_cast<uint8_t>(255 - source[3]);
        d[0] = d[1] = d[2] = grey;
        if (step == 4) d[3] = 255;
    }
}

uint32_t TBBitmap24::GetPixel(int32_t x, int32_t y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    // The two depths pack red and blue the opposite way round: bytes 0x10, 0x20, 0x30 give
    // 0xFF302010 at 24 bits, but 0xFF102030 at 32 bits with alpha 255. Compare values only between
    // images of the same depth.
    if (bitsPerPixel == 24) {
        const uint8_t* p = Row(y) + static_cast<size_t>(x) * 3;
        return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void TBBitmap24::Replace(std::unique_ptr<BitmapInfoHeader> newHeader, std::vector<uint8_t> newPixels)
{
    header = std::move(newHeader);
    pixels = std::move(newPixels);
    // Read from the member, since newHeader is empty after the move. The header must not be null,
    // and the pixels must fill the rows it describes, because Row does no checking.
    width = header->width;
    height = header->height;
    bitsPerPixel = header->bitCount;
}

// ---- Files ----

namespace {

std::string LowerAscii(std::string text)
{
    // Only A to Z change, so the result does not depend on the locale and other bytes pass
    // through.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A folder ready to have a file name appended.
std::string WithSeparator(const std::string& folder)
{
    if (folder.empty()) return "./";
    char last = folder.back();
    // A colon counts as a separator, so a bare drive such as "C:" gets no slash.
    return (last == '/' || last == '\\' || last == ':') ? folder : folder + "/";
}

// Longest path the folder walk builds.
constexpr size_t kMaxSearchPath = 260;

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Equal names match even when the folder does not exist. With ec, a failed comparison counts
    // as different instead of throwing.
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

// The walk of one start folder. Files are noted in the order a search for
// one name would try them: the files of every subfolder of a folder before
// anything deeper, then below each subfolder in turn.
class TextureSearchIndex::Walker {
public:
    // entriesLeft: the folder entries the walk may still look at.
    Walker(TextureSearchIndex& index, int32_t& entriesLeft) : index(index), entriesLeft(entriesLeft) {}

    void Walk(const std::string& start)
    {
        std::vector<std::string> subfolders;
        // The start folder's own files were tried by name before any search.
        if (List(start, false, subfolders)) Below(start, subfolders, 0);
    }

private:
    // Lists folder in the order the directory gives ("." and ".." never
    // appear), each entry taken from the budget: its subfolders (links to
    // folders are none) into subfolders, and, with noteFiles, the rest into
    // the index. False once the budget ran out.
    bool List(const std::string& folder, bool noteFiles, std::vector<std::string>& subfolders)
    {
        const std::string base = WithSeparator(folder);
        std::error_code ec;
        // A folder that cannot be opened sets ec, which ends the loop at once; the result is still
        // true, so the walk goes on with the next folder.
        std::filesystem::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            // Subfolders and files both cost one entry. Files noted before the budget ran out stay
            // in the index.
            if (entriesLeft-- <= 0) return false;
            std::error_code kindError;
            const std::string name = it->path().filename().string();
            // symlink_status looks at the link itself, not its target, so a link back to a parent
            // folder cannot send the walk round in circles.
            if (std::filesystem::is_directory(it->symlink_status(kindError))) {
                subfolders.push_back(name);
            } else if (noteFiles && base.size() + name.size() <= kMaxSearchPath) {
                index.paths[name].push_back(base + name);
            }
        }
        return true;
    }

    // folder stands level folders below the start; subfolders are its own.
    // Lists each of them, then goes deeper, one after the other.
    bool Below(const std::string& folder, const std::vector<std::string>& subfolders, int32_t level)
    {
        const std::string base = WithSeparator(folder);
        // The first pass keeps what it found in each subfolder, so going deeper does not list a
        // folder again and spend budget twice.
        std::vector<std::vector<std::string>> inner(subfolders.size());
        for (size_t i = 0; i < subfolders.size(); i++) {
            const std::string path = base + subfolders[i];
            // The inner list stays empty for a path that is too long, so the second pass skips
            // that folder too.
            if (path.size() >= kMaxSearchPath) continue;
            if (!List(path, true, inner[i])) return false;
        }
        // Level 0 lists folders one below the start, so with a depth of 4 the call at level 3
        // lists the last ones and stops here.
        if (level + 1 >= kTextureSearchDepth) return true;
        for (size_t i = 0; i < subfolders.size(); i++)
            if (!inner[i].empty() && !Below(base + subfolders[i], inner[i], level + 1)) return false;
        return true;
    }

    TextureSearchIndex& index;
    // A reference to the caller's count, so entries used below one start folder are gone for the
    // next.
    int32_t& entriesLeft;
};

void TextureSearchIndex::Walk(const std::vector<std::string>& starts)
{
    if (walked) return;
    // The first call decides the start folders; a later call with others changes nothing.
    walked = true;
    int32_t entriesLeft = kTextureSearchEntries;
    std::vector<std::string> done;
    for (const std::string& start : starts) {
        if (start.empty()) continue;
        // Walking the same folder under a second name would spend the budget again and note its
        // files twice.
        if (std::any_of(done.begin(), done.end(), [&](const std::string& d) { return SameFolder(d, start); })) continue;
        done.push_back(start);
        Walker(*this, entriesLeft).Walk(start);
        if (entriesLeft <= 0) break;
    }
}

bool ReadImageFile(TBBitmap24& image, const std::string& path)
{
    std::string folder, name, extension;
    SplitPath(path.c_str(), &folder, &name, &extension);
    // The extension alone picks the reader, not the content. Spellings outside the four below,
    // "jpeg" among them, give false.
    extension = LowerAscii(extension);
    if (extension == "bmp") return ReadFileBMP(image, path);
    if (extension == "gif") return ReadFileGIF(image, path);
    if (extension == "jpg") return ReadFileJPEG(image, path);
    if (extension == "png") return ReadFilePNG(image, path);
    return false;
}

const std::vector<std::string>* TextureSearchIndex::PathsOf(const std::string& file) const
{
    // The name must match exactly, upper and lower case included.
    auto it = paths.find(file);
    return it == paths.end() ? nullptr : &it->second;
}

namespace {

// The first of the paths the walk saw for file that reads as an image.
bool ReadFoundFile(TBBitmap24& image, std::string& path, const TextureSearchIndex& index, const std::string& file)
{
    // A file of the right name that does not read as an image is passed over for the next
    // candidate. path is set only on success.
    if (const std::vector<std::string>* candidates = index.PathsOf(file))
        for (const std::string& candidate : *candidates)
            if (ReadImageFile(image, candidate)) {
                path = candidate;
                return true;
            }
    return false;
}

} // namespace

bool FindFileInFolders(TBBitmap24& image, std::string& path, const std::string& folder, const std::string& name,
                       const std::string& extension)
{
    // The index lives for this call alone, so each call walks the folder afresh.
    TextureSearchIndex index;
    index.Walk({folder});
    return ReadFoundFile(image, path, index, name + "." + extension);
}

std::unique_ptr<TBBitmap24> LoadTextureImage(std::string& storedPath, const std::string& folder, bool search,
                                             TextureSearchIndex* index)
{
    auto image = std::make_unique<TBBitmap24>(1, 1, nullptr, 32);
    std::string storedFolder, name, extension;
    SplitPath(storedPath.c_str(), &storedFolder, &name, &extension);
    // The first two attempts use just the file name: "old/wood.bmp" with folder "proj" is tried as
    // "proj/wood.bmp". A copy beside the project thus wins over the stored path.
    const std::string file = name + "." + extension;

    std::string candidate = WithSeparator(folder) + file;
    if (ReadImageFile(*image, candidate)) {
        storedPath = candidate;
        return image;
    }
    candidate = WithSeparator(ImageFiles.textureFolder) + file;
    if (ReadImageFile(*image, candidate)) {
        storedPath = candidate;
        return image;
    }
    if (ReadImageFile(*image, storedPath)) return image;

    // Nothing is noted in the index on this way out, so a later lookup with search still gets its
    // walk.
    if (!search) return nullptr;

    // A name looked up before in this read is not looked up again.
    TextureSearchIndex ownIndex;
    TextureSearchIndex& walk = index ? *index : ownIndex;
    auto known = walk.found.find(file);
    if (known != walk.found.end()) {
        // An empty entry records an earlier failure and ends the lookup. A known path is read
        // again, because each caller receives an image of its own.
        if (known->second.empty() || !ReadImageFile(*image, known->second)) return nullptr;
        storedPath = known->second;
        return image;
    }
    // Below the project's folder, then below the texture folder.
    walk.Walk({folder, ImageFiles.textureFolder});
    std::string found;
    const bool ok = ReadFoundFile(*image, found, walk, file);
    // Failure is stored as well as success, so a missing name is not searched for again.
    // storedPath keeps its old value when nothing is found.
    walk.found[file] = ok ? found : std::string();
    if (!ok) return nullptr;
    storedPath = found;
    return image;
}
