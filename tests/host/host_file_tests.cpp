// Host file operations that behave the same on every platform.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "host/host.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class HostFileTest : public TempDirTest {};

// Size and modification time tell one version of an image from the next; the
// name is not ASCII, as a player's may not be.
TEST_F(HostFileTest, FileStampGivesSizeAndModificationTime) {
    const std::string file = "Región ejecución — ñandú.iso";
    FILE* f = host_fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("12345", f);
    fclose(f);
    // Set to what the library reads back, which may be whole seconds only.
    const fs::file_time_type written = fs::last_write_time(fs::u8path(file));
    fs::last_write_time(fs::u8path(file), written);
    HostFileStamp stamp{};
    ASSERT_TRUE(host_file_stamp(file.c_str(), &stamp));
    EXPECT_EQ(stamp.size, 5u);
    // Nanoseconds since 1970: within a day of now.
    const int64_t now = int64_t(time(nullptr)) * 1000000000;
    EXPECT_LT(std::llabs(stamp.modified - now), 86400ll * 1000000000);

    fs::last_write_time(fs::u8path(file), written + std::chrono::seconds(3));
    HostFileStamp touched{};
    ASSERT_TRUE(host_file_stamp(file.c_str(), &touched));
    EXPECT_EQ(touched.modified - stamp.modified, 3000000000ll);
    EXPECT_EQ(touched.size, 5u);

    fs::resize_file(fs::u8path(file), 4294967296ull + 10);
    ASSERT_TRUE(host_file_stamp(file.c_str(), &touched));
    EXPECT_EQ(touched.size, 4294967306ull);

    fs::create_directory("folder");
    EXPECT_TRUE(host_file_stamp("folder", &touched));
    EXPECT_FALSE(host_file_stamp("missing.iso", &touched));
    EXPECT_FALSE(host_file_stamp("", &touched));
    EXPECT_FALSE(host_file_stamp(nullptr, &touched));
}

// What a listing gave, by name.
struct Listing {
    std::map<std::string, HostFolderEntry> entries;
    int visits = 0;
    int stop_after = 0;  // 0: never stop
};

bool note_entry(void* context, const HostFolderEntry& entry) {
    Listing* listing = static_cast<Listing*>(context);
    ++listing->visits;
    HostFolderEntry kept = entry;
    kept.name = nullptr;  // valid only during the visit
    EXPECT_EQ(listing->entries.count(entry.name), 0u) << entry.name << " listed twice";
    listing->entries[entry.name] = kept;
    return listing->stop_after == 0 || listing->visits < listing->stop_after;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder + host_path_separator() + name;
}

void make_file(const std::string& path) {
    FILE* f = host_fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs("x", f);
    fclose(f);
}

// Players' folders and images are named in any script: every name comes back
// as UTF-8 exactly as it was made (on Windows through the wide calls), and
// opens again by that name.
TEST_F(HostFileTest, AListingGivesEveryEntryByItsUtf8NameAndKind) {
    const std::string folder = "Juegos — Región ñ";
    ASSERT_TRUE(host_create_folder(folder.c_str()));
    struct Case {
        std::string name;
        HostEntryKind kind;
    } cases[] = {
        {"Zeltor.iso", HostEntryKind::File},
        {"Zeltor - Vornhal (Europa) [SLES-80417].iso", HostEntryKind::File},
        {"Ñandú ejecución.bin", HostEntryKind::File},
        {"ゼルトル 日本語.chd", HostEntryKind::File},
        {"Ζέλτορ Ελληνικά.cso", HostEntryKind::File},
        {"Зелтор.iso", HostEntryKind::File},
        {"emoji 🎮.iso", HostEntryKind::File},  // beyond the wide characters' first plane: two UTF-16 units
        {"PS2", HostEntryKind::Folder},
        {"Carpeta Ωμέγα ä", HostEntryKind::Folder},
        {"ROMs 한국어", HostEntryKind::Folder},
    };
    for (const Case& c : cases) {
        const std::string path = in_folder(folder, c.name);
        if (c.kind == HostEntryKind::Folder) {
            ASSERT_TRUE(host_create_folder(path.c_str())) << c.name;
        } else {
            make_file(path);
        }
    }
    Listing listing;
    ASSERT_TRUE(host_list_folder(folder.c_str(), note_entry, &listing));
    EXPECT_EQ(listing.entries.size(), sizeof cases / sizeof cases[0]);
    EXPECT_EQ(listing.entries.count("."), 0u);
    EXPECT_EQ(listing.entries.count(".."), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = listing.entries.find(c.name);
        ASSERT_NE(found, listing.entries.end());
        const HostFolderEntry& entry = found->second;
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_FALSE(entry.link);
        EXPECT_FALSE(entry.hidden);
        EXPECT_FALSE(entry.placeholder);
        if (c.kind == HostEntryKind::Folder) {
            EXPECT_NE(entry.id, 0u);
            EXPECT_TRUE(host_path_exists(in_folder(folder, c.name).c_str()));
        } else {
            FILE* again = host_fopen(in_folder(folder, c.name).c_str(), "rb");
            EXPECT_NE(again, nullptr);
            if (again) fclose(again);
        }
    }
    // The same with the separator written at the end, as a drive's root is.
    Listing trailing;
    ASSERT_TRUE(host_list_folder((folder + host_path_separator()).c_str(), note_entry, &trailing));
    EXPECT_EQ(trailing.entries.size(), listing.entries.size());
}

