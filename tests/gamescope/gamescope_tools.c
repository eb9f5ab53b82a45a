// Helpers of the Game Mode (gamescope) rounds. The X commands run as the
// player inside the sid root, on gamescope's own Xwayland ($DISPLAY):
//   watch APPID PID       stands in for Steam: sets STEAM_GAME = APPID on every
//                         top-level window of the processes below PID as it
//                         appears, then the root's GAMESCOPECTRL_BASELAYER_APPID
//                         once the first one has it. Driven by X events
//                         (SubstructureNotify on the root), never a poll.
//   windows REGEX         ids (decimal) of top-level windows whose name matches
//                         (POSIX extended); fails when none does
//   corners WINDOW        the window's own corner pixels, RRGGBB, clockwise
//                         from the top left
//   watch-gone WINDOW S   "watching" once it follows the window, then "gone"
//                         when it is destroyed; fails after S seconds
// Timings for scripts/bench (clocks in ns, CLOCK_REALTIME, as the host's
// date +%s%N; a KEY is pressed and released through XTest, as xdotool does):
//   focus-wait REGEX S [KEY]
//                         "watching", then (KEY pressed) "T_KEY T_FOCUSED" once
//                         gamescope focuses a window whose name matches and the
//                         X server gives it the keyboard (T_KEY 0 without KEY);
//                         fails after S seconds
//   frames WINDOW S KEY   "watching", then KEY pressed: "key T", "frame T" for
//                         each present the window's damage shows (damage
//                         events less than 2 ms apart are one present), and
//                         "gone T" when the window is unmapped or destroyed;
//                         fails after S seconds
// The screenshot commands read gamescope's PNGs anywhere:
//   png-corners FILE      "W H" and the corner pixels as above
//   png-diff A B          how many pixels differ by more than a little, and
//                         the box holding them ("N X0 Y0 X1 Y1")
//   png-count FILE RRGGBB T X0 Y0 X1 Y1
//                         how many pixels of the box (inclusive, clipped to the
//                         picture) are within T of the colour on each channel
// Built against the host's Xlib and libpng; XRes, XTest and Damage are looked
// up at run time (the root has them; the host needs no headers of theirs).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <png.h>
#include <poll.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

enum { kTolerance = 12 };

// ---- X -----------------------------------------------------------------------

static Display* open_display(void) {
    Display* d = XOpenDisplay(NULL);
    if (!d) fprintf(stderr, "cannot open display '%s'\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return d;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d, (void)e;
    return 0;
}

static long cardinal(Display* d, Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long value = -1;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        value = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return value;
}

// XRes's client pid (SDL's message boxes carry no _NET_WM_PID). Its types as
// libXRes 1.2 has them.
typedef struct {
    XID client;
    unsigned int mask;
} ResClientIdSpec;
typedef struct {
    ResClientIdSpec spec;
    long length;
    void* value;
} ResClientIdValue;
typedef Status (*query_ids_fn)(Display*, long, ResClientIdSpec*, long*, ResClientIdValue**);
typedef pid_t (*client_pid_fn)(ResClientIdValue*);
typedef void (*ids_destroy_fn)(long, ResClientIdValue*);

static long client_pid(Display* d, Window w) {
    static void* lib;
    static query_ids_fn query;
    static client_pid_fn pid_of;
    static ids_destroy_fn destroy;
    if (!lib && (lib = dlopen("libXRes.so.1", RTLD_NOW))) {
        query = (query_ids_fn)dlsym(lib, "XResQueryClientIds");
        pid_of = (client_pid_fn)dlsym(lib, "XResGetClientPid");
        destroy = (ids_destroy_fn)dlsym(lib, "XResClientIdsDestroy");
    }
    if (!query || !pid_of || !destroy) return -1;
    ResClientIdSpec spec = {w, 1u << 1 /* XRES_CLIENT_ID_PID_MASK */};
    long count = 0, pid = -1;
    ResClientIdValue* values = NULL;
    if (query(d, 1, &spec, &count, &values) != Success) return -1;
    for (long i = 0; i < count && pid < 0; ++i) pid = pid_of(&values[i]);
    destroy(count, values);
    return pid;
}

static long parent_pid(long pid) {
    char path[64], line[512];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long ppid = -1;
    if (fgets(line, sizeof line, f)) {
        const char* end = strrchr(line, ')');  // the name may hold spaces
        if (end) sscanf(end + 1, " %*c %ld", &ppid);
    }
    fclose(f);
    return ppid;
}

static int below(long pid, long ancestor) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parent_pid(pid))
        if (pid == ancestor) return 1;
    return pid == ancestor;
}

typedef struct {
    Display* d;
    Window root;
    Atom steam_game, base_layer, wm_pid;
    long appid, tree;
    int tagged;
} Watch;

