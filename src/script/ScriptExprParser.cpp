// Expressions: precedence levels, names with their selectors, calls with
// their argument checks, tuples, and the int/float conversions. A user
// function's call with a result does not run inside the expression: it is
// appended as a statement of its own ahead of the statement being parsed,
// and the expression reads its result from a temporary.
#include "foundation/GPScan.h"
#include "script/ScriptCommands.h"
#include "script/ScriptObject.h"
#include "script/ScriptOperators.h"
#include "script/ScriptParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Each level parses its operands with the next tighter one, from '||' down through '&&', '|', '^',
// '&', comparison, shift, additive and multiplicative to unary. The lvalue pointer may be null. It
// travels down with the leftmost operand, and a level that folds an operator clears the flag,
// since the result of an operator cannot be assigned to.
SCExpr* ParseLogicalOr(ParserContext* c, bool* lvalue);
SCExpr* ParseUnary(ParserContext* c, bool* lvalue);

void Clear(bool* lvalue)
{
    if (lvalue) *lvalue = false;
}

// Stands in for an operand that could not be parsed. Callers read e->type without a null test, so
// a reported error still has to yield a real node.
SCExpr* IntZero() { return SCConst::MakeInt(0); }

// Partial trees are held here while the parse goes on: an allocation that
// fails part way then frees them as the failure unwinds. A child passes to
// its parent (which deletes its children) only once the parent exists.
using ExprPtr = std::unique_ptr<SCExpr>;

// Builds a parent from held children and lets go of them only after the constructor has returned;
// if it throws, the holders still free them. In left.reset(Join<SCMul>(left, right)) the holder
// left is already empty when reset runs, so the old left operand is not deleted under its new
// parent.
template <class Node, class... Held>
SCExpr* Join(Held&... held)
{
    SCExpr* node = new Node(held.get()...);
    (held.release(), ...);
    return node;
}

// One binary node's rejection reported with the level's message.
void Check(ParserContext* c, const ExprPtr& node, const char* message)
{
    // The rejected node stays in the tree with type ST_ERROR, so parsing goes on. The message is
    // passed as data to "%s", so a '%' in it is not read as a format.
    if (node->type == ST_ERROR) ParseError(c, "%s", message);
}

// Parses the right operand of && or ||: it may not run at all, so a user
// call there cannot be fetched ahead of the statement.
SCExpr* ParseConditionalRight(ParserContext* c, SCExpr* (*level)(ParserContext*, bool*), bool* lvalue)
{
    // The earlier value is put back, not null, because conditional operands nest. In a || (b && c)
    // the refusal of '||' must still hold after the inner '&&' has finished.
    const char* saved = c->hoistRefusal;
    c->hoistRefusal = "user function call on the right of '&&' or '||' not supported";
    ExprPtr right;
    // The refusal lives in the shared context, so it has to be restored when the operand throws as
    // well; otherwise later statements would go on refusing user calls.
    try {
        right.reset(level(c, lvalue));
    } catch (...) {
        c->hoistRefusal = saved;
        throw;
    }
    c->hoistRefusal = saved;
    return right.release();
}

// Each operator folded into a left operand deepens the tree by one level
// (and every later walk of it: evaluation, destruction), so a long flat chain
// counts against the nesting limit as parentheses do.
struct Folds {
    // Counts the levels taken by one loop and gives them all back in the destructor, so every
    // return path of the loop is covered. In a * b * c two folds are entered, and both are held
    // until ParseMultiplicative returns.
    explicit Folds(ParserContext* c) : c(c) {}
    ~Folds() { c->nesting -= n; }
    bool Enter()
    {
        // A refused level is not counted in n, so the destructor gives back only what was granted.
        if (!EnterNesting(c)) return false;
        n++;
        return true;
    }
    ParserContext* c;
    int32_t n = 0;
};

// The right operand comes from the next tighter level and the loop folds it into left, which makes
// the operators left-associative: 8 / 4 / 2 becomes (8 / 4) / 2, not 8 / (4 / 2). The additive,
// shift and comparison levels work the same way.
SCExpr* ParseMultiplicative(ParserContext* c, bool* lvalue)
{
    ExprPtr left(ParseUnary(c, lvalue));
    Folds folds(c);
    for (;;) {
        const int32_t op = c->Token();
        if (op != GPScan::STAR_SY && op != GPScan::SLASH_SY && op != GPScan::PERCENT_SY) return left.release();
        // Tested before the operator is consumed: at the limit the tree built so far is returned
        // and the operator stays the current token.
        if (!folds.Enter()) return left.release();
        c->Next();
        ExprPtr right(ParseUnary(c, nullptr));
        // Cleared only once an operator has been folded; a lone operand keeps the flag that
        // ParseUnary gave it.
        Clear(lvalue);
        if (op == GPScan::STAR_SY) {
            left.reset(Join<SCMul>(left, right));
            Check(c, left, "illegal type arg to '*'");
        } else if (op == GPScan::SLASH_SY) {
            left.reset(Join<SCDiv>(left, right));
            Check(c, left, "illegal type arg to '/'");
        } else {
            left.reset(Join<SCMod>(left, right));
            if (left->type == ST_ERROR) ParseError(c, "illegal type arg to '%c'", '%');
        }
    }
}

