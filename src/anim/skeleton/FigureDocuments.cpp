#include "anim/skeleton/FigureDocuments.h"

#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"

EditableScreen* AnimationDocuments::MakeDocument(int kind, const char* name)
{
    if (kind == SCREEN_FIGURE) return new Figure(name);
    if (kind == SCREEN_SCENE) return Scene::MakeNew(nullptr, name);
    return ProjectDocuments::MakeDocument(kind, name);
}

int AnimationDocuments::TellDocument(EditableScreen* screen, int notice, EditableScreen* subject, const char* a,
                                     const char* b)
{
    if (screen && screen->GetScreenKind() == SCREEN_FIGURE && notice == NOTICE_UPDATE_IK_CHAINS) {
        static_cast<Figure*>(screen)->PrepareIKChains();
        return 0;
    }
    if (screen && screen->GetScreenKind() == SCREEN_SCENE && notice == NOTICE_RESOLVE_ELEMENT_TARGETS) {
        static_cast<Scene*>(screen)->ResolveElementTargets();
        return 0;
    }
    return ProjectDocuments::TellDocument(screen, notice, subject, a, b);
}

void AnimationDocuments::SceneAdded(Project* project, EditableScreen* screen)
{
    if (!screen || screen->GetScreenKind() != SCREEN_SCENE) return;
    auto* scene = static_cast<Scene*>(screen);
    scene->project = project;
    Scene::ForEachElement(
        scene->root, [](Element* e, void* root, void*) { return e->CheckScriptDependencies(static_cast<Element*>(root)); },
        scene->root, nullptr);
}

void AnimationDocuments::RebuildSceneSoundTrack(EditableScreen* screen)
{
    if (screen && screen->GetScreenKind() == SCREEN_SCENE) static_cast<Scene*>(screen)->soundtrackDirty = true;
}

void AnimationDocuments::RebindSceneSounds(EditableScreen* screen)
{
    if (!screen || screen->GetScreenKind() != SCREEN_SCENE) return;
    auto* scene = static_cast<Scene*>(screen);
    scene->BindSoundsAndLipSync(scene->project);
    scene->soundtrackDirty = true;
}

void InstallAnimationDocuments()
{
    static AnimationDocuments documents;
    theProjectDocuments.Install(&documents);
}