TEST_F(HostFileTest, AListingStopsWhenTheVisitSaysSoAndFailsOnlyWhereThereIsNoFolder) {
    ASSERT_TRUE(host_create_folder("many"));
    for (int i = 0; i < 10; ++i) make_file(in_folder("many", "image" + std::to_string(i) + ".iso"));
    ASSERT_TRUE(host_create_folder("empty"));
    make_file("file.iso");
    struct Case {
        const char* path;
        int stop_after;
        bool listed;
        int visits;
    } cases[] = {
        {"many", 1, true, 1},
        {"many", 4, true, 4},
        {"many", 0, true, 10},
        {"empty", 0, true, 0},
        {"missing", 0, false, 0},
        {"file.iso", 0, false, 0},  // a file is no folder
        {"", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " stop after " + std::to_string(c.stop_after));
        Listing listing;
        listing.stop_after = c.stop_after;
        EXPECT_EQ(host_list_folder(c.path, note_entry, &listing), c.listed);
        EXPECT_EQ(listing.visits, c.visits);
    }
    Listing none;
    EXPECT_FALSE(host_list_folder(nullptr, note_entry, &none));
    EXPECT_FALSE(host_list_folder("many", nullptr, &none));
}

// A walk that meets the same folder twice (by a link, a junction, a bind
// mount) knows it by volume and id, which the facts of the folder and its
// entry in its parent's listing must give alike.
TEST_F(HostFileTest, FolderFactsMatchTheListingAndATemporaryFolderIsLocal) {
    ASSERT_TRUE(host_create_folder("Juegos Ω"));
    ASSERT_TRUE(host_create_folder("otra"));
    Listing listing;
    ASSERT_TRUE(host_list_folder(dir().u8string().c_str(), note_entry, &listing));
    for (const char* name : {"Juegos Ω", "otra"}) {
        SCOPED_TRACE(name);
        HostFolderFacts facts{};
        ASSERT_TRUE(host_folder_facts(name, &facts));
        EXPECT_FALSE(facts.pseudo);
        EXPECT_FALSE(facts.remote);
        ASSERT_EQ(listing.entries.count(name), 1u);
        EXPECT_EQ(listing.entries[name].volume, facts.volume);
        EXPECT_EQ(listing.entries[name].id, facts.id);
        EXPECT_NE(facts.id, 0u);
    }
    HostFolderFacts one{}, other{};
    ASSERT_TRUE(host_folder_facts("Juegos Ω", &one));
    ASSERT_TRUE(host_folder_facts("otra", &other));
    EXPECT_EQ(one.volume, other.volume);
    EXPECT_NE(one.id, other.id);
    HostFolderFacts facts{};
    EXPECT_FALSE(host_folder_facts("missing", &facts));
    EXPECT_FALSE(host_folder_facts("", &facts));
    EXPECT_FALSE(host_folder_facts(nullptr, &facts));
}

}  // namespace
