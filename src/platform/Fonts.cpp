/*
 * Finds faces through fontconfig and measures, outlines and renders their glyphs through FreeType.
 * Each public font query locks the one FontCache, asks Lookup for the face of a name and style,
 * and works on that shared FT_Face, whose size and glyph slot change from call to call; nothing
 * may touch a face without the lock. Lookups, failed ones included, stay for the run, while sized
 * results are dropped together once too many pile up. Missing bold or italic cuts are made by
 * Synthesise, and the text extent adds the same growth for bold as the bitmaps do.
 */
#include "platform/Fonts.h"

#include "platform/System.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>

namespace plat {

namespace {

// Windows typeface names and the faces drawn with the same metrics.
struct Twin {
    const char* name;
    const char* twin;
};
constexpr Twin kTwins[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

// Synthetic slant: x grows by about a fifth of y.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// Entries live in FontCache::names, whose nodes never move, so their addresses serve as keys of
// the sized map. A null face records a name that could not be resolved.
struct Resolved {
    TypefaceInfo info;
    FT_Face face = nullptr;
};

// What a face gives at one size, kept so that panes drawn again and again
// neither set the size (which runs the face's hinting program) nor hint and
// render the same glyphs anew each time.
struct SizedFace {
    bool metricsKnown = false;
    FontMetrics metrics;
    FT_Pos grown = 0, ascender = 0, descender = 0;
    bool extentKnown = false;
    std::map<uint32_t, FT_Pos> advances;  // -1: the glyph does not load
    std::map<std::pair<uint32_t, int>, std::unique_ptr<GlyphBitmap>> glyphs;  // null: none
};

// Every face opened and every name resolved, kept for the run; the sized
// glyphs until too many are kept.
struct FontCache {
    static constexpr size_t kMostSizedEntries = 16384;

    // Guards the maps and also the FreeType faces, which must not be used from two threads at
    // once.
    std::mutex lock;
    FT_Library library = nullptr;
    bool started = false;
    // Keyed by path and face index. Different names that lead to the same file share one FT_Face,
    // so no caller can rely on the size left on it.
    std::map<std::pair<std::string, int>, FT_Face> files;
    std::map<std::pair<std::string, int>, Resolved> names;
    std::map<std::pair<const Resolved*, FT_F26Dot6>, SizedFace> sized;
    size_t sizedEntries = 0;
    // PrepareTypefaces's thread.
    std::thread preparing;

    ~FontCache()
    {
        // The thread uses the maps and the lock, so it must end before they are destroyed;
        // destroying a joinable std::thread would also end the program.
        if (preparing.joinable()) preparing.join();
    }

    // The entry of a face at a height, or null for a height of no pixels.
    SizedFace* Sized(const Resolved* resolved, double pixelHeight)
    {
        // Heights are told apart in 64ths of a pixel: 12.5 gives 800, and 12.501 rounds to the
        // same entry.
        const auto size = static_cast<FT_F26Dot6>(std::lround(pixelHeight * 64));
        if (size <= 0) return nullptr;
        if (sizedEntries > kMostSizedEntries) {
            // Drops all sizes at once, so a SizedFace pointer is good only until the next call of
            // Sized, and only under the lock.
            sized.clear();
            sizedEntries = 0;
        }
        return &sized[{resolved, size}];
    }
};

FontCache& Cache()
{
    static FontCache cache;
    return cache;
}

bool Start(FontCache& cache)
{
    if (!cache.started) {
        // Set before the attempt, so a failed start is not repeated: later calls see the null
        // library and fail at once.
        cache.started = true;
        if (!FcInit()) return false;
        if (FT_Init_FreeType(&cache.library) != 0) cache.library = nullptr;
    }
    return cache.library != nullptr;
}

FT_Face OpenFace(FontCache& cache, const std::string& file, int index)
{
    auto key = std::make_pair(file, index);
    auto found = cache.files.find(key);
    if (found != cache.files.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(cache.library, file.c_str(), index, &face) != 0) face = nullptr;
    // Only faces with outlines serve: the program needs glyph outlines.
    if (face && (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    cache.files[key] = face;
    return face;
}

std::string CacheKeyName(const char* name)
{
    // Gives "Arial" and "ARIAL" one entry in the names map, and a null name the same entry as an
    // empty one.
    std::string key = name ? name : "";
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Asks fontconfig for the faces nearest the request, best first, and takes the
// first one that opens with outlines.
bool Resolve(FontCache& cache, const char* name, int style, Resolved* out)
{
    const char* family = (name && *name) ? name : "sans-serif";
    for (const Twin& twin : kTwins)
        if (strcasecmp(family, twin.name) == 0) family = twin.twin;
    bool bold = style & FONT_BOLD;
    bool italic = style & FONT_ITALIC;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new characters, so the list still offers further candidates
    // when the nearest ones do not open.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set) return false;

    bool found = false;
    for (int i = 0; i < set->nfont && !found; i++) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FT_Face face = OpenFace(cache, reinterpret_cast<const char*>(file), index);
        if (!face) continue;
        out->face = face;
        out->info.family = face->family_name ? face->family_name : "";
        out->info.file = reinterpret_cast<const char*>(file);
        out->info.faceIndex = index;
        // The sort may put a lighter or upright face first for want of a real cut. Demibold counts
        // as bold enough and an oblique face as slanted, so neither is thickened or sheared again.
        out->info.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        out->info.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
        found = true;
    }
    FcFontSetDestroy(set);
    return found;
}

// The resolved face for a request, or null; the cache lock is held.
const Resolved* Lookup(FontCache& cache, const char* name, int style)
{
    if (!Start(cache)) return nullptr;
    style &= FONT_BOLD | FONT_ITALIC;
    auto key = std::make_pair(CacheKeyName(name), style);
    auto found = cache.names.find(key);
    if (found != cache.names.end()) return found->second.face ? &found->second : nullptr;
    Resolved resolved;
    // A failure is kept as an entry with a null face, so fontconfig is asked once per name and
    // style.
    if (!Resolve(cache, name, style, &resolved)) resolved = Resolved{};
    Resolved& kept = cache.names[key] = resolved;
    return kept.face ? &kept : nullptr;
}

// Thickens and slants a loaded outline as the request needs; strength is the
// extra stroke width in the outline's units. Returns the growth of the advance.
FT_Pos Synthesise(const Resolved& resolved, FT_Outline* outline, FT_Pos strength)
{
    FT_Pos grown = 0;
    if (resolved.info.syntheticBold && strength > 0) {
        FT_Outline_Embolden(outline, strength);
        // FT_Outline_Embolden leaves the glyph's advance alone, so the caller must add this growth
        // itself.
        grown = strength;
    }
    if (resolved.info.syntheticItalic) {
        // The new x is x + 0.2126 * y and y is unchanged: a point 1000 units up moves about 213 to
        // the right while the baseline stays put, so the advance does not grow.
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(outline, &shear);
    }
    return grown;
}

GlyphPointKind KindOf(char tag)
{
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON: return GlyphPointKind::OnCurve;
    case FT_CURVE_TAG_CUBIC: return GlyphPointKind::Cubic;
    default: return GlyphPointKind::Quadratic;
    }
}

// One contour of a font outline in our form: starting on the curve, closing
// curves ending on a repeat of the first point.
GlyphContour ConvertContour(const FT_Outline& outline, int first, int last, double scale)
{
    GlyphContour contour;
    auto point = [&](int i) {
        return GlyphPoint{outline.points[i].x * scale, outline.points[i].y * scale, KindOf(outline.tags[i])};
    };
    int count = last - first + 1;
    int start = -1;
    for (int i = first; i <= last && start < 0; i++)
        if (KindOf(outline.tags[i]) == GlyphPointKind::OnCurve) start = i;

    if (start < 0) {
        // Only quadratic controls: the curve passes the midpoint of the last and the first.
        GlyphPoint a = point(last), b = point(first);
        GlyphPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, GlyphPointKind::OnCurve};
        contour.points.push_back(mid);
        for (int i = first; i <= last; i++) contour.points.push_back(point(i));
        contour.points.push_back(mid);
        return contour;
    }
    // Rotates the contour to begin at start: points 4 to 7 with start 6 come out as 6, 7, 4, 5.
    for (int k = 0; k < count; k++) contour.points.push_back(point(first + (start - first + k) % count));
    // A last control point needs an end for its curve; after an on-curve point the closing
    // straight line is implied.
    if (contour.points.back().kind != GlyphPointKind::OnCurve) contour.points.push_back(contour.points.front());
    return contour;
}

// Code points of a UTF-8 text; a byte that starts no valid sequence stands for
// itself, so Latin-1 texts measure as they read.
std::vector<uint32_t> DecodeText(const char* text)
{
    std::vector<uint32_t> codes;
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s) {
        unsigned char c = *s;
        // The lead byte gives the number of continuation bytes. C0, C1 and F5 upward never begin
        // valid UTF-8 and get 0, as ASCII does.
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        int k = 1;
        // Stops at the first byte that is not a continuation, the final zero included, so nothing
        // past the text's end is read. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        for (; k <= extra && (s[k] & 0xC0) == 0x80; k++) code = (code << 6) | (s[k] & 0x3F);
        // Here k > extra means no continuation was missing. kLeast rejects overlong forms such as
        // E0 80 80, and surrogates are refused too.
        bool valid = extra > 0 && k > extra && code >= kLeast[extra] && code <= 0x10FFFF &&
                     !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            codes.push_back(code);
            s += extra + 1;
        } else {
            // Plain ASCII comes this way as well. A Latin-1 byte E9 before "t" is taken as code
            // 0xE9, and decoding goes on at the "t".
            codes.push_back(c);
            s++;
        }
    }
    return codes;
}

bool SetPixelHeight(FT_Face face, double pixelHeight)
{
    auto size = static_cast<FT_F26Dot6>(std::lround(pixelHeight * 64));
    // At 72 dots per inch a point is a pixel, so the size is the em height in 64ths of a pixel;
    // width 0 means the same as the height.
    return size > 0 && FT_Set_Char_Size(face, 0, size, 72, 72) == 0;
}

// The synthetic stroke width at the face's current size, in 26.6 pixels.
FT_Pos ScaledStrength(FT_Face face) { return FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24; }

} // namespace

