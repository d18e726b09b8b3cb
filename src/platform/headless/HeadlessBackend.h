// The headless back end: the same queue and windows with nothing on a screen.
// Tests drive the program through it: every message box is recorded and answered
// from a queue of answers (default: the box's first button); pickers likewise.
#pragma once

#include "platform/Backend.h"
#include "platform/Dialog.h"
#include "platform/headless/SilentSoundPlayer.h"

#include <deque>
#include <optional>
#include <vector>

namespace plat {

class HeadlessBackend : public Backend {
public:
    const char* Name() const override { return "headless"; }
    void PumpToolkitEvents(bool wait, uint32_t timeoutMs) override;
    int ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style) override;
    std::string PickFile(PickMode mode, Window* owner, const char* title, const char* filter,
                         const char* initialFolder, int32_t* filterIndex) override;
    bool ChooseFont(Window* owner, FontChoice* choice) override;
    void Invalidate(Window* window) override;
    void Beep(int frequency, int durationMs) override;
    uint32_t TrackPopupMenu(Menu* menu, int x, int y, Window* owner) override;

    // Answers for the next boxes, in order.
    void QueueAnswer(int button);
    std::vector<MessageBoxRecord> shownBoxes;
    // Paths for the next pickers, in order (an empty path cancels; none waiting
    // cancels too), with the type to report as chosen (0 keeps the one given).
    void QueuePick(const std::string& path, int32_t filterIndex = 0);
    std::vector<FilePickRecord> shownPickers;
    // Fonts for the next font pickers, in order; QueueFontCancel (or none
    // waiting) cancels.
    void QueueFont(const FontChoice& choice);
    void QueueFontCancel();
    std::vector<FontPickRecord> shownFontPickers;
    // Ids the next popup menus answer, in order (0, or none waiting, dismisses).
    void QueuePopupAnswer(uint32_t id);
    struct PopupRecord {
        Menu* menu;
        int x, y;
        Window* owner;
    };
    std::vector<PopupRecord> shownPopups;
    // Picks the item with the id from the window's menu bar as a user would:
    // the window gets WM_INITMENU, then WM_COMMAND with the id is posted. False,
    // with nothing posted, when the bar has no such item that can be chosen (it
    // is greyed or disabled, or lies in a sub-menu that cannot be opened).
    bool ChooseMenuItem(Window* window, uint32_t id);
    std::vector<Window*> presented;
    void PresentPicture(Window* window) override { presented.push_back(window); }
    std::vector<Window*> invalidated;
    int beeps = 0;
    // Sounds play silently, on a clock tests may freeze and advance.
    SoundPlayer& Sound() override { return sound; }
    SilentSoundPlayer sound;
    // Dialogs play a script of user actions, in order, whichever dialog is
    // running takes the next (so a pressed button that opens a nested dialog
    // hands the following actions to it). A dialog left with no action is
    // closed as Escape would. Every dialog shown is recorded: what it showed
    // when it opened and when it ended, and its result; an action the user
    // could not have done is skipped and its reason kept.
    void RunDialog(Dialog& dialog) override;
    // A modeless dialog is recorded as it opens; each time its caller serves
    // it, it takes the next scripted action, if one waits.
    void ShowModeless(Dialog& dialog) override;
    void ServeModeless(Dialog& dialog) override;
    void HideModeless(Dialog& dialog) override;
    void QueueDialogActions(const std::vector<DialogAction>& actions);
    struct DialogRecord {
        std::string templateName;
        std::string caption;
        Window* window = nullptr;
        Window* owner = nullptr;
        Rect rect;                              // on the screen when it opened
        std::vector<ControlSnapshot> opened;    // the controls when it opened
        std::vector<ControlSnapshot> closed;    // and when it ended
        int result = 0;
        std::vector<int> unknownIds;            // asked for, not in its template (Dialog::UnknownIds)
        const ControlSnapshot* Opened(int id) const;
        const ControlSnapshot* Closed(int id) const;
    };
    std::vector<DialogRecord> shownDialogs;
    std::vector<std::string> dialogScriptErrors;
    size_t PendingDialogActions() const { return dialogActions.size(); }
    void Reset();

private:
    std::deque<int> answers;
    std::deque<std::pair<std::string, int32_t>> picks;
    std::deque<std::optional<FontChoice>> fonts;
    std::deque<uint32_t> popupAnswers;
    std::deque<DialogAction> dialogActions;
    std::vector<std::pair<const Dialog*, size_t>> modelessRecords; // the modeless dialogs' entries of shownDialogs
};

// The headless back end, installed when it is not the current one.
HeadlessBackend& Headless();

} // namespace plat
