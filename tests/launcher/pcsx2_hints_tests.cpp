// What the launcher tells of PCSX2 before Play: whether it is set up to boot
// the game (a line each in the Play tab and in the log), which renderer it will
// use instead of one this machine cannot run, and the plain words on the
// settings PCSX2 cannot apply.

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_state.h"
#include "library/worker.h"
#include "runner/locator.h"
#include "runner/renderer_check.h"
#include "settings/settings.h"
#include "tests/launcher/frame_harness.h"
#include "tests/runner/renderer_machines.h"
#include "tests/support/iso_writer.h"
#include "tests/support/wait_until.h"
#ifndef _WIN32
#include "tests/support/posix_test.h"
#endif

namespace fs = std::filesystem;

namespace {

// Draws the launcher in a frame harness and compares what appears, as named items, text and
// vertices in the warning colour, with the Spanish sentences written out below. Tests put files in
// the working folder or set fields of the fixture's state, call frame(), then ask has_item(),
// item() and texts() about that frame, so a change shows after another frame() and not before. The
// readiness cases also read the log. The tooltip cases share point_at(), which brings the pointer
// to a widget or to a row of its open list.
ImU32 warning_colour() { return ImGui::ColorConvertFloat4ToU32(launcher_warning_colour()); }

// ---- Ready to run ------------------------------------------------------------------

const char kNotFound[] =
    "[!] Aviso: No se ha encontrado PCSX2 en este equipo: instálalo, o pulsa JUGAR ZELTOR y elige su ejecutable a "
    "mano.";
// This and the other expected lines are compared in full, prefix and accents included, with both
// the drawn text and the log, so a change of wording in the launcher has to be made here too.
const char kNotSetUp[] =
    "[!] Aviso: PCSX2 aún no está configurado (falta su PCSX2.ini): ábrelo una vez y termina su asistente de "
    "configuración inicial.";
const char kOtherVersion[] =
    "[!] Aviso: El PCSX2.ini de PCSX2 es de otra versión: ábrelo una vez y termina su configuración para que lo "
    "rehaga.";
const char kWizard[] =
    "[!] Aviso: La configuración inicial de PCSX2 no está terminada: ábrelo una vez y completa su asistente.";
const char kNoBios[] =
    "[!] Aviso: PCSX2 no tiene ninguna BIOS elegida: ábrelo y elige una BIOS de PS2 en su configuración (BIOS).";

// What the player's PCSX2 is, where the locator finds it.
enum class Pcsx2File { Program, Folder, NotExecutable, BrokenLink };

// The whole path stands in the sentence, so it must be spelt as install() writes it to
// settings.toml, with forward slashes.
std::string not_startable(const std::string& path) {
    return "[!] Aviso: PCSX2 está en " + path +
           ", pero no se puede iniciar: no es un archivo ejecutable (es una carpeta, le falta el permiso de "
           "ejecución o es un enlace roto). Reinstálalo o elige su ejecutable a mano.";
}

// file is the bare name from the ini's [Filenames] section, while folder is the full path PCSX2
// would search, after any [Folders] entry has been applied.
std::string bios_missing(const std::string& file, const std::string& folder) {
    return "[!] Aviso: La BIOS elegida en PCSX2 (" + file + ") no está en su carpeta de BIOS (" + folder +
           "): ábrelo y elige una BIOS en su configuración (BIOS).";
}

struct ReadyCase {
    const char* name;
    bool installed;     // a portable PCSX2 named by settings.toml
    const char* ini;    // its inis/PCSX2.ini; null for none
    const char* bios;   // a BIOS file below its folder; null for none
    // In the order they are drawn: lines[0] is expected in the item "readiness warning 0",
    // lines[1] in the next. An empty list means a PCSX2 ready to play, and then the log must stay
    // empty as well.
    std::vector<std::string> lines;
    Pcsx2File file = Pcsx2File::Program;
};

// Passes the version and wizard checks but names no BIOS. With a startable program it therefore
// gives kNoBios alone; with one that cannot start, that line must be absent.
const char kGoodUi[] = "[UI]\nSettingsVersion = 1\nSetupWizardIncomplete = false\n";

// The join adds the platform's separator between a and b but leaves those inside b alone, so
// "roms/ps2" keeps its forward slash on Windows too, as the launcher's message does when it joins
// the ini's value.
std::string separator_joined(const char* a, const char* b) {
    return (fs::path(a) / b).string();
}

// Built at run time because two of the messages hold absolute paths. Call it from the working
// folder in which install() will run, or the expected paths will not match.
std::vector<ReadyCase> ready_cases() {
    const std::string data = (fs::current_path() / "pcsx2").string();
    const std::string program = (fs::current_path() / "pcsx2" / "pcsx2-qt").generic_string();
    // Some cases fix what an absent key means: without SettingsVersion the ini counts as another
    // version's, but without SetupWizardIncomplete the wizard counts as finished. A relative Bios
    // folder is taken from PCSX2's data folder, so "roms/ps2" is expected as pcsx2/roms/ps2. Where
    // several things are wrong, the lines come in the order version, wizard, BIOS.
    return {
        {"Ready", true, "[UI]\nSettingsVersion = 1\nSetupWizardIncomplete = false\n[Filenames]\nBIOS = scph39001.bin\n",
         "bios/scph39001.bin", {}},
        {"NoPcsx2Found", false, nullptr, nullptr, {kNotFound}},
        {"NoPcsx2Ini", true, nullptr, "bios/scph39001.bin", {kNotSetUp}},
        {"WizardNotFinished", true,
         "[UI]\nSettingsVersion = 1\nSetupWizardIncomplete = true\n[Filenames]\nBIOS = scph39001.bin\n",
         "bios/scph39001.bin", {kWizard}},
        {"WrongSettingsVersion", true, "[UI]\nSettingsVersion = 2\n[Filenames]\nBIOS = scph39001.bin\n",
         "bios/scph39001.bin", {kOtherVersion}},
        {"NoSettingsVersion", true, "[Filenames]\nBIOS = scph39001.bin\n", "bios/scph39001.bin", {kOtherVersion}},
        {"NoBiosChosen", true, kGoodUi, "bios/scph39001.bin", {kNoBios}},
        {"ChosenBiosNotThere", true, "[UI]\nSettingsVersion = 1\n[Filenames]\nBIOS = scph39001.bin\n", nullptr,
         {bios_missing("scph39001.bin", separator_joined(data.c_str(), "bios"))}},
        {"BiosInAMovedFolder", true,
         "[UI]\nSettingsVersion = 1\n[Folders]\nBios = roms/ps2\n[Filenames]\nBIOS = scph39001.bin\n",
         "roms/ps2/scph39001.bin", {}},
        {"BiosLeftBehindByAMove", true,
         "[UI]\nSettingsVersion = 1\n[Folders]\nBios = roms/ps2\n[Filenames]\nBIOS = scph39001.bin\n",
         "bios/scph39001.bin", {bios_missing("scph39001.bin", separator_joined(data.c_str(), "roms/ps2"))}},
        {"EverythingMissingButTheFile", true, "[UI]\nSettingsVersion = 0\nSetupWizardIncomplete = true\n", nullptr,
         {kOtherVersion, kWizard, kNoBios}},
        // Found, but nothing a start could run: told before Play, and no other line.
        {"Pcsx2IsAFolder", true, kGoodUi, nullptr, {not_startable(program)}, Pcsx2File::Folder},
#ifndef _WIN32
        {"Pcsx2IsNotExecutable", true, kGoodUi, nullptr, {not_startable(program)}, Pcsx2File::NotExecutable},
        {"Pcsx2IsABrokenLink", true, kGoodUi, nullptr, {not_startable(program)}, Pcsx2File::BrokenLink},
#endif
    };
}

class LauncherReadiness : public LauncherFrameTest {
protected:
    // A portable PCSX2 below the working folder, named by settings.toml.
    void install(const ReadyCase& c) {
        // Makes pcsx2 as well as inis, so the writes below have their folder whatever kind of
        // program the case asks for.
        fs::create_directories("pcsx2/inis");
        switch (c.file) {
            case Pcsx2File::Program:
                // An empty file will do: the readiness look judges the file and does not need it
                // to run. The execute bit added next is what sets this case apart from
                // NotExecutable.
                write_file("pcsx2/pcsx2-qt", "");
                fs::permissions("pcsx2/pcsx2-qt", fs::perms::owner_exec, fs::perm_options::add);
                break;
            case Pcsx2File::Folder:
                // A folder normally has execute permission too, so a look at the permission bits
                // alone would take it for a program.
                fs::create_directories("pcsx2/pcsx2-qt");
                break;
            case Pcsx2File::NotExecutable:
                write_file("pcsx2/pcsx2-qt", "");
                break;
            case Pcsx2File::BrokenLink:
                // The target is relative to the link's own folder, and nothing of that name is
                // created there. The link itself exists, yet following it leads nowhere.
                fs::create_symlink("pcsx2-qt-2.8.2", "pcsx2/pcsx2-qt");
                break;
        }
        // Its presence makes the installation portable, so PCSX2.ini is looked for in inis beside
        // the program and not in the user's own configuration folder.
        write_file("pcsx2/portable.ini", "");
        if (c.ini) write_file("pcsx2/inis/PCSX2.ini", c.ini);
        if (c.bios) {
            // c.bios is relative to the pcsx2 folder. For "roms/ps2/scph39001.bin" the parent
            // pcsx2/roms/ps2 has to be made first, as nothing above creates it.
            const fs::path bios = fs::path("pcsx2") / c.bios;
            fs::create_directories(bios.parent_path());
            write_file(bios.string(), "BIOS");
        }
        // Forward slashes matter here: in a quoted TOML string a backslash starts an escape, so a
        // native Windows path would not be read back as written.
        write_file("settings.toml", "engine_path = \"" + (fs::current_path() / "pcsx2" / "pcsx2-qt").generic_string() +
                                        "\"\n");
    }
};

TEST_F(LauncherReadiness, EachThingMissingHasItsLineInThePlayTabAndTheLog) {
    const std::vector<ReadyCase> cases = ready_cases();
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one working folder, so what the last one left goes first. The log must
        // go too, since a ready case demands an empty log and the others search it for their own
        // lines.
        fs::remove_all("pcsx2");
        fs::remove("settings.toml");
        fs::remove("zeltor_debug.log");
        if (c.installed) {
            install(c);
        } else {
            char found[kPathCapacity];
            // Without settings.toml the locator may still find a real PCSX2 on the machine running
            // the test, and then kNotFound cannot appear. The case is passed over before open(),
            // so there is no window to close.
            if (locate_emulator_silently(found, sizeof found)) {
                std::cout << "skipped \"" << c.name << "\": this machine has a PCSX2 at " << found << "\n";
                continue;
            }
        }
        // state outlives each turn of the loop. Clearing readyChecked makes the next frame draw as
        // if no look had been made, which the check for an absent warning relies on.
        state.settings = default_settings();
        state.readyChecked = false;
        open(1920, 1080);
        frame();
        EXPECT_FALSE(has_item("readiness warning 0"));  // nothing before the look

        // The files must be in place by now: this call looks at them and writes the log, and the
        // frame after it draws the outcome.
        check_pcsx2_for_play(state);
        frame();
        std::string log = read_text_file("zeltor_debug.log");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const std::string name = "readiness warning " + std::to_string(i);
            // Asserted, not merely expected, because item(name) below needs the item to be there.
            ASSERT_TRUE(has_item(name)) << c.lines[i];
            EXPECT_NE(texts().find(c.lines[i]), std::string::npos) << texts();
            // In the theme's warning colour, under the disc's status line.
            EXPECT_GT(count_vertices(warning_colour(), item(name)), 0);
            EXPECT_GT(item(name).min.y, item("disc status").max.y);
            // The "] " before and the line break after pin the sentence to a whole log message, so
            // a longer message that merely contains it does not count.
            EXPECT_NE(log.find("] " + c.lines[i] + "\n"), std::string::npos) << log;
        }
        // Asks for the index just past the last expected line. With three lines, "readiness
        // warning 3" must not exist, which catches a warning too many.
        EXPECT_FALSE(has_item("readiness warning " + std::to_string(c.lines.size())));
        if (c.lines.empty()) {
            EXPECT_EQ(log, "");
        }
        // Play still plays: PCSX2 may finish its own set-up.
        EXPECT_TRUE(state.running);
        close();
    }
}

