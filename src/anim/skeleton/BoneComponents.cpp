// The components a bone carries: the owned list and its bookkeeping in the
// figure, the work passed on to the components, the named objects' weight
// lists, and the binding, skinning and subdivision passes over a bone tree.
#include "anim/skeleton/Bone.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "foundation/Messages.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "model/Project.h"

#include <memory>
#include <string>

namespace {

// Valid only for a non-null record of an owned list, where the next link leads to another ComRec.
ComRec* NextComponent(const ComRec* c) { return static_cast<ComRec*>(c->next); }
Bone* SiblingOf(const Bone* b) { return static_cast<Bone*>(b->next); }

// Null passes through as null, so callers can test the result alone. The kind tag decides the
// downcast, and a component of another kind gives null as well.
NamedObjectCom* AsNamed(ComRec* c) { return c && c->kind == SHAPE_NAMED ? static_cast<NamedObjectCom*>(c) : nullptr; }

// Calls f(bone) on every bone of a sibling chain and their descendants, a bone
// before its children; the sum of the results.
template <class F>
int SumOverBones(Bone* chain, F f)
{
    // Siblings are taken in a loop and only children recurse, so the stack grows with the depth of
    // the tree, not with the number of bones. The sibling link is read after f has run, so f must
    // not delete the bone or unlink it. Each level gets its own copy of f, so state that must add
    // up across bones has to be captured by reference.
    int sum = 0;
    for (Bone* b = chain; b; b = SiblingOf(b)) sum += f(b) + SumOverBones(b->firstChild, f);
    return sum;
}

// Calls f(bone, component) on every component one bone owns; the sum.
template <class F>
int SumOverOwned(Bone* b, F& f)
{
    int sum = 0;
    for (ComRec* c = b->components; c;) {
        ComRec* next = NextComponent(c);  // f may take c out
        sum += f(b, c);
        c = next;
    }
    return sum;
}

// The same over every bone of a sibling chain and their descendants.
template <class F>
int SumOverComponents(Bone* chain, F f)
{
    // The inner lambda refers to this call's own copy of f, which outlives the walk; every bone
    // therefore shares one f.
    return SumOverBones(chain, [&f](Bone* b) { return SumOverOwned(b, f); });
}

// The same over one bone and its descendants, leaving its siblings out.
template <class F>
int SumOverSubtreeComponents(Bone* bone, F f)
{
    // The bone's own list is added by itself because SumOverComponents would follow the sibling
    // links of whatever bone it is given.
    return SumOverOwned(bone, f) + SumOverComponents(bone->firstChild, f);
}

}  // namespace

// ---- The owned list ----------------------------------------------------------------------------

void Bone::AddComponent(ComRec* c)
{
    if (!c) return;
    // A component taken from another list may still point at its old neighbours; with the link cut
    // it joins this bone as a single record.
    c->next = nullptr;
    if (figure) {
        // Out of memory while naming it frees the component: nothing owns it yet.
        std::unique_ptr<ComRec> owned(c);
        // A name that is set and still free in the figure is kept; an empty or taken one is
        // replaced by a unique name built from the component's kind. This has to come before the
        // insertion, which files the component under its name.
        if (c->name.empty() || figure->componentNames.Find(c->GetName()))
            c->SetName(figure->componentNames.UniqueName(c->GetKindName()).c_str());
        figure->componentNames.Insert(owned.release());
    }
    // Linked only after the naming, so an exception there leaves the bone's list as it was.
    AppendToItemChain(components, c);
    if (NamedObjectCom* named = AsNamed(c)) {
        named->figure = figure;
        named->ownerBone = this;
    }
    // Recorded last, when the component already has its final name and its place in the list.
    if (figure)
        if (UndoList* undo = figure->GetActiveUndoList()) undo->Add(std::make_unique<UndoAddBoneCom>(this, c));
}

ComRec* Bone::RemoveComponent(ComRec* c)
{
    // The list search doubles as the ownership test: a component of another bone gives null and
    // the figure's name tree is left alone. On success the caller has to keep or delete the
    // component.
    if (!c || !c->RemoveFromList(&components)) return nullptr;
    if (figure) figure->componentNames.Remove(c);
    return c;
}

