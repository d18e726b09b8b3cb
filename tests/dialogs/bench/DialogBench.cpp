// How long the dialogs take to open. The object picker of a project of 5,000
// objects, named in no order, on the headless back end: opened, its list
// filled and sorted, and cancelled. Then, with an X display, each dialog of
// the value-entry, pick-list, text and attribute, document, texture-coordinate
// and morph-target families as a user opens it on the toolkit: the time from
// the launcher's call to the dialog's first paint on the screen (the window
// exposed and drawn), the dialog then cancelled. Without a display the second
// part is skipped. And the texture-mode dialog's preview: a surface with a
// 256 by 256 32-bit diffuse texture darkening it and a cube map reflected,
// rendered. And the mesh dialog of a component of 10^5 quads on the headless
// back end: filled (its statistics counted) and cancelled. And the item list of
// a scene of 10,000 elements named in no order: filled, sorted, cancelled.
// And a drag on the colour dialog's hexagon on the toolkit: each pointer
// event handled as the dialog gets it (the colour picked, the fields
// rewritten, the picture drawn on the screen and the display synchronised).
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/WinEvent.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/EditUVDialog.h"
#include "dialogs/MeshDialogs.h"
#include "dialogs/NameDialogs.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ScriptViewerDialog.h"
#include "dialogs/TextureModeDialog.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "dialogs/UserAttributeDialog.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "mesh/TexGen.h"
#include "foundation/Attribute.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Backend.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

// The toolkit's record of a shown window tells whether its exposure arrived.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the headless picker benchmark and by ObjectPicker5000 on the toolkit, so both open a
// list of the same size.
constexpr int kPickerObjects = 5000;

// A project of `objects` objects named "part" and a number, added in a
// shuffled order; one figure, one sequence of it and one scene.
struct BenchProject {
    // Holds what the constructor adds. The raw pointers below go to the project through its Add
    // calls and this struct never deletes them, so they are for use only while the struct lives.
    Project project;
    Figure* figure = nullptr;
    Sequence* sequence = nullptr;
    Scene* scene = nullptr;

    explicit BenchProject(int objects)
    {
        std::vector<int> order(static_cast<size_t>(objects));
        for (int i = 0; i < objects; i++) order[static_cast<size_t>(i)] = i;
        // The generator has a fixed seed, so every run with the same library adds the objects in
        // the same shuffled order and timings can be compared.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        // The numbers are not padded with zeros, so the order by text differs from the order by
        // number: "part10" comes before "part2".
        for (int i : order) project.AddObject(new Object(("part" + std::to_string(i)).c_str()));
        figure = new Figure("walker");
        project.AddFigure(figure);
        sequence = new Sequence("stroll");
        project.AddSequence(sequence);
        // The sequence is tied to the figure both by name and by pointer. The name must match the
        // one given to the Figure above.
        sequence->figureName = "walker";
        sequence->SetFigure(figure);
        sequence->SetFrameCount(48);
        scene = new Scene(&project, "yard");
        project.AddScene(scene);
        scene->SetFrameCount(100);
    }
};

// Each iteration scripts a Cancel, runs the picker to its end, then reads the list from the back
// end's record of the dialog. The rows and their order are checked too, so a fast time cannot come
// from a list left empty or unsorted.
void BM_ObjectPickerOpens(benchmark::State& state)
{
    plat::HeadlessBackend& headless = plat::Headless();
    plat::InstallBackend(&headless);
    SetDialogResponder(nullptr);
    BenchProject p(static_cast<int>(state.range(0)));
    size_t rows = 0;
    bool sorted = false;
    for (auto _ : state) {
        // Emptied each time so that back() below can only be the dialog of this iteration, and the
        // record does not grow with the iterations.
        headless.shownDialogs.clear();
        // Queued before the launcher is called, because the launcher returns only when the dialog
        // has ended and nobody is there to press a button.
        headless.QueueDialogActions({plat::DialogAction::PressButton(plat::IDCANCEL)});
        Object* picked = nullptr;
        benchmark::DoNotOptimize(RunGetObjectDialog(&p.project, &picked));
        // Looking up the snapshot and walking its rows is the benchmark's own work and is kept out
        // of the measured time.
        state.PauseTiming();
        const plat::ControlSnapshot* list =
            headless.shownDialogs.empty() ? nullptr : headless.shownDialogs.back().Opened(1021);
        // With no recorded dialog or no list 1021, rows becomes 0 and sorted false, which the test
        // after the loop reports as an error.
        rows = list ? list->rows.size() : 0;
        // Neighbouring rows are compared character by character without regard to case. The cast
        // to unsigned char is needed because std::tolower is undefined for negative values other
        // than EOF, which a plain char can hold.
        sorted = list && std::is_sorted(list->rows.begin(), list->rows.end(), [](const auto& a, const auto& b) {
                     return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                         return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
                     });
                 });
        state.ResumeTiming();
    }
    // Both values are overwritten in each iteration, so this judges the last one. The count must
    // match exactly, unlike in BM_ItemListOpens.
    if (rows != static_cast<size_t>(state.range(0)) || !sorted) state.SkipWithError("the list is not the sorted objects");
    state.SetLabel(std::to_string(rows) + " rows, sorted");
}
BENCHMARK(BM_ObjectPickerOpens)->Arg(kPickerObjects)->Unit(benchmark::kMillisecond);

