#include "anim/skeleton/FigureDocuments.h"

#include "anim/skeleton/Figure.h"

EditableScreen* AnimationDocuments::MakeDocument(int kind, const char* name)
{
    if (kind == SCREEN_FIGURE) return new Figure(name);
    return ProjectDocuments::MakeDocument(kind, name);
}

int AnimationDocuments::TellDocument(EditableScreen* screen, int notice, EditableScreen* subject, const char* a,
                                     const char* b)
{
    if (screen && screen->GetScreenKind() == SCREEN_FIGURE && notice == NOTICE_UPDATE_IK_CHAINS) {
        static_cast<Figure*>(screen)->PrepareIKChains();
        return 0;
    }
    return ProjectDocuments::TellDocument(screen, notice, subject, a, b);
}

void InstallAnimationDocuments()
{
    static AnimationDocuments documents;
    theProjectDocuments.Install(&documents);
}
