// The scanner struct of the language: the program's lexer over a file the
// script opened, and the constants of the token kinds it gives.
//
// A scanner value holds the id of one of the running script's scanner
// records. A scanner goes with its file when the file is closed and with the
// run when the run ends; an id kept past either finds nothing, and every
// member then gives its no-scanner result.
#include "script/ScriptBuiltins.h"

#include "foundation/GPScan.h"
#include "script/ScriptExpr.h"
#include "script/ScriptFileBindings.h"
#include "script/ScriptObject.h"

#include <cstring>
#include <memory>

namespace {

// These numbers are given to the members in InstallScannerType and come back as the handlers'
// index. Both enums start at 1, which is no clash because data members and functions have separate
// handlers.
enum ScannerData : int32_t { SCANNER_TOKEN = 1, SCANNER_INTVAL, SCANNER_FLOATVAL, SCANNER_STRVAL, SCANNER_IDENT };
enum ScannerFunction : int32_t {
    SCANNER_INITIALIZE = 1,
    SCANNER_FINALIZE,
    SCANNER_SCAN,
    SCANNER_EOF_IS_TOKEN,
    SCANNER_SCAN_TO_EOL,
    SCANNER_DOLLAR_IS_IDENT,
};

// The lexer a scanner record owns.
class ScannerRecord : public ScriptOwnedRecord {
public:
    explicit ScannerRecord(FILE* stream) : scan(stream) {}
    GPScan scan;
};

// No keywords: every word, the language's own among them, is an identifier.
const GPScanKeyword kNoKeywords[] = {{nullptr, 0, 0}};

GPScan* ScannerOf(ScriptObject* script, const ScriptValue& value)
{
    // Id 0 stands for a variable with no scanner. The pointer returned leads into the script's
    // record, so it must not be kept across a RemoveScanner call.
    ScriptScanner* record = value.Int() != 0 ? script->FindScanner(value.Int()) : nullptr;
    // The downcast holds because Initialize stores a ScannerRecord in this field.
    return record && record->scanner ? &static_cast<ScannerRecord*>(record->scanner.get())->scan : nullptr;
}

// The scanner the object names; null (and the error, for a value that is
// not a scanner) when there is none.
GPScan* LookupScanner(SCExpr* object, ScriptObject* script, const char* what)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    GPScan* scan = nullptr;
    if (v.type == ST_SCANNER) scan = ScannerOf(script, v);
    else ScriptInternalError(script, "'%s' is only allowed for scanner type", what);
    // Released on both paths. The lexer pointer stays good, since the value holds an id and not
    // the lexer itself.
    v.Release();
    return scan;
}

void SetScannerString(ScriptValue* value, const char* text)
{
    value->type = ST_STRING;
    // The value gets a copy of its own, so a string the script keeps does not change when the
    // lexer moves to its next token. Null text becomes "".
    value->SetPointer(ScriptDupString(text ? text : ""));
}

void ScannerMemberGet(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index)
{
    // Cleared first, and each known member sets its type before it looks at scan, so a missing
    // scanner reads as a well-typed 0, 0.0 or "".
    std::memset(value->payload, 0, sizeof value->payload);
    const GPScan* scan = LookupScanner(object, script, "token");
    switch (index) {
    case SCANNER_TOKEN:
        value->type = ST_INT;
        if (scan) value->SetInt(scan->kind);
        break;
    case SCANNER_INTVAL:
        value->type = ST_INT;
        if (scan) value->SetInt(scan->intValue);
        break;
    case SCANNER_FLOATVAL:
        value->type = ST_FLOAT;
        // Script floats are single precision: 16777217.0 in the file reads as 16777216.
        if (scan) value->SetFloat(static_cast<float>(scan->realValue));
        break;
    case SCANNER_STRVAL: SetScannerString(value, scan ? scan->stringText : ""); break;
    case SCANNER_IDENT: SetScannerString(value, scan ? scan->identText : ""); break;
    default: value->type = ST_ERROR; break;
    }
}

