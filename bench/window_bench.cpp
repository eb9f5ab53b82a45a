// Whole-process window figures of a program against baselines, side by side
// in one run, on the X display in DISPLAY (scripts/bench starts Xvfb and
// openbox): start to first presented frame (median of several starts, taken
// in turn with the baselines'), CPU
// use and frames while untouched, the time from an input (pointer motion) to
// the next presented frame, frames and CPU per frame while pointer input keeps
// coming, peak memory, and CPU use while the window is minimised. Frames are
// counted by the preloaded frame counter. Ratios are the first program's
// figure over each baseline's.
//
//   window_bench COUNTER_LIBRARY RUNS  NAME CWD PROGRAM  NAME CWD PROGRAM...
//
// With --browser, one launcher process only: frames and CPU per drawn frame
// on the Play tab with the pointer moving, then the same in its image browser,
// opened by a click on "Explorar aquí" in the folder of the image in use (the
// launcher's settings.toml in CWD names it), with the pointer moving over the
// list while the worker lists the folder and afterwards.
//
//   window_bench --browser COUNTER_LIBRARY CWD PROGRAM FOLDER

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_counter.h"

namespace {

// Measures the programs one after another and prints a row per figure, with ratios to the
// baselines. measure starts a program several times for the startup median and keeps the last
// process alive for the later phases. Each phase reads the shared FrameCounter, the CPU time and
// the clock before and after, and works from the differences. The counter file ties the two
// processes together: it is zeroed before each start, and the preloaded library in the child
// writes to it. ok is set last, so an early return leaves it false and main gives up without a
// table.
struct Figures {
    bool ok = false;
    double startup_ms = 0;
    double untouched_fps = 0;
    double untouched_cpu_percent = 0;
    double input_to_frame_ms = 0;  // median
    double input_to_frame_max_ms = 0;
    double fps = 0;  // with pointer input
    double cpu_ms_per_frame = 0;
    double cpu_percent = 0;
    double peak_mib = 0;
    // -1 when no window of the process was found to minimise; minimised_fps then stays 0.
    double minimised_cpu_percent = 0;
    double minimised_fps = 0;
};

// The preloaded counter stamps the first frame with this same clock, which is what allows
// subtracting a time taken here from one taken in the child.
uint64_t now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

// An interrupted nanosleep writes the remaining time back into t, so the loop sleeps only the
// rest. 2500 ms becomes 2 s and 500000000 ns.
void sleep_ms(int ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

// utime + stime of the process in seconds.
double cpu_seconds(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = fopen(path, "r");
    if (!file) return 0;
    char text[4096];
    size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = '\0';
    // The command name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last ')'.
    const char* p = strrchr(text, ')');
    if (!p) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the command: state is the 3rd; utime and stime the 14th and 15th.
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return 0;
    // Both values are in clock ticks: at 100 ticks a second, 150 + 50 ticks are 2.0 seconds, and
    // the finest step is 10 ms.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// VmHWM is the highest resident size the process has reached so far. It must be read while the
// process lives; otherwise the result is 0.
long peak_kib(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* file = fopen(path, "r");
    if (!file) return 0;
    char line[256];
    long kib = 0;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    fclose(file);
    return kib;
}

// Searches the window tree depth first for a window whose pid_atom property equals pid, and
// returns 0 if there is none. The search has to go below the root's direct children because a
// window manager may wrap a program's window in a frame of its own.
Window window_of(Display* d, Window w, unsigned long pid, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands back format 32 items as unsigned long, even where that is 64 bits wide, hence the
    // type of the cast.
    bool match = XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                    &data) == Success &&
                 data && format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
    if (data) XFree(data);
    if (match) return w;
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = window_of(d, children[i], pid, pid_atom);
    if (children) XFree(children);
    return found;
}

// The environment is changed after the fork, so the library is loaded into the measured program
// and not into this one. Output goes to /dev/null to keep it out of the table. If chdir or execl
// fails the child exits at once, which measure notices as an end before the first frame.
pid_t start(const char* program, const char* cwd, const char* counter_library, const char* counter_file) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    setenv("LD_PRELOAD", counter_library, 1);
    setenv("ZELTOR_FRAME_COUNTER", counter_file, 1);
    if (chdir(cwd) != 0) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

// Allows 100 polls of 50 ms, about 5 seconds, for a normal exit before SIGKILL. Either way the
// child is reaped before the return, so it cannot take CPU time from the next start.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        sleep_ms(50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Truncating and then extending the file fills it with zeros, and measure relies on that: a
// first_frame_ns of 0 means no frame yet. The size must be set before the mapping is touched,
// since access beyond the end of a file raises SIGBUS. The mapping stays valid after the close.
FrameCounter* map_counter(const char* path) {
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(FrameCounter)) != 0) return nullptr;
    void* map = mmap(nullptr, sizeof(FrameCounter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<FrameCounter*>(map);
}

// Starts the program and waits, for up to a minute, for its first presented
// frame, which counter counts: true with the process running and ms the time
// to that frame; false when it presented none (then it is no longer running).
bool start_to_first_frame(const char* program, const char* cwd, const char* counter_library,
                          const std::string& counter_file, FrameCounter* counter, pid_t* pid, double* ms) {
    const uint64_t t0 = now_ns();
    *pid = start(program, cwd, counter_library, counter_file.c_str());
    while (now_ns() - t0 < 60000000000ull) {
        const uint64_t first = counter->first_frame_ns.load();
        if (first != 0) {
            *ms = static_cast<double>(first - t0) / 1e6;
            return true;
        }
        if (waitpid(*pid, nullptr, WNOHANG) == *pid) return false;
        sleep_ms(1);
    }
    stop(*pid);
    return false;
}

// One start to its first presented frame, in ms; the process is stopped
// again. Negative when it presented none.
double one_startup(const char* program, const char* cwd, const char* counter_library) {
    const std::string counter_file = std::string(cwd) + "/.frame_counter";
    FrameCounter* counter = map_counter(counter_file.c_str());
    if (!counter) return -1;
    pid_t pid = 0;
    double ms = -1;
    if (start_to_first_frame(program, cwd, counter_library, counter_file, counter, &pid, &ms)) stop(pid);
    munmap(counter, sizeof *counter);
    return ms;
}

// The figures but the start-up's, from one start of the program.
Figures measure(const char* program, const char* cwd, const char* counter_library) {
    Figures f;
    std::string counter_file = std::string(cwd) + "/.frame_counter";
    FrameCounter* counter = map_counter(counter_file.c_str());
    if (!counter) return f;
    pid_t pid = 0;
    double startup_ms = 0;
    if (!start_to_first_frame(program, cwd, counter_library, counter_file, counter, &pid, &startup_ms)) {
        munmap(counter, sizeof *counter);
        return f;
    }

    Display* d = XOpenDisplay(nullptr);
    Window w = d ? window_of(d, DefaultRootWindow(d), static_cast<unsigned long>(pid),
                             XInternAtom(d, "_NET_WM_PID", False))
                 : 0;
    // The pointer moves between two points of the window, where nothing
    // reacts to it (the launcher's banner).
    const auto move_pointer = [&](int i) {
        if (!d) return;
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 100 + (i & 1) * 40, 300);
        XFlush(d);
    };
    move_pointer(0);

    // Untouched: after two seconds of settling, five seconds measured.
    sleep_ms(2000);
    uint64_t t1 = now_ns();
    uint64_t frames1 = counter->frames.load();
    double cpu1 = cpu_seconds(pid);
    sleep_ms(5000);
    double seconds = static_cast<double>(now_ns() - t1) / 1e9;
    f.untouched_fps = static_cast<double>(counter->frames.load() - frames1) / seconds;
    f.untouched_cpu_percent = (cpu_seconds(pid) - cpu1) * 100.0 / seconds;

    // One input after a rest, then the wait for the next presented frame.
    std::vector<double> latencies;
    for (int i = 0; i < 15 && d; ++i) {
        sleep_ms(400);
        const uint64_t before = counter->frames.load();
        const uint64_t t0 = now_ns();
        move_pointer(i + 1);
        while (counter->frames.load() == before && now_ns() - t0 < 2000000000ull) {
            struct timespec t = {0, 100000};
            nanosleep(&t, nullptr);
        }
        latencies.push_back(static_cast<double>(now_ns() - t0) / 1e6);
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        f.input_to_frame_ms = latencies[latencies.size() / 2];
        f.input_to_frame_max_ms = latencies.back();
    }

    // Drawn frames: the pointer moves every 2 ms for five seconds, after one
    // second of the same.
    const auto moving_for = [&](int ms) {
        const uint64_t end = now_ns() + uint64_t(ms) * 1000000ull;
        for (int i = 0; now_ns() < end; ++i) {
            move_pointer(i);
            sleep_ms(2);
        }
    };
    moving_for(1000);
    t1 = now_ns();
    frames1 = counter->frames.load();
    cpu1 = cpu_seconds(pid);
    moving_for(5000);
    seconds = static_cast<double>(now_ns() - t1) / 1e9;
    double frames = static_cast<double>(counter->frames.load() - frames1);
    double cpu = cpu_seconds(pid) - cpu1;
    f.fps = frames / seconds;
    f.cpu_ms_per_frame = frames > 0 ? cpu * 1000.0 / frames : 0;
    f.cpu_percent = cpu * 100.0 / seconds;

    // Minimised through the window manager, as a player would.
    if (w) {
        XIconifyWindow(d, w, DefaultScreen(d));
        XFlush(d);
        sleep_ms(1000);
        t1 = now_ns();
        frames1 = counter->frames.load();
        cpu1 = cpu_seconds(pid);
        sleep_ms(5000);
        seconds = static_cast<double>(now_ns() - t1) / 1e9;
        f.minimised_cpu_percent = (cpu_seconds(pid) - cpu1) * 100.0 / seconds;
        f.minimised_fps = static_cast<double>(counter->frames.load() - frames1) / seconds;
    } else {
        f.minimised_cpu_percent = -1;
    }
    if (d) XCloseDisplay(d);
    f.peak_mib = static_cast<double>(peak_kib(pid)) / 1024.0;
    stop(pid);
    munmap(counter, sizeof *counter);
    unlink(counter_file.c_str());
    f.ok = true;
    return f;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// ---- The image browser against the Play tab, in one launcher process ----

// Where the launcher draws, full screen on a 1920x1080 display (the headless
// layout of tests/launcher at that size): the small "Explorar aquí" button
// under "Examinar...", and two rows of the browser's list two apart, over
// which the pointer moves there. The log's line proves the click (the layout
// needs scripts/bench's fonts, Debian's Lato, as the tests do).
constexpr int kExploreX = 1798, kExploreY = 310;
constexpr int kListX = 1000, kListY = 300, kListOtherY = 400;
constexpr double kBrowserGoal = 1.5;

struct Stretch {
    double fps = 0;
    double cpu_ms_per_frame = 0;
    double cpu_percent = 0;
    double worker_cpu_ms = 0;  // the worker's threads (worker_cpu_seconds)
};

// A thread's name (/proc/PID/task/TID/comm), "" when gone.
std::string thread_name(pid_t pid, long tid) {
    char path[96];
    snprintf(path, sizeof path, "/proc/%d/task/%ld/comm", static_cast<int>(pid), tid);
    FILE* file = fopen(path, "r");
    if (!file) return "";
    char name[64] = "";
    if (!fgets(name, sizeof name, file)) name[0] = '\0';
    fclose(file);
    std::string text = name;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// utime + stime, in seconds, of the threads the program named as its main
// one, the main one left out: the worker that lists and inspects (Mesa's
// llvmpipe threads and SDL's carry names of their own).
double worker_cpu_seconds(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR* dir = opendir(path);
    if (!dir) return 0;
    const std::string main_name = thread_name(pid, pid);
    double total = 0;
    while (struct dirent* e = readdir(dir)) {
        const long tid = atol(e->d_name);
        if (tid <= 0 || tid == pid || thread_name(pid, tid) != main_name) continue;
        char stat_path[96];
        snprintf(stat_path, sizeof stat_path, "/proc/%d/task/%ld/stat", static_cast<int>(pid), tid);
        FILE* file = fopen(stat_path, "r");
        if (!file) continue;
        char text[4096];
        size_t got = fread(text, 1, sizeof text - 1, file);
        fclose(file);
        text[got] = '\0';
        const char* p = strrchr(text, ')');
        unsigned long utime = 0, stime = 0;
        if (p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
            total += static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    closedir(dir);
    return total;
}

// A line of the launcher's log that starts with prefix (its time stamp
// before it), "" while there is none.
std::string log_line_with(const std::string& log, const char* prefix) {
    FILE* file = fopen(log.c_str(), "r");
    if (!file) return "";
    char line[8192];
    std::string found;
    while (fgets(line, sizeof line, file)) {
        const char* at = strstr(line, prefix);
        if (at) {
            found = at;
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) found.pop_back();
            break;
        }
    }
    fclose(file);
    return found;
}

int entries_in(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int n = 0;
    while (struct dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) ++n;
    closedir(dir);
    return n;
}

// A press and release of the left button where the pointer is, through the
// X server's test extension as xdotool sends it.
bool click_here() {
    const char* args[] = {"xdotool", "click", "1", nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int browser_main(const char* library, const char* cwd, const char* program, const char* folder) {
    const std::string counter_file = std::string(cwd) + "/.frame_counter";
    const std::string log = std::string(cwd) + "/zeltor_debug.log";
    unlink(log.c_str());
    FrameCounter* counter = map_counter(counter_file.c_str());
    Display* d = XOpenDisplay(nullptr);
    if (!counter || !d) {
        fprintf(stderr, "window_bench: no frame counter or no X display\n");
        return 1;
    }
    const pid_t pid = start(program, cwd, library, counter_file.c_str());
    const auto fail = [&](const char* why) {
        fprintf(stderr, "window_bench: %s\n", why);
        stop(pid);
        return 1;
    };
    const auto wait_for = [&](auto done, int ms) {
        const uint64_t end = now_ns() + uint64_t(ms) * 1000000ull;
        while (!done() && now_ns() < end) sleep_ms(5);
        return done();
    };
    const auto warp = [&](int x, int y) {
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
        XFlush(d);
    };
    // The launcher rests: no frame for half a second.
    const auto rest = [&] {
        uint64_t last = counter->frames.load();
        uint64_t since = now_ns();
        const uint64_t end = since + 30000000000ull;
        while (now_ns() < end) {
            sleep_ms(20);
            const uint64_t now_frames = counter->frames.load();
            if (now_frames != last) {
                last = now_frames;
                since = now_ns();
            } else if (now_ns() - since > 500000000ull) {
                return true;
            }
        }
        return false;
    };
    if (!wait_for([&] { return counter->first_frame_ns.load() != 0; }, 60000))
        return fail("the launcher did not present a frame");
    // Its search for the disc (the image named is no disc) is over, so that
    // its walk is in neither figure.
    if (!wait_for([&] { return !log_line_with(log, "Busqueda del disco completa").empty(); }, 60000))
        return fail("the launcher's search for the disc did not end");
    warp(100, 300);
    if (!rest()) return fail("the launcher did not come to rest");

    // The pointer moves every 2 ms between two points at x..x+40 (the Play
    // tab's banner, where nothing reacts) or between two rows of the list.
    const auto measure_moving = [&](int x, int y0, int y1, int ms) {
        Stretch s;
        const uint64_t t1 = now_ns();
        const uint64_t frames1 = counter->frames.load();
        const double cpu1 = cpu_seconds(pid);
        const double worker1 = worker_cpu_seconds(pid);
        const uint64_t end = t1 + uint64_t(ms) * 1000000ull;
        for (int i = 0; now_ns() < end; ++i) {
            warp(x + (y0 == y1 ? (i & 1) * 40 : 0), (i & 1) ? y1 : y0);
            sleep_ms(2);
        }
        const double seconds = static_cast<double>(now_ns() - t1) / 1e9;
        const double frames = static_cast<double>(counter->frames.load() - frames1);
        const double cpu = cpu_seconds(pid) - cpu1;
        s.fps = frames / seconds;
        s.cpu_ms_per_frame = frames > 0 ? cpu * 1000.0 / frames : 0;
        s.cpu_percent = cpu * 100.0 / seconds;
        s.worker_cpu_ms = (worker_cpu_seconds(pid) - worker1) * 1000.0;
        return s;
    };
    measure_moving(100, 300, 300, 1000);
    const Stretch play = measure_moving(100, 300, 300, 5000);

    // To the button, a frame drawn with the pointer over it (Dear ImGui
    // takes a press on what the frame before had under the pointer), and
    // the click.
    warp(kExploreX, kExploreY);
    if (!rest()) return fail("the launcher did not come to rest over the button");
    if (!click_here()) return fail("xdotool did not click");
    // From the click: the worker lists the folder while the pointer moves
    // over the list; then the list as it stays.
    const Stretch listing = measure_moving(kListX, kListY, kListOtherY, 1000);
    const Stretch listed = measure_moving(kListX, kListY, kListOtherY, 5000);
    const std::string opened = log_line_with(log, "Explorador de imágenes abierto en: ");
    const std::string wanted = std::string("Explorador de imágenes abierto en: ") + folder;
    const double peak = static_cast<double>(peak_kib(pid)) / 1024.0;
    XCloseDisplay(d);
    stop(pid);
    munmap(counter, sizeof *counter);
    unlink(counter_file.c_str());
    if (opened != wanted) {
        fprintf(stderr, "window_bench: the click did not open the browser in %s (log: \"%s\")\n", folder,
                opened.c_str());
        return 1;
    }

    printf("the browser in a folder of %d entries, opened by a click, against the Play tab (one process)\n",
           entries_in(folder));
    printf("%-46s %10s %12s %10s %14s %12s\n", "figure, pointer moving", "Play tab", "click to 1 s", "then 5 s",
           "ratio, 1 s", "ratio, 5 s");
    const auto row = [&](const char* what, double Stretch::*field, const char* format) {
        char a[32], b[32], c[32];
        snprintf(a, sizeof a, format, play.*field);
        snprintf(b, sizeof b, format, listing.*field);
        snprintf(c, sizeof c, format, listed.*field);
        printf("%-46s %10s %12s %10s", what, a, b, c);
        if (play.*field > 0)
            printf(" %14.2f %12.2f\n", ratio(listing.*field, play.*field), ratio(listed.*field, play.*field));
        else
            printf(" %14s %12s\n", "-", "-");
    };
    row("frames per second", &Stretch::fps, "%.1f");
    row("CPU per frame (ms)", &Stretch::cpu_ms_per_frame, "%.2f");
    row("CPU use (% of a core)", &Stretch::cpu_percent, "%.1f");
    row("CPU of the worker (ms, in 10 ms ticks)", &Stretch::worker_cpu_ms, "%.0f");
    printf("peak memory (MiB): %.1f\n", peak);
    const double worst = std::max(ratio(listing.cpu_ms_per_frame, play.cpu_ms_per_frame),
                                  ratio(listed.cpu_ms_per_frame, play.cpu_ms_per_frame));
    printf("goal: CPU per drawn frame in the browser at most %.2f x the Play tab's: %.2f, %s\n", kBrowserGoal, worst,
           worst <= kBrowserGoal ? "met" : "not met");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[1], "--browser") == 0) return browser_main(argv[2], argv[3], argv[4], argv[5]);
    if (argc < 9 || (argc - 3) % 3 != 0) {
        fprintf(stderr, "usage: %s COUNTER_LIBRARY RUNS NAME CWD PROGRAM NAME CWD PROGRAM...\n",
                argv[0]);
        return 2;
    }
    const char* library = argv[1];
    int runs = std::max(1, atoi(argv[2]));
    const int count = (argc - 3) / 3;
    std::vector<const char*> names;
    for (int i = 0; i < count; ++i) names.push_back(argv[3 + i * 3]);
    // The starts go round the programs, one of each in turn, so that the
    // machine's drift over the minute falls on all of them alike.
    std::vector<std::vector<double>> startups(count);
    for (int run = 0; run < runs; ++run)
        for (int i = 0; i < count; ++i) {
            const double ms = one_startup(argv[5 + i * 3], argv[4 + i * 3], library);
            if (ms < 0) {
                fprintf(stderr, "window_bench: %s did not present a frame\n", names[i]);
                return 1;
            }
            startups[i].push_back(ms);
        }
    // The other figures from one more start of each.
    std::vector<Figures> figures;
    for (int i = 0; i < count; ++i) {
        figures.push_back(measure(argv[5 + i * 3], argv[4 + i * 3], library));
        if (!figures.back().ok) {
            fprintf(stderr, "window_bench: %s did not present a frame\n", names[i]);
            return 1;
        }
        std::sort(startups[i].begin(), startups[i].end());
        figures.back().startup_ms = startups[i][startups[i].size() / 2];
    }
    printf("%-42s", "window figure");
    for (const char* name : names) printf(" %10s", name);
    for (int i = 1; i < count; ++i) printf("  ratio/%-8s", names[i]);
    printf("\n");
    auto row = [&](const char* what, double Figures::*field, const char* format) {
        printf("%-42s", what);
        for (const Figures& f : figures) {
            char text[32];
            snprintf(text, sizeof text, format, f.*field);
            printf(" %10s", text);
        }
        // A baseline of zero (no CPU at all while minimised) has no ratio.
        for (int i = 1; i < count; ++i) {
            const double base = figures[i].*field;
            if (base > 0)
                printf("  %14.2f", ratio(figures[0].*field, base));
            else
                printf("  %14s", "-");
        }
        printf("\n");
    };
    row("start to first frame (ms, median)", &Figures::startup_ms, "%.1f");
    row("CPU use, untouched (% of a core)", &Figures::untouched_cpu_percent, "%.2f");
    row("frames per second, untouched", &Figures::untouched_fps, "%.1f");
    row("input to next frame (ms, median of 15)", &Figures::input_to_frame_ms, "%.1f");
    row("input to next frame (ms, slowest of 15)", &Figures::input_to_frame_max_ms, "%.1f");
    row("frames per second, pointer moving", &Figures::fps, "%.1f");
    row("CPU per frame (ms), pointer moving", &Figures::cpu_ms_per_frame, "%.2f");
    row("CPU use, pointer moving (% of a core)", &Figures::cpu_percent, "%.1f");
    row("peak memory (MiB)", &Figures::peak_mib, "%.1f");
    row("CPU use, minimised (% of a core)", &Figures::minimised_cpu_percent, "%.2f");
    row("frames per second, minimised", &Figures::minimised_fps, "%.2f");
    // The goals, where the named baselines were measured in this run.
    int bare = -1, full = -1;
    for (int i = 1; i < count; ++i) {
        if (strcmp(names[i], "bare") == 0) bare = i;
        if (strcmp(names[i], "full") == 0) full = i;
    }
    auto goal = [&](const char* what, double value, double limit) {
        printf("goal: %s at most %.2f: %.2f, %s\n", what, limit, value, value <= limit ? "met" : "not met");
    };
    if (bare > 0) {
        goal("start to first frame / bare window", ratio(figures[0].startup_ms, figures[bare].startup_ms), 1.10);
        goal("peak memory / bare window", ratio(figures[0].peak_mib, figures[bare].peak_mib), 1.14);
    }
    if (full > 0) goal("CPU per drawn frame / full window", ratio(figures[0].cpu_ms_per_frame, figures[full].cpu_ms_per_frame), 2.0);
    goal("CPU use untouched (% of a core)", figures[0].untouched_cpu_percent, 1.0);
    return 0;
}
