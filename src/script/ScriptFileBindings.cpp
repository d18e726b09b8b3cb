// The file struct of the language (open, close, print and the parts of the
// name a file was opened under), PrintToString, and the formatter both use.
//
// A file value holds the id of one of the running script's file records; ids
// are never reused, so a closed file's id matches nothing afterwards.
#include "script/ScriptFileBindings.h"

#include "script/ScriptBuiltins.h"

#include "foundation/Paths.h"
#include "foundation/Trace.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

enum FileNamePart : int32_t { FILE_GET_NAME = 1, FILE_GET_DIR, FILE_GET_ROOT, FILE_GET_EXT };
constexpr int32_t kFileMemberIndex = 1;
constexpr int32_t kPrintArguments = 9;

// Where the formatter's text grows: from 128 bytes, by half again each time
// it is too small, and never past the longest string a script may hold.
class FormatText {
public:
    FormatText() { Grow(0); }
    ~FormatText() { std::free(data); }
    FormatText(const FormatText&) = delete;
    FormatText& operator=(const FormatText&) = delete;

    void Append(const char* text, size_t n)
    {
        n = std::min(n, kScriptMaxStringBytes - length);
        if (n == 0) return;
        Grow(n);
        std::memcpy(data + length, text, n);
        length += n;
        data[length] = '\0';
    }
    // The text, now the caller's.
    char* Take()
    {
        char* text = data;
        data = nullptr;
        return text;
    }

private:
    static constexpr size_t kInitialBytes = 128;
    void Grow(size_t more)
    {
        size_t wanted = capacity == 0 ? kInitialBytes : capacity;
        while (length + more + 1 > wanted) wanted = wanted + wanted / 2;
        if (wanted == capacity) return;
        char* grown = static_cast<char*>(std::realloc(data, wanted));
        if (!grown) throw std::bad_alloc();
        if (capacity == 0) grown[0] = '\0';
        data = grown;
        capacity = wanted;
    }
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

// Formats one value by a printf conversion text that the formatter built
// itself (so its width and precision are bounded) and appends the result.
// Character conversions of the byte 0 give their padding alone: the text
// could not hold the byte.
template <typename T> void AppendConversion(FormatText& out, const char* conversion, T value, bool dropZeroBytes)
{
    char small[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int needed = std::snprintf(small, sizeof small, conversion, value);
    if (needed < 0) return;
    std::string large;
    const char* text = small;
    if (static_cast<size_t>(needed) >= sizeof small) {
        large.resize(static_cast<size_t>(needed) + 1);
        std::snprintf(large.data(), large.size(), conversion, value);
        text = large.data();
    }
#pragma GCC diagnostic pop
    if (!dropZeroBytes) {
        out.Append(text, static_cast<size_t>(needed));
        return;
    }
    for (int i = 0; i < needed; ++i)
        if (text[i] != '\0') out.Append(text + i, 1);
}

// What one conversion takes: an int, a float (a vector's component among
// them), a string, or something else.
struct Taken {
    int32_t type = ST_ERROR;
    int32_t i = 0;
    float f = 0.0f;
    const char* s = nullptr;
};

int32_t ComponentCount(int32_t type)
{
    switch (type) {
    case ST_FLOAT2: return 2;
    case ST_FLOAT3: return 3;
    case ST_QUATERNION: return 4;
    default: return 0;
    }
}

// The value of the file expression: its id, 0 when it is not a file.
int32_t FileIdOf(SCExpr* object, ScriptObject* script)
{
    if (!object) return 0;
    ScriptValue v;
    object->Eval(script, &v);
    const int32_t id = v.type == ST_FILE ? v.Int() : 0;
    v.Release();
    return id;
}

void SetFileInt(ScriptValue* value, int32_t i)
{
    value->type = ST_INT;
    std::memset(value->payload, 0, sizeof value->payload);
    value->SetInt(i);
}

void SetFileString(ScriptValue* value, const char* text)
{
    value->type = ST_STRING;
    std::memset(value->payload, 0, sizeof value->payload);
    value->SetPointer(ScriptDupString(text));
}

bool IsControllerExpression(const ScriptObject* script) { return script->kind == SCRIPT_CONTROLLER_EXPRESSION; }

void RefuseInController(ScriptObject* script, const char* call)
{
    ScriptError(script, "cannot call '%s' in a controller expression", call);
}

// --- open, close, IsOpen ------------------------------------------------------------

// A controller expression may open the console and nothing else: its text
// comes from a project file.
int32_t CheckOpen(SCExpr*, ScriptObject* script, SCExpr** arguments, int32_t*)
{
    if (!IsControllerExpression(script)) return ST_INT;
    SCExpr* name = arguments ? arguments[0] : nullptr;
    const bool console = name && name->GetExprKind() == EXPR_CONST && name->type == ST_STRING &&
                         static_cast<SCConst*>(name)->value.String() &&
                         std::strcmp(static_cast<SCConst*>(name)->value.String(), "$console") == 0;
    if (!console) RefuseInController(script, "file.open");
    return ST_INT;
}

int32_t CheckClose(SCExpr*, ScriptObject* script, SCExpr**, int32_t*)
{
    if (IsControllerExpression(script)) RefuseInController(script, "file.close");
    return ST_INT;
}

void FileOpen(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
              int32_t argumentCount)
{
    SetFileInt(value, 0);
    SCAddress address;
    if (!ScriptIdStorage(object, script, ST_FILE, &address)) return;
    if (script->FindFile(LoadScriptId(address))) {
        ScriptError(script, "open() called on open file");
        return;
    }
    const char* name = argumentCount > 0 && arguments[0].type == ST_STRING ? arguments[0].String() : nullptr;
    const char* mode = argumentCount > 1 && arguments[1].type == ST_STRING ? arguments[1].String() : nullptr;
    if (IsControllerExpression(script) && (!name || std::strcmp(name, "$console") != 0)) {
        RefuseInController(script, "file.open");
        return;
    }
    const int32_t id = script->OpenFile(name, mode);
    StoreScriptId(address, id);
    value->SetInt(id);
}

void FileClose(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    SetFileInt(value, 0);
    const int32_t id = FileIdOf(object, script);
    if (!script->FindFile(id)) {
        ScriptError(script, "close() called on closed file");
        return;
    }
    value->SetInt(script->CloseFile(id) ? 1 : 0);
}

void FileIsOpen(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    SetFileInt(value, script->FindFile(FileIdOf(object, script)) ? 1 : 0);
}

void FileNameParts(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t index, int32_t)
{
    SetFileString(value, "");
    const ScriptFile* file = script->FindFile(FileIdOf(object, script));
    if (!file || file->name.empty()) return;
    std::string folder, root, extension;
    SplitPath(file->name.c_str(), &folder, &root, &extension);
    const char* part = "";
    switch (index) {
    case FILE_GET_NAME: part = file->name.c_str(); break;
    case FILE_GET_DIR: part = folder.c_str(); break;
    case FILE_GET_ROOT: part = root.c_str(); break;
    case FILE_GET_EXT: part = extension.c_str(); break;
    default: ScriptInternalError(script, "unknown index %d in file name member", index); return;
    }
    value->Release();
    SetFileString(value, part);
}

// --- print ------------------------------------------------------------------------

bool Printable(int32_t type)
{
    return type == ST_STRING || type == ST_INT || type == ST_FLOAT || type == ST_FLOAT2 || type == ST_FLOAT3 ||
           type == ST_QUATERNION;
}

// Every value after the format must be one print can format; the index
// becomes the number of those values.
int32_t lCheckPrintArgTypes(SCExpr*, ScriptObject* script, SCExpr** arguments, int32_t* index)
{
    int32_t count = 0;
    for (int32_t i = 1; arguments && arguments[0] && i <= kPrintArguments && arguments[i]; ++i) {
        if (!Printable(arguments[i]->type)) ScriptError(script, "unsupporterd type to print()");
        ++count;
    }
    *index = count;
    return ST_NONE;
}

void lFilePrint(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                int32_t argumentCount)
{
    value->type = ST_NONE;
    std::memset(value->payload, 0, sizeof value->payload);
    const ScriptFile* file = script->FindFile(FileIdOf(object, script));
    if (!file || (!file->stream && !file->console)) {
        ScriptInternalError(script, "lFilePrint() called with no active file");
        return;
    }
    // Only the console can be open in a controller expression; a file record
    // that is not the console never takes its text.
    if (!file->console && IsControllerExpression(script)) {
        RefuseInController(script, "file.print");
        return;
    }
    if (argumentCount < 1 || arguments[0].type != ST_STRING) return;
    char* text = lFormatString(arguments[0].String(), arguments + 1, argumentCount - 1);
    script->ChargeBytes(std::strlen(text));
    if (file->console) DebugPrint("%s", text);
    else std::fputs(text, file->stream);
    std::free(text);
}

// --- PrintToString ------------------------------------------------------------------

class PrintToStringFun : public SCFunction {
public:
    PrintToStringFun(SCExpr* callee, SCExpr** list) : SCFunction(ST_STRING, callee)
    {
        // The value array is made once, with the node, and reused. Should it
        // fail, the callee and the arguments are still the caller's.
        while (list && list[count] && count <= kPrintArguments) ++count;
        try {
            values = new ScriptValue[static_cast<size_t>(std::max(count, 1))];
        } catch (...) {
            this->callee = nullptr;
            throw;
        }
        for (int32_t i = 0; i < count; ++i) {
            arguments[i] = list[i];
            list[i] = nullptr;
        }
    }
    ~PrintToStringFun() override
    {
        for (SCExpr* e : arguments) delete e;
        delete[] values;
    }
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        value->type = ST_STRING;
        std::memset(value->payload, 0, sizeof value->payload);
        if (count == 0) return;
        arguments[0]->Eval(script, &values[0]);
        if (values[0].type != ST_STRING) {
            values[0].Clear();
            value->SetPointer(ScriptDupString(""));
            return;
        }
        for (int32_t i = 1; i < count; ++i) arguments[i]->Eval(script, &values[i]);
        char* text = lFormatString(values[0].String(), values + 1, count - 1);
        for (int32_t i = 0; i < count; ++i) values[i].Clear();
        script->ChargeBytes(std::strlen(text));
        value->SetPointer(text);
    }

private:
    SCExpr* arguments[kPrintArguments + 1] = {};
    ScriptValue* values = nullptr;
    int32_t count = 0;
};

SCExpr* NewPrintToStringFun(SCExpr* callee, int, SCExpr** arguments, int32_t)
{
    return new PrintToStringFun(callee, arguments);
}

const InternalFunctionOps kPrintToStringOps{NewPrintToStringFun, nullptr};

const ParamSpec kFileNoParameters[] = {{}};
const ParamSpec kOpenParameters[] = {{"name", ST_STRING, true, false}, {"mode", ST_STRING, true, false}, {}};
const ParamSpec kPrintParameters[] = {
    {"format", ST_STRING, true, false}, {"arg1", ST_RUNTIME, false, false}, {"arg2", ST_RUNTIME, false, false},
    {"arg3", ST_RUNTIME, false, false}, {"arg4", ST_RUNTIME, false, false}, {"arg5", ST_RUNTIME, false, false},
    {"arg6", ST_RUNTIME, false, false}, {"arg7", ST_RUNTIME, false, false}, {"arg8", ST_RUNTIME, false, false},
    {"arg9", ST_RUNTIME, false, false}, {}};

} // namespace

