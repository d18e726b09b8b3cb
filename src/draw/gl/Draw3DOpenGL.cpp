// The GL drawer's context binding, platform identity, limits, extensions and
// shading kinds.
#include "draw/gl/Draw3DOpenGL.h"

#include "foundation/Messages.h"
#include "draw/Shader.h"
#include "draw/gl/OpenGLRenderer.h"
#include "draw/gl/GLEntryPoints.h"
#include "draw/gl/ShaderPrograms.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "platform/GLContext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// One context shared by all drawers of this class. BeginPaint and BeginDraw make it current and
// Finish lets it go. CreateContext only returns its context and does not store it here.
plat::GLContext* Draw3DOpenGL::renderingContext = nullptr;
// While this is false the Trace helper below returns before it formats anything.
bool Draw3DOpenGL::startupTrace = false;

namespace {

// Kept at file level because UploadMipmaps is a plain function without a drawer to ask.
// ConnectTextureUpload refreshes it, so the drawer connected last supplies the pointer.
PFNGLGENERATEMIPMAPPROC generateMipmap = nullptr;

void UploadBind(int32_t target, uint32_t name)
{
    // Rows are read as starting at multiples of 4 bytes: three 24-bit pixels fill 9 bytes, but the
    // next row begins at byte 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(static_cast<GLenum>(target), name);
}

void UploadLevel(int32_t imageTarget, int32_t level, int32_t bits, int32_t width, int32_t height, const uint8_t* rows)
{
    // Any depth other than 32 is read as three bytes per pixel in blue, green, red order, so rows
    // must hold one of these two layouts.
    const GLenum format = bits == 32 ? GL_BGRA : GL_BGR;
    glTexImage2D(static_cast<GLenum>(imageTarget), level, bits == 32 ? GL_RGBA : GL_RGB, width, height, 0, format,
                 GL_UNSIGNED_BYTE, rows);
}

void UploadMipmaps(int32_t target)
{
    if (generateMipmap) generateMipmap(static_cast<GLenum>(target));
}

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)
{
    if (!Draw3DOpenGL::startupTrace) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, so a long driver string cannot run past the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The start-up trace always reaches the console while it is written.
    const int32_t saved = TraceFlags;
    TraceFlags |= TRACE_CONSOLE;
    // The finished text goes through "%s" so that a percent sign in a driver string is not taken
    // for a format.
    DebugPrint("%s", text);
    TraceFlags = saved;
}

const char* KindName(int kind)
{
    switch (kind) {
    case SHADING_NV: return "NVIDIA fragment program";
    case SHADING_ARB: return "ARB fragment program";
    case SHADING_GLSL: return "GLSL";
    default: return "OpenGL Materials";
    }
}

std::string GLString(GLenum name)
{
    // glGetString answers null on failure, for instance without a current context, and a
    // std::string must not be built from null. The callers get an empty string instead.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The slot's own type decides the cast. The slot is written even when the lookup fails, so a
// missing function leaves it null.
template <typename F>
bool Lookup(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(plat::GetGLProcAddress(name));
    return slot != nullptr;
}

} // namespace

// --- Pixel formats and the context -------------------------------------------------

int Draw3DOpenGL::ChoosePixelFormat(DeviceContext, plat::Window*, int samples)
{
    Trace("begin: Draw3DOpenGL::ChoosePixelFormat(samples = %d).\n", samples);
    if (samples > 1) {
        // Our surfaces are single-sampled: there is no multisampled format to offer.
        Trace("FAIL:  wglChoosePixelFormatARB = NULL.\n");
        return -1;
    }
    // Sample counts of 0 and 1 get format 1, larger ones -1. CreateContext rejects anything below
    // 1, and ReadExtensions takes a positive answer to mean that the count is supported.
    const int format = 1;
    Trace("end:   Draw3DOpenGL::ChoosePixelFormat() return value = %d.\n", format);
    return format;
}

