/*
 * Keeps two kinds of thumbnail chain, one held by each project and one for a disk folder, and
 * draws the chain of the current view as a scrolling column. A sync or a folder load fills a chain
 * and has the editor link render the pictures. Drawing, hit tests, selection and scrolling then go
 * through the shown list and its scroll, so they follow the view. Disk entries own their objects;
 * Project entries borrow theirs, so a sync compares those pointers with the project's before
 * following them. A press selects a row, then runs a drag whose hook finds the pane through one
 * shared record.
 */
#include "app/BrowserPane.h"

#include "app/AppState.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/WidgetDrawing.h"
#include "app/WinEvent.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "formats/ImportExport.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/OperationProgress.h"
#include "model/Bitmap.h"
#include "model/Object.h"
#include "model/ViewParams.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kNameFont = 2;
constexpr int kSmallNameFont = 3;
constexpr int kNameMargin = 5;

// Raised before each use, so the first entry gets 1. Both kinds of entry draw from it, which lets
// one ticket be looked up in both lists.
intptr_t theNextSerial = 0;

void SetColour(Draw3D* context, int entry) { context->SetColourRGB(GuiColor(entry)); }

// Counts from 1: for index 2 the head takes it to 1 and the second entry to 0. RowAt's 0 for no
// row becomes -1 at the head and finds nothing, as does an index past the end.
BrowserThumbnail* EntryAt(BrowserThumbnail* head, int32_t index)
{
    for (BrowserThumbnail* t = head; t; t = t->next)
        if (--index == 0) return t;
    return nullptr;
}

void Append(BrowserThumbnail*& head, BrowserThumbnail* entry)
{
    // Points at the link to fill, not at an entry, so an empty list needs no case of its own. The
    // entry's own next must be null, as in a new one.
    BrowserThumbnail** tail = &head;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
}

// The state of a drag-scroll, for the drag loop's hook.
struct BrowserScrollDrag {
    BrowserWindow* pane = nullptr;
    // lastScroll is the clamped scroll the screen shows. proposedScroll is what the pointer asks
    // for, kept at 0 or more but not yet limited at the list's end.
    int32_t startScroll = 0, lastScroll = 0, proposedScroll = 0;
    int32_t pressY = 0;
};
// The hook receives nothing but numbers, so the pane reaches it through this record. MouseDown
// fills it before the drag and resets it afterwards; with a null pane the hook does nothing.
BrowserScrollDrag theBrowserScroll;

int BrowserScrollHook(int kind, int x, int y, int, int)
{
    (void)x;
    BrowserScrollDrag& d = theBrowserScroll;
    if (!d.pane) return 0;
    switch (kind) {
    case 0: d.pressY = y; break;
    case 1: {
        // Dragging up moves the list up with the pointer, pixel for pixel.
        const int32_t proposal = std::max(0, d.startScroll + (y - d.pressY));
        // With a start of 50 and a press at y 300, a pointer at 340 proposes 90 and one at 240
        // proposes 0. Stored before the test below, so a return to the scroll already shown is
        // recorded too.
        d.proposedScroll = proposal;
        if (proposal == d.lastScroll) break;
        const int32_t clamped = d.pane->SetScroll(proposal);
        // Past the list's end the proposal grows while the clamped scroll stays, and nothing needs
        // drawing.
        if (clamped != d.lastScroll) {
            d.pane->ScrollList(d.lastScroll, clamped);
            d.lastScroll = clamped;
        }
        break;
    }
    // Puts back the value without drawing; MouseDown's final Update shows it.
    case 2: d.pane->SetScroll(d.startScroll); break;
    default: break;
    }
    return 0;
}

} // namespace

// ------------------------------------------------------------ entries

BrowserThumbnail::BrowserThumbnail(Object* shown, const char* path, const char* name)
    : object(shown), ownsObject(path != nullptr), filePath(path ? path : ""), displayName(name ? name : ""),
      serial(++theNextSerial)
{
}

BrowserThumbnail::~BrowserThumbnail()
{
    if (ownsObject) delete object;
}

void FreeThumbnailList(BrowserThumbnail* head)
{
    while (head) {
        BrowserThumbnail* next = head->next;
        delete head;
        head = next;
    }
}

// ------------------------------------------------------------ the pane

BrowserWindow::BrowserWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "Browser";
}

// The Project chains stay: each lives in its project's holder and goes with it.
BrowserWindow::~BrowserWindow() { FreeThumbnailList(diskList); }

