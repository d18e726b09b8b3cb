// What a project holds: adding, naming, selecting and removing its documents,
// textures and sounds, passing renames on to the documents that refer to
// them by name, its global materials, and merging another project's marked
// items into it.
#include "model/Project.h"

#include "model/ProjectSound.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/DocumentRenaming.h"
#include "model/EditableScreen.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/ProjectTexture.h"
#include "model/SceneBackground.h"

#include <cerrno>
#include <cstring>

// Rows are picked by using the document kind itself as the index, as NewDocument, SelectDocument
// and ImportDocuments do, so their order must follow the SCREEN_ constants from objects to scenes.
// A row in the wrong place would give a figure the name pattern and title text of another kind.
const ProjectItemKind kProjectItemKinds[4] = {
    {"object%02d", kObjectMenuIdBase, "Object: ", 8, "Object"},
    {"figure%02d", kFigureMenuIdBase, "Figure: ", 8, "Figure"},
    {"sequence%02d", kSequenceMenuIdBase, "Sequence: ", 8, "Sequence"},
    {"scene%02d", kSceneMenuIdBase, "Scene: ", 9, "Scene"},
};

namespace {

// The cast is unchecked, so it may be used just on items from the four document lists; textures
// and sounds hang in chains of the same base type. Null stays null, which RemoveDocument relies on
// when a list has become empty.
EditableScreen* Document(NamedItem* item) { return static_cast<EditableScreen*>(item); }

// List and Current treat an unknown kind as a scene, so AddDocument, RenameDocument and
// RemoveDocument test the kind here before they change anything.
bool IsDocumentKind(int kind) { return kind >= SCREEN_OBJECT && kind <= SCREEN_SCENE; }

// Returns the project's own list by reference, so inserting and removing through it changes the
// project. Any kind outside the first three gives the scenes.
NameTree& List(Project& p, int kind)
{
    switch (kind) {
    case SCREEN_OBJECT: return p.objects;
    case SCREEN_FIGURE: return p.figures;
    case SCREEN_SEQUENCE: return p.sequences;
    default: return p.scenes;
    }
}

// A reference to the pointer itself, so that callers can assign the project's current document as
// well as read it.
EditableScreen*& Current(Project& p, int kind)
{
    switch (kind) {
    case SCREEN_OBJECT: return p.currentObject;
    case SCREEN_FIGURE: return p.currentFigure;
    case SCREEN_SEQUENCE: return p.currentSequence;
    default: return p.currentScene;
    }
}

// Calls f on every document of a chain.
template <class F>
void ForEach(NameTree& list, F f)
{
    // The next link is read after f returns, so f must not unlink or delete the document it is
    // given. The import loops do both, and therefore walk the chain themselves and fetch the next
    // item first.
    for (NamedItem* item = list.first; item; item = item->next) f(Document(item));
}

// Objects, figures, sequences and scenes, in that order.
template <class F>
void ForEachDocument(Project& p, F f)
{
    // Counting from one constant to the other works just as long as the four SCREEN_ values are
    // consecutive.
    for (int kind = SCREEN_OBJECT; kind <= SCREEN_SCENE; kind++) ForEach(List(p, kind), f);
}

// Lets materials look up textures by name without knowing the project. It holds a reference, so it
// must not outlive the project; ResolveTextures builds one on the stack for a single pass.
class ProjectTextures : public TextureLookup {
public:
    explicit ProjectTextures(const Project& p) : project(p) {}
    TextureObject* FindTexture(const char* name) const override { return project.FindTexture(name); }

private:
    const Project& project;
};

// The front surface must exist, while the back one is optional. The sum of both results tells
// ResolveTextures whether a global material's sample has to be drawn again.
int ResolveSurfaces(Material* m, const TextureLookup& lookup)
{
    int changed = m->front->ResolveTextures(lookup);
    if (m->back) changed += m->back->ResolveTextures(lookup);
    return changed;
}

bool SurfaceUsesTexture(const MaterialProperties& p, const TextureObject* texture)
{
    for (const TextureChannel& ch : p.channels) {
        if (!ch.inUse) continue;
        // The bump channel holds the texture's derived bump-map form.
        if (ch.texture == texture || (ch.texture && ch.texture->source == texture)) return true;
        // The name counts just while the channel has no texture bound. A channel already bound to
        // a different texture of the same name is not a use of this one.
        if (!ch.texture && ch.textureName == texture->name) return true;
    }
    return false;
}

// A material with the texture on both its front and its back still counts once, because the two
// tests are joined by a logical or.
bool UsesTexture(const Material* m, const TextureObject* texture)
{
    return SurfaceUsesTexture(*m->front, texture) || (m->back && SurfaceUsesTexture(*m->back, texture));
}

void Redraw()
{
    theMaterialDisplay->Redraw();
}

}  // namespace

// ---------------------------------------------------------------- documents

