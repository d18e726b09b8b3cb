// Values, conversions, symbols, scopes and arrays.
#include "ScriptTrees.h"

#include "draw/Material.h"

namespace {

// The floats fill the components from index 0 upwards. Nothing checks that their number suits the
// type, so the caller must pass as many as the type holds.
ScriptValue Value(int32_t type, std::initializer_list<float> floats)
{
    ScriptValue v;
    v.type = type;
    int i = 0;
    for (float f : floats) v.SetFloat(f, i++);
    return v;
}

ScriptValue IntValue(int32_t i)
{
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(i);
    return v;
}

} // namespace

TEST_F(ScriptTest, SetValueConvertsBetweenIntAndFloatOnly)
{
    // Conversion to int cuts toward zero, so 2.9 gives 2 and -2.9 gives -2, and NaN gives
    // INT32_MIN. A float3 does not fit a float and is refused.
    struct Case {
        int32_t symbolType;
        ScriptValue value;
        bool stored;
        int32_t intWord; // the symbol's word 0 read as int, or as float * 1000
    } cases[] = {
        {ST_INT, Value(ST_FLOAT, {2.9f}), true, 2},
        {ST_INT, Value(ST_FLOAT, {-2.9f}), true, -2},
        {ST_FLOAT, IntValue(7), true, 7000},
        {ST_FLOAT, Value(ST_FLOAT3, {1, 2, 3}), false, 5500},
        {ST_INT, Value(ST_FLOAT, {std::nanf("")}), true, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCSymbol s("$s", c.symbolType);
        // A float symbol starts at 5.5, so a refused store can be told from one that wrote
        // something: the refused row expects 5500, the old value times 1000.
        if (c.symbolType == ST_FLOAT) {
            const float before = 5.5f;
            std::memcpy(s.value, &before, sizeof before);
        }
        EXPECT_EQ(s.SetValue(c.value), c.stored);
        const int32_t got = c.symbolType == ST_INT ? IntOf(&s) : static_cast<int32_t>(FloatOf(&s) * 1000);
        EXPECT_EQ(got, c.intWord) << ScriptTypeName(c.value.type) << " into " << ScriptTypeName(c.symbolType);
    }
}

TEST_F(ScriptTest, AStringAssignedThroughAnAddressMovesIntoTheStorage)
{
    SCSymbol* s = Global("$s", ST_STRING);
    ScriptValue v;
    v.type = ST_STRING;
    v.SetPointer(ScriptDupString("moved"));
    // Kept to show below that the storage holds this very block and not a copy of it.
    char* text = v.String();
    SCAddress{s->value, ST_STRING}.Assign(&script, &v);
    // The assignment takes the string out of the value, which leaves the storage as its only
    // owner. If both kept the pointer, it would be freed twice.
    EXPECT_EQ(v.String(), nullptr);
    v.Release(); // frees nothing
    EXPECT_EQ(LoadStoredPointer(s->value), text);
    EXPECT_STREQ(text, "moved");
    // A second assignment frees the first string; the run's end frees the
    // second (LeakSanitizer watches both).
    ScriptValue w;
    w.type = ST_STRING;
    w.SetPointer(ScriptDupString("second"));
    SCAddress{s->value, ST_STRING}.Assign(&script, &w);
    s->Release(&script);
    EXPECT_EQ(LoadStoredPointer(s->value), nullptr);
}

TEST_F(ScriptTest, ConversionsWrapTheOtherNumericTypeAndRefuseTheRest)
{
    SCExpr* i = IntC(3);
    SCExpr* toFloat = ConvertToFloat(&script, i);
    // A conversion is a new node around the old one, so the caller must go on with the returned
    // expression and not with the one passed in.
    EXPECT_NE(toFloat, i);
    EXPECT_EQ(toFloat->type, ST_FLOAT);
    ScriptValue v;
    toFloat->Eval(&script, &v);
    EXPECT_EQ(v.Float(), 3.0f);
    SCExpr* toInt = ConvertToInt(&script, FloatC(-2.5f));
    EXPECT_EQ(toInt->type, ST_INT);
    toInt->Eval(&script, &v);
    // Cut toward zero, as in an assignment: -2.5 gives -2, not -3.
    EXPECT_EQ(v.Int(), -2);
    EXPECT_EQ(ConvertToInt(&script, toInt), toInt); // an int stays as it is
    EXPECT_EQ(script.errorCount, 0);
    SCExpr* s = StrC("x");
    // A refused conversion counts an error but still returns the expression it was given, so the
    // caller has a node to carry on with and to delete.
    EXPECT_EQ(ConvertToInt(&script, s), s);
    EXPECT_EQ(ConvertToFloat(&script, s), s);
    EXPECT_EQ(script.errorCount, 2);
    const std::string console = Console();
    EXPECT_NE(console.find("can't convert expression to int"), std::string::npos);
    EXPECT_NE(console.find("can't convert expression to float"), std::string::npos);
    // The two constants inside the wrappers are not deleted separately, as they go with the node
    // around them. The string was never wrapped and needs its own delete.
    delete toFloat;
    delete toInt;
    delete s;
}

TEST_F(ScriptTest, HandleAndIdTypesCopyTheirPayloadEverywhere)
{
    // Figures, sequences and scenes are assignable; float4x4 and handle
    // elements push and pop whole; zero-size types still get a word each.
    for (int32_t type : {ST_FILE, ST_SCANNER, ST_FLOAT4X4, ST_PROJECT, ST_FIGURE, ST_SEQUENCE, ST_SCENE, ST_TEXTURE,
                         ST_MESHDATA, ST_TRIDATA, ST_SPLINE, ST_IMAGE}) {
        // The type number makes each name unique in the global scope. The declared size of 0 makes
        // the symbol an array that starts empty.
        SCSymbol* a = Global((std::string("$a") + std::to_string(type)).c_str(), type, 0);
        a->Reset(&script);
        ScriptValue v;
        v.type = type;
        // Every word gets a different value, so a copy that stops early or mixes up the words
        // shows in the comparison.
        for (int i = 0; i < 16; ++i) v.payload[i] = 0x1000u + static_cast<uint32_t>(i);
        ASSERT_EQ(a->Push(&script, v), 0) << type;
        ASSERT_EQ(a->Push(&script, v), 1) << type;
        ScriptValue out;
        out.LoadFrom(SCAddress{a->ElementAt(1), type});
        // A float4x4 has 64 bytes and so 16 words to compare. Where the storage size is below 4,
        // one word is still compared.
        const int words = std::max(1, ScriptStorageSize(type) / 4);
        for (int i = 0; i < words; ++i) EXPECT_EQ(out.payload[i], 0x1000u + static_cast<uint32_t>(i)) << type;
        // The scalar storage in value is separate from the elements, so this checks the assignment
        // path as well as Push.
        SCAddress{a->value, type}.Assign(&script, &v); // no internal error
        EXPECT_EQ(a->value[0], 0x1000u) << type;
        a->Release(&script);
    }
    EXPECT_EQ(script.errorCount, 0) << Console();
}

TEST_F(ScriptTest, ArraysTakeTheirDeclaredSizeAtTheResetAndGrowByAThirdPlusFour)
{
    SCSymbol* a = Global("$a", ST_INT, 3);
    // Declaring an array only notes its size. Until a reset there are no elements, so ElementAt
    // must not be used before it.
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->elements, nullptr);
    script.globalScope.ResetAll(&script);
    ASSERT_EQ(a->count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*static_cast<int32_t*>(a->ElementAt(i)), 0);
    // Push answers the index of the new element, which is the count before the push.
    EXPECT_EQ(a->Push(&script, IntValue(9)), 3);
    // The block was full at 3, so it grew by 3 / 3 + 4 = 5 to a capacity of 8.
    EXPECT_EQ(a->capacity, 8);
    // A thousand pushes keep every value in order.
    SCSymbol* b = Global("$b", ST_INT, 0);
    b->Reset(&script);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b->Push(&script, IntValue(i)), i);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(*static_cast<int32_t*>(b->ElementAt(i)), i);
    // Pop on an empty array and push of the wrong type change nothing.
    SCSymbol* e = Global("$empty", ST_INT, 0);
    e->Reset(&script);
    // 42 stands for what the caller had before: a failed Pop must leave it as it is and answer -1.
    ScriptValue v = IntValue(42);
    EXPECT_EQ(e->Pop(&script, &v), -1);
    EXPECT_EQ(v.Int(), 42);
    EXPECT_EQ(e->Push(&script, Value(ST_FLOAT, {1.5f})), -1);
    EXPECT_EQ(e->count, 0);
    const std::string console = Console();
    EXPECT_NE(console.find("SCSymbol::Pop() called with empty array '$empty'"), std::string::npos);
    EXPECT_NE(console.find("internal error on line 0: SCSymbol::Push() called with wrong type value '$empty'"),
              std::string::npos);
    // One error comes from the empty Pop and one from the Push of a float into an int array.
    EXPECT_EQ(script.errorCount, 2);
    script.globalScope.ReleaseAll(&script);
}

