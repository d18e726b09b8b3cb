// The GL drawer's matrix operations, immediate primitives, mesh arrays,
// markers, 2D overlay primitives and images.
#include "draw/gl/Draw3DOpenGL.h"

#include "draw/DrawerRoles.h"
#include "draw/gl/GLEntryPoints.h"
#include "model/Bitmap.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The marker: a 5 x 5 hollow square, bottom row first.
const GLubyte kMarker[5] = {0xF8, 0x88, 0x88, 0x88, 0xF8};

GLenum ModeOf(int kind)
{
    switch (kind) {
    case DRAW_POINTS: return GL_POINTS;
    case DRAW_LINES: return GL_LINES;
    case DRAW_POLYGON: return GL_POLYGON;
    case DRAW_TRIANGLES: return GL_TRIANGLES;
    case DRAW_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case DRAW_QUADS: return GL_QUADS;
    default: return GL_POINTS;
    }
}

} // namespace

// --- Matrices (the GL stack only) ----------------------------------------------------

float* Draw3DOpenGL::GetModelViewMatrix(float* out)
{
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
    return out;
}

float* Draw3DOpenGL::GetProjectionMatrix(float* out)
{
    glGetFloatv(GL_PROJECTION_MATRIX, out);
    return out;
}

void Draw3DOpenGL::PushMatrix() { glPushMatrix(); }
void Draw3DOpenGL::PopMatrix() { glPopMatrix(); }
void Draw3DOpenGL::MultMatrixArray(const float* m) { glMultMatrixf(m); }

