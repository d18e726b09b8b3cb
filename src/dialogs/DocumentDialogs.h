// The properties dialogs of the documents a project lists: the user may give
// the document another name and a menu folder. Templates "EditObject",
// "EditFigure", "EditSequence" and "EditScene".
#pragma once

#include "app/BaseDialog.h"

#include <string>
#include <vector>

class EditableScreen;
class Figure;
class NameTree;
class Project;
class Scene;
class Sequence;

// What the dialog edits: it shows the document's name and folder and leaves
// the texts the user confirmed in name and folder (empty: no change).
struct DocumentDialogSubject {
    EditableScreen* document = nullptr;
    std::string name;
    std::string folder;
};

// The object and figure dialogs: the name (1133) and the menu folder (1054:
// "" for none, " --- new ---", then the folders of the documents of the same
// kind). OK refuses a name another document of the kind holds.
class EditableScreenDialog : public BaseDialog {
public:
    EditableScreenDialog(const char* templateName, EditableScreen* document, NameTree* documents,
                         const char* takenMessage);
    int32_t HandleEvent(WinEvent* event) override;
    void FillFolderCombo();
    // The chosen folder's text when another row than the initial one is selected.
    bool ReadFolderSelection(std::string* folder);
    // A length (1 to 99999) and a frame (0 to the length) from their fields,
    // clamped; false, with the message of the unreadable one, otherwise.
    bool ReadLengthAndFrame(int lengthControl, int frameControl, const char* badLength, const char* badFrame,
                            int32_t* length, int32_t* frame) const;

    EditableScreen* document;
    NameTree* documents;          // the project's documents of the kind; may be null
    const char* takenMessage;
    int32_t initialRow = 0, newRow = -1;
    std::string newName;          // empty: unchanged
    std::string chosenFolder;     // empty: unchanged
};

// 1 (OK) with the new name and folder in the out texts (either may be null);
// any other result leaves them alone.
int RunObjectDialog(EditableScreen* object, std::string* name, std::string* folder);
int RunFigureDialog(EditableScreen* figure, std::string* name, std::string* folder);
int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::string* folder);

// "EditSequence": besides the name and folder, the sequence's figure by name
// (1001, "..." 1088 picks one of the project's figures), its length (1002)
// and current frame (1003). OK refuses a figure the project lacks and
// unreadable numbers, clamps the others, and gives the sequence its figure,
// length and frame itself (the caller renames it).
class SequenceDialog : public EditableScreenDialog {
public:
    SequenceDialog(Project* project, Sequence* sequence);
    int32_t HandleEvent(WinEvent* event) override;

    Project* project;
    Sequence* sequence;
    Figure* figure = nullptr;  // the figure OK accepted
    int32_t length = 1;
    int32_t frame = 0;
};
// As RunSequenceDialog, with the project whose figures the sequence may use.
int RunSequenceDialog(Project* project, EditableScreen* sequence, std::string* name, std::string* folder);

// "EditScene": the scene's name, folder, length (1001) and current frame
// (1002); Environment, Global Lighting, Movie Image and Sound (1088-1091)
// send 901, 903, 902 and 904 to the frame window while it is open. OK holds
// the accepted values (a responder may set them in the user's place); the
// launcher gives them to the scene.
class SceneDialog : public EditableScreenDialog {
public:
    SceneDialog(Scene* scene, NameTree* scenes);
    int32_t HandleEvent(WinEvent* event) override;

    Scene* scene;
    int32_t length = 1;
    int32_t frame = 0;
    bool folderChosen = false;  // chosenFolder holds the choice ("" for no folder)
};

// What the scene dialog's OK changed beside the length and frame it gives the
// scene itself; changed is set when the name, the folder or the length did.
struct SceneDialogAnswer {
    std::string name;  // empty: unchanged
    bool folderChanged = false;
    std::string folder;
    bool changed = false;
};
int RunSceneDialog(Project* project, Scene* scene, SceneDialogAnswer* answer);
