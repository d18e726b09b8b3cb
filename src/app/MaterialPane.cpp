/*
 * Shows a project's materials as a scrolling list of rendered samples and lets the user select,
 * edit, create and apply them. The objectList flag chooses between the edited object's or figure's
 * materials and the project's global ones, and ListHead turns that choice into the list the other
 * methods walk. Mouse events arrive in KxWinProc, and presses run a tracking loop whose hooks read
 * the file's static drag state. Samples are rendered on demand while drawing and cached per
 * material. An applied material travels to its receiver as a numbered offer holding a name, not a
 * pointer.
 */
#include "app/MaterialPane.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/Settings.h"
#include "app/WidgetDrawing.h"
#include "app/WinEvent.h"
#include "draw/Draw3D.h"
#include "foundation/CommandIds.h"
#include "model/UndoMaterial.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "model/TextureObject.h"
#include "model/ViewParams.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameFont = 3;
constexpr int kHeaderFont = 2;

void SetColour(Draw3D* context, int entry) { context->SetColourRGB(GuiColor(entry)); }

// Centres by the text's measured width: 30 wide between 0 and 100 starts at 35. Text wider than
// the span sticks out equally on both sides.
void CentredText(Draw3D* context, const char* text, int x0, int x1, int baseline)
{
    const int w = context->GetTextExtent(text);
    context->SetRasterPos2D((x0 + x1 - w) / 2, baseline);
    context->DrawText(text);
}

int CountList(const Material* head)
{
    int n = 0;
    for (const Material* m = head; m; m = m->next) n++;
    return n;
}

// Null for a negative row and for one past the end. Callers rely on the latter: the row equal to
// the count is the "New" row, which has no material.
Material* MaterialAt(Material* head, int row)
{
    for (Material* m = head; m && row >= 0; m = m->next, row--)
        if (row == 0) return m;
    return nullptr;
}

// Compares pointers, not names, so two materials of the same name keep distinct rows; -1 when the
// material is not in the list.
int RowOf(const Material* head, const Material* wanted)
{
    int row = 0;
    for (const Material* m = head; m; m = m->next, row++)
        if (m == wanted) return row;
    return -1;
}

// The state of a drag-scroll of the list, for the drag loop's hook.
struct ScrollDragState {
    MaterialWindow* pane = nullptr;
    int32_t startScroll = 0;
    int32_t pressY = 0;
    // The last scroll position asked for, not limited by the list's length, so that a pointer
    // event with no vertical change is dropped early.
    int32_t proposed = 0;
};
ScrollDragState theScrollDrag;

// Kind 0 starts the drag and records the reference point; kind 1 follows the pointer. Positions
// are always computed from the start and not from the last step, so rounding or clamping does not
// accumulate.
int MaterialScrollHook(int kind, int x, int y, int, int)
{
    (void)x;
    MaterialWindow* pane = theScrollDrag.pane;
    if (!pane) return 0;
    if (kind == 0) {
        theScrollDrag.pressY = y;
        theScrollDrag.proposed = theScrollDrag.startScroll = pane->scroll;
        return 0;
    }
    if (kind == 1) {
        // The list follows the pointer: dragging up reveals lower rows.
        const int32_t proposal = std::max(0, theScrollDrag.startScroll + (y - theScrollDrag.pressY));
        // Coordinates grow upwards here: with a start scroll of 100 and a press at y 300, moving
        // to 340 proposes 140, and moving to 150 proposes 0 rather than -50.
        if (proposal == theScrollDrag.proposed) return 0;
        theScrollDrag.proposed = proposal;
        const int32_t before = pane->scroll;
        // SetScroll may clamp the proposal back to the present position at the list's end; then
        // there is nothing to redraw.
        if (pane->SetScroll(proposal) != before) pane->Update();
        return 0;
    }
    return 0;
}

// The "Apply" button's press.
struct ApplyDragState {
    MaterialWindow* pane = nullptr;
    TrackRect rect;
};
ApplyDragState theApplyDrag;

