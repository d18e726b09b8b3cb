// Start-up connects the hooks that let materials, projects and meshes reach
// the code built above them.
#include "program/Startup.h"
#include "draw/Shader.h"
#include "mesh/MeshDraw.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/GlobalData.h"
#include "model/TextureObject.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/SimpleSolid.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(Startup, InstallsEveryProgramService)
{
    theMaterialServices = MaterialServices{};
    theProjectCopyWriter.Install(nullptr);
    theMeshCacheDrawing = MeshCacheDrawing{};
    const DiagnosticSwitches savedDiagnostics = Diagnostics;
    auto previousSignal = std::signal(SIGXFSZ, SIG_DFL);

    InstallProgramServices();
    // A write past the file-size limit fails instead of ending the program.
    EXPECT_EQ(std::signal(SIGXFSZ, previousSignal), SIG_IGN);
    EXPECT_TRUE(theProjectCopyWriter->CanWrite());

    // A material's bump channel takes the bump-map form of the texture it
    // names, and the material marks the texture used, once.
    {
        struct OneTexture : TextureLookup {
            TextureObject* texture;
            TextureObject* FindTexture(const char*) const override { return texture; }
        };
        TextureObject texture("wood", std::make_unique<TBBitmap24>(2, 2));
        OneTexture lookup;
        lookup.texture = &texture;
        Material material("m");
        material.front->channels[CHANNEL_BUMPMAP].SetTextureName("wood");
        material.front->channels[CHANNEL_DIFFUSE].SetTextureName("wood");
        material.front->ResolveTextures(lookup);
        TextureObject* bump = material.front->channels[CHANNEL_BUMPMAP].texture;
        ASSERT_NE(bump, nullptr);
        EXPECT_NE(bump, &texture);
        EXPECT_EQ(bump->source, &texture);
        EXPECT_EQ(material.front->channels[CHANNEL_DIFFUSE].texture, &texture);
        EXPECT_GT(material.MarkTexturesUsed(), 0);
        EXPECT_TRUE(texture.referenced);
        EXPECT_EQ(material.MarkTexturesUsed(), 0);
    }

    // Meshes draw through their draw caches: wireframe with its normals,
    // and shaded, each as arrays handed to the drawer.
    {
        DefaultMaterials builtIn;
        Diagnostics.drawCaches = true;
        Diagnostics.showNormals = false;
        auto grid = MakeGrid(2, 2);
        grid->ComputeNormals();
        RecordingDrawer drawer;
        grid->Draw(&drawer, 0, 0, false);
        const int wire = drawer.Count("DrawMesh");
        EXPECT_GT(wire, 0);
        Diagnostics.showNormals = true;
        drawer.ClearCalls();
        grid->Draw(&drawer, 0, 0, false);
        EXPECT_EQ(drawer.Count("DrawMesh"), wire + 1);
        drawer.ClearCalls();
        grid->Draw(&drawer, 1, 0, false);
        EXPECT_GT(drawer.Count("DrawMesh"), 0);
        Diagnostics = savedDiagnostics;
    }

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
