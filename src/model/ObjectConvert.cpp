// Object conversions, joins and the object's material handling.
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/UndoList.h"
#include "model/UndoMaterial.h"

#include <algorithm>
#include <vector>

namespace {

// Turns components into meshes or paths, joins selected ones into a single component, and manages
// the object's chain of materials and their textures. Conversions and joins over the whole object
// walk a snapshot of the component list, because components are added and deleted along the way. A
// converted component replaces its source, except for paths made from edges, where the source
// stays. The tag field carries the results of a conversion to the final selection step. Materials
// are matched by name, so a copy is added only if its name is not yet taken.
std::vector<ComRec*> TopLevel(ComRec* first)
{
    std::vector<ComRec*> out;
    for (ComRec* c = first; c; c = c->NextComponent()) out.push_back(c);
    return out;
}

// Selected and editable by every flag of its own and of its layer.
bool QualifiesForJoin(const ComRec* c)
{
    return c->selected && !c->hidden && !c->locked && !c->layerHidden && !c->layerLocked;
}

// The mesh a solid joins with, or null.
SimpleSolid* JoinMesh(ComRec* c)
{
    // The kinds from sphere to cylinder are treated as one unbroken range, so a kind inserted
    // between them would join as well.
    if (c->kind >= SHAPE_SPHERE && c->kind <= SHAPE_CYLINDER) return c->RebuildIfNeeded();
    if (c->kind == SHAPE_MODIFIER) {
        auto* m = static_cast<ModifierCom*>(c);
        // A bound modifier computes its mesh on demand; one with neither a binding nor a deformed
        // mesh yields null and is left out of the join.
        if (m->boundComponent && !m->deformedMesh) m->DeformBoundMesh();
        return m->deformedMesh.get();
    }
    return nullptr;
}

// The result can point into the material's own string, so the caller must use it while that
// material is alive.
const char* FirstMaterialName(const SimpleSolid* mesh)
{
    if (!mesh || mesh->materialCount < 1) return nullptr;
    if (const Material* m = mesh->GetMaterialN(0)) return m->name.c_str();
    return mesh->GetMaterialNameN(0);
}

// Borrows the project, which must outlive the lookup. Without a project every lookup gives null.
class ProjectTextures : public TextureLookup {
public:
    explicit ProjectTextures(Project* p) : project(p) {}
    TextureObject* FindTexture(const char* name) const override
    {
        auto* t = project ? static_cast<ProjectTexture*>(project->textures.Find(name)) : nullptr;
        return t ? t->texture.get() : nullptr;
    }
    Project* project;
};

// Stops at the first match, so a surface with the texture in three channels still counts once.
bool UsesTexture(const MaterialProperties* p, const TextureObject* texture)
{
    if (!p) return false;
    for (const TextureChannel& ch : p->channels)
        if (ch.texture == texture) return true;
    return false;
}

// The converted components come out selected, everything else not; the
// tags are cleared.
void SelectOnlyTagged(ComRec* first)
{
    for (ComRec* c = first; c; c = c->NextComponent()) {
        if (c->tag)
            c->Select();
        else
            c->Deselect();
        c->tag = 0;
    }
}

} // namespace

void ResolveMaterialChainTextures(Material* chain, Project* project)
{
    const ProjectTextures lookup(project);
    for (Material* m = chain; m; m = m->next) {
        int changed = m->front ? m->front->ResolveTextures(lookup) : 0;
        // The back surface takes part only while hasBack is set, even if one is stored.
        if (m->hasBack && m->back) changed += m->back->ResolveTextures(lookup);
        if (changed) m->sampleOutOfDate = true;
    }
}

void Object::ResolveTextures(Project* project) { ResolveMaterialChainTextures(container.materials, project); }

// The caller must not use old after this call.
void Object::ReplaceConverted(ComRec* old, ComRec* made)
{
    DeleteComponent(old);
    AddComponent(made);
    // A mesh made while a target is edited joins the edit.
    if (currentMorphTarget) made->AddMorphTarget(this, currentMorphTarget);
}

