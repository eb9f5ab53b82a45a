// SYSTEM.CNF contents on an otherwise well-formed game disc: the input becomes
// the file's bytes in a small ISO 9660 image, which the validator then reads.

#include <cstring>
#include <string>

#include "disc/disc.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/iso_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IsoImage image;
    IsoEntry cnf;
    cnf.name = "SYSTEM.CNF;1";
    cnf.content.assign(reinterpret_cast<const char*>(data), size);
    IsoEntry boot;
    boot.name = "SLES_804.17;1";
    boot.content = elf_header(kGameIsoBootEntry);
    image.entries = {boot, cnf};
    fuzz_check(write_iso("cnf.iso", image), "image written");

    DiscInfo info;
    fuzz_check(validate_disc_image("cnf.iso", &info), "a well-formed image stays valid");
    fuzz_check(memchr(info.boot2, '\0', sizeof info.boot2) != nullptr, "BOOT2 terminated");
    fuzz_check(memchr(info.version, '\0', sizeof info.version) != nullptr, "VER terminated");
    fuzz_check(memchr(info.video_mode, '\0', sizeof info.video_mode) != nullptr, "VMODE terminated");
    fuzz_check(memchr(info.serial, '\0', sizeof info.serial) != nullptr, "serial terminated");
    return 0;
}
