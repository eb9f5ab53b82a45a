#pragma once
// Game controllers in the launcher: each controller SDL reports, at start-up
// or plugged in later, is opened and drives Dear ImGui's navigation. A control
// already down when its controller opens (the emulator's exit chord, still
// held on the way back) counts only once released and pressed again.

#include <cstdint>

struct _SDL_GameController;
struct LauncherState;
union SDL_Event;

// The controls the launcher uses, as bits; the D-pad and the left stick give
// the same four directions.
enum PadControl : uint32_t {
    kPadA = 1u << 0,
    kPadB = 1u << 1,
    kPadStart = 1u << 2,
    kPadL1 = 1u << 3,
    kPadR1 = 1u << 4,
    kPadUp = 1u << 5,
    kPadDown = 1u << 6,
    kPadLeft = 1u << 7,
    kPadRight = 1u << 8,
    kPadY = 1u << 9,
};

// Controls that go down this soon after their controller opened, or before
// two frames have taken the controls since, were held before it: some drivers
// tell what is already down only with their first report, a little after
// opening, and the launcher's first frame may take a while.
constexpr uint32_t kPadSettleMs = 250;
constexpr int kPadSettleFrames = 2;

struct PadSlot {
    _SDL_GameController* controller;  // null: slot free
    int32_t id;                       // SDL's joystick instance id
    uint32_t openedAt;                // SDL_GetTicks() at opening
    int settleFrames;                 // frames still to take the controls while settling
    uint32_t down;                    // controls down now
    uint32_t heldOver;                // of those, the ones held since before opening
};

struct LauncherGamepad {
    PadSlot slots[8];
    uint32_t pressed;  // fresh presses since the last frame took the controls
    uint32_t fed;      // the controls handed to the last frame
    bool cancelling;   // B, pressed while there was something to close, still down
};

// Opens and closes controllers, and acts on fresh presses: L1 and R1 show the
// previous and next tab, Start plays while the disc is valid (as Return does).
// Called with every SDL event.
void handle_pad_event(LauncherState& state, const SDL_Event& event);

// Hands the controllers to Dear ImGui for this frame, or to the launcher's
// browser while it is open; before ImGui::NewFrame.
void feed_pad_navigation(LauncherState& state);

// Every control down now counts only once released and pressed again, as
// one held when its controller opened: what the browser opens or closes on
// presses nothing more.
void hold_pad_controls_over(LauncherGamepad* pad);

void close_pads(LauncherGamepad* pad);

// What the player's pad prints on its buttons, for hints: the first open
// controller's kind (SDL_GameControllerType), 0 when none is open.
int pad_kind(const LauncherGamepad& pad);
// The browser's button hints in the words of that kind of pad: PlayStation
// pads name their face buttons by shape, Xbox pads their shoulders LB and RB.
const char* pad_browser_hint(int kind);
