// The project and object types of the language: the function `project`, the
// members and functions of `project` (the current documents, marks,
// textures, directories, global materials, document lists, render images)
// and of `object` (name, selection, mark, shapes, own materials, user
// attributes, layers), and the directory and image constants. Project
// functions work on the project the run was bound to; object functions need
// object mode. Every handle given out is guarded.
#include "script/ScriptBuiltins.h"

#include "app/Settings.h"
#include "draw/Material.h"
#include "edit/base/EditKx.h"
#include "foundation/LayerTable.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "script/ScriptExpr.h"
#include "script/ScriptMaterialBindings.h"
#include "script/ScriptModelAccess.h"
#include "script/ScriptObject.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Each value is handed to AddMemberFunction at installation and comes back as the index
// ProjectMarkInvoke switches on, so one callback serves the five functions. An entry added here
// needs a case there and a line in InstallObjectTypes.
enum ProjectMarkFunction : int32_t {
    PROJECT_MARK_MATERIALS = 1,
    PROJECT_MARK_OBJECTS,
    PROJECT_MARK_FIGURES,
    PROJECT_MARK_SEQUENCES,
    PROJECT_MARK_SCENES,
};
enum ProjectTextureFunction : int32_t {
    PROJECT_NEW_TEXTURE = 1,
    PROJECT_NEW_CUBE_MAP_TEXTURE,
    PROJECT_LOOKUP_TEXTURE,
    PROJECT_GET_TEXTURE,
    PROJECT_GET_NUM_TEXTURES,
    PROJECT_GET_TEXTURE_INDEX,
};
enum ProjectNameFunction : int32_t {
    PROJECT_GET_DIRECTORY = 1,
    PROJECT_GET_NAME,
    PROJECT_GET_FILE_NAME,
};
// ListResultType and ProjectListInvoke both switch on these. An entry that gives a handle needs a
// case in each: without one in ListResultType the function would be declared as giving an int.
enum ProjectListFunction : int32_t {
    PROJECT_NEW_MATERIAL = 1,
    PROJECT_GET_NUM_MATERIALS,
    PROJECT_GET_MATERIAL,
    PROJECT_GET_NUM_OBJECTS,
    PROJECT_GET_OBJECT,
    PROJECT_GET_NUM_FIGURES,
    PROJECT_GET_FIGURE,
    PROJECT_GET_NUM_SEQUENCES,
    PROJECT_GET_SEQUENCE,
    PROJECT_GET_NUM_SCENES,
    PROJECT_GET_SCENE,
    PROJECT_GET_IMAGE,
};
// OBJECT_NAME and OBJECT_SELECTED are both 1 without clashing, because the name has its own pair
// of callbacks, which ignore the index. Selected and Marked share one pair and are told apart by 1
// and 2.
enum ObjectMember : int32_t { OBJECT_NAME = 1, OBJECT_SELECTED = 1, OBJECT_MARKED = 2 };
enum ObjectFunction : int32_t {
    OBJECT_GET_SHAPES = 0,
    OBJECT_NEW_MATERIAL,
    OBJECT_GET_NUM_MATERIALS,
    OBJECT_GET_MATERIAL,
    OBJECT_LOOKUP_MATERIAL,
    OBJECT_LOOKUP_SHAPE,
    OBJECT_GET_NUM_ATTRIBUTES,
    OBJECT_GET_ATTRIBUTE,
    OBJECT_LOOKUP_ATTRIBUTE,
    OBJECT_IS_LAYER_VISIBLE,
    OBJECT_IS_LAYER_LOCKED,
    OBJECT_SHOW_LAYER,
    OBJECT_LOCK_LAYER,
    OBJECT_NEW_ATTRIBUTE,
};
// Scripts see these numbers as the DIRECTORY_ constants, running from 3000 to 3004.
// DirectorySetting turns them back into a folder; 0, which stands in for a missing argument,
// matches none of them.
enum DirectoryConstant : int32_t {
    PROJECT_DIRECTORY_PROJECT = 3000,
    PROJECT_DIRECTORY_TEXTURE,
    PROJECT_DIRECTORY_IMPORT,
    PROJECT_DIRECTORY_IMAGE,
    PROJECT_DIRECTORY_SCRIPT,
};
// The values are slot numbers plus one: IMAGE_DEPTH is 3 and means renderedImages[2]. That leaves
// 0 free for "no image", so the three must stay consecutive and start at 1.
enum ImageConstant : int32_t { PROJECT_IMAGE_COLOR = 1, PROJECT_IMAGE_ALPHA = 2, PROJECT_IMAGE_DEPTH = 3 };

const char* const kGetShapesText = "object.GetShapes()";
const char* const kObjectFunctionsText = "object.functions()";

