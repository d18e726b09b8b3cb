// Programs: the scanner set-up, directive lines, declarations, user
// functions, statements, $main and the variable a controller expression
// fills. Compilation stops after the first statement that counted an error.
#include "script/ScriptParser.h"

#include "foundation/GPScan.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptCommands.h"
#include "script/ScriptObject.h"
#include "script/ScriptOperators.h"
#include "script/ScriptProgramCommands.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// Partial trees and statements are held here while the parse goes on: an
// allocation that fails part way frees them as the failure unwinds. A child
// passes to its parent only once the parent exists.
using ExprPtr = std::unique_ptr<SCExpr>;
using CommandPtr = std::unique_ptr<ScriptCommand>;
// A statement list held whole (a loop body is one).
struct ListDeleter {
    // The chain is followed through the next links, so a whole body goes, not just its first
    // command.
    void operator()(ScriptCommand* first) const { DeleteCommandList(first); }
};
using ListPtr = std::unique_ptr<ScriptCommand, ListDeleter>;

// ConvertExpression over a held expression: the holder keeps the result.
bool ConvertHeldTo(ParserContext* c, ExprPtr& e, int32_t type)
{
    // The old expression stays held while ConvertExpression runs, so a throw there still frees it.
    // Once the call is back, the result has taken its place and the holder must let go of the old
    // pointer before taking the new one, or reset would free a node that the result may wrap.
    // ParseSimpleStatement reads the type of the held value after a refusal, so the holder must
    // not end up empty then.
    SCExpr* converted = nullptr;
    const bool done = ConvertExpression(c, &converted, e.get(), type);
    e.release();
    e.reset(converted);
    return done;
}

// Sorted by text; searched in order by the scanner.
const GPScanKeyword kKeywords[] = {
    {"attribute", KW_ATTRIBUTE, 0}, {"break", KW_BREAK, 0},     {"continue", KW_CONTINUE, 0},
    {"do", KW_DO, 0},               {"else", KW_ELSE, 0},       {"figure", KW_FIGURE, 0},
    {"file", KW_FILE, 0},           {"float", KW_FLOAT, 0},     {"float4x4", KW_FLOAT4X4, 0},
    {"for", KW_FOR, 0},             {"if", KW_IF, 0},           {"image", KW_IMAGE, 0},
    {"int", KW_INT, 0},             {"material", KW_MATERIAL, 0}, {"meshdata", KW_MESHDATA, 0},
    {"object", KW_OBJECT, 0},       {"point2", KW_POINT2, 0},   {"point3", KW_POINT3, 0},
    {"quaternion", KW_QUATERNION, 0}, {"return", KW_RETURN, 0}, {"scanner", KW_SCANNER, 0},
    {"scene", KW_SCENE, 0},         {"sequence", KW_SEQUENCE, 0}, {"shape", KW_SHAPE, 0},
    {"spline", KW_SPLINE, 0},       {"step", KW_STEP, 0},       {"string", KW_STRING, 0},
    {"texture", KW_TEXTURE, 0},     {"then", KW_THEN, 0},       {"to", KW_TO, 0},
    {"tridata", KW_TRIDATA, 0},     {"void", KW_VOID, 0},       {"while", KW_WHILE, 0},
    {nullptr, 0, 0},
};

// Kind minus KW_VOID indexes this list; 0 marks keywords that are no type.
const int32_t kKeywordTypes[] = {
    ST_VOID,     ST_STRING,   ST_INT,      ST_FLOAT,   ST_FLOAT2,   ST_FLOAT3, ST_QUATERNION, ST_FLOAT4X4,
    ST_SPLINE,   ST_OBJECT,   ST_FIGURE,   ST_SEQUENCE, ST_SCENE,   ST_ATTRIBUTE, ST_MATERIAL, ST_TEXTURE,
    ST_MESHDATA, ST_TRIDATA,  ST_SHAPE,    0,          0,           0,         0,             0,
    0,           0,           0,           0,          0,           0,         ST_FILE,       ST_SCANNER,
    0,           ST_IMAGE,
};

// Shared by every script that is parsed in the process. Both tables are created together on first
// use, and nothing in this file deletes them.
SymbolTree* theBuiltinSymbols = nullptr;
SymbolTree* theBuiltinStructs = nullptr;

void BuildBuiltinTables()
{
    // The test covers both tables, since they are created in the same step. Later calls return at
    // once.
    if (theBuiltinSymbols) return;
    theBuiltinSymbols = new SymbolTree;
    theBuiltinStructs = new SymbolTree;
    InstallValueTypes(*theBuiltinStructs);
    InstallConstants(*theBuiltinSymbols);
    InstallMathFunctions(*theBuiltinSymbols);
    InstallSystemFunctions(*theBuiltinSymbols, *theBuiltinStructs);
    InstallSplineType(*theBuiltinStructs);
    InstallShapeBindings(*theBuiltinSymbols, *theBuiltinStructs);
    InstallMeshBindings(*theBuiltinSymbols, *theBuiltinStructs);
    InstallFileType(*theBuiltinSymbols, *theBuiltinStructs);
    InstallAttributeType(*theBuiltinSymbols, *theBuiltinStructs);
    InstallImageType(*theBuiltinStructs);
    InstallScannerConstants(*theBuiltinSymbols);
    InstallScannerType(*theBuiltinStructs);
    InstallMaterialTypes(*theBuiltinSymbols, *theBuiltinStructs);
    InstallObjectTypes(*theBuiltinSymbols, *theBuiltinStructs);
}

ScriptCommand* ParseSimpleStatement(ParserContext* c);
ScriptCommand* ParseBlock(ParserContext* c);

// Consumes the token when it matches. On a mismatch the token stays where it is and an error is
// counted, so the caller can look at the same token again.
bool Expect(ParserContext* c, int32_t kind, const char* message)
{
    if (c->Token() == kind) {
        c->Next();
        return true;
    }
    ParseError(c, "%s", message);
    return false;
}