TEST_F(ScriptTest, StringArraysFreeEveryStringUpToTheCapacity)
{
    SCSymbol* a = Global("$s", ST_STRING, 0);
    a->Reset(&script);
    ScriptValue v;
    v.type = ST_STRING;
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        v.SetPointer(ScriptDupString(text));
        a->Push(&script, v);
        // The value gives up its own string after each push, and the element is still readable
        // later. So Push makes a copy, unlike an assignment through an SCAddress, which moves the
        // string.
        v.Release();
    }
    // Shrinking keeps the strings past the count; growing within the
    // capacity shows them again.
    ASSERT_TRUE(a->SetArraySize(&script, 2));
    ASSERT_TRUE(a->SetArraySize(&script, 5));
    EXPECT_STREQ(static_cast<char*>(LoadStoredPointer(a->ElementAt(4))), "e");
    // Released while shrunk: the strings past the count go too.
    a->SetArraySize(&script, 2);
    a->Release(&script);
    for (const char* text : {"a", "b", "c", "d", "e"}) {
        v.SetPointer(ScriptDupString(text));
        a->Push(&script, v);
        v.Release();
    }
    // Shrink, then grow past the capacity (a new block), push over a left
    // string, reset and release: LeakSanitizer sees every string freed.
    a->SetArraySize(&script, 1);
    a->SetArraySize(&script, 40);
    a->SetArraySize(&script, 1);
    v.SetPointer(ScriptDupString("f"));
    a->Push(&script, v);
    v.Release();
    a->Reset(&script);
    // Growing to 3 and back to 0 leaves unused slots within the capacity, so the next push lands
    // on a slot that exists but holds no string.
    a->SetArraySize(&script, 3);
    a->SetArraySize(&script, 0);
    v.SetPointer(ScriptDupString("g"));
    a->Push(&script, v);
    v.Release();
    a->Release(&script);
    EXPECT_EQ(script.errorCount, 0);
}

