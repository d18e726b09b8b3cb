#include "model/DocumentRenaming.h"

namespace {

// Set up before any other static initialiser runs, so the pointer is never null.
DocumentRenaming cancelling;

} // namespace

constinit DocumentRenaming* theDocumentRenaming = &cancelling;

DocumentRenaming* InstallDocumentRenaming(DocumentRenaming* renaming)
{
    DocumentRenaming* previous = theDocumentRenaming;
    theDocumentRenaming = renaming ? renaming : &cancelling;
    return previous;
}