void Draw3DOpenGL::Scale(double x, double y, double z)
{
    glScalef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void Draw3DOpenGL::Translate(float x, float y, float z) { glTranslatef(x, y, z); }
void Draw3DOpenGL::TranslateV(const Point3* t) { glTranslatef(t->x, t->y, t->z); }

void Draw3DOpenGL::Rotate(double angle, char axis)
{
    const float degrees = static_cast<float>(angle * 57.29577951308238);
    switch (axis & ~0x20) {
    case 'X': glRotatef(degrees, 1.0f, 0.0f, 0.0f); break;
    case 'Y': glRotatef(degrees, 0.0f, 1.0f, 0.0f); break;
    case 'Z': glRotatef(degrees, 0.0f, 0.0f, 1.0f); break;
    default: break;
    }
}

void Draw3DOpenGL::MultQuaternion(const Quaternion& q)
{
    Float4x4 m;
    q.ToMatrix(m);
    glMultMatrixf(m.m);
}

// --- Mesh arrays ---------------------------------------------------------------------

Draw3DOpenGL::ListCopies* Draw3DOpenGL::CopiesFor(const DrawArrayLists& arrays)
{
    if (!arrays.owner || !caps.vertexBuffers) return nullptr;
    plat::GLContext* context = plat::CurrentGLContext();
    if (!context) return nullptr;
    ListCopies& copies = listCopies[arrays.owner];
    if (copies.context != context) {
        // Buffers of another context are no use here; they are freed there.
        for (ListCopy& list : copies.lists)
            if (list.buffer) buffersToFree.emplace_back(copies.context, list.buffer);
        copies = ListCopies{};
        copies.context = context;
    }
    return &copies;
}

bool Draw3DOpenGL::HasListCopy(const ListCopies* copies, ListKind kind, size_t bytes, uint64_t version)
{
    if (!copies || bytes == 0 || version == 0) return false;
    const ListCopy& copy = copies->lists[kind];
    return copy.buffer && copy.version == version && copy.bytes == bytes;
}

bool Draw3DOpenGL::BindListCopy(ListCopies* copies, ListKind kind, uint32_t target, const void* data, size_t bytes,
                                uint64_t version, bool anyAddress)
{
    // A list the source dropped (data null) is drawn from its copy; a source
    // that makes its lists again vouches that one version is one content,
    // wherever the list lies now.
    if (HasListCopy(copies, kind, bytes, version)) {
        ListCopy& copy = copies->lists[kind];
        if (copy.source == data || !data || anyAddress) {
            if (data) copy.source = data;
            BindArrayBuffer(target, copy.buffer);
            return true;
        }
    }
    if (!copies || !data || bytes == 0 || version == 0) {
        BindArrayBuffer(target, 0);
        return false;
    }
    ListCopy& copy = copies->lists[kind];
    if (copy.buffer && copy.version == version) {
        // Another list lent under the owner's current version: read it from memory.
        BindArrayBuffer(target, 0);
        return false;
    }
    // A changed list goes into a new buffer: the old one may still be read by
    // draws the driver has not finished, and filling it again would wait for them.
    // Its name may come back for another list: the pointers set are forgotten.
    if (copy.buffer) {
        entry->DeleteBuffers(1, &copy.buffer);
        ForgetArrayState();
    }
    copy = ListCopy{};
    GLuint buffer = 0;
    entry->GenBuffers(1, &buffer);
    if (!buffer) {
        BindArrayBuffer(target, 0);
        return false;
    }
    std::vector<IndexRun> runs;
    std::vector<uint8_t> packed;
    const bool inRuns = kind == LIST_TRIANGLES &&
                        ShortIndexRuns(static_cast<const int32_t*>(data), bytes / sizeof(int32_t), runs, packed);
    if (!inRuns) runs.clear();
    const size_t held = inRuns ? packed.size() : bytes;
    DiscardErrors();
    BindArrayBuffer(target, buffer);
    entry->BufferData(target, static_cast<GLsizeiptr>(held), inRuns ? static_cast<const void*>(packed.data()) : data,
                      GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        // Out of buffer memory: this list is read from memory.
        BindArrayBuffer(target, 0);
        entry->DeleteBuffers(1, &buffer);
        return false;
    }
    copy = ListCopy{buffer, data, bytes, version, held, std::move(runs)};
    listUploads++;
    return true;
}

bool Draw3DOpenGL::ShortIndexRuns(const int32_t* list, size_t count, std::vector<IndexRun>& runs,
                                  std::vector<uint8_t>& packed)
{
    runs.clear();
    if (!list || count == 0 || count % 3 != 0 || count > size_t(INT32_MAX)) return false;
    // A run lasts while its vertices stay within the span; a triangle wider
    // than that on its own goes into a run of 32-bit indices. More runs than
    // one in a thousand triangles would turn a draw into too many calls.
    constexpr int64_t kSpan = 65536;
    const size_t most = 1 + count / 3000;
    int32_t low = 0, high = 0;
    bool anyShort = false;
    for (size_t i = 0; i < count; i += 3) {
        const int32_t a = list[i], b = list[i + 1], c = list[i + 2];
        if (a < 0 || b < 0 || c < 0) return false;
        const int32_t l = std::min({a, b, c}), h = std::max({a, b, c});
        const bool wide = int64_t(h) - l >= kSpan;
        if (!runs.empty() && runs.back().wide == wide &&
            (wide || int64_t(std::max(high, h)) - std::min(low, l) < kSpan)) {
            low = std::min(low, l), high = std::max(high, h);
            continue;
        }
        if (!runs.empty() && !runs.back().wide) runs.back().base = low;
        if (runs.size() == most) return false;
        runs.push_back(IndexRun{static_cast<int32_t>(i), 0, 0, wide});
        anyShort = anyShort || !wide;
        low = l, high = h;
    }
    if (!anyShort) return false;
    if (!runs.back().wide) runs.back().base = low;
    size_t bytes = 0;
    for (size_t r = 0; r < runs.size(); r++) {
        const size_t end = r + 1 < runs.size() ? size_t(runs[r + 1].first) : count;
        const size_t size = runs[r].wide ? sizeof(int32_t) : sizeof(uint16_t);
        bytes = (bytes + size - 1) / size * size;
        runs[r].offset = bytes;
        bytes += (end - size_t(runs[r].first)) * size;
    }
    packed.assign(bytes, 0);
    for (size_t r = 0; r < runs.size(); r++) {
        const size_t end = r + 1 < runs.size() ? size_t(runs[r + 1].first) : count;
        uint8_t* at = packed.data() + runs[r].offset;
        for (size_t i = size_t(runs[r].first); i < end; i++) {
            if (runs[r].wide) {
                std::memcpy(at, &list[i], sizeof(int32_t));
                at += sizeof(int32_t);
            } else {
                const uint16_t v = static_cast<uint16_t>(list[i] - runs[r].base);
                std::memcpy(at, &v, sizeof v);
                at += sizeof v;
            }
        }
    }
    return true;
}

void Draw3DOpenGL::FreeForgottenBuffers()
{
    if (buffersToFree.empty() || !caps.vertexBuffers) return;
    plat::GLContext* context = plat::CurrentGLContext();
    auto here = [&](const std::pair<plat::GLContext*, uint32_t>& b) { return b.first == context; };
    bool any = false;
    for (const auto& b : buffersToFree)
        if (here(b)) {
            entry->DeleteBuffers(1, &b.second);
            any = true;
        }
    buffersToFree.erase(std::remove_if(buffersToFree.begin(), buffersToFree.end(), here), buffersToFree.end());
    if (any) ForgetArrayState();
}

void Draw3DOpenGL::ReleaseArrayState()
{
    // What is not known is switched off too.
    if (arrayState.vertexOn != 0) glDisableClientState(GL_VERTEX_ARRAY);
    if (arrayState.normalOn != 0) glDisableClientState(GL_NORMAL_ARRAY);
    BindArrayBuffer(GL_ARRAY_BUFFER, 0);
    BindArrayBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ForgetArrayState();
}

void Draw3DOpenGL::SettleHiddenCull()
{
    if (!hiddenCullLeft) return;
    glDisable(GL_CULL_FACE);
    glCullFace(static_cast<GLenum>(cullModeFound));
    hiddenCullLeft = 0;
}

void Draw3DOpenGL::ClientArray(uint32_t array, bool on)
{
    int8_t& known = array == GL_VERTEX_ARRAY ? arrayState.vertexOn : arrayState.normalOn;
    if (known == int8_t(on)) return;
    on ? glEnableClientState(array) : glDisableClientState(array);
    known = int8_t(on);
}

void Draw3DOpenGL::BindArrayBuffer(uint32_t target, uint32_t buffer)
{
    uint32_t& known = target == GL_ARRAY_BUFFER ? arrayState.arrayBuffer : arrayState.elementBuffer;
    if (known == buffer) return;
    // Without the entry point no buffer is ever bound. With it a buffer
    // bound earlier is let go even where buffers are not used (any more).
    if (entry->BindBuffer) entry->BindBuffer(target, buffer);
    known = entry->BindBuffer ? buffer : 0;
}

void Draw3DOpenGL::ForgetArrays(const void* owner)
{
    std::lock_guard<std::mutex> hold(copiesLock);
    auto found = listCopies.find(owner);
    if (found == listCopies.end()) return;
    for (ListCopy& list : found->second.lists)
        if (list.buffer) buffersToFree.emplace_back(found->second.context, list.buffer);
    listCopies.erase(found);
}

int Draw3DOpenGL::GetListCopyCount()
{
    std::lock_guard<std::mutex> hold(copiesLock);
    int count = 0;
    for (const auto& owner : listCopies)
        for (const ListCopy& list : owner.second.lists) count += list.buffer != 0;
    return count;
}

int64_t Draw3DOpenGL::GetListCopyBytes()
{
    std::lock_guard<std::mutex> hold(copiesLock);
    int64_t bytes = 0;
    for (const auto& owner : listCopies)
        for (const ListCopy& list : owner.second.lists)
            if (list.buffer) bytes += static_cast<int64_t>(list.held);
    return bytes;
}

uint32_t Draw3DOpenGL::HiddenSide(const DrawArrayLists& a)
{
    if (!cullHiddenFaces || a.closedSurface == 0 || backCulled || frontCulled) return 0;
    // Culling left on by the last draw is not the caller's.
    if ((!hiddenCullLeft && glIsEnabled(GL_CULL_FACE)) || !glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_BLEND) ||
        glIsEnabled(GL_ALPHA_TEST) || glIsEnabled(GL_POLYGON_STIPPLE) ||
        (glIsEnabled(GL_STENCIL_TEST) && !stencilForMarks))
        return 0;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    GLint depthFunc = 0, polygonMode[2] = {0, 0};
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    // The nearer fragment wins whichever way the depth runs.
    const bool ordered = depthFunc == GL_LESS || depthFunc == GL_LEQUAL || depthFunc == GL_GREATER ||
                         depthFunc == GL_GEQUAL;
    if (!depthWrite || !ordered || polygonMode[0] != GL_FILL ||
        polygonMode[1] != GL_FILL)
        return 0;
    for (int plane = 0; plane < 6; plane++)
        if (glIsEnabled(GL_CLIP_PLANE0 + plane)) return 0;
    // The whole box in front of the near plane (z > -w in clip space): no
    // clipping opens the surface, and the eye is outside it.
    float projection[16], modelView[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++) sum += double(projection[k * 4 + r]) * modelView[c * 4 + k];
            m[c * 4 + r] = float(sum);
        }
    for (int corner = 0; corner < 8; corner++) {
        const float x = corner & 1 ? a.boundsMax.x : a.boundsMin.x;
        const float y = corner & 2 ? a.boundsMax.y : a.boundsMin.y;
        const float z = corner & 4 ? a.boundsMax.z : a.boundsMin.z;
        const double cz = double(m[2]) * x + double(m[6]) * y + double(m[10]) * z + m[14];
        const double cw = double(m[3]) * x + double(m[7]) * y + double(m[11]) * z + m[15];
        // A margin for the rounding of the clip test itself.
        if (!(cw > 0.0) || !(cz + cw > 1e-4 * cw)) return 0;
    }
    // A projective map turns a surface over exactly when its matrix's
    // determinant is negative, so the hidden side follows the sign of the
    // volume times that of the determinant: under the views' projections
    // (negative determinants) a surface around a positive volume shows the
    // window's back side (counter-clockwise) from outside.
    auto det3 = [&](int a0, int a1, int a2, int b0, int b1, int b2) {
        // Rows b0..b2 of columns a0..a2.
        auto e = [&](int col, int row) { return double(m[col * 4 + row]); };
        return e(a0, b0) * (e(a1, b1) * e(a2, b2) - e(a2, b1) * e(a1, b2)) -
               e(a1, b0) * (e(a0, b1) * e(a2, b2) - e(a2, b1) * e(a0, b2)) +
               e(a2, b0) * (e(a0, b1) * e(a1, b2) - e(a1, b1) * e(a0, b2));
    };
    // Laplace expansion along the last row.
    const double det = -double(m[3]) * det3(1, 2, 3, 0, 1, 2) + double(m[7]) * det3(0, 2, 3, 0, 1, 2) -
                       double(m[11]) * det3(0, 1, 3, 0, 1, 2) + double(m[15]) * det3(0, 1, 2, 0, 1, 2);
    if (det == 0.0 || !std::isfinite(det)) return 0;
    return (det < 0.0) == (a.closedSurface > 0) ? GL_FRONT : GL_BACK;
}