int32_t BrowserWindow::Count(const BrowserThumbnail* head)
{
    int32_t n = 0;
    for (; head; head = head->next) n++;
    return n;
}

ProjectThumbnailList* BrowserWindow::ProjectHolder(bool make) const
{
    // A project closed since it was set has no list to show.
    bool open = false;
    // Compares addresses before anything is read through the pointer, so a project that has been
    // closed is not followed.
    for (Project* p = OpenProjects.first; p && !open; p = p->next) open = p == project;
    if (!project || !open) return nullptr;
    if (!project->browserThumbnails && make) project->browserThumbnails = std::make_unique<ProjectThumbnailList>();
    return static_cast<ProjectThumbnailList*>(project->browserThumbnails.get());
}

BrowserThumbnail* BrowserWindow::ProjectList() const
{
    ProjectThumbnailList* holder = ProjectHolder(false);
    return holder ? holder->head : nullptr;
}

int32_t BrowserWindow::AddThumbnail(Object* object, std::unique_ptr<TBBitmap24> image, const char* path,
                                    const char* displayName)
{
    auto* entry = new BrowserThumbnail(object, path, displayName);
    entry->image = std::move(image);
    // The stamps mark the picture as current, so a sync leaves it alone until the object or the
    // colour scheme changes.
    if (object) entry->objectStamp = object->changeCounter;
    entry->schemeStamp = int32_t(theSettings.colorScheme);
    if (path) {
        Append(diskList, entry);
    } else if (ProjectThumbnailList* holder = ProjectHolder(true)) {
        Append(holder->head, entry);
    } else {
        // No open project can hold the entry. It goes with its picture, but the object stays,
        // since an entry made without a path does not own it.
        delete entry;
    }
    return 0;
}

// The walk goes on past the match, because the old selection may lie behind it. An index outside
// the list, such as 0, deselects every row.
bool BrowserWindow::SelectThumbnail(int32_t index)
{
    bool changed = false;
    int32_t i = 1;
    for (BrowserThumbnail* t = ShownList(); t; t = t->next, i++) {
        const bool wanted = i == index;
        if (t->selected != wanted) {
            t->selected = wanted;
            changed = true;
        }
    }
    return changed;
}

int32_t BrowserWindow::SetScroll(int32_t offset)
{
    const int32_t entries = Count(ShownList());
    // Lets the last row rise to the top of the list: 5 entries give 4 * 93 = 372, and one entry or
    // none gives 0.
    const int32_t most = entries > 0 ? (entries - 1) * kBrowserRowHeight : 0;
    return ShownScroll() = std::clamp(offset, 0, most);
}

int32_t BrowserWindow::SetView(int32_t newView)
{
    const int32_t before = view;
    if (newView != VIEW_PROJECT && newView != VIEW_DISK) return before;
    view = newView;
    // The list may have become shorter while the other view was shown, so its kept scroll is
    // clamped again.
    SetScroll(ShownScroll());
    return before;
}

// Takes the scroll out, then counts down from the separator. With top 500 and scroll 0, y 400 lies
// 79 pixels below it: 79 / 93 + 1 is row 1. With scroll 93 the same point gives 172, which is row
// 2.
int32_t BrowserWindow::RowAt(int32_t x, int32_t y) const
{
    (void)x;
    const int32_t scroll = view == VIEW_DISK ? diskScroll : projectScroll;
    const int32_t shifted = y - scroll;
    if (shifted > top - kBrowserHeaderHeight) return 0;
    const int32_t fromTop = top - shifted - kBrowserListTop;
    // Needed before the division: -1 / 93 is 0 in C++, and the pixel just above the separator
    // would count as row 1.
    if (fromTop < 0) return 0;
    const int32_t k = fromTop / kBrowserRowHeight + 1;
    return k <= Count(ShownList()) ? k : 0;
}

// ------------------------------------------------------------ keeping the lists

