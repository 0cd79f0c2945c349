// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compressed bodies for the tests, made with zlib.
#include <zlib.h>

#include <string>

namespace qvl::testing_support {

enum class Wrapper { Gzip, Zlib, Raw };

inline std::string Compress(const std::string& data, Wrapper wrapper) {
  z_stream z{};
  // zlib picks the wrapper from the window bits: 15 means a zlib header, 31 a gzip one, and a
  // negative value none.
  const int bits = wrapper == Wrapper::Gzip ? 15 + 16 : (wrapper == Wrapper::Zlib ? 15 : -15);
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // deflateBound made the buffer large enough for one Z_FINISH call to end the stream.
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace qvl::testing_support
