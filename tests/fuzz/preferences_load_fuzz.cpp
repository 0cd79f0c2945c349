// SPDX-License-Identifier: GPL-3.0-or-later
// LoadPreferences on arbitrary bytes must not crash, and a file that loads
// must come back the same after a save and a reload.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/paths.h"
#include "project/preferences.h"

namespace {

// One private directory per run, which also holds the key that seals the
// password on save.
struct Scratch {
  Scratch() { setenv("QUORVALEN_HOME", dir.c_str(), 1); }
  std::string dir = qvl::fuzzing::ProcessScratchDir();
};

// Text is compared up to its terminator, so leftover bytes behind it and padding do not count as a
// difference. A field added to TPreferences goes unchecked until it is added here too.
bool Same(const qvl::TPreferences& a, const qvl::TPreferences& b) {
  auto text = [](const char* x, const char* y) { return std::strcmp(x, y) == 0; };
  return a.MinDisk == b.MinDisk && text(a.WebBrowser, b.WebBrowser) && text(a.Spare1, b.Spare1) &&
         text(a.Spare2, b.Spare2) && a.Spare3 == b.Spare3 && a.TimeOut == b.TimeOut &&
         a.MaxRetries == b.MaxRetries && a.Spare4 == b.Spare4 && a.MaxConnections == b.MaxConnections &&
         text(a.HttpUser, b.HttpUser) && text(a.HttpPass, b.HttpPass) && a.Spare5 == b.Spare5 &&
         text(a.Spare6, b.Spare6) && a.Spare7 == b.Spare7 && a.Spare8 == b.Spare8 && a.Spare9 == b.Spare9 &&
         a.Spare10 == b.Spare10 && text(a.LastProject, b.LastProject) && a.UseProxy == b.UseProxy &&
         text(a.ProxyAddress, b.ProxyAddress) && a.ProxyPort == b.ProxyPort && a.Spare11 == b.Spare11 &&
         a.ShowAbout == b.ShowAbout && text(a.CaFile, b.CaFile) && a.AcceptUnverified == b.AcceptUnverified;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (scratch.dir.empty()) return 0;
  std::string in = scratch.dir + "/in.cfg";
  std::string out = scratch.dir + "/out.cfg";
  FILE* file = std::fopen(in.c_str(), "wb");
  if (!file) return 0;
  // An empty input may come with a null pointer, which fwrite must not be given.
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  qvl::TPreferences loaded;
  // Both structs start from the same defaults, so a field that a load leaves alone still holds a
  // defined value for Same to compare.
  qvl::DefaultPreferences(&loaded);
  // Refusing the input is a valid outcome and ends the run. Once it has loaded, a failed save, a
  // refused reload or a changed field traps.
  if (qvl::LoadPreferences(&loaded, in.c_str()) != 1) return 0;
  if (!qvl::SavePreferences(loaded, out.c_str())) __builtin_trap();
  qvl::TPreferences again;
  qvl::DefaultPreferences(&again);
  if (qvl::LoadPreferences(&again, out.c_str()) != 1 || !Same(loaded, again)) __builtin_trap();
  return 0;
}
