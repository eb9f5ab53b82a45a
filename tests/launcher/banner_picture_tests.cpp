// The banner picture's conversion: every BMP depth SDL loads becomes the one
// layout the texture upload takes (R, G, B, A bytes, tight rows, top row
// first). Real files, written by SDL or byte by byte; no window, no OpenGL.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/launcher_state.h"
#include "tests/launcher/bmp_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Colours every depth can hold exactly: each channel a 5-bit value as SDL
// widens it, so the 16-bit file loses nothing.
std::vector<BmpColour> palette_of(int count, bool translucent) {
    std::vector<BmpColour> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(
            BmpColour{expand5(static_cast<uint8_t>((i * 5) % 32)),
                      expand5(static_cast<uint8_t>((i * 11 + 3) % 32)),
                      expand5(static_cast<uint8_t>((i * 17 + 7) % 32)),
                      translucent ? static_cast<uint8_t>((i * 37) % 256) : uint8_t{255}});
    return colours;
}

// Neighbouring pixels and rows differ, so a shifted row or a wrong stride
// shows in every row.
std::vector<BmpColour> picture_of(int width, int height, const std::vector<BmpColour>& colours) {
    std::vector<BmpColour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(colours[(x * 7 + y * 3) % colours.size()]);
    return pixels;
}

std::string describe(const BmpColour& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

bool near(const BmpColour& x, const BmpColour& y, int tolerance) {
    return std::abs(x.r - y.r) <= tolerance && std::abs(x.g - y.g) <= tolerance &&
           std::abs(x.b - y.b) <= tolerance && x.a == y.a;
}

class BannerPicture : public TempDirTest {};

TEST_F(BannerPicture, EveryDepthBecomesTightRgbaRowsTopRowFirst) {
    struct Case {
        int bits;
        int colours;
        bool translucent;
        int tolerance;  // SDL widens 5-bit channels with its own rounding
    };
    const Case cases[] = {
        {1, 2, false, 0},   {4, 16, false, 0},  {8, 200, false, 0}, {16, 64, false, 1},
        {24, 64, false, 0}, {32, 64, false, 0}, {32, 64, true, 0},
    };
    // An odd width: 24-bit rows of 39 bytes are padded to 40 in the file.
    const int width = 13;
    const int height = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits" + (c.translucent ? ", translucent" : ""));
        const std::vector<BmpColour> pixels =
            picture_of(width, height, palette_of(c.colours, c.translucent));
        const std::string name = "picture" + std::to_string(c.bits) + ".bmp";
        ASSERT_TRUE(write_bmp_file(name, c.bits, width, height, pixels));
        EXPECT_EQ(static_cast<unsigned char>(read_file(name).at(28)), c.bits);

        SDL_Surface* loaded = SDL_LoadBMP(name.c_str());
        ASSERT_NE(loaded, nullptr) << SDL_GetError();
        SDL_Surface* rgba = banner_picture_rgba(loaded);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(rgba->w, width);
        EXPECT_EQ(rgba->h, height);
        ASSERT_EQ(rgba->pitch, width * 4);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
                const BmpColour seen{p[0], p[1], p[2], p[3]};
                const BmpColour& expected = pixels[static_cast<size_t>(y) * width + x];
                if (!near(seen, expected, c.tolerance) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << describe(seen)
                                  << " instead of " << describe(expected);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(rgba_picture_opaque(rgba), !c.translucent);
        SDL_FreeSurface(rgba);
    }
}

TEST_F(BannerPicture, NothingToShowGivesNoPicture) {
    EXPECT_EQ(banner_picture_rgba(nullptr), nullptr);
    SDL_Surface* empty = SDL_CreateRGBSurfaceWithFormat(0, 0, 0, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_NE(empty, nullptr) << SDL_GetError();
    EXPECT_EQ(banner_picture_rgba(empty), nullptr);
    SDL_FreeSurface(empty);
}

}  // namespace
