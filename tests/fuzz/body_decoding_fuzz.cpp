// SPDX-License-Identifier: GPL-3.0-or-later
// A body as it may arrive: the first byte picks the framing (chunked or
// not) and the content coding (none, gzip, deflate) and the size of the
// pieces it comes in; the rest is the body. Decoding must stay within the
// limit and never take more bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/chunked_decoder.h"
#include "net/content_decoder.h"

namespace {

constexpr std::uint64_t kLimit = 1u << 20;

struct CountingSink final : qvl::ByteSink {
  bool Put(const char*, std::size_t size) override {
    total += size;
    return true;
  }
  std::uint64_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const bool chunked = (flags & 1) != 0;
  const qvl::ContentCoding coding = (flags & 6) == 2   ? qvl::ContentCoding::Gzip
                                    : (flags & 6) == 4 ? qvl::ContentCoding::Deflate
                                                       : qvl::ContentCoding::Identity;
  const std::size_t piece = 1 + (flags >> 3) * 97;
  const char* body = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  CountingSink out;
  qvl::ContentDecoder decoder(coding, kLimit, out);
  qvl::ByteSink& content =
      coding == qvl::ContentCoding::Identity ? static_cast<qvl::ByteSink&>(out) : decoder;
  qvl::ChunkedDecoder framing;
  bool going = true;
  for (std::size_t at = 0; at < length && going;) {
    const std::size_t n = length - at < piece ? length - at : piece;
    if (chunked) {
      std::size_t used = 0;
      const qvl::ChunkedResult r = framing.Feed(body + at, n, used, content);
      if (used > n) __builtin_trap();
      going = r == qvl::ChunkedResult::More;
      at += used;
    } else {
      going = content.Put(body + at, n);
      at += n;
    }
  }
  if (coding != qvl::ContentCoding::Identity) {
    (void)decoder.Finish();
    if (decoder.Decoded() > kLimit || out.total > kLimit) __builtin_trap();
  }
  return 0;
}