int Bone::DeleteSelectedComponents(Bone* chain, UndoList* undo)
{
    // Taking components out during the walk works because SumOverOwned reads the next link before
    // calling this.
    return SumOverComponents(chain, [undo](Bone* b, ComRec* c) {
        if (!c->IsSelected()) return 0;
        // Unlinked first, so neither the bone's list nor the figure's name tree still refers to
        // the component when it is handed to the undo record or deleted.
        b->RemoveComponent(c);
        if (undo) {
            auto record = std::make_unique<UndoDeleteBoneCom>(b, c);
            record->flag = 1;
            undo->Add(std::move(record));
        } else {
            delete c;
        }
        return 1;
    });
}

Bone* Bone::FindComponentOwner(Bone* chain, const ComRec* component)
{
    // Only addresses are compared and the component is never dereferenced. A null component
    // matches nothing and gives null.
    for (Bone* b = chain; b; b = SiblingOf(b)) {
        for (ComRec* c = b->components; c; c = NextComponent(c))
            if (c == component) return b;
        if (Bone* owner = FindComponentOwner(b->firstChild, component)) return owner;
    }
    return nullptr;
}

int Bone::CountSelectedComponents(Bone* chain)
{
    return SumOverComponents(chain, [](Bone*, ComRec* c) { return c->IsSelectableOfKind(0, 0, false); });
}

int Bone::CountHiddenComponents(Bone* chain)
{
    return SumOverComponents(chain, [](Bone*, ComRec* c) { return c->IsHiddenOfKind(0); });
}

int Bone::CollectSelectedComponents(std::vector<ComRec*>& out, std::vector<Bone*>& owners, Bone* chain)
{
    return SumOverComponents(chain, [&](Bone* b, ComRec* c) {
        // The first call sizes the buffer that the second one fills, so both must be given the
        // same filter arguments. A component with three selected parts adds three entries to out,
        // the same bone three times to owners, and 3 to the sum.
        const int wanted = c->IsSelectableOfKind(0, 0, false);
        if (wanted <= 0) return 0;
        std::vector<ComRec*> found(size_t(wanted) + 1);
        int count = 0;
        c->CollectSelected(found.data(), &count, 0, 0, false);
        for (int i = 0; i < count; i++) {
            out.push_back(found[size_t(i)]);
            owners.push_back(b);
        }
        return count;
    });
}

int Bone::SetMaterialOfSelected(Bone* chain, Material* material, UndoList* undo)
{
    return SumOverComponents(chain, [&](Bone*, ComRec* c) {
        if (!c->IsSelected() || AsNamed(c)) return 0;
        c->SetMaterial(material, undo, false);
        return 1;
    });
}

// ---- Work passed on --------------------------------------------------------------------------------

void Bone::ResolveMaterials(Material* projectMaterials, Material* figureMaterials)
{
    for (ComRec* c = components; c; c = NextComponent(c)) {
        NamedObjectCom* named = AsNamed(c);
        // A named object whose object is known looks its materials up in that object's list; one
        // without an object falls back to the figure's.
        if (named && named->object) c->ResolveMaterials(projectMaterials, named->object->GetMaterials());
        else c->ResolveMaterials(projectMaterials, figureMaterials);
    }
    // The children receive the figure's list again, not that of an object met above.
    for (Bone* b = firstChild; b; b = SiblingOf(b)) b->ResolveMaterials(projectMaterials, figureMaterials);
}

void Bone::ResolveObjectReferences(Project* project)
{
    for (ComRec* c = components; c; c = NextComponent(c)) c->ResolveObjectReferences(project);
    for (Bone* b = firstChild; b; b = SiblingOf(b)) b->ResolveObjectReferences(project);
}

void Bone::RenameObjectReference(Project* project, const char* oldName, const char* newName)
{
    // Covers this bone's own component list; the child bones are not visited from here.
    Animatable::TreeRenameObjectReference(components, project, oldName, newName);
}

