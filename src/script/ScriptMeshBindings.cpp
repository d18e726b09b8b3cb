// Mesh building and mesh data: the mesh members of shape (building a mesh
// point by point and face by face, editing, reading, selection and marks,
// conversions), the meshdata type (the readers and selection on any
// component's built mesh), the tridata type (a triangulated copy for
// exporters) and the face-flag constants.
//
// Indices out of range are no error: each function gives its failure value
// and changes nothing. Faces never keep a material or texture-coordinate
// index past the mesh's slots: OpenFace clamps the material into the slots,
// TexCoordN refuses an index outside the texture coordinates, and a face that
// gains its texture-coordinate bit gains its slots with it.
#include "draw/Material.h"
#include "foundation/Math3D.h"
#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/EditableScreen.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptExpr.h"
#include "script/ScriptModelAccess.h"
#include "script/ScriptObject.h"
#include "script/ScriptShapeBindings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mesh_bindings {

// These numbers are handed over as the member index at registration and come back as the index of
// SolidGets, where the switch picks the reader. ReaderType works from the same numbers, so a new
// reader that gives anything but an int needs a case there too. The unnumbered entries count on
// from the last explicit value: READ_NUM_EDGES is 7 and READ_FACE_MARKED is 46.
enum SolidReader : int32_t {
    READ_NUM_POINTS = 1,
    READ_NUM_NORMALS,
    READ_NUM_TEXCOORDS,
    READ_NUM_BINORMALS,
    READ_NUM_MATERIALS,
    READ_NUM_FACES,
    READ_NUM_EDGES,
    READ_POINT = 11,
    READ_NORMAL = 12,
    READ_TEXCOORD = 13,
    READ_BINORMAL = 14,
    READ_MATERIAL = 15,
    READ_EDGE_POINT0 = 16,
    READ_EDGE_POINT1 = 17,
    READ_NUM_SIDES = 20,
    READ_FACE_POINT_INDEX = 21,
    READ_FACE_NORMAL_INDEX = 22,
    READ_FACE_TEXCOORD_INDEX = 23,
    READ_FACE_BINORMAL_INDEX = 24,
    READ_FACE_MATERIAL_INDEX = 25,
    READ_EDGE_INDEX0 = 26,
    READ_EDGE_INDEX1 = 27,
    READ_FACE_HAS_NORMALS = 32,
    READ_FACE_HAS_TEXCOORDS = 33,
    READ_FACE_HAS_BINORMALS = 34,
    READ_POINT_SELECTED = 41,
    READ_EDGE_SELECTED,
    READ_FACE_SELECTED,
    READ_POINT_MARKED,
    READ_EDGE_MARKED,
    READ_FACE_MARKED,
    READ_EDGE_INDEX = 50,
    READ_EDGE_SHARPNESS = 51,
    READ_IS_NEW = 60,
};

// Values 1 to 6 clear one flag over the whole mesh and take no argument; 11 to 16 set or clear it
// on one element and take an index and a switch.
enum SolidSelect : int32_t {
    SELECT_DESELECT_POINTS = 1,
    SELECT_DESELECT_EDGES,
    SELECT_DESELECT_FACES,
    SELECT_DEMARK_POINTS,
    SELECT_DEMARK_EDGES,
    SELECT_DEMARK_FACES,
    SELECT_SET_POINT_SELECTED = 11,
    SELECT_SET_EDGE_SELECTED,
    SELECT_SET_FACE_SELECTED,
    SELECT_SET_POINT_MARKED,
    SELECT_SET_EDGE_MARKED,
    SELECT_SET_FACE_MARKED,
};

// Indices of SetterInvoke, except SET_MATERIAL, which is registered with MaterialSetterInvoke
// because a shape without a mesh can take a material as well. SetterInvoke has no case for it.
enum SolidSetter : int32_t {
    SET_POINT = 11,
    SET_TEXCOORD = 13,
    SET_MATERIAL = 15,
    SET_FACE_POINT_INDEX = 21,
    SET_FACE_TEXCOORD_INDEX = 23,
    SET_FACE_MATERIAL_INDEX = 25,
    SET_FACE_HAS_TEXCOORDS = 33,
    REMOVE_UNUSED_DATA = 40,
    REMOVE_UNUSED_TEXCOORDS,
    REMOVE_UNUSED_NORMALS,
    REMOVE_UNUSED_BINORMALS,
    REMOVE_UNUSED_MATERIALS,
};

// The first three delete the one element named by the argument; the other six take no argument and
// go by the selection or mark flags on the mesh.
enum SolidDeleter : int32_t {
    DELETE_POINT = 1,
    DELETE_EDGE,
    DELETE_FACE,
    DELETE_SELECTED_POINTS,
    DELETE_SELECTED_EDGES,
    DELETE_SELECTED_FACES,
    DELETE_MARKED_POINTS,
    DELETE_MARKED_EDGES,
    DELETE_MARKED_FACES,
};

enum Conversion : int32_t { CONVERT_TO_MESH = 1, CONVERT_TO_SUBDIVIDED = 2 };

// The values repeat because an index needs to be unique only within the function it is registered
// with: TRI_NUM_POINTS goes to TriCountInvoke and TRI_POINT to TriPointInvoke, and both are 1.
// Moving a member to another function means checking its number against the ones already handled
// there.
enum TriReader : int32_t {
    TRI_NUM_POINTS = 1,
    TRI_NUM_TRIANGLES = 2,
    TRI_NUM_MATERIALS = 3,
    TRI_POINT = 1,
    TRI_NORMAL = 2,
    TRI_TEXCOORD = 1,
    TRI_INDEX = 1,
    TRI_MAT_INDEX = 2,
    TRI_MATERIAL = 1,
};

// The building members, in registration order; their texts in messages.
enum BuildMember : int32_t { BUILD_OPEN, BUILD_CLOSE, BUILD_ADD_POINT, BUILD_ADD_TEXCOORD, BUILD_OPEN_FACE,
                             BUILD_CLOSE_FACE, BUILD_VERTEX, BUILD_TEXCOORD };
// Indexed by BuildMember without a range check, so the order here and in kBuildOperandTexts has to
// follow the enum. A new building member needs an entry in both.
const char* const kBuildTexts[] = {"shape.Open()",      "shape.Close()",     "shape.AddPoint()",
                                   "shape.AddTexCoord()", "shape.OpenFace()", "shape.CloseFace()",
                                   "shape.VertexN()",   "shape.TexCoordN()"};
// The shorter texts go to MeshShapeArg, for messages about the value the member was called on;
// kBuildTexts serves the message about the mode.
const char* const kBuildOperandTexts[] = {"Open()",     "Close()",     "AddPoint()", "AddTexCoord()",
                                          "OpenFace()", "CloseFace()", "VertexN()",  "TexCoordN()"};

void SetPoint3(ScriptValue* value, const Point3& p) { ScriptPoint3Value(value, p.x, p.y, p.z); }

// An argument the call left out reads as 0 instead of reading past the array. For the selection
// setters that means a missing second argument counts as off.
int32_t IntArg(const ScriptValue* arguments, int32_t argumentCount, int32_t i)
{
    return i < argumentCount ? arguments[i].Int() : 0;
}

// --- Operands -------------------------------------------------------------------------

