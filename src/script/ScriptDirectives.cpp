// Directive lines at the top of a script: what the script is for (command,
// plugin), and what its kind declares (animated, parameter, button, return,
// file, references); then, once the statements are read, the variables the
// directives named are bound and the plug-in kinds get their result statement.
#include "foundation/GPScan.h"
#include "foundation/Trace.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptCommands.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"
#include "script/ScriptParser.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Passes over the token when it has the wanted kind. Otherwise it reports the message and leaves
// the token in place; the caller then stops and ParseDirective skips the rest of the line.
bool ExpectToken(ParserContext* c, int32_t kind, const char* message)
{
    if (c->Token() == kind) {
        c->Next();
        return true;
    }
    ParseError(c, "%s", message);
    return false;
}

// The directive's closing ')' and ';'.
bool CloseDirective(ParserContext* c)
{
    // The ';' is looked for only once the ')' has been passed, so a line missing both gets one
    // message. Callers may drop the result, because ParseDirective judges by the script's
    // errorCount.
    if (!ExpectToken(c, GPScan::RPAREN_SY, "')' expected")) return false;
    return ExpectSemicolon(c);
}

bool IsString(ParserContext* c) { return c->Token() == GPScan::SCONST_SY; }

// Compares with the text of the scanner's current token, so it has to be asked before Next moves
// on.
bool StringIs(ParserContext* c, const char* text) { return std::strcmp(c->scanner->stringText, text) == 0; }

// An int constant with an optional leading '-'.
bool ReadInt(ParserContext* c, int32_t* value)
{
    // The scanner gives '-' as a token of its own, so the sign is remembered here and applied once
    // the constant is reached.
    bool negative = false;
    if (c->Token() == GPScan::MINUS_SY) {
        negative = true;
        c->Next();
    }
    // A '-' already passed is not given back. That is enough for the callers, which report an
    // error and stop when they get false.
    if (c->Token() != GPScan::ICONST_SY) return false;
    // Taken before Next loads the following token. The sign is applied in 64 bits and the result
    // narrowed afterwards: '-' and then 5 stores -5.
    const int64_t v = c->scanner->intValue;
    *value = static_cast<int32_t>(negative ? -v : v);
    c->Next();
    return true;
}

// An int or real constant with an optional leading '-', as a float.
bool ReadNumber(ParserContext* c, float* value)
{
    bool negative = false;
    if (c->Token() == GPScan::MINUS_SY) {
        negative = true;
        c->Next();
    }
    double v = 0.0;
    // An int constant is accepted where a float is wanted, so the numbers of a float parameter may
    // be written 1, 0, 10. With any other token *value is left alone.
    if (c->Token() == GPScan::ICONST_SY) v = c->scanner->intValue;
    else if (c->Token() == GPScan::RCONST_SY) v = c->scanner->realValue;
    else return false;
    *value = static_cast<float>(negative ? -v : v);
    c->Next();
    return true;
}

// Three numbers separated by ','.
template <typename T, typename Read> bool ReadThree(ParserContext* c, T values[3], Read read)
{
    // A comma is wanted before the second and the third value but not after the last, so what
    // follows is left to the caller. A failure is returned without a message; the caller reports
    // one for the whole triple.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (c->Token() != GPScan::COMMA_SY) return false;
            c->Next();
        }
        if (!read(c, &values[i])) return false;
    }
    return true;
}

// Reads command("object") and turns a plain script into an object command.
void ParseCommandDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    c->Next();
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: command type");
        return;
    }
    if (!StringIs(c, "object")) {
        ParseError(c, "unknown command type '%s'", c->scanner->stringText);
        return;
    }
    c->Next();
    // The kind can be set once: a second #command, or one after a #plugin that set the kind, finds
    // it no longer plain and is refused.
    if (script->kind != SCRIPT_PLAIN) {
        ParseError(c, "script kind already set");
        return;
    }
    script->kind = SCRIPT_OBJECT_COMMAND;
    script->invariant = false;
    CloseDirective(c);
}

