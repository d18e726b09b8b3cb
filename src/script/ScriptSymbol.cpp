/*
 * Holds the storage and the name lookup behind script variables, constants, functions and struct
 * members. A symbol keeps a scalar in `value` and an array in a heap block whose size is charged
 * to the script's arrayBytes. Symbols hang in a binary tree ordered by name, which resets,
 * releases or clears references in all of them at once. Calls are compiled through NewCallExpr,
 * where a refused call becomes a constant zero. A user function reuses one set of locals for every
 * call, so BeginFrame and EndFrame must be paired, and Release has to come before the Reset that
 * starts the next run.
 */
#include "script/ScriptSymbol.h"

#include "script/ScriptCommands.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <cstdlib>
#include <new>

namespace {

// Byte-wise comparison as unsigned bytes, the shorter name lower.
int CompareSymbolNames(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

SCExpr* IntZeroConstant() { return SCConst::MakeInt(0); }

// Deletes the expressions of a null-terminated list and nulls each slot, so a second pass finds
// nothing to delete. The array of pointers itself is not freed.
void DeleteCallArguments(SCExpr** arguments)
{
    if (!arguments) return;
    for (SCExpr** a = arguments; *a; ++a) {
        delete *a;
        *a = nullptr;
    }
}

// The refusal of a call: the zero that stands for it is made first, so the
// callee and arguments are freed only once nothing can fail any more.
SCExpr* RefusedCall(SCExpr* callee, SCExpr** arguments)
{
    SCExpr* zero = IntZeroConstant();
    delete callee;
    DeleteCallArguments(arguments);
    return zero;
}

} // namespace

// --- SCSymbol -----------------------------------------------------------------------

SCSymbol::SCSymbol(const char* name, int32_t type) : name(ScriptDupString(name ? name : "")), type(type) {}

// The strings go before the block, because their pointers are stored in it. The destructor has no
// script and leaves arrayBytes alone; the bytes are given back by FreeBlock, which Release calls
// with the script.
SCSymbol::~SCSymbol()
{
    FreeStringsToCapacity();
    std::free(elements);
    ScriptFreeString(name);
}

// The fallback for symbols that cannot be called. Like the overrides, it takes over the callee and
// the arguments even when it refuses, so the caller must not delete them afterwards.
SCExpr* SCSymbol::NewCallExpr(ScriptObject* script, SCExpr*, SCExpr* callee, SCExpr** arguments)
{
    ScriptInternalError(script, "NewCallExpr() called on non-function");
    return RefusedCall(callee, arguments);
}

void SCSymbol::FreeStringsToCapacity()
{
    // Strings past the count stay in the block (growing within the capacity
    // shows them again), so every string up to the capacity is the block's.
    if (type != ST_STRING || !elements) return;
    for (int32_t i = 0; i < capacity; ++i) {
        ScriptFreeString(static_cast<char*>(LoadStoredPointer(ElementAt(i))));
        StorePointer(ElementAt(i), nullptr);
    }
}

// Gives back the whole capacity, not just the count, because the capacity is what SetArraySize
// charged. With no block nothing is subtracted, so a repeated call is harmless.
void SCSymbol::FreeBlock(ScriptObject* script)
{
    FreeStringsToCapacity();
    if (elements && script) script->arrayBytes -= uint64_t(capacity) * uint64_t(elementSize);
    std::free(elements);
    elements = nullptr;
    count = capacity = 0;
}

// Turns a scalar symbol into an array once; a second declaration is an error and changes nothing.
// A negative size is reported and replaced by 1 so that compiling can go on. No elements are
// allocated here: Reset does that from declaredSize at the start of each run or call.
void SCSymbol::DeclareArray(ScriptObject* script, int32_t size)
{
    if (isArray) {
        ScriptError(script, "cannot redefine initial array size for '%s'", name);
        return;
    }
    if (size < 0) {
        ScriptError(script, "array size '%d' must be >= zero for '%s'", size, name);
        size = 1;
    }
    declaredSize = size;
    FreeBlock(script);
    isArray = true;
    elementSize = ScriptStorageSize(type);
    // Every element has room for at least the payload word its value carries.
    if (elementSize < 4) elementSize = 4;
}

// Sets the count and reallocates only when n exceeds the capacity. A refused size leaves the old
// block, count and capacity as they were. New blocks are zero-filled, so added elements start as
// zero or null.
bool SCSymbol::SetArraySize(ScriptObject* script, int32_t n)
{
    if (!isArray) {
        ScriptInternalError(script, "SCSymbol::SetArraySize() called on non-array '%s'", name);
        return false;
    }
    if (n < 0) {
        ScriptError(script, "array size '%d' must not be negative for '%s'", n, name);
        return false;
    }
    // Size zero is the one shrink that frees the block; others keep it for later growth.
    if (n == 0) {
        FreeBlock(script);
        return true;
    }
    if (n > capacity) {
        const uint64_t bytes = uint64_t(n) * uint64_t(elementSize);
        const uint64_t used = script ? script->arrayBytes : 0;
        const uint64_t old = uint64_t(capacity) * uint64_t(elementSize);
        // The first limit is for this array alone, the second for all arrays of the script. The
        // old block is about to be replaced, so it is taken out of the sum: with 1000 bytes used,
        // growing an array of 4-byte elements from 100 to 200 tests 1000 - 400 + 800 = 1400.
        if (bytes > kScriptMaxArrayBytes || used - old + bytes > kScriptMaxTotalArrayBytes) {
            ScriptError(script, "array size '%d' is too large for '%s'", n, name);
            return false;
        }
        if (script) script->ChargeBytes(bytes);
        uint8_t* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n), static_cast<size_t>(elementSize)));
        if (!block) {
            ScriptError(script, "out of memory for array '%s'", name);
            return false;
        }
        // String pointers move to the new block by plain copy, so the kept strings must not be
        // freed along with the old one.
        if (elements) std::memcpy(block, elements, static_cast<size_t>(count) * static_cast<size_t>(elementSize));
        // Strings past the count in the old block have no place in the new
        // one: free them with the block.
        if (type == ST_STRING)
            for (int32_t i = count; i < capacity; ++i)
                ScriptFreeString(static_cast<char*>(LoadStoredPointer(ElementAt(i))));
        std::free(elements);
        elements = block;
        if (script) script->arrayBytes = used - old + bytes;
        count = capacity = n;
        return true;
    }
    // arrayBytes stays unchanged here, since the charge follows the capacity and not the count.
    count = n;
    return true;
}