// A float goes through ScriptFloatToInt; a value of any other type is read with Int() as it
// stands, with no check of its type here.
int32_t ObjInt(const ScriptValue& v) { return v.type == ST_FLOAT ? ScriptFloatToInt(v.Float()) : v.Int(); }
const char* ObjText(const ScriptValue* arguments, int32_t argumentCount)
{
    // One null test in the callers covers a missing argument, an argument of another type and a
    // string value without text. The pointer is the one String() gives, not a copy, so it is to be
    // used while the argument lives.
    return argumentCount > 0 && arguments[0].type == ST_STRING ? arguments[0].String() : nullptr;
}

// The item at a position (0-based) of a name tree's insertion-order chain;
// null for a negative position or one past the end.
NamedItem* ObjItemAt(const NameTree& list, int32_t position)
{
    if (position < 0) return nullptr;
    // The comparison comes before the decrement: for position 2 the items are tested with 2, 1 and
    // 0, and the third one is returned.
    for (NamedItem* item = list.first; item; item = item->next)
        if (position-- == 0) return item;
    return nullptr;
}

int32_t ObjCountItems(const NameTree& list)
{
    // The count is taken by walking the same chain as ObjItemAt, so a count of n means positions 0
    // to n - 1 are valid. Both walks are linear, which makes a script loop over all positions
    // quadratic.
    int32_t count = 0;
    for (const NamedItem* item = list.first; item; item = item->next) ++count;
    return count;
}

// The document a handle holds: the class whose destructor forgets it.
void SetDocumentHandle(ScriptValue* value, int32_t type, EditableScreen* document)
{
    // ObjectOperand reads the handle back as an EditableScreen, so the pointer has to go in as
    // one; a pointer to a derived class could have another address. A null document still leaves a
    // value of the right type, holding null.
    ScriptZeroValue(value, type);
    value->SetHandle(type, document);
}

// ---- project () ----------------------------------------------------------------

class ProjectFun : public SCFunction {
public:
    explicit ProjectFun(SCExpr* callee) : SCFunction(ST_PROJECT, callee) {}
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        ScriptZeroValue(value, ST_PROJECT);
        // The error does not end the evaluation: the handle is still set, to null, so whatever
        // reads the value finds the project type it expects.
        if (!script->project) ScriptInternalError(script, "no curent project in ProjectFun::Eval()");
        value->SetHandle(ST_PROJECT, script->project);
    }
};

SCExpr* NewProjectFun(SCExpr* callee, int, SCExpr** arguments, int32_t)
{
    // The function takes no arguments, but the list is owned here once the call is built. Each
    // expression is deleted and its slot cleared, so that nobody holding the array deletes it
    // again; the list ends at the first null.
    for (SCExpr** e = arguments; e && *e; ++e) {
        delete *e;
        *e = nullptr;
    }
    return new ProjectFun(callee);
}

const InternalFunctionOps kProjectOps{NewProjectFun, nullptr};

// ---- project members -----------------------------------------------------------

void CurObjectEval(SCExpr*, ScriptObject* script, ScriptValue* value, int32_t)
{
    // The document is read from the project at each evaluation, not from the script's own
    // currentObject, which was taken when the run was bound. A script therefore sees a change of
    // the current object during its run.
    SetDocumentHandle(value, ST_OBJECT, script->project ? script->project->currentObject : nullptr);
}
void CurFigureEval(SCExpr*, ScriptObject* script, ScriptValue* value, int32_t)
{
    SetDocumentHandle(value, ST_FIGURE, script->project ? script->project->currentFigure : nullptr);
}
void CurSequenceEval(SCExpr*, ScriptObject* script, ScriptValue* value, int32_t)
{
    SetDocumentHandle(value, ST_SEQUENCE, script->project ? script->project->currentSequence : nullptr);
}
void CurSceneEval(SCExpr*, ScriptObject* script, ScriptValue* value, int32_t)
{
    SetDocumentHandle(value, ST_SCENE, script->project ? script->project->currentScene : nullptr);
}

// ---- project functions ---------------------------------------------------------

int32_t MarkItems(NameTree& list, bool on)
{
    int32_t count = 0;
    // The count is of the items visited, not of those whose mark changed: with three figures of
    // which one was already marked, marking gives 3.
    for (NamedItem* item = list.first; item; item = item->next, ++count) item->tag = on ? 1 : 0;
    return count;
}

void ProjectMarkInvoke(SCExpr*, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                       int32_t argumentCount)
{
    // The value gets its type and a 0 before the first early return, so a script without a project
    // still receives an int, as declared.
    ScriptZeroValue(value, ST_INT);
    Project* project = script->project;
    if (!project) return;
    // A missing argument counts as 0 and clears the marks.
    const bool on = argumentCount > 0 && ObjInt(arguments[0]) != 0;
    // Figures, sequences and scenes are marked in the program's current
    // project, the one the user sees.
    Project* shown = CurrentProject;
    switch (index) {
    case PROJECT_MARK_MATERIALS: value->SetInt(project->SetMaterialMarks(on)); break;
    case PROJECT_MARK_OBJECTS: value->SetInt(project->SetObjectMarks(on ? 1 : 0)); break;
    case PROJECT_MARK_FIGURES: value->SetInt(shown ? MarkItems(shown->figures, on) : 0); break;
    case PROJECT_MARK_SEQUENCES: value->SetInt(shown ? MarkItems(shown->sequences, on) : 0); break;
    case PROJECT_MARK_SCENES: value->SetInt(shown ? MarkItems(shown->scenes, on) : 0); break;
    default: break;
    }
}

