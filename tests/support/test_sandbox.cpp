// Runs one test program so that it can neither collide with nor outlive
// anything else on the machine:
//
//   quorvex-test-sandbox [--own-network] -- program [args...]
//
// The program runs in fresh user, mount, PID and network namespaces: its
// loopback is its own (fixed ports such as 21769 are free whatever listens
// outside), /proc shows only its own processes, and it runs under a small init
// process. When the program ends, or when this launcher is killed, the init
// ends too and the kernel kills every process left in the namespace: nodes,
// miners and their children, whatever session or group they moved to. The
// program finds QUORVEX_TEST_OWN_MOUNTS=1 there: what it mounts stays its own.
//
// Where namespaces are not allowed, the program runs as a child of this
// launcher, which becomes the reaper of orphaned descendants and kills the
// ones left when the program ends. A program that asked for --own-network then
// runs with QUORVEX_TEST_SKIP set to the reason, and its tests skip.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "quorvex-test-sandbox: %s: %s\n", what, std::strerror(errno));
    std::_Exit(125);
}

bool writeText(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// The exit code a shell would report for a wait status.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 125;
}

[[noreturn]] void execProgram(char** argv) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A test program linked a moment ago can still be held open for writing
    // by a process the build forked meanwhile; that passes within moments.
    for (int attempt = 0; attempt < 50; ++attempt) {
        ::execvp(argv[0], argv);
        if (errno != ETXTBSY) break;
        ::usleep(100 * 1000);
    }
    std::fprintf(stderr, "quorvex-test-sandbox: cannot run %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
}

// Fresh user and network namespaces (plus the given ones), with this user's
// ids mapped onto themselves and the loopback up. Empty when done, else why
// not (nothing changed then).
std::string enterNamespaces(int moreFlags) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | moreFlags) != 0)
        return std::string("namespaces are not allowed here (") + std::strerror(errno) + ")";
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        die("cannot map the user into its namespace");
    // The loopback of a new network namespace starts down.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) die("socket");
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &req) != 0) die("reading the loopback flags");
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd, SIOCSIFFLAGS, &req) != 0) die("bringing the loopback up");
    ::close(fd);
    return {};
}

// Dies with the process that forked it, even one killed before this ran.
void dieWithParent(int parentAlive) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd p{parentAlive, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) std::_Exit(125);
    ::close(parentAlive);
}

// PID 1 of the new namespace: mounts its /proc, runs the program, reaps every
// orphan and ends with the program's status. Its end kills the namespace.
// Writes one byte to ready once the program is about to run.
[[noreturn]] void runInit(char** argv, int ready) {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        std::_Exit(125);
    if (::write(ready, "1", 1) != 1) std::_Exit(125);
    ::close(ready);

    pid_t program = ::fork();
    if (program < 0) die("fork");
    if (program == 0) {
        // What the program mounts stays in this namespace (a test's small disk).
        ::setenv("QUORVEX_TEST_OWN_MOUNTS", "1", 1);
        execProgram(argv);
    }
    for (;;) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) std::_Exit(125);
        if (pid == program) std::_Exit(exitCodeOf(status));
    }
}

// The namespaced run: a middle process enters the namespaces and starts the
// init, so that this process stays outside and can still fall back. True
// when the program ran; *code is then its exit code.
bool runInNamespaces(char** argv, int* code) {
    int alive[2], ready[2];
    if (::pipe2(alive, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) die("pipe");
    pid_t middle = ::fork();
    if (middle < 0) die("fork");
    if (middle == 0) {
        ::close(alive[1]);
        ::close(ready[0]);
        dieWithParent(alive[0]);
        if (!enterNamespaces(CLONE_NEWNS | CLONE_NEWPID).empty()) std::_Exit(125);
        int initAlive[2];
        if (::pipe2(initAlive, O_CLOEXEC) != 0) die("pipe");
        pid_t init = ::fork();
        if (init < 0) die("fork");
        if (init == 0) {
            ::close(initAlive[1]);
            dieWithParent(initAlive[0]);
            runInit(argv, ready[1]);
        }
        ::close(initAlive[0]);
        ::close(ready[1]);
        int status = 0;
        while (::waitpid(init, &status, 0) < 0) {
            if (errno != EINTR) die("waitpid");
        }
        std::_Exit(exitCodeOf(status));
    }
    ::close(alive[0]);
    ::close(ready[1]);
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) die("waitpid");
    }
    *code = exitCodeOf(status);
    return got == 1;
}

// Children of this process (orphans of the program included, since this
// process is their reaper).
std::vector<pid_t> childrenOfSelf() {
    std::vector<pid_t> out;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return out;
    while (dirent* t = ::readdir(tasks)) {
        if (t->d_name[0] == '.') continue;
        std::string path = std::string("/proc/self/task/") + t->d_name + "/children";
        FILE* f = std::fopen(path.c_str(), "re");
        if (!f) continue;
        long pid = 0;
        while (std::fscanf(f, "%ld", &pid) == 1) out.push_back(static_cast<pid_t>(pid));
        std::fclose(f);
    }
    ::closedir(tasks);
    return out;
}

// Without namespaces: the program is our child, orphans come to us, and
// whatever is left when the program ends is killed.
[[noreturn]] void runWithoutNamespaces(char** argv) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t program = ::fork();
    if (program < 0) die("fork");
    if (program == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        execProgram(argv);
    }
    int code = 125;
    for (;;) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) break;
        if (pid == program) {
            code = exitCodeOf(status);
            break;
        }
    }
    for (int round = 0; round < 100; ++round) {
        std::vector<pid_t> left = childrenOfSelf();
        if (left.empty()) break;
        for (pid_t pid : left) ::kill(pid, SIGKILL);
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
    }
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
    bool ownNetwork = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--own-network") ownNetwork = true;
        else {
            std::fprintf(stderr, "usage: quorvex-test-sandbox [--own-network] -- program [args...]\n");
            return 125;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: quorvex-test-sandbox [--own-network] -- program [args...]\n");
        return 125;
    }
    char** program = argv + i;

    int code = 0;
    if (runInNamespaces(program, &code)) return code;

    // No PID namespace: a private network where that much is allowed.
    const std::string refusal = enterNamespaces(0);
    if (!refusal.empty() && ownNetwork) {
        const std::string reason = "this test needs its own network namespace, but " + refusal;
        ::setenv("QUORVEX_TEST_SKIP", reason.c_str(), 1);
    }
    runWithoutNamespaces(program);
}
