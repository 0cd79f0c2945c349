// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace qvl::testing_support {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

constexpr long kDay = 24 * 60 * 60;

// The value is in OpenSSL's textual configuration syntax. The context gives it the certificates it
// may refer to: "hash" is computed from the subject's public key, so that key must be set before
// this is called.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores a copy, so the local extension is freed whether or not adding it worked.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for subjectCn, valid from start to end (seconds from now),
// signed by issuerKey; a self-signed one when issuer is null.
Cert MakeCertificate(EVP_PKEY* key, const char* subjectCn, long serial, long start, long end, X509* issuer,
                     EVP_PKEY* issuerKey, const char* names) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  // The encoded version counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), start);
  X509_gmtime_adj(X509_getm_notAfter(x), end);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subjectCn), -1,
                             -1, 0);
  // A self-signed certificate is its own issuer, so its subject name has to be filled in before it
  // is copied here.
  X509* signer = issuer != nullptr ? issuer : x;
  X509_set_issuer_name(x, X509_get_subject_name(signer));
  bool ok = true;
  if (issuer == nullptr) {
    ok &= AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
    ok &= AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    ok &= AddExtension(x, signer, NID_subject_key_identifier, "hash");
  } else {
    ok &= AddExtension(x, signer, NID_basic_constraints, "CA:FALSE");
    ok &= AddExtension(x, signer, NID_subject_alt_name, names);
    ok &= AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers every field set above. X509_sign returns the
  // signature's size, hence the test for 0.
  if (!ok || X509_sign(x, issuerKey, EVP_sha256()) == 0) return nullptr;
  return cert;
}

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  // A non-null cert decides what is written and key is then ignored. The private key goes out
  // unencrypted, as no cipher is given.
  const bool ok = cert != nullptr
                      ? PEM_write_X509(file, cert) == 1
                      : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closing comes first in the expression so the file is closed even after a failed write, and an
  // error while flushing counts as failure too.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool MakeTestCertificates(const std::string& directory, TestCertificates* out, std::string* error) {
  Key caKey(EVP_EC_gen("P-256"));
  Key serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    *error = "no EC key";
    return false;
  }
  const char* loopback = "DNS:localhost,IP:127.0.0.1,IP:::1";
  Cert ca = MakeCertificate(caKey.get(), "Quorvalen Test CA", 1, -kDay, 30 * kDay, nullptr, caKey.get(), "");
  if (!ca) {
    *error = "the CA certificate was refused";
    return false;
  }
  X509* issuer = ca.get();
  EVP_PKEY* signer = caKey.get();
  Cert good = MakeCertificate(serverKey.get(), "localhost", 2, -kDay, 30 * kDay, issuer, signer, loopback);
  // The validity runs from ten days ago to one day ago. Names, key and signer match the good
  // certificate, so a client rejecting only this one did so because of the date.
  Cert expired =
      MakeCertificate(serverKey.get(), "localhost", 3, -10 * kDay, -kDay, issuer, signer, loopback);
  Cert other = MakeCertificate(serverKey.get(), "other.invalid", 4, -kDay, 30 * kDay, issuer, signer,
                               "DNS:other.invalid");
  if (!good || !expired || !other) {
    *error = "a server certificate was refused";
    return false;
  }
  out->ca = directory + "/ca.pem";
  out->key = directory + "/key.pem";
  out->good = directory + "/good.pem";
  out->expired = directory + "/expired.pem";
  out->otherHost = directory + "/other.pem";
  if (!WritePem(out->ca, ca.get(), nullptr) || !WritePem(out->key, nullptr, serverKey.get()) ||
      !WritePem(out->good, good.get(), nullptr) || !WritePem(out->expired, expired.get(), nullptr) ||
      !WritePem(out->otherHost, other.get(), nullptr)) {
    *error = "cannot write the certificates into " + directory;
    return false;
  }
  return true;
}

}  // namespace qvl::testing_support
