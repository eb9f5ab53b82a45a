/*
 * Turns code lengths read from a bit stream into a lookup table, then decodes each symbol with one
 * table access. chd_huffman_setup must come first, then one of the two tree readers, which fill
 * lengths and build lookup; only then can chd_huffman_decode be used. The reader's position runs
 * on from the tree into the symbols. Reading past the end does not fail at once, so whoever
 * decodes symbols checks chd_bits_overrun afterwards.
 */
#include "disc/chd_huffman.h"

#include <cstring>

void chd_bits_init(ChdBitReader* reader, const unsigned char* data, size_t size) {
    reader->data = data;
    reader->size = size;
    reader->position = 0;
}

namespace {

uint32_t bits_peek(const ChdBitReader& reader, int count) {
    // With count 0 the last shift would be by 64, which is undefined for a 64-bit value.
    if (count == 0) return 0;
    uint64_t byte = reader.position >> 3;
    unsigned shift = static_cast<unsigned>(reader.position & 7);
    // Eight bytes hold any 32 bits at any bit offset; those past the end are zero.
    uint64_t window = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t at = byte + static_cast<uint64_t>(i);
        window = (window << 8) | (at < reader.size ? reader.data[at] : 0u);
    }
    return static_cast<uint32_t>((window << shift) >> (64 - count));
}

// Canonical codes from the lengths, in symbol order within each length, as
// MAME assigns them; then the lookup table. False when the lengths make no
// prefix code that fits the table.
bool build_codes(ChdHuffman* huffman) {
    uint32_t per_length[33] = {};
    for (int s = 0; s < huffman->codes; ++s) {
        if (huffman->lengths[s] > huffman->max_bits) return false;
        ++per_length[huffman->lengths[s]];
    }
    uint32_t start = 0;
    // The longest codes take the lowest values: lengths 1, 2, 2 give the codes 1, 00 and 01. Each
    // per_length entry changes here from a count to the next code of that length.
    for (int length = 32; length > 0; --length) {
        uint32_t next = (start + per_length[length]) >> 1;
        // An odd sum would leave a code without its sibling. Length 1 is exempt, so a tree of a
        // single one-bit code passes.
        if (length != 1 && next * 2 != start + per_length[length]) return false;
        per_length[length] = start;
        start = next;
    }
    memset(huffman->lookup, 0, sizeof(uint16_t) << huffman->max_bits);
    for (int s = 0; s < huffman->codes; ++s) {
        int length = huffman->lengths[s];
        if (length == 0) continue;
        uint32_t code = per_length[length]++;
        // Catches too many codes for the length: three of length 1 would get 0, 1 and 2, and 2
        // needs a second bit.
        if (code >= (1u << length)) return false;
        int shift = huffman->max_bits - length;
        uint16_t value = static_cast<uint16_t>((s << 5) | length);
        // A short code fills every slot it begins: with max_bits 8, the 6-bit code 000011 takes
        // slots 12 to 15.
        for (uint32_t i = code << shift; i < (code + 1) << shift; ++i) huffman->lookup[i] = value;
    }
    return true;
}

}  // namespace

uint32_t chd_bits_read(ChdBitReader* reader, int count) {
    uint32_t value = bits_peek(*reader, count);
    reader->position += static_cast<uint64_t>(count);
    return value;
}

bool chd_bits_overrun(const ChdBitReader& reader) {
    return reader.position > static_cast<uint64_t>(reader.size) * 8;
}

void chd_huffman_setup(ChdHuffman* huffman, int codes, int max_bits) {
    huffman->codes = codes;
    huffman->max_bits = max_bits;
    memset(huffman->lengths, 0, sizeof huffman->lengths);
}

bool chd_huffman_decode(const ChdHuffman& huffman, ChdBitReader* bits, uint32_t* symbol) {
    // Near the end this may look at padding zeros, which is harmless: only the bits of the code
    // found are consumed.
    uint16_t value = huffman.lookup[bits_peek(*bits, huffman.max_bits)];
    if (value == 0) return false;
    bits->position += value & 0x1F;
    *symbol = value >> 5;
    return true;
}