void ProjectTextureInvoke(SCExpr*, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                          int32_t index, int32_t argumentCount)
{
    // These two are the functions declared with ST_INT in InstallObjectTypes; the others give a
    // texture. The test must agree with those declarations, since the value is typed from it
    // before anything can return.
    const bool givesInt = index == PROJECT_GET_NUM_TEXTURES || index == PROJECT_GET_TEXTURE_INDEX;
    ScriptZeroValue(value, givesInt ? ST_INT : ST_TEXTURE);
    Project* project = script->project;
    if (!project) return;
    const char* name = ObjText(arguments, argumentCount);
    TextureObject* texture = nullptr;
    switch (index) {
    case PROJECT_NEW_TEXTURE:
    case PROJECT_NEW_CUBE_MAP_TEXTURE:
        // A missing name is passed on as an empty one, unlike NewMaterial, which refuses it. The
        // last argument chooses between the plain texture and the cube map.
        texture = ScriptAddProjectTexture(project, name ? name : "", index == PROJECT_NEW_CUBE_MAP_TEXTURE);
        break;
    case PROJECT_LOOKUP_TEXTURE: texture = name ? project->FindTexture(name) : nullptr; break;
    case PROJECT_GET_TEXTURE: {
        // A missing argument becomes -1 and gives a null texture, as does a negative position.
        // GetObject and the other document lists treat a negative position as the first item
        // instead.
        NamedItem* item = ObjItemAt(project->textures, argumentCount > 0 ? ObjInt(arguments[0]) : -1);
        texture = item ? static_cast<ProjectTexture*>(item)->texture.get() : nullptr;
        break;
    }
    // The int cases return here instead of breaking, because the code after the switch stores a
    // texture handle in the value.
    case PROJECT_GET_NUM_TEXTURES: value->SetInt(ObjCountItems(project->textures)); return;
    case PROJECT_GET_TEXTURE_INDEX: {
        const auto* wanted = argumentCount > 0 && arguments[0].type == ST_TEXTURE
                                 ? static_cast<const TextureObject*>(arguments[0].Handle())
                                 : nullptr;
        int32_t position = 0;
        // The "not found" answer is stored first, so a null texture and one that is not in this
        // project both give -1.
        value->SetInt(-1);
        if (!wanted) return;
        for (NamedItem* item = project->textures.first; item; item = item->next, ++position) {
            // Textures are compared by address, not by name. The position follows the same chain
            // as GetTexture: a texture found third gives 2, and GetTexture(2) returns it.
            if (static_cast<ProjectTexture*>(item)->texture.get() != wanted) continue;
            value->SetInt(position);
            return;
        }
        return;
    }
    default: return;
    }
    // New, looked-up and indexed textures all end here. A failed lookup arrives as null and is
    // stored as a null handle, which the script can test.
    value->SetHandle(ST_TEXTURE, texture);
}

// The result points into theSettings and is not a copy; null means the number is no directory
// constant. Import reads the current folder where the other four read the configured one, which is
// why only import needs a fallback when it is empty.
const std::string* DirectorySetting(int32_t which)
{
    switch (which) {
    case PROJECT_DIRECTORY_PROJECT: return &theSettings.working.configured;
    case PROJECT_DIRECTORY_TEXTURE: return &theSettings.texture.configured;
    case PROJECT_DIRECTORY_IMPORT: return &theSettings.import.current;
    case PROJECT_DIRECTORY_IMAGE: return &theSettings.image.configured;
    case PROJECT_DIRECTORY_SCRIPT: return &theSettings.script.configured;
    default: return nullptr;
    }
}

void ProjectNameInvoke(SCExpr*, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                       int32_t argumentCount)
{
    // An empty string is the answer for every early return: no project, or an index that is not
    // handled.
    ScriptStringValue(value, "");
    Project* project = script->project;
    if (!project) return;
    std::string text;
    switch (index) {
    case PROJECT_GET_DIRECTORY: {
        const int32_t which = argumentCount > 0 ? ObjInt(arguments[0]) : 0;
        // A number outside the directory constants leaves the text empty and reports no error.
        if (const std::string* folder = DirectorySetting(which)) text = *folder;
        // The import folder the pickers start in is the working folder
        // until one was chosen.
        if (which == PROJECT_DIRECTORY_IMPORT && text.empty()) text = ".";
        break;
    }
    case PROJECT_GET_NAME: text = project->name; break;
    case PROJECT_GET_FILE_NAME: text = project->path; break;
    default: return;
    }
    // The value already holds the empty string from the start of the function, so it is released
    // before being filled again.
    value->Release();
    ScriptStringValue(value, text.c_str());
}

