// Whole-file replacement: the target holds either its old bytes or the complete
// new text, whatever goes wrong in between.

#include "host/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "tests/support/posix_test.h"
#endif

namespace fs = std::filesystem;

namespace {

class FileReplaceTest : public TempDirTest {
protected:
    // Begins, writes text and finishes; the result of finishing, or false
    // when it could not begin.
    static bool replace(const char* target, const std::string& text, bool written = true) {
        FileReplacement replacement;
        if (!begin_file_replacement(&replacement, target, ".new")) return false;
        written = fputs(text.c_str(), replacement.file) >= 0 && written;
        return finish_file_replacement(&replacement, written);
    }
};

TEST_F(FileReplaceTest, ANewOrOldFileGetsTheWholeTextAndNoTemporaryIsLeft) {
    EXPECT_TRUE(replace("made.ini", "a = 1\n"));
    EXPECT_EQ(read_text_file("made.ini"), "a = 1\n");

    write_file("old.ini", "old\n");
    EXPECT_TRUE(replace("old.ini", "new\nlines\n"));
    EXPECT_EQ(read_text_file("old.ini"), "new\nlines\n");
    EXPECT_FALSE(fs::exists("made.ini.new"));
    EXPECT_FALSE(fs::exists("old.ini.new"));
}

TEST_F(FileReplaceTest, AWriteTheCallerCallsFailedKeepsTheOldFile) {
    write_file("old.ini", "old\n");
    EXPECT_FALSE(replace("old.ini", "half", false));
    EXPECT_EQ(read_file("old.ini"), "old\n");
    EXPECT_FALSE(fs::exists("old.ini.new"));
}

TEST_F(FileReplaceTest, NothingIsWrittenWhereItCannotBeDoneWhole) {
    // A folder where the file should be: it stays a folder.
    fs::create_directory("folder.ini");
    EXPECT_FALSE(replace("folder.ini", "x"));
    EXPECT_TRUE(fs::is_directory("folder.ini"));
    EXPECT_FALSE(fs::exists("folder.ini.new"));

    // The temporary name taken by a folder: the old file stays.
    write_file("old.ini", "old\n");
    fs::create_directory("old.ini.new");
    EXPECT_FALSE(replace("old.ini", "new\n"));
    EXPECT_EQ(read_file("old.ini"), "old\n");

    // Names that do not fit are not cut to some other file's name.
    const std::string longest = std::string(kPathCapacity - 1 - 4, 'n');
    EXPECT_FALSE(replace(longest.c_str(), "x"));
    EXPECT_FALSE(replace("", "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 3);
}

#if !defined(_WIN32)
TEST_F(FileReplaceTest, AFileThePlayerMadeReadOnlyStaysAsItIs) {
    chmod(dir().c_str(), 0777);
    write_file("mine.ini", "mine\n");
    chmod("mine.ini", 0444);
    write_file("open.ini", "open\n");
    chmod("open.ini", 0666);

    EXPECT_EQ(in_child(true, RLIM_INFINITY, [] { return replace("mine.ini", "new\n"); }), 1);
    EXPECT_EQ(read_file("mine.ini"), "mine\n");
    EXPECT_FALSE(fs::exists("mine.ini.new"));
    // The same user in the same folder does replace a writable one.
    EXPECT_EQ(in_child(true, RLIM_INFINITY, [] { return replace("open.ini", "new\n"); }), 0);
    EXPECT_EQ(read_file("open.ini"), "new\n");
}

TEST_F(FileReplaceTest, ASizeLimitMidwayKeepsTheOldFileByteForByte) {
    const std::string old_text = "old\r\n" + std::string(100, 'o');
    const std::string new_text = std::string(5000, 'n') + "\n";
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{new_text.size() - 1}}) {
        SCOPED_TRACE(limit);
        write_file("old.ini", old_text);
        EXPECT_EQ(in_child(false, limit, [&] { return replace("old.ini", new_text); }), 1);
        EXPECT_EQ(read_file("old.ini"), old_text);
        EXPECT_FALSE(fs::exists("old.ini.new"));
    }
    EXPECT_EQ(in_child(false, new_text.size(), [&] { return replace("old.ini", new_text); }), 0);
    EXPECT_EQ(read_file("old.ini"), new_text);
}
#endif

}  // namespace
