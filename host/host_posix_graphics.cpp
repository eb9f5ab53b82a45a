// Host layer for Linux: what the graphics drivers offer.

#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "host/host.h"
#include "host/vulkan_probe.h"

bool host_first_vulkan_device(VulkanDeviceFacts* device) {
    if (!device) return false;
    // Left loaded: the process ends right after its answer.
    void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *device = VulkanDeviceFacts{};
        return false;
    }
    auto get = reinterpret_cast<VulkanGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    return probe_first_vulkan_device(get, device);
}

// Linux has no Direct3D 12: PCSX2's Linux build has no such renderer.
bool host_direct3d12_available() { return false; }

bool host_write_answer(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return close(STDOUT_FILENO) == 0;
}

void host_begin_graphics_look() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}