// Both operands are whole multiplicative chains, so 10 - 2 * 3 - 1 is built as (10 - (2 * 3)) - 1.
SCExpr* ParseAdditive(ParserContext* c, bool* lvalue)
{
    ExprPtr left(ParseMultiplicative(c, lvalue));
    Folds folds(c);
    for (;;) {
        const int32_t op = c->Token();
        if (op != GPScan::PLUS_SY && op != GPScan::MINUS_SY) return left.release();
        if (!folds.Enter()) return left.release();
        c->Next();
        ExprPtr right(ParseMultiplicative(c, nullptr));
        Clear(lvalue);
        if (op == GPScan::PLUS_SY) {
            left.reset(Join<SCAdd>(left, right));
            Check(c, left, "illegal type arg to '+'");
        } else {
            left.reset(Join<SCSub>(left, right));
            Check(c, left, "illegal type arg to '-'");
        }
    }
}

// Shifts bind looser than sums: 1 << 2 + 3 is built as 1 << (2 + 3).
SCExpr* ParseShift(ParserContext* c, bool* lvalue)
{
    ExprPtr left(ParseAdditive(c, lvalue));
    Folds folds(c);
    for (;;) {
        const int32_t op = c->Token();
        if (op != GPScan::LSHIFT_SY && op != GPScan::RSHIFT_SY) return left.release();
        if (!folds.Enter()) return left.release();
        c->Next();
        ExprPtr right(ParseAdditive(c, nullptr));
        Clear(lvalue);
        if (op == GPScan::LSHIFT_SY) {
            left.reset(Join<SCLSHIFT>(left, right));
            Check(c, left, "illegal type arg to '<<'");
        } else {
            left.reset(Join<SCRSHIFT>(left, right));
            Check(c, left, "illegal type arg to '>>'");
        }
    }
}

// All six comparisons share one level, unlike C, where '==' and '!=' bind looser than the ordering
// operators. Here a == b < c is built as (a == b) < c. Splitting the level would change what
// existing scripts compute.
SCExpr* ParseComparison(ParserContext* c, bool* lvalue)
{
    ExprPtr left(ParseShift(c, lvalue));
    Folds folds(c);
    for (;;) {
        const int32_t op = c->Token();
        if (op != GPScan::LT_SY && op != GPScan::GT_SY && op != GPScan::LE_SY && op != GPScan::GE_SY &&
            op != GPScan::EQEQ_SY && op != GPScan::NE_SY)
            return left.release();
        if (!folds.Enter()) return left.release();
        c->Next();
        ExprPtr right(ParseShift(c, nullptr));
        Clear(lvalue);
        switch (op) {
        case GPScan::LT_SY: left.reset(Join<SCLT>(left, right)); break;
        case GPScan::GT_SY: left.reset(Join<SCGT>(left, right)); break;
        case GPScan::LE_SY: left.reset(Join<SCLE>(left, right)); break;
        case GPScan::GE_SY: left.reset(Join<SCGE>(left, right)); break;
        case GPScan::EQEQ_SY: left.reset(Join<SCEQ>(left, right)); break;
        // Can only be '!=', since the test above has let just the six comparison tokens through.
        default: left.reset(Join<SCNE>(left, right)); break;
        }
        Check(c, left, "illegal type arg to comparison operator");
    }
}

// One left-associative level with a single operator.
template <class Node>
SCExpr* ParseChain(ParserContext* c, bool* lvalue, int32_t op, SCExpr* (*operand)(ParserContext*, bool*),
                   bool conditionalRight, const char* message)
{
    // The first operand is parsed without a refusal even for && and ||, because it runs in any
    // case. In a && b && c, both b and c are right operands and come under the refusal.
    ExprPtr left(operand(c, lvalue));
    Folds folds(c);
    // The order of the test matters: a fold is entered only once the token is known to match, so
    // leaving the loop on another token costs no nesting level.
    while (c->Token() == op && folds.Enter()) {
        c->Next();
        ExprPtr right(conditionalRight ? ParseConditionalRight(c, operand, nullptr) : operand(c, nullptr));
        Clear(lvalue);
        left.reset(Join<Node>(left, right));
        Check(c, left, message);
    }
    return left.release();
}

// Comparisons bind tighter than '&', as in C: a & b == c is built as a & (b == c).
SCExpr* ParseBitAnd(ParserContext* c, bool* lvalue)
{
    return ParseChain<SCAND>(c, lvalue, GPScan::AND_SY, ParseComparison, false, "illegal type arg to '&'");
}

SCExpr* ParseBitXor(ParserContext* c, bool* lvalue)
{
    return ParseChain<SCXOR>(c, lvalue, GPScan::XOR_SY, ParseBitAnd, false, "illegal type arg to '^'");
}