bool chd_huffman_read_rle_tree(ChdHuffman* huffman, ChdBitReader* bits) {
    // The field width follows max_bits, so 8 gives 4-bit fields. These can hold up to 15, and
    // build_codes refuses lengths above max_bits.
    int width = huffman->max_bits >= 16 ? 5 : huffman->max_bits >= 8 ? 4 : 3;
    int symbol = 0;
    while (symbol < huffman->codes) {
        uint32_t length = chd_bits_read(bits, width);
        if (length != 1) {
            huffman->lengths[symbol++] = static_cast<uint8_t>(length);
            continue;
        }
        // 1 escapes: 1 again is a length of 1, else a length and its count.
        length = chd_bits_read(bits, width);
        if (length == 1) {
            huffman->lengths[symbol++] = 1;
            continue;
        }
        // With 4-bit fields, 1, 5, 2 means five symbols of length 5.
        uint32_t repeat = chd_bits_read(bits, width) + 3;
        if (repeat > static_cast<uint32_t>(huffman->codes - symbol)) return false;
        while (repeat-- > 0) huffman->lengths[symbol++] = static_cast<uint8_t>(length);
    }
    return build_codes(huffman) && !chd_bits_overrun(*bits);
}

bool chd_huffman_read_coded_tree(ChdHuffman* huffman, ChdBitReader* bits) {
    // First a small tree of 24 symbols for the lengths: 0 is a run of the
    // previous length, n is the length n - 1.
    ChdHuffman lengths_tree;
    chd_huffman_setup(&lengths_tree, 24, 6);
    lengths_tree.lengths[0] = static_cast<uint8_t>(chd_bits_read(bits, 3));
    // Symbols from 1 up to start - 1 are not stored and keep the length 0 from setup.
    int start = static_cast<int>(chd_bits_read(bits, 3)) + 1;
    uint32_t count = 0;
    for (int i = 1; i < 24; ++i) {
        // A 7 ends the list, and the remaining symbols stay unused.
        if (i < start || count == 7) continue;
        count = chd_bits_read(bits, 3);
        lengths_tree.lengths[i] = static_cast<uint8_t>(count == 7 ? 0 : count);
    }
    if (!build_codes(&lengths_tree)) return false;

    int run_bits = 0;
    // Counts the bits needed for codes - 9: 256 symbols give 247, so 8 bits.
    for (uint32_t rest = static_cast<uint32_t>(huffman->codes - 9); rest != 0; rest >>= 1) ++run_bits;
    int symbol = 0;
    uint8_t last = 0;
    while (symbol < huffman->codes) {
        uint32_t value = 0;
        if (!chd_huffman_decode(lengths_tree, bits, &value)) return false;
        if (value != 0) {
            last = static_cast<uint8_t>(value - 1);
            huffman->lengths[symbol++] = last;
            continue;
        }
        uint32_t repeat = chd_bits_read(bits, 3) + 2;
        // 9 means the three bits were all set and a longer count follows, so with 8 more bits a
        // run can reach 264.
        if (repeat == 9) repeat += chd_bits_read(bits, run_bits);
        // A run past the last symbol is cut short here, whereas the run-length coded tree refuses
        // it.
        for (; repeat != 0 && symbol < huffman->codes; --repeat) huffman->lengths[symbol++] = last;
    }
    return build_codes(huffman) && !chd_bits_overrun(*bits);
}

bool chd_huffman_decompress(ChdHuffman* scratch, const unsigned char* input, size_t input_size,
                            unsigned char* output, size_t size) {
    ChdBitReader bits;
    chd_bits_init(&bits, input, input_size);
    chd_huffman_setup(scratch, 256, 16);
    if (!chd_huffman_read_coded_tree(scratch, &bits)) return false;
    for (size_t i = 0; i < size; ++i) {
        uint32_t symbol = 0;
        if (!chd_huffman_decode(*scratch, &bits, &symbol)) return false;
        output[i] = static_cast<unsigned char>(symbol);
    }
    // Zero bits past the end may still decode as symbols, so a full output proves nothing by
    // itself. On false, output may be partly or wholly written.
    return !chd_bits_overrun(bits);
}