// Marks the temporaries as free for reuse without dropping their records. It is called once a
// statement has been appended to its list, so the next statement can take the same ones.
void ReleaseTemporaries(ParserContext* c)
{
    for (TemporaryRecord& r : c->temporaries) r.inUse = false;
}

// A statement that is the body or branch of another: its hoisted calls must
// run with it, not ahead of the statement that holds it, so they share a
// list of their own, made a block when there is more than the statement.
ScriptCommand* ParseBody(ParserContext* c)
{
    // AppendStatement works on the top of the stack, so from here on the calls hoisted out of this
    // statement land in the new entry, in front of the statement itself.
    c->statementStack.push_back(ParserContext::ListEntry{});
    ScriptCommand* statement = ParseStatement(c);
    if (statement) AppendStatement(c, statement);
    // The list stays on the stack (which frees it if the parse fails) until
    // the block that takes it exists.
    const ParserContext::ListEntry entry = c->statementStack.back();
    // One statement comes back bare and an empty list as null. With a hoisted call in front of an
    // assignment, first and last differ and the two are wrapped, so a branch such as "if ($a) $x =
    // $f();" skips or runs both together.
    CompoundCommand* block = nullptr;
    if (entry.first && entry.first != entry.last) block = new CompoundCommand;
    c->statementStack.pop_back();
    if (!block) return entry.first;
    block->line = c->line;
    block->SetBody(entry.first);
    return block;
}

// The loop body, with the loop depth raised while it is read. A body that
// is a plain block gives the loop its list: the loop's own entry on the
// control stack holds it, so a round takes no step and no entry for the
// block itself. What comes back is a list (hold it in a ListPtr).
ScriptCommand* ParseLoopBody(ParserContext* c)
{
    // The raised depth is what lets ParseStatementNested accept break and continue inside the
    // body.
    c->loopDepth++;
    ScriptCommand* body = ParseBody(c);
    c->loopDepth--;
    // The cast also matches classes derived from CompoundCommand, so the exact type is compared
    // before unwrapping. A function body keeps its block, and so does an empty "{}", which has no
    // list to hand over.
    auto* block = dynamic_cast<CompoundCommand*>(body);
    if (!block || typeid(*block) != typeid(CompoundCommand) || block->functionBody || !block->body) return body;
    ScriptCommand* list = block->body;
    // Detached first, so that deleting the block cannot take along the list that the loop is about
    // to own.
    block->body = nullptr;
    delete block;
    return list;
}

// Parses an expression in which a user function call is refused with the given text. A hoisted
// call becomes a statement ahead of the loop and would run once, while a loop condition is
// evaluated again for each round. The earlier refusal is put back on both ways out, by return and
// by exception, so it cannot leak into later statements.
SCExpr* ParseRefusingHoist(ParserContext* c, const char* why)
{
    const char* saved = c->hoistRefusal;
    c->hoistRefusal = why;
    ExprPtr e;
    try {
        e.reset(ParseExpression(c, nullptr));
    } catch (...) {
        c->hoistRefusal = saved;
        throw;
    }
    c->hoistRefusal = saved;
    return e.release();
}

const char* const kLoopConditionCall = "user function call in a loop condition not supported";

// Accepts "$a" and "$_1", refuses "a", "$" and "$1a", with one error for the first rule broken.
// ParseDeclaration goes on after a refusal because the counted error already stops the
// compilation; ParseParameterList leaves the name out.
bool CheckDollarName(ParserContext* c, const char* name)
{
    if (name[0] != '$') {
        ParseError(c, "variable must begin with $: \"%s\"", name);
        return false;
    }
    if (name[1] == '\0') {
        ParseError(c, "\"$\" not a valid variable name");
        return false;
    }
    if (std::isdigit(static_cast<unsigned char>(name[1]))) {
        ParseError(c, "variable cannot contain digit immediately after $: \"%s\"", name);
        return false;
    }
    return true;
}

// Reads "[", an integer constant and "]". The size is written only when the constant is there, and
// the result speaks for the constant alone: a missing "]" counts an error but still returns true.
// A wrong token in place of the constant is skipped, so that the "]" after it can still be
// matched.
bool ParseArraySize(ParserContext* c, int32_t* size)
{
    if (!Expect(c, GPScan::LSQUARE_SY, "'[' expected")) return false;
    bool good = c->Token() == GPScan::ICONST_SY;
    if (good) *size = c->scanner->intValue;
    else ParseError(c, "integer constant expected");
    c->Next();
    Expect(c, GPScan::RSQUARE_SY, "']' expected");
    return good;
}

// Declared ahead because the two call each other: a declaration may turn out to be a function,
// whose body holds declarations again.
void ParseFunction(ParserContext* c, const char* name, int32_t resultType);

// Handles everything that starts with a type keyword. The type applies to each name in a comma
// list, and the first name followed by "(" turns the whole declaration into a function. Variables
// produce no command, just symbols in the current scope.
void ParseDeclaration(ParserContext* c, int32_t type)
{
    GPScan& s = *c->scanner;
    c->Next();
    int32_t names = 0;
    while (s.kind == GPScan::IDENT_SY) {
        char name[GPScan::MAX_IDENT + 1];
        // Copied because the scanner reuses identText for the next identifier, and the name is
        // needed after the token has moved on.
        std::snprintf(name, sizeof name, "%s", s.identText);
        CheckDollarName(c, name);
        c->Next();
        // Tested for the first name alone, so a function cannot follow variables in one list. A
        // function ends with its body and needs no ";", hence the direct return.
        if (names == 0 && s.kind == GPScan::LPAREN_SY) {
            ParseFunction(c, name, type);
            return;
        }
        names++;
        // Stays null for void, which is why the array branch below tests it: the size is still
        // read past, but nothing is declared.
        SCSymbol* symbol = nullptr;
        if (type == ST_VOID) ParseError(c, "void type not allowed for variables");
        else symbol = DeclareVariable(c, name, type);
        if (s.kind == GPScan::LSQUARE_SY) {
            int32_t size = 0;
            // The size is checked against the array limits when a run
            // makes the block; a refusal there is a script error.
            if (ParseArraySize(c, &size) && symbol) symbol->DeclareArray(c->script, size);
        }
        // A "(" right after the first name was taken above, so one found here follows an array
        // size or a later name in the list.
        if (s.kind == GPScan::LPAREN_SY) ParseError(c, "array type not allowed for function result");
        if (s.kind == GPScan::COMMA_SY) {
            c->Next();
            continue;
        }
        break;
    }
    if (names > 0 && s.kind == GPScan::SEMI_SY) {
        c->Next();
        return;
    }
    // No name followed the type, as in "int 5;". Skipping a ";" that is already there ends the
    // statement.
    if (names == 0) {
        ParseError(c, "identifier expected");
        if (s.kind == GPScan::SEMI_SY) c->Next();
        return;
    }
    ParseError(c, "';' expected");
}