// Appends one element and returns its index, or -1 on failure. The value must already have the
// element type; unlike SetValue, nothing is converted.
int32_t SCSymbol::Push(ScriptObject* script, const ScriptValue& v)
{
    if (!isArray) {
        ScriptInternalError(script, "SCSymbol::Push() called on non-array '%s'", name);
        return -1;
    }
    if (v.type != type) {
        ScriptInternalError(script, "SCSymbol::Push() called with wrong type value '%s'", name);
        return -1;
    }
    if (static_cast<uint32_t>(count) >= static_cast<uint32_t>(capacity)) {
        const int32_t old = count;
        // Grows by a third plus 4, so an empty array can grow too: the capacity goes 0, 4, 9, 16
        // when pushing one by one. The 64-bit arithmetic keeps the product from overflowing before
        // the range test.
        const int64_t grown = int64_t(count) * 4 / 3 + 4;
        if (grown > INT32_MAX) {
            ScriptError(script, "array size '%d' is too large for '%s'", count, name);
            return -1;
        }
        if (!SetArraySize(script, static_cast<int32_t>(grown))) return -1;
        // SetArraySize has set the count to the full new capacity; put it back so the value lands
        // right after the last real element.
        count = old;
    }
    // A string left past the count by a shrink gives way to the new one.
    if (type == ST_STRING) ScriptFreeString(static_cast<char*>(LoadStoredPointer(ElementAt(count))));
    CopyElementPayload(ElementAt(count), type, v.payload);
    return count++;
}

// Takes off the last element and returns the new count, which is also the index the element had.
// The capacity stays, and a popped string's slot keeps its pointer until a Push replaces it or the
// block is freed.
int32_t SCSymbol::Pop(ScriptObject* script, ScriptValue* v)
{
    if (!isArray) {
        ScriptInternalError(script, "SCSymbol::Pop() called on non-array '%s'", name);
        return -1;
    }
    if (count == 0) {
        ScriptError(script, "SCSymbol::Pop() called with empty array '%s'", name);
        return -1;
    }
    --count;
    CopyElementPayload(v->payload, type, ElementAt(count));
    v->type = type;
    return count;
}

