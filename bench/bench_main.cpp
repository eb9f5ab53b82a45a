// In-process benchmarks with Google Benchmark, each next to its baseline in
// the same run, followed by the ratios and the bytes one inspection reads:
//   - inspection of a 4 GiB sparse image against a 7 MiB one, and the same
//     for CSO and ZSO images of those logical sizes;
//   - inspection of chdman CD images (7 MiB and 700 MiB discs) against the
//     7 MiB ISO, with the hunks each inspection decompresses, and the
//     decoding of a 700 MiB disc's map on open as its own figure;
//   - Play to emulator start (locating, configuration writes, spawn) against
//     spawning the same stand-in emulator bare, when nothing changed and on
//     the first Play, which writes every file;
//   - the read of PCSX2.ini's two sections a Play needs against a whole load;
//   - the settings save after a change against writing its bytes in place;
//   - the word XOR ("CRC") of a 4 MiB boot executable, and the disc's whole
//     identity with it, against a plain read of the executable's bytes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "host/host.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "disc/disc_reader.h"
#include "runner/graphics_answer.h"
#include "runner/graphics_look.h"
#include "runner/renderer_check.h"
#include "runner/config_writer.h"
#include "runner/pcsx2_data.h"
#include "runner/pcsx2_ini.h"
#include "runner/locator.h"
#include "settings/settings.h"
#include "tests/support/disc_containers.h"
#include "tests/support/iso_writer.h"

namespace {

uint64_t g_fread_bytes = 0;

constexpr uint64_t kSmallImage = 7ull << 20;
constexpr uint64_t kSparseImage = 4ull << 30;
constexpr size_t kBigExecutable = 4u << 20;
const char* const kFake = FAKE_EMULATOR_PATH;
uint64_t g_big_executable_offset = 0;

// An image whose boot executable is 4 MiB, with the game's value.
bool make_big_executable_iso(const char* path) {
    IsoImage image;
    IsoEntry exe;
    exe.name = "SLES_804.17;1";
    exe.content = boot_executable(kGameIsoBootEntry, kBigExecutable, kGameBootCrc);
    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content = kGameIsoSystemCnf;
    image.entries = {exe, cnf};
    if (!write_iso(path, image)) return false;
    g_big_executable_offset = uint64_t(image.entries[0].extent) * kIsoBlockSize;
    return true;
}

// A PCSX2.ini of the given size.
bool make_ini(const char* path, size_t size) {
    std::string text = "[EmuCore]\nEnableCheats = true\nEnablePatches = true\n[EmuCore/GS]\nfilter = 2\n";
    for (int i = 0; text.size() < size; ++i) text += "SomeSetting" + std::to_string(i) + " = value\n";
    text.resize(size);
    text.back() = '\n';
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

uint64_t kernel_read_bytes() {
    FILE* file = fopen("/proc/self/io", "r");
    if (!file) return 0;
    char line[128];
    unsigned long long value = 0;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "rchar: %llu", &value) == 1) break;
    fclose(file);
    return value;
}

void BM_InspectImage(benchmark::State& state, const char* path) {
    DiscInfo info;
    for (auto _ : state) {
        bool ok = validate_disc_image(path, &info);
        benchmark::DoNotOptimize(ok);
    }
    if (!info.valid) state.SkipWithError("the image did not validate");
}
BENCHMARK_CAPTURE(BM_InspectImage, image_7_MiB, "small.iso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, image_4_GiB_sparse, "sparse.iso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, cso_7_MiB, "small.cso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, cso_4_GiB, "big.cso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, zso_7_MiB, "small.zso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, zso_4_GiB, "big.zso")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectImage, bin_7_MiB, "small.bin")->Unit(benchmark::kMicrosecond);

// CHD: only the hunks holding what is read are decompressed, so the count per
// inspection is the same for any disc; opening decodes the whole map.
void BM_InspectChd(benchmark::State& state, const char* path) {
    DiscInfo info;
    uint64_t before = chd_hunks_decompressed();
    for (auto _ : state) {
        bool ok = validate_disc_image(path, &info);
        benchmark::DoNotOptimize(ok);
    }
    if (!info.valid) state.SkipWithError("the image did not validate");
    state.counters["hunks"] = benchmark::Counter(double(chd_hunks_decompressed() - before),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_InspectChd, chd_7_MiB, "small.chd")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InspectChd, chd_700_MiB, "cd.chd")->Unit(benchmark::kMicrosecond);

void BM_ChdOpenAndMap(benchmark::State& state, const char* path) {
    for (auto _ : state) {
        DiscReader reader;
        bool ok = open_disc_reader(path, &reader);
        benchmark::DoNotOptimize(ok);
        close_disc_reader(&reader);
        if (!ok) return state.SkipWithError("the image did not open");
    }
}
BENCHMARK_CAPTURE(BM_ChdOpenAndMap, map_7_MiB, "small.chd")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChdOpenAndMap, map_700_MiB, "cd.chd")->Unit(benchmark::kMicrosecond);

