// A Vulkan layer of the tests' own, loaded by gamescope only (VK_ADD_LAYER_PATH
// and VK_INSTANCE_LAYERS name it), so that the Steam Deck's compositor runs on
// Mesa's software Vulkan (lavapipe) of a machine without a graphics card:
// - gamescope requires VK_KHR_present_id and VK_KHR_present_wait, which
//   lavapipe lacks: they are advertised here, taken out of vkCreateDevice
//   again, and a present wait lasts one 60 Hz frame;
// - it allocates its output's images as exportable DMA-BUFs, which lavapipe
//   can only make through /dev/udmabuf, absent from many kernels: the export
//   is dropped, and the "DMA-BUF" it then asks for such memory, only ever
//   polled as a fence and closed, is an eventfd that reads as signalled.
// Built by the stage against the host's Vulkan headers (Debian 12's
// libvulkan-dev); it runs under the sid root's loader, which takes its
// manifest (format 1.0.0) and interface version 2.

#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>

// The loader looks up the negotiate function by name in the shared object, so it must stay visible
// even if the build hides symbols by default. The functions marked static are reached only through
// pointers.
#define LAYER_EXPORT __attribute__((visibility("default")))
// enumerate_device_extensions compares against this name to tell a query about this layer's own
// extensions from one about the whole device.
#define LAYER_NAME "VK_LAYER_ZELTOR_gamescope_on_cpu"

// One list serves both directions: enumerate_device_extensions advertises it and create_device
// strips it. A new entry also needs its feature struct unlinked in create_device and its functions
// listed in device_function.
static const VkExtensionProperties kAdded[] = {
    {VK_KHR_PRESENT_ID_EXTENSION_NAME, VK_KHR_PRESENT_ID_SPEC_VERSION},
    {VK_KHR_PRESENT_WAIT_EXTENSION_NAME, VK_KHR_PRESENT_WAIT_SPEC_VERSION},
};
// An enum, because C does not take a const int as the size of a file-scope array.
enum { kAddedCount = sizeof kAdded / sizeof kAdded[0], kMaxObjects = 8, kMaxMemories = 256 };

// gamescope makes one instance and one device; a few slots, keyed by the
// loader's dispatch table (the first word of every dispatchable handle).
typedef struct {
    // Null marks a free slot, which is why zeroing the whole struct releases it.
    void* key;
    // The next layer's or the driver's lookup, which answers every name this layer does not handle
    // itself.
    PFN_vkGetInstanceProcAddr next_gipa;
    PFN_vkDestroyInstance destroy_instance;
    PFN_vkEnumerateDeviceExtensionProperties enumerate_device_extensions;
} Instance;

typedef struct {
    void* key;
    PFN_vkGetDeviceProcAddr next_gdpa;
    PFN_vkDestroyDevice destroy_device;
    PFN_vkAllocateMemory allocate_memory;
    PFN_vkFreeMemory free_memory;
    // Can be null when the device was created without the extension that provides it;
    // get_memory_fd then reports an error instead of calling it.
    PFN_vkGetMemoryFdKHR get_memory_fd;
    PFN_vkQueuePresentKHR queue_present;
} Device;

// Guards the three tables below. Functions copy the pointer they need under the lock and call down
// the chain after releasing it, so a slow present or allocation does not hold up other threads.
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static Instance g_instances[kMaxObjects];
static Device g_devices[kMaxObjects];
// Memory allocated without the DMA-BUF export it asked for.
static VkDeviceMemory g_unexported[kMaxMemories];

// Objects made from one instance or device share its dispatch table, so a VkPhysicalDevice finds
// its instance's slot and a VkQueue its device's slot. The handle must be non-null and alive,
// since its memory is read.
static void* key_of(const void* handle) { return *(void* const*)handle; }

// The caller holds g_lock, and the returned slot may be used only until it is released:
// destroy_instance can clear it at any time after that.
static Instance* instance_of(const void* handle) {
    void* key = key_of(handle);
    for (int i = 0; i < kMaxObjects; ++i)
        if (g_instances[i].key == key) return &g_instances[i];
    return NULL;
}

