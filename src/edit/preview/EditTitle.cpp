#include "edit/preview/EditTitle.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MainProcedure.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/Settings.h"
#include "app/ShellFonts.h"
#include "app/SplashImageSet.h"
#include "app/ShellState.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/Version.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "platform/Fonts.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

const std::string kTitleBuildText = std::string("Build ") + kProgramBuild;
const char* const kTitleNotice = "Copyright (c) Tarnwick. All rights reserved.";
const char* const kTitleAddress = "Tarnwick, 14 Quarry Lane, Harrowfield";
const char* const kTitleBuildDate = "Built " __DATE__;

namespace {

// The product name in the fonts' own code page (Latin-1: 0xAE is the
// registered sign).
constexpr const char* kProductName = "KESTRIX\xAE";

// Fonts stored at start-up: 1 the fixed system font, 4 the large title font.
constexpr int kFixedFont = 1;
constexpr int kTitleFont = 4;

std::string ImageFolder()
{
    const std::string& folder = theSettings.image.current;
    return folder.empty() ? std::string(".") : folder;
}

std::string TempFolder()
{
    if (OS() && OS()->utils)
        if (const char* folder = OS()->utils->GetTempDirectory()) return folder;
    return std::string();
}

} // namespace

EditTitle::EditTitle() { ChooseSplashPicture(); }

EditTitle::~EditTitle()
{
    artist.clear();
    title.clear();
    image.reset();
}

void EditTitle::ChooseSplashPicture()
{
    card.made = false;
    title.clear();
    artist.clear();
    image = std::make_unique<TBBitmap24>(0, 0, nullptr, 32);
    if (theCommandLine.noSplash) {
        image.reset();
        return;
    }
    SplashImageSet* set = theShell.splashImages.get();
    if (theSplashIndexSetting < 0) {
        // The user's own picture wins over the built-in ones; it has no credits.
        const std::string folder = ImageFolder();
        if (ReadFilePNG(*image, folder + "/splash.png")) return;
        if (ReadFileJPEG(*image, folder + "/splash.jpg")) return;
        theSplashIndexSetting = 0;
        if (set && set->images.size() > 1)
            theSplashIndexSetting = static_cast<int32_t>(plat::GetTickCount() % set->images.size());
    }
    if (!set) {
        image.reset();
        return;
    }
    set->Select();
    // The record's bytes are read back through a file of this process's own,
    // never through a predictable name in a shared folder.
    if (!set->ReadCurrent(*image, TempFolder())) {
        image.reset();
        return;
    }
    if (!set->current->author.empty()) artist = set->current->author;
    if (!set->current->title.empty()) title = set->current->title;
}

std::string EditTitle::Caption() const
{
    std::string caption;
    if (!title.empty()) caption = "'" + title + "'";
    if (!artist.empty()) caption += " by " + artist;
    return caption;
}

void EditTitle::Activate()
{
    EnterMode();
    InstallMenuBar(theMenus.titleBar);
    if (theFrame) theFrame->SetTitleText("Welcome to Kestrix");
    SetStatusLeft("%s", "");
    SetStatusRight("%s", "");
}