// Only controls how the button looks while the mouse is held: pressed over the rectangle, raised
// outside it and at kind 2. Whether the press counts is decided by ClickApply from the result of
// TrackMouseDown.
int MaterialApplyHook(int kind, int x, int y, int, int)
{
    MaterialWindow* pane = theApplyDrag.pane;
    if (!pane) return 0;
    const bool over = kind != 2 && RectContainsPoint(theApplyDrag.rect, x, y);
    if (over != pane->applyPressed) {
        pane->applyPressed = over;
        pane->Update();
    }
    return 0;
}

// The latest offer, of which there is just one. The material is kept by name, so one deleted in
// the meantime is simply not found instead of leaving a stale pointer.
struct AppliedMaterialOffer {
    intptr_t ticket = 0;
    bool global = false;
    std::string name;
};
AppliedMaterialOffer theAppliedMaterial;

void RedrawViews()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

void SendToFrame(int32_t id, intptr_t parameter)
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (utils && theFrame) utils->SendCommandTo(theFrame, id, parameter);
}

} // namespace

intptr_t OfferAppliedMaterial(bool global, const std::string& name)
{
    // Counting up first makes the first ticket 1, which leaves 0 free to mean no offer, and makes
    // any earlier ticket invalid.
    theAppliedMaterial.ticket++;
    theAppliedMaterial.global = global;
    theAppliedMaterial.name = name;
    return theAppliedMaterial.ticket;
}

// Looks the offered material up again in the current project. The ticket is not used up, so it can
// be redeemed repeatedly until the next offer replaces it. The global flag is written once the
// ticket matches, even if the lookup then finds nothing.
Material* TakeAppliedMaterial(intptr_t ticket, bool* global)
{
    if (ticket == 0 || ticket != theAppliedMaterial.ticket) return nullptr;
    if (global) *global = theAppliedMaterial.global;
    Project* project = CurrentProject;
    if (!project) return nullptr;
    if (theAppliedMaterial.global) return FindMaterialByName(project->globalMaterials, theAppliedMaterial.name.c_str());
    EditableScreen* document = project->editorMode == EDITOR_FIGURE ? project->currentFigure : project->currentObject;
    return document ? document->FindMaterial(theAppliedMaterial.name.c_str()) : nullptr;
}

// ---- The list ----

MaterialWindow::MaterialWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "Materials";
    preferredHeight = 100;
}

MaterialWindow::~MaterialWindow() = default;

Project* MaterialWindow::GetProject() const { return project ? project : CurrentProject; }

// Any mode other than the figure editor, and having no project at all, counts as the object
// editor.
int32_t MaterialWindow::EditorMode() const
{
    const Project* p = GetProject();
    return p && p->editorMode == EDITOR_FIGURE ? EDITOR_FIGURE : EDITOR_OBJECT;
}

EditableScreen* MaterialWindow::EditedDocument() const
{
    const Project* p = GetProject();
    if (!p) return nullptr;
    return EditorMode() == EDITOR_FIGURE ? p->currentFigure : p->currentObject;
}

// The one place where objectList selects the list. The result is null both for an empty list and
// when there is no project or document, so callers treat these alike.
Material* MaterialWindow::ListHead() const
{
    if (objectList) {
        EditableScreen* document = EditedDocument();
        return document ? document->GetMaterials() : nullptr;
    }
    const Project* p = GetProject();
    return p ? p->globalMaterials : nullptr;
}

// Stores the count for the list now shown; the other list's stored count stays as it was.
int32_t MaterialWindow::CountMaterials()
{
    const int32_t n = CountList(ListHead());
    (objectList ? objectCount : fileCount) = n;
    return n;
}

bool MaterialWindow::GetSelection(int32_t* row, Material** head)
{
    if (row) *row = Selection();
    if (head) *head = ListHead();
    return true;
}

Material* MaterialWindow::GetSelectedMaterial() { return MaterialAt(ListHead(), Selection()); }

// Turns a window y into a row, or -1 outside the rows. With top 500 and no scroll, y 461 is still
// header, while y 460 gives -1 divided by the row height, which truncates to row 0.
int32_t MaterialWindow::RowAtPoint(int32_t y) const
{
    const int32_t y1 = top;
    const int32_t shifted = y - scroll;
    if (shifted > y1 - 40) return -1;
    const int32_t count = CountList(ListHead());
    const int32_t r = (y1 - shifted - 41) / kMaterialRowHeight;
    // A row equal to the count is accepted because the "New" row follows the last material.
    return r >= 0 && r <= count ? r : -1;
}

