// Objects in project files: every component kind saved and read back, the
// mesh chunk's faces and material slots, older files, hand-written files and
// damaged ones.
#include "model/ProjectTestSupport.h"

#include "anim/curves/Bezier.h"
#include "app/Settings.h"
#include "mesh/SimpleSolid.h"
#include "model/BmpFile.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/GroupCom.h"
#include "model/ImageCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/ParametericPlugInCom.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "mesh/TexGen.h"
#include "model/TextCom.h"
#include "model/TextureObject.h"
#include "projectfile/ProjectFile.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Drives objects through the project file reader and writer and checks what arrives. Projects come
// from three places: built in memory by MakeProject, from short texts that ReadText puts on disk,
// and from kept data files. Built projects are saved, read, compared through the ExpectSame
// helpers and saved again; texts are read and checked field by field, or damaged first and read
// for survival. A failed read gives null, while notices pile up in Boxes(), so a test notes its
// size before a read and looks only at what was added.
void WriteWhole(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A static_cast keeps a null pointer null, so callers test the result themselves.
Object* FindObject(Project* p, const char* name) { return static_cast<Object*>(p->objects.Find(name)); }

// Looks in the container's whole component list, which also holds group members; walking from
// FirstComponent by NextComponent passes only the top level. A null object gives null, so the
// result of FindObject can be handed straight in.
ComRec* FindComponent(Object* o, const char* name)
{
    return o ? static_cast<ComRec*>(o->container.components.Find(name)) : nullptr;
}

// The cast is unchecked, so T must be the kind stored under that name. A missing name is reported
// by EXPECT, not ASSERT, because googletest's ASSERT needs a function returning void; the caller
// then still receives null.
template <class T>
T* Component(Object* o, const char* name)
{
    ComRec* c = FindComponent(o, name);
    EXPECT_NE(c, nullptr) << name;
    return static_cast<T*>(c);
}

// Returns void so that ASSERT can be used. A failed insert leaves this helper alone, before the
// append, and the calling test goes on.
void AddObject(Project* p, Object* o)
{
    ASSERT_TRUE(p->objects.Insert(o));
    AppendToItemChain(p->objects.first, static_cast<NamedItem*>(o));
}

// Without a fourth argument the orientation is Quaternion{}, the same value the plug-in case below
// expects when an orientation chunk is skipped.
Placement Place(float x, float y, float z, Quaternion q = {})
{
    Placement p;
    p.origin = {x, y, z};
    p.orientation = q;
    return p;
}

// Fields of two meshes that the file carries.
void ExpectSameMesh(const SimpleSolid& a, const SimpleSolid& b)
{
    // Counts are asserted, not expected, since the loops below index both meshes up to the counts
    // of the first.
    ASSERT_EQ(a.pointCount, b.pointCount);
    ASSERT_EQ(a.faceCount, b.faceCount);
    ASSERT_EQ(a.texCoordCount, b.texCoordCount);
    ASSERT_EQ(a.materialCount, b.materialCount);
    EXPECT_EQ(a.mirrored, b.mirrored);
    for (int i = 0; i < a.pointCount; i++) {
        // The writer keeps about five digits: a value from 1 up to 10 can move by 0.00005, inside
        // this tolerance. A coordinate of 10 or more can move by up to 0.0005, so test meshes need
        // small coordinates or short decimals.
        EXPECT_NEAR(a.points[i].x, b.points[i].x, 1e-4);
        EXPECT_NEAR(a.points[i].y, b.points[i].y, 1e-4);
        EXPECT_NEAR(a.points[i].z, b.points[i].z, 1e-4);
        EXPECT_EQ(a.pointFlags[i] & SP_MIRROR_X, b.pointFlags[i] & SP_MIRROR_X);
    }
    for (int i = 0; i < a.texCoordCount; i++) {
        EXPECT_NEAR(a.texCoords[i].x, b.texCoords[i].x, 1e-4);
        EXPECT_NEAR(a.texCoords[i].y, b.texCoords[i].y, 1e-4);
    }
    for (int f = 0; f < a.faceCount; f++) {
        // Asserted because the corner loop runs to the first mesh's edgeCount on both faces.
        ASSERT_EQ(a.faces[f].edgeCount, b.faces[f].edgeCount) << f;
        EXPECT_EQ(a.faces[f].material, b.faces[f].material);
        // The mask keeps bits 0 and 2; the other flag bits may differ between the two meshes
        // without failing here.
        EXPECT_EQ(a.faces[f].flags & 5u, b.faces[f].flags & 5u);
        EXPECT_EQ(a.GetMirrorFace(f), b.GetMirrorFace(f));
        for (int k = 0; k < a.faces[f].edgeCount; k++) {
            EXPECT_EQ(a.GetFacePoint(f, k), b.GetFacePoint(f, k));
            // Corner indices are looked up through the face's texCoordBase, which is worth reading
            // only when the flag is set.
            if (a.faces[f].flags & FACE_HAS_TEXCOORDS) {
                EXPECT_EQ(a.GetFaceCornerTexCoord(f, k), b.GetFaceCornerTexCoord(f, k));
            }
        }
    }
    // STREQ takes null as well: a slot without a name in both meshes passes, and one named in a
    // single mesh fails.
    for (int slot = 0; slot < a.materialCount; slot++)
        EXPECT_STREQ(a.GetMaterialNameN(slot), b.GetMaterialNameN(slot)) << slot;
    // Creases and rounding levels of every edge, found by its points.
    for (int e = 1; e < a.edgeCount; e++) {
        // Edge numbers may differ between the meshes. Numbers above 0 count as found, so the loop
        // starts at 1 and the assertion keeps a failed search from being used as an index.
        int other = b.FindEdge(a.edges[e].p, a.edges[e].q);
        ASSERT_GT(other, 0) << e;
        const uint32_t kept = EDGE_CREASED | EDGE_ROUND_LEVEL;
        EXPECT_EQ(a.edges[e].flags & kept, b.edges[other].flags & kept) << e;
    }
}

// A mesh without slots reads back with a supplied one: give it the default.
std::unique_ptr<SimpleSolid> WithSlot(std::unique_ptr<SimpleSolid> mesh)
{
    mesh->ReserveMaterials(0);
    return mesh;
}

void ExpectSameCurve(const Bezier& a, const Bezier& b)
{
    // Stops here on different counts, as GetKnot is called on both curves with the first one's
    // range.
    ASSERT_EQ(a.knotCount, b.knotCount);
    EXPECT_EQ(a.closed, b.closed);
    for (int32_t i = 0; i < a.knotCount; i++) {
        const PKnot* x = a.GetKnot(i);
        const PKnot* y = b.GetKnot(i);
        // The first element spells out std::pair; the other two braced pairs take their type from
        // it.
        for (auto [p, q] : {std::pair{x->value, y->value}, {x->outTangent, y->outTangent}, {x->inTangent, y->inTangent}})
            EXPECT_NEAR(Distance(p, q), 0.0f, 1e-4) << i;
        // Only smooth or not smooth is compared, so two different modes that are both not Smooth
        // pass as equal.
        EXPECT_EQ(x->mode == KnotMode::Smooth, y->mode == KnotMode::Smooth) << i;
        EXPECT_EQ(x->userSegmentLength, y->userSegmentLength) << i;
    }
}

// Gives each test an empty folder and fixed output settings, and holds the shared ways to make a
// project: from text and from code.
class ObjectChunksTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folder = MakeTempFolder();
        // These settings are global to the process and change what the writer puts out, so a value
        // left by another test would alter the bytes compared here.
        theSettings.outputEdges = false;
        theSettings.outputNormals = false;
    }
    void TearDown() override
    {
        // googletest runs TearDown after a failed ASSERT too, so a test that stops halfway does
        // not pass its settings on.
        theSettings.outputEdges = false;
        theSettings.outputNormals = false;
        ProjectTest::TearDown();
    }

    std::string Path(const char* name) const { return folder + "/" + name; }

    // Reads a file of the given text; null when the read fails.
    Project* ReadText(const std::string& text)
    {
        // The writing stream is a temporary and closes at the end of its statement, so the file is
        // complete before the read. Each call overwrites the same case.vqm.
        WriteWhole(Path("case.vqm"), text);
        return ReadProjectFile(Path("case.vqm").c_str(), nullptr, READ_EVERYTHING);
    }

    // One object holding a component of every kind, each off its defaults.
    Project* MakeProject()
    {
        Project* p = NewProject("kinds");
        auto* o = new Object("things");
        o->SetFolder("props");
        auto* steel = new Material("steel");
        steel->front->diffuseColor = {200, 10, 20, 255};
        // Put into the object's list before components name it; after a read, the ball and the
        // shell's first slot must both point at the one steel material of the object.
        AddMaterialToList(o->container.materials, steel);

        auto* ball = new SphereCom;
        ball->SetName("ball");
        ball->diameter = 7.5f;
        ball->SetLongitudeDivisions(16);
        ball->SetLatitudeDivisions(6);
        // The quaternion has unit length, 0.36 + 0.64 = 1, and turns about y alone, which is why
        // the comparison later looks only at the y part.
        ball->SetBase(Place(1, 2, 3, Quaternion{0, 0.6f, 0, 0.8f}));
        ball->SetPivot(Place(0, 1, 0));
        ball->SetMaterialName("steel");
        ball->SetLayer(3);
        o->AddComponent(ball);

        // A second sphere is needed because the two ways of dividing a sphere exclude each other:
        // a longlat chunk read after geodesic switches geodesic off.
        auto* dome = new SphereCom;
        dome->SetName("dome");
        dome->SetGeodesic(1);
        dome->SetGeodesicLevel(2);
        o->AddComponent(dome);

        auto* box = new CubeCom;
        box->SetName("box");
        box->SetSize(4, 5, 6);
        // Three different sizes and three different divisions, so that swapped axes would show.
        box->SetDivisions(2, 3, 4);
        o->AddComponent(box);

        auto* tube = new CylinderCom;
        tube->SetName("tube");
        tube->SetLength(12);
        tube->diameter = 3;
        tube->topDiameter = 1.5f;
        tube->SetLongitudeDivisions(20);
        tube->SetLatitudeDivisions(4);
        // Only the start cap is turned off; the end cap is left as it was, and the read must bring
        // back 0 and 1 in the right places.
        tube->capStart = 0;
        o->AddComponent(tube);

        auto* mesh = new MeshCom;
        mesh->SetName("shell");
        std::unique_ptr<SimpleSolid> cube = MakeCube();
        // Gives the coordinates (0, 1), (0.25, 0.75), (0.5, 0.5) and (0.75, 0.25), numbered 0 to
        // 3, for the corners of face 1.
        for (float uv : {0.0f, 0.25f, 0.5f, 0.75f}) cube->AddTexCoord(Point2{uv, 1.0f - uv});
        // Two slots, the faces of the second on slot 1, texture coordinates on face 1.
        cube->SetMaterialCount(2, nullptr);
        cube->SetMaterialNameN(0, "steel");
        cube->SetMaterialNameN(1, "glass");
        cube->SetFaceMaterial(2, 1);
        cube->SetFaceMaterial(3, 1);
        cube->faces[1].flags |= FACE_HAS_TEXCOORDS | FACE_SHOW_BACK;
        // Room for the four corner indices comes first, as setting a corner's coordinate needs a
        // texCoordBase to write to.
        cube->faces[1].texCoordBase = cube->ReserveIndices(4);
        // Corner 0 takes coordinate 3 and corner 3 takes coordinate 0. With equal numbers, a
        // reader that mixed up corner and coordinate would go unnoticed.
        for (int k = 0; k < 4; k++) cube->SetFaceCornerTexCoord(1, k, 3 - k);
        // Both kinds of edge mark are covered: -1, which an edges chunk uses for a crease, and a
        // rounding level, here 3.
        cube->SetEdgeRounded(cube->FindEdge(0, 1), -1);
        cube->SetEdgeRounded(cube->FindEdge(1, 2), 3);
        mesh->SetMesh(cube.release());
        mesh->SetSmoothAngle(30);
        TexGen generator;
        generator.Reset();
        generator.mode = TEXGEN_CYLINDRICAL;
        generator.scaleU = 2;
        generator.enabled = true;
        // The matrices are worked out from the fields, so this follows the last change and
        // precedes handing the generator to the mesh.
        generator.UpdateMatrices();
        mesh->SetTexGen(&generator);
        mesh->SetBase(Place(-5, 0, 0));
        o->AddComponent(mesh);

        auto* smooth = new SubDivisionCom;
        smooth->SetName("smooth");
        smooth->SetMesh(WithSlot(MakeMirroredMesh()).release());
        // This is the component's own flag. The mesh has a mirrored field too, and the two are
        // compared separately after the read.
        smooth->mirrored = true;
        smooth->SetWorkingLevel(1);
        // The working level of 1 and the render level of 4 differ, so a swap would show, and both
        // lie within the bounds of 4 and 5 to which the reader lowers larger values.
        smooth->SetRenderLevel(4);
        o->AddComponent(smooth);

        auto* path = new PathCom;
        path->SetName("route");
        // A new path already has its first spline, so this one is filled in place; the one
        // appended below makes two.
        Bezier* first = path->GetSpline(0);
        first->AddKnot({0, 0, 0});
        first->AddKnot({10, 0, 0});
        first->AddKnot({10, 10, 0});
        // The knots differ in what they carry: a tangent on the first, corner mode and a segment
        // length on the second, nothing extra on the third.
        first->SetOutTangent(0, {3, 1, 0}, false);
        first->GetKnot(1)->SetMode(first, KnotMode::Corner, true);
        first->GetKnot(1)->SetUserSegmentLength(first, 24);
        first->SetClosed(true);
        auto* second = new Bezier;
        second->spatial = true;
        second->AddKnot({0, 5, 5});
        second->AddKnot({1, 5, 5});
        Bezier* list[1] = {second};
        path->AppendSplines(list, 1, path->GetBase().origin);
        path->Extendable = 0;
        o->AddComponent(path);

        auto* label = new TextCom;
        label->SetName("label");
        label->SetTypeface("Sans");
        label->size = 50;
        label->bold = 1;
        // The third character lies outside ASCII, so the string chunk has to carry more than plain
        // letters. Three characters must come back.
        for (char16_t c : std::u16string(u"Hi\u00e9")) label->TypeChar(c);
        o->AddComponent(label);

        auto* photo = new ImageCom;
        photo->SetName("photo");
        TBBitmap24 image(4, 2);
        // A real image file is needed: after the read, the component's texture must hold the image
        // found under the saved name.
        EXPECT_TRUE(WriteFileBMP(image, Path("photo.bmp"), 0));
        photo->SetImageFileName(Path("photo.bmp").c_str());
        photo->width = 40;
        photo->height = 20;
        photo->alpha = 0.5f;
        photo->transparent = 1;
        o->AddComponent(photo);

        auto* bend = new ModifierCom;
        bend->SetName("bend");
        auto* twist = new TwistModifier;
        twist->twist = 45;
        bend->SetModifier(twist);
        bend->SetLength(20);
        bend->SetSegments(6);
        o->AddComponent(bend);
        auto* bent = new MeshCom;
        bent->SetName("bent");
        bent->SetMesh(WithSlot(MakeGrid(2, 1)).release());
        o->AddComponent(bent);
        // Bound after both components are in the object. On reading, the modifier must find its
        // mesh again and the mesh must still be known to the object by name.
        bend->Bind(o, bent);

        auto* cog = new ParametericPlugInCom("gear");
        cog->SetName("cog");
        cog->SetSmoothAngle(60);
        cog->subdivide = 1;
        cog->workingLevel = 2;
        cog->renderLevel = 3;
        IntParameter teeth("teeth");
        teeth.SetValue(12);
        // The reader sets PARAMETER_FRESH on what it adds, so the comparison later masks that bit
        // before expecting 0.
        teeth.flags = 0;
        FloatParameter radius("radius");
        radius.SetValue(2.5f);
        radius.flags = PARAMETER_SCALE | PARAMETER_SCALE_Z;
        cog->AddParameter(teeth);
        cog->AddParameter(radius);
        o->AddComponent(cog);

        auto* group = new GroupCom;
        group->SetName("pair");
        group->SetBase(Place(0, 0, 9));
        o->AddComponent(group);
        for (const char* name : {"left", "right"}) {
            auto* member = new CubeCom;
            member->SetName(name);
            o->AddComponent(member);
            // A member is added to the object first and moved afterwards. It stays in the object's
            // component list but leaves the top level.
            o->MoveComponentIntoGroup(member, group);
        }
        AddObject(p, o);
        return p;
    }

    std::string folder;
};

