#pragma once
// Waiting in a test for something to happen, on every platform the tests run on.

#include <chrono>

#include "host/host.h"

// Polls pred every 50 ms until it holds or timeout_ms have passed by the
// clock: a pred that takes long itself (a screen grab on a loaded machine)
// does not stretch the bound.
template <typename Pred>
bool wait_until(Pred pred, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        host_pause_ms(50);
    }
}
