// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool SpillFile::Append(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  size_ += size;
  return true;
}

bool SpillFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  if (offset > size_ || size > size_ - offset) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace qvl
