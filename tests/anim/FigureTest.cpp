/*
 * Checks how a figure keeps its bones, names, components, materials, IK chains and skins in step
 * through edits, cloning and undo. Most cases grow a small tree with AddBone, change it through
 * the figure or an undo record, and read the result back as tree text, names, pointers or skinned
 * points. Edit records take the old state when built, so they are made before the change and given
 * the new state with CaptureAfter. Skin cases update the bone matrices before the first skin
 * refresh. Global services and settings that a case replaces are put back at its end.
 */
#include "anim/skeleton/Figure.h"

#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoEditNamedCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "draw/Material.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/GlobalData.h"
#include "model/GroupCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "model/UndoComRec.h"
#include "model/UndoList.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class FigureTest : public ComponentTest {};

// Registers the bone before linking it under its parent. Registration settles the name, so an
// empty or taken name comes back changed: read the name from the returned bone and not from the
// argument. The figure owns the bone from then on.
Bone* AddBone(Figure& figure, Bone* parent, const char* name)
{
    auto* bone = new Bone(name);
    figure.RegisterBone(bone);
    parent->AddChild(bone);
    return bone;
}

// Lists one level only, in sibling order with single blanks between the names; a bone without
// children gives an empty string. Grandchildren do not show, which Tree is for.
std::string ChildNames(const Bone* b)
{
    std::string s;
    for (const Bone* c = b->firstChild; c; c = static_cast<const Bone*>(c->next)) s += (s.empty() ? "" : " ") + c->name;
    return s;
}

// The whole tree as text: name(children ...).
std::string Tree(const Bone* b)
{
    std::string s = b->name;
    if (b->firstChild) {
        s += "(";
        for (const Bone* c = b->firstChild; c; c = static_cast<const Bone*>(c->next))
            s += Tree(c) + (c->next ? " " : "");
        s += ")";
    }
    return s;
}

// Takes over the mesh and returns a raw pointer, which the callers pass straight to an object's
// AddComponent.
TestShape* MeshShape(const char* name, std::unique_ptr<SimpleSolid> mesh)
{
    auto* shape = new TestShape(SHAPE_MESH, 1.0f);
    shape->SetName(name);
    shape->mesh = std::move(mesh);
    shape->rebuild = 0;
    return shape;
}

// A bone whose destruction is counted.
struct CountedBone : Bone {
    explicit CountedBone(const char* name) : Bone(name) {}
    ~CountedBone() override { deleted++; }
    // One count serves all instances and outlives each test, so a test sets it to zero before it
    // relies on it.
    static inline int deleted = 0;
};

}  // namespace

// ---- The figure ----

TEST_F(FigureTest, ANewFigureHoldsOnlyTheRootAndNamesBonesInTurn)
{
    Figure figure("walker");
    EXPECT_EQ(figure.CountBones(), 1);
    ASSERT_NE(figure.root, nullptr);
    EXPECT_EQ(figure.root->name, "root");
    EXPECT_TRUE(figure.root->isRoot);
    EXPECT_EQ(figure.root->figure, &figure);
    EXPECT_EQ(figure.GetItems(), figure.root);
    EXPECT_EQ(figure.GetScreenKind(), SCREEN_FIGURE);
    // The lowest free number is used: with bone01 and bone03 taken, the next name asked for below
    // is bone02, not bone04.
    EXPECT_EQ(figure.NewBoneName(), "bone01");
    AddBone(figure, figure.root, "bone01");
    AddBone(figure, figure.root, "bone03");
    EXPECT_EQ(figure.NewBoneName(), "bone02");
    // An empty or taken name is replaced.
    Bone* unnamed = AddBone(figure, figure.root, "");
    // By now bone01, bone02 (given to the unnamed bone) and bone03 are all taken, so the twin ends
    // up as bone04.
    Bone* twin = AddBone(figure, figure.root, "bone01");
    EXPECT_EQ(unnamed->name, "bone02");
    EXPECT_EQ(twin->name, "bone04");
    // The root counts as a bone: one root and four added bones.
    EXPECT_EQ(figure.CountBones(), 5);
    EXPECT_EQ(figure.FindBone("bone03")->figure, &figure);
}

TEST_F(FigureTest, RenamingRefusesATakenNameAndCarriesTheWeightNames)
{
    Figure figure;
    Bone* arm = AddBone(figure, figure.root, "arm");
    AddBone(figure, figure.root, "leg");
    EXPECT_FALSE(figure.RenameBone(nullptr, arm, "arm"));  // its own name is taken too
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Bone name already exists in figure\n\narm");
    EXPECT_FALSE(figure.RenameBone(nullptr, arm, "leg"));

    auto* named = new NamedObjectCom;
    figure.root->AddComponent(named);
    // The component keeps its weight bones by name too, so a rename has to reach this list or the
    // entry would still say "arm" and find no bone.
    named->AddWeightedByBone(arm);
    EXPECT_TRUE(figure.RenameBone(nullptr, arm, "wing"));
    EXPECT_EQ(figure.FindBone("wing"), arm);
    EXPECT_EQ(figure.FindBone("arm"), nullptr);
    EXPECT_EQ(named->weightedByNames, std::vector<std::string>{"wing"});
}

TEST_F(FigureTest, InsertingBetweenABoneAndItsChildrenAndUndoingIt)
{
    Figure figure;
    Bone* hip = AddBone(figure, figure.root, "hip");
    for (const char* n : {"a", "b", "c"}) AddBone(figure, hip, n);
    const std::string before = Tree(figure.root);
    UndoList undo;
    undo.Begin("Insert Bone");
    // The empty name asks the figure to choose one; as no numbered bone exists yet, it becomes
    // bone01.
    auto* n = new Bone("");
    // With false the new bone goes below hip and takes over all of hip's children in their order:
    // hip(a b c) becomes hip(bone01(a b c)).
    ASSERT_TRUE(figure.InsertBone(hip, n, false, &undo));
    undo.End();
    EXPECT_EQ(n->name, "bone01");
    EXPECT_EQ(ChildNames(hip), "bone01");
    EXPECT_EQ(ChildNames(n), "a b c");
    EXPECT_EQ(figure.FindBone("a")->parent, n);

    undo.Undo(nullptr);
    EXPECT_EQ(Tree(figure.root), before);
    // Undo has to give up the name as well as the link, or a lookup would still find a bone that
    // is no longer in the tree.
    EXPECT_EQ(figure.FindBone("bone01"), nullptr);
    undo.Redo(nullptr);
    EXPECT_EQ(Tree(figure.root), "root(hip(bone01(a b c)))");

    // Above a bone: between it and its parent.
    auto* m = new Bone("knee");
    // With true the new bone goes between b and its parent. It is put last among the siblings and
    // not in b's old place, so a b c becomes a c knee(b).
    ASSERT_TRUE(figure.InsertBone(figure.FindBone("b"), m, true, nullptr));
    EXPECT_EQ(Tree(figure.root), "root(hip(bone01(a c knee(b))))");
}

