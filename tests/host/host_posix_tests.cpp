/*
 * Checks the POSIX side of the host layer: message boxes, file dialogs, paths, file replacement,
 * seeks, folder listings, known folders and environment values. The HostTest cases build real
 * files, links, FIFOs and scripts under relative names in the fixture's temporary folder, then
 * compare what the host calls return with plain literals or with stat. Process state is what needs
 * care: environment variables are changed through ScopedEnv or in a forked child, and checks that
 * depend on permissions run in a child that reports back by its exit status. Folder listings reach
 * the tests through a callback that copies entries into a map, which is examined once the listing
 * is over.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "host/host.h"
#include "host/host_posix_internal.h"
#include "common/log.h"
#include "common/records.h"
#include "tests/support/posix_test.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own. The box text test
// below is a plain TEST because it touches no files.
class HostTest : public TempDirTest {};

// The child turns both answers into its exit status, because a failed expectation inside it would
// never reach the parent's test results. The texts are checked by the parent, from the file that
// took the child's standard error.
TEST_F(HostTest, WithoutADisplayABoxGoesToStandardErrorAndAQuestionIsNo) {
    // In a child, so that the real SDL box is tried with no display at all.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both are cleared, since SDL can reach a screen through either X11 or Wayland. The
        // parent's environment is not touched, as the child has its own copy.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // From here on whatever the child writes to standard error lands in stderr.txt, which
        // outlives the child.
        dup2(err, STDERR_FILENO);
        bool yes = host_message_box(HostBoxKind::Question, "Zeltor: Localizar Motor Gráfico",
                                    "¿Deseas buscar manualmente el archivo 'pcsx2-qt.exe' en tu equipo?");
        bool ok = host_message_box(HostBoxKind::Error, "Error de Ejecución", "Fallo al iniciar el juego Zeltor.");
        // _exit skips the exit handlers and the flush of stdio buffers that fork copied from the
        // test runner. The status is 0 only if both boxes returned false: the question was not
        // answered yes, and the error box did not claim to have been shown.
        _exit(yes || ok ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string err = read_file("stderr.txt");
    // The format is the title, an empty line, the text and a newline. find is used because other
    // output may share the stream.
    EXPECT_NE(err.find("Zeltor: Localizar Motor Gráfico\n\n"
                       "¿Deseas buscar manualmente el archivo 'pcsx2-qt.exe' en tu equipo?\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Error de Ejecución\n\nFallo al iniciar el juego Zeltor.\n"), std::string::npos) << err;
}

// SDL's X11 box does not wrap: long lines are broken at blanks, characters
// counted (not bytes), a word longer than a line broken inside, nothing lost.
TEST(BoxTextForScreen, BreaksLongLinesAtBlanksAndKeepsEveryCharacter) {
    // Exactly the longest line that is left whole. With " b" after it the blank becomes the line
    // break, so no character is added.
    const std::string ninety(90, 'a');
    // Built by a loop because ñ takes two bytes in UTF-8 and the fill constructor repeats a single
    // char. The result is 90 characters in 180 bytes, which a limit counted in bytes would break
    // in two.
    const std::string enes = [] {
        std::string t;
        for (int i = 0; i < 90; ++i) t += "ñ";
        return t;
    }();
    // 14 + 200 + 11 = 225 characters without a blank. After "Ruta actual:" the break falls at the
    // blank, then the path is cut into pieces of 90, 90 and 45.
    const std::string path = "/home/jugador/" + std::string(200, 'x') + "/Zeltor.iso";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Fallo al iniciar el juego Zeltor.", "Fallo al iniciar el juego Zeltor."},
        {"a\n\nb\n", "a\n\nb\n"},
        {ninety, ninety},
        {ninety + " b", ninety + "\nb"},
        {"uno " + ninety, "uno\n" + ninety},
        {enes + " fin", enes + "\nfin"},  // 90 characters of two bytes each fit one line
        {"El juego utiliza este motor gráfico en segundo plano para renderizar a 4K UHD, 60 FPS y 16:9.",
         "El juego utiliza este motor gráfico en segundo plano para renderizar a 4K UHD, 60 FPS y\n16:9."},
        {"Ruta actual: " + path,
         "Ruta actual:\n" + path.substr(0, 90) + "\n" + path.substr(90, 90) + "\n" + path.substr(180)},
    };
    for (const Case& c : cases) EXPECT_EQ(host_posix::box_text_for_screen(c.in.c_str()), c.out) << c.in;
    EXPECT_EQ(host_posix::box_text_for_screen(nullptr), "");
}

// zenity and kdialog are stood in for by scripts on PATH that answer as the
// real ones do: the chosen path on standard output, status 0; 1 on cancel.
TEST_F(HostTest, FileDialogAnswerIsTakenWholeOrRefusedNeverCut) {
    struct Case {
        const char* program;  // the only dialog program on PATH
        // Bytes of the path alone, without the newline the script prints after it or the
        // terminator the buffer needs.
        size_t answer_length;
        int status;
        bool picked;
    };
    const Case cases[] = {
        {"zenity", 259, 0, true},   // with its terminator, exactly the 260 bytes given
        {"zenity", 260, 0, false},  // one byte too long
        {"zenity", 700, 0, false},
        {"zenity", 40, 1, false},  // cancelled
        {"kdialog", 259, 0, true},
        {"kdialog", 260, 0, false},
    };
    const HostFileFilter filters[1] = {{"Todos los archivos (*.*)", "*.*"}};
    HostFileDialog dialog{};
    dialog.title = "Selecciona la imagen ISO de Zeltor: Vornhal (PS2)";
    dialog.filters = filters;
    dialog.filter_count = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.answer_length));
        // The previous case's program must go: a zenity left over from an earlier case could
        // answer in place of kdialog.
        fs::remove_all("bin");
        fs::create_directories("bin");
        // The slash counts towards the length, so 259 gives "/" and 258 letters, an absolute path
        // as a real dialog prints.
        const std::string answer = "/" + std::string(c.answer_length - 1, 'z');
        // The script prints the path and a newline, then exits with the case's status. The
        // expected result is the path alone, so the newline has to be taken off before the length
        // is judged; otherwise 259 would not fit.
        write_file(std::string("bin/") + c.program, "#!/bin/sh\nprintf '%s\\n' '" + answer +
                                                        "'\nexit " + std::to_string(c.status) +
                                                        "\n");
        chmod((std::string("bin/") + c.program).c_str(), 0755);
        ScopedEnv env;
        // PATH holds only this folder, so a dialog program installed on the machine is not found.
        // The script still runs because its first line names /bin/sh in full, and it relies on
        // printf being built into that shell.
        env.set("PATH", path("bin"));
        char out[kPathCapacity];
        // A known filling, so that a refused answer can be shown to have left all the bytes alone,
        // not just the first.
        memset(out, '#', sizeof out);
        EXPECT_EQ(host_open_file_dialog(dialog, out, sizeof out), c.picked);
        if (c.picked) {
            EXPECT_EQ(std::string(out), answer);
        } else {
            // Compared over the full size: a cut path, or even a lone terminator written at the
            // front, would show up here.
            EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
        }
    }
}

TEST_F(HostTest, PathExistsForFilesAndFoldersOnly) {
    write_file("file.iso", "x");
    fs::create_directory("folder");
    EXPECT_TRUE(host_path_exists("file.iso"));
    EXPECT_TRUE(host_path_exists("folder"));
    // The same file by its absolute name: relative names are taken from the current folder, which
    // is the one path() builds on.
    EXPECT_TRUE(host_path_exists(path("file.iso").c_str()));
    EXPECT_FALSE(host_path_exists("missing.iso"));
    EXPECT_FALSE(host_path_exists(""));
    EXPECT_FALSE(host_path_exists(nullptr));
}

// The folders a, b, x and y are never made, so the results must come from the text alone. In
// "./a/./b/../game.iso" the dots vanish and ".." takes b away, leaving a/game.iso; at the root
// ".." has nothing to remove and is dropped. A trailing slash goes too, except when the root is
// all there is.
TEST_F(HostTest, FullPathFoldsDotsLexically) {
    // Asked of the system, because the current folder's name comes back with links resolved and
    // may differ from the name the temporary folder was made under.
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"game.iso", cwd + "/game.iso"},
        {"./a/./b/../game.iso", cwd + "/a/game.iso"},
        {"/x/y/../../z.iso", "/z.iso"},
        {"/../../z.iso", "/z.iso"},
        {"/a//b/", "/a/b"},
        {"/", "/"},
        {"dir with blank/\"quoted\".iso", cwd + "/dir with blank/\"quoted\".iso"},
    };
    for (const Case& c : cases) {
        char out[kPathCapacity];
        ASSERT_TRUE(host_full_path(c.in, out, sizeof out)) << c.in;
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
    char small[8];
    // The path has 12 characters and needs 13 bytes, so 8 must give a failure and not a shortened
    // path.
    EXPECT_FALSE(host_full_path("/a/long/path", small, sizeof small));
    EXPECT_FALSE(host_full_path("", small, sizeof small));
}

TEST_F(HostTest, ExecutableSearchTakesTheFirstExecutableRegularFileOnPath) {
    fs::create_directories("folder_only/pcsx2-qt");  // a folder of that name is passed over
    fs::create_directories("not_exec");
    write_file("not_exec/pcsx2-qt", "#!/bin/sh\n");
    chmod("not_exec/pcsx2-qt", 0644);
    fs::create_directories("bin");
    write_file("bin/pcsx2-qt", "#!/bin/sh\n");
    chmod("bin/pcsx2-qt", 0755);
    // The two unsuitable entries stand before the good one, so finding bin/pcsx2-qt shows that the
    // search goes on past a folder and past a file without an execute bit.
    std::string path_var = path("folder_only") + ":" + path("not_exec") + ":" + path("bin");
    ScopedEnv env;
    env.set("PATH", path_var);
    char out[kPathCapacity];
    // Root may run any file with an execute bit; not_exec has none, so it is passed over either way.
    ASSERT_TRUE(host_find_executable("pcsx2-qt", out, sizeof out));
    EXPECT_EQ(std::string(out), path("bin/pcsx2-qt"));
    // The start of a name that does exist: only the whole name may match.
    EXPECT_FALSE(host_find_executable("pcsx2", out, sizeof out));
    char small[4];
    EXPECT_FALSE(host_find_executable("pcsx2-qt", small, sizeof small));
}

TEST_F(HostTest, DocumentsFolderIsTheXdgConfigFolder) {
    char out[kPathCapacity];
    {
        ScopedEnv env;
        env.set("XDG_CONFIG_HOME", "/custom/config");
        // HOME is set as well, so the result shows that XDG_CONFIG_HOME comes first.
        env.set("HOME", "/home/player");
        ASSERT_TRUE(host_documents_folder(out, sizeof out));
        EXPECT_STREQ(out, "/custom/config");
    }
    {
        ScopedEnv env;
        // Set but empty counts as not set, so the answer falls back to .config under HOME.
        env.set("XDG_CONFIG_HOME", "");
        env.set("HOME", "/home/player");
        ASSERT_TRUE(host_documents_folder(out, sizeof out));
        EXPECT_STREQ(out, "/home/player/.config");
    }
    {
        ScopedEnv env;
        // With neither variable there is nothing to build a path from, and the call must fail.
        env.unset("XDG_CONFIG_HOME");
        env.unset("HOME");
        EXPECT_FALSE(host_documents_folder(out, sizeof out));
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, as PCSX2 ignores it.
        ScopedEnv env;
        env.set("XDG_CONFIG_HOME", "relative/config");
        env.set("HOME", "/home/player");
        ASSERT_TRUE(host_documents_folder(out, sizeof out));
        EXPECT_STREQ(out, "/home/player/.config");
    }
    {
        ScopedEnv env;
        // 301 bytes are more than out can hold. The call fails; it neither cuts the path nor
        // settles for the one under HOME.
        env.set("XDG_CONFIG_HOME", "/" + std::string(300, 'c'));
        EXPECT_FALSE(host_documents_folder(out, sizeof out));
    }
}

TEST_F(HostTest, CreateFolderMakesOneLevelAndAcceptsAnExistingOne) {
    EXPECT_TRUE(host_create_folder("PCSX2"));
    EXPECT_TRUE(fs::is_directory("PCSX2"));
    EXPECT_TRUE(host_create_folder("PCSX2"));
    // Parents are not made on the way, so a caller that needs several levels has to create them
    // from the top down.
    EXPECT_FALSE(host_create_folder("missing/parent"));
}

TEST_F(HostTest, ReplaceFileSwapsContentInOneStep) {
    write_file("PCSX2.ini", "old");
    write_file("PCSX2.ini.tmp", "new");
    // The new file comes first and the file to be replaced second. Afterwards the new name is
    // gone, since its content now lives under the old one.
    EXPECT_TRUE(host_replace_file("PCSX2.ini.tmp", "PCSX2.ini"));
    EXPECT_EQ(read_file("PCSX2.ini"), "new");
    EXPECT_FALSE(fs::exists("PCSX2.ini.tmp"));
}

TEST_F(HostTest, ReplacingKeepsTheOriginalsPermissions) {
    write_file("PCSX2.ini", "old");
    // Both modes are set by hand so that the umask has no say. They differ on purpose: a bare
    // rename would bring the new file's 0644 along and open a private file to other users.
    chmod("PCSX2.ini", 0600);
    write_file("PCSX2.ini.new", "new");
    chmod("PCSX2.ini.new", 0644);
    ASSERT_TRUE(host_replace_file("PCSX2.ini.new", "PCSX2.ini"));
    struct stat st;
    ASSERT_EQ(stat("PCSX2.ini", &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file("PCSX2.ini"), "new");
}

TEST_F(HostTest, LargeSeeksWorkOnSparseFiles) {
    {
        std::FILE* f = host_fopen("big.bin", "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Ten bytes past 4 GiB (2^32), so a size cut to 32 bits would read as 10. Growing the file by
    // its length writes no data, which keeps it cheap where the file system supports holes.
    fs::resize_file("big.bin", 4294967296ull + 10);
    std::FILE* f = host_fopen("big.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(host_seek64(f, 0, SEEK_END));
    EXPECT_EQ(host_tell64(f), 4294967306ll);
    // Cut to 32 bits this offset would be 0, so a seek that loses the upper half would end at the
    // start of the file.
    EXPECT_TRUE(host_seek64(f, 4294967296ll, SEEK_SET));
    EXPECT_EQ(host_tell64(f), 4294967296ll);
    std::fclose(f);
}

// Root ignores permission bits, so the write is tried by an unprivileged child.
TEST_F(HostTest, AReadOnlyLogFileIsLeftAsItWas) {
    write_file("zeltor_debug.log", "old\n");
    chmod("zeltor_debug.log", 0444);
    // The unprivileged child has to pass through this folder to reach the log, so others are given
    // read and search permission, though not write.
    chmod(dir().c_str(), 0755);
    // The lambda returns true whatever log_line did, so the 0 only says that the child ran to its
    // end. The real check is the file's content, read by the parent.
    EXPECT_EQ(in_child(true, RLIM_INFINITY, [] {
                  log_line("must not appear");
                  return true;
              }),
              0);
    EXPECT_EQ(read_file("zeltor_debug.log"), "old\n");
}

// ---- Folders and the places players keep files ------------------------------

struct PosixListing {
    std::map<std::string, HostFolderEntry> entries;
};

// The visit function given to host_list_folder, with the PosixListing as its context. Returning
// true asks for the next entry, so the listing runs to its end.
bool keep_entry(void* context, const HostFolderEntry& entry) {
    HostFolderEntry kept = entry;
    // The name belongs to the listing and lasts only for the visit, so the copy must not keep the
    // pointer. The map key holds the text, and is made from entry.name because kept.name is
    // already null.
    kept.name = nullptr;
    static_cast<PosixListing*>(context)->entries[entry.name] = kept;
    return true;
}

// Links are followed for what they name, and said to be links; whatever is
// neither file nor folder (a FIFO would block the reader that opens it, a
// broken link cannot be opened) is Other.
TEST_F(HostTest, AListingFollowsLinksAndTellsHiddenNamesAndOddEntries) {
    fs::create_directories("Juegos/PS2");
    write_file("Juegos/Zeltor.iso", "x");
    write_file("Juegos/.oculto.iso", "x");
    fs::create_directories("Juegos/.carpeta oculta");
    // A relative link target is looked up from the folder that holds the link, so these name
    // neighbours inside Juegos without saying so.
    ASSERT_EQ(symlink("Zeltor.iso", "Juegos/enlace.iso"), 0);
    ASSERT_EQ(symlink("PS2", "Juegos/enlace carpeta"), 0);
    ASSERT_EQ(symlink("no-existe.iso", "Juegos/roto.iso"), 0);
    // A link to itself: following it fails with ELOOP, and the entry must still be listed, as
    // Other, without stopping the rest.
    ASSERT_EQ(symlink("enlace bucle", "Juegos/enlace bucle"), 0);
    ASSERT_EQ(mkfifo("Juegos/tuberia.iso", 0644), 0);
    struct Case {
        const char* name;
        HostEntryKind kind;
        bool link;
        bool hidden;
    } cases[] = {
        {"PS2", HostEntryKind::Folder, false, false},
        {"Zeltor.iso", HostEntryKind::File, false, false},
        {".oculto.iso", HostEntryKind::File, false, true},
        {".carpeta oculta", HostEntryKind::Folder, false, true},
        {"enlace.iso", HostEntryKind::File, true, false},
        {"enlace carpeta", HostEntryKind::Folder, true, false},
        {"roto.iso", HostEntryKind::Other, true, false},
        {"enlace bucle", HostEntryKind::Other, true, false},
        {"tuberia.iso", HostEntryKind::Other, false, false},
    };
    PosixListing listing;
    ASSERT_TRUE(host_list_folder("Juegos", keep_entry, &listing));
    // With the lookups below, the equal count shows that nothing else was listed, "." and ".."
    // included.
    EXPECT_EQ(listing.entries.size(), sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An assertion, because operator[] on the next line would quietly add an empty entry for a
        // missing name.
        ASSERT_EQ(listing.entries.count(c.name), 1u);
        const HostFolderEntry& entry = listing.entries[c.name];
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.link, c.link);
        EXPECT_EQ(entry.hidden, c.hidden);
        EXPECT_FALSE(entry.placeholder);
    }
    // A link names what it leads to: the same volume and id as the folder
    // (or file) itself, which a walk keeps to never enter a folder twice.
    struct stat folder, file;
    // stat follows links, but these two names are the real folder and file, so the numbers are a
    // reference independent of the code under test.
    ASSERT_EQ(stat("Juegos/PS2", &folder), 0);
    ASSERT_EQ(stat("Juegos/Zeltor.iso", &file), 0);
    for (const char* name : {"PS2", "enlace carpeta"}) {
        EXPECT_EQ(listing.entries[name].volume, static_cast<uint64_t>(folder.st_dev)) << name;
        EXPECT_EQ(listing.entries[name].id, static_cast<uint64_t>(folder.st_ino)) << name;
    }
    for (const char* name : {"Zeltor.iso", "enlace.iso"}) {
        EXPECT_EQ(listing.entries[name].volume, static_cast<uint64_t>(file.st_dev)) << name;
        EXPECT_EQ(listing.entries[name].id, static_cast<uint64_t>(file.st_ino)) << name;
    }
    HostFolderFacts facts{};
    // Asking for a folder's facts through a link must give the target's identity too, or a walk
    // that compares them with a listing would not recognise the folder.
    ASSERT_TRUE(host_folder_facts("Juegos/enlace carpeta", &facts));
    EXPECT_EQ(facts.id, listing.entries["PS2"].id);
    EXPECT_EQ(facts.volume, listing.entries["PS2"].volume);
}

// Root reads any folder, so the unreadable one is tried by an unprivileged child.
TEST_F(HostTest, AFolderThatCannotBeReadIsNotListed) {
    chmod(dir().c_str(), 0755);
    fs::create_directories("cerrada/dentro");
    write_file("cerrada/Zeltor.iso", "x");
    chmod("cerrada", 0);
    // Absolute names, made before the child starts and captured by the lambda.
    const std::string locked = path("cerrada"), open = dir().string();
    EXPECT_EQ(in_child(true, RLIM_INFINITY, [&] {
                  PosixListing listing;
                  // Two halves: the locked folder fails without a single visit, while its parent
                  // still lists it by name, since that needs permission on the parent only. One
                  // listing serves both, so it must still be empty after the first.
                  return !host_list_folder(locked.c_str(), keep_entry, &listing) && listing.entries.empty() &&
                         host_list_folder(open.c_str(), keep_entry, &listing) && listing.entries.count("cerrada");
              }),
              0);
    // Given back so that the fixture can empty and remove the folder when the tests do not run as
    // root. The check above is an EXPECT, so this line is reached even if it fails.
    chmod("cerrada", 0755);
}

TEST_F(HostTest, FolderFactsTellTheKernelsOwnFileSystems) {
    struct Case {
        // "." is the test's own temporary folder, which must count as an ordinary one; the others
        // belong to the kernel.
        const char* path;
        bool pseudo;
    } cases[] = {
        {"/proc", true},
        {"/proc/self", true},
        {"/sys", true},
        {".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HostFolderFacts facts{};
        if (std::string(c.path) == "/sys" && !fs::exists("/sys/kernel")) continue;  // no sysfs in this container
        ASSERT_TRUE(host_folder_facts(c.path, &facts));
        EXPECT_EQ(facts.pseudo, c.pseudo);
        EXPECT_FALSE(facts.remote);
        EXPECT_NE(facts.id, 0u);
    }
}

// Documents and Downloads as the desktop names them in user-dirs.dirs, in the
// player's language; $HOME/Documents and $HOME/Downloads where it says nothing.
TEST_F(HostTest, KnownFoldersComeFromHomeAndTheXdgUserFolders) {
    // An absolute path, because a relative HOME is refused, as the checks after the loop show.
    const std::string home = path("casa");
    fs::create_directories(home + "/.config");
    fs::create_directories("config");
    const std::string spanish =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Documentos/\"\n";
    // In the last case both files exist, and Documents still comes out as the default: the file in
    // XDG_CONFIG_HOME replaces the one in $HOME/.config and the two are not merged. "$HOMEX/d" is
    // ignored because $HOME must be followed by a slash. The trailing slash in "$HOME/Documentos/"
    // does not appear in the result.
    struct Case {
        const char* name;
        std::string user_dirs;         // in $HOME/.config; "" for no file
        std::string config_user_dirs;  // in $XDG_CONFIG_HOME; "" for unset
        std::string documents, downloads;
    } cases[] = {
        {"no user-dirs.dirs", "", "", home + "/Documents", home + "/Downloads"},
        {"Spanish desktop", spanish, "", home + "/Documentos", home + "/Descargas"},
        {"absolute paths, the last line counts",
         "XDG_DOWNLOAD_DIR=\"/srv/old\"\nXDG_DOWNLOAD_DIR=\"/srv/descargas\"\n  XDG_DOCUMENTS_DIR=\"/datos/Documentos\"\n",
         "", "/datos/Documentos", "/srv/descargas"},
        {"forms xdg-user-dir ignores", "XDG_DOCUMENTS_DIR=\"relativo\"\nXDG_DOWNLOAD_DIR=\"$HOMEX/d\"\n", "",
         home + "/Documents", home + "/Downloads"},
        {"turned off: the home folder", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "", home, home + "/Downloads"},
        {"XDG_CONFIG_HOME first", spanish, "XDG_DOWNLOAD_DIR=\"$HOME/Bajadas\"\n", home + "/Documents",
         home + "/Bajadas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, since an empty user_dirs stands for no file at all.
        fs::remove(home + "/.config/user-dirs.dirs");
        if (!c.user_dirs.empty()) write_file(home + "/.config/user-dirs.dirs", c.user_dirs);
        // Written even when empty. In those cases XDG_CONFIG_HOME is unset, so nothing points to
        // this file.
        write_file("config/user-dirs.dirs", c.config_user_dirs);
        ScopedEnv env;
        env.set("HOME", home);
        if (c.config_user_dirs.empty()) {
            env.unset("XDG_CONFIG_HOME");
        } else {
            env.set("XDG_CONFIG_HOME", path("config"));
        }
        char out[kPathCapacity];
        ASSERT_TRUE(host_known_folder(HostKnownFolder::Home, out, sizeof out));
        EXPECT_EQ(std::string(out), home);
        ASSERT_TRUE(host_known_folder(HostKnownFolder::Documents, out, sizeof out));
        EXPECT_EQ(std::string(out), c.documents);
        ASSERT_TRUE(host_known_folder(HostKnownFolder::Downloads, out, sizeof out));
        EXPECT_EQ(std::string(out), c.downloads);
    }
    char out[kPathCapacity];
    char small[8];
    ScopedEnv env;
    env.unset("HOME");
    // Without HOME not even the default folders can be formed, so Documents fails along with Home.
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Home, out, sizeof out));
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Documents, out, sizeof out));
    env.set("HOME", "relative/home");
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Downloads, out, sizeof out));
    // One character more than the capacity even before the terminator, so it cannot fit.
    env.set("HOME", "/" + std::string(kPathCapacity, 'h'));
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Home, out, sizeof out));
    env.set("HOME", "/home/jugador");
    // "/home/jugador/Documents" needs 24 bytes with its terminator, and small has 8.
    EXPECT_FALSE(host_known_folder(HostKnownFolder::Documents, small, sizeof small));
    // No drive letters here.
    char roots[26][4];
    // The result is the number of roots found, so 0 is the right answer here and not an error.
    EXPECT_EQ(host_fixed_drives(roots, 26), 0);
}

TEST_F(HostTest, EnvironmentValuesComeWholeOrNotAtAll) {
    ScopedEnv env;
    // 12 characters, three of them two bytes long, make 15 bytes. That is why a capacity of 16 is
    // enough and 15 is not.
    env.set("ZELTOR_PRUEBA", "Región ñandú");
    // Set to nothing is still found, with an empty value; only the variable unset below is
    // reported as missing.
    env.set("ZELTOR_VACIA", "");
    env.set("ZELTOR_LARGA", std::string(300, 'v'));
    env.unset("ZELTOR_NINGUNA");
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
        {"ZELTOR_LARGA", 301, true, std::string(300, 'v')},
        {"ZELTOR_LARGA", 300, false, ""},
        {"ZELTOR_NINGUNA", 64, false, ""},
        {"", 64, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.cap));
        char out[512];
        memset(out, '#', sizeof out);
        // The capacity passed is the case's own, smaller than the real array, so the exact limit
        // can be tried: 300 bytes fit in 301 and are refused in 300.
        EXPECT_EQ(host_environment(c.name, out, c.cap), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(out), c.value);
        }
    }
    char out[8];
    EXPECT_FALSE(host_environment(nullptr, out, sizeof out));
}

TEST_F(HostTest, AnExecutableFileIsARegularFileWithAnExecuteBit) {
    write_file("pcsx2-qt", "#!/bin/sh\n");
    chmod("pcsx2-qt", 0755);
    write_file("sin-permiso", "#!/bin/sh\n");
    chmod("sin-permiso", 0644);
    fs::create_directories("carpeta");
    // On a folder the execute bit means permission to enter, so looking at the bits alone would
    // take it for a program. The FIFO below has the same mode for the same reason.
    chmod("carpeta", 0755);
    // Links are judged by what they lead to: this one counts as executable, and the broken one
    // does not.
    ASSERT_EQ(symlink("pcsx2-qt", "enlace"), 0);
    ASSERT_EQ(symlink("no-existe", "roto"), 0);
    ASSERT_EQ(mkfifo("tuberia", 0755), 0);
    struct Case {
        std::string path;
        bool executable;
    } cases[] = {
        {"pcsx2-qt", true},
        {path("pcsx2-qt"), true},
        {"enlace", true},
        {"sin-permiso", false},
        {"carpeta", false},
        {"roto", false},
        {"tuberia", false},
        {"missing", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host_executable_file(c.path.c_str()), c.executable) << c.path;
    EXPECT_FALSE(host_executable_file(nullptr));
}

}  // namespace
