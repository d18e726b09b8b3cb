// Scenes, sequences and figures made to be misread: frame counts and
// placements past the frames a key may have, IK chains naming bones that are
// not there, names given twice, and documents that are missing. Each is read
// as far as it can be, the user is told once what was changed or left out,
// and what the program saves reads back as it was.
#include "model/ProjectTestSupport.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"

#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// Named: batched with the other files of the folder, the helpers would meet
// theirs.
namespace hostileanimation {

const std::string kHeader = "header { version { \"1.01.1395\" } }\r\n";

// A figure "walker" of a hip and a spine, and a sequence "walk" of frames
// moving its spine, keyed at the sequence's first, middle and last frame.
std::string Walker(int frames = 40)
{
    return "figure { \"walker\" bone { \"hips\" bone { \"spine\" length { 5 } } } }\r\n"
           "sequence { \"walk\" figure { \"walker\" } frames { " +
           std::to_string(frames) +
           " }\r\n"
           "  jointangle { \"spine\" \"X\" track { floatkey { 0 1 } floatkey { " +
           std::to_string(frames / 2) + " 2 } floatkey { " + std::to_string(frames - 1) + " 3 } } }\r\n}\r\n";
}

class HostileAnimationTest : public ProjectFolderTest {
protected:
    void TearDown() override
    {
        if (project) CloseProject(project);
        ProjectFolderTest::TearDown();
    }

    // The texts of the boxes shown from the mark on.
    std::vector<std::string> BoxesSince(size_t mark)
    {
        std::vector<std::string> texts;
        for (size_t i = mark; i < Boxes().size(); i++) texts.push_back(Boxes()[i].text);
        return texts;
    }

    Project* Open(const std::string& text)
    {
        project = ReadText(kHeader + text);
        return project;
    }

    std::string Save(const char* name)
    {
        EXPECT_TRUE(WriteProjectFile(project, Path(name).c_str(), true));
        return ReadWhole(Path(name));
    }

    // Saved, read again without a word, and saved to the same bytes.
    void ExpectSavedFileReadsBackTheSame()
    {
        const std::string first = Save("first.vqm");
        CloseProject(project);
        const size_t mark = Boxes().size();
        project = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(project, nullptr) << first;
        EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{});
        EXPECT_EQ(Save("second.vqm"), first);
    }

    Scene* FirstScene() { return static_cast<Scene*>(project->scenes.first); }

    Project* project = nullptr;
};

// A frame count past the last frame a key may have is shortened to the frames
// keys can reach, whatever its digits (never cut to 32 bits), and the user is
// told once for the whole file; a count at the limit is taken as it is.
TEST_F(HostileAnimationTest, FrameCountsPastTheKeyFramesAreShortenedAndToldOnce)
{
    const std::string told = "3 scenes or sequences of this file had more than 1000000 frames and were shortened to "
                             "1000000.";
    const size_t mark = Boxes().size();
    ASSERT_NE(Open("scene { \"long\" frames { 1500000 } frames { 1000001 } null { \"n\" } }\r\n"
                   "scene { \"wrapped\" frames { 4294967297 } }\r\n"
                   "scene { \"limit\" frames { 1000000 } }\r\n"
                   "sequence { \"s\" frames { 99999999999 } }\r\n"),
              nullptr);
    EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{told});
    std::vector<int32_t> frames;
    for (NamedItem* item = project->scenes.first; item; item = item->next)
        frames.push_back(static_cast<Scene*>(item)->GetFrameCount());
    EXPECT_EQ(frames, (std::vector<int32_t>{1000000, 1000000, 1000000}));
    EXPECT_EQ(static_cast<Sequence*>(project->sequences.first)->frameCount, 1000000);
    EXPECT_EQ(FirstScene()->FindElement("n")->summaryTrack->length, 1000000);
    ExpectSavedFileReadsBackTheSame();
}

