// The browser pane: the thumbnail column at the right of the views while the
// browser editor is active. Two header tabs choose its view: "Project" lists
// one thumbnail per object of the current project, "Disk" the objects found
// in the 3D Studio files of a folder the user picked. A click selects a row,
// a vertical drag scrolls the list, a double click has the browser editor
// show the row's object.
//
// The pane shares the frame's window: its rectangle (left, bottom, right,
// top) is in the frame's pixels with y counted up, so top is the pane's top
// edge and rows are laid out downwards from it.
#pragma once

#include "app/BaseWindow.h"
#include "model/Bitmap.h"
#include "model/Project.h"

#include <cstdint>
#include <memory>
#include <string>

class Draw3D;
class EditableScreen;
class Object;
struct ViewParams;

// Layout of the pane, in pixels.
constexpr int32_t kBrowserHeaderHeight = 20;
constexpr int32_t kBrowserListTop = 21;  // the separator, below the pane's top
constexpr int32_t kBrowserRowHeight = 93;
constexpr int32_t kThumbnailWidth = 90;
constexpr int32_t kThumbnailHeight = 67;

// One entry of a list, chained through next.
struct BrowserThumbnail {
    // A file path makes a Disk entry, which owns its object.
    BrowserThumbnail(Object* shown, const char* path, const char* name);
    // Deletes the owned object (never a project's).
    ~BrowserThumbnail();
    BrowserThumbnail(const BrowserThumbnail&) = delete;
    BrowserThumbnail& operator=(const BrowserThumbnail&) = delete;

    BrowserThumbnail* next = nullptr;
    Object* object = nullptr;
    bool ownsObject = false;
    std::string filePath;      // the model file of a Disk entry
    std::string displayName;   // drawn under the picture; empty: none
    std::unique_ptr<TBBitmap24> image;  // 90 x 67, null until rendered
    int32_t objectStamp = -1;  // the object's change counter at the render
    int32_t schemeStamp = -1;  // the colour scheme at the render
    bool selected = false;
    // Names the entry in the double click's command: the command is handled
    // later, when the entry may be gone, so it never carries a pointer.
    intptr_t serial = 0;
};

// Deletes the whole chain (owned objects, pictures, entries).
void FreeThumbnailList(BrowserThumbnail* head);

// The Project view's chain of a project, kept with the project so that each
// project remembers its thumbnails.
struct ProjectThumbnailList : Project::ShellData {
    ~ProjectThumbnailList() override { FreeThumbnailList(head); }
    BrowserThumbnail* head = nullptr;
};

// What the pane asks of the browser editor, which lives above the shell and
// passes itself to the operations that need it.
class BrowserEditorLink {
public:
    virtual ~BrowserEditorLink() = default;
    // The project whose objects the Project view shows.
    virtual Project* BrowsedProject() { return nullptr; }
    // A new 90 x 67 picture of the object seen through the view, owned by
    // the caller; null when no renderer could make it.
    virtual std::unique_ptr<TBBitmap24> RenderThumbnail(Object* object, const ViewParams* view)
    {
        (void)object, (void)view;
        return nullptr;
    }
    // Shows the object in the editor's views (null: none).
    virtual void SetObject(EditableScreen* object) { (void)object; }
};

class BrowserWindow : public WindowObject {
public:
    enum View : int32_t { VIEW_PROJECT = 0, VIEW_DISK = 1 };

    // In the Project view, both lists empty, both scrolls 0.
    BrowserWindow(plat::Window* window, TopLevelWindow* owner);
    ~BrowserWindow() override;
    const char* GetClassName() const override { return "BrowserWindow"; }

    // Brings the project's list in line with its objects, in their order:
    // entries of objects gone are deleted, new objects get entries, and an
    // entry is rendered again only when it has no picture or its object or
    // the colour scheme changed since. Selects the first entry of the shown
    // list when none is.
    void SyncProjectThumbnails(BrowserEditorLink* editor);
    // When a folder was picked since the last call: the folder's "*.3ds"
    // files imported one by one, each object a Disk entry with its picture
    // (the status line shows the progress; Escape stops, keeping the rows
    // made). A folder without such files keeps the old list; a file that
    // reads no object adds nothing. The first object is shown in the editor.
    void LoadDiskThumbnails(BrowserEditorLink* editor);
    // The folder the Disk view shows from now on: its list goes, the view
    // switches to Disk, and the next LoadDiskThumbnails reads it.
    void PickDiskFolder(const char* folder);
    // A new entry with the picture (taken over): a Disk entry appended to
    // the Disk list when a path is given, else a Project entry.
    int32_t AddThumbnail(Object* object, std::unique_ptr<TBBitmap24> image, const char* path, const char* name);
    // Selects entry index (1-based) of the shown list and deselects the
    // others; whether any entry changed.
    bool SelectThumbnail(int32_t index);
    // Clamped to 0 .. (entries - 1) * 93 of the shown list; answers it.
    int32_t SetScroll(int32_t offset);
    // 0 Project, 1 Disk (other values change nothing); answers the view
    // before. Each view keeps its own scroll and selection.
    int32_t SetView(int32_t newView);
    // The row (1-based) of the shown list at pane point (x, y); 0 for none.
    int32_t RowAt(int32_t x, int32_t y) const;

    void Draw(Draw3D* context, int) override { DrawList(context); }
    void DrawList(Draw3D* context);
    // The drag-scroll's step from one scroll to the next: the list area's
    // pixels move with the list and only the rows uncovered are drawn, then
    // shown (the whole pane is drawn when the move leaves nothing to keep).
    void ScrollList(int32_t from, int32_t to);
    int32_t KxWinProc(WinEvent* event) override;
    void Update() override;
    // A left press: the header's halves switch the view, a row is selected
    // (drawn at once unless it was already) and a drag scrolls the list; a
    // release outside the pane puts the scroll back.
    void MouseDown(int32_t x, int32_t y, int32_t button);
    // On a row with an object: command 283 to the frame, naming the entry.
    void DoubleClick(int32_t x, int32_t y);

    // The entry the double click named with the ticket, if it is still in
    // one of the lists; null when it is gone.
    BrowserThumbnail* FindDoubleClicked(intptr_t ticket) const;

    BrowserThumbnail* ShownList() const { return view == VIEW_DISK ? diskList : ProjectList(); }
    int32_t& ShownScroll() { return view == VIEW_DISK ? diskScroll : projectScroll; }
    BrowserThumbnail* ProjectList() const;
    static int32_t Count(const BrowserThumbnail* head);

    // The width the frame's layout gives the pane at the right of the views.
    int32_t paneWidth = 100;
    TopLevelWindow* frame = nullptr;
    Project* project = nullptr;  // set by the browser editor
    std::string diskFolder;
    bool diskReloadPending = false;
    BrowserThumbnail* diskList = nullptr;  // owned
    int32_t view = VIEW_PROJECT;
    int32_t projectScroll = 0, diskScroll = 0;
    // Thumbnails rendered since the pane was made (the tests' counter).
    int32_t renders = 0;

private:
    // The rows of the shown list that reach into the pane's pixel rows from
    // low up to high (excluded; within the list area), clipped to them; the
    // background filled first when asked.
    void DrawRows(Draw3D* context, int32_t low, int32_t high, bool fillBackground);
    // The project's list holder, made when it has none; null without a
    // project that is still open.
    ProjectThumbnailList* ProjectHolder(bool make) const;
};
