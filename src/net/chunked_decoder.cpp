// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/chunked_decoder.h"

#include <algorithm>

#include "common/ascii.h"

namespace qvl {
namespace {

// Sixteen significant hex digits would already overflow what a body can
// hold here.
constexpr int kMaxSizeDigits = 15;

}  // namespace

bool ChunkedDecoder::LineByte(char c, bool& lineEnded) {
  lineEnded = c == '\n';
  if (lineEnded) return true;
  // A CR counts towards the length but not as text, so a line of just CR LF still passes as empty.
  if (c != '\r') lineHasText_ = true;
  return ++lineLength_ <= kMaxLineLength;
}

bool ChunkedDecoder::EndSizeLine() {
  if (!sawDigit_) return false;
  left_ = size_;
  size_ = 0;
  digits_ = 0;
  sawDigit_ = false;
  digitsOver_ = false;
  lineLength_ = 0;
  lineHasText_ = false;
  state_ = left_ == 0 ? State::Trailer : State::Data;
  return true;
}

ChunkedResult ChunkedDecoder::Feed(const char* data, std::size_t size, std::size_t& used, ByteSink& sink) {
  used = 0;
  while (used < size) {
    const char c = data[used];
    switch (state_) {
      case State::SizeLine: {
        ++used;
        bool ended = false;
        if (!LineByte(c, ended)) return ChunkedResult::Error;
        if (ended) {
          if (!EndSizeLine()) return ChunkedResult::Error;
          break;
        }
        const int hex = HexDigitValue(c);
        if (hex >= 0 && !digitsOver_) {
          // Leading zeros add nothing to the size, so they do not count.
          sawDigit_ = true;
          if ((size_ != 0 || hex != 0) && ++digits_ > kMaxSizeDigits) return ChunkedResult::Error;
          size_ = size_ * 16 + static_cast<std::uint64_t>(hex);
        } else if (c == ';' || c == ' ' || c == '\t' || c == '\r') {
          // An extension, or white space before one: the rest of the line
          // says nothing we use.
          digitsOver_ = true;
        } else if (!digitsOver_) {
          return ChunkedResult::Error;
        }
        break;
      }
      case State::Data: {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size - used));
        if (!sink.Put(data + used, take)) return ChunkedResult::SinkFailed;
        used += take;
        left_ -= take;
        if (left_ == 0) {
          state_ = State::DataEnd;
          dataEndCr_ = false;
        }
        break;
      }
      case State::DataEnd:
        ++used;
        if (c == '\r' && !dataEndCr_) {
          dataEndCr_ = true;
        } else if (c == '\n') {
          state_ = State::SizeLine;
          lineLength_ = 0;
          lineHasText_ = false;
        } else {
          return ChunkedResult::Error;
        }
        break;
      case State::Trailer: {
        ++used;
        if (++trailerBytes_ > kMaxTrailerBytes) return ChunkedResult::Error;
        bool ended = false;
        if (!LineByte(c, ended)) return ChunkedResult::Error;
        if (ended) {
          // An empty line (at most a CR) ends the trailers and the body.
          if (!lineHasText_) {
            state_ = State::Done;
            return ChunkedResult::Done;
          }
          lineLength_ = 0;
          lineHasText_ = false;
        }
        break;
      }
      case State::Done:
        return ChunkedResult::Done;
    }
  }
  return state_ == State::Done ? ChunkedResult::Done : ChunkedResult::More;
}

}  // namespace qvl
