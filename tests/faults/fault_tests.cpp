// The real program under faults. Every case starts zeltor as a child under a
// timeout; whatever the fault, it has to end by itself (or when the test
// closes its launcher window, as a player would), never by a crash, and no
// file the player had may be lost or left half written.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/runner/runner_test_support.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

const std::string kZeltor = ZELTOR_PATH;
const std::string kFake = FAKE_EMULATOR_PATH;
constexpr int kChildTimeoutMs = 60000;
constexpr uid_t kNobody = 65534;

// Cleared for every child, with the stand-in emulator's own variables.
const char* const kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};

const char kBackFromGame[] = "Regresando a la pantalla principal desde el juego...";
const char kSettingsHeader[] = "# Zeltor: Vornhal - Quillox Settings\n";

struct Child {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    rlim_t file_size_limit = RLIM_INFINITY;
    bool unprivileged = false;
    std::string cwd;
    // Set: once close_after is in the log ("" for at once) and the program
    // shows a window on this display, the test closes it (SIGTERM, which SDL
    // turns into a quit request).
    std::string display;
    std::string close_after;
};

struct Outcome {
    bool ended = false;
    bool closed = false;
    int status = 0;
};

bool has_window_of(Display* d, Window w, unsigned long pid, Atom pid_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == pid) {
        XWindowAttributes attributes;
        found = XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
    }
    if (data) XFree(data);
    if (found) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
    for (unsigned int i = 0; i < n && !found; ++i) found = has_window_of(d, children[i], pid, pid_atom);
    if (children) XFree(children);
    return found;
}

// fork, then the fault's conditions, then exec; the child leads its own
// process group so that a stray emulator goes with it at the end.
Outcome run_child(const Child& c, const std::string& out_dir) {
    std::vector<std::string> args = {kZeltor};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string out_path = out_dir + "/stdout.txt";
    std::string err_path = out_dir + "/stderr.txt";

    Outcome outcome;
    pid_t pid = fork();
    if (pid < 0) return outcome;
    if (pid == 0) {
        setpgid(0, 0);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& name : c.unset) unsetenv(name.c_str());
        for (const auto& kv : c.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        // A write past the limit then fails with EFBIG instead of ending the program.
        signal(SIGXFSZ, SIG_IGN);
        if (c.file_size_limit != RLIM_INFINITY) {
            struct rlimit limit = {c.file_size_limit, c.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        // Root ignores permission bits; read-only cases run as nobody.
        if (c.unprivileged && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(124);
        if (chdir(c.cwd.c_str()) != 0) _exit(123);
        execv(argv[0], argv.data());
        _exit(127);
    }

    Display* d = nullptr;
    std::string log = c.cwd + "/zeltor_debug.log";
    outcome.ended = wait_until(
        [&] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                outcome.status = status;
                return true;
            }
            if (!c.display.empty() && !outcome.closed &&
                (c.close_after.empty() || log_holds(log, c.close_after))) {
                if (!d) {
                    // The program's window may vanish while it is looked at.
                    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
                    d = XOpenDisplay(c.display.c_str());
                }
                if (d && has_window_of(d, DefaultRootWindow(d), static_cast<unsigned long>(pid),
                                       XInternAtom(d, "_NET_WM_PID", False))) {
                    kill(pid, SIGTERM);
                    outcome.closed = true;
                }
            }
            return false;
        },
        kChildTimeoutMs);
    if (d) XCloseDisplay(d);
    kill(-pid, SIGKILL);  // a child past its time, and whatever it started and left running
    if (!outcome.ended) waitpid(pid, nullptr, 0);
    return outcome;
}

std::string describe(const Outcome& o) {
    if (!o.ended) return "still running after the timeout";
    if (WIFSIGNALED(o.status)) return "ended by signal " + std::to_string(WTERMSIG(o.status));
    return "exit code " + std::to_string(WEXITSTATUS(o.status));
}

// Ended by itself with one of the codes, or by the test's own close request.
::testing::AssertionResult ended_cleanly(const Outcome& o, std::vector<int> codes) {
    if (o.ended && WIFEXITED(o.status) &&
        std::find(codes.begin(), codes.end(), WEXITSTATUS(o.status)) != codes.end())
        return ::testing::AssertionSuccess();
    if (o.ended && o.closed && WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGTERM)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(o);
}

class FaultTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = dir().string();
        chmod(root_.c_str(), 0755);
        fs::create_directories(work());
        fs::create_directories(path("config/PCSX2/inis"));
        fs::create_directories(path("home"));
        child_.cwd = work();
        child_.env = {{"XDG_CONFIG_HOME", path("config")},
                      {"HOME", path("home")},
                      {"FAKE_EMULATOR_RECORD", path("record.txt")}};
        for (const char* name : kDisplayVariables) child_.unset.push_back(name);
        for (const char* name : kFakeEmulatorVariables) child_.unset.push_back(name);
    }

    std::string work() const { return path("work"); }
    std::string in_work(const std::string& name) const { return work() + "/" + name; }
    std::string ini() const { return path("config/PCSX2/inis/PCSX2.ini"); }

    // The game's image and a settings.toml that names the stand-in emulator.
    void set_up_game() {
        ASSERT_TRUE(make_game_iso(in_work("game.iso")));
        write_file(in_work("settings.toml"), "engine_path = \"" + kFake + "\"\n");
    }

    void on_display() {
        ASSERT_TRUE(x_.start(false)) << x_.error();
        child_.display = x_.display();
        child_.env.emplace_back("DISPLAY", x_.display());
    }

    void set(const std::string& name, const std::string& value) { child_.env.emplace_back(name, value); }

    Outcome run() { return run_child(child_, root_); }
    std::string err() const { return read_file(path("stderr.txt")); }
    bool emulator_started() const { return !record_value(read_record(path("record.txt")), "pid").empty(); }

    std::string root_;
    Child child_;
    XServer x_;
};

