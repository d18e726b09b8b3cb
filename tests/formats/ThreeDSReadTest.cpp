// The 3D Studio reader on files built chunk by chunk: what each chunk gives,
// and damaged or hostile files refused with a count, never a crash.
#include "formats/ThreeDSFixtures.h"

#include "draw/Material.h"
#include "foundation/GPScan.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"

#include <cmath>
#include <limits>

namespace {

// Every mesh component of the object, groups entered.
void CollectMeshes(ComRec* first, std::vector<ComRec*>& out)
{
    // Depth-first and in list order, so tests can index the result by the order of the meshes. A
    // group is entered but not listed itself, and a component of any other kind is listed whether
    // or not it holds a mesh.
    for (ComRec* c = first; c; c = c->NextComponent()) {
        if (c->kind == SHAPE_GROUP)
            CollectMeshes(static_cast<GroupCom*>(c)->members, out);
        else
            out.push_back(c);
    }
}

// The pointers are borrowed from the object and dangle once it is deleted, so each test reads what
// it needs before its delete.
std::vector<ComRec*> Meshes(Object* object)
{
    std::vector<ComRec*> out;
    CollectMeshes(object->FirstComponent(), out);
    return out;
}

// A material entry with one property chunk.
TestChunk Property(uint16_t id, std::vector<TestChunk> sub) { return {id, "", std::move(sub)}; }

Material* OnlyMaterial(Object* object)
{
    Material* m = object->GetMaterials();
    return m;
}

} // namespace

// The same valid bytes are stored under each name, so only the extension can decide between
// reading and refusing.
TEST_F(ThreeDSTest, ExtensionsOfAnyCaseAreReadAndAFileWithoutOneIsNot)
{
    const std::string bytes = File({Triangle("tri")}).Bytes();
    for (const char* name : {"a.3DS", "b.3Ds"}) {
        WriteAll(Path(name), bytes);
        Object* object = ImportFileByExtension(Path(name).c_str());
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(Meshes(object).size(), 1u);
        // The import hands the object over to the caller, which deletes it.
        delete object;
    }
    WriteAll(Path("model"), bytes);
    EXPECT_EQ(ImportFileByExtension(Path("model").c_str()), nullptr);
}

// A format holds one text stream at a time. The refused second open must leave the first one
// usable, which is why a number is read after it.
TEST_F(ThreeDSTest, ASecondTextStreamOnOneFormatFailsWithTheCountOne)
{
    WriteAll(Path("a.txt"), "1 2\n");
    _3DSformat format;
    ASSERT_NE(format.OpenTextFile(Path("a.txt").c_str(), false), nullptr);
    EXPECT_EQ(format.OpenTextFile(Path("a.txt").c_str(), false), nullptr);
    EXPECT_EQ(ImportErrorCount, 1);
    // The numbers of the first stream still read, signs and all.
    ASSERT_TRUE(format.BindScanner(nullptr, nullptr));
    float value = 0;
    EXPECT_TRUE(format.ReadNumber(&value));
    EXPECT_EQ(value, 1.0f);
    // The first close succeeds and the second reports false, because by then no stream is open.
    EXPECT_TRUE(format.CloseTextFile());
    EXPECT_FALSE(format.CloseTextFile());
}

