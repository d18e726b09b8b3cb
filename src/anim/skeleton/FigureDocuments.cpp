/*
 * Makes figures, sequences and scenes for a project and passes the project's notices on to them.
 * InstallAnimationDocuments puts one AnimationDocuments behind theProjectDocuments and registers
 * one morph target listener; from then on work arrives through their virtual methods. A scene's
 * notices go through TellScene, mostly element by element, an IK chain update goes straight to a
 * figure, and the rest falls through to ProjectDocuments. SceneAdded stores the project pointer
 * that TellScene and RebindSceneSounds later read.
 */
#include "anim/skeleton/FigureDocuments.h"

#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "model/MorphTargetReferences.h"
#include "model/Object.h"
#include "model/Project.h"

namespace {

// What a scene's elements do with the project's notices; the number of
// elements that followed.
int TellScene(Scene* scene, int notice, EditableScreen* subject, const char* a, const char* b)
{
    // The element function below captures nothing, so the notice's parts travel as one struct
    // behind its void pointer.
    struct Notice {
        int kind;
        EditableScreen* subject;
        const char *a, *b;
        Project* project;
    } n{notice, subject, a, b, scene->project};
    // Targets are resolved by the scene as a whole, not element by element, so this answers 0
    // whatever was bound.
    if (notice == NOTICE_RESOLVE_ELEMENT_TARGETS) {
        scene->ResolveElementTargets();
        return 0;
    }
    return Scene::ForEachElement(
        scene->root,
        [](Element* e, void* arg, void*) -> int32_t {
            const Notice& n = *static_cast<Notice*>(arg);
            switch (n.kind) {
            case NOTICE_UPDATE_IK_CHAINS:
                e->BindIKControllers(n.project);
                return 0;
            case NOTICE_BONE_RENAMED:
                return e->RenameBoneReference(static_cast<Figure*>(n.subject), n.a, n.b) ? 1 : 0;
            case NOTICE_MORPH_TARGET_RENAMED:
                return e->RenameMorphTargetReference(static_cast<Object*>(n.subject), n.a, n.b) ? 1 : 0;
            case NOTICE_MORPH_TARGETS_CHANGED:
                // The instances copy the changed object again, and the new
                // targets get their channels.
                if (!e->GetMorphTargetTree()) return 0;
                e->RefreshInstance();
                e->CreateMorphControllers();
                return 1;
            default:
                return 0;
            }
        },
        &n, nullptr);
}

// Scenes follow an object's removed and restored morph targets: the
// elements' channels of a removed target go, a restored one gets its own.
class SceneMorphTargets : public MorphTargetListener {
public:
    void MorphTargetRemoved(Project* project, Object* object, const char* name) override
    {
        struct Arg {
            Object* object;
            const char* name;
        } arg{object, name};
        ForEachScene(project, [](Element* e, void* a, void*) -> int32_t {
            auto* x = static_cast<Arg*>(a);
            return e->DeleteMorphTargetReference(x->object, x->name);
        }, &arg);
    }
    void MorphTargetRestored(Project* project, Object*, const char*) override
    {
        // The object and name go unused: each element is asked to create its controllers,
        // whichever object was restored.
        ForEachScene(project, [](Element* e, void*, void*) -> int32_t { return e->CreateMorphControllers(); },
                     nullptr);
    }

private:
    static void ForEachScene(Project* project, Scene::ElementFunction f, void* a)
    {
        if (!project) return;
        for (NamedItem* d = project->scenes.first; d; d = d->next)
            Scene::ForEachElement(static_cast<Scene*>(d)->root, f, a, nullptr);
    }
};

} // namespace

EditableScreen* AnimationDocuments::MakeDocument(int kind, const char* name)
{
    if (kind == SCREEN_FIGURE) return new Figure(name);
    if (kind == SCREEN_SEQUENCE) return new Sequence(name);
    if (kind == SCREEN_SCENE) return Scene::MakeNew(nullptr, name);
    return ProjectDocuments::MakeDocument(kind, name);
}

int AnimationDocuments::TellDocument(EditableScreen* screen, int notice, EditableScreen* subject, const char* a,
                                     const char* b)
{
    // A figure told anything other than an IK chain update falls through to the base class.
    if (screen && screen->GetScreenKind() == SCREEN_FIGURE && notice == NOTICE_UPDATE_IK_CHAINS) {
        static_cast<Figure*>(screen)->PrepareIKChains();
        return 0;
    }
    if (screen && screen->GetScreenKind() == SCREEN_SCENE) return TellScene(static_cast<Scene*>(screen), notice, subject, a, b);
    return ProjectDocuments::TellDocument(screen, notice, subject, a, b);
}

void AnimationDocuments::DocumentSelected(int kind, EditableScreen* screen)
{
    // The screen's own kind is checked besides the kind argument, because the cast below has no
    // check of its own.
    if (kind != SCREEN_SEQUENCE || !screen || screen->GetScreenKind() != SCREEN_SEQUENCE) return;
    auto* sequence = static_cast<Sequence*>(screen);
    sequence->ShowInTrackWindow();
    sequence->LayoutTrackRows();
}

void AnimationDocuments::SceneAdded(Project* project, EditableScreen* screen)
{
    if (!screen || screen->GetScreenKind() != SCREEN_SCENE) return;
    auto* scene = static_cast<Scene*>(screen);
    // The owner is stored before the walk, so the scene already has its project while its
    // elements' scripts are checked.
    scene->project = project;
    Scene::ForEachElement(
        scene->root, [](Element* e, void* root, void*) { return e->CheckScriptDependencies(static_cast<Element*>(root)); },
        scene->root, nullptr);
}

void AnimationDocuments::RebuildSceneSoundTrack(EditableScreen* screen)
{
    // Only marks the soundtrack; nothing is merged here, so several changes in a row cost no more
    // than a flag write each.
    if (screen && screen->GetScreenKind() == SCREEN_SCENE) static_cast<Scene*>(screen)->soundtrackDirty = true;
}

void AnimationDocuments::RebindSceneSounds(EditableScreen* screen)
{
    if (!screen || screen->GetScreenKind() != SCREEN_SCENE) return;
    auto* scene = static_cast<Scene*>(screen);
    // The references are bound with the project stored in the scene, then the merged track is
    // marked stale because the bindings it was built from may have changed.
    scene->BindSoundsAndLipSync(scene->project);
    scene->soundtrackDirty = true;
}

void InstallAnimationDocuments()
{
    // Both objects are static because their addresses are handed out here and have to stay valid
    // after the function returns.
    static AnimationDocuments documents;
    theProjectDocuments.Install(&documents);
    static SceneMorphTargets sceneMorphTargets;
    AddMorphTargetListener(&sceneMorphTargets);
}