// Expects "(" as the current token and the function's own scope as the current one, since
// DeclareVariable puts the parameters there as ordinary variables. Accepts "()", "(void)" and a
// list of types with names.
void ParseParameterList(ParserContext* c, SCUserFunctionSymbol* f)
{
    GPScan& s = *c->scanner;
    if (c->inFunction) ParseError(c, "nested function declarations not supported");
    c->Next(); // '('
    std::vector<ParamSpec> list;
    // The names live here while the list grows, and the specs get their pointers after the loop. A
    // pointer taken earlier could dangle, because a growing vector moves its strings, and short
    // strings keep their characters inside the object.
    std::vector<std::string> names;
    bool voidSeen = false;
    bool closeExpected = true;
    while (s.kind != GPScan::RPAREN_SY && s.kind != GPScan::EOF_SY && !c->abandoned) {
        int32_t type = 0;
        if (!TypeFromKeyword(s.kind, &type)) {
            ParseError(c, "type expected '%s'", s.TokenText());
            c->Next();
            // After a token that cannot belong to the list, the ")" is not asked for, which saves
            // a second message about the same mistake.
            closeExpected = false;
            break;
        }
        c->Next();
        if (s.kind == GPScan::IDENT_SY) {
            char name[GPScan::MAX_IDENT + 1];
            std::snprintf(name, sizeof name, "%s", s.identText);
            if (CheckDollarName(c, name)) {
                DeclareVariable(c, name, type);
                // A repeated parameter name also gets here: DeclareVariable has counted the error
                // and returned the symbol that was there before.
                names.emplace_back(name);
                list.push_back(ParamSpec{nullptr, type, true, false});
            }
            c->Next();
            if (s.kind == GPScan::LSQUARE_SY) {
                ParseError(c, "array parameters to user functions not supported");
                int32_t size = 0;
                ParseArraySize(c, &size);
            }
            if (voidSeen || type == ST_VOID) ParseError(c, "'void' must be the only parameter");
        } else if (type == ST_VOID) {
            // An unnamed void stands for an empty list. It adds no spec, so "(void)" and "()" both
            // leave just the terminator.
            if (!list.empty() || voidSeen) ParseError(c, "'void' must be the only parameter");
            voidSeen = true;
        } else {
            ParseError(c, "identifier expected '%s'\n", s.TokenText());
            closeExpected = false;
            break;
        }
        if (s.kind != GPScan::COMMA_SY) break;
        c->Next();
    }
    for (size_t i = 0; i < list.size(); ++i) list[i].name = names[i].c_str();
    // The empty spec ends the list for readers that walk it. ResolveMain relies on this when it
    // takes a null name in the first place to mean no parameters.
    list.push_back(ParamSpec{});
    f->SetParameters(list.data());
    if (closeExpected) Expect(c, GPScan::RPAREN_SY, "')' expected");
}

// Called from ParseDeclaration with "(" as the current token. It opens the function's scope, reads
// parameters and body in it, then restores scope and function. The body goes to the symbol and not
// into the statement list, so a declaration adds nothing to the program's flow.
void ParseFunction(ParserContext* c, const char* name, int32_t resultType)
{
    GPScan& s = *c->scanner;
    ScriptObject* script = c->script;
    if (script->currentScope->Find(name)) {
        ParseError(c, "variable \"%s\" is already defined", name);
        return;
    }
    // Inserted before the body is read, so that a call of the function inside its own body finds
    // the symbol.
    auto* f = new SCUserFunctionSymbol(name, resultType);
    script->currentScope->Insert(f);
    SCUserFunctionSymbol* outer = c->function;
    c->function = f;
    // The link must be set before the scope becomes current: it leads lookups outward and is the
    // way back when the scope is popped below.
    f->localScope.enclosing = script->currentScope;
    script->currentScope = &f->localScope;
    ParseParameterList(c, f);
    if (s.kind == GPScan::SEMI_SY) {
        ParseError(c, "forward declarations not supported");
        c->Next();
    } else if (s.kind != GPScan::LBRACE_SY) {
        ParseError(c, "function body expected at token '%s'", s.TokenText());
    } else if (!c->inFunction) {
        const int32_t braceLine = s.tokenLine;
        // The records of the surrounding code are set aside, so the body starts without
        // temporaries and cannot reuse one of theirs. They come back once the body is read.
        std::vector<TemporaryRecord> top = std::move(c->temporaries);
        c->temporaries.clear();
        c->inFunction = true;
        ScriptCommand* body = ParseBlock(c);
        // ParseBlock gives null when the brace is missing or the nesting limit is hit. The cast of
        // null stays null, and the function is then left without a body.
        if (auto* block = dynamic_cast<CompoundCommand*>(body)) {
            block->functionBody = true;
            // The two marks tell this block from a plain one. ParseLoopBody checks functionBody
            // before it takes a block apart.
            block->function = f;
            block->line = braceLine;
        }
        delete f->body;
        f->body = body;
        c->temporaries = std::move(top);
        c->inFunction = false;
    } else {
        // A nested function has been refused; its body is still read so the
        // listing stays on the statement that counted the error.
        delete ParseBlock(c);
    }
    // The scope is popped through its enclosing link instead of a saved pointer, so a scope left
    // open inside shows up here. If the chain runs out, the global scope is put back, since later
    // declarations use currentScope without a test.
    if (!script->currentScope) {
        ScriptInternalError(script, "attempt to pop empty symbol table stack");
    } else {
        script->currentScope = script->currentScope->enclosing;
        if (!script->currentScope) {
            ScriptInternalError(script, "symbol table stack empty");
            script->currentScope = &script->globalScope;
        }
    }
    c->function = outer;
}