// STEAM_GAME on the window when one of the tree's processes made it.
static void tag(Watch* s, Window w) {
    if (cardinal(s->d, w, s->steam_game) >= 0) return;
    long pid = cardinal(s->d, w, s->wm_pid);
    if (pid < 0) pid = client_pid(s->d, w);
    if (pid < 0 || !below(pid, s->tree)) return;
    unsigned long id = (unsigned long)s->appid;
    XChangeProperty(s->d, w, s->steam_game, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&id, 1);
    // gamescope focuses no window when the base layer names the app before one carries its id.
    if (!s->tagged++)
        XChangeProperty(s->d, s->root, s->base_layer, XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&id, 1);
    XFlush(s->d);
    printf("STEAM_GAME on 0x%lx (pid %ld)\n", w, pid);
}

static int watch(long appid, long tree) {
    Watch s = {0};
    if (!(s.d = open_display())) return 1;
    XSetErrorHandler(ignore_errors);  // a window may go while we look
    s.root = DefaultRootWindow(s.d);
    s.steam_game = XInternAtom(s.d, "STEAM_GAME", False);
    s.base_layer = XInternAtom(s.d, "GAMESCOPECTRL_BASELAYER_APPID", False);
    s.wm_pid = XInternAtom(s.d, "_NET_WM_PID", False);
    s.appid = appid;
    s.tree = tree;
    XSelectInput(s.d, s.root, SubstructureNotifyMask);
    XSync(s.d, False);
    // Windows made before the selection took effect, then every one made after.
    Window unused, *children = NULL;
    unsigned int count = 0;
    XQueryTree(s.d, s.root, &unused, &unused, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XSelectInput(s.d, children[i], PropertyChangeMask);
        tag(&s, children[i]);
    }
    if (children) XFree(children);
    printf("watching\n");
    for (;;) {
        XEvent e;
        XNextEvent(s.d, &e);  // blocks until the server has news
        if (e.type == CreateNotify && e.xcreatewindow.parent == s.root) {
            XSelectInput(s.d, e.xcreatewindow.window, PropertyChangeMask);
            tag(&s, e.xcreatewindow.window);
        } else if (e.type == MapNotify && e.xmap.event == s.root) {
            tag(&s, e.xmap.window);
        } else if (e.type == PropertyNotify && e.xproperty.atom == s.wm_pid) {
            tag(&s, e.xproperty.window);
        }
    }
}

static char* window_name(Display* d, Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success && data &&
        count > 0)
        return (char*)data;
    if (data) XFree(data);
    char* name = NULL;
    return XFetchName(d, w, &name) && name ? name : NULL;
}

static int windows(const char* pattern) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) return 2;
    Display* d = open_display();
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);  // a window may go while we look
    Window unused, *children = NULL;
    unsigned int count = 0;
    int found = 0;
    XQueryTree(d, DefaultRootWindow(d), &unused, &unused, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        char* name = window_name(d, children[i]);
        if (name && regexec(&re, name, 0, NULL, 0) == 0) {
            printf("%lu\n", children[i]);
            found = 1;
        }
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found ? 0 : 1;
}

static void print_pixel(unsigned r, unsigned g, unsigned b, const char* end) { printf("%02x%02x%02x%s", r, g, b, end); }

static int corners(Window w) {
    Display* d = open_display();
    if (!d) return 1;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return 1;
    const int xs[4] = {0, a.width - 1, a.width - 1, 0}, ys[4] = {0, 0, a.height - 1, a.height - 1};
    for (int i = 0; i < 4; ++i) {
        unsigned long p = XGetPixel(image, xs[i], ys[i]);
        print_pixel((p & image->red_mask) >> 16, (p & image->green_mask) >> 8, p & image->blue_mask, i < 3 ? " " : "\n");
    }
    XDestroyImage(image);
    return 0;
}

static int watch_gone(Window w, int seconds) {
    Display* d = open_display();
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, w, StructureNotifyMask);
    XWindowAttributes a;
    // Selected before this look: a window gone in between is gone already.
    if (!XGetWindowAttributes(d, w, &a)) {
        printf("watching\ngone\n");
        return 0;
    }
    printf("watching\n");
    fflush(stdout);
    time_t end = time(NULL) + seconds;
    while (time(NULL) < end) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == DestroyNotify && e.xdestroywindow.window == w) {
                printf("gone\n");
                return 0;
            }
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 1000);
    }
    return 1;
}

// ---- Timings ---------------------------------------------------------------------

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

typedef int (*fake_key_fn)(Display*, unsigned int, Bool, unsigned long);

