// Host layer for Linux desktops and handhelds: POSIX, SDL's message box, zenity
// or kdialog for the file dialog, and Xlib for the windows of other processes.

#include "app/host.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Handed to both spawn calls so that children inherit this process's environment.
extern char** environ;

namespace {

// Null means the real dialogs. Each function in it is tested on its own, so a double may replace
// one dialog and leave the other real.
const HostDialogDouble* g_dialog_double = nullptr;

// All or nothing: a text that does not fit leaves out untouched, since a cut path would name
// another file. The terminator needs a byte too, so cap 4 takes "abc" but refuses "abcd".
bool fits_copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return false;
    size_t len = strlen(text);
    if (len >= cap) return false;
    memcpy(out, text, len + 1);
    return true;
}

// For texts where a shortened result is still useful, such as titles; cap counts bytes with the
// terminator, and null text gives an empty string.
void cut_copy(char* out, size_t cap, const char* text) {
    if (!out || cap == 0) return;
    snprintf(out, cap, "%s", text ? text : "");
}

bool is_executable_file(const std::string& path) {
    // Folders carry the execute bit too, hence the test for a regular file; stat follows symbolic
    // links.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Runs a program without a shell and collects what it prints. Returns false when
// it could not be started; *status gets its exit status otherwise.
bool run_and_capture(const std::vector<std::string>& args, std::string* output, int* status) {
    // These pointers borrow the strings in args, which must stay unchanged until the spawn
    // returns. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes on its
    // standard output does not carry the flag, so that one survives.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    // Searches PATH for a bare name and returns the error number itself instead of setting errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go before the reading starts, or the loop below would wait
    // forever for an end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char chunk[4096];
    // Read to the end before waiting: a child that prints more than the pipe holds would block,
    // and so would we if we waited for it first.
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
    // Borrows the common wait, so a child killed by a signal shows up as 128 plus the signal
    // number, not as success.
    HostProcess child = {static_cast<uint32_t>(pid), 0, 0};
    *status = static_cast<int>(host_wait_process(&child));
    return true;
}

std::string upper_ascii(const std::string& text) {
    std::string out = text;
    // toupper is undefined for negative values, which plain char gives for UTF-8 bytes, hence the
    // cast.
    for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// Linux names are case-sensitive, so each pattern is offered in upper case too;
// "*.*" means every file.
std::vector<std::string> filter_patterns(const char* patterns) {
    std::vector<std::string> out;
    std::string all = patterns ? patterns : "";
    size_t start = 0;
    // The comparison includes the end so that the piece after the last semicolon is taken; start
    // then moves past the size and the loop stops. "*.iso;*.bin" gives "*.iso", "*.ISO", "*.bin"
    // and "*.BIN".
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string p = all.substr(start, end - start);
        // Taken literally here, "*.*" would miss names without a dot.
        if (p == "*.*") p = "*";
        if (!p.empty()) {
            out.push_back(p);
            std::string up = upper_ascii(p);
            // A pattern without lower-case letters, such as "*", is not offered twice.
            if (up != p) out.push_back(up);
        }
        start = end + 1;
    }
    return out;
}

// The helpers print the path followed by a line end, which must go before the path is used. An
// empty answer counts as no choice and leaves out untouched.
bool take_dialog_answer(const std::string& output, char* out, size_t cap) {
    std::string path = output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || !out || cap == 0) return false;
    cut_copy(out, cap, path.c_str());
    return true;
}

// *started tells the caller whether zenity ran at all, so that a cancelled dialog is not taken for
// a missing program.
bool zenity_dialog(const HostFileDialog& dialog, char* out, size_t cap, bool* started) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    args.push_back(std::string("--title=") + (dialog.title ? dialog.title : ""));
    for (int i = 0; i < dialog.filter_count; ++i) {
        // Builds zenity's form, label first: "Disc | *.iso *.ISO".
        std::string f = std::string("--file-filter=") + (dialog.filters[i].label ? dialog.filters[i].label : "") + " |";
        for (const std::string& p : filter_patterns(dialog.filters[i].patterns)) f += " " + p;
        args.push_back(f);
    }
    if (dialog.initial_name && dialog.initial_name[0]) args.push_back(std::string("--filename=") + dialog.initial_name);
    if (dialog.owner != 0) {
        args.push_back("--modal");
        // Ties the dialog to the launcher's window, whose X11 id is passed in decimal.
        args.push_back("--attach=" + std::to_string(dialog.owner));
    }
    std::string output;
    int status = 0;
    *started = run_and_capture(args, &output, &status);
    // A cancelled dialog exits with a non-zero status, so its output is not looked at.
    return *started && status == 0 && take_dialog_answer(output, out, cap);
}

