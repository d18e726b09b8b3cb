// Draw3D: colours, passes, the mesh-array loop, immediate primitives,
// projection, point marks and the 2D overlay.
#include "draw/Draw3D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

// --- Colours --------------------------------------------------------------------

int Draw3D::ColourByte(float component)
{
    // NaN and huge values must not reach the integer conversion.
    if (!(component > 0.0f)) return 0;
    // Scaling truncates rather than rounds, so 0.5 gives 127.5 and is stored as 127, while 1.0
    // gives exactly 255.
    float scaled = component * 255.0f;
    // Clamping while still in floating point also catches infinity, so the cast below only sees
    // values above 0 and under 255.
    if (scaled >= 255.0f) return 255;
    return int(scaled);
}

// Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. The top byte is
// ignored.
void Draw3D::SetColourRGB(uint32_t packed)
{
    SetColourBytes(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

void Draw3D::SetColourAlt(uint32_t packed)
{
    SetColourBytes(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

// The packed and float setters pass in components already within 0 to 255. Nothing is clamped
// here, so the ints given to SetColourRGBA are stored as they come.
void Draw3D::SetColourBytes(int r, int g, int b)
{
    st.colourR = r;
    st.colourG = g;
    st.colourB = b;
}

void Draw3D::SetColourRGBA(int r, int g, int b, int)
{
    SetColourBytes(r, g, b);
}

void Draw3D::SetColour4f(float r, float g, float b, float)
{
    SetColourBytes(ColourByte(r), ColourByte(g), ColourByte(b));
}

void Draw3D::SetColour3f(float r, float g, float b)
{
    SetColourBytes(ColourByte(r), ColourByte(g), ColourByte(b));
}

void Draw3D::SetBackMaterialRGB(uint32_t packed)
{
    st.backR = int(packed & 0xFF);
    st.backG = int((packed >> 8) & 0xFF);
    st.backB = int((packed >> 16) & 0xFF);
}

// The front material shares its storage with the current drawing colour, so a later SetColour call
// replaces it. The back material has its own fields and is not affected.
void Draw3D::SetFrontMaterialColour(float r, float g, float b, float a)
{
    SetColour4f(r, g, b, a);
}

void Draw3D::SetBackMaterialColour(float r, float g, float b, float)
{
    // ColourByte yields 0 to 255, so the three shifted values cannot overlap, and
    // SetBackMaterialRGB unpacks them in the same order, red lowest.
    uint32_t packed = uint32_t(ColourByte(r)) | uint32_t(ColourByte(g)) << 8 | uint32_t(ColourByte(b)) << 16;
    SetBackMaterialRGB(packed);
}

int Draw3D::GetMaterialPassMask(const Material*, int) { return 1; }
int Draw3D::GetPassCount(int) { return 1; }

int Draw3D::SetupPass(PassContext* context, int, int pass)
{
    st.passContext = context;
    st.pass = pass;
    return pass;
}

PassContext* Draw3D::GetPass() { return st.passContext; }

// --- Mesh arrays and immediate primitives -----------------------------------------

int Draw3D::DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end)
{
    if (!arrays) return 0;
    const DrawArrayLists& a = *arrays;
    // Every list is read from memory here: the source makes dropped ones again.
    uint32_t needed = 1u << DRAW_LIST_POSITIONS;
    if (kind == DRAW_TRIANGLES)
        needed |= 1u << DRAW_LIST_NORMALS | 1u << DRAW_LIST_TEXCOORDS | 1u << DRAW_LIST_BINORMALS |
                  1u << DRAW_LIST_TRIANGLES;
    else if (kind == DRAW_LINES)
        needed |= 1u << DRAW_LIST_LINES;
    // This must come before the pointers and counts below are copied out of the arrays, because a
    // list that had been dropped is made again here and an earlier copy would miss it.
    a.Restore(needed);
    const int32_t* list;
    int32_t listCount;
    const uint32_t* colours;
    if (kind == DRAW_LINES) {
        list = a.lineIndices, listCount = a.lineIndexCount, colours = a.lineColours;
    } else if (kind == DRAW_TRIANGLES) {
        list = a.triangleIndices, listCount = a.triangleIndexCount, colours = nullptr;
    } else {
        // Any kind other than lines or triangles is drawn as points.
        list = a.pointIndices, listCount = a.pointIndexCount, colours = a.pointColours;
    }
    // Colour runs take precedence over per-vertex line colours, and are used only when both run
    // arrays exist and there is at least one run.
    const bool runs = kind == DRAW_LINES && a.lineRunCount > 0 && a.lineRunEnds && a.lineRunColours;
    // The run index only moves forward, which works because i only rises. Each run end is
    // exclusive: with ends 4, 8 and 12, entry 3 uses run 0 and entry 4 uses run 1. Starting at
    // entry 9 steps straight to run 2, and entries past the last end keep the last run's colour.
    int run = 0;
    Begin(kind);
    // Entries past the list and vertices past the arrays are passed over.
    for (int i = std::max(first, 0); i < end && i < listCount && list; i++) {
        int v = list[i];
        if (v < 0 || v >= a.vertexCount || !a.positions) continue;
        if (kind == DRAW_TRIANGLES) {
            if (a.normals) NormalV(&a.normals[v].x);
            if (a.texCoords) TexCoord2V(&a.texCoords[v].x);
            if (a.binormals) BinormalV(&a.binormals[v].x);
        } else if (runs) {
            while (run + 1 < a.lineRunCount && i >= a.lineRunEnds[run]) run++;
            SetColourRGB(a.lineRunColours[run]);
        } else if (colours) {
            SetColourRGB(colours[v]);
        }
        // The position goes last, after the normal, texture coordinates, binormal or colour that
        // belong to the same vertex.
        VertexV(&a.positions[v]);
    }
    End();
    // The result is the size of the requested range, not the number of vertices sent: asking for 0
    // to 12 of a list with 9 entries still returns 12.
    return end - first;
}

void Draw3D::ForgetArrays(const void*) {}

namespace {

std::atomic<uint64_t> lastDrawArraysVersion{0};

struct ArrayKeepers {
    std::mutex lock;
    std::vector<Draw3D*> drawers;
};

// Never destroyed: caches held by program-wide records forget their lists
// during the exit's destruction of statics, in any order.
ArrayKeepers& Keepers()
{
    static ArrayKeepers* keepers = new ArrayKeepers;
    return *keepers;
}

} // namespace

// The increment is atomic and returns the new value, so concurrent callers get different versions.
// The first one is 1, which leaves 0 free to mean that no version was given.
uint64_t NewDrawArraysVersion() { return ++lastDrawArraysVersion; }

void ForgetDrawArrays(const void* owner)
{
    if (!owner) return;
    ArrayKeepers& keepers = Keepers();
    std::lock_guard<std::mutex> hold(keepers.lock);
    // The lock stays held during these calls, so a drawer cannot be taken off the list halfway
    // through. The mutex is not recursive, so ForgetArrays must not call ListArrayKeeper or
    // ForgetDrawArrays.
    for (Draw3D* drawer : keepers.drawers) drawer->ForgetArrays(owner);
}

void Draw3D::ListArrayKeeper(Draw3D* drawer, bool keeps)
{
    ArrayKeepers& keepers = Keepers();
    std::lock_guard<std::mutex> hold(keepers.lock);
    auto& list = keepers.drawers;
    // Removing the drawer first keeps it listed at most once however often it registers, and is
    // all that happens when keeps is false. The list holds plain pointers, so a drawer has to be
    // taken off before it is destroyed.
    list.erase(std::remove(list.begin(), list.end(), drawer), list.end());
    if (keeps && drawer) list.push_back(drawer);
}

void Draw3D::BeginObject(void*) {}
void Draw3D::EndObject() {}
bool Draw3D::BeginMeshBlock(void*, int) { return true; }
void Draw3D::EndMeshBlock() {}
void Draw3D::BeginMesh(const void*) {}
void Draw3D::EndMesh() {}
void Draw3D::MoveToV(const Point3*) {}
void Draw3D::MoveTo(float, float, float) {}
void Draw3D::LineToV(const Point3*) {}
void Draw3D::LineTo(float, float, float) {}
void Draw3D::Begin(int) {}
bool Draw3D::SetPolygonFlag(bool on) { return on; }
void Draw3D::NormalV(const float*) {}
void Draw3D::BinormalV(const float*) {}
void Draw3D::NormalV2(const float*) {}
void Draw3D::TexCoord3(float, float, float) {}
void Draw3D::TexCoord3V(const float*) {}
void Draw3D::TexCoord2(float, float) {}
void Draw3D::TexCoord2V(const float*) {}
void Draw3D::Vertex4(const Point3*, float) {}
void Draw3D::Vertex4Alt(float, float, float, float) {}
void Draw3D::Vertex4V(const float*) {}
void Draw3D::Vertex(float, float, float) {}
void Draw3D::VertexV(const Point3*) {}
void Draw3D::End() {}

// --- Projection and marks ---------------------------------------------------------

bool Draw3D::ProjectPoint(const Point3& p, float* out) const
{
    // The matrices are stored by column, with the translation in elements 12 to 14.
    const float* m = st.modelView.m;
    double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    if (st.perspective) {
        // Visible points have negative z in view space, so a larger z is nearer the eye or behind
        // it. On this return out is left unwritten.
        if (z > st.nearLimit) return false;
        if (z <= st.divideLimit) {
            // The factor is positive for negative z: with focal 2 and z -10 it is 0.1, so x 5
            // becomes 0.5. Only x and y are scaled; z stays linear for the depth in out[2]. Points
            // between divideLimit and nearLimit skip the division and still project.
            double f = -(st.focal / 2.0) / z;
            x *= f;
            y *= f;
        }
    }
    const float* s = st.screenMatrix.m;
    out[0] = float(s[0] * x + s[4] * y + s[8] * z + s[12]);
    out[1] = float(s[1] * x + s[5] * y + s[9] * z + s[13]);
    out[2] = float(s[2] * x + s[6] * y + s[10] * z + s[14]);
    return true;
}

bool Draw3D::Project(const Point3& p, float* out)
{
    return ProjectPoint(p, out);
}

// The marks differ in size and in being filled or framed. At (10, 20) this one spans (8, 18) to
// (12, 22), while DrawPointMark2 spans (7, 17) to (12, 22), reaching one further to the upper
// left.
void Draw3D::DrawPointMark(int x, int y) { FillRect2D(x - 2, y - 2, x + 2, y + 2); }
void Draw3D::DrawPointMark2(int x, int y) { FrameRect2D(x - 3, y - 3, x + 2, y + 2); }
void Draw3D::DrawPointMark3(int x, int y) { FillRect2D(x - 3, y - 3, x + 3, y + 3); }
void Draw3D::DrawPointMark4(int x, int y) { FrameRect2D(x - 4, y - 4, x + 3, y + 3); }
void Draw3D::DrawPointMark5(int x, int y) { FrameRect2D(x - 2, y - 2, x + 2, y + 2); }

void Draw3D::DrawMarker3D(float x, float y, float z)
{
    float w[3];
    // A rejected point leaves w unset, so it must not be read after a false result.
    if (!ProjectPoint({x, y, z}, w)) return;
    // Off-screen positions far beyond int range are not drawn.
    if (!(std::fabs(w[0]) < 1e9f && std::fabs(w[1]) < 1e9f)) return;
    DrawPointMark5(int(w[0]), int(w[1]));
}

void Draw3D::DrawMarker3DAlt(float x, float y, float z)
{
    float w[3];
    if (!ProjectPoint({x, y, z}, w)) return;
    // Written as a negated comparison so that NaN is turned away too. The 1e9 bound fits in a
    // 32-bit int, which keeps the casts below defined.
    if (!(std::fabs(w[0]) < 1e9f && std::fabs(w[1]) < 1e9f)) return;
    DrawPointMark5(int(w[0]), int(w[1]));
}

// --- 2D overlay, images and text ---------------------------------------------------

void Draw3D::CopyToScreen(int, int, int, int) {}
bool Draw3D::KeepFrame(int, int, int, int) { return false; }
bool Draw3D::RestoreFrame(int, int, int, int) { return false; }
bool Draw3D::SetMarkerMarks(MarkerMarks) { return false; }
bool Draw3D::KeepsMarkerMarks() const { return false; }
void Draw3D::DropKeptFrame() {}
bool Draw3D::IsSoftDrawer() { return false; }
void Draw3D::MoveTo2D(int, int) {}
void Draw3D::LineTo2D(int, int) {}
void Draw3D::FrameRect2D(int, int, int, int) {}
void Draw3D::Rect2D(const DrawRect&) {}
void Draw3D::FillRect2D(int, int, int, int) {}
void Draw3D::FillRect2DAlt(const DrawRect&) {}
void Draw3D::DrawImage(const TBBitmap24*, int, int) {}
void Draw3D::DrawImageAlt(const TBBitmap*, bool) {}
void Draw3D::SetPointSize(float size) { st.pointSize = size; }
float Draw3D::GetPointSize() { return st.pointSize; }
void Draw3D::SetRasterPos2D(int, int) {}
void Draw3D::DrawText(const char*) {}
int Draw3D::GetTextExtent(const char*) { return 0; }
// The result is -1 because no font is made here, in line with SelectFont and StoreFont, which
// return false.
int Draw3D::CreateFont(const char*, int, int, int, int) { return -1; }
bool Draw3D::SelectFont(int) { return false; }
bool Draw3D::StoreFont(int) { return false; }
int Draw3D::GetCurrentFont() { return st.currentFont; }
bool Draw3D::DrawBitmap(int, int, const uint8_t*) { return false; }
int Draw3D::DrawBitmapAlt(const char*, bool) { return 0; }
int Draw3D::GetBitmapAltExtent(const char*) { return 0; }
bool Draw3D::DrawBitmapTexts(const BitmapText*, int) { return false; }
void Draw3D::SetClipRect(const DrawRect& r) { st.overlay = r; }
