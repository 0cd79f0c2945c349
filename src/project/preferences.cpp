// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/preferences.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "common/bounded.h"
#include "platform/paths.h"
#include "platform/secret.h"
#include "project/record_file.h"

namespace qvl {
namespace {

constexpr int kMaxText = 254;
constexpr std::uint32_t kMaxDelayMsPreference = 3600 * 1000;
constexpr int kMaxSpare6 = 260;
constexpr int kMaxLastProject = 259;
// The protected form of a 254-character password is about 400 characters.
constexpr int kMaxStoredPassword = 2047;

// Integers change only when the whole field arrived, so a file cut short
// never leaves half of a value behind.
void ReadS16Field(TRecordFile& file, std::int16_t* field) {
  std::int16_t value = 0;
  if (file.ReadS16(value) == 2) *field = value;
}

void ReadU8Field(TRecordFile& file, std::uint8_t* field) {
  std::uint8_t value = 0;
  if (file.ReadU8(value) == 1) *field = value;
}

void ReadPassword(TRecordFile& file, char (&password)[255]) {
  std::vector<char> stored(kMaxStoredPassword + 1);
  file.ReadTextInto(stored.data(), kMaxStoredPassword);
  // As wide as the stored form rather than the field, so that an overlong password shows its real
  // length to the check below.
  std::vector<char> plain(kMaxStoredPassword + 1);
  // A password sealed with another key reads as none: the user types it again.
  static_cast<void>(UnprotectSecret(stored.data(), plain.data(), plain.size()));
  // A password longer than the field is not cut into a different one.
  if (std::strlen(plain.data()) > static_cast<std::size_t>(kMaxText)) plain[0] = '\0';
  CopyBounded(password, plain.data());
  std::memset(plain.data(), 0, plain.size());
}

// The fields behind MaxFileMb, when the file has them; a value out of range
// keeps the default.
void ReadPaceAndAgent(TRecordFile& f, TPreferences* prefs) {
  if (f.AtEnd()) return;
  std::string agent;
  std::uint32_t delayMs = 0;
  std::uint32_t bandwidth = 0;
  if (f.ReadTextChecked(agent, kMaxText) != TRecordFile::TextRead::Whole) return;
  // An agent with a line break would add header lines of its own.
  if (agent.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos) {
    CopyBounded(prefs->UserAgent, agent.c_str());
  }
  if (f.ReadU32(delayMs) == 4 && delayMs <= kMaxDelayMsPreference) prefs->DelayMs = delayMs;
  if (f.ReadU32(bandwidth) == 4 && bandwidth <= kMaxBandwidthKBs) prefs->BandwidthKBs = bandwidth;
}

// "/a/b.cfg" gives "/a", "/b.cfg" gives "/", and a bare "b.cfg" gives an empty string, for which
// SavePreferences makes no directory.
std::string ParentOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return std::string();
  if (slash == path) return "/";
  return std::string(path, slash);
}

}  // namespace

const char* DefaultUserAgent() {
  return "VixQuorvalen/" QVL_VERSION " (+copies web sites for off-line reading)";
}

const std::vector<std::string>& UserAgentChoices() {
  static const std::vector<std::string> choices = {
      DefaultUserAgent(),
      "Mozilla/3.0b4Gold (WinNT; I)",
      "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36",
  };
  return choices;
}

void DefaultPreferences(TPreferences* prefs) {
  std::memset(prefs, 0, sizeof *prefs);
  prefs->MinDisk = 10;
  CopyBounded(prefs->Spare1, kDefaultSpare1);
  CopyBounded(prefs->Spare2, kDefaultSpare2);
  prefs->Spare3 = 0;
  prefs->TimeOut = 60;
  prefs->MaxRetries = 3;
  prefs->Spare4 = 3;
  prefs->MaxConnections = 7;
  prefs->Spare5 = 1;
  CopyBounded(prefs->Spare6, kDefaultSpare6);
  prefs->UseProxy = 0;
  prefs->ProxyPort = 0;
  prefs->ShowAbout = 1;
  prefs->MaxPerHost = kDefaultMaxPerHost;
  prefs->MaxFileMb = kDefaultMaxFileMb;
  prefs->MaxRenderPages = kDefaultMaxRenderPages;
}