// Makes a scanner over the file the argument names and stores its id into
// the object (a variable or an array element); the first token's kind.
int32_t Initialize(SCExpr* object, ScriptObject* script, const ScriptValue* file)
{
    SCAddress address;
    if (!ScriptIdStorage(object, script, ST_SCANNER, &address)) return 0;
    const int32_t old = LoadScriptId(address);
    // The old scanner goes, and the variable is set to 0, before the file is checked. A failed
    // initialize() therefore leaves the variable without a scanner, not with one still reading the
    // earlier file.
    if (old != 0) script->RemoveScanner(old);
    StoreScriptId(address, 0);
    const ScriptFile* record = file && file->type == ST_FILE ? script->FindFile(file->Int()) : nullptr;
    if (!record || !record->stream) {
        ScriptError(script, "initialize() called with no open file");
        return 0;
    }
    auto owned = std::make_unique<ScannerRecord>(record->stream);
    GPScan& scan = owned->scan;
    // Keywords and both switches have to be in place before NextToken below, which already reads
    // from the file by these rules.
    scan.SetKeywords(kNoKeywords, nullptr);
    scan.newlinesAreBlanks = 1;
    scan.dollarInIdentifiers = 0;
    // The first token is current as soon as initialize() returns. A script loop looks at the token
    // first and calls scan() at its end; calling scan() first would skip a token.
    scan.NextToken();
    const int32_t kind = scan.kind;
    const int32_t id = script->AddScanner(std::move(owned));
    // The file's id ties the scanner to its file, so closing the file can find it. The id exists
    // only after AddScanner, which is why it is set through a second lookup.
    script->FindScanner(id)->fileId = record->id;
    StoreScriptId(address, id);
    return kind;
}

int32_t Finalize(SCExpr* object, ScriptObject* script)
{
    SCAddress address;
    if (!ScriptIdStorage(object, script, ST_SCANNER, &address)) return 0;
    const int32_t id = LoadScriptId(address);
    // An id of 0 or one whose scanner has already gone gives 0. After a successful call the
    // variable holds 0, so a second finalize() on it gives 0; a copy of the id in another variable
    // keeps its number but finds nothing.
    if (id == 0 || !script->RemoveScanner(id)) return 0;
    StoreScriptId(address, 0);
    return 1;
}

void ScannerMemberFun(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                      int32_t index, int32_t argumentCount)
{
    std::memset(value->payload, 0, sizeof value->payload);
    value->type = ST_INT;
    const ScriptValue* argument = argumentCount > 0 ? &arguments[0] : nullptr;
    // initialize() and finalize() branch off before LookupScanner because they need the place
    // where the id is stored, not the lexer. Going through the lookup as well would evaluate the
    // object expression twice.
    if (index == SCANNER_INITIALIZE) {
        // CheckInitialize reports this case when the call is checked; here the call just gives int
        // 0 and opens nothing.
        if (script->kind == SCRIPT_CONTROLLER_EXPRESSION) return;
        value->SetInt(Initialize(object, script, argument));
        return;
    }
    if (index == SCANNER_FINALIZE) {
        value->SetInt(Finalize(object, script));
        return;
    }
    GPScan* scan = LookupScanner(object, script, "scanner.fun()");
    switch (index) {
    case SCANNER_SCAN:
        if (scan) value->SetInt(scan->NextToken());
        break;
    case SCANNER_EOF_IS_TOKEN:
        value->type = ST_VOID;
        // The argument is turned round: 0 makes newlines blanks again, as after initialize(), and
        // a non-zero value stops the lexer from skipping them.
        if (scan && argument) scan->newlinesAreBlanks = argument->Int() == 0 ? 1 : 0;
        break;
    case SCANNER_SCAN_TO_EOL:
        value->type = ST_VOID;
        if (scan) scan->ReadRestOfLine();
        break;
    case SCANNER_DOLLAR_IS_IDENT:
        value->type = ST_VOID;
        if (scan && argument) scan->dollarInIdentifiers = argument->Int() == 0 ? 1 : 0;
        break;
    default: value->type = ST_ERROR; break;
    }
}

// A scanner reads a file: a controller expression, whose text comes from a
// project file, may not make one.
int32_t CheckInitialize(SCExpr*, ScriptObject* script, SCExpr**, int32_t*)
{
    if (script->kind == SCRIPT_CONTROLLER_EXPRESSION)
        ScriptError(script, "cannot call '%s' in a controller expression", "scanner.initialize");
    // The type is returned after the error too, so the check of the surrounding expression can go
    // on.
    return ST_INT;
}

// An empty entry ends each parameter list, so a function without parameters has just that entry.
const ParamSpec kScannerNoParameters[] = {{}};
const ParamSpec kScannerFile[] = {{"val", ST_FILE, true, false}, {}};
const ParamSpec kScannerInt[] = {{"val", ST_INT, true, false}, {}};

} // namespace

