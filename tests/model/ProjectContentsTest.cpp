/*
 * Checks how a project takes in, names, renames, selects, removes and imports what it holds:
 * documents of four kinds, materials, textures and sounds. The tests build small projects, act on
 * them and look at the lists, the menu ids and the calls that reached the installed hooks. Those
 * calls are kept as strings and compared as whole lists, so their order matters too. TakeCalls
 * hands the record over and empties it, which is why it is also called just to drop what the
 * preparation recorded. The document logs and the hook objects are static and outlive a test, so
 * SetUp clears the logs and installs the hooks again.
 */
#include "ProjectTestSupport.h"

#include "anim/sound/SoundObject.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/ProjectTexture.h"
#include "platform/Constants.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;

namespace {

// A document of any kind that logs what the project tells it and counts
// its own destruction.
class KindDocument : public PlainDocument {
public:
    KindDocument(int kind, const char* name) : PlainDocument(name), kind(kind) {}
    ~KindDocument() override
    {
        // Recorded under the name held at this moment, so a document renamed before it dies shows
        // up under its new name.
        Destroyed().push_back(name);
        // The list belongs to this document: tests put a new Material in it and leave the freeing
        // to this line.
        FreeMaterialList(materials);
    }
    int GetScreenKind() override { return kind; }
    Material* GetMaterials() override { return materials; }
    Material* FindMaterial(const char* text) override { return FindMaterialByName(materials, text); }
    void RenameObjectReference(Project*, const char* from, const char* to) override
    {
        // Starts with the document that was told, so "street: object box -> crate" shows who heard
        // of the rename as well as what changed.
        Log().push_back(name + ": object " + from + " -> " + to);
    }
    void RenameFigureReference(Project*, const char* from, const char* to) override
    {
        Log().push_back(name + ": figure " + from + " -> " + to);
    }
    void DropDanglingObjectReferences(Project*) override { Log().push_back(name + ": drop objects"); }

    // One log for the documents of all projects, so entries stand in the order in which the
    // documents were told.
    static Strings& Log()
    {
        static Strings log;
        return log;
    }
    // A static list, because the document that adds its name is gone by the time a test reads it.
    static Strings& Destroyed()
    {
        static Strings names;
        return names;
    }

    int kind;
    // Owned, and null at first. Tests set it after the document has joined its project, then call
    // ResolveTextures where its texture names must become textures.
    Material* materials = nullptr;
};

class ProjectContentsTest : public ProjectTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the two installs below come last and stay in force for the
        // test.
        ProjectTest::SetUp();
        KindDocument::Log().clear();
        KindDocument::Destroyed().clear();
        // Static because the hooks are handed their addresses, which must stay good after SetUp
        // returns.
        static RecordingItemMenus menus;
        static RecordingTitle frame;
        theProjectMenuEntries.Install(&menus);
        theProjectFrame.Install(&frame);
    }

    // The item menus and the frame title record too.
    class RecordingItemMenus : public RecordingMenus {
    public:
        // One string per call: kind 0, "object01" and id 3008 give "append 0 object01 3008". Tests
        // compare whole strings, so a change of layout here breaks their expectations.
        bool AppendItemMenuEntry(int kind, const char* text, int32_t id) override
        {
            return Record("append " + std::to_string(kind) + " " + text + " " + std::to_string(id));
        }
        bool RemoveItemMenuEntry(int kind, int32_t id) override
        {
            return Record("remove " + std::to_string(kind) + " " + std::to_string(id));
        }
        bool RenameItemMenuEntry(int kind, const char* text, int32_t id) override
        {
            return Record("rename " + std::to_string(kind) + " " + text + " " + std::to_string(id));
        }
        bool CheckItemMenuEntry(int kind, int32_t id, int32_t, bool on) override
        {
            return Record((on ? "check " : "uncheck ") + std::to_string(kind) + " " + std::to_string(id));
        }
        void RebuildItemMenu(int kind, Project*) override { Record("rebuild " + std::to_string(kind)); }
    };
    class RecordingTitle : public RecordingFrame {
    public:
        void SetFrameTitle(const char* text) override { Record(std::string("title ") + text); }
    };
    void TearDown() override
    {
        // Replaces the responder a test may have set, so that its lambda does not answer dialogs
        // in a later one.
        SetDialogResponder({});
        ProjectTest::TearDown();
    }

    // Follows the next links from first, so the names come in the order the items joined, not in
    // alphabetical order.
    static Strings Names(const NameTree& list)
    {
        Strings names;
        for (NamedItem* item = list.first; item; item = item->next) names.push_back(item->name);
        return names;
    }
    // Gives a new document to the project through the call for its kind; a kind other than object,
    // figure or sequence goes to AddScene. A refusal is reported with EXPECT because ASSERT
    // returns without a value and cannot stand in a function that has to return one. The mark ends
    // up in tag, which ImportObjects goes by.
    static KindDocument* Add(Project* p, int kind, const char* name, uint8_t mark = 0)
    {
        auto* d = new KindDocument(kind, name);
        d->tag = mark;
        bool added = kind == SCREEN_OBJECT ? p->AddObject(d) : kind == SCREEN_FIGURE ? p->AddFigure(d)
                                                            : kind == SCREEN_SEQUENCE ? p->AddSequence(d)
                                                                                      : p->AddScene(d);
        EXPECT_TRUE(added) << name;
        return d;
    }
};

}  // namespace