int LoadPreferences(TPreferences* prefs, const char* path) {
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, false);
  if (!file || file->CheckMagic(kPreferencesMagic) != 1) return 0;
  TRecordFile& f = *file;
  ReadS16Field(f, &prefs->MinDisk);
  f.ReadTextInto(prefs->WebBrowser, kMaxText);
  f.ReadTextInto(prefs->Spare1, kMaxText);
  f.ReadTextInto(prefs->Spare2, kMaxText);
  ReadU8Field(f, &prefs->Spare3);
  ReadS16Field(f, &prefs->TimeOut);
  ReadS16Field(f, &prefs->MaxRetries);
  ReadS16Field(f, &prefs->Spare4);
  ReadS16Field(f, &prefs->MaxConnections);
  f.ReadTextInto(prefs->HttpUser, kMaxText);
  ReadPassword(f, prefs->HttpPass);
  ReadU8Field(f, &prefs->Spare5);
  f.ReadTextInto(prefs->Spare6, kMaxSpare6);
  ReadS16Field(f, &prefs->Spare7);
  ReadS16Field(f, &prefs->Spare8);
  ReadS16Field(f, &prefs->Spare9);
  ReadS16Field(f, &prefs->Spare10);
  f.ReadTextInto(prefs->LastProject, kMaxLastProject);
  ReadU8Field(f, &prefs->UseProxy);
  f.ReadTextInto(prefs->ProxyAddress, kMaxText);
  ReadS16Field(f, &prefs->ProxyPort);
  ReadS16Field(f, &prefs->Spare11);
  ReadU8Field(f, &prefs->ShowAbout);
  f.ReadTextInto(prefs->CaFile, kMaxLastProject);
  ReadU8Field(f, &prefs->AcceptUnverified);
  ReadS16Field(f, &prefs->MaxPerHost);
  std::uint32_t maxFileMb = 0;
  if (f.ReadU32(maxFileMb) == 4 && maxFileMb >= 1 && maxFileMb <= kLargestMaxFileMb) {
    prefs->MaxFileMb = maxFileMb;
  }
  std::int16_t renderPages = 0;
  if (f.ReadS16(renderPages) == 2 && renderPages >= 1 && renderPages <= kMostRenderPages) {
    prefs->MaxRenderPages = renderPages;
  }
  ReadPaceAndAgent(f, prefs);
  return 1;
}

bool SavePreferences(const TPreferences& prefs, const char* path) {
  std::string parent = ParentOf(path);
  // A folder that cannot be made fails the open below, which is reported.
  if (!parent.empty()) static_cast<void>(MakeDirectoryPath(parent));
  std::string password = ProtectSecret(prefs.HttpPass);
  bool passwordKept = password.empty() == (prefs.HttpPass[0] == '\0');

  RecordFileOptions options;
  // The user's own file: a link they made to it stays a link.
  options.followLink = true;
  options.ownerOnly = true;
  std::unique_ptr<TRecordFile> file = TRecordFile::Open(path, true, options);
  if (!file) return false;
  TRecordFile& f = *file;
  f.WriteMagic(kPreferencesMagic);
  f.WriteS16(prefs.MinDisk);
  f.WriteText(prefs.WebBrowser);
  f.WriteText(prefs.Spare1);
  f.WriteText(prefs.Spare2);
  f.WriteU8(prefs.Spare3);
  f.WriteS16(prefs.TimeOut);
  f.WriteS16(prefs.MaxRetries);
  f.WriteS16(prefs.Spare4);
  f.WriteS16(prefs.MaxConnections);
  f.WriteText(prefs.HttpUser);
  f.WriteText(password.c_str());
  f.WriteU8(prefs.Spare5);
  f.WriteText(prefs.Spare6);
  f.WriteS16(prefs.Spare7);
  f.WriteS16(prefs.Spare8);
  f.WriteS16(prefs.Spare9);
  f.WriteS16(prefs.Spare10);
  f.WriteText(prefs.LastProject);
  f.WriteU8(prefs.UseProxy);
  f.WriteText(prefs.ProxyAddress);
  f.WriteS16(prefs.ProxyPort);
  f.WriteS16(prefs.Spare11);
  f.WriteU8(prefs.ShowAbout);
  f.WriteText(prefs.CaFile);
  f.WriteU8(prefs.AcceptUnverified);
  f.WriteS16(prefs.MaxPerHost);
  f.WriteU32(prefs.MaxFileMb);
  f.WriteS16(prefs.MaxRenderPages);
  if (prefs.UserAgent[0] != '\0' || prefs.DelayMs != 0 || prefs.BandwidthKBs != 0) {
    f.WriteText(prefs.UserAgent);
    f.WriteU32(prefs.DelayMs);
    f.WriteU32(prefs.BandwidthKBs);
  }
  // Without a usable key the password would be lost: keep the old file.
  if (!passwordKept) f.MarkFailed();
  return file->Close().ok;
}

std::string PreferencesPath() { return ConfigDirectory() + "/" + kPreferencesFileName; }

int LoadStartupPreferences(TPreferences* prefs, const char* path, BrowserLookup lookup) {
  DefaultPreferences(prefs);
  const bool detect = lookup == BrowserLookup::Detect;
  // None found leaves the field empty, which opening a page handles.
  if (detect) (void)DetectBrowser(prefs->WebBrowser, sizeof prefs->WebBrowser);
  std::string defaultPath;
  if (path == nullptr) {
    defaultPath = PreferencesPath();
    path = defaultPath.c_str();
  }
  int loaded = LoadPreferences(prefs, path);
  // A command with arguments ("chromium --no-sandbox") is kept while its
  // program is there.
  if (detect && loaded == 1 && !BrowserProgramExists(prefs->WebBrowser)) {
    // As above: an empty field is handled where a page is opened.
    (void)DetectBrowser(prefs->WebBrowser, sizeof prefs->WebBrowser);
  }
  return loaded;
}

}  // namespace qvl
