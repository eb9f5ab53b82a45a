// CHD images (CD and DVD, every codec) through the validator and the
// identity, from a real .chd file.

#include "fuzz/fuzz_container.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_file("image.chd", data, size);
    DiscInfo info;
    if (fuzz_check_container("image.chd", &info))
        fuzz_check(info.image_size == size, "image size is the file size");
    return 0;
}