// The member's object as a mesh component that has a mesh: "%s called with
// non-shape" for another value, "'%s' is only allowed for mesh shapes" for
// another kind; a null shape or a component without a mesh gives null.
MeshCom* MeshShapeArg(SCExpr* object, ScriptObject* script, const char* what)
{
    // No object expression gives null without a message, the same as a null shape does.
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    // The type and the component are taken out of the value first, because it is released before
    // either is tested.
    const bool shape = v.type == ST_SHAPE;
    ComRec* component = shape ? ShapeOfValue(v) : nullptr;
    v.Release();
    if (!shape) {
        ScriptError(script, "%s called with non-shape", what);
        return nullptr;
    }
    if (!component) return nullptr;
    // The kind has to be tested before the cast below: SHAPE_MESH is what tells that the component
    // is a MeshCom.
    if (component->kind != SHAPE_MESH) {
        ScriptError(script, "'%s' is only allowed for mesh shapes", what);
        return nullptr;
    }
    // The mesh is tested here once for all callers, which use component->mesh without a test of
    // their own after a non-null result.
    return component->mesh ? static_cast<MeshCom*>(component) : nullptr;
}

// A meshdata value's mesh: the component's current built mesh.
SimpleSolid* MeshDataArg(SCExpr* object, ScriptObject* script, const char* what)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool meshData = v.type == ST_MESHDATA;
    // The handle is cast only when the type tag says meshdata; the tag is all that tells what the
    // handle points to.
    auto* component = meshData ? static_cast<ComRec*>(v.Handle()) : nullptr;
    v.Release();
    if (!meshData) {
        ScriptInternalError(script, "%s called with non-meshdata", what);
        return nullptr;
    }
    // The mesh is asked for again at each call, so a reader called after a change to the component
    // works on the rebuilt mesh and not on one kept from before.
    return component ? component->RebuildIfNeeded() : nullptr;
}

// Building runs in object mode, and in a scene for an animated plug-in,
// whose mesh follows the frame. A plug-in shape's build builds into a mesh of
// its own, whatever document is edited: a figure's named object or a scene's
// object element may need its plug-in shapes built in those editors.
bool BuildingAllowed(ScriptObject* script, int32_t member)
{
    if (ScriptInObjectMode(script)) return true;
    // A parametric mesh script passes only while it has an initial shape to build into.
    if (script->kind == SCRIPT_PARAMETRIC_MESH && script->initialShape) return true;
    if (script->animated && script->currentDocument && script->currentDocumentKind == SCREEN_SCENE) return true;
    ScriptError(script, "'%s' command encountered when not in object mode or in animated script", kBuildTexts[member]);
    return false;
}

// --- Building ---------------------------------------------------------------------------

void BuildInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                 int32_t argumentCount)
{
    // The result is set to int 0 before any check, so every refusal below returns 0. The cases
    // that reject a face or an index put -1 there instead.
    ScriptZeroValue(value, ST_INT);
    if (!BuildingAllowed(script, index)) return;
    // The open flag belongs to the script and not to the shape, so a script has at most one shape
    // open at a time. Both checks come before the object is evaluated, and the flag changes only
    // in the switch: an Open on a value that is no mesh shape leaves it clear, and the script can
    // call Open again.
    if (index == BUILD_OPEN && script->openShape) {
        ScriptError(script, "shape.Open() called with HasOpenShape == true");
        return;
    }
    if (index == BUILD_CLOSE && !script->openShape) {
        ScriptError(script, "shape.Close() called with HasOpenShape == false");
        return;
    }
    MeshCom* component = MeshShapeArg(object, script, kBuildOperandTexts[index]);
    if (!component) return;
    SimpleSolid* mesh = component->mesh.get();
    // One face builder is shared by all meshes. The face under construction lives there and not in
    // the mesh, which is why the cases below compare face.mesh with this mesh before they touch
    // it.
    SSFaceBuilder& face = theFaceBuilder;
    // The announcement has to come before the first change to the mesh. Open is left out, since it
    // adds no geometry.
    if (index != BUILD_OPEN) ScriptWillChangeObject(script);
    switch (index) {
    case BUILD_OPEN:
        script->openShape = 1;
        // Faces added one by one find their edges through the lookup, which
        // a trimmed mesh has dropped: without it each face scans every edge.
        if (mesh && !mesh->HasEdgeLookup()) mesh->BuildEdgeLookup();
        value->SetInt(1);
        break;
    // The order matters: the arrays are trimmed once nothing more is to be added, and whether
    // binormals are needed is settled before the normals are computed, because the binormals are
    // computed along with them. After that the cached geometry is dropped and the component is
    // flagged for rebuilding. Clearing the flag at the end is what permits the next Open.
    case BUILD_CLOSE:
        mesh->ShrinkToFit();
        mesh->UpdateNeedsBinormals();
        mesh->ComputeNormals();
        mesh->InvalidateGeometry();
        component->rebuild = 1;
        script->openShape = 0;
        ScriptSetObjectModified(script);
        value->SetInt(1);
        break;
    case BUILD_ADD_POINT:
        value->SetInt(mesh->AddPoint(Point3{arguments[0].Float(0), arguments[0].Float(1), arguments[0].Float(2)}));
        break;
    case BUILD_ADD_TEXCOORD:
        value->SetInt(mesh->AddTexCoord(Point2{arguments[0].Float(0), arguments[0].Float(1)}));
        break;
    case BUILD_OPEN_FACE: {
        // The material index is kept within the slots: readers, renderers
        // and exporters index the slots with it.
        const int32_t slots = std::max(mesh->materialCount, 1);
        // With 3 slots, material 7 becomes 2 and -1 becomes 0. The slot count is raised to at
        // least 1 above, so a mesh without materials gets index 0 and the upper bound of the clamp
        // does not fall below the lower one.
        const int32_t material = std::clamp(IntArg(arguments, argumentCount, 0), 0, slots - 1);
        // The mask keeps the four bits that scripts know as constants (see InstallMeshBindings)
        // and drops the rest, so a script can't open a face that is already selected or marked.
        const uint32_t flags = static_cast<uint32_t>(IntArg(arguments, argumentCount, 1)) &
                               (FACE_SHOW_BACK | FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS | FACE_HAS_BINORMALS);
        value->SetInt(mesh->OpenFace(material, flags));
        break;
    }
    case BUILD_CLOSE_FACE: {
        // Gives -1 when the builder works on another mesh, has no face, or holds a face index the
        // mesh no longer has. Without the last test the lookup in the faces array below could run
        // past its end.
        if (face.mesh != mesh || face.faceIndex < 0 || face.faceIndex >= mesh->faceCount) {
            value->SetInt(-1);
            break;
        }
        // A face that asks for texture coordinates of a mesh that has none
        // keeps no such list; every corner index is one the mesh has.
        SSFace& record = mesh->faces[face.faceIndex];
        if (record.flags & FACE_HAS_TEXCOORDS) {
            // The builder's corners are put in order before CloseFace works with them. With 4
            // texture coordinates, a corner holding 6 is set to 3. The count has to be at least 1
            // here, or the clamp would have an upper bound of -1; that is why the empty mesh loses
            // the bit instead.
            if (mesh->texCoordCount < 1) record.flags &= ~FACE_HAS_TEXCOORDS;
            else
                for (int32_t i = 0; i < face.cornerCount; ++i)
                    face.cornerTexCoords[static_cast<size_t>(i)] =
                        std::clamp(face.cornerTexCoords[static_cast<size_t>(i)], 0, mesh->texCoordCount - 1);
        }
        value->SetInt(mesh->CloseFace());
        break;
    }
    case BUILD_VERTEX:
        // A corner can be added only to the mesh the builder is working on; for another mesh the
        // call gives -1 and the open face stays as it was.
        if (face.mesh != mesh) {
            value->SetInt(-1);
            break;
        }
        value->SetInt(mesh->VertexN(IntArg(arguments, argumentCount, 0)));
        break;
    case BUILD_TEXCOORD: {
        const int32_t t = IntArg(arguments, argumentCount, 0);
        // Unlike the material in OpenFace, an index out of range is refused and not clamped: the
        // result is -1 and the builder keeps the coordinate it had.
        if (t < 0 || t >= mesh->texCoordCount) {
            value->SetInt(-1);
            break;
        }
        // Stores the index as the builder's current coordinate and writes no corner, so a script
        // calls TexCoordN before the VertexN it is meant for. If the builder is on another mesh,
        // the index is returned but nothing is stored.
        if (face.mesh == mesh) face.currentTexCoord = t;
        value->SetInt(t);
        break;
    }
    default: ScriptInternalError(script, "unknown index %d in shape building", index); break;
    }
}

