/*
 * Compiles script text into a linked list of commands and runs it one statement at a time, either
 * queued or to completion, as for a controller expression. A compilation replaces the program only
 * when no error was counted. A run goes through InitExecution, which resets the state,
 * StepUntilDone, which calls Step while CanStep allows, and ExitExecution, which releases
 * variables and closes files left open. Blocks and calls nest through a stack of saved statements,
 * and errorCount is the shared signal that stops a run. Controller inputs are set before a run and
 * the typed result is read after it.
 */
#include "script/ScriptObject.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "script/ScriptCommands.h"
#include "script/ScriptParser.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <exception>

ScriptObjectMaker theScriptObjectMaker;

namespace {

const char* const kOutOfBounds = "*** Out of bounds memory reference in script ***";

void PrintScriptErrorHeader(ScriptObject* script)
{
    // Testing errorCount makes the header appear once per run, so it must be printed before the
    // error is counted.
    if (script->errorCount != 0 || !script->running || script->kind <= SCRIPT_PLAIN) return;
    if (script->kind == SCRIPT_CONTROLLER_EXPRESSION) {
        DebugPrint("Executing controller expression \"%s\":\n",
                   script->controllerName.empty() ? "unknown" : script->controllerName.c_str());
    } else if (!script->name.empty()) {
        DebugPrint("Executing script \"%s\":\n", script->name.c_str());
    }
}

void CountScriptError(ScriptObject* script)
{
    script->errorCount++;
    // Zero means that no error has been recorded yet, so later errors leave the first line in
    // place.
    if (script->firstErrorLine == 0) script->firstErrorLine = script->currentLine;
}

// Errors always reach the user: with the console off it is turned on for the
// error (and, at a compilation's first error, the header that was not shown).
// A controller expression that failed before stays quiet: it would say the
// same at every frame.
class ErrorConsole {
public:
    // Both early returns leave TraceFlags alone, while the destructor writes the saved value back
    // in every case. The object must therefore live until the message has been printed.
    explicit ErrorConsole(const ScriptObject* script) : saved(TraceFlags)
    {
        if (saved & TRACE_CONSOLE) return;
        if (script && script->kind == SCRIPT_CONTROLLER_EXPRESSION && script->failedRuns > 0) return;
        TraceFlags |= TRACE_CONSOLE;
        if (script && !script->running && script->errorCount == 0)
            DebugPrint("Compiling \"%s\":\n", script->name.c_str());
    }
    ~ErrorConsole() { TraceFlags = saved; }
    ErrorConsole(const ErrorConsole&) = delete;
    ErrorConsole& operator=(const ErrorConsole&) = delete;

private:
    int32_t saved;
};

void ReportScriptError(ScriptObject* script, int32_t line, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters and the terminating zero.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    ErrorConsole console(script);
    if (!script) {
        DebugPrint("error: %s\n", text);
        return;
    }
    // The order matters: the console is switched on first, the header looks at the old errorCount,
    // and only then does CountScriptError raise it.
    PrintScriptErrorHeader(script);
    DebugPrint("error on line %d: %s\n", line > 0 ? line : script->currentLine, text);
    CountScriptError(script);
}

// Maps the RESULT_ numbering of the controller interface to the ST_ types of script values.
// Anything not listed becomes a float, so callers check the range first.
int32_t ControllerResultToType(int32_t resultType)
{
    switch (resultType) {
    case ControllerScript::RESULT_INT: return ST_INT;
    case ControllerScript::RESULT_FLOAT3: return ST_FLOAT3;
    case ControllerScript::RESULT_QUATERNION: return ST_QUATERNION;
    default: return ST_FLOAT;
    }
}

} // namespace

// Needs a project that is not null and still open, since it is dereferenced here; ExitExecution
// checks this before the call.
void UpdateProjectAfterScript(Project* project)
{
    LoadPendingTextures();
    project->UpdateUsedLayers();
    project->ApplyLayerFlags();
}

void ScriptError(ScriptObject* script, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportScriptError(script, 0, format, args);
    va_end(args);
}

void ScriptErrorAtLine(ScriptObject* script, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportScriptError(script, line, format, args);
    va_end(args);
}

