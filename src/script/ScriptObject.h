// A compiled script with everything needed to run it: kind, name, global
// scope, statement tree and a stepping executor. The executor holds the
// current statement and a control stack of at most 128 entries; each Step
// runs one statement. Blocks, loops and user-function calls push an entry and
// hear back when it is popped, so no script recursion uses the host's stack.
//
// Limits that keep a careless or hostile script from hanging or exhausting
// the program: a run to completion ends with a script error after
// kScriptRunStepBudget steps; one array takes at most kScriptMaxArrayBytes
// and all of a script's arrays kScriptMaxTotalArrayBytes (ScriptSymbol.h);
// a string is at most kScriptMaxStringBytes long (ScriptValue.h); blocks and
// calls nest at most kControlStackDepth deep. A step that copies a string or
// makes an array block counts one step more for every kScriptBytesPerStep
// bytes, so the budget bounds the time of a run however long its strings
// and arrays grow.
#pragma once

#include "anim/tracks/ControllerScript.h"
#include "edit/script/MenuScript.h"
#include "edit/script/ScriptEdit.h"
#include "model/Parameter.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptValue.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class ComRec;
class CompoundCommand;
class EditableScreen;
class Project;
class SCFunction;
class ScriptCommand;
class TBBitmap24;

constexpr int32_t kControlStackDepth = 128;
constexpr int64_t kScriptRunStepBudget = 100'000'000;
// A controller expression runs at every evaluation of its channel, many
// times a frame: its budget is far smaller.
constexpr int64_t kControllerStepBudget = 1'000'000;
constexpr uint64_t kScriptBytesPerStep = 256;

// What a run owns besides files: scanners and triangle data, whose types
// come with their bindings; the script only frees them.
class ScriptOwnedRecord {
public:
    virtual ~ScriptOwnedRecord() = default;
};

struct ScriptFile {
    std::string name;
    FILE* stream = nullptr; // none for the console
    int32_t id = 0;
    bool open = false;      // the script opened it and may close it
    bool console = false;
};

// The "#button" directive of a mesh plug-in: a two-colour bitmap of width by
// height pixels, one row value per row, top row first (its bits the pixels,
// the leftmost in bit width - 1; a set bit is drawn in the ink colour).
struct ScriptButton {
    int32_t width = 0;       // 1 .. 32
    int32_t height = 0;      // 1 .. 32
    int32_t colorCount = 2;
    uint32_t background = 0x999999;
    uint32_t spare = 0;
    std::vector<int32_t> rows; // height entries, 0 where the directive gave none
};

// The "#file" directive of a plain or command script: the file a run asks
// the user for and opens into the variable.
struct ScriptFileDirective {
    std::string variableName;
    std::string extension;   // '.' and the extension, or empty
    std::string typeText;    // the picker's name of the type, or empty
    std::string title;       // the picker's title, or empty
    SCSymbol* variable = nullptr; // found when a run starts
    bool input = false;
    bool text = true;
};

// One channel of another element a controller expression reads: found by its
// two names, its position in the list is its index. The controller stores the
// value before each run.
struct ControllerInput {
    std::string element;
    std::string attribute;
    int32_t type = ST_FLOAT; // ST_INT, ST_FLOAT, ST_FLOAT3 or ST_QUATERNION
    ScriptValue value;
};

struct ScriptScanner {
    std::unique_ptr<ScriptOwnedRecord> scanner;
    int32_t id = 0;
    // The id of the file it reads: closing the file deletes the scanner.
    int32_t fileId = 0;
};

class ScriptObject : public ControllerScript, public MenuScript {
public:
    ScriptObject();
    ~ScriptObject() override;

    // ---- Compiling ----
    // Compiles the file (named by the path) or the text (named
    // "internal-script"); the listing ends with the lines-and-errors line.
    // Without errors the statements become the program; with errors the
    // previous program stays. True when there were no errors.
    bool CompileFile(const char* path);
    bool CompileString(const char* text) override;

