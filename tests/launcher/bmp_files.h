#pragma once
// BMP files of every depth a banner picture may come in: 8, 24 and 32 bits
// saved by SDL itself, 1, 4 and 16 bits (which SDL reads but cannot save)
// written here byte by byte.

#include <cstdint>
#include <string>
#include <vector>

struct BmpColour {
    uint8_t r, g, b, a;
};
inline bool operator==(const BmpColour& x, const BmpColour& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// pixels: width x height, rows from the top. Palette depths (1, 4, 8) take
// at most 2^bits distinct colours; 16 bits keeps the top 5 bits of each
// channel; below 32 bits alpha is not stored.
bool write_bmp_file(const std::string& path, int bits, int width, int height,
                    const std::vector<BmpColour>& pixels);

// A 5-bit channel value widened to 8 bits (v << 3 | v >> 2; SDL's 16-bit
// conversion may round one lower).
inline uint8_t expand5(uint8_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
