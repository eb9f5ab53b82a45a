/*
 * Reads the name, vendor, type and, where possible, driver identity of the first Vulkan device
 * into a plain record. Every Vulkan function is fetched through the caller's lookup pointer, first
 * the global ones without an instance, then the rest from the temporary instance. The loader's
 * version decides which API version is requested, and that in turn decides whether the driver may
 * be asked for its identity. The instance lives only within the one call.
 */
#include "host/vulkan_probe.h"

// The loader is loaded at run time, never linked: only types and values here.
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#include <cstdio>
#include <cstring>

namespace {

template <typename Function>
Function instance_function(VulkanGetInstanceProcAddr get, VkInstance instance, const char* name) {
    return reinterpret_cast<Function>(get(instance, name));
}

}  // namespace

bool probe_first_vulkan_device(VulkanGetInstanceProcAddr get, VulkanDeviceFacts* device) {
    // Cleared before the first early return, so a failed probe leaves zeros; device itself must
    // not be null.
    memset(device, 0, sizeof *device);
    if (!get) return false;
    auto create = instance_function<PFN_vkCreateInstance>(get, VK_NULL_HANDLE, "vkCreateInstance");
    if (!create) return false;
    // A 1.0 loader refuses any other version; a newer one takes any, and 1.2
    // is where a driver may be asked for its identity.
    uint32_t loader_version = 0;
    auto version =
        instance_function<PFN_vkEnumerateInstanceVersion>(get, VK_NULL_HANDLE, "vkEnumerateInstanceVersion");
    // A 1.0 loader does not have this function. The version then stays 0 and the request below
    // falls back to 1.0.
    if (!version || version(&loader_version) != VK_SUCCESS) loader_version = 0;

    VkApplicationInfo app = {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Zeltor";
    // A 1.1 loader is still asked for 1.2, since from 1.1 on the requested version may be higher
    // than the loader's own.
    app.apiVersion = loader_version >= VK_API_VERSION_1_1 ? VK_API_VERSION_1_2 : VK_API_VERSION_1_0;
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (create(&info, nullptr, &instance) != VK_SUCCESS || instance == VK_NULL_HANDLE) return false;

    auto destroy = instance_function<PFN_vkDestroyInstance>(get, instance, "vkDestroyInstance");
    auto enumerate = instance_function<PFN_vkEnumeratePhysicalDevices>(get, instance, "vkEnumeratePhysicalDevices");
    auto properties =
        instance_function<PFN_vkGetPhysicalDeviceProperties>(get, instance, "vkGetPhysicalDeviceProperties");
    auto properties2 =
        instance_function<PFN_vkGetPhysicalDeviceProperties2>(get, instance, "vkGetPhysicalDeviceProperties2");
    bool found = false;
    if (enumerate && properties) {
        // The first device, as PCSX2 checks: asking for one is allowed.
        VkPhysicalDevice physical = VK_NULL_HANDLE;
        // Room for one on the way in, the number written on the way out. With two devices the call
        // gives VK_INCOMPLETE and a count of 1, which is accepted below.
        uint32_t count = 1;
        VkResult result = enumerate(instance, &count, &physical);
        if ((result == VK_SUCCESS || result == VK_INCOMPLETE) && count > 0 && physical != VK_NULL_HANDLE) {
            VkPhysicalDeviceProperties props;
            memset(&props, 0, sizeof props);
            properties(physical, &props);
            // Copied as given: the child's answer says whether it makes sense.
            static_assert(sizeof device->name == sizeof props.deviceName, "device names of one size");
            memcpy(device->name, props.deviceName, sizeof device->name);
            device->vendor_id = props.vendorID;
            device->device_type = static_cast<uint32_t>(props.deviceType);
            // Both the instance and the device must reach the needed version: a 1.1 device under a
            // 1.2 request skips this and keeps driver_id at 0.
            if (properties2 && app.apiVersion >= VK_API_VERSION_1_1 && props.apiVersion >= VK_API_VERSION_1_2) {
                VkPhysicalDeviceDriverProperties driver;
                memset(&driver, 0, sizeof driver);
                driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
                VkPhysicalDeviceProperties2 props2;
                memset(&props2, 0, sizeof props2);
                props2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
                // The query fills whatever structures hang on pNext and knows them by sType, so
                // both types are set before the call.
                props2.pNext = &driver;
                properties2(physical, &props2);
                device->driver_id = static_cast<uint32_t>(driver.driverID);
            }
            found = true;
        }
    }
    // Reached with or without a device; the facts are already copied out of props and driver by
    // now.
    if (destroy) destroy(instance, nullptr);
    return found;
}
