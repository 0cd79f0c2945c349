// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace qvl {
namespace {

int OpenUnnamed(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without unnamed files: a named one, unlinked at once.
  std::string pattern = directory + "/spill-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) (void)::unlink(name.data());  // open descriptors keep it; a leftover is only space
  return named;
}

}  // namespace

std::unique_ptr<SpillFile> SpillFile::Create() {
  const std::string directory = CacheDirectory();
  if (!MakeDirectoryPath(directory)) return nullptr;
  const int fd = OpenUnnamed(directory);
  if (fd < 0) return nullptr;
  return std::make_unique<SpillFile>(PrivateTag{}, fd);
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) (void)::close(fd_);  // nothing written to it matters any more
}

namespace {
constexpr std::size_t kGatherBytes = 16 * 1024;

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size, std::uint64_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

bool SpillFile::Flush() {
  if (gathered_.empty()) return true;
  if (!WriteAll(fd_, gathered_.data(), gathered_.size(), written_)) return false;
  written_ += gathered_.size();
  gathered_.clear();
  return true;
}

bool SpillFile::Append(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (gathered_.size() + size > kGatherBytes && !Flush()) return false;
  if (size >= kGatherBytes) {
    if (!WriteAll(fd_, bytes, size, written_)) return false;
    written_ += size;
  } else {
    gathered_.insert(gathered_.end(), bytes, bytes + size);
  }
  size_ += size;
  return true;
}

bool SpillFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  if (offset > size_ || size > size_ - offset) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size && offset + done < written_) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - done, written_ - offset - done));
    const ssize_t n = ::pread(fd_, bytes + done, want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // The rest is still gathered in memory.
  if (done < size) {
    const std::size_t from = static_cast<std::size_t>(offset + done - written_);
    std::memcpy(bytes + done, gathered_.data() + from, size - done);
  }
  return true;
}

}  // namespace qvl
