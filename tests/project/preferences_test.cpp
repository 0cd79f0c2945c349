// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "common/bounded.h"
#include "platform/paths.h"
#include "platform/secret.h"
#include "project/record_file.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using Argv = std::vector<std::string>;

class RecordingStarter : public ProgramStarter {
 public:
  IoResult Start(const Argv& argv) override {
    started.push_back(argv);
    return {};
  }
  std::vector<Argv> started;
};

// A private configuration directory and a fake desktop with no browser yet.
class Prefs : public ::testing::Test {
 protected:
  Prefs()
      : home_("QUORVALEN_HOME", scratch_ / "config"),
        configHome_("XDG_CONFIG_HOME", scratch_ / "xdgconfig"),
        configDirs_("XDG_CONFIG_DIRS", scratch_ / "etc"),
        dataHome_("XDG_DATA_HOME", scratch_ / "xdgdata"),
        dataDirs_("XDG_DATA_DIRS", scratch_ / "share"),
        // No browser of the machine's own is found.
        path_("PATH", scratch_ / "bin"),
        browser_("BROWSER", nullptr) {
    DefaultPreferences(&prefs_);
  }

  // Both halves are needed: the setting that names the handler and the entry that holds its
  // command.
  void RegisterBrowser(const std::string& exec) {
    scratch_.Write("xdgconfig/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=web.desktop\n");
    scratch_.Write("share/applications/web.desktop", "[Desktop Entry]\nExec=" + exec + "\n");
  }
  std::string Path() const { return scratch_ / "config/qvl.cfg"; }

  ScratchDir scratch_;
  ScopedEnv home_, configHome_, configDirs_, dataHome_, dataDirs_, path_, browser_;
  TPreferences prefs_;
};

void ExpectSamePreferences(const TPreferences& a, const TPreferences& b) {
  EXPECT_EQ(a.MinDisk, b.MinDisk);
  EXPECT_STREQ(a.WebBrowser, b.WebBrowser);
  EXPECT_STREQ(a.Spare1, b.Spare1);
  EXPECT_STREQ(a.Spare2, b.Spare2);
  EXPECT_EQ(a.Spare3, b.Spare3);
  EXPECT_EQ(a.TimeOut, b.TimeOut);
  EXPECT_EQ(a.MaxRetries, b.MaxRetries);
  EXPECT_EQ(a.Spare4, b.Spare4);
  EXPECT_EQ(a.MaxConnections, b.MaxConnections);
  EXPECT_STREQ(a.HttpUser, b.HttpUser);
  EXPECT_STREQ(a.HttpPass, b.HttpPass);
  EXPECT_EQ(a.Spare5, b.Spare5);
  EXPECT_STREQ(a.Spare6, b.Spare6);
  EXPECT_EQ(a.Spare7, b.Spare7);
  EXPECT_EQ(a.Spare8, b.Spare8);
  EXPECT_EQ(a.Spare9, b.Spare9);
  EXPECT_EQ(a.Spare10, b.Spare10);
  EXPECT_STREQ(a.LastProject, b.LastProject);
  EXPECT_EQ(a.UseProxy, b.UseProxy);
  EXPECT_STREQ(a.ProxyAddress, b.ProxyAddress);
  EXPECT_EQ(a.ProxyPort, b.ProxyPort);
  EXPECT_EQ(a.Spare11, b.Spare11);
  EXPECT_EQ(a.ShowAbout, b.ShowAbout);
  EXPECT_STREQ(a.CaFile, b.CaFile);
  EXPECT_EQ(a.AcceptUnverified, b.AcceptUnverified);
  EXPECT_EQ(a.MaxPerHost, b.MaxPerHost);
  EXPECT_EQ(a.MaxFileMb, b.MaxFileMb);
  EXPECT_EQ(a.MaxRenderPages, b.MaxRenderPages);
}

