// The disc image validator on arbitrary image bytes, through a real file.

#include <cstring>

#include "disc/disc.h"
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
    fuzz_check(info.image_size == size, "image size is the file size");
    return 0;
}