// Reads "{ ... }" into a list of its own on the statement stack. No symbol scope is opened: a
// variable declared between braces belongs to the surrounding function or to the global scope, so
// "{ int $i; } { int $i; }" counts a duplicate.
ScriptCommand* ParseBlockNested(ParserContext* c)
{
    if (!Expect(c, GPScan::LBRACE_SY, "'{' expected")) return nullptr;
    c->statementStack.push_back(ParserContext::ListEntry{});
    while (c->Token() != GPScan::RBRACE_SY && c->Token() != GPScan::EOF_SY) {
        ScriptCommand* statement = ParseStatement(c);
        // The error count is the test, not a null statement, because a declaration returns null as
        // well. The statement that counted the error is dropped and the earlier ones stay in the
        // list.
        if (c->script->errorCount > 0) {
            delete statement;
            break;
        }
        if (statement) AppendStatement(c, statement);
        ReleaseTemporaries(c);
    }
    // The list leaves the stack (which frees it if the parse fails) only once
    // the block that takes it exists.
    std::unique_ptr<CompoundCommand> block(new CompoundCommand);
    block->SetBody(c->statementStack.back().first);
    c->statementStack.pop_back();
    // After an error the loop has stopped in the middle of the text, so a missing "}" would say
    // nothing new.
    if (c->script->errorCount == 0) Expect(c, GPScan::RBRACE_SY, "'}' expected");
    return block.release();
}

// Counts one nesting level around the block, on top of the one ParseStatement takes, so each "{"
// used as a statement costs two levels. A refused entry must not be matched by LeaveNesting, as it
// raised no count.
ScriptCommand* ParseBlock(ParserContext* c)
{
    if (!EnterNesting(c)) return nullptr;
    ScriptCommand* block = ParseBlockNested(c);
    LeaveNesting(c);
    return block;
}

// The condition must already be int; a float is refused here, although ParseWhile converts it.
// Hoisting is allowed, because the condition is evaluated once and a call ahead of the statement
// gives the same order.
ScriptCommand* ParseIf(ParserContext* c)
{
    c->Next();
    bool good = Expect(c, GPScan::LPAREN_SY, "'(' expected");
    ExprPtr condition(ParseExpression(c, nullptr));
    // Expect stands first in the expression so that it runs, and consumes the token, even when
    // something failed before.
    good = Expect(c, GPScan::RPAREN_SY, "')' expected") && good;
    if (condition->type != ST_INT) {
        ParseError(c, "int expression expected in if statement");
        good = false;
    }
    if (!good) return nullptr;
    std::unique_ptr<IfCommand> command(new IfCommand(condition.get()));
    condition.release();
    command->SetBody(ParseBody(c));
    // The else is taken by the innermost if that has just read its body: in "if ($a) if ($b) $x =
    // 1; else $x = 2;" it belongs to the test of $b.
    if (c->script->errorCount == 0 && c->Token() == KW_ELSE) {
        c->Next();
        // Called between the two SetBody calls, so that the second body goes to the else branch
        // instead of replacing the first.
        command->BeginElse();
        command->SetBody(ParseBody(c));
    }
    return command.release();
}

// The condition as an int; the holder keeps it (or its conversion).
void IntCondition(ParserContext* c, ExprPtr& condition)
{
    if (condition->type == ST_INT) return;
    if (condition->type == ST_FLOAT) {
        // The new node takes the old expression as its operand and deletes it in its destructor,
        // so the holder gives up the old pointer once the node exists.
        SCExpr* converted = new SCFloat2Int(condition.get());
        condition.release();
        condition.reset(converted);
        return;
    }
    ParseError(c, "can't convert expression to int");
}

// Converts a held expression with a converter that wraps it or returns it
// unchanged; the holder keeps whichever results.
void ConvertHeld(ParserContext* c, ExprPtr& e, SCExpr* (*convert)(ScriptObject*, SCExpr*))
{
    // An absent part stays absent. ParseFor depends on this when a loop has no step.
    if (!e) return;
    SCExpr* converted = convert(c->script, e.get());
    e.release();
    e.reset(converted);
}

// The condition is read with hoisting refused, and an int or float is accepted. Any error up to
// the ")" ends the statement before a body is read; ParseStatementNested's callers then see the
// raised count.
ScriptCommand* ParseWhile(ParserContext* c)
{
    c->Next();
    Expect(c, GPScan::LPAREN_SY, "'(' expected");
    ExprPtr condition(ParseRefusingHoist(c, kLoopConditionCall));
    IntCondition(c, condition);
    Expect(c, GPScan::RPAREN_SY, "')' expected");
    if (c->script->errorCount > 0) return nullptr;
    std::unique_ptr<WhileCommand> loop(new WhileCommand(condition.get()));
    condition.release();
    loop->SetBody(ParseLoopBody(c));
    return loop.release();
}

ScriptCommand* ParseDoWhile(ParserContext* c)
{
    c->Next();
    // The body comes first in the text, so it waits here as a complete list while the condition is
    // read. A CommandPtr would not do, since the loop body may be several linked commands.
    ListPtr body(ParseLoopBody(c));
    if (c->Token() != KW_WHILE) {
        ParseError(c, "'while' expected");
        return nullptr;
    }
    c->Next();
    Expect(c, GPScan::LPAREN_SY, "'(' expected");
    ExprPtr condition(ParseRefusingHoist(c, kLoopConditionCall));
    ConvertHeld(c, condition, ConvertToInt);
    Expect(c, GPScan::RPAREN_SY, "')' expected");
    std::unique_ptr<DoWhileCommand> loop(new DoWhileCommand(condition.get()));
    condition.release();
    loop->SetBody(body.release());
    ExpectSemicolon(c);
    return loop.release();
}

