#include "app/StatusWindow.h"

#include "draw/Draw3D.h"

StatusWindow::StatusWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "StatusWindow";
    fixedHeight = true;
}

void StatusWindow::Draw(Draw3D* context, int)
{
    if (!context) return;
    context->SetColourBytes(212, 208, 200);
    context->FillRect2D(left, bottom, right, top);
    context->SetColourRGB(0);
    const int baseline = bottom + 5;
    std::string text = leftText;
    if (progressShown) text += " (" + std::to_string(progress) + "%)";
    if (!text.empty()) {
        context->SetRasterPos2D(left + 4, baseline);
        context->DrawText(text.c_str());
    }
    if (!title.empty()) {
        const int w = context->GetTextExtent(title.c_str());
        context->SetRasterPos2D(right - w - 6, baseline);
        context->DrawText(title.c_str());
    }
}
