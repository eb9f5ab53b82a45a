#pragma once
// The answer the graphics look's child process gives on its standard output:
// a small text record of fixed lines, in this order,
//   zeltor-graphics 1
//   vulkan device|none|garbage
//   vendor <decimal>
//   type <decimal>
//   driver <decimal>
//   name <the device's name, UTF-8, no control characters>
//   d3d12 0|1
//   end
// each ended by a line feed, and nothing after. Both sides share this file.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

// Longest answer a reader takes; anything longer is not an answer.
constexpr size_t kGraphicsAnswerCapacity = 1024;

// What the child looked at: the device as the loader gave it (its name
// possibly unterminated) and Direct3D 12.
struct GraphicsFacts {
    bool vulkan_found;
    VulkanDeviceFacts vulkan;
    bool direct3d12;
};

// The record for these facts. A device whose report makes no sense (a name
// without end, empty or not text; an unknown type) is told as garbage.
// Returns the length, 0 when out is too small.
size_t format_graphics_answer(const GraphicsFacts& facts, char* out, size_t cap);

enum class GraphicsAnswerRead {
    Answer,         // support holds what the child saw
    DriverGarbage,  // the child's Vulkan driver reported nonsense
    Malformed,      // not a whole, well-formed record
};
// Reads a record of size bytes (not terminated). support is set only for Answer.
GraphicsAnswerRead read_graphics_answer(const char* text, size_t size, RendererSupport* support);
