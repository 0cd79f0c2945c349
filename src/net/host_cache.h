// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host names and their IPv4 addresses, kept across runs. Entries stay in the
// order they were added and a name may occur twice; once full, each new
// pair replaces the first entry. An entry is trusted for a day: a server
// that moved is found again at its new address.
#include <cstdint>
#include <string>
#include <vector>

#include "common/io_result.h"

namespace qvl {

constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

class HostCache {
 public:
  static constexpr int kCapacity = 500;
  // Names read from the file keep at most this many characters.
  static constexpr int kLoadedNameMax = 94;
  // File name in the cache directory, and the file's magic text.
  static constexpr const char* kFileName = "hostcache.b";
  static constexpr const char* kMagic = "Quorvalen host cache 1";

  static constexpr std::int64_t kLifetimeSeconds = 24 * 60 * 60;

  struct Entry {
    std::string name;
    std::uint32_t address = 0;  // network byte order
    std::int64_t added = 0;     // seconds since 1970; 0 for entries of older files
  };

  // The address of the first entry named exactly name (case-sensitive) that
  // is younger than a day at now, or kAddressNone.
  [[nodiscard]] std::uint32_t Find(const char* name, std::int64_t now = Now()) const;
  void Add(const char* name, std::uint32_t address, std::int64_t now = Now());
  // Drops every entry of name (its address no longer answered).
  void Forget(const char* name);
  static std::int64_t Now();
  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& At(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  void Clear() { entries_.clear(); }

  // Replaces the contents with the file's; a missing or foreign file leaves
  // the cache empty. Returns true when the file was read.
  [[nodiscard]] bool Load(const char* path);
  // Rewrites the file (via a temporary and a rename); true on success. The
  // dates follow the entries, where older readers stop before them.
  IoResult Save(const char* path) const;

 private:
  std::vector<Entry> entries_;
};

// The cache file's path in the cache directory ($XDG_CACHE_HOME/quorvalen).
std::string HostCachePath();
// Where earlier versions kept it: the configuration directory.
std::string OldHostCachePath();

// Loads the cache file (missing or foreign: empty), first moving the one an
// earlier version left in the configuration directory.
void LoadHostCache(HostCache& cache);
// Writes it, making the cache directory first; why it failed when it did.
IoResult SaveHostCache(const HostCache& cache);
// What qvl and the desktop say when SaveHostCache failed (no prefix, no
// full stop): the path and the reason.
std::string HostCacheSaveProblem(const IoResult& saved);

}  // namespace qvl