// Same rule as instance_of: call with g_lock held and do not keep the pointer past the unlock.
static Device* device_of(const void* handle) {
    void* key = key_of(handle);
    for (int i = 0; i < kMaxObjects; ++i)
        if (g_devices[i].key == key) return &g_devices[i];
    return NULL;
}

static bool is_added(const char* name) {
    for (int i = 0; i < kAddedCount; ++i)
        if (strcmp(name, kAdded[i].extensionName) == 0) return true;
    return false;
}

// Unlinks every struct of this type from a chain the caller owns (the
// loader's contract leaves it const, so each is put back by relink()).
typedef struct {
    // before[i] is the struct that pointed to removed[i] at the moment of removal. It may itself
    // have been removed by a later call, which is why relink() must undo the steps in reverse.
    VkBaseOutStructure* before[8];
    VkBaseOutStructure* removed[8];
    int count;
} Unlinked;

// Several calls may share one Unlinked, each adding to its count. The head itself is never tested
// or removed, only what hangs off it, so it can be any struct that starts with sType and pNext.
static void unlink_type(const void* head, VkStructureType type, Unlinked* out) {
    VkBaseOutStructure* prev = (VkBaseOutStructure*)head;
    while (prev->pNext) {
        VkBaseOutStructure* next = prev->pNext;
        // The limit of 8 keeps the writes inside the two arrays; a match beyond it stays in the
        // chain.
        if (next->sType == type && out->count < 8) {
            out->before[out->count] = prev;
            out->removed[out->count] = next;
            ++out->count;
            // prev stays where it is after a removal, so its new neighbour is tested next and two
            // adjacent matches are both taken out.
            prev->pNext = next->pNext;
        } else {
            prev = next;
        }
    }
}

static void relink(Unlinked* u) {
    for (int i = u->count - 1; i >= 0; --i) {
        u->removed[i]->pNext = u->before[i]->pNext;
        u->before[i]->pNext = u->removed[i];
    }
    // Emptied so that a second relink() does nothing.
    u->count = 0;
}

static VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* alloc,
                                                      VkInstance* instance) {
    // The loader puts its own structs in the pNext chain. The one wanted has both the loader's
    // sType and the function VK_LAYER_LINK_INFO, as the same sType also carries other loader data.
    VkLayerInstanceCreateInfo* link = (VkLayerInstanceCreateInfo*)info->pNext;
    while (link && !(link->sType == VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO && link->function == VK_LAYER_LINK_INFO))
        link = (VkLayerInstanceCreateInfo*)link->pNext;
    if (!link) return VK_ERROR_INITIALIZATION_FAILED;
    PFN_vkGetInstanceProcAddr next_gipa = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    // Step the link forward before calling down, so that the next layer finds its own entry there.
    // next_gipa has to be read first, because this overwrites the pointer it comes from.
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    PFN_vkCreateInstance next_create = (PFN_vkCreateInstance)next_gipa(VK_NULL_HANDLE, "vkCreateInstance");
    VkResult result = next_create(info, alloc, instance);
    if (result != VK_SUCCESS) return result;
    pthread_mutex_lock(&g_lock);
    for (int i = 0; i < kMaxObjects; ++i) {
        if (g_instances[i].key) continue;
        // The handle is only readable after a successful create, so the slot is filled here and
        // not before the call.
        g_instances[i].key = key_of(*instance);
        g_instances[i].next_gipa = next_gipa;
        g_instances[i].destroy_instance = (PFN_vkDestroyInstance)next_gipa(*instance, "vkDestroyInstance");
        g_instances[i].enumerate_device_extensions =
            (PFN_vkEnumerateDeviceExtensionProperties)next_gipa(*instance, "vkEnumerateDeviceExtensionProperties");
        break;
    }
    pthread_mutex_unlock(&g_lock);
    return VK_SUCCESS;
}

