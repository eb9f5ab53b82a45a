/*
 * Checks what log_line and log_runner_line put in zeltor_debug.log by reading the file back. The
 * fixture replaces the log's clock with one that returns g_fixed, so a test sets the time by
 * assigning it before a call. The real clock is tested only for the form of its stamp.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/log.h"
#include "tests/support/temp_dir.h"

namespace {

HostTime g_fixed = {9, 5, 3};
HostTime fixed_clock() { return g_fixed; }

class LogTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        g_fixed = {9, 5, 3};
        log_use_clock(fixed_clock);
    }
    void TearDown() override {
        // Null brings back the real clock, which later tests in the same program would otherwise
        // miss.
        log_use_clock(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(LogTest, LinesHaveTheStampTagAndMessageAndAreAppended) {
    write_file("zeltor_debug.log", "[23:59:59] from an earlier run\n");
    g_fixed = {9, 5, 3};
    log_line("Iniciando Zeltor: Vornhal (Quillox Native Port)...");
    log_runner_line("Motor grafico localizado: /usr/bin/pcsx2-qt");
    g_fixed = {0, 3, 7};
    // The message is not a format string, so percent signs come out unchanged.
    log_line("100% listo: %s %d %n sin formato");
    log_line("acentos: Región, ejecución — fin");
    // An empty message still gets its stamp and line end.
    log_line("");
    EXPECT_EQ(read_text_file("zeltor_debug.log"),
              "[23:59:59] from an earlier run\n"
              "[09:05:03] Iniciando Zeltor: Vornhal (Quillox Native Port)...\n"
              "[09:05:03] [GAME_RUNNER] Motor grafico localizado: /usr/bin/pcsx2-qt\n"
              "[00:03:07] 100% listo: %s %d %n sin formato\n"
              "[00:03:07] acentos: Región, ejecución — fin\n"
              "[00:03:07] \n");
}

TEST_F(LogTest, TheRealClockGivesAStampOfTheTimeOfDay) {
    log_use_clock(nullptr);
    log_line("first");
    log_line("second");
    std::string text = read_text_file("zeltor_debug.log");
    std::regex line(R"(\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] first\n\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] second\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(LogTest, AnUnwritableLogLosesTheLineAndNothingElse) {
    // A folder in the way fails the open even for root.
    std::filesystem::create_directory("zeltor_debug.log");
    log_line("lost");
    EXPECT_TRUE(std::filesystem::is_directory("zeltor_debug.log"));
    std::filesystem::remove("zeltor_debug.log");
    log_line("kept");
    // The lost line is not kept for later.
    EXPECT_EQ(read_text_file("zeltor_debug.log"), "[09:05:03] kept\n");
}

}  // namespace