bool FindTypeface(const char* name, int style, TypefaceInfo* info)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const Resolved* resolved = Lookup(cache, name, style);
    if (!resolved) return false;
    if (info) *info = resolved->info;
    return true;
}

void PrepareTypefaces(std::vector<std::pair<std::string, int>> typefaces)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    // Does nothing once a lookup has started the service. Assigning over a thread that is still
    // joinable would end the program.
    if (cache.started || cache.preparing.joinable()) return;
    try {
        cache.preparing = std::thread([&cache, typefaces = std::move(typefaces)] {
            // One face at a time, so that a text drawn meanwhile waits for
            // one lookup at most.
            for (const auto& [name, style] : typefaces) {
                std::lock_guard<std::mutex> turn(cache.lock);
                if (!Start(cache)) break;
                Lookup(cache, name.c_str(), style);
            }
        });
    } catch (const std::system_error&) {
        // Without the thread each face is resolved when first used.
    }
}

bool GetGlyphOutline(uint32_t code, const char* typeface, int style, GlyphOutline* outline)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const Resolved* resolved = Lookup(cache, typeface, style);
    if (!resolved || code > 0x10FFFF) return false;
    FT_Face face = resolved->face;
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0) return false;
    // Unscaled and unhinted: the outline exactly as drawn by the font.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

    // Works in font units here: with 2048 units per em the strength is 85, about 41.5 once scaled
    // to the outline height of 1000.
    FT_Pos grown = Synthesise(*resolved, &slot->outline, face->units_per_EM / 24);
    double scale = kOutlineHeight / face->units_per_EM;
    GlyphOutline result;
    result.advance = (slot->metrics.horiAdvance + grown) * scale;
    const FT_Outline& source = slot->outline;
    int first = 0;
    for (int c = 0; c < source.n_contours; c++) {
        // The contours array holds the index of each contour's last point, so the next one starts
        // right after it; empty or out-of-range ones are skipped.
        int last = source.contours[c];
        if (last >= first && last < source.n_points) result.contours.push_back(ConvertContour(source, first, last, scale));
        first = last + 1;
    }
    if (outline) *outline = std::move(result);
    return true;
}