void Bone::MarkMaterialsUsed(bool force)
{
    for (ComRec* c = components; c; c = NextComponent(c)) {
        c->MarkMaterialsUsed(force);
        // A named object also marks what its referenced object uses. The walk starts at the
        // children of each item, so the items themselves are not passed to the marking call. Child
        // bones are not visited.
        if (NamedObjectCom* named = AsNamed(c); named && named->object)
            for (ComRec* k = static_cast<ComRec*>(named->object->GetItems()); k; k = NextComponent(k))
                Animatable::TreeMarkMaterialsUsed(k->GetChildren(), force);
    }
}

uint32_t Bone::GetDrawPasses(Draw3D* drawer, bool which, int option)
{
    // Bit 0 is set whatever the components answer, so a bone without any still reports that pass.
    // Components answering binary 100 give 101. The result is also kept in drawPasses, one entry
    // for each value of which.
    const uint32_t mask = Animatable::TreeGetDrawPasses(components, drawer, which, option) | 1u;
    drawPasses[which ? 1 : 0] = mask;
    return mask;
}

int Bone::CountObjectReferencesInTree(Bone* chain, NamedItem* referenced, bool* ask)
{
    // The tree call starts at the component's children, so the component's own references are
    // added separately. All calls share the one ask flag.
    return SumOverComponents(chain, [&](Bone*, ComRec* c) {
        return c->CountObjectReferences(referenced, ask) +
               Animatable::TreeCountObjectReferences(c->GetChildren(), referenced, ask);
    });
}

int Bone::CountMaterialReferencesInTree(Bone* chain, Material* material, bool* ask)
{
    return SumOverComponents(chain, [&](Bone*, ComRec* c) {
        return c->CountMaterialReferences(material, ask) +
               Animatable::TreeCountMaterialReferences(c->GetChildren(), material, ask);
    });
}

int Bone::UpdateObjectReferences(Bone* chain)
{
    // Walks bones instead of components because BindObjects works on a whole bone and clears
    // rebindPending on all its named objects. With two pending components on one bone, neither
    // rebuilt, the first binds both and the count is 1.
    return SumOverBones(chain, [](Bone* b) {
        int count = 0;
        for (ComRec* c = b->components; c; c = NextComponent(c)) {
            NamedObjectCom* named = AsNamed(c);
            if (!named) continue;
            const bool rebuilt = named->UpdateFromObject();
            if (rebuilt || named->rebindPending) {
                count++;
                b->BindObjects();
            }
        }
        return count;
    });
}

int Bone::SyncWeightTables(Bone* chain)
{
    return SumOverComponents(chain, [](Bone*, ComRec* c) {
        NamedObjectCom* named = AsNamed(c);
        // Counts components, not tables: one that reports three changes still adds 1.
        return named && named->SyncWeightTables() > 0 ? 1 : 0;
    });
}

int Bone::CheckRenderRebuild(void* a, void* b)
{
    int sum = 0;
    for (ComRec* c = components; c; c = NextComponent(c)) sum += c->CheckRenderRebuild(a, b);
    for (Bone* child = firstChild; child; child = SiblingOf(child)) sum += child->CheckRenderRebuild(a, b);
    return sum;
}

int Bone::RenameMaterialReferences(const char* oldName, const char* newName)
{
    int sum = 0;
    for (ComRec* c = components; c; c = NextComponent(c)) sum += c->ReplaceMaterialName(oldName, newName);
    for (Bone* child = firstChild; child; child = SiblingOf(child)) sum += child->RenameMaterialReferences(oldName, newName);
    return sum;
}

int Bone::RemoveMissingObjectComponents(Project* project)
{
    int deleted = 0;
    for (ComRec* c = components; c;) {
        ComRec* nextOne = NextComponent(c);
        NamedObjectCom* named = AsNamed(c);
        // The lookup goes by the stored name, not by the object pointer. A null project counts as
        // lacking every object, so all named objects of the bone go.
        if (named && (!project || !project->objects.Find(named->objectName.c_str()))) {
            RemoveComponent(c);
            delete c;
            deleted++;
        }
        c = nextOne;
    }
    return deleted;
}

