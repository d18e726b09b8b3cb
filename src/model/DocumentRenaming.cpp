/*
 * Defines the program-wide renaming object that merging projects consults.
 */
#include "model/DocumentRenaming.h"

Installed<DocumentRenaming> theDocumentRenaming;
