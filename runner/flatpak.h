#pragma once
// PCSX2 installed as a Flatpak: started through the export that carries the
// application's id as its file name, it runs inside a sandbox of its own.

#include <cstring>

constexpr const char* kFlatpakAppId = "net.pcsx2.PCSX2";

// Whether path names the Flatpak export of PCSX2
// (/var/lib/flatpak/exports/bin/net.pcsx2.PCSX2,
// ~/.local/share/flatpak/exports/bin/net.pcsx2.PCSX2, ...).
inline bool is_flatpak_export(const char* path) {
    if (!path) return false;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return strcmp(name, kFlatpakAppId) == 0;
}
