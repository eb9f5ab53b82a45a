// Host layer for Linux: the top-level windows of other processes, over XCB.
//
// Those windows may vanish between two requests. Xlib would report that
// through its one process-wide error handler, which the main thread and SDL
// swap in and out as they please (and whose default ends the process), so
// nothing here goes through Xlib: XCB hands each request's error back to the
// caller.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_posix_internal.h"

namespace {

enum Atom { NetClientList, NetWmPid, NetWmName, Utf8String, AtomCount };
const char* const kAtomNames[AtomCount] = {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING"};

// Each thread talks to the X server over its own connection, opened on first
// use and closed when the thread ends, so no connection is ever shared.
struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t atoms[AtomCount] = {};
    bool tried = false;
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};
thread_local Connection t_connection;

Connection* connection() {
    Connection& x = t_connection;
    if (!x.tried) {
        x.tried = true;
        int screen_number = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) {
            xcb_disconnect(c);
            return nullptr;
        }
        x.c = c;
        x.root = screens.data->root;
        xcb_intern_atom_cookie_t cookies[AtomCount];
        for (int i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
        for (int i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
            x.atoms[i] = reply ? reply->atom : XCB_NONE;
            free(reply);
        }
    }
    return x.c ? &x : nullptr;
}

struct Property {
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    std::string bytes;
};

// One property, at most max_bytes of it; false when the window or the
// property is gone.
bool read_property(Connection* x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max_bytes,
                   Property* out) {
    if (property == XCB_NONE) return false;
    xcb_get_property_cookie_t cookie = xcb_get_property(x->c, 0, window, property, type, 0, (max_bytes + 3) / 4);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x->c, cookie, &error);
    free(error);
    if (!reply) return false;
    bool found = reply->type != XCB_NONE;
    if (found) {
        out->type = reply->type;
        out->format = reply->format;
        out->bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<size_t>(xcb_get_property_value_length(reply)));
    }
    free(reply);
    return found;
}

// A 32-bit property as the values it holds.
std::vector<uint32_t> card32_values(const Property& property) {
    std::vector<uint32_t> values;
    if (property.format != 32) return values;
    values.resize(property.bytes.size() / 4);
    if (!values.empty()) memcpy(values.data(), property.bytes.data(), values.size() * 4);
    return values;
}

void append_utf8(std::string* out, unsigned char c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// STRING (and COMPOUND_TEXT, which is the same for Latin-1 text) to UTF-8;
// control bytes, such as compound text's escape sequences, are left out.
std::string latin1_to_utf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes)
        if (c >= 0x20 && c != 0x7F) append_utf8(&out, c);
    return out;
}

// UTF-8 to Latin-1; false when a character has no Latin-1 form.
bool utf8_to_latin1(const char* text, std::string* out) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out->push_back(static_cast<char>(*p));
        } else if ((*p == 0xC2 || *p == 0xC3) && (p[1] & 0xC0) == 0x80) {
            out->push_back(static_cast<char>(((*p & 0x03) << 6) | (p[1] & 0x3F)));
            ++p;
        } else {
            return false;
        }
    }
    return true;
}

// Copies text cut to fit, never inside a UTF-8 sequence.
void utf8_cut_copy(char* out, size_t cap, const std::string& text) {
    if (!out || cap == 0) return;
    size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool change_property(Connection* x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                     const std::string& bytes) {
    xcb_void_cookie_t cookie = xcb_change_property_checked(x->c, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                                                           static_cast<uint32_t>(bytes.size()), bytes.data());
    xcb_generic_error_t* error = xcb_request_check(x->c, cookie);
    bool done = error == nullptr;
    free(error);
    return done;
}

}  // namespace

// ---- Top-level windows --------------------------------------------------------

void host_enum_windows(bool (*visit)(HostWindow window, void* context), void* context) {
    Connection* x = connection();
    if (!x) return;
    Property list;
    std::vector<uint32_t> windows;
    if (read_property(x, x->root, x->atoms[NetClientList], XCB_ATOM_WINDOW, 1u << 18, &list))
        windows = card32_values(list);
    if (windows.empty()) {
        // No window manager keeps a client list: look at the root's children.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x->c, xcb_query_tree(x->c, x->root), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.assign(children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
    }
    for (uint32_t w : windows) {
        if (!visit(static_cast<HostWindow>(w), context)) break;
    }
}