// Gives the symbol its starting state: a scalar becomes zero, an array gets a fresh zero-filled
// block of its declared size. The scalar path overwrites a string pointer without freeing it, so
// Release must have run first.
void SCSymbol::Reset(ScriptObject* script)
{
    if (!isArray) {
        // Release has freed the string of the previous run or call.
        std::memset(value, 0, sizeof value);
        return;
    }
    FreeBlock(script);
    SetArraySize(script, declaredSize);
}

// Frees what the symbol owns at the end of a run or call. Pointers are nulled as they are freed,
// so releasing twice does no harm. Scalars other than strings keep their value until Reset.
void SCSymbol::Release(ScriptObject* script)
{
    if (type == ST_STRING && !isArray) {
        ScriptFreeString(static_cast<char*>(LoadStoredPointer(value)));
        StorePointer(value, nullptr);
    }
    if (isArray) FreeBlock(script);
}

// Nulls the places that hold `item` and returns how many there were. Types that are not clearable
// handles are skipped, as their bits could match the pointer by chance.
int32_t SCSymbol::ClearReferences(ScriptObject*, const void* item)
{
    if (!IsClearableHandleType(type)) return 0;
    int32_t cleared = 0;
    if (!isArray) {
        if (LoadStoredPointer(value) == item) {
            std::memset(value, 0, sizeof value);
            cleared = 1;
        }
        return cleared;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (LoadStoredPointer(ElementAt(i)) == item) {
            StorePointer(ElementAt(i), nullptr);
            ++cleared;
        }
    }
    return cleared;
}

// Stores a value, converting only between int and float. Any other mismatch returns false and
// leaves the old value in place, so the caller has to report it.
bool SCSymbol::SetValue(const ScriptValue& v)
{
    if (v.type == type) {
        if (type == ST_STRING) {
            ScriptFreeString(static_cast<char*>(LoadStoredPointer(value)));
            StorePointer(value, ScriptDupString(v.String()));
        } else {
            std::memcpy(value, v.payload, sizeof value);
        }
        return true;
    }
    if (type == ST_INT && v.type == ST_FLOAT) {
        value[0] = static_cast<uint32_t>(ScriptFloatToInt(v.Float()));
        return true;
    }
    if (type == ST_FLOAT && v.type == ST_INT) {
        // The float's bits are copied into the word: int 3 is stored as the bit pattern of 3.0f.
        const float f = static_cast<float>(v.Int());
        std::memcpy(value, &f, sizeof f);
        return true;
    }
    return false;
}

// --- Kinds --------------------------------------------------------------------------

SCConstSymbol::SCConstSymbol(const char* name, const ScriptValue& constant) : SCSymbol(name, constant.type)
{
    std::memcpy(value, constant.payload, sizeof value);
}

SCExpr* SCConstSymbol::NewCallExpr(ScriptObject*, SCExpr*, SCExpr* callee, SCExpr** arguments)
{
    return RefusedCall(callee, arguments);
}

SCInternalSymbol::SCInternalSymbol(const char* name, int32_t resultType, const ParamSpec* parameters,
                                   const InternalFunctionOps* ops, int32_t index)
    : SCSymbol(name, ST_INTERNAL_FUNCTION), resultType(resultType), parameters(parameters), ops(ops), index(index)
{
}

// The checker runs first and may both refuse the call and change `chosen`, which is how one name
// can lead to different operations depending on its arguments. Without a checker the symbol's own
// index is used.
SCExpr* SCInternalSymbol::NewCallExpr(ScriptObject* script, SCExpr*, SCExpr* callee, SCExpr** arguments)
{
    int32_t chosen = index;
    if (ops && ops->checker && !ops->checker(script, arguments, &chosen)) return RefusedCall(callee, arguments);
    if (!ops || !ops->creator) {
        ScriptInternalError(script, "NewCallExpr() called on non-function");
        return RefusedCall(callee, arguments);
    }
    // A call node that fails to build gives the callee back.
    return ops->creator(callee, 0, arguments, chosen);
}

SCExpr* SCMemberData::NewCallExpr(ScriptObject* script, SCExpr* object, SCExpr* callee, SCExpr** arguments)
{
    if (!invokeFun) {
        ScriptInternalError(script, "SCMemberData::NewCallExpr() called with NULL invokeFun");
        return RefusedCall(callee, arguments);
    }
    // A call node that fails to build gives the callee back.
    return new SCCallMemberFunction(script, object, callee, resultType, arguments, index, invokeFun, typeFun);
}

