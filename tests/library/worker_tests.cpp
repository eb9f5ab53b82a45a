// The launcher's worker: jobs come back in the order posted, a showing's end
// drops what has not started and what finishes late, the wake is called after
// each job and never once taken away; and the disc search as one of its jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "library/search_job.h"
#include "library/worker.h"
#include "runner/locator.h"
#include "tests/library/library_test_support.h"
#include "tests/support/wait_until.h"
#ifndef _WIN32
#include "tests/support/posix_test.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 60000;

struct Record {
    std::mutex lock;
    std::vector<int> ran;
    std::vector<int> released;
    bool has(const std::vector<int>& list, int id) {
        std::lock_guard<std::mutex> hold(lock);
        for (int x : list)
            if (x == id) return true;
        return false;
    }
};

struct TestJob {
    WorkJob work;
    int id;
    Record* record;
    std::atomic<bool>* gate;  // the run waits for it when set
};

void run_test_job(WorkJob* work) {
    TestJob* job = reinterpret_cast<TestJob*>(work);
    {
        std::lock_guard<std::mutex> hold(job->record->lock);
        job->record->ran.push_back(job->id);
    }
    if (job->gate)
        while (!job->gate->load()) host_pause_ms(1);
}

void release_test_job(WorkJob* work) {
    TestJob* job = reinterpret_cast<TestJob*>(work);
    {
        std::lock_guard<std::mutex> hold(job->record->lock);
        job->record->released.push_back(job->id);
    }
    delete job;
}

bool post(int id, Record* record, std::atomic<bool>* gate = nullptr) {
    TestJob* job = new TestJob();
    job->work.run = run_test_job;
    job->work.release = release_test_job;
    job->id = id;
    job->record = record;
    job->gate = gate;
    return work_post(&job->work);
}

// The id of the next finished job of this showing, released; -1 for none.
int take() {
    WorkJob* work = work_take();
    if (!work) return -1;
    const int id = reinterpret_cast<TestJob*>(work)->id;
    work->release(work);
    return id;
}

std::atomic<int> g_wakes{0};
void count_wake() { ++g_wakes; }

class worker : public ::testing::Test {
protected:
    void SetUp() override { work_end_showing(); }
    void TearDown() override {
        work_set_wake(nullptr);
        work_end_showing();
    }
};

TEST_F(worker, JobsComeBackInTheOrderPosted) {
    Record record;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(post(i, &record));
    std::vector<int> taken;
    EXPECT_TRUE(wait_until(
        [&] {
            for (int id; (id = take()) >= 0;) taken.push_back(id);
            return taken.size() == 8;
        },
        kWaitMs));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), taken);
    EXPECT_EQ(0, work_in_flight());
}

TEST_F(worker, EndOfAShowingDropsPendingJobsAndLateResults) {
    Record record;
    std::atomic<bool> gate{false};
    ASSERT_TRUE(post(1, &record, &gate));
    ASSERT_TRUE(post(2, &record));
    ASSERT_TRUE(post(3, &record));
    ASSERT_TRUE(wait_until([&] { return record.has(record.ran, 1); }, kWaitMs));

    work_end_showing();
    // Not started: released at once, never run. The running one is left alone.
    EXPECT_TRUE(record.has(record.released, 2));
    EXPECT_TRUE(record.has(record.released, 3));
    EXPECT_FALSE(record.has(record.released, 1));
    EXPECT_EQ(1, work_in_flight());

    ASSERT_TRUE(post(4, &record));
    gate = true;
    std::vector<int> taken;
    EXPECT_TRUE(wait_until(
        [&] {
            for (int id; (id = take()) >= 0;) taken.push_back(id);
            return record.has(record.released, 1) && record.has(record.released, 4);
        },
        kWaitMs));
    // The late result of the old showing was never handed out.
    EXPECT_EQ(std::vector<int>{4}, taken);
    EXPECT_FALSE(record.has(record.ran, 2));
    EXPECT_FALSE(record.has(record.ran, 3));
    EXPECT_EQ(0, work_in_flight());
}

TEST_F(worker, WakeAfterEachJobUntilTakenAway) {
    Record record;
    work_set_wake(count_wake);
    const int before = g_wakes;
    ASSERT_TRUE(post(1, &record));
    EXPECT_TRUE(wait_until([&] { return take() == 1; }, kWaitMs));
    EXPECT_EQ(before + 1, g_wakes);

    work_set_wake(nullptr);
    const int after = g_wakes;
    ASSERT_TRUE(post(2, &record));
    EXPECT_TRUE(wait_until([&] { return take() == 2; }, kWaitMs));
    EXPECT_EQ(after, g_wakes);
}

// ---- The search as a job -------------------------------------------------------------