// Limits the offset to the list's length and returns what was actually set. At the upper limit the
// "New" row stands at the top; an empty list cannot scroll.
int32_t MaterialWindow::SetScroll(int32_t offset)
{
    const int32_t count = CountMaterials();
    scroll = std::clamp(offset, 0, count * kMaterialRowHeight);
    return scroll;
}

// Scrolls just far enough to show the whole row. The lower edge is checked last, so in a pane
// shorter than a row the row's bottom wins. Returns whether anything moved.
bool MaterialWindow::EnsureRowVisible(int32_t row)
{
    const int32_t before = scroll;
    const int32_t listHeight = top - bottom - 41;
    if (scroll > row * kMaterialRowHeight) SetScroll(row * kMaterialRowHeight);
    if (row * kMaterialRowHeight + kMaterialRowHeight - scroll > listHeight)
        SetScroll(row * kMaterialRowHeight + kMaterialRowHeight - listHeight);
    return scroll != before;
}

// Takes the material over from the moment of the call: when there is nowhere to put it, it is
// deleted and -1 is returned, so a caller must not touch the pointer after -1. Otherwise the
// result is its row in the shown list.
int32_t MaterialWindow::AddMaterial(Material* material)
{
    Project* p = GetProject();
    if (!material || !p) {
        delete material;
        return -1;
    }
    if (!objectList) {
        AddMaterialToList(p->globalMaterials, material);
        p->ResolveMaterials();
        RedrawViews();
        Update();
    } else {
        EditableScreen* document = EditedDocument();
        if (!document) {
            delete material;
            return -1;
        }
        document->AddMaterial(std::unique_ptr<Material>(material));
        document->SetModified(true);
    }
    return RowOf(ListHead(), material);
}

// Returns the row of a material that still has the deleted one's name, or -1 when none is left.
int32_t MaterialWindow::DeleteMaterial(Material* material, UndoList* undo)
{
    Project* p = GetProject();
    if (!material || !p) return -1;
    // Only a list that exists takes the record; without one the deletion
    // cannot be undone.
    if (undo) undo->Add(std::make_unique<UndoDeleteMaterial>(material, objectList ? 1 : 0, EditorMode()));
    // The name is needed for the removal and for the lookup afterwards, when the material itself
    // may be gone.
    const std::string kept = material->name;
    // The cache is keyed by address, so a leftover entry could show the old picture for a new
    // material allocated at the same place.
    samples.erase(material);
    if (!objectList) {
        RemoveMaterialFromList(p->globalMaterials, kept.c_str());
    } else if (EditableScreen* document = EditedDocument()) {
        document->RemoveMaterial(kept.c_str());
        document->SetModified(true);
    }
    p->ResolveMaterials();
    Material* head = ListHead();
    return RowOf(head, FindMaterialByName(head, kept.c_str()));
}

