// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An unnamed scratch file for what a crawl of millions of addresses must
// keep but seldom reads (the links of every page): on disk it costs no
// memory. It has no name, so it vanishes with the process however that ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qvl {

class SpillFile {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // In the program's cache directory; null when no such file can be made.
  [[nodiscard]] static std::unique_ptr<SpillFile> Create();

  SpillFile(PrivateTag, int fd) : fd_(fd) {}
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile();

  // Appends the bytes, gathered in memory into writes of a useful size;
  // false (and nothing of them counts) when the disk would not take them.
  [[nodiscard]] bool Append(const void* data, std::size_t size);
  // Reads size bytes at offset; false unless all of them were read.
  [[nodiscard]] bool ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
  std::uint64_t Size() const { return size_; }

 private:
  [[nodiscard]] bool Flush();

  int fd_ = -1;
  // Bytes on disk, then those gathered behind them.
  std::uint64_t written_ = 0;
  std::uint64_t size_ = 0;
  std::vector<unsigned char> gathered_;
};

}  // namespace qvl
