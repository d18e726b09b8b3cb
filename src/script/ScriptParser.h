// The compiler of the script language: turns a text into the statement tree
// and symbols of a ScriptObject. One ParserContext lives for one compilation;
// it holds the scanner, the stack of statement lists being filled, the
// temporaries that carry user-function results, and the function whose body
// is being read.
//
// The parser is recursive over nesting (blocks inside blocks, parentheses
// inside parentheses), so it bounds that nesting at kParserNestingLimit: a
// deeper text is a compile error, never a host-stack overflow.
#pragma once

#include "script/ScriptSymbol.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CompoundCommand;
class GPScan;
class ScriptCommand;
class ScriptObject;
class SCExpr;
class SCUserFunctionSymbol;
class SCVariable;

constexpr int32_t kParserNestingLimit = 256;

// Token kinds of the language's keywords (the scanner's own kinds end below).
enum ScriptKeyword : int32_t {
    KW_VOID = 48,
    KW_STRING = 49,
    KW_INT = 50,
    KW_FLOAT = 51,
    KW_POINT2 = 52,
    KW_POINT3 = 53,
    KW_QUATERNION = 54,
    KW_FLOAT4X4 = 55,
    KW_SPLINE = 56,
    KW_OBJECT = 57,
    KW_FIGURE = 58,
    KW_SEQUENCE = 59,
    KW_SCENE = 60,
    KW_ATTRIBUTE = 61,
    KW_MATERIAL = 62,
    KW_TEXTURE = 63,
    KW_MESHDATA = 64,
    KW_TRIDATA = 65,
    KW_SHAPE = 66,
    KW_FOR = 68,
    KW_STEP = 69,
    KW_TO = 70,
    KW_DO = 71,
    KW_IF = 72,
    KW_THEN = 73,
    KW_ELSE = 74,
    KW_WHILE = 75,
    KW_BREAK = 76,
    KW_CONTINUE = 77,
    KW_FILE = 78,
    KW_SCANNER = 79,
    KW_RETURN = 80,
    KW_IMAGE = 81,
};

struct TemporaryRecord {
    SCSymbol* variable = nullptr;
    int32_t type = ST_NONE;
    bool inUse = false;
};

// The parsed arguments of one call, in order; the list owns them until taken.
struct ArgumentList {
    std::vector<SCExpr*> expressions;
    bool failed = false;
    ~ArgumentList();
};

class ParserContext {
public:
    explicit ParserContext(ScriptObject* script);
    ~ParserContext();
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    struct ListEntry {
        CompoundCommand* block = nullptr;
        ScriptCommand* first = nullptr;
        ScriptCommand* last = nullptr;
    };

    ScriptObject* script;
    std::unique_ptr<GPScan> scanner;
    std::vector<ListEntry> statementStack;
    std::vector<TemporaryRecord> temporaries;
    SCUserFunctionSymbol* function = nullptr;
    bool inFunction = false;
    int32_t loopDepth = 0;
    std::string returnVariableName;
    std::string fileVariableName;
    int32_t line = 0;
    bool endReached = false;

    // How deep statements and expressions are nested now; past the limit the
    // compilation is abandoned: one error, and every parse unwinds at once.
    int32_t nesting = 0;
    bool abandoned = false;
    // Set while a part is parsed that runs more often than once per
    // statement (a loop condition, a for step) or maybe not at all (the right
    // of && and ||): a user function's result cannot be fetched ahead of it.
    const char* hoistRefusal = nullptr;
    // Depth of ParseExpression calls: a void user call stands only as a whole
    // statement.
    int32_t expressionDepth = 0;

    int32_t Token() const;
    int32_t Next();
};

// Entries: the first statement of the top-level list, or null (an empty
// program or an error); the line count and error count come back.
ScriptCommand* ParseScriptFile(ParserContext* context, FILE* stream, int32_t* lines, int32_t* errors);
ScriptCommand* ParseScriptString(ParserContext* context, const char* text, int32_t* lines, int32_t* errors);

// The built-in names and structs, built at the first compilation of a run.
SymbolTree& BuiltinSymbols();
SymbolTree& BuiltinStructs();

// Statement side (ScriptParser.cpp).
ScriptCommand* ParseStatement(ParserContext* context);
void AppendStatement(ParserContext* context, ScriptCommand* statement);
SCSymbol* DeclareVariable(ParserContext* context, const char* name, int32_t type);
bool ExpectComma(ParserContext* context);
bool ExpectSemicolon(ParserContext* context);
// The script's type of a type keyword; false for any other token.
bool TypeFromKeyword(int32_t kind, int32_t* type);
SCExpr* DeclareControllerVariable(ParserContext* context, const char* controllerName, int32_t resultType);

// Directive lines (ScriptDirectives.cpp): one directive with its line, while
// the current token is '#'; true when it parsed and the script has no errors.
bool ParseDirective(ParserContext* context);
// After the statements: binds the variables the directives named (file and
// return) and gives a plug-in its result statement.
void FinishDirectives(ParserContext* context);

// Expression side (ScriptExprParser.cpp). lvalue may be null.
SCExpr* ParseExpression(ParserContext* context, bool* lvalue);
SCExpr* ParsePrimary(ParserContext* context, bool* lvalue);
std::unique_ptr<ArgumentList> ParseArgumentList(ParserContext* context);
bool ConvertExpression(ParserContext* context, SCExpr** out, SCExpr* expression, int32_t type);
SCSymbol* AllocateTemporary(ParserContext* context, int32_t type);
// A user function named alone or with its arguments: the call itself for a
// void function, else a read of the temporary its hoisted call fills.
SCExpr* ParseUserCall(ParserContext* context, SCUserFunctionSymbol* function);
SCExpr* ParseInternalCall(ParserContext* context, SCExpr* callee);
// Checks arguments against a parameter list; arguments gets one entry per
// parameter and a final null, and owns them until a call node takes them.
bool ParseCallArguments(ParserContext* context, ArgumentList* arguments, const ParamSpec* parameters,
                        const char* functionName);
// The parser's error channel: nothing more is reported once the compilation
// is abandoned.
void ParseError(ParserContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Raises the nesting count; false (the compilation abandoned) past the limit.
bool EnterNesting(ParserContext* context);
inline void LeaveNesting(ParserContext* context) { context->nesting--; }