// The object changes only once a mesh was made; on null, c is still in place.
ComRec* Object::ConvertComponentToMesh(ComRec* c)
{
    if (!c) return nullptr;
    ComRec* made = nullptr;
    c->ConvertToMesh(this, &made, true);
    if (!made) return nullptr;
    DeleteComponent(c);
    AddComponent(made);
    made->Select();
    if (currentMorphTarget) made->AddMorphTarget(this, currentMorphTarget);
    return made;
}

// Returns the sum of what ConvertToMesh reports, which is separate from the number of components
// replaced. If nothing converts, no component is tagged and everything ends up deselected.
int Object::ConvertSelectedToMesh()
{
    std::vector<ComRec*> list = TopLevel(FirstComponent());
    // A tag left over from earlier would make SelectOnlyTagged select a component that was not
    // converted.
    for (ComRec* c : list) c->tag = 0;
    int n = 0;
    for (ComRec* c : list) {
        ComRec* made = nullptr;
        n += c->ConvertToMesh(this, &made, false);
        if (!made) continue;
        ReplaceConverted(c, made);
        made->tag = 1;
    }
    // Walks the live list, as the new components are not in the snapshot.
    SelectOnlyTagged(FirstComponent());
    return n;
}

// Works like ConvertSelectedToMesh, but the new paths do not join a morph target being edited.
int Object::ConvertSelectedToPaths()
{
    std::vector<ComRec*> list = TopLevel(FirstComponent());
    for (ComRec* c : list) c->tag = 0;
    int n = 0;
    for (ComRec* c : list) {
        ComRec* made = nullptr;
        n += c->ConvertToPaths(this, &made, false);
        if (!made) continue;
        DeleteComponent(c);
        AddComponent(made);
        made->tag = 1;
    }
    SelectOnlyTagged(FirstComponent());
    return n;
}

void Object::ConvertSelectedEdgesToPaths()
{
    // The snapshot keeps paths added in this loop from being visited themselves.
    for (ComRec* c : TopLevel(FirstComponent())) {
        ComRec* made = nullptr;
        c->ConvertEdgesToPaths(this, &made, false);
        if (made) AddComponent(made);
    }
}

// One qualifying solid is enough: it is replaced by a mesh component and the result is 1. The
// joined component is created at the first usable mesh, so with none the object is untouched and 0
// comes back.
int Object::JoinSelectedSolids()
{
    MeshCom* joined = nullptr;
    bool materialTaken = false;
    int count = 0;
    for (ComRec* c : TopLevel(FirstComponent())) {
        if (!QualifiesForJoin(c)) continue;
        SimpleSolid* mesh = JoinMesh(c);
        if (!mesh) continue;
        if (!joined) {
            joined = new MeshCom;
            joined->SetMesh(new SimpleSolid);
            // Limits the layer to 0 to 7: a layer of 9 becomes 7, and -1 becomes 0.
            joined->SetLayer(std::clamp(c->layer, 0, 7));
        }
        joined->AppendMesh(mesh, c->GetBase());
        // The first mesh that has a material name supplies it; if the first solid has none, the
        // second is asked.
        if (!materialTaken) {
            if (const char* name = FirstMaterialName(mesh)) {
                joined->SetMaterialName(name);
                materialTaken = true;
            }
        }
        // Must follow the append and the name lookup, since mesh and name can point into data that
        // c holds.
        DeleteComponent(c);
        count++;
    }
    if (!joined) return 0;
    DeselectAll();
    joined->RecomputeNormals(true);
    joined->Select();
    joined->CenterPivot();
    AddComponent(joined);
    return count;
}

int Object::JoinSelectedPaths()
{
    PathCom* kept = nullptr;
    int count = 0;
    for (ComRec* c : TopLevel(FirstComponent())) {
        if (!QualifiesForJoin(c) || c->kind != SHAPE_PATH) continue;
        auto* clone = static_cast<PathCom*>(c->Clone());
        if (!clone) continue;
        // Each clone is baked before joining, because JoinPath is handed no base or transform.
        clone->BakePlacement();
        if (!kept) {
            kept = clone;
            AddComponent(kept);
        } else {
            kept->JoinPath(*clone);
            // This clone never entered the object, so it is still owned here.
            delete clone;
        }
        DeleteComponent(c);
        count++;
    }
    if (!kept) return 0;
    DeselectAll();
    kept->Select();
    kept->CenterPivot();
    return count;
}

