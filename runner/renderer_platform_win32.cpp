// Windows: PCSX2's renderer rules for its Windows build.

#include "runner/graphics_look.h"
#include "runner/renderer_check.h"

const RendererPlatform kRendererPlatform = RendererPlatform::Windows;

const char* const kGraphicsCheckProgram = "zeltor-graphics-check.exe";