// Opens the dialog for an existing row, or for a new material when the row equals the count.
// Changes take effect only if the dialog returns 1. The undo list is the edited document's even
// for global materials, so without a document the change is made but not recorded.
void MaterialWindow::EditMaterialAt(Material* head, int32_t row)
{
    Project* p = GetProject();
    EditableScreen* document = EditedDocument();
    UndoList* undo = document ? document->undoList.get() : nullptr;
    const bool global = !objectList;
    const int32_t mode = EditorMode();
    Material* material = MaterialAt(head, row);
    if (material) {
        // Materials flagged inModel cannot be edited; this leaves before even the refresh command
        // at the end.
        if (material->inModel) return;
        // Copied before the dialog runs, so the undo record gets the earlier state alongside the
        // edited material.
        std::unique_ptr<Material> before = material->Clone();
        bool renamed = false, deleteAsked = false;
        std::string oldName;
        if (theMaterialDialog->Run(material, &renamed, &oldName, &deleteAsked, head) == 1) {
            if (deleteAsked) {
                if (undo) undo->Begin("delete material");
                DeleteMaterial(material, undo);
                if (undo) undo->End();
                // The deleted material must not be used again; null makes the rename and update
                // steps below skip it.
                material = nullptr;
            } else {
                if (undo) {
                    undo->Begin("edit material");
                    undo->Add(std::make_unique<UndoEditMaterial>(before.get(), material, renamed, !global, mode, row));
                    undo->End();
                }
                material->sampleOutOfDate = true;
                if (p) p->ResolveMaterials();
            }
            if (p) p->FlagGlobalMaterialsInEditedScreen();
            if (material && p) {
                if (!global) {
                    if (renamed) p->RenameEditedScreenMaterial(oldName.c_str(), material->name.c_str(), mode);
                    p->UpdateEditedScreenMaterial(material, mode);
                    if (document) document->SetModified(true);
                } else {
                    if (renamed) p->RenameGlobalMaterial(oldName.c_str(), material->name.c_str());
                    p->SelectClayMaterial();
                }
                p->SetModified(true);
            }
            Update();
            RedrawViews();
        }
    } else if (row == CountList(head)) {
        // Held by a unique_ptr until the dialog is accepted, so cancelling frees it. Its surfaces
        // start from the default material's where one is available.
        auto made = std::make_unique<Material>(MakeUniqueMaterialName("material", 1, head).c_str());
        if (theDefaultMaterials)
            if (Material* fallback = theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT)) made->CopySurfaces(*fallback);
        bool renamed = false;
        std::string oldName;
        // No delete flag is passed, since the material is not in any list yet.
        if (theMaterialDialog->Run(made.get(), &renamed, &oldName, nullptr, head) == 1) {
            // Ownership passes to AddMaterial, which deletes the material if it fails; that is why
            // each later use of it checks that the row is not negative.
            Material* added = made.release();
            added->sampleOutOfDate = true;
            if (undo) undo->Begin("new material");
            const int32_t at = AddMaterial(added);
            // Recorded only after the insertion because the record needs the row where the
            // material ended up.
            if (undo && at >= 0) undo->Add(std::make_unique<UndoAddMaterial>(added, global ? 0 : 1, mode, at));
            if (undo) undo->End();
            if (at >= 0) Selection() = at;
            if (p) {
                if (at >= 0 && !global) p->UpdateEditedScreenMaterial(added, mode);
                if (at >= 0 && global) p->SelectClayMaterial();
                p->SetModified(true);
                p->FlagGlobalMaterialsInEditedScreen();
            }
            Update();
            RedrawViews();
        }
    }
    SendToFrame(CMD_REFRESH, 0);
}

// ---- Drawing ----

void MaterialWindow::Draw(Draw3D* context, int) { DrawList(context); }

// Drawing goes through the frame, and only if this is the pane the frame holds; for any other
// instance the call does nothing.
void MaterialWindow::Update()
{
    if (theFrame && theFrame->materials() == this) theFrame->DrawMaterialWindow();
}

void MaterialWindow::DrawList(Draw3D* context)
{
    if (!context) return;
    int32_t selection = 0;
    Material* head = nullptr;
    GetSelection(&selection, &head);
    const int32_t count = CountMaterials();
    const DrawRect kept = context->GetClipRect();
    // The clip rectangle includes its right and top edges, hence the minus one, whereas the fill
    // below takes the outer bounds.
    context->SetClipRect(DrawRect{left, bottom, right - 1, top - 1});
    SetColour(context, GC_PANE);
    context->FillRect2D(left, bottom, right, top);
    int32_t y = top;
    DrawHeader(context, &y);
    // A positive scroll lifts the first row above the list's top edge, where DrawRow clips it
    // away.
    int32_t rowTop = top - kMaterialHeaderHeight + scroll;
    int32_t row = 0;
    for (Material* m = head; m && rowTop > bottom; m = m->next, row++, rowTop -= kMaterialRowHeight)
        DrawRow(context, rowTop, row == selection, m);
    // Equality means the loop ran through every material, so the "New" row comes next. If it
    // stopped early at the pane's bottom, row is still below the count.
    if (row == count) DrawRow(context, rowTop, selection == count, nullptr);
    context->SetClipRect(kept);
}