void BrowserWindow::SyncProjectThumbnails(BrowserEditorLink* editor)
{
    if (editor) project = editor->BrowsedProject();
    ProjectThumbnailList* holder = ProjectHolder(true);
    if (!holder) return;
    // 1. Entries of objects still in the project stay, in order.
    BrowserThumbnail** link = &holder->head;
    while (BrowserThumbnail* t = *link) {
        // The entry's object may already be deleted, so its address is all that is used until the
        // project is found to hold it.
        bool present = false;
        for (auto* o = static_cast<EditableScreen*>(project->objects.first); o && !present;
             o = static_cast<EditableScreen*>(o->next))
            present = o == t->object;
        if (present) {
            t->displayName = t->object->GetName();  // renamed since
            link = &t->next;
        } else {
            *link = t->next;
            // The link already leads to the following entry, so it is not advanced here.
            delete t;
        }
    }
    // 2. New objects, in the project's order.
    for (auto* o = static_cast<EditableScreen*>(project->objects.first); o; o = static_cast<EditableScreen*>(o->next)) {
        bool shown = false;
        for (BrowserThumbnail* t = holder->head; t && !shown; t = t->next) shown = t->object == o;
        if (!shown) Append(holder->head, new BrowserThumbnail(static_cast<Object*>(o), nullptr, o->GetName()));
    }
    // 3. Stale pictures rendered again.
    const int32_t scheme = int32_t(theSettings.colorScheme);
    for (BrowserThumbnail* t = holder->head; t; t = t->next) {
        if (t->image && t->objectStamp == t->object->changeCounter && t->schemeStamp == scheme) continue;
        // The picture is taken through the object's own front view, which therefore has to be
        // fitted first.
        t->object->FitViewsToContents();
        if (editor) {
            t->image = editor->RenderThumbnail(t->object, &t->object->viewpoints[VIEW_FRONT]);
            renders++;
        }
        // Read after the fit and the render, so a count they might raise is not taken for a new
        // change. An entry still without a picture is tried again at the next sync, whatever its
        // stamps say.
        t->objectStamp = t->object->changeCounter;
        t->schemeStamp = scheme;
    }
    // 4. One entry of the shown list is selected.
    bool any = false;
    for (BrowserThumbnail* t = ShownList(); t && !any; t = t->next) any = t->selected;
    if (!any) SelectThumbnail(1);
}

void BrowserWindow::PickDiskFolder(const char* folder)
{
    diskFolder = folder ? folder : "";
    diskReloadPending = true;
    FreeThumbnailList(diskList);
    // The chain was freed through a copy of the pointer. Without this line the destructor would
    // free it a second time.
    diskList = nullptr;
    diskScroll = 0;
    SetView(VIEW_DISK);
}

void BrowserWindow::LoadDiskThumbnails(BrowserEditorLink* editor)
{
    if (!diskReloadPending) return;
    // Cleared before the folder is read, so one without model files is not listed again at each
    // call.
    diskReloadPending = false;
    std::vector<std::string> files;
    if (ListModelFiles(diskFolder.c_str(), &files) <= 0) return;
    FreeThumbnailList(diskList);
    diskList = nullptr;
    diskScroll = 0;

    Object* first = nullptr;
    theOperationProgress->Begin("Loading thumbnails", int64_t(files.size()));
    for (size_t i = 0; i < files.size(); i++) {
        // "models" and "a.3ds" give "models/a.3ds"; "models/" gets no second slash, and an empty
        // folder leaves the bare name.
        const std::string path = diskFolder + (diskFolder.empty() || diskFolder.back() == '/' ? "" : "/") + files[i];
        Object* imported = ImportFileByExtension(path.c_str());
        while (imported) {
            Object* object = imported;
            // A file can yield a chain of objects. The successor is read before the link is cut,
            // and cut it must be, since each entry owns one object.
            imported = static_cast<Object*>(object->next);
            object->next = nullptr;
            object->RecomputeNormals();
            object->FitViewsToContents();
            ShowStatusTexts("Rendering thumbnail...", "");
            std::unique_ptr<TBBitmap24> image;
            if (editor) {
                image = editor->RenderThumbnail(object, &object->viewpoints[VIEW_FRONT]);
                renders++;
            }
            ShowStatusTexts("", "");
            // The path makes the entry the object's owner, so the pointer kept in first is
            // borrowed from the Disk list.
            AddThumbnail(object, std::move(image), path.c_str(), object->GetName());
            if (!first) first = object;
            Update();
        }
        // Escape stops the loading; the rows made so far stay.
        if (!theOperationProgress->Step(int64_t(i + 1))) break;
    }
    theOperationProgress->End();
    // SelectThumbnail works on the shown list; with the Project view up it would change the
    // selection there instead.
    if (view == VIEW_DISK) {
        bool any = false;
        for (BrowserThumbnail* t = diskList; t && !any; t = t->next) any = t->selected;
        if (!any) SelectThumbnail(1);
    }
    if (first && editor) editor->SetObject(first);
}

// ------------------------------------------------------------ drawing

