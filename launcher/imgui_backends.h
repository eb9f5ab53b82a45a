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