bool Project::AddDocument(int kind, EditableScreen* item)
{
    // On false the project has not taken the item and the caller must still dispose of it, as
    // NewDocument and the import do.
    if (!item || !IsDocumentKind(kind)) return false;
    NameTree& list = List(*this, kind);
    if (!list.Insert(item)) return false;
    // The name tree and the chain from list.first are kept separately: look-ups by name use the
    // first, all the loops here use the second. Inserting into the tree goes first because it can
    // be refused, and then the chain is still untouched.
    AppendToItemChain(list.first, static_cast<NamedItem*>(item));
    item->menuId = NextMenuId(kind);
    // The menus list the current project's items only.
    if (CurrentProject == this && item->menuId)
        ReportMenuFailure(theProjectMenuEntries->AppendItemMenuEntry(kind, item->GetName(), item->menuId));
    // The first document of a kind becomes the current one; later additions leave the choice
    // alone.
    EditableScreen*& current = Current(*this, kind);
    if (!current) current = item;

    // References are held by name and bound by look-up, so a new document can satisfy names that
    // were unresolved until now. The item's own references are bound first, then those of the
    // documents that may have been waiting for it.
    switch (kind) {
    case SCREEN_OBJECT:
        // This pass visits the new object as well, since it is already in the chain.
        ResolveObjectReferences();
        ResolveTextures();
        break;
    case SCREEN_FIGURE:
        item->ResolveObjectReferences(this);
        item->ResolveMaterials(this);
        ResolveTextures();
        ResolveFigureReferences();
        ResolveSequenceReferences();
        break;
    case SCREEN_SEQUENCE:
        item->ResolveFigureReferences(this);
        ResolveSequenceReferences();
        break;
    default:
        item->ResolveObjectReferences(this);
        item->ResolveFigureReferences(this);
        item->ResolveSequenceReferences(this);
        // Told last, when the scene's own references to objects, figures and sequences have been
        // looked up.
        theProjectDocuments->SceneAdded(this, item);
        break;
    }
    return true;
}

bool Project::RenameDocument(int kind, EditableScreen* item, const char* newName)
{
    NameTree& list = List(*this, kind);
    // Contains comes before any use of the item's fields, so a null or foreign item is turned away
    // without being read.
    if (!IsDocumentKind(kind) || !list.Contains(item)) return false;
    const char* text = newName ? newName : "";
    // An unchanged name is a success with nothing to do. A null new name was turned into an empty
    // string above.
    if (item->name == text) return true;
    // Copied now, because the rename below replaces the item's name while the referring documents
    // still have to be told the old one.
    std::string oldName = item->name;
    // If the list refuses the name, the function leaves before any reference has been changed.
    if (!list.Rename(item, text)) return false;

    // Passes the old and new name to one member function of the documents of one kind, so the
    // cases below just pair a referring kind with the right function.
    auto tell = [&](int listKind, void (EditableScreen::*rename)(Project*, const char*, const char*)) {
        ForEach(List(*this, listKind), [&](EditableScreen* d) { (d->*rename)(this, oldName.c_str(), text); });
    };
    // Objects are named by figures and scenes, figures by sequences and scenes, sequences by
    // scenes. The stored names are changed before the look-up pass, which would otherwise still
    // search for the old name. Nothing is told when a scene is renamed.
    switch (kind) {
    case SCREEN_OBJECT:
        tell(SCREEN_FIGURE, &EditableScreen::RenameObjectReference);
        tell(SCREEN_SCENE, &EditableScreen::RenameObjectReference);
        ResolveObjectReferences();
        break;
    case SCREEN_FIGURE:
        tell(SCREEN_SEQUENCE, &EditableScreen::RenameFigureReference);
        tell(SCREEN_SCENE, &EditableScreen::RenameFigureReference);
        ResolveFigureReferences();
        break;
    case SCREEN_SEQUENCE:
        tell(SCREEN_SCENE, &EditableScreen::RenameSequenceReference);
        ResolveSequenceReferences();
        break;
    default: break;
    }
    if (CurrentProject == this) ReportMenuFailure(theProjectMenuEntries->RenameItemMenuEntry(kind, text, item->menuId));
    return true;
}

EditableScreen* Project::NewDocument(int kind)
{
    // The kind is used as an index before anything checks it, so it must be one of the four
    // document kinds. For a figure the pattern is "figure%02d" and the numbering argument is 1.
    std::string itemName = List(*this, kind).UniqueNameFromFormat(kProjectItemKinds[kind].nameFormat, 1);
    EditableScreen* item = nullptr;
    // Objects are constructed here directly; the other kinds come from the document interface,
    // which may return null.
    if (kind == SCREEN_OBJECT) item = new Object(itemName.c_str());
    else item = theProjectDocuments->MakeDocument(kind, itemName.c_str());
    if (!item) return nullptr;
    // A refused document belongs to nobody else yet, so it is deleted here.
    if (!AddDocument(kind, item)) {
        delete item;
        return nullptr;
    }
    return item;
}