int32_t ListResultType(int32_t index)
{
    // The result is used twice: InstallObjectTypes declares each function with it, and
    // ProjectListInvoke types the value with it. Sharing it keeps the type the compiler checks
    // equal to the type the run delivers.
    switch (index) {
    case PROJECT_NEW_MATERIAL:
    case PROJECT_GET_MATERIAL: return ST_MATERIAL;
    case PROJECT_GET_OBJECT: return ST_OBJECT;
    case PROJECT_GET_FIGURE: return ST_FIGURE;
    case PROJECT_GET_SEQUENCE: return ST_SEQUENCE;
    case PROJECT_GET_SCENE: return ST_SCENE;
    case PROJECT_GET_IMAGE: return ST_IMAGE;
    default: return ST_INT;
    }
}

// The first document whose position is at least `position`: a negative one
// gives the first, one past the end null.
EditableScreen* DocumentFrom(const NameTree& list, int32_t position)
{
    // Only the lower end is clamped: GetObject(-3) gives the first object, and with four objects
    // GetObject(4) gives null. A script's loop can therefore end on null but cannot count down to
    // it.
    return static_cast<EditableScreen*>(ObjItemAt(list, position < 0 ? 0 : position));
}

// The default material's name is reserved: both NewMaterial functions refuse it, as they refuse a
// null name, and return a null material.
bool IsUsableMaterialName(const char* name) { return name && std::strcmp(name, kDefaultMaterialName) != 0; }

void ProjectListInvoke(SCExpr*, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                       int32_t argumentCount)
{
    const int32_t type = ListResultType(index);
    ScriptZeroValue(value, type);
    Project* project = script->project;
    if (!project) return;
    // A missing argument means position 0, so the list functions then give the first item.
    const int32_t position = argumentCount > 0 ? ObjInt(arguments[0]) : 0;
    switch (index) {
    case PROJECT_NEW_MATERIAL: {
        const char* name = ObjText(arguments, argumentCount);
        // A name already in use gives null, not the existing material; a script that wants that
        // one has to find it through GetMaterial. The test comes before the allocation, so a
        // refused call creates nothing and leaves the project unmodified.
        if (!IsUsableMaterialName(name) || FindMaterialByName(project->globalMaterials, name)) {
            value->SetHandle(ST_MATERIAL, nullptr);
            return;
        }
        // The project takes the material over in the next call and nothing here deletes it. The
        // pointer is kept only to fill the handle.
        auto* material = new Material(name);
        project->AddGlobalMaterial(material);
        ScriptSetObjectModified(script);
        value->SetHandle(ST_MATERIAL, material);
        return;
    }
    case PROJECT_GET_NUM_MATERIALS: value->SetInt(project->CountGlobalMaterials()); return;
    case PROJECT_GET_MATERIAL: {
        Material* m = project->globalMaterials;
        // Position 2 advances twice from the head and stops on the third material; the test of m
        // ends the walk with null when the list is shorter.
        for (int32_t i = 0; m && i < position; ++i) m = m->next;
        // A negative position leaves the loop above at the head of the list, so it has to be
        // turned into null here.
        value->SetHandle(ST_MATERIAL, position < 0 ? nullptr : m);
        return;
    }
    case PROJECT_GET_NUM_OBJECTS: value->SetInt(ObjCountItems(project->objects)); return;
    case PROJECT_GET_NUM_FIGURES: value->SetInt(ObjCountItems(project->figures)); return;
    case PROJECT_GET_NUM_SEQUENCES: value->SetInt(ObjCountItems(project->sequences)); return;
    case PROJECT_GET_NUM_SCENES: value->SetInt(ObjCountItems(project->scenes)); return;
    case PROJECT_GET_OBJECT: SetDocumentHandle(value, type, DocumentFrom(project->objects, position)); return;
    case PROJECT_GET_FIGURE: SetDocumentHandle(value, type, DocumentFrom(project->figures, position)); return;
    case PROJECT_GET_SEQUENCE: SetDocumentHandle(value, type, DocumentFrom(project->sequences, position)); return;
    case PROJECT_GET_SCENE: SetDocumentHandle(value, type, DocumentFrom(project->scenes, position)); return;
    // Other than the handle types, an image travels as a number. IMAGE_ALPHA, 2, looks at
    // renderedImages[1] and gives 2 if that slot is filled; an empty slot or a number outside 1 to
    // 3 leaves the 0 set at the top.
    case PROJECT_GET_IMAGE:
        // An image value names one of the run's render-image slots, 0 none.
        if (position >= PROJECT_IMAGE_COLOR && position <= PROJECT_IMAGE_DEPTH && script->renderedImages[position - PROJECT_IMAGE_COLOR])
            value->SetInt(position);
        return;
    default: return;
    }
}

// ---- object members ------------------------------------------------------------

