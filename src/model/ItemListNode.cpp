/*
 * Links rows into a tree, derives their connector flags and rectangles, and draws and hit-tests
 * them. Owners build the links first; SetTreeLines then fills depth, masks and line flags, and
 * AssignRows places the visible rows and hides the rest. Draw, HitTest and Click rely on those
 * stored results. Because lastRow and the rectangles depend on expanded, both passes have to run
 * again after a row is opened or closed.
 */
#include "model/ItemListNode.h"

#include "draw/Draw3D.h"

#include <algorithm>

void ItemListNode::SetLabel(const char* text)
{
    // Null and empty text differ: Draw shows "No-name" for null but a blank label for "".
    hasLabel = text != nullptr;
    label = text ? text : "";
}

void ItemListNode::ResetLinks()
{
    next = firstChild = lastChild = nullptr;
    lineFromAbove = hasNext = hasChildren = lastRow = hidden = changed = false;
    depth = 0;
}

void ItemListNode::AppendChild(ItemListNode* row)
{
    row->next = nullptr;
    row->depth = depth + 1;
    if (!firstChild) {
        firstChild = lastChild = row;
        hasChildren = true;
        return;
    }
    ItemListNode* last = lastChild;
    // The cached tail is trusted only if it still looks like one: not null, not the row being
    // added, with nothing after it and at child depth. Otherwise the list is walked from
    // firstChild.
    if (!last || last == row || last->next || last->depth != depth + 1) {
        last = firstChild;
        while (last->next) last = last->next;
    }
    lastChild = row;
    last->next = row;
    last->hasNext = true;
    row->lineFromAbove = true;
}

void ItemListNode::SetTreeLines(ItemListNode* first, bool allLast, uint32_t mask, int32_t depth)
{
    for (ItemListNode* row = first; row; row = row->next) SetRowLines(row, allLast, mask, depth);
}

void ItemListNode::SetRowLines(ItemListNode* row, bool allLast, uint32_t mask, int32_t depth)
{
    row->hasNext = row->next != nullptr;
    if (row->next) row->next->lineFromAbove = true;
    // Only the descendants of a list's final row can hold the tree's last visible row, so a row
    // with a successor passes false down.
    const bool childFlag = row->hasNext ? false : allLast;
    row->depth = depth;
    if (depth > 0) row->lineFromAbove = true;
    // Bit n tells the rows below that the ancestor at depth n has a later sibling, so its vertical
    // line must run past them. A root with a successor gives its children mask 1, drawn at x = 7.
    // Depths from 32 on have no bit.
    const uint32_t bit = depth < 32 ? (row->hasNext ? 1u : 0u) << depth : 0u;
    SetTreeLines(row->firstChild, childFlag, mask | bit, depth + 1);
    row->ancestorMask = mask;
    row->lastRow = allLast && !row->hasNext && (!row->firstChild || !row->expanded);
}

int32_t ItemListNode::AssignRows(ItemListNode* first, int32_t left, int32_t right, int32_t top)
{
    // With top 100 and height 18 the first row spans 82 to 100, and the next one, child or
    // sibling, starts at 82.
    for (ItemListNode* row = first; row; row = row->next) {
        row->left = left;
        row->right = right;
        row->top = top;
        row->bottom = top - row->rowHeight;
        row->hidden = false;
        top -= row->rowHeight;
        if (row->expanded && row->firstChild)
            top = AssignRows(row->firstChild, left, right, top);
        else
            HideSubtree(row->firstChild);
    }
    return top;
}

void ItemListNode::HideSubtree(ItemListNode* first)
{
    for (ItemListNode* row = first; row; row = row->next) {
        row->hidden = true;
        // The empty extent drops the old rectangle, so a collapsed row keeps no stale position.
        row->bottom = row->top = 0;
        HideSubtree(row->firstChild);
    }
}

bool ItemListNode::InExpandBox(int x, int y) const
{
    const int32_t d = Indent();
    // These offsets match the frame Draw paints: at depth 1 the box covers x 17 to 25.
    return d + 3 <= x && x <= d + 11 && bottom + 5 <= y && y <= bottom + 13;
}

namespace {

constexpr int kRowFont = 5;

} // namespace