TEST_F(ProjectContentsTest, NewItemsTakeTheFirstFreeNameAndTheNextMenuId)
{
    Project* p = NewProject("p");
    SetCurrentProject(p);
    // Drops what was recorded while p became current; the comparison below expects the three
    // appends and nothing else.
    TakeCalls();
    auto* one = new Object("object01");
    ASSERT_TRUE(p->AddObject(one));
    ASSERT_TRUE(p->AddObject(new Object("object03")));
    // object01 and object03 are taken, so the gap at object02 is used. The new object still joins
    // at the end of the list: the numbering fills gaps, the list does not.
    Object* made = p->NewObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "object02");
    EXPECT_EQ(Names(p->objects), (Strings{"object01", "object03", "object02"}));
    EXPECT_EQ(made->menuId, 3010);
    EXPECT_EQ(p->currentObject, one);  // the first one added stays current
    EXPECT_EQ(TakeCalls(), (Strings{"append 0 object01 3008", "append 0 object03 3009", "append 0 object02 3010"}));

    // A clashing name changes nothing.
    Object twin("object01");
    // twin is a local, so a refusal must leave its ownership alone. The serial staying at 3 shows
    // that no id is used up either.
    EXPECT_FALSE(p->AddObject(&twin));
    EXPECT_EQ(Names(p->objects), (Strings{"object01", "object03", "object02"}));
    EXPECT_EQ(p->objectMenuSerial, 3);

    // A removed object's id is not given to the next one: ids follow the
    // order the objects were made.
    ASSERT_TRUE(p->RemoveObject(one));
    // RemoveObject only takes the object out of the project; from then on the caller owns it.
    delete one;
    EXPECT_EQ(p->FindObjectByMenuId(3008), nullptr);
    // 3008 to 3010 have been given, so 3011 is next although 3008 is free again.
    EXPECT_EQ(p->NewObject()->menuId, 3011);
    EXPECT_EQ(p->FindObjectByMenuId(3009)->name, "object03");
    EXPECT_EQ(p->NewObject()->menuId, 3012);

    // The kinds count their own ids; a project that is not shown leaves the
    // menus alone.
    Project* q = NewProject("q");
    TakeCalls();
    EXPECT_EQ(Add(q, SCREEN_FIGURE, "walker")->menuId, 4008);
    EXPECT_EQ(Add(q, SCREEN_SEQUENCE, "walk")->menuId, 5008);
    EXPECT_EQ(Add(q, SCREEN_SCENE, "street")->menuId, 6009);
    EXPECT_TRUE(TakeCalls().empty());
    // Without their maker there are no new figures, sequences or scenes.
    EXPECT_EQ(q->NewFigure(), nullptr);
    // Makes a KindDocument for whichever kind is asked. Objects need no such maker: NewObject
    // worked above before one was installed.
    static class : public ProjectDocuments {
        EditableScreen* MakeDocument(int kind, const char* name) override { return new KindDocument(kind, name); }
    } maker;
    theProjectDocuments.Install(&maker);
    // street and walker carry no number, so both kinds start at 01.
    EXPECT_EQ(q->NewScene()->name, "scene01");
    EXPECT_EQ(q->NewFigure()->name, "figure01");
}