// The whole identity: descriptor, root, SYSTEM.CNF and the executable read
// in 1 MiB pieces and XORed.
void BM_DiscIdentity(benchmark::State& state) {
    DiscIdentity identity;
    for (auto _ : state) {
        bool known = compute_disc_identity("big_exe.iso", &identity);
        benchmark::DoNotOptimize(known);
    }
    if (!identity.known || identity.crc != kGameBootCrc) state.SkipWithError("wrong identity");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigExecutable));
}
BENCHMARK(BM_DiscIdentity)->Unit(benchmark::kMicrosecond);

// The executable's bytes read as the identity reads them, in 1 MiB pieces;
// with xor, each piece goes through the word XOR (the CRC alone), without,
// nobody looks at them (the baseline).
void read_executable(benchmark::State& state, bool xor_words) {
    static char buffer[1 << 20];
    uint32_t crc = 0;
    for (auto _ : state) {
        FILE* file = fopen("big_exe.iso", "rb");
        if (!file) return state.SkipWithError("no image");
        setvbuf(file, nullptr, _IONBF, 0);
        fseeko(file, static_cast<off_t>(g_big_executable_offset), SEEK_SET);
        crc = 0;
        for (size_t done = 0; done < kBigExecutable; done += sizeof buffer) {
            size_t got = fread(buffer, 1, sizeof buffer, file);
            if (xor_words) crc ^= boot_executable_crc(buffer, got);
            benchmark::DoNotOptimize(got);
        }
        fclose(file);
    }
    if (xor_words && crc != kGameBootCrc) state.SkipWithError("wrong value");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigExecutable));
}

void BM_ReadExecutableAndXor(benchmark::State& state) { read_executable(state, true); }
BENCHMARK(BM_ReadExecutableAndXor)->Unit(benchmark::kMicrosecond);

void BM_ReadExecutableBytes(benchmark::State& state) { read_executable(state, false); }
BENCHMARK(BM_ReadExecutableBytes)->Unit(benchmark::kMicrosecond);

// Play to emulator start: what the runner does before the emulator runs, with
// the launcher's default settings every time, as when the player plays again
// without changing anything (the first iteration writes the files, the others
// find them as they must be). The emulator's own run and exit are not timed.
// The first Play on a machine finds none of the files and writes them all, our
// input profile among them: each of its iterations starts without them.
void play_to_emulator_start(benchmark::State& state, bool first_play) {
    LaunchRequest request;
    memset(&request, 0, sizeof request);
    request.settings = default_settings();
    snprintf(request.iso_path, sizeof request.iso_path, "small.iso");
    // The launcher's look at the drivers, made once, after its first frame.
    request.renderers = machine_renderer_support();
    for (auto _ : state) {
        if (first_play &&
            system("rm -rf config/PCSX2/gamesettings config/PCSX2/patches config/PCSX2/cheats "
                   "config/PCSX2/inputprofiles") != 0)
            return state.SkipWithError("cannot remove the files of the last Play");
        auto start = std::chrono::steady_clock::now();
        char executable[kPathCapacity];
        locate_emulator(executable, sizeof executable);
        const RendererChoice renderer =
            choose_renderer(request.settings.recomp_backend, request.renderers, kRendererPlatform);
        char fallback[kLogMessageCapacity];
        benchmark::DoNotOptimize(
            renderer_fallback_text(renderer, request.renderers, kRendererPlatform, fallback, sizeof fallback));
        Pcsx2Folders folders;
        if (find_pcsx2_folders(executable, &folders)) write_emulator_config(&request, &folders);
        char image[kPathCapacity];
        host_full_path(request.iso_path, image, sizeof image);
        const char* argv[] = {executable, "-nogui", "-batch", "--", image, nullptr};
        HostProcess process = {};
        uint32_t error = 0;
        bool started = host_start_process("", argv, &process, &error);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!started) {
            state.SkipWithError("the stand-in emulator did not start");
            break;
        }
        host_wait_process(&process);
    }
}

