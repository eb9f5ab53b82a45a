#pragma once
// Inspection of a disc image: ISO 9660 volume, root directory, SYSTEM.CNF and
// the boot executable's header.

#include "common/records.h"

// True when the image is usable (record's valid flag set); false with a status
// text otherwise. A missing or empty path, or no record, leaves the record untouched.
bool validate_disc_image(const char* path, DiscInfo* info);

// Trims in place: tab, LF, CR, blank, double quote and semicolon at the end;
// tab, blank and double quote at the start.
void trim_text(char* text);