// Each material isolates one encoding: float colours, linear colours alone, both byte colours
// together, and float percentages. The triangle gives the file a mesh beside its materials.
TEST_F(ThreeDSTest, ColoursAndPercentagesReadAsTheFormatEncodesThem)
{
    // A float channel is scaled by 255 and truncated: 0.25 gives 63.75 and reads 63. The negative
    // blue is held at 0 instead of wrapping to a large byte.
    const TestChunk colourF{CHUNK_3DS_COLOR_F, F32(0.25f) + F32(0) + F32(-0.5f), {}};
    const TestChunk colour24{CHUNK_3DS_COLOR_24, "\x10\x20\x30", {}};
    const TestChunk linear24{CHUNK_3DS_LIN_COLOR_24, "\x40\x50\x60", {}};
    // The cast keeps the bits of a negative value, so -5 is stored as 0xFFFB and must be read as
    // signed. Read as unsigned it would be 65531, which is full transparency.
    auto percent = [](uint16_t id, int16_t v) {
        return Property(id, {{CHUNK_3DS_INT_PERCENTAGE, U16(uint16_t(v)), {}}});
    };
    auto floatPercent = [](uint16_t id, float v) {
        return Property(id, {{CHUNK_3DS_FLOAT_PERCENTAGE, F32(v), {}}});
    };
    Object* object = Read(File({
        MatEntry({MatName("f"), Property(CHUNK_3DS_MAT_DIFFUSE, {colourF}), percent(CHUNK_3DS_MAT_TRANSPARENCY, -5),
                  percent(CHUNK_3DS_MAT_SHIN2PCT, 25)}),
        MatEntry({MatName("lin"), Property(CHUNK_3DS_MAT_DIFFUSE, {linear24})}),
        MatEntry({MatName("both"), Property(CHUNK_3DS_MAT_DIFFUSE, {colour24, linear24})}),
        // Float percentages are percentages too: 50 is half, 250 is all.
        MatEntry({MatName("floats"), floatPercent(CHUNK_3DS_MAT_TRANSPARENCY, 50.0f),
                  floatPercent(CHUNK_3DS_MAT_SHININESS, 250.0f)}),
        Triangle("tri"),
    }));
    ASSERT_NE(object, nullptr);
    // These references point into the object's materials and are valid only until the delete at
    // the end.
    const MaterialProperties& f = *object->FindMaterial("f")->front;
    EXPECT_EQ(f.diffuseColor.r, 63);
    EXPECT_EQ(f.diffuseColor.g, 0);
    EXPECT_EQ(f.diffuseColor.b, 0);
    EXPECT_EQ(f.diffuseColor.a, MaterialProperties().diffuseColor.a);  // -5 reads 0: no transparency
    EXPECT_FLOAT_EQ(f.specularFactor, 0.25f);
    // A linear colour is used when it is the only one given. In the next check COLOR_24 comes
    // first with 0x10, and the 0x40 of the linear chunk after it must not replace it.
    EXPECT_EQ(object->FindMaterial("lin")->front->diffuseColor.r, 0x40);
    EXPECT_EQ(object->FindMaterial("both")->front->diffuseColor.r, 0x10);
    const MaterialProperties& floats = *object->FindMaterial("floats")->front;
    // Transparency 50 leaves half of 255, which is 127.5 and reads 128. Shininess 250 is held at
    // 100, a fraction of 1, and the size is 2 to the power 1 / 0.15, about 101.6.
    EXPECT_EQ(floats.diffuseColor.a, 128);
    EXPECT_NEAR(floats.phongSize, std::pow(2.0, 1 / 0.15), 0.01);
    delete object;
}