SCExpr* ParseBitOr(ParserContext* c, bool* lvalue)
{
    return ParseChain<SCOR>(c, lvalue, GPScan::OR_SY, ParseBitXor, false, "illegal type arg to '|'");
}

SCExpr* ParseLogicalAnd(ParserContext* c, bool* lvalue)
{
    return ParseChain<SCANDAND>(c, lvalue, GPScan::ANDAND_SY, ParseBitOr, true, "illegal type arg to '&&'");
}

// The right operand is a whole '&&' chain, so in a || b && c the refusal of user calls covers b as
// well as c, while in a && b || c the first operand a is free of it.
SCExpr* ParseLogicalOr(ParserContext* c, bool* lvalue)
{
    return ParseChain<SCOROR>(c, lvalue, GPScan::OROR_SY, ParseLogicalAnd, true, "illegal type arg to '||'");
}

// The types that unary '+' and '-' accept. '!' has a narrower test of its own and takes only int
// and float.
bool IsNumericOrVector(int32_t type)
{
    return type == ST_INT || type == ST_FLOAT || type == ST_FLOAT2 || type == ST_FLOAT3 || type == ST_QUATERNION;
}

// A tuple part as a float; the holder keeps the part (or its conversion).
void TupleComponent(ParserContext* c, ExprPtr& e)
{
    // A float part stays as it is and an int part is wrapped in a conversion. Any other type is
    // reported but left in place, so the tuple node still gets its full number of children.
    if (e->type == ST_FLOAT) return;
    if (e->type == ST_INT) {
        e.reset(Join<SCInt2Float>(e));
        return;
    }
    ParseError(c, "can't convert expression to float");
}

// One expression is plain grouping; two, three or four make a point2, a point3 or a quaternion.
// For (1, 2.5, 3) the three parts are collected, the two ints are wrapped as floats and an
// SCPoint3 takes all of them.
SCExpr* ParseParenthesized(ParserContext* c, bool* lvalue)
{
    if (c->Token() != GPScan::LPAREN_SY) {
        ParseError(c, "'(' expected");
        Clear(lvalue);
        return IntZero();
    }
    c->Next();
    std::vector<ExprPtr> parts;
    parts.reserve(4);
    bool innerLValue = false;
    bool tooMany = false;
    for (;;) {
        // Only the first part can matter as an l-value: with a single part the parentheses hand
        // its flag on, so (a) is as assignable as a. With more parts the flag is cleared below.
        ExprPtr e(ParseExpression(c, parts.empty() ? &innerLValue : nullptr));
        // A fifth or later part is still parsed, to bring the scanner to the closing parenthesis,
        // and is then freed at the end of its turn. The error is reported once, and the first four
        // parts form the result.
        if (parts.size() < 4) parts.push_back(std::move(e));
        else {
            if (!tooMany) ParseError(c, "too many expressions");
            tooMany = true;
        }
        if (c->Token() != GPScan::COMMA_SY || c->abandoned) break;
        c->Next();
    }
    if (c->Token() == GPScan::RPAREN_SY) c->Next();
    else ParseError(c, "')' expected");
    if (parts.size() == 1) {
        if (lvalue) *lvalue = innerLValue;
        return parts[0].release();
    }
    Clear(lvalue);
    for (ExprPtr& e : parts) TupleComponent(c, e);
    if (parts.size() == 2) return Join<SCPoint2>(parts[0], parts[1]);
    if (parts.size() == 3) return Join<SCPoint3>(parts[0], parts[1], parts[2]);
    return Join<SCQuaternion>(parts[0], parts[1], parts[2], parts[3]);
}

// ParseArgumentList uses this to tell an argument from a stray symbol. The list has to match the
// cases of ParseUnaryNested: a new prefix operator added only there would be refused as the first
// token of an argument.
bool CanBeginExpression(int32_t kind)
{
    switch (kind) {
    case GPScan::IDENT_SY:
    case GPScan::ICONST_SY:
    case GPScan::RCONST_SY:
    case GPScan::SCONST_SY:
    case GPScan::LPAREN_SY:
    case GPScan::PLUS_SY:
    case GPScan::MINUS_SY:
    case GPScan::EXCLAIM_SY:
    case GPScan::TILDA_SY:
    case GPScan::PLUSPLUS_SY:
    case GPScan::MINUSMINUS_SY: return true;
    case KW_TEXTURE: return true; // the function texture (name)
    default: return false;
    }
}

SCExpr* ParseUnaryNested(ParserContext* c, bool* lvalue);

// Takes one nesting level for each unary expression, because prefix operators recurse through
// here: - - - x goes four calls deep before x is read. At the limit no token is consumed.
SCExpr* ParseUnary(ParserContext* c, bool* lvalue)
{
    if (!EnterNesting(c)) {
        Clear(lvalue);
        return IntZero();
    }
    SCExpr* e = ParseUnaryNested(c, lvalue);
    LeaveNesting(c);
    return e;
}