bool Draw3DOpenGL::ReadsTextureCoordinates(int unit)
{
    if (caps.glsl) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (program) return true;
    }
    if ((caps.arbVertexPrograms || caps.nvVertexPrograms) && glIsEnabled(GL_VERTEX_PROGRAM_ARB)) return true;
    if (caps.arbFragmentPrograms && glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) return true;
    if (caps.nvFragmentPrograms && glIsEnabled(GL_FRAGMENT_PROGRAM_NV)) return true;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    entry->ActiveTexture(GL_TEXTURE0 + unit);
    bool enabled = glIsEnabled(GL_TEXTURE_1D) || glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_3D) ||
                   glIsEnabled(GL_TEXTURE_RECTANGLE);
    if (caps.cubeMaps) enabled = enabled || glIsEnabled(GL_TEXTURE_CUBE_MAP);
    entry->ActiveTexture(static_cast<GLenum>(active));
    return enabled;
}

void Draw3DOpenGL::DrawLineRunsByColour(const DrawArrayLists& a, const int32_t* list, int from, int to)
{
    // A selection scattered along the edge list breaks it into runs by the
    // thousand, and a draw call each would cost more than the lines. Each
    // colour's lines go in one call instead, in the order the colours first
    // appear, so only where lines of two colours meet can the other one show.
    std::vector<uint32_t> order;
    std::vector<std::vector<int32_t>> lists;
    for (int r = 0, start = 0; r < a.lineRunCount && start < to; start = a.lineRunEnds[r], r++) {
        const int s = std::max(start, from), e = std::min(a.lineRunEnds[r], to);
        if (e <= s) continue;
        const size_t slot = static_cast<size_t>(
            std::find(order.begin(), order.end(), a.lineRunColours[r]) - order.begin());
        if (slot == order.size()) {
            order.push_back(a.lineRunColours[r]);
            lists.emplace_back();
        }
        lists[slot].insert(lists[slot].end(), list + s, list + e);
    }
    // The grouped lists are read from memory.
    BindArrayBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (size_t i = 0; i < order.size(); i++) {
        const uint32_t c = order[i];
        glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
        glDrawElements(GL_LINES, static_cast<GLsizei>(lists[i].size()), GL_UNSIGNED_INT, lists[i].data());
        drawCalls++;
    }
}