// Lays the header out downwards from the top edge. With top 500 the two list tabs fill 480 to 500
// and the Apply button 459 to 479, with separators at 479 and 458. MouseDown and RowAtPoint use
// matching offsets, so these must change together.
void MaterialWindow::DrawHeader(Draw3D* context, int32_t* y)
{
    const int32_t x0 = left, x1 = right, y1 = top;
    const int32_t mid = (x0 + x1) / 2;
    context->SelectFont(kHeaderFont);
    auto band = [&](int bx0, int by0, int bx1, int by1, bool on, const char* text) {
        SetColour(context, on ? GC_BUTTON_PRESSED : GC_BUTTON_FACE);
        context->FillRect2D(bx0, by0, bx1, by1);
        DrawButtonBevel(context, on ? WIDGET_DOWN : WIDGET_UP, bx0, by0, bx1 - 1, by1 - 1);
        SetColour(context, on ? GC_HIGHLIGHT_TEXT : GC_TEXT);
        CentredText(context, text, bx0, bx1, by1 - 16);
    };
    band(x0, y1 - 20, mid, y1, !objectList, "File");
    band(mid, y1 - 20, x1, y1, objectList, "Object");
    SetColour(context, GC_SEPARATOR);
    context->MoveTo2D(mid, y1 - 20);
    context->LineTo2D(mid, y1);
    context->MoveTo2D(x0, y1 - 21);
    context->LineTo2D(x1, y1 - 21);
    band(x0, y1 - 41, x1, y1 - 21, applyPressed, "Apply");
    SetColour(context, GC_SEPARATOR);
    context->MoveTo2D(x0, y1 - 42);
    context->LineTo2D(x1, y1 - 42);
    if (y) *y = y1 - kMaterialHeaderHeight;
}

// Draws one row whose upper edge is t: the sample above, the name strip from t - 91 to t - 76, and
// a separator under it. A null material means the "New" row.
void MaterialWindow::DrawRow(Draw3D* context, int32_t t, bool selected, Material* material)
{
    const int32_t x0 = left, x1 = right;
    const int32_t listTop = top - kMaterialHeaderHeight;
    // Rows wholly above the list area or below the pane are skipped.
    if (t - kMaterialRowHeight >= listTop || t <= bottom) return;
    const DrawRect kept = context->GetClipRect();
    // Clipped to the visible part of the row, so one scrolled halfway under the header does not
    // paint over it.
    context->SetClipRect(DrawRect{x0, std::max(bottom, t - kMaterialRowHeight), x1 - 1, std::min(listTop, t) - 1});
    const bool inModel = material && material->inModel;
    if (!inModel) DrawButtonBevel(context, WIDGET_UP, x0, t - 75, x1 - 1, t - 1);
    SetColour(context, GC_SEPARATOR);
    context->MoveTo2D(x0, t - 76);
    context->LineTo2D(x1, t - 76);
    SetColour(context, selected ? GC_BUTTON_PRESSED : GC_BUTTON_FACE);
    context->FillRect2D(x0, t - 91, x1, t - 76);
    if (!inModel) DrawButtonBevel(context, selected ? WIDGET_DOWN : WIDGET_UP, x0, t - 91, x1 - 1, t - 77);
    if (GuiColor(GC_SEPARATOR) != GuiColor(GC_BUTTON_FACE)) {
        SetColour(context, GC_SEPARATOR);
        context->MoveTo2D(x0, t - 92);
        context->LineTo2D(x1, t - 92);
    }
    context->SelectFont(kNameFont);
    SetColour(context, inModel ? GC_DIMMED_TEXT : selected ? GC_HIGHLIGHT_TEXT : GC_TEXT);
    CentredText(context, material ? material->name.c_str() : "Material Name", x0 + 2, x1 - 2, t - 88);
    if (!material) {
        SetColour(context, GC_BUTTON_FACE);
        context->FillRect2D(x0 + 2, t - 73, x1 - 2, t - 2);
        SetColour(context, GC_TEXT);
        CentredText(context, "New", x0 + 2, x1 - 2, t - 42);
    } else if (const TBBitmap24* sample = SampleOf(material)) {
        // Centres the sample in the area inside the bevel: with edges 0 and 100 and a 65 pixel
        // sample, x is (2 + 98 - 65) / 2 = 17.
        context->SetRasterPos2D(((x0 + 2) + (x1 - 2) - kMaterialSampleSize) / 2,
                                ((t - 73) + (t - 2) - kMaterialSampleSize) / 2);
        context->DrawImage(sample, kMaterialSampleSize, kMaterialSampleSize);
    }
    context->SetClipRect(kept);
}