void ScriptInternalError(ScriptObject* script, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ErrorConsole console(script);
    if (!script) {
        DebugPrint("internal error: %s\n", text);
        return;
    }
    // The running statement gives the more exact line. Without one, as after a run has ended, the
    // last line noted in currentLine is used.
    const int32_t line = script->currentStatement ? script->currentStatement->line : script->currentLine;
    DebugPrint("internal error on line %d: %s\n", line, text);
    script->errorCount++;
    if (script->firstErrorLine == 0) script->firstErrorLine = line;
}

// --- Making and destroying ----------------------------------------------------------

ScriptObject::ScriptObject() = default;

ScriptObject::~ScriptObject()
{
    // The cleanup of frames and symbols takes this script as an argument, so it is done here by
    // hand, while the members are still alive.
    DeleteCommandList(program);
    program = nullptr;
    delete controllerExpression;
    controllerExpression = nullptr;
    // Strings and arrays of a run that never ended go with the symbols.
    ReleaseAllFrames();
    globalScope.ReleaseAll(this);
    if (result) result->Release();
    for (auto& file : openFiles)
        if (file->stream && file->stream != exportStream) std::fclose(file->stream);
}

ScriptObject* NewScriptObject() { return new ScriptObject; }

ScriptObject* NewControllerScript()
{
    auto* script = new ScriptObject;
    script->kind = SCRIPT_CONTROLLER_EXPRESSION;
    script->invariant = true;
    // The budget bounds an expression that would loop forever, because a run to completion pumps
    // no messages and nothing else could interrupt it.
    script->stepBudget = kControllerStepBudget;
    return script;
}

void DeleteScriptObject(ScriptObject* script) { delete script; }

std::unique_ptr<ControllerScript> ScriptObjectMaker::MakeControllerScript()
{
    return std::unique_ptr<ControllerScript>(NewControllerScript());
}

// Takes ownership of the list. currentStatement moves along with program, since it could otherwise
// point into the list just deleted.
void ScriptObject::SetProgram(ScriptCommand* first)
{
    DeleteCommandList(program);
    program = currentStatement = first;
}

// --- Compiling ----------------------------------------------------------------------

namespace {

// The steps after the input is open: the listing's head, the parse, the
// summary line, and the program kept only when there were no errors.
template <typename Parse> bool CompileWith(ScriptObject* script, const char* shownName, Parse parse)
{
    script->errorCount = 0;
    script->firstErrorLine = 0;
    // This flag is not put back here and stays on after the compilation, unlike the one set for
    // the summary line below.
    if (theSettings.scriptConsole) TraceFlags |= TRACE_CONSOLE;
    DebugPrint("Compiling \"%s\":\n", shownName);
    int32_t lines = 0;
    int32_t errors = 0;
    ScriptCommand* first = nullptr;
    // The inputs a refused text asked for go with it.
    const size_t inputsBefore = script->controllerInputs.size();
    try {
        ParserContext context(script);
        first = parse(&context, &lines, &errors);
    } catch (...) {
        // A failed allocation: the context has freed what the parse held,
        // and the program compiled before stays.
        script->currentScope = &script->globalScope;
        script->controllerInputs.resize(inputsBefore);
        throw;
    }
    // The scope chain is the global scope again, whatever the parse left.
    script->currentScope = &script->globalScope;
    {
        // The summary of a compilation with errors is shown like its errors.
        const int32_t flags = TraceFlags;
        if (script->errorCount != 0) TraceFlags |= TRACE_CONSOLE;
        DebugPrint("%d lines %d errors\n", script->currentLine, script->errorCount);
        TraceFlags = flags;
    }
    // A refused text leaves the earlier program in place and runnable. AddInputRecord only
    // appends, so cutting the list to its old size removes just the new inputs: with 2 before and
    // 3 after the parse, the third goes.
    if (script->errorCount != 0) {
        DeleteCommandList(first);
        script->controllerInputs.resize(inputsBefore);
        return false;
    }
    script->SetProgram(first);
    // A new program gets a fresh start: its errors are printed again, and an expression stopped
    // for running out of steps may run once more.
    script->failedRuns = 0;
    script->runaway = false;
    return true;
}

} // namespace