// The object the operand holds; null (with the internal error for a value
// that is no object) otherwise, and for a null or ended object.
Object* ObjectOperand(SCExpr* object, ScriptObject* script, const char* what, bool* isObject = nullptr)
{
    // The flag separates the two reasons for a null result: it stays false when the operand was no
    // object value, and becomes true when it was one whose object is null or gone.
    if (isObject) *isObject = false;
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool objectValue = v.type == ST_OBJECT;
    // The pointer is taken out before v is released, and the type is tested first because Handle()
    // of another type would not be a document.
    auto* document = objectValue ? static_cast<EditableScreen*>(v.Handle()) : nullptr;
    v.Release();
    if (!objectValue) {
        ScriptInternalError(script, "%s is only allowed for objects", what);
        return nullptr;
    }
    if (isObject) *isObject = true;
    // The cast is checked: a null document stays null, and a document that is not an Object gives
    // null too. Neither case prints an error, so callers have to test the result.
    return dynamic_cast<Object*>(document);
}

void ObjectNameEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    Object* o = ObjectOperand(object, script, "name");
    // An object that is gone reads as an empty name, so the value is a string on every path.
    ScriptStringValue(value, o ? o->name.c_str() : "");
}

void ObjectNameAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    Object* o = ObjectOperand(object, script, "name");
    if (!o || !script->project || value->type != ST_STRING || !value->String()) return;
    // Assigning the present name stops here, so that it neither goes through a rename nor marks
    // the object as modified.
    if (o->name == value->String()) return;
    // When the project refuses the new name, the old one stays and nothing is marked as modified;
    // the script gets no message from here.
    if (!script->project->RenameObject(o, value->String())) return;
    ScriptSetObjectModified(script);
    // The caption names the object being edited.
    if (o == script->currentDocument)
        if (EditKx* editor = ScriptCurrentEditor()) editor->UpdateCaption();
}

void ObjectIntEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    Object* o = ObjectOperand(object, script, index == OBJECT_SELECTED ? "Selected" : "Marked");
    ScriptZeroValue(value, ST_INT);
    if (!o) return;
    // The tag may hold any number; a script sees only 0 or 1.
    value->SetInt(index == OBJECT_SELECTED ? (o->selectedFlag ? 1 : 0) : (o->tag ? 1 : 0));
}

void ObjectIntAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    Object* o = ObjectOperand(object, script, index == OBJECT_SELECTED ? "Selected" : "Marked");
    if (!o) return;
    const bool on = ObjInt(*value) != 0;
    // Marking writes one flag of the object itself, while assigning Selected acts on its contents
    // through SelectAll or DeselectAll. Any non-zero value counts as on.
    if (index == OBJECT_MARKED) o->tag = on ? 1 : 0;
    else if (on) o->SelectAll();
    else o->DeselectAll();
}

// ---- object functions ----------------------------------------------------------

// The argument of GetShapes must name an array of shapes by reference; the
// call gives an int.
int32_t CheckGetShapesArguments(SCExpr*, ScriptObject* script, SCExpr** arguments, int32_t*)
{
    SCExpr* argument = arguments ? arguments[0] : nullptr;
    // The kind must be checked before the cast below, which is unchecked and right only for a
    // reference expression.
    if (!argument || argument->GetExprKind() != EXPR_REFERENCE) {
        ScriptInternalError(script, "lCheckGetShapesArgTypes(): reference parameter expected");
        return ST_ERROR;
    }
    // The variable behind the reference has to be an array, since StoreTopLevelShapes later
    // resizes its symbol and pushes into it.
    SCVariable* target = static_cast<SCReference*>(argument)->target;
    if (!target || !target->IsArray()) {
        ScriptError(script, "GetShapes(): array parameter expected");
        return ST_ERROR;
    }
    return ST_INT;
}

// Empties the referenced array and pushes the object's top-level components
// as shapes; the array's count, 0 when the argument names no array.
int32_t StoreTopLevelShapes(ScriptObject* script, const ScriptValue& argument, Object& o)
{
    // The argument's type is tested before its pointer is used as a variable. A reference without
    // a symbol gives 0 and leaves the script's array alone.
    auto* target = argument.type == ST_REFERENCE ? static_cast<SCVariable*>(argument.Pointer()) : nullptr;
    SCSymbol* symbol = target ? target->symbol : nullptr;
    if (!symbol) return 0;
    // Shrinking to 0 first drops what the array held, so a repeated call replaces the earlier
    // shapes and does not append to them.
    if (!symbol->SetArraySize(script, 0)) return 0;
    for (ComRec* c = o.FirstComponent(); c; c = c->NextComponent()) {
        ScriptValue shape;
        ScriptZeroValue(&shape, ST_SHAPE);
        shape.SetHandle(ST_SHAPE, c);
        // A failed push ends the loop, for example when the array may not grow further. The shapes
        // stored so far stay, and the returned count tells how many there are.
        if (symbol->Push(script, shape) < 0) break;
    }
    return symbol->count;
}