static VKAPI_ATTR void VKAPI_CALL destroy_instance(VkInstance instance, const VkAllocationCallbacks* alloc) {
    pthread_mutex_lock(&g_lock);
    Instance* inst = instance_of(instance);
    PFN_vkDestroyInstance destroy = inst ? inst->destroy_instance : NULL;
    // The slot is released before the call down: afterwards the handle can no longer be read for
    // its key, and a new instance could get the same dispatch table address.
    if (inst) memset(inst, 0, sizeof *inst);
    pthread_mutex_unlock(&g_lock);
    if (destroy) destroy(instance, alloc);
}

// Vulkan's two-call pattern: without out, only the number is reported; with out, *count is the
// room on entry and the number written on return. With n = 5, room for 3 copies 3 and returns
// VK_INCOMPLETE, while room for 10 copies 5 and returns VK_SUCCESS.
static VkResult copy_properties(const VkExtensionProperties* from, uint32_t n, uint32_t* count,
                                VkExtensionProperties* out) {
    if (!out) {
        *count = n;
        return VK_SUCCESS;
    }
    uint32_t copied = *count < n ? *count : n;
    memcpy(out, from, copied * sizeof *out);
    *count = copied;
    return copied < n ? VK_INCOMPLETE : VK_SUCCESS;
}

// The driver's device extensions and ours, each once.
static VKAPI_ATTR VkResult VKAPI_CALL enumerate_device_extensions(VkPhysicalDevice gpu, const char* layer,
                                                                  uint32_t* count, VkExtensionProperties* out) {
    // A query naming this layer gets only the added extensions and needs no instance slot. Any
    // other layer name is passed down unchanged further on.
    if (layer && strcmp(layer, LAYER_NAME) == 0) return copy_properties(kAdded, kAddedCount, count, out);
    pthread_mutex_lock(&g_lock);
    Instance* inst = instance_of(gpu);
    PFN_vkEnumerateDeviceExtensionProperties next = inst ? inst->enumerate_device_extensions : NULL;
    pthread_mutex_unlock(&g_lock);
    if (!next) return VK_ERROR_INITIALIZATION_FAILED;
    if (layer) return next(gpu, layer, count, out);
    uint32_t n = 0;
    VkResult result = next(gpu, NULL, &n, NULL);
    if (result != VK_SUCCESS) return result;
    // Room for the driver's n entries plus every added one, the most the merge below can write.
    VkExtensionProperties* all = calloc(n + kAddedCount, sizeof *all);
    if (!all) return VK_ERROR_OUT_OF_HOST_MEMORY;
    result = next(gpu, NULL, &n, all);
    if (result == VK_SUCCESS || result == VK_INCOMPLETE) {
        uint32_t total = n;
        for (int i = 0; i < kAddedCount; ++i) {
            bool present = false;
            // Only the driver's first n entries are searched. If it reports 100 and already has
            // one of the two added names, total ends at 101; if it has neither, at 102.
            for (uint32_t j = 0; j < n; ++j) present = present || strcmp(all[j].extensionName, kAdded[i].extensionName) == 0;
            if (!present) all[total++] = kAdded[i];
        }
        // The caller's count and out are first touched here, so the driver's own two calls above
        // work on local storage and the caller's room is measured against the merged list.
        result = copy_properties(all, total, count, out);
    }
    free(all);
    return result;
}

