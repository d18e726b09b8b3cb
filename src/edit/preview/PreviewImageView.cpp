// The preview editor's view: the rendered image at its own size, movable
// with the left button, with the renderer's rows marked; or the printer page
// with the image fitted into its margins. A right click picks a pixel for
// the ray tracer's trace log.
#include "edit/preview/PreviewImageView.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/GuiColors.h"
#include "app/MenuStates.h"
#include "app/MouseDrag.h"
#include "app/Printing.h"
#include "app/StatusWindow.h"
#include "edit/preview/EditPreview.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"

#include <algorithm>

// Draws the preview pane either as the image itself or as a printer page, and handles the mouse
// and keys over it. GetImageRect gives the centred image rectangle without the pan; drawing adds
// panX and panY to it, while the drag and the pixel pick subtract them from the mouse position.
// The image view limits the pan each time it draws, so a drag may store values beyond the limits.
// A drag lives inside DragPan until TrackMouseDown returns, and thePreviewPanDrag carries its
// state to the hook. The page view ignores the pan and takes its positions from LayoutPreviewPage.
PreviewPanDrag thePreviewPanDrag;

namespace {

// Size assumed when there is no image, so that the frame, the crossed box and the page layout
// still get a rectangle with real sides.
constexpr int32_t kNoImageWidth = 400, kNoImageHeight = 300;
// A US letter page with half-inch margins when no printer tells otherwise.
constexpr double kDefaultPaperWidth = 8.5, kDefaultPaperHeight = 11.0;

// The order of the four values is left, bottom, right, top. They are plain integers, so swapping
// two would still compile.
DrawRect PaneRect(const ViewPane* pane)
{
    DrawRect r;
    if (pane) r = DrawRect{pane->left, pane->bottom, pane->right, pane->top};
    return r;
}

// The diagonals start one pixel outside the lower left corner to meet the frame drawn there. The
// drawing colour is left black.
void CrossedBox(Draw3D* d, int x0, int y0, int x1, int y1)
{
    d->SetColourBytes(0, 0, 0);
    d->MoveTo2D(x0 - 1, y0 - 1);
    d->LineTo2D(x1, y1);
    d->MoveTo2D(x0 - 1, y1);
    d->LineTo2D(x1, y0 - 1);
}

} // namespace

PreviewPageLayout LayoutPreviewPage(const DrawRect& pane, double pw, double ph, double L, double R, double T,
                                    double B, int32_t iw, int32_t ih)
{
    PreviewPageLayout out;
    // Without a printer the paper may be unknown: measure the default one
    // instead of dividing by nothing.
    if (pw <= 0.0 || ph <= 0.0) {
        pw = kDefaultPaperWidth;
        ph = kDefaultPaperHeight;
    }
    // Both sides are replaced together, so one bad side cannot give a mixed shape, and kx and ky
    // below never divide by zero.
    if (iw <= 0 || ih <= 0) iw = kNoImageWidth, ih = kNoImageHeight;
    const int32_t vw = pane.right - pane.left, vh = pane.top - pane.bottom;
    const double aw = vw - 20, ah = vh - 20;
    double s;
    int32_t pageLeft, pageBottom;
    // The smaller scale wins, so the page fits both ways. A pane of 870 x 570 at 0,0 with 8.5 x 11
    // paper offers 550 / 11 = 50 and 850 / 8.5 = 100, so s is 50. The page is 425 wide and starts
    // at (850 - 425) / 2 + 10 = 222.
    if (ah / ph < aw / pw) {
        s = ah / ph;
        pageLeft = (static_cast<int32_t>(aw) - static_cast<int32_t>(s * pw)) / 2 + 10 + pane.left;
        pageBottom = 10;
    } else {
        s = aw / pw;
        pageLeft = 10;
        pageBottom = (static_cast<int32_t>(ah) - static_cast<int32_t>(s * ph)) / 2 + 10 + pane.bottom;
    }
    out.scale = s;
    out.page = DrawRect{pageLeft, pageBottom, pageLeft + static_cast<int32_t>(s * pw),
                        pageBottom + static_cast<int32_t>(s * ph)};
    const double PW = (pw - (R + L)) * s, PH = (ph - (B + T)) * s;
    const double kx = PW / iw, ky = PH / ih;
    double k;
    int32_t imageLeft, imageBottom;
    // The same rule fits the image into the printable area. With half-inch margins at scale 50
    // that area is 375 x 500; a 400 x 300 image gives kx 0.9375 and ky 1.67, so it fills the width
    // and is centred in height.
    if (ky <= kx) {
        k = ky;
        imageLeft = static_cast<int32_t>(PW - iw * k) / 2 + static_cast<int32_t>(s * L) + pageLeft;
        imageBottom = static_cast<int32_t>(s * B) + pageBottom;
    } else {
        k = kx;
        imageLeft = static_cast<int32_t>(s * L) + pageLeft;
        imageBottom = static_cast<int32_t>(PH - ih * k) / 2 + static_cast<int32_t>(s * B) + pageBottom;
    }
    out.image = DrawRect{imageLeft, imageBottom, imageLeft + static_cast<int32_t>(iw * k),
                         imageBottom + static_cast<int32_t>(ih * k)};
    // The right and top guides are measured from the page's lower left corner: 8.5 - 0.5 = 8
    // inches at scale 50 is 400 pixels from pageLeft.
    out.marginLeft = pageLeft + static_cast<int32_t>(s * L);
    out.marginRight = pageLeft + static_cast<int32_t>((pw - R) * s);
    out.marginBottom = pageBottom + static_cast<int32_t>(s * B);
    out.marginTop = pageBottom + static_cast<int32_t>((ph - T) * s);
    return out;
}

