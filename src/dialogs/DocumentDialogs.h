// The properties dialogs of the documents a project lists: the user may give
// the document another name and a menu folder. Templates "EditObject",
// "EditFigure", "EditSequence" and "EditScene".
#pragma once

#include "app/BaseDialog.h"
#include "dialogs/FolderCombo.h"

#include <optional>
#include <string>
#include <vector>

class EditableScreen;
class Figure;
class NameTree;
class Project;
class Scene;
class Sequence;

// What the dialog edits: it shows the document's name and folder and leaves
// the texts the user confirmed in name (empty: no change) and folder (none:
// no change; an empty text: no folder).
struct DocumentDialogSubject {
    EditableScreen* document = nullptr;
    std::string name;
    std::optional<std::string> folder;
};

// The object and figure dialogs: the name (1133) and the menu folder (1054:
// the folders of the documents of the same kind, "" for none and " --- new
// ---"). OK refuses a blank name and one another document of the kind holds.
class EditableScreenDialog : public BaseDialog {
public:
    static constexpr int kNameField = 1133, kFolderCombo = 1054;

    EditableScreenDialog(const char* templateName, EditableScreen* document, NameTree* documents,
                         const char* takenMessage);
    int32_t HandleEvent(WinEvent* event) override;
    void FillFolderCombo();
    // The name field, as typed, into typedName; false after the message.
    bool ReadName();
    // On OK: the new name (when it differs) and the folder chosen.
    void AcceptNameAndFolder();
    // The folder chosen on OK: none when unchanged, "" for no folder.
    std::optional<std::string> ChosenFolder() const;
    // A length (1 to 99999) and a frame (0 to the last frame, length - 1)
    // from their fields as frames are shown, clamped and written back; false,
    // with the message of the unreadable one, otherwise.
    bool ReadLengthAndFrame(int lengthControl, int frameControl, const char* badLength, const char* badFrame,
                            int32_t* length, int32_t* frame) const;

    EditableScreen* document;
    NameTree* documents;          // the project's documents of the kind; may be null
    const char* takenMessage;
    FolderCombo folders;
    std::string typedName;
    std::string newName;          // empty: unchanged
    bool folderChosen = false;    // chosenFolder holds the choice ("" for no folder)
    std::string chosenFolder;
};

// 1 (OK) with the new name (empty: unchanged) and folder (none: unchanged; ""
// no folder) in the outs (either may be null); any other result leaves them
// alone.
int RunObjectDialog(EditableScreen* object, std::string* name, std::optional<std::string>* folder);
int RunFigureDialog(EditableScreen* figure, std::string* name, std::optional<std::string>* folder);
int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::optional<std::string>* folder);

// "EditSequence": besides the name and folder, the sequence's figure by name
// (1001, "..." 1088 picks one of the project's figures), its length (1002)
// and current frame (1003). OK refuses a figure the project lacks and
// unreadable numbers and a name another sequence holds, clamps the numbers,
// and gives the sequence its figure, length and frame itself (the caller
// renames it).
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
int RunSequenceDialog(Project* project, EditableScreen* sequence, std::string* name,
                      std::optional<std::string>* folder);

// "EditScene": the scene's name, folder, length (1001) and current frame
// (1002); Environment, Global Lighting, Movie Image and Sound (1088-1091)
// send their commands to the frame window while it is open. A frame typed
// into 1002 (read when the field reports it or loses the focus), or the wheel
// while 1002 has the focus, moves the scene at once; OK, Cancel and Reset
// first put the scene back at the frame it had. OK holds the accepted values
// (a responder may set them in the user's place); the launcher gives them to
// the scene.
class SceneDialog : public EditableScreenDialog {
public:
    static constexpr int kLengthField = 1001, kFrameField = 1002;

    SceneDialog(Scene* scene, NameTree* scenes);
    int32_t HandleEvent(WinEvent* event) override;
    // Moves the scene to a frame within its length; false when it did not move.
    bool SetCurrentFrame(int32_t frame);

    Scene* scene;
    int32_t length = 1;
    int32_t frame = 0;
    int32_t openingFrame = 0, openingLength = 1;
    bool viewsNeedRedraw = false;
    int focusedField = -1;

private:
    int32_t HandleSceneEvent(WinEvent* event);
    void PutFrameBack();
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
