// The functions that give a script its context: the GUI axis switches, the
// animation time and frame, the version, statement tracing, and the inputs
// of a controller expression (GetAttributeFloat and its kin).
#include "script/ScriptBuiltins.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/EditableScreen.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <cstring>

namespace {

// The values start at 1, so the axis code subtracts AXIS_X to index its command tables.
enum AxisMember : int32_t { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3 };
enum TimeVariant : int32_t { TIME_SECONDS = 0, TIME_FRAME = 1 };
enum AttributeVariant : int32_t { ATTRIBUTE_FLOAT = 1, ATTRIBUTE_POINT3, ATTRIBUTE_INT, ATTRIBUTE_QUATERNION };

constexpr int32_t kScriptVersion = 100;
const char* const kVersionText = "1.01 Build 1.01.1395";
// Stands in when there is no project or its rate is 0 or less, which also keeps the division in
// TimeFun away from zero.
constexpr int32_t kDefaultFramesPerSecond = 24;

// A call whose arguments it owns and evaluates itself.
class SystemCall : public SCFunction {
public:
    // Takes at most two arguments and nulls each list entry it takes, so the destructor here is
    // the one that deletes them. A count of 0 leaves the list alone.
    SystemCall(int32_t type, SCExpr* callee, SCExpr** list, int32_t count) : SCFunction(type, callee)
    {
        for (int32_t i = 0; i < count && i < 2; ++i) {
            arguments[i] = list[i];
            list[i] = nullptr;
        }
    }
    ~SystemCall() override
    {
        for (SCExpr* e : arguments) delete e;
    }

    SCExpr* arguments[2] = {};
};

// --- GUI ----------------------------------------------------------------------------

class GUIFun : public SystemCall {
public:
    // The value carries nothing but the type ST_GUI. The switches are reached through the members
    // of the GUI struct, whose callbacks ignore the object.
    GUIFun(SCExpr* callee, SCExpr** list) : SystemCall(ST_GUI, callee, list, 0) {}
    void Eval(ScriptObject*, ScriptValue* value) override
    {
        value->type = ST_GUI;
        std::memset(value->payload, 0, sizeof value->payload);
    }
};

// Gives the address of the editor's own flag, so a read sees the current state and not a copy from
// when the script started. An unknown index gives null, which AxisEval reads as 0 and AxisAssign
// ignores.
bool* AxisSwitch(int32_t index)
{
    switch (index) {
    case AXIS_X: return &AxisEnabledX;
    case AXIS_Y: return &AxisEnabledY;
    case AXIS_Z: return &AxisEnabledZ;
    default: return nullptr;
    }
}

void AxisEval(SCExpr*, ScriptObject*, ScriptValue* value, int32_t index)
{
    value->type = ST_INT;
    const bool* on = AxisSwitch(index);
    value->SetInt(on && *on ? 1 : 0);
}

// The change is posted to the frame window and takes effect when the editor
// handles it. Switching an axis on leaves it the only one enabled; switching
// it off flips that axis alone, so the request is what happens.
void AxisAssign(SCExpr*, ScriptObject*, ScriptValue* value, int32_t index)
{
    const bool* on = AxisSwitch(index);
    if (!on) return;
    // A float has to be tested as a float: -0.0f counts as off here, though its bits read as an
    // int are not zero.
    const bool wanted = value->type == ST_FLOAT ? value->Float() != 0.0f : value->Int() != 0;
    // Asking for the state the axis already has posts nothing. Without this test, setting an axis
    // that is off to 0 would send a flip and turn it on.
    if (wanted == *on) return;
    static const int32_t kOnly[] = {CMD_AXIS_X, CMD_AXIS_Y, CMD_AXIS_Z};
    static const int32_t kFlip[] = {CMD_AXIS_FLIP_X, CMD_AXIS_FLIP_Y, CMD_AXIS_FLIP_Z};
    // Both tables follow the order of AxisMember. Setting Yenabled to 1 has index 2 and picks
    // kOnly[1], CMD_AXIS_Y; setting it to 0 picks kFlip[1], CMD_AXIS_FLIP_Y.
    const int32_t command = wanted ? kOnly[index - AXIS_X] : kFlip[index - AXIS_X];
    if (OS() && OS()->utils && theFrame) OS()->utils->PostCommandTo(theFrame, command, 0);
}

// --- time and frame -----------------------------------------------------------------

int32_t ScriptFrame(ScriptObject* script)
{
    // A controller expression computes the value of the frame it is asked
    // for, an animated plug-in shape builds the frame it is asked for.
    if ((script->kind == SCRIPT_CONTROLLER_EXPRESSION || script->kind == SCRIPT_PARAMETRIC_MESH) &&
        script->evaluationFrame >= 0)
        return script->evaluationFrame;
    // Reached by other kinds of script, and by these two when evaluationFrame is negative, meaning
    // no particular frame was asked for.
    EditableScreen* document = script->currentDocument;
    const bool scene = document && script->currentDocumentKind == SCREEN_SCENE;
    // A script that is not animated and does not run on a scene document has no moving time, so it
    // sees frame 0 even if its document has a current frame.
    if (!script->animated && !scene) return 0;
    // The document's own frame comes first and the current scene is the fallback. With no
    // document, frame is -1, so a scene standing at frame 12 gives 12; if that is missing or
    // negative too, the result is 0.
    int32_t frame = document ? document->GetCurrentFrame() : -1;
    if (frame < 0 && script->currentScene) frame = script->currentScene->GetCurrentFrame();
    return frame < 0 ? 0 : frame;
}

// Serves both time and frame; the variant fixes the result type when the call is built, and Eval
// writes that same type into the value.
class TimeFun : public SystemCall {
public:
    TimeFun(int32_t variant, SCExpr* callee, SCExpr** list)
        : SystemCall(variant == TIME_FRAME ? ST_INT : ST_FLOAT, callee, list, 0), variant(variant)
    {
    }
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        const int32_t frame = ScriptFrame(script);
        value->type = type;
        std::memset(value->payload, 0, sizeof value->payload);
        if (variant == TIME_FRAME) {
            value->SetInt(frame);
            return;
        }
        const int32_t rate = script->project ? script->project->frameRate : 0;
        // Both sides are made float so that fractions survive: frame 36 at 24 frames per second
        // gives 1.5, where an integer division would give 1.
        value->SetFloat(float(frame) / float(rate > 0 ? rate : kDefaultFramesPerSecond));
    }
    int32_t variant;
};

