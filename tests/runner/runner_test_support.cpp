/*
 * Gives the runner's tests control of their surroundings: it answers and records the host's
 * dialogs, reads text files back as messages or key and value pairs, and starts, waits for and
 * ends child processes. The dialog callbacks are plain functions, so they reach the test's object
 * through one file-wide pointer that must be installed before a dialog can be shown. XServer
 * builds on the process helpers: it starts Xvfb, waits until that very process answers on its
 * display, then starts openbox if wanted. Waiting is done by polling through wait_until, so a
 * child that hangs costs a bounded time.
 */
#include "tests/runner/runner_test_support.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

// ---- Dialog stand-in -------------------------------------------------------------

namespace {

// Borrowed from the test, which must keep the object alive until it installs nullptr. The
// callbacks use it unchecked, since they are installed only together with a non-null pointer.
DialogStandIn* g_stand_in = nullptr;

bool stand_in_box(HostBoxKind kind, const char* title, const char* text) {
    // A null title or text is stored as "", because a std::string cannot be built from a null
    // pointer.
    g_stand_in->boxes.push_back({kind, title ? title : "", text ? text : ""});
    return kind == HostBoxKind::Question && g_stand_in->answer_yes;
}

bool stand_in_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    ShownDialog shown;
    shown.owner = dialog.owner;
    shown.title = dialog.title ? dialog.title : "";
    for (int i = 0; i < dialog.filter_count; ++i)
        shown.filters.emplace_back(dialog.filters[i].label, dialog.filters[i].patterns);
    shown.initial_name = dialog.initial_name ? dialog.initial_name : "";
    shown.options = dialog.options;
    // Recorded before the pick is looked at, so a cancelled dialog is remembered too.
    g_stand_in->dialogs.push_back(shown);
    if (!g_stand_in->pick) return false;
    snprintf(out, cap, "%s", g_stand_in->picked_path.c_str());
    return true;
}

const HostDialogDouble kStandIn = {stand_in_box, stand_in_dialog};
// Only the boxes are replaced here; the null entry stands for the file dialog that
// host_file_dialog leaves to the host.
const HostDialogDouble kBoxStandIn = {stand_in_box, nullptr};

}  // namespace

void install_dialog_stand_in(DialogStandIn* stand_in) {
    g_stand_in = stand_in;
    host_set_dialog_double(!stand_in ? nullptr : stand_in->host_file_dialog ? &kBoxStandIn : &kStandIn);
}

// ---- Log and record --------------------------------------------------------------

std::vector<std::string> log_messages(const std::string& path) {
    std::vector<std::string> messages;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // "[12:34:56] Hola" passes: the punctuation sits at 0, 3, 6, 9 and 10, the digits at the
        // six places checked below, and substr(11) leaves "Hola".
        bool stamped = line.size() >= 11 && line[0] == '[' && line[3] == ':' && line[6] == ':' && line[9] == ']' &&
                       line[10] == ' ';
        for (int i : {1, 2, 4, 5, 7, 8})
            if (stamped && (line.size() <= static_cast<size_t>(i) || !isdigit(static_cast<unsigned char>(line[i]))))
                stamped = false;
        messages.push_back(stamped ? line.substr(11) : line);
    }
    return messages;
}

bool log_holds(const std::string& path, const std::string& message) {
    std::vector<std::string> lines = log_messages(path);
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

Record read_record(const std::string& path) {
    Record record;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Split at the first '=' only, so "arg=a=b" gives the key "arg" and the value "a=b". A
        // line without '=' is skipped.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        record.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return record;
}

std::vector<std::string> record_values(const Record& record, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& kv : record)
        if (kv.first == key) values.push_back(kv.second);
    return values;
}

std::string record_value(const Record& record, const std::string& key) {
    std::vector<std::string> values = record_values(record, key);
    return values.empty() ? std::string() : values.back();
}

// ---- Programs --------------------------------------------------------------------

