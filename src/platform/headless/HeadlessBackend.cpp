/*
 * Plays the user's part without a screen: a call that would open a message box, picker or popup
 * menu adds a record to a public list and returns at once, with its result taken from the front of
 * a queue filled beforehand. When a queue has run out, a fixed outcome takes its place. A menu
 * choice goes through the window's real messages instead. Queues and records sit in one shared
 * object and carry over until Reset.
 */
#include "platform/headless/HeadlessBackend.h"

#include "platform/Menu.h"
#include "platform/MessageQueue.h"

namespace plat {

namespace {

// The buttons of a box style, first to last.
std::vector<int> Buttons(uint32_t style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    default: return {IDOK};
    }
}

// The item with the id that a user can reach and choose: through sub-menus
// that open (neither greyed nor disabled), depth first.
const MenuItem* Choosable(const Menu* menu, uint32_t id, int depth = 0)
{
    // The depth limit ends the search in a menu that contains itself.
    if (!IsMenu(menu) || depth > 16) return nullptr;
    for (const MenuItem& it : menu->items) {
        // A greyed or disabled sub-menu is passed over with all it holds.
        if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
        if (it.flags & MF_POPUP) {
            if (const MenuItem* found = Choosable(it.subMenu, id, depth + 1)) return found;
        } else if (it.id == id) {
            return &it;
        }
    }
    return nullptr;
}

} // namespace

bool HeadlessBackend::ChooseMenuItem(Window* window, uint32_t id)
{
    if (!IsWindow(window) || !IsMenu(window->menu)) return false;
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(window->menu), 0);
    // The WM_INITMENU handler may grey or enable items or destroy the window, so the window is
    // checked again and the item looked up only now.
    if (!IsWindow(window) || !Choosable(window->menu, id)) return false;
    return PostMessage(window, WM_COMMAND, id, 0);
}

void HeadlessBackend::PumpToolkitEvents(bool wait, uint32_t timeoutMs)
{
    if (wait) detail::WaitForQueue(timeoutMs);
}

int HeadlessBackend::ShowMessageBox(Window* owner, const char* text, const char* caption, uint32_t style)
{
    std::vector<int> buttons = Buttons(style);
    // With nothing queued, MB_YESNO answers IDYES. Buttons gives at least one button for every
    // style, so front() has an element.
    int answer = buttons.front();
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    shownBoxes.push_back(MessageBoxRecord{owner, text, caption, style, answer});
    return answer;
}

std::string HeadlessBackend::PickFile(PickMode mode, Window*, const char* title, const char* filter,
                                     const char* initialFolder, int32_t* filterIndex)
{
    shownPickers.push_back(FilePickRecord{mode, title ? title : "", filter ? filter : "",
                                          initialFolder ? initialFolder : "", filterIndex ? *filterIndex : 0});
    if (picks.empty()) return std::string();
    auto [path, index] = picks.front();
    picks.pop_front();
    // A caller passing 1 gets 2 from a path queued with 2, and keeps 1 when the pick has index 0
    // or an empty path; the record above was made with the 1.
    if (!path.empty() && filterIndex && index > 0) *filterIndex = index;
    return path;
}

void HeadlessBackend::QueuePick(const std::string& path, int32_t filterIndex) { picks.emplace_back(path, filterIndex); }

bool HeadlessBackend::ChooseFont(Window* owner, FontChoice* choice)
{
    shownFontPickers.push_back(FontPickRecord{owner, *choice});
    if (fonts.empty()) return false;
    std::optional<FontChoice> answer = fonts.front();
    fonts.pop_front();
    // A queued cancel takes its turn like a font, so it can stand between two of them; the
    // caller's choice stays as it was.
    if (!answer) return false;
    *choice = *answer;
    return true;
}

void HeadlessBackend::QueueFont(const FontChoice& choice) { fonts.emplace_back(choice); }

void HeadlessBackend::QueueFontCancel() { fonts.emplace_back(std::nullopt); }

void HeadlessBackend::Invalidate(Window* window) { invalidated.push_back(window); }

void HeadlessBackend::Beep(int, int) { beeps++; }

uint32_t HeadlessBackend::TrackPopupMenu(Menu* menu, int x, int y, Window* owner)
{
    shownPopups.push_back(PopupRecord{menu, x, y, owner});
    if (popupAnswers.empty()) return 0;
    uint32_t id = popupAnswers.front();
    popupAnswers.pop_front();
    return id;
}

void HeadlessBackend::QueuePopupAnswer(uint32_t id) { popupAnswers.push_back(id); }

void HeadlessBackend::QueueAnswer(int button) { answers.push_back(button); }

void HeadlessBackend::Reset()
{
    answers.clear();
    picks.clear();
    shownPickers.clear();
    fonts.clear();
    shownFontPickers.clear();
    shownBoxes.clear();
    invalidated.clear();
    presented.clear();
    popupAnswers.clear();
    shownPopups.clear();
    dialogActions.clear();
    shownDialogs.clear();
    // These entries hold positions in shownDialogs, so both are cleared together.
    modelessRecords.clear();
    dialogScriptErrors.clear();
    beeps = 0;
    sound.Reset();
}

HeadlessBackend& Headless()
{
    static HeadlessBackend backend;
    return backend;
}

} // namespace plat