// Reads plugin("object", "mesh", name) or plugin("object", "export", name, extension).
void ParsePlugInDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    c->Next();
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: plugin type");
        return;
    }
    if (!StringIs(c, "object")) {
        ParseError(c, "unknown plugin type '%s'", c->scanner->stringText);
        return;
    }
    c->Next();
    if (!ExpectComma(c)) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: object plugin type");
        return;
    }
    bool exporter = false;
    if (StringIs(c, "mesh") || StringIs(c, "export")) {
        exporter = StringIs(c, "export");
        if (script->kind != SCRIPT_PLAIN) {
            ParseError(c, "script kind already set");
            return;
        }
        // #animated, #parameter, #button and #return test the kind as they are met, so #plugin has
        // to stand above them in the script.
        script->kind = exporter ? SCRIPT_OBJECT_EXPORT : SCRIPT_PARAMETRIC_MESH;
        script->invariant = true;
    } else {
        ParseError(c, "unknown object plugin type '%s'", c->scanner->stringText);
        return;
    }
    c->Next();
    if (!ExpectComma(c)) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: plugin name");
        return;
    }
    script->SetPlugInName(c->scanner->stringText);
    c->Next();
    // The extension is required for an exporter. A mesh goes straight to the closing ')', so a
    // fourth argument there fails on its comma.
    if (exporter) {
        if (!ExpectComma(c)) return;
        if (!IsString(c)) {
            ParseError(c, "string expected: plugin extension");
            return;
        }
        script->SetPlugInExtension(c->scanner->stringText);
        c->Next();
    }
    CloseDirective(c);
}

// Parentheses and semicolon are optional here, so CloseDirective, which demands both, is not used:
// #animated, #animated() and #animated(); are all accepted.
void ParseAnimatedDirective(ParserContext* c)
{
    c->Next();
    if (c->script->kind != SCRIPT_PARAMETRIC_MESH) {
        ParseError(c, "animated directive allowed only in object mesh plugins");
        return;
    }
    c->script->animated = true;
    if (c->Token() == GPScan::LPAREN_SY) {
        c->Next();
        if (!ExpectToken(c, GPScan::RPAREN_SY, "')' expected")) return;
    }
    // Without a ';' the current token stays for ParseDirective, which accepts the end of the line
    // and reports anything else as extra.
    if (c->Token() == GPScan::SEMI_SY) c->Next();
}

// Reads parameter(name, type, initial, minimum, maximum); a float may be followed by scaling
// words. Note that the initial value comes first, before the range.
void ParseParameterDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    c->Next();
    // Read on after the refusal, so the listing shows what else is wrong.
    if (script->kind != SCRIPT_PARAMETRIC_MESH) ParseError(c, "'#parameter' directive not allowed for this type of script");
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: parameter name");
        return;
    }
    // Copied, because the scanner's text changes with the next token while the name is needed
    // until the numbers have been read.
    const std::string name = c->scanner->stringText;
    c->Next();
    if (!ExpectComma(c)) return;
    const int32_t kind = c->Token();
    if (kind != KW_INT && kind != KW_FLOAT) {
        ParseError(c, "'int' or 'float' expected");
        return;
    }
    c->Next();
    if (!ExpectComma(c)) return;
    if (kind == KW_INT) {
        int32_t v[3] = {};
        if (!ReadThree(c, v, ReadInt)) {
            ParseError(c, "three int constants expected");
            return;
        }
        // 5, 0, 10 passes; 11, 0, 10 fails because 11 is above 10. A minimum above the maximum
        // needs no test of its own, since no initial value can then satisfy both comparisons.
        if (v[0] < v[1] || v[0] > v[2]) {
            ParseError(c, "initval, minval, maxval not in order");
            return;
        }
        if (!script->AddIntParameter(name.c_str(), v[0], v[1], v[2])) return;
    } else {
        float v[3] = {};
        if (!ReadThree(c, v, ReadNumber)) {
            ParseError(c, "three int constants expected");
            return;
        }
        if (v[0] < v[1] || v[0] > v[2]) {
            ParseError(c, "initval, minval, maxval not in order");
            return;
        }
        if (!script->AddFloatParameter(name.c_str(), v[0], v[1], v[2])) return;
        Parameter* parameter = script->FindParameter(name.c_str());
        // Only floats take property words. After an int triple a comma reaches CloseDirective and
        // is refused there, as ')' is expected.
        while (c->Token() == GPScan::COMMA_SY) {
            c->Next();
            if (c->Token() != GPScan::IDENT_SY) {
                ParseError(c, "property identifier expected");
                return;
            }
            static const struct {
                const char* word;
                int32_t flag;
            } kProperties[] = {{"scale", PARAMETER_SCALE},
                               {"scale_x", PARAMETER_SCALE_X},
                               {"scale_y", PARAMETER_SCALE_Y},
                               {"scale_z", PARAMETER_SCALE_Z}};
            // Zero stands for a word that is not in the table, so an entry added there needs a
            // nonzero flag.
            int32_t flag = 0;
            for (const auto& p : kProperties)
                if (std::strcmp(c->scanner->identText, p.word) == 0) flag = p.flag;
            if (flag == 0) {
                ParseError(c, "unknown identifier '%s'", c->scanner->identText);
                return;
            }
            // The flags gather: scale_x, scale_y sets both, and repeating a word changes nothing.
            if (parameter) parameter->flags |= flag;
            c->Next();
        }
    }
    CloseDirective(c);
}

