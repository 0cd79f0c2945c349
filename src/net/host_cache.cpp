// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/host_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/paths.h"
#include "project/record_file.h"

namespace qvl {

std::int64_t HostCache::Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint32_t HostCache::Find(const char* name, std::int64_t now) const {
  for (const Entry& entry : entries_) {
    // An entry dated after now, as when the clock was set back, is passed over too. One added at
    // 1000 is good through 87399 and expired at 87400.
    if (entry.name == name && entry.added <= now && now - entry.added < kLifetimeSeconds)
      return entry.address;
  }
  return kAddressNone;
}

void HostCache::Add(const char* name, std::uint32_t address, std::int64_t now) {
  if (Count() < kCapacity) {
    entries_.push_back(Entry{name, address, now});
  } else {
    entries_[0] = Entry{name, address, now};
  }
}

void HostCache::Forget(const char* name) {
  // Duplicates must all go, or Find could fall back on the next entry of that name.
  std::erase_if(entries_, [name](const Entry& entry) { return entry.name == name; });
}

bool HostCache::Load(const char* path) {
  entries_.clear();
  auto file = TRecordFile::Open(path, false);
  if (!file || file->CheckMagic(kMagic) != 1) return false;
  std::uint16_t count = 0;
  // A file with the right magic but no count gives an empty cache and still counts as read.
  if (file->ReadU16(count) != 2) return true;
  int wanted = count > kCapacity ? kCapacity : count;
  for (int i = 0; i < wanted; ++i) {
    std::string name = file->ReadTextAlloc(kLoadedNameMax + 1);
    unsigned char bytes[4];
    // A file cut short ends the list instead of adding entries made of nothing.
    if (file->ReadBytes(bytes, 4) != 4) break;
    Entry entry{std::move(name), 0, 0};
    std::memcpy(&entry.address, bytes, 4);  // stored as in memory: network order
    entries_.push_back(std::move(entry));
  }
  // The dates, one per entry, when the file has them all; entries without
  // one count as expired and are looked up again.
  if (count != entries_.size()) return true;
  std::vector<std::int64_t> added(entries_.size(), 0);
  bool dated = true;
  for (std::int64_t& when : added) {
    std::uint32_t seconds = 0;
    // After one failed read dated stays false, so no date is applied and the entries keep 0.
    dated = dated && file->ReadU32(seconds) == 4;
    when = seconds;
  }
  if (dated) {
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].added = added[i];
  }
  return true;
}

IoResult HostCache::Save(const char* path) const {
  IoResult opened;
  auto file = TRecordFile::Open(path, true, {}, &opened);
  if (!file) return opened;
  file->WriteMagic(kMagic);
  file->WriteU16(static_cast<std::uint16_t>(Count()));
  for (const Entry& entry : entries_) {
    file->WriteText(entry.name.c_str());
    file->WriteBytes(&entry.address, 4);
  }
  for (const Entry& entry : entries_) file->WriteU32(static_cast<std::uint32_t>(entry.added));
  return file->Close();
}

std::string HostCachePath() { return CacheDirectory() + "/" + HostCache::kFileName; }

std::string OldHostCachePath() { return ConfigDirectory() + "/" + HostCache::kFileName; }

void LoadHostCache(HostCache& cache) {
  const std::string path = HostCachePath();
  const std::string old = OldHostCachePath();
  struct stat st;
  if (::stat(old.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Once: a newer file wins and the old one goes; otherwise the old one
    // moves. Across file systems it is read where it is, and the next save
    // writes it in its new place.
    const bool haveNew = ::stat(path.c_str(), &st) == 0;
    if (haveNew || !MakeDirectoryPath(CacheDirectory()) || ::rename(old.c_str(), path.c_str()) != 0) {
      if (!haveNew) static_cast<void>(cache.Load(old.c_str()));
      // A cache left behind only costs look-ups; nothing to report.
      static_cast<void>(::unlink(old.c_str()));
      if (!haveNew) return;
    }
  }
  // A missing or foreign file is an empty cache.
  static_cast<void>(cache.Load(path.c_str()));
}

IoResult SaveHostCache(const HostCache& cache) {
  const IoResult made = MakeDirectoryPath(CacheDirectory());
  if (!made) return made;
  return cache.Save(HostCachePath().c_str());
}

std::string HostCacheSaveProblem(const IoResult& saved) {
  return "the host cache could not be saved to " + HostCachePath() + ": " +
         (saved.error != 0 ? std::strerror(saved.error) : "the file cannot be written");
}

}  // namespace qvl