// ---- The disc not found --------------------------------------------------------------

#ifndef _WIN32
// Nothing of the game where the search looked: the Play tab says where, and
// how to choose. While it looks, the status line says so.
TEST_F(LauncherReadiness, ASearchThatFindsNothingSaysWhereItLooked) {
    ScopedEnv env;
    const fs::path home = fs::current_path() / "home";
    fs::create_directories(home / "Games" / "ps2");
    fs::create_directories(home / "Downloads");
    // An image that is not the game's, one folder deeper than Games, gives the search something to
    // reject instead of a bare folder.
    ASSERT_TRUE(make_plain_iso((home / "Games" / "ps2" / "other.iso").string(), "OTHER"));
    env.set("HOME", home.string());
    env.set("XDG_CONFIG_HOME", (home / ".config").string());
    // The folder is not created, so cards and drives mounted on the test machine cannot add images
    // to the search.
    set_media_root_for_tests((fs::current_path() / "no-cards").string().c_str());
    state.settings = default_settings();
    open(1280, 800);
    start_disc_search(state);
    ASSERT_TRUE(state.searching);
    // Drawn while the search is pending, to see the status line and to see that the miss is not
    // announced early.
    frame();
    EXPECT_NE(texts().find("Buscando la imagen del disco"), std::string::npos) << texts();
    EXPECT_FALSE(has_item("search miss"));
    // Polls for up to 60 s until a finished piece of work is reported; the frame that follows can
    // then show the result.
    ASSERT_TRUE(wait_until([&] { return work_finish_all(&state) > 0; }, 60000));
    set_media_root_for_tests(nullptr);
    frame();
    ASSERT_TRUE(has_item("search miss")) << texts();
    const std::string text = texts();
    EXPECT_NE(text.find("[!] Aviso: No se ha encontrado la imagen de Zeltor en "), std::string::npos) << text;
    // The message names the folders the search started from, Games and Downloads, so the image in
    // Games/ps2 needs no mention of its own.
    EXPECT_NE(text.find((home / "Games").string()), std::string::npos) << text;
    EXPECT_NE(text.find((home / "Downloads").string()), std::string::npos) << text;
    EXPECT_NE(text.find("Pulsa Examinar... para elegirla"), std::string::npos) << text;
    EXPECT_GT(count_vertices(warning_colour(), item("search miss")), 0);
    EXPECT_FALSE(state.disc.valid);
    close();
}
#endif