void Project::SelectDocument(int kind, EditableScreen* item)
{
    // Null or a document of another project clears the edited screen but leaves the project's
    // current document of that kind as it was.
    if (!item || !List(*this, kind).Contains(item)) {
        SetEditedScreen(nullptr);
        return;
    }
    bool shown = CurrentProject == this;
    // Menu checks are changed just when this project is the one whose items the menus show; null
    // is accepted because there may have been no current document.
    auto check = [&](EditableScreen* d, bool on) {
        if (!shown || !d) return;
        ReportMenuFailure(theProjectMenuEntries->CheckItemMenuEntry(kind, d->menuId, d->menuPosition, on));
    };
    EditableScreen*& current = Current(*this, kind);
    // The old entry is unchecked before the slot is overwritten, since afterwards there would be
    // no way to tell which one it was.
    check(current, false);
    current = item;
    SetEditedScreen(item);
    check(item, true);
    // The title is the kind's label followed by the name, so a figure called "arm" gives "Figure:
    // arm".
    theProjectFrame->SetFrameTitle((std::string(kProjectItemKinds[kind].statusText) + item->GetName()).c_str());
    if (kind == SCREEN_SEQUENCE || kind == SCREEN_SCENE) {
        item->RecomputeTracks();
        theProjectDocuments->DocumentSelected(kind, item);
    }
}

// Takes the document out of the project without deleting it. Ownership passes to the caller, which
// may delete it or, as ImportDocuments does, add it to another project.
bool Project::RemoveDocument(int kind, EditableScreen* item)
{
    NameTree& list = List(*this, kind);
    if (!IsDocumentKind(kind) || !list.Contains(item)) return false;
    // Both the name tree and the chain must let go of the item; leaving it in either would keep a
    // pointer that dangles once the caller deletes it.
    list.Remove(item);
    item->RemoveFromList(&list.first);
    EditableScreen*& current = Current(*this, kind);
    bool wasCurrent = current == item;
    // Falls back to the first remaining document, or to null when the list is now empty. This has
    // to follow the unlinking, or the item removed could be chosen again.
    if (wasCurrent) current = Document(list.first);
    // The caller may destroy the item at once: nothing may keep showing it.
    if (editedScreen == item) SetEditedScreen(nullptr);

    switch (kind) {
    case SCREEN_OBJECT:
        // The look-up runs again with the object already out of the list, and the dangling
        // references are dropped after that.
        ResolveObjectReferences();
        ForEachDocument(*this, [&](EditableScreen* d) { d->DropDanglingObjectReferences(this); });
        break;
    case SCREEN_FIGURE:
        ResolveFigureReferences();
        ForEach(sequences, [&](EditableScreen* d) { d->DropDanglingFigureReferences(this); });
        ForEach(scenes, [&](EditableScreen* d) { d->DropDanglingFigureReferences(this); });
        break;
    case SCREEN_SEQUENCE: ResolveSequenceReferences(); break;
    default:
        // The scene has left the chain, so a pass over all documents would no longer reach it; it
        // is resolved by itself before the notice goes out.
        item->ResolveObjectReferences(this);
        item->ResolveFigureReferences(this);
        item->ResolveSequenceReferences(this);
        // The current slot has already moved on to another scene, so whether this one was current
        // is passed from the value saved earlier.
        theProjectDocuments->SceneRemoved(this, item, wasCurrent);
        break;
    }
    if (CurrentProject == this) {
        // Single entries are taken out for figures, sequences and scenes; for objects the rebuild
        // that follows does the whole update.
        if (kind != SCREEN_OBJECT) ReportMenuFailure(theProjectMenuEntries->RemoveItemMenuEntry(kind, item->menuId));
        theProjectMenuEntries->RebuildItemMenu(kind, this);
    }
    return true;
}

// The pending flag is what AutosaveProjects looks for, so without it an import would not be
// autosaved.
void Project::AddedToProject()
{
    autosavePending = true;
    modified = true;
    fresh = false;
}

// Moves documents rather than copying them, and empties the source's list of this kind. With a
// marked A and an unmarked B in the source, A is moved, B is deleted, and the result is 1 if the
// list accepts A.
int Project::ImportDocuments(int kind, Project* source)
{
    if (!source || source == this) return 0;
    NameTree& list = List(*this, kind);
    int added = 0;
    auto add = [&](EditableScreen* item) {
        if (!AddDocument(kind, item)) {
            delete item;
            return;
        }
        AddedToProject();
        added++;
    };
    NamedItem* nextItem = nullptr;
    for (NamedItem* it = List(*source, kind).first; it; it = nextItem) {
        // Fetched before the item is removed, because unlinking or deleting it would make its link
        // useless.
        nextItem = it->next;
        EditableScreen* item = Document(it);
        // From here on the item belongs to this loop, so each way through must either add it or
        // delete it.
        source->RemoveDocument(kind, item);
        // The mark is the one set by SetObjectMarks, SetFigureMarks or SetSequenceMarks on the
        // source project.
        if (!item->tag) {
            delete item;
            continue;
        }
        EditableScreen* existing = Document(list.Find(item->GetName()));
        if (!existing) {
            add(item);
            continue;
        }
        std::string question = std::string("Replace existing ") + kProjectItemKinds[kind].kindWord +
                               " with an imported one with same name?";
        if (AskYesNo(question.c_str(), item->GetName())) {
            // Removed before it is deleted, so that references to the old document are dealt with
            // while it still exists, and before the new one is added, so that the name is free.
            RemoveDocument(kind, existing);
            delete existing;
            add(item);
            continue;
        }
        std::string newName;
        std::optional<std::string> folder;
        // Declining both the replacement and a new name discards the imported document; it is not
        // put back into the source.
        if (!theDocumentRenaming->AskNewName(kind, item, &newName, &folder)) {
            delete item;
            continue;
        }
        // An empty answer leaves the imported name as it is.
        if (!newName.empty()) item->SetName(newName.c_str());
        // An unset value means the folder was not changed. An empty string is a set value and is
        // passed on.
        if (folder) {
            item->SetFolder(folder->c_str());
            if (CurrentProject == this) theProjectMenuEntries->RebuildItemMenu(kind, this);
        }
        add(item);
    }
    return added;
}