bool GetTextExtent(const char* text, const char* typeface, int style, double pixelHeight, TextExtent* extent)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const Resolved* resolved = Lookup(cache, typeface, style);
    SizedFace* sized = resolved ? cache.Sized(resolved, pixelHeight) : nullptr;
    if (!sized) return false;
    FT_Face face = resolved->face;
    bool sizeSet = false;
    // Sets the size at most once per call, and only when something is not cached yet. Another call
    // may have left the shared face at a different size.
    auto setSize = [&] { return sizeSet || (sizeSet = SetPixelHeight(face, pixelHeight)); };
    if (!sized->extentKnown) {
        if (!setSize()) return false;
        // ScaledStrength reads the face's current size, hence setSize first: at an em of 48 pixels
        // it gives 3072 / 24 = 128, two pixels more for each character.
        sized->grown = resolved->info.syntheticBold ? ScaledStrength(face) : 0;
        sized->ascender = face->size->metrics.ascender;
        sized->descender = face->size->metrics.descender;
        sized->extentKnown = true;
    }
    FT_Pos width = 0;
    for (uint32_t code : DecodeText(text)) {
        auto known = sized->advances.find(code);
        if (known == sized->advances.end()) {
            if (!setSize()) return false;
            // Characters the face lacks show its missing-glyph box (glyph 0).
            const bool loads =
                FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0;
            // A glyph that does not load is kept as -1 and adds nothing to the width, rather than
            // failing the whole text.
            known = sized->advances.emplace(code, loads ? face->glyph->advance.x : -1).first;
            cache.sizedEntries++;
        }
        if (known->second >= 0) width += known->second + sized->grown;
    }
    TextExtent result;
    // The width rounds to nearest, 100 / 64 to 2, while ascent and descent round up, 200 / 64 to
    // 4. FreeType's descender is negative below the baseline, hence the sign change.
    result.width = static_cast<int>((width + 32) / 64);
    result.ascent = static_cast<int>((sized->ascender + 63) / 64);
    result.descent = static_cast<int>((-sized->descender + 63) / 64);
    result.height = result.ascent + result.descent;
    if (extent) *extent = result;
    return true;
}

