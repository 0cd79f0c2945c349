// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undoes a Content-Encoding of gzip or deflate as body bytes arrive, and
// stops a body whose decoded size passes a limit, so a small compressed
// answer cannot fill the disk.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/byte_sink.h"

namespace qvl {

enum class ContentCoding { Identity, Gzip, Deflate, Unknown };

// The coding one item of a Content-Encoding or Transfer-Encoding list
// names; empty is Identity.
ContentCoding ContentCodingOf(std::string_view value);

enum class [[nodiscard]] DecodeResult{
    Ok,
    TooLarge,  // the decoded body passed the limit
    Corrupt,
    SinkFailed,
};

class ContentDecoder final : public ByteSink {
 public:
  // Decoded bytes go to out, at most limit of them.
  ContentDecoder(ContentCoding coding, std::uint64_t limit, ByteSink& out);
  ~ContentDecoder() override;
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Encoded bytes in. False ends the body; Result() says why.
  [[nodiscard]] bool Put(const char* data, std::size_t size) override;
  // At the end of the body: a stream cut short is corrupt.
  DecodeResult Finish();
  DecodeResult Result() const { return result_; }
  std::uint64_t Decoded() const { return decoded_; }

 private:
  [[nodiscard]] bool Start(bool rawDeflate);
  [[nodiscard]] bool Inflate(const char* data, std::size_t size);

  ContentCoding coding_;
  std::uint64_t limit_;
  ByteSink& out_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  // Deflate is sent with and without the zlib wrapper; the first bytes tell.
  bool sniffed_ = false;
  bool hasFirst_ = false;
  char first_ = 0;
  bool betweenMembers_ = false;
  DecodeResult result_ = DecodeResult::Ok;
  std::uint64_t decoded_ = 0;
};

}  // namespace qvl
