// The shape type: a script's handle to a component of the current object,
// its data members (placement, name, selection, layer and the settings of
// each primitive kind), its kind, children, transforms and splines, the four
// functions that add components, and the shape-kind constants.
//
// Everything that touches a component needs an object being edited; each
// change marks the object modified (ScriptSetObjectModified) and records no
// undo step. A shape whose component has ended reads as null.
#include "script/ScriptShapeBindings.h"

#include "anim/curves/Bezier.h"
#include "foundation/HandleItems.h"
#include "foundation/Math3D.h"
#include "mesh/MeshTriData.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptExpr.h"
#include "script/ScriptModelAccess.h"
#include "script/ScriptObject.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

void SetShapeValue(ScriptValue* value, const ComRec* component)
{
    // The payload is cleared before the handle is set, so no bytes of an earlier value remain. A
    // null component makes a null shape, still of type ST_SHAPE.
    std::memset(value->payload, 0, sizeof value->payload);
    value->SetHandle(ST_SHAPE, component);
}

// Null here can mean a value of another type, a null shape or a component that has ended. Callers
// that must tell these apart look at the value's type themselves.
ComRec* ShapeOfValue(const ScriptValue& value)
{
    if (value.type != ST_SHAPE) return nullptr;
    return static_cast<ComRec*>(value.Handle());
}

namespace shape_bindings {

// Shape-kind constants are the component kinds offset by this.
constexpr int32_t kShapeKindBase = 1000;

enum PointMember : int32_t { MEMBER_LOC = 1, MEMBER_BBOX_LO = 2, MEMBER_BBOX_HI = 3 };
// The values index kIntMemberNames and are the numbers registered in InstallShapeBindings, so a
// new member needs its name at the same position. IntMemberName also takes the first and last
// entries as the limits of its range.
enum IntMember : int32_t {
    MEMBER_SELECTED = 1,
    MEMBER_MARKED,
    MEMBER_LAYER,
    MEMBER_LAT,
    MEMBER_LON,
    MEMBER_CAP_START,
    MEMBER_CAP_END,
};
enum FloatMember : int32_t {
    MEMBER_DIAMETER = 1,
    MEMBER_START_DIAMETER,
    MEMBER_END_DIAMETER,
    MEMBER_SMOOTH_ANGLE,
    MEMBER_LENGTH,
};
// Two pairs share the numbers 1 and 2. The first pair goes to TransformInvoke and the second to
// SplineInvoke, so a number has meaning only together with its handler.
enum ShapeFunction : int32_t {
    SHAPE_FUNCTION_GLOBAL_TRANSFORM = 1,
    SHAPE_FUNCTION_GLOBAL_NORMAL_TRANSFORM = 2,
    SHAPE_FUNCTION_NUM_SPLINES = 1,
    SHAPE_FUNCTION_SPLINE = 2,
};
// Starts at 0 because it indexes kCreationNames and kCreationArgumentCounts directly; both tables
// have to keep this order. CREATE_MESH is handled by the default branch of ShapeFun::Make.
enum CreationFunction : int32_t { CREATE_MESH, CREATE_CUBE, CREATE_CYLINDER, CREATE_SPHERE };

const char* const kIntMemberNames[] = {"", "Selected", "Marked", "layer", "lat", "lon", "CapStart", "CapEnd"};
// Indexed by axis number 1 to 3, so slot 0 is a filler. The same number less one picks the element
// of the cube's own array: 2 is "cube.ysize" and size[1].
const char* const kCubeSizeTexts[] = {"", "cube.xsize", "cube.ysize", "cube.zsize"};
const char* const kCubeDivisionTexts[] = {"", "cube.xdivisions", "cube.ydivisions", "cube.zdivisions"};

const char* FloatMemberName(int32_t index)
{
    switch (index) {
    case MEMBER_START_DIAMETER: return "startdiameter";
    case MEMBER_END_DIAMETER: return "enddiameter";
    case MEMBER_SMOOTH_ANGLE: return "smoothangle";
    case MEMBER_LENGTH: return "length";
    default: return "diameter";
    }
}

const char* IntMemberName(int32_t index)
{
    return index >= MEMBER_SELECTED && index <= MEMBER_CAP_END ? kIntMemberNames[index] : "???";
}

// --- Operands -------------------------------------------------------------------------

// Evaluates the member's object. Not a shape: the internal error with `what`
// and *wasShape false. A null shape gives null silently.
ComRec* ShapeArg(SCExpr* object, ScriptObject* script, const char* what, bool* wasShape = nullptr)
{
    // Set before the first exit, so the caller's flag is defined on every path.
    if (wasShape) *wasShape = false;
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool shape = v.type == ST_SHAPE;
    ComRec* component = shape ? ShapeOfValue(v) : nullptr;
    // The component was read out first, because the value is finished with after this. Releasing
    // before the type test covers the error path as well.
    v.Release();
    if (!shape) {
        ScriptInternalError(script, "'%s' is only allowed for shapes", what);
        return nullptr;
    }
    if (wasShape) *wasShape = true;
    return component;
}

// The same without messages, for the readers that give their failure values.
ComRec* QuietShapeArg(SCExpr* object, ScriptObject* script)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    ComRec* component = ShapeOfValue(v);
    v.Release();
    return component;
}

