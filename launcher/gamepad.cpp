// Game controllers: SDL's game controller API, turned into the launcher's
// few controls and then into Dear ImGui's navigation.

#include "launcher/gamepad.h"

#include <SDL.h>

#include <cstring>

#include "launcher/browser.h"
#include "launcher/launcher_state.h"

namespace {

// The left stick counts as a direction past half way, and lets go of it
// only below a third, so a stick resting near the threshold does not flicker.
constexpr int kStickPress = 16384;
constexpr int kStickRelease = 10923;

struct ButtonControl {
    SDL_GameControllerButton button;
    uint32_t control;
};

const ButtonControl kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadL1},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadR1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
};

uint32_t control_of_button(int button) {
    for (const ButtonControl& b : kButtons)
        if (b.button == button) return b.control;
    return 0;
}

// What is down on a controller as SDL knows it now.
uint32_t controls_down(SDL_GameController* controller) {
    uint32_t down = 0;
    for (const ButtonControl& b : kButtons)
        if (SDL_GameControllerGetButton(controller, b.button) != 0) down |= b.control;
    const int x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    if (x <= -kStickPress) down |= kPadLeft;
    if (x >= kStickPress) down |= kPadRight;
    if (y <= -kStickPress) down |= kPadUp;
    if (y >= kStickPress) down |= kPadDown;
    return down;
}

PadSlot* find_slot(LauncherGamepad* pad, int32_t id) {
    for (PadSlot& slot : pad->slots)
        if (slot.controller != nullptr && slot.id == id) return &slot;
    return nullptr;
}

void open_pad(LauncherGamepad* pad, int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) return;
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    PadSlot* free_slot = nullptr;
    for (PadSlot& slot : pad->slots)
        if (slot.controller == nullptr && free_slot == nullptr) free_slot = &slot;
    // Opening an open controller again only adds a reference to it.
    if (find_slot(pad, id) != nullptr || free_slot == nullptr) {
        SDL_GameControllerClose(controller);
        return;
    }
    free_slot->controller = controller;
    free_slot->id = id;
    free_slot->openedAt = SDL_GetTicks();
    free_slot->settleFrames = kPadSettleFrames;
    free_slot->down = controls_down(controller);
    free_slot->heldOver = free_slot->down;
}

void close_slot(PadSlot* slot) {
    SDL_GameControllerClose(slot->controller);
    memset(slot, 0, sizeof *slot);
}

// Records control going down or up at time when; returns it if that was a
// fresh press.
uint32_t set_control(LauncherGamepad* pad, PadSlot* slot, uint32_t control, bool down,
                     uint32_t when) {
    if (!down) {
        slot->down &= ~control;
        slot->heldOver &= ~control;
        return 0;
    }
    if ((slot->down & control) != 0) return 0;
    slot->down |= control;
    if (slot->settleFrames > 0 ||
        static_cast<int32_t>(when - slot->openedAt) < static_cast<int32_t>(kPadSettleMs)) {
        slot->heldOver |= control;
        return 0;
    }
    pad->pressed |= control;
    return control;
}

uint32_t set_stick(LauncherGamepad* pad, PadSlot* slot, int value, uint32_t negative,
                   uint32_t positive, uint32_t when) {
    uint32_t fresh = 0;
    if (value <= -kStickPress)
        fresh |= set_control(pad, slot, negative, true, when);
    else if (value > -kStickRelease)
        set_control(pad, slot, negative, false, when);
    if (value >= kStickPress)
        fresh |= set_control(pad, slot, positive, true, when);
    else if (value < kStickRelease)
        set_control(pad, slot, positive, false, when);
    return fresh;
}

// Applies one SDL event to the controllers; returns the controls freshly
// pressed by it.
uint32_t pad_event(LauncherGamepad* pad, const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            open_pad(pad, event.cdevice.which);
            return 0;
        case SDL_CONTROLLERDEVICEREMOVED: {
            PadSlot* slot = find_slot(pad, event.cdevice.which);
            if (slot != nullptr) close_slot(slot);
            return 0;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadSlot* slot = find_slot(pad, event.cbutton.which);
            const uint32_t control = control_of_button(event.cbutton.button);
            if (slot == nullptr || control == 0) return 0;
            return set_control(pad, slot, control, event.cbutton.state == SDL_PRESSED,
                               event.cbutton.timestamp);
        }
        case SDL_CONTROLLERAXISMOTION: {
            PadSlot* slot = find_slot(pad, event.caxis.which);
            if (slot == nullptr) return 0;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                return set_stick(pad, slot, event.caxis.value, kPadLeft, kPadRight,
                                 event.caxis.timestamp);
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                return set_stick(pad, slot, event.caxis.value, kPadUp, kPadDown,
                                 event.caxis.timestamp);
            return 0;
        }
        default:
            return 0;
    }
}