    // ---- What the animation data and the main loop call ----
    bool SetControllerName(const char* name, int32_t resultType) override;
    void SetEvaluationFrame(int32_t frame) override { evaluationFrame = frame; }
    // Runs to the end or the step budget. A controller expression whose run
    // fails keeps its previous result; only its first failure is printed, and
    // one that ran out of steps is not run again until it compiles anew.
    bool Run() override;
    int32_t GetResultType() const override;
    int32_t GetIntResult() const override;
    float GetFloatResult() const override;
    Point3 GetFloat3Result() const override;
    Quaternion GetQuaternionResult() const override;
    int32_t CountReferences() const override { return int32_t(controllerInputs.size()); }
    const char* GetReferenceElement(int32_t index) const override;
    const char* GetReferenceChannel(int32_t index) const override;
    int32_t GetReferenceType(int32_t index) const override;
    void SetReferenceValue(int32_t index, const ChannelValue& value, int32_t kind) override;
    // The index of the input record of the two names: the existing one, else
    // a new one of the type (its value cleared).
    int32_t AddInputRecord(const char* element, const char* attribute, int32_t type);
    bool RunQueued() override;
    bool IsRunning() const override { return running; }

    // ---- The executor ----
    // Takes the current document and items from the bound project.
    void BindProject();
    bool InitExecution(bool quiet);
    bool CanStep() const { return errorCount == 0 && bound && currentStatement; }
    bool Step();
    bool ExitExecution();
    // Pushes an entry whose list starts with first; false (with the internal
    // error) when the stack is full.
    bool PushControl(ScriptCommand* first, CompoundCommand* block);
    // The same for a user-function call's body.
    bool PushCall(ScriptCommand* body, SCFunction* call);
    // Returns to the entry below and tells the block that pushed the entry
    // (unless tellBlock is false: the block has decided already) and the
    // call whose body ended.
    void PopControl(bool tellBlock = true);

    // ---- Names and values ----
    SCSymbol* FindVariable(const char* name) const;
    // Clears every reference to the item held by the global variables and by
    // the local variables of the script's functions; the count cleared.
    int32_t ForgetObject(const void* item);
    // A float in [-1, 1]; the same sequence on every run.
    float NextRandom();
    // Counts the data a step moves against the budget of a run to completion.
    void ChargeBytes(uint64_t bytes) { stepsLeft -= static_cast<int64_t>(bytes / kScriptBytesPerStep); }
    // The same for the text of a string value.
    void ChargeString(const ScriptValue& value)
    {
        if (value.type == ST_STRING && value.String()) ChargeBytes(std::strlen(value.String()));
    }
    // Takes ownership of the value as the result.
    void SetResult(std::unique_ptr<ScriptValue> value);
    const ScriptValue* GetResult() const { return result.get(); }
    void SetPlugInName(const char* name);
    void SetPlugInExtension(const char* extension);
    // Takes the program's top-level list (the script owns it afterwards).
    void SetProgram(ScriptCommand* first);

    // ---- Plug-in parameters ----
    // The parameter of that name, or null.
    Parameter* FindParameter(const char* parameterName) const;
    // False (with "parameter '%s' already defined") for a name the script has.
    bool AddIntParameter(const char* parameterName, int32_t initial, int32_t minimum, int32_t maximum);
    bool AddFloatParameter(const char* parameterName, float initial, float minimum, float maximum);
    // Every parameter back to its initial value; a mesh plug-in forgets its
    // initial shape.
    bool ResetParameters();

    // ---- Files, scanners, triangle data ----
    // An id above 0, or 0 when the file cannot be opened or the mode is not
    // one of "w", "wb", "r", "rb", "a" ("$console" only with "w").
    int32_t OpenFile(const char* name, const char* mode);
    ScriptFile* FindFile(int32_t id);
    std::unique_ptr<ScriptFile> RemoveFile(int32_t id);
    bool CloseFile(int32_t id);
    int32_t AddScanner(std::unique_ptr<ScriptOwnedRecord> scanner);
    ScriptScanner* FindScanner(int32_t id);
    std::unique_ptr<ScriptScanner> RemoveScanner(int32_t id);

