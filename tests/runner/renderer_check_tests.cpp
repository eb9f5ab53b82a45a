// Which renderer PCSX2 is told to use: the decision as a table of machines on
// both platforms, and the drivers of this machine for real.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "runner/config_writer.h"
#include "runner/graphics_look.h"
#include "runner/renderer_check.h"
#include "tests/runner/renderer_machines.h"

namespace {

// These are Vulkan's own VkPhysicalDeviceType numbers, in the form a device reports them.
constexpr uint32_t kCpu = 4, kDiscrete = 2, kIntegrated = 1;
// The first three are PCI vendor numbers, which fit in 16 bits. Mesa's is one that Khronos hands
// out to vendors without a PCI number, so it lies above 0xFFFF.
constexpr uint32_t kNvidia = 0x10DE, kAmd = 0x1002, kIntel = 0x8086, kMesaDevice = 0x10005;
// VkDriverId values. 0 is not one of them, so a row that uses it stands for a driver that did not
// name itself, and the verdict has to come from the other facts.
constexpr uint32_t kDriverNvidia = 4, kDriverRadv = 3, kDriverIntelMesa = 6, kDriverIntelWindows = 5,
                   kDriverLlvmpipe = 13, kDriverUnknown = 0;

// A machine that was looked at and has no Vulkan device: the zeroing leaves vulkan_found at 0 and
// the device name empty. Setting checked to 1 sets it apart from the all-zero struct of
// AnUncheckedMachineGetsPcsx2sOwnChoice, for which no Vulkan warning is expected.
RendererSupport no_vulkan_machine(bool direct3d12) {
    RendererSupport support;
    memset(&support, 0, sizeof support);
    support.checked = 1;
    support.direct3d12 = direct3d12 ? 1 : 0;
    return support;
}

// One row holds a machine and the answers expected for it. The rows of kMachines are filled by
// position, so a field added or moved here must be moved in every row as well.
struct MachineCase {
    const char* name;
    RendererSupport support;
    RendererPlatform platform;
    // Renderer written for Vulkan (0), Direct3D 12 (1), OpenGL (2), and a value never offered (7).
    int vulkan, direct3d12, opengl, unknown;
    // Compared with what judge_vulkan_device returns, so it is None exactly in the rows whose
    // vulkan column is VK.
    RendererFallback vulkan_why;
    const char* instead;  // in the Vulkan warning; null when Vulkan is written
};

const RendererPlatform L = RendererPlatform::Linux;
const RendererPlatform W = RendererPlatform::Windows;
// Two numberings meet in this test. The backend passed to choose_renderer is the launcher's 0, 1
// or 2, while the table's columns hold the value that is to be written for PCSX2, named by these
// constants.
constexpr int A = kRendererAutomatic;
constexpr int VK = kRendererVulkan;
constexpr int D12 = kRendererDirect3D12;
constexpr int GL = kRendererOpenGL;
// What a warning on Windows says PCSX2 will use. The Linux rows expect "OpenGL" there, although
// the value written is the automatic one on both platforms.
const char* const kWindowsChoice = "su elección automática";

// Several rows differ in one fact to show what decides. Haswell is refused on Linux as
// OldIntelVulkan but accepted on Windows. The SwiftShader row claims to be an integrated GPU, so
// its device type cannot give it away, while LinuxAnyCpuDevice has an unfamiliar name and must be
// caught by its type. Each name ends up in a test's name, so it must be unique and made of
// letters, digits or underscores.
const MachineCase kMachines[] = {
    {"LinuxGraphicsCard", vulkan_machine("NVIDIA GeForce RTX 3060", kNvidia, kDiscrete, kDriverNvidia), L, VK, A,
     GL, A, RendererFallback::None, nullptr},
    {"LinuxRadeon", vulkan_machine("AMD Radeon RX 6600 (RADV NAVI23)", kAmd, kDiscrete, kDriverRadv), L, VK, A, GL,
     A, RendererFallback::None, nullptr},
    {"LinuxLlvmpipe", vulkan_machine("llvmpipe (LLVM 15.0.6, 256 bits)", kMesaDevice, kCpu, kDriverLlvmpipe), L, A,
     A, GL, A, RendererFallback::SoftwareVulkan, "OpenGL"},
    {"LinuxSwiftShaderNotCalledACpu", vulkan_machine("SwiftShader Device (Subzero)", 0x1AE0, kIntegrated, 0), L, A,
     A, GL, A, RendererFallback::SoftwareVulkan, "OpenGL"},
    {"LinuxAnyCpuDevice", vulkan_machine("Some software rasteriser", 0x1234, kCpu, kDriverUnknown), L, A, A, GL, A,
     RendererFallback::SoftwareVulkan, "OpenGL"},
    {"LinuxNoVulkan", no_vulkan_machine(false), L, A, A, GL, A, RendererFallback::NoVulkanDevice, "OpenGL"},
    {"LinuxHaswell", vulkan_machine("Intel(R) HD Graphics 4600 (HSW GT2)", kIntel, kIntegrated, kDriverIntelMesa),
     L, A, A, GL, A, RendererFallback::OldIntelVulkan, "OpenGL"},
    {"LinuxIvyBridgeDriverUnnamed",
     vulkan_machine("Intel(R) Ivy Bridge Mobile", kIntel, kIntegrated, kDriverUnknown), L, A, A, GL, A,
     RendererFallback::OldIntelVulkan, "OpenGL"},
    // Mesa without its short code names the generation in one word.
    {"LinuxIvybridgeOneWord", vulkan_machine("Intel(R) Ivybridge Mobile", kIntel, kIntegrated, kDriverIntelMesa), L,
     A, A, GL, A, RendererFallback::OldIntelVulkan, "OpenGL"},
    {"LinuxBroadwell", vulkan_machine("Intel(R) HD Graphics 5500 (BDW GT2)", kIntel, kIntegrated, kDriverIntelMesa),
     L, A, A, GL, A, RendererFallback::OldIntelVulkan, "OpenGL"},
    {"LinuxNewerIntel", vulkan_machine("Intel(R) Xe Graphics (TGL GT2)", kIntel, kIntegrated, kDriverIntelMesa), L,
     VK, A, GL, A, RendererFallback::None, nullptr},
    {"WindowsGraphicsCard", vulkan_machine("NVIDIA GeForce RTX 3060", kNvidia, kDiscrete, kDriverNvidia, true), W,
     VK, D12, GL, A, RendererFallback::None, nullptr},
    {"WindowsHaswellIsFine",
     vulkan_machine("Intel(R) HD Graphics 4600", kIntel, kIntegrated, kDriverIntelWindows, true), W, VK, D12, GL, A,
     RendererFallback::None, nullptr},
    {"WindowsNoDirect3D12", vulkan_machine("AMD Radeon HD 7870", kAmd, kDiscrete, 1, false), W, VK, A, GL, A,
     RendererFallback::None, nullptr},
    {"WindowsSoftwareOnly", vulkan_machine("llvmpipe (LLVM 15.0.6, 256 bits)", kMesaDevice, kCpu, kDriverLlvmpipe),
     W, A, A, GL, A, RendererFallback::SoftwareVulkan, kWindowsChoice},
    {"WindowsNothing", no_vulkan_machine(false), W, A, A, GL, A, RendererFallback::NoVulkanDevice, kWindowsChoice},
    {"WindowsDirect3D12Only", no_vulkan_machine(true), W, A, D12, GL, A, RendererFallback::NoVulkanDevice,
     kWindowsChoice},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MachineCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

class RendererChoiceTest : public ::testing::TestWithParam<MachineCase> {};

TEST_P(RendererChoiceTest, TheBackendIsWrittenOnlyWhereTheMachineRunsIt) {
    const MachineCase& c = GetParam();
    EXPECT_EQ(choose_renderer(0, c.support, c.platform).renderer, c.vulkan);
    EXPECT_EQ(choose_renderer(1, c.support, c.platform).renderer, c.direct3d12);
    EXPECT_EQ(choose_renderer(2, c.support, c.platform).renderer, c.opengl);
    EXPECT_EQ(choose_renderer(7, c.support, c.platform).renderer, c.unknown);
    // Shares the column with 7: a number below the range must be treated like one above it.
    EXPECT_EQ(choose_renderer(-1, c.support, c.platform).renderer, c.unknown);
    EXPECT_EQ(judge_vulkan_device(c.support, c.platform), c.vulkan_why);

    // The warning names what PCSX2 takes instead; none when Vulkan is written.
    char text[512];
    const RendererChoice vulkan = choose_renderer(0, c.support, c.platform);
    // Fatal on a mismatch, because the checks that follow read text according to the same
    // condition.
    ASSERT_EQ(renderer_fallback_text(vulkan, c.support, c.platform, text, sizeof text), c.instead != nullptr);
    if (c.instead) {
        // rfind with position 0 can match at the very start and nowhere else, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(text).rfind("[!] Aviso: ", 0), 0u) << text;
        EXPECT_NE(std::string(text).find(std::string("PCSX2 usará ") + c.instead), std::string::npos) << text;
        // The device is named where there is one. A row such as LinuxNoVulkan has no name to
        // quote.
        if (c.support.vulkan_found) {
            EXPECT_NE(std::string(text).find(c.support.vulkan.name), std::string::npos) << "why: " << text;
        }
    } else {
        // text is not initialised in this test, so this also requires the function to store an
        // empty string when it has nothing to warn of.
        EXPECT_STREQ(text, "");
    }
    // Direct3D 12 on Linux, or where it cannot make a device, says so too.
    const RendererChoice d3d = choose_renderer(1, c.support, c.platform);
    // A warning is due exactly when the choice fell back to automatic: WindowsNoDirect3D12 warns,
    // WindowsDirect3D12Only does not.
    EXPECT_EQ(renderer_fallback_text(d3d, c.support, c.platform, text, sizeof text), d3d.renderer == A);
    // On Linux the reason is the platform itself, whatever the device. Every Linux row expects
    // automatic for Direct3D 12, so the call above has just refilled text.
    if (c.platform == L) {
        EXPECT_NE(std::string(text).find("Direct3D 12 solo existe en Windows"), std::string::npos) << text;
    }
}

// Makes a row show up as ".../LinuxHaswell" rather than by its index, which would shift whenever a
// row is inserted.
std::string machine_name(const ::testing::TestParamInfo<MachineCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Machines, RendererChoiceTest, ::testing::ValuesIn(kMachines), machine_name);

// Before the drivers are looked at nothing is warned of, but nothing that
// might not run is written either.
TEST(RendererChoice, AnUncheckedMachineGetsPcsx2sOwnChoice) {
    RendererSupport unchecked;
    // Leaves checked at 0, which means that nobody has looked yet, not that nothing was found.
    memset(&unchecked, 0, sizeof unchecked);
    for (RendererPlatform platform : {L, W}) {
        for (int backend : {0, 1}) {
            const RendererChoice choice = choose_renderer(backend, unchecked, platform);
            EXPECT_EQ(choice.renderer, A);
            char text[256];
            // Direct3D 12 is known missing on Linux without any look.
            EXPECT_EQ(renderer_fallback_text(choice, unchecked, platform, text, sizeof text),
                      backend == 1 && platform == L);
        }
        // OpenGL is written without waiting for the look, unlike the two backends in the loop
        // above.
        EXPECT_EQ(choose_renderer(2, unchecked, platform).renderer, GL);
    }
}

TEST(RendererChoice, ThePerGameFileCarriesIt) {
    LauncherSettings settings;
    memset(&settings, 0, sizeof settings);
    PatchChoice patches = {};
    char text[8192];
    for (int renderer : {A, GL, VK, D12}) {
        const RunFacts facts = {false, 0, renderer};
        ASSERT_TRUE(format_game_settings(text, sizeof text, settings, patches, facts));
        const std::string game = text;
        // The newlines on both sides make this match a whole line. Without the last one, "Renderer
        // = 1" would also be found inside "Renderer = 12".
        const std::string line = "\nRenderer = " + std::to_string(renderer) + "\n";
        EXPECT_NE(game.find("[EmuCore/GS]\n"), std::string::npos);
        EXPECT_NE(game.find(line), std::string::npos) << renderer;
        // An INI key belongs to the section header above it, so the order matters. A missing line
        // gives npos, which is greater than any position and would pass here; the check before
        // this one catches that.
        EXPECT_GT(game.find(line), game.find("[EmuCore/GS]\n"));
    }
}

// ---- This machine's drivers, for real ----------------------------------------------

// Run as well with VK_ICD_FILENAMES=/nonexistent (no driver at all) and, on
// Windows, with WINEDLLOVERRIDES=d3d12= (no d3d12.dll); see CMakeLists.txt.
bool environment_is(const char* name, const char* value) {
    // An unset variable gives false, and the whole value must be equal: "d3d12=;other=" does not
    // count as "d3d12=".
    const char* set = getenv(name);
    return set && strcmp(set, value) == 0;
}

// The look runs in the child beside this test program, as beside zeltor;
// this process loads no Vulkan loader, driver or d3d12.dll.
TEST(MachineRenderers, TheFirstVulkanDeviceAsTheLoaderReportsIt) {
    const RendererSupport& machine = machine_renderer_support();
    // Without a finished look, a vulkan_found of 0 would say nothing about the drivers, so the
    // test stops here and prints why the look failed.
    ASSERT_EQ(machine.checked, 1) << renderer_look_failure_text(machine.look_failed);
    const VulkanDeviceFacts& device = machine.vulkan;
    if (environment_is("VK_ICD_FILENAMES", "/nonexistent")) {
        EXPECT_EQ(machine.vulkan_found, 0);
        EXPECT_STREQ(device.name, "");
        EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).fallback, RendererFallback::NoVulkanDevice);
        EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).renderer, A);
        return;
    }
    // A substring is enough, so the driver's manifest may lie in any folder.
    if (getenv("VK_ICD_FILENAMES") && strstr(getenv("VK_ICD_FILENAMES"), "fake_vulkan_icd")) {
        // Our own driver's graphics card: Vulkan is written as chosen.
        ASSERT_EQ(machine.vulkan_found, 1);
        EXPECT_STREQ(device.name, "Zeltor Test Graphics Card");
        EXPECT_EQ(device.device_type, 2u);
        EXPECT_EQ(device.vendor_id, kNvidia);
        EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).renderer, VK);
        return;
    }
    // The test machines have Mesa's Vulkan drivers and no graphics card: the
    // only device is llvmpipe, which PCSX2 would not take by itself.
    ASSERT_EQ(machine.vulkan_found, 1) << "no Vulkan device: are libvulkan1 and mesa-vulkan-drivers installed?";
    ASSERT_LT(strlen(device.name), sizeof device.name);
    // std::hex stays in force on the stream, hence std::dec before the driver number, which also
    // leaves std::cout decimal for later output.
    std::cout << "first Vulkan device: " << device.name << " (type " << device.device_type << ", vendor 0x"
              << std::hex << device.vendor_id << ", driver " << std::dec << device.driver_id << ")\n";
    // With a real graphics card the right answer depends on the model, so only a CPU device is
    // held to a fixed result.
    if (device.device_type == kCpu) {
        EXPECT_EQ(std::string(device.name).rfind("llvmpipe", 0), 0u);
        EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).renderer, A);
        EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).fallback, RendererFallback::SoftwareVulkan);
    }
}

TEST(MachineRenderers, Direct3D12AsTheSystemAnswers) {
    const RendererSupport& machine = machine_renderer_support();
    ASSERT_EQ(machine.checked, 1) << renderer_look_failure_text(machine.look_failed);
    const bool available = machine.direct3d12 != 0;
    std::cout << "Direct3D 12 device at feature level 11_0: " << (available ? "yes" : "no") << "\n";
    // In these two settings the answer is known beforehand, as an empty override makes Wine
    // disable the DLL. Elsewhere either answer is accepted, and the last check only requires the
    // choice to follow it.
    if (kRendererPlatform == RendererPlatform::Linux || environment_is("WINEDLLOVERRIDES", "d3d12=")) {
        EXPECT_FALSE(available);
    }
    EXPECT_EQ(choose_renderer(1, machine, kRendererPlatform).renderer, available ? D12 : A);
}

}  // namespace
