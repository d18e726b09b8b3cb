// Shared inside the toolkit back end only.
#pragma once

#include "platform/Backend.h"
#include "platform/Dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace plat::fltk {

// The toolkit window of a record, or null.
Fl_Window* WindowOf(const Window* window);
// The toolkit window of the record's top level, when there is one.
Fl_Window* TopWindowOf(const Window* window);
// Runs fn in the toolkit's own modal loops (native pickers, popup menus) while
// the loop runs, so that the program's timers and messages go on.
class ForeignModal {
public:
    ForeignModal();
    ~ForeignModal();
};

int ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style);
std::string PickFile(PickMode mode, const char* title, const char* filter, const char* initialFolder,
                     int32_t* filterIndex);
// A filter of ours ("Name (*.a)|*.a;*.b|...") in the toolkit choosers' form.
std::string ToolkitFilter(const char* filter);
bool ChooseFont(Window* owner, FontChoice* choice);
// Page set-up and printing through the toolkit's printer (FltkPrint.cpp).
PrintService& Printing();
// Centres a window over the owner's top level, or over the first screen.
void PlaceOver(Fl_Window* window, const Window* owner);
// Waits in our queue's modal loop until the window is hidden.
void RunUntilHidden(Fl_Window* window);
// Shows a running dialog as a modal window of widgets until it ends.
void RunDialog(Dialog& dialog);
// A modeless dialog's window shown, its pending user actions carried out, taken down.
void ShowModeless(Dialog& dialog);
void ServeModeless(Dialog& dialog);
void HideModeless(Dialog& dialog);
// A dialog or control record changed: its window or widget follows.
void DialogRecordChanged(Window* record);
// A dialog's or control's picture was drawn: the window shows it again.
void DialogPictureChanged(Window* record);

} // namespace plat::fltk