TEST_F(FigureTest, NothingIsInsertedAboveTheRootAndOnlyChildlessBonesAreDeleted)
{
    Figure figure;
    Bone* hip = AddBone(figure, figure.root, "hip");
    Bone* leg = AddBone(figure, hip, "leg");
    // Held by a smart pointer because a refused insertion leaves the bone with the caller. The
    // checks that follow show it neither named in the figure nor pointing to it.
    auto orphan = std::make_unique<Bone>("orphan");
    EXPECT_FALSE(figure.InsertBone(figure.root, orphan.get(), true, nullptr));
    EXPECT_EQ(figure.FindBone("orphan"), nullptr);
    EXPECT_EQ(orphan->figure, nullptr);
    EXPECT_EQ(figure.CountBones(), 3);

    EXPECT_FALSE(figure.DeleteBone(hip));  // it has a child
    // The root is refused for being the root; the leaf below it is accepted.
    EXPECT_FALSE(figure.DeleteBone(figure.root));
    EXPECT_EQ(figure.CountBones(), 3);
    // The bone is looked up by name from here on, since the pointer may not be used once the
    // deletion has gone through.
    EXPECT_TRUE(figure.DeleteBone(leg));
    EXPECT_EQ(figure.CountBones(), 2);
    EXPECT_EQ(hip->firstChild, nullptr);
    EXPECT_EQ(figure.FindBone("leg"), nullptr);
}

TEST_F(FigureTest, DeselectAllCountsBonesComponentsAndChains)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    auto* shape = new TestShape;
    b->AddComponent(shape);
    a->SetSelected(true, false, false);
    b->SetSelected(true, false, false);
    shape->Select();
    auto* chain = new IKChain("arm");
    chain->SetBones(&figure, a, b, false);
    figure.AddIKChain(chain);
    chain->selected = true;
    EXPECT_EQ(figure.CountSelectable(0), 3);
    // Four things were selected: bones a and b, the shape on b, and the chain. The second call
    // gives 0, so the count is of what was deselected and not of what exists.
    EXPECT_EQ(figure.DeselectAll(), 4);
    EXPECT_EQ(figure.DeselectAll(), 0);
    EXPECT_FALSE(chain->selected);
}

TEST_F(FigureTest, ChainsAreNamedInTurnAndTheFirstChainOnAnEndBoneIsRecorded)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    // One joint axis on each bone gives the first chain, from a to b, the joint count of 2 checked
    // after preparing.
    a->EnableJointDOF('X');
    b->EnableJointDOF('Z');
    auto* first = new IKChain;
    first->SetBones(&figure, a, b, false);
    figure.AddIKChain(first);
    auto* second = new IKChain;
    // A chain may start and end on the same bone. This one shares its end bone b with the first
    // chain, which sets up the question of which of them b records.
    second->SetBones(&figure, b, b, false);
    figure.AddIKChain(second);
    EXPECT_EQ(first->name, "IKchain01");
    EXPECT_EQ(second->name, "IKchain02");
    // The channel names are built from the chain's name, so they follow the name given on adding
    // and, further down, the one given by a rename.
    EXPECT_EQ(second->positionChannel, "ikpos.IKchain02");

    figure.PrepareIKChains();
    // Both chains end on b; the one added first wins. Bone a merely starts a chain, so it records
    // none.
    EXPECT_EQ(b->ikChain, first);
    EXPECT_EQ(a->ikChain, nullptr);
    EXPECT_EQ(first->jointCount, 2);
    EXPECT_EQ(b->FindIKChain(), first);

    EXPECT_FALSE(figure.RenameIKChain(second, "IKchain01"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "IK name already exists in figure\n\nIKchain01");
    EXPECT_TRUE(figure.RenameIKChain(second, "wrist"));
    EXPECT_EQ(figure.FindIKChain("wrist"), second);
    EXPECT_EQ(second->activeChannel, "ikact.wrist");

    // Removing the recorded chain clears b's pointer. It is not handed on to the second chain,
    // though that one ends on b as well.
    figure.RemoveIKChain(first);
    EXPECT_EQ(figure.ikChains, second);
    EXPECT_EQ(b->ikChain, nullptr);
}

TEST_F(FigureTest, CloneCopiesBonesComponentsAndChainsButNotMaterials)
{
    Figure figure("source");
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    a->SetLength(15);
    b->AddComponent(new TestShape);
    auto* chain = new IKChain("arm");
    chain->SetBones(&figure, a, b, false);
    // A solver other than the constructor's, so the comparison at the end proves that the setting
    // was copied and not just defaulted.
    chain->SetSolverKind(IK_SOLVER_MONTE_CARLO);
    figure.AddIKChain(chain);
    figure.AddMaterial(std::make_unique<Material>("skin"));

    std::unique_ptr<Figure> copy(figure.Clone());
    EXPECT_EQ(copy->name, "source");
    EXPECT_EQ(Tree(copy->root), "root(a(b))");
    Bone* ca = copy->FindBone("a");
    ASSERT_NE(ca, nullptr);
    // Equal names but different objects: the copy must own its bones, since both figures are
    // destroyed on their own.
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->length, 15.0f);
    EXPECT_EQ(ca->figure, copy.get());
    ASSERT_NE(copy->FindBone("b")->components, nullptr);
    EXPECT_NE(copy->FindBone("b")->components, b->components);
    // The copied component is also entered in the copy's own name index, not merely hung on the
    // bone.
    EXPECT_EQ(copy->componentNames.Count(), 1);
    IKChain* cc = copy->FindIKChain("arm");
    ASSERT_NE(cc, nullptr);
    // The copied chain has to point at the copy's bones. Pointers taken over from the source would
    // dangle once the source is gone.
    EXPECT_EQ(cc->startBone, ca);
    EXPECT_EQ(cc->endBone, copy->FindBone("b"));
    EXPECT_EQ(cc->solverKind, IK_SOLVER_MONTE_CARLO);
    EXPECT_EQ(copy->GetMaterials(), nullptr);
}

TEST_F(FigureTest, TheProjectMakesFiguresThroughTheAnimationDocuments)
{
    Project project;
    // Installs the hook through which a project makes its figures. It is global, so the end of the
    // test takes it out again.
    InstallAnimationDocuments();
    EditableScreen* made = project.NewFigure();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "figure01");
    EXPECT_EQ(made->GetScreenKind(), SCREEN_FIGURE);
    auto* figure = static_cast<Figure*>(made);
    Bone* a = AddBone(*figure, figure->root, "a");
    auto* chain = new IKChain;
    chain->SetBones(figure, a, a, false);
    figure->AddIKChain(chain);
    // The project passes the call on to its figures; bone a then records the chain that ends on
    // it, as when the figure prepares its own chains.
    project.UpdateIKChains();
    EXPECT_EQ(a->ikChain, chain);
    theProjectDocuments.Install(nullptr);
}

