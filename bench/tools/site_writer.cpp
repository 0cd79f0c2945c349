// Writes the benchmark site to disk: the pages of bench_site.cpp and small
// but valid GIF and PNG images, each with its own bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/bench_site.h"

namespace qvl::bench {

namespace {

// The unique_ptr in WriteFile calls this on each way out of the function, but not when fopen
// returned null, so fclose never receives a null pointer.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Directories are made on demand from the parent of path, so callers can write files in any order;
// one that already exists is no error.
bool WriteFile(const std::string& root, const std::string& path, const std::string& bytes) {
  const std::filesystem::path full = std::filesystem::path(root) / path;
  std::error_code error;
  std::filesystem::create_directories(full.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", full.parent_path().c_str(), error.message().c_str());
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(full.c_str(), "wb"));
  if (!file) {
    std::fprintf(stderr, "cannot write %s: %s\n", full.c_str(), std::strerror(errno));
    return false;
  }
  // The explicit flush hands the buffered bytes to the system while the result can still be
  // reported; the deleter drops what fclose returns, so a full disk would otherwise go unnoticed.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", full.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// A 1x1 GIF whose comment extension makes it about a kilobyte and unique.
std::string GifImage(const std::string& label) {
  // The length is passed because the literal holds zero bytes, at which the plain constructor
  // would stop.
  std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  gif += std::string("\x21\xfe", 2);
  std::string comment;
  while (comment.size() < 1000) comment += label + " ";
  // GIF stores extension data in sub-blocks, each led by one length byte, hence the step of 255. A
  // comment of 1000 bytes becomes blocks of 255, 255, 255 and 235; the zero byte after the loop is
  // the empty block that ends the extension.
  for (size_t at = 0; at < comment.size(); at += 255) {
    const std::string block = comment.substr(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
  gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
  return gif;
}

// The CRC-32 that PNG prescribes, computed bit by bit without a table. Subtracting the low bit
// from zero gives a mask of all ones or all zeros, so the polynomial is applied only when that bit
// was set. Empty input yields 0.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: 13
// becomes 00 00 00 0d.
std::string BigEndian32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
  return out;
}

// The length field counts the data alone, while the checksum covers type and data together. The
// type must have four characters, as exactly four are read from it. Empty data is fine and gives
// length 0, as for IEND.
std::string PngChunk(const char* type, const std::string& data) {
  const std::string typed = std::string(type, 4) + data;
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + typed + BigEndian32(Crc32(typed));
}

// A 1x1 grey PNG with a text chunk of about a kilobyte.
std::string PngImage(const std::string& label) {
  std::string text = "Comment";
  text += '\0';
  while (text.size() < 1000) text += label + " ";
  // One row: filter byte and one pixel, zlib-wrapped as a stored block.
  const std::string pixels("\x78\x01\x01\x02\x00\xfd\xff\x00\x00\x00\x02\x00\x01", 13);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", std::string("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00", 13)) +
         PngChunk("tEXt", text) + PngChunk("IDAT", pixels) + PngChunk("IEND", "");
}

// The path doubles as the label, which is what makes the bytes of two images differ. Any name that
// does not end in ".png" gets a GIF.
std::string ImageBytes(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0 ? PngImage(path) : GifImage(path);
}

const char kStyleSheet[] =
    "body { font-family: sans-serif; margin: 2em; }\n"
    "h1 { background: url(img/shared0.gif) no-repeat; padding-left: 20px; }\n"
    "ul.site li { display: inline; margin-right: 1em; }\n";

const char kScript[] =
    "// Marks the current section in the navigation.\n"
    "document.addEventListener('DOMContentLoaded', function () {\n"
    "  var links = document.getElementsByTagName('a');\n"
    "  for (var i = 0; i < links.length; i++) {\n"
    "    if (links[i].href === location.href) links[i].className = 'here';\n"
    "  }\n"
    "});\n";

bool WriteImages(const std::string& root, int directories) {
  for (int dir = 0; dir < directories; ++dir) {
    for (int image = 0; image < kImagesPerDirectory; ++image) {
      const std::string path = ImagePath(dir, image);
      if (!WriteFile(root, path, ImageBytes(path))) return false;
    }
  }
  for (int image = 0; image < kSharedImages; ++image) {
    const std::string path = SharedImagePath(image);
    if (!WriteFile(root, path, ImageBytes(path))) return false;
  }
  return true;
}

}  // namespace

// Stops at the first file that fails and leaves those already written in place. counts may be
// null, and it is filled only after everything is on disk.
bool GenerateSite(const std::string& root, const SiteOptions& options, SiteCounts* counts) {
  if (options.pages < 1) return false;
  for (int page = 0; page < options.pages; ++page) {
    if (!WriteFile(root, PagePath(page), PageText(page, options))) return false;
  }
  // Rounds up so that a partly filled last directory gets its images too: 1000 pages need 50
  // directories, 1001 need 51.
  const int directories = (options.pages + kPagesPerDirectory - 1) / kPagesPerDirectory;
  if (!WriteImages(root, directories)) return false;
  if (!WriteFile(root, "style.css", kStyleSheet) || !WriteFile(root, "script.js", kScript)) return false;
  if (counts) *counts = CountSite(options);
  return true;
}

}  // namespace qvl::bench