SCExpr* ParseUnaryNested(ParserContext* c, bool* lvalue)
{
    GPScan& s = *c->scanner;
    // The type keyword texture also names the built-in function that makes a
    // texture: inside an expression it is that function's name.
    if (s.kind == KW_TEXTURE) s.kind = GPScan::IDENT_SY;
    // Read after the rewrite above, so texture reaches the identifier case, and before Next,
    // because the '++' and '--' case still needs the operator once the scanner has moved past it.
    const int32_t kind = s.kind;
    switch (kind) {
    case GPScan::MINUS_SY: {
        c->Next();
        // The operand is a unary expression, not a product, so -a * b is built as (-a) * b. A
        // literal such as -5 becomes SCNeg over the constant 5.
        ExprPtr e(ParseUnary(c, nullptr));
        Clear(lvalue);
        if (!IsNumericOrVector(e->type)) {
            ParseError(c, "cannot negate non-numeric value");
            return e.release();
        }
        return Join<SCNeg>(e);
    }
    case GPScan::EXCLAIM_SY: {
        c->Next();
        ExprPtr e(ParseUnary(c, nullptr));
        Clear(lvalue);
        if (e->type != ST_INT && e->type != ST_FLOAT) {
            ParseError(c, "'!' can only be used with int and float");
            return e.release();
        }
        return Join<SCNot>(e);
    }
    case GPScan::PLUS_SY: {
        c->Next();
        ExprPtr e(ParseUnary(c, nullptr));
        Clear(lvalue);
        // Unary '+' adds no node and hands back its operand, but the l-value flag is already
        // cleared, so +x cannot be assigned to.
        if (!IsNumericOrVector(e->type)) ParseError(c, "cannot use unary '+' operator on non-numeric value");
        return e.release();
    }
    case GPScan::TILDA_SY: {
        c->Next();
        ExprPtr e(ParseUnary(c, nullptr));
        Clear(lvalue);
        if (e->type != ST_INT) {
            ParseError(c, "cannot use unary '~' operator on non-integer value");
            return e.release();
        }
        return Join<SCBITNot>(e);
    }
    case GPScan::PLUSPLUS_SY:
    case GPScan::MINUSMINUS_SY: {
        const char* text = kind == GPScan::PLUSPLUS_SY ? "++" : "--";
        c->Next();
        bool isLValue = false;
        // The operand must be a name with its selectors, which ParsePrimary reads in full: ++$a[1]
        // increments the element. In ++$a++ the postfix operator is taken first, its result is not
        // an l-value, and the prefix one is refused.
        ExprPtr e(ParsePrimary(c, &isLValue));
        Clear(lvalue);
        // ParsePrimary has already reported the reason when it gives null, so nothing is added
        // here.
        if (!e) return IntZero();
        if (!isLValue) {
            ParseError(c, "'%s' operator on non l-value", text);
        } else if (e->type != ST_INT && e->type != ST_FLOAT) {
            ParseError(c, "'%s' operator valid only for int and float", text);
        } else {
            // The cast rests on isLValue: ParsePrimary sets it only for a variable, member or
            // element node, and all of these derive from SCVariable.
            auto* v = static_cast<SCVariable*>(e.get());
            SCExpr* node = kind == GPScan::PLUSPLUS_SY ? static_cast<SCExpr*>(new SCPrePlusPlus(v))
                                                       : new SCPreMinusMinus(v);
            e.release();
            return node;
        }
        e.reset();
        return IntZero();
    }
    case GPScan::ICONST_SY: {
        // The constant is made before Next, which replaces the token values it reads. The float
        // and string cases keep the same order.
        ExprPtr e(SCConst::MakeInt(s.intValue));
        c->Next();
        Clear(lvalue);
        return e.release();
    }
    case GPScan::RCONST_SY: {
        ExprPtr e(SCConst::MakeFloat(static_cast<float>(s.realValue)));
        c->Next();
        Clear(lvalue);
        return e.release();
    }
    case GPScan::SCONST_SY: {
        ExprPtr e(SCConst::MakeString(s.stringText));
        c->Next();
        Clear(lvalue);
        return e.release();
    }
    case GPScan::IDENT_SY: {
        bool isLValue = false;
        ExprPtr e(ParsePrimary(c, &isLValue));
        if (!e) {
            Clear(lvalue);
            return IntZero();
        }
        // IsLValue on the node answers another question than the local isLValue: it is true for
        // SCVariable and its subclasses, which the cast in ParseInternalCall relies on. Member
        // functions come this way too, and are told apart there by IsMember.
        if (e->IsLValue() && e->type == ST_INTERNAL_FUNCTION) {
            Clear(lvalue);
            return ParseInternalCall(c, e.release());
        }
        if (e->IsLValue() && e->type == ST_USER_FUNCTION && e->GetExprKind() == EXPR_VARIABLE) {
            // The symbol is taken out before the node is freed. SCVariable does not own its
            // symbol, and ParseUserCall makes a new callee node from it.
            auto* function = dynamic_cast<SCUserFunctionSymbol*>(static_cast<SCVariable*>(e.get())->symbol);
            e.reset();
            Clear(lvalue);
            if (!function) return IntZero();
            return ParseUserCall(c, function);
        }
        if (lvalue) *lvalue = isLValue;
        return e.release();
    }
    case GPScan::LPAREN_SY: return ParseParenthesized(c, lvalue);
    default:
        Clear(lvalue);
        if (!c->abandoned) ParseError(c, "Unexpected token in expression '%s'", s.TokenText());
        // Skipping the offending token guarantees progress for callers that loop. End of file
        // stays current, so they can see it as well.
        if (kind != GPScan::EOF_SY) c->Next();
        return IntZero();
    }
}

