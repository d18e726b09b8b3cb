// The intrusive doubly linked list. A list owns its elements: destroying it
// deletes every element through its virtual destructor, first to last.
#pragma once

#include <string>

class SimpleListEl {
public:
    SimpleListEl() = default;
    SimpleListEl(const SimpleListEl&) = delete;
    SimpleListEl& operator=(const SimpleListEl&) = delete;
    virtual ~SimpleListEl() = default;

    SimpleListEl* next = nullptr;
    SimpleListEl* previous = nullptr;
};

class NamedListEl : public SimpleListEl {
public:
    explicit NamedListEl(const char* name = nullptr);

    // Replaces the name by a copy (null gives an empty name).
    void SetName(const char* text);
    const char* GetName() const { return name.c_str(); }

    std::string name;
};

class SimpleList {
public:
    SimpleList() = default;
    SimpleList(const SimpleList&) = delete;
    SimpleList& operator=(const SimpleList&) = delete;
    virtual ~SimpleList();

    // Deletes every element, first to last; the list becomes empty.
    void DeleteAll();

    // Links element before position, an element of this list. A null position
    // appends at the tail (the only choice for an empty list).
    void InsertBefore(SimpleListEl* element, SimpleListEl* position);
    void Append(SimpleListEl* element) { InsertBefore(element, nullptr); }

    // Takes element out of the list and clears its links; it is not deleted.
    // Null when element is null or plainly not in this list.
    SimpleListEl* Unlink(SimpleListEl* element);

    SimpleListEl* first = nullptr;
    SimpleListEl* last = nullptr;
};