TEST_F(ProjectContentsTest, ItemIdsStopAtTheEndOfTheirKindsBlock)
{
    // Object ids run 3008..4000; 4001 is the figure menu's "New".
    Project* p = NewProject("p");
    SetCurrentProject(p);
    std::vector<EditableScreen*> objects;
    // 4000 - 3008 + 1 = 993, so this loop uses up the block and the last object gets id 4000.
    for (int i = 0; i < 993; i++) objects.push_back(p->NewObject());
    ASSERT_NE(objects.back(), nullptr);
    EXPECT_EQ(objects.back()->menuId, kObjectMenuIdLast);
    TakeCalls();
    // One more joins the project but gets no id and no menu entry.
    EditableScreen* extra = p->NewObject();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->menuId, 0);
    EXPECT_TRUE(TakeCalls().empty());
    // Past the block's end the lowest freed ids are taken again, in order.
    for (int i : {700, 500}) {
        // The object at index i holds id 3008 + i, so 3708 is freed first and 3508 second. They
        // are handed out the other way round, which shows that the lowest id wins and not the one
        // freed first.
        ASSERT_TRUE(p->RemoveObject(objects[i]));
        delete objects[i];
    }
    // The base is one below the first id, 3007, so index 500 with id 3508 is base + 501.
    EXPECT_EQ(p->NewObject()->menuId, kObjectMenuIdBase + 501);
    EXPECT_EQ(p->NewObject()->menuId, kObjectMenuIdBase + 701);
    // Both gaps are filled again, so the next object is back to having no id.
    EXPECT_EQ(p->NewObject()->menuId, 0);
}

// Digits at the end of a clashing name are cut off to get the stem, then two-digit numbers are
// tried from 00. box7 has the stem box, and box00 is free; lid finds lid00 taken and becomes
// lid01. 12 leaves no stem, so object takes its place. The digits in 50% are not at the end and
// stay.
TEST_F(ProjectContentsTest, ClashingNamesBecomeTheirStemWithTheFirstFreeNumber)
{
    Project* p = NewProject("p");
    for (const char* taken : {"box", "box7", "12", "lid", "lid00", "50%", ""}) p->AddObject(new Object(taken));
    struct Case {
        const char* name;
        const char* result;
    } cases[] = {
        {"box", "box00"},
        {"box7", "box00"},
        {"12", "object00"},
        {"", "object00"},
        {"lid", "lid01"},
        {"50%", "50%00"},  // user text is not a format
        {"crate", "crate"},
    };
    for (const Case& c : cases) {
        Object loose(c.name);
        // The return value tells whether the name could stay. Only crate is left as it was, so it
        // is the one case that expects true.
        bool wasFree = std::string(c.name) == c.result;
        EXPECT_EQ(p->MakeObjectNameUnique(&loose), wasFree) << c.name;
        EXPECT_EQ(loose.name, c.result) << c.name;
    }
    // An object held under its own name is not a clash.
    auto* held = static_cast<EditableScreen*>(p->objects.Find("box"));
    // Looking up box finds held itself. The loose box in the loop got a new name only because it
    // was a different object from the one in the list.
    EXPECT_TRUE(p->MakeObjectNameUnique(held));
    EXPECT_EQ(held->name, "box");
}

TEST_F(ProjectContentsTest, RenamePassesTheNewNameToEveryReferrer)
{
    Project* p = NewProject("p");
    SetCurrentProject(p);
    KindDocument* box = Add(p, SCREEN_OBJECT, "box");
    Add(p, SCREEN_OBJECT, "lid");
    KindDocument* walker = Add(p, SCREEN_FIGURE, "walker");
    Add(p, SCREEN_SEQUENCE, "walk");
    Add(p, SCREEN_SCENE, "street");
    TakeCalls();

    // lid belongs to another object, so nothing may change: the menu record below has a single
    // rename and the log does not mention lid.
    EXPECT_FALSE(p->RenameObject(box, "lid"));
    EXPECT_TRUE(p->RenameObject(box, "crate"));
    // The object keeps its id, but the lookup has to move: crate finds it and box finds nothing.
    EXPECT_EQ(box->menuId, 3008);
    EXPECT_EQ(p->objects.Find("crate"), box);
    EXPECT_EQ(p->objects.Find("box"), nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"rename 0 crate 3008"}));
    EXPECT_TRUE(p->RenameFigure(walker, "runner"));
    // Read once, after both renames. An object's new name goes to figures and scenes, a figure's
    // to sequences and scenes; the other object, lid, is not told.
    EXPECT_EQ(KindDocument::Log(), (Strings{"walker: object box -> crate", "street: object box -> crate",
                                            "walk: figure walker -> runner", "street: figure walker -> runner"}));
    Object stranger("x");
    // y is free, but the object is not in the project, and that alone is enough for a refusal.
    EXPECT_FALSE(p->RenameObject(&stranger, "y"));
}

