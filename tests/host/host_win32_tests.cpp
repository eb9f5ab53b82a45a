// The Windows host layer, run for real (under Wine on the build machine).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "common/log.h"
#include "common/records.h"
#include "host/win32.h"
#include "tests/support/win32_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// The tests mix relative names, path() and write_file() freely, which works because the working
// directory is the temporary folder.
class HostWin32Test : public TempDirTest {};

// In UTF-8 each accented letter takes two bytes and the dash three, so bytes and characters never
// line up here.
const char kAccented[] = "Región ejecución — ñandú";

TEST_F(HostWin32Test, NonAsciiPathsWorkForEveryFileOperation) {
    const std::string folder = std::string(kAccented);
    ASSERT_TRUE(host_create_folder(folder.c_str()));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(host_create_folder(folder.c_str()));
    EXPECT_TRUE(host_path_exists(folder.c_str()));
    const std::string file = folder + "\\Zeltor – Vornhal.iso";
    FILE* f = host_fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("línea uno\nlínea dos\n", f);
    fclose(f);
    EXPECT_TRUE(host_path_exists(file.c_str()));
    // Text mode writes CR LF on Windows.
    FILE* raw = host_fopen(file.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    char bytes[64] = {};
    size_t n = fread(bytes, 1, sizeof bytes - 1, raw);
    fclose(raw);
    // Read back in binary, the CRs stay visible: each line is 9 characters but 10 bytes, as "í"
    // takes two, and with CR LF the two lines make 24 bytes.
    EXPECT_EQ(std::string(bytes, n), "línea uno\r\nlínea dos\r\n");

    const std::string moved = folder + "\\nuevo.tmp";
    f = host_fopen(moved.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("nuevo", f);
    fclose(f);
    // The target already exists, so this must overwrite it, and the source name must be gone
    // afterwards. Both files are closed first, since Windows normally refuses to rename or replace
    // a file that is still open through the C runtime.
    EXPECT_TRUE(host_replace_file(moved.c_str(), file.c_str()));
    EXPECT_FALSE(host_path_exists(moved.c_str()));
    EXPECT_TRUE(host_remove_file(file.c_str()));
    EXPECT_FALSE(host_path_exists(file.c_str()));
}

TEST_F(HostWin32Test, LargeSeeksWorkOnSparseFiles) {
    FILE* f = host_fopen("big.bin", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Sets the length to 2^32 + 10 without the test writing 4 GiB of data.
    fs::resize_file("big.bin", 4294967296ull + 10);
    f = host_fopen("big.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(host_seek64(f, 0, SEEK_END));
    // A position cut to 32 bits would show here as 10, and as 0 after the seek below.
    EXPECT_EQ(host_tell64(f), 4294967306ll);
    EXPECT_TRUE(host_seek64(f, 4294967296ll, SEEK_SET));
    EXPECT_EQ(host_tell64(f), 4294967296ll);
    fclose(f);
}

// An append that failed midway is taken back to the old end, in the
// unbuffered text mode the locator appends with.
TEST_F(HostWin32Test, AnAppendIsCutBackToTheOldEnd) {
    write_file("settings.toml", "fullscreen = 1\r\n");
    FILE* f = host_fopen("settings.toml", "a");
    ASSERT_NE(f, nullptr);
    // Without a buffer each fputs reaches the file at once. With one, the partial text could still
    // be in memory during the cut and be flushed after it. setvbuf has to come before any other
    // use of the stream.
    setvbuf(f, nullptr, _IONBF, 0);
    // A stream opened for append need not stand at the end before its first write, so the old end
    // is sought explicitly.
    ASSERT_TRUE(host_seek64(f, 0, SEEK_END));
    const int64_t end = host_tell64(f);
    // "fullscreen = 1" is 14 bytes, and CR LF makes 16.
    EXPECT_EQ(end, 16);
    fputs("engine_path = \"C:\\ha", f);
    EXPECT_TRUE(host_truncate_file(f, end));
    // Append mode writes at whatever the end is now, so after the cut this line starts at offset
    // 16, where the partial one had started.
    fputs("engine_path = \"C:\\x.exe\"\n", f);
    fclose(f);
    EXPECT_EQ(read_file("settings.toml"), "fullscreen = 1\r\nengine_path = \"C:\\x.exe\"\r\n");
}

TEST_F(HostWin32Test, FullPathSearchAndDocuments) {
    char out[kPathCapacity];
    // "." drops out and "b\.." cancels itself, leaving a\game.iso. Neither a nor b exists, so the
    // path must be resolved as text alone.
    ASSERT_TRUE(host_full_path("a\\.\\b\\..\\game.iso", out, sizeof out));
    std::string expected = fs::current_path().string() + "\\a\\game.iso";
    EXPECT_EQ(std::string(out), expected);

    fs::create_directory("bin");
    // Two bytes are enough: the search goes by name and does not need a program that can run.
    write_file("bin/pcsx2-qt.exe", "MZ");
    // The new folder goes first, so its copy is found before one installed on the machine. getenv
    // may return null, which must not be added to a std::string.
    std::string path_var = path("bin") + ";" + (getenv("PATH") ? getenv("PATH") : "");
    SetEnvironmentVariableW(L"PATH", wide(path_var).c_str());
    ASSERT_TRUE(host_find_executable("pcsx2-qt.exe", out, sizeof out));
    // Compares the files themselves, as the two spellings may differ in slashes or letter case.
    EXPECT_TRUE(fs::equivalent(out, path("bin/pcsx2-qt.exe"))) << out;
    EXPECT_FALSE(host_find_executable("pcsx2-missing.exe", out, sizeof out));

    ASSERT_TRUE(host_documents_folder(out, sizeof out));
    EXPECT_NE(std::string(out).find("Documents"), std::string::npos) << out;
    EXPECT_EQ(host_path_separator(), '\\');
}

// Answers the first box of this process that shows up: reads its title back,
// then presses the given button.
struct BoxAnswer {
    std::wstring title;
    int button;
    std::atomic<bool> seen{false};
    // A plain string, written by the answering thread and read by the test only after join().
    std::wstring read_title;
};

void answer_box(BoxAnswer* answer) {
    HWND box = nullptr;
    if (!wait_until(
            [&] { return (box = FindWindowW(L"#32770", answer->title.c_str())) != nullptr; },
            30000))
        return;
    wchar_t title[256] = {};
    GetWindowTextW(box, title, 256);
    answer->read_title = title;
    answer->seen = true;
    PostMessageW(box, WM_COMMAND, answer->button, 0);
}

TEST_F(HostWin32Test, MessageBoxesShowAccentedTitlesAndAnswerYesOrNo) {
    struct Case {
        HostBoxKind kind;
        const char* title;
        int button;
        // True for Yes alone: OK on a warning or an error gives false, just as No does.
        bool expected;
    } cases[] = {
        {HostBoxKind::Warning, "Zeltor Recomp — Disco Requerido", IDOK, false},
        {HostBoxKind::Error, "Error de Ejecución", IDOK, false},
        {HostBoxKind::Question, "Zeltor: Localizar Motor Gráfico", IDYES, true},
        {HostBoxKind::Question, "Zeltor: Localizar Motor Gráfico", IDNO, false},
    };
    for (const Case& c : cases) {
        // A new answer for each case, since seen must start false or the thread would end without
        // looking.
        BoxAnswer answer;
        answer.title = wide(c.title);
        answer.button = c.button;
        std::thread answering(answer_box, &answer);
        bool result = host_message_box(c.kind, c.title, "¿Deseas buscar manualmente el archivo?");
        answering.join();
        EXPECT_TRUE(answer.seen) << c.title;
        EXPECT_EQ(answer.read_title, wide(c.title));
        EXPECT_EQ(result, c.expected) << c.title;
    }
}

// Drives the open-file dialog like a player: waits for it, notes what it
// looks like, types a path into the file name box and presses Open (or Cancel).
struct DialogDriver {
    std::wstring title;
    std::wstring browse;  // a folder opened first, as a player moves about; empty: none
    std::wstring typed;   // empty: cancel
    HWND owner = nullptr;
    std::atomic<bool> seen{false};
    // This and owner_enabled start at the values the test rejects, so a driver that never looked
    // cannot make it pass.
    bool topmost = false;
    bool owner_enabled = true;
    // Set when the dialog is still open about 3 seconds after its answer.
    bool stuck = false;
};

// The folder the dialog shows.
std::wstring shown_folder(HWND dialog) {
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return folder;
}

void drive_dialog(DialogDriver* driver) {
    HWND dialog = nullptr;
    if (!wait_until(
            [&] {
                dialog = FindWindowW(L"#32770", driver->title.c_str());
                return dialog && IsWindowVisible(dialog);
            },
            30000))
        return;
    // It may show itself before its set-up is over; once its thread answers
    // a message, that is done and it waits for the player.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 30000, &answer);
    driver->topmost = (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (driver->owner) driver->owner_enabled = IsWindowEnabled(driver->owner) != 0;
    driver->seen = true;
    if (!driver->browse.empty()) {
        // A folder in the file name box makes Open show that folder.
        SetDlgItemTextW(dialog, 0x47c, driver->browse.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        wait_until(
            [&] { return _wcsicmp(shown_folder(dialog).c_str(), driver->browse.c_str()) == 0; },
            30000);
    }
    if (driver->typed.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        SetDlgItemTextW(dialog, 0x47c, driver->typed.c_str());  // the file name box
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    // A dialog that refused the name (and shows its own message) must not
    // hang the suite: answer the message and cancel, the test then fails.
    if (!wait_until([&] { return !IsWindow(dialog); }, 30000)) {
        driver->stuck = true;
        for (int tries = 0; tries < 20 && IsWindow(dialog); ++tries) {
            HWND popup = GetWindow(dialog, GW_ENABLEDPOPUP);
            if (popup && popup != dialog) PostMessageW(popup, WM_COMMAND, IDOK, 0);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            Sleep(200);
        }
    }
}

// The label the player sees comes first, then its patterns separated by semicolons. Both dialog
// tests use this table and pass its length separately, so a new row means changing filter_count
// there.
const HostFileFilter kImageFilters[] = {
    {"Imagenes de PlayStation 2 (*.iso;*.bin;*.cso;*.chd)", "*.iso;*.bin;*.cso;*.chd"},
    {"Todos los archivos (*.*)", "*.*"},
};

TEST_F(HostWin32Test, ThePickerIsTopmostDisablesItsOwnerAndKeepsTheWorkingDirectory) {
    // Built as UTF-8 throughout: the narrow strings of std::filesystem are in
    // the ANSI code page here, which is exactly what the program must not use.
    const std::string folder = dir().u8string() + "\\elsewhere\\Región";
    // u8path because the name is UTF-8; a plain std::string would be read in the ANSI code page.
    fs::create_directories(fs::u8path(folder));
    const std::string chosen = folder + "\\Zeltor - Vornhal.iso";
    // The file has to exist, as the options below include kFileDialogFileMustExist.
    FILE* image = host_fopen(chosen.c_str(), "wb");
    ASSERT_NE(image, nullptr);
    fclose(image);
    HWND owner = CreateWindowExW(0, L"STATIC", L"launcher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    const std::string before = fs::current_path().string();

    HostFileDialog dialog = {};
    dialog.owner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
    dialog.title = "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)";
    dialog.filters = kImageFilters;
    dialog.filter_count = 2;
    dialog.options = 0x00800000 | kFileDialogExplorer | kFileDialogFileMustExist | kFileDialogPathMustExist |
                     kFileDialogEnableHook | kFileDialogNoChangeDir;

    DialogDriver pick;
    pick.title = wide(dialog.title);
    pick.typed = wide(chosen);
    pick.owner = owner;
    // Started first, because the dialog call does not return until someone answers it.
    std::thread picking(drive_dialog, &pick);
    char out[kPathCapacity] = "untouched";
    bool picked = host_open_file_dialog(dialog, out, sizeof out);
    picking.join();
    // The checks wait until after join(): an ASSERT that returned earlier would destroy a running
    // std::thread, which ends the whole program.
    ASSERT_TRUE(pick.seen);
    EXPECT_FALSE(pick.stuck);
    EXPECT_TRUE(pick.topmost);
    // Disabled while the dialog was open; after the call it must be enabled again.
    EXPECT_FALSE(pick.owner_enabled);
    ASSERT_TRUE(picked);
    EXPECT_EQ(std::string(out), chosen);
    EXPECT_EQ(fs::current_path().string(), before);
    EXPECT_TRUE(IsWindowEnabled(owner));

    // typed stays empty, so the driver cancels. A cancelled dialog returns false and must leave
    // the caller's buffer as it was.
    DialogDriver cancel;
    cancel.title = wide(dialog.title);
    cancel.owner = owner;
    std::thread cancelling(drive_dialog, &cancel);
    char untouched[kPathCapacity] = "untouched";
    EXPECT_FALSE(host_open_file_dialog(dialog, untouched, sizeof untouched));
    cancelling.join();
    EXPECT_TRUE(cancel.seen);
    EXPECT_STREQ(untouched, "untouched");
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// Whatever the options (the locator's leave out OFN_NOCHANGEDIR), and whether
// the player opens a file elsewhere, browses elsewhere and opens one there, or
// browses elsewhere and cancels, the working directory stays: settings.toml,
// the log and relative image paths are found where they were.
TEST_F(HostWin32Test, TheDialogsLeaveTheWorkingDirectoryWhereItWas) {
    const std::string elsewhere = dir().u8string() + "\\elsewhere\\Región";
    fs::create_directories(fs::u8path(elsewhere));
    const std::string chosen = elsewhere + "\\pcsx2-qt.exe";
    // The second file is a decoy: it has the same name as the settings.toml in the working
    // directory but other contents, so a relative open shows which folder it went to.
    for (const std::string& name : {chosen, elsewhere + "\\settings.toml"}) {
        FILE* file = host_fopen(name.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs("elsewhere\n", file);
        fclose(file);
    }
    write_file("settings.toml", "here\n");
    const fs::path before = fs::current_path();

    const HostFileFilter exe_filters[] = {{"Ejecutable del Motor (pcsx2*.exe)", "pcsx2*.exe;*.exe"},
                                          {"Todos los archivos (*.*)", "*.*"}};
    const char* const locator = "Selecciona el ejecutable 'pcsx2-qt.exe'";
    const char* const picker = "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)";
    enum class Way { PickByFullPath, BrowseThenPick, BrowseThenCancel };
    struct Case {
        const char* name;
        const char* title;
        const HostFileFilter* filters;
        uint32_t options;
        Way way;
    } cases[] = {
        {"locator, pick by full path", locator, exe_filters, 0x1800, Way::PickByFullPath},
        {"locator, browse and pick", locator, exe_filters, 0x1800, Way::BrowseThenPick},
        {"locator, browse and cancel", locator, exe_filters, 0x1800, Way::BrowseThenCancel},
        {"picker, pick by full path", picker, kImageFilters, 0x00881828, Way::PickByFullPath},
        {"picker, browse and pick", picker, kImageFilters, 0x00881828, Way::BrowseThenPick},
        {"picker, browse and cancel", picker, kImageFilters, 0x00881828, Way::BrowseThenCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFileDialog dialog = {};
        dialog.title = c.title;
        dialog.filters = c.filters;
        dialog.filter_count = 2;
        dialog.initial_name = "";
        dialog.options = c.options;

        DialogDriver driver;
        driver.title = wide(c.title);
        // The way decides which fields are filled. BrowseThenPick opens the folder and types a
        // bare name, PickByFullPath skips the browsing, and BrowseThenCancel leaves typed empty,
        // which makes the driver cancel.
        if (c.way != Way::PickByFullPath) driver.browse = wide(elsewhere);
        if (c.way == Way::PickByFullPath) driver.typed = wide(chosen);
        if (c.way == Way::BrowseThenPick) driver.typed = L"pcsx2-qt.exe";
        const bool pick = c.way != Way::BrowseThenCancel;
        std::thread driving(drive_dialog, &driver);
        char out[kPathCapacity] = "untouched";
        const bool picked = host_open_file_dialog(dialog, out, sizeof out);
        driving.join();
        ASSERT_TRUE(driver.seen);
        EXPECT_FALSE(driver.stuck);
        EXPECT_EQ(picked, pick);
        // The result is the full path even where only the bare name was typed.
        EXPECT_EQ(std::string(out), pick ? chosen : std::string("untouched"));

        EXPECT_EQ(fs::current_path(), before);
        // Would read "elsewhere" had the directory moved. The host layer's own open is tried next.
        EXPECT_EQ(read_text_file("settings.toml"), "here\n");
        FILE* relative = host_fopen("settings.toml", "r");
        ASSERT_NE(relative, nullptr);
        char line[32] = "";
        EXPECT_NE(fgets(line, sizeof line, relative), nullptr);
        fclose(relative);
        EXPECT_STREQ(line, "here\n");
        fs::current_path(before);  // the next case starts from here either way
    }
}

// The thread function receives only a number and no context, so its result goes through this
// global.
std::atomic<uint32_t> g_thread_arg{0};
void record_arg(uint32_t arg) { g_thread_arg = arg; }

TEST_F(HostWin32Test, ProcessesThreadsAndExitCodes) {
    ASSERT_TRUE(host_start_thread(record_arg, 4242));
    wait_until([] { return g_thread_arg == 4242; }, 30000);
    EXPECT_EQ(g_thread_arg, 4242u);

    HostProcess process = {};
    uint32_t error = 0;
    ASSERT_TRUE(host_start_process("cmd.exe /c exit 7", nullptr, &process, &error));
    EXPECT_NE(process.pid, 0u);
    EXPECT_EQ(host_wait_process(&process), 7u);

    EXPECT_FALSE(host_start_process("\"C:\\no\\such\\pcsx2-qt.exe\" -nogui", nullptr, &process, &error));
    EXPECT_NE(error, 0u);
    fs::create_directory("folder.exe");
    EXPECT_FALSE(host_start_process(("\"" + path("folder.exe") + "\"").c_str(), nullptr, &process, &error));
    EXPECT_NE(error, 0u);
}

struct Follower {
    std::atomic<int> calls{0};
    // Set before the watch starts and not changed while it runs, so it needs no atomic; calls is
    // raised on the watch's thread.
    HostWindow follow = 0;
};
HostWindow count_call(void* context) {
    Follower* follower = static_cast<Follower*>(context);
    ++follower->calls;
    // Zero means that no window is followed yet.
    return follower->follow;
}

// Whether it follows a window (then only the stop wakes it) or still looks
// for one (woken every poll), the stop waits for its thread, and nothing is
// called after it.
TEST_F(HostWin32Test, AWindowWatchStopsForGood) {
    HWND own = CreateWindowExW(0, L"STATIC", L"PCSX2", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);
    // runs: stopped once it has looked (again and again while it finds
    // nothing); else at once.
    struct Case {
        bool follows;
        bool runs;
    } cases[] = {{false, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        Follower follower;
        if (c.follows) follower.follow = static_cast<HostWindow>(reinterpret_cast<uintptr_t>(own));
        HostWindowWatch watch = {};
        ASSERT_TRUE(host_start_window_watch(GetCurrentProcessId(), 20, count_call, &follower, &watch));
        const int looks = c.follows ? 1 : 3;
        if (c.runs) wait_until([&] { return follower.calls.load() >= looks; }, 30000);
        host_stop_window_watch(&watch);
        EXPECT_EQ(watch.handle, 0u);
        const int calls = follower.calls.load();
        if (c.runs) {
            EXPECT_GE(calls, 1);
        }
        if (!c.follows && c.runs) {
            EXPECT_GE(calls, 3) << "it looks again every poll";
        }
        SetWindowTextW(own, L"Zeltor");
        host_pause_ms(200);
        EXPECT_EQ(follower.calls.load(), calls);
        host_stop_window_watch(&watch);  // a second stop does nothing
    }
    char name[64];
    host_window_class(static_cast<HostWindow>(reinterpret_cast<uintptr_t>(own)), name, sizeof name);
    EXPECT_STREQ(name, "Static");
    DestroyWindow(own);
}

// ---- Folders and the places players keep files ------------------------------

struct WinListing {
    std::map<std::string, HostFolderEntry> entries;
};

bool keep_entry(void* context, const HostFolderEntry& entry) {
    HostFolderEntry kept = entry;
    kept.name = nullptr;
    static_cast<WinListing*>(context)->entries[entry.name] = kept;
    return true;
}

void make_file(const std::string& path) {
    FILE* f = host_fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs("x", f);
    fclose(f);
}

// Runs a Unix shell script in the working folder. Wine's CreateSymbolicLinkW
// reports success and makes nothing, so links come from the Unix side, as a
// player's Wine prefix has them. Wine starts a Linux program detached, its
// exit code unknown: the script leaves it in a file.
bool unix_shell(const std::string& script) {
    static int runs = 0;
    const std::string status = "unix_status_" + std::to_string(++runs);
    const std::string whole = "(" + script + "); echo $? > " + status + ".tmp && mv " + status + ".tmp " + status;
    const std::string line = "/bin/sh -c \"" + whole + "\"";
    HostProcess process;
    uint32_t error = 0;
    if (!host_start_process(line.c_str(), nullptr, &process, &error)) return false;
    host_wait_process(&process);
    std::string code;
    wait_until([&] { return fs::exists(status) && !(code = read_file(status)).empty(); }, 60000);
    return code == "0\n";
}

// Removes the Unix links a test made, from the Unix side, before the test's
// folder is removed: std::filesystem under Wine never ends on a folder with
// a link Wine does not list.
struct UnixLinks {
    std::string remove;
    ~UnixLinks() {
        if (!remove.empty()) unix_shell("rm -f " + remove);
    }
};

// Hidden and system attributes hide an entry, as Explorer hides it; a Unix
// link to a folder is a reparse point to Wine, listed as a link to the
// folder it names, with that folder's volume and id.
TEST_F(HostWin32Test, AListingTellsHiddenEntriesPlaceholdersAndLinksToFolders) {
    ASSERT_TRUE(host_create_folder("Juegos"));
    ASSERT_TRUE(host_create_folder("Juegos\\PS2"));
    ASSERT_TRUE(host_create_folder("Juegos\\Carpeta oculta"));
    for (const char* name : {"Zeltor.iso", "oculto.iso", "sistema.iso", "nube.iso"})
        make_file(std::string("Juegos\\") + name);
    ASSERT_TRUE(SetFileAttributesW(L"Juegos\\oculto.iso", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(L"Juegos\\sistema.iso", FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetFileAttributesW(L"Juegos\\Carpeta oculta", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY));
    SetFileAttributesW(L"Juegos\\nube.iso", FILE_ATTRIBUTE_OFFLINE);
    UnixLinks links{"'Juegos/enlace carpeta' Juegos/enlace.iso Juegos/roto.iso"};
    ASSERT_TRUE(unix_shell("cd Juegos && ln -s PS2 'enlace carpeta' && ln -s Zeltor.iso enlace.iso && "
                           "ln -s no-existe.iso roto.iso"));
    struct Case {
        const char* name;
        HostEntryKind kind;
        bool hidden;
    } cases[] = {
        {"PS2", HostEntryKind::Folder, false},
        {"Carpeta oculta", HostEntryKind::Folder, true},
        {"Zeltor.iso", HostEntryKind::File, false},
        {"oculto.iso", HostEntryKind::File, true},
        {"sistema.iso", HostEntryKind::File, true},
        {"enlace carpeta", HostEntryKind::Folder, false},
        {"enlace.iso", HostEntryKind::File, false},
    };
    WinListing listing;
    ASSERT_TRUE(host_list_folder("Juegos", keep_entry, &listing));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(listing.entries.count(c.name), 1u);
        EXPECT_EQ(listing.entries[c.name].kind, c.kind);
        EXPECT_EQ(listing.entries[c.name].hidden, c.hidden);
    }
    const HostFolderEntry& folder = listing.entries["PS2"];
    const HostFolderEntry& link = listing.entries["enlace carpeta"];
    EXPECT_FALSE(folder.link);
    EXPECT_TRUE(link.link);
    EXPECT_NE(folder.id, 0u);
    EXPECT_EQ(link.volume, folder.volume);
    EXPECT_EQ(link.id, folder.id);
    HostFolderFacts facts{};
    ASSERT_TRUE(host_folder_facts("Juegos\\enlace carpeta", &facts));
    EXPECT_EQ(facts.volume, folder.volume);
    EXPECT_EQ(facts.id, folder.id);
    // Wine shows a Unix link to a file as the file itself, and leaves a
    // broken one out; Windows lists it as a link that names nothing.
    if (listing.entries.count("roto.iso")) {
        EXPECT_EQ(listing.entries["roto.iso"].kind, HostEntryKind::Other);
    }
    EXPECT_FALSE(listing.entries["Zeltor.iso"].placeholder);
    // Wine keeps no offline attribute (it stores only hidden and system);
    // where it is kept, the file is a placeholder, never to be opened.
    const bool offline_kept = (GetFileAttributesW(L"Juegos\\nube.iso") & FILE_ATTRIBUTE_OFFLINE) != 0;
    EXPECT_EQ(listing.entries["nube.iso"].placeholder, offline_kept);
    if (!offline_kept) std::printf("Wine dropped FILE_ATTRIBUTE_OFFLINE: no placeholder to list here\n");
}

TEST_F(HostWin32Test, KnownFoldersAreTheShellsAndTheFixedDrivesIncludeC) {
    char home[kPathCapacity], documents[kPathCapacity], downloads[kPathCapacity];
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Home, home, sizeof home));
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Documents, documents, sizeof documents));
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Downloads, downloads, sizeof downloads));
    // The prefix's registry names them below the profile.
    EXPECT_EQ(std::string(documents), std::string(home) + "\\Documents");
    EXPECT_EQ(std::string(downloads), std::string(home) + "\\Downloads");
    for (const char* folder : {home, documents, downloads}) EXPECT_TRUE(fs::is_directory(fs::u8path(folder))) << folder;
    char small[4];
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Documents, small, sizeof small));

    char roots[26][4];
    const int count = host_fixed_drives(roots, 26);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(roots[0], "C:\\");
    for (int i = 0; i < count; ++i) EXPECT_EQ(GetDriveTypeA(roots[i]), static_cast<UINT>(DRIVE_FIXED)) << roots[i];
    for (int i = 1; i < count; ++i) EXPECT_LT(roots[i - 1][0], roots[i][0]);
    EXPECT_EQ(host_fixed_drives(roots, 0), 0);
    char one[1][4];
    EXPECT_EQ(host_fixed_drives(one, 1), 1);
}

// Set after the start, as the launcher's own changes are: the process's
// block, not the C runtime's copy of it.
TEST_F(HostWin32Test, EnvironmentValuesComeWholeOrNotAtAll) {
    SetEnvironmentVariableW(L"ZELTOR_PRUEBA", wide("Región ñandú").c_str());
    SetEnvironmentVariableW(L"ZELTOR_VACIA", L"");
    SetEnvironmentVariableW(L"ZELTOR_LARGA", std::wstring(3000, L'v').c_str());
    SetEnvironmentVariableW(L"ZELTOR_NINGUNA", nullptr);
    struct Case {
        const char* name;
        size_t cap;
        bool found;
        std::string value;
    } cases[] = {
        {"ZELTOR_PRUEBA", 64, true, "Región ñandú"},
        {"ZELTOR_PRUEBA", 16, true, "Región ñandú"},  // 15 bytes and the terminator
        {"ZELTOR_PRUEBA", 15, false, ""},
        {"ZELTOR_VACIA", 8, true, ""},
        {"ZELTOR_LARGA", 3001, true, std::string(3000, 'v')},  // beyond a first guess of the length
        {"ZELTOR_LARGA", 3000, false, ""},
        {"ZELTOR_NINGUNA", 64, false, ""},
        {"", 64, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.cap));
        std::vector<char> out(4096, '#');
        EXPECT_EQ(host_environment(c.name, out.data(), c.cap), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(out.data()), c.value);
        }
    }
    for (const wchar_t* name : {L"ZELTOR_PRUEBA", L"ZELTOR_VACIA", L"ZELTOR_LARGA"}) SetEnvironmentVariableW(name, nullptr);
}

TEST_F(HostWin32Test, AnExecutableFileIsAFileThroughLinksNeverAFolder) {
    make_file("pcsx2-qt.exe");
    ASSERT_TRUE(host_create_folder("carpeta.exe"));
    UnixLinks links{"enlace.exe roto.exe"};
    ASSERT_TRUE(unix_shell("ln -s pcsx2-qt.exe enlace.exe && ln -s no-existe.exe roto.exe"));
    struct Case {
        std::string path;
        bool executable;
    } cases[] = {
        {"pcsx2-qt.exe", true},
        {path("pcsx2-qt.exe"), true},
        {"enlace.exe", true},
        {"carpeta.exe", false},
        {"roto.exe", false},
        {"missing.exe", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host_executable_file(c.path.c_str()), c.executable) << c.path;
    EXPECT_FALSE(host_executable_file(nullptr));
}

// Run in a prefix of its own (tests/support/wine_tree_prefix.sh): no Z:, D:
// fixed, E: an optical drive with an empty disc, F: one with none, and the
// user's Documents and Downloads moved onto D:.
class HostWin32TreePrefix : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("ZELTOR_TREE_PREFIX")) GTEST_SKIP() << "runs under wine_tree_prefix.sh";
    }
};

int count_entries(const char* folder, bool* listed) {
    WinListing listing;
    *listed = host_list_folder(folder, keep_entry, &listing);
    return static_cast<int>(listing.entries.size());
}

TEST_F(HostWin32TreePrefix, OnlyFixedDrivesAndAnEmptyDriveRaisesNoBox) {
    char roots[26][4];
    const int count = host_fixed_drives(roots, 26);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(roots[0], "C:\\");
    EXPECT_STREQ(roots[1], "D:\\");
    EXPECT_EQ(GetLogicalDrives() & (1u << ('Z' - 'A')), 0u);
    EXPECT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_CDROM));

    // A critical-error box would be modal on this thread: the calls coming
    // back at all is the proof, and no box is left on the desktop.
    bool listed = true;
    EXPECT_EQ(count_entries("F:\\", &listed), 0);
    EXPECT_FALSE(listed);
    EXPECT_EQ(count_entries("F:", &listed), 0);
    EXPECT_FALSE(listed);
    HostFolderFacts facts{};
    EXPECT_FALSE(host_folder_facts("F:\\", &facts));
    // A drive's root has no "." or "..": an empty one is listed with nothing in it.
    EXPECT_EQ(count_entries("E:\\", &listed), 0);
    EXPECT_TRUE(listed);
    EXPECT_GE(count_entries("D:\\", &listed), 1);
    EXPECT_TRUE(listed);
    EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);
}

TEST_F(HostWin32TreePrefix, KnownFoldersFollowTheShellsRegistry) {
    char out[kPathCapacity];
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Documents, out, sizeof out));
    EXPECT_STREQ(out, "D:\\Perfil\\Documentos");
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Downloads, out, sizeof out));
    EXPECT_STREQ(out, "D:\\Perfil\\Descargas");
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Home, out, sizeof out));
    EXPECT_EQ(std::string(out).rfind("C:\\users\\", 0), 0u) << out;
}

}  // namespace
