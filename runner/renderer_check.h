#pragma once
// Which renderer PCSX2 is told to use. PCSX2 does not fall back from a
// renderer whose device cannot start (the game just fails to boot), so the
// player's backend is written only where this machine can run it, as PCSX2's
// own automatic choice judges a device; elsewhere PCSX2 chooses by itself.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

enum class RendererPlatform { Linux, Windows };
// The platform this build runs on (one table file per platform).
extern const RendererPlatform kRendererPlatform;

// [EmuCore/GS] Renderer values.
constexpr int kRendererAutomatic = -1;
constexpr int kRendererOpenGL = 12;
constexpr int kRendererVulkan = 14;
constexpr int kRendererDirect3D12 = 15;

// Why the look at the machine's graphics gave no answer (RendererSupport's
// look_failed); PCSX2 then chooses by itself.
enum RendererLookFailure : uint8_t {
    kLookAnswered = 0,
    kLookNoProgram,      // zeltor-graphics-check is not beside the program
    kLookCannotStart,    // it is there but did not start
    kLookCrashed,        // it ended without a whole answer
    kLookTimedOut,       // no answer within kGraphicsLookLimitMs: it was ended
    kLookMalformed,      // its answer was not one
    kLookDriverGarbage,  // the Vulkan driver reported nonsense
};

// Why the player's backend is not written.
enum class RendererFallback {
    None,
    NotChecked,       // the machine was not looked at
    NoVulkanDevice,   // no loader, no driver or no device
    SoftwareVulkan,   // the first device is the CPU (llvmpipe, SwiftShader)
    OldIntelVulkan,   // Ivy Bridge, Haswell or Broadwell on Mesa, whose drivers are incomplete
    NoDirect3D12,     // d3d12.dll missing or no device at feature level 11_0
    Direct3D12OnLinux,
    UnknownBackend,   // a stored value the launcher does not offer
};

// Whether the first Vulkan device would be PCSX2's own default, and if not why.
RendererFallback judge_vulkan_device(const RendererSupport& support, RendererPlatform platform);

struct RendererChoice {
    int renderer;  // what goes to Renderer
    RendererFallback fallback;
};
RendererChoice choose_renderer(int32_t recomp_backend, const RendererSupport& support, RendererPlatform platform);

// The Play tab's and the log's line for a choice that falls back: which
// renderer PCSX2 will take instead, and why. False (and "") when it does not.
bool renderer_fallback_text(const RendererChoice& choice, const RendererSupport& support,
                            RendererPlatform platform, char* out, size_t cap);

// Why a look failed, for the log and the Play tab; "" for kLookAnswered.
const char* renderer_look_failure_text(uint8_t failure);
