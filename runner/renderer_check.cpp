/*
 * Turns the player's stored backend and the facts gathered about the graphics drivers into the
 * renderer value for PCSX2, and explains any fallback in Spanish. choose_renderer asks
 * judge_vulkan_device only for the Vulkan backend, and leaves the automatic renderer in place
 * whenever it records a reason. renderer_fallback_text then turns that reason into a line, judging
 * the Vulkan device again on Linux to name what the automatic choice would take. All of it works
 * on the values passed in and keeps no state, but the text must be given the same support and
 * platform as the choice.
 */
#include "runner/renderer_check.h"

#include <cstdio>
#include <cstring>

#include "common/text.h"

namespace {

constexpr uint32_t kVulkanDeviceCpu = 4;           // VK_PHYSICAL_DEVICE_TYPE_CPU
constexpr uint32_t kVulkanDriverIntelMesa = 6;     // VK_DRIVER_ID_INTEL_OPEN_SOURCE_MESA
constexpr uint32_t kVulkanDriverIntelProprietary = 5;
constexpr uint32_t kIntelVendor = 0x8086;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Text shorter than the prefix fails at its terminator, so nothing is read past its end.
bool starts_with_ignore_case(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || lower(*text) != lower(*prefix)) return false;
    return true;
}

// Mesa names these generations in its device names, in words or in its short codes.
bool is_old_intel_name(const char* name) {
    // The match is case-sensitive and may fall anywhere in the name. The short codes keep their
    // opening bracket, so "(HSW GT2)" matches while the same letters elsewhere in a name do not.
    const char* const marks[] = {"Ivy Bridge", "Ivybridge", "Haswell", "Broadwell", "(IVB", "(HSW", "(BDW"};
    for (const char* mark : marks)
        if (strstr(name, mark)) return true;
    return false;
}

// What PCSX2's automatic choice takes where the player's backend cannot run.
const char* automatic_choice_name(const RendererSupport& support, RendererPlatform platform) {
    if (platform == RendererPlatform::Windows)
        return "su elección automática (Direct3D 11, Direct3D 12 u OpenGL, según la tarjeta gráfica)";
    // Without an answer about the device, neither renderer can be ruled out, so both are named.
    if (!support.checked) return "su elección automática (Vulkan u OpenGL, según la tarjeta gráfica)";
    // The device is judged afresh because the fallback may have nothing to do with Vulkan: a
    // Direct3D 12 choice on Linux with a sound Vulkan device still gives "Vulkan".
    return judge_vulkan_device(support, platform) == RendererFallback::None ? "Vulkan" : "OpenGL";
}

}  // namespace

RendererFallback judge_vulkan_device(const RendererSupport& support, RendererPlatform platform) {
    // This must come first: until the look has answered, the other fields of support mean nothing,
    // and an unset vulkan_found would be reported as a missing device.
    if (!support.checked) return RendererFallback::NotChecked;
    if (!support.vulkan_found) return RendererFallback::NoVulkanDevice;
    const VulkanDeviceFacts& device = support.vulkan;
    // Either sign is enough: a device of CPU type, or a name that begins with a known software
    // renderer, whatever type it reports.
    if (device.device_type == kVulkanDeviceCpu || starts_with_ignore_case(device.name, "llvmpipe") ||
        starts_with_ignore_case(device.name, "SwiftShader"))
        return RendererFallback::SoftwareVulkan;
    // Every Intel Vulkan driver on Linux is Mesa's; a driver that names
    // itself settles it.
    bool intel_mesa = device.driver_id == kVulkanDriverIntelMesa ||
                      (device.driver_id != kVulkanDriverIntelProprietary && device.vendor_id == kIntelVendor);
    // All three conditions are needed. With vendor 0x8086 and a driver id other than 5, a name
    // holding "(BDW" is refused on Linux but accepted on Windows; driver id 5 is accepted on both.
    if (platform == RendererPlatform::Linux && intel_mesa && is_old_intel_name(device.name))
        return RendererFallback::OldIntelVulkan;
    return RendererFallback::None;
}

