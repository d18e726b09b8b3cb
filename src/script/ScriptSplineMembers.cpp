// The members of a spline value: its length, and the point, tangent and
// orientation at a fraction of that length. A spline value holds a handle to
// a curve; a null handle, a curve that has ended or a curve of another kind
// gives the defaults (0.0, (0, 0, 0), the identity).
#include "script/ScriptBuiltins.h"

#include "anim/curves/Bezier.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <cstring>

namespace {

// Starts at 1, so an index of 0 matches no case in SplineInvoke and ends in its internal error.
enum SplineMember : int32_t { SPLINE_LENGTH = 1, SPLINE_EVAL, SPLINE_TANGENT, SPLINE_ORIENTATION };

// The GetKind() result that CurveOf requires before it casts a curve down to Bezier.
constexpr int32_t kPointCurveKind = 2;

// Parameter lists end with an empty entry, so a member without parameters still needs this
// one-entry list.
const ParamSpec kSplineNoParameters[] = {{}};
const ParamSpec kSplineFraction[] = {{"val", ST_FLOAT, true, false}, {}};

// Evaluates the object expression and reads the curve out of the temporary value. The kind is
// tested before the downcast, because a spline value may hold a curve that is no Bezier. The
// caller gets a borrowed pointer and must not delete it.
Bezier* CurveOf(SCExpr* object, ScriptObject* script)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    auto* curve = v.type == ST_SPLINE ? static_cast<BezierBase*>(v.Handle()) : nullptr;
    v.Release();
    return curve && curve->GetKind() == kPointCurveKind ? static_cast<Bezier*>(curve) : nullptr;
}

void SetPoint(ScriptValue* value, const Point3& p)
{
    value->SetFloat(p.x, 0);
    value->SetFloat(p.y, 1);
    value->SetFloat(p.z, 2);
}

void SplineInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                  int32_t argumentCount)
{
    // Clearing the payload first is what makes GetLength give 0.0 when there is no curve, since
    // that case then sets only the type.
    std::memset(value->payload, 0, sizeof value->payload);
    Bezier* curve = CurveOf(object, script);
    const float fraction = argumentCount > 0 ? arguments[0].Float() : 0.0f;
    switch (index) {
    case SPLINE_LENGTH:
        value->type = ST_FLOAT;
        if (curve) {
            // The length is read straight from a field, so Recompute() has to run before the read.
            curve->Recompute();
            value->SetFloat(curve->totalArcLength);
        }
        break;
    case SPLINE_EVAL:
    case SPLINE_TANGENT: {
        value->type = ST_FLOAT3;
        // Without a curve neither call below runs and p goes out as constructed; q in the
        // orientation case works the same way.
        Point3 p;
        if (curve && index == SPLINE_EVAL) curve->GetPointAtArcFraction(p, fraction);
        else if (curve) curve->GetTangentAtArcFraction(p, fraction);
        SetPoint(value, p);
        break;
    }
    case SPLINE_ORIENTATION: {
        value->type = ST_QUATERNION;
        Quaternion q;
        if (curve) curve->GetOrientationAtArcFraction(q, fraction);
        value->SetFloat(q.x, 0);
        value->SetFloat(q.y, 1);
        value->SetFloat(q.z, 2);
        value->SetFloat(q.w, 3);
        break;
    }
    default: ScriptInternalError(script, "unknown index %d in SplineInvoke()", index); break;
    }
}

} // namespace

// Each index registered here comes back as the `index` SplineInvoke switches on, and each result
// type must match the type that case sets.
void InstallSplineType(SymbolTree& structs)
{
    auto* spline = new SCStruct("spline");
    spline->AddMemberFunction("GetLength", ST_FLOAT, SPLINE_LENGTH, kSplineNoParameters, SplineInvoke);
    spline->AddMemberFunction("Eval", ST_FLOAT3, SPLINE_EVAL, kSplineFraction, SplineInvoke);
    spline->AddMemberFunction("GetTangent", ST_FLOAT3, SPLINE_TANGENT, kSplineFraction, SplineInvoke);
    spline->AddMemberFunction("Orientation", ST_QUATERNION, SPLINE_ORIENTATION, kSplineFraction, SplineInvoke);
    structs.Insert(spline);
}
