// Resident memory of a process that opens a project holding one mesh of
// 10^6 quads (or the count given) and closes it again, twice, with the
// allocator settings the program runs with, and how long each opening took
// on the clock (the second reads into whatever the first left kept), and
// once more when the idle release has trimmed the heap the close left for
// a next read (30 seconds later):
//   measure_resident [FACES]
// The file is written by a child process first, so that building the mesh
// leaves nothing behind in the measured one.
#include "../../support/ResidentSize.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"
#include "GridProject.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// VmRSS of this process in MB.
double ResidentMB() { return double(ResidentKilobytes()) / 1024.0; }

void Report(const char* when, double milliseconds = -1.0)
{
    std::printf("%-14s %8.1f MB resident, %7.1f MB kept", when, ResidentMB(), double(plat::KeptBlockBytes()) / 1048576.0);
    if (milliseconds >= 0.0) std::printf(", read in %.0f ms", milliseconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    long faces = 0;
    const std::string path = StartResidentMeasurement("kestrix-resident", argc, argv, faces);
    if (path.empty()) return 1;

    const long side = std::lround(std::sqrt(double(faces)));
    std::printf("project of %ld faces\n", side * side);
    Report("at start");
    for (int round = 1; round <= 2; round++) {
        const auto start = std::chrono::steady_clock::now();
        Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!project) {
            std::fprintf(stderr, "the project did not read\n");
            unlink(path.c_str());
            return 1;
        }
        Report(round == 1 ? "opened" : "opened again", took.count());
        CloseProject(project);
        Report(round == 1 ? "closed" : "closed again");
    }
    plat::Sleep(31000);
    Report("idle");
    unlink(path.c_str());
    return 0;
}
