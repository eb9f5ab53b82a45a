#pragma once
// The disc's identity as PCSX2 works it out when it boots an image: the serial
// from SYSTEM.CNF's BOOT2 and the XOR of the boot executable's words. Both
// name the per-game settings and patch files PCSX2 loads. Working it out
// reads the whole executable, so it happens once per chosen image, apart from
// the validator.

#include <cstddef>
#include <cstdint>

#include "common/records.h"
#include "disc/disc_reader.h"

// XOR of the little-endian 32-bit words of data. The 1 to 3 bytes after the
// last whole word are left out, as PCSX2 leaves them out.
uint32_t boot_executable_crc(const void* data, size_t size);

// The serial PCSX2 derives from a BOOT2 value: the name after the last '\'
// (else after the last ':'), cut at its last ';', which must look like
// XXXX_NNN.NN or XXXX-NNN.NN; dots dropped, '_' made '-', upper case
// ("cdrom0:\SLES_804.17;1" gives "SLES-80417"). "" and false when it does not
// have that shape, does not fit, or holds a character no file name may hold.
bool serial_from_boot2(const char* boot2, char* serial, size_t cap);

// The identity of the image open in reader. The serial may be known while the
// executable is not (known 0). True when known.
bool read_disc_identity(const DiscReader& reader, DiscIdentity* identity);

// The same for the image at path, opened with the reader for its format.
bool compute_disc_identity(const char* path, DiscIdentity* identity);

// The identity of path, worked out again only when the path of the file that
// holds the sectors (for a cue sheet, its track's file), that file's size or
// its modification time differ from the previous call's. One entry, kept
// for the process; main thread only.
bool kept_disc_identity(const char* path, DiscIdentity* identity);
