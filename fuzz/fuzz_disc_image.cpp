// The disc image validator and the disc's identity on arbitrary image bytes,
// through a real file.

#include <cstring>

#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("image.iso", data, size);
    DiscInfo info;
    bool valid = validate_disc_image("image.iso", &info);
    // Every text of the record stays terminated inside its field.
    fuzz_check(memchr(info.status, '\0', sizeof info.status) != nullptr, "status terminated");
    fuzz_check(memchr(info.serial, '\0', sizeof info.serial) != nullptr, "serial terminated");
    fuzz_check(memchr(info.title, '\0', sizeof info.title) != nullptr, "title terminated");
    fuzz_check(valid == (info.valid == 1), "result and valid flag agree");
    // A CSO, ZSO or CHD named .iso is refused before anything else is read,
    // as PCSX2 could not play it; unless "CD001" stands one byte into its
    // sector 16 as 2048-byte sectors, which PCSX2 tries first and would read
    // it as. Every other file reports its own size.
    const bool plain = size >= 16 * 2048 + 6 && memcmp(data + 16 * 2048 + 1, "CD001", 5) == 0;
    const bool container = !plain && ((size >= 4 && (memcmp(data, "CISO", 4) == 0 || memcmp(data, "ZISO", 4) == 0)) ||
                                      (size >= 8 && memcmp(data, "MComprHD", 8) == 0));
    fuzz_check(container ? !valid && info.image_size == 0 : info.image_size == size, "image size is the file size");

    DiscIdentity identity;
    bool known = compute_disc_identity("image.iso", &identity);
    fuzz_check(known == (identity.known == 1), "result and known flag agree");
    fuzz_check(identity.known == 1 || identity.crc == 0, "no value without a read executable");
    fuzz_check(memchr(identity.serial, '\0', sizeof identity.serial) != nullptr, "serial terminated");
    // The serial names files: nothing that separates folders or is no name.
    for (const char* c = identity.serial; *c; ++c)
        fuzz_check(*c > ' ' && *c <= '~' && strchr("/\\:*?\"<>|", *c) == nullptr,
                   "serial fits a file name");
    DiscIdentity again;
    compute_disc_identity("image.iso", &again);
    fuzz_check(memcmp(&identity, &again, sizeof identity) == 0, "the same image, the same identity");
    return 0;
}
