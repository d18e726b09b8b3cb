// The extension entry points of one context, looked up through the platform's
// lookup by Draw3DOpenGL::LookUpEntryPoints (ReadExtensions, once per context).
// Null where the context does not offer them. The drawer owns the table; its
// source files and its ShaderPrograms call through the same one. Nothing
// outside src/draw/gl includes it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Holds typed function pointers grouped by feature, so a call through a member is checked against
// the signature in glext.h. Members start out null, so a table not filled yet reads as a context
// that offers nothing. LookUpEntryPoints fills it group by group and records complete groups in
// Capabilities; callers need that answer, or a test of the pointer, before calling, as a call
// through null is undefined. The functions act on the current context, and an address found in one
// context need not hold in another.
struct GLEntryPoints {
    // NVIDIA vertex and fragment programs
    PFNGLBINDPROGRAMNVPROC BindProgramNV = nullptr;
    PFNGLDELETEPROGRAMSNVPROC DeleteProgramsNV = nullptr;
    PFNGLEXECUTEPROGRAMNVPROC ExecuteProgramNV = nullptr;
    PFNGLGENPROGRAMSNVPROC GenProgramsNV = nullptr;
    PFNGLGETPROGRAMIVNVPROC GetProgramivNV = nullptr;
    PFNGLGETPROGRAMPARAMETERFVNVPROC GetProgramParameterfvNV = nullptr;
    PFNGLGETPROGRAMSTRINGNVPROC GetProgramStringNV = nullptr;
    PFNGLISPROGRAMNVPROC IsProgramNV = nullptr;
    PFNGLLOADPROGRAMNVPROC LoadProgramNV = nullptr;
    PFNGLPROGRAMPARAMETER4FNVPROC ProgramParameter4fNV = nullptr;
    PFNGLPROGRAMPARAMETER4FVNVPROC ProgramParameter4fvNV = nullptr;
    // Ties four consecutive program parameters to a GL matrix, so matrix stack changes reach the
    // program without an upload; the first address must be a multiple of four.
    PFNGLTRACKMATRIXNVPROC TrackMatrixNV = nullptr;
    PFNGLVERTEXATTRIB3FNVPROC VertexAttrib3fNV = nullptr;
    PFNGLVERTEXATTRIB3FVNVPROC VertexAttrib3fvNV = nullptr;
    PFNGLVERTEXATTRIBS3FVNVPROC VertexAttribs3fvNV = nullptr;
    PFNGLVERTEXATTRIBPOINTERNVPROC VertexAttribPointerNV = nullptr;
    PFNGLPROGRAMNAMEDPARAMETER4FNVPROC ProgramNamedParameter4fNV = nullptr;
    // ARB programs
    PFNGLBINDPROGRAMARBPROC BindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC ProgramStringARB = nullptr;
    // Environment parameters are shared by all programs of a target, while local ones belong to
    // the program bound at the call.
    PFNGLPROGRAMENVPARAMETER4FARBPROC ProgramEnvParameter4fARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC ProgramLocalParameter4fARB = nullptr;
    // Frame-buffer objects
    PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT = nullptr;
    // Attachments that are valid singly may still not work together, so the status must be
    // complete before drawing.
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC DeleteRenderbuffersEXT = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffersEXT = nullptr;
    // Vertex-array objects (kept, not used by the drawer)
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;
    // Multitexture
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    // The unit for client texture arrays is separate state: ActiveTexture does not move it.
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2f = nullptr;
    PFNGLMULTITEXCOORD3FARBPROC MultiTexCoord3f = nullptr;
    PFNGLMULTITEXCOORD2FVARBPROC MultiTexCoord2fv = nullptr;
    PFNGLMULTITEXCOORD3FVARBPROC MultiTexCoord3fv = nullptr;
    // GLSL
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    // A shader still attached to a program is only marked, and goes once it is detached.
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLGETACTIVEUNIFORMPROC GetActiveUniform = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    // Gives -1 for a name that is not an active uniform, and the Uniform calls silently ignore
    // that location. Linking again may change locations.
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    // Samplers take the unit's number, not the texture's name: 1 for GL_TEXTURE1.
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1IVPROC Uniform1iv = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUNIFORM1FVPROC Uniform1fv = nullptr;
    PFNGLUNIFORM3FVPROC Uniform3fv = nullptr;
    PFNGLUNIFORM4FVPROC Uniform4fv = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    // Mipmap generation
    PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;
    // Raster positions in window coordinates (1.4)
    PFNGLWINDOWPOS2IPROC WindowPos2i = nullptr;
    // Vertex buffer objects (1.5, or the ARB extension)
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    // While an element buffer is bound, glDrawElements takes its pointer as a byte offset: 300
    // starts at the 150th 16-bit index, counted from 0.
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    // Bindings of a deleted buffer in the current context fall back to 0 and its name may be
    // reused, so remembered bindings go stale.
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
};
