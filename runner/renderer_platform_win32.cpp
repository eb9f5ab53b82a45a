// Windows: PCSX2's renderer rules for its Windows build.

#include "runner/renderer_check.h"

const RendererPlatform kRendererPlatform = RendererPlatform::Windows;