// Gives null in three cases: a value that is not a shape and a shape of another kind, both
// reported here, and a null shape, which is silent. Callers therefore just stop on null and add no
// message. The kind test is what makes the cast to CubeCom correct.
CubeCom* CubeShapeArg(SCExpr* object, ScriptObject* script, const char* what)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool shape = v.type == ST_SHAPE;
    ComRec* component = shape ? ShapeOfValue(v) : nullptr;
    v.Release();
    if (!shape) {
        ScriptError(script, "%s called with non-shape", what);
        return nullptr;
    }
    if (!component) return nullptr;
    if (component->kind != SHAPE_CUBE) {
        ScriptError(script, "%s is only allowed for cube shapes", what);
        return nullptr;
    }
    return static_cast<CubeCom*>(component);
}

PathCom* PathShapeArg(SCExpr* object, ScriptObject* script)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    const bool shape = v.type == ST_SHAPE;
    ComRec* component = shape ? ShapeOfValue(v) : nullptr;
    v.Release();
    // A null shape passes this test and comes out as null without a message; an existing component
    // of another kind is an error.
    if (!shape || (component && component->kind != SHAPE_PATH)) {
        ScriptInternalError(script, "'%s' is only allowed for path shapes", "GetPathXXX()");
        return nullptr;
    }
    return static_cast<PathCom*>(component);
}

void SetPoint3(ScriptValue* value, const Point3& p) { ScriptPoint3Value(value, p.x, p.y, p.z); }

Point3 Point3Of(const ScriptValue& value) { return Point3{value.Float(0), value.Float(1), value.Float(2)}; }

// The value's own type, not the member's, decides how the payload is read: assigning int 3 to a
// float member gives 3.0.
float FloatOfValue(const ScriptValue& value)
{
    return value.type == ST_INT ? static_cast<float>(value.Int()) : value.Float();
}

int32_t IntOfValue(const ScriptValue& value)
{
    // A plain cast of a float outside the range of int is undefined in C++, so the conversion goes
    // through the script's own function.
    return value.type == ST_FLOAT ? ScriptFloatToInt(value.Float()) : value.Int();
}

// --- Common data members ----------------------------------------------------------------

void PointEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    // The result is set before any exit, so each early return below leaves a proper float3 of
    // zeros.
    ScriptZeroValue(value, ST_FLOAT3);
    // These readers need no object mode; a null shape reads as zeros.
    ComRec* c = QuietShapeArg(object, script);
    if (!c) return;
    if (index == MEMBER_LOC) {
        SetPoint3(value, c->GetBase().origin);
        return;
    }
    // Holds the low corner in elements 0 to 2 and the high corner in 3 to 5. For {-1, -2, -3, 1,
    // 2, 3}, bboxLo reads (-1, -2, -3) and bboxHi (1, 2, 3). A component that gives no bounds
    // leaves zeros.
    float box[6] = {0, 0, 0, 0, 0, 0};
    if (!c->GetBoundsUnderMatrix(box, nullptr, false, false, false)) return;
    SetPoint3(value, index == MEMBER_BBOX_LO ? Point3{box[0], box[1], box[2]} : Point3{box[3], box[4], box[5]});
}

void PointAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    // The bounds are registered with this writer too, so an assignment to bboxLo or bboxHi arrives
    // here and is turned down before the shape is evaluated.
    if (index != MEMBER_LOC) {
        ScriptInternalError(script, "shape bounds cannot be written");
        return;
    }
    if (!ScriptRequireObjectMode(script, "shape.loc")) return;
    ComRec* c = ShapeArg(object, script, "shape.loc");
    if (!c) return;
    // The whole placement is read, changed and written back, so moving the shape keeps its
    // orientation.
    Placement base = c->GetBase();
    base.origin = Point3Of(*value);
    c->SetBase(base);
    c->rebuild = 1;
    ScriptSetObjectModified(script);
}

void OrientationEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    ScriptZeroValue(value, ST_QUATERNION);
    // With w at 1 a missing shape reads as the identity (0, 0, 0, 1), not as a quaternion of
    // zeros, which is no rotation.
    value->SetFloat(1.0f, 3);
    ComRec* c = QuietShapeArg(object, script);
    if (!c) return;
    const Quaternion& q = c->GetBase().orientation;
    value->SetFloat(q.x, 0);
    value->SetFloat(q.y, 1);
    value->SetFloat(q.z, 2);
    value->SetFloat(q.w, 3);
}

void OrientationAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    if (!ScriptRequireObjectMode(script, "shape.orientation")) return;
    ComRec* c = ShapeArg(object, script, "shape.orientation");
    if (!c) return;
    // Doubles keep the squares in range: a component of 1e30 squared overflows a float but is 1e60
    // here.
    const double x = value->Float(0), y = value->Float(1), z = value->Float(2), w = value->Float(3);
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    Quaternion q; // identity: a zero (or unreadable) quaternion has no direction to keep
    // Scales to unit length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8). The finite
    // test turns away infinite and NaN components, which then give the identity as well.
    if (length > 0.0 && std::isfinite(length)) {
        q.x = static_cast<float>(x / length);
        q.y = static_cast<float>(y / length);
        q.z = static_cast<float>(z / length);
        q.w = static_cast<float>(w / length);
    }
    Placement base = c->GetBase();
    base.orientation = q;
    c->SetBase(base);
    ScriptSetObjectModified(script);
}

void NameEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    ScriptZeroValue(value, ST_STRING);
    ComRec* c = QuietShapeArg(object, script);
    value->SetPointer(ScriptDupString(c ? c->GetName() : ""));
    // Called after SetPointer because it is passed the value that already holds the string.
    script->ChargeString(*value);
}

void NameAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    if (!ScriptRequireObjectMode(script, "shape.name")) return;
    ComRec* c = ShapeArg(object, script, "shape.name");
    if (!c) return;
    // An empty string or a value that is not a string leaves the name as it was.
    const char* text = value->type == ST_STRING ? value->String() : nullptr;
    if (text && *text) {
        // A component in the object's name tree keeps its name when the new
        // one is taken; one in no tree takes it directly.
        if (c->owner && c->owner->components.Contains(c)) c->owner->components.Rename(c, text);
        else c->SetName(text);
    }
    ScriptSetObjectModified(script);
}

// --- Int and float members ------------------------------------------------------------------

void IntEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, IntMemberName(index))) return;
    ComRec* c = ShapeArg(object, script, IntMemberName(index));
    if (!c) return;
    // The members that every kind of component has are answered first. The rest depend on the
    // kind, and what neither the sphere nor the cylinder branch answers falls through to the error
    // at the end, with the result still int 0.
    switch (index) {
    case MEMBER_SELECTED: value->SetInt(c->IsSelected() ? 1 : 0); return;
    case MEMBER_MARKED: value->SetInt(c->tag ? 1 : 0); return;
    case MEMBER_LAYER: value->SetInt(c->layer); return;
    default: break;
    }
    // A sphere has divisions but no caps, so CapStart on a sphere skips this branch and ends in
    // the error.
    if (c->kind == SHAPE_SPHERE && (index == MEMBER_LAT || index == MEMBER_LON)) {
        auto* s = static_cast<SphereCom*>(c);
        value->SetInt(index == MEMBER_LAT ? s->latitudeDivisions : s->longitudeDivisions);
        return;
    }
    if (c->kind == SHAPE_CYLINDER) {
        auto* y = static_cast<CylinderCom*>(c);
        switch (index) {
        case MEMBER_LAT: value->SetInt(y->latitudeDivisions); return;
        case MEMBER_LON: value->SetInt(y->longitudeDivisions); return;
        case MEMBER_CAP_START: value->SetInt(y->capStart); return;
        case MEMBER_CAP_END: value->SetInt(y->capEnd); return;
        default: break;
        }
    }
    ScriptError(script, "'%s' is not %s member of %s", IntMemberName(index), "a", c->GetKindName());
}

void IntAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    if (!ScriptRequireObjectMode(script, IntMemberName(index))) return;
    ComRec* c = ShapeArg(object, script, IntMemberName(index));
    if (!c) return;
    const int32_t v = IntOfValue(*value);
    // Starts true and is cleared by the default case, which means "not a common member, try the
    // kinds". The sphere and cylinder branches set it again when they take the member.
    bool done = true;
    switch (index) {
    case MEMBER_SELECTED: c->SetSelected(v != 0); break;
    case MEMBER_MARKED: c->tag = v != 0 ? 1 : 0; break;
    case MEMBER_LAYER: c->SetLayer(v); break;
    default: done = false; break;
    }
    if (!done && c->kind == SHAPE_SPHERE && (index == MEMBER_LAT || index == MEMBER_LON)) {
        auto* s = static_cast<SphereCom*>(c);
        if (index == MEMBER_LAT) s->SetLatitudeDivisions(v);
        else s->SetLongitudeDivisions(v);
        done = true;
    } else if (!done && c->kind == SHAPE_CYLINDER) {
        auto* y = static_cast<CylinderCom*>(c);
        // Set ahead of the switch so that its default case can take it back for a member a
        // cylinder lacks.
        done = true;
        switch (index) {
        case MEMBER_LAT: y->SetLatitudeDivisions(v); break;
        case MEMBER_LON: y->SetLongitudeDivisions(v); break;
        case MEMBER_CAP_START:
            // Any non-zero number turns the cap on: 5 is stored as true and reads back as 1. The
            // field is written directly, so the rebuild flag has to be set by hand.
            y->capStart = v != 0;
            y->rebuild = 1;
            break;
        case MEMBER_CAP_END:
            y->capEnd = v != 0;
            y->rebuild = 1;
            break;
        default: done = false; break;
        }
    }
    if (!done) {
        ScriptError(script, "'%s' not a member of %s", IntMemberName(index), c->GetKindName());
        // Leaves before the object is marked modified, since nothing was changed.
        return;
    }
    ScriptSetObjectModified(script);
}

void FloatEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    ScriptZeroValue(value, ST_FLOAT);
    const char* name = FloatMemberName(index);
    // Tested before the shape expression is evaluated. Without an object the member gives 0.0 and
    // the expression does not run.
    if (!ScriptRequireObjectMode(script, name)) return;
    ComRec* c = ShapeArg(object, script, name);
    if (!c) return;
    if (c->kind == SHAPE_SPHERE && index == MEMBER_DIAMETER) {
        value->SetFloat(static_cast<SphereCom*>(c)->diameter);
        return;
    }
    if (c->kind == SHAPE_MESH && index == MEMBER_SMOOTH_ANGLE) {
        value->SetFloat(static_cast<MeshCom*>(c)->smoothAngle);
        return;
    }
    if (c->kind == SHAPE_CYLINDER) {
        auto* y = static_cast<CylinderCom*>(c);
        switch (index) {
        case MEMBER_DIAMETER:
            // Two diameters: which one would it read?
            ScriptError(script, "'%s' is not %s member of %s", name, "a readable", c->GetKindName());
            return;
        // The cylinder's start is its diameter field and its end is topDiameter; the script names
        // differ from the field names.
        case MEMBER_START_DIAMETER: value->SetFloat(y->diameter); return;
        case MEMBER_END_DIAMETER: value->SetFloat(y->topDiameter); return;
        case MEMBER_LENGTH: value->SetFloat(y->length); return;
        default: break;
        }
    }
    ScriptError(script, "'%s' is not %s member of %s", name, "a", c->GetKindName());
}

void FloatAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    const char* name = FloatMemberName(index);
    if (!ScriptRequireObjectMode(script, name)) return;
    ComRec* c = ShapeArg(object, script, name);
    if (!c) return;
    const float v = FloatOfValue(*value);
    bool done = false;
    if (c->kind == SHAPE_SPHERE && index == MEMBER_DIAMETER) {
        static_cast<SphereCom*>(c)->diameter = v;
        c->rebuild = 1;
        done = true;
    } else if (c->kind == SHAPE_MESH && index == MEMBER_SMOOTH_ANGLE) {
        static_cast<MeshCom*>(c)->SetSmoothAngle(v);
        done = true;
    } else if (c->kind == SHAPE_CYLINDER) {
        auto* y = static_cast<CylinderCom*>(c);
        // The comparison is false for a NaN as well, so both -2 and NaN become 0. This applies to
        // the diameters; the length is handed to SetLength as given.
        const float d = v > 0.0f ? v : 0.0f;
        done = true;
        switch (index) {
        case MEMBER_DIAMETER:
            // Writing "diameter" sets both ends, although reading it is refused: after c.diameter
            // = 4, startdiameter and enddiameter both read 4.
            y->diameter = y->topDiameter = d;
            y->rebuild = 1;
            break;
        case MEMBER_START_DIAMETER:
            y->diameter = d;
            y->rebuild = 1;
            break;
        case MEMBER_END_DIAMETER:
            y->topDiameter = d;
            y->rebuild = 1;
            break;
        case MEMBER_LENGTH: y->SetLength(v); break;
        default: done = false; break;
        }
    }
    if (!done) {
        ScriptError(script, "'%s' not a member of %s", name, c->GetKindName());
        return;
    }
    // Reached when a branch above took the member; the error path has already returned.
    ScriptSetObjectModified(script);
}

void CubeSizeEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    ScriptZeroValue(value, ST_FLOAT);
    // The index is 1, 2 or 3, as registered for xsize, ysize and zsize. It is not range-checked
    // here, so a new registration has to stay within the table.
    if (!ScriptRequireObjectMode(script, kCubeSizeTexts[index])) return;
    if (CubeCom* cube = CubeShapeArg(object, script, kCubeSizeTexts[index])) value->SetFloat(cube->size[index - 1]);
}

void CubeSizeAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    if (!ScriptRequireObjectMode(script, kCubeSizeTexts[index])) return;
    CubeCom* cube = CubeShapeArg(object, script, kCubeSizeTexts[index]);
    if (!cube) return;
    // SetSize takes the three sizes together, so the other two are read back first. On a 2 by 2 by
    // 2 cube, ysize = 5 has index 2, changes size[1] and calls SetSize(2, 5, 2).
    float size[3] = {cube->size[0], cube->size[1], cube->size[2]};
    size[index - 1] = FloatOfValue(*value);
    cube->SetSize(size[0], size[1], size[2]);
    ScriptSetObjectModified(script);
}

void CubeDivisionEval(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, kCubeDivisionTexts[index])) return;
    if (CubeCom* cube = CubeShapeArg(object, script, kCubeDivisionTexts[index]))
        value->SetInt(cube->divisions[index - 1]);
}

void CubeDivisionAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    if (!ScriptRequireObjectMode(script, kCubeDivisionTexts[index])) return;
    CubeCom* cube = CubeShapeArg(object, script, kCubeDivisionTexts[index]);
    if (!cube) return;
    // As with the sizes, the two divisions that are not being set are passed on unchanged. A float
    // value is converted to int first.
    int32_t divisions[3] = {cube->divisions[0], cube->divisions[1], cube->divisions[2]};
    divisions[index - 1] = IntOfValue(*value);
    cube->SetDivisions(divisions[0], divisions[1], divisions[2]);
    ScriptSetObjectModified(script);
}