// ---- The renderer PCSX2 will use ---------------------------------------------------

TEST_F(LauncherReadiness, ABackendThisMachineCannotRunIsWarnedOf) {
    state.settings = default_settings();
    ASSERT_EQ(state.settings.recomp_backend, 0);  // Vulkan
    open(1280, 800);
    frame();
    EXPECT_FALSE(has_item("renderer warning"));  // not looked at yet: nothing said

    // The description of the machine is set by hand, so the outcome does not depend on the
    // graphics hardware of the one running the test.
    state.renderers = vulkan_machine("llvmpipe (LLVM 15.0.6, 256 bits)", 0x10005, 4, 13);
    frame();
    ASSERT_TRUE(has_item("renderer warning"));
    const bool linux_rules = kRendererPlatform == RendererPlatform::Linux;
    // The fallback differs by platform: OpenGL under the Linux rules, PCSX2's automatic choice
    // otherwise.
    const std::string instead = linux_rules ? "OpenGL" : "su elección automática";
    EXPECT_NE(texts().find("[!] Aviso: El dispositivo Vulkan de este equipo (llvmpipe (LLVM 15.0.6, 256 bits)) "
                           "dibuja por software, sin tarjeta gráfica: PCSX2 usará " +
                           instead),
              std::string::npos)
        << texts();
    EXPECT_GT(count_vertices(warning_colour(), item("renderer warning")), 0);

    // OpenGL runs: nothing to say.
    state.settings.recomp_backend = 2;
    // The machine is still the software one; only the setting went from 0 to 2. The warning must
    // follow the setting on the next frame, without another look.
    frame();
    EXPECT_FALSE(has_item("renderer warning"));
    // A graphics card runs Vulkan.
    state.settings.recomp_backend = 0;
    state.renderers = graphics_card_machine();
    frame();
    EXPECT_FALSE(has_item("renderer warning"));
    // Direct3D 12: only Windows has it.
    state.settings.recomp_backend = 1;
    frame();
    // Backend 1 on a machine with a graphics card: the warning must be there under the Linux rules
    // and absent otherwise, so one comparison covers both platforms.
    EXPECT_EQ(has_item("renderer warning"), linux_rules);
}

