// Morph targets in project files: each mesh keeps its offsets per target,
// the object its list of targets, and a save never disturbs the target in use.
#include "model/ProjectTestSupport.h"

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/UndoList.h"
#include "projectfile/ProjectFile.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Follows morph targets through WriteProjectFile and ReadProjectFile from two sides. One test
// builds an object in memory, edits a point under a current target, saves, reads the file back and
// saves the result again. The other starts from file text and looks at which targets the object
// ends up with. Each test works in a temporary folder of its own.
class MorphChunksTest : public ProjectTest {};

TEST_F(MorphChunksTest, TargetsAndOffsetsReadBackAndASaveLeavesTheTargetInUse)
{
    const std::string folder = MakeTempFolder();
    Project* p = NewProject("morphs");
    auto* object = new Object("face");
    auto* mesh = new MeshCom;
    mesh->SetName("skin");
    std::unique_ptr<SimpleSolid> cube = MakeCube();
    cube->ReserveMaterials(0);
    mesh->SetMesh(cube.release());
    object->AddComponent(mesh);
    auto* smile = new MorphTarget("smile");
    auto* frown = new MorphTarget("frown");
    object->AddMorphTarget(smile);
    object->AddMorphTarget(frown);
    ASSERT_TRUE(p->objects.Insert(object));
    AppendToItemChain(p->objects.first, static_cast<NamedItem*>(object));

    // An edit of the smile: point 6 moves up.
    object->undoEnabled = true;
    object->SetCurrentMorphTarget(smile);
    const Point3 base = mesh->mesh->points[6];
    mesh->mesh->points[6] += Point3{0, 0.5f, 0};
    object->SetCurrentMorphTarget(smile);
    // Taken after the second selection, so whatever step that call records belongs to the edit and
    // only a step added by the save can change it.
    UndoObj* last = object->undoList->current;

    const std::string path = folder + "/face.vqm";
    ASSERT_TRUE(WriteProjectFile(p, path.c_str(), false));
    // Still the smile, with no step recorded by the save.
    EXPECT_EQ(object->GetCurrentMorphTarget(), smile);
    // The save must write the base shape although the live points hold the edited one, so the live
    // points are compared as well as the selected target.
    EXPECT_EQ(mesh->mesh->points[6], (base + Point3{0, 0.5f, 0}));
    EXPECT_EQ(object->undoList->current, last);
    const std::string text = ReadWhole(path);
    EXPECT_NE(text.find("(1 1 1)"), std::string::npos) << "the base shape is written";
    // Only the moved point is listed, by its index 6. The writer prints 0.5 with five decimals and
    // zeros as a bare 0.
    EXPECT_NE(text.find("morphoffsets { \"smile\"\r\n      6 (0 0.50000 0)\r\n    }"), std::string::npos) << text;
    // The frown moves no point and still gets its chunk, after the smile's, so the list order
    // survives.
    EXPECT_NE(text.find("  morphtarget {\r\n    name { \"smile\" }\r\n  }\r\n  morphtarget {\r\n    name { \"frown\" }"),
              std::string::npos);

    Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    auto* back = static_cast<Object*>(read->objects.Find("face"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->FirstMorphTarget(), nullptr);
    EXPECT_EQ(back->FirstMorphTarget()->name, "smile");
    ASSERT_NE(back->FindMorphTarget("frown"), nullptr);
    EXPECT_EQ(back->FirstMorphTarget()->NextTarget(), back->FindMorphTarget("frown"));
    auto* skin = static_cast<MeshCom*>(back->FirstComponent());
    EXPECT_EQ(skin->mesh->points[6], base);
    MorphTargetOffsets* offsets = skin->FindMorphOffsets("smile");
    ASSERT_NE(offsets, nullptr);
    ASSERT_EQ(offsets->count, 1);
    EXPECT_EQ(offsets->pointIndices[0], 6);
    EXPECT_FLOAT_EQ(offsets->offsets[0].y, 0.5f);

    ASSERT_TRUE(WriteProjectFile(read, (folder + "/again.vqm").c_str(), false));
    // The first save was made with the smile applied to the points, this one from base points.
    // Equal bytes show that the text does not depend on the target in use.
    EXPECT_EQ(ReadWhole(folder + "/again.vqm"), text);
    object->undoEnabled = false;
}

// A morphtarget chunk adds a target only under a new name; offsets name
// targets of their own.
TEST_F(MorphChunksTest, TargetsNamedByOffsetsAndByTargetChunks)
{
    const std::string folder = MakeTempFolder();
    std::ofstream(folder + "/t.vqm", std::ios::binary)
        << "object { \"o\" mesh { materiallist { materialname { \"m\" } } points { (0 0 0) (1 0 0) (0 1 0) }"
           " faces { 3 0 0 -1 ( (0) (1) (2) ) } morphoffsets { \"wink\" 1 (0 1 0) 2 } }"
           " morphtarget { name { \"wink\" } } morphtarget { name { \"blink\" } } morphtarget { } }";
    Project* p = ReadProjectFile((folder + "/t.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    auto* o = static_cast<Object*>(p->objects.first);
    ASSERT_NE(o->FirstMorphTarget(), nullptr);
    EXPECT_EQ(o->FirstMorphTarget()->name, "wink");
    ASSERT_NE(o->FirstMorphTarget()->NextTarget(), nullptr);
    // The offsets name wink before its chunk is reached, so that chunk adds nothing and blink
    // comes next. The empty chunk adds nothing either.
    EXPECT_EQ(o->FirstMorphTarget()->NextTarget()->name, "blink");
    EXPECT_EQ(o->FirstMorphTarget()->NextTarget()->NextTarget(), nullptr);
    // The offsets are index 1 with (0 1 0), then a lone index 2 with no offset behind it, which
    // makes no entry.
    EXPECT_EQ(static_cast<MeshCom*>(o->FirstComponent())->FindMorphOffsets("wink")->count, 1);
}

}  // namespace