// Channels 2 and 3 use slots 1 and 2, and any other value uses slot 0. DrawnImage repeats this
// mapping, so change both together.
TBBitmap24* EditPreview::CurrentImage() const
{
    const int32_t index = (channel == 2 || channel == 3) ? channel - 1 : 0;
    return Slot(index);
}

// Reads the slot's pointer directly instead of going through Slot(). The slot keeps ownership, and
// the result may be null.
const TBBitmap24* EditPreview::DrawnImage() const
{
    const int32_t index = (channel == 2 || channel == 3) ? channel - 1 : 0;
    return images.slot[index].get();
}

// The pan is left out; callers apply it. An 800-wide pane at 0 puts a 400-wide image at 200, and a
// 1000-wide one at -100, so a large image overhangs equally on both sides.
void EditPreview::GetImageRect(DrawRect* out, const ViewPane* pane) const
{
    if (!out) return;
    const TBBitmap24* image = DrawnImage();
    const int32_t w = image ? image->width : kNoImageWidth, h = image ? image->height : kNoImageHeight;
    const DrawRect view = PaneRect(pane);
    const int32_t left = (view.left + view.right - w) >> 1, bottom = (view.bottom + view.top - h) >> 1;
    *out = DrawRect{left, bottom, left + w, bottom + h};
}

// Keeps a 10-pixel edge of the image inside the pane. With a pane of 800 and an image of 400 the
// limit is 600 - 10 = 590, which moves the left edge from 200 to 790. The lower bound of 0 keeps
// std::clamp's range in order for tiny sizes.
void EditPreview::ClampPan(const DrawRect& view, const DrawRect& image)
{
    const int32_t vw = view.right - view.left, vh = view.top - view.bottom;
    const int32_t limitX = std::max(0, ((vw + image.right - image.left) >> 1) - 10);
    const int32_t limitY = std::max(0, ((vh + image.top - image.bottom) >> 1) - 10);
    panX = std::clamp(panX, -limitX, limitX);
    panY = std::clamp(panY, -limitY, limitY);
}

void EditPreview::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    if (printPreview) DrawPrintPage(drawer, pane);
    else DrawImageView(drawer, pane);
}

