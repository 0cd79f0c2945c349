// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffered binary file through which every saved file is written and
// read: integers little-endian of 1, 2 or 4 bytes, texts as a signed 16-bit
// length and the bytes, signatures written bare. One pass from start to end,
// no seeking.
//
// A file opened for writing goes to a temporary file beside the target and
// replaces the target only on a successful Close(), so a crash, a kill or a
// full disk in the middle of a save leaves either the old file or the new one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/atomic_file.h"

namespace qvl {

struct RecordFileOptions {
  // Create the file readable by its owner only (files holding passwords).
  // An existing target keeps its own mode either way.
  bool ownerOnly = false;
  // Write through a symbolic link at the path (AtomicFileOptions).
  bool followLink = false;
};

class TRecordFile {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  static constexpr int kBufferSize = 10000;

  // Nothing when the file cannot be opened (reading) or the temporary file
  // cannot be created, or the target is a directory or not writable
  // (writing); failure, when given, says why.
  [[nodiscard]] static std::unique_ptr<TRecordFile> Open(const char* path, bool forWriting,
                                                         RecordFileOptions options = {},
                                                         IoResult* failure = nullptr);

  // Only Open() can name the tag: a descriptor to read, or the file to write.
  TRecordFile(PrivateTag, int fd, std::unique_ptr<AtomicFile> out);
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;
  // Closes a reading file; discards an unclosed writing file's temporary,
  // leaving the target as it was.
  ~TRecordFile();

  // Writing: flushes, syncs and renames the temporary over the target.
  // Fails with the first failure's reason when any write, the sync or the
  // rename failed; the target is then untouched and the temporary removed.
  // Reading: closes, and succeeds.
  IoResult Close();

  // A field writer that could not produce its field makes Close() fail, so
  // an incomplete file never replaces the old one.
  void MarkFailed();

  // n is lowered to the buffer size. Errors of the underlying write are
  // remembered for Close(), not reported here. Result: n.
  int WriteBytes(const void* data, int n);
  // Reading: true when no unread byte is left and the file has ended.
  [[nodiscard]] bool AtEnd();
  // n is lowered to the buffer size; fewer at the end of the file, a
  // negative error code when the read fails.
  int ReadBytes(void* data, int n);

  // Signed 16-bit length, then the bytes. 1 when the whole text was written
  // (texts longer than 32767 bytes are cut there and give 0).
  int WriteText(const char* text);
  // destination holds maximum + 1 bytes. 1 when a stored length L <= maximum
  // arrived in full. A longer stored text leaves the destination empty,
  // gives 0 and is skipped whole, so the following fields stay aligned; a
  // negative stored length reads as an empty text and gives 0.
  int ReadTextInto(char* destination, int maximum);
  // Keeps at most limit - 1 characters and skips the rest of a longer stored
  // text. Zero-terminated semantics: the text ends at its first zero byte.
  std::string ReadTextAlloc(int limit);

  // How a text field arrived, for readers that refuse a damaged file.
  enum class TextRead { Whole, TooLong, Negative, Short };
  // Stores the text whole (zero bytes included) when 0 <= L <= maximum and
  // all L bytes arrived; a longer text is skipped whole and leaves out empty.
  [[nodiscard]] TextRead ReadTextChecked(std::string& out, int maximum);

  // The magic's bytes alone, without length or terminator.
  int WriteMagic(const char* magic);
  // 1 only when as many bytes as the magic has were read and equal it.
  [[nodiscard]] int CheckMagic(const char* magic);

  // Integer fields; results as WriteBytes and ReadBytes. A short read at the
  // end of the file changes only the bytes that arrived.
  int WriteU8(std::uint8_t value);
  int WriteU16(std::uint16_t value);
  int WriteS16(std::int16_t value);
  int WriteU32(std::uint32_t value);
  int WriteS32(std::int32_t value);
  int ReadU8(std::uint8_t& value);
  int ReadU16(std::uint16_t& value);
  int ReadS16(std::int16_t& value);
  int ReadU32(std::uint32_t& value);
  int ReadS32(std::int32_t& value);
  // Enumerations stored as one unsigned byte keep whatever value the file
  // holds; the reader decides what an unknown value means.
  template <typename E>
  requires(std::is_enum_v<E> && sizeof(E) == 1) int WriteByteEnum(E value) {
    return WriteU8(static_cast<std::uint8_t>(value));
  }
  template <typename E>
  requires(std::is_enum_v<E> && sizeof(E) == 1) int ReadByteEnum(E& value) {
    auto raw = static_cast<std::uint8_t>(value);
    const int result = ReadU8(raw);
    value = static_cast<E>(raw);
    return result;
  }

 private:
  IoResult FlushBuffer();
  void SkipBytes(long n);
  int ReadInto(unsigned char* data, int n);
  int ReadIntegerBytes(unsigned char* bytes, int width);

  int fd_ = -1;  // reading
  bool writing_ = false;
  bool atEnd_ = false;
  std::unique_ptr<AtomicFile> out_;  // writing, until Close()
  int filled_ = 0;
  int position_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
};

}  // namespace qvl
