#pragma once
// The open-file dialog for the disc image, modal over the launcher window.

#include <cstddef>

struct SDL_Window;

// True with the chosen path in out (capacity at least 1); false on cancel, for
// a path holding a double quote or a line break, and for one that does not fit
// out, leaving out untouched.
// window may be null. Blocks until the dialog closes.
bool pick_disc_image(SDL_Window* window, char* out, size_t capacity);

// Why a chosen path cannot stand as the disc image (Spanish, for the player),
// or null when it can: empty, holding a character settings.toml and disc.cfg
// cannot keep, or longer than capacity - 1. The rules of every answer, from
// the dialog or from anywhere else.
const char* picked_path_refusal(const char* path, size_t capacity);