void EditPreview::DrawImageView(Draw3D* d, ViewPane* pane)
{
    const TBBitmap24* image = DrawnImage();
    const int32_t h = image ? image->height : kNoImageHeight;
    const DrawRect view = PaneRect(pane);
    DrawRect r;
    GetImageRect(&r, pane);
    // Limiting the pan here also covers a pane or image that has changed size since the last drag.
    ClampPan(view, r);
    const int32_t x0 = r.left + panX, y0 = r.bottom + panY, x1 = r.right + panX, y1 = r.top + panY;

    d->Begin2D(view.left, view.bottom, view.right, view.top);
    d->SetColourBytes(0, 0, 0);
    d->FrameRect2D(x0 - 1, y0 - 1, x1, y1);
    d->SetColourAlt(GuiColor(GC_VIEW_BACKGROUND));
    // Nothing clears the pane in this function, so the background is painted as strips around the
    // image, each only where the image leaves room on that side.
    if (x0 > view.left) d->FillRect2D(view.left, view.bottom, x0 - 1, view.top);
    if (x1 < view.right) d->FillRect2D(x1 + 1, view.bottom, view.right, view.top);
    if (y0 > view.bottom) d->FillRect2D(view.left, view.bottom, view.right, y0 - 1);
    if (y1 < view.top) d->FillRect2D(view.left, y1 + 1, view.right, view.top);
    d->SetBlend(false);
    // While the render pumps are slow the half-written image is not drawn.
    if (!image || slowRedraw || progress.suppressDisplay) {
        d->SetColourAlt(GuiColor(GC_VIEW_BACKGROUND));
        d->FillRect2D(x0, y0, x1, y1);
        CrossedBox(d, x0, y0, x1, y1);
    } else {
        d->SetRasterPos2D(x0, y0);
        d->DrawImage(image, x1 - x0, y1 - y0);
    }
    if (progress.bandDisplay) {
        // The second stereo pass is marked in the right half: x0 = 200 and x1 = 600 start its rows
        // at 400.
        const int32_t ox = progress.stereoPass == 2 ? (x0 + x1) >> 1 : x0;
        d->SetColourBytes(255, 0, 0);
        for (const RenderWorker& worker : progress.workers) {
            // The row is read once, so the range test and both ends of the line use the same
            // value.
            const int32_t row = worker.row;
            if (!worker.active || row < 0 || row > h - 2) continue;
            d->MoveTo2D(ox + worker.first, y0 + row);
            d->LineTo2D(ox + worker.end, y0 + row);
        }
    }
    d->End2D();
}

void EditPreview::DrawPrintPage(Draw3D* d, ViewPane* pane)
{
    if (!thePageSetup.setUp) GetDefaultPageSetup();
    const DrawRect view = PaneRect(pane);
    const TBBitmap24* colour = Slot(0);
    // Page setup sizes are thousandths of an inch. The margins array runs left, top, right,
    // bottom, while the layout wants left, right, top, bottom, hence the indices 0, 2, 1, 3. The
    // proportions come from slot 0, so changing the channel does not move the page.
    const PreviewPageLayout page = LayoutPreviewPage(
        view, thePageSetup.paperWidth / 1000.0, thePageSetup.paperHeight / 1000.0, thePageSetup.margins[0] / 1000.0,
        thePageSetup.margins[2] / 1000.0, thePageSetup.margins[1] / 1000.0, thePageSetup.margins[3] / 1000.0,
        colour ? colour->width : kNoImageWidth, colour ? colour->height : kNoImageHeight);

    d->Begin2D(view.left, view.bottom, view.right, view.top);
    d->SetColourAlt(GuiColor(GC_VIEW_BACKGROUND));
    d->FillRect2D(view.left, view.bottom, view.right, view.top);
    d->SetColourBytes(255, 255, 255);
    d->FillRect2D(page.page.left, page.page.bottom, page.page.right, page.page.top);
    d->SetColourBytes(102, 102, 102);
    for (int32_t x : {page.marginLeft, page.marginRight}) {
        d->MoveTo2D(x, page.page.bottom);
        d->LineTo2D(x, page.page.top);
    }
    for (int32_t y : {page.marginBottom, page.marginTop}) {
        d->MoveTo2D(page.page.left, y);
        d->LineTo2D(page.page.right, y);
    }
    d->SetColourBytes(0, 0, 0);
    d->FrameRect2D(page.page.left, page.page.bottom, page.page.right, page.page.top);
    const DrawRect& r = page.image;
    d->FrameRect2D(r.left - 1, r.bottom - 1, r.right, r.top);
    if (const TBBitmap24* image = CurrentImage()) {
        d->SetRasterPos2D(r.left, r.bottom);
        d->DrawImage(image, r.right - r.left, r.top - r.bottom);
    } else {
        CrossedBox(d, r.left, r.bottom, r.right, r.top);
    }
    d->End2D();
}

// Returns 1 only when a pan drag took place, and that drag is already over by then.
int32_t EditPreview::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (button == 1) return DragPan(pane, x, y, button, pressed) ? 1 : 0;
    if (button == 3) PickPixel(pane, x, y);
    return 0;
}