void ItemListNode::Draw(Draw3D* c, const ItemRowInks& inks)
{
    const DrawRect saved = c->GetState().overlay;
    // Returning here leaves changed set, since nothing was painted.
    if (hidden || bottom >= saved.top || top <= saved.bottom) return;
    const int32_t b = std::max(bottom, saved.bottom), t = std::min(top, saved.top);
    // The clip is narrowed to the visible part of this row and must be restored before returning,
    // or later rows would be cut off.
    c->SetClipRect({left, b, right, t});
    c->SetColourRGB(inks.fill);
    c->FillRect2D(left, b, right, t);
    if (lastRow) {
        c->SetColourRGB(0);
        c->Line2D(left, bottom, right, bottom);
    }
    const int32_t D = Indent();
    c->SetColourRGB(inks.text);
    for (int32_t i = 0; i < depth && i < 32; ++i)
        if (ancestorMask & (1u << i)) c->Line2D(7 + 14 * i, bottom, 7 + 14 * i, top);
    c->FrameRect2D(D + 17, bottom + 5, D + 25, bottom + 13);
    if (hasChildren) {
        c->Line2D(D + 12, bottom + 9, D + 17, bottom + 9);
        c->FrameRect2D(D + 3, bottom + 5, D + 11, bottom + 13);
        c->Line2D(D + 5, bottom + 9, D + 10, bottom + 9);
        // An open row gets a stub at D + 21, which is exactly the D + 7 line of its children, one
        // indent of 14 further right. A closed row gets an upright stroke instead, turning the
        // minus into a plus.
        if (expanded)
            c->Line2D(D + 21, bottom, D + 21, bottom + 5);
        else
            c->Line2D(D + 7, bottom + 7, D + 7, bottom + 12);
        if (lineFromAbove) c->Line2D(D + 7, top, D + 7, bottom + 12);
        if (hasNext) c->Line2D(D + 7, bottom, D + 7, bottom + 5);
    } else {
        c->Line2D(D + 8, bottom + 9, D + 17, bottom + 9);
        if (!lineFromAbove && depth == 0) {
            if (hasNext) c->Line2D(D + 7, bottom, D + 7, bottom + 9);
        } else {
            // The line reaches the full height when a sibling follows, and otherwise stops at the
            // row's middle to form a corner.
            c->Line2D(D + 7, hasNext ? bottom : bottom + 9, D + 7, top);
        }
    }
    uint32_t ink = selected ? inks.selected : inks.text;
    // Disabled outranks dimmed, and only a dimmed row still distinguishes selected from
    // unselected.
    if (disabled)
        ink = inks.disabled;
    else if (dimmed)
        ink = selected ? inks.dimmedSelected : inks.disabled;
    c->SetColourRGB(ink);
    c->SelectFont(kRowFont);
    c->SetRasterPos2D(D + 29, bottom + 4);
    c->DrawText(hasLabel ? label.c_str() : "No-name");
    c->SetClipRect(saved);
    changed = false;
}

void ItemListNode::DrawItemTree(Draw3D* context, ItemListNode* first, const ItemRowInks& inks)
{
    for (ItemListNode* row = first; row; row = row->next) {
        row->Draw(context, inks);
        // Children are visited even under collapsed rows; their hidden flag is what keeps them
        // from being drawn.
        DrawItemTree(context, row->firstChild, inks);
    }
}

ItemListNode* ItemListNode::HitTest(ItemListNode* first, int x, int y, bool* onLabel)
{
    for (ItemListNode* row = first; row; row = row->next) {
        if (!row->hidden && row->left <= x && x < row->right && row->bottom <= y && y < row->top) {
            // Indent() + 11 is the right edge of the expand box, so a point on that edge still
            // counts as the box.
            if (onLabel) *onLabel = x > row->Indent() + 11;
            return row;
        }
        if (row->expanded)
            if (ItemListNode* hit = HitTest(row->firstChild, x, y, onLabel)) return hit;
    }
    if (onLabel) *onLabel = false;
    return nullptr;
}

ItemListNode* ItemListNode::Click(ItemListNode* first, int x, int y, bool* onLabel, bool* toggled)
{
    if (toggled) *toggled = false;
    ItemListNode* row = HitTest(first, x, y, onLabel);
    if (row && row->InExpandBox(x, y)) {
        // Only the flag flips here. The caller uses toggled to know that lines and rectangles need
        // computing again.
        row->expanded = !row->expanded;
        if (onLabel) *onLabel = false;
        if (toggled) *toggled = true;
    }
    return row;
}
