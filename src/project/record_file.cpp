// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "common/little_endian.h"
#include "platform/atomic_file.h"

namespace qvl {
namespace {

// The largest length that the signed 16-bit count before a text can hold.
constexpr int kMaxTextLength = 32767;

}  // namespace

std::unique_ptr<TRecordFile> TRecordFile::Open(const char* path, bool forWriting, RecordFileOptions options,
                                               IoResult* failure) {
  const auto fail = [failure](int error) -> std::unique_ptr<TRecordFile> {
    if (failure != nullptr) *failure = IoResult::Failed(error);
    return nullptr;
  };
  if (!path || !*path) return fail(ENOENT);
  if (!forWriting) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat info;
    const int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
      // Not opened for writing.
      (void)::close(fd);
      return fail(error);
    }
    return std::make_unique<TRecordFile>(PrivateTag{}, fd, nullptr);
  }

  AtomicFileOptions atomic;
  atomic.ownerOnly = options.ownerOnly;
  atomic.durable = true;
  atomic.followLink = options.followLink;
  std::unique_ptr<AtomicFile> out = AtomicFile::Create(path, atomic, failure);
  if (!out) return nullptr;
  return std::make_unique<TRecordFile>(PrivateTag{}, -1, std::move(out));
}

// writing_ tests the parameter, so it must be initialised before out_ moves from it; the order of
// declaration in the class decides that. It stays true after Close() has emptied out_.
TRecordFile::TRecordFile(PrivateTag, int fd, std::unique_ptr<AtomicFile> out)
    : fd_(fd),
      writing_(out != nullptr),
      out_(std::move(out)),
      buffer_(std::make_unique<unsigned char[]>(kBufferSize)) {}

TRecordFile::~TRecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TRecordFile::MarkFailed() {
  if (out_) out_->MarkFailed();
}

IoResult TRecordFile::Close() {
  if (!writing_) {
    if (fd_ < 0) return IoResult::Failed(EBADF);
    // Opened for reading: nothing to lose.
    (void)::close(fd_);
    fd_ = -1;
    return IoResult{};
  }
  if (!out_) return IoResult::Failed(EBADF);
  const IoResult flushed = FlushBuffer();
  std::unique_ptr<AtomicFile> out = std::move(out_);
  if (!flushed) return flushed;
  return out->Commit();
}

IoResult TRecordFile::FlushBuffer() {
  const IoResult written =
      position_ == 0 ? IoResult{} : out_->Write(buffer_.get(), static_cast<std::size_t>(position_));
  position_ = 0;
  return written;
}

