// Host layer for Linux: what the graphics drivers offer.

#include <dlfcn.h>

#include "host/host.h"
#include "host/vulkan_probe.h"

bool host_first_vulkan_device(VulkanDeviceFacts* device) {
    if (!device) return false;
    // Loaded for the look only: the launcher itself draws with OpenGL.
    void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *device = VulkanDeviceFacts{};
        return false;
    }
    auto get = reinterpret_cast<VulkanGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    bool found = probe_first_vulkan_device(get, device);
    dlclose(library);
    return found;
}

// Linux has no Direct3D 12: PCSX2's Linux build has no such renderer.
bool host_direct3d12_available() { return false; }