bool ScriptIdStorage(SCExpr* object, ScriptObject* script, int32_t type, SCAddress* address)
{
    auto* variable = dynamic_cast<SCVariable*>(object);
    const char* name = variable && variable->symbol && variable->symbol->name ? variable->symbol->name : "object";
    // A member of a script's struct keeps only ints, floats and strings: a
    // file or scanner member has no storage to hold its id.
    const SCMemberData* member = variable ? variable->GetMemberData() : nullptr;
    if (!variable || (member && member->storageSize < static_cast<int32_t>(sizeof(int32_t)))) {
        ScriptError(script, "error assigning to \"%s\"", member && member->name ? member->name : name);
        return false;
    }
    if (!variable->GetAddress(script, address)) return false;
    if (address->type != type || !address->pointer) {
        ScriptError(script, "error assigning to \"%s\"", name);
        return false;
    }
    return true;
}

int32_t LoadScriptId(const SCAddress& address)
{
    int32_t id;
    std::memcpy(&id, address.pointer, sizeof id);
    return id;
}

void StoreScriptId(const SCAddress& address, int32_t id) { std::memcpy(address.pointer, &id, sizeof id); }

char* lFormatString(const char* format, const ScriptValue* values, int32_t n)
{
    FormatText out;
    if (!format) return out.Take();
    int32_t used = 0;
    float pending[3] = {};
    int32_t pendingCount = 0;
    int32_t pendingAt = 0;
    const char* p = format;
    while (*p) {
        const char* literal = p;
        while (*p && *p != '%') ++p;
        out.Append(literal, static_cast<size_t>(p - literal));
        if (!*p) break;
        if (p[1] == '%') {
            out.Append("%", 1);
            p += 2;
            continue;
        }
        // A conversion: '%', a width, a '.' and a precision, one letter. The
        // digit runs are read whole but their numbers kept bounded, so any
        // run of digits makes a conversion text of a few characters.
        const char* conversion = p++;
        const bool zeroFlag = *p == '0';
        int32_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = std::min(width * 10 + (*p - '0'), kScriptFormatMaxField);
        bool hasPrecision = false;
        int32_t precision = 0;
        if (*p == '.') {
            hasPrecision = true;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                precision = std::min(precision * 10 + (*p - '0'), kScriptFormatMaxField);
        }
        // The conversion takes its value before its letter is looked at:
        // pending vector components first, then the next value; none left
        // ends the text here.
        Taken taken;
        if (pendingAt < pendingCount) {
            taken.type = ST_FLOAT;
            taken.f = pending[pendingAt++];
        } else if (used < n) {
            const ScriptValue& v = values[used++];
            const int32_t components = ComponentCount(v.type);
            taken.type = components > 0 ? ST_FLOAT : v.type;
            taken.i = v.Int();
            taken.f = v.Float(0);
            taken.s = v.type == ST_STRING ? v.String() : nullptr;
            pendingCount = std::max(components - 1, 0);
            pendingAt = 0;
            for (int32_t k = 0; k < pendingCount; ++k) pending[k] = v.Float(k + 1);
        } else {
            break;
        }
        // A format that ends inside a conversion keeps the unfinished text
        // as it stands.
        if (!*p) {
            out.Append(conversion, static_cast<size_t>(p - conversion));
            break;
        }
        const char letter = *p++;
        char text[48];
        int length = std::snprintf(text, sizeof text, "%%%s", zeroFlag ? "0" : "");
        if (width > 0) length += std::snprintf(text + length, sizeof text - size_t(length), "%d", width);
        if (hasPrecision) length += std::snprintf(text + length, sizeof text - size_t(length), ".%d", precision);
        std::snprintf(text + length, sizeof text - size_t(length), "%c", letter);
        switch (letter) {
        case 'c':
        case 'd':
            if (taken.type != ST_INT) out.Append("<<int>>", 7);
            else if (letter == 'd') AppendConversion(out, text, taken.i, false);
            else AppendConversion(out, text, static_cast<int>(static_cast<unsigned char>(taken.i)), true);
            break;
        case 'e':
        case 'f':
        case 'g':
            if (taken.type != ST_FLOAT) out.Append("<<float>>", 9);
            else AppendConversion(out, text, static_cast<double>(taken.f), false);
            break;
        case 's':
            if (taken.type != ST_STRING) out.Append("<<string>>", 10);
            else AppendConversion(out, text, taken.s ? taken.s : "", false);
            break;
        default: {
            // Any other letter (a flag among them) stands for itself: its
            // value is used up, width and precision are dropped.
            const char two[] = {'%', letter};
            out.Append(two, 2);
            break;
        }
        }
    }
    return out.Take();
}