// Reads two kinds of loop, told apart by the token after "for". With "(" it is "for (initial;
// condition; step) body", each part optional; otherwise it is "for $i = 1 to 10 step 2 do body",
// where the step may be left out.
ScriptCommand* ParseFor(ParserContext* c)
{
    c->Next();
    if (c->Token() == GPScan::LPAREN_SY) {
        c->Next();
        CommandPtr initial;
        ExprPtr condition;
        CommandPtr step;
        // The initial part is a simple statement, so a type keyword is not accepted here and the
        // variable must be declared beforehand. It runs once, so a hoisted call does no harm and
        // is not refused.
        if (c->Token() != GPScan::SEMI_SY) initial.reset(ParseSimpleStatement(c));
        ExpectSemicolon(c);
        if (c->Token() != GPScan::SEMI_SY) {
            condition.reset(ParseRefusingHoist(c, kLoopConditionCall));
            if (condition->type != ST_INT) ConvertHeld(c, condition, ConvertToInt);
        }
        ExpectSemicolon(c);
        if (c->Token() != GPScan::RPAREN_SY) {
            // The step runs in each round, so a call hoisted out of it would run at the wrong
            // time. The saved refusal is restored on both ways out, as in ParseRefusingHoist.
            const char* saved = c->hoistRefusal;
            c->hoistRefusal = "user function call in a for step not supported";
            try {
                step.reset(ParseSimpleStatement(c));
            } catch (...) {
                c->hoistRefusal = saved;
                throw;
            }
            c->hoistRefusal = saved;
        }
        Expect(c, GPScan::RPAREN_SY, "')' expected");
        // A missing condition becomes the constant 1, so "for (;;)" goes on until something in the
        // body leaves it.
        if (!condition) condition.reset(SCConst::MakeInt(1));
        std::unique_ptr<ForCommand> loop(new ForCommand(initial.get(), condition.get(), step.get()));
        // The holders let go only after the loop exists. If its allocation throws, they still free
        // the three parts.
        initial.release();
        condition.release();
        step.release();
        loop->SetBody(ParseLoopBody(c));
        return loop.release();
    }
    bool isLValue = false;
    ExprPtr variable(ParsePrimary(c, &isLValue));
    bool good = variable != nullptr;
    if (variable && !isLValue) {
        ParseError(c, "l-value expected");
        good = false;
    }
    good = Expect(c, GPScan::EQ_SY, "'=' expected") && good;
    // Hoisting is not refused for start, end and step: a user function call in them becomes a
    // statement ahead of the loop and runs once.
    ExprPtr start(ParseExpression(c, nullptr));
    good = Expect(c, KW_TO, "'to' expected") && good;
    ExprPtr end(ParseExpression(c, nullptr));
    ExprPtr step;
    if (c->Token() == KW_STEP) {
        c->Next();
        step.reset(ParseExpression(c, nullptr));
    }
    if (c->Token() != KW_DO) {
        ParseError(c, "'do' expected");
        good = false;
    } else {
        c->Next();
    }
    // The type of the loop variable decides that of the whole loop. When the variable is missing,
    // ST_ERROR stands in, and good is already false, so no second message follows.
    int32_t type = variable ? variable->type : ST_ERROR;
    if (good && type != ST_INT && type != ST_FLOAT) {
        ParseError(c, "for variable must be int or float");
        good = false;
    }
    if (!good) return nullptr;
    // Start, end and step all take the variable's type, so with an int variable a float bound is
    // converted to int before the loop is built.
    for (ExprPtr* e : {&start, &end, &step}) ConvertHeld(c, *e, type == ST_INT ? ConvertToInt : ConvertToFloat);
    std::unique_ptr<ForLoopCommand> loop(
        new ForLoopCommand(static_cast<SCVariable*>(variable.get()), start.get(), end.get(), step.get(), type));
    variable.release();
    start.release();
    end.release();
    step.release();
    loop->SetBody(ParseLoopBody(c));
    return loop.release();
}

// Stores the value in the function's result variable through the ReturnCommand, after converting
// it to the declared result type. Without a value the command carries two null pointers.
ScriptCommand* ParseReturn(ParserContext* c)
{
    c->Next();
    if (!c->inFunction) ParseError(c, "return statement only allowed in functions");
    // Null outside a function. The tests on f below then skip the type messages, since the
    // misplaced return has already been counted.
    SCUserFunctionSymbol* f = c->inFunction ? c->function : nullptr;
    const int32_t resultType = f ? f->resultType : ST_ERROR;
    CommandPtr command;
    if (c->Token() == GPScan::SEMI_SY) {
        if (f && resultType != ST_VOID) ParseError(c, "missing return expression");
        command.reset(new ReturnCommand(nullptr, nullptr));
    } else {
        if (f && resultType == ST_VOID) ParseError(c, "void functions cannot return a value");
        // Read even when no value is allowed here, so that the tokens are consumed and the ";" can
        // be matched. The branch without a result variable then drops the expression.
        ExprPtr value(ParseExpression(c, nullptr));
        if (f && f->resultVariable) {
            if (ConvertHeldTo(c, value, resultType)) {
                ExprPtr target(new SCVariable(f->resultVariable));
                command.reset(new ReturnCommand(static_cast<SCVariable*>(target.get()), value.get()));
                target.release();
                value.release();
            } else {
                value.reset();
                ParseError(c, "incompatible types in return statement");
            }
        } else {
            value.reset();
            command.reset(new ReturnCommand(nullptr, nullptr));
        }
    }
    ExpectSemicolon(c);
    return command.release();
}