bool ScriptObject::CompileFile(const char* path)
{
    name = path ? path : "";
    FILE* stream = path ? std::fopen(path, "r") : nullptr;
    if (!stream) {
        ShowMessage2("Can't open file:", name.c_str());
        return false;
    }
    const bool good = CompileWith(this, name.c_str(), [stream](ParserContext* c, int32_t* lines, int32_t* errors) {
        return ParseScriptFile(c, stream, lines, errors);
    });
    std::fclose(stream);
    return good;
}

bool ScriptObject::CompileString(const char* text)
{
    name = "internal-script";
    const bool good = CompileWith(this, name.c_str(), [text](ParserContext* c, int32_t* lines, int32_t* errors) {
        return ParseScriptString(c, text ? text : "", lines, errors);
    });
    errorLine = good ? 0 : (firstErrorLine > 0 ? firstErrorLine : 1);
    return good;
}

// --- Controller side ----------------------------------------------------------------

bool ScriptObject::SetControllerName(const char* controller, int32_t type)
{
    // The range check comes first because ControllerResultToType would silently turn an unknown
    // number into a float.
    if (type < ControllerScript::RESULT_INT || type > ControllerScript::RESULT_QUATERNION) return false;
    if (kind != SCRIPT_CONTROLLER_EXPRESSION) {
        ScriptInternalError(this, "ScriptObject::SetControllerName(): non-controller script");
        return false;
    }
    controllerName = controller ? controller : "";
    resultType = ControllerResultToType(type);
    return true;
}

int32_t ScriptObject::GetResultType() const { return result ? result->type : 0; }

// The typed getters below rely on this test: a missing result, one of another type or a script of
// another kind yields their default value, with no conversion between types.
bool ScriptObject::HasResultOf(int32_t type) const
{
    return kind == SCRIPT_CONTROLLER_EXPRESSION && result && result->type == type;
}

int32_t ScriptObject::GetIntResult() const { return HasResultOf(ST_INT) ? result->Int() : 0; }

float ScriptObject::GetFloatResult() const { return HasResultOf(ST_FLOAT) ? result->Float() : 0.0f; }

Point3 ScriptObject::GetFloat3Result() const
{
    if (!HasResultOf(ST_FLOAT3)) return Point3();
    return Point3{result->Float(0), result->Float(1), result->Float(2)};
}

Quaternion ScriptObject::GetQuaternionResult() const
{
    if (!HasResultOf(ST_QUATERNION)) return Quaternion();
    const float x = result->Float(0), y = result->Float(1), z = result->Float(2), w = result->Float(3);
    // The squares are summed in double, where even the largest float squared does not overflow, so
    // only infinite or NaN components make the length unusable. The result (0, 0, 0, 2) has length
    // 2 and comes back as (0, 0, 0, 1).
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    // A zero (or unusable) quaternion has no direction: the identity stands in.
    if (!(length > 0.0) || !std::isfinite(length)) return Quaternion();
    return Quaternion{float(x / length), float(y / length), float(z / length), float(w / length)};
}

// The index is the one AddInputRecord returned. The pointer belongs to the record and may dangle
// once another input is added or a refused compilation trims the list.
const char* ScriptObject::GetReferenceElement(int32_t index) const
{
    return index >= 0 && index < CountReferences() ? controllerInputs[size_t(index)].element.c_str() : "";
}

const char* ScriptObject::GetReferenceChannel(int32_t index) const
{
    return index >= 0 && index < CountReferences() ? controllerInputs[size_t(index)].attribute.c_str() : "";
}

int32_t ScriptObject::GetReferenceType(int32_t index) const
{
    return index >= 0 && index < CountReferences() ? controllerInputs[size_t(index)].type : 0;
}