// The largest button the object editor's tool column draws.
constexpr int32_t kMaxButtonSide = 32;

// Reads button(width, height, 2, row, row, ...). The record is built aside and handed to the
// script at the very end, so a line with an error leaves the script's button as it was.
void ParseButtonDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    GPScan& s = *c->scanner;
    // This reads the '(' while line ends are still tokens, so the '(' must stand on the
    // directive's own line; what follows it may spread over several.
    c->Next();
    if (script->kind != SCRIPT_PARAMETRIC_MESH) ParseError(c, "'#button' directive not allowed for this type of script");
    // The rows may span lines.
    s.newlinesAreBlanks = 1;
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    int32_t size[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        if (!ReadInt(c, &size[i])) {
            ParseError(c, "integer constant expected");
            return;
        }
        // A button of no rows may close right after its colour count.
        if (i == 2 && c->Token() == GPScan::RPAREN_SY) break;
        // The third number needs its comma too when rows follow, so the row loop starts directly
        // on a value.
        if (!ExpectComma(c)) return;
    }
    const int32_t width = size[0], height = size[1], colors = size[2];
    // The record is made only for a size the check passed, whatever was
    // reported before: the rows it holds are as many as the height.
    const bool sideGood = width >= 1 && width <= kMaxButtonSide && height >= 1 && height <= kMaxButtonSide;
    const bool colorsGood = colors == 2;
    // A bad size is reported only when the script has no error so far. The rows are read in either
    // case, to reach the closing ')'.
    if (script->errorCount == 0) {
        if (!sideGood) ParseError(c, "width and hieght must be <= 32");
        else if (!colorsGood) ParseError(c, "colors must be 2");
    }
    std::unique_ptr<ScriptButton> record;
    if (sideGood && colorsGood) {
        record = std::make_unique<ScriptButton>();
        record->width = width;
        record->height = height;
        record->colorCount = 2;
        // Rows that the script leaves out stay 0: with a height of 24 and 10 values given, rows 10
        // to 23 are 0.
        record->rows.assign(static_cast<size_t>(height), 0);
    }
    // Rows: at most height of them (at most the largest side when the size
    // was refused), separated by ','.
    const int32_t most = record ? height : kMaxButtonSide;
    // Ends at the ')' or when the allowed number of rows has been read. With a height of 24 a 25th
    // value is not taken, and the comma before it fails the ')' check below.
    for (int32_t row = 0; row < most && c->Token() != GPScan::RPAREN_SY; ++row) {
        if (row > 0 && !ExpectComma(c)) return;
        int32_t value = 0;
        if (!ReadInt(c, &value)) {
            ParseError(c, "integer constant expected");
            return;
        }
        if (record) record->rows[static_cast<size_t>(row)] = value;
    }
    if (!ExpectToken(c, GPScan::RPAREN_SY, "')' expected")) return;
    // The line's end is a token again for the check that nothing follows.
    s.newlinesAreBlanks = 0;
    // The ';' is already the current token here, so the switch above first acts on the token after
    // it, which is where the line's end is expected.
    if (!ExpectSemicolon(c)) return;
    if (script->errorCount == 0 && record) script->button = std::move(record);
}