namespace {

// The glyph rendered by FreeType at the face's current size.
bool RenderGlyph(const Resolved* resolved, uint32_t code, GlyphBitmapFormat format, GlyphBitmap* bitmap)
{
    FT_Face face = resolved->face;
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0) return false;
    const bool mono = format != GlyphBitmapFormat::Gray8;
    // Only Mono1 is hinted for one-bit output. Mono1Text keeps the normal target that
    // GetTextExtent gets from FT_LOAD_DEFAULT, so its advance agrees with the measured one.
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (format == GlyphBitmapFormat::Mono1 ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, glyph, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Must come between loading and rendering, as FT_Render_Glyph turns the slot's outline into a
    // bitmap.
    FT_Pos grown = Synthesise(*resolved, &slot->outline, ScaledStrength(face));
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_Bitmap& source = slot->bitmap;
    GlyphBitmap result;
    result.format = format;
    result.width = static_cast<int>(source.width);
    result.height = static_cast<int>(source.rows);
    // Rows are tightly packed: 10 pixels take 2 bytes in one-bit form. FreeType's own rows may be
    // longer, so the copy below goes row by row.
    result.pitch = mono ? (result.width + 7) / 8 : result.width;
    result.left = slot->bitmap_left;
    result.top = slot->bitmap_top;
    result.advance = (slot->advance.x + grown) / 64.0;
    result.bits.assign(static_cast<size_t>(result.pitch) * result.height, 0);
    // Rows in FreeType's order: a negative pitch means the last row comes first in memory.
    if (result.height > 0 && source.buffer) {
        // Starts at the top row either way; adding a negative source.pitch then steps back through
        // memory.
        const unsigned char* row = source.pitch >= 0 ? source.buffer
                                                     : source.buffer + (result.height - 1) * size_t(-source.pitch);
        for (int y = 0; y < result.height; y++, row += source.pitch)
            std::copy(row, row + result.pitch, result.bits.begin() + size_t(y) * result.pitch);
    }
    if (bitmap) *bitmap = std::move(result);
    return true;
}

} // namespace

