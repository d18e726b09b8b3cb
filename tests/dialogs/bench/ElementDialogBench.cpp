// How long the controller dialog and the element dialogs take to open on the
// headless back end in a scene of 2,000 elements, named in no order, with a
// folder each of twenty and a keyed "position" on every tenth: opened (the
// element list or the folder list filled, the controls loaded) and cancelled.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/SceneDialogs.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Backend.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds the scene that both benchmarks open their dialogs on. The scene is made with a pointer to
// the project and is declared after it, so it is destroyed first, while the project still exists.
struct CrowdScene {
    Project project;
    std::unique_ptr<Scene> scene;
    // Pointers to look elements up by, not owned here. Their order is the meaning of the argument
    // of BM_ElementDialogOpens, so a change here must be made there too.
    Element* shown[5] = {};

    explicit CrowdScene(int elements)
    {
        auto* box = new Object("box");
        project.AddObject(box);
        auto* figure = new Figure("walker");
        project.AddFigure(figure);
        scene = std::make_unique<Scene>(&project, "crowd");
        scene->SetFrameCount(100);
        std::vector<int> order(static_cast<size_t>(elements));
        for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
        // The seed is fixed, so repeated runs of one build add the elements in the same order and
        // their times can be compared.
        std::shuffle(order.begin(), order.end(), std::mt19937(13));
        for (int i : order) {
            auto* t = new Target;
            t->SetName(("walker" + std::to_string(i)).c_str());
            t->SetFolder(("group" + std::to_string(i % 20)).c_str());
            scene->AddElement(t);
            // With 2,000 targets this keys 200 of them. Multiples of ten leave 0 or 10 when
            // divided by 20, so the keyed targets all lie in group0 and group10.
            if (i % 10 == 0) {
                t->SetPositionKeyed(0, {0, 0, 0});
                t->SetPositionKeyed(50, {float(i), 0, 0});
            }
        }
        auto* camera = new Camera;
        camera->SetName("lens");
        scene->AddElement(camera);
        auto* light = new Light;
        light->SetName("lamp");
        scene->AddElement(light);
        shown[0] = camera;
        // Needs more than 1,000 targets, or there is no such name to find. Number 1000 is a
        // multiple of ten, so this target is also a keyed one.
        shown[1] = scene->FindElement("walker1000");
        shown[2] = light;
        shown[3] = scene->AddObjectElement(box);
        shown[4] = scene->AddFigureElement(figure);
    }
};

constexpr int kCrowd = 2000;

void BM_ControllerDialogOpens(benchmark::State& state)
{
    plat::HeadlessBackend& headless = plat::Headless();
    plat::InstallBackend(&headless);
    SetDialogResponder(nullptr);
    // Built before the loop, so filling the scene is not part of the measured time.
    CrowdScene crowd(static_cast<int>(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        headless.shownDialogs.clear();
        // Queued before the dialog runs, and in this order: the rows must be counted while the
        // dialog is still open, then the cancel button ends it.
        headless.QueueDialogActions({plat::DialogAction::Run([&](plat::Dialog& d) { rows = size_t(d.RowCount(1054)); }),
                                     plat::DialogAction::PressButton(plat::IDCANCEL)});
        // Set anew in each pass, because the dialog is given the address of this pointer.
        Element* element = crowd.shown[1];
        benchmark::DoNotOptimize(RunControllersDialog(crowd.scene.get(), &element));
    }
    // A lower bound: the scene also holds a camera, a light, an object element and a figure
    // element besides the targets counted by the argument.
    if (rows < static_cast<size_t>(state.range(0))) state.SkipWithError("the list lacks elements");
    state.SetLabel(std::to_string(rows) + " elements listed");
}
BENCHMARK(BM_ControllerDialogOpens)->Arg(kCrowd)->Unit(benchmark::kMillisecond);

// Arg: 0 camera, 1 target, 2 light, 3 object element, 4 figure element.
void BM_ElementDialogOpens(benchmark::State& state)
{
    plat::HeadlessBackend& headless = plat::Headless();
    plat::InstallBackend(&headless);
    SetDialogResponder(nullptr);
    CrowdScene crowd(kCrowd);
    Element* element = crowd.shown[state.range(0)];
    ElementDialogContext context;
    context.project = &crowd.project;
    context.scene = crowd.scene.get();
    size_t folders = 0;
    for (auto _ : state) {
        headless.shownDialogs.clear();
        headless.QueueDialogActions({plat::DialogAction::Run([&](plat::Dialog& d) { folders = size_t(d.RowCount(1055)); }),
                                     plat::DialogAction::PressButton(plat::IDCANCEL)});
        benchmark::DoNotOptimize(RunElementDialog(element, context));
    }
    // Twenty folders, the empty row and " --- new ---".
    if (folders != 22) state.SkipWithError(("the folder list has " + std::to_string(folders) + " rows").c_str());
    state.SetLabel(std::string(element->GetName()) + ", " + std::to_string(folders) + " folder rows");
}
// The range 0 to 4 covers the five entries of shown.
BENCHMARK(BM_ElementDialogOpens)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
