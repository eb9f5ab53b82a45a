// The top-level windows of other programs, on a private X server: queries on
// windows that vanish, from a watch thread while the main thread goes on with
// SDL and Xlib as the launcher does, and the watch's stop.

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None, Bool and others as macros.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "tests/runner/runner_test_support.h"

namespace {

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A top-level window as another program would show it.
Window make_window(Display* d, unsigned long pid, const std::string& title, const std::string& names, bool map) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 48, 0, 0, 0);
    XChangeProperty(d, w, atom(d, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    if (!title.empty()) {
        XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }
    if (!names.empty()) {
        XChangeProperty(d, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.data()), static_cast<int>(names.size()));
    }
    if (map) XMapWindow(d, w);
    XSync(d, False);
    return w;
}

// Every X error that reaches Xlib's one process-wide handler, with the
// connection it came from.
std::mutex g_errors_lock;
std::vector<Display*> g_error_displays;
int count_error(Display* d, XErrorEvent*) {
    std::lock_guard<std::mutex> lock(g_errors_lock);
    g_error_displays.push_back(d);
    return 0;
}
int swapped_in(Display*, XErrorEvent*) { return 0; }

class HostWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.start(false)) << x_.error();
        env_.set("DISPLAY", x_.display());
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        std::lock_guard<std::mutex> lock(g_errors_lock);
        g_error_displays.clear();
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        x_.stop();
    }
    XServer x_;
    ScopedEnv env_;
    Display* display_ = nullptr;
};

