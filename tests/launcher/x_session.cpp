/*
 * Drives windows on an X server the way a user at the desk would, and reads back what they show.
 * XSession starts the server and opens one Xlib connection, over which titles, focus, geometry,
 * state and pixels are read; key presses go out through xdotool, run as a child process. Program
 * runs a separate process and holds its pid until that process is reaped. Both start their
 * children through spawn. XSession::start must succeed before its other calls use the connection,
 * and stop ends their use.
 */
#include "tests/launcher/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }


// Entries in extra win over inherited ones. The "=" is part of the comparison, so DISPLAY replaces
// "DISPLAY=:0" but leaves a longer name such as "DISPLAY_X=1" alone.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& kv : extra)
            if (entry.compare(0, kv.first.size() + 1, kv.first + "=") == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& kv : extra) env.push_back(kv.first + "=" + kv.second);
    return env;
}

// fork and exec rather than posix_spawn, so that every helper (xdotool, the
// program) can be told to die with the test process however that ends,
// instead of outliving a test killed from outside.
pid_t spawn(const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& extra,
            const std::string& output_file) {
    // The argument and environment arrays are built before the fork: press_once_shown forks on one
    // thread while another runs, and a lock such as malloc's, held by that other thread, would
    // stay locked for good in the child. The char pointers borrow from args and env, which must
    // outlive them and not be resized.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = environment_with(extra);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* out = output_file.empty() ? "/dev/null" : output_file.c_str();

    const pid_t parent = getpid();
    pid_t pid = fork();
    // 0 stands for "not started", the same value Program keeps when it has no process. A failed
    // exec does not show here; it appears later as exit code 127.
    if (pid < 0) return 0;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child checks that it has not already been handed to another parent.
        if (getppid() != parent) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        // Append mode lets several runs share one output file without wiping what came before.
        // Standard output and standard error share this one descriptor, so their writes land in
        // the order they were made.
        int output = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || output < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// The UTF-8 title set under _NET_WM_NAME is preferred; the older WM_NAME is read only when the
// first is missing, empty or of another type. A window with neither, or one already gone, gives an
// empty string.
std::string window_title(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"),
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The window manager maintains this list on the root window, so a window appears here only once it
// is managed, and without a window manager the result is empty.
std::vector<Window> client_list(Display* d) {
    std::vector<Window> out;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom(d, "_NET_CLIENT_LIST"), 0, 4096, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib returns 32-bit properties as an array of long, whatever the size of long, which is
        // why the data can be read as Window values directly.
        const Window* windows = reinterpret_cast<const Window*>(data);
        out.assign(windows, windows + count);
        XFree(data);
    }
    return out;
}

}  // namespace


// ---- Screenshot ---------------------------------------------------------------

