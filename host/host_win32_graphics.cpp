// Host layer for Windows: what the graphics drivers offer.

#include "host/host.h"
#include "host/vulkan_probe.h"
#include "host/win32.h"

namespace {

// IID_ID3D12Device, {189819f1-1db6-4b57-be54-1821339b85f7}.
constexpr GUID kDirect3D12Device = {0x189819f1, 0x1db6, 0x4b57, {0xbe, 0x54, 0x18, 0x21, 0x33, 0x9b, 0x85, 0xf7}};
constexpr int kFeatureLevel11 = 0xb000;  // D3D_FEATURE_LEVEL_11_0

using CreateDevice = HRESULT(WINAPI*)(IUnknown* adapter, int feature_level, REFIID riid, void** device);

template <typename Function>
Function library_function(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

bool host_first_vulkan_device(VulkanDeviceFacts* device) {
    if (!device) return false;
    HMODULE library = LoadLibraryW(L"vulkan-1.dll");
    if (!library) {
        *device = VulkanDeviceFacts{};
        return false;
    }
    auto get = library_function<VulkanGetInstanceProcAddr>(library, "vkGetInstanceProcAddr");
    // Left loaded: the process ends right after its answer.
    return probe_first_vulkan_device(get, device);
}

bool host_direct3d12_available() {
    HMODULE library = LoadLibraryW(L"d3d12.dll");
    if (!library) return false;
    auto create = library_function<CreateDevice>(library, "D3D12CreateDevice");
    bool available = false;
    if (create) {
        // A device made and let go at once; a null out-pointer only asks,
        // which not every implementation answers truthfully.
        IUnknown* made = nullptr;
        available = SUCCEEDED(create(nullptr, kFeatureLevel11, kDirect3D12Device, reinterpret_cast<void**>(&made))) &&
                    made != nullptr;
        if (made) made->Release();
    }
    // Left loaded: the driver it brought in may keep threads after the
    // device is gone, and the process ends right after its answer.
    return available;
}

bool host_write_answer(const char* data, size_t size) {
    // The handle as it is: no C runtime's text mode turns a line feed into two bytes.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return CloseHandle(out) != 0;
}

namespace {

// A crash anywhere in the child ends it at once with the exception's code;
// Wine would otherwise start its debugger, which waits.
LONG WINAPI end_on_crash(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void host_begin_graphics_look() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_on_crash);
}
