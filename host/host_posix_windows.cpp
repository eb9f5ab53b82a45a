// Host layer for Linux: the top-level windows of other processes, through Xlib.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix_internal.h"

namespace {

using host_posix::cut_copy;

// Each thread talks to the X server over its own connection, opened on first
// use and closed when the thread ends, so no Display is ever shared.
struct ThreadDisplay {
    Display* display = nullptr;
    bool tried = false;
    ~ThreadDisplay() {
        if (display) XCloseDisplay(display);
    }
};
thread_local ThreadDisplay t_display;

XErrorHandler g_previous_handler = nullptr;

// Windows of other programs may vanish while we look at them; errors on our own
// connections are expected and ignored, others go to whoever handled them before.
int ignore_own_errors(Display* display, XErrorEvent* event) {
    if (display == t_display.display) return 0;
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

Display* thread_display() {
    if (!t_display.tried) {
        t_display.tried = true;
        t_display.display = XOpenDisplay(nullptr);
    }
    if (t_display.display) {
        // Someone (SDL) may have put its own handler in place since our last call.
        XErrorHandler previous = XSetErrorHandler(ignore_own_errors);
        if (previous != ignore_own_errors) g_previous_handler = previous;
    }
    return t_display.display;
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Reads a 32-bit-format property as a list of longs (Xlib's representation).
std::vector<unsigned long> long_property(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> values;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actual_type, &actual_format, &count, &after,
                           &data) == Success &&
        data && actual_format == 32) {
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

}  // namespace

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
        if (XQueryTree(d, root, &root_return, &parent_return, &children, &count) && children) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    for (unsigned long w : windows) {
        if (!visit(static_cast<HostWindow>(w), context)) break;
    }
}

uint32_t host_window_process_id(HostWindow window) {
    Display* d = thread_display();
    if (!d) return 0;
    std::vector<unsigned long> pid = long_property(d, static_cast<Window>(window), atom(d, "_NET_WM_PID"), XA_CARDINAL);
    return pid.empty() ? 0 : static_cast<uint32_t>(pid[0]);
}

bool host_window_visible(HostWindow window) {
    Display* d = thread_display();
    if (!d) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, static_cast<Window>(window), &attributes)) return false;
    return attributes.map_state == IsViewable;
}

void host_window_title(HostWindow window, char* out, size_t cap) {
    cut_copy(out, cap, "");
    Display* d = thread_display();
    if (!d) return;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, static_cast<Window>(window), atom(d, "_NET_WM_NAME"), 0, 1024, False,
                           atom(d, "UTF8_STRING"), &actual_type, &actual_format, &count, &after, &data) == Success &&
        data && actual_format == 8 && count > 0) {
        std::string title(reinterpret_cast<const char*>(data), count);
        XFree(data);
        cut_copy(out, cap, title.c_str());
        return;
    }
    if (data) XFree(data);
    XTextProperty property;
    if (XGetWMName(d, static_cast<Window>(window), &property) && property.value) {
        char** list = nullptr;
        int n = 0;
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
    XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(strlen(title)));
    char* list[1] = {const_cast<char*>(title)};
    XTextProperty property;
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
        XSetWMName(d, w, &property);
        XFree(property.value);
    }
    XSync(d, False);
    return true;
}