int32_t ObjectResultType(int32_t index)
{
    // As with ListResultType, this gives both the declared type and the type of the delivered
    // value. Counts, layer states and GetShapes fall under the default, an int.
    switch (index) {
    case OBJECT_NEW_MATERIAL:
    case OBJECT_GET_MATERIAL:
    case OBJECT_LOOKUP_MATERIAL: return ST_MATERIAL;
    case OBJECT_LOOKUP_SHAPE: return ST_SHAPE;
    case OBJECT_GET_ATTRIBUTE:
    case OBJECT_LOOKUP_ATTRIBUTE:
    case OBJECT_NEW_ATTRIBUTE: return ST_ATTRIBUTE;
    default: return ST_INT;
    }
}

Material* NewObjectMaterial(ScriptObject* script, Object* o, const char* name)
{
    // Only the object's own materials are searched, so a global material of the same name does not
    // prevent a new one here.
    if (!IsUsableMaterialName(name) || o->FindMaterial(name)) return nullptr;
    // Ownership moves into the object, so no pointer is left in this function; the handle's target
    // is looked up again by name at the end.
    o->AddMaterial(std::make_unique<Material>(name));
    Project* project = script->project;
    o->ResolveMaterials(project);
    // The shape a mesh plug-in is building takes the new material at once.
    if (script->kind == SCRIPT_PARAMETRIC_MESH && script->initialShape)
        script->initialShape->ResolveMaterials(project ? project->globalMaterials : nullptr, o->GetMaterials());
    ScriptSetObjectModified(script);
    return o->FindMaterial(name);
}

int32_t LayerFlag(Object* o, int32_t layer, bool locked)
{
    return (locked ? o->IsLayerLocked(layer) : o->IsLayerVisible(layer)) ? 1 : 0;
}

void ObjectInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                  int32_t argumentCount)
{
    const int32_t type = ObjectResultType(index);
    // The value is typed before the mode and operand checks, so a refused call still yields a 0 or
    // a null handle of the declared type.
    ScriptZeroValue(value, type);
    const char* what = index == OBJECT_GET_SHAPES ? kGetShapesText : kObjectFunctionsText;
    // The mode is checked before the operand is evaluated, so outside object mode none of the
    // operand's own effects or errors occur.
    if (!ScriptRequireObjectMode(script, what)) return;
    Object* o = ObjectOperand(object, script, what);
    if (!o) return;
    // GetShapes is handled before the arguments are read as text and numbers, because its argument
    // is a reference to an array.
    if (index == OBJECT_GET_SHAPES) {
        if (argumentCount > 0) value->SetInt(StoreTopLevelShapes(script, arguments[0], *o));
        return;
    }
    const char* name = ObjText(arguments, argumentCount);
    const int32_t first = argumentCount > 0 ? ObjInt(arguments[0]) : 0;
    const int32_t second = argumentCount > 1 ? ObjInt(arguments[1]) : 0;
    switch (index) {
    case OBJECT_NEW_MATERIAL: value->SetHandle(ST_MATERIAL, NewObjectMaterial(script, o, name)); return;
    case OBJECT_GET_NUM_MATERIALS: {
        int32_t count = 0;
        for (const Material* m = o->GetMaterials(); m; m = m->next) ++count;
        value->SetInt(count);
        return;
    }
    case OBJECT_GET_MATERIAL: {
        // The walk is the one of the project's GetMaterial, but over the object's own list; a
        // negative index starts it at null and so ends it at once.
        Material* m = first < 0 ? nullptr : o->GetMaterials();
        for (int32_t i = 0; m && i < first; ++i) m = m->next;
        value->SetHandle(ST_MATERIAL, m);
        return;
    }
    case OBJECT_LOOKUP_MATERIAL: value->SetHandle(ST_MATERIAL, name ? o->FindMaterial(name) : nullptr); return;
    case OBJECT_LOOKUP_SHAPE: {
        // The search goes by name in the object's component tree, whose items are ComRecs; the
        // cast leaves a null result null.
        NamedItem* item = name ? o->container.components.Find(name) : nullptr;
        value->SetHandle(ST_SHAPE, static_cast<ComRec*>(item));
        return;
    }
    case OBJECT_GET_NUM_ATTRIBUTES:
        // The four attribute functions only choose the operation: the shared helper gets the
        // object's attribute list with the raw arguments and fills the value itself.
        ScriptAttributeCall(&o->attributes, arguments, argumentCount, value, ATTRIBUTES_COUNT);
        return;
    case OBJECT_GET_ATTRIBUTE:
        ScriptAttributeCall(&o->attributes, arguments, argumentCount, value, ATTRIBUTES_GET);
        return;
    case OBJECT_LOOKUP_ATTRIBUTE:
        ScriptAttributeCall(&o->attributes, arguments, argumentCount, value, ATTRIBUTES_LOOKUP);
        return;
    case OBJECT_NEW_ATTRIBUTE:
        ScriptAttributeCall(&o->attributes, arguments, argumentCount, value, ATTRIBUTES_NEW);
        return;
    case OBJECT_IS_LAYER_VISIBLE: value->SetInt(LayerFlag(o, first, false)); return;
    case OBJECT_IS_LAYER_LOCKED: value->SetInt(LayerFlag(o, first, true)); return;
    case OBJECT_SHOW_LAYER:
    case OBJECT_LOCK_LAYER: {
        const bool locked = index == OBJECT_LOCK_LAYER;
        // The state before the change is the result and must be read first. For a hidden layer 3,
        // ShowLayer(3, 1) gives 0 and a later IsLayerVisible(3) gives 1; a script can pass the
        // result back to restore the layer.
        value->SetInt(LayerFlag(o, first, locked));
        LayerTable* table = o->GetLayerTable();
        // Without a layer table, or for a negative layer, nothing is changed, but the state read
        // above is still returned.
        if (!table || first < 0) return;
        if (locked) table->SetLocked(first, second != 0);
        else table->SetVisible(first, second != 0);
        return;
    }
    default: return;
    }
}