bool Project::AddObject(EditableScreen* object) { return AddDocument(SCREEN_OBJECT, object); }
bool Project::AddFigure(EditableScreen* figure) { return AddDocument(SCREEN_FIGURE, figure); }
bool Project::AddSequence(EditableScreen* sequence) { return AddDocument(SCREEN_SEQUENCE, sequence); }
bool Project::AddScene(EditableScreen* scene) { return AddDocument(SCREEN_SCENE, scene); }

bool Project::RenameObject(EditableScreen* object, const char* newName)
{
    return RenameDocument(SCREEN_OBJECT, object, newName);
}
bool Project::RenameFigure(EditableScreen* figure, const char* newName)
{
    return RenameDocument(SCREEN_FIGURE, figure, newName);
}
bool Project::RenameSequence(EditableScreen* sequence, const char* newName)
{
    return RenameDocument(SCREEN_SEQUENCE, sequence, newName);
}
bool Project::RenameScene(EditableScreen* scene, const char* newName)
{
    return RenameDocument(SCREEN_SCENE, scene, newName);
}

// The downcast holds because NewDocument constructs an Object for this kind. A null result stays
// null.
Object* Project::NewObject() { return static_cast<Object*>(NewDocument(SCREEN_OBJECT)); }
EditableScreen* Project::NewFigure() { return NewDocument(SCREEN_FIGURE); }
EditableScreen* Project::NewSequence() { return NewDocument(SCREEN_SEQUENCE); }
EditableScreen* Project::NewScene() { return NewDocument(SCREEN_SCENE); }

void Project::SelectObject(EditableScreen* object) { SelectDocument(SCREEN_OBJECT, object); }
void Project::SelectFigure(EditableScreen* figure) { SelectDocument(SCREEN_FIGURE, figure); }
void Project::SelectSequence(EditableScreen* sequence) { SelectDocument(SCREEN_SEQUENCE, sequence); }
void Project::SelectScene(EditableScreen* scene) { SelectDocument(SCREEN_SCENE, scene); }

bool Project::RemoveObject(EditableScreen* object) { return RemoveDocument(SCREEN_OBJECT, object); }
bool Project::RemoveFigure(EditableScreen* figure) { return RemoveDocument(SCREEN_FIGURE, figure); }
bool Project::RemoveSequence(EditableScreen* sequence) { return RemoveDocument(SCREEN_SEQUENCE, sequence); }
bool Project::RemoveScene(EditableScreen* scene) { return RemoveDocument(SCREEN_SCENE, scene); }

namespace {

// Returns the number of items in the list, whatever the value, so clearing the marks of five
// objects also gives 5.
int SetMarks(NameTree& list, uint8_t value)
{
    int count = 0;
    for (NamedItem* item = list.first; item; item = item->next, count++) item->tag = value;
    return count;
}

}  // namespace

// Each marks the project it is called on: import reads the marks of the
// project it merges from, which is not the current one.
int Project::SetObjectMarks(uint8_t value) { return SetMarks(objects, value); }
int Project::SetFigureMarks(uint8_t value) { return SetMarks(figures, value); }
int Project::SetSequenceMarks(uint8_t value) { return SetMarks(sequences, value); }

int Project::ImportObjects(Project* source) { return ImportDocuments(SCREEN_OBJECT, source); }
int Project::ImportFigures(Project* source) { return ImportDocuments(SCREEN_FIGURE, source); }
int Project::ImportSequences(Project* source) { return ImportDocuments(SCREEN_SEQUENCE, source); }

EditableScreen* Project::FindObjectByMenuId(int32_t id) const
{
    // AddDocument treats id 0 as having no menu entry, so searching for 0 would find the first
    // object without one, if there is any.
    for (NamedItem* item = objects.first; item; item = item->next)
        if (Document(item)->menuId == id) return Document(item);
    return nullptr;
}

