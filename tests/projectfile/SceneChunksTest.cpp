// Scenes in project files: a scene of every element and controller kind saved
// and read back, hand-written scene, element and controller chunks, partial
// scene files, scenes kept as text, and damaged scenes.
#include "model/ProjectTestSupport.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "draw/Material.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "anim/tracks/Controller.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"
#include "projectfile/SceneChunks.h"
#include "foundation/Attribute.h"
#include "foundation/Trace.h"
#include "script/ScriptObject.h"

#include "AnimationProjects.h"
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace animfixture;

namespace {

// Fixture for the tests below. ReadScene parses chunk text into `project` and hands back its first
// scene; Save writes a project into the test's folder and returns the bytes, so a test can compare
// files as strings. The scene lives in `project`, so it must not be used after
// CloseProject(project).
class SceneChunksTest : public ProjectFolderTest {
protected:
    // The one scene of a file holding the text as its scene chunk.
    Scene* ReadScene(const std::string& chunk, const char* version = "1.01")
    {
        // The header goes in front because the file's version changes how some entries read: the
        // same fov { 60 } gives 60 in a 1.01 file but about 32.2 in a 0.80 one. A refused text
        // gives a null project and so a null scene, which callers assert on.
        project = ReadText(std::string("header { version { \"") + version + "\" } }\r\n" + chunk);
        if (!project) return nullptr;
        return static_cast<Scene*>(project->scenes.first);
    }

    // Uses EXPECT rather than ASSERT because the function returns a value, and ASSERT macros can
    // only stand in void functions. A failed write is therefore recorded and the read still
    // happens. Saving twice under one name leaves only the later file.
    std::string Save(Project* p, const char* name)
    {
        EXPECT_TRUE(WriteProjectFile(p, Path(name).c_str(), true));
        return ReadWhole(Path(name));
    }

    // A scene of every element kind and controller kind.
    static Project* MakeProject() { return MakeStageProject(); }

