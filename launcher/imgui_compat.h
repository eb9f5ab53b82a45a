#pragma once
// The launcher is written against Dear ImGui 1.91; Debian ships 1.86. Every
// difference between the two that the launcher or its tests meet is settled
// here, from version macros computed once.

#include <cstdint>

#include <imgui.h>

// 1.87 replaced the writable input arrays of ImGuiIO by an event queue.
#define ZELTOR_IMGUI_HAS_INPUT_EVENTS (IMGUI_VERSION_NUM >= 18700)
// 1.89.1 renamed the SDL2 platform backend's files to imgui_impl_sdl2.*.
#define ZELTOR_IMGUI_HAS_SDL2_BACKEND_NAME (IMGUI_VERSION_NUM >= 18910)
// 1.90 gave BeginChild its ImGuiChildFlags; 1.91.1 named the border flag _Borders.
#define ZELTOR_IMGUI_HAS_CHILD_FLAGS (IMGUI_VERSION_NUM >= 19000)
#define ZELTOR_IMGUI_HAS_CHILD_BORDERS_NAME (IMGUI_VERSION_NUM >= 19110)
// 1.91.1 moved the clipboard hooks from ImGuiIO to ImGuiPlatformIO.
#define ZELTOR_IMGUI_HAS_PLATFORM_CLIPBOARD (IMGUI_VERSION_NUM >= 19110)
// 1.91.4 turned ImTextureID from a pointer into a 64-bit integer, and renamed
// the navigation highlight the navigation cursor (its colour slot included).
#define ZELTOR_IMGUI_TEXTURE_ID_IS_INTEGER (IMGUI_VERSION_NUM >= 19140)
#define ZELTOR_IMGUI_HAS_NAV_CURSOR (IMGUI_VERSION_NUM >= 19140)

#if !ZELTOR_IMGUI_HAS_CHILD_FLAGS
// Before 1.90 the third argument of BeginChild is "draw a border": the flag
// values below convert to exactly that.
typedef int ImGuiChildFlags;
enum ImGuiChildFlags_ { ImGuiChildFlags_None = 0, ImGuiChildFlags_Borders = 1 };
#elif !ZELTOR_IMGUI_HAS_CHILD_BORDERS_NAME
constexpr ImGuiChildFlags ImGuiChildFlags_Borders = ImGuiChildFlags_Border;
#endif

// 1.90.9 moved a child window's flattened navigation (the parent's items
// and the child's reached as one set) from its window flags to its child flags.
#define ZELTOR_IMGUI_HAS_CHILD_NAV_FLATTENED (IMGUI_VERSION_NUM >= 19090)
#if ZELTOR_IMGUI_HAS_CHILD_NAV_FLATTENED
constexpr ImGuiChildFlags ZeltorChildFlags_NavFlattened = ImGuiChildFlags_NavFlattened;
constexpr ImGuiWindowFlags ZeltorWindowFlags_NavFlattened = 0;
#else
constexpr ImGuiChildFlags ZeltorChildFlags_NavFlattened = 0;
constexpr ImGuiWindowFlags ZeltorWindowFlags_NavFlattened = ImGuiWindowFlags_NavFlattened;
#endif

// Colour of the frame Dear ImGui draws around the item navigation is on.
#if ZELTOR_IMGUI_HAS_NAV_CURSOR
constexpr ImGuiCol ZeltorCol_NavFrame = ImGuiCol_NavCursor;
#else
constexpr ImGuiCol ZeltorCol_NavFrame = ImGuiCol_NavHighlight;
#endif

// An OpenGL texture name as Dear ImGui's texture id.
inline ImTextureID zeltor_texture_id(unsigned int gl_texture) {
#if ZELTOR_IMGUI_TEXTURE_ID_IS_INTEGER
    return static_cast<ImTextureID>(gl_texture);
#else
    return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(gl_texture));
#endif
}

// Synthetic mouse input, for driving frames without a platform backend.
inline void zeltor_input_mouse_pos(ImGuiIO& io, float x, float y) {
#if ZELTOR_IMGUI_HAS_INPUT_EVENTS
    io.AddMousePosEvent(x, y);
#else
    io.MousePos = ImVec2(x, y);
#endif
}

inline void zeltor_input_mouse_button(ImGuiIO& io, int button, bool down) {
#if ZELTOR_IMGUI_HAS_INPUT_EVENTS
    io.AddMouseButtonEvent(button, down);
#else
    io.MouseDown[button] = down;
#endif
}

// Notches of the mouse wheel, positive away from the player.
inline void zeltor_input_mouse_wheel(ImGuiIO& io, float notches) {
#if ZELTOR_IMGUI_HAS_INPUT_EVENTS
    io.AddMouseWheelEvent(0.0f, notches);
#else
    io.MouseWheel = notches;
#endif
}

// Without a platform backend, keyboard navigation before 1.87 insists on a key
// map; any distinct indices do.
inline void zeltor_input_headless_keys(ImGuiIO& io) {
#if ZELTOR_IMGUI_HAS_INPUT_EVENTS
    (void)io;
#else
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
#endif
}

// Receives what Dear ImGui puts on the clipboard; tests capture the texts a
// frame draws through its logging, which ends by setting the clipboard.
typedef void (*ZeltorTextSink)(void* user, const char* text);

#if ZELTOR_IMGUI_HAS_PLATFORM_CLIPBOARD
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
#else
inline void zeltor_set_clipboard_sink(ZeltorTextSink sink, void* user) {
    ImGuiIO& io = ImGui::GetIO();
    io.SetClipboardTextFn = sink;
    io.ClipboardUserData = user;
}
#endif

// The controller inputs the launcher hands to Dear ImGui's navigation: A
// (Cross) activates, B (Circle) cancels, the four directions move. Given in
// full before every ImGui::NewFrame.
struct ZeltorNavPad {
    bool activate, cancel, up, down, left, right;
};

inline void zeltor_input_nav_pad(ImGuiIO& io, const ZeltorNavPad& pad) {
#if ZELTOR_IMGUI_HAS_INPUT_EVENTS
    // Unchanged states are dropped by the event queue itself.
    io.AddKeyEvent(ImGuiKey_GamepadFaceDown, pad.activate);
    io.AddKeyEvent(ImGuiKey_GamepadFaceRight, pad.cancel);
    io.AddKeyEvent(ImGuiKey_GamepadDpadUp, pad.up);
    io.AddKeyEvent(ImGuiKey_GamepadDpadDown, pad.down);
    io.AddKeyEvent(ImGuiKey_GamepadDpadLeft, pad.left);
    io.AddKeyEvent(ImGuiKey_GamepadDpadRight, pad.right);
#else
    io.NavInputs[ImGuiNavInput_Activate] = pad.activate ? 1.0f : 0.0f;
    io.NavInputs[ImGuiNavInput_Cancel] = pad.cancel ? 1.0f : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadUp] = pad.up ? 1.0f : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadDown] = pad.down ? 1.0f : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadLeft] = pad.left ? 1.0f : 0.0f;
    io.NavInputs[ImGuiNavInput_DpadRight] = pad.right ? 1.0f : 0.0f;
#endif
}

// Moves keyboard and controller focus to the item just drawn, with its frame
// shown (from 1.91.4 a focus set by code leaves the frame hidden otherwise).
inline void zeltor_nav_focus_previous_item() {
    ImGui::SetKeyboardFocusHere(-1);
#if ZELTOR_IMGUI_HAS_NAV_CURSOR
    ImGui::SetNavCursorVisible(true);
#endif
}
