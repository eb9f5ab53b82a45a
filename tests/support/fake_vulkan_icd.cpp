// A Vulkan driver of our own, for the real Vulkan loader (VK_ICD_FILENAMES
// names its manifest): one physical device that is a graphics card, so that a
// machine without one can be shown as a player's would be.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define ICD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Dispatchable objects start with a word the loader owns; a driver sets it to this.
constexpr uintptr_t kLoaderMagic = 0x01CDC0DE;
constexpr int32_t kSuccess = 0;
constexpr int32_t kIncomplete = 5;
constexpr uint32_t kApiVersion11 = (1u << 22) | (1u << 12);

struct Dispatchable {
    uintptr_t loader_data;
};

Dispatchable g_device = {kLoaderMagic};

// VkPhysicalDeviceProperties up to the name; nothing after it is written.
struct DeviceProperties {
    uint32_t apiVersion;
    uint32_t driverVersion;
    uint32_t vendorID;
    uint32_t deviceID;
    int32_t deviceType;
    char deviceName[256];
};

struct DeviceProperties2 {
    int32_t sType;
    void* pNext;
    DeviceProperties properties;
};

using Function = void (*)();

// ZELTOR_FAKE_VULKAN makes the driver misbehave as faulty drivers do:
// "crash" and "hang" in vkCreateInstance, "garbage" describes its device
// with nonsense; "slow" answers once the file ZELTOR_FAKE_VULKAN_GATE exists,
// or after 4 s (within the look's limit), so that a test decides when.
bool behaves(const char* how) {
    const char* set = getenv("ZELTOR_FAKE_VULKAN");
    return set && strcmp(set, how) == 0;
}

int32_t create_instance(const void*, const void*, void** instance) {
    if (behaves("crash")) raise(SIGSEGV);
    if (behaves("hang"))
        for (;;) pause();
    if (behaves("slow")) {
        // 4 s by the clock, not a count of naps that a loaded machine
        // stretches past the look's limit.
        const char* gate = getenv("ZELTOR_FAKE_VULKAN_GATE");
        const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (!(gate && access(gate, F_OK) == 0) && std::chrono::steady_clock::now() < latest)
            usleep(10000);
    }
    *instance = new Dispatchable{kLoaderMagic};
    return kSuccess;
}

void destroy_instance(void* instance, const void*) { delete static_cast<Dispatchable*>(instance); }

int32_t no_extensions(const char*, uint32_t* count, void*) {
    *count = 0;
    return kSuccess;
}

int32_t no_device_extensions(void*, const char*, uint32_t* count, void*) {
    *count = 0;
    return kSuccess;
}

int32_t enumerate_devices(void*, uint32_t* count, void** devices) {
    if (!devices) {
        *count = 1;
        return kSuccess;
    }
    if (*count < 1) return kIncomplete;
    devices[0] = &g_device;
    *count = 1;
    return kSuccess;
}

void device_properties(void*, DeviceProperties* properties) {
    properties->apiVersion = kApiVersion11;
    properties->driverVersion = 1;
    properties->vendorID = 0x10DE;
    properties->deviceID = 0x2503;
    properties->deviceType = 2;  // a discrete graphics card
    memset(properties->deviceName, 0, sizeof properties->deviceName);
    strcpy(properties->deviceName, "Zeltor Test Graphics Card");
    if (behaves("garbage")) {
        // No end to the name, a line feed inside it, and no such device type.
        memset(properties->deviceName, 0xff, sizeof properties->deviceName);
        properties->deviceName[7] = '\n';
        properties->deviceType = 77;
    }
}

void device_properties2(void* device, DeviceProperties2* properties) { device_properties(device, &properties->properties); }

// The loader insists on these from every driver; nobody here calls them for
// anything but an empty answer.
void nothing() {}
int32_t cannot() { return -3; }
void no_queue_families(void*, uint32_t* count, void*) { *count = 0; }  // VK_ERROR_INITIALIZATION_FAILED
Function no_function() { return nullptr; }

Function lookup(const char* name);

Function get_instance_proc_addr(void*, const char* name) { return lookup(name); }

Function lookup(const char* name) {
    struct Entry {
        const char* name;
        Function function;
    };
    static const Entry entries[] = {
        {"vkCreateInstance", reinterpret_cast<Function>(create_instance)},
        {"vkDestroyInstance", reinterpret_cast<Function>(destroy_instance)},
        {"vkEnumerateInstanceExtensionProperties", reinterpret_cast<Function>(no_extensions)},
        {"vkEnumerateDeviceExtensionProperties", reinterpret_cast<Function>(no_device_extensions)},
        {"vkEnumeratePhysicalDevices", reinterpret_cast<Function>(enumerate_devices)},
        {"vkGetPhysicalDeviceProperties", reinterpret_cast<Function>(device_properties)},
        {"vkGetPhysicalDeviceProperties2", reinterpret_cast<Function>(device_properties2)},
        {"vkGetPhysicalDeviceProperties2KHR", reinterpret_cast<Function>(device_properties2)},
        {"vkGetInstanceProcAddr", reinterpret_cast<Function>(get_instance_proc_addr)},
        {"vkGetPhysicalDeviceFeatures", nothing},
        {"vkGetPhysicalDeviceFormatProperties", nothing},
        {"vkGetPhysicalDeviceImageFormatProperties", reinterpret_cast<Function>(cannot)},
        {"vkGetPhysicalDeviceQueueFamilyProperties", reinterpret_cast<Function>(no_queue_families)},
        {"vkGetPhysicalDeviceMemoryProperties", nothing},
        {"vkGetPhysicalDeviceSparseImageFormatProperties", nothing},
        {"vkGetDeviceProcAddr", reinterpret_cast<Function>(no_function)},
        {"vkCreateDevice", reinterpret_cast<Function>(cannot)},
    };
    for (const Entry& entry : entries)
        if (strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

}  // namespace

ICD_EXPORT int32_t vk_icdNegotiateLoaderICDInterfaceVersion(uint32_t* version) {
    if (*version > 5) *version = 5;
    return kSuccess;
}

ICD_EXPORT Function vk_icdGetInstanceProcAddr(void* instance, const char* name) {
    return get_instance_proc_addr(instance, name);
}
