/*
 * Shows the items of a document as a tree of rows over a backdrop that carries the document's
 * name. SetScreen builds one ItemListNode per item, SetRect and left clicks lay the rows out, and
 * Draw paints them. The tree is built only in SetScreen, so items added to or removed from the
 * document later need another call. The nodes link to each other by plain pointers: rows owns all
 * of them except root, which stays for the life of the window.
 */
#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/PaneWindows.h"
#include "app/TimelineWindows.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/Animatable.h"
#include "foundation/OSLayer.h"
#include "model/EditableScreen.h"
#include "model/ItemListNode.h"

namespace {

constexpr const char* kItemListBracketFile = "src/app/ItemListWindow.cpp";

} // namespace

ItemListWindow::ItemListWindow(plat::Window* window)
    : TopLevelWindow(window), root(std::make_unique<ItemListNode>("Empty"))
{
    name = "ItemList";
    owner = this;
}

ItemListWindow::~ItemListWindow() = default;

// Siblings are walked in a loop and children by recursion, so an item A with child B, followed by
// C, gives the rows A, B, C with B under A. The vector holds pointers, so nodes already linked
// stay where they are when it grows.
void ItemListWindow::AppendItems(ItemListNode* parent, Animatable* first)
{
    for (Animatable* item = first; item; item = item->NextSibling()) {
        rows.push_back(std::make_unique<ItemListNode>(item->GetName()));
        ItemListNode* row = rows.back().get();
        parent->AppendChild(row);
        AppendItems(row, item->GetChildren());
    }
}

void ItemListWindow::SetScreen(EditableScreen* screen)
{
    document = screen;
    // The root's links point at nodes that rows owns, so they are dropped before the nodes are
    // deleted.
    root->ResetLinks();
    rows.clear();
    if (!screen) {
        root->SetLabel("Empty");
    } else {
        root->SetLabel(screen->GetName());
        AppendItems(root.get(), screen->GetItems());
    }
    ItemListNode::SetTreeLines(root.get(), true, 0, 0);
}

void ItemListWindow::SetRect(int x, int y, int w, int h)
{
    TopLevelWindow::SetRect(x, y, w, h);
    ItemListNode& r = *root;
    r.left = x;
    r.right = x + w;
    // Y grows upward: the root takes the topmost row and its children start at its lower edge.
    r.top = y + h;
    r.bottom = r.top - ItemListNode::kRowHeight;
    r.hidden = false;
    if (r.expanded)
        ItemListNode::AssignRows(r.firstChild, r.left, r.right, r.bottom);
    else
        ItemListNode::HideSubtree(r.firstChild);
}

void ItemListWindow::Draw(Draw3D* c, int flag)
{
    if (!document) {
        TopLevelWindow::Draw(c, flag);
        return;
    }
    c->SetColourBytes(123, 89, 78);
    c->FillRect2D(left, bottom, right, top);
    c->SetColourRGB(0xFFFFFF);
    c->FrameRect2D(left + 10, bottom + 10, right - 10, top - 10);
    const char* title = document->GetName();
    c->SetRasterPos2D((left + right - c->GetTextExtent(title)) / 2, (bottom + top) / 2 - 7);
    c->DrawText(title);
    // Drawn last, so the rows lie over the title and the frame.
    ItemListNode::DrawItemTree(c, root.get(), CurrentItemRowInks());
}

void ItemListWindow::Update()
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !hwnd) return;
    // The three begin calls are closed in reverse order, and the picture is presented only once
    // the drawing has ended.
    BeginDrawing(gdi, kItemListBracketFile, __LINE__, "ItemListWindow::Update");
    gdi->BeginPaint(hwnd);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    Draw(gdi, 0);
    gdi->End2D();
    gdi->EndPaint(hwnd);
    EndDrawing(kItemListBracketFile, __LINE__, "ItemListWindow::Update");
    plat::PresentWindowPicture(hwnd);
}

int32_t ItemListWindow::KxWinProc(WinEvent* event)
{
    switch (event->kind) {
    case WE_PAINT: Update(); return 0;
    case WE_BUTTON_DOWN:
        if (event->buttons == 1) {
            ClickItemTree(root.get(), this, event->code, static_cast<int32_t>(event->extra), nullptr);
            // A click can change which rows are open, so the whole tree is laid out again, this
            // time with the root included.
            ItemListNode::AssignRows(root.get(), left, right, top);
            Invalidate(nullptr);
        }
        ItemListNode::SetTreeLines(root.get(), true, 0, 0);
        return 1;
    case WE_BUTTON_UP: return 1;
    default: break;
    }
    return TopLevelWindow::KxWinProc(event);
}

bool ItemListWindow::GetFlag() const
{
    // Asking for the flag has a side effect: the item list command is sent to the frame. The
    // answer is false in every case.
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr)
        utils->SendCommand(theFrame ? theFrame->GetHwnd() : nullptr, 1, CMD_ITEM_LIST, 0);
    return false;
}