int Bone::ReportMissingObjects(bool* keepAsking)
{
    int count = 0;
    for (ComRec* c = components; c; c = NextComponent(c)) {
        bool quiet = false;
        if (c->CountMissingObjects(&quiet) == 0) continue;
        count++;
        // Refusing stops the messages, not the counting. The flag is shared with the recursion, so
        // with three components affected and a cancel at the first, one message appears and the
        // result is still 3. A null pointer counts without any message.
        if (keepAsking && *keepAsking) {
            std::string text = "Missing Objects were in Bone \"" + name + "\"\n of Figure \"" +
                               (figure ? figure->name : std::string()) + "\"";
            if (AskOKCancel(text.c_str()) != 1) *keepAsking = false;
        }
    }
    for (Bone* b = firstChild; b; b = SiblingOf(b)) count += b->ReportMissingObjects(keepAsking);
    return count;
}

// ---- Weight lists ------------------------------------------------------------------------------

void Bone::ResolveWeightBones(Figure* inFigure)
{
    SumOverSubtreeComponents(this, [inFigure](Bone*, ComRec* c) {
        // Named objects without weight bones are skipped. The sum is discarded; the 0 only
        // satisfies the walker.
        if (NamedObjectCom* named = AsNamed(c); named && named->WeightedByCount() > 0)
            named->ResolveWeightBones(inFigure);
        return 0;
    });
}

void Bone::DropMissingWeightBones(Figure* inFigure)
{
    SumOverSubtreeComponents(this, [inFigure](Bone*, ComRec* c) {
        NamedObjectCom* named = AsNamed(c);
        if (!named || !inFigure) return 0;
        // The index moves on only past a name that is found. After a removal the same index is
        // tested again, as the following name has moved into it; the loop relies on each removal
        // shortening the list.
        for (size_t j = 0; j < named->weightedByNames.size();) {
            if (inFigure->FindBone(named->weightedByNames[j].c_str())) {
                j++;
                continue;
            }
            named->RemoveWeightBoneByName(named->weightedByNames[j].c_str());
        }
        return 0;
    });
}

int Bone::UpdateWeightBoneNames()
{
    int changed = 0;
    for (ComRec* c = components; c; c = NextComponent(c)) {
        NamedObjectCom* named = AsNamed(c);
        if (!named) continue;
        // The two lists pair up by index, and the shorter one bounds the loop. A null bone keeps
        // its stored name: bones (Arm, null) with names (Old, Hip) become (Arm, Hip), and one
        // change is counted.
        for (size_t j = 0; j < named->weightedByBones.size() && j < named->weightedByNames.size(); j++) {
            const Bone* b = named->weightedByBones[j];
            if (b && b->name != named->weightedByNames[j]) {
                named->weightedByNames[j] = b->name;
                changed++;
            }
        }
    }
    return changed;
}

int Bone::RemoveBoneWeights(Bone* chain, Bone* removed)
{
    return SumOverComponents(chain, [removed](Bone*, ComRec* c) {
        // Weights can also sit in nested components, which the walk over the owned list does not
        // reach.
        return c->RemoveWeightsOf(removed) + ForEachComRecRemoveWeights(c->GetChildComponents(), removed);
    });
}

// ---- Textures, marks and links -------------------------------------------------------------------

void Bone::ResolveTextures(Project* project)
{
    SumOverSubtreeComponents(this, [project](Bone*, ComRec* c) {
        c->ResolveTextures(project);
        return 0;
    });
}

int Bone::MarkUsedMaterials()
{
    return SumOverSubtreeComponents(this, [](Bone*, ComRec* c) {
        NamedObjectCom* named = AsNamed(c);
        if (!named || !named->object) return 0;
        int marked = 0;
        // Two named objects may refer to the same object, whose components are then visited twice;
        // textures marked the first time add nothing to the second count.
        for (ComRec* k = named->object->FirstComponent(); k; k = k->NextComponent()) marked += k->MarkTexturesUsed();
        return marked;
    });
}

