#pragma once
// The bit reader and canonical Huffman decoder of CHD version 5: the hunk map
// is written with one, and so are hunks of the `huff` codec. Inputs are
// untrusted: reading past the end yields zero bits and is remembered, and a
// tree that is no prefix code is refused rather than decoded.

#include <cstddef>
#include <cstdint>

// Most significant bit first, as MAME writes them.
struct ChdBitReader {
    const unsigned char* data;
    size_t size;
    uint64_t position;  // in bits
};

void chd_bits_init(ChdBitReader* reader, const unsigned char* data, size_t size);
// Reads count bits (0 to 32).
uint32_t chd_bits_read(ChdBitReader* reader, int count);
// True when more bits were taken than the data holds.
bool chd_bits_overrun(const ChdBitReader& reader);

constexpr int kChdHuffmanMaxCodes = 256;
constexpr int kChdHuffmanMaxBits = 16;

struct ChdHuffman {
    int codes;
    int max_bits;
    uint8_t lengths[kChdHuffmanMaxCodes];
    // Indexed by the next max_bits bits: symbol << 5 | code length; 0 where no
    // code starts with those bits.
    uint16_t lookup[1u << kChdHuffmanMaxBits];
};

// A decoder for codes symbols of at most max_bits bits (codes <= 256,
// max_bits <= 16), its tree still to be read.
void chd_huffman_setup(ChdHuffman* huffman, int codes, int max_bits);
// Reads the tree as the map stores it (code lengths, run-length coded).
bool chd_huffman_read_rle_tree(ChdHuffman* huffman, ChdBitReader* bits);
// Reads the tree as `huff` hunks store it (code lengths, themselves Huffman coded).
bool chd_huffman_read_coded_tree(ChdHuffman* huffman, ChdBitReader* bits);
// Decodes one symbol; false on bits that start no code.
bool chd_huffman_decode(const ChdHuffman& huffman, ChdBitReader* bits, uint32_t* symbol);

// A whole `huff` hunk: its tree, then one byte per symbol. scratch is any
// ChdHuffman; false unless exactly size bytes came from within the input.
bool chd_huffman_decompress(ChdHuffman* scratch, const unsigned char* input, size_t input_size,
                            unsigned char* output, size_t size);
