// Dialogs without a screen: the test's script of user actions stands in for
// the user, through the same dialog as the toolkit's widgets drive.
#include "platform/headless/HeadlessBackend.h"

#include "platform/MessageQueue.h"

namespace plat {

namespace {

// The first control with the id, or null. The pointer leads into the list itself, so it holds only
// while that list is unchanged.
const ControlSnapshot* FindIn(const std::vector<ControlSnapshot>& controls, int id)
{
    for (const ControlSnapshot& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

} // namespace

const ControlSnapshot* HeadlessBackend::DialogRecord::Opened(int id) const { return FindIn(opened, id); }
const ControlSnapshot* HeadlessBackend::DialogRecord::Closed(int id) const { return FindIn(closed, id); }

void HeadlessBackend::QueueDialogActions(const std::vector<DialogAction>& actions)
{
    dialogActions.insert(dialogActions.end(), actions.begin(), actions.end());
}

namespace {

HeadlessBackend::DialogRecord Opening(Dialog& dialog)
{
    HeadlessBackend::DialogRecord record;
    record.templateName = dialog.Template().name;
    record.caption = GetWindowText(dialog.GetWindow());
    record.window = dialog.GetWindow();
    record.owner = dialog.Owner();
    record.rect = GetWindowRect(dialog.GetWindow());
    record.opened = dialog.Snapshot();
    return record;
}

} // namespace

void HeadlessBackend::ShowModeless(Dialog& dialog)
{
    // The size before the push is the position of the entry added next; a position stays right
    // when the list grows and moves its entries.
    modelessRecords.emplace_back(&dialog, shownDialogs.size());
    shownDialogs.push_back(Opening(dialog));
    dialog.Perform(DialogAction::Repaint());
}

void HeadlessBackend::ServeModeless(Dialog& dialog)
{
    // An ended dialog takes nothing, which leaves the waiting actions to other dialogs.
    if (dialogActions.empty() || dialog.HasEnded()) return;
    DialogAction action = std::move(dialogActions.front());
    dialogActions.pop_front();
    std::string why;
    if (!dialog.Perform(action, &why)) dialogScriptErrors.push_back(dialog.Template().name + ": " + why);
}

void HeadlessBackend::HideModeless(Dialog& dialog)
{
    for (auto it = modelessRecords.begin(); it != modelessRecords.end(); ++it) {
        if (it->first != &dialog) continue;
        // shownDialogs is public: if it was emptied meanwhile, the position is out of range and
        // only the pairing is dropped.
        if (it->second < shownDialogs.size()) {
            shownDialogs[it->second].closed = dialog.Snapshot();
            shownDialogs[it->second].result = dialog.Result();
            shownDialogs[it->second].unknownIds = dialog.UnknownIds();
        }
        modelessRecords.erase(it);
        return;
    }
}

void HeadlessBackend::RunDialog(Dialog& dialog)
{
    const size_t index = shownDialogs.size();
    shownDialogs.push_back(Opening(dialog));
    // Shown, it is painted once (owner-drawn areas draw themselves then).
    dialog.Perform(DialogAction::Repaint());

    // Once set it stays set, so a dialog that outlives its Escape is ended the next time the
    // script is empty.
    bool escaped = false;
    while (!dialog.HasEnded()) {
        if (dialogActions.empty()) {
            // Nothing more scripted: Escape, and if even that is refused, Cancel.
            if (escaped) {
                dialog.End(2);
                break;
            }
            escaped = true;
            dialog.Perform(DialogAction::PressEscape());
            continue;
        }
        // Taken off the queue before it is performed: the action may open a nested dialog, whose
        // own RunDialog reads the same queue and would play it again.
        DialogAction action = std::move(dialogActions.front());
        dialogActions.pop_front();
        std::string why;
        if (!dialog.Perform(action, &why)) dialogScriptErrors.push_back(dialog.Template().name + ": " + why);
        // Messages the procedure posted meanwhile (timers included) are
        // handled before the next action, as a user's pace would allow.
        Message msg;
        // HasEnded is tested before PeekMessage, so no message is removed once the dialog is over.
        // At most 1000 messages run per action, so a procedure that keeps posting cannot stall the
        // script.
        for (int guard = 0; guard < 1000 && !dialog.HasEnded() && PeekMessage(msg, nullptr, 0, 0, PM_REMOVE); guard++) {
            if (msg.message == WM_QUIT) {
                // PeekMessage has removed the quit message; it is posted again so that the loop
                // outside this dialog gets it too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                dialog.End(2);
                break;
            }
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
    }
    // Looked up by position only now, as nested dialogs may have moved the entries: with the outer
    // dialog at 0 and a nested one at 1, this still finds 0.
    DialogRecord& done = shownDialogs[index];
    done.closed = dialog.Snapshot();
    done.result = dialog.Result();
    done.unknownIds = dialog.UnknownIds();
}

} // namespace plat