TEST_F(HostWindowsTest, QueriesReadWhatTheWindowCarriesAndNothingOnceItIsGone) {
    const std::string names = std::string("pcsx2-qt") + '\0' + "PCSX2" + '\0';
    Window w = make_window(display_, 4321, "PCSX2 v2.2 — Región", names, true);
    const HostWindow window = static_cast<HostWindow>(w);
    char text[64];

    EXPECT_EQ(host_window_process_id(window), 4321u);
    EXPECT_TRUE(host_window_visible(window));
    host_window_title(window, text, sizeof text);
    EXPECT_STREQ(text, "PCSX2 v2.2 — Región");
    host_window_class(window, text, sizeof text);
    EXPECT_STREQ(text, "PCSX2");
    // Cut to fit, never inside a character: "—" is three bytes.
    char small[14];
    host_window_title(window, small, sizeof small);
    EXPECT_STREQ(small, "PCSX2 v2.2 ");

    // Without _NET_WM_NAME, the older WM_NAME in Latin-1.
    XDeleteProperty(display_, w, atom(display_, "_NET_WM_NAME"));
    XChangeProperty(display_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("Canci\xf3n"), 7);
    XSync(display_, False);
    host_window_title(window, text, sizeof text);
    EXPECT_STREQ(text, "Canción");

    // Both names are set: UTF-8 in _NET_WM_NAME, Latin-1 in WM_NAME.
    ASSERT_TRUE(host_set_window_title(window, "Zeltor: Vornhal ñ"));
    char* wm_name = nullptr;
    ASSERT_TRUE(XFetchName(display_, w, &wm_name));
    EXPECT_STREQ(wm_name, "Zeltor: Vornhal \xf1");
    XFree(wm_name);
    host_window_title(window, text, sizeof text);
    EXPECT_STREQ(text, "Zeltor: Vornhal ñ");

    XDestroyWindow(display_, w);
    XSync(display_, False);
    EXPECT_EQ(host_window_process_id(window), 0u);
    EXPECT_FALSE(host_window_visible(window));
    host_window_title(window, text, sizeof text);
    EXPECT_STREQ(text, "");
    host_window_class(window, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(host_set_window_title(window, "Zeltor"));
    std::lock_guard<std::mutex> lock(g_errors_lock);
    EXPECT_TRUE(g_error_displays.empty());
}

// What the watch's thread does each time it is woken. Every window is looked
// at. Of the test's targets, every other one is destroyed over another
// connection, and that connection synced, between the look and the rename, so
// the rename meets a window that has surely vanished; the others stay until
// they are renamed. Free-running churn windows are queried too, with no count:
// whether one is still there is the machine's speed.
struct Prober {
    Display* killer = nullptr;  // used only on the watch's thread
    std::atomic<int> calls{0};
    std::mutex lock;
    std::vector<Window> doomed, kept;  // the targets not yet dealt with
    int gone = 0;                      // doomed targets whose rename was refused
    int renamed = 0;                   // kept targets renamed
    int wrong = 0;                     // a doomed one renamed, a kept one refused
    bool done() {
        std::lock_guard<std::mutex> hold(lock);
        return doomed.empty() && kept.empty();
    }
};
bool take(std::vector<Window>* windows, Window w) {
    for (size_t i = 0; i < windows->size(); ++i) {
        if ((*windows)[i] != w) continue;
        windows->erase(windows->begin() + static_cast<long>(i));
        return true;
    }
    return false;
}
bool probe_window(HostWindow window, void* context) {
    Prober* prober = static_cast<Prober*>(context);
    char text[256];
    host_window_class(window, text, sizeof text);
    const bool churn = strcmp(text, "Churn") == 0;
    if (!churn && strcmp(text, "Target") != 0) return true;
    bool doomed = false, kept = false;
    if (!churn) {
        std::lock_guard<std::mutex> hold(prober->lock);
        doomed = take(&prober->doomed, static_cast<Window>(window));
        kept = !doomed && take(&prober->kept, static_cast<Window>(window));
    }
    if (doomed) {
        XDestroyWindow(prober->killer, static_cast<Window>(window));
        XSync(prober->killer, False);
    }
    host_window_process_id(window);
    host_window_visible(window);
    host_window_title(window, text, sizeof text);
    const bool renamed = host_set_window_title(window, "Zeltor: Vornhal");
    std::lock_guard<std::mutex> hold(prober->lock);
    if (doomed) ++(renamed ? prober->wrong : prober->gone);
    if (kept) ++(renamed ? prober->renamed : prober->wrong);
    return true;
}
HostWindow probe_all(void* context) {
    ++static_cast<Prober*>(context)->calls;
    host_enum_windows(probe_window, context);
    return 0;
}

TEST_F(HostWindowsTest, VanishingWindowsQueriedFromTheWatchNeverReachTheProcessWideErrorHandler) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The launcher's own handler, as the main thread would have it.
    XErrorHandler before = XSetErrorHandler(count_error);

    constexpr int kTargets = 12;
    Prober prober;
    prober.killer = XOpenDisplay(nullptr);
    ASSERT_NE(prober.killer, nullptr);
    const std::string target_names = std::string("target") + '\0' + "Target" + '\0';
    for (int i = 0; i < kTargets; ++i) {
        Window w = make_window(display_, 7, "Ventana", target_names, true);
        (i % 2 ? prober.kept : prober.doomed).push_back(w);
    }

    // Extra stress beside them: windows that come and go as fast as they can.
    std::atomic<bool> churning{true};
    std::thread churn([&] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        const std::string names = std::string("churn") + '\0' + "Churn" + '\0';
        std::vector<Window> shown;
        while (churning.load()) {
            shown.push_back(make_window(d, 7, "Ventana efímera", names, true));
            if (shown.size() > 4) {
                XDestroyWindow(d, shown.front());
                shown.erase(shown.begin());
            }
        }
        XCloseDisplay(d);
    });

    HostWindowWatch watch = {};
    ASSERT_TRUE(host_start_window_watch(0, 5, probe_all, &prober, &watch));

    // Meanwhile the main thread goes on with SDL windows and with Xlib errors
    // of its own, swapping handlers around requests as SDL does, until every
    // target was dealt with (a generous bound guards against a hang).
    int own_errors = 0;
    const Uint32 deadline = SDL_GetTicks() + 60000;
    do {
        SDL_Window* window = SDL_CreateWindow("Zeltor", 0, 0, 64, 48, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_SetWindowTitle(window, "Zeltor: Vornhal");
        SDL_PumpEvents();
        SDL_DestroyWindow(window);
        XErrorHandler mine = XSetErrorHandler(swapped_in);
        XSync(display_, False);
        XSetErrorHandler(mine);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, 0x1fffff, &attributes)) ++own_errors;
        XSync(display_, False);
    } while (!prober.done() && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline));

    host_stop_window_watch(&watch);
    churning.store(false);
    churn.join();
    XCloseDisplay(prober.killer);

    EXPECT_TRUE(prober.done());
    EXPECT_EQ(prober.gone, kTargets / 2);
    EXPECT_EQ(prober.renamed, kTargets / 2);
    EXPECT_EQ(prober.wrong, 0);
    EXPECT_GT(own_errors, 0);
    // The handler is still the main thread's, and every error it saw was one
    // of the main thread's own connection.
    EXPECT_EQ(XSetErrorHandler(before), count_error);
    std::lock_guard<std::mutex> lock(g_errors_lock);
    EXPECT_EQ(static_cast<int>(g_error_displays.size()), own_errors);
    for (Display* d : g_error_displays) EXPECT_EQ(d, display_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

struct Follower {
    std::atomic<int> calls{0};
    HostWindow follow = 0;
};
HostWindow count_call(void* context) {
    Follower* follower = static_cast<Follower*>(context);
    ++follower->calls;
    return follower->follow;
}

struct StopCase {
    const char* name;
    bool follows;     // it follows a window: nothing wakes it but the stop
    bool display;     // false: no X server to talk to
    int run_ms;       // 0: stopped at once; else until it has looked (this long without a display)
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class HostWindowWatchStopTest : public HostWindowsTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(HostWindowWatchStopTest, TheStopWaitsForTheThreadAndNothingIsCalledAfterIt) {
    const StopCase& c = GetParam();
    if (!c.display) env_.set("DISPLAY", ":1999");
    Follower follower;
    if (c.follows) follower.follow = static_cast<HostWindow>(make_window(display_, 7, "PCSX2", "", true));
    HostWindowWatch watch = {};
    ASSERT_TRUE(host_start_window_watch(0, 20, count_call, &follower, &watch));
    if (c.run_ms > 0 && c.display)
        EXPECT_TRUE(wait_until([&] { return follower.calls.load() >= 1; }, 10000))
            << "the watch never looked";
    else if (c.run_ms > 0)
        pause_for_ms(c.run_ms);  // nothing to be seen doing: it runs a while
    host_stop_window_watch(&watch);
    EXPECT_EQ(watch.handle, 0u);
    const int calls = follower.calls.load();

    // Windows come and go; a stopped watch hears of none of them.
    for (int i = 0; i < 5; ++i) XDestroyWindow(display_, make_window(display_, 7, "PCSX2", "", true));
    XSync(display_, False);
    pause_for_ms(200);
    EXPECT_EQ(follower.calls.load(), calls);
    if (c.run_ms > 0 && c.display) {
        EXPECT_GE(calls, 1);
    }
    host_stop_window_watch(&watch);  // a second stop does nothing
}

const StopCase kStopCases[] = {
    {"AtOnce", false, true, 0},
    {"WhileLooking", false, true, 300},
    {"WhileFollowing", true, true, 300},
    {"WithoutADisplay", false, false, 300},
};

INSTANTIATE_TEST_SUITE_P(Host, HostWindowWatchStopTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The watch hears of a window that comes and of the followed window's new title.
TEST_F(HostWindowsTest, TheWatchIsCalledWhenAWindowComesAndWhenTheFollowedOneIsRenamed) {
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<HostWindow> found{0};
        std::atomic<bool> title_changed{false};
    } seen;
    auto changed = [](void* context) -> HostWindow {
        Seen* s = static_cast<Seen*>(context);
        ++s->calls;
        struct Look {
            HostWindow window = 0;
        } look;
        host_enum_windows(
            [](HostWindow w, void* ctx) {
                if (host_window_process_id(w) != 4242) return true;
                static_cast<Look*>(ctx)->window = w;
                return false;
            },
            &look);
        if (look.window) {
            char title[64];
            host_window_title(look.window, title, sizeof title);
            if (strcmp(title, "Paused") == 0) s->title_changed = true;
        }
        s->found = look.window;
        return look.window;
    };
    HostWindowWatch watch = {};
    // A poll slower than the test: what it sees, it was told of.
    ASSERT_TRUE(host_start_window_watch(0, 60000, changed, &seen, &watch));
    ASSERT_TRUE(wait_until([&] { return seen.calls.load() >= 1; }, 10000));

    Window w = make_window(display_, 4242, "PCSX2", "", true);
    EXPECT_TRUE(wait_until([&] { return seen.found.load() == static_cast<HostWindow>(w); }, 10000));
    XChangeProperty(display_, w, atom(display_, "_NET_WM_NAME"), atom(display_, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("Paused"), 6);
    XSync(display_, False);
    EXPECT_TRUE(wait_until([&] { return seen.title_changed.load(); }, 10000));
    XDestroyWindow(display_, w);
    XSync(display_, False);
    EXPECT_TRUE(wait_until([&] { return seen.found.load() == 0; }, 10000));
    host_stop_window_watch(&watch);
}

}  // namespace

// The launcher's full-screen window, taken off the screen before its destroy
// under a window manager: unmapped at once, and SDL still destroys it.
TEST(HostSdlWindowTest, AFullScreenWindowIsWithdrawnAtOnceAndSdlStillDestroysIt) {
    XServer x;
    ASSERT_TRUE(x.start(true)) << x.error();
    ScopedEnv env;
    env.set("DISPLAY", x.display());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_FALSE(host_withdraw_sdl_window(nullptr));
    SDL_Window* window = SDL_CreateWindow("Zeltor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                                          SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    const HostWindow handle = static_cast<HostWindow>(info.info.x11.window);
    EXPECT_TRUE(host_window_visible(handle));

    EXPECT_TRUE(host_withdraw_sdl_window(window));
    // Nothing to wait for: the server has taken it when the call returns.
    EXPECT_FALSE(host_window_visible(handle));
    SDL_DestroyWindow(window);
    SDL_Quit();
}