// Same contract as zenity_dialog but without the started flag, since no further helper comes after
// this one.
bool kdialog_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    std::string filters;
    for (int i = 0; i < dialog.filter_count; ++i) {
        // kdialog wants one filter per line with the patterns before the label, the reverse of
        // zenity: "*.iso *.ISO|Disc".
        if (!filters.empty()) filters += "\n";
        std::string pats;
        for (const std::string& p : filter_patterns(dialog.filters[i].patterns)) pats += (pats.empty() ? "" : " ") + p;
        filters += pats + "|" + (dialog.filters[i].label ? dialog.filters[i].label : "");
    }
    std::vector<std::string> args = {"kdialog", "--title", dialog.title ? dialog.title : ""};
    if (dialog.owner != 0) {
        args.push_back("--attach");
        args.push_back(std::to_string(dialog.owner));
    }
    args.push_back("--getopenfilename");
    // The start place is positional and the filters follow it, so it cannot be left out; "."
    // stands in when there is no initial name.
    args.push_back(dialog.initial_name && dialog.initial_name[0] ? dialog.initial_name : ".");
    args.push_back(filters);
    std::string output;
    int status = 0;
    return run_and_capture(args, &output, &status) && status == 0 && take_dialog_answer(output, out, cap);
}

// WAYLAND_DISPLAY names a socket, absolute or under XDG_RUNTIME_DIR; a
// variable left over from another session names none, or one nobody listens on.
bool wayland_server_listening() {
    const char* name = getenv("WAYLAND_DISPLAY");
    // An empty variable is treated like an unset one, here and for the runtime folder.
    if (!name || !name[0]) return false;
    std::string socket_path = name;
    if (name[0] != '/') {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (!runtime || !runtime[0]) return false;
        socket_path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The terminator must fit as well, so a path exactly as long as sun_path already takes this
    // branch.
    if (socket_path.size() >= sizeof address.sun_path) {
        // Too long to connect to by name; a socket there is the best sign left.
        struct stat info;
        return stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }
    memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left behind by a dead server refuses the connection, which its mere presence
    // on disk would not reveal.
    bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listening;
}

// SDL's box reports success without a display when it falls back to a helper
// program that cannot show anything, so we look for a display ourselves.
bool display_available() {
    // Either kind of display will do; the X server is asked when no Wayland server answers.
    if (wayland_server_listening()) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// ---- X11 ----------------------------------------------------------------------

// Each thread talks to the X server over its own connection, opened on first
// use and closed when the thread ends, so no Display is ever shared.
struct ThreadDisplay {
    Display* display = nullptr;
    // Remembers a failed attempt too, so a thread without an X server does not try to connect
    // again at each call.
    bool tried = false;
    ~ThreadDisplay() {
        if (display) XCloseDisplay(display);
    }
};
thread_local ThreadDisplay t_display;

// Shared by all threads because Xlib keeps one error handler for the whole process, even though
// the connections are per thread.
XErrorHandler g_previous_handler = nullptr;

// Windows of other programs may vanish while we look at them; errors on our own
// connections are expected and ignored, others go to whoever handled them before.
int ignore_own_errors(Display* display, XErrorEvent* event) {
    if (display == t_display.display) return 0;
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

// The way to X for the window functions below. Returns null when there is no server, which they
// answer with false, 0, an empty title or no visits.
Display* thread_display() {
    if (!t_display.tried) {
        t_display.tried = true;
        t_display.display = XOpenDisplay(nullptr);
    }
    if (t_display.display) {
        // Someone (SDL) may have put its own handler in place since our last call.
        XErrorHandler previous = XSetErrorHandler(ignore_own_errors);
        // Storing our own handler as the previous one would make it call itself without end.
        if (previous != ignore_own_errors) g_previous_handler = previous;
    }
    return t_display.display;
}

// False asks the server to create the name if it is not known yet, so a property can be written
// before any other program has used it.
Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Reads a 32-bit-format property as a list of longs (Xlib's representation).
std::vector<unsigned long> long_property(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> values;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 65536 values are read.
    if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actual_type, &actual_format, &count, &after,
                           &data) == Success &&
        data && actual_format == 32) {
        // On 64-bit systems each value fills a whole 8-byte long although the property's format
        // says 32, so the data must not be read as uint32_t.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    // Xlib may hand back memory even when the format is not the one we want, so it is freed on
    // either path.
    if (data) XFree(data);
    return values;
}

}  // namespace

// ---- Time, files, folders ---------------------------------------------------

HostTime host_time_of_day() {
    time_t now = time(nullptr);
    struct tm local;
    // Midnight is the answer if the conversion to local time fails.
    HostTime t = {0, 0, 0};
    if (localtime_r(&now, &local)) {
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        t.second = local.tm_sec;
    }
    return t;
}

// Folders count as well as files. A symbolic link whose target is gone does not.
bool host_path_exists(const char* path) {
    struct stat st;
    return path && path[0] && stat(path, &st) == 0;
}

FILE* host_fopen(const char* path, const char* mode) { return path ? fopen(path, mode) : nullptr; }

bool host_seek64(FILE* file, int64_t offset, int whence) {
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t host_tell64(FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool host_truncate_file(FILE* file, int64_t size) {
    // Buffered writes must reach the file first; flushed after the cut, they could make it longer
    // again.
    fflush(file);
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool host_replace_file(const char* source, const char* target) {
    // The new content must be on disk before it takes the old name (as
    // MOVEFILE_WRITE_THROUGH does on Windows); otherwise a crash right after
    // the rename can leave an empty file where the old one was.
    int fd = open(source, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The replacement keeps the permissions the player gave the original.
    struct stat original;
    // The mask keeps the permission bits and drops the file type. With no target yet, the source
    // keeps its own mode.
    if (stat(target, &original) == 0) fchmod(fd, original.st_mode & 07777);
    bool synced = fsync(fd) == 0;
    close(fd);
    // If the sync fails, the old file stays in place. The rename swaps the name in one step but
    // works only within one file system, so source belongs beside target.
    return synced && rename(source, target) == 0;
}

bool host_remove_file(const char* path) { return remove(path) == 0; }

// Creates one level, so the parent must exist; a name already taken counts as done.
bool host_create_folder(const char* path) { return mkdir(path, 0755) == 0 || errno == EEXIST; }

// On Linux this is the configuration folder, not the player's documents: XDG_CONFIG_HOME if set,
// else .config under HOME, so "/home/user" gives "/home/user/.config".
bool host_documents_folder(char* out, size_t cap) {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0]) return fits_copy(out, cap, config);
    const char* home = getenv("HOME");
    if (!home || !home[0]) return false;
    std::string folder = std::string(home) + "/.config";
    return fits_copy(out, cap, folder.c_str());
}

char host_path_separator() { return '/'; }

// Needs no file at the path, since it works on the text and the working directory. From
// "/opt/game", "../disc/./a.iso" becomes "/opt/disc/a.iso".
bool host_full_path(const char* path, char* out, size_t cap) {
    if (!path || !path[0]) return false;
    std::string joined;
    if (path[0] == '/') {
        joined = path;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return false;
        joined = std::string(cwd) + "/" + path;
    }
    // Fold "." and ".." lexically; symbolic links stay as written.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to remove and stays at the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    // Everything was folded away, as in "/a/..", and the root is left.
    if (result.empty()) result = "/";
    return fits_copy(out, cap, result.c_str());
}

// From the same errno numbers that host_start_process reports, so callers can treat both alike.
uint32_t host_error_path_too_long() { return ENAMETOOLONG; }

bool host_find_executable(const char* name, char* out, size_t cap) {
    if (!name || !name[0]) return false;
    const char* path = getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry in PATH means the current folder, by long Unix custom.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate)) {
            // A match too long for out does not end the search; a later folder may have a shorter
            // one.
            if (fits_copy(out, cap, candidate.c_str())) return true;
        }
        start = end + 1;
    }
    return false;
}

// ---- Dialogs ----------------------------------------------------------------

void host_set_dialog_double(const HostDialogDouble* dialogs) { g_dialog_double = dialogs; }

// True means one thing: a question answered with Yes. Closing the box, choosing No and the
// one-button kinds give false.
bool host_message_box(HostBoxKind kind, const char* title, const char* text) {
    if (g_dialog_double && g_dialog_double->message_box) return g_dialog_double->message_box(kind, title, text);

    // Return picks Yes and Escape picks No; the numbers 1 and 0 come back through button below.
    SDL_MessageBoxButtonData yes_no[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Sí"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxButtonData ok[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"},
    };
    SDL_MessageBoxData box = {};
    box.flags = kind == HostBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                : kind == HostBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                               : SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = title ? title : "";
    box.message = text ? text : "";
    box.numbuttons = kind == HostBoxKind::Question ? 2 : 1;
    box.buttons = kind == HostBoxKind::Question ? yes_no : ok;
    // Stays -1 if the box is closed without a button, which then does not count as Yes.
    int button = -1;
    if (display_available() && SDL_ShowMessageBox(&box, &button) == 0)
        return kind == HostBoxKind::Question && button == 1;

    // No display to show it on: the player still gets the words, and a question
    // is taken as No so that nothing waits for an answer that cannot come.
    fprintf(stderr, "%s\n\n%s\n", box.title, box.message);
    fflush(stderr);
    return false;
}