void BrowserWindow::Update()
{
    if (theFrame && theFrame->browser() == this) theFrame->DrawBrowserWindow();
}

void BrowserWindow::DrawList(Draw3D* context)
{
    if (!context) return;
    const int32_t x0 = left, x1 = right, y1 = top;
    const int32_t middle = (x0 + x1) / 2;
    // 1. The pane's clip.
    const DrawRect kept = context->GetClipRect();
    context->SetClipRect(DrawRect{left, bottom, right - 1, top - 1});
    // 2. The background.
    context->SelectFont(kNameFont);
    SetColour(context, GC_BUTTON_FACE);
    context->FillRect2D(left, bottom, right, top);
    // 3. The tabs, the shown one pressed.
    DrawTextButton(context, "Project", view == VIEW_PROJECT ? WIDGET_DOWN : WIDGET_UP, x0, y1 - kBrowserHeaderHeight,
                   middle, y1);
    DrawTextButton(context, "Disk", view == VIEW_DISK ? WIDGET_DOWN : WIDGET_UP, middle + 1,
                   y1 - kBrowserHeaderHeight, x1, y1);
    // 4. The separator and the line between the tabs.
    context->SetColourRGB(0);
    context->MoveTo2D(x0, y1 - kBrowserListTop);
    context->LineTo2D(x1, y1 - kBrowserListTop);
    context->MoveTo2D(middle, y1 - kBrowserListTop);
    context->LineTo2D(middle, y1);
    // 5. The rows below the separator.
    DrawRows(context, bottom, y1 - kBrowserListTop - 1, false);
    // 6. The clip as it was.
    context->SetClipRect(kept);
}

void BrowserWindow::DrawRows(Draw3D* context, int32_t low, int32_t high, bool fillBackground)
{
    const int32_t x0 = left, x1 = right, y1 = top;
    const int32_t middle = (x0 + x1) / 2;
    low = std::max(low, bottom);
    high = std::min(high, y1 - kBrowserListTop - 1);
    if (low >= high) return;
    const DrawRect kept = context->GetClipRect();
    context->SetClipRect(DrawRect{left, low, right - 1, high});
    if (fillBackground) {
        SetColour(context, GC_BUTTON_FACE);
        context->FillRect2D(left, low, right, high);
    }
    context->SelectFont(kNameFont);
    // The scroll raises the rows. With top 500 and scroll 100 the first row spans 579 down to 486,
    // above the list's limit of 478, and is passed over; the second, 486 down to 393, is drawn.
    int32_t rowTop = y1 - kBrowserListTop + (view == VIEW_DISK ? diskScroll : projectScroll);
    // A row is drawn when it reaches into the rows asked for (a pixel of
    // margin keeps the edges a neighbour's drawing touches); the rows
    // scrolled off above are passed over, and the first row below ends it.
    for (BrowserThumbnail* t = ShownList(); t && rowTop >= low; t = t->next) {
        const int32_t rowBottom = rowTop - kBrowserRowHeight;
        if (rowBottom <= high) {
            DrawButtonBevel(context, t->selected ? WIDGET_DOWN : WIDGET_UP, x0, rowBottom + 15, x1, rowTop);
            if (t->image) {
                context->SetRasterPos2D(x0 + 5, rowBottom + 20);
                context->DrawImage(t->image.get(), kThumbnailWidth, kThumbnailHeight);
            }
            if (!t->displayName.empty()) {
                const char* text = t->displayName.c_str();
                SetColour(context, t->selected ? GC_HIGHLIGHT_TEXT : GC_TEXT);
                // A long name takes the smaller font, and when it still does
                // not fit it starts at the margin.
                int32_t width = context->GetTextExtent(text);
                // In a pane from 700 to 800, a name 80 wide starts at 710 and keeps the font. One
                // 96 wide would start at 702, short of the margin at 705, so it is measured again
                // in the smaller font.
                int32_t x = middle - width / 2;
                if (x < x0 + kNameMargin) {
                    context->SelectFont(kSmallNameFont);
                    width = context->GetTextExtent(text);
                    x = std::max(middle - width / 2, x0 + kNameMargin);
                }
                context->SetRasterPos2D(x, rowBottom + 4);
                context->DrawText(text);
                // The next row measures its name in the normal font first.
                context->SelectFont(kNameFont);
            }
        }
        rowTop = rowBottom;
    }
    context->SetClipRect(kept);
}

