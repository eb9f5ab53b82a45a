// Raw images: whole 2352-byte CD sectors (sync, header, user data, error
// codes), as a .bin or .img holds them. Only the 2048 bytes of user data of
// each sector are handed on.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disc/disc_reader.h"
#include "host/host.h"

namespace {

constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kUserData = 2048;
// Raw sectors read at a time: a large read costs one call, not one per sector.
constexpr size_t kBatchSectors = 16;

const unsigned char kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

struct RawState {
    FILE* file;
    uint64_t data_offset;  // of the user data inside each raw sector
    uint64_t sectors;
    unsigned char batch[kBatchSectors * kRawSector];
};

bool raw_read_at(void* opaque, uint64_t offset, void* buffer, size_t count, size_t* got) {
    RawState* state = static_cast<RawState*>(opaque);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    *got = 0;
    while (*got < count) {
        uint64_t sector = (offset + *got) / kUserData;
        uint64_t within = (offset + *got) % kUserData;
        if (sector >= state->sectors) return false;
        uint64_t batch = state->sectors - sector;
        if (batch > kBatchSectors) batch = kBatchSectors;
        uint64_t wanted_sectors = (within + (count - *got) + kUserData - 1) / kUserData;
        if (batch > wanted_sectors) batch = wanted_sectors;
        if (!host_seek64(state->file, static_cast<int64_t>(sector * kRawSector), SEEK_SET))
            return false;
        size_t read = fread(state->batch, 1, static_cast<size_t>(batch * kRawSector), state->file);
        uint64_t whole = read / kRawSector;
        if (whole == 0) return false;
        for (uint64_t i = 0; i < whole && *got < count; ++i) {
            size_t take = static_cast<size_t>(kUserData - within);
            if (take > count - *got) take = count - *got;
            memcpy(out + *got, state->batch + i * kRawSector + state->data_offset + within, take);
            *got += take;
            within = 0;
        }
        if (whole < batch && *got < count) return false;
    }
    return true;
}

void raw_close(void* opaque) {
    RawState* state = static_cast<RawState*>(opaque);
    fclose(state->file);
    free(state);
}

const DiscReaderOps kRawOps = {raw_read_at, raw_close};

// The user data's place in a raw sector whose header starts at header, or 0
// when it is no data sector we read: MODE1, or MODE2 form 1 (the subheader's
// form bit clear).
uint64_t user_data_offset(const unsigned char* header) {
    if (memcmp(header, kSync, sizeof kSync) != 0) return 0;
    if (header[15] == 1) return 16;
    if (header[15] == 2 && (header[18] & 0x20) == 0) return 24;
    return 0;
}

}  // namespace

bool open_flat_disc_reader(const char* path, DiscReader* reader) {
    memset(reader, 0, sizeof *reader);
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    // Reads come in batches or as small probes far apart: a stdio buffer
    // would only pull in bytes nobody looks at.
    setvbuf(file, nullptr, _IONBF, 0);
    // PCSX2 tries 2048-byte sectors first: "CD001" one byte into sector 16 of
    // that layout makes the file a plain image, whatever else it holds. Only
    // those bytes tell; the rest of the sector, the volume descriptor every
    // reader of the disc starts with, is kept rather than read again.
    unsigned char sector[kPlainKeptCapacity];
    constexpr size_t kMark = 6;
    const uint64_t descriptor_offset = 16 * kUserData;
    if (host_seek64(file, static_cast<int64_t>(descriptor_offset), SEEK_SET) &&
        fread(sector, 1, kMark, file) == kMark && memcmp(sector + 1, "CD001", 5) == 0) {
        const size_t rest = fread(sector + kMark, 1, sizeof sector - kMark, file);
        return open_plain_disc_reader(file, descriptor_offset, sector, kMark + rest, reader);
    }
    unsigned char head[24];
    size_t head_got = 0;
    if (host_seek64(file, 0, SEEK_SET)) head_got = fread(head, 1, sizeof head, file);
    // PCSX2 reads these only under their own extensions; under any other
    // name it would take the compressed bytes for sectors.
    bool compressed = (head_got >= 4 && (head[0] == 'C' || head[0] == 'Z') && memcmp(head + 1, "ISO", 3) == 0) ||
                      (head_got >= 8 && memcmp(head, "MComprHD", 8) == 0);
    if (compressed) {
        fclose(file);
        return false;
    }
    // The volume descriptor's sector tells the layout; sector 0 as well, for
    // images cut short before it.
    uint64_t data_offset = 0;
    unsigned char descriptor[24];
    if (host_seek64(file, static_cast<int64_t>(16 * kRawSector), SEEK_SET) &&
        fread(descriptor, 1, sizeof descriptor, file) == sizeof descriptor)
        data_offset = user_data_offset(descriptor);
    if (data_offset == 0 && head_got == sizeof head) data_offset = user_data_offset(head);
    if (data_offset == 0) return open_plain_disc_reader(file, 0, nullptr, 0, reader);
    int64_t end = -1;
    if (host_seek64(file, 0, SEEK_END)) end = host_tell64(file);
    RawState* state = static_cast<RawState*>(malloc(sizeof(RawState)));
    if (!state) {
        fclose(file);
        return false;
    }
    state->file = file;
    state->data_offset = data_offset;
    state->sectors = end > 0 ? static_cast<uint64_t>(end) / kRawSector : 0;
    reader->ops = &kRawOps;
    reader->state = state;
    reader->size = state->sectors * kUserData;
    reader->file_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    return true;
}