// A PCSX2.ini of some kilobytes with keys our per-game file sets otherwise;
// it is only ever read.
std::string original_ini() {
    std::string text = "[EmuCore]\nEnableCheats = false\nEnablePatches = false\n[EmuCore/GS]\nfilter = 0\n";
    for (int i = 0; i < 300; ++i) text += "SomeOtherKey" + std::to_string(i) + " = value\n";
    return text + "OsdShowMessages = true\n";
}

// ---- A file-size limit during each write of a game start --------------------------

struct LimitCase {
    const char* name;
    rlim_t limit;
    bool rewritten;  // the game's files brought up to date (only without a limit)
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class fault_size_limit : public FaultTest, public ::testing::WithParamInterface<LimitCase> {};

// The files a game start writes beside PCSX2.ini, below the user folder.
const char* const kGameStartFiles[] = {
    "gamesettings/SLES-80417.ini",
    "gamesettings/SLES-80417_5D0C3A7E.ini",
    "patches/5D0C3A7E.pnach",
    "cheats/5D0C3A7E.pnach",
};

TEST_P(fault_size_limit, AGameStartKeepsEveryFileWholeOrRewritesItInFull) {
    set_up_game();
    const std::string settings = read_file(in_work("settings.toml"));
    child_.args = {"--no-launcher", "--iso", "game.iso"};

    // What each file holds after a start with room to spare.
    std::vector<std::string> complete;
    run();
    for (const char* name : kGameStartFiles) complete.push_back(read_file(path("config/PCSX2/") + name));

    // Files from an earlier run, each different from what this run writes.
    const std::string earlier = "; from an earlier run\n" + std::string(2000, ';') + "\n";
    for (const char* name : kGameStartFiles) write_file(path("config/PCSX2/") + name, earlier);
    write_file(ini(), original_ini());
    fs::remove(path("record.txt"));

    child_.file_size_limit = GetParam().limit;
    Outcome o = run();
    // After the game the launcher cannot open without a display: code 1.
    EXPECT_TRUE(ended_cleanly(o, {1}));
    if (GetParam().rewritten) {
        EXPECT_TRUE(emulator_started());
    }
    EXPECT_EQ(read_file(ini()), original_ini());
    EXPECT_FALSE(fs::exists(ini() + ".zeltor-new"));
    for (size_t i = 0; i < complete.size(); ++i) {
        const std::string file = path("config/PCSX2/") + kGameStartFiles[i];
        SCOPED_TRACE(kGameStartFiles[i]);
        const std::string now = read_file(file);
        EXPECT_TRUE(now == earlier || now == complete[i]) << now.size() << " bytes: " << now.substr(0, 80);
        if (GetParam().rewritten) {
            EXPECT_EQ(now, complete[i]);
        }
        EXPECT_FALSE(fs::exists(file + ".zeltor-new"));
    }
    EXPECT_EQ(read_file(in_work("settings.toml")), settings);
}

INSTANTIATE_TEST_SUITE_P(, fault_size_limit,
                         ::testing::Values(LimitCase{"none", RLIM_INFINITY, true}, LimitCase{"zero", 0, false},
                                           LimitCase{"one_byte", 1, false}, LimitCase{"half_kib", 512, false},
                                           LimitCase{"four_kib", 4096, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file-size limit while the launcher saves settings.toml and disc.cfg --------

struct SaveCase {
    const char* name;
    rlim_t limit;
    bool settings_kept;
    bool disc_kept;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class fault_launcher_save_limit : public FaultTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(fault_launcher_save_limit, TheLauncherNeverLeavesSettingsEmptyOrCut) {
    std::string settings = "# set by hand\n";
    for (int i = 0; i < 30; ++i) settings += "# note " + std::string(20, 'n') + "\n";
    settings += "render_scale = 3\niso_path = \"game.iso\"\n";
    const std::string disc = "old/" + std::string(200, 'x') + ".iso\n";
    write_file(in_work("settings.toml"), settings);
    write_file(in_work("disc.cfg"), disc);
    ASSERT_TRUE(make_game_iso(in_work("game.iso")));
    on_display();
    child_.file_size_limit = GetParam().limit;
    Outcome o = run();
    EXPECT_TRUE(o.closed) << "the launcher window never showed";
    EXPECT_TRUE(ended_cleanly(o, {0}));

    std::string now = read_file(in_work("settings.toml"));
    if (GetParam().settings_kept) {
        EXPECT_EQ(now, settings);
    } else {
        EXPECT_EQ(now.rfind(kSettingsHeader, 0), 0u) << now;
        EXPECT_NE(now.find("\nrender_scale = 3\n"), std::string::npos) << now;
        EXPECT_NE(now.find("\nrecomp_vu_recompiler = 1\niso_path = \"game.iso\"\n"), std::string::npos) << now;
    }
    EXPECT_EQ(read_file(in_work("disc.cfg")), GetParam().disc_kept ? disc : "game.iso\n");
    EXPECT_FALSE(fs::exists(in_work("settings.toml.tmp")));
    EXPECT_FALSE(fs::exists(in_work("disc.cfg.tmp")));
}

INSTANTIATE_TEST_SUITE_P(, fault_launcher_save_limit,
                         ::testing::Values(SaveCase{"none", RLIM_INFINITY, false, false},
                                           SaveCase{"zero", 0, true, true}, SaveCase{"bytes_64", 64, true, false},
                                           SaveCase{"bytes_300", 300, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Folders that cannot be written, no home ----------------------------------------

TEST_F(FaultTest, AReadOnlyWorkingFolderStillPlaysTheGame) {
    set_up_game();
    write_file(ini(), original_ini());
    // nobody may write the record and the emulator's folder, not the working folder.
    chown(root_.c_str(), kNobody, kNobody);
    for (const auto& entry : fs::recursive_directory_iterator(path("config")))
        chown(entry.path().c_str(), kNobody, kNobody);
    chown(path("config").c_str(), kNobody, kNobody);
    chmod(work().c_str(), 0555);
    child_.unprivileged = true;
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));
    EXPECT_TRUE(emulator_started());
    EXPECT_FALSE(fs::exists(in_work("zeltor_debug.log")));
    EXPECT_EQ(read_file(ini()), original_ini());
    EXPECT_TRUE(fs::exists(path("config/PCSX2/gamesettings/SLES-80417_5D0C3A7E.ini")));
}

TEST_F(FaultTest, ReadOnlyWorkingAndEmulatorFoldersKeepEveryFile) {
    set_up_game();
    write_file(ini(), original_ini());
    chown(root_.c_str(), kNobody, kNobody);
    chmod(work().c_str(), 0555);
    chmod(path("config/PCSX2/inis").c_str(), 0555);
    chmod(path("config/PCSX2").c_str(), 0555);
    child_.unprivileged = true;
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));
    EXPECT_TRUE(emulator_started());
    EXPECT_EQ(read_file(ini()), original_ini());
    EXPECT_FALSE(fs::exists(path("config/PCSX2/gamesettings")));
}

TEST_F(FaultTest, NoHomeAndNoConfigFolderStillPlayTheGame) {
    set_up_game();
    child_.env.erase(child_.env.begin(), child_.env.begin() + 2);  // XDG_CONFIG_HOME and HOME
    child_.unset.push_back("XDG_CONFIG_HOME");
    child_.unset.push_back("HOME");
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));
    EXPECT_TRUE(emulator_started());
    EXPECT_TRUE(fs::is_empty(path("config/PCSX2/inis")));
    EXPECT_FALSE(fs::exists(path("config/PCSX2/gamesettings")));
}

// ---- Emulators that misbehave ----------------------------------------------------------

struct EmulatorCase {
    const char* name;
    const char* kind;  // "folder", "plain_file" or "fake"
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<int> codes;
    const char* log_line;  // in the log once it has ended
};

void PrintTo(const EmulatorCase& c, std::ostream* os) { *os << c.name; }

class fault_emulator : public FaultTest, public ::testing::WithParamInterface<EmulatorCase> {};

TEST_P(fault_emulator, TheProgramGoesOn) {
    const EmulatorCase& c = GetParam();
    ASSERT_TRUE(make_game_iso(in_work("game.iso")));
    std::string engine = kFake;
    if (std::string(c.kind) == "folder") {
        engine = in_work("emulator");
        fs::create_directories(engine);
    } else if (std::string(c.kind) == "plain_file") {
        engine = in_work("pcsx2-qt");
        fs::copy_file(kFake, engine);
        chmod(engine.c_str(), 0644);
    }
    write_file(in_work("settings.toml"), "engine_path = \"" + engine + "\"\n");
    for (const auto& kv : c.env) set(kv.first, kv.second);
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, c.codes));
    EXPECT_TRUE(log_holds(in_work("zeltor_debug.log"), c.log_line)) << read_file(in_work("zeltor_debug.log"));
}

