// Start to first drawn frame of two builds of the launcher, side by side on the
// X display in DISPLAY: the time from the start of the process until the
// banner's gradient shows on the screen, read back from the X server. Unlike
// window_bench it needs no preloaded frame counter, so it also times a program
// with SDL linked in. Starts alternate between the two programs, so a change in
// the machine's load falls on both; each figure is the median.
//
//   first_frame_bench RUNS  NAME CWD PROGRAM  NAME CWD PROGRAM

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

uint64_t now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

void sleep_ms(int ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

// The banner's gradient starts at (10, 20, 38) in its upper left corner.
bool banner_drawn(Display* d) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), 12, 12, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return abs(r - 10) <= 4 && abs(g - 20) <= 4 && abs(b - 38) <= 4;
}

pid_t start(const char* program, const char* cwd) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(cwd) != 0) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        sleep_ms(50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds until the first frame shows; negative when none within a minute.
double time_one_start(Display* d, const char* program, const char* cwd) {
    for (int i = 0; i < 200 && banner_drawn(d); ++i) sleep_ms(10);
    const uint64_t t0 = now_ns();
    const pid_t pid = start(program, cwd);
    double ms = -1;
    while (now_ns() - t0 < 60000000000ull) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        if (banner_drawn(d)) {
            ms = static_cast<double>(now_ns() - t0) / 1e6;
            break;
        }
        sleep_ms(1);
    }
    stop(pid);
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        fprintf(stderr, "usage: %s RUNS NAME CWD PROGRAM NAME CWD PROGRAM\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, atoi(argv[1]));
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        fprintf(stderr, "first_frame_bench: no X display\n");
        return 1;
    }
    std::vector<double> times[2];
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            const double ms = time_one_start(d, argv[4 + i * 3], argv[3 + i * 3]);
            if (ms < 0) {
                fprintf(stderr, "first_frame_bench: %s drew no frame\n", argv[2 + i * 3]);
                return 1;
            }
            times[i].push_back(ms);
        }
    }
    XCloseDisplay(d);
    const double a = median(times[0]), b = median(times[1]);
    printf("%-42s %12s %12s  ratio\n", "start to first drawn frame (ms, median)", argv[2], argv[5]);
    printf("%-42s %12.1f %12.1f  %5.2f\n", "", a, b, b > 0 ? a / b : 0);
    printf("goal: %s / %s at most 1.10: %.2f, %s\n", argv[2], argv[5], b > 0 ? a / b : 0,
           b > 0 && a / b <= 1.10 ? "met" : "not met");
    return 0;
}