// The file layout written field by field, for files this program would not
// write itself (plain passwords of old files, texts that do not fit).
void WriteLayout(const std::string& path, const char* password, const char* webBrowser = "",
                 const char* lastProject = "") {
  // A fresh scratch directory has no config directory yet, so the part of the path before the last
  // slash is made first.
  EXPECT_TRUE(MakeDirectoryPath(path.substr(0, path.rfind('/'))));
  auto f = TRecordFile::Open(path.c_str(), true);
  // In a helper, a failed ASSERT returns from the helper only; the calling test goes on.
  ASSERT_TRUE(f);
  // The fields carry no names or tags, so the reader relies on this order and on these widths.
  f->WriteMagic(kPreferencesMagic);
  // The numbers differ from the defaults, 25 against 10 here, so a test can tell a loaded field
  // from an untouched one.
  f->WriteS16(25);
  f->WriteText(webBrowser);
  f->WriteText("s1");
  f->WriteText("s2");
  f->WriteU8(4);
  f->WriteS16(30);
  f->WriteS16(5);
  f->WriteS16(6);
  f->WriteS16(12);
  f->WriteText("user");
  f->WriteText(password);
  f->WriteU8(0);
  f->WriteText("s6");
  // Writes 0, -1, -2 and -3 for Spare7 to Spare10.
  for (int i = 0; i < 4; ++i) f->WriteS16(static_cast<std::int16_t>(-i));
  f->WriteText(lastProject);
  f->WriteU8(1);
  f->WriteText("proxy.local");
  f->WriteS16(8080);
  f->WriteS16(9);
  // The layout ends with ShowAbout. The certificate file, AcceptUnverified and the limits that
  // SavePreferences also writes are absent, as in an older file.
  f->WriteU8(0);
  ASSERT_TRUE(f->Close());
}

TEST_F(Prefs, DefaultsWhenThereIsNoFile) {
  // 0 says that no file was read; the record is usable all the same.
  EXPECT_EQ(LoadStartupPreferences(&prefs_), 0);
  EXPECT_EQ(prefs_.MinDisk, 10);
  EXPECT_EQ(prefs_.TimeOut, 60);
  EXPECT_EQ(prefs_.MaxRetries, 3);
  EXPECT_EQ(prefs_.MaxConnections, 7);
  EXPECT_EQ(prefs_.MaxPerHost, 6);
  EXPECT_EQ(prefs_.UseProxy, 0);
  EXPECT_EQ(prefs_.ProxyPort, 0);
  EXPECT_EQ(prefs_.ShowAbout, 1);
  EXPECT_STREQ(prefs_.WebBrowser, "");  // nothing registered
  EXPECT_STREQ(prefs_.HttpPass, "");
  EXPECT_STREQ(prefs_.LastProject, "");
  EXPECT_EQ(std::strlen(prefs_.Spare1), 16u);
  EXPECT_EQ(std::strlen(prefs_.Spare2), 11u);
  EXPECT_EQ(std::strlen(prefs_.Spare6), 7u);
  EXPECT_EQ(std::strlen(kPreferencesFileName), 7u);
  EXPECT_EQ(PreferencesPath(), Path());
}

TEST_F(Prefs, MissingForeignOrShortFilesKeepTheRecord) {
  // 77 and "kept" differ from the defaults, so a load that reset the record before failing would
  // show.
  prefs_.MinDisk = 77;
  CopyBounded(prefs_.HttpUser, "kept");
  TPreferences before = prefs_;
  std::string magic = kPreferencesMagic;
  // The signature is 20 characters long and has to match to its last one. The zeros after the
  // foreign signature could otherwise be read as a whole set of empty fields.
  const std::string contents[] = {
      "", magic.substr(0, 19),                          // shorter than the signature
      "Vix Quorvalen Prefs2" + std::string(200, '\0'),  // another signature
  };
  EXPECT_EQ(LoadPreferences(&prefs_, (scratch_ / "missing").c_str()), 0);
  for (const std::string& bytes : contents) {
    std::string path = scratch_.Write("foreign.cfg", bytes);
    EXPECT_EQ(LoadPreferences(&prefs_, path.c_str()), 0);
  }
  EXPECT_EQ(LoadPreferences(&prefs_, scratch_.Path().c_str()), 0);  // a directory
  ExpectSamePreferences(prefs_, before);
}

