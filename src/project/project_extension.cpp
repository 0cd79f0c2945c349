// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/project_extension.h"

#include <cstring>
#include <string>

#include "common/bounded.h"
#include "project/record_file.h"

namespace qvl {
namespace {

constexpr int kTagLength = 4;
// The block of the largest project this program writes stays far below.
constexpr std::uint32_t kMaxBlockBytes = 64u * 1024 * 1024;

bool EntryNeedsExtension(const TEntry& entry) {
  return entry.IgnoreRobots != 0 || entry.DelayMs != 0 || !entry.Headers.empty();
}

std::uint32_t TextBytes(const char* text) { return 2 + static_cast<std::uint32_t>(std::strlen(text)); }

std::uint32_t BlockBytes(const TProject& project) {
  std::uint32_t bytes = 1 + TextBytes(project.CookieFile) + 2;
  for (const auto& entry : project.Entries) {
    bytes += 1 + 4 + 2;
    for (const std::string& line : entry->Headers) bytes += TextBytes(line.c_str());
  }
  return bytes;
}

// Reads the block's fields and counts what they took.
class BlockReader {
 public:
  explicit BlockReader(TRecordFile& file) : file_(file) {}
  std::uint32_t Used() const { return used_; }
  bool U8(std::uint8_t& value) { return Count(file_.ReadU8(value), 1); }
  bool U32(std::uint32_t& value) { return Count(file_.ReadU32(value), 4); }
  bool S16(std::int16_t& value) { return Count(file_.ReadS16(value), 2); }
  bool Text(std::string& text, int maximum) {
    const TRecordFile::TextRead read = file_.ReadTextChecked(text, maximum);
    if (read != TRecordFile::TextRead::Whole) return false;
    used_ += 2 + static_cast<std::uint32_t>(text.size());
    return true;
  }

 private:
  bool Count(int got, int want) {
    used_ += static_cast<std::uint32_t>(want);
    return got == want;
  }
  TRecordFile& file_;
  std::uint32_t used_ = 0;
};

const char* ReadEntryExtension(BlockReader& reader, TEntry& entry) {
  std::int16_t count = 0;
  if (!reader.U8(entry.IgnoreRobots) || entry.IgnoreRobots > 1) return "an entry's robots.txt switch";
  if (!reader.U32(entry.DelayMs) || entry.DelayMs > kMaxDelayMs) return "an entry's delay";
  if (!reader.S16(count) || count < 0 || count > static_cast<int>(kMaxEntryHeaders)) {
    return "an entry's header count";
  }
  for (int i = 0; i < count; ++i) {
    std::string line;
    if (!reader.Text(line, static_cast<int>(kMaxHeaderLength))) return "an entry's header line";
    entry.Headers.push_back(std::move(line));
  }
  return nullptr;
}

}  // namespace

bool ProjectNeedsExtension(const TProject& project) {
  if (project.KeepCookies != 0 || project.CookieFile[0] != '\0') return true;
  for (const auto& entry : project.Entries) {
    if (EntryNeedsExtension(*entry)) return true;
  }
  return false;
}

void SaveProjectExtension(TRecordFile& file, const TProject& project) {
  if (!ProjectNeedsExtension(project)) return;
  file.WriteBytes(kProjectExtensionTag, kTagLength);
  file.WriteU32(BlockBytes(project));
  file.WriteU8(project.KeepCookies);
  file.WriteText(project.CookieFile);
  file.WriteS16(static_cast<std::int16_t>(project.Entries.Count()));
  for (const auto& entry : project.Entries) {
    file.WriteU8(entry->IgnoreRobots);
    file.WriteU32(entry->DelayMs);
    file.WriteS16(static_cast<std::int16_t>(entry->Headers.size()));
    for (const std::string& line : entry->Headers) file.WriteText(line.c_str());
  }
}

const char* LoadProjectExtension(TRecordFile& file, TProject& project) {
  if (file.AtEnd()) return nullptr;
  char tag[kTagLength] = {};
  std::uint32_t length = 0;
  if (file.ReadBytes(tag, kTagLength) != kTagLength ||
      std::memcmp(tag, kProjectExtensionTag, kTagLength) != 0) {
    return "the extension block's tag";
  }
  if (file.ReadU32(length) != 4 || length > kMaxBlockBytes) return "the extension block's length";
  BlockReader reader(file);
  std::string cookieFile;
  std::int16_t count = 0;
  if (!reader.U8(project.KeepCookies) || project.KeepCookies > 1) return "KeepCookies";
  if (!reader.Text(cookieFile, static_cast<int>(kCookieFileSize) - 1)) return "CookieFile";
  CopyBounded(project.CookieFile, cookieFile.c_str());
  if (!reader.S16(count) || count != project.Entries.Count()) return "the extension block's entry count";
  for (auto& entry : project.Entries) {
    if (const char* damaged = ReadEntryExtension(reader, *entry)) return damaged;
  }
  if (reader.Used() > length) return "the extension block's length";
  // What a later version adds within the block is passed over.
  for (std::uint32_t left = length - reader.Used(); left > 0;) {
    char skipped[512];
    const int piece = static_cast<int>(left < sizeof skipped ? left : sizeof skipped);
    if (file.ReadBytes(skipped, piece) != piece) return "the extension block";
    left -= static_cast<std::uint32_t>(piece);
  }
  return nullptr;
}

}  // namespace qvl
