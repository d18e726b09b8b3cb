/*
 * Tests a project as a member of the list of open projects: how it is named and numbered, which
 * settings it starts with, how it becomes current, what takes over when it closes and whether its
 * memory is given back. Menus, frame and editors are hooks that record strings, which TakeCalls
 * hands over and clears. The live grid and the shown editor are global state: SetCurrentProject
 * stores them in the project that is left, then loads those of the one that is entered. The two
 * memory tests at the end run in child processes.
 */
#include "ProjectTestSupport.h"

#include "foundation/Animatable.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "platform/System.h"
#include "support/MeshFixtures.h"
#include "support/ResidentSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using Strings = std::vector<std::string>;

TEST_F(ProjectTest, UntitledProjectsTakeTheSmallestFreeNumber)
{
    Project* first = NewUntitledProject();
    Project* second = NewUntitledProject();
    EXPECT_EQ(first->name, "<<Unnamed-1>>");
    EXPECT_EQ(second->name, "<<Unnamed-2>>");
    EXPECT_TRUE(first->fresh);
    EXPECT_EQ(CurrentProject, nullptr);  // listed, not shown

    Project* third = NewUntitledProject();
    CloseProject(second);
    // 2 became free when second was closed, so it is used before 4. The new project still goes
    // behind third, as the order check below shows.
    EXPECT_EQ(NewUntitledProject()->name, "<<Unnamed-2>>");
    EXPECT_EQ(third->name, "<<Unnamed-3>>");

    // A project given no name takes a free one, but is not fresh.
    Project* loose = NewProject(nullptr);
    EXPECT_EQ(loose->name, "<<Unnamed-4>>");
    EXPECT_FALSE(loose->fresh);
    EXPECT_EQ(FindProjectByName("<<Unnamed-4>>"), loose);
    // The search tells capital letters from small ones.
    EXPECT_EQ(FindProjectByName("<<unnamed-4>>"), nullptr);

    Strings order;
    for (Project* p = OpenProjects.first; p; p = p->next) order.push_back(p->name);
    EXPECT_EQ(order, (Strings{"<<Unnamed-1>>", "<<Unnamed-3>>", "<<Unnamed-2>>", "<<Unnamed-4>>"}));
}

TEST_F(ProjectTest, EachProjectKeepsItsOwnWindowMenuIdNumberAndAutosaveName)
{
    // Goes into the autosave name with four digits, followed by the project's number in four:
    // session 7 and number 1 give 0007 and 0001.
    ProjectSettings.sessionNumber = 7;
    Project* a = NewProject("a");
    Project* b = NewProject("b");
    CloseProject(a);
    // The next project takes the next id, whatever was closed in between.
    Project* c = NewProject("c");
    EXPECT_EQ(b->windowMenuId, 1004);
    EXPECT_EQ(c->windowMenuId, 1005);
    // The number goes on counting over the closed project just as the menu id does, so two
    // autosave names of one session do not meet.
    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(c->number, 2);
    EXPECT_EQ(b->autosaveName, "_autosave00070001.vqm");
    EXPECT_EQ(c->autosaveName, "_autosave00070002.vqm");
    EXPECT_EQ(TakeCalls(), (Strings{"add a 1003", "add b 1004", "remove 1003", "add c 1005"}));

    // The name follows the path, whichever separators it uses.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\work\\robot.vqm", "robot"},
        {"/home/me/scene.v2.vqm", "scene.v2"},
        {"plain", "plain"},
    };
    // The directories go, and from the rest only the last extension: scene.v2.vqm keeps its inner
    // dot.
    for (const Case& k : cases) {
        // Raised again in each round, because SetPath clears it.
        c->fresh = true;
        c->SetPath(k.path);
        EXPECT_EQ(c->path, k.path);
        EXPECT_EQ(c->name, k.name);
        EXPECT_FALSE(c->fresh);
        EXPECT_EQ(TakeCalls(), (Strings{"rename " + std::string(k.name) + " 1005"}));
    }
}