// Notes the variable's name and nothing more. The variable is usually declared further down, so
// FinishDirectives looks it up once the statements have been read.
void ParseReturnDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    c->Next();
    if (script->kind != SCRIPT_PARAMETRIC_MESH && script->kind != SCRIPT_OBJECT_EXPORT) {
        ParseError(c, "'#return' directive not allowed for this type of script");
        return;
    }
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (c->Token() != GPScan::IDENT_SY) {
        ParseError(c, "identifier expected: return variable");
        return;
    }
    // Points at the scanner's own text, so the messages and the copy into returnVariableName have
    // to come before Next.
    const char* name = c->scanner->identText;
    if (!c->returnVariableName.empty()) {
        ParseError(c, "multiple return directives: '%s'", name);
        return;
    }
    if (name[0] != '$') {
        ParseError(c, "return directive requires user variable ($ident): '%s'", name);
        return;
    }
    c->returnVariableName = name;
    c->Next();
    CloseDirective(c);
}

// One option of a plain or command script's file directive.
struct FileOptions {
    bool input = false;
    // Tells a written "text" from no type word at all. Both leave binary false, but a second type
    // word is refused only after a first one.
    bool typeGiven = false;
    bool binary = false;
    std::string extension, typeText, title;
};

// Takes in one option string; the options may come in any order. The token is passed only when the
// option was accepted.
bool ParseFileOption(ParserContext* c, FileOptions* o)
{
    const std::string option = c->scanner->stringText;
    static const char kExtension[] = "extension:";
    static const char kTitle[] = "title:";
    // The lengths without the terminating zero: 10 for "extension:" and 6 for "title:".
    const size_t extensionWord = sizeof kExtension - 1, titleWord = sizeof kTitle - 1;
    if (option == "input") {
        o->input = true;
    } else if (option == "text" || option == "binary") {
        if (o->typeGiven) {
            ParseError(c, "multiple file type keywords (text, binary)");
            return false;
        }
        o->typeGiven = true;
        o->binary = option == "binary";
    } else if (option.size() >= 12 && option.compare(0, extensionWord, kExtension) == 0 &&
               option.find(':', extensionWord) != std::string::npos) {
        // "extension:" <extension> ':' <type text>; without the second ':'
        // the option is refused below.
        const size_t colon = option.find(':', extensionWord);
        // "extension:.txt:Text files" has its second colon at position 14, so the 4 characters
        // from position 10, ".txt", are cut out. The dot is removed and put back, so "txt" and
        // ".txt" both end as ".txt", and the type text is "Text files".
        std::string extension = option.substr(extensionWord, colon - extensionWord);
        if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
        o->extension = "." + extension;
        o->typeText = option.substr(colon + 1);
    } else if (option.size() >= 7 && option.compare(0, titleWord, kTitle) == 0) {
        // Further colons belong to the title. A bare "title:" has 6 characters, fails the length
        // test of 7 and is refused.
        o->title = option.substr(titleWord);
    } else {
        ParseError(c, "\"input\", \"text\", \"binary\", \"extension:<ext>:<message>\" or \"title:<title>\" expected");
        return false;
    }
    c->Next();
    return true;
}