TEST(BoneMaterials, GlobalDataMakesTheFiveBoneMaterials)
{
    // Remembers whether the global data was missing, because another test in the same process may
    // have made it. Only data made here is freed at the end.
    const bool made = theGlobalData == nullptr;
    CreateGlobalData();
    ASSERT_NE(theBoneMaterials, nullptr);
    const uint8_t expected[5][3] = {{36, 86, 157}, {255, 132, 0}, {229, 229, 229}, {229, 229, 25}, {255, 0, 0}};
    const float specular[5] = {0.7f, 0.7f, 0.3f, 0.3f, 0.5f};
    for (int i = 0; i < 5; i++) {
        const Material& m = *theBoneMaterials->materials[i];
        EXPECT_EQ(m.name, "");
        EXPECT_EQ(m.front->diffuseColor.r, expected[i][0]) << i;
        EXPECT_EQ(m.front->ambientColor.b, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(m.front->specularFactor, specular[i]) << i;
        EXPECT_FLOAT_EQ(m.front->diffuseFactor, 0.5f);
        EXPECT_FALSE(m.front->inherit[0]);
    }
    // A new figure takes the shared materials from the global pointer, so the global data must
    // exist before the figure does.
    Figure figure;
    EXPECT_EQ(figure.boneMaterials, theBoneMaterials);
    if (made) {
        FreeGlobalData();
        EXPECT_EQ(theBoneMaterials, nullptr);
    }
}

// ---- Bone-owned components and skinning ----

TEST_F(FigureTest, ComponentsAreNamedAcrossTheFigureAndDeletedOrKeptByUndo)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, figure.root, "b");
    auto* first = new TestShape;
    first->SetName("ball");
    a->AddComponent(first);
    auto* second = new TestShape;
    second->SetName("ball");
    // Component names are unique across the whole figure and not just within a bone: "ball" is
    // taken on a, so the one on b becomes testshape01.
    b->AddComponent(second);
    EXPECT_EQ(second->name, "testshape01");
    EXPECT_EQ(Bone::FindComponentOwner(figure.root, second), b);
    EXPECT_EQ(b->RemoveComponent(first), nullptr);  // not b's

    // With an undo list the deleted components live on in the records.
    first->Select();
    second->Select();
    UndoList undo;
    undo.Begin("Delete");
    // Both bones lose their component in one call, and the result is the number deleted.
    EXPECT_EQ(Bone::DeleteSelectedComponents(figure.root, &undo), 2);
    undo.End();
    EXPECT_EQ(a->components, nullptr);
    EXPECT_EQ(figure.FindComponent("ball"), nullptr);
    // After End the current entry is the closing checkpoint, so the last real record is the one
    // before it.
    EXPECT_STREQ(undo.current->previous->GetName(), "Delete Bone Com");
    EXPECT_EQ(undo.current->previous->size, 28);
    undo.Undo(nullptr);
    // The same object comes back, not a copy, so pointers held from before the deletion are good
    // again.
    EXPECT_EQ(a->components, first);
    EXPECT_EQ(figure.FindComponent("testshape01"), second);

    // Without one they are gone.
    auto* third = new TestShape;
    // A third shape is deleted without an undo list. The two restored ones are deselected first,
    // so that it alone is selected and the count is 1.
    b->AddComponent(third);
    third->Select();
    first->Deselect();
    second->Deselect();
    EXPECT_EQ(Bone::DeleteSelectedComponents(figure.root, nullptr), 1);
    EXPECT_EQ(Bone::CountSelectedComponents(figure.root), 0);
    // The names of the first two remain; the third gave up its name when it was deleted.
    EXPECT_EQ(figure.componentNames.Count(), 2);

    // While the figure records undo, adding makes an "Add Bone Com" step.
    figure.undoEnabled = true;
    // The figure's list is asked for after undoEnabled is set, and the step is recorded by
    // AddComponent itself: no record is made by hand here.
    UndoList* list = figure.GetActiveUndoList();
    ASSERT_NE(list, nullptr);
    list->Begin("Add");
    auto* fourth = new TestShape;
    a->AddComponent(fourth);
    list->End();
    list->Undo(nullptr);
    EXPECT_EQ(figure.FindComponent(fourth->GetName()), nullptr);
    list->Redo(nullptr);
    EXPECT_EQ(Bone::FindComponentOwner(figure.root, fourth), a);
    // Redo puts the component back without recording a new step.
    ASSERT_TRUE(list->current->IsCheckpoint());
    EXPECT_EQ(static_cast<UndoCheckpoint*>(list->current)->name, "Add");
    // A redo that recorded its own step would leave further entries behind this checkpoint.
    EXPECT_EQ(list->current->next, nullptr);
}

TEST_F(FigureTest, BindingClearsTheReskinFlagOfABoneWithoutObjects)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    // Raises the reskin flag on a bone that has no object to skin. Updating the matrices must
    // still lower it, or the bone would keep asking for work that nothing can do.
    a->MarkInfluenceEdited();
    ASSERT_TRUE(a->needsReskin);
    figure.UpdateBoneMatrices();
    EXPECT_FALSE(a->needsReskin);
}

// A tube of points along +Y from 0 to 20 (rings of radius 0.5 every unit),
// owned by the root and bound by influence to a chain of two bones of length
// 10 each.
struct SkinFixture {
    // Declared before the figure so that it is destroyed after it: the figure's component points
    // at this object.
    Object object{"tube"};
    Figure figure{"figure"};
    Bone* lower;
    Bone* upper;
    // Made here but owned by the root once the constructor has added it, so the fixture does not
    // delete it.
    NamedObjectCom* named = new NamedObjectCom;

    // The order matters: the object gets its mesh, the bones exist, and the component is bound to
    // both before the matrices are updated and the first skin is made in the rest pose.
    SkinFixture()
    {
        auto mesh = std::make_unique<SimpleSolid>();
        // Gives 21 rings of 4 points, ring after ring, so point k of ring y has index 4 * y + k;
        // Skinned counts on this layout.
        for (int y = 0; y <= 20; y++)
            for (int k = 0; k < 4; k++) {
                // A quarter turn for each k. Point 0 of a ring lies at x = 0.5 and z = 0, which is
                // why the tests follow k = 0.
                const float a = float(k) * 1.5707963f;
                mesh->AddPoint({0.5f * std::cos(a), float(y), 0.5f * std::sin(a)});
            }
        object.AddComponent(MeshShape("tube", std::move(mesh)));
        lower = AddBone(figure, figure.root, "lower");
        upper = AddBone(figure, lower, "upper");
        named->objectName = "tube";
        // The object is set by hand, next to its name, so the fixture needs no project to look the
        // name up in.
        named->object = &object;
        figure.root->AddComponent(named);
        named->AddWeightedByBone(lower);
        named->AddWeightedByBone(upper);
        named->SetSkinningMode(SKINNING_INFLUENCE);
        figure.UpdateBoneMatrices();
        figure.RefreshSkins();
    }
    // Reads the deformed copy, not the object's own mesh. The skins must have been refreshed since
    // the last change of pose, or the old pose is read.
    Point3 Skinned(int y, int k)
    {
        Point3 p;
        named->instances.at(0)->skinnedMesh->GetPoint(4 * y + k, p);
        return p;
    }
};