void MaterialWindow::DrawRowByIndex(Draw3D* context, int32_t row, bool selected)
{
    const int32_t t = top - kMaterialHeaderHeight + scroll - row * kMaterialRowHeight;
    DrawRow(context, t, selected, MaterialAt(ListHead(), row));
}

// Returns the cached picture, rendering it first if it is absent, out of date or made for another
// colour scheme. The cache keeps ownership, so the pointer holds only until the entry is replaced
// or erased. It is null if no render has succeeded yet.
const TBBitmap24* MaterialWindow::SampleOf(Material* material)
{
    if (!material) return nullptr;
    Sample& s = samples[material];
    const uint32_t scheme = theSettings.colorScheme;
    if (!s.image || material->sampleOutOfDate || s.scheme != scheme) {
        // While another render runs the sample kept so far stays shown.
        if (auto image = RenderMaterialSample(material)) {
            s.image = std::move(image);
            s.scheme = scheme;
        }
    }
    return s.image.get();
}

// ---- Events ----

int32_t MaterialWindow::KxWinProc(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_COMMAND: {
        if (event->code != CMD_MATERIAL_PANE_SELECT) break;
        const intptr_t parameter = event->extra;
        // The low 16 bits hold the row and bit 16 selects the global list: 0x10003 is row 3 of the
        // "File" list. A row of 0xFFFF means none is named, which selects row 0 and leaves the
        // scroll alone.
        const int32_t row = static_cast<int32_t>(parameter & 0xFFFF);
        const bool wantObject = !(parameter & 0x10000);
        const bool listChanged = wantObject != objectList;
        objectList = wantObject;
        Selection() = row == 0xFFFF ? 0 : row;
        const bool scrolled = row != 0xFFFF && EnsureRowVisible(row);
        (void)listChanged;
        (void)scrolled;
        Update();
        return 1;
    }
    case WE_PAINT:
        Update();
        return 0;
    case WE_BUTTON_DOWN:
        // For button events x travels in code and y in extra.
        MouseDown(event->code, static_cast<int32_t>(event->extra), event->buttons);
        return 1;
    case WE_DOUBLE_CLICK:
        if (event->buttons == 1) DoubleClick(event->code, static_cast<int32_t>(event->extra));
        return 1;
    case WE_WHEEL:
        MouseWheel(event->code);
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}

// Splits the pane by height: below top - 40 is the list, above top - 20 the tabs, and the strip
// between them the Apply button. Button 3 works only in the list.
void MaterialWindow::MouseDown(int32_t x, int32_t y, int32_t button)
{
    if (!ContainsPoint(x, y)) return;
    const int32_t y1 = top;
    if (y < y1 - 40) {
        if (button == 1 || button == 3) ClickList(x, y, button);
    } else if (y > y1 - 20) {
        if (button != 1) return;
        const bool wantObject = x >= (left + right) / 2;
        if (wantObject == objectList) return;
        objectList = wantObject;
        // The newly shown list may be shorter, so the old offset is clamped to its length.
        SetScroll(scroll);
        Update();
    } else if (button == 1) {
        ClickApply();
    }
}

// Button 1 selects on the press itself; then either button can drag the list. The "New" row can be
// selected, a material flagged inModel cannot.
void MaterialWindow::ClickList(int32_t x, int32_t y, int32_t button)
{
    if (button == 1) {
        const int32_t row = RowAtPoint(y);
        Material* m = row >= 0 ? MaterialAt(ListHead(), row) : nullptr;
        if (row >= 0 && (!m || !m->inModel) && row != Selection()) {
            Selection() = row;
            Update();
        }
    }
    // Must be filled before tracking starts, as the scroll hook does nothing while its pane is
    // null.
    theScrollDrag = ScrollDragState{this, scroll, y, scroll};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = MaterialScrollHook;
    int px = x, py = y;
    const bool inside = TrackMouseDown(this, &px, &py, -1, TrackRect{left, bottom, right, top});
    // Letting go outside the pane cancels the drag and puts the list back where it was.
    if (!inside) {
        SetScroll(theScrollDrag.startScroll);
        Update();
    }
    theScrollDrag = ScrollDragState{};
}