// The lists are passed on as bare pointers without a count, so each must end with the empty entry.
const ParamSpec kObjNoParameters[] = {{}};
const ParamSpec kObjVal[] = {{"val", ST_INT, true, false}, {}};
const ParamSpec kObjName[] = {{"name", ST_STRING, true, false}, {}};
const ParamSpec kObjTexture[] = {{"tex", ST_TEXTURE, true, false}, {}};
const ParamSpec kObjIndex[] = {{"index", ST_INT, true, false}, {}};
const ParamSpec kObjTwoIndices[] = {{"index", ST_INT, true, false}, {"index2", ST_INT, true, false}, {}};
const ParamSpec kObjShapes[] = {{"shapes", ST_SHAPE, false, true}, {}};

void ObjConstant(SymbolTree& symbols, const char* name, int32_t value)
{
    // The type is set before the number, as SetInt alone is not relied on to give the value its
    // type. The new symbol is handed to the tree.
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(value);
    symbols.Insert(new SCConstSymbol(name, v));
}

} // namespace

void InstallObjectTypes(SymbolTree& symbols, SymbolTree& structs)
{
    // The name project is entered twice: here as a function among the symbols, and below as a
    // struct among the types. Calling the function gives the value whose members the struct
    // describes.
    symbols.Insert(new SCInternalSymbol("project", ST_PROJECT, kObjNoParameters, &kProjectOps, 0));

    auto* project = new SCStruct("project");
    // The four current documents have no assign callback, so a script can read them but not set
    // them. Their callbacks ignore the index, which is why all four can use 1.
    project->AddMember("curObject", ST_OBJECT, 1, nullptr, CurObjectEval);
    project->AddMember("curFigure", ST_FIGURE, 1, nullptr, CurFigureEval);
    project->AddMember("curSequence", ST_SEQUENCE, 1, nullptr, CurSequenceEval);
    project->AddMember("curScene", ST_SCENE, 1, nullptr, CurSceneEval);
    project->AddMemberFunction("MarkMaterials", ST_INT, PROJECT_MARK_MATERIALS, kObjVal, ProjectMarkInvoke);
    project->AddMemberFunction("MarkObjects", ST_INT, PROJECT_MARK_OBJECTS, kObjVal, ProjectMarkInvoke);
    project->AddMemberFunction("MarkFigures", ST_INT, PROJECT_MARK_FIGURES, kObjVal, ProjectMarkInvoke);
    project->AddMemberFunction("MarkSequences", ST_INT, PROJECT_MARK_SEQUENCES, kObjVal, ProjectMarkInvoke);
    project->AddMemberFunction("MarkScenes", ST_INT, PROJECT_MARK_SCENES, kObjVal, ProjectMarkInvoke);
    project->AddMemberFunction("NewTexture", ST_TEXTURE, PROJECT_NEW_TEXTURE, kObjName, ProjectTextureInvoke);
    project->AddMemberFunction("NewCubeMapTexture", ST_TEXTURE, PROJECT_NEW_CUBE_MAP_TEXTURE, kObjName,
                               ProjectTextureInvoke);
    project->AddMemberFunction("LookupTexture", ST_TEXTURE, PROJECT_LOOKUP_TEXTURE, kObjName, ProjectTextureInvoke);
    project->AddMemberFunction("GetTexture", ST_TEXTURE, PROJECT_GET_TEXTURE, kObjVal, ProjectTextureInvoke);
    project->AddMemberFunction("GetNumTextures", ST_INT, PROJECT_GET_NUM_TEXTURES, kObjNoParameters,
                               ProjectTextureInvoke);
    project->AddMemberFunction("GetTextureIndex", ST_INT, PROJECT_GET_TEXTURE_INDEX, kObjTexture, ProjectTextureInvoke);
    project->AddMemberFunction("GetDirectory", ST_STRING, PROJECT_GET_DIRECTORY, kObjVal, ProjectNameInvoke);
    project->AddMemberFunction("GetName", ST_STRING, PROJECT_GET_NAME, kObjNoParameters, ProjectNameInvoke);
    project->AddMemberFunction("GetFileName", ST_STRING, PROJECT_GET_FILE_NAME, kObjNoParameters, ProjectNameInvoke);
    const struct {
        const char* name;
        int32_t index;
        const ParamSpec* parameters;
    } lists[] = {
        {"NewMaterial", PROJECT_NEW_MATERIAL, kObjName},
        {"GetNumMaterials", PROJECT_GET_NUM_MATERIALS, kObjNoParameters},
        {"GetMaterial", PROJECT_GET_MATERIAL, kObjVal},
        {"GetNumObjects", PROJECT_GET_NUM_OBJECTS, kObjNoParameters},
        {"GetObject", PROJECT_GET_OBJECT, kObjVal},
        {"GetNumFigures", PROJECT_GET_NUM_FIGURES, kObjNoParameters},
        {"GetFigure", PROJECT_GET_FIGURE, kObjVal},
        {"GetNumSequences", PROJECT_GET_NUM_SEQUENCES, kObjNoParameters},
        {"GetSequence", PROJECT_GET_SEQUENCE, kObjVal},
        {"GetNumScenes", PROJECT_GET_NUM_SCENES, kObjNoParameters},
        {"GetScene", PROJECT_GET_SCENE, kObjVal},
        {"GetImage", PROJECT_GET_IMAGE, kObjVal},
    };
    // The type is derived from the index, so the table above has no column for it and cannot
    // disagree with what ProjectListInvoke delivers.
    for (const auto& f : lists)
        project->AddMemberFunction(f.name, ListResultType(f.index), f.index, f.parameters, ProjectListInvoke);
    structs.Insert(project);

    auto* object = new SCStruct("object");
    object->AddMember("name", ST_STRING, OBJECT_NAME, ObjectNameAssign, ObjectNameEval);
    object->AddMember("Selected", ST_INT, OBJECT_SELECTED, ObjectIntAssign, ObjectIntEval);
    object->AddMember("Marked", ST_INT, OBJECT_MARKED, ObjectIntAssign, ObjectIntEval);
    const int32_t getShapes =
        object->AddMemberFunction("GetShapes", ST_INT, OBJECT_GET_SHAPES, kObjShapes, ObjectInvoke);
    // AddMemberFunction returns the member's position, used here to attach the extra argument
    // check. The parameter list alone does not make sure that the shapes argument is a reference
    // to an array.
    object->members[size_t(getShapes)]->typeFun = CheckGetShapesArguments;
    const struct {
        const char* name;
        int32_t index;
        const ParamSpec* parameters;
    } functions[] = {
        {"NewMaterial", OBJECT_NEW_MATERIAL, kObjName},
        {"GetNumMaterials", OBJECT_GET_NUM_MATERIALS, kObjNoParameters},
        {"GetMaterial", OBJECT_GET_MATERIAL, kObjIndex},
        {"LookupMaterial", OBJECT_LOOKUP_MATERIAL, kObjName},
        {"LookupShape", OBJECT_LOOKUP_SHAPE, kObjName},
        {"GetNumAttributes", OBJECT_GET_NUM_ATTRIBUTES, kObjNoParameters},
        {"GetAttribute", OBJECT_GET_ATTRIBUTE, kObjIndex},
        {"LookupAttribute", OBJECT_LOOKUP_ATTRIBUTE, kObjName},
        {"IsLayerVisible", OBJECT_IS_LAYER_VISIBLE, kObjIndex},
        {"IsLayerLocked", OBJECT_IS_LAYER_LOCKED, kObjIndex},
        {"ShowLayer", OBJECT_SHOW_LAYER, kObjTwoIndices},
        {"LockLayer", OBJECT_LOCK_LAYER, kObjTwoIndices},
        {"NewAttribute", OBJECT_NEW_ATTRIBUTE, kObjName},
    };
    for (const auto& f : functions)
        object->AddMemberFunction(f.name, ObjectResultType(f.index), f.index, f.parameters, ObjectInvoke);
    structs.Insert(object);

    // These names must be entered with the same numbers the callbacks test; the enums are shared
    // for that reason, so renumbering one changes both sides together.
    ObjConstant(symbols, "DIRECTORY_PROJECT", PROJECT_DIRECTORY_PROJECT);
    ObjConstant(symbols, "DIRECTORY_TEXTURE", PROJECT_DIRECTORY_TEXTURE);
    ObjConstant(symbols, "DIRECTORY_IMPORT", PROJECT_DIRECTORY_IMPORT);
    ObjConstant(symbols, "DIRECTORY_IMAGE", PROJECT_DIRECTORY_IMAGE);
    ObjConstant(symbols, "DIRECTORY_SCRIPT", PROJECT_DIRECTORY_SCRIPT);
    ObjConstant(symbols, "IMAGE_COLOR", PROJECT_IMAGE_COLOR);
    ObjConstant(symbols, "IMAGE_ALPHA", PROJECT_IMAGE_ALPHA);
    ObjConstant(symbols, "IMAGE_DEPTH", PROJECT_IMAGE_DEPTH);
}
