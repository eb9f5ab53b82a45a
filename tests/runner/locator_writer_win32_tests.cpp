// The locator and the configuration writer on Windows: backslash locations,
// the search path, the dialog's .exe filters, the Documents folder and CR LF
// on disk. The rules of the settings line and the file contents are the same
// code on every platform and are covered in depth by the Linux suites.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/win32.h"
#include "tests/support/win32_text.h"
#include "runner/config_writer.h"
#include "runner/pcsx2_data.h"
#include "settings/settings.h"
#include "runner/locator.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Changes an environment variable for the CRT and for Win32 alike, and puts it back.
class EnvVar {
public:
    // The old value is kept so the destructor can put it back. An object of this class must
    // outlive each locate() call that should see the changed value.
    EnvVar(const char* name, const std::string& value) : name_(wide(name)) {
        const wchar_t* old = _wgetenv(name_.c_str());
        had_ = old != nullptr;
        // Copied before the change below: _wgetenv returns a pointer into the CRT's own table,
        // which _wputenv_s may move or overwrite.
        if (had_) old_ = old;
        _wputenv_s(name_.c_str(), wide(value).c_str());
    }
    // _wputenv_s removes a variable when given an empty value, so one that was not set before ends
    // up unset again.
    ~EnvVar() { _wputenv_s(name_.c_str(), had_ ? old_.c_str() : L""); }

private:
    std::wstring name_, old_;
    bool had_ = false;
};

// The script and the record of the fake dialogs: a test sets answer_yes and picked, and the two
// functions below fill the vectors.
struct Modal {
    bool answer_yes = false;
    std::string picked;  // empty: the dialog is cancelled
    std::vector<std::string> box_titles;
    std::vector<HostFileDialog> dialogs;
    // Label and patterns are copied as strings during the call, so a test can compare them after
    // the locator has returned.
    std::vector<std::pair<std::string, std::string>> filters;
};
// The fake dialogs are plain functions with no context argument, so they reach the running test's
// Modal through this pointer. It must be set for as long as they are installed.
Modal* g_modal = nullptr;

// The answer stays the same until the test changes it; the number of titles tells how often the
// player was asked.
bool modal_box(HostBoxKind, const char* title, const char*) {
    g_modal->box_titles.push_back(title);
    return g_modal->answer_yes;
}

bool modal_dialog(const HostFileDialog& dialog, char* out, size_t cap) {
    g_modal->dialogs.push_back(dialog);
    for (int i = 0; i < dialog.filter_count; ++i)
        g_modal->filters.emplace_back(dialog.filters[i].label, dialog.filters[i].patterns);
    // A cancelled dialog is recorded too, but leaves the output buffer untouched.
    if (g_modal->picked.empty()) return false;
    snprintf(out, cap, "%s", g_modal->picked.c_str());
    return true;
}

const HostDialogDouble kModal = {modal_box, modal_dialog};

class LocatorWin32Test : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        g_modal = &modal;
        // Installed after g_modal is set, and removed before it is cleared in TearDown, so the
        // fakes never meet a null pointer.
        host_set_dialog_double(&kModal);
        // An empty folder the tests use as PATH, so an emulator on the machine's real search path
        // cannot change a result.
        fs::create_directories("bin");
    }
    void TearDown() override {
        // gtest runs TearDown after a failed assertion as well, so folders outside the temporary
        // one do not stay behind for the next run.
        for (const fs::path& made : installed) fs::remove_all(made);
        host_set_dialog_double(nullptr);
        g_modal = nullptr;
        TempDirTest::TearDown();
    }

    static void make_file(const std::string& name) {
        fs::path p(name);
        // A bare file name has an empty parent path, and then there is no folder to create.
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        write_file(name, "MZ");
    }

    // Not found comes back as an empty string, so one EXPECT_EQ checks both the result and the
    // path.
    std::string locate() {
        char out[kPathCapacity] = "";
        found = locate_emulator(out, sizeof out);
        return found ? std::string(out) : std::string();
    }

    Modal modal;
    bool found = false;
    std::vector<fs::path> installed;  // folders made outside the test's own
};

TEST_F(LocatorWin32Test, RelativeLocationsInListOrderReturnedAsWritten) {
    // Files stay in place from one case to the next, and each case adds one that must win over all
    // before it. The order of the array therefore matters: in the fourth case
    // tools\pcsx2\pcsx2.exe beats the pcsx2\pcsx2-qt.exe already there, so the folder counts
    // before the name.
    struct Case {
        std::vector<std::string> files;
        const char* expected;
    } cases[] = {
        {{"external\\pcsx2\\pcsx2-qt.exe"}, "external\\pcsx2\\pcsx2-qt.exe"},
        {{"external\\pcsx2\\pcsx2-qt.exe", "pcsx2\\pcsx2.exe"}, "pcsx2\\pcsx2.exe"},
        {{"pcsx2\\pcsx2.exe", "pcsx2\\pcsx2-qt.exe"}, "pcsx2\\pcsx2-qt.exe"},
        {{"pcsx2\\pcsx2-qt.exe", "tools\\pcsx2\\pcsx2.exe"}, "tools\\pcsx2\\pcsx2.exe"},
        {{"tools\\pcsx2\\pcsx2.exe", "tools\\pcsx2\\pcsx2-qt.exe"}, "tools\\pcsx2\\pcsx2-qt.exe"},
    };
    // The variable hides the fixture's path() from its own declaration on, hence this->.
    EnvVar path("PATH", this->path("bin"));
    for (const Case& c : cases) {
        for (const std::string& f : c.files) make_file(f);
        EXPECT_EQ(locate(), c.expected);
        // As long as a file is found in the list, the player is not asked.
        EXPECT_TRUE(modal.box_titles.empty());
    }
}

