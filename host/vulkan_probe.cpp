#include "host/vulkan_probe.h"

#include <cstdio>
#include <cstring>

namespace {

// Values and layouts as Vulkan's own header (vulkan_core.h) gives them.
constexpr int32_t kStructureApplicationInfo = 0;
constexpr int32_t kStructureInstanceCreateInfo = 1;
constexpr int32_t kStructurePhysicalDeviceProperties2 = 1000059001;
constexpr int32_t kStructurePhysicalDeviceDriverProperties = 1000196000;
constexpr uint32_t kApiVersion11 = (1u << 22) | (1u << 12);
constexpr uint32_t kApiVersion12 = (1u << 22) | (2u << 12);
constexpr int32_t kSuccess = 0;
constexpr int32_t kIncomplete = 5;

struct ApplicationInfo {
    int32_t sType;
    const void* pNext;
    const char* pApplicationName;
    uint32_t applicationVersion;
    const char* pEngineName;
    uint32_t engineVersion;
    uint32_t apiVersion;
};

struct InstanceCreateInfo {
    int32_t sType;
    const void* pNext;
    uint32_t flags;
    const ApplicationInfo* pApplicationInfo;
    uint32_t enabledLayerCount;
    const char* const* ppEnabledLayerNames;
    uint32_t enabledExtensionCount;
    const char* const* ppEnabledExtensionNames;
};

// VkPhysicalDeviceProperties up to the name; the limits and sparse properties
// after it are not read, only given room (824 bytes in all).
struct PhysicalDeviceProperties {
    uint32_t apiVersion;
    uint32_t driverVersion;
    uint32_t vendorID;
    uint32_t deviceID;
    int32_t deviceType;
    char deviceName[256];
    uint8_t pipelineCacheUUID[16];
    alignas(8) unsigned char rest[1024];
};

struct PhysicalDeviceProperties2 {
    int32_t sType;
    void* pNext;
    PhysicalDeviceProperties properties;
};

struct PhysicalDeviceDriverProperties {
    int32_t sType;
    void* pNext;
    int32_t driverID;
    char driverName[256];
    char driverInfo[256];
    uint8_t conformanceVersion[4];
};

using CreateInstance = int32_t (*)(const InstanceCreateInfo*, const void*, void**);
using DestroyInstance = void (*)(void*, const void*);
using EnumerateInstanceVersion = int32_t (*)(uint32_t*);
using EnumeratePhysicalDevices = int32_t (*)(void*, uint32_t*, void**);
using GetPhysicalDeviceProperties = void (*)(void*, PhysicalDeviceProperties*);
using GetPhysicalDeviceProperties2 = void (*)(void*, PhysicalDeviceProperties2*);

template <typename Function>
Function instance_function(VulkanGetInstanceProcAddr get, void* instance, const char* name) {
    return reinterpret_cast<Function>(get(instance, name));
}

}  // namespace

bool probe_first_vulkan_device(VulkanGetInstanceProcAddr get, VulkanDeviceFacts* device) {
    memset(device, 0, sizeof *device);
    if (!get) return false;
    auto create = instance_function<CreateInstance>(get, nullptr, "vkCreateInstance");
    if (!create) return false;
    // A 1.0 loader refuses any other version; a newer one takes any, and 1.2
    // is where a driver may be asked for its identity.
    uint32_t loader_version = 0;
    auto version = instance_function<EnumerateInstanceVersion>(get, nullptr, "vkEnumerateInstanceVersion");
    if (!version || version(&loader_version) != kSuccess) loader_version = 0;

    ApplicationInfo app = {};
    app.sType = kStructureApplicationInfo;
    app.pApplicationName = "Zeltor";
    app.apiVersion = loader_version >= kApiVersion11 ? kApiVersion12 : (1u << 22);
    InstanceCreateInfo info = {};
    info.sType = kStructureInstanceCreateInfo;
    info.pApplicationInfo = &app;
    void* instance = nullptr;
    if (create(&info, nullptr, &instance) != kSuccess || !instance) return false;

    auto destroy = instance_function<DestroyInstance>(get, instance, "vkDestroyInstance");
    auto enumerate = instance_function<EnumeratePhysicalDevices>(get, instance, "vkEnumeratePhysicalDevices");
    auto properties = instance_function<GetPhysicalDeviceProperties>(get, instance, "vkGetPhysicalDeviceProperties");
    auto properties2 =
        instance_function<GetPhysicalDeviceProperties2>(get, instance, "vkGetPhysicalDeviceProperties2");
    bool found = false;
    if (enumerate && properties) {
        // The first device, as PCSX2 checks: asking for one is allowed.
        void* physical = nullptr;
        uint32_t count = 1;
        int32_t result = enumerate(instance, &count, &physical);
        if ((result == kSuccess || result == kIncomplete) && count > 0 && physical) {
            PhysicalDeviceProperties props;
            memset(&props, 0, sizeof props);
            properties(physical, &props);
            props.deviceName[sizeof props.deviceName - 1] = '\0';
            snprintf(device->name, sizeof device->name, "%s", props.deviceName);
            device->vendor_id = props.vendorID;
            device->device_type = static_cast<uint32_t>(props.deviceType);
            if (properties2 && app.apiVersion >= kApiVersion11 && props.apiVersion >= kApiVersion12) {
                PhysicalDeviceDriverProperties driver;
                memset(&driver, 0, sizeof driver);
                driver.sType = kStructurePhysicalDeviceDriverProperties;
                PhysicalDeviceProperties2 props2;
                memset(&props2, 0, sizeof props2);
                props2.sType = kStructurePhysicalDeviceProperties2;
                props2.pNext = &driver;
                properties2(physical, &props2);
                device->driver_id = static_cast<uint32_t>(driver.driverID);
            }
            found = true;
        }
    }
    if (destroy) destroy(instance, nullptr);
    return found;
}