TEST_F(FigureTest, ASkinFollowsTheTurnedBone)
{
    SkinFixture f;
    ASSERT_FALSE(f.named->instances.empty());
    ASSERT_NE(f.named->instances[0]->skinnedMesh, nullptr);
    EXPECT_NEAR(f.Skinned(18, 0).y, 18.0f, 1e-4);  // at rest nothing moves

    // Enabling an axis returns its joint, whose angle is written directly. Nothing moves until the
    // skins are refreshed.
    f.upper->EnableJointDOF('Z')->angle = 90;
    f.figure.RefreshSkins();
    // Near the upper bone's tip: turned with it, (x, y) -> (-(y - 10), 10 + x).
    const Point3 tip = f.Skinned(18, 0);
    // The point starts at (0.5, 18) and turns 90 degrees about the joint at y = 10: x becomes -(18
    // - 10) = -8 and y becomes 10 + 0.5 = 10.5.
    EXPECT_NEAR(tip.x, -8.0f, 1e-3);
    EXPECT_NEAR(tip.y, 10.5f, 1e-3);
    // Near the lower bone's base: where it was.
    const Point3 base = f.Skinned(1, 0);
    EXPECT_NEAR(base.x, 0.5f, 1e-4);
    EXPECT_NEAR(base.y, 1.0f, 1e-4);
}

// The figure editor's drag steps refresh the figure at every step: the
// skinned copy of an unmorphed object is kept and deformed in place, so its
// draw arrays are refreshed rather than made anew, and it holds what a fresh
// copy deformed would hold, normals included.
TEST_F(FigureTest, ASkinTurnedAgainIsDeformedInPlaceAsAFreshCopyWouldBe)
{
    SkinFixture f;
    // Faces between the rings, so that the copy has normals and draw arrays.
    SimpleSolid& tube = *static_cast<TestShape*>(f.object.FirstComponent())->mesh;
    for (int y = 0; y < 20; y++)
        for (int k = 0; k < 4; k++) {
            tube.OpenFace(0, 0);
            // The four corners of one face, with the next column taken modulo 4 so that the last
            // face of a ring closes on its first point. For y = 0 and k = 3 they are 3, 7, 4 and
            // 0.
            for (int p : {4 * y + k, 4 * (y + 1) + k, 4 * (y + 1) + (k + 1) % 4, 4 * y + (k + 1) % 4}) tube.VertexN(p);
            tube.CloseFace();
        }
    tube.ComputeNormals();
    // The mesh was changed behind the object's back, so the counter is raised by hand; the skin's
    // base copy is then taken anew with the faces and normals.
    f.object.changeCounter++;
    f.figure.UpdateBoneMatrices();
    f.figure.RefreshSkins();
    InstanceMesh& skin = *f.named->instances.at(0);
    ASSERT_NE(skin.skinnedMesh, nullptr);
    ASSERT_GT(skin.skinnedMesh->normalCount, 0);
    // Makes the draw arrays now and keeps their address, which later tells a refresh of the same
    // arrays from new ones.
    MeshDrawArrays* arrays = skin.skinnedMesh->GetSmoothDrawCache();
    const SimpleSolid& base = *skin.baseMesh;

    // The setting is global, so its value is kept and written back after the loop.
    const bool savedMorph = theSkinDisplay.morphNormals;
    for (bool morph : {true, false}) {
        theSkinDisplay.morphNormals = morph;
        // Adds to the angle, so the two rounds pose the bone at 45 and 90 degrees and each must
        // deform the copy again.
        f.upper->EnableJointDOF('Z')->angle += 45;
        UndoRefreshFigure(&f.figure, 2, 6);
        SimpleSolid& skinned = *skin.skinnedMesh;
        // Looks at the stored pointer before asking for the arrays, since the getter could make
        // missing ones and hide that they had been dropped.
        ASSERT_EQ(skinned.smoothCache.get(), arrays) << "morph normals " << morph;
        ASSERT_EQ(skinned.GetSmoothDrawCache(), arrays);
        // Same arrays, new contents: point 72, the first of ring 18, must have been written to the
        // arrays as well as to the mesh.
        EXPECT_EQ(arrays->positions[4 * 18], skinned.points[4 * 18]);
        EXPECT_NE(skinned.points[4 * 18], base.points[4 * 18]);
        // Near the upper bone's tip the normals turn with it, or are the base's.
        int turned = 0;
        // Counts the normals that differ from the base mesh. With morphing on at least one has to;
        // with it off not a single one may.
        for (int n = 0; n < skinned.normalCount; n++) turned += skinned.normals[n] != base.normals[n];
        if (morph) EXPECT_GT(turned, 0);
        else EXPECT_EQ(turned, 0);
    }
    theSkinDisplay.morphNormals = savedMorph;
}

TEST_F(FigureTest, UndoingAWeightEditReskinsTheObject)
{
    SkinFixture f;
    f.upper->EnableJointDOF('Z')->angle = 90;
    f.figure.RefreshSkins();
    const Point3 before = f.Skinned(18, 0);

    UndoList undo;
    // Built before the weights are removed, because the constructor takes the old state;
    // CaptureAfter then adds the new one.
    auto record = std::make_unique<UndoEditNamedCom>(&f.figure, f.figure.root, f.named);
    f.named->RemoveWeightsOf(f.upper);  // the tube no longer follows the upper bone
    record->CaptureAfter(f.named);
    undo.Begin("Weights");
    undo.Add(std::move(record));
    undo.End();
    f.figure.UpdateBoneMatrices();
    f.figure.RefreshSkins();
    // Without the upper bone's weight the point follows the unturned lower bone and stays at x =
    // 0.5 instead of going to -8.
    EXPECT_NEAR(f.Skinned(18, 0).x, 0.5f, 1e-3);

    // No matrices or skins are refreshed by hand after this: the undo itself has to do it, or the
    // stale points would fail the checks.
    undo.Undo(nullptr);
    const Point3 after = f.Skinned(18, 0);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
}

// ---- Undo records ----

TEST_F(FigureTest, RecordsReportTheirNamesAndSizes)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    auto* chain = new IKChain("arm");
    chain->SetBones(&figure, a, a, false);
    figure.AddIKChain(chain);
    auto* shape = new TestShape;
    a->AddComponent(shape);
    auto* named = new NamedObjectCom;
    a->AddComponent(named);
    std::vector<std::unique_ptr<UndoObj>> records;
    records.push_back(std::make_unique<UndoSetBoneZeroOrientation>(a, Quaternion{}, Quaternion{}));
    records.push_back(std::make_unique<UndoSetBoneLength>(a, 10, 12));
    records.push_back(std::make_unique<UndoMoveBone>(&figure, figure.root, figure.root, a));
    records.push_back(std::make_unique<UndoEditBone>(&figure, a));
    records.push_back(std::make_unique<UndoEditBoneWeights>(&figure, a, named));
    records.push_back(std::make_unique<UndoAddIKChain>(chain, false));
    records.push_back(std::make_unique<UndoEditIKChain>(chain));
    // The rows stand in the order in which the records were added above, and the loop pairs them
    // by index. A record added to one list needs its row at the same place in the other.
    const struct {
        const char* name;
        int32_t size;
    } expected[] = {
        {"Bone Orientation", 52}, {"Bone Length", 28},           {"Move Bone", 32},      {"Edit Bone", 176},
        {"Edit Bone Weights", 36}, {"Add/Delete IK Chain", 1056}, {"Edit IK Chain", 1152},
    };
    for (size_t i = 0; i < records.size(); i++) {
        EXPECT_STREQ(records[i]->GetName(), expected[i].name);
        EXPECT_EQ(records[i]->size, expected[i].size) << expected[i].name;
    }
    // The bone is already in the figure when the record is made: the record notes an addition that
    // has happened and does not perform it.
    UndoAddBone add(&figure, figure.root, AddBone(figure, figure.root, "b"));
    EXPECT_STREQ(add.GetName(), "Add Bone");
    EXPECT_EQ(add.size, 352);
    // A deletion record without bones is enough here, since just its name and size are read.
    EXPECT_STREQ(UndoDeleteBone(&figure, nullptr, nullptr).GetName(), "Delete Bone");
    EXPECT_EQ(UndoDeleteBone(&figure, nullptr, nullptr).size, 352);
    EXPECT_STREQ(UndoAddBoneCom(a, shape).GetName(), "Add Bone Com");
}

