// Host file operations that behave the same on every platform.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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

}  // namespace