TEST_F(ProjectTest, NewProjectFieldsAndTheirSetters)
{
    // A new project copies these when it is made, so they have to be set before NewProject.
    ProjectSettings.frameRate = 24;
    ProjectSettings.limitPlayback = false;
    Project* p = NewProject("p");
    EXPECT_EQ(p->frameRate, 24);
    EXPECT_FALSE(p->limitPlayback);
    EXPECT_EQ(p->editorMode, EDITOR_OBJECT);
    EXPECT_EQ(p->film.width, 400);
    EXPECT_EQ(p->film.height, 300);
    EXPECT_EQ(p->film.aspectX / p->film.aspectY, 4.0f / 3.0f);
    EXPECT_TRUE(p->film.locked);
    EXPECT_EQ(p->typeface, "Arial");
    EXPECT_EQ(p->fontSize, 100);
    EXPECT_TRUE(p->lighting.useDefaults);

    // The rate is held within 1 to 60: 0 and -5 become 1, 75 becomes 60. The first pair names its
    // type so that the braces after it need not.
    for (auto [rate, stored] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {60, 60}, {75, 60}, {25, 25}}) {
        p->SetFrameRate(rate);
        EXPECT_EQ(p->frameRate, stored) << rate;
    }
    p->SetDefaultFontName("Verdana");
    EXPECT_EQ(p->typeface, "Verdana");

    // Each kind's ids in the order they are given, from the first.
    EXPECT_EQ(p->NextMenuId(SCREEN_OBJECT), 3008);
    EXPECT_EQ(p->NextMenuId(SCREEN_OBJECT), 3009);
    EXPECT_EQ(p->NextMenuId(SCREEN_FIGURE), 4008);
    EXPECT_EQ(p->NextMenuId(SCREEN_SEQUENCE), 5008);
    EXPECT_EQ(p->NextMenuId(SCREEN_SCENE), 6009);
    // A kind without a block of ids gets 0.
    EXPECT_EQ(p->NextMenuId(9), 0);

    // Changes end the fresh state and ask for an autosave; saving clears both
    // flags on the project and on every document.
    p->fresh = true;
    p->SetModified(true);
    EXPECT_TRUE(p->modified && p->autosavePending);
    EXPECT_FALSE(p->fresh);
    auto* doc = new PlainDocument("box");
    // Put in by hand instead of through AddObject, which takes two steps: Insert into the name
    // tree, then appending to the chain that starts at first. Lists are walked along that chain,
    // so a document missing from it would be passed over.
    p->objects.Insert(doc);
    AppendToItemChain(p->objects.first, static_cast<NamedItem*>(doc));
    auto* scene = new PlainDocument("stage");
    p->scenes.Insert(scene);
    AppendToItemChain(p->scenes.first, static_cast<NamedItem*>(scene));
    // One document in objects and one in scenes, so the clearing has to reach more than one list.
    doc->modified = scene->modified = true;
    p->ClearModified();
    EXPECT_FALSE(doc->modified || scene->modified || p->modified || p->autosavePending);
}

TEST_F(ProjectTest, TexturePlacementMovesFromComponentToComponent)
{
    // Static so that the local class below can use it, and cleared because it outlives the test.
    static Strings marks;
    marks.clear();
    static class : public ProjectDocuments {
        void SetTexturePlacementMark(Animatable* c, bool on) override
        {
            marks.push_back(std::string(on ? "mark " : "unmark ") + c->GetName());
        }
    } documents;
    theProjectDocuments.Install(&documents);
    struct Part : Animatable {
        using Animatable::Animatable;
        const char* GetClassName() override { return "Part"; }
        const char* GetKindName() override { return "part"; }
        Animatable* Clone() override { return nullptr; }
        void Draw(Draw3D*, int, int) override {}
    } a, b;
    a.SetName("a");
    b.SetName("b");
    Project* p = NewProject("p");
    p->SetTexturePlacementComponent(&a);
    p->SetTexturePlacementComponent(&b);
    // Null only takes the mark off b. It also leaves p without a pointer to a and b, which are
    // locals and end with this test.
    p->SetTexturePlacementComponent(nullptr);
    // The old component loses its mark before the new one gets it, so two are not marked at once.
    EXPECT_EQ(marks, (Strings{"mark a", "unmark a", "mark b", "unmark b"}));
    EXPECT_EQ(p->texturePlacementComponent, nullptr);
}

