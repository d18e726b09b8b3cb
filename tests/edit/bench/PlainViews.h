// The plain side of the drag-step benchmarks: what a plain GL program costs
// for the same triangles in the same four panes, measured beside the step.
//
// PlainFourViews takes one frame the views' drawer recorded
// (MeshDrawRecorder) and, on a GL context of its own of the same size, draws
// it as a plain program would after a change of one mesh's points: that
// mesh's positions and normals gathered from it and sent afresh into its
// vertex buffer (the others stay in theirs), the frame cleared once, then
// each mesh once per pane and matrix the views drew it with (a mesh the views
// drew there in several calls, by material or pass, is drawn in one), lit by
// the views' lights with the material of their first draw where they lit it,
// culled where they culled; the frame finished. Lines and points (grid, outlines, markers) and what is drawn
// without a draw cache (labels, the camera's frustum, light cones) are the
// editor's own furniture and are left out.
//
// StepBesidePlainViews runs the three sides of a comparison in turn in each
// iteration: the step with the views drawn (the benchmark's time), the same
// step without drawing (no frame to draw in) and the plain draw of the
// triangles as they are after it, each on its own clock.
#pragma once

#include "MeshDrawRecorder.h"
#include "OffscreenFrame.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "platform/GLContext.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

class PlainFourViews {
public:
    PlainFourViews(int width, int height) : width(width), height(height)
    {
        context = plat::CreateOffscreenGLContext(width, height);
        if (!context || !plat::MakeGLContextCurrent(context)) return;
        genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(plat::GetGLProcAddress("glGenBuffers"));
        bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(plat::GetGLProcAddress("glBindBuffer"));
        bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(plat::GetGLProcAddress("glBufferData"));
        deleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(plat::GetGLProcAddress("glDeleteBuffers"));
        plat::MakeGLContextCurrent(nullptr);
    }
    ~PlainFourViews()
    {
        if (!context) return;
        if (Ready() && plat::MakeGLContextCurrent(context)) {
            for (Slot& s : slots) deleteBuffers(2, s.buffers);
            plat::MakeGLContextCurrent(nullptr);
        }
        plat::DestroyGLContext(context);
    }
    PlainFourViews(const PlainFourViews&) = delete;
    PlainFourViews& operator=(const PlainFourViews&) = delete;

    bool Ready() const { return context && genBuffers && bindBuffer && bufferData && deleteBuffers; }

    // The recorded frame: its meshes sent into buffers once, its draws kept
    // once per mesh, pane and matrix.
    void Take(std::vector<PlainMesh> meshes, const std::vector<RecordedMeshDraw>& draws)
    {
        if (!Ready() || !plat::MakeGLContextCurrent(context)) return;
        for (PlainMesh& m : meshes) {
            Slot s{std::move(m)};
            genBuffers(2, s.buffers);
            bindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
            bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.mesh.indices.size() * sizeof(uint32_t)),
                       s.mesh.indices.data(), GL_STATIC_DRAW);
            slots.push_back(std::move(s));
            Send(slots.back());
        }
        for (const RecordedMeshDraw& d : draws) {
            const bool again = std::any_of(items.begin(), items.end(), [&](const RecordedMeshDraw& i) {
                return i.mesh == d.mesh && std::equal(i.viewport, i.viewport + 4, d.viewport) &&
                       std::memcmp(i.modelView, d.modelView, sizeof d.modelView) == 0;
            });
            if (!again) items.push_back(d);
        }
        plat::MakeGLContextCurrent(nullptr);
    }
    // Triangles drawn a frame, over every pane.
    int64_t Triangles() const
    {
        int64_t n = 0;
        for (const RecordedMeshDraw& i : items) n += int64_t(slots[size_t(i.mesh)].mesh.indices.size() / 3);
        return n;
    }
    // The mesh the steps deform, a mesh of the recorded frame (null: none).
    // False when the frame did not draw it.
    bool Follow(const SimpleSolid* mesh)
    {
        moving = -1;
        for (size_t i = 0; mesh && i < slots.size(); i++)
            if (slots[i].mesh.mesh == mesh) moving = int(i);
        return !mesh || moving >= 0;
    }
    // The deformed mesh as it is now (the program may have made it anew):
    // its points and normals gathered, to be sent with the next frame. False
    // when it is not of the same shape.
    bool Gather(const SimpleSolid* mesh)
    {
        if (moving < 0) return true;
        PlainMesh& m = slots[size_t(moving)].mesh;
        if (!m.SameShape(mesh)) return false;
        m.mesh = mesh;
        m.Gather();
        return true;
    }
    // One frame: the deformed mesh's vertices sent, every pane drawn, finished.
    void Draw()
    {
        if (!Ready() || !plat::MakeGLContextCurrent(context)) return;
        if (moving >= 0) Send(slots[size_t(moving)]);
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(180 / 255.0f, 180 / 255.0f, 180 / 255.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_NORMALIZE);
        glColor3f(0.7f, 0.7f, 0.7f);
        // Clockwise in front, as the drawer draws a mesh.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        int bound = -1;
        for (const RecordedMeshDraw& d : items) {
            glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(d.projection);
            glMatrixMode(GL_MODELVIEW);
            if (d.culled) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
            if (d.lit) {
                // The views' lights, placed in eye coordinates, and material.
                glLoadIdentity();
                for (GLenum l = 0; l < 8; l++) {
                    if (l >= d.lights.size()) {
                        glDisable(GL_LIGHT0 + l);
                        continue;
                    }
                    const RecordedMeshDraw::Light& light = d.lights[l];
                    glLightfv(GL_LIGHT0 + l, GL_POSITION, light.position);
                    glLightfv(GL_LIGHT0 + l, GL_AMBIENT, light.ambient);
                    glLightfv(GL_LIGHT0 + l, GL_DIFFUSE, light.diffuse);
                    glLightfv(GL_LIGHT0 + l, GL_SPECULAR, light.specular);
                    glEnable(GL_LIGHT0 + l);
                }
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, d.ambient);
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d.diffuse);
                glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, d.specular);
                glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, d.shininess);
                if (d.colourMaterial) glEnable(GL_COLOR_MATERIAL);
                else glDisable(GL_COLOR_MATERIAL);
                glEnable(GL_LIGHTING);
            } else {
                glDisable(GL_LIGHTING);
            }
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, d.twoSided ? 1 : 0);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, d.localViewer ? 1 : 0);
            glLoadMatrixf(d.modelView);
            const Slot& s = slots[size_t(d.mesh)];
            if (d.mesh != bound) {
                bindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
                bindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[1]);
                glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
                glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
                bound = d.mesh;
            }
            glDrawElements(GL_TRIANGLES, GLsizei(s.mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glFinish();
        plat::MakeGLContextCurrent(nullptr);
    }
    // The last frame as a binary PPM, to look at what is timed.
    void WritePicture(const char* path) const { WriteContextPicture(context, path); }

private:
    struct Slot {
        PlainMesh mesh;
        GLuint buffers[2] = {};
    };
    // The vertices into a new store: the driver may still read the last one.
    void Send(const Slot& s)
    {
        bindBuffer(GL_ARRAY_BUFFER, s.buffers[0]);
        bufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.mesh.vertices.size() * sizeof(float)), s.mesh.vertices.data(),
                   GL_STREAM_DRAW);
    }

    plat::GLContext* context = nullptr;
    int width = 0, height = 0;
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    std::vector<Slot> slots;
    std::vector<RecordedMeshDraw> items;
    int moving = -1;
};