TEST_F(FigureTest, AnUndoneAddedBoneDiesWithItsRecordAndComesBackRenamed)
{
    Figure figure;
    CountedBone::deleted = 0;
    {
        auto* bone = new CountedBone("hand");
        figure.RegisterBone(bone);
        figure.root->AddChild(bone);
        // The record does not own the bone while the bone is in the figure. Undo takes it out and
        // passes ownership to the record, which deletes it at the end of this block.
        UndoAddBone record(&figure, figure.root, bone);
        record.Undo(nullptr);
        EXPECT_EQ(figure.FindBone("hand"), nullptr);
        EXPECT_EQ(figure.root->firstChild, nullptr);
    }
    EXPECT_EQ(CountedBone::deleted, 1);

    auto* bone = new CountedBone("hand");
    figure.RegisterBone(bone);
    figure.root->AddChild(bone);
    auto record = std::make_unique<UndoAddBone>(&figure, figure.root, bone);
    record->Undo(nullptr);
    AddBone(figure, figure.root, "hand");  // takes the name meanwhile
    // Redo registers the bone again, and its name is now taken by the newcomer. It gets the first
    // free numbered name, bone01, rather than failing.
    record->Redo(nullptr);
    EXPECT_EQ(bone->name, "bone01");
    EXPECT_EQ(figure.FindBone("bone01"), bone);
    EXPECT_TRUE(bone->selected);
    // The same destruction as before, but after a redo: the count must stay at 1, as a record that
    // deleted the bone now would leave the figure with a dangling pointer.
    record.reset();
    EXPECT_EQ(CountedBone::deleted, 1);  // back in the figure: the figure owns it
}

TEST_F(FigureTest, AnUndoneDeletionPutsTheBoneBackWithoutPosingIt)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    // Poses the tree once with a at length 10, which puts b's base at y = 10.
    Bone::UpdateMatrices(figure.root, Float4x4{});
    // The bone is detached first and the record made afterwards: the record takes a bone that is
    // already out of the figure.
    figure.DetachBone(b);
    UndoDeleteBone record(&figure, a, b);
    // Changed while b is away. A newly computed pose would put b at y = 30, so finding it still at
    // 10 shows that undo relinks the bone without moving it.
    a->SetLength(30);
    record.Undo(nullptr);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(figure.FindBone("b"), b);
    EXPECT_NEAR(b->basePosition.y, 10.0f, 1e-5);  // the old pose until the next refresh
    record.Redo(nullptr);
    EXPECT_EQ(a->firstChild, nullptr);
}

TEST_F(FigureTest, LengthAndEditRecordsRestoreTheBone)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    a->SetLength(30);
    // The old and new lengths are given outright, so undo writes the 20 passed here and not the
    // length the bone was created with.
    UndoSetBoneLength length(a, 20, 30);
    length.Undo(nullptr);
    EXPECT_EQ(a->length, 20.0f);
    // The influence is checked along with the length, as the two have to agree after the undo:
    // these are its values for a length of 20.
    EXPECT_FLOAT_EQ(a->influence.baseInner, 3.0f);
    EXPECT_FLOAT_EQ(a->influence.endOuter, 8.0f);
    EXPECT_TRUE(a->selected);

    // Each pair is a layer put into the record and the layer the bone has after undo. Values
    // beyond the ends are clamped: 9 becomes 7 and -2 becomes 0, while 3 is left as it is.
    for (const auto& c : {std::pair{9, 7}, std::pair{-2, 0}, std::pair{3, 3}}) {
        UndoEditBone edit(&figure, a);
        // Written straight into the captured state, because that is what undo will apply to the
        // bone.
        edit.before.layer = c.first;
        a->SetLength(5);
        edit.CaptureAfter(a, false);
        edit.Undo(nullptr);
        EXPECT_EQ(a->layer, c.second) << c.first;
        EXPECT_EQ(a->length, 20.0f);
        edit.Redo(nullptr);
        EXPECT_EQ(a->length, 5.0f);
        // Redo left the length at 5; the next round's record must capture 20 again for its check
        // to hold.
        a->SetLength(20);
    }

    // A renamed bone gets its old name back.
    UndoEditBone rename(&figure, a);
    figure.RenameBone(nullptr, a, "arm");
    // The flag is true for a rename and false in the loop above, where the name did not change.
    rename.CaptureAfter(a, true);
    rename.Undo(nullptr);
    EXPECT_EQ(a->name, "a");
    rename.Redo(nullptr);
    EXPECT_EQ(a->name, "arm");
}

TEST_F(FigureTest, ChainRecordsMakeChainsAgainAndFindThemByName)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    auto* chain = new IKChain("arm");
    chain->SetBones(&figure, a, b, false);
    chain->SetSolverKind(IK_SOLVER_MONTE_CARLO);
    chain->handleScale = 2.0f;
    figure.AddIKChain(chain);

    // Deleting the chain, then undoing: a new chain of the constructor's solver.
    UndoAddIKChain deletion(chain, true);
    // The record was made while the chain still existed. It keeps a description and not the chain,
    // so the old pointer is not used after this.
    figure.RemoveIKChain(chain);
    deletion.Undo(nullptr);
    IKChain* again = figure.FindIKChain("arm");
    ASSERT_NE(again, nullptr);
    // The deleted chain used the Monte Carlo solver, but the one made again has the constructor's.
    // The handle scale and the bones do come back.
    EXPECT_EQ(again->solverKind, IK_SOLVER_JACOBIAN_TRANSPOSE);
    EXPECT_EQ(again->handleScale, 2.0f);
    EXPECT_EQ(again->endBone, b);
    deletion.Redo(nullptr);
    EXPECT_EQ(figure.FindIKChain("arm"), nullptr);
    deletion.Undo(nullptr);
    // Each undo makes a new chain object, so the pointer from the first undo is stale and the
    // chain is looked up again.
    again = figure.FindIKChain("arm");

    // An edit clears the second goal flag and renames.
    again->lockOrientation = true;
    // Captured with the orientation lock on and the position lock off. Undo restores the name and
    // the position lock, but the orientation lock comes back off.
    UndoEditIKChain edit(again);
    again->lockPosition = true;
    figure.RenameIKChain(again, "leg");
    edit.CaptureAfter(again);
    edit.Undo(nullptr);
    EXPECT_EQ(again->name, "arm");
    EXPECT_FALSE(again->lockPosition);
    EXPECT_FALSE(again->lockOrientation);
    edit.Redo(nullptr);
    EXPECT_EQ(again->name, "leg");
    EXPECT_TRUE(again->lockPosition);

    // The chain deleted and made again by other steps: the edit finds the new
    // one by name, and does nothing when there is none.
    UndoAddIKChain remove(again, true);
    // The chain was called "leg" when this record was made, so undoing the removal brings back a
    // "leg".
    figure.RemoveIKChain(again);
    edit.Undo(nullptr);  // no chain "leg": nothing
    EXPECT_EQ(figure.FindIKChain("arm"), nullptr);
    remove.Undo(nullptr);
    // The edit finds the new chain under the name it had after the edit, "leg", and gives it back
    // the name from before, "arm".
    edit.Undo(nullptr);
    ASSERT_NE(figure.FindIKChain("arm"), nullptr);
}