// --- Readers ------------------------------------------------------------------------------

int32_t ReaderType(int32_t index)
{
    switch (index) {
    case READ_POINT:
    case READ_NORMAL:
    case READ_BINORMAL:
    case READ_EDGE_POINT0:
    case READ_EDGE_POINT1: return ST_FLOAT3;
    case READ_TEXCOORD: return ST_FLOAT2;
    case READ_MATERIAL: return ST_MATERIAL;
    default: return ST_INT;
    }
}

// The range is tested before the flags are read, so a face that does not exist counts as not
// having the bit, and callers need no check of their own.
int32_t FaceBit(const SimpleSolid& mesh, int32_t f, uint32_t bit)
{
    return f >= 0 && f < mesh.faceCount && (mesh.faces[f].flags & bit) ? 1 : 0;
}

// The readers shared by shape and meshdata; isNew is the plug-in's flag.
void SolidGets(ScriptObject* script, const SimpleSolid* mesh, const ScriptValue* arguments, int32_t argumentCount,
               ScriptValue* value, int32_t index)
{
    // Sets the value for failure first; the cases below overwrite it only when the element exists.
    ScriptZeroValue(value, ReaderType(index));
    const int32_t i = IntArg(arguments, argumentCount, 0);
    const int32_t j = IntArg(arguments, argumentCount, 1);
    // A normal or binormal that can't be read comes out as a unit vector, (0,1,0) or (1,0,0). This
    // holds once a mesh operand has been found: the callers return earlier when there is none, and
    // the script then gets (0,0,0).
    if (index == READ_NORMAL) SetPoint3(value, Point3{0, 1, 0});
    if (index == READ_BINORMAL) SetPoint3(value, Point3{1, 0, 0});
    // Answered from the script before the mesh is tested, because ShapeGetsInvoke may pass a null
    // mesh for this reader.
    if (index == READ_IS_NEW) {
        value->SetInt(script->initialShapeIsNew ? 1 : 0);
        return;
    }
    if (!mesh) return;
    // Edges may be named with a sign, as +n or -n, and both mean the same record. 0 stands for no
    // edge, which works because edge 0 is reserved. With an edgeCount of 10, -4 gives 4, while 10
    // and 0 give 0.
    const int32_t edgeIndex = std::abs(i) >= 1 && std::abs(i) < mesh->edgeCount ? std::abs(i) : 0;
    switch (index) {
    case READ_NUM_POINTS: value->SetInt(mesh->pointCount); break;
    case READ_NUM_NORMALS: value->SetInt(mesh->normalCount); break;
    case READ_NUM_TEXCOORDS: value->SetInt(mesh->texCoordCount); break;
    case READ_NUM_BINORMALS: value->SetInt(mesh->binormalCount); break;
    case READ_NUM_MATERIALS: value->SetInt(mesh->materialCount); break;
    case READ_NUM_FACES: value->SetInt(mesh->faceCount); break;
    // The reserved edge 0 is not counted: an edgeCount of 13 is reported as 12, and the real edges
    // have the indices 1 to 12, not 0 to 11. The lower bound keeps a mesh without any edge entry
    // from reporting -1.
    case READ_NUM_EDGES: value->SetInt(std::max(mesh->edgeCount - 1, 0)); break;
    case READ_POINT:
    case READ_NORMAL:
    case READ_BINORMAL: {
        Point3 p;
        // The mesh checks the index and tells whether it found the element; if it did not, p is
        // ignored and the value set above stands.
        const bool found = index == READ_POINT    ? mesh->GetPoint(i, p)
                           : index == READ_NORMAL ? mesh->GetNormal(i, p)
                                                  : mesh->GetBinormal(i, p);
        if (found) SetPoint3(value, p);
        break;
    }
    case READ_TEXCOORD: {
        Point2 uv;
        if (mesh->GetTexCoord(i, uv)) {
            value->SetFloat(uv.x, 0);
            value->SetFloat(uv.y, 1);
        }
        break;
    }
    case READ_MATERIAL:
        // The test against the slots comes before the lookup; an index outside them leaves the
        // empty material value.
        if (i >= 0 && i < mesh->materialCount) value->SetHandle(ST_MATERIAL, mesh->GetMaterialN(i));
        break;
    case READ_EDGE_POINT0:
    case READ_EDGE_POINT1:
        if (edgeIndex) {
            // The sign of the edge does not swap its ends: GetEdgePoint0(-4) gives the same point
            // as GetEdgePoint0(4).
            const int32_t p = index == READ_EDGE_POINT0 ? mesh->edges[edgeIndex].p : mesh->edges[edgeIndex].q;
            Point3 at;
            if (mesh->GetPoint(p, at)) SetPoint3(value, at);
        }
        break;
    case READ_EDGE_INDEX0:
    case READ_EDGE_INDEX1:
        // For an edge that does not exist the result is 0, which is also a valid point index, so a
        // script has to check its edge index against GetNumEdges first.
        if (edgeIndex) value->SetInt(index == READ_EDGE_INDEX0 ? mesh->edges[edgeIndex].p : mesh->edges[edgeIndex].q);
        break;
    // A missing face gives -1 sides, whereas GetFaceMaterialIndex gives 0 for it, so the side
    // count is the one that tells whether a face exists.
    case READ_NUM_SIDES: value->SetInt(i >= 0 && i < mesh->faceCount ? mesh->faces[i].edgeCount : -1); break;
    // In this reader and the three after it, i is the face and j the corner. Neither is checked
    // here; the mesh's own functions deal with values out of range.
    case READ_FACE_POINT_INDEX: value->SetInt(mesh->GetFacePoint(i, j)); break;
    case READ_FACE_NORMAL_INDEX: value->SetInt(mesh->GetFaceCornerNormal(i, j)); break;
    case READ_FACE_TEXCOORD_INDEX: value->SetInt(mesh->GetFaceCornerTexCoord(i, j)); break;
    case READ_FACE_BINORMAL_INDEX: value->SetInt(mesh->GetFaceCornerBinormal(i, j)); break;
    case READ_FACE_MATERIAL_INDEX: value->SetInt(i >= 0 && i < mesh->faceCount ? mesh->faces[i].material : 0); break;
    case READ_FACE_HAS_NORMALS: value->SetInt(FaceBit(*mesh, i, FACE_HAS_NORMALS)); break;
    case READ_FACE_HAS_TEXCOORDS: value->SetInt(FaceBit(*mesh, i, FACE_HAS_TEXCOORDS)); break;
    case READ_FACE_HAS_BINORMALS: value->SetInt(FaceBit(*mesh, i, FACE_HAS_BINORMALS)); break;
    case READ_POINT_SELECTED:
    case READ_POINT_MARKED:
        if (i >= 0 && i < mesh->pointCount)
            value->SetInt(mesh->pointFlags[i] & (index == READ_POINT_SELECTED ? SP_SELECTED : SP_MARK) ? 1 : 0);
        break;
    // These two readers take the plain index and not edgeIndex, so a negative edge reads as 0 here
    // although the point and sharpness readers accept it.
    case READ_EDGE_SELECTED:
    case READ_EDGE_MARKED:
        // Edge 0 is reserved by the mesh: never a real edge.
        if (i >= 1 && i < mesh->edgeCount)
            value->SetInt(mesh->edges[i].flags & (index == READ_EDGE_SELECTED ? EDGE_SELECTED : EDGE_MARK) ? 1 : 0);
        break;
    case READ_FACE_SELECTED: value->SetInt(FaceBit(*mesh, i, FACE_SELECTED)); break;
    case READ_FACE_MARKED: value->SetInt(FaceBit(*mesh, i, FACE_MARK)); break;
    case READ_EDGE_INDEX: value->SetInt(mesh->GetFaceEdge(i, j)); break;
    case READ_EDGE_SHARPNESS:
        if (edgeIndex)
            value->SetInt(static_cast<int32_t>((mesh->edges[edgeIndex].flags & EDGE_ROUND_LEVEL) >>
                                               EDGE_ROUND_LEVEL_SHIFT));
        break;
    default: ScriptInternalError(script, "lSSolidGets(): unknown function index %d.", index); break;
    }
}

void ShapeGetsInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                     int32_t argumentCount)
{
    ScriptZeroValue(value, ReaderType(index));
    if (!ScriptRequireObjectMode(script, "GetNumXXX()")) return;
    MeshCom* component = MeshShapeArg(object, script, "GetNumXXX()");
    // GetIsNew goes on without a mesh, since its answer depends on the script. The other readers
    // stop with the zero value of their type.
    if (!component && index != READ_IS_NEW) return;
    SolidGets(script, component ? component->mesh.get() : nullptr, arguments, argumentCount, value, index);
}

void MeshDataGetsInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                        int32_t index, int32_t argumentCount)
{
    ScriptZeroValue(value, ReaderType(index));
    if (!ScriptRequireObjectMode(script, "lMeshDataGets()")) return;
    // A meshdata value can belong to any kind of component, so there is no test for SHAPE_MESH as
    // in ShapeGetsInvoke. Asking for the mesh may rebuild the component first.
    SimpleSolid* mesh = MeshDataArg(object, script, "lMeshDataGets()");
    if (!mesh) return;
    SolidGets(script, mesh, arguments, argumentCount, value, index);
}

// --- Selection and marks -------------------------------------------------------------------

int32_t SolidSelects(SimpleSolid* mesh, const ScriptValue* arguments, int32_t argumentCount, int32_t index)
{
    const int32_t i = IntArg(arguments, argumentCount, 0);
    const bool on = IntArg(arguments, argumentCount, 1) != 0;
    int32_t result = 0;
    // The two helpers reach the flags through small accessors that return references, so the same
    // code serves the 8-bit point flags and the 32-bit flags of edges and faces.
    auto clearAll = [&](auto& flagsOf, int32_t first, int32_t count, uint32_t bit) {
        for (int32_t k = first; k < count; ++k)
            if (flagsOf(k) & bit) {
                flagsOf(k) &= ~bit;
                result++;
            }
    };
    // Gives back the old state so that a script can restore it: selecting an unselected face gives
    // 0, and doing it again gives 1. An index out of range gives 0 and changes nothing.
    auto setOne = [&](auto& flagsOf, int32_t count, uint32_t bit) {
        if (i < 0 || i >= count) return;
        result = (flagsOf(i) & bit) ? 1 : 0;
        if (on) flagsOf(i) |= bit;
        else flagsOf(i) &= ~bit;
    };
    auto point = [&](int32_t k) -> uint8_t& { return mesh->pointFlags[k]; };
    auto edge = [&](int32_t k) -> uint32_t& { return mesh->edges[k].flags; };
    auto face = [&](int32_t k) -> uint32_t& { return mesh->faces[k].flags; };
    switch (index) {
    case SELECT_DESELECT_POINTS: clearAll(point, 0, mesh->pointCount, SP_SELECTED); break;
    // Starts at 1 to pass over the reserved edge 0, as DemarkEdges does; points and faces start at
    // 0.
    case SELECT_DESELECT_EDGES: clearAll(edge, 1, mesh->edgeCount, EDGE_SELECTED); break;
    case SELECT_DESELECT_FACES: clearAll(face, 0, mesh->faceCount, FACE_SELECTED); break;
    case SELECT_DEMARK_POINTS: clearAll(point, 0, mesh->pointCount, SP_MARK); break;
    case SELECT_DEMARK_EDGES: clearAll(edge, 1, mesh->edgeCount, EDGE_MARK); break;
    case SELECT_DEMARK_FACES: clearAll(face, 0, mesh->faceCount, FACE_MARK); break;
    case SELECT_SET_POINT_SELECTED: setOne(point, mesh->pointCount, SP_SELECTED); break;
    case SELECT_SET_EDGE_SELECTED: setOne(edge, mesh->edgeCount, EDGE_SELECTED); break;
    case SELECT_SET_FACE_SELECTED: setOne(face, mesh->faceCount, FACE_SELECTED); break;
    case SELECT_SET_POINT_MARKED: setOne(point, mesh->pointCount, SP_MARK); break;
    case SELECT_SET_EDGE_MARKED: setOne(edge, mesh->edgeCount, EDGE_MARK); break;
    case SELECT_SET_FACE_MARKED: setOne(face, mesh->faceCount, FACE_MARK); break;
    default: return 0;
    }
    // A changed selection has to reach the display, separately for points, edges and faces. Marks
    // cause no such update. The display is flagged even when no flag changed.
    if (index == SELECT_DESELECT_POINTS || index == SELECT_SET_POINT_SELECTED) mesh->MarkPointDisplay();
    if (index == SELECT_DESELECT_EDGES || index == SELECT_SET_EDGE_SELECTED) mesh->MarkEdgeDisplay();
    if (index == SELECT_DESELECT_FACES || index == SELECT_SET_FACE_SELECTED) mesh->MarkFaceDisplay();
    return result;
}

void ShapeSelectsInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                        int32_t index, int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "GetNumXXX()")) return;
    // Works on the component's own mesh and does not flag the object as modified, unlike the
    // setters that change geometry.
    if (MeshCom* component = MeshShapeArg(object, script, "GetNumXXX()"))
        value->SetInt(SolidSelects(component->mesh.get(), arguments, argumentCount, index));
}

void MeshDataSelectsInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                           int32_t index, int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "lMeshDataSelects()")) return;
    // The flags are changed on the mesh that RebuildIfNeeded returns, the same one the meshdata
    // readers look at.
    if (SimpleSolid* mesh = MeshDataArg(object, script, "lMeshDataSelects()"))
        value->SetInt(SolidSelects(mesh, arguments, argumentCount, index));
}

// --- Setters, deleters, creases, materials ---------------------------------------------------------

// Gives the face its texture-coordinate list (every corner on coordinate 0)
// or takes it away, with the bit. A mesh without texture coordinates has no
// coordinate for the corners to name: the bit is refused there.
int32_t SetFaceHasTexCoords(SimpleSolid* mesh, int32_t f, bool on)
{
    if (f < 0 || f >= mesh->faceCount) return 0;
    // The former state is the result on every path, including a refusal: asking for the bit on a
    // mesh without texture coordinates gives 0 and leaves the face as it was.
    const int32_t old = (mesh->faces[f].flags & FACE_HAS_TEXCOORDS) ? 1 : 0;
    // Stopping here when nothing would change keeps a face that already has a list from getting a
    // new one, which would set all its corners back to coordinate 0.
    if (on == (old != 0)) return old;
    if (!on) {
        mesh->faces[f].flags &= ~FACE_HAS_TEXCOORDS;
        // The base goes to -1 together with the bit, so the face no longer points at its former
        // list.
        mesh->faces[f].texCoordBase = -1;
    } else {
        if (mesh->texCoordCount < 1) return old;
        // One index is reserved for each corner, and a face has as many corners as edges. The base
        // is stored before the bit is set, so the bit does not stand without a list behind it.
        const int32_t base = mesh->ReserveIndices(mesh->faces[f].edgeCount);
        mesh->faces[f].texCoordBase = base;
        mesh->faces[f].flags |= FACE_HAS_TEXCOORDS;
    }
    mesh->InvalidateGeometry();
    return old;
}

void SetterInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                  int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "MeshSetXXX()")) return;
    MeshCom* component = MeshShapeArg(object, script, "MeshSetXXX()");
    if (!component) return;
    SimpleSolid* mesh = component->mesh.get();
    // What i, j and k mean depends on the case: for the corner setters they are face, corner and
    // new index; for the face material they are face and slot, with k unused. Missing ones read as
    // 0.
    const int32_t i = IntArg(arguments, argumentCount, 0);
    const int32_t j = IntArg(arguments, argumentCount, 1);
    const int32_t k = IntArg(arguments, argumentCount, 2);
    int32_t result = 0;
    switch (index) {
    case SET_POINT:
        if (i >= 0)
            result = mesh->SetPoint(i, Point3{arguments[1].Float(0), arguments[1].Float(1), arguments[1].Float(2)});
        break;
    case SET_TEXCOORD: result = mesh->SetTexCoord(i, Point2{arguments[1].Float(0), arguments[1].Float(1)}); break;
    case SET_FACE_POINT_INDEX: result = mesh->SetFacePoint(i, j, k); break;
    case SET_FACE_TEXCOORD_INDEX: result = mesh->SetFaceCornerTexCoord(i, j, k); break;
    case SET_FACE_MATERIAL_INDEX: result = mesh->SetFaceMaterial(i, j); break;
    case SET_FACE_HAS_TEXCOORDS: result = SetFaceHasTexCoords(mesh, i, j != 0); break;
    case REMOVE_UNUSED_TEXCOORDS: result = mesh->RemoveUnusedTexCoords(); break;
    case REMOVE_UNUSED_NORMALS: result = mesh->RemoveUnusedNormals(); break;
    case REMOVE_UNUSED_BINORMALS: break; // binormals are recomputed with the normals
    case REMOVE_UNUSED_MATERIALS: result = mesh->RemoveUnusedMaterials(); break;
    case REMOVE_UNUSED_DATA:
        // The result is the total removed from the three arrays. C++ does not fix the order in
        // which the three calls run, so none of them may depend on another having run first.
        result = mesh->RemoveUnusedNormals() + mesh->RemoveUnusedTexCoords() + mesh->RemoveUnusedMaterials();
        // When a single slot is left, the component's own material is set to the one in that slot,
        // so that the two agree.
        if (mesh->materialCount == 1) component->SetMaterial(mesh->GetMaterialN(0), nullptr, true);
        break;
    // An unknown index leaves here, before the component is flagged for rebuilding and the object
    // is marked as modified.
    default: ScriptInternalError(script, "unknown index %d in mesh setters", index); return;
    }
    // Reached by every known index, even if the mesh refused the change and the result is 0; the
    // cost is a rebuild that may not have been needed.
    mesh->InvalidateGeometry();
    component->rebuild = 1;
    value->SetInt(result);
    ScriptSetObjectModified(script);
}

// Looks up the shape itself and does not use MeshShapeArg, which would refuse shapes of other
// kinds. Those take a material too, but only as slot 0. The results differ: a shape without a mesh
// gives 0 when the material was set and -1 when it was refused, while a mesh gives 1 when both
// material and name were set and 0 otherwise.
void MaterialSetterInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                          int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "MeshSetXXX()")) return;
    bool wasShape = false;
    ComRec* component = nullptr;
    if (object) {
        ScriptValue v;
        object->Eval(script, &v);
        wasShape = v.type == ST_SHAPE;
        component = ShapeOfValue(v);
        v.Release();
    }
    if (!wasShape) {
        ScriptInternalError(script, "'%s' is only allowed for shapes", "MeshSetXXX()");
        return;
    }
    if (!component) return;
    const int32_t slot = IntArg(arguments, argumentCount, 0);
    // A value of another type counts as no material, so the handle is not cast unless the type tag
    // matches.
    auto* material =
        argumentCount > 1 && arguments[1].type == ST_MATERIAL ? static_cast<Material*>(arguments[1].Handle()) : nullptr;
    if (component->kind != SHAPE_MESH || !component->mesh) {
        // Without a mesh there are no slots, just the component's own material, so any slot but 0
        // and a null material are refused.
        if (slot != 0 || !material) {
            value->SetInt(-1);
            return;
        }
        component->SetMaterial(material, nullptr, false);
        component->rebuild = 1;
        ScriptSetObjectModified(script);
        return;
    }
    if (!material) return;
    SimpleSolid* mesh = component->mesh.get();
    // The mesh decides whether the slot exists; if it refuses, nothing has been changed or flagged
    // yet.
    if (!mesh->SetMaterialN(slot, material)) return;
    // The slot keeps a name beside its material, so the name has to be replaced along with it, or
    // the slot would go on carrying the old one.
    value->SetInt(mesh->SetMaterialNameN(slot, material->name.c_str()) ? 1 : 0);
    // The component's own material follows slot 0; the other slots leave it alone.
    if (slot == 0) component->SetMaterial(material, nullptr, true);
    // New materials leave the geometry as it is, so the mesh is told about the materials and no
    // rebuild is requested.
    mesh->MarkMaterialsChanged();
    ScriptSetObjectModified(script);
}

void DeleterInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                   int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "MeshShapeEditXXX()")) return;
    MeshCom* component = MeshShapeArg(object, script, "MeshShapeEditXXX()");
    if (!component) return;
    SimpleSolid* mesh = component->mesh.get();
    const int32_t i = IntArg(arguments, argumentCount, 0);
    int32_t deleted = 0;
    switch (index) {
    case DELETE_POINT:
        // The arguments of the three delete functions read alike: whether to go by marks instead
        // of the selection, whether to delete a single element, and its index. The index counts
        // only in the single form, so it is checked here and passed as 0 elsewhere.
        if (i >= 0 && i < mesh->pointCount) deleted = mesh->DeletePoints(false, true, i);
        break;
    case DELETE_EDGE:
        // The range starts at 1, so a script can't delete the reserved edge 0.
        if (i >= 1 && i < mesh->edgeCount) deleted = mesh->DeleteEdges(false, true, i);
        break;
    case DELETE_FACE:
        if (i >= 0 && i < mesh->faceCount) deleted = mesh->DeleteFaces(false, true, i);
        break;
    case DELETE_SELECTED_POINTS: deleted = mesh->DeletePoints(false, false, 0); break;
    case DELETE_SELECTED_EDGES: deleted = mesh->DeleteEdges(false, false, 0); break;
    case DELETE_SELECTED_FACES: deleted = mesh->DeleteFaces(false, false, 0); break;
    case DELETE_MARKED_POINTS: deleted = mesh->DeletePoints(true, false, 0); break;
    case DELETE_MARKED_EDGES: deleted = mesh->DeleteEdges(true, false, 0); break;
    case DELETE_MARKED_FACES: deleted = mesh->DeleteFaces(true, false, 0); break;
    default: ScriptInternalError(script, "unknown index %d in mesh deleters", index); return;
    }
    value->SetInt(deleted);
    // A call that deleted nothing leaves the component and the object's modified state alone.
    if (deleted > 0) {
        component->rebuild = 1;
        ScriptSetObjectModified(script);
    }
}

void EdgeSharpnessInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                         int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "shape.SetEdgeRounded()")) return;
    MeshCom* component = MeshShapeArg(object, script, "SetEdgeRounded()");
    if (!component) return;
    const int32_t edge = IntArg(arguments, argumentCount, 0);
    // The edge may carry a sign, so its absolute value is compared with the count. It is widened
    // first because the lowest 32-bit number, -2147483648, has no positive counterpart in 32 bits.
    if (std::abs(static_cast<int64_t>(edge)) >= component->mesh->edgeCount) return;
    // Edge 0 passes the range test above, so whether it is accepted rests with SetEdgeRounded. A
    // refusal returns 0 and flags nothing.
    if (!component->mesh->SetEdgeRounded(edge, IntArg(arguments, argumentCount, 1))) return;
    value->SetInt(1);
    component->rebuild = 1;
    ScriptSetObjectModified(script);
}

void AddMaterialInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                       int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "shape.AddMaterial()")) return;
    MeshCom* component = MeshShapeArg(object, script, "AddMaterial()");
    if (!component) return;
    auto* material =
        argumentCount > 0 && arguments[0].type == ST_MATERIAL ? static_cast<Material*>(arguments[0].Handle()) : nullptr;
    // A null material still adds a slot, which a script can fill later with SetMaterial using the
    // index returned here. Such a slot is given no name.
    const int32_t slot = component->mesh->AddMaterial(material);
    if (material) component->mesh->SetMaterialNameN(slot, material->name.c_str());
    value->SetInt(slot);
    ScriptSetObjectModified(script);
}

// --- Conversions -----------------------------------------------------------------------------

// A conversion deletes the component it converts, possibly the plug-in shape
// whose build is running inside a redraw: invariant scripts may not call it.
int32_t CheckConversion(SCExpr*, ScriptObject* script, SCExpr**, int32_t* index)
{
    if (script && script->invariant)
        ScriptError(script, "cannot call function '%s()' in invariant script",
                    *index == CONVERT_TO_MESH ? "ConvertToMesh" : "ConvertToSubdivided");
    return ST_SHAPE;
}

void ConversionInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t index, int32_t)
{
    // The null shape is the result of every early return; a conversion that fails later chooses
    // its own result.
    SetShapeValue(value, nullptr);
    const char* what = index == CONVERT_TO_MESH ? "ConvertToMesh" : "ConvertToSubdivided";
    if (!ScriptRequireObjectMode(script, what)) return;
    // A script that cannot call it was refused when it compiled; one built
    // by hand is refused here.
    if (script->invariant) return;
    bool wasShape = false;
    ComRec* component = nullptr;
    if (object) {
        ScriptValue v;
        object->Eval(script, &v);
        wasShape = v.type == ST_SHAPE;
        component = ShapeOfValue(v);
        v.Release();
    }
    if (!wasShape) {
        ScriptInternalError(script, "'%s' is only allowed for shapes", what);
        return;
    }
    Object* current = ScriptCurrentObject(script);
    if (!component || !current) return;
    ComRec* made = nullptr;
    ScriptWillChangeObject(script);
    // The change is announced before the pause begins, and the pause lasts until the function
    // returns, so all of the conversion runs inside it. Swapping the two lines would put the
    // announcement inside the pause as well.
    ScriptUndoPause pause(script);
    if (index == CONVERT_TO_MESH) {
        made = current->ConvertComponentToMesh(component);
        if (!made) {
            // A failed ConvertToMesh gives back the shape it was called on, so a script can go on
            // with the result. A failed ConvertToSubdivided gives a null shape instead.
            SetShapeValue(value, component);
            return;
        }
    } else {
        // The conversion works on a list and replaces an entry in place with the new component. An
        // entry that still holds the old pointer means that nothing was converted.
        ComRec* list[1] = {component};
        current->ConvertToSubdivision(list, 1);
        made = list[0] != component ? list[0] : nullptr;
        if (!made) return;
    }
    ScriptSetObjectModified(script);
    // The old component may be gone by now, so the script has to drop what it still holds of it.
    // From here on the pointer serves to identify the component and must not be followed.
    script->ForgetObject(component);
    SetShapeValue(value, made);
}

// --- tridata ----------------------------------------------------------------------------------

TriData* TriDataArg(SCExpr* object, ScriptObject* script, const char* what)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool tri = v.type == ST_TRIDATA;
    auto* data = tri ? static_cast<TriData*>(v.Handle()) : nullptr;
    v.Release();
    if (!tri) ScriptInternalError(script, "%s called with non-meshdata", what);
    return data;
}

void TriCountInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t index, int32_t)
{
    ScriptZeroValue(value, ST_INT);
    const char* what = index == TRI_NUM_POINTS      ? "GetNumPoints()"
                       : index == TRI_NUM_TRIANGLES ? "GetNumTriangles()"
                                                    : "GetNumMaterials()";
    if (!ScriptRequireObjectMode(script, what)) return;
    TriData* data = TriDataArg(object, script, what);
    if (!data) return;
    // The counts come from the fields of the data and not from the sizes of its arrays, which is
    // why the readers below check an index against both.
    value->SetInt(index == TRI_NUM_POINTS      ? data->vertexCount
                  : index == TRI_NUM_TRIANGLES ? data->triangleCount
                                               : data->materialCount);
}

void TriPointInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                    int32_t argumentCount)
{
    ScriptZeroValue(value, ST_FLOAT3);
    const char* what = index == TRI_POINT ? "GetPoint()" : "GetNormal()";
    if (!ScriptRequireObjectMode(script, what)) return;
    TriData* data = TriDataArg(object, script, what);
    const int32_t i = IntArg(arguments, argumentCount, 0);
    if (!data || i < 0 || i >= data->vertexCount) return;
    const std::vector<float>& from = index == TRI_POINT ? data->positions : data->normals;
    const size_t at = static_cast<size_t>(i) * 3;
    // Point i takes three floats from 3*i on: point 4 needs entries 12 to 14, so the array must
    // hold at least 15. The second check matters because an array, such as that of the normals,
    // may be shorter than vertexCount suggests; the result is then (0,0,0).
    if (at + 2 >= from.size()) return;
    SetPoint3(value, Point3{from[at], from[at + 1], from[at + 2]});
}

void TriTexCoordInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                       int32_t argumentCount)
{
    ScriptZeroValue(value, ST_FLOAT2);
    if (!ScriptRequireObjectMode(script, "GetTexCoord()")) return;
    TriData* data = TriDataArg(object, script, "GetTexCoord()");
    const int32_t i = IntArg(arguments, argumentCount, 0);
    if (!data || i < 0 || i >= data->vertexCount) return;
    const size_t at = static_cast<size_t>(i) * 2;
    // Two floats for each vertex here: vertex 4 is read from entries 8 and 9. Data without texture
    // coordinates gives (0,0) for every vertex.
    if (at + 1 >= data->texCoords.size()) return;
    value->SetFloat(data->texCoords[at], 0);
    value->SetFloat(data->texCoords[at + 1], 1);
}

void TriIndexInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                    int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    const char* what = index == TRI_INDEX ? "GetIndex()" : "GetMatIndex()";
    if (!ScriptRequireObjectMode(script, what)) return;
    TriData* data = TriDataArg(object, script, what);
    if (!data) return;
    const int64_t i = IntArg(arguments, argumentCount, 0);
    const std::vector<int32_t>& from = index == TRI_INDEX ? data->indices : data->triangleMaterials;
    // GetIndex counts corners and GetMatIndex counts triangles. With 10 triangles the first
    // accepts 0 to 29 and the second 0 to 9, and the corners of triangle 4 are at 12, 13 and 14.
    // The product is formed in 64 bits so that a large triangle count can't overflow it.
    const int64_t limit = index == TRI_INDEX ? int64_t{3} * data->triangleCount : data->triangleCount;
    if (i >= 0 && i < limit && static_cast<size_t>(i) < from.size()) value->SetInt(from[static_cast<size_t>(i)]);
}

void TriMaterialInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                       int32_t argumentCount)
{
    ScriptZeroValue(value, ST_MATERIAL);
    if (!ScriptRequireObjectMode(script, "GetMaterial()")) return;
    TriData* data = TriDataArg(object, script, "GetMaterial()");
    const int32_t i = IntArg(arguments, argumentCount, 0);
    // The index has to lie within both the count and the array; outside either the script gets the
    // empty material value.
    if (!data || i < 0 || i >= data->materialCount || static_cast<size_t>(i) >= data->materials.size()) return;
    value->SetHandle(ST_MATERIAL, data->materials[static_cast<size_t>(i)]);
}