// Builds a flat square grid of quads once, outside the timed loop, and then opens and cancels the
// mesh dialog on it in each iteration.
void BM_MeshDialogOpens(benchmark::State& state)
{
    plat::HeadlessBackend& headless = plat::Headless();
    plat::InstallBackend(&headless);
    SetDialogResponder(nullptr);
    const int side = static_cast<int>(state.range(0));
    auto grid = std::make_unique<SimpleSolid>();
    // Points are added row by row, side + 1 to a row, so the point at column i of row j gets the
    // index j * (side + 1) + i. The faces below rely on this order.
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) grid->AddPoint(Point3{float(i), float(j), 0.0f});
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            // Index of the quad's corner with the lowest x and y. With side 316, i = 2 and j = 1
            // it is 1 * 317 + 2 = 319, and the corners are 319, 636, 637 and 320: up one row,
            // across, and back down. Listing them in another order would cross or turn the face.
            const int a = j * (side + 1) + i;
            grid->OpenFace(0, 0);
            for (int corner : {a, a + side + 1, a + side + 2, a + 1}) grid->VertexN(corner);
            grid->CloseFace();
        }
    MeshCom mesh;
    mesh.SetName("floor");
    // The mesh component takes over the solid here. The unique_ptr is empty afterwards, so the
    // face count for the label is read through mesh.mesh.
    mesh.SetMesh(grid.release());
    mesh.rebuild = 0;
    for (auto _ : state) {
        headless.shownDialogs.clear();
        headless.QueueDialogActions({plat::DialogAction::PressButton(plat::IDCANCEL)});
        benchmark::DoNotOptimize(RunMeshDialog(&mesh));
    }
    state.SetLabel(std::to_string(mesh.mesh->faceCount) + " faces");
}
// A side of 316 gives 316 * 316 = 99,856 faces on 317 * 317 = 100,489 points.
BENCHMARK(BM_MeshDialogOpens)->Arg(316)->Unit(benchmark::kMillisecond);