    // The project last read. ReadScene overwrites this pointer without closing what it held, so a
    // test that reads in a loop must call CloseProject before the next read.
    Project* project = nullptr;
};

// A scene of every kind of element and controller comes back as it was
// built, and the file it saves to saves to the same bytes.
TEST_F(SceneChunksTest, SceneSavedAndReadBackIsTheSceneBuilt)
{
    Project* built = MakeProject();
    const std::string file = Save(built, "stage.vqm");
    // Taken from the built scene itself and not from the file. The byte comparison further down
    // can't notice a field that the writer drops, since both files would lack it; comparing dumps
    // does.
    const std::string expected = Dump(static_cast<Scene*>(built->scenes.first));
    Project* read = ReadProjectFile(Path("stage.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->scenes.Count(), 1);
    auto* scene = static_cast<Scene*>(read->scenes.first);
    EXPECT_EQ(Dump(scene), expected);
    EXPECT_EQ(read->currentScene, scene);
    // Reading sets a great many fields, yet a freshly opened scene must not count as edited.
    EXPECT_FALSE(scene->modified);
    EXPECT_EQ(Save(read, "again.vqm"), file);
    ASSERT_EQ(read->sequences.Count(), 1);
    EXPECT_EQ(Dump(static_cast<Sequence*>(read->sequences.first)), Dump(static_cast<Sequence*>(built->sequences.first)));

    // What the writer leaves out and how it orders what it writes.
    EXPECT_NE(file.find("background { 153 102 102 }"), std::string::npos);
    // Order matters to the reader: a panorama read after an image takes the image's place, as the
    // "image then panorama" case of ChunksReadAsWritten shows.
    EXPECT_LT(file.find("image {"), file.find("panorama {"));
    EXPECT_NE(file.find("percent { 99 }"), std::string::npos);
    EXPECT_NE(file.find("local { }"), std::string::npos);
    // The search starts at the first "local { }" and runs to the end of the file, so no "inangle"
    // may follow anywhere, not only in that light's own chunk.
    EXPECT_EQ(file.find("inangle", file.find("local { }")), std::string::npos);
    EXPECT_LT(file.find("frames {"), file.find("camera {"));
    // Reports each message box with its caption and text, so a failure here says what the reader
    // or writer complained of instead of only that it did.
    for (const auto& box : Boxes()) ADD_FAILURE() << box.caption << ": " << box.text;
}

// A partial scene file read into an empty project gives the same scene.
TEST_F(SceneChunksTest, SceneFileReadOnItsOwnGivesTheSameScene)
{
    Project* built = MakeProject();
    auto* scene = static_cast<Scene*>(built->scenes.first);
    // Both passes write the same part.vqm from the same built scene, so that project stays open
    // throughout while each project read is closed at the end of its pass. Full dumps can only
    // match when the dependencies are in the file; the other pass checks the placement alone.
    for (bool dependencies : {true, false}) {
        ASSERT_TRUE(WriteSceneFile(scene, Path("part.vqm").c_str(), dependencies));
        Project* read = ReadProjectFile(Path("part.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->scenes.Count(), 1);
        auto* again = static_cast<Scene*>(read->scenes.first);
        if (dependencies) {
            EXPECT_EQ(Dump(again), Dump(scene));
        } else {
            // Without its sequence the placement stays, unbound, and the
            // sequence's keys (never written with the scene) are not there.
            auto* hero = static_cast<EFigure*>(again->FindElement("hero"));
            ASSERT_NE(hero, nullptr);
            ASSERT_EQ(hero->sequenceReferences.size(), 1u);
            EXPECT_EQ(hero->sequenceReferences[0]->name, "walk");
            EXPECT_EQ(hero->sequenceReferences[0]->sequence, nullptr);
        }
        CloseProject(read);
    }
}

// One row of ChunksReadAsWritten: `what` labels failures, `chunk` is the text after the header,
// and `check` looks at the scene read. `check` is a std::function because many of the lambdas
// capture the `element` helper, which a plain function pointer couldn't hold. `version` comes last
// with a default, so only rows about older files need to give it.
struct ChunkCase {
    const char* what;
    const char* chunk;
    std::function<void(Scene*)> check;
    const char* version = "1.01";
};

// Sequence and scene files carry the global materials their objects use, or
// those objects would come back in the default material.
TEST_F(SceneChunksTest, PartialFilesCarryTheGlobalMaterialsTheirObjectsUse)
{
    Project* built = MakeProject();
    SetCurrentProject(built);
    auto* paint = new Material("paint");
    built->AddGlobalMaterial(paint);
    // The counterpart to "paint": no component names it, so it must stay out of both partial
    // files. The check that the material list has no second entry proves this.
    built->AddGlobalMaterial(new Material("unused"));
    auto* box = static_cast<Object*>(built->objects.Find("box"));
    box->FirstComponent()->SetMaterialName("paint");
    auto* head = new CubeCom;
    head->SetMaterialName("paint");
    auto* walker = static_cast<Figure*>(built->figures.Find("walker"));
    // The material is now used in two places, by the object "box" and by a component on the
    // figure's root bone. The sequence needs it through the figure; the scene can reach it both
    // ways and must still carry it only once.
    walker->root->AddComponent(head);
    // Components hold their material by name, so this runs after both names are set and the
    // material has been added to the project.
    built->ResolveMaterials();
    // Pairs each document with its writer so that one loop checks both. The two writers share a
    // signature taking EditableScreen*, which is why the documents are cast to that type.
    const struct {
        EditableScreen* document;
        bool (*write)(EditableScreen*, const char*, bool);
    } partials[] = {{built->sequences.first ? static_cast<EditableScreen*>(built->sequences.first) : nullptr,
                     WriteSequenceFile},
                    {static_cast<EditableScreen*>(built->scenes.first), WriteSceneFile}};
    for (const auto& partial : partials) {
        ASSERT_NE(partial.document, nullptr);
        SCOPED_TRACE(partial.document->name);
        ASSERT_TRUE(partial.write(partial.document, Path("part.vqm").c_str(), true));
        Project* read = ReadProjectFile(Path("part.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->globalMaterials, nullptr);
        EXPECT_EQ(read->globalMaterials->name, "paint");
        // Null here means exactly one global material came back: neither "unused" nor a second
        // copy of "paint".
        EXPECT_EQ(read->globalMaterials->next, nullptr);
        EXPECT_NE(read->figures.Find("walker"), nullptr);
        // The scene's figure element plays the sequence: it comes along too.
        EXPECT_EQ(read->sequences.Count(), 1);
        CloseProject(read);
    }
}

// Hand-written scene, element and controller chunks.
TEST_F(SceneChunksTest, ChunksReadAsWritten)
{
    // Looks an element up by name anywhere in the scene, nested ones included: the case of a light
    // inside a null finds "b" this way. The lambdas below capture it by value.
    auto element = [](Scene* s, const char* name) { return s->FindElement(name); };
    const ChunkCase cases[] = {
        {"a scene of only its name", "scene { \"bare\" }",
         [](Scene* s) {
             EXPECT_EQ(s->name, "bare");
             // The values of a scene whose chunk sets nothing, here 72 frames, the ground grid on
             // and fog off. Changing a default changes what files that omit the entry mean.
             EXPECT_EQ(s->GetFrameCount(), 72);
             EXPECT_TRUE(s->groundGrid);
             EXPECT_FLOAT_EQ(s->shadowBias, 0.001f);
             EXPECT_EQ(s->backgroundColour, 0x999999u);
             EXPECT_FALSE(s->fogOn);
             ASSERT_NE(s->GetActiveCamera(), nullptr);
             EXPECT_FALSE(s->cameraSwitching);  // one camera: nothing to switch
         }},
        {"folder then frames", "scene { \"s\" folder { \"acts\" } frames { 30 } }",
         [](Scene* s) {
             EXPECT_STREQ(s->GetFolder(), "acts");
             EXPECT_EQ(s->GetFrameCount(), 30);
         }},
        {"fog of its defaults", "scene { \"s\" fog { } }",
         [](Scene* s) {
             // The mere presence of a fog chunk turns fog on, even an empty one; the bare scene
             // above has it off. The start, end and percentage then come from the defaults.
             EXPECT_TRUE(s->fogOn);
             EXPECT_EQ(s->fogPercent, 100);
             EXPECT_FLOAT_EQ(s->fogStart, 500);
             EXPECT_FLOAT_EQ(s->fogEnd, 1000);
         }},
        {"image then panorama", "scene { \"s\" image { \"a.bmp\" } panorama { (-90 90 -30 30) lambert { } } }",
         [](Scene* s) {
             // The background keeps one source at a time, and the later chunk wins: reading the
             // panorama clears the image set just before it. The cube map case below follows the
             // same rule.
             EXPECT_FALSE(s->background.image);
             EXPECT_TRUE(s->background.panorama);
             EXPECT_TRUE(s->background.lambert);
         }},
        {"cube map after image", "scene { \"s\" image { \"a.bmp\" } cubemap { \"box\" } }",
         [](Scene* s) {
             EXPECT_FALSE(s->background.image);
             EXPECT_TRUE(s->background.cubeMap);
             EXPECT_EQ(s->background.cubeMapName, "box");
         }},
        {"scene-level controllers and elements belong to world",
         "scene { \"s\" controller { \"wind\" user { } type { \"float\" } openvalue { 2 } } null { \"n\" } }",
         [element](Scene* s) {
             Controller* c = s->root->FindController("wind");
             ASSERT_NE(c, nullptr);
             EXPECT_TRUE(c->valueOnly);
             EXPECT_FLOAT_EQ(c->openValue, 2);
             EXPECT_EQ(element(s, "n")->parent, s->root);
         }},
        {"a null of only its name", "scene { \"s\" null { \"n\" } }",
         [element](Scene* s) {
             Element* n = element(s, "n");
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->kind, ELEMENT_TARGET);
             EXPECT_EQ(P(n->position), P({0, 0, 0}));
             EXPECT_EQ(Q(n->orientation), Q({}));
         }},
        {"target without mode, then orienttarget",
         "scene { \"s\" null { \"a\" target { \"b\" } } null { \"b\" target { \"a\" } orienttarget { } } }",
         [element](Scene* s) {
             // "a" names "b" before "b" has been read, so targets can only be bound once the
             // elements are all there. A target without a mode means facing it; a following
             // orienttarget switches to taking its orientation and turns facing off.
             EXPECT_TRUE(element(s, "a")->facesTarget);
             EXPECT_TRUE(element(s, "b")->orientsLikeTarget);
             EXPECT_FALSE(element(s, "b")->facesTarget);
             EXPECT_EQ(element(s, "a")->target, element(s, "b"));
         }},
        {"a target naming no element", "scene { \"s\" null { \"a\" target { \"nobody\" } } }",
         [element](Scene* s) { EXPECT_EQ(element(s, "a")->target, nullptr); }},
        {"field of view of a 0.80 file", "scene { \"s\" camera { \"c\" fov { 60 } } }",
         [element](Scene* s) { EXPECT_NEAR(static_cast<Camera*>(element(s, "c"))->fieldOfView, 32.2, 0.05); },
         "0.80"},
        {"field of view of a 1.01 file", "scene { \"s\" camera { \"c\" fov { 60 } } }",
         [element](Scene* s) {
             auto* c = static_cast<Camera*>(element(s, "c"));
             // The angle is taken as it stands in a 1.01 file, unlike the 0.80 case just above,
             // where the same 60 is converted on reading.
             EXPECT_FLOAT_EQ(c->fieldOfView, 60);
             EXPECT_EQ(c->cameraNumber, 1);
         }},
        {"infinite light of a 0.60 file", "scene { \"s\" light { \"l\" infinite { } } }",
         [element](Scene* s) {
             // The light names no target, yet in a 0.60 file its infinite entry makes it face the
             // scene's root.
             Element* l = element(s, "l");
             EXPECT_TRUE(l->facesTarget);
             EXPECT_EQ(l->target, s->root);
             EXPECT_EQ(Q(l->orientation), Q({}));
         },
         "0.60"},
        {"roll and layers",
         "scene { \"s\" null { \"a\" roll { 5 } layer { 9 } } null { \"b\" roll { 0 } layer { -3 } } }",
         [element](Scene* s) {
             EXPECT_TRUE(element(s, "a")->rollEnabled);
             // Layers are held to 0 through 7, so 9 becomes 7 and -3 becomes 0. A roll of 5
             // enables rolling, whereas an explicit roll of 0 leaves it disabled.
             EXPECT_EQ(element(s, "a")->layer, 7);
             EXPECT_FALSE(element(s, "b")->rollEnabled);
             EXPECT_EQ(element(s, "b")->layer, 0);
         }},
        {"a nested element is a child and in the scene", "scene { \"s\" null { \"a\" light { \"b\" } } }",
         [element](Scene* s) {
             ASSERT_NE(element(s, "b"), nullptr);
             EXPECT_EQ(element(s, "b")->parent, element(s, "a"));
         }},
        {"light colour entries", "scene { \"s\" light { \"a\" rgb { 1 2 259 } } light { \"b\" color { (300 -4 7.9) } } }",
         [element](Scene* s) {
             auto* a = static_cast<Light*>(element(s, "a"));
             auto* b = static_cast<Light*>(element(s, "b"));
             // The two spellings treat values out of range differently. In rgb only the low byte
             // counts, so 259 gives 259 - 256 = 3. In color values are clamped and their fraction
             // dropped: 300 gives 255, -4 gives 0 and 7.9 gives 7.
             EXPECT_EQ(a->Blue(), 3);
             EXPECT_EQ(b->Red(), 255);
             EXPECT_EQ(b->Green(), 0);
             EXPECT_EQ(b->Blue(), 7);
         }},
        {"knots of an old path element, the first before any bezier",
         "scene { \"s\" path { \"p\" knot { (0 0 0) 10 } bezier { knot { (5 0 0) } } } }",
         [element](Scene* s) {
             Element* p = element(s, "p");
             Controller* c = p->FindController("position");
             ASSERT_NE(c, nullptr);
             // The loose knot and the one inside the bezier chunk land on the same curve, that of
             // the "position" controller, which the path element gets even though the text has no
             // controller chunk.
             EXPECT_EQ(c->track->pointCurve->knotCount, 2);
             EXPECT_TRUE(p->facesPath);
         }},
        {"a controller without script clears the expression",
         "scene { \"s\" null { \"a\" controller { \"scale\" script { \"$scale = 1;\" } } "
         "controller { \"scale\" openvalue { 3 } } } }",
         [element](Scene* s) {
             Controller* c = element(s, "a")->FindController("scale");
             ASSERT_NE(c, nullptr);
             // Two chunks of one name feed one controller, and the later decides: it has no
             // script, so the earlier expression goes and the open value 3 stands. Where the later
             // chunk does have a script, the expression stays, as the next test shows.
             EXPECT_FALSE(c->hasExpression);
             EXPECT_FLOAT_EQ(c->openValue, 3);
         }},
        {"object elements of one name and of none", "scene { \"s\" objectelement { \"box\" } objectelement { } }",
         [element](Scene* s) {
             auto* box = static_cast<EObject*>(element(s, "box"));
             ASSERT_NE(box, nullptr);
             // A single string serves as both the element's name and the name of the object it
             // shows. With no string at all both become "Unnamed".
             EXPECT_EQ(box->objectName, "box");
             auto* unnamed = static_cast<EObject*>(element(s, "Unnamed"));
             ASSERT_NE(unnamed, nullptr);
             EXPECT_EQ(unnamed->objectName, "Unnamed");
         }},
        {"a figure element without shadow entries", "scene { \"s\" figureelement { \"f\" \"walker\" } }",
         [element](Scene* s) {
             Element* f = element(s, "f");
             ASSERT_NE(f, nullptr);
             EXPECT_FALSE(f->castsShadows);
             EXPECT_FALSE(f->receivesShadows);
         }},
        {"phonemes in the order of their frames",
         "scene { \"s\" objectelement { \"o\" phonemetrack { phoneme { name { \"AA\" } frame { 20 } }\r\n"
         "phoneme { name { \"EE\" } frame { 10 } length { 3 } lead { 1 } tail { 4 } value { 0.5 } endvalue { 0.25 } }\r\n"
         "phoneme { frame { 5 } } phoneme { name { \"\" } frame { 6 } } } }\r\n"
         "objectelement { \"quiet\" phonemetrack { } } }",
         [element](Scene* s) {
             Element* o = element(s, "o");
             ASSERT_NE(o, nullptr);
             // The list is sorted by frame and not by file order: "EE" at 10 comes before "AA" at
             // 20 although it was read second. The entries at frames 5 and 6 are dropped, or they
             // would come first.
             PhonemeRef* first = o->phonemes.First();
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->name, "EE");
             EXPECT_EQ(first->length, 3);
             EXPECT_EQ(first->lead, 1);
             EXPECT_EQ(first->tail, 4);
             EXPECT_FLOAT_EQ(first->endValue, 0.25f);
             PhonemeRef* second = first->Next();
             ASSERT_NE(second, nullptr);
             EXPECT_EQ(second->name, "AA");
             EXPECT_EQ(second->frame, 20);
             // "AA" gives only a name and a frame, so these are the defaults: length 1, lead 2,
             // tail 2 and value 1.
             EXPECT_EQ(second->length, 1);
             EXPECT_EQ(second->lead, 2);
             EXPECT_EQ(second->tail, 2);
             EXPECT_FLOAT_EQ(second->value, 1.0f);
             EXPECT_EQ(second->Next(), nullptr);
             // An empty phonemetrack chunk is not the same as none: the element still gets its lip
             // sync entry and its flag, with no phonemes in it.
             EXPECT_NE(s->FindLipSyncEntry(element(s, "quiet")), nullptr);
             EXPECT_TRUE(element(s, "quiet")->hasPhonemeTrack);
         }},
        {"sound references with and without a name",
         "scene { \"s\" soundref { soundname { \"voice\" } frame { 5 } }\r\n"
         "soundref { name { \"line\" } soundname { \"voice\" } frame { 5 } length { 999 } } }",
         [](Scene* s) {
             // Both references name the sound "voice" at frame 5, but the one without a name of
             // its own is dropped, so the list holds just "line".
             SoundEl* only = s->soundList.First();
             ASSERT_NE(only, nullptr);
             EXPECT_EQ(only->name, "line");
             EXPECT_EQ(only->soundName, "voice");
             EXPECT_EQ(only->startFrame, 5);
             EXPECT_EQ(SoundList::Next(only), nullptr);
         }},
        {"a channel of keys of another type", "scene { \"s\" null { \"a\" controller { \"visibility\" "
                                              "track { floatkey { 0 1 } } } } }",
         [element](Scene* s) {
             Controller* c = element(s, "a")->FindController("visibility");
             // A float key must not turn the visibility channel into a float one. Either outcome
             // is accepted, no controller or one that is still boolean, but not a channel of
             // another type.
             EXPECT_TRUE(c == nullptr || c->channelType == CT_BOOL);
         }},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = ReadScene(c.chunk, c.version);
        ASSERT_NE(scene, nullptr);
        // An ASSERT that fails inside a check returns from that lambda only, so the save and read
        // below still run for the case.
        c.check(scene);
        // Whatever was read saves to a file that reads back to the same scene.
        const std::string once = Save(project, "once.vqm");
        Project* again = ReadProjectFile(Path("once.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(again, nullptr);
        // The hand-written text isn't compared with the saved file, since the writer has its own
        // order and layout and adds entries. What must hold is that its output is stable: reading
        // "once" and saving it again changes no byte.
        EXPECT_EQ(Save(again, "twice.vqm"), once);
        CloseProject(again);
        CloseProject(project);
        project = nullptr;
    }
}

// What is written back of elements and controllers as they were read.
TEST_F(SceneChunksTest, WrittenBackAsTheyCarrySomething)
{
    Scene* scene = ReadScene("scene { \"s\" null { \"n\" } null { \"r\" roll { 5 } } "
                             "light { \"l\" local { } soft { } attribute { \"sampler\" string \"jittered\" } } "
                             "null { \"a\" controller { \"scale\" openvalue { 0 } } "
                             "controller { \"scale\" openvalue { 0 } script { \"$scale = 1;\" } } } }");
    ASSERT_NE(scene, nullptr);
    const std::string file = Save(project, "back.vqm");
    // The closing brace straight after loc is part of the match: an untouched null writes its
    // position, even at the origin, and nothing more.
    EXPECT_NE(file.find("null { \"n\"\r\n    loc { (0 0 0) }\r\n  }"), std::string::npos) << file;
    EXPECT_EQ(file.find("roll {"), file.find("roll { 0 }"));
    // The two searches agree only if no "roll { 0 }" starts between the names "r" and "l", or if
    // none follows either. Together with the line above, which allows no other roll before a zero
    // one, this pins down where roll entries may appear.
    EXPECT_EQ(file.find("roll { 0 }", file.find("\"r\"")), file.find("roll { 0 }", file.find("\"l\"")));
    // The expression is kept through its open value of 0.
    EXPECT_NE(file.find("$scale = 1;"), std::string::npos);
    // A light's attributes (the ray tracer reads a soft light's "sampler"
    // there) are read and written with it.
    EXPECT_NE(file.find("attribute { \"sampler\" string \"jittered\" }", file.find("\"l\"")), std::string::npos)
        << file;
    auto* light = static_cast<Light*>(scene->FindElement("l"));
    ASSERT_NE(light, nullptr);
    const Attribute* sampler = light->attributes.FindAttribute("sampler");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->stringValue, "jittered");
    CloseProject(project);
}

// Expressions compile as they are read. A language that refuses one is told
// with the place of the fault, however long its names; without a language
// the text is kept without a word. Either way it is written back.
TEST_F(SceneChunksTest, ExpressionsThatDoNotCompileAreKeptAndToldWhenALanguageRefusesThem)
{
    class Refusing : public ControllerScript {
    public:
        bool SetControllerName(const char*, int32_t) override { return true; }
        bool CompileString(const char*) override
        {
            errorLine = 3;
            return false;
        }
    };
    // CanCompile returns true, so the reader does hand expressions to this language. The object is
    // local to the test, so it must not stay installed in the global theControllerScripts.
    class Language : public ControllerScripts {
    public:
        std::unique_ptr<ControllerScript> MakeControllerScript() override { return std::make_unique<Refusing>(); }
        bool CanCompile() override { return true; }
    } language;
    // Three hundred characters, so that a message built in a short fixed buffer would lose the end
    // of the name and fail the match below.
    const std::string longName(300, 'n');
    const std::string chunk = "scene { \"s\" null { \"" + longName +
                              "\" controller { \"scale\" script { \"$scale = ;\" } } } }";
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        ControllerScripts* before = theControllerScripts.Install(installed ? &language : nullptr);
        // Boxes() keeps growing from pass to pass, so each pass compares against the count from
        // just before its own read.
        const size_t boxes = Boxes().size();
        Scene* scene = ReadScene(chunk);
        // Restored before the first ASSERT: one that failed would leave the test at once, with the
        // global still pointing at the local `language`.
        theControllerScripts.Install(before);
        ASSERT_NE(scene, nullptr);
        Controller* c = scene->FindElement(longName.c_str())->FindController("scale");
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->hasExpression);
        // hasExpression says that the text is there, track->expression that a compiled form
        // exists. After a refusal, or with no language installed, the first is true and the second
        // null, and the text can still be saved.
        EXPECT_FALSE(c->track->expression);
        if (installed) {
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_NE(Boxes().back().text.find("line 3 of s." + longName + ".scale"), std::string::npos);
        } else {
            EXPECT_EQ(Boxes().size(), boxes);
        }
        EXPECT_NE(Save(project, "kept.vqm").find("\"$scale = ;\""), std::string::npos);
        CloseProject(project);
    }
}

// The program's own language: a scene's expressions compile as it is read,
// and saved and read back they give the same values at every frame.
TEST_F(SceneChunksTest, ExpressionsCompileOnReadingAndKeepTheirValuesThroughASave)
{
    // Stays installed across both reads and the evaluation: the saved file holds only the
    // expressions' text, so the second read has to compile them again.
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    const std::string chunk =
        "scene { \"s\" frames { 40 } null { \"a\" controller { \"scale\" track { floatkey { 0 1 } floatkey { 20 5 } } } }\r\n"
        "  null { \"b\" controller { \"position\" script { \"$position = (frame () * 2.0, 0, 0);\" } }\r\n"
        "    controller { \"scale\" script { \"$scale = GetAttributeFloat (\\\"a\\\", \\\"scale\\\") * 2;\" } } } }";
    Scene* scene = ReadScene(chunk);
    ASSERT_NE(scene, nullptr);
    // Samples frames 0 to 20 into one list, b's position x at index 2 * frame and its scale at 2 *
    // frame + 1. It returns an empty list if a controller is missing or did not compile, so the
    // check for 42 values (21 frames, two each) also proves that both expressions compiled.
    auto values = [](Scene* s) {
        std::vector<float> out;
        Element* b = s->FindElement("b");
        Controller* position = b ? b->FindController("position") : nullptr;
        Controller* scale = b ? b->FindController("scale") : nullptr;
        if (!position || !scale || !position->track->expression || !scale->track->expression) return out;
        for (int32_t frame = 0; frame <= 20; frame++) {
            Point3 p;
            float f = 0;
            position->GetPointValue(frame, p);
            scale->GetFloatValue(frame, f);
            out.push_back(p.x);
            out.push_back(f);
        }
        return out;
    };
    const std::vector<float> read = values(scene);
    ASSERT_EQ(read.size(), 42u);
    EXPECT_FLOAT_EQ(read[20], 20.0f);  // frame 10: position x
    EXPECT_FLOAT_EQ(read[1], 2.0f);    // frame 0: twice a's 1
    EXPECT_FLOAT_EQ(read[41], 10.0f);  // frame 20: twice a's 5
    Save(project, "expressions.vqm");
    Project* again = ReadProjectFile(Path("expressions.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(again, nullptr);
    // The keys' tangents come back as written, to the last digits.
    const std::vector<float> back = values(static_cast<Scene*>(again->scenes.first));
    ASSERT_EQ(back.size(), read.size());
    for (size_t i = 0; i < read.size(); i++) EXPECT_NEAR(back[i], read[i], 1e-4f) << i;
    CloseProject(again);
    CloseProject(project);
    theControllerScripts.Install(before);
}

// A project whose expressions never end, or call themselves without end,
// still opens and plays: each stops (told once), the channels keep a value,
// and every frame is evaluated in bounded time.
TEST_F(SceneChunksTest, RunawayExpressionsStopAndThePlayGoesOn)
{
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    const int32_t flags = TraceFlags;
    // Sends trace output to the console, where the capture of stderr picks it up. The old flags
    // are put back once the capture has been read.
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    Scene* scene = ReadScene(
        "scene { \"s\" null { \"a\" controller { \"scale\" script { \"while (1) { }\" } } }\r\n"
        "  null { \"b\" controller { \"scale\" script { \"float $f (float $x) { return $f ($x); } $scale = "
        "$f (1);\" } } } }");
    ASSERT_NE(scene, nullptr);
    // Only the evaluation of the 48 frames is timed, not the read before it.
    const auto start = std::chrono::steady_clock::now();
    for (int32_t frame = 0; frame < 48; frame++) scene->EvaluateAtFrame(frame);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string console = testing::internal::GetCapturedStderr();
    TraceFlags = flags;
    EXPECT_LT(seconds, 10.0);
    auto count = [&](const char* word) {
        size_t n = 0;
        for (size_t at = console.find(word); at != std::string::npos; at = console.find(word, at + 1)) n++;
        return n;
    };
    // Exactly once for each script although 48 frames were evaluated: a script that was stopped
    // isn't reported again on each later frame.
    EXPECT_EQ(count("script stopped after"), 1u) << console;
    EXPECT_EQ(count("depth limit"), 1u) << console;
    float v = -1;
    // `v` starts at -1, so the 0 expected below must have been put there by the call. The stopped
    // script's channel still answers, and with a definite value.
    ASSERT_TRUE(scene->FindElement("a")->FindController("scale")->GetFloatValue(3, v));
    EXPECT_EQ(v, 0.0f);
    CloseProject(project);
    theControllerScripts.Install(before);
}

// Controllers of a figure element's joints and IK chains: a joint's open
// value is kept unless it is the joint's rest angle; a chain's position keys
// make a flat curve, written back flat.
TEST_F(SceneChunksTest, FigureElementJointAndIKControllers)
{
    // The spine's X joint has limits of -45 and 45 and rests at 5. "hero" opens it at 10, which
    // differs from the rest angle and is kept; "rest" opens it at 5, which says nothing new.
    Scene* scene = ReadScene(
        "figure { \"walker\" bone { \"root\" length { 4 } bone { \"spine\" length { 10 } dof { \"X\" -45 5 45 } } }\r\n"
        "  ikchain { \"reach\" start { \"root\" } end { \"spine\" } } }\r\n"
        "scene { \"s\"\r\n"
        "  figureelement { \"hero\" \"walker\" controller { \"joint.spine-X\" openvalue { 10 } }\r\n"
        "    controller { \"ikpos.reach\" track { pointkey { 0 (1 2 3) } pointkey { 10 (4 5 6) } } } }\r\n"
        "  figureelement { \"rest\" \"walker\" controller { \"joint.spine-X\" openvalue { 5 } } } }\r\n");
    ASSERT_NE(scene, nullptr);
    Controller* joint = scene->FindElement("hero")->FindController("joint.spine-X");
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->isBoneJoint);
    EXPECT_FLOAT_EQ(joint->openValue, 10);
    Controller* reach = scene->FindElement("hero")->FindController("ikpos.reach");
    ASSERT_NE(reach, nullptr);
    EXPECT_TRUE(reach->track->curve->flatten);
    const std::string file = Save(project, "joints.vqm");
    const size_t rest = file.find("figureelement { \"rest\"");
    ASSERT_NE(rest, std::string::npos);
    // Searches from the "rest" element to the end of the file: an open value equal to the joint's
    // rest angle is not written back.
    EXPECT_EQ(file.find("joint.spine-X", rest), std::string::npos) << file;
    EXPECT_NE(file.find("flat { }"), std::string::npos) << file;
    // The streamed text is evaluated only when the check fails, so back() is never called on an
    // empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().back().text;
    CloseProject(project);
}

// Sequence chunks as written by hand: joint angles of one bone and axis join,
// frames size the tracks read after them, empty joint angles and unbound
// figures.
TEST_F(SceneChunksTest, SequenceChunksReadAsWritten)
{
    project = ReadText("sequence { \"walk\" figure { \"nobody\" } frames { 30 } layers { }\r\n"
                       "  jointangle { \"spine\" \"X\" track { floatkey { 0 1 } } }\r\n"
                       "  jointangle { }\r\n"
                       "  jointangle { \"spine\" \"X\" track { floatkey { 10 2 } } }\r\n}\r\n");
    ASSERT_NE(project, nullptr);
    auto* walk = static_cast<Sequence*>(project->sequences.first);
    ASSERT_NE(walk, nullptr);
    JointAngle* spine = walk->FindJointAngle("spine", 'X');
    ASSERT_NE(spine, nullptr);
    // The two "spine" "X" chunks add to one joint angle, giving keys at 0 and 10 on a single
    // track, even with an empty jointangle chunk between them.
    EXPECT_EQ(spine->track->pointCurve->knotCount, 2);
    // The frames entry stands before the joint angles, and the track takes its length of 30 from
    // it.
    EXPECT_EQ(spine->track->length, 30);
    EXPECT_EQ(walk->figureName, "nobody");
    // The missing figure's name stays with the sequence.
    const std::string file = Save(project, "walk.vqm");
    EXPECT_NE(file.find("figure { \"nobody\" }"), std::string::npos) << file;
    EXPECT_NE(file.find("jointangle { \"spine\" \"X\""), std::string::npos) << file;
    CloseProject(project);
}

// Sequences placed on a figure element: each bound to the project's sequence
// of its name once read, the list in the file's order reversed as placing
// puts the newest first, and written last first; a missing start frame is
// refused.
TEST_F(SceneChunksTest, PlacedSequencesAreReadBoundAndWrittenBack)
{
    Project* built = MakeProject();
    const std::string file = Save(built, "placed.vqm");
    CloseProject(built);
    EXPECT_NE(file.find("namedsequence { \"walk\" 60 }"), std::string::npos) << file;
    std::string text = file;
    const size_t at = text.find("namedsequence { \"walk\" 60 }");
    // Puts a placement of a sequence the project doesn't have ahead of the real one. The file's
    // order is then "gone", "walk", and the list holds them the other way round.
    text.insert(at, "namedsequence { \"gone\" 5 }\r\n      ");
    project = ReadText(text);
    ASSERT_NE(project, nullptr);
    auto* hero = static_cast<EFigure*>(static_cast<Scene*>(project->scenes.first)->FindElement("hero"));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->sequenceReferences.size(), 2u);
    EXPECT_EQ(hero->sequenceReferences[0]->name, "walk");
    EXPECT_NE(hero->sequenceReferences[0]->sequence, nullptr);
    // The end frame is inclusive: placed at 60 and 50 frames long, "walk" ends at 109. An unbound
    // placement has no length to add, so "gone" ends at its own start, 5.
    EXPECT_EQ(hero->sequenceReferences[0]->end, 60 + 50 - 1);
    EXPECT_EQ(hero->sequenceReferences[1]->name, "gone");
    EXPECT_EQ(hero->sequenceReferences[1]->sequence, nullptr);
    EXPECT_EQ(hero->sequenceReferences[1]->end, 5);
    const std::string again = Save(project, "again.vqm");
    // Written in the order of the file read: read again, the list is as it was.
    EXPECT_GT(again.find("namedsequence { \"walk\" 60 }"), again.find("namedsequence { \"gone\" 5 }")) << again;
    CloseProject(project);
    project = nullptr;

    // The first has a name but no start frame, the second a number where the name belongs. Either
    // one refuses the whole file, not just the placement.
    for (const char* bad : {"namedsequence { \"walk\" }", "namedsequence { 7 }"}) {
        SCOPED_TRACE(bad);
        Project* p = ReadText(std::string("header { version { \"1.01\" } }\r\nscene { \"b\"\r\n  figureelement { "
                                          "\"f\" \"walker\" ") + bad + " }\r\n}\r\n");
        EXPECT_EQ(p, nullptr);
        if (p) CloseProject(p);
    }
}

// Renaming the object, figure and sequence a scene uses: its elements follow,
// and after a save and a read they still find them.
TEST_F(SceneChunksTest, RenamedDocumentsAreFoundAgainAfterASave)
{
    Project* built = MakeProject();
    EXPECT_TRUE(built->RenameObject(static_cast<EditableScreen*>(built->objects.Find("box")), "crate"));
    EXPECT_TRUE(built->RenameFigure(static_cast<EditableScreen*>(built->figures.Find("walker")), "runner"));
    EXPECT_TRUE(built->RenameSequence(static_cast<EditableScreen*>(built->sequences.Find("walk")), "stroll"));
    // The file ties an element to its object, figure and sequence by name alone. The non-null
    // pointers after the read therefore show that the renames reached the references as well as
    // the documents.
    Save(built, "renamed.vqm");
    CloseProject(built);
    project = ReadProjectFile(Path("renamed.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(project, nullptr);
    auto* scene = static_cast<Scene*>(project->scenes.first);
    auto* prop = static_cast<EObject*>(scene->FindElement("prop"));
    auto* hero = static_cast<EFigure*>(scene->FindElement("hero"));
    ASSERT_TRUE(prop && hero);
    EXPECT_EQ(prop->objectName, "crate");
    EXPECT_NE(prop->object, nullptr);
    EXPECT_EQ(hero->figureName, "runner");
    EXPECT_NE(hero->figure, nullptr);
    ASSERT_EQ(hero->sequenceReferences.size(), 1u);
    EXPECT_EQ(hero->sequenceReferences[0]->name, "stroll");
    EXPECT_NE(hero->sequenceReferences[0]->sequence, nullptr);
    CloseProject(project);
    project = nullptr;
}

// Damaged scenes: each is refused with a message or read, never a crash.
TEST_F(SceneChunksTest, DamagedScenesAreRefusedOrRead)
{
    const std::string data = std::string(KX_TEST_DATA_DIR) + "/scenes/";
    const struct {
        const char* file;
        bool reads;
    } rows[] = {
        {"controller-without-name.vqm", false},
        {"controller-type-unknown.vqm", false},
        {"element-cut-short.vqm", false},
        {"element-without-brace.vqm", false},
        {"key-past-last-frame.vqm", false},
        {"panorama-without-braces.vqm", false},
        {"keys-of-other-channel-types.vqm", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        Project* p = ReadProjectFile((data + row.file).c_str(), nullptr, READ_EVERYTHING);
        EXPECT_EQ(p != nullptr, row.reads);
        if (p) {
            // Damage that is tolerated must also leave a project that the writer can handle.
            Save(p, "damaged.vqm");
            CloseProject(p);
        }
    }

    // Elements nested deeper than any scene: refused, not read by recursion
    // down the stack.
    std::string deep = "scene { \"s\"\r\n";
    // No chunk is ever closed, and each opens inside the one before. A reader going one call
    // deeper for each level would need 200000 nested calls, so the refusal has to come long before
    // the text ends.
    for (int i = 0; i < 200000; i++) deep += "null {\r\n";
    EXPECT_EQ(ReadText(deep), nullptr);

    // The scene file cut at every seventh byte: an error or a scene, never a
    // crash.
    Project* built = MakeProject();
    const std::string file = Save(built, "whole.vqm");
    const size_t start = file.find("scene {");
    // Starts where the scene chunk begins, so the cuts fall inside the scene or what follows it.
    // Null and a project are both accepted; the point is that each read returns.
    for (size_t cut = start; cut < file.size(); cut += 7) {
        Project* p = ReadText(file.substr(0, cut));
        if (p) CloseProject(p);
    }
}

}  // namespace

// Camera switching after a read: a lone camera gains no "active" channel, so
// a scene exported, imported and exported again gives the same bytes; two
// cameras each get one keyed at frame 0 with their active flag.
TEST_F(SceneChunksTest, CamerasGainTheirSwitchingChannelOnlyInPairs)
{
    Project* empty = NewProject("shot");
    // The new scene brings a camera of its own, which is why adding a single one further down
    // makes a pair.
    Scene* scene = Scene::MakeNew(empty, "shot");
    auto* mark = new Target;
    mark->SetName("mark");
    scene->AddElement(mark);
    mark->NewChannelController("position", false, nullptr, 0)->SetPointKey(5, {1, 2, 3});
    empty->AddScene(scene);
    ASSERT_TRUE(WriteSceneFile(scene, Path("first.vqm").c_str(), true));
    Project* read = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    auto* again = static_cast<Scene*>(read->scenes.first);
    ASSERT_TRUE(WriteSceneFile(again, Path("second.vqm").c_str(), true));
    const std::string first = ReadWhole(Path("first.vqm"));
    // Had the read given the lone camera an "active" controller, the second file would have gained
    // a channel that the first lacks.
    EXPECT_EQ(ReadWhole(Path("second.vqm")), first);
    EXPECT_EQ(first.find("\"active\""), std::string::npos);
    CloseProject(read);

    // A second camera: switching is set up on reading.
    auto* other = new Camera;
    other->SetName("other");
    scene->AddElement(other);
    ASSERT_TRUE(WriteSceneFile(scene, Path("two.vqm").c_str(), true));
    read = ReadProjectFile(Path("two.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    int32_t switching = 0;
    // The lambda captures nothing, so it can be passed as a plain function, and the counter
    // travels through the untyped pointer instead. Returning 0 lets the walk go on, which it must
    // do to reach both cameras.
    Scene::ForEachElement(
        static_cast<Scene*>(read->scenes.first)->root,
        [](Element* e, void* n, void*) {
            if (e->kind == ELEMENT_CAMERA && e->FindController("active")) ++*static_cast<int32_t*>(n);
            return 0;
        },
        &switching, nullptr);
    EXPECT_EQ(switching, 2);
    CloseProject(read);
    CloseProject(empty);
}