// Both checks are needed. A field the writer leaves out would be absent from both files, and only
// the comparison of fields finds it; a change of order or format shows in the bytes.
TEST_F(ObjectChunksTest, EveryComponentKindReadsBackAndSavesToTheSameBytes)
{
    Project* original = MakeProject();
    ASSERT_TRUE(WriteProjectFile(original, Path("first.vqm").c_str(), false));
    size_t boxes = Boxes().size();
    Project* read = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    // The text behind << is evaluated only when the check fails through an added notice, so back()
    // is not reached on an empty list.
    EXPECT_EQ(Boxes().size(), boxes) << Boxes().back().text;
    Object* a = FindObject(original, "things");
    Object* b = FindObject(read, "things");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetFolder(), "props");
    ASSERT_NE(b->FindMaterial("steel"), nullptr);
    EXPECT_EQ(b->FindMaterial("steel")->front->diffuseColor.r, 200);

    // Top-level order and every name (group members and the bound mesh too).
    std::vector<std::string> orderA, orderB;
    // These loops pass the top level only; the count below covers components inside groups as
    // well.
    for (ComRec* c = a->FirstComponent(); c; c = c->NextComponent()) orderA.push_back(c->name);
    for (ComRec* c = b->FirstComponent(); c; c = c->NextComponent()) orderB.push_back(c->name);
    EXPECT_EQ(orderA, orderB);
    EXPECT_EQ(a->container.components.Count(), b->container.components.Count());

    for (ComRec* ca = a->FirstComponent(); ca; ca = ca->NextComponent()) {
        ComRec* cb = FindComponent(b, ca->GetName());
        ASSERT_NE(cb, nullptr) << ca->name;
        SCOPED_TRACE(ca->name);
        EXPECT_EQ(ca->kind, cb->kind);
        // Origins are compared exactly, which works because MakeProject uses whole numbers that
        // the file holds without rounding.
        EXPECT_EQ(ca->GetBase().origin, cb->GetBase().origin);
        EXPECT_NEAR(ca->GetBase().orientation.y, cb->GetBase().orientation.y, 1e-5);
        EXPECT_EQ(ca->GetPivot(), cb->GetPivot());
        EXPECT_EQ(ca->layer, cb->layer);
    }
    auto* ball = Component<SphereCom>(b, "ball");
    EXPECT_FLOAT_EQ(ball->diameter, 7.5f);
    EXPECT_EQ(ball->longitudeDivisions, 16);
    EXPECT_EQ(ball->latitudeDivisions, 6);
    EXPECT_EQ(ball->materialName, "steel");
    // Pointers are compared: the name must be resolved to the material of the object just read,
    // and an equal copy would fail.
    EXPECT_EQ(ball->material, b->FindMaterial("steel"));
    auto* dome = Component<SphereCom>(b, "dome");
    EXPECT_EQ(dome->geodesic, 1);
    EXPECT_EQ(dome->geodesicLevel, 2);
    auto* box = Component<CubeCom>(b, "box");
    EXPECT_EQ(box->size[2], 6);
    EXPECT_EQ(box->divisions[1], 3);
    auto* tube = Component<CylinderCom>(b, "tube");
    EXPECT_FLOAT_EQ(tube->length, 12);
    EXPECT_FLOAT_EQ(tube->topDiameter, 1.5f);
    EXPECT_EQ(tube->longitudeDivisions, 20);
    EXPECT_EQ(tube->capEnd, 1);
    EXPECT_EQ(tube->capStart, 0);

    auto* shell = Component<MeshCom>(b, "shell");
    ExpectSameMesh(*Component<MeshCom>(a, "shell")->mesh, *shell->mesh);
    EXPECT_FLOAT_EQ(shell->smoothAngle, 30);
    ASSERT_TRUE(shell->HasTexGen());
    TexGen generator;
    shell->GetTexGen(&generator);
    EXPECT_EQ(generator.mode, TEXGEN_CYLINDRICAL);
    EXPECT_FLOAT_EQ(generator.scaleU, 2);
    // The slot's name is resolved in the same way, to the very material the ball uses.
    EXPECT_EQ(shell->mesh->GetMaterialN(0), b->FindMaterial("steel"));

    auto* smooth = Component<SubDivisionCom>(b, "smooth");
    ExpectSameMesh(*Component<SubDivisionCom>(a, "smooth")->mesh, *smooth->mesh);
    EXPECT_TRUE(smooth->mirrored);
    EXPECT_EQ(smooth->workingLevel, 1);
    EXPECT_EQ(smooth->renderLevel, 4);

    auto* routeA = Component<PathCom>(a, "route");
    auto* route = Component<PathCom>(b, "route");
    ASSERT_EQ(route->splineCount, 2);
    ASSERT_EQ(route->splines.size(), 2u);
    for (int s = 0; s < 2; s++) ExpectSameCurve(*routeA->splines[s], *route->splines[s]);
    EXPECT_EQ(route->Extendable, 0);

    auto* label = Component<TextCom>(b, "label");
    EXPECT_TRUE(label->GetString() == u"Hi\u00e9");
    EXPECT_EQ(label->typeface, "Sans");
    EXPECT_EQ(label->size, 50);
    EXPECT_EQ(label->bold, 1);
    EXPECT_EQ(label->italic, 0);
    EXPECT_EQ(label->GetCharCount(), 3);

    auto* photo = Component<ImageCom>(b, "photo");
    EXPECT_EQ(photo->fileName, Path("photo.bmp"));
    EXPECT_NE(photo->texture->GetImage(0), nullptr);
    EXPECT_FLOAT_EQ(photo->width, 40);
    EXPECT_FLOAT_EQ(photo->alpha, 0.5f);
    EXPECT_EQ(photo->transparent, 1);

    auto* bend = Component<ModifierCom>(b, "bend");
    EXPECT_STREQ(bend->modifier->GetTypeName(), "twist");
    // Parameter 1 of this modifier is the value set through its twist field, 45.
    EXPECT_FLOAT_EQ(bend->modifier->GetParameter(1), 45);
    EXPECT_FLOAT_EQ(bend->length, 20);
    EXPECT_EQ(bend->segments, 6);
    ASSERT_NE(bend->boundComponent, nullptr);
    // The bound mesh and the one found by name must be a single component, or an edit of one would
    // miss the other.
    EXPECT_EQ(bend->boundComponent, FindComponent(b, "bent"));
    ExpectSameMesh(*Component<MeshCom>(a, "bent")->mesh, *bend->boundComponent->mesh);

    auto* cog = Component<ParametericPlugInCom>(b, "cog");
    EXPECT_EQ(cog->plugInName, "gear");
    EXPECT_FLOAT_EQ(cog->smoothAngle, 60);
    EXPECT_EQ(cog->subdivide, 1);
    EXPECT_EQ(cog->workingLevel, 2);
    EXPECT_EQ(cog->renderLevel, 3);
    ASSERT_EQ(cog->GetParameterCount(), 2);
    EXPECT_EQ(static_cast<IntParameter*>(cog->FindParameter("teeth"))->value, 12);
    // The file carries the scaling flags only.
    EXPECT_EQ(cog->FindParameter("teeth")->flags & ~PARAMETER_FRESH, 0);
    EXPECT_FLOAT_EQ(static_cast<FloatParameter*>(cog->FindParameter("radius"))->value, 2.5f);
    EXPECT_EQ(cog->FindParameter("radius")->flags & ~PARAMETER_FRESH, PARAMETER_SCALE | PARAMETER_SCALE_Z);

    auto* pair = Component<GroupCom>(b, "pair");
    ASSERT_NE(pair->members, nullptr);
    // The members hang in a chain of their own, in the order they were moved in, and each knows
    // its group.
    EXPECT_EQ(pair->members->name, "left");
    ASSERT_NE(pair->members->NextComponent(), nullptr);
    EXPECT_EQ(pair->members->NextComponent()->name, "right");
    EXPECT_EQ(pair->members->GetParentGroup(), pair);

    ASSERT_TRUE(WriteProjectFile(read, Path("second.vqm").c_str(), false));
    const std::string first = ReadWhole(Path("first.vqm"));
    EXPECT_EQ(first, ReadWhole(Path("second.vqm")));
    // Kinds are written under their chunk keywords.
    for (const char* keyword : {"\r\n  pathcom {\r\n", "\r\n  textcom {\r\n", "\r\n  subdivision {\r\n",
                                "\r\n    method { modifier \"twist\"\r\n", "\r\n    mesh {\r\n", "\r\n  parameteric {\r\n",
                                "\r\n    parameter { \"radius\" float 2.5 \"scale\" \"scale_z\" }\r\n"})
        EXPECT_NE(first.find(keyword), std::string::npos) << keyword;
}

