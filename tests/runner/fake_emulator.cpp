// Stand-in for PCSX2 in the runner's tests: a real program the runner starts,
// which shows real X11 windows and tells the test what it saw.
//
// Told through the environment:
//   FAKE_EMULATOR_RECORD       file it writes: "pid=", "cwd=", "argc=" and one
//                              "arg=" line per argument at start; at the end
//                              "title=" (its window's final title, read back
//                              from the X server), "renames=" (title changes
//                              made by others), "decoy_title="; on the way
//                              "mapped=" once its window is shown and
//                              "renamed_to=" with the first title others gave it.
//   FAKE_EMULATOR_WINDOW_MS    show a visible titled window after this many ms
//   FAKE_EMULATOR_TITLE        that window's title (default "PCSX2 Nightly")
//   FAKE_EMULATOR_DECOY        "unmapped" or "untitled": a window of that kind
//                              shown at once, before the real one
//   FAKE_EMULATOR_TITLE_AFTER_RENAME  once renamed, set this title itself
//   FAKE_EMULATOR_RETITLE_MS   comma-separated pauses (ms): each time others
//                              have renamed its window, it waits the next one
//                              and sets its own title again, as PCSX2 does on
//                              start, pause and resume; each is recorded as
//                              "own_title=", and the time until others renamed
//                              it after that as "restored_ms="
//   FAKE_EMULATOR_RECREATE_MS  this long after others first renamed its
//                              window, destroy it and show a new one with its
//                              own title ("recreated=" with the new window's id)
//   FAKE_EMULATOR_PID          the process id its windows carry (default its
//                              own), as inside a sandbox
//   FAKE_EMULATOR_CLASS        both names of WM_CLASS on its windows
//   FAKE_EMULATOR_LINGER_MS    once renamed, with nothing of its own left for
//                              others to undo (no own title, no new window to
//                              come), exit after this many more ms
//   FAKE_EMULATOR_LIFETIME_MS  exit after this many ms at the latest (default 0)
//   FAKE_EMULATOR_EXIT_CODE    exit status (default 0)
//   FAKE_EMULATOR_SIGNAL       end by this signal instead of exiting

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long env_number(const char* name, long fallback) {
    const char* text = getenv(name);
    if (!text || !text[0]) return fallback;
    return strtol(text, nullptr, 10);
}

const char* env_text(const char* name, const char* fallback) {
    const char* text = getenv(name);
    return text ? text : fallback;
}

long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void append_record(const std::string& text) {
    const char* path = getenv("FAKE_EMULATOR_RECORD");
    if (!path || !path[0]) return;
    FILE* file = fopen(path, "a");
    if (!file) return;
    fputs(text.c_str(), file);
    fclose(file);
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

Window make_window(Display* d, const char* title) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 320, 240, 0, 0, 0);
    unsigned long pid = static_cast<unsigned long>(env_number("FAKE_EMULATOR_PID", getpid()));
    XChangeProperty(d, w, atom(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    const char* window_class = env_text("FAKE_EMULATOR_CLASS", "");
    if (window_class[0]) {
        std::string names = std::string(window_class) + '\0' + window_class + '\0';
        XChangeProperty(d, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.data()), static_cast<int>(names.size()));
    }
    if (title && title[0]) {
        XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), static_cast<int>(strlen(title)));
        XStoreName(d, w, title);
    }
    return w;
}

std::string window_title(Display* d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

void set_title(Display* d, Window w, const char* title) {
    XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(strlen(title)));
    XStoreName(d, w, title);
    XFlush(d);
}

// Waits for X events until the deadline (or forever with -1 ms left).
void wait_events(Display* d, long until_ms) {
    if (XPending(d) > 0) return;
    long left = until_ms - now_ms();
    if (left <= 0) return;
    struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
}

// "1500,3000" as {1500, 3000}.
std::vector<long> env_numbers(const char* name) {
    std::vector<long> values;
    const char* text = getenv(name);
    while (text && *text) {
        char* end = nullptr;
        values.push_back(strtol(text, &end, 10));
        if (end == text) break;
        text = *end == ',' ? end + 1 : end;
    }
    return values;
}