uint32_t host_window_process_id(HostWindow window) {
    Connection* x = connection();
    if (!x) return 0;
    Property pid;
    if (!read_property(x, static_cast<xcb_window_t>(window), x->atoms[NetWmPid], XCB_ATOM_CARDINAL, 4, &pid)) return 0;
    std::vector<uint32_t> values = card32_values(pid);
    return values.empty() ? 0 : values[0];
}

bool host_window_visible(HostWindow window) {
    Connection* x = connection();
    if (!x) return false;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        x->c, xcb_get_window_attributes(x->c, static_cast<xcb_window_t>(window)), nullptr);
    if (!attributes) return false;
    bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

void host_window_title(HostWindow window, char* out, size_t cap) {
    host_posix::cut_copy(out, cap, "");
    Connection* x = connection();
    if (!x) return;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    Property title;
    if (read_property(x, w, x->atoms[NetWmName], x->atoms[Utf8String], 4096, &title) && title.format == 8 &&
        !title.bytes.empty()) {
        utf8_cut_copy(out, cap, title.bytes);
        return;
    }
    if (!read_property(x, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 4096, &title) || title.format != 8) return;
    if (title.type == x->atoms[Utf8String]) {
        utf8_cut_copy(out, cap, title.bytes);
    } else {
        utf8_cut_copy(out, cap, latin1_to_utf8(title.bytes));
    }
}

bool host_set_window_title(HostWindow window, const char* title) {
    Connection* x = connection();
    if (!x || !title) return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window);
    // WM_NAME for older readers: Latin-1 where the title has that form, as
    // the ICCCM asks, else UTF-8 as current toolkits write it.
    std::string latin1;
    if (utf8_to_latin1(title, &latin1)) {
        change_property(x, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1);
    } else {
        change_property(x, w, XCB_ATOM_WM_NAME, x->atoms[Utf8String], title);
    }
    return change_property(x, w, x->atoms[NetWmName], x->atoms[Utf8String], title);
}