TEST_F(ScriptTest, ArraySizesAreComputedInSixtyFourBitsAndCapped)
{
    // 67,108,864 float4x4 elements would wrap to 0 bytes in 32 bits.
    SCSymbol* m = Global("$m", ST_FLOAT4X4, 67108864);
    script.globalScope.ResetAll(&script);
    // An array that is refused stays empty instead of getting a smaller size, and the reset goes
    // on after counting one error.
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->elements, nullptr);
    EXPECT_EQ(script.errorCount, 1);
    EXPECT_NE(Console().find("array size '67108864' is too large for '$m'"), std::string::npos);
    // So is the total of a script's arrays.
    SCSymbol* a = Global("$a", ST_FLOAT4X4, 0);
    SCSymbol* b = Global("$b", ST_FLOAT4X4, 0);
    // A float4x4 takes 64 bytes, so n elements bring one array exactly to the limit for a single
    // array, which is still accepted.
    const int32_t n = static_cast<int32_t>(kScriptMaxArrayBytes / 64);
    a->isArray = b->isArray = true;
    EXPECT_TRUE(a->SetArraySize(&script, n));
    EXPECT_TRUE(b->SetArraySize(&script, n));
    SCSymbol* c = Global("$c", ST_FLOAT4X4, 0);
    EXPECT_TRUE(c->SetArraySize(&script, n));
    SCSymbol* d = Global("$d", ST_FLOAT4X4, 0);
    EXPECT_TRUE(d->SetArraySize(&script, n));
    SCSymbol* e = Global("$e", ST_FLOAT4X4, 0);
    // Four arrays at the single-array limit were accepted, and now one element of 64 bytes is too
    // much. The total for a script therefore ends at four full arrays.
    EXPECT_FALSE(e->SetArraySize(&script, 1));
    script.globalScope.ReleaseAll(&script);
    // The running total must come back to 0, or a script that runs repeatedly would use up its
    // allowance with arrays long released.
    EXPECT_EQ(script.arrayBytes, 0u);
}

