// The GL drawer's text: display-list fonts with their width tables, and the
// built-in 14-pixel bitmap font for small labels.
#include "draw/gl/Draw3DOpenGL.h"

#include "draw/gl/GLEntryPoints.h"
#include "platform/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Widths of the built-in font for codes 32..127.
const int8_t kBuiltInWidths[96] = {
    4, 4, 6, 8, 8, 11, 9, 4, 4, 4, 6, 8, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4,
    8, 8, 8, 8, 14, 8, 10, 9, 10, 9, 8, 10, 10, 4, 7, 9, 8, 12, 10, 10, 9, 10, 10, 9, 8, 10,
    8, 14, 9, 10, 9, 4, 4, 4, 5, 8, 5, 8, 8, 7, 8, 8, 4, 8, 8, 4, 4, 7, 4, 12, 8, 8, 8, 8,
    5, 8, 4, 8, 8, 10, 8, 8, 8, 5, 4, 5, 5, 4,
};

constexpr int kCell = 14;      // the cell height
constexpr int kBaseline = 3;   // rows below the baseline
constexpr double kEm = 11.0;   // em height of the face the glyphs are drawn from

// Both glyph sets: horizontal glyphs of 14 rows of 4 bytes, vertical ones of
// w rows of 4 bytes, bottom row first, the leftmost pixel in the high bit.
struct BuiltInFont {
    uint8_t horizontal[96][kCell * 4] = {};
    uint8_t vertical[96][kCell * 4] = {};
};

void SetBit(uint8_t* rows, int x, int y)
{
    rows[y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Drawn once from the default face of the font service; a code the face
// cannot draw stays blank but keeps its width.
const BuiltInFont& Glyphs()
{
    static BuiltInFont font;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int code = 33; code < 128; code++) {
            const int w = kBuiltInWidths[code - 32];
            plat::GlyphBitmap glyph;
            if (!plat::GetGlyphBitmap(static_cast<uint32_t>(code), nullptr, 0, kEm, plat::GlyphBitmapFormat::Mono1,
                                      &glyph))
                continue;
            // Centre the ink in the cell's width.
            const int x0 = std::max(0, (w - glyph.width) / 2);
            for (int gy = 0; gy < glyph.height; gy++) {
                const int y = kBaseline + glyph.top - 1 - gy;  // from the bottom of the cell
                if (y < 0 || y >= kCell) continue;
                for (int gx = 0; gx < glyph.width; gx++) {
                    const int x = x0 + gx;
                    if (x >= w || !glyph.IsSet(gx, gy)) continue;
                    SetBit(font.horizontal[code - 32], x, y);
                    // Turned a quarter left: the text reads upward.
                    SetBit(font.vertical[code - 32], kCell - 1 - y, x);
                }
            }
        }
    });
    return font;
}

} // namespace

int Draw3DOpenGL::BuiltInGlyphWidth(int code)
{
    if (code < 32 || code > 127) return -1;
    return kBuiltInWidths[code - 32];
}

int Draw3DOpenGL::DrawBitmapAlt(const char* text, bool vertical)
{
    if (!text) return 0;
    const BuiltInFont& font = Glyphs();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int x0 = st.penX, y0 = st.penY;
    int total = 0;
    if (vertical) SetRasterPos2D(x0 - 3, y0);
    else SetRasterPos2D(x0, y0 - 3);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const int w = BuiltInGlyphWidth(*p);
        if (w < 0) continue;
        if (vertical)
            glBitmap(kCell, w, 0.0f, 0.0f, 0.0f, static_cast<float>(w), font.vertical[*p - 32]);
        else
            glBitmap(w, kCell, 0.0f, 0.0f, static_cast<float>(w), 0.0f, font.horizontal[*p - 32]);
        drawCalls++;
        total += w;
    }
    if (vertical) SetRasterPos2D(x0, y0 + total);
    else SetRasterPos2D(x0 + total, y0);
    return total;
}

int Draw3DOpenGL::GetBitmapAltExtent(const char* text)
{
    int total = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++)
        total += std::max(BuiltInGlyphWidth(*p), 0);
    return total;
}

// --- Display-list fonts ----------------------------------------------------------------

namespace {

// A glyph of a display-list font as the font service renders it; codes below
// 32 have none.
bool RenderGlyph(const std::string& typeface, int style, double em, int code, plat::GlyphBitmap* glyph)
{
    return code >= 32 && plat::GetGlyphBitmap(static_cast<uint32_t>(code), typeface.c_str(), style, em,
                                              plat::GlyphBitmapFormat::Mono1, glyph);
}

int32_t Advance(bool ok, const plat::GlyphBitmap& glyph) { return ok ? static_cast<int32_t>(std::lround(glyph.advance)) : 0; }

} // namespace