TEST_F(ThreeDSTest, ChunksAreLeftAtTheirEndWhateverTheirHandlerRead)
{
    // Extra bytes after the points, and a chunk nobody knows, before the faces.
    TestChunk points = Points({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The chunk's length covers these 11 bytes while its point count does not. A reader that went
    // on from the last point would take "spare " for the next chunk's header and lose the faces.
    points.payload += "spare bytes";
    Object* object = Read(File({Named("tri", {points, TestChunk{0x4999, "unknown", {}}, Faces({0, 1, 2})}),
                                TestChunk{0x1234, "whatever", {}}}));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(Meshes(object).size(), 1u);
    EXPECT_EQ(Meshes(object)[0]->mesh->faceCount, 1);
    delete object;
}

// Both meshes hold the same kinds of chunk, and only the place of the texture vertices differs.
// They must already be read when the faces arrive, since a face gets its coordinates as it is
// made.
TEST_F(ThreeDSTest, TextureCoordinatesComeWithTheFacesReadAfterThem)
{
    // Three pairs for four points, so points 0 to 2 have a coordinate and point 3 has none. One
    // corner without a pair is enough to leave a whole face untextured.
    const TestChunk uv = TexVerts({0, 0, 1, 0, 0, 1});
    const std::vector<float> four{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    Object* object = Read(File({
        Named("before", {Points(four), uv, Faces({0, 1, 2, 1, 3, 2})}),  // face 2 names point 3: no (u, v)
        Named("after", {Points(four), Faces({0, 1, 2}), uv}),
    }));
    ASSERT_NE(object, nullptr);
    auto meshes = Meshes(object);
    ASSERT_EQ(meshes.size(), 2u);
    SimpleSolid* before = meshes[0]->mesh.get();
    EXPECT_TRUE(before->GetFaceFlags(0) & FACE_HAS_TEXCOORDS);
    EXPECT_FALSE(before->GetFaceFlags(1) & FACE_HAS_TEXCOORDS);
    // Corners are reversed: the first corner is the file's third point.
    EXPECT_EQ(before->GetFacePoint(0, 0), 2);
    // The pair's index follows the point through the reversal. File order 0, 1, 2 becomes corners
    // 2, 1, 0, and corner 0 carries pair 2.
    EXPECT_EQ(before->GetFaceCornerTexCoord(0, 0), 2);
    // Its faces were made before any pair was read, and the later chunk does not go back to them.
    EXPECT_FALSE(meshes[1]->mesh->GetFaceFlags(0) & FACE_HAS_TEXCOORDS);
    delete object;
}

// The file's own default material is renamed to an ordinary numbered name, so it cannot be
// confused with the program's built-in default.
TEST_F(ThreeDSTest, TheFilesDefaultMaterialArrivesNumberedAndMeshesWithoutGroupsTakeTheBuiltInOne)
{
    Object* object = Read(File({
        MatEntry({MatName(" -- default --")}),
        Triangle("named", {}),
        Named("grouped", {Points({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2}, {MatGroup(" -- default --", {0})})}),
    }));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->FindMaterial("default00"), nullptr);
    auto meshes = Meshes(object);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->mesh->GetMaterialN(0), theMeshMaterialDefaults.defaultMaterial);
    // A null name would make the string comparison below undefined, so the test stops here first.
    ASSERT_NE(meshes[1]->mesh->GetMaterialNameN(0), nullptr);
    EXPECT_STREQ(meshes[1]->mesh->GetMaterialNameN(0), "default00");
    delete object;
}

// One file is read under both settings of the global switch: the matrix origin either becomes the
// pivot, with the points unchanged, or is taken off each point.
TEST_F(ThreeDSTest, TheMeshMatrixOriginIsThePivotOrMovesThePoints)
{
    std::string matrix;
    // Nine values for an identity rotation, then the origin (1, 2, 3). With no rotation, the
    // origin alone accounts for whatever moves.
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 2.f, 3.f}) matrix += F32(v);
    const TestChunk file = File({Triangle("tri", {TestChunk{CHUNK_3DS_MESH_MATRIX, matrix, {}}})});
    for (bool keep : {true, false}) {
        Keep3DSOffsets = keep;
        Object* object = Read(file);
        ASSERT_NE(object, nullptr);
        ComRec* tri = Meshes(object)[0];
        const Point3 p = tri->mesh->points[1];  // the file's (1, 0, 0)
        // The file's third axis points up and the program's second does, so (x, y, z) reads as (x,
        // z, -y). The origin (1, 2, 3) becomes (1, 3, -2).
        if (keep) {
            EXPECT_EQ(p, (Point3{1, 0, 0}));
            EXPECT_EQ(tri->GetPivot().origin, (Point3{1, 3, -2}));
        } else {
            // The converted origin is subtracted from the converted point: (1, 0, 0) - (1, 3, -2)
            // = (0, -3, 2).
            EXPECT_EQ(p, (Point3{0, -3, 2}));
        }
        delete object;
    }
}

// ObjectNode takes the node's number, the mesh it names and its parent's number, with -1 for no
// parent.
TEST_F(ThreeDSTest, TheKeyframerPlacesTheMeshesItNamesAndGroupsTheRest)
{
    Object* object = Read(File({Triangle("a"), Triangle("b"), Triangle("c")},
                               {ObjectNode(0, "a", -1), ObjectNode(1, "b", 0)}));
    ASSERT_NE(object, nullptr);
    // "a" on top, its group holding "b", and one group for "c".
    int groups = 0;
    // Only the top of the list is walked, so a group nested inside another would not add to this
    // count.
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) groups += c->kind == SHAPE_GROUP;
    EXPECT_EQ(groups, 2);
    EXPECT_EQ(Meshes(object).size(), 3u);
    delete object;

    // Nodes that are their own parent, or each other's, lose no mesh.
    object = Read(File({Triangle("a"), Triangle("b"), Triangle("c")},
                       {ObjectNode(0, "a", 0), ObjectNode(1, "b", 2), ObjectNode(2, "c", 1)}));
    ASSERT_NE(object, nullptr);
    // "a" names itself as parent, and "b" and "c" name each other. A walk from the top nodes down
    // would reach none of the three, and a walk up the parents would not end.
    EXPECT_EQ(Meshes(object).size(), 3u);
    delete object;
}