plat::GLContext* Draw3DOpenGL::CreateContext(int pixelFormat, DeviceContext)
{
    Trace("begin: Draw3DOpenGL::CreateContext(pixelFormat = %d).\n", pixelFormat);
    // Catches the -1 that ChoosePixelFormat answers for a multisampled request.
    if (pixelFormat < 1) {
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "SetPixelFormat() failed");
        Trace("FAIL:  SetPixelFormat().\n");
        return nullptr;
    }
    plat::GLContext* context = plat::CreateOffscreenGLContext(640, 480);
    if (!context) {
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglCreateContext() failed");
        Trace("FAIL:  wglCreateContext().\n");
        return nullptr;
    }
    // The cast keeps only the low 32 bits of the pointer, which is enough for a trace line but not
    // for identifying the context.
    Trace("end:   Draw3DOpenGL::CreateContext() return value = 0x%08x.\n",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
    return context;
}

Draw3DOpenGL::Draw3DOpenGL(void* backEndValue, plat::Window* window)
    : Draw3D(backEndValue),
      window(window),
      entry(std::make_unique<GLEntryPoints>()),
      programs(std::make_unique<ShaderPrograms>(this, *entry))
{
    // Paired with the call in the destructor that passes false. The entry table gets its functions
    // later, in ReadExtensions, which then tells programs which groups can be used.
    ListArrayKeeper(this, true);
}

Draw3DOpenGL::~Draw3DOpenGL()
{
    // The list copies' buffers go with their context.
    ListArrayKeeper(this, false);
    // Names still queued belong to a context that may be gone by now.
    ClearShaderDeletionQueues();
}

// --- Binding the context for painting ----------------------------------------------

DeviceContext Draw3DOpenGL::BeginPaint(plat::Window* target)
{
    DeviceContext dc = DrawBase::BeginPaint(target);
    // Finish releases the binding by passing null, so a null context could be reported as a
    // success. The second test turns that case into a failure.
    base.initialised = plat::MakeGLContextCurrent(renderingContext) && renderingContext;
    contextCurrent = base.initialised;
    // Others may have drawn in the context since.
    ForgetArrayState();
    lightingSetUp = false;
    // The device context is returned even after a failure, so base.initialised is what tells
    // whether GL can be used.
    if (!base.initialised)
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglMakeCurrent() failed SETUP");
    return dc;
}

DeviceContext Draw3DOpenGL::BeginDraw(plat::Window* target)
{
    DeviceContext dc = DrawBase::BeginDraw(target);
    base.initialised = plat::MakeGLContextCurrent(renderingContext) && renderingContext;
    contextCurrent = base.initialised;
    ForgetArrayState();
    lightingSetUp = false;
    if (!base.initialised) {
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglMakeCurrent() failed SETUP");
        return dc;
    }
    // A shading kind requested between frames takes effect here, because turning the old one off
    // needs a current context. The early return above keeps these GL calls from running without
    // one.
    SwitchShadingKind();
    programs->DrainDeletionQueues();
    // Comes last so that errors raised by the switch or the deletions are not blamed on the
    // drawing that follows.
    DiscardErrors();
    return dc;
}

void Draw3DOpenGL::DiscardErrors()
{
    // Bounded: a context in a bad state could answer errors forever.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
}

void Draw3DOpenGL::Finish()
{
    // Safe to reach after a failed begin: the GL calls are skipped, while the binding is still
    // released and both flags are cleared below.
    if (contextCurrent) {
        // The context is left with no arrays on and culling as it was set.
        ReleaseArrayState();
        SettleHiddenCull();
        frameContext = 0;
        glFlush();
    }
    // Must follow the clean-up and the flush, which act on whichever context is current.
    if (!plat::MakeGLContextCurrent(nullptr))
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglMakeCurrent() failed FINISH");
    contextCurrent = false;
    base.initialised = false;
}

int Draw3DOpenGL::EndPaint(plat::Window* target)
{
    Finish();
    return DrawBase::EndPaint(target);
}

int Draw3DOpenGL::EndDraw(plat::Window* target)
{
    // Errors can be read only while the context is bound, so this has to come before Finish.
    if (contextCurrent) DiscardErrors();
    Finish();
    return DrawBase::EndDraw(target);
}

void Draw3DOpenGL::Flush()
{
    glFlush();
}

