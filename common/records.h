#pragma once
// Records that cross the subsystems: the player's settings, what the launcher
// hands to a game run, and what a disc inspection found.

#include <cstddef>
#include <cstdint>

constexpr size_t kPathCapacity = 260;     // every path buffer of the program
constexpr size_t kIsoPathCapacity = 512;  // the entry's image path and LaunchRequest::iso_path
constexpr size_t kLogMessageCapacity = 512;

// Field order is the key order of settings.toml.
struct LauncherSettings {
    int32_t fullscreen;
    int32_t render_scale;
    int32_t aspect_ratio;
    int32_t vsync;
    int32_t refresh_rate;
    int32_t texture_filtering;
    int32_t deinterlace_mode;
    int32_t fps_patch_60;
    int32_t volume_master;
    int32_t volume_bgm;
    int32_t volume_sfx;
    int32_t volume_voices;
    int32_t audio_surround;
    int32_t controller_type;
    int32_t deadzone_pct;
    int32_t rumble_enabled;
    int32_t recomp_backend;
    int32_t recomp_vu_recompiler;
};

// How PCSX2 names a disc: the serial it derives from SYSTEM.CNF's BOOT2 and
// the XOR of the boot executable's 32-bit words (its "CRC"). Both name the
// per-game settings file it loads and the patch files it applies.
struct DiscIdentity {
    char serial[32];  // "SLES-80417"; empty when BOOT2 gives none
    uint32_t crc;
    uint8_t known;  // 0: the boot executable could not be read, crc means nothing
};

// The executable our patches were made for: their addresses fit no other.
constexpr uint32_t kGameBootCrc = 0x5D0C3A7Eu;
constexpr const char* kGameSerial = "SLES-80417";

// The first device the Vulkan loader reports, as far as PCSX2's automatic
// choice of renderer looks at it.
struct VulkanDeviceFacts {
    char name[256];
    uint32_t vendor_id;
    uint32_t device_type;  // VkPhysicalDeviceType: 4 is the CPU (a software driver)
    uint32_t driver_id;    // VkDriverId; 0 when the driver does not tell
};

// What this machine's graphics drivers offer PCSX2's renderers. A child
// process looks, once per process, so that no driver runs in ours.
struct RendererSupport {
    uint8_t checked;       // 0: not looked at (yet, or the look failed)
    uint8_t vulkan_found;  // the Vulkan loader reported a device: vulkan is its first
    uint8_t direct3d12;    // a Direct3D 12 device can be made on the default adapter
    uint8_t look_failed;   // with checked 0: why the look gave no answer (a RendererLookFailure)
    VulkanDeviceFacts vulkan;
};

struct LaunchRequest {
    LauncherSettings settings;
    char iso_path[kIsoPathCapacity];
    DiscIdentity identity;  // of the image at iso_path; known 0 when not worked out
    // Channels of the system's default sound device when Play was pressed, as
    // the launcher's SDL tells them; 0 when not known or not asked.
    int32_t output_channels;
    RendererSupport renderers;  // checked 0: the runner looks for itself
    // Called once the emulator runs, for what the launcher left until then;
    // null when nothing was left.
    void (*emulator_started)();
};

struct DiscInfo {
    uint8_t valid;
    char system_id[33];
    char volume_id[33];
    uint64_t image_size;
    uint32_t volume_blocks;
    char boot2[128];
    char version[32];
    char video_mode[16];
    char serial[32];
    char title[128];
    char region[64];
    uint32_t boot_size;
    uint32_t boot_entry;
    uint8_t has_game_dir;
    uint8_t has_game_wad;
    uint64_t game_wad_size;
    char status[256];
};