// A look that gave no answer: for Vulkan and Direct3D 12 the Play tab says why,
// in the words the log has; OpenGL needs no look.
TEST_F(LauncherReadiness, ALookWithoutAnAnswerIsWarnedOfWithItsReason) {
    state.settings = default_settings();
    open(1280, 800);
    // Starts from an empty answer and sets the failure alone, so nothing known of a device can
    // lead to a different warning.
    state.renderers = RendererSupport{};
    state.renderers.look_failed = kLookTimedOut;
    frame();
    ASSERT_TRUE(has_item("renderer warning"));
    char line[kLogMessageCapacity];
    // The expected line comes from the same two calls that give the log its words, so it suits
    // either platform. The reason is looked for separately below, which shows that the line really
    // carries it.
    ASSERT_TRUE(renderer_fallback_text(choose_renderer(0, state.renderers, kRendererPlatform), state.renderers,
                                       kRendererPlatform, line, sizeof line));
    EXPECT_NE(texts().find(line), std::string::npos) << texts();
    EXPECT_NE(texts().find(renderer_look_failure_text(kLookTimedOut)), std::string::npos) << texts();
    EXPECT_GT(count_vertices(warning_colour(), item("renderer warning")), 0);
    state.settings.recomp_backend = 2;
    frame();
    EXPECT_FALSE(has_item("renderer warning"));
    // Elsewhere Direct3D 12 is refused because of the platform, with or without a look, so the
    // look's failure would not be the reason given.
    if (kRendererPlatform == RendererPlatform::Windows) {
        state.settings.recomp_backend = 1;
        frame();
        ASSERT_TRUE(has_item("renderer warning"));
        EXPECT_NE(texts().find(renderer_look_failure_text(kLookTimedOut)), std::string::npos) << texts();
    }
}

