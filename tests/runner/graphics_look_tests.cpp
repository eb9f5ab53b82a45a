// The graphics look: its child's answer as a record, the reader on records
// that are not answers, the child itself, and the look settling on a child
// that crashes, hangs or is told nonsense by its driver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "runner/graphics_answer.h"
#include "runner/graphics_look.h"
#include "runner/pcsx2_data.h"
#include "runner/renderer_check.h"

namespace {

// A device record in the one field order the reader accepts. Several malformed cases further down
// are cut or spliced from this text, so a change to its length or lines moves their cut points
// too.
const char kGood[] =
    "zeltor-graphics 1\nvulkan device\nvendor 4318\ntype 2\ndriver 4\nname NVIDIA GeForce RTX 3060\nd3d12 1\nend\n";

// Hands the length over separately, so a NUL inside the text reaches the reader instead of ending
// the record early.
GraphicsAnswerRead read(const std::string& text, RendererSupport* support) {
    return read_graphics_answer(text.data(), text.size(), support);
}

TEST(GraphicsAnswer, AWholeRecordGivesTheMachine) {
    RendererSupport support;
    // Filled with a pattern rather than zeros: a field that must read 0 afterwards, such as
    // look_failed, passes only if the reader wrote it.
    memset(&support, 0x5a, sizeof support);
    ASSERT_EQ(read(kGood, &support), GraphicsAnswerRead::Answer);
    EXPECT_EQ(support.checked, 1);
    EXPECT_EQ(support.look_failed, 0);
    EXPECT_EQ(support.vulkan_found, 1);
    EXPECT_EQ(support.direct3d12, 1);
    EXPECT_STREQ(support.vulkan.name, "NVIDIA GeForce RTX 3060");
    EXPECT_EQ(support.vulkan.vendor_id, 4318u);
    EXPECT_EQ(support.vulkan.device_type, 2u);
    EXPECT_EQ(support.vulkan.driver_id, 4u);

    // Read into the same struct as the device before it, so vulkan_found has to fall from 1 to 0
    // and the old name has to be cleared.
    const std::string none = "zeltor-graphics 1\nvulkan none\nvendor 0\ntype 0\ndriver 0\nname\nd3d12 0\nend\n";
    ASSERT_EQ(read(none, &support), GraphicsAnswerRead::Answer);
    EXPECT_EQ(support.checked, 1);
    EXPECT_EQ(support.vulkan_found, 0);
    EXPECT_STREQ(support.vulkan.name, "");

    // Well formed, yet not an Answer: the state "garbage" is how the child reports that the driver
    // itself answered nonsense, which the reader keeps apart from a Malformed record.
    const std::string garbage = "zeltor-graphics 1\nvulkan garbage\nvendor 0\ntype 0\ndriver 0\nname\nd3d12 0\nend\n";
    EXPECT_EQ(read(garbage, &support), GraphicsAnswerRead::DriverGarbage);
}

TEST(GraphicsAnswer, WhatIsNotAWholeRecordIsNoAnswer) {
    // Base for the cases that damage a valid record. substr(0, 40) ends after "vendor 4", since
    // the first two lines take 18 and 14 bytes and leave 8 for the third. substr(17) drops
    // "zeltor-graphics 1" but keeps its line feed, so only the version number changes.
    const std::string good = kGood;
    // 255 bytes is the longest name accepted. The table adds one more "x" to go over the limit,
    // and the end of the test uses the 255 as they are.
    const std::string name_255(255, 'x');
    const struct {
        const char* what;
        // A std::string and not a char pointer, because some cases hold NUL bytes and are built
        // with an explicit length.
        std::string text;
    } cases[] = {
        {"no answer", ""},
        {"cut after the header", "zeltor-graphics 1\n"},
        {"cut inside a line", good.substr(0, 40)},
        {"cut before end", good.substr(0, good.find("end\n"))},
        {"unterminated", good.substr(0, good.size() - 1)},
        {"overlong", good + std::string(kGraphicsAnswerCapacity, 'x')},
        {"a line after end", good + "vulkan device\n"},
        {"a blank line after end", good + "\n"},
        {"an extra field", std::string(kGood).replace(good.find("d3d12"), 0, "opengl 1\n")},
        {"fields out of order", "zeltor-graphics 1\nvendor 4318\nvulkan device\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"another version", "zeltor-graphics 2" + good.substr(17)},
        {"carriage returns", "zeltor-graphics 1\r\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"an unknown state", "zeltor-graphics 1\nvulkan maybe\nvendor 1\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"a negative number", "zeltor-graphics 1\nvulkan device\nvendor -1\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"a number too big", "zeltor-graphics 1\nvulkan device\nvendor 4294967296\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"a number with a tail", "zeltor-graphics 1\nvulkan device\nvendor 12ab\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"no number", "zeltor-graphics 1\nvulkan device\nvendor\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"a type beyond the CPU", "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 5\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"a device without a name", "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname\nd3d12 1\nend\n"},
        {"a name too long", "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname " + name_255 + "x\nd3d12 1\nend\n"},
        {"a control character in the name", "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname A\tB\nd3d12 1\nend\n"},
        {"a name that is not UTF-8", "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname \xff\xfe\nd3d12 1\nend\n"},
        {"a NUL in the name", std::string("zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname A\0B\nd3d12 1\nend\n", 77)},
        {"Direct3D 12 neither yes nor no", "zeltor-graphics 1\nvulkan none\nvendor 0\ntype 0\ndriver 0\nname\nd3d12 2\nend\n"},
        {"no device with a name", "zeltor-graphics 1\nvulkan none\nvendor 0\ntype 0\ndriver 0\nname X\nd3d12 0\nend\n"},
        {"no device with a vendor", "zeltor-graphics 1\nvulkan none\nvendor 5\ntype 0\ndriver 0\nname\nd3d12 0\nend\n"},
        {"a blank before a value", "zeltor-graphics 1\nvulkan device\nvendor  1\ntype 2\ndriver 4\nname X\nd3d12 1\nend\n"},
        {"garbage bytes", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10)},
    };
    for (const auto& c : cases) {
        RendererSupport support;
        // Filled afresh for each case, so the check on checked below shows that a refused record
        // leaves the caller's struct as it was, with no half-read fields.
        memset(&support, 0x5a, sizeof support);
        EXPECT_EQ(read(c.text, &support), GraphicsAnswerRead::Malformed) << c.what;
        EXPECT_EQ(support.checked, 0x5a) << c.what << ": untouched";
    }
    // The longest name that fits is still an answer.
    RendererSupport support;
    const std::string longest =
        "zeltor-graphics 1\nvulkan device\nvendor 1\ntype 2\ndriver 4\nname " + name_255 + "\nd3d12 1\nend\n";
    EXPECT_EQ(read(longest, &support), GraphicsAnswerRead::Answer);
    // All 255 bytes arrive, none cut off, and the terminator is in place although the struct was
    // not initialised before the read.
    EXPECT_EQ(strlen(support.vulkan.name), 255u);
}

TEST(GraphicsAnswer, TheChildsRecordReadsBackAndNonsenseIsToldAsGarbage) {
    GraphicsFacts facts = {};
    facts.vulkan_found = true;
    // The last two bytes are one UTF-8 letter, so the round trip also covers a name that goes
    // beyond ASCII.
    strcpy(facts.vulkan.name, "AMD Radeon RX 6600 (RADV NAVI23) \xc3\xa9");
    facts.vulkan.vendor_id = 0x1002;
    facts.vulkan.device_type = 2;
    facts.vulkan.driver_id = 3;
    facts.direct3d12 = true;
    char text[kGraphicsAnswerCapacity];
    size_t size = format_graphics_answer(facts, text, sizeof text);
    // The text is passed on by this size and not by a terminator; the reader gets exactly the
    // bytes the formatter counted.
    ASSERT_GT(size, 0u);
    RendererSupport support = {};
    ASSERT_EQ(read_graphics_answer(text, size, &support), GraphicsAnswerRead::Answer);
    EXPECT_STREQ(support.vulkan.name, facts.vulkan.name);
    EXPECT_EQ(support.vulkan.vendor_id, 0x1002u);
    EXPECT_EQ(support.vulkan.driver_id, 3u);
    EXPECT_EQ(support.direct3d12, 1);

    // Facts with nothing found must still format to a full record. The struct read into still
    // holds the device from above, so vulkan_found has to be reset by the reader.
    facts = GraphicsFacts{};
    size = format_graphics_answer(facts, text, sizeof text);
    ASSERT_EQ(read_graphics_answer(text, size, &support), GraphicsAnswerRead::Answer);
    EXPECT_EQ(support.vulkan_found, 0);

    // What a faulty driver may report.
    const struct {
        const char* what;
        // Changes one thing in an otherwise valid device. The name without end fills the whole
        // array and leaves no NUL, so the formatter must stop at the array's size; the one with a
        // line feed would otherwise add a line of its own to the record.
        void (*spoil)(VulkanDeviceFacts*);
    } nonsense[] = {
        {"a name without end", [](VulkanDeviceFacts* d) { memset(d->name, 'A', sizeof d->name); }},
        {"an empty name", [](VulkanDeviceFacts* d) { d->name[0] = '\0'; }},
        {"a line feed in the name", [](VulkanDeviceFacts* d) { strcpy(d->name, "GPU\nvulkan none"); }},
        {"a name that is not UTF-8", [](VulkanDeviceFacts* d) { strcpy(d->name, "GPU \xc3"); }},
        {"an unknown device type", [](VulkanDeviceFacts* d) { d->device_type = 77; }},
    };
    for (const auto& n : nonsense) {
        // Starts again from a valid device named "GPU" of type 2, so that each case is refused for
        // its own fault and not for what the previous one left behind.
        facts = GraphicsFacts{};
        facts.vulkan_found = true;
        strcpy(facts.vulkan.name, "GPU");
        facts.vulkan.device_type = 2;
        n.spoil(&facts.vulkan);
        size = format_graphics_answer(facts, text, sizeof text);
        ASSERT_GT(size, 0u) << n.what;
        // Nonsense facts still give a record that can be read, so the launcher can tell a driver
        // that answers nonsense from a child whose output is broken.
        EXPECT_EQ(read_graphics_answer(text, size, &support), GraphicsAnswerRead::DriverGarbage) << n.what;
    }
}

// Every fallback line a failed look gives names why, and PCSX2's own choice.
TEST(GraphicsAnswer, AFailedLookSaysWhyInTheWarningLine) {
    // Walks the failure codes as a contiguous range. A code added after kLookDriverGarbage is not
    // covered until this bound moves.
    for (uint8_t failure = kLookNoProgram; failure <= kLookDriverGarbage; ++failure) {
        RendererSupport support = {};
        support.look_failed = failure;
        // Both platforms are tried wherever the test runs, since the platform is a plain argument
        // here.
        for (RendererPlatform platform : {RendererPlatform::Linux, RendererPlatform::Windows}) {
            const RendererChoice choice = choose_renderer(0, support, platform);
            EXPECT_EQ(choice.renderer, kRendererAutomatic);
            EXPECT_EQ(choice.fallback, RendererFallback::NotChecked);
            char text[kLogMessageCapacity];
            // The cast prints the code as a number; a uint8_t would go to the stream as a
            // character.
            ASSERT_TRUE(renderer_fallback_text(choice, support, platform, text, sizeof text)) << int(failure);
            EXPECT_NE(strstr(text, renderer_look_failure_text(failure)), nullptr) << text;
            EXPECT_NE(strstr(text, "su elección automática"), nullptr) << text;
        }
    }
    // Still looking: nothing to say yet.
    RendererSupport looking = {};
    // With checked and look_failed both 0 the choice has no failure to explain, so the function
    // returns false instead of giving a line.
    char text[kLogMessageCapacity];
    EXPECT_FALSE(renderer_fallback_text(choose_renderer(0, looking, RendererPlatform::Linux), looking,
                                        RendererPlatform::Linux, text, sizeof text));
}

bool environment_is(const char* name, const char* value) {
    const char* set = getenv(name);
    return set && strcmp(set, value) == 0;
}

// The child as the launcher starts it, read to its end. With our own driver
// (or none) it leaks nothing and ends with 0, under LeakSanitizer too.
TEST(GraphicsLookChild, AnswersOnceAndEnds) {
    char folder[kPathCapacity];
    char program[kPathCapacity];
    ASSERT_TRUE(host_own_program_folder(folder, sizeof folder));
    // The child is looked for in the folder of the test program itself, so both have to be built
    // into the same place.
    ASSERT_TRUE(join_pcsx2_path(program, sizeof program, folder, kGraphicsCheckProgram));
    // The quotes keep a path with blanks together as one word of the command line; argv names the
    // same program unquoted and ends with a null pointer.
    const std::string command = "\"" + std::string(program) + "\"";
    const char* argv[] = {program, nullptr};
    HostOutputProcess child = {};
    uint32_t error = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_start_output_process(command.c_str(), argv, &child, &error)) << program << ": " << error;
    std::string answer;
    for (;;) {
        char chunk[256];
        // The answer may come in pieces, so chunks are joined until a negative result ends the
        // loop. A result of 0 fails the test as a timeout; the 30 s apply to each read, not to the
        // whole answer.
        const int n = host_read_process_output(&child, chunk, sizeof chunk, 30000);
        if (n < 0) break;
        ASSERT_GT(n, 0) << "no answer within 30 s";
        answer.append(chunk, static_cast<size_t>(n));
    }
    const uint32_t code = host_end_output_process(&child, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "child's wall time: " << seconds * 1000.0 << " ms, exit code " << code << "\n" << answer;
    RendererSupport support = {};
    // Holds for whatever driver the machine has, even none: finding no device is an answer as
    // well.
    EXPECT_EQ(read_graphics_answer(answer.data(), answer.size(), &support), GraphicsAnswerRead::Answer) << answer;
    const char* icd = getenv("VK_ICD_FILENAMES");
    // The exit code and the device are checked only where the environment fixes the driver: the
    // fake one must be found, and the nonexistent path must give none. With any other driver both
    // are left open.
    if (icd && (strstr(icd, "fake_vulkan_icd") || strcmp(icd, "/nonexistent") == 0)) {
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(support.vulkan_found, strstr(icd, "fake_vulkan_icd") ? 1 : 0);
    }
}

// Run by CTest once per faulty driver (ZELTOR_FAKE_VULKAN), each in a process
// of its own since the look runs once per process; ZELTOR_EXPECT_LOOK names
// the failure expected.
TEST(GraphicsLookFaults, TheLookSettlesWithoutAnAnswerAndSaysWhy) {
    const char* expected = getenv("ZELTOR_EXPECT_LOOK");
    // A plain run of the test program has no faulty driver set up, so the test skips there instead
    // of failing.
    if (!expected) GTEST_SKIP() << "run by CTest with a faulty driver";
    const struct {
        const char* name;
        uint8_t failure;
    } failures[] = {{"crashed", kLookCrashed}, {"timed_out", kLookTimedOut}, {"garbage", kLookDriverGarbage}};
    // 0 stands for a name not in the table, so a misspelt ZELTOR_EXPECT_LOOK stops the test below
    // instead of matching a look that did not fail.
    uint8_t failure = 0;
    for (const auto& f : failures)
        if (strcmp(f.name, expected) == 0) failure = f.failure;
    ASSERT_NE(failure, 0) << expected;

    const auto start = std::chrono::steady_clock::now();
    start_machine_renderer_look();
    // The clock runs across both calls, because the wait for a hung child may fall in either of
    // them.
    const RendererSupport& machine = machine_renderer_support();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A failed look leaves checked at 0 and puts the reason in look_failed, the same state the
    // warning-line test above builds by hand.
    EXPECT_EQ(machine.checked, 0);
    EXPECT_EQ(machine.look_failed, failure) << renderer_look_failure_text(machine.look_failed);
    EXPECT_EQ(choose_renderer(0, machine, kRendererPlatform).renderer, kRendererAutomatic);
    if (failure == kLookTimedOut) {
        // The look must use up its limit but end soon after. A limit of 2000 ms, for example,
        // would allow from 1.9 s to just under 7 s: 0.1 s for clock differences, 5 s for a loaded
        // machine.
        EXPECT_GE(seconds, kGraphicsLookLimitMs / 1000.0 - 0.1);
        EXPECT_LT(seconds, kGraphicsLookLimitMs / 1000.0 + 5.0);
    }
    // Once per process: asked again, the same answer, well short of the
    // limit a second look at a hung driver would take.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(machine_renderer_support().look_failed, failure);
    // Half the limit is a bound that a stored answer meets easily and a second full wait cannot.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(),
              kGraphicsLookLimitMs / 1000.0 / 2);
    (void)environment_is;
}

}  // namespace