TEST_F(Prefs, EveryFieldRoundTrips) {
  TPreferences saved;
  DefaultPreferences(&saved);
  saved.MinDisk = -2;
  CopyBounded(saved.WebBrowser, "/usr/bin/web");
  CopyBounded(saved.Spare1, std::string(254, 'x').c_str());
  CopyBounded(saved.Spare2, "");
  saved.Spare3 = 255;
  saved.TimeOut = 120;
  saved.MaxRetries = 20;
  saved.Spare4 = -32768;
  saved.MaxConnections = 100;
  CopyBounded(saved.HttpUser, "alice");
  CopyBounded(saved.HttpPass, std::string(254, 'p').c_str());
  saved.Spare5 = 0;
  CopyBounded(saved.Spare6, std::string(260, 'y').c_str());
  saved.Spare7 = 1;
  saved.Spare8 = 2;
  saved.Spare9 = 32767;
  saved.Spare10 = -1;
  CopyBounded(saved.LastProject, ("/home/alice/" + std::string(247, 'z')).c_str());
  saved.UseProxy = 1;
  CopyBounded(saved.ProxyAddress, "127.0.0.1");
  saved.ProxyPort = 3128;
  saved.Spare11 = 11;
  saved.ShowAbout = 0;
  CopyBounded(saved.CaFile, ("/etc/ca/" + std::string(251, 'c')).c_str());
  saved.AcceptUnverified = 1;
  saved.MaxPerHost = 3;
  saved.MaxRenderPages = 5;
  ASSERT_EQ(std::strlen(saved.LastProject), 259u);
  ASSERT_EQ(std::strlen(saved.CaFile), 259u);

  ASSERT_TRUE(SavePreferences(saved, Path().c_str()));
  ASSERT_EQ(LoadPreferences(&prefs_, Path().c_str()), 1);
  ExpectSamePreferences(prefs_, saved);

  std::string bytes = ReadWholeFile(Path());
  EXPECT_EQ(bytes.substr(0, 20), "Vix Quorvalen Prefs1");
  EXPECT_EQ(bytes.substr(20, 2), std::string("\xfe\xff", 2));  // MinDisk, little-endian
  EXPECT_EQ(bytes.substr(bytes.size() - 8, 2), std::string("\x03\x00", 2)) << "the per-host limit";
  EXPECT_EQ(bytes.substr(bytes.size() - 6, 4), std::string("\x00\x08\x00\x00", 4)) << "the file size limit";
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x05\x00", 2)) << "the rendered pages come last";

  // A file from before the rendered pages' limit: it is at its default.
  std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 2);
  DefaultPreferences(&prefs_);
  ASSERT_EQ(LoadPreferences(&prefs_, Path().c_str()), 1);
  EXPECT_EQ(prefs_.MaxRenderPages, kDefaultMaxRenderPages);
  EXPECT_EQ(prefs_.MaxFileMb, saved.MaxFileMb);
  bytes.resize(bytes.size() - 2);

  // A file from before the per-host limit: everything else as saved, the
  // limit at its default.
  bytes.resize(bytes.size() - 6);
  std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
  DefaultPreferences(&prefs_);
  ASSERT_EQ(LoadPreferences(&prefs_, Path().c_str()), 1);
  EXPECT_EQ(prefs_.MaxPerHost, 6);
  EXPECT_EQ(prefs_.AcceptUnverified, 1);
  EXPECT_EQ(MaxPerHostNumber(prefs_), 6);
}

TEST_F(Prefs, PasswordIsStoredSealedInAnOwnerOnlyFile) {
  CopyBounded(prefs_.HttpPass, "hunter2-secret");
  ASSERT_TRUE(SavePreferences(prefs_, Path().c_str()));
  std::string bytes = ReadWholeFile(Path());
  EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
  EXPECT_NE(bytes.find(kSecretPrefix), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Saving has to bring the mode back to 0600 and not take over that of the file it replaces.
  chmod(Path().c_str(), 0644);
  ASSERT_TRUE(SavePreferences(prefs_, Path().c_str()));
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TPreferences loaded;
  DefaultPreferences(&loaded);
  ASSERT_EQ(LoadPreferences(&loaded, Path().c_str()), 1);
  EXPECT_STREQ(loaded.HttpPass, "hunter2-secret");

  // Without the key that sealed it, the password reads as empty; the rest loads.
  std::remove((scratch_ / "config/secret.key").c_str());
  // loaded still holds the password from the load above, so the empty text must be written by this
  // call and not merely left over.
  ASSERT_EQ(LoadPreferences(&loaded, Path().c_str()), 1);
  EXPECT_STREQ(loaded.HttpPass, "");
  EXPECT_EQ(loaded.MinDisk, 10);
}

// A stored password without the prefix is taken as it stands.
TEST_F(Prefs, OldFilesWithPlainPasswordsStillLoad) {
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {"plain pw", "plain pw"},
      {std::string(254, 'a'), std::string(254, 'a')},
      {std::string(255, 'a'), ""},  // longer than the field: not cut into another password
  };
  for (const Case& c : cases) {
    WriteLayout(Path(), c.stored.c_str());
    DefaultPreferences(&prefs_);
    ASSERT_EQ(LoadPreferences(&prefs_, Path().c_str()), 1);
    EXPECT_EQ(prefs_.HttpPass, c.expected);
    // The fields after the password are still read in place.
    EXPECT_EQ(prefs_.Spare5, 0);
    // These values show that the 255 characters were read to their end although the field could
    // not hold them; a reader that stopped early would take the rest for the next fields.
    EXPECT_STREQ(prefs_.Spare6, "s6");
    EXPECT_EQ(prefs_.ProxyPort, 8080);
    // The default is 1, so the 0 proves that the last field of the layout was reached.
    EXPECT_EQ(prefs_.ShowAbout, 0);
    // Files from before the TLS fields: nothing extra trusted, nothing accepted.
    EXPECT_STREQ(prefs_.CaFile, "");
    EXPECT_EQ(prefs_.AcceptUnverified, 0);
  }
}