TEST_F(FigureTest, UndoingAPlacementOfANamedObjectReskinsItsFigure)
{
    SkinFixture f;
    f.upper->EnableJointDOF('Z')->angle = 90;
    f.figure.RefreshSkins();
    const Point3 before = f.Skinned(18, 0);

    UndoSetComProperties record(f.named);
    Placement moved = f.named->GetBase();
    moved.origin = {2, 0, 0};
    f.named->SetBase(moved);
    record.CaptureAfter(f.named);
    // The component already has the moved placement, yet its skin has not been refreshed. Redo
    // applies the same values again and is expected to bring the skin along.
    record.Redo(nullptr);
    const Point3 shifted = f.Skinned(18, 0);
    // The object moved by 2 along X, so the skinned point must shift by well over the tolerance
    // used for the way back.
    EXPECT_GT((shifted - before).Length(), 1.0f);

    record.Undo(nullptr);
    const Point3 back = f.Skinned(18, 0);
    EXPECT_NEAR(back.x, before.x, 1e-3);
    EXPECT_NEAR(back.y, before.y, 1e-3);
    EXPECT_NEAR(back.z, before.z, 1e-3);
}

TEST_F(FigureTest, MaterialRenamesReachTheBonesComponents)
{
    Figure figure;
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    auto* first = new TestShape;
    first->SetMaterialName("skin");
    a->AddComponent(first);
    auto* second = new TestShape;
    second->SetMaterialName("skin");
    b->AddComponent(second);
    figure.AddMaterial(std::make_unique<Material>("skin"));

    EXPECT_EQ(figure.RenameMaterial("skin", "hide"), 3);  // the material and two uses
    ASSERT_NE(figure.FindMaterial("hide"), nullptr);
    const char* name = nullptr;
    second->GetMaterialName(&name);
    EXPECT_STREQ(name, "hide");
    // A project material's rename passes the figure's own of that name by.
    EXPECT_EQ(figure.GlobalMaterialRenamed(nullptr, "hide", "fur"), 0);
    // With the figure's own material gone, the two components still say "hide". The name now
    // stands for the project's material, so both follow its rename and the result is 2.
    figure.RemoveMaterial("hide");
    EXPECT_EQ(figure.GlobalMaterialRenamed(nullptr, "hide", "fur"), 2);
}

// ---- Work passed on through the bone tree ----

namespace {

// A shape that counts how often it was asked to resolve its textures.
struct TextureCountingShape : TestShape {
    // Replaces the real work with a count, so these shapes can be asked without a project.
    void ResolveTextures(Project*) override { resolved++; }
    int resolved = 0;
};

// A mesh shape carrying the offsets of one morph target.
struct MorphingShape : TestShape {
    // One offset: point 0 moves by 1 along Y. The mesh given to the shape therefore needs at least
    // one point.
    MorphingShape() : TestShape(SHAPE_MESH, 1.0f) { offsets.Append(0, {0, 1, 0}); }
    void* GetMorphTargetOffsets() override { return &offsets; }
    MorphTargetOffsets offsets{"smile"};
};

class OneTexture : public TextureLookup {
public:
    explicit OneTexture(TextureObject* t) : texture(t) {}
    // Ignores the name and answers with the one texture it was given, which it does not own.
    TextureObject* FindTexture(const char*) const override { return texture; }
    TextureObject* texture;
};

// Sets the name and the object together, so no lookup in a project is needed. The bone owns the
// component, but the object stays with the caller and must outlive its use.
NamedObjectCom* PlaceObject(Bone* bone, Object* object)
{
    auto* named = new NamedObjectCom;
    named->objectName = object->name;
    named->object = object;
    bone->AddComponent(named);
    return named;
}

// A figure root - a - b with a sibling c of a; each bone owns what a test
// gives it.
struct BranchFixture {
    Figure figure{"figure"};
    // The bones are initialised in the order they are declared, so a must stand before b, which is
    // hung under it.
    Bone* a = AddBone(figure, figure.root, "a");
    Bone* b = AddBone(figure, a, "b");
    Bone* c = AddBone(figure, figure.root, "c");
};

}  // namespace

TEST_F(FigureTest, TexturesAreResolvedByEveryComponentOfABoneAndItsDescendants)
{
    // Also declared before the fixture so that it is still there when the figure, with the group
    // that refers to it, is destroyed.
    TextureCountingShape member;  // a group does not own its members
    BranchFixture f;
    auto* group = new GroupCom;
    group->AddMember(&member);
    f.a->AddComponent(group);
    auto* below = new TextureCountingShape;
    f.b->AddComponent(below);
    auto* beside = new TextureCountingShape;
    f.c->AddComponent(beside);

    // Asked of a and not of the root, so c, which hangs beside a, must not be reached.
    f.a->ResolveTextures(nullptr);
    EXPECT_EQ(member.resolved, 1);  // the group passed it on
    EXPECT_EQ(below->resolved, 1);
    EXPECT_EQ(beside->resolved, 0);  // a sibling is not a descendant
}

TEST_F(FigureTest, ObjectsOfTheNamedObjectsAndTheirTexturesAreMarkedOnce)
{
    const auto savedMark = theMaterialServices.markTextureUsed;
    // Replaces the global texture-marking hook saved above; without one that sets the flag, the
    // referenced checks would have nothing to see.
    InstallTextureMaterialServices();
    TextureObject skin("skin", std::make_unique<TBBitmap24>(2, 2));
    TextureObject bark("bark", std::make_unique<TBBitmap24>(2, 2));
    Material skinned("skinned"), barked("barked");
    skinned.front->SetTextureName(CHANNEL_DIFFUSE, "skin");
    skinned.front->ResolveTextures(OneTexture(&skin));
    barked.front->SetTextureName(CHANNEL_DIFFUSE, "bark");
    barked.front->ResolveTextures(OneTexture(&bark));

    Object body("body"), tree("tree");
    TestShape* bodyShape = MeshShape("shape", std::make_unique<SimpleSolid>());
    bodyShape->material = &skinned;
    body.AddComponent(bodyShape);
    TestShape* treeShape = MeshShape("shape", std::make_unique<SimpleSolid>());
    treeShape->material = &barked;
    tree.AddComponent(treeShape);

    BranchFixture f;
    NamedObjectCom* first = PlaceObject(f.a, &body);
    // The object is placed on both a and b, yet each marking call gives 1 and not 2: what is
    // already marked is not counted again.
    NamedObjectCom* second = PlaceObject(f.b, &body);  // the same object twice below a
    PlaceObject(f.c, &tree);
    f.a->AddComponent(new TestShape);  // not a named object: passed by

    EXPECT_EQ(f.a->MarkUsedMaterials(), 1);
    EXPECT_TRUE(skin.referenced);
    EXPECT_FALSE(bark.referenced);
    EXPECT_EQ(f.a->MarkUsedMaterials(), 0);

    EXPECT_EQ(f.a->MarkReferencedObjects(), 1);
    EXPECT_EQ(body.tag, 1);
    EXPECT_EQ(tree.tag, 0);
    EXPECT_EQ(f.a->MarkReferencedObjects(), 0);
    // The whole tree holds both objects, but body was tagged by the call on a, so just one is
    // newly marked.
    EXPECT_EQ(f.figure.root->MarkReferencedObjects(), 1);  // the root's tree holds the tree too
    EXPECT_EQ(tree.tag, 1);

    // Named objects whose object is unresolved mark nothing.
    body.tag = 0;
    // The marks are cleared first, so that anything marked by the calls below would show.
    skin.referenced = false;
    first->object = nullptr;
    second->object = nullptr;
    EXPECT_EQ(f.a->MarkReferencedObjects(), 0);
    EXPECT_EQ(f.a->MarkUsedMaterials(), 0);
    EXPECT_EQ(body.tag, 0);
    theMaterialServices.markTextureUsed = savedMark;
}