static VKAPI_ATTR VkResult VKAPI_CALL create_device(VkPhysicalDevice gpu, const VkDeviceCreateInfo* info,
                                                    const VkAllocationCallbacks* alloc, VkDevice* device) {
    VkLayerDeviceCreateInfo* link = (VkLayerDeviceCreateInfo*)info->pNext;
    while (link && !(link->sType == VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO && link->function == VK_LAYER_LINK_INFO))
        link = (VkLayerDeviceCreateInfo*)link->pNext;
    if (!link) return VK_ERROR_INITIALIZATION_FAILED;
    // Both lookups are read before the link moves on: the instance one finds vkCreateDevice, the
    // device one fills the slot below.
    PFN_vkGetInstanceProcAddr next_gipa = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    PFN_vkGetDeviceProcAddr next_gdpa = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    PFN_vkCreateDevice next_create = (PFN_vkCreateDevice)next_gipa(VK_NULL_HANDLE, "vkCreateDevice");

    // The driver sees neither our extensions nor their feature structs.
    const char** names = calloc(info->enabledExtensionCount + 1, sizeof *names);
    if (!names) return VK_ERROR_OUT_OF_HOST_MEMORY;
    // A shallow copy: the count, the name list and the head's pNext can change without touching
    // the caller's struct, but the chained structs are still the caller's own and must be
    // restored.
    VkDeviceCreateInfo stripped = *info;
    stripped.enabledExtensionCount = 0;
    // The new count doubles as the write index. For names a, present_id, present_wait, b, it
    // stores a at 0 and b at 1 and ends at 2, keeping their order.
    for (uint32_t i = 0; i < info->enabledExtensionCount; ++i)
        if (!is_added(info->ppEnabledExtensionNames[i])) names[stripped.enabledExtensionCount++] = info->ppEnabledExtensionNames[i];
    stripped.ppEnabledExtensionNames = names;
    Unlinked unlinked = {0};
    unlink_type(&stripped, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR, &unlinked);
    unlink_type(&stripped, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR, &unlinked);
    VkResult result = next_create(gpu, &stripped, alloc, device);
    // Runs before the result is looked at, so the caller's chain is whole again on failure too.
    relink(&unlinked);
    free(names);
    if (result != VK_SUCCESS) return result;

    pthread_mutex_lock(&g_lock);
    for (int i = 0; i < kMaxObjects; ++i) {
        Device* d = &g_devices[i];
        if (d->key) continue;
        d->key = key_of(*device);
        d->next_gdpa = next_gdpa;
        d->destroy_device = (PFN_vkDestroyDevice)next_gdpa(*device, "vkDestroyDevice");
        d->allocate_memory = (PFN_vkAllocateMemory)next_gdpa(*device, "vkAllocateMemory");
        d->free_memory = (PFN_vkFreeMemory)next_gdpa(*device, "vkFreeMemory");
        d->get_memory_fd = (PFN_vkGetMemoryFdKHR)next_gdpa(*device, "vkGetMemoryFdKHR");
        d->queue_present = (PFN_vkQueuePresentKHR)next_gdpa(*device, "vkQueuePresentKHR");
        break;
    }
    pthread_mutex_unlock(&g_lock);
    return VK_SUCCESS;
}

static VKAPI_ATTR void VKAPI_CALL destroy_device(VkDevice device, const VkAllocationCallbacks* alloc) {
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(device);
    PFN_vkDestroyDevice destroy = d ? d->destroy_device : NULL;
    // Cleared before the device goes, for the same reason as in destroy_instance.
    if (d) memset(d, 0, sizeof *d);
    pthread_mutex_unlock(&g_lock);
    if (destroy) destroy(device, alloc);
}

// handleTypes is a bit mask, so a request that names DMA-BUF among other types counts as well, and
// allocate_memory then drops the whole export struct. An export of other types only goes to the
// driver untouched.
static bool asks_dma_buf_export(const VkMemoryAllocateInfo* info) {
    for (const VkBaseInStructure* s = info->pNext; s; s = s->pNext)
        if (s->sType == VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO &&
            (((const VkExportMemoryAllocateInfo*)s)->handleTypes & VK_EXTERNAL_MEMORY_HANDLE_TYPE_DMA_BUF_BIT_EXT))
            return true;
    return false;
}

static VKAPI_ATTR VkResult VKAPI_CALL allocate_memory(VkDevice device, const VkMemoryAllocateInfo* info,
                                                      const VkAllocationCallbacks* alloc, VkDeviceMemory* memory) {
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(device);
    PFN_vkAllocateMemory next = d ? d->allocate_memory : NULL;
    pthread_mutex_unlock(&g_lock);
    if (!next) return VK_ERROR_INITIALIZATION_FAILED;
    if (!asks_dma_buf_export(info)) return next(device, info, alloc, memory);
    Unlinked unlinked = {0};
    unlink_type(info, VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO, &unlinked);
    VkResult result = next(device, info, alloc, memory);
    relink(&unlinked);
    if (result != VK_SUCCESS) return result;
    pthread_mutex_lock(&g_lock);
    for (int i = 0; i < kMaxMemories; ++i)
        if (g_unexported[i] == VK_NULL_HANDLE) {
            // Recorded only after success, when *memory holds a real handle. get_memory_fd later
            // recognises the memory by this entry, and free_memory removes it.
            g_unexported[i] = *memory;
            break;
        }
    pthread_mutex_unlock(&g_lock);
    return VK_SUCCESS;
}

