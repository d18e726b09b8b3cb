/*
 * Finds programs and runs them directly with an argument array. RunProgram and StartProgram both
 * look the name up with FindProgram, then build the array with ExecArguments before any child
 * exists. They differ in the wait: RunProgram stays until the program ends and returns its exit
 * status, while StartProgram waits only for a short-lived process in between. The child gets this
 * process's environment and has /dev/null as its standard streams.
 */
#include "platform/Process.h"

#include "platform/System.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

std::string GetProgramPath()
{
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
        if (got < 0) return {};
        // readlink cuts a long path silently and adds no null, so a result that fills the buffer
        // may be incomplete: 4096 bytes in a buffer of 4096 means another try with 8192.
        if (static_cast<size_t>(got) < path.size()) {
            path.resize(static_cast<size_t>(got));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool SetCurrentFolder(const char* path) { return path && *path && chdir(path) == 0; }

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindProgram(const char* name)
{
    if (!name || !*name) return {};
    const std::string wanted = name;
    if (wanted.find('/') != std::string::npos) return IsExecutableFile(wanted) ? wanted : std::string();
    std::string folders = GetEnv("PATH");
    if (folders.empty()) folders = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t stop = folders.find(':', start);
        if (stop == std::string::npos) stop = folders.size();
        const std::string folder = folders.substr(start, stop - start);
        // Steps past the colon. With "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14
        // ends the loop.
        start = stop + 1;
        if (folder.empty() || folder[0] != '/') continue;  // never the current folder
        const std::string candidate = folder + "/" + wanted;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

namespace {

// What execve and posix_spawn take: the program's name, the arguments, a null.
struct ExecArguments {
    // The pointers lead into the strings of texts, so they are taken only after the name is
    // inserted; changing texts later, or copying the object, would leave them pointing at the
    // wrong storage. "ls" with {"-l"} gives "ls", "-l", null.
    ExecArguments(const char* name, const std::vector<std::string>& arguments) : texts(arguments)
    {
        texts.insert(texts.begin(), name);
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

} // namespace

int RunProgram(const char* name, const std::vector<std::string>& arguments)
{
    const std::string path = FindProgram(name);
    if (path.empty()) return -1;
    ExecArguments exec(name, arguments);
    char* const* argv = exec.pointers.data();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    const int failed = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Exit statuses run from 0 to 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StartProgram(const char* name, const std::vector<std::string>& arguments)
{
    const std::string path = FindProgram(name);
    if (path.empty()) return false;
    // Built before the fork, since allocating memory is not allowed in the child.
    ExecArguments exec(name, arguments);
    char* const* argv = exec.pointers.data();

    // Two forks: the middle process ends at once and is reaped here, so the
    // program is adopted by init and never waited for. Only async-signal-safe
    // calls run between fork and exec.
    const pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        // Works because a freshly forked process leads no process group. The program inherits the
        // session without leading it.
        setsid();
        const pid_t child = fork();
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        if (child < 0) _exit(1);
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execve(path.c_str(), argv, environ);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // The middle process exits with 0 when the second fork worked and 1 when it did not, which
    // carries that result back here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace plat