// Reads one of the four commands that ParseStatementNested recognizes by name: refresh, render,
// renderer or view. They are plain identifiers without "$", so they cannot clash with a script
// variable.
ScriptCommand* ParseProgramStatement(ParserContext* c)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s", c->scanner->identText);
    c->Next();
    std::unique_ptr<ArgumentList> list = ParseArgumentList(c);
    // The list keeps the arguments the command does not take, and frees them.
    std::vector<SCExpr*>& arguments = list->expressions;
    // The null marks the end for the Make functions, which get a bare array. It must be added
    // before data() is taken, because push_back may move the storage.
    arguments.push_back(nullptr);
    CommandPtr command;
    if (std::strcmp(name, "refresh") == 0) command.reset(MakeRefreshCommand(c->script, arguments.data()));
    else if (std::strcmp(name, "render") == 0) command.reset(MakeRenderCommand(c->script, arguments.data()));
    else if (std::strcmp(name, "renderer") == 0)
        command.reset(MakeRendererCommand(c->script, arguments.data(), list->failed));
    else command.reset(MakeViewCommand(c->script, arguments.data(), list->failed));
    // Freed only after the command is made, because the command picks its arguments out of this
    // list.
    list.reset();
    ExpectSemicolon(c);
    // Checked after the whole statement has been read. The command is still returned, and the loop
    // that reads statements deletes it when it sees the error count.
    if (c->script->invariant) ParseError(c, "cannot call function '%s()' in invariant script", name);
    return command.release();
}

// Picks the parser from the first token of the statement. Null is a normal result for a
// declaration and for the end of the text, so callers must judge failure by the error count.
ScriptCommand* ParseStatementNested(ParserContext* c)
{
    GPScan& s = *c->scanner;
    // Recorded before any token is consumed, so the line is that of the statement's first token.
    c->line = s.tokenLine;
    c->script->currentLine = c->line;
    int32_t type = 0;
    ScriptCommand* statement = nullptr;
    switch (s.kind) {
    case GPScan::EOF_SY: c->endReached = true; return nullptr;
    case GPScan::LBRACE_SY: statement = ParseBlock(c); break;
    case KW_FOR: statement = ParseFor(c); break;
    case KW_DO: statement = ParseDoWhile(c); break;
    case KW_IF: statement = ParseIf(c); break;
    case KW_WHILE: statement = ParseWhile(c); break;
    case KW_BREAK:
    case KW_CONTINUE: {
        const bool isBreak = s.kind == KW_BREAK;
        c->Next();
        ExpectSemicolon(c);
        // Counted as an error, yet the command is still built and returned; the caller deletes it
        // on seeing the count.
        if (c->loopDepth == 0)
            ParseError(c, "'%s' only allowed inside 'for', 'while' or 'do ... while' statement",
                       isBreak ? "break" : "continue");
        statement = isBreak ? static_cast<ScriptCommand*>(new BreakCommand) : new ContinueCommand;
        // Nothing below allocates: the statement goes straight back.
        break;
    }
    case KW_RETURN: statement = ParseReturn(c); break;
    default:
        if (TypeFromKeyword(s.kind, &type)) {
            ParseDeclaration(c, type);
            return nullptr;
        }
        // These names are not in the keyword table, so the scanner delivers them as identifiers
        // and the text is compared here.
        if (s.kind == GPScan::IDENT_SY &&
            (std::strcmp(s.identText, "refresh") == 0 || std::strcmp(s.identText, "render") == 0 ||
             std::strcmp(s.identText, "renderer") == 0 || std::strcmp(s.identText, "view") == 0)) {
            statement = ParseProgramStatement(c);
            break;
        }
        statement = ParseSimpleStatement(c);
        ExpectSemicolon(c);
        break;
    }
    // A line that the parser of the statement has set itself is kept; 0 means none was set.
    if (statement && statement->line == 0) statement->line = c->line;
    return statement;
}

// Reads an expression or an assignment and leaves the token after it alone. The ";" is the
// caller's business, because ParseFor uses this for its step too, which ends at ")".
ScriptCommand* ParseSimpleStatement(ParserContext* c)
{
    bool isLValue = false;
    ExprPtr target(ParseExpression(c, &isLValue));
    if (c->Token() != GPScan::EQ_SY) {
        ScriptCommand* command = new ExpressionCommand(target.get());
        target.release();
        return command;
    }
    if (!isLValue) {
        ParseError(c, "l-value expected");
        // The bad target is dropped, but the right side is still read, so the parse gets past it
        // before null is returned.
        target.reset();
    }
    c->Next();
    ExprPtr value(ParseExpression(c, nullptr));
    if (!target) return nullptr;
    // The value adapts to the target, not the other way round: an int assigned to a float variable
    // is converted here, when the script is compiled.
    if (ConvertHeldTo(c, value, target->type)) {
        ScriptCommand* command = new AssignCommand(static_cast<SCVariable*>(target.get()), value.get());
        target.release();
        value.release();
        return command;
    }
    ParseError(c, value->type == ST_VOID ? "assignment of void expression" : "incompatible types in assignment");
    return nullptr;
}

// When a function named $main exists, the program becomes a single call of it. A plain variable of
// that name fails the cast and changes nothing.
void ResolveMain(ParserContext* c)
{
    ScriptObject* script = c->script;
    auto* main = dynamic_cast<SCUserFunctionSymbol*>(script->globalScope.Find("$main"));
    if (!main) return;
    if (main->parameters && main->parameters[0].name) {
        ParseError(c, "$main function cannot have parameters");
        return;
    }
    // Declarations leave no command behind, so globals and functions may stand beside $main; the
    // first real statement is reported at its own line.
    ParserContext::ListEntry& top = c->statementStack.front();
    if (top.first) {
        ScriptErrorAtLine(script, top.first->line, "global statements not allowed with $main()");
        return;
    }
    // An argument array holding just the terminator, for a call without arguments.
    std::vector<SCExpr*> none{nullptr};
    ExprPtr callee(new SCVariable(main));
    ExprPtr call(new SCCallUserFunction(static_cast<SCVariable*>(callee.get()), none.data(), nullptr));
    callee.release();
    auto* statement = new ExpressionCommand(call.get());
    call.release();
    // This reaches the program's own list, because ParseProgram calls ResolveMain only when one
    // entry is left on the stack.
    AppendStatement(c, statement);
}