void InstallScannerConstants(SymbolTree& symbols)
{
    // A name's position is its constant's value: ERROR_TOKEN is 0 and IDENT_TOKEN is 3. The order
    // has to follow the lexer's kinds; the assertion below compares the number of names and would
    // not notice two that are swapped.
    static const char* const kTokenNames[] = {
        "ERROR_TOKEN",     "EOF_TOKEN",      "EOL_TOKEN",      "IDENT_TOKEN",      "ICONST_TOKEN",
        "RCONST_TOKEN",    "SCONST_TOKEN",   "WCONST_TOKEN",   "LPAREN_TOKEN",     "RPAREN_TOKEN",
        "LBRACE_TOKEN",    "RBRACE_TOKEN",   "LSQUARE_TOKEN",  "RSQUARE_TOKEN",    "SEMI_TOKEN",
        "COMMA_TOKEN",     "COLON_TOKEN",    "HASH_TOKEN",     "DOT_TOKEN",        "LT_TOKEN",
        "GT_TOKEN",        "LE_TOKEN",       "GE_TOKEN",       "EQ_TOKEN",         "NE_TOKEN",
        "EQEQ_TOKEN",      "AND_TOKEN",      "XOR_TOKEN",      "OR_TOKEN",         "ANDAND_TOKEN",
        "OROR_TOKEN",      "EXCLAIM_TOKEN",  "PLUS_TOKEN",     "MINUS_TOKEN",      "STAR_TOKEN",
        "SLASH_TOKEN",     "PERCENT_TOKEN",  "TILDA_TOKEN",    "PLUSPLUS_TOKEN",   "MINUSMINUS_TOKEN",
        "LSHIFT_TOKEN",    "RSHIFT_TOKEN",   "BACKSLASH_TOKEN", "CONCAT_TOKEN",    "DOLLAR_TOKEN",
        "QUESTION_TOKEN",  "ATSIGN_TOKEN",   "RESERVED_NO1_TOKEN",
    };
    static_assert(sizeof kTokenNames / sizeof kTokenNames[0] == GPScan::KIND_COUNT + 1,
                  "one constant for each kind the lexer gives, and the reserved one");
    ScriptValue kind;
    kind.type = ST_INT;
    for (int32_t k = 0; k <= GPScan::KIND_COUNT; ++k) {
        kind.SetInt(k);
        symbols.Insert(new SCConstSymbol(kTokenNames[k], kind));
    }
}

void InstallScannerType(SymbolTree& structs)
{
    auto* scanner = new SCStruct("scanner");
    // The null stands where a member's assign function would go: these values come from the lexer
    // and have no writer here.
    scanner->AddMember("token", ST_INT, SCANNER_TOKEN, nullptr, ScannerMemberGet);
    scanner->AddMember("intval", ST_INT, SCANNER_INTVAL, nullptr, ScannerMemberGet);
    scanner->AddMember("floatval", ST_FLOAT, SCANNER_FLOATVAL, nullptr, ScannerMemberGet);
    scanner->AddMember("strval", ST_STRING, SCANNER_STRVAL, nullptr, ScannerMemberGet);
    scanner->AddMember("ident", ST_STRING, SCANNER_IDENT, nullptr, ScannerMemberGet);
    const int32_t initialize =
        scanner->AddMemberFunction("initialize", ST_INT, SCANNER_INITIALIZE, kScannerFile, ScannerMemberFun);
    // AddMemberFunction returns the position in members, which is how the extra check is attached
    // to this one function.
    scanner->members[size_t(initialize)]->typeFun = CheckInitialize;
    scanner->AddMemberFunction("finalize", ST_INT, SCANNER_FINALIZE, kScannerNoParameters, ScannerMemberFun);
    scanner->AddMemberFunction("scan", ST_INT, SCANNER_SCAN, kScannerNoParameters, ScannerMemberFun);
    scanner->AddMemberFunction("EOFisToken", ST_VOID, SCANNER_EOF_IS_TOKEN, kScannerInt, ScannerMemberFun);
    scanner->AddMemberFunction("scanToEOL", ST_VOID, SCANNER_SCAN_TO_EOL, kScannerNoParameters, ScannerMemberFun);
    scanner->AddMemberFunction("DollarIsIdent", ST_VOID, SCANNER_DOLLAR_IS_IDENT, kScannerInt, ScannerMemberFun);
    structs.Insert(scanner);
}