// The declared type of the input decides what is stored, and valueKind only says which field of v
// is filled. On a mismatch the input gets zero or the default rotation instead of keeping its old
// value: a float input sent the integer 5 reads 0.0.
void ScriptObject::SetReferenceValue(int32_t index, const ChannelValue& v, int32_t valueKind)
{
    if (index < 0 || index >= CountReferences()) return;
    if (valueKind < ControllerScript::RESULT_INT || valueKind > ControllerScript::RESULT_QUATERNION) return;
    ControllerInput& input = controllerInputs[size_t(index)];
    ScriptValue& value = input.value;
    // Cleared first so that components the type does not use hold nothing from an earlier value.
    std::memset(value.payload, 0, sizeof value.payload);
    value.type = input.type;
    const bool matches = input.type == ControllerResultToType(valueKind);
    switch (input.type) {
    case ST_INT: value.SetInt(matches ? v.flag : 0); break;
    case ST_FLOAT: value.SetFloat(matches ? v.number : 0.0f); break;
    case ST_FLOAT3: {
        const Point3 p = matches ? v.point : Point3();
        value.SetFloat(p.x, 0);
        value.SetFloat(p.y, 1);
        value.SetFloat(p.z, 2);
        break;
    }
    case ST_QUATERNION: {
        const Quaternion q = matches ? v.rotation : Quaternion();
        value.SetFloat(q.x, 0);
        value.SetFloat(q.y, 1);
        value.SetFloat(q.z, 2);
        value.SetFloat(q.w, 3);
        break;
    }
    default: break;
    }
}

int32_t ScriptObject::AddInputRecord(const char* element, const char* attribute, int32_t type)
{
    const char* e = element ? element : "";
    const char* a = attribute ? attribute : "";
    // An element and attribute already asked for share one record, so the same channel read twice
    // in a script takes one index. The type is not compared: the one given at the first request
    // stands.
    for (size_t i = 0; i < controllerInputs.size(); ++i)
        if (controllerInputs[i].element == e && controllerInputs[i].attribute == a) return int32_t(i);
    ControllerInput input;
    input.element = e;
    input.attribute = a;
    input.type = type;
    input.value.type = type;
    // Component 3 is w. Setting it to 1 keeps a rotation input from being a zero quaternion before
    // its first SetReferenceValue.
    if (type == ST_QUATERNION) input.value.SetFloat(1.0f, 3);
    controllerInputs.push_back(std::move(input));
    return int32_t(controllerInputs.size() - 1);
}

void ScriptObject::SetResult(std::unique_ptr<ScriptValue> value)
{
    // Takes ownership of the new value. The old one is released before the assignment deletes it.
    if (result) result->Release();
    result = std::move(value);
}

void ScriptObject::SetPlugInName(const char* text) { plugInName = text ? text : ""; }

void ScriptObject::SetPlugInExtension(const char* extension)
{
    // An empty string fails here as well, because its first character is the terminating zero.
    if (!extension || extension[0] != '.') {
        ScriptError(this, "file extension '%s' must begin with '.'", extension ? extension : "");
        return;
    }
    plugInExtension = extension;
}

// --- Running ------------------------------------------------------------------------

void ScriptObject::BindProject()
{
    // Copies the project's current items into the run. BindingHolds later compares these copies
    // with the project to notice that the user has switched or closed something.
    if (!project) {
        currentDocument = currentObject = currentFigure = currentSequence = currentScene = nullptr;
        currentDocumentKind = 0;
        bound = false;
        return;
    }
    currentDocument = project->editedScreen;
    currentDocumentKind = currentDocument ? currentDocument->GetScreenKind() : 0;
    currentObject = project->currentObject;
    currentFigure = project->currentFigure;
    currentSequence = project->currentSequence;
    currentScene = project->currentScene;
    bound = true;
}

// Compares addresses only and never looks inside project, so it may be asked even after the
// project was deleted.
bool ScriptObject::ProjectStillOpen() const
{
    for (Project* p = OpenProjects.first; p; p = p->next)
        if (p == project) return true;
    return false;
}

bool ScriptObject::BindingHolds() const
{
    // ProjectStillOpen has to pass before the next lines read the project's fields. The saved
    // items are only compared as pointers, so one that has been deleted in the meantime does no
    // harm here.
    if (!project || project != CurrentProject || !ProjectStillOpen()) return false;
    if (project->editedScreen != currentDocument || project->currentObject != currentObject ||
        project->currentFigure != currentFigure || project->currentSequence != currentSequence ||
        project->currentScene != currentScene)
        return false;
    return theFrame != nullptr;
}