// --- version and debug --------------------------------------------------------------

class VersionFun : public SystemCall {
public:
    VersionFun(SCExpr* callee, SCExpr** list) : SystemCall(ST_STRING, callee, list, 0) {}
    void Eval(ScriptObject*, ScriptValue* value) override
    {
        value->type = ST_STRING;
        std::memset(value->payload, 0, sizeof value->payload);
        // The value owns its string and ScriptValue::Release frees it, so it must get a heap copy
        // and not the constant itself.
        value->SetPointer(ScriptDupString(kVersionText));
    }
};

// Sets the statement trace level and returns the one before it, so a script can put the old level
// back later.
class DebugFun : public SystemCall {
public:
    DebugFun(SCExpr* callee, SCExpr** list) : SystemCall(ST_INT, callee, list, 1) {}
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        ScriptValue level;
        if (arguments[0]) arguments[0]->Eval(script, &level);
        value->type = ST_INT;
        std::memset(value->payload, 0, sizeof value->payload);
        // Anything but an int becomes -1, and a negative level is refused: the call then returns 0
        // and the trace level stays. With level 1 in force, debug(3) returns 1 and leaves 3.
        const int32_t wanted = level.type == ST_INT ? level.Int() : -1;
        // The argument may have evaluated to a string, which must be freed before the early return
        // below.
        level.Release();
        if (wanted < 0) return;
        value->SetInt(script->traceLevel);
        script->traceLevel = wanted;
    }
};

// --- parameter ----------------------------------------------------------------------

// The current value of a parameter the script declared; its type (int or
// float) is fixed when the call is compiled.
class ParameterFun : public SystemCall {
public:
    ParameterFun(int32_t type, SCExpr* callee, SCExpr** list) : SystemCall(type, callee, list, 1) {}
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        ScriptValue name;
        if (arguments[0]) arguments[0]->Eval(script, &name);
        const char* text = name.type == ST_STRING ? name.String() : nullptr;
        // The lookup is repeated at each evaluation, so a value changed since the call was
        // compiled is seen.
        const Parameter* parameter = script->FindParameter(text ? text : "");
        value->type = type;
        std::memset(value->payload, 0, sizeof value->payload);
        if (!parameter) {
            // If the parameter is gone, or its kind no longer matches the compiled type, the
            // result is the zeroed payload in that type, so the expression around the call still
            // gets the type it was built for.
            ScriptInternalError(script, "unable to find parameter '%s'", text ? text : "");
        } else if (type == ST_INT && parameter->kind == PARAMETER_INT) {
            value->SetInt(static_cast<const IntParameter*>(parameter)->value);
        } else if (type == ST_FLOAT && parameter->kind == PARAMETER_FLOAT) {
            value->SetFloat(static_cast<const FloatParameter*>(parameter)->value);
        }
        // The text points into name, so it can be released only after the lookup and the error
        // message have used it.
        name.Release();
    }
};



