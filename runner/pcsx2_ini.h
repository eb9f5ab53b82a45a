#pragma once
// PCSX2's INI files read with the library PCSX2 reads them with, set up the
// way it sets it up: UTF-8, section and key names in any case, keys that may
// repeat ([Patches] Enable, a hotkey's bindings). Include SimpleIni only here.

#include <cstddef>

#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION  // narrow UTF-8 only; no wide-character API is wanted
#endif
// Debian's header keeps the template definitions behind this switch (its
// library holds prebuilt copies); taking them from the header keeps the
// native and the cross build alike.
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>

struct Pcsx2Ini {
    CSimpleIniA ini{true, true};
};

// Loads the file; false (and an empty ini) when it cannot be read or parsed.
// Files above the size PCSX2.ini may have are not loaded. With only_sections
// (a list ended by a null), just those sections' keys are taken in, with the
// values a whole load gives them: a start wants a few keys of a file holding
// hundreds.
bool load_pcsx2_ini(Pcsx2Ini* ini, const char* path, const char* const* only_sections = nullptr);
// Loads text already in memory.
bool load_pcsx2_ini_text(Pcsx2Ini* ini, const char* text, size_t length, const char* const* only_sections = nullptr);

// The value of section/key as PCSX2 reads one (the first of repeated keys),
// whole or not at all (false when missing or too long).
bool pcsx2_ini_value(const Pcsx2Ini& ini, const char* section, const char* key, char* out, size_t cap);