const char* Draw3DOpenGL::GetInfoString(int which)
{
    // Any number other than 1, 2 or 3 answers the vendor. The strings are filled by
    // ReadExtensions, and the pointers refer to the members, so they last only until those are
    // assigned again.
    switch (which) {
    case 1: return renderer.c_str();
    case 2: return version.c_str();
    case 3: return extensions.c_str();
    default: return vendor.c_str();
    }
}

void Draw3DOpenGL::Release()
{
    // Texture names belong to a context. The serial check keeps this from deleting an unrelated
    // texture that has the same number in another context.
    if (bitmapFontTexture && bitmapFontContext == plat::GLContextSerial(plat::CurrentGLContext())) {
        const GLuint texture = bitmapFontTexture;
        glDeleteTextures(1, &texture);
    }
    // Cleared even when nothing was deleted, so a stale name is not used again.
    bitmapFontTexture = 0;
    bitmapFontContext = 0;
    for (FontSlot& slot : fonts) {
        if (slot.listCount <= 0) continue;
        // glDeleteLists acts on the current context, so the caller must have the one that owns
        // these lists bound. Zeroing the slot afterwards makes a second Release skip it.
        glDeleteLists(slot.listBase, slot.listCount);
        // Glyphs drawn later through these names must not be compiled anew.
        if (slot.glyphs) slot.glyphs->listBase = 0;
        slot.listBase = 0;
        slot.listCount = 0;
    }
    glFlush();
}

bool Draw3DOpenGL::HasShaderSupport()
{
    // ARB programs count only as a vertex and fragment pair. NVIDIA programs are left out, and
    // ListShadingKinds does not list them either.
    return caps.glsl || (caps.arbVertexPrograms && caps.arbFragmentPrograms);
}

bool Draw3DOpenGL::HasMultisample() { return maxSamples > 1; }
int Draw3DOpenGL::GetMaxSamples() { return maxSamples; }

// --- Platform identity and extensions ----------------------------------------------

void Draw3DOpenGL::ParseVersion(const char* text, int* major, int* minor)
{
    // Only single digits are read: "10.0" reads as 1.0.
    if (!text || *text < '0' || *text > '9') return;
    *major = *text - '0';
    *minor = 0;
    // "2.1" followed by other text gives 2 and 1, while "3" alone gives 3 and 0. Text that does
    // not begin with a digit leaves both numbers as they were.
    if (text[1] == '.' && text[2] >= '0' && text[2] <= '9') *minor = text[2] - '0';
}

bool Draw3DOpenGL::HasExtension(const char* list, const char* name)
{
    if (!list || !name || !*name) return false;
    const size_t n = std::strlen(name);
    const char* p = list;
    while (*p) {
        while (*p == ' ') p++;
        if (!*p) break;
        const char* end = p;
        while (*end && *end != ' ') end++;
        // Compares whole words: a plain substring search would find GL_EXT_texture inside
        // GL_EXT_texture_env_add.
        if (static_cast<size_t>(end - p) == n && std::strncmp(p, name, n) == 0) return true;
        p = end;
    }
    return false;
}