namespace {

// The title screen's drawing, written once for both ways of putting it on
// the screen. Coordinates are the pane's overlay coordinates.
class CardSurface {
public:
    virtual ~CardSurface() = default;
    virtual void Colour(int r, int g, int b) = 0;
    // Pixels x0..x1-1 by y0..y1-1.
    virtual void Fill(int x0, int y0, int x1, int y1) = 0;
    // A horizontal line from xa to xb, its last pixel left out.
    virtual void HorizontalLine(int xa, int xb, int y) = 0;
    // The rectangle's four edges, as the drawer's FrameRect2D draws them.
    virtual void Outline(int x0, int y0, int x1, int y1) = 0;
    // The picture at its own size, its lower left pixel at (x, y).
    virtual void Picture(const TBBitmap24* image, int x, int y) = 0;
    virtual void SelectFont(int number) = 0;
    virtual int Extent(const char* text) = 0;
    // Text on a baseline starting at (x, y).
    virtual void Text(int x, int y, const char* text) = 0;
};

// Through the drawer's own lines, fills, pictures and text.
class DrawerCard : public CardSurface {
public:
    explicit DrawerCard(Draw3D* drawer) : d(drawer) {}
    void Colour(int r, int g, int b) override { d->SetColourBytes(r, g, b); }
    void Fill(int x0, int y0, int x1, int y1) override { d->FillRect2D(x0, y0, x1, y1); }
    void HorizontalLine(int xa, int xb, int y) override
    {
        d->MoveTo2D(xa, y);
        d->LineTo2D(xb, y);
    }
    void Outline(int x0, int y0, int x1, int y1) override { d->FrameRect2D(x0, y0, x1, y1); }
    void Picture(const TBBitmap24* image, int x, int y) override
    {
        d->SetRasterPos2D(x, y);
        d->DrawImage(image, image->width, image->height);
    }
    void SelectFont(int number) override { d->SelectFont(number); }
    int Extent(const char* text) override { return d->GetTextExtent(text); }
    void Text(int x, int y, const char* text) override
    {
        d->SetRasterPos2D(x, y);
        d->DrawText(text);
    }

private:
    Draw3D* d;
};

// The card's pixels, blue, green, red and alpha, rows bottom up. They come
// from the block store: a fresh picture of the pane's size faulted in small
// pages one by one took longer than drawing and scanning it together.
class CardPixels {
public:
    CardPixels(int w, int h) : width(w), height(h)
    {
        pixels = static_cast<uint8_t*>(plat::AllocateBlockMemory(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
        if (!pixels) throw std::bad_alloc();
    }
    ~CardPixels() { plat::FreeBlockMemory(pixels); }
    CardPixels(const CardPixels&) = delete;
    CardPixels& operator=(const CardPixels&) = delete;
    uint8_t* Row(int y) { return pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4; }
    const uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4; }

    const int width, height;

private:
    uint8_t* pixels = nullptr;
};

// Into a picture of the pane's size, by the pixel rules of the GL drawer's
// lines, fills and bitmap text, with the glyphs the drawers' fonts are made
// from; the splash picture is only placed.
class PictureCard : public CardSurface {
public:
    PictureCard(CardPixels& card, int left, int bottom, EditTitle::CardGlyphs& glyphs)
        : card(card), left(left), bottom(bottom), glyphs(glyphs)
    {
    }
    void Colour(int r, int g, int b) override
    {
        colour[0] = static_cast<uint8_t>(b), colour[1] = static_cast<uint8_t>(g), colour[2] = static_cast<uint8_t>(r);
    }
    void Fill(int x0, int y0, int x1, int y1) override
    {
        // Whole rows at once where nothing lies on the picture's place.
        const int from = std::max(x0 - left, 0), to = std::min(x1 - left, card.width);
        if (picture || from >= to) {
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) Set(x, y);
            return;
        }
        uint8_t pixel[4] = {colour[0], colour[1], colour[2], 255};
        for (int y = std::max(y0 - bottom, 0); y < std::min(y1 - bottom, card.height); y++) {
            uint8_t* row = card.Row(y);
            for (int x = from; x < to; x++) std::memcpy(row + static_cast<size_t>(x) * 4, pixel, 4);
        }
    }
    void HorizontalLine(int xa, int xb, int y) override
    {
        if (xa == xb) return;
        for (int x = std::min(xa, xb + 1); x <= std::max(xa, xb - 1); x++) Set(x, y);
    }
    void Outline(int x0, int y0, int x1, int y1) override
    {
        // The GL drawer's line loop leaves out the corner its last edge
        // starts from, (x0, y1): what lies under it shows there.
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++) {
            Set(x, y0);
            if (x != x0) Set(x, y1);
        }
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++) {
            if (y != y1) Set(x0, y);
            Set(x1, y);
        }
    }
    // The picture itself goes to the drawer as it is; the card keeps its
    // place, and which of its pixels are drawn over afterwards.
    void Picture(const TBBitmap24* image, int x, int y) override
    {
        picture = image;
        pictureX = x - left, pictureY = y - bottom;
        over.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height), 0);
    }
    void SelectFont(int number) override { font = number; }
    int Extent(const char* text) override
    {
        int total = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
            total += Glyph(*p).advance;
        return total;
    }
    void Text(int x, int y, const char* text) override
    {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
            const EditTitle::CardGlyph& glyph = Glyph(*p);
            // The glyph's top row lies top - 1 rows above the baseline.
            for (int gy = 0; gy < glyph.bitmap.height; gy++)
                for (int gx = 0; gx < glyph.bitmap.width; gx++)
                    if (glyph.bitmap.IsSet(gx, gy)) Set(x + glyph.bitmap.left + gx, y + glyph.bitmap.top - 1 - gy);
            x += glyph.advance;
        }
    }

    // Pane coordinates less the pane's corner.
    bool OnPicture(int x, int y) const
    {
        return picture && x >= pictureX && y >= pictureY && x < pictureX + picture->width &&
               y < pictureY + picture->height;
    }
    bool OverPicture(int x, int y) const
    {
        return over[static_cast<size_t>(y - pictureY) * static_cast<size_t>(picture->width) +
                    static_cast<size_t>(x - pictureX)] != 0;
    }
    const TBBitmap24* picture = nullptr;
    int pictureX = 0, pictureY = 0;