// Returns true when the name was already free or held by this same object, and false when the
// object had to be given another name.
bool Project::MakeObjectNameUnique(EditableScreen* object) const
{
    if (!object) return true;
    NamedItem* holder = objects.Find(object->GetName());
    if (!holder || holder == object) return true;
    // Trailing digits go, so that the number is replaced instead of growing: "arm07" becomes "arm"
    // and then the pattern "arm%02d".
    std::string stem = object->name;
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
    // A name made of digits alone, such as "123", leaves nothing to number.
    if (stem.empty()) stem = "object";
    // The stem is user text: a '%' in it must print as itself.
    std::string format;
    // A stem of "a%b" becomes "a%%b", and with the number field added the pattern is "a%%b%02d".
    for (char c : stem) format += c == '%' ? std::string("%%") : std::string(1, c);
    format += "%02d";
    object->SetName(objects.UniqueNameFromFormat(format.c_str(), 0).c_str());
    return false;
}

// ---------------------------------------------------------------- textures

TextureObject* Project::FindTexture(const char* textureName) const
{
    auto* texture = static_cast<ProjectTexture*>(textures.Find(textureName));
    // Null means either that no texture has this name or that its entry holds no texture data.
    return texture ? texture->texture.get() : nullptr;
}

bool Project::AddTexture(ProjectTexture* texture)
{
    // On false the caller keeps the texture and must dispose of it; ImportTextures deletes it.
    if (!texture || !textures.Insert(texture)) return false;
    AppendToItemChain(textures.first, static_cast<NamedItem*>(texture));
    textureCount++;
    // Materials may already name this texture without having found it, so the look-up is repeated
    // as soon as it is there.
    ResolveTextures();
    return true;
}

bool Project::RenameTexture(ProjectTexture* texture, const char* newName)
{
    if (!textures.Contains(texture)) return false;
    // A copy, because the rename below overwrites the text that the materials and backgrounds are
    // compared with.
    const std::string oldName = texture->name;
    if (!textures.Rename(texture, newName)) return false;
    // The list entry and the texture object carry separate names. SurfaceUsesTexture compares with
    // the object's, so the two must change together.
    if (texture->texture) texture->texture->SetName(newName);
    // Materials and backgrounds name their textures: every one that named the
    // old name follows, or it would lose its texture at the next look-up.
    auto renameIn = [&](MaterialProperties* surface) {
        // The back surface of a material may be missing.
        if (!surface) return;
        for (TextureChannel& ch : surface->channels)
            if (ch.inUse && ch.textureName == oldName) ch.textureName = newName;
    };
    auto renameMaterials = [&](Material* first) {
        for (Material* m = first; m; m = m->next) {
            renameIn(m->front.get());
            renameIn(m->back.get());
        }
    };
    renameMaterials(globalMaterials);
    ForEach(objects, [&](EditableScreen* d) { renameMaterials(d->GetMaterials()); });
    ForEach(figures, [&](EditableScreen* d) { renameMaterials(d->GetMaterials()); });
    // Scenes name a texture as the background's cube map. The pending flag makes the background
    // look it up again under the new name.
    ForEach(scenes, [&](EditableScreen* d) {
        if (SceneBackground* b = d->GetBackground(); b && b->cubeMapName == oldName) {
            b->cubeMapName = newName;
            b->cubeMapPending = true;
        }
    });
    // Runs after the names have been replaced, so that the look-up finds the texture under its new
    // name.
    ResolveTextures();
    return true;
}

// Unlinks the texture without deleting it; the caller becomes the owner.
bool Project::RemoveTexture(ProjectTexture* texture)
{
    if (!textures.Contains(texture)) return false;
    textures.Remove(texture);
    texture->RemoveFromList(&textures.first);
    // The look-up is repeated while the texture still exists but can no longer be found, before
    // the caller gets the chance to delete it.
    ResolveTextures();
    // A background holds its cube map by pointer until it looks it up again.
    ForEach(scenes, [](EditableScreen* d) {
        if (SceneBackground* b = d->GetBackground()) b->cubeMapPending = true;
    });
    textureCount--;
    return true;
}

int Project::ImportTextures(Project* source)
{
    if (!source || source == this) return 0;
    int added = 0;
    auto add = [&](ProjectTexture* texture) {
        if (!AddTexture(texture)) {
            delete texture;
            return;
        }
        AddedToProject();
        added++;
    };
    NamedItem* nextItem = nullptr;
    for (NamedItem* it = source->textures.first; it; it = nextItem) {
        nextItem = it->next;
        auto* texture = static_cast<ProjectTexture*>(it);
        // As with documents, the source gives up all its textures: those not moved here are
        // deleted.
        source->RemoveTexture(texture);
        if (!texture->mark) {
            delete texture;
            continue;
        }
        auto* existing = static_cast<ProjectTexture*>(textures.Find(texture->GetName()));
        if (!existing) {
            add(texture);
        } else if (AskYesNo("Replace existing Texture with an imported one with same name?", texture->GetName())) {
            RemoveTexture(existing);
            delete existing;
            add(texture);
        } else {
            // Declining the replacement drops the imported texture; unlike for documents, no other
            // name is asked for.
            delete texture;
        }
    }
    return added;
}

