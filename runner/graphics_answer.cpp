/*
 * Turns what was found out about the graphics into a short text record, and such a record back
 * into a RendererSupport. The writer tests a device's name and type before it lets them into the
 * record, and the reader tests both again, since it takes the text on no one's word. Reading moves
 * one cursor through the lines in their fixed order and gives up at the first that does not fit.
 * Whether the values agree with the state line is judged only once the whole record is in, and the
 * caller's result is written last.
 */
#include "runner/graphics_answer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHeader = "zeltor-graphics 1";
constexpr uint32_t kLastDeviceType = 4;  // VK_PHYSICAL_DEVICE_TYPE_CPU

// Printable UTF-8 without control characters: what a log line and the Play
// tab can show, and what a line of the record can carry.
bool is_clean_text(const char* text, size_t size) {
    // Read as unsigned, since a signed char would make every byte from 0x80 up negative and fail
    // the ranges below.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        size_t follow;
        if (c < 0x20 || c == 0x7f) return false;
        // The lead byte says how many bytes follow. Lone continuation bytes (0x80 to 0xbf), 0xc0,
        // 0xc1 and all above 0xf4 start no character and are refused. For c3 a9, follow is 1 and i
        // moves on by 2.
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            follow = 1;
        else if (c >= 0xe0 && c <= 0xef)
            follow = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            follow = 3;
        else
            return false;
        // Keeps the loop below inside the text: a lone c3 at the end has follow 1 with 0 bytes
        // left. i < size, so the subtraction cannot wrap.
        if (follow > size - i - 1) return false;
        for (size_t k = 1; k <= follow; ++k)
            if ((p[i + k] & 0xc0) != 0x80) return false;
        i += follow + 1;
    }
    return true;
}

bool usable_device(const VulkanDeviceFacts& device) {
    // The search is bounded by the array, where strlen could run past a name without a terminator.
    const void* end = memchr(device.name, '\0', sizeof device.name);
    if (!end) return false;
    const size_t length = static_cast<size_t>(static_cast<const char*>(end) - device.name);
    return length > 0 && is_clean_text(device.name, length) && device.device_type <= kLastDeviceType;
}

// One line "key value\n" at *at; value runs to the line feed.
bool take_line(const char** at, const char* end, const char* key, const char** value, size_t* length) {
    const size_t key_length = strlen(key);
    const char* line = *at;
    const char* feed = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
    if (!feed) return false;
    const size_t line_length = static_cast<size_t>(feed - line);
    // The length is compared first, so that memcmp stays within this line.
    if (line_length < key_length || memcmp(line, key, key_length) != 0) return false;
    if (line_length == key_length) {
        *value = feed;
        *length = 0;
    } else {
        // Without this test a longer word that begins with the key would pass for it. "name " and
        // "name" both give an empty value; the writer produces the first when there is no device.
        if (line[key_length] != ' ') return false;
        *value = line + key_length + 1;
        *length = line_length - key_length - 1;
    }
    *at = feed + 1;
    return true;
}

// The cursor may already stand behind the line when the number is refused, so a caller must give
// up then and not try the line again.
bool take_number(const char** at, const char* end, const char* key, uint32_t* number) {
    const char* value;
    size_t length;
    // Ten digits are enough for 4294967295, the largest value, and keep total far from overflowing
    // its 64 bits; 9999999999 gets this far and is refused after the loop.
    if (!take_line(at, end, key, &value, &length) || length == 0 || length > 10) return false;
    uint64_t total = 0;
    for (size_t i = 0; i < length; ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
        total = total * 10 + static_cast<uint64_t>(value[i] - '0');
    }
    if (total > 0xffffffffull) return false;
    *number = static_cast<uint32_t>(total);
    return true;
}

bool equals(const char* value, size_t length, const char* word) {
    return length == strlen(word) && memcmp(value, word, length) == 0;
}

}  // namespace

size_t format_graphics_answer(const GraphicsFacts& facts, char* out, size_t cap) {
    const char* state = "none";
    // Stays all zeros unless the device is usable, which is what the reader demands of the states
    // "none" and "garbage".
    VulkanDeviceFacts device = {};
    if (facts.vulkan_found) {
        if (usable_device(facts.vulkan)) {
            state = "device";
            device = facts.vulkan;
        } else {
            state = "garbage";
        }
    }
    // %s needs a terminated name: device is either zeros or has passed usable_device.
    const int n = snprintf(out, cap, "%s\nvulkan %s\nvendor %u\ntype %u\ndriver %u\nname %s\nd3d12 %d\nend\n",
                           kHeader, state, static_cast<unsigned>(device.vendor_id),
                           static_cast<unsigned>(device.device_type), static_cast<unsigned>(device.driver_id),
                           device.name, facts.direct3d12 ? 1 : 0);
    // snprintf returns the length it needed. At n == cap the last character has already given way
    // to the terminator, so that counts as too small too.
    if (n < 0 || static_cast<size_t>(n) >= cap) return 0;
    return static_cast<size_t>(n);
}

GraphicsAnswerRead read_graphics_answer(const char* text, size_t size, RendererSupport* support) {
    if (!text || size == 0 || size > kGraphicsAnswerCapacity) return GraphicsAnswerRead::Malformed;
    const char* at = text;
    const char* end = text + size;
    const char* value;
    size_t length;
    const char* state;
    size_t state_length;
    VulkanDeviceFacts device = {};
    uint32_t direct3d12 = 0;
    if (!take_line(&at, end, kHeader, &value, &length) || length != 0) return GraphicsAnswerRead::Malformed;
    // Only remembered here and judged after the "end" line, so that a record cut short is
    // Malformed even if it says "garbage".
    if (!take_line(&at, end, "vulkan", &state, &state_length)) return GraphicsAnswerRead::Malformed;
    if (!take_number(&at, end, "vendor", &device.vendor_id) || !take_number(&at, end, "type", &device.device_type) ||
        !take_number(&at, end, "driver", &device.driver_id))
        return GraphicsAnswerRead::Malformed;
    // A name as long as the array is refused, which leaves at least one zero byte of device behind
    // the copied text as its terminator.
    if (!take_line(&at, end, "name", &value, &length) || length >= sizeof device.name ||
        !is_clean_text(value, length))
        return GraphicsAnswerRead::Malformed;
    memcpy(device.name, value, length);
    if (!take_number(&at, end, "d3d12", &direct3d12) || direct3d12 > 1) return GraphicsAnswerRead::Malformed;
    if (!take_line(&at, end, "end", &value, &length) || length != 0 || at != end) return GraphicsAnswerRead::Malformed;

    const bool found = equals(state, state_length, "device");
    if (found) {
        if (device.name[0] == '\0') return GraphicsAnswerRead::Malformed;
        if (device.device_type > kLastDeviceType) return GraphicsAnswerRead::Malformed;
    } else if (equals(state, state_length, "none") || equals(state, state_length, "garbage")) {
        // Nothing but zeros goes with no device.
        if (device.name[0] || device.vendor_id || device.device_type || device.driver_id)
            return GraphicsAnswerRead::Malformed;
        // Only two words get here, and their lengths, 4 and 7, tell them apart.
        if (state_length == strlen("garbage")) return GraphicsAnswerRead::DriverGarbage;
    } else {
        return GraphicsAnswerRead::Malformed;
    }
    RendererSupport answer = {};
    answer.checked = 1;
    answer.vulkan_found = found ? 1 : 0;
    answer.direct3d12 = static_cast<uint8_t>(direct3d12);
    answer.vulkan = device;
    *support = answer;
    return GraphicsAnswerRead::Answer;
}
