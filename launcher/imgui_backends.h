#pragma once
// Dear ImGui's SDL2 platform backend and OpenGL3 renderer backend, and the
// one thing the launcher changes in how they are used: controllers.

#include "launcher/imgui_compat.h"

#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

// Controller input has one owner, the launcher (gamepad.cpp): left to itself
// the SDL backend would open the first controller and feed its buttons to
// navigation too, whatever the gamepad flag says, and one press of A would
// count twice. An empty manual list keeps it off every controller.
inline void zeltor_backend_leave_gamepads_alone() {
    ImGui_ImplSDL2_SetGamepadMode(ImGui_ImplSDL2_GamepadMode_Manual, nullptr, 0);
}
