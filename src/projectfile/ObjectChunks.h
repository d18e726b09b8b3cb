// The chunks of an object document and of its components: the object chunk,
// the fields every component chunk shares, and the chunk of each component
// kind (primitives, text, image, modifier, group, mesh, subdivision, path).
//
// Readers start at the scanner's current token and report errors through the
// lexical layer; a component reader called with its keyword current returns
// null, without a report, when "{" does not follow the keyword. Writers write
// to the write under way.
#pragma once

#include "foundation/Installed.h"
#include "projectfile/ProjectFile.h"

#include <cstdint>
#include <string>

class Bezier;
class ComRec;
class EditableScreen;
class MeshCom;
class Modifier;
class Object;
class Parameter;
class PathCom;
class Project;
class SimpleSolid;

// ------------------------------------------------------------ documents

// With "{" current: consumes it and the document's name (a string, or an
// unquoted name even when it is a keyword; "Unnamed" when neither stands
// there). False, reported, when "{" is missing.
bool ReadDocumentOpening(std::string* name);
// The keys every document chunk holds (attribute, layers, folder), with the
// keyword current; false, nothing consumed, for any other.
bool ReadDocumentKey(int32_t keyword, EditableScreen* document);
// The keyword, the name, the folder, the attributes and the layer table.
void WriteDocumentOpening(int32_t keyword, EditableScreen* document);

// ---------------------------------------------------------------- objects

// Called with the keyword object consumed and "{" current. The object built
// so far, also after an error (the caller then discards it); null only when
// "{" is missing.
Object* ReadObject(Project* project);
void WriteObject(Object* object);
// The object hooks of the whole-project reader and writer (DocumentChunks):
// an object read without error whose name is free joins the project.
void ReadObjectDocument(Project* project);
void WriteObjectDocument(EditableScreen* document);
void MarkObjectDependencies(Project* project, EditableScreen* document);
// Reads a morphtarget chunk body ("{" current) into the object.
bool ReadMorphTarget(Object* object);

// -------------------------------------------------------------- components

// The project whose file is being read (set by ReadObject): texts read take
// its default font. Null outside a read: the current project's.
extern Project* ProjectBeingRead;

// The component whose keyword is current, or null (nothing consumed) when the
// token is no component keyword. owner is the document whose chunk is read.
ComRec* ReadComponent(EditableScreen* owner, UnnamedMaterialList* unnamed);
enum CommonComponentKeys : unsigned {
    COMMON_MATERIAL = 1,     // the kind reads a material chunk
    COMMON_ORIENTATION = 2,  // the kind reads a bare orientation
};
// name, base, pivot, layer and, as keys allows, orientation and material,
// with the keyword current; false for any other keyword.
bool ReadCommonComponentKey(int32_t keyword, ComRec* component, UnnamedMaterialList* unnamed, unsigned keys);
// With an identifier current that a component reader does not handle: reads
// layer, skips any other chunk (code 6 when no "{" follows).
bool ReadComponentLayerOrSkip(ComRec* component);
// The chunk of any component kind.
void WriteComponent(ComRec* component);
// Name, base, pivot, material reference and layer.
void WriteComponentCommon(ComRec* component, bool withoutMaterial, bool withoutName);

ComRec* ReadSphere(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadCube(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadCylinder(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadTextCom(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadImageCom(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadModifierCom(EditableScreen* owner, UnnamedMaterialList* unnamed);
ComRec* ReadGroup(EditableScreen* owner, UnnamedMaterialList* unnamed);
// The plug-in shape (keyword parameteric) and its parameter chunks.
ComRec* ReadPlugInShape(EditableScreen* owner, UnnamedMaterialList* unnamed);
// With the keyword parameter current: a new parameter, or null.
Parameter* ReadPlugInParameter();
void WritePlugInParameter(const Parameter& parameter);
// With "{" current: a new modifier of the kind named there, or null.
Modifier* ReadModifierMethod();

// ------------------------------------------------------------------ meshes

// mesh, solid (as mesh) or subdivision.
MeshCom* ReadMesh(EditableScreen* owner, UnnamedMaterialList* unnamed, bool subdivision);
void WriteMeshCom(MeshCom* component);
// theMeshOutputOptions choose whether every edge and the normals are written.
void WriteMeshBody(SimpleSolid* mesh);

// The "IO.OutputEdges" and "IO.OutputNormals" settings as the mesh writer reads
// them: every edge written, normals and binormals written. The shell installs
// the one that reads the program settings; the base answers their default
// (neither).
class MeshOutputOptions {
public:
    virtual ~MeshOutputOptions() = default;
    virtual bool AllEdges() { return false; }
    virtual bool Normals() { return false; }
};
extern Installed<MeshOutputOptions> theMeshOutputOptions;
// With the list keyword current. target: 0 points, 1 normals, 2 binormals;
// without a mesh the points are read and dropped. The count read.
int32_t ReadPointList(SimpleSolid* mesh, int target);
// The morphoffsets chunks of a component.
void WriteMorphOffsets(ComRec* component);

// A face's material slots are checked against this bound before slots are
// supplied for them: a damaged index must not make millions of materials.
constexpr int32_t kMaxMeshMaterialSlots = 4096;

// A subdivision level read from a file, lowered to largest when above it; the
// first such level of a read is told to the user.
int32_t SubdivisionLevelFromFile(int32_t level, int32_t largest);

// ------------------------------------------------------------------- paths

PathCom* ReadPathCom(EditableScreen* owner, UnnamedMaterialList* unnamed);
void WritePathCom(PathCom* path);
// With the keyword bezier current; the curve is recomputed unless an error
// was reported.
Bezier* ReadBezier(Bezier* curve);
// With "{" current; true when the knot was read.
bool ReadKnot(Bezier* curve);
void WriteBezier(const Bezier& curve);
