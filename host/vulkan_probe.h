#pragma once
// The part of the Vulkan device probe every platform shares: the platform
// loads the loader library and hands over its vkGetInstanceProcAddr.

#include "common/records.h"

using VulkanVoidFunction = void (*)();
using VulkanGetInstanceProcAddr = VulkanVoidFunction (*)(void* instance, const char* name);

// Makes an instance, reads the first physical device and destroys the instance.
bool probe_first_vulkan_device(VulkanGetInstanceProcAddr get_instance_proc_addr, VulkanDeviceFacts* device);
