/*
 * Chains elements through the links they carry themselves, so linking and unlinking allocate
 * nothing. A null link marks either end of the chain; wherever a neighbour is absent, the list's
 * own first or last pointer is updated in its place. An element can be in one list at a time, and
 * once unlinked it is the caller's to delete.
 */
#include "foundation/SimpleList.h"

#include "foundation/Strings.h"

NamedListEl::NamedListEl(const char* name) : name(DupString(name)) {}

void NamedListEl::SetName(const char* text)
{
    name = DupString(text);
}

SimpleList::~SimpleList() { DeleteAll(); }

void SimpleList::DeleteAll()
{
    SimpleListEl* element = first;
    // Emptied before the first delete, so an element's destructor never finds dangling ends here.
    first = last = nullptr;
    while (element) {
        SimpleListEl* following = element->next;
        delete element;
        element = following;
    }
}

void SimpleList::InsertBefore(SimpleListEl* element, SimpleListEl* position)
{
    if (!element) return;
    if (!position) {
        element->next = nullptr;
        element->previous = last;
        if (last)
            last->next = element;
        else
            first = element;
        last = element;
        return;
    }
    element->next = position;
    // Must be read before position->previous is overwritten below.
    element->previous = position->previous;
    if (position->previous)
        position->previous->next = element;
    else
        first = element;
    position->previous = element;
}

SimpleListEl* SimpleList::Unlink(SimpleListEl* element)
{
    if (!element) return nullptr;
    // An element without a predecessor must be our first, one without a
    // successor our last; anything else belongs to another list.
    if ((!element->previous && first != element) || (!element->next && last != element)) return nullptr;
    if (element->previous)
        element->previous->next = element->next;
    else
        first = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        last = element->previous;
    element->next = element->previous = nullptr;
    return element;
}