// --- Member functions -------------------------------------------------------------------------

// Triangle lists live until the run ends; a tridata value kept past that
// reads as null.
class TriangleDataRecord : public ScriptOwnedRecord {
public:
    explicit TriangleDataRecord(std::unique_ptr<TriData> data) : data(std::move(data)) {}
    // The body runs before the members are destroyed, so the item is withdrawn from the handles
    // while the triangle data still exists. Afterwards data frees it.
    ~TriangleDataRecord() override { ForgetHandleItem(data.get()); }
    std::unique_ptr<TriData> data;
};

void MeshDataInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    ScriptZeroValue(value, ST_MESHDATA);
    if (!ScriptRequireObjectMode(script, "shape.GetMeshData()")) return;
    ComRec* c = ShapeArg(object, script, "shape.GetMeshData()");
    // The rebuild is run here so that a component which yields no mesh gives null mesh data, not a
    // handle to nothing.
    if (!c || !c->RebuildIfNeeded()) return;
    // The handle names the component: its mesh is read afresh at each use,
    // so a rebuild that replaces the mesh never leaves the value dangling.
    value->SetHandle(ST_MESHDATA, c);
}

void TriangleDataInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    ScriptZeroValue(value, ST_TRIDATA);
    if (!ScriptRequireObjectMode(script, "shape.GetTriangleData()")) return;
    ComRec* c = ShapeArg(object, script, "shape.GetTriangleData()");
    SimpleSolid* mesh = c ? c->RebuildIfNeeded() : nullptr;
    if (!mesh) return;
    // The record is made around the new data at once, so the data is freed if a later step leaves
    // early. When Create gives null, the record ends with this call and the script gets a null
    // tridata.
    auto record = std::make_unique<TriangleDataRecord>(TriData::Create(mesh));
    TriData* data = record->data.get();
    if (!data) return;
    // The raw pointer was taken before this move, as record is empty afterwards. From here the
    // script's list owns the triangles; the handle below just refers to them.
    script->triangleData.push_back(std::move(record));
    value->SetHandle(ST_TRIDATA, data);
}

void KindInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "GetKind()")) return;
    ComRec* c = ShapeArg(object, script, "shape.GetKind()");
    // The sum is the same one used for the constants in InstallShapeBindings, so a script can
    // compare the two: kind 4 gives 1004. A kind outside the range leaves 0.
    if (c && c->kind >= SHAPE_ANY && c->kind <= SHAPE_NAMED) value->SetInt(kShapeKindBase + c->kind);
}

void ShapesInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                  int32_t argumentCount)
{
    ScriptZeroValue(value, ST_INT);
    if (!ScriptRequireObjectMode(script, "shape.GetShapes()")) return;
    bool wasShape = false;
    ComRec* c = ShapeArg(object, script, "shape.GetShapes()", &wasShape);
    // wasShape separates two cases that both give a null component. A null shape goes on and has
    // the array emptied; a value that is no shape stops here with the array untouched.
    if (!wasShape || argumentCount < 1) return;
    value->SetInt(StoreShapesInArray(script, arguments[0], c));
}

void TransformInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t index, int32_t)
{
    ScriptZeroValue(value, ST_FLOAT4X4);
    Float4x4 m;
    const char* what =
        index == SHAPE_FUNCTION_GLOBAL_TRANSFORM ? "shape.GetGlobalTransform()" : "shape.GetGlobalNormalTransform()";
    if (ScriptRequireObjectMode(script, what))
        if (ComRec* c = ShapeArg(object, script, what)) {
            c->GetGlobalTransform(m);
            // Elements 12 to 14 are the translation, which must not act on a normal because a
            // normal is a direction. The other elements are those of the global transform.
            if (index == SHAPE_FUNCTION_GLOBAL_NORMAL_TRANSFORM) m.m[12] = m.m[13] = m.m[14] = 0.0f;
        }
    // Runs without a shape too, so the result is then the matrix as Float4x4 constructs it, not
    // the zeros set at the top.
    for (int i = 0; i < 16; ++i) value->SetFloat(m.m[i], i);
}

void SplineInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                  int32_t argumentCount)
{
    // One handler serves both functions, so the index decides the result type before any exit: int
    // 0 for GetNumSplines, a null spline for GetSpline.
    ScriptZeroValue(value, index == SHAPE_FUNCTION_NUM_SPLINES ? ST_INT : ST_SPLINE);
    if (!ScriptRequireObjectMode(script, "GetPathXXX()")) return;
    PathCom* path = PathShapeArg(object, script);
    if (!path) return;
    // The smaller of the stored count and the real vector length, so an index below it is inside
    // the vector. With splineCount 3 and two splines held, the count is 2 and the indexes 0 and 1
    // are accepted.
    const int32_t count = std::min<int32_t>(path->splineCount, static_cast<int32_t>(path->splines.size()));
    if (index == SHAPE_FUNCTION_NUM_SPLINES) {
        value->SetInt(count);
        return;
    }
    // A missing argument becomes -1, which the range test below turns into a null spline.
    const int32_t i = argumentCount > 0 ? arguments[0].Int() : -1;
    if (i < 0 || i >= count) return;
    // The cast settles that the address put in the handle is that of the BezierBase, whatever
    // class the spline pointer has.
    value->SetHandle(ST_SPLINE, static_cast<BezierBase*>(path->splines[static_cast<size_t>(i)].get()));
}