RendererChoice choose_renderer(int32_t recomp_backend, const RendererSupport& support, RendererPlatform platform) {
    // Starts from the automatic renderer with no reason. Each path below changes exactly one of
    // the two, so a specific renderer always goes with None and the automatic one always with a
    // reason.
    RendererChoice choice = {kRendererAutomatic, RendererFallback::None};
    switch (recomp_backend) {
        case 0:
            choice.fallback = judge_vulkan_device(support, platform);
            if (choice.fallback == RendererFallback::None) choice.renderer = kRendererVulkan;
            break;
        case 1:
            // The platform is tested before the look, so Linux gets its definite reason even when
            // the machine was not checked.
            if (platform == RendererPlatform::Linux)
                choice.fallback = RendererFallback::Direct3D12OnLinux;
            else if (!support.checked)
                choice.fallback = RendererFallback::NotChecked;
            else if (!support.direct3d12)
                choice.fallback = RendererFallback::NoDirect3D12;
            else
                choice.renderer = kRendererDirect3D12;
            break;
        case 2:
            // Every desktop driver PCSX2 runs on has OpenGL; PCSX2 needs no
            // check of ours for it.
            choice.renderer = kRendererOpenGL;
            break;
        // Any stored value outside 0 to 2, such as -1 or 3, lands here and keeps the automatic
        // renderer.
        default:
            choice.fallback = RendererFallback::UnknownBackend;
            break;
    }
    return choice;
}

bool renderer_fallback_text(const RendererChoice& choice, const RendererSupport& support,
                            RendererPlatform platform, char* out, size_t cap) {
    if (!out || cap == 0) return false;
    out[0] = '\0';
    // Sized from the device name plus 128 bytes for the wording around it, so the two messages
    // that quote the name have room for it.
    char why[sizeof support.vulkan.name + 128];
    switch (choice.fallback) {
        case RendererFallback::None:
            // out is already empty here, so the caller sees "" together with false.
            return false;
        case RendererFallback::NotChecked:
            // Still looking says nothing yet; a look that failed says why.
            if (support.look_failed == kLookAnswered) return false;
            format_text(why, sizeof why, "%s", renderer_look_failure_text(support.look_failed));
            break;
        case RendererFallback::NoVulkanDevice:
            format_text(why, sizeof why,
                        "Vulkan no está disponible en este equipo (ningún controlador gráfico ofrece un "
                        "dispositivo Vulkan)");
            break;
        case RendererFallback::SoftwareVulkan:
            format_text(why, sizeof why,
                        "El dispositivo Vulkan de este equipo (%s) dibuja por software, sin tarjeta gráfica",
                        support.vulkan.name);
            break;
        case RendererFallback::OldIntelVulkan:
            format_text(why, sizeof why,
                        "El controlador Vulkan de Linux para esta gráfica Intel (%s) está incompleto",
                        support.vulkan.name);
            break;
        case RendererFallback::NoDirect3D12:
            format_text(why, sizeof why, "Direct3D 12 no está disponible en este equipo");
            break;
        case RendererFallback::Direct3D12OnLinux:
            format_text(why, sizeof why, "Direct3D 12 solo existe en Windows");
            break;
        case RendererFallback::UnknownBackend:
            format_text(why, sizeof why, "Backend gráfico desconocido");
            break;
    }
    // Joins reason and outcome: for an llvmpipe device on Linux, the reason quotes that name and
    // the line ends with "PCSX2 usará OpenGL."
    format_text(out, cap, "[!] Aviso: %s: PCSX2 usará %s.", why, automatic_choice_name(support, platform));
    return true;
}

// Returns string literals, so the caller may keep the pointer and must not free it.
const char* renderer_look_failure_text(uint8_t failure) {
    switch (failure) {
        case kLookNoProgram:
            return "No se pudo comprobar la tarjeta gráfica: falta zeltor-graphics-check junto al programa";
        case kLookCannotStart:
            return "No se pudo comprobar la tarjeta gráfica: zeltor-graphics-check no arrancó";
        case kLookCrashed:
            return "La comprobación de la tarjeta gráfica se cerró de golpe (un fallo del controlador gráfico)";
        case kLookTimedOut:
            return "La comprobación de la tarjeta gráfica no respondió a tiempo y se detuvo";
        case kLookMalformed:
            return "La comprobación de la tarjeta gráfica dio una respuesta ilegible";
        case kLookDriverGarbage:
            return "El controlador Vulkan de este equipo dio datos sin sentido sobre su dispositivo";
        // Takes kLookAnswered and any byte outside the enum, so the result is never null and can
        // go straight to a "%s".
        default:
            return "";
    }
}
