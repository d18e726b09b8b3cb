// The object chunk: an object's folder, attributes, layers, materials,
// components and morph targets, and the hooks through which whole-project
// and partial files read and write objects.
#include "foundation/Attribute.h"
#include "model/ComRec.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/Project.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectKeywords.h"

#include "model/MorphTarget.h"

#include <memory>

namespace {

// The object reader's chunk loop, "{" and the name consumed.
void ReadObjectBody(Object* object, UnnamedMaterialList* unnamed)
{
    while (ReadIsGood()) {
        if (ComRec* component = ReadComponent(object, unnamed)) {
            object->AddComponent(component);
            continue;
        }
        if (!ReadIsGood()) break;
        int32_t kind = CurrentToken();
        if (kind == GPScan::EOF_SY) {
            ReadError(READ_ERROR_CLOSE_MISSING);
            break;
        }
        if (kind == GPScan::RBRACE_SY) {
            AdvanceToken();
            break;
        }
        if (kind != GPScan::IDENT_SY) {
            ReadError(READ_ERROR_UNEXPECTED_TOKEN);
            break;
        }
        switch (LookupKeyword()) {
        case KW_MATERIAL:
            AdvanceToken();
            if (Material* material = ReadMaterial(unnamed)) {
                // A material named in the file replaces one of its name.
                if (!unnamed->Contains(material)) object->AddMaterial(std::unique_ptr<Material>(material));
            }
            break;
        case KW_POINTS: ReadPointList(nullptr, 0); break;
        case KW_MORPHTARGET:
            AdvanceToken();
            ReadMorphTarget(object);
            break;
        default:
            if (!ReadDocumentKey(ProjectReader.keyword, object)) SkipChunk();
            break;
        }
    }
}

}  // namespace

void ReadObjectDocument(Project* project)
{
    AdvanceToken();
    std::unique_ptr<Object> object{ReadObject(project)};
    if (!object || !ReadIsGood()) return;
    // A name already taken is changed: no object of the file is left out.
    if (AddReadItem(project->objects, object.get(), "object")) object.release();
}

void WriteObjectDocument(EditableScreen* document) { WriteObject(static_cast<Object*>(document)); }

void MarkObjectDependencies(Project*, EditableScreen* document)
{
    auto* object = static_cast<Object*>(document);
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
        c->MarkTexturesUsed();
        c->MarkMaterialsUsed(true);
    }
}


bool ReadMorphTarget(Object* object)
{
    std::string name;
    bool named = false;
    bool read = ReadChunkBody([&](int32_t keyword) {
        if (keyword != KW_NAME) return false;
        AdvanceToken();
        named = ReadStringValue(&name) || named;
        return true;
    });
    // A target that a mesh's offsets made already stays as it is.
    if (read && named && !object->FindMorphTarget(name.c_str())) {
        std::unique_ptr<MorphTarget> target = object->NewMorphTarget();
        target->SetName(name.c_str());
        if (object->AddMorphTarget(target.get())) target.release();
    }
    return read;
}

namespace {

void WriteMorphTarget(const MorphTarget* target)
{
    OpenChunk(KW_MORPHTARGET);
    if (target->name.empty()) {
        EndLine();
    } else {
        WriteStringChunk(KW_NAME, target->name.c_str());
    }
    CloseChunkOnNewLine();
}

}  // namespace

bool ReadDocumentOpening(std::string* name)
{
    if (CurrentToken() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_OPEN_BRACE);
    AdvanceToken();
    *name = "Unnamed";
    if (CurrentToken() == GPScan::SCONST_SY) {
        *name = ProjectReader.stringText;
        AdvanceToken();
    } else if (CurrentToken() == GPScan::IDENT_SY) {
        // An unquoted name, even one that is a keyword.
        *name = ProjectReader.scanner->identText;
        AdvanceToken();
    }
    return true;
}

bool ReadDocumentKey(int32_t keyword, EditableScreen* document)
{
    switch (keyword) {
    case KW_ATTRIBUTE:
        AdvanceToken();
        if (Attribute* attribute = ReadAttribute()) {
            if (!document->attributes.Add(attribute)) delete attribute;
        }
        return true;
    case KW_LAYERS:
        AdvanceToken();
        if (LayerTable* table = ReadLayers()) document->SetLayerTable(std::unique_ptr<LayerTable>(table));
        return true;
    case KW_FOLDER: {
        AdvanceToken();
        std::string folder;
        if (ReadStringValue(&folder)) document->SetFolder(folder.c_str());
        return true;
    }
    default: return false;
    }
}

void WriteDocumentOpening(int32_t keyword, EditableScreen* document)
{
    OpenChunk(keyword);
    WriteSeparator();
    WriteQuotedString(document->GetName());
    if (document->GetFolder()[0]) WriteStringChunk(KW_FOLDER, document->GetFolder());
    WriteAttributes(document->attributes.First());
    WriteLayers(document->GetLayerTable());
}

Object* ReadObject(Project* project)
{
    std::string name;
    if (!ReadDocumentOpening(&name)) return nullptr;
    UnnamedMaterialList unnamed;
    // Out of memory part way frees the object (before the materials its
    // components may point at).
    auto made = std::make_unique<Object>(name.c_str());
    Object* object = made.get();
    Project* outer = ProjectBeingRead;
    ProjectBeingRead = project;
    ReadObjectBody(object, &unnamed);
    ProjectBeingRead = outer;
    // The list's materials and the ones mesh slots point at live until the
    // names are bound.
    unnamed.HoldAll();
    if (!unnamed.materials.empty()) NameUnnamedMaterials(object, &unnamed);
    object->ResolveMaterials(project);
    return made.release();
}

void WriteObject(Object* object)
{
    WriteDocumentOpening(KW_OBJECT, object);
    for (Material* m = object->container.materials; m; m = m->next) WriteMaterial(m);
    // Meshes are written in their base shape; the switch records no undo and
    // touches no menu, and the target in use comes back afterwards.
    MorphTarget* current = object->GetCurrentMorphTarget();
    if (current) object->SelectMorphTargetQuietly(nullptr);
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) WriteComponent(c);
    if (current) object->SelectMorphTargetQuietly(current);
    for (const MorphTarget* t = object->FirstMorphTarget(); t; t = t->NextTarget()) WriteMorphTarget(t);
    CloseChunkOnNewLine();
}
