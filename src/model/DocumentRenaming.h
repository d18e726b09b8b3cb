// DocumentRenaming: how merging projects asks the user for another name and
// menu folder for an imported document whose name the project already holds.
// The dialogs sit above the model, so the program installs the real one at
// start-up.
//
// The base stands for a cancelled dialog: it answers false and leaves the
// out texts alone, and the merge then drops the imported document.
#pragma once

#include "foundation/Installed.h"

#include <optional>
#include <string>

class EditableScreen;

class DocumentRenaming {
public:
    virtual ~DocumentRenaming() = default;
    // kind is the document's SCREEN_ kind. On true, name holds the name the
    // user confirmed (empty: keep the document's own) and folder the menu
    // folder chosen (none: keep the document's own; an empty text: no folder).
    virtual bool AskNewName(int kind, EditableScreen* document, std::string* name,
                            std::optional<std::string>* folder)
    {
        return (void)kind, (void)document, (void)name, (void)folder, false;
    }
};

// The installed renaming: the cancelling base, which drops the imported
// document, until the program installs its own.
extern Installed<DocumentRenaming> theDocumentRenaming;