bool host_open_file_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    if (g_dialog_double && g_dialog_double->open_file_dialog)
        return g_dialog_double->open_file_dialog(dialog, out, cap);
    bool started = false;
    if (zenity_dialog(dialog, out, cap, &started)) return true;
    if (started) return false;  // the player cancelled
    // Reached when zenity could not be started, so the player does not see a second dialog after
    // cancelling the first.
    return kdialog_dialog(dialog, out, cap);
}

// ---- Processes and threads --------------------------------------------------

bool host_start_process(const char* /*command_line*/, const char* const* argv, HostProcess* process,
                        uint32_t* error) {
    if (error) *error = 0;
    // The command line is for Windows; here argv[0] must be the program's path, since posix_spawn
    // does not search PATH.
    if (!argv || !argv[0] || !process) {
        if (error) *error = EINVAL;
        return false;
    }
    // The emulator gets none of our descriptors, as a process started without
    // handle inheritance would.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closes everything from descriptor 3 up in the child; standard input, output and error stay
    // shared with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = static_cast<uint32_t>(rc);
        return false;
    }
    // The caller should pass this to host_wait_process, or the finished child stays in the process
    // table as a zombie.
    process->pid = static_cast<uint32_t>(pid);
    process->handle = 0;
    process->thread = 0;
    return true;
}

