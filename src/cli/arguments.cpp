// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qvl::cli {

namespace {
const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const auto& spec : specs) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}
}  // namespace

bool Arguments::Parse(int argc, char** argv, const std::vector<OptionSpec>& specs, std::FILE* err) {
  bool onlyPositional = false;
  // Starts at 0, so argv must begin with the first word after the command's name, not with the
  // program.
  for (int i = 0; i < argc; ++i) {
    std::string word = argv[i];
    // "-h" is help for every command, as on most tools.
    if (!onlyPositional && word == "-h" && FindSpec(specs, "help") != nullptr) word = "--help";
    // A lone "-" or a word such as "-x" falls in here and counts as positional.
    if (onlyPositional || word.size() < 3 || word.compare(0, 2, "--") != 0) {
      if (word == "--") {
        onlyPositional = true;
      } else {
        positional_.push_back(word);
      }
      continue;
    }
    const std::size_t equals = word.find('=');
    // Split at the first equals sign, so a value may contain more of them: "--name=a=b" gives the
    // name "name" and the value "a=b".
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* spec = FindSpec(specs, name);
    if (spec == nullptr) {
      std::fprintf(err, "qvl: unknown option --%s (see --help)\n", name.c_str());
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      if (!spec->takesValue) {
        if (name.find("password") != std::string::npos) {
          // A password in argv is visible to every user of the machine.
          std::fprintf(err,
                       "qvl: --%s takes no value: passwords are read from standard input or a prompt, "
                       "never from the command line\n",
                       name.c_str());
          return false;
        }
        std::fprintf(err, "qvl: option --%s takes no value\n", name.c_str());
        return false;
      }
      value = word.substr(equals + 1);
    } else if (spec->takesValue) {
      if (i + 1 >= argc) {
        std::fprintf(err, "qvl: option --%s needs a value\n", name.c_str());
        return false;
      }
      // Takes the next word whatever it looks like, even one with leading dashes, and steps past
      // it so that it is not parsed again.
      value = argv[++i];
    }
    // A repeated option overwrites its map entry but adds another to the list. A flag is stored
    // with an empty value, so Has, not Value, tells whether it was given.
    options_[name] = value;
    ordered_.emplace_back(name, value);
  }
  return true;
}

std::string Arguments::Value(const std::string& name, const std::string& fallback) const {
  const auto found = options_.find(name);
  return found == options_.end() ? fallback : found->second;
}

bool ParseBoundedInt(const std::string& text, long low, long high, long* value) {
  // Needed because strtol turns empty text into 0 with the end pointer on the terminator, which
  // would pass the checks below.
  if (text.empty()) return false;
  // strtol reports overflow through errno but never clears it, so an old error would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseYesNo(const std::string& text, bool* value) {
  for (const char* yes : {"yes", "on", "true", "1"}) {
    if (text == yes) return *value = true, true;
  }
  for (const char* no : {"no", "off", "false", "0"}) {
    if (text == no) return *value = false, true;
  }
  return false;
}

}  // namespace qvl::cli
