#pragma once
// Images and trees for the library's suites: the game's image in each
// container players keep it in, another release, another game, a damaged
// file, written by the writers in tests/support into real folders.

#include <filesystem>
#include <string>
#include <vector>

#include "library/disc_search.h"
#include "tests/support/temp_dir.h"

enum class TestImage { Game, GameBinCue, GameCso, GameChd, OtherRelease, OtherGame, Damaged };

// The executable CRC of the other release the suites write.
constexpr uint32_t kOtherReleaseCrc = 0x0BADC0DE;

// Writes the image at path (its folders made), the sheet's track beside it
// as <stem>.bin for GameBinCue (path then names the .cue); scratch is a
// folder outside every tree searched, for the ISO a container is made from.
bool write_test_image(TestImage kind, const std::filesystem::path& path, const std::filesystem::path& scratch);

// An empty file, its folders made.
bool touch_file(const std::filesystem::path& path);

// "relative/path Verdict" for each image found, relative to base, in order.
std::vector<std::string> found_images(const SearchResult& result, const std::filesystem::path& base);
const char* verdict_name(ImageVerdict verdict);
