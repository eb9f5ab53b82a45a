#pragma once
// A private X server for the launcher's end-to-end tests (the runner's Xvfb
// and openbox, at the size asked for), the real program started on it, real
// input through xdotool, and the screen read back pixel by pixel.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/runner/runner_test_support.h"

struct Rgb {
    int r, g, b;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top down
    Rgb at(int x, int y) const;
    bool write_png(const std::string& path) const;
};

struct WindowBox {
    int x, y, width, height;
};

class XSession {
public:
    ~XSession() { stop(); }
    // Starts Xvfb (width x height x 24) and openbox; false if either fails.
    bool start(int width, int height);
    void stop();
    const std::string& display_name() const { return display_name_; }

    // Runs xdotool with these arguments on this display; true when it exits 0.
    bool xdotool(const std::vector<std::string>& args);
    // A round trip to the X server: it has written out to its clients every
    // event it had for them from requests made before this one.
    void sync();

    // Top-level client window with exactly this title, 0 when none.
    Window find_window(const std::string& title);
    bool wait_for_window(const std::string& title, Window* window, int timeout_ms);
    // The same, then until it has the keyboard, which it is given when the
    // window manager has not given it within 5 s.
    bool wait_for_focused_window(const std::string& title, Window* window, int timeout_ms);
    // Runs run here while another thread waits for the window titled title
    // to have the keyboard and then, for up to timeout_ms, for shown(), and
    // presses key once. True when the window showed as asked and the press
    // was sent; the key is pressed even when shown() never held, so that a
    // launcher that is up still ends.
    bool press_once_shown(const std::string& title, const char* key, const std::function<bool()>& shown,
                          int timeout_ms, const std::function<void()>& run);
    bool window_gone(const std::string& title) { return find_window(title) == 0; }
    // Whether this very window was destroyed, from its DestroyNotify (watch
    // first): the next box may bear the same title, and the X server hands a
    // new client the id range of one that left, so neither tells them apart.
    void watch(Window window);
    bool destroyed(Window window);
    WindowBox geometry(Window window);
    bool fullscreen(Window window);
    bool has_focus(Window window);
    // Asks the window manager to close the window, as its close button does.
    void request_close(Window window);

    Screenshot grab();

private:
    XServer server_;
    Display* connection_ = nullptr;
    std::string display_name_;
    std::vector<Window> destroyed_;
};

// A program started with extra environment variables, output to files.
class Program {
public:
    ~Program() { kill_now(); }
    bool start(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env,
               const std::string& output_file);
    // Waits up to timeout_ms; true with the exit code when it ended by itself.
    bool wait_exit(int timeout_ms, int* exit_code);
    bool running();
    void stop_process();
    void continue_process();
    void kill_now();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// Arguments of a running child of parent whose program is name; empty if none.
std::vector<std::string> child_command_line(pid_t parent, const std::string& name);

inline void pause_ms(int milliseconds) { pause_for_ms(milliseconds); }

// assets/fonts in the working folder, where the program finds its fonts:
// links to LatoLatin-Bold.ttf and LatoLatin-Regular.ttf in folder.
void link_launcher_fonts(const std::string& folder);

// A program whose presented frames frames() counts rests: it has drawn none
// for kRestMs. The frames that settle an event follow one another without a
// pause, however slow each is. Waits up to timeout_ms for that, or until
// frames() reaches enough.
constexpr int kRestMs = 500;
bool wait_for_rest(const std::function<uint64_t()>& frames, int timeout_ms,
                   uint64_t enough = UINT64_MAX);