private:
    void Set(int x, int y)
    {
        x -= left, y -= bottom;
        if (x < 0 || y < 0 || x >= card.width || y >= card.height) return;
        uint8_t* p = card.Row(y) + static_cast<size_t>(x) * 4;
        p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
        if (OnPicture(x, y))
            over[static_cast<size_t>(y - pictureY) * static_cast<size_t>(picture->width) +
                 static_cast<size_t>(x - pictureX)] = 1;
    }
    const EditTitle::CardGlyph& Glyph(unsigned char code)
    {
        EditTitle::CardGlyph& glyph = glyphs[{font, code}];
        if (!glyph.made) {
            glyph.made = true;
            // As the drawers make their fonts from the stored font's row.
            const ShellFont* row = FindShellFont(font);
            const int style =
                row ? (((row->style & 1) ? plat::FONT_BOLD : 0) | (row->style & ~1 & plat::FONT_ITALIC)) : 0;
            if (row && code >= 32 &&
                plat::GetGlyphBitmap(code, row->typeface, style, std::abs(ShellFontHeight(row->tenths)),
                                     plat::GlyphBitmapFormat::Mono1, &glyph.bitmap))
                glyph.advance = static_cast<int>(std::lround(glyph.bitmap.advance));
            else
                glyph.bitmap = plat::GlyphBitmap{};
        }
        return glyph;
    }

    CardPixels& card;
    const int left, bottom;
    EditTitle::CardGlyphs& glyphs;
    uint8_t colour[3] = {};
    std::vector<uint8_t> over;
    // The drawers' font when the card is drawn: start-up and every card
    // leave the fixed font selected.
    int font = kFixedFont;
};

// The card's pixels for which `take` holds, as rectangles of one colour
// each: runs of a row, and a run carried on upward while the rows above
// repeat it. `take` is asked in the picture's coordinates; the rectangles
// are in overlay coordinates, the picture's corner at (x0, y0).
template <class Take>
void AddRuns(std::vector<EditTitle::CardRect>& out, const CardPixels& card, int x0, int y0, Take take)
{
    using Rect = EditTitle::CardRect;
    std::vector<Rect> open, next;
    for (int y = 0; y <= card.height; y++) {
        next.clear();
        if (y < card.height) {
            const uint8_t* row = card.Row(y);
            for (int x = 0; x < card.width;) {
                if (!take(x, y)) {
                    x++;
                    continue;
                }
                const uint8_t* p = row + static_cast<size_t>(x) * 4;
                int end = x + 1;
                while (end < card.width && std::memcmp(p, row + static_cast<size_t>(end) * 4, 4) == 0 && take(end, y))
                    end++;
                next.push_back({x, y, end, y + 1, p[2], p[1], p[0]});
                x = end;
            }
        }
        // A run that the row below had too grows; the others below end there.
        size_t i = 0;
        auto close = [&](const Rect& r) { out.push_back({x0 + r.x0, y0 + r.y0, x0 + r.x1, y0 + y, r.r, r.g, r.b}); };
        for (Rect& run : next) {
            while (i < open.size() && open[i].x0 < run.x0) close(open[i++]);
            if (i < open.size() && open[i].x0 == run.x0 && open[i].x1 == run.x1 && open[i].r == run.r &&
                open[i].g == run.g && open[i].b == run.b)
                run.y0 = open[i++].y0;
        }
        while (i < open.size()) close(open[i++]);
        open.swap(next);
    }
}

// The rectangles as one list of quads: one draw, one kind of drawing.
void FillRects(Draw3D* d, const std::vector<EditTitle::CardRect>& rects, size_t first, size_t end)
{
    if (first >= end) return;
    d->Begin(DRAW_QUADS);
    int colour = -1;
    for (size_t i = first; i < end; i++) {
        const EditTitle::CardRect& r = rects[i];
        const int c = r.r << 16 | r.g << 8 | r.b;
        if (c != colour) d->SetColourBytes(r.r, r.g, r.b), colour = c;
        // Edges on pixel boundaries, as FillRect2D places them.
        const float l = r.x0 - 0.5f, b = r.y0 - 0.5f, rt = r.x1 - 0.5f, t = r.y1 - 0.5f;
        d->Vertex(l, b, 0.0f);
        d->Vertex(rt, b, 0.0f);
        d->Vertex(rt, t, 0.0f);
        d->Vertex(l, t, 0.0f);
    }
    d->End();
}