// Counts the materials of objects and figures, not the channels in them, and leaves out the global
// materials.
int Project::CountTextureUses(const TextureObject* texture)
{
    if (!texture) return 0;
    int count = 0;
    auto countIn = [&](EditableScreen* d) {
        for (Material* m = d->GetMaterials(); m; m = m->next) count += UsesTexture(m, texture);
    };
    ForEach(objects, countIn);
    ForEach(figures, countIn);
    return count;
}

int Project::CountTextureReferences(const TextureObject* texture)
{
    if (!texture) return 0;
    int count = CountTextureUses(texture);
    // A scene adds at most one, whether its cube map matches by pointer or by name. Two materials
    // and one background using the texture give 3.
    ForEach(scenes, [&](EditableScreen* d) {
        const SceneBackground* b = d->GetBackground();
        if (b && (b->cubeMapTexture == texture || (!b->cubeMapName.empty() && b->cubeMapName == texture->name)))
            count++;
    });
    return count;
}

// More than a count: the samples of the materials found are marked out of date. It includes the
// global materials, so the result can be higher than that of CountTextureUses.
int Project::CountMaterialsUsingTexture(const TextureObject* texture)
{
    if (!texture) return 0;
    int count = 0;
    auto mark = [&](Material* chain) {
        for (Material* m = chain; m; m = m->next) {
            if (!UsesTexture(m, texture)) continue;
            m->sampleOutOfDate = true;
            count++;
        }
    };
    mark(globalMaterials);
    ForEach(objects, [&](EditableScreen* d) { mark(d->GetMaterials()); });
    ForEach(figures, [&](EditableScreen* d) { mark(d->GetMaterials()); });
    return count;
}

void ClearTextureMarks()
{
    if (!CurrentProject) return;
    for (NamedItem* item = CurrentProject->textures.first; item; item = item->next)
        static_cast<ProjectTexture*>(item)->mark = false;
}

void LoadPendingTextures()
{
    if (!CurrentProject) return;
    for (NamedItem* item = CurrentProject->textures.first; item; item = item->next) {
        // An entry may hold no texture data, and then there is nothing to load.
        TextureObject* texture = static_cast<ProjectTexture*>(item)->texture.get();
        if (texture && texture->pendingFiles) texture->LoadPendingFiles();
    }
}

// ---------------------------------------------------------------- sounds

bool Project::AddSound(ProjectSound* sound)
{
    if (!sound || !sounds.Insert(sound)) return false;
    AppendToItemChain(sounds.first, static_cast<NamedItem*>(sound));
    soundCount++;
    // Also lets the project take its sample format from this sound if it has none yet.
    RebindSounds();
    return true;
}

void Project::SetSoundSpec(int32_t bits, int32_t channelCount, int32_t rate)
{
    // Rebuilding is skipped when nothing changes, since it would redo the sound track of all
    // scenes.
    if (bits == bitsPerSample && channelCount == channels && rate == sampleRate) return;
    bitsPerSample = bits;
    channels = channelCount;
    sampleRate = rate;
    ForEach(scenes, [](EditableScreen* scene) { theProjectDocuments->RebuildSceneSoundTrack(scene); });
}

bool Project::UpdateSoundSpec()
{
    // A channel count of 0 means that no format has been chosen. Once one is set, later sounds do
    // not alter it.
    if (channels != 0) return true;
    for (NamedItem* item = sounds.first; item; item = item->next) {
        const SoundSampleFormat sound = static_cast<ProjectSound*>(item)->GetSampleFormat();
        // Sounds with an incomplete format are passed over, so the first one in the chain with all
        // three values decides. If none has them, the format stays unset and the result is false.
        if (sound.bitsPerSample == 0 || sound.channels == 0 || sound.sampleRate == 0) continue;
        bitsPerSample = sound.bitsPerSample;
        channels = sound.channels;
        sampleRate = sound.sampleRate;
        ForEach(scenes, [](EditableScreen* scene) { theProjectDocuments->RebuildSceneSoundTrack(scene); });
        return true;
    }
    return false;
}

void Project::RebindSounds()
{
    // The format is settled first, so that the scenes are bound to their sounds with it in place.
    UpdateSoundSpec();
    ForEach(scenes, [](EditableScreen* scene) { theProjectDocuments->RebindSceneSounds(scene); });
}

// ---------------------------------------------------------------- materials

int Project::AddGlobalMaterial(Material* material)
{
    if (!material) return -1;
    // The list takes the material over; ImportGlobalMaterials hands it a released clone in the
    // same way.
    int position = AddMaterialToList(globalMaterials, material);
    // Documents refer to global materials by name, so they look them up again once the list has
    // changed.
    ResolveMaterials();
    Redraw();
    return position;
}

int Project::CountGlobalMaterials() const
{
    int count = 0;
    for (const Material* m = globalMaterials; m; m = m->next) count++;
    return count;
}

int Project::RenameGlobalMaterial(const char* oldName, const char* newName)
{
    if (!oldName || !newName) return 0;
    // Copies: the names may be the material's own text.
    std::string from = oldName, to = newName;
    if (Material* m = FindMaterialByName(globalMaterials, from.c_str())) m->SetName(to.c_str());
    // Starts at 1 for the rename itself, to which the objects and figures add their own results.
    // The 1 is there even if no global material had the old name.
    int result = 1;
    auto tell = [&](EditableScreen* d) { result += d->GlobalMaterialRenamed(this, from.c_str(), to.c_str()); };
    ForEach(objects, tell);
    ForEach(figures, tell);
    return result;
}

