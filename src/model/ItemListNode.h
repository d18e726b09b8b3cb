// ItemListNode: one row of an item tree (the item list and the track window's
// labels): a named item's row with its links, connector flags, depth and
// rectangle. Controllers, bones, scene elements and documents embed one; the
// owners link the rows, and the operations below give a whole tree its
// connector lines and rectangles. Rectangles are window pixels with y
// counting up, laid out downward from a top edge.
#pragma once

#include <cstdint>
#include <string>

class Draw3D;

// The inks of a row's drawing: the row's fill, its lines and the label inks
// by state (the shell passes its colour scheme's entries 1, 7, 6, 8 and 9).
struct ItemRowInks {
    uint32_t fill = 0xC0C0C0;
    uint32_t text = 0x000000;     // lines and unselected labels
    uint32_t selected = 0xFFFFFF; // selected labels
    uint32_t disabled = 0x808080; // disabled, and dimmed unselected, labels
    uint32_t dimmedSelected = 0xA0A0A0;
};

class ItemListNode {
public:
    static constexpr int32_t kRowHeight = 18;

    ItemListNode() = default;
    explicit ItemListNode(const char* text) { SetLabel(text); }
    ItemListNode(const ItemListNode&) = delete;
    ItemListNode& operator=(const ItemListNode&) = delete;

    // A copy of the text; null leaves the row without label.
    void SetLabel(const char* text);
    // Detaches from links, connector and layout flags (line from above, has
    // next, has children, last row, hidden, needs redraw) and sets depth 0;
    // label, selected, locked and expanded stay.
    void ResetLinks();
    // Appends row as the last child, with the connector flags an owner sets
    // and depth one below this row. Takes constant time while the children
    // are added through it (an owner that unlinks a child itself clears
    // lastChild).
    void AppendChild(ItemListNode* row);

    // The connector fields of a whole tree; called with (root, true, 0, 0).
    static void SetTreeLines(ItemListNode* first, bool allLast, uint32_t mask, int32_t depth);
    // The one row's lines (not the rows after it), its children lined again
    // under it: what SetTreeLines gives each row of a list.
    static void SetRowLines(ItemListNode* row, bool allLast, uint32_t mask, int32_t depth);
    // Rectangles (left, top - height, right, top) for the rows of expanded
    // branches, downward from top; collapsed branches are hidden. The top left
    // below the last row laid out.
    static int32_t AssignRows(ItemListNode* first, int32_t left, int32_t right, int32_t top);
    // Hides a list and every row under it, with an empty vertical extent.
    static void HideSubtree(ItemListNode* first);

    // Horizontal geometry from the window's left edge: D = 14 x depth.
    int32_t Indent() const { return 14 * depth; }
    // The expand box, edges included.
    bool InExpandBox(int x, int y) const;
    // Draws the row (not its children) inside the context's clip, then
    // clears changed. Hidden rows and rows outside the clip draw nothing.
    void Draw(Draw3D* context, const ItemRowInks& inks);
    // Every row of the list and of the subtrees under it, in order.
    static void DrawItemTree(Draw3D* context, ItemListNode* first, const ItemRowInks& inks);
    // The row under (x, y): the list in order, each row's own rectangle,
    // then its children when expanded. onLabel: the point lies right of the
    // expand box. Null (onLabel false) when no row holds the point.
    static ItemListNode* HitTest(ItemListNode* first, int x, int y, bool* onLabel);
    // HitTest that opens or closes a row whose expand box holds the point
    // (toggled true, onLabel false).
    static ItemListNode* Click(ItemListNode* first, int x, int y, bool* onLabel, bool* toggled);

    bool hasLabel = false;
    std::string label;
    ItemListNode* next = nullptr;
    ItemListNode* firstChild = nullptr;
    ItemListNode* lastChild = nullptr;  // the last one AppendChild added
    bool lineFromAbove = false;
    bool hasNext = false;
    bool hasChildren = false;
    bool expanded = false;
    bool selected = false;
    bool lastRow = false;
    bool hidden = false;
    bool disabled = false;
    bool dimmed = false;  // the locked look
    bool changed = false; // needs redraw
    bool unbound = false;
    bool locked = false;
    int32_t rowHeight = kRowHeight;
    int32_t depth = 0;
    uint32_t ancestorMask = 0;
    int32_t left = 0, bottom = 0, right = 0, top = 0;
};