TEST_F(Prefs, FileCutShortKeepsTheFieldsItDoesNotHold) {
  WriteLayout(Path(), "pw");
  std::string bytes = ReadWholeFile(Path());
  // Cut in the middle of TimeOut: MinDisk and the texts before it arrive.
  std::size_t timeOutAt = 20 + 2 + (2 + 0) + (2 + 2) + (2 + 2) + 1;
  // timeOutAt is 20 + 2 + 2 + 4 + 4 + 1 = 33, each text being a two-byte length and its
  // characters. Keeping 34 bytes leaves one of TimeOut's two.
  scratch_.Write("config/qvl.cfg", bytes.substr(0, timeOutAt + 1));
  ASSERT_EQ(LoadPreferences(&prefs_, Path().c_str()), 1);
  EXPECT_EQ(prefs_.MinDisk, 25);
  EXPECT_STREQ(prefs_.Spare2, "s2");
  EXPECT_EQ(prefs_.Spare3, 4);
  EXPECT_EQ(prefs_.TimeOut, 60);  // half a field is no value
  // The full file has 12 here; the 7 is the default, kept because reading ended before this field.
  EXPECT_EQ(prefs_.MaxConnections, 7);
}

TEST_F(Prefs, SaveReportsFailureAndMakesTheDirectoryOnFirstUse) {
  // A regular file in place of the directory makes creating anything below it fail.
  scratch_.Write("blocker", "x");
  std::string path = scratch_ / "blocker/qvl.cfg";
  EXPECT_FALSE(SavePreferences(prefs_, path.c_str()));
  // The configuration directory is created on first save.
  EXPECT_TRUE(SavePreferences(prefs_, PreferencesPath().c_str()));

  // A password that cannot be sealed would be lost: the old file stays.
  std::string before = ReadWholeFile(Path());
  // A key file of the wrong size is neither used nor replaced, so the password below cannot be
  // sealed.
  scratch_.Write("config/secret.key", "short");
  CopyBounded(prefs_.HttpPass, "hunter2");
  // Without this change, a file written again could have the same MinDisk as before and hide part
  // of a wrong overwrite.
  prefs_.MinDisk = 99;
  EXPECT_FALSE(SavePreferences(prefs_, Path().c_str()));
  EXPECT_EQ(ReadWholeFile(Path()), before);
}

TEST_F(Prefs, StartupRedetectsABrowserThatIsGone) {
  ScratchDir bin;
  std::string mine = bin.Write("mybrowser", "#!/bin/sh\n");
  chmod(mine.c_str(), 0755);
  std::string spaced = bin.Write("My Browser/br", "#!/bin/sh\n");
  chmod(spaced.c_str(), 0755);
  RegisterBrowser("/usr/bin/registered --new-window %u");
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {mine, mine},                                  // still there: kept
      {spaced, spaced},                              // blanks in its path are no arguments
      {bin / "uninstalled", "/usr/bin/registered"},  // gone
      {"\"" + mine + "\"", "\"" + mine + "\""},      // quoted: its program is there
      {mine + " --private", mine + " --private"},    // arguments survive a restart
      {bin / "uninstalled --private", "/usr/bin/registered"},
  };
  for (const Case& c : cases) {
    WriteLayout(Path(), "", c.stored.c_str(), "/home/alice/site.QVL");
    ASSERT_EQ(LoadStartupPreferences(&prefs_), 1);
    EXPECT_EQ(prefs_.WebBrowser, c.expected) << c.stored;
    EXPECT_STREQ(prefs_.LastProject, "/home/alice/site.QVL");
  }
  // With no file the detected browser stands.
  std::remove(Path().c_str());
  EXPECT_EQ(LoadStartupPreferences(&prefs_), 0);
  EXPECT_STREQ(prefs_.WebBrowser, "/usr/bin/registered");
}

}  // namespace
}  // namespace qvl