// Two halves: the exact text of a face line whose normals are left out, then a file whose faces
// ask for a slot that its material list does not fill.
TEST_F(ObjectChunksTest, FacesWithoutNormalsAndSuppliedMaterials)
{
    // A quadrangle with texture coordinates, written with normals off.
    Project* p = NewProject("faces");
    auto* o = new Object("o");
    auto* quad = new MeshCom;
    auto mesh = MakeGrid(1, 1);
    for (int i = 0; i < 4; i++) mesh->AddTexCoord(Point2{float(i), 0});
    mesh->faces[0].flags |= FACE_HAS_TEXCOORDS;
    mesh->faces[0].texCoordBase = mesh->ReserveIndices(4);
    for (int k = 0; k < 4; k++) mesh->SetFaceCornerTexCoord(0, k, k);
    // The mesh does get normals, so their absence from the file comes from the setting and not
    // from there being none to write.
    mesh->ComputeNormals();
    quad->SetMesh(mesh.release());
    o->AddComponent(quad);
    AddObject(p, o);
    ASSERT_TRUE(WriteProjectFile(p, Path("quad.vqm").c_str(), false));
    const std::string text = ReadWhole(Path("quad.vqm"));
    // Read as 4 corners, flags 4, material 0; then a point and a texture coordinate for each
    // corner. The points run 0, 2, 3, 1 while the coordinates run 0 to 3.
    EXPECT_NE(text.find("\r\n      4 4 0 -1 ( (0 0) (2 1) (3 2) (1 3) )\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("normals"), std::string::npos);

    // Face material 2 in a mesh of two slots: one supplied material, one notice.
    size_t boxes = Boxes().size();
    Project* read = ReadText(
        "object { \"o\" mesh { materiallist { materialname { \"a\" } materialname { \"b\" } }"
        " points { (0 0 0) (1 0 0) (1 1 0) } faces { 3 0 2 -1 ( (0) (1) (2) ) 3 0 2 -1 ( (0) (2) (1) ) } } }");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(Boxes().size(), boxes + 2) << "the supply notice, then the unnamed-material notice";
    EXPECT_EQ(Boxes()[boxes].text.rfind("Missing materials supplied for Object:", 0), 0u) << Boxes()[boxes].text;
    EXPECT_NE(Boxes()[boxes].text.find("o"), std::string::npos);
    SimpleSolid* m = FindObject(read, "o")->FirstComponent()->mesh.get();
    // Slots a and b are 0 and 1, so material 2 needs one more. Both faces ask for it and share the
    // single supplied slot.
    ASSERT_EQ(m->materialCount, 3);
    const char* supplied = m->GetMaterialNameN(2);
    ASSERT_NE(supplied, nullptr);
    // The object gives it its final name.
    EXPECT_STRNE(supplied, " -- UNNAMED01");
    // The renamed material must be found in the object by the name the slot now holds; a slot
    // keeping the placeholder would point at nothing.
    EXPECT_NE(FindObject(read, "o")->FindMaterial(supplied), nullptr);
}

// Levels above what the components take are lowered, with one notice a read
// (the kept file's level of 30 once ended the program on the first draw).
TEST_F(ObjectChunksTest, SubdivisionLevelsAboveTheBoundAreLoweredWithANotice)
{
    const std::string kept = std::string(KX_TEST_DATA_DIR) + "/fuzz/projectfile/subdivision-working-level-30.vqm";
    size_t boxes = Boxes().size();
    Project* read = ReadProjectFile(kept.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    auto* blob = Component<SubDivisionCom>(FindObject(read, "o"), "blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->workingLevel, 4);
    // The lowered level must also hold when the mesh is built: 7 * 4 * 4 * 4 makes 448 faces.
    ASSERT_NE(blob->RebuildIfNeeded(), nullptr);
    EXPECT_EQ(blob->RebuildIfNeeded()->faceCount, 7 * 4 * 4 * 4);
    // (Besides the notices of the materials the file lacks.)
    std::vector<std::string> notices;
    for (size_t i = boxes; i < Boxes().size(); i++)
        if (Boxes()[i].text.find("subdivision") != std::string::npos) notices.push_back(Boxes()[i].text);
    EXPECT_EQ(notices, (std::vector<std::string>{"File asks for 30 subdivision steps\n\nLowered to 4"}));

    // Counted anew, so that the notice of the first read is not taken for one of the second.
    boxes = Boxes().size();
    // Of four levels three are too high. Working 9 and 7 both become 4 and divisions 99 becomes 5,
    // while divisions 3 stays. The divisions chunk ends up in renderLevel.
    read = ReadText("object { \"o\" subdivision { name { \"s\" } working { 9 } divisions { 99 } }"
                    " parameteric { name { \"p\" } plugin { \"gear\" } working { 7 } divisions { 3 } } }");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Component<SubDivisionCom>(FindObject(read, "o"), "s")->renderLevel, 5);
    EXPECT_EQ(Component<ParametericPlugInCom>(FindObject(read, "o"), "p")->workingLevel, 4);
    EXPECT_EQ(Component<ParametericPlugInCom>(FindObject(read, "o"), "p")->renderLevel, 3);
    notices.clear();
    for (size_t i = boxes; i < Boxes().size(); i++)
        if (Boxes()[i].text.find("subdivision") != std::string::npos) notices.push_back(Boxes()[i].text);
    // The first level of the read alone.
    EXPECT_EQ(notices, (std::vector<std::string>{"File asks for 9 subdivision steps\n\nLowered to 4"}));
}

// Generated names go on from where the last search ended: 4,096 of them take
// milliseconds, where a search from 1 for each (with a scan of the list per
// number) took minutes. The names are those a search from 1 gives. Reading
// the kept file (one face on slot 4095) then takes a few seconds with the
// sanitizers, nearly all of it in giving the 4,096 supplied materials the
// object's own names, one scan of the slots per material.
TEST_F(ObjectChunksTest, UnnamedMaterialNamesInLinearTime)
{
    // The list holds plain pointers, and this test deletes the materials itself.
    UnnamedMaterialList list;
    for (int i = 1; i <= 4096; i++) {
        Material* m = MakeUnnamedMaterial(&list);
        char expected[32];
        // The width of two pads small numbers only: 7 gives 07, and 4096 is written in full.
        std::snprintf(expected, sizeof expected, " -- UNNAMED%02d", i);
        ASSERT_EQ(m->name, expected);
        ASSERT_EQ(list.materials.front(), m);  // at the head of the list
    }
    // A list changed by others: the first free number from 1 again.
    std::unique_ptr<Material> second(list.materials[4096 - 2]);  // " -- UNNAMED02"
    // New materials go to the head, so number n stands at index 4096 - n and number 2 is last but
    // one. The erased element is the one the unique_ptr above has taken over and will delete.
    list.materials.erase(list.materials.end() - 2);
    EXPECT_EQ(MakeUnnamedMaterial(&list)->name, " -- UNNAMED02");
    // With 02 filled again, 03 to 4096 are all taken, so the search has to run on to 4097.
    EXPECT_EQ(MakeUnnamedMaterial(&list)->name, " -- UNNAMED4097");
    // An emptied list starts again at 1.
    std::vector<Material*> taken;
    // The swap empties the list without deleting anything and without telling it, so the next call
    // has to notice by itself that its last number no longer applies.
    taken.swap(list.materials);
    EXPECT_EQ(MakeUnnamedMaterial(&list)->name, " -- UNNAMED01");
    for (Material* m : taken) delete m;
    for (Material* m : list.materials) delete m;
    // Drops the pointers just deleted, so the list does not go out of scope still holding them.
    list.materials.clear();

    // One face on slot 4095 of a mesh without slots: 4,096 supplied materials.
    const std::string kept = std::string(KX_TEST_DATA_DIR) + "/material-slot-4095.vqm";
    Project* read = ReadProjectFile(kept.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    SimpleSolid* m = FindObject(read, "o")->FirstComponent()->mesh.get();
    // Slots count from 0, so a face on slot 4095 needs 4096 of them.
    ASSERT_EQ(m->materialCount, 4096);
    ASSERT_NE(m->GetMaterialNameN(4095), nullptr);
    EXPECT_NE(FindObject(read, "o")->FindMaterial(m->GetMaterialNameN(4095)), nullptr);
}

// Each case: a file, whether it reads, and a check of the project read.
TEST_F(ObjectChunksTest, ReadingObjectChunks)
{
    struct Case {
        const char* name;
        std::string text;
        bool reads;
        // Null where the read is meant to fail, as there is no object to look at; the loop tests
        // for that before calling.
        std::function<void(Object*)> check;
    };
    // The version decides how some chunks are read: 0.40 doubles a sphere's diameter and 0.55
    // gives a cylinder its caps, while 1.01 does neither. A text without a header is treated as
    // old.
    const std::string v101 = "header { version { \"1.01\" } }\n";
    const std::string v040 = "header { version { \"0.40\" } }\n";
    const std::string v055 = "header { version { \"0.55\" } }\n";
    const Case cases[] = {
        {"old sphere diameter doubled", v040 + "object { \"o\" sphere { diameter { 5 } } }", true,
         [](Object* o) { EXPECT_FLOAT_EQ(static_cast<SphereCom*>(o->FirstComponent())->diameter, 10); }},
        {"file without header is old", "object { \"o\" sphere { diameter { 5 } } }", true,
         [](Object* o) { EXPECT_FLOAT_EQ(static_cast<SphereCom*>(o->FirstComponent())->diameter, 10); }},
        {"new sphere diameter as is", v101 + "object { \"o\" sphere { diameter { 5 } } }", true,
         [](Object* o) { EXPECT_FLOAT_EQ(static_cast<SphereCom*>(o->FirstComponent())->diameter, 5); }},
        {"old cylinder gets caps", v055 + "object { \"o\" cylinder { longlat { 2 500 } } }", true,
         [](Object* o) {
             auto* c = static_cast<CylinderCom*>(o->FirstComponent());
             EXPECT_EQ(c->capStart, 1);
             EXPECT_EQ(c->capEnd, 1);
             // Both numbers of longlat are brought into range: 2 rises to 3 and 500 falls to 100.
             EXPECT_EQ(c->longitudeDivisions, 3);
             EXPECT_EQ(c->latitudeDivisions, 100);
         }},
        {"new cylinder without caps", v101 + "object { \"o\" cylinder { } }", true,
         [](Object* o) {
             auto* c = static_cast<CylinderCom*>(o->FirstComponent());
             EXPECT_EQ(c->capStart, 0);
             EXPECT_EQ(c->capEnd, 0);
         }},
        {"order of geodesic and longlat decides", v101 + "object { \"o\" sphere { geodesic { 3 } longlat { 16 8 } } }",
         true,
         [](Object* o) {
             auto* s = static_cast<SphereCom*>(o->FirstComponent());
             // The longlat chunk comes second and wins, taking the sphere out of geodesic mode.
             EXPECT_NE(s->geodesic, 1);
             EXPECT_EQ(s->longitudeDivisions, 16);
         }},
        {"cube values clamped", v101 + "object { \"o\" cube { scale { -1 2 3 } divisions { 0 1 200 } } }", true,
         [](Object* o) {
             auto* c = static_cast<CubeCom*>(o->FirstComponent());
             // A negative size becomes 0. Divisions are held between 1 and 100, so 0 becomes 1 and
             // 200 becomes 100.
             EXPECT_EQ(c->size[0], 0);
             EXPECT_EQ(c->divisions[0], 1);
             EXPECT_EQ(c->divisions[2], 100);
         }},
        {"layers clamped, bare pivot point moves the base",
         v101 + "object { \"o\" cube { name { \"a\" } layer { 12 } pivot { (5 0 0) } }"
                " cube { name { \"b\" } layer { -3 } pivot { (0 0 0) } } }",
         true,
         [](Object* o) {
             // Layers run from 0 to 7: 12 is cut to 7, and -3 in the second cube is raised to 0.
             EXPECT_EQ(FindComponent(o, "a")->layer, 7);
             EXPECT_EQ(FindComponent(o, "a")->GetBase().origin, (Point3{5, 0, 0}));
             EXPECT_EQ(FindComponent(o, "b")->layer, 0);
             EXPECT_EQ(FindComponent(o, "b")->GetBase().origin, (Point3{0, 0, 0}));
         }},
        {"unquoted name, skipped named object and points", "object { plain namedobject { x { } } points { (1 2 3) } }",
         true, [](Object* o) {
             // The name may stand without quotes. The namedobject chunk, with the braces inside
             // it, and points directly under the object are passed over and leave no component.
             EXPECT_EQ(o->name, "plain");
             EXPECT_EQ(o->FirstComponent(), nullptr);
         }},
        {"keyword taken as the name", "object { sphere { } }", false, nullptr},
        {"empty object", "object { }", true, [](Object* o) { EXPECT_EQ(o->name, "Unnamed"); }},
        {"component keyword without brace", "object { \"o\" mesh 5 }", false, nullptr},
        {"sphere material by name only", v101 + "object { \"o\" sphere { material { \"far\" } } }", true,
         [](Object* o) {
             // A material chunk holding just a name is kept as that name on the component; no
             // material is made for the object.
             EXPECT_EQ(o->FirstComponent()->materialName, "far");
             EXPECT_EQ(o->GetMaterials(), nullptr);
         }},
        {"sphere material without a name follows its final name",
         v101 + "object { \"o\" sphere { material { surface { diffuse { rgb { 1 2 3 } } } } } }", true,
         [](Object* o) {
             const std::string& name = o->FirstComponent()->materialName;
             // Searching backwards from position 0 tests only the start of the string, so npos
             // means that the name does not begin with the placeholder.
             EXPECT_EQ(name.rfind(" -- UNNAMED", 0), std::string::npos) << name;
             ASSERT_NE(o->FindMaterial(name.c_str()), nullptr) << name;
             EXPECT_EQ(o->FirstComponent()->material, o->FindMaterial(name.c_str()));
         }},
        {"text typed after the chunk ends",
         v101 + "object { \"o\" textcom { string { \"ab\" } size { 50 } typeface { \"Sans\" } } }", true,
         [](Object* o) {
             auto* t = static_cast<TextCom*>(o->FirstComponent());
             // The string comes before size and typeface in the file, yet the outlines must exist
             // at the end, so the text is laid out once the whole chunk is known.
             EXPECT_EQ(t->GetCharCount(), 2);
             EXPECT_EQ(t->size, 50);
             EXPECT_GT(t->GetOutlineCount(), 0);
         }},
        {"plug-in parameters, a duplicate and a skipped orientation",
         "object { \"o\" parameteric { orientation { (0 0 0 1) } parameter { \"a\" float 2.5 \"scale\" \"other\" }"
         " parameter { \"b\" int -4 } parameter { \"a\" int 1 } smoothangle { 500 } } }",
         true,
         [this](Object* o) {
             auto* p = static_cast<ParametericPlugInCom*>(o->FirstComponent());
             // No plugin chunk gives the placeholder name. The word "other" sets no flag, the
             // smoothing angle of 500 is cut to 180, and the second "a" is refused with a notice,
             // leaving two parameters.
             EXPECT_EQ(p->plugInName, "<<unknown>>");
             ASSERT_EQ(p->GetParameterCount(), 2);
             EXPECT_EQ(p->GetParameter(0)->flags, PARAMETER_FRESH | PARAMETER_SCALE);
             EXPECT_EQ(static_cast<IntParameter*>(p->GetParameter(1))->value, -4);
             EXPECT_FLOAT_EQ(p->smoothAngle, 180);
             EXPECT_EQ(p->GetBase().orientation, Quaternion{});
             ASSERT_FALSE(Boxes().empty());
             EXPECT_EQ(Boxes().back().text.rfind("Attempt to add a parameter that already exists", 0), 0u);
         }},
        {"plug-in parameter of an unknown type", "object { \"o\" parameteric { parameter { \"a\" real 1 } } }", false,
         nullptr},
        {"plug-in parameter without a name", "object { \"o\" parameteric { parameter { int 1 } } }", false, nullptr},
        {"unknown modifier kind", v101 + "object { \"o\" modifier { method { modifier \"wobble\" } } }", false, nullptr},
        {"modifier parameter by name",
         v101 + "object { \"o\" modifier { method { modifier \"skew\" parameter { \"angle\" 30 } "
                "parameter { \"nothing\" 5 } } } }",
         true,
         [](Object* o) {
             auto* m = static_cast<ModifierCom*>(o->FirstComponent());
             EXPECT_STREQ(m->modifier->GetTypeName(), "skew");
             // The name "angle" leads to parameter 2; the unknown name "nothing" is passed over
             // without failing the read.
             EXPECT_FLOAT_EQ(m->modifier->GetParameter(2), 30);
         }},
        {"older path with loose knots",
         "object { \"o\" pathcom { closed { } knot { (0 0 0) } knot { (10 0 0) } } }", true,
         [](Object* o) {
             auto* p = static_cast<PathCom*>(o->FirstComponent());
             // Knots outside a bezier chunk all go into one spline, and the closed chunk in front
             // of them applies to it.
             ASSERT_EQ(p->splineCount, 1);
             EXPECT_TRUE(p->splines[0]->closed);
             EXPECT_EQ(p->splines[0]->knotCount, 2);
             EXPECT_EQ(p->Extendable, 0);
         }},
        {"knots of one and two points, corner, long segment",
         "object { \"o\" pathcom { extendable { } bezier { knot { (0 0 0) } knot { (1 0 0) (0 2 0) corner { } }"
         " knot { (5 0 0) (1 1 1) (2 2 2) 6000 } } bezier { closed { } } } }",
         true,
         [](Object* o) {
             auto* p = static_cast<PathCom*>(o->FirstComponent());
             ASSERT_EQ(p->splineCount, 2);
             EXPECT_EQ(p->Extendable, 1);
             const Bezier& c = *p->splines[0];
             ASSERT_EQ(c.knotCount, 3);
             // A knot's points are its value, its out tangent and its in tangent, in that order.
             // The second knot has two, so (0 2 0) is its out tangent; the third has all three,
             // and its length of 6000 is read as 0.
             EXPECT_EQ(c.GetKnot(1)->outTangent, (Point3{0, 2, 0}));
             EXPECT_EQ(c.GetKnot(1)->mode, KnotMode::Corner);
             EXPECT_EQ(c.GetKnot(2)->inTangent, (Point3{2, 2, 2}));
             EXPECT_EQ(c.GetKnot(2)->userSegmentLength, 0);
             EXPECT_TRUE(p->splines[1]->closed);
             // A bezier chunk without knots still makes a spline, closed and empty.
             EXPECT_EQ(p->splines[1]->knotCount, 0);
         }},
        {"mirror data, edges and flags",
         "object { \"o\" mesh { points { (1 0 0) (-1 0 0) (0 1 0) (0 0 1) } mirrorpoints { (2 3) } mirrored"
         " axispoints { 2 99 } mirrorpoints { (0 1) (5 6) } materiallist { materialname { \"m\" } } edges { (0 1 -1) (1 2 9) (2 3) (3 3 1) }"
         " faces { 3 4 0 -1 ( (0 5) (1 6) (2 7) ) 3 0 0 -1 ( (0) (2) (3) ) }"
         " mirrorfaces { (0 1) } working { 5 } divisions { 6 } } }",
         true,
         [](Object* o) {
             SimpleSolid* m = o->FirstComponent()->mesh.get();
             EXPECT_TRUE(static_cast<MeshCom*>(o->FirstComponent())->mirrored);
             // Points 0 and 1 are paired after the mirrored keyword. The pair (2 3) before it has
             // no effect, which is why point 3 has no partner below; index 99 and the pair (5 6)
             // name no points and are passed over.
             EXPECT_EQ(m->GetMirrorPoint(0), 1);
             EXPECT_TRUE(m->pointFlags[1] & SP_MIRROR_TWIN);
             EXPECT_TRUE(m->pointFlags[2] & SP_MIRROR_AXIS);
             EXPECT_EQ(m->GetMirrorPoint(3), -1);
             EXPECT_TRUE(m->edges[m->FindEdge(0, 1)].flags & EDGE_CREASED);
             // The level asked for is 9 and the highest kept is 7. The edge from 0 to 1 has -1
             // instead, which marks a crease.
             EXPECT_EQ((m->edges[m->FindEdge(1, 2)].flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT, 7u);
             // One pair in mirrorfaces links both faces, each to the other.
             EXPECT_EQ(m->GetMirrorFace(0), 1);
             EXPECT_EQ(m->GetMirrorFace(1), 0);
             // Texture-coordinate indices without texture coordinates are dropped.
             EXPECT_FALSE(m->faces[0].flags & FACE_HAS_TEXCOORDS);
         }},
        {"morph offsets with a trailing index",
         "object { \"o\" mesh { materiallist { materialname { \"m\" } } points { (0 0 0) (1 0 0) (0 1 0) }"
         " faces { 3 0 0 -1 ( (0) (1) (2) ) } morphoffsets { \"smile\" 1 (0 0.5 0) 2 } } }",
         true, [](Object* o) { EXPECT_EQ(o->FirstComponent()->mesh->pointCount, 3); }},
        {"group in an object keeps its members",
         "object { \"o\" group { name { \"g\" } material { \"x\" } cube { name { \"in\" } } } }", true,
         [](Object* o) {
             auto* g = static_cast<GroupCom*>(FindComponent(o, "g"));
             ASSERT_NE(g, nullptr);
             // The cube belongs to the group alone: the object's component list knows it, but the
             // group is the only component at the top level. The group's material chunk is passed
             // over.
             EXPECT_EQ(g->members, FindComponent(o, "in"));
             EXPECT_EQ(o->FirstComponent(), g);
             EXPECT_EQ(g->NextComponent(), nullptr);
         }},
        // Faces naming what is not there fail the mesh.
        {"negative material", "object { \"o\" mesh { points { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 -1 -1 ( (0) (1) (2) ) } } }",
         false, nullptr},
        {"normal index past the normals",
         "object { \"o\" mesh { points { (0 0 0) (1 0 0) (0 1 0) } normals { (0 0 1) }"
         " faces { 3 2 0 -1 ( (0 0) (1 1) (2 0) ) } } }",
         false, nullptr},
        {"texture coordinate index past the list",
         "object { \"o\" mesh { points { (0 0 0) (1 0 0) (0 1 0) } texcoords { (0 0) (1 0) }"
         " faces { 3 4 0 -1 ( (0 0) (1 -1) (2 1) ) } } }",
         false, nullptr},
        {"point index past the points",
         "object { \"o\" mesh { points { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 0 -1 ( (0) (1) (3) ) } } }", false,
         nullptr},
        {"material slot beyond any sensible count",
         "object { \"o\" mesh { points { (0 0 0) (1 0 0) (0 1 0) } faces { 3 0 2000000000 -1 ( (0) (1) (2) ) } } }",
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project* p = ReadText(c.text);
        // Expected, not asserted, so that one wrong result does not hide the cases after it.
        EXPECT_EQ(p != nullptr, c.reads);
        if (p && c.check) {
            Object* o = static_cast<Object*>(p->objects.first);
            ASSERT_NE(o, nullptr);
            c.check(o);
        }
        // Closed in each round, so that the check after the loop finds only projects that a failed
        // read left open.
        if (p) CloseProject(p);
    }
    EXPECT_EQ(OpenProjects.first, nullptr);
}

// A file written by hand with every chunk of objects and their components.
TEST_F(ObjectChunksTest, HandWrittenFixtureReadsWithoutNotice)
{
    std::string fixture = std::string(KX_TEST_DATA_DIR) + "/objects.vqm";
    size_t boxes = Boxes().size();
    Project* p = ReadProjectFile(fixture.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    // Each new notice is its own failure and shows its text, which tells more than a wrong count
    // would.
    for (size_t i = boxes; i < Boxes().size(); i++) ADD_FAILURE() << Boxes()[i].text;
    Object* o = FindObject(p, "fixture");
    ASSERT_NE(o, nullptr);
    // The count takes in components inside groups, so it is larger than the number at the top
    // level.
    EXPECT_EQ(o->container.components.Count(), 15);
    EXPECT_STREQ(o->GetFolder(), "samples");
    EXPECT_FALSE(o->GetLayerTable()->IsVisible(2));
    EXPECT_NE(o->attributes.FindAttribute("mass"), nullptr);
    auto* hull = Component<MeshCom>(o, "hull");
    EXPECT_EQ(hull->mesh->faceCount, 2);
    EXPECT_EQ(hull->mesh->materialCount, 2);
    EXPECT_TRUE(hull->HasTexGen());
    EXPECT_NE(Component<ImageCom>(o, "backdrop")->texture->GetImage(0), nullptr);
}

// Cut or mutated files end in a clean failure or a partial project.
TEST_F(ObjectChunksTest, DamagedObjectsNeverCrash)
{
    Project* project = MakeProject();
    ASSERT_TRUE(WriteProjectFile(project, Path("whole.vqm").c_str(), true));
    // Closed before the damaged copies are read; otherwise it would still be in OpenProjects when
    // that list is checked at the end.
    CloseProject(project);
    const std::string whole = ReadWhole(Path("whole.vqm"));
    std::vector<std::string> damaged;
    // Cuts fall every 41 bytes, starting with an empty file, so they land inside names, numbers
    // and chunks alike.
    for (size_t cut = 0; cut < whole.size(); cut += 41) damaged.push_back(whole.substr(0, cut));
    const char* froms[] = {"{", "}", "(", ")", "\"", "-1", "0", "1", "2", "3", "4", "knot", "faces", "points", "method",
                           "bezier", "group", "mesh", "material", "texgen", "longlat", "string", "mirrored", "edges"};
    // Replacements remove or turn around brackets, push numbers out of range up to the largest
    // 32-bit integer, and open a string that has no end.
    const char* tos[] = {"", "}", "{", "(", ")", "-", "99999", "-7", "2147483647", "L\"", "\"x\""};
    unsigned seed = 1;
    for (const char* from : froms) {
        // Each word is looked for from four places in the file, as its first occurrence alone
        // would damage only the early chunks. Two starts may reach the same spot, usually with
        // different replacements.
        for (size_t start : {size_t(0), whole.size() / 3, whole.size() / 2, whole.size() * 3 / 4}) {
            size_t at = whole.find(from, start);
            if (at == std::string::npos) continue;
            // A fixed seed makes the same damaged files in each run, so a failure can be repeated.
            // Unsigned arithmetic wraps by definition, and the choice uses the upper bits because
            // the low ones of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            std::string text = whole;
            text.replace(at, std::strlen(from), tos[(seed >> 16) % std::size(tos)]);
            damaged.push_back(text);
        }
    }
    for (const std::string& text : damaged) {
        WriteWhole(Path("damaged.vqm"), text);
        // Null is a good result here. A project that does come back must also survive being
        // written, since damage may be accepted by the reader and only matter later.
        if (Project* p = ReadProjectFile(Path("damaged.vqm").c_str(), nullptr, READ_EVERYTHING)) {
            // What was read must stand a save.
            EXPECT_TRUE(WriteProjectFile(p, Path("again.vqm").c_str(), true));
            CloseProject(p);
        }
    }
    // Reads that fail halfway must remove their unfinished project from the list of open ones.
    EXPECT_EQ(OpenProjects.first, nullptr);
}

}  // namespace
