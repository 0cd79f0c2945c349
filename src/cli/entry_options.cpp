// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/entry_options.h"

#include <cstring>
#include <string>

#include "cli/password_input.h"
#include "common/ascii.h"
#include "common/bounded.h"
#include "net/request_extras.h"
#include "project/quick_filter.h"
#include "render/page_renderer.h"
#include "url/url.h"

namespace qvl::cli {

namespace {
// The seven file classes with their option names.
struct ClassFlag {
  const char* name;
  // A pointer to member, so one loop can set the flag of any class in whichever entry it is given.
  std::uint8_t TEntry::*field;
};
constexpr ClassFlag kClasses[] = {
    {"images", &TEntry::Images}, {"audio", &TEntry::Audio},     {"video", &TEntry::Video},
    {"java", &TEntry::Java},     {"activex", &TEntry::ActiveX}, {"plugins", &TEntry::Plugins},
    {"other", &TEntry::Other},
};

// The position in this list is cast to TQuickFilter in SetQuick, so the order must be that of the
// enum, and the loop there must cover the whole list.
const char* const kQuickNames[] = {"customize", "page-text-images", "page-all", "dir-text-images",
                                   "dir-all",   "site-text-images", "site-all"};

// Takes the array by reference, so only fields of exactly kEntryTextSize are accepted. A value of
// that length is already refused, as the terminator needs the last byte; text is rejected, not
// cut, and the field keeps its old content.
bool SetText(char (&field)[kEntryTextSize], const std::string& value, const char* option, std::FILE* err) {
  if (value.size() >= kEntryTextSize) {
    std::fprintf(err, "qvl: --%s is longer than %zu characters\n", option, kEntryTextSize - 1);
    return false;
  }
  CopyBounded(field, value.c_str());
  return true;
}

bool SetQuick(TEntry& entry, const std::string& value, std::FILE* err) {
  for (int i = 0; i < 7; ++i) {
    if (value == kQuickNames[i]) {
      ApplyQuickFilter(entry, static_cast<TQuickFilter>(i));
      return true;
    }
  }
  std::fprintf(err,
               "qvl: --quick must be one of customize, page-text-images, page-all, dir-text-images, "
               "dir-all, site-text-images, site-all (not '%s')\n",
               value.c_str());
  return false;
}

// Options that change what the quick filter would set.
bool SetFilterOption(TEntry& entry, const std::string& name, const std::string& value, std::FILE* err) {
  for (const auto& flag : kClasses) {
    // The comma expression stores the flag and then returns true. So "images" sets Images to 1,
    // and the next line lets "no-images" set it to 0.
    if (name == flag.name) return entry.*flag.field = 1, true;
    if (name == std::string("no-") + flag.name) return entry.*flag.field = 0, true;
  }
  if (name == "all-files") {
    for (const auto& flag : kClasses) entry.*flag.field = 1;
  } else if (name == "levels") {
    long levels = 0;
    if (!ParseBoundedInt(value, 1, 99, &levels)) {
      std::fprintf(err, "qvl: --levels must be a number from 1 to 99 (not '%s')\n", value.c_str());
      return false;
    }
    // Reached only for 1 to 99, so the value fits the 8-bit field.
    entry.MaxLevels = static_cast<std::uint8_t>(levels);
  } else if (name == "external" || name == "no-external") {
    // One comparison serves both spellings: "external" gives true, and "no-external", the only
    // other name that gets here, gives false.
    entry.External = name == "external";
  } else if (name == "same-dir" || name == "no-same-dir") {
    entry.SameDir = name == "same-dir";
  } else if (name == "include") {
    return SetText(entry.Include, value, "include", err);
  } else if (name == "exclude") {
    return SetText(entry.Exclude, value, "exclude", err);
  }
  return true;
}

// Must name the same options as SetFilterOption. One missing here would go to SetOtherOption,
// which accepts names it doesn't know, and the option would be silently ignored.
bool IsFilterOption(const std::string& name) {
  for (const char* filter :
       {"all-files", "levels", "external", "no-external", "same-dir", "no-same-dir", "include", "exclude"}) {
    if (name == filter) return true;
  }
  for (const auto& flag : kClasses) {
    if (name == flag.name || name == std::string("no-") + flag.name) return true;
  }
  return false;
}

// A header line goes in whole or not at all: one with a line break would
// add request lines of its own. A later line of the same name replaces it.
bool AddHeader(TEntry& entry, const std::string& line, std::FILE* err) {
  const HeaderCheck check = CheckHeaderLine(line);
  if (check != HeaderCheck::Fine || line.size() > kMaxHeaderLength) {
    // The line is shown with its breaks visible, not acted out on the terminal.
    std::string shown;
    for (char c : line)
      shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(err, "qvl: --header '%s' is refused: %s\n", shown.c_str(),
                 check != HeaderCheck::Fine ? HeaderCheckText(check) : "it is too long");
    return false;
  }
  const std::string name = line.substr(0, line.find(':'));
  std::erase_if(entry.Headers, [&name](const std::string& old) {
    return old.size() > name.size() && old[name.size()] == ':' &&
           CompareNoCaseN(old.c_str(), name.c_str(), name.size()) == 0;
  });
  if (entry.Headers.size() >= kMaxEntryHeaders) {
    std::fprintf(err, "qvl: --header: at most %zu header lines per entry\n", kMaxEntryHeaders);
    return false;
  }
  entry.Headers.push_back(line);
  return true;
}

bool SetPoliteOption(TEntry& entry, const std::string& name, const std::string& value, std::FILE* err) {
  if (name == "ignore-robots" || name == "obey-robots") {
    entry.IgnoreRobots = name == "ignore-robots";
  } else if (name == "no-headers") {
    entry.Headers.clear();
  } else if (name == "header") {
    return AddHeader(entry, value, err);
  } else if (name == "delay") {
    long delay = 0;
    if (!ParseBoundedInt(value, 0, static_cast<long>(kMaxDelayMs), &delay)) {
      std::fprintf(err, "qvl: --delay must be a number of milliseconds from 0 to %u (not '%s')\n",
                   kMaxDelayMs, value.c_str());
      return false;
    }
    entry.DelayMs = static_cast<std::uint32_t>(delay);
  }
  return true;
}

bool SetOtherOption(TEntry& entry, const std::string& name, const std::string& value, std::FILE* err) {
  if (name == "description") return SetText(entry.Description, value, "description", err);
  if (name == "user") return SetText(entry.User, value, "user", err);
  if (name == "enabled" || name == "disabled") {
    entry.Enabled = name == "enabled";
  } else if (name == "render" || name == "no-render") {
    SetRenderOptions(entry, name == "render", name == "render" && StoresPageShown(entry));
  } else if (name == "store-shown" || name == "no-store-shown") {
    SetRenderOptions(entry, RunsScripts(entry) || name == "store-shown", name == "store-shown");
  } else if (name == "ignore-robots" || name == "obey-robots" || name == "header" || name == "no-headers" ||
             name == "delay") {
    return SetPoliteOption(entry, name, value, err);
  } else if (name == "no-password") {
    entry.Pass[0] = '\0';
  } else if (name == "password") {
    if (!ReadPassword("Password: ", entry.Pass, sizeof entry.Pass, err)) {
      std::fprintf(err, "qvl: --password: no password of at most %zu characters on standard input\n",
                   sizeof entry.Pass - 1);
      return false;
    }
  }
  return true;
}
}  // namespace

const std::vector<OptionSpec>& EntryOptionSpecs() {
  static const std::vector<OptionSpec> specs = [] {
    std::vector<OptionSpec> list = {
        {"levels", true},       {"all-files", false},   {"external", false},       {"no-external", false},
        {"same-dir", false},    {"no-same-dir", false}, {"include", true},         {"exclude", true},
        {"user", true},         {"password", false},    {"no-password", false},    {"description", true},
        {"enabled", false},     {"disabled", false},    {"quick", true},           {"render", false},
        {"no-render", false},   {"store-shown", false}, {"no-store-shown", false}, {"ignore-robots", false},
        {"obey-robots", false}, {"header", true},       {"no-headers", false},     {"delay", true},
    };
    static const char* const negated[] = {"no-images",  "no-audio",   "no-video", "no-java",
                                          "no-activex", "no-plugins", "no-other"};
    for (const auto& flag : kClasses) list.push_back({flag.name, false});
    for (const char* name : negated) list.push_back({name, false});
    return list;
  }();
  return specs;
}

const char kEntryOptionsHelp[] =
    "Entry options:\n"
    "  --levels N            link levels to follow from the address (1-99)\n"
    "  --images --audio --video --java --activex --plugins --other\n"
    "                        file classes fetched besides pages (--no-CLASS to clear)\n"
    "  --all-files           all seven file classes\n"
    "  --external            follow links to other servers (--no-external)\n"
    "  --same-dir            follow only links in the address's directory (--no-same-dir)\n"
    "  --include MASKS       links to include; masks separated by blanks, e.g. \"*.htm */docs/*\"\n"
    "  --exclude MASKS       links to exclude, in the same form\n"
    "  --quick NAME          preset: customize, page-text-images, page-all, dir-text-images,\n"
    "                        dir-all, site-text-images, site-all\n"
    "  --user NAME           HTTP user name\n"
    "  --password            read the HTTP password from standard input, or from a prompt\n"
    "                        that does not echo (never from the command line)\n"
    "  --no-password         clear the HTTP password\n"
    "  --description TEXT    description shown in the entry list\n"
    "  --disabled            do not crawl this entry (--enabled)\n"
    "  --render              run the pages' scripts in headless Chromium, so that what they\n"
    "                        build and ask for is copied too (--no-render); slower\n"
    "  --store-shown         with --render: store each page as the browser shows it, its\n"
    "                        scripts removed (--no-store-shown)\n"
    "  --ignore-robots       do not ask the site's robots.txt (for sites you own; --obey-robots)\n"
    "  --header 'NAME: VALUE'  send this header line to the entry's host (repeatable; a line of\n"
    "                        the same name replaces the earlier one; --no-headers clears them)\n"
    "  --delay MS            milliseconds between two requests to one host (the larger of this\n"
    "                        and the preferences' delay is kept)\n";

bool ApplyEntryOptions(const Arguments& args, TEntry& entry, std::FILE* err) {
  if (args.Has("quick") && !SetQuick(entry, args.Value("quick"), err)) return false;
  for (const auto& [name, value] : args.InOrder()) {
    if (IsFilterOption(name)) {
      if (!SetFilterOption(entry, name, value, err)) return false;
      entry.QuickFilter = TQuickFilter::qfCustomize;
    } else if (name != "quick" && !SetOtherOption(entry, name, value, err)) {
      return false;
    }
  }
  // Refused here, not at the crawl: an entry that cannot render would copy
  // the empty shells the option is there to avoid.
  if ((args.Has("render") || args.Has("store-shown")) && RunsScripts(entry) && FindChromium().empty()) {
    std::fprintf(err,
                 "qvl: --render needs headless Chromium, which is not installed; install the Debian package "
                 "%s (apt-get install %s)\n",
                 kChromiumPackage, kChromiumPackage);
    return false;
  }
  return true;
}

namespace {
// The port text of address when it names no port a connection can use (a
// port beyond 16 bits would wrap around to some other server); empty when
// the port is fine or absent.
std::string InvalidPort(const char* address) {
  char host[kHostSize];
  // Dropped: not a web address leaves the pieces empty, which is what is read.
  (void)SplitWebAddress(address, host, nullptr, nullptr);
  // The port follows the last ":" after a bracketed IPv6 address, if any.
  const char* bracket = std::strrchr(host, ']');
  const char* colon = std::strrchr(bracket != nullptr ? bracket : host, ':');
  if (colon == nullptr || colon[1] == '\0') return "";
  const std::string digits = colon + 1;
  int port = -1;
  // Dropped: always true.
  (void)SplitHostPort(host, nullptr, &port);
  const bool number = digits.find_first_not_of("0123456789") == std::string::npos;
  return number && port >= 1 && port <= 65535 ? "" : digits;
}
}  // namespace

// Length is tested first, so an overlong address is never parsed. A bad port gets its own message;
// other faults share the general one below.
bool CheckWebAddress(const char* address, std::FILE* err) {
  if (std::strlen(address) < kEntryTextSize && IsWebAddress(address)) {
    const std::string port = InvalidPort(address);
    if (port.empty()) return true;
    std::fprintf(err, "qvl: '%s': invalid port %s\n", address, port.c_str());
    return false;
  }
  std::fprintf(err,
               "qvl: '%s' is not a valid address: it must start with http://, https:// or www., name a host, "
               "and be at most %zu characters long\n",
               address, kEntryTextSize - 1);
  return false;
}

}  // namespace qvl::cli
