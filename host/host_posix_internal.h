#pragma once
// Helpers shared by the POSIX host files; not part of the host interface.

#include <cstddef>
#include <string>
#include <vector>

namespace host_posix {

// Copies text whole or not at all.
bool fits_copy(char* out, size_t cap, const char* text);
// Copies text cut to fit.
void cut_copy(char* out, size_t cap, const char* text);
bool is_executable_file(const std::string& path);
// Runs a program without a shell and collects what it prints. Returns false when
// it could not be started; *status gets its exit status otherwise.
bool run_and_capture(const std::vector<std::string>& args, std::string* output, int* status);

// A message box's text with its lines broken to fit the screen, as SDL's X11
// box needs: at blanks where a line has one, every character kept.
std::string box_text_for_screen(const char* text);

}  // namespace host_posix
