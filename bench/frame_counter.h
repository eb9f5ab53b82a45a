#pragma once
// The counter the preloaded frame counter keeps in a shared file and the
// window benchmark reads: one layout for both sides.

#include <atomic>
#include <cstdint>

struct FrameCounter {
    std::atomic<uint64_t> frames;
    std::atomic<uint64_t> first_frame_ns;  // CLOCK_MONOTONIC
};