// --- Registration -----------------------------------------------------------------------------

const ParamSpec kMeshNoArguments[] = {{}};
// Each list ends with an empty entry, because it is handed on as a bare pointer without a length.
// The order of the entries is the order in which the functions above read their arguments.
const ParamSpec kLoc3[] = {{"loc", ST_FLOAT3, true, false}, {}};
const ParamSpec kLoc2[] = {{"loc", ST_FLOAT2, true, false}, {}};
const ParamSpec kOpenFace[] = {{"matNo", ST_INT, true, false}, {"flags", ST_INT, true, false}, {}};
const ParamSpec kIndex[] = {{"index", ST_INT, true, false}, {}};
const ParamSpec kIndexPoint3[] = {{"index", ST_INT, true, false}, {"val", ST_FLOAT3, true, false}, {}};
const ParamSpec kIndexPoint2[] = {{"index", ST_INT, true, false}, {"val", ST_FLOAT2, true, false}, {}};
const ParamSpec kIndexMaterial[] = {{"index", ST_INT, true, false}, {"mat", ST_MATERIAL, true, false}, {}};
// Serves the selection setters as well, where the second value is not an index but the switch for
// on or off.
const ParamSpec kTwoIndices[] = {{"index", ST_INT, true, false}, {"index2", ST_INT, true, false}, {}};
const ParamSpec kThreeIndices[] = {
    {"index", ST_INT, true, false}, {"index2", ST_INT, true, false}, {"index3", ST_INT, true, false}, {}};
const ParamSpec kEdgeLevel[] = {{"index", ST_INT, true, false}, {"level", ST_INT, true, false}, {}};
const ParamSpec kMaterial[] = {{"mat", ST_MATERIAL, true, false}, {}};

// The index travels through AddMemberFunction and comes back to the function that carries out the
// call.
struct MemberRow {
    const char* name;
    int32_t index;
    const ParamSpec* parameters;
};

// Installed on both meshdata and shape, each with its own function, so a new row shows up in both
// types. GetIsNew is not listed, as it belongs to shape alone.
const MemberRow kReaders[] = {
    {"GetNumPoints", READ_NUM_POINTS, kMeshNoArguments},
    {"GetNumNormals", READ_NUM_NORMALS, kMeshNoArguments},
    {"GetNumTexCoords", READ_NUM_TEXCOORDS, kMeshNoArguments},
    {"GetNumBinormals", READ_NUM_BINORMALS, kMeshNoArguments},
    {"GetNumMaterials", READ_NUM_MATERIALS, kMeshNoArguments},
    {"GetNumFaces", READ_NUM_FACES, kMeshNoArguments},
    {"GetNumEdges", READ_NUM_EDGES, kMeshNoArguments},
    {"GetPoint", READ_POINT, kIndex},
    {"GetNormal", READ_NORMAL, kIndex},
    {"GetBinormal", READ_BINORMAL, kIndex},
    {"GetTexCoord", READ_TEXCOORD, kIndex},
    {"GetMaterial", READ_MATERIAL, kIndex},
    {"GetEdgePoint0", READ_EDGE_POINT0, kIndex},
    {"GetEdgePoint1", READ_EDGE_POINT1, kIndex},
    {"GetNumSides", READ_NUM_SIDES, kIndex},
    {"GetFacePointIndex", READ_FACE_POINT_INDEX, kTwoIndices},
    {"GetFaceNormalIndex", READ_FACE_NORMAL_INDEX, kTwoIndices},
    {"GetFaceTexCoordIndex", READ_FACE_TEXCOORD_INDEX, kTwoIndices},
    {"GetFaceBinormalIndex", READ_FACE_BINORMAL_INDEX, kTwoIndices},
    {"GetFaceMaterialIndex", READ_FACE_MATERIAL_INDEX, kIndex},
    {"GetEdgeIndex0", READ_EDGE_INDEX0, kIndex},
    {"GetEdgeIndex1", READ_EDGE_INDEX1, kIndex},
    {"GetFaceHasNormals", READ_FACE_HAS_NORMALS, kIndex},
    {"GetFaceHasTexCoords", READ_FACE_HAS_TEXCOORDS, kIndex},
    {"GetFaceHasBinormals", READ_FACE_HAS_BINORMALS, kIndex},
    {"GetPointSelected", READ_POINT_SELECTED, kIndex},
    {"GetEdgeSelected", READ_EDGE_SELECTED, kIndex},
    {"GetFaceSelected", READ_FACE_SELECTED, kIndex},
    {"GetPointMarked", READ_POINT_MARKED, kIndex},
    {"GetEdgeMarked", READ_EDGE_MARKED, kIndex},
    {"GetFaceMarked", READ_FACE_MARKED, kIndex},
    {"GetEdgeIndex", READ_EDGE_INDEX, kTwoIndices},
    {"GetEdgeSharpness", READ_EDGE_SHARPNESS, kIndex},
};

// Like kReaders, this table goes onto both types. The parameter list in each row has to fit the
// index: no arguments for the clearing ones, two for the setters.
const MemberRow kSelects[] = {
    {"DeselectPoints", SELECT_DESELECT_POINTS, kMeshNoArguments},
    {"DeselectEdges", SELECT_DESELECT_EDGES, kMeshNoArguments},
    {"DeselectFaces", SELECT_DESELECT_FACES, kMeshNoArguments},
    {"DemarkPoints", SELECT_DEMARK_POINTS, kMeshNoArguments},
    {"DemarkEdges", SELECT_DEMARK_EDGES, kMeshNoArguments},
    {"DemarkFaces", SELECT_DEMARK_FACES, kMeshNoArguments},
    {"SetPointSelected", SELECT_SET_POINT_SELECTED, kTwoIndices},
    {"SetEdgeSelected", SELECT_SET_EDGE_SELECTED, kTwoIndices},
    {"SetFaceSelected", SELECT_SET_FACE_SELECTED, kTwoIndices},
    {"SetPointMarked", SELECT_SET_POINT_MARKED, kTwoIndices},
    {"SetEdgeMarked", SELECT_SET_EDGE_MARKED, kTwoIndices},
    {"SetFaceMarked", SELECT_SET_FACE_MARKED, kTwoIndices},
};

} // namespace mesh_bindings

