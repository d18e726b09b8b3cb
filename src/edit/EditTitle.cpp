/*
 * Picks the start screen's splash picture when the editor is constructed, draws the screen into a
 * pane and handles the events that reach it. ChooseSplashPicture leaves its result in image, title
 * and artist, and DrawWireView works from these on each draw, so a null image is what selects the
 * drawn card. Activate sets up the menu bar, the window title and the status line. HandleCommand
 * answers the menu-opening event itself and hands other events, timers included, to the main
 * window procedure.
 */
#include "edit/EditTitle.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MainProcedure.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/Settings.h"
#include "app/SplashImageSet.h"
#include "app/ShellState.h"
#include "draw/Draw3D.h"
#include "edit/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/Version.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "platform/MessageQueue.h"

// Filled in during static initialisation, so static initialisers in other source files must not
// read it: their order relative to this one is not fixed.
const std::string kTitleBuildText = std::string("Build ") + kProgramBuild;
const char* const kTitleNotice = "Copyright (c) Tarnwick. All rights reserved.";
const char* const kTitleAddress = "Tarnwick, 14 Quarry Lane, Harrowfield";
// __DATE__ is the day this source file was compiled, so the text does not change in a build that
// leaves this file alone.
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
    // The fallback keeps the joined path relative: an empty setting leads to "./splash.png", where
    // plain joining would give "/splash.png" in the root.
    const std::string& folder = theSettings.image.current;
    return folder.empty() ? std::string(".") : folder;
}

std::string TempFolder()
{
    // The folder pointer is tested before the return because a std::string must not be constructed
    // from null.
    if (OS() && OS()->utils)
        if (const char* folder = OS()->utils->GetTempDirectory()) return folder;
    return std::string();
}

void Text(Draw3D* d, int x, int y, const char* text)
{
    d->SetRasterPos2D(x, y);
    d->DrawText(text);
}

} // namespace

EditTitle::EditTitle() { ChooseSplashPicture(); }

// Defined here, where Bitmap.h is included: the header only forward-declares TBBitmap24, and
// unique_ptr needs the complete type to delete it.
EditTitle::~EditTitle()
{
    artist.clear();
    title.clear();
    image.reset();
}

void EditTitle::ChooseSplashPicture()
{
    title.clear();
    artist.clear();
    // An empty bitmap for the readers below to fill. Each return without a picture has to reset
    // it, or DrawWireView would draw the empty bitmap instead of the card.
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
        // Zero stands when the set is missing or holds a single picture. Otherwise the tick count
        // chooses: 12348 with 5 pictures gives index 3. The setting is no longer negative
        // afterwards, so a later call skips the user's files.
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
    // Credits are taken only after the picture has been read, so a failed read leaves both strings
    // cleared.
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
    // Paired with the LeaveMode call in Deactivate.
    EnterMode();
    InstallMenuBar(theMenus.titleBar);
    if (theFrame) theFrame->SetTitleText("Welcome to Kestrix");
    SetStatusLeft("%s", "");
    SetStatusRight("%s", "");
}

