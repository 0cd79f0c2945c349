// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command-line arguments of one qvl command: positional words and options
// ("--name", "--name=value" or "--name value" for options that take one).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qvl::cli {

struct OptionSpec {
  const char* name;  // without the leading "--"
  bool takesValue;
};

class Arguments {
 public:
  // False, with a message naming the option on err, for an unknown option,
  // a missing value or a value given to a flag.
  [[nodiscard]] bool Parse(int argc, char** argv, const std::vector<OptionSpec>& specs, std::FILE* err);

  const std::vector<std::string>& Positional() const { return positional_; }
  [[nodiscard]] bool Has(const std::string& name) const { return options_.count(name) != 0; }
  // The value of an option, or fallback when it was not given.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  // Options in the order they were given (a later one wins where it matters).
  const std::vector<std::pair<std::string, std::string>>& InOrder() const { return ordered_; }

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> options_;
  std::vector<std::pair<std::string, std::string>> ordered_;
};

// A whole decimal number within [low, high]; false otherwise.
[[nodiscard]] bool ParseBoundedInt(const std::string& text, long low, long high, long* value);
// yes/no, on/off, true/false, 1/0.
[[nodiscard]] bool ParseYesNo(const std::string& text, bool* value);

}  // namespace qvl::cli