int Draw3DOpenGL::DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end)
{
    if (end <= first) return 0;
    if (!arrays) return 0;
    if (!caps.multitexture) return Draw3D::DrawMesh(arrays, kind, first, end);
    const DrawArrayLists& a = *arrays;
    std::lock_guard<std::mutex> hold(copiesLock);
    const uint64_t context = plat::GLContextSerial(plat::CurrentGLContext());
    if (arrayState.context != context) {
        ForgetArrayState();
        arrayState.context = context;
        // Culling left on in another context is that frame's to settle.
        hiddenCullLeft = 0;
    }
    FreeForgottenBuffers();
    ListCopies* copies = CopiesFor(a);
    const size_t vertices = static_cast<size_t>(std::max(a.vertexCount, 0));
    const size_t attributes = a.attributeCount > 0 ? static_cast<size_t>(a.attributeCount) : vertices;
    const size_t lineBytes = static_cast<size_t>(std::max(a.lineIndexCount, 0)) * sizeof(int32_t);
    // The lists the source dropped that this draw reads and no copy holds at
    // their version are made again first; those drawn from copies are
    // reported at the end, so that the source drops them (again).
    const bool readsTexCoords = kind == DRAW_TRIANGLES && (a.texCoords || a.Dropped(DRAW_LIST_TEXCOORDS)) &&
                                ReadsTextureCoordinates(0);
    const bool readsBinormals = kind == DRAW_TRIANGLES && (a.binormals || a.Dropped(DRAW_LIST_BINORMALS)) &&
                                ReadsTextureCoordinates(1);
    const bool lineRuns = kind == DRAW_LINES && a.lineRunCount > 0 && a.lineRunEnds && a.lineRunColours;
    uint32_t missing = 0;
    auto need = [&](DrawListKind k, ListKind copyKind, size_t bytes, uint64_t version) {
        if (a.Dropped(k) && !HasListCopy(copies, copyKind, bytes, version)) missing |= 1u << k;
    };
    need(DRAW_LIST_POSITIONS, LIST_POSITIONS, vertices * sizeof(Point3), a.vertexVersion);
    if (kind == DRAW_TRIANGLES) {
        need(DRAW_LIST_TRIANGLES, LIST_TRIANGLES,
             static_cast<size_t>(std::max(a.triangleIndexCount, 0)) * sizeof(int32_t), a.indexVersion);
        need(DRAW_LIST_NORMALS, LIST_NORMALS, attributes * sizeof(Point3), a.vertexVersion);
        if (readsTexCoords) need(DRAW_LIST_TEXCOORDS, LIST_TEXCOORDS, attributes * sizeof(Point2), a.vertexVersion);
        if (readsBinormals) need(DRAW_LIST_BINORMALS, LIST_BINORMALS, attributes * sizeof(Point3), a.vertexVersion);
    } else if (kind == DRAW_LINES) {
        need(DRAW_LIST_LINES, LIST_LINES, lineBytes, a.indexVersion);
        // Lines in many runs are grouped by colour from the list in memory.
        if (lineRuns && a.lineRunCount > kLineRunCalls && a.Dropped(DRAW_LIST_LINES)) missing |= 1u << DRAW_LIST_LINES;
    }
    a.Restore(missing);
    uint32_t copied = 0;

    const int32_t* list;
    int32_t listCount;
    GLenum mode;
    ListKind listKind, colourKind = LIST_LINE_COLOURS;
    const uint32_t* colours = nullptr;
    if (kind == DRAW_TRIANGLES) {
        list = a.triangleIndices, listCount = a.triangleIndexCount, mode = GL_TRIANGLES, listKind = LIST_TRIANGLES;
    } else if (kind == DRAW_LINES) {
        list = a.lineIndices, listCount = a.lineIndexCount, mode = GL_LINES;
        colours = a.lineRunCount > 0 && a.lineRunEnds && a.lineRunColours ? nullptr : a.lineColours;
        listKind = LIST_LINES;
    } else {
        list = a.pointIndices, listCount = a.pointIndexCount, mode = GL_POINTS, colours = a.pointColours;
        listKind = LIST_POINTS, colourKind = LIST_POINT_COLOURS;
    }
    // Never read past the index list the arrays lend.
    const int from = std::max(first, 0);
    const int to = std::min(end, listCount);
    // A list is there in memory or in a copy (a dropped one the source could
    // not make again is neither).
    auto there = [&](const void* data, ListKind k, size_t bytes, uint64_t version) {
        return data || HasListCopy(copies, k, bytes, version);
    };
    const bool positionsThere = there(a.positions, LIST_POSITIONS, vertices * sizeof(Point3), a.vertexVersion);
    if (!there(list, listKind, static_cast<size_t>(std::max(listCount, 0)) * sizeof(int32_t), a.indexVersion) ||
        !positionsThere || to <= from)
        return end - first;

    // Each list from its copy (offset 0) or from memory.
    auto source = [&](ListKind k, GLenum target, const void* data, size_t bytes, uint64_t version,
                      DrawListKind dropKind) -> const void* {
        if (!BindListCopy(copies, k, target, data, bytes, version, a.source != nullptr)) return data;
        if (data && a.source) copied |= 1u << dropKind;
        return nullptr;
    };

    const bool texCoords = readsTexCoords &&
                           there(a.texCoords, LIST_TEXCOORDS, attributes * sizeof(Point2), a.vertexVersion);
    const bool binormals = readsBinormals &&
                           there(a.binormals, LIST_BINORMALS, attributes * sizeof(Point3), a.vertexVersion);
    const bool normals = mode == GL_TRIANGLES &&
                         there(a.normals, LIST_NORMALS, attributes * sizeof(Point3), a.vertexVersion);
    // Where each array is read: its copy's buffer (from offset 0) or memory.
    // Triangles sent in 16-bit runs point the arrays at each run's first vertex.
    struct Array {
        ListKind kind;
        GLuint buffer;
        uintptr_t at;
    };
    Array read[4];
    int readCount = 0;
    auto pointArray = [&](const Array& array, int32_t base) {
        const size_t stride = array.kind == LIST_TEXCOORDS ? sizeof(Point2) : sizeof(Point3);
        const uintptr_t offset = array.at + size_t(base) * stride;
        const void* at = reinterpret_cast<const void*>(offset);
        // Positions and normals read where they read already are not pointed again.
        auto same = [&](uint32_t& buffer, uintptr_t& where) {
            if (buffer == array.buffer && where == offset) return true;
            buffer = array.buffer, where = offset;
            return false;
        };
        if (array.kind == LIST_POSITIONS && same(arrayState.positionBuffer, arrayState.positionAt)) return;
        if (array.kind == LIST_NORMALS && same(arrayState.normalBuffer, arrayState.normalAt)) return;
        BindArrayBuffer(GL_ARRAY_BUFFER, array.buffer);
        switch (array.kind) {
        case LIST_POSITIONS: glVertexPointer(3, GL_FLOAT, sizeof(Point3), at); break;
        case LIST_NORMALS: glNormalPointer(GL_FLOAT, sizeof(Point3), at); break;
        case LIST_TEXCOORDS:
            entry->ClientActiveTexture(GL_TEXTURE0);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Point2), at);
            break;
        default:
            entry->ClientActiveTexture(GL_TEXTURE1);
            glTexCoordPointer(3, GL_FLOAT, sizeof(Point3), at);
            break;
        }
    };
    auto array = [&](ListKind k, const void* data, size_t bytes, DrawListKind dropKind) {
        const void* at = source(k, GL_ARRAY_BUFFER, data, bytes, a.vertexVersion, dropKind);
        read[readCount] = Array{k, at || !copies ? 0u : copies->lists[k].buffer, reinterpret_cast<uintptr_t>(at)};
        pointArray(read[readCount++], 0);
    };
    ClientArray(GL_VERTEX_ARRAY, true);
    array(LIST_POSITIONS, a.positions, vertices * sizeof(Point3), DRAW_LIST_POSITIONS);
    // Normals are read only where this draw lends them: another mesh's
    // may be shorter than this one's vertices.
    ClientArray(GL_NORMAL_ARRAY, normals);
    if (mode == GL_TRIANGLES) {
        if (normals) array(LIST_NORMALS, a.normals, attributes * sizeof(Point3), DRAW_LIST_NORMALS);
        if (texCoords) {
            entry->ClientActiveTexture(GL_TEXTURE0);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            array(LIST_TEXCOORDS, a.texCoords, attributes * sizeof(Point2), DRAW_LIST_TEXCOORDS);
        }
        if (binormals) {
            entry->ClientActiveTexture(GL_TEXTURE1);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            array(LIST_BINORMALS, a.binormals, attributes * sizeof(Point3), DRAW_LIST_BINORMALS);
        }
    } else if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        // 0x00BBGGRR read as red, green, blue bytes.
        // Line colours are one per position; point colours only as many as
        // the points, whose length the lists do not carry, so they are read
        // from memory where the driver reads only the entries the indices name.
        const uint64_t colourVersion = mode == GL_POINTS ? 0 : a.colourVersion;
        glColorPointer(3, GL_UNSIGNED_BYTE, 4, BindListCopy(copies, colourKind, GL_ARRAY_BUFFER, colours,
                                                           vertices * sizeof(uint32_t), colourVersion, false)
                                                  ? nullptr
                                                  : colours);
    }
    // The point list is never dropped; lines grouped by colour are read from
    // memory, so the source keeps them.
    const DrawListKind indexKind = listKind == LIST_TRIANGLES ? DRAW_LIST_TRIANGLES : DRAW_LIST_LINES;
    const int32_t* indices = static_cast<const int32_t*>(
        source(listKind, GL_ELEMENT_ARRAY_BUFFER, list, static_cast<size_t>(listCount) * sizeof(int32_t),
               a.indexVersion, indexKind));
    if (listKind == LIST_POINTS || (lineRuns && !colours && a.lineRunCount > kLineRunCalls))
        copied &= ~(1u << DRAW_LIST_LINES);
    const int32_t* drawn = indices ? indices + from : reinterpret_cast<const int32_t*>(from * sizeof(int32_t));

    const bool stencilStipple = mode == GL_TRIANGLES && BeginStencilStipple();
    const GLenum hidden = mode == GL_TRIANGLES && !stencilStipple ? HiddenSide(a) : 0;
    // Lines and points are never culled: culling left on stays for them.
    if (mode == GL_TRIANGLES && hidden != hiddenCullLeft) {
        SettleHiddenCull();
        if (hidden) {
            GLint found = GL_BACK;
            glGetIntegerv(GL_CULL_FACE_MODE, &found);
            cullModeFound = found;
            glCullFace(hidden);
            glEnable(GL_CULL_FACE);
            hiddenCullLeft = hidden;
        }
    }
    if (hidden) hiddenSideDraws++;
    if (mode == GL_LINES && !colours && lineRuns) {
        // Each run of lines in its colour, in list order, so that where lines
        // meet the one listed first stays in front as with a colour per end.
        // The current colour is left as a colour array leaves it.
        GLfloat current[4];
        glGetFloatv(GL_CURRENT_COLOR, current);
        if (a.lineRunCount <= kLineRunCalls) {
            for (int r = 0, start = 0; r < a.lineRunCount && start < to; start = a.lineRunEnds[r], r++) {
                const int s = std::max(start, from), e = std::min(a.lineRunEnds[r], to);
                if (e <= s) continue;
                const uint32_t c = a.lineRunColours[r];
                glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
                glDrawElements(mode, e - s, GL_UNSIGNED_INT, drawn + (s - from));
                drawCalls++;
            }
        } else {
            DrawLineRunsByColour(a, list, from, to);
        }
        glColor4fv(current);
    } else if (!indices && mode == GL_TRIANGLES && !copies->lists[LIST_TRIANGLES].runs.empty()) {
        const std::vector<IndexRun>& runs = copies->lists[LIST_TRIANGLES].runs;
        auto run = std::upper_bound(runs.begin(), runs.end(), from,
                                    [](int index, const IndexRun& r) { return index < r.first; }) - 1;
        for (; run != runs.end() && run->first < to; ++run) {
            const int s = std::max(run->first, from);
            const int e = run + 1 != runs.end() ? std::min((run + 1)->first, to) : to;
            for (int i = 0; i < readCount; i++) pointArray(read[i], run->base);
            const size_t size = run->wide ? sizeof(int32_t) : sizeof(uint16_t);
            glDrawElements(GL_TRIANGLES, e - s, run->wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(run->offset + size_t(s - run->first) * size));
            drawCalls++;
        }
    } else {
        glDrawElements(mode, to - from, GL_UNSIGNED_INT, drawn);
        drawCalls++;
    }
    // Outside an open frame culling goes back at once.
    if (frameContext != context) SettleHiddenCull();
    if (stencilStipple) EndStencilStipple();

    if (mode == GL_TRIANGLES) {
        if (binormals) {
            entry->ClientActiveTexture(GL_TEXTURE1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (texCoords || binormals) {
            entry->ClientActiveTexture(GL_TEXTURE0);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    } else if (colours) {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    // The positions and normals stay on and their buffers bound for the next
    // mesh draw (ReleaseArrayState switches them off for other drawing).
    if (copied && a.source) a.source->ListsCopied(copied);
    return end - first;
}

// --- Immediate primitives ------------------------------------------------------------

void Draw3DOpenGL::MoveToV(const Point3* p) { currentPoint = *p; }
void Draw3DOpenGL::MoveTo(float x, float y, float z) { currentPoint = {x, y, z}; }

void Draw3DOpenGL::LineToV(const Point3* p)
{
    glBegin(GL_LINES);
    glVertex3fv(&currentPoint.x);
    glVertex3fv(&p->x);
    glEnd();
    drawCalls++;
    currentPoint = *p;
}

void Draw3DOpenGL::LineTo(float x, float y, float z)
{
    const Point3 p{x, y, z};
    LineToV(&p);
}

void Draw3DOpenGL::Begin(int kind)
{
    SettleHiddenCull();
    glBegin(ModeOf(kind));
    drawCalls++;
}

void Draw3DOpenGL::NormalV(const float* n) { glNormal3fv(n); }
void Draw3DOpenGL::NormalV2(const float* n) { glNormal3fv(n); }

void Draw3DOpenGL::BinormalV(const float* b)
{
    if (AreShaderProgramsEnabled() && st.programKind != SHADING_MATERIALS && entry->MultiTexCoord3fv)
        entry->MultiTexCoord3fv(GL_TEXTURE1, b);
}

void Draw3DOpenGL::TexCoord3(float s, float t, float r)
{
    glTexCoord3f(s, t, r);
    if (secondUnitInUse && entry->MultiTexCoord3f) entry->MultiTexCoord3f(GL_TEXTURE1, s, t, r);
}

void Draw3DOpenGL::TexCoord3V(const float* v)
{
    glTexCoord3fv(v);
    if (secondUnitInUse && entry->MultiTexCoord3fv) entry->MultiTexCoord3fv(GL_TEXTURE1, v);
}

void Draw3DOpenGL::TexCoord2(float s, float t)
{
    glTexCoord2f(s, t);
    if (secondUnitInUse && entry->MultiTexCoord2f) entry->MultiTexCoord2f(GL_TEXTURE1, s, t);
}

void Draw3DOpenGL::TexCoord2V(const float* v)
{
    glTexCoord2fv(v);
    if (secondUnitInUse && entry->MultiTexCoord2fv) entry->MultiTexCoord2fv(GL_TEXTURE1, v);
}

void Draw3DOpenGL::Vertex4(const Point3* p, float w) { glVertex4f(p->x, p->y, p->z, w); }
void Draw3DOpenGL::Vertex4Alt(float x, float y, float z, float w) { glVertex4f(x, y, z, w); }
void Draw3DOpenGL::Vertex4V(const float* p) { glVertex4fv(p); }
void Draw3DOpenGL::Vertex(float x, float y, float z) { glVertex3f(x, y, z); }
void Draw3DOpenGL::VertexV(const Point3* p) { glVertex3fv(&p->x); }
void Draw3DOpenGL::End() { glEnd(); }

// --- Markers ---------------------------------------------------------------------------

void Draw3DOpenGL::DrawMarker3D(float x, float y, float z)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos3f(x, y, z);
    glBitmap(5, 5, 2.0f, 2.0f, 0.0f, 0.0f, kMarker);
    drawCalls++;
}

void Draw3DOpenGL::DrawMarker3DAlt(float x, float y, float z)
{
    if (st.pointSize != theDrawers.markSize) SetPointSize(theDrawers.markSize);
    glBegin(GL_POINTS);
    glVertex3f(x, y, z);
    glEnd();
    drawCalls++;
}

void Draw3DOpenGL::SetPointSize(float size)
{
    glPointSize(size);
    st.pointSize = size;
}

// --- 2D overlay -------------------------------------------------------------------------

void Draw3DOpenGL::CopyToScreen(int left, int bottom, int right, int top)
{
    Draw3D* current = theDrawers.current ? theDrawers.current : this;
    const bool kept = current->SetDrawToFront(true);
    glReadBuffer(GL_BACK);
    glRasterPos2f(left - 0.5f, bottom - 0.5f);
    glCopyPixels(left, bottom, right - left, top - bottom, GL_COLOR);
    current->SetDrawToFront(kept);
}

bool Draw3DOpenGL::KeepFrame(int left, int bottom, int right, int top)
{
    keptFrame.clear();
    keptDepth.clear();
    const int w = right - left, h = top - bottom;
    if (w <= 0 || h <= 0) return false;
    keptFrame.resize(size_t(w) * size_t(h) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(left, bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, keptFrame.data());
    if (st.keepFrameDepth) {
        // Whole words: a depth read and written back as such comes back exact.
        keptDepth.resize(size_t(w) * size_t(h));
        glReadPixels(left, bottom, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, keptDepth.data());
    }
    keptRect[0] = left, keptRect[1] = bottom, keptRect[2] = right, keptRect[3] = top;
    return true;
}

bool Draw3DOpenGL::RestoreFrame(int left, int bottom, int right, int top)
{
    if (keptFrame.empty() || keptRect[0] != left || keptRect[1] != bottom || keptRect[2] != right ||
        keptRect[3] != top)
        return false;
    // Straight pixels: no blend, depth or texture acts on them.
    Begin2D(left, bottom, right, top);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelZoom(1.0f, 1.0f);
    glRasterPos2f(left - 0.5f, bottom - 0.5f);
    glDrawPixels(right - left, top - bottom, GL_RGBA, GL_UNSIGNED_BYTE, keptFrame.data());
    // Then the depth alone, written whatever is there.
    if (!keptDepth.empty()) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glRasterPos2f(left - 0.5f, bottom - 0.5f);
        glDrawPixels(right - left, top - bottom, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, keptDepth.data());
        glDepthFunc(GL_GREATER);
        glDisable(GL_DEPTH_TEST);
        if (!st.depthWrite) glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (blend) glEnable(GL_BLEND);
    End2D();
    return true;
}

void Draw3DOpenGL::DropKeptFrame()
{
    keptFrame = std::vector<uint8_t>();
    keptDepth = std::vector<uint32_t>();
}

void Draw3DOpenGL::MoveTo2D(int x, int y)
{
    st.penX = x, st.penY = y;
}

void Draw3DOpenGL::LineTo2D(int x, int y)
{
    glBegin(GL_LINES);
    glVertex2i(st.penX, st.penY);
    glVertex2i(x, y);
    glEnd();
    drawCalls++;
    st.penX = x, st.penY = y;
}

void Draw3DOpenGL::FrameRect2D(int x0, int y0, int x1, int y1)
{
    glBegin(GL_LINE_LOOP);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
    drawCalls++;
}

void Draw3DOpenGL::Rect2D(const DrawRect& r)
{
    FrameRect2D(r.left, r.bottom, r.right, r.top);
}

void Draw3DOpenGL::FillRect2D(int x0, int y0, int x1, int y1)
{
    SettleHiddenCull();
    glRectf(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f);
    drawCalls++;
}

void Draw3DOpenGL::FillRect2DAlt(const DrawRect& r)
{
    FillRect2D(r.left, r.bottom, r.right, r.top);
}

void Draw3DOpenGL::SetRasterPos2D(int x, int y)
{
    st.penX = x, st.penY = y;
    const int left = st.overlay.left, bottom = st.overlay.bottom;
    glRasterPos3f(left + 0.5f, bottom + 0.5f, 0.0f);
    // Moved by a bitmap step so that it stays valid for a pixel outside the view.
    glBitmap(0, 0, 0.0f, 0.0f, static_cast<float>(x - left - 1), static_cast<float>(y - bottom - 1), nullptr);
}

// --- Images -----------------------------------------------------------------------------

void Draw3DOpenGL::DrawImage(const TBBitmap24* image, int width, int height)
{
    if (!image || image->width <= 0 || image->height <= 0 || image->pixels.empty()) return;
    // Only whole rows the image holds are handed over.
    const size_t w = static_cast<size_t>(image->width);
    const size_t row = image->bitsPerPixel == 24   ? (w * 3 + 3) & ~size_t(3)
                       : image->bitsPerPixel == 32 ? w * 4
                                                   : ((w + 31) / 32) * 4;
    if (image->pixels.size() < row * static_cast<size_t>(image->height)) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The image fills the width and height asked for (none: its own size).
    const bool scaled = width > 0 && height > 0 && (width != image->width || height != image->height);
    if (scaled)
        glPixelZoom(static_cast<float>(width) / static_cast<float>(image->width),
                    static_cast<float>(height) / static_cast<float>(image->height));
    if (image->bitsPerPixel == 24)
        glDrawPixels(image->width, image->height, GL_BGR, GL_UNSIGNED_BYTE, image->pixels.data());
    else if (image->bitsPerPixel == 32)
        glDrawPixels(image->width, image->height, GL_BGRA, GL_UNSIGNED_BYTE, image->pixels.data());
    else
        glBitmap(image->width, image->height, 0.0f, 0.0f, 0.0f, 0.0f, image->pixels.data());
    if (scaled) glPixelZoom(1.0f, 1.0f);
    drawCalls++;
}

void Draw3DOpenGL::DrawImageAlt(const TBBitmap* image, bool makeList)
{
    if (!image) return;
    uint32_t list = image->displayList;
    // The list is cached state of the bitmap, not part of its picture.
    if (!list && makeList) list = const_cast<TBBitmap*>(image)->GetDisplayList();
    if (list) {
        glCallList(list);
        drawCalls++;
        return;
    }
    if (const auto* full = dynamic_cast<const TBBitmap24*>(image)) {
        DrawImage(full, 0, 0);
        return;
    }
    if (image->bitsPerPixel != 1 || image->width <= 0 || image->height <= 0) return;
    const size_t row = ((static_cast<size_t>(image->width) + 31) / 32) * 4;
    if (image->pixels.size() < row * static_cast<size_t>(image->height)) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBitmap(image->width, image->height, 0.0f, 0.0f, 0.0f, 0.0f, image->pixels.data());
    drawCalls++;
}

// --- One-bit bitmap display lists ---------------------------------------------------------

uint32_t Draw3DOpenGL::MakeBitmapList(const TBBitmap& bitmap)
{
    if (!plat::CurrentGLContext()) return 0;
    if (bitmap.bitsPerPixel != 1 || bitmap.width <= 0 || bitmap.height <= 0) return 0;
    const size_t row = ((static_cast<size_t>(bitmap.width) + 31) / 32) * 4;
    if (bitmap.pixels.size() < row * static_cast<size_t>(bitmap.height)) return 0;
    const GLuint list = glGenLists(1);
    if (list == 0) return 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glNewList(list, GL_COMPILE);
    glBitmap(bitmap.width, bitmap.height, 0.0f, 0.0f, 0.0f, 0.0f, bitmap.pixels.data());
    glEndList();
    return list;
}

void Draw3DOpenGL::ReleaseBitmapList(uint32_t list)
{
    // Without a current context the list went with its context already.
    if (list != 0 && plat::CurrentGLContext()) glDeleteLists(list, 1);
}

bool Draw3DOpenGL::DrawBitmap(int width, int height, const uint8_t* rows)
{
    glBitmap(width, height, 0.0f, 0.0f, static_cast<float>(width), 0.0f, rows);
    drawCalls++;
    return true;
}