// The new scroll must already be stored, as the drag hook does through SetScroll, because the
// uncovered rows are placed by the pane's scroll and not by the argument.
void BrowserWindow::ScrollList(int32_t from, int32_t to)
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    // The rows and columns a whole drawing covers below the separator (the
    // clip's right and top edges are excluded).
    const int32_t areaTop = top - kBrowserListTop - 1, areaRight = right - 1;
    const int32_t shift = to - from;  // > 0: the list moves up
    if (shift == 0) return;
    if (!gdi || !hwnd || std::abs(shift) >= areaTop - bottom) {
        Update();
        return;
    }
    // This path draws without going through the frame, so it has to find out for itself whether
    // the pane is on screen.
    if (!theFrame || theFrame->browser() != this || !theFrame->browserShown) return;
    BeginDrawing(gdi, "", -1, nullptr);
    gdi->BeginDraw(hwnd);
    // ScrollContents counts downwards and shift upwards, hence the sign. The strip is drawn below,
    // so no repaint is asked for.
    ScrollContents(-shift, left, bottom, areaRight, areaTop, false);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    // Going from 0 to 10 uncovers the 10 lowest pixel rows, from 10 to 0 the 10 just under the
    // separator. The strip still holds old pixels, so its background is filled first.
    if (shift > 0) DrawRows(gdi, bottom, bottom + shift, true);
    else DrawRows(gdi, areaTop + shift, areaTop, true);
    gdi->End2D();
    gdi->EndDraw(hwnd);
    EndDrawing("", -1, nullptr);
    plat::PresentWindowPicture(hwnd);
}

// ------------------------------------------------------------ events

int32_t BrowserWindow::KxWinProc(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_PAINT: Update(); return 0;
    case WE_BUTTON_DOWN: MouseDown(event->code, static_cast<int32_t>(event->extra), event->buttons); return 1;
    case WE_DOUBLE_CLICK:
        if (event->buttons == 1) DoubleClick(event->code, static_cast<int32_t>(event->extra));
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}

void BrowserWindow::MouseDown(int32_t x, int32_t y, int32_t button)
{
    if (button != 1 || !ContainsPoint(x, y)) return;
    if (y >= top - kBrowserHeaderHeight) {
        // The middle column counts as Project, matching the tabs: the Disk tab starts one pixel to
        // its right.
        SetView(x > (left + right) / 2 ? VIEW_DISK : VIEW_PROJECT);
        Update();
        return;
    }
    // 1. A row that was not selected is selected and drawn at once.
    const int32_t row = RowAt(x, y);
    if (row > 0) {
        BrowserThumbnail* entry = EntryAt(ShownList(), row);
        // Drawn before the drag loop starts, so the selection shows while the button is still
        // held.
        if (entry && !entry->selected && SelectThumbnail(row)) Update();
    }
    // 2. The drag scrolls the list.
    const int32_t start = ShownScroll();
    theBrowserScroll = BrowserScrollDrag{this, start, start, start, y};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = BrowserScrollHook;
    int px = x, py = y;
    const bool inside = TrackMouseDown(this, &px, &py, -1, TrackRect{left, bottom, right, top});
    // 3. Released inside, the last proposal holds; outside, the start scroll.
    SetScroll(inside ? theBrowserScroll.proposedScroll : start);
    theBrowserScroll = BrowserScrollDrag{};
    Update();
}

void BrowserWindow::DoubleClick(int32_t x, int32_t y)
{
    if (!ContainsPoint(x, y)) return;
    BrowserThumbnail* entry = EntryAt(ShownList(), RowAt(x, y));
    if (!entry || !entry->object) return;
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (utils && theFrame) utils->SendCommandTo(theFrame, CMD_BROWSER_SHOW_OBJECT, entry->serial);
}

BrowserThumbnail* BrowserWindow::FindDoubleClicked(intptr_t ticket) const
{
    for (BrowserThumbnail* t = diskList; t; t = t->next)
        if (t->serial == ticket) return t;
    // A project's entry counts only while its object is still the project's:
    // the list catches up with deletions at its next synchronisation.
    for (BrowserThumbnail* t = ProjectList(); t; t = t->next) {
        if (t->serial != ticket) continue;
        // The project can be followed here: ProjectList gives entries only for one that is still
        // open.
        for (auto* o = static_cast<EditableScreen*>(project->objects.first); o; o = static_cast<EditableScreen*>(o->next))
            if (o == t->object) return t;
        return nullptr;
    }
    return nullptr;
}