std::vector<EmulatorCase> emulator_cases() {
    const char* failed = "[GAME_RUNNER] Fallo al iniciar el proceso del juego. Error code: 13";
    // A start that fails brings the launcher back, which cannot open here: 1.
    return {
        {"a_folder", "folder", {}, {1}, failed},
        {"not_executable", "plain_file", {}, {1}, failed},
        {"killed_by_sigkill", "fake", {{"FAKE_EMULATOR_SIGNAL", "9"}}, {1},
         "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: 137"},
        {"killed_by_sigsegv", "fake", {{"FAKE_EMULATOR_SIGNAL", "11"}}, {1},
         "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: 139"},
    };
}

INSTANTIATE_TEST_SUITE_P(, fault_emulator, ::testing::ValuesIn(emulator_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Cases that end in the launcher's window on a private X server; the test
// closes it once it shows.
class fault_launcher : public FaultTest {};

TEST_F(fault_launcher, AnEmulatorThatNeverShowsAWindow) {
    set_up_game();
    on_display();
    set("FAKE_EMULATOR_LIFETIME_MS", "2000");
    child_.close_after = kBackFromGame;
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(o.closed) << "the launcher window never showed";
    EXPECT_TRUE(ended_cleanly(o, {0}));
    EXPECT_TRUE(log_holds(in_work("zeltor_debug.log"), "[GAME_RUNNER] Sesion de Zeltor finalizada. Exit code: 0"));
    EXPECT_EQ(record_value(read_record(path("record.txt")), "title"), "");
}

// The window is looked for as long as the emulator runs, however late it shows.
TEST_F(fault_launcher, AWindowAfterFiveSecondsIsWaitedFor) {
    set_up_game();
    on_display();
    set("FAKE_EMULATOR_WINDOW_MS", "5000");
    // Renamed, it ends soon after; the lifetime only caps a rename that never comes.
    set("FAKE_EMULATOR_LINGER_MS", "400");
    set("FAKE_EMULATOR_LIFETIME_MS", "30000");
    child_.close_after = kBackFromGame;
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    Outcome o = run();
    EXPECT_TRUE(o.closed) << "the launcher window never showed";
    EXPECT_TRUE(ended_cleanly(o, {0}));
    Record record = read_record(path("record.txt"));
    EXPECT_FALSE(record_value(record, "mapped").empty());
    EXPECT_EQ(record_value(record, "renames"), "1");
    EXPECT_EQ(record_value(record, "title"), "Zeltor: Vornhal (PC Standalone Edition)");
}

// ---- Long image paths with quotes, blanks and non-ASCII letters ---------------------

// A relative path of exactly length bytes below the working folder, every
// folder name holding double quotes, blanks and letters outside ASCII.
std::string odd_path(size_t length) {
    const std::string part = "Zeltor \"Vornhal\" ñandú – copia/";
    std::string p;
    while (p.size() + part.size() + 20 < length) p += part;
    size_t rest = length - p.size();
    return p + std::string(rest - 9, 'x') + " game.iso";
}

class fault_image_path : public FaultTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(fault_image_path, ALongOddPathNeitherCrashesNorLosesTheImage) {
    std::string relative = odd_path(GetParam());
    ASSERT_EQ(relative.size(), GetParam());
    fs::create_directories(fs::path(in_work(relative)).parent_path());
    ASSERT_TRUE(make_game_iso(in_work(relative)));
    write_file(in_work("settings.toml"), "engine_path = \"" + kFake + "\"\n");
    child_.args = {"--no-launcher", "--iso", relative};
    Outcome o = run();
    // 0: the emulator could not be started; 1: the launcher cannot open.
    EXPECT_TRUE(ended_cleanly(o, {0, 1}));
    EXPECT_TRUE(fs::exists(in_work(relative)));
    // The program keeps image paths of up to 511 bytes; a longer one is cut,
    // names no file and gets the missing-disc warning instead of a game. The
    // emulator is handed at most 259 bytes, so a kept path longer than that
    // is refused rather than cut to another file's name.
    if (GetParam() >= 512) {
        EXPECT_FALSE(emulator_started());
        EXPECT_NE(err().find("Zeltor Recomp — Disco Requerido"), std::string::npos) << err();
    } else if (GetParam() >= 260) {
        EXPECT_FALSE(emulator_started());
        EXPECT_NE(err().find("Error de Ejecución"), std::string::npos) << err();
    } else {
        EXPECT_TRUE(emulator_started());
    }
}

INSTANTIATE_TEST_SUITE_P(, fault_image_path, ::testing::Values(259, 260, 511, 512, 700),
                         [](const auto& info) { return "bytes_" + std::to_string(info.param); });

// ---- Garbage and huge settings.toml and disc.cfg -----------------------------------

struct GarbageCase {
    const char* name;
    std::string (*make)();
    bool sparse;  // the content is that many zero bytes, written as a hole
};

void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

std::string random_bytes() {
    std::mt19937 generator(20261215);
    std::string bytes(65536, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}
std::string one_huge_line() { return std::string(16u << 20, 'A'); }
std::string long_engine_lines() {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "engine_path = \"" + std::string(16384, 'p') + "\"\niso_path = " + std::string(9000, 'i') + "\n";
    return text;
}
std::string sparse_size() { return std::string(); }

class GarbageTest : public FaultTest, public ::testing::WithParamInterface<GarbageCase> {
protected:
    void write_garbage(const std::string& name) {
        if (GetParam().sparse) {
            write_file(name, "");
            fs::resize_file(name, 64u << 20);
        } else {
            write_file(name, GetParam().make());
        }
    }
};

class fault_garbage : public GarbageTest {};
class fault_launcher_garbage : public GarbageTest {};

TEST_P(fault_garbage, ReadingThemNeitherCrashesNorChangesThem) {
    ASSERT_TRUE(make_game_iso(in_work("game.iso")));
    write_garbage(in_work("settings.toml"));
    write_garbage(in_work("disc.cfg"));
    const std::string settings = read_file(in_work("settings.toml"));
    const std::string disc = read_file(in_work("disc.cfg"));

    // disc.cfg names the image: the warning, then no launcher without a display.
    child_.args = {"--no-launcher"};
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));

    // settings.toml names the emulator: none found, the question is a No, and
    // the launcher that comes back cannot open without a display.
    child_.args = {"--no-launcher", "--iso", "game.iso"};
    o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));
    EXPECT_NE(err().find("Zeltor: Localizar Motor Gráfico"), std::string::npos) << err().substr(0, 2000);
    EXPECT_TRUE(read_file(in_work("settings.toml")) == settings);
    EXPECT_TRUE(read_file(in_work("disc.cfg")) == disc);
}

