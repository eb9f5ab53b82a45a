#pragma once
// Helpers shared by the Win32 host files; not part of the host interface.

#include <cstddef>
#include <string>

#include "host/win32.h"

namespace host_win32 {

std::wstring widen(const char* text);
std::string narrow(const wchar_t* text);
// Copies text whole or not at all.
bool fits_copy(char* out, size_t cap, const std::string& text);

}  // namespace host_win32