// Whether the memory is one allocated above; with forget, it is no longer.
static bool unexported(VkDeviceMemory memory, bool forget) {
    bool found = false;
    pthread_mutex_lock(&g_lock);
    for (int i = 0; i < kMaxMemories && !found; ++i)
        if (memory != VK_NULL_HANDLE && g_unexported[i] == memory) {
            found = true;
            if (forget) g_unexported[i] = VK_NULL_HANDLE;
        }
    pthread_mutex_unlock(&g_lock);
    return found;
}

static VKAPI_ATTR void VKAPI_CALL free_memory(VkDevice device, VkDeviceMemory memory, const VkAllocationCallbacks* alloc) {
    // Forgotten before the driver frees it: once freed, the same handle value may be given to a
    // new allocation on another thread, whose entry would then be erased instead. Freeing null is
    // allowed in Vulkan and finds nothing here.
    unexported(memory, true);
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(device);
    PFN_vkFreeMemory next = d ? d->free_memory : NULL;
    pthread_mutex_unlock(&g_lock);
    if (next) next(device, memory, alloc);
}

static VKAPI_ATTR VkResult VKAPI_CALL get_memory_fd(VkDevice device, const VkMemoryGetFdInfoKHR* info, int* fd) {
    if (info->handleType == VK_EXTERNAL_MEMORY_HANDLE_TYPE_DMA_BUF_BIT_EXT && unexported(info->memory, false)) {
        // gamescope polls it for reading, as a DMA-BUF's implicit fence: ready at once.
        *fd = eventfd(1, EFD_CLOEXEC);
        return *fd >= 0 ? VK_SUCCESS : VK_ERROR_TOO_MANY_OBJECTS;
    }
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(device);
    PFN_vkGetMemoryFdKHR next = d ? d->get_memory_fd : NULL;
    pthread_mutex_unlock(&g_lock);
    return next ? next(device, info, fd) : VK_ERROR_INITIALIZATION_FAILED;
}

// A present id the driver does not know is taken off the present.
static VKAPI_ATTR VkResult VKAPI_CALL queue_present(VkQueue queue, const VkPresentInfoKHR* info) {
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(queue);
    PFN_vkQueuePresentKHR next = d ? d->queue_present : NULL;
    pthread_mutex_unlock(&g_lock);
    if (!next) return VK_ERROR_DEVICE_LOST;
    Unlinked unlinked = {0};
    // The driver was created without the present id extension, so it must not be given its struct.
    // The chain is put back after the call, whatever the result.
    unlink_type(info, VK_STRUCTURE_TYPE_PRESENT_ID_KHR, &unlinked);
    VkResult result = next(queue, info);
    relink(&unlinked);
    return result;
}

// One frame at 60 Hz, as a display would take.
static VKAPI_ATTR VkResult VKAPI_CALL wait_for_present(VkDevice device, VkSwapchainKHR swapchain, uint64_t id,
                                                       uint64_t timeout) {
    (void)device, (void)swapchain, (void)id, (void)timeout;
    // Integer division gives 16666666 ns, about 16.7 ms.
    const struct timespec frame = {0, 1000000000L / 60};
    nanosleep(&frame, NULL);
    return VK_SUCCESS;
}