// Sets up the scanner, reads directives and then statements, and finishes with $main, the
// directives and the controller result. The caller owns the returned list. It may be non-null
// after an error, holding the statements read before it, so the error count decides whether it can
// be used.
ScriptCommand* ParseProgram(ParserContext* c, int32_t* lines, int32_t* errors)
{
    GPScan& s = *c->scanner;
    s.SetKeywords(kKeywords, nullptr);
    s.dollarInIdentifiers = 1;
    s.newlinesAreBlanks = 1;
    s.slashSlashComments = 1;
    // The first token is read after the options are set, since they change how it is scanned:
    // without dollarInIdentifiers a leading "$name" would not come as one identifier.
    c->Next();
    c->statementStack.push_back(ParserContext::ListEntry{});
    c->endReached = false;
    c->inFunction = false;
    // Directives are read only ahead of the first statement. When ParseDirective returns false,
    // the statement loop below is skipped as well.
    while (s.kind == GPScan::HASH_SY && !c->endReached) {
        if (!ParseDirective(c)) c->endReached = true;
    }
    while (!c->endReached) {
        ScriptCommand* statement = ParseStatement(c);
        if (c->script->errorCount > 0) {
            delete statement;
            break;
        }
        if (statement) AppendStatement(c, statement);
        ReleaseTemporaries(c);
    }
    if (c->script->errorCount == 0) {
        // Each parser that pushes a list also pops it, so one entry, the program's own, must be
        // left.
        if (c->statementStack.size() != 1) ParseError(c, "EOF encountered in a structured statement");
        else ResolveMain(c);
    }
    if (c->script->errorCount == 0) FinishDirectives(c);
    // A controller expression ends by handing the value of its controller's
    // variable over as the result.
    if (c->script->errorCount == 0 && c->script->kind == SCRIPT_CONTROLLER_EXPRESSION &&
        c->script->controllerExpression) {
        // Appended last, after a possible call of $main, so the variable has its final value when
        // it is handed over. The command takes the expression; the pointer in the script is
        // cleared because PrepareParse deletes whatever it finds there.
        auto* result = new PluginReturnCommand(c->script->controllerExpression);
        c->script->controllerExpression = nullptr;
        AppendStatement(c, result);
    }
    *errors = c->script->errorCount;
    *lines = s.lineNumber;
    ScriptCommand* first = c->statementStack.empty() ? nullptr : c->statementStack.front().first;
    // Cleared because the destructor of the context frees each list still on the stack, and this
    // one now belongs to the caller.
    if (!c->statementStack.empty()) c->statementStack.front().first = nullptr;
    return first;
}

// Must run before the first statement is read, so that the script text can refer to the
// controller's variable. The variable expression from an earlier parse is still there when that
// parse counted errors, and is replaced.
void PrepareParse(ParserContext* c)
{
    BuildBuiltinTables();
    ScriptObject* script = c->script;
    if (script->kind == SCRIPT_CONTROLLER_EXPRESSION) {
        c->returnVariableName = "$" + script->controllerName;
        delete script->controllerExpression;
        script->controllerExpression = DeclareControllerVariable(c, script->controllerName.c_str(), script->resultType);
    }
}

ScriptCommand* Parse(ParserContext* c, int32_t* lines, int32_t* errors)
{
    PrepareParse(c);
    ScriptCommand* first = ParseProgram(c, lines, errors);
    // The scanner is dropped as soon as the text is read; Token and Next must not be called on the
    // context after this.
    c->scanner.reset();
    return first;
}

} // namespace

// Safe to call before any parse, because the tables are built on demand.
SymbolTree& BuiltinSymbols()
{
    BuildBuiltinTables();
    return *theBuiltinSymbols;
}

SymbolTree& BuiltinStructs()
{
    BuildBuiltinTables();
    return *theBuiltinStructs;
}

ParserContext::ParserContext(ScriptObject* script) : script(script) {}

// The program's list is not among these after a finished parse, since ParseProgram has taken it
// out.
ParserContext::~ParserContext()
{
    // Lists left open by an abandoned parse.
    for (ListEntry& entry : statementStack) DeleteCommandList(entry.first);
}

int32_t ParserContext::Token() const { return scanner->kind; }

int32_t ParserContext::Next() { return scanner->NextToken(); }

// Goes silent once the parse is abandoned, so hitting the nesting limit gives one message and not
// one for each level that unwinds. Text beyond 1023 characters is cut off.
void ParseError(ParserContext* c, const char* format, ...)
{
    if (c->abandoned) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed through "%s" because the finished text may quote script source, and a "%" in it must
    // not be read as a format.
    ScriptError(c->script, "%s", text);
}

// Keeps the recursive parser from using up the call stack on deeply nested text. After true the
// caller owes a LeaveNesting; after false it must return without one.
bool EnterNesting(ParserContext* c)
{
    if (c->abandoned) return false;
    if (c->nesting >= kParserNestingLimit) {
        // Reported before abandoned is set, since ParseError stays silent afterwards. Setting
        // endReached also ends the loop in ParseProgram.
        ParseError(c, "nesting deeper than %d levels", kParserNestingLimit);
        c->abandoned = true;
        c->endReached = true;
        return false;
    }
    c->nesting++;
    return true;
}

ScriptCommand* ParseStatement(ParserContext* c)
{
    if (!EnterNesting(c)) return nullptr;
    ScriptCommand* statement = ParseStatementNested(c);
    LeaveNesting(c);
    return statement;
}