TEST_F(ScriptTest, ClearReferencesNullsScalarsAndElements)
{
    // Only the addresses of these two matter; they stand in for objects and are never read through
    // the handles.
    int item = 0, other = 0;
    SCSymbol* o = Global("$o", ST_OBJECT);
    SCSymbol* list = Global("$list", ST_OBJECT, 3);
    SCSymbol* n = Global("$n", ST_INT);
    // The list has no elements to store into until the reset gives it its three.
    list->Reset(&script);
    StorePointer(o->value, &item);
    StorePointer(list->ElementAt(0), &item);
    StorePointer(list->ElementAt(1), &other);
    StorePointer(list->ElementAt(2), &item);
    StorePointer(n->value, &item); // an int that looks alike stays
    // The count covers scalars and elements alike: $o and the list elements 0 and 2 make 3.
    // Element 1 points at the other item and is left alone.
    EXPECT_EQ(script.globalScope.ClearReferences(&script, &item), 3);
    EXPECT_EQ(LoadStoredPointer(o->value), nullptr);
    EXPECT_EQ(LoadStoredPointer(list->ElementAt(0)), nullptr);
    EXPECT_EQ(LoadStoredPointer(list->ElementAt(1)), &other);
    EXPECT_EQ(LoadStoredPointer(list->ElementAt(2)), nullptr);
    // A stored pointer may spread over two words, and either of them alone could be zero, so both
    // are checked together.
    EXPECT_NE(n->value[0] | n->value[1], 0u);
    // ForgetObject also reaches the locals of the script's functions.
    SCUserFunctionSymbol* f = Function("$f", ST_VOID);
    SCSymbol* local = Local(f, "$local", ST_MATERIAL);
    StorePointer(local->value, &item);
    // The globals were already cleared above, so only the function's local is left to count.
    EXPECT_EQ(script.ForgetObject(&item), 1);
    EXPECT_EQ(LoadStoredPointer(local->value), nullptr);
    list->Release(&script);
}

TEST_F(ScriptTest, TreesKeepOneSymbolPerNameAndFunctionsTheirResultVariable)
{
    SymbolTree tree;
    auto* first = new SCSymbol("$x", ST_INT);
    ASSERT_TRUE(tree.Insert(first));
    // Names that begin alike, such as $, $x and $xa, must stay apart, so the order has to compare
    // whole names.
    for (const char* name : {"$b", "$z", "$xa", "$"}) ASSERT_TRUE(tree.Insert(new SCSymbol(name, ST_INT)));
    // This symbol lives on the stack: a refused Insert must not take ownership, or the tree would
    // delete it later.
    SCSymbol second("$x", ST_FLOAT);
    EXPECT_FALSE(tree.Insert(&second));
    EXPECT_EQ(tree.Find("$x"), first);
    for (const char* name : {"$b", "$z", "$xa", "$"}) EXPECT_STREQ(tree.Find(name)->name, name);
    EXPECT_EQ(tree.Find("$y"), nullptr);

    SCUserFunctionSymbol none("$v", ST_VOID);
    EXPECT_EQ(none.resultVariable, nullptr);
    EXPECT_EQ(none.localScope.root, nullptr);
    SCUserFunctionSymbol withResult("$i", ST_INT);
    ASSERT_NE(withResult.resultVariable, nullptr);
    // A function with a result gets a hidden local for it, named from %result% and the function's
    // own name. A void function has none, and its local scope starts empty.
    EXPECT_EQ(withResult.localScope.Find("%result%$i"), withResult.resultVariable);
    EXPECT_EQ(withResult.resultVariable->type, ST_INT);
}

