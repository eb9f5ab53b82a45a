#include "runner/audio_output.h"

#include <SDL.h>

#include "common/text.h"

// Asking for the default device's format came with SDL 2.24.
#define ZELTOR_SDL_HAS_DEFAULT_AUDIO_INFO SDL_VERSION_ATLEAST(2, 24, 0)

namespace {

constexpr int kSurroundChannels = 6;

}  // namespace

const char* pcsx2_expansion_mode(int32_t audio_surround, int output_channels) {
    return audio_surround == 1 && output_channels >= kSurroundChannels ? "Surround51" : "Disabled";
}

int default_output_channels() {
#if ZELTOR_SDL_HAS_DEFAULT_AUDIO_INFO
    // The launcher has let SDL go by now: its audio part is taken up for the
    // question alone, and SDL is left as it was found.
    const bool sdl_up = SDL_WasInit(0) != 0;
    const bool audio_up = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!audio_up && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!sdl_up) SDL_Quit();
        return 0;
    }
    SDL_AudioSpec spec = {};
    const int channels = SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 ? spec.channels : 0;
    if (!sdl_up)
        SDL_Quit();
    else if (!audio_up)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return channels;
#else
    return 0;
#endif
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
