// Cue sheets: any text as a picked .cue beside a good raw image, through the
// path PCSX2 would be given, the validator and the identity.

#include <cstring>

#include "disc/disc_reader.h"
#include "fuzz/fuzz_container.h"
#include "tests/support/disc_containers.h"
#include "tests/support/iso_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    // The tracks the seeds name, one of each sector mode.
    fuzz_check(make_game_iso("game.iso") && write_raw_image("game.iso", "game.bin", 2) &&
                   write_raw_image("game.iso", "Zeltor (Disco 1).bin", 1),
               "track files written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("disc.cue", data, size);
    char given[1024];
    bool mapped = emulator_image_path("disc.cue", given, sizeof given);
    fuzz_check(memchr(given, '\0', sizeof given) != nullptr, "path terminated");
    fuzz_check(mapped || given[0] == '\0', "no path without a track");
    DiscInfo info;
    bool valid = fuzz_check_container("disc.cue", &info);
    fuzz_check(!valid || mapped, "a valid sheet names its track");
    return 0;
}
