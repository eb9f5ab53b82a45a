#pragma once
// The sound as PCSX2 reads it from [SPU2/Output]: the master volume, and the
// upmix it makes of the game's stereo.

#include <cstddef>
#include <cstdint>

#include "common/records.h"

// PCSX2's ExpansionMode for the launcher's choice on an output device of this
// many channels (0: not known). Surround is upmixed to 5.1 only where there
// are speakers to carry it: an upmix on headphones or a handheld's speakers
// would change the sound of every player who left the setting as it was.
const char* pcsx2_expansion_mode(int32_t audio_surround, int output_channels);

// The per-game file's [SPU2/Output] section; false when it does not fit.
bool format_audio_output(char* out, size_t cap, const LauncherSettings& settings, int output_channels);