// Needs a current context. The order matters: the version and extension strings decide which
// functions are looked up, the lookups set the capabilities, and the program tables, unit counts,
// shading kinds and texture upload are then set up from those.
void Draw3DOpenGL::ReadExtensions()
{
    Trace("begin: Draw3DOpenGL::ReadExtensions()\n");
    vendor = GLString(GL_VENDOR);
    renderer = GLString(GL_RENDERER);
    version = GLString(GL_VERSION);
    // If the driver answers null here the list is empty. Groups that depend on an extension name
    // then stay off, while those that depend on the version are still looked up.
    extensions = GLString(GL_EXTENSIONS);
    Trace("       OpenGL vendor: %s\n", vendor.c_str());
    Trace("       OpenGL renderer: %s\n", renderer.c_str());
    Trace("       OpenGL version: %s\n", version.c_str());

    // glGetIntegerv leaves its argument alone on an error, so the value starts at 0 to give a
    // defined result.
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    maxTextureSize = value;
    Trace("       GL_MAX_TEXTURE_SIZE = %d.\n", maxTextureSize);

    ParseVersion(version.c_str(), &majorVersion, &minorVersion);
    value = 0;
    glGetIntegerv(GL_STENCIL_BITS, &value);
    stencilBits = value;
    if (OS() && OS()->info) {
        OS()->info->openGLMajor = majorVersion;
        OS()->info->openGLMinor = minorVersion;
    }
    Trace("       OpenGL version = %d.%d.\n", majorVersion, minorVersion);

    // A platform that does not know the query leaves 0: no probing.
    value = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &value);
    // Takes away the error that an unknown query raises, so that a later check does not find it.
    glGetError();
    Trace("       GL_MAX_SAMPLES_EXT = %d.\n", value);
    if (value > 32) {
        Trace("WARNING! excessive value for GL_MAX_SAMPLES_EXT, clamped to 32.\n");
        value = 32;
    }
    Trace("       determining actual maxSamplesPerPixel.\n");
    // Keeps the largest count that ChoosePixelFormat accepts. As that refuses everything above 1,
    // the loop leaves maxSamples unchanged.
    for (int s = 2; s <= value; s++)
        if (ChoosePixelFormat(base.deviceContext, window, s) > 0) maxSamples = s;
    Trace("       maxSamplesPerPixel = %d.\n", maxSamples);

    const char* ext = extensions.c_str();
    caps.separateSpecular = HasExtension(ext, "GL_EXT_separate_specular_color");
    caps.textureEnvAdd = HasExtension(ext, "GL_EXT_texture_env_add");
    value = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &value);
    glGetError();
    maxRenderbufferSize = value;
    if (HasExtension(ext, "GL_ARB_texture_cube_map")) {
        caps.cubeMaps = true;
        glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value);
        maxCubeMapSize = value;
    }
    // Has to come before the calls below, which read the capabilities and function pointers it
    // fills in.
    LookUpEntryPoints(entry.get(), ext, majorVersion, minorVersion, &caps);
    programs->UseEntryPoints(caps.arbVertexPrograms, caps.arbFragmentPrograms, caps.glsl);
    if (majorVersion > 1 || (majorVersion == 1 && minorVersion >= 3)) {
        if (caps.multitexture) {
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
            // Clamped to 1 to 8, so a driver that reports 32 units counts as 8. Slot 0 holds the
            // fixed-function units and slot 1 the image units that shaders can sample.
            st.textureUnitCounts[0] = std::clamp(value, 1, 8);
        }
    }
    if (majorVersion >= 2 && caps.glsl) {
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &value);
        st.textureUnitCounts[1] = std::clamp(value, 1, 8);
    }
    ListShadingKinds();
    ConnectTextureUpload();
    // Static because theBitmapLists is given its address and may use it after this call. It holds
    // no data, so drawers can share it.
    static class : public BitmapLists {
        uint32_t Make(const TBBitmap& bitmap) override { return MakeBitmapList(bitmap); }
        void Release(uint32_t list) override { ReleaseBitmapList(list); }
    } glLists;
    theBitmapLists.Install(&glLists);
    Trace("end:   Draw3DOpenGL::ReadExtensions()\n");
}

