// Linux: PCSX2's renderer rules for its Linux build.

#include "runner/renderer_check.h"

const RendererPlatform kRendererPlatform = RendererPlatform::Linux;
