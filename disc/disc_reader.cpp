/*
 * Picks the reader for an image by its name's extension, then passes reads and the close to the
 * functions that reader installed. A cue sheet is first turned into its data track's path, and
 * that file is opened as a flat image. The block cache stands apart: its caller supplies the
 * loading function and frees the cache.
 */
#include "disc/disc_reader.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"

namespace {

// The name's extension, compared without regard to case.
bool has_extension(const char* path, const char* extension) {
    size_t length = strlen(path);
    size_t ext_length = strlen(extension);
    if (length < ext_length) return false;
    const char* tail = path + length - ext_length;
    for (size_t i = 0; i < ext_length; ++i) {
        char c = tail[i];
        // Only the path's letters are lowered, so extension must come in lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

}  // namespace

const char kDiscImagePatterns[] = "*.iso;*.bin;*.img;*.cue;*.cso;*.zso;*.chd";

bool is_disc_image_name(const char* name) {
    if (!name) return false;
    for (const char* p = kDiscImagePatterns; *p;) {
        const char* end = strchr(p, ';');
        const size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        // Each pattern is "*" and the extension.
        char extension[8];
        // Leaves room for the terminator: up to seven characters fit, the dot included.
        if (length > 1 && length - 1 < sizeof extension) {
            memcpy(extension, p + 1, length - 1);
            extension[length - 1] = '\0';
            if (has_extension(name, extension)) return true;
        }
        p += length;
        if (*p == ';') ++p;
    }
    return false;
}

bool open_disc_reader(const char* path, DiscReader* reader) {
    if (!reader) return false;
    // Zeroed before the path is checked, so a refused path leaves a closed reader. Close an open
    // one first, or its state is lost.
    memset(reader, 0, sizeof *reader);
    if (!path || path[0] == '\0') return false;
    // As PCSX2 does, the compressed formats are chosen by the name's
    // extension; everything else is one flat file whose sectors it tells
    // apart by content.
    if (has_extension(path, ".cso") || has_extension(path, ".zso"))
        return open_cso_disc_reader(path, reader);
    if (has_extension(path, ".chd")) return open_chd_disc_reader(path, reader);
    if (has_extension(path, ".cue")) {
        char track[1024];
        if (!cue_data_track_path(path, track, sizeof track)) return false;
        return open_flat_disc_reader(track, reader);
    }
    return open_flat_disc_reader(path, reader);
}

bool emulator_image_path(const char* picked, char* out, size_t cap) {
    if (!picked || !out || cap == 0) return false;
    out[0] = '\0';
    if (has_extension(picked, ".cue")) return cue_data_track_path(picked, out, cap);
    // The terminator needs a byte: a cap of 1024 takes at most 1023 characters.
    if (strlen(picked) >= cap) return false;
    copy_text(out, cap, picked);
    return true;
}

bool disc_reader_read(const DiscReader& reader, uint64_t offset, void* buffer, size_t count,
                      size_t* got) {
    *got = 0;
    if (!reader.ops) return false;
    return reader.ops->read_at(reader.state, offset, buffer, count, got);
}

void close_disc_reader(DiscReader* reader) {
    if (!reader || !reader->ops) return;
    reader->ops->close(reader->state);
    memset(reader, 0, sizeof *reader);
}

// Slots are refilled in turn, so a returned pointer lasts until the fourth miss after its load.
// Each buffer is allocated once, so block_size must stay the same for a cache.
const unsigned char* block_cache_get(BlockCache* cache, uint64_t block, size_t block_size,
                                     bool (*load)(void* context, uint64_t block, unsigned char* data),
                                     void* context) {
    for (BlockCache::Slot& slot : cache->slots)
        if (slot.filled && slot.block == block) return slot.data;
    BlockCache::Slot& slot = cache->slots[cache->next];
    cache->next = (cache->next + 1) % BlockCache::kSlots;
    // Emptied before load overwrites the buffer, so a failed load cannot leave the old block's
    // number on other bytes.
    slot.filled = false;
    if (!slot.data) slot.data = static_cast<unsigned char*>(malloc(block_size));
    if (!slot.data || !load(context, block, slot.data)) return nullptr;
    slot.block = block;
    slot.filled = true;
    return slot.data;
}

void block_cache_free(BlockCache* cache) {
    for (BlockCache::Slot& slot : cache->slots) {
        free(slot.data);
        // Drops the freed pointer, so a second call frees nothing twice.
        slot = BlockCache::Slot{};
    }
}
