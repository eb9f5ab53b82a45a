#pragma once
// The look at this machine's graphics (the first Vulkan device, Direct3D 12),
// made once per process by a child process, zeltor-graphics-check, found
// beside our own program file. A faulty driver can crash or hang only that
// child; ours never loads one. The answer, or why there is none, is logged.

#include "common/records.h"

// The child's file name on this platform (one table file per platform).
extern const char* const kGraphicsCheckProgram;

// How long the child may take before it counts as hung and is ended.
constexpr int kGraphicsLookLimitMs = 5000;

// Starts the child unless it was started before in this process.
void start_machine_renderer_look();

// Waits at most wait_ms for the child. True once the look has settled, with
// an answer or with a reason why it has none (an unstarted look settles at
// once as not looked at).
bool machine_renderer_look_settled(int wait_ms);

// The look's result: starts the child if need be and waits for it, at most
// until its limit. checked 0 with look_failed set when it gave no answer.
const RendererSupport& machine_renderer_support();

// Ends a child that is still running and reaps it (the launcher quits).
// The look then settles as timed out; it is never made again.
void end_machine_renderer_look();