bool IsParameterless(SCExpr* e)
{
    // True for a built-in function whose parameter list is null or starts with its nameless end
    // entry. ParsePrimary then may call it with no arguments when a '.' follows.
    auto* v = dynamic_cast<SCVariable*>(e);
    if (!v || !v->symbol || v->symbol->GetSymbolKind() != SYMBOL_INTERNAL) return false;
    const ParamSpec* parameters = v->symbol->GetParameters();
    return !parameters || !parameters[0].name;
}

// The struct that lists the members of a value of the base's type.
SCSymbol* StructOfBase(ParserContext* c, SCExpr* base)
{
    // A user struct has no fixed table name; its members are listed by the struct symbol the
    // variable node carries. Null makes ParsePrimary report that '.' needs a struct.
    if (base->type == ST_USER_STRUCT) {
        auto* v = dynamic_cast<SCVariable*>(base);
        if (v && v->symbol && v->symbol->GetSymbolKind() == SYMBOL_STRUCT) return v->symbol;
        return nullptr;
    }
    // Tested before the element type, so a '.' after a string array selects from array-type. After
    // one of its elements it selects from string, because SCArrayIndex answers false to IsArray.
    if (auto* v = dynamic_cast<SCVariable*>(base); v && v->IsArray()) return BuiltinStructs().Find("array-type");
    const char* name = "?unknown-type";
    switch (base->type) {
    case ST_VOID: name = "void"; break;
    case ST_FILE: name = "file"; break;
    case ST_SCANNER: name = "scanner"; break;
    case ST_STRING: name = "string"; break;
    case ST_FLOAT2: name = "point2"; break;
    case ST_FLOAT3: name = "point3"; break;
    case ST_QUATERNION: name = "quaternion"; break;
    case ST_FLOAT4X4: name = "float4x4"; break;
    case ST_PROJECT: name = "project"; break;
    case ST_OBJECT: name = "object"; break;
    case ST_MATERIAL: name = "material"; break;
    case ST_TEXTURE: name = "texture"; break;
    case ST_MESHDATA: name = "meshdata"; break;
    case ST_TRIDATA: name = "tridata"; break;
    case ST_SHAPE: name = "shape"; break;
    case ST_ATTRIBUTE: name = "attribute"; break;
    case ST_SPLINE: name = "spline"; break;
    case ST_GUI: name = "GUI"; break;
    case ST_IMAGE: name = "image"; break;
    default: break;
    }
    (void)c;
    return BuiltinStructs().Find(name);
}

} // namespace

// Frees whatever is still in the list. Code that takes an expression out must leave null in its
// place, as ParseCallArguments does, or it would be deleted twice.
ArgumentList::~ArgumentList()
{
    for (SCExpr* e : expressions) delete e;
}

SCExpr* ParseExpression(ParserContext* c, bool* lvalue)
{
    if (!EnterNesting(c)) {
        Clear(lvalue);
        return IntZero();
    }
    // Counts expressions within expressions: a call that is the whole statement is parsed at depth
    // 1, one inside parentheses, a subscript or an argument at 2 or more. ParseUserCall uses this
    // to reject void functions there.
    c->expressionDepth++;
    SCExpr* e = ParseLogicalOr(c, lvalue);
    c->expressionDepth--;
    LeaveNesting(c);
    return e;
}

