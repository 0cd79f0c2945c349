// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

class Secrets : public ::testing::Test {
 protected:
  // The config directory itself is not created here; the first ProtectSecret has to make it
  // together with the key.
  Secrets() : home_("QUORVALEN_HOME", scratch_ / "config") {}
  std::string KeyPath() const { return scratch_ / "config/secret.key"; }
  // Returns the buffer even when opening failed, so tests can check that a failure leaves an empty
  // string and not part of a password.
  std::string Open(const std::string& stored, bool* ok = nullptr) {
    char out[255];
    bool opened = UnprotectSecret(stored.c_str(), out, sizeof out);
    if (ok) *ok = opened;
    return out;
  }

  ScratchDir scratch_;
  ScopedEnv home_;
};

TEST_F(Secrets, ProtectedFormRoundTripsAndHidesThePassword) {
  const char* password = "s3cret pass\"word";
  std::string stored = ProtectSecret(password);
  EXPECT_TRUE(IsProtectedSecret(stored.c_str()));
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  bool ok = false;
  EXPECT_EQ(Open(stored, &ok), password);
  EXPECT_TRUE(ok);
  // A fresh nonce each time: equal passwords do not give equal texts.
  EXPECT_NE(ProtectSecret(password), stored);
}

TEST_F(Secrets, KeyFileIsCreatedOnceOwnerOnly) {
  std::string stored = ProtectSecret("pw");
  struct stat st;
  ASSERT_EQ(stat(KeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  std::string key = ReadWholeFile(KeyPath());
  // A second call must reuse the key; a new one would make the values stored earlier unreadable.
  ProtectSecret("other");
  EXPECT_EQ(ReadWholeFile(KeyPath()), key);
}

TEST_F(Secrets, PlainValuesFromOldFilesReadAsThemselves) {
  bool ok = false;
  // Text without the prefix counts as plain and succeeds unchanged. An empty password stays empty
  // and is not sealed.
  EXPECT_EQ(Open("plain password", &ok), "plain password");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Open(""), "");
  EXPECT_EQ(ProtectSecret(""), "");
}

TEST_F(Secrets, UnopenableProtectedValuesReadAsEmpty) {
  std::string stored = ProtectSecret("pw");
  std::string prefix = kSecretPrefix;
  std::string tampered = stored;
  // Picks B where the character already is A, so the text really changes.
  tampered[prefix.size() + 40] = tampered[prefix.size() + 40] == 'A' ? 'B' : 'A';
  const std::string bad[] = {
      tampered,
      prefix,
      prefix + "!!!not base64!!!",
      prefix + "AAAA",  // shorter than nonce and tag
      stored.substr(0, stored.size() - 4),
  };
  for (const std::string& value : bad) {
    // Starts as true, so the false below must come from the call.
    bool ok = true;
    EXPECT_EQ(Open(value, &ok), "") << value;
    EXPECT_FALSE(ok) << value;
  }
  // Another user's (or a lost) key cannot open it either.
  std::remove(KeyPath().c_str());
  // With the key file gone, this call makes a new key, which does not fit the older text.
  ProtectSecret("new key");
  EXPECT_EQ(Open(stored), "");
}

TEST_F(Secrets, DamagedKeyFileIsNeitherUsedNorReplaced) {
  // Five bytes instead of 32. Writing a fresh key over a damaged one would give up any chance of
  // restoring it.
  scratch_.Write("config/secret.key", "short");
  EXPECT_EQ(ProtectSecret("pw"), "");
  EXPECT_EQ(ReadWholeFile(KeyPath()), "short");
}

TEST_F(Secrets, OutputIsCutToItsBuffer) {
  std::string stored = ProtectSecret("abcdefgh");
  // Room for three characters and the NUL. A cut result still counts as success, for sealed and
  // for plain values.
  char small[4];
  EXPECT_TRUE(UnprotectSecret(stored.c_str(), small, sizeof small));
  EXPECT_STREQ(small, "abc");
  EXPECT_TRUE(UnprotectSecret("plainword", small, sizeof small));
  EXPECT_STREQ(small, "pla");
}

}  // namespace
}  // namespace qvl