// A placement starts at a frame a key may have: one outside is left out (the
// rest of the file read) and told; one whose sequence runs past the last key
// frame places the keys that fit, and its own keys are never written as the
// element's, so the saved file reads back as it was. Placements keep their
// order through a save (where two overlap, it says whose keys win).
TEST_F(HostileAnimationTest, PlacementsOutsideTheKeyFramesAreLeftOutAndTold)
{
    const size_t mark = Boxes().size();
    ASSERT_NE(Open(Walker() +
                   "scene { \"s\" frames { 1000000 }\r\n"
                   "  figureelement { \"hero\" \"walker\"\r\n"
                   "    namedsequence { \"walk\" -2147483600 } namedsequence { \"walk\" 99999999999 }\r\n"
                   "    namedsequence { \"walk\" 2147483600 } namedsequence { \"walk\" 1000000 }\r\n"
                   "    namedsequence { \"walk\" 999970 } }\r\n}\r\n"),
              nullptr);
    EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{"4 sequences placed on figure elements outside frames 0 to "
                                                         "999999 were left out."});
    auto* hero = static_cast<EFigure*>(FirstScene()->FindElement("hero"));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->sequenceReferences.size(), 1u);
    EXPECT_EQ(hero->sequenceReferences[0]->start, 999970);
    EXPECT_EQ(hero->sequenceReferences[0]->end, 999999);
    Controller* spine = hero->FindController("joint.spine-X");
    ASSERT_NE(spine, nullptr);
    // Keys at 999970 and 999990; the one at 1000009 does not fit.
    ASSERT_EQ(spine->track->curve->knotCount, 2);
    int32_t frames[2] = {};
    float values[2] = {};
    ASSERT_EQ(spine->track->GetFloatKeys(0, INT32_MAX, frames, values), 2);
    EXPECT_EQ(frames[1], 999990);
    EXPECT_LE(spine->track->length, 1000000);
    const std::string saved = Save("placed.vqm");
    EXPECT_EQ(saved.find("joint.spine-X"), std::string::npos) << saved;
    ExpectSavedFileReadsBackTheSame();
}

// IK chains naming a bone their figure lacks cannot be built: the user is
// told once which chains and bones, the chains that can be built are.
TEST_F(HostileAnimationTest, ChainsNamingAMissingBoneAreToldOnce)
{
    const size_t mark = Boxes().size();
    ASSERT_NE(Open("figure { \"f\" bone { \"hips\" bone { \"spine\" bone { \"neck\" } } }\r\n"
                   "  ikchain { \"good\" start { \"hips\" } end { \"neck\" } }\r\n"
                   "  ikchain { \"noend\" start { \"hips\" } end { \"head\" } }\r\n"
                   "  ikchain { \"nostart\" start { \"tail\" } end { \"neck\" } }\r\n"
                   "  ikchain { \"neither\" start { \"a\" } end { \"b\" } }\r\n}\r\n"
                   "figure { \"g\" bone { \"root\" } ikchain { \"same\" start { \"x\" } end { \"x\" } } }\r\n"),
              nullptr);
    EXPECT_EQ(BoxesSince(mark),
              std::vector<std::string>{"4 IK chains of this file name a bone their figure lacks and were left out:\n\n"
                                       "Missing Bone \"head\"\nin IK Chain \"noend\" of Figure \"f\"\n\n"
                                       "Missing Bone \"tail\"\nin IK Chain \"nostart\" of Figure \"f\"\n\n"
                                       "Missing Bones \"a\" and \"b\"\nin IK Chain \"neither\" of Figure \"f\"\n\n"
                                       "Missing Bone \"x\"\nin IK Chain \"same\" of Figure \"g\""});
    auto* f = static_cast<Figure*>(project->figures.Find("f"));
    ASSERT_NE(f->ikChains, nullptr);
    EXPECT_EQ(f->ikChains->name, "good");
    EXPECT_EQ(f->ikChains->next, nullptr);

    // Many are listed up to a limit, in the same one box.
    std::string many = "figure { \"f\" bone { \"hips\" }\r\n";
    for (int i = 0; i < 25; i++)
        many += "  ikchain { \"c" + std::to_string(i) + "\" start { \"hips\" } end { \"no\" } }\r\n";
    CloseProject(project);
    const size_t again = Boxes().size();
    ASSERT_NE(Open(many + "}\r\n"), nullptr);
    const std::vector<std::string> told = BoxesSince(again);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("25 IK chains of this file name a bone their figure lacks and were left out:", 0), 0u);
    EXPECT_NE(told[0].find("in IK Chain \"c19\""), std::string::npos);
    EXPECT_EQ(told[0].find("in IK Chain \"c20\""), std::string::npos);
    EXPECT_EQ(told[0].substr(told[0].size() - 14), "\n\n(and 5 more)") << told[0];
}