Rgb Screenshot::at(int x, int y) const {
    // -1 can't be mistaken for a pixel, whose channels run from 0 to 255.
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{-1, -1, -1};
    // Rows are packed with no padding, three bytes a pixel: at width 1280, the pixel (2, 1) starts
    // at byte (1280 + 2) * 3 = 3846.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

bool Screenshot::write_png(const std::string& path) const {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // also ends in the cleanup below. file, png and info are not changed after this point, so they
    // still hold their values after the jump.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
    return fclose(file) == 0;
}

// ---- XSession -------------------------------------------------------------------

bool XSession::start(int width, int height) {
    // The screen is asked for as, say, "1280x720x24"; the 24-bit depth is what grab's shifts count
    // on.
    if (!server_.start(true, std::to_string(width) + "x" + std::to_string(height) + "x24")) return false;
    display_name_ = server_.display();
    // The program's windows come and go while the test looks at them; an error
    // about one that has just vanished must not end the test process.
    XSetErrorHandler(ignore_x_errors);
    connection_ = XOpenDisplay(display_name_.c_str());
    return connection_ != nullptr;
}

// The connection is closed while the server still runs: Xlib treats a lost server as fatal and
// ends the process. Clearing the pointer lets stop be called again, or after a start that failed.
void XSession::stop() {
    if (connection_ != nullptr) {
        XCloseDisplay(connection_);
        connection_ = nullptr;
    }
    server_.stop();
}

bool XSession::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = spawn(all, {{"DISPLAY", display_name_}}, "");
    if (pid == 0) return false;
    // Killed past the bound: windowactivate --sync waits for as long as the
    // window manager does not activate the window.
    const int status = wait_program(pid, 30000);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns once the server has handled everything sent so far. Events stay queued, so a
// DestroyNotify is still there for destroyed to find.
void XSession::sync() {
    XSync(connection_, False);
}

// The title must match exactly; of several equal titles, the first in the window manager's list is
// taken. 0 means none, as no window has that id.
Window XSession::find_window(const std::string& title) {
    for (Window w : client_list(connection_))
        if (window_title(connection_, w) == title) return w;
    return 0;
}

void XSession::watch(Window window) {
    // A destroyed window's id may come back: only what follows counts.
    destroyed(window);
    destroyed_.erase(std::remove(destroyed_.begin(), destroyed_.end(), window), destroyed_.end());
    XSelectInput(connection_, window, StructureNotifyMask);
    // The round trip puts the selection in force before returning, so a destruction after watch is
    // sure to be reported.
    XSync(connection_, False);
}

// Drains the event queue without blocking, since XNextEvent is called only while XPending reports
// something. Destructions of other watched windows are remembered too, so asking about one does
// not lose the news of another; other kinds of event are dropped.
bool XSession::destroyed(Window window) {
    while (XPending(connection_) > 0) {
        XEvent event;
        XNextEvent(connection_, &event);
        if (event.type == DestroyNotify) destroyed_.push_back(event.xdestroywindow.window);
    }
    return std::find(destroyed_.begin(), destroyed_.end(), window) != destroyed_.end();
}

bool XSession::wait_for_window(const std::string& title, Window* window, int timeout_ms) {
    return wait_until(
        [&] {
            *window = find_window(title);
            return *window != 0;
        },
        timeout_ms);
}

// The window manager gets five seconds to give focus by itself before xdotool asks for it.
// timeout_ms bounds the first and last waits separately, so the whole call can take longer than
// that.
bool XSession::wait_for_focused_window(const std::string& title, Window* window, int timeout_ms) {
    if (!wait_for_window(title, window, timeout_ms)) return false;
    if (wait_until([&] { return has_focus(*window); }, 5000)) return true;
    xdotool({"windowactivate", "--sync", std::to_string(*window)});
    return wait_until([&] { return has_focus(*window); }, timeout_ms);
}

// run stays on the calling thread and blocks there while a second thread waits for the window and
// presses the key that should end it.
bool XSession::press_once_shown(const std::string& title, const char* key, const std::function<bool()>& shown,
                                int timeout_ms, const std::function<void()>& run) {
    bool ok = false;
    std::thread player([&] {
        Window window = 0;
        if (!wait_for_focused_window(title, &window, 30000)) return;
        const bool seen = wait_until([&] { return shown() && has_focus(window); }, timeout_ms);
        // The key is sent even when shown never came true, so that run can still return; the
        // result is then false.
        ok = xdotool({"key", key}) && seen;
    });
    run();
    // The thread uses this function's locals by reference, so it must finish before the return; ok
    // is read only after that.
    player.join();
    return ok;
}

WindowBox XSession::geometry(Window window) {
    XWindowAttributes a;
    WindowBox box{0, 0, 0, 0};
    if (!XGetWindowAttributes(connection_, window, &a)) return box;
    Window child;
    // The attributes give a position relative to the parent, which may be the window manager's
    // frame, so the window's own corner is translated to root coordinates instead.
    XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &box.x, &box.y,
                          &child);
    box.width = a.width;
    box.height = a.height;
    return box;
}

bool XSession::fullscreen(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(connection_, window, atom(connection_, "_NET_WM_STATE"), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] == atom(connection_, "_NET_WM_STATE_FULLSCREEN")) found = true;
        XFree(data);
    }
    return found;
}

// Climbs from the focused window towards the root until it meets the window asked about. A window
// that vanishes on the way makes XQueryTree fail, which counts as no focus.
bool XSession::has_focus(Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection_, &focus, &revert);
    // Toolkits may focus a child of their top-level window (GTK's focus proxy).
    while (focus != 0 && focus != PointerRoot) {
        if (focus == window) return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(connection_, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        // When the root itself has the focus, its parent is 0, and the loop ends here.
        focus = parent;
    }
    return false;
}