void MaterialWindow::ClickApply()
{
    Material* selected = GetSelectedMaterial();
    if (!selected) return;
    // The name is copied before the tracking loop, so nothing after the loop depends on the
    // material pointer still being valid.
    const std::string chosen = selected->name;
    const bool global = !objectList;
    theApplyDrag = ApplyDragState{this, TrackRect{left, top - 41, right, top - 20}};
    applyPressed = true;
    Update();
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = MaterialApplyHook;
    // Tracking starts from the button's middle and not from the pointer: with top 500, y is 470,
    // inside the rectangle from 459 to 480.
    int px = (left + right) / 2, py = top - 30;
    const bool released = TrackMouseDown(this, &px, &py, 1, theApplyDrag.rect);
    applyPressed = false;
    Update();
    theApplyDrag = ApplyDragState{};
    // Only a release over the button sends the offer; dragging off it first cancels.
    if (released) {
        SendToFrame(CMD_APPLY_MATERIAL, OfferAppliedMaterial(global, chosen));
        // The views show the change at once, not at the next event.
        RedrawViews();
    }
}

void MaterialWindow::DoubleClick(int32_t x, int32_t y)
{
    (void)x;
    const int32_t row = RowAtPoint(y);
    if (row < 0) return;
    Material* head = ListHead();
    Material* m = MaterialAt(head, row);
    // Materials flagged inModel ignore the double click, while the "New" row, with no material,
    // passes on to EditMaterialAt and creates one.
    if (m && m->inModel) return;
    if (row != Selection()) {
        Selection() = row;
        Update();
    }
    EditMaterialAt(head, row);
}

void MaterialWindow::MouseWheel(int32_t steps)
{
    if (shownState == 0) return;
    const int32_t before = scroll;
    // Each step moves 20 pixels, and positive steps go towards the list's start: from 50, one step
    // gives 30 and three give -10, clamped to 0.
    if (SetScroll(scroll - 20 * steps) != before) Update();
}

// ---- Samples ----