int TRecordFile::WriteBytes(const void* data, int n) {
  if (!out_ || n <= 0) return 0;
  // One call takes at most a buffer's worth, which fits once a flush has set position_ to 0.
  // Callers with longer data must loop on the returned count, as WriteText does.
  if (n > kBufferSize) n = kBufferSize;
  // A field is never split across a flush.
  if (position_ + n > kBufferSize - 1) static_cast<void>(FlushBuffer());  // a failure waits for Close()
  std::memcpy(buffer_.get() + position_, data, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

int TRecordFile::ReadBytes(void* data, int n) {
  if (writing_ || fd_ < 0 || n <= 0) return 0;
  if (n > kBufferSize) n = kBufferSize;
  if (filled_ - position_ < n) {
    int unread = filled_ - position_;
    // The unread tail moves to the front and new data is added behind it, so a field that
    // straddles two reads comes out in one piece. With 3 bytes unread and 4 wanted, the fourth
    // lands at offset 3. The ranges may overlap, hence memmove.
    std::memmove(buffer_.get(), buffer_.get() + position_, static_cast<std::size_t>(unread));
    filled_ = unread;
    position_ = 0;
    while (filled_ < kBufferSize && !atEnd_) {
      ssize_t got = ::read(fd_, buffer_.get() + filled_, static_cast<std::size_t>(kBufferSize - filled_));
      // A signal interrupted the read before any data came, so it is tried again; other errors are
      // returned as a negative errno.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -errno;
      if (got == 0) atEnd_ = true;
      filled_ += static_cast<int>(got);
    }
    // At the end of the file the caller gets what is left, possibly 0 bytes.
    if (filled_ < n) n = filled_;
  }
  std::memcpy(data, buffer_.get() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

bool TRecordFile::AtEnd() {
  if (writing_ || fd_ < 0) return true;
  if (position_ < filled_) return false;
  unsigned char next;
  // An empty buffer does not prove the end, so one byte is fetched to find out. A read error
  // counts as the end too.
  if (ReadBytes(&next, 1) != 1) return true;
  --position_;  // the byte stays unread
  return false;
}

// Reads n bytes in pieces of at most a buffer; the count that arrived.
int TRecordFile::ReadInto(unsigned char* data, int n) {
  int total = 0;
  while (total < n) {
    int got = ReadBytes(data + total, n - total);
    // An error and the end of the file both stop the loop, so callers see only a count that is too
    // small.
    if (got <= 0) break;
    total += got;
  }
  return total;
}

void TRecordFile::SkipBytes(long n) {
  unsigned char scrap[512];
  while (n > 0) {
    // Skipping 1000 bytes takes a piece of 512 and one of 488.
    int piece = n > static_cast<long>(sizeof scrap) ? static_cast<int>(sizeof scrap) : static_cast<int>(n);
    int got = ReadBytes(scrap, piece);
    if (got <= 0) return;
    n -= got;
  }
}

int TRecordFile::WriteText(const char* text) {
  if (!text) text = "";
  std::size_t length = std::strlen(text);
  bool whole = length <= static_cast<std::size_t>(kMaxTextLength);
  // A text of 40000 characters is written as its first 32767 with a matching count, so the file
  // stays readable, but the result is 0.
  int n = whole ? static_cast<int>(length) : kMaxTextLength;
  WriteS16(static_cast<std::int16_t>(n));
  int taken = 0;
  while (taken < n) {
    int written = WriteBytes(text + taken, n - taken);
    if (written <= 0) break;
    taken += written;
  }
  return (whole && taken == n) ? 1 : 0;
}

// destination needs maximum + 1 bytes. A text that ends early leaves the part that arrived,
// terminated, with result 0; one over maximum is skipped and leaves an empty string.
int TRecordFile::ReadTextInto(char* destination, int maximum) {
  std::int16_t stored = 0;
  ReadS16(stored);
  destination[0] = '\0';
  if (stored < 0) return 0;
  if (stored > maximum) {
    SkipBytes(stored);
    return 0;
  }
  int got = ReadInto(reinterpret_cast<unsigned char*>(destination), stored);
  destination[got] = '\0';
  return got == stored ? 1 : 0;
}

std::string TRecordFile::ReadTextAlloc(int limit) {
  std::int16_t stored = 0;
  ReadS16(stored);
  if (stored <= 0) return std::string();
  int keep = stored;
  if (limit < 1) limit = 1;
  // limit includes room for a terminator: with limit 10 and 25 bytes stored, 9 are kept and 16
  // skipped, leaving the file at the next field.
  if (keep + 1 > limit) keep = limit - 1;
  std::string text(static_cast<std::size_t>(keep), '\0');
  int got = ReadInto(reinterpret_cast<unsigned char*>(text.data()), keep);
  if (got == keep) SkipBytes(stored - keep);
  // Cuts the text at its first zero byte, if it holds one.
  text.resize(std::strlen(text.c_str()));
  return text;
}

TRecordFile::TextRead TRecordFile::ReadTextChecked(std::string& out, int maximum) {
  out.clear();
  std::int16_t stored = 0;
  if (ReadS16(stored) != 2) return TextRead::Short;
  if (stored < 0) return TextRead::Negative;
  if (stored > maximum) {
    // A file that ends during the skip still gives TooLong; the next field read then comes up
    // short.
    SkipBytes(stored);
    return TextRead::TooLong;
  }
  out.resize(static_cast<std::size_t>(stored));
  const int got = ReadInto(reinterpret_cast<unsigned char*>(out.data()), stored);
  if (got != stored) {
    out.clear();
    return TextRead::Short;
  }
  return TextRead::Whole;
}

int TRecordFile::WriteMagic(const char* magic) {
  return WriteBytes(magic, static_cast<int>(std::strlen(magic)));
}

int TRecordFile::CheckMagic(const char* magic) {
  int length = static_cast<int>(std::strlen(magic));
  char bytes[64];
  // A signature longer than the local buffer is refused before anything is read. Otherwise its
  // bytes are consumed even when they do not match.
  if (length > static_cast<int>(sizeof bytes)) return 0;
  if (ReadInto(reinterpret_cast<unsigned char*>(bytes), length) != length) return 0;
  return std::memcmp(bytes, magic, static_cast<std::size_t>(length)) == 0 ? 1 : 0;
}

int TRecordFile::WriteU8(std::uint8_t value) { return WriteBytes(&value, 1); }

int TRecordFile::WriteU16(std::uint16_t value) {
  unsigned char bytes[2];
  PutLe16(bytes, value);
  return WriteBytes(bytes, 2);
}
// The cast keeps the bit pattern: -2 becomes 65534 and is stored as the bytes FE FF.
int TRecordFile::WriteS16(std::int16_t value) { return WriteU16(static_cast<std::uint16_t>(value)); }

int TRecordFile::WriteU32(std::uint32_t value) {
  unsigned char bytes[4];
  PutLe32(bytes, value);
  return WriteBytes(bytes, 4);
}
int TRecordFile::WriteS32(std::int32_t value) { return WriteU32(static_cast<std::uint32_t>(value)); }

// The bytes that arrive overwrite the value's own bytes, as a raw read would.
int TRecordFile::ReadIntegerBytes(unsigned char* bytes, int width) {
  // Four bytes is the widest integer handled, so width must not exceed 4.
  unsigned char fresh[4];
  int got = ReadInto(fresh, width);
  for (int i = 0; i < got; ++i) bytes[i] = fresh[i];
  return got;
}

namespace {
// A signed field is read as the unsigned one of its width; the bits that did
// not arrive keep the value's own.
template <typename Signed, typename Unsigned>
int ReadSigned(TRecordFile& file, int (TRecordFile::*readUnsigned)(Unsigned&), Signed& value) {
  Unsigned bits = static_cast<Unsigned>(value);
  const int got = (file.*readUnsigned)(bits);
  value = static_cast<Signed>(bits);
  return got;
}
}  // namespace

int TRecordFile::ReadU8(std::uint8_t& value) { return ReadIntegerBytes(&value, 1); }

int TRecordFile::ReadU16(std::uint16_t& value) {
  unsigned char bytes[2];
  // The current value is laid out first, so bytes that never arrive keep their old content. If the
  // value is 0x1234 and only the byte FF arrives, the result is 0x12FF with a return of 1, which
  // is why callers compare the count with the width.
  PutLe16(bytes, value);
  int got = ReadIntegerBytes(bytes, 2);
  value = GetLe16(bytes);
  return got;
}

int TRecordFile::ReadS16(std::int16_t& value) { return ReadSigned(*this, &TRecordFile::ReadU16, value); }

int TRecordFile::ReadU32(std::uint32_t& value) {
  unsigned char bytes[4];
  PutLe32(bytes, value);
  int got = ReadIntegerBytes(bytes, 4);
  value = GetLe32(bytes);
  return got;
}

int TRecordFile::ReadS32(std::int32_t& value) { return ReadSigned(*this, &TRecordFile::ReadU32, value); }

}  // namespace qvl