SCExpr* ParsePrimary(ParserContext* c, bool* lvalue)
{
    GPScan& s = *c->scanner;
    // Cleared first, because the early returns below leave the flag alone.
    Clear(lvalue);
    if (s.kind != GPScan::IDENT_SY) {
        ParseError(c, "variable expected");
        return nullptr;
    }
    // A copy, since Next replaces the scanner's identifier while the messages below still need the
    // name. It later takes the name of the latest member selected.
    char name[GPScan::MAX_IDENT + 1];
    std::snprintf(name, sizeof name, "%s", s.identText);
    SCSymbol* symbol = nullptr;
    bool isLValue = false;
    // Names with '$' are looked up among the script's variables and user functions, all others
    // among the built-ins. A user function or a built-in constant is found but is not assignable.
    if (name[0] == '$') {
        symbol = c->script->FindVariable(name);
        isLValue = symbol && symbol->type != ST_USER_FUNCTION;
    } else {
        symbol = BuiltinSymbols().Find(name);
        isLValue = symbol && !symbol->IsConstant();
    }
    ExprPtr e;
    if (!symbol) ParseError(c, "undefined identifier '%s'", name);
    else e.reset(new SCVariable(symbol));
    c->Next();
    Folds folds(c);
    // Each selector wraps the tree so far: $a[1].x goes from SCVariable to SCArrayIndex to
    // SCMember. After an error e is null, yet the loop keeps consuming selectors, so one bad name
    // does not set off an error for each of them.
    for (;;) {
        const int32_t kind = s.kind;
        if ((kind == GPScan::LSQUARE_SY || kind == GPScan::DOT_SY) && !folds.Enter()) break;
        if (kind == GPScan::LSQUARE_SY) {
            c->Next();
            ExprPtr index(ParseExpression(c, nullptr));
            auto* base = dynamic_cast<SCVariable*>(e.get());
            // Members and elements answer false to IsArray, so a second subscript as in $a[1][2]
            // is refused here.
            if (e && (!base || !base->IsArray())) {
                ParseError(c, "'%s' is not an array", base && base->symbol ? base->symbol->name : name);
                e.reset();
            }
            if (e) {
                if (index->type == ST_FLOAT) index.reset(Join<SCFloat2Int>(index));
                // The new node owns both the array and the subscript, so the two holders let go
                // only after it exists; base points to the same node as e.
                SCExpr* node = new SCArrayIndex(base, index.get());
                e.release();
                index.release();
                e.reset(node);
            }
            if (s.kind == GPScan::RSQUARE_SY) c->Next();
            else ParseError(c, "']' expected");
        } else if (kind == GPScan::DOT_SY) {
            SCSymbol* structure = nullptr;
            // A function without parameters named before '.' is called
            // first: GUI.Xenabled reads a member of what GUI gives.
            if (e && e->type == ST_INTERNAL_FUNCTION && IsParameterless(e.get())) {
                // An argument list holding just its null terminator, the form in which NewCallExpr
                // receives arguments.
                SCExpr* none[] = {nullptr};
                auto* callee = static_cast<SCVariable*>(e.get());
                SCExpr* call = callee->symbol->NewCallExpr(c->script, nullptr, callee, none);
                e.release();
                e.reset(call);
            }
            if (e) {
                if (c->script->invariant && e->type == ST_GUI)
                    ParseError(c, "cannot access variable '%s' in invariant script", name);
                structure = StructOfBase(c, e.get());
                if (!structure || structure->GetSymbolKind() != SYMBOL_STRUCT) {
                    ParseError(c, "member selector '.' requires struct");
                    structure = nullptr;
                }
            }
            c->Next();
            if (s.kind != GPScan::IDENT_SY) {
                ParseError(c, "member identifier expected after '.'");
                return nullptr;
            }
            std::snprintf(name, sizeof name, "%s", s.identText);
            if (structure) {
                SCMemberData* member = static_cast<SCStruct*>(structure)->FindMember(name);
                if (!member) {
                    ParseError(c, "undefined member reference '%s'", name);
                    e.reset();
                } else {
                    SCExpr* node = new SCMember(e.get(), member);
                    e.release();
                    e.reset(node);
                    // The member alone decides, whatever the flag of the object was. One with
                    // evalFun but no assignFun is read-only and one with invokeFun is a function;
                    // a member with neither evalFun nor invokeFun is plain data and can be
                    // assigned.
                    isLValue = !(member->assignFun == nullptr && member->evalFun != nullptr) &&
                               member->invokeFun == nullptr;
                }
            } else {
                e.reset();
            }
            c->Next();
        } else if (kind == GPScan::PLUSPLUS_SY || kind == GPScan::MINUSMINUS_SY) {
            const char* text = kind == GPScan::PLUSPLUS_SY ? "++" : "--";
            c->Next();
            if (!e) return nullptr;
            if (!isLValue) {
                ParseError(c, "'%s' operator on non l-value", text);
                return e.release();
            }
            if (e->type != ST_INT && e->type != ST_FLOAT) {
                ParseError(c, "'%s' operator valid only for int and float", text);
                e.reset();
                return IntZero();
            }
            auto* v = static_cast<SCVariable*>(e.get());
            SCExpr* node = kind == GPScan::PLUSPLUS_SY ? static_cast<SCExpr*>(new SCPostPlusPlus(v))
                                                       : new SCPostMinusMinus(v);
            e.release();
            // Returns at once, so no selector can follow a postfix operator, and lvalue keeps the
            // false set at the start.
            return node;
        } else {
            break;
        }
    }
    // The flag may be left over from a base that was dropped after an error, hence the test of e.
    if (lvalue) *lvalue = e && isLValue;
    return e.release();
}