TEST_F(ProjectContentsTest, SelectAndRemoveKeepACurrentItem)
{
    Project* p = NewProject("p");
    SetCurrentProject(p);
    KindDocument* a = Add(p, SCREEN_OBJECT, "a");
    KindDocument* b = Add(p, SCREEN_OBJECT, "b");
    KindDocument* c = Add(p, SCREEN_OBJECT, "c");
    TakeCalls();

    // a was added first and so was current. Selecting b moves the check mark from 3008 to 3009,
    // makes b the edited screen and names it in the title.
    p->SelectObject(b);
    EXPECT_EQ(p->currentObject, b);
    EXPECT_EQ(p->editedScreen, b);
    EXPECT_EQ(TakeCalls(), (Strings{"uncheck 0 3008", "check 0 3009", "title Object: b"}));

    ASSERT_TRUE(p->RemoveObject(b));
    EXPECT_EQ(p->currentObject, a);  // the first remaining one
    // a becomes current but is not opened for editing: removing the edited object leaves no edited
    // screen.
    EXPECT_EQ(p->editedScreen, nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"rebuild 0"}));
    // b has left the list before the others are told, so it does not appear here.
    EXPECT_EQ(KindDocument::Log(), (Strings{"a: drop objects", "c: drop objects"}));
    EXPECT_FALSE(p->RemoveObject(b));
    delete b;

    ASSERT_TRUE(p->RemoveObject(a));
    ASSERT_TRUE(p->RemoveObject(c));
    // With the last object gone there is nothing to fall back on.
    EXPECT_EQ(p->currentObject, nullptr);
    EXPECT_EQ(p->objects.first, nullptr);
    delete a;
    delete c;

    // Selecting something the project does not hold only detaches the edited
    // screen.
    KindDocument* d = Add(p, SCREEN_OBJECT, "d");
    p->SelectObject(d);
    Object stranger("x");
    p->SelectObject(&stranger);
    EXPECT_EQ(p->currentObject, d);
    EXPECT_EQ(p->editedScreen, nullptr);
}