// --- Creation ----------------------------------------------------------------------------

const char* const kCreationNames[] = {"mesh", "cube", "cylinder", "sphere"};

// A call of mesh, cube, cylinder or sphere: keeps its arguments (null where
// an optional one was left out).
class ShapeFun : public SCFunction {
public:
    ShapeFun(SCExpr* callee, SCExpr** list, int32_t count, int32_t which) : SCFunction(ST_SHAPE, callee), which(which)
    {
        // Takes the expressions out of the caller's list: clearing each slot leaves one owner, so
        // they are not deleted twice. The limit of 3 is the size of the arguments member.
        for (int32_t i = 0; i < count && i < 3; ++i) {
            arguments[i] = list[i];
            list[i] = nullptr;
        }
    }
    ~ShapeFun() override
    {
        // Slots of omitted arguments are null, and deleting null does nothing.
        for (SCExpr* e : arguments) delete e;
    }
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        SetShapeValue(value, nullptr);
        // The object is looked up before the arguments are evaluated, so a call outside object
        // mode runs none of their side effects and returns a null shape.
        Object* object = ScriptCurrentObject(script);
        if (!object) {
            ScriptError(script, "%s command encountered when not in object mode", kCreationNames[which]);
            return;
        }
        ScriptValue a[3];
        // Kept apart from the values so that an argument of 0 is told from one that was left out.
        bool given[3] = {};
        for (int i = 0; i < 3; ++i)
            if (arguments[i]) {
                arguments[i]->Eval(script, &a[i]);
                given[i] = true;
            }
        // The component is fully set up before it joins the object. Make reads the argument
        // values, so they are released after it.
        ComRec* made = Make(a, given);
        for (ScriptValue& v : a) v.Release();
        ScriptWillChangeObject(script);
        {
            // The pause ends with this block, so it covers the adding of the component and nothing
            // after it.
            ScriptUndoPause pause(script);
            object->AddComponent(made);
        }
        ScriptSetObjectModified(script);
        SetShapeValue(value, made);
    }

private:
    ComRec* Make(const ScriptValue* a, const bool* given) const
    {
        switch (which) {
        case CREATE_CUBE: {
            // Arguments left out keep what the CubeCom constructor set. cube(2, 3) gives sides of
            // 2 and 3 divisions along each axis; cube(2) keeps the constructor's divisions.
            auto* cube = new CubeCom;
            if (given[0]) {
                const float s = FloatOfValue(a[0]);
                cube->SetSize(s, s, s);
            }
            if (given[1]) {
                const int32_t d = IntOfValue(a[1]);
                cube->SetDivisions(d, d, d);
            }
            return cube;
        }
        case CREATE_CYLINDER: {
            auto* cylinder = new CylinderCom;
            // cylinder() gives diameter 2 at both ends and length 10. The negated test below also
            // catches NaN, so cylinder(-1) and a NaN diameter both give 0.
            float d = given[0] ? FloatOfValue(a[0]) : 2.0f;
            if (!(d > 0.0f)) d = 0.0f;
            cylinder->diameter = cylinder->topDiameter = d;
            cylinder->rebuild = 1;
            cylinder->SetLength(given[1] ? FloatOfValue(a[1]) : 10.0f);
            return cylinder;
        }
        case CREATE_SPHERE: {
            auto* sphere = new SphereCom;
            if (given[0]) {
                sphere->diameter = FloatOfValue(a[0]);
                sphere->rebuild = 1;
            }
            // The script's order is diameter, long, lat, so the second argument sets the
            // longitude: sphere(2, 12, 6) asks for 12 longitude and 6 latitude divisions.
            if (given[1]) sphere->SetLongitudeDivisions(IntOfValue(a[1]));
            if (given[2]) sphere->SetLatitudeDivisions(IntOfValue(a[2]));
            return sphere;
        }
        default: {
            // CREATE_MESH: a new solid with the default material and no geometry added. The
            // unique_ptr holds it until the component exists, so it is not lost if creating the
            // component fails.
            auto mesh = std::make_unique<SimpleSolid>();
            mesh->AddMaterial(theMeshMaterialDefaults.defaultMaterial);
            auto* component = new MeshCom;
            component->SetMesh(mesh.release());
            return component;
        }
        }
    }

    SCExpr* arguments[3] = {};
    int32_t which;
};

// How many list entries ShapeFun takes, in the order of CreationFunction. Each number has to equal
// the parameters declared for that function below; a larger one would read past the list.
const int32_t kCreationArgumentCounts[] = {0, 2, 2, 3};

SCExpr* NewShapeFun(SCExpr* callee, int, SCExpr** arguments, int32_t index)
{
    return new ShapeFun(callee, arguments, kCreationArgumentCounts[index], index);
}