TEST_F(FigureTest, RelinkingGivesEachInstanceTheLayerOfItsPart)
{
    SkinFixture f;
    ASSERT_EQ(f.named->instances.size(), 1u);
    ComRec* part = f.object.FirstComponent();
    // Changed after the instance was made, so the instance still has the old layer until the parts
    // are linked again.
    part->layer = 3;
    EXPECT_EQ(Bone::RelinkObjectParts(f.figure.root), 0);
    EXPECT_EQ(f.named->instances[0]->layer, 3);

    // An instance whose part is gone takes layer 0.
    f.named->instances[0]->name = "gone";
    // Instances find their parts by name. No part is called "gone", so the layer falls back to 0
    // instead of staying at 3.
    Bone::RelinkObjectParts(f.figure.root);
    EXPECT_EQ(f.named->instances[0]->layer, 0);
}

TEST_F(FigureTest, AChangedMorphTargetRenewsTheNamedObjectsCarryingIt)
{
    Object face("face");
    auto* shape = new MorphingShape;
    shape->SetName("head");
    shape->mesh = std::make_unique<SimpleSolid>();
    shape->mesh->AddPoint({0, 0, 0});
    shape->rebuild = 0;
    face.AddComponent(shape);
    Object other("other");

    BranchFixture f;
    NamedObjectCom* named = PlaceObject(f.b, &face);
    f.a->AddComponent(new TestShape);  // answers 0
    // Takes the copies for the first time and leaves the dirty count at 0, the starting point for
    // the checks on marking.
    ASSERT_TRUE(named->UpdateFromObject());
    ASSERT_EQ(named->instanceDirty, 0);
    ASSERT_NE(named->instances.at(0)->FindMorphTarget("smile"), nullptr);

    EXPECT_EQ(f.figure.MarkMorphTargetChanged("frown"), 0);
    EXPECT_EQ(named->instanceDirty, 0);
    // Another object's target of the same name is not the one carried.
    EXPECT_EQ(named->MarkMorphTargetChanged(&other, const_cast<char*>("smile")), 0);
    EXPECT_EQ(named->instanceDirty, 0);

    // One named object in the figure carries "smile", so the result is 1, and marking it is what
    // lets the later update take new copies.
    EXPECT_EQ(f.figure.MarkMorphTargetChanged("smile"), 1);
    EXPECT_EQ(named->instanceDirty, 1);
    // The shape's own offset goes from 1 to 2; the instance holds a copy and would keep the 1
    // without the renewal.
    shape->offsets.offsets[0] = {0, 2, 0};
    EXPECT_TRUE(named->UpdateFromObject());  // the copies are taken again
    EXPECT_NEAR(named->instances.at(0)->FindMorphTarget("smile")->offsets[0].y, 2.0f, 1e-6);
}

TEST_F(FigureTest, ResolvingMaterialsReachesTheComponentsAndTheFiguresOwnTextures)
{
    Project project;
    auto* marble = new ProjectTexture(std::make_unique<TextureObject>("marble", std::make_unique<TBBitmap24>(2, 2)));
    ASSERT_TRUE(project.AddTexture(marble));
    BranchFixture f;
    auto own = std::make_unique<Material>("stone");
    own->front->SetTextureName(CHANNEL_DIFFUSE, "marble");
    // Kept because the smart pointer is about to be moved into the figure, which owns the material
    // from then on.
    Material* stone = own.get();
    f.figure.AddMaterial(std::move(own));
    auto* plain = new TestShape;
    plain->SetMaterialName("stone");
    f.b->AddComponent(plain);

    // Cleared beforehand so that the last check proves the flag was raised by resolving.
    stone->sampleOutOfDate = false;
    f.figure.ResolveMaterials(&project);
    EXPECT_EQ(plain->material, stone);
    // The material belongs to the figure but its texture to the project: the name "marble" is
    // looked up there.
    EXPECT_EQ(stone->front->GetTexture(CHANNEL_DIFFUSE), marble->texture.get());
    EXPECT_TRUE(stone->sampleOutOfDate);
}

TEST_F(FigureTest, WeightListsAreResolvedAndDroppedOnlyBelowTheBoneAskedFirst)
{
    BranchFixture f;
    Object body("body");
    NamedObjectCom* below = PlaceObject(f.b, &body);
    NamedObjectCom* beside = PlaceObject(f.c, &body);
    for (NamedObjectCom* named : {below, beside}) {
        named->AddWeightedByName("a");
        named->AddWeightedByName("ghost");
    }

    // Binds the names to bones below a. "a" exists in the figure and is bound, while "ghost" has
    // no bone and stays unresolved.
    f.a->ResolveWeightBones(&f.figure);
    EXPECT_EQ(below->weightedByBones[0], f.a);
    EXPECT_EQ(beside->weightedByBones[0], nullptr);  // a sibling's subtree is not a's

    // Removes "ghost" from the list on b, leaving 1 entry. The list on c keeps both, since c is
    // not below a.
    f.a->DropMissingWeightBones(&f.figure);
    EXPECT_EQ(below->WeightedByCount(), 1);
    EXPECT_EQ(beside->WeightedByCount(), 2);
}