void sleep_until(long until_ms) {
    for (long left = until_ms - now_ms(); left > 0; left = until_ms - now_ms()) {
        struct timespec t = {left / 1000, (left % 1000) * 1000000L};
        nanosleep(&t, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long start = now_ms();
    std::string record = "pid=" + std::to_string(getpid()) + "\n";
    char cwd[4096];
    record += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    record += "argc=" + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) record += std::string("arg=") + argv[i] + "\n";
    append_record(record);

    long deadline = start + env_number("FAKE_EMULATOR_LIFETIME_MS", 0);
    long window_ms = env_number("FAKE_EMULATOR_WINDOW_MS", -1);
    const char* decoy = env_text("FAKE_EMULATOR_DECOY", "");
    Display* d = (window_ms >= 0 || decoy[0]) ? XOpenDisplay(nullptr) : nullptr;

    if (!d) {
        sleep_until(deadline);
    } else {
        Atom net_wm_name = atom(d, "_NET_WM_NAME");
        Window decoy_window = 0;
        if (strcmp(decoy, "unmapped") == 0) {
            decoy_window = make_window(d, "PCSX2 hidden");
        } else if (strcmp(decoy, "untitled") == 0) {
            decoy_window = make_window(d, nullptr);
            XMapWindow(d, decoy_window);
        }
        XSync(d, False);

        const char* own_title = env_text("FAKE_EMULATOR_TITLE", "PCSX2 Nightly");
        const char* later_title = env_text("FAKE_EMULATOR_TITLE_AFTER_RENAME", "");
        long linger = env_number("FAKE_EMULATOR_LINGER_MS", -1);
        const std::vector<long> retitles = env_numbers("FAKE_EMULATOR_RETITLE_MS");
        const long recreate_ms = env_number("FAKE_EMULATOR_RECREATE_MS", -1);
        // What it does of its own follows what others do to its window, never
        // a time of its own: a slow rename on a loaded machine changes no count.
        size_t next_retitle = 0;
        long retitle_at = -1;   // its next own title, once others renamed it
        long recreate_at = -1;  // its new window, once others first renamed it
        Window main_window = 0;
        long own_title_at = -1;  // waiting for others to rename it since then
        int renames = 0;
        int own_changes_pending = 0;
        auto show_main_window = [&] {
            main_window = make_window(d, own_title);
            // Property changes from here on are someone else's, unless we
            // make them ourselves below.
            XSelectInput(d, main_window, PropertyChangeMask);
            XMapWindow(d, main_window);
            XSync(d, False);
        };
        for (;;) {
            long now = now_ms();
            if (now >= deadline) break;
            if (!main_window && window_ms >= 0 && now - start >= window_ms) {
                show_main_window();
                append_record("mapped=" + std::to_string(main_window) + "\n");
            }
            if (retitle_at >= 0 && now >= retitle_at) {
                set_title(d, main_window, own_title);
                ++own_changes_pending;
                ++next_retitle;
                retitle_at = -1;
                own_title_at = now_ms();
                append_record(std::string("own_title=") + own_title + "\n");
            }
            if (recreate_at >= 0 && now >= recreate_at) {
                XDestroyWindow(d, main_window);
                show_main_window();
                recreate_at = -1;
                own_title_at = now_ms();
                append_record("recreated=" + std::to_string(main_window) + "\n");
            }
            long until = deadline;
            if (!main_window && window_ms >= 0 && start + window_ms < until) until = start + window_ms;
            if (retitle_at >= 0 && retitle_at < until) until = retitle_at;
            if (recreate_at >= 0 && recreate_at < until) until = recreate_at;
            wait_events(d, until);
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                if (event.type != PropertyNotify || event.xproperty.window != main_window ||
                    event.xproperty.atom != net_wm_name || event.xproperty.state != PropertyNewValue)
                    continue;
                if (own_changes_pending > 0) {
                    --own_changes_pending;
                    continue;
                }
                ++renames;
                if (own_title_at >= 0) {
                    append_record("restored_ms=" + std::to_string(now_ms() - own_title_at) + "\n");
                    own_title_at = -1;
                }
                if (renames == 1) {
                    append_record("renamed_to=" + window_title(d, main_window) + "\n");
                    if (later_title[0]) {
                        set_title(d, main_window, later_title);
                        ++own_changes_pending;
                        own_title_at = now_ms();
                    }
                    if (recreate_ms >= 0) recreate_at = now_ms() + recreate_ms;
                }
                if (own_title_at >= 0) continue;  // its own title still to be undone
                if (next_retitle < retitles.size()) {
                    retitle_at = now_ms() + retitles[next_retitle];
                } else if (recreate_at < 0 && linger >= 0 && now_ms() + linger < deadline) {
                    deadline = now_ms() + linger;
                }
            }
        }
        XSync(d, False);
        // Drain what is still queued so a late rename is counted too.
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == PropertyNotify && event.xproperty.window == main_window &&
                event.xproperty.atom == net_wm_name && event.xproperty.state == PropertyNewValue) {
                if (own_changes_pending > 0)
                    --own_changes_pending;
                else
                    ++renames;
            }
        }
        std::string end;
        end += "title=" + (main_window ? window_title(d, main_window) : std::string()) + "\n";
        end += "renames=" + std::to_string(renames) + "\n";
        end += "decoy_title=" + (decoy_window ? window_title(d, decoy_window) : std::string()) + "\n";
        append_record(end);
        XCloseDisplay(d);
    }

    long sig = env_number("FAKE_EMULATOR_SIGNAL", 0);
    if (sig > 0) {
        signal(static_cast<int>(sig), SIG_DFL);
        raise(static_cast<int>(sig));
    }
    return static_cast<int>(env_number("FAKE_EMULATOR_EXIT_CODE", 0));
}