void InstallFileType(SymbolTree& symbols, SymbolTree& structs)
{
    auto* file = new SCStruct("file");
    const int32_t open = file->AddMemberFunction("open", ST_INT, kFileMemberIndex, kOpenParameters, FileOpen);
    file->members[size_t(open)]->typeFun = CheckOpen;
    const int32_t close = file->AddMemberFunction("close", ST_INT, kFileMemberIndex, kFileNoParameters, FileClose);
    file->members[size_t(close)]->typeFun = CheckClose;
    file->AddMemberFunction("IsOpen", ST_INT, kFileMemberIndex, kFileNoParameters, FileIsOpen);
    const int32_t print = file->AddMemberFunction("print", ST_NONE, 0, kPrintParameters, lFilePrint);
    file->members[size_t(print)]->typeFun = lCheckPrintArgTypes;
    file->AddMemberFunction("GetName", ST_STRING, FILE_GET_NAME, kFileNoParameters, FileNameParts);
    file->AddMemberFunction("GetDir", ST_STRING, FILE_GET_DIR, kFileNoParameters, FileNameParts);
    file->AddMemberFunction("GetRoot", ST_STRING, FILE_GET_ROOT, kFileNoParameters, FileNameParts);
    file->AddMemberFunction("GetExt", ST_STRING, FILE_GET_EXT, kFileNoParameters, FileNameParts);
    structs.Insert(file);
    symbols.Insert(new SCInternalSymbol("PrintToString", ST_STRING, kPrintParameters, &kPrintToStringOps, 0));
}
