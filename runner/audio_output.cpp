/*
 * Turns the launcher's volume and surround choice into one block of ini text, appended through
 * append_format to a buffer emptied first.
 */
#include "runner/audio_output.h"

#include "common/text.h"

namespace {

constexpr int kSurroundChannels = 6;

}  // namespace

const char* pcsx2_expansion_mode(int32_t audio_surround, int output_channels) {
    // Both conditions must hold: surround 1 on 6 channels gives Surround51, on 2 channels or an
    // unknown 0 it gives Disabled.
    return audio_surround == 1 && output_channels >= kSurroundChannels ? "Surround51" : "Disabled";
}

bool format_audio_output(char* out, size_t cap, const LauncherSettings& s, int output_channels) {
    // StandardVolume since October 2025, OutputVolume before: each build reads one.
    int volume = s.volume_master < 0 ? 0 : s.volume_master > 100 ? 100 : s.volume_master;
    size_t used = 0;
    out[0] = '\0';
    return append_format(out, cap, &used,
                         "\n[SPU2/Output]\nStandardVolume = %d\nOutputVolume = %d\nExpansionMode = %s\n", volume,
                         volume, pcsx2_expansion_mode(s.audio_surround, output_channels));
}