void DrawCard(CardSurface& s, const EditTitle& title, int x0, int y0, int x1, int y1)
{
    const int xl = x0 + 30, xr = x1 - 30, yb = y0 + 25, yt = y1 - 20;
    const int cx = (xl + xr) >> 1;

    const uint32_t background = GuiColor(GC_VIEW_BACKGROUND);
    s.Colour(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
    s.Fill(x0, y0, x1, y1);

    int left, right, bottom, ylow;
    if (const TBBitmap24* image = title.image.get()) {
        const int w = image->width, h = image->height;
        const int ix = (xl + xr - w) >> 1, iy = (yb + yt - h) >> 1;
        s.Colour(0, 0, 0);
        s.Outline(ix - 1, iy - 1, ix + w, iy + h);
        s.Picture(image, ix, iy);
        const std::string caption = title.Caption();
        if (!caption.empty()) {
            s.Colour(178, 178, 178);
            s.Text(ix + w - s.Extent(caption.c_str()) - 15, iy - 20, caption.c_str());
        }
        left = ix, right = ix + w, bottom = iy, ylow = y0 + 35;
    } else {
        s.Colour(0, 102, 0);
        for (int y = yb + 4; y < yt; y += 4) s.HorizontalLine(xl, xr, y);
        static const uint8_t kRings[4][3] = {{204, 0, 0}, {204, 102, 0}, {255, 153, 0}, {204, 255, 0}};
        for (int n = 0; n < 8; n++) {
            const uint8_t* c = kRings[n / 2];
            s.Colour(c[0], c[1], c[2]);
            s.Outline(xl + n, yb + n, xr - n, yt - n);
        }
        s.SelectFont(kTitleFont);
        const int W = s.Extent(kProductName);
        const int ty = (yb + 3 * yt) >> 2;
        const int nx = cx - (W >> 1);
        s.Colour(255, 255, 255);
        s.Text(nx - 1, ty - 74, kProductName);
        s.Colour(102, 102, 204);
        s.Text(nx, ty - 73, kProductName);
        s.Colour(153, 102, 255);
        s.Text(nx + 1, ty - 72, kProductName);
        left = xl, right = xr, bottom = yb, ylow = y0 + 45;
    }

    // The build text, on the picture 59 pixels above its lower edge.
    s.SelectFont(kTitleFont);
    const char* build = kTitleBuildText.c_str();
    const int B = s.Extent(build);
    const int bx = (left + right - B) >> 1, by = bottom + 59;
    s.Colour(255, 255, 255);
    s.Text(bx + 2, by - 2, build);
    s.Colour(255, 0, 0);
    s.Text(bx, by, build);

    // The bottom line: notice, address (centred unless the notice is in the
    // way) and the build date (right, unless the address is in the way).
    s.SelectFont(kFixedFont);
    s.Colour(255, 255, 255);
    const int N = s.Extent(kTitleNotice);
    s.Text(x0 + 50, ylow, kTitleNotice);
    const int A = s.Extent(kTitleAddress);
    const int ax = std::max(x0 + 65 + N, (xl + xr - A) >> 1);
    s.Text(ax, ylow, kTitleAddress);
    const int D = s.Extent(kTitleBuildDate);
    s.Text(std::max(ax + A + 15, xr - D - 20), ylow, kTitleBuildDate);
}

} // namespace

void EditTitle::DrawWireView(Draw3D* d, ViewPane* pane)
{
    // The GL screen drawer has the driver make a program for each new kind of
    // drawing it is given (lines, raster positions, text bitmaps of each
    // size), and the first frame waits for every one of them. The program's
    // first card goes to the screen through the window system before that;
    // the GL drawing after it puts the same pixels there.
    if (d && theDrawers.openGLDrawing && d == theDrawers.screenDrawer && !d->IsSoftDrawer()) {
        if (!cardPutOnce && pane) {
            cardPutOnce = true;
            if (MakeCardRects(pane->left, pane->bottom, pane->right, pane->top, theShell.openGLWindow))
                TraceFirstFrame();
        }
        DrawCardPicture(d, pane);
    } else
        DrawCardThroughDrawer(d, pane);
}