// Works like BM_ObjectPickerOpens, but counts the rows from inside the running dialog with a
// scripted action and does not check their order.
void BM_ItemListOpens(benchmark::State& state)
{
    plat::HeadlessBackend& headless = plat::Headless();
    plat::InstallBackend(&headless);
    SetDialogResponder(nullptr);
    Project project;
    auto scene = std::make_unique<Scene>(&project, "crowd");
    std::vector<int> order(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (int i : order) {
        auto* t = new Target;
        t->SetName(("walker" + std::to_string(i)).c_str());
        scene->AddElement(t);
    }
    // Declared outside the loop because the scripted action captures it by reference and the value
    // is needed after the last iteration.
    size_t rows = 0;
    for (auto _ : state) {
        headless.shownDialogs.clear();
        // The count has to come before the Cancel, while the dialog still exists. It runs inside
        // the timed part.
        headless.QueueDialogActions({plat::DialogAction::Run([&](plat::Dialog& d) { rows = size_t(d.RowCount(1021)); }),
                                     plat::DialogAction::PressButton(plat::IDCANCEL)});
        benchmark::DoNotOptimize(RunItemListDialog(scene.get()));
    }
    // Only too few rows are an error. The list may hold more rows than the elements added here.
    if (rows < static_cast<size_t>(state.range(0))) state.SkipWithError(("the list lacks elements: " + std::to_string(rows)).c_str());
    state.SetLabel(std::to_string(rows) + " rows");
}
BENCHMARK(BM_ItemListOpens)->Arg(10000)->Unit(benchmark::kMillisecond);

// Calls the renderer directly, so no back end is installed and no dialog opens; the materials are
// set up once and only the rendering is timed.
void BM_TextureModePreview(benchmark::State& state)
{
    auto image = std::make_unique<TBBitmap24>(256, 256, nullptr, 32);
    // Fills the image with a repeating pattern instead of one flat colour. The cast keeps the low
    // byte: i = 37 gives 259, stored as 3. Since 7 is odd, any 256 bytes in a row contain every
    // value once.
    for (size_t i = 0; i < image->pixels.size(); i++) image->pixels[i] = static_cast<uint8_t>(i * 7);
    TextureObject diffuse("wood", std::move(image));
    TextureObject sky("sky", std::make_unique<TBBitmap24>(64, 64), 0);
    MaterialProperties surface;
    TextureChannel& channel = surface.channels[CHANNEL_DIFFUSE];
    channel.SetTextureName("wood");
    // The channel gets both the name and the pointer. The pointer refers to a local declared
    // before the surface, so the texture outlives the surface that uses it.
    channel.texture = &diffuse;
    channel.blendMode = BLEND_DARKEN;
    channel.alphaMode = ALPHA_FINAL;
    channel.textureAlpha = true;
    surface.channels[CHANNEL_ENVIRONMENT].SetTextureName("sky");
    surface.channels[CHANNEL_ENVIRONMENT].texture = &sky;
    for (auto _ : state) benchmark::DoNotOptimize(RenderMaterialPreview(surface));
}
BENCHMARK(BM_TextureModePreview)->Unit(benchmark::kMillisecond);

// ---- First paint on the toolkit ----

// Set while a launcher runs: when its dialog is first on the screen, drawn.
struct Watch {
    // Taken just before the launcher is called, so building the dialog counts towards the first
    // paint.
    Clock::time_point start;
    // Milliseconds from start. It stays negative until a painted window is seen, which is how
    // FirstPaint tells that the dialog closed without being painted.
    double firstPaintMs = -1;
    // Set before a launcher is called and cleared at the first painted window, so later rounds of
    // the toolkit's loop neither measure nor cancel again.
    bool waiting = false;
};
// Global because the toolkit calls the check functions by plain pointer. FirstPaint and
// BM_HexagonDrag both use it, each with its own check function installed, so they must not run at
// the same time.
Watch watch;

// Called by the toolkit each time round its loop, before it draws: a shown
// window whose exposure arrived and that has no damage left has been drawn
// after it was exposed. The dialog is then cancelled as Escape would.
void CheckPainted(void*)
{
    if (!watch.waiting) return;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        Fl_X* x = Fl_X::i(w);
        // A window that still has damage is passed over: it is drawn later in this round and found
        // clean in the next one, which KeepAwake makes follow at once.
        if (!w->shown() || !x || x->wait_for_expose || w->damage()) continue;
        watch.firstPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - watch.start).count();
        watch.waiting = false;
        std::vector<plat::Dialog*> running = plat::RunningDialogs();
        // The last running dialog is taken as the one just opened. The command is posted, so the
        // dialog ends from its own message loop after this callback has returned.
        if (!running.empty())
            plat::PostMessage(running.back()->GetWindow(), plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
        return;
    }
}

// Keeps the toolkit's loop from sleeping while a dialog is measured.
void KeepAwake(void*) {}

// Looks for a display once per process and keeps the answer, a null one included. Callers must
// skip their benchmark on null. An unset or empty DISPLAY counts as no display, and the toolkit is
// then not asked.
plat::Backend* Display()
{
    static plat::Backend* backend = [] {
        const char* display = std::getenv("DISPLAY");
        return display && *display ? plat::FltkBackendIfDisplay() : nullptr;
    }();
    return backend;
}