void Project::SelectClayMaterial()
{
    // The clay is drawn for the project on screen, whichever one asks.
    Project* shown = CurrentProject;
    // Null is passed when no project is shown or when it has no global material called "clay".
    SetModelingClayMaterial(shown ? FindMaterialByName(shown->globalMaterials, "clay") : nullptr);
}

void Project::FlagGlobalMaterialsInEditedScreen()
{
    // With a sequence or scene being edited, or nothing at all, the pointer is null and the loop
    // below clears the flag on all global materials instead of leaving old values.
    EditableScreen* edited = editedScreen;
    if (edited && edited->GetScreenKind() != SCREEN_OBJECT && edited->GetScreenKind() != SCREEN_FIGURE)
        edited = nullptr;
    for (Material* m = globalMaterials; m; m = m->next)
        m->inModel = edited && edited->FindMaterial(m->name.c_str()) != nullptr;
}

int Project::SetMaterialMarks(bool value)
{
    // The global materials are always cleared, whatever the value; the value itself goes to the
    // materials of objects and figures.
    for (Material* m = globalMaterials; m; m = m->next) m->mark = false;
    int count = 0;
    auto markAll = [&](EditableScreen* d) {
        for (Material* m = d->GetMaterials(); m; m = m->next, count++) m->mark = value;
    };
    ForEach(objects, markAll);
    ForEach(figures, markAll);
    // The default material gets the mark too but is not part of the returned count.
    if (theDefaultMaterials)
        if (Material* standard = theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT)) standard->mark = value;
    return count;
}

// Works on clones, so the source keeps its materials, unlike the imports of documents and
// textures.
int Project::ImportGlobalMaterials(Project* source)
{
    if (!source || source == this) return 0;
    int added = 0;
    for (Material* m = source->globalMaterials; m; m = m->next) {
        if (!m->mark) continue;
        if (FindMaterialByName(globalMaterials, m->name.c_str())) {
            // Answering no ends the whole import and not just this material; those added before it
            // stay and are counted.
            if (!AskYesNo("Replace existing global Material with an imported one with same name?", m->name.c_str()))
                return added;
            RemoveMaterialFromList(globalMaterials, m->name.c_str());
            ResolveMaterials();
        }
        AddMaterialToList(globalMaterials, m->Clone().release());
        ResolveMaterials();
        Redraw();
        AddedToProject();
        added++;
    }
    return added;
}

namespace {

// The mode is an EDITOR_ value, not one of the SCREEN_ kinds. Modes other than object and figure
// have no document here.
EditableScreen* EditedDocument(Project& p, int32_t mode)
{
    if (mode == EDITOR_OBJECT) return p.currentObject;
    if (mode == EDITOR_FIGURE) return p.currentFigure;
    return nullptr;
}

}  // namespace

// The material is taken over in every case: when there is no document to receive it, it is
// destroyed on return and the result is -1.
int32_t Project::AddEditedScreenMaterial(std::unique_ptr<Material> material, int32_t mode)
{
    EditableScreen* document = EditedDocument(*this, mode);
    if (!document || !material) return -1;
    int32_t position = document->AddMaterial(std::move(material));
    ResolveMaterials();
    Redraw();
    return position;
}

// Compares pointers, not names, so a copy of the same material is not found and gives -1.
int32_t Project::FindEditedScreenMaterialIndex(const Material* material, int32_t mode)
{
    EditableScreen* document = EditedDocument(*this, mode);
    if (!document || !material) return -1;
    int32_t index = 0;
    for (Material* m = document->GetMaterials(); m; m = m->next, index++)
        if (m == material) return index;
    return -1;
}

int32_t Project::RenameEditedScreenMaterial(const char* oldName, const char* newName, int32_t mode)
{
    EditableScreen* document = EditedDocument(*this, mode);
    return document ? document->RenameMaterial(oldName, newName) : 0;
}

int32_t Project::UpdateEditedScreenMaterial(Material* material, int32_t mode)
{
    if (mode == EDITOR_OBJECT && currentObject) {
        bool ask = false;
        // The change counter moves and the display is redrawn just when the object really uses the
        // material.
        int32_t users = currentObject->CountMaterialReferences(material, &ask);
        if (users > 0) {
            currentObject->changeCounter++;
            Redraw();
        }
        return users;
    }
    if (mode == EDITOR_FIGURE && currentFigure) {
        currentFigure->ResolveMaterials(this);
        Redraw();
    }
    // The figure case ends here too, so 0 does not mean that nothing was redrawn.
    return 0;
}

// ---------------------------------------------------------------- every document

void Project::ResolveMaterials()
{
    ForEachDocument(*this, [&](EditableScreen* d) { d->ResolveMaterials(this); });
    // The clay is held by pointer and found by name, so it is chosen again whenever the materials
    // may have changed.
    SelectClayMaterial();
}