// Asks the window manager to close the window, so the program goes through its normal close
// handling rather than being cut off. The message goes to the root window, with the event masks a
// window manager listens on.
void XSession::request_close(Window window) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(connection_, "_NET_CLOSE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar: a direct user request
    XSendEvent(connection_, DefaultRootWindow(connection_), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(connection_);
}

// Copies the whole root window, so the picture holds whatever is visible on the screen,
// overlapping windows included.
Screenshot XSession::grab() {
    Screenshot shot;
    Window root = DefaultRootWindow(connection_);
    XWindowAttributes a;
    XGetWindowAttributes(connection_, root, &a);
    XImage* image = XGetImage(connection_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = a.width;
    shot.height = a.height;
    shot.rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * a.width + x) * 3];
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: pixel 0x285AA0 becomes
            // 40, 90, 160.
            p[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
            p[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
            p[2] = static_cast<uint8_t>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    return shot;
}

// Finds a direct child of parent whose first argument is exactly name, as it was typed at the
// start; a full path does not match a bare name. Empty when there is none.
std::vector<std::string> child_command_line(pid_t parent, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)),
                         std::istreambuf_iterator<char>());
        // The program name in stat sits in parentheses and may itself hold spaces or ")", so
        // fields are counted from the last one: "12 (a) b) S 77" leaves " S 77", state then
        // parent. A process that ended meanwhile reads as empty and is skipped.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != parent) continue;
        std::ifstream cmdline_file(entry.path() / "cmdline");
        std::string cmdline((std::istreambuf_iterator<char>(cmdline_file)),
                            std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        while (start < cmdline.size()) {
            // Each argument ends in a zero byte: "a\0bc\0" is cut at 1 and 4, and start = 5 ends
            // the loop. Empty arguments are kept.
            size_t end = cmdline.find('\0', start);
            if (end == std::string::npos) end = cmdline.size();
            args.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        if (!args.empty() && args[0] == name) return args;
    }
    return {};
}

// ---- Program ----------------------------------------------------------------------

bool Program::start(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env,
                    const std::string& output_file) {
    pid_ = spawn(args, env, output_file);
    return pid_ != 0;
}

// False both on a timeout and when a signal ended the process; exit_code is written only for a
// normal exit. After a timeout the pid is kept, so kill_now still works.
bool Program::wait_exit(int timeout_ms, int* exit_code) {
    if (pid_ <= 0) return false;
    int status = 0;
    const bool ended =
        wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
    if (!ended) return false;
    // The process is reaped and its pid may be given to another, so no later signal may go to it.
    pid_ = 0;
    if (!WIFEXITED(status)) return false;
    *exit_code = WEXITSTATUS(status);
    return true;
}

bool Program::running() {
    return pid_ > 0 && kill(pid_, 0) == 0;
}

void Program::stop_process() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void Program::continue_process() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

// SIGKILL also ends a process held by stop_process, so the blocking wait that reaps it needs no
// continue_process first.
void Program::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
}

// ---- Files -------------------------------------------------------------------------

void link_launcher_fonts(const std::string& folder) {
    namespace fs = std::filesystem;
    // The links go under the working directory. A relative folder would be resolved from
    // assets/fonts, not from here, and create_symlink throws if a link already exists.
    fs::create_directories("assets/fonts");
    for (const char* name : {"LatoLatin-Bold.ttf", "LatoLatin-Regular.ttf"})
        fs::create_symlink(folder + "/" + name, std::string("assets/fonts/") + name);
}

// ---- Frames ------------------------------------------------------------------------

bool wait_for_rest(const std::function<uint64_t()>& frames, int timeout_ms, uint64_t enough) {
    // The rest is timed from this call, so even a counter that never moves takes kRestMs to count
    // as at rest. Each change restarts the clock; reaching enough frames ends the wait at once,
    // for a picture that keeps moving.
    uint64_t seen = frames();
    auto changed = std::chrono::steady_clock::now();
    return wait_until(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            const uint64_t count = frames();
            if (count >= enough) return true;
            if (count != seen) {
                seen = count;
                changed = now;
            }
            return now - changed >= std::chrono::milliseconds(kRestMs);
        },
        timeout_ms);
}
