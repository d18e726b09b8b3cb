// Start-up connects the hooks that let materials, projects and meshes reach
// the code built above them.
#include "program/Startup.h"
#include "draw/Shader.h"
#include "mesh/MeshDraw.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/TextureObject.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(Startup, InstallsEveryProgramService)
{
    theMaterialServices = MaterialServices{};
    theProjectCopyWriter.Install(nullptr);
    theMeshCacheDrawing = MeshCacheDrawing{};
    auto previousSignal = std::signal(SIGXFSZ, SIG_DFL);

    InstallProgramServices();
    // A write past the file-size limit fails instead of ending the program.
    EXPECT_EQ(std::signal(SIGXFSZ, previousSignal), SIG_IGN);
    EXPECT_NE(theMaterialServices.textureBitsPerPixel, nullptr);
    EXPECT_NE(theMaterialServices.bumpMapForm, nullptr);
    EXPECT_NE(theMaterialServices.markTextureUsed, nullptr);
    EXPECT_NE(theMaterialServices.queueGLDeletion, nullptr);
    EXPECT_TRUE(theProjectCopyWriter->CanWrite());
    EXPECT_NE(theMeshCacheDrawing.wireframe, nullptr);
    EXPECT_NE(theMeshCacheDrawing.shaded, nullptr);
    EXPECT_NE(theMeshCacheDrawing.lines, nullptr);

    // Through the installed hooks: a texture answers its own depth, and a
    // freed material queues its GLSL names for the drawer.
    TextureObject texture(false);
    EXPECT_EQ(theMaterialServices.textureBitsPerPixel(&texture), 24);
    ClearShaderDeletionQueues();
    {
        MaterialProperties p;
        delete p.SetDrawingObjectSlot(new VertexShaderGLSL(7), SHADER_SLOT_VERTEX_GLSL);
        delete p.SetDrawingObjectSlot(new FragmentShaderGLSL(8), SHADER_SLOT_FRAGMENT_GLSL);
        p.glslProgram = 9;
        p.FreeDrawObjects();
    }
    EXPECT_EQ(QueuedShaderDeletionCount(0), 2);
    EXPECT_EQ(QueuedShaderDeletionCount(1), 1);
    ClearShaderDeletionQueues();
}
