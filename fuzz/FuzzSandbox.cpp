/*
 * Limits a fuzzer's file access with Landlock. ConfineFuzzer gathers the folders that must stay
 * writable from the scratch folder and the command line, and a Ruleset turns them into kernel
 * rules before Restrict makes them binding. Each folder must already exist, since a rule is tied
 * to an opened descriptor and not to a path. A failed step ends the process with status 2 through
 * Refuse, so fuzzing does not go on half fenced. A last attempt to create a file beside the
 * scratch folder tests the result.
 */
#include "FuzzSandbox.h"

#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
// Older kernel headers lack this name; the bit is requested only when the running kernel reports
// ABI 3 or later.
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace {

[[noreturn]] void Refuse(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz sandbox: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::exit(2);
}

constexpr uint64_t kMake = LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr uint64_t kRemove = LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE;

class Ruleset {
public:
    Ruleset()
    {
        // With a null attribute and this flag the call creates nothing and returns the ABI
        // version, or -1 where Landlock is missing or disabled.
        const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        if (abi < 1) Refuse("the kernel offers no Landlock", std::strerror(errno));
        handled = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | kRemove | kMake;
        // The kernel rejects a ruleset naming rights it does not know, so later rights join only
        // from the ABI that introduced them.
        if (abi >= 2) handled |= LANDLOCK_ACCESS_FS_REFER;
        if (abi >= 3) handled |= LANDLOCK_ACCESS_FS_TRUNCATE;
        landlock_ruleset_attr attr{};
        attr.handled_access_fs = handled;
        fd = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
        if (fd < 0) Refuse("no Landlock ruleset", std::strerror(errno));
    }
    ~Ruleset() { close(fd); }

    // Everything but starting programs, beneath the folder.
    void AllowWritesBeneath(const std::string& folder)
    {
        Allow(folder, handled & ~uint64_t(LANDLOCK_ACCESS_FS_EXECUTE), true);
    }
    // Writing into the file as it is (no new name, no removal).
    void AllowWritingFile(const char* path)
    {
        // Masking with handled drops the truncate bit below ABI 3, where a rule granting an
        // unhandled right would be rejected.
        Allow(path, handled & (LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE), false);
    }
    // Starting the program, when the file exists.
    void AllowStarting(const char* path)
    {
        if (access(path, X_OK) == 0) Allow(path, LANDLOCK_ACCESS_FS_EXECUTE, false);
    }
    void Restrict()
    {
        // An unprivileged process must give up gaining privileges before the kernel accepts its
        // ruleset. The restriction binds the calling thread and what it starts later, so other
        // threads must not exist yet.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Refuse("no_new_privs refused", std::strerror(errno));
        if (syscall(SYS_landlock_restrict_self, fd, 0) != 0) Refuse("Landlock refused", std::strerror(errno));
    }

private:
    void Allow(const std::string& path, uint64_t access, bool folder)
    {
        const int target = open(path.c_str(), O_PATH | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        if (target < 0) Refuse("cannot open", path);
        landlock_path_beneath_attr rule{};
        rule.allowed_access = access;
        rule.parent_fd = target;
        const long added = syscall(SYS_landlock_add_rule, fd, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        // close may overwrite errno, so the reason is kept first.
        const int error = errno;
        close(target);
        if (added != 0) Refuse(("no rule for " + path).c_str(), std::strerror(error));
    }

    int fd = -1;
    uint64_t handled = 0;
};

// The folder a libFuzzer artifact prefix writes into ("dir/" or "dir/name-").
std::string PrefixFolder(const std::string& prefix)
{
    // "out/crash-" gives "out", "crash-" gives "." and "/crash-" gives "/", where the substring
    // would be empty.
    const size_t slash = prefix.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : prefix.substr(0, slash);
}

} // namespace

void ConfineFuzzer(int argc, char** argv, const char* scratchFolder)
{
    std::vector<std::string> folders{scratchFolder};
    bool corpusSeen = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg.compare(0, 6, "-jobs=") == 0 && std::atoi(arg.c_str() + 6) > 0) return;
        if (arg.compare(0, 17, "-artifact_prefix=") == 0) folders.push_back(PrefixFolder(arg.substr(17)));
        else if (arg.compare(0, 21, "-exact_artifact_path=") == 0) folders.push_back(PrefixFolder(arg.substr(21)));
        else if (arg[0] != '-' && !corpusSeen) {
            struct stat info {};
            // A file argument leaves corpusSeen false, so in "seed.bin corpus extra" only corpus
            // becomes writable.
            corpusSeen = stat(arg.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            if (corpusSeen) folders.push_back(arg);
        }
    }
    {
        Ruleset rules;
        for (const std::string& folder : folders) rules.AllowWritesBeneath(folder);
        // libFuzzer sends the output it discards there.
        rules.AllowWritingFile("/dev/null");
        // The sanitizers start their symbolizer to name the frames of a report.
        for (const char* program : {"/usr/bin/llvm-symbolizer", "/usr/bin/llvm-symbolizer-14",
                                    "/lib64/ld-linux-x86-64.so.2"})
            rules.AllowStarting(program);
        rules.Restrict();
    }
    // The fence holds: a file beside the scratch folder cannot be made.
    const std::string outside = std::string(scratchFolder) + "-fence-check";
    const int probe = open(outside.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        close(probe);
        unlink(outside.c_str());
        Refuse("a file outside the scratch folder could be made", outside);
    }
}
