// The disc search on Windows, on a machine of its own: run by
// tests/support/wine_tree_prefix.sh in a Wine prefix whose only drives are C:
// and D: (fixed; no Z:, so nothing of the build machine can be reached), two
// optical drives and the user's Documents and Downloads moved to
// D:\Perfil\Documentos and D:\Perfil\Descargas. Elsewhere it is skipped.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "library/disc_search.h"
#include "tests/support/iso_writer.h"

namespace {

struct Looks {
    std::mutex lock;
    std::vector<std::string> listings;
    std::vector<std::string> inspections;
};

void note_listing(void* context, const char* folder) {
    Looks* looks = static_cast<Looks*>(context);
    std::lock_guard<std::mutex> hold(looks->lock);
    looks->listings.push_back(folder);
}

void note_inspection(void* context, const char* path) {
    Looks* looks = static_cast<Looks*>(context);
    std::lock_guard<std::mutex> hold(looks->lock);
    looks->inspections.push_back(path);
}

bool starts_with_folder(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    return path.size() == folder.size() || path[folder.size()] == '\\';
}

bool on_drive(const std::string& path, char letter) {
    return path.size() >= 2 && path[1] == ':' && std::toupper(static_cast<unsigned char>(path[0])) == letter;
}

void make_file(const std::string& path, const char* text) {
    FILE* f = host_fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs(text, f);
    fclose(f);
}

class WindowsDiscSearch : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("ZELTOR_TREE_PREFIX")) GTEST_SKIP() << "runs under wine_tree_prefix.sh";
    }
    void TearDown() override { set_library_test_hooks(nullptr); }
};

// The image where players keep it is found: in a fixed drive's Games, in the
// shell's Documents and Downloads wherever the user moved them, in PCSX2's
// game list; one in a folder no root leads to is not, and no drive but the
// fixed ones is looked at.
TEST_F(WindowsDiscSearch, FindsTheImageInEveryRootAndNowhereElse) {
    const std::string documents = "D:\\Perfil\\Documentos", downloads = "D:\\Perfil\\Descargas";
    char known[kPathCapacity];
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Documents, known, sizeof known));
    ASSERT_EQ(std::string(known), documents);
    ASSERT_TRUE(host_known_folder(HostKnownFolder::Downloads, known, sizeof known));
    ASSERT_EQ(std::string(known), downloads);

    for (const char* folder : {"D:\\Games", "D:\\Otros", "D:\\Otros\\lejos", "D:\\PCSX2", "D:\\PCSX2\\inis",
                               "D:\\Biblioteca", "D:\\Biblioteca\\PAL"})
        ASSERT_TRUE(host_create_folder(folder)) << folder;
    // A portable PCSX2 whose game list scans D:\Biblioteca with its subfolders.
    make_file("D:\\PCSX2\\pcsx2-qt.exe", "MZ");
    make_file("D:\\PCSX2\\portable.ini", "");
    make_file("D:\\PCSX2\\inis\\PCSX2.ini", "[GameList]\r\nRecursivePaths = D:\\Biblioteca\r\n");

    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {"D:\\Games\\Zeltor - Vornhal.iso", true},
        {documents + "\\Zeltor Región.iso", true},
        {downloads + "\\Zeltor (Europa).iso", true},
        {"D:\\Biblioteca\\PAL\\Zeltor lista.iso", true},
        {"D:\\Otros\\lejos\\Zeltor fuera.iso", false},
    };
    // The writer opens narrow paths, which Windows takes in the ANSI code
    // page: each image is written under a plain name, then moved to its own.
    for (const Case& c : cases) {
        ASSERT_TRUE(make_game_iso("D:\\escribiendo.iso")) << c.path;
        ASSERT_TRUE(host_replace_file("D:\\escribiendo.iso", c.path.c_str())) << c.path;
    }

    Looks looks;
    LibraryTestHooks hooks{note_listing, note_inspection, &looks};
    set_library_test_hooks(&hooks);

    static SearchRoots roots;
    gather_search_roots("D:\\PCSX2\\pcsx2-qt.exe", &roots);
    std::set<std::string> root_paths;
    for (int i = 0; i < roots.count; ++i) {
        root_paths.insert(roots.roots[i].path);
        EXPECT_TRUE(on_drive(roots.roots[i].path, 'C') || on_drive(roots.roots[i].path, 'D')) << roots.roots[i].path;
    }
    for (const char* root : {"D:\\Games", "D:\\Perfil\\Documentos", "D:\\Perfil\\Descargas", "D:\\Biblioteca"})
        EXPECT_EQ(root_paths.count(root), 1u) << root;

    SearchBounds bounds = default_search_bounds();
    bounds.max_ms = 100000;  // the clock never ends it on a loaded machine: the tree is small
    static SearchResult result;
    search_for_disc(roots, bounds, &result);
    EXPECT_EQ(result.end, SearchEnd::Done);

    std::set<std::string> found;
    for (int i = 0; i < result.count; ++i) {
        found.insert(result.found[i].path);
        EXPECT_EQ(result.found[i].verdict, ImageVerdict::ThisRelease) << result.found[i].path;
        EXPECT_STREQ(result.found[i].identity.serial, "SLES-80417");
        EXPECT_EQ(result.found[i].identity.crc, kGameBootCrc);
    }
    for (const Case& c : cases) EXPECT_EQ(found.count(c.path), c.found ? 1u : 0u) << c.path;
    EXPECT_EQ(result.count, 4);

    std::lock_guard<std::mutex> hold(looks.lock);
    EXPECT_FALSE(looks.listings.empty());
    for (const std::string& folder : looks.listings) {
        EXPECT_TRUE(on_drive(folder, 'C') || on_drive(folder, 'D')) << folder;  // never Z:, E: or F:
        EXPECT_FALSE(starts_with_folder(folder, "D:\\Otros")) << folder;
    }
    for (const std::string& path : looks.inspections) {
        EXPECT_TRUE(on_drive(path, 'C') || on_drive(path, 'D')) << path;
        EXPECT_FALSE(starts_with_folder(path, "D:\\Otros")) << path;
    }
}

}  // namespace