    // ---- Fields ----
    int32_t kind = SCRIPT_PLAIN;
    bool invariant = false;
    std::string name;
    Project* project = nullptr;
    SymbolTree globalScope;
    SymbolTree* currentScope = &globalScope;
    EditableScreen* currentDocument = nullptr;
    int32_t currentDocumentKind = 0;
    EditableScreen* currentObject = nullptr;
    EditableScreen* currentFigure = nullptr;
    EditableScreen* currentSequence = nullptr;
    EditableScreen* currentScene = nullptr;
    ScriptCommand* program = nullptr;
    ScriptCommand* currentStatement = nullptr;
    ScriptCommand* nextStatement = nullptr;
    CompoundCommand* currentBlock = nullptr;
    SCFunction* currentCall = nullptr;
    ScriptCommand* savedStatement[kControlStackDepth] = {};
    CompoundCommand* savedBlock[kControlStackDepth] = {};
    SCFunction* savedCall[kControlStackDepth] = {};
    int32_t depth = 0;
    int32_t currentLine = 0;
    int32_t firstErrorLine = 0;
    int32_t errorCount = 0;
    bool bound = false;
    bool running = false;
    bool breakPending = false;
    bool continuePending = false;
    bool returnPending = false;
    bool runToCompletion = false;
    bool quiet = false;
    int32_t traceLevel = 0;
    int32_t savedTraceFlags = 0;
    bool animated = false;
    int32_t nextFileId = 1;
    std::vector<std::unique_ptr<ScriptFile>> openFiles;
    std::unique_ptr<TBBitmap24> renderedImages[3];
    int32_t nextScannerId = 1;
    std::vector<std::unique_ptr<ScriptScanner>> scanners;
    uint16_t openShape = 0;
    uint32_t randomSeed = 1;
    std::string plugInName;
    std::string plugInExtension;
    std::unique_ptr<ScriptValue> result;
    std::string controllerName;
    std::vector<ControllerInput> controllerInputs;
    // The frame a controller evaluates, or an animated plug-in shape is
    // built for (-1: none; frame () then reads the current document's).
    int32_t evaluationFrame = -1;
    // Failed runs of a controller expression since it compiled, and whether
    // one ran out of steps.
    int32_t failedRuns = 0;
    bool runaway = false;
    // What reads the value a controller expression computed (owned).
    SCExpr* controllerExpression = nullptr;
    int32_t resultType = ST_FLOAT;
    std::vector<std::unique_ptr<ScriptOwnedRecord>> triangleData;
    // Bytes held by the script's array blocks (ScriptSymbol.h caps it).
    uint64_t arrayBytes = 0;
    // What the directives declared: the plug-in parameters, the button, the
    // file a run asks for, the output of an export plug-in.
    std::vector<std::unique_ptr<Parameter>> parameters;
    std::unique_ptr<ScriptButton> button;
    std::unique_ptr<ScriptFileDirective> fileDirective;
    SCSymbol* fileVariable = nullptr; // a command or export script's file variable
    std::string returnVariableName;
    bool exportText = false;
    FILE* exportStream = nullptr;     // not owned: RunExportPlugIn's output
    std::string exportFileName;
    ComRec* initialShape = nullptr;   // not owned: the shape a mesh plug-in builds
    bool initialShapeIsNew = false;   // the shape was just added by the editor ("GetIsNew")
    bool undoHistoryCleared = false;  // this run emptied the object's undo history
    // Steps a run to completion may take, and the steps it has left.
    int64_t stepBudget = kScriptRunStepBudget;
    int64_t stepsLeft = 0;

private:
    // Whether what the run bound is still there: the project open and
    // current, its document and current items unchanged, the main window
    // alive. A queued run checks it before every step.
    bool BindingHolds() const;
    // What a run of the kind starts with: the file of a "#file" directive
    // chosen and opened, a mesh plug-in's shape, an export plug-in's output.
    // False when the run cannot start (ScriptKinds.cpp).
    bool StartByKind();
    bool OpenDirectiveFile();
    bool ProjectStillOpen() const;
    void StepUntilDone(bool pump);
    void ReleaseAllFrames();
    // Whether a controller expression's result of the type is there.
    bool HasResultOf(int32_t type) const;
};

// A new empty script (kind 0); a new controller expression script (kind 4,
// invariant); DeleteScriptObject accepts null.
ScriptObject* NewScriptObject();
ScriptObject* NewControllerScript();
void DeleteScriptObject(ScriptObject* script);

// Makes the scripts of controller expressions (kind 4); installed as
// theControllerScripts at start-up.
class ScriptObjectMaker : public ControllerScripts {
public:
    std::unique_ptr<ControllerScript> MakeControllerScript() override;
    bool CanCompile() override { return true; }
};
extern ScriptObjectMaker theScriptObjectMaker;

// Brings the project up to date after a script's changes: pending texture
// images loaded, the used layers recomputed and their flags applied.
void UpdateProjectAfterScript(Project* project);

// The two error channels of a running or compiling script; both count one
// error. A null script prints the line and counts nothing.
void ScriptError(ScriptObject* script, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ScriptErrorAtLine(ScriptObject* script, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void ScriptInternalError(ScriptObject* script, const char* format, ...) __attribute__((format(printf, 2, 3)));
