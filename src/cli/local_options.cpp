// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/local_options.h"

#include <string>

#include "cli/project_io.h"
#include "common/bounded.h"

namespace qvl::cli {

namespace {
bool SetText(char* field, std::size_t size, const std::string& value, const char* option, std::FILE* err) {
  // The terminator needs one byte, so a field of 10 bytes takes at most 9 characters; a longer
  // value is refused rather than cut.
  if (value.size() >= size) {
    std::fprintf(err, "qvl: --%s is longer than %zu characters\n", option, size - 1);
    return false;
  }
  CopyBounded(field, value.c_str(), size);
  return true;
}

bool SetFlag(std::uint8_t* field, const std::string& value, const char* option, std::FILE* err) {
  bool flag = false;
  if (!ParseYesNo(value, &flag)) {
    std::fprintf(err, "qvl: --%s must be yes or no (not '%s')\n", option, value.c_str());
    return false;
  }
  *field = flag ? 1 : 0;
  return true;
}

// The position in names becomes the enum value, so the list must keep the order of TStorageMode:
// "short" is at 1 and stores mode 1.
bool SetStorage(TProject& project, const std::string& value, std::FILE* err) {
  const char* names[] = {"single", "short", "long"};
  for (int mode = 0; mode < 3; ++mode) {
    if (value == names[mode]) {
      project.StorageMode = static_cast<TStorageMode>(mode);
      return true;
    }
  }
  std::fprintf(err, "qvl: --storage must be single, short or long (not '%s')\n", value.c_str());
  return false;
}
}  // namespace

const std::vector<OptionSpec>& LocalOptionSpecs() {
  static const std::vector<OptionSpec> specs = {
      {"description", true},   {"base-dir", true},      {"storage", true},      {"days", true},
      {"extract-email", true}, {"remove-unused", true}, {"keep-cookies", true}, {"cookies", true}};
  return specs;
}

const char kLocalOptionsHelp[] =
    "Local options:\n"
    "  --description TEXT      project description\n"
    "  --base-dir DIR          directory that receives the copied sites\n"
    "  --storage MODE          single: one directory for the project; short: one per site;\n"
    "                          long: one per site and directory (default short)\n"
    "  --days N                an update fetches pages at least N days old again (0-100, default 10)\n"
    "  --extract-email yes|no  collect the e-mail addresses found in pages\n"
    "  --remove-unused yes|no  after an update, remove files no page links to any more\n"
    "  --keep-cookies yes|no   keep the crawl's cookies beside the project between updates\n"
    "                          (PROJECT.cookies, readable by you only)\n"
    "  --cookies FILE          start every crawl from this cookies.txt (as browsers and wget\n"
    "                          export them); \"\" for none\n";

bool ApplyStorageOption(const Arguments& args, TProject& project, std::FILE* err) {
  for (const auto& [name, value] : args.InOrder()) {
    if (name == "storage" && !SetStorage(project, value, err)) return false;
  }
  return true;
}

bool ApplyLocalOptions(const Arguments& args, TProject& project, std::FILE* err) {
  for (const auto& [name, value] : args.InOrder()) {
    bool ok = true;
    if (name == "description") {
      ok = SetText(project.Description, sizeof project.Description, value, "description", err);
    } else if (name == "base-dir") {
      ok = SetText(project.BaseDir, sizeof project.BaseDir, AbsoluteDirectory(value), "base-dir", err);
    } else if (name == "storage") {
      ok = SetStorage(project, value, err);
    } else if (name == "days") {
      long days = 0;
      ok = ParseBoundedInt(value, 0, 100, &days);
      if (ok) project.DaysUpdate = static_cast<std::int16_t>(days);
      if (!ok) std::fprintf(err, "qvl: --days must be a number from 0 to 100 (not '%s')\n", value.c_str());
    } else if (name == "extract-email") {
      ok = SetFlag(&project.ExtractEmail, value, "extract-email", err);
    } else if (name == "remove-unused") {
      ok = SetFlag(&project.RemoveUnused, value, "remove-unused", err);
    } else if (name == "keep-cookies") {
      ok = SetFlag(&project.KeepCookies, value, "keep-cookies", err);
    } else if (name == "cookies") {
      const std::string path = value.empty() ? value : AbsoluteDirectory(value);
      ok = SetText(project.CookieFile, sizeof project.CookieFile, path, "cookies", err);
    }
    if (!ok) return false;
  }
  return true;
}

const char* StorageModeText(TStorageMode mode) {
  switch (mode) {
    case TStorageMode::smSingle:
      return "Build Single Directory for all the project.";
    case TStorageMode::smShort:
      return "Build Short Directory for each Site";
    default:
      return "Build Long Directories for any Site";
  }
}

}  // namespace qvl::cli