void host_window_class(HostWindow window, char* out, size_t cap) {
    host_posix::cut_copy(out, cap, "");
    Connection* x = connection();
    if (!x) return;
    Property names;
    if (!read_property(x, static_cast<xcb_window_t>(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024, &names) ||
        names.format != 8)
        return;
    // "instance\0class\0"
    std::string instance = names.bytes.substr(0, names.bytes.find('\0'));
    std::string rest = instance.size() < names.bytes.size() ? names.bytes.substr(instance.size() + 1) : std::string();
    std::string window_class = rest.substr(0, rest.find('\0'));
    utf8_cut_copy(out, cap, latin1_to_utf8(window_class.empty() ? instance : window_class));
}

// ---- Watching the top-level windows ------------------------------------------

namespace {

// One thread runs every watch of the process in turn, parked between them. A
// thread made for each game would take, with its first allocation, another of
// glibc's malloc arenas (whichever the rasteriser's threads of the last
// window had left free) and leave its X connection's buffers resident in
// each, some 40 KiB a game until every arena had had its turn. Kept for the
// process, as its X connection is, it keeps to one arena.
struct Watch {
    std::atomic<bool> stop{false};
    int poll_ms;
    HostWindow (*changed)(void* context);
    void* context;
};

struct Watcher {
    std::mutex lock;
    std::condition_variable turn;
    Watch* current = nullptr;  // the watch the thread runs, null while parked
    int wake[2] = {-1, -1};    // a stop writes a byte; the thread polls the other end
};

// Never destroyed: the parked thread waits on it until the process ends.
Watcher* watcher() {
    static Watcher* w = new Watcher;
    return w;
}

void select_events(Connection* x, xcb_window_t window, uint32_t mask) {
    // Unchecked: a window that is already gone answers with an error event,
    // which the watch passes over.
    xcb_change_window_attributes(x->c, window, XCB_CW_EVENT_MASK, &mask);
}

// Whether an event may change which window is followed or what it is called.
bool concerns_watch(const Connection* x, const xcb_generic_event_t* event, xcb_window_t followed) {
    switch (event->response_type & 0x7F) {
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            return true;
        case XCB_PROPERTY_NOTIFY: {
            const xcb_property_notify_event_t* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (p->window == x->root) return p->atom == x->atoms[NetClientList];
            return p->window == followed && (p->atom == x->atoms[NetWmName] || p->atom == XCB_ATOM_WM_NAME);
        }
        default:
            return false;  // errors from windows that vanished, among others
    }
}

// Without a desktop connection there is nothing to watch: wait for the stop.
void wait_for_stop(Watch* watch, int wake) {
    while (!watch->stop.load()) {
        struct pollfd fd = {wake, POLLIN, 0};
        poll(&fd, 1, -1);
    }
}

// A connection that failed, or a display that was not there, is tried anew
// by the next watch.
void drop_connection() {
    Connection& x = t_connection;
    if (x.c) xcb_disconnect(x.c);
    x = Connection();
}

void run_watch(Watch* watch, int wake) {
    Connection* x = connection();
    if (!x) {
        drop_connection();
        wait_for_stop(watch, wake);
        return;
    }
    const uint32_t kSearchMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    const uint32_t kFollowMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    select_events(x, x->root, kSearchMask);
    xcb_window_t followed = XCB_NONE;
    bool due = true;
    while (!watch->stop.load()) {
        if (due) {
            due = false;
            xcb_window_t now = static_cast<xcb_window_t>(watch->changed(watch->context));
            if (now != followed) {
                // The root tells of every window of the desktop coming and
                // going: heard only while searching. A followed window tells
                // when it goes itself.
                if (followed != XCB_NONE) select_events(x, followed, 0);
                if (now != XCB_NONE) select_events(x, now, kFollowMask);
                select_events(x, x->root, now != XCB_NONE ? 0 : kSearchMask);
                // What changed between the look and the selection was missed:
                // look once more.
                due = now != XCB_NONE;
                followed = now;
            }
            xcb_flush(x->c);
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(x->c)) {
            if (concerns_watch(x, event, followed)) due = true;
            free(event);
        }
        if (due) continue;
        if (xcb_connection_has_error(x->c)) {
            drop_connection();
            wait_for_stop(watch, wake);
            return;
        }
        struct pollfd fds[2] = {{xcb_get_file_descriptor(x->c), POLLIN, 0}, {wake, POLLIN, 0}};
        int ready = poll(fds, 2, followed != XCB_NONE ? -1 : watch->poll_ms);
        if (ready == 0) due = true;
    }
    // Parked, the connection hears of nothing; events already on their way
    // are passed over by the next watch's first look.
    if (followed != XCB_NONE) select_events(x, followed, 0);
    select_events(x, x->root, 0);
    xcb_flush(x->c);
}

void* watcher_main(void*) {
    Watcher* w = watcher();
    for (;;) {
        Watch* watch = nullptr;
        {
            std::unique_lock<std::mutex> hold(w->lock);
            w->turn.wait(hold, [&] { return w->current != nullptr; });
            watch = w->current;
        }
        // The last stop's byte may have come after that watch had ended;
        // left there, it would wake every poll of this one. A byte of this
        // watch's own stop comes after its flag, which the watch looks at
        // before each poll.
        char bytes[16];
        while (read(w->wake[0], bytes, sizeof bytes) > 0) {
        }
        run_watch(watch, w->wake[0]);
        std::lock_guard<std::mutex> hold(w->lock);
        w->current = nullptr;
        w->turn.notify_all();
    }
    return nullptr;
}

// Starts the thread on the first watch; false when it cannot be.
bool watcher_ready(Watcher* w) {
    if (w->wake[0] >= 0) return true;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    w->wake[0] = wake[0];
    w->wake[1] = wake[1];
    const bool started = pthread_create(&thread, &attr, watcher_main, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        close(wake[0]);
        close(wake[1]);
        w->wake[0] = w->wake[1] = -1;
    }
    return started;
}

}  // namespace

bool host_start_window_watch(uint32_t /*process_id*/, int poll_ms, HostWindow (*changed)(void* context),
                             void* context, HostWindowWatch* out) {
    if (!out || !changed) return false;
    out->handle = 0;
    Watcher* w = watcher();
    std::lock_guard<std::mutex> hold(w->lock);
    // One watch at a time, as the game start runs them.
    if (w->current != nullptr || !watcher_ready(w)) return false;
    Watch* watch = new Watch;
    watch->poll_ms = poll_ms > 0 ? poll_ms : 1;
    watch->changed = changed;
    watch->context = context;
    w->current = watch;
    w->turn.notify_all();
    out->handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(watch));
    return true;
}

void host_stop_window_watch(HostWindowWatch* handle) {
    if (!handle || !handle->handle) return;
    Watch* watch = reinterpret_cast<Watch*>(static_cast<uintptr_t>(handle->handle));
    handle->handle = 0;
    Watcher* w = watcher();
    watch->stop.store(true);
    const char byte = 1;
    ssize_t written;
    do {
        written = write(w->wake[1], &byte, 1);
    } while (written < 0 && errno == EINTR);
    std::unique_lock<std::mutex> hold(w->lock);
    w->turn.wait(hold, [&] { return w->current != watch; });
    hold.unlock();
    delete watch;
}