struct SearchSeen {
    int calls = 0;
    std::vector<std::string> found;
    SearchOutcome outcome = SearchOutcome::None;
    int index = -1;
    fs::path base;
};

void search_done(const SearchRoots&, const SearchResult& result, void* context) {
    SearchSeen* seen = static_cast<SearchSeen*>(context);
    ++seen->calls;
    seen->found = found_images(result, seen->base);
    seen->outcome = search_outcome(result, &seen->index);
}

class search_job : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        work_end_showing();
    }
    void TearDown() override {
        work_end_showing();
        set_media_root_for_tests(nullptr);
        TempDirTest::TearDown();
    }
};

// Only the main thread writes the log: a line from a job (an image reader
// refusing a file, say) is dropped, and the main thread's still go in.
TEST_F(search_job, TheWorkerWritesNoLogLines) {
    struct LogJob {
        WorkJob work;
        std::atomic<bool> ran{false};
    };
    LogJob* job = new LogJob();
    job->work.run = [](WorkJob* work) {
        log_line("from the worker");
        reinterpret_cast<LogJob*>(work)->ran = true;
    };
    job->work.release = [](WorkJob* work) { delete reinterpret_cast<LogJob*>(work); };
    ASSERT_TRUE(work_post(&job->work));
    WorkJob* done = nullptr;
    ASSERT_TRUE(wait_until([&] { return (done = work_take()) != nullptr; }, kWaitMs));
    EXPECT_TRUE(reinterpret_cast<LogJob*>(done)->ran.load());
    done->release(done);
    log_line("from the main thread");
    const std::string log = read_text_file(kLogFile);
    EXPECT_EQ(log.find("from the worker"), std::string::npos) << log;
    EXPECT_NE(log.find("from the main thread"), std::string::npos) << log;
}

// Another release in PCSX2's game list and the game on a card that EmuDeck's
// settings name through SteamOS's link to it: one image of this release, so
// it is the one used, whatever else was found; the card counts once.
TEST_F(search_job, ResultComesBackOnTheMainThread) {
    const fs::path pcsx2 = dir() / "pcsx2";
    ASSERT_TRUE(touch_file(pcsx2 / "pcsx2-qt.exe"));
    ASSERT_TRUE(touch_file(pcsx2 / "portable.ini"));
    fs::create_directories(pcsx2 / "inis");
    write_file((pcsx2 / "inis/PCSX2.ini").string(),
               "[GameList]\nRecursivePaths = " + fs::path(dir() / "isos").make_preferred().string() + "\n");
    write_file("settings.toml", "engine_path = \"" + fs::path(pcsx2 / "pcsx2-qt.exe").make_preferred().string() + "\"\n");
    ASSERT_TRUE(write_test_image(TestImage::OtherRelease, dir() / "isos/ps2/Zeltor (v1.00).iso", dir() / "scratch"));
    std::vector<std::string> expected = {"isos/ps2/Zeltor (v1.00).iso OtherRelease"};
#ifndef _WIN32
    ScopedEnv env;
    env.set("HOME", (dir() / "home").string());
    env.set("USER", "deck");
    set_media_root_for_tests(dir().c_str());
    ASSERT_TRUE(write_test_image(TestImage::Game, dir() / "run/media/deck/SD/Emulation/roms/ps2/Zeltor.iso",
                                 dir() / "scratch"));
    fs::create_directory_symlink("deck/SD", dir() / "run/media/mmcblk0p1");
    fs::create_directories(dir() / "home/.config/EmuDeck");
    write_file((dir() / "home/.config/EmuDeck/settings.sh").string(),
               "romsPath=\"" + (dir() / "run/media/mmcblk0p1/Emulation/roms").string() + "\"\n");
    expected.push_back("run/media/mmcblk0p1/Emulation/roms/ps2/Zeltor.iso ThisRelease");
#else
    ASSERT_TRUE(write_test_image(TestImage::Game, dir() / "isos/Zeltor.iso", dir() / "scratch"));
    expected.insert(expected.begin(), "isos/Zeltor.iso ThisRelease");
#endif
    char located[kPathCapacity];
    ASSERT_TRUE(locate_emulator_silently(located, sizeof located));
    ASSERT_TRUE(post_disc_search(located, default_search_bounds(), search_done));

    SearchSeen seen;
    seen.base = dir();
    EXPECT_TRUE(wait_until(
        [&] {
            work_finish_all(&seen);
            return seen.calls > 0;
        },
        kWaitMs));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(expected, seen.found);
    EXPECT_EQ(SearchOutcome::UseOne, seen.outcome);
#ifndef _WIN32
    EXPECT_EQ(1, seen.index);
#else
    EXPECT_EQ(0, seen.index);
#endif
}

}  // namespace
