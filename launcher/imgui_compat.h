#pragma once
// What the launcher and its tests add around Dear ImGui: the controller input
// it hands to navigation, a focus move that shows its frame, texture ids and
// the clipboard hook the tests read texts through.

#include <imgui.h>

// The launcher is written against this Dear ImGui (launcher/CMakeLists.txt
// builds exactly that version); an older one lacks the calls used here.
#define ZELTOR_IMGUI_IS_1_92_2B_OR_NEWER (IMGUI_VERSION_NUM >= 19222)
static_assert(ZELTOR_IMGUI_IS_1_92_2B_OR_NEWER, "Dear ImGui 1.92.2b or newer is needed");

// An OpenGL texture name as Dear ImGui's texture reference.
inline ImTextureRef zeltor_texture_ref(unsigned int gl_texture) {
    return ImTextureRef(static_cast<ImTextureID>(gl_texture));
}

// Receives what Dear ImGui puts on the clipboard; tests capture the texts a
// frame draws through its logging, which ends by setting the clipboard.
typedef void (*ZeltorTextSink)(void* user, const char* text);

inline ZeltorTextSink& zeltor_clipboard_sink_slot() {
    static ZeltorTextSink sink = nullptr;
    return sink;
}

inline void zeltor_set_clipboard_sink(ZeltorTextSink sink, void* user) {
    zeltor_clipboard_sink_slot() = sink;
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    platform.Platform_ClipboardUserData = user;
    platform.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
        zeltor_clipboard_sink_slot()(ImGui::GetPlatformIO().Platform_ClipboardUserData, text);
    };
}

// The controller inputs the launcher hands to Dear ImGui's navigation: A
// (Cross) activates, B (Circle) cancels, the four directions move. Given in
// full before every ImGui::NewFrame.
struct ZeltorNavPad {
    bool activate, cancel, up, down, left, right;
};

inline void zeltor_input_nav_pad(ImGuiIO& io, const ZeltorNavPad& pad) {
    // Unchanged states are dropped by the event queue itself.
    io.AddKeyEvent(ImGuiKey_GamepadFaceDown, pad.activate);
    io.AddKeyEvent(ImGuiKey_GamepadFaceRight, pad.cancel);
    io.AddKeyEvent(ImGuiKey_GamepadDpadUp, pad.up);
    io.AddKeyEvent(ImGuiKey_GamepadDpadDown, pad.down);
    io.AddKeyEvent(ImGuiKey_GamepadDpadLeft, pad.left);
    io.AddKeyEvent(ImGuiKey_GamepadDpadRight, pad.right);
}

// Moves keyboard and controller focus to the item just drawn, with its frame
// shown (a focus set by code leaves the frame hidden otherwise).
inline void zeltor_nav_focus_previous_item() {
    ImGui::SetKeyboardFocusHere(-1);
    ImGui::SetNavCursorVisible(true);
}