bool GetGlyphBitmap(uint32_t code, const char* typeface, int style, double pixelHeight, GlyphBitmapFormat format,
                    GlyphBitmap* bitmap)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const Resolved* resolved = Lookup(cache, typeface, style);
    SizedFace* sized = resolved && code <= 0x10FFFF ? cache.Sized(resolved, pixelHeight) : nullptr;
    if (!sized) return false;
    const auto key = std::make_pair(code, static_cast<int>(format));
    auto known = sized->glyphs.find(key);
    if (known == sized->glyphs.end()) {
        if (!SetPixelHeight(resolved->face, pixelHeight)) return false;
        auto made = std::make_unique<GlyphBitmap>();
        // A failed render is stored as null, so a character without a glyph is refused later
        // without being tried again.
        if (!RenderGlyph(resolved, code, format, made.get())) made.reset();
        known = sized->glyphs.emplace(key, std::move(made)).first;
        cache.sizedEntries++;
    }
    if (!known->second) return false;
    if (bitmap) *bitmap = *known->second;
    return true;
}

bool GetFontMetrics(const char* typeface, int style, double pixelHeight, FontMetrics* metrics)
{
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    const Resolved* resolved = Lookup(cache, typeface, style);
    SizedFace* sized = resolved ? cache.Sized(resolved, pixelHeight) : nullptr;
    if (!sized) return false;
    if (sized->metricsKnown) {
        if (metrics) *metrics = sized->metrics;
        return true;
    }
    if (!SetPixelHeight(resolved->face, pixelHeight)) return false;
    FT_Face face = resolved->face;
    const FT_Size_Metrics& size = face->size->metrics;
    FT_Pos grown = resolved->info.syntheticBold ? ScaledStrength(face) : 0;
    FontMetrics result;
    result.ascent = static_cast<int>((size.ascender + 63) / 64);
    result.descent = static_cast<int>((-size.descender + 63) / 64);
    result.height = result.ascent + result.descent;
    result.maxWidth = static_cast<int>((size.max_advance + grown + 32) / 64);
    // The font's own average when it states one, else the advance of "x".
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. When neither source serves,
    // averageWidth stays 0.
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
        result.averageWidth = static_cast<int>((FT_MulFix(os2->xAvgCharWidth, size.x_scale) + grown + 32) / 64);
    } else if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        result.averageWidth = static_cast<int>((face->glyph->advance.x + grown + 32) / 64);
    }
    sized->metrics = result;
    sized->metricsKnown = true;
    if (metrics) *metrics = result;
    return true;
}

DeviceMetrics ScreenMetrics()
{
    DeviceMetrics screen;
    std::vector<MonitorInfo> monitors = GetMonitors();
    screen.widthPixels = monitors.empty() ? 1920 : monitors.front().width;
    screen.heightPixels = monitors.empty() ? 1080 : monitors.front().height;
    // The size follows from the nominal 96 pixels per inch, not from the monitor's own density:
    // 1920 * 25.4 / 96 = 508 mm.
    screen.widthMM = screen.widthPixels * 25.4 / screen.logPixelsX;
    screen.heightMM = screen.heightPixels * 25.4 / screen.logPixelsY;
    return screen;
}

bool GlyphBitmap::IsSet(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    // In the one-bit forms, x = 10 is in byte 1 of its row, under the mask 0x80 >> 2 = 0x20.
    uint8_t byte = bits[size_t(y) * pitch + (format == GlyphBitmapFormat::Gray8 ? x : x / 8)];
    return format == GlyphBitmapFormat::Gray8 ? byte >= 128 : (byte & (0x80 >> (x % 8))) != 0;
}

} // namespace plat