void BM_PlayToEmulatorStart(benchmark::State& state) { play_to_emulator_start(state, false); }
BENCHMARK(BM_PlayToEmulatorStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FirstPlayToEmulatorStart(benchmark::State& state) { play_to_emulator_start(state, true); }
BENCHMARK(BM_FirstPlayToEmulatorStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SpawnEmulatorBare(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const char* argv[] = {kFake, "-nogui", "-batch", "--", "small.iso", nullptr};
        HostProcess process = {};
        uint32_t error = 0;
        bool started = host_start_process("", argv, &process, &error);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!started) {
            state.SkipWithError("the stand-in emulator did not start");
            break;
        }
        host_wait_process(&process);
    }
}
BENCHMARK(BM_SpawnEmulatorBare)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The graphics look's child as the launcher runs it, beside this program:
// start, its answer read to the end, and its end (the real loader and this
// machine's drivers). Against the bare spawn above.
void BM_GraphicsLookChild(benchmark::State& state) {
    char folder[kPathCapacity];
    char program[kPathCapacity];
    if (!host_own_program_folder(folder, sizeof folder) ||
        !join_pcsx2_path(program, sizeof program, folder, kGraphicsCheckProgram))
        return state.SkipWithError("no folder of our own");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const char* argv[] = {program, nullptr};
        HostOutputProcess child = {};
        uint32_t error = 0;
        if (!host_start_output_process("", argv, &child, &error)) {
            state.SkipWithError("the look's child did not start");
            break;
        }
        char answer[kGraphicsAnswerCapacity];
        size_t size = 0;
        for (;;) {
            const int n = host_read_process_output(&child, answer + size, sizeof answer - size, 10000);
            if (n <= 0) break;
            size += static_cast<size_t>(n);
        }
        host_end_output_process(&child, false);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        RendererSupport support;
        if (read_graphics_answer(answer, size, &support) != GraphicsAnswerRead::Answer) {
            state.SkipWithError("the look's child gave no answer");
            break;
        }
    }
}
BENCHMARK(BM_GraphicsLookChild)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The read of the emulator's 16 KiB PCSX2.ini that each Play makes, of the
// two sections it needs, against a whole load of the same file.
void read_pcsx2_ini(benchmark::State& state, bool whole) {
    const char* const sections[] = {"Folders", "Pad1", nullptr};
    for (auto _ : state) {
        Pcsx2Ini ini;
        if (!load_pcsx2_ini(&ini, "config/PCSX2/inis/PCSX2.ini", whole ? nullptr : sections))
            return state.SkipWithError("no PCSX2.ini");
        benchmark::DoNotOptimize(ini.ini.GetValue("Folders", "Bios", nullptr));
    }
}
void BM_ReadPcsx2IniSections(benchmark::State& state) { read_pcsx2_ini(state, false); }
BENCHMARK(BM_ReadPcsx2IniSections)->Unit(benchmark::kMicrosecond);
void BM_ReadPcsx2IniWhole(benchmark::State& state) { read_pcsx2_ini(state, true); }
BENCHMARK(BM_ReadPcsx2IniWhole)->Unit(benchmark::kMicrosecond);