// The launcher loads them and, when closed, writes a whole new settings.toml.
TEST_P(fault_launcher_garbage, TheLauncherReplacesThemWithWholeFiles) {
    write_garbage(in_work("settings.toml"));
    write_garbage(in_work("disc.cfg"));
    on_display();
    Outcome o = run();
    EXPECT_TRUE(o.closed) << "the launcher window never showed";
    EXPECT_TRUE(ended_cleanly(o, {0}));
    std::string now = read_file(in_work("settings.toml"));
    EXPECT_EQ(now.rfind(kSettingsHeader, 0), 0u) << now.substr(0, 200);
    EXPECT_NE(now.find("\nrecomp_vu_recompiler = "), std::string::npos) << now.substr(0, 2000);
    EXPECT_EQ(now.back(), '\n');
    EXPECT_FALSE(fs::exists(in_work("settings.toml.tmp")));
}

const GarbageCase kGarbageCases[] = {
    {"random_bytes", random_bytes, false},
    {"one_16_mib_line", one_huge_line, false},
    {"long_lines", long_engine_lines, false},
    {"sparse_64_mib", sparse_size, true},
};

INSTANTIATE_TEST_SUITE_P(, fault_garbage, ::testing::ValuesIn(kGarbageCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(, fault_launcher_garbage, ::testing::ValuesIn(kGarbageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- No display at all -------------------------------------------------------------------

struct DisplayCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class fault_no_display : public FaultTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(fault_no_display, TheLauncherGivesUpWithCodeOneAndSaysWhy) {
    for (const auto& kv : GetParam().env) set(kv.first, kv.second);
    Outcome o = run();
    EXPECT_TRUE(ended_cleanly(o, {1}));
    EXPECT_NE(err().find("No se pudo inicializar la interfaz grafica de Zeltor Recomp."), std::string::npos)
        << err();
    EXPECT_FALSE(fs::exists(in_work("settings.toml")));
}

INSTANTIATE_TEST_SUITE_P(, fault_no_display,
                         ::testing::Values(DisplayCase{"no_variable", {}},
                                           DisplayCase{"no_server", {{"DISPLAY", ":4999"}}},
                                           DisplayCase{"no_video_driver", {{"SDL_VIDEODRIVER", "none"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// WAYLAND_DISPLAY left over from another session: no compositor behind it, so
// the reason has to reach standard error rather than a box nobody can show.
TEST_F(fault_no_display, AWaylandVariableWithoutACompositor) {
    const std::string runtime = path("runtime");
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    // A socket file that nobody listens on any more, as a crashed compositor leaves.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string stale = runtime + "/wayland-stale";
    ASSERT_LT(stale.size(), sizeof address.sun_path);
    memcpy(address.sun_path, stale.c_str(), stale.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);

    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"WAYLAND_DISPLAY", "wayland-0"}},
        {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runtime}},
        {{"WAYLAND_DISPLAY", "wayland-stale"}, {"XDG_RUNTIME_DIR", runtime}},
        {{"WAYLAND_DISPLAY", stale}},
    };
    const auto base_env = child_.env;
    for (const auto& env : cases) {
        SCOPED_TRACE(env.back().second);
        child_.env = base_env;
        for (const auto& kv : env) set(kv.first, kv.second);
        Outcome o = run();
        EXPECT_TRUE(ended_cleanly(o, {1}));
        EXPECT_NE(err().find("No se pudo inicializar la interfaz grafica de Zeltor Recomp."), std::string::npos)
            << err();
    }
}

}  // namespace
