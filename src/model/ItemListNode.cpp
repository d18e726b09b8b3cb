#include "model/ItemListNode.h"

void ItemListNode::SetLabel(const char* text)
{
    hasLabel = text != nullptr;
    label = text ? text : "";
}

void ItemListNode::ResetLinks()
{
    next = firstChild = nullptr;
    lineFromAbove = hasNext = hasChildren = lastRow = hidden = changed = false;
    depth = 0;
}

void ItemListNode::AppendChild(ItemListNode* row)
{
    row->next = nullptr;
    row->depth = depth + 1;
    if (!firstChild) {
        firstChild = row;
        hasChildren = true;
        return;
    }
    ItemListNode* last = firstChild;
    while (last->next) last = last->next;
    last->next = row;
    last->hasNext = true;
    row->lineFromAbove = true;
}

void ItemListNode::SetTreeLines(ItemListNode* first, bool allLast, uint32_t mask, int32_t depth)
{
    for (ItemListNode* row = first; row; row = row->next) {
        row->hasNext = row->next != nullptr;
        if (row->next) row->next->lineFromAbove = true;
        const bool childFlag = row->hasNext ? false : allLast;
        row->depth = depth;
        if (depth > 0) row->lineFromAbove = true;
        const uint32_t bit = depth < 32 ? (row->hasNext ? 1u : 0u) << depth : 0u;
        SetTreeLines(row->firstChild, childFlag, mask | bit, depth + 1);
        row->ancestorMask = mask;
        row->lastRow = allLast && !row->hasNext && (!row->firstChild || !row->expanded);
    }
}

int32_t ItemListNode::AssignRows(ItemListNode* first, int32_t left, int32_t right, int32_t top)
{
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
        row->bottom = row->top = 0;
        HideSubtree(row->firstChild);
    }
}
