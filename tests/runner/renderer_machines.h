#pragma once
// Machines as the graphics drivers would describe them, for the runner's
// choice of renderer: checked, with the first Vulkan device given.

#include <cstdio>
#include <cstring>

#include "common/records.h"

inline RendererSupport vulkan_machine(const char* name, uint32_t vendor, uint32_t type, uint32_t driver,
                                      bool direct3d12 = false) {
    RendererSupport support;
    memset(&support, 0, sizeof support);
    support.checked = 1;
    support.vulkan_found = 1;
    support.direct3d12 = direct3d12 ? 1 : 0;
    snprintf(support.vulkan.name, sizeof support.vulkan.name, "%s", name);
    support.vulkan.vendor_id = vendor;
    support.vulkan.device_type = type;
    support.vulkan.driver_id = driver;
    return support;
}

// A discrete graphics card with its vendor's driver: every backend runs.
inline RendererSupport graphics_card_machine() {
    return vulkan_machine("NVIDIA GeForce RTX 3060", 0x10DE, 2, 4, true);
}