void EditTitle::DrawWireView(Draw3D* d, ViewPane* pane)
{
    if (!d || !pane) return;
    const int x0 = pane->left, y0 = pane->bottom, x1 = pane->right, y1 = pane->top;
    // The frame area inside the pane, with y growing upwards. A pane from (0, 0) to (800, 600)
    // gives xl = 30, xr = 770, yb = 25 and yt = 580.
    const int xl = x0 + 30, xr = x1 - 30, yb = y0 + 25, yt = y1 - 20;
    const int cx = (xl + xr) >> 1;

    d->Begin2D(x0, y0, x1, y1);
    d->SetColourAlt(GuiColor(GC_VIEW_BACKGROUND));
    d->FillRect2D(x0, y0, x1, y1);

    int left, right, bottom, ylow;
    if (image) {
        const int w = image->width, h = image->height;
        // Centres the picture in that area: 640 by 480 in the pane above lands at ix = 80, iy =
        // 62. The frame is drawn one pixel outside it, so the picture does not cover the frame.
        const int ix = (xl + xr - w) >> 1, iy = (yb + yt - h) >> 1;
        d->SetColourBytes(0, 0, 0);
        d->FrameRect2D(ix - 1, iy - 1, ix + w, iy + h);
        d->SetRasterPos2D(ix, iy);
        d->DrawImage(image.get(), w, h);
        const std::string caption = Caption();
        if (!caption.empty()) {
            d->SetColourBytes(178, 178, 178);
            // Right-aligned below the picture, ending 15 pixels short of its right edge.
            Text(d, ix + w - d->GetTextExtent(caption.c_str()) - 15, iy - 20, caption.c_str());
        }
        left = ix, right = ix + w, bottom = iy, ylow = y0 + 35;
    } else {
        d->SetColourBytes(0, 102, 0);
        for (int y = yb + 4; y < yt; y += 4) {
            d->MoveTo2D(xl, y);
            d->LineTo2D(xr, y);
        }
        static const uint8_t kRings[4][3] = {{204, 0, 0}, {204, 102, 0}, {255, 153, 0}, {204, 255, 0}};
        // Eight nested frames, each one pixel further in; n / 2 gives every colour two
        // neighbouring frames.
        for (int n = 0; n < 8; n++) {
            const uint8_t* c = kRings[n / 2];
            d->SetColourBytes(c[0], c[1], c[2]);
            d->FrameRect2D(xl + n, yb + n, xr - n, yt - n);
        }
        d->SelectFont(kTitleFont);
        const int W = d->GetTextExtent(kProductName);
        // Three quarters of the way up the area. The name is drawn three times, each one pixel
        // further right and up, so the last colour lies on top.
        const int ty = (yb + 3 * yt) >> 2;
        const int nx = cx - (W >> 1);
        d->SetColourBytes(255, 255, 255);
        Text(d, nx - 1, ty - 74, kProductName);
        d->SetColourBytes(102, 102, 204);
        Text(d, nx, ty - 73, kProductName);
        d->SetColourBytes(153, 102, 255);
        Text(d, nx + 1, ty - 72, kProductName);
        left = xl, right = xr, bottom = yb, ylow = y0 + 45;
    }

    // The build text, on the picture 59 pixels above its lower edge.
    d->SelectFont(kTitleFont);
    const char* build = kTitleBuildText.c_str();
    const int B = d->GetTextExtent(build);
    const int bx = (left + right - B) >> 1, by = bottom + 59;
    d->SetColourBytes(255, 255, 255);
    // The white copy goes first, two pixels right and down, so that the red text covers it and
    // leaves a shadow.
    Text(d, bx + 2, by - 2, build);
    d->SetColourBytes(255, 0, 0);
    Text(d, bx, by, build);

    // The bottom line: notice, address (centred unless the notice is in the
    // way) and the build date (right, unless the address is in the way).
    d->SelectFont(kFixedFont);
    d->SetColourBytes(255, 255, 255);
    const int N = d->GetTextExtent(kTitleNotice);
    Text(d, x0 + 50, ylow, kTitleNotice);
    const int A = d->GetTextExtent(kTitleAddress);
    // With N = 300 and A = 280 in the 800-pixel pane, centring would give 260, but the notice
    // needs 365, so the address starts at 365. The date then starts no further left than 365 + 280
    // + 15 = 660.
    const int ax = std::max(x0 + 65 + N, (xl + xr - A) >> 1);
    Text(d, ax, ylow, kTitleAddress);
    const int D = d->GetTextExtent(kTitleBuildDate);
    Text(d, std::max(ax + A + 15, xr - D - 20), ylow, kTitleBuildDate);
    d->End2D();
}

int32_t EditTitle::HandleCommand(WinEvent* event, ViewPane*)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_MENU) {
        // The title screen's disabling comes second so that the general update cannot enable those
        // items again.
        UpdateMenus();
        DisableTitleMenuItems();
        return 1;
    }
    if (event->kind == WE_TIMER) {
        if (event->code == 1) {
            // The title screen's time is up: on to the object editor.
            if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, 307, EDIT_OBJECT);
        } else if (event->code == 3) {
            if (theFrame) theFrame->DrawGraphicsWindows(0);
        }
    }
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}