// Only plain and command scripts add components: a plug-in build, an export
// or a controller evaluation runs inside drawing, saving or playing.
bool CheckShapeCreation(ScriptObject* script, SCExpr**, int32_t*)
{
    // With no script there is no kind to object to and nowhere to report, so the call is allowed.
    if (!script) return true;
    switch (script->kind) {
    case SCRIPT_PLAIN:
    case SCRIPT_OBJECT_COMMAND: return true;
    case SCRIPT_PARAMETRIC_MESH:
        ScriptError(script, "%s Scripts cannot create new shapes", "Parameteric Plug-in");
        break;
    case SCRIPT_OBJECT_EXPORT:
        ScriptError(script, "%s Scripts cannot create new shapes", "Object Export Plug-in");
        break;
    case SCRIPT_CONTROLLER_EXPRESSION:
        ScriptError(script, "%s Scripts cannot create new shapes", "Controller Expression");
        break;
    default: ScriptError(script, "%s Scripts cannot create new shapes", "???"); break;
    }
    return false;
}

// Pairs the builder of the call with its check. The four creation functions share it and differ in
// the index they are registered with.
const InternalFunctionOps kShapeCreationOps{NewShapeFun, CheckShapeCreation};

const ParamSpec kShapeNoArguments[] = {{}};
const ParamSpec kCubeParameters[] = {{"size", ST_FLOAT, false, false}, {"divisions", ST_INT, false, false}, {}};
const ParamSpec kCylinderParameters[] = {
    {"diameter", ST_FLOAT, false, false}, {"length", ST_FLOAT, false, false}, {}};
const ParamSpec kSphereParameters[] = {
    {"diameter", ST_FLOAT, true, false}, {"long", ST_INT, false, false}, {"lat", ST_INT, false, false}, {}};
// The final flag marks the array that GetShapes() fills; CheckGetShapesArgTypes relies on it
// arriving as a reference expression.
const ParamSpec kShapesParameter[] = {{"shapes", ST_SHAPE, false, true}, {}};
const ParamSpec kIndexParameter[] = {{"index", ST_INT, true, false}, {}};

} // namespace shape_bindings

int32_t CheckGetShapesArgTypes(SCExpr*, ScriptObject* script, SCExpr** arguments, int32_t*)
{
    using namespace shape_bindings;
    SCExpr* argument = arguments ? arguments[0] : nullptr;
    // The kind test comes before the cast to SCReference below. A missing argument is an internal
    // error, while a reference to something other than an array is an ordinary script error.
    if (!argument || argument->GetExprKind() != EXPR_REFERENCE) {
        ScriptInternalError(script, "lCheckGetShapesArgTypes(): reference parameter expected");
        return ST_INT;
    }
    if (!static_cast<SCReference*>(argument)->target->IsArray())
        ScriptError(script, "GetShapes(): array parameter expected");
    return ST_INT;
}

int32_t StoreShapesInArray(ScriptObject* script, const ScriptValue& referenceArgument, ComRec* parent)
{
    using namespace shape_bindings;
    if (referenceArgument.type != ST_REFERENCE) return 0;
    auto* target = static_cast<SCVariable*>(referenceArgument.Pointer());
    SCSymbol* symbol = target ? target->symbol : nullptr;
    // Both the variable expression and its symbol have to be arrays. The message copes with a
    // missing symbol or name by printing an empty one.
    if (!symbol || !target->IsArray() || !symbol->isArray) {
        ScriptInternalError(script, "SCSymbol::SetArraySize() called on non-array '%s'",
                            symbol && symbol->name ? symbol->name : "");
        return 0;
    }
    // Emptied before the parent is tested, so GetShapes() on a null shape leaves an empty array
    // and not the shapes of an earlier call.
    if (!symbol->SetArraySize(script, 0)) return 0;
    if (!parent) return 0;
    // Walks the direct children only; a script reaches deeper levels by calling GetShapes() on
    // each child.
    for (ComRec* child = parent->GetChildComponents(); child; child = child->NextComponent()) {
        ScriptValue shape;
        SetShapeValue(&shape, child);
        symbol->Push(script, shape);
    }
    // The array's own count is returned, so the result agrees with what the script finds in it:
    // three children pushed give 3.
    return symbol->count;
}