// ---- Plain words ------------------------------------------------------------------

const char kMixTip[] =
    "La mezcla de música, efectos y voces es la del propio juego: PCSX2 no puede cambiarla. El Volumen General sí "
    "llega a PCSX2.";
const char kRefreshTip[] =
    "La pantalla completa de PCSX2 es sin bordes, a la tasa de refresco del escritorio: PCSX2 no puede fijar otra. "
    "Cámbiala en los ajustes de pantalla del sistema.";
const char kExclusiveTip[] =
    "La pantalla completa de PCSX2 es sin bordes, a la resolución y la tasa de refresco del escritorio: PCSX2 no "
    "ofrece una exclusiva.";
// Not in the table below, since it applies to one platform; the test puts it in when it runs on
// Linux.
const char kDirect3D12Tip[] =
    "Direct3D 12 solo existe en Windows: en Linux, PCSX2 usará su elección automática (Vulkan u OpenGL).";
const char kVuTip[] =
    "Sin el compilador de VU, PCSX2 interpreta el microcódigo: es mucho más lento y el juego puede no ser jugable.";
const char kSurroundTip[] = "El sonido envolvente necesita altavoces 5.1: con una salida estéreo se oye en estéreo.";
const char kKeyboardTip[] = "PCSX2 no usa el ratón en este juego: se juega solo con el teclado.";
const char kOwnPadTip[] = "Se mantienen los controles que ya asignaste al mando 1 en PCSX2.";

// Where a tooltip is looked for: a widget of a tab, or one entry of its open list.
struct TipCase {
    // Becomes part of the test's name through tip_case_name(), so it must be unique in the table
    // and hold just letters, digits and underscores.
    const char* name;
    // Index into kTabs: 0 is Play, 1 Picture, 2 Controls, 3 Audio, 4 System / Recomp.
    int tab;
    const char* widget;
    int entry;         // -1: the closed widget itself
    const char* tip;   // null: none is shown
};

// The null rows matter as much as the others: they show that a tooltip stays with its own widget
// or entry. The refresh rate explains itself on the closed list but not on entry 2, while the
// screen mode's closed list has a tip because the default choice, 1, is the exclusive one.
const TipCase kTips[] = {
    {"MusicVolume", 3, "##vol_bgm", -1, kMixTip},
    {"EffectsVolume", 3, "##vol_sfx", -1, kMixTip},
    {"VoiceVolume", 3, "##vol_voices", -1, kMixTip},
    {"MasterVolumeReachesPcsx2", 3, "##vol_master", -1, nullptr},
    {"SurroundEntry", 3, "##audio_mode", 1, kSurroundTip},
    {"StereoEntry", 3, "##audio_mode", 0, nullptr},
    {"RefreshRate", 1, "##refresh_rate", -1, kRefreshTip},
    {"RefreshRateEntry", 1, "##refresh_rate", 2, nullptr},
    {"ExclusiveFullScreenEntry", 1, "##screen_mode", 1, kExclusiveTip},
    {"ExclusiveFullScreenChosen", 1, "##screen_mode", -1, kExclusiveTip},  // default 1
    {"WindowEntry", 1, "##screen_mode", 0, nullptr},
    {"KeyboardAndMouseEntry", 2, "##pad_type", 3, kKeyboardTip},
    {"AutomaticWithoutOwnBindings", 2, "##pad_type", 0, nullptr},
    {"Direct3D12Entry", 4, "##backend", 1, nullptr /* Linux only: below */},
    {"VulkanEntry", 4, "##backend", 0, nullptr},
};