bool EditPreview::DragPan(ViewPane* pane, int32_t x, int32_t y, int32_t, bool flag)
{
    if (!flag || !pane) return false;
    DrawRect r;
    GetImageRect(&r, pane);
    const int32_t px = x - panX, py = y - panY;
    // The far edges do not count: an image from 200 to 600 is hit from 200 to 599.
    if (px < r.left || px >= r.right || py < r.bottom || py >= r.top) return false;
    // The record must be filled before tracking starts, because the hook does nothing while owner
    // is null.
    thePreviewPanDrag = PreviewPanDrag{this, x, y, panX, panY};
    thePreviewPanDrag.moved = false;
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = &EditPreview::PanDragHook;
    // The interactive-drag bracket saves what it turns off and puts it back
    // at its end: both calls belong to this drag.
    if (theFrame) theFrame->BeginInteractiveDrag();
    int tx = x, ty = y;
    TrackRect rect{pane->left, pane->bottom, pane->right, pane->top};
    TrackMouseDown(theGraphicsWindow, &tx, &ty, -1, rect);
    // The end step put the press's pan back; the last move's stands.
    if (thePreviewPanDrag.moved) panX = thePreviewPanDrag.movedPanX, panY = thePreviewPanDrag.movedPanY;
    redrawViews = true;
    if (theFrame) theFrame->EndInteractiveDrag();
    thePreviewPanDrag.owner = nullptr;
    return true;
}

// Kind 0 records the press, 1 follows a move and 2 ends the drag by restoring the old pan. The pan
// is always worked out from the press: pressed at 100 with a pan of 20, the mouse at 130 gives 50
// however many moves came between.
int EditPreview::PanDragHook(int kind, int x, int y, int a, int b)
{
    PreviewPanDrag& drag = thePreviewPanDrag;
    EditPreview* owner = drag.owner;
    if (!owner) return 0;
    switch (kind) {
    case 0:
        drag.startX = x, drag.startY = y;
        drag.pressPanX = owner->panX, drag.pressPanY = owner->panY;
        break;
    case 1:
        if (x == a && y == b) break;
        owner->panX = drag.movedPanX = drag.pressPanX + (x - drag.startX);
        owner->panY = drag.movedPanY = drag.pressPanY + (y - drag.startY);
        drag.moved = true;
        // This redraw may limit the owner's pan, but movedPanX and movedPanY keep the raw values,
        // which DragPan stores at the end for the next draw to limit.
        if (theFrame) theFrame->DrawGraphicsWindows(0);
        break;
    case 2:
        owner->panX = drag.pressPanX, owner->panY = drag.pressPanY;
        break;
    default: break;
    }
    return 0;
}

// A click outside the image switches the trace range off. Inside, the range becomes a single pixel
// counted from the image's lower left corner: with left 200 and a pan of 30, x = 235 gives column
// 5.
void EditPreview::PickPixel(ViewPane* pane, int32_t x, int32_t y)
{
    DrawRect r;
    GetImageRect(&r, pane);
    const int32_t qx = x - panX, qy = y - panY;
    if (qx < r.left || qx >= r.right || qy < r.bottom || qy >= r.top) {
        theTraceSettings.rangeOn = false;
        return;
    }
    const int32_t px = qx - r.left, py = qy - r.bottom;
    theTraceSettings.xMin = theTraceSettings.xMax = px;
    theTraceSettings.yMin = theTraceSettings.yMax = py;
    theTraceSettings.rangeOn = true;
    SetStatusLeft("X=%d, Y=%d", px, py);
    if (theFrame) theFrame->DrawStatusWindow();
    redrawStatus = false;
}

// True means the key was used. Escape counts as used even when nothing is rendering.
bool EditPreview::KeyPress(ViewPane*, int32_t key, int32_t)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    auto send = [](int32_t id) {
        if (theFrame) SendAcceleratorCommand(id);
    };
    switch (key) {
    case Keypad(1): send(CMD_DEBUG_A); return true;
    case Keypad(2): send(CMD_DEBUG_B); return true;
    case Keypad(3): send(CMD_DEBUG_C); return true;
    case Keypad(4): send(CMD_DEBUG_D); return true;
    case KEY_ESCAPE:
        if (IsRendering() || state == PREVIEW_RENDERING || state == PREVIEW_FIRST_EYE ||
            state == PREVIEW_SECOND_EYE) {
            // A movie stops after the frame being rendered, which is still
            // written; a second Esc cancels that frame too.
            if (sequenceMode && PlayerState == 1) SetPlayerState(0);
            else if (utils && theFrame) utils->PostCommandTo(theFrame, CMD_PREVIEW_CLOSE, 0);
        }
        return true;
    default: return false;
    }
}
