#pragma once
// The one place that includes <windows.h>, with the settings every Win32 file
// of ours expects: wide-character functions named explicitly (the *W forms),
// no min/max macros.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>