// GoogleTest finds this by its name and prints the case with it; otherwise it would dump the
// struct's bytes, pointers included, which can differ from run to run.
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class LauncherTipsBase : public LauncherFrameTest {
protected:
    // Opens the tab and points at the widget, or opens its list and points
    // at the entry; then the frames a tooltip takes to settle.
    void point_at(const TipCase& c) {
        static const char* const kTabs[] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};
        click(kTabs[c.tab]);
        for (int i = 0; i < 3; ++i) frame();
        if (c.entry < 0) {
            move_to(c.widget);
        } else {
            click(c.widget);
            frame();
            // Dear ImGui names a combo's popup by its depth, so the first list opened is
            // "##Combo_00" whichever widget it belongs to. If it is missing, the assertion leaves
            // point_at() alone and the calling test goes on to its own checks.
            ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
            ASSERT_NE(popup, nullptr);
            const float font = state.fontBody != nullptr ? state.fontBody->LegacySize : ImGui::GetFontSize();
            // Rows are one font height plus the vertical item spacing apart, and the pointer goes
            // to the middle of one. With a font of 20 and a spacing of 8, entry 2 lies 2 * 28 + 10
            // = 66 below the first row's top.
            const float step = font + ImGui::GetStyle().ItemSpacing.y;
            move_to(ImVec2(popup->Pos.x + popup->Size.x * 0.5f,
                           popup->DC.CursorStartPos.y + step * static_cast<float>(c.entry) + font * 0.5f));
        }
        for (int i = 0; i < 3; ++i) frame();
    }
};

class LauncherTips : public LauncherTipsBase, public ::testing::WithParamInterface<std::tuple<TipCase, int>> {};

// The harness's name for a tooltip: "##vol_bgm tip" for a closed widget, "##pad_type entry 3 tip"
// for a row of an open list.
std::string tip_name(const TipCase& c) {
    return c.entry < 0 ? std::string(c.widget) + " tip"
                       : std::string(c.widget) + " entry " + std::to_string(c.entry) + " tip";
}

TEST_P(LauncherTips, ShownOnHoverInsideTheWindowWithoutMovingAnything) {
    const TipCase& c = std::get<0>(GetParam());
    const int height = std::get<1>(GetParam());
    // The suite varies the height alone, and the width follows: 800 goes with 1280, 1080 with
    // 1920.
    const int width = height == 800 ? 1280 : 1920;
    const char* tip = c.tip;
    if (std::string(c.name) == "Direct3D12Entry" && kRendererPlatform == RendererPlatform::Linux)
        tip = kDirect3D12Tip;

    state.settings = default_settings();
    open(width, height);
    frame();
    static const char* const kTabs[] = {"Play", "Picture", "Controls", "Audio", "System / Recomp"};
    // The tab is opened and settled here so that before holds its layout with no tooltip.
    // point_at() clicks the same tab again, which changes nothing.
    click(kTabs[c.tab]);
    for (int i = 0; i < 3; ++i) frame();
    const std::vector<DrawnItem> before = drawn();

    point_at(c);
    const std::string name = tip_name(c);
    // Checks both directions: a tip that should show and does not, and one that shows where the
    // table says null.
    ASSERT_EQ(has_item(name), tip != nullptr) << name;
    if (tip == nullptr) return;
    EXPECT_NE(texts().find(tip), std::string::npos) << texts();
    // Whole inside the window, with room around it.
    const ItemRect r = item(name);
    EXPECT_GT(r.max.x - r.min.x, 0.0f);
    EXPECT_GE(r.min.x, 0.0f);
    EXPECT_GE(r.min.y, 0.0f);
    EXPECT_LE(r.max.x, static_cast<float>(width));
    EXPECT_LE(r.max.y, static_cast<float>(height));

    // Nothing of the tab moved for it.
    if (c.entry >= 0) return;  // an open list is another picture
    // Items are paired by name, so the tooltip, which has no partner in before, takes no part in
    // the comparison.
    for (const DrawnItem& b : before) {
        for (const DrawnItem& a : drawn()) {
            if (a.name != b.name) continue;
            EXPECT_FLOAT_EQ(a.rect.min.x, b.rect.min.x) << a.name;
            EXPECT_FLOAT_EQ(a.rect.min.y, b.rect.min.y) << a.name;
            EXPECT_FLOAT_EQ(a.rect.max.x, b.rect.max.x) << a.name;
            EXPECT_FLOAT_EQ(a.rect.max.y, b.rect.max.y) << a.name;
            break;
        }
    }
}

