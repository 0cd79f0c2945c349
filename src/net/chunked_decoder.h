// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undoes the chunked transfer coding as bytes arrive, in pieces of any size:
// chunk-size lines (extensions ignored), the data, and the trailer lines
// after the last chunk, which are read and dropped.
#include <cstddef>
#include <cstdint>

#include "net/byte_sink.h"

namespace qvl {

enum class [[nodiscard]] ChunkedResult{
    More,   // all bytes taken; the body goes on
    Done,   // the body ended; bytes after its end were not taken
    Error,  // not chunked coding, or past a limit below
    SinkFailed,
};

class ChunkedDecoder {
 public:
  // A size line or a trailer line longer than this is no chunked coding.
  static constexpr std::size_t kMaxLineLength = 4096;
  static constexpr std::size_t kMaxTrailerBytes = 16384;

  // Takes bytes from data (used says how many), hands chunk data to sink.
  ChunkedResult Feed(const char* data, std::size_t size, std::size_t& used, ByteSink& sink);
  bool Finished() const { return state_ == State::Done; }

 private:
  enum class State { SizeLine, Data, DataEnd, Trailer, Done };
  // One line byte of a size line or a trailer; false on an error.
  [[nodiscard]] bool LineByte(char c, bool& lineEnded);
  [[nodiscard]] bool EndSizeLine();

  State state_ = State::SizeLine;
  std::uint64_t left_ = 0;  // data bytes left in the current chunk
  std::size_t lineLength_ = 0;
  bool lineHasText_ = false;
  std::size_t trailerBytes_ = 0;
  // Of the size line: its value, its digits, whether any came, and whether an
  // extension or white space has ended them.
  std::uint64_t size_ = 0;
  int digits_ = 0;  // significant ones
  bool sawDigit_ = false;
  bool digitsOver_ = false;
  bool dataEndCr_ = false;
};

}  // namespace qvl