// On true the caller must finish with ExitExecution. On false nothing is left to undo, and calling
// ExitExecution would itself be an error, unless the script was already running.
bool ScriptObject::InitExecution(bool quietRun)
{
    if (running) {
        ScriptInternalError(this, "ScriptObject::InitExecution() called on running script");
        return false;
    }
    globalScope.ResetAll(this);
    BindProject();
    // The same seed at every start makes NextRandom give the same sequence in each run.
    randomSeed = 1;
    currentStatement = program;
    nextStatement = nullptr;
    currentBlock = nullptr;
    currentCall = nullptr;
    errorCount = 0;
    firstErrorLine = 0;
    depth = 0;
    breakPending = continuePending = returnPending = false;
    running = true;
    runToCompletion = false;
    traceLevel = ScriptTraceOption() ? 1 : 0;
    quiet = quietRun;
    // Saved before the console is switched on, so the end of the run also takes back a console
    // that OpenFile enabled on the way.
    savedTraceFlags = TraceFlags;
    // "Scripts.Console" shows the run's messages on the console window.
    if (theSettings.scriptConsole) TraceFlags |= TRACE_CONSOLE;
    openShape = 0;
    undoHistoryCleared = false;
    if (!StartByKind()) {
        // Nothing ran: the script is ready for another run.
        running = false;
        TraceFlags = savedTraceFlags;
        return false;
    }
    if (traceLevel > 0 || !quiet) DebugPrint("begin script \"%s\"\n", name.c_str());
    return true;
}

bool ScriptObject::Step()
{
    ScriptCommand* statement = currentStatement;
    currentLine = statement->line;
    if (!statement->IsValid(this)) {
        DebugPrint("invalid command - execution terminated at line %d.\n", currentLine);
        currentStatement = nullptr;
        return errorCount == 0;
    }
    // Set before Execute, which may replace it: a block or call pushes a frame and puts its own
    // first statement here.
    nextStatement = statement->next;
    // While a break, continue or return is pending, statements are walked without being executed,
    // so the list still reaches its end and the frame is popped in the usual way.
    if (!breakPending && !continuePending && !returnPending) {
        if (traceLevel > 0) DebugPrint("%d: %s\n", currentLine, statement->GetName());
        statement->Execute(this);
    }
    if (errorCount > 0) {
        DebugPrint("error in script - execution terminated.\n");
        return false;
    }
    // The current list is finished, so control climbs outwards. One step can leave several nested
    // blocks at once, until a frame has a statement to go on with or the outermost level is
    // reached.
    while (!nextStatement && depth > 0) {
        // A loop whose round ended starts the next one in the same entry.
        ScriptCommand* first = nullptr;
        // A pending continue does not prevent the next round, but a pending break or return does.
        // If NextRound returns true without a first statement, the frame is popped and EndBlock is
        // not called for it; if it returns false, the ordinary pop below follows.
        if (currentBlock && !breakPending && !returnPending && currentBlock->NextRound(this, &first)) {
            if (errorCount > 0) {
                DebugPrint("error in script - execution terminated.\n");
                return false;
            }
            nextStatement = first;
            if (first) break;
            PopControl(false);
            continue;
        }
        PopControl();
        // An error of an ending block or call (a function without its
        // result) ends the run like an error of the statement.
        if (errorCount > 0) {
            DebugPrint("error in script - execution terminated.\n");
            return false;
        }
    }
    currentStatement = nextStatement;
    return errorCount == 0;
}

// Enters a nested list from inside Execute. The caller must give up when this returns false; the
// error counted here then ends the run in Step.
bool ScriptObject::PushControl(ScriptCommand* first, CompoundCommand* block)
{
    if (depth >= kControlStackDepth) {
        ScriptInternalError(this, "control stack depth limit exceeded");
        return false;
    }
    // The statement that opens the block is saved, not its successor, because PopControl works out
    // the successor itself.
    savedStatement[depth] = currentStatement;
    savedBlock[depth] = currentBlock;
    savedCall[depth] = currentCall;
    depth++;
    nextStatement = first;
    currentBlock = block;
    // Only the outermost frame of a function body carries the call. With a call at depth 1 and a
    // block inside it at depth 2, leaving the block restores the call, and only leaving depth 1
    // reaches EndCall.
    currentCall = nullptr;
    return true;
}

