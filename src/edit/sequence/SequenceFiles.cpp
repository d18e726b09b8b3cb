// The Sequence menu's import and export: sequences read from a project file
// with the figures they pose, and the current sequence written on its own.
#include "edit/sequence/EditSequence.h"

#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "app/FilePaths.h"
#include "dialogs/DocumentDialogs.h"
#include "formats/_3DSformat.h"
#include "foundation/Messages.h"
#include "model/Project.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ProjectFile.h"

#include <optional>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Gives the text after the last dot, lowered, or an empty string when the file name has none. A
// dot before the last slash belongs to a folder: "/a.b/tree" gives "", "/a.b/Tree.VQM" gives
// "vqm".
std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, so a byte above 127 goes through
    // unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Cuts the path before its last slash, so "/work/a.vqm" gives "/work". A bare file name gives ".",
// the current folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Moves the source's sequences into this project and returns how many were added, 0 when there
// were none or the user cancelled. The source stays the caller's to close, but its sequences are
// gone from it after the loop below.
int32_t EditSequence::ImportSequences(Project* source)
{
    if (!source || !project) return 0;
    int32_t available = 0;
    for (NamedItem* item = source->sequences.first; item; item = item->next) available++;
    if (available == 0) {
        ShowMessage("This file does not contain any Sequences.");
        return 0;
    }
    bool approveEach = false;
    if (available > 1) {
        const int answer =
            AskYesNoCancel("This file contains several Sequences.\n", "Do you want to approve the addition of each one?");
        // In these three-way questions 2 is Cancel and 1 is Yes; any other answer counts as No.
        if (answer == 2) return 0;
        approveEach = answer == 1;
    }
    // The figures the file's sequences pose, with the objects their bones carry.
    source->SetFigureMarks(0);
    source->SetObjectMarks(0);
    bool anyFigure = false;
    // Marks each figure that a sequence names and, through MarkFigureDependencies, what that
    // figure needs. A name with no figure in the source is passed over and does not lead to the
    // question below.
    for (NamedItem* item = source->sequences.first; item; item = item->next) {
        auto* s = static_cast<Sequence*>(item);
        auto* figure = static_cast<Figure*>(source->figures.Find(s->figureName.c_str()));
        if (!figure) continue;
        figure->tag = 1;
        MarkFigureDependencies(source, figure);
        anyFigure = true;
    }
    bool importFigures = false;
    if (anyFigure) {
        const int answer = AskYesNoCancel("The Sequence(s) in this file reference several Figures.\n",
                                          "Do you want to import these Figures as well?");
        // The last point where Cancel leaves both projects' sequences as they were; the loop below
        // starts taking them out of the source.
        if (answer == 2) return 0;
        importFigures = answer == 1;
    }

    std::vector<Sequence*> taken;
    // The pointers are copied first because the loop removes items from the list being walked, and
    // a removed or deleted item's next can no longer be followed.
    for (NamedItem* item = source->sequences.first; item; item = item->next) taken.push_back(static_cast<Sequence*>(item));
    auto* automatic = static_cast<Sequence*>(project->currentSequence);
    // Only a current sequence still flagged untouched is a candidate for removal once an import
    // has succeeded; otherwise the pointer is cleared and nothing is removed.
    if (automatic && !automatic->untouched) automatic = nullptr;
    std::vector<Sequence*> added;
    for (Sequence* s : taken) {
        // Once out of the source, the sequence belongs to this loop: every path must either delete
        // it or hand it to the project.
        source->RemoveSequence(s);
        if (approveEach && !AskYesNo("Do you want to add the Sequence:", s->GetName())) {
            delete s;
            continue;
        }
        // A clash is answered by replacing the sequence or by a new name;
        // a name still taken asks again, Cancel drops the sequence.
        bool dropped = false;
        while (NamedItem* existing = project->sequences.Find(s->GetName())) {
            if (AskYesNo("Replace existing Sequence with an imported one with same name?", s->GetName())) {
                auto* old = static_cast<Sequence*>(existing);
                // The editor and the automatic pointer let go of the old sequence before it is
                // deleted, or both would be left pointing at freed memory.
                if (old == sequence) SetSequence(nullptr);
                if (old == automatic) automatic = nullptr;
                project->RemoveSequence(old);
                delete old;
                // Looks the name up again; with the old sequence removed the loop normally ends
                // here.
                continue;
            }
            std::string name;
            std::optional<std::string> folder;
            if (RunSequenceDialog(project, s, &name, &folder) != 1) {
                dropped = true;
                break;
            }
            // An empty name keeps the present one, so the clash is found again and the user is
            // asked again.
            if (!name.empty()) s->SetName(name.c_str());
            if (folder) s->SetFolder(folder->c_str());
        }
        if (dropped || !project->AddSequence(s)) {
            delete s;
            continue;
        }
        added.push_back(s);
        project->modified = true;
    }
    // With the figures declined, the marks set above are cleared before the object and figure
    // imports run.
    if (!importFigures) {
        source->SetFigureMarks(0);
        source->SetObjectMarks(0);
    }
    project->ImportObjects(source);
    project->ImportFigures(source);
    if (importFigures) project->ImportGlobalMaterials(source);
    if (added.empty()) return 0;

    // The automatic sequence goes only after something was added, and is deleted only if the
    // project let it go. The editor drops it before the delete.
    if (automatic && automatic != added.front() && project->RemoveSequence(automatic)) {
        if (automatic == sequence) SetSequence(nullptr);
        delete automatic;
    }
    // References are resolved after the imports, so that newly arrived figures and objects can be
    // found.
    project->ResolveFigureReferences();
    project->ResolveSequenceReferences();
    int32_t missing = 0;
    // The counts are summed over all added sequences, so the offer to list what is missing comes
    // once.
    for (Sequence* s : added) {
        bool keepAsking = false;
        missing += s->ReportMissingReferences(&keepAsking);
    }
    if (missing > 0 && AskYesNo("There are missing objects.", "Do you want them listed?"))
        project->CountMissingItems(true);
    project->ResolveMaterials();
    // The editor moves to the first sequence added, in the order of the source file.
    SetSequence(added.front());
    return static_cast<int32_t>(added.size());
}