// Bones and elements whose name an earlier one holds are renamed as other
// items of a file are, and told in the same one message. The first item the
// file gives a name keeps it, also against a name made for an unnamed item
// before it, so what the file refers to by name is what the program finds:
// chains, joint angles of sequences, joint channels of figure elements,
// targets of elements.
TEST_F(HostileAnimationTest, TakenBoneAndElementNamesAreRenamedAndReferencesKeepTheirItem)
{
    const size_t mark = Boxes().size();
    ASSERT_NE(Open("figure { \"f\" bone { \"a\" bone { \"a\" bone { \"a\" } } bone { length { 7 } }\r\n"
                   "    bone { \"bone01\" length { 3 } } }\r\n"
                   "  ikchain { \"c\" start { \"a\" } end { \"bone01\" } }\r\n}\r\n"
                   "sequence { \"walk\" figure { \"f\" } frames { 10 }\r\n"
                   "  jointangle { \"bone01\" \"X\" track { floatkey { 0 30 } } } }\r\n"
                   "scene { \"s\" frames { 10 }\r\n"
                   "  null { loc { (1 0 0) } }\r\n"
                   "  null { \"target01\" loc { (2 0 0) } }\r\n"
                   "  camera { \"cam\" target { \"target01\" } }\r\n"
                   "  null { \"n\" loc { (3 0 0) } null { \"n\" loc { (4 0 0) } } }\r\n"
                   "  null { \"n\" } null { \"7\" } null { \"7\" }\r\n"
                   "  figureelement { \"hero\" \"f\" namedsequence { \"walk\" 0 }\r\n"
                   "    controller { \"joint.bone01-Y\" openvalue { 12 } } }\r\n}\r\n"),
              nullptr);
    EXPECT_EQ(BoxesSince(mark), std::vector<std::string>{"5 items of this file had a name already in use and were "
                                                         "renamed."});
    auto* f = static_cast<Figure*>(project->figures.Find("f"));
    std::vector<std::string> bones;
    std::vector<Bone*> all;
    Bone::CollectBones(all, f->root, false);
    for (Bone* b : all) bones.push_back(b->name);
    EXPECT_EQ(bones, (std::vector<std::string>{"a", "a00", "a01", "bone02", "bone01"}));
    Bone* named = f->FindBone("bone01");
    EXPECT_EQ(named->length, 3.0f);
    EXPECT_EQ(f->ikChains->endBone, named);
    EXPECT_EQ(f->ikChains->startBone, f->root);
    EXPECT_EQ(static_cast<Sequence*>(project->sequences.first)->jointAngles->bone, named);

    Scene* s = FirstScene();
    auto x = [&](const char* name) { return s->FindElement(name) ? s->FindElement(name)->position.x : -1.0f; };
    EXPECT_EQ(x("target01"), 2.0f);
    EXPECT_EQ(x("target02"), 1.0f);
    EXPECT_EQ(s->FindElement("cam")->target, s->FindElement("target01"));
    // A parent comes before its children in the file.
    EXPECT_EQ(x("n"), 3.0f);
    EXPECT_EQ(x("n00"), 4.0f);
    EXPECT_NE(s->FindElement("n01"), nullptr);
    EXPECT_NE(s->FindElement("7"), nullptr);
    EXPECT_NE(s->FindElement("target00"), nullptr);
    auto* hero = static_cast<EFigure*>(s->FindElement("hero"));
    Controller* joint = hero->FindController("joint.bone01-Y");
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(joint->bone, nullptr);
    EXPECT_EQ(joint->bone->name, "bone01");
    EXPECT_EQ(joint->bone->length, 3.0f);
    ExpectSavedFileReadsBackTheSame();
}

// Every missing document is counted and listed under the element that names
// it, a figure element's missing sequences too; a sequence whose figure is
// missing keeps the figure's name through a save.
TEST_F(HostileAnimationTest, MissingDocumentsAreListedUnderTheirElementAndKeptThroughASave)
{
    ASSERT_NE(Open("sequence { \"walk\" figure { \"nobody\" } frames { 10 } }\r\n"
                   "scene { \"s\" frames { 10 }\r\n"
                   "  figureelement { \"ghost\" \"nobody\"\r\n"
                   "    namedsequence { \"gone\" 5 } namedsequence { \"walk\" 0 } }\r\n"
                   "  objectelement { \"box\" \"crate\" }\r\n}\r\n"),
              nullptr);
    EXPECT_EQ(project->CountMissingItems(false), 4);
    const size_t mark = Boxes().size();
    project->CountMissingItems(true);
    EXPECT_EQ(BoxesSince(mark), (std::vector<std::string>{"Missing Figure \"nobody\"\nin Sequence \"walk\"",
                                                          "Missing Figure \"nobody\"\nin Element \"ghost\"",
                                                          "Missing Sequence \"gone\"\nin Element \"ghost\"",
                                                          "Missing Object \"crate\"\nin Element \"box\""}));
    const std::string saved = Save("missing.vqm");
    EXPECT_NE(saved.find("sequence { \"walk\"\r\n  figure { \"nobody\" }"), std::string::npos) << saved;
    ExpectSavedFileReadsBackTheSame();
    EXPECT_EQ(project->CountMissingItems(false), 4);
}

}  // namespace hostileanimation