bool ScriptObject::PushCall(ScriptCommand* body, SCFunction* call)
{
    if (!PushControl(body, nullptr)) return false;
    // Set after PushControl, which has saved the caller's call and cleared the field.
    currentCall = call;
    return true;
}

void ScriptObject::PopControl(bool tellBlock)
{
    if (depth == 0) {
        ScriptInternalError(this, "attempt to pop empty empty control stack");
        return;
    }
    // Taken before the saved values overwrite the fields. EndBlock and EndCall then run with the
    // enclosing level already restored, so they see the surrounding block, call and next
    // statement.
    CompoundCommand* block = currentBlock;
    SCFunction* call = currentCall;
    depth--;
    currentStatement = savedStatement[depth];
    currentBlock = savedBlock[depth];
    currentCall = savedCall[depth];
    // Execution goes on after the statement that opened the block. Null means that the enclosing
    // list has ended too, which keeps the loop in Step climbing.
    nextStatement = currentStatement ? currentStatement->next : nullptr;
    if (block && tellBlock) block->EndBlock(this);
    if (call) call->EndCall(this);
}

void ScriptObject::ReleaseAllFrames()
{
    globalScope.ForEach([this](SCSymbol* s) {
        if (auto* f = dynamic_cast<SCUserFunctionSymbol*>(s)) f->AbandonFrames(this);
    });
}

// Also runs after errors, so changes made before the failure still reach the project's textures
// and layers.
bool ScriptObject::ExitExecution()
{
    if (!running) {
        ScriptInternalError(this, "ScriptObject::ExitExecution() called on script not running");
        return false;
    }
    // A project closed while a queued run pumped messages is gone. A
    // controller expression changes nothing in it.
    if (project && kind != SCRIPT_CONTROLLER_EXPRESSION && (runToCompletion || ProjectStillOpen()))
        UpdateProjectAfterScript(project);
    ReleaseAllFrames();
    globalScope.ReleaseAll(this);
    // Clearing the project first makes BindProject drop the document, items and bound flag as
    // well, so no pointer into the model outlasts the run.
    project = nullptr;
    BindProject();
    running = false;
    currentStatement = nullptr;
    depth = 0;
    // Files left open are closed (their data flushed) after the notice.
    while (!openFiles.empty()) {
        std::unique_ptr<ScriptFile> file = std::move(openFiles.back());
        // Removed from the list before anything else, so that the early continue below still
        // shortens it and the loop ends.
        openFiles.pop_back();
        // A controller expression runs at every evaluation and can open
        // nothing but the console: a box each time would stop the program.
        if (file->console && kind == SCRIPT_CONTROLLER_EXPRESSION) continue;
        if (file->open) ShowMessage2("Script created file left open:", file->name.c_str());
        // An export plug-in's output is its caller's to close.
        if (file->stream && file->stream != exportStream) std::fclose(file->stream);
    }
    // The run's scanners and triangle data go with it (their ids are not
    // given again).
    while (!scanners.empty()) scanners.pop_back();
    while (!triangleData.empty()) triangleData.pop_back();
    TraceFlags = savedTraceFlags;
    if (traceLevel > 0 || !quiet) DebugPrint("exit script \"%s\"\n", name.c_str());
    return true;
}

