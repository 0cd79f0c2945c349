#include "net/host_cache.h"

#include <cstring>

#include "platform/paths.h"
#include "project/record_file.h"

namespace qvl {

std::uint32_t HostCache::Find(const char* name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return entry.address;
  }
  return kAddressNone;
}

void HostCache::Add(const char* name, std::uint32_t address) {
  if (Count() < kCapacity) {
    entries_.push_back(Entry{name, address});
  } else {
    entries_[0] = Entry{name, address};
  }
}

bool HostCache::Load(const char* path) {
  entries_.clear();
  auto file = TRecordFile::Open(path, false);
  if (!file || file->CheckMagic(kMagic) != 1) return false;
  std::uint16_t count = 0;
  if (file->ReadU16(count) != 2) return true;
  int wanted = count > kCapacity ? kCapacity : count;
  for (int i = 0; i < wanted; ++i) {
    std::string name = file->ReadTextAlloc(kLoadedNameMax + 1);
    unsigned char bytes[4];
    // A file cut short ends the list instead of adding entries made of nothing.
    if (file->ReadBytes(bytes, 4) != 4) break;
    Entry entry{std::move(name), 0};
    std::memcpy(&entry.address, bytes, 4);  // stored as in memory: network order
    entries_.push_back(std::move(entry));
  }
  return true;
}

bool HostCache::Save(const char* path) const {
  auto file = TRecordFile::Open(path, true);
  if (!file) return false;
  file->WriteMagic(kMagic);
  file->WriteU16(static_cast<std::uint16_t>(Count()));
  for (const Entry& entry : entries_) {
    file->WriteText(entry.name.c_str());
    file->WriteBytes(&entry.address, 4);
  }
  return file->Close();
}

std::string HostCachePath() { return ConfigDirectory() + "/" + HostCache::kFileName; }

}  // namespace qvl
