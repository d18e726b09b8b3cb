// What the file, scanner and print bindings share: the formatter of print and
// PrintToString, and the storage of a file or scanner variable.
#pragma once

#include "script/ScriptValue.h"

#include <cstdint>

class SCExpr;
class ScriptObject;

// Widths and precisions of a format are read up to this; larger ones count
// as this.
constexpr int32_t kScriptFormatMaxField = 4096;

// Formats the n values by the format into a new malloc'd text (the caller
// frees it with ScriptFreeString). Each of the conversions %c %d %e %f %g %s
// (a width and a precision allowed) takes the next value, a point2, point3 or
// quaternion one component at a time; a value of the wrong type gives
// "<<int>>", "<<float>>" or "<<string>>"; any other letter after '%' stands
// for itself and uses its value up; "%%" gives '%'. The text ends at the
// first conversion that finds no value left. A format that ends inside a
// conversion keeps that conversion's text; a null format or string value
// counts as empty; the text is at most kScriptMaxStringBytes long.
char* lFormatString(const char* format, const ScriptValue* values, int32_t n);

// The storage of the id a file or scanner expression holds (a variable, an
// array element or a member), of exactly that type; false, with the script
// error "error assigning to ...", when there is none.
bool ScriptIdStorage(SCExpr* object, ScriptObject* script, int32_t type, SCAddress* address);
int32_t LoadScriptId(const SCAddress& address);
void StoreScriptId(const SCAddress& address, int32_t id);
