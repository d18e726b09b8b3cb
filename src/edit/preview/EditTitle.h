// The title screen editor (edit mode 0): the start screen shown until the
// title timer ends it. It shows a splash picture with its credits, or a drawn
// title card when there is none, a build text and, along the bottom, the
// maker's notice, address and the build date. It has no tools and no toolbar,
// and everything it does not handle goes straight to the main window
// procedure, not to the editor base.
#pragma once

#include "edit/base/EditKx.h"
#include "platform/Fonts.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBBitmap24;
namespace plat {
struct Window;
}

class EditTitle : public EditKx {
public:
    // Chooses the splash picture (ChooseSplashPicture).
    EditTitle();
    ~EditTitle() override;

    int32_t GetKind() const override { return EDITOR_KIND_TITLE; }
    // The common enter part, the title menu bar, "Welcome to Kestrix" as the
    // frame's and the status window's title, an empty status line.
    void Activate() override;
    void Deactivate() override { LeaveMode(); }
    void ShowToolbar(int32_t) override {}
    // Events reach the title editor without a current pane.
    bool NeedsCurrentView() const override { return false; }
    // Draws the title screen in the pane's 2D overlay: DrawCardPicture when
    // the drawer is the GL screen drawer, else DrawCardThroughDrawer.
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override;
    // Through the drawer's own lines, outlines, picture and text.
    void DrawCardThroughDrawer(Draw3D* drawer, ViewPane* pane);
    // The same pixels made on the processor first (the GL drawer's rules for
    // lines and bitmap text, the glyphs of the stored fonts), then sent as
    // filled rectangles of one colour and the splash picture: the driver
    // prepares two kinds of drawing for the first frame instead of eleven.
    void DrawCardPicture(Draw3D* drawer, ViewPane* pane);
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawWireView(drawer, pane); }
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;

    // The picture: none with "-nosplash"; without a "-splash" index the
    // user's "splash.png" or "splash.jpg" in the image folder first (no
    // credits); else the splash set's record chosen by the index, with its
    // title and author. Every failure leaves no picture, silently.
    void ChooseSplashPicture();
    // "'title'" when there is a title, then " by artist" when there is an artist.
    std::string Caption() const;

    // A glyph of a stored font as DrawCardPicture draws it.
    struct CardGlyph {
        plat::GlyphBitmap bitmap;
        int advance = 0;
        bool made = false;
    };
    using CardGlyphs = std::map<std::pair<int, unsigned char>, CardGlyph>;  // by font number and code
    // Pixels x0..x1-1 by y0..y1-1 of one colour, in overlay coordinates.
    struct CardRect {
        int x0, y0, x1, y1;
        uint8_t r, g, b;
    };
    // The card as DrawCardPicture sends it, kept while the pane's rectangle,
    // the picture and its caption stay the same.
    struct CardRects {
        bool made = false;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const TBBitmap24* image = nullptr;
        std::string caption;
        std::vector<CardRect> rects;  // around the picture, then over it
        size_t overPicture = 0;       // the first over the picture
        int pictureX = 0, pictureY = 0;
        CardGlyphs glyphs;
    };
    // Makes `card` for the pane's rectangle unless it is kept. With a window,
    // makes it afresh and also puts the card's pixels, the picture's among
    // them, on that window through the window system at once
    // (plat::PutWindowPixels); true when they went there.
    bool MakeCardRects(int x0, int y0, int x1, int y1, plat::Window* putOn = nullptr);

    std::unique_ptr<TBBitmap24> image;  // null: the title card is drawn
    std::string title;                  // empty when the record had none
    std::string artist;
    CardRects card;
    // The program's first title card goes to the screen through the window
    // system before its GL drawing: the driver's first drawing waits for the
    // programs it makes for it, tens of milliseconds at start-up.
    bool cardPutOnce = false;
};

// The texts of the title screen's bottom line and its build text.
extern const std::string kTitleBuildText;
extern const char* const kTitleNotice;
extern const char* const kTitleAddress;
extern const char* const kTitleBuildDate;