// Each project keeps the grid and the editor it was shown with while another
// one is current.
TEST_F(ProjectTest, SwitchingKeepsEachProjectsGridAndEditor)
{
    Project* a = NewProject("a");
    Project* b = NewProject("b");
    // Only b has a global material named clay. That decides which clay the default materials give
    // while each project is current.
    AddMaterialToList(b->globalMaterials, new Material("clay"));
    TakeCalls();

    SetCurrentProject(a);
    EXPECT_EQ(CurrentProject, a);
    EXPECT_EQ(TakeCalls(), (Strings{"check 1003", "menus a", "frame a"}));  // no editor shown yet
    // Changed on the program's side, as happens while a is shown. a itself receives these values
    // only when the switch to b stores them.
    ShownMode() = EDITOR_FIGURE;
    ProgramGridSettings = {2.0f, 20.0f, 30.0f, false};

    SetCurrentProject(b);
    EXPECT_EQ(TakeCalls(), (Strings{"uncheck 1003", "check 1004", "menus b", "frame b", "editor 1 forced"}));
    EXPECT_EQ(theDefaultMaterials->GetCurrentClay(), theDefaultMaterials->GetMaterial(MATERIAL_USER_CLAY));
    EXPECT_EQ(a->editorMode, EDITOR_FIGURE);
    EXPECT_EQ(a->objectGridSpacing, 2.0f);
    EXPECT_FALSE(a->gridAuto);
    EXPECT_EQ(ProgramGridSettings.objectSpacing, 10.0f);  // b's own
    EXPECT_TRUE(ProgramGridSettings.autoSpacing);
    ShownMode() = EDITOR_SCENE;
    // Has to end up in b and must not leak into a, whose stored scene spacing is still 20.
    ProgramGridSettings.sceneSpacing = 99.0f;

    SetCurrentProject(a);
    EXPECT_EQ(ShownMode(), EDITOR_FIGURE);
    EXPECT_EQ(theDefaultMaterials->GetCurrentClay(), theDefaultMaterials->GetMaterial(MATERIAL_MODELING_CLAY));
    EXPECT_EQ(ProgramGridSettings.objectSpacing, 2.0f);
    EXPECT_EQ(ProgramGridSettings.sceneSpacing, 20.0f);
    EXPECT_EQ(ProgramGridSettings.thirdSpacing, 30.0f);
    EXPECT_FALSE(ProgramGridSettings.autoSpacing);
    EXPECT_EQ(b->sceneGridSpacing, 99.0f);
    EXPECT_EQ(b->editorMode, EDITOR_SCENE);

    TakeCalls();
    SetCurrentProject(a);  // already current
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ProjectTest, ClosingChangesTheCurrentProjectOnlyWhenItWasCurrent)
{
    // When the current project closes, the one before it in the list takes over, or the one after
    // it if there is none before: closing p1 gives p0, closing p2 gives p1, closing p0 gives p1.
    // Closing another project leaves the current one as it is.
    struct Case {
        const char* name;
        int count;        // projects p0, p1, ... in list order
        int current;      // -1: none
        int closed;
        int nowCurrent;   // -1: none
    } cases[] = {
        {"the only one", 1, 0, 0, -1},
        {"current second of three", 3, 1, 1, 0},
        {"current first of three", 3, 0, 0, 1},
        {"current last of three", 3, 2, 2, 1},
        {"first while the last is current", 3, 2, 0, 2},
        {"second while the first is current", 3, 0, 1, 0},
        {"second while none is current", 3, -1, 1, -1},
    };
    for (const Case& c : cases) {
        std::vector<Project*> p;
        for (int i = 0; i < c.count; i++) p.push_back(NewProject(("p" + std::to_string(i)).c_str()));
        if (c.current >= 0) SetCurrentProject(p[c.current]);
        // Read now, because the project is gone once it has been closed.
        int32_t closedId = p[c.closed]->windowMenuId;
        TakeCalls();
        CloseProject(p[c.closed]);
        EXPECT_EQ(CurrentProject, c.nowCurrent >= 0 ? p[c.nowCurrent] : nullptr) << c.name;
        Strings calls = TakeCalls();
        // The window menu loses its entry last, after any switch to another project.
        EXPECT_EQ(calls.back(), "remove " + std::to_string(closedId)) << c.name;
        bool switched = std::find(calls.begin(), calls.end(), "reset editors") != calls.end();
        EXPECT_EQ(switched, c.current == c.closed) << c.name;
        if (c.current == c.closed && c.nowCurrent < 0) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), "frame none"), calls.end()) << c.name;
        }
        // Each case needs an empty project list and the recording hooks in place.
        Reset();
        InstallHooks();
    }

    // Nothing to close, or a project that is not listed: nothing happens.
    CloseProject(nullptr);
    Project loose;
    // A local, so a close that deleted it without finding it in the list would free stack memory.
    CloseProject(&loose);
    EXPECT_EQ(OpenProjects.first, nullptr);
}