// Both the check, which makes the input record, and the creator, which makes the call, take their
// type from here, so the two agree. ATTRIBUTE_FLOAT falls under the default.
int32_t InputType(int32_t variant)
{
    switch (variant) {
    case ATTRIBUTE_POINT3: return ST_FLOAT3;
    case ATTRIBUTE_INT: return ST_INT;
    case ATTRIBUTE_QUATERNION: return ST_QUATERNION;
    default: return ST_FLOAT;
    }
}

// Reads one slot of the script's controllerInputs. The names were resolved when the call was
// compiled, so evaluation needs just the record number and no arguments.
class GetAttributeFun : public SCFunction {
public:
    GetAttributeFun(int32_t type, SCExpr* callee, int32_t record) : SCFunction(type, callee), record(record) {}
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        value->type = type;
        std::memset(value->payload, 0, sizeof value->payload);
        // Type and zeros are written before this test, so a bad record still leaves a usable zero
        // value beside the error.
        if (record < 0 || record >= script->CountReferences()) {
            ScriptError(script, "GetAttribute() failed");
            return;
        }
        // The record keeps the type of the call that made it: its payload is
        // read as this call's type.
        std::memcpy(value->payload, script->controllerInputs[size_t(record)].value.payload, sizeof value->payload);
    }
    int32_t record;
};

// A constant string argument: its text; null (and the error) otherwise.
const char* ConstantName(ScriptObject* script, SCExpr* argument)
{
    // The names are needed while the call is compiled, before anything is evaluated, so an
    // expression that would yield a string later is refused.
    if (argument && argument->GetExprKind() == EXPR_CONST && argument->type == ST_STRING) {
        const char* text = static_cast<SCConst*>(argument)->value.String();
        // A constant with a null text becomes an empty name, which keeps null free to mean that
        // the error was reported.
        return text ? text : "";
    }
    ScriptError(script, "parameter name must be constant");
    return nullptr;
}

// Takes the variant in and gives the input record's index back.
bool CheckGetAttribute(ScriptObject* script, SCExpr** arguments, int32_t* index)
{
    if (script->kind != SCRIPT_CONTROLLER_EXPRESSION) {
        ScriptError(script, "function can only be called from controller script");
        return false;
    }
    // Both names are looked at before giving up, so two bad arguments give two errors.
    const char* element = ConstantName(script, arguments[0]);
    const char* attribute = ConstantName(script, arguments[1]);
    if (!element || !attribute) return false;
    *index = script->AddInputRecord(element, attribute, InputType(*index));
    return true;
}

// A constant name of a parameter declared earlier; the call's type in index
// (ST_INT or ST_FLOAT).
bool CheckParameter(ScriptObject* script, SCExpr** arguments, int32_t* index)
{
    const char* name = ConstantName(script, arguments[0]);
    if (!name) return false;
    // The parameter must exist already at compile time, because its kind decides the type of the
    // call.
    const Parameter* parameter = script->FindParameter(name);
    if (!parameter) {
        ScriptError(script, "unknown parameter '%s'", name);
        return false;
    }
    if (parameter->kind != PARAMETER_INT && parameter->kind != PARAMETER_FLOAT) {
        ScriptInternalError(script, "unsupported parameter type");
        return false;
    }
    *index = parameter->kind == PARAMETER_INT ? ST_INT : ST_FLOAT;
    return true;
}

// Stops at the first null entry, so the list must be null-terminated. Each entry is nulled once
// deleted, so that nobody holding the list deletes it again.
void DeleteSystemArguments(SCExpr** arguments)
{
    for (SCExpr** e = arguments; *e; ++e) {
        delete *e;
        *e = nullptr;
    }
}

// The variant is a template argument because the check has replaced the index with the record
// number by now; the four instances keep the result type apart.
template <int32_t Variant> SCExpr* NewGetAttributeFun(SCExpr* callee, int, SCExpr** arguments, int32_t record)
{
    auto* call = new GetAttributeFun(InputType(Variant), callee, record);
    DeleteSystemArguments(arguments);
    return call;
}