// Blocks until the child ends. 0 also comes back for an empty process or a failed wait, so it is
// not proof of a clean exit.
uint32_t host_wait_process(HostProcess* process) {
    if (!process || process->pid == 0) return 0;
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(static_cast<pid_t>(process->pid), &status, 0);
    } while (rc < 0 && errno == EINTR);
    // Once the child is collected the system may reuse its number, so a second wait must find 0
    // here and return at once.
    process->pid = 0;
    if (rc < 0) return 0;
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    // The shell's convention: a child killed by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

namespace {
// Carries the function and its argument through the single pointer that pthread_create passes on.
struct ThreadStart {
    void (*fn)(uint32_t);
    uint32_t arg;
};

void* thread_main(void* raw) {
    // Copied and freed before the call, so nothing is held while fn runs, however long that is.
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.fn(start.arg);
    return nullptr;
}
}  // namespace

bool host_start_thread(void (*fn)(uint32_t), uint32_t arg) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // Nobody joins these threads; detached, they give back their resources by themselves when they
    // end.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    ThreadStart* start = new ThreadStart{fn, arg};
    bool ok = pthread_create(&thread, &attr, thread_main, start) == 0;
    // The new thread owns start once it exists; if it was not created, the memory is still ours to
    // free.
    if (!ok) delete start;
    pthread_attr_destroy(&attr);
    return ok;
}

