#pragma once
// Host names and their IPv4 addresses, kept across runs. Entries stay in the
// order they were added and a name may occur twice; once full, each new
// pair replaces the first entry.
#include <cstdint>
#include <string>
#include <vector>

namespace qvl {

constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

class HostCache {
 public:
  static constexpr int kCapacity = 500;
  // Names read from the file keep at most this many characters.
  static constexpr int kLoadedNameMax = 94;
  // File name in the configuration directory, and the file's magic text.
  static constexpr const char* kFileName = "hostcache.b";
  static constexpr const char* kMagic = "Quorvalen host cache 1";

  struct Entry {
    std::string name;
    std::uint32_t address = 0;  // network byte order
  };

  // The address of the first entry named exactly name (case-sensitive), or
  // kAddressNone.
  std::uint32_t Find(const char* name) const;
  void Add(const char* name, std::uint32_t address);
  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& At(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  void Clear() { entries_.clear(); }

  // Replaces the contents with the file's; a missing or foreign file leaves
  // the cache empty. Returns true when the file was read.
  bool Load(const char* path);
  // Rewrites the file (via a temporary and a rename); true on success.
  bool Save(const char* path) const;

 private:
  std::vector<Entry> entries_;
};

// The cache file's path in the configuration directory.
std::string HostCachePath();

}  // namespace qvl