// Copies the materials whose mark is set, in chain order, so the marks must be set beforehand. The
// caller owns the returned chain, which is null if nothing is marked.
Material* Object::CloneUsedMaterials()
{
    Material* head = nullptr;
    Material** tail = &head;
    for (Material* m = container.materials; m; m = m->next) {
        if (!m->mark) continue;
        std::unique_ptr<Material> copy = m->Clone();
        copy->sampleOutOfDate = m->sampleOutOfDate;
        copy->next = nullptr;
        *tail = copy.release();
        // tail is the address of the link to fill next, so the first copy needs no special case.
        tail = &(*tail)->next;
    }
    return head;
}

int Object::AddMissingMaterials(Material* list)
{
    int added = 0;
    for (Material* m = list; m; m = m->next) {
        // An existing name wins. If the list holds two materials called Wood, the second finds the
        // first already entered and is skipped.
        if (m->isDefault || FindMaterial(m->name.c_str())) continue;
        std::unique_ptr<Material> copy = m->Clone();
        copy->next = nullptr;
        // The name is saved because copy is empty after the move below.
        const std::string name = copy->name;
        AddMaterial(std::move(copy));
        // The undo record needs the material as it stands in the object; if it was not entered, it
        // is neither counted nor recorded.
        Material* entered = FindMaterial(name.c_str());
        if (!entered) continue;
        added++;
        if (UndoList* undo = GetActiveUndoList())
            undo->Add(std::make_unique<UndoAddMaterial>(entered, 1, kMaterialOwnerObject, 0));
    }
    return added;
}

// Unlike AddMissingMaterials, this resolves textures against the project before adding and makes
// no undo records itself.
int Object::MergeMaterials(Material* list, Project* project)
{
    int added = 0;
    const ProjectTextures lookup(project);
    for (Material* m = list; m; m = m->next) {
        if (FindMaterial(m->name.c_str())) continue;
        std::unique_ptr<Material> copy = m->Clone();
        int changed = 0;
        if (project) {
            if (copy->front) changed += copy->front->ResolveTextures(lookup);
            if (copy->hasBack && copy->back) changed += copy->back->ResolveTextures(lookup);
        }
        if (changed) copy->sampleOutOfDate = true;
        if (copy->isDefault) continue;  // AddMaterial would only destroy it
        AddMaterial(std::move(copy));
        added++;
    }
    return added;
}

int Object::MaterialChanged(Material* material)
{
    if (!material) return 0;
    Material* own = FindMaterial(material->name.c_str());
    // A material from elsewhere must not act for the object's own one of the same name; one whose
    // name is unknown here passes.
    if (own && own != material) return 0;
    int n = 0;
    UndoList* undo = GetActiveUndoList();
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->MatchMaterialName(material, undo);
    return n;
}

int CountSurfacesUsingTexture(const Material* chain, const TextureObject* texture)
{
    if (!texture) return 0;
    int n = 0;
    for (const Material* m = chain; m; m = m->next) {
        // Front and back count separately, so a material with the texture on both sides adds 2.
        n += UsesTexture(m->front.get(), texture) ? 1 : 0;
        if (m->hasBack) n += UsesTexture(m->back.get(), texture) ? 1 : 0;
    }
    return n;
}

int Object::CountTextureUses(const TextureObject* texture)
{
    return CountSurfacesUsingTexture(container.materials, texture);
}

int Object::ApplyMaterialToSelected(Material* material)
{
    int n = 0;
    UndoList* undo = GetActiveUndoList();
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) {
        if (!c->selected) continue;
        c->SetMaterial(material, undo, false);
        n++;
    }
    return n;
}

// Visits top-level components whether selected or not, as the face selection decides. Only those
// reporting a change are flagged for rebuilding.
int Object::ApplyMaterialToSelectedFaces(Material* material)
{
    int sum = 0;
    UndoList* undo = GetActiveUndoList();
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) {
        const int r = c->SetSelectedFacesMaterial(material, undo);
        if (r) c->rebuild = 1;
        sum += r;
    }
    return sum;
}