void Project::ResolveObjectReferences()
{
    ForEachDocument(*this, [&](EditableScreen* d) { d->ResolveObjectReferences(this); });
}

void Project::ResolveFigureReferences()
{
    ForEachDocument(*this, [&](EditableScreen* d) { d->ResolveFigureReferences(this); });
}

void Project::ResolveSequenceReferences()
{
    ForEachDocument(*this, [&](EditableScreen* d) { d->ResolveSequenceReferences(this); });
}

void Project::ResolveTextures()
{
    // Just global materials get their sample marked when a texture changed; for those of objects
    // and figures the result is not used.
    ProjectTextures lookup(*this);
    for (Material* m = globalMaterials; m; m = m->next)
        if (ResolveSurfaces(m, lookup) > 0) m->sampleOutOfDate = true;
    auto resolve = [&](EditableScreen* d) {
        for (Material* m = d->GetMaterials(); m; m = m->next) ResolveSurfaces(m, lookup);
    };
    ForEach(objects, resolve);
    ForEach(figures, resolve);
}

int Project::ReportMissingReferences()
{
    // One flag is shared by all documents, so what one of them leaves in it carries over to the
    // next.
    bool keepAsking = true;
    int count = 0;
    ForEachDocument(*this, [&](EditableScreen* d) { count += d->ReportMissingReferences(&keepAsking); });
    return count;
}

int Project::CountMissingItems(bool list)
{
    // The same pass as ReportMissingReferences, except that the caller sets how the flag starts;
    // with false it begins switched off.
    bool keepAsking = list;
    int count = 0;
    ForEachDocument(*this, [&](EditableScreen* d) { count += d->ReportMissingReferences(&keepAsking); });
    return count;
}

int Project::CountReferences(NamedItem* referenced, bool* ask)
{
    int count = 0;
    ForEachDocument(*this, [&](EditableScreen* d) { count += d->CountObjectReferences(referenced, ask); });
    return count;
}

int Project::CountMaterialReferences(Material* material, bool* ask)
{
    int count = 0;
    ForEachDocument(*this, [&](EditableScreen* d) { count += d->CountMaterialReferences(material, ask); });
    return count;
}

void Project::UpdateUsedLayers()
{
    // Covers the four current documents and not the whole lists. Any of them may be null.
    for (EditableScreen* d : {currentObject, currentFigure, currentSequence, currentScene})
        if (d) d->UpdateUsedLayers();
}

void Project::ApplyLayerFlags()
{
    for (EditableScreen* d : {currentObject, currentFigure, currentSequence, currentScene})
        if (d) d->ApplyLayerTable();
}

namespace {

// The defaults let a notice without a subject or names be sent with two arguments; the result is
// whatever the document interface returns.
int Tell(EditableScreen* d, int notice, EditableScreen* subject = nullptr, const char* a = nullptr,
         const char* b = nullptr)
{
    return theProjectDocuments->TellDocument(d, notice, subject, a, b);
}

}  // namespace

void Project::ResolveElementTargets()
{
    ForEach(scenes, [](EditableScreen* d) { Tell(d, NOTICE_RESOLVE_ELEMENT_TARGETS); });
}

void Project::UpdateIKChains()
{
    // Objects are left out; the notice goes to figures, sequences and scenes in that order.
    for (NameTree* list : {&figures, &sequences, &scenes})
        ForEach(*list, [](EditableScreen* d) { Tell(d, NOTICE_UPDATE_IK_CHAINS); });
}

void Project::RenameBoneReferences(EditableScreen* figure, const char* oldName, const char* newName)
{
    // The figure goes along with the names, because two figures may have bones of the same name.
    ForEach(scenes, [&](EditableScreen* d) { Tell(d, NOTICE_BONE_RENAMED, figure, oldName, newName); });
}

void Project::RenameMorphTargetReferences(EditableScreen* object, const char* oldName, const char* newName)
{
    for (NameTree* list : {&figures, &scenes})
        ForEach(*list, [&](EditableScreen* d) { Tell(d, NOTICE_MORPH_TARGET_RENAMED, object, oldName, newName); });
}

// Each figure has its change counter raised and counts as 1, whether or not it uses the object;
// scenes add what they answer. Three figures and two scenes answering 0 and 2 give 5.
int Project::MorphTargetsChanged(EditableScreen* object, const char* targetName)
{
    int count = 0;
    ForEach(figures, [&](EditableScreen* d) {
        d->changeCounter++;
        count++;
    });
    ForEach(scenes, [&](EditableScreen* d) { count += Tell(d, NOTICE_MORPH_TARGETS_CHANGED, object, targetName); });
    return count;
}

void Project::RefreshObjectMaterialSamples()
{
    // Covers the materials of objects alone, and of those just the ones flagged, for example by
    // CountMaterialsUsingTexture.
    ForEach(objects, [](EditableScreen* d) {
        for (Material* m = d->GetMaterials(); m; m = m->next)
            if (m->sampleOutOfDate) theMaterialDisplay->RenderSample(m);
    });
}