// A figure of 10^5 bones under its root, as a read makes it: counting and
// collecting the tree recursed once per sibling, and cloning it (a figure
// element does) added and coloured the whole figure again for each bone.
TEST_F(FigureTest, HundredThousandSiblingBonesAreCountedAndCloned)
{
    const int n = 100000;
    Figure figure("flat");
    Bone* tail = nullptr;
    for (int i = 0; i < n; i++) {
        // Names in no order, so that the name tree stays shallow either way.
        auto* bone = new Bone(("b" + std::to_string((int64_t(i) * 7919) % n)).c_str());
        // The bones are named, linked and parented by hand with a kept tail, so each costs the
        // same however many siblings exist. As 7919 shares no factor with 100000, the names are
        // all different: b0, b7919, b15838 and so on.
        bone->figure = &figure;
        ASSERT_TRUE(figure.boneNames.Insert(bone));
        if (tail)
            tail->next = bone;
        else
            figure.root->firstChild = bone;
        bone->parent = figure.root;
        tail = bone;
    }
    // Colours are assigned once, after all the links are in place, rather than after each bone.
    figure.root->AssignChildColors();
    EXPECT_EQ(figure.root->CountTree(), n + 1);
    // CollectTree writes through a plain pointer, so the array must have room for every bone and
    // the root; the root takes slot 0 and the children follow in order.
    std::vector<Animatable*> all(size_t(n) + 1);
    int count = 0;
    figure.root->CollectTree(all.data(), &count);
    ASSERT_EQ(count, n + 1);
    EXPECT_EQ(all[1], figure.root->firstChild);
    EXPECT_EQ(all[size_t(n)], tail);

    std::unique_ptr<Figure> copy(figure.Clone());
    EXPECT_EQ(copy->root->CountTree(), n + 1);
    const Bone* o = figure.root->firstChild;
    const Bone* c = copy->root->firstChild;
    // Walks both sibling lists in step. The check after the loop makes sure that the copy has no
    // bone too many.
    for (int i = 0; i < n; i++, o = static_cast<const Bone*>(o->next), c = static_cast<const Bone*>(c->next)) {
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->name, o->name);
        ASSERT_EQ(c->parent, copy->root);
        ASSERT_EQ(std::vector<uint8_t>(c->color, c->color + 4), std::vector<uint8_t>(o->color, o->color + 4)) << i;
    }
    EXPECT_EQ(c, nullptr);
}

// A clone's bones wear the colours the source's bones wear: each child the
// next colour of the table after its parent's, skipping the parent's own.
TEST_F(FigureTest, ACloneIsColouredAsItsSource)
{
    Figure figure("source");
    Bone* a = AddBone(figure, figure.root, "a");
    for (int i = 0; i < 10; i++) AddBone(figure, a, ("a" + std::to_string(i)).c_str());
    Bone* b = AddBone(figure, figure.root, "b");
    AddBone(figure, AddBone(figure, b, "b0"), "b00");
    std::unique_ptr<Figure> copy(figure.Clone());
    EXPECT_EQ(Tree(copy->root), Tree(figure.root));
    // The tree has 15 bones: the root, a with its ten children, b, b0 and b00. Both arrays have
    // one slot to spare.
    std::vector<Animatable*> source(16), copied(16);
    int sourceCount = 0, copiedCount = 0;
    figure.root->CollectTree(source.data(), &sourceCount);
    copy->root->CollectTree(copied.data(), &copiedCount);
    ASSERT_EQ(sourceCount, 15);
    ASSERT_EQ(copiedCount, 15);
    for (int i = 0; i < 15; i++) {
        auto* s = static_cast<Bone*>(source[size_t(i)]);
        auto* c = static_cast<Bone*>(copied[size_t(i)]);
        EXPECT_EQ(c->name, s->name);
        EXPECT_EQ(std::vector<uint8_t>(c->color, c->color + 4), std::vector<uint8_t>(s->color, s->color + 4)) << s->name;
    }
}

// A clone's names hold every bone of the copy under its own name, and take
// and let go of bones as any figure's do; a source whose root is renamed
// (one of its bones may then hold the copy root's name) is copied bone by
// bone, the clashing bone renamed.
TEST_F(FigureTest, ACloneNamesEveryBoneOfTheCopy)
{
    for (bool renamedRoot : {false, true}) {
        SCOPED_TRACE(renamedRoot ? "renamed root" : "root");
        Figure figure("source");
        if (renamedRoot) ASSERT_TRUE(figure.RenameBone(nullptr, figure.root, "hips"));
        Bone* a = AddBone(figure, figure.root, renamedRoot ? "root" : "a");
        // As 7 and 40 share no factor, this gives each of c0 to c39 once, in mixed order: c0, c7,
        // c14 and so on.
        for (int i = 0; i < 40; i++) AddBone(figure, a, ("c" + std::to_string(i * 7 % 40)).c_str());
        std::unique_ptr<Figure> copy(figure.Clone());
        EXPECT_EQ(copy->boneNames.Count(), 42);
        EXPECT_EQ(copy->root->name, "root");
        // The copy's root is called "root" whatever the source's is called. In the renamed case
        // the child named "root" clashes with it and takes the first free numbered name.
        EXPECT_EQ(copy->root->firstChild->name, renamedRoot ? "bone01" : "a");
        std::vector<Bone*> bones;
        Bone::CollectBones(bones, copy->root, false);
        ASSERT_EQ(bones.size(), 42u);
        for (Bone* b : bones) EXPECT_EQ(copy->FindBone(b->GetName()), b) << b->name;

        auto* extra = new Bone("c3");
        copy->RegisterBone(extra);
        EXPECT_NE(extra->name, "c3");
        EXPECT_EQ(copy->FindBone(extra->GetName()), extra);
        Bone* gone = copy->FindBone("c5");
        ASSERT_TRUE(copy->boneNames.Remove(gone));
        EXPECT_EQ(copy->FindBone("c5"), nullptr);
        // 42 names, one more for the extra bone and one less for c5.
        EXPECT_EQ(copy->boneNames.Count(), 42);
        // The name was removed above; the bone must also leave its parent's child list before it
        // is deleted, or the list would run through freed memory.
        gone->RemoveFromList(&gone->parent->firstChild);
        delete gone;
    }
}

// A bone's marker is made when first drawn: made late, it has the points it
// has when made with the bone and changed by each setter since.
TEST_F(FigureTest, ABoneMarkerMadeLateMatchesOneMadeAtOnce)
{
    // Flattens a mesh into its coordinates so that two can be compared as a whole; a null mesh
    // gives an empty list.
    auto points = [](SimpleSolid* mesh) {
        std::vector<float> xyz;
        for (int i = 0; mesh && i < mesh->pointCount; i++)
            xyz.insert(xyz.end(), {mesh->points[i].x, mesh->points[i].y, mesh->points[i].z});
        return xyz;
    };
    for (bool resized : {false, true}) {
        Figure early("early"), late("late");
        Bone* a = AddBone(early, early.root, "a");
        Bone* b = AddBone(late, late.root, "a");
        // Asking for the shape makes the marker, so the early figure has both markers before any
        // size is set. The late one is not asked until the comparison. These checks also keep two
        // empty lists from passing as equal.
        ASSERT_NE(a->BoneShape(), nullptr);
        ASSERT_NE(early.root->BoneShape(), nullptr);
        for (Figure* f : {&early, &late}) {
            f->root->SetDiameter(2.5f);
            Bone* bone = f->FindBone("a");
            bone->SetLength(7.0f);
            // In one round the child gets a diameter of its own, in the other it does not, so both
            // ways of sizing its marker are compared.
            if (resized) bone->SetDiameter(0.75f);
        }
        // The root's diameter reaches its child's ring only through the child's own resize.
        early.root->SetDiameter(4.0f);
        // The last change before the late markers are made. A late marker built from the root's
        // current diameter would differ from an early one that was not resized since.
        late.root->SetDiameter(4.0f);
        EXPECT_EQ(points(b->BoneShape()), points(a->BoneShape())) << resized;
        EXPECT_EQ(points(late.root->BoneShape()), points(early.root->BoneShape()));
    }
}
