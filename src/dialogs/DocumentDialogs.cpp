#include "dialogs/DocumentDialogs.h"

#include "dialogs/DialogLauncher.h"

namespace {

int RunDocumentDialog(const char* templateName, EditableScreen* document, std::string* name, std::string* folder)
{
    DocumentDialogSubject subject;
    subject.document = document;
    int result = LaunchDialog(templateName, &subject);
    if (result != DIALOG_OK) return result;
    if (name) *name = subject.name;
    if (folder) *folder = subject.folder;
    return result;
}

}  // namespace

int RunObjectDialog(EditableScreen* object, std::string* name, std::string* folder)
{
    return RunDocumentDialog("EditObject", object, name, folder);
}

int RunFigureDialog(EditableScreen* figure, std::string* name, std::string* folder)
{
    return RunDocumentDialog("EditFigure", figure, name, folder);
}

int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::string* folder)
{
    return RunDocumentDialog("EditSequence", sequence, name, folder);
}
