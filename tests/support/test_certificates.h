// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A throw-away certificate authority and server certificates signed by it,
// made fresh for each test with OpenSSL: one good for the loopback names,
// one long expired, one for another host only.
#include <string>

namespace qvl::testing_support {

struct TestCertificates {
  std::string ca;         // the authority's certificate (PEM), for a CA file
  std::string key;        // the one private key of every server certificate
  std::string good;       // localhost, 127.0.0.1 and ::1; valid now
  std::string expired;    // the same names; its time ended yesterday
  std::string otherHost;  // only other.invalid
};

// Writes ca.pem, key.pem, good.pem, expired.pem and other.pem into
// directory; false with error set when OpenSSL refused.
bool MakeTestCertificates(const std::string& directory, TestCertificates* out, std::string* error);

}  // namespace qvl::testing_support