// Runs one launcher repeatedly on the toolkit. The launcher blocks in open until CheckPainted has
// noted the time and posted the Cancel. Whatever is installed for the run, from the back end to
// the current project, is undone at the end so that later benchmarks start from the headless back
// end.
void FirstPaint(benchmark::State& state, const std::function<void(BenchProject&)>& open, int objects = 10)
{
    plat::Backend* backend = Display();
    if (!backend) {
        state.SkipWithError("no X display");
        return;
    }
    plat::SetUIThread();
    plat::InstallBackend(backend);
    plat::ResetQueue();
    SetDialogResponder(nullptr);
    BenchProject p(objects);
    // The current project points at the local p during the run, so it has to be put back before p
    // is destroyed.
    Project* saved = CurrentProject;
    CurrentProject = &p.project;
    Fl::add_check(CheckPainted);
    Fl::add_idle(KeepAwake);
    std::vector<double> times;
    for (auto _ : state) {
        // A fresh record for each opening; otherwise the time of the previous dialog could pass
        // for a paint of this one.
        watch = Watch{Clock::now(), -1, true};
        open(p);
        // The break leaves only the loop, so the clean-up below still runs after a failure.
        if (watch.firstPaintMs < 0) {
            state.SkipWithError("the dialog was not painted");
            break;
        }
        times.push_back(watch.firstPaintMs);
        // The benchmark expects seconds: 12.5 ms is passed as 0.0125. Cancelling and closing the
        // dialog are not in this time.
        state.SetIterationTime(watch.firstPaintMs / 1000.0);
    }
    Fl::remove_idle(KeepAwake);
    Fl::remove_check(CheckPainted);
    CurrentProject = saved;
    plat::ResetWindows();
    plat::ResetQueue();
    plat::InstallBackend(&plat::Headless());
    // A failure in the first iteration leaves no times, and back() on an empty vector is
    // undefined.
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        // With 15 times the median is times[7], the eighth after sorting. Cutting to six
        // characters turns "12.345678" into "12.345".
        state.SetLabel("first paint: median " + std::to_string(times[times.size() / 2]).substr(0, 6) + " ms, worst " +
                       std::to_string(times.back()).substr(0, 6) + " ms");
    }
}

