/*
 * Runs the child process at most once, gathers its output in one global record and settles on a
 * result that later calls share. The phase only moves forward: to Running when the child starts,
 * or straight to Settled when it cannot. Each wait reads what has come until the output ends,
 * grows too long or the child's time is up; in all three cases the child is ended first and the
 * result settled after. A wait that merely runs out leaves the phase at Running, so the caller can
 * come back.
 */
#include "runner/graphics_look.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/text.h"
#include "host/host.h"
#include "runner/graphics_answer.h"
#include "runner/pcsx2_data.h"
#include "runner/renderer_check.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { NotStarted, Running, Settled };

// child and started mean something only while the phase is Running; support is the result only
// once it is Settled.
struct Look {
    Phase phase;
    HostOutputProcess child;
    Clock::time_point started;
    char answer[kGraphicsAnswerCapacity + 1];
    size_t size;
    bool overlong;
    RendererSupport support;
};

// The zeros also set the phase: NotStarted is the first enumerator.
Look g_look = {};

void log_look(const RendererSupport& support) {
    char line[kLogMessageCapacity];
    if (support.checked) {
        format_text(line, sizeof line, "Comprobacion grafica: primer dispositivo Vulkan: %s | Direct3D 12: %s",
                    support.vulkan_found ? support.vulkan.name : "ninguno", support.direct3d12 ? "si" : "no");
    } else {
        format_text(line, sizeof line, "Comprobacion grafica sin respuesta: %s",
                    renderer_look_failure_text(support.look_failed));
    }
    log_line(line);
}

// Only records the failure. A child that was started must have been ended by the caller before,
// since nothing touches it once the phase is Settled.
void settle(uint8_t failure) {
    g_look.support = RendererSupport{};
    g_look.support.look_failed = failure;
    g_look.phase = Phase::Settled;
    log_look(g_look.support);
}

// The whole output has come: an answer, or a child that ended without one.
void settle_with_output(uint32_t exit_code) {
    RendererSupport support = {};
    switch (g_look.overlong ? GraphicsAnswerRead::Malformed
                            : read_graphics_answer(g_look.answer, g_look.size, &support)) {
        case GraphicsAnswerRead::Answer:
            // What it said stands, whatever its end: the answer comes last.
            g_look.support = support;
            g_look.phase = Phase::Settled;
            log_look(g_look.support);
            return;
        case GraphicsAnswerRead::DriverGarbage:
            settle(kLookDriverGarbage);
            return;
        case GraphicsAnswerRead::Malformed:
            // With no readable answer the exit code picks the reason: half a record and code 3 is
            // a crash, the same text and code 0 is malformed. Empty output is judged the same way.
            settle(exit_code != 0 ? kLookCrashed : kLookMalformed);
            return;
    }
}

// No child outlives the program, however it ends.
void end_at_exit() { end_machine_renderer_look(); }

}  // namespace

void start_machine_renderer_look() {
    if (g_look.phase != Phase::NotStarted) return;
    char folder[kPathCapacity];
    char program[kPathCapacity];
    if (!host_own_program_folder(folder, sizeof folder) ||
        !join_pcsx2_path(program, sizeof program, folder, kGraphicsCheckProgram) || !host_path_exists(program)) {
        settle(kLookNoProgram);
        return;
    }
    // Two bytes more than a path, for the quotes that hold a path with spaces together.
    char command[kPathCapacity + 2];
    format_text(command, sizeof command, "\"%s\"", program);
    const char* argv[] = {program, nullptr};
    uint32_t error = 0;
    if (!host_start_output_process(command, argv, &g_look.child, &error)) {
        settle(kLookCannotStart);
        return;
    }
    // Registered only once there is a child to end. At exit the handler does nothing unless the
    // phase is still Running.
    static bool registered = false;
    if (!registered) registered = atexit(end_at_exit) == 0;
    // The child's limit counts from here, not from the first wait for it.
    g_look.started = Clock::now();
    g_look.size = 0;
    g_look.overlong = false;
    g_look.phase = Phase::Running;
}

bool machine_renderer_look_settled(int wait_ms) {
    if (g_look.phase == Phase::NotStarted) return false;
    if (g_look.phase == Phase::Settled) return true;
    // Two deadlines apply: this call's own and the child's. Called with 100 ms when the child has
    // run for 4950, it waits some 50 ms and then settles as timed out. A wait_ms of 0 still makes
    // one read without waiting.
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point limit = g_look.started + std::chrono::milliseconds(kGraphicsLookLimitMs);
        // Tested before reading, so output not yet fetched when the limit has passed is not used.
        if (now >= limit) {
            host_end_output_process(&g_look.child, true);
            settle(kLookTimedOut);
            return true;
        }
        const Clock::time_point until = give_up < limit ? give_up : limit;
        // The cast drops fractions of a millisecond. Without the 1 added, the last 0.4 ms would
        // become a wait of 0 and the loop would spin until the deadline.
        const int wait =
            now >= until ? 0 : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        char chunk[512];
        const int n = host_read_process_output(&g_look.child, chunk, sizeof chunk, wait);
        if (n < 0) {
            // Ended already, or about to: reaped either way, never waited on.
            settle_with_output(host_end_output_process(&g_look.child, true));
            return true;
        }
        if (n > 0) {
            // Must come before the copy, which would otherwise run past the array. With 1000 bytes
            // held, 24 more fit and 25 end the look.
            if (g_look.size + static_cast<size_t>(n) > kGraphicsAnswerCapacity) {
                g_look.overlong = true;
                host_end_output_process(&g_look.child, true);
                settle(kLookMalformed);
                return true;
            }
            memcpy(g_look.answer + g_look.size, chunk, static_cast<size_t>(n));
            g_look.size += static_cast<size_t>(n);
            // Goes straight back to reading without looking at give_up: while output keeps coming,
            // only the child's limit ends the call.
            continue;
        }
        if (Clock::now() >= give_up) return false;
    }
}

const RendererSupport& machine_renderer_support() {
    start_machine_renderer_look();
    // Ends because the start above leaves the phase at Running or Settled; at NotStarted the wait
    // would return false at once, forever.
    while (!machine_renderer_look_settled(kGraphicsLookLimitMs)) {
    }
    return g_look.support;
}

// Sets the result itself instead of calling settle, so that the log tells of a stop at closing and
// not of a look without an answer.
void end_machine_renderer_look() {
    if (g_look.phase != Phase::Running) return;
    host_end_output_process(&g_look.child, true);
    g_look.support = RendererSupport{};
    g_look.support.look_failed = kLookTimedOut;
    g_look.phase = Phase::Settled;
    log_line("Comprobacion grafica detenida: el programa se cierra.");
}