TEST_F(ThreeDSTest, CamerasAndLightsMakeNoComponent)
{
    Object* object = Read(File({
        TestChunk{CHUNK_3DS_NAMED_OBJECT, Str("cam"), {{CHUNK_3DS_N_CAMERA, std::string(32, '\0'), {}}}},
        TestChunk{CHUNK_3DS_NAMED_OBJECT, Str("sun"), {{CHUNK_3DS_N_DIRECT_LIGHT, std::string(12, '\0'), {}}}},
        Triangle("tri"),
    }));
    ASSERT_NE(object, nullptr);
    // Meshes lists every component that is not a group, so a component made for the camera or the
    // light would raise this count.
    EXPECT_EQ(Meshes(object).size(), 1u);
    delete object;
}

// Damaged and hostile files: each is refused with at least one counted
// error, and nothing leaks or is touched out of bounds.
TEST_F(ThreeDSTest, DamagedFilesAreRefusedWithACount)
{
    // The damaged copies start from a file that is whole, so the one changed byte is the only
    // reason to refuse them.
    const std::string good = File({Triangle("tri")}).Bytes();
    std::string shortLength = good, pastParent = good, notMain = good, hugeCount = good;
    // The search string needs its explicit length because its first byte is zero. A chunk starts
    // with a two-byte id, low byte first, and a four-byte length, so offset 2 is the lowest length
    // byte. Any length below 6 cannot even cover that header.
    shortLength[good.find(std::string("\x00\x41", 2)) + 2] = 3;  // N_TRI_OBJECT of 3 bytes
    // Offset 4 is the third byte of the length, worth 65536 a step, so 0x7F there claims more than
    // eight million bytes.
    pastParent[good.find(std::string("\x10\x41", 2)) + 4] = 0x7F;  // POINT_ARRAY reaching past its object
    notMain[0] = 0x4C;
    // 65535 points of 12 bytes need 786,420 bytes, and the chunk holds 4. The count has to be
    // checked against the bytes left before it is believed.
    TestChunk many = File({Named("tri", {TestChunk{CHUNK_3DS_POINT_ARRAY, U16(65535) + F32(1), {}}})});
    float nan = std::numeric_limits<float>::quiet_NaN();
    TestChunk notFinite = File({Named("tri", {Points({0, 0, 0, nan, 0, 0, 0, 1, 0}), Faces({0, 1, 2})})});
    const std::string deep = [] {
        TestChunk c{0x4999, "", {}};
        // Each turn wraps the last chunk in another, giving 2001 levels. A reader that recursed
        // into unknown chunks would use stack for every one of them.
        for (int i = 0; i < 2000; i++) c = TestChunk{0x4999, "", {c}};
        return File({TestChunk{CHUNK_3DS_NAMED_OBJECT, Str("deep"), {c}}}).Bytes();
    }();
    // The last case stores the bare text "open" where the others use Str, so nothing ends the name
    // before the chunk does.
    const std::pair<const char*, std::string> cases[] = {
        {"length below 6", shortLength},
        {"past its parent", pastParent},
        {"first chunk not MAIN", notMain},
        {"cut inside a chunk", good.substr(0, good.size() - 5)},
        {"count past the chunk", many.Bytes()},
        {"not finite", notFinite.Bytes()},
        {"string without its zero", File({TestChunk{CHUNK_3DS_NAMED_OBJECT, "open", {}}}).Bytes()},
    };
    for (const auto& [what, bytes] : cases) {
        WriteAll(Path("bad.3ds"), bytes);
        EXPECT_EQ(The3DSFormat().Import(project, Path("bad.3ds").c_str(), folder.c_str(), "bad", "3ds"), nullptr)
            << what;
        // At least one, since a single damage may be noticed at several places. The label tells
        // which case failed.
        EXPECT_GE(ImportErrorCount, 1) << what;
    }
    // Deep nesting of unknown chunks is skipped whole; a long name is cut.
    WriteAll(Path("deep.3ds"), deep);
    Object* object = The3DSFormat().Import(project, Path("deep.3ds").c_str(), folder.c_str(), "deep", "3ds");
    ASSERT_NE(object, nullptr);
    delete object;
    object = Read(File({Triangle(std::string(1000, 'n'))}));
    ASSERT_NE(object, nullptr);
    // The name of 1000 characters is shortened to 255 and does not cause a refusal.
    EXPECT_EQ(std::string(Meshes(object)[0]->GetName()).size(), 255u);
    delete object;
}