int32_t Draw3DOpenGL::GlyphWidth(GlyphSource& source, unsigned char code)
{
    if (!source.measured[code]) {
        plat::GlyphBitmap glyph;
        const bool ok = RenderGlyph(source.typeface, source.style, source.em, code, &glyph);
        source.widths[code] = Advance(ok, glyph);
        source.measured[code] = 1;
    }
    return source.widths[code];
}

void Draw3DOpenGL::CompileGlyphLists(GlyphSource& source, const unsigned char* text)
{
    if (source.listBase == 0) return;
    GLint alignment = 0;
    bool saved = false;
    std::vector<uint8_t> rows;
    for (const unsigned char* p = text; *p; p++) {
        const unsigned char code = *p;
        if (source.listed[code]) continue;
        if (!saved) {
            // Glyph rows are byte-aligned; whoever draws next keeps the
            // alignment it had.
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            saved = true;
        }
        plat::GlyphBitmap glyph;
        const bool ok = RenderGlyph(source.typeface, source.style, source.em, code, &glyph);
        const int32_t advance = Advance(ok, glyph);
        source.widths[code] = advance;
        source.measured[code] = 1;
        // Mono rows come top first; the GL wants the bottom row first.
        const int pitch = (glyph.width + 7) / 8;
        rows.assign(static_cast<size_t>(pitch) * static_cast<size_t>(std::max(glyph.height, 0)), 0);
        for (int y = 0; ok && y < glyph.height; y++)
            if (glyph.pitch >= pitch)
                std::memcpy(&rows[static_cast<size_t>(glyph.height - 1 - y) * pitch],
                            &glyph.bits[static_cast<size_t>(y) * glyph.pitch], pitch);
        glNewList(source.listBase + code, GL_COMPILE);
        glBitmap(ok ? glyph.width : 0, ok ? glyph.height : 0, static_cast<float>(-glyph.left),
                 static_cast<float>(glyph.height - glyph.top), static_cast<float>(advance), 0.0f,
                 rows.empty() ? nullptr : rows.data());
        glEndList();
        source.listed[code] = 1;
    }
    if (saved) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

int Draw3DOpenGL::CreateFont(const char* typeface, int height, int, int weight, int style)
{
    // The glyphs come from the font service at the size and style asked for,
    // each when it is first measured or drawn.
    auto source = std::make_shared<GlyphSource>();
    source->typeface = typeface ? typeface : "";
    source->em = height == 0 ? 16.0 : std::abs(height);
    source->style = (weight >= 600 ? plat::FONT_BOLD : 0) | (style & plat::FONT_ITALIC);
    source->listBase = glGenLists(256);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    FontSlot& slot = fonts[0];
    slot.listBase = source->listBase;
    slot.listCount = source->listBase ? 256 : 0;
    slot.glyphs = std::move(source);
    return 1;
}

bool Draw3DOpenGL::SelectFont(int n)
{
    if (n < 0 || n >= kFontSlots || fonts[n].listBase == 0) return false;
    st.currentFont = n;
    fontListBase = fonts[n].listBase;
    fontGlyphs = fonts[n].glyphs;
    return true;
}

bool Draw3DOpenGL::StoreFont(int n)
{
    if (n < 0 || n >= kFontSlots) return false;
    st.currentFont = n;
    fontListBase = fonts[0].listBase;
    fontGlyphs = fonts[0].glyphs;
    if (n == 0) {
        // The lists stay current; the slot gives them up.
        fonts[0].listBase = 0;
        fonts[0].listCount = 0;
        fonts[0].glyphs.reset();
        return true;
    }
    fonts[n].listBase = fonts[0].listBase;
    fonts[n].listCount = fonts[0].listCount;
    fonts[0].listBase = 0;
    fonts[0].listCount = 0;
    fonts[n].glyphs = std::move(fonts[0].glyphs);
    return true;
}

void Draw3DOpenGL::DrawText(const char* text)
{
    if (!text) return;
    if (fontGlyphs && fontGlyphs->listBase == fontListBase)
        CompileGlyphLists(*fontGlyphs, reinterpret_cast<const unsigned char*>(text));
    glListBase(fontListBase);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glListBase(0);
    drawCalls++;
}

int Draw3DOpenGL::GetTextExtent(const char* text)
{
    const int n = st.currentFont < 0 ? 0 : st.currentFont;
    if (!text || n >= kFontSlots || !fonts[n].glyphs) return 0;
    int total = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        total += GlyphWidth(*fonts[n].glyphs, *p);
    return total;
}