// Reads file($variable, options). Plain and command scripts take a list of option strings and get
// a record; an exporter takes the single word "text".
void ParseFileDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    c->Next();
    const int32_t kind = script->kind;
    if (kind != SCRIPT_PLAIN && kind != SCRIPT_OBJECT_COMMAND && kind != SCRIPT_OBJECT_EXPORT)
        ParseError(c, "'#file' directive not allowed for this type of script");
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (c->Token() != GPScan::IDENT_SY) {
        ParseError(c, "identifier expected: return variable");
        return;
    }
    const std::string name = c->scanner->identText;
    if (!c->fileVariableName.empty()) {
        ParseError(c, "multiple file directives: '%s'", name.c_str());
        return;
    }
    if (name[0] != '$') {
        ParseError(c, "file directive requires user variable ($ident): '%s'", name.c_str());
        return;
    }
    // Kept for FinishDirectives, and also the sign by which a second #file is recognised.
    c->fileVariableName = name;
    c->Next();
    if (kind == SCRIPT_PLAIN || kind == SCRIPT_OBJECT_COMMAND) {
        FileOptions options;
        while (c->Token() == GPScan::COMMA_SY) {
            c->Next();
            if (!IsString(c)) {
                ParseError(c, "string constant expected");
                return;
            }
            if (!ParseFileOption(c, &options)) return;
        }
        // Tested after the whole list, since "input" may stand anywhere among the options.
        if (!options.input) {
            ParseError(c, "\"input\" parameter required");
            return;
        }
        // Of the two kinds that get a record, FinishDirectives binds the variable for the object
        // command; for a plain script the name is kept in the record alone.
        auto record = std::make_unique<ScriptFileDirective>();
        record->variableName = name;
        record->input = true;
        record->text = !options.binary;
        record->extension = options.extension;
        record->typeText = options.typeText;
        record->title = options.title;
        script->fileDirective = std::move(record);
    } else if (kind == SCRIPT_OBJECT_EXPORT) {
        if (!ExpectComma(c)) return;
        if (!IsString(c)) {
            ParseError(c, "string constant expected");
            return;
        }
        if (!StringIs(c, "text")) {
            ParseError(c, "\"text\" expected");
            return;
        }
        script->exportText = true;
        c->Next();
    } else {
        ParseError(c, "internal error ParseFileDirective #1");
        return;
    }
    CloseDirective(c);
}

// Reads references(element, controller, type, $variable). A wrong script kind is reported, but the
// line is still read on.
void ParseReferencesDirective(ParserContext* c)
{
    ScriptObject* script = c->script;
    // Obsolete: said once per program run, on the console.
    NoteObsoleteReferencesDirective();
    c->Next();
    if (script->kind != SCRIPT_CONTROLLER_EXPRESSION)
        ParseError(c, "'#references' directive not allowed for this type of script");
    if (!ExpectToken(c, GPScan::LPAREN_SY, "'(' expected")) return;
    if (!IsString(c)) {
        ParseError(c, "string expected: element name");
        return;
    }
    const std::string element = c->scanner->stringText;
    c->Next();
    if (!ExpectComma(c)) return;
    if (c->Token() != GPScan::IDENT_SY) {
        ParseError(c, "identifier expected: controller");
        return;
    }
    const std::string controller = c->scanner->identText;
    c->Next();
    if (!ExpectComma(c)) return;
    // An unknown type word is reported and the reading goes on with ST_FLOAT, so the variable
    // after it is still checked.
    int32_t type = ST_FLOAT;
    if (c->Token() == KW_INT) type = ST_INT;
    else if (c->Token() == KW_POINT3) type = ST_FLOAT3;
    else if (c->Token() != KW_FLOAT) ParseError(c, "controller type expected");
    c->Next();
    if (!ExpectComma(c)) return;
    if (c->Token() != GPScan::IDENT_SY) {
        ParseError(c, "identifier expected");
        return;
    }
    if (c->scanner->identText[0] != '$') {
        ParseError(c, "user variable ($ident) expected: '%s'", c->scanner->identText);
        return;
    }
    script->AddInputRecord(element.c_str(), controller.c_str(), type);
    // Unlike #return and #file, which name a variable the script declares, this directive declares
    // its own. It must happen before Next, while identText still holds the name.
    DeclareVariable(c, c->scanner->identText, type);
    c->Next();
    CloseDirective(c);
}

// The variable a directive named, in the global scope and of the type.
SCSymbol* ResolveDirectiveVariable(ParserContext* c, const std::string& name, int32_t type, const char* word)
{
    // A directive that was never given shows up here as a missing name, so calling this function
    // makes the directive compulsory.
    if (name.empty()) {
        ParseError(c, "missing #%s directive", word);
        return nullptr;
    }
    // Only the global scope is searched, so a variable of that name inside a user function does
    // not count. The type must match exactly; nothing is converted.
    SCSymbol* symbol = c->script->globalScope.Find(name.c_str());
    if (!symbol) {
        ParseError(c, "%s variable not declared: '%s'", word, name.c_str());
        return nullptr;
    }
    if (symbol->type != type) {
        ParseError(c, "%s variable '%s' must be type %s", word, name.c_str(), ScriptTypeName(type));
        return nullptr;
    }
    return symbol;
}

