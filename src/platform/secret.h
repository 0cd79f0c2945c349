// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Passwords kept in saved files are stored in a protected form: sealed with
// a random per-user key (file "secret.key", mode 0600, in ConfigDirectory(),
// created on first use). Protected form = kSecretPrefix + Base64(nonce ||
// ciphertext). Values without the prefix are plain passwords from old files.
#include <cstddef>
#include <string>

namespace qvl {

inline constexpr const char kSecretPrefix[] = "qvlsec1:";
inline constexpr const char kSecretKeyFileName[] = "secret.key";

// The protected form of plain. An empty password stays empty. Returns an
// empty text when the key cannot be read or created, so a password is never
// written in the clear.
std::string ProtectSecret(const char* plain);

// Turns a stored value back into the password, into out (outSize bytes,
// always terminated). A value without the prefix is copied as it is. A
// protected value that cannot be opened (other key, damaged text) gives an
// empty password and false.
[[nodiscard]] bool UnprotectSecret(const char* stored, char* out, std::size_t outSize);

// True when stored carries the protected-form prefix.
[[nodiscard]] bool IsProtectedSecret(const char* stored);

}  // namespace qvl