std::string tip_case_name(const ::testing::TestParamInfo<std::tuple<TipCase, int>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + (std::get<1>(info.param) == 800 ? "1280x800" : "1920x1080");
}

// Fifteen rows at two heights give thirty tests, with names such as MusicVolume_1280x800.
INSTANTIATE_TEST_SUITE_P(Widgets, LauncherTips, ::testing::Combine(::testing::ValuesIn(kTips), ::testing::Values(800, 1080)),
                         tip_case_name);

class LauncherTipsByState : public LauncherTipsBase {};

// The VU compiler's words only while it is off; automatic detection's only
// when it keeps the player's own pad bindings.
TEST_F(LauncherTipsByState, ShownOnlyInTheStateTheyAreAbout) {
    state.settings = default_settings();
    open(1280, 800);
    frame();
    const char* vu = "Compilador AOT de Microcódigo Vector Unit (VU0 / VU1)";
    // point_at() reads just the tab, widget and entry, so the name and tip can stay empty.
    point_at(TipCase{"", 4, vu, -1, nullptr});
    EXPECT_FALSE(has_item(std::string(vu) + " tip"));
    state.settings.recomp_vu_recompiler = 0;
    // The pointer has not moved since point_at(): the tip must appear from the change of setting
    // alone, given frames to settle.
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(has_item(std::string(vu) + " tip"));
    EXPECT_NE(texts().find(kVuTip), std::string::npos);

    const TipCase automatic = {"", 2, "##pad_type", 0, nullptr};
    // Stands for a look that found a pad already bound in PCSX2; the same entry shows no tip in
    // the table's AutomaticWithoutOwnBindings case.
    state.ready.pcsx2_maps_a_pad = true;
    point_at(automatic);
    ASSERT_TRUE(has_item(tip_name(automatic)));
    EXPECT_NE(texts().find(kOwnPadTip), std::string::npos);
    // And on the closed list while automatic is chosen.
    move_to(ImVec2(5.0f, 5.0f));
    // A click in the corner, outside the open list, closes it without choosing an entry, so that
    // the closed widget can be hovered.
    press();
    release();
    move_to("##pad_type");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(has_item("##pad_type tip"));
    // Opening the list and pointing at its entry must not have changed the choice, or the tip
    // above would belong to another state.
    EXPECT_EQ(state.settings.controller_type, 0);
}

// A controller's focus shows them as the pointer does, beside the focused item.
TEST_F(LauncherTipsByState, ShownOnControllerFocus) {
    state.settings = default_settings();
    open(1280, 800);
    frame();
    frame();
    attach_pad();
    // Each R1 moves one tab on, from Play at 0 to Audio at 3.
    for (int i = 0; i < 3; ++i) pad_press(kPadR1);
    ASSERT_EQ(state.currentTab, 3);
    frame();
    pad_press(kPadDown);
    // The first press down lands on the master volume, which has no tip; the second reaches the
    // music volume, which has one.
    EXPECT_FALSE(has_item("##vol_master tip"));
    pad_press(kPadDown);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(has_item("##vol_bgm tip"));
    EXPECT_NE(texts().find(kMixTip), std::string::npos);
    const ItemRect tip = item("##vol_bgm tip");
    const ItemRect slider = item("##vol_bgm");
    EXPECT_LE(tip.max.x, 1280.0f);
    EXPECT_LE(tip.max.y, 800.0f);
    // Under the slider (Dear ImGui puts it at the focused item's lower left,
    // its frame's padding up), leaving the slider's track and value in view.
    EXPECT_GE(tip.min.y, slider.centre().y) << tip.min.y << " " << slider.min.y << "-" << slider.max.y;
}

}  // namespace