// Defines and registers one benchmark. The launcher arrives through __VA_ARGS__ because commas
// within a lambda's braces would split a single macro argument, and because an object count may
// follow it. UseManualTime makes the time set in FirstPaint the one reported.
#define KX_FIRST_PAINT(name, ...)                                                                             \
    void BM_FirstPaint_##name(benchmark::State& state) { FirstPaint(state, __VA_ARGS__); }                   \
    BENCHMARK(BM_FirstPaint_##name)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond)

// In this and the following launchers the variables only give the dialog its opening values and a
// place for an answer; every dialog is cancelled.
KX_FIRST_PAINT(ControllerName, [](BenchProject&) {
    std::string name = "speed";
    RunNameDialog("Controller Name?", name, true);
});
KX_FIRST_PAINT(NumberOfSides, [](BenchProject&) {
    int32_t sides = 8;
    RunIntegerDialog(sides);
});
KX_FIRST_PAINT(MergeDistance, [](BenchProject&) {
    float distance = 0.01f;
    RunFloatDialog(distance);
});
KX_FIRST_PAINT(Move, [](BenchProject&) {
    VectorDialogRequest request;
    request.title = "Move";
    request.caption = "Move by:";
    RunEditXYZDialog(request);
});
KX_FIRST_PAINT(Scale, [](BenchProject&) {
    float factor = 1.0f;
    RunScaleDialog(factor);
});
KX_FIRST_PAINT(ObjectPicker, [](BenchProject& p) {
    Object* object = nullptr;
    RunGetObjectDialog(&p.project, &object);
});
// The same launcher as ObjectPicker, with the object count passed on to FirstPaint in place of its
// default of 10.
KX_FIRST_PAINT(
    ObjectPicker5000,
    [](BenchProject& p) {
        Object* object = nullptr;
        RunGetObjectDialog(&p.project, &object);
    },
    kPickerObjects);
KX_FIRST_PAINT(FigurePicker, [](BenchProject& p) {
    Figure* figure = nullptr;
    RunGetFigureDialog(&p.project, &figure);
});
KX_FIRST_PAINT(SequencePicker, [](BenchProject& p) {
    Sequence* sequence = nullptr;
    RunGetSequenceDialog(&p.project, &sequence);
});
KX_FIRST_PAINT(ModifierPicker, [](BenchProject&) {
    int32_t kind = 0;
    RunGetModifierDialog(kind);
});
KX_FIRST_PAINT(StringPicker, [](BenchProject&) {
    int chosen = -1;
    RunSelectStringDialog("Choose a bone", {"hip", "spine", "neck", "head"}, chosen);
});
KX_FIRST_PAINT(ProjectDescription, [](BenchProject& p) { RunProjectDescriptionDialog(&p.project); });
// Opens on 200 lines of text, from "x0 = sin(frame / 10.0);" to the same with x199, each ended by
// a carriage return and a line feed. Building the text falls within the measured time, as it
// happens inside the launcher.
KX_FIRST_PAINT(ScriptViewer, [](BenchProject&) {
    std::string text;
    for (int line = 0; line < 200; line++) {
        text += "x";
        text += std::to_string(line);
        text += " = sin(frame / 10.0);\r\n";
    }
    std::string edited;
    bool modified = false;
    RunScriptViewerDialog(text, &edited, &modified);
});
// The tree is empty, so this measures the dialog without any attribute to show.
KX_FIRST_PAINT(UserAttributes, [](BenchProject&) {
    AttributeTree attributes;
    RunEditUserAttributeDialog(&attributes, "Object", "part1");
});
KX_FIRST_PAINT(ObjectDocument, [](BenchProject& p) {
    std::string name;
    std::optional<std::string> folder;
    RunObjectDialog(static_cast<EditableScreen*>(p.project.objects.first), &name, &folder);
});
KX_FIRST_PAINT(FigureDocument, [](BenchProject& p) {
    std::string name;
    std::optional<std::string> folder;
    RunFigureDialog(p.figure, &name, &folder);
});
KX_FIRST_PAINT(SequenceDocument, [](BenchProject& p) {
    std::string name;
    std::optional<std::string> folder;
    RunSequenceDialog(&p.project, p.sequence, &name, &folder);
});
KX_FIRST_PAINT(SceneDocument, [](BenchProject& p) {
    SceneDialogAnswer answer;
    RunSceneDialog(&p.project, p.scene, &answer);
});
KX_FIRST_PAINT(TextureCoordinates, [](BenchProject&) {
    CubeCom cube;
    cube.SetName("box");
    TexGen generator;
    RunEditUVDialog(nullptr, &cube, &generator);
});
KX_FIRST_PAINT(MorphTarget, [](BenchProject&) {
    Object object{"face"};
    // This target is handed over to the object, so the dialog opens on an object that already has
    // one. The second, made below, is not added: it stays owned by this function, and the request
    // only points at it.
    auto smile = object.NewMorphTarget();
    smile->SetName("smile");
    object.AddMorphTarget(smile.release());
    std::unique_ptr<MorphTarget> made = object.NewMorphTarget();
    made->SetName("target2");
    MorphTargetDialogRequest request;
    request.object = &object;
    request.target = made.get();
    RunNewMorphTargetDialog(request);
});

// ---- A drag on the colour dialog's hexagon ----

// Once the dialog is on the screen and drawn: a press on the hexagon, then
// one measured pointer move an iteration, circling the centre so that every
// event picks a new hue and saturation; then Cancel.
struct HexagonDrag {
    // Needed because the measured loop runs in DragWhenPainted, which the toolkit calls without
    // the benchmark's state.
    benchmark::State* state = nullptr;
    // Tells BM_HexagonDrag whether the dialog was ever found painted.
    bool done = false;
    std::vector<double> times;
};
HexagonDrag theDrag;

// The whole measured loop runs inside this one callback, while RunColorDialog is still waiting
// further up the stack. Until the colour dialog is both current and painted it returns with the
// watch still armed, and so tries again in the next round.
void DragWhenPainted(void*)
{
    if (theDrag.done || !watch.waiting) return;
    Fl_Window* shown = nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        Fl_X* x = Fl_X::i(w);
        if (w->shown() && x && !x->wait_for_expose && !w->damage()) shown = w;
    }
    // The cast gives null when there is no current dialog or it is of another type.
    auto* dialog = dynamic_cast<BaseColorDialog*>(theDialogStack.currentDialog);
    if (!shown || !dialog) return;
    // Both flags change before the drag starts, so if handling an event goes round the toolkit's
    // loop again, the nested call returns at once.
    watch.waiting = false;
    theDrag.done = true;
    int l = 0, b = 0, r = 0, t = 0;
    if (!dialog->GetControlBounds(BaseColorDialog::kPickerArea, &l, &b, &r, &t)) {
        theDrag.state->SkipWithError("the dialog has no picker area");
    } else {
        // The point the drag circles, counted from the left and bottom edges of the picker area,
        // in the coordinates that the events carry.
        const int cx = l + dialog->hexRect.left + 52, cy = b + dialog->hexRect.bottom + 60;
        WinEvent event;
        // The press has to come first so that the moves form a drag. It is sent before the loop
        // and is not measured. The same event is then reused for the moves, with code holding x
        // and extra holding y.
        event.kind = WE_BUTTON_DOWN;
        event.buttons = 1;
        event.code = cx;
        event.extra = cy;
        dialog->HandleEvent(&event);
        event.kind = WE_MOUSE_MOVE;
        event.buttons = WE_MASK_LEFT;
        int step = 0;
        for (auto _ : *theDrag.state) {
            // The angle grows by 0.37 radians a step and the radius runs from 10 to 49, then
            // starts again. Step 0 lands at (cx + 10, cy); step 1 has radius 11, about (10.26,
            // 3.98), which the casts cut to (cx + 10, cy + 3).
            const double angle = step * 0.37, radius = 10 + step % 40;
            step++;
            event.code = cx + static_cast<int>(radius * std::cos(angle));
            event.extra = cy + static_cast<int>(radius * std::sin(angle));
            const Clock::time_point start = Clock::now();
            dialog->HandleEvent(&event);
            // Waits until the X server has processed the drawing requests. Without it the clock
            // could stop while they were still in the buffer.
            XSync(fl_display, False);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            theDrag.times.push_back(ms);
            theDrag.state->SetIterationTime(ms / 1000.0);
        }
        theDrag.state->SetLabel(std::to_string(dialog->hue) + "," + std::to_string(dialog->saturation));
    }
    // Reached after a failure as well, since RunColorDialog would otherwise keep waiting for an
    // answer.
    std::vector<plat::Dialog*> running = plat::RunningDialogs();
    if (!running.empty())
        plat::PostMessage(running.back()->GetWindow(), plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
}

// Opens the colour dialog once for all iterations. The measuring happens in DragWhenPainted during
// RunColorDialog; afterwards this function restores the headless back end and reports the times.
void BM_HexagonDrag(benchmark::State& state)
{
    plat::Backend* backend = Display();
    if (!backend) {
        state.SkipWithError("no X display");
        return;
    }
    plat::SetUIThread();
    plat::InstallBackend(backend);
    plat::ResetQueue();
    SetDialogResponder(nullptr);
    // Reset before the check is added, so the callback finds this run's state and not the pointer
    // of an earlier one.
    theDrag = HexagonDrag{&state, false, {}};
    watch = Watch{Clock::now(), -1, true};
    Fl::add_check(DragWhenPainted);
    Fl::add_idle(KeepAwake);
    uint8_t red = 200, green = 60, blue = 40;
    RunColorDialog(&red, &green, &blue);
    Fl::remove_idle(KeepAwake);
    Fl::remove_check(DragWhenPainted);
    // Disarms the watch in case the dialog ended without being painted.
    watch.waiting = false;
    plat::ResetWindows();
    plat::ResetQueue();
    plat::InstallBackend(&plat::Headless());
    // Tested only after the clean-up, so this early return leaves nothing installed.
    if (!theDrag.done) {
        state.SkipWithError("the dialog was not painted");
        return;
    }
    std::vector<double>& times = theDrag.times;
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.SetLabel("an event: median " + std::to_string(times[times.size() / 2]).substr(0, 6) + " ms, worst " +
                       std::to_string(times.back()).substr(0, 6) + " ms");
    }
}
// The fixed count is the number of pointer moves in one drag, and it spares the trial runs with
// which the library would otherwise look for a count.
BENCHMARK(BM_HexagonDrag)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

} // namespace

// Written out because the animation documents have to be installed before the first benchmark
// runs.
int main(int argc, char** argv)
{
    InstallAnimationDocuments();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