namespace {

// The sample sphere, rendered by the first renderer as every sample is, so
// that the pane shows what a render of the material gives: the object
// "Material Sample" holding one sphere (diameter 10, 12 divisions around)
// in the material, seen from the front at a width of 11.5, over the
// scheme's button colour, 65 by 65 pixels, without a progress record. Null
// when there is no renderer or another render owns it now.
std::unique_ptr<TBBitmap24> RenderSampleSphere(Material* material)
{
    if (!material || RendererList.empty() || RenderInProgress()) return nullptr;
    // The current renderer is global state, so it is remembered here and put back after the sample
    // is done.
    Renderer* const previous = CurrentRenderer;
    const int32_t previousIndex = CurrentRendererIndex;
    Renderer* const first = RendererList.front();
    CurrentRenderer = first;
    CurrentRendererIndex = 0;

    Object sample("Material Sample");
    auto* sphere = new SphereCom;
    sphere->diameter = 10.0f;
    sphere->longitudeDivisions = 12;
    sphere->SetMaterial(material, nullptr, false);
    sphere->Build();
    sample.AddComponent(sphere);

    ViewParams view;
    view.viewType = VIEW_FRONT;
    view.center = {0.0f, 0.0f, 0.0f};
    view.eyepoint = {0.0f, 0.0f, 100.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    view.size = 11.5f;
    view.perspective = false;
    FrameSpec frame;
    frame.SetSize(kMaterialSampleSize, kMaterialSampleSize);
    frame.bitsPerPixel = 24;
    frame.wantColour = true;
    frame.wantAlpha = frame.wantDepth = false;

    RenderImages images;
    // If the renderer does not accept the frame, nothing is launched. Otherwise its background is
    // swapped for the sample and restored before End.
    if (first->Install(&frame)) {
        const uint32_t kept = first->SwapBackground(GuiColor(GC_BUTTON_FACE));
        LaunchRender(CurrentProject, nullptr, &sample, &frame, &view, &theViewOptions.materialPane, &images, 0, false,
                     false);
        first->SwapBackground(kept);
        first->End();
    }
    // The former renderer comes back only if its index still fits the list. With no earlier
    // choice, such as index -1, the first renderer stays current.
    if (previousIndex >= 0 && size_t(previousIndex) < RendererList.size()) {
        CurrentRenderer = previous;
        CurrentRendererIndex = previousIndex;
    }
    return std::move(images.slot[0]);
}

// Finds only the one texture a texture's sample shows.
class OneTexture : public TextureLookup {
public:
    explicit OneTexture(TextureObject* texture) : texture(texture) {}
    TextureObject* FindTexture(const char* name) const override
    {
        return texture && name && std::strcmp(texture->GetName(), name) == 0 ? texture : nullptr;
    }

private:
    // Borrowed, not owned; the texture must outlive the lookup.
    TextureObject* texture;
};

} // namespace

std::unique_ptr<TBBitmap24> RenderMaterialSample(Material* material)
{
    if (!material) return nullptr;
    auto image = RenderSampleSphere(material);
    // A sample that could not be made now is tried again at the next draw.
    if (!image) return nullptr;
    // Cleared only after a successful render, so that a failed attempt leaves the material marked
    // for another try.
    material->sampleOutOfDate = false;
    material->sampleIndex = static_cast<int32_t>(theSettings.colorScheme);
    return image;
}

// Puts the texture on the diffuse channel of a temporary material and renders that. Without a
// texture the sphere shows the plain material.
std::unique_ptr<TBBitmap24> RenderTextureSample(TextureObject* texture)
{
    Material sample("Texture Sample");
    int diffuse = 0;
    if (texture && MaterialProperties::FindChannelByName("diffuse", &diffuse)) {
        sample.front->SetTextureName(diffuse, texture->GetName());
        // The lookup knows just the given texture, so another one of the same name cannot be
        // picked instead.
        sample.front->ResolveTextures(OneTexture(texture));
    }
    return RenderSampleSphere(&sample);
}

std::unique_ptr<TBBitmap24> RenderPropertiesSample(const MaterialProperties& properties)
{
    Material sample("Properties Sample", properties, nullptr);
    return RenderSampleSphere(&sample);
}

// ---- Hooks ----

Installed<MaterialDialogRunner> theMaterialDialog;

// The base shows no dialog and returns 2. Since EditMaterialAt acts only on 1, this counts as a
// cancelled edit.
int MaterialDialogRunner::Run(Material*, bool*, std::string*, bool*, Material*) { return 2; }

void NotifyMaterialPane(int32_t parameter)
{
    MaterialWindow* pane = theFrame ? theFrame->materials() : nullptr;
    if (!pane) return;
    WinEvent event;
    event.kind = WE_COMMAND;
    event.code = CMD_MATERIAL_PANE_SELECT;
    // Keeps 17 bits, the row and the list flag that the pane's command handler unpacks.
    event.extra = parameter & 0x1FFFF;
    pane->KxWinProc(&event);
}

// The service objects are static because only their addresses are installed; they must live on
// after this function returns.
void ConnectMaterialPane()
{
    // Material steps redraw the views and this pane, and tell the pane which
    // row changed; the project's own work stays the base's.
    static class : public MaterialUndoServices {
        // The leading colons reach the free function; without them the method would call itself
        // without end.
        void NotifyMaterialPane(int32_t parameter) override { ::NotifyMaterialPane(parameter); }
        void DrawGraphicsWindows() override { RedrawViews(); }
        void DrawMaterialWindow() override
        {
            if (theFrame) theFrame->DrawMaterialWindow();
        }
    } paneServices;
    theMaterialUndoServices.Install(&paneServices);
    static class : public MaterialDisplay {
        void Redraw() override
        {
            if (theFrame) theFrame->DrawMaterialWindow();
        }
        void RenderSample(Material* material) override { RenderMaterialSample(material); }
    } materialDisplay;
    theMaterialDisplay.Install(&materialDisplay);
}