void EditSequence::ImportSequenceFile()
{
    if (!project) return;
    const std::string path =
        PickFile("Kestrix (*.vqm)|*.vqm", "vqm", PICK_OPEN, nullptr, GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return;
    // The picked path may still carry another extension, so it is checked again, without regard to
    // case.
    if (LowerExtension(path) != "vqm") {
        ShowMessage("Unknown file extension");
        return;
    }
    Project* source = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    if (!source) return;  // the reader said why
    SetImportDirectory(FolderOf(path).c_str());
    const int32_t added = ImportSequences(source);
    // The source is closed whatever the import returned. Sequences that were taken over have
    // already left it and are not closed with it.
    CloseProject(source);
    if (added > 0) redrawViews = redrawTrack = true;
}

void EditSequence::ExportSequenceFile()
{
    if (!sequence) return;
    const std::string path = PickFile("3D Studio (*.3ds)|*.3ds|Kestrix (*.vqm)|*.vqm", "vqm", PICK_SAVE, nullptr,
                                      GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return;
    // The path's extension picks the writer, not the filter chosen in the picker.
    const std::string extension = LowerExtension(path);
    bool written = false;
    if (extension == "vqm") {
        const int answer =
            AskYesNoCancel("Do you also want to export any Figures\n", "referenced by this Sequence?");
        // Cancel leaves before anything is written and before the folder is remembered.
        if (answer == 2) return;
        written = WriteSequenceFile(sequence, path.c_str(), answer == 1);
    } else if (extension == "3ds") {
        written = The3DSFormat().ExportSequence(path.c_str(), project, sequence);
    } else {
        ShowMessage(("Unknown file extension: \"" + extension + "\"").c_str());
        return;
    }
    if (!written) ShowMessage("Error writing file...");
    SetImportDirectory(FolderOf(path).c_str());
}
