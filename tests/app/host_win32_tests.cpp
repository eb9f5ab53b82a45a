// The Windows host layer, run for real (under Wine on the build machine).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/host.h"
#include "app/log.h"
#include "app/records.h"
#include "app/win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the host functions against real Windows calls: files with accented names, offsets past 4
// GiB, path lookup, message boxes, threads and child processes. Text goes to the host layer as
// UTF-8, and wide() converts it where a test talks to Windows directly. A message box blocks its
// caller, so a second thread answers it and hands back what it saw through a shared BoxAnswer.
// Relative names and path() refer to the same files, so the tests need the fixture's folder as
// working directory.
class HostWin32Test : public TempDirTest {};

// A length of -1 makes Windows count the terminator too, so "abc" gives n = 4; the final resize
// drops it and leaves 3 characters.
std::wstring wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

const char kAccented[] = "Región ejecución — ñandú";

TEST_F(HostWin32Test, NonAsciiPathsWorkForEveryFileOperation) {
    const std::string folder = std::string(kAccented);
    ASSERT_TRUE(host_create_folder(folder.c_str()));
    // A folder that already exists counts as success.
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
    // Reading with "rb" translates nothing, so the carriage returns added on writing show up here.
    EXPECT_EQ(std::string(bytes, n), "línea uno\r\nlínea dos\r\n");

    const std::string moved = folder + "\\nuevo.tmp";
    f = host_fopen(moved.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("nuevo", f);
    fclose(f);
    // The target already exists, so this must overwrite it, and the source name must be gone
    // afterwards.
    EXPECT_TRUE(host_replace_file(moved.c_str(), file.c_str()));
    EXPECT_FALSE(host_path_exists(moved.c_str()));
    EXPECT_TRUE(host_remove_file(file.c_str()));
    EXPECT_FALSE(host_path_exists(file.c_str()));
}

TEST_F(HostWin32Test, LargeSeeksWorkOnSparseFiles) {
    FILE* f = host_fopen("big.bin", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Sets the length to 4294967306 without writing that much data. An offset cut to 32 bits would
    // come back as 10.
    fs::resize_file("big.bin", 4294967296ull + 10);
    f = host_fopen("big.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(host_seek64(f, 0, SEEK_END));
    EXPECT_EQ(host_tell64(f), 4294967306ll);
    EXPECT_TRUE(host_seek64(f, 4294967296ll, SEEK_SET));
    EXPECT_EQ(host_tell64(f), 4294967296ll);
    fclose(f);
}

TEST_F(HostWin32Test, FullPathSearchAndDocuments) {
    char out[kPathCapacity];
    // The dot is dropped and "b\.." cancels out, leaving a\game.iso. Neither folder has been
    // created, so the result comes from the names alone.
    ASSERT_TRUE(host_full_path("a\\.\\b\\..\\game.iso", out, sizeof out));
    std::string expected = fs::current_path().string() + "\\a\\game.iso";
    EXPECT_EQ(std::string(out), expected);

    fs::create_directory("bin");
    // The file is looked up but never run, so two bytes are enough.
    write_file("bin/pcsx2-qt.exe", "MZ");
    std::string path_var = path("bin") + ";" + (getenv("PATH") ? getenv("PATH") : "");
    SetEnvironmentVariableW(L"PATH", wide(path_var).c_str());
    ASSERT_TRUE(host_find_executable("pcsx2-qt.exe", out, sizeof out));
    // Compares the files rather than the spelling, so slashes and letter case do not matter.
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
    // Not atomic: the test reads it after joining the thread that writes it.
    std::wstring read_title;
};

void answer_box(BoxAnswer* answer) {
    // Gives up after 200 tries of 50 ms, about 10 seconds, leaving seen false.
    for (int i = 0; i < 200 && !answer->seen; ++i) {
        Sleep(50);
        // #32770 is the window class of standard Windows dialogs, message boxes included.
        HWND box = FindWindowW(L"#32770", answer->title.c_str());
        if (!box) continue;
        wchar_t title[256] = {};
        GetWindowTextW(box, title, 256);
        answer->read_title = title;
        answer->seen = true;
        // WM_COMMAND with the button's id acts like a click; posting it returns without waiting
        // for the box to close.
        PostMessageW(box, WM_COMMAND, answer->button, 0);
    }
}

TEST_F(HostWin32Test, MessageBoxesShowAccentedTitlesAndAnswerYesOrNo) {
    struct Case {
        HostBoxKind kind;
        const char* title;
        int button;
        bool expected;
    } cases[] = {
        {HostBoxKind::Warning, "Zeltor Recomp — Disco Requerido", IDOK, false},
        {HostBoxKind::Error, "Error de Ejecución", IDOK, false},
        {HostBoxKind::Question, "Zeltor: Localizar Motor Gráfico", IDYES, true},
        {HostBoxKind::Question, "Zeltor: Localizar Motor Gráfico", IDNO, false},
    };
    for (const Case& c : cases) {
        BoxAnswer answer;
        answer.title = wide(c.title);
        answer.button = c.button;
        // Must start before the box opens, because the next call does not return until a button is
        // pressed.
        std::thread answering(answer_box, &answer);
        bool result = host_message_box(c.kind, c.title, "¿Deseas buscar manualmente el archivo?");
        answering.join();
        EXPECT_TRUE(answer.seen) << c.title;
        EXPECT_EQ(answer.read_title, wide(c.title));
        EXPECT_EQ(result, c.expected) << c.title;
    }
}

std::atomic<uint32_t> g_thread_arg{0};
void record_arg(uint32_t arg) { g_thread_arg = arg; }

TEST_F(HostWin32Test, ProcessesThreadsAndExitCodes) {
    ASSERT_TRUE(host_start_thread(record_arg, 4242));
    // Waits at most about one second (100 pauses of 10 ms) for the new thread to store its
    // argument.
    for (int i = 0; i < 100 && g_thread_arg != 4242; ++i) host_pause_ms(10);
    EXPECT_EQ(g_thread_arg, 4242u);

    HostProcess process = {};
    uint32_t error = 0;
    ASSERT_TRUE(host_start_process("cmd.exe /c exit 7", nullptr, &process, &error));
    EXPECT_NE(process.pid, 0u);
    EXPECT_EQ(host_wait_process(&process), 7u);

    EXPECT_FALSE(host_start_process("\"C:\\no\\such\\pcsx2-qt.exe\" -nogui", nullptr, &process, &error));
    EXPECT_NE(error, 0u);
    // The name exists and ends in .exe but is a folder, so starting it must fail with an error
    // code.
    fs::create_directory("folder.exe");
    EXPECT_FALSE(host_start_process(("\"" + path("folder.exe") + "\"").c_str(), nullptr, &process, &error));
    EXPECT_NE(error, 0u);
}

}  // namespace
