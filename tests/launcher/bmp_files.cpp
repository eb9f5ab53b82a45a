/*
 * Turns a grid of colours into a BMP file at a chosen depth. write_bmp_file checks the arguments,
 * then passes them to write_by_hand, which builds the whole file in one string, or to
 * write_with_sdl, which fills a surface for SDL to save. Both number palette colours through
 * palette_index, in order of first appearance. Neither checks the pixel count again, so they must
 * be reached through write_bmp_file.
 */
#include "tests/launcher/bmp_files.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

// Least significant byte first on any host, as BMP fields require. The string must already reach
// past at + 1, since nothing here grows it.
void put16(std::string* file, size_t at, uint32_t v) {
    for (int i = 0; i < 2; ++i) (*file)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void put32(std::string* file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Alpha is ignored, so colours differing only in alpha share an entry. No limit is applied here;
// callers compare the result with their depth.
int palette_index(std::vector<BmpColour>* palette, const BmpColour& c) {
    for (size_t i = 0; i < palette->size(); ++i)
        if ((*palette)[i].r == c.r && (*palette)[i].g == c.g && (*palette)[i].b == c.b)
            return static_cast<int>(i);
    palette->push_back(c);
    return static_cast<int>(palette->size() - 1);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER (BI_RGB), the palette, then the rows
// bottom up, each padded to 4 bytes.
bool write_by_hand(const std::string& path, int bits, int width, int height,
                   const std::vector<BmpColour>& pixels) {
    std::vector<BmpColour> palette;
    std::vector<int> indices(pixels.size());
    if (bits <= 8) {
        for (size_t i = 0; i < pixels.size(); ++i) indices[i] = palette_index(&palette, pixels[i]);
        // Must come before the resize, which would cut off entries that indices still refer to.
        if (palette.size() > (1u << bits)) return false;
        palette.resize(1u << bits, BmpColour{0, 0, 0, 0});
    }
    // Bits rounded up to whole 32-bit words: width 61 at 4 bits is 244 bits, so 8 words or 32
    // bytes.
    const size_t row = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t offset = 54 + palette.size() * 4;
    // The zero fill also supplies the header fields not set below, the row padding, and the clear
    // bits that the |= for palette pixels relies on.
    std::string file(offset + row * height, '\0');
    file[0] = 'B';
    file[1] = 'M';
    put32(&file, 2, static_cast<uint32_t>(file.size()));
    put32(&file, 10, static_cast<uint32_t>(offset));
    put32(&file, 14, 40);
    put32(&file, 18, static_cast<uint32_t>(width));
    put32(&file, 22, static_cast<uint32_t>(height));
    put16(&file, 26, 1);
    put16(&file, 28, static_cast<uint32_t>(bits));
    put32(&file, 34, static_cast<uint32_t>(row * height));
    put32(&file, 46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        file[54 + i * 4] = static_cast<char>(palette[i].b);
        file[54 + i * 4 + 1] = static_cast<char>(palette[i].g);
        file[54 + i * 4 + 2] = static_cast<char>(palette[i].r);
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* line = reinterpret_cast<unsigned char*>(
            &file[offset + row * static_cast<size_t>(height - 1 - y)]);
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            if (bits == 16) {
                const BmpColour& c = pixels[at];
                // Five bits per channel, red highest: (198, 66, 132) gives 24, 8, 16 and packs to
                // 0x6110, stored as 10 61.
                const uint32_t v =
                    (uint32_t(c.r >> 3) << 10) | (uint32_t(c.g >> 3) << 5) | (c.b >> 3);
                line[x * 2] = static_cast<unsigned char>(v & 0xff);
                line[x * 2 + 1] = static_cast<unsigned char>(v >> 8);
            } else {
                // Palette indices, the leftmost pixel in the highest bits.
                const int per_byte = 8 / bits;
                // At 4 bits, x = 0 shifts by 4 and x = 1 by 0; at 1 bit, x = 10 lands in byte 1
                // shifted by 5.
                const int shift = (per_byte - 1 - x % per_byte) * bits;
                line[x / per_byte] |= static_cast<unsigned char>(indices[at] << shift);
            }
        }
    }
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so the file is closed even after a short write; its result counts because
    // buffered data may only reach the disk then.
    return fclose(out) == 0 && written;
}

bool write_with_sdl(const std::string& path, int bits, int width, int height,
                    const std::vector<BmpColour>& pixels) {
    const Uint32 format = bits == 8    ? SDL_PIXELFORMAT_INDEX8
                          : bits == 24 ? SDL_PIXELFORMAT_BGR24
                                       : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, bits, format);
    if (surface == nullptr) return false;
    std::vector<BmpColour> palette;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Rows are stepped by pitch, which may exceed the pixel bytes because SDL pads them.
        Uint8* line =
            static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            const BmpColour& c = pixels[static_cast<size_t>(y) * width + x];
            if (bits == 8) {
                const int i = palette_index(&palette, c);
                // Index 256 means a 257th distinct colour; ok also stops the outer loop.
                if (i > 255) {
                    ok = false;
                    break;
                }
                line[x] = static_cast<Uint8>(i);
            } else if (bits == 24) {
                // BGR24: bytes blue, green, red.
                line[x * 3] = c.b;
                line[x * 3 + 1] = c.g;
                line[x * 3 + 2] = c.r;
            } else {
                const Uint32 v = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
                memcpy(line + x * 4, &v, 4);
            }
        }
    }
    if (ok && bits == 8) {
        std::vector<SDL_Color> colours;
        for (const BmpColour& c : palette) colours.push_back(SDL_Color{c.r, c.g, c.b, 255});
        ok = SDL_SetPaletteColors(surface->format->palette, colours.data(), 0,
                                  static_cast<int>(colours.size())) == 0;
    }
    // A failed earlier step skips the save but still reaches the free below.
    ok = ok && SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace

bool write_bmp_file(const std::string& path, int bits, int width, int height,
                    const std::vector<BmpColour>& pixels) {
    // The sign tests run first, so the casts never see a negative size.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height)
        return false;
    switch (bits) {
        case 1:
        case 4:
        case 16:
            return write_by_hand(path, bits, width, height, pixels);
        case 8:
        case 24:
        case 32:
            return write_with_sdl(path, bits, width, height, pixels);
        default:
            return false;
    }
}
