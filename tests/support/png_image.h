// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes the PNG screenshots a browser writes (8-bit RGB or RGBA, not
// interlaced) and compares two of them pixel by pixel.
#include <cstdint>
#include <string>
#include <vector>

namespace qvl::testing_support {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
};

// False, with why saying what is wrong, for a file it cannot read.
bool ReadPng(const std::string& path, RgbImage& image, std::string& why);

// Pixels whose colour differs in any channel by more than tolerance.
long DifferentPixels(const RgbImage& a, const RgbImage& b, int tolerance);

// Pixels that are not white.
long InkedPixels(const RgbImage& image);

}  // namespace qvl::testing_support