SCExpr* NewGUIFun(SCExpr* callee, int, SCExpr** a, int32_t) { return new GUIFun(callee, a); }
SCExpr* NewTimeFun(SCExpr* callee, int, SCExpr** a, int32_t variant) { return new TimeFun(variant, callee, a); }
SCExpr* NewVersionFun(SCExpr* callee, int, SCExpr** a, int32_t) { return new VersionFun(callee, a); }
SCExpr* NewDebugFun(SCExpr* callee, int, SCExpr** a, int32_t) { return new DebugFun(callee, a); }
// The last argument is the type CheckParameter stored in the index, ST_INT or ST_FLOAT.
SCExpr* NewParameterFun(SCExpr* callee, int, SCExpr** a, int32_t type) { return new ParameterFun(type, callee, a); }

const InternalFunctionOps kGUIOps{NewGUIFun, nullptr};
const InternalFunctionOps kTimeOps{NewTimeFun, nullptr};
const InternalFunctionOps kVersionOps{NewVersionFun, nullptr};
const InternalFunctionOps kDebugOps{NewDebugFun, nullptr};
const InternalFunctionOps kParameterOps{NewParameterFun, CheckParameter};
// The order must follow AttributeVariant, since the entry is picked by variant - 1.
const InternalFunctionOps kAttributeOps[] = {
    {NewGetAttributeFun<ATTRIBUTE_FLOAT>, CheckGetAttribute},
    {NewGetAttributeFun<ATTRIBUTE_POINT3>, CheckGetAttribute},
    {NewGetAttributeFun<ATTRIBUTE_INT>, CheckGetAttribute},
    {NewGetAttributeFun<ATTRIBUTE_QUATERNION>, CheckGetAttribute},
};

// A single default record has a null name and so is an empty list.
const ParamSpec kSystemNoParameters[] = {{}};
const ParamSpec kDebugLevel[] = {{"val", ST_INT, true, false}, {}};
const ParamSpec kParameterName[] = {{"name", ST_STRING, true, false}, {}};
const ParamSpec kInputNames[] = {{"elementName", ST_STRING, true, false}, {"attributeName", ST_STRING, true, false}, {}};

} // namespace

// Returns true for the call that printed the notice and false for the later ones, across all
// scripts of the process.
bool NoteObsoleteReferencesDirective()
{
    // Expressions come from project files, many to a file: a box for each
    // would stop the reading again and again.
    static bool told = false;
    if (told) return false;
    told = true;
    DebugPrint("#references is obsolete\n");
    return true;
}

void InstallSystemFunctions(SymbolTree& symbols, SymbolTree& structs)
{
    // The name GUI goes into both trees: the struct type with its members here, and the function
    // that yields a value of that type below.
    auto* gui = new SCStruct("GUI");
    gui->AddMember("Xenabled", ST_INT, AXIS_X, AxisAssign, AxisEval);
    gui->AddMember("Yenabled", ST_INT, AXIS_Y, AxisAssign, AxisEval);
    gui->AddMember("Zenabled", ST_INT, AXIS_Z, AxisAssign, AxisEval);
    structs.Insert(gui);
    symbols.Insert(new SCInternalSymbol("GUI", ST_GUI, kSystemNoParameters, &kGUIOps, 0));
    symbols.Insert(new SCInternalSymbol("time", ST_FLOAT, kSystemNoParameters, &kTimeOps, TIME_SECONDS));
    symbols.Insert(new SCInternalSymbol("frame", ST_INT, kSystemNoParameters, &kTimeOps, TIME_FRAME));
    symbols.Insert(new SCInternalSymbol("version", ST_STRING, kSystemNoParameters, &kVersionOps, 0));
    symbols.Insert(new SCInternalSymbol("debug", ST_INT, kDebugLevel, &kDebugOps, 0));
    // ST_INT is a starting value; CheckParameter replaces the index with ST_FLOAT for a float
    // parameter.
    symbols.Insert(new SCInternalSymbol("parameter", ST_INT, kParameterName, &kParameterOps, ST_INT));
    static const char* const kAttributeNames[] = {"GetAttributeFloat", "GetAttributePoint3", "GetAttributeInt",
                                                  "GetAttributeQuaternion"};
    // Variant 3 registers GetAttributeInt from kAttributeNames[2] with ST_INT and
    // kAttributeOps[2], so names, operations and enum must stay in step.
    for (int32_t variant = ATTRIBUTE_FLOAT; variant <= ATTRIBUTE_QUATERNION; ++variant)
        symbols.Insert(new SCInternalSymbol(kAttributeNames[variant - 1], InputType(variant), kInputNames,
                                            &kAttributeOps[variant - 1], variant));
    ScriptValue version;
    version.type = ST_INT;
    version.SetInt(kScriptVersion);
    symbols.Insert(new SCConstSymbol("VERSION", version));
}
