// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/bounded.h"
#include "platform/paths.h"

namespace qvl {
namespace {

// Without the terminator, so 8 characters.
constexpr std::size_t kPrefixLength = sizeof kSecretPrefix - 1;
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;

// The key lives only as long as one operation needs it.
class SecretKey {
 public:
  SecretKey() = default;
  // A plain memset on a dying object could be optimized away; sodium_memzero is not.
  ~SecretKey() { sodium_memzero(bytes_, sizeof bytes_); }
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  unsigned char* data() { return bytes_; }

 private:
  unsigned char bytes_[kKeySize] = {};
};

std::string KeyPath() { return ConfigDirectory() + "/" + kSecretKeyFileName; }

bool WriteAll(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    ssize_t written = write(fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

// A key file holds exactly kKeySize bytes; anything else is not our key.
bool ReadKey(const std::string& path, SecretKey* key) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char buffer[kKeySize + 1];
  std::size_t total = 0;
  while (total < sizeof buffer) {
    ssize_t got = read(fd, buffer + total, sizeof buffer - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  // Read only.
  (void)close(fd);
  bool ok = total == kKeySize;
  if (ok) std::memcpy(key->data(), buffer, kKeySize);
  sodium_memzero(buffer, sizeof buffer);
  return ok;
}

// The new key is written in full to a private temporary file and then
// linked into place, so a concurrent reader never sees a partial key and
// two programs creating it at once end up sharing one.
bool CreateKey(const std::string& path, SecretKey* key) {
  if (!EnsureConfigDirectory()) return false;
  std::string pattern = path + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  randombytes_buf(key->data(), kKeySize);
  bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, key->data(), kKeySize) && fsync(fd) == 0;
  // The writes and fsync were checked above.
  (void)close(fd);
  bool linked = written && link(temp.data(), path.c_str()) == 0;
  int linkError = errno;
  // The link, checked above, is what counts.
  (void)unlink(temp.data());
  if (linked) return true;
  return written && linkError == EEXIST && ReadKey(path, key);
}

bool LoadOrCreateKey(SecretKey* key) {
  if (sodium_init() < 0) return false;
  std::string path = KeyPath();
  if (ReadKey(path, key)) return true;
  if (access(path.c_str(), F_OK) == 0) return false;  // present but unusable: keep it
  return CreateKey(path, key);
}

}  // namespace

bool IsProtectedSecret(const char* stored) {
  return stored != nullptr && std::strncmp(stored, kSecretPrefix, kPrefixLength) == 0;
}

std::string ProtectSecret(const char* plain) {
  if (plain == nullptr || plain[0] == '\0') return std::string();
  SecretKey key;
  if (!LoadOrCreateKey(&key)) return std::string();
  std::size_t plainLength = std::strlen(plain);
  // A 10-character password takes 24 + 16 + 10 = 50 bytes, which become 68 Base64 characters after
  // the prefix.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plainLength);
  unsigned char* nonce = sealed.data();
  // A new nonce for each call, as one must not be reused under the same key; it is not secret and
  // travels with the ciphertext.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain),
                        plainLength, nonce, key.data());
  std::size_t textSize = sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  std::vector<char> text(textSize);
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  return std::string(kSecretPrefix) + text.data();
}

bool UnprotectSecret(const char* stored, char* out, std::size_t outSize) {
  if (outSize == 0) return false;
  // Cleared before anything can fail, so each later false return leaves an empty password.
  out[0] = '\0';
  if (stored == nullptr) return true;
  if (!IsProtectedSecret(stored)) {
    CopyBounded(out, stored, outSize);
    return true;
  }
  const char* text = stored + kPrefixLength;
  std::size_t textLength = std::strlen(text);
  // Four characters decode to at most three bytes, and the extra three cover a remainder: 68
  // characters get room for 54 bytes.
  std::vector<unsigned char> sealed(textLength / 4 * 3 + 3);
  std::size_t sealedLength = 0;
  // With a null end pointer the decoder also rejects trailing characters it cannot use. The length
  // test keeps the subtraction for plainLength from wrapping below zero.
  if (sodium_init() < 0 ||
      sodium_base642bin(sealed.data(), sealed.size(), text, textLength, nullptr, &sealedLength, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  SecretKey key;
  if (!ReadKey(KeyPath(), &key)) return false;
  std::size_t plainLength = sealedLength - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::vector<unsigned char> plain(plainLength + 1);
  const unsigned char* nonce = sealed.data();
  // The tag is verified before anything is decrypted, so a wrong key or altered text fails here
  // instead of giving garbage.
  if (crypto_secretbox_open_easy(plain.data(), nonce + crypto_secretbox_NONCEBYTES,
                                 sealedLength - crypto_secretbox_NONCEBYTES, nonce, key.data()) != 0)
    return false;
  plain[plainLength] = '\0';
  CopyBounded(out, reinterpret_cast<const char*>(plain.data()), outSize);
  sodium_memzero(plain.data(), plain.size());
  return true;
}

}  // namespace qvl
