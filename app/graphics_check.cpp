// zeltor-graphics-check: the launcher's look at this machine's graphics, in a
// process of its own so that no driver runs inside the launcher. It looks at
// the first Vulkan device and at Direct3D 12, answers once on its standard
// output and ends. It writes nothing else: no log, no settings.

#include <cstdlib>

#include "host/host.h"
#include "runner/graphics_answer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main() {
    host_begin_graphics_look();
    GraphicsFacts facts = {};
    facts.vulkan_found = host_first_vulkan_device(&facts.vulkan);
    facts.direct3d12 = host_direct3d12_available();
    char answer[kGraphicsAnswerCapacity];
    const size_t size = format_graphics_answer(facts, answer, sizeof answer);
    const bool told = size > 0 && host_write_answer(answer, size);
#if defined(__SANITIZE_ADDRESS__)
    // _Exit skips the check at exit; our own code is checked all the same.
    __lsan_do_leak_check();
#endif
    // Straight out: no driver's teardown at exit gets a chance to hang or crash.
    _Exit(told ? 0 : 1);
}
