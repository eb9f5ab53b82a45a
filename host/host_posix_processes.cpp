// Host layer for Linux: processes, threads and pauses.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix_internal.h"

// Starts other programs with posix_spawn, collects their output and exit codes, and starts
// detached threads. run_and_capture blocks until the program has closed its output and ended,
// host_start_process returns at once, and host_start_output_process leaves a pipe that the caller
// reads bit by bit. A started child must still be waited for, through host_wait_process or
// host_end_output_process, or it remains as a zombie. Both set pid to 0, so a repeated call
// returns 0 instead of waiting for a process number that may by then belong to another program.
extern char** environ;

// Reads to the end of the output before waiting: a child that prints more than the pipe holds
// would block in its write, and a wait placed first would never return. args needs at least the
// program name, which is looked up in PATH. Output is appended to what the string already holds.
bool host_posix::run_and_capture(const std::vector<std::string>& args, std::string* output, int* status) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
    // output does not carry the flag and survives.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While our own copy of the write end is open, read would never report the end of the output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n > 0) {
            output->append(chunk, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fds[0]);
    HostProcess child = {static_cast<uint32_t>(pid), 0, 0};
    *status = static_cast<int>(host_wait_process(&child));
    return true;
}

// ---- Processes and threads --------------------------------------------------

bool host_start_process(const char* /*command_line*/, const char* const* argv, HostProcess* process,
                        uint32_t* error) {
    if (error) *error = 0;
    if (!argv || !argv[0] || !process) {
        if (error) *error = EINVAL;
        return false;
    }
    // The emulator gets none of our descriptors, as a process started without
    // handle inheritance would.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0 to 2 stay, so the program shares our standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // No PATH search here: argv[0] must be a path. The error number is the return value, not
    // errno.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = static_cast<uint32_t>(rc);
        return false;
    }
    process->pid = static_cast<uint32_t>(pid);
    process->handle = 0;
    process->thread = 0;
    return true;
}

uint32_t host_wait_process(HostProcess* process) {
    if (!process || process->pid == 0) return 0;
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(static_cast<pid_t>(process->pid), &status, 0);
    } while (rc < 0 && errno == EINTR);
    // Cleared even when waitpid failed, so that a second call does not wait again.
    process->pid = 0;
    if (rc < 0) return 0;
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

namespace {
// pthread_create passes a single pointer, so function and argument travel together. The block is
// on the heap because host_start_thread may return before the new thread reads it.
struct ThreadStart {
    void (*fn)(uint32_t);
    uint32_t arg;
};

void* thread_main(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    // Freed before fn runs, so nothing leaks even if fn never returns.
    delete static_cast<ThreadStart*>(raw);
    start.fn(start.arg);
    return nullptr;
}
}  // namespace

bool host_start_thread(void (*fn)(uint32_t), uint32_t arg) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    ThreadStart* start = new ThreadStart{fn, arg};
    bool ok = pthread_create(&thread, &attr, thread_main, start) == 0;
    // The new thread owns the block only if it was really created.
    if (!ok) delete start;
    pthread_attr_destroy(&attr);
    return ok;
}

void host_pause_ms(int milliseconds) {
    struct timespec wait = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the time left back into wait, so a signal does not lengthen or shorten the
    // pause. 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- A program that answers through a pipe ----------------------------------

bool host_start_output_process(const char* /*command_line*/, const char* const* argv, HostOutputProcess* process,
                               uint32_t* error) {
    if (error) *error = 0;
    if (!argv || !argv[0] || !process) {
        if (error) *error = EINVAL;
        return false;
    }
    *process = HostOutputProcess{};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = static_cast<uint32_t>(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in this order: the write end must be copied to standard output before
    // everything from 3 up is closed, itself included.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        if (error) *error = static_cast<uint32_t>(rc);
        return false;
    }
    // Lets host_read_process_output get EAGAIN instead of hanging when there is nothing to read.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    process->pid = static_cast<uint32_t>(pid);
    // Descriptor 5 is stored as 6; readers subtract the 1 again.
    process->output = static_cast<uint64_t>(fds[0]) + 1;  // 0 stays "closed"
    return true;
}

int host_read_process_output(HostOutputProcess* process, char* out, size_t cap, int wait_ms) {
    if (!process || process->output == 0) return -1;
    const int fd = static_cast<int>(process->output - 1);
    struct pollfd ready = {fd, POLLIN, 0};
    int polled;
    do {
        // poll takes a negative time as no limit, so it becomes 0, a mere look.
        polled = poll(&ready, 1, wait_ms < 0 ? 0 : wait_ms);
    } while (polled < 0 && errno == EINTR);
    if (polled == 0) return 0;
    ssize_t n;
    do {
        // poll also wakes when the program closes its end. Output still in the pipe is read first;
        // only a later read that returns 0 means the end. cap must be above 0, since an empty read
        // would look the same.
        n = read(fd, out, cap);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // Only the pipe is released here; the child still needs host_end_output_process.
    close(fd);
    process->output = 0;
    return -1;
}

uint32_t host_end_output_process(HostOutputProcess* process, bool kill_it) {
    if (!process) return 0;
    if (process->output != 0) {
        // Closed before the wait, so a program still writing gets an error instead of blocking on
        // a full pipe that nobody reads.
        close(static_cast<int>(process->output - 1));
        process->output = 0;
    }
    if (process->pid == 0) return 0;
    // The child has not been waited for yet, so its number cannot have passed to another process,
    // even if it has already ended.
    if (kill_it) kill(static_cast<pid_t>(process->pid), SIGKILL);
    HostProcess child = {process->pid, 0, 0};
    process->pid = 0;
    return host_wait_process(&child);
}

bool host_own_program_folder(char* out, size_t cap) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink does not say when it cuts a path, so a completely filled buffer counts as too long.
    // It adds no terminating null either.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path - 1) return false;
    path[n] = '\0';
    // "/opt/x/prog" gives "/opt/x"; for "/prog" the slash is kept, giving "/" and not an empty
    // string.
    char* slash = strrchr(path, '/');
    if (!slash) return false;
    *(slash == path ? slash + 1 : slash) = '\0';
    if (strlen(path) >= cap) return false;
    memcpy(out, path, strlen(path) + 1);
    return true;
}