int Bone::MarkReferencedObjects()
{
    return SumOverSubtreeComponents(this, [](Bone*, ComRec* c) {
        NamedObjectCom* named = AsNamed(c);
        // The tag doubles as the visited mark, so an object shared by several named objects counts
        // once. Tags left over from an earlier marking would make their objects be skipped.
        if (!named || !named->object || named->object->tag) return 0;
        named->object->tag = 1;
        return 1;
    });
}

int Bone::RelinkObjectParts(Bone* chain)
{
    SumOverComponents(chain, [](Bone*, ComRec* c) {
        if (NamedObjectCom* named = AsNamed(c)) named->RelinkParts();
        return 0;
    });
    return 0;
}

// ---- Binding and skinning ------------------------------------------------------------------------

void Bone::BindObjects()
{
    for (ComRec* c = components; c; c = NextComponent(c)) {
        NamedObjectCom* named = AsNamed(c);
        if (!named || named->skinningMode == SKINNING_NONE) continue;
        // Rest frames build on those of the ancestors, so the whole figure is recomputed from its
        // root before the object is bound. It sits inside the loop so that a bone with nothing to
        // bind does not pay for it.
        if (figure) UpdateMatrices(figure->root, Float4x4{});
        named->Skin(this);
        named->bound = 1;
        // Comes before the weights because it can rebuild the named object, and the weights must
        // belong to the instances that remain afterwards.
        named->UpdateFromObject();
        for (auto& instance : named->instances) instance->ComputeBoneWeights(named);
        named->changed = 1;
    }
    // A second loop, because the first skips objects with SKINNING_NONE. Left pending, such an
    // object would make UpdateObjectReferences bind this bone again on every call.
    for (ComRec* c = components; c; c = NextComponent(c))
        if (NamedObjectCom* named = AsNamed(c)) named->rebindPending = 0;
    needsReskin = false;
}

void Bone::BindOwnedObjects(Bone* chain)
{
    SumOverBones(chain, [](Bone* b) {
        b->BindObjects();
        return 0;
    });
}

void Bone::SkinOwnedObjects(Bone* chain)
{
    SumOverBones(chain, [](Bone* b) {
        for (ComRec* c = b->components; c; c = NextComponent(c)) {
            NamedObjectCom* named = AsNamed(c);
            if (!named || named->skinningMode == SKINNING_NONE) continue;
            // The pose matrices must be current before any instance is deformed with them.
            named->UpdatePoseMatrices(b->figure, b);
            for (auto& instance : named->instances) instance->Deform(named);
            named->changed = 1;
        }
        // Cleared for bones without named objects too, which is why this walks bones and not
        // components.
        b->needsReskin = false;
        return 0;
    });
}

int Bone::SubdivideOwnedObjects(Bone* chain)
{
    SumOverComponents(chain, [](Bone*, ComRec* c) {
        if (NamedObjectCom* named = AsNamed(c)) named->UpdateSubdivisions();
        return 0;
    });
    return 0;
}

int Bone::BuildSilhouettes(Bone* chain, const Float4x4& parentTip, ShapeDrawList* list, const Point3& light,
                           const LightParameters* lightRecord)
{
    for (Bone* b = chain; b; b = SiblingOf(b)) {
        // Each sibling starts from a fresh copy of the parent's tip; the turns of one must not
        // carry over to the next.
        Float4x4 w = parentTip;
        w.RotateByQuaternion(b->orientation);
        b->TurnInListedOrder(w);
        for (ComRec* c = b->components; c; c = NextComponent(c)) c->BuildSilhouette(list, w, light, lightRecord);
        // The components above use the frame at the bone's base; only the children need it at the
        // tip. With length 10, Y axis (0, 1, 0) and origin (1, 2, 3), the origin moves to (1, 12,
        // 3). The root is not moved, so its children start at its base.
        if (!b->isRoot)
            for (int i = 0; i < 3; i++) w.At(3, i) += b->length * w.At(1, i);
        BuildSilhouettes(b->firstChild, w, list, light, lightRecord);
    }
    return 0;
}