// Down and up through XTest; its clock just before the press is sent.
static int press_key(Display* d, const char* name, long long* sent) {
    static fake_key_fn fake;
    void* lib = fake ? NULL : dlopen("libXtst.so.6", RTLD_NOW);
    if (lib) fake = (fake_key_fn)dlsym(lib, "XTestFakeKeyEvent");
    KeySym sym = XStringToKeysym(name);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!fake || !code) {
        fprintf(stderr, "cannot press '%s' (XTest %s)\n", name, fake ? "found" : "missing");
        return 0;
    }
    *sent = now_ns();
    fake(d, code, True, 0);
    fake(d, code, False, 0);
    XFlush(d);
    return 1;
}

// The top-level window (a child of the root) holding W.
static Window top_level(Display* d, Window w) {
    Window root = DefaultRootWindow(d), parent, unused, *children = NULL;
    unsigned int count;
    while (w && w != root && XQueryTree(d, w, &unused, &parent, &children, &count)) {
        if (children) XFree(children);
        children = NULL;
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

// 2 when gamescope shows a window of that name on top and it has the
// keyboard, 1 when it shows it but the keyboard is not there yet, else 0.
static int focused_named(Display* d, Atom focused, regex_t* re) {
    long w = cardinal(d, DefaultRootWindow(d), focused);
    if (w <= 0) return 0;
    char* name = window_name(d, (Window)w);
    int match = name && regexec(re, name, 0, NULL, 0) == 0;
    if (name) XFree(name);
    if (!match) return 0;
    Window input;
    int revert;
    XGetInputFocus(d, &input, &revert);
    return input != None && input != PointerRoot && top_level(d, input) == (Window)w ? 2 : 1;
}

static int focus_wait(const char* pattern, int seconds, const char* key) {
    regex_t re;
    if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) return 2;
    Display* d = open_display();
    if (!d) return 1;
    XSetErrorHandler(ignore_errors);
    Atom focused = XInternAtom(d, "GAMESCOPE_FOCUSED_WINDOW", False);
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XSync(d, False);
    printf("watching\n");
    long long sent = 0, end = now_ns() + (long long)seconds * 1000000000LL;
    if (key && !press_key(d, key, &sent)) return 1;
    // Looked at on each change of the property; the keyboard may follow the
    // property by a moment, and only then is the look repeated each millisecond.
    int state = focused_named(d, focused, &re);
    while (state < 2 && now_ns() < end) {
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (!XPending(d)) poll(&p, 1, state == 1 ? 1 : 100);
        int changed = state == 1;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == PropertyNotify && e.xproperty.atom == focused) changed = 1;
        }
        if (changed) state = focused_named(d, focused, &re);
    }
    if (state < 2) return 1;
    printf("%lld %lld\n", sent, now_ns());
    return 0;
}

typedef Bool (*damage_query_fn)(Display*, int*, int*);
typedef XID (*damage_create_fn)(Display*, Drawable, int);

static int frames(Window w, int seconds, const char* key) {
    void* lib = dlopen("libXdamage.so.1", RTLD_NOW);
    damage_query_fn query = lib ? (damage_query_fn)dlsym(lib, "XDamageQueryExtension") : NULL;
    damage_create_fn create = lib ? (damage_create_fn)dlsym(lib, "XDamageCreate") : NULL;
    Display* d = open_display();
    if (!d) return 1;
    int damage_event, damage_error;
    if (!query || !create || !query(d, &damage_event, &damage_error)) {
        fprintf(stderr, "no Damage extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, w, StructureNotifyMask);
    create(d, w, 0 /* XDamageReportRawRectangles: every drawing, each its own event */);
    XSync(d, False);
    printf("watching\n");
    long long sent, last = 0, end = now_ns() + (long long)seconds * 1000000000LL;
    if (!press_key(d, key, &sent)) return 1;
    printf("key %lld\n", sent);
    while (now_ns() < end) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            long long t = now_ns();
            // XDamageNotifyEvent has its drawable where XAnyEvent has its window.
            if (e.type == damage_event /* + XDamageNotify, 0 */ && e.xany.window == w) {
                if (t - last > 2000000) printf("frame %lld\n", t);
                last = t;
            } else if ((e.type == UnmapNotify && e.xunmap.window == w) ||
                       (e.type == DestroyNotify && e.xdestroywindow.window == w)) {
                printf("gone %lld\n", t);
                return 0;
            }
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return 1;
}

// ---- Screenshots -----------------------------------------------------------------

typedef struct {
    png_image image;
    unsigned char* rgb;
} Shot;

static int load(const char* file, Shot* s) {
    memset(s, 0, sizeof *s);
    s->image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&s->image, file)) {
        fprintf(stderr, "%s: %s\n", file, s->image.message);
        return 0;
    }
    s->image.format = PNG_FORMAT_RGB;
    s->rgb = malloc(PNG_IMAGE_SIZE(s->image));
    if (!s->rgb || !png_image_finish_read(&s->image, NULL, s->rgb, 0, NULL)) {
        fprintf(stderr, "%s: %s\n", file, s->image.message);
        return 0;
    }
    return 1;
}