void ScriptObject::StepUntilDone(bool pump)
{
    // A queued run hands the waiting messages on after its first step and
    // then every kPumpInterval: looking at the queue after every statement
    // would cost more than most statements. The clock is read every
    // kStepsPerClockRead steps.
    constexpr auto kPumpInterval = std::chrono::milliseconds(2);
    constexpr int32_t kStepsPerClockRead = 64;
    auto lastPump = std::chrono::steady_clock::now() - kPumpInterval;
    // The count starts at 1 and lastPump lies one interval back, so the first step already pumps.
    // After that the clock is read at steps 65, 129 and so on, and messages are pumped only if the
    // interval has passed.
    int32_t untilClockRead = 1;
    // No fault of a script may end the program: the nodes check every index,
    // handle and pointer they touch, and what still escapes as an exception
    // (memory refused among them) ends the run in order.
    try {
        while (CanStep()) {
            // Checked before every step, because the messages pumped after the last one may have
            // closed or switched what the script works on.
            if (pump && !BindingHolds()) {
                ScriptError(this, "the project, document or item the script works on has gone");
                break;
            }
            if (pump && thePendingScriptRun.closeRequested) {
                ScriptError(this, "script stopped: the program is closing");
                break;
            }
            // A budget of 3 lets three steps run with 2, 1 and 0 left; a fourth attempt makes it
            // -1. A script that ends exactly on its budget leaves 0 and is not taken for a
            // runaway.
            if (!pump && --stepsLeft < 0) {
                ScriptError(this, "script stopped after %lld steps", static_cast<long long>(stepBudget));
                break;
            }
            Step();
            if (pump && --untilClockRead <= 0) {
                untilClockRead = kStepsPerClockRead;
                const auto now = std::chrono::steady_clock::now();
                if (now - lastPump >= kPumpInterval && OS() && OS()->utils) {
                    OS()->utils->PumpMessages();
                    lastPump = now;
                }
            }
        }
    } catch (const std::exception&) {
        ScriptError(this, "%s", kOutOfBounds);
        ShowMessage(kOutOfBounds);
    }
}

bool ScriptObject::Run()
{
    const bool controller = kind == SCRIPT_CONTROLLER_EXPRESSION;
    // An expression that ran out of steps would only do so again, at every
    // evaluation: its controller keeps the value it had.
    if (controller && runaway) return false;
    Project* current = CurrentProject;
    if (!InitExecution(true)) return false;
    // InitExecution binds whatever project was set before, so the project is assigned and bound
    // again here, before the first step.
    project = current;
    BindProject();
    // A controller expression reads its inputs, time and frame: it runs
    // without a project too.
    if (controller) bound = true;
    // Its failures after the first are not printed again at every frame.
    if (controller && failedRuns > 0) TraceFlags = 0;
    // InitExecution clears this flag, so it can only be set now. While it is set, script changes
    // mark neither object nor project as modified.
    runToCompletion = true;
    stepsLeft = stepBudget;
    StepUntilDone(false);
    ExitExecution();
    if (errorCount == 0) return true;
    if (controller) {
        failedRuns++;
        // A negative stepsLeft tells a used-up budget from other errors. Those are tried again at
        // the next evaluation, while a runaway is refused until the script is compiled again.
        runaway = runaway || stepsLeft < 0;
    }
    return false;
}

// The counterpart of Run for queued scripts: it pumps messages, has no step budget and leaves
// runToCompletion off, so changes are marked as modified.
bool ScriptObject::RunQueued()
{
    Project* current = CurrentProject;
    if (!InitExecution(false)) return false;
    project = current;
    BindProject();
    StepUntilDone(true);
    ExitExecution();
    return errorCount == 0;
}

// --- Names and values ---------------------------------------------------------------

SCSymbol* ScriptObject::FindVariable(const char* variable) const
{
    // Searches from the innermost scope outwards, so a local variable hides a global one of the
    // same name.
    for (const SymbolTree* scope = currentScope; scope; scope = scope->enclosing)
        if (SCSymbol* s = scope->Find(variable)) return s;
    return nullptr;
}

// Clears references to the item in the global variables and in the local scope of each user
// function, and returns how many were cleared in total.
int32_t ScriptObject::ForgetObject(const void* item)
{
    int32_t cleared = globalScope.ClearReferences(this, item);
    globalScope.ForEach([&](SCSymbol* s) {
        if (auto* f = dynamic_cast<SCUserFunctionSymbol*>(s)) cleared += f->localScope.ClearReferences(this, item);
    });
    return cleared;
}

float ScriptObject::NextRandom()
{
    // A linear congruential step. Its low bits repeat quickly, so the lower 16 are dropped before
    // the rest is mixed further: from seed 1 the state becomes 1103527590 and n starts as 16838.
    randomSeed = randomSeed * 1103515245u + 12345u;
    uint32_t n = randomSeed >> 16;
    n ^= n << 13;
    // The mask leaves 31 bits, and dividing by 2 to the power 30 spreads them over 0 to 2. The
    // result lies between -1 and 1: r = 0 gives 1.0 and r = 1073741824 gives 0.0.
    const uint32_t r = ((n * n * 15731u + 789221u) * n - 771171059u) & 0x7fffffffu;
    return 1.0f - static_cast<float>(r) * (1.0f / 1073741824.0f);
}