// Adds one statement to the innermost open list, which takes ownership. The statement must not be
// null, and it must be single: it becomes the last entry itself, so commands linked behind it
// would be cut off by the next append.
void AppendStatement(ParserContext* c, ScriptCommand* statement)
{
    if (statement->line == 0) statement->line = c->line;
    if (c->statementStack.empty()) {
        // With no list to take it, the statement is freed here, since the caller has already given
        // it up.
        DeleteCommandList(statement);
        ParseError(c, "empty statement stack");
        return;
    }
    ParserContext::ListEntry& entry = c->statementStack.back();
    if (entry.last) entry.last->next = statement;
    else {
        entry.first = statement;
        // An entry tied to a block gives it the list when the first statement arrives. Later ones
        // are reached through the next links.
        if (entry.block) entry.block->SetBody(statement);
    }
    entry.last = statement;
}

// Adds the name to the current scope. For a duplicate it counts an error and returns the symbol
// already there, whose type may differ from the one asked for; the result is therefore not null.
SCSymbol* DeclareVariable(ParserContext* c, const char* name, int32_t type)
{
    SymbolTree* scope = c->script->currentScope;
    if (SCSymbol* existing = scope->Find(name)) {
        ParseError(c, "variable \"%s\" is already defined", name);
        return existing;
    }
    auto* symbol = new SCSymbol(name, type);
    scope->Insert(symbol);
    return symbol;
}

bool ExpectComma(ParserContext* c) { return Expect(c, GPScan::COMMA_SY, "',' expected"); }

bool ExpectSemicolon(ParserContext* c) { return Expect(c, GPScan::SEMI_SY, "';' expected"); }

// The keyword kinds from KW_VOID to KW_IMAGE must keep the order of kKeywordTypes, as the
// difference is the index. A new kind in between needs an entry at the same place. When the result
// is false, *type is not touched.
bool TypeFromKeyword(int32_t kind, int32_t* type)
{
    if (kind < KW_VOID || kind > KW_IMAGE) return false;
    const int32_t t = kKeywordTypes[kind - KW_VOID];
    if (t == 0) return false;
    *type = t;
    return true;
}

// Turns a controller name into script variables and returns the expression for the last part, or
// null after an error. For "a.b.c" it makes the struct $a with member b, a second struct symbol
// "$a.b" with member c, and returns member c of "$a.b". A name without a dot gives a plain
// variable of the result type.
SCExpr* DeclareControllerVariable(ParserContext* c, const char* controllerName, int32_t resultType)
{
    std::string text = controllerName ? controllerName : "";
    // Characters that cannot stand in a script name become "_", while dots are kept as separators:
    // "left arm.x-pos" turns into "$left_arm.x_pos".
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '.') ch = '_';
    text.insert(0, "$");
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t dot = text.find('.', from);
        std::string part = text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // An empty part is named "_", so "a..b" gives "$a", "_" and "b". The first part is not
        // empty, because it starts with the "$" put in front.
        parts.push_back(part.empty() ? "_" : part);
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    ScriptObject* script = c->script;
    // Every part but the last is a struct; nested structs are symbols of
    // their own, named by their path, so each member list has its struct.
    SCStruct* outer = nullptr;
    // Held so that each early return frees what has been built so far.
    ExprPtr expression;
    std::string path;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const int32_t type = last ? resultType : ST_USER_STRUCT;
        const std::string& part = parts[i];
        if (i == 0) {
            path = part;
            // A symbol left by an earlier parse of the same script is reused when its type agrees,
            // so declaring the variable twice is no error.
            SCSymbol* found = script->globalScope.Find(part.c_str());
            if (!found) {
                if (type == ST_USER_STRUCT) {
                    auto* s = new SCStruct(part.c_str());
                    s->type = ST_USER_STRUCT;
                    found = s;
                } else {
                    found = new SCSymbol(part.c_str(), type);
                }
                script->globalScope.Insert(found); // links the symbol in: cannot fail
            } else if (found->type != type) {
                ParseError(c, "'%s' is already defined with a differnt type", part.c_str());
                return nullptr;
            }
            expression.reset(new SCVariable(found));
            // Null when the first part is a plain variable. That is fine for a name of one part,
            // as the loop then ends.
            outer = dynamic_cast<SCStruct*>(found);
            if (type == ST_USER_STRUCT && !outer) {
                ScriptInternalError(script, "'%s' has type ST_USER_STRUCT but isn't a struct", part.c_str());
                return nullptr;
            }
            continue;
        }
        if (!outer) {
            ParseError(c, "'%s.%s' not allowed because '%s' is not a struct", parts[i - 1].c_str(), part.c_str(),
                       parts[i - 1].c_str());
            return nullptr;
        }
        SCMemberData* member = outer->FindMember(part.c_str());
        // As with the first part, an existing member is taken over, and its type is checked next.
        if (!member) member = outer->AddMember(part.c_str(), type);
        if (!member || member->type != type) {
            ScriptInternalError(script, "'%s' not member", part.c_str());
            return nullptr;
        }
        path += "." + part;
        if (last) {
            SCExpr* node = new SCMember(expression.get(), member);
            expression.release();
            expression.reset(node);
            break;
        }
        // An inner struct: its members live in a struct symbol of its own,
        // which the path names (no script name holds a '.').
        SCSymbol* inner = script->globalScope.Find(path.c_str());
        if (!inner) {
            auto* s = new SCStruct(path.c_str());
            s->type = ST_USER_STRUCT;
            script->globalScope.Insert(s);
            inner = s;
        }
        // Replaces the expression for the outer struct. The final member is read from the inner
        // struct's own symbol, not through a chain of members.
        expression.reset(new SCVariable(inner));
        outer = dynamic_cast<SCStruct*>(inner);
    }
    return expression.release();
}

// Parses from an open stream. The line count and error count are written through the pointers, and
// the caller owns the returned list; see ParseProgram for its state after an error.
ScriptCommand* ParseScriptFile(ParserContext* c, FILE* stream, int32_t* lines, int32_t* errors)
{
    c->scanner = std::make_unique<GPScan>(stream);
    return Parse(c, lines, errors);
}

// The same for text in memory, which must stay valid until the call returns.
ScriptCommand* ParseScriptString(ParserContext* c, const char* text, int32_t* lines, int32_t* errors)
{
    c->scanner = std::make_unique<GPScan>(text);
    return Parse(c, lines, errors);
}