void pause_for_ms(int milliseconds) {
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    struct timespec t = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time still left into t, so the next round sleeps only
    // the remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

pid_t spawn_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which must hold at least the program's name.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

int wait_program(pid_t pid, int timeout_ms) {
    int status = 0;
    bool done = wait_until(
        [&] {
            pid_t rc = waitpid(pid, &status, WNOHANG);
            // A result of 0 means the child still runs, and EINTR is worth another try. Other
            // errors, such as no such child, would not pass with time, so they end the polling.
            return rc == pid || (rc < 0 && errno != EINTR);
        },
        timeout_ms);
    if (done) return status;
    kill(pid, SIGKILL);
    // SIGKILL cannot be ignored, so this wait may block; it reaps the child so that no zombie
    // stays behind.
    waitpid(pid, &status, 0);
    return -1;
}

// ---- X server --------------------------------------------------------------------

namespace {

// Tests point PATH at folders of their own; the X programs are looked up
// along the PATH this process started with.
const std::string g_start_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";

std::string find_program(const std::string& name) {
    size_t start = 0;
    // With "/usr/bin:/bin" (13 characters) the first round ends at 8 and the second runs from 9 to
    // 13; start then becomes 14 and the loop ends.
    while (start <= g_start_path.size()) {
        size_t end = g_start_path.find(':', start);
        if (end == std::string::npos) end = g_start_path.size();
        std::string candidate = g_start_path.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

// fork and exec, the child dying with this process.
pid_t start_tied_child(const std::vector<std::string>& args) {
    // The lookup and the argument array are finished before the fork, so the child makes only
    // plain system calls until it becomes the program.
    std::string program = find_program(args[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would ever come; the
        // changed parent id reveals that.
        if (getppid() != parent) _exit(127);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    return pid;
}

void end_child(pid_t* pid) {
    // Makes a second call harmless, and keeps kill from getting 0, which would signal the whole
    // process group.
    if (*pid <= 0) return;
    kill(*pid, SIGTERM);
    wait_program(*pid, 5000);  // kills and reaps it when it does not end by then
    *pid = 0;
}

bool manager_running(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // True means the atom is only looked up, not created: None tells that no client has named it
    // on this server yet.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data && count > 0)
            found = true;
        if (data) XFree(data);
    }
    XCloseDisplay(d);
    return found;
}

// The pid in the lock file of display n, or 0.
pid_t lock_owner(int n) {
    std::ifstream in("/tmp/.X" + std::to_string(n) + "-lock");
    long pid = 0;
    if (!(in >> pid)) return 0;
    return static_cast<pid_t>(pid);
}

bool display_answers(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace

bool XServer::start(bool window_manager, const std::string& screen) {
    error_.clear();
    // A display number of our own choosing: several servers started at once
    // with -displayfd can end up on the same number. Xvfb takes its lock file
    // atomically and gives up at once when the number is in use, so another
    // number is tried then.
    unsigned seed = static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(time(nullptr));
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
        // Gives 200 to 5199. Each attempt moves on by 104729 % 5000 = 4729, so a first number of
        // 1200 is followed by 929.
        int n = 200 + static_cast<int>((seed + static_cast<unsigned>(attempt) * 104729u) % 5000u);
        std::string name = ":" + std::to_string(n);
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0 ||
            access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0)
            continue;
        // -noreset: without it the server starts over whenever its last client
        // leaves, and a client arriving meanwhile is turned away.
        server_ = start_tied_child({"Xvfb", name, "-noreset", "-nolisten", "tcp", "-screen", "0", screen});
        // Only a failed fork ends here. When the program cannot be executed, the child exits with
        // 127 and counts as a failed attempt below.
        if (server_ <= 0) {
            error_ = "cannot start Xvfb";
            return false;
        }
        bool exited = false;
        bool ready = wait_until(
            [&] {
                int status = 0;
                if (waitpid(server_, &status, WNOHANG) == server_) {
                    exited = true;
                    return true;
                }
                // The lock must name our own child: another server that won the same number would
                // answer on this display as well.
                return lock_owner(n) == server_ && display_answers(name);
            },
            60000);
        if (ready && !exited) {
            display_ = name;
        } else {
            // waitpid has already reaped this child, so its id must not be signalled or waited for
            // again by stop().
            if (exited) server_ = 0;
            stop();
        }
    }
    if (display_.empty()) {
        if (error_.empty()) error_ = "no display number could be had for Xvfb";
        return false;
    }
    if (window_manager) {
        std::vector<std::string> args = {"openbox", "--sm-disable"};
        // openbox finds the display through the environment.
        {
            ScopedEnv env;
            env.set("DISPLAY", display_);
            // The child gets its copy of the environment at the fork, so DISPLAY need not stay set
            // beyond this block.
            manager_ = start_tied_child(args);
        }
        if (manager_ <= 0 || !wait_until([&] { return manager_running(display_); }, 60000)) {
            stop();
            error_ = "openbox did not take over the display";
            return false;
        }
    }
    return true;
}

// The manager goes first, as it is a client of the server. Repeated calls do nothing more, and
// error_ is left for the caller to read after a failed start.
void XServer::stop() {
    end_child(&manager_);
    end_child(&server_);
    display_.clear();
}