// Shared by both lookups below, since device functions can also be asked for through
// vkGetInstanceProcAddr. A function this layer intercepts for devices belongs in this table, or
// calls to it go straight to the driver.
static PFN_vkVoidFunction device_function(const char* name) {
    static const struct {
        const char* name;
        PFN_vkVoidFunction function;
    } kOwn[] = {
        {"vkDestroyDevice", (PFN_vkVoidFunction)destroy_device},
        {"vkAllocateMemory", (PFN_vkVoidFunction)allocate_memory},
        {"vkFreeMemory", (PFN_vkVoidFunction)free_memory},
        {"vkGetMemoryFdKHR", (PFN_vkVoidFunction)get_memory_fd},
        {"vkQueuePresentKHR", (PFN_vkVoidFunction)queue_present},
        {"vkWaitForPresentKHR", (PFN_vkVoidFunction)wait_for_present},
    };
    for (size_t i = 0; i < sizeof kOwn / sizeof kOwn[0]; ++i)
        if (strcmp(name, kOwn[i].name) == 0) return kOwn[i].function;
    return NULL;
}

// Declared ahead because the instance lookup hands out its address before the definition.
LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL zeltor_layer_GetDeviceProcAddr(VkDevice device, const char* name);

// The layer's own functions come first, so they are found even without an instance, as
// vkCreateInstance must be. Other names go down the chain of the instance's slot, or give null if
// it has none.
LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL zeltor_layer_GetInstanceProcAddr(VkInstance instance,
                                                                                       const char* name) {
    if (strcmp(name, "vkGetInstanceProcAddr") == 0) return (PFN_vkVoidFunction)zeltor_layer_GetInstanceProcAddr;
    if (strcmp(name, "vkGetDeviceProcAddr") == 0) return (PFN_vkVoidFunction)zeltor_layer_GetDeviceProcAddr;
    if (strcmp(name, "vkCreateInstance") == 0) return (PFN_vkVoidFunction)create_instance;
    if (strcmp(name, "vkDestroyInstance") == 0) return (PFN_vkVoidFunction)destroy_instance;
    if (strcmp(name, "vkCreateDevice") == 0) return (PFN_vkVoidFunction)create_device;
    if (strcmp(name, "vkEnumerateDeviceExtensionProperties") == 0)
        return (PFN_vkVoidFunction)enumerate_device_extensions;
    PFN_vkVoidFunction own = device_function(name);
    if (own) return own;
    // instance_of reads through the handle, so a null one must stop here.
    if (!instance) return NULL;
    pthread_mutex_lock(&g_lock);
    Instance* inst = instance_of(instance);
    PFN_vkGetInstanceProcAddr next = inst ? inst->next_gipa : NULL;
    pthread_mutex_unlock(&g_lock);
    return next ? next(instance, name) : NULL;
}

// Names not intercepted return the next layer's or driver's pointer, so those calls bypass this
// layer entirely.
LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL zeltor_layer_GetDeviceProcAddr(VkDevice device, const char* name) {
    if (strcmp(name, "vkGetDeviceProcAddr") == 0) return (PFN_vkVoidFunction)zeltor_layer_GetDeviceProcAddr;
    PFN_vkVoidFunction own = device_function(name);
    if (own) return own;
    pthread_mutex_lock(&g_lock);
    Device* d = device_of(device);
    PFN_vkGetDeviceProcAddr next = d ? d->next_gdpa : NULL;
    pthread_mutex_unlock(&g_lock);
    return next ? next(device, name) : NULL;
}

LAYER_EXPORT VKAPI_ATTR VkResult VKAPI_CALL vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* v) {
    // Version 2 is where the loader takes the entry points from this struct. A loader offering 1
    // is refused; one offering a higher number is answered with 2 and has to keep to it.
    if (v->loaderLayerInterfaceVersion < 2) return VK_ERROR_INITIALIZATION_FAILED;
    v->loaderLayerInterfaceVersion = 2;
    v->pfnGetInstanceProcAddr = zeltor_layer_GetInstanceProcAddr;
    v->pfnGetDeviceProcAddr = zeltor_layer_GetDeviceProcAddr;
    // Null tells the loader that this layer adds no physical device functions of its own.
    v->pfnGetPhysicalDeviceProcAddr = NULL;
    return VK_SUCCESS;
}