TEST_F(ProjectContentsTest, ImportMovesMarkedItemsAndAsksAboutClashes)
{
    Project* target = NewProject("target");
    // Set by hand, so that finding it false after the import shows something.
    target->fresh = true;
    Add(target, SCREEN_OBJECT, "b");
    Add(target, SCREEN_OBJECT, "c");
    Add(target, SCREEN_OBJECT, "d");
    Project* source = NewProject("source");
    // The last argument is the mark. Objects are taken in list order, so the queued answers meet
    // b, c, d and e in turn; a is free and uses up none.
    Add(source, SCREEN_OBJECT, "a", 1);
    Add(source, SCREEN_OBJECT, "b", 1);  // clashes: Yes replaces
    Add(source, SCREEN_OBJECT, "c", 1);  // clashes: No, renamed in the dialog
    Add(source, SCREEN_OBJECT, "d", 1);  // clashes: No, dialog cancelled
    Add(source, SCREEN_OBJECT, "e", 1);  // clashes: No, dialog keeps a taken name
    Add(source, SCREEN_OBJECT, "f", 0);  // not marked
    Add(target, SCREEN_OBJECT, "e");
    Answer(plat::IDYES);
    Answer(plat::IDNO);
    Answer(plat::IDNO);
    Answer(plat::IDNO);
    // Static, so that the lambda can use it without a capture. It is filled by assignment because
    // a static keeps its contents between runs.
    static Strings answers;
    answers = {"c2", "", "a"};
    SetDialogResponder([](const char* templateName, void* subject) {
        EXPECT_STREQ(templateName, "EditObject");
        auto* s = static_cast<DocumentDialogSubject*>(subject);
        std::string name = answers.front();
        answers.erase(answers.begin());
        // An empty answer plays the Cancel button. Both returns are cast to int, since a lambda
        // with a deduced return type needs the same type from each return.
        if (name.empty()) return int(DIALOG_CANCEL);
        s->name = name;
        // The blanks are there to be trimmed: the folder reads back as "parts".
        s->folder = "  parts ";
        return int(DIALOG_OK);
    });

    // a comes over without a question, b in place of the old one and c as c2, which makes 3. The
    // target's own c, d and e keep their places and the newcomers follow them.
    EXPECT_EQ(target->ImportObjects(source), 3);
    EXPECT_EQ(Names(target->objects), (Strings{"c", "d", "e", "a", "b", "c2"}));
    EXPECT_EQ(static_cast<EditableScreen*>(target->objects.Find("c2"))->folder, "parts");
    // The source's object list is used up, marked or not, and what does not move is destroyed. Its
    // e dies under the name a, which the dialog had given it and which the first import had
    // already taken.
    EXPECT_EQ(source->objects.first, nullptr);
    EXPECT_EQ(source->currentObject, nullptr);
    // The old b, the cancelled d, the e that still clashed and the unmarked f.
    EXPECT_EQ(KindDocument::Destroyed(), (Strings{"b", "d", "a", "f"}));
    EXPECT_TRUE(target->modified && target->autosavePending);
    EXPECT_FALSE(target->fresh);
    // One question each for b, c, d and e. ASSERT stops on a wrong count, because the next lines
    // index into the list.
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_NE(Boxes()[0].text.find("Replace existing Object with an imported one with same name?"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("b"), std::string::npos);

    // Marks belong to the project they are set on.
    Add(source, SCREEN_FIGURE, "walker");
    SetCurrentProject(target);
    // The project that is marked here is not the current one; 1 matches the single figure it
    // holds.
    EXPECT_EQ(source->SetFigureMarks(1), 1);
    EXPECT_EQ(static_cast<NamedItem*>(source->figures.first)->tag, 1);
}

TEST_F(ProjectContentsTest, ImportOfGlobalMaterialsCopiesUntilTheFirstNo)
{
    Project* target = NewProject("target");
    target->AddGlobalMaterial(new Material("steel"));
    target->AddGlobalMaterial(new Material("wood"));
    Project* source = NewProject("source");
    for (const char* name : {"glass", "steel", "wood", "stone"}) {
        auto* m = new Material(name);
        m->mark = true;
        // Red makes a copy recognisable: 1 is stored as 255, while a material left as it was made
        // reads 224.
        m->front->SetDiffuseColor(1, 0, 0);
        source->AddGlobalMaterial(m);
    }
    Answer(plat::IDYES);  // steel replaced
    Answer(plat::IDNO);   // wood: the import ends
    // glass is free and steel is replaced, which makes 2. A No ends the whole import instead of
    // asking for another name, so stone stays away although the target has no such name.
    EXPECT_EQ(target->ImportGlobalMaterials(source), 2);
    // wood, glass and the new steel: a replacement does not raise the count.
    EXPECT_EQ(target->CountGlobalMaterials(), 3);
    EXPECT_EQ(source->CountGlobalMaterials(), 4);  // copied, not moved
    EXPECT_EQ(FindMaterialByName(target->globalMaterials, "steel")->front->diffuseColor.r, 255);
    EXPECT_EQ(FindMaterialByName(target->globalMaterials, "wood")->front->diffuseColor.r, 224);
    EXPECT_EQ(FindMaterialByName(target->globalMaterials, "stone"), nullptr);
    // Same name, different addresses: each project can free its own list without touching the
    // other's.
    EXPECT_NE(FindMaterialByName(target->globalMaterials, "glass"),
              FindMaterialByName(source->globalMaterials, "glass"));
    EXPECT_TRUE(target->modified);
}

TEST_F(ProjectContentsTest, EveryProjectStartsWithTheChecksTexture)
{
    Project* p = NewProject("p");
    EXPECT_EQ(Names(p->textures), (Strings{"CHECKS"}));
    EXPECT_EQ(p->textureCount, 1);
    TBBitmap24* image = p->FindTexture("CHECKS")->GetImage(0);
    ASSERT_NE(image, nullptr);
    // ASSERT, because the loop below works out addresses from these sizes and would read outside a
    // smaller image.
    ASSERT_EQ(image->width, 64);
    ASSERT_EQ(image->height, 64);
    ASSERT_EQ(image->bitsPerPixel, 24);
    struct Case {
        // The expected pixels fit squares of four by four. Where column / 4 + row / 4 is odd the
        // pixel is white, as at 4,0 (1 + 0) and 59,63 (14 + 15); where it is even the pixel is
        // coloured, as at 5,4 (1 + 1). The colour goes from red at the top left to green at the
        // bottom right.
        int column, row;
        uint8_t b, g, r;
    } cases[] = {
        {4, 0, 255, 255, 255}, {0, 4, 255, 255, 255}, {0, 0, 0, 0, 252},
        {5, 4, 0, 20, 236},    {63, 63, 0, 252, 0},     {59, 63, 255, 255, 255},
    };
    for (const Case& c : cases) {
        // Three bytes per pixel, in the order blue, green, red: column 5 starts at byte 15 of its
        // row.
        const uint8_t* pixel = image->Row(c.row) + 3 * c.column;
        EXPECT_EQ(pixel[0], c.b) << c.column << "," << c.row;
        EXPECT_EQ(pixel[1], c.g) << c.column << "," << c.row;
        EXPECT_EQ(pixel[2], c.r) << c.column << "," << c.row;
    }
}

// A renamed texture stays the texture of every material that used it, on
// either surface, global or a document's; the old name is free afterwards.
TEST_F(ProjectContentsTest, RenamingATextureKeepsItOnEveryMaterial)
{
    Project* p = NewProject("p");
    auto* marble = new ProjectTexture(std::make_unique<TextureObject>("marble", std::make_unique<TBBitmap24>(2, 2)));
    ASSERT_TRUE(p->AddTexture(marble));
    auto* tiles = new Material("tiles");
    // Sets only the name; ResolveTextures below turns names into texture pointers.
    tiles->front->SetTextureName(CHANNEL_SPECULAR, "marble");
    // The back has properties of its own, so a rename that walked only the fronts would leave it
    // behind.
    tiles->back = std::make_unique<MaterialProperties>();
    tiles->back->SetTextureName(CHANNEL_DIFFUSE, "marble");
    p->AddGlobalMaterial(tiles);
    KindDocument* box = Add(p, SCREEN_OBJECT, "box");
    box->materials = new Material("floor");
    box->materials->front->SetTextureName(CHANNEL_DIFFUSE, "marble");
    // A second texture on the same surface, which must come through the rename untouched.
    box->materials->front->SetTextureName(CHANNEL_AMBIENT, "CHECKS");
    p->ResolveTextures();

    ASSERT_TRUE(p->RenameTexture(marble, "stone"));
    // Fetched after the rename, so the checks compare with what marble holds now.
    TextureObject* stone = marble->texture.get();
    EXPECT_EQ(tiles->front->GetTexture(CHANNEL_SPECULAR), stone);
    EXPECT_EQ(tiles->back->GetTexture(CHANNEL_DIFFUSE), stone);
    EXPECT_EQ(box->materials->front->GetTexture(CHANNEL_DIFFUSE), stone);
    // A channel keeps name and pointer separately, and both must follow. With the old name left in
    // place, the next resolve would look for a texture that is gone.
    EXPECT_EQ(box->materials->front->GetTextureChannel(CHANNEL_DIFFUSE)->textureName, "stone");
    EXPECT_EQ(box->materials->front->GetTextureChannel(CHANNEL_AMBIENT)->textureName, "CHECKS");
    EXPECT_EQ(p->textures.Find("marble"), nullptr);
    EXPECT_FALSE(p->RenameTexture(marble, "CHECKS")) << "a taken name is refused";
}

TEST_F(ProjectContentsTest, TexturesResolveOnAddAndRemove)
{
    Project* p = NewProject("p");
    auto* tiles = new Material("tiles");
    tiles->front->SetTextureName(CHANNEL_DIFFUSE, "CHECKS");
    // There is no marble yet. The name waits on the channel, and AddTexture further down fills in
    // the pointer without the test resolving again.
    tiles->front->SetTextureName(CHANNEL_SPECULAR, "marble");
    p->AddGlobalMaterial(tiles);
    KindDocument* box = Add(p, SCREEN_OBJECT, "box");
    box->materials = new Material("floor");
    box->materials->front->SetTextureName(CHANNEL_DIFFUSE, "CHECKS");
    p->ResolveTextures();
    auto* checks = static_cast<ProjectTexture*>(p->textures.Find("CHECKS"));
    EXPECT_EQ(tiles->front->GetTexture(CHANNEL_DIFFUSE), checks->texture.get());
    // tiles uses CHECKS too, but is a global material and not counted here.
    // CountMaterialsUsingTexture below takes in both and gives 2.
    EXPECT_EQ(p->CountTextureUses(checks->texture.get()), 1);  // documents only
    // Cleared first because the count below has a side effect: it raises this flag again.
    tiles->sampleOutOfDate = false;
    EXPECT_EQ(p->CountMaterialsUsingTexture(checks->texture.get()), 2);
    EXPECT_TRUE(tiles->sampleOutOfDate);

    auto* marble = new ProjectTexture(std::make_unique<TextureObject>("marble", std::make_unique<TBBitmap24>(2, 2)));
    ASSERT_TRUE(p->AddTexture(marble));
    EXPECT_EQ(tiles->front->GetTexture(CHANNEL_SPECULAR), marble->texture.get());
    EXPECT_EQ(p->textureCount, 2);

    // The materials have to let go of the texture here, or their pointers would dangle once it is
    // deleted below.
    ASSERT_TRUE(p->RemoveTexture(checks));
    EXPECT_EQ(tiles->front->GetTexture(CHANNEL_DIFFUSE), nullptr);
    EXPECT_EQ(box->materials->front->GetTexture(CHANNEL_DIFFUSE), nullptr);
    EXPECT_EQ(p->textureCount, 1);
    EXPECT_FALSE(p->RemoveTexture(checks));
    delete checks;

    // A marked texture of another project comes over; a clash answered No
    // is dropped.
    Project* source = NewProject("source");
    static_cast<ProjectTexture*>(source->textures.Find("CHECKS"))->mark = true;
    // Made without a bitmap; the clash is about the name alone.
    auto* other = new ProjectTexture(std::make_unique<TextureObject>("marble", nullptr));
    other->mark = true;
    source->AddTexture(other);
    Answer(plat::IDNO);
    // p lost its CHECKS above, so the source's comes in without a question and the one No goes to
    // marble. p keeps its own marble, the very same object, and the source is left with no
    // textures.
    EXPECT_EQ(p->ImportTextures(source), 1);
    EXPECT_EQ(Names(p->textures), (Strings{"marble", "CHECKS"}));
    EXPECT_EQ(static_cast<ProjectTexture*>(p->textures.Find("marble")), marble);
    EXPECT_EQ(source->textureCount, 0);
}

TEST_F(ProjectContentsTest, SoundFormatChangesRebuildTheScenesOnlyWhenItDiffers)
{
    // Static because a member function of a local class cannot use the automatic variables around
    // it. It is reset because a static keeps its value if the test runs again in the same process.
    static int rebuilt;
    rebuilt = 0;
    static class : public ProjectDocuments {
        void RebuildSceneSoundTrack(EditableScreen*) override { rebuilt++; }
    } scenes;
    theProjectDocuments.Install(&scenes);
    Project* p = NewProject("p");
    Add(p, SCREEN_SCENE, "one");
    Add(p, SCREEN_SCENE, "two");

    auto* silent = new SoundObject("silent");
    ASSERT_TRUE(p->AddSound(silent));
    EXPECT_EQ(p->channels, 0);  // nothing loaded yet
    // 16-bit mono at 8000 Hz, opened on the silent player to read its format.
    auto* drum = new SoundObject("drum");
    ASSERT_TRUE(drum->SetFileName((std::string(KX_TEST_DATA_DIR) + "/sound/tone.wav").c_str()));
    // Closed before it is added, yet the project still gets 8000 Hz and one channel from it.
    drum->Close();
    ASSERT_TRUE(p->AddSound(drum));
    EXPECT_EQ(p->soundCount, 2);
    EXPECT_EQ(p->sampleRate, 8000);
    EXPECT_EQ(p->channels, 1);
    // One rebuild for each of the two scenes.
    EXPECT_EQ(rebuilt, 2);

    // The values the drum brought, so nothing is rebuilt. This also shows that its 16 bits were
    // taken over.
    p->SetSoundSpec(16, 1, 8000);
    EXPECT_EQ(rebuilt, 2);
    // One differing value is enough: two more rebuilds make 4.
    p->SetSoundSpec(8, 1, 8000);
    EXPECT_EQ(rebuilt, 4);
    EXPECT_EQ(p->bitsPerSample, 8);
}

TEST_F(ProjectContentsTest, EditedScreenMaterialsAndMarks)
{
    Project* p = NewProject("p");
    KindDocument* box = Add(p, SCREEN_OBJECT, "box");
    // This paint and the global one are two materials that share just their name.
    box->materials = new Material("paint");
    p->AddGlobalMaterial(new Material("paint"));
    p->AddGlobalMaterial(new Material("rust"));

    p->SetEditedScreen(box);
    // A global material is flagged when the edited screen has one of the same name: paint is, rust
    // is not. Leaving the screen clears the flag.
    EXPECT_TRUE(p->globalMaterials->inModel);
    EXPECT_FALSE(p->globalMaterials->next->inModel);
    p->SetEditedScreen(nullptr);
    EXPECT_FALSE(p->globalMaterials->inModel);

    // No screen is being edited by now, so the mode picks the document: box is the current object
    // because it was the first one added. There is no figure, hence the -1 results.
    EXPECT_EQ(p->FindEditedScreenMaterialIndex(box->materials, EDITOR_OBJECT), 0);
    EXPECT_EQ(p->FindEditedScreenMaterialIndex(box->materials, EDITOR_FIGURE), -1);
    EXPECT_EQ(p->AddEditedScreenMaterial(std::make_unique<Material>("x"), EDITOR_FIGURE), -1);

    // Set beforehand to show that marking also clears marks on the global list.
    p->globalMaterials->mark = true;
    // Returns 1 although two materials end up marked, the box's paint and the default one.
    EXPECT_EQ(p->SetMaterialMarks(true), 1);
    EXPECT_TRUE(box->materials->mark);
    EXPECT_FALSE(p->globalMaterials->mark);
    EXPECT_TRUE(theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT)->mark);
    // The default materials are not part of p, so a mark left on them would outlast this test's
    // project.
    p->SetMaterialMarks(false);
}

