// The pick-from-list dialogs: one item chosen by name from a sorted list.
// OK needs a selected row (a list of one opens with it selected); the pick
// is found again by its name in the source's own order, so two entries of
// one name give the first of them.
// Double-clicking a row picks nothing: only OK closes the dialog with a pick.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class Figure;
class Object;
class Project;
class Sequence;

// The behaviour all of them share: the names fill the sorted list 1021 on
// opening; after OK, chosen is the index of the first name equal to the
// picked row's text; it stays -1 while the dialog is open and after Cancel.
class PickListDialog : public BaseDialog {
public:
    int32_t HandleEvent(WinEvent* event) override;

    std::vector<std::string> names;
    int chosen = -1;

protected:
    explicit PickListDialog(const char* templateName);
};

// "GetModifier": a deformation kind of the current modifier registry.
class GetModifierDialog : public PickListDialog {
public:
    GetModifierDialog();
    int32_t HandleEvent(WinEvent* event) override;

    // The caller's kind id on entry; the picked entry's id after OK.
    int32_t kindId = 0;
};

// On OK kindId receives the picked kind's id; otherwise it keeps its value.
// Answers the dialog's result (1 OK, 2 Cancel, 0 refused).
int RunGetModifierDialog(int32_t& kindId);

// "GetObject", "GetFigure" and "GetSequence": one of the project's objects,
// figures or sequences, listed in the project's order. An installed dialog
// responder answers under these names with the subjects below; each output
// stays null unless OK picked a row.
struct GetObjectSubject {
    Project* project = nullptr;
    Object* object = nullptr;
};
struct GetFigureSubject {
    Project* project = nullptr;
    Figure* figure = nullptr;
};
struct GetSequenceSubject {
    Project* project = nullptr;
    Sequence* sequence = nullptr;
};

class GetObjectDialog : public PickListDialog {
public:
    explicit GetObjectDialog(Project* project);
    Object* Picked() const;
    std::vector<Object*> items;
};

class GetFigureDialog : public PickListDialog {
public:
    explicit GetFigureDialog(Project* project);
    Figure* Picked() const;
    std::vector<Figure*> items;
};

class GetSequenceDialog : public PickListDialog {
public:
    explicit GetSequenceDialog(Project* project);
    Sequence* Picked() const;
    std::vector<Sequence*> items;
};

int RunGetObjectDialog(Project* project, Object** object);
int RunGetFigureDialog(Project* project, Figure** figure);
// The sequences of the project given (the scene editor's, the current one).
int RunGetSequenceDialog(Project* project, Sequence** sequence);