TEST_F(ThreeDSTest, AMaterialNamedAgainKeepsTheOneAMeshHolds)
{
    // Pure colours contain zero bytes, so the strings are given their length. A plain literal
    // would end at the first zero.
    auto red = [] { return Property(CHUNK_3DS_MAT_DIFFUSE, {{CHUNK_3DS_COLOR_24, std::string("\xFF\x00\x00", 3), {}}}); };
    auto blue = [] { return Property(CHUNK_3DS_MAT_DIFFUSE, {{CHUNK_3DS_COLOR_24, std::string("\x00\x00\xFF", 3), {}}}); };
    Object* object = Read(File({
        MatEntry({MatName("x"), red()}),
        Named("tri", {Points({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2}, {MatGroup("x", {0, 7})})}),
        MatEntry({MatName("x"), blue()}),
    }));
    ASSERT_NE(object, nullptr);
    // The face group also lists face 7 of a mesh with one face. That entry must be passed over
    // without harm to face 0.
    SimpleSolid* mesh = Meshes(object)[0]->mesh.get();
    Material* held = mesh->GetMaterialN(mesh->GetFaceMaterial(0));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->front->diffuseColor.r, 255);
    // Both materials survive: the mesh still finds red, and the repeated name adds a numbered
    // entry instead of overwriting it.
    EXPECT_NE(object->FindMaterial("x00"), nullptr);
    delete object;
}