bool list_open() {
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// A list is open, or a slider or text field is being edited: what B closes.
bool something_to_close() {
    return list_open() || ImGui::IsAnyItemActive();
}

}  // namespace

void handle_pad_event(LauncherState& state, const SDL_Event& event) {
    const uint32_t fresh = pad_event(&state.pad, event);
    // The browser pages with the shoulders and chooses with Start itself.
    if (browser_is_open(state)) return;
    // The shoulders page through the tabs, but not away from an open list.
    if ((fresh & (kPadL1 | kPadR1)) != 0 && !list_open()) {
        state.currentTab = (state.currentTab + ((fresh & kPadL1) != 0 ? 4 : 1)) % 5;
        state.focusCurrentTab = true;
    }
    if ((fresh & kPadStart) != 0 && state.disc.valid) {
        state.running = false;
        state.result = 0;
    }
}

void feed_pad_navigation(LauncherState& state) {
    LauncherGamepad& pad = state.pad;
    bool connected = false;
    // A press and release between two frames still counts for one frame.
    uint32_t controls = pad.pressed;
    for (PadSlot& slot : pad.slots) {
        if (slot.controller == nullptr) continue;
        connected = true;
        controls |= slot.down & ~slot.heldOver;
        if (slot.settleFrames > 0) --slot.settleFrames;
    }
    pad.pressed = 0;

    ImGuiIO& io = ImGui::GetIO();
    if (connected)
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    else
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;

    // B only closes. Passed on, Dear ImGui would also take the focus out of
    // the panel or off every item when there is nothing to close.
    if ((controls & kPadB) == 0)
        pad.cancelling = false;
    else if ((pad.fed & kPadB) == 0)
        pad.cancelling = something_to_close();
    pad.fed = controls;

    ZeltorNavPad nav{};
    if (browser_is_open(state)) {
        browser_take_pad(state, controls);
        zeltor_input_nav_pad(io, nav);
        return;
    }
    nav.activate = (controls & kPadA) != 0;
    nav.cancel = pad.cancelling;
    nav.up = (controls & kPadUp) != 0;
    nav.down = (controls & kPadDown) != 0;
    nav.left = (controls & kPadLeft) != 0;
    nav.right = (controls & kPadRight) != 0;
    zeltor_input_nav_pad(io, nav);
}

void hold_pad_controls_over(LauncherGamepad* pad) {
    for (PadSlot& slot : pad->slots)
        if (slot.controller != nullptr) slot.heldOver |= slot.down;
    pad->pressed = 0;
}

void close_pads(LauncherGamepad* pad) {
    for (PadSlot& slot : pad->slots)
        if (slot.controller != nullptr) close_slot(&slot);
    memset(pad, 0, sizeof *pad);
}

int pad_kind(const LauncherGamepad& pad) {
    for (const PadSlot& slot : pad.slots)
        if (slot.controller != nullptr) return static_cast<int>(SDL_GameControllerGetType(slot.controller));
    return 0;
}

const char* pad_browser_hint(int kind) {
    switch (kind) {
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5:
            return "Cruz Elegir · Círculo Atrás · Triángulo Todos los archivos · L1/R1 Página";
        case SDL_CONTROLLER_TYPE_XBOX360:
        case SDL_CONTROLLER_TYPE_XBOXONE:
            return "A Elegir · B Atrás · Y Todos los archivos · LB/RB Página";
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
            // SDL names a Nintendo pad's buttons by their labels.
            return "A Elegir · B Atrás · Y Todos los archivos · L/R Página";
        default:
            // The Steam Deck's own controls, and pads SDL cannot tell.
            return "A Elegir · B Atrás · Y Todos los archivos · L1/R1 Página";
    }
}