void InstallShapeBindings(SymbolTree& symbols, SymbolTree& structs)
{
    using namespace shape_bindings;
    // One struct serves every kind of component, so a script may name any member on any shape.
    // Whether it applies, such as xsize on a sphere, is decided by the handlers when the script
    // runs. The number in each registration is the index its handlers receive.
    auto* shape = new SCStruct("shape");
    shape->AddMember("loc", ST_FLOAT3, MEMBER_LOC, PointAssign, PointEval);
    shape->AddMember("bboxLo", ST_FLOAT3, MEMBER_BBOX_LO, PointAssign, PointEval);
    shape->AddMember("bboxHi", ST_FLOAT3, MEMBER_BBOX_HI, PointAssign, PointEval);
    shape->AddMember("orientation", ST_QUATERNION, 1, OrientationAssign, OrientationEval);
    shape->AddMember("name", ST_STRING, 1, NameAssign, NameEval);
    shape->AddMember("Selected", ST_INT, MEMBER_SELECTED, IntAssign, IntEval);
    shape->AddMember("Marked", ST_INT, MEMBER_MARKED, IntAssign, IntEval);
    shape->AddMember("layer", ST_INT, MEMBER_LAYER, IntAssign, IntEval);
    shape->AddMemberFunction("GetMeshData", ST_MESHDATA, 0, kShapeNoArguments, MeshDataInvoke);
    shape->AddMemberFunction("GetTriangleData", ST_TRIDATA, 0, kShapeNoArguments, TriangleDataInvoke);
    shape->AddMemberFunction("GetKind", ST_INT, 0, kShapeNoArguments, KindInvoke);
    const int32_t shapes = shape->AddMemberFunction("GetShapes", ST_SHAPE, 0, kShapesParameter, ShapesInvoke);
    // Attached after registration, since AddMemberFunction takes no check. The int it answers
    // matches the count that ShapesInvoke puts in the result.
    shape->members[static_cast<size_t>(shapes)]->typeFun = CheckGetShapesArgTypes;
    shape->AddMemberFunction("GetGlobalTransform", ST_FLOAT4X4, SHAPE_FUNCTION_GLOBAL_TRANSFORM, kShapeNoArguments,
                             TransformInvoke);
    shape->AddMemberFunction("GetGlobalNormalTransform", ST_FLOAT4X4, SHAPE_FUNCTION_GLOBAL_NORMAL_TRANSFORM,
                             kShapeNoArguments, TransformInvoke);
    // The numbers 1 to 3 are the axes x, y and z; the size and division handlers subtract one to
    // index the cube's arrays.
    shape->AddMember("xsize", ST_FLOAT, 1, CubeSizeAssign, CubeSizeEval);
    shape->AddMember("ysize", ST_FLOAT, 2, CubeSizeAssign, CubeSizeEval);
    shape->AddMember("zsize", ST_FLOAT, 3, CubeSizeAssign, CubeSizeEval);
    shape->AddMember("xdivisions", ST_INT, 1, CubeDivisionAssign, CubeDivisionEval);
    shape->AddMember("ydivisions", ST_INT, 2, CubeDivisionAssign, CubeDivisionEval);
    shape->AddMember("zdivisions", ST_INT, 3, CubeDivisionAssign, CubeDivisionEval);
    shape->AddMember("diameter", ST_FLOAT, MEMBER_DIAMETER, FloatAssign, FloatEval);
    shape->AddMember("lat", ST_INT, MEMBER_LAT, IntAssign, IntEval);
    shape->AddMember("lon", ST_INT, MEMBER_LON, IntAssign, IntEval);
    shape->AddMember("startdiameter", ST_FLOAT, MEMBER_START_DIAMETER, FloatAssign, FloatEval);
    shape->AddMember("enddiameter", ST_FLOAT, MEMBER_END_DIAMETER, FloatAssign, FloatEval);
    shape->AddMember("length", ST_FLOAT, MEMBER_LENGTH, FloatAssign, FloatEval);
    shape->AddMember("CapStart", ST_INT, MEMBER_CAP_START, IntAssign, IntEval);
    shape->AddMember("CapEnd", ST_INT, MEMBER_CAP_END, IntAssign, IntEval);
    shape->AddMember("smoothangle", ST_FLOAT, MEMBER_SMOOTH_ANGLE, FloatAssign, FloatEval);
    shape->AddMemberFunction("GetNumSplines", ST_INT, SHAPE_FUNCTION_NUM_SPLINES, kShapeNoArguments, SplineInvoke);
    shape->AddMemberFunction("GetSpline", ST_SPLINE, SHAPE_FUNCTION_SPLINE, kIndexParameter, SplineInvoke);
    structs.Insert(shape);

    // The last argument comes back to NewShapeFun as its index and selects the name, the argument
    // count and the branch in Make.
    symbols.Insert(new SCInternalSymbol("mesh", ST_SHAPE, kShapeNoArguments, &kShapeCreationOps, CREATE_MESH));
    symbols.Insert(new SCInternalSymbol("cube", ST_SHAPE, kCubeParameters, &kShapeCreationOps, CREATE_CUBE));
    symbols.Insert(
        new SCInternalSymbol("cylinder", ST_SHAPE, kCylinderParameters, &kShapeCreationOps, CREATE_CYLINDER));
    symbols.Insert(new SCInternalSymbol("sphere", ST_SHAPE, kSphereParameters, &kShapeCreationOps, CREATE_SPHERE));

    // Both ends are included, which is the same range KindInvoke accepts, so a non-zero result of
    // GetKind() has a constant to compare with.
    for (int32_t kind = SHAPE_ANY; kind <= SHAPE_NAMED; ++kind) {
        ScriptValue constant;
        constant.type = ST_INT;
        constant.SetInt(kShapeKindBase + kind);
        symbols.Insert(new SCConstSymbol(GetShapeKindConstantName(kind), constant));
    }
}
