// Whole-process window figures of a program against baselines, side by side
// in one run, on the X display in DISPLAY (scripts/bench starts Xvfb and
// openbox): start to first presented frame (median of several starts), CPU
// use and frames while untouched, the time from an input (pointer motion) to
// the next presented frame, frames and CPU per frame while pointer input keeps
// coming, peak memory, and CPU use while the window is minimised. Frames are
// counted by the preloaded frame counter. Ratios are the first program's
// figure over each baseline's.
//
//   window_bench COUNTER_LIBRARY RUNS  NAME CWD PROGRAM  NAME CWD PROGRAM...

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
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

// Needs runs of at least 1, which main ensures; otherwise there would be no startup time to take
// the median of and no process for the later phases.
Figures measure(const char* program, const char* cwd, const char* counter_library, int runs) {
    Figures f;
    std::string counter_file = std::string(cwd) + "/.frame_counter";
    std::vector<double> startups;
    pid_t pid = 0;
    FrameCounter* counter = nullptr;
    for (int run = 0; run < runs; ++run) {
        if (counter) munmap(counter, sizeof *counter);
        counter = map_counter(counter_file.c_str());
        if (!counter) return f;
        // Taken before the fork, so that process creation and loading count towards the startup.
        uint64_t t0 = now_ns();
        pid = start(program, cwd, counter_library, counter_file.c_str());
        // Waits for the time and not for frames, because the library raises frames first and
        // stores the time a moment later.
        while (counter->first_frame_ns.load() == 0 && now_ns() - t0 < 60000000000ull) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return f;
            sleep_ms(1);
        }
        if (counter->first_frame_ns.load() == 0) {
            stop(pid);
            return f;
        }
        // Uses the child's own time stamp, so the 1 ms polling above adds nothing to the figure.
        startups.push_back(static_cast<double>(counter->first_frame_ns.load() - t0) / 1e6);
        // The last process is left running; everything below measures it.
        if (run + 1 < runs) stop(pid);
    }
    std::sort(startups.begin(), startups.end());
    // With an even number of starts this is the upper of the two middle values: index 2 of 4.
    f.startup_ms = startups[startups.size() / 2];

    Display* d = XOpenDisplay(nullptr);
    Window w = d ? window_of(d, DefaultRootWindow(d), static_cast<unsigned long>(pid),
                             XInternAtom(d, "_NET_WM_PID", False))
                 : 0;
    // The pointer moves between two points of the window, where nothing
    // reacts to it (the launcher's banner).
    const auto move_pointer = [&](int i) {
        if (!d) return;
        // Coordinates are relative to the root window. Even i gives x 100 and odd i 140, so
        // successive numbers really move the pointer; a warp to the same spot would cause no
        // motion.
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 100 + (i & 1) * 40, 300);
        // Without the flush the request could wait in Xlib's buffer, and the measured delay would
        // include that wait.
        XFlush(d);
    };
    move_pointer(0);

    // Untouched: after two seconds of settling, five seconds measured.
    sleep_ms(2000);
    uint64_t t1 = now_ns();
    uint64_t frames1 = counter->frames.load();
    double cpu1 = cpu_seconds(pid);
    sleep_ms(5000);
    // Divides by the time that really passed, as a sleep can overrun. 0.1 s of CPU over 5.0 s
    // gives 2 %.
    double seconds = static_cast<double>(now_ns() - t1) / 1e9;
    f.untouched_fps = static_cast<double>(counter->frames.load() - frames1) / seconds;
    f.untouched_cpu_percent = (cpu_seconds(pid) - cpu1) * 100.0 / seconds;

    // One input after a rest, then the wait for the next presented frame.
    std::vector<double> latencies;
    for (int i = 0; i < 15 && d; ++i) {
        // The rest lets frames caused by the previous move run out, so that the next one counted
        // answers this move.
        sleep_ms(400);
        // Read before the pointer moves, so even a frame presented at once is noticed.
        const uint64_t before = counter->frames.load();
        const uint64_t t0 = now_ns();
        move_pointer(i + 1);
        // Gives up after 2 seconds. The wait is still recorded, so an input without a frame shows
        // as about 2000 ms in the slowest figure.
        while (counter->frames.load() == before && now_ns() - t0 < 2000000000ull) {
            // Polls every 0.1 ms, finer than sleep_ms can, because this interval limits the
            // precision of the latency.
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
    // 1.5 s of CPU over 300 frames is 5 ms per frame; without frames the figure is 0.
    f.cpu_ms_per_frame = frames > 0 ? cpu * 1000.0 / frames : 0;
    f.cpu_percent = cpu * 100.0 / seconds;

    // Minimised through the window manager, as a player would.
    if (w) {
        XIconifyWindow(d, w, DefaultScreen(d));
        XFlush(d);
        // XIconifyWindow only sends a request to the window manager; this second gives it time to
        // act before counting starts.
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
    // Must come before stop, as the process's /proc entry goes away with it. The peak covers all
    // the phases above, but only of the last start.
    f.peak_mib = static_cast<double>(peak_kib(pid)) / 1024.0;
    stop(pid);
    munmap(counter, sizeof *counter);
    unlink(counter_file.c_str());
    f.ok = true;
    return f;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
    // Two programs are the least, 3 + 2 * 3 = 9 arguments, since a ratio needs a baseline. Further
    // ones come in threes: 12 means three programs.
    if (argc < 9 || (argc - 3) % 3 != 0) {
        fprintf(stderr, "usage: %s COUNTER_LIBRARY RUNS NAME CWD PROGRAM NAME CWD PROGRAM...\n",
                argv[0]);
        return 2;
    }
    const char* library = argv[1];
    int runs = std::max(1, atoi(argv[2]));
    const int count = (argc - 3) / 3;
    std::vector<const char*> names;
    std::vector<Figures> figures;
    for (int i = 0; i < count; ++i) {
        const char* name = argv[3 + i * 3];
        figures.push_back(measure(argv[5 + i * 3], argv[4 + i * 3], library, runs));
        names.push_back(name);
        if (!figures.back().ok) {
            fprintf(stderr, "window_bench: %s did not present a frame\n", name);
            return 1;
        }
    }
    printf("%-42s", "window figure");
    for (const char* name : names) printf(" %10s", name);
    for (int i = 1; i < count; ++i) printf("  ratio/%-8s", names[i]);
    printf("\n");
    // Prints one line of the table; the pointer to member picks the figure, so the same code
    // serves every row.
    auto row = [&](const char* what, double Figures::*field, const char* format) {
        printf("%-42s", what);
        for (const Figures& f : figures) {
            char text[32];
            snprintf(text, sizeof text, format, f.*field);
            printf(" %10s", text);
        }
        // A baseline of zero (no CPU at all while minimised) has no ratio.
        for (int i = 1; i < count; ++i) {
            // The first program is divided by the baseline: 30 against 60 prints 0.50. The -1 of a
            // window that was not found also gets a dash here.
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
    return 0;
}