// The three sides of one comparison, run in turn in each iteration of the
// benchmark: step() once with the frame's views drawn after it (timed by
// the benchmark, and on a clock of its own), once more without drawing (the
// frame taken away, so nothing draws; nothing may reach the driver), then the
// plain draw of the triangles as they are then (the deformed mesh's vertices
// gathered untimed, then sent, the four panes drawn and finished).
// deformed() answers the mesh the step deforms as it is now (null when the
// step moves no mesh's points; the program may make it anew at any step).
// The medians of each side go into counters (views_ms, work_ms, plain_ms)
// with the ratio of the step with its views to the plain draw and the work
// together, and into the label for bench.sh; "redraws" counts the views'
// draws a drawn step. A first drawn step, before the timed ones, is recorded
// for the plain side.
template <typename Step, typename Deformed>
void StepBesidePlainViews(benchmark::State& state, OffscreenFrame& views, Step&& step, Deformed&& deformed)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    FrameWindow* frame = views.frame.get();
    MeshDrawRecorder& drawer = *views.drawer;
    PlainFourViews plain(views.width, views.height);
    if (!plain.Ready()) {
        state.SkipWithError("no second off-screen GL context with vertex buffers");
        return;
    }
    drawer.Record();
    step();
    drawer.recording = false;
    plain.Take(std::move(drawer.meshes), drawer.draws);
    if (!plain.Follow(deformed())) {
        state.SkipWithError("the views did not draw the deformed mesh");
        return;
    }
    plain.Draw();
    std::vector<double> withViews, work, plainDraws;
    const int64_t redraws = frame->graphicsRedraws;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        step();
        withViews.push_back(ms(Clock::now() - t0));
        state.PauseTiming();
        const int64_t calls = drawer.GetDrawCallCount();
        theFrame = nullptr;
        const auto t1 = Clock::now();
        step();
        work.push_back(ms(Clock::now() - t1));
        theFrame = frame;
        if (drawer.GetDrawCallCount() != calls) {
            state.SkipWithError("the step drew without a frame");
            break;
        }
        if (!plain.Gather(deformed())) {
            state.SkipWithError("the deformed mesh changed its shape");
            break;
        }
        const auto t2 = Clock::now();
        plain.Draw();
        plainDraws.push_back(ms(Clock::now() - t2));
        state.ResumeTiming();
    }
    if (withViews.empty() || work.size() != withViews.size() || plainDraws.size() != withViews.size()) return;
    if (const char* path = std::getenv("KX_BENCH_PLAIN_PICTURE")) plain.WritePicture(path);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    };
    const double s = median(withViews), w = median(work), p = median(plainDraws);
    state.counters["views_ms"] = s;
    state.counters["work_ms"] = w;
    state.counters["plain_ms"] = p;
    state.counters["ratio"] = s / (p + w);
    state.counters["triangles"] = double(plain.Triangles());
    state.counters["redraws"] = double(frame->graphicsRedraws - redraws) / double(withViews.size());
    char label[160];
    std::snprintf(label, sizeof label, "medians: with views %.2f work %.2f plain %.2f ratio %.3f", s, w, p,
                  s / (p + w));
    state.SetLabel(label);
}