// The log has to be complete after a failed import as well, so the first half reads a file cut
// four bytes short.
TEST_F(ThreeDSTest, TheImportLogEndsWithTheErrorCountAndFollowsNoLink)
{
    LogFileImport = true;
    const std::string good = File({Triangle("tri")}).Bytes();
    WriteAll(Path("cut.3ds"), good.substr(0, good.size() - 4));
    EXPECT_EQ(The3DSFormat().Import(project, Path("cut.3ds").c_str(), folder.c_str(), "cut", "3ds"), nullptr);
    const std::string log = ReadAll(Path("logfile.dat"));
    EXPECT_NE(log.find("Trace file opened for"), std::string::npos);
    // Searched from the end, as the count closes the log. The marker is 13 characters long, which
    // is the step to the number below.
    const size_t at = log.rfind("Readerrors = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::atoi(log.c_str() + at + 13), 1);

    // A link in the log's place is left alone.
    std::remove(Path("logfile.dat").c_str());
    WriteAll(Path("target"), "kept");
    // Opening the log through this link would empty or overwrite "target". The import itself must
    // still succeed, with or without a log.
    ASSERT_EQ(symlink(Path("target").c_str(), Path("logfile.dat").c_str()), 0);
    WriteAll(Path("good.3ds"), good);
    Object* object = The3DSFormat().Import(project, Path("good.3ds").c_str(), folder.c_str(), "good", "3ds");
    EXPECT_NE(object, nullptr);
    delete object;
    EXPECT_EQ(ReadAll(Path("target")), "kept");
}

TEST_F(ThreeDSTest, TheImportLogNamesSceneSettingsAndListsTrackKeysAndTheBoxMaximum)
{
    LogFileImport = true;
    // A key is a two-byte frame, four zero bytes of flags and its values. The log shows those as
    // "00  00000000" followed by the numbers.
    auto key = [](int16_t frame, std::vector<float> values) {
        std::string k = U16(uint16_t(frame)) + U32(0);
        for (float v : values) k += F32(v);
        return k;
    };
    // Seven words come before the keys: the log prints the first five as flags, the sixth as the
    // key count and the last after it. The count is passed apart from the keys so that the two can
    // disagree.
    auto track = [&](uint16_t id, uint16_t count, const std::string& keys) {
        return TestChunk{id, U16(0) + U16(0) + U16(0) + U16(0) + U16(0) + U16(count) + U16(0) + keys, {}};
    };
    TestChunk node = ObjectNode(0, "tri", -1);
    node.children.push_back({CHUNK_3DS_BOUNDBOX, F32(1) + F32(2) + F32(3) + F32(4) + F32(5) + F32(6), {}});
    node.children.push_back(track(CHUNK_3DS_POS_TRACK_TAG, 2, key(0, {1, 2, 3}) + key(10, {4, 5, 6})));
    // A rotation key has four values, the angle first and then the axis, hence "0.5 <0, 0, 1>" in
    // the log.
    node.children.push_back(track(CHUNK_3DS_ROT_TRACK_TAG, 1, key(0, {0.5f, 0, 0, 1})));
    // A count far beyond the keys the chunk holds reads only those.
    node.children.push_back(track(CHUNK_3DS_SCL_TRACK_TAG, 60000, key(0, {1, 1, 1})));
    Object* object = Read(File(
        {Triangle("tri"),
         {CHUNK_3DS_BIT_MAP, Str("sky.png"), {}},
         {CHUNK_3DS_SOLID_BGND, "", {{CHUNK_3DS_COLOR_F, F32(0.5f) + F32(0.25f) + F32(1), {}}}},
         {CHUNK_3DS_FOG, F32(1) + F32(0) + F32(100) + F32(1),
          {{CHUNK_3DS_COLOR_F, F32(0) + F32(0) + F32(0), {}}, {CHUNK_3DS_FOG_BGND, "", {}}}},
         {CHUNK_3DS_SHADOW_MAP_SIZE, U16(512), {}},
         {CHUNK_3DS_DEFAULT_VIEW, "whatever", {}},
         {0x1234, "", {}}},
        {node}));
    ASSERT_NE(object, nullptr);
    delete object;

    std::vector<std::string> lines;
    std::istringstream in(ReadAll(Path("logfile.dat")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // (depth, text, continuation): a chunk's line is its offset and two
    // spaces a depth; a continuation line 12 more spaces and no offset.
    struct Expected {
        int depth;
        const char* text;
        bool continued;
    };
    const Expected expected[] = {
        {3, "BIT_MAP \"sky.png\"", false},
        {3, "SOLID_BGND", false},
        {4, "COLOR_F <0.5, 0.25, 1>", false},
        {3, "FOG near=1, nDensity=0, far=100, fDensity=1", false},
        {4, "FOG_BGND", false},
        {3, "SHADOW_MAP_SIZE 512", false},
        {3, "DEFAULT_VIEW <...>", false},
        {3, "Unknown MDATA sub-chunk 0x1234", false},
        {4, "BOUNDBOX min: <1, 2, 3>", false},
        {4, "     max: <4, 5, 6>", true},
        {4, "POS_TRACK_TAG flags=0000 0000 0000 0000 0000 keys=2 0000", false},
        {4, "     frame: 00  00000000: <1, 2, 3>", true},
        {4, "     frame: 10  00000000: <4, 5, 6>", true},
        {4, "     frame: 00  00000000: 0.5 <0, 0, 1>", true},
        {4, "SCL_TRACK_TAG flags=0000 0000 0000 0000 0000 keys=60000 0000", false},
        {4, "     frame: 00  00000000: <1, 1, 1>", true},
    };
    // The position is kept between expectations, so the lines must appear in this order, and one
    // missing line makes all those after it fail too.
    size_t from = 0;
    for (const Expected& e : expected) {
        const std::string indent(size_t(2 * e.depth + (e.continued ? 12 : 0)), ' ');
        bool found = false;
        for (; from < lines.size() && !found; from++) {
            const std::string& line = lines[from];
            // A continuation line has to match whole. A chunk's line has six characters of offset
            // and ": " before the indent, and the size test keeps compare and substr inside the
            // string.
            if (e.continued) found = line == indent + e.text;
            else found = line.size() > 8 && line.compare(6, 2, ": ") == 0 && line.substr(8) == indent + e.text;
        }
        EXPECT_TRUE(found) << "missing in order: " << e.text;
    }
}