void Draw3DOpenGL::LookUpEntryPoints(GLEntryPoints* table, const char* ext, int major, int minor,
                                     Capabilities* found)
{
    // Nothing of an earlier context survives: a group the context lacks
    // stays null and its capability off.
    GLEntryPoints& e = *table = GLEntryPoints{};
    // This name hides the drawer's own caps, so everything below writes to the record the caller
    // passed in.
    Capabilities& caps = *found;
    caps.nvVertexPrograms = caps.nvFragmentPrograms = caps.arbVertexPrograms = caps.arbFragmentPrograms = false;
    caps.frameBufferObjects = caps.multitexture = caps.glsl = caps.mipmapGeneration = false;
    if (HasExtension(ext, "GL_NV_vertex_program")) {
        bool all = Lookup(e.BindProgramNV, "glBindProgramNV");
        // &= does not short-circuit, so every function is looked up even after one is missing. The
        // group counts as present only when all were found.
        all &= Lookup(e.DeleteProgramsNV, "glDeleteProgramsNV");
        all &= Lookup(e.ExecuteProgramNV, "glExecuteProgramNV");
        all &= Lookup(e.GenProgramsNV, "glGenProgramsNV");
        all &= Lookup(e.GetProgramivNV, "glGetProgramivNV");
        all &= Lookup(e.GetProgramParameterfvNV, "glGetProgramParameterfvNV");
        all &= Lookup(e.GetProgramStringNV, "glGetProgramStringNV");
        all &= Lookup(e.IsProgramNV, "glIsProgramNV");
        all &= Lookup(e.LoadProgramNV, "glLoadProgramNV");
        all &= Lookup(e.ProgramParameter4fNV, "glProgramParameter4fNV");
        all &= Lookup(e.ProgramParameter4fvNV, "glProgramParameter4fvNV");
        all &= Lookup(e.TrackMatrixNV, "glTrackMatrixNV");
        all &= Lookup(e.VertexAttrib3fNV, "glVertexAttrib3fNV");
        all &= Lookup(e.VertexAttrib3fvNV, "glVertexAttrib3fvNV");
        all &= Lookup(e.VertexAttribs3fvNV, "glVertexAttribs3fvNV");
        all &= Lookup(e.VertexAttribPointerNV, "glVertexAttribPointerNV");
        caps.nvVertexPrograms = all;
    }
    // NVIDIA fragment programs are bound and loaded through the vertex extension's functions, so
    // they are usable only if that whole group was found.
    if (HasExtension(ext, "GL_NV_fragment_program"))
        caps.nvFragmentPrograms = Lookup(e.ProgramNamedParameter4fNV, "glProgramNamedParameter4fNV") && caps.nvVertexPrograms;
    if (HasExtension(ext, "GL_ARB_vertex_program")) {
        bool all = Lookup(e.BindProgramARB, "glBindProgramARB");
        all &= Lookup(e.ProgramStringARB, "glProgramStringARB");
        all &= Lookup(e.ProgramEnvParameter4fARB, "glProgramEnvParameter4fARB");
        all &= Lookup(e.ProgramLocalParameter4fARB, "glProgramLocalParameter4fARB");
        caps.arbVertexPrograms = all;
    }
    // Has no lookups of its own because ARB fragment programs use the same functions as the vertex
    // programs above.
    caps.arbFragmentPrograms = HasExtension(ext, "GL_ARB_fragment_program") && caps.arbVertexPrograms;
    if (HasExtension(ext, "GL_EXT_framebuffer_object")) {
        bool all = Lookup(e.GenFramebuffersEXT, "glGenFramebuffersEXT");
        all &= Lookup(e.BindFramebufferEXT, "glBindFramebufferEXT");
        all &= Lookup(e.FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
        all &= Lookup(e.CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
        all &= Lookup(e.DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
        all &= Lookup(e.GenRenderbuffersEXT, "glGenRenderbuffersEXT");
        all &= Lookup(e.BindRenderbufferEXT, "glBindRenderbufferEXT");
        all &= Lookup(e.RenderbufferStorageEXT, "glRenderbufferStorageEXT");
        all &= Lookup(e.FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
        all &= Lookup(e.DeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
        caps.frameBufferObjects = all;
    }
    // No capability records this group, so code that wants vertex arrays has to test the pointers
    // for null.
    if (HasExtension(ext, "GL_ARB_vertex_array_object")) {
        Lookup(e.GenVertexArrays, "glGenVertexArrays");
        Lookup(e.BindVertexArray, "glBindVertexArray");
        Lookup(e.DeleteVertexArrays, "glDeleteVertexArrays");
    }
    // Multitexturing is core from OpenGL 1.3, so the version decides and no extension name is
    // checked.
    if (major > 1 || (major == 1 && minor >= 3)) {
        bool all = Lookup(e.ActiveTexture, "glActiveTexture");
        all &= Lookup(e.ClientActiveTexture, "glClientActiveTexture");
        all &= Lookup(e.MultiTexCoord2f, "glMultiTexCoord2f");
        all &= Lookup(e.MultiTexCoord3f, "glMultiTexCoord3f");
        all &= Lookup(e.MultiTexCoord2fv, "glMultiTexCoord2fv");
        all &= Lookup(e.MultiTexCoord3fv, "glMultiTexCoord3fv");
        caps.multitexture = all;
    }
    if (major >= 2) {
        bool all = Lookup(e.AttachShader, "glAttachShader");
        all &= Lookup(e.CompileShader, "glCompileShader");
        all &= Lookup(e.CreateProgram, "glCreateProgram");
        all &= Lookup(e.CreateShader, "glCreateShader");
        all &= Lookup(e.DeleteProgram, "glDeleteProgram");
        all &= Lookup(e.DeleteShader, "glDeleteShader");
        all &= Lookup(e.GetActiveUniform, "glGetActiveUniform");
        all &= Lookup(e.GetProgramInfoLog, "glGetProgramInfoLog");
        all &= Lookup(e.GetProgramiv, "glGetProgramiv");
        all &= Lookup(e.GetShaderInfoLog, "glGetShaderInfoLog");
        all &= Lookup(e.GetShaderiv, "glGetShaderiv");
        all &= Lookup(e.GetUniformLocation, "glGetUniformLocation");
        all &= Lookup(e.LinkProgram, "glLinkProgram");
        all &= Lookup(e.ShaderSource, "glShaderSource");
        all &= Lookup(e.Uniform1i, "glUniform1i");
        all &= Lookup(e.Uniform1iv, "glUniform1iv");
        all &= Lookup(e.Uniform1f, "glUniform1f");
        all &= Lookup(e.Uniform1fv, "glUniform1fv");
        all &= Lookup(e.Uniform3fv, "glUniform3fv");
        all &= Lookup(e.Uniform4fv, "glUniform4fv");
        all &= Lookup(e.UniformMatrix4fv, "glUniformMatrix4fv");
        all &= Lookup(e.UseProgram, "glUseProgram");
        caps.glsl = all;
    }
    // Below version 3 the pointer stays null and the capability off, even if the driver offers the
    // function through an extension.
    if (major >= 3) caps.mipmapGeneration = Lookup(e.GenerateMipmap, "glGenerateMipmap");
    if (major > 1 || (major == 1 && minor >= 4)) Lookup(e.WindowPos2i, "glWindowPos2i");
    caps.vertexBuffers = false;
    // From 1.5 the core names are used. Older contexts may offer the same functions with an ARB
    // suffix, and these go into the same slots, so callers need not know which set was found.
    if (major > 1 || (major == 1 && minor >= 5)) {
        bool all = Lookup(e.GenBuffers, "glGenBuffers");
        all &= Lookup(e.BindBuffer, "glBindBuffer");
        all &= Lookup(e.BufferData, "glBufferData");
        all &= Lookup(e.DeleteBuffers, "glDeleteBuffers");
        caps.vertexBuffers = all;
    } else if (HasExtension(ext, "GL_ARB_vertex_buffer_object")) {
        bool all = Lookup(e.GenBuffers, "glGenBuffersARB");
        all &= Lookup(e.BindBuffer, "glBindBufferARB");
        all &= Lookup(e.BufferData, "glBufferDataARB");
        all &= Lookup(e.DeleteBuffers, "glDeleteBuffersARB");
        caps.vertexBuffers = all;
    }
}

void Draw3DOpenGL::ConnectTextureUpload()
{
    // This record is shared by the whole program, so each call replaces the limits and functions
    // an earlier drawer put there.
    TextureUploadServices& upload = theTextureUpload;
    upload.cubeMaps = caps.cubeMaps;
    upload.maxTextureSize = maxTextureSize;
    upload.maxCubeMapSize = maxCubeMapSize;
    upload.bindTexture = UploadBind;
    upload.loadLevel = UploadLevel;
    generateMipmap = entry->GenerateMipmap;
    // Left null where the context cannot build mipmaps itself, so the record shows that the
    // service is absent.
    upload.generateMipmap = caps.mipmapGeneration ? UploadMipmaps : nullptr;
}

// --- Shading kinds --------------------------------------------------------------------

void Draw3DOpenGL::ListShadingKinds()
{
    kindCount = 0;
    // Materials take entry 0 unconditionally, so the list is not empty and index 0 is valid. With
    // GLSL and ARB both present the list has 3 entries and index 1, GLSL, is preferred. With ARB
    // alone, index 1 is ARB.
    kinds[kindCount++] = SHADING_MATERIALS;
    if (caps.glsl) kinds[kindCount++] = SHADING_GLSL;
    if (caps.arbVertexPrograms && caps.arbFragmentPrograms) kinds[kindCount++] = SHADING_ARB;
    preferredIndex = kindCount > 1 ? 1 : 0;
}

int Draw3DOpenGL::GetProgramKindCount() { return kindCount; }
// Reports the requested kind, as do the name and kind below. Until the next BeginDraw the context
// may still be set up for the previous one.
int Draw3DOpenGL::GetProgramKindIndex() { return requestedIndex; }
const char* Draw3DOpenGL::GetMaterialPassName() { return KindName(kinds[requestedIndex]); }
int Draw3DOpenGL::GetCurrentProgramKind() { return kinds[requestedIndex]; }

bool Draw3DOpenGL::ClearMaterialKind(int index)
{
    if (index < 0 || index >= kindCount) return false;
    // Despite the name this only records a request and makes no GL call, so it can be used without
    // a current context. An index out of range leaves the request as it was.
    requestedIndex = index;
    return true;
}

bool Draw3DOpenGL::UseProgramKind(bool on)
{
    if (!on) {
        ClearMaterialKind(0);
        return true;
    }
    // Switching programs on picks the preferred entry, and falls back to materials and answers
    // false when there is no other. Switching them off succeeds in every case.
    if (kindCount > 1) {
        ClearMaterialKind(preferredIndex);
        return true;
    }
    ClearMaterialKind(0);
    return false;
}

bool Draw3DOpenGL::SelectProgramKind(int kind)
{
    // Starts at 1 because materials are not a program kind and cannot become the preferred one.
    for (int i = 1; i < kindCount; i++) {
        if (kinds[i] != kind) continue;
        preferredIndex = i;
        // The choice replaces the current request only if programs are already on. Otherwise it
        // waits for UseProgramKind(true).
        if (requestedIndex > 0) ClearMaterialKind(i);
        return true;
    }
    return false;
}

void Draw3DOpenGL::SwitchShadingKind()
{
    if (activeIndex == requestedIndex || kinds[requestedIndex] == st.programKind) return;
    // The old kind is turned off first, since a program left enabled would go on replacing
    // fixed-function processing under the new kind.
    switch (st.programKind) {
    case SHADING_NV:
        glDisable(GL_VERTEX_PROGRAM_NV);
        glDisable(GL_FRAGMENT_PROGRAM_NV);
        break;
    case SHADING_ARB:
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        break;
    case SHADING_GLSL:
        // The pointer is null on contexts below version 2, hence the test. The remembered program
        // is cleared with it so that the record matches the context.
        if (entry->UseProgram) entry->UseProgram(0);
        programs->currentGLSLProgram = 0;
        break;
    default: break;
    }
    // Only the choice is recorded here; no program is enabled or bound in this method.
    st.programKind = kinds[requestedIndex];
    activeIndex = requestedIndex;
    bool usable = true;
    if (st.programKind == SHADING_NV) usable = caps.nvVertexPrograms && caps.nvFragmentPrograms;
    if (st.programKind == SHADING_ARB) usable = caps.arbVertexPrograms && caps.arbFragmentPrograms;
    if (st.programKind == SHADING_GLSL) usable = caps.glsl;
    // The request is reset as well, so the getters report materials rather than a kind the context
    // cannot run.
    if (!usable) st.programKind = activeIndex = requestedIndex = 0;
}

void Draw3DOpenGL::CreateRenderers()
{
    // Without frame-buffer objects there is nothing to render into.
    if (!caps.frameBufferObjects) return;
    // The same limit serves as width and height. It and the frame-buffer capability come from
    // ReadExtensions, which must have run before this.
    RegisterRenderer(new OpenGLRenderer(this, maxRenderbufferSize, maxRenderbufferSize));
}
