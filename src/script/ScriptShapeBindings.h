// Shape values: a script's handle to a model component of the current
// object. Other bindings that hand out or take shapes (the object's
// GetShapes, LookupShape) go through these, so that every shape value carries
// the component's handle serial and reads as null once the component ends.
#pragma once

#include "script/ScriptValue.h"

class ComRec;
class SCExpr;

// Makes the value a shape holding the component (null gives a null shape).
void SetShapeValue(ScriptValue* value, const ComRec* component);
// The component a shape value holds; null for a null shape, a component that
// has ended, or a value of another type.
ComRec* ShapeOfValue(const ScriptValue& value);

// The compile-time check of GetShapes (shape.GetShapes and
// object.GetShapes): the argument must be a reference to an array; the call's
// type becomes int. Reports "lCheckGetShapesArgTypes(): reference parameter
// expected" or "GetShapes(): array parameter expected" and gives ST_ERROR.
int32_t CheckGetShapesArgTypes(SCExpr* object, ScriptObject* script, SCExpr** arguments, int32_t* index);
// Empties the array the reference argument names and pushes every child
// component of `parent` (list order) as a shape; the array's count, or 0
// when the argument is no array. A null parent only empties the array.
int32_t StoreShapesInArray(ScriptObject* script, const ScriptValue& referenceArgument, ComRec* parent);