TEST_F(ScriptTest, TypeNamesAndSizes)
{
    // A type without a name may still have a size: 14 and 21 are listed here and yet are expected
    // below to take 64 and 4 bytes.
    for (int32_t t : {2, 5, 14, 21, 22, 23, 25, 27, 30, 31, 33, 34, -1}) EXPECT_STREQ(ScriptTypeName(t), "<<unknown>>");
    EXPECT_STREQ(ScriptTypeName(11), "float2");
    EXPECT_STREQ(ScriptTypeName(12), "float3");
    for (int32_t t = 0; t < 40; ++t) {
        const bool four = t == 8 || t == 9 || t == 10 || (t >= 15 && t <= 21) || t == 24 || t == 26;
        const int32_t expected = four ? 4 : t == 11 ? 8 : t == 12 ? 12 : t == 13 ? 16 : t == 14 ? 64 : 0;
        EXPECT_EQ(ScriptTypeSize(t), expected) << t;
    }
}

TEST_F(ScriptTest, AHandleToAnEndedItemReadsAsNullWhereverItIsKept)
{
    auto* material = new Material;
    ScriptValue held;
    held.SetHandle(ST_MATERIAL, material);
    EXPECT_EQ(held.Handle(), material);
    // Kept in a function's local and in an array element.
    SCUserFunctionSymbol* f = Function("$f", ST_VOID);
    SCSymbol* local = Local(f, "$m", ST_MATERIAL);
    SCAddress{local->value, ST_MATERIAL}.Assign(&script, &held);
    SCSymbol* list = Global("$list", ST_MATERIAL, 2);
    list->Reset(&script);
    SCAddress{list->ElementAt(1), ST_MATERIAL}.Assign(&script, &held);
    // Compares an expression with null as a script's == would. Each call is given a freshly built
    // node, since the comparison built around it lasts only for that call.
    auto isNull = [&](SCExpr* e) {
        SCEQ compare(e, [] {
            ScriptValue null;
            null.type = ST_NULL;
            return new SCConst(null);
        }());
        ScriptValue v;
        compare.Eval(&script, &v);
        return v.Int() == 1;
    };
    EXPECT_FALSE(isNull(V(local)));
    EXPECT_FALSE(isNull(At(list, IntC(1))));
    // None of the kept handles is touched here. The value, the local and the array element must
    // all read as null because the item itself has ended.
    delete material;
    EXPECT_EQ(held.Handle(), nullptr);
    EXPECT_TRUE(isNull(V(local)));
    EXPECT_TRUE(isNull(At(list, IntC(1))));
    ScriptValue loaded;
    loaded.LoadFrom(SCAddress{list->ElementAt(1), ST_MATERIAL});
    // Loading a handle whose item has ended does not revive it: the copy is null as well.
    EXPECT_EQ(loaded.Handle(), nullptr);
    // A new item at any address answers only to handles made for it.
    auto* next = new Material;
    ScriptValue fresh;
    fresh.SetHandle(ST_MATERIAL, next);
    EXPECT_EQ(fresh.Handle(), next);
    // The allocator may give the new item the address of the old one, so comparing addresses alone
    // would make the old handle point at the wrong material.
    EXPECT_EQ(held.Handle(), nullptr);
    delete next;
    list->Release(&script);
}

TEST_F(ScriptTest, NamesInOrderMakeOneLongBranchThatWalksAndGoesWithoutRecursion)
{
    // Declared in name order, every symbol hangs right of the one before:
    // the branch is linked as Insert would link it, without its search.
    auto* tree = new SymbolTree;
    char name[16];
    SCSymbol* last = nullptr;
    for (int i = 0; i < 300000; ++i) {
        // Six digits with leading zeros make the name order the same as the counting order, which
        // is what allows each symbol to be linked to the right of the last.
        std::snprintf(name, sizeof name, "$v%06d", i);
        auto* s = new SCSymbol(name, ST_STRING);
        // Going through Insert would walk the whole branch for each symbol, about 45 billion steps
        // for 300,000 names.
        if (last) last->right = s;
        else tree->root = s;
        last = s;
    }
    ASSERT_TRUE(tree->Insert(new SCSymbol("$w", ST_STRING))); // at the end of the branch
    tree->ResetAll(&script);
    int seen = 0;
    // A walk that called itself for each right child would go 300,001 calls deep here and could
    // run out of stack; the same holds for the release and the delete below.
    tree->ForEach([&](SCSymbol*) { ++seen; });
    EXPECT_EQ(seen, 300001);
    tree->ReleaseAll(&script);
    delete tree;
}
