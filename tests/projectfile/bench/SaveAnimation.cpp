// Writes the animation project of the benchmarks to a file, and reads it back
// and writes it again to a second file when one is named, so that the bytes
// two builds write can be compared with cmp:
//   save_animation_project OUT.vqm [AGAIN.vqm]
#include "AnimationProject.h"
#include "model/Project.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.vqm [AGAIN.vqm]\n", argv[0]);
        return 2;
    }
    setenv("KESTRIX_HEADLESS", "1", 1);
    plat::KeepFreedMemoryForReuse();
    Project* project = MakeAnimationProject("bench");
    const bool written = WriteProjectFile(project, argv[1], true);
    CloseProject(project);
    if (!written) {
        std::fprintf(stderr, "%s was not written\n", argv[1]);
        return 1;
    }
    if (argc < 3) return 0;
    Project* read = ReadProjectFile(argv[1], nullptr, READ_EVERYTHING);
    if (!read) {
        std::fprintf(stderr, "%s did not read\n", argv[1]);
        return 1;
    }
    const bool again = WriteProjectFile(read, argv[2], true);
    CloseProject(read);
    if (!again) {
        std::fprintf(stderr, "%s was not written\n", argv[2]);
        return 1;
    }
    return 0;
}