std::unique_ptr<ArgumentList> ParseArgumentList(ParserContext* c)
{
    auto list = std::make_unique<ArgumentList>();
    GPScan& s = *c->scanner;
    // Without '(' the list is empty but not failed, so a function with no required parameters can
    // be called by its bare name.
    if (s.kind != GPScan::LPAREN_SY) return list;
    c->Next();
    if (s.kind == GPScan::RPAREN_SY) {
        c->Next();
        return list;
    }
    bool stopped = false;
    while (!c->abandoned) {
        if (CanBeginExpression(s.kind)) {
            // Room is made before the expression is parsed, so push_back cannot throw while the
            // new tree is held by a raw pointer alone.
            list->expressions.reserve(list->expressions.size() + 1);
            list->expressions.push_back(ParseExpression(c, nullptr));
        } else if (s.kind == GPScan::SEMI_SY) {
            ParseError(c, "semicolon in parameter list");
            stopped = true;
            break;
        } else if (s.kind == GPScan::EOF_SY) {
            ParseError(c, "premature end of file encountered");
            stopped = true;
            break;
        } else {
            ParseError(c, "illegal symbol in parameter list: '%s'", s.TokenText());
            list->failed = true;
            c->Next();
        }
        // A missing comma is reported, but the next argument is still read and the list is not
        // marked failed. A ')' right after a comma ends the list, so f(1,) has one argument.
        if (s.kind != GPScan::RPAREN_SY) {
            if (s.kind == GPScan::COMMA_SY) c->Next();
            else ParseError(c, "',' expected");
        }
        if (s.kind == GPScan::RPAREN_SY) {
            c->Next();
            return list;
        }
    }
    // Reached only when the loop stopped without finding its ')'. A semicolon is not consumed, so
    // it remains for the caller.
    list->failed = true;
    if (stopped || c->abandoned) {
        if (s.kind == GPScan::RPAREN_SY) c->Next();
        else ParseError(c, "')' expected");
    }
    return list;
}

bool ParseCallArguments(ParserContext* c, ArgumentList* out, const ParamSpec* parameters, const char* functionName)
{
    // Matches arguments to parameters and fills out with one entry per parameter plus a null at
    // the end. With parameters int, float and an optional third, the call f(2, 3) gives 2, the 3
    // wrapped as float, null for the parameter left out, and the terminating null.
    std::unique_ptr<ArgumentList> list = ParseArgumentList(c);
    bool good = !list->failed;
    std::vector<SCExpr*>& result = out->expressions;
    for (SCExpr* e : result) delete e;
    result.clear();
    size_t taken = 0;
    int32_t count = 0;
    while (parameters && parameters[count].name) ++count;
    // Room for every entry up front: each push below then cannot fail and
    // leave an argument held by no one.
    result.reserve(std::max(static_cast<size_t>(count), list->expressions.size()) + 1);
    int32_t p = 0;
    for (; p < count && taken < list->expressions.size(); ++p) {
        const ParamSpec& spec = parameters[p];
        ExprPtr argument(list->expressions[taken]);
        // Nulled as the holder takes the argument over, so the list's destructor does not free it
        // again.
        list->expressions[taken++] = nullptr;
        // This type accepts an argument of any type, unconverted.
        if (spec.type == ST_RUNTIME) {
            result.push_back(argument.release());
        } else if (!spec.byReference) {
            if (argument->type == spec.type) result.push_back(argument.release());
            else if (argument->type == ST_INT && spec.type == ST_FLOAT) result.push_back(Join<SCInt2Float>(argument));
            else if (argument->type == ST_FLOAT && spec.type == ST_INT) result.push_back(Join<SCFloat2Int>(argument));
            else {
                ParseError(c, "mismatched type for parameter %d to '%s()'", p + 1, functionName);
                argument.reset();
                // A zero takes the place of the bad argument, so the later ones stay lined up with
                // their parameters and are checked too.
                result.push_back(IntZero());
                good = false;
            }
        } else {
            // A reference must match exactly, with no int/float conversion, because a conversion
            // node has no storage to refer to. The three accepted kinds are the ones derived from
            // SCVariable, which makes the cast below valid.
            const int32_t kind = argument->GetExprKind();
            if (argument->type != spec.type) {
                ParseError(c, "mismatched type for reference parameter %d to '%s()'", p + 1, functionName);
                good = false;
            } else if (kind != EXPR_VARIABLE && kind != EXPR_MEMBER && kind != EXPR_ARRAY_INDEX) {
                ParseError(c, "reference parameter %d to '%s()' must be l-value", p + 1, functionName);
                good = false;
            } else {
                SCExpr* reference = new SCReference(static_cast<SCVariable*>(argument.get()));
                argument.release();
                result.push_back(reference);
                continue;
            }
            argument.reset();
            result.push_back(IntZero());
        }
    }
    // Arguments beyond the last parameter stay in list, whose destructor frees them.
    if (taken < list->expressions.size()) {
        ParseError(c, "'%s()' only has %d parameters", functionName, count);
        good = false;
    }
    // Every parameter left out is checked: a required one after an optional
    // one is still missing, and the callee would otherwise get null for it.
    for (; p < count; ++p) {
        if (parameters[p].required) {
            ParseError(c, "missing required parameter %d '%s' to '%s()'", p + 1, parameters[p].name, functionName);
            good = false;
        }
    }
    // Optional parameters left out become null entries, so the callee can index by parameter
    // position.
    result.resize(static_cast<size_t>(count) > result.size() ? static_cast<size_t>(count) : result.size(), nullptr);
    result.push_back(nullptr);
    return good;
}

