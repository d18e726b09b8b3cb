// The GL drawer's text: display-list fonts with their width tables, and the
// built-in 14-pixel bitmap font for small labels.
#include "draw/gl/Draw3DOpenGL.h"

#include "draw/gl/GLEntryPoints.h"
#include "platform/Fonts.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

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

// --- The built-in font in one draw ------------------------------------------------------

namespace {

// The glyphs' texture: cells of 16 x 16 texels, 16 a row, the horizontal
// glyph of code c in cell c - 32 and the vertical one in cell 96 + c - 32,
// each from the cell's lower left corner; alpha 255 where a glyph's bit is
// set, else 0.
constexpr int kAtlasSide = 256, kAtlasCell = 16;

void AtlasCellCorner(int cell, int* s, int* t)
{
    *s = (cell % (kAtlasSide / kAtlasCell)) * kAtlasCell;
    *t = (cell / (kAtlasSide / kAtlasCell)) * kAtlasCell;
}

} // namespace

uint32_t Draw3DOpenGL::BitmapFontTexture()
{
    const uint64_t context = plat::GLContextSerial(plat::CurrentGLContext());
    if (!context) return 0;
    // A texture of another context is of no use here; it goes with that one.
    if (bitmapFontContext == context && bitmapFontTexture) return bitmapFontTexture;
    bitmapFontTexture = 0;
    bitmapFontContext = context;
    const BuiltInFont& font = Glyphs();
    std::vector<uint8_t> alpha(size_t(kAtlasSide) * kAtlasSide, 0);
    for (int code = 32; code < 128; code++) {
        const int w = kBuiltInWidths[code - 32];
        for (int vertical = 0; vertical < 2; vertical++) {
            int s0 = 0, t0 = 0;
            AtlasCellCorner(vertical * 96 + code - 32, &s0, &t0);
            const uint8_t* rows = vertical ? font.vertical[code - 32] : font.horizontal[code - 32];
            const int columns = vertical ? kCell : w, height = vertical ? w : kCell;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < columns; x++)
                    if (rows[y * 4 + x / 8] & (0x80 >> (x % 8))) alpha[size_t(t0 + y) * kAtlasSide + s0 + x] = 255;
        }
    }
    DiscardErrors();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasSide, kAtlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    glPopClientAttrib();
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return 0;
    }
    bitmapFontTexture = texture;
    return texture;
}

bool Draw3DOpenGL::DrawBitmapTexts(const BitmapText* texts, int count)
{
    if (!texts || count <= 0) return true;
    // Quads show what glBitmap would only where nothing but the glyphs'
    // alpha decides which fragments stay and the 2D frame maps units to
    // pixels: no texture unit, program or alpha test of the caller's.
    if (!st.twoD || AreShaderProgramsEnabled()) return false;
    for (int unit = 0; unit < kTextureUnitLimit; unit++)
        if (st.textureUnitModes[unit] != 0) return false;
    if (glIsEnabled(GL_ALPHA_TEST)) return false;

    // Each glyph's pixels as glBitmap places them: the horizontal ones from
    // (pen x, pen y - 3) rightward, the vertical ones from (pen x - 3, pen y)
    // upward. The 2D frame puts window pixel edge p at p - 0.5.
    bitmapTextCoords.clear();
    bitmapTextColours.clear();
    int penX = st.penX, penY = st.penY;
    for (int i = 0; i < count; i++) {
        const BitmapText& t = texts[i];
        penX = t.x, penY = t.y;
        if (!t.text) continue;
        const uint8_t colour[4] = {uint8_t(t.colour & 0xFF), uint8_t((t.colour >> 8) & 0xFF),
                                   uint8_t((t.colour >> 16) & 0xFF), 255};
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text); *p; p++) {
            const int w = BuiltInGlyphWidth(*p);
            if (w < 0) continue;
            int s0 = 0, t0 = 0;
            AtlasCellCorner((t.vertical ? 96 : 0) + *p - 32, &s0, &t0);
            const int x0 = t.vertical ? penX - 3 : penX, y0 = t.vertical ? penY : penY - 3;
            const int columns = t.vertical ? kCell : w, rows = t.vertical ? w : kCell;
            const float left = float(x0) - 0.5f, bottom = float(y0) - 0.5f;
            const float corners[4][2] = {{0, 0}, {float(columns), 0}, {float(columns), float(rows)}, {0, float(rows)}};
            for (const auto& c : corners) {
                bitmapTextCoords.insert(bitmapTextCoords.end(),
                                        {left + c[0], bottom + c[1], (float(s0) + c[0]) / kAtlasSide,
                                         (float(t0) + c[1]) / kAtlasSide});
                bitmapTextColours.insert(bitmapTextColours.end(), colour, colour + 4);
            }
            if (t.vertical) penY += w;
            else penX += w;
        }
    }
    // The state the quads need is set and put back one setting at a time:
    // pushing and popping whole attribute groups would make the driver take
    // up every texture unit's and array's state again.
    // Unit 0 is off (every unit is, see above); its binding and texture
    // environment are put back after, as is the unit selected.
    if (!bitmapTextCoords.empty()) {
        const bool units = caps.multitexture && entry->ActiveTexture;
        GLint active = GL_TEXTURE0;
        if (units) {
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            entry->ActiveTexture(GL_TEXTURE0);
        }
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        const GLuint texture = BitmapFontTexture();
        if (!texture) {
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
            if (units) entry->ActiveTexture(static_cast<GLenum>(active));
            return false;
        }
        GLint envMode = GL_MODULATE, alphaFunc = GL_ALWAYS, polygonMode[2] = {GL_FILL, GL_FILL};
        GLfloat alphaRef = 0.0f;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
        glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        const bool culled = glIsEnabled(GL_CULL_FACE), stippled = glIsEnabled(GL_POLYGON_STIPPLE),
                   offset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        // A bitmap's pixels are neither culled, stippled nor outlined.
        if (culled) glDisable(GL_CULL_FACE);
        if (stippled) glDisable(GL_POLYGON_STIPPLE);
        if (offset) glDisable(GL_POLYGON_OFFSET_FILL);
        if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // The quads' arrays from memory; the positions' array stays on, as
        // the mesh draws leave it, the others go off again.
        BindArrayBuffer(GL_ARRAY_BUFFER, 0);
        if (caps.multitexture && entry->ClientActiveTexture) entry->ClientActiveTexture(GL_TEXTURE0);
        ClientArray(GL_NORMAL_ARRAY, false);
        ClientArray(GL_VERTEX_ARRAY, true);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), bitmapTextCoords.data());
        arrayState.positionBuffer = 0;
        arrayState.positionAt = ArrayState::kUnknownAt;  // of another layout than the meshes'
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), bitmapTextCoords.data() + 2);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, bitmapTextColours.data());
        glDrawArrays(GL_QUADS, 0, GLsizei(bitmapTextCoords.size() / 4));
        drawCalls++;
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) {
            glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
            glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
        }
        if (offset) glEnable(GL_POLYGON_OFFSET_FILL);
        if (stippled) glEnable(GL_POLYGON_STIPPLE);
        if (culled) glEnable(GL_CULL_FACE);
        glAlphaFunc(static_cast<GLenum>(alphaFunc), alphaRef);
        glDisable(GL_ALPHA_TEST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        if (units) entry->ActiveTexture(static_cast<GLenum>(active));
    }
    // As the texts one at a time leave it: the last colour, the pen after it.
    SetColourRGB(texts[count - 1].colour);
    st.penX = penX, st.penY = penY;
    return true;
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
