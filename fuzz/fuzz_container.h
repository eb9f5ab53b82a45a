#pragma once
// What holds for any disc image container on any bytes: the validator and the
// identity end, keep their texts terminated, and agree with their flags.

#include <cstring>

#include "common/records.h"
#include "disc/disc.h"
#include "disc/disc_identity.h"
#include "fuzz/fuzz_support.h"

// Checks path's DiscInfo and identity; returns the validator's result.
inline bool fuzz_check_container(const char* path, DiscInfo* info) {
    bool valid = validate_disc_image(path, info);
    fuzz_check(memchr(info->status, '\0', sizeof info->status) != nullptr, "status terminated");
    fuzz_check(memchr(info->serial, '\0', sizeof info->serial) != nullptr, "serial terminated");
    fuzz_check(memchr(info->title, '\0', sizeof info->title) != nullptr, "title terminated");
    fuzz_check(valid == (info->valid == 1), "result and valid flag agree");

    DiscIdentity identity;
    bool known = compute_disc_identity(path, &identity);
    fuzz_check(known == (identity.known == 1), "result and known flag agree");
    fuzz_check(identity.known == 1 || identity.crc == 0, "no value without a read executable");
    fuzz_check(memchr(identity.serial, '\0', sizeof identity.serial) != nullptr, "serial terminated");
    DiscIdentity again;
    compute_disc_identity(path, &again);
    fuzz_check(memcmp(&identity, &again, sizeof identity) == 0, "the same image, the same identity");
    return valid;
}
