// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/content_decoder.h"

#include <cstring>

#include "common/ascii.h"

namespace qvl {
namespace {

constexpr std::size_t kOutPiece = 16384;

// A zlib header has method 8 in the low four bits of its first byte and, read as a big-endian
// number, divides by 31: 0x78 0x9C is 30876 = 31 * 996.
bool IsZlibHeader(unsigned char first, unsigned char second) {
  return (first & 0x0F) == 8 && (first * 256 + second) % 31 == 0;
}

}  // namespace

ContentCoding ContentCodingOf(std::string_view value) {
  value = TrimmedBlanks(value);
  const auto is = [&](const char* name) {
    return std::strlen(name) == value.size() && CompareNoCaseN(value.data(), name, value.size()) == 0;
  };
  if (value.empty() || is("identity")) return ContentCoding::Identity;
  if (is("gzip") || is("x-gzip")) return ContentCoding::Gzip;
  if (is("deflate")) return ContentCoding::Deflate;
  return ContentCoding::Unknown;
}

ContentDecoder::ContentDecoder(ContentCoding coding, std::uint64_t limit, ByteSink& out)
    : coding_(coding), limit_(limit), out_(out) {}

ContentDecoder::~ContentDecoder() {
  if (started_) inflateEnd(&stream_);
}

bool ContentDecoder::Start(bool rawDeflate) {
  // zlib takes the format from the window bits: 15 + 16 expects a gzip wrapper, 15 a zlib one, and
  // -15 none.
  const int window = coding_ == ContentCoding::Gzip ? 15 + 16 : (rawDeflate ? -15 : 15);
  if (inflateInit2(&stream_, window) != Z_OK) {
    result_ = DecodeResult::Corrupt;
    return false;
  }
  started_ = true;
  return true;
}

bool ContentDecoder::Put(const char* data, std::size_t size) {
  if (result_ != DecodeResult::Ok) return false;
  if (size == 0 || ended_) return true;
  if (!sniffed_) {
    bool raw = false;
    if (coding_ == ContentCoding::Deflate) {
      // Two bytes tell a wrapped deflate stream from a raw one.
      if (!hasFirst_ && size == 1) {
        first_ = data[0];
        hasFirst_ = true;
        return true;
      }
      const unsigned char b0 = static_cast<unsigned char>(hasFirst_ ? first_ : data[0]);
      const unsigned char b1 = static_cast<unsigned char>(hasFirst_ ? data[0] : data[1]);
      raw = !IsZlibHeader(b0, b1);
    }
    sniffed_ = true;
    if (!Start(raw)) return false;
    // The byte held back by an earlier Put has not been through zlib yet, so it goes in ahead of
    // data.
    if (hasFirst_ && !Inflate(&first_, 1)) return false;
  }
  return Inflate(data, size);
}

bool ContentDecoder::Inflate(const char* data, std::size_t size) {
  unsigned char out[kOutPiece];
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_.avail_in = static_cast<uInt>(size);
  stream_.avail_out = 1;  // nothing pending yet
  // A full output piece may leave more output inside zlib, also with no
  // input left.
  while (!ended_ && (stream_.avail_in > 0 || stream_.avail_out == 0)) {
    stream_.next_out = out;
    stream_.avail_out = sizeof out;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      // What follows a finished gzip member and is no new one is ignored.
      if (betweenMembers_) {
        ended_ = true;
        return true;
      }
      result_ = DecodeResult::Corrupt;
      return false;
    }
    const std::size_t produced = sizeof out - stream_.avail_out;
    // decoded_ never passes limit_, so the subtraction cannot wrap. With a limit of 20000, a first
    // full piece of 16384 leaves 3616; a second piece larger than that is refused before any of it
    // reaches out_.
    if (produced > limit_ - decoded_) {
      result_ = DecodeResult::TooLarge;
      return false;
    }
    decoded_ += produced;
    if (produced > 0) betweenMembers_ = false;
    if (produced > 0 && !out_.Put(reinterpret_cast<const char*>(out), produced)) {
      result_ = DecodeResult::SinkFailed;
      return false;
    }
    if (status == Z_STREAM_END) {
      // Concatenated gzip members make one body.
      if (coding_ != ContentCoding::Gzip || inflateReset(&stream_) != Z_OK) {
        ended_ = true;
      } else {
        betweenMembers_ = true;
      }
    } else if (status == Z_BUF_ERROR && produced == 0) {
      break;  // needs more input
    }
  }
  return true;
}

DecodeResult ContentDecoder::Finish() {
  // A body without any bytes passes, but a deflate body of a single byte does not: it was held
  // back and never decoded.
  const bool unfinished = (sniffed_ && !ended_ && !betweenMembers_) || (hasFirst_ && !sniffed_);
  if (result_ == DecodeResult::Ok && unfinished) result_ = DecodeResult::Corrupt;
  return result_;
}

}  // namespace qvl
