// Linux: PCSX2's renderer rules for its Linux build.

#include "runner/graphics_look.h"
#include "runner/renderer_check.h"

const RendererPlatform kRendererPlatform = RendererPlatform::Linux;

const char* const kGraphicsCheckProgram = "zeltor-graphics-check";