TEST_F(LocatorWin32Test, ProgramFilesComesBeforeTheSearchPathAndAfterTheLocalFolders) {
    const fs::path program_files = "C:\\Program Files\\PCSX2";
    // TearDown deletes this folder, so the test must not run where it already exists.
    if (fs::exists(program_files)) GTEST_SKIP() << "PCSX2 is installed on this machine";
    // Noted before the folder is made, so that TearDown clears it even if creating the file fails
    // halfway.
    installed.push_back(program_files);
    make_file("C:\\Program Files\\PCSX2\\pcsx2.exe");
    make_file("bin\\pcsx2-qt.exe");
    EnvVar path("PATH", this->path("bin"));
    EXPECT_EQ(locate(), "C:\\Program Files\\PCSX2\\pcsx2.exe");
    // From here each new file outranks the one found before: first the Qt name in the same folder,
    // then a local folder.
    make_file("C:\\Program Files\\PCSX2\\pcsx2-qt.exe");
    EXPECT_EQ(locate(), "C:\\Program Files\\PCSX2\\pcsx2-qt.exe");
    make_file("external\\pcsx2\\pcsx2-qt.exe");
    EXPECT_EQ(locate(), "external\\pcsx2\\pcsx2-qt.exe");
}

TEST_F(LocatorWin32Test, TheSearchPathTakesTheQtNameFirst) {
    fs::create_directories("bin2");
    // The two names sit in different folders: bin comes first in PATH but gets the plain name,
    // bin2 gets the Qt name. That bin2 wins at the end shows that the whole path is searched for
    // one name before the other is tried.
    EnvVar path("PATH", this->path("bin") + ";" + this->path("bin2"));
    make_file("bin\\pcsx2.exe");
    // equivalent() compares the files themselves, so the spelling the search returns does not
    // matter.
    EXPECT_TRUE(fs::equivalent(locate(), this->path("bin\\pcsx2.exe")));
    make_file("bin2\\pcsx2-qt.exe");
    EXPECT_TRUE(fs::equivalent(locate(), this->path("bin2\\pcsx2-qt.exe")));
}

TEST_F(LocatorWin32Test, APickIsAskedForWithTheExeFiltersAndRememberedInCrLf) {
    EnvVar path("PATH", this->path("bin"));
    modal.answer_yes = true;
    modal.picked = this->path("Mis Juegos\\PCSX2\\pcsx2-qt.exe");
    make_file(modal.picked);
    EXPECT_EQ(locate(), modal.picked);
    ASSERT_EQ(modal.dialogs.size(), 1u);
    EXPECT_EQ(modal.dialogs[0].owner, 0u);
    EXPECT_EQ(modal.dialogs[0].options, 6144u);
    EXPECT_EQ(modal.filters, (std::vector<std::pair<std::string, std::string>>{
                                 {"Ejecutable del Motor (pcsx2*.exe)", "pcsx2*.exe;*.exe"},
                                 {"Todos los archivos (*.*)", "*.*"}}));
    // The path stands in the file with its backslashes exactly as picked, not doubled.
    EXPECT_EQ(read_file("settings.toml"), "engine_path = \"" + modal.picked + "\"\r\n");

    // Now the box would be refused and a local install exists, so the picked path can only come
    // from settings.toml. Still one box title means nobody was asked again.
    modal.answer_yes = false;
    make_file("tools\\pcsx2\\pcsx2-qt.exe");
    EXPECT_EQ(locate(), modal.picked);
    EXPECT_EQ(modal.box_titles.size(), 1u);
}

class WriterWin32Test : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        char documents[kPathCapacity];
        ASSERT_TRUE(host_documents_folder(documents, sizeof documents));
        user = fs::path(documents) / "PCSX2";
        // Cleared beforehand as well, so files left by an interrupted run cannot satisfy a check.
        fs::remove_all(user);
    }
    void TearDown() override {
        fs::remove_all(user);
        TempDirTest::TearDown();
    }
    fs::path user;
};

