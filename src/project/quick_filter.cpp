// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/quick_filter.h"

namespace qvl {

namespace {
struct Preset {
  const char* name;
  std::uint8_t levels;
  bool sameDir;
  bool allClasses;
};

// Rows are found by the item's numeric value, so their order must follow TQuickFilter.
constexpr Preset kPresets[] = {
    {"Customize", 0, false, false},      {"Page (Text / Images)", 2, false, false},
    {"Page (All)", 2, false, true},      {"Directory (Text / Images)", 99, true, false},
    {"Directory (All)", 99, true, true}, {"Site (Text / Images)", 99, false, false},
    {"Site (All)", 99, false, true},
};
constexpr int kPresetCount = static_cast<int>(sizeof kPresets / sizeof kPresets[0]);

int PresetIndex(TQuickFilter item) {
  const int index = static_cast<int>(item);
  return index < kPresetCount ? index : -1;
}
}  // namespace

const char* QuickFilterName(TQuickFilter item) {
  const int index = PresetIndex(item);
  return index >= 0 ? kPresets[index].name : "";
}

void ApplyQuickFilter(TEntry& entry, TQuickFilter item) {
  const int index = PresetIndex(item);
  if (index < 0) return;
  entry.QuickFilter = item;
  // The item is already stored, and the fields keep what they held; row 0 supplies just its name.
  if (item == TQuickFilter::qfCustomize) return;
  const Preset& preset = kPresets[index];
  entry.MaxLevels = preset.levels;
  entry.SameDir = preset.sameDir ? 1 : 0;
  entry.External = 0;
  entry.Include[0] = '\0';
  entry.Exclude[0] = '\0';
  entry.Images = 1;
  // Images are on in each applied preset, and this value sets the other six classes. "Page (All)"
  // gives 2 levels, SameDir 0 and all seven classes on.
  const std::uint8_t rest = preset.allClasses ? 1 : 0;
  entry.Audio = entry.Video = entry.Java = entry.ActiveX = entry.Plugins = entry.Other = rest;
}

}  // namespace qvl