static const unsigned char* at(const Shot* s, unsigned x, unsigned y) { return s->rgb + 3 * ((size_t)y * s->image.width + x); }

static int png_corners(const char* file) {
    Shot s;
    if (!load(file, &s)) return 1;
    unsigned w = s.image.width, h = s.image.height;
    const unsigned xs[4] = {0, w - 1, w - 1, 0}, ys[4] = {0, 0, h - 1, h - 1};
    printf("%u %u ", w, h);
    for (int i = 0; i < 4; ++i) {
        const unsigned char* p = at(&s, xs[i], ys[i]);
        print_pixel(p[0], p[1], p[2], i < 3 ? " " : "\n");
    }
    return 0;
}

static int png_diff(const char* a_file, const char* b_file) {
    Shot a, b;
    if (!load(a_file, &a) || !load(b_file, &b)) return 1;
    if (a.image.width != b.image.width || a.image.height != b.image.height) {
        printf("%u 0 0 %u %u\n", a.image.width * a.image.height, a.image.width - 1, a.image.height - 1);
        return 0;
    }
    unsigned long n = 0;
    unsigned x0 = a.image.width, y0 = a.image.height, x1 = 0, y1 = 0;
    for (unsigned y = 0; y < a.image.height; ++y)
        for (unsigned x = 0; x < a.image.width; ++x) {
            const unsigned char *p = at(&a, x, y), *q = at(&b, x, y);
            if (abs(p[0] - q[0]) <= kTolerance && abs(p[1] - q[1]) <= kTolerance && abs(p[2] - q[2]) <= kTolerance) continue;
            ++n;
            if (x < x0) x0 = x;
            if (y < y0) y0 = y;
            if (x > x1) x1 = x;
            if (y > y1) y1 = y;
        }
    if (n == 0) x0 = y0 = 0;
    printf("%lu %u %u %u %u\n", n, x0, y0, x1, y1);
    return 0;
}

static int png_count(const char* file, const char* colour, int tolerance, char** box) {
    Shot s;
    if (!load(file, &s)) return 1;
    unsigned long rgb = strtoul(colour, NULL, 16);
    const int want[3] = {(int)(rgb >> 16 & 0xff), (int)(rgb >> 8 & 0xff), (int)(rgb & 0xff)};
    long x0 = atol(box[0]), y0 = atol(box[1]), x1 = atol(box[2]), y1 = atol(box[3]);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= (long)s.image.width) x1 = (long)s.image.width - 1;
    if (y1 >= (long)s.image.height) y1 = (long)s.image.height - 1;
    unsigned long n = 0;
    for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
            const unsigned char* p = at(&s, (unsigned)x, (unsigned)y);
            if (abs(p[0] - want[0]) <= tolerance && abs(p[1] - want[1]) <= tolerance && abs(p[2] - want[2]) <= tolerance)
                ++n;
        }
    printf("%lu\n", n);
    return 0;
}

int main(int argc, char** argv) {
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc == 4 && strcmp(argv[1], "watch") == 0) return watch(atol(argv[2]), atol(argv[3]));
    if (argc == 3 && strcmp(argv[1], "windows") == 0) return windows(argv[2]);
    if (argc == 3 && strcmp(argv[1], "corners") == 0) return corners(strtoul(argv[2], NULL, 0));
    if (argc == 4 && strcmp(argv[1], "watch-gone") == 0) return watch_gone(strtoul(argv[2], NULL, 0), atoi(argv[3]));
    if ((argc == 4 || argc == 5) && strcmp(argv[1], "focus-wait") == 0)
        return focus_wait(argv[2], atoi(argv[3]), argc == 5 ? argv[4] : NULL);
    if (argc == 5 && strcmp(argv[1], "frames") == 0) return frames(strtoul(argv[2], NULL, 0), atoi(argv[3]), argv[4]);
    if (argc == 3 && strcmp(argv[1], "png-corners") == 0) return png_corners(argv[2]);
    if (argc == 4 && strcmp(argv[1], "png-diff") == 0) return png_diff(argv[2], argv[3]);
    if (argc == 9 && strcmp(argv[1], "png-count") == 0) return png_count(argv[2], argv[3], atoi(argv[4]), argv + 5);
    fprintf(stderr, "usage: see the top of gamescope_tools.c\n");
    return 2;
}