SCStruct::~SCStruct()
{
    for (size_t i = members.size(); i-- > 0;) delete members[i];
}

// A linear search in the order of adding. AddMember does not test for duplicates, so with two
// equal names the first one added is found.
SCMemberData* SCStruct::FindMember(const char* memberName) const
{
    for (SCMemberData* m : members)
        if (CompareSymbolNames(m->name, memberName) == 0) return m;
    return nullptr;
}

// Adds a member that lives in the struct's own data. Its index is its byte offset, the sum of the
// sizes before it: after a first member of 4 bytes the next gets 4. Types other than string, int
// and float take no room, so the following member gets the same offset. Changing the order of
// adding changes the layout.
SCMemberData* SCStruct::AddMember(const char* memberName, int32_t memberType)
{
    members.reserve(members.size() + 1); // the push below then cannot lose the member
    auto* m = new SCMemberData(memberName, memberType);
    m->index = dataSize;
    const bool stored = memberType == ST_STRING || memberType == ST_INT || memberType == ST_FLOAT;
    m->storageSize = stored ? ScriptStorageSize(memberType) : 0;
    dataSize += m->storageSize;
    members.push_back(m);
    return m;
}

// Adds a member reached through functions. Here memberIndex is a number for those functions and
// not an offset, and dataSize does not grow.
SCMemberData* SCStruct::AddMember(const char* memberName, int32_t memberType, int32_t memberIndex,
                                  MemberAssignFun assignFun, MemberEvalFun evalFun)
{
    members.reserve(members.size() + 1); // the push below then cannot lose the member
    auto* m = new SCMemberData(memberName, memberType);
    m->index = memberIndex;
    m->usesFunInterface = true;
    m->assignFun = assignFun;
    m->evalFun = evalFun;
    members.push_back(m);
    return m;
}

// Returns the position in `members`, which is unrelated to memberIndex, the number handed on to
// invokeFun. The parameter list is kept by pointer and must outlive the struct.
int32_t SCStruct::AddMemberFunction(const char* memberName, int32_t resultType, int32_t memberIndex,
                                    const ParamSpec* parameters, MemberInvokeFun invokeFun)
{
    members.reserve(members.size() + 1); // the push below then cannot lose the member
    auto* m = new SCMemberData(memberName, ST_INTERNAL_FUNCTION);
    m->resultType = resultType;
    m->index = memberIndex;
    m->parameters = parameters;
    m->invokeFun = invokeFun;
    m->usesFunInterface = true;
    members.push_back(m);
    return static_cast<int32_t>(members.size()) - 1;
}

// --- SymbolTree ---------------------------------------------------------------------

SymbolTree::~SymbolTree() { DeleteSymbolTree(root); }

// Must compare exactly as Insert does, otherwise the walk turns the wrong way and misses names
// that are present.
SCSymbol* SymbolTree::Find(const char* name) const
{
    SCSymbol* s = root;
    while (s) {
        const int c = CompareSymbolNames(name, s->name);
        if (c == 0) return s;
        s = c < 0 ? s->left : s->right;
    }
    return nullptr;
}

// Adds the symbol as a leaf, without balancing. On a duplicate name it returns false and the tree
// does not take the symbol, which stays with the caller. After success the tree deletes it.
bool SymbolTree::Insert(SCSymbol* symbol)
{
    SCSymbol** link = &root;
    while (*link) {
        const int c = CompareSymbolNames(symbol->name, (*link)->name);
        if (c == 0) return false;
        link = c < 0 ? &(*link)->left : &(*link)->right;
    }
    symbol->left = symbol->right = nullptr;
    *link = symbol;
    return true;
}

void SymbolTree::ResetAll(ScriptObject* script)
{
    ForEach([script](SCSymbol* s) { s->Reset(script); });
}

void SymbolTree::ReleaseAll(ScriptObject* script)
{
    ForEach([script](SCSymbol* s) { s->Release(script); });
}

int32_t SymbolTree::ClearReferences(ScriptObject* script, const void* item)
{
    int32_t n = 0;
    ForEach([&](SCSymbol* s) { n += s->ClearReferences(script, item); });
    return n;
}

