// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/png_image.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qvl::testing_support {

namespace {

// PNG puts the most significant byte first: 00 00 01 2c is 300. Widening before the shift keeps a
// high first byte out of the sign bit of int.
std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Returns whichever neighbour lies nearest to a + b - c. For 10, 20 and 12 the estimate is 18, the
// distances are 8, 2 and 6, and the result is 20. Ties go to a, then b; the order must match the
// one the encoder used.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// expected is the exact size that follows from the header. Longer data makes uncompress fail and
// shorter data leaves length below expected, so both are refused.
bool Inflate(const std::string& compressed, std::vector<unsigned char>& out, std::size_t expected) {
  out.resize(expected);
  uLongf length = static_cast<uLongf>(expected);
  const int result = uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                                static_cast<uLong>(compressed.size()));
  return result == Z_OK && length == expected;
}

// Undoes the filter of every row in place; rows keep their filter byte.
bool Unfilter(std::vector<unsigned char>& data, int height, std::size_t rowBytes, int pixelBytes) {
  for (int y = 0; y < height; ++y) {
    // For a row of two RGB pixels rowBytes is 6, so rows begin at 0, 7 and 14.
    unsigned char* row = &data[static_cast<std::size_t>(y) * (rowBytes + 1)];
    const unsigned char* above = y > 0 ? row - (rowBytes + 1) : nullptr;
    const int filter = row[0];
    unsigned char* x = row + 1;
    const unsigned char* up = above != nullptr ? above + 1 : nullptr;
    // The order matters: the row above and the bytes to the left must already be restored, since
    // the filters refer to real values. Neighbours outside the image count as 0.
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // The same channel of the previous pixel, hence pixelBytes back and not one.
      const int left = i >= static_cast<std::size_t>(pixelBytes) ? x[i - pixelBytes] : 0;
      const int upper = up != nullptr ? up[i] : 0;
      const int corner =
          (up != nullptr && i >= static_cast<std::size_t>(pixelBytes)) ? up[i - pixelBytes] : 0;
      int add = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          add = left;
          break;
        case 2:
          add = upper;
          break;
        case 3:
          // The sum is made in int and cannot wrap: 200 and 100 give 150.
          add = (left + upper) / 2;
          break;
        case 4:
          add = Paeth(left, upper, corner);
          break;
        default:
          return false;
      }
      // Addition is modulo 256, so 250 + 10 is stored as 4.
      x[i] = static_cast<unsigned char>(x[i] + add);
    }
  }
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, RgbImage& image, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    why = "not a PNG file";
    return false;
  }
  std::string compressed;
  int colourType = -1;
  // Twelve bytes frame a chunk: length, type and a checksum after the body. A chunk without a body
  // is exactly that long, so equality has to pass.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = BigEndian32(bytes + at);
    // The loop condition keeps this subtraction from going below zero. A chunk that claims more
    // than the file holds ends the walk, and what was gathered before it is still tried.
    if (length > file.size() - at - 12) break;
    const std::string type = file.substr(at + 4, 4);
    const unsigned char* body = bytes + at + 8;
    if (type == "IHDR" && length >= 13) {
      image.width = static_cast<int>(BigEndian32(body));
      image.height = static_cast<int>(BigEndian32(body + 4));
      if (body[8] != 8 || body[12] != 0 || (body[9] != 2 && body[9] != 6)) {
        why = "only 8-bit RGB or RGBA without interlacing is read";
        return false;
      }
      colourType = body[9];
    } else if (type == "IDAT") {
      // One compressed stream may be split over several IDAT chunks at any byte, so they are
      // joined before inflating.
      compressed.append(file, at + 8, length);
    }
    at += 12 + length;
  }
  // colourType is still -1 if no header was found. Sizes too large for int turn negative in the
  // cast and fail here too, and the cap of 10000 bounds the memory allocated below.
  if (colourType < 0 || image.width <= 0 || image.height <= 0 || image.width > 10000 ||
      image.height > 10000) {
    why = "no usable image header";
    return false;
  }
  const int pixelBytes = colourType == 6 ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * pixelBytes;
  std::vector<unsigned char> data;
  if (!Inflate(compressed, data, (rowBytes + 1) * image.height) ||
      !Unfilter(data, image.height, rowBytes, pixelBytes)) {
    why = "damaged image data";
    return false;
  }
  image.rgb.clear();
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = &data[static_cast<std::size_t>(y) * (rowBytes + 1) + 1];
    for (int x = 0; x < image.width; ++x) {
      // Copies three bytes of each pixel, so alpha is dropped, not blended.
      image.rgb.insert(image.rgb.end(), row + x * pixelBytes, row + x * pixelBytes + 3);
    }
  }
  return true;
}

long DifferentPixels(const RgbImage& a, const RgbImage& b, int tolerance) {
  // Differing sizes give one more than a's pixel count: 100 x 50 returns 5001, which images of
  // equal size cannot reach.
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height + 1;
  long different = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int{a.rgb[i + c]} - int{b.rgb[i + c]}) > tolerance) {
        ++different;
        // A pixel counts once, however many of its channels differ.
        break;
      }
    }
  }
  return different;
}

long InkedPixels(const RgbImage& image) {
  long inked = 0;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    // Near-white still counts as white: 250, 250, 250 is not inked, but one channel at 239 is
    // enough.
    if (image.rgb[i] < 240 || image.rgb[i + 1] < 240 || image.rgb[i + 2] < 240) ++inked;
  }
  return inked;
}

}  // namespace qvl::testing_support