void InstallMeshBindings(SymbolTree& symbols, SymbolTree& structs)
{
    using namespace mesh_bindings;
    // The shape type has to be in the tree before this function runs. If it is not, its members
    // are passed over and just meshdata, tridata and the constants are installed.
    auto* shape = static_cast<SCStruct*>(structs.Find("shape"));
    if (shape) {
        // The third argument is the index the function gets at each call. For the building members
        // it also picks the message texts, so it has to be the matching BuildMember value.
        shape->AddMemberFunction("Open", ST_INT, BUILD_OPEN, kMeshNoArguments, BuildInvoke);
        shape->AddMemberFunction("Close", ST_INT, BUILD_CLOSE, kMeshNoArguments, BuildInvoke);
        shape->AddMemberFunction("AddPoint", ST_INT, BUILD_ADD_POINT, kLoc3, BuildInvoke);
        shape->AddMemberFunction("AddTexCoord", ST_INT, BUILD_ADD_TEXCOORD, kLoc2, BuildInvoke);
        shape->AddMemberFunction("OpenFace", ST_INT, BUILD_OPEN_FACE, kOpenFace, BuildInvoke);
        shape->AddMemberFunction("CloseFace", ST_INT, BUILD_CLOSE_FACE, kMeshNoArguments, BuildInvoke);
        shape->AddMemberFunction("VertexN", ST_INT, BUILD_VERTEX, kIndex, BuildInvoke);
        shape->AddMemberFunction("TexCoordN", ST_INT, BUILD_TEXCOORD, kIndex, BuildInvoke);
        shape->AddMemberFunction("SetPoint", ST_INT, SET_POINT, kIndexPoint3, SetterInvoke);
        shape->AddMemberFunction("SetTexCoord", ST_INT, SET_TEXCOORD, kIndexPoint2, SetterInvoke);
        shape->AddMemberFunction("SetMaterial", ST_INT, SET_MATERIAL, kIndexMaterial, MaterialSetterInvoke);
        shape->AddMemberFunction("SetFacePointIndex", ST_INT, SET_FACE_POINT_INDEX, kThreeIndices, SetterInvoke);
        shape->AddMemberFunction("SetFaceTexCoordIndex", ST_INT, SET_FACE_TEXCOORD_INDEX, kThreeIndices,
                                 SetterInvoke);
        shape->AddMemberFunction("SetFaceMaterialIndex", ST_INT, SET_FACE_MATERIAL_INDEX, kTwoIndices, SetterInvoke);
        shape->AddMemberFunction("SetFaceHasTexCoords", ST_INT, SET_FACE_HAS_TEXCOORDS, kTwoIndices, SetterInvoke);
        shape->AddMemberFunction("RemoveUnusedData", ST_INT, REMOVE_UNUSED_DATA, kMeshNoArguments, SetterInvoke);
        shape->AddMemberFunction("RemoveUnusedTexCoords", ST_INT, REMOVE_UNUSED_TEXCOORDS,
            kMeshNoArguments, SetterInvoke);
        shape->AddMemberFunction("RemoveUnusedNormals", ST_INT, REMOVE_UNUSED_NORMALS, kMeshNoArguments, SetterInvoke);
        shape->AddMemberFunction("RemoveUnusedBinormals", ST_INT, REMOVE_UNUSED_BINORMALS,
            kMeshNoArguments, SetterInvoke);
        shape->AddMemberFunction("RemoveUnusedMaterials", ST_INT, REMOVE_UNUSED_MATERIALS,
            kMeshNoArguments, SetterInvoke);
        const MemberRow deleters[] = {
            {"DeletePoint", DELETE_POINT, kIndex},
            {"DeleteEdge", DELETE_EDGE, kIndex},
            {"DeleteFace", DELETE_FACE, kIndex},
            {"DeleteSelectedPoints", DELETE_SELECTED_POINTS, kMeshNoArguments},
            {"DeleteSelectedEdges", DELETE_SELECTED_EDGES, kMeshNoArguments},
            {"DeleteSelectedFaces", DELETE_SELECTED_FACES, kMeshNoArguments},
            {"DeleteMarkedPoints", DELETE_MARKED_POINTS, kMeshNoArguments},
            {"DeleteMarkedEdges", DELETE_MARKED_EDGES, kMeshNoArguments},
            {"DeleteMarkedFaces", DELETE_MARKED_FACES, kMeshNoArguments},
        };
        // All rows share one function and return an int, the number of elements deleted.
        for (const MemberRow& row : deleters)
            shape->AddMemberFunction(row.name, ST_INT, row.index, row.parameters, DeleterInvoke);
        // EdgeSharpnessInvoke ignores its index, so the 0 has no meaning; the same goes for the 1
        // given to AddMaterial below.
        shape->AddMemberFunction("SetEdgeSharpness", ST_INT, 0, kEdgeLevel, EdgeSharpnessInvoke);
        const int32_t toMesh =
            shape->AddMemberFunction("ConvertToMesh", ST_SHAPE, CONVERT_TO_MESH, kMeshNoArguments, ConversionInvoke);
        const int32_t toSubdivided =
            shape->AddMemberFunction("ConvertToSubdivided", ST_SHAPE, CONVERT_TO_SUBDIVIDED,
                kMeshNoArguments, ConversionInvoke);
        // AddMemberFunction returns the member's position in the list, which is used here to
        // attach the check that refuses conversions in invariant scripts.
        shape->members[static_cast<size_t>(toMesh)]->typeFun = CheckConversion;
        shape->members[static_cast<size_t>(toSubdivided)]->typeFun = CheckConversion;
        shape->AddMemberFunction("AddMaterial", ST_INT, 1, kMaterial, AddMaterialInvoke);
    }

    auto* meshData = new SCStruct("meshdata");
    for (const MemberRow& row : kReaders) {
        // The declared type comes from ReaderType, the same function the reader uses for its zero
        // value, so the two can't drift apart.
        meshData->AddMemberFunction(row.name, ReaderType(row.index), row.index, row.parameters, MeshDataGetsInvoke);
        if (shape) shape->AddMemberFunction(row.name, ReaderType(row.index), row.index,
            row.parameters, ShapeGetsInvoke);
    }
    for (const MemberRow& row : kSelects) {
        meshData->AddMemberFunction(row.name, ST_INT, row.index, row.parameters, MeshDataSelectsInvoke);
        if (shape) shape->AddMemberFunction(row.name, ST_INT, row.index, row.parameters, ShapeSelectsInvoke);
    }
    if (shape) shape->AddMemberFunction("GetIsNew", ST_INT, READ_IS_NEW, kMeshNoArguments, ShapeGetsInvoke);
    // The type is put into the tree after its members have been added, so it is complete once it
    // can be found there.
    structs.Insert(meshData);

    auto* triData = new SCStruct("tridata");
    // The names match those of meshdata, but the functions and index numbers are different ones:
    // here the values of TriReader apply, not those of SolidReader.
    triData->AddMemberFunction("GetNumPoints", ST_INT, TRI_NUM_POINTS, kMeshNoArguments, TriCountInvoke);
    triData->AddMemberFunction("GetNumTriangles", ST_INT, TRI_NUM_TRIANGLES, kMeshNoArguments, TriCountInvoke);
    triData->AddMemberFunction("GetNumMaterials", ST_INT, TRI_NUM_MATERIALS, kMeshNoArguments, TriCountInvoke);
    triData->AddMemberFunction("GetPoint", ST_FLOAT3, TRI_POINT, kIndex, TriPointInvoke);
    triData->AddMemberFunction("GetNormal", ST_FLOAT3, TRI_NORMAL, kIndex, TriPointInvoke);
    triData->AddMemberFunction("GetTexCoord", ST_FLOAT2, TRI_TEXCOORD, kIndex, TriTexCoordInvoke);
    triData->AddMemberFunction("GetIndex", ST_INT, TRI_INDEX, kIndex, TriIndexInvoke);
    triData->AddMemberFunction("GetMatIndex", ST_INT, TRI_MAT_INDEX, kIndex, TriIndexInvoke);
    triData->AddMemberFunction("GetMaterial", ST_MATERIAL, TRI_MATERIAL, kIndex, TriMaterialInvoke);
    structs.Insert(triData);

    // The bits a script may pass to OpenFace. The list has to match the mask there: a constant
    // added here alone would be dropped by the mask.
    const struct {
        const char* name;
        uint32_t bit;
    } flags[] = {{"FACE_SHOW_BACK", FACE_SHOW_BACK},
                 {"FACE_HAS_NORMALS", FACE_HAS_NORMALS},
                 {"FACE_HAS_TEXCOORDS", FACE_HAS_TEXCOORDS},
                 {"FACE_HAS_BINORMALS", FACE_HAS_BINORMALS}};
    for (const auto& f : flags) {
        ScriptValue constant;
        constant.type = ST_INT;
        // Script integers are signed, so the bits are cast here and cast back to unsigned in
        // OpenFace; the bit pattern stays the same.
        constant.SetInt(static_cast<int32_t>(f.bit));
        symbols.Insert(new SCConstSymbol(f.name, constant));
    }
}