// --- Files and scanners -------------------------------------------------------------

int32_t ScriptObject::OpenFile(const char* fileName, const char* mode)
{
    if (!fileName || !mode) return 0;
    auto file = std::make_unique<ScriptFile>();
    if (std::strcmp(fileName, "$console") == 0) {
        // The console can only be written to. Its record has no stream, so code that closes files
        // must test for null.
        if (std::strcmp(mode, "w") != 0) return 0;
        file->console = true;
        TraceFlags |= TRACE_CONSOLE;
    } else {
        static const char* const kModes[] = {"w", "wb", "r", "rb", "a"};
        bool allowed = false;
        // The mode must match one of the five exactly, so update modes such as "r+" are refused.
        for (const char* m : kModes) allowed = allowed || std::strcmp(mode, m) == 0;
        if (!allowed) return 0;
        file->stream = std::fopen(fileName, mode);
        if (!file->stream) return 0;
    }
    file->name = fileName;
    file->id = nextFileId++;
    file->open = true;
    openFiles.push_back(std::move(file));
    return openFiles.back()->id;
}

// The list holds pointers to the records, so the result stays valid while other files are added,
// until this file is removed.
ScriptFile* ScriptObject::FindFile(int32_t id)
{
    for (auto& file : openFiles)
        if (file->id == id) return file.get();
    return nullptr;
}

std::unique_ptr<ScriptFile> ScriptObject::RemoveFile(int32_t id)
{
    for (size_t i = 0; i < openFiles.size(); ++i) {
        if (openFiles[i]->id != id) continue;
        std::unique_ptr<ScriptFile> file = std::move(openFiles[i]);
        // The last entry fills the gap, so the order of the list is not kept: removing a from a,
        // b, c leaves c, b. If the file is itself the last entry, an already emptied pointer is
        // assigned to itself and then dropped.
        openFiles[i] = std::move(openFiles.back());
        openFiles.pop_back();
        return file;
    }
    return nullptr;
}

bool ScriptObject::CloseFile(int32_t id)
{
    ScriptFile* file = FindFile(id);
    if (!file) return false;
    if (!file->open) {
        ScriptError(this, "attempt to close file not opened within script");
        return false;
    }
    // The scanners are walked from the end because RemoveScanner moves the last one into the gap.
    // Going down, that one has already been looked at, so none is skipped.
    std::unique_ptr<ScriptFile> removed = RemoveFile(id);
    // The scanners reading the file go with it, before its stream closes.
    for (size_t i = scanners.size(); i-- > 0;)
        if (scanners[i]->fileId == id) RemoveScanner(scanners[i]->id);
    // Buffered data is written when the stream closes, so a failed write may only show up here as
    // false.
    return !removed->stream || std::fclose(removed->stream) == 0;
}

// Takes ownership of the scanner and returns the id under which the script refers to it.
int32_t ScriptObject::AddScanner(std::unique_ptr<ScriptOwnedRecord> scanner)
{
    auto record = std::make_unique<ScriptScanner>();
    record->scanner = std::move(scanner);
    record->id = nextScannerId++;
    scanners.push_back(std::move(record));
    return scanners.back()->id;
}

ScriptScanner* ScriptObject::FindScanner(int32_t id)
{
    for (auto& s : scanners)
        if (s->id == id) return s.get();
    return nullptr;
}

// Hands the record to the caller. Ignoring the returned pointer, as CloseFile does, destroys the
// scanner at once.
std::unique_ptr<ScriptScanner> ScriptObject::RemoveScanner(int32_t id)
{
    for (size_t i = 0; i < scanners.size(); ++i) {
        if (scanners[i]->id != id) continue;
        std::unique_ptr<ScriptScanner> s = std::move(scanners[i]);
        scanners[i] = std::move(scanners.back());
        scanners.pop_back();
        return s;
    }
    return nullptr;
}