void DeleteSymbolTree(SCSymbol* root)
{
    // Right subtree, left subtree, then the node, without recursion.
    std::vector<SCSymbol*> stack;
    // Names inserted in sorted order make the tree one long chain, which recursion would follow to
    // its full depth. `order` lists each node before its children, so deleting from the back
    // removes children first.
    std::vector<SCSymbol*> order;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        SCSymbol* s = stack.back();
        stack.pop_back();
        order.push_back(s);
        if (s->right) stack.push_back(s->right);
        if (s->left) stack.push_back(s->left);
    }
    for (size_t i = order.size(); i-- > 0;) delete order[i];
}

// --- SCUserFunctionSymbol -----------------------------------------------------------

SCUserFunctionSymbol::SCUserFunctionSymbol(const char* name, int32_t resultType)
    : SCSymbol(name, ST_USER_FUNCTION), resultType(resultType)
{
    // A void function has no result variable, so resultVariable must be tested before use.
    // Otherwise the result is a local like the rest, which the scope owns, resets and saves across
    // nested calls.
    if (resultType == ST_VOID) return;
    std::string resultName = std::string("%result%") + (name ? name : "");
    resultVariable = new SCSymbol(resultName.c_str(), resultType);
    localScope.Insert(resultVariable);
}

SCUserFunctionSymbol::~SCUserFunctionSymbol()
{
    if (parameters)
        for (ParamSpec* p = parameters; p->name; ++p) ScriptFreeString(const_cast<char*>(p->name));
    delete[] parameters;
    DeleteCommandList(body);
}

// Copies a list that ends at the first null name. The names are duplicated because the destructor
// frees them, and the extra entry is the terminator its loop stops at.
void SCUserFunctionSymbol::SetParameters(const ParamSpec* list)
{
    size_t n = 0;
    while (list && list[n].name) ++n;
    parameters = new ParamSpec[n + 1];
    for (size_t i = 0; i < n; ++i) {
        parameters[i] = list[i];
        parameters[i].name = ScriptDupString(list[i].name);
    }
}

// Starts a call. The outermost call uses the locals directly; a nested one first moves the
// caller's storage onto savedFrames, so that the reset below cannot free the caller's arrays.
// Saved arrays stay charged in arrayBytes, as they are still allocated.
void SCUserFunctionSymbol::BeginFrame(ScriptObject* script)
{
    if (activeCalls++ > 0) {
        // The list is built once and fixes the order in which locals are saved and restored, so no
        // local may be added after the first nested call.
        if (locals.empty()) localScope.ForEach([this](SCSymbol* s) { locals.push_back(s); });
        for (SCSymbol* s : locals) {
            SavedStorage saved;
            std::memcpy(saved.value, s->value, sizeof saved.value);
            saved.count = s->count;
            saved.capacity = s->capacity;
            saved.elements = s->elements;
            savedFrames.push_back(saved);
            // The storage now belongs to the saved frame.
            std::memset(s->value, 0, sizeof s->value);
            s->count = s->capacity = 0;
            s->elements = nullptr;
        }
    }
    localScope.ResetAll(script);
}

// Ends a call by releasing its locals and, if it was nested, moving the caller's storage back. The
// result must be read before this, since a string result is freed here and a nested one is
// overwritten.
void SCUserFunctionSymbol::EndFrame(ScriptObject* script)
{
    localScope.ReleaseAll(script);
    if (activeCalls == 0) return;
    if (--activeCalls == 0 || savedFrames.size() < locals.size()) return;
    // Each nested call has saved one entry per local, and the newest group lies at the end. With 3
    // locals and three calls active there are 6 entries, so the innermost call restores from entry
    // 3 onwards and leaves 3.
    const size_t base = savedFrames.size() - locals.size();
    for (size_t i = 0; i < locals.size(); ++i) {
        SCSymbol* s = locals[i];
        const SavedStorage& saved = savedFrames[base + i];
        std::memcpy(s->value, saved.value, sizeof s->value);
        s->count = saved.count;
        s->capacity = saved.capacity;
        s->elements = saved.elements;
    }
    savedFrames.resize(base);
}

// Unwinds calls that were cut off before their EndFrame. Going through EndFrame brings each saved
// frame back into the locals, so its strings and arrays are freed too. The last release covers the
// case of no active call.
void SCUserFunctionSymbol::AbandonFrames(ScriptObject* script)
{
    while (activeCalls > 0) EndFrame(script);
    localScope.ReleaseAll(script);
}
