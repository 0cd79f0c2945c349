// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/confined_path.h"

namespace qvl {

bool FileHandle::OpenForWriting(const char* path) {
  Close();
  error_ = 0;
  if (path == nullptr || path[0] == '\0') return false;
  // Stored files are the user's: the umask decides who else may read them.
  // A link planted at the name is replaced, never written through.
  const OpenedFile opened = OpenReplacingLink(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  fd_ = opened.fd;
  error_ = opened.error;
  return fd_ >= 0;
}

bool FileHandle::OpenToContinue(const char* path, std::int64_t keep) {
  Close();
  error_ = 0;
  if (path == nullptr || path[0] == '\0' || keep < 0) return false;
  const OpenedFile opened = OpenReplacingLink(path, O_RDWR, 0666);
  fd_ = opened.fd;
  if (fd_ < 0) {
    error_ = opened.error;
    return false;
  }
  errno = 0;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < keep ||
      ::ftruncate(fd_, keep) != 0 || ::lseek(fd_, keep, SEEK_SET) != keep) {
    error_ = errno != 0 ? errno : EINVAL;
    Close();
    return false;
  }
  return true;
}

long FileHandle::Write(const char* data, long length) {
  long written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd_, data + written, static_cast<std::size_t>(length - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so it is reported as a full disk; trying again
      // could loop forever.
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    written += n;
  }
  return written;
}

void FileHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FileSink::Begin(const char* path, std::size_t memoryLimit, std::string* memory) {
  used_ = 0;
  taken_ = 0;
  path_ = path;
  memoryLimit_ = memory != nullptr ? memoryLimit : 0;
  memory_ = memoryLimit_ > 0 ? memory : nullptr;
  if (memory_ != nullptr) {
    memory_->clear();
    return true;
  }
  return file_.OpenForWriting(path);
}

bool FileSink::Continue(const char* path, std::int64_t offset) {
  used_ = 0;
  taken_ = offset;
  path_ = path;
  memoryLimit_ = 0;
  memory_ = nullptr;
  return file_.OpenToContinue(path, offset);
}

// The body outgrew its memory: what was held goes to the file, which takes
// the rest.
bool FileSink::SpillToFile() {
  std::string* held = memory_;
  memory_ = nullptr;
  if (!file_.OpenForWriting(path_)) return false;
  const long length = static_cast<long>(held->size());
  // Goes past the buffer, which is still empty at this point, so the held bytes come first in the
  // file.
  const bool written = file_.Write(held->data(), length) == length;
  held->clear();
  held->shrink_to_fit();
  return written;
}

bool FileSink::Put(const char* data, std::size_t size) {
  taken_ += static_cast<std::int64_t>(size);
  if (memory_ != nullptr) {
    if (size <= memoryLimit_ - memory_->size()) {
      memory_->append(data, size);
      return true;
    }
    if (!SpillToFile()) return false;
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(kSize);
  while (size > 0) {
    if (used_ == kSize && !Flush()) return false;
    const std::size_t take = size < kSize - used_ ? size : kSize - used_;
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
  return true;
}

bool FileSink::Flush() {
  if (used_ == 0) return true;
  const long length = static_cast<long>(used_);
  used_ = 0;
  return file_.Write(buffer_.get(), length) == length;
}

}  // namespace qvl