SCExpr* ParseInternalCall(ParserContext* c, SCExpr* callee)
{
    // Held from the start, so that a failed argument check frees the callee too.
    ExprPtr held(callee);
    auto* v = static_cast<SCVariable*>(callee);
    // For a member function the name and parameters come from the member's record. The object is
    // passed separately but still belongs to the callee node, which deletes it.
    SCSymbol* symbol = v->IsMember() ? v->GetMemberData() : v->symbol;
    SCExpr* object = v->IsMember() ? v->GetObjectExpr() : nullptr;
    ArgumentList arguments;
    if (!ParseCallArguments(c, &arguments, symbol->GetParameters(), symbol->name)) return IntZero();
    // The call takes the callee and the arguments it uses; should it fail to
    // build, what it did not take is still freed here.
    SCExpr* node = symbol->NewCallExpr(c->script, object, held.get(), arguments.expressions.data());
    held.release();
    return node;
}

SCExpr* ParseUserCall(ParserContext* c, SCUserFunctionSymbol* function)
{
    ArgumentList arguments;
    if (!ParseCallArguments(c, &arguments, function->GetParameters(), function->name)) return IntZero();
    // A void call has no result to fetch, so the call node itself is returned and runs where it
    // stands, without a target.
    if (function->resultType == ST_VOID) {
        if (c->expressionDepth > 1)
            ParseError(c, "void function '%s()' used in an expression", function->name);
        ExprPtr callee(new SCVariable(function));
        SCExpr* call = new SCCallUserFunction(static_cast<SCVariable*>(callee.get()),
                                              arguments.expressions.data(), nullptr);
        callee.release();
        return call;
    }
    // Tested before a temporary is taken or a statement appended, since the hoisted call would run
    // even when the operand is skipped.
    if (c->hoistRefusal) {
        ParseError(c, "%s: '%s()'", c->hoistRefusal, function->name);
        return IntZero();
    }
    // Arguments were parsed first, so inner calls are already in place. With no temporaries yet,
    // $x = f(g(1)) + 2 yields %temp00 = g(1), then %temp01 = f(%temp00), then $x = %temp01 + 2. It
    // also means that in $a + f() the call runs before $a is read.
    SCSymbol* temporary = AllocateTemporary(c, function->resultType);
    if (!temporary) return IntZero();
    ExprPtr callee(new SCVariable(function));
    ExprPtr target(new SCVariable(temporary));
    ExprPtr call(new SCCallUserFunction(static_cast<SCVariable*>(callee.get()), arguments.expressions.data(),
                                        static_cast<SCVariable*>(target.get())));
    callee.release();
    target.release();
    // A second node for the same temporary: target belongs to the call, while this one goes into
    // the expression, and each tree deletes its own.
    ExprPtr result(new SCVariable(temporary));
    auto* statement = new ExpressionCommand(call.get());
    call.release();
    AppendStatement(c, statement); // takes the statement in every outcome
    return result.release();
}

SCSymbol* AllocateTemporary(ParserContext* c, int32_t type)
{
    // A free temporary of the same type is used again. The inUse mark keeps two calls of one
    // statement apart: in f() + g() the second must not overwrite the first result before the sum
    // reads it.
    for (TemporaryRecord& r : c->temporaries) {
        if (!r.inUse && r.type == type) {
            r.inUse = true;
            return r.variable;
        }
    }
    char name[32];
    // The number is the count of records so far, so the first is %temp00. ParsePrimary looks up
    // script variables only by names starting with '$', so these do not clash with them.
    std::snprintf(name, sizeof name, "%%temp%02d", static_cast<int>(c->temporaries.size()));
    SCSymbol* variable = DeclareVariable(c, name, type);
    if (!variable) return nullptr;
    c->temporaries.push_back(TemporaryRecord{variable, type, true});
    return variable;
}

bool ConvertExpression(ParserContext* c, SCExpr** out, SCExpr* e, int32_t type)
{
    // Whatever the outcome, out receives an expression that the caller owns. False means that no
    // conversion exists: e comes back unchanged and nothing is reported here, which leaves the
    // wording of the error to the caller.
    if (e->type == type) {
        *out = e;
        return true;
    }
    if (e->type == ST_INT && type == ST_FLOAT) {
        *out = ConvertToFloat(c->script, e);
        return true;
    }
    if (e->type == ST_FLOAT && type == ST_INT) {
        *out = ConvertToInt(c->script, e);
        return true;
    }
    *out = e;
    return false;
}
