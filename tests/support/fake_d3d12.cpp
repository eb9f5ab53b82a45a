// A d3d12.dll of our own for the graphics look's child under Wine
// (WINEDLLOVERRIDES=d3d12=n, beside the child): D3D12CreateDevice crashes
// when ZELTOR_FAKE_D3D12 is "crash", hangs when it is "hang", and otherwise
// makes no device.

#include <cstdlib>
#include <cstring>

#include "host/win32.h"

extern "C" __declspec(dllexport) HRESULT WINAPI D3D12CreateDevice(IUnknown*, int, REFIID, void** device) {
    const char* how = getenv("ZELTOR_FAKE_D3D12");
    if (how && strcmp(how, "crash") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (how && strcmp(how, "hang") == 0)
        for (;;) Sleep(INFINITE);
    if (device) *device = nullptr;
    return E_FAIL;
}