void host_pause_ms(int milliseconds) {
    // The nanoseconds must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    struct timespec wait = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal leaves the remaining time in wait, so the sleep goes on from there instead of
    // starting over.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- Top-level windows --------------------------------------------------------

void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context) {
    Display* d = thread_display();
    if (!d) return;
    Window root = DefaultRootWindow(d);
    std::vector<unsigned long> windows = long_property(d, root, atom(d, "_NET_CLIENT_LIST"), XA_WINDOW);
    if (windows.empty()) {
        // No window manager keeps a client list: look at the root's children.
        Window root_return, parent_return;
        Window* children = nullptr;
        unsigned int count = 0;
        // These children may be frames or helper windows that a window manager's list would not
        // hold, so visit has to tell them apart.
        if (XQueryTree(d, root, &root_return, &parent_return, &children, &count) && children) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    for (unsigned long w : windows) {
        // Returning false from visit ends the walk. The ids are a copy taken beforehand, so a
        // window may be gone by the time it is visited.
        if (!visit(static_cast<HostWindow>(w), context)) break;
    }
}

uint32_t host_window_process_id(HostWindow window) {
    Display* d = thread_display();
    if (!d) return 0;
    std::vector<unsigned long> pid = long_property(d, static_cast<Window>(window), atom(d, "_NET_WM_PID"), XA_CARDINAL);
    // The window's own program sets this property, so 0 means it is not known, not that the window
    // has no process.
    return pid.empty() ? 0 : static_cast<uint32_t>(pid[0]);
}

bool host_window_visible(HostWindow window) {
    Display* d = thread_display();
    if (!d) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, static_cast<Window>(window), &attributes)) return false;
    // Viewable means that the window and all its ancestors are mapped; another window may still
    // cover it.
    return attributes.map_state == IsViewable;
}

void host_window_title(HostWindow window, char* out, size_t cap) {
    // Emptied first, so that any failure below leaves a valid empty title.
    cut_copy(out, cap, "");
    Display* d = thread_display();
    if (!d) return;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The modern UTF-8 title goes first. The length 1024 is in 32-bit units, so at most 4096 bytes
    // are read.
    if (XGetWindowProperty(d, static_cast<Window>(window), atom(d, "_NET_WM_NAME"), 0, 1024, False,
                           atom(d, "UTF8_STRING"), &actual_type, &actual_format, &count, &after, &data) == Success &&
        data && actual_format == 8 && count > 0) {
        std::string title(reinterpret_cast<const char*>(data), count);
        XFree(data);
        cut_copy(out, cap, title.c_str());
        return;
    }
    if (data) XFree(data);
    // Older programs set just WM_NAME, whose encoding varies, so Xlib converts it to UTF-8.
    XTextProperty property;
    if (XGetWMName(d, static_cast<Window>(window), &property) && property.value) {
        char** list = nullptr;
        int n = 0;
        // A positive result counts characters that could not be converted and still gives usable
        // text; errors are negative, hence the comparison with Success, which is 0.
        if (Xutf8TextPropertyToTextList(d, &property, &list, &n) >= Success && list && n > 0) {
            cut_copy(out, cap, list[0]);
        }
        if (list) XFreeStringList(list);
        XFree(property.value);
    }
}

bool host_set_window_title(HostWindow window, const char* title) {
    Display* d = thread_display();
    if (!d || !title) return false;
    Window w = static_cast<Window>(window);
    // Both titles are written because window managers and programs may read either one. The length
    // is in bytes, without the terminator.
    XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(strlen(title)));
    char* list[1] = {const_cast<char*>(title)};
    XTextProperty property;
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
        XSetWMName(d, w, &property);
        XFree(property.value);
    }
    // Sends the changes and waits until the server has handled them, so errors reach our handler
    // now. True therefore says that the request went out, not that the window was still there.
    XSync(d, False);
    return true;
}