TEST_F(WriterWin32Test, FilesGoToDocumentsWithCrLfAndTheGlobalFileIsLeftAsItWas) {
    fs::create_directories(user / "inis");
    write_file((user / "inis" / "PCSX2.ini").string(), "[EmuCore]\r\nEnableCheats = false\r\nKeep = me\r\n");
    LaunchRequest request;
    // The disc identity stays zero, and the files are still expected under the fixed SLES-80417
    // and 5D0C3A7E names.
    memset(&request, 0, sizeof request);
    request.settings.fullscreen = 1;
    request.settings.render_scale = 3;
    Pcsx2Folders folders;
    ASSERT_TRUE(find_pcsx2_folders("C:\\Program Files\\PCSX2\\pcsx2-qt.exe", &folders));
    EXPECT_EQ(fs::path(folders.data), user);
    write_emulator_config(&request, &folders);

    for (const char* name : {"gamesettings\\SLES-80417.ini", "gamesettings\\SLES-80417_5D0C3A7E.ini",
                             "patches\\5D0C3A7E.pnach", "cheats\\5D0C3A7E.pnach",
                             "inputprofiles\\ZeltorVornhal.ini"}) {
        std::string bytes = read_file((user / name).string());
        ASSERT_FALSE(bytes.empty()) << name;
        // With a bare LF at 5 and the first CR LF at 20, this compares 5 with 21 and fails.
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << name;  // the first break is CR LF
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
    }
    std::string game = read_text_file((user / "gamesettings" / "SLES-80417_5D0C3A7E.ini").string());
    // These searches end in a bare LF, so they need read_text_file, which gives CR LF as LF;
    // read_file above gives the raw bytes.
    EXPECT_NE(game.find("StartFullscreen = true\n"), std::string::npos);
    EXPECT_NE(game.find("upscale_multiplier = 3\n"), std::string::npos);
    EXPECT_NE(game.find("InputProfileName = ZeltorVornhal\n"), std::string::npos);
    EXPECT_NE(read_text_file((user / "inputprofiles" / "ZeltorVornhal.ini").string()).find("Cross = SDL-0/FaceSouth\n"),
              std::string::npos);
    // Compared byte for byte: even EnableCheats keeps its false, and the unknown key Keep
    // survives.
    EXPECT_EQ(read_file((user / "inis" / "PCSX2.ini").string()),
              "[EmuCore]\r\nEnableCheats = false\r\nKeep = me\r\n");
    // No half-finished replacement of the global file may stay beside it.
    EXPECT_FALSE(fs::exists(user / "inis" / (std::string("PCSX2.ini") + kReplacementSuffix)));
    std::string log = read_text_file("zeltor_debug.log");
    EXPECT_NE(log.find("[GAME_RUNNER] Configuracion ultra-optimizada aplicada con exito en SLES-80417.ini\n"),
              std::string::npos);
    EXPECT_NE(log.find("[GAME_RUNNER] PCSX2.ini se deja como esta: los ajustes de Zeltor van solo en su archivo "
                       "por juego, y los demas juegos de PCSX2 conservan los suyos.\n"),
              std::string::npos);
}

// A PCSX2 unpacked with portable.ini beside it keeps its data there, and its
// PCSX2.ini's [Folders] may move the per-game files; the input profile goes to
// the inputprofiles folder beside it; the Documents folder is not touched.
TEST_F(WriterWin32Test, APortableInstallKeepsItsFilesBesideTheExecutable) {
    fs::create_directories("tools\\pcsx2\\inis");
    write_file("tools\\pcsx2\\pcsx2-qt.exe", "MZ");
    write_file("tools\\pcsx2\\portable.ini", "");
    write_file("tools\\pcsx2\\inis\\PCSX2.ini", "[Folders]\r\nGameSettings = per game\r\n");
    Pcsx2Folders folders;
    ASSERT_TRUE(find_pcsx2_folders("tools\\pcsx2\\pcsx2-qt.exe", &folders));
    // The executable is given as a relative path, yet the folders must come back absolute.
    const fs::path data = fs::current_path() / "tools" / "pcsx2";
    EXPECT_EQ(fs::path(folders.data), data);
    // The relative name from [Folders] is taken below the data folder, not below the current one.
    EXPECT_EQ(fs::path(folders.game_settings), data / "per game");
    EXPECT_EQ(fs::path(folders.input_profiles), data / "inputprofiles");
    LaunchRequest request;
    memset(&request, 0, sizeof request);
    request.settings = default_settings();
    write_emulator_config(&request, &folders);
    EXPECT_TRUE(fs::exists(data / "per game" / "SLES-80417_5D0C3A7E.ini"));
    EXPECT_TRUE(fs::exists(data / "patches" / "5D0C3A7E.pnach"));
    const std::string profile = read_text_file((data / "inputprofiles" / "ZeltorVornhal.ini").string());
    // Cross is written twice, once per device. Searching for both lines as one string also fixes
    // their order, pad before keyboard.
    EXPECT_NE(profile.find("Cross = SDL-0/FaceSouth\nCross = Keyboard/K\n"), std::string::npos);
    // SetUp removed this folder, so finding it here would mean the writer had used Documents after
    // all.
    EXPECT_FALSE(fs::exists(user));
}

}  // namespace
