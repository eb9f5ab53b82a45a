// Host layer for Linux: SDL's message box, and zenity or kdialog for the file
// dialog.

#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix_internal.h"

namespace {

using host_posix::fits_copy;
using host_posix::run_and_capture;

const HostDialogDouble* g_dialog_double = nullptr;

std::string upper_ascii(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// Linux names are case-sensitive, so each pattern is offered in upper case too;
// "*.*" means every file.
std::vector<std::string> filter_patterns(const char* patterns) {
    std::vector<std::string> out;
    std::string all = patterns ? patterns : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string p = all.substr(start, end - start);
        if (p == "*.*") p = "*";
        if (!p.empty()) {
            out.push_back(p);
            std::string up = upper_ascii(p);
            if (up != p) out.push_back(up);
        }
        start = end + 1;
    }
    return out;
}

// A path cut to fit would name another file, or none: an answer that does not
// fit is refused like a cancel, and out is left as it was.
bool take_dialog_answer(const std::string& output, char* out, size_t cap) {
    std::string path = output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return fits_copy(out, cap, path.c_str());
}

bool zenity_dialog(const HostFileDialog& dialog, char* out, size_t cap, bool* started) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    args.push_back(std::string("--title=") + (dialog.title ? dialog.title : ""));
    for (int i = 0; i < dialog.filter_count; ++i) {
        std::string f = std::string("--file-filter=") + (dialog.filters[i].label ? dialog.filters[i].label : "") + " |";
        for (const std::string& p : filter_patterns(dialog.filters[i].patterns)) f += " " + p;
        args.push_back(f);
    }
    if (dialog.initial_name && dialog.initial_name[0]) args.push_back(std::string("--filename=") + dialog.initial_name);
    if (dialog.owner != 0) {
        args.push_back("--modal");
        args.push_back("--attach=" + std::to_string(dialog.owner));
    }
    std::string output;
    int status = 0;
    *started = run_and_capture(args, &output, &status);
    return *started && status == 0 && take_dialog_answer(output, out, cap);
}

bool kdialog_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    std::string filters;
    for (int i = 0; i < dialog.filter_count; ++i) {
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
    if (!name || !name[0]) return false;
    std::string socket_path = name;
    if (name[0] != '/') {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (!runtime || !runtime[0]) return false;
        socket_path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof address.sun_path) {
        // Too long to connect to by name; a socket there is the best sign left.
        struct stat info;
        return stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }
    memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listening;
}

// SDL's X11 box neither wraps nor scrolls: a long line makes it wider than
// the screen and cuts its end off. Lines are broken at blanks to this many
// characters (its font is about 7 px wide, so well inside 1280 px); a word
// longer than that, such as a long path, is broken inside, keeping every
// character.
constexpr size_t kBoxColumns = 90;

bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string wrap_box_line(const std::string& line) {
    std::string out;
    size_t start = 0;
    while (start < line.size()) {
        // Up to kBoxColumns characters (not bytes) from start.
        size_t end = start, columns = 0;
        while (end < line.size() && columns < kBoxColumns) {
            ++end;
            while (end < line.size() && utf8_continuation(line[end])) ++end;
            ++columns;
        }
        if (end >= line.size()) {
            out += line.substr(start);
            break;
        }
        // The last blank that keeps the line within the columns, else the
        // word is broken where the columns end.
        const size_t blank = line[end] == ' ' ? end : line.rfind(' ', end);
        const bool at_blank = blank != std::string::npos && blank > start;
        const size_t cut = at_blank ? blank : end;
        out += line.substr(start, cut - start) + "\n";
        start = at_blank ? cut + 1 : cut;
    }
    return out;
}

// SDL's box reports success without a display when it falls back to a helper
// program that cannot show anything, so we look for a display ourselves.
bool display_available() {
    if (wayland_server_listening()) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

// ---- Dialogs ----------------------------------------------------------------

std::string host_posix::box_text_for_screen(const char* text) {
    std::string out;
    std::string all = text ? text : "";
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\n', start);
        out += wrap_box_line(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void host_set_dialog_double(const HostDialogDouble* dialogs) { g_dialog_double = dialogs; }

bool host_file_dialog_available() {
    if (g_dialog_double && g_dialog_double->open_file_dialog) return true;
    char found[4096];
    return host_find_executable("zenity", found, sizeof found) || host_find_executable("kdialog", found, sizeof found);
}

bool host_message_box(HostBoxKind kind, const char* title, const char* text) {
    if (g_dialog_double && g_dialog_double->message_box) return g_dialog_double->message_box(kind, title, text);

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
    const std::string wrapped = host_posix::box_text_for_screen(text);
    box.message = wrapped.c_str();
    box.numbuttons = kind == HostBoxKind::Question ? 2 : 1;
    box.buttons = kind == HostBoxKind::Question ? yes_no : ok;
    int button = -1;
    if (display_available() && SDL_ShowMessageBox(&box, &button) == 0)
        return kind == HostBoxKind::Question && button == 1;

    // No display to show it on: the player still gets the words, and a question
    // is taken as No so that nothing waits for an answer that cannot come.
    fprintf(stderr, "%s\n\n%s\n", box.title, text ? text : "");
    fflush(stderr);
    return false;
}

bool host_open_file_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    if (g_dialog_double && g_dialog_double->open_file_dialog)
        return g_dialog_double->open_file_dialog(dialog, out, cap);
    bool started = false;
    if (zenity_dialog(dialog, out, cap, &started)) return true;
    if (started) return false;  // the player cancelled
    return kdialog_dialog(dialog, out, cap);
}
