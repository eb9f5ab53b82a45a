#pragma once
// Test helpers for POSIX hosts: environment variables changed for one test,
// and code run in a forked child under an unprivileged user or a file-size
// limit.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Sets or clears environment variables and puts every one back as it was.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();
    void set(const char* name, const std::string& value);
    void unset(const char* name);

private:
    void remember(const char* name);
    struct Saved {
        std::string name;
        bool had_value;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Runs fn in a forked child, as nobody when this is root (root ignores
// permission bits) and under a file-size limit unless limit is RLIM_INFINITY;
// SIGXFSZ is ignored, so a write past the limit fails as on a full disk.
// Returns the child's exit code: 0 when fn returned true, 1 when false, 3 when
// the conditions could not be set up, -1 when it did not exit.
template <typename Fn>
int in_child(bool as_nobody, rlim_t limit, Fn fn) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        struct rlimit r = {limit, limit};
        if (limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        _exit(fn() ? 0 : 1);
    }
    int status = -1;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