TEST_F(ProjectContentsTest, NoticesReachTheDocumentsThatHoldReferences)
{
    static class : public ProjectDocuments {
        // Writes the document, the notice number, then the subject and the first string where
        // given. The last string is left out, so a rename shows its old name only. The fixed
        // result 2 makes a told document recognisable in a sum.
        int TellDocument(EditableScreen* d, int notice, EditableScreen* subject, const char* a, const char*) override
        {
            std::string call = d->name + " " + std::to_string(notice);
            if (subject) call += " " + subject->name;
            if (a) call += " " + std::string(a);
            Record(call);
            return 2;
        }
    } documents;
    theProjectDocuments.Install(&documents);
    Project* p = NewProject("p");
    KindDocument* box = Add(p, SCREEN_OBJECT, "box");
    KindDocument* walker = Add(p, SCREEN_FIGURE, "walker");
    Add(p, SCREEN_SEQUENCE, "walk");
    Add(p, SCREEN_SCENE, "street");
    TakeCalls();

    p->ResolveElementTargets();
    p->UpdateIKChains();
    p->RenameBoneReferences(walker, "arm", "limb");
    p->RenameMorphTargetReferences(box, "smile", "grin");
    int changes = walker->changeCounter;
    // The figure adds 1 and the scene the 2 that TellDocument returned. The figure gets no notice
    // for this; its raised changeCounter is what shows it was reached.
    EXPECT_EQ(p->MorphTargetsChanged(box, "grin"), 1 + 2);
    EXPECT_EQ(walker->changeCounter, changes + 1);
    // The scene hears every notice from 0 to 4, the figure 1 and 3, the sequence only 1, and the
    // object none.
    EXPECT_EQ(TakeCalls(), (Strings{"street 0", "walker 1", "walk 1", "street 1", "street 2 walker arm",
                                    "walker 3 box smile", "street 3 box smile", "street 4 box grin"}));
}