void EditTitle::DrawCardThroughDrawer(Draw3D* d, ViewPane* pane)
{
    if (!d || !pane) return;
    d->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    DrawerCard surface(d);
    DrawCard(surface, *this, pane->left, pane->bottom, pane->right, pane->top);
    d->End2D();
}

void EditTitle::DrawCardPicture(Draw3D* d, ViewPane* pane)
{
    if (!d || !pane) return;
    const int x0 = pane->left, y0 = pane->bottom, x1 = pane->right, y1 = pane->top;
    if (x1 <= x0 || y1 <= y0) return;
    MakeCardRects(x0, y0, x1, y1);
    d->Begin2D(x0, y0, x1, y1);
    // Around the picture, the picture, then what is drawn over it.
    FillRects(d, card.rects, 0, card.overPicture);
    if (image) {
        d->SetRasterPos2D(card.pictureX, card.pictureY);
        d->DrawImage(image.get(), image->width, image->height);
    }
    FillRects(d, card.rects, card.overPicture, card.rects.size());
    // The drawer's font as the card drawn through it leaves it.
    d->SelectFont(kFixedFont);
    d->End2D();
}

bool EditTitle::MakeCardRects(int x0, int y0, int x1, int y1, plat::Window* putOn)
{
    const std::string caption = Caption();
    if (!putOn && card.made && card.x0 == x0 && card.y0 == y0 && card.x1 == x1 && card.y1 == y1 &&
        card.image == image.get() && card.caption == caption)
        return false;
    CardGlyphs glyphs = std::move(card.glyphs);
    card = CardRects{};
    card.glyphs = std::move(glyphs);
    card.made = true;
    card.x0 = x0, card.y0 = y0, card.x1 = x1, card.y1 = y1;
    card.image = image.get();
    card.caption = caption;
    // Every pixel is set: the card's first fill is its whole background.
    CardPixels picture(x1 - x0, y1 - y0);
    PictureCard surface(picture, x0, y0, card.glyphs);
    DrawCard(surface, *this, x0, y0, x1, y1);
    AddRuns(card.rects, picture, x0, y0, [&](int x, int y) { return !surface.OnPicture(x, y); });
    card.overPicture = card.rects.size();
    if (surface.picture) {
        card.pictureX = x0 + surface.pictureX, card.pictureY = y0 + surface.pictureY;
        AddRuns(card.rects, picture, x0, y0,
                [&](int x, int y) { return surface.OnPicture(x, y) && surface.OverPicture(x, y); });
    }
    if (!putOn) return false;
    // As DrawCardPicture sends them: around the picture, the picture, then
    // what lies over it.
    const int height = plat::GetClientRect(putOn).Height();
    auto fill = [&](size_t first, size_t end) {
        std::vector<plat::WindowFill> fills;
        fills.reserve(end - first);
        for (size_t i = first; i < end; i++) {
            const CardRect& r = card.rects[i];
            fills.push_back({r.x0, height - r.y1, r.x1 - r.x0, r.y1 - r.y0,
                             static_cast<uint32_t>(r.r) << 16 | static_cast<uint32_t>(r.g) << 8 | r.b});
        }
        return plat::FillWindowRects(putOn, fills.data(), fills.size());
    };
    if (!fill(0, card.overPicture)) return false;
    if (const TBBitmap24* shown = surface.picture) {
        const int step = shown->bitsPerPixel == 32 ? 4 : shown->bitsPerPixel == 24 ? 3 : 0;
        if (!step) return false;
        std::vector<uint8_t> bgra(static_cast<size_t>(shown->width) * static_cast<size_t>(shown->height) * 4);
        for (int y = 0; y < shown->height; y++) {
            const uint8_t* from = shown->Row(y);
            uint8_t* to = bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(shown->width) * 4;
            for (int x = 0; x < shown->width; x++, from += step, to += 4)
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
        }
        if (!plat::PutWindowPixels(putOn, card.pictureX, height - (card.pictureY + shown->height), shown->width,
                                   shown->height, bgra.data()))
            return false;
    }
    return fill(card.overPicture, card.rects.size());
}

int32_t EditTitle::HandleCommand(WinEvent* event, ViewPane*)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_MENU) {
        UpdateMenus();
        DisableTitleMenuItems();
        return 1;
    }
    if (event->kind == WE_TIMER) {
        if (event->code == 1) {
            // The title screen's time is up: on to the object editor.
            if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        } else if (event->code == 3) {
            if (theFrame) theFrame->DrawGraphicsWindows(0);
        }
    }
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}