void AppendPlugInResult(ParserContext* c, SCSymbol* variable)
{
    // The unique_ptr frees the variable node if making the statement throws. Once the statement
    // exists its destructor deletes the expression, so the pointer is released to avoid a second
    // delete.
    std::unique_ptr<SCExpr> read(new SCVariable(variable));
    auto* statement = new PluginReturnCommand(read.get());
    read.release();
    AppendStatement(c, statement);
}

} // namespace

// Reads one directive and leaves the scanner on the token after its line. The result covers the
// whole script so far: false also when an earlier line had an error.
bool ParseDirective(ParserContext* c)
{
    GPScan& s = *c->scanner;
    // Noted before the scanner moves on, so that the line kept is the one the '#' stands on.
    c->line = s.tokenLine;
    c->script->currentLine = c->line;
    if (s.kind != GPScan::HASH_SY) {
        ParseError(c, "'#'<directive> expected");
        return false;
    }
    // A directive is one line: its end is a token until the directive is read.
    s.newlinesAreBlanks = 0;
    c->Next();
    // The words "return" and "file" are keywords to the scanner and do not arrive as identifiers,
    // so they have branches of their own below instead of table entries.
    if (s.kind == GPScan::IDENT_SY) {
        static const struct {
            const char* word;
            void (*parse)(ParserContext*);
        } kDirectives[] = {{"command", ParseCommandDirective},     {"plugin", ParsePlugInDirective},
                           {"animated", ParseAnimatedDirective},   {"parameter", ParseParameterDirective},
                           {"button", ParseButtonDirective},       {"references", ParseReferencesDirective}};
        void (*parse)(ParserContext*) = nullptr;
        for (const auto& d : kDirectives)
            if (std::strcmp(s.identText, d.word) == 0) parse = d.parse;
        if (parse) parse(c);
        else ParseError(c, "'%s' is not a valid directive", s.identText);
    } else if (s.kind == KW_RETURN) {
        ParseReturnDirective(c);
    } else if (s.kind == KW_FILE) {
        ParseFileDirective(c);
    } else {
        ParseError(c, "unknown '#'<directive>");
    }
    // After an error, leftover tokens are to be expected, so they are reported only when nothing
    // else was. They are skipped up to the line's end in both cases.
    if (s.kind != GPScan::EOL_SY && s.kind != GPScan::EOF_SY) {
        if (c->script->errorCount == 0) ParseError(c, "extra scanner->tokens on directive line");
        while (s.kind != GPScan::EOL_SY && s.kind != GPScan::EOF_SY) c->Next();
    }
    // Set back before the line's end is passed, so the Next below already treats further line ends
    // as blanks and lands on the next real token.
    s.newlinesAreBlanks = 1;
    if (s.kind == GPScan::EOL_SY) c->Next();
    return c->script->errorCount == 0;
}

// Must run after the statements have been read: the variables have to be declared by then, and the
// result statement has to be appended behind the script's own.
void FinishDirectives(ParserContext* c)
{
    ScriptObject* script = c->script;
    switch (script->kind) {
    case SCRIPT_OBJECT_COMMAND:
        // #file is optional for a command, so the variable is looked up only when the directive
        // was given.
        if (!c->fileVariableName.empty())
            script->fileVariable = ResolveDirectiveVariable(c, c->fileVariableName, ST_FILE, "file");
        break;
    case SCRIPT_PARAMETRIC_MESH:
        // A mesh plug-in cannot do without #return, and the variable must be of type ST_SHAPE. On
        // failure no result statement is added.
        if (SCSymbol* shape = ResolveDirectiveVariable(c, c->returnVariableName, ST_SHAPE, "return")) {
            script->returnVariableName = c->returnVariableName;
            AppendPlugInResult(c, shape);
        }
        break;
    case SCRIPT_OBJECT_EXPORT:
        // An exporter needs both #return, with an int variable, and #file. The file variable is
        // looked up only once the return variable has been found good.
        if (SCSymbol* value = ResolveDirectiveVariable(c, c->returnVariableName, ST_INT, "return")) {
            script->returnVariableName = c->returnVariableName;
            AppendPlugInResult(c, value);
            script->fileVariable = ResolveDirectiveVariable(c, c->fileVariableName, ST_FILE, "file");
        }
        break;
    default: break;
    }
}