// A close leaves the heap its project freed to a read that may follow; once
// the idle time has passed, resident memory is back near where it started.
// The sanitizers' allocators keep freed memory their own way.
TEST_F(ProjectTest, ClosingAProjectGivesItsHeapBackOnceIdle)
{
#if defined(__SANITIZE_ADDRESS__)
    // GTEST_SKIP returns from the test, so the child process below is not started.
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory";
#endif
    // Runs in a child process, which keeps the allocator setting and the memory figures apart from
    // the other tests. The pattern is matched against the child's stderr, hence the fprintf.
    // [1-9][0-9]{4,} asks for a growth of at least 10000 KB, since coming back from a small growth
    // would show little; 10240 KB is the 10 MB of the message.
    EXPECT_EXIT(
        {
            plat::KeepFreedMemoryForReuse(200);
            const long start = ResidentKilobytes();
            // Meshes below the mapped blocks' size: their arrays come from the heap.
            Project* project = NewProject("many");
            for (int i = 0; i < 300; i++) {
                auto* object = new Object(("grid" + std::to_string(i)).c_str());
                auto* component = new MeshCom;
                // release() gives up the mesh, so from here on the component has to hold it. The
                // project in turn holds the object and takes all of it down on close.
                component->SetMesh(MakeGrid(40, 40).release());
                object->AddComponent(component);
                project->AddObject(object);
            }
            const long opened = ResidentKilobytes();
            CloseProject(project);
            long now = ResidentKilobytes();
            for (int wait = 0; wait < 100 && now > start + 10240; wait++) {
                // The memory is expected back some time after the close, not during it, so the
                // figure is polled for at most 100 rounds and the loop ends as soon as it is low
                // enough.
                plat::Sleep(50);
                now = ResidentKilobytes();
            }
            std::fprintf(stderr, "grew by %ld KB, back within 10 MB: %d\n", opened - start, now <= start + 10240);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "grew by [1-9][0-9]{4,} KB, back within 10 MB: 1\n");
}

// Keeping freed blocks is switched on for the whole process, so the close is
// checked in a process of its own.
TEST_F(ProjectTest, ClosingAProjectGivesKeptBlocksBack)
{
    // Freeing a block of 4 << 20 = 4194304 bytes first makes sure that something is kept, as the
    // pattern wants a figure other than 0 before the close. Afterwards it must be exactly 0, so
    // the close has to give back that earlier block as well as the mesh's own.
    EXPECT_EXIT(
        {
            plat::KeepFreedMemoryForReuse();
            Project* project = NewProject("large");
            auto* object = new Object("grid");
            auto* component = new MeshCom;
            component->SetMesh(MakeGrid(300, 300).release());
            object->AddComponent(component);
            project->AddObject(object);
            // A block freed before, and the mesh's own blocks on close.
            plat::FreeBlockMemory(plat::AllocateBlockMemory(size_t(4) << 20));
            const size_t before = plat::KeptBlockBytes();
            CloseProject(project);
            std::fprintf(stderr, "kept before close: %zu, after: %zu\n", before, plat::KeptBlockBytes());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "kept before close: [1-9][0-9]*, after: 0\n");
}
