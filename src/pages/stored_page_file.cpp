#include "pages/stored_page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qvl {

StoredPageFile::StoredPageFile(const char* path) {
  do {
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

StoredPageFile::~StoredPageFile() { Close(); }

void StoredPageFile::Write(const char* data, std::size_t length) {
  while (length > 0 && error_ == 0 && fd_ >= 0) {
    if (used_ == kBufferSize) Flush();
    const std::size_t take = std::min(length, kBufferSize - used_);
    std::memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    length -= take;
  }
}

void StoredPageFile::Flush() {
  std::size_t done = 0;
  while (done < used_ && error_ == 0) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

bool StoredPageFile::Finish() {
  if (fd_ < 0) return false;
  if (error_ == 0) Flush();
  const bool closed = ::close(fd_) == 0;
  if (!closed && error_ == 0) error_ = errno;
  fd_ = -1;
  return closed && error_ == 0;
}

void StoredPageFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace qvl
