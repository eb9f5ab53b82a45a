#pragma once
// The SDL2 platform backend and the OpenGL3 renderer backend, whatever their
// header names in the Dear ImGui at hand.

#include "launcher/imgui_compat.h"

#if ZELTOR_IMGUI_HAS_SDL2_BACKEND_NAME
#include <imgui_impl_sdl2.h>
#else
#include <imgui_impl_sdl.h>
#endif
#include <imgui_impl_opengl3.h>

// 1.91.8's SDL backend can be told to use no controller at all: an empty
// manual list.
#define ZELTOR_IMGUI_BACKEND_HAS_EMPTY_GAMEPAD_LIST (IMGUI_VERSION_NUM >= 19180)

// The launcher reads its controllers itself (gamepad.cpp). The SDL backend
// would read them as well: before 1.91.9 only while the gamepad flag is set
// (1.86 reopening the first controller every frame), from 1.91.8 not at all
// when given an empty list of its own.
inline void zeltor_backend_leave_gamepads_alone() {
#if ZELTOR_IMGUI_BACKEND_HAS_EMPTY_GAMEPAD_LIST
    ImGui_ImplSDL2_SetGamepadMode(ImGui_ImplSDL2_GamepadMode_Manual, nullptr, 0);
#endif
}

inline void zeltor_backend_new_frame() {
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiConfigFlags flags = io.ConfigFlags;
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL2_NewFrame();
    io.ConfigFlags = flags;
}
