// Figures in project files: a figure of every kind of bone content saved and
// read back, hand-written figure, bone, IK chain and named-object chunks,
// partial figure files, and damaged figures.
#include "model/ProjectTestSupport.h"

#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "draw/Material.h"
#include "foundation/Trace.h"
#include "model/CubeCom.h"
#include "model/Bitmap.h"
#include "model/GroupCom.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ProjectReader.h"
#include "AnimationProjects.h"
#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace animfixture;

namespace {

class FigureChunksTest : public ProjectFolderTest {
protected:
    // A project of an object "arm" (a cube "box") and a figure "walker" of
    // every kind of bone content.
    static Project* MakeProject() { return MakeFigureProject(); }
};

Figure* FirstFigure(Project* p) { return p ? static_cast<Figure*>(p->figures.first) : nullptr; }

// The fixture tests/data/figure.vqm is this project as the writer writes it.
TEST_F(FigureChunksTest, SavedReadAndSavedAgainGivesTheSameBytesAndTheSameFigure)
{
    Project* built = MakeProject();
    const std::string expected = Dump(FirstFigure(built));
    ASSERT_TRUE(WriteProjectFile(built, Path("first.vqm").c_str(), true));
    CloseProject(built);
    const std::string first = ReadWhole(Path("first.vqm"));

    Project* read = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    Figure* figure = FirstFigure(read);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(Dump(figure), expected);
    EXPECT_EQ(read->currentFigure, figure);
    auto* sleeve = static_cast<NamedObjectCom*>(figure->FindComponent("sleeve"));
    ASSERT_NE(sleeve, nullptr);
    EXPECT_EQ(sleeve->object, read->objects.Find("arm"));  // bound after the read
    EXPECT_EQ(sleeve->ownerBone, figure->FindBone("spine"));
    EXPECT_EQ(sleeve->weightedByBones[1], figure->FindBone("neck"));
    EXPECT_EQ(figure->FindBone("foot")->ikChain, figure->FindIKChain("step"));
    EXPECT_FALSE(figure->modified);
    ASSERT_TRUE(WriteProjectFile(read, Path("second.vqm").c_str(), false));
    CloseProject(read);
    EXPECT_TRUE(ReadWhole(Path("second.vqm")) == first);

    // The joint limits keep their narrow format.
    EXPECT_NE(first.find("dof { \"X\" -90  0 90 }"), std::string::npos) << first;
    const std::string fixture = std::string(KX_TEST_DATA_DIR) + "/figure.vqm";
    if (std::getenv("KX_WRITE_FIXTURES")) WriteWhole(fixture, first);
    EXPECT_TRUE(ReadWhole(fixture) == first) << "tests/data/figure.vqm is out of date (KX_WRITE_FIXTURES=1)";
}

// Hand-written figures, each read and checked.
TEST_F(FigureChunksTest, HandWrittenFiguresReadAsTheirChunksSay)
{
    struct Case {
        const char* text;
        std::function<void(Figure*)> check;
    };
    const Case cases[] = {
        {"figure { \"f\" bone { \"hips\" length { 12 } bone { \"thigh\" } } }",
         [](Figure* f) {
             EXPECT_EQ(f->root->name, "hips");
             EXPECT_EQ(f->root->length, 12.0f);
             ASSERT_NE(f->root->firstChild, nullptr);
             EXPECT_EQ(f->root->firstChild->name, "thigh");
             EXPECT_EQ(f->root->firstChild->next, nullptr);
             EXPECT_EQ(f->root->firstChild->figure, f);
         }},
        {"figure { \"f\" bone { bone { \"a\" } bone { \"a\" } bone { } } }",
         [](Figure* f) {
             Bone* a = f->root->firstChild;
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->name, "a");
             ASSERT_NE(a->next, nullptr);
             EXPECT_EQ(a->next->name, "a00");
             ASSERT_NE(a->next->next, nullptr);
             EXPECT_EQ(a->next->next->name, "bone01");
             EXPECT_EQ(f->boneNames.Count(), 4);
         }},
        {"figure { \"f\" bone { dof { \"Y\" -45 0 45 locked { } } dof { \"Z\" 10 0 20 unlimited } dof { \"W\" 1 2 3 } } }",
         [](Figure* f) {
             const JointDOF& y = f->root->dofY;
             EXPECT_TRUE(y.enabled && y.locked && !y.unlimited);
             EXPECT_EQ(y.minAngle, -45.0f);
             EXPECT_EQ(y.maxAngle, 45.0f);
             const JointDOF& z = f->root->dofZ;
             EXPECT_TRUE(z.enabled && z.unlimited);
             EXPECT_EQ(z.minAngle, 0.0f);
             EXPECT_EQ(z.maxAngle, 0.0f);
             EXPECT_FALSE(f->root->dofX.enabled);
         }},
        {"figure { \"f\" bone { \"r\" bone { \"b\" length { 10 } influence { 0.25 2 1 0.75 1 2 } } } }",
         [](Figure* f) {
             Bone* b = f->FindBone("b");
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->influence.edited, 1);
             EXPECT_FLOAT_EQ(b->influence.baseInner, 1.5f);  // the default capsule of a bone of length 10
             EXPECT_FLOAT_EQ(b->influence.baseOuter, 4.0f);
         }},
        {"figure { \"f\" bone { bone { \"a\" } } ikchain { \"lost\" start { \"a\" } end { \"nobody\" } } "
         "ikchain { \"odd\" start { \"root\" } end { \"a\" } solver { \"quantum\" } } ikchain { start { \"root\" } end { \"a\" } } }",
         [](Figure* f) {
             EXPECT_EQ(f->FindIKChain("lost"), nullptr);
             IKChain* odd = f->FindIKChain("odd");
             ASSERT_NE(odd, nullptr);
             EXPECT_EQ(odd->solverKind, IK_SOLVER_JACOBIAN_TRANSPOSE);
             IKChain* plain = f->FindIKChain("noname");
             ASSERT_NE(plain, nullptr);
             EXPECT_EQ(plain->solverKind, IK_SOLVER_JACOBIAN_TRANSPOSE);
             EXPECT_EQ(plain->handleOffset.x, 10.0f);
         }},
        {"figure { \"f\" bone { sphere { name { \"ball\" } diameter { 3 } } group { name { \"g\" } sphere { } } } }",
         [](Figure* f) {
             ComRec* ball = f->FindComponent("ball");
             ASSERT_NE(ball, nullptr);
             EXPECT_EQ(ball->kind, SHAPE_SPHERE);
             ASSERT_EQ(f->root->components, ball);
             auto* g = static_cast<GroupCom*>(f->FindComponent("g"));
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->members, nullptr);
         }},
        {"figure { \"f\" bone { bone { \"a\" namedobject { \"arm\" weightedby { \"a\" } weightedby { \"ghost\" } "
         "weightedby { \"root\" } } } } }",
         [](Figure* f) {
             auto* n = static_cast<NamedObjectCom*>(f->FindBone("a")->components);
             ASSERT_NE(n, nullptr);
             EXPECT_EQ(n->weightedByNames, (std::vector<std::string>{"a", "root"}));
             EXPECT_EQ(n->weightedByBones[1], f->root);
         }},
        {"figure { Walker folder { \"x\" } bone { locked layer { 9 } } future { 1 } }",
         [](Figure* f) {
             EXPECT_EQ(f->name, "Walker");
             EXPECT_STREQ(f->GetFolder(), "x");
             EXPECT_TRUE(f->root->locked);
             EXPECT_EQ(f->root->layer, 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Project* p = ReadText(c.text);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(FirstFigure(p), nullptr);
        c.check(FirstFigure(p));
        CloseProject(p);
    }
}

TEST_F(FigureChunksTest, NamedObjectsReadTheirSkinning)
{
    auto named = [&](const std::string& body, const std::function<void(NamedObjectCom*)>& check) {
        SCOPED_TRACE(body);
        Project* p = ReadText("figure { \"f\" bone { bone { \"a\" namedobject { \"arm\" " + body + " } } } }");
        ASSERT_NE(p, nullptr);
        auto* n = static_cast<NamedObjectCom*>(FirstFigure(p)->FindBone("a")->components);
        ASSERT_NE(n, nullptr);
        check(n);
        CloseProject(p);
    };
    named("weightedby { \"a\" }", [](NamedObjectCom* n) { EXPECT_EQ(n->skinningMode, SKINNING_INFLUENCE); });
    named("weightedby { \"a\" } weights { \"m\" (1 (0 1)) (0) }", [](NamedObjectCom* n) {
        EXPECT_EQ(n->skinningMode, SKINNING_PAINTED);
        ASSERT_EQ(n->weightTables.size(), 1u);
        EXPECT_EQ(n->weightTables[0]->Count(), 2);
    });
    named("weightedby { \"a\" } weights { \"m\" (1 (0 1)) (1 (0 1)) (1 (0 1)) } weights { \"m\" (1 (0 0.5)) }",
          [](NamedObjectCom* n) {
              ASSERT_EQ(n->weightTables.size(), 1u);
              ASSERT_EQ(n->weightTables[0]->Count(), 1);
              EXPECT_EQ(n->weightTables[0]->weights[0], 0.5f);
          });
    named("weightedby { \"a\" } weights { \"m\" (5 (0 0.2) (0 0.2) (0 0.2) (0 0.2) (0 0.2)) }", [](NamedObjectCom* n) {
        ASSERT_EQ(n->weightTables[0]->Count(), 1);
        EXPECT_EQ(n->weightTables[0]->weights[3], 0.2f);
    });
    named("material { \"steel\" } scale { 2 }", [](NamedObjectCom* n) {
        EXPECT_EQ(n->materialName, NamedObjectCom().materialName);
        EXPECT_EQ(n->scale, 2.0f);
        EXPECT_EQ(n->skinningMode, SKINNING_NONE);
    });

    // Painted mode without bones writes neither list and reads back unbound.
    Project* p = MakeProject();
    auto* sleeve = static_cast<NamedObjectCom*>(FirstFigure(p)->FindComponent("sleeve"));
    sleeve->weightedByNames.clear();
    sleeve->weightedByBones.clear();
    sleeve->boneMatrices.clear();
    ASSERT_TRUE(WriteProjectFile(p, Path("unbound.vqm").c_str(), true));
    CloseProject(p);
    const std::string text = ReadWhole(Path("unbound.vqm"));
    EXPECT_EQ(text.find("weights"), std::string::npos);
    p = ReadProjectFile(Path("unbound.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<NamedObjectCom*>(FirstFigure(p)->FindComponent("sleeve"))->skinningMode, SKINNING_NONE);
    CloseProject(p);
}

// A bone the figure lacks leaves the weighted-by list; the weights of the
// bones after it keep pointing at them.
TEST_F(FigureChunksTest, WeightsFollowTheirBonesWhenAMissingBoneIsDropped)
{
    Project* p = ReadText(
        "figure { \"f\" bone { bone { \"a\" namedobject { \"arm\" weightedby { \"ghost\" } weightedby { \"a\" } "
        "weightedby { \"root\" } weights { \"m\" (2 (2 0.750) (1 0.250)) (1 (0 1)) (1 (9 1)) } } } } }");
    ASSERT_NE(p, nullptr);
    auto* n = static_cast<NamedObjectCom*>(FirstFigure(p)->FindBone("a")->components);
    ASSERT_EQ(n->weightedByNames, (std::vector<std::string>{"a", "root"}));
    const WeightTable& t = *n->weightTables[0];
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.bones[0], 1);  // "root"
    EXPECT_FLOAT_EQ(t.weights[0], 0.75f);
    EXPECT_EQ(t.bones[1], 0);  // "a"
    EXPECT_FLOAT_EQ(t.weights[1], 0.25f);
    for (int point : {1, 2}) {  // a dropped or unknown bone leaves no weight on any bone
        for (int k = 0; k < 4; k++) {
            EXPECT_GE(t.bones[size_t(4 * point + k)], 0);
            EXPECT_LT(t.bones[size_t(4 * point + k)], 2);
        }
    }
    CloseProject(p);
}

TEST_F(FigureChunksTest, AFigureFileCarriesTheObjectsMaterialsAndTexturesItUses)
{
    Project* source = MakeProject();
    auto* unused = new Object("unused");
    unused->AddComponent(new SphereCom);
    source->AddObject(unused);
    source->AddGlobalMaterial(new Material("spare"));
    SetCurrentProject(source);
    source->ResolveMaterials();
    Figure* figure = FirstFigure(source);
    figure->ResolveObjectReferences(source);
    const std::string expected = Dump(figure);
    ASSERT_TRUE(WriteFigureFile(figure, Path("walker.vqm").c_str(), true));
    const std::string text = ReadWhole(Path("walker.vqm"));
    EXPECT_LT(text.find("material { \"paint\""), text.find("object { \"arm\""));
    EXPECT_LT(text.find("object { \"arm\""), text.find("figure { \"walker\""));
    EXPECT_EQ(text.find("unused"), std::string::npos);
    EXPECT_EQ(text.find("spare"), std::string::npos);

    Project* read = ReadProjectFile(Path("walker.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Dump(FirstFigure(read)), expected);
    EXPECT_NE(read->objects.Find("arm"), nullptr);
    EXPECT_NE(FindMaterialByName(read->globalMaterials, "paint"), nullptr);
    CloseProject(read);

    ASSERT_TRUE(WriteFigureFile(figure, Path("alone.vqm").c_str(), false));
    const std::string alone = ReadWhole(Path("alone.vqm"));
    EXPECT_EQ(alone.find("\r\nobject {"), std::string::npos);
    EXPECT_NE(alone.find("figure { \"walker\""), std::string::npos);
    CloseProject(source);
}

// Limits that are no numbers (a division gone wrong) still write a file
// that reads.
TEST_F(FigureChunksTest, JointLimitsThatAreNoNumbersWriteAsZero)
{
    Bone bone("b");
    bone.SetJointDOFX(Dof(-std::numeric_limits<float>::infinity(), std::nanf(""), 1e-7f));
    TestWrite writing;
    WriteDof('X', bone.dofX);
    EXPECT_EQ(writing.Text(), "dof { \"X\"  0  0 1e-07 }");
}

// The text with a comment after every "bone" keyword: no bone stands in the
// plain form the reader parses straight from the bytes, and the token reader
// reads them all.
std::string CommentedBones(std::string text)
{
    for (size_t at = text.find("bone {"); at != std::string::npos; at = text.find("bone {", at + 1))
        text.insert(at + 4, " /* */");
    return text;
}

// Leaf bones in the writer's plain form are parsed straight from the bytes;
// the figure they make, the names they are given and the file saved of it
// must be those of the token reader, plain bones mixed with every form the
// parser leaves to it, and an unknown chunk after a run of plain bones must
// be saved where it stood.
TEST_F(FigureChunksTest, PlainBonesReadAsTheTokenReaderReadsThem)
{
    const std::string text = "figure { \"flock\"\n"
                             "  bone { \"root\"\n    length { 4 }\n"
                             "    bone { \"a\"\n      length { 2 }\n    }\n"
                             "    bone { \"b\" length { 2.5 } diameter { 0.5 } }\n"
                             "    bone { \"a\" length { 3 } }\n"
                             "    bone { \"7\" length { 1 } }\n"
                             "    bone { \"q\\\"uote\" length { 1 } }\n"
                             "    bone { length { 1 } }\n"
                             "    bone { \"c\" length { -1.25 } }\n"
                             "    bone { \"d\" length { 2 } orientation { (0 0.6 0 0.8) } }\n"
                             "    bone { \"e\" length 2 }\n"
                             "    bone { \"f\" length { 1e2 } }\n"
                             "    bone { \"h\" length { 2 } bone { \"k\" length { 1 } } }\n"
                             "    bone { \"g\" length { 0.125 } diameter { 3 } }\n"
                             "    mystery { 1 2 }\n"
                             "    bone { \"bone01\" length { 2 } }\n"
                             "  }\n"
                             "}\n";
    auto read = [this](const std::string& source, std::string* dump, std::string* saved) {
        Project* p = ReadText(source);
        ASSERT_NE(p, nullptr);
        *dump = Dump(FirstFigure(p));
        ASSERT_TRUE(WriteProjectFile(p, Path("saved.vqm").c_str(), true));
        *saved = ReadWhole(Path("saved.vqm"));
        CloseProject(p);
    };
    std::string tokensDump, tokensSaved, plainDump, plainSaved;
    read(CommentedBones(text), &tokensDump, &tokensSaved);
    read(text, &plainDump, &plainSaved);
    EXPECT_EQ(plainDump, tokensDump);
    EXPECT_EQ(plainSaved, tokensSaved);
    // What the token reader makes of them, as the writer has it.
    EXPECT_NE(tokensDump.find("bone a00 parent root"), std::string::npos) << tokensDump;
    EXPECT_NE(tokensDump.find("bone g parent root folder  size 0.125 3"), std::string::npos) << tokensDump;
    const size_t kept = tokensSaved.find("mystery");
    ASSERT_NE(kept, std::string::npos) << tokensSaved;
    EXPECT_LT(tokensSaved.find("\"g\""), kept);
    EXPECT_LT(kept, tokensSaved.find("\"bone01\""));

    // A bone refused after a run of plain ones is reported on its own line.
    const std::string damaged = "figure { \"flock\"\n  bone { \"root\"\n    bone { \"a\" length { 2 } }\n"
                                "    bone { \"b\" length { 2 } }\n    bone { \"c\" length { } }\n  }\n}\n";
    auto firstLine = [](const std::string& source) {
        TestRead reading(source.substr(std::strlen("figure")), true);
        delete ReadFigure(nullptr);
        return ProjectReader.errorListing.substr(0, ProjectReader.errorListing.find('\n'));
    };
    EXPECT_EQ(firstLine(damaged), "*** Error reading .vqm file on line 5 ***");
    EXPECT_EQ(firstLine(CommentedBones(damaged)), firstLine(damaged));
}

// A figure of 10^5 bones under its root, posed by a figure element: the file
// the program writes of it reads to the same figure, the element's copy holds
// every bone as the figure has it, and saving gives the bytes read. Most
// bones are in the plain form; every few carries what the plain form leaves
// to the token reader (a folder, limits, an orientation, an influence, a
// sphere, a child). Few bones have limits: each limit is a channel of the
// element, and the element looks its channels up one by one.
TEST_F(FigureChunksTest, AFigureElementOfHundredThousandSiblingBonesSavesTheBytesItWasRead)
{
    constexpr int kBones = 100000;
    std::string text = "figure { \"flock\"\n  bone { \"root\"\n    length { 4 }\n";
    for (int i = 0; i < kBones; i++) {
        text += "    bone { \"b" + std::to_string(i) + "\"\n      length { " + std::to_string(1 + i % 9) + " }\n";
        if (i % 5 == 1) text += "      diameter { 0.5 }\n";
        if (i % 7 == 2) text += "      folder { \"f" + std::to_string(i % 3) + "\" }\n";
        if (i % 11 == 3) text += "      orientation { (0 0.6 0 0.8) }\n";
        if (i % 997 == 4) text += "      dof { \"X\" -30 5 60 }\n";
        if (i % 17 == 5) text += "      influence { 0.1 1 2.5 0.9 0.5 1.25 }\n";
        if (i % 1009 == 6) text += "      sphere { name { \"s" + std::to_string(i) + "\" } diameter { 3 } }\n";
        if (i % 19 == 7) text += "      bone { \"c" + std::to_string(i) + "\" length { 2 } }\n";
        text += "    }\n";
    }
    text += "  }\n}\nscene { \"stage\"\n  frames { 10 }\n  figureelement { \"crowd\" \"flock\"\n    loc { (0 0 0) }\n  }\n}\n";
    Project* made = ReadText(text);
    ASSERT_NE(made, nullptr);
    const std::string figureDump = Dump(FirstFigure(made));
    ASSERT_TRUE(WriteProjectFile(made, Path("source.vqm").c_str(), true));
    CloseProject(made);
    const std::string source = ReadWhole(Path("source.vqm"));

    Project* read = ReadProjectFile(Path("source.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    Figure* figure = FirstFigure(read);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(Dump(figure), figureDump);
    auto* scene = static_cast<Scene*>(read->scenes.first);
    ASSERT_NE(scene, nullptr);
    auto* crowd = dynamic_cast<EFigure*>(scene->FindElement("crowd"));
    ASSERT_NE(crowd, nullptr);
    ASSERT_NE(crowd->instance, nullptr);
    // The copy: the same bones below its own root, in the same tree, with
    // the same records and colours, each under its own name in the copy's
    // names.
    const auto belowRoot = [](const std::string& dump) {
        const size_t root = dump.find("\nbone root ");
        return root == std::string::npos ? dump : dump.substr(dump.find("\nbone ", root + 1));
    };
    const std::string copied = belowRoot(Dump(crowd->instance.get())), original = belowRoot(figureDump);
    size_t differs = 0;
    while (differs < std::min(copied.size(), original.size()) && copied[differs] == original[differs]) differs++;
    EXPECT_TRUE(copied == original) << "first difference: " << copied.substr(differs > 60 ? differs - 60 : 0, 160)
                                    << "\ninstead of: " << original.substr(differs > 60 ? differs - 60 : 0, 160);
    std::vector<Bone*> bones, copies;
    Bone::CollectBones(bones, figure->root, false);
    Bone::CollectBones(copies, crowd->instance->root, false);
    ASSERT_EQ(copies.size(), bones.size());
    EXPECT_GT(bones.size(), size_t(kBones));
    int differing = 0;
    for (size_t i = 0; i < bones.size(); i++) {
        Bone* copy = copies[i];
        if (std::memcmp(copy->color, bones[i]->color, sizeof copy->color) != 0 ||
            crowd->instance->FindBone(bones[i]->GetName()) != copy || copy->figure != crowd->instance.get())
            differing++;
    }
    EXPECT_EQ(differing, 0);

    ASSERT_TRUE(WriteProjectFile(read, Path("saved.vqm").c_str(), true));
    CloseProject(read);
    EXPECT_TRUE(ReadWhole(Path("saved.vqm")) == source) << "the saved file differs from the one read";
}

// Every prefix of the fixture, and figures nested or spread past what a file
// of people holds, end in a clean failure or a project: never a crash or a
// wait.
TEST_F(FigureChunksTest, DamagedFiguresFailCleanly)
{
    const std::string whole = ReadWhole(std::string(KX_TEST_DATA_DIR) + "/figure.vqm");
    ASSERT_FALSE(whole.empty());
    TextureWarningsEnabled = false;
    const int32_t traces = TraceFlags;
    TraceFlags = 0;
    // Every prefix of the figure chunk through the figure reader, and a
    // sample of the whole file's prefixes through the project reader.
    const std::string chunk = whole.substr(whole.find("figure {") + std::strlen("figure"));
    for (size_t cut = 0; cut < chunk.size(); cut++) {
        TestRead reading(chunk.substr(0, cut));
        delete ReadFigure(nullptr);
        EXPECT_TRUE(cut + 2 >= chunk.size() || reading.Errors() > 0) << cut;
    }
    for (size_t cut = 0; cut < whole.size(); cut += 17) {
        Project* p = ReadText(whole.substr(0, cut));
        if (p) CloseProject(p);
        plat::Headless().Reset();
    }

    std::string deep = "figure { \"deep\" bone { ";
    for (int i = 0; i < 5000; i++) deep += "bone { ";
    Project* p = ReadText(deep);
    EXPECT_EQ(p, nullptr);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("nested too deeply"), std::string::npos) << Boxes().back().text;

    std::string wide = "figure { \"wide\" bone { ";
    for (int i = 0; i < 3000; i++) wide += "bone { sphere { } } ";
    p = ReadText(wide + "} }");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(FirstFigure(p)->boneNames.Count(), 3001);
    EXPECT_EQ(FirstFigure(p)->componentNames.Count(), 3000);
    CloseProject(p);
    TraceFlags = traces;
}

}  // namespace

// A figure element of 10^4 sibling bones, every 13th with a joint limit,
// whose file keys most of those joints (in reverse bone order, one of them
// twice) among user channels (one given twice): each channel comes once,
// those of the file in the file's order with the later chunk's keys, the
// joints the file left out after them in the figure's order; and the file
// the program writes reads to the same channels and the same bytes.
TEST_F(FigureChunksTest, AFigureElementReadsThousandsOfJointChannelsEachOnceInOrder)
{
    constexpr int kBones = 10000;
    std::string text = "figure { \"flock\"\n  bone { \"root\"\n    length { 4 }\n";
    for (int i = 0; i < kBones; i++) {
        text += "    bone { \"b" + std::to_string(i) + "\"\n      length { 2 }\n";
        if (i % 13 == 0) text += "      dof { \"X\" -30 5 60 }\n";
        text += "    }\n";
    }
    text += "  }\n}\nscene { \"stage\"\n  frames { 100 }\n  figureelement { \"crowd\" \"flock\"\n";
    const auto keyed = [](const std::string& channel, int frame) {
        return "    controller { \"" + channel + "\"\n      track {\n        floatkey { " + std::to_string(frame) +
               " 7 -5 5 \"S\" }\n      }\n    }\n";
    };
    const auto user = [](const char* name) {
        return "    controller { \"" + std::string(name) +
               "\"\n      user { }\n      type { \"float\" }\n      openvalue { 3 }\n    }\n";
    };
    std::vector<std::string> expected;
    text += user("first");
    expected.push_back("first");
    text += user("mark");
    for (int i = kBones - 1; i >= 0; i--) {
        if (i % 13 != 0 || i % 39 == 0) continue;  // every third joint is left to the element
        const std::string channel = "joint.b" + std::to_string(i) + "-X";
        text += keyed(channel, i % 50);
        expected.push_back(channel);
    }
    text += keyed("joint.b13-X", 99);  // again: its place stays, these keys win
    text += user("mark");              // again: the channel is made anew, last
    expected.push_back("mark");
    for (int i = 0; i < kBones; i += 39) expected.push_back("joint.b" + std::to_string(i) + "-X");
    text += "  }\n}\n";

    const auto names = [](Element* e) {
        std::vector<std::string> out;
        for (Controller* c = e->controllers; c; c = c->Next()) out.push_back(c->fullName);
        return out;
    };
    const auto crowdOf = [](Project* p) {
        auto* scene = p ? static_cast<Scene*>(p->scenes.first) : nullptr;
        return scene ? dynamic_cast<EFigure*>(scene->FindElement("crowd")) : nullptr;
    };
    Project* made = ReadText(text);
    ASSERT_NE(made, nullptr);
    EFigure* crowd = crowdOf(made);
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(names(crowd), expected);
    Controller* twice = crowd->FindController("joint.b13-X");
    ASSERT_NE(twice, nullptr);
    ASSERT_NE(twice->track->curve, nullptr);
    ASSERT_EQ(twice->track->curve->knotCount, 1);
    EXPECT_EQ(twice->track->curve->GetKnotFrame(0), 99);
    EXPECT_EQ(twice->bone, crowd->instance->FindBone("b13"));
    ASSERT_TRUE(WriteProjectFile(made, Path("joints.vqm").c_str(), true));
    CloseProject(made);
    const std::string written = ReadWhole(Path("joints.vqm"));

    Project* read = ReadProjectFile(Path("joints.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(crowdOf(read), nullptr);
    EXPECT_EQ(names(crowdOf(read)), expected);
    ASSERT_TRUE(WriteProjectFile(read, Path("again.vqm").c_str(), true));
    CloseProject(read);
    EXPECT_TRUE(ReadWhole(Path("again.vqm")) == written) << "the saved file differs from the one read";
}
