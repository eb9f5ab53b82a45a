// Linked into the Linux package only, which must start on glibc 2.35. GCC 12's
// static libstdc++ refers to arc4random (glibc 2.36) from std::random_device,
// which the program never uses; this definition, found before libc's, keeps
// that version out of what the program asks of the system.
#include <errno.h>
#include <sys/random.h>

#include <cstdint>

extern "C" uint32_t arc4random(void) noexcept {
    uint32_t value = 0;
    while (getrandom(&value, sizeof value, 0) < 0 && errno == EINTR) {
    }
    return value;
}
