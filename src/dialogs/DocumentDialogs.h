// The properties dialogs of the documents a project lists: the user may give
// the document another name and a menu folder. Templates "EditObject",
// "EditFigure" and "EditSequence".
#pragma once

#include <string>

class EditableScreen;

// What the dialog edits: it shows the document's name and folder and leaves
// the texts the user confirmed in name and folder (empty: no change).
struct DocumentDialogSubject {
    EditableScreen* document = nullptr;
    std::string name;
    std::string folder;
};

// 1 (OK) with the new name and folder in the out texts (either may be null);
// any other result leaves them alone.
int RunObjectDialog(EditableScreen* object, std::string* name, std::string* folder);
int RunFigureDialog(EditableScreen* figure, std::string* name, std::string* folder);
int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::string* folder);