// The save after every change of a setting (a slider saves on every frame it
// moves): through a temporary file, flushed to disk and renamed, against
// writing the same two files in place. Both in a folder of their own, so the
// settings.toml that Play reads stays as it is.
void BM_SaveSettings(benchmark::State& state) {
    if (chdir("save") != 0) return state.SkipWithError("no save folder");
    LauncherSettings settings = default_settings();
    // A change each time: a save of what the file already holds writes nothing.
    for (auto _ : state) {
        settings.fps_patch_60 = settings.fps_patch_60 ? 0 : 1;
        save_settings(&settings, "small.iso");
    }
    if (chdir("..") != 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

void BM_WriteSettingsInPlace(benchmark::State& state) {
    if (chdir("save") != 0) return state.SkipWithError("no save folder");
    LauncherSettings settings = default_settings();
    save_settings(&settings, "small.iso");
    std::string text;
    if (FILE* f = fopen("settings.toml", "rb")) {
        char buffer[4096];
        text.assign(buffer, fread(buffer, 1, sizeof buffer, f));
        fclose(f);
    }
    const std::string disc = "small.iso\n";
    auto write = [](const char* name, const std::string& bytes) {
        FILE* f = fopen(name, "w");
        if (!f) return false;
        fwrite(bytes.data(), 1, bytes.size(), f);
        return fclose(f) == 0;
    };
    for (auto _ : state) {
        if (!write("in_place.toml", text) || !write("in_place.cfg", disc))
            return state.SkipWithError("cannot write in place");
    }
    if (chdir("..") != 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_WriteSettingsInPlace)->Unit(benchmark::kMicrosecond);

// Bytes one inspection asks stdio for, and bytes the kernel hands over.
void print_bytes_read(const char* path) {
    DiscInfo info;
    // What reading /proc/self/io costs itself is taken off.
    uint64_t first = kernel_read_bytes();
    uint64_t overhead = kernel_read_bytes() - first;
    g_fread_bytes = 0;
    uint64_t hunks = chd_hunks_decompressed();
    uint64_t before = kernel_read_bytes();
    validate_disc_image(path, &info);
    uint64_t kernel = kernel_read_bytes() - before - overhead;
    printf("bytes read per inspection of %-10s: %llu asked of stdio, %llu from the kernel", path,
           static_cast<unsigned long long>(g_fread_bytes), static_cast<unsigned long long>(kernel));
    // The goal is for plain images; a container adds its index and whole blocks.
    const char* dot = strrchr(path, '.');
    if (dot && strcmp(dot, ".chd") == 0)
        printf(", %llu hunks decompressed", static_cast<unsigned long long>(chd_hunks_decompressed() - hunks));
    if (dot && strcmp(dot, ".iso") == 0)
        printf(" (goal: at most %llu)", static_cast<unsigned long long>(
                                            2048 + 2048 + strlen(kGameIsoSystemCnf) + 52));  // descriptor, root, SYSTEM.CNF, ELF header
    printf("\n");
}

// The same for a CHD, whose hunks are read whole and whose map is read on
// open, next to the hunks decompressed.

}  // namespace

extern "C" size_t __real_fread(void* buffer, size_t size, size_t count, FILE* file);
extern "C" size_t __wrap_fread(void* buffer, size_t size, size_t count, FILE* file) {
    g_fread_bytes += uint64_t(size) * count;
    return __real_fread(buffer, size, count, file);
}

int main(int argc, char** argv) {
    char dir[] = "/tmp/zeltor-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    mkdir("save", 0755);
    mkdir("config", 0755);
    mkdir("config/PCSX2", 0755);
    mkdir("config/PCSX2/inis", 0755);
    setenv("XDG_CONFIG_HOME", (std::string(dir) + "/config").c_str(), 1);
    FILE* settings = fopen("settings.toml", "w");
    if (!settings) return 1;
    fprintf(settings, "engine_path = \"%s\"\n", kFake);
    fclose(settings);
    if (!make_game_iso("small.iso", kSmallImage) || !make_game_iso("sparse.iso", kSparseImage) ||
        !make_big_executable_iso("big_exe.iso") ||
        // The same disc in the compressed containers, at 7 MiB and 4 GiB of
        // image; and as raw 2352-byte sectors with a cue sheet.
        !write_cso_image("small.iso", "small.cso", CsoKind::Deflate) ||
        !write_cso_image("small.iso", "big.cso", CsoKind::Deflate, 2048, 0, kSparseImage) ||
        !write_cso_image("small.iso", "small.zso", CsoKind::Lz4) ||
        !write_cso_image("small.iso", "big.zso", CsoKind::Lz4, 2048, 0, kSparseImage) ||
        !write_raw_image("small.iso", "small.bin", 2) || !write_cue_sheet("small.cue", "small.bin", "MODE2/2352") ||
        !make_game_iso("cd.iso", 700ull << 20) ||
        // chdman's CD images, as players make them from their discs.
        system("chdman createcd -i small.iso -o small.chd >/dev/null 2>&1") != 0 ||
        system("chdman createcd -i cd.iso -o cd.chd >/dev/null 2>&1") != 0 ||
        // The emulator's own file for Play: the size a PCSX2 install writes.
        !make_ini("config/PCSX2/inis/PCSX2.ini", 16384)) {
        fprintf(stderr, "zeltor_bench: could not write the inputs in %s\n", dir);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\n");
    print_bytes_read("small.iso");
    print_bytes_read("sparse.iso");
    for (const char* path : {"small.bin", "small.cue", "small.cso", "big.cso", "small.zso", "big.zso", "small.chd", "cd.chd"})
        print_bytes_read(path);
    printf("ratio inspection 4 GiB sparse / 7 MiB:           %.2f (goal: 1.00)\n",
           reporter.ratio("BM_InspectImage/image_4_GiB_sparse", "BM_InspectImage/image_7_MiB"));
    printf("ratio inspection CSO 4 GiB / CSO 7 MiB:          %.2f (goal: at most 1.10)\n",
           reporter.ratio("BM_InspectImage/cso_4_GiB", "BM_InspectImage/cso_7_MiB"));
    printf("ratio inspection ZSO 4 GiB / ZSO 7 MiB:          %.2f (goal: at most 1.10)\n",
           reporter.ratio("BM_InspectImage/zso_4_GiB", "BM_InspectImage/zso_7_MiB"));
    printf("ratio inspection CSO 7 MiB / .iso 7 MiB:         %.2f\n",
           reporter.ratio("BM_InspectImage/cso_7_MiB", "BM_InspectImage/image_7_MiB"));
    printf("ratio inspection CHD 7 MiB / ISO 7 MiB:          %.2f\n",
           reporter.ratio("BM_InspectChd/chd_7_MiB", "BM_InspectImage/image_7_MiB"));
    printf("ratio inspection CHD 700 MiB / CHD 7 MiB:        %.2f (goal: about 1, but for the map)\n",
           reporter.ratio("BM_InspectChd/chd_700_MiB", "BM_InspectChd/chd_7_MiB"));
    printf("ratio map on open 700 MiB / 7 MiB:               %.2f (the map grows with the disc)\n",
           reporter.ratio("BM_ChdOpenAndMap/map_700_MiB", "BM_ChdOpenAndMap/map_7_MiB"));
    printf("ratio 4 MiB executable's CRC / plain read:       %.2f (goal: at most 1.20)\n",
           reporter.ratio("BM_ReadExecutableAndXor", "BM_ReadExecutableBytes"));
    printf("ratio whole identity (4 MiB) / plain read:       %.2f\n",
           reporter.ratio("BM_DiscIdentity", "BM_ReadExecutableBytes"));
    printf("ratio Play to emulator start / bare spawn:       %.2f (goal: at most 2.00, nothing changed)\n",
           reporter.ratio("BM_PlayToEmulatorStart/manual_time", "BM_SpawnEmulatorBare/manual_time"));
    printf("ratio first Play (every file written) / spawn:   %.2f\n",
           reporter.ratio("BM_FirstPlayToEmulatorStart/manual_time", "BM_SpawnEmulatorBare/manual_time"));
    printf("ratio graphics look's child / bare spawn:        %.0f (the look's own wall time: drivers)\n",
           reporter.ratio("BM_GraphicsLookChild/manual_time", "BM_SpawnEmulatorBare/manual_time"));
    printf("ratio PCSX2.ini read, two sections / whole:     %.2f (a whole read is the baseline; each Play makes the first)\n",
           reporter.ratio("BM_ReadPcsx2IniSections", "BM_ReadPcsx2IniWhole"));
    printf("ratio settings save / same bytes in place:       %.2f\n",
           reporter.ratio("BM_SaveSettings", "BM_WriteSettingsInPlace"));
    std::string cleanup = std::string("rm -rf '") + dir + "'";
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
